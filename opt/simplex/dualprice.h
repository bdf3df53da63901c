// dualprice: the dual's pricing routines: duals and reduced costs from
// scratch, dual feasibility by bound flips, cost perturbation and its removal,
// cost shifts of the ratio test.
//
// dual_compute_duals fills reduced_costs (work_costs - y^T a_j, rows with
// their unit columns; basic sequences 0) from y = B^-T c_B;
// dual_make_feasible moves nonbasic variables to the bound their reduced
// cost asks for and counts those it cannot move (DUALINFEAS);
// dual_perturb_costs / dual_remove_perturbation change work_costs and put
// them back to dcs; dual_shift_cost records one cost shift. Called by the
// dual iteration loop and the driver. Owns nothing.
#pragma once
#include <cstdint>

#include "qlvo.h"

// Relative size of the cost perturbation.
constexpr double kDualPerturbRelative = 1e-5;
// Absolute part of the cost perturbation.
constexpr double kDualPerturbAbsolute = 1e-5;

// Range of an artificial bound drawn in for a flip after a restart (widened
// again by the driver when an optimum sits on it).
constexpr double kDualCleanupRange = 1000.0;

void dual_compute_duals(QLVOprob p);
// Returns the number of bound flips made; DUALINFEAS gets the variables
// that stay dual infeasible.
int32_t dual_make_feasible(QLVOprob p);
void dual_perturb_costs(QLVOprob p);
void dual_remove_perturbation(QLVOprob p);
// Every row position's dual weight back to 1.0; nreset + 1.
void dual_reset_weights(QLVOprob p);
// The iteration loop's answer to a stall: raises dpetrb, perturbs the costs
// of the nonbasic, non-free, non-fixed columns by an amount that grows with
// the number of perturbations made in the run (capped by dpetrb), marks the
// costs perturbed and restarts the stall watch. Returns the amount. The
// caller recomputes the duals.
double dual_adaptive_perturbation(QLVOprob p);
// Dual infeasibilities from the reduced costs, with the auxiliary vector
// aux_row_vector (the sum of the signed columns of the dual-infeasible
// variables, unit vectors for rows). Mode 0 normal, 1 relaxed (tolerance
// 1e4 x OPTIMALITYTOL for counting: smaller infeasibilities of columns are
// shifted into their costs while ifshft is at most 3), -1 without the limit
// of 1e8 on the bound a flip goes to. Variables whose other bound is finite
// move there (the basic values are recomputed once); the others are
// counted in DUALINFEAS, summed in SUMPRIMALINF and marked 0x400000; ndeg
// counts reduced costs below the counting tolerance.
void dual_compute_infeasibilities(QLVOprob p, int mode);
// The end-of-pass check: reduced costs beyond OPTIMALITYTOL but below 100
// ZPCOST are shifted into the costs (ishift + 1 each; dpobj grows by their
// objective error on boxed variables, else ipetst 1); larger ones count in
// DUALINFEAS.
void dual_check_dual_feasibility(QLVOprob p);
// Columns whose reduced cost is infeasible by between ZTOLDJ and 100 ZTOLDJ
// get it shifted to 0; *count gets their number; ipetst 2, ifshft 3 and
// "Adjusting perturbation" (unless IQUIET, with IFMSG).
void dual_absorb_small_infeasibilities(QLVOprob p, int32_t *count);
// Shifts sequence j's working cost by delta (and its reduced cost).
void dual_shift_cost(QLVOprob p, int32_t j, double delta);

// dualdrv: the dual simplex driver.
//
// dual_simplex solves the loaded LP from the current basis with the dual
// simplex: it prepares the run (common record, CONCURRENTSELECTION, the
// pricing method from DUALGRADIENT: exact dual steepest edge or devex-type
// weights, the column map of the unfixed columns, variables held at a value
// moved to a bound, artificial bounds or the problem's own with the
// auxiliary phase, cost perturbation), repeats passes of dual_iterate with a
// refactorisation between them until a pass reports a final state, and
// watches the passes (refactorisations without primal infeasibility,
// singular refactorisations, the objective stall watch). A failure takes
// the failure exit: costs, bounds and artificial bounds as they were found,
// status -1. The end of the run (dual_end_run) takes the artificial bounds
// away, restores the costs and leaves the result in qmstat ('O', 'N', 'U',
// 'Z', 'D', 'C'), the basis, basic_values and reduced_costs, or hands a
// shifted optimum to the primal for clean-up. Every run binds the problem's
// simplex record afresh (simplex_work_bind) and takes the basis from the
// status words (simplex_repair_basis_header). Callers: the LP solve path,
// the primal's hand-over. Owns nothing between runs beyond dualcm.
#pragma once
#include "qlvo.h"

// Magnitude of an artificial bound.
constexpr double kDualFakeBound = 9.9e7;

// mode: 1/2 a new LP, 3 a reoptimisation, negative from another algorithm.
// status: 0 success, -1 failure.
int dual_simplex(QLVOprob p, int *mode, int *status);
void dual_set_fake_bounds(QLVOprob p);
struct DualCommon;
// The driver's stall watch, called at every refactorisation: compares the
// objective with the one of the last call; true when more than 10 passes in
// a row made no progress (the run then takes its failure exit).
bool dual_stall_watch(QLVOprob p, DualCommon *d);
void dual_remove_fake_bounds(QLVOprob p);
// After the removal: every column left held at a made-up value moves towards
// a value of its own (its finite bound, else 0) by a primal step, entering
// the basis when a basic variable blocks the way. The reduced costs of such
// columns are zero at an optimum, so the objective stays; the basis is
// refactorised after each entry. False when a factorisation failed.
bool dual_move_off_fake_values(QLVOprob p);
// The problem's own bounds as the working bounds (no artificial ones).
void dual_set_own_bounds(QLVOprob p);
// Without artificial bounds: when the starting duals have infeasibilities
// no bound flip takes away, solves the auxiliary problem (zero right-hand
// side, unit boxes on the sides without bounds) whose optimal basis is dual
// feasible for the problem if any is. 0 go on, 1 the run ended in it ('C',
// 'Z'), -1 failure.
int dual_auxiliary_phase(QLVOprob p, int *mode);

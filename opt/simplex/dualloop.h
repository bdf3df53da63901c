// dualloop: one pass of the dual simplex between two factorisations.
//
// dual_iterate factorises the basis, recomputes the basic values and the
// reduced costs from scratch, restores dual feasibility by bound flips, then
// runs serial iterations until the pass must end: refactorisation (istate
// stays 3; the stall rule over ITCH iterations may fail the run there), a
// final result (istate 4 with the letter in qmstat: 'O' optimal, 'U' dual
// infeasible, 'N' infeasible, 'Z' iteration limit, 'C' stopped), or the
// cutoff (istate 6, 'D'). Before each iteration: the iteration limits (a
// deterministic managed run records stop reason 4 at LPITERLIMIT and goes
// on), chkovr, and the adaptive perturbation when entering steps stick or
// passes stall. At an optimum of perturbed or shifted costs it removes them
// and goes on (a bounded number of times); an optimum is confirmed on duals
// computed from scratch. status: 0, 1 after a stop, -1 after a failure.
// Called by dual_simplex. Owns nothing.
#pragma once
#include "qlvo.h"

// Most restarts after removing perturbation and shifts.
constexpr int kDualMaxRestarts = 10;
// Iterations between two cutoff checks.
constexpr int kDualCutoffEvery = 10;

void dual_iterate(QLVOprob p, int *mode, int *status);
// The pass's failure: raises "Dual failure" when IFMSG is on and returns
// -1; with DUALSTRATEGY bit 0x20 and iterations since the factorisation it
// only ends the pass (istate 3) and returns 0.
int dual_loop_failure(QLVOprob p);
// Refactorisation frequency of the dual for a problem of nrow rows.
int dual_invert_frequency(int nrow);

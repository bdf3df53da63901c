// dualend: the end of a dual simplex run. dual_end_run takes the artificial
// bounds off (not in a reoptimisation), restores the working costs, and then
// either computes the final duals (with the caller's final_duals) or, for a
// fresh run whose optimum was reached with shifted or perturbed costs or on
// an artificial bound, cleans it up with the primal simplex (minus the mode
// magnitude, devex pricing, ZPETRB a tenth of FEASTOL; the user's PRICINGALG
// and ZPETRB come back unchanged); then the end-of-run step. Caller:
// dual_simplex. Owns nothing.
#pragma once
#include "qlvo.h"

void dual_end_run(QLVOprob p, int *mode, void (*final_duals)(QLVOprob));
// The end of the run's choice: true for the final duals, false for the
// primal clean-up. A run that is not the main algorithm (mode <= 0) takes
// the final duals; otherwise, with R the refactorisations the loop made
// without primal infeasibility (counted as 1 under DUALSTRATEGY bits 0x38
// while at most 10), R of 3 or more asks for the clean-up (not after a stop:
// 'C', 'Z', 'D'), and below that
// the final duals follow unless an optimum ('O') was reached with changed
// costs (costsChanged) and DUALSTRATEGY lacks bit 0x2.
bool dual_end_wants_final_duals(QLVOprob p, int mode, bool costsChanged);

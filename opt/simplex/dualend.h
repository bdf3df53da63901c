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

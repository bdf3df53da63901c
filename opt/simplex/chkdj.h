// chkdj: the reduced-cost check of the primal simplex. Once the entering
// column is transformed (alpha in y, negated when the entering variable moves
// down), recomputes the entering reduced cost from alpha and the basic costs,
// compares it with the priced ddjin, decides whether the candidate stands and
// replaces ddjin by the recomputed value. Caller: the primal iteration,
// between the transformation and the ratio test. Owns nothing.
#pragma once
#include "simplex/primal.h"

// Result codes.
constexpr int kChkdjOk = 0;
constexpr int kChkdjBigM = 1;       // big-M enlarged: recompute duals and price again
constexpr int kChkdjUnreliable = 3;  // unreliable or not attractive
constexpr int kChkdjLarge = 11;     // large discrepancy

void chkdj(PrimalLp *lp, int *out);

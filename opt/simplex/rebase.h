// rebase: builds a simplex basis around a given point (the value of every
// row and column in nonbasic_values, PRESOLVESTATE bit 0x40000 set): values
// that violate their bounds or lie strictly inside them are preferred as
// basic, values exactly at a bound as nonbasic; a triangular crash makes the
// first basis, then up to REBASEATTEMPTS single pivots improve it; nonbasic
// variables off their bounds stay at their values. Caller: the node presolve
// of the MIP search before a node re-solve. Owns its scratch arrays for the
// length of the call.
#pragma once
#include "simplex/primal.h"

// PRESOLVESTATE bits: the point in nonbasic_values is current; no basis.
constexpr int32_t kStatePointCurrent = 0x40000;
constexpr int32_t kStateNoBasis = 0x10000;

// *out = 0 on success or when nothing is to be done, 1 when scratch memory
// was not available.
void simplex_rebase(PrimalLp *lp, int *out);

// lusparse: sparse FTRAN and BTRAN of caller vectors in the caller's own,
// unscaled terms (the work behind QLVOsparseftran and QLVOsparsebtran).
//
// Both make sure a valid factorisation exists (lu_invert_for_solves), check
// the caller's indices (range 0..ROWS-1, no duplicates, a count in range)
// before touching anything, apply the power-of-two scale factors held in the
// top byte of the status words, run the sparse transformation and return the
// nonzeros with 0-based indices. The exported wrappers (argument recording,
// problem checks) call these once the problem object fills the LuProblem
// view. Owns nothing; uses the factor's mark array between calls.
#pragma once
#include "simplex/lufactor_alloc.h"

// Message names of the two functions.
constexpr const char *kLuSpFtranName = "QLVOspftran";
constexpr const char *kLuSpBtranName = "QLVOspbtran";

// Factorises the current basis for the solve interface when no valid
// factorisation exists (header repaired first, the dual flag off meanwhile).
void lu_invert_for_solves(LuProblem *prob);
// x = B^-1 a: val (ROWS doubles, 0-based) holds a at the ncoefs indices of
// ind; on return the nonzeros of x by basis position. 0 or the error code.
int lu_sparse_ftran(LuProblem *prob, double *val, int32_t *ind, int32_t *ncoefs);
// y^T = c^T B^-1: val holds c by basis position; on return exactly the
// nonzeros of y by row (the input entries are cleared first).
int lu_sparse_btran(LuProblem *prob, double *val, int32_t *ind, int32_t *ncoefs);

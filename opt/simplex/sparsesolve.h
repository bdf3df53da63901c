// sparsesolve: QLVOsparseftran_internal and QLVOsparsebtran_internal on the
// problem object: x = B^-1 a and y^T = c^T B^-1 for sparse caller vectors in
// the caller's unscaled terms (val: ROWS doubles, 0-based; ind: ncoefs
// 0-based indices in, the result's nonzeros out). The problem's simplex
// record is bound and the basis factorised from the status words when no
// valid factorisation exists. Return 0, or the problem's error code after a
// message, or -1 when the matrix copy could not be built. Called by the
// exports. Owns nothing.
#pragma once
#include "qlvo.h"

int QLVOsparseftran_internal(QLVOprob prob, double *val, int *ind, int *ncoefs);
int QLVOsparsebtran_internal(QLVOprob prob, double *val, int *ind, int *ncoefs);

// crash: starting bases for the simplex built from the matrix before the
// first factorisation. kcrash_basis builds a primal crash basis: structural
// columns replace row slacks in a lower-triangular pattern, chosen by bound
// class, cost and sparsity, with pivots close to the largest entry of their
// column. dcrash_basis builds a dual crash basis: columns whose reduced cost
// has the wrong sign at the slack basis become basic where that lowers the
// sum of dual infeasibilities, keeping the basis triangular.
// Both work on the status words (basic, at-upper, held bits), the basis
// header and the nonbasic values of the problem; the factorisation is left
// invalid. Callers: the LP solve path. Owns nothing between calls.
#pragma once
#include <cstdint>

#include "qlvo.h"

// The problem arrays a crash reads and writes, in sequence numbering (rows
// 1..nrow, columns kscol..nseq; column-wise matrix with 1-based row indices).
struct CrashArrays {
    const int64_t *mstart = nullptr;
    const int32_t *mnel = nullptr;
    const int32_t *mrwind = nullptr;
    const double *dmatval = nullptr;
    const double *dlb = nullptr;
    const double *dub = nullptr;
    const double *dobj = nullptr;
    int32_t *mstatus = nullptr;  // status words
    int32_t *header = nullptr;   // basis header (1..nrow) or null
    double *held = nullptr;      // values of variables held nonbasic at a value, or null
};

// The arrays of the problem as it is held now.
CrashArrays crash_arrays_of(QLVOprob p);

// Builds a primal crash basis when crash is not 0 and keepbasis is 0: starts
// from the slack basis and lets structurals replace slacks (of fixed rows only
// when crash is 1 or 2, of any row with a bound from 3 on; ztcr: share of
// the column's largest entry a pivot needs in the first pass; pcrash: that
// share in the later passes; objsense: 1 minimise, -1 maximise). Reports
// message 123 with the count unless quiet. Returns the number of structural
// columns made basic.
int kcrash_basis(QLVOprob p, int crash, int keepbasis, double pcrash, double ztcr, double objsense,
                 const CrashArrays &a);

// Builds a dual crash basis from the slack basis with the problem's own
// controls and arrays. Returns the number of structural columns made basic.
int dcrash_basis(QLVOprob p);

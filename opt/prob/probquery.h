// probquery: the problem data queries: objective, right-hand sides, ranges,
// bounds, the matrix by columns and by rows, single coefficients, row and
// column types. Values leave unscaled, indices in CSTYLE numbering; queries
// read the problem in its current form. Callers: the exported entry points
// (through the generated entry frame) and the whole-problem
// copy-out. Owns nothing; the row-wise fetch leaves the row-wise copy built.
#pragma once
#include <cstdint>

#include "qlvo.h"

// The dense queries, one line each: exported name, routine, row (1) or
// column (0) range, value kind.
#define QLVO_DENSE_QUERIES(X)                              \
    X(QLVOgetobj, prob_getobj, 0, Obj)                     \
    X(QLVOgetrhs, prob_getrhs, 1, Rhs)                     \
    X(QLVOgetrhsrange, prob_getrhsrange, 1, Range)         \
    X(QLVOgetlb, prob_getlb, 0, Lb)                        \
    X(QLVOgetub, prob_getub, 0, Ub)

#define QLVO_DECLARE_DENSE(api, routine, rows, kind)                         \
    int routine(QLVOprob p, double *out, int first, int last);           \
    int api##_internal(QLVOprob p, double *out, int first, int last);
QLVO_DENSE_QUERIES(QLVO_DECLARE_DENSE)
#undef QLVO_DECLARE_DENSE

int prob_getcols(QLVOprob p, int64_t *start, int32_t *rowInd, double *val, int64_t maxcoeffs, int64_t *ncoeffs,
                 int first, int last);
int prob_getrows(QLVOprob p, int64_t *start, int32_t *colInd, double *val, int64_t maxcoeffs, int64_t *ncoeffs,
                 int first, int last);
int QLVOgetcols_internal(QLVOprob p, int *start, int *rowInd, double *val, int maxcoeffs, int *ncoeffs, int first,
                         int last);
int QLVOgetcols64_internal(QLVOprob p, int64_t *start, int *rowInd, double *val, int64_t maxcoeffs, int64_t *ncoeffs,
                           int first, int last);
int QLVOgetrows_internal(QLVOprob p, int *start, int *colInd, double *val, int maxcoeffs, int *ncoeffs, int first,
                         int last);
int QLVOgetrows64_internal(QLVOprob p, int64_t *start, int *colInd, double *val, int64_t maxcoeffs, int64_t *ncoeffs,
                           int first, int last);
int prob_getcoef(QLVOprob p, int row, int col, double *val);
int QLVOgetcoef_internal(QLVOprob p, int row, int col, double *val);
int QLVOgetrowtype_internal(QLVOprob p, char *types, int first, int last);
int QLVOgetcoltype_internal(QLVOprob p, char *types, int first, int last);

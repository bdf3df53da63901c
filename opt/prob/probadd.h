// probadd: appending columns and rows to a loaded, unpresolved problem, the
// implementations behind QLVOaddcols, QLVOaddcols64, QLVOaddrows and
// QLVOaddrows64, and prob_addcols / prob_addrows for internal callers (MIP
// search, heuristics, infeasibility repair). New lines take spare room, grown
// through resize_problem_arrays when short; elements are validated line by
// line and an error leaves the problem's counts as they were. Callers: the
// entry frame, solver modules. Owns only a temporary copy of 32-bit starts.
#pragma once
#include <cstdint>

#include "qlvo.h"

int QLVOaddrows_internal(QLVOprob p, int nrows, int ncoeffs, const char *rowtype, const double *rhs,
                         const double *rng, const int *start, const int *colind, const double *val);
int QLVOaddrows64_internal(QLVOprob p, int nrows, int64_t ncoeffs, const char *rowtype, const double *rhs,
                           const double *rng, const int64_t *start, const int *colind, const double *val);
void prob_addrows(QLVOprob p, int nrows, int64_t ncoeffs, const char *rowtype, const double *rhs, const double *rng,
                  const int64_t *start, const int *colind, const double *val);
int QLVOaddcols_internal(QLVOprob p, int ncols, int ncoeffs, const double *obj, const int *start, const int *rowind,
                         const double *val, const double *lb, const double *ub);
int QLVOaddcols64_internal(QLVOprob p, int ncols, int64_t ncoeffs, const double *obj, const int64_t *start,
                           const int *rowind, const double *val, const double *lb, const double *ub);
void prob_addcols(QLVOprob p, int ncols, int64_t ncoeffs, const double *obj, const int64_t *start, const int *rowind,
                  const double *val, const double *lb, const double *ub);

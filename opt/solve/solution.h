// solution: the array getters of a problem's solution. See solution.cpp.
#pragma once
#include "qlvo.h"

// Each writes only the arrays that are not null: column values and reduced
// costs (one per column), slacks and duals (one per row). Returns the
// problem's error code (message 374 without a solution).
int QLVOgetsol_internal(QLVOprob p, double *x, double *slack, double *dual, double *dj);
int QLVOgetlpsol_internal(QLVOprob p, double *x, double *slack, double *dual, double *dj);
int QLVOgetpresolvesol_internal(QLVOprob p, double *x, double *slack, double *dual, double *dj);
int QLVOgetmipsol_internal(QLVOprob p, double *x, double *slack);

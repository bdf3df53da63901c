// solution: the array getters of a problem's solution. See solution.cpp.
#pragma once
#include <cstdint>

#include "qlvo.h"

// Each writes only the arrays that are not null: column values and reduced
// costs (one per column), slacks and duals (one per row). Returns the
// problem's error code (message 374 without a solution).
int QLVOgetsol_internal(QLVOprob p, double *x, double *slack, double *dual, double *dj);
int QLVOgetlpsol_internal(QLVOprob p, double *x, double *slack, double *dual, double *dj);
int QLVOgetpresolvesol_internal(QLVOprob p, double *x, double *slack, double *dual, double *dj);
// The stored MIP solution (mip/mipsol): column values and slacks.
int QLVOgetmipsol_internal(QLVOprob p, double *x, double *slack);
// Checksums of the strings sLastGetLpCheckSum (CRC of the doubles, zeros of
// either sign alike) and sLastGetLpCheckSum_Trunc (CRC of each value cut to
// seven significant digits); 4294967295 for a null array or a result of 0.
uint32_t solution_full_checksum(const double *a, int n);
uint32_t solution_trunc_checksum(const double *a, int n);

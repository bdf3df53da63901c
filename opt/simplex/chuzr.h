// chuzr: the ratio test of the primal simplex.
//
// Given the transformed column of the entering variable (signed in its
// direction of travel: a step theta moves the basic value at position p by
// -theta x alpha[p]) chuzr decides which basic variable leaves and at which
// bound, or that the entering variable flips to its other bound, or that the
// step is unbounded, and writes the pivot record (irowp, jout, ifouub,
// dalpha, dalabs, dtheta, dalpmx) and step_limit / pivot_tolerance of the
// pricing state. Without infeasibilities: a two-pass Harris test with a
// relative pivot tolerance; with infeasibilities: a breakpoint test over the
// sum of infeasibilities that may pass several breakpoints and prefers large
// pivots. Then the stability test and the bound shifts. Callers: the primal
// iteration, the pivoting interface. Owns the candidate arrays of the view
// (ChuzrArrays), grown on demand and kept between calls.
#pragma once
#include <cstdint>

#include "simplex/primal.h"

// Status of chuzr_ratio_test.
constexpr int kChuzrRow = 1;        // a row was chosen
constexpr int kChuzrNoBlock = 2;    // nothing blocks: flip or unbounded
constexpr int kChuzrNoPivot = 6;    // no candidate with an acceptable pivot
// Out code of chuzr when no acceptable leaving row was found.
constexpr int kChuzrFailed = 9;

// The ratio test; *out = 0, or 9 when no acceptable leaving row was found.
void chuzr(PrimalLp *lp, const double *alpha, const int32_t *index, int32_t n, double start_max, int *out);
// The candidate passes and the choice. *limit in: the entering range, out: the
// limit used. *row 0 none; *direction 1 when the row's variable leaves at its
// upper bound; *status as above.
void chuzr_ratio_test(PrimalLp *lp, const double *alpha, const int32_t *index, int32_t n, double tol,
                      double start_max, double *limit, int32_t *row, int32_t *direction, int *status);
// Grows (or with 0 frees) the candidate arrays; 0.
int chuzr_reserve_arrays(PrimalLp *lp, int32_t capacity);

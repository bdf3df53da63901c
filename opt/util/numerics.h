// numerics: numeric odds and ends of the utilities.
// - Combinatorics and sorts: binomial coefficients, a Shell sort driven by
//   caller callbacks, typed Shell sorts, factorials, permutation unranking, a
//   partial random shuffle, selection by bit mask, a block carver.
// - Random variates from the library's 32-bit hash step (normal by the polar
//   method, skew-normal and a two-part skew-normal mixture).
// - Special functions and a straight-line fit: ln gamma (Lanczos), the
//   regularised incomplete gamma function (series and continued fraction), the
//   incomplete beta continued fraction, weighted and unweighted line fits.
// - The indexed min-heap of the simplex, scaling and crossover code over
//   caller-owned arrays (optional position map), and descending Shell sorts
//   with a companion array (Hibbard gaps).
// Entry points: zq_utils4c_Binomial / _ShellSort / _ShellSortIndexByKey /
// _ShellSortInts / _CarveBlock / _Factorial / _FactorialDigits /
// _UnrankPermutation / _ShufflePartial / _SelectByMask / _RandNormal /
// _RandSkewNormal / _RandSkewNormalMix; ln_gamma, gamma_p_series,
// gamma_q_fraction, gamma_q, beta_fraction, fit_line; iheap_build / _push /
// _pop / _remove; shellsort_desc_dbl_int / _dbl_i64.
// Callers: the enumerator's cull choice, the parameter manager, constraint
// branching, the primal simplex, scaling, crossover, clique code. No state.
#pragma once

#include <cstdint>

#include "ds/offset_array.h"

std::uint32_t zq_utils4c_Binomial(int n, unsigned k);
typedef int (*zq_utils4c_CompareAt)(int i, int j, void *context, int arg);
typedef void (*zq_utils4c_SwapAt)(int i, int j, void *context, int arg);
// Sorts positions first..last through the callbacks (gaps 1023, 511, ..., 1).
void zq_utils4c_ShellSort(int first, int last, zq_utils4c_CompareAt compare, zq_utils4c_SwapAt swap, void *context,
                          int arg);
// idx[1..count] ascending by keys[idx[i]].
void zq_utils4c_ShellSortIndexByKey(int *idx, int count, const double *keys);
// values[first..last] ascending (direction > 0) or descending (< 0).
void zq_utils4c_ShellSortInts(int first, int last, int direction, int *values);
// Stores the chunk starts base, base + d c, ... of the chunks ending within
// base + extent, at most min(n, *count), one element earlier when oneBased;
// *count gets their number. Returns out advanced past them.
char **zq_utils4c_CarveBlock(char **out, int n, char *base, std::int64_t extent, std::int64_t d, std::int64_t c,
                             int *count, int oneBased);
std::uint64_t zq_utils4c_Factorial(int n);  // 0 when n! does not fit (n > 20)
int zq_utils4c_FactorialDigits(int n, std::uint64_t *out, int base);
void zq_utils4c_UnrankPermutation(int *values, std::uint64_t rank, int count);
// Swaps n positions of values[0..count) to random places; 0, or 1 when the map runs out of memory.
int zq_utils4c_ShufflePartial(int *values, int count, int n, std::uint32_t *state);
void zq_utils4c_SelectByMask(int *values, std::uint32_t mask, int count);
double zq_utils4c_RandNormal(double mean, double deviation, std::uint32_t *state);
double zq_utils4c_RandSkewNormal(double location, double scale, double shape, std::uint32_t *state);
double zq_utils4c_RandSkewNormalMix(double loc1, double scale1, double shape1, double loc2, double scale2,
                                    double shape2, double weight, std::uint32_t *state);

double ln_gamma(double x);
void gamma_p_series(double *result, double a, double x, double *lnGammaA);
void gamma_q_fraction(double *result, double a, double x, double *lnGammaA);
double gamma_q(double a, double x);
double beta_fraction(double a, double b, double x);
// Fits y = a + b x over the 1-based points 1..n (sig used when weighted).
void fit_line(const OArr<double> *x, const OArr<double> *y, int n, const OArr<double> *sig, int weighted, double *a,
              double *b, double *sigA, double *sigB, double *chi2, double *q);

// Indexed min-heap: element a before b when key[a] < key[b], or equal keys and
// id[a] > id[b]. heap[1..count] holds elements; pos (by id, may be null) their places.
void iheap_build(const int *id, const double *key, int *heap, int *pos, int *count, const int *n);
int iheap_push(const int *id, const double *key, int *heap, int *pos, int *count, const int *element);
void iheap_pop(const int *id, const double *key, int *heap, int *count);
void iheap_remove(const int *id, const double *key, int *heap, int *pos, int *count, const int *elementId);
void shellsort_desc_dbl_int(void *ignored, double *key, int *val, int n);
void shellsort_desc_dbl_i64(void *ignored, double *key, std::int64_t *val, int n);

// api/cf_sizes_support: small helpers of the generated array-size rules
// (QLVOcf_getarraysizes): record-size check, pointer reads, loader element
// totals. No allocation, no state.
#pragma once
#include <cstdint>

#include "api/cf_logging.h"

// Result of QLVOcf_getarraysizes for a record whose size field is wrong.
constexpr int CF_RECORD_SIZE_ERROR = 32;

// 1 when the record's size field equals want; otherwise reports
// "Expected '%s' to have size '%d' but was passed structure of size '%d'".
int cf_record_size_ok(const char *record_name, int want, const void *record);

inline int64_t cf_min64(int64_t x, int64_t y) { return x < y ? x : y; }
template <class T>
inline int64_t cf_dref(const T *p) { return p ? static_cast<int64_t>(*p) : 0; }

// Element total of a loaded matrix of n vectors: start[n-1] + count[n-1]
// with a count array, start[n] without; 0 for a NULL start array or n <= 0.
template <class S>
inline int64_t cf_loader_total(const S *start, const int *count, int64_t n) {
  if (!start || n <= 0) return 0;
  int64_t t = count ? static_cast<int64_t>(start[n - 1]) + count[n - 1] : static_cast<int64_t>(start[n]);
  return t < 0 ? 0 : t;
}

// Element total of a matrix ended by its start array: start[n]; 0 for a NULL
// start array or n <= 0.
template <class S>
inline int64_t cf_ended_total(const S *start, int64_t n) {
  if (!start || n <= 0) return 0;
  int64_t t = static_cast<int64_t>(start[n]);
  return t < 0 ? 0 : t;
}

// Bytes that the first n NUL-ended names of buf occupy, their NULs included;
// 0 for a NULL buffer or n <= 0. The walk stops at the thread's names bound
// (a sized entry's byte length): a buffer that ends there before n names
// reports one byte more than the bound, so the size check refuses it.
inline int64_t cf_names_bytes(const char *buf, int64_t n) {
  if (!buf || n <= 0) return 0;
  const int64_t bound = cf_thread_state.names_bound;
  int64_t used = 0;
  for (int64_t k = 0; k < n; ++k) {
    while (used < bound && buf[used]) ++used;
    if (used >= bound) return bound + 1;
    ++used;
  }
  return used;
}

// Element idx of an array argument; 0 for a NULL array or idx < 0.
template <class T>
inline int64_t cf_at(const T *arr, int64_t idx) {
  return arr && idx >= 0 ? static_cast<int64_t>(arr[idx]) : 0;
}

// Sum of the first n entries of an array argument; 0 for a NULL array or n <= 0.
template <class T>
inline int64_t cf_sum(const T *arr, int64_t n) {
  int64_t t = 0;
  if (arr)
    for (int64_t k = 0; k < n; ++k) t += arr[k];
  return t;
}

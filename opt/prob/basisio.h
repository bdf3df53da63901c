// basisio: loading and retrieving bases. A basis gives every row slack and
// column a code: 0 nonbasic at its lower bound, 1 basic, 2 nonbasic at its
// upper bound, 3 superbasic (nonbasic at the value held for it). Loading
// writes the basis bits of the status words, the basis header and the held
// values; reading turns the status words back into codes. Callers: the entry
// frame (QLVOloadbasis, QLVOgetbasis, QLVOloadpresolvebasis,
// QLVOgetpresolvebasis), QLVOloadsuperbasis (exported directly), the binary
// solution reader (loadbasis_with_values, basis_get_statuses). Owns nothing.
#pragma once
#include <cstdint>

#include "qlvo.h"

// Basis codes exchanged with callers.
constexpr int kBasisAtLower = 0, kBasisBasic = 1, kBasisAtUpper = 2, kBasisSuper = 3;

int QLVOloadbasis_internal(QLVOprob p, const int *rowstat, const int *colstat);
int QLVOloadpresolvebasis_internal(QLVOprob p, const int *rowstat, const int *colstat);
int QLVOgetbasis_internal(QLVOprob p, int *rowstat, int *colstat);
int QLVOgetpresolvebasis_internal(QLVOprob p, int *rowstat, int *colstat);
// Load with the columns' held values (null: 0) and the keep-numbering flag.
int loadbasis_with_values(QLVOprob p, const int *rowstat, const int *colstat, const double *values, int keep);
// Read with the keep-numbering flag; the problem's error code.
int basis_get_statuses(QLVOprob p, int *rowstat, int *colstat, int keep);

// Exported directly, without an entry frame: row and column codes and the
// columns' held values for code 3 (null: 0). Not yet in the public header.
extern "C" QLVO_API int QLVOloadsuperbasis(QLVOprob prob, const int *rowstat, const int *colstat,
                                           const double *values);

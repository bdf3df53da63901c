// pricefilter: the two filters that make a transformed vector sparse again.
//
// kern_pricing_filter_list works on the problem's work vector y: entries
// whose magnitude (compared on the upper 32 bits of the doubles) is below
// the threshold become 0, the others are listed in mspare (count nspare,
// mode 2); entries whose upper word is zero are neither listed nor changed.
// kern_pricing_filter_dense does the same with an ordinary comparison on a
// caller's vector (threshold 0 lists every row). Callers: the factor entry
// points, the sparse transformation and pivoting interfaces, the pricing of
// the primal simplex. Owns nothing.
#pragma once
#include <cstdint>

#include "qlvo.h"

void kern_pricing_filter_list(QLVOprob p, const double *threshold);
void kern_pricing_filter_dense(QLVOprob p, const double *threshold, double *values, int32_t *list, int32_t *count,
                               int32_t *mode);

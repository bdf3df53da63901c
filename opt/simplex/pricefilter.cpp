// pricefilter: sparsifying filters of transformed vectors (see pricefilter.h).
#include "simplex/pricefilter.h"

#include <cmath>
#include <cstring>

#include "core/problem.h"
#include "simplex/simplex_work.h"

namespace {
// Sign bit of the upper word of a double.
constexpr uint32_t kSignMask = 0x7fffffffu;

inline uint32_t upper_word(double v) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return static_cast<uint32_t>(b >> 32);
}
}  // namespace

void kern_pricing_filter_list(QLVOprob p, const double *threshold) {
    SimplexWork *w = simplex_work(p);
    const int32_t limit = static_cast<int32_t>(upper_word(*threshold) & kSignMask);
    double *y = w->y;
    int32_t n = 0;
    for (int32_t i = 1; i <= w->nrow; ++i) {
        const uint32_t u = upper_word(y[i]);
        if (u == 0) continue;
        if (static_cast<int32_t>(u & kSignMask) < limit) y[i] = 0.0;
        else w->mspare[++n] = i;
    }
    w->lu.nspare = n;
    w->lu.istaty = kWvIndexed;
    p->ca.icom.nspare = n;
    p->ca.icom.istaty = kWvIndexed;
}

void kern_pricing_filter_dense(QLVOprob p, const double *threshold, double *values, int32_t *list, int32_t *count,
                               int32_t *mode) {
    SimplexWork *w = simplex_work(p);
    const double t = *threshold;
    int32_t n = 0;
    for (int32_t i = 1; i <= w->nrow; ++i) {
        if (std::fabs(values[i]) < t) values[i] = 0.0;
        else list[++n] = i;
    }
    *count = n;
    *mode = kWvIndexed;
}

// dualratio: bound-flipping ratio test of the dual simplex (see dualratio.h).
#include "simplex/dualratio.h"

#include <cmath>

#include "core/problem.h"
#include "simplex/dualinit.h"
#include "simplex/simplex_work.h"
#include "simplex/spxcore.h"

int dual_ratio_test(QLVOprob p, double infeasibility) {
    SimplexWork *w = simplex_work(p);
    DualCommon *d = w->dual;
    auto &ic = p->ca.icom;
    const double sigma = ic.ifouub ? 1.0 : -1.0;
    const double dtol = p->ca.dssv.optimalitytol;
    double *key = d->ratioKey.data(), *slope = d->ratioSlope.data();
    int32_t *col = d->ratioCol.data();
    const int32_t *list = w->seq_marks;
    const double *alpha = w->seq_values, *dj = w->reduced_costs;
    // Candidates: sequences whose reduced cost moves towards zero.
    int32_t nc = 0;
    double amax = 0.0;
    for (int32_t t = 1; t <= d->nupdj; ++t) {
        const int32_t j = list[t];
        const int32_t s = w->mckey[j];
        if (s & kVsNeverPriced) continue;
        const double a = sigma * alpha[j];
        double dsig;
        if (s & kVsAtUpper) {
            if (a > -kDualPivotTol) continue;
            dsig = -dj[j];
        } else {
            if (a < kDualPivotTol) continue;
            dsig = dj[j];
        }
        const double aa = std::fabs(a);
        amax = std::fmax(amax, aa);
        ++nc;
        col[nc] = j;
        key[nc] = dsig < 0.0 ? 0.0 : dsig;  // numerator (sign-normalised reduced cost)
        const double range = w->dvub[j] - w->dvlb[j];
        slope[nc] = range >= kDualInfiniteSlope ? kDualInfiniteSlope : aa * range;
    }
    spx_charge(p, 3ull * d->nupdj, 3ull * nc);
    d->nRatioHeap = 0;
    if (nc == 0) return 1;
    // Relative pivot tolerance: drop candidates far below the largest entry.
    const double rel = amax * 1e-9;
    double remaining = infeasibility;
    int32_t live = nc, nflip = 0;
    int32_t chosen = 0;
    while (live > 0) {
        double bound = 1e300;
        for (int32_t k = 1; k <= live; ++k) {
            const double a = std::fabs(alpha[col[k]]);
            if (a < rel) continue;
            const double b = (key[k] + dtol) / a;
            if (b < bound) bound = b;
        }
        if (bound == 1e300) break;
        // The group within the Harris bound.
        double groupSlope = 0.0, bestA = 0.0;
        int32_t best = 0, group = 0;
        for (int32_t k = 1; k <= live; ++k) {
            const double a = std::fabs(alpha[col[k]]);
            if (a < rel || key[k] / a > bound) continue;
            ++group;
            groupSlope += slope[k];
            if (a > bestA) {
                bestA = a;
                best = k;
            }
        }
        if (groupSlope < kDualInfiniteSlope && remaining - groupSlope > 0.0 && group < live) {
            // Pass the group: every member flips to its other bound.
            remaining -= groupSlope;
            int32_t k = 1;
            while (k <= live) {
                const double a = std::fabs(alpha[col[k]]);
                if (a >= rel && key[k] / a <= bound) {
                    // Park the flipped sequence at the end of the array.
                    const int32_t j = col[k];
                    col[k] = col[live];
                    key[k] = key[live];
                    slope[k] = slope[live];
                    col[live] = j;
                    --live;
                    ++nflip;
                } else {
                    ++k;
                }
            }
            continue;
        }
        chosen = col[best];
        const double a = std::fabs(alpha[chosen]);
        ic.jcolp = chosen;
        p->ca.dcom.dalpha = alpha[chosen];
        p->ca.dcom.ddjin = key[best] / a;
        break;
    }
    if (!chosen) return 1;
    // The flip list is parked at the end: ratioCol[flipStart .. nc].
    d->flipStart = nc - nflip + 1;
    d->nRatioHeap = nflip;
    return 0;
}

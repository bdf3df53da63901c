// dualratio: bound-flipping ratio test of the dual simplex (see dualratio.h).
#include "simplex/dualratio.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/problem.h"
#include "simplex/dualinit.h"
#include "simplex/simplex_work.h"
#include "simplex/spxcore.h"

namespace {
// Passes the group of candidates [from, to) (ratio within the Harris bound):
// returns the index of its largest pivot magnitude and its slope change.
int32_t group_best(const std::vector<DualCandidateEntry> &c, int32_t from, int32_t to, double *slope) {
    int32_t best = from;
    double s = 0.0;
    for (int32_t k = from; k < to; ++k) {
        s += c[k].slope;
        if (c[k].abs_alpha > c[best].abs_alpha) best = k;
    }
    *slope = s;
    return best;
}
}  // namespace

int dual_ratio_test(QLVOprob p, double infeasibility) {
    SimplexWork *w = simplex_work(p);
    DualCommon *d = w->dual;
    auto &ic = p->ca.icom;
    const double sigma = ic.ifouub ? 1.0 : -1.0;
    const double dtol = p->ca.dssv.optimalitytol * kDualHarrisShare;
    const int32_t *list = w->seq_marks;
    const double *alpha = w->seq_values, *dj = w->reduced_costs;
    std::vector<DualCandidateEntry> &c = d->cands;
    c.clear();
    // Candidates: sequences whose reduced cost moves towards zero.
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
        // The Harris bound uses the reduced cost as it is (slightly wrong
        // signs included), so that no passed candidate ends beyond -dtol.
        const double harris = dsig + dtol > 0.0 ? dsig + dtol : 0.0;
        if (dsig < 0.0) dsig = 0.0;
        const double aa = std::fabs(a);
        if (aa > amax) amax = aa;
        const double range = w->dvub[j] - w->dvlb[j];
        c.push_back({dsig / aa, harris / aa, aa, range >= kDualInfiniteSlope ? kDualInfiniteSlope : aa * range, j});
    }
    spx_charge(p, 3ull * d->nupdj, 3ull * c.size());
    d->nRatioHeap = 0;
    d->flipStart = 1;
    // Relative pivot tolerance: drop candidates far below the largest entry.
    const double rel = amax * kDualRelativePivot;
    size_t m = 0;
    for (size_t k = 0; k < c.size(); ++k)
        if (c[k].abs_alpha >= rel) c[m++] = c[k];
    c.resize(m);
    const int32_t nc = static_cast<int32_t>(m);
    if (nc == 0) return 1;
    // First group without sorting: most iterations stop there.
    double bound = 1e300;
    for (const DualCandidateEntry &e : c)
        if (e.harris < bound) bound = e.harris;
    int32_t in = 0;
    double slope0 = 0.0;
    int32_t best0 = -1;
    for (int32_t k = 0; k < nc; ++k) {
        if (c[k].ratio > bound) continue;
        ++in;
        slope0 += c[k].slope;
        if (best0 < 0 || c[k].abs_alpha > c[best0].abs_alpha) best0 = k;
    }
    int32_t chosen = -1, nflip = 0;
    double remaining = infeasibility;
    if (slope0 >= kDualInfiniteSlope || remaining - slope0 <= 0.0 || in == nc) {
        chosen = best0;
    } else {
        std::sort(c.begin(), c.end(),
                  [](const DualCandidateEntry &a, const DualCandidateEntry &b) { return a.ratio < b.ratio; });
        std::vector<double> &suf = d->sufmin;
        suf.resize(static_cast<size_t>(nc) + 1);
        suf[nc] = 1e300;
        for (int32_t k = nc - 1; k >= 0; --k) suf[k] = c[k].harris < suf[k + 1] ? c[k].harris : suf[k + 1];
        int32_t pos = 0;
        while (pos < nc) {
            const double b = suf[pos];
            int32_t end = pos;
            while (end < nc && c[end].ratio <= b) ++end;
            if (end == pos) end = pos + 1;
            double gs = 0.0;
            const int32_t best = group_best(c, pos, end, &gs);
            if (gs < kDualInfiniteSlope && remaining - gs > 0.0 && end < nc) {
                remaining -= gs;
                for (int32_t k = pos; k < end; ++k) d->ratioCol[++nflip] = c[k].col;
                pos = end;
                continue;
            }
            chosen = best;
            break;
        }
    }
    if (chosen < 0) return 1;
    const int32_t q = c[chosen].col;
    ic.jcolp = q;
    p->ca.dcom.dalpha = alpha[q];
    p->ca.dcom.ddjin = c[chosen].ratio;
    d->nRatioHeap = nflip;
    return 0;
}

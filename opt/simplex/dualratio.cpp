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

// Without candidates the row proves infeasibility only when no nonbasic
// variable is held by an artificial bound against the direction the row
// needs: such bounds are pushed out (the caller recomputes the basic values).
bool widen_blocking_bounds(SimplexWork *w, double sigma) {
    DualCommon *d = w->dual;
    bool widened = false;
    for (int32_t t = 1; t <= d->nupdj; ++t) {
        const int32_t j = w->seq_marks[t];
        const int32_t s = w->mckey[j];
        if (s & (kVsNeverPriced | kVsAtValue)) continue;
        const double a = sigma * w->seq_values[j];
        const double range = w->dvub[j] - w->dvlb[j];
        const double step = kDualBlockGrowth * (range > 1.0 ? range : 1.0);
        if (s & kVsAtUpper) {
            if (a > kDualPivotTol && !(s & kVsOwnUpper) && std::fabs(w->dvub[j]) < kDualBlockLimit) {
                w->dvub[j] += step;
                widened = true;
            }
        } else if (a < -kDualPivotTol && !(s & kVsOwnLower) && std::fabs(w->dvlb[j]) < kDualBlockLimit) {
            w->dvlb[j] -= step;
            widened = true;
        }
    }
    return widened;
}

int dual_ratio_test(QLVOprob p, double infeasibility) {
    SpxSection section(p, "Dual-Choose-Column", kProfileStep);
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
        if (s & kVsFreeBit) {
            // A free nonbasic variable (no artificial bounds): its reduced
            // cost must stay at zero whichever way the step moves it.
            if (std::fabs(a) < kDualPivotTol) continue;
            dsig = a > 0.0 ? dj[j] : -dj[j];
        } else if (s & kVsAtUpper) {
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
    if (nc == 0) return widen_blocking_bounds(w, sigma) ? 2 : 1;
    // Groups of breakpoints within the Harris bound of the remaining ones:
    // the first few by partitioning, then from two heaps (smallest ratio,
    // smallest Harris bound) so that long flip sequences never sort.
    int32_t chosen = -1, nflip = 0, pos = 0, passes = 0;
    double remaining = infeasibility;
    while (pos < nc && passes < kDualRatioScanGroups) {
        double b = 1e300;
        for (int32_t t = pos; t < nc; ++t)
            if (c[t].harris < b) b = c[t].harris;
        int32_t end = static_cast<int32_t>(
            std::partition(c.begin() + pos, c.end(), [b](const DualCandidateEntry &e) { return e.ratio <= b; }) -
            c.begin());
        if (end == pos) end = pos + 1;
        double gs = 0.0;
        const int32_t best = group_best(c, pos, end, &gs);
        if (gs < kDualInfiniteSlope && remaining - gs > 0.0 && end < nc) {
            remaining -= gs;
            for (int32_t k = pos; k < end; ++k) d->ratioCol[++nflip] = c[k].col;
            pos = end;
            ++passes;
            continue;
        }
        chosen = best;
        break;
    }
    if (chosen < 0 && pos < nc) {
        std::vector<int32_t> &hr = d->heapRatio, &hh = d->heapHarris, &group = d->group;
        std::vector<uint8_t> &gone = d->gone;
        hr.clear();
        hh.clear();
        for (int32_t t = pos; t < nc; ++t) {
            hr.push_back(t);
            hh.push_back(t);
        }
        gone.assign(static_cast<size_t>(nc), 0);
        auto ratioAfter = [&c](int32_t a, int32_t b) { return c[a].ratio > c[b].ratio; };
        auto harrisAfter = [&c](int32_t a, int32_t b) { return c[a].harris > c[b].harris; };
        std::make_heap(hr.begin(), hr.end(), ratioAfter);
        std::make_heap(hh.begin(), hh.end(), harrisAfter);
        while (!hr.empty()) {
            while (!hh.empty() && gone[hh.front()]) {
                std::pop_heap(hh.begin(), hh.end(), harrisAfter);
                hh.pop_back();
            }
            const double b = hh.empty() ? 1e300 : c[hh.front()].harris;
            group.clear();
            do {
                const int32_t t = hr.front();
                std::pop_heap(hr.begin(), hr.end(), ratioAfter);
                hr.pop_back();
                gone[t] = 1;
                group.push_back(t);
            } while (!hr.empty() && c[hr.front()].ratio <= b);
            double gs = 0.0;
            int32_t best = group[0];
            for (int32_t t : group) {
                gs += c[t].slope;
                if (c[t].abs_alpha > c[best].abs_alpha) best = t;
            }
            if (gs < kDualInfiniteSlope && remaining - gs > 0.0 && !hr.empty()) {
                remaining -= gs;
                for (int32_t t : group) d->ratioCol[++nflip] = c[t].col;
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

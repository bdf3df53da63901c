// dualratio: bound-flipping ratio test of the dual simplex (see dualratio.h).
#include "simplex/dualratio.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/problem.h"
#include "simplex/dualinit.h"
#include "simplex/dualprice.h"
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

// ---- the bound-flipping ratio test with a heap of breakpoints -------------------------
namespace {
// Tie factor per column entry: among equal ratios shorter columns come first.
constexpr double kLengthTie = 1e-15;
// A candidate infeasible by more than this many OPTIMALITYTOL is not shifted.
constexpr double kLargeInfeasibility = 1e4;
// Relative change below which a running slope is summed afresh.
constexpr double kSlopeCancel = 1e-5;
// A bounding candidate this small (absolute, and against the heap top) gives way.
constexpr double kTinyPivot = 1e-5;
constexpr double kTinyPivotShare = 0.1;
// The remaining slope below -this x FEASTOL: the dual ray is unbounded.
constexpr double kUnboundedSlope = 10.0;
// Heap entries popped for a pivot of at least this many PIVOTTOL.
constexpr double kUsablePivot = 50.0;
// Column entries with a reduced cost up to this many OPTIMALITYTOL and a pivot
// entry up to kUsablePivot PIVOTTOL are not candidates.
constexpr double kSmallColumnCost = 25.0;
// A degenerate entering reduced cost keeps this share of its room.
constexpr double kDegenerateShare = 0.05;
// Below this the entering reduced cost counts as small for the flip filter.
constexpr double kSmallEntering = 0.1;
// Magnitude standing for no bounding candidate.
constexpr double kNoBound = 1e24;

// Moves the hole at position i up the flip heap while the parent's ratio is
// smaller than r; returns the hole's final position and counts the moves.
int32_t sift_up(DualCommon *d, int32_t i, double r, uint64_t *moves) {
    double *key = d->ratioKey.data(), *slope = d->ratioSlope.data();
    int32_t *col = d->ratioCol.data();
    while (i > 1 && key[i / 2] < r) {
        key[i] = key[i / 2];
        slope[i] = slope[i / 2];
        col[i] = col[i / 2];
        i /= 2;
        ++*moves;
    }
    return i;
}

void heap_set(DualCommon *d, int32_t i, double r, double s, int32_t j) {
    d->ratioKey[i] = r;
    d->ratioSlope[i] = s;
    d->ratioCol[i] = j;
}

void heap_push(DualCommon *d, double r, double s, int32_t j, uint64_t *moves) {
    heap_set(d, sift_up(d, ++d->nRatioHeap, r, moves), r, s, j);
}
}  // namespace

// Removes heap entry k (moving the last one into its place) and returns the
// running slope after it: t minus its slope, summed afresh from f when the
// heap empties or the slope fell below kSlopeCancel of its former value.
double bfrt_heap_remove(DualCommon *d, int32_t k, double f, double t, uint64_t *work) {
    double *key = d->ratioKey.data(), *slope = d->ratioSlope.data();
    int32_t *col = d->ratioCol.data();
    int32_t &n = d->nRatioHeap;
    const double removed = slope[k];
    const double r = key[n], s = slope[n];
    const int32_t j = col[n];
    --n;
    uint64_t moves = 0;
    if (k <= n) {
        int32_t i = sift_up(d, k, r, &moves);
        if (i == k) {
            for (;;) {
                int32_t c = 2 * i;
                if (c > n) break;
                if (c < n && key[c + 1] > key[c]) ++c;
                if (key[c] <= r) break;
                key[i] = key[c];
                slope[i] = slope[c];
                col[i] = col[c];
                i = c;
                ++moves;
            }
        }
        heap_set(d, i, r, s, j);
    }
    double next = t - removed;
    if (n == 0 || std::fabs(next) < kSlopeCancel * std::fabs(t)) {
        next = f;
        for (int32_t i = 1; i <= n; ++i) next += slope[i];
    }
    if (work) *work += moves + 1;
    return next;
}

int dual_choose_column(QLVOprob p, double x, int *flag) {
    SpxSection section(p, "Dual-Choose-Column", kProfileStep);
    SimplexWork *w = simplex_work(p);
    DualCommon *d = w->dual;
    auto &ic = p->ca.icom;
    auto &dc = p->ca.dcom;
    const double a = p->ca.dssv.optimalitytol, b = p->ca.dssv.pivottol, ftol = p->ca.dssv.feastol;
    const double g = ic.ifouub ? 1.0 : -1.0;
    const int32_t out = ic.jout;
    *flag = 0;
    ic.jcolp = 0;
    d->nRatioHeap = 0;
    d->nAuxList = 0;
    d->flipStart = 1;
    // Base slope: minus the leaving row's primal infeasibility, plus FEASTOL.
    double f = ic.ifouub ? w->dvub[out] - x + ftol : x - w->dvlb[out] + ftol;
    if (std::fabs(f) < p->ca.dssv.etatol) f = -p->ca.dssv.etatol;
    double m = std::numeric_limits<double>::max(), t = f;
    int32_t o = 0;
    uint64_t c = 0;
    const bool dualInfeasible = ic.nnegdj > 0;
    const int32_t *list = w->seq_marks;
    const double *alpha = w->seq_values;
    double *dj = w->reduced_costs;
    auto candidate = [&](int32_t j, double ratio, double B) {
        if (o != 0 && ratio >= m) return;
        const int32_t k = w->mckey[j];
        if ((k & kVsHlb) && (k & kVsHub)) {
            const double s = (w->dvub[j] - w->dvlb[j]) * B;
            heap_push(d, ratio, s, j, &c);
            t += s;
        } else if (ratio < m) {
            o = j;
            m = ratio;
        }
        // Trim: breakpoints that cannot be reached, or that the slope passes.
        while (d->nRatioHeap > 0) {
            double E = t - d->ratioSlope[1];
            if (std::fabs(E) < kSlopeCancel * std::fabs(t)) {
                E = f;
                for (int32_t i = 2; i <= d->nRatioHeap; ++i) E += d->ratioSlope[i];
            }
            if (m > d->ratioKey[1]) {
                if (t < 0.0) break;
                o = 0;
                m = kNoBound;
            }
            if (o == 0 && (E < 0.0 || d->nRatioHeap == 1)) break;
            t = bfrt_heap_remove(d, 1, f, t, &c);
        }
        if (o == 0 && d->nRatioHeap > 0) m = d->ratioKey[1];
    };
    for (int32_t q = 1; q <= d->nupdj; ++q) {
        const int32_t j = list[q];
        double B = g * alpha[j];
        if (std::fabs(B) <= b) continue;
        const int32_t k = w->mckey[j];
        double wj = dj[j];
        if (j <= w->nrow) {
            if (k & kVsNeverPriced) continue;
            const bool atUpper = (k & kVsFreeBit) ? B < 0.0 : (k & kVsAtUpper) != 0;
            if (atUpper) {
                wj = -wj;
                B = -B;
            }
            double C = a + wj;
            if (C >= 0.0 && B <= 0.0) continue;
            if (C < 0.0) {
                if (ic.ifshft > 3 || (k & kVsDualInfeas) || wj <= -kLargeInfeasibility * a) {
                    if (!dualInfeasible) *flag = 1;
                    continue;
                }
                if (B < 0.0) continue;
                // A small infeasibility: shifted into the cost.
                dual_shift_cost(p, j, -dj[j]);
                C = a;
            }
            candidate(j, C / B, B);
        } else {
            if (k & kVsNeverPriced) continue;
            if (k & kVsAtUpper) {
                wj = -wj;
                B = -B;
            } else if ((k & kVsAtValue) && (wj > a || (wj + a >= 0.0 && B < 0.0))) {
                wj = -wj;
                B = -B;
            }
            if (wj <= kSmallColumnCost * a && std::fabs(B) <= kUsablePivot * b) continue;
            if (wj + a >= 0.0 && B <= 0.0) continue;
            if (wj + a < 0.0) {
                if (dualInfeasible || B < 0.0) {
                    if (!dualInfeasible) *flag = 1;
                    continue;
                }
                *flag = 1;
            }
            candidate(j, (wj + a) / B * (1.0 + kLengthTie * w->col_count[j]), B);
        }
    }
    int32_t q = 0;
    if (!*flag) {
        const int32_t n = d->nRatioHeap;
        if (o != 0 && n > 0 && std::fabs(alpha[o]) <= kTinyPivot &&
            std::fabs(alpha[o]) <= kTinyPivotShare * std::fabs(alpha[d->ratioCol[1]])) {
            q = d->ratioCol[1];
            t = bfrt_heap_remove(d, 1, f, t, &c);
        } else if (o != 0) {
            q = o;
        } else if (n > 0 && (t >= -kUnboundedSlope * ftol || ic.fakebounds)) {
            // (With made-up bounds a slope still falling after every
            // breakpoint proves nothing: the last breakpoint enters.)
            const double top = std::fabs(dj[d->ratioCol[1]]);
            if (top <= a) {
                // Degenerate: the largest pivot among the breakpoints of the top's reduced cost.
                int32_t best = 1;
                for (int32_t i = 2; i <= d->nRatioHeap; ++i) {
                    const int32_t j = d->ratioCol[i];
                    if (std::fabs(std::fabs(dj[j]) - top) <= a && d->ratioSlope[i] >= std::max(t, 0.0) &&
                        std::fabs(alpha[j]) > std::fabs(alpha[d->ratioCol[best]]))
                        best = i;
                }
                q = d->ratioCol[best];
                t = bfrt_heap_remove(d, best, f, t, &c);
            } else {
                do {
                    q = d->ratioCol[1];
                    t = bfrt_heap_remove(d, 1, f, t, &c);
                } while (std::fabs(alpha[q]) <= kUsablePivot * b && d->nRatioHeap > 0);
            }
        }
    }
    if (q == 0) {
        dc.ddjin = 0.0;
        d->nRatioHeap = 0;
        spx_charge(p, 6ull * d->nupdj, 5ull * c);
        if (*flag) return 2;
        return widen_blocking_bounds(w, g) ? 2 : 1;
    }
    // The entering variable, its side and the flips its step still leaves.
    const int32_t k = w->mckey[q];
    double D = dj[q];
    const bool inUpper = (k & kVsAtUpper) || ((k & kVsAtValue) && D > a) || (D >= -a && g * alpha[q] < 0.0);
    if (inUpper) D = -D;
    if (D < kSmallEntering) {
        if (!(k & kVsDualInfeas) && D < 0.0) D = D >= -a ? (D + a) * kDegenerateShare : 0.0;
        double theta = D / (alpha[q] * g);
        if (k & kVsAtUpper) theta = -theta;
        int32_t kept = 0;
        for (int32_t i = 1; i <= d->nRatioHeap; ++i) {
            const int32_t j = d->ratioCol[i];
            double u = dj[j] - alpha[j] * g * theta;
            if (w->mckey[j] & kVsAtUpper) u = -u;
            if (u < p->ca.dssv.ztoldj) d->ratioCol[++kept] = j;
        }
        d->nRatioHeap = kept;
    }
    ic.jcolp = q;
    dc.dalpha = alpha[q];
    // The dual step as the update takes it (the entering reduced cost over
    // its pivot-row entry, in the leaving row's direction).
    dc.ddjin = (inUpper ? -D : D) / (g * alpha[q]);
    spx_charge(p, 6ull * d->nupdj, 5ull * c);
    return 0;
}

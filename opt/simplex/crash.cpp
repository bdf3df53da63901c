// crash: primal and dual crash bases (see crash.h).
//
// Both crashes start from the slack basis and add structural columns one at a
// time. A column may take the basis position of row i only when no basic
// structural has an entry in row i yet (the row's count is 0): the basis then
// stays lower triangular in the order the columns came in, so the duals of the
// basis follow by one forward substitution and a pivot, once taken, never
// changes. The pivot must be at least a share of the largest entry of its
// column: ZTCR in the first pass, relaxed towards PCRASH in later passes
// (CRASH 1: one pass; 2 to 10: two passes, one for the dual crash; 11 and
// above: CRASH - 10 passes).
// The primal crash at CRASH 1 and 2 replaces only the slacks of fixed rows
// (equality rows, whose slacks can only be basic at one value); from CRASH 3
// on it replaces any slack of a row with a bound.
#include "simplex/crash.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/problem.h"
#include "msg/messaging.h"
#include "prob/probmatrix.h"

namespace {
constexpr const char *kModule = "crash";
constexpr int kMsgCrashBasis = 123;
constexpr int kLastSinglePassCrash = 1;   // CRASH 1: one pass
constexpr int kLastFixedRowCrash = 2;     // CRASH up to this value: the primal crash covers fixed rows only
constexpr int kLastTwoPassCrash = 10;     // CRASH up to this value: two passes
constexpr int kPassCrashOffset = 10;      // CRASH above kLastTwoPassCrash: CRASH - 10 passes
constexpr int kMaxPasses = 32;
constexpr double kCoveredRowShare = 0.01;  // entry in a covered row, relative to its pivot, that a small pivot tolerates
constexpr double kMinPivot = 1e-7;          // smallest pivot magnitude a crash accepts
constexpr double kClassSpread = 4.0;        // merit distance between bound classes
constexpr double kImprovementTol = 1e-12;   // smallest drop of dual infeasibility a dual crash step needs

// Bound classes of a column, preferred in this order.
enum BoundClass { kFree = 0, kOneBound = 1, kBoxed = 2, kFixed = 3 };

BoundClass bound_class(const CrashArrays &a, int32_t k) {
    const int32_t st = a.mstatus[k];
    const bool lo = st & kKcbHlb, up = st & kKcbHub;
    if (!lo && !up) return kFree;
    if (lo && up) return a.dlb[k] == a.dub[k] ? kFixed : kBoxed;
    return kOneBound;
}

// The slack basis on the arrays (the rows basic in their own positions, the
// columns nonbasic at a finite bound, free ones held at 0).
void slack_basis(const CrashArrays &a, int32_t nrow, int32_t kscol, int32_t nseq) {
    constexpr int32_t kBasisBits = kKcbBasic | kKcbAtUpper | kKcbHeld;
    for (int32_t i = 1; i <= nrow; ++i) {
        a.mstatus[i] = (a.mstatus[i] & ~kBasisBits) | kKcbBasic;
        if (a.header) a.header[i] = i;
    }
    for (int32_t j = kscol; j <= nseq; ++j) {
        int32_t &s = a.mstatus[j];
        s &= ~kBasisBits;
        if (s & kKcbHlb) continue;
        if (s & kKcbHub) {
            s |= kKcbAtUpper;
        } else {
            s |= kKcbHeld;
            if (a.held) a.held[j] = 0.0;
        }
    }
}

int pass_count(int crash) {
    if (crash <= kLastSinglePassCrash) return 1;
    if (crash <= kLastTwoPassCrash) return 2;
    return std::clamp(crash - kPassCrashOffset, 1, kMaxPasses);
}

// Pivot share of pass k of n: ztcr first, then geometrically down to pcrash.
double pass_share(int k, int n, double ztcr, double pcrash) {
    if (k == 0 || n <= 1) return ztcr;
    const double lo = std::clamp(pcrash, kMinPivot, 1.0), hi = std::clamp(ztcr, lo, 1.0);
    return hi * std::pow(lo / hi, static_cast<double>(k) / (n - 1));
}

// The state both crashes share: the row counts and the pivot of each covered row.
struct Triangle {
    const CrashArrays &a;
    int32_t nrow;
    std::vector<int32_t> count;  // basic structurals with an entry in the row
    std::vector<double> pivot;   // |pivot| of the structural covering the row, 0 when uncovered
    int made = 0;

    Triangle(const CrashArrays &arr, int32_t n)
        : a(arr), nrow(n), count(static_cast<size_t>(n) + 1, 0), pivot(static_cast<size_t>(n) + 1, 0.0) {}

    bool row_open(int32_t i) const {
        const int32_t st = a.mstatus[i];
        return count[i] == 0 && (st & kKcbBasic) && (st & (kKcbHlb | kKcbHub));
    }
    static bool fixed_row(const CrashArrays &a, int32_t i) {
        const int32_t st = a.mstatus[i];
        return (st & kKcbHlb) && (st & kKcbHub) && a.dlb[i] == a.dub[i];
    }
    // Column j takes the place of row i's slack, which goes to the given bound.
    void take(int32_t j, int32_t i, double aij, bool slackAtUpper) {
        a.mstatus[j] = (a.mstatus[j] & ~(kKcbAtUpper | kKcbHeld)) | kKcbBasic;
        int32_t &s = a.mstatus[i];
        s &= ~(kKcbBasic | kKcbAtUpper | kKcbHeld);
        if (slackAtUpper) s |= kKcbAtUpper;
        if (a.header) a.header[i] = j;
        pivot[i] = std::fabs(aij);
        for (int64_t q = a.mstart[j], e = q + a.mnel[j]; q < e; ++q) ++count[a.mrwind[q]];
        ++made;
    }
    // The small-pivot rule: a pivot below the share is still taken when every
    // entry of the column in a covered row is small against that row's pivot.
    bool small_in_covered_rows(int32_t j) const {
        for (int64_t q = a.mstart[j], e = q + a.mnel[j]; q < e; ++q) {
            const int32_t i = a.mrwind[q];
            if (pivot[i] > 0.0 && std::fabs(a.dmatval[q]) > kCoveredRowShare * pivot[i]) return false;
        }
        return true;
    }
};

double column_max(const CrashArrays &a, int32_t j) {
    double g = 0.0;
    for (int64_t q = a.mstart[j], e = q + a.mnel[j]; q < e; ++q) g = std::max(g, std::fabs(a.dmatval[q]));
    return g;
}
}  // namespace

CrashArrays crash_arrays_of(QLVOprob p) {
    CrashArrays a;
    a.mstart = p->a.mstart_v;
    a.mnel = p->a.mnel_v;
    a.mrwind = p->a.mrwind_v;
    a.dmatval = p->a.dmatval_v;
    a.dlb = p->a.dlb_v;
    a.dub = p->a.dub_v;
    a.dobj = p->a.dobj_v;
    a.mstatus = p->a.mstatus_v;
    a.header = p->a.rd33_v;
    a.held = p->a.orig58_v;
    return a;
}

int kcrash_basis(QLVOprob p, int crash, int keepbasis, double pcrash, double ztcr, double objsense,
                 const CrashArrays &a) {
    const auto &ic = p->ca.icom;
    if (crash == 0 || keepbasis != 0 || ic.nrow <= 0 || !a.mstatus) return 0;
    const int32_t nrow = ic.nrow, k0 = ic.kscol, nseq = ic.nseq;
    slack_basis(a, nrow, k0, nseq);
    // Merit of each candidate column: bound class first, then the cost in the
    // direction the column moves from its bound (negative first), then sparsity.
    double cmax = 0.0;
    int32_t nzmax = 1;
    for (int32_t j = k0; j <= nseq; ++j) {
        cmax = std::max(cmax, std::fabs(objsense * a.dobj[j]));
        nzmax = std::max(nzmax, a.mnel[j]);
    }
    if (cmax == 0.0) cmax = 1.0;
    struct Candidate {
        double merit;
        int32_t j;
    };
    std::vector<Candidate> order;
    order.reserve(static_cast<size_t>(nseq - k0 + 1));
    for (int32_t j = k0; j <= nseq; ++j) {
        const BoundClass bc = bound_class(a, j);
        if (bc == kFixed || a.mnel[j] <= 0) continue;
        const double c = objsense * a.dobj[j] / cmax;
        const bool upperOnly = bc == kOneBound && !(a.mstatus[j] & kKcbHlb);
        const double m = kClassSpread * static_cast<int>(bc) + (bc == kFree ? 0.0 : upperOnly ? -c : c) +
                         static_cast<double>(a.mnel[j]) / nzmax;
        order.push_back({m, j});
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const Candidate &x, const Candidate &y) { return x.merit < y.merit; });
    Triangle t(a, nrow);
    const int passes = pass_count(crash);
    const bool fixedRowsOnly = crash <= kLastFixedRowCrash;
    for (int pass = 0; pass < passes; ++pass) {
        const double share = pass_share(pass, passes, ztcr, pcrash);
        for (const Candidate &cand : order) {
            const int32_t j = cand.j;
            if (a.mstatus[j] & kKcbBasic) continue;
            const double g = column_max(a, j);
            if (g < kMinPivot) continue;
            // Best open row: a fixed row first (its slack can only be basic at
            // one value), then the largest entry.
            int32_t best = 0;
            double bestVal = 0.0, bestAbs = 0.0;
            bool bestFixed = false;
            for (int64_t q = a.mstart[j], e = q + a.mnel[j]; q < e; ++q) {
                const int32_t i = a.mrwind[q];
                if (!t.row_open(i)) continue;
                const double v = std::fabs(a.dmatval[q]);
                if (v < kMinPivot) continue;
                const bool fx = Triangle::fixed_row(a, i);
                if (fixedRowsOnly && !fx) continue;
                if (!best || (fx && !bestFixed) || (fx == bestFixed && v > bestAbs)) {
                    best = i;
                    bestVal = a.dmatval[q];
                    bestAbs = v;
                    bestFixed = fx;
                }
            }
            if (!best) continue;
            if (bestAbs < share * g && !t.small_in_covered_rows(j)) continue;
            // The slack leaves to its lower bound when it has one.
            t.take(j, best, bestVal, !(a.mstatus[best] & kKcbHlb));
        }
    }
    p->ca.icom.probstatus &= ~kStFactorOk;
    if (!p->ca.issv.iquiet) zq_Messaging_Raise(p, kModule, 0, 0, kMsgCrashBasis, t.made);
    return t.made;
}

int dcrash_basis(QLVOprob p) {
    const auto &ic = p->ca.icom;
    if (ic.nrow <= 0 || !p->a.mstatus_v) return 0;
    const CrashArrays a = crash_arrays_of(p);
    const int32_t nrow = ic.nrow, k0 = ic.kscol, nseq = ic.nseq;
    const double sense = p->ca.dcom.objsense, tol = p->ca.dssv.optimalitytol;
    // Dual infeasibility of a nonbasic column with reduced cost d (minimising):
    // boxed and fixed columns sit at the bound their sign asks for.
    auto infeas = [&](int32_t k, double d) {
        switch (bound_class(a, k)) {
            case kFree: return std::fabs(d) > tol ? std::fabs(d) : 0.0;
            case kOneBound:
                if (a.mstatus[k] & kKcbHlb) return d < -tol ? -d : 0.0;
                return d > tol ? d : 0.0;
            default: return 0.0;
        }
    };
    // Reduced costs at the slack basis: the costs. Candidates are the columns
    // whose sign is wrong there.
    std::vector<double> d(static_cast<size_t>(nseq) + 1, 0.0);
    struct Candidate {
        double merit;
        int32_t j;
    };
    std::vector<Candidate> order;
    for (int32_t j = k0; j <= nseq; ++j) {
        d[j] = sense * a.dobj[j];
        const double f = infeas(j, d[j]);
        if (f > 0.0 && a.mnel[j] > 0)
            order.push_back({(bound_class(a, j) == kFree ? -kClassSpread : 0.0) - f, j});
    }
    if (order.empty()) return 0;
    std::stable_sort(order.begin(), order.end(),
                     [](const Candidate &x, const Candidate &y) { return x.merit < y.merit; });
    slack_basis(a, nrow, k0, nseq);
    // Row-wise copy of the columns, for the reduced-cost updates.
    std::vector<int64_t> rstart(static_cast<size_t>(nrow) + 2, 0);
    for (int32_t j = k0; j <= nseq; ++j)
        for (int64_t q = a.mstart[j], e = q + a.mnel[j]; q < e; ++q) ++rstart[a.mrwind[q] + 1];
    for (int32_t i = 1; i <= nrow; ++i) rstart[i + 1] += rstart[i];
    std::vector<int32_t> rcol(static_cast<size_t>(rstart[nrow + 1]));
    std::vector<double> rval(rcol.size());
    {
        std::vector<int64_t> at(rstart.begin(), rstart.end());
        for (int32_t j = k0; j <= nseq; ++j)
            for (int64_t q = a.mstart[j], e = q + a.mnel[j]; q < e; ++q) {
                const int64_t s = at[a.mrwind[q]]++;
                rcol[s] = j;
                rval[s] = a.dmatval[q];
            }
    }
    Triangle t(a, nrow);
    // One pass at the strict pivot share unless CRASH asks for more passes
    // (the relaxed passes cost more dual iterations than they save).
    const int crash = p->ca.issv.crash;
    const int passes = crash > kLastTwoPassCrash ? pass_count(crash) : 1;
    const double ztcr = p->ca.dssv.ztcr, pcrash = p->ca.dssv.pcrash;
    for (int pass = 0; pass < passes; ++pass) {
        const double share = pass_share(pass, passes, ztcr, pcrash);
        for (const Candidate &cand : order) {
            const int32_t j = cand.j;
            if (a.mstatus[j] & kKcbBasic) continue;
            const double fj = infeas(j, d[j]);
            if (fj == 0.0) continue;
            const double g = column_max(a, j);
            if (g < kMinPivot) continue;
            // Pivot row: open, large enough, and its slack dual feasible with
            // the new dual y = d_j / a_ij (the slack's reduced cost is -y).
            int32_t best = 0;
            double bestVal = 0.0, bestAbs = 0.0;
            bool bestFixed = false;
            for (int64_t q = a.mstart[j], e = q + a.mnel[j]; q < e; ++q) {
                const int32_t i = a.mrwind[q];
                if (!t.row_open(i)) continue;
                const double v = std::fabs(a.dmatval[q]);
                if (v < share * g || v < kMinPivot) continue;
                const double y = d[j] / a.dmatval[q];
                const int32_t st = a.mstatus[i];
                const bool lo = st & kKcbHlb, up = st & kKcbHub;
                if (lo && !up && -y < -tol) continue;
                if (up && !lo && -y > tol) continue;
                const bool fx = Triangle::fixed_row(a, i);
                if (!best || (fx && !bestFixed) || (fx == bestFixed && v > bestAbs)) {
                    best = i;
                    bestVal = a.dmatval[q];
                    bestAbs = v;
                    bestFixed = fx;
                }
            }
            if (!best) continue;
            // Take the column only when the sum of dual infeasibilities drops.
            const double y = d[j] / bestVal;
            double delta = -fj;
            for (int64_t q = rstart[best]; q < rstart[best + 1]; ++q) {
                const int32_t k = rcol[q];
                if (k == j || (a.mstatus[k] & kKcbBasic)) continue;
                delta += infeas(k, d[k] - rval[q] * y) - infeas(k, d[k]);
            }
            if (delta > -kImprovementTol * std::max(1.0, fj)) continue;
            for (int64_t q = rstart[best]; q < rstart[best + 1]; ++q) d[rcol[q]] -= rval[q] * y;
            d[j] = 0.0;
            const int32_t st = a.mstatus[best];
            const bool atUpper = !(st & kKcbHlb) || ((st & kKcbHub) && -y < 0.0 && !Triangle::fixed_row(a, best));
            t.take(j, best, bestVal, atUpper);
        }
    }
    // Boxed columns start at the bound their reduced cost asks for.
    for (int32_t j = k0; j <= nseq; ++j) {
        int32_t &s = a.mstatus[j];
        if ((s & kKcbBasic) || bound_class(a, j) != kBoxed) continue;
        if (d[j] < -tol) s |= kKcbAtUpper;
        else if (d[j] > tol) s &= ~kKcbAtUpper;
    }
    p->ca.icom.probstatus &= ~kStFactorOk;
    return t.made;
}

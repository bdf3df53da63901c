// boundtighten_activity: row activity bounds of a bound-tightening state:
// one row (row-wise, covers included), all rows at once (one column-wise
// pass over the nonzeros when the state has no covers) or only the stale
// rows, queued covers, and one row against bound arrays the caller supplies.
// Callers: propagation, probing, redundant-row detection, coefficient
// tightening, and any user that changed bounds behind the state's back.
// Owns nothing.
#include <algorithm>
#include <cmath>

#include "core/problem.h"
#include "mip/boundtighten.h"

namespace {
// Adds one entry's contribution to the running sums; returns its swing (0
// when it has none, +inf when a bound is missing).
struct RowSums {
    double maxact = 0, minact = 0, gap = 0;
    int32_t maxinf = 0, mininf = 0;
};

inline void add_entry(const BoundTightenState *s, int j, double a, RowSums &r, double pinf) {
    const uint8_t f = s->mcinfo[j];
    if (f & kBtFixed) {
        r.maxact += a * s->dclb[j];
        r.minact += a * s->dclb[j];
        return;
    }
    const double lb = s->dclb[j], ub = s->dcub[j];
    if (a > 0) {
        if (f & kBtHasUb) r.maxact += a * ub; else ++r.maxinf;
        if (f & kBtHasLb) r.minact += a * lb; else ++r.mininf;
    } else {
        if (f & kBtHasLb) r.maxact += a * lb; else ++r.maxinf;
        if (f & kBtHasUb) r.minact += a * ub; else ++r.mininf;
    }
    if ((f & kBtNoTighten) == kBtNoTighten || std::fabs(a) <= s->dcoeftol) return;
    if ((f & kBtSides) == kBtSides)
        r.gap = std::max(r.gap, std::fabs(a) * boundtighten_reduced_range(s, j, lb, ub));
    else
        r.gap = pinf;
}
}  // namespace

void boundtighten_row_activity(BoundTightenState *s, int row, int) {
    if (s->mrinfo[row] & kBtIgnored) return;
    const double pinf = s->prob->ca.dcom.dplinf;
    RowSums r;
    int64_t len = s->mrlen[row];
    if (row <= s->ncoverrows && s->mrcovercount[row] > 0) {
        for (int c = s->mrcoverstart[row], e = c + s->mrcovercount[row]; c < e; ++c) {
            double *t = s->dcoveract + 3 * static_cast<int64_t>(c);
            boundtighten_cover_activity(s, c, s->dclb, s->dcub, &s->iffeasible, &t[0], &t[1], &t[2]);
            r.maxact += t[0];
            r.minact += t[1];
            r.gap = std::max(r.gap, t[2]);
        }
        len = s->mrfreelen[row];
    }
    for (int64_t q = s->mrstart[row], e = q + len; q < e; ++q) {
        const int j = s->mrcol[q] - s->kcshift;
        if (s->mcinfo[j] & kBtIgnored) continue;
        add_entry(s, j, s->drval[q], r, pinf);
    }
    s->drmaxact[row] = r.maxact;
    s->drminact[row] = r.minact;
    s->nrmaxinf[row] = r.maxinf;
    s->nrmininf[row] = r.mininf;
    s->drmaxgap[row] = std::min(r.gap, pinf);
    s->mrinfo[row] |= kBtValid;
}

void boundtighten_refresh_activities(BoundTightenState *s, int all) {
    (void)boundtighten_sync_rows(s);
    const int n = s->nrows;
    if (!all || s->ncoverrows > 0) {
        for (int i = 1; i <= n; ++i)
            if (all || !(s->mrinfo[i] & kBtValid)) boundtighten_row_activity(s, i, 1);
        s->ifactvalid = 1;
        return;
    }
    const double pinf = s->prob->ca.dcom.dplinf;
    std::fill(s->drmaxact + 1, s->drmaxact + n + 1, 0.0);
    std::fill(s->drminact + 1, s->drminact + n + 1, 0.0);
    std::fill(s->nrmaxinf + 1, s->nrmaxinf + n + 1, 0);
    std::fill(s->nrmininf + 1, s->nrmininf + n + 1, 0);
    std::fill(s->drmaxgap + 1, s->drmaxgap + n + 1, 0.0);
    for (int j = s->kcfirst; j <= s->kclast; ++j) {
        const uint8_t f = s->mcinfo[j];
        if (f & kBtIgnored) continue;
        const int64_t q0 = s->mcstart[j + s->kcshift], q1 = q0 + s->mclen[j + s->kcshift];
        const double lb = s->dclb[j], ub = s->dcub[j];
        if (f & kBtFixed) {
            if (lb == 0.0) continue;
            for (int64_t q = q0; q < q1; ++q) {
                const int r = s->mcrow[q];
                if (r > n || (s->mrinfo[r] & kBtIgnored)) continue;
                s->drmaxact[r] += s->dcval[q] * lb;
                s->drminact[r] += s->dcval[q] * lb;
            }
            continue;
        }
        const bool hasLb = f & kBtHasLb, hasUb = f & kBtHasUb;
        const bool swings = (f & kBtNoTighten) != kBtNoTighten;
        const double range = hasLb && hasUb ? boundtighten_reduced_range(s, j, lb, ub) : pinf;
        for (int64_t q = q0; q < q1; ++q) {
            const int r = s->mcrow[q];
            if (r > n || (s->mrinfo[r] & kBtIgnored)) continue;
            const double a = s->dcval[q];
            if (a > 0) {
                if (hasUb) s->drmaxact[r] += a * ub; else ++s->nrmaxinf[r];
                if (hasLb) s->drminact[r] += a * lb; else ++s->nrmininf[r];
            } else {
                if (hasLb) s->drmaxact[r] += a * lb; else ++s->nrmaxinf[r];
                if (hasUb) s->drminact[r] += a * ub; else ++s->nrmininf[r];
            }
            if (swings && std::fabs(a) > s->dcoeftol)
                s->drmaxgap[r] = std::max(s->drmaxgap[r], range >= pinf ? pinf : std::fabs(a) * range);
        }
    }
    for (int i = 1; i <= n; ++i) {
        if (s->mrinfo[i] & kBtIgnored) continue;
        s->drmaxgap[i] = std::min(s->drmaxgap[i], pinf);
        s->mrinfo[i] |= kBtValid;
    }
    s->ifactvalid = 1;
}

void boundtighten_refresh_covers(BoundTightenState *s) {
    if (s->ncoverrows <= 0 || !s->coverqueue) return;
    while (!zq_IndexQueue_IsEmpty(s->coverqueue)) {
        const int c = zq_IndexQueue_Pop(s->coverqueue);
        const int r = s->covers[c].row;
        if (!(s->mrinfo[r] & kBtValid)) continue;
        double *t = s->dcoveract + 3 * static_cast<int64_t>(c);
        s->drmaxact[r] -= t[0];
        s->drminact[r] -= t[1];
        boundtighten_cover_activity(s, c, s->dclb, s->dcub, &s->iffeasible, &t[0], &t[1], &t[2]);
        s->drmaxact[r] += t[0];
        s->drminact[r] += t[1];
        s->drmaxgap[r] = std::max(s->drmaxgap[r], t[2]);
    }
}

void boundtighten_row_activity_with_bounds(BoundTightenState *s, int row, const double *lb, const double *ub,
                                           double *minact, double *maxact, int32_t *mininf, int32_t *maxinf,
                                           int *feasible) {
    *feasible = 1;
    double mx = 0, mn = 0;
    int32_t nx = 0, nn = 0;
    auto plain = [&](int64_t q0, int64_t q1) {
        for (int64_t q = q0; q < q1; ++q) {
            const int j = s->mrcol[q] - s->kcshift;
            if (s->mcinfo[j] & kBtIgnored) continue;
            const double a = s->drval[q];
            const bool hl = lb[j] > s->dinflo, hu = ub[j] < s->dinfup;
            if (a > 0) {
                if (hu) mx += a * ub[j]; else ++nx;
                if (hl) mn += a * lb[j]; else ++nn;
            } else {
                if (hl) mx += a * lb[j]; else ++nx;
                if (hu) mn += a * ub[j]; else ++nn;
            }
        }
    };
    int64_t len = s->mrlen[row];
    if (row <= s->ncoverrows && s->mrcovercount[row] > 0) {
        for (int c = s->mrcoverstart[row], e = c + s->mrcovercount[row]; c < e; ++c) {
            const RowCover &cv = s->covers[c];
            if (!(cv.flags & kCoverInactive)) {
                int32_t f = 1;
                double cmax = 0, cmin = 0;
                boundtighten_cover_activity(s, c, lb, ub, &f, &cmax, &cmin, nullptr);
                if (!f) {
                    *feasible = 0;
                    return;
                }
                if (!(cv.flags & kCoverInactive)) {
                    mx += cmax;
                    mn += cmin;
                    continue;
                }
            }
            plain(cv.start, cv.start + cv.len);
        }
        len = s->mrfreelen[row];
    }
    plain(s->mrstart[row], s->mrstart[row] + len);
    if (minact) *minact = mn;
    if (maxact) *maxact = mx;
    if (mininf) *mininf = nn;
    if (maxinf) *maxinf = nx;
}

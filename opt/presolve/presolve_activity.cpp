// presolve_activity: the row activity record of a pass loop: per row the
// finite parts of its minimum and maximum activity over the working column
// bounds and the counts of terms whose bound is infinite. Kept current
// incrementally as column bounds change (one pass over the column's entries);
// a row whose finite part cancels below a thousandth of what it was is
// recomputed from its entries, so that round-off does not build up.
// Callers: the passes. Owns: the per-row vectors of the record.
#include <cmath>

#include "core/problem.h"
#include "presolve/presolve.h"

namespace {
constexpr double kCancelRatio = 1e-3;  // recompute a row when its activity shrinks below this share

bool has_lower(QLVOprob p, int32_t j) { return p->a.mstatus_v[j] & kPsHasLower; }
bool has_upper(QLVOprob p, int32_t j) { return p->a.mstatus_v[j] & kPsHasUpper; }

// Contribution of a x_j at its bound that minimises (lowSide) or maximises it;
// false when that bound is infinite.
bool term(double a, double lo, double up, bool hasLo, bool hasUp, bool minimum, double *out) {
    const bool useLower = (a > 0) == minimum;
    if (useLower ? !hasLo : !hasUp) return false;
    *out = a * (useLower ? lo : up);
    return true;
}
}  // namespace

void presolve_activity_row(PresolveActivity *a, int32_t r) {
    QLVOprob p = a->work->prob;
    const auto &m = p->a;
    double mn = 0, mx = 0;
    int32_t imn = 0, imx = 0;
    for (int64_t q = m.rw_mstart_v[r], e = q + m.rw_mnel_v[r]; q < e; ++q) {
        const int32_t j = m.rw_mcolind_v[q];
        const double v = m.rw_dmatval_v[q];
        const bool hl = has_lower(p, j), hu = has_upper(p, j);
        double t;
        if (term(v, m.dlb_v[j], m.dub_v[j], hl, hu, true, &t))
            mn += t;
        else
            ++imn;
        if (term(v, m.dlb_v[j], m.dub_v[j], hl, hu, false, &t))
            mx += t;
        else
            ++imx;
    }
    a->minact[r] = mn;
    a->maxact[r] = mx;
    a->ninfmin[r] = imn;
    a->ninfmax[r] = imx;
    a->base[r] = std::fabs(mn) + std::fabs(mx);
}

int presolve_activity_init(PresolveActivity *a, PresolveWork *w) {
    a->work = w;
    const int32_t n = w->prob->ca.icom.nrow;
    a->minact.assign(static_cast<size_t>(n) + 1, 0.0);
    a->maxact.assign(static_cast<size_t>(n) + 1, 0.0);
    a->ninfmin.assign(static_cast<size_t>(n) + 1, 0);
    a->ninfmax.assign(static_cast<size_t>(n) + 1, 0);
    a->base.assign(static_cast<size_t>(n) + 1, 0.0);
    for (int32_t i = 1; i <= n; ++i)
        if (presolve_row_live(w, i)) presolve_activity_row(a, i);
    return 0;
}

void presolve_activity_bound_change(PresolveActivity *a, int32_t j, double oldLo, double oldUp, int32_t oldStatus) {
    QLVOprob p = a->work->prob;
    const auto &m = p->a;
    const int32_t st = m.mstatus_v[j];
    const bool ol = oldStatus & kPsHasLower, ou = oldStatus & kPsHasUpper;
    const bool nl = st & kPsHasLower, nu = st & kPsHasUpper;
    const double newLo = m.dlb_v[j], newUp = m.dub_v[j];
    for (int64_t q = m.mstart_v[j], e = q + m.mnel_v[j]; q < e; ++q) {
        const int32_t r = m.mrwind_v[q];
        const double v = m.dmatval_v[q];
        double t;
        if (term(v, oldLo, oldUp, ol, ou, true, &t))
            a->minact[r] -= t;
        else
            --a->ninfmin[r];
        if (term(v, oldLo, oldUp, ol, ou, false, &t))
            a->maxact[r] -= t;
        else
            --a->ninfmax[r];
        if (term(v, newLo, newUp, nl, nu, true, &t))
            a->minact[r] += t;
        else
            ++a->ninfmin[r];
        if (term(v, newLo, newUp, nl, nu, false, &t))
            a->maxact[r] += t;
        else
            ++a->ninfmax[r];
        const double now = std::fabs(a->minact[r]) + std::fabs(a->maxact[r]);
        if (now < kCancelRatio * a->base[r])
            presolve_activity_row(a, r);
        else if (now > a->base[r])
            a->base[r] = now;
    }
}

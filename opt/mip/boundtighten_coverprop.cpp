// boundtighten_coverprop: propagation through one row cover
// (boundtighten_propagate_term). Given the range [L, U] the rest of the row
// leaves for the cover's contribution, it derives bounds for the cover's
// columns: plain handling for a cover whose knapsack cannot bind, fixings for
// a knapsack tight at its minimum, the clique rules, and for a binding
// knapsack the walks that find how far each column can move before the
// fractional-knapsack optimum leaves [L, U]. Apply mode commits to the state;
// array mode writes a caller's result arrays (probing).
// Callers: propagation, probing. Owns nothing.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/problem.h"
#include "mip/boundtighten.h"
#include "prob/probmatrix.h"

namespace {
using Entry = BtCoverEntry;
inline Entry entry(const BoundTightenState *s, const RowCover &c, int k) { return bt_cover_entry(s, c, k); }
inline bool int_kind(const BoundTightenState *s, int j) {
    return boundtighten_col_status(s, j) & (kKcbInteger | kKcbBinary);
}
inline bool fixed_in(const double *lb, const double *ub, int j) { return lb[j] == ub[j]; }

struct Ctx {
    BoundTightenState *s;
    double *lb, *ub;
    bool apply;
    zq_IndexQueue *changed, *result;
    int count = 0;
};

// Sets a new lower (upper == false) or upper bound v on column j with the
// acceptance, rounding and snapping rules of derived bounds.
void derived_bound(Ctx &x, int j, double v, bool upper) {
    BoundTightenState *s = x.s;
    const QLVOprob p = s->prob;
    const double ftol = p->ca.dssv.feastol, mtol = p->ca.dssv.matrixtol;
    const uint8_t f = s->mcinfo[j];
    if (!upper) {
        if (!(v > x.lb[j] + s->dmintighten && v > s->dminimplied && !(f & kBtNoLower))) return;
        if (x.apply) {
            int applied = 0;
            (void)boundtighten_commit_lower_bound(s, j, &v, 0, nullptr, x.changed, &applied);
            if (applied) {
                ++x.count;
                if (x.result) zq_IndexQueue_Push(x.result, j);
            }
            return;
        }
        if (s->ifmip) (void)boundtighten_round_upper(p, j + s->kcshift, &v);
        if (v > x.ub[j] - mtol) v = x.ub[j];
        if (v > x.lb[j]) {
            x.lb[j] = v;
            ++s->nchanges;
            ++x.count;
            if (x.result) zq_IndexQueue_Push(x.result, j);
        }
        return;
    }
    if (!(v < x.ub[j] - s->dmintighten && v < s->dmaximplied && !(f & kBtNoUpper))) return;
    if (s->ifmip && boundtighten_round_lower(p, j + s->kcshift, &v) && x.apply) ++s->nroundgain;
    if (x.apply) {
        const double c = v - x.lb[j] >= std::min(ftol, mtol * std::max(1.0, std::fabs(v))) ? v : x.lb[j];
        if (c < s->dcub[j]) {
            boundtighten_change_bound(s, j, c, 1, x.changed);
            s->nwork += s->mclen[j + s->kcshift];
            ++s->nchanges;
            if (s->mcinfo[j] & kBtStopCol) s->kstopcol = j;
            ++x.count;
            if (x.result) zq_IndexQueue_Push(x.result, j);
        }
        return;
    }
    if (v < x.lb[j] + mtol) v = x.lb[j];
    if (v < x.ub[j]) {
        x.ub[j] = v;
        ++s->nchanges;
        ++x.count;
        if (x.result) zq_IndexQueue_Push(x.result, j);
    }
}

// Fixes column j at value v (a fixing counts as one change).
void fix_at(Ctx &x, int j, double v, bool viaBinary) {
    BoundTightenState *s = x.s;
    const bool upper = v == x.lb[j];
    if (x.lb[j] == x.ub[j]) return;
    if (x.apply) {
        if (viaBinary)
            boundtighten_fix_binary(s, j, v, upper ? 1 : 0, x.changed);
        else
            boundtighten_change_bound(s, j, v, upper ? 1 : 0, x.changed);
    } else {
        (upper ? x.ub[j] : x.lb[j]) = v;
    }
    ++s->nchanges;
    ++x.count;
    if (x.result) zq_IndexQueue_Push(x.result, j);
}

// Plain handling: the cover's entries as a linear piece with limits L and U.
void plain(Ctx &x, const RowCover &c, double L, double U) {
    BoundTightenState *s = x.s;
    if (!x.apply) {
        boundtighten_tighten_row_into(s, x.lb, x.ub, c.start, c.start + c.len - 1, L, U, x.result);
        return;
    }
    const QLVOprob p = s->prob;
    const double ftol = p->ca.dssv.feastol, mtol = p->ca.dssv.matrixtol, pinf = p->ca.dcom.dplinf,
                 minf = p->ca.dcom.dmninf;
    double mx = 0, mn = 0, g = 0;
    int32_t nx = 0, nn = 0;
    for (int k = 0; k < c.len; ++k) {
        const Entry e = entry(s, c, k);
        const uint8_t f = s->mcinfo[e.j];
        const double l = s->dclb[e.j], u = s->dcub[e.j];
        const bool hl = f & kBtHasLb, hu = f & kBtHasUb;
        if (e.a > 0) {
            if (hu) mx += e.a * u; else ++nx;
            if (hl) mn += e.a * l; else ++nn;
        } else {
            if (hl) mx += e.a * l; else ++nx;
            if (hu) mn += e.a * u; else ++nn;
        }
        if (f & kBtFixed) continue;
        if (!(hl && hu)) {
            g = pinf;
            continue;
        }
        const double d = std::fabs(e.a) * (u - l);
        g = std::max(g, int_kind(s, e.j) ? d - p->ca.dssv.miptol : d * (1.0 - s->drangetol));
    }
    if (g <= 0) return;
    int force = 0;  // +1 to the maximum, -1 to the minimum
    if (L > minf && nx == 0 && mx <= L + mtol) {
        if (mx < L - ftol) return;
        force = 1;
    }
    if (U < pinf && nn == 0 && U - mtol <= mn) {
        if (mn > U + ftol) return;
        force = -1;
    }
    if (force != 0) {
        for (int k = 0; k < c.len; ++k) {
            const Entry e = entry(s, c, k);
            if (s->mcinfo[e.j] & kBtFixed) continue;
            const bool toUb = (force > 0) == (e.a > 0);
            fix_at(x, e.j, toUb ? s->dcub[e.j] : s->dclb[e.j], false);
        }
        return;
    }
    if ((L > minf && mx - L <= g) || (U < pinf && U - mn <= g)) {
        double sw = 0;
        (void)boundtighten_tighten_row(s, c.row, c.start, c.start + c.len - 1, L, U, &mx, &nx, &mn, &nn, &sw, nullptr,
                                       x.changed);
    }
}

void knapsack_sums(const BoundTightenState *s, const RowCover &c, const double *lb, const double *ub, double *maxW,
                   double *minW) {
    double mx = 0, mn = 0;
    for (int k = 0; k < c.len; ++k) {
        const Entry e = entry(s, c, k);
        const double home = e.w > 0 ? lb[e.j] : ub[e.j], far = e.w > 0 ? ub[e.j] : lb[e.j];
        mn += e.w * home;
        mx += e.w * far;
    }
    *maxW = mx;
    *minW = mn;
}

// One direction of a binding knapsack cover (sigma +1: the contribution must
// stay >= limit; sigma -1: <= limit). Each free column's usable capacity t
// (capacity units away from its home bound) is limited to the values at
// which the fractional-knapsack optimum over the other entries still reaches
// the limit; the optimum is concave in t, so the set is an interval.
void knapsack_direction(Ctx &x, const RowCover &c, double limit, int sigma) {
    BoundTightenState *s = x.s;
    const QLVOprob p = s->prob;
    const double ftol = p->ca.dssv.feastol, itol = p->ca.dssv.miptol;
    const bool eq = c.flags & kCoverEquality;
    const int n = c.len;
    std::vector<int> order;  // free entries by descending sigma * key
    double base = 0, minW = 0;
    for (int k = 0; k < n; ++k) {
        const Entry e = entry(s, c, k);
        const double home = e.w > 0 ? x.lb[e.j] : x.ub[e.j];
        base += e.a * home;
        minW += e.w * home;
        if (!fixed_in(x.lb, x.ub, e.j)) order.push_back(k);
    }
    if (sigma > 0) std::reverse(order.begin(), order.end());
    const double C = c.capacity - minW;
    const double need = sigma * limit - sigma * base - ftol;  // sigma*(contribution - base) must reach this
    if (C < 0) return;
    const int m = static_cast<int>(order.size());
    std::vector<double> key(m), cap(m);
    for (int i = 0; i < m; ++i) {
        const Entry e = entry(s, c, order[i]);
        key[i] = sigma * e.a / e.w;
        cap[i] = std::fabs(e.w) * (x.ub[e.j] - x.lb[e.j]);
    }
    // Optimum of the others with capacity r (exact fill for equality covers):
    // walks the greedy once per query; covers are short.
    auto others = [&](int skip, double r, bool *ok) {
        double v = 0;
        *ok = true;
        for (int i = 0; i < m && r > 0; ++i) {
            if (i == skip) continue;
            if (!eq && key[i] <= 0) break;
            const double t = std::min(cap[i], r);
            v += key[i] * t;
            r -= t;
        }
        if (eq && r > ftol) *ok = false;
        return v;
    };
    for (int i = 0; i < m; ++i) {
        const Entry e = entry(s, c, order[i]);
        if (std::fabs(e.a) <= s->dcoeftol) continue;
        const double ci = cap[i];
        // f(t) = key_i t + others(C - t), concave; find the interval where f >= need.
        auto f = [&](double t, bool *ok) { return key[i] * t + others(i, C - t, ok); };
        // Best t: evaluate at breakpoints of the greedy of the others.
        std::vector<double> pts{0.0, std::min(ci, C)};
        double acc = 0;
        for (int q = 0; q < m; ++q) {
            if (q == i) continue;
            acc += cap[q];
            if (C - acc > 0 && C - acc < ci) pts.push_back(C - acc);
        }
        std::sort(pts.begin(), pts.end());
        double tbest = 0, fbest = -1e300;
        for (double t : pts) {
            bool ok;
            const double v = f(t, &ok);
            if (ok && v > fbest) {
                fbest = v;
                tbest = t;
            }
        }
        if (fbest < need) continue;  // the row test reports the contradiction
        // Lowest t in [0, tbest] and highest in [tbest, min(ci, C)] with f >= need, by
        // linear interpolation between breakpoints (f is piecewise linear).
        auto edge = [&](double from, double to) {
            double prevT = from, prevF = fbest;
            std::vector<double> cand;
            for (double t : pts)
                if ((to > from) ? (t > from && t <= to) : (t < from && t >= to)) cand.push_back(t);
            if (to < from) std::reverse(cand.begin(), cand.end());
            if (cand.empty() || cand.back() != to) cand.push_back(to);
            for (double t : cand) {
                bool ok;
                const double v = f(t, &ok);
                if (!ok || v < need) {
                    const double fv = ok ? v : -1e300;
                    if (!ok || prevF == fv) return prevT;
                    return prevT + (t - prevT) * (prevF - need) / (prevF - fv);
                }
                prevT = t;
                prevF = v;
            }
            return to;
        };
        const double tlo = edge(tbest, 0.0), thi = edge(tbest, std::min(ci, C));
        const double range = x.ub[e.j] - x.lb[e.j];
        const double usable = int_kind(s, e.j) ? std::max(0.0, range - itol) : range * (1.0 - s->drangetol);
        const double aw = std::fabs(e.w);
        // t counts from the home bound: w > 0 home is the lower bound.
        if (tlo > 0 && tlo / aw > range - usable) {
            if (e.w > 0)
                derived_bound(x, e.j, x.lb[e.j] + tlo / aw, false);
            else
                derived_bound(x, e.j, x.ub[e.j] - tlo / aw, true);
        }
        if (thi < ci && (ci - thi) / aw > range - usable) {
            if (e.w > 0)
                derived_bound(x, e.j, x.lb[e.j] + thi / aw, true);
            else
                derived_bound(x, e.j, x.ub[e.j] - thi / aw, false);
        }
    }
}

void clique(Ctx &x, const RowCover &c, double L, double U) {
    BoundTightenState *s = x.s;
    const QLVOprob p = s->prob;
    const double ftol = p->ca.dssv.feastol, itol = p->ca.dssv.miptol, pinf = p->ca.dcom.dplinf,
                 minf = p->ca.dcom.dmninf;
    const bool eq = c.flags & kCoverEquality;
    auto sv = [&](int k) {
        const Entry e = entry(s, c, k);
        return k >= c.nneg ? std::fabs(e.a) : -std::fabs(e.a);
    };
    auto isfree = [&](int k) { return !fixed_in(x.lb, x.ub, entry(s, c, k).j); };
    // Capacity-minimising value: 0 for w > 0, 1 for w < 0; maximising the other.
    auto setmin = [&](int k) {
        const Entry e = entry(s, c, k);
        fix_at(x, e.j, e.w > 0 ? 0.0 : 1.0, true);
    };
    auto setmax = [&](int k) {
        const Entry e = entry(s, c, k);
        fix_at(x, e.j, e.w > 0 ? 1.0 : 0.0, true);
    };
    const BtCliqueHome h = boundtighten_clique_home(s, c, x.lb, x.ub);
    const double minW = h.used, vmin = h.base;
    int f = h.first, l = h.last;
    if (minW >= c.capacity - ftol) {
        if (minW > c.capacity + ftol) {
            s->iffeasible = 0;
            return;
        }
        for (int k = 0; k < c.len; ++k)
            if (isfree(k)) setmin(k);
        return;
    }
    if (f < 0) return;
    auto refresh = [&]() {
        f = l = -1;
        for (int k = 0; k < c.len; ++k)
            if (isfree(k)) {
                if (f < 0) f = k;
                l = k;
            }
    };
    if (L > minf) {
        const bool useLast = eq || l >= c.nneg;
        const double vmax = useLast ? vmin + sv(l) : vmin;
        if (vmax < L - ftol) {
            s->iffeasible = 0;
            return;
        }
        const double D = (vmax - L + ftol) / (1 - itol);
        if (!useLast) {
            if (D < std::max(std::fabs(sv(f)), std::fabs(sv(l))))
                for (int k = f; k <= l; ++k)
                    if (isfree(k) && std::fabs(sv(k)) > D) setmin(k);
        } else {
            int pp = -1;
            for (int k = l - 1; k >= f; --k)
                if (isfree(k)) {
                    pp = k;
                    break;
                }
            double mm = sv(l);
            if (pp >= 0 && (eq || std::fabs(sv(l) - sv(pp)) < std::fabs(sv(l)))) mm = sv(l) - sv(pp);
            if (D < std::fabs(mm) || (f == l && eq)) {
                for (int k = f; k < l; ++k)
                    if (isfree(k)) setmin(k);
                setmax(l);
                return;
            }
            if (D < std::fabs(sv(l) - sv(f)))
                for (int k = f; k < l; ++k)
                    if (isfree(k) && std::fabs(sv(l) - sv(k)) > D) setmin(k);
        }
        refresh();
        if (f < 0) return;
    }
    if (U < pinf) {
        const bool useFirst = eq || f < c.nneg;
        const double vlow = useFirst ? vmin + sv(f) : vmin;
        if (vlow > U + ftol) {
            s->iffeasible = 0;
            return;
        }
        const double D = (U - vlow + ftol) / (1 - itol);
        if (!useFirst) {
            if (D < std::max(std::fabs(sv(f)), std::fabs(sv(l))))
                for (int k = l; k >= f; --k)
                    if (isfree(k) && std::fabs(sv(k)) > D) setmin(k);
        } else {
            int pp = -1;
            for (int k = f + 1; k <= l; ++k)
                if (isfree(k)) {
                    pp = k;
                    break;
                }
            double mm = sv(f);
            if (pp >= 0 && (eq || std::fabs(sv(pp) - sv(f)) < std::fabs(sv(f)))) mm = sv(pp) - sv(f);
            if (D < std::fabs(mm) || (f == l && eq)) {
                for (int k = l; k > f; --k)
                    if (isfree(k)) setmin(k);
                setmax(f);
                return;
            }
            if (D < std::fabs(sv(l) - sv(f)))
                for (int k = l; k > f; --k)
                    if (isfree(k) && std::fabs(sv(f) - sv(k)) > D) setmin(k);
        }
    }
}
}  // namespace

void boundtighten_propagate_term(BoundTightenState *s, int cv, double *lb, double *ub, double L, double U, int apply,
                                 zq_IndexQueue *changed, zq_IndexQueue *result) {
    RowCover &c = s->covers[cv];
    Ctx x{s, lb, ub, apply != 0, changed, result};
    const QLVOprob p = s->prob;
    const double ftol = p->ca.dssv.feastol, mtol = p->ca.dssv.matrixtol, pinf = p->ca.dcom.dplinf,
                 minf = p->ca.dcom.dmninf;
    if (c.flags & kCoverInactive) {
        plain(x, c, L, U);
        return;
    }
    if (c.flags & kCoverClique) {
        clique(x, c, L, U);
        return;
    }
    double maxW, minW;
    knapsack_sums(s, c, lb, ub, &maxW, &minW);
    if (maxW <= c.capacity + ftol) {
        if (x.apply) c.flags |= kCoverInactive;
        plain(x, c, L, U);
        return;
    }
    if (minW >= c.capacity - mtol) {
        if (minW > c.capacity + ftol) {
            s->iffeasible = 0;
            return;
        }
        for (int k = 0; k < c.len; ++k) {
            const Entry e = entry(s, c, k);
            if (!fixed_in(lb, ub, e.j)) fix_at(x, e.j, e.w >= 0 ? lb[e.j] : ub[e.j], false);
        }
        return;
    }
    if (L > minf) {
        const int before = x.count;
        knapsack_direction(x, c, L, 1);
        if (x.apply && x.count != before) {
            knapsack_sums(s, c, lb, ub, &maxW, &minW);
            if (maxW <= c.capacity + ftol) {
                c.flags |= kCoverInactive;
                plain(x, c, L, U);
                return;
            }
        }
    }
    if (U < pinf) knapsack_direction(x, c, U, -1);
}

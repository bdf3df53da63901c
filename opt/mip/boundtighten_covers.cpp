// boundtighten_covers: row covers of a bound-tightening state. A cover is a
// group of a row's entries whose columns are bounded jointly by a knapsack
// (sum w_i x_i <= capacity, taken from a partner row) or a clique; its
// contribution to the row activity is the optimum of a fractional knapsack.
// Here: the cover storage (reset, growth, completion), the activity bounds
// and swing of one cover, the key order of its entries, and propagation
// through one cover (boundtighten_propagate_term), in apply mode on the
// state's bounds or in array mode on a caller's result arrays.
// Callers: activities, propagation, probing, coefficient tightening, the
// cover builder. Owns: the cover arrays and queues of the state.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "core/probmem.h"
#include "core/problem.h"
#include "mip/boundtighten.h"
#include "prob/probmatrix.h"

namespace {
constexpr int32_t kFirstCovers = 128;    // cover records of fresh storage
constexpr int64_t kFirstWeights = 1024;  // weights of fresh storage

template <class T>
bool grow_array(QLVOprob p, T *&a, int64_t first, int64_t n) {
    void *b = a ? static_cast<void *>(a + first) : nullptr;
    if (probmem_realloc(p, 0, &b, sizeof(T) * static_cast<size_t>(std::max<int64_t>(n, 1))) != 0) return false;
    a = static_cast<T *>(b) - first;
    return true;
}

using Entry = BtCoverEntry;
inline Entry entry(const BoundTightenState *s, const RowCover &c, int k) { return bt_cover_entry(s, c, k); }

inline bool int_kind(const BoundTightenState *s, int j) {
    return boundtighten_col_status(s, j) & (kKcbInteger | kKcbBinary);
}

// Reduced range of a cover column in the swing rules of covers.
inline double cover_range(const BoundTightenState *s, int j, double lb, double ub) {
    const double r = ub - lb;
    return int_kind(s, j) ? std::max(0.0, r - s->prob->ca.dssv.miptol) : r * (1.0 - s->drangetol);
}

void plain_activity(const BoundTightenState *s, const RowCover &c, const double *lb, const double *ub,
                    double *mx, double *mn, double *swing) {
    double x = 0, n = 0, g = 0;
    for (int k = 0; k < c.len; ++k) {
        const Entry e = entry(s, c, k);
        const double u = e.a * ub[e.j], l = e.a * lb[e.j];
        x += std::max(u, l);
        n += std::min(u, l);
        const double d = std::fabs(u - l);
        g = std::max(g, int_kind(s, e.j) ? d - s->prob->ca.dssv.miptol : d * (1.0 - s->drangetol));
    }
    *mx = x;
    *mn = n;
    if (swing) *swing = std::max(0.0, g);
}

struct Pass {
    double act = 0, used = 0, amount = 0;
    int partial = -1;
};

// Greedy pass of a knapsack cover: dir -1 takes the largest keys first
// (maximum), +1 the smallest (minimum).
Pass greedy_pass(const BoundTightenState *s, const RowCover &c, const double *lb, const double *ub, double base,
                 double wmin, int dir) {
    Pass r{base, wmin, 0, -1};
    const bool eq = c.flags & kCoverEquality;
    const int from = dir < 0 ? c.len - 1 : 0;
    const int to = dir < 0 ? (eq ? 0 : c.nneg) : (eq ? c.len - 1 : c.nneg - 1);
    for (int k = from; dir < 0 ? k >= to : k <= to; k += dir) {
        const Entry e = entry(s, c, k);
        if (lb[e.j] == ub[e.j]) continue;
        const double rk = std::fabs(e.w) * (ub[e.j] - lb[e.j]), key = e.a / e.w, room = c.capacity - r.used;
        if (room < rk) {
            r.act += key * room;
            r.partial = k;
            r.amount = room;
            r.used = c.capacity;
            break;
        }
        r.used += rk;
        r.act += key * rk;
    }
    return r;
}

void home_sums(const BoundTightenState *s, const RowCover &c, const double *lb, const double *ub, double *base,
               double *wmin, double *wmax) {
    double b = 0, mn = 0, mx = 0;
    for (int k = 0; k < c.len; ++k) {
        const Entry e = entry(s, c, k);
        const double home = e.w > 0 ? lb[e.j] : ub[e.j], far = e.w > 0 ? ub[e.j] : lb[e.j];
        b += e.a * home;
        mn += e.w * home;
        mx += e.w * far;
    }
    *base = b;
    *wmin = mn;
    *wmax = mx;
}
}  // namespace

int boundtighten_reset_covers(BoundTightenState *s, int n) {
    const QLVOprob p = s->prob;
    auto dropi = [&](int32_t *&a, int64_t first) {
        if (!a) return;
        void *b = a + first;
        probmem_free(p, 0, &b);
        a = nullptr;
    };
    dropi(s->mrcoverstart, 1);
    dropi(s->mrcovercount, 1);
    dropi(s->mrfreelen, 1);
    dropi(s->mccover, 1);
    if (s->dcoveract) {
        void *b = s->dcoveract;
        probmem_free(p, 0, &b);
        s->dcoveract = nullptr;
    }
    if (s->mccoverstart) {
        void *b = s->mccoverstart + s->kcfirst;
        probmem_free(p, 0, &b);
        s->mccoverstart = nullptr;
    }
    zq_IndexQueue_Destroy(&s->coverqueue);
    zq_IndexQueue_Destroy(&s->coverrowqueue);
    s->ncoverrows = n;
    s->ncovers = 0;
    s->ncoverw = 0;
    bool ok = grow_array(p, s->mrcoverstart, 1, n) && grow_array(p, s->mrcovercount, 1, n) &&
              grow_array(p, s->mrfreelen, 1, n);
    if (ok && !s->covers) {
        ok = grow_array(p, s->covers, 1, kFirstCovers);
        s->ncovermax = ok ? kFirstCovers : 0;
    }
    if (ok && !s->dcoverw) {
        ok = grow_array(p, s->dcoverw, 1, kFirstWeights);
        s->ncoverwmax = ok ? kFirstWeights : 0;
    }
    if (!ok) {
        boundtighten_out_of_memory(p, __FILE__, __LINE__);
        boundtighten_clear_row_list(s);
        return -1;
    }
    for (int r = 1; r <= n; ++r) {
        s->mrcoverstart[r] = 0;
        s->mrcovercount[r] = 0;
        s->mrfreelen[r] = s->mrlen[r];
    }
    return 0;
}

int boundtighten_grow_covers(BoundTightenState *s, int64_t covers, int64_t weights) {
    const QLVOprob p = s->prob;
    int64_t cm = std::max<int64_t>(s->ncovermax, kFirstCovers), wm = std::max<int64_t>(s->ncoverwmax, kFirstWeights);
    while (s->ncovers + covers > cm) cm *= 2;
    while (s->ncoverw + weights > wm) wm *= 2;
    if ((cm != s->ncovermax && !grow_array(p, s->covers, 1, cm)) ||
        (wm != s->ncoverwmax && !grow_array(p, s->dcoverw, 1, wm))) {
        boundtighten_out_of_memory(p, __FILE__, __LINE__);
        return -1;
    }
    s->ncovermax = static_cast<int32_t>(cm);
    s->ncoverwmax = wm;
    return 0;
}

int boundtighten_finish_covers(BoundTightenState *s) {
    const QLVOprob p = s->prob;
    s->ncoverlenmax = 0;
    for (int c = 1; c <= s->ncovers; ++c) {
        const RowCover &cv = s->covers[c];
        s->mrinfo[cv.row] &= static_cast<uint8_t>(~kBtValid);
        if (cv.partner >= 1 && cv.partner <= s->nrows) s->mrinfo[cv.partner] |= kBtPartner;
        s->ncoverlenmax = std::max(s->ncoverlenmax, cv.len);
    }
    bool ok = grow_array(p, s->covers, 1, std::max(s->ncovers, 1)) &&
              grow_array(p, s->dcoverw, 1, std::max<int64_t>(s->ncoverw, 1));
    s->ncovermax = std::max(s->ncovers, 1);
    s->ncoverwmax = std::max<int64_t>(s->ncoverw, 1);
    const int64_t ncol = s->kclast - s->kcfirst + 1;
    ok = ok && grow_array(p, s->mccoverstart, s->kcfirst, ncol + 1);
    int64_t total = 0;
    if (ok) {
        std::fill(s->mccoverstart + s->kcfirst, s->mccoverstart + s->kclast + 2, 0);
        for (int c = 1; c <= s->ncovers; ++c)
            for (int k = 0; k < s->covers[c].len; ++k) {
                ++s->mccoverstart[entry(s, s->covers[c], k).j + 1];
                ++total;
            }
        s->mccoverstart[s->kcfirst] = 1;
        for (int j = s->kcfirst + 1; j <= s->kclast + 1; ++j) s->mccoverstart[j] += s->mccoverstart[j - 1];
        ok = grow_array(p, s->mccover, 1, std::max<int64_t>(total, 1));
    }
    if (ok) {
        std::vector<int64_t> fill(s->mccoverstart + s->kcfirst, s->mccoverstart + s->kclast + 1);
        for (int c = 1; c <= s->ncovers; ++c)
            for (int k = 0; k < s->covers[c].len; ++k) s->mccover[fill[entry(s, s->covers[c], k).j - s->kcfirst]++] = c;
        ok = grow_array(p, s->dcoveract, 0, 3 * (static_cast<int64_t>(s->ncovers) + 1)) &&
             grow_array(p, s->dcoverwork, 0, std::max(s->ncoverlenmax, 1)) &&
             grow_array(p, s->kcoverwork, 0, std::max(s->ncoverlenmax, 1));
    }
    if (ok) {
        zq_IndexQueue_Destroy(&s->coverqueue);
        zq_IndexQueue_Destroy(&s->coverrowqueue);
        s->coverqueue = zq_IndexQueue_Create(p, 1, std::max(s->ncovers, 1));
        s->coverrowqueue = s->coverqueue ? zq_IndexQueue_Create(p, 1, std::max(s->ncoverrows, 1)) : nullptr;
        if (!s->coverrowqueue) {
            boundtighten_clear_row_list(s);
            return -1;
        }
        std::fill(s->dcoveract, s->dcoveract + 3 * (static_cast<int64_t>(s->ncovers) + 1), 0.0);
        return 0;
    }
    boundtighten_out_of_memory(p, __FILE__, __LINE__);
    boundtighten_clear_row_list(s);
    return -1;
}

void boundtighten_sort_row_entries(BoundTightenState *s, int cv) {
    RowCover &c = s->covers[cv];
    for (int k = 1; k < c.len; ++k) {
        for (int m = k; m > 0; --m) {
            const int64_t q = c.start + m, w = c.wstart + m;
            if (!(s->drval[q] / s->dcoverw[w] < s->drval[q - 1] / s->dcoverw[w - 1])) break;
            std::swap(s->mrcol[q], s->mrcol[q - 1]);
            std::swap(s->drval[q], s->drval[q - 1]);
            std::swap(s->dcoverw[w], s->dcoverw[w - 1]);
            if (s->mrcolpos) std::swap(s->mrcolpos[q], s->mrcolpos[q - 1]);
        }
    }
    c.nneg = 0;
    while (c.nneg < c.len && s->drval[c.start + c.nneg] / s->dcoverw[c.wstart + c.nneg] < 0) ++c.nneg;
    if (s->mcrowpos && s->mrcolpos)
        for (int k = 0; k < c.len; ++k)
            s->mcrowpos[s->mrcolpos[c.start + k]] = static_cast<int32_t>(c.start + k - s->mrstart[c.row]);
}

BtCliqueHome boundtighten_clique_home(const BoundTightenState *s, const RowCover &c, const double *lb,
                                      const double *ub) {
    BtCliqueHome h;
    for (int k = 0; k < c.len; ++k) {
        const Entry e = entry(s, c, k);
        if (lb[e.j] == ub[e.j]) {
            if (lb[e.j] == 1.0) {
                h.used += e.w;
                h.base += e.a;
            }
            continue;
        }
        if (e.w < 0) {
            h.used -= 1.0;
            h.base += e.a;
        }
        if (h.first < 0) h.first = k;
        h.last = k;
    }
    return h;
}

void boundtighten_cover_activity(BoundTightenState *s, int cv, const double *lb, const double *ub, int32_t *feasible,
                                 double *maxact, double *minact, double *swing) {
    RowCover &c = s->covers[cv];
    const QLVOprob p = s->prob;
    const double ftol = p->ca.dssv.feastol, mtol = p->ca.dssv.matrixtol;
    if (c.flags & kCoverInactive) {
        plain_activity(s, c, lb, ub, maxact, minact, swing);
        return;
    }
    if (c.flags & kCoverClique) {
        const BtCliqueHome h = boundtighten_clique_home(s, c, lb, ub);
        const double used = h.used, base = h.base;
        const int f = h.first, l = h.last;
        if (f < 0 || used >= c.capacity - ftol) {
            if (used > c.capacity + ftol) *feasible = 0;
            *maxact = *minact = base;
            if (swing) *swing = 0;
            return;
        }
        const Entry ef = entry(s, c, f), el = entry(s, c, l);
        const double kf = ef.a / ef.w, kl = el.a / el.w;
        double g;
        if (c.flags & kCoverEquality) {
            *maxact = base + kl;
            *minact = base + kf;
            g = std::fabs(kl - kf);
        } else {
            *maxact = l >= c.nneg ? base + kl : base;
            *minact = f < c.nneg ? base + kf : base;
            if (f < c.nneg && c.nneg <= l)
                g = std::max(std::min(std::fabs(kf), std::fabs(kl - kf)), std::min(std::fabs(kl - kf), std::fabs(kl)));
            else
                g = std::max(std::fabs(kf), std::fabs(kl));
        }
        if (swing) *swing = g;
        return;
    }
    double base, wmin, wmax;
    home_sums(s, c, lb, ub, &base, &wmin, &wmax);
    if (wmin >= c.capacity - mtol) {
        if (wmin > c.capacity + ftol) *feasible = 0;
        *maxact = *minact = base;
        if (swing) *swing = 0;
        return;
    }
    if (wmax <= c.capacity + ftol) {
        c.flags |= kCoverInactive;
        plain_activity(s, c, lb, ub, maxact, minact, swing);
        return;
    }
    const Pass up = greedy_pass(s, c, lb, ub, base, wmin, -1), dn = greedy_pass(s, c, lb, ub, base, wmin, 1);
    *maxact = up.act;
    *minact = dn.act;
    if (swing)
        *swing = std::max(boundtighten_cover_gap(s, cv, lb, ub, up.act, up.used, up.partial, up.amount, -1),
                          boundtighten_cover_gap(s, cv, lb, ub, dn.act, dn.used, dn.partial, dn.amount, 1));
}

double boundtighten_cover_gap(BoundTightenState *s, int cv, const double *lb, const double *ub, double act,
                              double used, int partial, double amount, int dir) {
    const RowCover &c = s->covers[cv];
    const QLVOprob p = s->prob;
    const double mtol = p->ca.dssv.matrixtol, pinf = p->ca.dcom.dplinf;
    const bool eq = c.flags & kCoverEquality;
    const int d = dir;
    // Pass region: first position, boundary (inclusive) and step.
    const int step = d < 0 ? -1 : 1;
    const int first = d < 0 ? c.len - 1 : 0;
    const int bound = d < 0 ? (eq ? 0 : c.nneg) : (eq ? c.len - 1 : c.nneg - 1);
    auto inRegion = [&](int k) { return d < 0 ? k >= bound : k <= bound; };
    auto free_at = [&](int k) {
        const Entry e = entry(s, c, k);
        return lb[e.j] != ub[e.j];
    };
    double best = 0.0;
    // 1. Entries the pass moved.
    if (partial < 0) {
        const int lo = d < 0 ? c.nneg : 0, hi = d < 0 ? c.len - 1 : c.nneg - 1;
        for (int k = lo; k <= hi; ++k) {
            if (!free_at(k)) continue;
            const Entry e = entry(s, c, k);
            best = std::max(best, cover_range(s, e.j, lb[e.j], ub[e.j]) * std::fabs(e.a));
        }
    } else {
        int cursor = partial;
        double inCursor = amount, R = 0, actp = act, cmax = -1;
        for (int k = first; inRegion(k) && (d < 0 ? k >= partial : k <= partial); k += step) {
            if (!free_at(k)) continue;
            const Entry e = entry(s, c, k);
            const double ci = cover_range(s, e.j, lb[e.j], ub[e.j]) * std::fabs(e.w);
            if (ci <= cmax) continue;
            cmax = ci;
            while (R < ci && cursor >= 0 && inRegion(cursor)) {
                if (free_at(cursor)) {
                    const Entry q = entry(s, c, cursor);
                    const double avail = std::fabs(q.w) * (ub[q.j] - lb[q.j]) - inCursor;
                    const double take = std::min(avail, ci - R);
                    R += take;
                    actp += (q.a / q.w) * take;
                    inCursor += take;
                    if (inCursor < std::fabs(q.w) * (ub[q.j] - lb[q.j])) break;
                }
                cursor += step;
                inCursor = 0;
                if (cursor < 0 || cursor >= c.len) break;
            }
            if (R < ci - mtol && eq) return pinf;
            best = std::max(best, (actp - ci * (e.a / e.w) - act) * d);
        }
    }
    // 2. Entries the pass left at home, from the opposite end towards the partial position.
    {
        const double unused = c.capacity - used;
        int lo, hi;
        if (partial >= 0) {
            lo = d < 0 ? 0 : partial;
            hi = d < 0 ? partial : c.len - 1;
        } else {
            lo = d < 0 ? 0 : c.nneg;
            hi = d < 0 ? c.nneg - 1 : c.len - 1;
        }
        // Take-back cursor: from the partial entry (or the last moved one) against the pass order.
        int cursor = partial;
        double inCursor = 0;
        if (partial < 0) {
            cursor = -1;
            for (int k = first; inRegion(k); k += step)
                if (free_at(k)) cursor = k;
        }
        double taken = 0, actp = act, cmax = -1;
        const int ostep = -step;
        const int ofrom = d < 0 ? lo : hi;
        for (int k = ofrom; k >= lo && k <= hi; k += step) {
            if (!free_at(k)) continue;
            const Entry e = entry(s, c, k);
            const double ci = cover_range(s, e.j, lb[e.j], ub[e.j]) * std::fabs(e.w);
            if (partial < 0 && ci <= unused) {
                best = std::max(best, std::fabs(e.a) * (ub[e.j] - lb[e.j]));
                continue;
            }
            if (ci <= cmax) continue;
            cmax = ci;
            while (std::max(unused, 0.0) + taken < ci && cursor >= 0 && cursor < c.len) {
                if (free_at(cursor)) {
                    const Entry q = entry(s, c, cursor);
                    const double spent = cursor == partial ? amount : std::fabs(q.w) * (ub[q.j] - lb[q.j]);
                    const double take = std::min(spent - inCursor, ci - std::max(unused, 0.0) - taken);
                    taken += take;
                    actp -= (q.a / q.w) * take;
                    inCursor += take;
                    if (inCursor < spent) break;
                }
                cursor += ostep;
                inCursor = 0;
                if (!(cursor >= 0 && cursor < c.len && inRegion(cursor))) break;
            }
            if (std::max(unused, 0.0) + taken < ci - mtol) return pinf;
            best = std::max(best, (ci * (e.a / e.w) + actp - act) * d);
        }
        (void)ofrom;
    }
    return std::max(best, 0.0);
}

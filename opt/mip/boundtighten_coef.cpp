// boundtighten_coef: coefficient tightening on a bound-tightening state. In a
// one-sided row whose extreme activity exceeds the side by less than one step
// of an integer-kind column, that column's coefficient and the right-hand side
// shrink so that the row admits the same points with a tighter relaxation.
// Covered rows are handled cover by cover (inactive covers by the basic rule,
// clique covers by lifting); changes go into both matrix copies and the
// right-hand sides, and the activities follow (boundtighten_update_row_coef).
// Also boundtighten_flip_binary, which moves a fixed binary to its other value.
// Callers: MIP presolve, the root presolve of node management.
// Owns nothing.
#include <algorithm>
#include <cmath>

#include "core/problem.h"
#include "mip/boundtighten.h"
#include "prob/probmatrix.h"
#include "simplex/spxcore.h"

namespace {
constexpr int32_t kKindAny = kKcbInteger | kKcbBinary | kKcbSemi | kKcbPartial;


// Column-wise position of the entry of row r in column j.
int64_t colpos_of(const BoundTightenState *s, int64_t rowpos, int r, int j) {
    const int seq = j + s->kcshift;
    if (s->mrcolpos) return s->mcstart[seq] + s->mrcolpos[rowpos];
    for (int64_t q = s->mcstart[seq], e = q + s->mclen[seq]; q < e; ++q)
        if (s->mcrow[q] == r) return q;
    return -1;
}

void refresh_cover_queue(BoundTightenState *s) {
    if (s->coverqueue && !zq_IndexQueue_IsEmpty(s->coverqueue)) boundtighten_refresh_covers(s);
}

// Writes a cover entry's new coefficient; 1 when vetoed.
int set_cover_coef(BoundTightenState *s, int cv, int k, double v, BoundTightenCoefVeto veto, void *data) {
    const RowCover &c = s->covers[cv];
    const int64_t q = c.start + k;
    const int j = s->mrcol[q] - s->kcshift;
    const int64_t cq = colpos_of(s, q, c.row, j);
    if (veto && veto(data, c.row, j, q, cq, s->drval[q], v)) return 1;
    s->drval[q] = v;
    if (cq >= 0) s->dcval[cq] = v;
    if (v == 0.0) ++s->ncoefzeroed;
    zq_IndexQueue_Push(s->coverqueue, cv);
    if (s->implqueue) zq_IndexQueue_Push(s->implqueue, j);
    return 0;
}

// Basic rule over positions [first, last] of row r. cover > 0: the entries
// belong to that (inactive) cover.
int tighten_entries(BoundTightenState *s, int r, int64_t first, int64_t last, double C, int sign, int cover,
                    BoundTightenCoefVeto veto, void *data, double *rhschange, zq_IndexQueue *rows,
                    zq_IndexQueue *cols) {
    const QLVOprob p = s->prob;
    const double ftol = p->ca.dssv.feastol, itol = p->ca.dssv.miptol, mtol = p->ca.dssv.matrixtol;
    double X = 0, M = 0;
    for (int64_t q = first; q <= last; ++q) {
        const double a = s->drval[q];
        if (a == 0.0) continue;
        const int j = s->mrcol[q] - s->kcshift;
        const uint8_t f = s->mcinfo[j];
        const int32_t st = boundtighten_col_status(s, j);
        if (f & kBtFixed) {
            X += a * s->dclb[j];
        } else {
            const bool useLb = (sign > 0 && a > 0) || (sign < 0 && a < 0);
            if (!(f & (useLb ? kBtHasLb : kBtHasUb))) return 0;
            X += a * (useLb ? s->dclb[j] : s->dcub[j]);
        }
        if (st & (kKcbInteger | kKcbBinary | kKcbPartial))
            M = std::max(M, std::fabs(a));
        else if (st & kKcbSemi)
            M = std::max(M, std::fabs(a * boundtighten_semi_bound(p, j + s->kcshift)));
    }
    const double excess = (C - X) * sign;
    if (!(ftol < excess && excess - itol < M)) return 0;
    int count = 0;
    double change = 0;
    for (int64_t q = first; q <= last; ++q) {
        const double a = s->drval[q];
        const int j = s->mrcol[q] - s->kcshift;
        const int32_t st = boundtighten_col_status(s, j);
        if (a == 0.0 || (s->mcinfo[j] & kBtFixed) || !(st & kKindAny)) continue;
        const bool fromUb = (sign > 0 && a < 0) || (sign < 0 && a > 0);
        const double lb = s->dclb[j], ub = s->dcub[j];
        const double x = fromUb ? ub : lb;
        double m = x;
        const bool integral = st & (kKcbInteger | kKcbBinary);
        const bool partial = (st & kKcbPartial) && (fromUb ? ub <= boundtighten_partial_limit(p, j + s->kcshift)
                                                           : lb < boundtighten_partial_limit(p, j + s->kcshift));
        if (integral || partial) m = fromUb ? std::floor(ub - 1 + itol) : std::ceil(lb + 1 - itol);
        if (st & kKcbSemi) {
            const double sc = boundtighten_semi_bound(p, j + s->kcshift);
            if (m <= sc + mtol) m = fromUb ? 0.0 : std::max(m, sc);
        }
        const double step = m - x;
        if (step == 0.0 || !(ftol < sign * a * step - excess)) continue;
        const double t = (C - X) / step;
        const int64_t cq = colpos_of(s, q, r, j);
        if (veto && veto(data, r, j, q, cq, a, t)) continue;
        if (cover > 0) {
            s->drval[q] = t;
            if (cq >= 0) s->dcval[cq] = t;
            if (t == 0.0) ++s->ncoefzeroed;
            zq_IndexQueue_Push(s->coverqueue, cover);
            if (s->implqueue) zq_IndexQueue_Push(s->implqueue, j);
        } else {
            boundtighten_update_row_coef(s, r, j, t, a);
            s->drval[q] = t;
            if (cq >= 0) s->dcval[cq] = t;
            if (t == 0.0) ++s->ncoefzeroed;
        }
        if (cols) zq_IndexQueue_Push(cols, j);
        change += (t - a) * x;
        ++count;
    }
    if (count > 0) {
        *rhschange += change;
        if (rows) zq_IndexQueue_Push(rows, r);
        s->ncoefchanged += count;
    }
    return count;
}

// A clique cover: lifting of the free entries' coefficients.
int tighten_clique(BoundTightenState *s, int cv, double T, int sign, BoundTightenCoefVeto veto, void *data,
                   double *rhschange, zq_IndexQueue *rows, zq_IndexQueue *cols) {
    RowCover &c = s->covers[cv];
    const QLVOprob p = s->prob;
    const double ftol = p->ca.dssv.feastol, mtol = p->ca.dssv.matrixtol;
    const BtCliqueHome h = boundtighten_clique_home(s, c, s->dclb, s->dcub);
    const double used = h.used, base = h.base;
    const int f = h.first, l = h.last;
    double maxused = 0;  // every free entry with a positive weight switched on as well
    for (int k = 0; k < c.len; ++k) {
        const BtCoverEntry e = bt_cover_entry(s, c, k);
        if (s->dclb[e.j] == s->dcub[e.j]) {
            if (s->dclb[e.j] == 1.0) maxused += e.w;
        } else if (e.w >= 0) {
            maxused += 1.0;
        }
    }
    if (f < 0 || used >= c.capacity - ftol) return 0;
    if (maxused <= c.capacity + ftol) {
        c.flags |= kCoverInactive;
        return tighten_entries(s, c.row, c.start, c.start + c.len - 1, T, sign, cv, veto, data, rhschange, rows, cols);
    }
    const bool eq = c.flags & kCoverEquality;
    auto key = [&](int k) { return s->drval[c.start + k] / s->dcoverw[c.wstart + k]; };
    const int q = sign < 0 ? l : f, o = sign < 0 ? f : l;
    const double kq = key(q), ko = key(o);
    const bool take = eq || (sign < 0 && q >= c.nneg) || (sign > 0 && q < c.nneg);
    const double ext = take ? base + kq : base;
    const double excess = (T - ext) * sign;
    if (excess <= ftol) return 0;
    const double swing = eq ? std::fabs(ko - kq) : take ? std::max(std::fabs(ko - kq), std::fabs(kq)) : std::fabs(kq);
    if (!(excess < swing - ftol)) return 0;
    int count = 0;
    double change = 0;
    const int dir = sign < 0 ? -1 : 1;  // from q towards o
    for (int k = q + (take ? dir : 0); dir < 0 ? k >= o : k <= o; k += dir) {
        const int j = s->mrcol[c.start + k] - s->kcshift;
        if (s->dclb[j] == s->dcub[j]) continue;
        const double a = s->drval[c.start + k], w = s->dcoverw[c.wstart + k], v = key(k);
        const double d = take ? std::fabs(kq - v) : std::fabs(v);
        const double margin = d - excess;
        if (!(margin > ftol * std::max(1.0, d))) continue;
        double nv = w >= 0 ? a + margin * (-sign) : a + margin * sign;
        if (std::fabs(nv) <= mtol) nv = 0.0;
        if (set_cover_coef(s, cv, k, nv, veto, data)) continue;
        if (w < 0) change += margin * sign;
        if (cols) zq_IndexQueue_Push(cols, j);
        ++count;
    }
    if (count > 0) {
        boundtighten_sort_row_entries(s, cv);
        zq_IndexQueue_Push(s->coverqueue, cv);
        *rhschange += change;
        if (rows) zq_IndexQueue_Push(rows, c.row);
        s->ncoefchanged += count;
    }
    return count;
}
}  // namespace

int boundtighten_coef_tighten_entries(BoundTightenState *s, int row, int64_t first, int64_t last, double capacity,
                                      int sign, BoundTightenCoefVeto veto, void *data, double *rhschange,
                                      zq_IndexQueue *changedRows, zq_IndexQueue *changedCols) {
    return tighten_entries(s, row, first, last, capacity, sign, 0, veto, data, rhschange, changedRows, changedCols);
}

int boundtighten_update_row_coef(BoundTightenState *s, int row, int col, double newv, double oldv) {
    if (row > s->nrows) return 0;
    if (newv != 0.0) s->mrinfo[row] &= static_cast<uint8_t>(~kBtBinUniform);
    if (!(s->mrinfo[row] & kBtValid) || !(s->mrinfo[row] & kBtSides)) return 0;
    const uint8_t f = s->mcinfo[col];
    const double lb = s->dclb[col], ub = s->dcub[col];
    auto move = [&](double a, double sgn) {
        if (a == 0.0) return;
        const bool maxUb = a > 0;
        if (f & (maxUb ? kBtHasUb : kBtHasLb))
            s->drmaxact[row] += sgn * a * (maxUb ? ub : lb);
        else
            s->nrmaxinf[row] += static_cast<int32_t>(sgn);
        if (f & (maxUb ? kBtHasLb : kBtHasUb))
            s->drminact[row] += sgn * a * (maxUb ? lb : ub);
        else
            s->nrmininf[row] += static_cast<int32_t>(sgn);
    };
    move(oldv, -1.0);
    move(newv, 1.0);
    if (s->drmaxgap[row] < s->dinfup) s->drmaxgap[row] = std::max(s->drmaxgap[row], std::fabs(newv) * (ub - lb));
    return 0;
}

void boundtighten_flip_binary(BoundTightenState *s, int j, zq_IndexQueue *changedRows) {
    const double v = s->dclb[j] == 0.0 ? 1.0 : 0.0;
    const double delta = v - s->dclb[j];
    s->dclb[j] = s->dcub[j] = v;
    if (!s->ifactvalid) return;
    if (s->ncoverrows > 0) {
        zq_IndexQueue_Clear(s->coverrowqueue);
        for (int64_t q = s->mccoverstart[j]; q < s->mccoverstart[j + 1]; ++q) {
            const int c = s->mccover[q];
            zq_IndexQueue_Push(s->coverqueue, c);
            zq_IndexQueue_Push(s->coverrowqueue, s->covers[c].row);
        }
    }
    const int seq = j + s->kcshift;
    for (int64_t q = s->mcstart[seq], e = q + s->mclen[seq]; q < e; ++q) {
        const int r = s->mcrow[q];
        if (r > s->nrows || (s->mrinfo[r] & kBtIgnored)) continue;
        if (changedRows) zq_IndexQueue_Push(changedRows, r);
        if (s->ncoverrows > 0 && r <= s->ncoverrows && zq_IndexQueue_Contains(s->coverrowqueue, r)) continue;
        if (!(s->mrinfo[r] & kBtValid)) continue;
        s->drmaxact[r] += delta * s->dcval[q];
        s->drminact[r] += delta * s->dcval[q];
    }
    if (s->implqueue) zq_IndexQueue_Push(s->implqueue, j);
}

int boundtighten_coef_tighten(BoundTightenState *s, zq_IndexQueue *rowset, BoundTightenCoefVeto veto, void *data,
                              zq_IndexQueue *changedRows, zq_IndexQueue *changedCols) {
    const QLVOprob p = s->prob;
    const int rows = p->ca.icom.nrow;
    if (boundtighten_shares_problem(s) && rows != s->nrows && s->nrowmax < rows) return -1;
    (void)boundtighten_sync_rows(s);
    SpxSection section(p, "CoefTighten", 1);
    s->iffeasible = 1;
    s->kinfeasrow = 0;
    s->npasses = 0;
    s->nchanges = s->nrowvisits = s->nwork = s->nroundgain = 0;
    s->ncoefchanged = s->ncoefzeroed = 0;
    refresh_cover_queue(s);
    const double ftol = p->ca.dssv.feastol;
    const int32_t *rowinfo = s->presolvelink ? s->presolvelink->rowinfo : nullptr;
    auto examine = [&](int r) {
        if (r < 1 || r > s->nrows) return;
        const uint8_t f = s->mrinfo[r];
        if ((f & kBtFixed) || (f & kBtIgnored) || (f & kBtPresolveMark)) return;
        if ((f & kBtSides) == 0 || (f & kBtSides) == kBtSides) return;
        if (f & kBtBinUniform) return;
        if (rowinfo && !s->ifpresolve && !(rowinfo[r] & 0x213c00)) return;
        if (!(f & kBtValid)) boundtighten_row_activity(s, r, 1);
        int sign;
        if (f & kBtHasLb) {
            const double ex = s->drmaxact[r] - s->drrhs[r];
            if (s->nrmaxinf[r] != 0 || !(ftol < ex && ex < s->drmaxgap[r])) return;
            sign = -1;
        } else {
            const double ex = s->drrhs[r] - s->drminact[r];
            if (s->nrmininf[r] != 0 || !(ftol < ex && ex < s->drmaxgap[r])) return;
            sign = 1;
        }
        ++s->nrowvisits;
        const double E = sign < 0 ? s->drmaxact[r] : s->drminact[r];
        double change = 0;
        if (r <= s->ncoverrows && s->mrcovercount[r] > 0) {
            double parts = 0;
            for (int c = s->mrcoverstart[r], e = c + s->mrcovercount[r]; c < e; ++c) {
                const double part = s->dcoveract[3 * static_cast<int64_t>(c) + (sign < 0 ? 0 : 1)];
                const double T = s->drrhs[r] - (E - part);
                RowCover &cv = s->covers[c];
                if (cv.flags & kCoverInactive)
                    tighten_entries(s, r, cv.start, cv.start + cv.len - 1, T, sign, c, veto, data, &change,
                                    changedRows, changedCols);
                else if (cv.flags & kCoverClique)
                    tighten_clique(s, c, T, sign, veto, data, &change, changedRows, changedCols);
                parts += part;
            }
            if (s->mrfreelen[r] > 0)
                tighten_entries(s, r, s->mrstart[r], s->mrstart[r] + s->mrfreelen[r] - 1, s->drrhs[r] - parts, sign,
                                0, veto, data, &change, changedRows, changedCols);
        } else {
            tighten_entries(s, r, s->mrstart[r], s->mrstart[r] + s->mrlen[r] - 1, s->drrhs[r], sign, 0, veto, data,
                            &change, changedRows, changedCols);
        }
        if (change != 0.0) {
            s->drrhs[r] += change;
        }
    };
    if (rowset) {
        for (int q = rowset->head; q != rowset->tail; q = bt_queue_next(rowset, q)) examine(bt_queue_at(rowset, q));
    } else {
        for (int r = 1; r <= rows; ++r) examine(r);
    }
    refresh_cover_queue(s);
    return 0;
}

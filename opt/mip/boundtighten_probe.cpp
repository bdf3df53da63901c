// boundtighten_probe: probing on a bound-tightening state. What would follow
// from one tentative bound (boundtighten_probe_bound, without touching the
// state: the affected rows' activities move in local variables) or from
// changes the caller already applied (boundtighten_probe, over a queue of
// rows), one level deep: each row reached is examined once, a row tight at
// one side fixes its other columns, other rows tighten their columns into
// the caller's result arrays (boundtighten_tighten_row_into).
// Callers: MIP presolve probing, the big-M presolve, the branching
// evaluator, cover propagation in array mode. Owns nothing.
#include <algorithm>
#include <cmath>

#include "core/problem.h"
#include "mip/boundtighten.h"
#include "prob/probmatrix.h"

namespace {
struct RowVals {
    double X, Y;     // maximum and minimum finite parts
    int32_t Zx, Zy;  // their infinite counts
    double G;        // swing
};

void reset_stats(BoundTightenState *s) {
    s->npasses = 0;
    s->nchanges = s->nrowvisits = s->nwork = s->nroundgain = 0;
    s->ncoefchanged = s->ncoefzeroed = 0;
}

// Forces row i at its upper (atUpper: every column to its minimum
// contribution) or lower side into the result arrays. false: infeasible.
bool force_into(BoundTightenState *s, int i, bool atUpper, int skip, double *rlb, double *rub, zq_IndexQueue *res) {
    const double ftol = s->prob->ca.dssv.feastol, pinf = s->prob->ca.dcom.dplinf;
    int64_t len = s->mrlen[i];
    if (i <= s->ncoverrows && s->mrcovercount[i] > 0) {
        for (int c = s->mrcoverstart[i], e = c + s->mrcovercount[i]; c < e; ++c) {
            const double *t = s->dcoveract + 3 * static_cast<int64_t>(c);
            boundtighten_propagate_term(s, c, rlb, rub, atUpper ? -pinf : t[0], atUpper ? t[1] : pinf, 0, nullptr, res);
        }
        len = s->mrfreelen[i];
    }
    for (int64_t q = s->mrstart[i], e = q + len; q < e; ++q) {
        const int j = s->mrcol[q] - s->kcshift;
        const double a = s->drval[q];
        if (j == skip || (s->mcinfo[j] & (kBtFixed | kBtIgnored)) || std::fabs(a) <= s->dcoeftol) continue;
        const bool toLb = atUpper == (a > 0);
        if (toLb) {
            const double v = s->dclb[j];
            if (v < rub[j]) {
                if (v < rlb[j]) {
                    if (v < rlb[j] - ftol) return false;
                    rub[j] = rlb[j];
                } else {
                    rub[j] = v;
                }
                if (res) zq_IndexQueue_Push(res, j);
                ++s->nchanges;
            }
        } else {
            const double w = s->dcub[j];
            if (w > rlb[j]) {
                if (w > rub[j]) {
                    if (w > rub[j] + ftol) return false;
                    rlb[j] = rub[j];
                } else {
                    rlb[j] = w;
                }
                if (res) zq_IndexQueue_Push(res, j);
                ++s->nchanges;
            }
        }
    }
    return true;
}

// The row test of probing on row i with moved values; false: infeasible.
bool row_test(BoundTightenState *s, int i, const RowVals &v, int skip, double *rlb, double *rub,
              zq_IndexQueue *res, int probeCover, double probeMax, double probeMin) {
    const QLVOprob p = s->prob;
    const double pinf = p->ca.dcom.dplinf, minf = p->ca.dcom.dmninf;
    const double ftol = p->ca.dssv.feastol, mtol = p->ca.dssv.matrixtol;
    const uint8_t f = s->mrinfo[i];
    const double U = (f & kBtHasLb) && v.Zy == 0 ? s->drrhs[i] : pinf;
    const double W = (f & kBtHasUb) && v.Zx == 0 ? s->drrhs[i] - s->drub[i] : minf;
    if (!(U - v.Y < v.G || v.X - W < v.G)) return true;
    int force = 0;  // 1 upper side, -1 lower side
    if (U < pinf && U - v.Y < mtol) {
        if (U - v.Y < -ftol) return false;
        force = 1;
        if (W > minf && v.X - W < mtol) {
            if (v.X - W < -ftol) return false;
            if (v.X - W < U - v.Y) force = -1;
        }
    } else if (W > minf && v.X - W < mtol) {
        if (v.X - W < -ftol) return false;
        force = -1;
    }
    if (force != 0) return force_into(s, i, force > 0, skip, rlb, rub, res);
    double sumMax = 0, sumMin = 0;
    int64_t len = s->mrlen[i];
    if (i <= s->ncoverrows && s->mrcovercount[i] > 0) {
        for (int c = s->mrcoverstart[i], e = c + s->mrcovercount[i]; c < e; ++c) {
            const double *t = s->dcoveract + 3 * static_cast<int64_t>(c);
            const double cmax = c == probeCover ? probeMax : t[0], cmin = c == probeCover ? probeMin : t[1];
            sumMax += cmax;
            sumMin += cmin;
            const double cl = W > minf ? W - (v.X - cmax) : minf, cu = U < pinf ? U - (v.Y - cmin) : pinf;
            if (cl > minf || cu < pinf) boundtighten_propagate_term(s, c, rlb, rub, cl, cu, 0, nullptr, res);
        }
        len = s->mrfreelen[i];
    }
    boundtighten_tighten_row_into(s, rlb, rub, s->mrstart[i], s->mrstart[i] + len - 1, W > minf ? W - sumMax : minf,
                                  U < pinf ? U - sumMin : pinf, res);
    return true;
}

int sync_rows_probe(BoundTightenState *s) {
    const auto &ic = s->prob->ca.icom;
    if ((boundtighten_shares_problem(s) || s->kqlast > 0) && ic.nrow != s->nrows) {
        if (ic.nrow > s->nrowmax) return -1;
        (void)boundtighten_sync_rows(s);
    }
    return 0;
}

bool usable_row(const BoundTightenState *s, int r, int maxlen) {
    return !(s->mrinfo[r] & kBtIgnored) && (s->mrinfo[r] & kBtSides) && s->mrlen[r] <= maxlen;
}
}  // namespace

void boundtighten_tighten_row_into(BoundTightenState *s, double *rlb, double *rub, int64_t first, int64_t last,
                                   double Lside, double Uside, zq_IndexQueue *result) {
    const QLVOprob p = s->prob;
    const double pinf = p->ca.dcom.dplinf, minf = p->ca.dcom.dmninf, mtol = p->ca.dssv.matrixtol;
    double A = 0, B = 0;
    int32_t nA = 0, nB = 0;
    for (int64_t q = first; q <= last; ++q) {
        const int j = s->mrcol[q] - s->kcshift;
        const double a = s->drval[q];
        if (a == 0.0) continue;
        const bool hl = rlb[j] > s->dinflo, hu = rub[j] < s->dinfup;
        if (a > 0) {
            if (hu) B += a * rub[j]; else ++nB;
            if (hl) A += a * rlb[j]; else ++nA;
        } else {
            if (hl) B += a * rlb[j]; else ++nB;
            if (hu) A += a * rub[j]; else ++nA;
        }
    }
    const double SA = Uside < pinf ? Uside - A : pinf, SB = Lside > minf ? B - Lside : pinf;
    for (int64_t q = first; q <= last; ++q) {
        const int j = s->mrcol[q] - s->kcshift;
        const uint8_t f = s->mcinfo[j];
        const double a = s->drval[q];
        if ((f & (kBtFixed | kBtIgnored)) || (f & kBtNoTighten) == kBtNoTighten || std::fabs(a) <= s->dcoeftol) continue;
        const bool hl = rlb[j] > s->dinflo, hu = rub[j] < s->dinfup;
        double R = pinf;
        if (hl && hu) {
            const double range = rub[j] - rlb[j];
            R = std::fabs(a) * (boundtighten_col_discrete(s, j) ? std::max(0.0, range - p->ca.dssv.miptol)
                                                               : (1.0 - s->drangetol) * range);
        }
        const bool maxInf = a > 0 ? !hu : !hl, minInf = a > 0 ? !hl : !hu;
        double newL = minf, newU = pinf;
        // Lower side: all infinite contributions to B come from this entry.
        if (Lside > minf && (nB == 0 || (nB == 1 && maxInf)) && R > SB) {
            if (nB == 0) {
                const double Lq = -SB / a;
                if (a > 0) newL = std::min(rub[j] + Lq, s->dinfup / 2);
                else newU = std::max(rlb[j] + Lq, s->dinflo / 2);
            } else {
                const double Lq = -(B - Lside) / a;
                if (a > 0) newL = std::min(Lq, s->dinfup / 2);
                else newU = std::max(Lq, s->dinflo / 2);
            }
        }
        if (Uside < pinf && (nA == 0 || (nA == 1 && minInf)) && R > SA) {
            if (nA == 0) {
                if (a > 0) newU = std::min(newU, std::max(rlb[j] + SA / a, s->dinflo / 2));
                else newL = std::max(newL, std::min(rub[j] + SA / a, s->dinfup / 2));
            } else {
                const double S = (Uside - A) / a;
                if (a > 0) newU = std::min(newU, std::max(S, s->dinflo / 2));
                else newL = std::max(newL, std::min(S, s->dinfup / 2));
            }
        }
        if (newL > rlb[j] + s->dmintighten && newL > s->dminimplied && !(f & kBtNoLower)) {
            double v = newL;
            if (s->ifmip) (void)boundtighten_round_upper(p, j + s->kcshift, &v);
            const double cand = v <= rub[j] - mtol ? v : rub[j];
            if (cand > rlb[j]) {
                rlb[j] = cand;
                if (result) zq_IndexQueue_Push(result, j);
                ++s->nchanges;
            }
        }
        if (newU < rub[j] - s->dmintighten && newU < s->dmaximplied && !(f & kBtNoUpper)) {
            double v = newU;
            if (s->ifmip) (void)boundtighten_round_lower(p, j + s->kcshift, &v);
            const double cand = v >= rlb[j] + mtol ? v : rlb[j];
            if (cand < rub[j]) {
                rub[j] = cand;
                if (result) zq_IndexQueue_Push(result, j);
                ++s->nchanges;
            }
        }
    }
    s->nwork += last - first + 1;
}

int boundtighten_probe_bound(BoundTightenState *s, int col, double x, int upper, int maxlen, double *rlb, double *rub,
                             zq_IndexQueue *result, int *feasible) {
    *feasible = 1;
    reset_stats(s);
    if (sync_rows_probe(s) != 0) return -1;
    const double ftol = s->prob->ca.dssv.feastol;
    if (upper) {
        if (x < rub[col]) {
            if (x < rlb[col] - ftol) {
                *feasible = 0;
                return 0;
            }
            rub[col] = x;
            if (result) zq_IndexQueue_Push(result, col);
        }
    } else if (x > rlb[col]) {
        if (x > rub[col] + ftol) {
            *feasible = 0;
            return 0;
        }
        rlb[col] = x;
        if (result) zq_IndexQueue_Push(result, col);
    }
    const uint8_t f = s->mcinfo[col];
    const double old = upper ? s->dcub[col] : s->dclb[col];
    const bool wasFinite = f & (upper ? kBtHasUb : kBtHasLb);
    const bool nowFinite = upper ? x < s->dinfup : x > s->dinflo;
    const bool inside = upper ? x < old : x > old;
    if (!inside || (wasFinite && !nowFinite)) return 0;
    const double d = (nowFinite ? x : 0.0) - (wasFinite ? old : 0.0);
    const int m = static_cast<int>(nowFinite) - static_cast<int>(wasFinite);
    auto prepare = [&](int r) {
        if (!(s->mrinfo[r] & kBtValid)) boundtighten_row_activity(s, r, 1);
        return RowVals{s->drmaxact[r], s->drminact[r], s->nrmaxinf[r], s->nrmininf[r], s->drmaxgap[r]};
    };
    if (s->ncoverrows > 0) {
        zq_IndexQueue_Clear(s->coverrowqueue);
        for (int64_t q = s->mccoverstart[col]; q < s->mccoverstart[col + 1]; ++q) {
            const int c = s->mccover[q], r = s->covers[c].row;
            zq_IndexQueue_Push(s->coverrowqueue, r);
            if (!usable_row(s, r, maxlen)) continue;
            RowVals v = prepare(r);
            int32_t ok = 1;
            double cmax = 0, cmin = 0;
            boundtighten_cover_activity(s, c, rlb, rub, &ok, &cmax, &cmin, nullptr);
            if (!ok) {
                *feasible = 0;
                return 0;
            }
            const double *t = s->dcoveract + 3 * static_cast<int64_t>(c);
            v.X += cmax - t[0];
            v.Y += cmin - t[1];
            s->nwork += s->mrlen[r];
            if (!row_test(s, r, v, col, rlb, rub, result, c, cmax, cmin)) {
                *feasible = 0;
                return 0;
            }
        }
    }
    const int seq = col + s->kcshift;
    for (int64_t q = s->mcstart[seq], e = q + s->mclen[seq]; q < e; ++q) {
        const int r = s->mcrow[q];
        if (r > s->nrows || !usable_row(s, r, maxlen)) continue;
        if (s->ncoverrows > 0 && r <= s->ncoverrows && zq_IndexQueue_Contains(s->coverrowqueue, r)) continue;
        const double a = s->dcval[q];
        if (a == 0.0) continue;
        RowVals v = prepare(r);
        if ((!upper && a > 0) || (upper && a < 0)) {
            v.Y += a * d;
            v.Zy -= m;
        } else {
            v.X += a * d;
            v.Zx -= m;
        }
        s->nwork += s->mrlen[r];
        if (!row_test(s, r, v, col, rlb, rub, result, 0, 0, 0)) {
            *feasible = 0;
            return 0;
        }
    }
    s->nrowvisits += s->mclen[seq];
    return 0;
}

int boundtighten_probe(BoundTightenState *s, zq_IndexQueue *items, int maxlen, double *rlb, double *rub,
                       zq_IndexQueue *result, int *feasible) {
    *feasible = 1;
    reset_stats(s);
    if (sync_rows_probe(s) != 0) return -1;
    if (s->coverqueue) boundtighten_refresh_covers(s);
    int n = 0;
    for (int q = items->head; q != items->tail; q = bt_queue_next(items, q), ++n) {
        const int r = bt_queue_at(items, q);
        if (r < 1 || r > s->nrows || !usable_row(s, r, maxlen)) continue;
        if (!(s->mrinfo[r] & kBtValid)) boundtighten_row_activity(s, r, 1);
        const RowVals v{s->drmaxact[r], s->drminact[r], s->nrmaxinf[r], s->nrmininf[r], s->drmaxgap[r]};
        if (!row_test(s, r, v, -1, rlb, rub, result, 0, 0, 0)) {
            *feasible = 0;
            return 0;
        }
    }
    s->nrowvisits += n;
    return 0;
}

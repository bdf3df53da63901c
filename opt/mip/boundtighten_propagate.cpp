// boundtighten_propagate: domain propagation on a bound-tightening state.
// boundtighten_propagate visits rows in queue order, pass after pass, derives
// tighter bounds for each row's columns from its activity bounds and sides
// (boundtighten_tighten_row), applies them through boundtighten_change_bound,
// queues the rows those changes touch, proves infeasibility, fixes the columns
// of rows tight at one side, and logs every change with its reason in a
// BoundChangeLog. boundtighten_run_once propagates a problem's temporary
// bounds once on a temporary state.
// Callers: presolve, node presolve, probing cuts, branching, heuristics.
// Owns: the log's entry array (grown here, freed by boundtighten_log_free).
#include <algorithm>
#include <cmath>

#include "core/probmem.h"
#include "core/problem.h"
#include "mip/boundtighten.h"
#include "msg/messaging.h"
#include "prob/probmatrix.h"
#include "simplex/spxcore.h"

namespace {
constexpr int32_t kLogFirstCapacity = 64;   // entries of a log's first array
constexpr double kSafetyScale = 1e12;       // magnitudes above FEASTOL x this get a safety margin
constexpr double kSafetyMargin = 1e-14;     // relative margin on such bounds
constexpr double kViolationShare = 0.01;    // relative violation (x FEASTOL) that proves infeasibility
constexpr int32_t kRowInfoSkip = 0x40 | 0x8000000;  // RowInfo: cone rows and rows linked elsewhere

int colnum(const BoundTightenState *s, int j) { return j - s->kcfirst + 1; }
int64_t make_key(int64_t high, int32_t low) { return (high << 32) | static_cast<uint32_t>(low); }

// Applies a new bound with its log entry; counts it. 0 or the log's error.
int apply_bound(BoundTightenState *s, int j, double v, int upper, int reason, BoundChangeLog *log,
                zq_IndexQueue *changed) {
    if (log) {
        int64_t high = 0;
        uint8_t kind = kBndChgNone;
        if (reason != 0) boundtighten_log_reason(s, reason, &high, &kind);
        const int32_t c = colnum(s, j);
        if (boundtighten_log_append(log, make_key(high, upper ? c : -c), kind, upper ? s->dcub[j] : s->dclb[j], v) !=
            0)
            return log->error ? log->error : -1;
    }
    boundtighten_change_bound(s, j, v, upper, changed);
    ++s->nchanges;
    s->nwork += s->mclen[j + s->kcshift];
    if (s->mcinfo[j] & kBtStopCol) s->kstopcol = j;
    return 0;
}

// Largest cached swing of the row's covers that are not queued for refresh.
double cover_swing(const BoundTightenState *s, int i) {
    double g = 0.0;
    if (i > s->ncoverrows) return g;
    for (int c = s->mrcoverstart[i], e = c + s->mrcovercount[i]; c < e; ++c)
        if (!zq_IndexQueue_Contains(s->coverqueue, c)) g = std::max(g, s->dcoveract[3 * static_cast<int64_t>(c) + 2]);
    return g;
}

// Fixes every column of row i at the bound giving the row's minimum
// (toMin) or maximum activity.
int force_row(BoundTightenState *s, int i, bool toMin, BoundChangeLog *log, zq_IndexQueue *changed) {
    const double pinf = s->prob->ca.dcom.dplinf;
    int64_t len = s->mrlen[i];
    if (i <= s->ncoverrows && s->mrcovercount[i] > 0) {
        for (int c = s->mrcoverstart[i], e = c + s->mrcovercount[i]; c < e; ++c) {
            const double *t = s->dcoveract + 3 * static_cast<int64_t>(c);
            boundtighten_propagate_term(s, c, s->dclb, s->dcub, toMin ? -pinf : t[0], toMin ? t[1] : pinf, 1, changed,
                                        nullptr);
        }
        len = s->mrfreelen[i];
    }
    const int reason = toMin ? i : -i;
    for (int64_t q = s->mrstart[i], e = q + len; q < e; ++q) {
        const int j = s->mrcol[q] - s->kcshift;
        const uint8_t f = s->mcinfo[j];
        const double a = s->drval[q];
        if ((f & (kBtFixed | kBtIgnored)) || std::fabs(a) <= s->dcoeftol) continue;
        const bool lowerUb = toMin == (a > 0);  // move the upper bound down to the lower one
        int rc = 0;
        if (lowerUb && !(f & kBtNoUpper) && (f & kBtHasLb))
            rc = apply_bound(s, j, s->dclb[j], 1, reason, log, changed);
        else if (!lowerUb && !(f & kBtNoLower) && (f & kBtHasUb))
            rc = apply_bound(s, j, s->dcub[j], 0, reason, log, changed);
        if (rc != 0) return rc;
    }
    return 0;
}

}  // namespace

void boundtighten_log_free(BoundChangeLog *log) {
    if (!log || !log->entries) return;
    void *b = log->entries;
    probmem_free(log->prob, 0, &b);
    log->entries = nullptr;
    log->count = log->capacity = 0;
}

int boundtighten_log_append(BoundChangeLog *log, int64_t key, uint8_t kind, double oldb, double newb) {
    if (log->count >= log->capacity) {
        if (log->error) return log->error;
        const int32_t cap = log->capacity > 0 ? 2 * log->capacity : kLogFirstCapacity;
        void *b = log->entries;
        if (probmem_realloc(log->prob, 0, &b, sizeof(zq_node_bndchg_s) * static_cast<size_t>(cap)) != 0) {
            zq_Messaging_Raise(log->prob, "boundtighten", 0, 0, MSG_INSUFFICIENTMEMORY, 0);
            log->error = -1;
            return -1;
        }
        log->entries = static_cast<zq_node_bndchg_s *>(b);
        log->capacity = cap;
    }
    log->entries[log->count++] = {key, kind, oldb, newb};
    return 0;
}

void boundtighten_log_reason(const BoundTightenState *s, int reason, int64_t *high, uint8_t *kind) {
    const auto &ic = s->prob->ca.icom;
    const int r = std::abs(reason);
    *high = reason;
    *kind = kBndChgRow;
    // Cut rows report as cuts; the row number stands for the cut's identifier
    // until cut rows carry identifiers of their own.
    if (ic.ncut + r - ic.nrow >= 1) *kind = kBndChgCut;
}

int boundtighten_tighten_row(BoundTightenState *s, int row, int64_t first, int64_t last, double L, double U,
                             double *pmaxact, int32_t *pinfmax, double *pminact, int32_t *pinfmin, double *pswing,
                             BoundChangeLog *log, zq_IndexQueue *changed) {
    const QLVOprob p = s->prob;
    const double pinf = p->ca.dcom.dplinf, minf = p->ca.dcom.dmninf;
    const double ftol = p->ca.dssv.feastol, mtol = p->ca.dssv.matrixtol;
    double maxact = *pmaxact, minact = *pminact, e = 0.0;
    int32_t infmax = *pinfmax, infmin = *pinfmin;
    const bool hasU = U < pinf, hasL = L > minf;
    for (int64_t q = first; q <= last; ++q) {
        const int j = s->mrcol[q] - s->kcshift;
        const uint8_t f = s->mcinfo[j];
        const double a = s->drval[q];
        if ((f & (kBtFixed | kBtIgnored)) || (f & kBtNoTighten) == kBtNoTighten || std::fabs(a) <= s->dcoeftol)
            continue;
        ++s->nwork;
        const bool pos = a > 0;
        double maxB = pos ? s->dcub[j] : s->dclb[j], minB = pos ? s->dclb[j] : s->dcub[j];
        const bool maxfin = (f & (pos ? kBtHasUb : kBtHasLb)) != 0, minfin = (f & (pos ? kBtHasLb : kBtHasUb)) != 0;
        const double G = (f & kBtSides) == kBtSides ? std::fabs(a) * boundtighten_reduced_range(s, j, s->dclb[j], s->dcub[j])
                                                    : pinf;
        double nl = minf, nu = pinf;
        bool haveL = false, haveU = false;
        auto margin = [&](double side, double act, double added) {
            return std::fabs((side + act) / a) + std::fabs(added);
        };
        double ml = 0, mu = 0;
        if (hasU && ((minfin && infmin == 0) || (!minfin && infmin == 1)) && (!maxfin || G > U - minact)) {
            const double add = minfin ? minB : 0.0;
            const double r = (U - minact) / a + add;
            if (pos) {
                nu = std::max(r, s->dinflo / 2);
                haveU = true;
                mu = margin(U, minact, add);
            } else {
                nl = std::min(r, s->dinfup / 2);
                haveL = true;
                ml = margin(U, minact, add);
            }
        }
        if (hasL && ((maxfin && infmax == 0) || (!maxfin && infmax == 1)) && (!minfin || G > maxact - L)) {
            const double add = maxfin ? maxB : 0.0;
            const double r = (L - maxact) / a + add;
            if (pos) {
                const double v = std::min(r, s->dinfup / 2);
                if (!haveL || v > nl) {
                    nl = v;
                    ml = margin(L, maxact, add);
                }
                haveL = true;
            } else {
                const double v = std::max(r, s->dinflo / 2);
                if (!haveU || v < nu) {
                    nu = v;
                    mu = margin(L, maxact, add);
                }
                haveU = true;
            }
        }
        // Both candidates are taken from the running values before either is applied.
        const int reasonL = pos ? -row : row;   // lower bound from the lower side for a > 0
        const int reasonU = pos ? row : -row;   // upper bound from the upper side for a > 0
        // One derived bound: safety margin, acceptance, rounding, snapping to
        // the other bound, then the change and the running values.
        auto derive = [&](bool upper, double v, double mag, int reason) {
            const uint8_t fc = s->mcinfo[j];
            const double other = upper ? s->dclb[j] : s->dcub[j], dir = upper ? 1.0 : -1.0;
            const bool otherFinite = fc & (upper ? kBtHasLb : kBtHasUb);
            if (mag > ftol * kSafetyScale && !(otherFinite && dir * (v - other) <= std::max(1.0, std::fabs(v)) * mtol))
                v += dir * kSafetyMargin * mag;
            const double cur = upper ? s->dcub[j] : s->dclb[j];
            const bool accept = upper ? v < cur - s->dmintighten && v < s->dmaximplied && !(fc & kBtNoUpper)
                                      : v > cur + s->dmintighten && v > s->dminimplied && !(fc & kBtNoLower);
            if (!accept) return 0;
            if (s->ifmip && (upper ? boundtighten_round_lower(p, j + s->kcshift, &v)
                                   : boundtighten_round_upper(p, j + s->kcshift, &v)))
                ++s->nroundgain;
            if (dir * (v - other) < std::min(ftol, mtol * std::max(1.0, std::fabs(v)))) v = other;
            if (!(upper ? v < cur : v > cur)) return 0;
            const bool oldfin = fc & (upper ? kBtHasUb : kBtHasLb);
            if (const int rc = apply_bound(s, j, v, upper ? 1 : 0, reason, log, changed); rc != 0) return rc;
            // An upper bound feeds the maximum for a > 0 and the minimum for a < 0; a lower bound the reverse.
            double &side = upper == pos ? maxact : minact;
            int32_t &cnt = upper == pos ? infmax : infmin;
            if (oldfin) side -= a * cur; else --cnt;
            side += a * v;
            return 0;
        };
        if (haveL)
            if (const int rc = derive(false, nl, ml, reasonL); rc != 0) return rc;
        if (haveU)
            if (const int rc = derive(true, nu, mu, reasonU); rc != 0) return rc;
        const uint8_t f3 = s->mcinfo[j];
        if (!(f3 & kBtFixed)) {
            if ((f3 & kBtSides) == kBtSides)
                e = std::max(e, std::fabs(a) * boundtighten_reduced_range(s, j, s->dclb[j], s->dcub[j]));
            else
                e = pinf;
        }
        (void)maxB;
        (void)minB;
    }
    *pmaxact = maxact;
    *pminact = minact;
    *pinfmax = infmax;
    *pinfmin = infmin;
    *pswing = e;
    return 0;
}

int boundtighten_propagate(BoundTightenState *s, zq_IndexQueue *seed, BoundChangeLog *log, zq_IndexQueue *out,
                           zq_IndexQueue *impl) {
    const QLVOprob p = s->prob;
    if (boundtighten_sync_rows(s) != 0) return -3;
    if (s->nrowmax < p->ca.icom.nrow && boundtighten_shares_problem(s)) return -3;
    SpxSection section(p, "BoundTighten", 1);
    if (s->coverqueue && !zq_IndexQueue_IsEmpty(s->coverqueue)) boundtighten_refresh_covers(s);
    s->iffeasible = 1;
    s->kinfeasrow = s->kinfeasind = s->kstopcol = 0;
    s->npasses = 0;
    s->nchanges = s->nrowvisits = s->nwork = s->nroundgain = 0;
    s->ncoefchanged = s->ncoefzeroed = 0;
    zq_IndexQueue *rq = s->rowqueue;
    zq_IndexQueue_Clear(rq);
    const bool same = out && out == seed;
    zq_IndexQueue *changed = rq;
    if (out && !same) {
        zq_IndexQueue_Clear(s->rowset);
        changed = s->rowset;
    }
    s->implqueue = impl;
    auto live = [&](int i) { return !(s->mrinfo[i] & kBtIgnored) && (s->mrinfo[i] & kBtSides); };
    if (seed) {
        for (int q = seed->head; q != seed->tail; q = bt_queue_next(seed, q)) {
            const int i = bt_queue_at(seed, q);
            if (bt_queue_in_range(rq, i) && i != 0) zq_IndexQueue_Push(rq, i);
        }
    } else {
        for (int i = 1; i <= s->nrows; ++i)
            if (live(i)) zq_IndexQueue_Push(rq, i);
    }
    zq_IndexQueue_Push(rq, 0);
    const double pinf = p->ca.dcom.dplinf, minf = p->ca.dcom.dmninf;
    const double ftol = p->ca.dssv.feastol, mtol = p->ca.dssv.matrixtol;
    const double t = -ftol, W = -kViolationShare * ftol;
    const int K = 1 - s->ifskipsingleinf;
    const int32_t *rowinfo = s->presolvelink ? s->presolvelink->rowinfo : nullptr;
    int rc = 0;
    bool stopInfeasible = false;
    auto infeasible = [&](int reason) {
        s->iffeasible = 0;
        if (s->ifstoponinfeas) {
            s->kinfeasrow = reason;
            stopInfeasible = true;
        }
    };
    while (!zq_IndexQueue_IsEmpty(rq) && rc == 0 && !stopInfeasible) {
        if (s->nchanges >= s->nmaxchanges || s->kstopcol) break;
        const int i = zq_IndexQueue_Pop(rq);
        if (i == 0) {
            ++s->npasses;
            if (s->npasses >= s->nmaxpasses || zq_IndexQueue_IsEmpty(rq)) break;
            zq_IndexQueue_Push(rq, 0);
            continue;
        }
        if (same && bt_queue_in_range(out, i)) zq_IndexQueue_Push(out, i);
        if (i < 0 || i > s->nrows || !live(i)) continue;
        if (rowinfo && (rowinfo[i] & kRowInfoSkip)) continue;
        if (s->coverqueue && !zq_IndexQueue_IsEmpty(s->coverqueue)) boundtighten_refresh_covers(s);
        if (!(s->mrinfo[i] & kBtValid)) boundtighten_row_activity(s, i, 1);
        if (++s->nrowvisits > s->nmaxrowvisits) break;
        const uint8_t rf = s->mrinfo[i];
        const double U = (rf & kBtHasLb) ? s->drrhs[i] : pinf;
        const double L = (rf & kBtHasUb) ? s->drrhs[i] - s->drub[i] : minf;
        if (s->ifmip && (rf & kBtBinUniform)) {
            if (s->drmaxgap[i] < mtol) goto next;
            int dir = 0;  // -1 minimum, +1 maximum
            if ((rf & kBtHasLb) && U - s->drminact[i] < mtol) {
                const double sl = U - s->drminact[i];
                if (sl < t && sl < W * std::fabs(s->drminact[i])) infeasible(i);
                dir = -1;
            } else if ((rf & kBtHasUb) && s->drmaxact[i] - L < mtol) {
                const double sl = s->drmaxact[i] - L;
                if (sl < t && sl < W * std::fabs(s->drmaxact[i])) infeasible(i);
                dir = 1;
            }
            if (stopInfeasible) break;
            if (dir != 0 && !(rf & kBtPresolveMark)) {
                rc = force_row(s, i, dir < 0, log, changed);
                s->drmaxgap[i] = cover_swing(s, i);
            }
            goto next;
        }
        {
            const bool upOk = (rf & kBtHasLb) && s->nrmininf[i] <= K &&
                              (s->nrmininf[i] > 0 || s->drmaxgap[i] > U - s->drminact[i]);
            const bool loOk = (rf & kBtHasUb) && s->nrmaxinf[i] <= K &&
                              (s->nrmaxinf[i] > 0 || s->drmaxgap[i] > s->drmaxact[i] - L);
            if (!upOk && !loOk) goto next;
            if (upOk && s->nrmininf[i] == 0 && U - s->drminact[i] < mtol && U - s->drminact[i] < t) {
                boundtighten_row_activity(s, i, 1);
                const double sl = U - s->drminact[i];
                if (s->nrmininf[i] == 0 && sl < t && sl < W * std::fabs(s->drminact[i])) infeasible(i);
            }
            if (!stopInfeasible && loOk && s->nrmaxinf[i] == 0 && s->drmaxact[i] - L < mtol &&
                s->drmaxact[i] - L < t) {
                boundtighten_row_activity(s, i, 1);
                const double sl = s->drmaxact[i] - L;
                if (s->nrmaxinf[i] == 0 && sl < t && sl < W * std::fabs(s->drmaxact[i])) infeasible(-i);
            }
            if (stopInfeasible) break;
            if (rf & kBtPresolveMark) goto next;
            if (!s->iffeasible) {
                const bool loTight = loOk && s->nrmaxinf[i] == 0 && s->drmaxact[i] - L < mtol;
                const bool upTight = upOk && s->nrmininf[i] == 0 && U - s->drminact[i] < mtol;
                if (loTight || upTight) {
                    rc = force_row(s, i, !loTight, log, changed);
                    s->drmaxgap[i] = cover_swing(s, i);
                    goto next;
                }
            }
            int64_t len = s->mrlen[i];
            if (i <= s->ncoverrows && s->mrcovercount[i] > 0) {
                for (int c = s->mrcoverstart[i], e = c + s->mrcovercount[i]; c < e; ++c) {
                    const double *tc = s->dcoveract + 3 * static_cast<int64_t>(c);
                    double cu = pinf, cl = minf;
                    if (upOk && s->nrmininf[i] == 0 && tc[2] > U - s->drminact[i]) cu = U - (s->drminact[i] - tc[1]);
                    if (loOk && s->nrmaxinf[i] == 0 && tc[2] > s->drmaxact[i] - L) cl = L - (s->drmaxact[i] - tc[0]);
                    if (cu < pinf || cl > minf) boundtighten_propagate_term(s, c, s->dclb, s->dcub, cl, cu, 1, changed, nullptr);
                }
                len = s->mrfreelen[i];
                if (s->coverqueue && !zq_IndexQueue_IsEmpty(s->coverqueue)) boundtighten_refresh_covers(s);
            }
            double mx = s->drmaxact[i], mn = s->drminact[i], sw = 0.0;
            int32_t nx = s->nrmaxinf[i], nn = s->nrmininf[i];
            rc = boundtighten_tighten_row(s, i, s->mrstart[i], s->mrstart[i] + len - 1, loOk ? L : minf,
                                          upOk ? U : pinf, &mx, &nx, &mn, &nn, &sw, log, changed);
            s->drmaxgap[i] = std::min(pinf, std::max(sw, cover_swing(s, i)));
        }
    next:
        if (out && !same) {
            zq_IndexQueue *rs = s->rowset;
            while (!zq_IndexQueue_IsEmpty(rs)) {
                const int r = zq_IndexQueue_Pop(rs);
                if (bt_queue_in_range(out, r)) zq_IndexQueue_Push(out, r);
                if (bt_queue_in_range(rq, r)) zq_IndexQueue_Push(rq, r);
            }
        }
    }
    if (!stopInfeasible && rc == 0 && s->coverqueue && !zq_IndexQueue_IsEmpty(s->coverqueue)) boundtighten_refresh_covers(s);
    s->implqueue = nullptr;
    if (same) {
        for (int q = rq->head; q != rq->tail; q = bt_queue_next(rq, q)) {
            const int i = bt_queue_at(rq, q);
            if (i != 0 && bt_queue_in_range(out, i)) zq_IndexQueue_Push(out, i);
        }
    }
    return rc;
}

int boundtighten_run_once(QLVOprob p, int *infeasible) {
    *infeasible = 0;
    const auto &ic = p->ca.icom;
    if (ic.nrow == 0 || ic.kscol == ic.nseq + 1) return 0;
    BoundTightenState s;
    if (boundtighten_temporary_bounds(p, &s.dclb, &s.dcub) != 0) return -1;
    if ((ic.probstatus & kStMipSolve) && ic.nglent > 0) s.ifmip = 1;
    if (boundtighten_init(p, &s) != 0) return -1;
    boundtighten_refresh_activities(&s, 1);
    const int rc = boundtighten_propagate(&s, nullptr, nullptr, nullptr, nullptr);
    if (s.iffeasible == 0) *infeasible = 1;
    boundtighten_release(&s);
    return rc;
}

// boundtighten_runs: three self-contained propagation runs that other areas
// start. boundtighten_branch_implications derives, wave by wave, the
// consequences of the bound changes branching considers for one child, on the
// problem's matrix and the caller's bound arrays, into a capped signed list.
// boundtighten_node_propagate (with boundtighten_node_set_bound) is the
// row-queue propagation of node management without an activity cache; its
// work is capped by a deterministic budget of matrix entries touched.
// boundtighten_presolve_pass is one bound-tightening pass of presolve on a
// temporary state in presolve mode.
// Callers: the disjunctive branching rule, node management, presolve.
// Owns: the signed row buffer of one implication run (problem's memory).
#include <algorithm>
#include <cmath>

#include "core/probmem.h"
#include "core/problem.h"
#include "mip/boundtighten.h"
#include "msg/messaging.h"
#include "prob/probmatrix.h"

namespace {
constexpr int64_t kNodeWorkPerElement = 20;  // default node-propagation budget: entries touched per matrix element
constexpr int32_t kPresolveNoIntegrality = 0x200;  // presolve option: integrality off
constexpr int kPassFailed = 4;                     // status of a failed presolve pass

enum SideResult { kSideOk = 0, kSideInfeasible = 1 };

// Side test of one row side on the problem's row-wise copy with bound arrays
// lb, ub (by sequence). Calls take(k, value, lower, single) for each accepted
// bound; take returns false to stop. work counts the entries scanned.
template <class Take>
SideResult side_test(QLVOprob p, const double *lb, const double *ub, int r, bool lowerSide, double fraction,
                     int64_t *work, Take take) {
    const auto &a = p->a;
    const double pinf = p->ca.dcom.dplinf, minf = p->ca.dcom.dmninf, ftol = p->ca.dssv.feastol;
    const double m = lowerSide ? 1.0 : -1.0;
    const double o = lowerSide ? a.drhs_v[r] - a.dub_v[r] : a.dlb_v[r] - a.drhs_v[r];
    const int64_t q0 = a.rw_mstart_v[r], q1 = q0 + a.rw_mnel_v[r];
    double S = 0, t = 0;
    int64_t winf = -1;
    for (int64_t q = q0; q < q1; ++q) {
        const int k = a.rw_mcolind_v[q];
        const double c = m * a.rw_dmatval_v[q];
        if (c == 0) continue;
        const double need = c > 0 ? ub[k] : lb[k];
        if (need >= pinf || need <= minf) {
            if (winf >= 0) {
                if (work) *work += q - q0 + 1;
                return kSideOk;
            }
            winf = q;
            t = pinf;
            continue;
        }
        S += c * need;
        if (t < pinf) t = std::max(t, std::fabs(c) * (ub[k] - lb[k]));
    }
    if (work) *work += q1 - q0;
    if (winf >= 0) {
        const int k = a.rw_mcolind_v[winf];
        const double c = m * a.rw_dmatval_v[winf];
        const double N = (o - S) / c;
        if (c > 0 && N > lb[k] + ftol) (void)take(k, N, true, true);
        if (c < 0 && N < ub[k] - ftol) (void)take(k, N, false, true);
        return kSideOk;
    }
    const double g = o - S;
    if (g >= ftol) return kSideInfeasible;
    if (!(t + g > ftol)) return kSideOk;
    for (int64_t q = q0; q < q1; ++q) {
        const int k = a.rw_mcolind_v[q];
        const double c = m * a.rw_dmatval_v[q];
        if (c == 0) continue;
        if (c > 0) {
            double J = g / c + ub[k];
            if (!(J > lb[k] + ftol)) continue;
            (void)boundtighten_round_upper(p, k, &J);
            if (!(J > lb[k]) || !((ub[k] - lb[k]) * fraction > ub[k] - J)) continue;
            if (!take(k, J, true, false)) return kSideOk;
        } else {
            double J = g / c + lb[k];
            if (!(J < ub[k] - ftol)) continue;
            (void)boundtighten_round_lower(p, k, &J);
            if (!(J < ub[k]) || !((ub[k] - lb[k]) * fraction > J - lb[k])) continue;
            if (!take(k, J, false, false)) return kSideOk;
        }
    }
    return kSideOk;
}

int ensure_rowwise(QLVOprob p) {
    auto &ic = p->ca.icom;
    if (ic.probstatus & kStRowWise) return 0;
    if (!(ic.probstatus & kStColWise)) zq_colwis(p);
    return zq_rowwis(p);
}

void sort_unique(int32_t *buf, int32_t *n) {
    std::sort(buf, buf + *n);
    *n = static_cast<int32_t>(std::unique(buf, buf + *n) - buf);
}
}  // namespace

int boundtighten_branch_implications(QLVOprob p, double *lb, double *ub, double fraction, int32_t *list,
                                     int32_t *length, int32_t capacity, int *infeasible) {
    *infeasible = 0;
    if (*length >= capacity) return 0;
    const auto &ic = p->ca.icom;
    const auto &a = p->a;
    if (ensure_rowwise(p) != 0) return -1;
    const int32_t cap = 2 * std::max(ic.nrow, 1);
    void *b = nullptr;
    if (probmem_alloc(p, 0, &b, sizeof(int32_t) * static_cast<size_t>(cap), 0) != 0)
        return boundtighten_out_of_memory(p, __FILE__, __LINE__);
    int32_t *buf = static_cast<int32_t *>(b);
    const double pinf = p->ca.dcom.dplinf, minf = p->ca.dcom.dmninf, mtol = p->ca.dssv.matrixtol;
    int32_t len = *length, first = 0;
    bool stop = false;
    while (!stop && first < len) {
        const int32_t waveEnd = len;
        int32_t nb = 0;
        for (int32_t e = first; e < waveEnd; ++e) {
            const int j = std::abs(list[e]);
            for (int64_t q = a.mstart_v[j], qe = q + a.mnel_v[j]; q < qe; ++q) {
                if (nb == cap) sort_unique(buf, &nb);
                const int r = a.mrwind_v[q];
                buf[nb++] = ((a.dmatval_v[q] > 0) == (list[e] > 0)) ? r : -r;
            }
        }
        sort_unique(buf, &nb);
        first = waveEnd;
        for (int32_t t = 0; t < nb && !stop; ++t) {
            const int sr = buf[t], r = std::abs(sr);
            const bool lowerSide = sr > 0;
            if (lowerSide ? !(a.dub_v[r] < pinf) : !(a.dlb_v[r] > minf)) continue;
            auto take = [&](int k, double J, bool lower, bool single) {
                if (lower) {
                    lb[k] = (!single && J > ub[k] - mtol) ? ub[k] : J;
                    list[len++] = -k;
                } else {
                    ub[k] = (!single && J < lb[k] + mtol) ? lb[k] : J;
                    list[len++] = k;
                }
                if (len >= capacity) stop = true;
                return !stop;
            };
            if (side_test(p, lb, ub, r, lowerSide, fraction, nullptr, take) == kSideInfeasible) {
                *infeasible = 1;
                stop = true;
            }
        }
    }
    *length = len;
    probmem_free(p, 0, &b);
    return 0;
}

void boundtighten_node_set_bound(QLVOprob p, double *lb, double *ub, int col, double v, int upper,
                                 zq_IndexQueue *rows, zq_IndexQueue *cols, int *infeasible) {
    const double mtol = p->ca.dssv.matrixtol, ftol = p->ca.dssv.feastol;
    if (upper) {
        if (v < lb[col] + mtol) {
            if (v < lb[col] - ftol) {
                *infeasible = 1;
                return;
            }
            v = lb[col];
        }
        ub[col] = v;
    } else {
        if (v > ub[col] - mtol) {
            if (v > ub[col] + ftol) {
                *infeasible = 1;
                return;
            }
            v = ub[col];
        }
        lb[col] = v;
    }
    if (cols) zq_IndexQueue_Push(cols, col);
    const auto &a = p->a;
    if (rows)
        for (int64_t q = a.mstart_v[col], e = q + a.mnel_v[col]; q < e; ++q) zq_IndexQueue_Push(rows, a.mrwind_v[q]);
}

void boundtighten_node_propagate(QLVOprob p, double *lb, double *ub, double fraction, int enable, zq_IndexQueue *rows,
                                 zq_IndexQueue *cols, int *infeasible, int64_t workLimit, int64_t *work) {
    *infeasible = 0;
    int64_t done = 0;
    if (work) *work = 0;
    if (zq_IndexQueue_IsEmpty(rows) || enable <= 0) return;
    if (ensure_rowwise(p) != 0) return;
    const auto &a = p->a;
    const int64_t cap = workLimit > 0 ? workLimit : kNodeWorkPerElement * std::max<int64_t>(p->ca.icom.nelem, 1);
    while (!zq_IndexQueue_IsEmpty(rows) && !*infeasible && done < cap) {
        const int r = zq_IndexQueue_Pop(rows);
        for (int side = 0; side < 2 && !*infeasible; ++side) {
            const bool lowerSide = side == 1;
            if (!(a.mstatus_v[r] & (lowerSide ? kKcbHub : kKcbHlb))) continue;
            auto take = [&](int k, double J, bool lower, bool) {
                boundtighten_node_set_bound(p, lb, ub, k, J, lower ? 0 : 1, rows, cols, infeasible);
                done += a.mnel_v[k];
                return !*infeasible;
            };
            if (side_test(p, lb, ub, r, lowerSide, fraction, &done, take) == kSideInfeasible) *infeasible = 1;
        }
    }
    if (work) *work = done;
}

void boundtighten_presolve_pass(BoundTightenPresolveLink *link, BoundTightenArrays *arrays, int32_t *lbreason,
                                int32_t *ubreason, int *status) {
    *status = 0;
    const QLVOprob p = link->prob;
    const auto &ic = p->ca.icom;
    if (ic.nrow == 0 || ic.kscol == ic.nseq + 1) return;
    BoundTightenState s;
    BoundChangeLog log;
    log.prob = p;
    zq_IndexQueue *queue = nullptr;
    bool failed = false;
    if (arrays) {
        s.dclb = arrays->clb;
        s.dcub = arrays->cub;
        s.drmaxact = arrays->rmaxact;
        s.drminact = arrays->rminact;
        s.nrmaxinf = arrays->nrmaxinf;
        s.nrmininf = arrays->nrmininf;
        s.ifactvalid = 1;
    } else {
        double *lb = nullptr, *ub = nullptr;
        if (boundtighten_temporary_bounds(p, &lb, &ub) != 0) {
            *status = kPassFailed;
            return;
        }
        for (int j = ic.kscol; j <= ic.nseq; ++j) {
            lb[j] = std::max(p->a.dlb_v[j], link->lowerlimit);
            ub[j] = std::min(p->a.dub_v[j], link->upperlimit);
        }
        // Column positions hold the bounds, row positions the activities.
        s.dclb = lb;
        s.dcub = ub;
        s.drminact = lb;
        s.drmaxact = ub;
    }
    s.ifpresolve = 1;
    s.presolvelink = link;
    s.ifmip = (ic.probstatus & kStMipSolve) && !(link->options & kPresolveNoIntegrality) ? 1 : 0;
    if (s.ifmip && link->rowinfo) boundtighten_mark_binary_uniform_rows(p, link->rowinfo);
    if (boundtighten_init(p, &s) != 0) {
        *status = kPassFailed;
        return;
    }
    s.ifmarkchanged = 1;
    if (lbreason && ubreason)
        for (int j = s.kcfirst; j <= s.kclast; ++j) {
            if (lbreason[j] != 0) s.mcinfo[j] |= kBtNoLower;
            if (ubreason[j] != 0) s.mcinfo[j] |= kBtNoUpper;
        }
    if (!s.ifactvalid) boundtighten_refresh_activities(&s, 1);
    queue = zq_IndexQueue_Create(p, 1, std::max(s.nrows, 1));
    if (!queue || boundtighten_propagate(&s, nullptr, &log, queue, nullptr) != 0) failed = true;
    if (!failed) {
        for (int e = 0; e < log.count; ++e) {
            const zq_node_bndchg_s &c = log.entries[e];
            const int32_t key = bndchg_column(c);
            const int col = key < 1 ? ic.kscol - key - 1 : ic.kscol + key - 1;
            if (lbreason && ubreason && c.kind == kBndChgRow) (key < 1 ? lbreason : ubreason)[col] = bndchg_reason(c);
            if (arrays && link->seqflags) link->seqflags[col] |= key < 1 ? 1 : 2;
        }
        if (!s.iffeasible)
            link->infeaswitness = std::abs(s.kinfeasrow);
        else if (link->log && s.nchanges > 0)
            zq_Messaging_Raise(p, "", 0, 0, MSG_PRESOLVEADDEDUBNDS, static_cast<long long>(s.nchanges));
        link->roundgain += s.nroundgain;
    }
    if (link->seqflags) {
        for (int j = s.kcfirst; j <= s.kclast; ++j) {
            if (s.dclb[j] > link->lowerlimit) link->seqflags[j] |= 1;
            if (s.dcub[j] < link->upperlimit) link->seqflags[j] |= 2;
        }
        if (arrays)
            for (int i = 1; i <= s.nrows; ++i) {
                if (s.mrinfo[i] & kBtValid)
                    link->seqflags[i] |= 4;
                else
                    link->seqflags[i] &= static_cast<uint8_t>(~4);
            }
    }
    boundtighten_log_free(&log);
    zq_IndexQueue_Destroy(&queue);
    boundtighten_release(&s);
    if (failed) *status = kPassFailed;
}

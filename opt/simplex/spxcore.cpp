// spxcore: the simplex core's entry points over the problem object (see
// spxcore.h). The factor modules work on the LuProblem view of the problem's
// SimplexWork record; every entry here copies the attributes they read into
// the view first and the ones they change back afterwards.
#include "simplex/spxcore.h"

#include <cmath>
#include <cstdio>

#include "core/problem.h"
#include "msg/messaging.h"
#include "prob/probmatrix.h"
#include "simplex/lufactor.h"
#include "simplex/lusolve.h"
#include "simplex/luupdate.h"
#include "solve/detimer.h"
#include "callback/cbkinds.h"
#include "util/format.h"

namespace {
// Markowitz ladder of simplex_apply_pivot: the next tolerance above the current.
constexpr double kMarkowitzLadder[] = {0.1, 0.15, 0.2, 0.4, 0.9};
// Iteration log: default line frequency when LPLOG is positive.
constexpr int32_t kLogHeaderEvery = 20;
// Factor counts above this reset all counts to 1.
constexpr int32_t kCountCeiling = 10000000;

// Seconds per hundredth of the problem's clock.
constexpr int32_t kHundredthsPerSecond = 100;

// Flushes the view's work counters to the problem's timer.
void flush_work(QLVOprob p, SimplexWork *w) {
    if (w->lu.detimer[0] || w->lu.detimer[1]) {
        spx_charge(p, w->lu.detimer[0], w->lu.detimer[1]);
        w->lu.detimer[0] = w->lu.detimer[1] = 0;
    }
}
}  // namespace

StopState *stop_state(QLVOprob p) {
    SimplexWork *w = simplex_work(p);
    if (w && w->stop) return w->stop;
    StopState *s = simplex_stop_record(p);
    if (w) w->stop = s;
    return s;
}

void spx_charge(QLVOprob p, uint64_t reads, uint64_t writes) {
    if (reads) detimer_add_work(p->timer, 0, reads);
    if (writes) detimer_add_work(p->timer, 1, writes);
}

void spx_sync_view(QLVOprob p) {
    SimplexWork *w = simplex_work(p);
    LuProblem &v = w->lu;
    const auto &ic = p->ca.icom;
    const auto &ds = p->ca.dssv;
    v.etatol = ds.etatol;
    v.ztolft = ds.ztolft;
    v.ztolmx = ds.ztolmx;
    v.invertmin = p->ca.issv.invertmin;
    v.ifmsg = p->ca.issv.ifmsg;
    v.stability_check = p->ca.issv.invert_stability_check;
    v.m_e = p->ca.issv.nemax;
    v.dtolri = p->ca.dcom.dtolri > 0.0 ? p->ca.dcom.dtolri : ds.markowitztol;
    v.nbsfil = ic.nbsfil > 0 ? ic.nbsfil : 1;
    v.ipminv = ic.ipminv;
    v.indual = ic.indual;
    v.ifinvt = ic.ifinvt;
    v.itsinv = ic.itsinv;
    v.ltsinv = ic.ltsinv;
    v.nbscol = ic.nbscol;
    v.ifstab = ic.ifstab;
    v.ifsndj = ic.ifsndj;
    v.ifsse = ic.ifsse;
    v.presolvestate = ic.probstatus;
    v.simplexiter = ic.itcnt;
    v.irowp = ic.irowp;
    v.dalpha = p->ca.dcom.dalpha;
    v.dplinf = p->ca.dcom.dplinf;
}

void spx_sync_attrs(QLVOprob p) {
    SimplexWork *w = simplex_work(p);
    const LuProblem &v = w->lu;
    auto &ic = p->ca.icom;
    p->ca.dcom.dtolri = v.dtolri;
    ic.ipminv = v.ipminv;
    ic.ifinvt = v.ifinvt;
    ic.itsinv = v.itsinv;
    ic.ltsinv = v.ltsinv;
    ic.nsing = v.nsing;
    ic.ifstab = v.ifstab;
    ic.ifsndj = v.ifsndj;
    ic.probstatus = v.presolvestate;
    flush_work(p, w);
}

// ---- factorisation -------------------------------------------------------------------

void basis_invert(QLVOprob p) {
    SpxSection section(p, "Invert", kProfileDriver);
    SimplexWork *w = simplex_work(p);
    spx_sync_view(p);
    w->lu.dual_weights = p->ca.icom.indual ? w->dual_weights : nullptr;
    w->lu.seq_values = p->ca.icom.indual ? w->seq_values : nullptr;
    basis_invert(&w->lu);
    w->lu.dual_weights = nullptr;
    w->lu.seq_values = nullptr;
    w->lu.istaty = kWvZero;
    w->lu.nspare = 0;
    for (int32_t i = 1; i <= w->nrow; ++i) w->y[i] = 0.0;
    spx_sync_attrs(p);
}

void basis_rank1_update(QLVOprob p, int *status) {
    SpxSection section(p, "rank1", kProfileStep);
    SimplexWork *w = simplex_work(p);
    LuProblem &v = w->lu;
    v.irowp = p->ca.icom.irowp;
    v.dalpha = p->ca.dcom.dalpha;
    v.itsinv = p->ca.icom.itsinv;
    v.simplexiter = p->ca.icom.itcnt;
    basis_rank1_update(&v, status);
    if (w->factor) w->factor->factor_size = w->factor->u_end + w->factor->back_size;
    p->ca.icom.inverr = v.inverr;
    flush_work(p, w);
}

void basis_rank1_update_captured(QLVOprob p, const double *row_val, const int32_t *row_idx, int32_t m, double alpha,
                                 int *status) {
    SpxSection section(p, "rank1", kProfileStep);
    SimplexWork *w = simplex_work(p);
    LuProblem &v = w->lu;
    v.irowp = p->ca.icom.irowp;
    v.dalpha = alpha;
    v.itsinv = p->ca.icom.itsinv;
    v.simplexiter = p->ca.icom.itcnt;
    lu_update_captured(&v, row_val, row_idx, m, alpha, status);
    if (w->factor) w->factor->factor_size = w->factor->u_end + w->factor->back_size;
    p->ca.icom.inverr = v.inverr;
    flush_work(p, w);
}

void basis_factor_counts(QLVOprob p) {
    SimplexWork *w = simplex_work(p);
    if (!w->factor) return;
    lu_factor_counts(&w->lu, w->factor);
    bool over = false;
    for (int32_t i = 1; i <= w->nrow; ++i) over = over || w->factor_counts[i] > kCountCeiling;
    if (over)
        for (int32_t i = 1; i <= w->nrow; ++i) w->factor_counts[i] = 1;
}

void basis_ftran_dense(QLVOprob p, double *vec, int keep_spike, int negate, int *status) {
    SimplexWork *w = simplex_work(p);
    basis_ftran_dense(&w->lu, vec, keep_spike, negate, status);
    flush_work(p, w);
}

void basis_ftran_sparse(QLVOprob p, double *values, int32_t *list, int32_t *count, int32_t *mode, int drop,
                        double drop_tol, int keep_spike, int negate, int *status) {
    SimplexWork *w = simplex_work(p);
    basis_ftran_sparse(&w->lu, values, list, count, mode, drop, drop_tol, keep_spike, negate, status);
    flush_work(p, w);
}

void basis_btran_dense(QLVOprob p, double *vec, int skip_upper) {
    SimplexWork *w = simplex_work(p);
    basis_btran_dense(&w->lu, vec, skip_upper);
    p->ca.icom.istaty = kWvDense;
    flush_work(p, w);
}

void basis_btran_sparse(QLVOprob p, double *values, int32_t *list, int32_t *count, int32_t *mode, int skip_upper) {
    SimplexWork *w = simplex_work(p);
    basis_btran_sparse(&w->lu, values, list, count, mode, skip_upper);
    flush_work(p, w);
}

void basis_free_factor(QLVOprob p) {
    SimplexWork *w = simplex_work(p);
    if (w->factor) lu_storage_free(&w->lu, w->factor);
    p->ca.icom.probstatus &= ~kStFactorOk;
}

int basis_save_factor(QLVOprob p, SavedFactor *saved, int *status) {
    SimplexWork *w = simplex_work(p);
    spx_sync_view(p);
    return lu_factor_save(&w->lu, w->factor, saved, status);
}

int basis_restore_factor(QLVOprob p, SavedFactor *saved, int *status) {
    SimplexWork *w = simplex_work(p);
    spx_sync_view(p);
    const int rc = lu_factor_restore(&w->lu, w->factor, saved, status);
    spx_sync_attrs(p);
    return rc;
}

void basis_saved_free(QLVOprob p, SavedFactor *saved) { lu_saved_free(&simplex_work(p)->lu, saved); }

// ---- run control -----------------------------------------------------------------------

void chkovr(QLVOprob p, int *stop) {
    *stop = 0;
    StopState *s = stop_state(p);
    // Interrupts and the stop words of a concurrent solve.
    int st = 0;
    kern_get_stop_state(p, &st);
    if (st == 0) st = p->parcom->stopWords[0];
    if (st != 0) {
        if (s && s->reason == kStopReasonNone) s->reason = kStopReasonInterrupt;
        *stop = 1;
        return;
    }
    if (s && s->deterministic_managed) return;
    // The time limit: MAXTIME seconds of the solve's clock (wall or processor
    // time as CPUTIME chose), or, when MAXCHECKSONMAXTIME is positive, that
    // many checks, so that a stopped run can be repeated exactly.
    const int32_t maxtime = p->ca.issv.maxtim;
    if (maxtime == 0) return;
    // The count restarts with the solve's clock (kern_clock_start).
    auto &ic = p->ca.icom;
    int32_t &checks = p->parcom->timeChecks[0];
    checks += 1;
    ic.iNumChecksOnMaxTime = checks;
    const int32_t maxChecks = p->ca.issv.MaxNumChecksOnMaxTime;
    bool over;
    if (maxChecks > 0) {
        over = ic.iNumChecksOnMaxTime >= maxChecks;
    } else {
        const int64_t limit = static_cast<int64_t>(maxtime < 0 ? -static_cast<int64_t>(maxtime) : maxtime);
        over = static_cast<int64_t>(kern_elapsed(p, 0)) >= limit * kHundredthsPerSecond;
    }
    if (over) {
        if (s) s->reason = kStopReasonTime;
        *stop = 1;
    }
}

void simplex_release_rejected(QLVOprob p) {
    SimplexWork *w = simplex_work(p);
    PricingState &ps = w->ps;
    if (ps.reject_pause > 0) {
        ps.reject_pause -= 1;
        return;
    }
    if (ps.reject_pause < 0 || p->ca.icom.ifsndj == 0) return;
    for (int32_t i = 1; i <= w->nrow; ++i) w->mckey[i] &= ~kVsRejected;
    for (int32_t j = w->kscol; j <= w->nseq; ++j) w->mckey[j] &= ~kVsRejected;
    p->ca.icom.ifsndj = 0;
}

void simplex_apply_pivot(QLVOprob p) {
    SimplexWork *w = simplex_work(p);
    auto &ic = p->ca.icom;
    auto &dc = p->ca.dcom;
    const int32_t act = ic.ifpiv;
    const int32_t r = ic.irowp, q = ic.jcolp, out = ic.jout;
    if (act & kPivUndo) {
        if (r > 0) {
            w->basis_header[r] = out;
            if (!(act & (kPivInvert | kPivReturn))) w->basic_values[r] -= dc.dtheta;
        }
    }
    if (act & kPivReject) {
        if (q > 0) w->mckey[q] |= kVsRejected;
        ic.ifsndj += 1;
    }
    if (act & kPivRaiseTol) {
        ic.ifstab = 0;
        double next = kMarkowitzLadder[4];
        for (double v : kMarkowitzLadder)
            if (v > dc.dtolri) {
                next = v;
                break;
            }
        dc.dtolri = next;
        zq_Messaging_Raise(p, "spxcore", __LINE__, 0, MSG_RAISINGMARKOWITZ, next);
    }
    if (act & (kPivReject | kPivUndo)) return;
    if (r == -1) {
        int32_t &k = w->mckey[q];
        if (k & kVsFreeBit) k ^= kVsAtValue;
        else k ^= kVsAtUpper;
    } else if (r > 0) {
        // Basis change: the transformed column is in y (by position).
        const double theta = dc.dtheta;
        if (theta != 0.0) {
            if (w->lu.istaty == kWvIndexed) {
                for (int32_t t = 1; t <= w->lu.nspare; ++t) w->basic_values[w->mspare[t]] -= theta * w->y[w->mspare[t]];
            } else {
                for (int32_t i = 1; i <= w->nrow; ++i) w->basic_values[i] -= theta * w->y[i];
            }
        }
        const double entering_value = (w->mckey[q] & kVsAtValue) ? w->nonbasic_values[q]
                                      : (w->mckey[q] & kVsAtUpper) ? w->dbdme[q]
                                      : (w->mckey[q] & kVsHlb)     ? w->dlbme[q]
                                                                   : 0.0;
        w->basic_values[r] = entering_value + theta;
        simplex_exchange_basic(p, r, q, out);
    }
    ic.itcnt += 1;
    w->ps.pivot_count += 1;
}

void simplex_exchange_basic(QLVOprob p, int32_t r, int32_t q, int32_t out) {
    SimplexWork *w = simplex_work(p);
    auto &ic = p->ca.icom;
    w->basis_header[r] = q;
    w->mckey[q] = (w->mckey[q] & ~(kVsAtUpper | kVsAtValue)) | kVsBasic;
    int32_t &ko = w->mckey[out];
    ko &= ~(kVsBasic | kVsAtUpper | kVsAtValue);
    if (ic.ifouub == 1) ko |= kVsAtUpper;
    if (q >= w->kscol) {
        w->ps.nonbasic_column_entries -= w->col_count[q];
        ic.nbscol += 1;
    }
    if (out >= w->kscol) {
        w->ps.nonbasic_column_entries += w->col_count[out];
        ic.nbscol -= 1;
    }
    ic.itsinv += 1;
}

int simplex_repair_basis_header(QLVOprob p) {
    SimplexWork *w = simplex_work(p);
    const int32_t n = w->nrow;
    int32_t *hdr = w->basis_header, *key = w->mckey;
    int32_t repairs = 0;
    for (int32_t i = 1; i <= n; ++i) hdr[i] = 0;
    for (int32_t i = 1; i <= n; ++i)
        if (key[i] & kVsBasic) hdr[i] = i;
    int32_t pos = 1;
    int32_t basic_cols = 0;
    for (int32_t j = w->kscol; j <= w->nseq; ++j) {
        if (!(key[j] & kVsBasic)) continue;
        while (pos <= n && hdr[pos]) ++pos;
        if (pos > n) {
            // Surplus basic column: made nonbasic at a bound.
            key[j] &= ~kVsBasic;
            if (key[j] & kVsHlb) {
            } else if (key[j] & kVsHub) {
                key[j] |= kVsAtUpper;
            } else {
                key[j] |= kVsAtValue;
                w->nonbasic_values[j] = 0.0;
            }
            ++repairs;
            continue;
        }
        hdr[pos] = j;
        ++basic_cols;
    }
    for (int32_t i = 1; i <= n; ++i) {
        if (hdr[i]) continue;
        // A missing position takes a nonbasic slack (its own row first).
        int32_t s = i;
        if (key[s] & kVsBasic) {
            for (s = 1; s <= n && (key[s] & kVsBasic); ++s) {
            }
        }
        key[s] = (key[s] & ~(kVsAtUpper | kVsAtValue)) | kVsBasic;
        hdr[i] = s;
        ++repairs;
    }
    p->ca.icom.nbscol = basic_cols;
    if (repairs) zq_Messaging_Raise(p, "spxcore", __LINE__, 0, MSG_BASISLOST);
    return repairs;
}

void simplex_iteration_log(QLVOprob p, int mode, int *stop) {
    SimplexWork *w = simplex_work(p);
    auto &ic = p->ca.icom;
    if (stop) *stop = 0;
    const int32_t freq = p->ca.issv.lplog;
    const bool due = mode == 1 || (freq > 0 && ic.itcnt - w->iterop_last_iteration >= freq);
    if (!due || freq == 0) return;
    char line[160];
    if (mode == 1 || w->logged_iterations % kLogHeaderEvery == 0) {
        zq_utils4c_snprintf(line, sizeof line, "   Its         Obj Value      S   Ninf  Nneg        Sum Inf");
        zq_Messaging_Raise(p, "spxcore", __LINE__, 0, MSG_DISPLAYCSTRING, line);
    }
    zq_utils4c_snprintf(line, sizeof line, "%6d  %16.6f   %c %6d %5d %14.6f", static_cast<int>(ic.itcnt),
                  p->ca.dcom.lpobjval, ic.indual ? 'D' : 'P', static_cast<int>(ic.ninf), static_cast<int>(ic.nnegdj),
                  p->ca.dcom.sumprimalinf);
    zq_Messaging_Raise(p, "spxcore", __LINE__, 0, MSG_DISPLAYCSTRING, line);
    w->iterop_last_iteration = ic.itcnt;
    w->logged_iterations += 1;
    // The caller's log callbacks see every logged line and may stop the run.
    if (fire_cb_lplog(p) != 0 && stop) *stop = 1;
}

void simplex_basic_cost_vector(QLVOprob p) {
    SimplexWork *w = simplex_work(p);
    const auto &ic = p->ca.icom;
    const double bigm = p->ca.dssv.dbigm;
    const bool phase1 = ic.ifshft != 0 && ic.indual == 0 && ic.ninf > 0 && ic.ipetst < 0;
    for (int32_t i = 1; i <= w->nrow; ++i) {
        const int32_t k = w->basis_header[i];
        double c = w->work_costs[k];
        if (phase1) {
            if (w->mrkey[i] & kRkBelowLower) c -= bigm;
            if (w->mrkey[i] & kRkAboveUpper) c += bigm;
        }
        w->y[i] = c;
    }
    w->lu.istaty = kWvDense;
    p->ca.icom.istaty = kWvDense;
}

void simplex_pivot_row_rhs(QLVOprob p) {
    SimplexWork *w = simplex_work(p);
    auto &ic = p->ca.icom;
    simplex_clear_work_vector(p);
    const double bigm = p->ca.dssv.dbigm;
    int32_t n = 0;
    const int32_t pairs = w->cost_change_list[0] < kCostChangeMax ? w->cost_change_list[0] : 0;
    for (int32_t t = 0; t < pairs; ++t) {
        const int32_t pos = w->cost_change_list[1 + 2 * t];
        const double v = w->cost_change_list[2 + 2 * t] * bigm;
        if (w->y[pos] == 0.0) w->mspare[++n] = pos;
        w->y[pos] += v;
    }
    if (ic.irowp > 0) {
        const int32_t r = ic.irowp;
        const double v = ic.ifinub ? p->ca.dcom.ddjin : -p->ca.dcom.ddjin;
        if (w->y[r] == 0.0) w->mspare[++n] = r;
        w->y[r] += v;
    }
    w->lu.nspare = n;
    w->lu.istaty = kWvIndexed;
    ic.nspare = n;
    ic.istaty = kWvIndexed;
}

void simplex_compute_objective(QLVOprob p) {
    SimplexWork *w = simplex_work(p);
    const auto &ic = p->ca.icom;
    double s = 0.0;
    for (int32_t i = 1; i <= w->nrow; ++i) s += w->work_costs[w->basis_header[i]] * w->basic_values[i];
    for (int32_t j = 1; j <= w->nseq; ++j) {
        if (j > w->nrow && j < w->kscol) continue;
        const int32_t k = w->mckey[j];
        if (k & kVsBasic) continue;
        double v;
        if (k & kVsAtValue) v = w->nonbasic_values[j];
        else if (ic.indual) v = (k & kVsAtUpper) ? w->dvub[j] : w->dvlb[j];
        else if (k & kVsAtUpper) v = w->dbdme[j];
        else if (k & kVsHlb) v = w->dlbme[j];
        else v = 0.0;
        if (v != 0.0) s += w->work_costs[j] * v;
    }
    if (ic.ifobjsc && p->ca.dcom.dobjsc != 0.0) s /= p->ca.dcom.dobjsc;
    p->ca.dcom.lpobjval = s * p->ca.dcom.objsense + p->ca.dcom.objrhs;
}

void simplex_slack_basis(QLVOprob p) {
    SimplexWork *w = simplex_work(p);
    for (int32_t i = 1; i <= w->nrow; ++i) {
        w->basis_header[i] = i;
        w->mckey[i] = (w->mckey[i] & ~(kVsAtUpper | kVsAtValue | kVsRejected)) | kVsBasic;
    }
    for (int32_t j = w->kscol; j <= w->nseq; ++j) {
        int32_t &k = w->mckey[j];
        k &= ~(kVsBasic | kVsAtUpper | kVsAtValue | kVsRejected);
        if (k & kVsHlb) {
        } else if (k & kVsHub) {
            k |= kVsAtUpper;
        } else {
            k |= kVsAtValue;
        }
        w->nonbasic_values[j] = 0.0;
    }
    p->ca.icom.nbscol = 0;
    p->ca.icom.probstatus &= ~kStFactorOk;
}

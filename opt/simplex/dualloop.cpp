// dualloop: the dual iteration loop (see dualloop.h).
#include "simplex/dualloop.h"

#include <cmath>

#include "core/problem.h"
#include "simplex/dualchuzr.h"
#include "simplex/dualinit.h"
#include "simplex/dualiter.h"
#include "simplex/dualprice.h"
#include "simplex/simplex_work.h"
#include "simplex/spxcore.h"
#include "msg/messaging.h"

namespace {
// Refactorisation frequency: base and rows per extra iteration, and the cap.
constexpr int kInvertBase = 100;
constexpr int kInvertRowsPerIter = 10;
constexpr int kInvertCap = 300;
// Automatic DUALGRADIENT: exact steepest edge stops this many iterations
// before its budget when the transformed rows stay dense (density average
// below kDseDenseAverage), or this many after it in any case.
constexpr int32_t kDseEarlyStop = 40000;
constexpr int32_t kDseLateStop = 50000;
constexpr double kDseDenseAverage = 0.3;
// Adaptive perturbation: degenerate entering steps, non-improving passes and
// perturbation episodes that start one.
constexpr int32_t kStickLimit = 100;
constexpr int32_t kStallPerturb = 9;
constexpr int32_t kStallEpisodes = 10;
// DUALSTRATEGY bit: a failure after iterations only asks for a refactorisation.
constexpr int32_t kDsCutoffIgnoresShifts = 0x4;
// DUALSTRATEGY bit: an optimum of perturbed or shifted costs takes them out
// and the dual goes on (at most kDualMaxRestarts times) instead of handing
// the basis to the primal clean-up. Without it (the default) the clean-up
// takes over: measured from a slack basis, netlib 61,116 iterations against
// 61,927 with the restarts, the miplib3 relaxations 96,391 against 387,837
// (dano3mip 55,359 and 38 s against 346,741 and 348 s: each removal left the
// basis heavily dual infeasible, its flips drove the made-up bounds into the
// basic values and the run started over); the other models alike.
constexpr int32_t kDsRestartPerturbedOptimum = 0x8;
constexpr int32_t kDsNoFailAfterIterations = 0x20;
// The refactorisation request's objective margin cap.
constexpr double kProgressMargin = 1e-4;
// Stall of ITCH iterations: a sum of infeasibilities at least this large fails.
constexpr double kStallSumInf = 10.0;

// True when a row was rejected as leaving row since the pass began.
bool any_rejected_row(const SimplexWork *w, const DualCommon *d) {
    for (int32_t i = 1; i <= w->nrow; ++i)
        if (d->rejectedRows[i]) return true;
    return false;
}

// Basic values, duals and dual feasibility from scratch.
void recompute_all(QLVOprob p) {
    simplex_recompute_primal(p);
    {
        SpxSection price(p, "Dual_Price", kProfileStep);
        dual_compute_duals(p);
    }
    if (dual_make_feasible(p) > 0) simplex_recompute_primal(p);
    infeas_heap_build(p);
}

// Without artificial bounds, dual infeasibilities that no bound takes away
// send the run back to the auxiliary phase (a bounded number of times)
// before a result is taken: true when the pass ends for it.
bool ask_auxiliary(QLVOprob p, DualCommon *d) {
    auto &ic = p->ca.icom;
    if (ic.fakebounds || d->auxActive || d->nRestart >= kDualMaxRestarts) return false;
    if (ic.nnegdj == 0) {
        // Counted at the last pricing step; the updates since may have
        // made some: count again on fresh duals.
        recompute_all(p);
        if (ic.nnegdj == 0) return false;
    }
    d->nRestart += 1;
    d->needAux = 1;
    ic.istate = 3;
    return true;
}

// The cutoff test on the objective dobjnw: LPOBJVAL less the error bound of
// the cost shifts on boxed variables (dpobj, in unscaled terms) unless
// DUALSTRATEGY has bit 0x4. The end of the run reports dobjnw after 'D'.
bool cutoff_reached(QLVOprob p, DualCommon *d) {
    if (!d->cutoffActive || d->perturbed || p->ca.icom.ishift || p->ca.icom.nnegdj) return false;
    simplex_compute_objective(p);
    auto &dc = p->ca.dcom;
    double obj = dc.lpobjval;
    if (!(p->ca.issv.dualstrategy & kDsCutoffIgnoresShifts) && dc.dpobj != 0.0 && dc.dobjsc != 0.0)
        obj -= dc.objsense * dc.dpobj / dc.dobjsc;
    dc.dobjnw = obj;
    return (obj - d->cutoff) * dc.objsense >= 0.0;
}
}  // namespace

int dual_invert_frequency(int nrow) {
    const int f = kInvertBase + nrow / kInvertRowsPerIter;
    return f < kInvertCap ? f : kInvertCap;
}

namespace {
// The refactorisation request of a pass (istate stays below 4): the stall
// rule over ITCH iterations. False when the run must fail.
bool refactor_request(QLVOprob p, double p0) {
    auto &ic = p->ca.icom;
    auto &dc = p->ca.dcom;
    ic.lrowp = ic.irowp;
    simplex_compute_objective(p);
    const double e = dc.dpetrb < kProgressMargin ? dc.dpetrb : kProgressMargin;
    const double dlt = (p0 - dc.lpobjval) * dc.objsense;
    if (ic.nnegdj > 0 || dlt <= -(p->ca.dssv.feastol + e)) {
        ic.itrsav = ic.itcnt;
        return true;
    }
    const int32_t itch = p->ca.issv.itch;
    if (itch > 0 && ic.itcnt - ic.itrsav >= itch) {
        const DualCommon *d = simplex_work(p)->dual;
        if (dc.sumprimalinf >= kStallSumInf || dlt > 0.0 || d->nRestart + ic.ipetst == 0) return false;
        if (ic.itcnt - ic.itrsav < 2 * itch) ic.itrsav = ic.itcnt;
    }
    return true;
}
}  // namespace

void dual_iterate(QLVOprob p, int *mode, int *status) {
    (void)mode;
    SimplexWork *w = simplex_work(p);
    DualCommon *d = w->dual;
    auto &ic = p->ca.icom;
    const auto &ss = p->ca.issv;
    *status = 0;
    basis_invert(p);
    if (w->lu.error_code != 0) {
        *status = -1;
        return;
    }
    if (ic.ifsse) basis_factor_counts(p);
    // Automatic DUALGRADIENT: exact steepest edge has a budget of iterations.
    if (ss.ifdse == -1 && ic.ifste &&
        ((ic.itcnt > d->dseIterBudget - kDseEarlyStop && p->ca.dcom.davdense < kDseDenseAverage) ||
         ic.itcnt > d->dseIterBudget + kDseLateStop))
        ic.ifste = 0;
    if (d->weightsExact != ic.ifste) {
        // The weights change their meaning: start them again.
        d->weightsExact = ic.ifste;
        dual_reset_weights(p);
    }
    if (p->ca.issv.invertfreq > 0) d->invertFreq = p->ca.issv.invertfreq;
    else d->invertFreq = dual_invert_frequency(w->nrow);
    recompute_all(p);
    simplex_compute_objective(p);
    const double p0 = p->ca.dcom.lpobjval;
    for (int32_t i = 1; i <= w->nrow; ++i) d->rejectedRows[i] = 0;
    const int32_t limit = ss.lpiterlimit;
    const int32_t limitMax = ss.itrmax;
    StopState *stop_rec = stop_state(p);
    int sinceCheck = 0;
    for (;;) {
        if (ic.itcnt >= limit) {
            if (ss.ifsync && stop_rec && stop_rec->deterministic_managed) {
                // A deterministic managed run: the manager reads the reason.
                stop_rec->reason = kStopReasonIterLimit;
            } else {
                p->ca.ccom.qmstat = 'Z';
                ic.istate = 4;
                return;
            }
        }
        if (ic.itcnt >= limitMax) {
            p->ca.ccom.qmstat = 'Z';
            ic.istate = 4;
            return;
        }
        int stop = 0;
        chkovr(p, &stop);
        if (stop) {
            p->ca.ccom.qmstat = 'C';
            ic.istate = 4;
            *status = 1;
            return;
        }
        if (ss.autoperturb && d->nRestart < kDualMaxRestarts &&
            (ic.nstick > kStickLimit || (d->stallCount > kStallPerturb && d->stallEpisodes < kStallEpisodes))) {
            dual_adaptive_perturbation(p);
            recompute_all(p);
            d->doubt = 0;
            continue;
        }
        const int rc = dual_iterate_serial(p);
        switch (rc) {
            case kDualIterOk: {
                d->doubt = 0;
                simplex_iteration_log(p, 0, &stop);
                if (stop) {
                    p->ca.ccom.qmstat = 'C';
                    ic.istate = 4;
                    *status = 1;
                    return;
                }
                if (++sinceCheck >= kDualCutoffEvery) {
                    sinceCheck = 0;
                    if (cutoff_reached(p, d)) {
                        p->ca.ccom.qmstat = 'D';
                        ic.istate = 6;
                        return;
                    }
                }
                if (ic.itsinv >= d->invertFreq) {
                    ic.istate = 3;
                    if (!refactor_request(p, p0)) *status = dual_loop_failure(p);
                    return;
                }
                break;
            }
            case kDualIterRejected:
                // With dual infeasibilities left, the small ones are taken
                // into the costs before the next row is chosen.
                if (ic.nnegdj > 0) {
                    int32_t absorbed = 0;
                    dual_absorb_small_infeasibilities(p, &absorbed);
                }
                break;
            case kDualIterRefactor:
            case kDualIterBoundsMoved:
                ic.istate = 3;
                if (!refactor_request(p, p0)) *status = dual_loop_failure(p);
                return;
            case kDualIterInfeasible:
                if (ask_auxiliary(p, d)) return;
                if (ic.itsinv > 0 && !d->doubt && !d->settle) {
                    // Confirm on a fresh factorisation, trying this row first.
                    d->deferredLeave = ic.jout;
                    d->doubt = 1;
                    ic.istate = 3;
                    return;
                }
                p->ca.ccom.qmstat = 'N';
                ic.istate = 4;
                return;
            case kDualIterNoRow: {
                if (ic.itsinv > 0 && !d->doubt && !d->settle) {
                    d->doubt = 1;
                    ic.istate = 3;
                    return;
                }
                // Shifts and perturbation come out and the dual goes on when
                // rows were rejected (the optimum is not one), when the
                // cutoff must be tested on the true costs, or on request.
                if ((d->perturbed || ic.ishift) && d->nRestart < kDualMaxRestarts &&
                    ((ss.dualstrategy & kDsRestartPerturbedOptimum) || d->cutoffActive || any_rejected_row(w, d))) {
                    d->nRestart += 1;
                    dual_remove_perturbation(p);
                    recompute_all(p);
                    d->doubt = 0;
                    ic.nstick = 0;
                    for (int32_t i = 1; i <= w->nrow; ++i) d->rejectedRows[i] = 0;
                    break;
                }
                // Without a restart an optimum of shifted or perturbed
                // costs stands as it is: the end of the run hands it to the
                // primal for clean-up. Otherwise the result stands on duals
                // computed from scratch: bound flips they ask for send the
                // run on (a bounded number of times), dual infeasibilities
                // left make it 'U', never 'O'.
                if (!(d->perturbed || ic.ishift)) recompute_all(p);
                if (ic.nheapd > 0) {
                    if (d->nRestart < kDualMaxRestarts) {
                        d->nRestart += 1;
                        d->doubt = 0;
                        break;
                    }
                    *status = dual_loop_failure(p);
                    return;
                }
                if (ask_auxiliary(p, d)) return;
                if (cutoff_reached(p, d)) {
                    p->ca.ccom.qmstat = 'D';
                    ic.istate = 6;
                    return;
                }
                // Dual infeasibilities below 100 ZPCOST are shifted into the
                // costs (the clean-up takes the shifts out); larger ones stand.
                if (ic.nnegdj > 0 && !d->auxActive) dual_check_dual_feasibility(p);
                p->ca.ccom.qmstat = ic.nnegdj > 0 ? 'U' : 'O';
                ic.istate = 4;
                return;
            }
            default:
                // A code this loop does not know: refactorise and look again,
                // once; then the run fails rather than report a result.
                if (!d->doubt) {
                    d->doubt = 1;
                    ic.istate = 3;
                    return;
                }
                *status = dual_loop_failure(p);
                return;
        }
    }
}

int dual_loop_failure(QLVOprob p) {
    // DUALSTRATEGY 0x20 with iterations since the factorisation: the pass
    // just ends and the driver refactorises (a bounded number of times in a
    // run).
    DualCommon *d = simplex_work(p)->dual;
    if ((p->ca.issv.dualstrategy & kDsNoFailAfterIterations) && p->ca.icom.itsinv > 0 &&
        d->lenientFailures < kDualMaxRestarts) {
        d->lenientFailures += 1;
        p->ca.icom.istate = 3;
        return 0;
    }
    if (p->ca.issv.ifmsg) zq_Messaging_Raise(p, "dualloop", __LINE__, 0, MSG_DUALFAILURE);
    return -1;
}

// primiter: the primal iteration driver (see primiter.h).
#include "simplex/primiter.h"

#include <cmath>
#include <cstdlib>

#include "core/problem.h"
#include "msg/messaging.h"
#include "simplex/chkdj.h"
#include "simplex/chuzr.h"
#include "simplex/luupdate.h"
#include "simplex/perturb.h"
#include "simplex/ppricon.h"
#include "simplex/pricing_devex.h"
#include "simplex/pricing_list.h"
#include "simplex/pricing_partial.h"
#include "simplex/pricing_polish.h"
#include "simplex/pricing_se.h"
#include "simplex/primstep.h"
#include "simplex/spxcore.h"
#include "solve/detimer.h"

namespace {

// Updates on one factorisation after which a doubtful reduced cost or pivot
// sends the run to a refactorisation instead of rejecting the candidate.
constexpr int32_t kOldFactor = 75;
// Updates after which a refactorisation is due (INVERTFREQ <= 0).
constexpr int32_t kRefactorUpdates = 74;
// Growth rule: refactorise when the R etas outgrow this multiple of the
// factor size per update.
constexpr int64_t kEtaGrowth = 30;
// Markowitz thresholds below which a large reduced-cost error also raises
// the factorisation's tolerance.
constexpr double kMarkowitzDevex = 0.89999999;
constexpr double kMarkowitzList = 0.14999999;
// Pivot action words.
constexpr int32_t kActReject = kPrimPivReject;
constexpr int32_t kActRejectRaise = kPrimPivReject | kPrimPivReturn | kPrimPivMarkowitz;
constexpr int32_t kActTakeBackRefactor = kPrimPivTakeBack | kPrimPivRefactor;
constexpr int32_t kActTakeBackRaise = kPrimPivReject | kPrimPivTakeBack | kPrimPivReturn | kPrimPivMarkowitz;
constexpr int32_t kActReturn = kPrimPivReturn;
// Weights of the running averages.
constexpr double kAvgKeep = 0.99;
// The row-wise devex update is used while the pivot row's rows hold less
// than 1 / kRowwiseShare of the matrix entries.
constexpr int64_t kRowwiseShare = 3;
// Steps without a pivot one call may take, per sequence.
constexpr int64_t kIdleStepsPerSeq = 4;
// Full cost-change list: recompute the duals.
constexpr int32_t kCostChangeFull = kPrimalCostChangeMax;
// itstat bit of the perturbation module: bound shifting stopped.
constexpr int32_t kItstatShiftsStopped = 0x10;
// Sum of infeasibilities after restoring the bound marks that always asks
// for another pass.
constexpr double kMarksInfeasibleSum = 0.001;
// Pivot action words of a plain rejection under list pricing with an
// empty list: reject and refactorise, or reject and return.
constexpr int32_t kActRejectRefactor = kPrimPivReject | kPrimPivRefactor;
constexpr int32_t kActRejectReturn = kPrimPivReject | kPrimPivReturn;
// IFMSG value that traces every pivot element.
constexpr int32_t kPivotTrace = -4120396;
// Stop reason recorded when LPITERLIMIT is reached in a deterministic run.
constexpr int32_t kStopIterLimit = 4;
// Running averages of list and partial pricing.
constexpr double kSlowKeep = 0.999;
constexpr double kSlowTake = 0.001;
constexpr double kTouchedTake = 0.002;
// Below this the loss ratio of the candidate list counts as 0.
constexpr double kLossFloor = 0.001;
// The update's choice is taken without a scan below this touched share.
constexpr double kTouchShareScan = 0.5;
// Sum of infeasibilities (in FEASTOL) below which a growing sum moves the
// perturbation state at once.
constexpr double kPerturbSmallSum = 10.0;

enum class At { Restart, Duals, Checks, NoCandidate, Candidate, Ratio, Step, Status, Apply, Again, Refactor, Stop };

bool devex_like(const PrimalLp *lp) {
    return lp->ps.strategy == kPriceDevex || lp->ps.strategy == kPriceSteepest;
}

bool list_like(const PrimalLp *lp) { return lp->ps.strategy == kPricePartial || lp->ps.strategy == kPriceList; }

// The driver controls read from the view's problem at each call.
void read_controls(PrimalLp *lp) {
    if (!lp->owner) return;
    lp->solveuntilchange = lp->owner->ca.issv.solve_until_objective_change;
    lp->objchangethresh = lp->owner->ca.dssv.objective_change_threshold;
    lp->deterministic = lp->owner->ca.issv.ifsync;
}

// The iteration limits: true when the run stops ('Z'). LPITERLIMIT in a
// run managed by a deterministic concurrent solve only records stop reason 4.
bool iteration_limit(PrimalLp *lp) {
    if (lp->itcnt >= lp->c.lpitermax) return true;
    if (lp->itcnt < lp->c.lpiterlimit) return false;
    if (lp->deterministic) {
        if (lp->owner) {
            StopState *st = stop_state(lp->owner);
            if (st && st->deterministic_managed) {
                st->reason = kStopIterLimit;
                return false;
            }
        } else if (lp->deterministic_managed) {
            lp->stop_reason = kStopIterLimit;
            return false;
        }
    }
    return true;
}

// Pricing of list and partial pricing after a pivot (y holds the pivot row):
// re-prices what it touched, updates the duals of its rows and the running
// cost estimates. True when a candidate was chosen.
bool price_list_after_pivot(PrimalLp *lp, double ncols) {
    PrimalPricing &ps = lp->ps;
    const bool partial = ps.strategy == kPricePartial;
    if (partial)
        partial_pricing_trim(lp);
    else
        list_pricing_mark(lp);
    const int32_t b = ps.list_count;
    if (partial) partial_pricing_update(lp);
    if (b > 0) {
        ps.list_loss_ratio = (99.0 * ps.list_loss_ratio + static_cast<double>(b - ps.list_count) / b) * 0.01;
        if (ps.list_loss_ratio < kLossFloor) ps.list_loss_ratio = 0.0;
    }
    const double *y = lp->y.data();
    for (int32_t k = 1; k <= lp->lu.nspare; ++k) {
        const int32_t i = lp->mspare[k];
        lp->reduced_costs[i] += y[i];
    }
    ps.avg_candidates = kSlowKeep * ps.avg_candidates + kSlowTake * lp->nnegdj;
    ps.avg_touched = kSlowKeep * ps.avg_touched + kTouchedTake * (lp->nnegdj - ps.touched_start);
    if (partial) {
        ps.partial_cost = kSlowKeep * ps.partial_cost + kSlowTake * ps.examined;
        ps.list_cost = kSlowKeep * ps.list_cost + kSlowTake * lp->lu.nspare * ps.list_cost_factor *
                                                      static_cast<double>(ps.nonbasic_column_entries) /
                                                      static_cast<double>(lp->nelem > 0 ? lp->nelem : 1);
        if (ps.row_touch_ratio < kTouchShareScan && lp->jcolp && lp->ddjin < ps.dj_threshold)
            partial_pricing_take(lp);
        else
            partial_pricing_scan(lp);
    } else {
        ps.list_cost = kSlowKeep * ps.list_cost + kSlowTake * ps.examined;
        const double c = ps.list_count;
        ps.partial_cost = kSlowKeep * ps.partial_cost +
                          kSlowTake * ps.target_size * ((c - ps.touched_start) / (c + 1.0) + 0.5) * ncols / (c + 1.0);
        list_pricing_merge(lp);
    }
    return lp->jcolp != 0;
}

}  // namespace

bool primal_row_is_short(const PrimalLp *lp) {
    const int32_t n = lp->lu.nspare, m = lp->nrow;
    if (20 * n < m + 200 || 20 * n < 9 * m) return true;
    // Also short when the rows it meets hold few of the matrix entries: the
    // row-wise update then touches less than a column pass reads.
    int64_t o = 0;
    for (int32_t k = 1; k <= n; ++k) o += lp->row_count[lp->mspare[k]];
    return kRowwiseShare * o < lp->nelem;
}

namespace {

// Ends the big-M phase: the pure phase 1 goes on with the saved BIGM.
void end_bigm(PrimalLp *lp) {
    lp->iubigm = 0;
    lp->c.bigm = lp->dbigm1;
}

// Doubles BIGM, or ends the phase beyond bigmmx; the message of the strategy.
void grow_bigm(PrimalLp *lp, bool short_message) {
    if (lp->c.bigm > lp->bigmmx)
        end_bigm(lp);
    else
        lp->c.bigm *= 2.0;
    if (!lp->c.ifmsg) return;
    if (short_message)
        primal_raise(lp, "primiter", MSG_BIGM2);
    else
        primal_raise(lp, "primiter", MSG_BIGM, lp->c.bigm, lp->objsense);
}

}  // namespace

PassNext primal_enlarge_bigm(PrimalLp *lp) {
    grow_bigm(lp, false);
    simplex_release_rejected(lp);
    return PassNext::Restart;
}

bool primal_refactor_bigm(PrimalLp *lp) {
    if (lp->ninf == 0 || !lp->iubigm) return false;
    if (lp->c.autoperturb && lp->itsinv > 0 && lp->nstick >= lp->itsinv) {
        end_bigm(lp);
        if (lp->c.ifmsg) primal_raise(lp, "primiter", MSG_BIGM, lp->c.bigm, lp->objsense);
        return true;
    }
    if (lp->dsmsav - lp->sumprimalinf <= lp->c.optimalitytol) {
        grow_bigm(lp, list_like(lp));
        return true;
    }
    return false;
}

void primal_restore_bound_marks(PrimalLp *lp) {
    for (int32_t j = lp->kscol; j <= lp->nseq; ++j) {
        int32_t &k = lp->mckey[j];
        if (!(k & kStHasUpper) && lp->dbdme[j] < kPlusInf) k = (k | kStHasUpper) & ~kStFree;
        if (!(k & kStHasLower) && lp->dlbme[j] > kMinusInf) k = (k | kStHasLower) & ~kStFree;
    }
    simplex_mark_primal_infeasibilities(lp);
}

bool primal_phase_end_marks(PrimalLp *lp, int32_t m) {
    if (m >= 3 || (lp->qmstat != 'O' && lp->qmstat != 'U') || (lp->itstat & kItstatMarksRestored)) return false;
    lp->itstat |= kItstatMarksRestored;
    if (lp->ps.qp_method != 1) primal_restore_bound_marks(lp);
    if (lp->ninf == 0) return false;
    lp->istate = 4;
    return !(lp->itstat & kItstatShiftsStopped) || lp->sumprimalinf > kMarksInfeasibleSum;
}

void primal_price_full(PrimalLp *lp) {
    switch (lp->ps.strategy) {
        case kPriceSteepest: steepest_edge_pricing_full(lp); break;
        case kPricePartial:
        case kPriceList:
            lp->ps.best_pos = 0;
            lp->ddjin = 0.0;
            if (lp->ps.strategy == kPriceList) {
                list_pricing_build(lp);
            } else {
                partial_pricing_refresh(lp);
                partial_pricing_scan(lp);
            }
            return;  // both set dj_threshold themselves
        default: devex_pricing_full(lp); break;
    }
    lp->ps.dj_threshold = lp->ddjin;
}

void primal_price_after_pivot(PrimalLp *lp) {
    switch (lp->ps.strategy) {
        case kPriceSteepest: steepest_edge_pricing(lp); break;
        case kPricePartial:
        case kPriceList:
            price_list_after_pivot(lp, static_cast<double>(lp->nseq - lp->kscol + 1));
            return;
        default:
            if (primal_row_is_short(lp))
                devex_pricing_rowwise(lp);
            else
                devex_pricing(lp);
            break;
    }
    lp->ps.dj_threshold = lp->ddjin;
}

void primal_price_again(PrimalLp *lp) {
    switch (lp->ps.strategy) {
        case kPriceSteepest: steepest_edge_pricing_chain(lp); break;
        case kPricePartial:
            partial_pricing_choose(lp);
            if (!lp->jcolp) partial_pricing_scan(lp);
            break;
        case kPriceList:
            list_pricing_choose(lp);
            if (!lp->jcolp) list_pricing_merge(lp);
            break;
        default: devex_pricing_chain(lp); break;
    }
}

namespace {
void iterate_pass(PrimalLp *lp, const int32_t *mode, int *out);

// Passes the work counted since the last call on to the problem's timer
// (the view keeps its running totals).
void pass_work(PrimalLp *lp) {
    if (!lp->owner || !lp->owner->timer) return;
    for (int c = 0; c < 2; ++c) {
        if (lp->lu.detimer[c] < lp->detimer_passed[c]) lp->detimer_passed[c] = 0;  // counters were reset
        const uint64_t d = lp->lu.detimer[c] - lp->detimer_passed[c];
        if (d) detimer_add_work(lp->owner->timer, c, d);
        lp->detimer_passed[c] = lp->lu.detimer[c];
    }
}
}  // namespace

void primal_iterate(PrimalLp *lp, const int32_t *mode, int *out) {
    iterate_pass(lp, mode, out);
    pass_work(lp);
}

namespace {
void iterate_pass(PrimalLp *lp, const int32_t *mode, int *out) {
    const int32_t m = std::abs(*mode);
    const double opttol = lp->c.optimalitytol;
    const int32_t im = lp->c.invertmin;
    const int32_t ncols = lp->nseq - lp->kscol + 1;
    *out = 0;
    read_controls(lp);
    if (list_like(lp)) {
        // Refresh the factor counts the divisors of list and partial pricing
        // read; the updates then keep them current.
        lp->lu.pricing_counts = lp->ps.use_price_scale ? 0 : 1;
        if (!lp->ps.use_price_scale && lp->factor) lu_factor_counts(&lp->lu, lp->factor);
    } else
        lp->lu.pricing_counts = 0;
    simplex_clear_vector(lp);
    lp->irowp = lp->lrowp;
    lp->ifpiv = 0;
    lp->cost_change[0] = 0;
    lp->dsmsav = lp->sumprimalinf;
    if (lp->ipetst < -5000) lp->ipetst = 0;
    if (lp->factor) {
        lp->factor->factor_size = lp->factor->u_end + lp->factor->back_size;
        lp->factor->r_eta_entries = 0;
    }
    if (lp->ps.strategy == kPriceDevex)
        zq_reset(lp);
    else if (lp->ps.strategy == kPriceSteepest && lp->ps.se_error_count > 0)
        steepest_edge_reset(lp);
    else if (lp->ps.se_update_pending == 1) {
        // The weights of the last pivot, whose factor update the
        // refactorisation took over; the reduced costs come afresh.
        steepest_edge_update(lp);
        lp->ps.pivot_row_ready = 0;
    }

    int32_t flips = 0, since_full = 0;
    // Steps without a pivot; beyond the bound the call returns for a
    // refactorisation (numerical trouble must not keep a call going forever).
    int64_t idle = 0;
    const int64_t idle_limit = kIdleStepsPerSeq * (static_cast<int64_t>(lp->nseq) + 1);
    bool due = false, polish = false;
    char letter = 'C';
    int code = 0;
    At at = At::Restart;
    for (;;) {
        switch (at) {
            case At::Restart:
                if (lp->ps.strategy == kPriceDevex && lp->irowp > 0 && lp->jcolp > 0 && lp->jcolp <= lp->nseq) {
                    lp->cost_change[0] = 0;
                    simplex_pivot_row_rhs(lp);
                    primal_btran_y(lp, 0);
                    kern_pricing_filter_list(lp, lp->c.etatol);
                    devex_update_weights(lp);
                    simplex_clear_vector(lp);
                }
                lp->irowp = 0;
                at = At::Duals;
                break;
            case At::Duals: {
                simplex_clear_vector(lp);
                simplex_basic_cost_vector(lp);
                primal_btran_y(lp, 0);
                double *y = lp->y.data();
                for (int32_t i = 1; i <= lp->nrow; ++i) {
                    lp->reduced_costs[i] = y[i];
                    y[i] = 0.0;
                }
                lp->lu.istaty = 3;
                lp->lu.nspare = 0;
                lp->cost_change[0] = 0;
                since_full = 0;
                primal_price_full(lp);
                at = At::Checks;
                break;
            }
            case At::Checks: {
                if (++idle > idle_limit) {
                    at = At::Refactor;
                    break;
                }
                int stop = 0;
                chkovr(lp, &stop);
                if (stop) {
                    letter = 'C';
                    at = At::Stop;
                    break;
                }
                if (iteration_limit(lp)) {
                    letter = 'Z';
                    at = At::Stop;
                    break;
                }
                if (lp->linf && lp->ninf == 0) {
                    lp->ps.weight_flags &= ~1u;
                    zq_reset(lp);
                    lp->istate = 2;
                    lp->linf = 0;
                    at = At::Duals;
                    break;
                }
                if (lp->linf == 0 && lp->ninf) {
                    lp->istate = 1;
                    lp->linf = lp->ninf;
                }
                polish = false;
                if (!lp->jcolp && m == kPrimalModePolish) {
                    primal_polish_pricing(lp);
                    polish = lp->jcolp != 0;
                }
                at = lp->jcolp ? At::Candidate : At::NoCandidate;
                break;
            }
            case At::NoCandidate:
                switch (primal_no_candidate(lp, m)) {
                    case PassNext::RecomputeDuals: at = At::Duals; break;
                    case PassNext::Restart: lp->irowp = 0; at = At::Restart; break;
                    case PassNext::RefactorExit: at = At::Refactor; break;
                    case PassNext::Return: lp->lrowp = 0; return;
                    case PassNext::Finished: lp->lrowp = 0; return;
                }
                break;
            case At::Candidate: {
                if ((lp->mckey[lp->jcolp] & kStAtValue) && lp->ddjin > 0) {
                    lp->ddjin = -lp->ddjin;
                    lp->ifinub = 1;
                }
                if (lp->iterop_last_iteration != lp->itcnt) {
                    int stop = 0;
                    primal_iteration_log(lp, 0, &stop);
                    if (stop) {
                        letter = 'C';
                        at = At::Stop;
                        break;
                    }
                }
                if (lp->solveuntilchange &&
                    std::fabs(lp->lpobjval - lp->objective_start) > lp->objchangethresh) {
                    letter = 'D';
                    at = At::Stop;
                    break;
                }
                simplex_load_column(lp, lp->jcolp);
                int st = 0;
                primal_ftran_y(lp, 1, lp->ifinub, &st);
                if (st) {
                    if (lp->itsinv == 0) {
                        primal_raise(lp, "primiter", MSG_ETAOVERFLOW);
                        *out = 1;
                        return;
                    }
                    at = At::Refactor;
                    break;
                }
                if (polish) {
                    at = At::Ratio;
                    break;
                }
                chkdj(lp, &code);
                if (code == kChkdjBigM) {
                    at = At::Duals;
                    break;
                }
                if (code == kChkdjOk) {
                    if (lp->ddjin <= -opttol) {
                        at = At::Ratio;
                        break;
                    }
                    if (devex_like(lp)) {
                        if (lp->itsinv >= kOldFactor) {
                            at = At::Refactor;
                            break;
                        }
                        lp->reduced_costs[lp->jcolp] = lp->ifinub ? -lp->ddjin : lp->ddjin;
                        at = At::Again;
                        break;
                    }
                    if (since_full > 0) {
                        at = At::Duals;
                        break;
                    }
                    // Priced from fresh duals yet not attractive: the list's
                    // reduced costs cannot be trusted; devex takes over for good.
                    pricing_switch(lp, kPriceDevex);
                    if (lp->ps.strategy != kPriceDevex) {
                        pricing_clear_list(lp);
                        lp->ps.strategy = kPriceDevex;
                    }
                    simplex_clear_vector(lp);
                    lp->lrowp = 0;
                    return;
                }
                at = At::Status;
                break;
            }
            case At::Ratio: {
                lp->ps.pivot_row_ready = 0;
                int st = 0;
                chuzr(lp, lp->y.data(), lp->mspare.data(), lp->lu.nspare, 0.0, &st);
                if (st == kChuzrFailed && lp->c.ifmsg > 0) primal_raise(lp, "primiter", MSG_DBERROR, lp->itcnt, lp->jcolp);
                if (lp->irowp == -1) {
                    if (++flips > ncols) {
                        lp->mckey[lp->jcolp] |= kStRejected;
                        lp->ps.reject_pause = 1;
                        lp->ifsndj++;
                        if (lp->c.ifmsg)
                            primal_raise(lp, "primiter", MSG_DISPLAYCSTRING,
                                         "Warning: unstable bound flips, breaking possibly numerical cycle");
                    }
                } else
                    flips = 0;
                if (st) {
                    if (m == kPrimalModePolish) lp->mckey[lp->jcolp] |= kStPolish;
                    if (lp->itsinv > kOldFactor) {
                        at = At::Refactor;
                        break;
                    }
                    if (lp->istate > 2 && lp->nnegdj <= 1) {
                        const double keep = lp->ztolrp;
                        lp->ztolrp = 0.0;
                        chuzr(lp, lp->y.data(), lp->mspare.data(), lp->lu.nspare, 0.0, &st);
                        lp->ztolrp = keep;
                        if (st == 0) {
                            at = At::Step;
                            break;
                        }
                    }
                    lp->ifpiv = kActReject;
                    if (lp->ps.strategy == kPriceList && lp->ps.list_count == 0)
                        lp->ifpiv = lp->itsinv >= im ? kActRejectRefactor : kActRejectReturn;
                    at = At::Apply;
                    break;
                }
                if (polish) {
                    int pc = 0;
                    polish_step_check(lp, &pc);
                    if (pc) {
                        lp->mckey[lp->jcolp] |= kStPolish;
                        at = At::Again;
                        break;
                    }
                }
                lp->ps.avg_column_count = kAvgKeep * lp->ps.avg_column_count + (1.0 - kAvgKeep) * lp->lu.nspare;
                if (lp->c.ifmsg == kPivotTrace) primal_raise(lp, "primiter", MSG_DISPLAYDOUBLE, lp->dalpha);
                at = At::Step;
                break;
            }
            case At::Step: {
                if (lp->irowp == 0) {
                    if (lp->ninf > 0 && lp->iubigm) {
                        // A ray of the composite objective: the big-M phase ends.
                        lp->iubigm = 0;
                        lp->c.bigm = lp->dbigm1;
                        simplex_clear_vector(lp);
                        lp->lrowp = 0;
                        return;
                    }
                    if (lp->ninf > 0) {
                        lp->mckey[lp->jcolp] |= kStRejected;
                        lp->ifsndj++;
                        at = At::Again;
                        break;
                    }
                    // A ray in phase 2: confirmed on a fresh factorisation.
                    lp->ray_seq = lp->jcolp;
                    lp->ray_down = lp->ifinub;
                    lp->ray.assign(lp->nrow + 1, 0.0);
                    for (int32_t k = 1; k <= lp->lu.nspare; ++k) {
                        const int32_t i = lp->mspare[k];
                        lp->ray[i] = lp->y[i];
                    }
                    lp->istate = 3;
                    if (lp->ipetst || lp->ishift) simplex_remove_perturbation(lp);
                    if (lp->itsinv) {
                        at = At::Refactor;
                        break;
                    }
                    lp->qmstat = 'U';
                    lp->istate = 4;
                    return;
                }
                if (lp->ifinub)
                    for (int32_t k = 1; k <= lp->lu.nspare; ++k) lp->y[lp->mspare[k]] = -lp->y[lp->mspare[k]];
                if (lp->ps.strategy == kPriceDevex) devex_entering_weight(lp);
                if (lp->ps.strategy == kPriceSteepest && lp->irowp > 0) steepest_edge_prepare_update(lp);
                const double sum0 = lp->sumprimalinf;
                const int32_t ninf0 = lp->ninf, shift0 = lp->ishift;
                primal_take_step(lp);
                if (lp->ipetst != 0) {
                    const bool grew = lp->ishift > shift0;
                    if (lp->sumprimalinf > sum0 + lp->c.feastol || (lp->sumprimalinf >= sum0 && grew)) {
                        const bool move = lp->sumprimalinf < kPerturbSmallSum * lp->c.feastol ||
                                          (lp->ninf > ninf0 && lp->cost_change[0] > 2) || grew;
                        if (move) lp->ipetst += lp->ipetst > 0 ? 1 : -1;
                    }
                }
                if (lp->irowp == -1) {
                    lp->ifpiv = 0;
                    at = At::Apply;
                    break;
                }
                due = false;
                if (lp->c.invertfreq > 0)
                    due = lp->itsinv + 1 >= lp->c.invertfreq;
                else if (lp->factor)
                    due = (lp->ifstab == 0 && lp->itsinv >= kRefactorUpdates) ||
                          kEtaGrowth * static_cast<int64_t>(lp->factor->factor_size) <
                              static_cast<int64_t>(lp->factor->r_eta_entries) * lp->itsinv;
                if (due) {
                    lp->ifpiv = 0;
                    at = At::Apply;
                    break;
                }
                int st = 0;
                basis_rank1_update(lp, &st);
                if (st == kLuUpdateOk) {
                    if (lp->ps.se_update_pending == 1) steepest_edge_update(lp);
                    at = At::Apply;
                    break;
                }
                code = st;
                at = At::Status;
                break;
            }
            case At::Status: {
                // code: 1, 2, 4 (update), 3, 11 (chkdj).
                if (code == kChkdjUnreliable) {
                    if (lp->itsinv >= kOldFactor || (lp->istate <= 2 && lp->itsinv >= im)) {
                        at = At::Refactor;
                        break;
                    }
                    if (lp->istate > 2 && lp->ddjin <= -opttol) {
                        at = At::Ratio;
                        break;
                    }
                    if (devex_like(lp)) lp->nnegdj--;
                    lp->ifpiv = kActReject;
                } else if (code == kChkdjLarge) {
                    if (lp->itsinv >= im) {
                        at = At::Refactor;
                        break;
                    }
                    if (lp->istate > 2 && lp->ddjin <= -opttol) {
                        at = At::Ratio;
                        break;
                    }
                    lp->nnegdj--;
                    lp->ifpiv = kActReject;
                    const double th = (lp->istate <= 2) == devex_like(lp) ? kMarkowitzDevex : kMarkowitzList;
                    if (lp->dtolri < th) lp->ifpiv = kActRejectRaise;
                } else if (code == kLuUpdateUnstable || code == kLuUpdateTinyPivot) {
                    lp->ifpiv = (lp->itsinv < im && lp->itsinv < 1) ? kActTakeBackRaise : kActTakeBackRefactor;
                } else {
                    if (lp->itsinv == 0) {
                        primal_raise(lp, "primiter", MSG_ETAOVERFLOW);
                        *out = 1;
                        return;
                    }
                    lp->ifpiv = kActReturn;
                }
                at = At::Apply;
                break;
            }
            case At::Apply: {
                simplex_apply_pivot(lp);
                if (lp->ifpiv) {
                    const int32_t f = lp->ifpiv;
                    lp->ifpiv = 0;
                    if (f & 0x4) {
                        at = At::Refactor;
                        break;
                    }
                    if (f & 0x8) {
                        lp->lrowp = 0;
                        return;
                    }
                    at = At::Again;
                    break;
                }
                idle = 0;
                int stop = 0;
                chkovr(lp, &stop);
                if (stop || iteration_limit(lp)) {
                    letter = stop ? 'C' : 'Z';
                    at = At::Stop;
                    break;
                }
                if (due) {
                    due = false;
                    at = At::Refactor;
                    break;
                }
                if (lp->irowp == -1 && lp->cost_change[0] == 0) {
                    at = At::Again;
                    break;
                }
                if (lp->cost_change[0] >= kCostChangeFull) {
                    lp->cost_change[0] = 0;
                    lp->irowp = 0;
                    at = At::Duals;
                    break;
                }
                ++since_full;
                if (lp->ps.strategy == kPriceSteepest && lp->linf == 0 && lp->ninf == 0 &&
                    lp->ps.pivot_row_ready) {
                    // The kept pivot row updates the reduced costs directly.
                    primal_price_after_pivot(lp);
                    at = At::Checks;
                    break;
                }
                simplex_pivot_row_rhs(lp);
                primal_btran_y(lp, 0);
                kern_pricing_filter_list(lp, lp->c.etatol);
                if (list_like(lp)) {
                    const bool found = price_list_after_pivot(lp, ncols);
                    simplex_clear_vector(lp);
                    at = found ? At::Checks : At::Duals;
                    break;
                }
                primal_price_after_pivot(lp);
                simplex_clear_vector(lp);
                at = At::Checks;
                break;
            }
            case At::Again:
                simplex_clear_vector(lp);
                if (m == kPrimalModePolish) {
                    // A polish run prices its next candidate afresh.
                    lp->jcolp = 0;
                    at = At::Checks;
                    break;
                }
                primal_price_again(lp);
                at = (list_like(lp) && !lp->jcolp) ? At::Duals : At::Checks;
                break;
            case At::Refactor:
                lp->lrowp = lp->irowp;
                simplex_clear_vector(lp);
                if (lp->ps.strategy == kPriceList) list_pricing_review_heap(lp);
                primal_refactor_exit(lp);
                return;
            case At::Stop:
                lp->qmstat = letter;
                if (lp->ipetst || lp->ishift) simplex_remove_perturbation(lp);
                pricing_clear_list(lp);
                lp->istate = 4;
                return;
        }
    }
}
}  // namespace

// solpaths: the two solve paths under the LP solve driver. The simplex path
// serves every LP (and QPs with LEGACYQP) on the problem as the driver scaled
// it: the right-hand-side and objective factors, the dual of the LP when
// DUALIZE asks for it (solved on a work copy whose optimal basis, mapped back,
// the primal simplex finishes from), the matrix copies, the
// iteration counters, a crash basis when no basis is kept (primal crash for
// the primal simplex, dual crash for the dual when CRASH asks for it),
// consistent nonbasic statuses, then the dual simplex from the basis in the
// status words (the last solve's, a loaded or crashed one; the slack basis
// when there is none), with the primal as fall-back (from the slack
// basis when the dual's final basis is further from feasible), the barrier or
// the primal simplex, and a primal clean-up of an optimal result that still
// shows infeasibilities; the factors come off again at the end.
// The KKT path dispatches a QP to the KKT-system simplex phases or the barrier.
// lp_solve_concurrent_thread wraps either path in the deterministic timer.
//
// Entry points: lp_solve_simplex_path, lp_solve_kkt_path,
// lp_solve_concurrent_thread, lp_run_primal, lp_slack_basis_better. Callers:
// lpsolve, the concurrent solve. Owns nothing between calls (the simplex
// record goes with each run).
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/problem.h"
#include "msg/messaging.h"
#include "prob/probmatrix.h"
#include "solve/detimer.h"
#include "solve/lpsol.h"
#include "solve/optcon.h"
#include "solve/solscale.h"
#include "solve/solvers.h"
#include "simplex/simplex_work.h"
#include "simplex/crash.h"
#include "simplex/dualdrv.h"
#include "simplex/lpdualize.h"
#include "simplex/primal.h"
#include "simplex/spxcore.h"

// KKT-system simplex phases (quadratic programming area).
int kktdual(QLVOprob p, int *mode, int method);
int kktprimal(QLVOprob p, int *mode);

namespace {
constexpr int kDualStrategyNoFallback = 2;  // DUALSTRATEGY bit: stop instead of the primal fall-back
constexpr int kIndualPrimal = 0, kIndualDual = 1, kIndualBarrier = 2;
constexpr int kNetworkBit = 8;
constexpr int kFromDualBasis = -1;  // solve step after a solved dual: finish from its basis
constexpr int kAlgorithmPrimal = 3;  // ALGORITHM of a primal simplex run
constexpr int kAlgorithmDual = 2;    // ALGORITHM of a dual simplex run
constexpr int32_t kScalingRhsBit = 0x2000;  // SCALING bit: scale the right-hand sides
constexpr int kCodeError = 32;
constexpr double kInfBound = 1e19;          // bounds at or beyond this magnitude are infinite
constexpr double kSlackDecisionShare = 0.01;  // share of rows infeasible before the slack basis is considered
constexpr int kDualCrashFrom = 2;             // CRASH from which the dual simplex gets a crash basis
constexpr const char *kModule = "solpaths";
constexpr int kMsgBuildingDual = 911;

// The crash step of a new solve without a kept basis: a primal crash basis for
// the primal simplex, whose nonbasic columns that can take the value 0 inside
// their bounds are then held there; a dual crash basis for the dual simplex
// when CRASH asks for it.
void crash_step(QLVOprob p) {
    auto &ic = p->ca.icom;
    const auto &ss = p->ca.issv;
    if (ic.indual == kIndualPrimal && ss.crash != 0) {
        basis_free_factor(p);
        const CrashArrays a = crash_arrays_of(p);
        kcrash_basis(p, ss.crash, ss.keepbasis, p->ca.dssv.pcrash, p->ca.dssv.ztcr, p->ca.dcom.objsense, a);
        const double feastol = p->ca.dssv.feastol;
        for (int32_t j = ic.kscol; j <= ic.nseq; ++j) {
            int32_t &s = a.mstatus[j];
            if ((s & kStatBasic) || !(a.dlb[j] < 0.0) || !(a.dub[j] > feastol)) continue;
            s = (s & ~kStatAtUpper) | kStatAtValue;
            if (a.held) a.held[j] = 0.0;
        }
    } else if (ic.indual == kIndualDual && ss.crash >= kDualCrashFrom) {
        // A dual crash that touched the basis leaves the factorisation invalid.
        const bool factored = ic.probstatus & kPstateFactorOk;
        dcrash_basis(p);
        if (factored && !(ic.probstatus & kPstateFactorOk)) basis_free_factor(p);
    }
}

// Solves the dual of the problem's LP (as the problem holds it now: scaled,
// with its objective and right-hand-side factors) on a quiet work copy, and
// maps the dual's optimal basis back onto the problem. true when the problem
// now holds that basis; *iterations gets the dual's simplex iterations. When
// the copy cannot be made or its solve does not end optimal the problem is
// left as it was and the caller solves it directly.
bool solve_through_dual(QLVOprob p, int *mode, int32_t *iterations) {
    *iterations = 0;
    QLVOprob d = nullptr;
    if (newprob_create(&d, kProbWork, p) != 0 || !d || newprob_copy(d, p, "dual", 0) != 0) {
        if (d) newprob_free(&d, 1);
        p->ms.err.errorCode = 0;
        return false;
    }
    // Quiet, and no files of its own.
    d->ms.msg.quietLevel = 1;
    d->ca.issv.outputlog = 0;
    d->ca.issv.ifsolf = 0;
    d->ca.issv.dualize = 1;
    lp_dualize_link(d, p);
    int sense = *mode;
    lp_dualize(d, &sense);
    bool mapped = false;
    if (d->ca.icom.dualprob && d->ms.err.errorCode == 0) {
        if (!p->ca.issv.iquiet) zq_Messaging_Raise(p, kModule, 0, 0, kMsgBuildingDual);
        // The dual is a fresh LP: no factors of the primal's solve, no basis kept,
        // and it is not dualised again.
        auto &dic = d->ca.icom;
        dic.ifscaled = 0;
        dic.ifobjsc = 0;
        dic.ifrhssc = 0;
        d->ca.dcom.dobjsc = 1.0;
        d->ca.issv.dualize = 0;
        d->ca.issv.keepbasis = 0;
        if (d->ca.dcom.objsense > 0) optimize_front_end_min(d);
        else optimize_front_end_max(d);
        *iterations = dic.itcnt;
        mapped = d->ms.err.errorCode == 0 && lp_undualize(d, &sense) == 0;
    }
    if (!mapped) lp_undualize(d, &sense);  // drops the link (the primal is left alone)
    newprob_free(&d, 1);
    return mapped;
}

void big_m_state(QLVOprob p) {
    p->ca.dcom.bigms = p->ca.dssv.dbigm;
    p->ca.icom.iubigms = p->ca.icom.iubigm;
}

// The solution of the simplex area is read again through the basis: values of
// nonbasic variables held at a value come over, everything else is recomputed.
void take_simplex_solution(QLVOprob p) {
    auto &ic = p->ca.icom;
    SimplexWork *w = simplex_work(p);
    LpSol *s = lpsol_of(p);
    if (w && s && w->nonbasic_values && w->nseq == ic.nseq)
        for (int32_t k = 1; k <= ic.nseq; ++k)
            if (p->a.mstatus_v[k] & kStatAtValue) s->value[k] = w->nonbasic_values[k];
    ic.probstatus &= ~(kPstateSolutionCurrent | kPstateFactorOk);
}

// The dual simplex from the basis in the status words (a warm start when the
// previous solve or a loaded basis left one), on the problem as it is held:
// scaled when the driver scaled it. result below 0 when it could not finish;
// then slack_better tells whether the primal fall-back should start from the
// slack basis rather than from the dual's final basis.
void run_dual(QLVOprob p, int *mode, int *result, bool *slack_better) {
    *result = 0;
    dual_simplex(p, mode, result);
    p->ca.icom.algorithm = kAlgorithmDual;
    *slack_better = *result < 0 && lp_slack_basis_better(p);
    take_simplex_solution(p);
    // Every run starts from its own set-up: the work record goes with the run.
    simplex_work_release(p);
}
}  // namespace

bool lp_slack_basis_better(QLVOprob p) {
    SimplexWork *w = simplex_work(p);
    const auto &ic = p->ca.icom;
    const int32_t n = ic.nrow;
    if (!w || n <= 0 || w->nrow != n || w->nseq != ic.nseq || !w->basis_header || !w->basic_values) return false;
    const double tol = p->ca.dssv.feastol;
    // Size of the right-hand side.
    int32_t z = 0;
    double S = 0.0;
    for (int32_t i = 1; i <= n; ++i)
        if (p->a.drhs_v[i] != 0.0) {
            ++z;
            S += std::fabs(p->a.drhs_v[i]);
        }
    // Bound violations of the dual's final basis.
    auto violation = [&](double v, double lo, double up) {
        if (lo > -kInfBound && v < lo - tol) return lo - v;
        if (up < kInfBound && v > up + tol) return v - up;
        return 0.0;
    };
    int32_t c = 0;
    double T = 0.0;
    for (int32_t i = 1; i <= n; ++i) {
        const int32_t k = w->basis_header[i];
        if (k <= 0 || k > ic.nseq) continue;
        const double d = violation(w->basic_values[i], p->a.dlb_v[k], p->a.dub_v[k]);
        if (d > 0.0) {
            ++c;
            T += d;
        }
    }
    if (!(c > kSlackDecisionShare * n) || !(T > S * tol / std::max<int32_t>(z, 1))) return false;
    // Violations of the slacks of the all-slack basis.
    // 1-based like the right-hand-side view (its entry 0 lies outside the array).
    std::vector<double> slack(static_cast<size_t>(n) + 1, 0.0);
    std::copy(p->a.drhs_v + 1, p->a.drhs_v + n + 1, slack.begin() + 1);
    for (int32_t j = ic.kscol; j <= ic.nseq; ++j) {
        const double lo = p->a.dlb_v[j], up = p->a.dub_v[j];
        const double x = lo > -kInfBound ? lo : up < kInfBound ? up : 0.0;
        if (x == 0.0) continue;
        for (int64_t q = p->a.mstart_v[j], e = q + p->a.mnel_v[j]; q < e; ++q)
            slack[p->a.mrwind_v[q]] -= p->a.dmatval_v[q] * x;
    }
    double R = 0.0;
    for (int32_t i = 1; i <= n; ++i) R += violation(slack[i], p->a.dlb_v[i], p->a.dub_v[i]);
    return T > R;
}

namespace {
// The primal simplex under the run mode of its caller: the solve's mode for
// the primal as the main algorithm, minus it for a clean-up after another
// algorithm (the dual's fall-back, the finish after undualising, the end of
// the path). The iteration count goes on from the problem's. The primal
// takes its starting basis from the problem's simplex record, bound to the
// status words, and leaves its final basis there.
int run_primal(QLVOprob p, int32_t mode) {
    if (simplex_work_bind(p) != 0) return p->ms.err.errorCode ? p->ms.err.errorCode : kCodeError;
    simplex_repair_basis_header(p);
    p->ca.icom.algorithm = kAlgorithmPrimal;
    primal_simplex(p, &mode);
    const int rc = p->ms.err.errorCode;
    take_simplex_solution(p);
    simplex_work_release(p);
    return rc;
}
}  // namespace

// The primal as the main algorithm of an LP solve (the clean-up after
// postsolve re-optimises the original LP with it).
int lp_run_primal(QLVOprob p) { return run_primal(p, kLpModeMax); }

void lp_solve_simplex_path(QLVOprob p, int *mode, int *status) {
    auto &ic = p->ca.icom;
    auto &ss = p->ca.issv;
    const bool network = ic.indual & kNetworkBit;
    ic.indual &= ~kNetworkBit;
    *status = 0;
    p->ms.err.errorCode = 0;
    ic.nreset = 0;
    ic.lpstatus = kLpUnfinished;
    ic.ifstab = 1;
    int crossover = 1;
    bool fromDual = false;
    int32_t dualIterations = 0;
    // No basis left by the last solve (a barrier without crossover): the slack basis.
    if (ic.probstatus & kPstateNoBasis) mat_reset_slack_basis(p);
    ic.probstatus &= ~(kPstateNoBasis | kPstateSolutionCurrent);
    if (*mode < kLpModeNode && (ss.scaling & kScalingRhsBit)) solve_rhs_factor_begin(p);
    solve_objective_factor_begin(p, ic.indual == kIndualDual);
    // The dual of the LP, when DUALIZE asks for it, gives the starting basis.
    if (*mode < kLpModeNode && ss.legacyqp == 0 && ss.dualize != 0 && lp_dualize_wanted(p))
        fromDual = solve_through_dual(p, mode, &dualIterations);
    if (!(ic.probstatus & kPstateRowWise) && zq_rowwis(p) != 0) goto end;
    if (!(ic.probstatus & kPstateColWise)) zq_colwis(p);
    if (*mode < kLpModeNode) {
        ic.itcnt = 0;
        p->ca.ibar.nbiter = 0;
        p->ca.dcom.last_log_detime = 0.0;
        if (ss.keepbasis == 0 && !network && !fromDual) crash_step(p);
        basis_fix_nonbasic_status(p);
        p->ca.dcom.ztolrp = p->ca.dssv.relpivottol;
        if (ss.refactor <= 0) ss.refactor = 1;
    }
    switch (fromDual ? kFromDualBasis : ic.indual) {
        case kFromDualBasis:
            // The primal simplex finishes from the dual's basis (no iterations
            // when the mapped basis is optimal) and computes the solution.
            big_m_state(p);
            if (run_primal(p, -std::abs(*mode)) != 0) *status = kPathDone;
            ic.itcnt += dualIterations;
            break;
        case kIndualDual: {
            int result = 0;
            bool slack_better = false;
            run_dual(p, mode, &result, &slack_better);
            if (p->ms.err.errorCode != 0) {
                *status = kPathDone;
                break;
            }
            if (result < 0) {
                if (ss.dualstrategy & kDualStrategyNoFallback) {
                    ic.lpstatus = kLpUnsolved;
                    *status = kPathDone;
                    break;
                }
                if (slack_better) mat_reset_slack_basis(p);
                big_m_state(p);
                if (run_primal(p, -std::abs(*mode)) != 0) *status = kPathDone;
            }
            break;
        }
        case kIndualBarrier: {
            const int threads = *mode < kLpModeNode ? std::max(1, ic.nBarrierThreads) : 1;
            if (barconbp_solve(p, *mode, threads, &crossover) != 0) {
                *status = kPathBarrierFailed;
                goto end;
            }
            if (crossover == 0) {
                *status = kPathBarrierNoCrossover;
                ic.probstatus |= kPstateSolutionCurrent | kPstateNoBasis;
            }
            big_m_state(p);
            break;
        }
        default:
            big_m_state(p);
            if (run_primal(p, *mode) != 0) *status = kPathDone;
            break;
    }
    if (*status == 0 && p->ca.ccom.qmstat == 'O' && !(ic.probstatus & kPstateNoBasis) && ic.ninf + ic.nnegdj != 0) {
        big_m_state(p);
        const int algorithm = ic.algorithm;
        if (run_primal(p, -std::abs(*mode)) != 0) *status = kPathDone;
        ic.algorithm = algorithm;
        ic.probstatus &= ~kPstateSolutionCurrent;
    }
end:
    solve_objective_factor_end(p);
    solve_rhs_factor_end(p);
    simplex_work_release(p);
    if (crossover == 1) *status |= kPathHasBasis;
}

void lp_solve_kkt_path(QLVOprob p, int *mode, int *status) {
    auto &ic = p->ca.icom;
    const int indual = ic.indual;
    *status = 0;
    bool barrier = false;
    if (ic.forcedalgorithmselection) {
        if (ic.indual == kIndualPrimal)
            kktprimal(p, mode);
        else if (ic.indual == kIndualDual)
            kktdual(p, mode, 0);
        else
            barrier = true;
    } else {
        switch (p->ca.issv.defaultalg) {
            case 2: kktdual(p, mode, 0); break;
            case 3: kktprimal(p, mode); break;
            case 4: barrier = true; break;
            default:
                if (!(ic.probstatus & kPstateMipSearch))
                    barrier = true;
                else
                    kktprimal(p, mode);
                break;
        }
    }
    if (barrier) {
        ic.indual = kIndualBarrier;
        lp_solve_simplex_path(p, mode, status);
    }
    if (!(ic.probstatus & kPstateRowWise) || !(ic.probstatus & kPstateRowWiseKept)) mat_build_rowwise(p);
    if (!(ic.probstatus & kPstateColWise)) zq_colwis(p);
    if (ic.lpstatus == kLpUnsolved && p->ca.ccom.qmstat == 'S') *status = kPathDone;
    ic.indual = indual;
}

void lp_solve_concurrent_thread(QLVOprob p, int *mode, int *status) {
    auto &ic = p->ca.icom;
    const double m = std::max(1.0, p->ca.dssv.maximpliedbound);
    Detimer *t = p->timer;
    if (t) {
        detimer_start(t);
        detimer_reset(t);
        detimer_set_state(t, kDetimerStateRowClass, lp_size_class(ic.nrow));
        detimer_set_state(t, kDetimerStateColumnClass, lp_size_class(ic.ncol));
        detimer_set_param(t, kDetimerParamRowSize, ic.nrow);
        detimer_set_param(t, kDetimerParamColumnSize, ic.ncol);
    }
    if ((ic.probstatus & (kPstateLpPresolved | kPstateMipPresolved)) && *mode < kLpModeNode && !(ic.probstatus & kPstateMipSearch))
        presolve_implied_bounds(p, -m, m);
    if (ic.nqelem == 0 || ic.nqcelem != 0 || p->ca.issv.legacyqp != 0)
        lp_solve_simplex_path(p, mode, status);
    else
        lp_solve_kkt_path(p, mode, status);
    if (t) {
        detimer_get_detime(t);  // the work of the last segment reaches the solve's deterministic time
        detimer_stop(t);
    }
}

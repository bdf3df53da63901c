// solpaths: the two solve paths under the LP solve driver. The simplex path
// serves every LP (and QPs with LEGACYQP): objective scaling, the matrix
// copies, the iteration counters, consistent nonbasic statuses, then the dual
// simplex (with the primal as fall-back), the barrier or the primal simplex,
// and a primal clean-up of an optimal result that still shows infeasibilities.
// The KKT path dispatches a QP to the KKT-system simplex phases or the barrier.
// lp_solve_concurrent_thread wraps either path in the deterministic timer.
//
// Entry points: lp_solve_simplex_path, lp_solve_kkt_path,
// lp_solve_concurrent_thread. Callers: lpsolve, the concurrent solve.
// Owns nothing.
#include <algorithm>
#include <cmath>

#include "core/problem.h"
#include "prob/probmatrix.h"
#include "solve/detimer.h"
#include "solve/lpsol.h"
#include "solve/optcon.h"
#include "solve/solvers.h"
#include "simplex/simplex_work.h"
#include "simplex/spx_testsolve.h"
#include "simplex/spxcore.h"

// KKT-system simplex phases (quadratic programming area).
int kktdual(QLVOprob p, int *mode, int method);
int kktprimal(QLVOprob p, int *mode);

namespace {
constexpr int kDualStrategyNoFallback = 2;  // DUALSTRATEGY bit: stop instead of the primal fall-back
constexpr int kIndualPrimal = 0, kIndualDual = 1, kIndualBarrier = 2;
constexpr int kNetworkBit = 8;
constexpr int kAlgorithmPrimal = 3;  // ALGORITHM of a primal simplex run
constexpr int kCodeError = 32;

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

// The dual simplex of the simplex area over its power-of-two scaling; status
// below 0 when it could not finish.
void run_dual(QLVOprob p, int *mode, int *status) {
    SpxTestResult r;
    spx_testsolve(p, 1, &r);
    p->ca.icom.algorithm = 2;
    *status = r.rc;
    take_simplex_solution(p);
    // Every run starts from its own set-up: the work record goes with the run.
    simplex_work_release(p);
    (void)mode;
}
}  // namespace

int lp_run_primal(QLVOprob p) {
    // The primal takes its starting basis from the problem's simplex record,
    // bound to the status words, and leaves its final basis there.
    if (simplex_work_bind(p) != 0) return p->ms.err.errorCode ? p->ms.err.errorCode : kCodeError;
    simplex_repair_basis_header(p);
    p->ca.icom.algorithm = kAlgorithmPrimal;
    const int rc = primal_simplex(p);
    take_simplex_solution(p);
    simplex_work_release(p);
    return rc;
}

void lp_solve_simplex_path(QLVOprob p, int *mode, int *status) {
    auto &ic = p->ca.icom;
    auto &ss = p->ca.issv;
    ic.indual &= ~kNetworkBit;
    *status = 0;
    p->ms.err.errorCode = 0;
    ic.nreset = 0;
    ic.probstatus &= ~(kPstateNoBasis | kPstateSolutionCurrent);
    ic.lpstatus = kLpUnfinished;
    ic.ifstab = 1;
    int crossover = 1;
    if (ic.indual == kIndualDual)
        scale_set_objective_scale(p, scale_compute_objective_scale(p));
    else {
        scale_set_objective_scale(p, 1.0);
        ic.ifobjsc = 0;
    }
    if (!(ic.probstatus & kPstateRowWise) && zq_rowwis(p) != 0) goto end;
    if (!(ic.probstatus & kPstateColWise)) zq_colwis(p);
    if (*mode < kLpModeNode) {
        ic.itcnt = 0;
        p->ca.ibar.nbiter = 0;
        p->ca.dcom.last_log_detime = 0.0;
        basis_fix_nonbasic_status(p);
        p->ca.dcom.ztolrp = p->ca.dssv.relpivottol;
        if (ss.refactor <= 0) ss.refactor = 1;
    }
    switch (ic.indual) {
        case kIndualDual: {
            int result = 0;
            run_dual(p, mode, &result);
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
                big_m_state(p);
                if (lp_run_primal(p) != 0) *status = kPathDone;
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
            if (lp_run_primal(p) != 0) *status = kPathDone;
            break;
    }
    if (*status == 0 && p->ca.ccom.qmstat == 'O' && !(ic.probstatus & kPstateNoBasis) && ic.ninf + ic.nnegdj != 0) {
        big_m_state(p);
        const int algorithm = ic.algorithm;
        if (lp_run_primal(p) != 0) *status = kPathDone;
        ic.algorithm = algorithm;
        ic.probstatus &= ~kPstateSolutionCurrent;
    }
end:
    scale_restore_objective_scale(p);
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

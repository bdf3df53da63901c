// solve_standins: weak stand-ins for the services of other areas that the
// solve drivers call (see solvers.h), so that a whole solve runs before their
// owners land: the implied column bounds of a presolved problem,
// the MIP search (the LP relaxation only), the barrier (the simplex), thread
// counts, spare space and the concurrent solve's
// services of other areas. Each is the smallest
// behaviour that lets the drivers run; the owners' definitions replace them.
// Also solve_standin_simplex: one small bounded primal simplex over the solve
// area's basis factorisation, which serves the barrier request until the
// barrier lands.
// Owns nothing beyond the vectors of one simplex run.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/problem.h"
#include "msg/messaging.h"
#include "prob/probmatrix.h"
#include "solve/detimer.h"
#include "solve/lpsol.h"
#include "solve/optcon.h"
#include "solve/solvers.h"

#define QLVO_WEAK __attribute__((weak))

namespace {
constexpr double kPivotTol = 1e-9;        // smallest transformed entry taken as a pivot
constexpr int kDegenerateSwitch = 50;     // degenerate steps in a row before the smallest-index rule
constexpr int kAlgorithmDual = 2;         // ALGORITHM and timer state values
constexpr int kAlgorithmPrimal = 3;
constexpr int kTimerDual = 2;
constexpr int kTimerPrimal = 1;
constexpr int kFactorClassTable[] = {1, 2, 3, 7, 11, 12, 13, 14, 15, 23, 28, 38, 44, 46, 63, 0};

double cost_of(QLVOprob p, int32_t k) { return k >= p->ca.icom.kscol ? p->a.dobj_v[k] : 0.0; }

int size_class(int64_t n) {
    for (int i = 0; i < 16; ++i)
        if (n < 32 * static_cast<int64_t>(kFactorClassTable[i])) return i + 1;
    return 17;
}

// One bounded primal simplex run from the current basis: a composite phase one
// (sum of infeasibilities) then phase two, Dantzig pricing, the basis
// refactorised every iteration. Leaves qmstat, the basis in the status words,
// SIMPLEXITER, PRIMALINFEAS, DUALINFEAS, jcolp and LPOBJVAL.
void simplex_run_standin(QLVOprob p, int algorithm) {
    auto &ic = p->ca.icom;
    const int32_t n = ic.nrow;
    const double ftol = p->ca.dssv.feastol, otol = p->ca.dssv.optimalitytol, sense = p->ca.dcom.objsense;
    const int64_t itmax = std::min<int64_t>(p->ca.issv.lpiterlimit, p->ca.issv.itrmax);
    int32_t *st = p->a.mstatus_v;
    const double *lb = p->a.dlb_v, *ub = p->a.dub_v;
    Detimer *timer = p->timer;
    if (timer) {
        detimer_set_state(timer, kDetimerStateAlgorithm, algorithm == kAlgorithmDual ? kTimerDual : kTimerPrimal);
        detimer_set_state(timer, kDetimerStateFactorClass, size_class(n));
    }
    ic.algorithm = algorithm;
    ic.probstatus &= ~(kPstateSolutionCurrent | kPstateNoBasis);
    basis_fix_nonbasic_status(p);
    LpSol *s = lpsol_of(p);
    if (!s) return;
    std::vector<double> y(static_cast<size_t>(n) + 2), alpha(static_cast<size_t>(n) + 2);
    char letter = 'C';
    int degenerate = 0;
    int64_t iters = 0;
    for (;;) {
        if (lpsol_factorize(p) != 0) return;
        lpsol_basic_values(p);
        // Infeasibilities and the phase costs of the basic variables.
        int32_t ninf = 0;
        for (int32_t i = 1; i <= n; ++i) {
            const int32_t k = s->header[i];
            const double x = s->value[k];
            double c = 0.0;
            if ((st[k] & kStatHasLower) && x < lb[k] - ftol) c = -1.0;
            if ((st[k] & kStatHasUpper) && x > ub[k] + ftol) c = 1.0;
            ninf += c != 0.0;
            y[i] = c;
        }
        const bool phase1 = ninf > 0;
        if (!phase1)
            for (int32_t i = 1; i <= n; ++i) y[i] = sense * cost_of(p, s->header[i]);
        lpsol_btran(p, y.data());
        ic.ninf = ninf;
        // Pricing.
        const bool bland = degenerate >= kDegenerateSwitch;
        int32_t q = -1, dir = 0, ndual = 0;
        double best = 0.0;
        uint64_t work = 0;
        auto price = [&](int32_t k, double d) {
            if (st[k] & kStatBasic) return;
            const bool hasL = st[k] & kStatHasLower, hasU = st[k] & kStatHasUpper;
            if (hasL && hasU && ub[k] - lb[k] <= 0.0) return;  // fixed
            int32_t dk = 0;
            if (st[k] & kStatAtUpper) {
                if (d > otol) dk = -1;
            } else if (hasL) {
                if (d < -otol) dk = 1;
            } else if (hasU) {  // only an upper bound: treated as at upper
                if (d > otol) dk = -1;
            } else if (d < -otol) {
                dk = 1;
            } else if (d > otol) {
                dk = -1;
            }
            if (!dk) return;
            ++ndual;
            if (bland ? q < 0 : std::fabs(d) > best) {
                best = std::fabs(d);
                q = k;
                dir = dk;
            }
        };
        for (int32_t i = 1; i <= n; ++i) price(i, -y[i]);
        for (int32_t j = ic.kscol; j <= ic.nseq; ++j) {
            double d = phase1 ? 0.0 : sense * p->a.dobj_v[j];
            for (int64_t t = p->a.mstart_v[j], e = t + p->a.mnel_v[j]; t < e; ++t)
                d -= y[p->a.mrwind_v[t]] * p->a.dmatval_v[t];
            work += static_cast<uint64_t>(p->a.mnel_v[j]) + 1;
            price(j, d);
        }
        ic.nnegdj = phase1 ? 0 : ndual;
        if (timer) detimer_add_work(timer, kDetimerCounterRead, work + 4 * static_cast<uint64_t>(n));
        if (q < 0) {
            letter = phase1 ? 'N' : 'O';
            break;
        }
        if (iters >= itmax) {
            letter = 'C';
            break;
        }
        // Transformed column of q.
        std::fill(alpha.begin(), alpha.end(), 0.0);
        if (q <= n) {
            alpha[q] = 1.0;
        } else {
            for (int64_t t = p->a.mstart_v[q], e = t + p->a.mnel_v[q]; t < e; ++t)
                alpha[p->a.mrwind_v[t]] += p->a.dmatval_v[t];
        }
        lpsol_ftran(p, alpha.data());
        // Ratio test: x_B moves by -t * dir * alpha.
        const bool qBoxed = (st[q] & kStatHasLower) && (st[q] & kStatHasUpper);
        double tEnter = qBoxed ? ub[q] - lb[q] : HUGE_VAL;
        double tBest = HUGE_VAL, aBest = 0.0;
        int32_t r = -1;
        bool toUpper = false;
        for (int32_t i = 1; i <= n; ++i) {
            const double a = alpha[i];
            if (std::fabs(a) <= kPivotTol) continue;
            const int32_t k = s->header[i];
            const double rate = -dir * a;  // change of x_k per unit step
            const double x = s->value[k];
            const bool hasL = st[k] & kStatHasLower, hasU = st[k] & kStatHasUpper;
            double lim = HUGE_VAL;
            bool up = false;
            if (rate < 0) {
                if (hasU && x > ub[k] + ftol) {
                    lim = (x - ub[k]) / -rate;
                    up = true;
                } else if (hasL && x >= lb[k] - ftol) {
                    lim = std::max(0.0, x - lb[k]) / -rate;
                }
            } else {
                if (hasL && x < lb[k] - ftol) {
                    lim = (lb[k] - x) / rate;
                } else if (hasU && x <= ub[k] + ftol) {
                    lim = std::max(0.0, ub[k] - x) / rate;
                    up = true;
                }
            }
            if (lim == HUGE_VAL) continue;
            const bool better =
                r < 0 || (bland ? (lim < tBest || (lim == tBest && k < s->header[r]))
                                : (lim < tBest - 1e-12 || (lim <= tBest + 1e-12 && std::fabs(a) > aBest)));
            if (better) {
                tBest = lim;
                aBest = std::fabs(a);
                r = i;
                toUpper = up;
            }
        }
        ++iters;
        ++ic.itcnt;
        if (r < 0 && tEnter == HUGE_VAL) {
            if (phase1) {
                letter = 'S';
            } else {
                letter = 'U';
                ic.jcolp = q;
            }
            break;
        }
        const double step = std::min(tBest, tEnter);
        degenerate = step <= 1e-12 ? degenerate + 1 : 0;
        if (tEnter <= tBest) {  // the entering variable reaches its other bound
            st[q] ^= kStatAtUpper;
            continue;
        }
        const int32_t k = s->header[r];
        const double xq = lpsol_nonbasic_value(p, q) + dir * step;
        st[q] = (st[q] & ~(kStatAtUpper | kStatAtValue)) | kStatBasic;
        st[k] &= ~(kStatBasic | kStatAtValue | kStatAtUpper);
        if (toUpper) st[k] |= kStatAtUpper;
        s->header[r] = q;
        s->value[q] = xq;
        ic.probstatus &= ~kPstateFactorOk;
    }
    p->ca.ccom.qmstat = letter;
    if (timer) p->ca.dcom.last_log_detime = detimer_get_detime(timer);
    ic.probstatus &= ~kPstateSolutionCurrent;
    zq_getsol(p);
    double obj = p->ca.dcom.objrhs;
    for (int32_t j = ic.kscol; j <= ic.nseq; ++j) obj += s->value[j] * p->a.dobj_v[j];
    p->ca.dcom.lpobjval = obj;
    p->ca.dcom.sumprimalinf = 0.0;
}
}  // namespace

void solve_standin_simplex(QLVOprob p, int algorithm) { simplex_run_standin(p, algorithm); }


QLVO_WEAK int barconbp_solve(QLVOprob p, int, int, int *crossover) {
    simplex_run_standin(p, kAlgorithmPrimal);
    if (crossover) *crossover = 1;
    return p->ms.err.errorCode;
}

// No barrier iterate exists before the barrier lands: an error, never 0.
QLVO_WEAK int barrier_getlpsol_iterate(QLVOprob p, double *, double *, double *, double *) {
    zq_Messaging_Raise(p, "barrier", 0, 0, MSG_SOLUTIONNOTAVAILABLE);
    return p->ms.err.errorCode ? p->ms.err.errorCode : 32;
}

QLVO_WEAK void presolve_implied_bounds(QLVOprob, double, double) {}

QLVO_WEAK int solref_refine_lp(QLVOprob, int, int, double, double *) { return 0; }

QLVO_WEAK int kern_mip_thread_count(QLVOprob) { return 1; }
QLVO_WEAK int prob_limit_spare_space(QLVOprob p, int rows, int cols, int elems) {
    return mat_trim_spare(p, rows, cols, elems);
}
QLVO_WEAK void rclass_detect_cones(QLVOprob, int *status) {
    if (status) *status = 0;
}

// KKT-system simplex phases: the quadratic solvers have not landed; a QP is
// reported unsolved rather than solved without its quadratic part.
QLVO_WEAK int kktdual(QLVOprob p, int *, int) {
    p->ca.ccom.qmstat = 'S';
    p->ca.icom.lpstatus = kLpUnsolved;
    return 0;
}
QLVO_WEAK int kktprimal(QLVOprob p, int *mode) { return kktdual(p, mode, 0); }

// Concurrent solve services: thread events, the parallel MIP
// communication block's users, the deterministic log and one concurrent thread.
QLVO_WEAK void cbfire_ge_thread_event(QLVOprob, int) {}
QLVO_WEAK int parmip_AcquireParcom(QLVOprob) { return 0; }
QLVO_WEAK void parmip_ReleaseParcom(QLVOprob) {}
QLVO_WEAK void detimer_delog_drop_expected(QLVOprob, int) {}
QLVO_WEAK void concurrent_thread_run(QLVOprob p) {
    int mode = p->ca.dcom.objsense > 0 ? kLpModeMin : kLpModeMax;
    int status = 0;
    lp_solve_concurrent_thread(p, &mode, &status);
}

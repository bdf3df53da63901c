// lpsolve: the LP solve driver. LPSolve solves the LP held by a problem from
// its current basis; every LP solve of the library passes through it (the main
// driver, the MIP search's node re-solves and the sub-problem solves of other
// areas). lp_solve_dispatch chooses the algorithm, opens the deterministic
// timer around the solve path, postsolves, maps the simplex status letter to
// LPSTATUS, writes the solution file and prints the outcome; LPSolve then runs
// the refiner when asked and prints the LP summary.
//
// Entry points: LPSolve, lp_solve_dispatch, lp_status_from_letter,
// lp_max_unscaled_infeasibility, lp_size_class. Callers: optcon (main driver),
// the MIP search, the concurrent solve. Owns nothing.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "callback/events.h"
#include "core/problem.h"
#include "msg/messaging.h"
#include "msg/roriv4e.h"
#include "prob/names_problem.h"
#include "prob/probmatrix.h"
#include "solve/concmgr.h"
#include "solve/detimer.h"
#include "solve/lpsol.h"
#include "solve/optcon.h"
#include "solve/solfile.h"
#include "solve/solscale.h"
#include "solve/solvers.h"
#include "presolve/postsolve.h"
#include "presolve/presolve.h"
#include "util/format.h"

namespace {
constexpr const char *kModule = "lpsolve";
// Size-class table of row and column counts: class i when n < 32 x t[i].
constexpr int kSizeClassTable[16] = {1, 2, 3, 7, 11, 12, 13, 14, 15, 23, 28, 38, 44, 46, 63, 0};
constexpr int kSizeClassUnit = 32;
constexpr int kSizeClassLast = 17;
constexpr int kEffortText = 256;       // the effort text of the summary
constexpr int kSummaryNumber = 25;     // one formatted violation (24 characters)
constexpr int kNameBuffer = 1024;      // a row or column name
constexpr int kRefineOnOptimal = 8;    // REFINEOPS bit: refine every optimal simplex result
constexpr int kRefineTopLp = 1;        // REFINEOPS bit: refine an optimal top-level LP
constexpr int kDefaultAlgAuto = 1, kDefaultAlgDual = 2, kDefaultAlgPrimal = 3, kDefaultAlgBarrier = 4;
constexpr int kAlgAfterNetworkPrimal = 3;
constexpr int kNetworkBit = 8;
constexpr int kPricingDevex = 3;     // PRICINGALG of the clean-up when the user chose none

bool quiet(QLVOprob p) { return p->ca.issv.iquiet != 0; }
}  // namespace

int lp_size_class(int64_t n) {
    for (int i = 0; i < 16; ++i)
        if (n < kSizeClassUnit * static_cast<int64_t>(kSizeClassTable[i])) return i + 1;
    return kSizeClassLast;
}

void lp_summary_number(QLVOprob p, double value, char *buffer, int size) {
    double m = 0.0;
    int e = 0;
    tk_decompose_double(p, value, &m, &e);
    zq_utils4c_snprintf(buffer, static_cast<size_t>(std::min(size, kSummaryNumber)), "%.3fe%+01.2d", m, e);
}

void lp_max_unscaled_infeasibility(QLVOprob p) {
    const auto &ic = p->ca.icom;
    LpSol *s = lpsol_of(p);
    double worst = 0.0, scale = 0.0;
    auto visit = [&](int32_t k) {
        const int32_t st = p->a.mstatus_v[k];
        const double f = mat_scale_factor(st);
        const double x = s ? s->value[k] : 0.0;
        double v = 0.0;
        if ((st & kStatHasLower) && p->a.dlb_v[k] > x) v = (p->a.dlb_v[k] - x) * f;
        if ((st & kStatHasUpper) && p->a.dub_v[k] < x) v = (x - p->a.dub_v[k]) * f;
        worst = std::max(worst, v);
        scale = std::max(scale, f);
    };
    for (int32_t i = 1; i <= ic.nrow; ++i) visit(i);
    for (int32_t j = ic.kscol; j <= ic.nseq; ++j) visit(j);
    p->ca.dcom.maxuinf = worst;
    p->ca.dcom.maxcsf = scale == 0.0 ? 1.0 : scale;
}

void lp_status_from_letter(QLVOprob p, int *mode) {
    auto &ic = p->ca.icom;
    const bool top = *mode == kLpModeMax || *mode == kLpModeMin;
    switch (p->ca.ccom.qmstat) {
        case 'O':
            ic.lpstatus = kLpOptimal;
            if (top) {
                ic.mipstatus = std::max(ic.mipstatus, 2);
            } else if (*mode == kLpModeNode &&
                       (p->ca.dcom.lpobjval - p->search.currentCutoff) * p->ca.dcom.objsense >= 0) {
                ic.lpstatus = kLpCutoff;
            }
            break;
        case 'N':
            ic.lpstatus = kLpInfeasible;
            if (top) ic.mipstatus = std::max(ic.mipstatus, 2);
            break;
        case 'U':
            ic.lpstatus = kLpUnbounded;
            if (top) ic.mipstatus = std::max(ic.mipstatus, 2);
            break;
        case 'D': ic.lpstatus = kLpCutoffInDual; break;
        case 'S': ic.lpstatus = kLpUnsolved; break;
        default: ic.lpstatus = kLpUnfinished; break;
    }
}

namespace {
// The status messages of step 13.3 (letter changes happen also when quiet).
void status_messages(QLVOprob p, bool barrierFailed) {
    auto &ic = p->ca.icom;
    char &letter = p->ca.ccom.qmstat;
    auto say = [&](int id) {
        if (!quiet(p)) zq_Messaging_Raise(p, kModule, 0, 0, id);
    };
    if (barrierFailed) {
        say(MSG_UNFINISHED2);
        letter = 'Z';
        return;
    }
    switch (letter) {
        case 'O': say(MSG_OPTIMAL2); return;
        case 'U': {
            const int32_t j = ic.jcolp;
            const bool named = j > 0 && j <= ic.nseq && (j <= ic.nrow || j >= ic.kscol);
            if (named) {
                if (!quiet(p)) {
                    char name[kNameBuffer];
                    const char *text = prob_get_seq_name(p, j, 0, 1, name);
                    zq_Messaging_Raise(p, kModule, 0, 0, MSG_PROBUNBOUNDED, text ? text : "");
                }
            } else {
                say(MSG_DUALINFEASIBLE);
            }
            return;
        }
        default: break;
    }
    if (ic.itcnt >= p->ca.issv.lpiterlimit || ic.itcnt >= p->ca.issv.itrmax) {
        say(MSG_MAXITS);
        letter = 'Z';
        return;
    }
    switch (letter) {
        case 'S':
            say(MSG_BARUNSOLVED);
            letter = 'Z';
            break;
        case 'C':
            say(MSG_UNFINISHED2);
            letter = 'Z';
            break;
        case 'D': say(MSG_PROBCUTOFF); break;
        default: say(MSG_INFEASIBLE2); break;
    }
}

// Step 13.2: the solution header and, when asked, the solution file.
void solution_file_step(QLVOprob p, int pathStatus) {
    auto &ic = p->ca.icom;
    solhdr_fill_from_problem(p, 1);
    if ((p->ca.issv.ifmem & 4) || p->ca.issv.ifsolf != 1) return;
    if (ic.probstatus & (kPstateLpPresolved | kPstateMipPresolved)) {
        const int32_t keep = ic.probstatus;
        const int32_t jcolp = ic.jcolp;
        int status = 0;
        postsolve_run(p, 0, 1, &status);
        int stop = 0;
        simplex_iteration_log(p, 1, &stop);
        write_solution_file(p, 1);
        presolve_switch_problem(p, 0, 0, 0, &status);
        ic.probstatus = keep;
        ic.jcolp = jcolp;
        return;
    }
    if (pathStatus & kPathHasBasis) {
        if ((pathStatus & ~kPathHasBasis) == 0) zq_getsol(p);
        write_solution_file(p, 1);
    } else {
        write_solution_file(p, 0);
    }
}

// The primal from the current basis as the clean-up of an optimum: the
// user's pricing or devex, no perturbation, the problem's big-M state, and the
// final log line when the clean-up made no iteration on a log multiple.
int cleanup_with_primal(QLVOprob p) {
    auto &ic = p->ca.icom;
    auto &ss = p->ca.issv;
    const int pricing = ss.pricingalg, bigm = ss.bigmmethod;
    ss.bigmmethod = ic.iubigm;
    const int iters = ic.itcnt;
    p->ca.dssv.rpetrb = 0.0;
    solve_objective_factor_end(p);
    if (ss.pricingalg <= 0) ss.pricingalg = kPricingDevex;
    lp_run_primal(p);
    ss.pricingalg = pricing;
    ss.bigmmethod = bigm;
    if (p->ms.err.errorCode != 0) return p->ms.err.errorCode;
    if (ss.lplog != 0 && ic.itcnt == iters && iters > 0 && iters % ss.lplog == 0) {
        int stop = 0;
        simplex_iteration_log(p, 1, &stop);
    }
    return 0;
}

// An optimum within FEASTOL of the scaled problem can lie beyond it on the
// problem as given: the primal cleans it up unscaled, and the solution is
// taken afresh from its basis. 0, or the error code of the clean-up.
int cleanup_unscaled(QLVOprob p) {
    auto &ic = p->ca.icom;
    if (p->ca.ccom.qmstat != 'O' || !ic.ifscaled || ic.nqelem != 0 || ic.nqcelem != 0 ||
        p->ca.dcom.maxuinf <= p->ca.dssv.feastol || solve_unscale_for_solve(p) != 0)
        return 0;
    if (cleanup_with_primal(p) != 0) return p->ms.err.errorCode;
    if (solve_scale_for_solve(p) != 0) return p->ms.err.errorCode ? p->ms.err.errorCode : -1;
    ic.probstatus &= ~(kPstateSolutionCurrent | kPstateFactorOk);
    zq_getsol(p);
    lp_max_unscaled_infeasibility(p);
    return 0;
}
}  // namespace

void lp_solve_dispatch(QLVOprob p, int *mode) {
    auto &ic = p->ca.icom;
    auto &ss = p->ca.issv;
    if (!(ic.probstatus & kPstateWorkArrays) && mat_alloc_solver_arrays(p) != 0) {
        ic.forcedalgorithmselection = 0;
        return;
    }
    if (p->timer) detimer_reset(p->timer);
    p->ca.dcom.last_log_detime = 0.0;
    const int network = ic.indual & kNetworkBit;
    ic.indual &= ~kNetworkBit;
    const bool concurrent = *mode != kLpModeNode && ic.nqcelem == 0 && ic.nConcurrentThreads > 1;
    if (!concurrent) {
        if (ic.indual > 2) {
            ic.indual -= 3;
            ic.forcedalgorithmselection = 1;
        } else {
            switch (ss.defaultalg) {
                case kDefaultAlgPrimal: ic.indual = 0; break;
                case kDefaultAlgBarrier: ic.indual = 2; break;
                case kDefaultAlgAuto:
                    ic.indual = ic.nqelem > 0                                                 ? 2
                                : (network && ss.algafternetwork == kAlgAfterNetworkPrimal) ? 0
                                                                                              : 1;
                    break;
                default: ic.indual = 1; break;
            }
        }
        if (ic.nqcelem > 0) ic.indual = 2;
    }
    const double perturb = p->ca.dssv.rpetrb;
    int pathStatus = 0;
    if (concurrent) {
        ic.forcedalgorithmselection = 1;
        concurrent_solve(p, ic.nConcurrentThreads, ic.iConcurrentFlags, 0, &pathStatus);
    } else {
        ic.indual |= network;
        lp_solve_concurrent_thread(p, mode, &pathStatus);
    }
    if (p->ms.err.errorCode != 0) return;
    pathStatus &= ~kPathHasBasis;
    const int fullStatus = pathStatus;
    bool barrierFailed = false;
    if (pathStatus == kPathDone) goto finish;
    if (pathStatus == kPathBarrierFailed) {
        barrierFailed = true;
        goto messages;
    }
    if (*mode < kLpModeNode) {
        zq_getsol(p);
        lp_max_unscaled_infeasibility(p);
        // An optimum within FEASTOL of the scaled problem can lie beyond it
        // on the problem as given: the primal cleans it up unscaled, and the
        // solution is taken afresh from its basis.
        if (!(ic.probstatus & kPstateLpPresolved) && cleanup_unscaled(p) != 0) goto finish;
    }
    if (ic.probstatus & kPstateLpPresolved) {
        const char letter = p->ca.ccom.qmstat;
        const bool unfinished = letter == 'C' || letter == 'Z';
        if (ss.lppostsolve != 0 || unfinished) {
            // The original problem takes the solution and basis back; an
            // optimal one is finished by a warm simplex on the original, so
            // that duals, reduced costs and statuses are its own.
            ic.probstatus |= kPstateSolution;
            fire_internal_event(p, EVT_BEFORE_POSTSOLVE_NONMIP_SOLVED);
            zq_Messaging_Raise(p, kModule, 0, 0, MSG_UNCRUNCH);
            int status = 0;
            const int rc = postsolve_run(p, 1, 0, &status);
            if (rc != 0) mat_reset_slack_basis(p);
            if ((letter == 'O' || rc != 0) && ic.nqelem == 0 && ic.nqcelem == 0) {
                p->ca.dssv.rpetrb = 0.0;
                const int algorithm = ic.algorithm;  // the algorithm that solved the problem
                postsolve_final_simplex(p, mode);
                if (rc == 0) ic.algorithm = algorithm;
                if (p->ms.err.errorCode != 0) goto finish;
                zq_getsol(p);
                lp_max_unscaled_infeasibility(p);
                if (cleanup_unscaled(p) != 0) goto finish;
                if (rc == 0) ic.algorithm = algorithm;
            }
        }
        if (unfinished) {
            ic.lpstatus = kLpUnfinished;
            goto mark;
        }
    } else if (!(ic.probstatus & kPstateNoBasis) && *mode < kLpModeNode) {
        zq_getsol(p);
    }
    lp_status_from_letter(p, mode);
mark:
    ic.probstatus |= kPstateSolution;
    if (ic.probstatus & kPstateNoBasis) ic.probstatus |= kPstateSolutionCurrent;
messages:
    if (*mode == kLpModeNode) {
        if (ic.nqcelem != 0 && ic.lpstatus == kLpOptimal) {
            const double a = p->ca.dbar.dbpobj, b = p->ca.dbar.dbdobj;
            if (std::fabs(a - b) > std::max(100 * p->ca.dssv.optimalitytol, 0.1 * std::fabs(a + b))) {
                p->ca.ccom.qmstat = 'S';
                ic.lpstatus = kLpUnsolved;
            }
        }
        goto finish;
    }
    if (!barrierFailed) solution_file_step(p, fullStatus | (ic.probstatus & kPstateNoBasis ? 0 : kPathHasBasis));
    status_messages(p, barrierFailed);
finish:
    p->ca.dssv.rpetrb = perturb;
    ic.forcedalgorithmselection = 0;
}

int LPSolve(QLVOprob p, int *mode) {
    auto &ic = p->ca.icom;
    auto &ss = p->ca.issv;
    auto &dc = p->ca.dcom;
    if (ic.istate <= 0) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_NOPROBLEMINPUT);
        return p->ms.err.errorCode;
    }
    lp_solve_dispatch(p, mode);
    if (ss.lprefineiterlimit != 0) {
        const char letter = p->ca.ccom.qmstat;
        const bool refine = ((ss.refineops & kRefineOnOptimal) && letter == 'O') ||
                            ((ss.refineops & kRefineTopLp) && !(ic.probstatus & kPstateMipSearch) &&
                             ic.lpstatus == kLpOptimal);
        if (refine) {
            const int algorithm = ic.algorithm;
            double out = 0.0;
            const int rc = solref_refine_lp(p, 1, ss.lprefineiterlimit, dc.lpobjval, &out);
            ic.algorithm = algorithm;
            if (rc != 0) return rc;
        }
    }
    if (*mode != kLpModeNode && ic.lpstatus == kLpOptimal && (!(ic.probstatus & kPstateMipSearch) || ic.topnode == 1)) {
        lp_compute_violations(p);
        if (ss.iquiet == 1 || ss.lplog == 0) return 0;
        if (ss.ifmsg != 0 || ic.LastItopIteration != ic.itcnt) {
            int stop = 0;
            simplex_iteration_log(p, 1, &stop);
        }
        const char *solver = nullptr;
        switch (ic.algorithm) {
            case 3: solver = "Primal"; break;
            case 2: solver = "Dual"; break;
            case 4: solver = "Barrier"; break;
            case 5: solver = "Network simplex"; break;
            default: break;
        }
        if (solver) zq_Messaging_Raise(p, kModule, 0, 0, MSG_LPSUMMARY_SOLVER, solver);
        char effort[kEffortText];
        const int barIters = p->ca.ibar.nbiter;
        if (barIters <= 0)
            zq_utils4c_snprintf(effort, sizeof effort, "%i simplex iterations", ic.itcnt);
        else if (ic.itcnt + ic.itcnt_crossover > 0)
            zq_utils4c_snprintf(effort, sizeof effort, "%i barrier and %i simplex iterations", barIters,
                                ic.itcnt + ic.itcnt_crossover);
        else
            zq_utils4c_snprintf(effort, sizeof effort, "%i barrier iterations", barIters);
        int seconds = 0;
        zq_timget(p, &seconds);
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_LPSUMMARY_EFFORT, effort, seconds);
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_DISPLAYCSTRING, "");
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_LPSUMMARY_OBJECTIVE, dc.lpobjval);
        struct Line {
            int id;
            double abs, rel;
        } lines[] = {{MSG_LPSUMMARY_PRIMALFEASIBILITY, dc.maxabsprimalinfeas, dc.maxrelprimalinfeas},
                     {MSG_LPSUMMARY_DUALFEASIBILITY, dc.maxabsdualinfeas, dc.maxreldualinfeas},
                     {MSG_LPSUMMARY_COMPLEMENTARITY, dc.maxabscomplementarity, dc.maxrelcomplementarity}};
        for (const Line &l : lines) {
            char a[kSummaryNumber] = "0.0", r[kSummaryNumber] = "0.0";
            if (l.abs > 0) {
                lp_summary_number(p, l.abs, a, sizeof a);
                lp_summary_number(p, l.rel, r, sizeof r);
            }
            zq_Messaging_Raise(p, kModule, 0, 0, l.id, a, r);
        }
        const double ftol = p->ca.dssv.feastol, otol = p->ca.dssv.optimalitytol;
        if (ftol >= dc.maxabsprimalinfeas && otol >= dc.maxabsdualinfeas)
            zq_Messaging_Raise(p, kModule, 0, 0, MSG_LPSUMMARY_ALL_WITHIN);
        else if (ftol >= dc.maxrelprimalinfeas && otol >= dc.maxreldualinfeas)
            zq_Messaging_Raise(p, kModule, 0, 0, MSG_LPSUMMARY_ALL_WITHIN_RELATIVE);
    }
    return 0;
}

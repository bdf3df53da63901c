// primend: the primal end-of-pass decisions: what to do when pricing finds no
// entering candidate (end of a phase, perturbation removal, tolerance
// tightening, the final status, the stall test with its perturbation
// decision, the switch to the dual simplex) and at the refactorisation exit
// (pricing adaptation, perturbation after a run of small steps). Run inside primal_iterate. Owns nothing.
#include <algorithm>
#include <cmath>

#include "core/problem.h"
#include "simplex/dualdrv.h"
#include "simplex/perturb.h"
#include "simplex/ppricon.h"
#include "simplex/pricing_devex.h"
#include "simplex/pricing_se.h"
#include "simplex/primiter.h"
#include "solve/detimer.h"

namespace {

// Checks without progress the stall test allows.
constexpr int32_t kStallChecks = 10;
// Weight of the perturbation test by strategy.
constexpr double kWeightDevex = 10.0;
constexpr double kWeightList = 1.0;
// Tightening of FEASTOL after a removal that left infeasibilities.
constexpr double kTightenFactor = 0.25;
constexpr double kTightenShare = 0.04;
constexpr double kTightenCap = 1e-6;
constexpr double kZpetrbShare = 0.1;
// itstat bits: set by the end-of-pass decisions (a tightening or the dual
// switch), the dual simplex has run from here, the dual switch is not allowed.
constexpr int32_t kItstatTightened = 0x8;
constexpr int32_t kItstatDualRun = 0x2;
constexpr int32_t kItstatNoDual = 0x1;
// The dual switch: largest sum of infeasibilities a perturbation removal may
// leave, the ALGORITHM of a primal run and the timer state of the primal.
constexpr double kDualSwitchSumInf = 100.0;
constexpr int32_t kAlgorithmPrimal = 3;
constexpr int kTimerPrimal = 1;
// Error code of a failed hand-over.
constexpr int32_t kErrorCode = 32;
// Answers a run may withhold to price rejected candidates again.
constexpr int32_t kFinalRetries = 5;
// Largest number of perturbations in one run.
constexpr int32_t kMaxPerturbations = 7;

// Thresholds of primal_should_perturb by columns against rows (from the top).
struct ShapeRow {
    double mult;       // d > mult x e
    double feasible;   // threshold when ninf = 0
    double infeasible; // threshold otherwise
};
constexpr ShapeRow kShapes[] = {{50, 0.95, 0.95}, {30, 0.9, 0.95}, {10, 0.85, 0.95}, {8, 0.8, 0.9},
                                {5, 0.7, 0.85},  {4, 0.7, 0.8},   {3, 0.7, 0.75},  {2, 0.65, 0.7},
                                {1, 0.6, 0.65},  {0, 0.4, 0.6}};

PassNext final_decision(PrimalLp *lp, bool check_refactor) {
    if (lp->ifsndj > 0 && lp->final_retries < kFinalRetries) {
        // Candidates rejected on numerical grounds may still be attractive:
        // no answer is given before they were priced again on fresh duals.
        lp->final_retries++;
        lp->istate = 3;
        lp->ps.reject_pause = 0;
        simplex_release_rejected(lp);
        return lp->itsinv > 0 ? PassNext::RefactorExit : PassNext::RecomputeDuals;
    }
    lp->istate = 3;
    // The answer is given on a fresh factorisation (REFACTOR > 0 asks for it
    // after INVERTMIN updates; any update at all is enough otherwise).
    const int32_t age = lp->c.refactor > 0 ? lp->c.invertmin : 0;
    if (check_refactor && lp->itsinv > age) return PassNext::RefactorExit;
    if (lp->ninf == 0)
        lp->qmstat = 'O';
    else if (lp->iubigm) {
        lp->iubigm = 0;
        return PassNext::RefactorExit;
    } else
        lp->qmstat = 'N';
    lp->istate = 4;
    return PassNext::Finished;
}

PassNext end_of_removal(PrimalLp *lp) {
    if (lp->istate <= 2) {
        simplex_release_rejected(lp);
        return PassNext::RecomputeDuals;
    }
    return final_decision(lp, true);
}

// The switch to the dual simplex: the basis goes to the problem's simplex
// record, the dual runs from it as a clean-up (minus the mode magnitude) and
// the primal goes on from the basis it leaves.
PassNext dual_switch(PrimalLp *lp, int32_t m) {
    QLVOprob p = lp->owner;
    PrimalPricing &ps = lp->ps;
    auto &ic = p->ca.icom;
    auto &dc = p->ca.dcom;
    lp->itstat |= kItstatTightened;
    const bool listLike = ps.strategy == kPriceList || ps.strategy == kPricePartial;
    const double keepTolri = dc.dtolri;
    if (listLike) dc.dtolri = std::max(dc.dtolri, p->ca.dssv.zsp001);
    ps.reject_pause = 0;
    primal_unbind_record(lp);
    ic.itcnt = lp->itcnt;
    int dualMode = -m, out = 0;
    dual_simplex(p, &dualMode, &out);
    ps.weight_flags &= ~1u;
    const char letter = p->ca.ccom.qmstat;
    if (letter == 'O' || letter == 'I') {
        ic.algorithm = kAlgorithmPrimal;
        detimer_set_state(p->timer, 0, kTimerPrimal);
    }
    lp->itstat |= kItstatDualRun;
    lp->itcnt = ic.itcnt;
    // The dual left its final basis in the record (bound afresh by it): the
    // view follows, keeping its own tolerances, with fresh weights.
    if (p->ms.err.errorCode != 0 || primal_bind_record(p, lp, true, false) != 0) {
        lp->error_code = p->ms.err.errorCode ? p->ms.err.errorCode : kErrorCode;
        lp->qmstat = letter;
        lp->istate = 4;
        return PassNext::Finished;
    }
    for (int32_t s = 1; s <= lp->nseq; ++s) lp->primal_weights[s] = 1.0;
    simplex_repair_basis_header(lp);
    basis_invert(lp);
    if (lp->error_code) {
        lp->istate = 4;
        return PassNext::Finished;
    }
    simplex_recompute_primal(lp);
    if (ic.nnegdj) lp->istate = 2;
    simplex_mark_primal_infeasibilities(lp);
    if (listLike) dc.dtolri = keepTolri;
    lp->indual = 0;
    lp->nstick = 0;
    lp->dsmsav = kPlusInf;
    if (ps.strategy == kPriceDevex) zq_reset(lp);
    if (ps.strategy == kPriceSteepest) steepest_edge_reset(lp);
    if (out == 0 && lp->ninf == 0) return end_of_removal(lp);
    lp->istate = 2;
    return lp->itsinv > lp->c.invertmin ? PassNext::Return : PassNext::Restart;
}

PassNext after_removal(PrimalLp *lp, int32_t m) {
    const bool feasibleBefore = lp->ninf == 0;
    lp->istate = 2;
    simplex_remove_perturbation(lp);
    if (lp->istate == 4) return final_decision(lp, false);
    if (lp->ninf > 0) {
        if (lp->ifsndj == 0 && feasibleBefore && !(lp->itstat & (kItstatDualRun | kItstatNoDual)) &&
            lp->sumprimalinf < kDualSwitchSumInf && (lp->c.autoperturb || lp->run_mode > 0) &&
            lp->c.primalunshift == 0 && primal_record_ready(lp))
            return dual_switch(lp, m);
        if (lp->c.feastol > kTightenShare * std::min(kTightenCap, lp->ztlzes)) {
            lp->c.feastol *= kTightenFactor;
            lp->c.zpetrb = lp->c.feastol * kZpetrbShare;
            simplex_mark_primal_infeasibilities(lp);
        }
        lp->itstat |= kItstatTightened;
    }
    return end_of_removal(lp);
}

PassNext stall_test(PrimalLp *lp) {
    PrimalPricing &ps = lp->ps;
    const bool improved = lp->sumprimalinf < ps.best_suminf ||
                          (lp->sumprimalinf == ps.best_suminf && lp->lpobjval < ps.best_objective);
    ps.stall_count = improved ? 0 : ps.stall_count + 1;
    if (ps.stall_count <= kStallChecks) {
        ps.best_suminf = std::min(ps.best_suminf, lp->sumprimalinf);
        if (lp->sumprimalinf == 0.0) ps.best_objective = std::min(ps.best_objective, lp->lpobjval);
        return PassNext::Return;
    }
    if (primal_should_perturb(lp)) {
        if (lp->ninf == 0)
            simplex_perturb_basics(lp);
        else
            simplex_perturb_columns(lp);
        ps.stall_count--;
        return PassNext::Return;
    }
    return final_decision(lp, false);
}

}  // namespace

PassNext primal_no_candidate(PrimalLp *lp, int32_t m) {
    if (lp->ifsndj > 0 && lp->itsinv > lp->c.invertmin) return stall_test(lp);
    const double w = (lp->ps.strategy == kPriceDevex || lp->ps.strategy == kPriceSteepest) ? kWeightDevex : kWeightList;
    if (lp->ninf > 0 && lp->ipetst == 1) {
        if (w * lp->nrow * lp->dptrbd > lp->sumprimalinf) {
            simplex_adjust_perturbation(lp);
            return PassNext::RecomputeDuals;
        }
        if (lp->iubigm) return primal_enlarge_bigm(lp);  // big-M phase 1
        return after_removal(lp, m);
    }
    if (lp->ninf > 0 && lp->iubigm) return primal_enlarge_bigm(lp);  // big-M phase 1
    if (lp->ipetst != 0 || (lp->istate <= 2 && lp->ishift != 0) ||
        (lp->ztlzes > lp->c.feastol && lp->sumprimalinf <= lp->ninf * lp->ztlzes))
        return after_removal(lp, m);
    if (lp->ifsndj == 0 || lp->istate > 2) return final_decision(lp, true);
    lp->istate = 3;
    lp->ps.reject_pause = 0;
    simplex_release_rejected(lp);
    return PassNext::RecomputeDuals;
}

int primal_should_perturb(PrimalLp *lp) {
    if (lp->ipetst >= kMaxPerturbations) return 0;
    int stall = 0;
    const int32_t l_etas = lp->factor ? lp->factor->n_l_etas : 0, r_etas = lp->factor ? lp->factor->n_r_etas : 0;
    if (3 * lp->nstick > 4 * (lp->nbscol - lp->lbscol) || 25 * (lp->nstick + lp->lbscol - lp->nbscol) > lp->itsinv ||
        (lp->nstick >= l_etas && lp->nstick >= r_etas))
        stall = 1;
    const double e = lp->nrow, d = lp->nseq - lp->kscol + 1, c = lp->ps.avg_column_count;
    for (const ShapeRow &row : kShapes)
        if (d > row.mult * e || row.mult == 0) {
            const double t = lp->ninf == 0 ? row.feasible : row.infeasible;
            if (c > t * e) return 1;
            break;
        }
    return stall;
}

void primal_refactor_exit(PrimalLp *lp) {
    if (lp->c.pricingalg == 0 && lp->ps.strategy == kPricePartial) pricing_review(lp);
    if (primal_refactor_bigm(lp)) return;  // big-M phase 1
    if (lp->c.autoperturb && lp->nstick >= lp->itsinv && lp->itsinv > 0) {
        if (primal_should_perturb(lp)) {
            if (lp->ninf == 0)
                simplex_perturb_basics(lp);
            else
                simplex_perturb_columns(lp);
        }
    }
}

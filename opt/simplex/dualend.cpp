// dualend: the end of a dual simplex run (see dualend.h).
#include "simplex/dualend.h"

#include <cstdlib>

#include "core/problem.h"
#include "simplex/dualdrv.h"
#include "simplex/dualinit.h"
#include "simplex/dualprice.h"
#include "simplex/primal.h"
#include "simplex/simplex_run.h"
#include "simplex/simplex_work.h"
#include "simplex/spxcore.h"
#include "solve/detimer.h"

namespace {
// The primal clean-up: its perturbation size as a share of FEASTOL, its
// pricing (devex), the itstat bit it sets, the ALGORITHM and timer state of
// a dual run and the DUALSTRATEGY bit that asks for the final duals instead.
constexpr double kCleanupZpetrbShare = 0.1;
constexpr int32_t kCleanupPricing = 1;
constexpr int32_t kItstatEndOfPass = 0x8;
constexpr int32_t kAlgorithmDual = 2;
constexpr int kTimerDual = 2;
constexpr int32_t kDualStrategyNoCleanup = 0x2;
// DUALSTRATEGY bits of the longer run loop: with any of them the
// refactorisation count R of the loop counts as 1 while it is at most
// kLongLoopCount; the primal clean-up follows from kCleanupRefactors on.
constexpr int32_t kDualStrategyLongLoop = 0x38;
constexpr int32_t kLongLoopCount = 10;
constexpr int32_t kCleanupRefactors = 3;
// The run mode of a reoptimisation (keeps its artificial bounds) and istate
// of a finished run.
constexpr int kModeReopt = 3;
constexpr int32_t kIstateFinished = 4;

// True when a column rests nonbasic at a bound the dual made up: removing the
// artificial bounds leaves it held at that value, a shift only the primal
// clean-up takes out.
bool rests_on_fake_bound(QLVOprob p) {
    SimplexWork *w = simplex_work(p);
    DualCommon *d = w->dual;
    if (!d || !p->ca.icom.fakebounds || d->fakeTouched.size() < static_cast<size_t>(w->nseq) + 1) return false;
    for (int32_t j = w->kscol; j <= w->nseq; ++j) {
        if (!d->fakeTouched[j]) continue;
        const int32_t k = w->mckey[j];
        if (k & (kVsBasic | kVsAtValue)) continue;
        if ((k & kVsAtUpper) ? !(k & kVsOwnUpper) : !(k & kVsOwnLower)) return true;
    }
    return false;
}

// The clean-up of a shifted or perturbed optimum by the primal simplex, run
// under its own pricing and perturbation settings; the user's controls come
// back unchanged.
void primal_cleanup(QLVOprob p, const int *mode, int32_t oldPetst, void (*final_duals)(QLVOprob)) {
    auto &ic = p->ca.icom;
    auto &ss = p->ca.issv;
    auto &ds = p->ca.dssv;
    const int32_t keepPricing = ss.pricingalg;
    const double keepZpetrb = ds.zpetrb;
    ds.zpetrb = kCleanupZpetrbShare * ds.feastol;
    ic.ipetst = 0;
    ic.ishift = 0;
    ss.pricingalg = kCleanupPricing;
    ic.itstat |= kItstatEndOfPass;
    if (ic.crossoverdualperturbed) {
        ss.pricingalg = keepPricing;
        ds.zpetrb = keepZpetrb;
        ic.istate = kIstateFinished;
        return;
    }
    int32_t primalMode = -std::abs(*mode);
    primal_simplex(p, &primalMode);
    const char letter = p->ca.ccom.qmstat;
    if (letter == 'O' || letter == 'I') {
        ic.algorithm = kAlgorithmDual;
        if (p->timer) detimer_set_state(p->timer, 0, kTimerDual);
    }
    ss.pricingalg = keepPricing;
    ds.zpetrb = keepZpetrb;
    const int32_t lplog = ss.lplog;
    if (oldPetst && lplog != 0 && ic.itcnt % lplog == 0) {
        int stop = 0;
        simplex_iteration_log(p, 1, &stop);
    }
    // The record follows the primal's final basis: refactorise, basic values
    // and duals afresh (the objective comes from the end-of-run step).
    if (p->ms.err.errorCode != 0) return;
    basis_invert(p);
    if (simplex_work(p)->lu.error_code != 0) return;
    simplex_recompute_primal(p);
    final_duals(p);
}

}  // namespace

void dual_end_run(QLVOprob p, int *mode, void (*final_duals)(QLVOprob)) {
    auto &ic = p->ca.icom;
    dual_release_parallel(p);
    const bool reopt = std::abs(*mode) == kModeReopt;
    const bool onFakeBound = !reopt && rests_on_fake_bound(p);
    // Unbounded found against artificial bounds: the primal takes the basis
    // on, so that the answer reads as its own (the ray's entering column, no
    // values at widened bounds).
    const bool unboundedOnFake = !reopt && *mode > 0 && ic.fakebounds && p->ca.ccom.qmstat == 'U';
    if (!reopt) dual_remove_fake_bounds(p);
    // No reported value of a finished run rests on a made-up bound; a run
    // stopped by a limit keeps its columns there, for the next run to take
    // them back to their bounds and go on.
    const char letter = p->ca.ccom.qmstat;
    if (letter != 'Z' && letter != 'C') dual_move_off_fake_values(p);
    else if (DualCommon *d = simplex_work(p)->dual) d->fakeHeld.clear();
    const int32_t oldPetst = ic.ipetst;
    const bool costsChanged = ic.ishift != 0 || oldPetst != 0 || onFakeBound;
    dual_remove_perturbation(p);
    const bool finalDuals = !unboundedOnFake && dual_end_wants_final_duals(p, *mode, costsChanged);
    if (finalDuals)
        final_duals(p);
    else
        primal_cleanup(p, mode, oldPetst, final_duals);
    simplex_finish_run(p, mode);
    ic.ipetst = 0;
    ic.indual = 0;
    // Stopped at the cutoff: the objective the cutoff test saw.
    if (p->ca.ccom.qmstat == 'D') p->ca.dcom.lpobjval = p->ca.dcom.dobjnw;
}

bool dual_end_wants_final_duals(QLVOprob p, int mode, bool costsChanged) {
    if (mode <= 0) return true;
    const int32_t strategy = p->ca.issv.dualstrategy;
    const DualCommon *d = simplex_work(p)->dual;
    int32_t r = d ? d->nRefactorFeasible : 0;
    if ((strategy & kDualStrategyLongLoop) && r <= kLongLoopCount) r = 1;
    const char letter = p->ca.ccom.qmstat;
    // A run stopped by a limit, the cutoff or a stop request keeps its
    // result: the clean-up would only run on past the stop.
    const bool stopped = letter == 'C' || letter == 'Z' || letter == 'D';
    if (r >= kCleanupRefactors && !stopped) return false;
    return letter != 'O' || !costsChanged || (strategy & kDualStrategyNoCleanup);
}

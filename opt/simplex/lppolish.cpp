// lppolish: LP polish (see lppolish.h).
#include "simplex/lppolish.h"

namespace {

// Success rate below which polishing stops (unless POLISHSTRATEGY bit 0x4).
constexpr double kMinSuccess = 0.001;

void clear_marks(PrimalLp *lp) {
    for (int32_t s = 1; s <= lp->nseq; ++s) lp->mckey[s] &= ~kStPolish;
}

}  // namespace

void lp_polish_solution(PrimalLp *lp, int32_t budget, int32_t option) {
    if (lp->mip_degeneracy_class == 0) return;
    const int32_t p = lp->c.polishstrategy;
    if (!lp->topnode && !(p & kPolishAwayFromTop)) return;
    PrimalPricing &ps = lp->ps;
    const int32_t improving = ps.polish_improving, rejected = ps.polish_rejected;
    if (!(p & kPolishAlways) && (improving + 1.0) / (rejected + 1.0) < kMinSuccess) return;
    ps.polish_budget = budget;
    ps.polish_option = option;
    ps.polish_improving = ps.polish_rejected = 0;
    clear_marks(lp);
    int32_t mode = kPrimalModePolish;
    primal_run(lp, &mode);
    clear_marks(lp);
    ps.polish_improving += improving;
    ps.polish_rejected += rejected;
    // The node LP is solved again from the polished basis.
    int32_t resolve = -3;
    primal_run(lp, &resolve);
}

// pricing_polish: polish pricing and the polish acceptance test (see the
// header).
#include "simplex/pricing_polish.h"

#include <cmath>

#include "simplex/pricing_devex.h"

namespace {

// Sequences a polish column scan skips: basic, fixed, rejected, work-fixed.
constexpr int32_t kPolishSkip = 0x832;
// "No candidate yet" entry count of the polish choice.
constexpr int32_t kNoCount = 2147483647;

}  // namespace

int polish_fractional(const PrimalLp *lp, int32_t j, double x) {
    const int32_t st = lp->mckey[j];
    const double tol = lp->c.miptol;
    if (st & (kStInteger | kStBinary)) return std::fabs(std::floor(x + 0.5) - x) > tol ? 1 : 0;
    if (st & kStSemi) {
        const double lim = static_cast<size_t>(j) < lp->semi_limit.size() ? lp->semi_limit[j] : 0.0;
        return (tol < x && x < lim - tol) ? 1 : 0;
    }
    return 0;
}

void primal_polish_pricing(PrimalLp *lp) {
    const double c = lp->c.optimalitytol;
    lp->nnegdj = lp->jcolp = lp->ifinub = 0;
    const bool f = lp->iubigm || lp->ninf == 0;
    if (lp->ps.polish_budget <= 0) return;
    int32_t best = kNoCount;
    if (lp->nlgrow)
        for (int32_t i = 1; i <= lp->nrow; ++i) {
            int32_t &st = lp->mckey[i];
            // Basic slacks (reduced cost 0) are no candidates: they cannot enter.
            if (st & (kStPolish | kStBasic)) continue;
            if (std::fabs(lp->reduced_costs[i]) < c) {
                lp->jcolp = i;
                best = 1;
            } else
                st |= kStPolish;
        }
    for (int32_t j = lp->kscol; j <= lp->nseq; ++j) {
        int32_t &st = lp->mckey[j];
        if (st & (kStPolish | kPolishSkip)) continue;
        const double d = price_column_from_duals(lp, j, f);
        lp->reduced_costs[j] = d;
        if (std::fabs(d) < c) {
            if (lp->col_count[j] < best) {
                lp->jcolp = j;
                best = lp->col_count[j];
            }
        } else
            st |= kStPolish;
    }
    lp->candidate_chain[0] = lp->nseq + 1;
    lp->nnegdj = 1;
    if (lp->jcolp) {
        lp->ddjin = lp->reduced_costs[lp->jcolp];
        if (lp->mckey[lp->jcolp] & kStAtUpper) {
            lp->ifinub = 1;
            lp->ddjin = -lp->ddjin;
        }
        lp->ddjchg = -lp->ddjin;
        lp->ps.polish_budget--;
    }
}

void polish_step_check(PrimalLp *lp, int *code) {
    const int32_t q = lp->jcolp, r = lp->irowp;
    if (r <= 0) {
        *code = kPolishRefused;
        lp->ps.polish_rejected++;
        return;
    }
    const double b = lp->ifouub ? lp->dbdme[lp->jout] : lp->dlbme[lp->jout];
    const double theta = (lp->basic_values[r] - b) / lp->y[r];  // along the direction of travel
    if (theta == 0.0) {
        *code = kPolishRefused;
        lp->ps.polish_rejected++;
        return;
    }
    const double xq = simplex_nonbasic_value(lp, q) + (lp->ifinub ? -theta : theta);
    int before = 0, after = 0;
    for (int32_t k = 1; k <= lp->lu.nspare; ++k) {
        const int32_t i = lp->mspare[k];
        const int32_t bseq = lp->basis_header[i];
        const double old = lp->basic_values[i];
        before += polish_fractional(lp, bseq, old);
        after += i == r ? polish_fractional(lp, q, xq) : polish_fractional(lp, bseq, old - theta * lp->y[i]);
    }
    if (after < before) {
        lp->ps.polish_improving++;
        return;
    }
    *code = kPolishRefused;
    lp->ps.polish_rejected++;
}

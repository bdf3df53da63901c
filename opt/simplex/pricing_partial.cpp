// pricing_partial: partial pricing (see pricing_partial.h).
#include "simplex/pricing_partial.h"

#include <cmath>

#include "simplex/pricing_devex.h"

namespace {

// Section-size table: the first bound that exceeds n = columns - 1 gives the
// multiplier of PPFACTOR; beyond the last bound the last multiplier.
constexpr int32_t kSectionBounds[] = {100, 500, 1000, 2000, 5000, 10000, 15000, 20000, 25000, 30000, 100000000};
constexpr double kSectionMultipliers[] = {5, 10, 15, 20, 30, 60, 90, 120, 150, 200, 250};
constexpr double kLastMultiplier = 250;
// Bounds of the target size.
constexpr double kTargetMin = 2.0;
constexpr int32_t kTargetMax = 4999;
// Mask of a scan: never priced or already listed.
constexpr int32_t kScanMask = kStNoPrice | kStListed;
// Weight kept by the section-ratio average.
constexpr double kRatioKeep = 0.99;

bool costs_on(const PrimalLp *lp) { return lp->iubigm || lp->ninf == 0; }

double reduced_cost(PrimalLp *lp, int32_t j) {
    if (j <= lp->nrow) return lp->reduced_costs[j];
    return price_column_from_duals(lp, j, costs_on(lp));
}

// Chooses the best listed entry (re-tested on its stored value) and removes it.
void choose_and_remove(PrimalLp *lp) {
    const double tol = lp->c.optimalitytol;
    double best = 0.0;
    int32_t bp = 0;
    for (int32_t p = 1; p <= lp->ps.list_count; ++p) {
        const int32_t j = lp->candidate_list[p];
        const double d = lp->candidate_values[p];
        const double v = price_candidate_value(lp->mckey[j], d, tol);
        if (v == 0.0 || (lp->mckey[j] & kStNoPrice)) continue;
        const double pr = v / lp->ps.price_scale[j];
        if (pr < best) {
            best = pr;
            bp = p;
        }
    }
    lp->jcolp = 0;
    lp->ifinub = 0;
    lp->ddjin = 0.0;
    lp->nnegdj = lp->ps.list_count;
    lp->ps.best_pos = bp;
    if (!bp) return;
    const int32_t j = lp->candidate_list[bp];
    lp->reduced_costs[j] = lp->candidate_values[bp];
    lp->jcolp = j;
    price_result(lp);
    lp->mckey[j] &= ~kStListed;
    const int32_t last = lp->ps.list_count--;
    lp->candidate_list[bp] = lp->candidate_list[last];
    lp->candidate_values[bp] = lp->candidate_values[last];
}

// Re-prices the listed entries from the duals; drops those no longer attractive.
void refresh(PrimalLp *lp) {
    const double tol = lp->c.optimalitytol;
    int32_t w = 0;
    for (int32_t p = 1; p <= lp->ps.list_count; ++p) {
        const int32_t j = lp->candidate_list[p];
        lp->mckey[j] &= ~kStListed;
        if (lp->mckey[j] & kStNoPrice) continue;
        const double d = reduced_cost(lp, j);
        if (price_candidate_value(lp->mckey[j], d, tol) == 0.0) continue;
        ++w;
        lp->candidate_list[w] = j;
        lp->candidate_values[w] = d;
        lp->mckey[j] |= kStListed;
    }
    lp->ps.list_count = w;
}

}  // namespace

void partial_pricing_setup(PrimalLp *lp) {
    PrimalPricing &ps = lp->ps;
    const int32_t n = lp->nseq - lp->kscol;
    double m = kLastMultiplier;
    for (size_t k = 0; k < sizeof kSectionBounds / sizeof kSectionBounds[0]; ++k)
        if (n < kSectionBounds[k]) {
            m = kSectionMultipliers[k];
            break;
        }
    double t = m * lp->c.ppfactor;
    if (t < kTargetMin) t = kTargetMin;
    ps.target_size = t >= kTargetMax ? kTargetMax : static_cast<int32_t>(t);
    ps.list_capacity = lp->nseq;
    ps.section_count = n / ps.target_size;
    if (ps.section_count < 1) ps.section_count = 1;
    ps.current_section = 1;
}

void partial_pricing_scan(PrimalLp *lp) {
    PrimalPricing &ps = lp->ps;
    const double tol = lp->c.optimalitytol;
    const int32_t sc = ps.section_count;
    int32_t i = 0;
    for (i = 1; i <= sc; ++i) {
        const int32_t s = ps.current_section;
        int32_t j = lp->kscol + s - 1;
        for (; j <= lp->nseq; j += sc) {
            if (lp->mckey[j] & kScanMask) continue;
            ps.examined++;
            const double d = reduced_cost(lp, j);
            if (price_candidate_value(lp->mckey[j], d, tol) == 0.0) continue;
            if (ps.list_count >= ps.list_capacity) break;
            ps.list_count++;
            lp->candidate_list[ps.list_count] = j;
            lp->candidate_values[ps.list_count] = d;
            lp->mckey[j] |= kStListed;
        }
        for (int32_t r = j - lp->nseq; lp->nlgrow && r >= 1 && r <= lp->nrow; r += sc) {
            if (lp->mckey[r] & kScanMask) continue;
            ps.examined++;
            const double d = lp->reduced_costs[r];
            if (price_candidate_value(lp->mckey[r], d, tol) == 0.0) continue;
            if (ps.list_count >= ps.list_capacity) break;
            ps.list_count++;
            lp->candidate_list[ps.list_count] = r;
            lp->candidate_values[ps.list_count] = d;
            lp->mckey[r] |= kStListed;
        }
        ps.current_section = s + 1 > sc ? 1 : s + 1;
        if (ps.list_count >= ps.target_size) break;
    }
    if (i > sc) i = sc;
    ps.section_ratio = (99.0 * ps.section_ratio + static_cast<double>(i) / sc) / 100.0;
}

void partial_pricing_full(PrimalLp *lp) {
    refresh(lp);
    partial_pricing_scan(lp);
    choose_and_remove(lp);
    if (!lp->jcolp && lp->ps.section_count > 1) {
        partial_pricing_scan(lp);
        choose_and_remove(lp);
    }
}

void partial_pricing_after_pivot(PrimalLp *lp) {
    const double *y = lp->y.data();
    for (int32_t k = 1; k <= lp->lu.nspare; ++k) {
        const int32_t i = lp->mspare[k];
        lp->reduced_costs[i] += y[i];
    }
    refresh(lp);
    if (lp->ps.list_count < lp->ps.target_size) partial_pricing_scan(lp);
    choose_and_remove(lp);
    if (!lp->jcolp) {
        partial_pricing_scan(lp);
        choose_and_remove(lp);
    }
    lp->ps.section_ratio *= kRatioKeep;
}

void partial_pricing_choose(PrimalLp *lp) {
    choose_and_remove(lp);
    if (!lp->jcolp) {
        partial_pricing_scan(lp);
        choose_and_remove(lp);
    }
}

// pricing_devex: devex pricing of the primal simplex and its reference
// framework (reset and the entering weight check).
//
// Chooses among the attractive nonbasic sequences the one with the largest
// |d| / (weight x price_scale); after a pivot updates reduced costs and
// weights from the pivot row (change of the duals in y) column by column or
// row by row, and keeps a chain of the attractive candidates for a re-choice
// after a rejection. Results in jcolp (0 none), ddjin (negative when
// attractive), ifinub, ddjchg, nnegdj. Callers: the primal iteration, the
// pricing control. Owns nothing (weights live in the view).
#pragma once
#include "simplex/primal.h"

void devex_pricing_full(PrimalLp *lp);
void devex_pricing(PrimalLp *lp);
void devex_pricing_rowwise(PrimalLp *lp);
void devex_pricing_chain(PrimalLp *lp);
void devex_update_weights(PrimalLp *lp);
// Resets the reference weights to 1 (devex only; counts every call that is
// not already at the reset state).
void zq_reset(PrimalLp *lp);
// dphsfq = the true weight of the entering column in y; resets on failure.
void devex_entering_weight(PrimalLp *lp);

// The candidate rule shared by the strategies: v < 0 for an attractive
// reduced cost d of a sequence with status st, 0 when not a candidate.
inline double price_candidate_value(int32_t st, double d, double tol) {
    if (st & kStAtUpper) return d >= tol ? -d : 0.0;
    if (d < -tol) return d;
    if ((st & kStAtValue) && d >= tol) return -d;
    return 0.0;
}
// Reduced cost of column j from the duals held in the rows of reduced_costs.
inline double price_column_from_duals(const PrimalLp *lp, int32_t j, bool costs) {
    double d = costs ? lp->work_costs[j] : 0.0;
    const int64_t e = lp->col_start[j] + lp->col_count[j];
    for (int64_t k = lp->col_start[j]; k < e; ++k) d += lp->value[k] * lp->reduced_costs[lp->row_index[k]];
    return d;
}
// The dot product of column j (or slack j) with a dense row vector.
inline double column_dot(const PrimalLp *lp, int32_t j, const double *v) {
    if (j <= lp->nrow) return v[j];
    double d = 0.0;
    const int64_t e = lp->col_start[j] + lp->col_count[j];
    for (int64_t k = lp->col_start[j]; k < e; ++k) d += lp->value[k] * v[lp->row_index[k]];
    return d;
}
// Sets ddjin / ifinub / ddjchg for the chosen sequence.
inline void price_result(PrimalLp *lp) {
    lp->ifinub = 0;
    if (!lp->jcolp) {
        lp->ddjin = 0.0;
        return;
    }
    lp->ddjin = lp->reduced_costs[lp->jcolp];
    lp->ddjchg = -lp->ddjin;
    if (lp->mckey[lp->jcolp] & kStAtUpper) {
        lp->ifinub = 1;
        lp->ddjin = -lp->ddjin;
    }
}

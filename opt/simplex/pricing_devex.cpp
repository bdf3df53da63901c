// pricing_devex: devex pricing and its reference framework (see the header).
#include "simplex/pricing_devex.h"

#include <cmath>

namespace {

// The larger of two values (no NaN handling needed here).
inline double fmax2(double a, double b) { return a > b ? a : b; }

// Bit of weight_flags: the weights are at their reset value.
constexpr uint32_t kWeightsFresh = 0x1;

struct Chooser {
    PrimalLp *lp;
    double best = 0.0;
    int32_t prev = 0;  // last chained candidate (0: the chain head)
    double tol;
    explicit Chooser(PrimalLp *p) : lp(p), tol(p->c.optimalitytol) {
        lp->jcolp = 0;
        lp->ifinub = 0;
        lp->nnegdj = 0;
    }
    // Tests sequence j with reduced cost d; chains and compares a candidate.
    inline bool test(int32_t j, double d) {
        const double v = price_candidate_value(lp->mckey[j], d, tol);
        if (v == 0.0) return false;
        lp->nnegdj++;
        lp->candidate_chain[prev] = j;
        prev = j;
        const double w = lp->primal_weights[j], s = lp->ps.price_scale[j];
        if (best * w * s > v) {
            lp->jcolp = j;
            best = v / w / s;
        }
        return true;
    }
    void close() { lp->candidate_chain[prev] = lp->nseq + 1; }
};

inline double weight_factor(const PrimalLp *lp) {
    if (lp->ps.strategy != kPriceDevex) return 0.0;  // list pricing keeps unit weights
    return std::fabs(lp->ddjin) < lp->c.ztoldj ? 0.0 : lp->dphsfq / lp->ddjin;
}

}  // namespace

void devex_pricing_full(PrimalLp *lp) {
    Chooser ch(lp);
    if (lp->nlgrow)
        for (int32_t i = 1; i <= lp->nrow; ++i)
            if (!(lp->mckey[i] & kStNoPrice)) ch.test(i, lp->reduced_costs[i]);
    const bool costs = lp->iubigm || lp->ninf == 0;
    for (int32_t j = lp->kscol; j <= lp->nseq; ++j) {
        if (lp->mckey[j] & kStNoPrice) continue;
        const double d = price_column_from_duals(lp, j, costs);
        lp->reduced_costs[j] = d;
        ch.test(j, d);
    }
    ch.close();
    price_result(lp);
    lp->ps.weight_flags &= ~kWeightsFresh;
}

void devex_pricing(PrimalLp *lp) {
    const double e = weight_factor(lp);
    lp->ddjin = 0.0;
    Chooser ch(lp);
    const double *y = lp->y.data();
    double achosen = 0.0;
    uint64_t w_rows = 0, w_cols = 0, w_entries = 0, w_changed = 0;  // work counts
    if (lp->nlgrow)
        for (int32_t i = 1; i <= lp->nrow; ++i) {
            if (lp->mckey[i] & kStNoPrice) continue;
            ++w_rows;
            const double a = y[i];
            if (a != 0.0) {
                lp->primal_weights[i] = fmax2(lp->primal_weights[i], std::fabs(a * e));
                lp->reduced_costs[i] += a;
            }
            const int32_t before = lp->jcolp;
            ch.test(i, lp->reduced_costs[i]);
            if (lp->jcolp != before) achosen = a;
        }
    for (int32_t j = lp->kscol; j <= lp->nseq; ++j) {
        if (lp->mckey[j] & kStNoPrice) continue;
        ++w_cols;
        w_entries += lp->col_count[j];
        const double a = column_dot(lp, j, y);
        if (a != 0.0) {
            lp->primal_weights[j] = fmax2(lp->primal_weights[j], std::fabs(a * e));
            lp->reduced_costs[j] += a;
            ++w_changed;
        }
        const int32_t before = lp->jcolp;
        ch.test(j, lp->reduced_costs[j]);
        if (lp->jcolp != before) achosen = a;
    }
    ch.close();
    price_result(lp);
    if (lp->jcolp) lp->ddjchg = std::fabs(achosen);
    lp->ps.weight_flags &= ~kWeightsFresh;
    // Deterministic work of the column-wise pass.
    const uint64_t cand = static_cast<uint64_t>(lp->nnegdj);
    lu_charge(&lp->lu,
              (lp->nlgrow ? lp->nrow : 0) + static_cast<uint64_t>(lp->nseq - lp->kscol + 1) + 5 * w_entries +
                  2 * w_cols + 4 * cand,
              4 * w_rows + 4 * w_changed + cand);
}

void devex_pricing_rowwise(PrimalLp *lp) {
    const double e = weight_factor(lp);
    const double *y = lp->y.data();
    double *old = lp->seq_work.data();
    int32_t *touched = lp->seq_scratch_list.data();
    int32_t nt = 0;
    const int32_t n = lp->lu.nspare;
    uint64_t w_read = 9 * static_cast<uint64_t>(n), w_write = 0, w_new = 0, w_steps = 0, w_weights = 0;
    for (int32_t q = 1; q <= n; ++q) {
        const int32_t i = lp->mspare[q];
        if (lp->mckey[i] & kStNoPrice) continue;
        w_write += lp->nlgrow ? 6 : 4;
        old[i] = lp->reduced_costs[i];
        lp->reduced_costs[i] += y[i];
        if (lp->nlgrow) {
            lp->mckey[i] |= kStTransient;
            touched[++nt] = i;
        }
    }
    for (int32_t q = 1; q <= n; ++q) {
        const int32_t i = lp->mspare[q];
        const double yi = y[i];
        const int64_t end = lp->row_start[i] + lp->row_count[i];
        w_read += 2 * static_cast<uint64_t>(lp->row_count[i]);
        for (int64_t k = lp->row_start[i]; k < end; ++k) {
            const int32_t j = lp->col_index[k];
            int32_t &st = lp->mckey[j];
            if (st & kStNoPrice) continue;
            if (!(st & kStTransient)) {
                old[j] = lp->reduced_costs[j];
                st |= kStTransient;
                touched[++nt] = j;
                ++w_new;
            }
            lp->reduced_costs[j] += lp->row_value[k] * yi;
            w_read += 2;
            w_write += 2;
        }
    }
    const int32_t priceable = lp->nlgrow ? lp->nrow + lp->nseq - lp->kscol : lp->nseq - lp->kscol;
    const int32_t t = 2 * nt + 2 * lp->nnegdj;
    auto weight = [&](int32_t j) {
        const double a = lp->reduced_costs[j] - old[j];
        if (a != 0.0) lp->primal_weights[j] = fmax2(lp->primal_weights[j], std::fabs(a * e));
    };
    if (t > priceable) {
        Chooser ch(lp);
        auto visit = [&](int32_t j) {
            int32_t &st = lp->mckey[j];
            if (st & kStNoPrice) return;
            w_read += 3;
            if (st & kStTransient) {
                st &= ~kStTransient;
                weight(j);
                ++w_weights;
            }
            ch.test(j, lp->reduced_costs[j]);
        };
        if (lp->nlgrow)
            for (int32_t i = 1; i <= lp->nrow; ++i) visit(i);
        for (int32_t j = lp->kscol; j <= lp->nseq; ++j) visit(j);
        ch.close();
    } else {
        // Walk the old chain, then the touched sequences.
        int32_t cur = lp->candidate_chain[0];
        Chooser ch(lp);
        while (cur >= 1 && cur <= lp->nseq) {
            const int32_t next = lp->candidate_chain[cur];
            const int32_t st = lp->mckey[cur];
            if (!(st & (kStNoPrice | kStTransient))) ch.test(cur, lp->reduced_costs[cur]);
            cur = next;
            ++w_steps;
        }
        for (int32_t q = 1; q <= nt; ++q) {
            const int32_t j = touched[q];
            lp->mckey[j] &= ~kStTransient;
            weight(j);
            ch.test(j, lp->reduced_costs[j]);
        }
        ch.close();
    }
    // Clear any transient mark a rescan did not reach.
    for (int32_t q = 1; q <= nt; ++q) lp->mckey[touched[q]] &= ~kStTransient;
    price_result(lp);
    lp->ps.weight_flags &= ~kWeightsFresh;
    // Deterministic work: the update, then the rescan or the chain walk.
    const uint64_t cand = static_cast<uint64_t>(lp->nnegdj), tn = static_cast<uint64_t>(nt);
    w_write += 4 * w_new;
    if (t > priceable) {
        w_read += 4 * cand;
        w_write += 3 * w_weights + cand;
    } else {
        w_read += 2 * w_steps + 6 * tn + 4 * cand;
        w_write += 3 * tn + cand;
    }
    lu_charge(&lp->lu, w_read, w_write);
}

void devex_pricing_chain(PrimalLp *lp) {
    const double tol = lp->c.optimalitytol;
    lp->jcolp = 0;
    lp->ifinub = 0;
    lp->nnegdj = 0;
    double best = 0.0;
    int32_t prev = 0, cur = lp->candidate_chain[0];
    while (cur >= 1 && cur <= lp->nseq) {
        const int32_t next = lp->candidate_chain[cur];
        const int32_t st = lp->mckey[cur];
        if (!(st & kStNoPrice)) {
            const double v = price_candidate_value(st, lp->reduced_costs[cur], tol);
            if (v != 0.0) {
                lp->nnegdj++;
                lp->candidate_chain[prev] = cur;
                prev = cur;
                const double w = lp->primal_weights[cur], s = lp->ps.price_scale[cur];
                if (best * w * s > v) {
                    lp->jcolp = cur;
                    best = v / w / s;
                }
            }
        }
        cur = next;
    }
    if (prev == 0) lp->candidate_chain[0] = lp->nseq + 1;
    else lp->candidate_chain[prev] = lp->nseq + 1;
    price_result(lp);
}

void devex_update_weights(PrimalLp *lp) {
    const double e = weight_factor(lp);
    const double *y = lp->y.data();
    for (int32_t i = 1; i <= lp->nrow; ++i)
        if (y[i] != 0.0) lp->primal_weights[i] = fmax2(lp->primal_weights[i], std::fabs(y[i] * e));
    for (int32_t j = lp->kscol; j <= lp->nseq; ++j) {
        if (lp->mckey[j] & 0x812) continue;
        const double a = column_dot(lp, j, y);
        if (a != 0.0) lp->primal_weights[j] = fmax2(lp->primal_weights[j], std::fabs(a * e));
    }
    lp->ps.weight_flags &= ~kWeightsFresh;
}

void zq_reset(PrimalLp *lp) {
    if (lp->ps.weight_flags & kWeightsFresh) return;
    lp->nreset++;
    if (lp->ps.strategy != kPriceDevex) return;
    for (int32_t s = 1; s <= lp->nseq; ++s) lp->primal_weights[s] = 1.0;
    lp->ps.weight_flags |= kWeightsFresh;
}

void devex_entering_weight(PrimalLp *lp) {
    double s = 1.0;
    for (int32_t q = 1; q <= lp->lu.nspare; ++q) {
        const int32_t i = lp->mspare[q];
        if (lp->mrkey[i] & kPrimRkFreeRow) continue;
        s += lp->y[i] * lp->y[i];
    }
    lp->dphsfq = std::sqrt(s);
    if (lp->primal_weights[lp->jcolp] > lp->c.ztolmn * lp->dphsfq) {
        lp->ps.devex_fail_count++;
        lp->ps.weight_flags &= ~kWeightsFresh;
        zq_reset(lp);
    }
}

// pricing_se: steepest-edge pricing (see pricing_se.h).
#include "simplex/pricing_se.h"

#include "msg/messaging.h"

#include <algorithm>
#include <cmath>

#include "simplex/lusolve.h"
#include "simplex/pricing_devex.h"

namespace {

// Weight stored for basic sequences (unused while basic).
constexpr double kBasicWeight = 2.0;
// A weight error: |exact - kept| above this share of the exact weight + 1.
constexpr double kErrorShare = 0.1;
// Mask of the pivot-row sweep: work-fixed, rejected, fixed (basic included).
constexpr int32_t kRowMask = 0x830;

struct SeChooser {
    PrimalLp *lp;
    double best = 0.0;
    int32_t prev = 0;
    bool capped;
    SeChooser(PrimalLp *p, bool cap) : lp(p), capped(cap) {
        lp->jcolp = 0;
        lp->ifinub = 0;
        lp->nnegdj = 0;
    }
    void test(int32_t j, double d, bool demand);
    void close() { lp->candidate_chain[prev] = lp->nseq + 1; }
};

double exact_weight(PrimalLp *lp, int32_t j) {
    PrimalPricing &ps = lp->ps;
    double g = 1.0;
    if (!ps.se_unit_start) {
        double *v = ps.se_column_vector.data();
        int32_t *idx = ps.se_column_index.data();
        int32_t n = 0;
        if (j <= lp->nrow) {
            v[j] = 1.0;
            idx[++n] = j;
        } else
            for (int64_t k = lp->col_start[j]; k < lp->col_start[j] + lp->col_count[j]; ++k) {
                v[lp->row_index[k]] = lp->value[k];
                idx[++n] = lp->row_index[k];
            }
        int32_t mode = n ? 2 : 3, st = 0;
        int stat = 0;
        (void)st;
        if (n) basis_ftran_sparse(&lp->lu, v, idx, &n, &mode, 1, lp->c.etatol, 0, 0, &stat);
        ps.se_column_mode = mode;
        ps.se_column_count = n;
        if (mode == 2) {
            for (int32_t k = 1; k <= n; ++k) {
                g += v[idx[k]] * v[idx[k]];
                v[idx[k]] = 0.0;
            }
        } else
            for (int32_t i = 1; i <= lp->nrow; ++i) {
                g += v[i] * v[i];
                v[i] = 0.0;
            }
    }
    ps.se_known[j] = 1;
    lp->primal_weights[j] = g;
    // Work of a weight on demand: by the entries of the column vector when
    // it is indexed, else two per row.
    if (ps.se_column_mode == 2)
        lu_charge(&lp->lu, 3 * static_cast<uint64_t>(ps.se_column_count), 2 * static_cast<uint64_t>(ps.se_column_count));
    else
        lu_charge(&lp->lu, 2 * static_cast<uint64_t>(lp->nrow), 2 * static_cast<uint64_t>(lp->nrow));
    return g;
}

void SeChooser::test(int32_t j, double d, bool demand) {
    const double v = price_candidate_value(lp->mckey[j], d, lp->c.optimalitytol);
    if (v == 0.0) return;
    lp->nnegdj++;
    lp->candidate_chain[prev] = j;
    prev = j;
    double w = (demand && !lp->ps.se_known[j]) ? exact_weight(lp, j) : lp->primal_weights[j];
    if (capped) w = std::min(w, lp->ps.se_weight_cap);
    const double score = v * std::fabs(v) / (w * lp->ps.price_scale[j]);
    if (score < best) {
        best = score;
        lp->jcolp = j;
    }
}

void btran_vector(PrimalLp *lp, double *v, int32_t *idx, int32_t *count, int32_t *mode) {
    if (*mode == 3) return;
    if (*mode == 2)
        basis_btran_sparse(&lp->lu, v, idx, count, mode, 0);
    else
        basis_btran_dense(&lp->lu, v, 0);
    if (*mode != 2) {
        *count = lu_filter_list(&lp->lu, v, idx, lp->c.etatol);
        *mode = 2;
    }
}

void clear_vector(double *v, const int32_t *idx, int32_t &count, int32_t &mode, int32_t nrow) {
    if (mode == 2)
        for (int32_t k = 1; k <= count; ++k) v[idx[k]] = 0.0;
    else if (mode == 1)
        std::fill(v, v + nrow + 1, 0.0);
    count = 0;
    mode = 3;
}

}  // namespace

void steepest_edge_allocate(PrimalLp *lp) {
    PrimalPricing &ps = lp->ps;
    const size_t nr = static_cast<size_t>(lp->nrow) + 2, ns = static_cast<size_t>(lp->nseq) + 2;
    if (ps.se_update_vector.size() == nr) return;
    ps.se_update_vector.assign(nr, 0.0);
    ps.se_update_index.assign(nr, 0);
    ps.se_row_vector.assign(nr, 0.0);
    ps.se_row_index.assign(nr, 0);
    ps.pivot_row.assign(ns, 0.0);
    ps.pivot_row_index.assign(ns, 0);
    ps.se_known.assign(ns, 0);
    ps.se_column_vector.assign(nr, 0.0);
    ps.se_column_index.assign(nr, 0);
}

void steepest_edge_reset(PrimalLp *lp) {
    PrimalPricing &ps = lp->ps;
    steepest_edge_allocate(lp);
    for (int32_t s = 1; s <= lp->nseq; ++s) {
        if (ps.se_unit_start) {
            ps.se_known[s] = 1;
            lp->primal_weights[s] = 1.0;
        } else
            ps.se_known[s] = 0;
    }
    lp->nreset++;
    ps.se_update_pending = 0;
    const int32_t ncol = lp->nseq - lp->kscol + 1;
    const double linv = lp->factor ? static_cast<double>(lp->factor->factor_size) : 0.0;
    if (ncol == 0 || linv <= 0.0 || lp->nelem <= 0)
        ps.se_error_count = ncol == 0 ? 1 : -1000000;  // no finite tolerance: errors never reset
    else {
        const double t = -std::log(static_cast<double>(lp->nrow + ncol + 1)) *
                         (std::log(static_cast<double>(lp->nelem) * linv / (ncol + 1)) + 1.0);
        ps.se_error_count = static_cast<int32_t>(std::max(t, -1e9));
    }
    ps.weight_flags &= ~1u;
}

void steepest_edge_prepare_update(PrimalLp *lp) {
    PrimalPricing &ps = lp->ps;
    const int32_t q = lp->jcolp, r = lp->irowp;
    {
        // Work: 3 per entry of the column, 3 more each way when it is indexed.
        const uint64_t n = static_cast<uint64_t>(lp->lu.nspare);
        const bool indexed = lp->lu.istaty == 2;
        lu_charge(&lp->lu, indexed ? 6 * n : 3 * n, indexed ? 3 * n : 0);
    }
    double g = 1.0;
    for (int32_t k = 1; k <= lp->lu.nspare; ++k) g += lp->y[lp->mspare[k]] * lp->y[lp->mspare[k]];
    lp->dphsfq = g;
    if (!ps.se_unit_start && std::fabs(g - lp->primal_weights[q]) > kErrorShare * std::fabs(g) + 1.0) {
        ps.se_error_count++;
        if (lp->c.ifmsg)
            primal_raise(lp, "pricing_se", MSG_SEERROR, lp->itcnt, q, std::fabs(g - lp->primal_weights[q]), g,
                         lp->primal_weights[q]);
    }
    lp->primal_weights[q] = g;
    clear_vector(ps.se_update_vector.data(), ps.se_update_index.data(), ps.se_update_count, ps.se_update_mode,
                 lp->nrow);
    for (int32_t k = 1; k <= lp->lu.nspare; ++k) {
        const int32_t i = lp->mspare[k];
        ps.se_update_vector[i] = lp->y[i];
        ps.se_update_index[k] = i;
    }
    ps.se_update_count = lp->lu.nspare;
    ps.se_update_mode = ps.se_update_count ? 2 : 3;
    btran_vector(lp, ps.se_update_vector.data(), ps.se_update_index.data(), &ps.se_update_count, &ps.se_update_mode);
    clear_vector(ps.se_row_vector.data(), ps.se_row_index.data(), ps.se_row_count, ps.se_row_mode, lp->nrow);
    ps.se_row_vector[r] = 1.0;
    ps.se_row_index[1] = r;
    ps.se_row_count = 1;
    ps.se_row_mode = 2;
    btran_vector(lp, ps.se_row_vector.data(), ps.se_row_index.data(), &ps.se_row_count, &ps.se_row_mode);
    ps.se_update_pending = 1;
    ps.weight_flags &= ~1u;
}

void steepest_edge_update(PrimalLp *lp) {
    PrimalPricing &ps = lp->ps;
    const int32_t q = lp->jcolp, o = lp->jout;
    const double gq = lp->primal_weights[q], alpha = lp->dalpha;
    const double *rho = ps.se_row_vector.data(), *w = ps.se_update_vector.data();
    double *acc = lp->seq_work.data();
    int32_t *list = lp->seq_scratch_list.data();
    int32_t n = 0;
    // The previous pivot row is cleared; the new one is kept for the update
    // pass of the pricing (pivot_row = -+ alpha_rj / alpha_rq).
    for (int32_t k = 1; k <= ps.pivot_row_count; ++k) ps.pivot_row[ps.pivot_row_index[k]] = 0.0;
    ps.pivot_row_count = 0;
    const double sign = lp->ifinub ? 1.0 : -1.0;
    uint64_t w_o = 0;  // entries of the listed rows (work of the sparse pivot row)
    for (int32_t k = 1; k <= ps.se_row_count; ++k) {
        const int32_t i = ps.se_row_index[k];
        w_o += static_cast<uint64_t>(lp->row_count[i]);
        const double ri = rho[i];
        if (ri == 0.0) continue;
        if (!(lp->mckey[i] & (kRowMask | kStBasic | kStTransient))) {
            acc[i] = ri;
            lp->mckey[i] |= kStTransient;
            list[++n] = i;
        }
        const int64_t e = lp->row_start[i] + lp->row_count[i];
        for (int64_t p = lp->row_start[i]; p < e; ++p) {
            const int32_t j = lp->col_index[p];
            int32_t &st = lp->mckey[j];
            if (st & (kRowMask | kStBasic)) continue;
            if (!(st & kStTransient)) {
                st |= kStTransient;
                acc[j] = 0.0;
                list[++n] = j;
            }
            acc[j] += ri * lp->row_value[p];
        }
    }
    {
        const uint64_t u = static_cast<uint64_t>(ps.se_row_count), m = static_cast<uint64_t>(n) + u;
        lu_charge(&lp->lu, 3 * u + 3 * w_o, 3 * w_o + 3 * m - 3 * u);
    }
    for (int32_t k = 1; k <= n; ++k) {
        const int32_t j = list[k];
        lp->mckey[j] &= ~kStTransient;
        // The leaving variable is set below (it is nonbasic already when
        // the update runs after the pivot was applied).
        if (j == q || j == o || acc[j] == 0.0) continue;
        const double a = acc[j] / alpha;
        ps.pivot_row[j] = sign * a;
        ps.pivot_row_index[++ps.pivot_row_count] = j;
        if (!ps.se_known[j]) continue;
        const double t = column_dot(lp, j, w);
        lp->primal_weights[j] = std::max(lp->primal_weights[j] - 2.0 * a * t + a * a * gq, 1.0 + a * a);
    }
    if (o > 0) {
        lp->primal_weights[o] = std::max(gq / (alpha * alpha), 1.0);
        ps.se_known[o] = 1;
        ps.pivot_row[o] = sign / alpha;
        ps.pivot_row_index[++ps.pivot_row_count] = o;
    }
    lp->primal_weights[q] = kBasicWeight;
    ps.se_update_pending = 0;
    ps.pivot_row_ready = 1;
}

void steepest_edge_pricing(PrimalLp *lp) {
    PrimalPricing &ps = lp->ps;
    if (lp->linf == 0 && lp->ninf == 0 && ps.pivot_row_ready) {
        // Update pass: the reduced costs move along the kept pivot row.
        const double dq = lp->ddjin;
        for (int32_t k = 1; k <= ps.pivot_row_count; ++k) {
            const int32_t i = ps.pivot_row_index[k];
            if (!(lp->mckey[i] & kStNoPrice)) lp->reduced_costs[i] += ps.pivot_row[i] * dq;
        }
        SeChooser ch(lp, true);
        uint64_t w_seen = 0;
        for (int32_t i = 1; i <= lp->nrow; ++i)
            if (!(lp->mckey[i] & kStNoPrice)) {
                ch.test(i, lp->reduced_costs[i], true);
                ++w_seen;
            }
        for (int32_t j = lp->kscol; j <= lp->nseq; ++j)
            if (!(lp->mckey[j] & kStNoPrice)) {
                ch.test(j, lp->reduced_costs[j], true);
                ++w_seen;
            }
        ch.close();
        const uint64_t cand = static_cast<uint64_t>(lp->nnegdj);
        lu_charge(&lp->lu, lp->nrow + static_cast<uint64_t>(lp->nseq - lp->kscol + 1) + 4 * w_seen + 4 * cand, cand);
        const double hq = lp->jcolp ? ps.pivot_row[lp->jcolp] * dq : 0.0;
        price_result(lp);
        if (lp->jcolp) lp->ddjchg = std::fabs(hq);
        ps.weight_flags &= ~1u;
        return;
    }
    SeChooser ch(lp, true);
    const double *y = lp->y.data();
    double hq = 0.0;
    uint64_t w_rows = 0, w_entries = 0;
    if (lp->nlgrow)
        for (int32_t i = 1; i <= lp->nrow; ++i) {
            if (lp->mckey[i] & kStNoPrice) continue;
            ++w_rows;
            lp->reduced_costs[i] += y[i];
            const int32_t before = lp->jcolp;
            ch.test(i, lp->reduced_costs[i], true);
            if (lp->jcolp != before) hq = y[i];
        }
    for (int32_t j = lp->kscol; j <= lp->nseq; ++j) {
        if (lp->mckey[j] & kStNoPrice) continue;
        w_entries += static_cast<uint64_t>(lp->col_count[j]);
        const double h = column_dot(lp, j, y);
        if (h != 0.0) lp->reduced_costs[j] += h;
        const int32_t before = lp->jcolp;
        ch.test(j, lp->reduced_costs[j], true);
        if (lp->jcolp != before) hq = h;
    }
    ch.close();
    price_result(lp);
    if (lp->jcolp) lp->ddjchg = std::fabs(hq);
    lp->ps.weight_flags &= ~1u;
    const uint64_t cand = static_cast<uint64_t>(lp->nnegdj);
    lu_charge(&lp->lu,
              (lp->nlgrow ? 3 * static_cast<uint64_t>(lp->nrow) : 0) +
                  3 * static_cast<uint64_t>(lp->nseq - lp->kscol + 1) + 5 * w_entries + 4 * cand,
              2 * w_rows + cand);
}

void steepest_edge_pricing_full(PrimalLp *lp) {
    SeChooser ch(lp, true);
    if (lp->nlgrow)
        for (int32_t i = 1; i <= lp->nrow; ++i)
            if (!(lp->mckey[i] & kStNoPrice)) ch.test(i, lp->reduced_costs[i], true);
    const bool costs = lp->iubigm || lp->ninf == 0;
    for (int32_t j = lp->kscol; j <= lp->nseq; ++j) {
        if (lp->mckey[j] & kStNoPrice) continue;
        const double d = price_column_from_duals(lp, j, costs);
        lp->reduced_costs[j] = d;
        ch.test(j, d, true);
    }
    ch.close();
    price_result(lp);
    lp->ps.weight_flags &= ~1u;
}

void steepest_edge_pricing_chain(PrimalLp *lp) {
    SeChooser ch(lp, false);
    int32_t cur = lp->candidate_chain[0];
    while (cur >= 1 && cur <= lp->nseq) {
        const int32_t next = lp->candidate_chain[cur];
        if (!(lp->mckey[cur] & kStNoPrice)) ch.test(cur, lp->reduced_costs[cur], false);
        cur = next;
    }
    ch.close();
    price_result(lp);
}

// dualpami: transformation and update kernels of the dual simplex (see
// dualpami.h).
#include "simplex/dualpami.h"

#include <cmath>

#include "core/problem.h"
#include "simplex/dualchuzr.h"
#include "simplex/lusolve.h"
#include "simplex/luupdate.h"
#include "simplex/simplex_work.h"
#include "simplex/spxcore.h"

namespace {
// Makes a dense vector indexed: entries below tol become 0, the others are
// listed in row order.
void index_dense(DualVector *v, int32_t nrow, double tol) {
    int32_t c = 0;
    for (int32_t i = 1; i <= nrow; ++i) {
        if (std::fabs(v->val[i]) < tol) v->val[i] = 0.0;
        else v->idx[++c] = i;
    }
    v->nnz = c;
    v->mode = kWvIndexed;
}
}  // namespace

void dual_ftran(QLVOprob p, DualVector *v, int keep_spike, int *status) {
    if (status) *status = 0;
    if (v->mode == kWvZero) return;
    SimplexWork *w = simplex_work(p);
    LuProblem *lu = &w->lu;
    const double tol = p->ca.dssv.etatol;
    v->denseOut = 0;
    // Lower stage (L and the update etas).
    if (v->mode == kWvIndexed) lu_ftran_lower_sparse(lu, v->val, v->idx, &v->nnz, &v->mode, v->mark, &v->work);
    else lu_ftran_lower(lu, v->val, &v->work);
    const bool capture = v->etaState == kEtaWanted;
    if ((capture || keep_spike) && v->mode != kWvIndexed) index_dense(v, w->nrow, tol);
    if (capture) {
        // The spike: the partial result kept for the pivot checks.
        for (int32_t k = 1; k <= v->nnz; ++k) {
            const int32_t i = v->idx[k];
            v->etaIdx[k] = i;
            v->etaVal[i] = v->val[i];
        }
        v->etaNnz = v->nnz;
        v->etaState = kEtaCaptured;
    }
    if (keep_spike) {
        int st = 0;
        lu_keep_spike_vector(lu, v->val, v->idx, v->nnz, &st);
        if (status) *status = st;
        if (st) {
            dual_vector_charge_work(p, v);
            return;
        }
    }
    // Upper stage (U), then the entries below ETATOL dropped.
    if (v->mode == kWvIndexed) lu_ftran_upper_sparse(lu, v->val, v->idx, &v->nnz, &v->mode, v->mark, &v->work);
    else lu_ftran_upper(lu, v->val, &v->work);
    if (v->mode != kWvIndexed || v->nnz < 0) {
        v->denseOut = 1;
        index_dense(v, w->nrow, tol);
    } else {
        int32_t m = 0;
        for (int32_t k = 1; k <= v->nnz; ++k) {
            const int32_t i = v->idx[k];
            if (std::fabs(v->val[i]) < tol) v->val[i] = 0.0;
            else v->idx[++m] = i;
        }
        v->nnz = m;
    }
    dual_vector_charge_work(p, v);
}

void dual_btran(QLVOprob p, DualVector *v) {
    if (v->mode == kWvZero) return;
    SimplexWork *w = simplex_work(p);
    LuProblem *lu = &w->lu;
    const double tol = p->ca.dssv.etatol;
    const int32_t own = v->etaState == kEtaWanted && v->mode == kWvIndexed ? v->idx[1] : 0;
    // Upper stage (U transposed).
    if (v->mode == kWvIndexed) lu_btran_upper_sparse(lu, v->val, v->idx, &v->nnz, &v->mode, v->mark, &v->work);
    else lu_btran_upper(lu, v->val, &v->work);
    if (v->etaState == kEtaWanted) {
        // The row transformation: the negated partial result off the row.
        int32_t c = 0;
        auto take = [&](int32_t i) {
            if (i == own || std::fabs(v->val[i]) < tol) return;
            v->etaIdx[++c] = i;
            v->etaVal[i] = -v->val[i];
        };
        if (v->mode == kWvIndexed && v->nnz >= 0) {
            for (int32_t k = 1; k <= v->nnz; ++k) take(v->idx[k]);
        } else {
            for (int32_t i = 1; i <= w->nrow; ++i) take(i);
        }
        v->etaNnz = c;
        v->etaState = kEtaCaptured;
    }
    // Lower stage.
    if (v->mode == kWvIndexed && v->nnz >= 0) lu_btran_lower_sparse(lu, v->val, v->idx, &v->nnz, &v->mode, v->mark, &v->work);
    else lu_btran_lower(lu, v->val, &v->work);
    if (v->mode != kWvIndexed || v->nnz < 0) {
        v->mode = kWvDense;
        dual_vector_sparsify(p, v);
    }
    dual_vector_charge_work(p, v);
}

void dual_clear_pivot_row(QLVOprob p) {
    SimplexWork *w = simplex_work(p);
    DualCommon *d = w->dual;
    for (int32_t t = 1; t <= d->nupdj; ++t) w->seq_values[w->seq_marks[t]] = 0.0;
    d->nupdj = 0;
}

void dual_compute_pivot_row(QLVOprob p, const DualVector *rho) {
    SimplexWork *w = simplex_work(p);
    DualCommon *d = w->dual;
    const double tol = p->ca.dssv.etatol;
    double *row = w->seq_values;
    int32_t *list = w->seq_marks;
    int32_t *key = w->mckey;
    int32_t n = 0;
    const int32_t c = rho->nnz;
    // Slack part: the unit columns.
    for (int32_t t = 1; t <= c; ++t) {
        const int32_t i = rho->idx[t];
        if (key[i] & kVsNeverPriced) continue;
        const double v = rho->val[i];
        if (std::fabs(v) <= tol) continue;
        row[i] = v;
        list[++n] = i;
    }
    // The method follows rho's density: column-wise products when rho covers
    // more than 90% of the rows, a dense scatter when rho is large or its
    // rows hold much of the matrix, else a sparse scatter with marks.
    int64_t rowWork = 0;
    for (int32_t t = 1; t <= c; ++t) rowWork += w->rw_count[rho->idx[t]];
    const int64_t ncol = w->nseq - w->kscol + 1;
    const bool columnWise = 10ll * c > 9ll * w->nrow;
    const bool denseScatter = !columnWise && ((c > kDualDenseScatterRows && 2ll * c > w->nrow) ||
                                              p->ca.icom.nelem_rwr < kDualDenseScatterShare * rowWork);
    uint64_t rd, wr;
    if (columnWise) {
        // Column-wise over the nonbasic columns (those of the column map
        // while it is in force: the fixed ones are never priced).
        const double *r = rho->val;
        auto column = [&](int32_t j) {
            if (key[j] & kVsNeverPriced) return;
            double s = 0.0;
            for (int64_t k = w->col_start[j], e = k + w->col_count[j]; k < e; ++k) s += r[w->row_index[k]] * w->value[k];
            if (std::fabs(s) > tol) {
                row[j] = s;
                list[++n] = j;
            }
        };
        if (p->ca.icom.ifdcolmap) {
            const int32_t *map = w->column_map;
            for (int32_t t = 1, m = p->ca.icom.ndcolmap; t <= m; ++t) column(map[t]);
        } else {
            for (int32_t j = w->kscol; j <= w->nseq; ++j) column(j);
        }
    } else if (denseScatter) {
        // Row-wise into the dense pivot row, then one scan of the columns:
        // rho is large or its rows hold a large share of the entries.
        for (int32_t t = 1; t <= c; ++t) {
            const int32_t i = rho->idx[t];
            const double v = rho->val[i];
            for (int64_t k = w->rw_start[i], e = k + w->rw_count[i]; k < e; ++k) row[w->rw_col[k]] += v * w->rw_value[k];
        }
        for (int32_t j = w->kscol; j <= w->nseq; ++j) {
            if (row[j] == 0.0) continue;
            if ((key[j] & kVsNeverPriced) || std::fabs(row[j]) <= tol) row[j] = 0.0;
            else list[++n] = j;
        }
    } else {
        // Row-wise over rho's nonzeros.
        const int32_t first = n;
        for (int32_t t = 1; t <= c; ++t) {
            const int32_t i = rho->idx[t];
            const double v = rho->val[i];
            for (int64_t k = w->rw_start[i], e = k + w->rw_count[i]; k < e; ++k) {
                const int32_t j = w->rw_col[k];
                if (key[j] & kVsNeverPriced) continue;
                if (!(key[j] & kVsRowMark)) {
                    key[j] |= kVsRowMark;
                    list[++n] = j;
                }
                row[j] += v * w->rw_value[k];
            }
        }
        int32_t m = first;
        for (int32_t t = first + 1; t <= n; ++t) {
            const int32_t j = list[t];
            key[j] &= ~kVsRowMark;
            if (std::fabs(row[j]) <= tol) row[j] = 0.0;
            else list[++m] = j;
        }
        n = m;
    }
    d->nalpha = c;
    d->nupdj = n;
    // Work: the column-wise estimate from the share of nonbasic columns,
    // the row-wise ones from the rows' entries.
    const uint64_t a = static_cast<uint64_t>(rowWork), entries = static_cast<uint64_t>(n);
    if (columnWise) {
        const int32_t listed = p->ca.icom.ifdcolmap ? p->ca.icom.ndcolmap : static_cast<int32_t>(ncol);
        double share = ncol > 0 ? static_cast<double>(listed - p->ca.icom.nbscol) / static_cast<double>(ncol) : 0.0;
        if (share < kDualWorkMinShare) share = kDualWorkMinShare;
        rd = static_cast<uint64_t>(static_cast<double>(w->nelem) * share * 5.0) + 4ull * c + 3ull * ncol;
        wr = 3ull * entries;
    } else if (denseScatter) {
        rd = 3 * a + 7ull * c + 2ull * ncol;
        wr = 2 * a + 3 * entries;
    } else {
        rd = 3 * a + 7ull * c;
        wr = 3 * (a + entries);
    }
    spx_charge(p, rd, wr);
}

void dual_update_bfrt(QLVOprob p) {
    SimplexWork *w = simplex_work(p);
    DualCommon *d = w->dual;
    if (d->nRatioHeap == 0) return;
    DualVector &f = d->flipVec;
    dual_vector_clear(p, &f);
    f.mode = kWvIndexed;
    const auto &dc = p->ca.dcom;
    double dobj = 0.0;
    for (int32_t t = 0; t < d->nRatioHeap; ++t) {
        const int32_t j = d->ratioCol[d->flipStart + t];
        int32_t &k = w->mckey[j];
        // Change of x_j: to the other bound.
        const double b = (k & kVsAtUpper) ? w->dvlb[j] - w->dvub[j] : w->dvub[j] - w->dvlb[j];
        k ^= kVsAtUpper;
        dobj += w->reduced_costs[j] * b;
        if (j <= w->nrow) {
            if (f.val[j] == 0.0) f.idx[++f.nnz] = j;
            f.val[j] += b;
            if (f.val[j] == 0.0) f.val[j] = 1e-100;
        } else {
            for (int64_t q = w->col_start[j], e = q + w->col_count[j]; q < e; ++q) {
                const int32_t r = w->row_index[q];
                if (f.val[r] == 0.0) f.idx[++f.nnz] = r;
                f.val[r] += b * w->value[q];
                if (f.val[r] == 0.0) f.val[r] = 1e-100;
            }
        }
    }
    (void)dc;
    {
        SpxSection ftran(p, "Dual-FTranBFRT", kProfileDetail);
        dual_ftran(p, &f, 0, nullptr);
    }
    for (int32_t t = 1; t <= f.nnz; ++t) {
        const int32_t i = f.idx[t];
        w->basic_values[i] -= f.val[i];
        dual_rekey_row(p, i);
    }
    dual_vector_clear(p, &f);
}

void dual_update_primal(QLVOprob p, double weight_r) {
    SimplexWork *w = simplex_work(p);
    DualCommon *d = w->dual;
    auto &ic = p->ca.icom;
    const int32_t r = ic.irowp, q = ic.jcolp, out = ic.jout;
    DualVector &col = d->colVec;
    DualVector &tau = d->tauVec;
    const double arq = col.val[r];
    const double bound = ic.ifouub ? w->dbdme[out] : w->dlbme[out];
    const double theta = (w->basic_values[r] - bound) / arq;
    const int32_t kq = w->mckey[q];
    const double xq = (kq & kVsAtValue) ? w->nonbasic_values[q] : (kq & kVsAtUpper) ? w->dvub[q] : w->dvlb[q];
    double *x = w->basic_values, *wt = w->dual_weights;
    if (p->ca.icom.ifste) {
        const bool haveTau = tau.mode == kWvIndexed;
        const double *tv = tau.val;
        for (int32_t t = 1; t <= col.nnz; ++t) {
            const int32_t i = col.idx[t];
            if (i == r) continue;
            const double a = col.val[i];
            x[i] -= theta * a;
            const double ratio = a / arq;
            double nw = wt[i] + ratio * (ratio * weight_r - 2.0 * (haveTau ? tv[i] : 0.0));
            if (nw < kDualMinWeight) nw = kDualMinWeight;
            wt[i] = nw;
        }
        double wr = weight_r / (arq * arq);
        if (wr < kDualMinWeight) wr = kDualMinWeight;
        wt[r] = wr;
    } else {
        // Devex-type: weight_r is the reference weight of r (a norm).
        const double ph = std::fabs(weight_r / arq);
        for (int32_t t = 1; t <= col.nnz; ++t) {
            const int32_t i = col.idx[t];
            if (i == r) continue;
            const double a = col.val[i];
            x[i] -= theta * a;
            const double nw = std::fabs(ph * a);
            if (nw > wt[i]) wt[i] = nw;
        }
        double wr = ph > 1.0 ? ph : 1.0;
        if (w->rw_count[r] > kDualLongRow) wr += kDualLongRowWeight;
        wt[r] = wr;
    }
    x[r] = xq + theta;
    if (p->ca.icom.ifsse) {
        // Touch counts of the rows the entering column reaches.
        int32_t *fc = w->factor_counts;
        for (int32_t t = 1; t <= col.nnz; ++t) fc[col.idx[t]] += 1;
    }
    p->ca.dcom.dtheta = theta;
    // The basis change.
    simplex_exchange_basic(p, r, q, out);
    ic.itcnt += 1;
    w->ps.pivot_count += 1;
    // The heap follows the changed values and weights.
    for (int32_t t = 1; t <= col.nnz; ++t) dual_rekey_row(p, col.idx[t]);
    dual_rekey_row(p, r);
    spx_charge(p, 3ull * col.nnz, 3ull * col.nnz);
}

void dual_lu_update(QLVOprob p, int *status) {
    SimplexWork *w = simplex_work(p);
    DualCommon *d = w->dual;
    const int32_t r = p->ca.icom.irowp;
    p->ca.dcom.dalpha = d->colVec.val[r];
    const DualVector &col = d->colVec, &row = d->rowVec;
    if (kDualUpdateFromCaptures && col.etaState == kEtaCaptured && row.etaState == kEtaCaptured) {
        // The new pivot from the captures: the spike at r less the row
        // transformation applied to the spike.
        double s = col.etaVal[r];
        for (int32_t k = 1; k <= row.etaNnz; ++k) {
            const int32_t i = row.etaIdx[k];
            s -= row.etaVal[i] * col.etaVal[i];
        }
        basis_rank1_update_captured(p, row.etaVal, row.etaIdx, row.etaNnz, s, status);
        return;
    }
    basis_rank1_update(p, status);
}

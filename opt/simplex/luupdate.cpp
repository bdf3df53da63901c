// luupdate: Forrest-Tomlin update (see luupdate.h).
//
// Operation counts, charged to the problem's timer at the end of each update:
// reads 4 per spike entry and per R-eta entry plus the list walks (each walk
// step costs max(1, (back_size - l_back_size) / (2 ROWS)) reads), writes 7
// per spike entry, 6 per R-eta entry and 10 per R eta, plus 3 reads and 2
// writes per entry of the removed column; the row elimination counts as the
// sparse BTRAN upper kernel.
#include "simplex/luupdate.h"

#include <algorithm>
#include <cmath>

#include "msg/messaging.h"
#include "simplex/lusolve.h"

namespace {

// The update is accepted when |alpha - delta| < this times ZTOLFT |alpha|.
constexpr double kLuAgreeFactor = 100.0;
// Early after a factorisation, a new pivot above this may pass a looser test.
constexpr double kLuEarlyPivotMin = 0.001;
// Scale of the reported pivot difference in message 148.
constexpr double kLuFtReportScale = 1000.0;

// Removes slot s from row r's U list.
void u_list_remove(LuFactor *f, int32_t r, int32_t s, uint64_t &steps) {
    int32_t prev = 0, cur = f->u_row_head[r] < 0 ? -f->u_row_head[r] : f->u_row_head[r];
    while (cur && cur != s) {
        prev = cur;
        cur = f->pool_ib[cur];
        ++steps;
    }
    if (!cur) return;
    if (prev == 0)
        f->u_row_head[r] = f->pool_ib[s];
    else
        f->pool_ib[prev] = f->pool_ib[s];
    if (f->u_row_tail[r] == s) f->u_row_tail[r] = prev;
    if (f->u_row_head[r] == 0) f->u_row_tail[r] = 0;
}

// Appends slot s at the tail of row r's U list.
void u_list_append(LuFactor *f, int32_t r, int32_t s) {
    f->pool_ib[s] = 0;
    const int32_t tail = f->u_row_tail[r];
    if (!tail || f->u_row_head[r] == 0)
        f->u_row_head[r] = s;
    else
        f->pool_ib[tail] = s;
    f->u_row_tail[r] = s;
}

// Appends back-area slot s at the tail of row r's R list (walking it).
void r_list_append(LuFactor *f, int32_t r, int32_t s, uint64_t &steps) {
    f->pool_ia[s] = 0;
    int32_t c = f->r_row_head[r];
    if (!c) {
        f->r_row_head[r] = s;
        return;
    }
    while (f->pool_ia[c]) {
        c = f->pool_ia[c];
        ++steps;
    }
    f->pool_ia[c] = s;
}

void clear_work_vector(LuProblem *prob) {
    double *y = prob->y;
    if (prob->istaty == 2 && prob->nspare >= 0) {
        for (int32_t i = 1; i <= prob->nspare; ++i) y[prob->mspare[i]] = 0.0;
    } else if (prob->istaty != 3) {
        for (int32_t r = 1; r <= prob->nrow; ++r) y[r] = 0.0;
    }
    prob->istaty = 2;
    prob->nspare = 0;
}

// Removes the U column pivoted in row p (when there is one) and empties row
// p's U list; returns the first slot of row p's remaining entries (0 none).
int32_t remove_u_column(LuFactor *f, int32_t p, uint64_t &rd, uint64_t &wr, uint64_t &steps) {
    double *v = f->pool_value;
    int32_t first;
    if (f->u_row_head[p] < 0) {
        const int32_t b = -f->u_row_head[p];
        first = f->pool_ib[b];
        f->u_row_head[p] = 0;
        f->u_row_tail[p] = 0;
        const int32_t m = lu_lo(v, b - 1);
        const int32_t back = lu_hi(v, b - 1), fwd = lu_lo(v, b);
        const int32_t prev = b - back, next = b + fwd;
        lu_set_lo(v, prev, lu_lo(v, prev) + fwd);
        lu_set_hi(v, next - 1, lu_hi(v, next - 1) + back);
        if (f->u_last == b) f->u_last = prev;
        f->n_u_cols -= 1;
        for (int32_t s = b + 1; s <= b + m; ++s)
            if (v[s] != 0.0) u_list_remove(f, f->pool_ia[s], s, steps);
        f->factor_size -= m;
        rd += 3ull * m;
        wr += 2ull * m;
    } else {
        first = f->u_row_head[p];
        f->u_row_head[p] = 0;
        f->u_row_tail[p] = 0;
    }
    return first;
}

// Writes the row transformation (ns multipliers w at the rows listed in
// list) with the new pivot delta as an R eta of row p; false when it does
// not fit.
bool write_r_eta(LuFactor *f, int32_t p, const double *w, const int32_t *list, int32_t ns, double delta,
                 uint64_t &rd, uint64_t &wr, uint64_t &steps) {
    if (static_cast<int64_t>(ns) + f->back_size + f->u_end + 1 >= f->capacity) return false;
    double *v = f->pool_value;
    const int32_t M = f->capacity - f->back_size;
    const int32_t O = M - ns - 1;
    lu_set_lo(v, M, ns);
    f->pool_ib[M] = p;
    for (int32_t i = 1; i <= ns; ++i) {
        const int32_t k = list[i];
        const int32_t s = M - i;
        v[s] = w[k];
        f->pool_ib[s] = k;
        f->pool_aux_a[s] = O;
        r_list_append(f, k, s, steps);
    }
    v[O] = 1.0 / delta;
    f->pool_ib[O] = p;
    f->pool_aux_a[O] = 0;
    r_list_append(f, p, O, steps);
    lu_set_hi(v, O - 1, ns);
    f->pool_ia[O - 1] = f->r_pivot_head[p];
    f->r_pivot_head[p] = O - 1;
    f->back_size += ns + 2;
    f->n_r_etas += 1;
    rd += 4ull * ns;
    wr += 6ull * ns + 10;
    return true;
}

}  // namespace

void lu_keep_spike_vector(LuProblem *prob, const double *vec, const int32_t *idx, int32_t n, int *status) {
    LuFactor *f = prob->factor;
    if (static_cast<int64_t>(n) + f->u_end + f->back_size + 2 >= f->capacity) {
        *status = kLuSpikeNoRoom;
        return;
    }
    const int32_t b = f->u_end;
    for (int32_t i = 1; i <= n; ++i) {
        const int32_t r = idx[i];
        f->pool_value[b + i] = vec[r];
        f->pool_ia[b + i] = r;
    }
    lu_set_lo(f->pool_value, b - 1, n);
    lu_set_lo(f->pool_value, b, n + 2);
    *status = 0;
}

void lu_keep_spike(LuProblem *prob, int *status) {
    lu_keep_spike_vector(prob, prob->y, prob->mspare, prob->nspare, status);
}

void lu_update(LuProblem *prob, int *status) {
    LuFactor *f = prob->factor;
    double *v = f->pool_value;
    const int32_t p = prob->irowp;
    const double tol = prob->etatol;
    const bool keep_counts = !prob->indual && prob->pricing_counts && prob->factor_counts;
    uint64_t rd = 0, wr = 0, steps = 0;
    *status = kLuUpdateOk;

    // 1. Remove the U column of row p.
    const int32_t first = remove_u_column(f, p, rd, wr, steps);
    // 2-3. Row p of U into the work vector.
    clear_work_vector(prob);
    double *y = prob->y;
    int32_t n = 0;
    for (int32_t s = first; s; s = f->pool_ib[s]) {
        const int32_t t = f->pool_aux_a[s];
        prob->mspare[++n] = t;
        y[t] = v[s];
        v[s] = 0.0;
        if (keep_counts && prob->factor_counts[t] > 1) prob->factor_counts[t] -= 1;
        ++steps;
    }
    prob->nspare = n;
    f->factor_size -= n;
    // 4-5. Eliminate the row: w = U^-T r.
    int32_t mode = 2;
    if (!lu_btran_upper_sparse_core(prob, y, prob->mspare, &prob->nspare, &mode, f->seq_scratch, rd, wr)) {
        prob->istaty = 1;
        prob->nspare = lu_filter_list(prob, y, prob->mspare, tol);
    }
    prob->istaty = 2;
    f->r_eta_entries += prob->nspare;

    // 6. Install the spike as the new column of p.
    const int32_t bn = f->u_end;
    const int32_t nn = lu_lo(v, bn - 1);
    if (keep_counts) prob->factor_counts[p] = nn;
    f->factor_size += nn;
    f->u_row_head[p] = -bn;
    f->u_row_tail[p] = bn;
    f->pool_ib[bn] = 0;
    f->pool_aux_a[bn] = 0;
    double d = 0.0, G = 0.0;
    for (int32_t l = bn + 1; l <= bn + nn; ++l) {
        f->pool_aux_a[l] = p;
        const int32_t r = f->pool_ia[l];
        if (r == p) {
            d = v[l];
            v[l] = 0.0;
            f->pool_ib[l] = 0;
            continue;
        }
        u_list_append(f, r, l);
        G = std::fmax(G, std::fabs(v[l]));
    }
    rd += 4ull * nn;
    wr += 7ull * nn;
    // 7. The new pivot.
    double delta = d, I = 0.0;
    for (int32_t l = bn + 1; l <= bn + nn; ++l) delta -= y[f->pool_ia[l]] * v[l];
    for (int32_t i = 1; i <= prob->nspare; ++i) I = std::fmax(I, std::fabs(y[prob->mspare[i]]));
    // 8. Stability.
    const double alpha = prob->dalpha;
    const double K = std::fabs(alpha - delta), V = prob->ztolft * std::fabs(alpha);
    prob->inverr = 0;
    const uint64_t walk = std::max<uint64_t>(1, static_cast<uint64_t>((f->back_size - f->l_back_size) * 0.5 / prob->nrow));
    auto charge = [&]() { lu_charge(prob, rd + steps * walk, wr); };
    bool accept = K < kLuAgreeFactor * V ||
                  (prob->itsinv < prob->invertmin && std::fabs(delta) > kLuEarlyPivotMin && K < kLuAgreeFactor * prob->ztolft);
    if (!accept) {
        if (prob->ifmsg)
            zq_Messaging_Raise(prob->msg_object, "luupdate", __LINE__, 0, MSG_FT, static_cast<int>(prob->simplexiter),
                               alpha, kLuFtReportScale * (alpha - delta));
        *status = kLuUpdateUnstable;
        if (prob->itsinv >= prob->invertmin) return charge();
        prob->inverr = 1;
        if (std::fabs(delta) > tol && prob->ztolmx * std::fabs(delta) > I * G) {
            accept = true;
        } else {
            if (prob->ifmsg)
                zq_Messaging_Raise(prob->msg_object, "luupdate", __LINE__, 0, MSG_JT, static_cast<int>(prob->simplexiter),
                                   std::fabs(delta) < tol ? prob->dplinf : I * G / (prob->ztolmx * std::fabs(delta)));
            if (prob->itsinv >= prob->invertmin) return charge();
            if (std::fabs(delta) < tol) {
                *status = kLuUpdateTinyPivot;
                return charge();
            }
            accept = true;
        }
    }
    // 9. Accept: the spike becomes the last U column.
    f->pool_ia[bn] = p;
    f->n_u_cols += 1;
    f->u_last = bn;
    f->u_end = bn + nn + 2;
    lu_set_lo(v, f->u_end - 1, 0);
    lu_set_hi(v, f->u_end - 1, nn + 2);
    // 10. The row transformation as an R eta.
    const int32_t ns = prob->nspare;
    if (!(ns == 0 && alpha == 1.0) && !write_r_eta(f, p, y, prob->mspare, ns, delta, rd, wr, steps)) {
        *status = kLuUpdateFull;
        return charge();
    }
    charge();
}

void lu_update_captured(LuProblem *prob, const double *row_val, const int32_t *row_idx, int32_t m, double alpha,
                        int *status) {
    LuFactor *f = prob->factor;
    double *v = f->pool_value;
    const int32_t p = prob->irowp;
    const int32_t bn = f->u_end;
    const int32_t nn = lu_lo(v, bn - 1);
    if (static_cast<int64_t>(nn) + m + f->u_end + f->back_size + 4 >= f->capacity) {
        *status = kLuUpdateFull;
        return;
    }
    *status = kLuUpdateOk;
    uint64_t rd = 0, wr = 0, steps = 0;
    f->r_eta_entries += m;
    // Row p's U column goes, and its remaining U entries become zeros: the
    // captured row transformation takes the place of their elimination.
    const int32_t first = remove_u_column(f, p, rd, wr, steps);
    int32_t zeroed = 0;
    for (int32_t s = first; s; s = f->pool_ib[s]) {
        v[s] = 0.0;
        ++zeroed;
    }
    f->factor_size -= zeroed;
    rd += static_cast<uint64_t>(zeroed);
    wr += 2ull * zeroed;
    // The spike kept at the forward transformation becomes the last U column.
    f->factor_size += nn;
    f->u_row_head[p] = -bn;
    f->u_row_tail[p] = bn;
    f->pool_ib[bn] = 0;
    f->pool_aux_a[bn] = 0;
    for (int32_t l = bn + 1; l <= bn + nn; ++l) {
        f->pool_aux_a[l] = p;
        const int32_t r = f->pool_ia[l];
        if (r == p) {
            v[l] = 0.0;
            f->pool_ib[l] = 0;
            continue;
        }
        u_list_append(f, r, l);
    }
    rd += 4ull * nn;
    wr += 7ull * nn + 10;
    f->pool_ia[bn] = p;
    f->n_u_cols += 1;
    f->u_last = bn;
    f->u_end = bn + nn + 2;
    lu_set_lo(v, f->u_end - 1, 0);
    lu_set_hi(v, f->u_end - 1, nn + 2);
    prob->inverr = 0;
    if (!(m == 0 && alpha == 1.0)) write_r_eta(f, p, row_val, row_idx, m, alpha, rd, wr, steps);
    const uint64_t walk = std::max<uint64_t>(1, static_cast<uint64_t>((f->back_size - f->l_back_size) * 0.5 / prob->nrow));
    lu_charge(prob, rd + steps * walk, wr);
}

void basis_rank1_update(LuProblem *prob, int *status) {
    lu_update(prob, status);
}

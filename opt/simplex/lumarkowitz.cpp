// lumarkowitz: threshold Markowitz pivoting and elimination on the bump.
//
// lu_factor_bump chooses one pivot at a time (bounded search over the count
// buckets of rows and columns, or the simple rule once the kernel behaves
// densely) and lu_eliminate eliminates it: the other rows of the pivot column
// are updated with fill-in and cancellation, the L eta is written at the back
// of the pool, and the count buckets and magnitude maxima are kept current.
// Rows and columns that need more room move to the end of their files; the
// files are compacted and the pool grown (three times the need) only when an
// end would be overrun. Called by lu_factor_basis (lufactor.cpp).
//
// Operation counts: each column examined by the search reads 14 + 7(l - 2),
// each row 10 + 5(l - 2) (l its count); a column maximum recomputed reads
// 3c + 3 and writes 3; a new candidate writes 5; an elimination reads
// 2c + 9d + 10 and writes 9d + 4c + 10 (c, d the pivot column and row counts);
// each updated row writes 10 and reads its length plus 20; each fill entry
// reads 3 and writes 6; compaction reads 2 and writes 3 per slot moved.
#include <cmath>
#include <utility>
#include <cstdlib>

#include "simplex/lufactor.h"

namespace {

// ---- count buckets ----
void row_unlink(LuFactor *f, int32_t r) {
    const int32_t prev = f->row_link[r], next = f->row_bucket_next[r];
    if (prev > 0)
        f->row_bucket_next[prev] = next;
    else
        f->row_bucket_head[f->row_count[r]] = next;
    if (next > 0) f->row_link[next] = prev;
    f->row_link[r] = 0;
}
void row_push(LuFactor *f, int32_t r) {
    const int32_t c = f->row_count[r];
    const int32_t head = f->row_bucket_head[c];
    f->row_bucket_next[r] = head;
    if (head > 0) f->row_link[head] = r;
    f->row_link[r] = 0;
    f->row_bucket_head[c] = r;
}
void col_unlink(LuFactor *f, int32_t c) {
    const int32_t prev = f->col_link[c], next = f->col_bucket_next[c];
    if (prev > 0)
        f->col_bucket_next[prev] = next;
    else
        f->col_bucket_head[f->col_count[c]] = next;
    if (next > 0) f->col_link[next] = prev;
    f->col_link[c] = 0;
}
void col_push(LuFactor *f, int32_t c) {
    const int32_t k = f->col_count[c];
    const int32_t head = f->col_bucket_head[k];
    f->col_bucket_next[c] = head;
    if (head > 0) f->col_link[head] = c;
    f->col_link[c] = 0;
    f->col_bucket_head[k] = c;
}

void recompute_col_max(LuFactor *f, int32_t c) {
    const int32_t b = f->col_start[c], e = b + f->col_count[c];
    double m = 0.0;
    int32_t mr = 0;
    for (int32_t k = b; k < e; ++k) {
        const double a = std::fabs(f->pool_value[f->pool_aux_a[k]]);
        if (a > m || mr == 0) {
            m = a;
            mr = f->pool_ia[k];
        }
    }
    f->col_max[c] = m;
    f->col_max_row[c] = mr;
    f->work_read += 3ull * (e - b) + 3;
    f->work_write += 3;
}

// Removes entry at column-file slot cs of column j (the last entry moves in).
void col_remove_slot(LuFactor *f, int32_t j, int32_t cs) {
    const int32_t last = f->col_start[j] + f->col_count[j] - 1;
    if (cs != last) {
        f->pool_ia[cs] = f->pool_ia[last];
        f->pool_aux_a[cs] = f->pool_aux_a[last];
        f->pool_aux_b[f->pool_aux_a[cs]] = cs;
    }
    f->pool_ia[last] = 0;
    f->col_count[j] -= 1;
}

// Removes entry at row-file slot s of row r (the last entry moves in).
void row_remove_slot(LuFactor *f, int32_t r, int32_t s) {
    const int32_t last = f->row_start[r] + f->row_count[r] - 1;
    if (s != last) {
        f->pool_value[s] = f->pool_value[last];
        f->pool_ib[s] = f->pool_ib[last];
        f->pool_aux_b[s] = f->pool_aux_b[last];
        f->pool_aux_a[f->pool_aux_b[s]] = s;
    }
    f->pool_ib[last] = 0;
    f->row_count[r] -= 1;
}

// Cross references of the active rows and the pivot row's map after the row
// file moved.
void rebuild_row_refs(LuProblem *prob, LuFactor *f) {
    const int32_t n = prob->nrow;
    for (int32_t r = 1; r <= n; ++r) {
        if (f->row_link[r] < 0 && r != f->pivot_row) continue;
        const int32_t b = f->row_start[r], e = b + f->row_count[r];
        for (int32_t s = b; s < e; ++s) {
            if (r == f->pivot_row) {
                if (s > b) {
                    const int32_t j = f->pool_ib[s];
                    f->pivot_row_map[j] = f->pivot_row_map[j] < 0 ? -s : s;
                }
                continue;
            }
            f->pool_aux_a[f->pool_aux_b[s]] = s;
        }
    }
}

// Makes room in the column file for column j to move to its end with `extra`
// more slots. 0 or the growth error.
int col_room(LuProblem *prob, LuFactor *f, int64_t extra) {
    if (static_cast<int64_t>(f->col_end) + extra + 1 <= f->capacity) return 0;
    lu_compact_columns(prob, f);
    const int64_t need = static_cast<int64_t>(f->col_end) + extra + 1;
    if (2 * need > f->capacity && lu_storage_grow(prob, f, 3 * need) != 0) return -1;
    return 0;
}

// Appends (row r, row-file slot s) to column j's list, moving the column to
// the end of the column file when the slot after it is taken.
int col_append(LuProblem *prob, LuFactor *f, int32_t j, int32_t r, int32_t s) {
    int32_t e = f->col_start[j] + f->col_count[j];
    const bool free_after = (e <= f->col_end && f->pool_ia[e] == 0) || (e == f->col_end + 1 && f->col_end < f->capacity);
    if (!free_after) {
        const int32_t cnt = f->col_count[j];
        const int64_t extra = static_cast<int64_t>(cnt) + 1 + f->pending_col_entries;
        if (col_room(prob, f, extra) != 0) return -1;
        // Compaction may have moved the file; the column then ends it.
        e = f->col_start[j] + f->col_count[j];
        if (!(e == f->col_end + 1 || (e <= f->col_end && f->pool_ia[e] == 0))) {
            const int32_t nb = f->col_end + 1;
            const int32_t b = f->col_start[j];
            for (int32_t k = 0; k < cnt; ++k) {
                f->pool_ia[nb + k] = f->pool_ia[b + k];
                f->pool_aux_a[nb + k] = f->pool_aux_a[b + k];
                f->pool_aux_b[f->pool_aux_a[nb + k]] = nb + k;
                f->pool_ia[b + k] = 0;
            }
            f->col_start[j] = nb;
            e = nb + cnt;
            const int32_t last = static_cast<int32_t>(nb + extra - 1);
            for (int32_t k = e; k <= last; ++k) f->pool_ia[k] = 0;
            f->col_end = last;
            f->work_read += 2ull * cnt;
            f->work_write += 3ull * cnt;
        }
    }
    if (e > f->col_end) f->col_end = e;
    f->pool_ia[e] = r;
    f->pool_aux_a[e] = s;
    f->pool_aux_b[s] = e;
    f->col_count[j] += 1;
    return 0;
}

// Threshold Markowitz search; sets pivot_row/pivot_col (0 when none).
void markowitz_search(LuProblem *prob, LuFactor *f) {
    const int64_t n = prob->nrow;
    const double u = f->markowitz_u;
    const double *pv = f->pool_value;
    int64_t best = (n + 1) * (n + 1);
    double rstar = 0.0;
    int64_t H = 0, I = n;
    int32_t cr = 0, cc = 0;
    f->pivot_row = f->pivot_col = 0;
    auto take = [&]() {
        f->pivot_row = cr;
        f->pivot_col = cc;
        f->best_merit = static_cast<uint64_t>(best);
    };
    // Column singletons.
    for (int32_t c = f->col_bucket_head[1]; c > 0; c = f->col_bucket_next[c]) {
        const int32_t cs = f->col_start[c];
        const int32_t r = f->pool_ia[cs];
        const double a = std::fabs(pv[f->pool_aux_a[cs]]);
        const double rm = f->row_max[r];
        f->work_read += 6;
        if (a >= u * rm && a > rstar * rm) {
            cr = r;
            cc = c;
            best = 0;
            rstar = a / rm;
            f->work_write += 5;
            if (rstar >= kLuRatioNearOne) return take();
        }
    }
    if (f->row_bucket_head[1] > 0) {
        cr = f->row_bucket_head[1];
        cc = f->pool_ib[f->row_start[cr]];
        best = 0;
        return take();
    }
    if (n <= 1) {
        if (cr) take();
        return;
    }
    for (int64_t l = 2; l <= n; ++l) {
        const int64_t L = l - 1;
        const int64_t K = best - (rstar >= kLuRatioNearOne ? 1 : 0);
        if (K < L * L) {
            if (cr) take();
            return;
        }
        int64_t D = K / L + 1;
        if (D > n) D = n;
        for (int32_t c = f->col_bucket_head[l], next; c > 0; c = next) {
            next = f->col_bucket_next[c];
            ++H;
            f->work_read += 14 + 7 * (l - 2);
            if (f->col_max_row[c] == 0) recompute_col_max(f, c);
            int64_t rejected = 0;
            const int32_t b = f->col_start[c];
            bool at_once = false;
            for (int32_t k = b + f->col_count[c] - 1; k >= b; --k) {
                const int32_t r = f->pool_ia[k];
                const double a = std::fabs(pv[f->pool_aux_a[k]]);
                const int64_t O = f->row_count[r];
                const double rm = f->row_max[r];
                if (O > D) {
                    I = O - l + 1;
                    continue;
                }
                if (a < u * rm || (a < f->col_tol * f->col_max[c] && a < kLuRatioNearOne * rm)) {
                    ++rejected;
                    continue;
                }
                const int64_t merit = L * (O - 1);
                if (merit == best && a <= rstar * rm) continue;
                cr = r;
                cc = c;
                best = merit;
                rstar = a / rm;
                I = O - l;
                f->work_write += 5;
                if (rstar < kLuRatioNearOne)
                    D = O;
                else if (O <= l) {
                    at_once = true;
                    break;
                } else
                    D = O - 1;
            }
            if (at_once) return take();
            if (rejected == l) {
                col_unlink(f, c);
                f->col_bucket_next[c] = -1;
            }
            if (cr && (rstar >= kLuRatioNearOne || I <= H / 4)) return take();
        }
        if (best > l * L || (best == l * L && rstar < kLuRatioNearOne)) {
            for (int32_t r = f->row_bucket_head[l]; r > 0; r = f->row_bucket_next[r]) {
                ++H;
                f->work_read += 10 + 5 * (l - 2);
                const double P = f->row_max[r];
                const int32_t b = f->row_start[r];
                bool at_once = false;
                for (int32_t s = b + f->row_count[r] - 1; s >= b; --s) {
                    const int32_t j = f->pool_ib[s];
                    const double a = std::fabs(pv[s]);
                    const int64_t Q = f->col_count[j];
                    if (Q > D || a < u * P) continue;
                    const int64_t merit = L * (Q - 1);
                    if (merit == best && a <= rstar * P) continue;
                    if (f->col_max_row[j] == 0) recompute_col_max(f, j);
                    if (a < f->col_tol * f->col_max[j] && a < kLuRatioNearOne * P) continue;
                    cr = r;
                    cc = j;
                    best = merit;
                    rstar = a / P;
                    I = Q - l;
                    f->work_write += 5;
                    if (a < kLuRatioNearOne * P)
                        D = Q;
                    else if (Q <= l) {
                        at_once = true;
                        break;
                    } else
                        D = Q - 1;
                }
                if (at_once) return take();
                if (cr && (rstar >= kLuRatioNearOne || I <= H / 4)) return take();
            }
        }
    }
    if (cr) take();
}

// The simple rule: the first row of the lowest nonempty bucket.
void dense_choice(LuProblem *prob, LuFactor *f) {
    const int32_t n = prob->nrow;
    f->pivot_row = f->pivot_col = 0;
    if (f->min_row_count < 1) f->min_row_count = 1;
    while (f->min_row_count <= n && f->row_bucket_head[f->min_row_count] <= 0) {
        ++f->min_row_count;
        f->work_read += 1;
    }
    if (f->min_row_count > n) return;
    const int32_t r = f->row_bucket_head[f->min_row_count];
    f->pivot_row = r;
    f->pivot_col = f->row_max_col[r];
    f->best_merit = static_cast<uint64_t>(f->min_row_count - 1) * static_cast<uint64_t>(f->col_count[f->pivot_col] - 1);
}

}  // namespace

// ---- compaction --------------------------------------------------------------

void lu_compact_rows(LuProblem *prob, LuFactor *f) {
    const int32_t n = prob->nrow;
    int32_t *cnt = f->row_count;
    for (int32_t r = n; r >= 1; --r) {
        if (cnt[r] <= 0) continue;
        const int32_t last = f->row_start[r] + cnt[r] - 1;
        cnt[r] = f->pool_ib[last];
        f->pool_ib[last] = -r;
    }
    int32_t pos = 0, seg = 1;
    for (int32_t s = 1; s <= f->row_end; ++s) {
        const int32_t ib = f->pool_ib[s];
        if (ib == 0) continue;
        ++pos;
        f->pool_value[pos] = f->pool_value[s];
        f->pool_aux_b[pos] = f->pool_aux_b[s];
        if (ib < 0) {
            const int32_t r = -ib;
            f->pool_ib[pos] = cnt[r];
            f->row_start[r] = seg;
            cnt[r] = pos - seg + 1;
            seg = pos + 1;
        } else {
            f->pool_ib[pos] = ib;
        }
    }
    for (int32_t s = pos + 1; s <= f->row_end; ++s) f->pool_ib[s] = 0;
    f->work_read += 2ull * pos;
    f->work_write += 3ull * pos;
    f->row_end = pos;
    rebuild_row_refs(prob, f);
}

void lu_compact_columns(LuProblem *prob, LuFactor *f) {
    const int32_t n = prob->nrow;
    int32_t *cnt = f->col_count;
    for (int32_t c = n; c >= 1; --c) {
        if (cnt[c] <= 0) continue;
        const int32_t last = f->col_start[c] + cnt[c] - 1;
        cnt[c] = f->pool_ia[last];
        f->pool_ia[last] = -c;
    }
    int32_t pos = 0, seg = 1;
    for (int32_t s = 1; s <= f->col_end; ++s) {
        const int32_t ia = f->pool_ia[s];
        if (ia == 0) continue;
        ++pos;
        f->pool_aux_a[pos] = f->pool_aux_a[s];
        if (ia < 0) {
            const int32_t c = -ia;
            f->pool_ia[pos] = cnt[c];
            f->col_start[c] = seg;
            cnt[c] = pos - seg + 1;
            seg = pos + 1;
        } else {
            f->pool_ia[pos] = ia;
        }
        f->pool_aux_b[f->pool_aux_a[pos]] = pos;
    }
    for (int32_t s = pos + 1; s <= f->col_end; ++s) f->pool_ia[s] = 0;
    f->work_read += 2ull * pos;
    f->work_write += 3ull * pos;
    f->col_end = pos;
}

int lu_row_room(LuProblem *prob, LuFactor *f, int64_t extra) {
    if (static_cast<int64_t>(f->row_end) + f->back_size + extra + 2 <= f->capacity) return 0;
    const int64_t need = static_cast<int64_t>(f->u_end) + f->back_size + extra + 2;
    if (f->capacity < 2 * need && lu_storage_grow(prob, f, 3 * need) != 0) return -1;
    lu_compact_rows(prob, f);
    const int64_t now = static_cast<int64_t>(f->row_end) + f->back_size + extra + 2;
    if (now > f->capacity && lu_storage_grow(prob, f, 3 * now) != 0) return -1;
    return 0;
}

// ---- elimination ---------------------------------------------------------------

int lu_eliminate(LuProblem *prob, LuFactor *f) {
    const int32_t p = f->pivot_row, q = f->pivot_col;
    const double tol = prob->etatol;
    const bool dense = f->dense_search != 0;
    // 1. Out of the buckets.
    {
        const int32_t b = f->col_start[q];
        for (int32_t k = b; k < b + f->col_count[q]; ++k) {
            const int32_t r = f->pool_ia[k];
            if (f->row_bucket_next[r] != -1) row_unlink(f, r);
        }
        const int32_t rb = f->row_start[p];
        for (int32_t s = rb; s < rb + f->row_count[p]; ++s) {
            const int32_t j = f->pool_ib[s];
            if (f->col_bucket_next[j] != -1) col_unlink(f, j);
            if (f->col_max_row[j] == p) f->col_max_row[j] = 0;
        }
    }
    // 2. Row p leaves its columns' lists.
    const int32_t dcount = f->row_count[p];
    {
        const int32_t rb = f->row_start[p];
        for (int32_t s = rb; s < rb + dcount; ++s) col_remove_slot(f, f->pool_ib[s], f->pool_aux_b[s]);
    }
    // 3. Pivot into the first slot, scale the row, map its columns.
    {
        const int32_t rb = f->row_start[p];
        int32_t ps = rb;
        while (f->pool_ib[ps] != q) ++ps;
        double *pv = f->pool_value;
        const double apq = pv[ps];
        if (ps != rb) {
            std::swap(pv[ps], pv[rb]);
            std::swap(f->pool_ib[ps], f->pool_ib[rb]);
            std::swap(f->pool_aux_b[ps], f->pool_aux_b[rb]);
        }
        f->pivot_inv = 1.0 / apq;
        lu_set_lo(pv, rb, p);
        for (int32_t s = rb + 1; s < rb + dcount; ++s) {
            if (f->pivot_inv != 1.0) pv[s] *= f->pivot_inv;
            f->pivot_row_map[f->pool_ib[s]] = s;
        }
    }
    // 4. Pivot step; reserve the eta's header and pivot slot.
    f->row_link[p] = f->col_link[q] = -f->n_pivots;
    if (lu_row_room(prob, f, 4) != 0) return -1;
    f->back_size += 2;
    int32_t n_entries = 0;
    const int32_t ccount = f->col_count[q];
    f->work_read += 2ull * ccount + 9ull * dcount + 10;
    f->work_write += 9ull * dcount + 4ull * ccount + 10;

    // 5. The other rows of column q.
    for (int32_t idx = 0; idx < ccount; ++idx) {
        const int32_t k = f->col_start[q] + idx;
        const int32_t r = f->pool_ia[k];
        const double m = f->pool_value[f->pool_aux_a[k]];
        f->pending_col_entries = ccount - idx - 1;
        // 5.1 Expected fill.
        int32_t overlap = 0;
        {
            const int32_t b = f->row_start[r];
            for (int32_t s = b; s < b + f->row_count[r]; ++s) {
                const int32_t j = f->pool_ib[s];
                if (j != q && f->pivot_row_map[j] > 0) ++overlap;
            }
        }
        const int32_t t = (f->row_count[p] - 1) - overlap;
        f->fill_sum += static_cast<uint64_t>(t);
        // 5.2 Room after row r.
        bool move = false;
        if (t > 0) {
            const int32_t e = f->row_start[r] + f->row_count[r] - 1;
            int64_t room = 0;
            if (e == f->row_end) {
                room = static_cast<int64_t>(f->capacity) - f->back_size - 2 - f->row_end;
            } else {
                for (int32_t s = e + 1; s <= f->row_end && f->pool_ib[s] == 0 && room < t; ++s) ++room;
            }
            if (room < t) {
                move = true;
                if (lu_row_room(prob, f, static_cast<int64_t>(f->row_count[p]) + f->row_count[r] + 2) != 0)
                    return -1;
            }
        }
        // 5.3 Remove column q's entry from row r (re-find it: compaction may have moved the row).
        {
            const int32_t b = f->row_start[r];
            int32_t s = b;
            while (f->pool_ib[s] != q) ++s;
            row_remove_slot(f, r, s);
        }
        // The freed slot was the file's end: the file ends one earlier.
        if (!move && f->row_start[r] + f->row_count[r] == f->row_end) f->row_end -= 1;
        // 5.5 Move row r to the end of the row file if needed.
        if (move) {
            const int32_t b = f->row_start[r], cnt = f->row_count[r];
            const int32_t nb = f->row_end + 1;
            for (int32_t i = 0; i < cnt; ++i) {
                f->pool_value[nb + i] = f->pool_value[b + i];
                f->pool_ib[nb + i] = f->pool_ib[b + i];
                f->pool_aux_b[nb + i] = f->pool_aux_b[b + i];
                f->pool_aux_a[f->pool_aux_b[nb + i]] = nb + i;
                f->pool_ib[b + i] = 0;
            }
            f->pool_ib[b + cnt] = 0;
            f->row_start[r] = nb;
            f->row_end = nb + cnt - 1;
            f->work_read += 2ull * cnt;
            f->work_write += 4ull * cnt;
        }
        f->upd_max = tol;
        f->upd_max_col = 0;
        f->work_read += static_cast<uint64_t>(f->row_count[r]) + 20;
        f->work_write += 10;
        {
            double *pv = f->pool_value;
            int32_t s = f->row_start[r];
            while (s < f->row_start[r] + f->row_count[r]) {
                const int32_t j = f->pool_ib[s];
                const int32_t ps = f->pivot_row_map[j];
                if (ps > 0) {
                    const double v = pv[s] - m * pv[ps];
                    if (t > 0) f->pivot_row_map[j] = -ps;
                    if (std::fabs(v) <= tol) {
                        col_remove_slot(f, j, f->pool_aux_b[s]);
                        if (!dense && f->col_max_row[j] == r) f->col_max_row[j] = 0;
                        const bool last_row = f->row_start[r] + f->row_count[r] - 1 == f->row_end;
                        row_remove_slot(f, r, s);
                        if (last_row) f->row_end -= 1;
                        f->u_end -= 1;
                        continue;  // the moved-in entry is examined next
                    }
                    pv[s] = v;
                    const double av = std::fabs(v);
                    if (!dense) {
                        if (av >= f->col_max[j]) {
                            f->col_max[j] = av;
                            f->col_max_row[j] = r;
                        } else if (f->col_max_row[j] == r) {
                            f->col_max_row[j] = 0;
                        }
                    }
                }
                const double av = std::fabs(pv[s]);
                if (av > f->upd_max) {
                    f->upd_max = av;
                    f->upd_max_col = j;
                }
                ++s;
            }
        }
        // 5.6 Fill-in.
        if (t > 0) {
            const int32_t pb = f->row_start[p], pe = pb + f->row_count[p];
            for (int32_t ps = pb + 1; ps < pe; ++ps) {
                const int32_t j = f->pool_ib[ps];
                if (f->pivot_row_map[j] < 0) {
                    f->pivot_row_map[j] = -f->pivot_row_map[j];
                    continue;
                }
                const double v = -m * f->pool_value[ps];
                f->work_read += 3;
                if (std::fabs(v) <= tol) continue;
                const int32_t s = f->row_start[r] + f->row_count[r];
                f->pool_value[s] = v;
                f->pool_ib[s] = j;
                f->row_count[r] += 1;
                if (s > f->row_end) f->row_end = s;
                f->u_end += 1;
                f->work_write += 6;
                const double av = std::fabs(v);
                if (av > f->upd_max) {
                    f->upd_max = av;
                    f->upd_max_col = j;
                }
                if (!dense && av >= f->col_max[j]) {
                    f->col_max[j] = av;
                    f->col_max_row[j] = r;
                }
                if (col_append(prob, f, j, r, s) != 0) return -1;
            }
        }
        // 5.8 Row maximum, or the row vanished.
        if (f->upd_max_col != 0) {
            f->row_max[r] = f->upd_max;
            f->row_max_col[r] = f->upd_max_col;
        } else {
            const int32_t b = f->row_start[r];
            const bool last_row = f->row_count[r] > 0 && b + f->row_count[r] - 1 == f->row_end;
            for (int32_t s = b; s < b + f->row_count[r]; ++s) {
                const int32_t j = f->pool_ib[s];
                const bool outside = f->pivot_row_map[j] == 0 && j != q;
                const bool in_search = f->col_bucket_next[j] != -1;
                if (outside && in_search) col_unlink(f, j);
                col_remove_slot(f, j, f->pool_aux_b[s]);
                if (outside && in_search) {
                    if (f->col_count[j] > 0)
                        col_push(f, j);
                    else
                        f->col_bucket_next[j] = -1;
                }
                f->pool_ib[s] = 0;
                f->u_end -= 1;
            }
            if (last_row) f->row_end = b - 1;
            f->row_count[r] = 0;
            f->row_bucket_next[r] = -1;
        }
        // 5.9 The eta entry.
        if (lu_row_room(prob, f, 2) != 0) return -1;
        lu_push_back_entry(f, m, r);
        ++n_entries;
        f->u_end -= 1;
    }
    // 6-8. The eta itself.
    if (n_entries == 0 && f->pivot_inv == 1.0) {
        f->back_size -= 2;
    } else {
        if (lu_row_room(prob, f, 1) != 0) return -1;
        const int32_t trailer = f->capacity - f->back_size;
        const int32_t h = trailer + n_entries + 2;
        double *pv = f->pool_value;
        pv[h - 1] = f->pivot_inv;
        f->pool_ib[h - 1] = p;
        lu_set_lo(pv, h, n_entries);
        lu_set_hi(pv, trailer, n_entries);
        f->n_l_etas += 1;
    }
    // 9. Back into the buckets.
    {
        const int32_t rb = f->row_start[p];
        for (int32_t s = rb + 1; s < rb + f->row_count[p]; ++s) f->pivot_row_map[f->pool_ib[s]] = 0;
        const int32_t b = f->col_start[q];
        for (int32_t k = b; k < b + ccount; ++k) {
            const int32_t r = f->pool_ia[k];
            f->pool_ia[k] = 0;
            if (f->row_count[r] > 0 && f->row_bucket_next[r] != -1) {
                row_push(f, r);
                if (f->row_count[r] < f->min_row_count) f->min_row_count = f->row_count[r];
            }
        }
        f->col_count[q] = 0;
        for (int32_t s = rb + 1; s < rb + f->row_count[p]; ++s) {
            const int32_t j = f->pool_ib[s];
            const bool in_search = f->col_bucket_next[j] != -1;
            if (f->col_count[j] > 0 && (in_search || f->col_count[j] == 1))
                col_push(f, j);
            else if (f->col_count[j] == 0)
                f->col_bucket_next[j] = -1;
        }
    }
    return 0;
}

// ---- the pivot loop --------------------------------------------------------------

int lu_factor_bump(LuProblem *prob, LuFactor *f) {
    const int32_t n = prob->nrow;
    for (int32_t k = 0; k <= n; ++k) f->row_bucket_head[k] = f->col_bucket_head[k] = 0;
    for (int32_t r = 1; r <= n; ++r) {
        f->pivot_row_map[r] = 0;
        f->col_max[r] = 0.0;
        if (f->row_link[r] < 0) continue;
        if (f->row_count[r] > 0)
            row_push(f, r);
        else
            f->row_bucket_next[r] = -1;
    }
    for (int32_t c = 1; c <= n; ++c) {
        if (f->col_link[c] < 0) continue;
        if (f->col_count[c] > 0)
            col_push(f, c);
        else
            f->col_bucket_next[c] = -1;
        f->col_max_row[c] = 0;
    }
    for (int32_t r = 1; r <= n; ++r) {
        if (f->row_link[r] < 0 || f->row_count[r] <= 0) continue;
        const int32_t b = f->row_start[r];
        double m = -1.0;
        for (int32_t s = b; s < b + f->row_count[r]; ++s) {
            const int32_t j = f->pool_ib[s];
            const double a = std::fabs(f->pool_value[s]);
            if (a > m) {
                m = a;
                f->row_max_col[r] = j;
            }
            if (a > f->col_max[j]) {
                f->col_max[j] = a;
                f->col_max_row[j] = r;
            }
        }
        f->row_max[r] = m;
        f->work_read += 3ull * f->row_count[r];
    }
    f->pivot_row = 0;
    for (;;) {
        f->n_pivots += 1;
        if (f->n_pivots > n) {
            f->n_pivots -= 1;
            return 0;
        }
        if (f->dense_search)
            dense_choice(prob, f);
        else
            markowitz_search(prob, f);
        if (!f->pivot_row || !f->pivot_col) {
            f->n_pivots -= 1;
            f->pivot_row = 0;
            return 0;
        }
        if (!f->dense_search) {
            const bool merit_switch = f->fill_sum > static_cast<uint64_t>(n) && 10 * f->fill_sum < f->merit_sum;
            const bool dense_switch = 100ll * f->col_count[f->pivot_col] > 70ll * n - f->n_pivots &&
                                      100ll * f->row_count[f->pivot_row] > 70ll * n - f->n_pivots;
            if (merit_switch || dense_switch) {
                f->dense_search = 1;
                f->min_row_count = 1;
                for (int32_t c = 1; c <= n; ++c) f->col_max_row[c] = 0;
            }
        }
        f->merit_sum += f->best_merit;
        const int rc = lu_eliminate(prob, f);
        f->pivot_row = 0;
        if (rc) return rc;
    }
}

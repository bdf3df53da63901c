// lufactor: the LU factorisation driver (see lufactor.h).
//
// Operation counts (deterministic, charged once per call to counters 0 and 1
// of the problem's timer): set-up reads 5 per row and 3 per nonzero of B and
// writes 2 per row and 4 per nonzero, each slack swap writes 2; each singleton
// pivot reads 3 and writes 4 per entry of its row and column it moves;
// finishing reads 3 and writes 4 per row-file slot, and 2 reads and 2 writes
// per slot of the row lists; the stability check counts as a dense FTRAN plus
// 2 reads per nonzero of B. The bump (lumarkowitz.cpp) adds its own counts.
#include "simplex/lufactor.h"

#include <cmath>
#include <utility>

#include "msg/messaging.h"
#include "simplex/lusolve.h"

namespace {

// Markowitz threshold ladder after an unstable factorisation: a threshold at
// or below `upto` is raised to `next`.
struct ThresholdStep {
    double upto;
    double next;
};
constexpr ThresholdStep kThresholdLadder[] = {
    {0.0100000001, 0.1000000001}, {0.1000000002, 0.1500000001}, {0.1500000002, 0.2}, {0.2000000002, 0.4}};
// Residual above which the measure is absolute rather than relative.
constexpr double kLuAbsoluteResidual = 1e-4;
// Offset of the relative residual's denominator.
constexpr double kLuResidualOffset = 0.001;
// Extra slots of a freshly sized pool and the slack of the size doubling rule.
constexpr int64_t kLuPoolExtra = 50000;
constexpr int64_t kLuPoolSlack = 8192;
// Upper bound of the pool size multiplier.
constexpr int32_t kLuMaxFill = 16;

inline bool is_slack(const LuProblem *prob, int32_t s) { return s <= prob->nrow; }

// Appends the entries of the variable basic at position j to fn(row, value).
template <typename Fn>
inline void for_column(const LuProblem *prob, int32_t s, Fn fn) {
    if (is_slack(prob, s)) {
        fn(s, 1.0);
        return;
    }
    const int64_t b = prob->col_start[s];
    const int32_t n = prob->col_count[s];
    for (int32_t k = 0; k < n; ++k) fn(prob->row_index[b + k], prob->value[b + k]);
}

int column_length(const LuProblem *prob, int32_t s) { return is_slack(prob, s) ? 1 : prob->col_count[s]; }

// Writes a diagonal-only L eta (scale x on row r) at the back.
void write_diag_eta(LuFactor *f, double x, int32_t r) {
    const int32_t h = f->capacity - f->back_size;
    lu_set_lo(f->pool_value, h, 0);
    f->pool_value[h - 1] = x;
    f->pool_ib[h - 1] = r;
    lu_set_hi(f->pool_value, h - 2, 0);
    f->back_size += 2;
    f->n_l_etas += 1;
}

}  // namespace

// ---- set-up ---------------------------------------------------------------------

int lu_setup_basis(LuProblem *prob, LuFactor *f) {
    const int32_t n = prob->nrow;
    int32_t *hdr = prob->basis_header;
    int64_t a = 0;
    int32_t nbscol = 0;
    for (int32_t j = 1; j <= n; ++j) {
        a += column_length(prob, hdr[j]);
        if (!is_slack(prob, hdr[j])) ++nbscol;
    }
    prob->nbscol = nbscol;

    // Pool sizing.
    if (prob->nbsfil < kLuMaxFill && static_cast<int64_t>(f->u_end) + f->back_size + kLuPoolSlack >= prob->m_e)
        prob->nbsfil *= 2;
    if (prob->nbsfil < 1) prob->nbsfil = 1;
    if ((prob->presolvestate & kLuStateStorage) && (f->alloc_rows != n || f->alloc_seqs != prob->nseq))
        lu_storage_free(prob, f);
    for (;;) {
        const int64_t need = 3 * (a + n) * prob->nbsfil;
        if (prob->m_e < need) {
            lu_storage_free(prob, f);
            prob->m_e = need + kLuPoolExtra;
        }
        if (prob->presolvestate & kLuStateStorage) break;
        if (lu_storage_alloc(prob, f) == 0) break;
        if (prob->nbsfil < 2 || prob->error_code == MSG_LIMITEXCEEDED) return -1;
        prob->error_code = 0;
        prob->nbsfil /= 2;
        prob->m_e = 0;
    }
    f->work_read += 5ull * n + 3ull * a;
    f->work_write += 2ull * n + 4ull * a;

    // Every basic slack into its own position.
    for (int32_t j = 1; j <= n; ++j) {
        for (int32_t s = hdr[j]; is_slack(prob, s) && s != j; s = hdr[j]) {
            if (hdr[s] == s) break;  // the slack is basic twice: leave it to the repair
            hdr[j] = hdr[s];
            hdr[s] = s;
            f->work_write += 2;
        }
    }

    // Counts: rows of B and kernel entries of each column.
    int32_t *rc = f->row_count, *cc = f->col_count;
    for (int32_t r = 1; r <= n; ++r) rc[r] = 0;
    for (int32_t j = 1; j <= n; ++j) {
        for_column(prob, hdr[j], [&](int32_t r, double) { ++rc[r]; });
    }
    int32_t col_run = 0;
    for (int32_t j = 1; j <= n; ++j) {
        int32_t k = 0;
        if (hdr[j] != j) for_column(prob, hdr[j], [&](int32_t r, double) { k += hdr[r] != r; });
        f->col_start[j] = col_run + 1;
        cc[j] = 0;  // filled below
        col_run += k;
    }
    // Row starts: slack rows first in row order, then the other rows.
    int32_t run = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (int32_t r = 1; r <= n; ++r) {
            if ((hdr[r] == r) != (pass == 0)) continue;
            f->row_start[r] = run + 1;
            run += rc[r];
        }
    }
    f->row_end = run;
    f->col_end = col_run;
    f->back_size = 0;
    f->u_end = run;
    f->n_diag_etas = 0;
    if (static_cast<int64_t>(run) + 2 * n + 8 > f->capacity) {  // cannot happen with the sizing rule
        if (lu_storage_grow(prob, f, 3 * (static_cast<int64_t>(run) + 2 * n + 8)) != 0) return -1;
    }

    // Row file: slack entries first in their rows, then the columns scattered.
    int32_t *fill = f->row_link;  // cursor per row during the scatter
    for (int32_t r = 1; r <= n; ++r) fill[r] = f->row_start[r];
    double *pv = f->pool_value;
    int32_t *pib = f->pool_ib;
    for (int32_t r = 1; r <= n; ++r) {
        if (hdr[r] != r) continue;
        pv[fill[r]] = 1.0;
        pib[fill[r]] = r;
        f->pool_aux_b[fill[r]] = 0;
        ++fill[r];
    }
    for (int32_t j = 1; j <= n; ++j) {
        if (hdr[j] == j) continue;
        for_column(prob, hdr[j], [&](int32_t r, double v) {
            const int32_t s = fill[r]++;
            pv[s] = v;
            pib[s] = j;
            f->pool_aux_b[s] = 0;
        });
    }
    // Column file of the kernel (rows whose position holds no own slack).
    for (int32_t r = 1; r <= n; ++r) {
        if (hdr[r] == r) continue;
        const int32_t e = f->row_start[r] + rc[r];
        for (int32_t s = f->row_start[r]; s < e; ++s) {
            const int32_t j = pib[s];
            const int32_t cs = f->col_start[j] + cc[j]++;
            f->pool_ia[cs] = r;
            f->pool_aux_a[cs] = s;
            f->pool_aux_b[s] = cs;
        }
    }
    return 0;
}

// ---- triangular pivots -----------------------------------------------------------

void lu_column_singletons(LuProblem *prob, LuFactor *f) {
    const int32_t n = prob->nrow;
    int32_t *list = f->seq_scratch;  // work list (grows while processed)
    int32_t len = 0;
    for (int32_t c = 1; c <= n; ++c)
        if (f->col_link[c] >= 0 && f->col_count[c] == 1) list[++len] = c;
    double *pv = f->pool_value;
    for (int32_t k = 1; k <= len; ++k) {
        const int32_t c = list[k];
        list[k] = 0;
        if (f->col_link[c] < 0 || f->col_count[c] != 1) continue;
        if (lu_row_room(prob, f, 4) != 0) return;  // error stays in the problem
        pv = f->pool_value;
        const int32_t cs = f->col_start[c];
        const int32_t r = f->pool_ia[cs];
        const int32_t rs = f->pool_aux_a[cs];
        f->col_count[c] = 0;
        f->pool_ia[cs] = 0;
        // Move the entry to the first slot of row r.
        const int32_t first = f->row_start[r];
        if (rs != first) {
            std::swap(pv[rs], pv[first]);
            std::swap(f->pool_ib[rs], f->pool_ib[first]);
            std::swap(f->pool_aux_b[rs], f->pool_aux_b[first]);
            f->pool_aux_a[f->pool_aux_b[rs]] = rs;
        }
        const double a = pv[first];
        const double x = 1.0 / a;
        lu_set_lo(pv, first, r);
        const int32_t end = first + f->row_count[r];
        if (x != 1.0) {
            for (int32_t s = first + 1; s < end; ++s) pv[s] *= x;
            write_diag_eta(f, x, r);
        }
        for (int32_t s = first + 1; s < end; ++s) {
            const int32_t j = f->pool_ib[s];
            const int32_t js = f->pool_aux_b[s];
            const int32_t last = f->col_start[j] + f->col_count[j] - 1;
            if (js != last) {
                f->pool_ia[js] = f->pool_ia[last];
                f->pool_aux_a[js] = f->pool_aux_a[last];
                f->pool_aux_b[f->pool_aux_a[js]] = js;
            }
            f->pool_ia[last] = 0;
            if (--f->col_count[j] == 1 && f->col_link[j] >= 0) list[++len] = j;
        }
        f->work_read += 3ull * (end - first) + 3;
        f->work_write += 4ull * (end - first) + 4;
        f->n_pivots += 1;
        f->col_link[c] = f->row_link[r] = -f->n_pivots;
    }
    f->n_diag_etas = f->n_l_etas;
}

void lu_row_singletons(LuProblem *prob, LuFactor *f) {
    const int32_t n = prob->nrow;
    int32_t *list = f->seq_scratch;
    int32_t len = 0;
    for (int32_t r = 1; r <= n; ++r)
        if (f->row_link[r] >= 0 && f->row_count[r] == 1) list[++len] = r;
    double *pv = f->pool_value;
    for (int32_t k = 1; k <= len; ++k) {
        const int32_t r = list[k];
        list[k] = 0;
        if (f->row_link[r] < 0 || f->row_count[r] != 1) continue;
        const int32_t first = f->row_start[r];
        const int32_t c = f->pool_ib[first];
        const double a = pv[first];
        const int32_t cnt = f->col_count[c];
        // Room for the eta: header, pivot, entries, trailer.
        if (lu_row_room(prob, f, cnt + 3) != 0) return;  // error stays in the problem
        pv = f->pool_value;
        const int32_t h = f->capacity - f->back_size;
        f->back_size += 2;
        int32_t entries = 0;
        const int32_t cb = f->col_start[c];
        for (int32_t t = cb; t < cb + cnt; ++t) {
            const int32_t r2 = f->pool_ia[t];
            f->pool_ia[t] = 0;
            if (r2 == r) continue;
            const int32_t s2 = f->pool_aux_a[t];
            lu_push_back_entry(f, pv[s2], r2);
            ++entries;
            // Remove the entry from row r2 (its last entry moves in).
            const int32_t last = f->row_start[r2] + f->row_count[r2] - 1;
            if (s2 != last) {
                pv[s2] = pv[last];
                f->pool_ib[s2] = f->pool_ib[last];
                f->pool_aux_b[s2] = f->pool_aux_b[last];
                f->pool_aux_a[f->pool_aux_b[s2]] = s2;
            }
            f->pool_ib[last] = 0;
            if (--f->row_count[r2] == 1 && f->row_link[r2] >= 0) list[++len] = r2;
        }
        f->col_count[c] = 0;
        f->u_end -= entries;
        pv[h - 1] = 1.0 / a;
        f->pool_ib[h - 1] = r;
        lu_set_lo(pv, h, entries);
        lu_set_hi(pv, h - 2 - entries, entries);
        f->n_l_etas += 1;
        lu_set_lo(pv, first, r);
        f->work_read += 3ull * cnt + 3;
        f->work_write += 4ull * cnt + 4;
        f->n_pivots += 1;
        f->col_link[c] = f->row_link[r] = -f->n_pivots;
    }
}

void lu_triangular_pivots(LuProblem *prob, LuFactor *f) {
    const int32_t n = prob->nrow;
    const int32_t *hdr = prob->basis_header;
    for (int32_t r = 1; r <= n; ++r) {
        f->row_link[r] = 0;
        f->col_link[r] = 0;
    }
    for (int32_t r = 1; r <= n; ++r) {
        if (hdr[r] != r) continue;
        f->n_pivots += 1;
        f->row_link[r] = f->col_link[r] = -f->n_pivots;
        lu_set_lo(f->pool_value, f->row_start[r], r);
    }
    f->work_read += n;
    lu_column_singletons(prob, f);
    if (prob->error_code) return;
    lu_row_singletons(prob, f);
}

// ---- finishing -----------------------------------------------------------------

int lu_finish_factor(LuProblem *prob, LuFactor *f) {
    const int32_t n = prob->nrow;
    for (int32_t r = 1; r <= n; ++r) f->row_bucket_head[-f->row_link[r]] = r;
    for (int32_t c = 1; c <= n; ++c) f->col_bucket_head[-f->col_link[c]] = c;
    if (static_cast<int64_t>(n) + f->back_size + f->row_end + 4 > f->capacity) {
        const int64_t need = static_cast<int64_t>(n) + f->back_size + f->u_end + 4;
        if (need > f->capacity && lu_storage_grow(prob, f, need + n) != 0) return -1;
        lu_compact_rows(prob, f);
        if (static_cast<int64_t>(n) + f->back_size + f->row_end + 4 > f->capacity &&
            lu_storage_grow(prob, f, 3 * (static_cast<int64_t>(n) + f->back_size + f->row_end + 4)) != 0)
            return -1;
    }
    double *pv = f->pool_value;
    int32_t *cnt = f->col_count;
    for (int32_t c = 1; c <= n; ++c) cnt[c] = 0;
    for (int32_t r = 1; r <= n; ++r) {
        const int32_t b = f->row_start[r];
        for (int32_t s = b; s < b + f->row_count[r]; ++s) ++cnt[f->pool_ib[s]];
    }
    // Column starts in pivot order; columns with the unit pivot only get none.
    int32_t next = 4, prev = 2, ncols = 0;
    int32_t *start = f->col_start, *cursor = f->col_max_row;
    for (int32_t k = 1; k <= n; ++k) {
        const int32_t c = f->col_bucket_head[k];
        if (cnt[c] < 2) {
            start[c] = 0;
            continue;
        }
        start[c] = next;
        cursor[c] = next + 1;
        next += cnt[c] + 1;
        ++ncols;
    }
    // Gather the U entries: rows into pool_ia, values into the aux block.
    double *gather = reinterpret_cast<double *>(f->pool_aux);
    for (int32_t r = 1; r <= n; ++r) {
        const int32_t b = f->row_start[r];
        const int32_t e = b + f->row_count[r];
        const int32_t pc = f->pool_ib[b];
        if (start[pc]) f->pool_ia[start[pc]] = r;
        for (int32_t s = b + 1; s < e; ++s) {
            const int32_t j = f->pool_ib[s];
            const int32_t t = cursor[j]++;
            f->pool_ia[t] = r;
            gather[t] = pv[s];
        }
    }
    f->work_read += 3ull * f->row_end;
    f->work_write += 4ull * f->row_end;
    for (int32_t s = 4; s < next; ++s) pv[s] = gather[s];
    // Sentinel, headers and links.
    lu_set_lo(pv, 1, 0);
    lu_set_hi(pv, 1, 0);
    lu_set_lo(pv, 2, 2);
    f->pool_ia[1] = f->pool_ia[2] = 0;
    for (int32_t k = 1; k <= n; ++k) {
        const int32_t c = f->col_bucket_head[k];
        const int32_t b = start[c];
        if (!b) continue;
        const int32_t m = cnt[c] - 1;
        lu_set_lo(pv, b - 1, m);
        lu_set_hi(pv, b - 1, b - prev);
        lu_set_lo(pv, b, m + 2);
        prev = b;
    }
    f->n_u_cols = ncols;
    f->u_last = prev;
    f->u_end = next;
    lu_set_lo(pv, next - 1, 0);
    lu_set_hi(pv, next - 1, next - prev);

    // Permute the basis header (and the parked weights follow by sequence).
    int32_t *hdr = prob->basis_header;
    int32_t *tmp = f->seq_scratch;
    for (int32_t k = 1; k <= n; ++k) tmp[f->row_bucket_head[k]] = hdr[f->col_bucket_head[k]];
    for (int32_t r = 1; r <= n; ++r) {
        hdr[r] = tmp[r];
        tmp[r] = 0;
    }

    // Row lists over the L etas (walking from the top: increasing slot order).
    for (int32_t r = 1; r <= n; ++r) {
        f->u_row_head[r] = f->u_row_tail[r] = f->l_row_head[r] = 0;
        f->r_row_head[r] = f->r_pivot_head[r] = 0;
    }
    int32_t h = f->capacity;
    for (int32_t k = 0; k < f->n_l_etas; ++k) {
        const int32_t m = lu_lo(pv, h);
        const int32_t piv = h - 1;
        const int32_t p = f->pool_ib[piv];
        f->pool_aux_a[piv] = 0;
        if (k < f->n_diag_etas) {
            f->pool_ia[piv] = -1;
            f->l_row_head[p] = -piv;
        } else {
            for (int32_t s = piv - 1; s >= piv - m; --s) {
                const int32_t r = f->pool_ib[s];
                f->pool_aux_a[s] = p;
                f->pool_ia[s] = f->l_row_head[r];
                f->l_row_head[r] = s;
            }
            f->pool_ia[piv] = f->l_row_head[p];
            f->l_row_head[p] = -piv;
        }
        f->work_read += 2ull * (m + 1);
        f->work_write += 2ull * (m + 1);
        h -= m + 2;
    }
    // Row lists over the U file (walking columns from the last to the first).
    const double tol = prob->etatol;
    for (int32_t b = f->u_last; b >= 4; b -= lu_hi(pv, b - 1)) {
        const int32_t m = lu_lo(pv, b - 1);
        const int32_t p = f->pool_ia[b];
        for (int32_t s = b + m; s > b; --s) {
            f->pool_aux_a[s] = p;
            if (std::fabs(pv[s]) < tol) {
                pv[s] = 0.0;
                f->pool_ib[s] = 0;
                continue;
            }
            const int32_t r = f->pool_ia[s];
            f->pool_ib[s] = f->u_row_head[r];
            f->u_row_head[r] = s;
            if (!f->u_row_tail[r]) f->u_row_tail[r] = s;
        }
        f->pool_aux_a[b] = 0;
        f->pool_ib[b] = f->u_row_head[p];
        f->u_row_head[p] = -b;
        if (!f->u_row_tail[p]) f->u_row_tail[p] = b;
        f->work_read += 2ull * (m + 1);
        f->work_write += 2ull * (m + 1);
    }
    prob->ltsinv = prob->itsinv;
    prob->itsinv = 0;
    f->n_r_etas = 0;
    f->l_back_size = f->back_size;
    return 0;
}

// ---- stability check and singular repair ------------------------------------------

void lu_check_stability(LuProblem *prob, LuFactor *f, double *measure) {
    const int32_t n = prob->nrow;
    double *x = f->check_vector;
    double *res = f->row_max;  // free once the factorisation is finished
    for (int32_t r = 1; r <= n; ++r) x[r] = res[r] = prob->check_rhs ? prob->check_rhs[r] : 1.0;
    LuWork w;
    lu_ftran_lower(prob, x, &w);
    lu_ftran_upper(prob, x, &w);
    f->work_read += w.read;
    f->work_write += w.write;
    const int32_t *hdr = prob->basis_header;
    for (int32_t j = 1; j <= n; ++j) {
        const double xj = x[j];
        if (xj == 0.0) continue;
        for_column(prob, hdr[j], [&](int32_t r, double v) { res[r] -= v * xj; });
        f->work_read += 2ull * column_length(prob, hdr[j]);
    }
    double a = 0.0, m = 0.0;
    for (int32_t j = 1; j <= n; ++j) {
        if (prob->mckey && (prob->mckey[hdr[j]] & kLuStatusFree)) continue;
        a = std::fmax(a, std::fabs(x[j]));
        m = std::fmax(m, std::fabs(res[j]));
    }
    *measure = m > kLuAbsoluteResidual ? m : m / (a + kLuResidualOffset);
}

// Stand-in for the simplex bookkeeping's header repair: basic slacks keep their
// own row, basic structurals fill the free positions in index order, surplus
// ones become nonbasic, missing positions get their slack.
int lu_repair_basis_header_standin(LuProblem *prob) {
    const int32_t n = prob->nrow;
    int32_t *hdr = prob->basis_header;
    int32_t *key = prob->mckey;
    int32_t repairs = 0;
    for (int32_t r = 1; r <= n; ++r) {
        if (hdr[r] != ((key[r] & kLuStatusBasic) ? r : hdr[r])) ++repairs;
        hdr[r] = (key[r] & kLuStatusBasic) ? r : 0;
    }
    int32_t pos = 1;
    for (int32_t s = prob->kscol; s <= prob->nseq; ++s) {
        if (!(key[s] & kLuStatusBasic)) continue;
        while (pos <= n && hdr[pos]) ++pos;
        if (pos > n) {
            key[s] &= ~kLuStatusBasic;
            if (!(key[s] & kLuStatusHasLower) && (key[s] & kLuStatusHasUpper)) key[s] |= kLuStatusAtUpper;
            ++repairs;
            continue;
        }
        hdr[pos] = s;
    }
    for (int32_t r = 1; r <= n; ++r) {
        if (hdr[r]) continue;
        key[r] = (key[r] & ~0x106) | kLuStatusBasic;
        hdr[r] = r;
        ++repairs;
    }
    return repairs;
}

void lu_replace_singular(LuProblem *prob, LuFactor *f) {
    const int32_t n = prob->nrow;
    int32_t *key = prob->mckey;
    for (int32_t i = 1; i <= n; ++i) {
        if (f->col_link[i] < 0) continue;
        const int32_t s = prob->basis_header[i];
        key[s] &= ~(kLuStatusBasic | kLuStatusAtUpper);
        if (key[s] & kLuStatusHasLower) {
        } else if (key[s] & kLuStatusHasUpper) {
            key[s] |= kLuStatusAtUpper;
        } else {
            key[s] |= kLuStatusAtValue;
            if (prob->ipminv == 0 && prob->nonbasic_values) prob->nonbasic_values[s] = 0.0;
        }
        if (prob->ipminv > 0) {
            key[s] |= kLuStatusRejected;
            prob->ifsndj += 1;
        }
    }
    for (int32_t r = 1; r <= n; ++r)
        if (f->row_link[r] >= 0) key[r] = (key[r] & ~0x106) | kLuStatusBasic;
    lu_repair_basis_header_standin(prob);
}

// ---- the driver -------------------------------------------------------------------

int lu_factor_basis(LuProblem *prob, LuFactor *f) {
    if (!f) return -3;
    const int32_t n = prob->nrow;
    const bool park = prob->indual && prob->dual_weights && prob->seq_values;
    if (park)
        for (int32_t j = 1; j <= n; ++j) prob->seq_values[prob->basis_header[j]] = prob->dual_weights[j];
    if (prob->ifinvt == 2) prob->ifinvt = 3;

    prob->error_code = 0;
    prob->nsing = 0;
    f->work_read = f->work_write = 0;
    int rc = 0;
    for (;;) {
        f->markowitz_u = prob->dtolri < kLuMaxThreshold ? prob->dtolri : kLuMaxThreshold;
        f->col_tol = kLuColumnThreshold;
        f->dense_search = 0;
        f->min_row_count = 0;
        f->merit_sum = f->fill_sum = 0;
        f->n_l_etas = 0;
        f->n_pivots = 0;
        f->n_r_etas = 0;
        f->pivot_row = 0;
        rc = lu_setup_basis(prob, f);
        if (rc) break;
        lu_triangular_pivots(prob, f);
        if (prob->error_code) {
            rc = -1;
            break;
        }
        rc = lu_factor_bump(prob, f);
        if (rc) break;
        int32_t pivoted = 0;
        for (int32_t r = 1; r <= n; ++r) pivoted += f->row_link[r] < 0;
        if (pivoted == n) {
            rc = lu_finish_factor(prob, f);
            if (rc) break;
            double measure = 0.0;
            lu_check_stability(prob, f, &measure);
            if (prob->ipminv > 0 || measure < kLuStableMeasure) break;
            double next = 0.0;
            for (const ThresholdStep &st : kThresholdLadder)
                if (prob->dtolri <= st.upto) {
                    next = st.next;
                    break;
                }
            if (next == 0.0) break;  // the factorisation stands
            prob->dtolri = next;
            prob->ifstab = 0;
            if (prob->ifmsg)
                zq_Messaging_Raise(prob->msg_object, "lufactor", __LINE__, 0, MSG_RAISINGMARKOWITZ, next);
            continue;
        }
        const int32_t missing = n - pivoted;
        if (prob->ipminv == 2) {
            prob->nsing += missing;
            break;
        }
        if (prob->ifmsg > 0) zq_Messaging_Raise(prob->msg_object, "lufactor", __LINE__, 0, MSG_MATRIXSINGULAR, missing);
        lu_replace_singular(prob, f);
        prob->nsing += missing;
    }
    if (rc) {
        if (!prob->error_code) {
            zq_Messaging_Raise(prob->msg_object, "lufactor", __LINE__, 0, MSG_ETASPACEEXCEEDED);
            prob->error_code = MSG_ETASPACEEXCEEDED;
        }
        if (prob->ifinvt) prob->ifinvt = 1;
        prob->presolvestate &= ~kLuStateValid;
        rc = -1;
    } else {
        if (prob->ipminv > 0) prob->ipminv = 1;
        if (prob->ipminv < 0) prob->ipminv = -1;
        if (park) {
            for (int32_t j = 1; j <= n; ++j)
                prob->dual_weights[j] = prob->nsing > 0 ? 1.0 : prob->seq_values[prob->basis_header[j]];
            for (int32_t s = 1; s <= prob->nseq; ++s) prob->seq_values[s] = 0.0;
        }
        if (prob->ifinvt) prob->ifinvt = 2;
        if (prob->ipminv != 2 || prob->nsing == 0) prob->presolvestate |= kLuStateValid;
        prob->presolvestate &= ~kLuStateSolutionBits;
    }
    lu_charge(prob, f->work_read, f->work_write);
    return rc;
}

void basis_invert(LuProblem *prob) {
    LuFactor *f = prob->factor;
    lu_factor_basis(prob, f);
    if (f) {
        f->factor_size = f->u_end + f->back_size;
        f->r_eta_entries = 0;
    }
}

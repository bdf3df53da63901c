// lufactor_alloc: storage of the LU factorisation record (see lufactor_alloc.h).
// Pool sizing: multiples of 16 slots, at most 2^30 - 1; growth keeps the front
// files in place and moves the back area to the new top. Save and restore copy
// the U file, the back area and the row lists with the basis around them.
#include "simplex/lufactor_alloc.h"

#include <cstdlib>
#include <new>

#include "core/probmem.h"
#include "core/runtime_assert.h"
#include "msg/messaging.h"

namespace {

// Rounds a slot request up to the pool granule.
int64_t round_slots(int64_t n) { return kLuPoolGranule * ((n + kLuPoolGranule - 1) / kLuPoolGranule); }

template <typename T>
int alloc_array(T **p, int64_t n, int zero) {
    void *b = nullptr;
    int rc = probmem_alloc(nullptr, 0, &b, static_cast<size_t>(n) * sizeof(T), zero);
    *p = static_cast<T *>(b);
    return rc;
}
template <typename T>
void free_array(T **p) {
    void *b = *p;
    probmem_free(nullptr, 0, &b);
    *p = nullptr;
}
template <typename T>
int realloc_array(T **p, int64_t n) {
    void *b = *p;
    int rc = probmem_realloc(nullptr, 0, &b, static_cast<size_t>(n) * sizeof(T));
    if (rc == 0) *p = static_cast<T *>(b);
    return rc;
}

void report_out_of_memory(LuProblem *prob, int line, bool twice) {
    runtime_assert_set_location("lufactor_alloc", line);
    runtime_assert_warning(prob->msg_object, "Memory allocation failure.");
    zq_Messaging_Raise(prob->msg_object, "lufactor_alloc", line, 0, MSG_INSUFFICIENTMEMORY, 0);
    if (twice) zq_Messaging_Raise(prob->msg_object, "lufactor_alloc", line, 0, MSG_INSUFFICIENTMEMORY, 0);
    prob->error_code = MSG_INSUFFICIENTMEMORY;
}

// Message 909 when a pool of c slots is beyond the limit.
bool over_limit(LuProblem *prob, int64_t c) {
    if (c <= kLuPoolLimit) return false;
    zq_Messaging_Raise(prob->msg_object, "lufactor_alloc", __LINE__, 0, MSG_LIMITEXCEEDED, "elements",
                       static_cast<long long>(c), static_cast<long long>(kLuPoolLimit), "factorization");
    prob->error_code = MSG_LIMITEXCEEDED;
    return true;
}

// The per-row arrays of the record, in one table so that allocation, freeing
// and the row count stay in step.
#define LU_ROW_ARRAYS(X)                                                                      \
    X(int32_t, row_start) X(int32_t, row_count) X(double, row_max) X(int32_t, row_max_col)     \
    X(int32_t, col_start) X(int32_t, col_count) X(double, col_max) X(int32_t, col_max_row)     \
    X(int32_t, row_bucket_head) X(int32_t, row_bucket_next) X(int32_t, row_link)               \
    X(int32_t, col_bucket_head) X(int32_t, col_bucket_next) X(int32_t, col_link)               \
    X(int32_t, pivot_row_map) X(int32_t, l_row_head) X(int32_t, u_row_head)                    \
    X(int32_t, u_row_tail) X(int32_t, r_row_head) X(int32_t, r_pivot_head) X(double, check_vector)

void free_all(LuFactor *f) {
#define LU_FREE(T, name) free_array(&f->name);
    LU_ROW_ARRAYS(LU_FREE)
#undef LU_FREE
    free_array(&f->seq_scratch);
    free_array(&f->pool_value);
    free_array(&f->pool_ia);
    free_array(&f->pool_ib);
    free_array(&f->pool_aux);
    f->pool_aux_a = f->pool_aux_b = nullptr;
    f->capacity = 0;
    f->alloc_rows = f->alloc_seqs = 0;
}

}  // namespace

int lu_factor_create(LuProblem *prob, LuFactor **factor) {
    lu_factor_destroy(prob, factor);
    void *b = nullptr;
    if (probmem_alloc(nullptr, 0, &b, sizeof(LuFactor), 1) != 0) {
        report_out_of_memory(prob, __LINE__, false);
        return -1;
    }
    *factor = new (b) LuFactor();
    return 0;
}

void lu_factor_destroy(LuProblem *prob, LuFactor **factor) {
    if (!*factor) return;
    lu_storage_free(prob, *factor);
    (*factor)->~LuFactor();
    void *b = *factor;
    probmem_free(nullptr, 0, &b);
    *factor = nullptr;
}

void lu_storage_free(LuProblem *prob, LuFactor *f) {
    free_all(f);
    prob->presolvestate &= ~(kLuStateStorage | kLuStateValid | kLuStateExtra);
}

int lu_storage_alloc(LuProblem *prob, LuFactor *f) {
    // A factor can be shared by several views (the dual's and the primal's):
    // storage another view allocated is replaced, never lost.
    free_all(f);
    const int64_t c = round_slots(prob->m_e > kLuPoolMinimum ? prob->m_e : kLuPoolMinimum);
    if (over_limit(prob, c)) return -1;
    f->capacity = static_cast<int32_t>(c);
    if (prob->ifmsg > 9)
        zq_Messaging_Raise(prob->msg_object, "lufactor_alloc", __LINE__, 0, MSG_INVERSEUEXTENT, static_cast<int>(c));
    const int64_t rows = prob->nrow + 1;
    int bad = 0;
#define LU_ALLOC(T, name) bad |= alloc_array(&f->name, rows, 0);
    LU_ROW_ARRAYS(LU_ALLOC)
#undef LU_ALLOC
    bad |= alloc_array(&f->seq_scratch, prob->nseq + 1, 1);
    bad |= alloc_array(&f->pool_value, c + 1, 0);
    bad |= alloc_array(&f->pool_ia, c + 1, 0);
    bad |= alloc_array(&f->pool_ib, c + 1, 0);
    bad |= alloc_array(&f->pool_aux, 2 * (c + 1), 0);
    f->alloc_rows = prob->nrow;
    f->alloc_seqs = prob->nseq;
    if (bad) {
        f->pool_aux_a = f->pool_aux;
        f->pool_aux_b = f->pool_aux ? f->pool_aux + c + 1 : nullptr;
        report_out_of_memory(prob, __LINE__, true);
        return -1;
    }
    f->pool_aux_a = f->pool_aux;
    f->pool_aux_b = f->pool_aux + c + 1;
    prob->m_e = c;
    prob->presolvestate |= kLuStateStorage;
    return 0;
}

int lu_storage_grow(LuProblem *prob, LuFactor *f, int64_t requested) {
    const int64_t floor = kLuGrowPerRow * prob->nrow;
    const int64_t c2 = round_slots(requested > floor ? requested : floor);
    if (over_limit(prob, c2)) return -1;
    if (prob->ifmsg > 9)
        zq_Messaging_Raise(prob->msg_object, "lufactor_alloc", __LINE__, 0, MSG_INVERSEUEXTENT, static_cast<int>(c2));
    const int64_t c = f->capacity;
    if (c2 <= c) return 0;
    if (realloc_array(&f->pool_value, c2 + 1) || realloc_array(&f->pool_ia, c2 + 1) ||
        realloc_array(&f->pool_ib, c2 + 1) || realloc_array(&f->pool_aux, 2 * (c2 + 1))) {
        f->pool_aux_a = f->pool_aux;
        f->pool_aux_b = f->pool_aux + c + 1;
        report_out_of_memory(prob, __LINE__, false);
        return -1;
    }
    // The old second half now lies in the middle of the block.
    std::memmove(f->pool_aux + c2 + 1, f->pool_aux + c + 1, static_cast<size_t>(c + 1) * sizeof(int32_t));
    f->pool_aux_a = f->pool_aux;
    f->pool_aux_b = f->pool_aux + c2 + 1;
    // Move the back area (value and row) with its boundary slot to the new top.
    const int64_t shift = c2 - c;
    for (int64_t s = c; s >= c - f->back_size; --s) {
        f->pool_value[s + shift] = f->pool_value[s];
        f->pool_ib[s + shift] = f->pool_ib[s];
    }
    f->capacity = static_cast<int32_t>(c2);
    prob->m_e = c2;
    return 0;
}

// ---- save and restore -------------------------------------------------------------

void lu_saved_free(LuProblem *, SavedFactor *s) {
    free_array(&s->dual_weights);
    free_array(&s->u_value);
    free_array(&s->back_value);
    free_array(&s->basis_header);
    free_array(&s->mckey);
    free_array(&s->u_ia);
    free_array(&s->u_ib);
    free_array(&s->u_aux);
    free_array(&s->back_ia);
    free_array(&s->back_ib);
    free_array(&s->back_aux);
    free_array(&s->u_row_tail);
    free_array(&s->u_row_head);
    free_array(&s->l_row_head);
    free_array(&s->r_row_head);
    free_array(&s->r_pivot_head);
}

int lu_factor_save(LuProblem *prob, LuFactor *f, SavedFactor *s, int *status) {
    if (!(prob->presolvestate & kLuStateValid)) {
        *status = 1;
        return 0;
    }
    lu_saved_free(prob, s);
    *s = SavedFactor();
    const int64_t rows = prob->nrow + 1, seqs = prob->nseq + 1, u = f->u_end + 1, b = f->back_size + 1;
    int bad = 0;
    bad |= alloc_array(&s->dual_weights, rows, 0);
    bad |= alloc_array(&s->basis_header, rows, 0);
    bad |= alloc_array(&s->mckey, seqs, 0);
    bad |= alloc_array(&s->u_value, u, 0);
    bad |= alloc_array(&s->u_ia, u, 0);
    bad |= alloc_array(&s->u_ib, u, 0);
    bad |= alloc_array(&s->u_aux, u, 0);
    bad |= alloc_array(&s->back_value, b, 0);
    bad |= alloc_array(&s->back_ia, b, 0);
    bad |= alloc_array(&s->back_ib, b, 0);
    bad |= alloc_array(&s->back_aux, b, 0);
    bad |= alloc_array(&s->u_row_tail, rows, 0);
    bad |= alloc_array(&s->u_row_head, rows, 0);
    bad |= alloc_array(&s->l_row_head, rows, 0);
    bad |= alloc_array(&s->r_row_head, rows, 0);
    bad |= alloc_array(&s->r_pivot_head, rows, 0);
    if (bad) {
        report_out_of_memory(prob, __LINE__, false);
        lu_saved_free(prob, s);
        *status = 2;
        return -1;
    }
    const size_t rb = static_cast<size_t>(rows) * sizeof(int32_t);
    if (prob->dual_weights) std::memcpy(s->dual_weights, prob->dual_weights, static_cast<size_t>(rows) * sizeof(double));
    std::memcpy(s->basis_header, prob->basis_header, rb);
    std::memcpy(s->mckey, prob->mckey, static_cast<size_t>(seqs) * sizeof(int32_t));
    std::memcpy(s->u_value, f->pool_value, static_cast<size_t>(u) * sizeof(double));
    std::memcpy(s->u_ia, f->pool_ia, static_cast<size_t>(u) * sizeof(int32_t));
    std::memcpy(s->u_ib, f->pool_ib, static_cast<size_t>(u) * sizeof(int32_t));
    std::memcpy(s->u_aux, f->pool_aux_a, static_cast<size_t>(u) * sizeof(int32_t));
    const int32_t lo = f->capacity - f->back_size;
    std::memcpy(s->back_value, f->pool_value + lo, static_cast<size_t>(b) * sizeof(double));
    std::memcpy(s->back_ia, f->pool_ia + lo, static_cast<size_t>(b) * sizeof(int32_t));
    std::memcpy(s->back_ib, f->pool_ib + lo, static_cast<size_t>(b) * sizeof(int32_t));
    std::memcpy(s->back_aux, f->pool_aux_a + lo, static_cast<size_t>(b) * sizeof(int32_t));
    std::memcpy(s->u_row_tail, f->u_row_tail, rb);
    std::memcpy(s->u_row_head, f->u_row_head, rb);
    std::memcpy(s->l_row_head, f->l_row_head, rb);
    std::memcpy(s->r_row_head, f->r_row_head, rb);
    std::memcpy(s->r_pivot_head, f->r_pivot_head, rb);
    s->nrow = prob->nrow;
    s->nseq = prob->nseq;
    s->capacity = f->capacity;
    s->n_u_cols = f->n_u_cols;
    s->u_end = f->u_end;
    s->u_last = f->u_last;
    s->n_l_etas = f->n_l_etas;
    s->n_diag_etas = f->n_diag_etas;
    s->back_size = f->back_size;
    s->n_r_etas = f->n_r_etas;
    s->l_back_size = f->l_back_size;
    s->itsinv = prob->itsinv;
    s->indual = prob->indual;
    *status = 0;
    return 0;
}

int lu_factor_restore(LuProblem *prob, LuFactor *f, SavedFactor *s, int *status) {
    *status = 0;
    for (int32_t j = 1; j <= prob->nseq; ++j)
        prob->mckey[j] = (prob->mckey[j] & ~kLuStatusBasisMask) | (s->mckey[j] & kLuStatusBasisMask);
    prob->presolvestate &= ~kLuStateValid;
    prob->itsinv = s->itsinv;
    prob->indual = s->indual;
    std::memcpy(prob->basis_header, s->basis_header, static_cast<size_t>(prob->nrow + 1) * sizeof(int32_t));
    if (prob->dual_weights)
        std::memcpy(prob->dual_weights, s->dual_weights, static_cast<size_t>(prob->nrow + 1) * sizeof(double));
    const bool present = (prob->presolvestate & kLuStateStorage) != 0;
    if (present && f->capacity > s->capacity) return 0;  // next use refactorises
    if (!present || f->capacity != s->capacity) {
        if (present) lu_storage_free(prob, f);
        prob->m_e = s->capacity;
        if (lu_storage_alloc(prob, f) != 0) {
            if (prob->error_code) {
                prob->error_code = 0;
                *status = 1;
            }
            return -1;
        }
    }
    const int32_t u = s->u_end + 1, b = s->back_size + 1;
    const size_t rb = static_cast<size_t>(prob->nrow + 1) * sizeof(int32_t);
    std::memcpy(f->pool_value, s->u_value, static_cast<size_t>(u) * sizeof(double));
    std::memcpy(f->pool_ia, s->u_ia, static_cast<size_t>(u) * sizeof(int32_t));
    std::memcpy(f->pool_ib, s->u_ib, static_cast<size_t>(u) * sizeof(int32_t));
    std::memcpy(f->pool_aux_a, s->u_aux, static_cast<size_t>(u) * sizeof(int32_t));
    const int32_t lo = f->capacity - s->back_size;
    std::memcpy(f->pool_value + lo, s->back_value, static_cast<size_t>(b) * sizeof(double));
    std::memcpy(f->pool_ia + lo, s->back_ia, static_cast<size_t>(b) * sizeof(int32_t));
    std::memcpy(f->pool_ib + lo, s->back_ib, static_cast<size_t>(b) * sizeof(int32_t));
    std::memcpy(f->pool_aux_a + lo, s->back_aux, static_cast<size_t>(b) * sizeof(int32_t));
    std::memcpy(f->u_row_tail, s->u_row_tail, rb);
    std::memcpy(f->u_row_head, s->u_row_head, rb);
    std::memcpy(f->l_row_head, s->l_row_head, rb);
    std::memcpy(f->r_row_head, s->r_row_head, rb);
    std::memcpy(f->r_pivot_head, s->r_pivot_head, rb);
    f->n_u_cols = s->n_u_cols;
    f->u_end = s->u_end;
    f->u_last = s->u_last;
    f->n_l_etas = s->n_l_etas;
    f->n_diag_etas = s->n_diag_etas;
    f->back_size = s->back_size;
    f->n_r_etas = s->n_r_etas;
    f->l_back_size = s->l_back_size;
    prob->presolvestate |= kLuStateValid;
    if (prob->error_code) {
        prob->error_code = 0;
        *status = 1;
    }
    return 0;
}

// ---- factor counts -----------------------------------------------------------------

void lu_factor_counts(LuProblem *prob, LuFactor *f) {
    int32_t *cnt = prob->factor_counts;
    if (!cnt) return;
    const int32_t n = prob->nrow;
    for (int32_t r = 1; r <= n; ++r) cnt[r] = 1;
    const double *v = f->pool_value;
    if (!prob->indual) {
        int32_t h = f->capacity;
        for (int32_t k = 0; k < f->n_l_etas; ++k) {
            const int32_t m = lu_lo(v, h);
            if (k >= f->n_diag_etas) cnt[f->pool_ib[h - 1]] = m + 1;
            h -= m + 2;
        }
        for (int32_t b = f->u_last; b > 3 && f->n_u_cols > 0;) {
            cnt[f->pool_ia[b]] += lu_lo(v, b - 1);
            const int32_t back = lu_hi(v, b - 1);
            if (back <= 0) break;
            b -= back;
        }
        return;
    }
    if (!prob->ifsse) return;
    for (int32_t b = f->u_last; b > 3 && f->n_u_cols > 0;) {
        const int32_t p = f->pool_ia[b];
        if (cnt[p] > kLuCountCeiling) {
            for (int32_t r = 1; r <= n; ++r) cnt[r] = 1;
            return;
        }
        const int32_t m = lu_lo(v, b - 1);
        for (int32_t s = b + 1; s <= b + m; ++s) cnt[f->pool_ia[s]] += 1;
        const int32_t back = lu_hi(v, b - 1);
        if (back <= 0) break;
        b -= back;
    }
}

// presolve_state: the operation stack and maps of a presolved problem (see
// presolve_state.h). Arrays are untracked problem blocks, allocated one entry
// longer than their 1-based length (entry 0 unused).
#include "presolve/presolve_state.h"

#include <algorithm>
#include <cstring>

#include "core/probmem.h"
#include "core/problem.h"
#include "core/runtime_assert.h"
#include "io/kern_wf.h"
#include "msg/messaging.h"
#include "presolve/presolve_util.h"

namespace {
constexpr int64_t kMinCapacity = 128;     // smallest stack capacity after allocation
constexpr int64_t kFirstRecords = 128;    // first allocation of the record index
constexpr int64_t kAutoCapacityExtra = 1000;  // automatic capacity: element room + NSEQ + this
constexpr int64_t kCapacityRound = 16;    // automatic capacity rounded down to a multiple of this
constexpr int kBlockBytes = 88;           // the size block of the save file
constexpr int32_t kFlagPresent = 1;       // save-file flag: a state follows

template <class T>
bool grow(QLVOprob p, T **a, int64_t n) {
    return presolve_array_resize(p, a, n);
}
template <class T>
void release(QLVOprob p, T **a) {
    presolve_array_free(p, a);
}
// Resizes to n entries; 0 entries leaves the array absent.
template <class T>
bool trim(QLVOprob p, T **a, int64_t n) {
    if (n <= 0) {
        release(p, a);
        return true;
    }
    return grow(p, a, n);
}

void pack_block(const PresolveState *s, unsigned char *b) {
    std::memset(b, 0, kBlockBytes);
    auto put = [&](size_t at, const void *v, size_t n) { std::memcpy(b + at, v, n); };
    put(0, &s->rows_added, 4);
    put(4, &s->cols_added, 4);
    put(8, &s->has_quadratic, 4);
    put(12, &s->orig_rows, 4);
    put(16, &s->orig_cols, 4);
    put(20, &s->orig_glents, 4);
    put(24, &s->orig_elems, 8);
    put(32, &s->orig_qelems, 8);
    put(40, &s->orig_qcelems, 8);
    put(48, &s->pre_rows, 4);
    put(52, &s->pre_cols, 4);
    put(56, &s->pre_glents, 4);
    put(64, &s->pre_elems, 8);
    put(72, &s->pre_qelems, 8);
    put(80, &s->pre_qcelems, 8);
}
void unpack_block(PresolveState *s, const unsigned char *b) {
    auto get = [&](size_t at, void *v, size_t n) { std::memcpy(v, b + at, n); };
    get(0, &s->rows_added, 4);
    get(4, &s->cols_added, 4);
    get(8, &s->has_quadratic, 4);
    get(12, &s->orig_rows, 4);
    get(16, &s->orig_cols, 4);
    get(20, &s->orig_glents, 4);
    get(24, &s->orig_elems, 8);
    get(32, &s->orig_qelems, 8);
    get(40, &s->orig_qcelems, 8);
    get(48, &s->pre_rows, 4);
    get(52, &s->pre_cols, 4);
    get(56, &s->pre_glents, 4);
    get(64, &s->pre_elems, 8);
    get(72, &s->pre_qelems, 8);
    get(80, &s->pre_qcelems, 8);
}

// Fills the sizes and identity maps of a fresh state from the problem.
bool fill_from_problem(QLVOprob p, PresolveState *s) {
    const auto &ic = p->ca.icom;
    s->owns_arrays = 1;
    s->orig_rows = ic.nrow - ic.ncut;
    s->pre_rows = ic.nrow;
    s->orig_cols = s->pre_cols = ic.ncol;
    s->orig_elems = s->pre_elems = ic.nelem;
    s->orig_glents = s->pre_glents = ic.nglent;
    s->orig_qelems = s->pre_qelems = ic.nqelem;
    s->orig_qcelems = s->pre_qcelems = ic.nqcelem;
    s->has_quadratic = ic.nqelem > 0 || ic.nqcelem > 0;
    s->row_map_cap = ic.nrow + ic.nrspar;
    s->col_map_cap = ic.ncol + ic.ncspar;
    if (!grow(p, &s->int_stack, s->capacity) || !grow(p, &s->dbl_stack, s->capacity) ||
        !grow(p, &s->row_map, s->row_map_cap) || !grow(p, &s->col_map, s->col_map_cap))
        return false;
    for (int32_t i = 1; i <= ic.nrow; ++i) s->row_map[i] = i <= s->orig_rows ? i : 0;
    for (int32_t j = 1; j <= ic.ncol; ++j) s->col_map[j] = j;
    return true;
}

void free_arrays(QLVOprob p, PresolveState *s) {
    release(p, &s->int_stack);
    release(p, &s->dbl_stack);
    release(p, &s->row_map);
    release(p, &s->col_map);
    release(p, &s->records);
}

void set_cursor(const PresolveState *s, int64_t k, PresolveOpsCursor *c) {
    c->state = s;
    c->index = k;
    if (k < 0 || k >= s->nrecords) {
        c->index = -1;
        return;
    }
    const PresolveOpRecord &r = s->records[k];
    c->opcode = r.opcode;
    c->int_first = k == 0 ? 1 : s->records[k - 1].int_end + 1;
    c->dbl_first = k == 0 ? 1 : s->records[k - 1].dbl_end + 1;
    c->int_count = r.int_end - c->int_first + 1;
    c->dbl_count = r.dbl_end - c->dbl_first + 1;
}

template <class T>
bool write_all(QLVOprob p, int ch, const T *a, int64_t n) {
    return n <= 0 || kern_wf_write(p, ch, a, static_cast<uint64_t>(n) * sizeof(T)) == 0;
}
template <class T>
bool read_all(QLVOprob p, int ch, T *a, int64_t n) {
    return n <= 0 || kern_wf_read(p, ch, a, static_cast<uint64_t>(n) * sizeof(T)) == 0;
}

// A restored record must describe a state this problem can hold: stacks within
// the capacity, maps within the arrays sized from the problem, map entries
// naming original or added rows and columns, record ends non-decreasing and
// within the stacks, and every record's last integer its opcode.
bool restored_block_sound(const PresolveState *s, int64_t cap) {
    if (cap < 0 || s->int_top < 0 || s->dbl_top < 0 || s->int_top > cap || s->dbl_top > cap) return false;
    if (s->rows_added < 0 || s->cols_added < 0 || s->orig_rows < 0 || s->orig_cols < 0) return false;
    if (s->pre_rows < 0 || s->pre_cols < 0 || s->pre_rows > s->row_map_cap || s->pre_cols > s->col_map_cap)
        return false;
    return s->has_quadratic == 0 || s->has_quadratic == 1;
}
bool restored_maps_sound(const PresolveState *s) {
    const int64_t rows = static_cast<int64_t>(s->orig_rows) + s->rows_added;
    const int64_t cols = static_cast<int64_t>(s->orig_cols) + s->cols_added;
    for (int32_t i = 1; i <= s->pre_rows; ++i)
        if (s->row_map[i] < 0 || s->row_map[i] > rows) return false;
    for (int32_t j = 1; j <= s->pre_cols; ++j)
        if (s->col_map[j] < 0 || s->col_map[j] > cols) return false;
    return true;
}
bool restored_records_sound(const PresolveState *s) {
    int64_t ie = 0, de = 0;
    for (int64_t k = 0; k < s->nrecords; ++k) {
        const PresolveOpRecord &r = s->records[k];
        if (r.int_end <= ie || r.int_end > s->int_top || r.dbl_end < de || r.dbl_end > s->dbl_top) return false;
        if (s->int_stack[r.int_end] != r.opcode) return false;
        ie = r.int_end;
        de = r.dbl_end;
    }
    return ie == s->int_top && de == s->dbl_top;
}
}  // namespace

int64_t presolve_state_initial_capacity(QLVOprob p, int64_t requested) {
    int64_t c = requested;
    if (c < 0) {
        c = p->ca.icom.nelemx + p->ca.icom.nseq + kAutoCapacityExtra;
        c -= c % kCapacityRound;
    }
    return std::max(c, kMinCapacity);
}

void presolve_state_alloc(QLVOprob p, PresolveState **state, int64_t capacity, int *status) {
    *status = 0;
    if (*state) return;
    void *b = nullptr;
    if (probmem_alloc(p, 0, &b, sizeof(PresolveState), 1) != 0) {
        presolve_report_memory(p, kModulePresol, __LINE__);
        *status = kPresolveStatusMemory;
        return;
    }
    auto *s = static_cast<PresolveState *>(b);
    s->capacity = presolve_state_initial_capacity(p, capacity);
    if (!fill_from_problem(p, s)) {
        free_arrays(p, s);
        probmem_free(p, 0, &b);
        presolve_report_memory(p, kModulePresol, __LINE__);
        *status = kPresolveStatusMemory;
        return;
    }
    *state = s;
}

void presolve_state_free(QLVOprob p, PresolveState **state) {
    if (!*state) return;
    if ((*state)->owns_arrays) free_arrays(p, *state);
    void *b = *state;
    probmem_free(p, 0, &b);
    *state = nullptr;
}

void presolve_state_copy(QLVOprob dest, PresolveState **state, const PresolveState *src, int *status) {
    presolve_state_alloc(dest, state, src->capacity, status);
    if (*status != 0) return;
    PresolveState *d = *state;
    bool ok = d->capacity >= src->int_top && d->capacity >= src->dbl_top;
    ok = ok && (src->pre_rows <= d->row_map_cap || grow(dest, &d->row_map, d->row_map_cap = src->pre_rows));
    ok = ok && (src->pre_cols <= d->col_map_cap || grow(dest, &d->col_map, d->col_map_cap = src->pre_cols));
    if (ok && src->nrecords > 0) ok = grow(dest, &d->records, src->nrecords);
    if (!ok) {
        presolve_state_free(dest, state);
        presolve_report_memory(dest, kModulePresol, __LINE__);
        *status = kPresolveStatusMemory;
        return;
    }
    if (src->int_top) std::memcpy(d->int_stack + 1, src->int_stack + 1, src->int_top * sizeof(int32_t));
    if (src->dbl_top) std::memcpy(d->dbl_stack + 1, src->dbl_stack + 1, src->dbl_top * sizeof(double));
    if (src->pre_rows) std::memcpy(d->row_map + 1, src->row_map + 1, src->pre_rows * sizeof(int32_t));
    if (src->pre_cols) std::memcpy(d->col_map + 1, src->col_map + 1, src->pre_cols * sizeof(int32_t));
    for (int64_t k = 0; k < src->nrecords; ++k) d->records[k] = src->records[k];
    d->records_capacity = d->nrecords = src->nrecords;
    d->int_top = src->int_top;
    d->dbl_top = src->dbl_top;
    unsigned char block[kBlockBytes];
    pack_block(src, block);
    unpack_block(d, block);
}

int presolve_state_save(QLVOprob p, const PresolveState *s, int ch) {
    const int32_t flag = s ? kFlagPresent : 0;
    if (!write_all(p, ch, &flag, 1)) return -2;
    if (!s) return 0;
    unsigned char block[kBlockBytes];
    pack_block(s, block);
    bool ok = write_all(p, ch, &s->capacity, 1) && write_all(p, ch, &s->int_top, 1) &&
              write_all(p, ch, &s->dbl_top, 1) && write_all(p, ch, block, kBlockBytes) &&
              write_all(p, ch, s->int_stack + 1, s->int_top) && write_all(p, ch, s->dbl_stack + 1, s->dbl_top) &&
              write_all(p, ch, s->row_map + 1, s->pre_rows) && write_all(p, ch, s->col_map + 1, s->pre_cols) &&
              write_all(p, ch, &s->nrecords, 1);
    for (int64_t k = 0; ok && k < s->nrecords; ++k) {
        unsigned char r[24] = {};
        std::memcpy(r, &s->records[k].opcode, 4);
        std::memcpy(r + 8, &s->records[k].int_end, 8);
        std::memcpy(r + 16, &s->records[k].dbl_end, 8);
        ok = write_all(p, ch, r, 24);
    }
    return ok ? 0 : -2;
}

int presolve_state_restore(QLVOprob p, PresolveState **state, int ch) {
    int32_t flag = 0;
    if (!read_all(p, ch, &flag, 1) || (flag != 0 && flag != kFlagPresent)) return -2;
    if (flag == 0) {
        *state = nullptr;
        return 0;
    }
    int64_t cap = 0, itop = 0, dtop = 0;
    unsigned char block[kBlockBytes];
    if (!read_all(p, ch, &cap, 1) || !read_all(p, ch, &itop, 1) || !read_all(p, ch, &dtop, 1) ||
        !read_all(p, ch, block, kBlockBytes))
        return -2;
    if (cap < 0 || itop < 0 || dtop < 0 || itop > cap || dtop > cap) return -2;
    PresolveState *s = nullptr;
    int status = 0;
    presolve_state_alloc(p, &s, cap, &status);
    if (status != 0) return -1;
    s->int_top = itop;
    s->dbl_top = dtop;
    unpack_block(s, block);
    int rc = restored_block_sound(s, s->capacity) ? 0 : -2;
    if (rc == 0 && !(read_all(p, ch, s->int_stack + 1, itop) && read_all(p, ch, s->dbl_stack + 1, dtop) &&
                     read_all(p, ch, s->row_map + 1, s->pre_rows) && read_all(p, ch, s->col_map + 1, s->pre_cols)))
        rc = -2;
    if (rc == 0 && !restored_maps_sound(s)) rc = -2;
    int64_t n = 0;
    if (rc == 0 && (!read_all(p, ch, &n, 1) || n < 0 || n > itop)) rc = -2;
    if (rc == 0 && n > 0) {
        if (!grow(p, &s->records, n)) {
            presolve_report_memory(p, kModulePresol, __LINE__);
            rc = -1;
        }
        for (int64_t k = 0; rc == 0 && k < n; ++k) {
            unsigned char r[24];
            if (!read_all(p, ch, r, 24)) {
                rc = -2;
                break;
            }
            std::memcpy(&s->records[k].opcode, r, 4);
            std::memcpy(&s->records[k].int_end, r + 8, 8);
            std::memcpy(&s->records[k].dbl_end, r + 16, 8);
        }
        s->nrecords = s->records_capacity = n;
    }
    if (rc == 0 && !restored_records_sound(s)) rc = -2;
    if (rc != 0) {
        presolve_state_free(p, &s);
        return rc;
    }
    *state = s;
    return 0;
}

int presolve_state_shrink(QLVOprob p, PresolveState *s) {
    const auto &ic = p->ca.icom;
    s->pre_rows = ic.nrow - ic.ncut;
    s->pre_cols = ic.ncol;
    s->pre_elems = ic.nelem;
    s->pre_glents = ic.nglent;
    s->pre_qelems = ic.nqelem;
    s->pre_qcelems = ic.nqcelem;
    bool ok = trim(p, &s->row_map, s->pre_rows) && trim(p, &s->col_map, s->pre_cols);
    if (ok) {
        s->row_map_cap = s->pre_rows;
        s->col_map_cap = s->pre_cols;
    }
    const int64_t cap = std::max(s->int_top, s->dbl_top);
    if (ok && trim(p, &s->int_stack, cap) && trim(p, &s->dbl_stack, cap))
        s->capacity = cap;
    else
        ok = false;
    if (ok && trim(p, &s->records, s->nrecords))
        s->records_capacity = s->nrecords;
    else
        ok = false;
    if (ok) return 0;
    presolve_report_memory(p, kModulePresol, __LINE__);
    return kPresolveStatusMemory;
}

int presolve_ops_reserve(QLVOprob p, PresolveState *s, int32_t nint, int32_t ndbl) {
    const int64_t shortfall = std::max<int64_t>({0, s->int_top + nint - s->capacity, s->dbl_top + ndbl - s->capacity});
    if (shortfall <= 0) return 0;
    const int64_t cap = s->capacity + s->capacity / 4 + p->ca.icom.nseq + shortfall;
    if (!grow(p, &s->int_stack, cap) || !grow(p, &s->dbl_stack, cap)) {
        presolve_report_memory(p, kModulePresolve, __LINE__);
        return kPresolveStatusMemory;
    }
    s->capacity = cap;
    return 0;
}

int presolve_ops_register(QLVOprob p, PresolveState *s, int32_t opcode) {
    if (s->nrecords == s->records_capacity) {
        const int64_t cap = std::max(2 * s->records_capacity, kFirstRecords);
        if (!grow(p, &s->records, cap)) {
            presolve_report_memory(p, kModulePresol, __LINE__);
            return -1;
        }
        s->records_capacity = cap;
    }
    s->records[s->nrecords++] = PresolveOpRecord{opcode, s->int_top, s->dbl_top};
    return 0;
}

int presolve_ops_push_opcode(QLVOprob p, PresolveState *s, int32_t opcode) {
    if (presolve_ops_reserve(p, s, 1, 0) != 0) return kPresolveStatusMemory;
    s->int_stack[++s->int_top] = opcode;
    if (presolve_ops_register(p, s, opcode) != 0) {
        --s->int_top;
        return kPresolveStatusMemory;
    }
    return 0;
}

int presolve_ops_first(const PresolveState *s, PresolveOpsCursor *c) {
    set_cursor(s, 0, c);
    return c->index >= 0;
}
int presolve_ops_next(PresolveOpsCursor *c) {
    set_cursor(c->state, c->index + 1, c);
    return c->index >= 0;
}
int presolve_ops_last(const PresolveState *s, PresolveOpsCursor *c) {
    set_cursor(s, s->nrecords - 1, c);
    return c->index >= 0;
}
int presolve_ops_prev(PresolveOpsCursor *c) {
    set_cursor(c->state, c->index - 1, c);
    return c->index >= 0;
}

void postsolve_pop_entry(const PresolveState *s, QLVOprob, int64_t *ipos, int64_t *dpos, int32_t *index,
                         double *value) {
    *index = s->int_stack[*ipos - 1];
    *ipos -= 2;
    *value = s->dbl_stack[*dpos];
    *dpos -= 1;
}

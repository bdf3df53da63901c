// coefbuffer: pending-element stores and the problem's coefficient buffer;
// see coefbuffer.h. A store is one block: the record, then the value, row and
// column arrays (1-based) and the open-addressing hash index. Growth
// reallocates the block in place and moves the arrays up; the merge costs one
// pass over the matrix plus a Shell sort of the pending entries.
#include "prob/coefbuffer.h"

#include <cmath>
#include <cstring>

#include "core/probmem.h"
#include "core/problem.h"
#include "core/runtime_assert.h"
#include "msg/messaging.h"
#include "prob/names_manager.h"
#include "prob/probgrow.h"
#include "prob/probmatrix.h"

namespace {
constexpr const char *kModule = "coefbuffer";
constexpr int64_t kMaxEntries = 2147483647;  // entries a store may hold
constexpr double kMaxLoad = 0.75;            // hash index: largest load factor
constexpr int32_t kRowE = 1, kRowG = 2, kRowL = 4;  // row class codes of appended rows
constexpr int kSlotIndicators = 158;               // per-row indicator records
// Gaps of the Shell sort of pending entries by column, largest first.
constexpr int64_t kShellGaps[] = {1391376, 463792, 198768, 86961, 33936, 13776, 4592, 1968,
                                  861,     336,    112,    48,    21,    7,     3,     1};
constexpr size_t kHeaderBytes = (sizeof(zq_aems) + 7) / 8 * 8;

int32_t wang(int32_t v) {
    uint32_t x = static_cast<uint32_t>(v);
    auto sar = [](uint32_t y, int n) { return static_cast<uint32_t>(static_cast<int32_t>(y) >> n); };
    x = x + ~(x << 15);
    x = x ^ sar(x, 10);
    x = x + (x << 3);
    x = x ^ sar(x, 6);
    x = x + ~(x << 11);
    x = x ^ sar(x, 16);
    return static_cast<int32_t>(x);
}

int32_t hash_buckets(int64_t capacity) {
    int64_t n = 1;
    while (static_cast<double>(n) * kMaxLoad < static_cast<double>(capacity)) n *= 2;
    return static_cast<int32_t>(n);
}

size_t block_bytes(int64_t capacity, int64_t buckets) {
    return kHeaderBytes + static_cast<size_t>(capacity + 1) * (sizeof(double) + 2 * sizeof(int32_t)) +
           static_cast<size_t>(buckets) * sizeof(int32_t);
}

// Points the record's views into its block.
void bind(zq_aems *s) {
    char *b = reinterpret_cast<char *>(s) + kHeaderBytes;
    const size_t n = static_cast<size_t>(s->capacity) + 1;
    s->value = reinterpret_cast<double *>(b);
    s->row = reinterpret_cast<int32_t *>(b + n * sizeof(double));
    s->col = s->row + n;
    s->hash = s->hashSize ? s->col + n : nullptr;
}

void report_memory(QLVOprob p, int line) {
    runtime_assert_set_location(kModule, line);
    runtime_assert_warning(p, "Memory allocation failure.");
    zq_Messaging_Raise(p, kModule, 0, 0, MSG_INSUFFICIENTMEMORY, 0);
}

uint32_t bucket_of(const zq_aems *s, int row, int col) {
    return static_cast<uint32_t>(aems_pair_key(row, col)) & static_cast<uint32_t>(s->hashSize - 1);
}

void hash_insert(zq_aems *s, int entry) {
    uint32_t b = bucket_of(s, s->row[entry], s->col[entry]);
    const uint32_t mask = static_cast<uint32_t>(s->hashSize - 1);
    while (s->hash[b] != 0) b = (b + 1) & mask;
    s->hash[b] = entry;
}

void hash_rebuild(zq_aems *s) {
    if (!s->hash) return;
    std::memset(s->hash, 0, static_cast<size_t>(s->hashSize) * sizeof(int32_t));
    for (int k = 1; k <= s->count; ++k) hash_insert(s, k);
}

// Entry number of the pair, 0 when absent.
int find(const zq_aems *s, int row, int col) {
    if (s->hash) {
        const uint32_t mask = static_cast<uint32_t>(s->hashSize - 1);
        for (uint32_t b = bucket_of(s, row, col);; b = (b + 1) & mask) {
            const int e = s->hash[b];
            if (e == 0) return 0;
            if (s->row[e] == row && s->col[e] == col) return e;
        }
    }
    for (int k = 1; k <= s->count; ++k)
        if (s->row[k] == row && s->col[k] == col) return k;
    return 0;
}

bool presolved(QLVOprob p) { return (p->ca.icom.probstatus & (kStMpr | kStPre)) != 0; }

// Room for n more elements in the matrix; false after the report.
bool make_room(QLVOprob p, int64_t n) {
    if (p->ca.icom.nmspar >= n) return true;
    int status = 0;
    resize_problem_arrays(p, 0, 0, n, 0, &status);  // reports its own failure
    return status == kResizeOk;
}

// Both copies valid, the row-wise one complete; false when it cannot be built.
bool both_copies(QLVOprob p) {
    if (mat_need_rowwise(p) != 0) return false;
    if (!(p->ca.icom.probstatus & kStColWise)) zq_colwis(p);
    return true;
}

// Lays the columns out from MATRIXBASE with room for their pending entries and
// refills them from the row-wise copy, rows ascending. colcount is 1-based by
// column number.
void relayout_columns(QLVOprob p, const int32_t *colcount) {
    auto &ic = p->ca.icom;
    auto &a = p->a;
    const int k0 = ic.kscol, nseq = ic.nseq;
    a.mstart_v[k0] = p->ca.issv.matrixbase;
    for (int s = k0 + 1; s <= nseq + 1; ++s) {
        a.mstart_v[s] = a.mstart_v[s - 1] + a.mnel_v[s - 1] + colcount[s - k0];
        a.mnel_v[s - 1] = 0;
    }
    for (int i = 1; i <= ic.nrow; ++i)
        for (int64_t q = a.rw_mstart_v[i], e = q + a.rw_mnel_v[i]; q < e; ++q) {
            const int j = a.rw_mcolind_v[q];
            const int64_t t = a.mstart_v[j] + a.mnel_v[j]++;
            a.mrwind_v[t] = i;
            a.dmatval_v[t] = a.rw_dmatval_v[q];
        }
}

// Per-column entry counts (1-based by column number), untracked scratch.
int32_t *count_columns(QLVOprob p, const zq_aems *s) {
    void *b = nullptr;
    const int ncol = p->ca.icom.ncol;
    if (probmem_alloc(p, 0, &b, static_cast<size_t>(ncol + 2) * sizeof(int32_t), 1) != 0) {
        report_memory(p, __LINE__);
        return nullptr;
    }
    int32_t *cc = static_cast<int32_t *>(b);
    for (int k = 1; k <= s->count; ++k) ++cc[s->col[k]];
    return cc;
}

double entry_value(QLVOprob p, int row, int seq, double d, int scale) {
    if (!scale) return d;
    return d * mat_scale_factor(p->a.mstatus_v[seq]) * mat_scale_factor(p->a.mstatus_v[row]);
}

void shell_sort_by_column(zq_aems *s) {
    const int64_t n = s->count;
    int32_t *row = s->row + 1, *col = s->col + 1;
    double *val = s->value + 1;
    for (int64_t gap : kShellGaps) {
        for (int64_t i = gap; i < n; ++i) {
            const int32_t c = col[i], r = row[i];
            const double v = val[i];
            int64_t k = i;
            while (k >= gap && col[k - gap] > c) {
                col[k] = col[k - gap];
                row[k] = row[k - gap];
                val[k] = val[k - gap];
                k -= gap;
            }
            col[k] = c;
            row[k] = r;
            val[k] = v;
        }
    }
}
}  // namespace

int32_t aems_pair_key(int32_t row, int32_t col) {
    return wang(static_cast<int32_t>(static_cast<uint32_t>(wang(row)) + static_cast<uint32_t>(col)));
}

int zq_aems_init_in_slot(QLVOprob p, zq_aems **handle, int64_t capacity, int hashFlag, int slot) {
    *handle = nullptr;
    if (capacity > kMaxEntries) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_LIMITEXCEEDED, "new elements", static_cast<long long>(capacity),
                           static_cast<long long>(kMaxEntries), "Optimizer");
        return 1;
    }
    if (capacity < 1) capacity = 1;
    const int32_t buckets = hashFlag ? hash_buckets(capacity) : 0;
    void *b = nullptr;
    if (probmem_alloc(p, slot, &b, block_bytes(capacity, buckets), 0) != 0) {
        report_memory(p, __LINE__);
        return 1;
    }
    auto *s = static_cast<zq_aems *>(b);
    s->capacity = static_cast<int32_t>(capacity);
    s->count = 0;
    s->slot = slot;
    s->hashSize = buckets;
    bind(s);
    if (s->hash) std::memset(s->hash, 0, static_cast<size_t>(buckets) * sizeof(int32_t));
    *handle = s;
    return 0;
}

int zq_aems_init(QLVOprob p, zq_aems **handle, int64_t capacity, int hashFlag) {
    return zq_aems_init_in_slot(p, handle, capacity, hashFlag, 0);
}

int zq_aems_free(QLVOprob p, zq_aems **handle) {
    if (!handle || !*handle) return 0;
    void *b = *handle;
    probmem_free(p, (*handle)->slot, &b);
    *handle = nullptr;
    return 0;
}

int zq_aems_grow(QLVOprob p, zq_aems **handle, int64_t extra) {
    zq_aems *s = *handle;
    const int64_t want = static_cast<int64_t>(s->capacity) + extra;
    if (want > kMaxEntries) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_LIMITEXCEEDED, "new elements", static_cast<long long>(want),
                           static_cast<long long>(kMaxEntries), "Optimizer");
        return 1;
    }
    const int32_t buckets = s->hashSize ? hash_buckets(want) : 0;
    const int64_t oldCap = s->capacity;
    void *b = s;
    // A failed growth keeps the store and its entries as they were.
    if (probmem_realloc(p, s->slot, &b, block_bytes(want, buckets)) != 0) {
        report_memory(p, __LINE__);
        return 1;
    }
    s = static_cast<zq_aems *>(b);
    char *base = reinterpret_cast<char *>(s) + kHeaderBytes;
    const size_t n0 = static_cast<size_t>(oldCap) + 1, n1 = static_cast<size_t>(want) + 1;
    // Move the column array, then the row array, to their new places (both move up).
    std::memmove(base + n1 * sizeof(double) + n1 * sizeof(int32_t), base + n0 * sizeof(double) + n0 * sizeof(int32_t),
                 n0 * sizeof(int32_t));
    std::memmove(base + n1 * sizeof(double), base + n0 * sizeof(double), n0 * sizeof(int32_t));
    s->capacity = static_cast<int32_t>(want);
    s->hashSize = buckets;
    bind(s);
    hash_rebuild(s);
    *handle = s;
    return 0;
}

int zq_aems_grow_colcounts(QLVOprob, zq_aems **) { return 0; }

int zq_aems_add_new(QLVOprob p, zq_aems **handle, int row, int col, double d) {
    if ((*handle)->count >= (*handle)->capacity && zq_aems_grow(p, handle, (*handle)->capacity) != 0) return 1;
    zq_aems *s = *handle;
    const int e = ++s->count;
    s->row[e] = row;
    s->col[e] = col;
    s->value[e] = d;
    if (s->hash) hash_insert(s, e);
    return 0;
}

int zq_aems_add_checkforduplicate(QLVOprob p, zq_aems **handle, int row, int col, double d) {
    const int e = find(*handle, row, col);
    if (e) {
        (*handle)->value[e] = d;
        return 0;
    }
    return zq_aems_add_new(p, handle, row, col, d);
}

int zq_aems_getentry(QLVOprob, const zq_aems *store, int *isthere, int row, int col, double *dCoeff) {
    const int e = store ? find(store, row, col) : 0;
    *isthere = e;
    if (e) *dCoeff = store->value[e];
    return 0;
}

int zq_aems_merge(QLVOprob p, void *, void *, zq_aems *s, int scale) {
    if (!s || s->count == 0) return 0;
    if (!make_room(p, s->count) || !both_copies(p)) return 1;
    auto &ic = p->ca.icom;
    auto &a = p->a;
    int32_t *cc = count_columns(p, s);
    // Dense work vector over the rows, its list of set rows and the explicit-zero marks.
    void *wb = nullptr, *lb = nullptr, *mb = nullptr;
    const size_t rows = static_cast<size_t>(ic.nrow) + 1;
    if (!cc || probmem_alloc(p, 0, &wb, rows * sizeof(double), 1) != 0 ||
        probmem_alloc(p, 0, &lb, rows * sizeof(int32_t), 0) != 0 || probmem_alloc(p, 0, &mb, rows, 1) != 0) {
        if (cc) report_memory(p, __LINE__);
        void *c = cc;
        probmem_free(p, 0, &c);
        probmem_free(p, 0, &wb);
        probmem_free(p, 0, &lb);
        probmem_free(p, 0, &mb);
        return 1;
    }
    ic.probstatus &= ~(kStRowWise | kStRowAll | kStColWise);
    relayout_columns(p, cc);
    shell_sort_by_column(s);
    double *w = static_cast<double *>(wb);
    int32_t *list = static_cast<int32_t *>(lb);
    auto *zeroMark = static_cast<unsigned char *>(mb);
    for (int k = 1; k <= s->count;) {
        const int c = s->col[k];
        const int seq = ic.kscol + c - 1;
        int n = 0;
        const int64_t start = a.mstart_v[seq];
        for (int64_t q = start, e = q + a.mnel_v[seq]; q < e; ++q) {
            const int r = a.mrwind_v[q];
            w[r] = a.dmatval_v[q];
            list[n++] = r;
            if (a.dmatval_v[q] == 0.0) zeroMark[r] = 1;
        }
        for (; k <= s->count && s->col[k] == c; ++k) {
            const int r = s->row[k];
            const bool present = w[r] != 0.0 || std::isnan(w[r]) || zeroMark[r];
            w[r] = entry_value(p, r, seq, s->value[k], scale);
            if (!present) list[n++] = r;
        }
        ic.nelem -= a.mnel_v[seq];
        ic.nmspar += a.mnel_v[seq];
        int32_t written = 0;
        for (int t = 0; t < n; ++t) {
            const int r = list[t];
            if (w[r] != 0.0 || std::isnan(w[r]) || zeroMark[r]) {
                a.mrwind_v[start + written] = r;
                a.dmatval_v[start + written] = w[r];
                ++written;
            }
            w[r] = 0.0;
            zeroMark[r] = 0;
        }
        a.mnel_v[seq] = written;
        ic.nelem += written;
        ic.nmspar -= written;
    }
    if (!presolved(p)) {
        ic.nelemo = ic.nelem;
        ic.nmspo = ic.nmspar;
    }
    s->count = 0;
    if (s->hash) std::memset(s->hash, 0, static_cast<size_t>(s->hashSize) * sizeof(int32_t));
    ic.probstatus &= ~(kStRowWise | kStRowAll | kStColSorted);
    ic.probstatus |= kStColWise;
    void *c = cc;
    probmem_free(p, 0, &c);
    probmem_free(p, 0, &wb);
    probmem_free(p, 0, &lb);
    probmem_free(p, 0, &mb);
    return 0;
}

int zq_aems_apply(QLVOprob p, void *, void *, zq_aems *s, int scale) {
    if (!s || s->count == 0) return 0;
    if (!both_copies(p)) return 1;
    if (!make_room(p, s->count) || !both_copies(p)) return 1;
    auto &ic = p->ca.icom;
    auto &a = p->a;
    int32_t *cc = count_columns(p, s);
    if (!cc) return 1;
    ic.probstatus &= ~(kStRowWiseBits | kStColWise | kStColSorted);
    relayout_columns(p, cc);
    for (int k = 1; k <= s->count; ++k) {
        const int seq = ic.kscol + s->col[k] - 1;
        const int64_t t = a.mstart_v[seq] + a.mnel_v[seq]++;
        a.mrwind_v[t] = s->row[k];
        a.dmatval_v[t] = entry_value(p, s->row[k], seq, s->value[k], scale);
    }
    ic.nelem += s->count;
    ic.nmspar -= s->count;
    ic.probstatus &= ~(kStRowWise | kStRowAll);
    ic.probstatus |= kStColWise;
    s->count = 0;
    if (s->hash) std::memset(s->hash, 0, static_cast<size_t>(s->hashSize) * sizeof(int32_t));
    void *c = cc;
    probmem_free(p, 0, &c);
    return 0;
}

zq_aems *prob_coef_buffer(QLVOprob p) {
    auto *s = static_cast<zq_aems *>(probmem_block(p, kSlotCoefBuffer));
    // The views point into the block: refresh them in case the block was moved as a whole.
    if (s) bind(s);
    return s;
}

void zq_aems_flush(QLVOprob p, int *status) {
    *status = 0;
    zq_aems *s = prob_coef_buffer(p);
    if (s) {
        *status = zq_aems_merge(p, nullptr, nullptr, s, 1);
        if (*status == 0) zq_aems_free(p, &s);
    }
    p->ca.icom.probstatus &= ~kStBuf;
}

int QLVOflushmcoeffbuffer_internal(QLVOprob p) {
    if (!(p->ca.icom.probstatus & kStBuf)) return 0;
    int status = 0;
    zq_aems_flush(p, &status);
    return status;
}

void prob_append_row(QLVOprob p, void *, double rhs, int sense, const char *name) {
    auto &ic = p->ca.icom;
    auto &a = p->a;
    const double plinf = p->ca.dcom.dplinf, mninf = p->ca.dcom.dmninf;
    ++ic.nrow;
    --ic.nrspar;
    const int r = ic.nrow;
    a.drhs_v[r] = rhs;
    if (a.grow31_v) a.grow31_v[r] = rhs;
    a.dobj_v[r] = 0.0;
    if (a.orig58_v) a.orig58_v[r] = 0.0;
    int32_t status;
    if (sense == 0) {
        a.qrtype_v[r] = kRowE;
        status = kKcbArt | kKcbHlb | kKcbHub;
        a.dlb_v[r] = a.dub_v[r] = 0.0;
    } else if (sense < 0) {
        a.qrtype_v[r] = kRowG;
        status = kKcbHub;
        a.dlb_v[r] = mninf;
        a.dub_v[r] = 0.0;
    } else {
        a.qrtype_v[r] = kRowL;
        status = kKcbHlb;
        a.dlb_v[r] = 0.0;
        a.dub_v[r] = plinf;
    }
    if (a.rd33_v) a.rd33_v[r] = r;
    a.mstatus_v[r] = status | kKcbBasic | kScaleUnit;
    if ((ic.probstatus & kStRowWise) && a.rw_mstart_v) {
        a.rw_mstart_v[r + 1] = a.rw_mstart_v[r];
        a.rw_mnel_v[r] = 0;
    }
    if (name) NamesManager_SetName(p->rowNames, r, 1, name);
    // The indicator records may cover the loaded rows only.
    if (a.dindicator_v && probmem_size(p, kSlotIndicators) >= static_cast<uint64_t>(r) * sizeof(int64_t))
        a.dindicator_v[r] = 0;
}

void prob_append_column(QLVOprob p, void *, double lower, double upper, double obj, const char *name) {
    auto &ic = p->ca.icom;
    auto &a = p->a;
    const double plinf = p->ca.dcom.dplinf, mninf = p->ca.dcom.dmninf;
    ++ic.nseq;
    ++ic.ncol;
    --ic.ncspar;
    const int s = ic.nseq;
    a.dobj_v[s] = obj;
    a.dlb_v[s] = lower;
    a.dub_v[s] = upper;
    if (a.grow98a_v) a.grow98a_v[s] = lower;
    if (a.grow96a_v) a.grow96a_v[s] = upper;
    if (a.orig58_v) a.orig58_v[s] = 0.0;
    if (a.orig42a_v) a.orig42a_v[s] = 0.0;
    int32_t st = 0;
    if (lower > mninf) st |= kKcbHlb;
    if (upper < plinf) st |= (st & kKcbHlb) ? kKcbHub : (kKcbHub | kKcbAtUpper);
    if (!st) st = kKcbFre | kKcbHeld;
    a.mstatus_v[s] = st | kScaleUnit;
    a.mnel_v[s] = 0;
    a.mstart_v[s + 1] = a.mstart_v[s];
    if (name) NamesManager_SetName(p->colNames, s - ic.kscol + 1, 1, name);
}

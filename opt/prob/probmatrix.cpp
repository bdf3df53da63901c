// probmatrix: column-wise master copy and on-demand row-wise copy of the
// problem's matrix; see probmatrix.h. Every build is a counting sort in two
// linear passes over the elements; compaction moves only what lies after the
// first gap. Owns the row-wise slots 35, 36, 37, 136.
#include "prob/probmatrix.h"

#include <cmath>
#include <algorithm>
#include <initializer_list>
#include <utility>

#include "core/probmem.h"
#include "core/problem.h"
#include "msg/messaging.h"

namespace {
constexpr const char *kModule = "probmatrix";
constexpr int kSlotRwCol = 35, kSlotRwVal = 36, kSlotRwStart = 37, kSlotRwCount = 136;
constexpr int kScaleBias = 64;       // scale byte of factor 1
constexpr int kScaleShift = 24;      // the scale byte is the top byte of a status word
constexpr int kTransposeNoRoom = -3; // caller's capacity too small
constexpr int32_t kRowG = 2, kRowLR = 4;  // row class codes counted in nlgrow

int64_t mbase(QLVOprob p) { return p->ca.issv.matrixbase; }
int64_t row_cap(QLVOprob p) { return static_cast<int64_t>(p->ca.icom.nrow) + p->ca.icom.nrspar; }
int64_t elem_cap(QLVOprob p) { return p->ca.icom.nelem + p->ca.icom.nmspar; }

int raise_memory(QLVOprob p, int slot) {
    zq_Messaging_Raise(p, kModule, 0, 0, MSG_INSUFFICIENTMEMORY, slot);
    return -1;
}

// Fills the allocated row-wise copy from the column-wise copy; columns fixed
// at zero are left out when keepAll is false.
void fill_rowwise(QLVOprob p, bool keepAll) {
    const auto &ic = p->ca.icom;
    const int nrow = ic.nrow, k0 = ic.kscol, nseq = ic.nseq;
    int32_t *rnel = p->a.rw_mnel_v;
    int64_t *rstart = p->a.rw_mstart_v;
    const int64_t *cstart = p->a.mstart_v;
    const int32_t *cnel = p->a.mnel_v, *rind = p->a.mrwind_v, *st = p->a.mstatus_v;
    const double *cval = p->a.dmatval_v, *lb = p->a.dlb_v;
    int32_t *ccol = p->a.rw_mcolind_v;
    double *rval = p->a.rw_dmatval_v;
    for (int i = 1; i <= nrow; ++i) rnel[i] = 0;
    auto taken = [&](int j) { return keepAll || !((st[j] & kKcbArt) && lb[j] == 0.0); };
    for (int j = k0; j <= nseq; ++j) {
        if (!taken(j)) continue;
        for (int64_t q = cstart[j], e = cstart[j] + cnel[j]; q < e; ++q) ++rnel[rind[q]];
    }
    int64_t pos = mbase(p);
    rstart[1] = pos;
    for (int i = 1; i <= nrow; ++i) {
        rstart[i + 1] = pos;
        pos += rnel[i];
    }
    for (int j = k0; j <= nseq; ++j) {
        if (!taken(j)) continue;
        for (int64_t q = cstart[j], e = cstart[j] + cnel[j]; q < e; ++q) {
            const int64_t t = rstart[rind[q] + 1]++;
            ccol[t] = j;
            rval[t] = cval[q];
        }
    }
}
}  // namespace

double mat_scale_factor(int32_t status) {
    int byte = static_cast<int>(static_cast<uint32_t>(status) >> kScaleShift);
    if (byte == 0) byte = kScaleBias;
    return std::ldexp(1.0, byte - kScaleBias);
}

void zq_colwis(QLVOprob p) {
    auto &ic = p->ca.icom;
    const int nrow = ic.nrow, k0 = ic.kscol, nseq = ic.nseq;
    int32_t *cnel = p->a.mnel_v, *rind = p->a.mrwind_v;
    int64_t *cstart = p->a.mstart_v;
    double *cval = p->a.dmatval_v;
    const int64_t *rstart = p->a.rw_mstart_v;
    const int32_t *rnel = p->a.rw_mnel_v, *ccol = p->a.rw_mcolind_v;
    const double *rval = p->a.rw_dmatval_v;
    for (int j = k0; j <= nseq; ++j) cnel[j] = 0;
    for (int i = 1; i <= nrow; ++i)
        for (int64_t q = rstart[i], e = rstart[i] + rnel[i]; q < e; ++q) ++cnel[ccol[q]];
    int64_t pos = mbase(p);
    cstart[k0] = pos;
    for (int j = k0; j <= nseq; ++j) {
        cstart[j + 1] = pos;
        pos += cnel[j];
    }
    for (int i = 1; i <= nrow; ++i)
        for (int64_t q = rstart[i], e = rstart[i] + rnel[i]; q < e; ++q) {
            const int64_t t = cstart[ccol[q] + 1]++;
            rind[t] = i;
            cval[t] = rval[q];
        }
    ic.nelem = cstart[nseq + 1] - mbase(p);
    ic.probstatus |= kStColWise | kStColSorted;
}

int mat_alloc_rowwise(QLVOprob p) {
    p->ca.icom.probstatus &= ~kStRowWiseBits;
    const int64_t r = row_cap(p), e = elem_cap(p);
    const struct {
        int slot;
        int64_t bytes;
    } plan[] = {{kSlotRwCol, (e + r) * 4}, {kSlotRwVal, (e + r) * 8}, {kSlotRwStart, (r + 1) * 8}, {kSlotRwCount, r * 4}};
    for (const auto &s : plan) {
        void *b = nullptr;
        // A block of at least one entry, so that an empty problem still has a copy.
        if (probmem_alloc(p, s.slot, &b, static_cast<size_t>(s.bytes > 0 ? s.bytes : 8), 0) != 0) {
            mat_free_rowwise(p);
            return raise_memory(p, s.slot);
        }
    }
    return 0;
}

void mat_free_rowwise(QLVOprob p) {
    for (int slot : {kSlotRwCol, kSlotRwVal, kSlotRwStart, kSlotRwCount}) {
        void *b = probmem_block(p, slot);
        probmem_free(p, slot, &b);
    }
    p->ca.icom.probstatus &= ~kStRowWiseBits;
}

int zq_rowwis(QLVOprob p) {
    if (!p->a.rw_mstart && mat_alloc_rowwise(p) != 0) return -1;
    const bool all = p->ca.icom.ifkeepart != 0;
    fill_rowwise(p, all);
    p->ca.icom.probstatus |= kStRowWise | kStRowSorted;
    if (all)
        p->ca.icom.probstatus |= kStRowAll;
    else
        p->ca.icom.probstatus &= ~kStRowAll;
    return 0;
}

int mat_build_rowwise(QLVOprob p) {
    if (!p->a.rw_mstart && mat_alloc_rowwise(p) != 0) return -1;
    fill_rowwise(p, true);
    p->ca.icom.probstatus |= kStRowWiseBits;
    return 0;
}

int mat_need_rowwise(QLVOprob p) {
    const int32_t s = p->ca.icom.probstatus;
    if ((s & (kStRowWise | kStRowAll)) == (kStRowWise | kStRowAll)) return 0;
    return mat_build_rowwise(p);
}

int QLVOrowwise_internal(QLVOprob p) {
    p->ms.err.errorCode = 0;
    p->ms.err.errorNumber = 0;
    if (p->ca.icom.istate <= 0) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_NOPROBLEMINPUT);
        return p->ms.err.errorCode;
    }
    if (!(p->ca.icom.probstatus & kStColWise)) zq_colwis(p);
    mat_need_rowwise(p);
    return p->ms.err.errorCode;
}

int mat_grow_rowwise(QLVOprob p, int64_t newRows, int64_t newElems) {
    if (!p->a.rw_mstart) return 0;
    const struct {
        int slot;
        int64_t bytes;
    } plan[] = {{kSlotRwCol, (newRows + newElems) * 4},
                {kSlotRwVal, (newRows + newElems) * 8},
                {kSlotRwStart, (newRows + 1) * 8},
                {kSlotRwCount, newRows * 4}};
    for (const auto &s : plan) {
        void *b = probmem_block(p, s.slot);
        if (probmem_realloc(p, s.slot, &b, static_cast<size_t>(s.bytes > 0 ? s.bytes : 8)) != 0)
            return raise_memory(p, s.slot);
    }
    const auto &ic = p->ca.icom;
    const int64_t d = newRows - (static_cast<int64_t>(ic.nrow) + ic.nrspar);
    if ((ic.probstatus & kStRowWise) && d > 0 && ic.nrow > 0) {
        const int64_t b = p->a.rw_mstart_v[1], e = p->a.rw_mstart_v[ic.nrow + 1];
        for (int64_t q = b; q < e; ++q) p->a.rw_mcolind_v[q] += static_cast<int32_t>(d);
    }
    return 0;
}

void mat_compact_columns(QLVOprob p) {
    auto &ic = p->ca.icom;
    const int k0 = ic.kscol, nseq = ic.nseq;
    const int64_t base = mbase(p);
    int64_t *cs = p->a.mstart_v;
    const int32_t *cn = p->a.mnel_v;
    if (k0 == nseq + 1 || cs[nseq + 1] - base == ic.nelem) return;
    int from;
    int64_t target;
    if (cs[k0] == base) {
        // Scan down from the end to find the last column already in place.
        int64_t a = base + ic.nelem;
        int j = nseq + 1;
        for (; j > k0; --j) {
            if (cs[j] == a) break;
            a -= cn[j - 1];
        }
        if (j == k0) a = base;
        from = j + 1;
        target = a + cn[j];
    } else {
        from = k0;
        target = base;
    }
    for (int j = from; j <= nseq; ++j) {
        const int64_t src = cs[j];
        if (src != target)
            for (int32_t k = 0; k < cn[j]; ++k) {
                p->a.mrwind_v[target + k] = p->a.mrwind_v[src + k];
                p->a.dmatval_v[target + k] = p->a.dmatval_v[src + k];
            }
        cs[j] = target;
        target += cn[j];
    }
    cs[nseq + 1] = target;
    ic.nelem = target - base;
}

void mat_compact_rows(QLVOprob p) {
    auto &ic = p->ca.icom;
    const int nrow = ic.nrow;
    const int64_t base = mbase(p);
    int64_t *rs = p->a.rw_mstart_v;
    const int32_t *rn = p->a.rw_mnel_v;
    if (nrow == 0) {
        rs[1] = base;
        return;
    }
    int from = 1;
    int64_t target = base;
    if (rs[1] == base) {
        int i = 1;
        while (i <= nrow && rn[i] == rs[i + 1] - rs[i]) ++i;
        if (i > nrow) return;
        from = i + 1;
        target = rs[i] + rn[i];
    }
    for (int i = from; i <= nrow; ++i) {
        const int64_t src = rs[i];
        if (src != target)
            for (int32_t k = 0; k < rn[i]; ++k) {
                p->a.rw_mcolind_v[target + k] = p->a.rw_mcolind_v[src + k];
                p->a.rw_dmatval_v[target + k] = p->a.rw_dmatval_v[src + k];
            }
        rs[i] = target;
        target += rn[i];
    }
    rs[nrow + 1] = target;
    if (ic.probstatus & kStRowAll) ic.nelem = target - base;
}

int mat_transpose_block(int first, int last, const int64_t *colStart, const int32_t *colCount, const int32_t *rowInd,
                        const double *val, int r0, int r1, int64_t *rowStart, int32_t *work, int32_t *outCol,
                        double *outVal, int64_t capacity, int64_t *outCount, int64_t base, int endEntry) {
    if (r1 < r0) {
        if (outCount) *outCount = 0;
        if (r1 == r0 - 1 && endEntry) rowStart[r1 + 1] = base;
        return 0;
    }
    for (int r = r0; r <= r1; ++r) work[r] = 0;
    int64_t total = 0;
    for (int j = first; j <= last; ++j) {
        for (int64_t q = colStart[j], e = colStart[j] + colCount[j]; q < e; ++q) ++work[rowInd[q]];
        total += colCount[j];
    }
    if (outCount) *outCount = total;
    if (total > capacity) return kTransposeNoRoom;
    int64_t run = base;
    for (int r = r0; r <= r1; ++r) {
        run += work[r];
        rowStart[r] = run;
    }
    for (int j = first; j <= last; ++j)
        for (int64_t q = colStart[j] + colCount[j] - 1; q >= colStart[j]; --q) {
            const int64_t t = --rowStart[rowInd[q]];
            outCol[t] = j;
            outVal[t] = val[q];
        }
    if (endEntry) rowStart[r1 + 1] = rowStart[r1] + work[r1];
    return 0;
}

void mat_reset_slack_basis(QLVOprob p) {
    auto &ic = p->ca.icom;
    const int64_t r = row_cap(p);
    int32_t *st = p->a.mstatus_v;
    constexpr int32_t kBasisBits = kKcbBasic | kKcbAtUpper | kKcbHeld;
    for (int64_t i = 1; i <= r; ++i) {
        if (p->a.rd33_v) p->a.rd33_v[i] = static_cast<int32_t>(i);
        st[i] = (st[i] & ~kBasisBits) | kKcbBasic;
    }
    for (int j = ic.kscol; j <= ic.nseq; ++j) {
        st[j] &= ~kBasisBits;
        if (st[j] & kKcbHlb) continue;
        if (st[j] & kKcbHub) {
            st[j] |= kKcbAtUpper;
        } else {
            st[j] |= kKcbHeld;
            if (p->a.orig58_v) p->a.orig58_v[j] = 0.0;
        }
    }
    ic.probstatus &= ~kStFactorOk;
}

void prob_reset_cut_counts(QLVOprob p) {
    p->ca.icom.ncut = 0;
    p->ca.icom.ncbnd = 0;
    p->ca.icom.norig = 0;
}

// ---- simplex work arrays ------------------------------------------------------------
namespace {
struct WorkSlot {
    int slot;
    bool perRow;  // sized by the row capacity, else by the sequence capacity
    int width;    // bytes per entry
    int extra;    // entries beyond the capacity
    bool zero;    // zero-filled when allocated
};
// In allocation order.
constexpr WorkSlot kWorkSlots[] = {
    {40, true, 8, 0, true},    {41, false, 8, 0, true},   {64, true, 8, 0, true},    {45, true, 8, 0, true},
    {44, true, 8, 0, false},   {128, false, 4, 0, false}, {70, false, 4, 1, false},  {38, false, 4, 1, true},
    {39, false, 8, 0, true},   {121, false, 4, 0, true},  {122, false, 4, 0, true},  {123, false, 4, 0, true},
    {91, true, 4, 0, false},   {92, true, 4, 0, false},   {93, true, 8, 1, false},
};
// Slots whose blocks mat_trim_spare moves or shrinks: all must be the problem's own.
constexpr int kTrimSlots[] = {1, 2, 6, 8, 9, 3, 135, 4, 5, 37, 136, 35, 36, 138, 140};

int64_t seq_cap(QLVOprob p) { return static_cast<int64_t>(p->ca.icom.nseq) + p->ca.icom.ncspar; }

void free_slot(QLVOprob p, int slot) {
    void *b = probmem_block(p, slot);
    probmem_free(p, slot, &b);
}

void free_work_slots(QLVOprob p) {
    for (const WorkSlot &w : kWorkSlots) free_slot(p, w.slot);
}
}  // namespace

int mat_alloc_solver_arrays(QLVOprob p) {
    auto &ic = p->ca.icom;
    if (ic.probstatus & kStDyn) return 0;
    const int64_t r = row_cap(p), s = seq_cap(p);
    for (const WorkSlot &w : kWorkSlots) {
        void *b = nullptr;
        const int64_t bytes = ((w.perRow ? r : s) + w.extra) * w.width;
        if (probmem_alloc(p, w.slot, &b, static_cast<size_t>(bytes > 0 ? bytes : w.width), w.zero ? 1 : 0) != 0) {
            raise_memory(p, w.slot);
            ic.probstatus &= ~kStDyn;
            free_work_slots(p);
            return -1;
        }
    }
    if (!p->a.rw_mstart && mat_alloc_rowwise(p) != 0) {
        free_work_slots(p);
        ic.probstatus &= ~kStDyn;
        return -1;
    }
    ic.probstatus |= kStDyn;
    return 0;
}

int mat_grow_solver_arrays(QLVOprob p, int64_t newRows, int64_t newSeq) {
    const int64_t r = row_cap(p), s = seq_cap(p);
    for (const WorkSlot &w : kWorkSlots) {
        if (w.perRow ? r >= newRows : s >= newSeq) continue;
        void *b = probmem_block(p, w.slot);
        const int64_t bytes = ((w.perRow ? newRows : newSeq) + w.extra) * w.width;
        if (probmem_realloc(p, w.slot, &b, static_cast<size_t>(bytes)) != 0) return raise_memory(p, w.slot);
    }
    return 0;
}

void mat_free_solver_arrays(QLVOprob p) {
    p->ca.icom.probstatus &= ~kStDyn;
    free_work_slots(p);
}

// ---- trimming the spare room ----------------------------------------------------------
int mat_trim_spare(QLVOprob p, int maxRows, int maxCols, int maxElems) {
    if (maxRows < 0 || maxCols < 0 || maxElems < 0) return 0;
    for (int slot : kTrimSlots)
        if (probmem_block(p, slot) && (probmem_flags(p, slot) & kSlotFlagBorrowed)) return 0;
    auto &ic = p->ca.icom;
    const int r = std::min(maxRows, ic.nrspar), c = std::min(maxCols, ic.ncspar);
    if (r == ic.nrspar && c == ic.ncspar && maxElems >= ic.nmspar) return 0;
    if (!(ic.probstatus & kStColWise)) zq_colwis(p);
    ic.probstatus &= ~kStRowWise;
    const int k1 = ic.nrow + r + 1, k0 = ic.kscol;
    int64_t pos = mbase(p);
    auto &a = p->a;
    for (int j = k0; j <= ic.nseq; ++j) {
        const int t = k1 + (j - k0);
        a.mstatus_v[t] = a.mstatus_v[j];
        a.dub_v[t] = a.dub_v[j];
        a.dlb_v[t] = a.dlb_v[j];
        if (a.grow96a_v) a.grow96a_v[t] = a.grow96a_v[j];
        if (a.grow98a_v) a.grow98a_v[t] = a.grow98a_v[j];
        if (a.orig58_v) a.orig58_v[t] = a.orig58_v[j];
        if (a.orig42a_v) a.orig42a_v[t] = a.orig42a_v[j];
        a.dobj_v[t] = a.dobj_v[j];
        const int32_t n = a.mnel_v[j];
        const int64_t from = a.mstart_v[j];
        a.mnel_v[t] = n;
        a.mstart_v[t] = pos;
        for (int32_t k = 0; k < n; ++k) {
            a.mrwind_v[pos + k] = a.mrwind_v[from + k];
            a.dmatval_v[pos + k] = a.dmatval_v[from + k];
        }
        pos += n;
    }
    a.mstart_v[k1 + ic.ncol] = pos;
    ic.kscol = k1;
    ic.nseq = k1 + ic.ncol - 1;
    ic.nrspar = r;
    ic.ncspar = c;
    ic.nmspar = std::min<int64_t>(ic.nmspar, maxElems);
    ic.nelemx = ic.nelem + ic.nmspar;
    ic.nrspo = ic.nrspar;
    ic.kscolo = ic.kscol;
    ic.nseqo = ic.nseq;
    ic.ncspo = ic.ncspar;
    ic.nmspo = ic.nmspar;
    // Shrink to the new capacities; a shrinking reallocation that fails leaves the block as it was.
    const int64_t R = row_cap(p), S = seq_cap(p), E = ic.nelem + ic.nmspar;
    const struct {
        int slot;
        int64_t bytes;
    } shrink[] = {{1, R * 4},       {2, S * 4},           {6, S * 8}, {8, S * 8}, {9, S * 8},
                  {3, (S + 1) * 8}, {135, (S + 1) * 4},   {4, E * 4}, {5, E * 8}};
    for (const auto &s : shrink) {
        void *b = probmem_block(p, s.slot);
        if (b && s.bytes > 0) probmem_realloc(p, s.slot, &b, static_cast<size_t>(s.bytes));
    }
    mat_free_rowwise(p);
    for (const auto &s : {std::pair<int, int64_t>{138, S * 4}, std::pair<int, int64_t>{140, S * 8}}) {
        void *b = probmem_block(p, s.first);
        if (b && s.second > 0) probmem_realloc(p, s.first, &b, static_cast<size_t>(s.second));
    }
    return 0;
}

// ---- nonbasic statuses before a solve -------------------------------------------------
void basis_fix_nonbasic_status(QLVOprob p) {
    auto &ic = p->ca.icom;
    int32_t *st = p->a.mstatus_v;
    ic.nlgrow = 0;
    for (int i = 1; i <= ic.nrow; ++i) {
        if (p->a.qrtype_v[i] & (kRowG | kRowLR)) ++ic.nlgrow;
        int32_t &s = st[i];
        if (s & kKcbBasic) continue;
        if ((s & kKcbAtUpper) && !(s & kKcbHub))
            s &= ~kKcbAtUpper;
        else if (!(s & kKcbAtUpper) && !(s & (kKcbHlb | kKcbFre)) && (s & kKcbHub))
            s |= kKcbAtUpper;
    }
    for (int j = ic.kscol; j <= ic.nseq; ++j) {
        int32_t &s = st[j];
        double *held = p->a.orig58_v;
        if (s & kKcbBasic) {
            s &= ~kKcbHeld;
        } else if (s & kKcbFre) {
            s = (s & ~kKcbAtUpper) | kKcbHeld;
        } else if (s & kKcbAtUpper) {
            s &= ~kKcbHeld;
            if (!(s & kKcbHub)) {
                s &= ~kKcbAtUpper;
                if (!(s & kKcbHlb)) {
                    s |= kKcbHeld;
                    if (held) held[j] = 0.0;
                }
            }
        } else if (s & kKcbHeld) {
            if (held && held[j] > p->a.dub_v[j])
                s = (s & ~kKcbHeld) | kKcbAtUpper;
            else if (held && held[j] < p->a.dlb_v[j])
                s &= ~kKcbHeld;
        } else if (!(s & kKcbHlb) && (s & kKcbHub)) {
            s |= kKcbAtUpper;
        }
    }
}

// ---- size check of the primal simplex's entering column ---------------------------------
namespace {
constexpr int kDcCheckOff = 1;      // IDBDC at or below this: no check
constexpr int kDcErrorStatus = 7;   // status of a column too large for its reduced-cost change
}  // namespace

void primal_check_entering_column_with(QLVOprob p, const double *w, int *status) {
    *status = 0;
    if (p->ca.issv.idbdc <= kDcCheckOff || !w) return;
    const auto &ic = p->ca.icom;
    const int j = ic.jcolp;
    double a = 0.0;
    if (j < ic.kscol) {
        a = std::fabs(w[j]);
    } else {
        for (int64_t q = p->a.mstart_v[j], e = q + p->a.mnel_v[j]; q < e; ++q)
            a = std::max(a, std::fabs(w[p->a.mrwind_v[q]] * p->a.dmatval_v[q]));
    }
    const double d = p->ca.dcom.ddjchg;
    if (a > std::fabs(p->ca.dssv.ztolmx * d) && std::fabs(d) >= p->ca.dssv.optimalitytol) {
        *status = kDcErrorStatus;
        if (p->ca.issv.ifmsg != 0) zq_Messaging_Raise(p, kModule, 0, 0, MSG_DCERROR, j, a / d);
    }
}

void primal_check_entering_column(QLVOprob p, int *status) {
    primal_check_entering_column_with(p, p->a.sx40a_v, status);
}

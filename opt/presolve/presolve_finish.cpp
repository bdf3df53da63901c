// presolve_finish: turns the reduced working problem into the presolved
// problem (presolve_lp_core): the surviving rows and columns are renumbered
// densely in one pass each, the row and column maps of the PresolveState move
// with them, the column-wise matrix keeps only entries of surviving rows, the
// sizes become the presolved ones (no spare rows, columns or elements), the
// slots are trimmed, the state shrunk and the row-wise copy rebuilt.
// Caller: presolve_main. Owns: the renumbering buffers of one call.
#include <algorithm>
#include <cstring>
#include <vector>

#include "core/probmem.h"
#include "core/problem.h"
#include "presolve/presolve.h"
#include "prob/probmatrix.h"

namespace {
constexpr int kSlotRowInfo = 1, kSlotStatus = 2, kSlotColStart = 3, kSlotColCount = 135;
constexpr int kSlotRowIndex = 4, kSlotValue = 5, kSlotCost = 6, kSlotRhs = 7, kSlotLower = 8, kSlotUpper = 9;
constexpr int kSlotHeld = 58;

// Trims a slot to n entries of the given size (at least one entry).
bool trim_slot(QLVOprob p, int slot, int64_t n, size_t size) {
    void *b = probmem_block(p, slot);
    if (!b) return true;
    return probmem_realloc(p, slot, &b, static_cast<size_t>(std::max<int64_t>(n, 1)) * size) == 0;
}
}  // namespace

void presolve_lp_core(PresolveWork *w, int *status) {
    *status = 0;
    QLVOprob p = w->prob;
    auto &ic = p->ca.icom;
    auto &m = p->a;
    PresolveState *s = w->state;
    const int32_t nrow = ic.nrow, kscol = ic.kscol, nseq = ic.nseq;
    const int64_t base = p->ca.issv.matrixbase;
    std::vector<int32_t> renum(static_cast<size_t>(nseq) + 2, 0);
    // Rows.
    int32_t k = 0;
    for (int32_t i = 1; i <= nrow; ++i) {
        if (!presolve_row_live(w, i)) continue;
        ++k;
        renum[i] = k;
        m.mstatus_v[k] = m.mstatus_v[i];
        m.qrtype_v[k] = m.qrtype_v[i];
        m.dlb_v[k] = m.dlb_v[i];
        m.dub_v[k] = m.dub_v[i];
        m.drhs_v[k] = m.drhs_v[i];
        if (m.orig58_v) m.orig58_v[k] = m.orig58_v[i];
        s->row_map[k] = s->row_map[i];
    }
    const int32_t newKscol = k + 1;
    // Columns: entries gathered first, so that no column overwrites one not yet read.
    std::vector<int32_t> rind;
    std::vector<double> vals;
    rind.reserve(static_cast<size_t>(w->nelems > 0 ? w->nelems : 0));
    vals.reserve(rind.capacity());
    int32_t jn = newKscol - 1;
    for (int32_t j = kscol; j <= nseq; ++j) {
        if (!presolve_col_live(w, j)) continue;
        ++jn;
        const int64_t from = m.mstart_v[j], n = m.mnel_v[j];
        const int64_t start = static_cast<int64_t>(rind.size());
        for (int64_t q = from; q < from + n; ++q) {
            const int32_t r = renum[m.mrwind_v[q]];
            if (r == 0 || m.dmatval_v[q] == 0.0) continue;
            rind.push_back(r);
            vals.push_back(m.dmatval_v[q]);
        }
        int32_t st = m.mstatus_v[j];
        st = m.dlb_v[j] == m.dub_v[j] ? (st | kPsBoundsEqual) : (st & ~kPsBoundsEqual);
        m.mstatus_v[jn] = st;
        m.dlb_v[jn] = m.dlb_v[j];
        m.dub_v[jn] = m.dub_v[j];
        m.dobj_v[jn] = m.dobj_v[j];
        if (m.orig58_v) m.orig58_v[jn] = m.orig58_v[j];
        m.mstart_v[jn] = base + start;
        m.mnel_v[jn] = static_cast<int32_t>(rind.size() - start);
        s->col_map[jn - newKscol + 1] = s->col_map[j - kscol + 1];
    }
    m.mstart_v[jn + 1] = base + static_cast<int64_t>(rind.size());
    if (!rind.empty()) {
        std::memcpy(m.mrwind_v + base, rind.data(), rind.size() * sizeof(int32_t));
        std::memcpy(m.dmatval_v + base, vals.data(), vals.size() * sizeof(double));
    }
    if (m.grow31_v)
        for (int32_t i = 1; i <= k; ++i) m.grow31_v[i] = m.drhs_v[i];
    // Sizes of the presolved problem.
    ic.iobj = -1;
    ic.nrow = k;
    ic.nrspar = 0;
    ic.kscol = newKscol;
    ic.nseq = jn;
    ic.ncol = jn - newKscol + 1;
    ic.ncspar = 0;
    ic.nelem = static_cast<int64_t>(rind.size());
    ic.nmspar = 0;
    ic.nelemx = ic.nelem;
    w->nrows = k;
    w->ncols = ic.ncol;
    w->nelems = ic.nelem;
    const int64_t seqs = static_cast<int64_t>(jn) + 1;
    bool ok = trim_slot(p, kSlotRowInfo, k, 4) && trim_slot(p, kSlotStatus, seqs, 4) &&
              trim_slot(p, kSlotColStart, seqs + 1, 8) && trim_slot(p, kSlotColCount, seqs + 1, 4) &&
              trim_slot(p, kSlotRowIndex, ic.nelem + base, 4) && trim_slot(p, kSlotValue, ic.nelem + base, 8) &&
              trim_slot(p, kSlotCost, seqs, 8) && trim_slot(p, kSlotRhs, k, 8) && trim_slot(p, kSlotLower, seqs, 8) &&
              trim_slot(p, kSlotUpper, seqs, 8) && trim_slot(p, kSlotHeld, seqs, 8);
    if (!ok || presolve_state_shrink(p, s) != 0) {
        presolve_report_memory(p, kModulePresol, __LINE__);
        *status = kPresolveStatusMemory;
        return;
    }
    ic.probstatus |= 0x20;
    mat_free_rowwise(p);
    if (mat_build_rowwise(p) != 0) {
        *status = kPresolveStatusMemory;
        return;
    }
    presolve_record_presolved_sizes(p);
}

// presolve_work: the work state of one presolve run (presolve_state_create,
// presolve_work_free) and the maintenance of the two matrix copies while the
// passes delete coefficients, rows and columns: the column-wise matrix of the
// problem and its row-wise copy, linked element by element through the cross
// links (slot 150: for each column-wise element its offset inside its row;
// slot 151: for each row-wise element its offset inside its column), so that
// every deletion costs constant time per element.
// Callers: presolve_main, the passes, the finish. Owns: the marks and the two
// cross-link slots of the run (freed by presolve_work_free).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/probmem.h"
#include "core/problem.h"
#include "params/inimgr.h"
#include "presolve/presolve.h"
#include "prob/probmatrix.h"

namespace {
constexpr int32_t kSecureBit = 0x100000;     // status bit of rows and columns named as secure
constexpr uint8_t kKeepSecureRow = 0x8d;     // protection marks of a secure row
constexpr uint8_t kKeepSecureCol = 0x83;     // protection marks of a secure column
constexpr int32_t kRowDelayed = 0x100;       // row information: delayed row
constexpr int32_t kRowModelCut = 0x40000;    // row information: model cut
constexpr int32_t kLazyDelayed = 259;        // lazy kind of a delayed row
constexpr int32_t kLazyModelCut = 1;         // lazy kind of a model cut
constexpr int32_t kDeletedRowClear = 0x714;  // status bits a deleted row loses

int64_t base_of(QLVOprob p) { return p->ca.issv.matrixbase; }

// Room of the cross links: every element position of either copy.
int64_t link_entries(QLVOprob p) {
    const auto &ic = p->ca.icom;
    return ic.nelem + ic.nmspar + ic.nrow + ic.nrspar + 1;
}
}  // namespace

double presolve_limit_tol(QLVOprob p, double v) {
    const double f = p->ca.dssv.feastol;
    return std::max(f, 0.1 * f * std::fabs(v));
}

bool presolve_row_live(const PresolveWork *w, int32_t r) {
    return !(w->prob->a.mstatus_v[r] & kPsFree) || (w->seq_keep[r] & 0x1);
}
bool presolve_col_live(const PresolveWork *w, int32_t c) { return !(w->prob->a.mstatus_v[c] & kPsRemovedCol); }

void presolve_state_create(QLVOprob p, PresolveState **state, PresolveWork *w, int mode, int *status) {
    *status = 0;
    std::memset(static_cast<void *>(w), 0, sizeof *w);
    auto &ic = p->ca.icom;
    const auto &ss = p->ca.issv;
    const auto &ds = p->ca.dssv;
    w->prob = p;
    w->mode = mode;
    w->first_round = mode == 0;
    w->is_full = mode == 0;
    const double m = std::max(1.0, ds.maximpliedbound);
    w->implied_bound_max = w->implied_bound_max2 = m;
    w->implied_bound_min = w->implied_bound_min2 = -m;
    w->ops = static_cast<uint32_t>(mode == 2 ? ss.treepresolveops : ss.presolveops);
    if (mode == 2) w->ops |= kOpsLpRelaxation;
    if (!(ic.nqcelem > 0 || (ss.convert_objective_to_constraint != 0 && ic.nqelem > 0)))
        w->ops |= kOpsNoQuadConstraints;
    w->bound_tighten_pass = 1;
    w->coef_elim = ss.presolve_coefelim;
    w->dom_col = ss.presolve_domcol;
    w->dom_row = ss.presolve_domrow;
    w->dup_row = ss.presolve_duprow;
    w->probing = mode == 2 ? 1 : std::max(ss.presolve_probing_, -1);
    w->cover_select = ss.presolve_rowcoverselect;
    w->lazy_rows_modifiable = 1;
    w->trace = ss.itrace;
    w->verbose = ss.ifmsg;
    w->last_row_slot = ic.kscol - 1;
    w->col_slots = ic.nseq + ic.ncspar - ic.kscol + 1;
    // A problem whose settings manager was never set up gets the module
    // tables now; a manager without the table "presolve" stops the run.
    if (!p->ca.paramsManager) ParamsManager_RegisterAll(&p->ca);
    if (ParamsManager_GetTableValues(&p->ca, "presolve", &w->params) != 0) {
        *status = kPresolveStatusNoTable;
        return;
    }
    w->caps = mode == 2 ? 0 : (0x1 | 0x2 | 0x8 | 0x10);
    if (w->ops & kOpsDualReductions) w->caps |= kCapsDual;
    w->elem_capacity = ic.nelem + ic.nmspar;
    w->initialised = 1;
    const double grown = static_cast<double>(ic.nelem) * (ds.presolve_maxgrow + 1.0);
    w->elem_limit =
        grown > static_cast<double>(INT32_MAX) ? ic.nelem : std::max<int64_t>(ic.nelem, static_cast<int64_t>(grown));
    // Row-wise copy and cross links.
    mat_free_rowwise(p);
    if (mat_alloc_rowwise(p) != 0) {
        *status = kPresolveStatusMemory;
        return;
    }
    void *b = nullptr;
    const size_t linkBytes = static_cast<size_t>(link_entries(p)) * sizeof(int32_t);
    if (probmem_alloc(p, kSlotCrossColToRow, &b, linkBytes, 0) != 0 ||
        probmem_alloc(p, kSlotCrossRowToCol, &b, linkBytes, 0) != 0) {
        presolve_report_memory(p, kModulePresol, __LINE__);
        *status = kPresolveStatusMemory;
        return;
    }
    const int64_t seqs = ic.nseq + ic.ncspar;
    if (!presolve_array_alloc(p, &w->seq_mark, seqs, true) || !presolve_array_alloc(p, &w->seq_keep, seqs, true) ||
        !presolve_array_alloc(p, &w->row_lazy_kind, static_cast<int64_t>(ic.nrow) + ic.nrspar, true)) {
        presolve_report_memory(p, kModulePresol, __LINE__);
        *status = kPresolveStatusMemory;
        return;
    }
    if (*state) {
        PresolveState *s = *state;
        const int32_t rows = ic.nrow + ic.nrspar, cols = ic.ncol + ic.ncspar;
        if (!presolve_array_resize(p, &s->row_map, rows) || !presolve_array_resize(p, &s->col_map, cols)) {
            presolve_report_memory(p, kModulePresol, __LINE__);
            *status = kPresolveStatusMemory;
            return;
        }
        s->row_map_cap = rows;
        s->col_map_cap = cols;
        for (int32_t i = s->pre_rows + 1; i <= ic.nrow; ++i) s->row_map[i] = 0;
        for (int32_t j = s->pre_cols + 1; j <= ic.ncol; ++j) s->col_map[j] = 0;
    } else {
        presolve_state_alloc(p, state, mode == 0 ? ss.iPresolveStackSizeInit : 128, status);
        if (*status != 0) return;
    }
    w->state = *state;
    if (mode == 2) return;
    const int32_t *st = p->a.mstatus_v;
    for (int32_t i = 1; i <= ic.nrow; ++i)
        if (st[i] & kSecureBit) w->seq_keep[i] = kKeepSecureRow;
    for (int32_t j = ic.kscol; j <= ic.nseq; ++j)
        if (st[j] & kSecureBit) w->seq_keep[j] = kKeepSecureCol;
    if (ic.probstatus & 0x10)
        for (int32_t i = 1; i <= ic.nrow; ++i) {
            const int32_t info = p->a.qrtype_v[i];
            if (info & kRowDelayed)
                w->row_lazy_kind[i] = kLazyDelayed;
            else if (info & kRowModelCut)
                w->row_lazy_kind[i] = kLazyModelCut;
        }
}

void presolve_work_free(PresolveWork *w) {
    if (!w->initialised) return;
    QLVOprob p = w->prob;
    void *b = probmem_block(p, kSlotCrossColToRow);
    probmem_free(p, kSlotCrossColToRow, &b);
    b = probmem_block(p, kSlotCrossRowToCol);
    probmem_free(p, kSlotCrossRowToCol, &b);
    presolve_array_free(p, &w->seq_mark);
    presolve_array_free(p, &w->seq_keep);
    presolve_array_free(p, &w->row_lazy_kind);
    w->initialised = 0;
}

// ---- matrix maintenance ----------------------------------------------------------------------
int presolve_build_rowwise(PresolveWork *w) {
    QLVOprob p = w->prob;
    auto &ic = p->ca.icom;
    auto &a = p->a;
    int32_t *rnel = a.rw_mnel_v;
    int64_t *rstart = a.rw_mstart_v;
    for (int32_t i = 1; i <= ic.nrow; ++i) rnel[i] = 0;
    for (int32_t j = ic.kscol; j <= ic.nseq; ++j)
        for (int64_t q = a.mstart_v[j], e = q + a.mnel_v[j]; q < e; ++q) ++rnel[a.mrwind_v[q]];
    int64_t pos = base_of(p);
    for (int32_t i = 1; i <= ic.nrow; ++i) {
        rstart[i] = pos;
        pos += rnel[i];
        rnel[i] = 0;
    }
    rstart[ic.nrow + 1] = pos;
    for (int32_t j = ic.kscol; j <= ic.nseq; ++j) {
        const int64_t c0 = a.mstart_v[j];
        for (int64_t q = c0, e = q + a.mnel_v[j]; q < e; ++q) {
            const int32_t r = a.mrwind_v[q];
            const int64_t t = rstart[r] + rnel[r]++;
            a.rw_mcolind_v[t] = j;
            a.rw_dmatval_v[t] = a.dmatval_v[q];
            a.pre151_v[t] = static_cast<int32_t>(q - c0);
            a.pre150_v[q] = static_cast<int32_t>(t - rstart[r]);
        }
    }
    ic.probstatus |= 0x80040;
    return 0;
}

namespace {
// One of the two matrix copies: per line (column or row) its start and count,
// per element its index in the other direction, its value and the offset of
// its twin inside the twin's line of the other copy.
struct MatrixCopy {
    int64_t *start;
    int32_t *count;
    int32_t *index;
    double *value;
    int32_t *link;
};
MatrixCopy column_copy(ProbCachedArrays &a) { return {a.mstart_v, a.mnel_v, a.mrwind_v, a.dmatval_v, a.pre150_v}; }
MatrixCopy row_copy(ProbCachedArrays &a) { return {a.rw_mstart_v, a.rw_mnel_v, a.rw_mcolind_v, a.rw_dmatval_v, a.pre151_v}; }

// Takes the element at position pos out of a line of one copy: the line's last
// element moves into the hole and its twin in the other copy learns its new
// offset.
void unlink(const MatrixCopy &self, const MatrixCopy &other, int32_t line, int64_t pos) {
    const int64_t s0 = self.start[line];
    const int64_t last = s0 + self.count[line] - 1;
    if (pos != last) {
        self.index[pos] = self.index[last];
        self.value[pos] = self.value[last];
        self.link[pos] = self.link[last];
        other.link[other.start[self.index[pos]] + self.link[pos]] = static_cast<int32_t>(pos - s0);
    }
    --self.count[line];
}
void unlink_from_column(ProbCachedArrays &a, int32_t c, int64_t pc) { unlink(column_copy(a), row_copy(a), c, pc); }
void unlink_from_row(ProbCachedArrays &a, int32_t r, int64_t q) { unlink(row_copy(a), column_copy(a), r, q); }
}  // namespace

void presolve_delete_element(PresolveWork *w, int32_t r, int32_t c, int64_t q, int64_t pc) {
    auto &a = w->prob->a;
    auto &ic = w->prob->ca.icom;
    const int64_t rs = a.rw_mstart_v[r], cs = a.mstart_v[c];
    if (q == 0 && pc == 0) {
        // Guarded search: an absent coefficient leaves everything unchanged.
        for (int64_t t = rs + a.rw_mnel_v[r] - 1; t >= rs; --t)
            if (a.rw_mcolind_v[t] == c) {
                q = t;
                break;
            }
        if (q == 0) return;
    }
    if (q == 0) q = rs + a.pre150_v[pc];
    if (pc == 0) pc = cs + a.pre151_v[q];
    const double v = a.dmatval_v[pc];
    unlink_from_column(a, c, pc);
    unlink_from_row(a, r, q);
    if (v != 0.0) --w->nelems;
    --ic.nelem;
    ++ic.nmspar;
}

void presolve_delete_row(PresolveWork *w, int32_t r) {
    QLVOprob p = w->prob;
    auto &a = p->a;
    a.mstatus_v[r] = (a.mstatus_v[r] & ~kDeletedRowClear) | kPsFree | kPsBasic;
    a.qrtype_v[r] = (a.qrtype_v[r] & ~0x7) | kRowInfoFree;
    a.dlb_v[r] = p->ca.dcom.dmninf;
    a.dub_v[r] = p->ca.dcom.dplinf;
    const int64_t rs = a.rw_mstart_v[r];
    for (int64_t q = rs, e = rs + a.rw_mnel_v[r]; q < e; ++q) {
        const int32_t c = a.rw_mcolind_v[q];
        unlink_from_column(a, c, a.mstart_v[c] + a.pre151_v[q]);
    }
    --w->nrows;
    w->nelems -= a.rw_mnel_v[r];
    a.rw_mnel_v[r] = 0;
}

void presolve_delete_column(PresolveWork *w, int32_t c) {
    auto &a = w->prob->a;
    const int64_t cs = a.mstart_v[c];
    for (int64_t pc = cs, e = cs + a.mnel_v[c]; pc < e; ++pc) {
        const int32_t r = a.mrwind_v[pc];
        unlink_from_row(a, r, a.rw_mstart_v[r] + a.pre150_v[pc]);
    }
    --w->ncols;
    w->nelems -= a.mnel_v[c];
    a.mnel_v[c] = 0;
}

void presolve_compact_columns(PresolveWork *w) {
    QLVOprob p = w->prob;
    auto &a = p->a;
    const auto &ic = p->ca.icom;
    int64_t pos = base_of(p);
    for (int32_t j = ic.kscol; j <= ic.nseq; ++j) {
        const int64_t from = a.mstart_v[j], n = a.mnel_v[j];
        a.mstart_v[j] = pos;
        int32_t kept = 0;
        if (presolve_col_live(w, j))
            for (int64_t q = from; q < from + n; ++q) {
                const int32_t r = a.mrwind_v[q];
                if (r == 0 || !presolve_row_live(w, r) || a.dmatval_v[q] == 0.0) continue;
                a.mrwind_v[pos] = r;
                a.dmatval_v[pos] = a.dmatval_v[q];
                ++pos;
                ++kept;
            }
        a.mnel_v[j] = kept;
    }
    a.mstart_v[ic.nseq + 1] = pos;
}

int presolve_compact_matrix(PresolveWork *w) {
    QLVOprob p = w->prob;
    auto &ic = p->ca.icom;
    presolve_compact_columns(w);
    int32_t cols = 0, rows = 0;
    for (int32_t j = ic.kscol; j <= ic.nseq; ++j) cols += presolve_col_live(w, j);
    for (int32_t i = 1; i <= ic.nrow; ++i) rows += presolve_row_live(w, i);
    const int64_t kept = p->a.mstart_v[ic.nseq + 1] - base_of(p);
    w->ncols = cols;
    w->nrows = rows;
    w->nelems = kept;
    ic.nmspar += ic.nelem - kept;
    ic.nelem = kept;
    return presolve_build_rowwise(w);
}


// probdel: column and row deletion; see probdel.h. Every listed index is
// checked before anything but the validity bits changes. Kept columns move
// down to close the sequence numbering while their elements stay in place
// (the deleted columns' elements become gaps); kept rows move down and every
// column is repacked once with its rows renumbered through one map.
#include "prob/probdel.h"

#include <vector>

#include "core/probmem.h"
#include "core/problem.h"
#include "core/runtime_assert.h"
#include "msg/messaging.h"
#include "prob/coefbuffer.h"
#include "prob/coltypes.h"
#include "prob/names_manager.h"
#include "prob/names_problem.h"
#include "prob/probchg.h"
#include "prob/probmatrix.h"

namespace {
constexpr const char *kModule = "probdel";
constexpr const char *kFnCols = "QLVOdelcols";
constexpr const char *kFnRows = "QLVOdelrows";
constexpr int kSlotSeqWork = 42;            // per-sequence work array: marks, then the renumbering map
constexpr int kSeqWorkWidth = 8;            // bytes per sequence of the work array
constexpr int32_t kIndicatorRow = 0x4000000;
constexpr int kObjRowDeleted = -2;          // iobj once the objective row is deleted
constexpr int kNamesRows = 1, kNamesCols = 2;

bool start_call(QLVOprob p) {
    chg_clear_error(p);
    if (!chg_require_loaded(p, kModule)) return false;
    if (chg_presolved(p)) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_REINPUT);
        return false;
    }
    if (p->search.phase != 0) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_FUNCNOTALLOWEDINGLOBAL);
        return false;
    }
    auto &ic = p->ca.icom;
    if (ic.probstatus & kStBuf) {
        int status = 0;
        zq_aems_flush(p, &status);
        if (status != 0) return false;
    }
    if (!(ic.probstatus & kStColWise)) zq_colwis(p);
    ic.probstatus &= ~(kStRowWiseBits | kStSolOk);
    basis_free_factor(p);
    return true;
}

void report_memory(QLVOprob p, int line) {
    runtime_assert_set_location(kModule, line);
    runtime_assert_warning(p, "Memory allocation failure.");
    zq_Messaging_Raise(p, kModule, 0, 0, MSG_INSUFFICIENTMEMORY, 0);
}

// Indicator records: two 32-bit values per row (1-based column, complement word).
int32_t *indicator_pair(QLVOprob p, int row) {
    return p->a.dindicator_v ? reinterpret_cast<int32_t *>(&p->a.dindicator_v[row]) : nullptr;
}

// Removes set number s (its entity, start and members), renumbering later sets.
void remove_set(QLVOprob p, int set) {
    auto &ic = p->ca.icom;
    auto &a = p->a;
    for (int e = 1; e <= ic.nglent; ++e) {
        const int32_t code = a.qgtype_v[e] & kEntCodeMask;
        if (code < kEntCodeSet1 || a.mgcols_v[e] != set) continue;
        for (int k = e; k < ic.nglent; ++k) {
            a.qgtype_v[k] = a.qgtype_v[k + 1];
            a.mgcols_v[k] = a.mgcols_v[k + 1];
            if (a.mdirective_v) a.mdirective_v[k] = a.mdirective_v[k + 1];
            if (a.pcostdn_v) a.pcostdn_v[k] = a.pcostdn_v[k + 1];
            if (a.pcostup_v) a.pcostup_v[k] = a.pcostup_v[k + 1];
            a.dlim_v[k] = a.dlim_v[k + 1];
        }
        --ic.nglent;
        ++ic.ngspar;
        break;
    }
    for (int e = 1; e <= ic.nglent; ++e)
        if ((a.qgtype_v[e] & kEntCodeMask) >= kEntCodeSet1 && a.mgcols_v[e] > set) --a.mgcols_v[e];
    // An empty set: the starts after it move down one place.
    for (int k = set; k <= ic.nsets; ++k) a.msstart_v[k] = a.msstart_v[k + 1];
    --ic.nsets;
    if (!chg_presolved(p)) {
        ic.nglnto = ic.nglent;
        ic.ngsparo = ic.ngspar;
    }
}

// Renumbers set members through map (old sequence -> new, 0 deleted), packs
// the member lists and drops sets left empty.
void renumber_sets(QLVOprob p, const int32_t *map) {
    auto &ic = p->ca.icom;
    auto &a = p->a;
    if (ic.nsets <= 0 || !a.msstart_v || !a.mscols_v) return;
    const int k0 = ic.kscol;
    int64_t out = 0;
    for (int s = 1; s <= ic.nsets; ++s) {
        const int64_t b = a.msstart_v[s], e = a.msstart_v[s + 1];
        a.msstart_v[s] = out;
        for (int64_t q = b + 1; q <= e; ++q) {
            const int32_t to = map[k0 + a.mscols_v[q] - 1];
            if (!to) continue;
            ++out;
            a.mscols_v[out] = to - k0 + 1;
            a.dref_v[out] = a.dref_v[q];
        }
    }
    a.msstart_v[ic.nsets + 1] = out;
    ic.nsosm = out;
    for (int s = 1; s <= ic.nsets;)
        if (a.msstart_v[s + 1] == a.msstart_v[s])
            remove_set(p, s);
        else
            ++s;
}

void delete_cols(QLVOprob p, int n, const int *mindex) {
    if (!start_call(p)) return;
    auto &ic = p->ca.icom;
    auto &a = p->a;
    const int cst = chg_cstyle(p), k0 = ic.kscol, nseq = ic.nseq;
    if (!a.orig42c_v) {
        void *b = nullptr;
        const int64_t cap = int64_t{ic.nseq} + ic.ncspar;
        if (probmem_alloc(p, kSlotSeqWork, &b, static_cast<size_t>(cap + 1) * kSeqWorkWidth, 1) != 0) {
            report_memory(p, __LINE__);
            return;
        }
    }
    int32_t *map = a.orig42c_v;
    for (int s = 1; s <= nseq; ++s) map[s] = 0;
    for (int k = 0; k < n; ++k) {
        const int64_t s = static_cast<int64_t>(k0) + mindex[k] + cst - 1;
        if (s < k0 || s > nseq) {
            zq_Messaging_Raise(p, kModule, 0, 0, MSG_INVALIDCOLUMNNUM, kFnCols, mindex[k]);
            return;
        }
    }
    // Deleted entity columns become continuous first (also after a MIP solve,
    // when type changes are otherwise refused), so no entity outlives its column.
    for (int k = 0; k < n; ++k) {
        const int s = k0 + mindex[k] + cst - 1;
        if (a.mstatus_v[s] & kKcbEntity) glent_make_continuous(p, s);
        map[s] = -1;
    }
    // Names of the deleted columns, as an ascending list of 0-based positions.
    std::vector<int> gone;
    for (int s = k0; s <= nseq; ++s)
        if (map[s] < 0) gone.push_back(s - k0);
    const int rc = NamesManager_RemoveNamesByIndices(p->colNames, gone.data(), static_cast<int>(gone.size()));
    if (rc) names_report_error(p, rc, kNamesCols);
    // Move the kept columns down; deleted columns' elements stay as gaps.
    int to = k0;
    const int64_t end = a.mstart_v[nseq + 1];
    for (int s = k0; s <= nseq; ++s) {
        if (map[s] < 0) {
            ic.nmspar += a.mnel_v[s];
            ic.nelem -= a.mnel_v[s];
            map[s] = 0;
            continue;
        }
        if (to != s) {
            a.mstatus_v[to] = a.mstatus_v[s];
            a.dub_v[to] = a.dub_v[s];
            a.dlb_v[to] = a.dlb_v[s];
            a.dobj_v[to] = a.dobj_v[s];
            a.mstart_v[to] = a.mstart_v[s];
            a.mnel_v[to] = a.mnel_v[s];
        }
        map[s] = to++;
    }
    const int deleted = nseq + 1 - to;
    a.mstart_v[to] = end;
    for (int s = to; s <= nseq; ++s) {
        a.mstatus_v[s] = 0;
        a.dub_v[s] = a.dlb_v[s] = a.dobj_v[s] = 0.0;
        a.mnel_v[s] = 0;
        a.mstart_v[s + 1] = end;
    }
    // Indicator rows whose indicator column went lose their indicator.
    if (a.dindicator_v && ic.nindicators > 0) {
        int lost = 0;
        for (int i = 1; i <= ic.nrow; ++i) {
            if (!(a.qrtype_v[i] & kIndicatorRow)) continue;
            int32_t *pair = indicator_pair(p, i);
            const int32_t moved = map[k0 + pair[0] - 1];
            if (moved) {
                pair[0] = moved - k0 + 1;
            } else {
                a.qrtype_v[i] &= ~kIndicatorRow;
                pair[1] = 0;
                ++lost;
            }
        }
        ic.nindicators -= lost;
        ic.nindicatorso -= lost;
    }
    // Column entities follow their columns (the deleted ones were made continuous).
    for (int e = 1; e <= ic.nglent; ++e)
        if ((a.qgtype_v[e] & kEntCodeMask) < kEntCodeSet1 && map[k0 + a.mgcols_v[e] - 1])
            a.mgcols_v[e] = map[k0 + a.mgcols_v[e] - 1] - k0 + 1;
    renumber_sets(p, map);
    // The work array leaves the call cleared, so that reused spare columns find zeros.
    for (int s = 1; s <= nseq; ++s) map[s] = 0;
    ic.ncspar += deleted;
    ic.ncspo += deleted;
    ic.nseq -= deleted;
    ic.nseqo = ic.nseq;
    ic.nelemo = ic.nelem;
    ic.nmspo = ic.nmspar;
    ic.ncol = ic.nseq - ic.kscol + 1;
    zq_rowwis(p);
}

void delete_rows(QLVOprob p, int n, const int *mindex) {
    if (!start_call(p)) return;
    auto &ic = p->ca.icom;
    auto &a = p->a;
    const int cst = chg_cstyle(p), nrow = ic.nrow;
    std::vector<int32_t> map;
    try {
        map.assign(static_cast<size_t>(nrow) + 1, 0);
    } catch (...) {
        report_memory(p, __LINE__);
        return;
    }
    constexpr int32_t kGone = -1;
    for (int k = 0; k < n; ++k) {
        const int64_t r = static_cast<int64_t>(mindex[k]) + cst;
        if (r < 1 || r > nrow) {
            zq_Messaging_Raise(p, kModule, 0, 0, MSG_INVALIDROWNUMBER2, kFnRows, chg_position(p, k), mindex[k]);
            return;
        }
        map[r] = kGone;
    }
    std::vector<int> gone;
    for (int r = 1; r <= nrow; ++r)
        if (map[r] == kGone) gone.push_back(r - 1);
    const int rc = NamesManager_RemoveNamesByIndices(p->rowNames, gone.data(), static_cast<int>(gone.size()));
    if (rc) names_report_error(p, rc, kNamesRows);
    int to = 1, lostIndicators = 0;
    for (int r = 1; r <= nrow; ++r) {
        if (map[r] == kGone) {
            map[r] = 0;
            if (a.qrtype_v[r] & kIndicatorRow) ++lostIndicators;
            if (r == ic.iobj) ic.iobj = kObjRowDeleted;
            continue;
        }
        map[r] = to;
        if (r == ic.iobj) ic.iobj = to;
        if (to != r) {
            a.qrtype_v[to] = a.qrtype_v[r];
            a.mstatus_v[to] = a.mstatus_v[r];
            if (a.rd33_v) a.rd33_v[to] = a.rd33_v[r];
            a.dlb_v[to] = a.dlb_v[r];
            a.dub_v[to] = a.dub_v[r];
            if (a.rd43a_v) a.rd43a_v[to] = a.rd43a_v[r];
            a.drhs_v[to] = a.drhs_v[r];
            if (a.grow31_v) a.grow31_v[to] = a.grow31_v[r];
            if (a.dindicator_v) a.dindicator_v[to] = a.dindicator_v[r];
        }
        ++to;
    }
    const int deleted = nrow + 1 - to;
    for (int r = to; r <= nrow; ++r) {
        a.qrtype_v[r] = 0;
        a.mstatus_v[r] = 0;
        if (a.rd33_v) a.rd33_v[r] = 0;
        a.dub_v[r] = 0.0;
        a.drhs_v[r] = 0.0;
        if (a.grow31_v) a.grow31_v[r] = 0.0;
        if (a.dindicator_v) a.dindicator_v[r] = 0;
    }
    // Repack every column toward its start; freed positions stay as a gap after it.
    for (int s = ic.kscol; s <= ic.nseq; ++s) {
        const int64_t b = a.mstart_v[s];
        int32_t kept = 0;
        for (int64_t q = b, e = b + a.mnel_v[s]; q < e; ++q) {
            const int32_t r = map[a.mrwind_v[q]];
            if (!r) continue;
            a.mrwind_v[b + kept] = r;
            a.dmatval_v[b + kept] = a.dmatval_v[q];
            ++kept;
        }
        ic.nmspar += a.mnel_v[s] - kept;
        ic.nelem -= a.mnel_v[s] - kept;
        a.mnel_v[s] = kept;
    }
    ic.nmspo = ic.nmspar;
    ic.nelemo = ic.nelem;
    ic.nrspar += deleted;
    ic.nrspo += deleted;
    ic.nrow -= deleted;
    ic.nrowo -= deleted;
    ic.nindicators -= lostIndicators;
    ic.nindicatorso -= lostIndicators;
}

bool args_ok(QLVOprob p, const char *fn, int n, const int *mindex) {
    const ChgArray arrays[] = {{mindex, "_mindex"}};
    return chg_check_args(p, kModule, fn, n, arrays, 1);
}
}  // namespace

int QLVOdelcols_internal(QLVOprob p, int ncols, const int *mindex) {
    chg_clear_error(p);
    if (args_ok(p, kFnCols, ncols, mindex)) delete_cols(p, ncols, mindex);
    return p->ms.err.errorCode;
}

void prob_delcols(QLVOprob p, const int *ncols, const int *mindex) { QLVOdelcols_internal(p, *ncols, mindex); }

int QLVOdelrows_internal(QLVOprob p, int nrows, const int *mindex) {
    chg_clear_error(p);
    if (args_ok(p, kFnRows, nrows, mindex)) delete_rows(p, nrows, mindex);
    return p->ms.err.errorCode;
}

void prob_delrows(QLVOprob p, const int *nrows, const int *mindex) { QLVOdelrows_internal(p, *nrows, mindex); }

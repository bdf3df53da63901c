// formats_standins: weak stand-ins for routines of other modules that the
// file writers and the load set-up call before their owners provide them: the
// merge of duplicate matrix entries, the entity-bound normalisation, the
// set-member marks, the big-M set-up and the problem statistics. Each does the smallest thing its callers
// need. Owns: nothing beyond local arrays of one call.
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/problem.h"
#include "formats/loadsetup.h"
#include "prob/names_problem.h"
#include "msg/messaging.h"
#include "prob/loadprob.h"
#include "prob/probmatrix.h"
#include "util/format.h"

namespace {
constexpr const char *kModule = "formats_standins";
constexpr int kMsgDuplicate = 56;
constexpr int kMsgStatsTitle = 99, kMsgRows = 285, kMsgCols = 286, kMsgElems = 287, kMsgQuadObj = 289;
constexpr int kMsgQuadRows = 650, kMsgGlobalTitle = 52, kMsgGlobal = 53, kMsgGlobalIndicators = 54;
constexpr int32_t kSetMemberMark = 0x80;
constexpr int kNameBuffer = 1024;
}  // namespace

// Adds repeated row entries of a column into the first one (message 56 for
// each) and removes the repeats from the column; *count gets their number.
__attribute__((weak)) void mat_merge_duplicate_elements(QLVOprob p, int64_t *count) {
    auto &ic = p->ca.icom;
    *count = 0;
    if (ic.nrow <= 0 || ic.nelem <= 0) return;
    std::vector<int64_t> first(static_cast<size_t>(ic.nrow) + 1, -1);
    const double tol = p->ca.dssv.matrixtol;
    char cb[kNameBuffer], rb[kNameBuffer];
    bool removed = false;
    int64_t cancelled = 0;  // merged entries whose sum vanished: no element remains of them
    for (int j = ic.kscol; j <= ic.nseq; ++j) {
        const int64_t b = p->a.mstart_v[j];
        int64_t e = b + p->a.mnel_v[j];
        bool merged = false;
        for (int64_t q = b; q < e; ++q) {
            const int r = p->a.mrwind_v[q];
            if (first[static_cast<size_t>(r)] < b) {
                first[static_cast<size_t>(r)] = q;
                continue;
            }
            const int64_t f = first[static_cast<size_t>(r)];
            zq_Messaging_Raise(p, kModule, 0, 0, kMsgDuplicate, prob_get_seq_name(p, j, 0, 1, cb),
                               prob_get_seq_name(p, r, 0, 1, rb));
            p->a.dmatval_v[f] += p->a.dmatval_v[q];
            if (!std::isfinite(p->a.dmatval_v[f])) {
                // Repeats that add up beyond a double: no coefficient, the load fails.
                char text[kNameBuffer + kNameBuffer + 96];
                zq_utils4c_snprintf(text, sizeof text,
                                    "The repeated coefficients of column %s in row %s add up to no finite number", cb, rb);
                zq_Messaging_RaiseRefusal(p, kModule, 0, 0, MSG_GENERICERRORMSG, text);
                p->a.dmatval_v[f] = 0.0;
            }
            if (p->a.dmatval_v[f] <= tol && p->a.dmatval_v[f] >= -tol) p->a.dmatval_v[f] = 0.0;
            // Close the gap: the last entry of the column takes the repeat's place.
            --e;
            p->a.mrwind_v[q] = p->a.mrwind_v[e];
            p->a.dmatval_v[q] = p->a.dmatval_v[e];
            --p->a.mnel_v[j];
            --q;
            ++*count;
            removed = true;
            merged = true;
        }
        if (!merged) continue;
        // A sum that vanished leaves no element (a stored zero would be
        // written and read back as nothing, changing the element count).
        int64_t w = b;
        for (int64_t q = b; q < e; ++q) {
            if (p->a.dmatval_v[q] == 0.0) continue;
            p->a.mrwind_v[w] = p->a.mrwind_v[q];
            p->a.dmatval_v[w++] = p->a.dmatval_v[q];
        }
        cancelled += e - w;
        p->a.mnel_v[j] -= static_cast<int32_t>(e - w);
    }
    if (removed) {
        ic.probstatus &= ~(kStRowWiseBits | kStColSorted);
        ic.nelem -= *count + cancelled;
        ic.nmspar += *count + cancelled;
        mat_compact_columns(p);
    }
}

// Entity bounds are left as loaded: no problems reported.
__attribute__((weak)) void mip_normalise_entity_bounds(QLVOprob, int, int *rc) { *rc = 0; }

__attribute__((weak)) void mat_mark_set_members(QLVOprob p) {
    const auto &ic = p->ca.icom;
    if (ic.nsets <= 0 || !p->a.msstart_v) return;
    const int64_t total = p->a.msstart_v[ic.nsets + 1];
    for (int64_t m = 1; m <= total; ++m) {
        const int s = ic.kscol + p->a.mscols_v[m] - 1;
        if (s >= ic.kscol && s <= ic.nseq) p->a.mstatus_v[s] |= kSetMemberMark;
    }
}

__attribute__((weak)) void simplex_set_bigm(QLVOprob p) { p->ca.issv.bigmmethod = 1; }

__attribute__((weak)) void prob_print_statistics(QLVOprob p) {
    const auto &ic = p->ca.icom;
    zq_Messaging_Raise(p, kModule, 0, 0, kMsgStatsTitle);
    zq_Messaging_Raise(p, kModule, 0, 0, kMsgRows, ic.nrow, ic.nrspar);
    zq_Messaging_Raise(p, kModule, 0, 0, kMsgCols, ic.nseq - ic.kscol + 1, ic.ncspar);
    zq_Messaging_Raise(p, kModule, 0, 0, kMsgElems, static_cast<long long>(ic.nelem),
                       static_cast<long long>(ic.nmspar));
    if (ic.nqelem > 0) zq_Messaging_Raise(p, kModule, 0, 0, kMsgQuadObj, ic.nqelem);
    if (ic.nqcelem > 0) zq_Messaging_Raise(p, kModule, 0, 0, kMsgQuadRows, ic.nqcelem, ic.nqcrows);
    zq_Messaging_Raise(p, kModule, 0, 0, kMsgGlobalTitle);
    const int entities = ic.nglent - ic.nsets;
    if (ic.nindicators > 0)
        zq_Messaging_Raise(p, kModule, 0, 0, kMsgGlobalIndicators, entities, ic.nsets,
                           static_cast<long long>(ic.nsosm), ic.nindicators);
    else
        zq_Messaging_Raise(p, kModule, 0, 0, kMsgGlobal, entities, ic.nsets, static_cast<long long>(ic.nsosm));
}

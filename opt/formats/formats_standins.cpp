// formats_standins: weak stand-ins for routines of other modules that the
// file writers and the load set-up call before their owners provide them: the
// set-member marks, the big-M set-up and the problem statistics. Each does
// the smallest thing its callers need. Owns: nothing beyond local arrays of one call.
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
constexpr int kMsgStatsTitle = 99, kMsgRows = 285, kMsgCols = 286, kMsgElems = 287, kMsgQuadObj = 289;
constexpr int kMsgQuadRows = 650, kMsgGlobalTitle = 52, kMsgGlobal = 53, kMsgGlobalIndicators = 54;
constexpr int32_t kSetMemberMark = 0x80;
constexpr int kNameBuffer = 1024;
}  // namespace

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

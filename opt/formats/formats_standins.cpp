// formats_standins: weak stand-ins for routines of other modules that the
// file writers and the load set-up call before their owners provide them: the
// coefficient-buffer flush, the LP dualisation, the merge of duplicate matrix
// entries, the entity-bound normalisation, the set-member marks, the big-M
// set-up and the problem statistics. Each does the smallest thing its callers
// need. Owns: nothing beyond local arrays of one call.
#include <cstdint>
#include <vector>

#include "core/problem.h"
#include "formats/loadsetup.h"
#include "formats/writeprob.h"
#include "prob/names_problem.h"
#include "msg/messaging.h"
#include "prob/loadprob.h"
#include "prob/probmatrix.h"

namespace {
constexpr const char *kModule = "formats_standins";
constexpr int kMsgBuildingDual = 911;
constexpr int32_t kRowE = 1, kRowG = 2, kRowL = 4, kRowKindMask = 0xF;
constexpr int kSenseTotal = 3;  // a sense code becomes kSenseTotal minus itself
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
    for (int j = ic.kscol; j <= ic.nseq; ++j) {
        const int64_t b = p->a.mstart_v[j];
        int64_t e = b + p->a.mnel_v[j];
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
            if (p->a.dmatval_v[f] <= tol && p->a.dmatval_v[f] >= -tol) p->a.dmatval_v[f] = 0.0;
            // Close the gap: the last entry of the column takes the repeat's place.
            --e;
            p->a.mrwind_v[q] = p->a.mrwind_v[e];
            p->a.dmatval_v[q] = p->a.dmatval_v[e];
            --p->a.mnel_v[j];
            --q;
            ++*count;
            removed = true;
        }
    }
    if (removed) {
        ic.probstatus &= ~(kStRowWiseBits | kStColSorted);
        ic.nelem -= *count;
        ic.nmspar += *count;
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

__attribute__((weak)) void zq_aems_flush(QLVOprob prob, int *error) {
    prob->ca.icom.probstatus &= ~kStBuf;
    *error = 0;
}

// The dual of min c'x + k, rows a_i x (=, >=, <=, ranged) b_i, l <= x <= u:
// max b'y + l'w + u'v subject to A'y + w + v = c, with y free / >= 0 / <= 0
// by row kind (a ranged row gives one >= 0 and one <= 0 multiplier), w >= 0
// for a finite lower bound, v <= 0 for a finite upper bound, and one free
// multiplier for a fixed column. A maximisation is dualised as the
// minimisation of the negated dual. Problems with global entities decline.
__attribute__((weak)) void lp_dualize(QLVOprob p, int *sense) {
    auto &ic = p->ca.icom;
    if (p->ca.issv.dualize <= 0 || ic.nglent > 0 || ic.istate <= 0) return;
    if (!(ic.probstatus & kStColWise)) zq_colwis(p);
    const double plinf = p->ca.dcom.dplinf, mninf = p->ca.dcom.dmninf;
    const int nrow = ic.nrow, k0 = ic.kscol, ncol = ic.nseq - ic.kscol + 1;
    const bool maximise = *sense == 1;
    const double sgn = maximise ? -1.0 : 1.0;
    // Row-wise copy of the primal matrix by counting sort.
    std::vector<int64_t> rstart(static_cast<size_t>(nrow) + 2, 0);
    for (int j = k0; j <= ic.nseq; ++j)
        for (int64_t q = p->a.mstart_v[j], e = q + p->a.mnel_v[j]; q < e; ++q) ++rstart[p->a.mrwind_v[q] + 1];
    for (int i = 1; i <= nrow; ++i) rstart[i + 1] += rstart[i];
    std::vector<int32_t> rcol(static_cast<size_t>(rstart[nrow + 1]));
    std::vector<double> rval(rcol.size());
    {
        std::vector<int64_t> at(rstart.begin(), rstart.end());
        for (int j = k0; j <= ic.nseq; ++j)
            for (int64_t q = p->a.mstart_v[j], e = q + p->a.mnel_v[j]; q < e; ++q) {
                const int64_t t = at[p->a.mrwind_v[q]]++;
                rcol[static_cast<size_t>(t)] = j - k0;
                rval[static_cast<size_t>(t)] = p->a.dmatval_v[q];
            }
    }
    std::vector<int64_t> dstart;
    std::vector<int> dind;
    std::vector<double> dval, dobj, dlb, dub;
    auto add_row_column = [&](int i, double obj, double lo, double up) {
        dstart.push_back(static_cast<int64_t>(dind.size()));
        for (int64_t q = rstart[i]; q < rstart[i + 1]; ++q) {
            dind.push_back(rcol[static_cast<size_t>(q)]);
            dval.push_back(rval[static_cast<size_t>(q)]);
        }
        dobj.push_back(sgn * obj);
        dlb.push_back(lo);
        dub.push_back(up);
    };
    for (int i = 1; i <= nrow; ++i) {
        const int32_t t = p->a.qrtype_v[i] & kRowKindMask;
        const double b = p->a.drhs_v[i];
        if (t == kRowE) add_row_column(i, b, mninf, plinf);
        else if (t == kRowG) add_row_column(i, b, 0.0, plinf);
        else if (t == kRowL) {
            if (p->a.mstatus_v[i] & kKcbHub) add_row_column(i, b - p->a.dub_v[i], 0.0, plinf);
            add_row_column(i, b, mninf, 0.0);
        }
    }
    for (int j = 0; j < ncol; ++j) {
        const double l = p->a.dlb_v[k0 + j], u = p->a.dub_v[k0 + j];
        const bool lf = l > mninf, uf = u < plinf;
        auto unit = [&](double obj, double lo, double up) {
            dstart.push_back(static_cast<int64_t>(dind.size()));
            dind.push_back(j);
            dval.push_back(1.0);
            dobj.push_back(sgn * obj);
            dlb.push_back(lo);
            dub.push_back(up);
        };
        if (lf && uf && l == u) {
            unit(l, mninf, plinf);
            continue;
        }
        if (lf) unit(l, 0.0, plinf);
        if (uf) unit(u, mninf, 0.0);
    }
    const int dcols = static_cast<int>(dobj.size());
    dstart.push_back(static_cast<int64_t>(dind.size()));
    std::vector<char> types(static_cast<size_t>(ncol), 'E');
    std::vector<double> rhs(static_cast<size_t>(ncol));
    for (int j = 0; j < ncol; ++j) rhs[static_cast<size_t>(j)] = sgn * p->a.dobj_v[k0 + j];
    const double constant = p->ca.dcom.objrhs;
    const double newSense = maximise ? 1.0 : -1.0;
    const int32_t cstyle = p->ca.issv.cstyle;
    p->ca.issv.cstyle = 1;
    const double empty = 0.0;
    const int emptyI = 0;
    QLVOloadlp64_internal(p, "dualized", dcols, ncol, types.data(), rhs.data(), nullptr,
                          dcols ? dobj.data() : &empty, dstart.data(), nullptr, dind.empty() ? &emptyI : dind.data(),
                          dval.empty() ? &empty : dval.data(), dcols ? dlb.data() : &empty,
                          dcols ? dub.data() : &empty);
    p->ca.issv.cstyle = cstyle;
    if (p->ms.err.errorCode != 0) return;
    p->ca.dcom.objsense = newSense;
    p->ca.dcom.objrhs = constant;
    *sense = kSenseTotal - *sense;
    ic.dualprob = 1;
    zq_Messaging_Raise(p, kModule, 0, 0, kMsgBuildingDual);
}

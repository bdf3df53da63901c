// loadsetup: the set-up after a load (see header). The steps run in a fixed
// order; an allocation failure or a fatal entity normalisation stops at once,
// a column bound conflict stops after every column was checked.
#include "formats/loadsetup.h"

#include <algorithm>
#include <cstring>

#include "core/probmem.h"
#include "core/problem.h"
#include "msg/messaging.h"
#include "params/ca_manager.h"
#include "core/standins.h"
#include "prob/names_problem.h"
#include "prob/probmatrix.h"

namespace {

constexpr const char *kModule = "loadsetup";
constexpr int64_t kElemEstimateCap = 512000;    // largest M_E estimate
constexpr int64_t kElemEstimateExtra = 1000;    // added to the estimate
constexpr int kEntityProblemWeight = 10000;     // entity problems count this much against MPSERRIGNORE
constexpr double kNoMipObjective = 1.0e40;      // MIP objective before any solution (times OBJSENSE)
constexpr int kNameBuffer = 1024;

// Work-array slots, in their order of allocation.
constexpr int kSlotSeqA = 96, kSlotSeqB = 98, kSlotRhsCopy = 31;
constexpr int kSlotColA = 125, kSlotColB = 131, kSlotEntityMap = 137;

// Row type and status bits.
constexpr int32_t kRowE = 1, kRowG = 2, kRowL = 4;
constexpr int32_t kFixedMark = 0x10;
constexpr int32_t kLow24 = 0x00FFFFFF;
constexpr int32_t kScaleByteUnit = 0x40000000;  // scale exponent 0 (biased 64)

// Global-entity types (low four bits of the type word).
constexpr int32_t kEntTypeMask = 0xF;
constexpr int32_t kEntInteger = 1, kEntBinary = 3, kEntSet1 = 5;

// Load-time defaults of controls the user has not set, by public id.
constexpr int kIdNrpass = 8076, kIdRefactor = 8052, kIdPricingalg = 8013, kIdPerturb = 7044;
constexpr int kIdBreadthfirst = 8082, kIdConbranch = 8159, kIdBargapstop = 7033, kIdMipabscutoff = 7013;
constexpr int kIdHeurdepth = 8156, kIdHeurfreq = 8155, kIdHeurmaxsol = 8157, kIdHeurnodes = 8158;
constexpr int kNrpassMip = 3, kNrpassLp = 2, kBreadthFirstDefault = 10, kHeurUnset = -1;

constexpr int kMsgBoundConflict = 12;

bool user_set(QLVOprob p, int id) {
    int set = 0;
    QLVOcontrolsetbyuser(&p->ca, id, &set);
    return set != 0;
}

// Frees and allocates one work slot; 0 or the slot number.
int work_slot(QLVOprob p, int slot, int64_t count, size_t width, bool zero) {
    void *b = probmem_block(p, slot);
    probmem_free(p, slot, &b);
    const size_t bytes = static_cast<size_t>(std::max<int64_t>(count, 1)) * width;
    return probmem_alloc(p, slot, &b, bytes, zero ? 1 : 0) != 0 ? slot : 0;
}

}  // namespace

void load_setup_problem(QLVOprob p, int checkBounds, int spare, int *errorCount, int *result) {
    (void)spare;
    *result = 0;
    auto &ic = p->ca.icom;
    auto &is = p->ca.issv;
    auto &ds = p->ca.dssv;
    auto &dc = p->ca.dcom;
    // 1. Element estimate.
    const int64_t perCol = ic.nelem / (static_cast<int64_t>(ic.nseq) - ic.kscol + 2);
    is.nemax = std::min<int64_t>(kElemEstimateCap, 2 * static_cast<int64_t>(ic.nrow) * perCol + kElemEstimateExtra);
    // 2. Sizes: presolved and original copies.
    ic.nrowp = ic.nrow;
    ic.nseqp = ic.nseq;
    ic.kscolp = ic.kscol;
    ic.nelemp = ic.nelem;
    ic.nglenp = ic.nglent;
    ic.nsetsp = ic.nsets;
    ic.nsosmp = ic.nsosm;
    ic.nqelmp = ic.nqelem;
    ic.nqcelemp = ic.nqcelem;
    ic.nqcrowsp = ic.nqcrows;
    ic.nindicatorsp = ic.nindicators;
    ic.nrowo = ic.nrow;
    ic.nseqo = ic.nseq;
    ic.kscolo = ic.kscol;
    ic.nelemo = ic.nelem;
    ic.nqelmo = ic.nqelem;
    ic.nglnto = ic.nglent;
    ic.nsetso = ic.nsets;
    ic.nsosmo = ic.nsosm;
    ic.iobjo = ic.iobj;
    ic.nrspo = ic.nrspar;
    ic.ncspo = ic.ncspar;
    ic.nmspo = ic.nmspar;
    ic.ngsparo = ic.ngspar;
    dc.dobjfo = dc.objrhs;
    ic.nqcelemo = ic.nqcelem;
    ic.nqcrowso = ic.nqcrows;
    ic.ncol = ic.nseq - ic.kscol + 1;
    ic.ncut = 0;
    ic.norig = 0;
    ic.dualprob = 0;
    // 3. Work arrays. The right-hand sides stay where the load stored them
    // (slot 7); slot 31 holds their copy.
    const int64_t seqCap = static_cast<int64_t>(ic.nseq) + ic.ncspar;
    const int64_t rowCap = static_cast<int64_t>(ic.nrow) + ic.nrspar;
    if ((*result = work_slot(p, kSlotSeqA, seqCap + 1, sizeof(double), true)) ||
        (*result = work_slot(p, kSlotSeqB, seqCap + 1, sizeof(double), true)) ||
        (*result = work_slot(p, kSlotRhsCopy, rowCap + 1, sizeof(double), false)))
        return;
    // 4. Right-hand-side copy.
    for (int i = 1; i <= ic.nrow; ++i) p->a.grow31_v[i] = p->a.drhs_v[i];
    ic.istaty = 1;
    prob_reset_cut_counts(p);
    // 5.
    const int64_t colCap = seqCap - rowCap;
    if ((*result = work_slot(p, kSlotColA, colCap + 1, sizeof(double), true)) ||
        (*result = work_slot(p, kSlotColB, colCap + 1, sizeof(double), true)))
        return;
    // 6. Duplicate entries.
    int64_t duplicates = 0;
    mat_merge_duplicate_elements(p, &duplicates);
    if (duplicates > 0) {  // the repeats left the matrix
        ic.nelemp = ic.nelemo = ic.nelem;
        ic.nmspo = ic.nmspar;
    }
    // 7. Ranges at most MATRIXTOL wide become equalities.
    int32_t *st = p->a.mstatus_v, *rt = p->a.qrtype_v;
    double *lb = p->a.dlb_v, *ub = p->a.dub_v;
    ic.nlgrow = 0;
    for (int i = 1; i <= ic.nrow; ++i) {
        if ((rt[i] & kRowL) && ub[i] <= ds.matrixtol) {
            ub[i] = 0.0;
            st[i] |= kFixedMark;
            rt[i] = (rt[i] & ~kRowL) | kRowE;
        }
        if (rt[i] & (kRowG | kRowL)) ++ic.nlgrow;
    }
    // 8.
    ic.ifkeepart = 1;
    ic.probstatus |= kStColWise;
    // 9. Column-to-entity map.
    if ((*result = work_slot(p, kSlotEntityMap, seqCap - ic.kscol + 2, sizeof(int32_t), true))) return;
    int32_t *map = p->a.orig137_v;
    // 10. Entities.
    for (int e = 1; e <= ic.nglent; ++e) {
        int32_t &type = p->a.qgtype_v[e];
        const int col = p->a.mgcols_v[e];
        if ((type & kEntTypeMask) >= kEntSet1) continue;
        const int s = ic.kscol + col - 1;
        if (s < ic.kscol || s > ic.nseq) continue;
        if ((type & kEntTypeMask) == kEntInteger && (st[s] & kKcbBinary)) type = (type & ~kEntTypeMask) | kEntBinary;
        map[col] = e;
        if (st[s] & kKcbSemi) {
            lb[s] = std::max(lb[s], 0.0);
            ub[s] = std::max(ub[s], 0.0);
            if (lb[s] != 0.0) {
                p->a.dlim_v[e] = lb[s];
                lb[s] = 0.0;
                if (ub[s] > 0.0) st[s] &= ~kFixedMark;
            }
        }
    }
    // 11. Entity bounds.
    if (ic.nglent != 0) {
        int rc = 0;
        mip_normalise_entity_bounds(p, 1, &rc);
        if (rc < 0) {
            *result = -rc;
            return;
        }
        if (rc > 0) *errorCount += kEntityProblemWeight;
    }
    // 12, 13. Set members; fixed columns.
    mat_mark_set_members(p);
    for (int j = ic.kscol; j <= ic.nseq; ++j)
        if (lb[j] == ub[j]) st[j] |= kFixedMark;
    // 14. Scale bytes.
    for (int i = 1; i <= ic.nrow; ++i) st[i] = (st[i] & kLow24) | kScaleByteUnit;
    for (int j = ic.kscol; j <= ic.nseq; ++j) st[j] = (st[j] & kLow24) | kScaleByteUnit;
    // 15, 16.
    simplex_set_bigm(p);
    ic.indual = 0;
    ic.ipetst = 0;
    ic.itstat = 0;
    ic.ifinvt = 0;
    ic.nbsfil = 1;
    // 17.
    if (!user_set(p, kIdNrpass)) is.nrpass = ic.nglent > 0 ? kNrpassMip : kNrpassLp;
    if (!user_set(p, kIdRefactor)) is.refactor = 0;
    // 18. Statistics.
    prob_print_statistics(p);
    // 19.
    is.keepbasis = 0;
    p->ca.ccom.qmstat = 'I';
    dc.dobjsc = 1.0;
    dc.dobjsf = 1.0;
    ic.ifobjsc = 0;
    if (is.keepnrows == 0) ic.iobj = -2;
    // 20. Column bounds.
    if (checkBounds) {
        char buf[kNameBuffer];
        for (int j = ic.kscol; j <= ic.nseq; ++j)
            if (ub[j] < lb[j]) {
                zq_Messaging_Raise(p, kModule, 0, 0, kMsgBoundConflict, prob_get_seq_name(p, j, 0, 1, buf), lb[j],
                                   ub[j]);
                *result = -1;
            }
    }
    if (*result != 0) return;
    // 21, 22.
    mat_reset_slack_basis(p);
    if (is.ini_resetonload) ParamsManager_ResetDefaults(p);
    // 23.
    if (!user_set(p, kIdPricingalg)) is.pricingalg = 0;
    if (!user_set(p, kIdPerturb)) ds.rpetrb = 0.0;
    if (!user_set(p, kIdBreadthfirst)) is.breadthfirst = kBreadthFirstDefault;
    if (!user_set(p, kIdConbranch)) is.ifconbr = 1;
    if (!user_set(p, kIdBargapstop)) ds.btolco = 0.0;
    if (!user_set(p, kIdMipabscutoff)) ds.cutoff = dc.objsense * kNoMipObjective;
    // 24. MIP results.
    dc.mipobjval = dc.objsense * kNoMipObjective;
    dc.mipbestobjval = dc.objsense * kNoMipObjective;
    ic.nmipsol = 0;
    ic.hasMipSolPres = 0;
    ic.hasMipSolOrig = 0;
    ic.itcnt = 0;
    // 25.
    if (!user_set(p, kIdHeurdepth)) is.heurdepth = kHeurUnset;
    if (!user_set(p, kIdHeurfreq)) is.heurfreq = kHeurUnset;
    if (!user_set(p, kIdHeurmaxsol)) is.heurmaxsol = kHeurUnset;
    if (!user_set(p, kIdHeurnodes)) is.heurmaxnodes = kHeurUnset;
    // 26. Extra rows.
    const int extra = std::min<int64_t>(is.nrxtra, ic.nrspar);
    for (int i = ic.nrow + 1; i <= ic.nrow + extra; ++i) {
        lb[i] = 0.0;
        ub[i] = 0.0;
        p->a.grow31_v[i] = 0.0;
    }
}

void sort_ShellByTwoIntKeys(QLVOprob, int32_t *key1, int32_t *key2, double *values, const int *count) {
    const int n = *count;
    if (n < 2) return;
    int pow2 = 1;
    while (pow2 <= n / 2) pow2 *= 2;
    for (int h = pow2 - 1; h >= 1; h = (h - 1) / 2) {
        for (int i = h; i < n; ++i) {
            const int32_t a = key1[i], b = key2[i];
            const double v = values[i];
            int k = i;
            while (k >= h && (key1[k - h] > a || (key1[k - h] == a && key2[k - h] > b))) {
                key1[k] = key1[k - h];
                key2[k] = key2[k - h];
                values[k] = values[k - h];
                k -= h;
            }
            key1[k] = a;
            key2[k] = b;
            values[k] = v;
        }
        if (h == 1) break;
    }
}

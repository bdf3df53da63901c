// newcopy: copy of a whole problem into another (QLVOcopyprob and the copies
// solvers work on, sharing parts of the source chosen by share flags), the
// control copy, and unique names of derived problems. Borrowed arrays are
// recorded as borrowed slots: the source must outlive the copy.
// Owns: the destination's copied blocks (through its slots).
#include <cstring>

#include "core/probmem.h"
#include "core/problem.h"
#include "prob/coefbuffer.h"
#include "core/standins.h"
#include "msg/messaging.h"
#include "params/ca_text.h"

namespace {
constexpr const char *kModule = "newcopy";
constexpr int kShareOriginal = 0x1, kShareMatrix = 0x2, kShareNames = 0x8, kShareBounds = 0x10,
              kShareObjective = 0x20, kShareGlobals = 0x80, kShareParcom = 0x200, kShareCbbs = 0x800,
              kShareEventobs = 0x1000;
constexpr int kCodeFailed = 32;
constexpr int kPresolved = 0x6;  // PRESOLVESTATE bits of a presolved problem
constexpr int64_t kSuffixSpace = 456976;  // 26^4 names per round of capitals
constexpr int kSuffixCapitals = 4;

// The original problem kept in the source's saved halves goes to the
// destination's saved halves (copied, or borrowed with the share bit 0x1).
int copy_saved_slot(QLVOprob d, QLVOprob s, int slot, bool borrow) {
    const ProbSlotHalf &h = s->slots.saved[slot];
    if (!h.block) return 0;
    void *cur = probmem_block(d, slot);
    probmem_free(d, slot, &cur);
    if (newprob_copy_slot(d, slot, h.block, h.size, borrow ? 1 : 0) != 0) return 1;
    zq_SwapMemory(d, slot, nullptr);
    return 0;
}

int copy_slot(QLVOprob d, QLVOprob s, int slot, uint64_t bytes, bool borrow) {
    const void *src = probmem_block(s, slot);
    if (!src) return 0;
    void *cur = probmem_block(d, slot);
    probmem_free(d, slot, &cur);
    return newprob_copy_slot(d, slot, src, bytes, borrow ? 1 : 0);
}

// Copies the whole-block parameter groups: attributes and the non-control blocks.
int copy_blocks(QLVOprob d, QLVOprob s) {
    d->ca.icom = s->ca.icom;
    d->ca.dcom = s->ca.dcom;
    d->ca.bar_issv = s->ca.bar_issv;
    d->ca.bar_dssv = s->ca.bar_dssv;
    d->ca.time_com = s->ca.time_com;
    d->ca.test_issv = s->ca.test_issv;
    d->ca.dbar = s->ca.dbar;
    d->ca.ibar = s->ca.ibar;
    // Growable texts of the string attributes are copied, never shared.
    std::memset(&d->ca.ccom, 0, sizeof d->ca.ccom);
    CaText *dt = reinterpret_cast<CaText *>(&d->ca.ccom);
    const CaText *st = reinterpret_cast<const CaText *>(&s->ca.ccom);
    for (size_t i = 0; i < sizeof(d->ca.ccom) / sizeof(CaText); ++i)
        if (st[i].text && catext_set(&dt[i], st[i].text) != 0) return 1;
    return 0;
}
}  // namespace

int newprob_copy(QLVOprob d, QLVOprob s, const char *name, int share) {
    // Buffered coefficient changes belong to the matrix the copy takes.
    int flushStatus = 0;
    zq_aems_flush(s, &flushStatus);
    newprob_unload(d);
    zq_CaManager_FreeProbTexts(&d->ca);
    // Each failure is reported as what it is: the slot copies report the slot
    // whose allocation failed, the others their own message.
    if (copy_blocks(d, s) != 0) {
        zq_Messaging_Raise(s, kModule, 0, 0, MSG_INSUFFICIENTMEMORY, 0);
        goto fail;
    }
    if (zq_CaManager_ProbCopy(&d->ca, &s->ca, 1) != 0) {
        zq_Messaging_Raise(d, kModule, 0, 0, MSG_FAILEDTOCOPYCONTROLS);
        goto fail;
    }
    if (share & kShareParcom) {
        d->parcom = s->parcom;
        d->search.copyMark = 1;
    } else {
        d->search.phase = 0;
        d->ca.icom.ncut = 0;
        d->ca.icom.nindicators = 0;
        d->ownParcom.uniqueNameCounter = 0;
    }
    d->ca.icom.probstatus &= ~0x800;
    d->ca.icom.threadID = 0;
    d->ca.icom.ifkeepart = 1;
    d->ca.icom.hasMipSolOrig = 0;
    d->ca.icom.hasMipSolPres = 0;
    prob_set_name(d, name ? name : (s->name.text ? s->name.text : ""));
    if (s->ca.icom.probstatus & kPresolved) {
        static const int kOriginalSlots[] = {1, 2, 3, 135, 4, 5, 6, 7, 8, 9, 137, 58, 42, 158,
                                             10, 11, 12, 15, 16, 17, 18, 86, 20};
        d->presolveState = s->presolveState;  // the state is the presolve module's to duplicate
        d->presolveOwned = 0;
        for (int slot : kOriginalSlots)
            if (copy_saved_slot(d, s, slot, (share & kShareOriginal) != 0)) goto fail;
    }
    {
        const CaProblem &c = s->ca;
        const uint64_t rows = static_cast<uint64_t>(c.icom.nrow) + c.icom.nrspar;
        const uint64_t pos = static_cast<uint64_t>(c.icom.nseq) + c.icom.ncspar;
        const uint64_t elems = static_cast<uint64_t>(c.icom.nelem + c.icom.nmspar);
        const uint64_t ents = static_cast<uint64_t>(c.icom.nglent) + c.icom.ngspar;
        const uint64_t sets = static_cast<uint64_t>(c.icom.nsets) + c.icom.nsspar;
        const uint64_t members = static_cast<uint64_t>(c.icom.nsosm + c.icom.nsmspar);
        if (copy_slot(d, s, 1, rows * 4, false) || copy_slot(d, s, 2, pos * 4, false) ||
            copy_slot(d, s, 8, pos * 8, share & kShareBounds) || copy_slot(d, s, 9, pos * 8, share & kShareBounds) ||
            copy_slot(d, s, 6, pos * 8, share & kShareObjective))
            goto fail;
        if (share & kShareNames) {
            if (!d->namesShared) {
                NamesManager_Free(d->rowNames);
                NamesManager_Free(d->colNames);
                NamesManager_Free(d->setNames);
                NamesManager_Free(d->origSetNames);
            }
            d->rowNames = s->rowNames;
            d->colNames = s->colNames;
            d->setNames = s->setNames;
            d->origSetNames = s->origSetNames;
            d->namesShared = 1;
        } else {
            if (d->namesShared) {
                d->rowNames = NamesManager_Create(d, "R%d");
                d->colNames = NamesManager_Create(d, "C%d");
                d->setNames = NamesManager_Create(d, "S%d");
                d->origSetNames = nullptr;
                d->namesShared = 0;
                if (!d->rowNames || !d->colNames || !d->setNames) {
                    zq_Messaging_Raise(s, kModule, 0, 0, MSG_RESOURCECREATIONFAILURE, "NamesManager");
                    goto fail;
                }
            }
            NamesManager_CopyFrom(d->rowNames, s->rowNames);
            NamesManager_CopyFrom(d->colNames, s->colNames);
            NamesManager_CopyFrom(d->setNames, s->setNames);
        }
        const bool m = share & kShareMatrix;
        if (copy_slot(d, s, 3, pos * 8 + 8, m) || copy_slot(d, s, 135, pos * 4 + 4, m) ||
            copy_slot(d, s, 4, elems * 4, m) || copy_slot(d, s, 5, elems * 8, m) || copy_slot(d, s, 42, pos * 8, false) ||
            copy_slot(d, s, 58, pos * 8, false) || copy_slot(d, s, 7, rows * 8, false))
            goto fail;
        if (probmem_block(s, 158) && copy_slot(d, s, 158, rows * 8, false)) goto fail;
        if (c.icom.nglent > 0) {
            const bool g = share & kShareGlobals;
            if (copy_slot(d, s, 10, ents * 4, g) || copy_slot(d, s, 11, ents * 4, g) ||
                copy_slot(d, s, 12, ents * 4, g) || copy_slot(d, s, 15, ents * 4, g) ||
                copy_slot(d, s, 16, ents * 4, g) || copy_slot(d, s, 86, ents * 8, false) ||
                copy_slot(d, s, 17, members * 4, g) || copy_slot(d, s, 18, members * 8, g) ||
                (c.icom.nsets > 0 && copy_slot(d, s, 20, sets * 8 + 8, g)))
                goto fail;
        }
    }
    d->ca.icom.probstatus &= ~(0x40 | 0x400 | 0x4000 | 0x80000 | 0x400000);
    if (share & kShareCbbs) {
        cbbs_generic_state_attach(d, s);
    } else if (!d->cbbs && cbbs_generic_state_attach(d, nullptr) != 0) {
        zq_Messaging_Raise(d, kModule, 0, 0, MSG_RESOURCECREATIONFAILURE, "genericcallbacks");
    }
    if (share & kShareEventobs) {
        eventobs_init_for_problem(d, s);
    } else if (!d->eventobs && eventobs_init_for_problem(d, nullptr) != 0) {
        zq_Messaging_Raise(d, kModule, 0, 0, MSG_RESOURCECREATIONFAILURE, "eventobs");
    }
    if (!(d->ca.icom.probstatus & 0x6)) {
        d->ca.icom.nrowo = d->ca.icom.nrow;
        d->ca.icom.probstatus &= ~0x10;
        ParamsManager_ResetDefaults(d);
    }
    return 0;
fail:
    newprob_unload(d);
    return kCodeFailed;
}

int QLVOcopyprob_internal(QLVOprob d, QLVOprob s, const char *name) {
    if (s->ca.icom.istate <= 0) {
        // Told on the source, and kept as the destination's last error too:
        // the caller reads the result of the call on the destination.
        s->ms.err.errorCode = 0;
        zq_Messaging_RaiseRefusal(s, kModule, 0, 0, MSG_NOPROBLEMINPUT);
        d->ms.err.errorCode = 0;
        zq_Messaging_CopyLastError(&d->ms, &s->ms);
        return kCodeFailed;
    }
    return newprob_copy(d, s, name, 0);
}

int QLVOcopycontrols_internal2(QLVOprob d, QLVOprob s) {
    d->ms.err.errorCode = 0;
    d->ms.err.errorNumber = 0;
    if (zq_CaManager_ProbCopy(&d->ca, &s->ca, 1) != 0) zq_Messaging_Raise(d, kModule, 0, 0, MSG_FAILEDTOCOPYCONTROLS);
    return d->ms.err.errorCode;
}

int newprob_make_unique_name(QLVOprob p, char *buffer) {
    const char *base = p->name.text ? p->name.text : "";
    size_t n = std::strlen(base);
    if (n > static_cast<size_t>(kProbNameMax)) n = kProbNameMax;
    std::memcpy(buffer, base, n);
    buffer[n] = '\0';
    const int64_t v = p->parcom->uniqueNameCounter++;
    char suffix[32];
    int k = 0;
    suffix[k++] = '-';
    int64_t u = v % kSuffixSpace;
    for (int i = 0; i < kSuffixCapitals; ++i, u /= 26) suffix[k++] = static_cast<char>('A' + u % 26);
    const int capitalsEnd = k;
    if (v >= kSuffixSpace) {
        int64_t w = v / kSuffixSpace - 1;
        int digits = 1;
        for (int64_t pw = 26; w >= pw; pw *= 26) {
            w -= pw;
            ++digits;
        }
        for (int i = 0; i < digits; ++i, w /= 26) suffix[k++] = static_cast<char>('a' + w % 26);
    }
    suffix[k] = '\0';
    if (n + capitalsEnd > static_cast<size_t>(kProbNameMax)) {
        if (n == static_cast<size_t>(kProbNameMax))
            buffer[n - 1] = '+';
        else {
            buffer[n] = '+';
            buffer[n + 1] = '\0';
        }
        return 0;
    }
    if (n + k > static_cast<size_t>(kProbNameMax)) {
        std::memcpy(buffer + n, suffix, capitalsEnd);
        buffer[n + capitalsEnd] = '+';
        buffer[n + capitalsEnd + 1] = '\0';
        return 0;
    }
    std::memcpy(buffer + n, suffix, k + 1);
    return 0;
}

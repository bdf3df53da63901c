// presolve_original: a presolved problem keeps its original form in the saved
// halves of its array slots. presolve_save_original moves the original data
// aside and puts copies in view for the passes; presolve_switch_problem
// exchanges the two forms (for a moment, or for good); presolve_discard_presolved
// frees the presolved data before the switch back for good. The size
// attributes of the form in view are the ordinary ones; the others wait in the
// original (…o) and presolved (…p) copies.
// Callers: presolve_main (save, discard on failure), postsolve (switch), the
// queries that need the original for a moment. Owns nothing of its own: the
// blocks belong to the problem's slots.
#include <cstring>

#include "core/probmem.h"
#include "core/problem.h"
#include "presolve/presolve.h"
#include "prob/probmatrix.h"
#include "simplex/spxcore.h"

namespace {
// Slots of the problem's form: row information, status words, column starts,
// column counts, element rows and values, costs, right-hand sides, bounds,
// the column-to-entity map, held values and duals.
constexpr int kFormSlots[] = {1, 2, 3, 135, 4, 5, 6, 7, 8, 9, 137, 58, 42};
constexpr int kRowWiseSlots[] = {35, 36, 37, 136};
constexpr int32_t kColWiseGroup = 0x200020;  // PRESOLVESTATE: column-wise matrix bits
constexpr int32_t kRowWiseGroup = 0x480040;  // PRESOLVESTATE: row-wise copy bits
constexpr int32_t kPresolvedBits = 0x6;
constexpr int32_t kMipSearchBit = 0x10;

// The sizes of one form of the problem.
struct FormSizes {
    int32_t nrow, kscol, nseq, ncspar, iobj, ifscaled;
    int64_t nelem, nmspar;
    double objrhs;
};
FormSizes current_sizes(QLVOprob p) {
    const auto &ic = p->ca.icom;
    return {ic.nrow, ic.kscol, ic.nseq, ic.ncspar, ic.iobj, ic.ifscaled, ic.nelem, ic.nmspar, p->ca.dcom.objrhs};
}
void set_sizes(QLVOprob p, const FormSizes &s) {
    auto &ic = p->ca.icom;
    ic.nrow = s.nrow;
    ic.kscol = s.kscol;
    ic.nseq = s.nseq;
    ic.ncspar = s.ncspar;
    ic.iobj = s.iobj;
    ic.ifscaled = s.ifscaled;
    ic.nelem = s.nelem;
    ic.nmspar = s.nmspar;
    p->ca.dcom.objrhs = s.objrhs;
    ic.nrspar = ic.kscol - ic.nrow - 1;
    ic.ncol = ic.nseq - ic.kscol + 1;
    ic.nelemx = ic.nelem + ic.nmspar;
}
FormSizes original_sizes(QLVOprob p) {
    const auto &ic = p->ca.icom;
    return {ic.nrowo, ic.kscolo, ic.nseqo, ic.ncspo, ic.iobjo, ic.ifscaledo, ic.nelemo, ic.nmspo, p->ca.dcom.dobjfo};
}
FormSizes presolved_sizes(QLVOprob p) {
    const auto &ic = p->ca.icom;
    return {ic.nrowp, ic.kscolp, ic.nseqp, ic.ncspp, ic.iobjp, ic.ifscaledp, ic.nelemp, ic.nmspp, p->ca.dcom.dobjfp};
}
void store_original(QLVOprob p, const FormSizes &s) {
    auto &ic = p->ca.icom;
    ic.nrowo = s.nrow;
    ic.kscolo = s.kscol;
    ic.nseqo = s.nseq;
    ic.ncspo = s.ncspar;
    ic.iobjo = s.iobj;
    ic.ifscaledo = s.ifscaled;
    ic.nelemo = s.nelem;
    ic.nmspo = s.nmspar;
    p->ca.dcom.dobjfo = s.objrhs;
}
void store_presolved(QLVOprob p, const FormSizes &s) {
    auto &ic = p->ca.icom;
    ic.nrowp = s.nrow;
    ic.kscolp = s.kscol;
    ic.nseqp = s.nseq;
    ic.ncspp = s.ncspar;
    ic.iobjp = s.iobj;
    ic.ifscaledp = s.ifscaled;
    ic.nelemp = s.nelem;
    ic.nmspp = s.nmspar;
    p->ca.dcom.dobjfp = s.objrhs;
}
void free_current(QLVOprob p, int slot) {
    void *b = probmem_block(p, slot);
    probmem_free(p, slot, &b);
}
void free_rowwise_both(QLVOprob p) {
    for (int s : kRowWiseSlots) {
        free_current(p, s);
        zq_SwapMemory(p, s, nullptr);
        free_current(p, s);
    }
    p->ca.icom.probstatus &= ~kRowWiseGroup;
}
}  // namespace

int presolve_save_original(QLVOprob p, int, int *status) {
    auto &ic = p->ca.icom;
    *status = 0;
    basis_free_factor(p);
    mat_free_solver_arrays(p);
    store_original(p, current_sizes(p));
    ic.nrspo = ic.nrspar;
    ic.nglnto = ic.nglent;
    ic.ngsparo = ic.ngspar;
    ic.nsetso = ic.nsets;
    ic.nsosmo = ic.nsosm;
    ic.nqelmo = ic.nqelem;
    ic.nqcelemo = ic.nqcelem;
    ic.nqcrowso = ic.nqcrows;
    ic.nindicatorso = ic.nindicators;
    for (int slot : kFormSlots) {
        const uint64_t bytes = probmem_size(p, slot);
        if (!probmem_block(p, slot)) continue;
        void *b = nullptr;
        const int rc = probmem_push_and_alloc(p, slot, &b, static_cast<int64_t>(bytes), 0, 1);
        if (rc != 0 && *status == 0) *status = rc;
    }
    ic.probstatus &= ~kPresolvedBits;
    ic.probstatus |= (ic.probstatus & kMipSearchBit) ? 0x4 : 0x2;
    return ic.probstatus & kMipSearchBit;
}

void presolve_switch_problem(QLVOprob p, int toOriginal, int forGood, int, int *status) {
    auto &ic = p->ca.icom;
    *status = 0;
    ic.iSwapPresolveMatrix_State = toOriginal && !forGood ? 1 : 0;
    if (toOriginal) {
        store_presolved(p, current_sizes(p));
        set_sizes(p, original_sizes(p));
        ic.iSwapPresolveStatus = ic.probstatus;
        ic.probstatus = (ic.probstatus & ~0x200000) | 0x20;
    } else {
        set_sizes(p, presolved_sizes(p));
        ic.probstatus = (ic.probstatus & ~kColWiseGroup) | (ic.iSwapPresolveStatus & kColWiseGroup);
    }
    for (int slot : kFormSlots) zq_SwapMemory(p, slot, nullptr);
    basis_free_factor(p);
    mat_free_solver_arrays(p);
    if (forGood) {
        free_rowwise_both(p);
        return;
    }
    for (int slot : kRowWiseSlots) zq_SwapMemory(p, slot, nullptr);
    if (toOriginal)
        ic.probstatus &= ~kRowWiseGroup;
    else
        ic.probstatus = (ic.probstatus & ~kRowWiseGroup) | (ic.iSwapPresolveStatus & kRowWiseGroup);
}

void presolve_discard_presolved(QLVOprob p) {
    auto &ic = p->ca.icom;
    basis_free_factor(p);
    for (int slot : kFormSlots) free_current(p, slot);
    mat_free_solver_arrays(p);
    ic.irowp = 0;
    ic.jcolp = 0;
    ic.jout = 0;
    store_presolved(p, original_sizes(p));
    ic.probstatus &= ~kPresolvedBits;
}

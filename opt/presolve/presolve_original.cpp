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

// The sizes of one form of the problem: per size, the attribute in view and
// its original and presolved copies (record, in view, original, presolved).
#define PRESOLVE_FORM_SIZES(X)              \
    X(icom, nrow, nrowo, nrowp)             \
    X(icom, kscol, kscolo, kscolp)          \
    X(icom, nseq, nseqo, nseqp)             \
    X(icom, ncspar, ncspo, ncspp)           \
    X(icom, iobj, iobjo, iobjp)             \
    X(icom, ifscaled, ifscaledo, ifscaledp) \
    X(icom, nelem, nelemo, nelemp)          \
    X(icom, nmspar, nmspo, nmspp)           \
    X(dcom, objrhs, dobjfo, dobjfp)

enum class Form { Original, Presolved };

// Copies the sizes in view into the copies of a form.
void store_sizes(QLVOprob p, Form f) {
#define X(rec, view, orig, pre) (f == Form::Original ? p->ca.rec.orig : p->ca.rec.pre) = p->ca.rec.view;
    PRESOLVE_FORM_SIZES(X)
#undef X
}
// Brings the copies of a form into view; the derived sizes follow.
void load_sizes(QLVOprob p, Form f) {
#define X(rec, view, orig, pre) p->ca.rec.view = f == Form::Original ? p->ca.rec.orig : p->ca.rec.pre;
    PRESOLVE_FORM_SIZES(X)
#undef X
    auto &ic = p->ca.icom;
    ic.nrspar = ic.kscol - ic.nrow - 1;
    ic.ncol = ic.nseq - ic.kscol + 1;
    ic.nelemx = ic.nelem + ic.nmspar;
}
// The presolved copies take the original ones (the presolved form is dropped).
void presolved_from_original(QLVOprob p) {
#define X(rec, view, orig, pre) p->ca.rec.pre = p->ca.rec.orig;
    PRESOLVE_FORM_SIZES(X)
#undef X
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

void presolve_record_presolved_sizes(QLVOprob p) { store_sizes(p, Form::Presolved); }

int presolve_save_original(QLVOprob p, int, int *status) {
    auto &ic = p->ca.icom;
    *status = 0;
    basis_free_factor(p);
    mat_free_solver_arrays(p);
    store_sizes(p, Form::Original);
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
        store_sizes(p, Form::Presolved);
        load_sizes(p, Form::Original);
        ic.iSwapPresolveStatus = ic.probstatus;
        ic.probstatus = (ic.probstatus & ~0x200000) | 0x20;
    } else {
        load_sizes(p, Form::Presolved);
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
    presolved_from_original(p);
    ic.probstatus &= ~kPresolvedBits;
}

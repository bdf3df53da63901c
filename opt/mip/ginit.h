// ginit: the set-up of a MIP search and what it keeps: the tuned copy of the
// search controls (effective values, setters, the structure rules), the first
// set-up phase before the root LP (glob_SetupTreeSearch, ginit_InitSearch),
// the second phase after it (ginit_AfterRootLP), the objects of a search, and
// the root snapshot that gives the problem back its bounds, statuses, basis
// and solution when the search ends.
// Callers: the tree search driver, the root presolve, the search's end
// (mip/global), every reader of a tunable control during a search.
// Owns: the per-column search arrays and the root snapshot (freed by
// ginit_FreeSetupArrays and ginit_ReleaseSaved).
#pragma once
#include <cstdint>

#include "mip/glocom.h"
#include "qlvo.h"

// ---- tuned controls ------------------------------------------------------------------------
// One line per tunable control: record field, control field, public id,
// type (I or D), guard (A: only while the user's control is automatic,
// U: unconditionally).
#define QLVO_TUNED_CONTROLS(X)                              \
    X(varselection, issv, varselection_, 8025, I, A)          \
    X(mipfracreduce, issv, mipfracreduce_, 8270, I, A)        \
    X(covercuts, issv, covercuts_, 8134, I, A)                \
    X(gomcuts, issv, gomcuts_, 8135, I, A)                    \
    X(treecovercuts, issv, treecovercuts_, 8140, I, A)        \
    X(treegomcuts, issv, treegomcuts_, 8141, I, A)            \
    X(cutfreq, issv, cutfreq_, 8116, I, A)                    \
    X(cutstrategy, issv, cutstrategy_, 8138, I, A)            \
    X(heursearchfreq, issv, heursearchfreq_, 8196, I, A)      \
    X(rootpresolve, issv, rootpresolve_, 8224, I, A)          \
    X(strongestimate, issv, strongestimate_, 8198, I, A)      \
    X(stronghistory, issv, stronghistory_, 8206, I, A)        \
    X(strongbest, issv, strongbest_, 8147, I, A)              \
    X(strongiterlim, issv, strongiterlim_, 8146, I, A)        \
    X(heursearchrootselect, issv, heursearchrootselect_, 8216, I, U) \
    X(cutselect, issv, cutselect_, 8142, I, U)                \
    X(treecutselect, issv, treecutselect_, 8143, I, U)        \
    X(newzhcuts, issv, newzhcuts_, 8303, I, U)                \
    X(branchchoice, issv, branchchoice_, 8162, I, U)          \
    X(cutfactor, dssv, cutfactor_, 7091, D, A)                \
    X(strongeffort, dssv, strongeffort_, 7086, D, U)          \
    X(cutminortho, dssv, cutminortho_, 7107, D, U)            \
    X(presolve_probing, issv, presolve_probing_, 8238, I, A)  \
    X(lnpiterlimit, issv, lnpiterlimit_, 8161, I, A)

// Effective values: the user's control outside a search or when the user set
// it, the tuned copy otherwise (ginit_eff_<field>).
#define QLVO_TUNED_EFF_I(field, block, cfield, id, type, guard) int32_t ginit_eff_##field(QLVOprob p);
#define QLVO_TUNED_EFF_D(field, block, cfield, id, type, guard) double ginit_eff_##field(QLVOprob p);
#define QLVO_TUNED_EFF(field, block, cfield, id, type, guard) QLVO_TUNED_EFF_##type(field, block, cfield, id, type, guard)
QLVO_TUNED_CONTROLS(QLVO_TUNED_EFF)
#undef QLVO_TUNED_EFF

void ginit_CopyTunableControls(QLVOprob p);
void ginit_SetTunedControl(QLVOprob p, int id, int64_t value);
void ginit_SetTunedControlDbl(QLVOprob p, int id, double value);
void ginit_PrintTunedControls(QLVOprob p);
// The structure rules over the three structure flag bytes (first match only).
void ginit_ApplyStructureRules(QLVOprob p);

// ---- set-up --------------------------------------------------------------------------------
int glob_SetupTreeSearch(QLVOprob p, int newSearch, int rootDone, int tune);
void ginit_InitSearch(QLVOprob p, int full, int rootDone, int tune);
int ginit_AfterRootLP(QLVOprob p);
// The objective step of the columns' objective coefficients (the first phase's
// rule); single column index through *single (-1 more than one, 0 none).
double ginit_ObjectiveStep(QLVOprob p, int *single, int *counted);

// ---- root snapshot and set-up arrays ----------------------------------------------------------
// Takes the snapshot of the problem before the search; 0 or -1.
int ginit_SaveRoot(QLVOprob p);
// Gives the problem back the snapshot's bounds, statuses, basis and attributes.
void ginit_RestoreRoot(QLVOprob p);
// Copies the saved root LP solution back (after the second phase).
void ginit_RestoreRootSolution(QLVOprob p);
void ginit_FreeSetupArrays(QLVOprob p);
void ginit_ReleaseSaved(QLVOprob p);
// The objective bound of a tree node, none until the tree store lands.
double *ginit_NodeBoundOf(void *node);

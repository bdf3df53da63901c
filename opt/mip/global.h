// global: the life of a MIP search on a problem: ending a search and giving
// the problem back its state from before the search (glob_EndSearch,
// glob_InitGlobal, QLVOinitglobal), raising the best bound, publishing the
// shared results into the problem's attributes, the gap notification, and
// the release of everything the search keeps when a problem is unloaded.
// Callers: the tree search driver, the set-up on failure, postsolve, the
// entry frame (QLVOinitglobal), problem unload and destruction.
// Owns: nothing beyond the search objects it frees.
#pragma once
#include "mip/glocom.h"
#include "qlvo.h"

constexpr double kMipInfinity = 1e40;  // "no value" of objective comparisons (times OBJSENSE)

// Ends any search of the problem, keeping MIPSTATUS; returns 0.
int glob_InitGlobal(QLVOprob p);
int QLVOinitglobal_internal(QLVOprob p);
// Ends the search and returns the problem to its state before the search.
void glob_EndSearch(QLVOprob p);
// Raises the current node's bound and, at the root, the shared best bound.
int glob_UpdateBestBound(QLVOprob p, double value);
// Copies the shared results of the search into this problem's attributes.
void glob_PublishSharedResults(QLVOprob p);

// The gap targets of a notification: relative, absolute, objective, bound.
struct GapTargets {
    double rel, abs, obj, bound;
};
// Applies the notification rule to the targets for best bound B, best
// objective O and the solution count; returns 1 when a target was met (the
// met targets are switched off in t).
int glob_GapTargetsMet(GapTargets *t, double sense, double bestBound, double bestObj, int nMipSols);
// Fires the gap notification callback when a target is met.
void glob_CheckGapNotify(QLVOprob p);

// Frees the search objects (everything the set-up created).
void glob_FreeSearch(QLVOprob p);
// Problem unload and destruction: the search objects, the stored MIP
// solutions, pending user solutions and the starting solution.
void glob_ReleaseProblem(QLVOprob p);

// Formats a line and prints it as message 845.
void glob_PrintMessage(QLVOprob p, const char *format, ...);
// The same only when IFMSG is set.
void glob_PrintInfo(QLVOprob p, const char *format, ...);

// Takes (on = 1) or releases (on = 0) a lock of the shared block; nothing
// while the block has no users.
void parcom_section(QLVOprob p, zq_ThreadSync01_Mutex *m, int on);

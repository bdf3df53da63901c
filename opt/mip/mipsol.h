// mipsol: MIP solutions of a problem: storing an accepted solution as the
// incumbent (the shared results and the stored solution of the problem that
// owns the search), the forward mapping and submission of solutions given on
// the original columns (storemipsol, QLVOpresolvemipsol), the caller's
// solutions (QLVOloadmipsol: submitted at once during a search, else kept as
// the starting solution; QLVOaddmipsol: pending until the search takes them,
// then checked, completed with fixed globals when needed, and stored), and
// the retrieval of the stored solution (QLVOgetmipsol, QLVOgetmipsolvalue,
// QLVOgetsol's best solution).
// Callers: the entry frame, the search set-up and driver, fixint, the
// solution getters, problem unload.
// Owns: the stored solution arrays (in the owner's MipParCom), the pending
// user-solution pool and the starting solution (in the search block).
#pragma once
#include <cstdint>
#include <vector>

#include "qlvo.h"

// Frees the stored solutions, the pending pool and the starting solution.
void mipsol_ReleaseProblem(QLVOprob p);
// The stored solution in user units by column number (entry 0 unused);
// false when none is held.
bool mipsol_CopyStored(QLVOprob p, std::vector<double> &x);
// Stores x (user units, 1..COLS) with objective obj as the incumbent when it
// beats the cutoff: 0 accepted, 2 cut off, -1 out of memory.
int mipsol_Store(QLVOprob p, const double *x, double obj);

// Maps incount values (and marks) of the original columns onto the presolved
// columns; without a presolve state a copy (scaled when toscaledOut). 0 or -1.
int storemipsol_presolvesolution(QLVOprob p, void *presolveState, double *outvals, int *outmarks, int outfirst,
                                 int outcount, const double *invals, const int *inmarks, int infirst, int incount,
                                 int toscaledIn, int toscaledOut);
// Checks and submits count original-column values from values[first]: status
// 0 accepted, 1 infeasible, 2 cut off, 3 reoptimization failed, -1 internal
// failure. Returns the problem's error code.
int storemipsol_SubmitSolution(QLVOprob p, const double *values, int *status, int mode, int first, int count);
// Submits the solution loaded before the search (messages 194 / 188).
void mipsol_SubmitStartSolution(QLVOprob p);

int QLVOpresolvemipsol_internal(QLVOprob p, double *presolvedsol, const double *origsol);
// The export: the frame's guard and problem check first; 0 or 1.
int QLVOpresolvemipsol_checked(QLVOprob p, double *presolvedsol, const double *origsol);
int QLVOloadmipsol_internal(QLVOprob p, const double *dsol, int *status);
int QLVOaddmipsol_internal(QLVOprob p, int count, const double *values, const int *indices, const char *name);
// Number of pending user solutions.
int mipsol_PendingUserSolutions(QLVOprob p);
// Takes every pending user solution: each is checked, completed with fixed
// globals when it is partial or infeasible, stored when that gives a
// feasible solution, and reported with its outcome line.
void mipsol_ProcessUserSolutions(QLVOprob p);

// 1 when the best available solution is the stored MIP solution.
int mipsol_BestIsMip(QLVOprob p);
// The stored solution into the arrays that are not null (duals and reduced
// costs 0); message 474 when none is stored.
int mipsol_CopyOut(QLVOprob p, double *x, double *slack, double *dual, double *dj);
// The stored solution under the shared lock (QLVOgetmipsol, QLVOgetsol's best).
int mipsol_GetStored(QLVOprob p, double *x, double *slack, double *dual, double *dj);
// One value of it: type 1 a row slack, else a column value (index checked
// against the columns by the caller, 0-based).
int mipsol_ValueOf(QLVOprob p, int type, int index, double *value);

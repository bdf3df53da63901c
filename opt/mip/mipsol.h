// mipsol: MIP solutions of a problem: evaluating a vector against the
// problem (bounds, rows, global entities), storing an accepted solution as
// the incumbent (the shared results and the stored solution arrays of the
// master problem), the caller's solutions (QLVOaddmipsol, QLVOloadmipsol:
// pending until a search takes them, then checked and stored), and the
// retrieval of the stored solution (QLVOgetmipsol, QLVOgetmipsolvalue).
// Callers: the entry frame, the search set-up, the tree search driver, the
// solution getters, problem unload.
// Owns: the stored solution arrays (in the master's MipParCom), the pending
// user-solution pool and the starting solution (in the search block).
#pragma once
#include <cstdint>

#include "qlvo.h"

// Frees the stored solutions, the pending pool and the starting solution.
void mipsol_ReleaseProblem(QLVOprob p);
// Submits the solution loaded before the search (set-up, pending mark set).
void mipsol_SubmitStartSolution(QLVOprob p);

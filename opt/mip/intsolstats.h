// intsolstats: per-column counts over the integer solutions the heuristics
// collect: how often a column sat at its lower bound, at its upper bound or
// strictly between, and the sum of its values. The local-search heuristics
// weigh columns by them. The search set-up creates the object on the search
// block (pIntSolStats); thread copies share the master's object.
// Callers: the search set-up and release, the heuristics.
// Owns: the object and its four arrays (reference-counted across copies).
#pragma once
#include <cstdint>

#include "qlvo.h"

struct zq_ThreadSync01_Mutex;

struct IntSolStats {
    int32_t *pBetween;   // 1..nCols: strictly between the bounds (beyond the tolerance)
    int32_t *pAtLower;   // 1..nCols: at the lower bound (within the tolerance)
    int32_t *pAtUpper;   // 1..nCols: at the upper bound, when not counted at the lower one
    double *pSum;        // 1..nCols: sum of the values
    int32_t nSolutions;
    zq_ThreadSync01_Mutex *hSection;
    int32_t bShared;     // once set, every access takes hSection
    int32_t nExtraRefs;  // further problems sharing the object
    int32_t nCols;
};

// Replaces the search block's object by a new one for COLS columns; 0 or -1.
int intsolstats_Create(QLVOprob p);
// Drops the search block's reference.
void intsolstats_Release(QLVOprob p);
// Makes the copy use the master's object; 0.
int intsolstats_Share(QLVOprob master, QLVOprob copy);
// Adds one solution x (1..COLS) with tolerance tol.
void intsolstats_AddSolution(QLVOprob p, IntSolStats *s, const double *x, double tol);

// luupdate: Forrest-Tomlin update of the LU factor after a basis change.
//
// lu_keep_spike stores the entering column transformed by the lower FTRAN
// stage (the spike) where the next U column will start; lu_update replaces the
// U column of the leaving row by the spike, eliminates the leaving row of U by
// a row transformation stored as an R eta below the L etas, and checks the new
// diagonal against the pivot element of the simplex. Called by the FTRAN entry
// points (spike) and by basis_rank1_update. Owns nothing beyond the factor.
#pragma once
#include "simplex/lufactor_alloc.h"

// Update statuses.
constexpr int kLuUpdateOk = 0;
constexpr int kLuUpdateFull = 1;       // applied to U, the R eta did not fit
constexpr int kLuUpdateUnstable = 2;   // new pivot disagrees with alpha
constexpr int kLuUpdateTinyPivot = 4;  // new pivot below ETATOL: not applied
constexpr int kLuSpikeNoRoom = 10;     // the spike does not fit

// Keeps the listed nonzeros of vec (count entries of idx) as the spike.
void lu_keep_spike_vector(LuProblem *prob, const double *vec, const int32_t *idx, int32_t count, int *status);
// The same on the problem's work vector y / mspare / nspare.
void lu_keep_spike(LuProblem *prob, int *status);
// Updates the factor for the pivot in prob->irowp with pivot element dalpha.
void lu_update(LuProblem *prob, int *status);
// basis_rank1_update: lu_update plus the factor size bookkeeping.
void basis_rank1_update(LuProblem *prob, int *status);

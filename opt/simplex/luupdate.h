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
// The update without elimination, for the pivot in prob->irowp: the spike
// kept at the forward transformation replaces row p's U column, row p's
// other U entries become zeros, and the row transformation captured at the
// backward transformation of row p's unit vector (m multipliers row_val at
// the rows listed in row_idx[1..m]) is written as the R eta with the new
// pivot alpha (none when m is 0 and alpha exactly 1). No stability test:
// the caller has compared its pivot values. Status kLuUpdateFull when the
// spike and the eta would not fit (nothing changed; refactorise).
void lu_update_captured(LuProblem *prob, const double *row_val, const int32_t *row_idx, int32_t m, double alpha,
                        int *status);
// basis_rank1_update: lu_update plus the factor size bookkeeping.
void basis_rank1_update(LuProblem *prob, int *status);

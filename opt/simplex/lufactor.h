// lufactor: the LU factorisation driver and the Markowitz bump.
//
// lu_factor_basis factorises the basis matrix B (one column per basis
// position: the unit column of a basic slack or the matrix column of a basic
// structural) into the problem's LuFactor: slack pivots, column and row
// singletons, then threshold Markowitz pivoting on the bump (lumarkowitz.cpp),
// then the U file and the row lists are written (lu_finish_factor). A residual
// check may refactorise with a stricter threshold; a singular basis has its
// unpivoted columns replaced by slacks. basis_invert is the entry the simplex
// calls. Called by the simplex drivers and the sparse solve interface; owns
// nothing beyond the factor it fills.
#pragma once
#include "simplex/lufactor_alloc.h"

// Residual measure below which a factorisation is accepted as stable.
constexpr double kLuStableMeasure = 1e-8;
// Largest Markowitz threshold a factorisation uses.
constexpr double kLuMaxThreshold = 0.9;
// Secondary column threshold of the pivot search.
constexpr double kLuColumnThreshold = 0.001;
// A candidate whose ratio to its row maximum reaches this is taken at once.
constexpr double kLuRatioNearOne = 0.99999;

// ---- driver (lufactor.cpp) ----
// 0 on success (also after a singular basis was repaired), -1 when storage
// failed (message 102 unless an error was already raised), -3 without a factor.
int lu_factor_basis(LuProblem *prob, LuFactor *f);
int lu_setup_basis(LuProblem *prob, LuFactor *f);
void lu_triangular_pivots(LuProblem *prob, LuFactor *f);
void lu_column_singletons(LuProblem *prob, LuFactor *f);
void lu_row_singletons(LuProblem *prob, LuFactor *f);
int lu_finish_factor(LuProblem *prob, LuFactor *f);
void lu_check_stability(LuProblem *prob, LuFactor *f, double *measure);
void lu_replace_singular(LuProblem *prob, LuFactor *f);
// Factorises prob->basis_header into prob->factor; sets factor_size.
void basis_invert(LuProblem *prob);
// Rebuilds basis_header from the status words (see the .cpp: stand-in until
// the simplex bookkeeping lands). Returns the number of repairs.
int lu_repair_basis_header_standin(LuProblem *prob);

// ---- Markowitz bump (lumarkowitz.cpp) ----
int lu_factor_bump(LuProblem *prob, LuFactor *f);
int lu_eliminate(LuProblem *prob, LuFactor *f);
void lu_compact_rows(LuProblem *prob, LuFactor *f);
void lu_compact_columns(LuProblem *prob, LuFactor *f);
// Makes the row file and the back area leave `extra` free slots between them
// (compacting and growing as needed). 0 or the growth error.
int lu_row_room(LuProblem *prob, LuFactor *f, int64_t extra);
// Writes an L eta entry (value, row) at the back boundary (room ensured).
inline void lu_push_back_entry(LuFactor *f, double v, int32_t row) {
    const int32_t s = f->capacity - f->back_size;
    f->pool_value[s] = v;
    f->pool_ib[s] = row;
    f->back_size += 1;
}

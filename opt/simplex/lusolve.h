// lusolve: forward and backward transformations with the LU factor.
//
// FTRAN (x = B^-1 a) runs a lower stage (L etas, then the R etas of the
// updates) and an upper stage (U columns, last to first); BTRAN (y^T = c^T
// B^-1) runs an upper stage (U^T, first to last) and a lower stage (R etas
// transposed, L etas transposed, diagonal etas). Each stage has a dense kernel
// walking the whole factor and a hyper-sparse kernel that follows a heap of
// slot numbers from the nonzeros of an index-listed vector and touches only
// what they reach; a sparse kernel falls back to the dense walk (mode 1) when
// its heap would exceed its limit.
//
// The basis_* entry points choose the kernels by the vector's mode (2 indexed:
// sparse; otherwise dense) and keep the spike for the next update between the
// stages. Kernels only read the factor; with their own mark array (all zero
// on entry and return) and work pair several threads may run them at once.
// Called by the simplex iterations, the update and the sparse interface.
#pragma once
#include "simplex/lufactor_alloc.h"

// Largest heap of a sparse kernel (slots).
constexpr int32_t kLuHeapMax = 1000;

// Vector modes of the work-vector convention.
constexpr int32_t kLuModeDense = 1;
constexpr int32_t kLuModeIndexed = 2;
constexpr int32_t kLuModeZero = 3;

void lu_ftran_lower(LuProblem *prob, double *x, LuWork *work);
void lu_ftran_upper(LuProblem *prob, double *x, LuWork *work);
void lu_btran_upper(LuProblem *prob, double *y, LuWork *work);
void lu_btran_lower(LuProblem *prob, double *y, LuWork *work);

// Sparse kernels: idx holds the *count (1-based) rows/positions of the
// nonzeros; mode 2 in. On return mode 2 with the new list and count, or mode 1
// after a dense fallback (the FTRAN upper and both BTRAN kernels then set the
// count to -1). mark: one i32 per row, zero on entry and return (null: the
// factor's seq_scratch). work: counters to add to (null: the problem's timer).
void lu_ftran_lower_sparse(LuProblem *prob, double *x, int32_t *idx, int32_t *count, int32_t *mode, int32_t *mark,
                           LuWork *work);
void lu_ftran_upper_sparse(LuProblem *prob, double *x, int32_t *idx, int32_t *count, int32_t *mode, int32_t *mark,
                           LuWork *work);
void lu_btran_upper_sparse(LuProblem *prob, double *y, int32_t *idx, int32_t *count, int32_t *mode, int32_t *mark,
                           LuWork *work);
void lu_btran_lower_sparse(LuProblem *prob, double *y, int32_t *idx, int32_t *count, int32_t *mode, int32_t *mark,
                           LuWork *work);

// The sparse U^T solve shared with the update's row elimination: adds its
// counts to rd/wr; false after a dense fallback (mode 1, count -1).
bool lu_btran_upper_sparse_core(LuProblem *prob, double *y, int32_t *idx, int32_t *count, int32_t *mode,
                                int32_t *mark, uint64_t &rd, uint64_t &wr);

// Rebuilds an index list of x (rows 1..nrow) keeping |x| >= tol and zeroing
// the rest; returns the count.
int32_t lu_filter_list(const LuProblem *prob, double *x, int32_t *idx, double tol);

// Entry points of the simplex (work-vector convention).
void basis_ftran_dense(LuProblem *prob, double *vec, int keep_spike, int negate, int *status);
void basis_ftran_sparse(LuProblem *prob, double *values, int32_t *idx, int32_t *count, int32_t *mode, int drop,
                        double drop_tol, int keep_spike, int negate, int *status);
void basis_btran_dense(LuProblem *prob, double *vec, int skip_upper);
void basis_btran_sparse(LuProblem *prob, double *values, int32_t *idx, int32_t *count, int32_t *mode, int skip_upper);

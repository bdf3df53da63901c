// dualpami: the dual's transformation and update kernels.
//
// dual_ftran / dual_btran transform a DualVector through the factor (sparse
// kernels while it is indexed) and leave it indexed; dual_compute_pivot_row
// forms the pivot row alpha_r = rho^T N (row-wise over rho's nonzeros, or
// column-wise when rho is dense) into seq_values / seq_marks;
// dual_update_bfrt applies the bound flips of the ratio test to the basic
// values; dual_update_primal moves the basic values along the entering
// column, updates the steepest-edge weights and changes the basis;
// dual_lu_update updates the factor. Called by the serial iteration.
// Owns nothing.
#pragma once
#include <cstdint>

#include "qlvo.h"
#include "simplex/dualinit.h"

// Smallest share of nonbasic columns in the column-wise work estimate.
constexpr double kDualWorkMinShare = 0.01;
// The pivot row is scattered densely when rho has more than this many
// entries (and more than half the rows), or when its rows hold more than
// 1/kDualDenseScatterShare of the row-wise copy's entries.
constexpr int32_t kDualDenseScatterRows = 1000;
constexpr int64_t kDualDenseScatterShare = 20;
// Smallest dual steepest-edge weight kept.
constexpr double kDualMinWeight = 1e-6;
// Devex-type weights: a row with more entries than this gets the extra weight.
constexpr int32_t kDualLongRow = 500;
constexpr double kDualLongRowWeight = 10.0;

void dual_ftran(QLVOprob p, DualVector *v, int keep_spike, int *status);
void dual_btran(QLVOprob p, DualVector *v);
void dual_compute_pivot_row(QLVOprob p, const DualVector *rho);
void dual_clear_pivot_row(QLVOprob p);
void dual_update_bfrt(QLVOprob p);
void dual_update_primal(QLVOprob p, double weight_r);
// The factor update after a basis change: the Forrest-Tomlin update with
// elimination, or (kDualUpdateFromCaptures) the update without elimination
// from the captured spike and row transformation when both were captured.
// Measured on netlib the two take the same time overall (total -1%, shifted
// geometric mean -1.3% without elimination), but without elimination the
// iteration paths change (62624 iterations against 61230; greenbea +15%
// and cycle +25% iterations, both slower): the update with elimination stays.
constexpr bool kDualUpdateFromCaptures = false;
void dual_lu_update(QLVOprob p, int *status);

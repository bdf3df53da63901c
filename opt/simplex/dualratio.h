// dualratio: the dual ratio test with bound flipping and Harris tolerances.
//
// dual_ratio_test reads the pivot row (seq_values over the list seq_marks,
// nupdj entries) and the leaving row's direction (ifouub) and primal
// infeasibility; it passes breakpoints of boxed variables while the dual
// objective still improves, putting them in the flip list (ratioCol from
// flipStart, nRatioHeap entries), and chooses the entering sequence among the last group
// within the Harris bound by the largest pivot magnitude. Sets jcolp, dalpha
// (pivot-row entry) and ddjin (dual step, >= 0). Returns 0 when a column was
// chosen, 1 when none exists (the leaving row proves primal infeasibility),
// 2 when artificial bounds blocked that proof and were pushed out.
// Called by the serial iteration. Owns nothing.
#pragma once
#include <cstdint>

#include "qlvo.h"

// Smallest pivot-row magnitude a candidate may have.
constexpr double kDualPivotTol = 1e-7;
// Share of OPTIMALITYTOL the Harris pass lets a reduced cost overshoot: kept
// below the cost perturbation so that perturbed steps stay positive.
constexpr double kDualHarrisShare = 0.1;
// Candidates below this share of the largest pivot magnitude are dropped.
constexpr double kDualRelativePivot = 1e-9;
// Groups found by partitioning before the remaining breakpoints are sorted.
constexpr int32_t kDualRatioScanGroups = 6;
// Slope changes at or above this count as infinite (no pass).
constexpr double kDualInfiniteSlope = 1e30;

// Growth (times the range) of an artificial bound that blocks the proof of
// infeasibility, and the magnitude beyond which it is no longer pushed out.
constexpr double kDualBlockGrowth = 1000.0;
constexpr double kDualBlockLimit = 1e13;

// 0 column chosen, 1 no column (infeasible), 2 artificial bounds were pushed
// out instead (recompute the basic values and choose again).
int dual_ratio_test(QLVOprob p, double infeasibility);

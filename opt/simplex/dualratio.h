// dualratio: the dual ratio test with bound flipping and Harris tolerances.
//
// dual_ratio_test reads the pivot row (seq_values over the list seq_marks,
// nupdj entries) and the leaving row's direction (ifouub) and primal
// infeasibility; it passes breakpoints of boxed variables while the dual
// objective still improves, putting them in the flip list (ratioCol from
// flipStart, nRatioHeap entries), and chooses the entering sequence among the last group
// within the Harris bound by the largest pivot magnitude. Sets jcolp, dalpha
// (pivot-row entry) and ddjin (dual step, >= 0). Returns 0 when a column was
// chosen, 1 when none exists (the leaving row proves primal infeasibility).
// Called by the serial iteration. Owns nothing.
#pragma once
#include "qlvo.h"

// Smallest pivot-row magnitude a candidate may have.
constexpr double kDualPivotTol = 1e-7;
// Share of OPTIMALITYTOL the Harris pass lets a reduced cost overshoot: kept
// below the cost perturbation so that perturbed steps stay positive.
constexpr double kDualHarrisShare = 0.1;
// Candidates below this share of the largest pivot magnitude are dropped.
constexpr double kDualRelativePivot = 1e-9;
// Slope changes at or above this count as infinite (no pass).
constexpr double kDualInfiniteSlope = 1e30;

int dual_ratio_test(QLVOprob p, double infeasibility);

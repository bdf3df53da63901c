// dualiter: one serial iteration of the dual simplex.
//
// dual_iterate_serial chooses the leaving row, transforms its unit vector
// backwards (rho, capturing its row transformation), checks its weight
// (exact steepest edge: ||rho||^2; devex-type: the reference weight from
// the pivot row, with the reset after repeated errors), forms the pivot
// row, runs the bound-flipping ratio test, transforms the entering column
// forwards (capturing its spike), checks the pivot three ways (transformed
// column, pivot row, the update's pivot from the captures) and small pivots,
// updates the reduced costs (with cost shifts where the Harris step
// overshot), the bound flips, the basic values and weights, the basis and
// the factor. Called by the dual iteration loop. Owns nothing.
#pragma once
#include "qlvo.h"

// Results of dual_iterate_serial.
constexpr int kDualIterOk = 0;         // an iteration was made
constexpr int kDualIterNoRow = 1;      // no primal infeasibility left
constexpr int kDualIterRefactor = 2;   // refactorise (the pivot may have been made)
constexpr int kDualIterRejected = 3;   // the row was rejected; choose again
constexpr int kDualIterInfeasible = 5; // no entering column: primal infeasible
constexpr int kDualIterBoundsMoved = 6; // artificial bounds pushed out: recompute

// Relative disagreement of the two pivot values that asks for a refactorisation.
constexpr double kDualPivotAgree = 1e-7;

int dual_iterate_serial(QLVOprob p);

// solscale: the solve area's side of the library scaling. Fills a
// ScaleProblemView over the problem's own arrays and its simplex record,
// scales and unscales the problem for a solve (scale_apply / scale_unscale),
// and puts the objective and right-hand-side factors around one simplex solve.
// See solscale.cpp.
#pragma once
#include "qlvo.h"

// At the start of a solve: removes the scaling when SCALING is non-zero and
// freeze_scaling is 0 (the basis in the status words stays). 0, or an error code.
int solve_unscale_for_solve(QLVOprob p);
// Before the LP solve: scales the problem (scale_apply) when SCALING is
// non-zero, freeze_scaling is 0 and the problem is not scaled. 0, or an error code.
int solve_scale_for_solve(QLVOprob p);

// The objective factor of one simplex solve: chosen as SCALING and
// OBJSCALEFACTOR say when `choose`, else 1; while it is in force the stored
// costs carry it (dobjsc, ifobjsc), so every simplex run of the path sees it.
void solve_objective_factor_begin(QLVOprob p, bool choose);
// Takes the objective factor away again (costs back, dobjbd / dobjsc, dobjsc 1).
void solve_objective_factor_end(QLVOprob p);
// The right-hand-side factor of a top-level solve (SCALING bit 13): chosen
// and applied to the stored rhs, bounds and costs.
void solve_rhs_factor_begin(QLVOprob p);
// Removes the right-hand-side factor when one is applied.
void solve_rhs_factor_end(QLVOprob p);

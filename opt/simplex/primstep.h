// primstep: the primal step. Once the entering variable, its transformed
// column (in y, in the column's own sign) and the ratio test's outcome are
// known, moves the basic solution: step length, basis header, objective,
// every listed basic value, infeasibility marks and sums; primal_take_step
// also shifts slightly violated bounds through rhs, rejects candidates that
// made the infeasibility grow and fills the cost-change list. Callers: the
// primal iteration; simplex_primal_update serves callers that want the bare
// step. Owns nothing.
#pragma once
#include "simplex/primal.h"

void primal_take_step(PrimalLp *lp);
void simplex_primal_update(PrimalLp *lp);
// The step length theta of the pivot record; moves the entering variable's
// value into basic_values[irowp] for a basis change (header updated, y(r)
// zeroed). Shared by both forms and the pivoting interface.
double primal_step_length(PrimalLp *lp);
// Appends the pair (position, k) to the cost-change list (the last pair is
// overwritten once the list is full).
void cost_change_append(PrimalLp *lp, int32_t position, int32_t k);

// pricing_list: list pricing of the primal simplex (strategy 2). Keeps the
// reduced cost of every nonbasic sequence current from the pivot row (row by
// row when the row is short) and chooses the attractive sequence of best
// priority |d| / divisor (price_scale: the column's length + 1 with column
// scaling, 1 otherwise); the candidates of the last pass are chained for a
// re-choice. Caller: the primal iteration. Owns nothing.
#pragma once
#include "simplex/primal.h"

void list_pricing_build(PrimalLp *lp);
void list_pricing_after_pivot(PrimalLp *lp);
void list_pricing_choose(PrimalLp *lp);

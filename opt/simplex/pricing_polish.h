// pricing_polish: the pricing of a polish run (run mode 4). Among the
// sequences whose reduced cost is zero within OPTIMALITYTOL (alternative
// optima) it chooses the one with the fewest matrix entries, and
// polish_step_check accepts a pivot only when it lowers the number of basic
// integer-constrained variables with fractional values. Sequences that
// cannot be polish candidates get the polish mark (status 0x2000). Callers:
// the primal iteration in polish runs. Owns nothing.
#pragma once
#include "simplex/primal.h"

// Code of a refused polish pivot.
constexpr int kPolishRefused = 15;

void primal_polish_pricing(PrimalLp *lp);
// After the ratio test (y holds the column in its direction of travel):
// leaves *code unchanged when accepted, sets it to 15 when refused.
void polish_step_check(PrimalLp *lp, int *code);
// 1 when value x of sequence j counts as fractional.
int polish_fractional(const PrimalLp *lp, int32_t j, double x);

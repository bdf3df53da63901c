// lppolish: LP polish of a MIP node's optimum. Decides whether to polish
// (the MIP search's degeneracy classification, POLISHSTRATEGY, the top node,
// the success rate of earlier polishing), runs the primal simplex in polish
// mode (alternative optima with fewer fractional basic values) and re-solves
// from the polished basis. Callers: the MIP search and the cut pool after a
// node LP solve. Owns nothing; the polish counters live in the pricing state.
#pragma once
#include "simplex/primal.h"

// POLISHSTRATEGY bits: polish away from the top node; polish whatever the
// earlier success rate.
constexpr int32_t kPolishAwayFromTop = 0x2;
constexpr int32_t kPolishAlways = 0x4;

void lp_polish_solution(PrimalLp *lp, int32_t budget, int32_t option);

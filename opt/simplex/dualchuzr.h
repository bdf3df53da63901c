// dualchuzr: the dual's leaving-row choice.
//
// dual_choose_row picks, among the basis positions whose basic variable lies
// more than kDualFeasShare x FEASTOL beyond a
// finite bound, the one of largest merit
// infeasibility^2 / dual_weights (dual steepest edge), skipping free and
// rejected variables and the rows rejected in this pass; it sets irowp
// (0 none), jout and ifouub, and PRIMALINFEAS / SUMPRIMALINF.
// Called by the serial iteration. Owns nothing.
#pragma once
#include "qlvo.h"

// Share of FEASTOL a basic variable may lie beyond its bound: the scaled
// problem's tolerance is kept tighter so that the unscaled solution stays
// within FEASTOL after row factors below 1.
constexpr double kDualFeasShare = 0.1;

void dual_choose_row(QLVOprob p);

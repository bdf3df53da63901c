// dualchuzr: the dual's leaving-row choice.
//
// dual_choose_row picks, among the basis positions whose basic variable lies
// more than FEASTOL beyond a finite bound, the one of largest merit
// infeasibility^2 / dual_weights (dual steepest edge), skipping free and
// rejected variables and the rows rejected in this pass; it sets irowp
// (0 none), jout and ifouub, and PRIMALINFEAS / SUMPRIMALINF.
// Called by the serial iteration. Owns nothing.
#pragma once
#include "qlvo.h"

void dual_choose_row(QLVOprob p);

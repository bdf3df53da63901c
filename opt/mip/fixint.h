// fixint: turns a solved MIP into the LP of its fixed global entities: every
// entity's columns are fixed (or their lower bounds raised) at the values of
// the stored MIP solution or of the solution file, optionally rounded, the
// indicator rows the fixed columns switch off become free rows, and every
// entity and set is removed. Serves QLVOfixglobal, QLVOfixglobals and the
// completion of user solutions (on a private copy).
// Callers: the entry frame, mipsol. Owns the solution read from a file (one call).
#pragma once
#include "qlvo.h"

int QLVOfixglobal_internal(QLVOprob p);
int QLVOfixglobals_internal(QLVOprob p, int ifround);
void fixint_FixGlobals(QLVOprob p, int ifround);
// The fixing and removal steps for the column values x (user units, indexed
// by column number 1..COLS).
void fixint_FixAt(QLVOprob p, const double *x, int ifround);

// pivotapi: pivoting on the current basis by hand. QLVOpivot makes one
// variable basic in place of another (or flips a nonbasic variable between
// its bounds), QLVOgetpivots tells which variables would leave if a given one
// entered, with the solution and objective after that step, without changing
// anything, and QLVOgetpivotorder returns the basis header. Indices follow
// CSTYLE (index + CSTYLE is the solver's sequence: rows 1..ROWS, then the
// columns). The basis is the one of the problem's primal view (kept by the
// last primal solve, or the slack basis made on first use). Callers: the
// exported entries generated from the interface description. Owns nothing.
#pragma once
#include "qlvo.h"
#include "simplex/primal.h"

int QLVOpivot_internal(QLVOprob prob, int _in, int _out);
int QLVOgetpivots_internal(QLVOprob prob, int _in, int *_mout, double *_dout, double *_dobjo, int *npiv, int maxpiv);
int QLVOgetpivotorder_internal(QLVOprob prob, int *mpiv);

// The same on a view (tests): message ids raised on the view's owner when it
// has one; the result is 0 or the message's printed number.
int primal_pivot(PrimalLp *lp, int in, int out);
int primal_getpivots(PrimalLp *lp, int in, int *mout, double *dout, double *dobjo, int *npiv, int maxpiv);

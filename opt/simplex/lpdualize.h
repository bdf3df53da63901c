// lpdualize: the LP dual of a problem and the way back.
//
// lp_dualize replaces the LP held by a problem by its dual, in place, when
// DUALIZE asks for it (1 always, -1 when the rows far outnumber the columns,
// never for quadratic objectives or rows or global entities): the dual of
// min c'x + k, rows a_i x (=, >=, <=, ranged) b_i, l <= x <= u is
// max b'y + l'w + u'v subject to A'y + w + v = c, with one multiplier per row
// (a ranged row gives one >= 0 and one <= 0) and one per finite column bound
// (one free multiplier for a fixed column); a maximisation is dualised as the
// minimisation of the negated dual. The problem gets the dual mark dualprob.
//
// The solve path dualises a work copy of the caller's problem (linked to its
// primal with lp_dualize_link): lp_undualize maps the basis of the solved dual
// back onto the primal problem (a primal row is nonbasic when one of its
// multipliers is basic, a primal column when one of its bound multipliers is
// basic or its dual row's slack is) and the path recomputes the primal
// solution from that basis. Callers: the LP solve path, QLVOwritedualprob.
// Owns: the links of dualised work copies to their primals (until undualised).
#pragma once
#include "qlvo.h"

// *sense: 2 minimise, 1 maximise; becomes 3 minus itself when the problem is
// dualised. Reports message 911 "Building dual".
void lp_dualize(QLVOprob prob, int *sense);

// True when DUALIZE and the problem's shape ask for the dual (the rules of
// lp_dualize, without building anything).
bool lp_dualize_wanted(QLVOprob prob);

// Records that `dual` was dualised from a copy of `primal` (call before
// lp_dualize on the copy).
void lp_dualize_link(QLVOprob dual, QLVOprob primal);

// Maps the final basis of the solved dual `prob` onto its linked primal (status
// words and held values; the primal's factorisation is marked invalid), turns
// *sense back, clears dualprob and drops the link. Returns 0, or -1 when `prob`
// has no link, is not dualised or its dual solve did not end optimal (the
// primal is then left alone).
int lp_undualize(QLVOprob prob, int *sense);

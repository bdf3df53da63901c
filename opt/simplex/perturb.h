// perturb: bound perturbation of the primal simplex. Against degeneracy the
// working right-hand side rhs is moved by small random amounts (through the
// basic variables or through every matrix entry of the columns); removal
// restores rhs_stored and judges the infeasibility left over; adjustment keeps
// the perturbed point by clamping the basic values and rewriting rhs.
// Callers: the primal driver, iteration and end-of-pass decisions. Owns
// nothing; draws from the view's random generator.
#pragma once
#include "simplex/primal.h"

void simplex_perturb_basics(PrimalLp *lp);
void simplex_perturb_columns(PrimalLp *lp);
void simplex_remove_perturbation(PrimalLp *lp);
void simplex_adjust_perturbation(PrimalLp *lp);

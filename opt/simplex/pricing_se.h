// pricing_se: steepest-edge pricing of the primal simplex (strategy 3).
// Chooses the attractive sequence with the largest d^2 / (gamma x scale),
// gamma = 1 + |B^-1 a_j|^2, computed exactly on demand (or reset to 1 with
// unit reference weights) and kept by the Goldfarb-Reid update after every
// basis change: the preparation transforms alpha_q back (w = B^-T alpha_q)
// and row r of the inverse (rho), the update forms the pivot row rho^T A and
// corrects every weight it touches. An error count decides when weights are
// reset. Caller: the primal iteration. Owns nothing (vectors live in the
// pricing state, allocated by pricing_switch).
#pragma once
#include "simplex/primal.h"

void steepest_edge_reset(PrimalLp *lp);
void steepest_edge_prepare_update(PrimalLp *lp);
void steepest_edge_update(PrimalLp *lp);
void steepest_edge_pricing(PrimalLp *lp);
void steepest_edge_pricing_full(PrimalLp *lp);
void steepest_edge_pricing_chain(PrimalLp *lp);
// Allocates the steepest-edge vectors (once per run).
void steepest_edge_allocate(PrimalLp *lp);

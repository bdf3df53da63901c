// ppricon: the primal simplex driver and its pricing control.
//
// primal_run runs one primal simplex: pricing set-up (column-length scaling,
// section sizes, automatic PPFACT, initial strategy from PRICINGALG), the
// iteration reset, an optional initial perturbation, the first
// factorisation, then passes of primal_iterate with a refactorisation
// between passes and the strategy review before each, until the run ends;
// then the finish (objective, restored tolerances). pricing_switch changes
// the active strategy (once per run when PRICINGALG fixes it);
// pricing_review is the partial-versus-devex decision at a refactorisation.
// Callers: primal_simplex, the dual's clean-up, tests, bench. Owns the run's
// pricing arrays (released at the end of the run).
#pragma once
#include "simplex/primal.h"

// 0, or 1 when an allocation failed.
int pricing_switch(PrimalLp *lp, int32_t strategy);
void pricing_review(PrimalLp *lp);
// Clears the list bit of every listed sequence; list_count = 0.
void pricing_clear_list(PrimalLp *lp);
// The pricing set-up of a run (steps 1-7); 0 or 1 on failure.
int pricing_setup(PrimalLp *lp);
// use_price_scale from PRIMALOPS bits 0-1 and the problem's shape.
int32_t pricing_use_scale(int32_t primalops, int32_t nrow, int32_t ncol, int64_t nelem);
// The automatic PPFACT for nelem entries over n + 1 columns (unchanged value
// returned when the density is beyond the table).
double pricing_auto_ppfact(int64_t nelem, int32_t n, double current);
// The iteration state reset of a run.
void simplex_reset_iteration_state(PrimalLp *lp, const int32_t *mode);
// The end-of-run step.
void simplex_finish_run(PrimalLp *lp, const int32_t *mode);

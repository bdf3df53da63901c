// primiter: the primal iteration driver. primal_iterate runs the iterations
// between two refactorisations: prices, transforms the entering column,
// checks its reduced cost (chkdj), runs the ratio test (chuzr), takes the
// step, updates the factorisation, applies the pivot and prices again from
// the pivot row, until the run ends, a refactorisation is due, or a numerical
// event asks the driver to refactorise. Phase changes, the bound-flip guard
// and the iteration limits live here; the end-of-pass decisions are in
// primend. Caller: the primal driver (ppricon). Owns nothing.
#pragma once
#include "simplex/primal.h"

// Outcome of the end-of-pass decisions (primend).
enum class PassNext { RecomputeDuals, Restart, RefactorExit, Return, Finished };

// mode: the driver's run mode (read only); *out = 1 when the factor overflows
// straight after a refactorisation (the driver stops).
void primal_iterate(PrimalLp *lp, const int32_t *mode, int *out);

// Pricing by the active strategy: after fresh duals, after a pivot (y holds
// the change of the duals), and again after a rejection.
void primal_price_full(PrimalLp *lp);
void primal_price_after_pivot(PrimalLp *lp);
void primal_price_again(PrimalLp *lp);
// True when the pivot row in y is short enough for the row-wise update.
bool primal_row_is_short(const PrimalLp *lp);

// The big-M phase 1 at the end of a pass: doubles BIGM, or ends the phase
// (iubigm = 0, BIGM = dbigm1) once BIGM exceeds bigmmx; then releases the
// rejected candidates; the iteration restarts.
PassNext primal_enlarge_bigm(PrimalLp *lp);
// The big-M phase at a refactorisation: ends it after a pass of small steps
// only (AUTOPERTURB), enlarges it after a pass without progress. True when
// it decided (the exit then takes no other decision).
bool primal_refactor_bigm(PrimalLp *lp);

// itstat bit: the bound marks were restored after a phase of this run.
constexpr int32_t kItstatMarksRestored = 0x20;
// Gives every column with a finite bound that lacks its mark the mark back
// (clearing the free bit), then marks the infeasibilities again.
void primal_restore_bound_marks(PrimalLp *lp);
// At the end of a phase (istate 4) of a run of mode magnitude m: restores
// the bound marks once per run after an optimal or unbounded end; true when
// that made the basis infeasible and another pass is to run.
bool primal_phase_end_marks(PrimalLp *lp, int32_t m);

// End-of-pass decisions (primend.cpp).
PassNext primal_no_candidate(PrimalLp *lp, int32_t m);
void primal_refactor_exit(PrimalLp *lp);
int primal_should_perturb(PrimalLp *lp);

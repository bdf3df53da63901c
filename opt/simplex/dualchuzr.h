// dualchuzr: the dual's leaving-row choice and the infeasibility heap.
//
// The primal-infeasible basis positions sit in an indexed max-heap
// (InfeasHeap: infeas_heap, infeas_heap_key, infeas_heap_pos, size nheapd),
// keyed by the merit infeasibility^2 / dual_weights x (1 + 0.005 n_j), n_j
// the column count of the basic variable (1 for a slack). A position is
// infeasible when its basic variable lies more than kDualFeasShare x FEASTOL
// beyond a finite bound; free and rejected variables never enter.
// infeas_heap_build rebuilds it from the basic values (after every
// factorisation), dual_rekey_row keeps one position current after its value
// or weight changed, dual_choose_row pops feasible roots and returns the
// best row in irowp (0 none), jout and ifouub.
// Called by the serial iteration and the update kernels. Owns nothing (the
// heap arrays live in dualcm).
#pragma once
#include <cstdint>

#include "qlvo.h"

// Share of FEASTOL a basic variable may lie beyond its bound: the scaled
// problem's tolerance is kept tighter so that the unscaled solution stays
// within FEASTOL after row factors below 1.
constexpr double kDualFeasShare = 0.1;
// Weight of the basic variable's column count in the merit.
constexpr double kDualMeritColumnWeight = 0.005;

void infeas_heap_build(QLVOprob p);
// Places basis position row with merit key at heap position pos (a new
// entry: pos = the incremented nheapd) and restores the order; work
// (optional) gets the element moves plus 1.
void infeas_heap_set(QLVOprob p, int32_t pos, double key, int32_t row, uint64_t *work);
// Removes heap position pos; work (optional) gets the moves plus 2 (1 for the last).
void infeas_heap_remove(QLVOprob p, int32_t pos, uint64_t *work);
// Re-keys or removes basis position i from its current value and weight.
void dual_rekey_row(QLVOprob p, int32_t i);
void dual_choose_row(QLVOprob p);
// The heap of the auxiliary phase, from aux_row_vector v: position i enters
// when its basic variable (not free, not rejected) has a finite upper bound
// and v < -PIVOTTOL, or a finite lower bound and v > PIVOTTOL; its key is
// |v| up to 2000 iterations, the merit with infeasibility |v| after that.
// SUMPRIMALINF is left alone; PRIMALINFEAS gets the heap size.
void infeas_heap_build_aux(QLVOprob p);
// The row choice of the auxiliary phase: the first root (popping the others)
// that the same test keeps, leaving at its upper bound for v < -PIVOTTOL;
// irowp 0 when none. Always clears the deferred leaving variable.
void dual_choose_row_aux(QLVOprob p);

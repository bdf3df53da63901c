// dualratio: the dual ratio test with bound flipping and Harris tolerances.
//
// dual_ratio_test reads the pivot row (seq_values over the list seq_marks,
// nupdj entries) and the leaving row's direction (ifouub) and primal
// infeasibility; it passes breakpoints of boxed variables while the dual
// objective still improves, putting them in the flip list (ratioCol from
// flipStart, nRatioHeap entries), and chooses the entering sequence among the last group
// within the Harris bound by the largest pivot magnitude. Sets jcolp, dalpha
// (pivot-row entry) and ddjin (dual step, >= 0). Returns 0 when a column was
// chosen, 1 when none exists (the leaving row proves primal infeasibility),
// 2 when artificial bounds blocked that proof and were pushed out.
// Called by the serial iteration. Owns nothing.
#pragma once
#include <cstdint>

#include "qlvo.h"

// Smallest pivot-row magnitude a candidate may have.
constexpr double kDualPivotTol = 1e-7;
// Share of OPTIMALITYTOL the Harris pass lets a reduced cost overshoot: kept
// below the cost perturbation so that perturbed steps stay positive.
constexpr double kDualHarrisShare = 0.1;
// Candidates below this share of the largest pivot magnitude are dropped.
constexpr double kDualRelativePivot = 1e-9;
// Groups found by partitioning before the remaining breakpoints are sorted.
constexpr int32_t kDualRatioScanGroups = 6;
// Slope changes at or above this count as infinite (no pass).
constexpr double kDualInfiniteSlope = 1e30;

// Growth (times the range) of an artificial bound that blocks the proof of
// infeasibility, and the magnitude beyond which it is no longer pushed out.
constexpr double kDualBlockGrowth = 1000.0;
constexpr double kDualBlockLimit = 1e13;

// 0 column chosen, 1 no column (infeasible), 2 artificial bounds were pushed
// out instead (recompute the basic values and choose again).
int dual_ratio_test(QLVOprob p, double infeasibility);

struct DualCommon;
// The bound-flipping ratio test with a max-heap of the boxed breakpoints
// (ratioKey / ratioSlope / ratioCol, nRatioHeap entries; what is left after
// the choice is the flip list): x is the leaving row's basic value. Sets
// jcolp, dalpha and ddjin (the dual step) as dual_ratio_test does; *flag 1
// when, without dual infeasibilities, a candidate was dual infeasible beyond
// tolerance. Returns 0 chosen, 1 none, 2 refactorise and look again.
int dual_choose_column(QLVOprob p, double x, int *flag);
// Removes entry k of the flip heap; returns the running slope after it (t
// less the removed slope, or f plus the remaining slopes on cancellation)
// and adds the heap moves plus 1 to *work when work is given.
double bfrt_heap_remove(DualCommon *d, int32_t k, double f, double t, uint64_t *work);
// The ratio test of the serial iteration: dual_choose_column (the heap form)
// when true, else dual_ratio_test (Harris groups). Measured from a slack basis
// on netlib: groups 61,116 iterations in 6.1 s, heap 61,736 in 8.6 s (all
// models right with both); on the miplib3 relaxations groups 95,643 in 52.7 s,
// heap 80,493 in 53.9 s, but the heap form ends dano3mip 'N' (wrong: without
// the auxiliary list and the artificial-bound entry of its design around it,
// its proof of infeasibility is not sound yet). The groups stay the default.
constexpr bool kDualHeapRatioTest = false;

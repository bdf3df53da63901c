// pricing_list: list pricing of the primal simplex (strategy 2).
//
// Every attractive nonbasic sequence sits in the candidate list
// (candidate_list / candidate_values, position in list_position, status bit
// 0x40) with the priority v / divisor (v the attractive reduced cost made
// negative, the divisor 1 for a row and for a column its price_scale, or,
// without column scaling, 1 + the factor counts of its rows whose slack is
// not basic), so cheap columns are preferred. After a pivot only the
// sequences the pivot row touches are re-priced: list_pricing_mark moves the
// touched entries behind the untouched part (status bit 0x4000) and
// list_pricing_merge updates them, keeps the attractive ones and chooses.
// The choice is the smallest priority (ties: the larger sequence number),
// found by a linear scan or, in heap mode, from an indexed min-heap over the
// list positions (heap_order / heap_position).
//
// Results: jcolp (0 none), ddjin (negative when attractive), ifinub, ddjchg,
// nnegdj = list_count. Work is charged to the view's deterministic counters.
// Caller: the primal iteration. Owns nothing (arrays live in the view).
#pragma once
#include "simplex/primal.h"

// Full pricing from the duals held in the rows of reduced_costs; new list.
void list_pricing_build(PrimalLp *lp);
// Marks the sequences the pivot row (y with its index list) touches.
void list_pricing_mark(PrimalLp *lp);
// Updates the touched entries from the pivot row, merges them, chooses.
void list_pricing_merge(PrimalLp *lp);
// Chooses again from the unchanged list (after a rejection).
void list_pricing_choose(PrimalLp *lp);
// The heap-or-scan decision taken at a refactorisation from the running
// averages of the candidates and the touched entries.
void list_pricing_review_heap(PrimalLp *lp);
// The divisor of sequence j shared with partial pricing: price_scale[j]
// with column scaling, else 1 for a row and 1 + the factor counts of the
// column's rows whose slack is not basic; the read work is added to *work.
double pricing_divisor(const PrimalLp *lp, int32_t j, uint64_t *work);

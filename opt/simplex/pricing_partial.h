// pricing_partial: partial pricing of the primal simplex (strategy 1).
//
// The columns are split into section_count interleaved sections (section s:
// columns kscol + s - 1, then every section_count-th, continuing with the
// rows in the same stride); a scan prices whole sections from the duals and
// appends the attractive sequences to the candidate list until it holds
// target_size entries. Between scans the listed entries are updated from the
// pivot row and the list is trimmed back to target_size (the entries of
// largest stored reduced cost go first); the share of the listed entries the
// pivot row touches (row_touch_ratio) decides whether the update's choice is
// taken without a scan. The choice divides the reduced cost by the divisor
// of list pricing (price_scale, or 1 + the factor counts of the column's
// rows whose slack is not basic).
//
// candidate_list holds the sequences (0: a slot emptied by the trim; during
// a scan a sequence whose reduced cost had to be negated to be attractive is
// stored negated), candidate_values the reduced costs with their own sign;
// column reduced costs live only there. Results: jcolp (0 none), ddjin,
// ifinub, ddjchg, nnegdj. Work is charged to the view's deterministic
// counters. Caller: the primal iteration (and the pricing set-up for the
// section sizes). Owns nothing.
#pragma once
#include "simplex/primal.h"

// Section size, count and capacity of the candidate list (pricing set-up).
void partial_pricing_setup(PrimalLp *lp);
// Fresh duals: re-prices the listed entries and chooses (the choice stays listed).
void partial_pricing_refresh(PrimalLp *lp);
// Scans sections from current_section, appending candidates; chooses over
// the whole list against the current choice and removes the choice.
void partial_pricing_scan(PrimalLp *lp);
// Cuts the list back to target_size (emptied slots, compacted by the update).
void partial_pricing_trim(PrimalLp *lp);
// After a pivot (y = change of the duals): updates and compacts the list,
// chooses (the choice stays listed).
void partial_pricing_update(PrimalLp *lp);
// Takes the update's choice out of the list.
void partial_pricing_take(PrimalLp *lp);
// After a rejection: chooses among the stored entries and removes the choice.
void partial_pricing_choose(PrimalLp *lp);

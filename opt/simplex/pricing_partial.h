// pricing_partial: partial pricing of the primal simplex (strategy 1). The
// columns are split into section_count interleaved sections (section s:
// columns kscol + s - 1, then every section_count-th, continuing with the
// rows in the same stride); a scan prices whole sections from the duals and
// appends the attractive sequences to the candidate list until it holds
// target_size entries; between scans only the listed entries are re-priced.
// The choice maximises |d| / divisor. Keeps the rows' duals current from the
// pivot row. Caller: the primal iteration. Owns nothing.
#pragma once
#include "simplex/primal.h"

// Section size, count and capacity of the candidate list (pricing set-up).
void partial_pricing_setup(PrimalLp *lp);
// Fresh duals: empty the list, scan, choose.
void partial_pricing_full(PrimalLp *lp);
// After a pivot (y = change of the duals): update, re-price the list, scan.
void partial_pricing_after_pivot(PrimalLp *lp);
// After a rejection: choose among the listed entries (scan when none).
void partial_pricing_choose(PrimalLp *lp);
// Scans sections from current_section, appending candidates.
void partial_pricing_scan(PrimalLp *lp);

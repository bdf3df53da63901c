// pricing_list: list pricing (see pricing_list.h). The devex kernels serve
// it with the reference weights held at 1 (weight factor 0 outside devex).
#include "simplex/pricing_list.h"

#include "simplex/pricing_devex.h"
#include "simplex/primiter.h"

void list_pricing_build(PrimalLp *lp) { devex_pricing_full(lp); }

void list_pricing_after_pivot(PrimalLp *lp) {
    // Rows that devex skips (basic or fixed) keep their duals current too.
    if (primal_row_is_short(lp))
        devex_pricing_rowwise(lp);
    else
        devex_pricing(lp);
}

void list_pricing_choose(PrimalLp *lp) { devex_pricing_chain(lp); }

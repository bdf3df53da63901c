// dualchuzr: leaving-row choice of the dual simplex (see dualchuzr.h).
#include "simplex/dualchuzr.h"

#include "core/problem.h"
#include "simplex/dualinit.h"
#include "simplex/simplex_work.h"
#include "simplex/spxcore.h"

void dual_choose_row(QLVOprob p) {
    SimplexWork *w = simplex_work(p);
    DualCommon *d = w->dual;
    auto &ic = p->ca.icom;
    const double tol = p->ca.dssv.feastol * kDualFeasShare;
    const int32_t n = w->nrow;
    const int32_t *hdr = w->basis_header, *key = w->mckey;
    const double *x = w->basic_values, *lo = w->dlbme, *up = w->dbdme, *wt = w->dual_weights;
    const int32_t *rej = d->rejectedRows.data();
    double best = 0.0, sum = 0.0;
    int32_t row = 0, atUpper = 0, count = 0;
    for (int32_t i = 1; i <= n; ++i) {
        const int32_t k = hdr[i];
        const int32_t s = key[k];
        if (s & (kVsFreeBit | kVsRejected)) continue;
        double inf;
        int32_t u;
        if ((s & kVsHlb) && x[i] < lo[k] - tol) {
            inf = lo[k] - x[i];
            u = 0;
        } else if ((s & kVsHub) && x[i] > up[k] + tol) {
            inf = x[i] - up[k];
            u = 1;
        } else {
            continue;
        }
        ++count;
        sum += inf;
        if (rej[i]) continue;
        const double merit = inf * inf / wt[i];
        if (merit > best) {
            best = merit;
            row = i;
            atUpper = u;
        }
    }
    spx_charge(p, 4ull * n, 0);
    ic.ninf = count;
    p->ca.dcom.sumprimalinf = sum;
    ic.irowp = row;
    ic.jout = row ? hdr[row] : 0;
    ic.ifouub = atUpper;
}

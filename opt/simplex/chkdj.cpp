// chkdj: the reduced-cost check (see chkdj.h).
#include "simplex/chkdj.h"

#include "msg/messaging.h"

#include <algorithm>
#include <cmath>

namespace {

// Scale of the error bound in phase 2 (times max(|v|, OPTIMALITYTOL)).
constexpr double kPhase2Scale = 50.0;
// A large discrepancy: relative (times ZTOLDJ x T) and absolute (times
// OPTIMALITYTOL) bounds.
constexpr double kLargeRelative = 100.0;
constexpr double kLargeAbsolute = 10.0;
// Multiple of ETATOL below which the careful check distrusts a reduced cost.
constexpr double kCarefulEta = 10.0;
// In phase 1 without big-M a priced reduced cost below this share of -BIGM
// is taken as it is.
constexpr double kBigPhase1Share = 0.99;

}  // namespace

void chkdj(PrimalLp *lp, int *out) {
    const int32_t q = lp->jcolp;
    const double *y = lp->y.data();
    double d = lp->ifinub ? -lp->work_costs[q] : lp->work_costs[q];
    double s = 0.0, g = std::fabs(lp->work_costs[q]);
    for (int32_t k = 1; k <= lp->lu.nspare; ++k) {
        const int32_t i = lp->mspare[k];
        const double a = y[i];
        const double cb = lp->work_costs[lp->basis_header[i]];
        d -= a * cb;
        g = std::max(g, std::fabs(a * cb));
        if (lp->mrkey[i] & kRkBelow)
            s += a;
        else if (lp->mrkey[i] & kRkAbove)
            s -= a;
    }
    lp->ddjinf = s;
    const double M = lp->c.bigm;
    double v;
    // The objective's rate of change (user's sense, objective factor out).
    const double rate = d * lp->objsense / lp->objfactor;
    if (lp->ninf && !lp->iubigm)
        v = s * M;
    else {
        lp->ddjfs = rate;
        v = s * M + d;
    }
    if (lp->ninf) lp->ddjfs = rate;
    if (lp->c.idbdc < 0) {
        *out = kChkdjOk;
        lp->ddjin = v;
        return;
    }
    const double tol = lp->c.optimalitytol;
    const double T = std::max(std::fabs(v), tol) * (lp->ninf == 0 ? kPhase2Scale : std::max(M, kPhase2Scale));
    const double e = std::fabs(lp->ddjin - v);
    int code = kChkdjOk;
    if (e >= lp->c.ztoldj * T)
        code = (e >= kLargeRelative * lp->c.ztoldj * T && e >= kLargeAbsolute * tol) ? kChkdjLarge : kChkdjUnreliable;
    const bool careful = lp->istate > 2 || (lp->ltsinv != 0 && lp->ltsinv < 2 * lp->c.invertmin);
    if (!careful) {
        if (code && lp->c.ifmsg) primal_raise(lp, "chkdj", MSG_DJERROR, lp->itcnt, q, v, lp->ddjin);
        *out = code;
        lp->ddjin = v;
        return;
    }
    *out = code;
    const double t = kCarefulEta * lp->c.etatol;
    if (lp->ninf && !lp->iubigm && lp->ddjin < -kBigPhase1Share * lp->c.bigm) {
        *out = kChkdjOk;
        lp->ddjin = v;
        return;
    }
    // Residual of B alpha = a_q over all basis positions.
    const int32_t n = lp->nrow;
    double *aux = lp->aux_row_vector.data();
    for (int32_t i = 1; i <= n; ++i) aux[i] = 0.0;
    auto add_column = [&](int32_t j, double f) {
        if (j <= n) {
            aux[j] += f;
            return;
        }
        for (int64_t k = lp->col_start[j]; k < lp->col_start[j] + lp->col_count[j]; ++k)
            aux[lp->row_index[k]] += f * lp->value[k];
    };
    add_column(q, 1.0);
    const double sgn = lp->ifinub ? 1.0 : -1.0;
    for (int32_t k = 1; k <= lp->lu.nspare; ++k) {
        const int32_t i = lp->mspare[k];
        add_column(lp->basis_header[i], sgn * y[i]);
    }
    double r = 0.0;
    for (int32_t i = 1; i <= n; ++i) r += std::fabs(y[i] * aux[i]);
    if (v > -(r + tol)) {
        *out = kChkdjUnreliable;
        v = 0.0;
    }
    // A second transformation of the column: the size of the basic costs it
    // meets bounds the reduced cost that can be trusted.
    simplex_load_column(lp, q);
    int st = 0;
    primal_ftran_y(lp, 1, lp->ifinub, &st);
    double h = 0.0;
    for (int32_t k = 1; k <= lp->lu.nspare; ++k)
        h = std::max(h, std::fabs(lp->work_costs[lp->basis_header[lp->mspare[k]]]));
    if (st || tol > -v || -v < g * t || -v < t * h) {
        if (lp->c.ifmsg) primal_raise(lp, "chkdj", MSG_DJERROR, lp->itcnt, q, v, lp->ddjin);
        *out = kChkdjUnreliable;
        v = 0.0;
    } else
        *out = kChkdjOk;
    lp->ddjin = v;
}

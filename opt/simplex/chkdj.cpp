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
// Phase-1 cost weight (per unit of violation) of the composite objective.
constexpr double kPhase1Cost = 1.0;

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
    const double M = lp->iubigm ? lp->c.bigm : kPhase1Cost;
    double v;
    if (lp->ninf && !lp->iubigm)
        v = s * M;
    else {
        lp->ddjfs = d;
        v = s * M + d * lp->objsense;
    }
    if (lp->ninf) lp->ddjfs = d;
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
    if (tol > -v || -v < g * t) {
        if (lp->c.ifmsg) primal_raise(lp, "chkdj", MSG_DJERROR, lp->itcnt, q, v, lp->ddjin);
        *out = kChkdjUnreliable;
        v = 0.0;
    } else
        *out = kChkdjOk;
    lp->ddjin = v;
}

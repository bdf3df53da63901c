// primstep: the primal step (see primstep.h).
#include "simplex/primstep.h"

#include <cmath>

#include "msg/messaging.h"

namespace {

// The larger of two values (no NaN handling needed here).
inline double fmax2(double a, double b) { return a > b ? a : b; }

// Bound shifts: the tolerance band (in FEASTOL) within which a violated bound
// is shifted instead of marked, and the shift tolerance of devex phase 1.
constexpr double kShiftBand = 1.05;
constexpr double kPhase1ShiftTol = 1e-4;
// The count that asks for the duals to be recomputed from scratch.
constexpr int32_t kCostChangeFull = kPrimalCostChangeMax;

void shift_rhs(PrimalLp *lp, int32_t k, double e) {
    lp->ishift++;
    if (k <= lp->nrow) {
        lp->rhs[k] += e;
        return;
    }
    for (int64_t q = lp->col_start[k]; q < lp->col_start[k] + lp->col_count[k]; ++q)
        lp->rhs[lp->row_index[q]] += e * lp->value[q];
    lp->dobjsh -= e * lp->work_costs[k];
}

}  // namespace

void cost_change_append(PrimalLp *lp, int32_t position, int32_t k) {
    int32_t &n = lp->cost_change[0];
    if (n < kPrimalCostChangeMax - 1) n += 2;
    lp->cost_change[n - 1] = position;
    lp->cost_change[n] = k;
}

double primal_step_length(PrimalLp *lp) {
    const int32_t j = lp->jcolp;
    const int32_t st = lp->mckey[j];
    double theta;
    if (lp->irowp < 0) {
        if (st & kStAtValue)
            theta = (lp->ifinub ? lp->dlbme[j] : lp->dbdme[j]) - lp->nonbasic_values[j];
        else {
            theta = lp->dbdme[j] - lp->dlbme[j];
            if (lp->ifinub) theta = -theta;
        }
        return theta;
    }
    const int32_t r = lp->irowp;
    const double x = lp->basic_values[r];
    lp->basis_header[r] = j;
    const double b = lp->ifouub ? lp->dbdme[lp->jout] : lp->dlbme[lp->jout];
    theta = (x - b) / lp->y[r];
    lp->y[r] = 0.0;
    double v;
    if (st & kStAtValue)
        v = lp->nonbasic_values[j] + theta;
    else if (st & kStAtUpper)
        v = lp->dbdme[j] + theta;
    else if (st & kStHasLower)
        v = lp->dlbme[j] + theta;
    else
        v = theta;
    lp->basic_values[r] = v;
    return theta;
}

void simplex_primal_update(PrimalLp *lp) {
    lp->linf = lp->ninf;
    const double theta = primal_step_length(lp);
    if (theta != 0.0) {
        lp->lpobjval += (lp->ifinub ? -1.0 : 1.0) * theta * lp->ddjfs;
        for (int32_t k = 1; k <= lp->lu.nspare; ++k) {
            const int32_t i = lp->mspare[k];
            lp->basic_values[i] -= lp->y[i] * theta;
        }
    }
    if (lp->irowp > 0) lp->y[lp->irowp] = lp->dalpha;
    if (lp->linf == 0 && lp->cost_change[0] > 0) lp->cost_change[0] = kCostChangeFull;
}

void primal_take_step(PrimalLp *lp) {
    const double tol = lp->c.feastol;
    lp->linf = lp->ninf;
    const int32_t s = lp->ps.strategy;
    bool allow;
    double b, c;
    if (s != kPriceDevex) {
        allow = true;
        b = lp->c.ztolzs;
        c = lp->linf > 0 ? std::fabs(lp->ddjin / lp->c.bigm) : 0.0;
    } else {
        allow = lp->ipetst >= 0;
        if (lp->linf == 0 || lp->ipetst != 0) {
            c = 0.0;
            b = lp->c.ztolzs;
        } else {
            c = std::fabs(lp->ddjin / lp->c.bigm);
            b = kPhase1ShiftTol;
        }
    }
    double D = 0.0, g = 0.0;
    const int32_t r = lp->irowp;
    if (r > 0) {
        const int32_t o = lp->jout;
        if (s == kPriceDevex) {
            lp->primal_weights[o] = fmax2(1.0, std::fabs(lp->dphsfq / lp->dalpha));
            lp->ps.weight_flags &= ~1u;
        }
        const double x = lp->basic_values[r];
        if (lp->mrkey[r] & kRkAbove) {
            lp->reduced_costs[o] = -lp->c.bigm;
            D = x - lp->dbdme[o];
            g = D < tol ? tol : 0.0;
        } else if (lp->mrkey[r] & kRkBelow) {
            lp->reduced_costs[o] = lp->c.bigm;
            D = lp->dlbme[o] - x;
            g = D < tol ? tol : 0.0;
        } else
            lp->reduced_costs[o] = 0.0;
        if (lp->mrkey[r] & kRkMarks) lp->ninf--;
        lp->mrkey[r] &= ~kRkMarks;
    }
    const double theta = primal_step_length(lp);
    lp->cost_change[0] = 0;
    if (theta != 0.0) {
        lp->lpobjval += (lp->ifinub ? -1.0 : 1.0) * theta * lp->ddjfs;
        for (int32_t q = 1; q <= lp->lu.nspare; ++q) {
            const int32_t i = lp->mspare[q];
            const double w = lp->y[i];
            if (w == 0.0) continue;
            const int32_t k = lp->basis_header[i];
            const int32_t st = lp->mckey[k];
            const double x = lp->basic_values[i];
            const int32_t m = lp->mrkey[i] & kRkMarks;
            const double u = (st & kStHasUpper) ? lp->dbdme[k] : kPlusInf;
            const double l = (st & kStHasLower) ? lp->dlbme[k] : kMinusInf;
            int32_t ki = 0;
            if (m) {
                lp->ninf--;
                if (m & kRkBelow) {
                    D += l - x;
                    ki = -1;
                } else {
                    D += x - u;
                    ki = 1;
                }
            }
            int32_t nm = 0;
            double xn = x - theta * w;
            if (!(st & kStFree)) {
                if (l > xn + tol) {
                    if (!(m & kRkBelow) && allow && l <= xn + b && std::fabs(w) > c) {
                        shift_rhs(lp, k, l - xn);
                        xn = l;
                    } else if (!(m & kRkBelow) && l <= xn + kShiftBand * tol) {
                        const double e = (l - tol) - xn;
                        shift_rhs(lp, k, e);
                        xn = l - tol;
                    } else {
                        nm = kRkBelow;
                        ki += 1;
                        D += xn - l;
                        lp->ninf++;
                    }
                } else if (u < kPlusInf && xn > u + tol) {
                    if (!(m & kRkAbove) && allow && u + b >= xn && std::fabs(w) > c) {
                        shift_rhs(lp, k, u - xn);
                        xn = u;
                    } else if (!(m & kRkAbove) && u + kShiftBand * tol >= xn) {
                        const double e = (u + tol) - xn;
                        shift_rhs(lp, k, e);
                        xn = u + tol;
                    } else {
                        nm = kRkAbove;
                        ki -= 1;
                        D += u - xn;
                        lp->ninf++;
                    }
                }
            }
            lp->mrkey[i] = (lp->mrkey[i] & ~kRkMarks) | nm;
            lp->basic_values[i] = xn;
            if (ki) cost_change_append(lp, i, ki);
        }
        if (s != kPriceDevex) lp->dchinf = D;
        lp->sumprimalinf -= D;
    }
    if (r > 0) lp->y[r] = lp->dalpha;
    if (lp->ninf > 0) {
        if (D <= -lp->c.etatol) {
            lp->mckey[lp->jcolp] |= kStRejected;
            lp->ifsndj++;
            if (lp->linf == 0 && r > 0) {
                lp->mckey[lp->jout] |= kStRejected;
                lp->ifsndj++;
                lp->ps.reject_pause++;
            }
        }
        const double e = D + g + (lp->ninf - lp->linf) * tol;
        if (e <= -tol && lp->c.ifmsg)
            primal_raise(lp, "primstep", MSG_UPERROR, lp->itcnt, lp->jcolp, e, -(lp->ddjinf * lp->dtheta), lp->ddjinf,
                         lp->dtheta, lp->dalpha);
    }
    if (lp->linf == 0 && lp->cost_change[0] > 0) lp->cost_change[0] = kCostChangeFull;
}

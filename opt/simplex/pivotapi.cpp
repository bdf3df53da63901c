// pivotapi: the pivoting interface (see pivotapi.h).
#include "simplex/pivotapi.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/problem.h"
#include "msg/messaging.h"
#include "prob/probmatrix.h"
#include "simplex/chuzr.h"
#include "simplex/lusolve.h"

namespace {

// Printed numbers of the pivoting interface's failures.
constexpr int kNumNoProblem = 91;
constexpr int kNumAlreadyBasic = 425;
constexpr int kNumNotEligible = 426;
constexpr int kNumNoSolution = 422;
// The error code of a failed call.
constexpr int kErrorCode = 32;
// PRESOLVESTATE bit of a valid factorisation.
constexpr int32_t kValidFactor = 0x200;

const char *const kModule = "pivotapi";

int fail(PrimalLp *lp, int id, int number) {
    if (lp && lp->owner) {
        zq_Messaging_Raise(lp->owner, kModule, __LINE__, 0, id);
        return lp->owner->ms.err.errorCode ? lp->owner->ms.err.errorCode : kErrorCode;
    }
    return number;
}

// The view's sequence of a caller's index; 0 when the index + CSTYLE lies
// outside 1..NSEQ of the problem or between its rows and its first column
// (the spare rows).
int32_t sequence(const PrimalLp *lp, int index) {
    const int64_t j = static_cast<int64_t>(index) + lp->c.cstyle;
    if (j < 1) return 0;
    if (j <= lp->nrow) return static_cast<int32_t>(j);
    if (j < lp->kscol) return 0;
    const int64_t c = j - lp->kscol;
    if (c > lp->nseq - lp->kscol) return 0;
    return static_cast<int32_t>(lp->kscol + c);
}

// The caller's index of a view sequence.
int index_of(const PrimalLp *lp, int32_t s) {
    return s - lp->c.cstyle;
}

// True when the header lists nrow distinct basic sequences.
bool header_consistent(const PrimalLp *lp) {
    std::vector<char> seen(lp->nseq + 1, 0);
    int32_t basics = 0;
    for (int32_t s = 1; s <= lp->nseq; ++s)
        if (lp->mckey[s] & kStBasic) ++basics;
    if (basics != lp->nrow) return false;
    for (int32_t i = 1; i <= lp->nrow; ++i) {
        const int32_t s = lp->basis_header[i];
        if (s < 1 || s > lp->nseq || seen[s] || !(lp->mckey[s] & kStBasic)) return false;
        seen[s] = 1;
    }
    return true;
}

void ensure_factor(PrimalLp *lp) {
    if (lp->presolvestate & kValidFactor) return;
    if (!header_consistent(lp)) simplex_repair_basis_header(lp);
    basis_invert(lp);
    simplex_recompute_primal(lp);
    simplex_mark_primal_infeasibilities(lp);
}

// The problem's view, bound to its simplex record.
PrimalLp *view_of(QLVOprob prob) { return primal_view_of(prob); }

// Cost part of the entering reduced cost over the listed entries of y.
double cost_part(const PrimalLp *lp, int32_t j) {
    double d = lp->dcs[j];
    for (int32_t k = 1; k <= lp->lu.nspare; ++k) {
        const int32_t r = lp->mspare[k];
        d -= lp->y[r] * lp->dcs[lp->basis_header[r]];
    }
    return d;
}

}  // namespace

int primal_pivot(PrimalLp *lp, int in, int out) {
    const int32_t j = sequence(lp, in);
    if (!j || (lp->mckey[j] & kStBasic)) return fail(lp, MSG_COLUMNALREADYBASIC, kNumAlreadyBasic);
    int32_t k = j;
    if (out != in) {
        k = sequence(lp, out);
        if (!k || !(lp->mckey[k] & kStBasic)) return fail(lp, MSG_COLUMNNOTELIGIBLETOLEAVE, kNumNotEligible);
    }
    // A pivot that has to factorise first starts the problem's clock afresh.
    if (!(lp->presolvestate & kValidFactor) && lp->owner) kern_clock_start(lp->owner);
    ensure_factor(lp);
    lp->jcolp = j;
    lp->ifinub = (lp->mckey[j] & kStAtUpper) ? 1 : 0;
    int st = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        simplex_load_column(lp, j);
        primal_ftran_y(lp, 1, 0, &st);
        if (!st) break;
        basis_invert(lp);
        simplex_recompute_primal(lp);
        simplex_mark_primal_infeasibilities(lp);
    }
    if (st) {
        simplex_clear_vector(lp);
        return fail(lp, MSG_COLUMNNOTELIGIBLETOLEAVE, kNumNotEligible);
    }
    if (k == j) {
        if (!(lp->mckey[j] & kStHasLower) || !(lp->mckey[j] & kStHasUpper)) {
            // Only a variable with two finite bounds can flip between them.
            simplex_clear_vector(lp);
            return fail(lp, MSG_COLUMNNOTELIGIBLETOLEAVE, kNumNotEligible);
        }
        lp->irowp = -1;
        lp->ifouub = 1 - lp->ifinub;
        lp->jout = 0;
    } else {
        int32_t r = 0;
        for (int32_t q = 1; q <= lp->lu.nspare; ++q)
            if (lp->basis_header[lp->mspare[q]] == k) {
                r = lp->mspare[q];
                break;
            }
        if (!r || std::fabs(lp->y[r]) < lp->c.pivottol) {
            simplex_clear_vector(lp);
            return fail(lp, MSG_COLUMNNOTELIGIBLETOLEAVE, kNumNotEligible);
        }
        lp->irowp = r;
        lp->dalpha = lp->y[r];
        lp->jout = k;
        bool f = lp->y[r] < 0;
        if (lp->ifinub) f = !f;
        lp->ifouub = (f && !(lp->mrkey[r] & kRkBelow)) || (!f && (lp->mrkey[r] & kRkAbove)) ? 1 : 0;
    }
    lp->ddjfs = cost_part(lp, j) * lp->objsense / lp->objfactor;
    if (lp->ifinub) lp->ddjfs = -lp->ddjfs;
    const int32_t r = lp->irowp;
    const std::vector<int32_t> saved_header(lp->basis_header.begin(), lp->basis_header.end());
    // Move the values: the entering variable, then every listed basic value.
    const int32_t st_j = lp->mckey[j];
    double theta;
    if (r < 0) {
        theta = (st_j & kStAtValue) ? (lp->ifinub ? lp->dlbme[j] : lp->dbdme[j]) - lp->nonbasic_values[j]
                                    : (lp->ifinub ? -(lp->dbdme[j] - lp->dlbme[j]) : lp->dbdme[j] - lp->dlbme[j]);
    } else {
        const double b = lp->ifouub ? lp->dbdme[k] : lp->dlbme[k];
        theta = (lp->basic_values[r] - b) / lp->y[r];
    }
    if (theta != 0.0 && std::isfinite(theta)) {
        for (int32_t q = 1; q <= lp->lu.nspare; ++q) {
            const int32_t i = lp->mspare[q];
            if (i != r) lp->basic_values[i] -= theta * lp->y[i];
        }
    }
    if (r > 0) {
        double v;
        if (st_j & kStAtValue)
            v = lp->nonbasic_values[j] + theta;
        else if (st_j & kStAtUpper)
            v = lp->dbdme[j] + theta;
        else if (st_j & kStHasLower)
            v = lp->dlbme[j] + theta;
        else
            v = theta;
        lp->basic_values[r] = v;
        lp->basis_header[r] = j;
        int upd = 0;
        lp->dalpha = lp->y[r];
        if ((lp->c.invertfreq == -1 && lp->itsinv > 73) ||
            (lp->c.invertfreq != -1 && lp->itsinv + 1 >= lp->c.invertfreq))
            upd = -1;
        else
            basis_rank1_update(lp, &upd);
        if (upd > 1) {
            // The update failed: the basis change is undone.
            std::copy(saved_header.begin(), saved_header.end(), lp->basis_header.begin());
            basis_invert(lp);
            simplex_recompute_primal(lp);
            simplex_mark_primal_infeasibilities(lp);
            simplex_clear_vector(lp);
            return fail(lp, MSG_COLUMNNOTELIGIBLETOLEAVE, kNumNotEligible);
        }
        lp->ifpiv = 0;
        simplex_apply_pivot(lp);
        if (upd != 0) {
            basis_invert(lp);
            simplex_recompute_primal(lp);
        }
    } else {
        lp->ifpiv = 0;
        simplex_apply_pivot(lp);
    }
    simplex_clear_vector(lp);
    simplex_mark_primal_infeasibilities(lp);
    simplex_compute_objective(lp);
    return 0;
}

int primal_getpivots(PrimalLp *lp, int in, int *mout, double *dout, double *dobjo, int *npiv, int maxpiv) {
    const int32_t j = sequence(lp, in);
    if (!j || (lp->mckey[j] & kStBasic)) return fail(lp, MSG_COLUMNALREADYBASIC, kNumAlreadyBasic);
    ensure_factor(lp);
    if (npiv) *npiv = 0;
    lp->jcolp = j;
    lp->ifinub = (lp->mckey[j] & kStAtUpper) ? 1 : 0;
    simplex_load_column(lp, j);
    int st = 0;
    primal_ftran_y(lp, 0, lp->ifinub, &st);
    // Nothing of the basis or the bound-shift state may change here.
    const int32_t keep_shift = lp->ifshft, keep_stick = lp->nstick, keep_lb = lp->lbscol, keep_ish = lp->ishift;
    lp->ifshft = 0;
    auto restore = [&]() {
        lp->ifshft = keep_shift;
        lp->nstick = keep_stick;
        lp->lbscol = keep_lb;
        lp->ishift = keep_ish;
        simplex_clear_vector(lp);
    };
    int out = 0;
    chuzr(lp, lp->y.data(), lp->mspare.data(), lp->lu.nspare, 0.0, &out);
    if (out || lp->irowp == 0) {
        restore();
        return 0;
    }
    double p, q;
    if (lp->irowp < 0) {
        p = 1.0;
        q = lp->dtheta;
    } else {
        p = std::fabs(lp->dalpha);
        const double x = lp->basic_values[lp->irowp];
        q = lp->ifouub ? std::fabs(lp->dbdme[lp->jout] - x) : std::fabs(x - lp->dlbme[lp->jout]);
    }
    double dd = lp->ifinub ? -lp->dcs[j] : lp->dcs[j];
    for (int32_t k = 1; k <= lp->lu.nspare; ++k) {
        const int32_t r = lp->mspare[k];
        dd -= lp->y[r] * lp->dcs[lp->basis_header[r]];
    }
    const double theta = lp->dtheta;
    if (dobjo) *dobjo = lp->lpobjval + theta * dd * lp->objsense / lp->objfactor;
    if (dout) {
        const int32_t spare = lp->owner ? lp->owner->ca.icom.nrspar : 0;
        auto slot = [&](int32_t s) { return s <= lp->nrow ? s - 1 : lp->nrow + spare + (s - lp->kscol); };
        // The record may hold the problem scaled: values go out in the
        // caller's terms (a column times its factor, a slack divided by it).
        auto unscaled = [&](int32_t s, double v) {
            const double f = mat_scale_factor(lp->mckey[s]);
            return s <= lp->nrow ? v / f : v * f;
        };
        for (int32_t s = 1; s <= lp->nseq; ++s) {
            if (s > lp->nrow && s < lp->kscol) continue;
            if (!(lp->mckey[s] & kStBasic)) dout[slot(s)] = unscaled(s, simplex_nonbasic_value(lp, s));
        }
        for (int32_t i = 1; i <= lp->nrow; ++i) {
            const int32_t s = lp->basis_header[i];
            dout[slot(s)] = unscaled(s, lp->basic_values[i] - lp->y[i] * theta);
        }
        double v;
        if (lp->irowp < 0)
            v = lp->ifinub ? lp->dlbme[j] : lp->dbdme[j];
        else
            v = simplex_nonbasic_value(lp, j) + (lp->ifinub ? -theta : theta);
        dout[slot(j)] = unscaled(j, v);
    }
    int found = 0;
    for (;;) {
        ++found;
        if (found <= maxpiv && mout) mout[found - 1] = index_of(lp, lp->jout ? lp->jout : lp->jcolp);
        if (found >= maxpiv || lp->irowp < 1) break;
        lp->y[lp->irowp] = 0.0;
        chuzr(lp, lp->y.data(), lp->mspare.data(), lp->lu.nspare, 0.0, &out);
        if (out || lp->irowp == 0 || p * lp->dtheta >= q + lp->c.feastol) break;
    }
    if (npiv) *npiv = maxpiv < 1 ? 0 : std::min(found, maxpiv);
    restore();
    return 0;
}

int QLVOpivot_internal(QLVOprob prob, int _in, int _out) {
    prob->ms.err.errorCode = 0;
    prob->ms.err.errorNumber = 0;
    if (prob->ca.icom.istate < 1) {
        zq_Messaging_Raise(prob, kModule, __LINE__, 0, MSG_NOPROBLEMINPUT);
        return prob->ms.err.errorCode ? prob->ms.err.errorCode : kErrorCode;
    }
    PrimalLp *lp = view_of(prob);
    if (!lp) return prob->ms.err.errorCode ? prob->ms.err.errorCode : kErrorCode;
    const int rc = primal_pivot(lp, _in, _out);
    if (rc) return rc;
    primal_unbind_record(lp);
    prob->ca.dcom.lpobjval = lp->lpobjval;
    prob->ca.icom.ninf = lp->ninf;
    prob->ca.dcom.sumprimalinf = lp->sumprimalinf;
    return prob->ms.err.errorCode;
}

int QLVOgetpivots_internal(QLVOprob prob, int _in, int *_mout, double *_dout, double *_dobjo, int *npiv, int maxpiv) {
    prob->ms.err.errorCode = 0;
    prob->ms.err.errorNumber = 0;
    if (prob->ca.icom.istate < 1) {
        zq_Messaging_Raise(prob, kModule, __LINE__, 0, MSG_NOPROBLEMINPUT);
        return prob->ms.err.errorCode ? prob->ms.err.errorCode : kErrorCode;
    }
    PrimalLp *lp = view_of(prob);
    if (!lp) return prob->ms.err.errorCode ? prob->ms.err.errorCode : kErrorCode;
    // The candidate scan runs with NCPASS 0; the caller's value comes back.
    const int32_t ncpass = prob->ca.issv.ncpass;
    prob->ca.issv.ncpass = 0;
    const int rc = primal_getpivots(lp, _in, _mout, _dout, _dobjo, npiv, maxpiv);
    prob->ca.issv.ncpass = ncpass;
    return rc ? rc : prob->ms.err.errorCode;
}

int QLVOgetpivotorder_internal(QLVOprob prob, int *mpiv) {
    prob->ms.err.errorCode = 0;
    prob->ms.err.errorNumber = 0;
    if (prob->ca.icom.istate < 1) {
        prob->ms.err.errorCode = kErrorCode;
        prob->ms.err.errorNumber = kNumNoSolution;
        return kErrorCode;
    }
    PrimalLp *lp = view_of(prob);
    if (!lp) return prob->ms.err.errorCode ? prob->ms.err.errorCode : kErrorCode;
    ensure_factor(lp);
    if (mpiv)
        for (int32_t i = 1; i <= lp->nrow; ++i) mpiv[i - 1] = index_of(lp, lp->basis_header[i]);
    return prob->ms.err.errorCode;
}

// perturb: bound perturbation (see perturb.h).
#include "simplex/perturb.h"

#include <algorithm>
#include <cmath>

#include "core/problem.h"
#include "msg/messaging.h"

namespace {

// Share of FEASTOL in the size of a basic-form perturbation.
constexpr double kBasicShare = 0.1;
// Spread of a draw around the base size, and its share on fixed rows.
constexpr double kSpread = 0.1;
constexpr double kFixedRowShare = 0.01;
// Infeasibility sum below which leftover shift infeasibility is accepted.
constexpr double kAcceptSum = 0.001;
// FEASTOL limit of the decision to stop shifting.
constexpr double kStopShare = 0.04;
constexpr double kStopCap = 1e-6;
// Module name of the messages.
const char *const kModule = "perturb";
// itstat bit set when shifting stopped.
constexpr int32_t kItstatStopped = 0x10;

void start_apply(PrimalLp *lp, double p) {
    lp->dptrbd += p;
    if (primal_chatty(lp)) {
        // The amount prints in full, however small: output tolerance 0 for
        // this message, then the problem's OUTPUTTOL again.
        if (lp->owner) {
            const double none = 0.0;
            msg_set_output_tolerance(&lp->owner->ms, &none);
        }
        primal_raise(lp, kModule, MSG_APPLYPETURB, p);
        if (lp->owner) msg_set_output_tolerance(&lp->owner->ms, &lp->owner->ca.dssv.outputtol);
    }
    lp->ipetst += 1;
    lp->ifinvt = 1;
}

}  // namespace

void simplex_perturb_basics(PrimalLp *lp) {
    const double p = kBasicShare * lp->c.feastol + lp->dpetrb;
    start_apply(lp, p);
    for (int32_t i = 1; i <= lp->nrow; ++i) {
        const int32_t j = lp->basis_header[i];
        const double r = rand_uniform(lp);
        double delta = (1.0 + kSpread * r) * p;
        if (lp->basic_values[i] > (lp->dlbme[j] + lp->dbdme[j]) * 0.5) delta = -delta;
        if (j > lp->nrow) {
            for (int64_t k = lp->col_start[j]; k < lp->col_start[j] + lp->col_count[j]; ++k)
                lp->rhs[lp->row_index[k]] += delta * lp->value[k];
        } else
            lp->rhs[j] += delta;
    }
}

void simplex_perturb_columns(PrimalLp *lp) {
    const double p = lp->dpetrb + lp->c.zpetrb;
    start_apply(lp, p);
    for (int32_t j = lp->kscol; j <= lp->nseq; ++j) {
        if (lp->mckey[j] & kStFixed) continue;
        for (int64_t k = lp->col_start[j]; k < lp->col_start[j] + lp->col_count[j]; ++k) {
            const int32_t row = lp->row_index[k];
            const double r = rand_uniform(lp);
            const double f = (lp->mckey[row] & kStFixed) ? kFixedRowShare * r : r;
            lp->rhs[row] -= lp->value[k] * (1.0 + kSpread * f) * p;
        }
    }
}

void simplex_remove_perturbation(PrimalLp *lp) {
    const int32_t w = lp->ipetst;
    if (primal_chatty(lp)) {
        if (lp->ishift) primal_raise(lp, kModule, MSG_REMOVESHIFT, lp->ishift);
        if (lp->ipetst) primal_raise(lp, kModule, MSG_REMOVEPETURB);
    }
    lp->dptrbd = 0.0;
    if (lp->ifshft > 2) {
        lp->ifshft = 2;
        lp->ztolrp = std::min(lp->c.ztolrf, lp->ztolrp);
    }
    const int32_t s = lp->ishift;
    lp->ishift = 0;
    lp->ipetst = 0;
    for (int32_t i = 1; i <= lp->nrow; ++i) lp->rhs[i] = lp->rhs_stored[i];
    lp->dobjsh = 0.0;
    simplex_recompute_primal(lp);
    simplex_mark_primal_infeasibilities(lp);
    const int32_t n = lp->ninf;
    const double t = lp->ztlzes, S = lp->sumprimalinf;
    bool stop = false;
    if (n == 0) {
        if (lp->nshift > lp->c.ishfmx) {
            lp->itsinv = 0;
            lp->istate = 4;
            lp->qmstat = 'O';
        }
    } else {
        bool looser = t > lp->c.feastol && S <= n * t;
        if (looser)
            for (int32_t i = 1; i <= lp->nrow && looser; ++i) {
                const int32_t j = lp->basis_header[i];
                const double x = lp->basic_values[i];
                if ((lp->mrkey[i] & kRkAbove) && !(x - lp->dbdme[j] < t)) looser = false;
                if ((lp->mrkey[i] & kRkBelow) && !(lp->dlbme[j] - x < t)) looser = false;
            }
        if (looser) {
            lp->c.feastol = t;
            lp->c.zpetrb = lp->zptrbs;
            simplex_mark_primal_infeasibilities(lp);
        } else {
            stop = (s >= 1 && n >= 1 && w == 0 && lp->c.feastol <= kStopShare * std::min(kStopCap, t) &&
                    s >= lp->ishsav && S >= lp->dinfsv - t) ||
                   lp->nshift > lp->c.ishfmx;
        }
    }
    if (stop) {
        if (S < kAcceptSum) {
            if (S > n * t) {
                lp->unable_to_remove_shift = 1;
                primal_raise(lp, kModule, MSG_UNABLETOREMOVESHIFT, S);
            }
            lp->ninf = 0;
            lp->itsinv = 0;
        }
        lp->istate = 3;
        lp->itstat |= kItstatStopped;
    }
    lp->nshift += 1;
    lp->itrsh = lp->itcnt;
    lp->ishsav = s;
    lp->dinfsv = lp->sumprimalinf;
}

void simplex_adjust_perturbation(PrimalLp *lp) {
    const int32_t n = lp->nrow;
    for (int32_t i = 1; i <= n; ++i) {
        const int32_t j = lp->basis_header[i];
        if (lp->mckey[j] & kStFree) continue;
        if (lp->basic_values[i] < lp->dlbme[j])
            lp->basic_values[i] = lp->dlbme[j];
        else if (lp->dbdme[j] < kPlusInf)
            lp->basic_values[i] = std::min(lp->dbdme[j], lp->basic_values[i]);
    }
    std::vector<double> v(n + 1, 0.0);
    auto add = [&](int32_t s, double x) {
        if (s <= n) {
            v[s] += x;
            return;
        }
        for (int64_t k = lp->col_start[s]; k < lp->col_start[s] + lp->col_count[s]; ++k)
            v[lp->row_index[k]] += x * lp->value[k];
    };
    for (int32_t i = 1; i <= n; ++i) add(lp->basis_header[i], lp->basic_values[i]);
    for (int32_t s = 1; s <= lp->nseq; ++s) {
        if (s > n && s < lp->kscol) continue;
        if (lp->mckey[s] & kStBasic) continue;
        const double x = simplex_nonbasic_value(lp, s);
        if (x != 0.0) add(s, x);
    }
    for (int32_t i = 1; i <= n; ++i) lp->rhs[i] = v[i];
    simplex_recompute_primal(lp);
    simplex_mark_primal_infeasibilities(lp);
    lp->ipetst = -1;
    lp->ifshft = 3;
    if (primal_chatty(lp)) primal_raise(lp, kModule, MSG_ADJUSTPETURB);
}

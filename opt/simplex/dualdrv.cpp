// dualdrv: the dual simplex driver (see dualdrv.h).
#include "simplex/dualdrv.h"

#include <cmath>

#include "core/problem.h"
#include "msg/messaging.h"
#include "prob/probmatrix.h"
#include "simplex/dualinit.h"
#include "simplex/dualloop.h"
#include "simplex/dualend.h"
#include "simplex/dualprice.h"
#include "simplex/simplex_run.h"
#include "solve/detimer.h"
#include "simplex/simplex_work.h"
#include "simplex/spxcore.h"

namespace {
// Bounds at or beyond this magnitude are infinite.
constexpr double kInfinite = 1e19;
// Most passes of one run (a guard against endless refactorisation).
constexpr int kMaxPasses = 1000000;
// Deterministic timer state of the dual.
constexpr int kTimerDual = 2;
// Growth of an artificial bound the optimum sits on, and its largest magnitude.
constexpr double kFakeBoundGrowth = 1000.0;
constexpr double kFakeBoundLimit = 1e13;
// A cutoff of this magnitude or more is no cutoff.
constexpr double kNoCutoff = 1e30;

// Sequences nonbasic at an artificial bound with a nonzero reduced cost get
// that bound widened; false when none is left to widen (then 'U' when any
// such sequence remains, with jcolp naming it).
bool widen_fake_bounds(QLVOprob p) {
    SimplexWork *w = simplex_work(p);
    const double tol = p->ca.dssv.optimalitytol;
    bool widened = false;
    for (int32_t j = 1; j <= w->nseq; ++j) {
        if (j > w->nrow && j < w->kscol) continue;
        const int32_t k = w->mckey[j];
        if (k & (kVsBasic | kVsAtValue)) continue;
        const bool up = (k & kVsAtUpper) != 0;
        const bool fake = up ? !(k & kVsOwnUpper) : !(k & kVsOwnLower);
        if (!fake || std::fabs(w->reduced_costs[j]) <= tol) continue;
        double &b = up ? w->dvub[j] : w->dvlb[j];
        if (std::fabs(b) >= kFakeBoundLimit) {
            p->ca.ccom.qmstat = 'U';
            p->ca.icom.jcolp = j;
            return false;
        }
        b *= kFakeBoundGrowth;
        widened = true;
    }
    if (widened) p->ca.ccom.qmstat = 'I';
    return widened;
}

// An LP without rows: every column goes to the bound its cost asks for
// ('U' when that bound is infinite and the cost is not zero).
int solve_without_rows(QLVOprob p, int *status) {
    if (simplex_work_bind(p) != 0) {
        *status = -1;
        return -1;
    }
    SimplexWork *w = simplex_work(p);
    auto &ic = p->ca.icom;
    char letter = 'O';
    for (int32_t j = w->kscol; j <= w->nseq; ++j) {
        int32_t &k = w->mckey[j];
        const double c = w->dcs[j];
        const bool lo = w->dlbme[j] > -kInfinite, up = w->dbdme[j] < kInfinite;
        k &= ~(kVsBasic | kVsAtUpper | kVsAtValue);
        w->nonbasic_values[j] = 0.0;
        const bool wantLower = c > 0.0 || (c == 0.0 && lo);
        const bool wantUpper = c < 0.0 || (c == 0.0 && !lo && up);
        if (wantLower && lo) {
            // nonbasic at its lower bound
        } else if (wantUpper && up) {
            k |= kVsAtUpper;
        } else {
            k |= kVsAtValue;
            if (c != 0.0) {
                letter = 'U';
                ic.jcolp = j;
            }
        }
        w->reduced_costs[j] = p->ca.dcom.objsense * c;
    }
    ic.indual = 0;
    simplex_compute_objective(p);
    p->ca.ccom.qmstat = letter;
    ic.algorithm = 2;
    *status = 0;
    return 0;
}

// Final duals: rows get y (objective sense), columns their reduced costs.
void final_duals(QLVOprob p) {
    SimplexWork *w = simplex_work(p);
    dual_compute_duals(p);
    const double sense = p->ca.dcom.objsense;
    for (int32_t i = 1; i <= w->nrow; ++i) {
        // d_i = c_i - y_i for the slack's unit column.
        w->reduced_costs[i] = sense * (w->work_costs[i] - w->reduced_costs[i]);
    }
    for (int32_t j = w->kscol; j <= w->nseq; ++j) w->reduced_costs[j] *= sense;
}
}  // namespace

void dual_set_fake_bounds(QLVOprob p) {
    SimplexWork *w = simplex_work(p);
    DualCommon *d = w->dual;
    d->fakeTouched.assign(static_cast<size_t>(w->nseq) + 1, 0);
    auto set = [&](int32_t j) {
        int32_t &k = w->mckey[j];
        k &= ~(kVsOwnLower | kVsOwnUpper | kVsWorkFixed);
        const bool lo = w->dlbme[j] > -kInfinite && (k & kVsHlb);
        const bool up = w->dbdme[j] < kInfinite && (k & kVsHub);
        if (lo) k |= kVsOwnLower;
        if (up) k |= kVsOwnUpper;
        w->dvlb[j] = lo ? w->dlbme[j] : -kDualFakeBound;
        w->dvub[j] = up ? w->dbdme[j] : kDualFakeBound;
        if (j <= w->nrow && !lo && !up) {
            // A free row keeps its infinite bounds: it never leaves the basis.
            w->dvlb[j] = w->dlbme[j];
            w->dvub[j] = w->dbdme[j];
            return;
        }
        d->fakeTouched[j] = 1;
        if (lo && up && w->dlbme[j] == w->dbdme[j]) k |= kVsWorkFixed;
        if (!lo && w->dvlb[j] > w->dvub[j]) w->dvlb[j] = w->dvub[j] - kDualFakeBound;
        if (!up && w->dvub[j] < w->dvlb[j]) w->dvub[j] = w->dvlb[j] + kDualFakeBound;
        k = (k | kVsHlb | kVsHub) & ~kVsFreeBit;
        // Nonbasic at a bound that is no longer its own: held at its value.
        if (!(k & kVsBasic) && !(k & kVsAtValue)) {
            if ((k & kVsAtUpper) && !up) {
                k = (k & ~kVsAtUpper) | kVsAtValue;
                w->nonbasic_values[j] = 0.0;
            } else if (!(k & kVsAtUpper) && !lo) {
                k |= kVsAtValue;
                w->nonbasic_values[j] = 0.0;
            }
        }
    };
    for (int32_t i = 1; i <= w->nrow; ++i) set(i);
    for (int32_t j = w->kscol; j <= w->nseq; ++j) set(j);
    p->ca.icom.fakebounds = 1;
}

void dual_remove_fake_bounds(QLVOprob p) {
    SimplexWork *w = simplex_work(p);
    DualCommon *d = w->dual;
    if (!d || d->fakeTouched.size() < static_cast<size_t>(w->nseq) + 1) return;
    auto reset = [&](int32_t j) {
        if (!d->fakeTouched[j]) return;
        d->fakeTouched[j] = 0;
        int32_t &k = w->mckey[j];
        const bool lo = (k & kVsOwnLower) != 0, up = (k & kVsOwnUpper) != 0;
        if (!(k & kVsBasic) && !(k & kVsAtValue)) {
            const bool atUp = (k & kVsAtUpper) != 0;
            if ((atUp && !up) || (!atUp && !lo)) {
                w->nonbasic_values[j] = atUp ? w->dvub[j] : w->dvlb[j];
                k = (k & ~kVsAtUpper) | kVsAtValue;
            }
        }
        k &= ~(kVsHlb | kVsHub | kVsFreeBit | kVsOwnLower | kVsOwnUpper | kVsWorkFixed);
        if (lo) k |= kVsHlb;
        if (up) k |= kVsHub;
        if (!lo && !up) k |= kVsFreeBit;
        w->dvlb[j] = w->dlbme[j];
        w->dvub[j] = w->dbdme[j];
    };
    for (int32_t i = 1; i <= w->nrow; ++i) reset(i);
    for (int32_t j = w->kscol; j <= w->nseq; ++j) reset(j);
    p->ca.icom.fakebounds = 0;
}

int dual_simplex(QLVOprob p, int *mode, int *status) {
    *status = 0;
    auto &ic = p->ca.icom;
    if (ic.nrow == 0 && (ic.probstatus & kStLoaded)) return solve_without_rows(p, status);
    if (ic.istate < 0 || ic.nrow <= 0 || !(ic.probstatus & kStLoaded)) {
        zq_Messaging_Raise(p, "dualdrv", __LINE__, 0, MSG_NOPROBLEMINPUT);
        *status = -1;
        return -1;
    }
    // The record follows the problem as it is now; the basis comes from the
    // status words.
    if (simplex_work_bind(p) != 0) {
        *status = -1;
        return -1;
    }
    SimplexWork *w = simplex_work(p);
    simplex_repair_basis_header(p);
    int64_t nonbasicEntries = 0;
    int32_t basicColumns = 0;
    for (int32_t j = w->kscol; j <= w->nseq; ++j) {
        if (w->mckey[j] & kVsBasic) ++basicColumns;
        else nonbasicEntries += w->col_count[j];
    }
    w->ps.nonbasic_column_entries = nonbasicEntries;
    ic.nbscol = basicColumns;
    if (dual_setup(p, *mode) != 0) {
        *status = -1;
        return -1;
    }
    DualCommon *d = w->dual;
    ic.algorithm = 2;
    ic.indual = 1;
    simplex_reset_iteration_state(p, mode);
    d->nRestart = 0;
    d->deferredLeave = 0;
    d->nPerturb = 0;
    d->doubt = 0;
    d->tieRand = static_cast<uint64_t>(ic.itcnt) + static_cast<uint64_t>(ic.nrow);
    p->ca.dcom.dpobj = 0.0;
    p->ca.dcom.davdense = 1.0;
    detimer_set_state(p->timer, 0, kTimerDual);
    const double cutoff = p->ca.dssv.cutoff;
    d->cutoff = cutoff;
    d->cutoffActive = *mode > 0 && *mode < 3 && cutoff != 0.0 && std::fabs(cutoff) < kNoCutoff;
    for (int32_t j = 1; j <= w->nseq; ++j) w->work_costs[j] = w->dcs[j];
    dual_set_fake_bounds(p);
    for (int32_t i = 1; i <= w->nrow; ++i) w->dual_weights[i] = 1.0;
    if (*mode > 0) dual_perturb_costs(p);
    int st = 0;
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        ic.istate = 1;
        dual_iterate(p, mode, &st);
        if (st < 0) break;
        if (ic.istate < 4) continue;
        // An optimum that sits on artificial bounds: widen them and go on, or
        // report the LP unbounded once they are as wide as they go.
        if (p->ca.ccom.qmstat != 'O' || !widen_fake_bounds(p)) break;
    }
    if (st < 0) *status = -1;
    dual_end_run(p, mode, final_duals);
    return *status;
}

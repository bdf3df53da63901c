// dualdrv: the dual simplex driver (see dualdrv.h).
#include "simplex/dualdrv.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/problem.h"
#include "msg/messaging.h"
#include "prob/probmatrix.h"
#include "simplex/dualinit.h"
#include "simplex/dualloop.h"
#include "simplex/dualpami.h"
#include "simplex/dualend.h"
#include "simplex/dualprice.h"
#include "simplex/simplex_run.h"
#include "solve/detimer.h"
#include "simplex/simplex_work.h"
#include "simplex/spxcore.h"
#include "params/ca_text.h"
#include "util/format.h"

namespace {
// A nonbasic variable at a side without a bound (lo, up: which of its own
// bounds are finite) moves to the other bound, or is held at 0 without one.
void place_at_own_side(SimplexWork *w, int32_t j, bool lo, bool up) {
    int32_t &k = w->mckey[j];
    if ((k & kVsAtUpper) && !up) {
        k &= ~kVsAtUpper;
        if (!lo) {
            k |= kVsAtValue;
            w->nonbasic_values[j] = 0.0;
        }
    } else if (!(k & kVsAtUpper) && !lo) {
        if (up) {
            k |= kVsAtUpper;
        } else {
            k |= kVsAtValue;
            w->nonbasic_values[j] = 0.0;
        }
    }
}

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

// Pricing choice under automatic DUALGRADIENT (-1).
constexpr int32_t kDseDefaultBudget = 120000;   // iteration budget of exact steepest edge
constexpr int32_t kDseShortBudget = 20000;      // budget of sparse, long-column shapes
constexpr int32_t kDseBudgetPerRatio = 40000;   // budget per unit of ROWS / COLS below 1
constexpr int32_t kLongColumn = 5;              // entries of a long column
constexpr int32_t kLongRowFactor = 50;          // a row longer than this many averages is long
// Share of the columns the column map may list before it is not worth it.
constexpr double kColumnMapShare = 0.9;
// Stall watch: non-improving passes before the failure exit, improving
// passes that take one back.
constexpr int32_t kStallLimit = 10;
constexpr int32_t kStallForgive = 9;
// Refactorisations that may find singular columns before the failure exit.
constexpr int32_t kSingularRefactorLimit = 10;
// Refactorisations without primal infeasibility before the loop ends, and
// the longer limit of DUALSTRATEGY bits 0x8, 0x10, 0x20.
constexpr int32_t kFeasibleRefactorLimit = 3;
constexpr int32_t kFeasibleRefactorLimitLong = 10;
// DUALSTRATEGY bits read by the driver.
constexpr int32_t kDsReleaseOnRefactor = 0x10;
constexpr int32_t kDsLongLoop = 0x38;
// PRESOLVESTATE bit: the basis is valid.
constexpr int32_t kStateBasisValid = 0x200;
// Automatic DUALGRADIENT keeps the factor touch counts out of the merit:
// measured on netlib they cost iterations (cycle 1490 -> 2656, greenbea
// 5493 -> 6406) and gained none; DUALGRADIENT 3 still asks for them.
constexpr bool kAutoTouchCounts = false;
// Fresh factorisations a reoptimisation ending 'U' gets before it reports 'N'.
constexpr int kReoptRetries = 5;
// With TEMPBOUNDS -1 the dual works with artificial bounds, not only on a
// dualised LP: measured on netlib they take 4.2 s where the auxiliary phase
// takes 5.3 s, with the same results; TEMPBOUNDS 0 asks for the auxiliary
// phase.
constexpr bool kArtificialByDefault = true;
// LPLOG value reserved for debugging.
constexpr int32_t kLogDebug = 4120396;

// The pricing method: ifste (exact dual steepest edge, else devex-type
// weights) and ifsse (factor touch counts in the merit) from DUALGRADIENT,
// with the automatic rules of -1 by the shape of the matrix and the
// iteration budget of exact steepest edge (dseIterBudget).
void choose_pricing(QLVOprob p, int mode, bool resumed, DualCommon *d) {
    SimplexWork *w = simplex_work(p);
    auto &ic = p->ca.icom;
    const int32_t g = p->ca.issv.ifdse;
    d->dseIterBudget = kDseDefaultBudget;
    if (g == 3) {
        ic.ifste = 0;
        ic.ifsse = 1;
        return;
    }
    if (g == 2) {
        ic.ifste = 1;
        ic.ifsse = 0;
        return;
    }
    // A reoptimisation, or a kept basis (one with basic columns: a slack
    // basis keeps nothing), starts close to the optimum: devex-type weights.
    // A run resumed after a limit goes on as the stopped one priced.
    if (std::abs(mode) > 2 || (p->ca.issv.keepbasis == 1 && ic.nbscol > 0 && !resumed)) {
        ic.ifste = 0;
        ic.ifsse = 0;
        return;
    }
    if (g != -1) {
        ic.ifste = g;
        ic.ifsse = g;
        return;
    }
    ic.ifste = 1;
    ic.ifsse = 1;
    const int64_t nrow = w->nrow, nc = w->nseq - w->kscol + 1, nz = w->nelem;
    if (nz < 3 * nc && nc < 5 * nrow) {
        int64_t k = 0;
        for (int32_t j = w->kscol; j <= w->nseq; ++j) k += w->col_count[j] > kLongColumn;
        if (10 * k < nrow) {
            ic.ifsse = 0;
            if (20 * k < nc) {
                if (15 * k < nrow) ic.ifste = 0;
                else d->dseIterBudget = kDseShortBudget;
            }
        }
    }
    const int64_t a = nrow > 0 ? nz / nrow : 0;
    if (2 * nc < 3 * nrow && nz < 4 * nrow) {
        bool longRow = false;
        for (int32_t i = 1; i <= w->nrow && !longRow; ++i) longRow = w->rw_count[i] > kLongRowFactor * a;
        if (!longRow) {
            ic.ifste = 0;
            ic.ifsse = 0;
        }
    }
    if (ic.ifste == 1) {
        bool regular = true;
        for (int32_t i = 1; i <= w->nrow && regular; ++i) regular = w->rw_count[i] >= a - 1 && w->rw_count[i] <= a + 1;
        if (regular) ic.ifste = 0;
    }
    int64_t nzo = nz;
    const int32_t iobj = ic.iobj;
    if (iobj >= 1 && iobj <= w->nrow) nzo -= w->rw_count[iobj];
    const int64_t cols = w->ncol;
    if (cols > 0 && 0.99 * static_cast<double>(nzo) < 2.0 * static_cast<double>(cols) && nrow < cols)
        d->dseIterBudget =
            static_cast<int32_t>((static_cast<double>(nrow) / static_cast<double>(cols) - 1.0) * kDseBudgetPerRatio);
    if (!kAutoTouchCounts) ic.ifsse = 0;
}

// The column map of the columns that are basic or not fixed, used by
// the reduced-cost and pivot-row computations when it leaves out at least a
// tenth of the columns.
void build_column_map(QLVOprob p) {
    SimplexWork *w = simplex_work(p);
    auto &ic = p->ca.icom;
    ic.ifdcolmap = 0;
    ic.ndcolmap = 0;
    int64_t rw = 0;
    for (int32_t i = 1; i <= w->nrow; ++i) rw += w->rw_count[i];
    ic.nelem_rwr = rw;
    int32_t n = 0;
    for (int32_t j = w->kscol; j <= w->nseq; ++j) {
        const int32_t k = w->mckey[j];
        if ((k & kVsBasic) || !(k & (kVsFixed | kVsWorkFixed))) w->column_map[++n] = j;
    }
    ic.ndcolmap = n;
    const int32_t nc = w->nseq - w->kscol + 1;
    if (static_cast<double>(n) < kColumnMapShare * nc) ic.ifdcolmap = 1;
}

// Variables held at a value (0x100) before the run: a row slack or column
// with a lower bound goes to its upper bound when it has one and its value
// lies above the middle of its bounds, else to its lower bound; one with
// only an upper bound goes there; a row slack without bounds becomes basic
// (the basis header is repaired afterwards and the basis no longer counts
// as valid); a free column stays at its value.
void settle_held_values(QLVOprob p) {
    SimplexWork *w = simplex_work(p);
    auto &ic = p->ca.icom;
    auto settle = [&](int32_t j, bool row) {
        int32_t &k = w->mckey[j];
        if ((k & kVsBasic) || !(k & kVsAtValue)) return;
        const bool lo = (k & kVsHlb) && w->dlbme[j] > -kInfinite;
        const bool up = (k & kVsHub) && w->dbdme[j] < kInfinite;
        if (lo) {
            k &= ~(kVsAtValue | kVsAtUpper);
            if (up && 2.0 * w->nonbasic_values[j] > w->dlbme[j] + w->dbdme[j]) k |= kVsAtUpper;
        } else if (up) {
            k = (k & ~kVsAtValue) | kVsAtUpper;
        } else if (row) {
            k = (k & ~(kVsAtValue | kVsAtUpper)) | kVsBasic;
            ic.probstatus &= ~kStateBasisValid;
        }
    };
    for (int32_t i = 1; i <= w->nrow; ++i) settle(i, true);
    for (int32_t j = w->kscol; j <= w->nseq; ++j) settle(j, false);
}

// CONCURRENTSELECTION of a dual run: "d", or the thread count and "d".
void note_selection(QLVOprob p, const DualCommon *d) {
    CaText *sel = &p->ca.ccom.concurrent_selection;
    if (catext_str(sel)[0] != '\0') return;
    if (d->nThreads > 1) {
        char text[32];
        zq_utils4c_snprintf(text, sizeof text, "%id", d->nThreads);
        catext_set(sel, text);
    } else {
        catext_set(sel, "d");
    }
}

// The failure exit leaves the costs and bounds as it found them.
void failure_exit(QLVOprob p) {
    SimplexWork *w = simplex_work(p);
    for (int32_t i = 1; i <= w->nrow; ++i) w->work_costs[i] = 0.0;
    for (int32_t j = w->kscol; j <= w->nseq; ++j) w->work_costs[j] = w->dcs[j];
    dual_remove_fake_bounds(p);
}

}  // namespace

// The stall watch over the objective at refactorisations, only without dual
// infeasibilities. True when the run must fail.
bool dual_stall_watch(QLVOprob p, DualCommon *d) {
    if (p->ca.icom.nnegdj > 0) return false;
    simplex_compute_objective(p);
    const double obj = p->ca.dcom.lpobjval;
    if (!d->stallWatch) {
        d->stallWatch = 1;
        d->stallCount = 0;
        d->stallImproving = 0;
        d->stallObj = obj;
        return false;
    }
    if ((obj - d->stallObj) * p->ca.dcom.objsense > 0.0) {
        d->stallImproving += 1;
        if (d->stallCount > kStallLimit) return true;
        if (d->stallImproving > kStallForgive) {
            d->stallImproving = 0;
            if (d->stallCount > 0) d->stallCount -= 1;
        }
        d->stallObj = obj;
        return false;
    }
    d->stallCount += 1;
    d->stallImproving = 0;
    if (d->stallCount > kStallLimit) return true;
    d->stallObj = obj;
    return false;
}

namespace {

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
    d->fakeHeld.clear();
    const double optTol = p->ca.dssv.optimalitytol;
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
        if (!lo && !up && std::fabs(w->dcs[j]) < optTol) {
            // A free column without cost keeps its own (infinite) bounds: it
            // is dual feasible at zero reduced cost, and a made-up bound
            // would only leave it resting at a made-up value.
            w->dvlb[j] = w->dlbme[j];
            w->dvub[j] = w->dbdme[j];
            k |= kVsFreeBit;
            if (!(k & (kVsBasic | kVsAtValue))) place_at_own_side(w, j, false, false);
            return;
        }
        d->fakeTouched[j] = 1;
        if (lo && up && w->dlbme[j] == w->dbdme[j]) k |= kVsWorkFixed;
        if (!lo && w->dvlb[j] > w->dvub[j]) w->dvlb[j] = w->dvub[j] - kDualFakeBound;
        if (!up && w->dvub[j] < w->dvlb[j]) w->dvub[j] = w->dvlb[j] + kDualFakeBound;
        k = (k | kVsHlb | kVsHub) & ~kVsFreeBit;
        if (!(k & kVsBasic) && (k & kVsAtValue) && !(lo && up)) {
            // Held at a made-up value by a stopped run: back at that bound.
            const double v = w->nonbasic_values[j];
            if (!up && v >= kDualFakeBound && v > w->dvlb[j]) {
                w->dvub[j] = v;
                k = (k & ~kVsAtValue) | kVsAtUpper;
            } else if (!lo && v <= -kDualFakeBound && v < w->dvub[j]) {
                w->dvlb[j] = v;
                k &= ~(kVsAtValue | kVsAtUpper);
            }
        }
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

void dual_set_own_bounds(QLVOprob p) {
    SimplexWork *w = simplex_work(p);
    w->dual->fakeTouched.assign(static_cast<size_t>(w->nseq) + 1, 0);
    auto set = [&](int32_t j) {
        int32_t &k = w->mckey[j];
        const bool lo = w->dlbme[j] > -kInfinite && (k & kVsHlb);
        const bool up = w->dbdme[j] < kInfinite && (k & kVsHub);
        k &= ~(kVsOwnLower | kVsOwnUpper | kVsWorkFixed | kVsFreeBit);
        if (lo) k |= kVsOwnLower;
        if (up) k |= kVsOwnUpper;
        if (lo && up && w->dlbme[j] == w->dbdme[j]) k |= kVsWorkFixed;
        if (!lo && !up) k |= kVsFreeBit;
        w->dvlb[j] = w->dlbme[j];
        w->dvub[j] = w->dbdme[j];
        if (k & (kVsBasic | kVsAtValue)) return;
        place_at_own_side(w, j, lo, up);
    };
    for (int32_t i = 1; i <= w->nrow; ++i) set(i);
    for (int32_t j = w->kscol; j <= w->nseq; ++j) set(j);
    p->ca.icom.fakebounds = 0;
}

namespace {
// Bound bits the auxiliary phase changes and gives back.
constexpr int32_t kAuxKeyBits = kVsFreeBit | kVsHlb | kVsHub | kVsWorkFixed | kVsOwnLower | kVsOwnUpper;

// Into the auxiliary problem: zero right-hand side, and bounds [-1, 1] for
// free variables, [0, 1] with only a lower bound, [-1, 0] with only an
// upper one, [0, 0] for boxed and fixed ones (they can always be made dual
// feasible by their bound and take no part). An optimal basis of it is dual
// feasible for the problem when one exists.
void enter_auxiliary(QLVOprob p) {
    SimplexWork *w = simplex_work(p);
    DualCommon *d = w->dual;
    const size_t n = static_cast<size_t>(w->nseq) + 1;
    d->auxLower.assign(n, 0.0);
    d->auxUpper.assign(n, 0.0);
    d->auxRhs.assign(static_cast<size_t>(w->nrow) + 1, 0.0);
    d->auxKeys.assign(n, 0);
    auto set = [&](int32_t j) {
        int32_t &k = w->mckey[j];
        d->auxKeys[j] = k & kAuxKeyBits;
        const bool lo = (k & kVsOwnLower) != 0, up = (k & kVsOwnUpper) != 0;
        double a = 0.0, b = 0.0;
        if (!lo && !up) {
            a = -1.0;
            b = 1.0;
        } else if (lo && !up) {
            b = 1.0;
        } else if (!lo && up) {
            a = -1.0;
        }
        d->auxLower[j] = a;
        d->auxUpper[j] = b;
        w->dvlb[j] = a;
        w->dvub[j] = b;
        k = (k & ~kAuxKeyBits) | kVsHlb | kVsHub | kVsOwnLower | kVsOwnUpper;
        if (a == b) k |= kVsWorkFixed;
        if (k & kVsAtValue) {
            // Held at a value: to the bound nearer it.
            k &= ~kVsAtValue;
            if (w->nonbasic_values[j] > 0.5 * (a + b)) k |= kVsAtUpper;
        }
    };
    for (int32_t i = 1; i <= w->nrow; ++i) set(i);
    for (int32_t j = w->kscol; j <= w->nseq; ++j) set(j);
    d->ownLower = w->dlbme;
    d->ownUpper = w->dbdme;
    d->ownRhs = w->rhs;
    w->dlbme = d->auxLower.data();
    w->dbdme = d->auxUpper.data();
    w->rhs = d->auxRhs.data();
    d->auxActive = 1;
}

// Back to the problem: its bounds, right-hand side and bound bits; a
// nonbasic variable at an auxiliary bound that is not its own goes to its
// own bound, or is held at 0 when it has none.
void leave_auxiliary(QLVOprob p) {
    SimplexWork *w = simplex_work(p);
    DualCommon *d = w->dual;
    if (!d || !d->auxActive) return;
    w->dlbme = d->ownLower;
    w->dbdme = d->ownUpper;
    w->rhs = d->ownRhs;
    d->auxActive = 0;
    auto reset = [&](int32_t j) {
        int32_t &k = w->mckey[j];
        k = (k & ~kAuxKeyBits) | d->auxKeys[j];
        w->dvlb[j] = w->dlbme[j];
        w->dvub[j] = w->dbdme[j];
        if (k & (kVsBasic | kVsAtValue)) return;
        place_at_own_side(w, j, (k & kVsOwnLower) != 0, (k & kVsOwnUpper) != 0);
    };
    for (int32_t i = 1; i <= w->nrow; ++i) reset(i);
    for (int32_t j = w->kscol; j <= w->nseq; ++j) reset(j);
}
}  // namespace

int dual_auxiliary_phase(QLVOprob p, int *mode) {
    SimplexWork *w = simplex_work(p);
    DualCommon *d = w->dual;
    auto &ic = p->ca.icom;
    // Dual infeasibilities the bounds cannot take away?
    basis_invert(p);
    if (w->lu.error_code != 0) return -1;
    dual_compute_duals(p);
    dual_compute_infeasibilities(p, 0);
    // The marks of the count are not kept in the status words.
    for (int32_t j = 1; j <= w->nseq; ++j) w->mckey[j] &= ~kVsDualInfeas;
    if (ic.nnegdj == 0) return 0;
    enter_auxiliary(p);
    const int32_t cutoff = d->cutoffActive;
    d->cutoffActive = 0;
    int st = 0;
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        ic.istate = 1;
        dual_iterate(p, mode, &st);
        if (st < 0 || ic.istate >= 4) break;
    }
    d->cutoffActive = cutoff;
    leave_auxiliary(p);
    if (st < 0) return -1;
    const char r = p->ca.ccom.qmstat;
    if (r == 'C' || r == 'Z') return 1;
    if (r != 'O') return -1;
    p->ca.ccom.qmstat = 'I';
    d->doubt = 0;
    d->settle = 0;
    d->nRefactorFeasible = 0;
    return 0;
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
                d->fakeHeld.push_back(j);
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

bool dual_move_off_fake_values(QLVOprob p) {
    SimplexWork *w = simplex_work(p);
    DualCommon *d = w->dual;
    if (!d || d->fakeHeld.empty()) return true;
    std::vector<int32_t> held;
    held.swap(d->fakeHeld);
    basis_invert(p);
    if (w->lu.error_code != 0) return false;
    simplex_recompute_primal(p);
    const double ptol = p->ca.dssv.pivottol, ftol = p->ca.dssv.feastol;
    DualVector &col = d->colVec;
    for (const int32_t j : held) {
        int32_t &k = w->mckey[j];
        if ((k & kVsBasic) || !(k & kVsAtValue)) continue;
        const bool lo = (k & kVsHlb) && w->dlbme[j] > -kInfinite;
        const bool up = (k & kVsHub) && w->dbdme[j] < kInfinite;
        const double v = w->nonbasic_values[j];
        const double target = lo ? w->dlbme[j] : up ? w->dbdme[j] : 0.0;
        const double dist = std::fabs(target - v), s = target > v ? 1.0 : -1.0;
        dual_vector_load_column(p, &col, j);
        int spike = 0;
        dual_ftran(p, &col, 0, &spike);
        const bool dense = col.mode == kWvDense;
        const int32_t n = dense ? w->nrow : col.nnz;
        auto row_at = [&](int32_t t) { return dense ? t : col.idx[t]; };
        // Two-pass ratio test over the basic values the move drives towards
        // a bound: the widest step within FEASTOL, then the largest pivot
        // among the rows that block within it.
        auto ratio = [&](int32_t i, double slack) {
            const double a = s * col.val[i];
            const int32_t b = w->basis_header[i];
            if (a > ptol && w->dlbme[b] > -kInfinite) return (w->basic_values[i] - w->dlbme[b] + slack) / a;
            if (a < -ptol && w->dbdme[b] < kInfinite) return (w->dbdme[b] - w->basic_values[i] + slack) / -a;
            return kInfinite;
        };
        double tmax = dist;
        for (int32_t t = 1; t <= n; ++t) tmax = std::min(tmax, ratio(row_at(t), ftol));
        int32_t r = 0;
        double best = 0.0;
        for (int32_t t = 1; t <= n; ++t) {
            const int32_t i = row_at(t);
            if (ratio(i, 0.0) <= tmax && std::fabs(col.val[i]) > best) {
                best = std::fabs(col.val[i]);
                r = i;
            }
        }
        const double theta = r ? std::max(0.0, ratio(r, 0.0)) : dist;
        for (int32_t t = 1; t <= n; ++t) {
            const int32_t i = row_at(t);
            if (i != r) w->basic_values[i] -= s * theta * col.val[i];
        }
        if (!r) {
            // Reaches its own value without a basis change.
            k &= ~(kVsAtValue | kVsAtUpper);
            if (lo) {
                // at its lower bound
            } else if (up) {
                k |= kVsAtUpper;
            } else {
                k |= kVsAtValue;
                w->nonbasic_values[j] = 0.0;
            }
            dual_vector_clear(p, &col);
            continue;
        }
        // The blocking basic variable leaves at the bound it reached.
        const int32_t out = w->basis_header[r];
        const bool toUpper = s * col.val[r] < 0.0;
        dual_vector_clear(p, &col);
        w->basic_values[r] = v + s * theta;
        w->basis_header[r] = j;
        k = (k & ~(kVsAtValue | kVsAtUpper)) | kVsBasic;
        int32_t &ko = w->mckey[out];
        ko &= ~(kVsBasic | kVsAtValue | kVsAtUpper);
        if (toUpper) ko |= kVsAtUpper;
        basis_invert(p);
        if (w->lu.error_code != 0) return false;
        simplex_recompute_primal(p);
    }
    return true;
}

int dual_simplex(QLVOprob p, int *mode, int *status) {
    SpxSection section(p, "Dual", kProfileDriver);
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
    // A run that goes on from the basis of one stopped by a limit ('Z'; 'C'
    // is reported as 'Z') keeps the stopped run's pricing and takes its
    // columns held at made-up values back to those bounds.
    const bool resumed = (p->ca.ccom.qmstat == 'Z' || p->ca.ccom.qmstat == 'C') && *mode > 0 && *mode < 3;
    settle_held_values(p);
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
    const auto &ss = p->ca.issv;
    // The row choice's tie-break draw: DUALTIEBREAK when it is set; the
    // automatic value (-1) leaves the choice the MIP search made.
    if (ss.dualtiebreak >= 0) ic.usedualtiebreak = ss.dualtiebreak;
    ic.algorithm = 2;
    ic.indual = 1;
    note_selection(p, d);
    simplex_reset_iteration_state(p, mode);
    d->nRestart = 0;
    d->deferredLeave = 0;
    d->nPerturb = 0;
    d->stallWatch = 0;
    d->stallCount = 0;
    d->stallEpisodes = 0;
    d->stallImproving = 0;
    d->nRefactorFeasible = 0;
    d->nSingularRefactor = 0;
    d->lenientFailures = 0;
    d->doubt = 0;
    d->settle = 0;
    d->needAux = 0;
    rand_seed(&d->tieRand, ic.itcnt + ic.nrow);
    rand_seed(&d->perturbRand, ic.nrow + ic.ncol);
    p->ca.dcom.dpobj = 0.0;
    p->ca.dcom.davdense = 1.0;
    ic.itrsav = ic.itcnt;
    ic.itsndv = 0;
    ic.ipetst = 0;
    w->ps.current_section = 1;
    detimer_set_state(p->timer, 0, kTimerDual);
    const double cutoff = p->ca.dssv.cutoff;
    d->cutoff = cutoff;
    d->cutoffActive = *mode > 0 && *mode < 3 && cutoff != 0.0 && std::fabs(cutoff) < kNoCutoff;
    for (int32_t j = 1; j <= w->nseq; ++j) w->work_costs[j] = w->dcs[j];
    // Artificial bounds (TEMPBOUNDS; -1: those of a dualised LP, and ours
    // too: see kArtificialByDefault), or the problem's own bounds with the
    // auxiliary phase for dual infeasibilities.
    const int32_t tb = p->ca.issv.tempbounds;
    ic.fakebounds = tb >= 0 ? (tb != 0) : (ic.dualprob != 0 || kArtificialByDefault);
    if (ic.fakebounds) dual_set_fake_bounds(p);
    else dual_set_own_bounds(p);
    choose_pricing(p, *mode, resumed && basicColumns > 0, d);
    d->weightsExact = ic.ifste;
    build_column_map(p);
    dual_reset_weights(p);
    if (*mode > 0) dual_perturb_costs(p);
    const int32_t strategy = ss.dualstrategy;
    const int32_t feasibleLimit = (strategy & kDsLongLoop) ? kFeasibleRefactorLimitLong : kFeasibleRefactorLimit;
    int st = 0;
    int reoptRetries = 0;
    bool failed = false;
    bool ended = false;  // the auxiliary phase ended the run ('C', 'Z')
    if (!ic.fakebounds) {
        const int aux = dual_auxiliary_phase(p, mode);
        if (aux < 0) failed = true;
        ended = aux > 0;
    }
    for (int pass = 0; pass < kMaxPasses && !failed && !ended; ++pass) {
        ic.istate = 1;
        const int32_t itersBefore = ic.itcnt;
        dual_iterate(p, mode, &st);
        if (st < 0) break;
        if (ic.istate >= 4 && std::abs(*mode) == 3 && p->ca.ccom.qmstat == 'U') {
            // A reoptimisation that ends dual infeasible right after a
            // factorisation reports 'N'; after iterations it looks again on
            // a fresh factorisation (a bounded number of times).
            if (ic.itsinv == 0 || ++reoptRetries > kReoptRetries) {
                p->ca.ccom.qmstat = 'N';
                break;
            }
            ic.istate = 3;
            continue;
        }
        if (ic.istate >= 4) {
            // An optimum that sits on artificial bounds: widen them and go on,
            // or report the LP unbounded once they are as wide as they go.
            if (p->ca.ccom.qmstat != 'O' || !widen_fake_bounds(p)) break;
            continue;
        }
        if (d->needAux) {
            d->needAux = 0;
            const int aux = dual_auxiliary_phase(p, mode);
            if (aux < 0) {
                failed = true;
                break;
            }
            if (aux > 0) break;
            continue;
        }
        // Another pass follows: its factorisation is this loop's refactorisation.
        if (ic.ninf == 0) d->nRefactorFeasible += 1;
        if ((strategy & kDsReleaseOnRefactor) && ic.itcnt > itersBefore) simplex_release_rejected(p);
        if (ic.nsing > 0 && ++d->nSingularRefactor > kSingularRefactorLimit) {
            failed = true;
            break;
        }
        if (dual_stall_watch(p, d)) {
            failed = true;
            break;
        }
        // Factors grown past five times the rows make the touch counts useless.
        if (ic.ifsse && w->factor && static_cast<int64_t>(w->factor->factor_size) > 5 * static_cast<int64_t>(w->nrow))
            ic.ifsse = 0;
        if (ic.itcnt == 0 && ss.lplog != 0 && std::abs(ss.lplog) != kLogDebug) {
            int stop = 0;
            simplex_iteration_log(p, 1, &stop);
            if (stop) {
                p->ca.ccom.qmstat = 'C';
                break;
            }
        }
        // Enough refactorisations without primal infeasibility: the next
        // final state of a pass is taken as it is (no refactorisation to
        // confirm it); the count stays for the end of the run.
        if (d->nRefactorFeasible >= feasibleLimit) d->settle = 1;
    }
    if (failed) {
        st = -1;
        if (ss.ifmsg) zq_Messaging_Raise(p, "dualdrv", __LINE__, 0, MSG_DUALFAILURE);
    }
    // Every failure leaves costs and bounds as they were found (the
    // artificial bounds too, whatever the mode).
    if (st < 0) failure_exit(p);
    // The artificial bounds of a reoptimisation do not outlive it either (the
    // end of the run keeps them, but the next run binds its record afresh and
    // sets its own); other modes leave them to the end of the run, which
    // looks for an optimum resting on them first.
    if (std::abs(*mode) == 3) dual_remove_fake_bounds(p);
    // The column map does not cover the fixed columns the final duals need.
    ic.ifdcolmap = 0;
    if (st < 0) *status = -1;
    dual_end_run(p, mode, final_duals);
    return *status;
}

// ppricon: the primal simplex driver and its pricing control (see ppricon.h).
#include "simplex/ppricon.h"

#include <algorithm>
#include <cmath>

#include "core/problem.h"
#include "msg/messaging.h"
#include "simplex/perturb.h"
#include "simplex/pricing_devex.h"
#include "simplex/pricing_partial.h"
#include "simplex/pricing_se.h"
#include "simplex/primiter.h"
#include "simplex/simplex_run.h"
#include "util/format.h"

namespace {

// Shape tests of the column-length scaling.
constexpr double kDenseColLo = 5, kDenseColHi = 15, kColRowMax = 7, kDenseRowLo = 10, kDenseRowHi = 30;
constexpr double kRowColLo = 0.3, kRowColHi = 0.9, kColDenseMin = 3.5;
// Devex price scale of a column: kDevexScaleA - kDevexScaleB / (count + 1).
constexpr double kDevexScaleA = 11.0, kDevexScaleB = 10.0;
// Automatic PPFACT by density (single-precision bounds).
constexpr float kPpfactBounds[] = {4.0f, 5.0f, 6.0f, 8.0f, 10.0f, 1e11f};
constexpr double kPpfactValues[] = {10.0, 5.0, 0.6, 0.5, 0.45, 0.35};
// Long run: pivots beyond this multiple of the problem's size.
constexpr int32_t kLongRunFactor = 3;
// Devex failure ratio that switches to steepest edge, and the share of the
// problem's size the devex run must have lasted.
constexpr double kDevexFailRatio = 0.01;
constexpr double kDevexMinShare = 0.1;
// Factor-size test weights.
constexpr double kLinvWeight = 50, kRowWeight = 200, kColWeight = 7, kElemWeight = 9;
// Passes a run may make before it is ended (each pass refactorises), per
// sequence and at least.
constexpr int64_t kMaxPassesPerSeq = 50;
constexpr int64_t kMaxPassesMin = 2000;
// The partial-versus-devex review: the share of sections a scan visits above
// which devex takes over, and per shape (columns c against rows r, from the
// top: c > above x r) the thresholds of the touched-row ratio b, of
// a + 0.2 b, of d = a + 0.1 b (a: list loss ratio) and of the transformed
// column's mean count over r; kNever disables a test.
constexpr double kSectionRatioMax = 0.2;
constexpr double kNever = 1e300;
struct ReviewRow {
    double above, b, ab, d, s;
};
constexpr size_t kReviewRows = 10;
constexpr ReviewRow kReviewFeasible[kReviewRows] = {
    {50, kNever, kNever, 0.99, kNever}, {30, kNever, kNever, 0.9, 0.9}, {10, 0.85, 0.85, kNever, 0.85},
    {8, 0.85, kNever, 0.8, 0.8},        {5, 0.7, kNever, 0.5, 0.7},     {4, 0.7, kNever, 0.4, 0.7},
    {3, 0.7, kNever, 0.35, 0.7},        {2, 0.7, kNever, 0.3, 0.65},    {1, 0.7, kNever, 0.25, 0.6},
    {0, 0.7, kNever, 0.2, 0.4}};
constexpr ReviewRow kReviewInfeasible[kReviewRows] = {
    {50, kNever, kNever, kNever, kNever}, {30, kNever, kNever, 0.95, 0.95}, {10, kNever, kNever, 0.95, 0.95},
    {8, kNever, kNever, 0.9, 0.9},        {5, kNever, kNever, 0.8, 0.85},   {4, 0.8, kNever, 0.7, 0.8},
    {3, 0.8, kNever, 0.6, 0.75},          {2, 0.8, kNever, 0.5, 0.7},       {1, 0.8, kNever, 0.45, 0.65},
    {0, 0.8, kNever, 0.4, 0.6}};
// Clean-up of an optimum: the optimality tolerance is multiplied by this,
// down to the floor.
constexpr double kCleanTolFactor = 0.01;
constexpr double kCleanTolFloor = 1e-9;
// Consecutive passes without a pivot after which a run ends ('Z').
constexpr int32_t kMaxIdlePasses = 50;
// PRIMALOPS bit: go back to partial pricing when devex finds many candidates.
constexpr int32_t kOpsBackToPartial = 0x8;
// Smallest partial-pricing section for that, and the work factor's step.
constexpr int32_t kPartialMinTarget = 150;
constexpr double kWorkFactorStep = 0.1;
// Size of a formatted log text.
constexpr size_t kMessageText = 256;

void set_price_scale(PrimalLp *lp, int32_t strategy) {
    PrimalPricing &ps = lp->ps;
    for (int32_t i = 1; i <= lp->nrow; ++i) ps.price_scale[i] = 1.0;
    for (int32_t j = lp->kscol; j <= lp->nseq; ++j) {
        const double c = lp->col_count[j];
        switch (strategy) {
            case kPriceDevex: ps.price_scale[j] = ps.use_price_scale ? kDevexScaleA - kDevexScaleB / (c + 1) : 1.0; break;
            case kPricePartial:
            case kPriceList:
                if (ps.use_price_scale) ps.price_scale[j] = c + 1;
                break;
            default: ps.price_scale[j] = 1.0; break;
        }
    }
}

int64_t factor_entries(const PrimalLp *lp) {
    return lp->factor ? static_cast<int64_t>(lp->factor->u_end) + lp->factor->back_size : 0;
}

// What the strategy review asks for before a pass.
enum class Review { Plain, Cleanup };

// Switches strategy when the choice is automatic (PRICINGALG 0); true when
// an allocation failed.
bool review_switch(PrimalLp *lp, int32_t s) { return pricing_switch(lp, s) != 0; }

// The strategy review before every pass (see ppricon.h); sets *failed after
// an allocation failure.
Review strategy_review(PrimalLp *lp, int32_t m, bool *failed) {
    PrimalPricing &ps = lp->ps;
    const int32_t A = lp->c.pricingalg;
    const double cols = lp->nseq - lp->kscol;
    *failed = false;
    if (!ps.long_run && m != kPrimalModePolish && ps.pivot_count > kLongRunFactor * (lp->nrow + cols)) ps.long_run = 1;
    enum { kStep5, kStep6, kStep7 } next;
    if (!ps.long_run && (lp->c.primalops & kOpsBackToPartial) && ps.target_size >= kPartialMinTarget &&
        ps.use_price_scale == 1) {
        if (A != 0)
            next = kStep6;
        else if (ps.strategy != kPriceDevex)
            next = kStep5;
        else {
            if (lp->nnegdj > std::max(10.0 * ps.target_size, 0.1 * lp->nrow + 0.1 * cols)) {
                if (review_switch(lp, kPricePartial)) {
                    *failed = true;
                    return Review::Plain;
                }
                ps.work_factor += kWorkFactorStep;
            }
            next = kStep6;
        }
    } else if (A != 0)
        next = kStep6;
    else if (ps.strategy == kPriceDevex)
        next = ps.long_run ? kStep7 : kStep6;
    else
        next = ps.long_run ? kStep7 : kStep5;
    bool switched = false;
    if (next == kStep5) {
        const double linv = static_cast<double>(factor_entries(lp));
        if (kLinvWeight * linv > (kRowWeight * lp->nrow + kColWeight * cols + kElemWeight * lp->nelem) * ps.work_factor) {
            if (ps.strategy == kPriceSteepest)
                next = kStep7;
            else {
                if (review_switch(lp, kPriceDevex)) {
                    *failed = true;
                    return Review::Plain;
                }
                switched = true;
            }
        } else
            return Review::Cleanup;
    }
    if (next == kStep7) {
        if (review_switch(lp, kPriceSteepest)) {
            *failed = true;
            return Review::Plain;
        }
        switched = true;
    }
    if (switched) {
        lp->lrowp = 0;
        pricing_clear_list(lp);
        if (ps.strategy != kPriceDevex) return Review::Cleanup;
    }
    // Devex check.
    if (ps.strategy != kPriceDevex) return Review::Cleanup;
    const double t = lp->itcnt - ps.devex_start_iteration;
    if (t > kDevexMinShare * (lp->nrow + cols + 1) && ps.devex_fail_count / t > kDevexFailRatio) {
        if (review_switch(lp, kPriceSteepest)) {
            *failed = true;
            return Review::Plain;
        }
        if (lp->c.ifmsg) {
            char text[kMessageText];
            zq_utils4c_snprintf(text, sizeof text, "Devex fail ratio: %f", ps.devex_fail_count / t);
            primal_raise(lp, "ppricon", MSG_DISPLAYCSTRING, text);
        }
    }
    return Review::Plain;
}

void run_passes(PrimalLp *lp, int32_t *mode) {
    const int32_t m = std::abs(*mode);
    PrimalPricing &ps = lp->ps;
    const int64_t max_passes = std::max<int64_t>(kMaxPassesMin, kMaxPassesPerSeq * (lp->nseq + 1));
    int32_t idle_passes = 0;
    lp->itstat &= ~kItstatMarksRestored;
    for (int64_t pass = 0;; ++pass) {
        const int32_t its = lp->itcnt;
        bool failed = false;
        const Review rv = strategy_review(lp, m, &failed);
        if (failed) {
            lp->error_code = 32;
            break;
        }
        int out = 0;
        primal_iterate(lp, mode, &out);
        if (rv == Review::Cleanup && ps.strategy != kPriceSteepest && (ps.strategy == kPriceDevex || lp->istate > 3)) {
            lp->lrowp = 0;
            pricing_clear_list(lp);
            zq_reset(lp);
        }
        if (out) {
            lp->error_code = 32;
            break;
        }
        if (lp->istate >= 4 && !primal_phase_end_marks(lp, m)) break;  // bound marks once after a phase
        idle_passes = lp->itcnt == its ? idle_passes + 1 : 0;
        if (pass >= max_passes || idle_passes > kMaxIdlePasses) {
            // The pass budget bounds a run that cannot settle.
            lp->qmstat = 'Z';
            lp->istate = 4;
            break;
        }
        basis_invert(lp);
        if (lp->error_code) break;
        simplex_recompute_primal(lp);
        simplex_mark_primal_infeasibilities(lp);
    }
}

}  // namespace

int32_t pricing_use_scale(int32_t primalops, int32_t nrow, int32_t ncol, int64_t nelem) {
    const int32_t v = primalops & 3;
    if (v == 1) return 1;
    if (v == 2) return 0;
    const double r = std::max(nrow, 1), c = std::max(ncol, 1), e = nelem >= 2 ? static_cast<double>(nelem) : 1.0;
    return ((kDenseColLo <= e / c && e / c <= kDenseColHi && c / r <= kColRowMax && kDenseRowLo <= e / r &&
             e / r <= kDenseRowHi) ||
            (kRowColLo <= r / c && r / c <= kRowColHi && e / c >= kColDenseMin))
               ? 1
               : 0;
}

double pricing_auto_ppfact(int64_t nelem, int32_t n, double current) {
    const double d = n < 0 ? static_cast<double>(nelem) : static_cast<double>(nelem) / (n + 1);
    for (size_t k = 0; k < sizeof kPpfactBounds / sizeof kPpfactBounds[0]; ++k)
        if (d <= static_cast<double>(kPpfactBounds[k])) return kPpfactValues[k];
    return current;
}

void pricing_clear_list(PrimalLp *lp) {
    for (int32_t p = 1; p <= lp->ps.list_count; ++p) {
        const int32_t j = lp->candidate_list[p];
        if (j > 0 && j <= lp->nseq) lp->mckey[j] &= ~kStListed;
    }
    lp->ps.list_count = 0;
    lp->ps.heap_size = 0;
}

int pricing_switch(PrimalLp *lp, int32_t strategy) {
    PrimalPricing &ps = lp->ps;
    if (strategy == ps.strategy) return 0;
    if (strategy == kPriceUnset) {
        ps.strategy = kPriceUnset;
        return 0;
    }
    if (lp->c.pricingalg != 0 && ps.strategy != kPriceUnset) return 0;
    if (strategy == -1) return 0;
    ps.se_update_pending = 0;
    pricing_clear_list(lp);
    switch (strategy) {
        case kPriceDevex:
            ps.strategy = kPriceDevex;
            ps.weight_flags &= ~1u;
            zq_reset(lp);
            ps.devex_start_iteration = lp->itcnt;
            ps.devex_fail_count = 0;
            break;
        case kPricePartial:
        case kPriceList:
            for (int32_t s = 1; s <= lp->nseq; ++s) lp->primal_weights[s] = 1.0;
            ps.weight_flags &= ~1u;  // the reset state belongs to devex
            break;
        case kPriceSteepest:
            ps.weight_flags &= ~1u;
            ps.se_error_count = 1;
            steepest_edge_allocate(lp);
            break;
        default: break;
    }
    ps.strategy = strategy;
    set_price_scale(lp, strategy);
    return 0;
}

void pricing_review(PrimalLp *lp) {
    if (lp->c.pricingalg < 0) return;
    pricing_switch(lp, kPricePartial);
    const double c = lp->nseq - lp->kscol, r = lp->nrow;
    if (2 * c < 3 * r && lp->ipetst) pricing_switch(lp, kPriceDevex);
    if (lp->ps.section_ratio > kSectionRatioMax) pricing_switch(lp, kPriceDevex);
    const double b = lp->ps.row_touch_ratio, a = lp->ps.list_loss_ratio, d = a + 0.1 * b,
                 sc = lp->ps.avg_column_count;
    const ReviewRow *rows = lp->ninf == 0 ? kReviewFeasible : kReviewInfeasible;
    for (size_t k = 0; k < kReviewRows; ++k) {
        const ReviewRow &w = rows[k];
        if (!(c > w.above * r) && w.above > 0) continue;
        if (b > w.b || a + 0.2 * b > w.ab || d > w.d || sc > w.s * r) pricing_switch(lp, kPriceDevex);
        break;
    }
}

int pricing_setup(PrimalLp *lp) {
    PrimalPricing &ps = lp->ps;
    const int32_t ncol = lp->nseq - lp->kscol + 1;
    ps.use_price_scale = pricing_use_scale(lp->c.primalops, lp->nrow, ncol, lp->nelem);
    partial_pricing_setup(lp);
    lp->c.ppfact = pricing_auto_ppfact(lp->nelem, lp->nseq - lp->kscol, lp->c.ppfact);
    ps.partial_cost = ps.list_cost = ps.avg_candidates = ps.avg_touched = 0.0;
    ps.heap_mode = 1;
    ps.nonbasic_column_entries = lp->nelem;
    for (int32_t i = 1; i <= lp->nrow; ++i)
        if (lp->basis_header[i] >= lp->kscol) ps.nonbasic_column_entries -= lp->col_count[lp->basis_header[i]];
    double sl = 0.0;
    for (int32_t i = 1; i <= lp->nrow; ++i)
        if (lp->row_count[i] > 0) sl += std::log(static_cast<double>(lp->row_count[i]));
    ps.list_cost_factor = std::exp(sl / (lp->nrow + 1));
    const int32_t a = lp->c.pricingalg;
    int rc = 0;
    if (a == 2) {
        rc = pricing_switch(lp, kPriceSteepest);
        ps.se_unit_start = 0;
    } else if (a >= 3) {
        rc = pricing_switch(lp, kPriceSteepest);
        ps.se_unit_start = 1;
    } else if (a == 1)
        rc = pricing_switch(lp, kPriceDevex);
    else if (a == -2) {
        rc = pricing_switch(lp, kPriceList);
        pricing_clear_list(lp);
    } else
        rc = pricing_switch(lp, kPricePartial);
    ps.current_section = 1;
    ps.list_count = 0;
    return rc;
}

void simplex_reset_iteration_state(PrimalLp *lp, const int32_t *mode) {
    lp->unable_to_remove_shift = 0;
    lp->final_retries = 0;
    lp->istate = 1;
    lp->ifshft = 3;
    lp->ishift = 0;
    lp->ltsinv = 0;
    if (*mode > 0) {
        lp->itrsh = -lp->c.ishfmx;
        lp->ishsav = 99999999;
        lp->dinfsv = kPlusInf;
        lp->nshift = 0;
    }
    // The big-M phase 1 follows BIGMMETHOD when the caller has set it.
    if (lp->owner && simplex_control_set_by_user(lp->owner, "BIGMMETHOD"))
        lp->iubigm = lp->owner->ca.issv.bigmmethod;
    // Every run restores the tolerances it may tighten (a clean-up run too).
    lp->ztlzes = lp->c.feastol;
    lp->zptrbs = lp->c.zpetrb;
    if (*mode > 0) lp->dtolri = lp->c.markowitztol;
    lp->ps.stall_count = 0;
    lp->ps.best_suminf = lp->ps.best_objective = kPlusInf;
    lp->ps.pivot_count = 0;
    lp->ps.reject_pause = 0;
    simplex_release_rejected(lp);
    lp->jout = lp->jcolp = lp->ifinub = lp->nnegdj = 0;
    lp->lrowp = lp->ifpiv = 0;
    lp->qmstat = 'I';
    lp->iterop_last_iteration = lp->itcnt - 1;
    lp->ninf = 1;
    lp->nreset = 0;
    lp->ddjin = 0.0;
    lp->dpetrb = lp->c.perturb;
    lp->dptrbd = 0.0;
    lp->nstick = 0;
    lp->lbscol = 0;
    lp->ztolrp = lp->c.relpivottol;
}

void simplex_finish_run(PrimalLp *lp, const int32_t *mode) {
    (void)mode;
    if (lp->ifsndj) {
        lp->ps.reject_pause = 0;
        simplex_release_rejected(lp);
    }
    lp->ifinvt = 0;
    simplex_compute_objective(lp);
    lp->ifshft = 0;
    lp->c.feastol = lp->ztlzes;
    lp->c.zpetrb = lp->zptrbs;
    lp->c.keepbasis = 1;
}

void primal_run(PrimalLp *lp, int32_t *mode) {
    const int32_t m = std::abs(*mode);
    PrimalPricing &ps = lp->ps;
    lp->error_code = 0;
    lp->run_mode = *mode;
    ps.weight_flags = 0;
    ps.pivot_row_ready = 0;
    ps.pivot_row_count = 0;
    ps.section_ratio = ps.list_loss_ratio = ps.row_touch_ratio = ps.avg_column_count = 0.0;
    ps.work_factor = 1.0;
    ps.long_run = 0;
    ps.se_unit_start = 0;
    ps.se_update_pending = 0;
    ps.se_weight_cap = 1e10;
    pricing_switch(lp, kPriceUnset);
    if (lp->istate <= 0) {
        lp->error_code = 32;
        return;
    }
    const double saved_feastol = lp->c.feastol, saved_zpetrb = lp->c.zpetrb;
    lp->bigmmx = 5.0 * lp->c.bigm;
    if (pricing_setup(lp)) {
        lp->error_code = 32;
        return;
    }
    lp->ifinvt = 1;
    lp->indual = 0;
    simplex_reset_iteration_state(lp, mode);
    zq_reset(lp);
    rand_seed(lp, static_cast<int64_t>(lp->itcnt) + lp->nrow);
    if (*mode > 0 && lp->ipetst == 0 && m != kPrimalModePolish) {
        const double keep = lp->c.zpetrb;
        lp->c.zpetrb = 0.0;
        if (std::fabs(lp->dpetrb) > lp->c.etatol)
            simplex_perturb_columns(lp);
        lp->dpetrb = 0.0;
        lp->c.zpetrb = keep;
    }
    simplex_repair_basis_header(lp);
    basis_invert(lp);
    if (lp->error_code) goto finish_tolerances;
    simplex_recompute_primal(lp);
    if (std::isnan(lp->lpobjval)) {
        primal_slack_basis(lp);
        simplex_repair_basis_header(lp);
        basis_invert(lp);
        if (lp->error_code) goto finish_tolerances;
        simplex_recompute_primal(lp);
    }
    simplex_mark_primal_infeasibilities(lp);
    lp->objective_start = lp->lpobjval;
    run_passes(lp, mode);
    if (lp->qmstat == 'O' && !lp->error_code && m != kPrimalModePolish && lp->c.optimalitytol > kCleanTolFloor) {
        // Clean-up: the optimum is confirmed under a tighter optimality
        // tolerance from the basis just found (unscaled data leaves dual
        // infeasibilities of OPTIMALITYTOL worth a visible objective error).
        const double keep = lp->c.optimalitytol;
        lp->c.optimalitytol = std::max(kCleanTolFloor, keep * kCleanTolFactor);
        lp->istate = 2;
        lp->qmstat = 'I';
        run_passes(lp, mode);
        lp->c.optimalitytol = keep;
    }
    ps.reject_pause = 0;
    if (!lp->error_code && lp->itcnt > lp->iterop_last_iteration) {
        int stop = 0;
        primal_iteration_log(lp, 1, &stop);  // the final line
    }
    simplex_finish_run(lp, mode);
finish_tolerances:
    // A run never leaves its tightened tolerances behind.
    lp->c.feastol = saved_feastol;
    lp->c.zpetrb = saved_zpetrb;
    pricing_clear_list(lp);
}

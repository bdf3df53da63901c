// The primal's kernels on small views: the ratio test, the pricing set-up
// tables, the candidate rule, the devex reference framework, the perturbation
// and the primal step.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "simplex/chuzr.h"
#include "simplex/perturb.h"
#include "simplex/ppricon.h"
#include "simplex/pricing_devex.h"
#include "simplex/pricing_partial.h"
#include "simplex/pricing_se.h"
#include "simplex/primal.h"
#include "simplex/primstep.h"

namespace {

// n 'L' rows (slacks >= 0) and one column per row with entry 1 on its row;
// columns in [0, ub]. Slack basis.
struct View {
    PrimalLp lp;
    explicit View(int n, double ub = kPlusInf, const char *types = nullptr) {
        std::vector<char> t(n, 'L');
        if (types)
            for (int i = 0; i < n; ++i) t[i] = types[i];
        std::vector<double> rhs(n, 1.0), obj(n, -1.0), lb(n, 0.0), u(n, ub), val(n, 1.0);
        std::vector<int64_t> start(n + 1);
        std::vector<int32_t> ind(n);
        for (int i = 0; i <= n; ++i) start[i] = i;
        for (int i = 0; i < n; ++i) ind[i] = i;
        primal_lp_init(&lp, n, n, t.data(), rhs.data(), nullptr, obj.data(), start.data(), ind.data(), val.data(),
                       lb.data(), u.data());
        lp.ninf = 0;
        lp.ifshft = 3;
        lp.ztolrp = lp.c.relpivottol;
    }
    ~View() { primal_lp_free(&lp); }
    // Runs chuzr for entering column c (1-based) on the listed alpha entries.
    int Chuzr(int c, const std::vector<std::pair<int, double>> &entries) {
        std::vector<double> alpha(lp.nrow + 1, 0.0);
        std::vector<int32_t> idx(lp.nrow + 2, 0);
        int n = 0;
        for (auto &e : entries) {
            alpha[e.first] = e.second;
            idx[++n] = e.first;
        }
        lp.jcolp = lp.kscol + c - 1;
        int out = 0;
        chuzr(&lp, alpha.data(), idx.data(), n, 0.0, &out);
        return out;
    }
};

TEST(PrimalChuzr, EmptyColumnFlipsOrIsUnbounded) {
    struct Case {
        double ub;
        int irowp;
        double dtheta;
    };
    const Case cases[] = {{5.0, -1, 5.0}, {kPlusInf, 0, kPlusInf}};
    for (const Case &c : cases) {
        View v(2, c.ub);
        EXPECT_EQ(v.Chuzr(1, {}), 0);
        EXPECT_EQ(v.lp.irowp, c.irowp) << c.ub;
        EXPECT_EQ(v.lp.dtheta, c.dtheta) << c.ub;
        if (c.irowp == -1) {
            EXPECT_EQ(v.lp.ifouub, 1);
        }
    }
}

TEST(PrimalChuzr, FreeBasicNeverBlocks) {
    View v(2, kPlusInf, "NL");
    v.lp.basic_values[1] = 0.0;
    EXPECT_EQ(v.Chuzr(1, {{1, 1e6}}), 0);
    EXPECT_EQ(v.lp.irowp, 0);
}

TEST(PrimalChuzr, HarrisChoiceTable) {
    struct Case {
        double x1, a1, x2, a2;
        int row;
    };
    const Case cases[] = {
        {1.0, 1.0, 1.0 + 5e-7, 1.0, 1},  // equal pivots: the smaller ratio
        {1.0, 1.0, 1.0, 1.0, 1},         // equal ratios too: the earlier entry
        {1.0, 1.0, 2.0 + 1e-7, 2.0, 2},  // within the Harris bound: the larger pivot
        {1.0, 1.0, 3.0, 2.0, 1},         // beyond it: the blocking row
    };
    for (const Case &c : cases) {
        View v(2);
        v.lp.basic_values[1] = c.x1;
        v.lp.basic_values[2] = c.x2;
        EXPECT_EQ(v.Chuzr(1, {{1, c.a1}, {2, c.a2}}), 0);
        EXPECT_EQ(v.lp.irowp, c.row) << c.x2;
        EXPECT_EQ(v.lp.ifouub, 0);
    }
}

TEST(PrimalChuzr, PivotToleranceFollowsTheFactorAge) {
    struct Case {
        int itsinv;
        double factor;
    };
    const Case cases[] = {{0, 0.01}, {1, 0.01}, {2, 1.0}, {75, 1.0}, {76, 10.0}};
    for (const Case &c : cases) {
        View v(2);
        v.lp.itsinv = c.itsinv;
        v.lp.basic_values[1] = 1.0;
        v.Chuzr(1, {{1, 2.0}});
        EXPECT_DOUBLE_EQ(v.lp.ps.pivot_tolerance, 2.0 * v.lp.c.relpivottol * c.factor) << c.itsinv;
    }
}

TEST(PrimalChuzr, TinyPivotRejectedUnlessTheRelativeToleranceIsZero) {
    for (double rel : {1e-6, 0.0}) {
        View v(2);
        v.lp.ztolrp = rel;
        v.lp.basic_values[1] = 0.0;
        // Row 1 blocks at once with a tiny pivot; row 2 moves away (no upper bound).
        const int out = v.Chuzr(1, {{1, 1e-9}, {2, -1.0}});
        if (rel > 0) {
            EXPECT_EQ(out, kChuzrFailed);
        } else {
            EXPECT_EQ(out, 0);
            EXPECT_EQ(v.lp.irowp, 1);
        }
    }
}

TEST(PrimalChuzr, NegativeStepIsShiftedAway) {
    View v(1);
    v.lp.basic_values[1] = -5e-7;  // below its lower bound 0 within the tolerance
    EXPECT_EQ(v.Chuzr(1, {{1, 1.0}}), 0);
    EXPECT_EQ(v.lp.irowp, 1);
    EXPECT_EQ(v.lp.dtheta, 0.0);
    EXPECT_EQ(v.lp.ishift, 1);
    EXPECT_EQ(v.lp.basic_values[1], 0.0);
    EXPECT_DOUBLE_EQ(v.lp.rhs[1], 1.0 + 5e-7);
}

TEST(PrimalChuzr, PhaseOneTakesTheBreakpointThatRestoresFeasibility) {
    View v(2);
    v.lp.basic_values[1] = -2.0;  // below its lower bound
    v.lp.basic_values[2] = 5.0;
    simplex_mark_primal_infeasibilities(&v.lp);
    ASSERT_EQ(v.lp.ninf, 1);
    EXPECT_EQ(v.Chuzr(1, {{1, -1.0}, {2, 1.0}}), 0);
    EXPECT_EQ(v.lp.irowp, 1);
    EXPECT_EQ(v.lp.ifouub, 0);
    EXPECT_NEAR(v.lp.dtheta, 2.0, 1e-12);
}

TEST(PrimalPricingSetup, SectionTable) {
    struct Case {
        int32_t n;  // columns - 1
        double ppfactor;
        int32_t target, sections;
    };
    const Case cases[] = {{98, 1.0, 5, 19},          {98, 0.0, 2, 49},
                          {499, 1.0, 10, 49},        {100000000, 1.0, 250, 400000},
                          {100000000, 100.0, 4999, 20004}, {30000, 1.0, 250, 120}};
    for (const Case &c : cases) {
        PrimalLp lp;
        lp.nrow = 1;
        lp.kscol = 2;
        lp.nseq = lp.kscol + c.n;
        lp.c.ppfactor = c.ppfactor;
        partial_pricing_setup(&lp);
        EXPECT_EQ(lp.ps.target_size, c.target) << c.n << " " << c.ppfactor;
        EXPECT_EQ(lp.ps.section_count, c.sections) << c.n << " " << c.ppfactor;
        EXPECT_EQ(lp.ps.list_capacity, lp.nseq);
    }
}

TEST(PrimalPricingSetup, AutomaticPpfactAndColumnScaling) {
    struct Case {
        int64_t nelem;
        int32_t n;
        double expect;
    };
    const Case cases[] = {{40, 9, 10.0}, {45, 9, 5.0}, {60, 9, 0.6}, {80, 9, 0.5}, {100, 9, 0.45}, {200, 9, 0.35}};
    for (const Case &c : cases) EXPECT_EQ(pricing_auto_ppfact(c.nelem, c.n, -1.0), c.expect) << c.nelem;
    EXPECT_EQ(pricing_auto_ppfact(int64_t{2000000000000}, 0, 0.123), 0.123);
    EXPECT_EQ(pricing_use_scale(1, 10, 10, 10), 1);
    EXPECT_EQ(pricing_use_scale(2, 10, 80, 800), 0);
    EXPECT_EQ(pricing_use_scale(-1, 10, 30, 300), 1);  // 10 per column, 3 columns and 30 entries per row
    EXPECT_EQ(pricing_use_scale(-1, 10, 10, 10), 0);
}

TEST(PrimalPricing, CandidateRuleAtTheTolerance) {
    const double tol = 1e-6;
    struct Case {
        int32_t status;
        double d, v;
    };
    const Case cases[] = {{kStAtUpper, tol, -tol},  {0, -tol, 0.0},          {0, -2 * tol, -2 * tol},
                          {kStAtValue, 3 * tol, -3 * tol}, {0, 3 * tol, 0.0}, {kStAtUpper, -5 * tol, 0.0}};
    for (const Case &c : cases) EXPECT_EQ(price_candidate_value(c.status, c.d, tol), c.v) << c.status << " " << c.d;
}

TEST(PrimalPricing, SwitchAndReset) {
    View v(3);
    PrimalLp &lp = v.lp;
    lp.ps.strategy = kPriceUnset;
    lp.c.pricingalg = 0;
    EXPECT_EQ(pricing_switch(&lp, -1), 0);
    EXPECT_EQ(lp.ps.strategy, kPriceUnset);
    ASSERT_EQ(pricing_switch(&lp, kPriceDevex), 0);
    const int32_t resets = lp.nreset;
    lp.primal_weights[2] = 7.0;
    lp.ps.weight_flags = 0;
    zq_reset(&lp);
    zq_reset(&lp);
    EXPECT_EQ(lp.nreset, resets + 1);
    EXPECT_EQ(lp.primal_weights[2], 1.0);
    // Under another strategy a reset counts but keeps the weights.
    ASSERT_EQ(pricing_switch(&lp, kPricePartial), 0);
    lp.primal_weights[2] = 7.0;
    zq_reset(&lp);
    zq_reset(&lp);
    EXPECT_EQ(lp.nreset, resets + 3);
    EXPECT_EQ(lp.primal_weights[2], 7.0);
    // A fixed PRICINGALG chooses once per run.
    lp.c.pricingalg = 1;
    EXPECT_EQ(pricing_switch(&lp, kPriceSteepest), 0);
    EXPECT_EQ(lp.ps.strategy, kPricePartial);
}

TEST(PrimalPricing, DevexEnteringWeight) {
    View v(3, kPlusInf, "LNL");
    PrimalLp &lp = v.lp;
    pricing_switch(&lp, kPriceDevex);
    // Entries only in a free row: the weight is 1.
    lp.mrkey[2] |= kRkFreeRow;
    simplex_load_column(&lp, 2);
    lp.jcolp = lp.kscol;
    lp.primal_weights[lp.jcolp] = lp.c.ztolmn * 1.0;  // exactly the limit: no failure
    devex_entering_weight(&lp);
    EXPECT_EQ(lp.dphsfq, 1.0);
    EXPECT_EQ(lp.ps.devex_fail_count, 0);
    lp.primal_weights[lp.jcolp] = lp.c.ztolmn * 1.0 + 1e-9;
    devex_entering_weight(&lp);
    EXPECT_EQ(lp.ps.devex_fail_count, 1);
    EXPECT_EQ(lp.primal_weights[lp.jcolp], 1.0);
}

TEST(PrimalPerturb, RepeatableAndSized) {
    std::vector<double> first;
    for (int k = 0; k < 2; ++k) {
        View v(3, kPlusInf, "LEL");
        rand_seed(&v.lp, 42);
        v.lp.dpetrb = 0.0;
        v.lp.c.zpetrb = 1e-3;
        simplex_perturb_columns(&v.lp);
        std::vector<double> moved(v.lp.rhs.begin() + 1, v.lp.rhs.begin() + 4);
        for (int i = 0; i < 3; ++i) {
            const double amount = v.lp.rhs_stored[i + 1] - moved[i];
            const double cap = (i == 1) ? 1.001e-3 : 1.1e-3;  // the fixed row moves less
            EXPECT_GE(amount, 1e-3) << i;
            EXPECT_LE(amount, cap) << i;
        }
        if (k == 0)
            first = moved;
        else
            EXPECT_EQ(first, moved);
        EXPECT_EQ(v.lp.ipetst, 1);
        EXPECT_EQ(v.lp.ifinvt, 1);
    }
}

TEST(PrimalPerturb, MidpointGoesUpAndRemovalRestores) {
    View v(1, 2.0, "R");
    v.lp.dbdme[1] = 2.0;  // slack in [0, 2]
    basis_invert(&v.lp);
    simplex_recompute_primal(&v.lp);
    v.lp.basic_values[1] = 1.0;  // the midpoint
    v.lp.dpetrb = 0.0;
    simplex_perturb_basics(&v.lp);
    EXPECT_GT(v.lp.rhs[1], v.lp.rhs_stored[1]);
    v.lp.nshift = 0;
    simplex_remove_perturbation(&v.lp);
    EXPECT_EQ(v.lp.rhs[1], v.lp.rhs_stored[1]);
    EXPECT_EQ(v.lp.ipetst, 0);
    EXPECT_EQ(v.lp.dptrbd, 0.0);
    EXPECT_EQ(v.lp.nshift, 1);
}

TEST(PrimalStep, SmallViolationsAreKeptOrShifted) {
    struct Case {
        double below;  // how far the step pushes the basic value under its lower bound, in FEASTOL
        int32_t marks;
        int32_t shifts;
        double value;  // resulting value, in FEASTOL below the bound
    };
    const Case cases[] = {{0.5, 0, 0, 0.5}, {1.02, 0, 1, 1.0}, {3.0, kRkBelow, 0, 3.0}};
    for (const Case &c : cases) {
        View v(2);
        PrimalLp &lp = v.lp;
        basis_invert(&lp);
        simplex_recompute_primal(&lp);
        simplex_mark_primal_infeasibilities(&lp);
        lp.ps.strategy = kPriceDevex;
        lp.ipetst = -1;  // no shifting toward the bound itself
        const double tol = lp.c.feastol;
        // Column 1 enters and flips over its range [0, 1]; row 1's slack drops.
        simplex_load_column(&lp, lp.kscol);
        lp.y[1] = (1.0 + c.below * tol) / 1.0;
        lp.jcolp = lp.kscol;
        lp.dbdme[lp.kscol] = 1.0;
        lp.mckey[lp.kscol] |= kStHasUpper;
        lp.irowp = -1;
        lp.ifinub = 0;
        primal_take_step(&lp);
        EXPECT_EQ(lp.mrkey[1] & kRkMarks, c.marks) << c.below;
        EXPECT_EQ(lp.ishift, c.shifts) << c.below;
        EXPECT_NEAR(lp.basic_values[1], -c.value * tol, 1e-15) << c.below;
    }
}

}  // namespace

namespace {

// nrow 'L' rows and ncol columns with one entry each.
void Wide(PrimalLp &lp, int nrow, int ncol) {
    std::vector<char> t(nrow, 'L');
    std::vector<double> rhs(nrow, 1.0), obj(ncol, 1.0), lb(ncol, 0.0), ub(ncol, kPlusInf), val(ncol, 1.0);
    std::vector<int64_t> start(ncol + 1);
    std::vector<int32_t> ind(ncol);
    for (int j = 0; j <= ncol; ++j) start[j] = j;
    for (int j = 0; j < ncol; ++j) ind[j] = j % nrow;
    primal_lp_init(&lp, nrow, ncol, t.data(), rhs.data(), nullptr, obj.data(), start.data(), ind.data(), val.data(),
                   lb.data(), ub.data());
}

TEST(PrimalPricing, PartialReviewByShape) {
    struct Case {
        int ncol;  // against 10 rows
        int ninf, alg;
        double section, loss, touch, avgcol;
        int32_t strategy;
    };
    const Case cases[] = {
        {601, 0, 0, 0.0, 0.995, 0.0, 0.0, kPriceDevex},    // c > 50 r: d above 0.99
        {601, 0, 0, 0.0, 0.98, 0.0, 0.0, kPricePartial},   // below it
        {601, 1, 0, 0.0, 0.999, 0.99, 9.9, kPricePartial}, // infeasible and very wide: never
        {6, 0, 0, 0.0, 0.0, 0.0, 5.0, kPriceDevex},        // c <= r: s above 0.4 r
        {6, 0, 0, 0.0, 0.0, 0.0, 3.0, kPricePartial},
        {41, 1, 0, 0.0, 0.0, 0.81, 0.0, kPriceDevex},      // 4r < c <= 5r infeasible: b above 0.8
        {201, 0, 0, 0.3, 0.0, 0.0, 0.0, kPriceDevex},      // most sections scanned
        {6, 0, -1, 0.0, 0.0, 0.0, 9.0, kPricePartial},     // a fixed strategy is kept
    };
    for (const Case &c : cases) {
        PrimalLp lp;
        Wide(lp, 10, c.ncol);
        lp.c.pricingalg = c.alg;
        lp.ps.strategy = kPriceUnset;
        pricing_switch(&lp, kPricePartial);
        lp.ninf = c.ninf;
        lp.ps.section_ratio = c.section;
        lp.ps.list_loss_ratio = c.loss;
        lp.ps.row_touch_ratio = c.touch;
        lp.ps.avg_column_count = c.avgcol;
        pricing_review(&lp);
        EXPECT_EQ(lp.ps.strategy, c.strategy) << c.ncol << " " << c.ninf << " " << c.loss << " " << c.avgcol;
        primal_lp_free(&lp);
    }
}

}  // namespace

namespace {

TEST(PrimalPricing, SteepestEdgeResetWithoutFiniteTolerance) {
    struct Case {
        int nrow, ncol;
        bool invert;
        int32_t expect;  // 0: a negative count
    };
    // No columns: a reset at every entry; no factor size: no logarithm of 0.
    const Case cases[] = {{3, 0, true, 1}, {3, 3, false, 0}, {3, 3, true, 0}};
    for (const Case &c : cases) {
        PrimalLp lp;
        Wide(lp, c.nrow, c.ncol);
        if (c.invert) basis_invert(&lp);
        lp.ps.strategy = kPriceUnset;
        pricing_switch(&lp, kPriceSteepest);
        steepest_edge_reset(&lp);
        if (c.expect == 1) {
            EXPECT_EQ(lp.ps.se_error_count, 1);
        } else {
            EXPECT_LT(lp.ps.se_error_count, 0) << c.ncol << c.invert;
        }
        primal_lp_free(&lp);
    }
}

}  // namespace

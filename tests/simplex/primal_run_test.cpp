// Primal runs on small fixtures built from plain arrays: an unbounded model
// ends 'U' with a ray that an independent check accepts, an infeasible one
// 'N', a run repeated on the same data makes the same iterations, a run never
// leaves tightened tolerances behind, and the iteration limit gives 'Z'.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "simplex/lppolish.h"
#include "simplex/ppricon.h"
#include "simplex/rebase.h"
#include "simplex/primal.h"

namespace {

// A small LP in the load interface's terms (0-based, column-wise).
struct Model {
    std::vector<char> type;
    std::vector<double> rhs, range, obj, lb, ub, val;
    std::vector<int64_t> start;
    std::vector<int32_t> ind;
    int nrow() const { return static_cast<int>(type.size()); }
    int ncol() const { return static_cast<int>(obj.size()); }
    void load(PrimalLp &lp) const {
        ASSERT_EQ(primal_lp_init(&lp, nrow(), ncol(), type.data(), rhs.data(), range.empty() ? nullptr : range.data(), obj.data(), start.data(),
                                 ind.data(), val.data(), lb.data(), ub.data()),
                  0);
    }
};

// min -x - y  s.t.  x - y <= 1,  -x + 2y <= 4  ... with the second row dropped
// for the unbounded case: x - y <= 1 alone lets (1, 1) grow without end.
Model Unbounded() {
    Model m;
    m.type = {'L'};
    m.rhs = {1};
    m.obj = {-1, -1};
    m.lb = {0, 0};
    m.ub = {kPlusInf, kPlusInf};
    m.start = {0, 1, 2};
    m.ind = {0, 0};
    m.val = {1, -1};
    return m;
}

// x + y >= 3, x + y <= 2: no feasible point.
Model Infeasible() {
    Model m;
    m.type = {'G', 'L'};
    m.rhs = {3, 2};
    m.obj = {1, 1};
    m.lb = {0, 0};
    m.ub = {kPlusInf, kPlusInf};
    m.start = {0, 2, 4};
    m.ind = {0, 1, 0, 1};
    m.val = {1, 1, 1, 1};
    return m;
}

// A small bounded LP with equality, range and boxed columns (optimum -5.5 at
// x = (2.5, 1.5, 0)).
//   min -x1 - 2 x2 + x3   s.t.  x1 + x2 + x3 = 4,  1 <= x1 - x2 <= 3 (range),
//   0 <= x1 <= 3, 0 <= x2 <= 2.5, 0 <= x3.
Model Boxed() {
    Model m;
    m.type = {'E', 'R'};
    m.rhs = {4, 3};
    m.range = {0, 2};
    m.obj = {-1, -2, 1};
    m.lb = {0, 0, 0};
    m.ub = {3, 2.5, kPlusInf};
    m.start = {0, 2, 4, 5};
    m.ind = {0, 1, 0, 1, 0};
    m.val = {1, 1, 1, -1, 1};
    return m;
}

// Independent ray check: the direction keeps A x + s fixed, never runs into a
// finite bound and lowers the objective.
void CheckRay(const PrimalLp &lp) {
    ASSERT_GT(lp.ray_seq, 0);
    std::vector<double> d(lp.nseq + 1, 0.0);
    d[lp.ray_seq] = lp.ray_down ? -1.0 : 1.0;
    for (int32_t i = 1; i <= lp.nrow; ++i) d[lp.basis_header[i]] -= d[lp.ray_seq] * lp.ray[i];
    for (int32_t i = 1; i <= lp.nrow; ++i) {
        double r = d[i];
        for (int32_t j = lp.kscol; j <= lp.nseq; ++j)
            for (int64_t k = lp.col_start[j]; k < lp.col_start[j] + lp.col_count[j]; ++k)
                if (lp.row_index[k] == i) r += lp.value[k] * d[j];
        EXPECT_NEAR(r, 0.0, 1e-9) << "row " << i;
    }
    double slope = 0.0;
    for (int32_t s = 1; s <= lp.nseq; ++s) {
        if (d[s] < -1e-12) {
            EXPECT_LE(lp.dlbme[s], kMinusInf) << s;
        }
        if (d[s] > 1e-12) {
            EXPECT_GE(lp.dbdme[s], kPlusInf) << s;
        }
        if (s >= lp.kscol) slope += lp.dcs[s] * d[s];
    }
    EXPECT_LT(slope * lp.objsense, 0.0);
}

struct AlgCase {
    int alg;
};
const AlgCase kAlgs[] = {{-1}, {0}, {1}, {2}, {3}};

TEST(PrimalRun, UnboundedEndsWithACheckedRay) {
    for (const AlgCase &c : kAlgs) {
        PrimalLp lp;
        Unbounded().load(lp);
        lp.c.pricingalg = c.alg;
        int32_t mode = kPrimalModeFresh;
        primal_run(&lp, &mode);
        EXPECT_EQ(lp.qmstat, 'U') << c.alg;
        CheckRay(lp);
        primal_lp_free(&lp);
    }
}

TEST(PrimalRun, ARayIsNeverReportedOptimal) {
    // Whatever the quadratic set-up asked for, a ray ends unbounded.
    for (int32_t qp : {0, 1}) {
        PrimalLp lp;
        Unbounded().load(lp);
        lp.ps.qp_method = qp;
        int32_t mode = kPrimalModeFresh;
        primal_run(&lp, &mode);
        EXPECT_EQ(lp.qmstat, 'U') << qp;
        primal_lp_free(&lp);
    }
}

TEST(PrimalRun, InfeasibleEndsInfeasible) {
    for (const AlgCase &c : kAlgs) {
        PrimalLp lp;
        Infeasible().load(lp);
        lp.c.pricingalg = c.alg;
        int32_t mode = kPrimalModeFresh;
        primal_run(&lp, &mode);
        EXPECT_EQ(lp.qmstat, 'N') << c.alg;
        primal_lp_free(&lp);
    }
}

TEST(PrimalRun, BoxedModelReachesItsOptimum) {
    for (const AlgCase &c : kAlgs) {
        PrimalLp lp;
        Boxed().load(lp);
        lp.c.pricingalg = c.alg;
        int32_t mode = kPrimalModeFresh;
        primal_run(&lp, &mode);
        EXPECT_EQ(lp.qmstat, 'O') << c.alg;
        EXPECT_NEAR(lp.lpobjval, -5.5, 1e-9) << c.alg;
        std::vector<double> x(3), s(2);
        primal_lp_solution(&lp, x.data(), s.data());
        EXPECT_NEAR(x[0] + x[1] + x[2], 4.0, 1e-9);
        EXPECT_GE(x[0] - x[1], 1.0 - 1e-9);
        EXPECT_LE(x[0] - x[1], 3.0 + 1e-9);
        primal_lp_free(&lp);
    }
}

TEST(PrimalRun, RepeatedRunsAreIdentical) {
    double obj[2];
    int iters[2];
    for (int k = 0; k < 2; ++k) {
        PrimalLp lp;
        Boxed().load(lp);
        int32_t mode = kPrimalModeFresh;
        lp.c.perturb = 1e-5;  // the perturbation draws must repeat too
        primal_run(&lp, &mode);
        obj[k] = lp.lpobjval;
        iters[k] = lp.itcnt;
        primal_lp_free(&lp);
    }
    EXPECT_EQ(obj[0], obj[1]);
    EXPECT_EQ(iters[0], iters[1]);
}

TEST(PrimalRun, TolerancesComeBackAfterEveryRunMode) {
    for (int32_t mode0 : {kPrimalModeFresh, kPrimalModeCleanup}) {
        PrimalLp lp;
        Boxed().load(lp);
        lp.c.feastol = 3e-6;
        lp.c.zpetrb = 7e-7;
        int32_t mode = mode0;
        primal_run(&lp, &mode);
        EXPECT_EQ(lp.c.feastol, 3e-6) << mode0;
        EXPECT_EQ(lp.c.zpetrb, 7e-7) << mode0;
        primal_lp_free(&lp);
    }
}

TEST(PrimalRun, IterationLimitGivesZ) {
    PrimalLp lp;
    Boxed().load(lp);
    lp.c.lpiterlimit = 1;
    int32_t mode = kPrimalModeFresh;
    primal_run(&lp, &mode);
    EXPECT_EQ(lp.qmstat, 'Z');
    EXPECT_LE(lp.itcnt, 1);
    primal_lp_free(&lp);
}

TEST(PrimalRun, NegativePricingOnAFeasibleStartEnds) {
    // A feasible start under a fixed list or partial pricing iterates with
    // that strategy instead of reviewing without end.
    for (int alg : {-1, -2}) {
        PrimalLp lp;
        Boxed().load(lp);
        lp.c.pricingalg = alg;
        int32_t mode = kPrimalModeFresh;
        primal_run(&lp, &mode);
        EXPECT_EQ(lp.qmstat, 'O') << alg;
        EXPECT_NEAR(lp.lpobjval, -5.5, 1e-9);
        primal_lp_free(&lp);
    }
}

}  // namespace

namespace {

// min -y - x  s.t. y + x <= 1.5, y in [0, 1], x in [0, 1] integer: the first
// optimum found has x basic at 0.5; polish moves to the alternative optimum
// with x = 1.
Model Polishable() {
    Model m;
    m.type = {'L'};
    m.rhs = {1.5};
    m.obj = {-1, -1};
    m.lb = {0, 0};
    m.ub = {1, 1};
    m.start = {0, 1, 2};
    m.ind = {0, 0};
    m.val = {1, 1};
    return m;
}

TEST(PrimalPolish, FewerFractionalValuesAtTheSameObjective) {
    PrimalLp lp;
    Polishable().load(lp);
    const int32_t x = lp.kscol + 1;
    lp.mckey[x] |= kStInteger;
    lp.c.pricingalg = 1;
    int32_t mode = kPrimalModeFresh;
    primal_run(&lp, &mode);
    ASSERT_EQ(lp.qmstat, 'O');
    std::vector<double> v(2);
    primal_lp_solution(&lp, v.data(), nullptr);
    ASSERT_NEAR(v[1], 0.5, 1e-12);  // the fractional start this test is about
    struct Case {
        int32_t degeneracy, topnode, strategy;
        bool polished;
    };
    const Case cases[] = {{0, 1, 0, false}, {1, 0, 0, false}, {1, 0, kPolishAwayFromTop, true}, {1, 1, 0, true}};
    for (const Case &c : cases) {
        PrimalLp run;
        Polishable().load(run);
        run.mckey[x] |= kStInteger;
        run.c.pricingalg = 1;
        int32_t md = kPrimalModeFresh;
        primal_run(&run, &md);
        run.mip_degeneracy_class = c.degeneracy;
        run.topnode = c.topnode;
        run.c.polishstrategy = c.strategy;
        lp_polish_solution(&run, 10, 0);
        primal_lp_solution(&run, v.data(), nullptr);
        EXPECT_NEAR(v[1], c.polished ? 1.0 : 0.5, 1e-12) << c.degeneracy << c.topnode << c.strategy;
        EXPECT_NEAR(run.lpobjval, -1.5, 1e-12);
        EXPECT_EQ(run.ps.polish_improving, c.polished ? 1 : 0);
        for (int32_t s = 1; s <= run.nseq; ++s) EXPECT_FALSE(run.mckey[s] & kStPolish);
        primal_lp_free(&run);
    }
    primal_lp_free(&lp);
}

TEST(PrimalPolish, RateThrottle) {
    struct Case {
        int32_t rejected, strategy;
        bool runs;
    };
    const Case cases[] = {{999, 0, true}, {1000, 0, false}, {1000, kPolishAlways, true}};
    for (const Case &c : cases) {
        PrimalLp lp;
        Polishable().load(lp);
        lp.mckey[lp.kscol + 1] |= kStInteger;
        lp.c.pricingalg = 1;
        int32_t md = kPrimalModeFresh;
        primal_run(&lp, &md);
        lp.mip_degeneracy_class = 1;
        lp.topnode = 1;
        lp.c.polishstrategy = c.strategy;
        lp.ps.polish_rejected = c.rejected;
        lp_polish_solution(&lp, 10, 0);
        EXPECT_EQ(lp.ps.polish_improving, c.runs ? 1 : 0) << c.rejected;
        primal_lp_free(&lp);
    }
}

}  // namespace

namespace {

// The boxed model's optimum as a point: x = (2.5, 1.5, 0), slacks (0, 2).
void LoadOptimumPoint(PrimalLp &lp) {
    const double point[] = {0.0, 0.0, 2.0, 2.5, 1.5, 0.0};  // index = sequence
    for (int32_t s = 1; s <= lp.nseq; ++s) lp.nonbasic_values[s] = point[s];
    lp.presolvestate |= kStatePointCurrent;
}

TEST(PrimalRebase, BuildsTheBasisOfThePoint) {
    struct Case {
        int32_t attempts;
        bool columns_basic;
    };
    const Case cases[] = {{20, true}, {-1, true}, {0, false}};
    for (const Case &c : cases) {
        PrimalLp lp;
        Boxed().load(lp);
        LoadOptimumPoint(lp);
        lp.c.rebaseattempts = c.attempts;
        int out = -1;
        simplex_rebase(&lp, &out);
        EXPECT_EQ(out, 0);
        const int32_t x1 = lp.kscol, x2 = lp.kscol + 1, x3 = lp.kscol + 2;
        EXPECT_EQ((lp.mckey[x1] & kStBasic) != 0, c.columns_basic) << c.attempts;
        EXPECT_EQ((lp.mckey[x2] & kStBasic) != 0, c.columns_basic) << c.attempts;
        // At a bound: nonbasic at the nearer one (a fixed slack at upper).
        EXPECT_EQ(lp.mckey[x3] & (kStBasic | kStAtUpper | kStAtValue), 0);
        if (c.columns_basic) {
            EXPECT_EQ(lp.mckey[1] & (kStBasic | kStAtUpper), kStAtUpper);
            EXPECT_EQ(lp.mckey[2] & (kStBasic | kStAtUpper), kStAtUpper);
            std::vector<double> x(3);
            primal_lp_solution(&lp, x.data(), nullptr);
            EXPECT_NEAR(x[0], 2.5, 1e-12);
            EXPECT_NEAR(x[1], 1.5, 1e-12);
            // The primal confirms the optimum without a pivot.
            int32_t mode = kPrimalModeFresh;
            primal_run(&lp, &mode);
            EXPECT_EQ(lp.qmstat, 'O');
            EXPECT_EQ(lp.itcnt, 0);
            EXPECT_NEAR(lp.lpobjval, -5.5, 1e-12);
        } else {
            // Inside their bounds, the columns stay at their values.
            EXPECT_TRUE(lp.mckey[x1] & kStAtValue);
            EXPECT_TRUE(lp.mckey[x2] & kStAtValue);
        }
        primal_lp_free(&lp);
    }
}

TEST(PrimalRebase, NothingWithoutACurrentPoint) {
    PrimalLp lp;
    Boxed().load(lp);
    const std::vector<int32_t> before(lp.mckey.begin(), lp.mckey.end());
    int out = -1;
    simplex_rebase(&lp, &out);
    EXPECT_EQ(out, 0);
    EXPECT_EQ(std::vector<int32_t>(lp.mckey.begin(), lp.mckey.end()), before);
    primal_lp_free(&lp);
}

}  // namespace

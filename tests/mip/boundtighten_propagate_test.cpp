// Propagation, row tightening and the bound-change log on small problems.
#include <cmath>
#include <iomanip>

#include "bt_model.h"

namespace {
const BtCol kBin{0, 1, 'B'};
const BtCol kUnit{0, 1, 'C'};

TEST(BoundTightenPropagate, SeededChainTakesTwoPasses) {
    BtProblem m({{'L', 1, {{0, 1}, {1, 1}}}, {'L', 1, {{1, 1}, {2, 1}}}}, {kUnit, kUnit, kUnit});
    BtState s(m.p);
    boundtighten_change_bound(s.get(), m.Seq(0), 1.0, 0, nullptr);
    BtQueue seed(m.p, 1, 2);
    boundtighten_queue_push(seed.q, 1);
    ASSERT_EQ(boundtighten_propagate(s.get(), seed.q, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(s->dcub[m.Seq(1)], 0.0);
    EXPECT_EQ(s->npasses, 2);
    EXPECT_EQ(s->nchanges, 1);
    EXPECT_EQ(s->iffeasible, 1);
}

TEST(BoundTightenPropagate, InfeasibleRowStopsOrFixes) {
    struct Case {
        int stop;
        double ub0, ub1;
    } cases[] = {{1, 1, 1}, {0, 1, 1}};
    for (const Case &c : cases) {
        BtProblem m({{'G', 3, {{0, 1}, {1, 1}}}}, {kUnit, kUnit});
        BtState s(m.p);
        s->ifstoponinfeas = c.stop;
        ASSERT_EQ(boundtighten_propagate(s.get(), nullptr, nullptr, nullptr, nullptr), 0);
        EXPECT_EQ(s->iffeasible, 0);
        if (c.stop) {
            EXPECT_EQ(s->kinfeasrow, -1);
            EXPECT_EQ(s->dclb[m.Seq(0)], 0.0);
        } else {
            // Tight at the lower side: columns fixed at their upper bounds.
            EXPECT_EQ(s->dclb[m.Seq(0)], c.ub0);
            EXPECT_EQ(s->dclb[m.Seq(1)], c.ub1);
        }
    }
}

TEST(BoundTightenPropagate, BinaryUniformRowFixesAllAtOnce) {
    BtProblem m({{'L', 1, {{0, 1}, {1, 1}, {2, 1}}}}, {kBin, kBin, kBin});
    BtState s(m.p, true);
    boundtighten_flag_binary_uniform_rows(s.get());
    ASSERT_TRUE(s->mrinfo[1] & kBtBinUniform);
    boundtighten_change_bound(s.get(), m.Seq(0), 1.0, 0, nullptr);
    ASSERT_EQ(boundtighten_propagate(s.get(), nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(s->dcub[m.Seq(1)], 0.0);
    EXPECT_EQ(s->dcub[m.Seq(2)], 0.0);
    EXPECT_EQ(s->nchanges, 2);
}

TEST(BoundTightenPropagate, TwoFreeColumnsDeriveNothing) {
    BtProblem m({{'L', 1, {{0, 1}, {1, 1}}}}, {{-kInf, kInf}, {-kInf, kInf}});
    BtState s(m.p);
    ASSERT_EQ(boundtighten_propagate(s.get(), nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(s->nchanges, 0);
}

TEST(BoundTightenPropagate, PassLimitLeavesRowsQueued) {
    BtProblem m({{'L', 1, {{0, 1}, {1, 1}}}, {'L', 1, {{1, 1}, {2, 1}}}, {'G', 1, {{2, 1}, {3, 1}}}},
                {kUnit, kUnit, kUnit, kUnit});
    BtState s(m.p);
    boundtighten_change_bound(s.get(), m.Seq(0), 1.0, 0, nullptr);
    s->nmaxpasses = 1;
    BtQueue seed(m.p, 1, 3);
    boundtighten_queue_push(seed.q, 1);
    ASSERT_EQ(boundtighten_propagate(s.get(), seed.q, nullptr, seed.q, nullptr), 0);
    EXPECT_EQ(s->npasses, 1);
    EXPECT_EQ(s->dcub[m.Seq(1)], 0.0);
    EXPECT_EQ(s->dcub[m.Seq(2)], 1.0);  // row 2 was queued, not examined
    // Out queue = seed: the examined row and those still queued.
    EXPECT_EQ(seed.Items(), (std::vector<int>{1, 2}));
}

TEST(BoundTightenPropagate, PresolveMarkOnlyTests) {
    for (double rhs : {3.0, 1.0}) {
        BtProblem m({{'G', rhs, {{0, 1}, {1, 1}}}}, {kUnit, kUnit});
        BtState s(m.p);
        s->mrinfo[1] |= kBtPresolveMark;
        ASSERT_EQ(boundtighten_propagate(s.get(), nullptr, nullptr, nullptr, nullptr), 0);
        EXPECT_EQ(s->iffeasible, rhs > 2 ? 0 : 1);
        EXPECT_EQ(s->nchanges, 0);
    }
}

TEST(BoundTightenPropagate, ProblemGrownBeyondCapacityIsRefused) {
    BtProblem m;
    ASSERT_EQ(QLVOsetintcontrol(m.p, 8004, 4), 0);  // EXTRAROWS: room for rows without moving the arrays
    ASSERT_EQ(QLVOsetintcontrol64(m.p, 8006, 16), 0);  // EXTRAELEMS
    m.Load({{'L', 1, {{0, 1}, {1, 1}}}}, {kUnit, kUnit});
    BtState s(m.p);
    s->nrowmax = 1;
    const char t = 'L';
    const double rhs = 1, val = 1;
    const int start[2] = {0, 1}, col = 0;
    ASSERT_EQ(QLVOaddrows(m.p, 1, 1, &t, &rhs, nullptr, start, &col, &val), 0);
    EXPECT_EQ(boundtighten_propagate(s.get(), nullptr, nullptr, nullptr, nullptr), -3);
    EXPECT_EQ(s->nrows, 1);
}

TEST(BoundTightenPropagate, RunOnceOnTemporaryBounds) {
    {
        BtProblem m({{'G', 3, {{0, 1}, {1, 1}}}}, {kUnit, kUnit});
        int infeasible = -1;
        ASSERT_EQ(boundtighten_run_once(m.p, &infeasible), 0);
        EXPECT_EQ(infeasible, 1);
    }
    {
        BtProblem m({{'G', 1, {{0, 1}, {1, 1}}}}, {kUnit, kUnit});
        int infeasible = -1;
        ASSERT_EQ(boundtighten_run_once(m.p, &infeasible), 0);
        EXPECT_EQ(infeasible, 0);
    }
    {
        BtProblem m({}, {kUnit});
        int infeasible = -1;
        ASSERT_EQ(boundtighten_run_once(m.p, &infeasible), 0);
        EXPECT_EQ(infeasible, 0);
    }
}

// Row tightening: the Part's table of single-row cases.
TEST(BoundTightenRow, DerivedBoundsTable) {
    struct Case {
        const char *name;
        BtRow row;
        std::vector<BtCol> cols;
        int fixcol;      // column fixed at its upper bound first (-1 none)
        int col;         // column examined
        double lb, ub;   // its bounds afterwards
    } cases[] = {
        {"x+y<=1, x fixed", {'L', 1, {{0, 1}, {1, 1}}}, {kUnit, kUnit}, 0, 1, 0, 0},
        {"3x-y>=2", {'G', 2, {{0, 3}, {1, -1}}}, {{0, 10}, kUnit}, -1, 0, 2.0 / 3, 10},
        {"3x-y>=2, y unchanged", {'G', 2, {{0, 3}, {1, -1}}}, {{0, 10}, kUnit}, -1, 1, 0, 1},
        {"2x<=3 integer", {'L', 3, {{0, 2}}}, {{0, 10, 'I'}}, -1, 0, 0, 1},
        {"x<=0.9999999 on [1,5]", {'L', 0.9999999, {{0, 1}}}, {{1, 5}}, -1, 0, 1, 1},
        {"x+y<=10 nonnegative", {'L', 10, {{0, 1}, {1, 1}}}, {{0, kInf}, {0, kInf}}, -1, 0, 0, 10},
        {"x+y<=10 nonpositive", {'L', 10, {{0, 1}, {1, 1}}}, {{-kInf, 0}, {-kInf, 0}}, -1, 0, -kInf, 0},
    };
    for (const Case &c : cases) {
        BtProblem m({c.row}, c.cols);
        BtState s(m.p, true);
        if (c.fixcol >= 0) boundtighten_change_bound(s.get(), m.Seq(c.fixcol), c.cols[c.fixcol].ub, 0, nullptr);
        ASSERT_EQ(boundtighten_propagate(s.get(), nullptr, nullptr, nullptr, nullptr), 0) << c.name;
        EXPECT_NEAR(s->dclb[m.Seq(c.col)], c.lb, 1e-12) << c.name;
        EXPECT_NEAR(s->dcub[m.Seq(c.col)], c.ub, 1e-12) << c.name;
    }
}

TEST(BoundTightenRow, LogRecordsReasons) {
    BtProblem m({{'L', 1, {{0, 1}, {1, 1}}}, {'G', 2, {{2, 3}, {3, -1}}}}, {kUnit, kUnit, {0, 10}, kUnit});
    BtState s(m.p);
    boundtighten_change_bound(s.get(), m.Seq(0), 1.0, 0, nullptr);
    BoundChangeLog log;
    log.prob = m.p;
    ASSERT_EQ(boundtighten_propagate(s.get(), nullptr, &log, nullptr, nullptr), 0);
    ASSERT_EQ(log.count, 2);
    const zq_node_bndchg_s &a = log.entries[0], &b = log.entries[1];
    EXPECT_EQ(bndchg_column(a), 2);  // upper bound of y (column number 2)
    EXPECT_EQ(bndchg_reason(a), 1);
    EXPECT_EQ(a.kind, kBndChgRow);
    EXPECT_EQ(a.oldbound, 1.0);
    EXPECT_EQ(a.newbound, 0.0);
    EXPECT_EQ(bndchg_column(b), -3);  // lower bound of the third column
    EXPECT_EQ(bndchg_reason(b), -2);  // from the lower side of row 2
    EXPECT_NEAR(b.newbound, 2.0 / 3, 1e-12);
    boundtighten_log_free(&log);
}

TEST(BoundTightenRow, RoundingGainAndMarks) {
    BtProblem m({{'L', 3, {{0, 2}, {1, 1}}}}, {{0, 10, 'I'}, {0, 10}});
    BtState s(m.p, true);
    s->mcinfo[m.Seq(1)] |= kBtNoUpper;
    ASSERT_EQ(boundtighten_propagate(s.get(), nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(s->dcub[m.Seq(0)], 1.0);
    EXPECT_EQ(s->nroundgain, 1);
    EXPECT_EQ(s->dcub[m.Seq(1)], 10.0);  // marked: never lowered
}

TEST(BoundTightenRow, FullLogThatCannotGrowStopsTheChange) {
    BtProblem m({{'L', 1, {{0, 1}, {1, 1}}}}, {kUnit, kUnit});
    BtState s(m.p);
    boundtighten_change_bound(s.get(), m.Seq(0), 1.0, 0, nullptr);
    BoundChangeLog log;
    log.prob = m.p;
    for (int k = 0; k < 64; ++k) ASSERT_EQ(boundtighten_log_append(&log, k, 0, 0, 0), 0);
    log.error = -1;  // as after a failed growth
    EXPECT_EQ(boundtighten_propagate(s.get(), nullptr, &log, nullptr, nullptr), -1);
    EXPECT_EQ(s->dcub[m.Seq(1)], 1.0);
    EXPECT_EQ(log.count, 64);
    boundtighten_log_free(&log);
}

TEST(BoundTightenRow, HugeRightHandSideGetsSafetyMargin) {
    BtProblem m({{'G', 1e13, {{0, 1}, {1, 1}}}}, {{0, 1e14}, {0, 1e12}});
    BtState s(m.p);
    ASSERT_EQ(boundtighten_propagate(s.get(), nullptr, nullptr, nullptr, nullptr), 0);
    const double exact = 1e13 - 1e12;
    EXPECT_LT(s->dclb[m.Seq(0)], exact) << std::setprecision(17) << s->dclb[m.Seq(0)];
    EXPECT_GT(s->dclb[m.Seq(0)], exact - 3.0) << std::setprecision(17) << s->dclb[m.Seq(0)];  // 1e-14 x the magnitude of the terms
}
}  // namespace

// List and partial pricing of the primal simplex on small views (priorities
// with factor-count divisors, heap and scan choosing alike, the marking and
// merging of what a pivot row touches, the trim of the partial list), and
// whole runs: netlib models under list, partial and automatic pricing with
// and without the big-M phase, the stop at an objective change, the
// iteration limit of a deterministic managed run, repeatability.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/problem.h"
#include "formats/model_sets.h"
#include "msg/messaging.h"
#include "library_problem_fixture.h"
#include "qlvo.h"
#include "simplex/chkdj.h"
#include "simplex/pricing_list.h"
#include "simplex/pricing_partial.h"
#include "simplex/primal.h"
#include "simplex/spxcore.h"
#include "solve/detimer.h"

namespace {

// Two 'L' rows, three columns: column 1 on rows 1 and 2, column 2 on row 1,
// column 3 on row 2, all entries 1, costs given. Slack 1 nonbasic (so row 1
// counts in the divisors), slack 2 basic; factor counts 3 and 1, so the
// divisors are 4, 4 and 1. Duals 0, phase 2.
struct SmallView {
    PrimalLp lp;
    explicit SmallView(const std::vector<double> &cost) {
        const char types[] = {'L', 'L'};
        const double rhs[] = {1.0, 1.0};
        const int64_t start[] = {0, 2, 3, 4};
        const int32_t ind[] = {0, 1, 0, 1};
        const double val[] = {1.0, 1.0, 1.0, 1.0};
        const double lb[] = {0.0, 0.0, 0.0}, ub[] = {kPlusInf, kPlusInf, kPlusInf};
        EXPECT_EQ(primal_lp_init(&lp, 2, 3, types, rhs, nullptr, cost.data(), start, ind, val, lb, ub), 0);
        lp.ninf = 0;
        lp.mckey[1] &= ~kStBasic;
        lp.factor_counts[1] = 3;
        lp.factor_counts[2] = 1;
        lp.reduced_costs[1] = lp.reduced_costs[2] = 0.0;
        lp.ps.use_price_scale = 0;
        lp.ps.strategy = kPriceList;
    }
    ~SmallView() { primal_lp_free(&lp); }
    int32_t col(int32_t c) const { return lp.kscol + c - 1; }
};

TEST(PrimalListPricing, PrioritiesDivideByFactorCounts) {
    SmallView v({-8.0, -4.0, -1.5});
    PrimalLp &lp = v.lp;
    uint64_t w = 0;
    EXPECT_EQ(pricing_divisor(&lp, v.col(1), &w), 4.0);
    EXPECT_EQ(w, 3u * 2 + 2);
    EXPECT_EQ(pricing_divisor(&lp, v.col(2), &w), 4.0);
    EXPECT_EQ(pricing_divisor(&lp, v.col(3), &w), 1.0);
    EXPECT_EQ(pricing_divisor(&lp, 1, &w), 1.0);
    // Priorities -2, -1, -1.5: the choices come in that order, in both modes.
    for (int heap : {0, 1}) {
        lp.ps.heap_mode = heap;
        list_pricing_build(&lp);
        ASSERT_EQ(lp.jcolp, v.col(1)) << heap;
        EXPECT_EQ(lp.ddjin, -8.0);
        EXPECT_EQ(lp.ddjchg, 8.0);
        EXPECT_EQ(lp.ifinub, 0);
        EXPECT_EQ(lp.nnegdj, 2);
        EXPECT_DOUBLE_EQ(lp.ps.dj_threshold, -std::fabs(lp.c.zdjdbs * 8.0));
        EXPECT_FALSE(lp.mckey[v.col(1)] & kStListed);
        list_pricing_choose(&lp);
        EXPECT_EQ(lp.jcolp, v.col(3)) << heap;
        list_pricing_choose(&lp);
        EXPECT_EQ(lp.jcolp, v.col(2)) << heap;
        list_pricing_choose(&lp);
        EXPECT_EQ(lp.jcolp, 0) << heap;
        EXPECT_EQ(lp.ps.list_count, 0);
    }
}

TEST(PrimalListPricing, EqualPrioritiesTakeTheLargerSequence) {
    // Column 2: -4 / 4 = -1; column 3: -1 / 1 = -1.
    for (int heap : {0, 1}) {
        SmallView v({0.0, -4.0, -1.0});
        v.lp.ps.heap_mode = heap;
        list_pricing_build(&v.lp);
        EXPECT_EQ(v.lp.jcolp, v.col(3)) << heap;
        list_pricing_choose(&v.lp);
        EXPECT_EQ(v.lp.jcolp, v.col(2)) << heap;
    }
}

TEST(PrimalListPricing, MarkAndMergeRepriceWhatThePivotRowTouches) {
    for (int heap : {0, 1}) {
        SmallView v({-8.0, -4.0, -1.5});
        PrimalLp &lp = v.lp;
        lp.ps.heap_mode = heap;
        list_pricing_build(&lp);  // column 1 chosen; columns 2 and 3 listed
        ASSERT_EQ(lp.jcolp, v.col(1));
        // Pivot row: the dual of row 1 grows by 5.
        lp.y[1] = 5.0;
        lp.mspare[1] = 1;
        lp.lu.nspare = 1;
        lp.irowp = 2;  // its entry is zero: row 2 is visited too
        list_pricing_mark(&lp);
        // Everything is touched: column 2 (listed) moves behind the untouched
        // part, columns 1 and 3 and both slacks are touched.
        EXPECT_EQ(lp.ps.touched_start, 0) << heap;
        EXPECT_TRUE(lp.mckey[v.col(1)] & kStTouched);
        EXPECT_TRUE(lp.mckey[v.col(3)] & kStTouched);
        EXPECT_TRUE(lp.mckey[1] & kStTouched);
        EXPECT_FALSE(lp.mckey[2] & kStTouched);  // basic slack
        lp.reduced_costs[1] += 5.0;
        list_pricing_merge(&lp);
        // Column 2: -4 + 5 > 0 drops out; column 1: -8 + 5 = -3, priority
        // -0.75; column 3 unchanged at -1.5 is the choice.
        EXPECT_EQ(lp.jcolp, v.col(3)) << heap;
        EXPECT_EQ(lp.ps.list_count, 1);
        EXPECT_EQ(lp.candidate_list[1], v.col(1));
        EXPECT_DOUBLE_EQ(lp.candidate_values[1], -0.75);
        EXPECT_DOUBLE_EQ(lp.reduced_costs[v.col(2)], 1.0);
        for (int32_t s = 1; s <= lp.nseq; ++s) EXPECT_FALSE(lp.mckey[s] & kStTouched) << s;
        EXPECT_FALSE(lp.mckey[v.col(2)] & kStListed);
        EXPECT_TRUE(lp.mckey[v.col(1)] & kStListed);
        EXPECT_EQ(lp.ps.touched_start, 0);
        EXPECT_EQ(lp.ps.touched_end, 0);
        lp.y[1] = 0.0;
    }
}

TEST(PrimalListPricing, AColumnTouchedWhileRejectedIsPricedAfreshFromTheDuals) {
    for (int heap : {0, 1}) {
        SmallView v({-8.0, -4.0, -1.5});
        PrimalLp &lp = v.lp;
        lp.ps.heap_mode = heap;
        list_pricing_build(&lp);
        ASSERT_EQ(lp.jcolp, v.col(1));
        lp.mckey[v.col(1)] |= kStRejected;  // the choice is rejected
        auto pivot = [&](int32_t row, double change) {
            lp.y[row] = change;
            lp.mspare[1] = row;
            lp.lu.nspare = 1;
            lp.irowp = 0;
            list_pricing_mark(&lp);
            lp.reduced_costs[row] += change;
            list_pricing_merge(&lp);
            lp.y[row] = 0.0;
        };
        pivot(1, 5.0);  // passes over column 1; column 3 (-1.5) is chosen
        EXPECT_EQ(lp.jcolp, v.col(3)) << heap;
        lp.mckey[v.col(1)] &= ~kStRejected;  // released
        pivot(2, 1.0);
        // Column 1 from the duals: -8 + 5 + 1 = -2 (priority -0.5); column 3:
        // -1.5 + 1 = -0.5 (priority -0.5): the tie goes to column 3.
        EXPECT_DOUBLE_EQ(lp.reduced_costs[v.col(1)], -2.0) << heap;
        EXPECT_DOUBLE_EQ(lp.reduced_costs[v.col(3)], -0.5) << heap;
        EXPECT_EQ(lp.jcolp, v.col(3)) << heap;
        EXPECT_EQ(lp.ps.list_count, 1);
    }
}

TEST(PrimalBigM, ACandidateAttractiveByItsCostAloneEnlargesThePenalty) {
    struct Case {
        double bigm;      // BIGM before the check
        int32_t mark;     // row key of the basic slack the column meets
        int code;         // chkdj's result
        double bigm_out;  // BIGM after it
        int32_t iubigm;   // big-M phase after it
    };
    const Case cases[] = {{1024.0, kRkBelow, kChkdjBigM, 2048.0, 1},
                          {8192.0, kRkBelow, kChkdjBigM, 1024.0, 0},
                          {1024.0, kRkAbove, -1, 1024.0, 1}};
    for (const Case &c : cases) {
        SmallView v({-1.0, 0.0, 0.0});
        PrimalLp &lp = v.lp;
        lp.ninf = 1;
        lp.iubigm = 1;
        lp.dbigm1 = 1024.0;
        lp.bigmmx = 5120.0;
        lp.c.bigm = c.bigm;
        lp.mrkey[1] = c.mark;
        lp.jcolp = v.col(1);
        lp.ifinub = 0;
        lp.y[1] = 1.0;  // the transformed column meets the slack basic at position 1
        lp.mspare[1] = 1;
        lp.lu.nspare = 1;
        lp.ddjin = -1.0;
        int code = 0;
        chkdj(&lp, &code);
        if (c.code >= 0) {
            EXPECT_EQ(code, c.code) << c.bigm;
            EXPECT_EQ(lp.ddjin, c.bigm);  // s x the former BIGM, s = 1
        } else {
            EXPECT_NE(code, kChkdjBigM);
        }
        EXPECT_EQ(lp.c.bigm, c.bigm_out) << c.bigm;
        EXPECT_EQ(lp.iubigm, c.iubigm) << c.bigm;
        lp.y[1] = 0.0;
    }
}

// Partial pricing on n unit columns with reduced costs listed by hand.
struct PartialView {
    PrimalLp lp;
    explicit PartialView(const std::vector<double> &values) {
        const int n = static_cast<int>(values.size());
        std::vector<char> t(n, 'L');
        std::vector<double> rhs(n, 1.0), obj(n, 0.0), lb(n, 0.0), ub(n, kPlusInf), val(n, 1.0);
        std::vector<int64_t> start(n + 1);
        std::vector<int32_t> ind(n);
        for (int i = 0; i <= n; ++i) start[i] = i;
        for (int i = 0; i < n; ++i) ind[i] = i;
        EXPECT_EQ(primal_lp_init(&lp, n, n, t.data(), rhs.data(), nullptr, obj.data(), start.data(), ind.data(),
                                 val.data(), lb.data(), ub.data()),
                  0);
        lp.ninf = 0;
        lp.ps.strategy = kPricePartial;
        lp.ps.use_price_scale = 0;
        for (int k = 0; k < n; ++k) {
            const int32_t j = lp.kscol + k;
            lp.candidate_list[k + 1] = j;
            lp.candidate_values[k + 1] = values[k];
            lp.mckey[j] |= kStListed;
        }
        lp.ps.list_count = n;
    }
    ~PartialView() { primal_lp_free(&lp); }
};

TEST(PrimalPartialPricing, TrimDropsTheLargestValuesAndUpdateCompacts) {
    PartialView v({-5.0, -1.0, -3.0, -2.0, -4.0});
    PrimalLp &lp = v.lp;
    lp.ps.target_size = 2;
    partial_pricing_trim(&lp);
    EXPECT_EQ(lp.ps.list_count, 5);  // slots emptied, not yet compacted
    const int32_t expect_slots[] = {0, 1, 0, 0, 0, 1};
    for (int p = 1; p <= 5; ++p) EXPECT_EQ(lp.candidate_list[p] != 0, expect_slots[p] == 1) << p;
    for (int k : {1, 2, 3}) EXPECT_FALSE(lp.mckey[lp.kscol + k] & kStListed) << k;
    // The choice skips the empty slots and removes -5 (the first column).
    partial_pricing_choose(&lp);
    EXPECT_EQ(lp.jcolp, lp.kscol);
    EXPECT_EQ(lp.ddjin, -5.0);
    EXPECT_EQ(lp.ps.list_count, 4);
    // An update with an empty pivot row compacts what is left and chooses
    // (the choice stays listed).
    lp.lu.nspare = 0;
    partial_pricing_update(&lp);
    EXPECT_EQ(lp.ps.list_count, 1);
    EXPECT_EQ(lp.jcolp, lp.kscol + 4);
    EXPECT_EQ(lp.ddjin, -4.0);
    EXPECT_TRUE(lp.mckey[lp.kscol + 4] & kStListed);
    partial_pricing_take(&lp);
    EXPECT_EQ(lp.ps.list_count, 0);
    EXPECT_FALSE(lp.mckey[lp.kscol + 4] & kStListed);
}

TEST(PrimalPartialPricing, UpdateAddsThePivotRowAndTracksTheTouchedShare) {
    PartialView v({-5.0, -1.0, -3.0});
    PrimalLp &lp = v.lp;
    lp.y[2] = 4.0;  // column 2 sits on row 2: -1 + 4 = 3 drops out
    lp.y[3] = -1.0; // column 3: -3 - 1 = -4 becomes the best
    lp.mspare[1] = 2;
    lp.mspare[2] = 3;
    lp.lu.nspare = 2;
    lp.ps.row_touch_ratio = 0.0;
    partial_pricing_update(&lp);
    EXPECT_EQ(lp.ps.list_count, 2);
    EXPECT_EQ(lp.jcolp, lp.kscol);  // -5 still the best
    EXPECT_EQ(lp.candidate_values[2], -4.0);
    EXPECT_EQ(lp.ps.examined, 3);
    EXPECT_DOUBLE_EQ(lp.ps.row_touch_ratio, 2.0 / 3.0 * 0.01);
    lp.y[2] = lp.y[3] = 0.0;
}

TEST(PrimalBoundMarks, AFiniteBoundWithoutItsMarkIsHonouredAfterThePhase) {
    // min -x with x + s = 10, s >= 0, and 0 <= x <= 5, but the upper-bound
    // mark of x missing: the phase ends at x = 10, the mark comes back and
    // another pass ends at x = 5.
    const char types[] = {'L'};
    const double rhs[] = {10.0}, obj[] = {-1.0}, val[] = {1.0}, lb[] = {0.0}, ub[] = {5.0};
    const int64_t start[] = {0, 1};
    const int32_t ind[] = {0};
    PrimalLp lp;
    ASSERT_EQ(primal_lp_init(&lp, 1, 1, types, rhs, nullptr, obj, start, ind, val, lb, ub), 0);
    lp.mckey[lp.kscol] &= ~kStHasUpper;
    int32_t mode = kPrimalModeFresh;
    primal_run(&lp, &mode);
    EXPECT_EQ(lp.qmstat, 'O');
    EXPECT_DOUBLE_EQ(lp.lpobjval, -5.0);
    EXPECT_TRUE(lp.mckey[lp.kscol] & kStHasUpper);
    EXPECT_TRUE(lp.itstat & 0x20);
    primal_lp_free(&lp);
}

// Partial pricing scans from an empty list: column k costs cost[k] (duals 0).
struct ScanView {
    PrimalLp lp;
    explicit ScanView(const std::vector<double> &cost, int32_t sections, int32_t capacity) {
        const int n = static_cast<int>(cost.size());
        std::vector<char> t(n, 'L');
        std::vector<double> rhs(n, 1.0), lb(n, 0.0), ub(n, kPlusInf), val(n, 1.0);
        std::vector<int64_t> start(n + 1);
        std::vector<int32_t> ind(n);
        for (int i = 0; i <= n; ++i) start[i] = i;
        for (int i = 0; i < n; ++i) ind[i] = i;
        EXPECT_EQ(primal_lp_init(&lp, n, n, t.data(), rhs.data(), nullptr, cost.data(), start.data(), ind.data(),
                                 val.data(), lb.data(), ub.data()),
                  0);
        lp.ninf = 0;
        lp.ps.strategy = kPricePartial;
        lp.ps.use_price_scale = 0;
        lp.ps.list_count = 0;
        lp.ps.section_count = sections;
        lp.ps.current_section = 1;
        lp.ps.target_size = 100;
        lp.ps.list_capacity = capacity;
        for (int32_t i = 1; i <= n; ++i) lp.reduced_costs[i] = 0.0;
        lp.jcolp = 0;
    }
    ~ScanView() { primal_lp_free(&lp); }
};

TEST(PrimalPartialPricing, ScanTakesTheLaterOfEqualPrioritiesRefreshTheEarlier) {
    ScanView v({-2.0, -1.0, -2.0, -1.0}, 1, 100);
    PrimalLp &lp = v.lp;
    partial_pricing_scan(&lp);
    EXPECT_EQ(lp.jcolp, lp.kscol + 2);
    EXPECT_EQ(lp.ddjin, -2.0);
    EXPECT_EQ(lp.ps.list_count, 3);
    EXPECT_EQ(lp.nnegdj, 3);
    partial_pricing_refresh(&lp);
    EXPECT_EQ(lp.jcolp, lp.kscol);  // the first of -2 (column 1) and the two -1
    EXPECT_EQ(lp.ps.list_count, 3);
    EXPECT_TRUE(lp.mckey[lp.kscol] & kStListed);
}

TEST(PrimalPartialPricing, AFullListStopsTheScanInsideASection) {
    // Two sections: columns 1, 3, 5 and 2, 4, 6; room for two entries.
    ScanView v({-1.0, -1.0, -1.0, -1.0, -1.0, -1.0}, 2, 2);
    PrimalLp &lp = v.lp;
    lp.jcolp = 0;
    partial_pricing_scan(&lp);
    EXPECT_EQ(lp.ps.current_section, 2);  // the next scan starts at the next section
    EXPECT_FALSE(lp.mckey[lp.kscol + 4] & kStListed);  // column 5 never reached the list
    EXPECT_EQ(lp.jcolp, lp.kscol + 2);  // equal priorities: the later position
    EXPECT_EQ(lp.ps.list_count, 1);  // two listed, the choice removed
}

// ---- whole runs ------------------------------------------------------------------

const std::string kDir = QLVO_SHARED_DATA_DIR;

class PrimalPricingRuns : public LibraryProblem {
  protected:
    struct Outcome {
        char status;
        double obj;
        int iters;
        uint64_t work[2];  // deterministic work counted by the run
    };
    // Runs set/name with PRICINGALG alg, the big-M phase on or off.
    Outcome Run(const std::string &name, int alg, int bigm, const std::string &set = "netlib") {
        EXPECT_EQ(QLVOreadprob(p, (kDir + "/" + set + "/" + name).c_str(), ""), 0);
        PrimalLp lp;
        EXPECT_EQ(primal_lp_load(p, &lp), 0);
        lp.c.pricingalg = alg;
        lp.iubigm = bigm;
        int32_t mode = kPrimalModeFresh;
        primal_run(&lp, &mode);
        Outcome o{lp.qmstat, lp.lpobjval, lp.itcnt, {lp.lu.detimer[0], lp.lu.detimer[1]}};
        primal_lp_free(&lp);
        return o;
    }
};

TEST_F(PrimalPricingRuns, NetlibUnderListAndPartialPricingWithAndWithoutBigM) {
    const auto ref = modelsets::References("netlib");
    const char *models[] = {"afiro", "sc50a", "adlittle", "blend", "share2b", "scagr7", "israel",
                            "brandy", "e226",  "bandm",    "sctap1", "ship04s", "scfxm1", "grow7"};
    for (const char *name : models) {
        const auto it = ref.find(name);
        ASSERT_NE(it, ref.end()) << name;
        for (int alg : {-2, -1, 0})
            for (int bigm : {0, 1}) {
                const Outcome o = Run(name, alg, bigm);
                EXPECT_EQ(o.status, 'O') << name << " alg " << alg << " bigm " << bigm;
                EXPECT_LE(std::fabs(o.obj - it->second), 1e-7 * std::max(1.0, std::fabs(it->second)))
                    << name << " alg " << alg << " bigm " << bigm << " obj " << o.obj;
            }
    }
}

TEST_F(PrimalPricingRuns, InfeasibleModelsEndInfeasibleUnderTheBigMPhase) {
    for (const char *name : {"box1", "itest2", "itest6", "woodinfe", "ex72a"})
        for (int alg : {-2, -1, 0})
            EXPECT_EQ(Run(name, alg, 1, "infeas").status, 'N') << name << " alg " << alg;
}

TEST_F(PrimalPricingRuns, RunsRepeatExactly) {
    for (const char *name : {"scagr7", "bandm"})
        for (int alg : {-2, -1, 1, 2})
            for (int bigm : {0, 1}) {
                const Outcome a = Run(name, alg, bigm), b = Run(name, alg, bigm);
                EXPECT_EQ(a.obj, b.obj) << name << " " << alg << " " << bigm;
                EXPECT_EQ(a.iters, b.iters) << name << " " << alg << " " << bigm;
                EXPECT_GT(a.work[0], 0u);
                EXPECT_EQ(a.work[0], b.work[0]) << name << " " << alg << " " << bigm;
                EXPECT_EQ(a.work[1], b.work[1]) << name << " " << alg << " " << bigm;
            }
}

TEST_F(PrimalPricingRuns, TheRunsWorkReachesTheProblemsTimer) {
    if (!p->timer) GTEST_SKIP() << "no deterministic timer";
    for (int alg : {-2, -1, 1, 2}) {
        int32_t states[8];
        uint64_t before[8], after[8];
        double params[8];
        detimer_start(p->timer);
        detimer_read(p->timer, states, before, params);
        const Outcome o = Run("scagr7", alg, 0);
        detimer_read(p->timer, states, after, params);
        detimer_stop(p->timer);
        EXPECT_EQ(o.status, 'O');
        // The timer folds writes into its read counter at three reads each.
        EXPECT_EQ(after[0] - before[0], o.work[0] + 3 * o.work[1]) << alg;
    }
}

TEST_F(PrimalPricingRuns, ObjectiveChangeStopsWithD) {
    struct Case {
        int alg;
        double threshold;
        char status;
    };
    const Case cases[] = {{-2, 1e-7, 'D'}, {-1, 1e-7, 'D'}, {1, 1e-7, 'D'}, {-2, 1e30, 'O'}, {-1, 1e30, 'O'}};
    for (const Case &c : cases) {
        p->ca.issv.solve_until_objective_change = 1;
        p->ca.dssv.objective_change_threshold = c.threshold;
        const Outcome o = Run("afiro", c.alg, 0);
        EXPECT_EQ(o.status, c.status) << c.alg << " " << c.threshold;
        if (c.status == 'D') {
            EXPECT_GT(std::fabs(o.obj), c.threshold);
        }
    }
    p->ca.issv.solve_until_objective_change = 0;
}

TEST_F(PrimalPricingRuns, PivotTraceFollowsItsIfmsgValue) {
    struct Case {
        int ifmsg;
        bool traced;
    };
    const Case cases[] = {{-4120396, true}, {0, false}, {1, false}};
    for (const Case &c : cases) {
        EXPECT_EQ(QLVOreadprob(p, (kDir + "/netlib/afiro").c_str(), ""), 0);
        PrimalLp lp;
        ASSERT_EQ(primal_lp_load(p, &lp), 0);
        lp.c.pricingalg = -2;
        lp.c.ifmsg = c.ifmsg;
        const long before = zq_Messaging_RaisedCount(MSG_DISPLAYDOUBLE);
        int32_t mode = kPrimalModeFresh;
        primal_run(&lp, &mode);
        const long traced = zq_Messaging_RaisedCount(MSG_DISPLAYDOUBLE) - before;
        EXPECT_EQ(lp.qmstat, 'O');
        if (c.traced) {
            EXPECT_GE(traced, lp.itcnt / 2) << c.ifmsg;  // one per ratio test that found a row
        } else {
            EXPECT_EQ(traced, 0) << c.ifmsg;
        }
        primal_lp_free(&lp);
    }
}

TEST_F(PrimalPricingRuns, IterationLimitOfADeterministicManagedRunRecordsReason4) {
    struct Case {
        int managed, deterministic;
        char status;
        int32_t reason;
    };
    const Case cases[] = {{0, 1, 'Z', 0}, {1, 0, 'Z', 0}, {1, 1, 'O', 4}};
    StopState *st = stop_state(p);
    ASSERT_NE(st, nullptr);
    const StopState keep = *st;
    for (const Case &c : cases) {
        st->deterministic_managed = c.managed;
        st->reason = 0;
        p->ca.issv.ifsync = c.deterministic;
        p->ca.issv.lpiterlimit = 3;
        const Outcome o = Run("afiro", -2, 0);
        EXPECT_EQ(o.status, c.status) << c.managed << c.deterministic;
        EXPECT_EQ(st->reason, c.reason) << c.managed << c.deterministic;
        if (c.status == 'Z') {
            EXPECT_EQ(o.iters, 3);
        }
    }
    *st = keep;
    p->ca.issv.lpiterlimit = 2147483647;
}

}  // namespace

TEST_F(PrimalPricingRuns, BigMMethodSetByTheCallerDecidesThePhase) {
    // Unset, a run keeps the phase it was given; set after the load (a load
    // puts BIGMMETHOD back to 1), BIGMMETHOD decides.
    for (const char *name : {"israel"}) {
        const Outcome off = Run(name, 0, 0), on = Run(name, 0, 1);
        ASSERT_NE(off.iters, on.iters) << name << ": the phases must differ for the check to mean anything";
        for (int method : {0, 1}) {
            ASSERT_EQ(QLVOreadprob(p, (kDir + "/netlib/" + name).c_str(), ""), 0);
            ASSERT_EQ(QLVOsetintcontrol(p, QLVO_BIGMMETHOD, method), 0);
            PrimalLp lp;
            ASSERT_EQ(primal_lp_load(p, &lp), 0);
            lp.c.pricingalg = 0;
            lp.iubigm = 1 - method;
            int32_t mode = kPrimalModeFresh;
            primal_run(&lp, &mode);
            EXPECT_EQ(lp.itcnt, method ? on.iters : off.iters) << name << " BIGMMETHOD " << method;
            EXPECT_EQ(lp.lpobjval, method ? on.obj : off.obj) << name << " BIGMMETHOD " << method;
            primal_lp_free(&lp);
        }
    }
}

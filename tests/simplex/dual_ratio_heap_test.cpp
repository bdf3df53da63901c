// The heap form of the dual ratio test (dual_choose_column, bfrt_heap_remove)
// on hand-made pivot rows over afiro's columns: the smallest ratio enters, a
// tiny bounding pivot gives way to the boxed breakpoint, flips that leave the
// slope falling prove the row infeasible, equal ratios keep the first, and the
// heap removal keeps the heap order and its running slope.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "netlib_model.h"
#include "simplex/dualdrv.h"
#include "simplex/dualinit.h"
#include "simplex/dualratio.h"

namespace {

class HeapRatio : public ::testing::Test {
  protected:
    NetlibProblem prob{"afiro"};
    QLVOprob p = prob.p;
    SimplexWork *w = nullptr;
    DualCommon *d = nullptr;
    std::vector<int32_t> cols;  // nonbasic columns at their lower bound 0
    void SetUp() override {
        ASSERT_EQ(simplex_work_bind(p), 0);
        w = simplex_work(p);
        simplex_slack_basis(p);
        ASSERT_EQ(dual_setup(p, 1), 0);
        dual_set_own_bounds(p);
        d = w->dual;
        for (int32_t j = w->kscol; j <= w->nseq && cols.size() < 4; ++j)
            if (!(w->mckey[j] & (kVsBasic | kVsAtUpper | kVsAtValue))) cols.push_back(j);
        ASSERT_EQ(cols.size(), 4u);
        // Row 1 leaves downwards (to its lower bound), far below it.
        p->ca.icom.irowp = 1;
        p->ca.icom.jout = w->basis_header[1];
        p->ca.icom.ifouub = 0;
        p->ca.icom.fakebounds = 0;
        d->nupdj = 0;
    }
    // Column j in the pivot row with entry a (the leaving direction -1 makes
    // B = -a) and reduced cost dj; boxed in [0, range] when range > 0.
    void entry(int32_t j, double a, double dj, double range = 0.0) {
        w->seq_values[j] = a;
        w->seq_marks[++d->nupdj] = j;
        w->reduced_costs[j] = dj;
        if (range > 0.0) {
            w->dvlb[j] = 0.0;
            w->dvub[j] = range;
            w->mckey[j] |= kVsHlb | kVsHub | kVsOwnLower | kVsOwnUpper;
        } else {
            w->mckey[j] &= ~kVsHub;
        }
    }
    int choose(double infeasibility, int *flag) {
        const int32_t out = p->ca.icom.jout;
        return dual_choose_column(p, w->dvlb[out] - infeasibility, flag);
    }
};

TEST_F(HeapRatio, SmallestRatioEnters) {
    entry(cols[0], -1.0, 2.0);
    entry(cols[1], -2.0, 1.0);
    entry(cols[2], 3.0, 0.5);  // wrong direction: not a candidate
    int flag = 0;
    ASSERT_EQ(choose(10.0, &flag), 0);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(p->ca.icom.jcolp, cols[1]);
    EXPECT_EQ(d->nRatioHeap, 0);
}

TEST_F(HeapRatio, TinyBoundingPivotGivesWayToTheBoxedBreakpoint) {
    entry(cols[0], -1e-6, 1e-12);      // bounding candidate, ratio ~1e-6, tiny pivot
    entry(cols[1], -1e-3, 0.0, 1.0);   // boxed, ratio ~1e-3 x OPTIMALITYTOL
    int flag = 0;
    ASSERT_EQ(choose(100.0, &flag), 0);
    EXPECT_EQ(p->ca.icom.jcolp, cols[1]);
}

TEST_F(HeapRatio, FlipsThatLeaveTheSlopeFallingProveInfeasibility) {
    entry(cols[0], -1.0, 1.0, 1.0);
    entry(cols[1], -1.0, 2.0, 1.0);
    int flag = 0;
    EXPECT_EQ(choose(100.0, &flag), 1);
    EXPECT_EQ(p->ca.icom.jcolp, 0);
}

TEST_F(HeapRatio, EqualRatiosKeepTheFirst) {
    entry(cols[0], -1.0, 1.0);
    entry(cols[1], -1.0, 1.0);
    int flag = 0;
    ASSERT_EQ(choose(10.0, &flag), 0);
    // Equal ratios up to the length factor: the shorter column, or the first.
    const int32_t want = w->col_count[cols[1]] < w->col_count[cols[0]] ? cols[1] : cols[0];
    EXPECT_EQ(p->ca.icom.jcolp, want);
}

TEST_F(HeapRatio, HeapRemovalKeepsOrderAndSlope) {
    const double keys[] = {5, 3, 4, 1, 2};
    d->nRatioHeap = 0;
    for (int k = 0; k < 5; ++k) {
        // Push by hand in heap order (a max-heap on the keys).
        int32_t i = ++d->nRatioHeap;
        while (i > 1 && d->ratioKey[i / 2] < keys[k]) {
            d->ratioKey[i] = d->ratioKey[i / 2];
            d->ratioSlope[i] = d->ratioSlope[i / 2];
            d->ratioCol[i] = d->ratioCol[i / 2];
            i /= 2;
        }
        d->ratioKey[i] = keys[k];
        d->ratioSlope[i] = keys[k];
        d->ratioCol[i] = k;
    }
    uint64_t work = 0;
    double t = -20.0 + 15.0;  // f + the slopes
    t = bfrt_heap_remove(d, 2, -20.0, t, &work);
    EXPECT_EQ(d->nRatioHeap, 4);
    EXPECT_GE(work, 1u);
    double sum = -20.0;
    for (int32_t i = 1; i <= d->nRatioHeap; ++i) {
        sum += d->ratioSlope[i];
        if (i > 1) {
            EXPECT_LE(d->ratioKey[i], d->ratioKey[i / 2]) << i;
        }
    }
    EXPECT_DOUBLE_EQ(t, sum);
    while (d->nRatioHeap > 0) t = bfrt_heap_remove(d, 1, -20.0, t, nullptr);
    EXPECT_DOUBLE_EQ(t, -20.0);
}

}  // namespace

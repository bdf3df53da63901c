// The dual's infeasibility heap: the build keeps the heap order and lists
// exactly the infeasible positions; sets and removals against a reference
// map; the row choice on an empty heap; the choice pops feasible roots.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>

#include "core/problem.h"
#include "formats/readprob.h"
#include "qlvo.h"
#include "simplex/dualchuzr.h"
#include "simplex/dualinit.h"
#include "simplex/simplex_work.h"
#include "simplex/spxcore.h"

namespace {

const std::string kModels = QLVO_SHARED_DATA_DIR;

class Heap : public ::testing::Test {
   protected:
    QLVOprob p = nullptr;
    SimplexWork *w = nullptr;
    DualCommon *d = nullptr;
    void SetUp() override {
        ASSERT_EQ(QLVOinit(nullptr), 0);
        ASSERT_EQ(QLVOcreateprob(&p), 0);
        ASSERT_EQ(QLVOreadprob_internal(p, (kModels + "/netlib/sc50a.mps.gz").c_str(), ""), 0);
        ASSERT_EQ(simplex_work_bind(p), 0);
        w = simplex_work(p);
        simplex_slack_basis(p);
        ASSERT_EQ(dual_setup(p, 1), 0);
        d = w->dual;
    }
    void TearDown() override {
        simplex_work_release(p);
        QLVOdestroyprob(p);
        QLVOfree();
    }
    void ExpectOrdered() {
        const int32_t n = p->ca.icom.nheapd;
        for (int32_t k = 2; k <= n; ++k) EXPECT_GE(d->infeas_heap_key[k >> 1], d->infeas_heap_key[k]) << "at " << k;
        for (int32_t k = 1; k <= n; ++k) EXPECT_EQ(d->infeas_heap_pos[d->infeas_heap[k]], k);
    }
};

TEST_F(Heap, EmptyHeapChoosesNothing) {
    for (int32_t i = 1; i <= w->nrow; ++i) w->basic_values[i] = 0.0;  // slacks at 0: feasible
    infeas_heap_build(p);
    EXPECT_EQ(p->ca.icom.nheapd, 0);
    dual_choose_row(p);
    EXPECT_EQ(p->ca.icom.irowp, 0);
}

TEST_F(Heap, BuildListsTheInfeasiblePositions) {
    // Slacks of L rows (>= 0) pushed below zero by i, others feasible.
    int expected = 0;
    for (int32_t i = 1; i <= w->nrow; ++i) {
        const bool hasLower = (w->mckey[i] & kVsHlb) && w->dlbme[i] == 0.0;
        w->basic_values[i] = hasLower && i % 3 == 0 ? -static_cast<double>(i) : 0.0;
        expected += hasLower && i % 3 == 0;
        w->dual_weights[i] = 1.0;
    }
    infeas_heap_build(p);
    EXPECT_EQ(p->ca.icom.nheapd, expected);
    ExpectOrdered();
    // The root is the largest infeasibility.
    dual_choose_row(p);
    int32_t best = 0;
    for (int32_t i = 1; i <= w->nrow; ++i)
        if (w->basic_values[i] < 0 && (best == 0 || w->basic_values[i] < w->basic_values[best])) best = i;
    EXPECT_EQ(p->ca.icom.irowp, best);
    EXPECT_EQ(p->ca.icom.ifouub, 0);
    // A root made feasible is popped by the choice.
    w->basic_values[best] = 0.0;
    dual_choose_row(p);
    EXPECT_NE(p->ca.icom.irowp, best);
    EXPECT_EQ(p->ca.icom.nheapd, expected - 1);
}

TEST_F(Heap, SetsAndRemovalsAgainstAReference) {
    for (int32_t i = 1; i <= w->nrow; ++i) w->basic_values[i] = 0.0;
    infeas_heap_build(p);
    std::mt19937 rng(7);
    std::map<int32_t, double> ref;
    for (int step = 0; step < 2000; ++step) {
        const int32_t row = 1 + static_cast<int32_t>(rng() % static_cast<uint32_t>(w->nrow));
        const double key = static_cast<double>(rng() % 50);  // ties on purpose
        const int32_t at = d->infeas_heap_pos[row];
        if (rng() % 3 == 0) {
            if (at) infeas_heap_remove(p, at, nullptr);
            ref.erase(row);
        } else if (at) {
            infeas_heap_set(p, at, key, row, nullptr);
            ref[row] = key;
        } else {
            p->ca.icom.nheapd += 1;
            infeas_heap_set(p, p->ca.icom.nheapd, key, row, nullptr);
            ref[row] = key;
        }
        ASSERT_EQ(p->ca.icom.nheapd, static_cast<int32_t>(ref.size()));
    }
    ExpectOrdered();
    double top = -1.0;
    for (auto &e : ref) top = std::max(top, e.second);
    if (!ref.empty()) {
        EXPECT_EQ(d->infeas_heap_key[1], top);
    }
    for (auto &e : ref) EXPECT_EQ(d->infeas_heap_key[d->infeas_heap_pos[e.first]], e.second);
}

}  // namespace

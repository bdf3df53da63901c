// Concurrent utilities (counter, signal, lock) and the concurrent manager:
// the algorithm list and its announcement, and a run of several algorithms,
// each on its own copy of the problem, that all reach the same optimum.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "core/problem.h"
#include "formats/readprob.h"
#include "msg/wrtty.h"
#include "qlvo.h"
#include "solve/concmgr.h"
#include "solve/lpsol.h"
#include "solve/optcon.h"

namespace {

TEST(ConcurrentUtilities, CounterSignalAndLock) {
    ASSERT_EQ(QLVOinit(nullptr), 0);  // the tracked mutexes need the synchronisation layer
    ConcurrentCounter *c = concurrent_counter_new(5);
    ASSERT_NE(c, nullptr);
    struct Step {
        int (*op)(ConcurrentCounter *, int, int);
        int a, b, old, now;
    } steps[] = {
        {[](ConcurrentCounter *k, int a, int) { return concurrent_counter_set(k, a); }, 7, 0, 5, 7},
        {[](ConcurrentCounter *k, int a, int b) { return concurrent_counter_compare_set(k, a, b); }, 3, 9, 7, 7},
        {[](ConcurrentCounter *k, int a, int b) { return concurrent_counter_compare_set(k, a, b); }, 7, 9, 7, 9},
        {[](ConcurrentCounter *k, int, int) { return concurrent_counter_increment(k); }, 0, 0, 9, 10},
        {[](ConcurrentCounter *k, int, int) { return concurrent_counter_decrement(k); }, 0, 0, 10, 9},
    };
    for (const Step &s : steps) {
        EXPECT_EQ(s.op(c, s.a, s.b), s.old);
        EXPECT_EQ(concurrent_counter_get(c), s.now);
    }
    concurrent_counter_free(c);
    concurrent_counter_free(nullptr);

    ConcurrentSignal *s = concurrent_signal_new(0);
    ASSERT_NE(s, nullptr);
    concurrent_signal_wait(s, 0);  // already set: returns at once
    std::thread t([&] { concurrent_signal_wait(s, 3); });
    EXPECT_EQ(concurrent_signal_set(s, 3), 0);
    t.join();
    EXPECT_EQ(concurrent_signal_set(s, 3), 3);
    concurrent_signal_free(s);

    ConcurrentLock *l = concurrent_lock_new("concom");
    ASSERT_NE(l, nullptr);
    concurrent_lock(l);
    concurrent_lock(l);  // the owner may lock again
    concurrent_unlock(l);
    concurrent_unlock(l);
    concurrent_lock_free(l);
    EXPECT_EQ(QLVOfree(), 0);
}

class Concurrent : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(QLVOinit(nullptr), 0);
        ASSERT_EQ(QLVOcreateprob(&p), 0);
        ASSERT_EQ(QLVOreadprob_internal(p, QLVO_SHARED_DATA_DIR "/netlib/afiro", ""), 0);
    }
    void TearDown() override {
        concurrent_record_release(p);
        lpsol_release(p);
        EXPECT_EQ(QLVOdestroyprob(p), 0);
        EXPECT_EQ(QLVOfree(), 0);
    }
    QLVOprob p = nullptr;
};

TEST_F(Concurrent, ItemsFollowTheSelectionAndTheBudget) {
    p->ca.icom.nBarrierThreads = 2;
    p->ca.icom.nDualThreadsSolve = 1;
    struct Case {
        int selected, budget;
        const char *text;
        int count;
    } cases[] = {
        {0x80, 1, " dual", 1},
        {0x80 | 0x40, 2, " dual and primal", 2},
        {0x80 | 0x40 | 0x100, 3, " dual and barrier (2 threads)", 2},
        {0x80 | 0x40 | 0x200, 3, " dual, primal and network", 3},
        {0x40 | 0x200, 1, " primal", 1},
    };
    for (const Case &c : cases) {
        ConcurrentRecord *r = concurrent_record_of(p);
        r->selected = c.selected;
        ASSERT_EQ(concurrent_build_items(p, c.budget), 1);
        EXPECT_STREQ(r->description, c.text) << c.selected;
        EXPECT_EQ(r->count, c.count) << c.selected;
        EXPECT_EQ(r->items[0].detime, HUGE_VAL);
        concurrent_free_items(p);
    }
}

TEST_F(Concurrent, AlgorithmsRunOnCopiesAndAgree) {
    p->ca.icom.nBarrierThreads = 1;
    ConcurrentRecord *r = concurrent_record_of(p);
    r->selected = 0x80 | 0x40 | 0x200;
    r->deterministic = 1;  // every item runs
    ASSERT_EQ(concurrent_build_items(p, 3), 1);
    p->ca.icom.probstatus |= kPstateLpRunning;
    int result = 1;
    concurrent_run_workers(p, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(concurrent_has_error(p), 0);
    int solved = 0;
    for (int i = 0; i < r->count; ++i) {
        QLVOprob tp = r->items[i].prob;
        ASSERT_NE(tp, nullptr) << i;
        EXPECT_EQ(tp->ca.ccom.qmstat, 'O') << i;
        EXPECT_NEAR(tp->ca.dcom.lpobjval, -464.7531428571, 1e-6) << i;
        solved += tp->ca.ccom.qmstat == 'O';
        if (i > 0) {
            EXPECT_NE(tp, p);
        }
    }
    EXPECT_EQ(r->items[0].prob, p);
    EXPECT_EQ(solved, 3);
    for (int i = 1; i < r->count; ++i) lpsol_release(r->items[i].prob);
    concurrent_free_items(p);
}

}  // namespace

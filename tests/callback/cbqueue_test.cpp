// The callback queue: queued solves whose callbacks run on the caller's
// thread, interface calls handed back to the posting thread, nested serving
// levels, several solver threads at once, failures that must neither hang
// nor end the process, and a stress run of many queued solves.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "api/cf_logging.h"
#include "callback/cbcore.h"
#include "callback/cbkinds.h"
#include "callback/cbqueue.h"
#include "callback/events.h"
#include "core/problem.h"
#include "port/sync_port.h"
#include "qlvo.h"

namespace {

constexpr int kStressSolves = 1000;  // queued solves of the stress run

class Queue : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(QLVOinit(nullptr), 0);
        ASSERT_EQ(QLVOcreateprob(&p), 0);
        caller = zq_SyncPort_SelfThreadId();
    }
    void TearDown() override {
        EXPECT_EQ(p->header.callbackQueue, nullptr);
        EXPECT_EQ(cbq_live_queues(), 0);
        EXPECT_EQ(QLVOdestroyprob(p), 0);
        EXPECT_EQ(QLVOfree(), 0);
    }
    QLVOprob p = nullptr;
    static uint64_t caller;
};
uint64_t Queue::caller;

struct Seen {
    std::atomic<int> calls{0};
    std::atomic<int> onCaller{0};
    std::atomic<int> handedBackOnWorker{0};
    uint64_t caller = 0;
    uint64_t worker = 0;
};

int lplog_cb(QLVOprob, void *data) {
    Seen *s = static_cast<Seen *>(data);
    ++s->calls;
    if (zq_SyncPort_SelfThreadId() == s->caller) ++s->onCaller;
    return 1;
}

struct SolveArg {
    QLVOprob prob;
    int fires;
    int combined;
};
int fire_lplogs(void *a) {
    SolveArg *s = static_cast<SolveArg *>(a);
    for (int i = 0; i < s->fires; ++i) s->combined += fire_cb_lplog(s->prob);
    return 7;
}

TEST_F(Queue, CallbacksOfAQueuedSolveRunOnTheCallersThread) {
    Seen seen;
    seen.caller = caller;
    QLVOaddcblplog_internal(p, lplog_cb, &seen, 0);
    QLVOaddcblplog_internal(p, lplog_cb, &seen, 0);
    SolveArg arg{p, 5, 0};
    int result = 0;
    EXPECT_EQ(cbq_RunQueuedSolve(p, fire_lplogs, &arg, &result), 0);
    EXPECT_EQ(result, 7);
    EXPECT_EQ(arg.combined, 5) << "each firing returns the combined 1";
    EXPECT_EQ(seen.calls, 10);
    EXPECT_EQ(seen.onCaller, 10);
}

int no_callbacks(void *) { return 3; }

TEST_F(Queue, ASolveThatFiresNothingEndsAndClears) {
    int result = 0;
    EXPECT_EQ(cbq_RunQueuedSolve(p, no_callbacks, nullptr, &result), 0);
    EXPECT_EQ(result, 3);
}

// An interface call made inside a queued callback: the entry frame hands it to
// the posting thread with cbq_CallOnWorker; here the callback does so itself.
struct CallArgs {
    QLVOprob prob;
    uint64_t ranOn;
    int nestedLines;
};
int handed_back_call(void *a, uint64_t value, int handedBack) {
    CallArgs *c = static_cast<CallArgs *>(a);
    c->ranOn = zq_SyncPort_SelfThreadId();
    // The call fires a further callback of the problem: it is served at the nested level.
    fire_cb_cutlog(c->prob);
    return handedBack ? static_cast<int>(value) + 100 : -1;
}
int cutlog_cb(QLVOprob, void *data) {
    Seen *s = static_cast<Seen *>(data);
    if (zq_SyncPort_SelfThreadId() == s->caller) ++s->onCaller;
    ++s->calls;
    return 0;
}
int callback_calling_back(QLVOprob prob, void *data) {
    Seen *s = static_cast<Seen *>(data);
    Cf_ThreadContext *ctx = cf_logging_CurrentThreadContext();
    EXPECT_TRUE(ctx && ctx->queue_serving);
    CallArgs c{prob, 0, 0};
    int r = cbq_CallOnWorker(static_cast<CbQueue *>(ctx->callback_queue), static_cast<CbQueueItem *>(ctx->queue_item),
                             handed_back_call, &c, 5);
    EXPECT_EQ(r, 105);
    if (c.ranOn != s->caller) ++s->handedBackOnWorker;
    return 0;
}

TEST_F(Queue, InterfaceCallsOfACallbackRunOnThePostingThread) {
    Seen seen;
    seen.caller = caller;
    QLVOaddcblplog_internal(p, callback_calling_back, &seen, 0);
    QLVOaddcbcutlog_internal(p, cutlog_cb, &seen, 0);
    SolveArg arg{p, 3, 0};
    EXPECT_EQ(cbq_RunQueuedSolve(p, fire_lplogs, &arg, nullptr), 0);
    EXPECT_EQ(seen.handedBackOnWorker, 3);
    EXPECT_EQ(seen.calls, 3) << "the nested cutlog callbacks";
    EXPECT_EQ(seen.onCaller, 3) << "served on the caller's thread";
}

// Several solver threads post at once, each on its own thread problem that
// shares the master's queue and holds copies of its callbacks; each calls back
// into its problem.
int many_threads(void *a) {
    SolveArg *s = static_cast<SolveArg *>(a);
    constexpr int kThreads = 4;
    QLVOprob workers[kThreads] = {};
    for (QLVOprob &w : workers) {
        EXPECT_EQ(newprob_create(&w, kProbParallelMip, s->prob), 0);
        EXPECT_EQ(w->header.callbackQueue, s->prob->header.callbackQueue);
        EXPECT_EQ(QLVOcopycallbacks_internal(w, s->prob), 0);
    }
    std::vector<std::thread> threads;
    for (QLVOprob w : workers)
        threads.emplace_back([w] {
            for (int i = 0; i < 25; ++i) fire_cb_lplog(w);
        });
    for (auto &t : threads) t.join();
    for (QLVOprob &w : workers) newprob_free(&w, 1);
    return 0;
}

TEST_F(Queue, SeveralSolverThreadsShareTheQueue) {
    Seen seen;
    seen.caller = caller;
    QLVOaddcblplog_internal(p, callback_calling_back, &seen, 0);
    QLVOaddcblplog_internal(p, lplog_cb, &seen, 1);
    QLVOaddcbcutlog_internal(p, cutlog_cb, &seen, 0);
    SolveArg arg{p, 0, 0};
    EXPECT_EQ(cbq_RunQueuedSolve(p, many_threads, &arg, nullptr), 0);
    EXPECT_EQ(seen.handedBackOnWorker, 100);
    EXPECT_EQ(seen.calls, 200);
    EXPECT_EQ(seen.onCaller, 200);
}

TEST_F(Queue, AProblemThatHasAQueueRunsTheSolveDirectly) {
    CbQueue *q = cbq_Create();
    ASSERT_NE(q, nullptr);
    p->header.callbackQueue = q;
    int result = 0;
    EXPECT_EQ(cbq_RunQueuedSolve(p, no_callbacks, nullptr, &result), 0);
    EXPECT_EQ(result, 3);
    EXPECT_EQ(p->header.callbackQueue, q);
    p->header.callbackQueue = nullptr;
    cbq_Destroy(q);
}

TEST_F(Queue, FailuresNeitherHangNorEndTheProcess) {
    // No event for the queue: messages 992 and 991, the solve does not run.
    cbq_fail_events_for_test(1);
    int result = 0;
    EXPECT_EQ(cbq_RunQueuedSolve(p, no_callbacks, nullptr, &result), 1);
    EXPECT_EQ(result, -1);
    cbq_fail_events_for_test(0);
    // The pool runs dry: two posters hold the pool's two free events, no new
    // event can be made, so a third firing skips its callback with a warning.
    CbQueue *dry = cbq_Create();
    ASSERT_NE(dry, nullptr);
    auto run_one = [](CbQueueItem *) { return 1; };
    std::vector<std::thread> posters;
    CbQueueItem held[2] = {};
    for (CbQueueItem &it : held) {
        it.kind = 718;
        it.run = run_one;
        posters.emplace_back([dry, &it] {
            EXPECT_EQ(cbq_PostAndWait(dry, &it), 0);
        });
    }
    while (cbq_queued_items(dry) < 2) std::this_thread::yield();
    Seen seen;
    seen.caller = caller;
    QLVOaddcblplog_internal(p, lplog_cb, &seen, 0);
    cbq_fail_events_for_test(1000000);
    p->header.callbackQueue = dry;
    int fired = -1;
    testing::internal::CaptureStderr();
    std::thread third([&] { fired = fire_cb_lplog(p); });
    third.join();
    std::string err = testing::internal::GetCapturedStderr();
    cbq_fail_events_for_test(0);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(seen.calls, 0);
    EXPECT_NE(err.find("Failed to queue callback."), std::string::npos);
    std::thread ender([dry] { EXPECT_EQ(cbq_PostReply(dry, nullptr), 0); });
    cbq_ServeUntilReply(dry, nullptr);
    for (auto &t : posters) t.join();
    ender.join();
    EXPECT_EQ(held[0].result + held[1].result, 2);
    p->header.callbackQueue = nullptr;
    cbq_Destroy(dry);
    // An item of an unknown kind is reported, not fatal.
    CbQueue *q = cbq_Create();
    ASSERT_NE(q, nullptr);
    std::thread poster([q] {
        CbQueueItem bad{};
        bad.kind = 12345;
        EXPECT_EQ(cbq_PostAndWait(q, &bad), 0);
        EXPECT_EQ(bad.result, 0);
        EXPECT_EQ(cbq_PostReply(q, nullptr), 0);
    });
    testing::internal::CaptureStderr();
    cbq_ServeUntilReply(q, nullptr);
    poster.join();
    err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Unknown callback/function pointer #12345"), std::string::npos);
    cbq_Destroy(q);
}

TEST_F(Queue, TheTerminatingItemIsReservedAtCreation) {
    // Two callbacks hold the pool's free events, no event can be made: the
    // worker's terminating item is still posted, after them.
    CbQueue *q = cbq_Create();
    ASSERT_NE(q, nullptr);
    CbQueueItem held[2] = {};
    std::vector<std::thread> posters;
    for (CbQueueItem &it : held) {
        it.kind = 731;
        it.run = [](CbQueueItem *) { return 0; };
        posters.emplace_back([q, &it] { EXPECT_EQ(cbq_PostAndWait(q, &it), 0); });
    }
    while (cbq_queued_items(q) < 2) std::this_thread::yield();
    cbq_fail_events_for_test(1000000);
    std::thread worker([q] { EXPECT_EQ(cbq_PostReply(q, nullptr), 0); });
    while (cbq_queued_items(q) < 3) std::this_thread::yield();
    cbq_ServeUntilReply(q, nullptr);  // returns: no hang
    worker.join();
    for (auto &t : posters) t.join();
    cbq_fail_events_for_test(0);
    EXPECT_EQ(held[0].done + held[1].done, 2);
    cbq_Destroy(q);
}

int threads_solve(void *a) {
    QLVOprob prob = static_cast<QLVOprob>(a);
    return prob->header.callbackQueue ? 1 : 2;
}

TEST_F(Queue, TheControlChoosesAQueuedSolve) {
    struct Case {
        int control, threads, expected;
    } cases[] = {{0, 4, 2}, {1, 1, 2}, {1, 4, 1}};
    for (const Case &c : cases) {
        p->ca.issv.cb_from_master_thread = c.control;
        EXPECT_EQ(cbq_RunSolve(p, c.threads, threads_solve, p), c.expected);
    }
    p->ca.issv.cb_from_master_thread = 0;
}

void event_cb(QLVOprob, void *data) { ++*static_cast<std::atomic<int> *>(data); }

int stress_solve(void *a) {
    QLVOprob prob = static_cast<QLVOprob>(a);
    int r = fire_cb_lplog(prob);
    fire_internal_event(prob, EVT_BEG_MINIM_MAXIM);
    int node = 1;
    fire_cb_chgnode(prob, &node);
    return r + node;
}
void chgnode_cb(QLVOprob, void *, int *node) { *node += 1; }

TEST_F(Queue, StressManyQueuedSolves) {
    Seen seen;
    seen.caller = caller;
    std::atomic<int> events{0};
    QLVOaddcblplog_internal(p, lplog_cb, &seen, 0);
    QLVOaddcbchgnode_internal(p, chgnode_cb, nullptr, 0);
    addcb_internal_event(p, EVT_BEG_MINIM_MAXIM, event_cb, &events, 0);
    for (int i = 0; i < kStressSolves; ++i) {
        int result = 0;
        ASSERT_EQ(cbq_RunQueuedSolve(p, stress_solve, p, &result), 0);
        ASSERT_EQ(result, 3);
    }
    EXPECT_EQ(seen.calls, kStressSolves);
    EXPECT_EQ(seen.onCaller, kStressSolves);
    EXPECT_EQ(events, kStressSolves);
}

}  // namespace

namespace {
// In a queued solve the callback runs on the serving thread and the posting
// thread waits: both are marked as inside a callback of the problem, so the
// calls each of them makes for the callback are accepted, while a third
// thread finds only marks of other threads.
struct Marks {
    int servingMarked = 0;
    int posterMarked = 0;
    uint64_t poster = 0;
};
Marks g_marks;
int marks_cb(QLVOprob prob, void *) {
    uint64_t self = zq_SyncPort_SelfThreadId();
    for (ObjectRef *r = prob->header.refs; r; r = r->next) {
        if (r->kind != kRefCallback) continue;
        if (r->ownerThread == self) ++g_marks.servingMarked;
        if (r->ownerThread == g_marks.poster) ++g_marks.posterMarked;
    }
    return 0;
}
int marks_solve(void *a) {
    g_marks.poster = zq_SyncPort_SelfThreadId();
    return fire_cb_cutmgr(static_cast<QLVOprob>(a));
}

TEST_F(Queue, ServingAndPostingThreadsAreMarkedInsideTheCallback) {
    QLVOaddcbcutmgr_internal(p, marks_cb, nullptr, 0);
    g_marks = Marks{};
    ASSERT_EQ(cbq_RunQueuedSolve(p, marks_solve, p, nullptr), 0);
    EXPECT_EQ(g_marks.servingMarked, 1);
    EXPECT_EQ(g_marks.posterMarked, 1);
    for (ObjectRef *r = p->header.refs; r; r = r->next) EXPECT_NE(r->kind, kRefCallback);
}
}  // namespace

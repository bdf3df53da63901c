// Tests of the synchronisation port: mutexes, events, semaphores, threads and
// waits, the error protocol and the live-object counters.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "port/sync_port.h"

namespace {

// Collects the reports an operation sends, answering `answer`.
struct Reports {
    zq_SyncPort_ErrorCallback cb{&Reports::on, this};
    std::mutex lock;
    std::vector<std::string> ops, messages;
    int answer = 0;
    static int on(zq_SyncPort_ErrorCallback *self, const zq_SyncPort_ErrorReport *r) {
        auto *me = static_cast<Reports *>(self->pUser);
        std::lock_guard<std::mutex> g(me->lock);
        me->ops.push_back(r->sOperation ? r->sOperation : "");
        me->messages.push_back(r->sMessage ? r->sMessage : "");
        return me->answer;
    }
    bool hasMessage(const std::string &m) {
        std::lock_guard<std::mutex> g(lock);
        for (auto &s : messages)
            if (s == m) return true;
        return false;
    }
};

zq_SyncPort_Counters counters() {
    zq_SyncPort_Counters c;
    zq_SyncPort_GetCounters(&c);
    return c;
}

bool same(const zq_SyncPort_Counters &a, const zq_SyncPort_Counters &b) {
    return a.iMutexes == b.iMutexes && a.iThreads == b.iThreads && a.iEvents == b.iEvents &&
           a.iSemaphores == b.iSemaphores;
}

// Waits (bounded) until no port thread routine runs any more.
void settle(int actualThreads) {
    for (int i = 0; i < 2000 && counters().iActualThreads != actualThreads; ++i) zq_SyncPort_Sleep(1);
}

}  // namespace

TEST(SyncPortMutex, RecursiveWithOwnerAndCounted) {
    auto before = counters();
    zq_SyncPort_Mutex m = nullptr;
    ASSERT_EQ(zq_SyncPort_Mutex_Create(&m, nullptr), 0);
    EXPECT_EQ(counters().iMutexes, before.iMutexes + 1);
    EXPECT_EQ(zq_SyncPort_Mutex_OwnerId(m), 0u);
    zq_SyncPort_Mutex_Lock(m, nullptr);
    zq_SyncPort_Mutex_Lock(m, nullptr);
    EXPECT_EQ(zq_SyncPort_Mutex_OwnerId(m), zq_SyncPort_SelfThreadId());
    EXPECT_EQ(zq_SyncPort_Mutex_RecursionCount(m), 2);
    uint64_t seen = 1;
    std::thread t([&] { seen = zq_SyncPort_Mutex_OwnerId(m); });
    t.join();
    EXPECT_EQ(seen, zq_SyncPort_SelfThreadId());
    zq_SyncPort_Mutex_Unlock(m, nullptr);
    EXPECT_EQ(zq_SyncPort_Mutex_OwnerId(m), zq_SyncPort_SelfThreadId());
    zq_SyncPort_Mutex_Unlock(m, nullptr);
    EXPECT_EQ(zq_SyncPort_Mutex_OwnerId(m), 0u);
    zq_SyncPort_Mutex_Destroy(&m);
    EXPECT_EQ(m, nullptr);
    zq_SyncPort_Mutex_Destroy(&m);  // harmless on null
    EXPECT_TRUE(same(counters(), before));
}

TEST(SyncPortEvent, RemembersOneSignalInBothModes) {
    for (int mode : {0, 1}) {
        zq_SyncPort_Event e = nullptr;
        ASSERT_EQ(zq_SyncPort_Event_Create(&e, nullptr), 0);
        zq_SyncPort_Event_SetBusyInfiniteWait(e, mode);
        int flag = -1;
        // set with no waiter, then a zero wait is signalled; the next one times out
        EXPECT_EQ(zq_SyncPort_Event_Set(e, nullptr), 0);
        EXPECT_EQ(zq_SyncPort_Event_Wait(e, 0, &flag, nullptr), 0);
        EXPECT_EQ(flag, 1);
        EXPECT_EQ(zq_SyncPort_Event_Wait(e, 0, &flag, nullptr), 0);
        EXPECT_EQ(flag, 0);
        // two sets leave one pending signal
        zq_SyncPort_Event_Set(e, nullptr);
        zq_SyncPort_Event_Set(e, nullptr);
        zq_SyncPort_Event_Wait(e, 0, &flag, nullptr);
        EXPECT_EQ(flag, 1);
        zq_SyncPort_Event_Wait(e, 0, &flag, nullptr);
        EXPECT_EQ(flag, 0);
        // reset clears the pending signal
        zq_SyncPort_Event_Set(e, nullptr);
        zq_SyncPort_Event_Reset(e, nullptr);
        zq_SyncPort_Event_Wait(e, 0, &flag, nullptr);
        EXPECT_EQ(flag, 0);
        EXPECT_EQ(zq_SyncPort_Event_Wait(e, 0, nullptr, nullptr), 0);  // null flag allowed
        zq_SyncPort_Event_Destroy(&e, nullptr);
        EXPECT_EQ(e, nullptr);
    }
}

TEST(SyncPortEvent, UnlimitedAndTimedWaitersGetTheSet) {
    for (int timed : {0, 1}) {
        zq_SyncPort_Event e = nullptr;
        ASSERT_EQ(zq_SyncPort_Event_Create(&e, nullptr), 0);
        zq_SyncPort_Event_SetBusyInfiniteWait(e, 1);
        std::atomic<int> flag{-1};
        std::thread waiter([&] {
            int f = 0;
            zq_SyncPort_Event_Wait(e, timed ? 60000 : -1, &f, nullptr);
            flag = f;
        });
        zq_SyncPort_Sleep(5);  // the waiter is likely blocked by now; the set is not lost either way
        zq_SyncPort_Event_Set(e, nullptr);
        waiter.join();
        EXPECT_EQ(flag.load(), 1);
        int f = 1;
        zq_SyncPort_Event_Wait(e, 0, &f, nullptr);
        EXPECT_EQ(f, 0) << "the signal was consumed exactly once";
        zq_SyncPort_Event_Destroy(&e, nullptr);
    }
}

TEST(SyncPortEvent, ManualResetReleasesEveryWaiter) {
    zq_SyncPort_Event e = nullptr;
    ASSERT_EQ(zq_SyncPort_Event_CreateEx(&e, 1, nullptr), 0);
    std::atomic<int> woken{0};
    std::vector<std::thread> ts;
    for (int i = 0; i < 4; ++i)
        ts.emplace_back([&] {
            int f = 0;
            zq_SyncPort_Event_Wait(e, -1, &f, nullptr);
            woken += f;
        });
    zq_SyncPort_Event_Set(e, nullptr);
    for (auto &t : ts) t.join();
    EXPECT_EQ(woken.load(), 4);
    int f = 0;
    zq_SyncPort_Event_Wait(e, 0, &f, nullptr);
    EXPECT_EQ(f, 1) << "stays set until reset";
    zq_SyncPort_Event_Reset(e, nullptr);
    zq_SyncPort_Event_Wait(e, 0, &f, nullptr);
    EXPECT_EQ(f, 0);
    zq_SyncPort_Event_Destroy(&e, nullptr);
}

TEST(SyncPortSemaphore, CountChangesTable) {
    struct Case {
        int initial, max, delta, expectPrev, expectCount;
    } cases[] = {
        {3, 6, 5, 3, 6},   // bounded by the maximum: releases 3
        {6, 6, 1, 6, 6},   // nothing left to release
        {2, 0, -5, 2, 0},  // takes no more than available
        {5, 0, 2, 5, 7},   // no maximum
        {4, 0, 0, 4, 4},   // zero changes nothing
    };
    for (const auto &c : cases) {
        zq_SyncPort_Semaphore s = nullptr;
        ASSERT_EQ(zq_SyncPort_Semaphore_Create(&s, c.initial, c.max, nullptr), 0);
        int prev = -1;
        EXPECT_EQ(zq_SyncPort_Semaphore_ChangeCount(s, c.delta, &prev, nullptr), 0);
        EXPECT_EQ(prev, c.expectPrev);
        EXPECT_EQ(zq_SyncPort_Semaphore_GetCount(s), c.expectCount);
        // the underlying semaphore holds exactly as many units as the count
        int got = 0, flag = 1;
        for (;;) {
            zq_SyncPort_Semaphore_Wait(s, 0, &flag, nullptr);
            if (!flag) break;
            ++got;
        }
        EXPECT_EQ(got, c.expectCount);
        zq_SyncPort_Semaphore_Destroy(&s, nullptr);
    }
}

TEST(SyncPortSemaphore, BadCountsRefusedAndCountersKept) {
    auto before = counters();
    Reports r;
    zq_SyncPort_Semaphore s = nullptr;
    EXPECT_EQ(zq_SyncPort_Semaphore_Create(&s, 5, 3, &r.cb), 1);
    EXPECT_EQ(s, nullptr);
    EXPECT_TRUE(r.hasMessage("Bad values for iInitialCount and iMaxCount"));
    EXPECT_TRUE(same(counters(), before));
    EXPECT_EQ(zq_SyncPort_Semaphore_Create(&s, 5, 3, nullptr), 1);  // silent without callback
    ASSERT_EQ(zq_SyncPort_Semaphore_Create(&s, 3, 3, nullptr), 0);
    EXPECT_EQ(counters().iSemaphores, before.iSemaphores + 1);
    EXPECT_EQ(counters().iMutexes, before.iMutexes + 1);  // its count lock
    zq_SyncPort_Semaphore_Destroy(&s, nullptr);
    zq_SyncPort_Semaphore_Destroy(&s, nullptr);
    EXPECT_TRUE(same(counters(), before));
}

TEST(SyncPortSemaphore, BlockedWaiterWakesOnRelease) {
    zq_SyncPort_Semaphore s = nullptr;
    ASSERT_EQ(zq_SyncPort_Semaphore_Create(&s, 0, 0, nullptr), 0);
    std::atomic<int> flag{0};
    std::thread t([&] {
        int f = 0;
        zq_SyncPort_Semaphore_Wait(s, -1, &f, nullptr);
        flag = f;
    });
    zq_SyncPort_Semaphore_ChangeCount(s, 1, nullptr, nullptr);
    t.join();
    EXPECT_EQ(flag.load(), 1);
    EXPECT_EQ(zq_SyncPort_Semaphore_GetCount(s), 0);
    zq_SyncPort_Semaphore_Destroy(&s, nullptr);
}

namespace {
std::atomic<int> g_ran{0};
uint32_t bump(void *p) {
    ++g_ran;
    return p ? *static_cast<uint32_t *>(p) : 0;
}
uint32_t sleepy(void *p) {
    zq_SyncPort_Event_Wait(static_cast<zq_SyncPort_Event>(p), -1, nullptr, nullptr);
    return 0;
}
int refuse(void *, zq_SyncPort_ErrorCallback *) { return 1; }
std::atomic<int> g_exitCount{0};
std::atomic<uint64_t> g_exitSum{0};
void on_exit5(int n, uint64_t *args, uint32_t) {
    g_exitCount = n;
    uint64_t s = 0;
    for (int i = 0; i < n; ++i) s += args[i];
    g_exitSum = s;
}
}  // namespace

TEST(SyncPortThread, CreateWithoutHandleClosesIt) {
    auto before = counters();
    int before_actual = before.iActualThreads;
    uint64_t id = 0;
    int created = 0, started = 0;
    g_ran = 0;
    ASSERT_EQ(zq_SyncPort_Thread_Create(nullptr, &id, bump, nullptr, nullptr, nullptr, nullptr, 0, nullptr, &created,
                                        &started, nullptr, nullptr),
              0);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(created, 1);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(counters().iThreads, before.iThreads);
    settle(before_actual);
    EXPECT_EQ(g_ran.load(), 1);
}

TEST(SyncPortThread, RefusingInitNeverRunsTheRoutine) {
    auto before = counters();
    Reports r;
    zq_SyncPort_Thread h = nullptr;
    uint64_t id = 7;
    int created = 0, started = 0;
    g_ran = 0;
    EXPECT_EQ(zq_SyncPort_Thread_Create(&h, &id, bump, nullptr, refuse, nullptr, nullptr, 0, nullptr, &created,
                                        &started, nullptr, &r.cb),
              1);
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(started, -1);
    EXPECT_TRUE(r.hasMessage("Problem creating thread"));
    settle(before.iActualThreads);
    EXPECT_EQ(g_ran.load(), 0);
    EXPECT_TRUE(same(counters(), before));
}

TEST(SyncPortThread, FiveExitArgumentsReachTheExitCallback) {
    uint64_t args[5] = {1, 2, 3, 4, 5};
    zq_SyncPort_Thread h = nullptr;
    g_exitCount = 0;
    ASSERT_EQ(zq_SyncPort_Thread_Create(&h, nullptr, bump, nullptr, nullptr, nullptr, on_exit5, 5, args, nullptr,
                                        nullptr, nullptr, nullptr),
              0);
    int done = 0;
    EXPECT_EQ(zq_SyncPort_Thread_WaitForSingle(h, -1, &done, nullptr), 0);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(g_exitCount.load(), 5);
    EXPECT_EQ(g_exitSum.load(), 15u);
    zq_SyncPort_Thread_CloseHandle(&h, nullptr);
}

TEST(SyncPortThread, GateHoldsTheRoutine) {
    zq_SyncPort_Event gate = nullptr;
    zq_SyncPort_Event_Create(&gate, nullptr);
    zq_SyncPort_Thread h = nullptr;
    g_ran = 0;
    ASSERT_EQ(zq_SyncPort_Thread_Create(&h, nullptr, bump, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                        nullptr, gate, nullptr),
              0);
    int done = 1;
    zq_SyncPort_Thread_WaitForSingle(h, 20, &done, nullptr);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(g_ran.load(), 0);
    zq_SyncPort_Event_Set(gate, nullptr);
    zq_SyncPort_Thread_WaitForSingle(h, -1, &done, nullptr);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(g_ran.load(), 1);
    zq_SyncPort_Thread_CloseHandle(&h, nullptr);
    zq_SyncPort_Event_Destroy(&gate, nullptr);
}

TEST(SyncPortThread, WaitsOverManyThreads) {
    auto before = counters();
    constexpr int kThreads = 65;
    zq_SyncPort_Event release = nullptr;
    zq_SyncPort_Event_CreateEx(&release, 1, nullptr);
    std::vector<zq_SyncPort_Thread> hs(kThreads, nullptr);
    for (auto &h : hs)
        ASSERT_EQ(zq_SyncPort_Thread_Create(&h, nullptr, sleepy, release, nullptr, nullptr, nullptr, 0, nullptr,
                                            nullptr, nullptr, nullptr, nullptr),
                  0);
    EXPECT_EQ(counters().iThreads, before.iThreads + kThreads);
    Reports r;
    int sig = -1, idx = 5;
    EXPECT_EQ(zq_SyncPort_Thread_WaitForMultiple(kThreads, hs.data(), 0, -1, &sig, &idx, &r.cb), 1);
    EXPECT_TRUE(r.hasMessage("Too many threads to wait on a subset to finish : 65 : Maximum defined by Windows : "
                             "MAXIMUM_WAIT_OBJECTS : 64"));
    // time-out of a wait-all that cannot complete yet
    EXPECT_EQ(zq_SyncPort_Thread_WaitForMultiple(kThreads, hs.data(), 1, 10, &sig, &idx, nullptr), 0);
    EXPECT_EQ(sig, 0);
    EXPECT_EQ(idx, -1);
    // wait-any over 64 of them times out, then one finishes
    EXPECT_EQ(zq_SyncPort_Thread_WaitForMultiple(64, hs.data(), 0, 0, &sig, &idx, nullptr), 0);
    EXPECT_EQ(sig, 0);
    zq_SyncPort_Event_Set(release, nullptr);
    EXPECT_EQ(zq_SyncPort_Thread_WaitForMultiple(64, hs.data(), 0, -1, &sig, &idx, nullptr), 0);
    EXPECT_EQ(sig, 1);
    EXPECT_GE(idx, 0);
    EXPECT_LT(idx, 64);
    EXPECT_EQ(zq_SyncPort_Thread_WaitForMultiple(kThreads, hs.data(), 1, -1, &sig, &idx, nullptr), 0);
    EXPECT_EQ(sig, 1);
    EXPECT_EQ(idx, 0);
    for (auto &h : hs) zq_SyncPort_Thread_CloseHandle(&h, nullptr);
    zq_SyncPort_Event_Destroy(&release, nullptr);
    settle(before.iActualThreads);
    EXPECT_TRUE(same(counters(), before));
}

TEST(SyncPortThread, EmptyWaitIsSignalled) {
    int sig = 0, idx = 3;
    EXPECT_EQ(zq_SyncPort_Thread_WaitForMultiple(0, nullptr, 1, -1, &sig, &idx, nullptr), 0);
    EXPECT_EQ(sig, 1);
    EXPECT_EQ(idx, -1);
}

TEST(SyncPortThread, DuplicateTerminateAndCurrentHandle) {
    auto before = counters();
    zq_SyncPort_Event release = nullptr;
    zq_SyncPort_Event_Create(&release, nullptr);
    zq_SyncPort_Thread h = nullptr, d = nullptr;
    uint64_t id = 0;
    ASSERT_EQ(zq_SyncPort_Thread_Create(&h, &id, sleepy, release, nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                        nullptr, nullptr, nullptr),
              0);
    ASSERT_EQ(zq_SyncPort_Thread_DuplicateHandle(h, &d, nullptr), 0);
    EXPECT_EQ(counters().iThreads, before.iThreads + 2);
    EXPECT_EQ(zq_SyncPort_Thread_HandleId(d), id);
    Reports r;
    EXPECT_EQ(zq_SyncPort_Thread_Terminate(h, &r.cb), 1);
    EXPECT_EQ(counters().iThreads, before.iThreads + 2) << "terminate leaves the handle open";
    zq_SyncPort_Thread_CloseHandle(&h, nullptr);
    EXPECT_EQ(h, nullptr);
    zq_SyncPort_Event_Set(release, nullptr);
    int done = 0;
    zq_SyncPort_Thread_WaitForSingle(d, -1, &done, nullptr);  // the duplicate still waits for it
    EXPECT_EQ(done, 1);
    zq_SyncPort_Thread_CloseHandle(&d, nullptr);

    zq_SyncPort_Thread self = nullptr;
    ASSERT_EQ(zq_SyncPort_Thread_CreateCurrentThreadHandle(&self, nullptr), 0);
    EXPECT_EQ(zq_SyncPort_Thread_HandleId(self), zq_SyncPort_SelfThreadId());
    zq_SyncPort_Thread_WaitForSingle(self, 0, &done, nullptr);
    EXPECT_EQ(done, 0);
    uint64_t u = 1, k = 1;
    EXPECT_EQ(zq_SyncPort_Thread_GetTimes(self, &u, &k), 0);
    zq_SyncPort_Thread_CloseHandle(&self, nullptr);
    zq_SyncPort_Event_Destroy(&release, nullptr);
    settle(before.iActualThreads);
    EXPECT_TRUE(same(counters(), before));
}

TEST(SyncPortGlobal, ReferenceCounted) {
    int base = zq_SyncPort_Global_RefCount();
    auto before = counters();
    EXPECT_EQ(zq_SyncPort_Global_Init(), 0);
    EXPECT_EQ(zq_SyncPort_Global_Init(), 0);
    EXPECT_EQ(zq_SyncPort_Global_RefCount(), base + 2);
    zq_SyncPort_Global_Free();
    zq_SyncPort_Global_Release();
    EXPECT_EQ(zq_SyncPort_Global_RefCount(), base);
    if (base == 0) {
        zq_SyncPort_Global_Free();  // a count of 0 stays 0
        EXPECT_EQ(zq_SyncPort_Global_RefCount(), 0);
    }
    EXPECT_TRUE(same(counters(), before));
}

// ---------------------------------------------------------------------------
// Stopping time-sliced threads (the thread body here is a minimal one that
// honours the stop and pause flags as the real one does).
namespace {
struct Slices {
    std::atomic<int> starts{0}, slices{0}, stops{0};
};
int slice(void *u, int code) {
    auto *s = static_cast<Slices *>(u);
    (code == 0 ? s->starts : code == 1 ? s->slices : s->stops)++;
    return 0;
}
uint32_t tst_body(void *p) {
    auto *t = static_cast<zq_SyncPort_TimeSlicedThread *>(p);
    t->pfnSlice(t->pUser, 0);
    for (;;) {
        zq_SyncPort_Mutex_Lock(t->hStateMutex, nullptr);
        if (t->bStopRequested) {
            t->pfnSlice(t->pUser, 2);
            t->iState = zq_SyncPort_TST_NotRunning;
            zq_SyncPort_Mutex_Unlock(t->hStateMutex, nullptr);
            return 0;
        }
        if (t->bPauseRequested) {
            t->iState = zq_SyncPort_TST_Paused;
            zq_SyncPort_Mutex_Unlock(t->hStateMutex, nullptr);
            zq_SyncPort_Event_Wait(t->hContinueEvent, -1, nullptr, nullptr);
            continue;
        }
        t->iState = zq_SyncPort_TST_Running;
        zq_SyncPort_Mutex_Unlock(t->hStateMutex, nullptr);
        t->pfnSlice(t->pUser, 1);
        zq_SyncPort_Sleep(1);
    }
}
struct Tst {
    zq_SyncPort_TimeSlicedThread t{};
    Slices s;
    Tst() {
        zq_SyncPort_Mutex_Create(&t.hStateMutex, nullptr);
        zq_SyncPort_Mutex_Create(&t.hControlMutex, nullptr);
        zq_SyncPort_Mutex_Create(&t.hStopMutex, nullptr);
        zq_SyncPort_Event_Create(&t.hContinueEvent, nullptr);
        t.pfnSlice = slice;
        t.pUser = &s;
        t.iState = zq_SyncPort_TST_NotRunning;
    }
    void start() {
        ASSERT_EQ(zq_SyncPort_Thread_Create(&t.hThread, nullptr, tst_body, &t, nullptr, nullptr, nullptr, 0, nullptr,
                                            nullptr, nullptr, nullptr, nullptr),
                  0);
    }
    void pause() {  // the caller becomes the controller and holds the control lock
        zq_SyncPort_Mutex_Lock(t.hControlMutex, nullptr);
        zq_SyncPort_Mutex_Lock(t.hStateMutex, nullptr);
        t.bPauseRequested = 1;
        t.iControllingThreadId = zq_SyncPort_SelfThreadId();
        zq_SyncPort_Mutex_Unlock(t.hStateMutex, nullptr);
        for (int i = 0; i < 2000; ++i) {
            zq_SyncPort_Mutex_Lock(t.hStateMutex, nullptr);
            int st = t.iState;
            zq_SyncPort_Mutex_Unlock(t.hStateMutex, nullptr);
            if (st == zq_SyncPort_TST_Paused) break;
            zq_SyncPort_Sleep(1);
        }
    }
    ~Tst() {
        zq_SyncPort_Mutex_Destroy(&t.hStateMutex);
        zq_SyncPort_Mutex_Destroy(&t.hControlMutex);
        zq_SyncPort_Mutex_Destroy(&t.hStopMutex);
        zq_SyncPort_Event_Destroy(&t.hContinueEvent, nullptr);
    }
};
}  // namespace

TEST(SyncPortTimeSliced, ActiveStates) {
    const int expect[] = {0, 0, 0, 0, 1, 1, 0, 0, 0};
    for (int s = 0; s <= 8; ++s) EXPECT_EQ(zq_SyncPort_TimeSlicedThread_IsActiveState(s), expect[s]) << s;
}

TEST(SyncPortTimeSliced, StopRunningPausedAndConcurrent) {
    auto before = counters();
    {
        Tst a;  // running, stopped by another thread
        a.start();
        EXPECT_EQ(zq_SyncPort_TimeSlicedThread_Stop(&a.t, nullptr), 0);
        EXPECT_EQ(a.t.hThread, nullptr);
        EXPECT_EQ(a.t.iState, zq_SyncPort_TST_NotRunning);
        EXPECT_EQ(a.s.stops.load(), 1);
        EXPECT_EQ(a.t.bStopRequested, 0);
    }
    {
        Tst b;  // the pauser stops it without continuing first; a third thread stops too
        b.start();
        b.pause();
        std::atomic<int> third{-1};
        std::thread other([&] { third = zq_SyncPort_TimeSlicedThread_Stop(&b.t, nullptr); });
        EXPECT_EQ(zq_SyncPort_TimeSlicedThread_Stop(&b.t, nullptr), 0);
        other.join();
        EXPECT_EQ(third.load(), 0);
        EXPECT_EQ(b.s.stops.load(), 1);
        EXPECT_EQ(b.t.hThread, nullptr);
        EXPECT_EQ(b.t.bStopRequested, 0);
        EXPECT_EQ(b.t.iStoppingThreadId, 0u);
        // a closed handle: only the flags are cleared
        b.t.bStopRequested = 0;
        EXPECT_EQ(zq_SyncPort_TimeSlicedThread_Stop(&b.t, nullptr), 0);
    }
    settle(before.iActualThreads);
    EXPECT_TRUE(same(counters(), before));
}

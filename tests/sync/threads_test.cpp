// Tests of tracked threads: creation, references, names, the creation tree,
// relationship queries, deregistration, waits and a multi-thread stress run.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "sync/threadsync.h"
#include "port_counters.h"

namespace {

#define HERE __FILE__, __LINE__

zq_SyncPort_Counters counters() { return port_counters(); }
void expect_baseline(const zq_SyncPort_Counters &before) { expect_port_baseline(before); }

// Work shared with the threads of a test.
struct Shared {
    zq_ThreadSync01 *ts = nullptr;
    zq_SyncPort_Event release = nullptr;  // manual reset: lets blocked threads end
    std::atomic<int> ran{0};
    zq_ThreadSync01_Thread *late = nullptr;  // a grandchild made late
};

uint32_t block_until_released(void *p) {
    auto *s = static_cast<Shared *>(p);
    ++s->ran;
    zq_SyncPort_Event_Wait(s->release, -1, nullptr, nullptr);
    return 0;
}

uint32_t quick(void *p) {
    ++static_cast<Shared *>(p)->ran;
    return 0;
}

// A child that, once released, creates a grandchild of its own and ends.
uint32_t spawn_late(void *p) {
    auto *s = static_cast<Shared *>(p);
    zq_SyncPort_Event_Wait(s->release, -1, nullptr, nullptr);
    zq_SyncPort_Sleep(2);
    zq_ThreadSync01_Thread_Create(s->ts, nullptr, quick, s, "Grandchild", 1, HERE);
    ++s->ran;
    return 0;
}

struct Obj {
    zq_ThreadSync01 *ts = nullptr;
    Shared shared;
    Obj() {
        EXPECT_EQ(zq_ThreadSync01_New(&ts), 0);
        shared.ts = ts;
        zq_SyncPort_Event_CreateEx(&shared.release, 1, nullptr);
    }
    ~Obj() {
        zq_SyncPort_Event_Set(shared.release, nullptr);
        zq_ThreadSync01_Delete(&ts);
        zq_SyncPort_Event_Destroy(&shared.release, nullptr);
    }
};

zq_ThreadSync01_Thread *record_of(zq_ThreadSync01 *ts, uint64_t id) {
    int slot = 0;
    zq_SyncPort_Mutex_Lock(ts->hRegistryMutex, nullptr);
    zq_ThreadSync01_Thread_FindById(ts, id, &slot, nullptr);
    zq_ThreadSync01_Thread *t = slot ? ts->Threads[slot] : nullptr;
    zq_SyncPort_Mutex_Unlock(ts->hRegistryMutex, nullptr);
    return t;
}

}  // namespace

TEST(ThreadSyncThreads, CreationRegistersCreatorAndChild) {
    auto before = counters();
    {
        Obj o;
        zq_ThreadSync01_Thread *child = nullptr, *orphan = nullptr;
        ASSERT_EQ(zq_ThreadSync01_Thread_Create(o.ts, &child, block_until_released, &o.shared, "Test", 1, HERE), 0);
        zq_ThreadSync01_Thread *creator = record_of(o.ts, zq_SyncPort_SelfThreadId());
        ASSERT_NE(creator, nullptr);
        EXPECT_STREQ(creator->sName, "AutoRegisteredThread_1");
        EXPECT_EQ(creator->bAutoRegistered, 1);
        ASSERT_NE(child, nullptr);
        EXPECT_STREQ(child->sName, "Test_1");
        EXPECT_EQ(child->iReferenceCount, 1);
        EXPECT_EQ(child->bSelfReference, 1);
        EXPECT_EQ(child->bInCreation, 0);
        EXPECT_EQ(child->tParent, creator);
        ASSERT_EQ(zq_ThreadSync01_Thread_Create(o.ts, &orphan, block_until_released, &o.shared, "Test", 0, HERE), 0);
        EXPECT_STREQ(orphan->sName, "Test_2");
        EXPECT_EQ(orphan->tParent, nullptr);
        EXPECT_EQ(o.ts->iThreadCount, 3) << "the creator was registered once";
        EXPECT_EQ(creator->tFirstChild, child);
        EXPECT_EQ(child->tNextSibling, nullptr);
        // reserved names fail before any thread exists
        zq_ThreadSync01_Thread *bad = nullptr;
        EXPECT_EQ(zq_ThreadSync01_Thread_Create(o.ts, &bad, quick, &o.shared, "aZqTs01_Registrb", 1, HERE), 1);
        EXPECT_EQ(bad, nullptr);
        zq_SyncPort_Event_Set(o.shared.release, nullptr);
        int sig = 0, idx = -5;
        zq_ThreadSync01_Thread *both[2] = {child, orphan};
        EXPECT_EQ(zq_ThreadSync01_Thread_WaitForMultiple3(o.ts, 2, both, 1, nullptr, -1, &sig, &idx, HERE), 0);
        EXPECT_EQ(sig, 1);
        EXPECT_EQ(idx, child->iIndex - 1);
        uint64_t childSerial = child->iSerial;
        int childSlot = child->iIndex;
        zq_ThreadSync01_Thread_Reference_Release(&child, HERE);
        EXPECT_EQ(child, nullptr);
        zq_ThreadSync01_Thread_Reference_Release(&orphan, HERE);
        // the record is closed once the thread has dropped its own reference too
        zq_ThreadSync01_Thread *rec = o.ts->Threads[childSlot];
        for (int i = 0; i < 2000; ++i) {
            zq_SyncPort_Mutex_Lock(o.ts->hRegistryMutex, nullptr);
            int closed = rec->bClosed;
            zq_SyncPort_Mutex_Unlock(o.ts->hRegistryMutex, nullptr);
            if (closed) break;
            zq_SyncPort_Sleep(1);
        }
        EXPECT_EQ(rec->bClosed, 1);
        // its slot is reused, with a new serial
        zq_ThreadSync01_Thread *next = nullptr;
        ASSERT_EQ(zq_ThreadSync01_Thread_Create(o.ts, &next, quick, &o.shared, nullptr, 1, HERE), 0);
        EXPECT_LE(next->iIndex, 3);
        EXPECT_GT(next->iSerial, childSerial);
        EXPECT_EQ(std::string(next->sName).rfind("Thread_", 0), 0u);
        zq_ThreadSync01_Thread_Reference_Release(&next, HERE);
    }
    expect_baseline(before);
}

TEST(ThreadSyncThreads, ReferencesNamesAndOnlyRemaining) {
    auto before = counters();
    {
        Obj o;
        zq_ThreadSync01 *ts = o.ts;
        char buf[64];
        EXPECT_EQ(zq_ThreadSync01_Thread_GetName(ts, buf, sizeof buf, nullptr), nullptr);
        EXPECT_EQ(zq_ThreadSync01_Thread_AssertCurrentThreadIsOnlyRemainingThread(ts), 1);
        zq_ThreadSync01_Thread *r1 = nullptr, *r2 = nullptr, *bad = reinterpret_cast<zq_ThreadSync01_Thread *>(1);
        int32_t prev = 5;
        ASSERT_EQ(zq_ThreadSync01_Thread_Reference_Get(ts, &r1, 0, nullptr, &prev, HERE), 0);
        EXPECT_EQ(prev, 0);
        EXPECT_STREQ(r1->sName, "Thread_1");
        EXPECT_NE(r1->hThread, nullptr) << "the calling thread gets a handle of its own";
        ASSERT_EQ(zq_ThreadSync01_Thread_Reference_Get(ts, &r2, 0, "ignored", &prev, HERE), 0);
        EXPECT_EQ(prev, 1);
        EXPECT_EQ(r2, r1);
        EXPECT_EQ(zq_ThreadSync01_Thread_Reference_Get(ts, &bad, 4242, "x ZqTs01_Release", &prev, HERE), 1);
        EXPECT_EQ(bad, nullptr);
        EXPECT_EQ(prev, -1);
        int64_t len = 0;
        EXPECT_STREQ(zq_ThreadSync01_Thread_GetName(ts, buf, sizeof buf, &len), "Thread_1");
        EXPECT_EQ(len, 9);
        EXPECT_STREQ(zq_ThreadSync01_Thread_GetName(ts, buf, 1, nullptr), "");
        EXPECT_STREQ(zq_ThreadSync01_Thread_GetName(ts, buf, 9, nullptr), "Thread_1");
        EXPECT_STREQ(zq_ThreadSync01_Thread_GetName(ts, buf, 5, nullptr), "Thre");
        EXPECT_EQ(zq_ThreadSync01_Thread_AssertCurrentThreadIsOnlyRemainingThread(ts), 0);
        double secs = -1;
        EXPECT_EQ(zq_ThreadSync01_Thread_GetUserTime(ts, nullptr, &secs), 0);
        EXPECT_GE(secs, 0.0);
        // a thread registered by id from here has no handle
        zq_ThreadSync01_Thread *stranger = nullptr;
        ASSERT_EQ(zq_ThreadSync01_Thread_Reference_Get(ts, &stranger, 4242, "far away", &prev, HERE), 0);
        EXPECT_STREQ(stranger->sName, "far_away_1");
        EXPECT_EQ(stranger->hThread, nullptr);
        EXPECT_EQ(zq_ThreadSync01_Thread_AssertCurrentThreadIsOnlyRemainingThread(ts), 1);
        zq_ThreadSync01_Thread_Reference_Release(&stranger, HERE);
        EXPECT_EQ(zq_ThreadSync01_Thread_AssertCurrentThreadIsOnlyRemainingThread(ts), 0);
        zq_ThreadSync01_Thread_Reference_Release(&r2, HERE);
        EXPECT_EQ(r1->bClosed, 0);
        zq_ThreadSync01_Thread_Reference_Release(&r1, HERE);
        EXPECT_EQ(o.ts->Threads[1]->bClosed, 1);
    }
    expect_baseline(before);
}

TEST(ThreadSyncThreads, RelationshipsOnAChain) {
    Obj o;
    zq_ThreadSync01 *ts = o.ts;
    // P -> C -> G and C's sibling S, plus a separate root X; made by id
    zq_SyncPort_Mutex_Lock(ts->hRegistryMutex, nullptr);
    struct {
        uint64_t id, parent;
        const char *name;
    } rows[] = {{101, 0, "P"}, {102, 101, "C"}, {103, 102, "G"}, {104, 101, "S"}, {105, 0, "X"}, {106, 105, "Y"}};
    zq_ThreadSync01_Thread *r[6] = {};
    for (int i = 0; i < 6; ++i)
        ASSERT_EQ(zq_ThreadSync01_Thread_RegisterRecord(ts, &r[i], 0, 1, 0, rows[i].id, rows[i].parent, rows[i].name,
                                                        nullptr, nullptr),
                  0);
    zq_SyncPort_Mutex_Unlock(ts->hRegistryMutex, nullptr);
    struct Case {
        uint64_t a, b;
        int related, status;
    } cases[] = {{101, 103, 1, 1},  {103, 101, 1, -1}, {102, 104, 1, 0}, {103, 104, 1, 0},
                 {101, 105, 0, 0},  {106, 103, 0, 0},  {77, 77, 1, 0},   {0, 0, 0, 0},
                 {101, 999, 0, 0},  {0, 101, 0, 0}};
    for (const auto &c : cases) {
        int32_t rel = -9, st = -9;
        EXPECT_EQ(zq_ThreadSync01_Thread_GetRelationship(ts, c.a, c.b, &rel, &st), 0);
        EXPECT_EQ(rel, c.related) << c.a << " " << c.b;
        EXPECT_EQ(st, c.status) << c.a << " " << c.b;
    }
    // graft X's tree (from Y) under P
    int32_t rel = 0, st = 0;
    EXPECT_EQ(zq_ThreadSync01_Thread_SetSimpleAncestry(ts, 101, 106, &rel, &st), 0);
    EXPECT_EQ(rel, 1);
    EXPECT_EQ(st, 1);
    EXPECT_EQ(r[4]->tParent, r[0]);
    EXPECT_EQ(r[3]->tNextSibling, r[4]) << "X is P's last child";
    EXPECT_EQ(zq_ThreadSync01_Thread_SetSimpleAncestry(ts, 101, 106, &rel, &st), 0);
    EXPECT_EQ(st, 1);
    EXPECT_EQ(r[4]->tNextSibling, nullptr) << "nothing changes the second time";
    zq_ThreadSync01_Thread_GetRelationship(ts, 101, 106, &rel, &st);
    EXPECT_EQ(st, 1);
    for (auto *&t : r) zq_ThreadSync01_Thread_Reference_Release(&t, HERE);
}

TEST(ThreadSyncThreads, DeregistrationHandsChildrenOver) {
    Obj o;
    zq_ThreadSync01 *ts = o.ts;
    zq_SyncPort_Mutex_Lock(ts->hRegistryMutex, nullptr);
    // lone root R with children A, B, C: none of them holds a reference
    zq_ThreadSync01_Thread *R = nullptr, *A = nullptr, *B = nullptr, *C = nullptr;
    zq_ThreadSync01_Thread_RegisterRecord(ts, &R, 0, 1, 0, 201, 0, "R", nullptr, nullptr);
    zq_ThreadSync01_Thread_RegisterRecord(ts, &A, 0, 0, 0, 202, 201, "A", nullptr, nullptr);
    zq_ThreadSync01_Thread_RegisterRecord(ts, &B, 0, 0, 0, 203, 201, "B", nullptr, nullptr);
    zq_ThreadSync01_Thread_RegisterRecord(ts, &C, 0, 0, 0, 204, 201, "C", nullptr, nullptr);
    // a middle sibling with children: M between L and N under Q
    zq_ThreadSync01_Thread *Q = nullptr, *L = nullptr, *M = nullptr, *N = nullptr, *M1 = nullptr, *L1 = nullptr;
    zq_ThreadSync01_Thread_RegisterRecord(ts, &Q, 0, 1, 0, 301, 0, "Q", nullptr, nullptr);
    zq_ThreadSync01_Thread_RegisterRecord(ts, &L, 0, 1, 0, 302, 301, "L", nullptr, nullptr);
    zq_ThreadSync01_Thread_RegisterRecord(ts, &M, 0, 1, 0, 303, 301, "M", nullptr, nullptr);
    zq_ThreadSync01_Thread_RegisterRecord(ts, &N, 0, 1, 0, 304, 301, "N", nullptr, nullptr);
    zq_ThreadSync01_Thread_RegisterRecord(ts, &L1, 0, 1, 0, 305, 302, "L1", nullptr, nullptr);
    zq_ThreadSync01_Thread_RegisterRecord(ts, &M1, 0, 1, 0, 306, 303, "M1", nullptr, nullptr);
    // an auto-registered placeholder is closed only by force
    zq_ThreadSync01_Thread *P = nullptr;
    zq_ThreadSync01_Thread_RegisterRecord(ts, &P, 0, 0, 1, 401, 0, "Placeholder", nullptr, nullptr);
    zq_ThreadSync01_Thread_Deregister(ts, P, 0, 0, 0);
    EXPECT_EQ(P->bClosed, 0);
    zq_ThreadSync01_Thread_Deregister(ts, P, 0, 0, 1);
    EXPECT_EQ(P->bClosed, 1);
    zq_SyncPort_Mutex_Unlock(ts->hRegistryMutex, nullptr);

    zq_ThreadSync01_Thread_Reference_Release(&R, HERE);
    // A became the root with B and C below it, was closed at once, then B, then C
    EXPECT_EQ(A->bClosed, 1);
    EXPECT_EQ(B->bClosed, 1);
    EXPECT_EQ(C->bClosed, 1);

    zq_ThreadSync01_Thread *m = M;
    zq_ThreadSync01_Thread_Reference_Release(&m, HERE);
    EXPECT_EQ(M->bClosed, 1);
    EXPECT_EQ(L->tNextSibling, N);
    EXPECT_EQ(N->tPrevSibling, L);
    EXPECT_EQ(L->tFirstChild, L1);
    EXPECT_EQ(L1->tNextSibling, M1) << "M's children follow L's children";
    EXPECT_EQ(M1->tParent, L);
    EXPECT_EQ(M1->hParentThreadId, 302u);
    for (auto *t : {Q, L, N, L1, M1}) {
        zq_ThreadSync01_Thread *x = t;
        zq_ThreadSync01_Thread_Reference_Release(&x, HERE);
    }
}

TEST(ThreadSyncWaits, ManyThreadsSubtreesAndTimeouts) {
    auto before = counters();
    {
        Obj o;
        zq_ThreadSync01 *ts = o.ts;
        int sig = -1, idx = -1;
        EXPECT_EQ(zq_ThreadSync01_Thread_WaitForMultiple3(ts, 0, nullptr, 1, nullptr, -1, &sig, &idx, HERE), 0);
        EXPECT_EQ(sig, 1);
        EXPECT_EQ(idx, -1);
        constexpr int kThreads = 65;
        std::vector<zq_ThreadSync01_Thread *> refs(kThreads, nullptr);
        for (auto &r : refs)
            ASSERT_EQ(zq_ThreadSync01_Thread_Create(ts, &r, block_until_released, &o.shared, "Many", 1, HERE), 0);
        // a list holding only the caller: nothing to wait for
        zq_ThreadSync01_Thread *self = nullptr;
        zq_ThreadSync01_Thread_Reference_Get(ts, &self, 0, nullptr, nullptr, HERE);
        EXPECT_EQ(zq_ThreadSync01_Thread_WaitForMultiple3(ts, 1, &self, 1, nullptr, -1, &sig, &idx, HERE), 0);
        EXPECT_EQ(sig, 1);
        // wait-any with an expiring limit
        EXPECT_EQ(zq_ThreadSync01_Thread_WaitForMultiple3(ts, 3, refs.data(), 0, nullptr, 5, &sig, &idx, HERE), 0);
        EXPECT_EQ(sig, 0);
        EXPECT_EQ(idx, -1);
        // wait-any over 65 is refused by the port
        testing::internal::CaptureStdout();
        EXPECT_EQ(zq_ThreadSync01_Thread_WaitForMultiple3(ts, kThreads, refs.data(), 0, nullptr, -1, &sig, &idx, HERE),
                  1);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("Too many threads to wait on a subset to finish : 65 : Maximum defined by Windows : "
                           "MAXIMUM_WAIT_OBJECTS : 64"),
                  std::string::npos)
            << out;
        EXPECT_EQ(counters().iThreads, before.iThreads + kThreads + 1) << "the creator's own handle; the pass's duplicates are closed";
        zq_SyncPort_Event_Set(o.shared.release, nullptr);
        EXPECT_EQ(zq_ThreadSync01_Thread_WaitForMultiple3(ts, kThreads, refs.data(), 1, nullptr, -1, &sig, &idx, HERE),
                  0);
        EXPECT_EQ(sig, 1);
        EXPECT_EQ(o.shared.ran.load(), kThreads);
        for (auto &r : refs) zq_ThreadSync01_Thread_Reference_Release(&r, HERE);
        zq_ThreadSync01_Thread_Reference_Release(&self, HERE);
    }
    expect_baseline(before);
}

namespace {
struct TreeCtx {
    Shared *s;
    zq_SyncPort_Event childGo;
};
uint32_t parent_body(void *p) {
    auto *s = static_cast<Shared *>(p);
    // the child waits until released, then makes a grandchild late
    zq_ThreadSync01_Thread_Create(s->ts, nullptr, spawn_late, s, "Child", 1, HERE);
    ++s->ran;
    return 0;
}
}  // namespace

TEST(ThreadSyncWaits, SubtreeWaitPicksUpALateGrandchild) {
    auto before = counters();
    {
        Obj o;
        zq_ThreadSync01 *ts = o.ts;
        zq_ThreadSync01_Thread *parent = nullptr;
        ASSERT_EQ(zq_ThreadSync01_Thread_Create(ts, &parent, parent_body, &o.shared, "Parent", 1, HERE), 0);
        std::thread releaser([&] {
            zq_SyncPort_Sleep(5);
            zq_SyncPort_Event_Set(o.shared.release, nullptr);
        });
        int sig = 0, idx = 0;
        EXPECT_EQ(zq_ThreadSync01_Thread_WaitForMultiple3(ts, -1, nullptr, 1, parent, -1, &sig, &idx, HERE), 0);
        releaser.join();
        EXPECT_EQ(sig, 1);
        // parent, child and the grandchild have all run
        EXPECT_EQ(o.shared.ran.load(), 3);
        zq_ThreadSync01_Thread_Reference_Release(&parent, HERE);
    }
    expect_baseline(before);
}

// ---------------------------------------------------------------------------
namespace {
constexpr int kStressThreads = 32;
constexpr int kStressRounds = 200;

struct Stress {
    zq_ThreadSync01 *ts;
    zq_ThreadSync01_Mutex *mutex;
    zq_ThreadSync01_Semaphore *sem;
    zq_ThreadSync01_Event *events[kStressThreads];
    long counter = 0;  // guarded by mutex
    std::atomic<int> index{0};
    std::atomic<int> children{0};
};

uint32_t stress_child(void *p) {
    ++static_cast<Stress *>(p)->children;
    return 0;
}

uint32_t stress_body(void *p) {
    auto *s = static_cast<Stress *>(p);
    int me = s->index++;
    for (int r = 0; r < kStressRounds; ++r) {
        zq_ThreadSync01_Mutex_Lock01(s->mutex, HERE);
        zq_ThreadSync01_Mutex_Lock01(s->mutex, HERE);
        ++s->counter;
        zq_ThreadSync01_Mutex_Unlock(s->mutex, HERE);
        zq_ThreadSync01_Mutex_Unlock(s->mutex, HERE);
        int got = 0;
        zq_ThreadSync01_Semaphore_Wait(s->sem, -1, &got, HERE);
        zq_ThreadSync01_Semaphore_ChangeCount(s->sem, 1, nullptr, HERE);
        // pass a token to the next thread's event
        zq_ThreadSync01_Event_Set(s->events[(me + 1) % kStressThreads], HERE);
        zq_ThreadSync01_Event_Wait(s->events[me], 1, nullptr, HERE);
        if (r % 50 == 0) zq_ThreadSync01_Thread_Create(s->ts, nullptr, stress_child, s, "StressChild", 1, HERE);
    }
    return 0;
}
}  // namespace

TEST(ThreadSyncStress, ThirtyTwoThreads) {
    auto before = counters();
    {
        Stress s{};
        ASSERT_EQ(zq_ThreadSync01_New(&s.ts), 0);
        ASSERT_EQ(zq_ThreadSync01_Mutex_Create(s.ts, &s.mutex, "StressMutex", HERE), 0);
        ASSERT_EQ(zq_ThreadSync01_Semaphore_Create(s.ts, &s.sem, "StressSem", 4, 4, HERE), 0);
        for (auto &e : s.events) ASSERT_EQ(zq_ThreadSync01_Event_Create(s.ts, &e, "StressEvent", HERE), 0);
        zq_ThreadSync01_Thread *refs[kStressThreads] = {};
        for (auto &r : refs) ASSERT_EQ(zq_ThreadSync01_Thread_Create(s.ts, &r, stress_body, &s, "Stress", 1, HERE), 0);
        int sig = 0, idx = 0;
        // wait for every registered thread, the late children included
        EXPECT_EQ(zq_ThreadSync01_Thread_WaitForMultiple3(s.ts, -1, nullptr, 1, nullptr, -1, &sig, &idx, HERE), 0);
        EXPECT_EQ(sig, 1);
        EXPECT_EQ(s.counter, static_cast<long>(kStressThreads) * kStressRounds);
        EXPECT_EQ(zq_SyncPort_Semaphore_GetCount(s.sem->hSpSemaphore), 4);
        for (auto &r : refs) zq_ThreadSync01_Thread_Reference_Release(&r, HERE);
        for (auto &e : s.events) zq_ThreadSync01_Event_Destroy(&e, HERE);
        zq_ThreadSync01_Semaphore_Destroy(&s.sem, HERE);
        zq_ThreadSync01_Mutex_Destroy(&s.mutex, HERE);
        zq_ThreadSync01_Delete(&s.ts);  // waits for any child still running
        EXPECT_EQ(s.children.load(), kStressThreads * (kStressRounds / 50));
    }
    expect_baseline(before);
}

// Tests of the thread-sync object: singleton, generator, names, registries,
// tracked mutexes, events, semaphores, threads, the creation tree and waits.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "sync/threadsync.h"
#include "port_counters.h"
#include "sync/threadsync_ca.h"

namespace {

zq_SyncPort_Counters counters() { return port_counters(); }
void expect_baseline(const zq_SyncPort_Counters &before) { expect_port_baseline(before); }

// An object of its own for one test.
struct Obj {
    zq_ThreadSync01 *ts = nullptr;
    Obj() { EXPECT_EQ(zq_ThreadSync01_New(&ts), 0); }
    ~Obj() { zq_ThreadSync01_Delete(&ts); }
};

#define HERE __FILE__, __LINE__

}  // namespace

// ---------------------------------------------------------------------------
TEST(ThreadSyncSingleton, EntriesBeforeInitReturnTheirSlotValues) {
    ASSERT_EQ(zq_ThreadSync01_Sglt_Object, nullptr);
    zq_ThreadSync01_Mutex *m = reinterpret_cast<zq_ThreadSync01_Mutex *>(0x1);
    zq_ThreadSync01_Event *e = reinterpret_cast<zq_ThreadSync01_Event *>(0x1);
    uint64_t id = 77;
    int32_t depth = 9;
    uint32_t seed = 5;
    EXPECT_EQ(zq_ThreadSync01_Sglt_IsInitialised(), 0);
    EXPECT_EQ(zq_ThreadSync01_Sglt_UniformRandom(HERE), 0.0);
    EXPECT_EQ(zq_ThreadSync01_Sglt_UniformRandom_SetSeed(3, HERE), 1);
    EXPECT_EQ(zq_ThreadSync01_Sglt_UniformRandom_GetSeed(&seed, HERE), 1);
    EXPECT_EQ(seed, 5u);
    EXPECT_EQ(zq_ThreadSync01_Sglt_SetRunningMode(1, "sync.txt", 0, nullptr), 1);
    EXPECT_EQ(zq_ThreadSync01_Sglt_SetHangDetectionMode(nullptr, nullptr, 0), 1);
    EXPECT_EQ(zq_ThreadSync01_Sglt_Mutex_GetOwnerThreadId(m, &id), 0);
    EXPECT_EQ(id, 77u);
    EXPECT_EQ(zq_ThreadSync01_Sglt_Mutex_CheckOwnedByCurrentThread(m), 0);
    EXPECT_EQ(zq_ThreadSync01_Sglt_Mutex_Create(&m, "x", HERE), 0);
    EXPECT_EQ(zq_ThreadSync01_Sglt_Mutex_CreateCounted(&m, "x", HERE), 0);
    EXPECT_EQ(m, reinterpret_cast<zq_ThreadSync01_Mutex *>(0x1));
    EXPECT_EQ(zq_ThreadSync01_Sglt_Mutex_GetLockDepth(m, &depth), 0);
    EXPECT_EQ(depth, 9);
    EXPECT_EQ(zq_ThreadSync01_Sglt_Mutex_Lock01(m, HERE), 0);
    EXPECT_EQ(zq_ThreadSync01_Sglt_Mutex_Unlock(m, HERE), 0);
    EXPECT_EQ(zq_ThreadSync01_Sglt_Mutex_Destroy(&m, HERE), 0);
    EXPECT_EQ(zq_ThreadSync01_Sglt_Event_Create(&e, 0, "e", HERE), 0);
    EXPECT_EQ(e, reinterpret_cast<zq_ThreadSync01_Event *>(0x1));
    EXPECT_EQ(zq_ThreadSync01_Sglt_Event_Set(e, HERE), 0);
    EXPECT_EQ(zq_ThreadSync01_Sglt_Event_Wait(e, -1, nullptr, HERE), 0);
    EXPECT_EQ(zq_ThreadSync01_Sglt_Event_Destroy(&e, HERE), 0);
    EXPECT_EQ(zq_ThreadSync01_Sglt_Thread_Create(nullptr, nullptr, nullptr, "t", 1, HERE), 0);
    EXPECT_EQ(zq_ThreadSync01_Sglt_Thread_CurrentId(&id), 0);
    EXPECT_EQ(id, 77u);
    char buf[8] = "zz";
    EXPECT_STREQ(zq_ThreadSync01_Sglt_Thread_GetName(buf, sizeof buf, nullptr), "");
    EXPECT_EQ(zq_ThreadSync01_Sglt_Thread_AssertCurrentThreadIsOnlyRemainingThread(), 0);
    EXPECT_EQ(zq_ThreadSync01_Sglt_LogMemoryState(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0,
                                                  HERE),
              1);
    EXPECT_EQ(zq_ThreadSync01_Sglt_GetObject(nullptr), nullptr);
}

TEST(ThreadSyncSingleton, ReferenceCountedInitAndFree) {
    auto before = counters();
    EXPECT_EQ(zq_ThreadSync01_Sglt_Init(), 0);
    zq_ThreadSync01 *first = zq_ThreadSync01_Sglt_GetObject(nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(zq_ThreadSync01_Sglt_Init(), 0);
    EXPECT_EQ(zq_ThreadSync01_Sglt_RefCount, 2);
    EXPECT_EQ(zq_ThreadSync01_Sglt_GetObject(nullptr), first);
    zq_ThreadSync01_Sglt_Free();
    EXPECT_EQ(zq_ThreadSync01_Sglt_IsInitialised(), 1);
    zq_ThreadSync01 *out = nullptr;
    EXPECT_EQ(zq_ThreadSync01_Sglt_GetObject(&out), first);
    EXPECT_EQ(out, first);
    uint64_t id = 0;
    EXPECT_EQ(zq_ThreadSync01_Sglt_Thread_CurrentId(&id), 0);
    EXPECT_EQ(id, zq_SyncPort_SelfThreadId());
    zq_ThreadSync01_Sglt_Free();
    EXPECT_EQ(zq_ThreadSync01_Sglt_IsInitialised(), 0);
    EXPECT_EQ(zq_ThreadSync01_Sglt_GetObject(nullptr), nullptr);
    zq_ThreadSync01_Sglt_Free();  // a third free does nothing
    EXPECT_EQ(zq_ThreadSync01_Sglt_RefCount, 0);
    // an inconsistent state is left alone and reported as a failure
    zq_ThreadSync01_Sglt_RefCount = -1;
    testing::internal::CaptureStdout();
    EXPECT_EQ(zq_ThreadSync01_Sglt_Init(), 1);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Inconsistent thread-sync singleton state: count -1"), std::string::npos) << printed;
    EXPECT_EQ(zq_ThreadSync01_Sglt_Object, nullptr);
    EXPECT_EQ(zq_ThreadSync01_Sglt_RefCount, -1);
    zq_ThreadSync01_Sglt_Free();  // does nothing either
    EXPECT_EQ(zq_ThreadSync01_Sglt_RefCount, -1);
    zq_ThreadSync01_Sglt_RefCount = 0;
    expect_baseline(before);
}

TEST(ThreadSyncSingleton, ControlsInterfaceNeedsItsSize) {
    const void *table = reinterpret_cast<const void *>(0x1);
    int size = 0;
    EXPECT_EQ(zq_ThreadSync01_Sglt_GetCaInterface(&table, &size), 1);
    EXPECT_EQ(size, 416);
    EXPECT_EQ(table, nullptr);
    EXPECT_EQ(zq_ThreadSync01_Sglt_GetCaInterface(&table, &size), 0);
    EXPECT_EQ(table, zq_ThreadSync01_Gca_Operations());
}

// ---------------------------------------------------------------------------
TEST(ThreadSyncRandom, ReferenceVectors) {
    uint32_t s = 1;
    const struct {
        uint32_t state;
        double value;
    } expect[] = {{2938272695u, 0.6841199229667242}, {2632045427u, 0.6128208310373175},
                  {788580756u, 0.18360576503528417}};
    for (const auto &e : expect) {
        double v = zq_ThreadSync01_UniformRandom_Step(&s);
        EXPECT_EQ(s, e.state);
        EXPECT_DOUBLE_EQ(v, e.value);
    }
    s = 12345;
    EXPECT_DOUBLE_EQ(zq_ThreadSync01_UniformRandom_Step(&s), 0.846441157359267);
    EXPECT_EQ(s, 3635437088u);
    s = 0;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(zq_ThreadSync01_UniformRandom_Step(&s), 0.0);

    ASSERT_EQ(zq_ThreadSync01_Sglt_Init(), 0);
    EXPECT_EQ(zq_ThreadSync01_Sglt_UniformRandom_SetSeed(1, HERE), 0);
    EXPECT_DOUBLE_EQ(zq_ThreadSync01_Sglt_UniformRandom(HERE), 0.6841199229667242);
    EXPECT_DOUBLE_EQ(zq_ThreadSync01_Sglt_UniformRandom(HERE), 0.6128208310373175);
    EXPECT_DOUBLE_EQ(zq_ThreadSync01_Sglt_UniformRandom(HERE), 0.18360576503528417);
    uint32_t seed = 0;
    EXPECT_EQ(zq_ThreadSync01_Sglt_UniformRandom_GetSeed(&seed, HERE), 0);
    EXPECT_EQ(seed, 788580756u);
    zq_ThreadSync01_Sglt_Free();
}

// ---------------------------------------------------------------------------
TEST(ThreadSyncNames, UniqueNamesTable) {
    Obj o;
    zq_ThreadSync01 *ts = o.ts;
    zq_SyncPort_Mutex_Lock(ts->hRegistryMutex, nullptr);
    struct Case {
        int kind;
        const char *name;
        const char *expect;
    } cases[] = {
        {3, "Work", "Work_1"},       {3, "Work", "Work_2"},    {1, "Work", "Work_3"},  // one table for all kinds
        {3, "a b\tc", "a_b_c_1"},    {3, nullptr, "Mutex_1"},  {1, "", "Thread_1"},
        {4, " \t\n", "Event_1"},     {3, "T_1", "T_1_1"},      {3, "x ZqTs01_Registr", "x_ZqTs01_Registr_1"},
    };
    std::vector<char *> made;
    for (const auto &c : cases) {
        char *r = nullptr;
        ASSERT_EQ(zq_ThreadSync01_MakeUniqueName(ts, c.kind, c.name, &r), 0) << c.expect;
        EXPECT_STREQ(r, c.expect);
        made.push_back(r);
    }
    char *r = reinterpret_cast<char *>(0x1);
    EXPECT_EQ(zq_ThreadSync01_MakeUniqueName(ts, 1, "my ZqTs01_Release thread", &r), 1);
    EXPECT_EQ(r, nullptr);
    // giving Work_2 back makes it the next Work
    int before = ts->iUniqueNamesCount;
    EXPECT_EQ(zq_ThreadSync01_ReleaseUniqueName(ts, &made[1]), 0);
    EXPECT_EQ(made[1], nullptr);
    ASSERT_EQ(zq_ThreadSync01_MakeUniqueName(ts, 3, "Work", &r), 0);
    EXPECT_STREQ(r, "Work_2");
    made[1] = r;
    // releasing every Work frees its base name and its slot, reused by the next base
    for (int i : {0, 1, 2}) zq_ThreadSync01_ReleaseUniqueName(ts, &made[i]);
    EXPECT_EQ(ts->iUniqueNamesCount, before - 1);
    int lastUsed = ts->iUniqueNames_LastUsedIndex;
    ASSERT_EQ(zq_ThreadSync01_MakeUniqueName(ts, 3, "Fresh", &r), 0);
    EXPECT_EQ(ts->iUniqueNames_LastUsedIndex, lastUsed);
    made.push_back(r);
    char unknown[] = "Nobody_4";
    char *u = unknown;
    EXPECT_EQ(zq_ThreadSync01_ReleaseUniqueName(ts, &u), 1);
    EXPECT_EQ(u, unknown);
    for (char *&m : made)
        if (m) zq_ThreadSync01_ReleaseUniqueName(ts, &m);
    zq_SyncPort_Mutex_Unlock(ts->hRegistryMutex, nullptr);
}

TEST(ThreadSyncNames, TransactionNamesAndCreationInfo) {
    char *info = nullptr;
    ASSERT_EQ(zq_ThreadSync01_MakeCreationInfo(1, 1, "Test", "main_1", &info), 0);
    EXPECT_STREQ(info, "handle_child_Test_main_1");
    std::free(info);
    ASSERT_EQ(zq_ThreadSync01_MakeCreationInfo(0, 0, "W", "AutoRegisteredThread_1", &info), 0);
    EXPECT_STREQ(info, "nohand_orphn_W_AutoRegisteredThread_1");
    std::free(info);

    Obj o;
    zq_ThreadSync01 *ts = o.ts;
    zq_SyncPort_Mutex_Lock(ts->hRegistryMutex, nullptr);
    char buf[256];
    int own = 0;
    const char *n = zq_ThreadSync01_MakeRegistrationName(ts, 5, 5, 1, "handle_child_Test_main_1", "Test", buf, &own);
    EXPECT_STREQ(n, "ZqTs01_Registr_SelfCreation__handle_child_Test_main_1");
    EXPECT_EQ(own, -1);
    n = zq_ThreadSync01_MakeRegistrationName(ts, 5, 6, 0, nullptr, "T", buf, &own);
    EXPECT_STREQ(n, "ZqTs01_Registr_StrangeThread_UnknownAdminThread_T");
    zq_ThreadSync01_Thread t{};
    char tname[] = "Test_1";
    t.sName = tname;
    t.hThreadId = 5;
    n = zq_ThreadSync01_MakeReleaseName(ts, &t, 5, 1, "handle_child_Test_main_1", buf, &own);
    EXPECT_STREQ(n, "ZqTs01_Release_SelfDestruct__handle_child_Test_main_1_Test_1");
    n = zq_ThreadSync01_MakeReleaseName(ts, &t, 9, 0, nullptr, buf, &own);
    EXPECT_STREQ(n, "ZqTs01_Release_StrangeThread_Test_1");
    // lengths 254 and 255: buffer, then heap
    std::string given(254 - std::strlen("ZqTs01_Registr_SelfReference_"), 'x');
    n = zq_ThreadSync01_MakeRegistrationName(ts, 5, 5, 0, nullptr, given.c_str(), buf, &own);
    EXPECT_EQ(std::strlen(n), 254u);
    EXPECT_EQ(own, -1);
    given += 'x';
    n = zq_ThreadSync01_MakeRegistrationName(ts, 5, 5, 0, nullptr, given.c_str(), buf, &own);
    EXPECT_EQ(std::strlen(n), 255u);
    EXPECT_EQ(own, 1);
    std::free(const_cast<char *>(n));
    zq_SyncPort_Mutex_Unlock(ts->hRegistryMutex, nullptr);
}

// ---------------------------------------------------------------------------
TEST(ThreadSyncMutex, CountedDepthsAndQueries) {
    Obj o;
    zq_ThreadSync01_Mutex *m = nullptr;
    ASSERT_EQ(zq_ThreadSync01_Mutex_CreateCounted(o.ts, &m, "counted", "first.c", 10), 0);
    int32_t depth = -1;
    uint64_t owner = 5;
    EXPECT_EQ(zq_ThreadSync01_Mutex_GetOwnerThreadId(m, &owner), 0);
    EXPECT_EQ(owner, 0u);
    EXPECT_EQ(zq_ThreadSync01_Mutex_CheckOwnedByCurrentThread(m), 1);
    std::vector<int32_t> seen;
    zq_ThreadSync01_Mutex_Lock01(m, "first.c", 10);
    zq_ThreadSync01_Mutex_GetLockDepth(m, &depth);
    seen.push_back(depth);
    zq_ThreadSync01_Mutex_Lock01(m, "second.c", 20);
    EXPECT_EQ(zq_ThreadSync01_Mutex_GetLockDepth(m, &depth), 0);
    seen.push_back(depth);
    int otherResult = -1;
    int32_t otherDepth = -1;
    int otherOwned = -1;
    std::thread t([&] {
        otherResult = zq_ThreadSync01_Mutex_GetLockDepth(m, &otherDepth);
        otherOwned = zq_ThreadSync01_Mutex_CheckOwnedByCurrentThread(m);
    });
    t.join();
    EXPECT_EQ(otherResult, 1);
    EXPECT_EQ(otherDepth, 2);
    EXPECT_EQ(otherOwned, 1);
    EXPECT_EQ(zq_ThreadSync01_Mutex_CheckOwnedByCurrentThread(m), 0);
    EXPECT_STREQ(m->sLockFile, "first.c");
    EXPECT_EQ(m->iLockLine, 10);
    zq_ThreadSync01_Mutex_Unlock(m, HERE);
    zq_ThreadSync01_Mutex_GetLockDepth(m, &depth);
    seen.push_back(depth);
    zq_ThreadSync01_Mutex_Unlock(m, HERE);
    EXPECT_EQ(zq_ThreadSync01_Mutex_GetLockDepth(m, &depth), 1);
    seen.push_back(depth);
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 1, 0}));
    EXPECT_EQ(m->tHolderThread, nullptr);
    EXPECT_EQ(zq_ThreadSync01_Mutex_Destroy(&m, HERE), 0);
    EXPECT_EQ(m, nullptr);
    EXPECT_EQ(zq_ThreadSync01_Mutex_Destroy(&m, HERE), 0);
}

TEST(ThreadSyncMutex, UncountedMutexIsStillReentrant) {
    Obj o;
    zq_ThreadSync01_Mutex *m = nullptr;
    ASSERT_EQ(zq_ThreadSync01_Mutex_Create(o.ts, &m, nullptr, HERE), 0);
    zq_ThreadSync01_Mutex_Lock01(m, HERE);
    zq_ThreadSync01_Mutex_Lock01(m, HERE);
    int32_t depth = -1;
    EXPECT_EQ(zq_ThreadSync01_Mutex_GetLockDepth(m, &depth), 0);
    EXPECT_EQ(depth, 0);
    std::atomic<int> entered{0};
    std::thread t([&] {
        zq_ThreadSync01_Mutex_Lock01(m, HERE);
        entered = 1;
        zq_ThreadSync01_Mutex_Unlock(m, HERE);
    });
    zq_ThreadSync01_Mutex_Unlock(m, HERE);
    zq_SyncPort_Sleep(5);
    EXPECT_EQ(entered.load(), 0) << "still held after the first unlock";
    zq_ThreadSync01_Mutex_Unlock(m, HERE);
    t.join();
    EXPECT_EQ(entered.load(), 1);
    zq_ThreadSync01_Mutex_Destroy(&m, HERE);
}

TEST(ThreadSyncMutex, RegistrySlotsNamesAndGrowth) {
    auto before = counters();
    {
        Obj o;
        zq_ThreadSync01 *ts = o.ts;
        EXPECT_EQ(ts->iMutexCount, 4);  // the object's internal mutexes
        EXPECT_STREQ(ts->Mutexes[1]->h.sName, "Ts01Mutex_CreatDestr_GenericSyncObject_1");
        zq_ThreadSync01_Mutex *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
        ASSERT_EQ(zq_ThreadSync01_Mutex_Create(ts, &a, "A", HERE), 0);
        ASSERT_EQ(zq_ThreadSync01_Mutex_Create(ts, &b, "my lock", HERE), 0);
        EXPECT_STREQ(a->h.sName, "A_1");
        EXPECT_STREQ(b->h.sName, "my_lock_1");
        EXPECT_EQ(a->h.iIndex, 5);
        EXPECT_EQ(a->h.type, 3);
        zq_ThreadSync01_Mutex_Destroy(&a, HERE);
        ASSERT_EQ(zq_ThreadSync01_Mutex_Create(ts, &c, "C", HERE), 0);
        EXPECT_EQ(c->h.iIndex, 5) << "the freed slot is reused";
        EXPECT_EQ(ts->iMutexCount, 6);
        ASSERT_EQ(zq_ThreadSync01_Mutex_Create(ts, &d, "A", HERE), 0);
        EXPECT_STREQ(d->h.sName, "A_1");
        // fill the registry to 100 slots; the 101st mutex grows it to 401
        std::vector<zq_ThreadSync01_Mutex *> many;
        while (ts->iMutexCount < 100) {
            many.push_back(nullptr);
            ASSERT_EQ(zq_ThreadSync01_Mutex_Create(ts, &many.back(), "Fill", HERE), 0);
        }
        EXPECT_EQ(ts->Mutexes_a->count, 100u);
        many.push_back(nullptr);
        ASSERT_EQ(zq_ThreadSync01_Mutex_Create(ts, &many.back(), "Fill", HERE), 0);
        EXPECT_EQ(ts->iMutexCount, 101);
        EXPECT_EQ(ts->Mutexes_a->count, 401u);
        EXPECT_EQ(ts->Mutexes[101], many.back()) << "the view follows the moved storage";
        for (auto *&m : many) zq_ThreadSync01_Mutex_Destroy(&m, HERE);
        zq_ThreadSync01_Mutex_Destroy(&b, HERE);
        zq_ThreadSync01_Mutex_Destroy(&c, HERE);
        // d is left for the teardown to free
    }
    expect_baseline(before);
}

TEST(ThreadSyncMutex, DisagreeingIndexesAreAFailure) {
    Obj o;
    zq_ThreadSync01_Mutex *m = nullptr;
    ASSERT_EQ(zq_ThreadSync01_Mutex_Create(o.ts, &m, "M", HERE), 0);
    char *saved = m->h.sName;
    char other[] = "Other_1";
    m->h.sName = other;  // the name index no longer finds it
    testing::internal::CaptureStdout();
    EXPECT_EQ(zq_ThreadSync01_Mutex_Destroy(&m, HERE), 1);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Inconsistent registry entries"), std::string::npos);
    EXPECT_NE(m, nullptr) << "nothing freed";
    m->h.sName = saved;
    // the teardown frees the record
}

// ---------------------------------------------------------------------------
TEST(ThreadSyncEventsSemaphores, TrackedOperations) {
    auto before = counters();
    {
        Obj o;
        zq_ThreadSync01_Event *e = nullptr;
        ASSERT_EQ(zq_ThreadSync01_Event_Create(o.ts, &e, nullptr, HERE), 0);
        EXPECT_STREQ(e->h.sName, "Event_1");
        EXPECT_EQ(o.ts->iEventCount, 1);
        int flag = -1;
        EXPECT_EQ(zq_ThreadSync01_Event_Set(e, HERE), 0);
        EXPECT_EQ(zq_ThreadSync01_Event_Wait(e, 0, &flag, HERE), 0);
        EXPECT_EQ(flag, 1);
        EXPECT_EQ(zq_ThreadSync01_Event_Wait(e, 0, &flag, HERE), 0);
        EXPECT_EQ(flag, 0);
        zq_ThreadSync01_Event_Set(e, HERE);
        zq_ThreadSync01_Event_Reset(e, HERE);
        zq_ThreadSync01_Event_Wait(e, 0, &flag, HERE);
        EXPECT_EQ(flag, 0);
        EXPECT_EQ(zq_ThreadSync01_Event_Destroy(&e, HERE), 0);
        EXPECT_EQ(e, nullptr);

        zq_ThreadSync01_Semaphore *s = reinterpret_cast<zq_ThreadSync01_Semaphore *>(0x1);
        testing::internal::CaptureStdout();
        EXPECT_EQ(zq_ThreadSync01_Semaphore_Create(o.ts, &s, "S", 5, 3, HERE), 1);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("zq_SyncPort_Semaphore_Create : Bad values for iInitialCount and iMaxCount"),
                  std::string::npos)
            << out;
        EXPECT_EQ(s, reinterpret_cast<zq_ThreadSync01_Semaphore *>(0x1)) << "handle untouched";
        EXPECT_EQ(o.ts->iSemaphoreCount, 0) << "the appended slot was given back";
        ASSERT_EQ(zq_ThreadSync01_Semaphore_Create(o.ts, &s, "S", 3, 6, HERE), 0);
        EXPECT_STREQ(s->h.sName, "S_1") << "the failed creation gave its name back";
        int prev = -1;
        EXPECT_EQ(zq_ThreadSync01_Semaphore_ChangeCount(s, 5, &prev, HERE), 0);
        EXPECT_EQ(prev, 3);
        EXPECT_EQ(zq_ThreadSync01_Semaphore_Wait(s, 0, &flag, HERE), 0);
        EXPECT_EQ(flag, 1);
        EXPECT_EQ(zq_SyncPort_Semaphore_GetCount(s->hSpSemaphore), 5);
        EXPECT_EQ(zq_ThreadSync01_Semaphore_Destroy(&s, HERE), 0);
    }
    expect_baseline(before);
}

TEST(ThreadSyncEventsSemaphores, LatencyTrackingCountsGrantedLocks) {
    Obj o;
    o.ts->bUseLatencyTracking = 1;
    zq_ThreadSync01_Mutex *m = nullptr;
    zq_ThreadSync01_Event *e = nullptr;
    ASSERT_EQ(zq_ThreadSync01_Mutex_Create(o.ts, &m, "L", HERE), 0);
    ASSERT_EQ(zq_ThreadSync01_Event_Create(o.ts, &e, "E", HERE), 0);
    ASSERT_NE(m->h.LatencyTracker, nullptr);
    EXPECT_EQ(m->h.LatencyTracker->hLock, nullptr);
    ASSERT_NE(e->h.LatencyTracker, nullptr);
    EXPECT_NE(e->h.LatencyTracker->hLock, nullptr);
    for (int i = 0; i < 10; ++i) {
        zq_ThreadSync01_Mutex_Lock01(m, HERE);
        zq_ThreadSync01_Mutex_Unlock(m, HERE);
    }
    EXPECT_EQ(m->h.LatencyTracker->iGrantedCount, 10);
    zq_ThreadSync01_Event_Set(e, HERE);
    EXPECT_EQ(e->h.LatencyTracker->iGrantedCount, 0) << "set does not touch the tracker";
    zq_ThreadSync01_Event_Wait(e, 0, nullptr, HERE);
    EXPECT_EQ(e->h.LatencyTracker->iGrantedCount, 1);
    o.ts->bUseLatencyTracking = 0;
    zq_ThreadSync01_Mutex_Destroy(&m, HERE);
    zq_ThreadSync01_Event_Destroy(&e, HERE);
}

TEST(ThreadSyncEventsSemaphores, SingletonEventModes) {
    ASSERT_EQ(zq_ThreadSync01_Sglt_Init(), 0);
    for (int mode : {0, 1}) {
        zq_ThreadSync01_Event *e = nullptr;
        ASSERT_EQ(zq_ThreadSync01_Sglt_Event_Create(&e, mode, "ev", HERE), 0);
        EXPECT_EQ(zq_SyncPort_Event_GetBusyInfiniteWait(e->hSpEvent), mode);
        std::atomic<int> flag{0};
        std::thread t([&] {
            int f = 0;
            zq_ThreadSync01_Sglt_Event_Wait(e, -1, &f, HERE);
            flag = f;
        });
        zq_ThreadSync01_Sglt_Event_Set(e, HERE);
        t.join();
        EXPECT_EQ(flag.load(), 1);
        zq_ThreadSync01_Sglt_Event_Destroy(&e, HERE);
    }
    zq_ThreadSync01_Sglt_Free();
}

TEST(ThreadSyncHangDetection, StopWhenNotRunning) {
    auto before = counters();
    {
        Obj o;
        // a leftover handle of a finished detection thread is closed
        zq_SyncPort_Thread_CreateCurrentThreadHandle(&o.ts->hHangDetectionThread, nullptr);
        zq_ThreadSync01_HangDetection_Stop(o.ts, 0);
        EXPECT_EQ(o.ts->hHangDetectionThread, nullptr);
        zq_ThreadSync01_HangDetection_Stop(o.ts, 1);
    }
    ASSERT_EQ(zq_ThreadSync01_Sglt_Init(), 0);
    EXPECT_EQ(zq_ThreadSync01_Sglt_SetHangDetectionMode(nullptr, nullptr, 0), 0);
    zq_ThreadSync01_Sglt_Free();
    expect_baseline(before);
}

TEST(ThreadSyncSingleton, InterfaceSlotsInOrder) {
    zq_ThreadSync01_AnyFn slots[zq_ThreadSync01_InterfaceSlotCount + 1] = {};
    zq_ThreadSync01_Sglt_FillInterfaceSlots(slots);
    EXPECT_EQ(slots[0], reinterpret_cast<zq_ThreadSync01_AnyFn>(zq_ThreadSync01_Sglt_Init));
    EXPECT_EQ(slots[14], reinterpret_cast<zq_ThreadSync01_AnyFn>(zq_ThreadSync01_Sglt_Mutex_Unlock));
    EXPECT_EQ(slots[15], reinterpret_cast<zq_ThreadSync01_AnyFn>(zq_ThreadSync01_Sglt_Mutex_Lock01));
    EXPECT_EQ(slots[24], reinterpret_cast<zq_ThreadSync01_AnyFn>(zq_ThreadSync01_Sglt_Thread_CurrentId));
    EXPECT_EQ(slots[33], reinterpret_cast<zq_ThreadSync01_AnyFn>(zq_ThreadSync01_Sglt_LogMemoryState));
    EXPECT_EQ(slots[34], nullptr);
}

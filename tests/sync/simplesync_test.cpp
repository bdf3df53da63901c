// Tests of the simple synchronisation layer and of the dynamic arrays.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "ds/dynarray.h"
#include "sync/simplesync.h"

TEST(SimpleSync, ZeroFilledMutexLocksFromManyThreads) {
    static SimpleSync_Mutex m;  // zero-filled static storage, no init
    long counter = 0;
    std::vector<std::thread> ts;
    for (int i = 0; i < 8; ++i)
        ts.emplace_back([&] {
            for (int k = 0; k < 1000; ++k) {
                SimpleSync_Mutex_Lock(&m);
                SimpleSync_Mutex_Lock(&m);  // re-entrant
                ++counter;
                SimpleSync_Mutex_Unlock(&m);
                SimpleSync_Mutex_Unlock(&m);
            }
        });
    for (auto &t : ts) t.join();
    EXPECT_EQ(counter, 8000);
    SimpleSync_Mutex_Destroy(&m);
    SimpleSync_Mutex_Destroy(&m);  // twice is harmless
}

TEST(SimpleSync, EventsAndConditions) {
    SimpleSync_Event e{};
    ASSERT_EQ(SimpleSync_Event_Create(&e), 0);
    EXPECT_EQ(SimpleSync_Event_Wait(&e, 0), 0);
    SimpleSync_Event_Set(&e);
    EXPECT_EQ(SimpleSync_Event_Wait(&e, 0), 1);
    EXPECT_EQ(SimpleSync_Event_Wait(&e, 0), 0) << "auto-reset";
    SimpleSync_Event_Destroy(&e);
    SimpleSync_Event dead{};
    EXPECT_EQ(SimpleSync_Event_Set(&dead), 1) << "reported, not fatal";
    EXPECT_EQ(SimpleSync_Event_Wait(&dead, 0), -1);

    SimpleSync_Condition c{};
    ASSERT_EQ(SimpleSync_Condition_Create(&c), 0);
    EXPECT_EQ(SimpleSync_Condition_Wait(&c, 0), 0);
    SimpleSync_Condition_Set(&c, 1);
    EXPECT_EQ(SimpleSync_Condition_Wait(&c, 0), 1);
    EXPECT_EQ(SimpleSync_Condition_WaitForever(&c), 1) << "manual reset stays set";
    SimpleSync_Condition_Set(&c, 0);
    EXPECT_EQ(SimpleSync_Condition_Wait(&c, 0), 0);
    SimpleSync_Condition_Destroy(&c);
}

TEST(SimpleSync, CounterMirrorsZero) {
    SimpleSync_Counter c{};
    ASSERT_EQ(SimpleSync_Counter_Create(&c), 0);
    struct Step {
        int delta, value, zeroSet;
    } steps[] = {{+1, 1, 0}, {-1, 0, 1}, {-1, -1, 0}, {+1, 0, 1}, {+1, 1, 0}, {+1, 2, 0}, {-1, 1, 0}, {-1, 0, 1}};
    EXPECT_EQ(SimpleSync_Condition_Wait(&c.tZeroCondition, 0), 1);
    for (const auto &s : steps) {
        if (s.delta > 0)
            SimpleSync_Counter_Increment(&c);
        else
            SimpleSync_Counter_Decrement(&c);
        EXPECT_EQ(SimpleSync_Counter_Get(&c), s.value);
        EXPECT_EQ(SimpleSync_Condition_Wait(&c.tZeroCondition, 0), s.zeroSet) << "value " << s.value;
    }
    // a waiter for zero is released when the count drains
    SimpleSync_Counter_Increment(&c);
    std::atomic<int> woke{0};
    std::thread t([&] { woke = SimpleSync_Condition_WaitForever(&c.tZeroCondition); });
    SimpleSync_Counter_Decrement(&c);
    t.join();
    EXPECT_EQ(woke.load(), 1);
    SimpleSync_Counter_Destroy(&c);
}

namespace {
std::atomic<int> g_simple{0};
void simple_routine(void *) { ++g_simple; }
unsigned ex_routine(void *p) {
    SimpleSync_Event_WaitForever(static_cast<SimpleSync_Event *>(p));
    return 7;
}
}  // namespace

TEST(SimpleSync, ThreadsAndTls) {
    SimpleSync_Event go{};
    SimpleSync_Event_Create(&go);
    SimpleSync_Thread t{};
    ASSERT_EQ(SimpleSync_Thread_StartEx(&t, ex_routine, &go), 0);
    EXPECT_EQ(t.bJoinable, 1);
    EXPECT_EQ(SimpleSync_Thread_IsFinished(&t), 0);
    SimpleSync_Event_Set(&go);
    EXPECT_EQ(SimpleSync_Thread_Join(&t), 0);
    SimpleSync_Event_Destroy(&go);

    SimpleSync_Thread s{};
    ASSERT_EQ(SimpleSync_Thread_Start(&s, simple_routine, nullptr), 0);
    EXPECT_EQ(s.bJoinable, 0);
    for (int i = 0; i < 2000 && g_simple.load() == 0; ++i) zq_SyncPort_Sleep(1);
    EXPECT_EQ(g_simple.load(), 1);

    uint32_t key = SimpleSync_Tls_Alloc();
    ASSERT_NE(key, SimpleSync_TlsOutOfIndexes);
    int here = 0, there = 0;
    SimpleSync_Tls_SetValue(key, &here);
    std::thread other([&] {
        EXPECT_EQ(SimpleSync_Tls_GetValue(key), nullptr);
        SimpleSync_Tls_SetValue(key, &there);
        EXPECT_EQ(SimpleSync_Tls_GetValue(key), &there);
    });
    other.join();
    EXPECT_EQ(SimpleSync_Tls_GetValue(key), &here);
    SimpleSync_Tls_Free(key);
    EXPECT_NE(SimpleSync_Thread_CurrentId(), 0u);
}

// ---------------------------------------------------------------------------
namespace {
struct Notes {
    int notified = 0, failed = 0, released = 0;
    void *lastData = nullptr;
};
void on_notify(zq_DynArray *a, void *ctx, uint32_t, int, int failed) {
    auto *n = static_cast<Notes *>(ctx);
    ++n->notified;
    n->failed += failed;
    n->lastData = a->data;
}
void on_release(zq_DynArray *, void *ctx, uint32_t) { ++static_cast<Notes *>(ctx)->released; }
}  // namespace

TEST(DynArray, ReserveFillAdoptAndRelease) {
    zq_DynArray *a = nullptr;
    ASSERT_EQ(zq_DynArray_Create(&a, sizeof(int)), 0);
    Notes n;
    a->callbackContext = &n;
    a->notifyCallback = on_notify;
    a->releaseCallback = on_release;
    ASSERT_EQ(zq_DynArray_Reserve(a, 10, 1), 0);
    EXPECT_EQ(a->count, 10u);
    EXPECT_EQ(a->allocatedBytes, 11 * sizeof(int));
    EXPECT_EQ(n.lastData, a->data);
    for (int i = 1; i <= 11; ++i) zq_DynArray_At<int>(a, i) = i;  // index n + 1 is addressable
    ASSERT_EQ(zq_DynArray_Reserve(a, 5, 1), 0);
    EXPECT_EQ(a->count, 10u) << "at or below count: nothing changes";
    ASSERT_EQ(zq_DynArray_Reserve(a, 40, 1), 0);
    EXPECT_EQ(zq_DynArray_At<int>(a, 10), 10) << "kept";
    EXPECT_EQ(n.lastData, a->data);
    int64_t limit = 2;
    zq_DynArray_Fill(a, 0, 3, &limit);  // a limit below first fills exactly first
    EXPECT_EQ(zq_DynArray_At<int>(a, 3), 0);
    EXPECT_EQ(zq_DynArray_At<int>(a, 4), 4);
    zq_DynArray_Fill(a, 0, 0, nullptr);  // first 0: nothing
    EXPECT_EQ(zq_DynArray_At<int>(a, 1), 1);
    limit = 5;
    zq_DynArray_Fill(a, 0, 4, &limit);
    EXPECT_EQ(zq_DynArray_At<int>(a, 5), 0);
    EXPECT_EQ(zq_DynArray_At<int>(a, 6), 6);

    // adopt: refused unless the block starts one element after the one-based pointer
    int *block = static_cast<int *>(std::malloc(3 * sizeof(int)));
    block[0] = 100;
    EXPECT_EQ(zq_DynArray_Adopt(a, block, block, 3), 1);
    EXPECT_EQ(a->count, 40u);
    ASSERT_EQ(zq_DynArray_Adopt(a, block, block - 1, 3), 0);
    EXPECT_EQ(a->count, 3u);
    EXPECT_EQ(a->allocatedBytes, 3 * sizeof(int));
    EXPECT_EQ(zq_DynArray_At<int>(a, 1), 100);
    ASSERT_EQ(zq_DynArray_Reserve(a, 2, 1), 0);  // at or below count even with a smaller storage
    EXPECT_EQ(a->count, 3u);
    EXPECT_EQ(zq_DynArray_InstallStorage(a, nullptr, nullptr, 0, nullptr), 1) << "no custom storage";
    int released = n.released;
    zq_DynArray_Destroy(&a);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(n.released, released + 1);
    zq_DynArray_Destroy(&a);
}

namespace {
struct Custom {
    std::vector<char> store;
    int releases = 0;
};
int custom_alloc(zq_DynArray *a, uint64_t ctx, uint32_t, uint32_t, int mode, uint32_t size, int32_t *keep,
                 zq_DynArray_InstallFn install) {
    auto *c = reinterpret_cast<Custom *>(ctx);
    if (mode == 1 && size == 0) {
        ++c->releases;
        return install(a, nullptr, nullptr, 0, keep);
    }
    c->store.resize(size);
    return install(a, c->store.data(), nullptr, size, keep);
}
}  // namespace

TEST(DynArray, CustomAllocator) {
    zq_DynArray *a = nullptr;
    ASSERT_EQ(zq_DynArray_Create(&a, 8), 0);
    Custom c;
    a->allocator = custom_alloc;
    a->allocatorContext = reinterpret_cast<uint64_t>(&c);
    ASSERT_EQ(zq_DynArray_Reserve(a, 4, 1), 0);
    EXPECT_EQ(a->customStorage, 1);
    EXPECT_EQ(a->data, c.store.data() - 8);
    EXPECT_EQ(a->allocatedBytes, 40u);
    zq_DynArray_Destroy(&a);
    EXPECT_EQ(c.releases, 1);
}

// Tests of the event pool.
#include <gtest/gtest.h>

#include <vector>

#include "sync/threadsync.h"
#include "sync/threadsync_collections.h"

TEST(EventPool, CapacityTakeAndGiveBack) {
    zq_SyncPort_Counters before;
    zq_SyncPort_GetCounters(&before);
    ASSERT_EQ(zq_ThreadSync01_Sglt_Init(), 0);
    struct Case {
        int n, capacity;
    } cases[] = {{0, 16}, {3, 16}, {16, 32}};
    for (const auto &c : cases) {
        zq_EventPool pool{};
        ASSERT_EQ(zq_EventPool_Create(&pool, c.n), 0);
        EXPECT_EQ(pool.capacity, c.capacity);
        EXPECT_EQ(pool.count, c.n);
        zq_EventPool_Destroy(&pool);
    }
    zq_EventPool pool{};
    ASSERT_EQ(zq_EventPool_Create(&pool, 16), 0);
    EXPECT_EQ(zq_EventPool_ArrayBytes(&pool), 256);
    EXPECT_STREQ(pool.events[0]->h.sName, "&pool->events[i]_1");
    std::vector<zq_ThreadSync01_Event *> taken;
    for (int i = 0; i < 17; ++i) {
        taken.push_back(nullptr);
        ASSERT_EQ(zq_EventPool_Take(&pool, &taken.back()), 0);
    }
    EXPECT_EQ(pool.count, 0);
    EXPECT_EQ(pool.capacity, 32) << "the 17th take added one event";
    int flag = 0;
    zq_ThreadSync01_Sglt_Event_Set(taken[0], __FILE__, __LINE__);
    zq_ThreadSync01_Sglt_Event_Wait(taken[0], 0, &flag, __FILE__, __LINE__);
    EXPECT_EQ(flag, 1);
    for (auto *e : taken) zq_EventPool_GiveBack(&pool, e);
    EXPECT_EQ(pool.count, 17);
    // a full pool grows by 16 slots before taking an event back
    zq_EventPool full{};
    ASSERT_EQ(zq_EventPool_Create(&full, 16), 0);
    zq_ThreadSync01_Event *extra = nullptr;
    ASSERT_EQ(zq_EventPool_Take(&pool, &extra), 0);
    for (int i = 0; i < 16; ++i) ASSERT_EQ(zq_EventPool_Add(&full), 0);
    EXPECT_EQ(full.count, 32);
    EXPECT_EQ(full.capacity, 32);
    zq_EventPool_GiveBack(&full, extra);
    EXPECT_EQ(full.capacity, 48);
    EXPECT_EQ(full.count, 33);
    zq_EventPool_Destroy(&full);
    zq_EventPool_Destroy(&pool);
    zq_ThreadSync01_Sglt_Free();
    zq_SyncPort_Counters after;
    zq_SyncPort_GetCounters(&after);
    EXPECT_EQ(after.iEvents, before.iEvents);
    EXPECT_EQ(after.iMutexes, before.iMutexes);
}

// Leak check of the synchronisation tests: the port's live-object counters
// must come back to where they were before a piece of work.
#pragma once
#include <gtest/gtest.h>

#include "port/sync_port.h"

inline zq_SyncPort_Counters port_counters() {
    zq_SyncPort_Counters c;
    zq_SyncPort_GetCounters(&c);
    return c;
}

inline void expect_port_baseline(const zq_SyncPort_Counters &before) {
    // thread routines may still be in their last instructions
    for (int i = 0; i < 2000 && port_counters().iActualThreads != before.iActualThreads; ++i) zq_SyncPort_Sleep(1);
    const zq_SyncPort_Counters now = port_counters();
    EXPECT_EQ(now.iMutexes, before.iMutexes);
    EXPECT_EQ(now.iThreads, before.iThreads);
    EXPECT_EQ(now.iActualThreads, before.iActualThreads);
    EXPECT_EQ(now.iEvents, before.iEvents);
    EXPECT_EQ(now.iSemaphores, before.iSemaphores);
}

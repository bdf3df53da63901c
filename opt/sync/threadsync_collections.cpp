// threadsync_collections: the event pool (see threadsync_collections.h).
#include "sync/threadsync_collections.h"

#include <cstdlib>

#include "sync/threadsync.h"

namespace {
constexpr int kSlotsPerGrowth = 16;  // the array grows by this many slots
constexpr const char *kUnit = "threadsync_collections";
constexpr int kCreateLine = 38;   // call site of the events made by create
constexpr int kDestroyLine = 55;  // call site of the destructions
constexpr int kAddLine = 66;      // call site of the events made by add

int grow_to(zq_EventPool *pool, int capacity) {
    void *p = std::realloc(pool->events, sizeof(zq_ThreadSync01_Event *) * capacity);
    if (!p) return 1;
    pool->events = static_cast<zq_ThreadSync01_Event **>(p);
    pool->capacity = capacity;
    return 0;
}
}  // namespace

int zq_EventPool_Create(zq_EventPool *pool, int n) {
    pool->count = 0;
    pool->capacity = (n / kSlotsPerGrowth) * kSlotsPerGrowth + kSlotsPerGrowth;
    pool->events = static_cast<zq_ThreadSync01_Event **>(std::calloc(pool->capacity, sizeof(zq_ThreadSync01_Event *)));
    if (!pool->events) return 1;
    for (int i = 0; i < n; ++i) {
        pool->events[i] = nullptr;
        if (zq_ThreadSync01_Sglt_Event_Create(&pool->events[i], 0, "&pool->events[i]", kUnit, kCreateLine) != 0) {
            for (int k = 0; k < pool->count; ++k)
                zq_ThreadSync01_Sglt_Event_Destroy(&pool->events[k], kUnit, kDestroyLine);
            std::free(pool->events);
            pool->events = nullptr;
            pool->count = 0;
            return 1;
        }
        ++pool->count;
    }
    return 0;
}

int zq_EventPool_Grow(zq_EventPool *pool) { return grow_to(pool, pool->capacity + kSlotsPerGrowth); }

int zq_EventPool_Add(zq_EventPool *pool) {
    if (pool->count == pool->capacity && zq_EventPool_Grow(pool) != 0) return 1;
    pool->events[pool->count] = nullptr;
    if (zq_ThreadSync01_Sglt_Event_Create(&pool->events[pool->count], 0, "&pool->events[pool->count]", kUnit,
                                          kAddLine) != 0)
        return 1;
    ++pool->count;
    return 0;
}

void zq_EventPool_Destroy(zq_EventPool *pool) {
    for (int i = 0; i < pool->count; ++i) zq_ThreadSync01_Sglt_Event_Destroy(&pool->events[i], kUnit, kDestroyLine);
    std::free(pool->events);
    pool->events = nullptr;
}

int64_t zq_EventPool_ArrayBytes(const zq_EventPool *pool) {
    return static_cast<int64_t>(pool->capacity) * static_cast<int64_t>(sizeof(void *));
}

int zq_EventPool_Take(zq_EventPool *pool, zq_ThreadSync01_Event **event) {
    if (pool->count == 0 && zq_EventPool_Add(pool) != 0) return 1;
    *event = pool->events[--pool->count];
    return 0;
}

void zq_EventPool_GiveBack(zq_EventPool *pool, zq_ThreadSync01_Event *event) {
    if (pool->count == pool->capacity && zq_EventPool_Grow(pool) != 0) {
        zq_ThreadSync01_Sglt_Event_Destroy(&event, kUnit, kDestroyLine);
        return;
    }
    pool->events[pool->count++] = event;
}

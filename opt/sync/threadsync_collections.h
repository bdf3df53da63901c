// threadsync_collections: the event pool, a stack of idle tracked events.
//
// A thread that must wait for another one to hand it work takes the last idle
// event of its owner's pool, waits on it and gives it back. The pool grows when
// it runs dry (zq_EventPool_Add) and when a returned event finds no free slot
// (zq_EventPool_Grow). The events are made through the thread-sync singleton.
// Users: the callback queue (3 events) and the tree manager's lock waits.
//
// Owns: the slot array and the idle events in it. No lock of its own: every
// user guards its pool with the lock that guards the rest of its state.
#pragma once
#include <cstdint>

struct zq_ThreadSync01_Event;

struct zq_EventPool {
    zq_ThreadSync01_Event **events;  // idle events in slots 0 .. count-1
    int32_t count;
    int32_t capacity;  // a multiple of 16 after creation
};

// Sets the pool up with n new idle events; 0, or 1 (nothing left behind).
int zq_EventPool_Create(zq_EventPool *pool, int n);
// Appends one new idle event (growing first when full); 0 or 1.
int zq_EventPool_Add(zq_EventPool *pool);
// Adds 16 free slots; 0, or 1 with the pool unchanged.
int zq_EventPool_Grow(zq_EventPool *pool);
// Destroys the idle events and frees the array.
void zq_EventPool_Destroy(zq_EventPool *pool);
// Byte size of the slot array.
int64_t zq_EventPool_ArrayBytes(const zq_EventPool *pool);
// Take and give back, to be called under the user's lock. Take: 0 with the
// event, 1 when none could be made. Give back: an event that finds no slot
// (the growth failed) is destroyed instead.
int zq_EventPool_Take(zq_EventPool *pool, zq_ThreadSync01_Event **event);
void zq_EventPool_GiveBack(zq_EventPool *pool, zq_ThreadSync01_Event *event);

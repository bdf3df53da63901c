// simplesync: the thin synchronisation layer used by the library core, call
// recording and playback, callback hand-over, the work queue, the tree manager
// and others.
//
// Its records are small value types that callers embed in their own structures
// or in static storage; a zero-filled SimpleSync_Mutex is usable without an
// explicit initialisation. It keeps no counters and takes no error callback.
// An unexpected system result is reported (as a warning naming the unit
// "simplesync" and the line) and returned to the caller as a failure value,
// never by ending the host process.
//
// Owns: the system objects behind its records (freed by the matching destroy,
// join or close).
#pragma once
#include <pthread.h>

#include <atomic>
#include <cstdint>

#include "port/sync_port.h"

struct SimpleSync_Mutex {
    std::atomic<int> bInitialised;  // 0 in zero-filled storage, 1 while being set up, 2 ready
    pthread_mutex_t cs;             // recursive
};

struct SimpleSync_Event {  // auto-reset
    zq_SyncPort_Event h;
};

struct SimpleSync_Condition {  // manual-reset
    zq_SyncPort_Event h;
};

struct SimpleSync_Counter {
    int iValue;
    SimpleSync_Condition tZeroCondition;  // set exactly while iValue is 0
    SimpleSync_Mutex tLock;
};

struct SimpleSync_ThreadState;
struct SimpleSync_Thread {
    SimpleSync_ThreadState *h;
    int bJoinable;  // 1 when started with SimpleSync_Thread_StartEx
};

// Value of SimpleSync_Tls_Alloc when no key is left.
constexpr uint32_t SimpleSync_TlsOutOfIndexes = 0xFFFFFFFFu;

void SimpleSync_Mutex_Init(SimpleSync_Mutex *m);
void SimpleSync_Mutex_Lock(SimpleSync_Mutex *m);
void SimpleSync_Mutex_Unlock(SimpleSync_Mutex *m);
void SimpleSync_Mutex_Destroy(SimpleSync_Mutex *m);

// 0 on success, 1 on failure (reported).
int SimpleSync_Event_Create(SimpleSync_Event *e);
int SimpleSync_Event_Set(SimpleSync_Event *e);
// 1 when signalled, 0 on time-out, -1 on failure (reported); ms < 0: no limit.
int SimpleSync_Event_Wait(SimpleSync_Event *e, int ms);
int SimpleSync_Event_WaitForever(SimpleSync_Event *e);
int SimpleSync_Event_Destroy(SimpleSync_Event *e);

int SimpleSync_Condition_Create(SimpleSync_Condition *c);
// flag nonzero sets, 0 resets; 0 on success, 1 on failure.
int SimpleSync_Condition_Set(SimpleSync_Condition *c, int flag);
int SimpleSync_Condition_Wait(SimpleSync_Condition *c, int ms);
int SimpleSync_Condition_WaitForever(SimpleSync_Condition *c);
int SimpleSync_Condition_Destroy(SimpleSync_Condition *c);

int SimpleSync_Counter_Create(SimpleSync_Counter *c);
int SimpleSync_Counter_Increment(SimpleSync_Counter *c);
int SimpleSync_Counter_Decrement(SimpleSync_Counter *c);
int SimpleSync_Counter_Get(SimpleSync_Counter *c);
int SimpleSync_Counter_Destroy(SimpleSync_Counter *c);

uint32_t SimpleSync_Tls_Alloc();
int SimpleSync_Tls_Free(uint32_t index);
int SimpleSync_Tls_SetValue(uint32_t index, void *value);
void *SimpleSync_Tls_GetValue(uint32_t index);

// 0 on success, 1 when the thread could not be started (reported).
int SimpleSync_Thread_Start(SimpleSync_Thread *t, void (*routine)(void *), void *arg);
int SimpleSync_Thread_StartEx(SimpleSync_Thread *t, unsigned (*routine)(void *), void *arg);
// Waits for a joinable thread to end and releases it; 0, or 1 (reported).
int SimpleSync_Thread_Join(SimpleSync_Thread *t);
int SimpleSync_Thread_IsFinished(SimpleSync_Thread *t);
uint64_t SimpleSync_Thread_CurrentId();

// simplesync: the thin synchronisation layer (see simplesync.h). Events and
// conditions are port events; mutexes are recursive POSIX mutexes set up on
// first use; threads are POSIX threads with a small shared end state.
#include "sync/simplesync.h"

#include <sched.h>

#include <cerrno>
#include <new>

#include "core/runtime_assert.h"

namespace {

constexpr const char *kUnit = "simplesync";  // unit named in the reports

enum { kMutexZero = 0, kMutexSettingUp = 1, kMutexReady = 2 };

#define SS_WARN(...) (runtime_assert_set_location(kUnit, __LINE__), runtime_assert_warning(nullptr, __VA_ARGS__))

}  // namespace

// ---- mutexes ---------------------------------------------------------------
void SimpleSync_Mutex_Init(SimpleSync_Mutex *m) {
    int expected = kMutexZero;
    if (m->bInitialised.compare_exchange_strong(expected, kMutexSettingUp, std::memory_order_acq_rel)) {
        pthread_mutexattr_t a;
        pthread_mutexattr_init(&a);
        pthread_mutexattr_settype(&a, PTHREAD_MUTEX_RECURSIVE);
        pthread_mutex_init(&m->cs, &a);
        pthread_mutexattr_destroy(&a);
        m->bInitialised.store(kMutexReady, std::memory_order_release);
        return;
    }
    // another thread sets it up: wait the few instructions that takes
    while (m->bInitialised.load(std::memory_order_acquire) == kMutexSettingUp) sched_yield();
}

void SimpleSync_Mutex_Lock(SimpleSync_Mutex *m) {
    if (m->bInitialised.load(std::memory_order_acquire) != kMutexReady) SimpleSync_Mutex_Init(m);
    pthread_mutex_lock(&m->cs);
}

void SimpleSync_Mutex_Unlock(SimpleSync_Mutex *m) { pthread_mutex_unlock(&m->cs); }

void SimpleSync_Mutex_Destroy(SimpleSync_Mutex *m) {
    if (m->bInitialised.load(std::memory_order_acquire) == kMutexReady) {
        pthread_mutex_destroy(&m->cs);
        m->bInitialised.store(kMutexZero, std::memory_order_release);
    }
}

// ---- events and conditions -------------------------------------------------
namespace {
int wait_event(zq_SyncPort_Event h, int ms, const char *what) {
    int flag = 0;
    if (!h || zq_SyncPort_Event_Wait(h, ms, &flag, nullptr) != 0) {
        SS_WARN("%s", what);
        return -1;
    }
    return flag;
}
}  // namespace

int SimpleSync_Event_Create(SimpleSync_Event *e) { return zq_SyncPort_Event_CreateEx(&e->h, 0, nullptr); }

int SimpleSync_Event_Set(SimpleSync_Event *e) {
    if (!e->h || zq_SyncPort_Event_Set(e->h, nullptr) != 0) {
        SS_WARN("Failed to set event object.");
        return 1;
    }
    return 0;
}

int SimpleSync_Event_Wait(SimpleSync_Event *e, int ms) {
    return wait_event(e->h, ms, "Unexpected return value -1 from WaitForSingleObject in SimpleSync_Event_Wait");
}

int SimpleSync_Event_WaitForever(SimpleSync_Event *e) { return SimpleSync_Event_Wait(e, -1); }

int SimpleSync_Event_Destroy(SimpleSync_Event *e) { return zq_SyncPort_Event_Destroy(&e->h, nullptr); }

int SimpleSync_Condition_Create(SimpleSync_Condition *c) {
    if (zq_SyncPort_Event_CreateEx(&c->h, 1, nullptr) != 0) {
        SS_WARN("Could not create Condition object");
        return 1;
    }
    return 0;
}

int SimpleSync_Condition_Set(SimpleSync_Condition *c, int flag) {
    int rc = !c->h ? 1 : flag ? zq_SyncPort_Event_Set(c->h, nullptr) : zq_SyncPort_Event_Reset(c->h, nullptr);
    if (rc != 0) {
        SS_WARN("Could not set Condition object");
        return 1;
    }
    return 0;
}

int SimpleSync_Condition_Wait(SimpleSync_Condition *c, int ms) {
    return wait_event(c->h, ms,
                      "Unexpected return value from WaitForSingleObject in SimpleSync_Condition_Wait: WAIT_FAILED "
                      "(rval=-1, err=0)");
}

int SimpleSync_Condition_WaitForever(SimpleSync_Condition *c) { return SimpleSync_Condition_Wait(c, -1); }

int SimpleSync_Condition_Destroy(SimpleSync_Condition *c) { return zq_SyncPort_Event_Destroy(&c->h, nullptr); }

// ---- counters ---------------------------------------------------------------
int SimpleSync_Counter_Create(SimpleSync_Counter *c) {
    c->tLock.bInitialised.store(kMutexZero);
    SimpleSync_Mutex_Init(&c->tLock);
    c->iValue = 0;
    if (SimpleSync_Condition_Create(&c->tZeroCondition) != 0) return 1;
    return SimpleSync_Condition_Set(&c->tZeroCondition, 1);
}

namespace {
// Moves the value by delta and makes the zero condition mirror it, both under
// the lock, so a value that went below zero and back sets it again too.
int counter_step(SimpleSync_Counter *c, int delta) {
    SimpleSync_Mutex_Lock(&c->tLock);
    int before = c->iValue;
    c->iValue += delta;
    int rc = 0;
    if ((before == 0) != (c->iValue == 0)) rc = SimpleSync_Condition_Set(&c->tZeroCondition, c->iValue == 0);
    SimpleSync_Mutex_Unlock(&c->tLock);
    return rc;
}
}  // namespace

int SimpleSync_Counter_Increment(SimpleSync_Counter *c) { return counter_step(c, 1); }
int SimpleSync_Counter_Decrement(SimpleSync_Counter *c) { return counter_step(c, -1); }

int SimpleSync_Counter_Get(SimpleSync_Counter *c) {
    SimpleSync_Mutex_Lock(&c->tLock);
    int v = c->iValue;
    SimpleSync_Mutex_Unlock(&c->tLock);
    return v;
}

int SimpleSync_Counter_Destroy(SimpleSync_Counter *c) {
    SimpleSync_Mutex_Destroy(&c->tLock);
    return SimpleSync_Condition_Destroy(&c->tZeroCondition);
}

// ---- thread-local keys -----------------------------------------------------
uint32_t SimpleSync_Tls_Alloc() {
    pthread_key_t k;
    int rc = pthread_key_create(&k, nullptr);
    if (rc != 0) {
        SS_WARN("TlsAlloc failed with error %d", rc);
        return SimpleSync_TlsOutOfIndexes;
    }
    return static_cast<uint32_t>(k);
}

int SimpleSync_Tls_Free(uint32_t index) { return pthread_key_delete(static_cast<pthread_key_t>(index)) == 0; }

int SimpleSync_Tls_SetValue(uint32_t index, void *value) {
    int rc = pthread_setspecific(static_cast<pthread_key_t>(index), value);
    if (rc != 0) {
        SS_WARN("TlsSetValue failed for key %d with error %d", static_cast<int>(index), rc);
        return 0;
    }
    return 1;
}

void *SimpleSync_Tls_GetValue(uint32_t index) { return pthread_getspecific(static_cast<pthread_key_t>(index)); }

// ---- threads ---------------------------------------------------------------
struct SimpleSync_ThreadState {
    pthread_t pt{};
    void (*simple)(void *) = nullptr;
    unsigned (*ex)(void *) = nullptr;
    void *arg = nullptr;
    std::atomic<int> finished{0};
    bool joinable = false;
};

namespace {
void *thread_main(void *p) {
    auto *s = static_cast<SimpleSync_ThreadState *>(p);
    if (s->ex)
        s->ex(s->arg);
    else
        s->simple(s->arg);
    if (!s->joinable) {
        delete s;  // nobody joins a simple thread
        return nullptr;
    }
    s->finished.store(1, std::memory_order_release);
    return nullptr;
}

int start(SimpleSync_Thread *t, SimpleSync_ThreadState *s, const char *failure) {
    t->h = nullptr;
    if (!s) {
        SS_WARN("%s", failure);
        return 1;
    }
    const bool joinable = s->joinable;  // a simple thread may free s as soon as it runs
    pthread_attr_t a;
    pthread_attr_init(&a);
    if (!joinable) pthread_attr_setdetachstate(&a, PTHREAD_CREATE_DETACHED);
    int rc = pthread_create(&s->pt, &a, thread_main, s);
    pthread_attr_destroy(&a);
    if (rc != 0) {
        delete s;
        SS_WARN("%s", failure);
        return 1;
    }
    t->h = joinable ? s : nullptr;
    return 0;
}
}  // namespace

int SimpleSync_Thread_Start(SimpleSync_Thread *t, void (*routine)(void *), void *arg) {
    t->bJoinable = 0;
    auto *s = new (std::nothrow) SimpleSync_ThreadState;
    if (s) s->simple = routine, s->arg = arg;
    return start(t, s, "_beginthread() call failed");
}

int SimpleSync_Thread_StartEx(SimpleSync_Thread *t, unsigned (*routine)(void *), void *arg) {
    t->bJoinable = 1;
    auto *s = new (std::nothrow) SimpleSync_ThreadState;
    if (s) s->ex = routine, s->arg = arg, s->joinable = true;
    return start(t, s, "_beginthreadex() call failed, errno=12");
}

int SimpleSync_Thread_Join(SimpleSync_Thread *t) {
    if (!t->h) {
        SS_WARN("Unable to join thread");
        return 1;
    }
    int rc = pthread_join(t->h->pt, nullptr);
    delete t->h;
    t->h = nullptr;
    if (rc != 0) {
        SS_WARN("Unable to join thread");
        return 1;
    }
    return 0;
}

int SimpleSync_Thread_IsFinished(SimpleSync_Thread *t) {
    return !t->h || t->h->finished.load(std::memory_order_acquire) ? 1 : 0;
}

uint64_t SimpleSync_Thread_CurrentId() { return zq_SyncPort_SelfThreadId(); }

// sync_port: the operating-system port of the synchronisation layer (see
// sync_port.h). Mutexes are recursive standard mutexes that note their owner;
// events and semaphores are a standard mutex with a condition variable; thread
// handles point to a shared, reference-counted thread core; all thread ends are
// announced on one process-wide condition variable, on which every thread wait
// (single, all, any) sleeps. Nothing here spins.
#include "port/sync_port.h"

#include "port/thread_id.h"

#include <pthread.h>
#include <sys/resource.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>
#include <thread>

namespace {

constexpr const char *kUnit = "threadsync";     // source unit named in every report
constexpr int kSystemTextSize = 2056;           // buffer of a report's system text
constexpr int kWaitAnyMessageSize = 256;        // buffer of the too-many-handles message
constexpr int kSystemSemaphoreMaximum = 0x7fffffff;  // maximum of the underlying semaphore
constexpr int kExitArgsInFrame = 4;             // exit arguments copied without a heap block
constexpr uint64_t k100nsPerSecond = 10000000;  // 100-nanosecond units per second
constexpr uint64_t k100nsPerMicrosecond = 10;   // 100-nanosecond units per microsecond

// ---- counters and process-wide set-up ------------------------------------
std::mutex &g_counterLock = *new std::mutex;  // leaf lock of the counters (never destroyed, as above)
zq_SyncPort_Counters g_counters{};
int g_globalRefCount = 0;             // references of zq_SyncPort_Global_Init
zq_SyncPort_Mutex g_globalLock = nullptr;  // the set-up's counted global lock

void count(int zq_SyncPort_Counters::*field, int delta) {
    std::lock_guard<std::mutex> g(g_counterLock);
    g_counters.*field += delta;
}

// The calling thread's id, asked of the system once per thread.
thread_local uint64_t tl_selfId = 0;  // constant-initialised: no guard on the lock path
uint64_t self_id() {
    if (__builtin_expect(tl_selfId == 0, 0)) zq_SyncPort_Thread_CurrentId(&tl_selfId, nullptr);
    return tl_selfId;
}

using Clock = std::chrono::steady_clock;

Clock::time_point deadline_after(int ms) { return Clock::now() + std::chrono::milliseconds(ms); }

}  // namespace

// ---------------------------------------------------------------------------
// Error protocol
// ---------------------------------------------------------------------------
int zq_SyncPort_Report(zq_SyncPort_ErrorCallback *cb, int line, const char *operation, int systemError,
                       const char *message) {
    if (!cb || !cb->pfnOnError) return 0;
    char text[kSystemTextSize];
    zq_SyncPort_ErrorReport r{};
    r.sFile = kUnit;
    r.iLine = line;
    r.sOperation = operation;
    r.iSystemErrorCode = systemError;
    r.bIsErrno = systemError != 0;
    if (systemError != 0) {
        const char *s = strerror_r(systemError, text, sizeof text);
        if (s != text) std::snprintf(text, sizeof text, "%s", s);
        r.sSystemErrorText = text;
    }
    r.sMessage = message;
    r.iFlag = 1;
    return cb->pfnOnError(cb, &r);
}

#define SP_REPORT(cb, op, err, msg) zq_SyncPort_Report((cb), __LINE__, (op), (err), (msg))

void zq_SyncPort_GetCounters(zq_SyncPort_Counters *out) {
    std::lock_guard<std::mutex> g(g_counterLock);
    *out = g_counters;
}

int zq_SyncPort_Global_Init() {
    if (++g_globalRefCount != 1) return 0;
    if (zq_SyncPort_Mutex_Create(&g_globalLock, nullptr) != 0) {
        g_globalRefCount = 0;
        return 1;
    }
    return 0;
}

void zq_SyncPort_Global_Free() {
    if (g_globalRefCount >= 2) {
        --g_globalRefCount;
        return;
    }
    if (g_globalRefCount <= 0) {
        g_globalRefCount = 0;
        return;
    }
    g_globalRefCount = 0;
    zq_SyncPort_Mutex_Destroy(&g_globalLock);
}

void zq_SyncPort_Global_Release() { zq_SyncPort_Global_Free(); }

int zq_SyncPort_Global_RefCount() { return g_globalRefCount; }

uint64_t zq_SyncPort_SelfThreadId() { return self_id(); }

// ---------------------------------------------------------------------------
// Mutexes
// ---------------------------------------------------------------------------
// Re-entrancy is counted here over a plain mutex: only the holder ever finds
// its own id in `owner`, so the test needs no lock.
struct zq_SyncPort_MutexRec {
    std::mutex lock;
    std::atomic<uint64_t> owner{0};  // holder's id, 0 when free
    int depth = 0;                   // written by the holder only
};

int zq_SyncPort_Mutex_Create(zq_SyncPort_Mutex *handle, zq_SyncPort_ErrorCallback *cb) {
    *handle = new (std::nothrow) zq_SyncPort_MutexRec;
    if (!*handle) {
        SP_REPORT(cb, "zq_SyncPort_Mutex_Create", ENOMEM, "Malloc failure");
        return 1;
    }
    count(&zq_SyncPort_Counters::iMutexes, 1);
    return 0;
}

int zq_SyncPort_Mutex_Lock(zq_SyncPort_Mutex m, zq_SyncPort_ErrorCallback *) {
    uint64_t me = self_id();
    if (m->owner.load(std::memory_order_relaxed) == me) {
        ++m->depth;
        return 0;
    }
    m->lock.lock();
    m->owner.store(me, std::memory_order_relaxed);
    m->depth = 1;
    return 0;
}

int zq_SyncPort_Mutex_Unlock(zq_SyncPort_Mutex m, zq_SyncPort_ErrorCallback *) {
    if (--m->depth == 0) {
        m->owner.store(0, std::memory_order_relaxed);
        m->lock.unlock();
    }
    return 0;
}

int zq_SyncPort_Mutex_Destroy(zq_SyncPort_Mutex *handle, zq_SyncPort_ErrorCallback *) {
    if (*handle) {
        delete *handle;
        count(&zq_SyncPort_Counters::iMutexes, -1);
    }
    *handle = nullptr;
    return 0;
}

uint64_t zq_SyncPort_Mutex_OwnerId(zq_SyncPort_Mutex m) { return m->owner.load(std::memory_order_relaxed); }

int zq_SyncPort_Mutex_RecursionCount(zq_SyncPort_Mutex m) {
    return m->owner.load(std::memory_order_relaxed) == self_id() ? m->depth : 0;
}

// ---------------------------------------------------------------------------
// Events
// ---------------------------------------------------------------------------
struct zq_SyncPort_EventRec {
    std::mutex lock;
    std::condition_variable cv;
    int bManualReset = 0;
    int bSignalled = 0;         // the remembered signal (at most one for auto-reset)
    int bBusyInfiniteWait = 0;  // mode chosen by the owner; both modes block
};

int zq_SyncPort_Event_CreateEx(zq_SyncPort_Event *handle, int bManualReset, zq_SyncPort_ErrorCallback *cb) {
    *handle = new (std::nothrow) zq_SyncPort_EventRec;
    if (!*handle) {
        SP_REPORT(cb, "zq_SyncPort_Event_Create", ENOMEM, "Malloc failure");
        return 1;
    }
    (*handle)->bManualReset = bManualReset != 0;
    count(&zq_SyncPort_Counters::iEvents, 1);
    return 0;
}

int zq_SyncPort_Event_Create(zq_SyncPort_Event *handle, zq_SyncPort_ErrorCallback *cb) {
    return zq_SyncPort_Event_CreateEx(handle, 0, cb);
}

int zq_SyncPort_Event_Set(zq_SyncPort_Event e, zq_SyncPort_ErrorCallback *cb) {
    if (!e) {
        SP_REPORT(cb, "zq_SyncPort_Event_Set", EINVAL, nullptr);
        return 1;
    }
    std::lock_guard<std::mutex> g(e->lock);
    e->bSignalled = 1;
    if (e->bManualReset)
        e->cv.notify_all();
    else
        e->cv.notify_one();
    return 0;
}

int zq_SyncPort_Event_Reset(zq_SyncPort_Event e, zq_SyncPort_ErrorCallback *cb) {
    if (!e) {
        SP_REPORT(cb, "zq_SyncPort_Event_Reset", EINVAL, nullptr);
        return 1;
    }
    std::lock_guard<std::mutex> g(e->lock);
    e->bSignalled = 0;
    return 0;
}

int zq_SyncPort_Event_Wait(zq_SyncPort_Event e, int ms, int *flag, zq_SyncPort_ErrorCallback *cb) {
    if (flag) *flag = 0;
    if (!e) {
        SP_REPORT(cb, "zq_SyncPort_Event_Wait", EINVAL, nullptr);
        return 1;
    }
    std::unique_lock<std::mutex> lk(e->lock);
    auto signalled = [e] { return e->bSignalled != 0; };
    bool got;
    if (ms < 0) {
        e->cv.wait(lk, signalled);
        got = true;
    } else {
        got = e->cv.wait_until(lk, deadline_after(ms), signalled);
    }
    if (got) {
        if (!e->bManualReset) e->bSignalled = 0;
        if (flag) *flag = 1;
    }
    return 0;
}

int zq_SyncPort_Event_Destroy(zq_SyncPort_Event *handle, zq_SyncPort_ErrorCallback *) {
    if (*handle) {
        delete *handle;
        count(&zq_SyncPort_Counters::iEvents, -1);
    }
    *handle = nullptr;
    return 0;
}

void zq_SyncPort_Event_SetBusyInfiniteWait(zq_SyncPort_Event e, int mode) {
    std::lock_guard<std::mutex> g(e->lock);
    e->bBusyInfiniteWait = mode;
}

int zq_SyncPort_Event_GetBusyInfiniteWait(zq_SyncPort_Event e) {
    std::lock_guard<std::mutex> g(e->lock);
    return e->bBusyInfiniteWait;
}

// ---------------------------------------------------------------------------
// Semaphores
// ---------------------------------------------------------------------------
struct zq_SyncPort_SemaphoreRec {
    int iCount = 0;                     // the port's count of available units
    int iMaxCount = 0;                  // 0 = no bound
    zq_SyncPort_Mutex hCountLock = nullptr;  // guards iCount
    // The underlying counting semaphore.
    std::mutex sysLock;
    std::condition_variable sysCv;
    int64_t sysCount = 0;
};

namespace {
// Takes one unit of the underlying semaphore; false on time-out.
bool sys_take(zq_SyncPort_SemaphoreRec *s, int ms) {
    std::unique_lock<std::mutex> lk(s->sysLock);
    auto avail = [s] { return s->sysCount > 0; };
    if (ms < 0)
        s->sysCv.wait(lk, avail);
    else if (!s->sysCv.wait_until(lk, deadline_after(ms), avail))
        return false;
    --s->sysCount;
    return true;
}

bool sys_release(zq_SyncPort_SemaphoreRec *s, int n) {
    std::lock_guard<std::mutex> g(s->sysLock);
    if (s->sysCount + n > kSystemSemaphoreMaximum) return false;
    s->sysCount += n;
    if (n == 1)
        s->sysCv.notify_one();
    else
        s->sysCv.notify_all();
    return true;
}
}  // namespace

int zq_SyncPort_Semaphore_Create(zq_SyncPort_Semaphore *handle, int iInitialCount, int iMaxCount,
                                 zq_SyncPort_ErrorCallback *cb) {
    *handle = nullptr;
    auto *s = new (std::nothrow) zq_SyncPort_SemaphoreRec;
    if (!s) {
        SP_REPORT(cb, "zq_SyncPort_Semaphore_Create", ENOMEM, "Malloc failure");
        return 1;
    }
    if (zq_SyncPort_Mutex_Create(&s->hCountLock, cb) != 0) {
        if (SP_REPORT(cb, "zq_SyncPort_Semaphore_Create", 0, nullptr) != 0) {
            delete s;
            return 1;
        }
    }
    s->iCount = iInitialCount;
    s->iMaxCount = iMaxCount;
    if ((iMaxCount != 0 && iMaxCount < iInitialCount) || iInitialCount < 0 || iMaxCount < 0) {
        SP_REPORT(cb, "zq_SyncPort_Semaphore_Create", 0, "Bad values for iInitialCount and iMaxCount");
        zq_SyncPort_Mutex_Destroy(&s->hCountLock);
        delete s;
        return 1;
    }
    s->sysCount = iInitialCount;
    count(&zq_SyncPort_Counters::iSemaphores, 1);
    *handle = s;
    return 0;
}

int zq_SyncPort_Semaphore_Destroy(zq_SyncPort_Semaphore *handle, zq_SyncPort_ErrorCallback *) {
    if (*handle) {
        zq_SyncPort_Mutex_Destroy(&(*handle)->hCountLock);
        delete *handle;
        count(&zq_SyncPort_Counters::iSemaphores, -1);
    }
    *handle = nullptr;
    return 0;
}

namespace {
struct CountLock {  // holds a semaphore's count lock when it has one
    zq_SyncPort_Mutex m;
    explicit CountLock(zq_SyncPort_Mutex mm) : m(mm) {
        if (m) zq_SyncPort_Mutex_Lock(m, nullptr);
    }
    ~CountLock() {
        if (m) zq_SyncPort_Mutex_Unlock(m, nullptr);
    }
};
}  // namespace

int zq_SyncPort_Semaphore_Wait(zq_SyncPort_Semaphore s, int ms, int *flag, zq_SyncPort_ErrorCallback *cb) {
    if (flag) *flag = 0;
    if (!s) {
        SP_REPORT(cb, "zq_SyncPort_Semaphore_Wait", EINVAL, nullptr);
        return 1;
    }
    if (!sys_take(s, ms)) return 0;
    CountLock g(s->hCountLock);
    --s->iCount;
    if (flag) *flag = 1;
    return 0;
}

int zq_SyncPort_Semaphore_ChangeCount(zq_SyncPort_Semaphore s, int iDelta, int *iPreviousCount,
                                      zq_SyncPort_ErrorCallback *cb) {
    if (!s) {
        SP_REPORT(cb, "zq_SyncPort_Semaphore_ChangeCount", EINVAL, nullptr);
        return 1;
    }
    CountLock g(s->hCountLock);
    if (iPreviousCount) *iPreviousCount = s->iCount;
    if (iDelta > 0) {
        if (s->iMaxCount != 0 && s->iCount + iDelta > s->iMaxCount) iDelta = s->iMaxCount - s->iCount;
        if (iDelta <= 0) return 0;
        if (!sys_release(s, iDelta)) {
            SP_REPORT(cb, "zq_SyncPort_Semaphore_ChangeCount", EOVERFLOW, nullptr);
            return 1;
        }
        s->iCount += iDelta;
    } else if (iDelta < 0) {
        int want = -iDelta < s->iCount ? -iDelta : s->iCount;
        for (int i = 0; i < want; ++i) {
            if (!sys_take(s, 0)) break;
            --s->iCount;
        }
    }
    return 0;
}

int zq_SyncPort_Semaphore_GetCount(zq_SyncPort_Semaphore s) {
    CountLock g(s->hCountLock);
    return s->iCount;
}

// ---------------------------------------------------------------------------
// Threads
// ---------------------------------------------------------------------------
namespace {

// One operating-system thread, shared by every handle of it and by the thread
// itself while it runs. Freed when the last of them lets go.
struct ThreadCore {
    std::atomic<int> refs{1};
    uint64_t tid = 0;
    pthread_t pt{};
    bool finished = false;      // guarded by g_threadLock
    uint32_t exitCode = 0;      // written by the thread before it finishes
    uint64_t finalUser = 0;     // processor times at the end (guarded by g_threadLock)
    uint64_t finalKernel = 0;
};

// Never destroyed: detached threads may still announce their end while the
// process runs its exit handlers.
std::mutex &g_threadLock = *new std::mutex;                           // guards every core's end state
std::condition_variable &g_threadEnded = *new std::condition_variable;  // announces every thread end

void core_release(ThreadCore *c) {
    if (c->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete c;
}

uint64_t timeval_100ns(const timeval &tv) {
    return static_cast<uint64_t>(tv.tv_sec) * k100nsPerSecond +
           static_cast<uint64_t>(tv.tv_usec) * k100nsPerMicrosecond;
}

void own_times(uint64_t *user, uint64_t *kernel) {
    rusage ru{};
    if (getrusage(RUSAGE_THREAD, &ru) == 0) {
        *user = timeval_100ns(ru.ru_utime);
        *kernel = timeval_100ns(ru.ru_stime);
    } else {
        *user = *kernel = 0;
    }
}

// The calling thread's own core, made on first need; its end is announced when
// the thread ends (the holder's destructor runs as the thread exits).
struct CurrentThread {
    ThreadCore *core = nullptr;
    ~CurrentThread() {
        if (!core) return;
        uint64_t u, k;
        own_times(&u, &k);
        {
            std::lock_guard<std::mutex> g(g_threadLock);
            core->finished = true;
            core->finalUser = u;
            core->finalKernel = k;
        }
        g_threadEnded.notify_all();
        core_release(core);
    }
};
thread_local CurrentThread tl_current;

ThreadCore *current_core() {
    if (!tl_current.core) {
        auto *c = new (std::nothrow) ThreadCore;
        if (!c) return nullptr;
        c->tid = self_id();
        c->pt = pthread_self();
        tl_current.core = c;
    }
    return tl_current.core;
}

// Start block: shared by the creator and the new thread, freed by whichever
// of the two lets go last, so the new thread can never read a dead frame.
struct StartBlock {
    std::atomic<int> refs{2};
    zq_SyncPort_ThreadProc proc = nullptr;
    void *arg = nullptr;
    zq_SyncPort_ErrorCallback *cb = nullptr;
    zq_SyncPort_ThreadInitProc onInit = nullptr;
    void *initArg = nullptr;
    zq_SyncPort_ThreadExitProc onExit = nullptr;
    int exitArgCount = 0;
    const uint64_t *exitArgs = nullptr;
    zq_SyncPort_Event started = nullptr;
    zq_SyncPort_Event gate = nullptr;
    int status = 0;  // 0 not started, 1 started, -1 init refused, -2 no memory for the exit arguments
    ThreadCore *core = nullptr;
};

void block_release(StartBlock *b) {
    if (b->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete b;
}

void *start_routine(void *p) {
    auto *b = static_cast<StartBlock *>(p);
    zq_SyncPort_ThreadProc proc = b->proc;
    void *arg = b->arg;
    zq_SyncPort_ErrorCallback *cb = b->cb;
    zq_SyncPort_ThreadExitProc onExit = b->onExit;
    zq_SyncPort_Event gate = b->gate;
    ThreadCore *core = b->core;
    core->tid = self_id();
    tl_current.core = core;  // the thread's own reference, announced at its end
    count(&zq_SyncPort_Counters::iActualThreads, 1);

    uint64_t frameArgs[kExitArgsInFrame];
    uint64_t *args = nullptr;
    int nArgs = 0;
    int status = 0;
    if (onExit && b->exitArgs && b->exitArgCount > 0) {
        nArgs = b->exitArgCount;
        args = nArgs <= kExitArgsInFrame ? frameArgs : static_cast<uint64_t *>(std::malloc(sizeof(uint64_t) * nArgs));
        if (args)
            std::memcpy(args, b->exitArgs, sizeof(uint64_t) * nArgs);
        else
            status = -2;
    }
    if (status == 0) status = (!b->onInit || b->onInit(b->initArg, cb) == 0) ? 1 : -1;
    b->status = status;
    int setFailed = zq_SyncPort_Event_Set(b->started, cb);
    block_release(b);  // not touched again
    auto freeArgs = [&] {
        if (args && args != frameArgs) std::free(args);
    };
    if (setFailed || status != 1) {
        freeArgs();
        count(&zq_SyncPort_Counters::iActualThreads, -1);
        return nullptr;
    }
    if (gate) zq_SyncPort_Event_Wait(gate, -1, nullptr, nullptr);
    uint32_t result = proc(arg);
    if (onExit) onExit(nArgs, args, result);
    freeArgs();
    core->exitCode = result;
    count(&zq_SyncPort_Counters::iActualThreads, -1);
    return nullptr;
}

}  // namespace

struct zq_SyncPort_ThreadRec {
    ThreadCore *core;
};

namespace {
zq_SyncPort_Thread new_handle(ThreadCore *core) {
    auto *h = new (std::nothrow) zq_SyncPort_ThreadRec{core};
    if (!h) return nullptr;
    core->refs.fetch_add(1, std::memory_order_relaxed);
    count(&zq_SyncPort_Counters::iThreads, 1);
    return h;
}
}  // namespace

int zq_SyncPort_Thread_CloseHandle(zq_SyncPort_Thread *handle, zq_SyncPort_ErrorCallback *) {
    if (!handle || !*handle) return 0;
    core_release((*handle)->core);
    delete *handle;
    *handle = nullptr;
    count(&zq_SyncPort_Counters::iThreads, -1);
    return 0;
}

int zq_SyncPort_Thread_Create(zq_SyncPort_Thread *handle, uint64_t *threadId, zq_SyncPort_ThreadProc proc, void *arg,
                              zq_SyncPort_ThreadInitProc onInit, void *initArg, zq_SyncPort_ThreadExitProc onExit,
                              int exitArgCount, const uint64_t *exitArgs, int *bCreated, int *bStarted,
                              zq_SyncPort_Event gate, zq_SyncPort_ErrorCallback *cb) {
    zq_SyncPort_Thread frameHandle = nullptr;
    uint64_t frameId = 0;
    zq_SyncPort_Thread *hSlot = handle ? handle : &frameHandle;
    uint64_t *idSlot = threadId ? threadId : &frameId;
    *hSlot = nullptr;
    *idSlot = 0;
    int created = 0;
    int status = 0;

    auto *b = new (std::nothrow) StartBlock;
    ThreadCore *core = b ? new (std::nothrow) ThreadCore : nullptr;
    if (!b || !core) {
        SP_REPORT(cb, "zq_SyncPort_Thread_Create", ENOMEM, "Malloc failure");
        delete b;
        if (bCreated) *bCreated = 0;
        if (bStarted) *bStarted = 0;
        return 1;
    }
    // The core's first reference belongs to the new thread; the handle adds one.
    b->proc = proc;
    b->arg = arg;
    b->cb = cb;
    b->onInit = onInit;
    b->initArg = initArg;
    b->onExit = onExit;
    b->exitArgCount = exitArgCount;
    b->exitArgs = exitArgs;
    b->gate = gate;
    b->core = core;

    auto failure = [&]() {
        if (bCreated) *bCreated = created;
        if (bStarted) *bStarted = status;
        if (b->started) zq_SyncPort_Event_Destroy(&b->started, cb);
        *idSlot = 0;
        zq_SyncPort_Thread_CloseHandle(hSlot, cb);
        return 1;
    };

    if (zq_SyncPort_Event_Create(&b->started, cb) != 0) {
        SP_REPORT(cb, "zq_SyncPort_Thread_Create", 0, nullptr);
        delete b;
        delete core;
        if (bCreated) *bCreated = 0;
        if (bStarted) *bStarted = 0;
        return 1;
    }
    *hSlot = new_handle(core);
    if (!*hSlot) {
        SP_REPORT(cb, "zq_SyncPort_Thread_Create", ENOMEM, "Malloc failure");
        zq_SyncPort_Event_Destroy(&b->started, cb);
        delete b;
        delete core;
        if (bCreated) *bCreated = 0;
        if (bStarted) *bStarted = 0;
        return 1;
    }
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    int rc = pthread_create(&core->pt, &attr, start_routine, b);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        SP_REPORT(cb, "zq_SyncPort_Thread_private_Create", rc, nullptr);
        SP_REPORT(cb, "zq_SyncPort_Thread_Create", 0, "Failed to create thread");
        core_release(core);  // the thread's own reference, never taken up
        block_release(b);    // the thread's share of the block
        int r = failure();
        block_release(b);
        return r;
    }
    created = 1;
    int waitFailed = zq_SyncPort_Event_Wait(b->started, -1, nullptr, cb);
    status = b->status;
    if (waitFailed || status != 1) {
        SP_REPORT(cb, "zq_SyncPort_Thread_Create", 0, "Problem creating thread");
        int r = failure();
        block_release(b);
        return r;
    }
    *idSlot = core->tid;
    if (bCreated) *bCreated = 1;
    if (bStarted) *bStarted = 1;
    zq_SyncPort_Event_Destroy(&b->started, cb);
    block_release(b);
    if (!handle) zq_SyncPort_Thread_CloseHandle(hSlot, cb);
    return 0;
}

int zq_SyncPort_Thread_DuplicateHandle(zq_SyncPort_Thread handle, zq_SyncPort_Thread *target,
                                       zq_SyncPort_ErrorCallback *cb) {
    *target = handle ? new_handle(handle->core) : nullptr;
    if (!*target) {
        SP_REPORT(cb, "zq_SyncPort_Thread_DuplicateHandle", handle ? ENOMEM : EBADF, nullptr);
        return 1;
    }
    return 0;
}

int zq_SyncPort_Thread_CreateCurrentThreadHandle(zq_SyncPort_Thread *target, zq_SyncPort_ErrorCallback *cb) {
    ThreadCore *c = current_core();
    *target = c ? new_handle(c) : nullptr;
    if (!*target) {
        SP_REPORT(cb, "zq_SyncPort_Thread_DuplicateHandle", ENOMEM, nullptr);
        SP_REPORT(cb, "zq_SyncPort_Thread_CreateCurrentThreadHandle", 0, "Failure");
        return 1;
    }
    return 0;
}

int zq_SyncPort_Thread_Terminate(zq_SyncPort_Thread, zq_SyncPort_ErrorCallback *cb) {
    SP_REPORT(cb, "zq_SyncPort_Thread_Terminate", ENOTSUP, "Threads cannot be terminated on this platform");
    return 1;
}

void zq_SyncPort_Sleep(int milliseconds) {
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

uint64_t zq_SyncPort_Thread_HandleId(zq_SyncPort_Thread handle) { return handle ? handle->core->tid : 0; }

int zq_SyncPort_Thread_WaitForSingle(zq_SyncPort_Thread handle, int ms, int *finished, zq_SyncPort_ErrorCallback *cb) {
    if (!handle) {
        SP_REPORT(cb, "zq_SyncPort_Thread_WaitForSingle", 0, "Unexpected iWaitReturnStatus");
        return 1;
    }
    ThreadCore *c = handle->core;
    std::unique_lock<std::mutex> lk(g_threadLock);
    auto ended = [c] { return c->finished; };
    bool done;
    if (ms < 0) {
        g_threadEnded.wait(lk, ended);
        done = true;
    } else {
        done = g_threadEnded.wait_until(lk, deadline_after(ms), ended);
    }
    if (finished) *finished = done ? 1 : 0;
    return 0;
}

int zq_SyncPort_Thread_WaitForMultiple(int n, const zq_SyncPort_Thread *handles, int bWaitAll, int ms,
                                       int *signalled, int *finishedIndex, zq_SyncPort_ErrorCallback *cb) {
    if (signalled) *signalled = 0;
    if (finishedIndex) *finishedIndex = -1;
    if (n <= 0) {
        if (signalled) *signalled = 1;
        return 0;
    }
    if (!bWaitAll && n > zq_SyncPort_MaximumWaitObjects) {
        char text[kWaitAnyMessageSize];
        std::snprintf(text, sizeof text,
                      "Too many threads to wait on a subset to finish : %i : Maximum defined by Windows : "
                      "MAXIMUM_WAIT_OBJECTS : %i",
                      n, zq_SyncPort_MaximumWaitObjects);
        SP_REPORT(cb, "zq_SyncPort_Thread_WaitForMultiple", 0, text);
        return 1;
    }
    for (int i = 0; i < n; ++i)
        if (!handles[i]) {
            SP_REPORT(cb, "zq_SyncPort_Thread_WaitForMultiple", EBADF, nullptr);
            return 1;
        }
    int remaining = ms;
    for (int first = 0; first < n; first += zq_SyncPort_MaximumWaitObjects) {
        int last = first + zq_SyncPort_MaximumWaitObjects < n ? first + zq_SyncPort_MaximumWaitObjects : n;
        uint32_t t0 = zq_SyncPort_ProcessUserTime10ms();
        int hit = -1;
        auto ready = [&] {
            if (bWaitAll) {
                for (int i = first; i < last; ++i)
                    if (!handles[i]->core->finished) return false;
                return true;
            }
            for (int i = first; i < last; ++i)
                if (handles[i]->core->finished) {
                    hit = i;
                    return true;
                }
            return false;
        };
        bool done;
        {
            std::unique_lock<std::mutex> lk(g_threadLock);
            if (ms < 0) {
                g_threadEnded.wait(lk, ready);
                done = true;
            } else {
                done = g_threadEnded.wait_until(lk, deadline_after(remaining), ready);
            }
        }
        if (!done) {
            if (signalled) *signalled = 0;
            if (finishedIndex) *finishedIndex = -1;
            return 0;
        }
        if (signalled) *signalled = 1;
        if (!bWaitAll) {
            if (finishedIndex) *finishedIndex = hit;
            return 0;
        }
        if (finishedIndex) *finishedIndex = 0;
        if (ms >= 0) {
            uint32_t t1 = zq_SyncPort_ProcessUserTime10ms();
            uint32_t spent = t1 > t0 ? 10u * (t1 - t0) : 0u;
            remaining = static_cast<uint32_t>(remaining) > spent ? remaining - static_cast<int>(spent) : 0;
        }
    }
    return 0;
}

int zq_SyncPort_Thread_GetTimes(zq_SyncPort_Thread handle, uint64_t *user, uint64_t *kernel) {
    *user = *kernel = 0;
    if (!handle) return 1;
    ThreadCore *c = handle->core;
    if (c->tid == self_id()) {
        own_times(user, kernel);
        return 0;
    }
    std::lock_guard<std::mutex> g(g_threadLock);
    if (c->finished) {
        *user = c->finalUser;
        *kernel = c->finalKernel;
        return 0;
    }
    clockid_t cid;
    timespec ts{};
    // The thread has not passed its end announcement, so it is still alive.
    if (pthread_getcpuclockid(c->pt, &cid) != 0 || clock_gettime(cid, &ts) != 0) return 1;
    *user = static_cast<uint64_t>(ts.tv_sec) * k100nsPerSecond + static_cast<uint64_t>(ts.tv_nsec) / 100;
    return 0;
}

// ---------------------------------------------------------------------------
// Time-sliced threads
// ---------------------------------------------------------------------------
int zq_SyncPort_TimeSlicedThread_IsActiveState(int state) {
    return state == zq_SyncPort_TST_Running || state == zq_SyncPort_TST_Paused ? 1 : 0;
}

int zq_SyncPort_TimeSlicedThread_Stop(zq_SyncPort_TimeSlicedThread *t, zq_SyncPort_ErrorCallback *cb) {
    // Lock order: control, then stop, then state. A caller that paused the
    // thread already holds the control lock and keeps it through the stop.
    uint64_t me = self_id();
    bool resumed = false, stopHeld = false;
    zq_SyncPort_Mutex_Lock(t->hStateMutex, cb);
    bool ownPause = t->bPauseRequested && t->iControllingThreadId == me;
    zq_SyncPort_Mutex_Unlock(t->hStateMutex, cb);
    if (ownPause) {
        // the caller paused it: continue it so that it can see the stop
        zq_SyncPort_Mutex_Lock(t->hStopMutex, cb);
        stopHeld = true;
        zq_SyncPort_Mutex_Lock(t->hStateMutex, cb);
        t->bStopRequested = 1;
        t->bPauseRequested = 0;
        t->iStoppingThreadId = me;
        zq_SyncPort_Event_Set(t->hContinueEvent, cb);
        t->iControllingThreadId = 0;
        resumed = true;
    } else {
        zq_SyncPort_Mutex_Lock(t->hControlMutex, cb);
        zq_SyncPort_Mutex_Lock(t->hStateMutex, cb);
    }
    auto release = [&] {
        zq_SyncPort_Mutex_Unlock(t->hStateMutex, cb);
        zq_SyncPort_Mutex_Unlock(t->hControlMutex, cb);
        if (stopHeld) zq_SyncPort_Mutex_Unlock(t->hStopMutex, cb);
    };
    if (t->bStopRequested && !resumed) {
        // another thread is stopping it: return once that stop has finished
        zq_SyncPort_Mutex_Unlock(t->hStateMutex, cb);
        zq_SyncPort_Mutex_Unlock(t->hControlMutex, cb);
        zq_SyncPort_Mutex_Lock(t->hStopMutex, cb);
        zq_SyncPort_Mutex_Unlock(t->hStopMutex, cb);
        return 0;
    }
    if (t->hThread) {
        t->bStopRequested = 1;
        t->iControllingThreadId = me;
        zq_SyncPort_Mutex_Unlock(t->hStateMutex, cb);
        int finished = 0;
        if (zq_SyncPort_Thread_WaitForSingle(t->hThread, -1, &finished, cb) != 0 || !finished) {
            SP_REPORT(cb, "zq_SyncPort_Thread_WaitForSingle", 0, "Unexpected iWaitReturnStatus");
            zq_SyncPort_Mutex_Lock(t->hStateMutex, cb);
            zq_SyncPort_Thread_CloseHandle(&t->hThread, cb);
            t->bStopRequested = 0;
            t->iControllingThreadId = 0;
            if (resumed) t->iStoppingThreadId = 0;
            release();
            return 1;
        }
        zq_SyncPort_Mutex_Lock(t->hStateMutex, cb);
        zq_SyncPort_Thread_CloseHandle(&t->hThread, cb);
        t->bStopRequested = 0;
        t->iControllingThreadId = 0;
    }
    if (resumed) {
        t->bStopRequested = 0;
        t->iStoppingThreadId = 0;
    }
    release();
    return 0;
}

// ---------------------------------------------------------------------------
// Time
// ---------------------------------------------------------------------------
int zq_SyncPort_ProcessUserTime100ns(uint64_t *out) {
    rusage ru{};
    if (getrusage(RUSAGE_SELF, &ru) != 0) {
        *out = 0;
        return 1;
    }
    *out = timeval_100ns(ru.ru_utime);
    return 0;
}

uint32_t zq_SyncPort_ProcessUserTime10ms() {
    uint64_t t;
    if (zq_SyncPort_ProcessUserTime100ns(&t) == 0) return static_cast<uint32_t>(t / 100000);
    return static_cast<uint32_t>(std::clock() / (CLOCKS_PER_SEC / 100));
}

uint64_t zq_SyncPort_TickCount() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
}

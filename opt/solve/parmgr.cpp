// parmgr: the parallel manager (parman, module parworkq). Runs work items on
// a pool of worker threads created on demand up to maxWorkers; the owner's
// twelve callbacks decide what a work item is, whether more work exists and
// how workers share state. The thread that calls parman_run is the master;
// with ifScheduleOnRootThread it also works as the master worker and
// parman_run returns when the run is over, otherwise parman_run starts the
// first worker and the master waits with parman_wait. In deterministic mode
// workers meet at synchronisation points (parman_sync) and the last to arrive
// resynchronises all of them in creation order.
//
// Entry points: parman_create/_destroy/_run/_signal_work/_wait/_sync/
// _signal_error and the setters. Callers: the parallel MIP search, the
// heuristics thread, the concurrent solve, the public work queue.
// Owns: the manager (an interface object of kind 8, memory from the owner
// problem), its workers and their threads, events and mutexes. Lock order:
// hSectionShared before any worker's hSectionMessage.
#include "solve/parmgr.h"

#include <cstdarg>
#include <cstring>
#include <new>

#include "api/cf_logging.h"
#include "core/probmem.h"
#include "core/problem.h"
#include "core/runtime_assert.h"
#include "msg/messaging.h"
#include "port/sysinfo.h"
#include "port/thread_times.h"
#include "sync/threadsync.h"
#include "util/format.h"

namespace {
constexpr const char *kModule = "parworkq";
constexpr int kObjKindParman = 8;
constexpr int kInitialMaxWorkers = 4;      // maxWorkers at creation
constexpr int kContextKindWorkerLoop = 128;  // call-log context of a worker loop
constexpr int kMessageActivate = 1, kMessageStop = 2;
constexpr int kSignalCompleted = 1, kSignalAllIdle = 3;
constexpr double k100nsPerSecond = 1e7;
constexpr int kTraceBuffer = 512;
}  // namespace

struct ParmanWorker {
    int32_t id;
    zq_ThreadSync01_Event *hEventActivate;
    zq_ThreadSync01_Event *hEventStarted;
    zq_ThreadSync01_Event *hEventTerminated;
    int32_t message;
    zq_ThreadSync01_Mutex *hSectionMessage;
    void *workerData;
    int32_t isMasterWorker;
    int32_t isSetUp;
    int32_t syncMode;
    int32_t continuing;
    int32_t mustCheck;
    parman *pm;
    ParmanWorker *self;
    zq_ThreadSync01_Thread *thread;
    int32_t workCount;
    uint64_t osThread;  // system id of the worker's thread (thread times)
};

struct parman {
    QLVOobjectheader header;
    int32_t maxWorkers;
    int32_t terminateState;
    int32_t errorState;
    int32_t running;
    int32_t workersCreated;
    int32_t workIdCounter;
    int32_t resyncRequested;
    int32_t arrivedCount;
    ParmanWorker **all;  // allWorkers, creation order
    int32_t allCount, allCap;
    ParmanWorker **idle;  // idleWorkers, appended at the back, woken from the front
    int32_t idleCount, idleCap;
    zq_ThreadSync01_Mutex *hSectionShared;
    zq_ThreadSync01_Event *hEventActivate;
    int32_t masterSignal;
    void *userData;
    ParmanCallbacks cb;
    int32_t traceLevel;
    int32_t ifScheduleOnRootThread;
    int32_t deterministic;
    int32_t ifBusyWaitOnEvents;
    QLVOprob owner;
    int32_t resync2Passes;
};

namespace {
void lock(zq_ThreadSync01_Mutex *m) { zq_ThreadSync01_Sglt_Mutex_Lock01(m, kModule, __LINE__); }
void unlock(zq_ThreadSync01_Mutex *m) { zq_ThreadSync01_Sglt_Mutex_Unlock(m, kModule, __LINE__); }

void trace(parman *m, const ParmanWorker *w, const char *fmt, ...) {
    if (m->traceLevel <= 0) return;
    char line[kTraceBuffer], body[kTraceBuffer];
    va_list ap;
    va_start(ap, fmt);
    zq_utils4c_vsnprintf(body, sizeof body, fmt, ap);
    va_end(ap);
    if (w)
        zq_utils4c_snprintf(line, sizeof line, "[WORKER %2i] %s", w->id, body);
    else
        zq_utils4c_snprintf(line, sizeof line, "[MASTER   ] %s", body);
    zq_Messaging_Raise(m->owner, kModule, 0, 0, MSG_DISPLAYCSTRING, line);
}

void *owner_alloc(parman *m, size_t bytes) {
    void *b = nullptr;
    if (probmem_alloc(m->owner, 0, &b, bytes, 1) != 0 || !b) {
        runtime_assert_set_location(kModule, __LINE__);
        runtime_assert_warning(m->owner, "Memory allocation failure.");
        zq_Messaging_Raise(m->owner, kModule, 0, 0, MSG_INSUFFICIENTMEMORY, 0);
        return nullptr;
    }
    return b;
}
void owner_free(QLVOprob owner, void *b) { probmem_free(owner, 0, &b); }

bool push(parman *m, ParmanWorker ***arr, int32_t *count, int32_t *cap, ParmanWorker *w) {
    if (*count == *cap) {
        void *b = *arr;
        const int32_t n = *cap > 0 ? 2 * *cap : kInitialMaxWorkers;
        if (probmem_realloc(m->owner, 0, &b, sizeof(ParmanWorker *) * static_cast<size_t>(n)) != 0) return false;
        *arr = static_cast<ParmanWorker **>(b);
        *cap = n;
    }
    (*arr)[(*count)++] = w;
    return true;
}
void remove_at(ParmanWorker **arr, int32_t *count, int32_t i) {
    std::memmove(arr + i, arr + i + 1, sizeof(ParmanWorker *) * static_cast<size_t>(*count - i - 1));
    --*count;
}
bool remove_worker(ParmanWorker **arr, int32_t *count, ParmanWorker *w) {
    for (int32_t i = 0; i < *count; ++i)
        if (arr[i] == w) {
            remove_at(arr, count, i);
            return true;
        }
    return false;
}

// Posts a message to a worker under its mutex and sets its event.
void post(ParmanWorker *w, int msg) {
    lock(w->hSectionMessage);
    w->message = msg;
    unlock(w->hSectionMessage);
    zq_ThreadSync01_Sglt_Event_Set(w->hEventActivate, kModule, __LINE__);
}

void free_worker(QLVOprob owner, ParmanWorker *w) {
    if (w->hEventActivate) zq_ThreadSync01_Sglt_Event_Destroy(&w->hEventActivate, kModule, __LINE__);
    if (w->hEventStarted) zq_ThreadSync01_Sglt_Event_Destroy(&w->hEventStarted, kModule, __LINE__);
    if (w->hEventTerminated) zq_ThreadSync01_Sglt_Event_Destroy(&w->hEventTerminated, kModule, __LINE__);
    if (w->hSectionMessage) zq_ThreadSync01_Sglt_Mutex_Destroy(&w->hSectionMessage, kModule, __LINE__);
    owner_free(owner, w);
}

void error_each(parman *m) {
    if (!m->cb.error) return;
    for (int32_t i = 0; i < m->allCount; ++i) m->cb.error(m->userData, m->all[i]->workerData);
}

void creation_failed(parman *m) {
    m->maxWorkers = m->allCount;
    trace(m, nullptr, "... failed to create worker. New worker limit=%i.", m->maxWorkers);
    m->terminateState = m->errorState = -1;
    error_each(m);
}

void worker_loop(ParmanWorker *w);

uint32_t worker_thread(void *arg) {
    worker_loop(static_cast<ParmanWorker *>(arg));
    return 0;
}

ParmanWorker *start_worker(parman *m, ParmanWorker *requester, int master) {
    ParmanWorker *w = static_cast<ParmanWorker *>(owner_alloc(m, sizeof(ParmanWorker)));
    if (!w) return nullptr;
    w->pm = m;
    w->self = w;
    w->isMasterWorker = master;
    w->mustCheck = 1;
    if (zq_ThreadSync01_Sglt_Event_Create(&w->hEventActivate, m->ifBusyWaitOnEvents, "&hWorker->comData.hEventActivate",
                                          kModule, __LINE__) != 0 ||
        zq_ThreadSync01_Sglt_Event_Create(&w->hEventStarted, 0, "&hWorker->comData.hEventStarted", kModule,
                                          __LINE__) != 0 ||
        zq_ThreadSync01_Sglt_Event_Create(&w->hEventTerminated, 0, "&hWorker->comData.hEventTerminated", kModule,
                                          __LINE__) != 0 ||
        zq_ThreadSync01_Sglt_Mutex_Create(&w->hSectionMessage, "&hWorker->comData.hSectionMessage", kModule,
                                          __LINE__) != 0 ||
        !w->hEventActivate || !w->hEventStarted || !w->hEventTerminated || !w->hSectionMessage) {
        free_worker(m->owner, w);
        return nullptr;
    }
    if (m->cb.setupInParent &&
        m->cb.setupInParent(w, m->userData, requester ? requester->workerData : nullptr, &w->workerData) != 0) {
        free_worker(m->owner, w);
        return nullptr;
    }
    trace(m, w, "Created worker.");
    lock(w->hSectionMessage);
    w->id = ++m->workersCreated;
    if (master) {
        zq_ThreadSync01_Sglt_Thread_CurrentId(&w->osThread);
        if (!push(m, &m->all, &m->allCount, &m->allCap, w)) {
            unlock(w->hSectionMessage);
            free_worker(m->owner, w);
            return nullptr;
        }
        unlock(w->hSectionMessage);
        return w;
    }
    if (zq_ThreadSync01_Sglt_Thread_Create(&w->thread, worker_thread, w, "worker", 1, kModule, __LINE__) != 0 ||
        !w->thread) {
        trace(m, w, "Failed to start worker.");
        if (m->cb.deleteWorker) m->cb.deleteWorker(m->userData, w->workerData);
        unlock(w->hSectionMessage);
        free_worker(m->owner, w);
        return nullptr;
    }
    int signalled = 0;
    if (zq_ThreadSync01_Sglt_Event_Wait(w->hEventStarted, -1, &signalled, kModule, __LINE__) != 0 ||
        !push(m, &m->all, &m->allCount, &m->allCap, w)) {
        unlock(w->hSectionMessage);
        free_worker(m->owner, w);
        return nullptr;
    }
    unlock(w->hSectionMessage);
    return w;
}

// The wake step (hSectionShared taken). createOnlyFirst: create a worker only
// when none exists (the start of a run without master worker, signal_work).
void wake_step(parman *m, ParmanWorker *requester, bool createOnlyFirst) {
    m->masterSignal = 0;
    if (m->idleCount > 0) {
        ParmanWorker *w = m->idle[0];
        remove_at(m->idle, &m->idleCount, 0);
        trace(m, nullptr, "Activating worker %i ...", w->id);
        post(w, kMessageActivate);
        trace(m, nullptr, "... worker activated.");
        return;
    }
    if (createOnlyFirst ? m->allCount == 0 : m->allCount < m->maxWorkers) {
        if (m->allCount >= m->maxWorkers) {
            creation_failed(m);
            return;
        }
        trace(m, nullptr, "Creating new worker...");
        if (start_worker(m, requester, 0))
            trace(m, nullptr, "... worker created.");
        else
            creation_failed(m);
    }
}

void sync_part(ParmanWorker *w, int mode, bool enteredIdleFromSync);

// Going idle: returns with *stop set when the worker must leave its loop.
void worker_wait(parman *m, ParmanWorker *w, int mode, int *stop) {
    if (stop) *stop = 0;
    lock(m->hSectionShared);
    push(m, &m->idle, &m->idleCount, &m->idleCap, w);
    if (m->idleCount == m->allCount) {
        if (m->ifScheduleOnRootThread) {
            for (int32_t i = 0; i < m->idleCount; ++i)
                if (m->idle[i]->isMasterWorker) {
                    ParmanWorker *mw = m->idle[i];
                    remove_at(m->idle, &m->idleCount, i);
                    trace(m, w, "Sending KILL to master worker %i ...", mw->id);
                    post(mw, kMessageStop);
                    trace(m, w, "... worker activated.");
                    break;
                }
        } else {
            m->masterSignal = kSignalAllIdle;
            zq_ThreadSync01_Sglt_Event_Set(m->hEventActivate, kModule, __LINE__);
        }
    }
    unlock(m->hSectionShared);
    int msg = 0;
    while (msg == 0) {
        int signalled = 0;
        zq_ThreadSync01_Sglt_Event_Wait(w->hEventActivate, -1, &signalled, kModule, __LINE__);
        lock(w->hSectionMessage);
        msg = w->message;
        w->message = 0;
        unlock(w->hSectionMessage);
    }
    lock(m->hSectionShared);
    unlock(m->hSectionShared);
    if (msg == kMessageStop) {
        if (stop) {
            *stop = 1;
            return;
        }
        lock(w->hSectionMessage);
        w->message = kMessageStop;  // seen again at the loop's next wait
        unlock(w->hSectionMessage);
        zq_ThreadSync01_Sglt_Event_Set(w->hEventActivate, kModule, __LINE__);
    }
    if (!m->deterministic || mode == 1) return;
    lock(m->hSectionShared);
    sync_part(w, mode, true);
}

void set_terminate(parman *m) {
    lock(m->hSectionShared);
    m->terminateState = m->deterministic ? -1 : 1;
    unlock(m->hSectionShared);
}

void worker_loop(ParmanWorker *w) {
    parman *m = w->pm;
    Cf_ThreadContext ctx{};
    const bool ownContext = cf_logging_CurrentThreadContext() == nullptr;
    if (ownContext) {
        cf_logging_PushThreadContext(&ctx);
        ctx.type = kContextKindWorkerLoop;
    }
    if (!w->isMasterWorker) zq_ThreadSync01_Sglt_Thread_CurrentId(&w->osThread);
    trace(m, w, "Started!");
    zq_ThreadSync01_Sglt_Event_Set(w->hEventStarted, kModule, __LINE__);
    bool run = true;
    if (!w->isSetUp) {
        if (m->cb.setupInThread && m->cb.setupInThread(w, m->userData, &w->workerData) != 0)
            run = false;
        else
            w->isSetUp = 1;
    }
    while (run) {
        lock(m->hSectionShared);
        unlock(m->hSectionShared);
        trace(m, w, "Requesting work from user.");
        void *input = nullptr, *output = nullptr;
        const int r = m->cb.workrequest(m->userData, w->workerData, &input, &output);
        lock(m->hSectionShared);
        if (r <= 0) {
            if (r == 0) {
                trace(m, w, "No work received.");
            } else {
                trace(m, w, "Received TERMINATE request from user.");
                m->terminateState = m->deterministic ? -1 : 1;
            }
            trace(m, w, "... no work available.");
            unlock(m->hSectionShared);
            int stop = 0;
            worker_wait(m, w, 0, &stop);
            if (stop) break;
            continue;
        }
        const int workId = ++m->workIdCounter;
        trace(m, w, "Work received. ID=%i INPUT=%p OUTPUT=%p", workId, input, output);
        unlock(m->hSectionShared);
        trace(m, nullptr, "Checking for work from user.");
        const int more = m->cb.workcheck(m->userData);
        bool skip = false;
        if (more < 0) {
            trace(m, nullptr, "Received TERMINATE request from user.");
            set_terminate(m);
        } else if (more == 0) {
            trace(m, nullptr, "No work available.");
        } else {
            trace(m, nullptr, "Work available.");
            lock(m->hSectionShared);
            if (!m->deterministic) wake_step(m, w, false);
            skip = m->errorState != 0;
            unlock(m->hSectionShared);
        }
        if (skip) {
            int stop = 0;
            worker_wait(m, w, 0, &stop);
            if (stop) break;
            continue;
        }
        trace(m, w, "... received work. ID=%i", workId);
        trace(m, w, "Activating client worker. INPUT=%p OUTPUT=%p", input, output);
        m->cb.worker(w, w->workerData, input, output);
        trace(m, w, "Client worker finished.");
        if (m->cb.workdone) {
            trace(m, w, "Informing user about work completed. ID=%i", workId);
            if (m->cb.workdone(m->userData, w->workerData, input, output) != 0) set_terminate(m);
        }
        if (!m->ifScheduleOnRootThread) {
            lock(m->hSectionShared);
            if (m->masterSignal != kSignalAllIdle) m->masterSignal = kSignalCompleted;
            zq_ThreadSync01_Sglt_Event_Set(m->hEventActivate, kModule, __LINE__);
            unlock(m->hSectionShared);
        }
        ++w->workCount;
    }
    trace(m, w, "Stopping!");
    if (!w->isMasterWorker && w->isSetUp) {
        if (m->cb.stopWorker) m->cb.stopWorker(m->userData, w->workerData);
        if (m->cb.deleteWorker) m->cb.deleteWorker(m->userData, w->workerData);
    }
    if (ownContext) cf_logging_PopThreadContext(&ctx);
    zq_ThreadSync01_Sglt_Event_Set(w->hEventTerminated, kModule, __LINE__);
}

void wake_all_idle(parman *m) {
    while (m->idleCount > 0) {
        ParmanWorker *o = m->idle[0];
        remove_at(m->idle, &m->idleCount, 0);
        post(o, kMessageActivate);
    }
}

bool any_sync_mode(parman *m) {
    for (int32_t i = 0; i < m->allCount; ++i)
        if (m->all[i]->syncMode != 0) return true;
    return false;
}

// The resynchronisation part (steps 5-9) and going idle (step 4) with
// hSectionShared taken; returns with it released.
void sync_part(ParmanWorker *w, int mode, bool) {
    parman *m = w->pm;
    for (;;) {
        if (m->arrivedCount == m->workersCreated) {
            ParmanWorker *flagged = nullptr;
            for (int32_t i = 0; i < m->allCount && !flagged; ++i)
                if (m->all[i]->syncMode != 0) flagged = m->all[i];
            if (flagged) {
                const int mySync = w->syncMode;
                flagged->syncMode = 0;
                m->resyncRequested = 0;
                if (flagged != w) {
                    remove_worker(m->idle, &m->idleCount, flagged);
                    post(flagged, kMessageActivate);
                }
                if (mode != 1 || mySync != 0) {
                    unlock(m->hSectionShared);
                    worker_wait(m, w, mode, nullptr);
                    return;
                }
                unlock(m->hSectionShared);
                return;
            }
            int n = m->allCount;
            for (int32_t i = 0; i < m->allCount; ++i) {
                ParmanWorker *o = m->all[i];
                trace(m, nullptr, "Resynchronising worker %i ...", o->id);
                lock(o->hSectionMessage);
                if (m->cb.resync && m->cb.resync(w->workerData, o->workerData) > 0) --n;
                o->mustCheck = 1;
                unlock(o->hSectionMessage);
                trace(m, nullptr, "... worker resynchronised.");
            }
            if (n >= m->workersCreated) {
                m->arrivedCount = 0;
                m->terminateState = 1;
                unlock(m->hSectionShared);
                worker_wait(m, w, mode, nullptr);
                return;
            }
            m->arrivedCount = 0;
            if (m->cb.resync2)
                for (int pass = 0; pass < m->resync2Passes; ++pass) {
                    bool end = false;
                    for (int32_t i = 0; i < m->allCount && !end; ++i) {
                        ParmanWorker *o = m->all[i];
                        lock(o->hSectionMessage);
                        end = m->cb.resync2(w->workerData, o->workerData) != 0;
                        unlock(o->hSectionMessage);
                    }
                    if (end) break;
                }
            if (!any_sync_mode(m)) wake_all_idle(m);
            if (n == 0)
                while (m->allCount < m->maxWorkers)
                    if (!start_worker(m, w, 0)) {
                        creation_failed(m);
                        break;
                    }
        }
        w->mustCheck = 0;
        if (m->cb.syncCheck) {
            int goOn = 0;
            m->cb.syncCheck(m->userData, w->workerData, &goOn);
        }
        unlock(m->hSectionShared);
        return;
    }
}
}  // namespace

parman *parman_create(QLVOprob owner, int busyWait, void *userData, ParmanWorkerFn worker) {
    void *b = nullptr;
    if (probmem_alloc(owner, 0, &b, sizeof(parman), 1) != 0 || !b) {
        runtime_assert_set_location(kModule, __LINE__);
        runtime_assert_warning(owner, "Memory allocation failure.");
        zq_Messaging_Raise(owner, kModule, 0, 0, MSG_INSUFFICIENTMEMORY, 0);
        return nullptr;
    }
    parman *m = static_cast<parman *>(b);
    m->owner = owner;
    m->maxWorkers = kInitialMaxWorkers;
    m->ifScheduleOnRootThread = 1;
    m->ifBusyWaitOnEvents = busyWait;
    m->userData = userData;
    m->cb.worker = worker;
    bool ok = zq_ThreadSync01_Sglt_Mutex_Create(&m->hSectionShared, "&parman->hSectionShared", kModule, __LINE__) == 0 &&
              m->hSectionShared &&
              zq_ThreadSync01_Sglt_Event_Create(&m->hEventActivate, busyWait, "&parman->hEventActivate", kModule,
                                                __LINE__) == 0 &&
              m->hEventActivate;
    void *lists = nullptr;
    if (ok && probmem_alloc(owner, 0, &lists, sizeof(ParmanWorker *) * kInitialMaxWorkers, 1) == 0) {
        m->all = static_cast<ParmanWorker **>(lists);
        m->allCap = kInitialMaxWorkers;
        lists = nullptr;
        ok = probmem_alloc(owner, 0, &lists, sizeof(ParmanWorker *) * kInitialMaxWorkers, 1) == 0;
        m->idle = static_cast<ParmanWorker **>(lists);
        m->idleCap = ok ? kInitialMaxWorkers : 0;
    } else {
        ok = false;
    }
    zq_ObjectHeader_Setup(&m->header, kObjKindParman, 1);
    if (!ok) {
        parman_destroy(&m);
        return nullptr;
    }
    return m;
}

void parman_destroy(parman **pm) {
    parman *m = pm ? *pm : nullptr;
    if (!m) return;
    QLVOprob owner = m->owner;
    if (m->running) {
        lock(m->hSectionShared);
        m->terminateState = 1;
        unlock(m->hSectionShared);
        if (!m->ifScheduleOnRootThread) {
            int sig = 0;
            while (m->allCount > 0 && sig != kSignalAllIdle) parman_wait(m, &sig, 1);
        }
        m->running = 0;
    }
    while (m->idleCount > 0) {
        ParmanWorker *w = m->idle[0];
        remove_at(m->idle, &m->idleCount, 0);
        if (w->isMasterWorker) continue;
        post(w, kMessageStop);
        int signalled = 0, index = 0;
        zq_ThreadSync01_Sglt_Thread_WaitForMultiple3(1, &w->thread, 1, nullptr, -1, &signalled, &index, kModule,
                                                     __LINE__);
        zq_ThreadSync01_Sglt_Thread_Reference_Release(&w->thread, kModule, __LINE__);
    }
    while (m->allCount > 0) {
        ParmanWorker *w = m->all[m->allCount - 1];
        --m->allCount;
        if (w->isMasterWorker && w->isSetUp) {
            if (m->cb.stopWorker) m->cb.stopWorker(m->userData, w->workerData);
            if (m->cb.deleteWorker) m->cb.deleteWorker(m->userData, w->workerData);
        }
        if (w->thread) zq_ThreadSync01_Sglt_Thread_Reference_Release(&w->thread, kModule, __LINE__);
        free_worker(owner, w);
    }
    owner_free(owner, m->all);
    owner_free(owner, m->idle);
    if (m->hEventActivate) zq_ThreadSync01_Sglt_Event_Destroy(&m->hEventActivate, kModule, __LINE__);
    if (m->hSectionShared) zq_ThreadSync01_Sglt_Mutex_Destroy(&m->hSectionShared, kModule, __LINE__);
    zq_ObjectHeader_Release(&m->header);
    owner_free(owner, m);
    *pm = nullptr;
}

void parman_set_max_workers(parman *m, int n) { m->maxWorkers = n; }
void parman_set_deterministic(parman *m, int flag) { m->deterministic = flag; }
void parman_set_userdata(parman *m, void *data) { m->userData = data; }
void parman_set_schedule_on_root_thread(parman *m, int flag) { m->ifScheduleOnRootThread = flag; }
void parman_set_trace_level(parman *m, int level) { m->traceLevel = level; }
void parman_set_resync2_passes(parman *m, int passes) { m->resync2Passes = passes; }
void parman_set_workcheck(parman *m, ParmanWorkcheckFn f) { m->cb.workcheck = f; }
void parman_set_workrequest(parman *m, ParmanWorkrequestFn f) { m->cb.workrequest = f; }
void parman_set_resync(parman *m, ParmanResyncFn f) { m->cb.resync = f; }
void parman_set_sync_check(parman *m, ParmanSyncCheckFn f) { m->cb.syncCheck = f; }
void parman_set_resync2(parman *m, ParmanResyncFn f) { m->cb.resync2 = f; }
void parman_set_workdone(parman *m, ParmanWorkdoneFn f) { m->cb.workdone = f; }
void parman_set_setup_worker_in_parent(parman *m, ParmanSetupParentFn f) { m->cb.setupInParent = f; }
void parman_set_setup_worker_in_thread(parman *m, ParmanSetupThreadFn f) { m->cb.setupInThread = f; }
void parman_set_delete_worker(parman *m, ParmanWorkerDataFn f) { m->cb.deleteWorker = f; }
void parman_set_stop_worker(parman *m, ParmanWorkerDataFn f) { m->cb.stopWorker = f; }
void parman_set_error(parman *m, ParmanWorkerDataFn f) { m->cb.error = f; }

int parman_run(parman *m) {
    trace(m, nullptr, "Starting parallel manager...");
    if (m->running) return -2;
    m->terminateState = m->errorState = m->masterSignal = 0;
    if (m->ifScheduleOnRootThread) {
        ParmanWorker *mw = nullptr;
        for (int32_t i = 0; i < m->allCount && !mw; ++i)
            if (m->all[i]->isMasterWorker) mw = m->all[i];
        if (!mw) mw = start_worker(m, nullptr, 1);
        if (!mw) {
            m->terminateState = m->errorState = -1;
            error_each(m);
            trace(m, nullptr, "... Leaving parallel manager.");
            return -1;
        }
        m->running = 1;
        worker_loop(mw);
        const int result = m->errorState;
        m->running = 0;
        trace(m, nullptr, "... Leaving parallel manager.");
        return result;
    }
    m->running = 1;
    lock(m->hSectionShared);
    if (!m->deterministic) wake_step(m, nullptr, true);
    const bool none = m->allCount == 0;
    unlock(m->hSectionShared);
    if (none) {
        m->running = 0;
        m->terminateState = m->errorState = -1;
        error_each(m);
        return m->errorState;
    }
    trace(m, nullptr, "... Leaving parallel manager.");
    return 0;
}

void parman_signal_work(parman *m) {
    if (!m->running) {
        parman_run(m);
        return;
    }
    if (m->deterministic) return;
    lock(m->hSectionShared);
    wake_step(m, nullptr, true);
    unlock(m->hSectionShared);
}

int parman_wait(parman *m, int *signal, int waitForEnd) {
    if (!m->running) {
        if (signal) *signal = kSignalAllIdle;
        return 0;
    }
    for (;;) {
        int signalled = 0;
        zq_ThreadSync01_Sglt_Event_Wait(m->hEventActivate, -1, &signalled, kModule, __LINE__);
        lock(m->hSectionShared);
        const int s = m->masterSignal;
        m->masterSignal = 0;
        unlock(m->hSectionShared);
        if (s == kSignalAllIdle) break;
        if (s == kSignalCompleted && !waitForEnd) {
            if (signal) *signal = kSignalCompleted;
            return 0;
        }
    }
    m->running = 0;
    if (signal) *signal = kSignalAllIdle;
    return m->errorState;
}

void parman_sync(ParmanWorker *w, int mode) {
    parman *m = w->pm;
    if (!m->deterministic) return;
    lock(m->hSectionShared);
    bool goIdle = false;
    if (mode == -1) {
        w->syncMode = 0;
    } else {
        w->syncMode = mode;
        if (w->continuing) {
            w->continuing = 0;
            if (w->mustCheck) {
                w->mustCheck = 0;
                if (m->arrivedCount < m->workersCreated) {
                    if (m->cb.syncCheck) {
                        int goOn = 0;
                        m->cb.syncCheck(m->userData, w->workerData, &goOn);
                    }
                    unlock(m->hSectionShared);
                    return;
                }
            } else {
                goIdle = m->arrivedCount < m->workersCreated;
            }
        } else {
            int goOn = 0;
            if (m->cb.syncCheck) m->cb.syncCheck(m->userData, w->workerData, &goOn);
            ++m->arrivedCount;
            w->continuing = 1;
            if (m->arrivedCount == m->workersCreated && !any_sync_mode(m)) wake_all_idle(m);
            if (mode != 0) m->resyncRequested = 1;
            if (mode == 0 && goOn) {
                unlock(m->hSectionShared);
                return;
            }
            w->continuing = 0;
            goIdle = m->arrivedCount < m->workersCreated;
        }
    }
    if (m->resyncRequested && m->idleCount < m->allCount - 1) goIdle = true;
    if (m->terminateState == 1 || goIdle) {
        unlock(m->hSectionShared);
        worker_wait(m, w, mode, nullptr);
        return;
    }
    sync_part(w, mode, false);
}

void parman_signal_error(parman *m) {
    lock(m->hSectionShared);
    m->terminateState = m->errorState = -1;
    error_each(m);
    unlock(m->hSectionShared);
}

int parman_worker_count(parman *m) { return m->allCount; }
int parman_max_workers(parman *m) { return m->maxWorkers; }
int parman_error_state(parman *m) { return m->errorState; }
int parman_terminate_state(parman *m) { return m->terminateState; }
int parman_worker_id(const ParmanWorker *w) { return w->id; }

void parman_get_worker_ids(parman *m, int *ids) {
    if (!m) return;
    for (int32_t i = 0; i < m->allCount; ++i) ids[i] = m->all[i]->id;
}

void parman_get_worker_work_counts(parman *m, int *counts) {
    if (!m) return;
    for (int32_t i = 0; i < m->allCount; ++i) counts[i] = m->all[i]->workCount;
}

void parman_get_worker_user_times(parman *m, double *seconds) {
    if (!m) return;
    for (int32_t i = 0; i < m->allCount; ++i) {
        uint64_t user = 0;
        qlvo::port::thread_times_100ns_of(static_cast<int64_t>(m->all[i]->osThread), &user, nullptr);
        seconds[i] = filetime_to_seconds(user);
    }
}

int parman_get_num_processors() { return qlvo::port::processor_count(); }
double filetime_to_seconds(uint64_t count100ns) { return static_cast<double>(count100ns) / k100nsPerSecond; }

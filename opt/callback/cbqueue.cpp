// cbqueue: the callback queue of a problem (see cbqueue.h).
#include "callback/cbqueue.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "api/cf_logging.h"
#include "core/problem.h"
#include "core/runtime_assert.h"
#include "msg/messaging.h"
#include "port/sync_port.h"

namespace {
constexpr int kPoolInitialEvents = 3;  // events made with the queue (one becomes the queue event)
constexpr int kPoolGrowth = 16;        // the pool's array grows in steps of this many slots
constexpr int kWaitForever = -1;
constexpr const char *kModule = "cb_queue";
std::atomic<int> g_failEvents{0};
std::atomic<int> g_liveQueues{0};

bool fail_event() {
    int n = g_failEvents.load(std::memory_order_relaxed);
    while (n > 0)
        if (g_failEvents.compare_exchange_weak(n, n - 1)) return true;
    return false;
}
zq_SyncPort_Event make_event() {
    if (fail_event()) return nullptr;
    zq_SyncPort_Event e = nullptr;
    return zq_SyncPort_Event_Create(&e, nullptr) == 0 ? e : nullptr;
}
void destroy_event(zq_SyncPort_Event e) {
    if (e) zq_SyncPort_Event_Destroy(&e, nullptr);
}
void wait_event(void *e) { zq_SyncPort_Event_Wait(static_cast<zq_SyncPort_Event>(e), kWaitForever, nullptr, nullptr); }
void set_event(void *e) { zq_SyncPort_Event_Set(static_cast<zq_SyncPort_Event>(e), nullptr); }
}  // namespace

struct CbQueue {
    zq_SyncPort_Mutex mutex;
    zq_SyncPort_Event *pool;   // free events: pool[0 .. freeCount-1]
    int freeCount;
    int capacity;
    CbQueueItem *head;
    CbQueueItem *tail;
    zq_SyncPort_Event queueEvent;
    zq_SyncPort_Event terminateEvent;  // reserved for the terminating item
    std::atomic<uint64_t> servingThread;
    int counted;  // 1 once counted among the live queues
};

namespace {
void lock(CbQueue *q) { zq_SyncPort_Mutex_Lock(q->mutex, nullptr); }
void unlock(CbQueue *q) { zq_SyncPort_Mutex_Unlock(q->mutex, nullptr); }

// Gives an event back to the pool (growing it), or destroys it. Under the mutex.
void give_back(CbQueue *q, zq_SyncPort_Event e) {
    if (q->freeCount == q->capacity) {
        auto *grown = static_cast<zq_SyncPort_Event *>(
            std::realloc(q->pool, sizeof(zq_SyncPort_Event) * static_cast<size_t>(q->capacity + kPoolGrowth)));
        if (!grown) {
            destroy_event(e);
            return;
        }
        q->pool = grown;
        q->capacity += kPoolGrowth;
    }
    q->pool[q->freeCount++] = e;
}

void append(CbQueue *q, CbQueueItem *item) {
    item->next = nullptr;
    if (q->tail)
        q->tail->next = item;
    else
        q->head = item;
    q->tail = item;
}
CbQueueItem *take(CbQueue *q) {
    CbQueueItem *it = q->head;
    if (it) {
        q->head = it->next;
        if (!q->head) q->tail = nullptr;
        it->next = nullptr;
    }
    return it;
}
}  // namespace

CbQueue *cbq_Create() {
    CbQueue *q = new (std::nothrow) CbQueue();
    if (!q) return nullptr;
    if (zq_SyncPort_Mutex_Create(&q->mutex, nullptr) != 0) {
        delete q;
        return nullptr;
    }
    q->pool = static_cast<zq_SyncPort_Event *>(std::malloc(sizeof(zq_SyncPort_Event) * kPoolGrowth));
    q->capacity = q->pool ? kPoolGrowth : 0;
    bool ok = q->pool != nullptr;
    for (int i = 0; ok && i < kPoolInitialEvents; ++i) {
        zq_SyncPort_Event e = make_event();
        if (!e) ok = false;
        else q->pool[q->freeCount++] = e;
    }
    if (ok) {
        q->queueEvent = q->pool[--q->freeCount];
        q->terminateEvent = make_event();
        ok = q->terminateEvent != nullptr;
    }
    if (!ok) {
        cbq_Destroy(q);
        return nullptr;
    }
    q->counted = 1;
    g_liveQueues.fetch_add(1);
    return q;
}

void cbq_Destroy(CbQueue *q) {
    if (!q) return;
    if (q->counted) g_liveQueues.fetch_sub(1);
    for (int i = 0; i < q->freeCount; ++i) destroy_event(q->pool[i]);
    std::free(q->pool);
    destroy_event(q->queueEvent);
    destroy_event(q->terminateEvent);
    zq_SyncPort_Mutex_Destroy(&q->mutex, nullptr);
    delete q;
}

int cbq_PostAndWait(CbQueue *q, CbQueueItem *item) {
    lock(q);
    const bool terminating = item->kind == kCbqReplyKind && !item->replyTo;
    zq_SyncPort_Event e = nullptr;
    if (terminating && q->terminateEvent) {
        e = q->terminateEvent;
        q->terminateEvent = nullptr;
    } else if (q->freeCount > 0) {
        e = q->pool[--q->freeCount];
    } else {
        e = make_event();
        if (!e) {
            unlock(q);
            return 1;
        }
    }
    item->done = 0;
    item->event = e;
    append(q, item);
    set_event(q->queueEvent);
    for (;;) {
        unlock(q);
        wait_event(item->event);
        if (item->kind == kCbqReplyKind) {
            lock(q);
            give_back(q, e);
            unlock(q);
            return 0;
        }
        lock(q);
        if (item->done) break;
        // An interface call handed back by the callback of this item.
        CbqCallFn fn = item->callFn;
        void *args = item->callArgs;
        uint64_t value = item->callValue;
        unlock(q);
        int r = fn(args, value, 1);
        lock(q);
        item->callResult = r;
        unlock(q);
        cbq_PostReply(q, item);
        lock(q);
    }
    give_back(q, e);
    item->event = nullptr;
    unlock(q);
    return 0;
}

int cbq_PostReply(CbQueue *q, CbQueueItem *answered) {
    CbQueueItem reply{};
    reply.kind = kCbqReplyKind;
    reply.replyTo = answered;
    return cbq_PostAndWait(q, &reply);
}

void cbq_ServeUntilReply(CbQueue *q, CbQueueItem *awaited) {
    Cf_ThreadContext ctx;
    cf_logging_PushThreadContext(&ctx);
    ctx.queue_serving = 1;
    ctx.callback_queue = q;
    lock(q);
    q->servingThread.store(zq_SyncPort_SelfThreadId());
    CbQueueItem *skipped = nullptr;  // replies for outer levels, newest first
    for (;;) {
        unlock(q);
        wait_event(q->queueEvent);
        lock(q);
        while (CbQueueItem *it = take(q)) {
            if (it->kind == kCbqReplyKind) {
                if (it->replyTo == awaited) {
                    it->done = 1;
                    void *ev = it->event;
                    // Skipped replies go back to the head, in the order they came.
                    while (skipped) {
                        CbQueueItem *s = skipped;
                        skipped = s->next;
                        s->next = q->head;
                        q->head = s;
                        if (!q->tail) q->tail = s;
                    }
                    if (q->head) set_event(q->queueEvent);  // let the outer level see them
                    set_event(ev);
                    unlock(q);
                    cf_logging_PopThreadContext(&ctx);
                    return;
                }
                it->next = skipped;
                skipped = it;
                continue;
            }
            unlock(q);
            int result = 0;
            if (it->kind < kCbqFirstKind || it->kind > kCbqLastKind || !it->run) {
                // An internal error, reported without ending the process; the poster gets 0.
                char text[kReportBufferSize];
                runtime_assert_set_location(kModule, __LINE__);
                runtime_assert_format(text, "Error", "Unknown callback/function pointer #%d", it->kind);
                std::fprintf(stderr, "%s\n", text);
            } else {
                void *saved = ctx.queue_item;
                ctx.queue_item = it;
                result = it->run(it);
                ctx.queue_item = saved;
            }
            lock(q);
            it->result = result;
            it->done = 1;
            set_event(it->event);
        }
    }
}

int cbq_CallOnWorker(CbQueue *q, CbQueueItem *item, CbqCallFn fn, void *args, uint64_t value) {
    lock(q);
    item->callFn = fn;
    item->callArgs = args;
    item->callValue = value;
    void *ev = item->event;
    unlock(q);
    set_event(ev);
    cbq_ServeUntilReply(q, item);
    lock(q);
    int r = item->callResult;
    unlock(q);
    return r;
}

uint64_t cbq_ServingThread(CbQueue *q) { return q ? q->servingThread.load() : 0; }

int cbq_IsServingThread(CbQueue *q) {
    Cf_ThreadContext *c = cf_logging_CurrentThreadContext();
    return c && c->queue_serving && c->callback_queue == q ? 1 : 0;
}

namespace {
struct SolveRecord {
    QLVOprob prob;
    int (*solve)(void *);
    void *arg;
    int result;
    CbQueue *queue;
};

uint32_t worker_main(void *p) {
    auto *rec = static_cast<SolveRecord *>(p);
    Cf_ThreadContext ctx;
    cf_logging_PushThreadContext(&ctx);
    ctx.type = CF_LOGGINGTHREAD_QUEUEWORKER;
    ctx.identity.object_id = Cf_ObjectId{0, 1, rec->prob, 0};
    ctx.queue_serving = 0;
    ctx.callback_queue = nullptr;
    ctx.queue_item = nullptr;
    rec->result = rec->solve(rec->arg);
    // The terminating item uses the event reserved for it, so this post cannot fail.
    if (cbq_PostReply(rec->queue, nullptr) != 0)
        std::fputs("BRAE Quelvo detects memory extremely low - unable to send terminated signal to master thread\n",
                   stderr);
    cf_logging_PopThreadContext(&ctx);
    return 0;
}
}  // namespace

int cbq_RunQueuedSolve(QLVOprob prob, int (*solve)(void *), void *arg, int *result) {
    SolveRecord rec{prob, solve, arg, -1, nullptr};
    int rv = 0;
    if (__atomic_load_n(&prob->header.callbackQueue, __ATOMIC_ACQUIRE)) {
        rec.result = solve(arg);
    } else {
        CbQueue *q = cbq_Create();
        if (!q) {
            zq_Messaging_RaiseApi(prob, "", 0, 0, MSG_CALLBACKSQUEUE_CREATIONERROR);
            zq_Messaging_RaiseApi(prob, "", 0, 0, MSG_CALLBACKSQUEUE_THREADERROR);
            rv = 1;
        } else {
            rec.queue = q;
            q->servingThread.store(zq_SyncPort_SelfThreadId());
            __atomic_store_n(&prob->header.callbackQueue, q, __ATOMIC_RELEASE);
            zq_SyncPort_Thread thread = nullptr;
            if (zq_SyncPort_Thread_Create(&thread, nullptr, &worker_main, &rec, nullptr, nullptr, nullptr, 0, nullptr,
                                          nullptr, nullptr, nullptr, nullptr) != 0) {
                zq_Messaging_RaiseApi(prob, "", 0, 0, MSG_CALLBACKSQUEUE_THREADERROR);
                __atomic_store_n(&prob->header.callbackQueue, nullptr, __ATOMIC_RELEASE);
                cbq_Destroy(q);
                rv = 1;
            } else {
                cbq_ServeUntilReply(q, nullptr);
                zq_SyncPort_Thread_WaitForSingle(thread, kWaitForever, nullptr, nullptr);
                zq_SyncPort_Thread_CloseHandle(&thread, nullptr);
                __atomic_store_n(&prob->header.callbackQueue, nullptr, __ATOMIC_RELEASE);
                cbq_Destroy(q);
            }
        }
    }
    if (result) *result = rec.result;
    return rv;
}

int cbq_RunSolve(QLVOprob prob, int threads, int (*solve)(void *), void *arg) {
    if (prob->ca.issv.cb_from_master_thread && threads > 1 &&
        !__atomic_load_n(&prob->header.callbackQueue, __ATOMIC_ACQUIRE)) {
        int result = -1;
        if (cbq_RunQueuedSolve(prob, solve, arg, &result) != 0) return -1;
        return result;
    }
    return solve(arg);
}

void cbq_fail_events_for_test(int n) { g_failEvents.store(n); }
int cbq_live_queues() { return g_liveQueues.load(); }
int cbq_queued_items(CbQueue *q) {
    lock(q);
    int n = 0;
    for (CbQueueItem *it = q->head; it; it = it->next) ++n;
    unlock(q);
    return n;
}

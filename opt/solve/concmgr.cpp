// concmgr: the concurrent manager and the concurrent utilities. The manager
// builds the list of algorithms of a concurrent LP solve (dual, primal,
// network, barrier, as selected and as the thread budget allows) and runs them
// on the parallel manager, one per worker, the master thread taking the first;
// each further worker solves its own copy of the problem of the worker that
// started it; handing out stops once one algorithm has finished (every item
// runs in deterministic mode). The utilities are a locked integer, a locked
// integer with a change event and a named lock.
//
// Entry points: concurrent_build_items, concurrent_run_workers,
// concurrent_free_items, concurrent_has_error, concurrent_any_active and the
// concurrent_counter_* / _signal_* / _lock_* utilities. Callers: the concurrent
// LP solve, the deterministic timer and log. Owns the items, the thread copies
// of the problem and the record of each master (side table until the problem
// carries it). Lock order: "concom" before an item's counter.
#include "solve/concmgr.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

#include "api/cf_logging.h"
#include "callback/cbcore.h"
#include "core/probmem.h"
#include "core/problem.h"
#include "core/runtime_assert.h"
#include "msg/messaging.h"
#include "solve/lpsol.h"
#include "solve/optcon.h"
#include "solve/parmgr.h"
#include "sync/threadsync.h"
#include "util/format.h"

// Services of other areas (weak stand-ins in solve_standins.cpp until they land).
void cbfire_ge_thread_event(QLVOprob object, int event);
int parmip_AcquireParcom(QLVOprob p);
void parmip_ReleaseParcom(QLVOprob p);
void detimer_delog_drop_expected(QLVOprob master, int count);

namespace {
constexpr const char *kModule = "concutil";
constexpr int kSignalWaitMs = 100;        // longest single wait of concurrent_signal_wait
constexpr int kCopyFlags = 18953;         // newprob_copy: the whole problem
constexpr int kContextConcurrent = 4;     // call-log context kind of a concurrent thread
constexpr int kContextWorkerLoop = 128;
constexpr int kSelPrimal = 0x40, kSelDual = 0x80, kSelBarrier = 0x100, kSelNetwork = 0x200;

std::mutex g_recordsLock;
std::unordered_map<QLVOprob, ConcurrentRecord *> g_records;
}  // namespace

// ---- utilities ----------------------------------------------------------------------------
struct ConcurrentCounter {
    zq_ThreadSync01_Mutex *lock;
    int32_t value;
};
struct ConcurrentSignal {
    zq_ThreadSync01_Mutex *lock;
    zq_ThreadSync01_Event *event;
    int32_t value;
};
struct ConcurrentLock {
    zq_ThreadSync01_Mutex *lock;
};

namespace {
void lk(zq_ThreadSync01_Mutex *m) { zq_ThreadSync01_Sglt_Mutex_Lock01(m, kModule, __LINE__); }
void ulk(zq_ThreadSync01_Mutex *m) { zq_ThreadSync01_Sglt_Mutex_Unlock(m, kModule, __LINE__); }
}  // namespace

ConcurrentCounter *concurrent_counter_new(int value) {
    ConcurrentCounter *c = static_cast<ConcurrentCounter *>(std::calloc(1, sizeof(ConcurrentCounter)));
    if (!c) return nullptr;
    if (zq_ThreadSync01_Sglt_Mutex_Create(&c->lock, "&ret->lock", kModule, __LINE__) != 0 || !c->lock) {
        std::free(c);
        return nullptr;
    }
    c->value = value;
    return c;
}
void concurrent_counter_free(ConcurrentCounter *c) {
    if (!c) return;
    zq_ThreadSync01_Sglt_Mutex_Destroy(&c->lock, kModule, __LINE__);
    std::free(c);
}
int concurrent_counter_get(ConcurrentCounter *c) {
    lk(c->lock);
    const int v = c->value;
    ulk(c->lock);
    return v;
}
int concurrent_counter_set(ConcurrentCounter *c, int value) {
    lk(c->lock);
    const int old = c->value;
    c->value = value;
    ulk(c->lock);
    return old;
}
int concurrent_counter_compare_set(ConcurrentCounter *c, int a, int b) {
    lk(c->lock);
    const int old = c->value;
    if (old == a) c->value = b;
    ulk(c->lock);
    return old;
}
int concurrent_counter_increment(ConcurrentCounter *c) {
    lk(c->lock);
    const int old = c->value++;
    ulk(c->lock);
    return old;
}
int concurrent_counter_decrement(ConcurrentCounter *c) {
    lk(c->lock);
    const int old = c->value--;
    ulk(c->lock);
    return old;
}

ConcurrentSignal *concurrent_signal_new(int value) {
    ConcurrentSignal *s = static_cast<ConcurrentSignal *>(std::calloc(1, sizeof(ConcurrentSignal)));
    if (!s) return nullptr;
    if (zq_ThreadSync01_Sglt_Event_Create(&s->event, 0, "&ret->event", kModule, __LINE__) != 0 || !s->event) {
        std::free(s);
        return nullptr;
    }
    if (zq_ThreadSync01_Sglt_Mutex_Create(&s->lock, "&ret->lock", kModule, __LINE__) != 0 || !s->lock) {
        zq_ThreadSync01_Sglt_Event_Destroy(&s->event, kModule, __LINE__);
        std::free(s);
        return nullptr;
    }
    s->value = value;
    return s;
}
void concurrent_signal_free(ConcurrentSignal *s) {
    if (!s) return;
    zq_ThreadSync01_Sglt_Event_Destroy(&s->event, kModule, __LINE__);
    zq_ThreadSync01_Sglt_Mutex_Destroy(&s->lock, kModule, __LINE__);
    std::free(s);
}
int concurrent_signal_set(ConcurrentSignal *s, int value) {
    lk(s->lock);
    const int old = s->value;
    s->value = value;
    if (old != value) zq_ThreadSync01_Sglt_Event_Set(s->event, kModule, __LINE__);
    ulk(s->lock);
    return old;
}
void concurrent_signal_wait(ConcurrentSignal *s, int value) {
    for (;;) {
        lk(s->lock);
        const int v = s->value;
        ulk(s->lock);
        if (v == value) return;
        int signalled = 0;
        zq_ThreadSync01_Sglt_Event_Wait(s->event, kSignalWaitMs, &signalled, kModule, __LINE__);
    }
}

ConcurrentLock *concurrent_lock_new(const char *name) {
    ConcurrentLock *l = static_cast<ConcurrentLock *>(std::calloc(1, sizeof(ConcurrentLock)));
    if (!l) return nullptr;
    if (zq_ThreadSync01_Sglt_Mutex_Create(&l->lock, name, kModule, __LINE__) != 0 || !l->lock) {
        std::free(l);
        return nullptr;
    }
    return l;
}
void concurrent_lock_free(ConcurrentLock *l) {
    if (!l) return;
    zq_ThreadSync01_Sglt_Mutex_Destroy(&l->lock, kModule, __LINE__);
    std::free(l);
}
void concurrent_lock(ConcurrentLock *l) { lk(l->lock); }
void concurrent_unlock(ConcurrentLock *l) { ulk(l->lock); }

// ---- the record of a master problem -------------------------------------------------------
ConcurrentRecord *concurrent_record_of(QLVOprob master) {
    std::lock_guard<std::mutex> l(g_recordsLock);
    ConcurrentRecord *&r = g_records[master];
    if (!r) r = static_cast<ConcurrentRecord *>(std::calloc(1, sizeof(ConcurrentRecord)));
    return r;
}

namespace {
void free_items_of(QLVOprob master, ConcurrentRecord *r) {
    if (!r || !r->items) return;
    for (int i = 0; i < r->count; ++i) {
        concurrent_counter_free(r->items[i].state);
        if (r->items[i].prob && r->items[i].prob != master) {
            lpsol_release(r->items[i].prob);
            newprob_free(&r->items[i].prob, 1);
        }
    }
    void *b = r->items;
    probmem_free(master, 0, &b);
    r->items = nullptr;
    r->count = 0;
}
// The call-log context a concurrent thread installed for itself (freed when it stops).
thread_local Cf_ThreadContext *t_threadContext = nullptr;
}  // namespace

void concurrent_record_release(QLVOprob master) {
    ConcurrentRecord *r = nullptr;
    {
        std::lock_guard<std::mutex> l(g_recordsLock);
        auto it = g_records.find(master);
        if (it == g_records.end()) return;
        r = it->second;
        g_records.erase(it);
    }
    free_items_of(master, r);
    std::free(r);
}

// ---- manager -------------------------------------------------------------------------------
int concurrent_build_items(QLVOprob master, int a) {
    ConcurrentRecord *r = concurrent_record_of(master);
    if (!r) return 0;
    const auto &ic = master->ca.icom;
    void *block = nullptr;
    constexpr int kMaxItems = 4;
    if (probmem_alloc(master, 0, &block, sizeof(ConcurrentItem) * kMaxItems, 1) != 0 || !block) {
        runtime_assert_set_location(kModule, __LINE__);
        runtime_assert_warning(master, "Memory allocation failure.");
        zq_Messaging_Raise(master, kModule, 0, 0, MSG_INSUFFICIENTMEMORY, 0);
        return 0;
    }
    r->items = static_cast<ConcurrentItem *>(block);
    r->count = 0;
    r->description[0] = '\0';
    int sel = r->selected;
    size_t used = 0;
    auto text = [&](const char *fmt, auto... v) {
        if (used >= sizeof r->description - 1) return;
        const int n = zq_utils4c_snprintf(r->description + used, sizeof r->description - used, fmt, v...);
        if (n > 0) used = std::min(sizeof r->description - 1, used + static_cast<size_t>(n));
    };
    auto add = [&](int rank, int type, const char *name) {
        ConcurrentItem &it = r->items[r->count];
        it.index = r->count;
        it.rank = rank;
        it.type = type;
        it.detime = HUGE_VAL;
        it.name = name;
        it.record = r;
        it.state = concurrent_counter_new(kConcItemWaiting);
        if (!it.state) return false;
        ++r->count;
        --a;
        return true;
    };
    // The separator before an item: " and" when it is the last one planned, else ",".
    auto separator = [&](int laterSelected) {
        if (r->count == 0) return;
        text(laterSelected == 0 || a <= 1 ? " and" : ",");
    };
    auto later = [&](int bits) {
        int n = 0;
        for (int b : {kSelNetwork, kSelBarrier})
            if ((bits & b) && (sel & b)) ++n;
        return n;
    };
    if ((sel & kSelDual) && a > 0) {
        if (!add(1, 1, "Dual")) return 0;
        if (ic.nDualThreadsSolve > 1)
            text(" dual (%d threads)", ic.nDualThreadsSolve);
        else
            text(" dual");
    }
    if ((sel & kSelBarrier) && a == ic.nBarrierThreads) sel &= ~(kSelPrimal | kSelNetwork);
    if ((sel & kSelPrimal) && a > 0) {
        separator(later(kSelNetwork | kSelBarrier));
        if (!add(2, 0, "Primal")) return 0;
        text(" primal");
    }
    if ((sel & kSelBarrier) && a == 1) sel &= ~kSelNetwork;
    if ((sel & kSelNetwork) && a > 0) {
        separator(later(kSelBarrier));
        if (!add(3, 9, "Network")) return 0;
        text(" network");
    }
    if ((sel & kSelBarrier) && a > 0) {
        separator(0);
        if (!add(4, 2, "Barrier")) return 0;
        text(" barrier (%d threads)", ic.nBarrierThreads);
    }
    zq_Messaging_Raise(master, kModule, 0, 0, MSG_CONCURRENTUSED, r->description);
    return 1;
}

namespace {
ConcurrentRecord *record_of_user(void *user) { return concurrent_record_of(static_cast<QLVOprob>(user)); }

int cb_workrequest(void *user, void *workerData, void **input, void **output) {
    ConcurrentRecord *r = record_of_user(user);
    QLVOprob tp = static_cast<QLVOprob>(workerData);
    for (;;) {
        concurrent_lock(r->lock);
        const int i = r->nextIndex++;
        concurrent_unlock(r->lock);
        if (i + 1 == r->count) concurrent_signal_set(r->allHandedOut, 1);
        if (i >= r->count) return 0;
        if (concurrent_counter_get(r->items[i].state) != kConcItemWaiting) continue;
        tp->ca.icom.indual = r->items[i].type;
        tp->ca.icom.threadID = i;
        *input = &r->items[i];
        *output = nullptr;
        return 1;
    }
}

int cb_workcheck(void *) { return 1; }

int cb_workdone(void *user, void *, void *input, void *) {
    ConcurrentRecord *r = record_of_user(user);
    concurrent_lock(r->lock);
    if (r->winner < 0) r->winner = static_cast<ConcurrentItem *>(input)->index;
    const int hit = r->earlyStopHit;
    if (r->deterministic && !hit) {
        concurrent_unlock(r->lock);
        return 1;
    }
    for (int i = 0; i < r->count && i < r->started; ++i) concurrent_counter_compare_set(r->items[i].state, 1, 0);
    const int handed = std::min(r->nextIndex, r->count);
    r->nextIndex = r->count;
    concurrent_unlock(r->lock);
    if (handed < r->count) detimer_delog_drop_expected(static_cast<QLVOprob>(user), r->count - handed);
    concurrent_signal_set(r->allHandedOut, 1);
    return 1;
}

int cb_setup_parent(ParmanWorker *, void *user, void *requesterData, void **workerData) {
    QLVOprob master = static_cast<QLVOprob>(user);
    ConcurrentRecord *r = record_of_user(user);
    QLVOprob source = requesterData ? static_cast<QLVOprob>(requesterData) : master;
    const int i = r->started++;
    QLVOprob tp = master;
    if (i > 0) {
        QLVOprob copy = nullptr;
        if (newprob_create(&copy, kProbConcurrent, source) != 0 || !copy) return 1;
        if (newprob_copy(copy, source, source->name.text, kCopyFlags) != 0 ||
            QLVOcopycallbacks_internal(copy, source) != 0) {
            newprob_free(&copy, 1);
            return 1;
        }
        copy->ca.issv.outputlog = 0;
        if (source->search.phase != 0) copy->search.currentCutoff = source->search.currentCutoff;
        tp = copy;
    }
    if (i < r->count) r->items[i].prob = tp;
    tp->ca.icom.itcnt = 0;
    tp->ca.ibar.nbiter = 0;
    *workerData = tp;
    return 0;
}

int cb_setup_thread(ParmanWorker *, void *user, void **workerData) {
    QLVOprob master = static_cast<QLVOprob>(user);
    QLVOprob tp = static_cast<QLVOprob>(*workerData);
    Cf_ThreadContext *ctx = static_cast<Cf_ThreadContext *>(std::calloc(1, sizeof(Cf_ThreadContext)));
    if (!ctx) return 1;
    Cf_ThreadContext *before = cf_logging_CurrentThreadContext();
    cf_logging_PushThreadContext(ctx);
    t_threadContext = ctx;
    if (before && before->type == kContextWorkerLoop) {
        ctx->type = kContextConcurrent;
        ctx->thread_number = tp->ca.icom.threadID;
    }
    if (tp != master) cbfire_ge_thread_event(master, 1);
    return 0;
}

int cb_resync(void *, void *) { return 0; }

void cb_worker(ParmanWorker *, void *workerData, void *input, void *) {
    concurrent_thread_run(static_cast<QLVOprob>(workerData));
    // No worker takes a second item: wait until every item has been handed out.
    concurrent_signal_wait(static_cast<ConcurrentItem *>(input)->record->allHandedOut, 1);
}

void cb_stop(void *, void *) {
    Cf_ThreadContext *ctx = t_threadContext;
    if (!ctx) return;
    if (cf_logging_CurrentThreadContext() == ctx) cf_logging_PopThreadContext(ctx);
    t_threadContext = nullptr;
    std::free(ctx);
}

void cb_delete(void *user, void *workerData) {
    QLVOprob tp = static_cast<QLVOprob>(workerData);
    Cf_ThreadContext ctx{};
    cf_logging_PushThreadContext(&ctx);
    ctx.type = kContextConcurrent;
    if (tp && tp->ca.icom.threadID != 0) cbfire_ge_thread_event(static_cast<QLVOprob>(user), 0);
    cf_logging_PopThreadContext(&ctx);
}

void cb_error(void *user, void *) {
    ConcurrentRecord *r = record_of_user(user);
    concurrent_lock(r->lock);
    r->errorState = 2;
    concurrent_unlock(r->lock);
    concurrent_signal_set(r->allHandedOut, 1);
}
}  // namespace

void concurrent_run_workers(QLVOprob master, int *result) {
    ConcurrentRecord *r = concurrent_record_of(master);
    *result = -1;
    if (!r) return;
    r->lock = concurrent_lock_new("concom");
    r->allHandedOut = concurrent_signal_new(0);
    if (!r->lock || !r->allHandedOut) {
        concurrent_signal_free(r->allHandedOut);
        concurrent_lock_free(r->lock);
        r->allHandedOut = nullptr;
        r->lock = nullptr;
        return;
    }
    r->nextIndex = 0;
    r->started = 0;
    r->winner = -1;
    const int sleep = master->ca.issv.sleep_on_thread_wait;
    const int busy = sleep == 0 ? 1 : 0;  // a negative setting sleeps unless one hardware thread per core is known
    int rc = -1;
    if (parman *m = parman_create(master, busy, master, cb_worker)) {
        parman_set_max_workers(m, r->count);
        parman_set_deterministic(m, 0);
        parman_set_workrequest(m, cb_workrequest);
        parman_set_workcheck(m, cb_workcheck);
        parman_set_workdone(m, cb_workdone);
        parman_set_setup_worker_in_parent(m, cb_setup_parent);
        parman_set_setup_worker_in_thread(m, cb_setup_thread);
        parman_set_resync(m, cb_resync);
        parman_set_delete_worker(m, cb_delete);
        parman_set_stop_worker(m, cb_stop);
        parman_set_error(m, cb_error);
        if (parmip_AcquireParcom(master) == 0) {
            rc = parman_run(m);
            parmip_ReleaseParcom(master);
        }
        parman_destroy(&m);
    }
    *result = rc == 0 ? 0 : -1;
    concurrent_signal_free(r->allHandedOut);
    concurrent_lock_free(r->lock);
    r->allHandedOut = nullptr;
    r->lock = nullptr;
}

void concurrent_free_items(QLVOprob master) { free_items_of(master, concurrent_record_of(master)); }

int concurrent_has_error(QLVOprob p) {
    ConcurrentRecord *r = concurrent_record_of(p);
    if (!r) return 0;
    if (!r->lock) return r->errorState != 0;
    concurrent_lock(r->lock);
    const int e = r->errorState != 0;
    concurrent_unlock(r->lock);
    return e;
}

int concurrent_any_active(QLVOprob p) {
    ConcurrentRecord *r = concurrent_record_of(p);
    if (!r) return 0;
    for (int i = 0; i < r->count; ++i) {
        const int s = concurrent_counter_get(r->items[i].state);
        if (s >= 1 && s <= 3) return 1;
    }
    return 0;
}

// ---- the concurrent LP solve -----------------------------------------------------------------
namespace {
constexpr int kLpStatusMessage = MSG_CONCURRENTWINNER;

// The winner's result becomes the master's: basis, status letter, objective, counts.
void take_winner(QLVOprob master, QLVOprob w) {
    auto &ic = master->ca.icom;
    const auto &wc = w->ca.icom;
    for (int32_t k = 1; k <= ic.nseq; ++k) master->a.mstatus_v[k] = w->a.mstatus_v[k];
    LpSol *ms = lpsol_of(master), *ws = lpsol_of(w);
    if (ms && ws)
        for (int32_t k = 1; k <= ic.nseq; ++k)
            if (master->a.mstatus_v[k] & kStatAtValue) ms->value[k] = ws->value[k];
    master->ca.ccom.qmstat = w->ca.ccom.qmstat;
    master->ca.dcom.lpobjval = w->ca.dcom.lpobjval;
    ic.itcnt = wc.itcnt;
    ic.algorithm = wc.algorithm;
    ic.ninf = wc.ninf;
    ic.nnegdj = wc.nnegdj;
    ic.jcolp = wc.jcolp;
    ic.lpstatus = wc.lpstatus;
    ic.probstatus = (ic.probstatus & ~(kPstateSolutionCurrent | kPstateFactorOk | kPstateNoBasis)) |
                    (wc.probstatus & kPstateNoBasis);
}
}  // namespace

void concurrent_solve(QLVOprob master, int threads, int flags, int, int *pathStatus) {
    ConcurrentRecord *r = concurrent_record_of(master);
    *pathStatus = kPathDone;
    if (!r) return;
    r->selected = flags;
    r->deterministic = master->ca.issv.ifsync != 0;
    if (!concurrent_build_items(master, threads)) return;
    int result = -1;
    concurrent_run_workers(master, &result);
    if (result == 0 && r->winner >= 0 && r->winner < r->count && r->items[r->winner].prob) {
        QLVOprob w = r->items[r->winner].prob;
        if (w != master) take_winner(master, w);
        if (!master->ca.issv.iquiet) zq_Messaging_Raise(master, kModule, 0, 0, kLpStatusMessage, r->items[r->winner].name);
        *pathStatus = kPathHasBasis;
    } else if (master->ms.err.errorCode == 0) {
        master->ms.err.errorCode = 32;
    }
    free_items_of(master, r);
}

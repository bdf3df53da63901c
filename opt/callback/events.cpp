// events: internal events and the observer manager (see events.h).
#include "callback/events.h"

#include <climits>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "callback/cbfire.h"
#include "callback/cbkinds.h"
#include "core/standins.h"
#include <new>

namespace {
constexpr int kCodeFailed = 32;
constexpr int kInternalEventId = 747;   // callback-type id of internal-event callbacks
constexpr int kAddOomValue = -1;        // value of message 14 when an added entry fails

bool valid(int event) { return event >= 1 && event <= kCbEventCount; }
int head_of(int event) { return kCbHeadFirstEvent + event - 1; }
}  // namespace

// ---- observer manager ----------------------------------------------------------------------------
struct EventObserver {
    QLVOeventobs_fn fn;
    void *data;
    int tag;
    QLVOprob bound;  // null: hears every problem that shares the manager
    int removed;
};

struct EventObsList {
    std::mutex lock;  // guards everything below
    QLVOprob owner;
    int users;
    std::vector<EventObserver> observers[kCbEventCount];
    int counts[kCbEventCount];  // live observers per event (read without the lock by fire)
    int depth[kCbEventCount];
};

int eventobs_init_for_problem(QLVOprob prob, QLVOprob source) {
    eventobs_release_for_problem(prob);
    if (source && source->eventobs) {
        std::lock_guard<std::mutex> g(source->eventobs->lock);
        prob->eventobs = source->eventobs;
        ++prob->eventobs->users;
        prob->eventobsOwned = 0;
        return 0;
    }
    if (standins_take_failure("eventobs")) return 1;
    EventObsList *m = new (std::nothrow) EventObsList();
    if (!m) return 1;
    m->owner = prob;
    m->users = 1;
    prob->eventobs = m;
    prob->eventobsOwned = 1;
    return 0;
}

void eventobs_release_for_problem(QLVOprob prob) {
    EventObsList *m = prob->eventobs;
    prob->eventobs = nullptr;
    prob->eventobsOwned = 0;
    if (!m) return;
    bool last;
    {
        std::lock_guard<std::mutex> g(m->lock);
        last = --m->users == 0;
        if (!last && m->owner == prob) m->owner = nullptr;
    }
    if (last) delete m;
}

void eventobs_mask_clear(int *mask) {
    for (int i = 0; i < kEventObsMaskSize; ++i) mask[i] = 0;
}

int eventobs_count(QLVOprob prob, int event) {
    EventObsList *m = prob->eventobs;
    return m && valid(event) ? __atomic_load_n(&m->counts[event - 1], __ATOMIC_ACQUIRE) : 0;
}

int QLVOeventobs_register(QLVOprob prob, const int *mask, QLVOeventobs_fn fn, void *data, int tag, int *added,
                          int *already, int bind) {
    int a = 0, b = 0;
    EventObsList *m = prob->eventobs;
    if (!m) return 1;
    std::lock_guard<std::mutex> g(m->lock);
    for (int e = 0; e < kCbEventCount; ++e) {
        if (!mask[e]) continue;
        bool there = false;
        for (const EventObserver &o : m->observers[e])
            if (!o.removed && o.fn == fn && o.tag == tag && o.data == data) there = true;
        if (there) {
            ++b;
            continue;
        }
        try {
            m->observers[e].push_back({fn, data, tag, bind ? prob : nullptr, 0});
        } catch (...) {
            return 1;
        }
        __atomic_add_fetch(&m->counts[e], 1, __ATOMIC_ACQ_REL);
        ++a;
    }
    if (added) *added = a;
    if (already) *already = b;
    return 0;
}

int QLVOeventobs_deregister(QLVOprob prob, const int *mask, QLVOeventobs_fn fn, void *data, int tag, int *removed,
                            int *missing) {
    int r = 0, x = 0;
    EventObsList *m = prob->eventobs;
    if (!m) return kCodeFailed;
    std::lock_guard<std::mutex> g(m->lock);
    for (int e = 0; e < kCbEventCount; ++e) {
        if (!mask[e]) continue;
        bool found = false;
        for (EventObserver &o : m->observers[e])
            if (!o.removed && o.fn == fn && o.tag == tag && o.data == data) {
                o.removed = 1;
                found = true;
                __atomic_sub_fetch(&m->counts[e], 1, __ATOMIC_ACQ_REL);
            }
        if (m->depth[e] == 0)
            std::erase_if(m->observers[e], [](const EventObserver &o) { return o.removed != 0; });
        found ? ++r : ++x;
    }
    if (removed) *removed = r;
    if (missing) *missing = x;
    return 0;
}

int QLVOeventobs_fire(QLVOprob prob, int event, void *payload, int64_t value) {
    EventObsList *m = prob->eventobs;
    if (!m || !valid(event)) return 0;
    const int e = event - 1;
    std::unique_lock<std::mutex> g(m->lock);
    const int depth = ++m->depth[e];
    // Observers added while firing are heard from the next firing on.
    const size_t n = m->observers[e].size();
    for (size_t i = 0; i < n; ++i) {
        EventObserver o = m->observers[e][i];
        if (o.removed || (o.bound && o.bound != prob)) continue;
        g.unlock();
        o.fn(m->owner, event, prob, o.data, o.tag, depth, payload, value);
        g.lock();
    }
    if (--m->depth[e] == 0)
        std::erase_if(m->observers[e], [](const EventObserver &o) { return o.removed != 0; });
    return 1;
}

// ---- event lists -----------------------------------------------------------------------------------
int setcb_internal_event(QLVOprob prob, int event, QLVOcbfn_internal_event fn, void *data) {
    if (!valid(event)) return kCodeFailed;
    return cbcore_head_set(prob, head_of(event), reinterpret_cast<void *>(fn), data, cb_event_name(event), 0);
}

int getcb_internal_event(QLVOprob prob, int event, QLVOcbfn_internal_event *fn, void **data) {
    if (!valid(event)) return kCodeFailed;
    CbLists *l = cbcore_lists(prob, 0);
    ObjectRef ref{};
    zq_ObjectHeader_Enter(&prob->header, &ref);
    if (fn) *fn = l ? reinterpret_cast<QLVOcbfn_internal_event>(l->heads[head_of(event)].fn) : nullptr;
    if (data) *data = l ? l->heads[head_of(event)].data : nullptr;
    zq_ObjectHeader_Leave(&ref);
    return 0;
}

int addcb_internal_event(QLVOprob prob, int event, QLVOcbfn_internal_event fn, void *data, int priority) {
    if (!valid(event)) return kCodeFailed;
    return cbcore_head_add(prob, head_of(event), reinterpret_cast<void *>(fn), data, priority, cb_event_name(event), 0,
                           kAddOomValue);
}

int removecb_internal_event(QLVOprob prob, int event, QLVOcbfn_internal_event fn, void *data) {
    if (!valid(event)) return kCodeFailed;
    return cbcore_head_remove(prob, head_of(event), reinterpret_cast<void *>(fn), data, cb_event_name(event), 1, 1);
}

int getcbarray_internal_event(QLVOprob prob, int event, QLVOcbfn_internal_event fnFilter, void *dataFilter,
                              int *count, int size, QLVOcbfn_internal_event *fns, void **datas, int *priorities) {
    if (!valid(event)) return kCodeFailed;
    return cbcore_head_getarray(prob, head_of(event), reinterpret_cast<void *>(fnFilter), dataFilter, count, size,
                                reinterpret_cast<void **>(fns), datas, priorities);
}

int internal_event_has_listeners(QLVOprob prob, int event) {
    if (!valid(event)) return 0;
    if (eventobs_count(prob, event) > 0) return 1;
    CbLists *l = cbcore_prob_lists(prob);
    if (!l) return 0;
    const CbListEntry &h = l->heads[head_of(event)];
    return __atomic_load_n(&h.fn, __ATOMIC_ACQUIRE) || __atomic_load_n(&h.next, __ATOMIC_ACQUIRE) ? 1 : 0;
}

void fire_internal_event(QLVOprob prob, int event) {
    if (!valid(event)) return;
    const CbKindDescriptor *d = cb_event_descriptor(event);
    const bool observers = eventobs_count(prob, event) > 0;
    CbLists *l = cbcore_prob_lists(prob);
    const bool callbacks = l && (__atomic_load_n(&l->heads[d->head].fn, __ATOMIC_ACQUIRE) ||
                                 __atomic_load_n(&l->heads[d->head].next, __ATOMIC_ACQUIRE));
    if (!observers && !callbacks) return;
    CbQueue *q = static_cast<CbQueue *>(__atomic_load_n(&prob->header.callbackQueue, __ATOMIC_ACQUIRE));
    CbSnapshot s;
    cbcore_snapshot(prob, d->head, -1, nullptr, &s);
    if (s.failed) zq_Messaging_RaiseApi(prob, "", 0, 0, MSG_INSUFFICIENTMEMORY, kCbSnapshotOomValue);
    if (observers) {
        CallbackBracketState st;
        callback_enter(prob, d, 0, &st);
        if (eventobs_count(prob, event) > 0) {
            void *payload = nullptr;
            {
                ObjectRef ref{};
                zq_ObjectHeader_Enter(&prob->header, &ref);
                payload = l ? l->heads[d->head].data : nullptr;
                zq_ObjectHeader_Leave(&ref);
            }
            QLVOeventobs_fire(prob, event, payload, 0);
        }
        callback_leave(prob, d, &st);
    }
    if (s.count > 0) {
        CallbackBracketState st;
        callback_enter(prob, d, 0, &st);
        const CbPair *pairs = s.count == 1 ? &s.local : s.pairs;
        for (int i = 0; i < s.count; ++i) cb_call_one<void>(*d, false, q, prob, pairs[i].fn, pairs[i].data);
        callback_leave(prob, d, &st);
        cbcore_snapshot_free(&s);
    }
    (void)kInternalEventId;
}

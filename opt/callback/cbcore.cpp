// cbcore: callback lists of every object and their registration (see cbcore.h).
#include "callback/cbcore.h"

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <strings.h>
#include <unordered_map>

#include "callback/cbbracket.h"
#include "callback/cbkinds.h"
#include "core/ge_manager.h"
#include "core/objheader.h"
#include "core/standins.h"
#include "msg/messaging.h"

namespace {
constexpr int32_t kHeadPriority = INT_MAX;  // priority of a head once set
constexpr int kCodeFailed = 32;             // result of a failed registration
constexpr int kPairsOomValue = 0;           // value of message 14 when a snapshot fails
constexpr int kEntryOomValue = -1;          // value of message 14 when an added entry fails

const char *const kGeKindNames[kCbGeKindCount] = {"user_callback_added", "user_callback_removed", "object_destroyed",
                                                  "thread_event"};
constexpr int kGeHeadAdded = 1;    // head of user_callback_added in the global environment's lists
constexpr int kGeHeadRemoved = 2;  // head of user_callback_removed
constexpr int kWorkQueueKinds = 8; // pwq_worker ... pwq_deleteworker
const char *const kPwqKindNames[kWorkQueueKinds] = {"pwq_worker",    "pwq_workcheck",           "pwq_workrequest",
                                                    "pwq_workdone",  "pwq_error",               "pwq_setupworkerinparent",
                                                    "pwq_setupworkerinthread", "pwq_deleteworker"};

CbLists g_geLists;                 // the global environment's lists
std::mutex g_registryLock;         // guards g_registry
std::unordered_map<void *, CbLists *> *g_registry;  // lists of objects other than problems and the global environment
std::atomic<int> g_failAllocations{0};

bool fail_now() {
    int n = g_failAllocations.load(std::memory_order_relaxed);
    while (n > 0)
        if (g_failAllocations.compare_exchange_weak(n, n - 1)) return true;
    return false;
}
void *cb_alloc(size_t n) { return fail_now() ? nullptr : std::malloc(n); }

QLVOobjectheader *resolve(void *object) {
    return object ? static_cast<QLVOobjectheader *>(object) : &zq_ge()->header;
}
int kind_of(void *object) { return resolve(object)->msg.kind; }

struct HeaderLock {
    ObjectRef ref{};
    explicit HeaderLock(void *object) { zq_ObjectHeader_Enter(resolve(object), &ref); }
    ~HeaderLock() { zq_ObjectHeader_Leave(&ref); }
};

// The object to report about (the global environment for object null).
void *report_object(void *object) { return resolve(object); }
}  // namespace

void cbcore_free_pairs(CbPair *pairs) { std::free(pairs); }
void cbcore_fail_allocations_for_test(int n) { g_failAllocations.store(n); }

CbLists *cbcore_lists(void *object, int create) {
    QLVOobjectheader *h = resolve(object);
    switch (h->msg.kind) {
        case kObjProblem: {
            QLVOprob p = reinterpret_cast<QLVOprob>(h);
            CbLists *l = __atomic_load_n(&p->cb.lists, __ATOMIC_ACQUIRE);
            if (l || !create) return l;
            l = static_cast<CbLists *>(std::calloc(1, sizeof(CbLists)));
            if (!l) return nullptr;
            CbLists *expected = nullptr;
            if (!__atomic_compare_exchange_n(&p->cb.lists, &expected, l, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
                std::free(l);
                return expected;
            }
            cb_message_install_hook(p);
            return l;
        }
        case kObjGlobalEnv:
            return &g_geLists;
        case kObjDestroyed:
            return nullptr;
        default: {
            std::lock_guard<std::mutex> g(g_registryLock);
            if (!g_registry) {
                if (!create) return nullptr;
                g_registry = new std::unordered_map<void *, CbLists *>();
            }
            auto it = g_registry->find(h);
            if (it != g_registry->end()) return it->second;
            if (!create) return nullptr;
            CbLists *l = static_cast<CbLists *>(std::calloc(1, sizeof(CbLists)));
            if (l) (*g_registry)[h] = l;
            return l;
        }
    }
}

int cbcore_user_visible(void *object) {
    QLVOobjectheader *h = resolve(object);
    if (h->msg.kind == kObjProblem) return reinterpret_cast<QLVOprob>(h)->cb.recordFlag ? 1 : 0;
    if (h->msg.kind == kObjGlobalEnv) return zq_ge()->cbRecordFlag ? 1 : 0;
    return 1;
}

int cbcore_head_index(void *object, int kind) {
    if (kind == CBCORE_KIND_MSGHANDLER) return kCbHeadMsgHandler;
    switch (kind_of(object)) {
        case kObjProblem: return kind >= 0 && kind < kCbProbKindCount ? kind + 1 : -1;
        case kObjGlobalEnv: return kind >= 0 && kind < kCbGeKindCount ? kind + 1 : -1;
        case kObjEnumerator: return kind == 0 ? 1 : -1;
        case kObjWorkQueue: return kind >= 0 && kind < kWorkQueueKinds ? kind + 1 : -1;
        default: return -1;
    }
}

const char *cbcore_kind_name(void *object, int kind) {
    if (kind == CBCORE_KIND_MSGHANDLER) return "msghandler";
    if (cbcore_head_index(object, kind) < 0) return nullptr;
    switch (kind_of(object)) {
        case kObjProblem: return cb_kind_descriptor(kind)->name;
        case kObjGlobalEnv: return kGeKindNames[kind];
        case kObjEnumerator: return "getsolutiondiff";
        case kObjWorkQueue: return kPwqKindNames[kind];
        default: return nullptr;
    }
}

// ---- reports to the global environment -----------------------------------------------------
namespace {
typedef void (*GeChangeFn)(void *ge, void *data, void *object, const char *kind, void *fn, void *fndata);
const CbKindDescriptor kGeAddedKind = {"user_callback_added", "CallbackAdded", 1, 748, 0, 0, kGeHeadAdded, -1,
                                       "FCXT_DEFAULT", 0};
const CbKindDescriptor kGeRemovedKind = {"user_callback_removed", "CallbackRemoved", 1, 749, 0, 0, kGeHeadRemoved, -1,
                                         "FCXT_DEFAULT", 0};

void fire_ge_change(const CbKindDescriptor *kind, void *object, const char *kindName, void *fn, void *data) {
    QLVOglobalenv *ge = zq_ge();
    CbListEntry &h = g_geLists.heads[kind->head];
    if (!__atomic_load_n(&h.fn, __ATOMIC_ACQUIRE) && !__atomic_load_n(&h.next, __ATOMIC_ACQUIRE)) return;
    QLVOobjectheader *oh = resolve(object);
    if (oh->msg.kind == kObjProblem && !oh->registered) return;  // derived problems are not reported
    CbSnapshot s;
    cbcore_snapshot(&ge->header, kind->head, -1, nullptr, &s);
    if (s.count == 0) return;
    CallbackBracketState st;
    callback_enter(&ge->header, kind, 0, &st);
    const CbPair *pairs = s.count == 1 ? &s.local : s.pairs;
    for (int i = 0; i < s.count; ++i) {
        ObjectRef r1{}, r2{};
        r1.kind = kRefCallback;
        r2.kind = kRefCallback;
        zq_ObjectHeader_AddRef(&ge->header, &r1);
        if (oh != &ge->header) zq_ObjectHeader_AddRef(oh, &r2);
        reinterpret_cast<GeChangeFn>(pairs[i].fn)(ge, pairs[i].data, oh, kindName, fn, data);
        if (oh != &ge->header) zq_ObjectHeader_RemoveRef(oh, &r2);
        zq_ObjectHeader_RemoveRef(&ge->header, &r1);
    }
    callback_leave(&ge->header, kind, &st);
    cbcore_snapshot_free(&s);
}
}  // namespace

void cbfire_ge_callback_added(void *, void *object, const char *kindName, void *fn, void *data) {
    fire_ge_change(&kGeAddedKind, object, kindName, fn, data);
}
void cbfire_ge_callback_removed(void *, void *object, const char *kindName, void *fn, void *data) {
    fire_ge_change(&kGeRemovedKind, object, kindName, fn, data);
}

// ---- operations on one list ---------------------------------------------------------------------
int cbcore_head_set(void *object, int head, void *fn, void *data, const char *name, int report) {
    CbLists *l = cbcore_lists(object, 1);
    if (!l) return kCodeFailed;
    void *oldFn, *oldData;
    int visible;
    {
        HeaderLock g(object);
        CbListEntry &h = l->heads[head];
        oldFn = h.fn;
        oldData = h.data;
        visible = cbcore_user_visible(object);
        __atomic_store_n(&h.fn, fn, __ATOMIC_RELEASE);
        h.data = data;
        h.priority = kHeadPriority;
    }
    if (!report || !visible) return 0;
    if (oldFn) cbfire_ge_callback_removed(zq_ge(), report_object(object), name, oldFn, oldData);
    if (fn) cbfire_ge_callback_added(zq_ge(), report_object(object), name, fn, data);
    return 0;
}

int cbcore_head_add(void *object, int head, void *fn, void *data, int priority, const char *name, int report,
                    int oomValue) {
    if (!fn) return 0;
    CbLists *l = cbcore_lists(object, 1);
    CbListEntry *e = l ? static_cast<CbListEntry *>(cb_alloc(sizeof(CbListEntry))) : nullptr;
    if (!e) {
        zq_Messaging_RaiseApi(resolve(object), "", 0, 0, MSG_INSUFFICIENTMEMORY, oomValue);
        return kCodeFailed;
    }
    e->fn = fn;
    e->data = data;
    e->priority = priority;
    int visible;
    {
        HeaderLock g(object);
        CbListEntry *at = &l->heads[head];
        while (at->next && at->next->priority >= priority) at = at->next;
        e->next = at->next;
        __atomic_store_n(&at->next, e, __ATOMIC_RELEASE);
        visible = cbcore_user_visible(object);
    }
    if (report && visible) cbfire_ge_callback_added(zq_ge(), report_object(object), name, fn, data);
    return 0;
}

int cbcore_head_remove(void *object, int head, void *fn, void *data, const char *name, int report,
                       int reverseReports) {
    CbLists *l = cbcore_lists(object, 0);
    if (!l) return 0;
    CbListEntry *removed = nullptr;  // in the reverse of list order
    int visible;
    {
        HeaderLock g(object);
        CbListEntry *at = &l->heads[head];
        while (at->next) {
            CbListEntry *e = at->next;
            if ((!fn || e->fn == fn) && (!data || e->data == data)) {
                __atomic_store_n(&at->next, e->next, __ATOMIC_RELEASE);
                e->next = removed;
                removed = e;
            } else {
                at = e;
            }
        }
        visible = cbcore_user_visible(object);
    }
    if (!reverseReports) {
        CbListEntry *inOrder = nullptr;
        while (removed) {
            CbListEntry *e = removed;
            removed = e->next;
            e->next = inOrder;
            inOrder = e;
        }
        removed = inOrder;
    }
    while (removed) {
        CbListEntry *e = removed;
        removed = e->next;
        if (report && visible) cbfire_ge_callback_removed(zq_ge(), report_object(object), name, e->fn, e->data);
        std::free(e);
    }
    return 0;
}

int cbcore_head_getarray(void *object, int head, void *fnFilter, void *dataFilter, int *count, int size, void **fns,
                         void **datas, int *priorities) {
    CbLists *l = cbcore_lists(object, 0);
    int n = 0;
    if (l) {
        HeaderLock g(object);
        for (CbListEntry *e = l->heads[head].next; e; e = e->next) {
            if ((fnFilter && e->fn != fnFilter) || (dataFilter && e->data != dataFilter)) continue;
            if (n < size) {
                if (fns) fns[n] = e->fn;
                if (datas) datas[n] = e->data;
                if (priorities) priorities[n] = e->priority;
            }
            ++n;
        }
    }
    if (count) *count = n;
    return 0;
}

// ---- the family interface ----------------------------------------------------------------------------
namespace {
// The global environment does not report changes of its own callback_added
// and callback_removed lists.
int reports_changes(void *object, int kind) {
    return kind_of(object) == kObjGlobalEnv && (kind == 0 || kind == 1) ? 0 : 1;
}
}  // namespace

int cbcore_set(void *object, int kind, void *fn, void *data) {
    int head = cbcore_head_index(object, kind);
    if (head < 0) return kCodeFailed;
    return cbcore_head_set(object, head, fn, data, cbcore_kind_name(object, kind), reports_changes(object, kind));
}

int cbcore_get(void *object, int kind, void **fn, void **data) {
    int head = cbcore_head_index(object, kind);
    if (head < 0) return kCodeFailed;
    CbLists *l = cbcore_lists(object, 0);
    void *f = nullptr, *d = nullptr;
    if (l) {
        HeaderLock g(object);
        f = l->heads[head].fn;
        d = l->heads[head].data;
    }
    if (fn) *fn = f;
    if (data) *data = d;
    return 0;
}

int cbcore_add(void *object, int kind, void *fn, void *data, int priority) {
    int head = cbcore_head_index(object, kind);
    if (head < 0) return kCodeFailed;
    return cbcore_head_add(object, head, fn, data, priority, cbcore_kind_name(object, kind),
                           reports_changes(object, kind), kEntryOomValue);
}

int cbcore_remove(void *object, int kind, void *fn, void *data) {
    int head = cbcore_head_index(object, kind);
    if (head < 0) return kCodeFailed;
    return cbcore_head_remove(object, head, fn, data, cbcore_kind_name(object, kind), reports_changes(object, kind),
                              0);
}

int cbcore_getarray(void *object, int kind, void *fnFilter, void *dataFilter, int *count, int size, void **fns,
                    void **datas, int *priorities) {
    int head = cbcore_head_index(object, kind);
    if (head < 0) return kCodeFailed;
    return cbcore_head_getarray(object, head, fnFilter, dataFilter, count, size, fns, datas, priorities);
}

// ---- generic named callbacks ---------------------------------------------------------------------------
namespace {
int generic_slot(const char *kindName) {
    if (!kindName) return -1;
    for (int k = 0; k < kCbProbKindCount; ++k)
        if (strcasecmp(cb_kind_descriptor(k)->name, kindName) == 0) return cb_kind_descriptor(k)->slot;
    return -1;
}
}  // namespace

int cbcore_set_generic(QLVOprob prob, const char *kindName, CbGenericFn fn, void *data) {
    int slot = generic_slot(kindName);
    CbLists *l = slot >= 0 ? cbcore_lists(prob, 1) : nullptr;
    if (!l) return kCodeFailed;
    HeaderLock g(prob);
    l->generic[slot].data = fn ? data : nullptr;
    __atomic_store_n(&l->generic[slot].fn, fn, __ATOMIC_RELEASE);
    return 0;
}

int cbcore_get_generic(QLVOprob prob, const char *kindName, CbGenericFn *fn, void **data) {
    int slot = generic_slot(kindName);
    if (slot < 0) return kCodeFailed;
    CbLists *l = cbcore_lists(prob, 0);
    HeaderLock g(prob);
    if (fn) *fn = l ? l->generic[slot].fn : nullptr;
    if (data) *data = l ? l->generic[slot].data : nullptr;
    return 0;
}

// ---- snapshot ---------------------------------------------------------------------------------------------
void cbcore_snapshot(void *object, int head, int slot, void **genericData, CbSnapshot *out) {
    out->count = 0;
    out->failed = 0;
    out->pairs = &out->local;
    CbLists *l = cbcore_lists(object, 0);
    if (!l) return;
    HeaderLock g(object);
    const CbListEntry &h = l->heads[head];
    int n = h.fn ? 1 : 0;
    for (const CbListEntry *e = h.next; e; e = e->next) ++n;
    if (genericData && slot >= 0) *genericData = l->generic[slot].data;
    if (n == 1) {
        const CbListEntry &one = h.fn ? h : *h.next;
        out->local = {one.fn, one.data};
        out->count = 1;
        return;
    }
    if (n == 0) return;
    CbPair *pairs = static_cast<CbPair *>(cb_alloc(sizeof(CbPair) * static_cast<size_t>(n)));
    if (!pairs) {
        out->failed = 1;
        return;
    }
    int i = 0;
    if (h.fn) pairs[i++] = {h.fn, h.data};
    for (const CbListEntry *e = h.next; e; e = e->next) pairs[i++] = {e->fn, e->data};
    out->pairs = pairs;
    out->count = n;
}

// ---- whole blocks ---------------------------------------------------------------------------------------------
int cb_prob_remove_all(QLVOprob prob) {
    CbLists *l = cbcore_lists(prob, 0);
    if (!l) return 0;
    int rc = 0;
    for (int k = -1; k < kCbProbKindCount; ++k) {
        int head = cbcore_head_index(prob, k);
        rc |= cbcore_head_set(prob, head, nullptr, nullptr, cbcore_kind_name(prob, k), 1);
        rc |= cbcore_head_remove(prob, head, nullptr, nullptr, cbcore_kind_name(prob, k), 1, 0);
    }
    for (int e = 0; e < kCbEventCount; ++e) {
        int head = kCbHeadFirstEvent + e;
        rc |= cbcore_head_set(prob, head, nullptr, nullptr, nullptr, 0);
        rc |= cbcore_head_remove(prob, head, nullptr, nullptr, cb_event_name(e + 1), 1, 1);
    }
    HeaderLock g(prob);
    for (CbGenericSlot &s : l->generic) s = CbGenericSlot{};
    return rc;
}

int QLVOcopycallbacks_internal(QLVOprob dest, QLVOprob src) {
    if (dest == src) return 0;  // a copy onto itself keeps the callbacks
    int rc = cb_prob_remove_all(dest);
    CbLists *from = cbcore_lists(src, 0);
    if (!from) return rc;
    for (int head = 0; head < kCbHeadCount; ++head) {
        const bool event = head >= kCbHeadFirstEvent;
        const char *name = event ? cb_event_name(head - kCbHeadFirstEvent + 1) : cbcore_kind_name(dest, head - 1);
        // The head is copied as the head, the added entries with their priorities.
        void *hf, *hd;
        {
            HeaderLock g(src);
            hf = from->heads[head].fn;
            hd = from->heads[head].data;
        }
        if (hf) rc |= cbcore_head_set(dest, head, hf, hd, name, !event);
        int n = 0;
        cbcore_head_getarray(src, head, nullptr, nullptr, &n, 0, nullptr, nullptr, nullptr);
        if (n == 0) continue;
        void **fns = static_cast<void **>(std::malloc(sizeof(void *) * 2 * n));
        int *pr = static_cast<int *>(std::malloc(sizeof(int) * n));
        if (!fns || !pr) {
            std::free(fns);
            std::free(pr);
            zq_Messaging_RaiseApi(dest, "", 0, 0, MSG_INSUFFICIENTMEMORY, kEntryOomValue);
            return kCodeFailed;
        }
        int got = 0;
        cbcore_head_getarray(src, head, nullptr, nullptr, &got, n, fns, fns + n, pr);
        if (got > n) got = n;
        for (int i = 0; i < got && rc == 0; ++i)
            rc |= cbcore_head_add(dest, head, fns[i], fns[n + i], pr[i], name, !event, kEntryOomValue);
        std::free(fns);
        std::free(pr);
    }
    CbLists *to = cbcore_lists(dest, 1);
    if (to) {
        HeaderLock g(src);
        for (int k = 0; k < kCbProbKindCount; ++k) to->generic[k] = from->generic[k];
    }
    return rc;
}

void cbcore_ge_released() {
    for (CbListEntry &h : g_geLists.heads) {
        while (h.next) {
            CbListEntry *e = h.next;
            h.next = e->next;
            std::free(e);
        }
        h = CbListEntry{};
    }
}

void cbcore_object_released(void *object) {
    CbLists *l = nullptr;
    {
        std::lock_guard<std::mutex> g(g_registryLock);
        if (!g_registry) return;
        auto it = g_registry->find(object);
        if (it == g_registry->end()) return;
        l = it->second;
        g_registry->erase(it);
    }
    for (CbListEntry &h : l->heads)
        while (h.next) {
            CbListEntry *e = h.next;
            h.next = e->next;
            std::free(e);
        }
    std::free(l);
}

// ---- the problem's callback state: made with the problem, freed with it ----------------------
// The generic-callback state proper (shared between a problem and its copies)
// only counts its users; the lists themselves are per problem.
struct CbbsGenericState {
    int32_t users;
};

namespace {
void free_prob_lists(QLVOprob prob) {
    CbLists *l = prob->cb.lists;
    if (!l) return;
    prob->cb.lists = nullptr;
    for (CbListEntry &h : l->heads)
        while (h.next) {
            CbListEntry *e = h.next;
            h.next = e->next;
            std::free(e);
        }
    std::free(l);
}
}  // namespace

namespace {
void drop_generic_state(QLVOprob prob) {
    CbbsGenericState *s = prob->cbbs;
    prob->cbbs = nullptr;
    prob->cbbsOwned = 0;
    if (s && __atomic_sub_fetch(&s->users, 1, __ATOMIC_ACQ_REL) == 0) std::free(s);
}
}  // namespace

// Attaches the problem's callback state: its own lists (kept when it has them
// already) and the generic-callback state, shared with `source` when given.
int cbbs_generic_state_attach(QLVOprob prob, QLVOprob source) {
    drop_generic_state(prob);
    cb_message_install_hook(prob);
    if (standins_take_failure("genericcallbacks") || !cbcore_lists(prob, 1)) return 1;
    if (source && source->cbbs) {
        prob->cbbs = source->cbbs;
        __atomic_add_fetch(&prob->cbbs->users, 1, __ATOMIC_ACQ_REL);
        return 0;
    }
    prob->cbbs = static_cast<CbbsGenericState *>(cb_alloc(sizeof(CbbsGenericState)));
    if (!prob->cbbs) return 1;
    prob->cbbs->users = 1;
    prob->cbbsOwned = 1;
    return 0;
}

// Called when the problem is destroyed: frees its lists and its share of the
// generic-callback state.
void cbbs_generic_state_release(QLVOprob prob) {
    drop_generic_state(prob);
    free_prob_lists(prob);
}

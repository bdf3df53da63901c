// cbfire: the firing engine shared by every typed callback kind, as templates
// instantiated once per kind signature by cbkinds.cpp and events.cpp.
// cb_fire<K> runs one firing of problem kind K: snapshot of the list under the
// object-header mutex, the generic named callback in its own bracket, then the
// head and added callbacks in one bracket, each call either direct (with the
// problem marked as in use by a callback) or posted to the problem's callback
// queue. Reference arguments are shared by every callback of a firing.
// Owns: the snapshot array of a firing (freed before it returns).
#pragma once
#include <cstdio>
#include <tuple>
#include <utility>
#include <type_traits>

#include "callback/cbbracket.h"
#include "callback/cbcore.h"
#include "callback/cbkinds.h"
#include "callback/cbqueue.h"
#include "core/objheader.h"
#include "core/problem.h"
#include "core/runtime_assert.h"
#include "msg/messaging.h"

// One generic parameter of a kind: name, type code, array type name (code 2).
struct CbGenericParam {
    const char *name;
    int code;
    const char *arrayType;
};
// Generic parameters of problem kind K (count in *n).
const CbGenericParam *cb_generic_params(int kind, int *n);

// Texts of the message kind, which cannot report through the message system.
constexpr const char *kCbMsgNoMemoryText = "Insufficient memory to fire callback!\n";
constexpr const char *kCbMsgQueueText = "BRAE Quelvoout of memory: Failed to queue callback.\n";
constexpr int kCbSnapshotOomValue = 0;  // value of message 14 when a snapshot fails

template <class... A>
struct CbPacked {
    int32_t id;
    int32_t size;
    QLVOprob prob;
    void *data;
    std::tuple<A...> args;
};

// A problem handed to the callback besides the firing one (mipthread's
// worker), which is marked as in use as well; null for every other kind.
template <class... A>
QLVOprob cb_second_problem(A... args) {
    if constexpr (sizeof...(A) == 1 && (std::is_same_v<A, QLVOprob> && ...))
        return (args, ...);
    else
        return nullptr;
}

// The branch objects of a chgbranchobject call: obranch, and the object the
// slot holds when both the slot and the object are not null.
inline std::pair<QLVOobjectheader *, QLVOobjectheader *> cb_branch_objects(void *obranch, void **slot) {
    return {static_cast<QLVOobjectheader *>(obranch), slot && *slot ? static_cast<QLVOobjectheader *>(*slot) : nullptr};
}

// Direct call of one callback, the problem marked as in use by a callback.
template <class R, class... A>
int cb_direct_call(QLVOprob prob, void *fn, void *data, A... args) {
    ObjectRef ref{}, ref2{};
    ref.kind = kRefCallback;
    ref2.kind = kRefCallback;
    zq_ObjectHeader_AddRef(&prob->header, &ref);
    QLVOprob second = cb_second_problem(args...);
    if (second == prob) second = nullptr;
    if (second) zq_ObjectHeader_AddRef(&second->header, &ref2);
    // chgbranchobject: the temporary branch object and the one in the slot
    // at this moment are marked as in use too.
    ObjectRef refBranch{}, refSlot{};
    refBranch.kind = kRefCallback;
    refSlot.kind = kRefCallback;
    QLVOobjectheader *branch = nullptr, *slot = nullptr;
    if constexpr (std::is_same_v<std::tuple<A...>, std::tuple<void *, void **>>) {
        std::tie(branch, slot) = cb_branch_objects(args...);
        if (branch) zq_ObjectHeader_AddRef(branch, &refBranch);
        if (slot) zq_ObjectHeader_AddRef(slot, &refSlot);
    }
    int result = 0;
    using Fn = R (*)(QLVOprob, void *, A...);
    if constexpr (std::is_void_v<R>)
        reinterpret_cast<Fn>(fn)(prob, data, args...);
    else
        result = reinterpret_cast<Fn>(fn)(prob, data, args...);
    if (slot) zq_ObjectHeader_RemoveRef(slot, &refSlot);
    if (branch) zq_ObjectHeader_RemoveRef(branch, &refBranch);
    if (second) zq_ObjectHeader_RemoveRef(&second->header, &ref2);
    zq_ObjectHeader_RemoveRef(&prob->header, &ref);
    return result;
}

// Invocation routine of a queued item (runs on the serving thread).
template <class R, class... A>
int cb_run_item(CbQueueItem *item) {
    auto *rec = static_cast<CbPacked<A...> *>(item->args);
    return std::apply([&](A... a) { return cb_direct_call<R, A...>(rec->prob, item->function, rec->data, a...); },
                      rec->args);
}

inline void cb_queue_failed(bool messageKind) {
    if (messageKind) {
        std::fputs(kCbMsgQueueText, stderr);
        return;
    }
    runtime_assert_set_location("cb_implementation", __LINE__);
    runtime_assert_warning(nullptr, "Failed to queue callback.");
}

// One call of a (function, user data) pair: queued or direct.
template <class R, class... A>
int cb_call_one(const CbKindDescriptor &d, bool messageKind, CbQueue *q, QLVOprob prob, void *fn, void *data,
                A... args) {
    if (q && !cbq_IsServingThread(q)) {
        CbPacked<A...> rec{d.functionId, static_cast<int32_t>(sizeof(CbPacked<A...>)), prob, data, {args...}};
        CbQueueItem item{};
        item.kind = d.functionId;
        item.function = fn;
        item.reportFlag = static_cast<uint32_t>(prob->cb.recordFlag);
        item.args = &rec;
        item.run = &cb_run_item<R, A...>;
        // The posting thread runs the interface calls that the callback hands
        // back: it is marked as inside the callback while it waits.
        ObjectRef ref{};
        ref.kind = kRefCallback;
        zq_ObjectHeader_AddRef(&prob->header, &ref);
        const int failed = cbq_PostAndWait(q, &item);
        zq_ObjectHeader_RemoveRef(&prob->header, &ref);
        if (failed) {
            cb_queue_failed(messageKind);
            return 0;
        }
        return item.result;
    }
    return cb_direct_call<R, A...>(prob, fn, data, args...);
}

// Value reference of one generic argument: the argument itself for references
// and arrays, the address of the local copy for values.
template <class T>
void *cb_generic_ref(T &copy, int code) {
    if constexpr (std::is_pointer_v<T>) {
        if (!(code & kCbArgValue)) return const_cast<void *>(static_cast<const void *>(copy));
    }
    return static_cast<void *>(&copy);
}

// Generic adapter of problem kind K: stands in the place of a user function.
template <int K, class R, class... A>
R cb_generic_adapter(QLVOprob prob, void *, A... args) {
    const CbKindDescriptor *d = cb_kind_descriptor(K);
    CbLists *l = cbcore_prob_lists(prob);
    CbGenericFn fn = l ? __atomic_load_n(&l->generic[d->slot].fn, __ATOMIC_ACQUIRE) : nullptr;
    if (!fn) return R(0);
    int n = 0;
    const CbGenericParam *params = cb_generic_params(K, &n);
    std::tuple<A...> copies{args...};
    const char *names[sizeof...(A) + 1] = {};
    int codes[sizeof...(A) + 1] = {};
    void *values[sizeof...(A) + 1] = {};
    [&]<size_t... I>(std::index_sequence<I...>) {
        ((names[I] = params[I].name, codes[I] = params[I].code,
          values[I] = cb_generic_ref(std::get<I>(copies), params[I].code)),
         ...);
    }(std::index_sequence_for<A...>{});
    for (int i = 0; i < n; ++i)
        if (codes[i] == kCbArgRef) {
            runtime_assert_set_location("cb_implementation", __LINE__);
            runtime_assert_warning(nullptr,
                                   "Generic callbacks do not know how to handle argument of type %s "
                                   "(flags==iArgTypes_UNSET) - you will not be able to access the value of "
                                   "parameter %s from within generic callback",
                                   params[i].arrayType, params[i].name);
        }
    void *data = l->generic[d->slot].data;
    int r = fn(prob, d->name, names, codes, values, n, data);
    if constexpr (std::is_void_v<R>) {
        (void)r;
        return;
    } else {
        return r;
    }
}

// One firing of problem kind K. `lists`: the problem whose lists, queue and
// generic slot are used and which the callbacks receive; `bracket`: the
// problem whose bracket is opened (the worker problem for mipthread).
template <int K, class R, class... A>
R cb_fire(QLVOprob lists, QLVOprob bracket, A... args) {
    const CbKindDescriptor &d = *cb_kind_descriptor(K);
    constexpr bool messageKind = K == CBK_message;
    if constexpr (K == CBK_mipthread) {
        // Fired with the master problem; the bracket is the worker's.
        QLVOprob worker = std::get<0>(std::tuple<A...>{args...});
        if (worker) bracket = worker;
    }
    CbLists *l = cbcore_prob_lists(lists);
    if (!l) return R(0);
    const CbListEntry &h = l->heads[d.head];
    const bool generic = __atomic_load_n(&l->generic[d.slot].fn, __ATOMIC_ACQUIRE) != nullptr;
    if (!__atomic_load_n(&h.fn, __ATOMIC_ACQUIRE) && !__atomic_load_n(&h.next, __ATOMIC_ACQUIRE) && !generic)
        return R(0);
    CbQueue *q = static_cast<CbQueue *>(__atomic_load_n(&lists->header.callbackQueue, __ATOMIC_ACQUIRE));
    CbSnapshot s;
    void *genericData = nullptr;
    cbcore_snapshot(lists, d.head, d.slot, &genericData, &s);
    if (s.failed) {
        if (messageKind)
            std::fputs(kCbMsgNoMemoryText, stderr);
        else
            zq_Messaging_RaiseApi(lists, "", 0, 0, MSG_INSUFFICIENTMEMORY, kCbSnapshotOomValue);
    }
    int result = 0;
    if (generic) {
        CallbackBracketState st;
        callback_enter(bracket, &d, d.contextFlags, &st);
        cb_generic_begin(bracket, d.name);
        void *adapter = reinterpret_cast<void *>(&cb_generic_adapter<K, R, A...>);
        if (cb_call_one<R, A...>(d, messageKind, q, lists, adapter, genericData, args...)) result = 1;
        cb_generic_end(bracket, d.name);
        callback_leave(bracket, &d, &st);
    }
    if (s.count > 0) {
        CallbackBracketState st;
        callback_enter(bracket, &d, d.contextFlags, &st);
        const CbPair *pairs = s.count == 1 ? &s.local : s.pairs;
        for (int i = 0; i < s.count; ++i)
            if (cb_call_one<R, A...>(d, messageKind, q, lists, pairs[i].fn, pairs[i].data, args...)) result = 1;
        callback_leave(bracket, &d, &st);
        cbcore_snapshot_free(&s);
    }
    if constexpr (std::is_void_v<R>) {
        (void)result;
        return;
    } else {
        return result;
    }
}

// cbmessage: message callbacks: the hook through which the message system
// hands every output line of a problem to its message callbacks, the relay of
// working copies to their parent, the message handlers of every object, and
// save, restore and re-installation of a problem's message callbacks.
// Callers: the message system (hooks), infeasibility repair and sub-solves.
// Owns: saved callback blocks while a holder keeps them.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "callback/cbfire.h"
#include "callback/cbkinds.h"
#include "core/ge_manager.h"

namespace {
constexpr int kLastObjectKind = 8;  // object kinds 0..8 carry callback lists

// The message system's hook: 1 when the problem has message callbacks (then fired).
int message_hook(void *problem, const char *text, int length, int mode) {
    QLVOprob p = static_cast<QLVOprob>(problem);
    CbLists *l = cbcore_prob_lists(p);
    if (!l) return 0;
    const CbKindDescriptor *d = cb_kind_descriptor(CBK_message);
    if (!__atomic_load_n(&l->heads[d->head].fn, __ATOMIC_ACQUIRE) &&
        !__atomic_load_n(&l->heads[d->head].next, __ATOMIC_ACQUIRE) &&
        !__atomic_load_n(&l->generic[d->slot].fn, __ATOMIC_ACQUIRE))
        return 0;
    if (mode == -1)
        fire_cb_message(p, nullptr, 0, -1);
    else
        fire_cb_message(p, text, length, mode);
    return 1;
}

const CbKindDescriptor kMsgHandlerKind = {"msghandler", "MsgHandler", 1, 740, 2, 1, kCbHeadMsgHandler, -1,
                                          "FCXT_LOGGING_CALLBACK", 0};

void free_lists(CbLists *l) {
    if (!l) return;
    for (CbListEntry &h : l->heads)
        while (h.next) {
            CbListEntry *e = h.next;
            h.next = e->next;
            std::free(e);
        }
    std::free(l);
}
}  // namespace

void cb_message_install_hook(QLVOprob prob) {
    prob->ms.hooks.fireMessageCallbacks = &message_hook;
}

void cb_relay_message_to_parent(QLVOprob, void *parent, const char *msg, int len, int msgtype) {
    if (parent) fire_cb_message(static_cast<QLVOprob>(parent), msg, len, msgtype);
}

int cb_object_has_msghandler(void *object) {
    QLVOobjectheader *h = object ? static_cast<QLVOobjectheader *>(object) : &zq_ge()->header;
    if (h->msg.kind < 0 || h->msg.kind > kLastObjectKind) {
        runtime_assert_set_location("callback", __LINE__);
        runtime_assert_warning(nullptr, "Unknown object type!");
        return 0;
    }
    CbLists *l = cbcore_lists(h, 0);
    if (!l) return 0;
    return l->heads[kCbHeadMsgHandler].fn || l->heads[kCbHeadMsgHandler].next ? 1 : 0;
}

int cbfire_msghandler(void *object, void *threadId, const char *msg, int msgtype, int code) {
    QLVOobjectheader *h = object ? static_cast<QLVOobjectheader *>(object) : &zq_ge()->header;
    if (h->msg.kind < 0 || h->msg.kind > kLastObjectKind) {
        runtime_assert_set_location("callback", __LINE__);
        runtime_assert_warning(nullptr, "Unknown QLVOobject type %d", h->msg.kind);
        return 0;
    }
    CbLists *l = cbcore_lists(h, 0);
    if (!l || (!__atomic_load_n(&l->heads[0].fn, __ATOMIC_ACQUIRE) &&
               !__atomic_load_n(&l->heads[0].next, __ATOMIC_ACQUIRE)))
        return 0;
    CbSnapshot s;
    cbcore_snapshot(h, kCbHeadMsgHandler, -1, nullptr, &s);
    if (s.failed) {
        std::fputs(kCbMsgNoMemoryText, stderr);
        return 0;
    }
    int result = 0;
    CallbackBracketState st;
    callback_enter(h, &kMsgHandlerKind, 0, &st);
    const CbPair *pairs = s.count == 1 ? &s.local : s.pairs;
    for (int i = 0; i < s.count; ++i) {
        ObjectRef ref{};
        ref.kind = kRefCallback;
        zq_ObjectHeader_AddRef(h, &ref);
        if (reinterpret_cast<QLVOcbfn_msghandler>(pairs[i].fn)(h, pairs[i].data, threadId, msg, msgtype, code))
            result = 1;
        zq_ObjectHeader_RemoveRef(h, &ref);
    }
    callback_leave(h, &kMsgHandlerKind, &st);
    cbcore_snapshot_free(&s);
    return result;
}

int cb_prob_save_and_clear(QLVOprob prob, CbSavedBlock *holder) {
    holder->prob = prob;
    holder->lists = nullptr;
    CbLists *l = cbcore_lists(prob, 1);
    CbLists *saved = l ? static_cast<CbLists *>(std::calloc(1, sizeof(CbLists))) : nullptr;
    if (!saved) return 32;
    // The lists move to the holder; the generic slots stay with the problem.
    ObjectRef ref{};
    zq_ObjectHeader_Enter(&prob->header, &ref);
    std::memcpy(saved->heads, l->heads, sizeof l->heads);
    std::memset(static_cast<void *>(l->heads), 0, sizeof l->heads);
    zq_ObjectHeader_Leave(&ref);
    holder->lists = saved;
    return 0;
}

int cb_prob_restore(QLVOprob prob, CbSavedBlock *holder) {
    // Callbacks registered meanwhile are removed (and reported) first.
    CbLists *l = cbcore_lists(prob, 1);
    int rc = 0;
    if (l) {
        CbGenericSlot generic[kCbProbKindCount];
        std::memcpy(generic, l->generic, sizeof generic);
        rc = cb_prob_remove_all(prob);
        std::memcpy(l->generic, generic, sizeof generic);
    }
    if (!l || !holder->lists) return rc;
    ObjectRef ref{};
    zq_ObjectHeader_Enter(&prob->header, &ref);
    std::memcpy(l->heads, holder->lists->heads, sizeof l->heads);
    zq_ObjectHeader_Leave(&ref);
    std::free(holder->lists);
    holder->lists = nullptr;
    return rc;
}

int cb_prob_reinstall_message_callbacks(QLVOprob prob, const CbSavedBlock *saved) {
    if (!saved || !saved->lists) return 0;
    int rc = 0;
    const int heads[2] = {cb_kind_descriptor(CBK_message)->head, kCbHeadMsgHandler};
    const char *names[2] = {"message", "msghandler"};
    for (int i = 0; i < 2; ++i) {
        const CbListEntry &h = saved->lists->heads[heads[i]];
        if (h.fn) rc |= cbcore_head_set(prob, heads[i], h.fn, h.data, names[i], 1);
        for (const CbListEntry *e = h.next; e; e = e->next)
            rc |= cbcore_head_add(prob, heads[i], e->fn, e->data, e->priority, names[i], 1, -1);
    }
    return rc;
}

// Frees the lists a holder keeps (a block that is never restored).
void cb_saved_block_free(CbSavedBlock *holder) {
    free_lists(holder->lists);
    holder->lists = nullptr;
}

// messagingtools: the messaging administration, its filters and the dispatch
// (see messagingtools.h).
//
// Records of each kind live in a deque (addresses never move) and are reused
// once free, so a program that creates and destroys many objects reaches a
// steady state without allocation; memory goes back when the administration is
// destroyed with its last node. A node's chain (the sets a message meets from
// the node up to the root, each once, the nearest first) is walked directly on
// the tree at dispatch time. Everything below runs under the administration's
// recursive tracked mutex except the listener calls of a dispatch; the
// thread-sync singleton must be up before the first node is made.
#include "msg/messagingtools.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

#include "ds/idset.h"
#include "msg/roriv4e.h"
#include "port/thread_id.h"
#include "sync/threadsync.h"

namespace {
constexpr int kSlotCount = 4;  // filter slots of a listener set
constexpr const char *kSourceName = "messagingtools";  // source name in mutex records
constexpr int kFilterIdCapacity = 64;  // first id capacity of a filter's sets (they grow on demand)
}

// A filter owns its two id sets; resetting a record (take) releases them.
struct MsgFilter {
    zq_IdSet *types = nullptr;    // held-back message types (null: none yet)
    zq_IdSet *numbers = nullptr;  // held-back printed numbers
    int index = 0;
    int refs = 0;  // 0: free record
    MsgFilter() = default;
    MsgFilter(const MsgFilter &) = delete;
    MsgFilter &operator=(MsgFilter &&o) noexcept {
        std::swap(types, o.types);
        std::swap(numbers, o.numbers);
        index = o.index;
        refs = o.refs;
        return *this;
    }
    ~MsgFilter() {
        zq_IdSet_Destroy(&types);
        zq_IdSet_Destroy(&numbers);
    }
};

struct MsgListener {
    MsgListenerFn fn;
    void *userData;
    int lastType;
    int lastNumber;
    int repeat;
    int index;
    int refs;  // 0: free record
};

struct MsgListenerEntry {
    MsgFilter *filter;
    MsgListener *listener;
    int privateOwner;  // own index of the private set that owns it; 0 shared
    int index;
    int refs;  // sets holding it; 0: free record
};

struct MsgListenerSet {
    MsgFilter *slot[kSlotCount];
    MsgListenerEntry *entries[kMsgMaxListeners];
    int count;
    int privateOwner;  // own index of the node that owns it privately; 0 shared
    int dense;         // 1, 2, ... over the referenced sets in table order; 0 for free sets
    int index;
    int refs;  // nodes whose own set it is; 0: free record
};

// A node of the chain trie: a path from a chain node up to the trie root is the
// sequence of sets that a message meets.
struct MsgChainNode {
    MsgListenerSet *set;  // the key; null only for the trie root
    MsgChainNode *parent;
    MsgChainNode *firstChild;
    MsgChainNode *prev;
    MsgChainNode *next;
    int refs;  // 0 free, -1 inner node where no node's chain ends, else nodes whose chain ends here
    int index;
};

struct MsgNode {
    MessagingAdmin *admin;
    MsgNode *parent;
    MsgNode *firstChild;
    MsgNode *prev;
    MsgNode *next;
    MsgChainNode *chain;  // effective chain, or null when no set lies on the way to the root
    MsgListenerSet *set;
    int inUse;
    int index;
    const char *file;
    int line;
};

namespace {
struct DispatchSlot {
    int inUse = 0;
    TkText *text = nullptr;
    std::vector<std::pair<MsgListenerFn, void *>> served;
    std::vector<std::pair<MsgListenerSet *, bool>> chain;  // sets of the walk, kept between dispatches
};

struct DispatchFrame {
    DispatchFrame *outer;
    int number;
    MsgListenerFn fn;  // listener being called now, or null
    void *userData;
};

// Per-thread dispatch record: nesting depth and the innermost running frame.
thread_local int tl_depth = 0;
thread_local DispatchFrame *tl_head = nullptr;
}  // namespace

// The administration's tracked mutex "Mu_StateUpdate" (recursive, with lock-depth
// counting), in the shape std::lock_guard expects.
struct AdminMutex {
    zq_ThreadSync01_Mutex *m = nullptr;
    void lock() { zq_ThreadSync01_Mutex_Lock01(m, kSourceName, __LINE__); }
    void unlock() { zq_ThreadSync01_Mutex_Unlock(m, kSourceName, __LINE__); }
};

struct MessagingAdmin {
    AdminMutex mutex;
    MsgNode *root = nullptr;
    MsgFilter *adminFilter = nullptr;
    uint64_t generation = 0;
    std::deque<MsgFilter> filters;
    std::deque<MsgListener> listeners;
    std::deque<MsgListenerEntry> entries;
    std::deque<MsgListenerSet> sets;
    std::deque<MsgNode> nodes;
    std::deque<MsgChainNode> chainNodes;
    MsgChainNode chainRoot{};             // the trie root, with no set
    std::vector<MsgNode *> marks;         // by dense set number: the node whose set marked it
    std::vector<MsgNode *> path;          // nodes of the ordered part of a chain being built
    bool renumberPending = false;         // dense numbers are recomputed before the next build
    uint64_t fullPending = 0;             // chains need a full rebuild
    uint64_t inheritPending = 0;          // chains need only the inheritance pass
    int liveFilters = 0, liveListeners = 0, liveEntries = 0, liveSets = 0, liveNodes = 0, liveChainNodes = 0;
    std::vector<DispatchSlot *> slots;
    int slotsInUse = 0;
};

namespace {

using Lock = std::lock_guard<AdminMutex>;

void bump(uint64_t &counter) {
    if (++counter == 0) counter = 1;
}
// A change of the tree or of which set a node holds: chains need a full rebuild.
void changed_full(MessagingAdmin *a) {
    ++a->generation;
    bump(a->fullPending);
}

// Takes a free record (refs or inUse 0) or appends a zeroed one.
template <class T, class FreeTest>
T *take(std::deque<T> &pool, int live, FreeTest is_free) {
    if (live < static_cast<int>(pool.size())) {
        for (size_t i = 0; i < pool.size(); ++i)
            if (is_free(pool[i])) {
                int index = static_cast<int>(i) + 1;
                pool[i] = T{};
                pool[i].index = index;
                return &pool[i];
            }
    }
    pool.emplace_back();
    pool.back() = T{};
    pool.back().index = static_cast<int>(pool.size());
    return &pool.back();
}

// ---- filters -------------------------------------------------------------------

bool filter_matches(const MsgFilter *f, int type, int number) {
    if (!f) return false;
    return (type >= 1 && zq_IdSet_Contains(f->types, type)) || (number >= 1 && zq_IdSet_Contains(f->numbers, number));
}

bool filter_holds(const MsgFilter *f, int which, int value) {
    if (!f || value < 1) return false;
    return zq_IdSet_Contains(which == kFilterTypes ? f->types : f->numbers, value) != 0;
}

void filter_release(MessagingAdmin *a, MsgFilter **ref) {
    MsgFilter *f = *ref;
    *ref = nullptr;
    if (!f) return;
    if (--f->refs == 0) {
        zq_IdSet_ClearAll(f->types);
        zq_IdSet_ClearAll(f->numbers);
        --a->liveFilters;
    }
}

// The record's two id sets, made when missing. 0, or 1 when memory runs out.
int filter_sets(MsgFilter *f) {
    if (!f->types && zq_IdSet_Create(&f->types, kFilterIdCapacity) != 0) return 1;
    if (!f->numbers && zq_IdSet_Create(&f->numbers, kFilterIdCapacity) != 0) return 1;
    return 0;
}

// Replaces *ref by the filter with v added to / removed from the chosen set.
// The candidate is built in a free record; an equal live filter is shared
// instead when there is one. 0, or 1 when memory runs out (*ref unchanged).
int filter_change(MessagingAdmin *a, MsgFilter **ref, int add, int which, int value) {
    MsgFilter *old = *ref;
    if ((add != 0) == filter_holds(old, which, value)) return 0;
    MsgFilter *cand = take(a->filters, a->liveFilters, [](const MsgFilter &f) { return f.refs == 0; });
    if (filter_sets(cand) != 0) return 1;
    if (old) {
        if (zq_IdSet_Assign(cand->types, old->types) != 0 || zq_IdSet_Assign(cand->numbers, old->numbers) != 0) return 1;
    } else {
        zq_IdSet_ClearAll(cand->types);
        zq_IdSet_ClearAll(cand->numbers);
    }
    zq_IdSet *chosen = which == kFilterTypes ? cand->types : cand->numbers;
    if (add) {
        if (zq_IdSet_Add(chosen, value) != 0) return 1;
    } else {
        zq_IdSet_Remove(chosen, value);
    }
    if (zq_IdSet_Count(cand->types, nullptr) == 0 && zq_IdSet_Count(cand->numbers, nullptr) == 0) {
        filter_release(a, ref);
        return 0;
    }
    MsgFilter *hit = nullptr;
    for (auto &f : a->filters)
        if (f.refs > 0 && zq_IdSet_Equal(f.types, cand->types) && zq_IdSet_Equal(f.numbers, cand->numbers)) {
            hit = &f;
            break;
        }
    if (!hit) {
        hit = cand;
        ++a->liveFilters;
    }
    ++hit->refs;
    filter_release(a, ref);
    *ref = hit;
    return 0;
}

// ---- listeners and entries ------------------------------------------------------

void listener_release(MessagingAdmin *a, MsgListener *l) {
    if (--l->refs > 0) return;
    MsgListenerFn fn = l->fn;
    void *ud = l->userData;
    int type = l->lastType, number = l->lastNumber, repeat = l->repeat;
    l->fn = nullptr;
    l->userData = nullptr;
    --a->liveListeners;
    if (fn) fn(nullptr, nullptr, nullptr, ud, Mu_ThreadId(), nullptr, type, number, repeat, 0, 1);
}

MsgListener *listener_get(MessagingAdmin *a, MsgListenerFn fn, void *ud) {
    for (auto &l : a->listeners)
        if (l.refs > 0 && l.fn == fn && l.userData == ud) {
            ++l.refs;
            return &l;
        }
    MsgListener *l = take(a->listeners, a->liveListeners, [](const MsgListener &r) { return r.refs == 0; });
    l->fn = fn;
    l->userData = ud;
    l->refs = 1;
    ++a->liveListeners;
    return l;
}

void entry_release(MessagingAdmin *a, MsgListenerEntry *e) {
    if (--e->refs > 0) return;
    filter_release(a, &e->filter);
    MsgListener *l = e->listener;
    e->listener = nullptr;
    e->privateOwner = 0;
    --a->liveEntries;
    if (l) listener_release(a, l);
}

// Shared entry of (fn, ud) (owner 0), or a new private entry of the set `owner`.
MsgListenerEntry *entry_get(MessagingAdmin *a, int owner, MsgListenerFn fn, void *ud) {
    if (owner == 0)
        for (auto &e : a->entries)
            if (e.refs > 0 && e.privateOwner == 0 && e.listener->fn == fn && e.listener->userData == ud) {
                ++e.refs;
                return &e;
            }
    MsgListenerEntry *e = take(a->entries, a->liveEntries, [](const MsgListenerEntry &r) { return r.refs == 0; });
    e->listener = listener_get(a, fn, ud);
    e->privateOwner = owner;
    e->refs = 1;
    ++a->liveEntries;
    return e;
}

// ---- sets ---------------------------------------------------------------------

int set_find(const MsgListenerSet *s, MsgListenerFn fn, void *ud) {
    if (!s) return -1;
    for (int i = 0; i < s->count; ++i)
        if (s->entries[i]->listener->fn == fn && s->entries[i]->listener->userData == ud) return i;
    return -1;
}

bool set_has_filters(const MsgListenerSet *s) {
    for (int i = 0; i < kSlotCount; ++i)
        if (s->slot[i]) return true;
    for (int i = 0; i < s->count; ++i)
        if (s->entries[i]->filter) return true;
    return false;
}

void set_release(MessagingAdmin *a, MsgListenerSet *s) {
    if (--s->refs > 0) return;
    for (int i = 0; i < s->count; ++i) entry_release(a, s->entries[i]);
    for (int i = 0; i < kSlotCount; ++i) filter_release(a, &s->slot[i]);
    s->count = 0;
    s->privateOwner = 0;
    s->dense = 0;
    a->renumberPending = true;
    --a->liveSets;
}

// Node N takes set s (null: none).
void node_give_set(MessagingAdmin *a, MsgNode *n, MsgListenerSet *s) {
    if (s) ++s->refs;
    MsgListenerSet *old = n->set;
    n->set = s;
    if (old) set_release(a, old);
    changed_full(a);
}

// A new copy of N's set (or an empty one), private to N when asked, given to N.
MsgListenerSet *node_copy_set(MessagingAdmin *a, MsgNode *n, bool makePrivate) {
    MsgListenerSet *src = n->set;
    MsgListenerSet *s = take(a->sets, a->liveSets, [](const MsgListenerSet &r) { return r.refs == 0; });
    ++a->liveSets;
    s->dense = a->renumberPending ? 0 : a->liveSets;
    if (src) {
        for (int i = 0; i < kSlotCount; ++i)
            if ((s->slot[i] = src->slot[i])) ++s->slot[i]->refs;
        for (int i = 0; i < src->count; ++i) {
            MsgListenerEntry *e = src->entries[i];
            if (makePrivate) {
                MsgListenerEntry *p = entry_get(a, s->index, e->listener->fn, e->listener->userData);
                if ((p->filter = e->filter)) ++p->filter->refs;
                s->entries[i] = p;
            } else {
                ++e->refs;
                s->entries[i] = e;
            }
        }
        s->count = src->count;
    }
    s->privateOwner = makePrivate ? n->index : 0;
    node_give_set(a, n, s);  // the node's reference is the record's first
    return s;
}

// First shared set whose listeners are exactly `want`.
MsgListenerSet *find_shared_set(MessagingAdmin *a, const std::vector<std::pair<MsgListenerFn, void *>> &want) {
    for (auto &s : a->sets) {
        if (s.refs <= 0 || s.privateOwner != 0 || s.count != static_cast<int>(want.size())) continue;
        bool all = true;
        for (auto &w : want)
            if (set_find(&s, w.first, w.second) < 0) {
                all = false;
                break;
            }
        if (all) return &s;
    }
    return nullptr;
}

std::vector<std::pair<MsgListenerFn, void *>> set_listeners(const MsgListenerSet *s) {
    std::vector<std::pair<MsgListenerFn, void *>> v;
    if (s)
        for (int i = 0; i < s->count; ++i) v.emplace_back(s->entries[i]->listener->fn, s->entries[i]->listener->userData);
    return v;
}

void set_share(MessagingAdmin *a, MsgNode *n) {
    MsgListenerSet *s = n->set;
    if (!s) return;
    if (s->privateOwner && set_has_filters(s)) return;
    if (!s->privateOwner && s->count > 0) return;
    if (s->count == 0) {
        node_give_set(a, n, nullptr);
        return;
    }
    MsgListenerSet *t = find_shared_set(a, set_listeners(s));
    if (t && t != s) {
        node_give_set(a, n, t);
        return;
    }
    s->privateOwner = 0;
    for (int i = 0; i < s->count; ++i) {
        MsgListenerEntry *p = s->entries[i];
        s->entries[i] = entry_get(a, 0, p->listener->fn, p->listener->userData);
        entry_release(a, p);
    }
}

void make_private(MessagingAdmin *a, MsgNode *n) {
    if (n->set && n->set->privateOwner) return;
    node_copy_set(a, n, true);
}

int listener_update_one(MessagingAdmin *a, MsgNode *n, int add, MsgListenerFn fn, void *ud) {
    MsgListenerSet *s = n->set;
    int pos = set_find(s, fn, ud);
    if (add ? pos >= 0 : pos < 0) return 0;
    if (add && s && s->count >= kMsgMaxListeners) return 1;
    if (s && s->privateOwner) {
        if (add) {
            s->entries[s->count++] = entry_get(a, s->index, fn, ud);
            return 0;
        }
        MsgListenerEntry *e = s->entries[pos];
        for (int i = pos + 1; i < s->count; ++i) s->entries[i - 1] = s->entries[i];
        --s->count;
        entry_release(a, e);
        set_share(a, n);
        return 0;
    }
    if (!add && s->count == 1) {
        node_give_set(a, n, nullptr);
        return 0;
    }
    auto want = set_listeners(s);
    if (add)
        want.emplace_back(fn, ud);
    else
        want.erase(want.begin() + pos);
    if (MsgListenerSet *t = find_shared_set(a, want)) {
        node_give_set(a, n, t);
    } else {
        MsgListenerSet *c = node_copy_set(a, n, false);
        if (add) {
            c->entries[c->count++] = entry_get(a, 0, fn, ud);
        } else {
            MsgListenerEntry *e = c->entries[pos];
            for (int i = pos + 1; i < c->count; ++i) c->entries[i - 1] = c->entries[i];
            --c->count;
            entry_release(a, e);
        }
    }
    if (!add) set_share(a, n);
    return 0;
}

void admin_destroy(MessagingAdmin *a) {
    for (DispatchSlot *s : a->slots) {
        tk_text_free(&s->text);
        delete s;
    }
    zq_ThreadSync01_Mutex_Destroy(&a->mutex.m, kSourceName, __LINE__);
    delete a;
}

template <class F>
void for_live_nodes(MessagingAdmin *a, F f) {
    for (auto &n : a->nodes)
        if (n.inUse) f(&n);
}
}  // namespace

uint64_t Mu_ThreadId() {
    thread_local uint64_t id = 0;  // asked once per thread
    if (id == 0) zq_SyncPort_Thread_CurrentId(&id, nullptr);
    return id;
}

MessagingAdmin *Mu_NodeAdmin(const MsgNode *node) { return node ? node->admin : nullptr; }
MsgNode *Mu_NodeParent(const MsgNode *node) { return node ? node->parent : nullptr; }

int Mu_StateUpdate(MsgNode **slot, MsgNode *parent, MsgNode *move, const char *file, int line) {
    *slot = nullptr;
    MessagingAdmin *a = parent ? parent->admin : new (std::nothrow) MessagingAdmin();
    if (!a) return 1;
    if (!parent && (!zq_ThreadSync01_Sglt_IsInitialised() ||
                    zq_ThreadSync01_Sglt_Mutex_CreateCounted(&a->mutex.m, "Mu_StateUpdate", kSourceName, __LINE__) ||
                    !a->mutex.m)) {
        delete a;  // the thread-sync object is not up, or the mutex could not be made
        return 1;
    }
    std::unique_lock<AdminMutex> lock(a->mutex);
    MsgNode *n = take(a->nodes, a->liveNodes, [](const MsgNode &r) { return r.inUse == 0; });
    n->admin = a;
    n->inUse = 1;
    n->file = file;
    n->line = line;
    ++a->liveNodes;
    if (parent) {
        n->parent = parent;
        MsgNode **pp = &parent->firstChild;
        MsgNode *last = nullptr;
        while (*pp) {
            last = *pp;
            pp = &(*pp)->next;
        }
        *pp = n;
        n->prev = last;
    }
    if (move) {
        if (move->prev)
            move->prev->next = move->next;
        else if (move->parent)
            move->parent->firstChild = move->next;
        if (move->next) move->next->prev = move->prev;
        move->prev = move->next = nullptr;
        move->parent = n;
        n->firstChild = move;
        changed_full(a);
    }
    if (!parent) a->root = n;
    if (parent && parent->chain) {
        ++a->generation;
        bump(a->inheritPending);
    }
    *slot = n;
    return 0;
}

int Mu_NodeRelease(MsgNode **slot) {
    MsgNode *n = *slot;
    if (!n) return 0;
    MessagingAdmin *a = n->admin;
    bool destroy;
    {
        Lock lock(a->mutex);
        if (n == a->root && a->liveNodes > 1) return 1;
        n->inUse = 0;
        --a->liveNodes;
        if (n->set) node_give_set(a, n, nullptr);
        MsgNode *parent = n->parent;
        if (n->prev)
            n->prev->next = n->next;
        else if (parent)
            parent->firstChild = n->next;
        if (n->next) n->next->prev = n->prev;
        // Children go, in order, behind the parent's existing children.
        MsgNode *child = n->firstChild;
        while (child) {
            MsgNode *nextChild = child->next;
            child->prev = child->next = nullptr;
            child->parent = parent;
            if (parent) {
                MsgNode **pp = &parent->firstChild;
                MsgNode *last = nullptr;
                while (*pp) {
                    last = *pp;
                    pp = &(*pp)->next;
                }
                *pp = child;
                child->prev = last;
            }
            child = nextChild;
        }
        n->parent = n->firstChild = n->prev = n->next = nullptr;
        n->chain = nullptr;
        if (n == a->root) a->root = nullptr;
        changed_full(a);
        destroy = a->liveNodes == 0;
    }
    if (destroy) {
        filter_release(a, &a->adminFilter);
        admin_destroy(a);
    }
    *slot = nullptr;
    return 0;
}

void Mu_Lock(MsgNode *node) {
    if (node && node->admin) node->admin->mutex.lock();
}
void Mu_Unlock(MsgNode *node) {
    if (node && node->admin) node->admin->mutex.unlock();
}

int Mu_ListenerUpdate(MsgNode *node, int add, int allNodes, MsgListenerFn fn, void *ud, int *status) {
    if (status) *status = 0;
    if (!node || !fn) return 1;
    MessagingAdmin *a = node->admin;
    Lock lock(a->mutex);
    if (allNodes) {
        int rc = 0;
        for_live_nodes(a, [&](MsgNode *n) { rc |= listener_update_one(a, n, 0, fn, ud); });
        return rc;
    }
    return listener_update_one(a, node, add, fn, ud);
}

int Mu_SetGiveOwn(MsgNode *node, int setIndex, int makePrivate, int *status) {
    if (status) *status = 0;
    MessagingAdmin *a = node->admin;
    Lock lock(a->mutex);
    if (makePrivate && node->set && node->set->privateOwner) return 0;
    if (setIndex < 0) {
        node_give_set(a, node, nullptr);
    } else if (setIndex > 0) {
        if (setIndex > static_cast<int>(a->sets.size()) || a->sets[setIndex - 1].refs <= 0) return 1;
        node_give_set(a, node, &a->sets[setIndex - 1]);
    } else {
        node_copy_set(a, node, makePrivate != 0);
    }
    return 0;
}

int Mu_SetShare(MsgNode *node, int *status) {
    if (status) *status = 0;
    MessagingAdmin *a = node->admin;
    Lock lock(a->mutex);
    set_share(a, node);
    return 0;
}

// ---- filter operations -----------------------------------------------------------

int Mu_AdminFilterSet(MessagingAdmin *a, int add, int which, int value) {
    if (!a || value < 1) return 1;
    Lock lock(a->mutex);
    return filter_change(a, &a->adminFilter, add, which, value);
}

int Mu_AdminFilterGet(MessagingAdmin *a, int which, int value) {
    if (!a || value < 1) return 0;
    Lock lock(a->mutex);
    return filter_holds(a->adminFilter, which, value) ? 1 : 0;
}

int Mu_SlotFilterSet(MsgNode *node, int slot, int add, int which, int value, int *status) {
    if (status) *status = 0;
    if (!node || slot < 0 || slot >= kSlotCount || value < 1) return 1;
    MessagingAdmin *a = node->admin;
    Lock lock(a->mutex);
    MsgListenerSet *s = node->set;
    bool isPrivate = s && s->privateOwner;
    if (add) {
        if (isPrivate && filter_holds(s->slot[slot], which, value)) return 0;
        make_private(a, node);
        if (filter_change(a, &node->set->slot[slot], 1, which, value) != 0) return 1;
    } else {
        if (!isPrivate || !filter_holds(s->slot[slot], which, value)) return 0;
        if (filter_change(a, &s->slot[slot], 0, which, value) != 0) return 1;
        set_share(a, node);
    }
    return 0;
}

namespace {
int listener_filter_one(MessagingAdmin *a, MsgNode *n, MsgListenerFn fn, void *ud, int add, int which, int value) {
    MsgListenerSet *s = n->set;
    if (add) {
        int pos = set_find(s, fn, ud);
        if (pos < 0) return 1;
        if (s->privateOwner && filter_holds(s->entries[pos]->filter, which, value)) return 0;
        make_private(a, n);
        if (filter_change(a, &n->set->entries[pos]->filter, 1, which, value) != 0) return 1;
        return 0;
    }
    if (!s || !s->privateOwner || !set_has_filters(s)) return 0;
    int pos = set_find(s, fn, ud);
    if (pos < 0) return 1;
    if (!filter_holds(s->entries[pos]->filter, which, value)) return 0;
    if (filter_change(a, &s->entries[pos]->filter, 0, which, value) != 0) return 1;
    set_share(a, n);
    return 0;
}
}  // namespace

int Mu_ListenerFilterSet(MsgNode *node, MsgListenerFn fn, void *ud, int allNodes, int add, int which, int value,
                         int *status) {
    if (status) *status = 0;
    if (!node || value < 1) return 1;
    MessagingAdmin *a = node->admin;
    Lock lock(a->mutex);
    if (!allNodes) return listener_filter_one(a, node, fn, ud, add, which, value);
    for (auto &n : a->nodes)
        if (n.inUse && set_find(n.set, fn, ud) >= 0 && listener_filter_one(a, &n, fn, ud, add, which, value)) return 1;
    return 0;
}

int Mu_ListenerFilterGet(MsgNode *node, MsgListenerFn fn, void *ud, int which, int value) {
    if (!node || value < 1) return 0;
    Lock lock(node->admin->mutex);
    MsgListenerSet *s = node->set;
    if (!s || !s->privateOwner) return 0;
    int pos = set_find(s, fn, ud);
    return pos >= 0 && filter_holds(s->entries[pos]->filter, which, value) ? 1 : 0;
}

int Mu_FiltersReset(MsgNode *node, int allNodes, int slots, int perListener, int *status) {
    if (status) *status = 0;
    if (!node) return 1;
    if (!slots && !perListener) return 0;
    MessagingAdmin *a = node->admin;
    Lock lock(a->mutex);
    auto reset = [&](MsgNode *n) {
        MsgListenerSet *s = n->set;
        if (!s || !s->privateOwner) return;
        if (slots)
            for (int i = 0; i < kSlotCount; ++i) filter_release(a, &s->slot[i]);
        if (perListener)
            for (int i = 0; i < s->count; ++i) filter_release(a, &s->entries[i]->filter);
        set_share(a, n);
    };
    if (allNodes)
        for_live_nodes(a, reset);
    else
        reset(node);
    return 0;
}

// ---- chains ------------------------------------------------------------------------

namespace {

MsgChainNode *Mu_ChainNodeNew(MessagingAdmin *a, MsgChainNode *parent) {
    MsgChainNode *c = take(a->chainNodes, a->liveChainNodes, [](const MsgChainNode &r) { return r.refs == 0; });
    c->refs = -1;
    ++a->liveChainNodes;
    c->parent = parent;
    if (parent) {
        MsgChainNode **pp = &parent->firstChild;
        MsgChainNode *last = nullptr;
        while (*pp) {
            last = *pp;
            pp = &(*pp)->next;
        }
        *pp = c;
        c->prev = last;
    }
    return c;
}

void clear_marks(MessagingAdmin *a) { std::fill(a->marks.begin(), a->marks.end(), nullptr); }

bool marked(MessagingAdmin *a, const MsgListenerSet *s) {
    return s && s->dense > 0 && s->dense < static_cast<int>(a->marks.size()) && a->marks[s->dense];
}
void unmark(MessagingAdmin *a, const MsgListenerSet *s) {
    if (s && s->dense > 0 && s->dense < static_cast<int>(a->marks.size())) a->marks[s->dense] = nullptr;
}

// Depth-first search below `c` for the deepest path of marked, distinct keys.
struct ChainSearch {
    int want;
    int bestDepth = 0;
    MsgChainNode *best = nullptr;
    std::vector<MsgListenerSet *> onPath;
};
bool Mu_ChainMatch(MessagingAdmin *a, MsgChainNode *c, int depth, ChainSearch &st) {
    for (MsgChainNode *k = c->firstChild; k; k = k->next) {
        if (!marked(a, k->set)) continue;
        if (std::find(st.onPath.begin(), st.onPath.end(), k->set) != st.onPath.end()) continue;
        if (depth + 1 > st.bestDepth) {
            st.bestDepth = depth + 1;
            st.best = k;
            if (st.bestDepth == st.want) return true;
        }
        st.onPath.push_back(k->set);
        bool done = Mu_ChainMatch(a, k, depth + 1, st);
        st.onPath.pop_back();
        if (done) return true;
    }
    return false;
}

int Mu_ChainBuild(MessagingAdmin *a, MsgNode *n) {
    if (a->renumberPending) {
        int dense = 0;
        for (auto &s : a->sets) s.dense = s.refs > 0 ? ++dense : 0;
        a->renumberPending = false;
    }
    a->marks.assign(static_cast<size_t>(a->liveSets) + 1, nullptr);
    a->path.clear();
    // Walk up: mark each set once; from the lowest private set on, keep the order.
    int markedCount = 0;
    bool ordered = false;
    for (MsgNode *m = n; m; m = m->parent) {
        MsgListenerSet *s = m->set;
        if (!s || s->dense <= 0 || s->dense >= static_cast<int>(a->marks.size()) || a->marks[s->dense]) continue;
        a->marks[s->dense] = m;
        ++markedCount;
        if (s->privateOwner) ordered = true;
        if (ordered) a->path.push_back(m);
    }
    // Ordered part, from the highest set down.
    MsgChainNode *cur = &a->chainRoot;
    int i = static_cast<int>(a->path.size()) - 1;
    for (; i >= 0; --i) {
        MsgListenerSet *s = a->path[static_cast<size_t>(i)]->set;
        MsgChainNode *hit = nullptr;
        for (MsgChainNode *k = cur->firstChild; k && !hit; k = k->next)
            if (k->set == s) hit = k;
        if (!hit) break;
        unmark(a, s);
        --markedCount;
        cur = hit;
    }
    if (i >= 0) {
        // New nodes for path entries 0..i: the lowest first, each the parent of the one before.
        MsgChainNode *lowest = nullptr, *prevNode = nullptr;
        for (int k = 0; k <= i; ++k) {
            MsgChainNode *c = Mu_ChainNodeNew(a, nullptr);
            c->set = a->path[static_cast<size_t>(k)]->set;
            unmark(a, c->set);
            --markedCount;
            if (prevNode) {
                prevNode->parent = c;
                c->firstChild = prevNode;
            } else {
                lowest = c;
            }
            prevNode = c;
        }
        prevNode->parent = cur;
        MsgChainNode **pp = &cur->firstChild;
        MsgChainNode *last = nullptr;
        while (*pp) {
            last = *pp;
            pp = &(*pp)->next;
        }
        *pp = prevNode;
        prevNode->prev = last;
        cur = lowest;
    }
    // Unordered part: the sets marked before the lowest private one.
    if (markedCount > 0) {
        ChainSearch st;
        st.want = markedCount;
        Mu_ChainMatch(a, cur, 0, st);
        if (st.best) cur = st.best;
        for (MsgChainNode *c = cur; c; c = c->parent) unmark(a, c->set);
        for (int d = static_cast<int>(a->marks.size()) - 1; d > 0; --d) {
            if (!a->marks[static_cast<size_t>(d)]) continue;
            MsgChainNode *c = Mu_ChainNodeNew(a, cur);
            c->set = a->marks[static_cast<size_t>(d)]->set;
            a->marks[static_cast<size_t>(d)] = nullptr;
            cur = c;
        }
    }
    clear_marks(a);
    cur->refs = cur->refs < 0 ? 1 : cur->refs + 1;
    n->chain = cur;
    return 0;
}

void Mu_ChainInherit(MessagingAdmin *a) {
    MsgNode *root = a->root;
    if (!root) return;
    if (!root->set) root->chain = nullptr;
    // Down the tree in child order: a node without its own set takes its parent's chain.
    std::vector<MsgNode *> stack;
    for (MsgNode *c = root->firstChild; c; c = c->next) stack.push_back(c);
    std::reverse(stack.begin(), stack.end());
    while (!stack.empty()) {
        MsgNode *n = stack.back();
        stack.pop_back();
        if (!n->set) n->chain = n->parent ? n->parent->chain : nullptr;
        std::vector<MsgNode *> kids;
        for (MsgNode *c = n->firstChild; c; c = c->next) kids.push_back(c);
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
    }
}

int Mu_ChainsUpdate(MessagingAdmin *a) {
    if (a->fullPending) {
        for (auto &c : a->chainNodes)
            if (c.refs != 0) {
                int index = c.index;
                c = MsgChainNode{};
                c.index = index;
                --a->liveChainNodes;
            }
        a->chainRoot.firstChild = nullptr;
        for (auto &n : a->nodes) {
            if (!n.inUse) continue;
            n.chain = nullptr;
            if (n.set && Mu_ChainBuild(a, &n)) {
                clear_marks(a);
                return 1;
            }
        }
        Mu_ChainInherit(a);
        a->fullPending = a->inheritPending = 0;
    } else if (a->inheritPending) {
        Mu_ChainInherit(a);
        a->inheritPending = 0;
    }
    return 0;
}

}  // namespace

// ---- dispatch ----------------------------------------------------------------------

int Mu_Dispatch(MsgNode *node, void *object, const char *typeName, int type, int number, const char *, int,
                zq_FormatDoubleFn dblfmt, void *dblctx, MsgTextFn textFn, void *textData, const char *format,
                va_list ap) {
    if (!node) return 0;
    MessagingAdmin *a = node->admin;
    std::unique_lock<AdminMutex> lock(a->mutex);
    if (filter_matches(a->adminFilter, type, number)) return 0;

    // A dispatch slot: searched from the end while at most half are busy.
    DispatchSlot *slot = nullptr;
    if (2 * a->slotsInUse < static_cast<int>(a->slots.size()))
        for (size_t i = a->slots.size(); i-- > 0;)
            if (!a->slots[i]->inUse) {
                slot = a->slots[i];
                break;
            }
    if (!slot) {
        slot = new (std::nothrow) DispatchSlot();
        if (!slot) return 1;
        a->slots.push_back(slot);
    }
    if (!slot->text && !(slot->text = tk_text_new())) return 1;
    slot->inUse = 1;
    ++a->slotsInUse;
    slot->text->position = slot->text->size = 0;
    int rc = 0;
    if (tk_text_vprintf_ex(slot->text, dblfmt, dblctx, format ? format : "", ap) < 0) rc = 1;
    const char *text = slot->text->data ? slot->text->data : "";

    DispatchFrame frame{tl_head, number, nullptr, nullptr};
    if (rc == 0) {
        if (textFn) textFn(textData, text, type, number);
        ++tl_depth;
        tl_head = &frame;
        const int depth = tl_depth;
        const uint64_t thread = Mu_ThreadId();
        bool restart = true;
        while (restart) {
            restart = false;
            if (Mu_ChainsUpdate(a)) {
                rc = 1;
                break;
            }
            // The chain: from N's chain node up to the trie root.
            auto &chain = slot->chain;
            chain.clear();
            const bool own = node->set != nullptr;
            int level = 0;
            for (MsgChainNode *c = node->chain; c && c->set; c = c->parent, ++level)
                chain.emplace_back(c->set, own && level == 0);
            for (auto &c : chain) {
                MsgListenerSet *s = c.first;
                const int mute = c.second ? kSlotOwnMute : kSlotBelowMute;
                const int stop = c.second ? kSlotOwnStop : kSlotBelowStop;
                if (!filter_matches(s->slot[mute], type, number)) {
                    for (int i = 0; i < s->count && !restart; ++i) {
                        MsgListenerEntry *e = s->entries[i];
                        MsgListener *l = e->listener;
                        auto key = std::make_pair(l->fn, l->userData);
                        if (std::find(slot->served.begin(), slot->served.end(), key) != slot->served.end()) continue;
                        if (filter_matches(e->filter, type, number)) continue;
                        if (number == l->lastNumber) {
                            ++l->repeat;
                        } else {
                            l->lastType = type;
                            l->lastNumber = number;
                            l->repeat = 0;
                        }
                        bool reentry = false;
                        for (DispatchFrame *f = frame.outer; f && !reentry; f = f->outer)
                            reentry = f->fn == key.first && f->userData == key.second && f->number == number;
                        if (reentry) continue;
                        const int repeat = l->repeat;
                        frame.fn = key.first;
                        frame.userData = key.second;
                        const uint64_t gen = a->generation;
                        lock.unlock();
                        key.first(node, object, typeName, key.second, thread, text, type, number, repeat, depth, 0);
                        lock.lock();
                        frame.fn = nullptr;
                        frame.userData = nullptr;
                        slot->served.push_back(key);
                        if (gen != a->generation) restart = true;
                    }
                }
                if (restart) break;
                if (filter_matches(s->slot[stop], type, number)) break;
            }
        }
        --tl_depth;
        tl_head = frame.outer;
    }
    slot->served.clear();
    slot->inUse = 0;
    --a->slotsInUse;
    return rc;
}

int Mu_DispatchArgs(MsgNode *node, void *object, const char *typeName, int type, int number, const char *file,
                    int line, zq_FormatDoubleFn dblfmt, void *dblctx, MsgTextFn textFn, void *textData,
                    const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    int rc = Mu_Dispatch(node, object, typeName, type, number, file, line, dblfmt, dblctx, textFn, textData, format, ap);
    va_end(ap);
    return rc;
}

int Mu_GetStats(const MsgNode *node, MuStats *st) {
    if (!node) return 1;
    MessagingAdmin *a = node->admin;
    Lock lock(a->mutex);
    *st = MuStats{a->liveNodes, a->liveSets, a->liveEntries, a->liveListeners, a->liveFilters};
    return 0;
}

int Mu_NodeListenerCount(MsgNode *node) {
    if (!node) return 0;
    Lock lock(node->admin->mutex);
    return node->set ? node->set->count : 0;
}

int Mu_ChainRefCount(MsgNode *node, int *sameAs, MsgNode *other) {
    if (!node) return 0;
    MessagingAdmin *a = node->admin;
    Lock lock(a->mutex);
    if (Mu_ChainsUpdate(a)) return -1;
    if (sameAs) *sameAs = other && other->admin == a && other->chain == node->chain;
    return node->chain ? node->chain->refs : 0;
}

int Mu_NodesShareSet(MsgNode *a, MsgNode *b) {
    if (!a || !b || a->admin != b->admin) return 0;
    Lock lock(a->admin->mutex);
    return a->set && a->set == b->set ? 1 : 0;
}

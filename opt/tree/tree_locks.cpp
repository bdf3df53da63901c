// tree_locks: node locks of the search tree.
//
// Logical, long-lived, counted and hierarchical locks that threads take on
// nodes (and on the tree's sentinel nodes): shared or exclusive, on one node
// or on a node with its subtree. Each node keeps one record per thread of the
// locks held on it (ownLocks) and of the locks held below it (subtreeLocks).
// A request is a collection of lock instructions granted all or nothing;
// a conflicting request either reports that it was refused or waits on an
// event from the lock manager's pool until a release of the kind it waits for.
// Also: the single-node, list and vector front-ends, the queries about the
// calling thread's own locks, path locks (a node and its ancestors) and lock
// moves along a path, and the unlocked callbacks.
//
// Safety beyond the plain bookkeeping: a release (or path release, or move) of
// a lock that the calling thread does not hold is refused with result 1 and
// changes nothing; a wait that would close a cycle of waiting threads (each
// waiting for a lock that the next one holds) is refused like a wait that
// cannot be set up, so the request fails instead of blocking for ever.
//
// Locks owned: lm.mutex guards every record list of every node, the record
// pool, the waiting list, the event pool and the callback list. It is released
// while a thread waits and around each unlocked callback, and it is taken
// before (never after) the tree mutex.
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/problem.h"
#include "msg/messaging.h"
#include "sync/threadsync.h"
#include "tree/tree_manager.h"

namespace {
constexpr const char *kUnit = "tree_locks";  // source module of every mutex and event call
constexpr int kWaiterGrowth = 32;           // entries added to a full waiting list
constexpr int kBucketsPerBlock = 4;

inline bool exclusive_kind(int k) { return k == TREELOCK_EXCLUSIVE || k == TREELOCK_EXCLUSIVE_SUBTREE; }
inline bool subtree_kind(int k) { return k == TREELOCK_SHARED_SUBTREE || k == TREELOCK_EXCLUSIVE_SUBTREE; }
inline bool valid_kind(int k) { return k >= TREELOCK_SHARED && k <= TREELOCK_EXCLUSIVE_SUBTREE; }

void lm_lock(TreeManager *tm) {
    if (tm->lm.lockingOn && tm->lm.mutex) zq_ThreadSync01_Sglt_Mutex_Lock01(tm->lm.mutex, kUnit, __LINE__);
}
void lm_unlock(TreeManager *tm) {
    if (tm->lm.lockingOn && tm->lm.mutex) zq_ThreadSync01_Sglt_Mutex_Unlock(tm->lm.mutex, kUnit, __LINE__);
}

// The calling thread's id while locking is on, 0 while it is off; 1 (after
// message 178 on the tree's problem) when the id cannot be read.
int thread_of(TreeManager *tm, uint64_t *id) {
    *id = 0;
    if (!tm->lm.lockingOn) return 0;
    if (zq_ThreadSync01_Sglt_Thread_CurrentId(id) != 0) {
        if (tm->prob) zq_Messaging_Raise(tm->prob, "", 0, 0, 178, "thread ID");
        return 1;
    }
    return 0;
}

// Process-wide test hook: the k-th record allocation from now fails (0: none).
int g_failRecordAt = 0;

// ---- record pool --------------------------------------------------------------------------

TreeLockRecord *alloc_record(TreeLockRecordPool *pool) {
    if (g_failRecordAt > 0 && --g_failRecordAt == 0) return nullptr;
    if (!pool->freeRecords) {
        auto *b = static_cast<TreeLockRecordBlock *>(std::calloc(1, sizeof(TreeLockRecordBlock)));
        if (!b) return nullptr;
        b->prev = nullptr;
        b->next = pool->blocks;
        if (pool->blocks) pool->blocks->prev = b;
        pool->blocks = b;
        ++pool->blockCount;
        for (int i = 0; i < kTreeLockRecordsPerBlock - 1; ++i) b->records[i].next = &b->records[i + 1];
        b->records[kTreeLockRecordsPerBlock - 1].next = nullptr;
        pool->freeRecords = &b->records[0];
    }
    TreeLockRecord *r = pool->freeRecords;
    pool->freeRecords = r->next;
    return r;
}

void free_record(TreeLockRecordPool *pool, TreeLockRecord *r) {
    r->next = pool->freeRecords;
    pool->freeRecords = r;
}

TreeLockRecord *find_record(TreeLockRecord *list, uint64_t owner) {
    for (; list; list = list->next)
        if (list->owner == owner) return list;
    return nullptr;
}

bool all_zero(const TreeLockRecord *r) { return !r->counts[0] && !r->counts[1] && !r->counts[2] && !r->counts[3]; }

void unlink_record(TreeManager *tm, TreeLockRecord **list, TreeLockRecord *r) {
    for (TreeLockRecord **p = list; *p; p = &(*p)->next)
        if (*p == r) {
            *p = r->next;
            free_record(&tm->lm.recordPool, r);
            return;
        }
}

// Adds `n` to the thread's count of `kind` in a list; false when no record could be had.
bool add_count(TreeManager *tm, TreeLockRecord **list, uint64_t owner, int kind, int n) {
    TreeLockRecord *r = find_record(*list, owner);
    if (!r) {
        r = alloc_record(&tm->lm.recordPool);
        if (!r) return false;
        r->owner = owner;
        std::memset(r->counts, 0, sizeof r->counts);
        r->next = *list;
        *list = r;
    }
    r->counts[kind - 1] += n;
    return true;
}

// Subtracts `n` (the caller checked that it is held); a record at all zero goes back to the pool.
void sub_count(TreeManager *tm, TreeLockRecord **list, uint64_t owner, int kind, int n) {
    TreeLockRecord *r = find_record(*list, owner);
    if (!r) return;
    r->counts[kind - 1] -= n;
    if (r->counts[kind - 1] < 0) r->counts[kind - 1] = 0;
    if (all_zero(r)) unlink_record(tm, list, r);
}

int own_count(const Tree_Node *n, uint64_t owner, int kind) {
    const TreeLockRecord *r = find_record(n->ownLocks, owner);
    return r ? r->counts[kind - 1] : 0;
}

// ---- waiting ------------------------------------------------------------------------------

void wake(TreeManager *tm, Tree_Node *node, int kind, int inDescendants) {
    TreeLockManager &lm = tm->lm;
    for (int i = 0; i < lm.waiterCount; ++i) {
        TreeLockWaiter &w = lm.waiters[i];
        if (w.node == node && w.kind == kind && w.inDescendants == inDescendants) {
            w.woken = 1;
            zq_ThreadSync01_Sglt_Event_Set(w.event, kUnit, __LINE__);
        }
    }
}

// Threads other than `self` whose records make (node, kind, inDescendants) a conflict.
void holders(const Tree_Node *node, int kind, int inDescendants, uint64_t self, std::vector<uint64_t> &out) {
    for (const TreeLockRecord *r = inDescendants ? node->subtreeLocks : node->ownLocks; r; r = r->next)
        if (r->owner != self && r->counts[kind - 1] > 0) out.push_back(r->owner);
}

// True when waiting for (node, kind, inDescendants) would close a cycle: a
// thread that blocks us waits (directly or through others) for us.
bool would_deadlock(TreeManager *tm, uint64_t self, Tree_Node *node, int kind, int inDescendants) {
    std::vector<uint64_t> frontier, seen;
    holders(node, kind, inDescendants, self, frontier);
    while (!frontier.empty()) {
        const uint64_t t = frontier.back();
        frontier.pop_back();
        if (t == self) return true;
        bool known = false;
        for (uint64_t s : seen) known = known || s == t;
        if (known) continue;
        seen.push_back(t);
        for (int i = 0; i < tm->lm.waiterCount; ++i) {
            const TreeLockWaiter &w = tm->lm.waiters[i];
            if (w.thread == t && !w.woken) {
                holders(w.node, w.kind, w.inDescendants, t, frontier);
            }
        }
    }
    return false;
}

// Entered with lm.mutex held (locking on). 0 when woken, 1 when no wait was possible.
int wait_for_release(TreeManager *tm, uint64_t self, Tree_Node *node, int kind, int inDescendants) {
    TreeLockManager &lm = tm->lm;
    if (!lm.lockingOn) return 1;  // nothing can change while only this thread runs
    if (would_deadlock(tm, self, node, kind, inDescendants)) return 1;
    zq_ThreadSync01_Event *ev = nullptr;
    if (zq_EventPool_Take(&lm.events, &ev) != 0) return 1;
    if (lm.waiterCount == lm.waiterCapacity) {
        const int cap = lm.waiterCapacity + kWaiterGrowth;
        auto *w = static_cast<TreeLockWaiter *>(std::realloc(lm.waiters, sizeof(TreeLockWaiter) * cap));
        if (!w) {
            zq_EventPool_GiveBack(&lm.events, ev);
            return 1;
        }
        lm.waiters = w;
        lm.waiterCapacity = cap;
    }
    lm.waiters[lm.waiterCount++] = {node, kind, inDescendants, ev, self, 0};
    lm_unlock(tm);
    zq_ThreadSync01_Sglt_Event_Wait(ev, -1, nullptr, kUnit, __LINE__);
    lm_lock(tm);
    for (int i = 0; i < lm.waiterCount; ++i)
        if (lm.waiters[i].event == ev) {
            std::memmove(lm.waiters + i, lm.waiters + i + 1, sizeof(TreeLockWaiter) * (lm.waiterCount - i - 1));
            --lm.waiterCount;
            break;
        }
    zq_EventPool_GiveBack(&lm.events, ev);
    return 0;
}

// ---- conflict rules -----------------------------------------------------------------------

struct Conflict {
    Tree_Node *node = nullptr;
    int kind = 0;
    int inDescendants = 0;
};

// Reported kind of another thread's record on the requested node itself.
int kind_on_node(const TreeLockRecord *r, int request) {
    if (r->counts[3] > 0) return 4;
    if (r->counts[1] > 0) return 2;
    if (exclusive_kind(request)) {
        if (r->counts[2] > 0) return 3;
        if (r->counts[0] > 0) return 1;
    }
    return 0;
}

int kind_on_ancestor(const TreeLockRecord *r, int request) {
    if (r->counts[3] > 0) return 4;
    if (exclusive_kind(request) && r->counts[2] > 0) return 3;
    return 0;
}

// Another thread's record in one of n's lists, reported with the rule for the node itself.
bool check_list(Tree_Node *n, int inDescendants, int request, uint64_t self, Conflict &c) {
    for (TreeLockRecord *r = inDescendants ? n->subtreeLocks : n->ownLocks; r; r = r->next)
        if (r->owner != self)
            if (int k = kind_on_node(r, request)) {
                c = {n, k, inDescendants};
                return true;
            }
    return false;
}

bool check_node(Tree_Node *n, int request, uint64_t self, Conflict &c) { return check_list(n, 0, request, self, c); }

bool check_ancestors(Tree_Node *from, int request, uint64_t self, Conflict &c) {
    for (Tree_Node *a = from; a; a = a->parent)
        for (TreeLockRecord *r = a->ownLocks; r; r = r->next)
            if (r->owner != self)
                if (int k = kind_on_ancestor(r, request)) {
                    c = {a, k, 0};
                    return true;
                }
    return false;
}

bool check_subtree(Tree_Node *n, int request, uint64_t self, Conflict &c) { return check_list(n, 1, request, self, c); }

bool check_one(Tree_Node *n, int request, uint64_t self, Conflict &c) {
    if (check_node(n, request, self, c)) return true;
    if (check_ancestors(n->parent, request, self, c)) return true;
    return subtree_kind(request) && check_subtree(n, request, self, c);
}

// Takes one lock; false (with nothing of it left) when a record could not be had.
bool take_one(TreeManager *tm, Tree_Node *n, int kind, uint64_t self) {
    if (!add_count(tm, &n->ownLocks, self, kind, 1)) return false;
    for (Tree_Node *a = n->parent; a; a = a->parent)
        if (!add_count(tm, &a->subtreeLocks, self, kind, 1)) {
            for (Tree_Node *b = n->parent; b != a; b = b->parent) sub_count(tm, &b->subtreeLocks, self, kind, 1);
            sub_count(tm, &n->ownLocks, self, kind, 1);
            return false;
        }
    return true;
}

// Releases one held lock and wakes its waiters.
void drop_one(TreeManager *tm, Tree_Node *n, int kind, uint64_t self) {
    sub_count(tm, &n->ownLocks, self, kind, 1);
    wake(tm, n, kind, 0);
    for (Tree_Node *a = n->parent; a; a = a->parent) {
        sub_count(tm, &a->subtreeLocks, self, kind, 1);
        wake(tm, a, kind, 1);
    }
}

bool instructions_valid(const zq_TreeLockInstructions *c) {
    zq_TreeLockIterator it;
    zq_TreeLockInstructions_Begin(&it, c);
    Tree_Node *n;
    int k;
    while (zq_TreeLockInstructions_Next(&it, &n, &k))
        if (!n || !valid_kind(k) || Tree_SlotState(n) == kTreeSlotFree) return false;
    return true;
}

void call_unlocked_callbacks(TreeManager *tm, const zq_TreeLockInstructions *c, const TreeLockPath *path) {
    TreeUnlockedCallback *last = tm->lm.unlockedCallbacks;
    if (!last) return;
    while (last->next) last = last->next;
    for (TreeUnlockedCallback *e = tm->lm.unlockedCallbacks; e; e = e->next) {
        if (e->callback) {
            TreeUnlockedCallbackFn f = e->callback;
            void *user = e->user;
            lm_unlock(tm);
            f(tm, user, c, path);
            lm_lock(tm);
        }
        if (e == last) break;
    }
}

// Builds a collection from a triple list; false (continuation blocks freed) when a block cannot be had.
bool from_list(zq_TreeLockInstructions *c, int count, Tree_Node **nodes, int kind, va_list ap) {
    zq_TreeLockInstructions_Init(c);
    if (count > 0 && zq_TreeLockInstructions_Append(c, count, nodes, kind) != 0) return false;
    for (;;) {
        const int n = va_arg(ap, int);
        if (n < 0) break;
        Tree_Node **ns = va_arg(ap, Tree_Node **);
        const int k = va_arg(ap, int);
        if (n == 0) continue;
        if (zq_TreeLockInstructions_Append(c, n, ns, k) != 0) {
            zq_TreeLockInstructions_Free(c);
            zq_TreeLockInstructions_Init(c);
            return false;
        }
    }
    return true;
}

void report_lock_error(TreeManager *tm) {
    Tree_Raise(tm, 401);
}
}  // namespace

// Test hook of the record pool (see g_failRecordAt).
void TreeLocks_FailRecordAllocation(int k) { g_failRecordAt = k; }

// ---- set-up --------------------------------------------------------------------------------

int TreeLocks_Setup(TreeManager *tm) {
    TreeLockManager &lm = tm->lm;
    lm.lockingOn = 0;
    lm.recordPool = {nullptr, nullptr, 0};
    lm.waiters = nullptr;
    lm.waiterCount = lm.waiterCapacity = 0;
    lm.unlockedCallbacks = nullptr;
    if (zq_EventPool_Create(&lm.events, 0) != 0) return 1;
    if (zq_ThreadSync01_Sglt_Mutex_Create(&lm.mutex, "&lm->mutex", kUnit, __LINE__) != 0) {
        zq_EventPool_Destroy(&lm.events);
        return 1;
    }
    return 0;
}

void TreeLocks_Teardown(TreeManager *tm) {
    TreeLockManager &lm = tm->lm;
    for (TreeLockRecordBlock *b = lm.recordPool.blocks; b;) {
        TreeLockRecordBlock *n = b->next;
        std::free(b);
        b = n;
    }
    lm.recordPool = {nullptr, nullptr, 0};
    std::free(lm.waiters);
    lm.waiters = nullptr;
    lm.waiterCount = lm.waiterCapacity = 0;
    zq_EventPool_Destroy(&lm.events);
    for (TreeUnlockedCallback *e = lm.unlockedCallbacks; e;) {
        TreeUnlockedCallback *n = e->next;
        std::free(e);
        e = n;
    }
    lm.unlockedCallbacks = nullptr;
    if (lm.mutex) zq_ThreadSync01_Sglt_Mutex_Destroy(&lm.mutex, kUnit, __LINE__);
}

int TreeLocks_ResetEvents(TreeManager *tm) {
    zq_EventPool fresh{};
    if (zq_EventPool_Create(&fresh, 0) != 0) return 1;
    zq_EventPool_Destroy(&tm->lm.events);
    tm->lm.events = fresh;
    return 0;
}

void Tree_SetLocking(TreeManager *tm, int on) { tm->lm.lockingOn = on ? 1 : 0; }
int Tree_LockingOn(const TreeManager *tm) { return tm->lm.lockingOn; }

int64_t TreeLocks_SupportBytes(TreeManager *tm) {
    lm_lock(tm);
    const int64_t b = zq_EventPool_ArrayBytes(&tm->lm.events) +
                      static_cast<int64_t>(sizeof(TreeLockWaiter)) * tm->lm.waiterCapacity +
                      static_cast<int64_t>(sizeof(TreeLockRecordBlock)) * tm->lm.recordPool.blockCount;
    lm_unlock(tm);
    return b;
}

// ---- collections ---------------------------------------------------------------------------

void zq_TreeLockInstructions_Init(zq_TreeLockInstructions *c) { std::memset(c, 0, sizeof *c); }

int zq_TreeLockInstructions_Append(zq_TreeLockInstructions *c, int count, Tree_Node **nodes, int kind) {
    if (count <= 0) return 0;
    zq_TreeLockInstructions *b = c;
    for (;; b = b->next) {
        for (TreeLockBucket &bucket : b->buckets)
            if (bucket.count <= 0) {
                bucket = {count, nodes, kind};
                return 0;
            }
        if (!b->next) break;
    }
    auto *nb = static_cast<zq_TreeLockInstructions *>(std::calloc(1, sizeof(zq_TreeLockInstructions)));
    if (!nb) return 1;
    nb->buckets[0] = {count, nodes, kind};
    b->next = nb;
    return 0;
}

int zq_TreeLockInstructions_Set(zq_TreeLockInstructions *c, int count, Tree_Node **nodes, int kind) {
    zq_TreeLockInstructions_Free(c);
    zq_TreeLockInstructions_Init(c);
    return zq_TreeLockInstructions_Append(c, count, nodes, kind);
}

int zq_TreeLockInstructions_InitFromList(zq_TreeLockInstructions *c, int count, Tree_Node **nodes, int kind, ...) {
    va_list ap;
    va_start(ap, kind);
    const bool ok = from_list(c, count, nodes, kind, ap);
    va_end(ap);
    return ok ? 0 : 1;
}

int Tree_LockInstructions_FromArray(zq_TreeLockInstructions *c, int count, Tree_Node **nodes, int kind,
                                    const TreeLockBucket *further) {
    zq_TreeLockInstructions_Init(c);
    if (zq_TreeLockInstructions_Append(c, count, nodes, kind) != 0) return 1;
    for (; further && further->count >= 0; ++further)
        if (zq_TreeLockInstructions_Append(c, further->count, further->nodes, further->kind) != 0) {
            zq_TreeLockInstructions_Free(c);
            zq_TreeLockInstructions_Init(c);
            return 1;
        }
    return 0;
}

void zq_TreeLockInstructions_Free(zq_TreeLockInstructions *c) {
    for (zq_TreeLockInstructions *b = c->next; b;) {
        zq_TreeLockInstructions *n = b->next;
        std::free(b);
        b = n;
    }
    c->next = nullptr;
}

int64_t zq_TreeLockInstructions_Size(const zq_TreeLockInstructions *c) {
    int64_t n = 0;
    for (; c; c = c->next) n += sizeof(zq_TreeLockInstructions);
    return n;
}

int zq_TreeLockInstructions_Reset(zq_TreeLockInstructions *c) {
    zq_TreeLockInstructions_Free(c);
    zq_TreeLockInstructions_Init(c);
    return 0;
}

int zq_TreeLockInstructions_IsUsed(const zq_TreeLockInstructions *c) {
    if (c->next) return 1;
    for (const TreeLockBucket &b : c->buckets)
        if (b.count > 0) return 1;
    return 0;
}

void zq_TreeLockInstructions_Begin(zq_TreeLockIterator *it, const zq_TreeLockInstructions *c) { *it = {c, 0, -1}; }

int zq_TreeLockInstructions_Next(zq_TreeLockIterator *it, Tree_Node **node, int *kind) {
    while (it->block) {
        const TreeLockBucket &b = it->block->buckets[it->bucket];
        if (b.count > 0 && it->index + 1 < b.count) {
            ++it->index;
            *node = b.nodes[it->index];
            *kind = b.kind;
            return 1;
        }
        it->index = -1;
        if (++it->bucket == kBucketsPerBlock) {
            it->bucket = 0;
            it->block = it->block->next;
        }
    }
    return 0;
}

// ---- acquisition and release ----------------------------------------------------------------

int zq_TreeLocks_Acquire(TreeManager *tm, const zq_TreeLockInstructions *c, int wait, int *acquired) {
    if (acquired) *acquired = 0;
    if (!c) {
        if (acquired) *acquired = 1;
        return 0;
    }
    if (!instructions_valid(c)) return 1;
    uint64_t self;
    if (thread_of(tm, &self) != 0) return 1;
    lm_lock(tm);
    for (;;) {
        Conflict conflict;
        bool found = false;
        zq_TreeLockIterator it;
        zq_TreeLockInstructions_Begin(&it, c);
        Tree_Node *n;
        int k;
        while (!found && zq_TreeLockInstructions_Next(&it, &n, &k)) found = check_one(n, k, self, conflict);
        if (!found) break;
        if (!wait) {
            lm_unlock(tm);
            return 0;
        }
        if (wait_for_release(tm, self, conflict.node, conflict.kind, conflict.inDescendants) != 0) {
            lm_unlock(tm);
            return 1;
        }
    }
    zq_TreeLockIterator it;
    zq_TreeLockInstructions_Begin(&it, c);
    Tree_Node *n;
    int k, taken = 0;
    while (zq_TreeLockInstructions_Next(&it, &n, &k)) {
        if (!take_one(tm, n, k, self)) {
            zq_TreeLockIterator undo;
            zq_TreeLockInstructions_Begin(&undo, c);
            for (int i = 0; i < taken && zq_TreeLockInstructions_Next(&undo, &n, &k); ++i) drop_one(tm, n, k, self);
            lm_unlock(tm);
            return 1;
        }
        ++taken;
    }
    lm_unlock(tm);
    if (acquired) *acquired = 1;
    return 0;
}

int zq_TreeLocks_Release(TreeManager *tm, const zq_TreeLockInstructions *c) {
    if (!c) return 0;
    if (!instructions_valid(c)) return 1;
    uint64_t self;
    if (thread_of(tm, &self) != 0) return 1;
    lm_lock(tm);
    // Pass 1: every lock must be held; counts go down, records stay.
    zq_TreeLockIterator it;
    zq_TreeLockInstructions_Begin(&it, c);
    Tree_Node *n;
    int k, done = 0;
    bool held = true;
    while (held && zq_TreeLockInstructions_Next(&it, &n, &k)) {
        TreeLockRecord *r = find_record(n->ownLocks, self);
        if (!r || r->counts[k - 1] <= 0) {
            held = false;
        } else {
            --r->counts[k - 1];
            ++done;
        }
    }
    zq_TreeLockInstructions_Begin(&it, c);
    if (!held) {
        for (int i = 0; i < done && zq_TreeLockInstructions_Next(&it, &n, &k); ++i)
            ++find_record(n->ownLocks, self)->counts[k - 1];
        lm_unlock(tm);
        return 1;
    }
    // Pass 2: records at zero go back, ancestors follow, waiters wake.
    while (zq_TreeLockInstructions_Next(&it, &n, &k)) {
        TreeLockRecord *r = find_record(n->ownLocks, self);
        if (r && all_zero(r)) unlink_record(tm, &n->ownLocks, r);
        wake(tm, n, k, 0);
        for (Tree_Node *a = n->parent; a; a = a->parent) {
            sub_count(tm, &a->subtreeLocks, self, k, 1);
            wake(tm, a, k, 1);
        }
    }
    call_unlocked_callbacks(tm, c, nullptr);
    lm_unlock(tm);
    return 0;
}

int zq_TreeLocks_Lock(TreeManager *tm, const zq_TreeLockInstructions *c) { return zq_TreeLocks_Acquire(tm, c, 1, nullptr); }

int zq_TreeLocks_TryLock(TreeManager *tm, const zq_TreeLockInstructions *c, int *acquired) {
    return zq_TreeLocks_Acquire(tm, c, 0, acquired);
}

int zq_TreeLocks_AddUnlockedCallback(TreeManager *tm, TreeUnlockedCallbackFn callback, void *user) {
    lm_lock(tm);
    TreeUnlockedCallback *e = tm->lm.unlockedCallbacks;
    while (e && e->callback) e = e->next;
    if (!e) {
        e = static_cast<TreeUnlockedCallback *>(std::calloc(1, sizeof(TreeUnlockedCallback)));
        if (!e) {
            lm_unlock(tm);
            return 1;
        }
        e->next = tm->lm.unlockedCallbacks;
        tm->lm.unlockedCallbacks = e;
    }
    e->callback = callback;
    e->user = user;
    lm_unlock(tm);
    return 0;
}

int zq_TreeLocks_RemoveUnlockedCallback(TreeManager *tm, TreeUnlockedCallbackFn callback, void *user) {
    lm_lock(tm);
    for (TreeUnlockedCallback *e = tm->lm.unlockedCallbacks; e; e = e->next)
        if (e->callback == callback && e->user == user) {
            e->callback = nullptr;
            lm_unlock(tm);
            return 1;
        }
    lm_unlock(tm);
    return 0;
}

// ---- front-ends -----------------------------------------------------------------------------

namespace {
// One lock instruction {1, node, kind}: waiting or trying acquisition, or release; message 401 on failure.
int single_node(TreeManager *tm, Tree_Node *node, int kind, int op, int *acquired) {
    Tree_Node *n = node;
    zq_TreeLockInstructions c{};
    c.buckets[0] = {1, &n, kind};
    const int r = op == 2 ? zq_TreeLocks_Release(tm, &c) : zq_TreeLocks_Acquire(tm, &c, op == 0, acquired);
    if (r != 0) report_lock_error(tm);
    return r;
}
}  // namespace

int Tree_LockNode(TreeManager *tm, Tree_Node *node, int kind) { return single_node(tm, node, kind, 0, nullptr); }

int Tree_TryLockNode(TreeManager *tm, Tree_Node *node, int kind, int *acquired) {
    return single_node(tm, node, kind, 1, acquired);
}

int Tree_UnlockNode(TreeManager *tm, Tree_Node *node, int kind) { return single_node(tm, node, kind, 2, nullptr); }

namespace {
enum class ListOp { Lock, TryLock, Unlock };
int list_op(TreeManager *tm, ListOp op, int *acquired, int count, Tree_Node **nodes, int kind, va_list ap) {
    zq_TreeLockInstructions c;
    if (!from_list(&c, count, nodes, kind, ap)) {
        if (acquired) *acquired = 0;
        report_lock_error(tm);
        return 1;
    }
    int r;
    switch (op) {
        case ListOp::Lock: r = zq_TreeLocks_Acquire(tm, &c, 1, nullptr); break;
        case ListOp::TryLock: r = zq_TreeLocks_Acquire(tm, &c, 0, acquired); break;
        default: r = zq_TreeLocks_Release(tm, &c); break;
    }
    zq_TreeLockInstructions_Free(&c);
    return r;
}
}  // namespace

int Tree_LockNodes(TreeManager *tm, int count, Tree_Node **nodes, int kind, ...) {
    va_list ap;
    va_start(ap, kind);
    const int r = list_op(tm, ListOp::Lock, nullptr, count, nodes, kind, ap);
    va_end(ap);
    return r;
}

int Tree_TryLockNodes(TreeManager *tm, int *acquired, int count, Tree_Node **nodes, int kind, ...) {
    va_list ap;
    va_start(ap, kind);
    const int r = list_op(tm, ListOp::TryLock, acquired, count, nodes, kind, ap);
    va_end(ap);
    return r;
}

int Tree_UnlockNodes(TreeManager *tm, int count, Tree_Node **nodes, int kind, ...) {
    va_list ap;
    va_start(ap, kind);
    const int r = list_op(tm, ListOp::Unlock, nullptr, count, nodes, kind, ap);
    va_end(ap);
    return r;
}

int Tree_LockNodeVector(TreeManager *tm, Tree_NodeVector *v, int kind) {
    if (v->count == 0) return 0;
    return Tree_LockNodes(tm, v->count, v->nodes, kind, -1);
}

int Tree_TryLockNodeVector(TreeManager *tm, Tree_NodeVector *v, int kind, int *acquired) {
    return Tree_TryLockNodes(tm, acquired, v->count, v->nodes, kind, -1);
}

int Tree_UnlockNodeVector(TreeManager *tm, Tree_NodeVector *v, int kind) {
    return Tree_UnlockNodes(tm, v->count, v->nodes, kind, -1);
}

// ---- queries ----------------------------------------------------------------------------------

int zq_TreeLocks_GetLockLevel(TreeManager *tm, Tree_Node *node) {
    uint64_t self;
    if (thread_of(tm, &self) != 0) return 0;
    lm_lock(tm);
    int level = 0;
    if (const TreeLockRecord *r = find_record(node->ownLocks, self)) level = (r->counts[1] || r->counts[3]) ? 2 : 1;
    for (Tree_Node *a = node->parent; a && level < 2; a = a->parent)
        if (const TreeLockRecord *r = find_record(a->ownLocks, self)) {
            if (r->counts[3] > 0) level = 2;
            else if (r->counts[2] > 0) level = 1;
        }
    lm_unlock(tm);
    return level;
}

void zq_TreeLocks_GetLockCounts(TreeManager *tm, Tree_Node *node, int withAncestors, int *shared, int *exclusive) {
    uint64_t self;
    int s = 0, x = 0;
    if (thread_of(tm, &self) == 0) {
        lm_lock(tm);
        if (const TreeLockRecord *r = find_record(node->ownLocks, self)) {
            s = r->counts[0] + r->counts[2];
            x = r->counts[1] + r->counts[3];
        }
        if (withAncestors)
            for (Tree_Node *a = node->parent; a; a = a->parent)
                if (const TreeLockRecord *r = find_record(a->ownLocks, self)) {
                    s += r->counts[2];
                    x += r->counts[3];
                }
        lm_unlock(tm);
    }
    if (shared) *shared = s;
    if (exclusive) *exclusive = x;
}

int zq_TreeLocks_CheckLockCounts(TreeManager *tm, Tree_Node *node, int withAncestors, int exact, int shared,
                                 int exclusive) {
    int s, x;
    zq_TreeLocks_GetLockCounts(tm, node, withAncestors, &s, &x);
    if (exact) return (s == shared && x == exclusive) ? 0 : 1;
    return (s >= shared && x >= exclusive) ? 0 : 1;
}

namespace {
int kind_count(TreeManager *tm, Tree_Node *node, int kind) {
    if (!valid_kind(kind)) return 0;
    uint64_t self;
    if (thread_of(tm, &self) != 0) return 0;
    lm_lock(tm);
    const int c = own_count(node, self, kind);
    lm_unlock(tm);
    return c;
}
}  // namespace

int zq_TreeLocks_CheckKindNotHeld(TreeManager *tm, Tree_Node *node, int kind) {
    return kind_count(tm, node, kind) == 0 ? 1 : 0;
}

int zq_TreeLocks_CheckKindCount(TreeManager *tm, Tree_Node *node, int kind, int exact, int n) {
    const int c = kind_count(tm, node, kind);
    return exact ? (c != n ? 1 : 0) : (c < n ? 1 : 0);
}

int Tree_CheckNodeLocked(TreeManager *tm, Tree_Node *node, int kind) {
    const int level = zq_TreeLocks_GetLockLevel(tm, node);
    return (level == 2 || (level == 1 && kind == 1)) ? 0 : 1;
}

// ---- path locks and moves ------------------------------------------------------------------------

namespace {
// Nodes of the path N .. S (S null = the root); 0 when S is not N or an ancestor of N.
int path_length(Tree_Node *n, Tree_Node *stop) {
    int b = 0;
    for (Tree_Node *x = n; x; x = x->parent) {
        ++b;
        if (x == stop) return b;
    }
    return stop ? 0 : b;
}

Tree_Node *path_top(Tree_Node *n, Tree_Node *stop) {
    if (stop) return stop;
    while (n->parent) n = n->parent;
    return n;
}

// Removes the counts of a path lock (positions 0 .. upto-1 of the path, and,
// with `above`, the subtree counts of the nodes above its top) and wakes waiters.
void path_sub(TreeManager *tm, const std::vector<Tree_Node *> &path, int upto, bool above, int kind, uint64_t self,
              bool wakeUp) {
    const int b = static_cast<int>(path.size());
    for (int i = 0; i < upto; ++i) {
        sub_count(tm, &path[i]->ownLocks, self, kind, 1);
        if (wakeUp) wake(tm, path[i], kind, 0);
        if (i >= 1) {
            sub_count(tm, &path[i]->subtreeLocks, self, kind, i);
            if (wakeUp) wake(tm, path[i], kind, 1);
        }
    }
    if (above)
        for (Tree_Node *a = path[b - 1]->parent; a; a = a->parent) {
            sub_count(tm, &a->subtreeLocks, self, kind, b);
            if (wakeUp) wake(tm, a, kind, 1);
        }
}

// Adds the counts of a path lock; false with nothing of it left when a record cannot be had.
bool path_add(TreeManager *tm, const std::vector<Tree_Node *> &path, int kind, uint64_t self) {
    const int b = static_cast<int>(path.size());
    for (int i = 0; i < b; ++i) {
        if (!add_count(tm, &path[i]->ownLocks, self, kind, 1)) {
            path_sub(tm, path, i, false, kind, self, false);
            return false;
        }
        if (i >= 1 && !add_count(tm, &path[i]->subtreeLocks, self, kind, i)) {
            sub_count(tm, &path[i]->ownLocks, self, kind, 1);
            path_sub(tm, path, i, false, kind, self, false);
            return false;
        }
    }
    for (Tree_Node *a = path[b - 1]->parent; a; a = a->parent)
        if (!add_count(tm, &a->subtreeLocks, self, kind, b)) {
            for (Tree_Node *u = path[b - 1]->parent; u != a; u = u->parent) sub_count(tm, &u->subtreeLocks, self, kind, b);
            path_sub(tm, path, b, false, kind, self, false);
            return false;
        }
    return true;
}

std::vector<Tree_Node *> path_nodes(Tree_Node *n, Tree_Node *top) {
    std::vector<Tree_Node *> v;
    for (Tree_Node *x = n;; x = x->parent) {
        v.push_back(x);
        if (x == top) break;
    }
    return v;
}

bool path_held(Tree_Node *n, Tree_Node *top, int kind, uint64_t self) {
    for (Tree_Node *x = n;; x = x->parent) {
        if (own_count(x, self, kind) <= 0) return false;
        if (x == top) return true;
    }
}
}  // namespace

int Tree_LockNodeAndAncestors(TreeManager *tm, Tree_Node *node, Tree_Node *stop, int kind, Tree_NodeVector *v) {
    if (!node) return 1;
    const int b = path_length(node, stop);
    if (b == 0) return 1;
    Tree_Node *top = path_top(node, stop);
    const int k = kind == TREELOCK_EXCLUSIVE ? TREELOCK_EXCLUSIVE : TREELOCK_SHARED;
    uint64_t self;
    if (thread_of(tm, &self) != 0) return 1;
    lm_lock(tm);
    for (;;) {
        Conflict c;
        bool found = false;
        for (Tree_Node *x = node; !found; x = x->parent) {
            found = check_node(x, k, self, c);
            if (x == top) break;
        }
        if (!found) found = check_ancestors(top->parent, k, self, c);
        if (!found) break;
        if (wait_for_release(tm, self, c.node, c.kind, 0) != 0) {
            lm_unlock(tm);
            return 1;
        }
    }
    const std::vector<Tree_Node *> path = path_nodes(node, top);
    if (!path_add(tm, path, k, self)) {
        lm_unlock(tm);
        return 1;
    }
    if (v) {
        if (v->capacity < b) {
            if (!v->owner) v->owner = tm;
            if (Tree_NodeVector_Reserve(v, b, TREEMEM_SAVE_MEMORY | TREEMEM_QUIET) != 0) {
                path_sub(tm, path, b, true, k, self, true);
                lm_unlock(tm);
                Tree_Raise(tm, 400);
                return 1;
            }
        }
        for (int i = 0; i < b; ++i) v->nodes[i] = path[i];
        v->count = b;
    }
    lm_unlock(tm);
    return 0;
}

int zq_TreeLocks_LockNodeAndAncestors(TreeManager *tm, Tree_Node *node, Tree_Node *stop, int kind,
                                      Tree_NodeVector *v) {
    return stop ? Tree_LockNodeAndAncestors(tm, node, stop, kind, v) : 1;
}

int Tree_UnlockNodeAndAncestors(TreeManager *tm, Tree_Node *node, Tree_Node *stop, int kind) {
    if (!node) return 1;
    const int b = path_length(node, stop);
    if (b == 0) return 1;
    Tree_Node *top = path_top(node, stop);
    const int k = kind == TREELOCK_SHARED ? TREELOCK_SHARED : TREELOCK_EXCLUSIVE;
    uint64_t self;
    if (thread_of(tm, &self) != 0) return 1;
    lm_lock(tm);
    if (!path_held(node, top, k, self)) {
        lm_unlock(tm);
        return 1;
    }
    path_sub(tm, path_nodes(node, top), b, true, k, self, true);
    const TreeLockPath released{node, top, k};
    call_unlocked_callbacks(tm, nullptr, &released);
    lm_unlock(tm);
    return 0;
}

int zq_TreeLocks_UnlockNodeAndAncestors(TreeManager *tm, Tree_Node *node, Tree_Node *stop, int kind) {
    return stop ? Tree_UnlockNodeAndAncestors(tm, node, stop, kind) : 1;
}

int zq_TreeLocks_MoveLockToAncestor(TreeManager *tm, Tree_Node *node, Tree_Node *ancestor, int kind, int wait,
                                    int *acquired) {
    if (acquired) *acquired = 0;
    if (!node || !ancestor || !valid_kind(kind) || path_length(node, ancestor) == 0) return 1;
    uint64_t self;
    if (thread_of(tm, &self) != 0) return 1;
    lm_lock(tm);
    if (own_count(node, self, kind) <= 0) {
        lm_unlock(tm);
        return 1;
    }
    for (;;) {
        Conflict c;
        bool found = check_node(ancestor, kind, self, c);
        if (!found && subtree_kind(kind)) found = check_subtree(ancestor, kind, self, c);
        if (!found) break;
        if (!wait) {
            lm_unlock(tm);
            return 0;
        }
        if (wait_for_release(tm, self, c.node, c.kind, c.inDescendants) != 0) {
            lm_unlock(tm);
            return 1;
        }
    }
    if (ancestor != node) {
        if (!add_count(tm, &ancestor->ownLocks, self, kind, 1)) {
            lm_unlock(tm);
            return 1;
        }
        sub_count(tm, &node->ownLocks, self, kind, 1);
        wake(tm, node, kind, 0);
        for (Tree_Node *a = node->parent;; a = a->parent) {
            sub_count(tm, &a->subtreeLocks, self, kind, 1);
            wake(tm, a, kind, 1);
            if (a == ancestor) break;
        }
    }
    const TreeLockPath path{node, node, kind};
    call_unlocked_callbacks(tm, nullptr, &path);
    lm_unlock(tm);
    if (acquired) *acquired = 1;
    return 0;
}

int zq_TreeLocks_MoveLockToDescendant(TreeManager *tm, Tree_Node *ancestor, Tree_Node *descendant, int kind,
                                      int wait, int *acquired) {
    if (acquired) *acquired = 0;
    if (!ancestor || !descendant || !valid_kind(kind) || path_length(descendant, ancestor) == 0) return 1;
    uint64_t self;
    if (thread_of(tm, &self) != 0) return 1;
    lm_lock(tm);
    if (own_count(ancestor, self, kind) <= 0) {
        lm_unlock(tm);
        return 1;
    }
    while (!subtree_kind(kind) && descendant != ancestor) {
        Conflict c;
        bool found = check_node(descendant, kind, self, c);
        for (Tree_Node *x = descendant->parent; !found && x != ancestor; x = x->parent)
            for (TreeLockRecord *r = x->ownLocks; r && !found; r = r->next)
                if (r->owner != self)
                    if (int k = kind_on_ancestor(r, kind)) {
                        c = {x, k, 0};
                        found = true;
                    }
        if (!found) break;
        if (!wait) {
            lm_unlock(tm);
            return 0;
        }
        if (wait_for_release(tm, self, c.node, c.kind, 0) != 0) {
            lm_unlock(tm);
            return 1;
        }
    }
    if (descendant != ancestor) {
        if (!add_count(tm, &descendant->ownLocks, self, kind, 1)) {
            lm_unlock(tm);
            return 1;
        }
        Tree_Node *a = descendant->parent;
        for (;; a = a->parent) {
            if (!add_count(tm, &a->subtreeLocks, self, kind, 1)) break;
            if (a == ancestor) {
                a = nullptr;
                break;
            }
        }
        if (a) {
            for (Tree_Node *u = descendant->parent; u != a; u = u->parent) sub_count(tm, &u->subtreeLocks, self, kind, 1);
            sub_count(tm, &descendant->ownLocks, self, kind, 1);
            lm_unlock(tm);
            return 1;
        }
        sub_count(tm, &ancestor->ownLocks, self, kind, 1);
        wake(tm, ancestor, kind, 0);
    }
    const TreeLockPath path{ancestor, ancestor, kind};
    call_unlocked_callbacks(tm, nullptr, &path);
    lm_unlock(tm);
    if (acquired) *acquired = 1;
    return 0;
}

int Tree_MoveLockToAncestor(TreeManager *tm, Tree_Node *node, Tree_Node *ancestor, int kind) {
    return zq_TreeLocks_MoveLockToAncestor(tm, node, ancestor, kind, 1, nullptr);
}
int Tree_TryMoveLockToAncestor(TreeManager *tm, Tree_Node *node, Tree_Node *ancestor, int kind, int *acquired) {
    return zq_TreeLocks_MoveLockToAncestor(tm, node, ancestor, kind, 0, acquired);
}
int Tree_MoveLockToDescendant(TreeManager *tm, Tree_Node *ancestor, Tree_Node *descendant, int kind) {
    return zq_TreeLocks_MoveLockToDescendant(tm, ancestor, descendant, kind, 1, nullptr);
}
int Tree_TryMoveLockToDescendant(TreeManager *tm, Tree_Node *ancestor, Tree_Node *descendant, int kind,
                                 int *acquired) {
    return zq_TreeLocks_MoveLockToDescendant(tm, ancestor, descendant, kind, 0, acquired);
}

void Tree_ForgetNodeLocks(TreeManager *tm, Tree_Node *node) {
    uint64_t self;
    if (thread_of(tm, &self) != 0) return;
    lm_lock(tm);
    TreeLockRecord *r = find_record(node->ownLocks, self);
    if (!r) {
        lm_unlock(tm);
        return;
    }
    int dropped[4];
    std::memcpy(dropped, r->counts, sizeof dropped);
    for (Tree_Node *a = node->parent; a; a = a->parent)
        for (int k = 1; k <= 4; ++k)
            if (dropped[k - 1] > 0) {
                sub_count(tm, &a->subtreeLocks, self, k, dropped[k - 1]);
                const TreeLockRecord *left = find_record(a->subtreeLocks, self);
                if (!left || left->counts[k - 1] == 0) wake(tm, a, k, 1);
            }
    unlink_record(tm, &node->ownLocks, r);
    for (int k = 1; k <= 4; ++k)
        if (dropped[k - 1] > 0) wake(tm, node, k, 0);
    static const int kOrder[4] = {2, 4, 1, 3};
    for (int k : kOrder)
        for (int i = 0; i < dropped[k - 1]; ++i) {
            Tree_Node *n = node;
            zq_TreeLockInstructions c{};
            c.buckets[0] = {1, &n, k};
            call_unlocked_callbacks(tm, &c, nullptr);
        }
    lm_unlock(tm);
}

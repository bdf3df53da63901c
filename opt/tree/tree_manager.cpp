// tree_manager: the TreeManager object, its nodes and their numbering.
//
// Creation and destruction of the store; the calling thread's problem and
// thread registration; node creation from 256-slot node blocks in the tree
// heap (recycled through a free list), deterministic numbering (thread i of n
// numbers i+1, i+1+n, ...), deletion of a node with its childless ancestors
// and of whole subtrees, the root, relationship queries and iterators, child
// access, clearing and resetting the tree, and the validation of node handles
// that come from outside.
// Callers: the MIP search, the node interface, the other tree units.
// Owns: the manager block, the thread records, the node blocks, the numbering
// table and (through the other units) everything in the tree heap.
#include <cstdlib>
#include <cstring>

#include "core/problem.h"
#include "core/runtime_assert.h"
#include "msg/messaging.h"
#include "sync/threadsync.h"
#include "tree/tree_manager.h"

namespace {
constexpr const char *kUnit = "tree_manager";   // source module of the tree mutex calls
constexpr int kDiagNodes = 16384;                // TREEDIAGNOSTICS bit of messages 748 and 749
constexpr int kRecreateHeapAbove = 10;           // node count above which clearing recreates the heap
constexpr int kLowFragmentationMode = 2;         // compatibility value of the tree heap
constexpr int kSentinelActive = 0, kSentinelData = 1, kSentinelSaving = 2, kSentinelStructure = 3;
constexpr const char *kUnknownThreadText =
    "Thread not recognised by Treemanager - did you forget to call Tree_InitDeterministicNodeNumbering?  "
    "Node numbering may be non-deterministic";

int read_thread_id(TreeManager *tm, uint64_t *id) {
    if (zq_ThreadSync01_Sglt_Thread_CurrentId(id) != 0) {
        if (tm->prob) zq_Messaging_Raise(tm->prob, "", 0, 0, 178, "thread ID");
        return 1;
    }
    return 0;
}

int pool_alloc_hook(void *arg, int64_t bytes) {
    Tree_AddMemBytes(static_cast<TreeManager *>(arg), bytes);
    return 0;
}
void pool_release_hook(void *arg, int64_t bytes) { Tree_AddMemBytes(static_cast<TreeManager *>(arg), -bytes); }

void reset_counters(TreeManager *tm) {
    tm->memBytes = sizeof(TreeManager);
    tm->memCompressedBytes = tm->memCompressedOriginalBytes = 0;
    tm->fileOnlyBytes = tm->fileOnlyCompressedBytes = tm->fileOnlyCompressedOriginalBytes = 0;
    tm->fileCopyBytes = tm->fileCopyCompressedBytes = tm->fileCopyCompressedOriginalBytes = 0;
    tm->memoryCheckPending = 0;
    tm->memoryLimitWarned = 0;
    for (NodeDataTypeStats &s : tm->typeStats) s = {1, 0, 0, 0};
}

// One numbering slot {in use, next 1, calling thread}; 0 or 1.
int make_single_numbering_slot(TreeManager *tm) {
    uint64_t id = 0;
    const bool known = zq_ThreadSync01_Sglt_Thread_CurrentId(&id) == 0;
    void *b = nullptr;
    if (Tree_HeapAlloc(tm, &b, sizeof(TreeNumberingSlot), TREEMEM_SAVE_MEMORY) != 0) return 1;
    tm->numberingSlots = static_cast<TreeNumberingSlot *>(b);
    tm->numberingSlots[0] = {1, 1, id};
    tm->numberingSlotCount = known ? 1 : 0;
    return 0;
}

void init_heap_mode(TreeHeap *heap) {
    int mode = -1;
    if (Tree_GetHeapCompatibility(heap, &mode) == 0 && mode != kLowFragmentationMode) {
        Tree_SetHeapCompatibility(heap, kLowFragmentationMode);
        Tree_GetHeapCompatibility(heap, &mode);
    }
}

// Everything that lives in the tree heap, as a new tree has it.
int init_heap_state(TreeManager *tm) {
    tm->root = nullptr;
    tm->nodeCount = 0;
    tm->nodeBlocks = nullptr;
    tm->freeNodes = nullptr;
    tm->dataPool.chunks = nullptr;
    tm->dataPool.freeList = nullptr;
    tm->numberingSlots = nullptr;
    tm->numberingSlotCount = 0;
    if (make_single_numbering_slot(tm) != 0) return 1;
    return Tree_ActiveList_Setup(tm);
}

void unlink_from_parent(TreeManager *tm, Tree_Node *node) {
    if (Tree_Node *p = node->parent) {
        for (Tree_Node **c = &p->firstChild; *c; c = &(*c)->nextSibling)
            if (*c == node) {
                *c = node->nextSibling;
                break;
            }
    } else if (tm->root == node) {
        tm->root = nullptr;
    }
    node->nextSibling = nullptr;
}

template <typename F>
void for_each_node(TreeManager *tm, F f) {
    for (TreeNodeBlock *b = tm->nodeBlocks; b; b = b->next)
        for (Tree_Node &n : b->slots)
            if (Tree_SlotState(&n) == kTreeSlotNode) f(&n);
}

int append_all(Tree_NodeVector *v, Tree_Node *first) {
    for (Tree_Node *c = first; c; c = c->nextSibling)
        if (Tree_NodeVector_Append(v, c) != 0) return 1;
    return 0;
}
}  // namespace

// ---- tree mutex -----------------------------------------------------------------------------

void Tree_MutexLock(TreeManager *tm) {
    if (tm->lm.lockingOn && tm->treeResourcesMutex)
        zq_ThreadSync01_Sglt_Mutex_Lock01(tm->treeResourcesMutex, kUnit, __LINE__);
}

void Tree_MutexUnlock(TreeManager *tm) {
    if (tm->lm.lockingOn && tm->treeResourcesMutex)
        zq_ThreadSync01_Sglt_Mutex_Unlock(tm->treeResourcesMutex, kUnit, __LINE__);
}

int Tree_Diagnostics(TreeManager *tm, int mask) {
    return tm->prob && (tm->prob->ca.issv.treemanager_diagnostics & mask) ? 1 : 0;
}

// ---- creation and destruction ------------------------------------------------------------------

TreeManager *Tree_Create(QLVOprob prob) {
    auto *tm = static_cast<TreeManager *>(std::calloc(1, sizeof(TreeManager)));
    if (!tm) {
        if (prob) zq_Messaging_Raise(prob, "", 0, 0, 400);
        return nullptr;
    }
    tm->prob = prob;
    tm->heap = TreeHeap_Create();
    if (!tm->heap) {
        if (prob) zq_Messaging_Raise(prob, "", 0, 0, 813);
        std::free(tm);
        return nullptr;
    }
    init_heap_mode(tm->heap);
    bool ok = TreeLocks_Setup(tm) == 0;
    if (ok && zq_ThreadSync01_Sglt_Mutex_Create(&tm->treeResourcesMutex, "&tm->treeResourcesMutex", kUnit,
                                                __LINE__) != 0)
        ok = false;
    Tree_Node **ptrs[4] = {&tm->activeListSentinel, &tm->nodeDataSentinel, &tm->memorySavingSentinel,
                           &tm->structureSentinel};
    for (int i = 0; i < 4; ++i) {
        tm->sentinels[i].flags = kTreeSlotSentinel;
        tm->sentinels[i].number = kTreeNoNumber;
        tm->sentinels[i].activeSegment = -1;
        *ptrs[i] = &tm->sentinels[i];
    }
    reset_counters(tm);
    tm->memoryLimit = kTreeDefaultMemoryLimit;
    tm->memoryLimitAuto = 1;
    tm->dataPool = {tm, nullptr, nullptr, pool_alloc_hook, tm, pool_release_hook, tm};
    tm->sortStack = {tm, nullptr, nullptr};
    Tree_NodeVector_Init(&tm->memorySavingNodes, tm);
    zq_TreeLockInstructions_Init(&tm->segmentLockScratch);
    if (ok && init_heap_state(tm) != 0) ok = false;
    if (!ok) {
        if (prob) zq_Messaging_Raise(prob, "", 0, 0, 400);
        if (tm->treeResourcesMutex) zq_ThreadSync01_Sglt_Mutex_Destroy(&tm->treeResourcesMutex, kUnit, __LINE__);
        TreeLocks_Teardown(tm);
        TreeHeap_Destroy(tm->heap);
        std::free(tm);
        return nullptr;
    }
    return tm;
}

void Tree_Destroy(TreeManager *tm) {
    if (!tm) return;
    tm->prob = nullptr;
    for (TreeThreadRecord *r = tm->threadRecords; r;) {
        TreeThreadRecord *n = r->next;
        std::free(r);
        r = n;
    }
    tm->threadRecords = nullptr;
    Tree_ClearNodes(tm);
    Tree_ActiveList_Release(tm);
    zq_TreeLockInstructions_Free(&tm->segmentLockScratch);
    TreeLocks_Teardown(tm);
    if (tm->treeResourcesMutex) zq_ThreadSync01_Sglt_Mutex_Destroy(&tm->treeResourcesMutex, kUnit, __LINE__);
    TreeHeap_Destroy(tm->heap);
    std::free(tm);
}

// ---- threads --------------------------------------------------------------------------------------

QLVOprob Tree_GetThreadProb(TreeManager *tm) {
    uint64_t id;
    if (read_thread_id(tm, &id) != 0) return tm->prob;
    Tree_MutexLock(tm);
    QLVOprob p = tm->prob;
    for (TreeThreadRecord *r = tm->threadRecords; r; r = r->next)
        if (r->thread == id) {
            p = r->prob;
            break;
        }
    Tree_MutexUnlock(tm);
    return p;
}

void Tree_Raise(TreeManager *tm, int id) {
    QLVOprob p = Tree_GetThreadProb(tm);
    if (p) zq_Messaging_Raise(p, "", 0, 0, id);
}

int Tree_RegisterThread(TreeManager *tm, QLVOprob prob) {
    uint64_t id;
    if (read_thread_id(tm, &id) != 0) return 1;
    Tree_MutexLock(tm);
    for (TreeThreadRecord *r = tm->threadRecords; r; r = r->next)
        if (r->thread == id) {
            r->prob = prob;
            Tree_MutexUnlock(tm);
            return 0;
        }
    auto *r = static_cast<TreeThreadRecord *>(std::malloc(sizeof(TreeThreadRecord)));
    if (r) {
        *r = {id, prob, tm->threadRecords};
        tm->threadRecords = r;
    }
    Tree_MutexUnlock(tm);
    if (!r) {
        Tree_Raise(tm, 400);
        return 1;
    }
    return 0;
}

int Tree_UnregisterThread(TreeManager *tm, QLVOprob prob) {
    uint64_t id;
    if (read_thread_id(tm, &id) != 0) return 1;
    Tree_MutexLock(tm);
    for (TreeThreadRecord **r = &tm->threadRecords; *r; r = &(*r)->next)
        if ((*r)->thread == id && (*r)->prob == prob) {
            TreeThreadRecord *dead = *r;
            *r = dead->next;
            std::free(dead);
            Tree_MutexUnlock(tm);
            return 0;
        }
    Tree_MutexUnlock(tm);
    return 1;
}

// ---- numbering ------------------------------------------------------------------------------------

int Tree_InitDeterministicNodeNumbering(TreeManager *tm, int index, int count) {
    if (count < 0 || index < 0 || (count > 0 && index >= count) || (count == 0 && index != 0)) return 1;
    uint64_t id;
    if (read_thread_id(tm, &id) != 0) return 1;
    Tree_MutexLock(tm);
    const int n = tm->numberingSlotCount;
    if (count != n) {
        int32_t a = 1;
        for (int j = 0; j < n; ++j)
            if (tm->numberingSlots[j].nextNumber > a) a = tm->numberingSlots[j].nextNumber;
        if (count == 0) {
            Tree_HeapFree(tm, tm->numberingSlots);
            tm->numberingSlots = nullptr;
        } else {
            void *b = tm->numberingSlots;
            if (Tree_HeapRealloc(tm, &b, sizeof(TreeNumberingSlot) * static_cast<uint64_t>(count),
                                 TREEMEM_SAVE_MEMORY | TREEMEM_MUTEX_HELD) != 0) {
                Tree_MutexUnlock(tm);
                return 1;
            }
            tm->numberingSlots = static_cast<TreeNumberingSlot *>(b);
            for (int j = n; j < count; ++j) tm->numberingSlots[j] = {0, 0, 0};
            for (int j = 0; j < count; ++j) tm->numberingSlots[j].nextNumber = a + j;
        }
        tm->numberingSlotCount = count;
    }
    int found = -1;
    for (int j = 0; j < count && found < 0; ++j)
        if (tm->numberingSlots[j].inUse && tm->numberingSlots[j].thread == id) found = j;
    if (found != index && index < count) {
        if (found >= 0) tm->numberingSlots[found].inUse = 0;
        tm->numberingSlots[index].inUse = 1;
        tm->numberingSlots[index].thread = id;
    }
    Tree_MutexUnlock(tm);
    return 0;
}

int Tree_NextNodeNumber(TreeManager *tm, int32_t *number) {
    uint64_t id;
    if (read_thread_id(tm, &id) == 0) {
        for (int j = 0; j < tm->numberingSlotCount; ++j) {
            TreeNumberingSlot &s = tm->numberingSlots[j];
            if (s.inUse && s.thread == id) {
                if (s.nextNumber > INT32_MAX - tm->numberingSlotCount) break;  // numbers exhausted
                *number = s.nextNumber;
                s.nextNumber += tm->numberingSlotCount;
                return 0;
            }
        }
    }
    runtime_assert_set_location(__FILE__, __LINE__);
    runtime_assert_warning(Tree_GetThreadProb(tm), kUnknownThreadText);
    return 1;
}

// ---- nodes ----------------------------------------------------------------------------------------

int Tree_ValidateNode(TreeManager *tm, const Tree_Node *node) {
    if (!tm || !node) return 1;
    const auto addr = reinterpret_cast<uintptr_t>(node);
    int result = 1;
    Tree_MutexLock(tm);
    for (TreeNodeBlock *b = tm->nodeBlocks; b; b = b->next) {
        const auto first = reinterpret_cast<uintptr_t>(&b->slots[0]);
        const auto end = reinterpret_cast<uintptr_t>(&b->slots[kTreeNodesPerBlock]);
        if (addr >= first && addr < end) {
            if ((addr - first) % sizeof(Tree_Node) == 0 && Tree_SlotState(node) == kTreeSlotNode) result = 0;
            break;
        }
    }
    Tree_MutexUnlock(tm);
    return result;
}

int Tree_CreateNode(TreeManager *tm, Tree_Node *parent, Tree_Node **out) {
    if (parent && Tree_SlotState(parent) != kTreeSlotNode) return 1;
    Tree_MutexLock(tm);
    if (!tm->freeNodes) {
        void *b = nullptr;
        if (Tree_HeapAlloc(tm, &b, sizeof(TreeNodeBlock), TREEMEM_SAVE_MEMORY | TREEMEM_MUTEX_HELD) != 0) {
            Tree_MutexUnlock(tm);
            return 1;
        }
        auto *block = static_cast<TreeNodeBlock *>(b);
        for (int i = 0; i < kTreeNodesPerBlock; ++i) {
            block->slots[i].flags = kTreeSlotFree;
            block->slots[i].nextSibling = i + 1 < kTreeNodesPerBlock ? &block->slots[i + 1] : tm->freeNodes;
        }
        tm->freeNodes = &block->slots[0];
        block->next = tm->nodeBlocks;
        tm->nodeBlocks = block;
        tm->memBytes += sizeof(TreeNodeBlock);
    }
    Tree_Node *n = tm->freeNodes;
    tm->freeNodes = n->nextSibling;
    int32_t number = 0;
    NodeDataBlock *data = nullptr;
    if (Tree_NextNodeNumber(tm, &number) != 0 || Tree_TakeDataBlock(tm, &data) != 0) {
        n->flags = kTreeSlotFree;
        n->nextSibling = tm->freeNodes;
        tm->freeNodes = n;
        Tree_MutexUnlock(tm);
        return 1;
    }
    std::memset(n, 0, sizeof *n);
    n->flags = kTreeSlotNode;
    n->number = number;
    n->activeSegment = -1;
    n->parent = parent;
    n->dataBlock = data;
    if (parent) {
        Tree_Node **c = &parent->firstChild;
        while (*c) c = &(*c)->nextSibling;
        *c = n;
    } else {
        __atomic_store_n(&tm->root, n, __ATOMIC_RELEASE);
    }
    ++tm->nodeCount;
    ++tm->nodesCreated;
    n->depth = parent ? parent->depth + 1 : 1;
    Tree_MutexUnlock(tm);
    if (Tree_Diagnostics(tm, kDiagNodes)) {
        QLVOprob p = Tree_GetThreadProb(tm);
        if (p) zq_Messaging_Raise(p, "", 0, 0, 748, n->number, parent ? parent->number : 0);
    }
    if (Tree_CheckMemoryLimit(tm) != 0) {
        Tree_DeleteNode(tm, n, 0, nullptr, nullptr, nullptr);
        return 1;
    }
    *out = n;
    return 0;
}

int Tree_GetRootNode(TreeManager *tm, Tree_Node **out) {
    // Once the root exists it is read without a lock (published with release order).
    if (Tree_Node *r = __atomic_load_n(&tm->root, __ATOMIC_ACQUIRE)) {
        *out = r;
        return 0;
    }
    if (Tree_LockNode(tm, tm->structureSentinel, TREELOCK_EXCLUSIVE) != 0) return 1;
    int r = 0;
    Tree_Node *existing = __atomic_load_n(&tm->root, __ATOMIC_ACQUIRE);
    if (!existing) r = Tree_CreateNode(tm, nullptr, out);
    else *out = existing;
    Tree_UnlockNode(tm, tm->structureSentinel, TREELOCK_EXCLUSIVE);
    return r;
}

int Tree_GetAndLockRootNode(TreeManager *tm, int kind, Tree_Node **out) {
    if (Tree_GetRootNode(tm, out) != 0) return 1;
    return Tree_LockNode(tm, *out, kind);
}

// ---- deletion ---------------------------------------------------------------------------------------

int Tree_DeleteSingleNode(TreeManager *tm, Tree_Node *node, int *held) {
    // A node with children would leave them hanging: refused.
    if (!node || Tree_SlotState(node) != kTreeSlotNode || node->firstChild) return 1;
    if (Tree_Diagnostics(tm, kDiagNodes)) {
        QLVOprob p = Tree_GetThreadProb(tm);
        if (p) zq_Messaging_Raise(p, "", 0, 0, 749, node->number);
    }
    QLVOprob tp = Tree_GetThreadProb(tm);
    if (tp && glob_IsSearchTree(tp, tm)) glob_NodeDeleted(tp, node, 0);
    // An active node leaves the active list first, so that the list never holds a freed slot.
    if (node->activeSegment != -1 && Tree_RemoveActiveNode(tm, node, nullptr) != 0 && node->activeSegment != -1)
        return 1;
    if (!*held && node->fileItem.size > 0) {
        if (Tree_LockNode(tm, tm->nodeDataSentinel, TREELOCK_EXCLUSIVE) != 0) return 1;
        *held = 1;
    }
    Tree_MutexLock(tm);
    unlink_from_parent(tm, node);
    Tree_MutexUnlock(tm);
    Tree_ForgetNodeLocks(tm, node);
    if (node->fileItem.size > 0) {
        Tree_MutexLock(tm);
        if (node->dataBlock) {
            tm->fileCopyBytes -= node->fileBytes;
            tm->fileCopyCompressedBytes -= node->fileCompressedBytes;
            tm->fileCopyCompressedOriginalBytes -= node->fileCompressedOriginalBytes;
        } else {
            tm->fileOnlyBytes -= node->fileBytes;
            tm->fileOnlyCompressedBytes -= node->fileCompressedBytes;
            tm->fileOnlyCompressedOriginalBytes -= node->fileCompressedOriginalBytes;
        }
        node->fileItem = {0, 0};
        Tree_MutexUnlock(tm);
    }
    if (node->dataBlock) Tree_DropNodeDataBlock(tm, node);
    Tree_MutexLock(tm);
    node->flags = kTreeSlotFree;
    node->ownLocks = node->subtreeLocks = nullptr;
    node->parent = nullptr;
    node->nextSibling = tm->freeNodes;
    tm->freeNodes = node;
    --tm->nodeCount;
    Tree_MutexUnlock(tm);
    return 0;
}

int Tree_DeleteNode(TreeManager *tm, Tree_Node *node, int prune, Tree_Node **outNode, Tree_Node *stop,
                    int *outStopDeleted) {
    if (outStopDeleted) *outStopDeleted = 0;
    if (!node || Tree_SlotState(node) != kTreeSlotNode || node->firstChild) return 1;
    int held = 0, result = 0;
    bool pending = stop != nullptr;
    bool lockedCur = false;  // this walk holds an exclusive lock on cur (taken as a parent)
    Tree_Node *cur = node, *p = node->parent;
    for (;;) {
        bool lockedP = false;
        if (p && (!pending || cur == stop)) {
            if (Tree_LockNode(tm, p, TREELOCK_EXCLUSIVE) != 0) {
                result = 1;
                break;
            }
            lockedP = true;
        }
        if (Tree_DeleteSingleNode(tm, cur, &held) != 0) {
            if (lockedP) Tree_UnlockNode(tm, p, TREELOCK_EXCLUSIVE);
            result = 1;
            break;
        }
        if (cur == stop) {
            if (outStopDeleted) *outStopDeleted = 1;
            pending = false;
        }
        if (held && !pending) {
            Tree_UnlockNode(tm, tm->nodeDataSentinel, TREELOCK_EXCLUSIVE);
            held = 0;
        }
        cur = p;
        lockedCur = lockedP;
        if (!prune || !cur || cur == tm->root || cur->firstChild) break;
        p = cur->parent;
    }
    if (outNode) *outNode = result == 0 ? cur : nullptr;
    if (lockedCur) Tree_UnlockNode(tm, cur, TREELOCK_EXCLUSIVE);
    if (held) Tree_UnlockNode(tm, tm->nodeDataSentinel, TREELOCK_EXCLUSIVE);
    return result;
}

int Tree_DeleteSubtree(TreeManager *tm, Tree_Node *node, int prune, Tree_Node **outNode, Tree_Node *stop,
                       int *outStopDeleted) {
    if (outStopDeleted) *outStopDeleted = 0;
    if (!node || Tree_SlotState(node) != kTreeSlotNode) return 1;
    if (!stop && Tree_LockNode(tm, node, TREELOCK_EXCLUSIVE_SUBTREE) != 0) return 1;
    int held = 0, result = 0;
    Tree_Node *x = node;
    for (;;) {
        while (x->firstChild) x = x->firstChild;
        if (x == node) break;
        Tree_Node *up = x->parent;
        if (Tree_DeleteSingleNode(tm, x, &held) != 0) {
            result = 1;
            break;
        }
        x = up;
    }
    if (held) Tree_UnlockNode(tm, tm->nodeDataSentinel, TREELOCK_EXCLUSIVE);
    if (result == 0) return Tree_DeleteNode(tm, node, prune, outNode, stop, outStopDeleted);
    if (!stop) Tree_UnlockNode(tm, node, TREELOCK_EXCLUSIVE_SUBTREE);
    return 1;
}

// ---- queries -------------------------------------------------------------------------------------------

int Tree_GetNodeNumber(TreeManager *, Tree_Node *node, int32_t *number) {
    *number = node ? node->number : 0;
    return 0;
}

int Tree_FindNodeByNumber(TreeManager *tm, int32_t number, Tree_Node **out) {
    *out = nullptr;
    Tree_MutexLock(tm);
    for (TreeNodeBlock *b = tm->nodeBlocks; b && !*out; b = b->next)
        for (Tree_Node &n : b->slots)
            if (Tree_SlotState(&n) == kTreeSlotNode && n.number == number) {
                *out = &n;
                break;
            }
    Tree_MutexUnlock(tm);
    return 0;
}

int Tree_GetChildren(TreeManager *tm, Tree_Node *node, Tree_NodeVector *v) {
    if (!v->owner) v->owner = tm;
    v->count = 0;
    return append_all(v, node->firstChild);
}

int Tree_GetSiblings(TreeManager *tm, Tree_Node *node, int includeSelf, Tree_NodeVector *v) {
    if (!v->owner) v->owner = tm;
    v->count = 0;
    if (!node->parent) return includeSelf ? Tree_NodeVector_Append(v, node) : 0;
    for (Tree_Node *c = node->parent->firstChild; c; c = c->nextSibling)
        if ((c != node || includeSelf) && Tree_NodeVector_Append(v, c) != 0) return 1;
    return 0;
}

int Tree_GetAncestors(TreeManager *tm, Tree_Node *node, Tree_NodeVector *v) {
    if (!v->owner) v->owner = tm;
    v->count = 0;
    if (Tree_NodeVector_Reserve(v, node->depth, TREEMEM_SAVE_MEMORY) != 0) return 1;
    for (Tree_Node *a = node->parent; a; a = a->parent) v->nodes[v->count++] = a;
    return 0;
}

int Tree_GetDescendants(TreeManager *tm, Tree_Node *node, Tree_NodeVector *v) {
    if (!v->owner) v->owner = tm;
    v->count = 0;
    if (Tree_LockNode(tm, node, TREELOCK_SHARED_SUBTREE) != 0) return 1;
    int r = append_all(v, node->firstChild);
    for (int i = 0; r == 0 && i < v->count; ++i) r = append_all(v, v->nodes[i]->firstChild);
    Tree_UnlockNode(tm, node, TREELOCK_SHARED_SUBTREE);
    return r;
}

void Tree_DescendantIterator_Init(Tree_DescendantIterator *it, TreeManager *, Tree_Node *node) {
    it->top = node;
    it->next = node ? node->firstChild : nullptr;
}

Tree_Node *Tree_DescendantIterator_Next(Tree_DescendantIterator *it) {
    Tree_Node *n = it->next;
    if (!n) return nullptr;
    if (n->firstChild) {
        it->next = n->firstChild;
    } else {
        Tree_Node *x = n;
        while (x != it->top && !x->nextSibling) x = x->parent;
        it->next = x == it->top ? nullptr : x->nextSibling;
    }
    return n;
}

int Tree_CountChildren(TreeManager *, Tree_Node *node) {
    int n = 0;
    for (Tree_Node *c = node->firstChild; c; c = c->nextSibling) ++n;
    return n;
}

int Tree_GetChild(TreeManager *, Tree_Node *node, int i, Tree_Node **out) {
    Tree_Node *c = node->firstChild;
    for (int k = 0; k < i && c; ++k) c = c->nextSibling;
    *out = c;
    return 0;
}

void Tree_ChildIterator_Init(Tree_ChildIterator *it, TreeManager *, Tree_Node *node) {
    it->parent = node;
    it->next = node->firstChild;
}

Tree_Node *Tree_ChildIterator_Next(Tree_ChildIterator *it) {
    Tree_Node *n = it->next;
    if (n) it->next = n->nextSibling;
    return n;
}

// ---- clearing --------------------------------------------------------------------------------------------

int Tree_ClearNodes(TreeManager *tm) {
    int result = Tree_ClearActiveList(tm);
    QLVOprob tp = tm->prob ? Tree_GetThreadProb(tm) : nullptr;
    if (tp && glob_IsSearchTree(tp, tm) && glob_HasDelnodeCallback(tp))
        for_each_node(tm, [&](Tree_Node *n) { glob_NodeDeleted(tp, n, 1); });
    for_each_node(tm, [&](Tree_Node *n) { Tree_ForgetNodeLocks(tm, n); });
    bool recreated = false;
    if (tm->nodeCount > kRecreateHeapAbove) {
        TreeHeap *fresh = TreeHeap_Create();
        if (!fresh) {
            if (tp) zq_Messaging_Raise(tp, "", 0, 0, 814);
        } else {
            init_heap_mode(fresh);
            Tree_ActiveList_Release(tm);
            TreeHeap_Destroy(tm->heap);
            tm->heap = fresh;
            Tree_NodeVector_Init(&tm->memorySavingNodes, tm);
            tm->sortStack = {tm, nullptr, nullptr};
            if (init_heap_state(tm) != 0) result = 1;
            recreated = true;
        }
    }
    if (!recreated) {
        if (tm->root && result == 0)
            for_each_node(tm, [&](Tree_Node *n) {
                if (n->dataBlock) Tree_DropNodeDataBlock(tm, n);
            });
        tm->root = nullptr;
        tm->nodeCount = 0;
        Tree_FreeDataPool(tm);
        for (TreeNodeBlock *b = tm->nodeBlocks; b;) {
            TreeNodeBlock *n = b->next;
            Tree_HeapFree(tm, b);
            b = n;
        }
        tm->nodeBlocks = nullptr;
        tm->freeNodes = nullptr;
    }
    tm->dataPool.chunks = nullptr;
    tm->dataPool.freeList = nullptr;
    tm->nodesCreated = 0;
    Tree_MutexLock(tm);
    reset_counters(tm);
    Tree_MutexUnlock(tm);
    return result;
}

int Tree_Reset(TreeManager *tm) {
    Tree_ClearNodes(tm);
    for (int i = 0; i < tm->numberingSlotCount; ++i) tm->numberingSlots[i].nextNumber = i + 1;
    TreeLocks_ResetEvents(tm);
    return 0;
}

// tree_heap: the search tree's private heap and its allocation wrappers.
//
// Every block that a tree owns lives in its private heap (TreeHeap): a heap
// that tracks its blocks, so destroying it frees all of them at once, and that
// serialises its own operations. Tree_HeapAlloc and Tree_HeapRealloc add the
// memory-saving retry (compact, let the memory-saving loop save what it can,
// try once more; message 400 after the final failure). Also here: the
// Tree_NodeVector family (node-pointer arrays in the tree heap that grow by 32
// and halve above 64) and its sort.
// Callers: every unit of the tree store. Owns: the heap and its blocks.
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <mutex>

#include "core/problem.h"
#include "msg/messaging.h"
#include "tree/tree_manager.h"

namespace {
constexpr int kLowFragmentationMode = 2;     // compatibility value of the low-fragmentation mode
constexpr double kSavingFractionMin = 0.01;  // clamp of TREEMEMORYSAVINGTARGET
constexpr double kSavingFractionMax = 1.0;

struct HeapBlock {
    HeapBlock *prev, *next;
    size_t bytes;
    alignas(16) unsigned char data[];
};

HeapBlock *block_of(void *p) {
    return reinterpret_cast<HeapBlock *>(static_cast<unsigned char *>(p) - offsetof(HeapBlock, data));
}
}  // namespace

struct TreeHeap {
    std::mutex lock;
    HeapBlock *head = nullptr;
    int64_t blocks = 0;
    int failNext = 0;  // test hook: allocations still to fail
    int compatibility = 0;
};

TreeHeap *TreeHeap_Create() { return new (std::nothrow) TreeHeap; }

void TreeHeap_Destroy(TreeHeap *heap) {
    if (!heap) return;
    for (HeapBlock *b = heap->head; b;) {
        HeapBlock *n = b->next;
        std::free(b);
        b = n;
    }
    delete heap;
}

int TreeHeap_Validate(TreeHeap *heap) {
    std::lock_guard<std::mutex> g(heap->lock);
    int64_t n = 0;
    for (HeapBlock *b = heap->head, *prev = nullptr; b; prev = b, b = b->next) {
        if (b->prev != prev) return 1;
        ++n;
    }
    return n == heap->blocks ? 0 : 1;
}

int64_t TreeHeap_BlockCount(TreeHeap *heap) {
    std::lock_guard<std::mutex> g(heap->lock);
    return heap->blocks;
}

void TreeHeap_FailNextAllocations(TreeHeap *heap, int n) {
    std::lock_guard<std::mutex> g(heap->lock);
    heap->failNext = n;
}

namespace {
// One platform call: allocate (old null) or resize. Null on failure; the old
// block then stays as it was.
void *heap_call(TreeHeap *heap, void *old, size_t bytes) {
    std::lock_guard<std::mutex> g(heap->lock);
    if (heap->failNext > 0) {
        --heap->failNext;
        return nullptr;
    }
    if (bytes > SIZE_MAX - sizeof(HeapBlock)) return nullptr;
    HeapBlock *ob = old ? block_of(old) : nullptr;
    HeapBlock *prev = ob ? ob->prev : nullptr, *next = ob ? ob->next : nullptr;
    HeapBlock *b = static_cast<HeapBlock *>(std::realloc(ob, sizeof(HeapBlock) + bytes));
    if (!b) return nullptr;
    b->bytes = bytes;
    if (ob) {
        b->prev = prev;
        b->next = next;
        if (prev) prev->next = b; else heap->head = b;
        if (next) next->prev = b;
    } else {
        b->prev = nullptr;
        b->next = heap->head;
        if (heap->head) heap->head->prev = b;
        heap->head = b;
        ++heap->blocks;
    }
    return b->data;
}

void heap_free(TreeHeap *heap, void *p) {
    if (!p) return;
    std::lock_guard<std::mutex> g(heap->lock);
    HeapBlock *b = block_of(p);
    if (b->prev) b->prev->next = b->next; else heap->head = b->next;
    if (b->next) b->next->prev = b->prev;
    --heap->blocks;
    std::free(b);
}

// The memory-saving retry around one platform call (steps 2 to 6).
int with_retry(TreeManager *tm, void **block, uint64_t size, unsigned flags) {
    void *r = heap_call(tm->heap, *block, size);
    if (!r && (flags & TREEMEM_SAVE_MEMORY)) {
        const bool release = (flags & TREEMEM_MUTEX_HELD) && Tree_LockingOn(tm);
        if (release) Tree_MutexUnlock(tm);
        Tree_MutexLock(tm);
        const uint64_t target = static_cast<uint64_t>(tm->memBytes + tm->memCompressedBytes);
        Tree_MutexUnlock(tm);
        const int saved = Tree_ReduceHeapUsage(tm, target, 0, nullptr);
        if (release) Tree_MutexLock(tm);
        if (saved != 0) return 1;
        r = heap_call(tm->heap, *block, size);
    }
    if (!r) {
        if (!(flags & TREEMEM_QUIET)) {
            Tree_Raise(tm, 400);
        }
        return 1;
    }
    *block = r;
    return 0;
}
}  // namespace

void Tree_HeapFree(TreeManager *tm, void *block) { heap_free(tm->heap, block); }

void *Tree_HeapAllocRaw(TreeManager *tm, size_t bytes) { return heap_call(tm->heap, nullptr, bytes); }

int Tree_HeapAlloc(TreeManager *tm, void **out, uint64_t size, unsigned flags) {
    if (size == 0) {
        *out = nullptr;
        return 0;
    }
    void *b = nullptr;
    if (with_retry(tm, &b, size, flags) != 0) return 1;
    *out = b;
    return 0;
}

int Tree_HeapRealloc(TreeManager *tm, void **block, uint64_t size, unsigned flags) {
    if (size == 0) {
        heap_free(tm->heap, *block);
        *block = nullptr;
        return 0;
    }
    return with_retry(tm, block, size, flags);
}

int Tree_ReduceHeapUsageByFraction(TreeManager *tm, uint64_t *saved) {
    QLVOprob p = Tree_GetThreadProb(tm);
    double f = p ? p->ca.dssv.treemanager_memorysavingtarget : 0.2;
    if (!(f >= kSavingFractionMin)) f = kSavingFractionMin;
    if (f > kSavingFractionMax) f = kSavingFractionMax;
    Tree_MutexLock(tm);
    const int64_t used = tm->memBytes + tm->memCompressedBytes;
    Tree_MutexUnlock(tm);
    uint64_t target = static_cast<uint64_t>(static_cast<double>(used) * f);
    if (target < 2) target = 1;
    return Tree_ReduceHeapUsage(tm, target, 0, saved);
}

int Tree_GetHeapCompatibility(TreeHeap *heap, int *value) {
    *value = -1;
    if (!heap) return 1;
    std::lock_guard<std::mutex> g(heap->lock);
    *value = heap->compatibility;
    return 0;
}

int Tree_SetHeapCompatibility(TreeHeap *heap, int value) {
    if (!heap) return 1;
    std::lock_guard<std::mutex> g(heap->lock);
    heap->compatibility = value;
    return 0;
}

// ---- node vectors ----------------------------------------------------------------------------

namespace {
// Capacity that reaches n from c: c + 32, or c plus the smallest multiple of 32 reaching n.
int32_t grown_capacity(int32_t c, int n) {
    if (c + kTreeVectorStep >= n) return c + kTreeVectorStep;
    const int64_t extra = (static_cast<int64_t>(n) - c + kTreeVectorStep - 1) / kTreeVectorStep * kTreeVectorStep;
    return static_cast<int32_t>(c + extra);
}

int resize_array(TreeManager *tm, Tree_Node ***nodes, int32_t *capacity, int32_t newCapacity, unsigned flags) {
    void *b = *nodes;
    if (Tree_HeapRealloc(tm, &b, static_cast<uint64_t>(newCapacity) * sizeof(Tree_Node *), flags) != 0) return 1;
    *nodes = static_cast<Tree_Node **>(b);
    *capacity = newCapacity;
    return 0;
}

// The halving after a removal (never fails for the caller: message 400 only).
void maybe_halve(Tree_NodeVector *v) {
    if (v->count < v->capacity / 2 && v->capacity > kTreeVectorHalveAbove)
        resize_array(v->owner, &v->nodes, &v->capacity, v->capacity / 2, 0);
}
}  // namespace

int Tree_GrowNodeArray(TreeManager *tm, Tree_Node ***nodes, int32_t *capacity, int n, unsigned flags) {
    if (*capacity >= n) return 0;
    return resize_array(tm, nodes, capacity, grown_capacity(*capacity, n), flags);
}

void Tree_NodeVector_Init(Tree_NodeVector *v, TreeManager *tm) { *v = {tm, nullptr, 0, 0}; }

void Tree_NodeVector_Free(Tree_NodeVector *v) {
    if (v->nodes && v->owner) Tree_HeapFree(v->owner, v->nodes);
    *v = {nullptr, nullptr, 0, 0};
}

int Tree_NodeVector_Reserve(Tree_NodeVector *v, int n, unsigned flags) {
    return Tree_GrowNodeArray(v->owner, &v->nodes, &v->capacity, n, flags);
}

int Tree_NodeVector_Insert(Tree_NodeVector *v, int position, Tree_Node *node) {
    if (position < 0 || position > v->count) return 1;
    if (v->count == v->capacity &&
        resize_array(v->owner, &v->nodes, &v->capacity, v->capacity + kTreeVectorStep, TREEMEM_SAVE_MEMORY) != 0)
        return 1;
    std::memmove(v->nodes + position + 1, v->nodes + position, sizeof(Tree_Node *) * (v->count - position));
    v->nodes[position] = node;
    ++v->count;
    return 0;
}

int Tree_NodeVector_Append(Tree_NodeVector *v, Tree_Node *node) { return Tree_NodeVector_Insert(v, v->count, node); }

void Tree_NodeVector_Clear(Tree_NodeVector *v) { v->count = 0; }

int Tree_NodeVector_Find(const Tree_NodeVector *v, const Tree_Node *node) {
    for (int i = 0; i < v->count; ++i)
        if (v->nodes[i] == node) return i;
    return -1;
}

void Tree_NodeVector_ShrinkToFit(Tree_NodeVector *v) {
    if (v->count >= v->capacity) return;
    if (v->count == 0) {
        Tree_HeapFree(v->owner, v->nodes);
        v->nodes = nullptr;
        v->capacity = 0;
        return;
    }
    resize_array(v->owner, &v->nodes, &v->capacity, v->count, 0);
}

void Tree_NodeVector_RemoveAt(Tree_NodeVector *v, int position) {
    if (position < 0 || position >= v->count) return;
    std::memmove(v->nodes + position, v->nodes + position + 1, sizeof(Tree_Node *) * (v->count - position - 1));
    --v->count;
    maybe_halve(v);
}

int Tree_NodeVector_Remove(Tree_NodeVector *v, Tree_Node *node) {
    const int at = Tree_NodeVector_Find(v, node);
    if (at >= 0) Tree_NodeVector_RemoveAt(v, at);
    return at;
}

Tree_Node *Tree_NodeVector_Pop(Tree_NodeVector *v) {
    if (v->count == 0) return nullptr;
    Tree_Node *n = v->nodes[--v->count];
    maybe_halve(v);
    return n;
}

int Tree_NodeVector_Sort(Tree_NodeVector *v, Tree_NodeComparison compare, void *user) {
    const int n = v->count;
    if (n < 2) return 0;
    Tree_Node **a = v->nodes;
    TreeManager *tm = v->owner;
    NodeRangeBlock *used = nullptr, *spare = nullptr;
    auto free_all = [&]() {
        for (NodeRangeBlock *c : {used, spare})
            while (c) {
                NodeRangeBlock *nx = c->next;
                Tree_HeapFree(tm, c);
                c = nx;
            }
        used = spare = nullptr;
    };
    auto push = [&](int lo, int hi) -> bool {
        if (!used || used->count == kTreeRangeStackPairs) {
            NodeRangeBlock *b = spare;
            if (b) {
                spare = b->next;
            } else {
                void *p = nullptr;
                if (Tree_HeapAlloc(tm, &p, sizeof(NodeRangeBlock), TREEMEM_SAVE_MEMORY) != 0) {
                    Tree_Raise(tm, 400);
                    return false;
                }
                b = static_cast<NodeRangeBlock *>(p);
            }
            b->count = 0;
            b->next = used;
            used = b;
        }
        used->pairs[used->count][0] = lo;
        used->pairs[used->count][1] = hi;
        ++used->count;
        return true;
    };
    int stop = 0;
    bool fallback = false;
    int lo = 0, hi = n - 1;
    for (;;) {
        const int mid = lo + (hi - lo) / 2;
        Tree_Node *pivot = a[mid];
        a[mid] = a[hi];
        int s = lo;
        for (int c = lo; c < hi; ++c) {
            if (compare(a[c], pivot, user, &stop) > 0) {
                std::swap(a[s], a[c]);
                ++s;
            }
            if (stop) break;
        }
        if (stop) {
            // Put the pivot back so that the vector holds every entry once.
            a[hi] = a[s];
            a[s] = pivot;
            fallback = true;
            break;
        }
        a[hi] = a[s];
        a[s] = pivot;
        const bool left = s - 1 - lo >= 1, right = hi - (s + 1) >= 1;
        if (left && right) {
            if (!push(s + 1, hi)) {
                fallback = true;
                break;
            }
            hi = s - 1;
        } else if (left) {
            hi = s - 1;
        } else if (right) {
            lo = s + 1;
        } else {
            if (!used) break;
            --used->count;
            lo = used->pairs[used->count][0];
            hi = used->pairs[used->count][1];
            if (used->count == 0) {
                NodeRangeBlock *b = used;
                used = b->next;
                b->next = spare;
                spare = b;
            }
        }
    }
    free_all();
    if (!fallback) return 0;
    stop = 0;
    for (int i = n; i >= 2; --i)
        for (int j = 1; j <= i - 1; ++j) {
            if (compare(a[j - 1], a[j], user, &stop) < 0) std::swap(a[j - 1], a[j]);
            if (stop) return 1;
        }
    return 0;
}

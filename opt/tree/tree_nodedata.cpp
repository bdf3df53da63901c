// tree_nodedata: the typed data items of the tree's nodes.
//
// The fixed table of the 17 node data types (one description, expanded into
// the descriptors and the table); where each item of a node lives (the basic
// record inside the node, the others in the node's NodeDataBlock from the
// tree's block pool); reading, allocating, freeing and restoring items with
// the tree memory accounting; the per-item save and restore records; the
// memory-limit check and the memory usage query.
// Callers: the search, the node manager, the node interface, tree save and
// restore. Owns: the node data block pool chunks and the items (tree heap).
// Items are only ever plain in this build: compression and the global file
// come with the memory-saving units (tree_standins.cpp names their entries).
#include <atomic>
#include <cstring>

#include "core/problem.h"
#include "io/kern_wf.h"
#include "io/localfilecache.h"
#include "msg/messaging.h"
#include "tree/tree_manager.h"

namespace {
constexpr int kDiagDecompress = 0x2000;  // TREEDIAGNOSTICS bit of message 757
constexpr int kMaxRestoreCount = 1 << 28;  // largest element count accepted from a save record
constexpr uint64_t kMinSavingTarget = 1048576;  // smallest target of a memory-saving request
constexpr double kSavingFractionMin = 0.01;
constexpr double kSavingFractionMax = 1.0;
constexpr int kByteSizeText = 32;  // room of one short byte-size text
// The process-wide flag: a memory check is saving memory.
std::atomic<int> g_savingMemory{0};

bool bit_set(const uint8_t bits[2], int n) { return n < 16 && (bits[n / 8] >> (n % 8)) & 1; }
void bit_clear(uint8_t bits[2], int n) {
    if (n < 16) bits[n / 8] &= static_cast<uint8_t>(~(1u << (n % 8)));
}

// Releases a node's global-file copy before its data change (nothing in this build holds one).
void invalidate_file_copy(TreeManager *tm, Tree_Node *node) {
    if (node->fileItem.size <= 0 || !node->dataBlock) return;
    if (Tree_LockNodes(tm, 1, &tm->nodeDataSentinel, TREELOCK_EXCLUSIVE, -1) != 0) return;
    Tree_MutexLock(tm);
    tm->fileCopyBytes -= node->fileBytes;
    tm->fileCopyCompressedBytes -= node->fileCompressedBytes;
    tm->fileCopyCompressedOriginalBytes -= node->fileCompressedOriginalBytes;
    node->fileItem = {0, 0};
    Tree_MutexUnlock(tm);
    Tree_UnlockNodes(tm, 1, &tm->nodeDataSentinel, TREELOCK_EXCLUSIVE, -1);
}

bool needs_restore(const Tree_Node *node, const NodeDataType *t) {
    if (!t->spoolable && !t->compressible) return false;
    return !node->dataBlock || (t->compressible && bit_set(node->compressionTried, t->bit));
}

bool write_access(TreeManager *tm, Tree_Node *node) { return Tree_CheckNodeLocked(tm, node, 2) == 0; }
}  // namespace

#define TREE_DEFINE_NODEDATA(pos, nm, cd, fm, etype, esize, stor, spool, compr, bt, pslot, sslot)      \
    const NodeDataType nm = {0,     #nm,   cd,        fm,   etype, compr, spool, 0, stor, bt, pslot, sslot, \
                             esize, NodeData_DefaultSave, NodeData_DefaultRestore};
TREE_NODEDATA_TYPES(TREE_DEFINE_NODEDATA)
#undef TREE_DEFINE_NODEDATA

namespace {
const NodeDataType kEndOfTable = {1, nullptr, 0, 0, nullptr, 0, 0, 0, 0, 255, -1, -1, 0, nullptr, nullptr};
}

#define TREE_TABLE_ENTRY(pos, nm, ...) &nm,
const NodeDataType *const NodeDataTypeTable[kTreeNodeDataTypes + 1] = {
    TREE_NODEDATA_TYPES(TREE_TABLE_ENTRY) & kEndOfTable};
#undef TREE_TABLE_ENTRY

const NodeDataType *Tree_FindNodeDataType(int code) {
    for (const NodeDataType *const *t = NodeDataTypeTable; !(*t)->endOfTable; ++t)
        if ((*t)->code == code) return *t;
    return nullptr;
}

int Tree_IsNodeDataType(const NodeDataType *type) {
    for (int i = 0; i < kTreeNodeDataTypes; ++i)
        if (NodeDataTypeTable[i] == type) return 1;
    return 0;
}

void Tree_AddMemBytes(TreeManager *tm, int64_t delta) {
    Tree_MutexLock(tm);
    tm->memBytes += delta;
    const int64_t total = tm->memBytes + tm->memCompressedOriginalBytes + tm->fileOnlyBytes +
                          tm->fileOnlyCompressedOriginalBytes;
    if (total > tm->peakTreeBytes) tm->peakTreeBytes = total;
    Tree_MutexUnlock(tm);
}

// ---- the block pool -----------------------------------------------------------------------------

int Tree_TakeDataBlock(TreeManager *tm, NodeDataBlock **out) {
    NodeDataBlockPool &pool = tm->dataPool;
    if (!pool.freeList) {
        void *b = nullptr;
        if (Tree_HeapAlloc(tm, &b, sizeof(NodeDataChunk), TREEMEM_SAVE_MEMORY | TREEMEM_MUTEX_HELD) != 0) return 1;
        auto *chunk = static_cast<NodeDataChunk *>(b);
        if (pool.allocHook && pool.allocHook(pool.allocArg, sizeof(NodeDataChunk)) != 0) {
            Tree_HeapFree(tm, chunk);
            return 1;
        }
        chunk->prev = nullptr;
        chunk->next = pool.chunks;
        if (pool.chunks) pool.chunks->prev = chunk;
        pool.chunks = chunk;
        for (int i = 1; i < kTreeDataBlocksPerChunk; ++i)
            chunk->blocks[i].items[0] = i + 1 < kTreeDataBlocksPerChunk ? &chunk->blocks[i + 1] : pool.freeList;
        pool.freeList = &chunk->blocks[1];
        std::memset(&chunk->blocks[0], 0, sizeof(NodeDataBlock));
        *out = &chunk->blocks[0];
        return 0;
    }
    NodeDataBlock *b = pool.freeList;
    pool.freeList = static_cast<NodeDataBlock *>(b->items[0]);
    std::memset(b, 0, sizeof *b);
    *out = b;
    return 0;
}

void Tree_FreeDataPool(TreeManager *tm) {
    NodeDataBlockPool &pool = tm->dataPool;
    for (NodeDataChunk *c = pool.chunks; c;) {
        NodeDataChunk *n = c->next;
        if (pool.releaseHook) pool.releaseHook(pool.releaseArg, sizeof(NodeDataChunk));
        Tree_HeapFree(tm, c);
        c = n;
    }
    pool.chunks = nullptr;
    pool.freeList = nullptr;
}

void Tree_DropNodeDataBlock(TreeManager *tm, Tree_Node *node) {
    NodeDataBlock *b = node->dataBlock;
    if (!b) return;
    int64_t plain = 0, compressed = 0, original = 0;
    for (int i = 0; i < kTreeNodeDataTypes; ++i) {
        const NodeDataType *t = NodeDataTypeTable[i];
        if (!t->spoolable) continue;
        void *&item = b->items[t->pointerSlot];
        if (t->storage == 1 && item) {
            plain += t->elementSize;
        } else if (t->storage == 2) {
            const int32_t size = b->sizes[t->sizeSlot];
            if (t->compressible && bit_set(node->compressedItems, t->bit)) {
                compressed += size;
                int64_t orig = 0;
                if (item && size >= static_cast<int32_t>(sizeof orig)) std::memcpy(&orig, item, sizeof orig);
                original += orig;
            } else {
                plain += size;
            }
        }
        if (item) Tree_HeapFree(tm, item);
        item = nullptr;
    }
    Tree_MutexLock(tm);
    tm->memBytes -= plain;
    tm->memCompressedBytes -= compressed;
    tm->memCompressedOriginalBytes -= original;
    b->items[0] = tm->dataPool.freeList;
    tm->dataPool.freeList = b;
    Tree_MutexUnlock(tm);
    node->dataBlock = nullptr;
    node->compressedItems[0] = node->compressedItems[1] = 0;
    node->compressionTried[0] = node->compressionTried[1] = 0;
}

// ---- items ----------------------------------------------------------------------------------------

int Tree_RestoreNodeDataItem(TreeManager *tm, Tree_Node *node, const NodeDataType *t) {
    if (t->spoolable && !node->dataBlock && Tree_UnspoolNode(tm, node) != 0) return 1;
    if (!t->compressible || t->bit == 255 || !bit_set(node->compressionTried, t->bit)) return 0;
    if (Tree_LockNode(tm, tm->nodeDataSentinel, TREELOCK_EXCLUSIVE) != 0) return 1;
    if (!bit_set(node->compressionTried, t->bit)) {
        Tree_UnlockNode(tm, tm->nodeDataSentinel, TREELOCK_EXCLUSIVE);
        return 0;
    }
    if (t->storage == 2 && bit_set(node->compressedItems, t->bit)) {
        const int32_t before = node->dataBlock->sizes[t->sizeSlot];
        if (Tree_DecompressBlocks(tm, node, t) != 0) {
            Tree_UnlockNode(tm, tm->nodeDataSentinel, TREELOCK_EXCLUSIVE);
            return 1;
        }
        bit_clear(node->compressedItems, t->bit);
        if (Tree_Diagnostics(tm, kDiagDecompress)) {
            QLVOprob p = Tree_GetThreadProb(tm);
            if (p)
                zq_Messaging_Raise(p, "", 0, 0, 757, t->name, node->number, before,
                                   node->dataBlock->sizes[t->sizeSlot]);
        }
    }
    bit_clear(node->compressionTried, t->bit);
    Tree_UnlockNode(tm, tm->nodeDataSentinel, TREELOCK_EXCLUSIVE);
    return Tree_CheckMemoryLimit(tm);
}

int Tree_GetNodeData(TreeManager *tm, Tree_Node *node, const NodeDataType *t, int *count, void **data) {
    if (count) *count = 0;
    if (data) *data = nullptr;
    if (!node || !t || !Tree_IsNodeDataType(t)) return 1;
    if (needs_restore(node, t) && Tree_RestoreNodeDataItem(tm, node, t) != 0) return 1;
    if (node->fileItem.size > 0 && node->dataBlock && write_access(tm, node)) invalidate_file_copy(tm, node);
    if (t->storage == 0) {
        if (count) *count = 1;
        if (data) *data = node->basicData;
        return 0;
    }
    void *item = node->dataBlock->items[t->pointerSlot];
    if (data) *data = item;
    if (count) *count = t->storage == 1 ? (item ? 1 : 0) : node->dataBlock->sizes[t->sizeSlot] / t->elementSize;
    return 0;
}

int Tree_AllocNodeData(TreeManager *tm, Tree_Node *node, const NodeDataType *t, int count, void **data) {
    *data = nullptr;
    if (!node || !t || !Tree_IsNodeDataType(t) || count < 0) return 1;
    if (needs_restore(node, t) && Tree_RestoreNodeDataItem(tm, node, t) != 0) return 1;
    invalidate_file_copy(tm, node);
    if (t->storage == 0) {
        *data = node->basicData;
        return 0;
    }
    void *&item = node->dataBlock->items[t->pointerSlot];
    if (t->storage == 1) {
        if (count == 0 && item) {
            Tree_HeapFree(tm, item);
            item = nullptr;
            Tree_AddMemBytes(tm, -t->elementSize);
        } else if (count == 1 && !item && t->elementSize > 0) {
            if (Tree_HeapAlloc(tm, &item, t->elementSize, TREEMEM_SAVE_MEMORY) != 0) return 1;
            Tree_AddMemBytes(tm, t->elementSize);
        }
        *data = item;
        return Tree_CheckMemoryLimit(tm);
    }
    const int64_t bytes = static_cast<int64_t>(count) * t->elementSize;
    if (bytes > INT32_MAX) {
        Tree_Raise(tm, 400);
        return 1;
    }
    int32_t &size = node->dataBlock->sizes[t->sizeSlot];
    const int32_t old = size;
    if (Tree_HeapRealloc(tm, &item, static_cast<uint64_t>(bytes), TREEMEM_SAVE_MEMORY) != 0) return 1;
    size = static_cast<int32_t>(bytes);
    Tree_AddMemBytes(tm, bytes - old);
    *data = item;
    return Tree_CheckMemoryLimit(tm);
}

int Tree_FreeNodeData(TreeManager *tm, Tree_Node *node, const NodeDataType *t) {
    if (!node || !t || !Tree_IsNodeDataType(t)) return 1;
    if (!node->dataBlock && Tree_UnspoolNode(tm, node) != 0) return 1;
    invalidate_file_copy(tm, node);
    if (t->storage == 0) return 0;
    void *&item = node->dataBlock->items[t->pointerSlot];
    if (t->storage == 1) {
        if (item) {
            Tree_HeapFree(tm, item);
            item = nullptr;
            Tree_AddMemBytes(tm, -t->elementSize);
        }
        return 0;
    }
    int32_t &size = node->dataBlock->sizes[t->sizeSlot];
    if (t->compressible && bit_set(node->compressedItems, t->bit)) {
        int64_t orig = 0;
        if (item && size >= static_cast<int32_t>(sizeof orig)) std::memcpy(&orig, item, sizeof orig);
        Tree_MutexLock(tm);
        tm->memCompressedBytes -= size;
        tm->memCompressedOriginalBytes -= orig;
        Tree_MutexUnlock(tm);
    } else {
        Tree_AddMemBytes(tm, -size);
    }
    if (item) Tree_HeapFree(tm, item);
    item = nullptr;
    size = 0;
    if (t->bit != 255) {
        bit_clear(node->compressedItems, t->bit);
        bit_clear(node->compressionTried, t->bit);
    }
    return 0;
}

int Tree_SetNodeData(TreeManager *tm, Tree_Node *node, const NodeDataType *t, int count, const void *source) {
    if (Tree_LockNode(tm, node, TREELOCK_EXCLUSIVE) != 0) return 1;
    void *data = nullptr;
    int r = Tree_AllocNodeData(tm, node, t, count, &data);
    if (r == 0 && count > 0 && data && source)
        std::memcpy(data, source, static_cast<size_t>(count) * (t->storage == 1 ? t->elementSize : t->elementSize));
    if (Tree_UnlockNode(tm, node, TREELOCK_EXCLUSIVE) != 0) r = 1;
    return r;
}

void Tree_GetNodeDataSizes(TreeManager *, Tree_Node *node, int inlineItems, int blockItems, int32_t sums[3]) {
    sums[0] = sums[1] = sums[2] = 0;
    for (int i = 0; i < kTreeNodeDataTypes; ++i) {
        const NodeDataType *t = NodeDataTypeTable[i];
        const bool look = (!t->spoolable && inlineItems) || (t->spoolable && blockItems && node->dataBlock);
        if (!look || t->storage == 0) continue;
        void *item = node->dataBlock->items[t->pointerSlot];
        if (t->storage == 1) {
            if (item) sums[0] += t->elementSize;
            continue;
        }
        const int32_t size = node->dataBlock->sizes[t->sizeSlot];
        if (t->compressible && bit_set(node->compressedItems, t->bit)) {
            sums[1] += size;
            int64_t orig = 0;
            if (item && size >= static_cast<int32_t>(sizeof orig)) std::memcpy(&orig, item, sizeof orig);
            sums[2] += static_cast<int32_t>(orig);
        } else {
            sums[0] += size;
        }
    }
}

// ---- save and restore records ----------------------------------------------------------------

int NodeData_DefaultSave(TreeManager *tm, Tree_Node *node, const NodeDataType *t, int channel, int32_t *errors) {
    int count = 0;
    void *data = nullptr;
    if (Tree_GetNodeData(tm, node, t, &count, &data) != 0) return 1;
    QLVOprob p = Tree_GetThreadProb(tm);
    const int32_t c = count;
    *errors |= kern_wf_write(p, channel, &c, sizeof c);
    if (count > 0) *errors |= kern_wf_write(p, channel, data, static_cast<uint64_t>(count) * t->elementSize);
    return 0;
}

int NodeData_DefaultRestore(TreeManager *tm, Tree_Node *node, const NodeDataType *t, int channel,
                            int32_t *errors) {
    QLVOprob p = Tree_GetThreadProb(tm);
    int32_t count = 0;
    uint64_t got = 0;
    const int rr = kern_wf_read_counted(p, channel, &count, sizeof count, &got);
    *errors |= rr;
    // A failed or short read, or a count outside what the type can hold, stops
    // here: nothing is allocated from an unchecked count.
    if (rr != 0 || got != sizeof count) {
        *errors |= 1;
        return 1;
    }
    const int limit = t->storage == 2 ? kMaxRestoreCount / t->elementSize : 1;
    if (count < 0 || count > limit) {
        *errors |= 1;
        return 1;
    }
    void *data = nullptr;
    if (Tree_AllocNodeData(tm, node, t, count, &data) != 0) return 1;
    const uint64_t bytes = t->storage == 0 ? static_cast<uint64_t>(t->elementSize)
                                           : static_cast<uint64_t>(count) * t->elementSize;
    if (count > 0 && data) {
        const int r = kern_wf_read(p, channel, data, bytes);
        *errors |= r;
        if (r != 0) return 1;
    }
    return 0;
}

// ---- memory limit and usage -------------------------------------------------------------------

void Tree_DeferredMemoryCheck(TreeManager *tm, void *user, const zq_TreeLockInstructions *released,
                              const TreeLockPath *) {
    if (released) {
        bool live = false;
        zq_TreeLockIterator it;
        zq_TreeLockInstructions_Begin(&it, released);
        Tree_Node *n;
        int k;
        while (!live && zq_TreeLockInstructions_Next(&it, &n, &k)) live = Tree_SlotState(n) == kTreeSlotNode;
        if (!live) return;
    }
    while (zq_TreeLocks_RemoveUnlockedCallback(tm, Tree_DeferredMemoryCheck, user)) {
    }
    Tree_MutexLock(tm);
    tm->memoryCheckPending = 0;
    tm->memorySavingAbandoned = 0;
    Tree_MutexUnlock(tm);
    Tree_CheckMemoryLimit(tm);
}

int Tree_CheckMemoryLimit(TreeManager *tm) {
    Tree_MutexLock(tm);
    const int64_t usage = tm->memBytes + tm->memCompressedBytes;
    if (tm->memoryLimitWarned && usage < tm->memoryLimit / 2) tm->memoryLimitWarned = 0;
    const bool over = usage > tm->memoryLimit && !tm->memorySavingAbandoned;
    Tree_MutexUnlock(tm);
    if (!over) return 0;
    int acquired = 0;
    if (Tree_TryLockNode(tm, tm->memorySavingSentinel, TREELOCK_EXCLUSIVE, &acquired) != 0) return 1;
    if (!acquired) return 0;
    int expected = 0;
    if (!g_savingMemory.compare_exchange_strong(expected, 1)) {
        Tree_UnlockNode(tm, tm->memorySavingSentinel, TREELOCK_EXCLUSIVE);
        return 0;
    }
    int result = 0;
    Tree_MutexLock(tm);
    int64_t limit = tm->memoryLimit;
    int64_t used = tm->memBytes + tm->memCompressedBytes;
    const bool still = used > limit && !tm->memorySavingAbandoned;
    Tree_MutexUnlock(tm);
    QLVOprob p = Tree_GetThreadProb(tm);
    if (still) {
        double s = p ? p->ca.dssv.treemanager_memorysavingtarget : 0.2;
        if (!(s >= kSavingFractionMin)) s = kSavingFractionMin;
        if (s > kSavingFractionMax) s = kSavingFractionMax;
        uint64_t target = static_cast<uint64_t>(used - limit) + static_cast<uint64_t>(static_cast<double>(limit) * s);
        if (target < kMinSavingTarget) target = kMinSavingTarget;
        if (Tree_ReduceHeapUsage(tm, target, 0, nullptr) != 0) {
            result = 1;
        } else {
            Tree_MutexLock(tm);
            used = tm->memBytes + tm->memCompressedBytes;
            int64_t structures = 0;
            for (TreeNodeBlock *b = tm->nodeBlocks; b; b = b->next) structures += sizeof(TreeNodeBlock);
            Tree_MutexUnlock(tm);
            bool settled = used <= limit;
            const double relax = p ? p->ca.dssv.treemanager_relaxtreememorylimit : 0.0;
            const double trigger = p ? p->ca.dssv.treemanager_relaxtreememorylimittrigger : 0.0;
            if (!settled && relax > 0 && static_cast<double>(structures) > static_cast<double>(limit) * trigger) {
                bool raised = false;
                Tree_MutexLock(tm);
                if (tm->memoryLimit < used) {
                    int64_t extra = static_cast<int64_t>(static_cast<double>(used) * relax);
                    if (extra < static_cast<int64_t>(kMinSavingTarget)) extra = kMinSavingTarget;
                    tm->memoryLimit = used + extra;
                    raised = true;
                }
                limit = tm->memoryLimit;
                Tree_MutexUnlock(tm);
                if (raised && p) {
                    char a[kByteSizeText], b[kByteSizeText];
                    zq_Messaging_Raise(p, "", 0, 0, 801, format_byte_size(a, static_cast<uint64_t>(structures)),
                                       format_byte_size(b, static_cast<uint64_t>(limit)));
                }
                settled = used <= limit;
            }
            if (!settled) {
                // Saving gives up until some node lock is released.
                Tree_MutexLock(tm);
                tm->memorySavingAbandoned = 1;
                tm->memoryCheckPending = 1;
                const bool warn = !tm->memoryLimitWarned;
                tm->memoryLimitWarned = 1;
                Tree_MutexUnlock(tm);
                if (warn && p) {
                    char a[kByteSizeText], b[kByteSizeText];
                    zq_Messaging_Raise(p, "", 0, 0, 739, format_byte_size(a, static_cast<uint64_t>(limit)),
                                       format_byte_size(b, static_cast<uint64_t>(used)));
                }
                if (zq_TreeLocks_AddUnlockedCallback(tm, Tree_DeferredMemoryCheck, nullptr) != 0) {
                    Tree_MutexLock(tm);
                    tm->memorySavingAbandoned = 0;
                    tm->memoryCheckPending = 0;
                    Tree_MutexUnlock(tm);
                }
            }
        }
    }
    g_savingMemory = 0;
    if (Tree_UnlockNode(tm, tm->memorySavingSentinel, TREELOCK_EXCLUSIVE) != 0) result = 1;
    return result;
}

int Tree_GetMemoryUsage(TreeManager *tm, uint64_t *heapUsage, uint64_t *fileSize, uint64_t *fileUsage,
                        uint64_t *total, uint64_t *peak) {
    Tree_MutexLock(tm);
    if (heapUsage) *heapUsage = static_cast<uint64_t>(tm->memBytes + tm->memCompressedBytes);
    if (fileSize) *fileSize = 0;
    if (fileUsage) *fileUsage = static_cast<uint64_t>(tm->fileOnlyBytes + tm->fileOnlyCompressedBytes);
    if (total)
        *total = static_cast<uint64_t>(tm->memBytes + tm->memCompressedOriginalBytes + tm->fileOnlyBytes +
                                       tm->fileOnlyCompressedOriginalBytes);
    if (peak) *peak = static_cast<uint64_t>(tm->peakTreeBytes);
    Tree_MutexUnlock(tm);
    return 0;
}

int Tree_FreeHeapMemory(TreeManager *tm, uint64_t *saved) {
    Tree_MutexLock(tm);
    const uint64_t usage = static_cast<uint64_t>(tm->memBytes + tm->memCompressedBytes);
    Tree_MutexUnlock(tm);
    return Tree_ReduceHeapUsage(tm, usage, 0, saved);
}

// tree_manager: the search tree store of a branch-and-bound search.
//
// What it is for: a TreeManager keeps every node of one problem's search tree
// in a private heap of its own, with typed node data items, counted and
// hierarchical node locks for the threads of a parallel search, deterministic
// node numbering, and the active nodes list (segments ordered by the default
// rating criteria plus sorted caches of the best nodes per criteria list) from
// which the search takes its next node.
//
// Units (all in opt/tree): tree_heap (private heap, allocation retry, node
// vectors), tree_locks (lock records, collections, acquisition, path locks and
// moves), tree_manager (manager, nodes, numbering, relationship queries,
// clearing), tree_nodedata (the node data type table, items, accounting,
// memory check), tree_active_list (segments, best lists, selection,
// insertion, removal, re-segmenting), tree_active_check (consistency check of
// the list), tree_stats (rating functions, criteria text, reports),
// tree_selftest and tree_locks_selftest (the built-in self-tests),
// tree_standins (services of later units and of the search).
//
// Callers: the MIP search (opt/mip), the node interface, the console.
//
// Lock order (no cycle can form when every thread keeps it):
//   1. node locks of tree nodes, ancestors before descendants, several nodes
//      in ONE collection (granted all or nothing, nothing held while waiting);
//   2. the sentinels, in the order structureSentinel, activeListSentinel,
//      nodeDataSentinel, memorySavingSentinel (the last only without waiting);
//      a thread that holds a sentinel waits for a tree node only through
//      operations of the active list, which wait for nodes that the active list
//      itself hands out (callers do not hold locks on active nodes they did not
//      take from the list while they wait for activeListSentinel);
//   3. the lock manager's mutex lm.mutex, then the tree mutex
//      treeResourcesMutex; neither is held while a thread waits for a node
//      lock or while an unlocked callback runs, and lm.mutex is never taken
//      while treeResourcesMutex is held.
// A waiting request that would close a cycle of waiting threads is refused
// (result 1, like a wait that cannot be set up) instead of blocking for ever.
//
// Failures: operations return 0 for success and 1 for failure (null from those
// that return a pointer) and raise their messages on the calling thread's
// problem (Tree_GetThreadProb). Node handles and type codes that come from
// outside are validated (Tree_ValidateNode, Tree_FindNodeDataType); releasing
// a lock that the thread does not hold is refused.
#pragma once
#include <cstddef>
#include <cstdint>

#include "qlvo.h"
#include "sync/threadsync_collections.h"

struct TreeManager;
struct Tree_Node;
struct TreeHeap;
struct zq_ThreadSync01_Mutex;
struct zq_ThreadSync01_Event;

// ---- constants -------------------------------------------------------------------------

constexpr int kTreeNodesPerBlock = 256;        // node slots per node block
constexpr int kTreeDataBlocksPerChunk = 256;   // node data blocks per pool chunk
constexpr int kTreeLockRecordsPerBlock = 16;   // lock records per pool block
constexpr int kTreeVectorStep = 32;            // growth step of node arrays
constexpr int kTreeVectorHalveAbove = 64;      // arrays halve only above this capacity
constexpr int kTreeRangeStackPairs = 1024;     // (lo, hi) pairs per sort-stack block
constexpr int kTreeMaxCriteria = 16;           // entries of a rating criteria list
constexpr int kTreeSegmentSlotsInitial = 128;  // segment slots of a new tree
constexpr int kTreeNodeDataTypes = 17;         // node data types of the table
constexpr int kTreeSpoolableSlots = 16;        // item pointers of a node data block
constexpr int kTreeArraySlots = 15;            // size slots of a node data block
constexpr int kTreeBasicBytes = 64;            // the inline NODEDATA_BASIC record
constexpr int32_t kTreeNoNumber = -1;          // number of sentinels
constexpr int64_t kTreeDefaultMemoryLimit = 2147483648LL;  // memory limit of a new tree

// Slot states (two low bits of Tree_Node::flags).
constexpr uint8_t kTreeSlotFree = 0;
constexpr uint8_t kTreeSlotNode = 1;
constexpr uint8_t kTreeSlotSentinel = 2;

// Flags of Tree_HeapAlloc, Tree_HeapRealloc and Tree_NodeVector_Reserve.
constexpr unsigned TREEMEM_QUIET = 1;
constexpr unsigned TREEMEM_MUTEX_HELD = 64;
constexpr unsigned TREEMEM_SAVE_MEMORY = 128;

// Lock kinds.
enum TreeLockKind {
    TREELOCK_SHARED = 1,
    TREELOCK_EXCLUSIVE = 2,
    TREELOCK_SHARED_SUBTREE = 3,
    TREELOCK_EXCLUSIVE_SUBTREE = 4,
};

// ---- node data ---------------------------------------------------------------------------

struct NodeDataType;
typedef int (*NodeDataHandler)(TreeManager *tm, Tree_Node *node, const NodeDataType *type, int channel,
                               int32_t *errors);

struct NodeDataType {
    int32_t endOfTable;
    const char *name;
    int32_t code;
    int32_t form;             // 0 record, 1 bytes, 2 typed elements (descriptive)
    const char *elementType;
    int32_t compressible;
    int32_t spoolable;        // lives in the node's NodeDataBlock
    int32_t inMemoryOnly;
    int32_t storage;          // 0 inside the node, 1 one record, 2 byte array
    uint8_t bit;              // compression bit, 255 for none
    int32_t pointerSlot;      // -1 for storage 0
    int32_t sizeSlot;         // -1 unless storage 2
    int32_t elementSize;
    NodeDataHandler save;
    NodeDataHandler restore;
};

// The table (17 types then the end record) and the types by name.
extern const NodeDataType *const NodeDataTypeTable[kTreeNodeDataTypes + 1];
#define TREE_NODEDATA_TYPES(X)                                                                   \
    X(0, NODEDATA_BASIC, 1000, 0, "struct zq_global_node_s", 64, 0, 0, 0, 255, -1, -1)            \
    X(1, NODEDATA_BRANCH_BOUNDS, 1010, 2, "struct zq_node_bndchg_s", 32, 2, 1, 1, 0, 0, 0)        \
    X(2, NODEDATA_BRANCH_ROWS, 1015, 2, "unsigned int", 4, 2, 1, 1, 1, 1, 1)                      \
    X(3, NODEDATA_CHG_COLBOUNDS, 1020, 2, "struct zq_node_bndchg_s", 32, 2, 1, 1, 2, 2, 2)        \
    X(4, NODEDATA_CHG_ROWSADD, 1022, 2, "unsigned int", 4, 2, 1, 1, 3, 3, 3)                      \
    X(5, NODEDATA_CHG_ROWSDEL, 1023, 2, "unsigned int", 4, 2, 1, 1, 4, 4, 4)                      \
    X(6, NODEDATA_CHG_ROWSDELPOS, 1024, 2, "int", 4, 2, 1, 1, 5, 5, 5)                            \
    X(7, NODEDATA_CHG_MATRIXDIFF, 1026, 2, "unsigned char", 1, 2, 1, 1, 6, 6, 6)                  \
    X(8, NODEDATA_CHG_PRESOLVESTACK, 1027, 2, "unsigned char", 1, 2, 1, 1, 7, 7, 7)               \
    X(9, NODEDATA_NEW_CUTS, 1030, 1, "void", 1, 2, 1, 1, 8, 8, 8)                                 \
    X(10, NODEDATA_CUT_STATS, 1031, 0, "struct zq_node_cutstat_s", 48, 1, 1, 0, 255, 9, -1)       \
    X(11, NODEDATA_BRINFO_HISTORYCOSTS, 1050, 1, "void", 1, 2, 1, 1, 9, 10, 9)                    \
    X(12, NODEDATA_BRINFO_PREDICT, 1051, 1, "void", 1, 2, 1, 1, 10, 11, 10)                       \
    X(13, NODEDATA_BASIS, 1060, 2, "int", 4, 2, 1, 1, 11, 12, 11)                                 \
    X(14, NODEDATA_CONFLICTS, 1070, 2, "unsigned int", 4, 2, 1, 1, 12, 13, 12)                    \
    X(15, NODEDATA_DEBUG_ROWS, 2000, 2, "unsigned int", 4, 2, 1, 1, 13, 14, 13)                   \
    X(16, NODEDATA_SLPPOOL, 3000, 2, "double", 8, 2, 1, 1, 14, 15, 14)
#define TREE_DECLARE_NODEDATA(pos, name, code, form, etype, esize, storage, spool, compr, bit, pslot, sslot) \
    extern const NodeDataType name;
TREE_NODEDATA_TYPES(TREE_DECLARE_NODEDATA)
#undef TREE_DECLARE_NODEDATA

// The descriptor of a public type code, null for an unknown code.
const NodeDataType *Tree_FindNodeDataType(int code);
// 1 when `type` is one of the table's descriptors.
int Tree_IsNodeDataType(const NodeDataType *type);

struct NodeDataBlock {
    void *items[kTreeSpoolableSlots];
    int32_t sizes[kTreeArraySlots];
};

struct NodeDataChunk {
    NodeDataBlock blocks[kTreeDataBlocksPerChunk];
    NodeDataChunk *next, *prev;
};

struct NodeDataBlockPool {
    TreeManager *owner;
    NodeDataChunk *chunks;
    NodeDataBlock *freeList;  // linked through items[0]
    int (*allocHook)(void *arg, int64_t bytes);
    void *allocArg;
    void (*releaseHook)(void *arg, int64_t bytes);
    void *releaseArg;
};

struct NodeDataTypeStats {
    int32_t compressionEnabled;
    int64_t attempts, bytesIn, bytesOut;
};

// The node's record in the global file (the file itself comes with the
// memory-saving units; in this build no node is ever written out).
struct TreeFileItem {
    int64_t offset;
    int64_t size;  // above 0 while the item holds file space
};

// ---- locks --------------------------------------------------------------------------------

struct TreeLockRecord {
    uint64_t owner;  // thread id (0 while locking is off); links the free list in the pool
    int32_t counts[4];
    TreeLockRecord *next;
};

struct TreeLockRecordBlock {
    TreeLockRecord records[kTreeLockRecordsPerBlock];
    TreeLockRecordBlock *next, *prev;
};

struct TreeLockRecordPool {
    TreeLockRecordBlock *blocks;
    TreeLockRecord *freeRecords;
    int32_t blockCount;
};

struct TreeLockWaiter {
    Tree_Node *node;
    int32_t kind;
    int32_t inDescendants;
    zq_ThreadSync01_Event *event;
    uint64_t thread;   // the waiting thread (for the cycle test)
    int32_t woken;     // its event was set: it is about to test again
};

struct TreeLockBucket {
    int32_t count;
    Tree_Node **nodes;
    int32_t kind;
};

struct zq_TreeLockInstructions {
    TreeLockBucket buckets[4];
    zq_TreeLockInstructions *next;
};

struct zq_TreeLockIterator {
    const zq_TreeLockInstructions *block;
    int32_t bucket;
    int32_t index;
};

struct TreeLockPath {
    Tree_Node *lowest, *highest;
    int32_t kind;
};

typedef void (*TreeUnlockedCallbackFn)(TreeManager *tm, void *user, const zq_TreeLockInstructions *released,
                                       const TreeLockPath *path);
struct TreeUnlockedCallback {
    TreeUnlockedCallbackFn callback;
    void *user;
    TreeUnlockedCallback *next;
};

struct TreeLockManager {
    zq_ThreadSync01_Mutex *mutex;
    int32_t lockingOn;
    TreeLockRecordPool recordPool;
    TreeLockWaiter *waiters;
    int32_t waiterCount;
    int32_t waiterCapacity;
    zq_EventPool events;
    TreeUnlockedCallback *unlockedCallbacks;
};

// ---- nodes and vectors ---------------------------------------------------------------------

struct Tree_Node {
    uint8_t flags;
    TreeLockRecord *ownLocks;
    TreeLockRecord *subtreeLocks;
    int32_t number;
    int32_t depth;
    int32_t activeSegment;
    Tree_Node *parent;
    Tree_Node *nextSibling;
    Tree_Node *firstChild;
    alignas(8) unsigned char basicData[kTreeBasicBytes];
    NodeDataBlock *dataBlock;
    TreeFileItem fileItem;
    int32_t fileBytes, fileCompressedBytes, fileCompressedOriginalBytes;
    uint8_t compressionTried[2];
    uint8_t compressedItems[2];
};

struct TreeNodeBlock {
    Tree_Node slots[kTreeNodesPerBlock];
    TreeNodeBlock *next;
};

struct Tree_NodeVector {
    TreeManager *owner;
    Tree_Node **nodes;
    int32_t count;
    int32_t capacity;
};

struct Tree_DescendantIterator {
    Tree_Node *top;
    Tree_Node *next;
};

struct Tree_ChildIterator {
    Tree_Node *parent;
    Tree_Node *next;
};

// ---- rating criteria and the active list ------------------------------------------------

typedef int (*NodeRatingFunction)(TreeManager *tm, Tree_Node *node, QLVOprob prob, double *rating);

struct NodeRatingCriterion {
    NodeRatingFunction rate;
    int32_t requiresNodeLocks;
    const char *name;
};

struct NodeRatingCriteria {
    int32_t count;
    NodeRatingCriterion entries[kTreeMaxCriteria];
};

struct ActiveListSegment {
    TreeManager *owner;
    Tree_Node **nodes;
    int32_t count;
    int32_t capacity;
};

struct BestActiveNodesList {
    TreeManager *owner;
    Tree_Node **nodes;
    int32_t count;
    int32_t capacity;
    NodeRatingCriteria criteria;
    int32_t offersSinceUse;
    BestActiveNodesList *next;
};

struct NodeRangeBlock {
    int32_t pairs[kTreeRangeStackPairs][2];
    int32_t count;
    NodeRangeBlock *next;
};

struct NodeRangeStack {
    TreeManager *owner;
    NodeRangeBlock *blocks;
    NodeRangeBlock *spareBlocks;
};

struct TreeThreadRecord {
    uint64_t thread;
    QLVOprob prob;
    TreeThreadRecord *next;
};

struct TreeNumberingSlot {
    int32_t inUse;
    int32_t nextNumber;
    uint64_t thread;
};

// ---- the manager -------------------------------------------------------------------------

struct TreeManager {
    QLVOprob prob;
    TreeThreadRecord *threadRecords;
    TreeHeap *heap;
    TreeLockManager lm;
    zq_ThreadSync01_Mutex *treeResourcesMutex;
    Tree_Node *activeListSentinel, *nodeDataSentinel, *memorySavingSentinel, *structureSentinel;
    Tree_Node sentinels[4];
    int64_t memBytes, memCompressedBytes, memCompressedOriginalBytes;
    int64_t fileOnlyBytes, fileOnlyCompressedBytes, fileOnlyCompressedOriginalBytes;
    int64_t fileCopyBytes, fileCopyCompressedBytes, fileCopyCompressedOriginalBytes;
    int64_t peakTreeBytes;
    int64_t memoryLimit;
    int64_t reportedMemoryLimit;
    int32_t memoryLimitAuto;
    int32_t memoryCheckPending;
    int32_t memoryLimitWarned;
    int32_t memorySavingAbandoned;
    int64_t bytesReadFromFile, bytesWrittenToFile, bytesCompressed, bytesDecompressed;
    NodeDataTypeStats typeStats[kTreeNodeDataTypes];
    Tree_Node *root;
    int32_t numberingSlotCount;
    TreeNumberingSlot *numberingSlots;
    int32_t nodeCount;
    int32_t nodesCreated;
    TreeNodeBlock *nodeBlocks;
    Tree_Node *freeNodes;
    NodeDataBlockPool dataPool;
    ActiveListSegment *segments;
    Tree_Node **segmentFirst;
    int32_t segmentSlots;
    int32_t firstUsedSegment;
    int32_t freeSlotsAbove;
    int32_t activeNodeCount;
    NodeRatingCriteria defaultCriteria;
    BestActiveNodesList *bestLists;
    Tree_NodeVector memorySavingNodes;
    NodeRangeStack sortStack;
    zq_TreeLockInstructions segmentLockScratch;
};

// ---- tree heap (tree_heap.cpp) -------------------------------------------------------------

TreeHeap *TreeHeap_Create();
void TreeHeap_Destroy(TreeHeap *heap);
// Blocks live in the heap; 1 when the heap's own check finds a broken block list.
int TreeHeap_Validate(TreeHeap *heap);
int64_t TreeHeap_BlockCount(TreeHeap *heap);
// Test hook: the next `n` platform allocations of this heap fail (0 switches it off).
void TreeHeap_FailNextAllocations(TreeHeap *heap, int n);
void Tree_HeapFree(TreeManager *tm, void *block);
void *Tree_HeapAllocRaw(TreeManager *tm, size_t bytes);  // no retry, no message

int Tree_HeapAlloc(TreeManager *tm, void **out, uint64_t size, unsigned flags);
int Tree_HeapRealloc(TreeManager *tm, void **block, uint64_t size, unsigned flags);
int Tree_ReduceHeapUsageByFraction(TreeManager *tm, uint64_t *saved);
int Tree_GetHeapCompatibility(TreeHeap *heap, int *value);
int Tree_SetHeapCompatibility(TreeHeap *heap, int value);

void Tree_NodeVector_Init(Tree_NodeVector *v, TreeManager *tm);
void Tree_NodeVector_Free(Tree_NodeVector *v);
int Tree_NodeVector_Reserve(Tree_NodeVector *v, int n, unsigned flags);
int Tree_NodeVector_Append(Tree_NodeVector *v, Tree_Node *node);
int Tree_NodeVector_Insert(Tree_NodeVector *v, int position, Tree_Node *node);
void Tree_NodeVector_Clear(Tree_NodeVector *v);
int Tree_NodeVector_Find(const Tree_NodeVector *v, const Tree_Node *node);
void Tree_NodeVector_ShrinkToFit(Tree_NodeVector *v);
void Tree_NodeVector_RemoveAt(Tree_NodeVector *v, int position);
int Tree_NodeVector_Remove(Tree_NodeVector *v, Tree_Node *node);
Tree_Node *Tree_NodeVector_Pop(Tree_NodeVector *v);
typedef int (*Tree_NodeComparison)(Tree_Node *a, Tree_Node *b, void *user, int *stop);
int Tree_NodeVector_Sort(Tree_NodeVector *v, Tree_NodeComparison compare, void *user);
// Grows a node array in the tree heap to hold n entries: capacity + 32, or
// the smallest multiple of 32 above it that reaches n. 0 or 1.
int Tree_GrowNodeArray(TreeManager *tm, Tree_Node ***nodes, int32_t *capacity, int n, unsigned flags);

// ---- locks (tree_locks.cpp) -------------------------------------------------------------------

int TreeLocks_Setup(TreeManager *tm);
void TreeLocks_Teardown(TreeManager *tm);
int TreeLocks_ResetEvents(TreeManager *tm);
void Tree_SetLocking(TreeManager *tm, int on);
int Tree_LockingOn(const TreeManager *tm);

void zq_TreeLockInstructions_Init(zq_TreeLockInstructions *c);
int zq_TreeLockInstructions_Append(zq_TreeLockInstructions *c, int count, Tree_Node **nodes, int kind);
int zq_TreeLockInstructions_Set(zq_TreeLockInstructions *c, int count, Tree_Node **nodes, int kind);
// Triple list: (count, nodes, kind) triples ended by a negative count.
int zq_TreeLockInstructions_InitFromList(zq_TreeLockInstructions *c, int count, Tree_Node **nodes, int kind, ...);
// The same from an array of further instructions ended by one with a negative count.
int Tree_LockInstructions_FromArray(zq_TreeLockInstructions *c, int count, Tree_Node **nodes, int kind,
                                    const TreeLockBucket *further);
void zq_TreeLockInstructions_Free(zq_TreeLockInstructions *c);
int64_t zq_TreeLockInstructions_Size(const zq_TreeLockInstructions *c);
int zq_TreeLockInstructions_Reset(zq_TreeLockInstructions *c);
int zq_TreeLockInstructions_IsUsed(const zq_TreeLockInstructions *c);
void zq_TreeLockInstructions_Begin(zq_TreeLockIterator *it, const zq_TreeLockInstructions *c);
// 1 with the next (node, kind), 0 at the end.
int zq_TreeLockInstructions_Next(zq_TreeLockIterator *it, Tree_Node **node, int *kind);

int zq_TreeLocks_Acquire(TreeManager *tm, const zq_TreeLockInstructions *c, int wait, int *acquired);
// 0, or 1 (nothing released) when the thread does not hold every lock of the collection.
int zq_TreeLocks_Release(TreeManager *tm, const zq_TreeLockInstructions *c);
int zq_TreeLocks_Lock(TreeManager *tm, const zq_TreeLockInstructions *c);
int zq_TreeLocks_TryLock(TreeManager *tm, const zq_TreeLockInstructions *c, int *acquired);
int zq_TreeLocks_AddUnlockedCallback(TreeManager *tm, TreeUnlockedCallbackFn callback, void *user);
// Clears the first entry with this callback and user data; 1 when found.
int zq_TreeLocks_RemoveUnlockedCallback(TreeManager *tm, TreeUnlockedCallbackFn callback, void *user);

int Tree_LockNode(TreeManager *tm, Tree_Node *node, int kind);
int Tree_TryLockNode(TreeManager *tm, Tree_Node *node, int kind, int *acquired);
int Tree_UnlockNode(TreeManager *tm, Tree_Node *node, int kind);
// Triple lists as above, ended by a negative count.
int Tree_LockNodes(TreeManager *tm, int count, Tree_Node **nodes, int kind, ...);
int Tree_TryLockNodes(TreeManager *tm, int *acquired, int count, Tree_Node **nodes, int kind, ...);
int Tree_UnlockNodes(TreeManager *tm, int count, Tree_Node **nodes, int kind, ...);
int Tree_LockNodeVector(TreeManager *tm, Tree_NodeVector *v, int kind);
int Tree_TryLockNodeVector(TreeManager *tm, Tree_NodeVector *v, int kind, int *acquired);
int Tree_UnlockNodeVector(TreeManager *tm, Tree_NodeVector *v, int kind);

int zq_TreeLocks_GetLockLevel(TreeManager *tm, Tree_Node *node);
void zq_TreeLocks_GetLockCounts(TreeManager *tm, Tree_Node *node, int withAncestors, int *shared, int *exclusive);
int zq_TreeLocks_CheckLockCounts(TreeManager *tm, Tree_Node *node, int withAncestors, int exact, int shared,
                                 int exclusive);
int zq_TreeLocks_CheckKindNotHeld(TreeManager *tm, Tree_Node *node, int kind);
int zq_TreeLocks_CheckKindCount(TreeManager *tm, Tree_Node *node, int kind, int exact, int n);
// 0 when the calling thread's lock level on the node is 2, or 1 and kind is 1; else 1.
int Tree_CheckNodeLocked(TreeManager *tm, Tree_Node *node, int kind);

int Tree_LockNodeAndAncestors(TreeManager *tm, Tree_Node *node, Tree_Node *stop, int kind, Tree_NodeVector *v);
int Tree_UnlockNodeAndAncestors(TreeManager *tm, Tree_Node *node, Tree_Node *stop, int kind);
int zq_TreeLocks_LockNodeAndAncestors(TreeManager *tm, Tree_Node *node, Tree_Node *stop, int kind,
                                      Tree_NodeVector *v);
int zq_TreeLocks_UnlockNodeAndAncestors(TreeManager *tm, Tree_Node *node, Tree_Node *stop, int kind);
int zq_TreeLocks_MoveLockToAncestor(TreeManager *tm, Tree_Node *node, Tree_Node *ancestor, int kind, int wait,
                                    int *acquired);
int zq_TreeLocks_MoveLockToDescendant(TreeManager *tm, Tree_Node *ancestor, Tree_Node *descendant, int kind,
                                      int wait, int *acquired);
int Tree_MoveLockToAncestor(TreeManager *tm, Tree_Node *node, Tree_Node *ancestor, int kind);
int Tree_TryMoveLockToAncestor(TreeManager *tm, Tree_Node *node, Tree_Node *ancestor, int kind, int *acquired);
int Tree_MoveLockToDescendant(TreeManager *tm, Tree_Node *ancestor, Tree_Node *descendant, int kind);
int Tree_TryMoveLockToDescendant(TreeManager *tm, Tree_Node *ancestor, Tree_Node *descendant, int kind,
                                 int *acquired);
// Drops the calling thread's locks on a node that is being deleted.
void Tree_ForgetNodeLocks(TreeManager *tm, Tree_Node *node);
// Bytes of the locking structures (event pool, waiting list, record blocks).
int64_t TreeLocks_SupportBytes(TreeManager *tm);

// ---- manager and nodes (tree_manager.cpp) ---------------------------------------------------

TreeManager *Tree_Create(QLVOprob prob);
void Tree_Destroy(TreeManager *tm);
QLVOprob Tree_GetThreadProb(TreeManager *tm);
// Raises a message without values on the calling thread's problem (none when it is null).
void Tree_Raise(TreeManager *tm, int id);
int Tree_RegisterThread(TreeManager *tm, QLVOprob prob);
int Tree_UnregisterThread(TreeManager *tm, QLVOprob prob);
void Tree_MutexLock(TreeManager *tm);
void Tree_MutexUnlock(TreeManager *tm);
int Tree_CreateNode(TreeManager *tm, Tree_Node *parent, Tree_Node **out);
int Tree_GetRootNode(TreeManager *tm, Tree_Node **out);
int Tree_GetAndLockRootNode(TreeManager *tm, int kind, Tree_Node **out);
int Tree_DeleteNode(TreeManager *tm, Tree_Node *node, int prune, Tree_Node **outNode, Tree_Node *stop,
                    int *outStopDeleted);
int Tree_DeleteSingleNode(TreeManager *tm, Tree_Node *node, int *held);
int Tree_DeleteSubtree(TreeManager *tm, Tree_Node *node, int prune, Tree_Node **outNode, Tree_Node *stop,
                       int *outStopDeleted);
int Tree_GetNodeNumber(TreeManager *tm, Tree_Node *node, int32_t *number);
int Tree_FindNodeByNumber(TreeManager *tm, int32_t number, Tree_Node **out);
int Tree_GetChildren(TreeManager *tm, Tree_Node *node, Tree_NodeVector *v);
int Tree_GetSiblings(TreeManager *tm, Tree_Node *node, int includeSelf, Tree_NodeVector *v);
int Tree_GetAncestors(TreeManager *tm, Tree_Node *node, Tree_NodeVector *v);
int Tree_GetDescendants(TreeManager *tm, Tree_Node *node, Tree_NodeVector *v);
void Tree_DescendantIterator_Init(Tree_DescendantIterator *it, TreeManager *tm, Tree_Node *node);
Tree_Node *Tree_DescendantIterator_Next(Tree_DescendantIterator *it);
int Tree_CountChildren(TreeManager *tm, Tree_Node *node);
int Tree_GetChild(TreeManager *tm, Tree_Node *node, int i, Tree_Node **out);
void Tree_ChildIterator_Init(Tree_ChildIterator *it, TreeManager *tm, Tree_Node *node);
Tree_Node *Tree_ChildIterator_Next(Tree_ChildIterator *it);
int Tree_ClearNodes(TreeManager *tm);
int Tree_ClearActiveList(TreeManager *tm);
int Tree_Reset(TreeManager *tm);
int Tree_InitDeterministicNodeNumbering(TreeManager *tm, int index, int count);
// The calling thread's next number; 1 (after a message, nothing handed out)
// when the thread has no numbering slot or its id cannot be read.
int Tree_NextNodeNumber(TreeManager *tm, int32_t *number);
// 0 when `node` is a live node of this tree (a slot of one of its node blocks
// in state 1); 1 otherwise. Safe for any pointer value.
int Tree_ValidateNode(TreeManager *tm, const Tree_Node *node);
// The slot state of a node or sentinel.
inline int Tree_SlotState(const Tree_Node *n) { return n->flags & 3; }

// Hooks of the MIP search (weak stand-ins in tree_standins.cpp).
int glob_IsSearchTree(QLVOprob prob, TreeManager *tm);
int glob_HasDelnodeCallback(QLVOprob prob);
int glob_NodeDeleted(QLVOprob prob, Tree_Node *node, int callbackOnly);

// ---- node data (tree_nodedata.cpp) ----------------------------------------------------------

int Tree_GetNodeData(TreeManager *tm, Tree_Node *node, const NodeDataType *type, int *count, void **data);
int Tree_AllocNodeData(TreeManager *tm, Tree_Node *node, const NodeDataType *type, int count, void **data);
int Tree_FreeNodeData(TreeManager *tm, Tree_Node *node, const NodeDataType *type);
int Tree_RestoreNodeDataItem(TreeManager *tm, Tree_Node *node, const NodeDataType *type);
int Tree_SetNodeData(TreeManager *tm, Tree_Node *node, const NodeDataType *type, int count, const void *source);
void Tree_GetNodeDataSizes(TreeManager *tm, Tree_Node *node, int inlineItems, int blockItems, int32_t sums[3]);
int NodeData_DefaultSave(TreeManager *tm, Tree_Node *node, const NodeDataType *type, int channel, int32_t *errors);
int NodeData_DefaultRestore(TreeManager *tm, Tree_Node *node, const NodeDataType *type, int channel,
                            int32_t *errors);
// Frees the node's data block with its items and takes their sizes off the counters.
void Tree_DropNodeDataBlock(TreeManager *tm, Tree_Node *node);
int Tree_TakeDataBlock(TreeManager *tm, NodeDataBlock **out);
void Tree_FreeDataPool(TreeManager *tm);
int Tree_CheckMemoryLimit(TreeManager *tm);
// The unlocked callback that the memory check registers when saving could not
// bring the tree under its limit: at the next release of a live node's lock it
// removes itself and runs the check again.
void Tree_DeferredMemoryCheck(TreeManager *tm, void *user, const zq_TreeLockInstructions *released,
                              const TreeLockPath *path);
int Tree_GetMemoryUsage(TreeManager *tm, uint64_t *heapUsage, uint64_t *fileSize, uint64_t *fileUsage,
                        uint64_t *total, uint64_t *peak);
int Tree_FreeHeapMemory(TreeManager *tm, uint64_t *saved);
// Adds `delta` to memBytes under the tree mutex and updates the peak.
void Tree_AddMemBytes(TreeManager *tm, int64_t delta);

// Services of the memory-saving units (weak stand-ins in tree_standins.cpp).
int Tree_ReduceHeapUsage(TreeManager *tm, uint64_t target, int pastTimeLimit, uint64_t *saved);
int Tree_UnspoolNode(TreeManager *tm, Tree_Node *node);
int Tree_DecompressBlocks(TreeManager *tm, Tree_Node *node, const NodeDataType *type);

// ---- active nodes list (tree_active_list.cpp) -------------------------------------------------

int Tree_ActiveList_Setup(TreeManager *tm);  // initial state (arrays from the tree heap)
void Tree_ActiveList_Release(TreeManager *tm);
int Tree_CompareNodeRatings(TreeManager *tm, QLVOprob prob, Tree_Node *a, Tree_Node *b,
                            const NodeRatingCriteria *criteria, double tolerance);
int Tree_CriteriaEqual(const NodeRatingCriteria *a, const NodeRatingCriteria *b);
int Tree_CriteriaNeedLocks(const NodeRatingCriteria *c);
void Tree_MakeRatingCriteria(NodeRatingCriteria *c, int count, ...);
int Tree_IsNodeActive(TreeManager *tm, Tree_Node *node, int *active);
int Tree_GetActiveNodeCount(TreeManager *tm, int *count);
int Tree_GetActiveNodeByIndex(TreeManager *tm, int index, Tree_Node **out);
int Tree_GetActiveNode(TreeManager *tm, int index, Tree_Node **out);
int Tree_AddActiveNode(TreeManager *tm, Tree_Node *node);
int Tree_RemoveActiveNode(TreeManager *tm, Tree_Node *node, int *wasActive);
int Tree_GetBestActiveNode(TreeManager *tm, const NodeRatingCriteria *c, int kind, Tree_Node **out);
int Tree_FindBestActiveNode(TreeManager *tm, const NodeRatingCriteria *c, int kind, Tree_Node **out);
int Tree_PopBestActiveNode(TreeManager *tm, const NodeRatingCriteria *c, int kind, Tree_Node **out);
int Tree_SelectActiveNodes(TreeManager *tm, const NodeRatingCriterion *criterion, double threshold, int kind,
                           Tree_NodeVector *v);
Tree_Node *Tree_FindSegmentFirstNode(TreeManager *tm, int segment, const NodeRatingCriteria *c);
int Tree_PlaceActiveNode(TreeManager *tm, Tree_Node *node, int *placedSegment);
int Tree_CloseEmptySegment(TreeManager *tm, int slot);
int Tree_UpdateActiveNodeRating(TreeManager *tm, Tree_Node *node, const NodeRatingCriterion *changed);
int Tree_ActiveRatingsChanged(TreeManager *tm, const NodeRatingCriterion *changed);
int Tree_ResegmentActiveList(TreeManager *tm);
int Tree_SetActiveListSegments(TreeManager *tm, int count);
int Tree_GetActiveListSegments(TreeManager *tm);
int Tree_SetActiveListCriteria(TreeManager *tm, const NodeRatingCriteria *c);
void Tree_TrimSupportArrays(TreeManager *tm);
BestActiveNodesList *Tree_CreateBestList(TreeManager *tm, const NodeRatingCriteria *c);
int Tree_OfferToBestList(TreeManager *tm, BestActiveNodesList *list, Tree_Node *node);
void Tree_DropBestList(TreeManager *tm, BestActiveNodesList *list);
int Tree_SortNodes(TreeManager *tm, int n, Tree_Node **nodes, const NodeRatingCriteria *c);
int Tree_SelectTopNodes(TreeManager *tm, int n, Tree_Node **nodes, int k, const NodeRatingCriteria *c);
int Tree_MergeTopNodes(TreeManager *tm, int n, Tree_Node **nodes, int m, Tree_Node **run,
                       const NodeRatingCriteria *c);
void Tree_FreeSortStack(TreeManager *tm);
int Tree_LockActiveSegments(TreeManager *tm, int last, int kind);
void Tree_CheckActiveList(TreeManager *tm);

// ---- statistics, rating functions, reports (tree_stats.cpp) ---------------------------------

int Tree_RateByNumberDefault(TreeManager *tm, Tree_Node *node, QLVOprob prob, double *rating);
int Tree_RateByNumber(TreeManager *tm, Tree_Node *node, QLVOprob prob, double *rating);
int Tree_RateByDepth(TreeManager *tm, Tree_Node *node, QLVOprob prob, double *rating);
int Tree_RateByObjective(TreeManager *tm, Tree_Node *node, QLVOprob prob, double *rating);
int Tree_RateByInfeasibilities(TreeManager *tm, Tree_Node *node, QLVOprob prob, double *rating);
// The built-in criteria: 0 default "NodeNumber", 1 "NodeNumber" (locks), 2 "NodeDepth",
// 3 "DObjVal", 4 "NumInfeas".
extern const NodeRatingCriterion Tree_BuiltinCriteria[5];
// Objective bound and infeasibility count of a node's basic record (the
// search's record layout; weak defaults read them at offsets 0 and 8).
double Tree_BasicObjectiveBound(const unsigned char *basic);
int Tree_BasicInfeasibilities(const unsigned char *basic);
struct zq_String;
int Tree_CriteriaText(const NodeRatingCriteria *c, zq_String *text);
int Tree_Printf(QLVOprob prob, const char *format, ...);
void Tree_PrintStatistics(TreeManager *tm);
int Tree_PrintMemorySummary(TreeManager *tm);
int64_t Tree_SupportStructureBytes(TreeManager *tm);
// 1 when bit `mask` of the tree problem's TREEDIAGNOSTICS is set.
int Tree_Diagnostics(TreeManager *tm, int mask);

// ---- self-tests (tree_selftest.cpp, tree_locks_selftest.cpp) ----------------------------------

void Tree_RunSelfTests();
void Tree_CheckConsistency(TreeManager *tm);
void Tree_TestNodeDataTypes();
void Tree_TestStructure(QLVOprob prob);
void Tree_TestNodeData(QLVOprob prob);
void Tree_TestDeletion(QLVOprob prob);
void Tree_TestSubtreeDeletion(QLVOprob prob);
void Tree_TestActiveList(QLVOprob prob);
void Tree_TestNodeNumbering();
void zq_TreeLockInstructions_Test();
void zq_TreeLocks_Test();

// A failed check of the self-tests and consistency checks: "Assertion failed"
// through the fatal error report (which ends the process) at this place.
void Tree_AssertFailed(const char *file, int line);
#define TREE_ASSERT(cond)                                    \
    do {                                                     \
        if (!(cond)) Tree_AssertFailed(__FILE__, __LINE__); \
    } while (0)

// tree_stats: rating functions, criteria text and the tree's reports.
//
// The built-in rating criteria of the active nodes list ("NodeNumber" with and
// without node locks, "NodeDepth", "DObjVal", "NumInfeas"), the text form of a
// criteria list, the report line printer, the memory summary (messages
// 741-744) and the statistics report of the console command `treestats`.
// Callers: the active nodes list, the self-tests, the search's end-of-search
// log, the console. Owns nothing.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "core/problem.h"
#include "io/localfilecache.h"
#include "msg/messaging.h"
#include "tree/tree_manager.h"
#include "util/format.h"
#include "util/strutils.h"

namespace {
constexpr double kObjectiveGrid = 1e-6;       // "DObjVal" rounds down to multiples of this
constexpr int kLineBytes = 512;               // one report line
constexpr int64_t kSupportReportBytes = 1048576;  // support structures reported from this size on
constexpr int kByteText = 32;                 // room of a short byte-size text
constexpr int kVeryLargeTree = 1000000;       // node count of the patience line
}  // namespace

int Tree_RateByNumberDefault(TreeManager *, Tree_Node *node, QLVOprob, double *rating) {
    *rating = node->number;
    return 0;
}
int Tree_RateByNumber(TreeManager *, Tree_Node *node, QLVOprob, double *rating) {
    *rating = node->number;
    return 0;
}
int Tree_RateByDepth(TreeManager *, Tree_Node *node, QLVOprob, double *rating) {
    *rating = node->depth;
    return 0;
}
int Tree_RateByObjective(TreeManager *, Tree_Node *node, QLVOprob, double *rating) {
    *rating = std::floor(Tree_BasicObjectiveBound(node->basicData) / kObjectiveGrid) * kObjectiveGrid;
    return 0;
}
int Tree_RateByInfeasibilities(TreeManager *, Tree_Node *node, QLVOprob, double *rating) {
    *rating = Tree_BasicInfeasibilities(node->basicData);
    return 0;
}

const NodeRatingCriterion Tree_BuiltinCriteria[5] = {
    {Tree_RateByNumberDefault, 0, "NodeNumber"}, {Tree_RateByNumber, 1, "NodeNumber"},
    {Tree_RateByDepth, 0, "NodeDepth"},          {Tree_RateByObjective, 0, "DObjVal"},
    {Tree_RateByInfeasibilities, 0, "NumInfeas"},
};

int Tree_CriteriaText(const NodeRatingCriteria *c, zq_String *text) {
    for (int i = 0; i < c->count; ++i) {
        if (i > 0 && zq_String_Append(text, ",") != 0) return 1;
        if (zq_String_Append(text, c->entries[i].name ? c->entries[i].name : "") != 0) return 1;
    }
    if (Tree_CriteriaNeedLocks(c) && zq_String_Append(text, "; (Requires node locks)") != 0) return 1;
    return 0;
}

int Tree_Printf(QLVOprob prob, const char *format, ...) {
    char line[kLineBytes];
    va_list ap;
    va_start(ap, format);
    const int n = zq_utils4c_vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    if (prob) zq_Messaging_Raise(prob, "", 0, 0, 845, line);
    else std::fprintf(stderr, "%s\n", line);
    return n;
}

int64_t Tree_SupportStructureBytes(TreeManager *tm) {
    int64_t b = static_cast<int64_t>(tm->numberingSlotCount) * sizeof(TreeNumberingSlot);
    b += static_cast<int64_t>(tm->segmentSlots) * sizeof(ActiveListSegment);
    for (int i = 0; i < tm->segmentSlots; ++i) b += static_cast<int64_t>(tm->segments[i].capacity) * sizeof(Tree_Node *);
    for (BestActiveNodesList *l = tm->bestLists; l; l = l->next)
        b += sizeof(BestActiveNodesList) + static_cast<int64_t>(l->capacity) * sizeof(Tree_Node *);
    for (NodeRangeBlock *c : {tm->sortStack.blocks, tm->sortStack.spareBlocks})
        for (; c; c = c->next) b += sizeof(NodeRangeBlock);
    b += static_cast<int64_t>(tm->memorySavingNodes.capacity) * sizeof(Tree_Node *);
    b += zq_TreeLockInstructions_Size(&tm->segmentLockScratch) - static_cast<int64_t>(sizeof(zq_TreeLockInstructions));
    return b + TreeLocks_SupportBytes(tm);
}

int Tree_PrintMemorySummary(TreeManager *tm) {
    QLVOprob p = Tree_GetThreadProb(tm);
    if (!p) return 0;
    Tree_Node *s[2] = {tm->activeListSentinel, tm->nodeDataSentinel};
    if (Tree_LockNodes(tm, 2, s, TREELOCK_SHARED, -1) != 0) return 1;
    Tree_MutexLock(tm);
    const int64_t support = Tree_SupportStructureBytes(tm);
    const int64_t total = tm->memBytes + tm->memCompressedOriginalBytes + tm->fileOnlyBytes +
                          tm->fileOnlyCompressedOriginalBytes;
    const int64_t heap = tm->memBytes + tm->memCompressedBytes, orig = tm->memBytes + tm->memCompressedOriginalBytes;
    const bool compressed = tm->memCompressedBytes != 0;
    Tree_MutexUnlock(tm);
    Tree_UnlockNodes(tm, 2, s, TREELOCK_SHARED, -1);
    char a[kByteText], b[kByteText];
    zq_Messaging_Raise(p, "", 0, 0, 741, format_byte_size(a, static_cast<uint64_t>(total)));
    if (compressed)
        zq_Messaging_Raise(p, "", 0, 0, 742, format_byte_size(a, static_cast<uint64_t>(heap)),
                           format_byte_size(b, static_cast<uint64_t>(orig)));
    if (support >= kSupportReportBytes)
        zq_Messaging_Raise(p, "", 0, 0, 744, format_byte_size(a, static_cast<uint64_t>(support)));
    return 0;
}

void Tree_PrintStatistics(TreeManager *tm) {
    Tree_Node *s[3] = {tm->activeListSentinel, tm->nodeDataSentinel, tm->structureSentinel};
    Tree_Node *root = tm->root;
    if (Tree_LockNodes(tm, 3, s, TREELOCK_SHARED, root ? 1 : 0, &root, TREELOCK_SHARED_SUBTREE, -1) != 0) return;
    QLVOprob p = Tree_GetThreadProb(tm);
    if (tm->nodeCount > kVeryLargeTree)
        Tree_Printf(p, "Tree is very large (%d nodes total); please be patient while we generate statistics...",
                    tm->nodeCount);
    int freeSlots = 0, withBlock = 0, leaves = 0, unary = 0, binary = 0, multi = 0, maxDepth = 0;
    int freeBlocks = 0;
    Tree_MutexLock(tm);
    for (NodeDataBlock *b = tm->dataPool.freeList; b; b = static_cast<NodeDataBlock *>(b->items[0])) ++freeBlocks;
    for (TreeNodeBlock *b = tm->nodeBlocks; b; b = b->next)
        for (Tree_Node &n : b->slots) {
            if (Tree_SlotState(&n) != kTreeSlotNode) {
                ++freeSlots;
                continue;
            }
            if (n.dataBlock) ++withBlock;
            const int c = Tree_CountChildren(tm, &n);
            if (c == 0 && n.activeSegment == -1) ++leaves;
            else if (c == 1) ++unary;
            else if (c == 2) ++binary;
            else if (c > 2) ++multi;
            if (n.depth > maxDepth) maxDepth = n.depth;
        }
    const int64_t memBytes = tm->memBytes, memCompressed = tm->memCompressedBytes;
    Tree_MutexUnlock(tm);
    Tree_Printf(p, "");
    Tree_Printf(p, "Tree statistics");
    Tree_Printf(p, "===============");
    Tree_Printf(p, "");
    Tree_Printf(p, "Total num nodes ever created = %d", tm->nodesCreated);
    Tree_Printf(p, "Nodes in tree = %d", tm->nodeCount);
    Tree_Printf(p, "  Active nodes = %d", tm->activeNodeCount);
    if (leaves) Tree_Printf(p, "  Non-active leaf nodes = %d", leaves);
    if (unary) Tree_Printf(p, "  Unary branch nodes = %d", unary);
    if (binary) Tree_Printf(p, "  Binary branch nodes = %d", binary);
    if (multi) Tree_Printf(p, "  Multiway branch nodes = %d", multi);
    Tree_Printf(p, "");
    Tree_Printf(p, "Maximum node depth = %d", maxDepth);
    Tree_Printf(p, "");
    Tree_Printf(p, "");
    if (tm->activeNodeCount > 0) {
        Tree_Printf(p, "Active Nodes List");
        Tree_Printf(p, "=================");
        Tree_Printf(p, "");
        Tree_Printf(p, "Number of active nodes = %d", tm->activeNodeCount);
        Tree_Printf(p, "");
        Tree_Printf(p, "Number of active node segments = %d", tm->segmentSlots);
        Tree_Printf(p, "  Number of segments in use = %d", tm->segmentSlots - tm->firstUsedSegment - tm->freeSlotsAbove);
        int largest = 0, smallest = tm->activeNodeCount;
        for (int i = tm->firstUsedSegment; i < tm->segmentSlots - tm->freeSlotsAbove; ++i) {
            if (tm->segments[i].count > largest) largest = tm->segments[i].count;
            if (tm->segments[i].count < smallest) smallest = tm->segments[i].count;
        }
        Tree_Printf(p, "  Size of largest segment  = %d nodes", largest);
        Tree_Printf(p, "  Size of smallest segment = %d nodes", smallest);
        zq_String text{};
        if (Tree_CriteriaText(&tm->defaultCriteria, &text) == 0)
            Tree_Printf(p, "Default node rating criteria = %s", text.text ? text.text : "");
        Tree_Printf(p, "");
        for (BestActiveNodesList *l = tm->bestLists; l; l = l->next) {
            zq_String_Clear(&text);
            if (Tree_CriteriaText(&l->criteria, &text) == 0)
                Tree_Printf(p, "Found list of %d best nodes by criteria %s", l->count, text.text ? text.text : "");
        }
        zq_String_Free(&text);
        Tree_Printf(p, "");
        Tree_Printf(p, "");
    }
    char a[kByteText], b[kByteText], c[kByteText];
    Tree_Printf(p, "Tree heap usage");
    Tree_Printf(p, "===============");
    Tree_Printf(p, "");
    Tree_Printf(p, "Tree heap usage limited to %s (%s)", format_byte_size(a, static_cast<uint64_t>(tm->memoryLimit)),
                tm->memoryLimitAuto ? "auto-calculated" : "set by user");
    Tree_Printf(p, "Current tree heap usage:");
    Tree_Printf(p, "  %s uncompressed data", format_byte_size(a, static_cast<uint64_t>(memBytes)));
    Tree_Printf(p, "  %s compressed data", format_byte_size(a, static_cast<uint64_t>(memCompressed)));
    Tree_Printf(p, "");
    Tree_Printf(p, "%-25s % 9s % 10s % 10s % 10s % 9s", "Node data type", "# Nodes", "Orig Sz", "Uncmp", "Cmp", "Ratio");
    for (int i = 0; i < kTreeNodeDataTypes; ++i) {
        const NodeDataType *t = NodeDataTypeTable[i];
        int nodes = 0;
        int64_t orig = 0, uncmp = 0, cmp = 0;
        for (TreeNodeBlock *blk = tm->nodeBlocks; blk; blk = blk->next)
            for (Tree_Node &n : blk->slots) {
                if (Tree_SlotState(&n) != kTreeSlotNode || (t->spoolable && !n.dataBlock)) continue;
                if (t->storage == 0 || (t->storage == 1 && n.dataBlock->items[t->pointerSlot])) {
                    ++nodes;
                    orig += t->elementSize;
                    uncmp += t->elementSize;
                } else if (t->storage == 2 && n.dataBlock->sizes[t->sizeSlot] > 0) {
                    ++nodes;
                    const int64_t size = n.dataBlock->sizes[t->sizeSlot];
                    if (t->compressible && ((n.compressedItems[t->bit / 8] >> (t->bit % 8)) & 1)) {
                        int64_t o = 0;
                        if (size >= static_cast<int64_t>(sizeof o)) std::memcpy(&o, n.dataBlock->items[t->pointerSlot], sizeof o);
                        cmp += size;
                        orig += o;
                    } else {
                        orig += size;
                        uncmp += size;
                    }
                }
            }
        if (!nodes) continue;
        char ratio[kByteText] = "";
        if (cmp > 0 && orig > uncmp)
            zq_utils4c_snprintf(ratio, sizeof ratio, "%.1f%%", 100.0 * static_cast<double>(cmp) / static_cast<double>(orig - uncmp));
        Tree_Printf(p, "%-25s % 9d % 10s % 10s % 10s % 9s", t->name, nodes, format_byte_size(a, static_cast<uint64_t>(orig)),
                    format_byte_size(b, static_cast<uint64_t>(uncmp)), format_byte_size(c, static_cast<uint64_t>(cmp)), ratio);
    }
    const int64_t nodeStruct = static_cast<int64_t>(sizeof(Tree_Node)) - kTreeBasicBytes;
    Tree_Printf(p, "%-25s % 9d % 10s % 10s % 10s % 9s", "Node structures", tm->nodeCount,
                format_byte_size(a, static_cast<uint64_t>(tm->nodeCount * nodeStruct)), "", "", "");
    Tree_Printf(p, "%-25s % 9d % 10s % 10s % 10s % 9s", "Unused node structs", freeSlots,
                format_byte_size(a, static_cast<uint64_t>(freeSlots) * sizeof(Tree_Node)), "", "", "");
    Tree_Printf(p, "%-25s % 9d % 10s % 10s % 10s % 9s", "Splable data cntnrs", withBlock,
                format_byte_size(a, static_cast<uint64_t>(withBlock) * sizeof(NodeDataBlock)), "", "", "");
    Tree_Printf(p, "%-25s % 9d % 10s % 10s % 10s % 9s", "Unusd splable data cntnrs", freeBlocks,
                format_byte_size(a, static_cast<uint64_t>(freeBlocks) * sizeof(NodeDataBlock)), "", "", "");
    Tree_Printf(p, "");
    Tree_Printf(p, "Size of note data structure = %d bytes", static_cast<int>(sizeof(Tree_Node)));
    Tree_Printf(p, "Node data structures are allocated in blocks of %d", kTreeNodesPerBlock);
    Tree_Printf(p, "");
    Tree_Printf(p, "Size of support structures:");
    Tree_Printf(p, "  %s - Deterministic thread numbering",
                format_byte_size(a, static_cast<uint64_t>(tm->numberingSlotCount) * sizeof(TreeNumberingSlot)));
    int64_t segmentsBytes = static_cast<int64_t>(tm->segmentSlots) * sizeof(ActiveListSegment), bestBytes = 0;
    for (int i = 0; i < tm->segmentSlots; ++i)
        segmentsBytes += static_cast<int64_t>(tm->segments[i].capacity) * sizeof(Tree_Node *);
    for (BestActiveNodesList *l = tm->bestLists; l; l = l->next)
        bestBytes += sizeof(BestActiveNodesList) + static_cast<int64_t>(l->capacity) * sizeof(Tree_Node *);
    const int64_t lockBytes = TreeLocks_SupportBytes(tm);
    const int64_t workspace = Tree_SupportStructureBytes(tm) - lockBytes - segmentsBytes - bestBytes -
                              static_cast<int64_t>(tm->numberingSlotCount) * sizeof(TreeNumberingSlot);
    Tree_Printf(p, "  %s - Active nodes list segments", format_byte_size(a, static_cast<uint64_t>(segmentsBytes)));
    Tree_Printf(p, "  %s - Active nodes list 'best node lists'", format_byte_size(a, static_cast<uint64_t>(bestBytes)));
    Tree_Printf(p, "  %s - Active nodes list workspace", format_byte_size(a, static_cast<uint64_t>(workspace)));
    Tree_Printf(p, "  %s - Locking structures & overheads", format_byte_size(a, static_cast<uint64_t>(lockBytes)));
    Tree_Printf(p, "");
    Tree_Printf(p, "");
    Tree_UnlockNodes(tm, 3, s, TREELOCK_SHARED, root ? 1 : 0, &root, TREELOCK_SHARED_SUBTREE, -1);
}

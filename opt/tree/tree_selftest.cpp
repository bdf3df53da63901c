// tree_selftest: the tree store's built-in test suite and consistency check.
//
// Tree_RunSelfTests (console command test_treemanager) runs the lock tests,
// the node data type table test, the structure, node data, deletion and
// subtree-deletion tests, the active nodes list test and the numbering test,
// then prints "All TreeManager QA tests completed.". Tree_CheckConsistency
// verifies every invariant of a tree. A failed expectation ends the process
// with "Assertion failed" (TREE_ASSERT). The tests of the global file, of
// compression and of save and restore come with the units they test.
// Owns: the problems and trees it makes, for one run.
#include <cstdio>
#include <vector>

#include "core/problem.h"
#include "core/runtime_assert.h"
#include "port/sync_port.h"
#include "sync/simplesync.h"
#include "tree/tree_manager.h"

namespace {
constexpr int kNumbersPerThread = 290;   // numbers each numbering test thread takes
constexpr int kSleepEvery = 97;          // a numbering thread sleeps after multiples of this
constexpr int kThreadCounts[] = {1, 2, 3, 4, 7, 10, 13, 16, 19};
constexpr int kMaxThreads = 19;

void check(TreeManager *tm) { Tree_CheckConsistency(tm); }

std::vector<Tree_Node *> children(TreeManager *tm, Tree_Node *n, Tree_NodeVector *v) {
    TREE_ASSERT(Tree_GetChildren(tm, n, v) == 0);
    return std::vector<Tree_Node *>(v->nodes, v->nodes + v->count);
}

using Nodes = std::vector<Tree_Node *>;

Tree_Node *create(TreeManager *tm, Tree_Node *parent) {
    Tree_Node *n = nullptr;
    TREE_ASSERT(Tree_CreateNode(tm, parent, &n) == 0 && n);
    return n;
}

Tree_Node *take_root(TreeManager *tm) {
    Tree_Node *r = nullptr;
    TREE_ASSERT(Tree_GetAndLockRootNode(tm, TREELOCK_EXCLUSIVE_SUBTREE, &r) == 0 && r);
    return r;
}

TreeManager *begin_test(QLVOprob prob, const char *what) {
    TreeManager *tm = Tree_Create(prob);
    TREE_ASSERT(tm);
    std::printf("Testing %s\n", what);
    return tm;
}

// Checks the tree, releases the root taken with take_root and destroys the tree.
void end_test(TreeManager *tm, Tree_Node *root, const char *what) {
    check(tm);
    TREE_ASSERT(Tree_UnlockNode(tm, root, TREELOCK_EXCLUSIVE_SUBTREE) == 0);
    Tree_Destroy(tm);
    std::printf("Tested %s\n\n", what);
}

struct NumberingBlock {
    TreeManager *tm;
    int i, n;
    int numbers[kNumbersPerThread];
};

unsigned numbering_thread(void *arg) {
    auto *b = static_cast<NumberingBlock *>(arg);
    TREE_ASSERT(Tree_InitDeterministicNodeNumbering(b->tm, b->i, b->n) == 0);
    Tree_MutexLock(b->tm);
    for (int j = 0; j < kNumbersPerThread; ++j) {
        TREE_ASSERT(Tree_NextNodeNumber(b->tm, &b->numbers[j]) == 0);
        if (j % (b->i + 1) == 0) {
            Tree_MutexUnlock(b->tm);
            if (j % kSleepEvery == 0) zq_SyncPort_Sleep(1);
            Tree_MutexLock(b->tm);
        }
    }
    Tree_MutexUnlock(b->tm);
    return 0;
}
}  // namespace

void Tree_TestNodeDataTypes() {
    for (int i = 0; i < kTreeNodeDataTypes; ++i) {
        const NodeDataType *t = NodeDataTypeTable[i];
        TREE_ASSERT(!t->endOfTable);
        if (t->inMemoryOnly) TREE_ASSERT(!t->compressible && !t->spoolable);
    }
    TREE_ASSERT(NodeDataTypeTable[kTreeNodeDataTypes]->endOfTable == 1);
}

void Tree_TestStructure(QLVOprob prob) {
    TreeManager *tm = begin_test(prob, "tree structural functions");
    Tree_NodeVector v;
    Tree_NodeVector_Init(&v, tm);
    check(tm);
    std::printf("Checking empty tree & root node\n");
    Tree_Node *R = take_root(tm);
    int32_t number = 0;
    TREE_ASSERT(!R->parent && Tree_CountChildren(tm, R) == 0);
    TREE_ASSERT(Tree_GetNodeNumber(tm, R, &number) == 0 && number == 1);
    check(tm);
    std::printf("Checking child node creation\n");
    Tree_Node *A = create(tm, R), *B = create(tm, R);
    TREE_ASSERT(A->parent == R && B->parent == R && children(tm, R, &v) == (Nodes{A, B}));
    TREE_ASSERT(A->number == 2 && B->number == 3);
    check(tm);
    Tree_Node *C = create(tm, A);
    TREE_ASSERT(C->parent == A && children(tm, A, &v) == Nodes{C});
    check(tm);
    std::printf("Checking node depth calculations\n");
    TREE_ASSERT(R->depth == 1 && A->depth == 2 && B->depth == 2 && C->depth == 3);
    std::printf("Checking descendant nodes iterator\n");
    Tree_DescendantIterator it;
    Tree_DescendantIterator_Init(&it, tm, R);
    TREE_ASSERT(Tree_DescendantIterator_Next(&it) == A && Tree_DescendantIterator_Next(&it) == C &&
                Tree_DescendantIterator_Next(&it) == B && Tree_DescendantIterator_Next(&it) == nullptr);
    Tree_DescendantIterator_Init(&it, tm, A);
    TREE_ASSERT(Tree_DescendantIterator_Next(&it) == C && Tree_DescendantIterator_Next(&it) == nullptr);
    std::printf("Checking relationship lists\n");
    auto got = [&]() { return Nodes(v.nodes, v.nodes + v.count); };
    TREE_ASSERT(Tree_GetDescendants(tm, R, &v) == 0 && got() == (Nodes{A, B, C}));
    TREE_ASSERT(Tree_GetDescendants(tm, A, &v) == 0 && got() == Nodes{C});
    TREE_ASSERT(Tree_GetAncestors(tm, C, &v) == 0 && got() == (Nodes{A, R}));
    TREE_ASSERT(Tree_GetSiblings(tm, A, 0, &v) == 0 && got() == Nodes{B});
    TREE_ASSERT(Tree_GetSiblings(tm, A, 1, &v) == 0 && got() == (Nodes{A, B}));
    Tree_NodeVector_Free(&v);
    end_test(tm, R, "tree structural functions");
}

void Tree_TestNodeData(QLVOprob prob) {
    TreeManager *tm = begin_test(prob, "tree node data functions");
    Tree_Node *R = take_root(tm);
    Tree_Node *A = create(tm, R);
    create(tm, A);
    check(tm);
    void *data = nullptr;
    TREE_ASSERT(Tree_AllocNodeData(tm, A, &NODEDATA_BASIS, 4, &data) == 0 && data);
    int *basis = static_cast<int *>(data);
    basis[0] = 1;
    basis[1] = 2;
    basis[2] = 4;
    basis[3] = 8;
    int count = 0;
    TREE_ASSERT(Tree_GetNodeData(tm, A, &NODEDATA_BASIS, &count, &data) == 0 && count == 4);
    basis = static_cast<int *>(data);
    TREE_ASSERT(basis[0] == 1 && basis[1] == 2 && basis[2] == 4 && basis[3] == 8);
    end_test(tm, R, "tree node data functions");
}

void Tree_TestDeletion(QLVOprob prob) {
    TreeManager *tm = begin_test(prob, "tree node deletion");
    Tree_NodeVector v;
    Tree_NodeVector_Init(&v, tm);
    Tree_Node *R = take_root(tm);
    Tree_Node *A = create(tm, R), *B = create(tm, R);
    Tree_Node *C = create(tm, A);
    check(tm);
    TREE_ASSERT(Tree_DeleteNode(tm, C, 1, nullptr, nullptr, nullptr) == 0);
    TREE_ASSERT(children(tm, R, &v) == Nodes{B});
    Tree_Node *A2 = create(tm, R);
    Tree_Node *C2 = create(tm, B), *D = create(tm, B);
    TREE_ASSERT(Tree_DeleteNode(tm, D, 1, nullptr, nullptr, nullptr) == 0);
    TREE_ASSERT(children(tm, R, &v) == (Nodes{B, A2}) && children(tm, B, &v) == Nodes{C2});
    Tree_NodeVector_Free(&v);
    end_test(tm, R, "tree node deletion");
}

void Tree_TestSubtreeDeletion(QLVOprob prob) {
    std::printf("Testing tree node deletion within a subtree\n");
    for (int c = 1; c <= 3; ++c) {
        TreeManager *tm = Tree_Create(prob);
        TREE_ASSERT(tm);
        Tree_Node *R = take_root(tm);
        Tree_Node *A = create(tm, R), *B = create(tm, R);
        Tree_Node *C = create(tm, A);
        Tree_Node *out = nullptr;
        int stopDeleted = -1;
        if (c == 1) {
            TREE_ASSERT(Tree_DeleteNode(tm, C, 1, &out, R, &stopDeleted) == 0);
            TREE_ASSERT(stopDeleted == 0 && B->parent == R && Tree_SlotState(B) == kTreeSlotNode);
            TREE_ASSERT(Tree_UnlockNode(tm, R, TREELOCK_EXCLUSIVE_SUBTREE) == 0);
        } else {
            Tree_Node *D = create(tm, C);
            Tree_Node *stop = c == 2 ? A : C;
            TREE_ASSERT(Tree_UnlockNode(tm, R, TREELOCK_EXCLUSIVE_SUBTREE) == 0);
            TREE_ASSERT(Tree_LockNode(tm, stop, TREELOCK_EXCLUSIVE_SUBTREE) == 0);
            TREE_ASSERT(Tree_DeleteNode(tm, D, 1, &out, stop, &stopDeleted) == 0);
            TREE_ASSERT(stopDeleted == 1 && out == R);
            if (c == 3) check(tm);
        }
        Tree_Destroy(tm);
    }
    std::printf("Tested tree node deletion within a subtree\n\n");
}

void Tree_TestActiveList(QLVOprob prob) {
    TreeManager *tm = begin_test(prob, "active nodes list");
    Tree_NodeVector v;
    Tree_NodeVector_Init(&v, tm);
    NodeRatingCriteria depthNumber, number, depth;
    Tree_MakeRatingCriteria(&depthNumber, 2, &Tree_BuiltinCriteria[2], &Tree_BuiltinCriteria[1]);
    Tree_MakeRatingCriteria(&number, 1, &Tree_BuiltinCriteria[1]);
    Tree_MakeRatingCriteria(&depth, 1, &Tree_BuiltinCriteria[2]);
    Tree_Node *R = take_root(tm);
    Tree_Node *A = create(tm, R), *B = create(tm, R);
    Tree_Node *C = create(tm, A), *D = create(tm, A);
    check(tm);
    TREE_ASSERT(Tree_LockNode(tm, tm->activeListSentinel, TREELOCK_EXCLUSIVE) == 0);
    int count = -1;
    auto count_is = [&](int n) {
        TREE_ASSERT(Tree_GetActiveNodeCount(tm, &count) == 0 && count == n);
    };
    auto add = [&](Tree_Node *n) { TREE_ASSERT(Tree_AddActiveNode(tm, n) == 0); };
    auto pop = [&](const NodeRatingCriteria *c, Tree_Node *expect) {
        Tree_Node *n = nullptr;
        TREE_ASSERT(Tree_PopBestActiveNode(tm, c, TREELOCK_SHARED, &n) == 0 && n == expect);
        TREE_ASSERT(Tree_UnlockNode(tm, n, TREELOCK_SHARED) == 0);
    };
    count_is(0);
    add(C);
    count_is(1);
    Tree_Node *first = nullptr;
    TREE_ASSERT(Tree_GetActiveNodeByIndex(tm, 0, &first) == 0 && first == C);
    add(D);
    add(B);
    count_is(3);
    pop(&depthNumber, D);
    pop(&depthNumber, C);
    pop(&depthNumber, B);
    count_is(0);
    check(tm);
    add(C);
    add(D);
    add(B);
    count_is(3);
    pop(&depthNumber, D);
    pop(&depthNumber, C);
    add(C);
    pop(&depthNumber, C);
    pop(&depthNumber, B);
    add(C);
    add(D);
    pop(&depthNumber, D);
    add(B);
    pop(&depthNumber, C);
    pop(&depthNumber, B);
    add(C);
    add(D);
    add(B);
    count_is(3);
    TREE_ASSERT(Tree_RemoveActiveNode(tm, C, nullptr) == 0);
    TREE_ASSERT(Tree_DeleteNode(tm, C, 0, nullptr, nullptr, nullptr) == 0);
    pop(&number, D);
    pop(&number, B);
    TREE_ASSERT(Tree_UnlockNode(tm, tm->activeListSentinel, TREELOCK_EXCLUSIVE) == 0);
    Tree_Node *E = create(tm, A);
    check(tm);
    add(D);
    check(tm);
    add(B);
    check(tm);
    add(E);
    check(tm);
    Tree_Node *best = nullptr;
    TREE_ASSERT(Tree_GetBestActiveNode(tm, &depth, TREELOCK_SHARED, &best) == 0 && best == E);
    check(tm);
    TREE_ASSERT(Tree_UnlockNode(tm, E, TREELOCK_SHARED) == 0);
    TREE_ASSERT(Tree_GetBestActiveNode(tm, &number, TREELOCK_EXCLUSIVE, &best) == 0 && best == E);
    check(tm);
    TREE_ASSERT(Tree_UnlockNode(tm, E, TREELOCK_EXCLUSIVE) == 0);
    check(tm);
    TREE_ASSERT(Tree_SelectActiveNodes(tm, &Tree_BuiltinCriteria[2], 3, TREELOCK_SHARED, &v) == 0 && v.count == 2);
    TREE_ASSERT((v.nodes[0] == D && v.nodes[1] == E) || (v.nodes[0] == E && v.nodes[1] == D));
    TREE_ASSERT(Tree_UnlockNodeVector(tm, &v, TREELOCK_SHARED) == 0);
    check(tm);
    TREE_ASSERT(Tree_SelectActiveNodes(tm, &Tree_BuiltinCriteria[2], 4, TREELOCK_SHARED, &v) == 0 && v.count == 0);
    check(tm);
    TREE_ASSERT(Tree_SelectActiveNodes(tm, &Tree_BuiltinCriteria[2], 2, TREELOCK_SHARED, &v) == 0 && v.count == 3);
    TREE_ASSERT(Tree_UnlockNodeVector(tm, &v, TREELOCK_SHARED) == 0);
    Tree_NodeVector_Free(&v);
    end_test(tm, R, "active nodes list");
}

void Tree_TestNodeNumbering() {
    std::printf("Testing deterministic node numbering\n");
    QLVOprob prob = nullptr;
    TREE_ASSERT(QLVOcreateprob(&prob) == 0);
    TREE_ASSERT(QLVOsetintcontrol(prob, 8244, 0) == 0);
    for (int n : kThreadCounts) {
        TreeManager *tm = Tree_Create(prob);
        TREE_ASSERT(tm);
        TREE_ASSERT(Tree_Reset(tm) == 0);
        Tree_SetLocking(tm, 1);
        static NumberingBlock blocks[kMaxThreads];
        SimpleSync_Thread threads[kMaxThreads] = {};
        for (int i = 0; i < n; ++i) {
            blocks[i].tm = tm;
            blocks[i].i = i;
            blocks[i].n = n;
            TREE_ASSERT(SimpleSync_Thread_StartEx(&threads[i], numbering_thread, &blocks[i]) == 0);
        }
        for (int i = 0; i < n; ++i) SimpleSync_Thread_Join(&threads[i]);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < kNumbersPerThread; ++j) TREE_ASSERT(blocks[i].numbers[j] == i + n * j + 1);
        Tree_SetLocking(tm, 0);
        Tree_Destroy(tm);
    }
    QLVOdestroyprob(prob);
    std::printf("Tested deterministic node numbering\n\n");
}

void Tree_RunSelfTests() {
    QLVOprob prob = nullptr;
    TREE_ASSERT(QLVOcreateprob(&prob) == 0);
    TREE_ASSERT(QLVOsetintcontrol(prob, 8244, 0) == 0);
    zq_TreeLockInstructions_Test();
    zq_TreeLocks_Test();
    Tree_TestNodeDataTypes();
    Tree_TestStructure(prob);
    Tree_TestNodeData(prob);
    Tree_TestDeletion(prob);
    Tree_TestSubtreeDeletion(prob);
    Tree_TestActiveList(prob);
    Tree_TestNodeNumbering();
    std::printf("All TreeManager QA tests completed.\n\n");
    std::fflush(stdout);
    QLVOdestroyprob(prob);
}

// ---- consistency check -------------------------------------------------------------------------------

void Tree_CheckConsistency(TreeManager *tm) {
    Tree_Node *root = tm->root;
    Tree_Node *s2[2] = {tm->activeListSentinel, tm->nodeDataSentinel};
    TREE_ASSERT(Tree_LockNodes(tm, 2, s2, TREELOCK_SHARED, root ? 1 : 0, &root, TREELOCK_SHARED_SUBTREE, -1) == 0);
    int reachable = 0;
    if (root) {
        ++reachable;
        Tree_DescendantIterator it;
        Tree_DescendantIterator_Init(&it, tm, root);
        while (Tree_DescendantIterator_Next(&it)) ++reachable;
    }
    int freeSlots = 0, nodeSlots = 0;
    std::vector<Tree_Node *> nodes;
    Tree_MutexLock(tm);
    for (TreeNodeBlock *b = tm->nodeBlocks; b; b = b->next)
        for (Tree_Node &n : b->slots) {
            const int st = Tree_SlotState(&n);
            TREE_ASSERT(st == kTreeSlotFree || st == kTreeSlotNode);
            if (st == kTreeSlotFree) ++freeSlots;
            else {
                ++nodeSlots;
                nodes.push_back(&n);
            }
        }
    TREE_ASSERT(nodeSlots == tm->nodeCount && nodeSlots == reachable);
    if (root) TREE_ASSERT(!root->parent && !root->nextSibling);
    int listed = 0;
    for (Tree_Node *f = tm->freeNodes; f && listed <= freeSlots; f = f->nextSibling) {
        TREE_ASSERT(Tree_SlotState(f) == kTreeSlotFree);
        ++listed;
    }
    TREE_ASSERT(listed == freeSlots);
    Tree_MutexUnlock(tm);
    QLVOprob p = Tree_GetThreadProb(tm);
    for (Tree_Node *n : nodes) {
        if (!n->parent) {
            TREE_ASSERT(n == root);
            continue;
        }
        bool found = false;
        for (Tree_Node *c = n->parent->firstChild; c && !found; c = c->nextSibling) found = c == n;
        if (!found) {
            runtime_assert_set_location(__FILE__, __LINE__);
            runtime_assert_error(p, "ERROR: Child node not found amongst children of parent!");
        }
    }
    for (Tree_Node *n : nodes) {
        TREE_ASSERT(Tree_LockNode(tm, n, TREELOCK_SHARED) == 0);
        int d = 0;
        for (Tree_Node *x = n; x; x = x->parent) ++d;
        TREE_ASSERT(d == n->depth);
        TREE_ASSERT(Tree_UnlockNode(tm, n, TREELOCK_SHARED) == 0);
    }
    Tree_CheckActiveList(tm);
    Tree_MutexLock(tm);
    TREE_ASSERT(tm->memBytes >= static_cast<int64_t>(sizeof(TreeManager)));
    TREE_ASSERT((tm->memCompressedBytes == 0) == (tm->memCompressedOriginalBytes == 0));
    TREE_ASSERT((tm->fileOnlyCompressedBytes == 0) == (tm->fileOnlyCompressedOriginalBytes == 0));
    TREE_ASSERT((tm->fileCopyCompressedBytes == 0) == (tm->fileCopyCompressedOriginalBytes == 0));
    Tree_MutexUnlock(tm);
    // Recount the memory counters.
    Tree_Node *s3[3] = {tm->activeListSentinel, tm->nodeDataSentinel, tm->structureSentinel};
    TREE_ASSERT(Tree_LockNodes(tm, 3, s3, TREELOCK_SHARED, root ? 1 : 0, &root, TREELOCK_SHARED_SUBTREE, -1) == 0);
    int64_t mem[3] = {static_cast<int64_t>(sizeof(TreeManager)), 0, 0};
    int64_t fileOnly[3] = {0, 0, 0}, fileCopy[3] = {0, 0, 0};
    Tree_MutexLock(tm);
    for (NodeDataChunk *c = tm->dataPool.chunks; c; c = c->next) mem[0] += sizeof(NodeDataChunk);
    for (TreeNodeBlock *b = tm->nodeBlocks; b; b = b->next) mem[0] += sizeof(TreeNodeBlock);
    Tree_MutexUnlock(tm);
    for (Tree_Node *n : nodes) {
        int32_t sums[3];
        Tree_GetNodeDataSizes(tm, n, 1, 1, sums);
        for (int i = 0; i < 3; ++i) mem[i] += sums[i];
        if (n->fileItem.size > 0) {
            TREE_ASSERT(n->fileItem.size >= n->fileBytes + n->fileCompressedBytes);
            int64_t *t = n->dataBlock ? fileCopy : fileOnly;
            t[0] += n->fileBytes;
            t[1] += n->fileCompressedBytes;
            t[2] += n->fileCompressedOriginalBytes;
        }
    }
    Tree_MutexLock(tm);
    TREE_ASSERT(mem[0] == tm->memBytes && mem[1] == tm->memCompressedBytes && mem[2] == tm->memCompressedOriginalBytes);
    TREE_ASSERT(fileOnly[0] == tm->fileOnlyBytes && fileOnly[1] == tm->fileOnlyCompressedBytes &&
                fileOnly[2] == tm->fileOnlyCompressedOriginalBytes);
    TREE_ASSERT(fileCopy[0] == tm->fileCopyBytes && fileCopy[1] == tm->fileCopyCompressedBytes &&
                fileCopy[2] == tm->fileCopyCompressedOriginalBytes);
    Tree_MutexUnlock(tm);
    TREE_ASSERT(Tree_UnlockNodes(tm, 3, s3, TREELOCK_SHARED, root ? 1 : 0, &root, TREELOCK_SHARED_SUBTREE, -1) == 0);
    TREE_ASSERT(TreeHeap_Validate(tm->heap) == 0);
    TREE_ASSERT(Tree_UnlockNodes(tm, 2, s2, TREELOCK_SHARED, root ? 1 : 0, &root, TREELOCK_SHARED_SUBTREE, -1) == 0);
}

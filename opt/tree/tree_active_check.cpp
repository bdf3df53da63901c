// tree_active_check: the consistency check of the active nodes list.
//
// Tree_CheckActiveList verifies every invariant of the segments and of the
// best active nodes lists and ends the process through the fatal error report
// ("Assertion failed") at the first one that does not hold. A debugging aid
// run by the tree store's consistency check and self-tests; the search never
// calls it. Owns nothing.
#include "core/problem.h"
#include "core/runtime_assert.h"
#include "msg/messaging.h"
#include "tree/tree_manager.h"

void Tree_AssertFailed(const char *file, int line) {
    runtime_assert_set_location(file, line);
    runtime_assert_error(nullptr, "Assertion failed");
}

namespace {
// 1 when a comes before b under c, 0 otherwise; a failed rating fails the check.
bool comes_before(TreeManager *tm, QLVOprob p, Tree_Node *a, Tree_Node *b, const NodeRatingCriteria *c) {
    const int r = Tree_CompareNodeRatings(tm, p, a, b, c, 0.0);
    TREE_ASSERT(r != 0 || a == b);
    return r > 0;
}

void release_all(TreeManager *tm, int kind) {
    zq_TreeLockInstructions_Init(&tm->segmentLockScratch);
    for (int s = 0; s < tm->segmentSlots; ++s)
        if (tm->segments[s].count > 0)
            TREE_ASSERT(zq_TreeLockInstructions_Append(&tm->segmentLockScratch, tm->segments[s].count,
                                                       tm->segments[s].nodes, kind) == 0);
    TREE_ASSERT(zq_TreeLocks_Release(tm, &tm->segmentLockScratch) == 0);
    zq_TreeLockInstructions_Free(&tm->segmentLockScratch);
    zq_TreeLockInstructions_Init(&tm->segmentLockScratch);
}
}  // namespace

void Tree_CheckActiveList(TreeManager *tm) {
    TREE_ASSERT(Tree_LockNode(tm, tm->activeListSentinel, TREELOCK_EXCLUSIVE) == 0);
    const int S = tm->segmentSlots, F = tm->firstUsedSegment, E = tm->freeSlotsAbove, n = tm->activeNodeCount;
    const NodeRatingCriteria *dc = &tm->defaultCriteria;
    const bool dlocks = Tree_CriteriaNeedLocks(dc);
    if (dlocks) TREE_ASSERT(Tree_LockActiveSegments(tm, S - 1, TREELOCK_SHARED) == 0);
    QLVOprob p = Tree_GetThreadProb(tm);
    int sum = 0;
    for (int s = 0; s < S; ++s) {
        sum += tm->segments[s].count;
        for (int i = 0; i < tm->segments[s].count; ++i) TREE_ASSERT(tm->segments[s].nodes[i]->activeSegment == s);
    }
    TREE_ASSERT(sum == n);
    TREE_ASSERT(F + E <= S);
    TREE_ASSERT(F + E < S || n == 0);
    for (int s = 0; s < S; ++s) {
        const bool used = s >= F && s < S - E;
        TREE_ASSERT(used ? tm->segments[s].count > 0 : tm->segments[s].count == 0);
        if (!used) TREE_ASSERT(tm->segmentFirst[s] == nullptr);
    }
    Tree_Node *prevFirst = nullptr;
    for (int k = F; k < S - E; ++k) {
        const ActiveListSegment &g = tm->segments[k];
        Tree_Node *first = tm->segmentFirst[k];
        if (first) {
            bool member = false;
            for (int i = 0; i < g.count; ++i) member = member || g.nodes[i] == first;
            TREE_ASSERT(member);
            for (int i = 0; i < g.count; ++i)
                if (g.nodes[i] != first) TREE_ASSERT(comes_before(tm, p, first, g.nodes[i], dc));
        } else {
            TREE_ASSERT(k == F);
            first = Tree_FindSegmentFirstNode(tm, k, dc);
            TREE_ASSERT(first != nullptr);
        }
        if (k > F) {
            // Every node of the slot below comes before this slot's first node.
            const ActiveListSegment &below = tm->segments[k - 1];
            TREE_ASSERT(comes_before(tm, p, prevFirst, first, dc));
            for (int i = 0; i < below.count; ++i) TREE_ASSERT(comes_before(tm, p, below.nodes[i], first, dc));
        }
        prevFirst = first;
    }
    for (BestActiveNodesList *l = tm->bestLists; l; l = l->next) {
        TREE_ASSERT(l->count >= 1);
        for (int i = 0; i < l->count; ++i) TREE_ASSERT(l->nodes[i]->activeSegment != -1);
        const bool locks = Tree_CriteriaNeedLocks(&l->criteria);
        if (locks) TREE_ASSERT(Tree_LockActiveSegments(tm, S - 1, TREELOCK_SHARED) == 0);
        for (int i = 0; i + 1 < l->count; ++i)
            TREE_ASSERT(comes_before(tm, p, l->nodes[i], l->nodes[i + 1], &l->criteria));
        for (int s = 0; s < S; ++s)
            for (int i = 0; i < tm->segments[s].count; ++i) {
                Tree_Node *x = tm->segments[s].nodes[i];
                if (x != l->nodes[0] && comes_before(tm, p, x, l->nodes[0], &l->criteria)) continue;
                bool in = false;
                for (int j = 0; j < l->count && !in; ++j) in = l->nodes[j] == x;
                if (!in) {
                    runtime_assert_set_location(__FILE__, __LINE__);
                    runtime_assert_error(p, "Node %d better than worse node in best list, but is not in best list!",
                                         x->number);
                }
            }
        if (locks) release_all(tm, TREELOCK_SHARED);
    }
    if (dlocks) release_all(tm, TREELOCK_SHARED);
    TREE_ASSERT(Tree_UnlockNode(tm, tm->activeListSentinel, TREELOCK_EXCLUSIVE) == 0);
}

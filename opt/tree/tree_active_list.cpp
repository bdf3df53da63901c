// tree_active_list: the active nodes list of the search tree.
//
// The nodes waiting to be solved are kept in a row of segment slots ordered by
// the tree's default rating criteria: a segment is an unordered bag, only the
// first node of each segment is kept, so placing a node is a binary search
// over first nodes and an append, and removing one is a search in one
// segment. Per criteria list that the search asks for, a best active nodes
// list caches the active nodes that rate highest, in rating order. Ties are
// broken by node numbers only, so the order never depends on timing or
// addresses. Re-segmenting spreads the nodes evenly over the slots by
// partitioning only as far as the new boundaries require.
// Entry points: Tree_AddActiveNode, Tree_RemoveActiveNode, Tree_GetBestActiveNode,
// Tree_PopBestActiveNode, Tree_SelectActiveNodes, Tree_UpdateActiveNodeRating,
// Tree_ActiveRatingsChanged, Tree_ResegmentActiveList, Tree_SetActiveListSegments,
// Tree_SetActiveListCriteria, and the sort helpers.
// Callers: the MIP search (under activeListSentinel), the self-tests.
// Owns: the segment arrays, the best lists and the sort stack (tree heap).
// Every operation runs with activeListSentinel held exclusively.
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "core/problem.h"
#include "msg/messaging.h"
#include "tree/tree_manager.h"
#include "util/strutils.h"

namespace {
constexpr int kMaxOffersSinceUse = 10240;      // a best list offered this many nodes unasked is dropped
constexpr int kMinResegmentSize = 16;          // smallest segment size that triggers re-segmenting
constexpr int kMinBestListSize = 8;            // smallest size of a new best list
constexpr int kDiagLists = 0x100;              // TREEDIAGNOSTICS bit of messages 733-736
constexpr int kDiagAddRemove = 0x4000;         // TREEDIAGNOSTICS bit of messages 751 and 752
constexpr int kMaxSegmentSlots = 1000000;      // largest number of segment slots
constexpr int kTieShift = 6, kTieMod = 64, kTieLow = 16;  // node-number tie-break

int last_used(const TreeManager *tm) { return tm->segmentSlots - tm->freeSlotsAbove - 1; }

// 1 when a comes before b, 0 when b comes before a, -1 on a failure.
int before(TreeManager *tm, QLVOprob p, Tree_Node *a, Tree_Node *b, const NodeRatingCriteria *c) {
    const int r = Tree_CompareNodeRatings(tm, p, a, b, c, 0.0);
    return r > 0 ? 1 : (r < 0 ? 0 : -1);
}

// Takes a sentinel exclusively, waiting (message 401 on failure).
int lock_sentinel(TreeManager *tm, Tree_Node *sentinel = nullptr) {
    return Tree_LockNode(tm, sentinel ? sentinel : tm->activeListSentinel, TREELOCK_EXCLUSIVE);
}

void unlock_sentinel(TreeManager *tm, Tree_Node *sentinel) { Tree_UnlockNode(tm, sentinel, TREELOCK_EXCLUSIVE); }

int lock_shared(TreeManager *tm, bool need, int n, Tree_Node **nodes) {
    if (!need || n <= 0) return 0;
    return Tree_LockNodes(tm, n, nodes, TREELOCK_SHARED, -1);
}
void unlock_shared(TreeManager *tm, bool need, int n, Tree_Node **nodes) {
    if (need && n > 0) Tree_UnlockNodes(tm, n, nodes, TREELOCK_SHARED, -1);
}

int best_list_size(TreeManager *tm) {
    QLVOprob p = Tree_GetThreadProb(tm);
    return p ? p->ca.issv.activenodelist_bestlistssize : 256;
}

int resegment_trigger(TreeManager *tm) {
    QLVOprob p = Tree_GetThreadProb(tm);
    return p ? p->ca.issv.activenodelist_resegmenttrigger : 8;
}

void raise_list_message(TreeManager *tm, int id, const NodeRatingCriteria *c, int count) {
    if (!Tree_Diagnostics(tm, kDiagLists)) return;
    QLVOprob p = Tree_GetThreadProb(tm);
    if (!p) return;
    zq_String text{};
    Tree_CriteriaText(c, &text);
    zq_Messaging_Raise(p, "", 0, 0, id, text.text ? text.text : "", count);
    zq_String_Free(&text);
}

// ---- segments --------------------------------------------------------------------------------

int seg_append(TreeManager *tm, int s, Tree_Node *node) {
    ActiveListSegment &g = tm->segments[s];
    if (g.count == g.capacity &&
        Tree_GrowNodeArray(tm, &g.nodes, &g.capacity, g.count + 1, TREEMEM_SAVE_MEMORY) != 0)
        return 1;
    g.nodes[g.count++] = node;
    node->activeSegment = s;
    return 0;
}

int seg_find(const ActiveListSegment &g, const Tree_Node *node) {
    for (int i = 0; i < g.count; ++i)
        if (g.nodes[i] == node) return i;
    return -1;
}

void shrink_if_sparse(TreeManager *tm, Tree_Node ***nodes, int32_t count, int32_t *capacity) {
    if (count < *capacity / 2 && *capacity > kTreeVectorHalveAbove) {
        void *b = *nodes;
        if (Tree_HeapRealloc(tm, &b, sizeof(Tree_Node *) * static_cast<uint64_t>(*capacity / 2), 0) == 0) {
            *nodes = static_cast<Tree_Node **>(b);
            *capacity /= 2;
        }
    }
}

void seg_remove_at(TreeManager *tm, int s, int pos) {
    ActiveListSegment &g = tm->segments[s];
    std::memmove(g.nodes + pos, g.nodes + pos + 1, sizeof(Tree_Node *) * (g.count - pos - 1));
    --g.count;
    shrink_if_sparse(tm, &g.nodes, g.count, &g.capacity);
}

// First (last with `last`) node of a segment in the order of c; null when empty or on a failure.
Tree_Node *segment_extreme(TreeManager *tm, int s, const NodeRatingCriteria *c, bool last) {
    ActiveListSegment &g = tm->segments[s];
    if (g.count == 0) return nullptr;
    const bool need = Tree_CriteriaNeedLocks(c);
    if (lock_shared(tm, need, g.count, g.nodes) != 0) return nullptr;
    QLVOprob p = Tree_GetThreadProb(tm);
    Tree_Node *cand = g.nodes[0];
    for (int j = 1; j < g.count && cand; ++j) {
        const int r = last ? before(tm, p, cand, g.nodes[j], c) : before(tm, p, g.nodes[j], cand, c);
        if (r < 0) cand = nullptr;
        else if (r == 1) cand = g.nodes[j];
    }
    unlock_shared(tm, need, g.count, g.nodes);
    return cand;
}

// ---- the range stack ---------------------------------------------------------------------------

struct RangeStack {
    TreeManager *tm;
    int pushed = 0;  // pairs this operation pushed and has not popped
    bool push(int lo, int hi) {
        NodeRangeStack &st = tm->sortStack;
        if (!st.blocks || st.blocks->count == kTreeRangeStackPairs) {
            NodeRangeBlock *b = st.spareBlocks;
            if (b) {
                st.spareBlocks = b->next;
            } else {
                void *p = nullptr;
                if (Tree_HeapAlloc(tm, &p, sizeof(NodeRangeBlock), TREEMEM_SAVE_MEMORY | TREEMEM_QUIET) != 0) {
                    Tree_Raise(tm, 400);
                    return false;
                }
                b = static_cast<NodeRangeBlock *>(p);
            }
            b->count = 0;
            b->next = st.blocks;
            st.blocks = b;
        }
        st.blocks->pairs[st.blocks->count][0] = lo;
        st.blocks->pairs[st.blocks->count][1] = hi;
        ++st.blocks->count;
        ++pushed;
        return true;
    }
    bool pop(int &lo, int &hi) {
        if (pushed == 0) return false;
        NodeRangeStack &st = tm->sortStack;
        --st.blocks->count;
        lo = st.blocks->pairs[st.blocks->count][0];
        hi = st.blocks->pairs[st.blocks->count][1];
        if (st.blocks->count == 0) {
            NodeRangeBlock *b = st.blocks;
            st.blocks = b->next;
            b->next = st.spareBlocks;
            st.spareBlocks = b;
        }
        --pushed;
        return true;
    }
    void discard() {
        int lo, hi;
        while (pop(lo, hi)) {
        }
    }
};

// Partitions nodes[lo..hi] around its middle entry; the pivot's final position, or -1 on a failure.
int partition(TreeManager *tm, QLVOprob p, Tree_Node **a, int lo, int hi, const NodeRatingCriteria *c) {
    const int mid = lo + (hi - lo) / 2;
    Tree_Node *pivot = a[mid];
    a[mid] = a[hi];
    int s = lo;
    for (int m = lo; m < hi; ++m) {
        const int r = before(tm, p, a[m], pivot, c);
        if (r < 0) {
            a[hi] = a[s];  // keep every entry once
            a[s] = pivot;
            return -1;
        }
        if (r == 1) std::swap(a[s++], a[m]);
    }
    a[hi] = a[s];
    a[s] = pivot;
    return s;
}

// Sort (k < 0) or selection of the top part at boundary k.
int quick(TreeManager *tm, int n, Tree_Node **a, int k, const NodeRatingCriteria *c) {
    if (n < 2) return 0;
    QLVOprob p = Tree_GetThreadProb(tm);
    RangeStack st{tm};
    int lo = 0, hi = n - 1;
    for (;;) {
        const int s = partition(tm, p, a, lo, hi, c);
        if (s < 0) {
            st.discard();
            return 1;
        }
        const bool left = s - 1 - lo >= 1, right = hi - s - 1 >= 1;
        if (k < 0) {
            if (left) {
                if (right && !st.push(s + 1, hi)) {
                    st.discard();
                    return 1;
                }
                hi = s - 1;
                continue;
            }
            if (right) {
                lo = s + 1;
                continue;
            }
        } else {
            if (left && lo < k && k <= s - 1) {
                hi = s - 1;
                continue;
            }
            if (right && s + 1 < k && k <= hi) {
                lo = s + 1;
                continue;
            }
        }
        if (!st.pop(lo, hi)) return 0;
    }
}

BestActiveNodesList *find_best_list(TreeManager *tm, const NodeRatingCriteria *c) {
    for (BestActiveNodesList *l = tm->bestLists; l; l = l->next)
        if (Tree_CriteriaEqual(&l->criteria, c)) {
            l->offersSinceUse = 0;
            return l;
        }
    return nullptr;
}

BestActiveNodesList *lookup_best_list(TreeManager *tm, const NodeRatingCriteria *c) {
    BestActiveNodesList *l = find_best_list(tm, c);
    return l ? l : Tree_CreateBestList(tm, c);
}

void free_best_list(TreeManager *tm, BestActiveNodesList *list) {
    for (BestActiveNodesList **l = &tm->bestLists; *l; l = &(*l)->next)
        if (*l == list) {
            *l = list->next;
            break;
        }
    Tree_HeapFree(tm, list->nodes);
    Tree_HeapFree(tm, list);
}

void free_empty_best_lists(TreeManager *tm) {
    for (BestActiveNodesList **l = &tm->bestLists; *l;) {
        BestActiveNodesList *x = *l;
        if (x->count <= 0) {
            *l = x->next;
            Tree_HeapFree(tm, x->nodes);
            Tree_HeapFree(tm, x);
        } else {
            l = &x->next;
        }
    }
}

void remove_from_best_list(BestActiveNodesList *l, Tree_Node *node) {
    for (int i = 0; i < l->count; ++i)
        if (l->nodes[i] == node) {
            std::memmove(l->nodes + i, l->nodes + i + 1, sizeof(Tree_Node *) * (l->count - i - 1));
            --l->count;
            return;
        }
}

// Takes the node out of its segment; 1 when a first node could not be found
// again or the gap could not be closed (the node is out all the same).
int take_out_of_segment(TreeManager *tm, Tree_Node *node) {
    const int s = node->activeSegment;
    ActiveListSegment &g = tm->segments[s];
    int result = 0;
    if (g.count > 1) {
        const int pos = seg_find(g, node);
        if (pos >= 0) seg_remove_at(tm, s, pos);
        if (tm->segmentFirst[s] == node) {
            if (s == tm->firstUsedSegment) {
                tm->segmentFirst[s] = nullptr;
            } else {
                tm->segmentFirst[s] = Tree_FindSegmentFirstNode(tm, s, &tm->defaultCriteria);
                if (!tm->segmentFirst[s]) result = 1;
            }
        }
    } else {
        g.count = 0;
        tm->segmentFirst[s] = nullptr;
        if (s == tm->firstUsedSegment) ++tm->firstUsedSegment;
        else if (s == last_used(tm)) ++tm->freeSlotsAbove;
        else if (Tree_CloseEmptySegment(tm, s) != 0) result = 1;
    }
    node->activeSegment = -1;
    return result;
}
}  // namespace

// ---- criteria ------------------------------------------------------------------------------------

int Tree_CompareNodeRatings(TreeManager *tm, QLVOprob prob, Tree_Node *a, Tree_Node *b,
                            const NodeRatingCriteria *criteria, double tolerance) {
    for (int i = 0; i < criteria->count; ++i) {
        const NodeRatingCriterion &e = criteria->entries[i];
        double ra = 0, rb = 0;
        if (e.rate(tm, a, prob, &ra) != 0 || e.rate(tm, b, prob, &rb) != 0) return 0;
        const double d = rb - ra;
        if (d > tolerance) return 1;
        if (d < -tolerance) return -1;
    }
    const int na = a->number, nb = b->number;
    const int k1 = ((na >> kTieShift) % kTieMod) - ((nb >> kTieShift) % kTieMod);
    if (k1 != 0) return k1;
    const int k2 = (nb % kTieLow) - (na % kTieLow);
    if (k2 != 0) return k2;
    return na > nb ? 1 : (na < nb ? -1 : 0);
}

int Tree_CriteriaEqual(const NodeRatingCriteria *a, const NodeRatingCriteria *b) {
    if (a->count != b->count) return 0;
    for (int i = 0; i < a->count; ++i)
        if (a->entries[i].rate != b->entries[i].rate ||
            a->entries[i].requiresNodeLocks != b->entries[i].requiresNodeLocks)
            return 0;
    return 1;
}

int Tree_CriteriaNeedLocks(const NodeRatingCriteria *c) {
    for (int i = 0; i < c->count; ++i)
        if (c->entries[i].requiresNodeLocks) return 1;
    return 0;
}

void Tree_MakeRatingCriteria(NodeRatingCriteria *c, int count, ...) {
    std::memset(c, 0, sizeof *c);
    if (count < 0) count = 0;
    if (count > kTreeMaxCriteria) count = kTreeMaxCriteria;
    va_list ap;
    va_start(ap, count);
    for (int i = 0; i < count; ++i) c->entries[i] = *va_arg(ap, const NodeRatingCriterion *);
    va_end(ap);
    c->count = count;
}

int Tree_IsNodeActive(TreeManager *, Tree_Node *node, int *active) {
    *active = node->activeSegment != -1 ? 1 : 0;
    return 0;
}

// ---- set-up ---------------------------------------------------------------------------------------

int Tree_ActiveList_Setup(TreeManager *tm) {
    const int S = kTreeSegmentSlotsInitial;
    void *a = nullptr, *b = nullptr;
    if (Tree_HeapAlloc(tm, &a, sizeof(ActiveListSegment) * S, TREEMEM_SAVE_MEMORY) != 0) return 1;
    if (Tree_HeapAlloc(tm, &b, sizeof(Tree_Node *) * S, TREEMEM_SAVE_MEMORY) != 0) {
        Tree_HeapFree(tm, a);
        return 1;
    }
    tm->segments = static_cast<ActiveListSegment *>(a);
    tm->segmentFirst = static_cast<Tree_Node **>(b);
    for (int i = 0; i < S; ++i) {
        tm->segments[i] = {tm, nullptr, 0, 0};
        tm->segmentFirst[i] = nullptr;
    }
    tm->segmentSlots = S;
    tm->firstUsedSegment = S / 2;
    tm->freeSlotsAbove = S - S / 2;
    tm->activeNodeCount = 0;
    Tree_MakeRatingCriteria(&tm->defaultCriteria, 1, &Tree_BuiltinCriteria[0]);
    tm->bestLists = nullptr;
    tm->sortStack = {tm, nullptr, nullptr};
    return 0;
}

void Tree_FreeSortStack(TreeManager *tm) {
    for (NodeRangeBlock *c : {tm->sortStack.blocks, tm->sortStack.spareBlocks})
        while (c) {
            NodeRangeBlock *n = c->next;
            Tree_HeapFree(tm, c);
            c = n;
        }
    tm->sortStack.blocks = tm->sortStack.spareBlocks = nullptr;
}

void Tree_ActiveList_Release(TreeManager *tm) {
    while (tm->bestLists) Tree_DropBestList(tm, tm->bestLists);
    if (tm->segments)
        for (int i = 0; i < tm->segmentSlots; ++i) Tree_HeapFree(tm, tm->segments[i].nodes);
    Tree_HeapFree(tm, tm->segments);
    Tree_HeapFree(tm, tm->segmentFirst);
    tm->segments = nullptr;
    tm->segmentFirst = nullptr;
    tm->segmentSlots = 0;
    Tree_NodeVector_Free(&tm->memorySavingNodes);
    Tree_NodeVector_Init(&tm->memorySavingNodes, tm);
    Tree_FreeSortStack(tm);
    zq_TreeLockInstructions_Free(&tm->segmentLockScratch);
    zq_TreeLockInstructions_Init(&tm->segmentLockScratch);
}

int Tree_ClearActiveList(TreeManager *tm) {
    if (!tm->segments) return 0;
    if (Tree_LockNode(tm, tm->activeListSentinel, TREELOCK_EXCLUSIVE) != 0) return 1;
    while (tm->bestLists) Tree_DropBestList(tm, tm->bestLists);
    for (int i = 0; i < tm->segmentSlots; ++i) {
        ActiveListSegment &g = tm->segments[i];
        for (int j = 0; j < g.count; ++j) g.nodes[j]->activeSegment = -1;
        Tree_HeapFree(tm, g.nodes);
        g = {tm, nullptr, 0, 0};
        tm->segmentFirst[i] = nullptr;
    }
    tm->activeNodeCount = 0;
    tm->firstUsedSegment = tm->segmentSlots / 2;
    tm->freeSlotsAbove = tm->segmentSlots - tm->segmentSlots / 2;
    return Tree_UnlockNode(tm, tm->activeListSentinel, TREELOCK_EXCLUSIVE);
}

// ---- sort helpers ----------------------------------------------------------------------------------

int Tree_SortNodes(TreeManager *tm, int n, Tree_Node **nodes, const NodeRatingCriteria *c) {
    return quick(tm, n, nodes, -1, c);
}

int Tree_SelectTopNodes(TreeManager *tm, int n, Tree_Node **nodes, int k, const NodeRatingCriteria *c) {
    if (k <= 0 || k >= n) return 0;
    return quick(tm, n, nodes, k, c);
}

int Tree_MergeTopNodes(TreeManager *tm, int n, Tree_Node **nodes, int m, Tree_Node **run,
                       const NodeRatingCriteria *c) {
    if (n <= 0) return 0;
    QLVOprob p = Tree_GetThreadProb(tm);
    int i = n - 1, j = m - 1;
    while (j >= 0) {
        for (;;) {
            const int r = before(tm, p, run[j], nodes[i], c);  // nodes[i] comes after run[j]
            if (r < 0) return 1;
            if (r == 0) break;
            if (--i < 0) return 0;
        }
        int cnt = 0;
        for (int x = j; x >= 0; --x) {
            const int r = before(tm, p, nodes[i], run[x], c);
            if (r < 0) return 1;
            if (r == 0) break;
            ++cnt;
        }
        const int k = std::min(i + 1, cnt);
        std::memmove(nodes, nodes + k, sizeof(Tree_Node *) * (i + 1 - k));
        std::memcpy(nodes + i - k + 1, run + j - k + 1, sizeof(Tree_Node *) * k);
        i -= k;
        j -= k;
        if (i < 0) return 0;
    }
    return 0;
}

// ---- best active nodes lists -----------------------------------------------------------------------

BestActiveNodesList *Tree_CreateBestList(TreeManager *tm, const NodeRatingCriteria *c) {
    int K = best_list_size(tm);
    if (K < kMinBestListSize) K = kMinBestListSize;
    if (K >= tm->activeNodeCount) K = tm->activeNodeCount;
    if (K <= 0) return nullptr;
    void *rec = nullptr;
    if (Tree_HeapAlloc(tm, &rec, sizeof(BestActiveNodesList), TREEMEM_SAVE_MEMORY) != 0) return nullptr;
    auto *list = static_cast<BestActiveNodesList *>(rec);
    *list = {tm, nullptr, 0, 0, *c, 0, nullptr};
    if (Tree_GrowNodeArray(tm, &list->nodes, &list->capacity, K, TREEMEM_SAVE_MEMORY) != 0) {
        Tree_HeapFree(tm, list);
        return nullptr;
    }
    QLVOprob p = Tree_GetThreadProb(tm);
    bool ok = true;
    const bool need = Tree_CriteriaNeedLocks(c);
    if (Tree_CriteriaEqual(c, &tm->defaultCriteria)) {
        int R = K;
        for (int s = last_used(tm); s >= tm->firstUsedSegment && R > 0 && ok; --s) {
            ActiveListSegment &g = tm->segments[s];
            if (g.count == 0) continue;
            if (lock_shared(tm, need, g.count, g.nodes) != 0) {
                ok = false;
                break;
            }
            int T = g.count;
            if (g.count > R) {
                ok = Tree_SelectTopNodes(tm, g.count, g.nodes, g.count - R, c) == 0;
                T = R;
            }
            ok = ok && Tree_SortNodes(tm, T, g.nodes + g.count - T, c) == 0;
            unlock_shared(tm, need, g.count, g.nodes);
            if (!ok) break;
            std::memcpy(list->nodes + R - T, g.nodes + g.count - T, sizeof(Tree_Node *) * T);
            R -= T;
        }
    } else {
        const int F = tm->firstUsedSegment, top = last_used(tm);
        auto fill_scratch = [&]() -> bool {
            zq_TreeLockInstructions_Init(&tm->segmentLockScratch);
            for (int s = F; s <= top; ++s)
                if (tm->segments[s].count > 0 &&
                    zq_TreeLockInstructions_Append(&tm->segmentLockScratch, tm->segments[s].count,
                                                   tm->segments[s].nodes, TREELOCK_SHARED) != 0) {
                    zq_TreeLockInstructions_Free(&tm->segmentLockScratch);
                    zq_TreeLockInstructions_Init(&tm->segmentLockScratch);
                    if (p) zq_Messaging_Raise(p, "", 0, 0, 401);
                    return false;
                }
            return true;
        };
        bool locked = false;
        if (need) {
            ok = fill_scratch() && zq_TreeLocks_Acquire(tm, &tm->segmentLockScratch, 1, nullptr) == 0;
            zq_TreeLockInstructions_Free(&tm->segmentLockScratch);
            zq_TreeLockInstructions_Init(&tm->segmentLockScratch);
            locked = ok;
        }
        // Lowest slot that can hold one of the K best nodes.
        int L = 0;
        if (ok && c->count > 0 && tm->defaultCriteria.count > 0 && c->entries[0].rate == tm->defaultCriteria.entries[0].rate) {
            int E = top, sum = 0;
            for (; E >= F; --E) {
                sum += tm->segments[E].count;
                if (sum >= K) break;
            }
            if (E < F) E = F;
            if (E > F && tm->segmentFirst[E]) {
                double V = 0, w = 0;
                const NodeRatingCriterion &e0 = c->entries[0];
                if (e0.rate(tm, tm->segmentFirst[E], p, &V) != 0) ok = false;
                L = F;
                for (int j = E - 1; ok && j > F; --j) {
                    if (!tm->segmentFirst[j] || e0.rate(tm, tm->segmentFirst[j], p, &w) != 0 || !(w == V)) {
                        L = j;
                        break;
                    }
                }
            } else {
                L = E;
            }
        }
        // Gather whole segments from the top while they fit.
        int R = K, split = -1, splitTaken = 0, below = top;
        for (int s = top; ok && s >= F && R > 0; --s) {
            ActiveListSegment &g = tm->segments[s];
            below = s - 1;
            if (g.count <= R) {
                std::memcpy(list->nodes + (K - R), g.nodes, sizeof(Tree_Node *) * g.count);
                R -= g.count;
                continue;
            }
            ok = Tree_SelectTopNodes(tm, g.count, g.nodes, g.count - R, c) == 0;
            if (ok) std::memcpy(list->nodes + (K - R), g.nodes + g.count - R, sizeof(Tree_Node *) * R);
            split = s;
            splitTaken = R;
            R = 0;
        }
        ok = ok && Tree_SortNodes(tm, K, list->nodes, c) == 0;
        // Entries left behind that beat the current lowest entry are merged in.
        auto sweep = [&](int s, int end) -> bool {
            Tree_Node **a = tm->segments[s].nodes;
            int m = end;
            for (int i = 0; i < m;) {
                const int r = before(tm, p, list->nodes[0], a[i], c);
                if (r < 0) return false;
                if (r == 1) std::swap(a[i], a[--m]);
                else ++i;
            }
            const int t = end - m;
            if (t == 0) return true;
            return Tree_SortNodes(tm, t, a + m, c) == 0 && Tree_MergeTopNodes(tm, K, list->nodes, t, a + m, c) == 0;
        };
        if (ok && split >= 0) ok = sweep(split, tm->segments[split].count - splitTaken);
        for (int s = below; ok && s >= L && s >= F; --s)
            if (tm->segments[s].count > 0) ok = sweep(s, tm->segments[s].count);
        if (locked) {
            if (fill_scratch()) zq_TreeLocks_Release(tm, &tm->segmentLockScratch);
            else
                for (int s = F; s <= top; ++s)
                    unlock_shared(tm, true, tm->segments[s].count, tm->segments[s].nodes);
            zq_TreeLockInstructions_Free(&tm->segmentLockScratch);
            zq_TreeLockInstructions_Init(&tm->segmentLockScratch);
        }
    }
    if (!ok) {
        Tree_HeapFree(tm, list->nodes);
        Tree_HeapFree(tm, list);
        return nullptr;
    }
    list->count = K;
    list->next = tm->bestLists;
    tm->bestLists = list;
    raise_list_message(tm, 735, c, K);
    return list;
}

int Tree_OfferToBestList(TreeManager *tm, BestActiveNodesList *list, Tree_Node *node) {
    const NodeRatingCriteria *c = &list->criteria;
    const bool need = Tree_CriteriaNeedLocks(c);
    Tree_Node *ends[3] = {list->nodes[0], list->nodes[list->count - 1], node};
    if (need && Tree_LockNodes(tm, 3, ends, TREELOCK_SHARED, -1) != 0) return 1;
    QLVOprob p = Tree_GetThreadProb(tm);
    int result = 0;
    const int low = before(tm, p, node, list->nodes[0], c);
    if (low < 0) {
        result = 1;
    } else if (low == 0) {
        int pos;
        const int top = before(tm, p, list->nodes[list->count - 1], node, c);
        if (top < 0) {
            result = 1;
        } else if (top == 1) {
            pos = list->count;
        } else {
            const bool inner = need && list->count > 2;
            if (inner && Tree_LockNodes(tm, list->count - 2, list->nodes + 1, TREELOCK_SHARED, -1) != 0) result = 1;
            int lo = 0, hi = list->count - 1;
            while (result == 0 && hi - lo > 1) {
                const int mid = lo + (hi - lo) / 2;
                const int r = before(tm, p, node, list->nodes[mid], c);
                if (r < 0) result = 1;
                else if (r == 1) hi = mid;
                else lo = mid;
            }
            if (inner && result == 0) Tree_UnlockNodes(tm, list->count - 2, list->nodes + 1, TREELOCK_SHARED, -1);
            pos = hi;
        }
        if (result == 0) {
            if (list->count < best_list_size(tm)) {
                if (list->count == list->capacity &&
                    Tree_GrowNodeArray(tm, &list->nodes, &list->capacity, list->count + 1, TREEMEM_SAVE_MEMORY) != 0) {
                    result = 1;
                } else {
                    std::memmove(list->nodes + pos + 1, list->nodes + pos, sizeof(Tree_Node *) * (list->count - pos));
                    list->nodes[pos] = node;
                    ++list->count;
                }
            } else {
                std::memmove(list->nodes, list->nodes + 1, sizeof(Tree_Node *) * (pos - 1));
                list->nodes[pos - 1] = node;
            }
        }
    }
    if (result == 0) ++list->offersSinceUse;
    if (need) Tree_UnlockNodes(tm, 3, ends, TREELOCK_SHARED, -1);
    return result;
}

void Tree_DropBestList(TreeManager *tm, BestActiveNodesList *list) {
    if (list->count > 1) raise_list_message(tm, 736, &list->criteria, list->count);
    free_best_list(tm, list);
}

// ---- segment operations ---------------------------------------------------------------------------

Tree_Node *Tree_FindSegmentFirstNode(TreeManager *tm, int segment, const NodeRatingCriteria *c) {
    return segment_extreme(tm, segment, c, false);
}

int Tree_PlaceActiveNode(TreeManager *tm, Tree_Node *node, int *placedSegment) {
    const NodeRatingCriteria *dc = &tm->defaultCriteria;
    const bool need = Tree_CriteriaNeedLocks(dc);
    std::vector<Tree_Node *> locked;
    if (need) {
        locked.push_back(node);
        const bool firstKnown = tm->activeNodeCount > 0 && tm->segmentFirst[tm->firstUsedSegment];
        for (int s = tm->firstUsedSegment + (firstKnown ? 0 : 1); tm->activeNodeCount > 0 && s <= last_used(tm); ++s)
            if (tm->segmentFirst[s]) locked.push_back(tm->segmentFirst[s]);
        if (Tree_LockNodes(tm, static_cast<int>(locked.size()), locked.data(), TREELOCK_SHARED, -1) != 0) return 1;
    }
    QLVOprob p = Tree_GetThreadProb(tm);
    int result = 0, t;
    if (tm->activeNodeCount == 0) {
        tm->firstUsedSegment = tm->segmentSlots / 2;
        tm->freeSlotsAbove = tm->segmentSlots - tm->segmentSlots / 2;
        t = tm->firstUsedSegment;
    } else if (last_used(tm) == tm->firstUsedSegment) {
        t = tm->firstUsedSegment;
    } else {
        int lo = tm->firstUsedSegment, hi = last_used(tm) + 1;
        while (hi - lo > 1 && result == 0) {
            const int mid = lo + (hi - lo) / 2;
            const int r = before(tm, p, node, tm->segmentFirst[mid], dc);
            if (r < 0) result = 1;
            else if (r == 1) hi = mid;
            else lo = mid;
        }
        t = hi - 1;
    }
    if (result == 0) {
        if (t == tm->firstUsedSegment) {
            if (tm->segments[t].count == 0) {
                result = seg_append(tm, t, node);
                if (result == 0) {
                    tm->freeSlotsAbove = tm->segmentSlots - t - 1;
                    tm->segmentFirst[t] = node;
                }
            } else if (t == 0) {
                result = seg_append(tm, 0, node);
                if (result == 0 && tm->segmentFirst[0]) {
                    const int r = before(tm, p, node, tm->segmentFirst[0], dc);
                    if (r < 0) result = 1;
                    else if (r == 1) tm->segmentFirst[0] = node;
                }
            } else {
                if (!tm->segmentFirst[t]) tm->segmentFirst[t] = Tree_FindSegmentFirstNode(tm, t, dc);
                const int r = tm->segmentFirst[t] ? before(tm, p, node, tm->segmentFirst[t], dc) : -1;
                if (r < 0) {
                    result = 1;
                } else if (r == 1) {
                    result = seg_append(tm, t - 1, node);
                    if (result == 0) {
                        tm->firstUsedSegment = t - 1;
                        tm->segmentFirst[t - 1] = node;
                        t = t - 1;
                    }
                } else {
                    result = seg_append(tm, t, node);
                }
            }
        } else if (t == last_used(tm) && tm->freeSlotsAbove > 0 && tm->activeNodeCount > 2) {
            BestActiveNodesList *bl = lookup_best_list(tm, dc);
            if (!bl) {
                result = 1;
            } else {
                Tree_Node *B = bl->nodes[bl->count - 1];
                const int r = before(tm, p, B, node, dc);
                if (r < 0) {
                    result = 1;
                } else if (r == 1) {
                    result = seg_append(tm, t + 1, node);
                    if (result == 0) {
                        tm->segmentFirst[t + 1] = node;
                        --tm->freeSlotsAbove;
                        t = t + 1;
                    }
                } else {
                    result = seg_append(tm, t + 1, B);
                    if (result == 0) {
                        tm->segmentFirst[t + 1] = B;
                        --tm->freeSlotsAbove;
                        ActiveListSegment &g = tm->segments[t];
                        const int at = seg_find(g, B);
                        if (at >= 0) g.nodes[at] = node;
                        if (g.count == 1) tm->segmentFirst[t] = g.nodes[0];
                    }
                }
            }
        } else {
            result = seg_append(tm, t, node);
        }
    }
    if (result == 0) {
        node->activeSegment = t;
        if (placedSegment) *placedSegment = t;
    }
    if (need) Tree_UnlockNodes(tm, static_cast<int>(locked.size()), locked.data(), TREELOCK_SHARED, -1);
    return result;
}

int Tree_CloseEmptySegment(TreeManager *tm, int s) {
    const NodeRatingCriteria *dc = &tm->defaultCriteria;
    if (last_used(tm) - s <= s - tm->firstUsedSegment) {
        while (s < last_used(tm)) {
            ActiveListSegment &up = tm->segments[s + 1];
            if (up.count == 1) {
                Tree_Node *n = up.nodes[0];
                if (seg_append(tm, s, n) != 0) return 1;
                tm->segmentFirst[s] = n;
                tm->segmentFirst[s + 1] = nullptr;
                up.count = 0;
                ++s;
                continue;
            }
            Tree_Node *n = tm->segmentFirst[s + 1];
            if (!n) n = Tree_FindSegmentFirstNode(tm, s + 1, dc);
            if (!n || seg_append(tm, s, n) != 0) return 1;
            tm->segmentFirst[s] = n;
            const int at = seg_find(up, n);
            if (at >= 0) seg_remove_at(tm, s + 1, at);
            tm->segmentFirst[s + 1] = Tree_FindSegmentFirstNode(tm, s + 1, dc);
            return tm->segmentFirst[s + 1] ? 0 : 1;
        }
        ++tm->freeSlotsAbove;
        return 0;
    }
    while (s > tm->firstUsedSegment) {
        ActiveListSegment &down = tm->segments[s - 1];
        if (down.count == 1) {
            Tree_Node *n = down.nodes[0];
            if (seg_append(tm, s, n) != 0) return 1;
            tm->segmentFirst[s] = n;
            tm->segmentFirst[s - 1] = nullptr;
            down.count = 0;
            --s;
            continue;
        }
        Tree_Node *n = segment_extreme(tm, s - 1, dc, true);
        if (!n || seg_append(tm, s, n) != 0) return 1;
        tm->segmentFirst[s] = n;
        const int at = seg_find(tm->segments[s - 1], n);
        if (at >= 0) seg_remove_at(tm, s - 1, at);
        return 0;
    }
    ++tm->firstUsedSegment;
    return 0;
}

// ---- insertion and removal --------------------------------------------------------------------------

int Tree_AddActiveNode(TreeManager *tm, Tree_Node *node) {
    if (!node || Tree_SlotState(node) != kTreeSlotNode) return 1;
    Tree_Node *n = node;
    if (Tree_LockNodes(tm, 1, &tm->activeListSentinel, TREELOCK_EXCLUSIVE, 1, &n, TREELOCK_SHARED, -1) != 0) return 1;
    if (node->activeSegment != -1) {  // adding an active node again would list it twice
        Tree_UnlockNodes(tm, 1, &tm->activeListSentinel, TREELOCK_EXCLUSIVE, 1, &n, TREELOCK_SHARED, -1);
        return 1;
    }
    const int S = tm->segmentSlots;
    if (S / 4 < tm->firstUsedSegment + tm->freeSlotsAbove && 2 * S < tm->activeNodeCount)
        Tree_ResegmentActiveList(tm);
    int placed = -1;
    bool ok = Tree_PlaceActiveNode(tm, node, &placed) == 0;
    bool counted = false;
    if (ok) {
        ++tm->activeNodeCount;
        counted = true;
        for (BestActiveNodesList *l = tm->bestLists; l && ok;) {
            BestActiveNodesList *next = l->next;
            ok = Tree_OfferToBestList(tm, l, node) == 0;
            if (ok && l->offersSinceUse >= kMaxOffersSinceUse) Tree_DropBestList(tm, l);
            l = next;
        }
    }
    if (ok) {
        if (Tree_Diagnostics(tm, kDiagAddRemove)) {
            QLVOprob p = Tree_GetThreadProb(tm);
            if (p) zq_Messaging_Raise(p, "", 0, 0, 751, node->number, tm->activeNodeCount);
        }
        int limit = (tm->activeNodeCount / tm->segmentSlots + 1) * resegment_trigger(tm);
        if (limit < kMinResegmentSize) limit = kMinResegmentSize;
        if (placed >= 0 && tm->segments[placed].count > limit) Tree_ResegmentActiveList(tm);
    } else if (node->activeSegment != -1) {
        if (!counted) ++tm->activeNodeCount;
        Tree_RemoveActiveNode(tm, node, nullptr);
    }
    Tree_UnlockNodes(tm, 1, &tm->activeListSentinel, TREELOCK_EXCLUSIVE, 1, &n, TREELOCK_SHARED, -1);
    return ok ? 0 : 1;
}

int Tree_RemoveActiveNode(TreeManager *tm, Tree_Node *node, int *wasActive) {
    if (wasActive) *wasActive = 0;
    if (!node) return 1;
    if (lock_sentinel(tm) != 0) return 1;
    int result = 0;
    if (node->activeSegment != -1) {
        for (BestActiveNodesList *l = tm->bestLists; l; l = l->next) remove_from_best_list(l, node);
        free_empty_best_lists(tm);
        result = take_out_of_segment(tm, node);
        --tm->activeNodeCount;
        if (wasActive) *wasActive = 1;
        if (Tree_Diagnostics(tm, kDiagAddRemove)) {
            QLVOprob p = Tree_GetThreadProb(tm);
            if (p) zq_Messaging_Raise(p, "", 0, 0, 752, node->number, tm->activeNodeCount);
        }
    }
    unlock_sentinel(tm, tm->activeListSentinel);
    return result;
}

// ---- rating changes ---------------------------------------------------------------------------------

namespace {
bool criteria_use(const NodeRatingCriteria *c, const NodeRatingCriterion *changed) {
    if (!changed) return true;
    for (int i = 0; i < c->count; ++i)
        if (c->entries[i].rate == changed->rate) return true;
    return false;
}
}  // namespace

int Tree_UpdateActiveNodeRating(TreeManager *tm, Tree_Node *node, const NodeRatingCriterion *changed) {
    if (lock_sentinel(tm) != 0) return 1;
    int result = 0;
    bool placed = false;
    if (node->activeSegment != -1) {
        if (criteria_use(&tm->defaultCriteria, changed)) {
            result = take_out_of_segment(tm, node);
            if (result == 0) {
                result = Tree_PlaceActiveNode(tm, node, nullptr);
                placed = result == 0;
            }
        }
        for (BestActiveNodesList *l = tm->bestLists; l; l = l->next)
            if (criteria_use(&l->criteria, changed)) {
                remove_from_best_list(l, node);
                if (result == 0 && l->count > 0 && Tree_OfferToBestList(tm, l, node) != 0) result = 1;
            }
        free_empty_best_lists(tm);
        if (placed && result == 0) {
            const int limit = (tm->activeNodeCount / tm->segmentSlots + 1) * resegment_trigger(tm);
            if (tm->segments[node->activeSegment].count > limit) Tree_ResegmentActiveList(tm);
        }
    }
    unlock_sentinel(tm, tm->activeListSentinel);
    return result;
}

int Tree_ActiveRatingsChanged(TreeManager *tm, const NodeRatingCriterion *changed) {
    if (lock_sentinel(tm) != 0) return 1;
    int result = 0;
    if (criteria_use(&tm->defaultCriteria, changed)) {
        const NodeRatingCriteria copy = tm->defaultCriteria;
        result = Tree_SetActiveListCriteria(tm, &copy);
    }
    if (result == 0)
        for (BestActiveNodesList *l = tm->bestLists; l;) {
            BestActiveNodesList *next = l->next;
            if (criteria_use(&l->criteria, changed)) Tree_DropBestList(tm, l);
            l = next;
        }
    unlock_sentinel(tm, tm->activeListSentinel);
    return result;
}

// ---- selection -----------------------------------------------------------------------------------------

int Tree_GetActiveNodeCount(TreeManager *tm, int *count) {
    *count = tm->activeNodeCount;
    return 0;
}

int Tree_GetActiveNode(TreeManager *tm, int index, Tree_Node **out) {
    *out = nullptr;
    if (index < 0 || index >= tm->activeNodeCount) return 1;
    for (int s = 0; s < tm->segmentSlots; ++s) {
        if (index < tm->segments[s].count) {
            *out = tm->segments[s].nodes[index];
            return 0;
        }
        index -= tm->segments[s].count;
    }
    return 1;
}

int Tree_GetActiveNodeByIndex(TreeManager *tm, int index, Tree_Node **out) { return Tree_GetActiveNode(tm, index, out); }

int Tree_FindBestActiveNode(TreeManager *tm, const NodeRatingCriteria *c, int kind, Tree_Node **out) {
    *out = nullptr;
    if (tm->activeNodeCount == 0) return 0;
    Tree_Node *cand = nullptr;
    if (tm->activeNodeCount == 1) {
        for (int s = 0; s < tm->segmentSlots && !cand; ++s)
            if (tm->segments[s].count > 0) cand = tm->segments[s].nodes[0];
    } else {
        BestActiveNodesList *l = lookup_best_list(tm, c);
        if (!l) return 1;
        cand = l->nodes[l->count - 1];
    }
    if (!cand) return 1;
    if (Tree_LockNode(tm, cand, kind) != 0) return 1;
    *out = cand;
    return 0;
}

int Tree_GetBestActiveNode(TreeManager *tm, const NodeRatingCriteria *c, int kind, Tree_Node **out) {
    *out = nullptr;
    if (lock_sentinel(tm) != 0) return 1;
    const int r = Tree_FindBestActiveNode(tm, c, kind, out);
    unlock_sentinel(tm, tm->activeListSentinel);
    return r;
}

int Tree_PopBestActiveNode(TreeManager *tm, const NodeRatingCriteria *c, int kind, Tree_Node **out) {
    *out = nullptr;
    if (lock_sentinel(tm) != 0) return 1;
    Tree_Node *n = nullptr;
    if (Tree_FindBestActiveNode(tm, c, kind, &n) != 0) {
        unlock_sentinel(tm, tm->activeListSentinel);
        return 1;
    }
    if (n && Tree_RemoveActiveNode(tm, n, nullptr) != 0) {
        Tree_UnlockNode(tm, n, kind);
        unlock_sentinel(tm, tm->activeListSentinel);
        return 1;
    }
    unlock_sentinel(tm, tm->activeListSentinel);
    *out = n;
    return 0;
}

int Tree_SelectActiveNodes(TreeManager *tm, const NodeRatingCriterion *criterion, double x, int kind,
                           Tree_NodeVector *v) {
    NodeRatingCriteria c;
    Tree_MakeRatingCriteria(&c, 1, criterion);
    if (!v->owner) v->owner = tm;
    v->count = 0;
    if (lock_sentinel(tm) != 0) return 1;
    QLVOprob p = Tree_GetThreadProb(tm);
    const bool need = criterion->requiresNodeLocks != 0;
    auto rate_one = [&](Tree_Node *n, double *r) -> bool {
        if (need && Tree_LockNode(tm, n, TREELOCK_SHARED) != 0) return false;
        const bool ok = criterion->rate(tm, n, p, r) == 0;
        if (need) Tree_UnlockNode(tm, n, TREELOCK_SHARED);
        return ok;
    };
    bool ok = true;
    bool scan = false;
    if (tm->activeNodeCount > 0) {
        BestActiveNodesList *l = lookup_best_list(tm, &c);
        double worst = 0, best = 0;
        if (!l || !rate_one(l->nodes[0], &worst)) {
            ok = false;
        } else if (worst >= x) {
            scan = true;
        } else if (!rate_one(l->nodes[l->count - 1], &best)) {
            ok = false;
        } else if (best >= x) {
            if (need && Tree_LockNodes(tm, l->count, l->nodes, kind, -1) != 0) ok = false;
            int lo = 1, hi = l->count - 1;
            while (ok && lo < hi) {
                const int mid = lo + (hi - lo) / 2;
                double r = 0;
                if (criterion->rate(tm, l->nodes[mid], p, &r) != 0) ok = false;
                else if (r >= x) hi = mid;
                else lo = mid + 1;
            }
            if (ok && Tree_NodeVector_Reserve(v, l->count - lo, TREEMEM_SAVE_MEMORY) != 0) ok = false;
            if (!ok) {
                if (need) Tree_UnlockNodes(tm, l->count, l->nodes, kind, -1);
            } else {
                std::memcpy(v->nodes, l->nodes + lo, sizeof(Tree_Node *) * (l->count - lo));
                v->count = l->count - lo;
                if (need) {
                    if (lo > 0) Tree_UnlockNodes(tm, lo, l->nodes, kind, -1);
                } else if (Tree_LockNodeVector(tm, v, kind) != 0) {
                    ok = false;
                }
            }
        }
    }
    if (ok && scan) {
        for (int s = 0; ok && s < tm->segmentSlots; ++s) {
            ActiveListSegment &g = tm->segments[s];
            if (g.count == 0) continue;
            if (lock_shared(tm, need, g.count, g.nodes) != 0) {
                ok = false;
                break;
            }
            for (int i = 0; ok && i < g.count; ++i) {
                double r = 0;
                if (criterion->rate(tm, g.nodes[i], p, &r) != 0) ok = false;
                else if (r >= x && Tree_NodeVector_Append(v, g.nodes[i]) != 0) ok = false;
            }
            unlock_shared(tm, need, g.count, g.nodes);
        }
        if (ok && v->count > 0 && Tree_LockNodeVector(tm, v, kind) != 0) ok = false;
    }
    if (!ok) v->count = 0;
    unlock_sentinel(tm, tm->activeListSentinel);
    return ok ? 0 : 1;
}

// ---- re-segmenting ---------------------------------------------------------------------------------------

namespace {
// Makes the list consistent again after a failed run: used slots contiguous,
// every node's segment right, first nodes recomputed.
void restore_list(TreeManager *tm) {
    const int S = tm->segmentSlots;
    int first = S, last = -1;
    for (int s = 0; s < S; ++s)
        if (tm->segments[s].count > 0) {
            if (first == S) first = s;
            last = s;
        }
    tm->firstUsedSegment = first;
    tm->freeSlotsAbove = S - 1 - last;
    if (first == S) tm->freeSlotsAbove = 0;
    for (int s = first; s <= last;) {
        if (tm->segments[s].count == 0) {
            ActiveListSegment empty = tm->segments[s];
            std::memmove(tm->segments + s, tm->segments + s + 1, sizeof(ActiveListSegment) * (S - s - 1));
            tm->segments[S - 1] = empty;
            --last;
            ++tm->freeSlotsAbove;
        } else {
            ++s;
        }
    }
    for (int s = 0; s < S; ++s) {
        ActiveListSegment &g = tm->segments[s];
        for (int i = 0; i < g.count; ++i) g.nodes[i]->activeSegment = s;
        tm->segmentFirst[s] = g.count ? Tree_FindSegmentFirstNode(tm, s, &tm->defaultCriteria) : nullptr;
        if (g.count && !tm->segmentFirst[s]) {
            Tree_Raise(tm, 400);
        }
    }
    Tree_FreeSortStack(tm);
}
}  // namespace

int Tree_ResegmentActiveList(TreeManager *tm) {
    const int S = tm->segmentSlots;
    const int n = tm->activeNodeCount, q = n / S, r = n % S;
    if (q == 0) return 0;
    if (lock_sentinel(tm, tm->nodeDataSentinel) != 0) return 1;
    const NodeRatingCriteria *dc = &tm->defaultCriteria;
    const bool need = Tree_CriteriaNeedLocks(dc);
    QLVOprob p = Tree_GetThreadProb(tm);
    const int B = r * (q + 1) - 1;
    auto target = [&](int g) { return g <= B ? g / (q + 1) : r + (g - B - 1) / q; };
    auto size_of = [&](int j) { return j < r ? q + 1 : q; };
    bool ok = true;
    // Partition phase.
    int e = 0;
    for (int k = 0; ok && k < S; ++k) {
        ActiveListSegment &g = tm->segments[k];
        const int c = g.count;
        if (c == 0) continue;
        if (lock_shared(tm, need, c, g.nodes) != 0) {
            ok = false;
            break;
        }
        RangeStack st{tm};
        int lo = 0, hi = c - 1;
        for (;;) {
            if (target(e + lo) != target(e + hi)) {
                const int s = partition(tm, p, g.nodes, lo, hi, dc);
                if (s < 0) {
                    ok = false;
                    break;
                }
                const bool left = s - 1 - lo >= 1, right = hi - s - 1 >= 1;
                if (left && right) {
                    if (!st.push(s + 1, hi)) {
                        ok = false;
                        break;
                    }
                    hi = s - 1;
                    continue;
                }
                if (left) {
                    hi = s - 1;
                    continue;
                }
                if (right) {
                    lo = s + 1;
                    continue;
                }
            }
            if (!st.pop(lo, hi)) break;
        }
        st.discard();
        unlock_shared(tm, need, c, g.nodes);
        e += c;
    }
    // Move phase.
    int k = 0, h = 0;
    for (int j = 0; ok && j < S; ++j) {
        int f = size_of(j);
        ActiveListSegment &gj = tm->segments[j];
        if (Tree_GrowNodeArray(tm, &gj.nodes, &gj.capacity, gj.count + f, TREEMEM_SAVE_MEMORY) != 0) {
            ok = false;
            break;
        }
        while (f > 0) {
            while (h >= tm->segments[k].count) {
                ++k;
                h = k > j ? 0 : (k == j ? size_of(k) - f : size_of(k));
            }
            ActiveListSegment &gk = tm->segments[k];
            const int t = std::min(f, gk.count - h);
            if (k != j) {
                std::memmove(gj.nodes + t, gj.nodes, sizeof(Tree_Node *) * gj.count);
                std::memcpy(gj.nodes, gk.nodes + h, sizeof(Tree_Node *) * t);
                std::memmove(gk.nodes + h, gk.nodes + h + t, sizeof(Tree_Node *) * (gk.count - h - t));
                gk.count -= t;
                gj.count += t;
            } else {
                h += t;
            }
            for (int i = 0; i < t; ++i) gj.nodes[i]->activeSegment = j;
            f -= t;
        }
    }
    // First nodes.
    if (ok) {
        tm->segmentFirst[0] = nullptr;
        for (int s = 1; ok && s < S; ++s) {
            tm->segmentFirst[s] = Tree_FindSegmentFirstNode(tm, s, dc);
            if (!tm->segmentFirst[s]) ok = false;
        }
    }
    if (ok) {
        tm->firstUsedSegment = 0;
        tm->freeSlotsAbove = 0;
        if (Tree_Diagnostics(tm, kDiagLists) && p) zq_Messaging_Raise(p, "", 0, 0, 734, n, S);
    } else {
        restore_list(tm);
    }
    unlock_sentinel(tm, tm->nodeDataSentinel);
    return ok ? 0 : 1;
}

int Tree_GetActiveListSegments(TreeManager *tm) { return tm->segmentSlots; }

int Tree_SetActiveListSegments(TreeManager *tm, int n) {
    if (n < 1 || n > kMaxSegmentSlots) {
        Tree_Raise(tm, 769);
        return 1;
    }
    if (lock_sentinel(tm) != 0) return 1;
    const int old = tm->segmentSlots;
    int result = 0;
    auto resize = [&](int slots) -> bool {
        void *a = tm->segments, *b = tm->segmentFirst;
        if (Tree_HeapRealloc(tm, &a, sizeof(ActiveListSegment) * static_cast<uint64_t>(slots), TREEMEM_SAVE_MEMORY) != 0)
            return false;
        tm->segments = static_cast<ActiveListSegment *>(a);
        if (Tree_HeapRealloc(tm, &b, sizeof(Tree_Node *) * static_cast<uint64_t>(slots), TREEMEM_SAVE_MEMORY) != 0)
            return false;
        tm->segmentFirst = static_cast<Tree_Node **>(b);
        return true;
    };
    if (n > old) {
        if (!resize(n)) {
            result = 1;
        } else {
            for (int i = old; i < n; ++i) {
                tm->segments[i] = {tm, nullptr, 0, 0};
                tm->segmentFirst[i] = nullptr;
            }
            tm->freeSlotsAbove += n - old;
            tm->segmentSlots = n;
            result = Tree_ResegmentActiveList(tm);
        }
    } else if (n < old) {
        int tail = tm->freeSlotsAbove;
        if (n < old - tail) {
            ActiveListSegment &dst = tm->segments[n - 1];
            int need = dst.count;
            for (int s = n; s < old; ++s) need += tm->segments[s].count;
            if (Tree_GrowNodeArray(tm, &dst.nodes, &dst.capacity, need, TREEMEM_SAVE_MEMORY) != 0) {
                unlock_sentinel(tm, tm->activeListSentinel);
                return 1;
            }
            for (int s = n; s < old; ++s) {
                ActiveListSegment &src = tm->segments[s];
                std::memcpy(dst.nodes + dst.count, src.nodes, sizeof(Tree_Node *) * src.count);
                dst.count += src.count;
                src.count = 0;
                if (!tm->segmentFirst[n - 1] && tm->segmentFirst[s] && s > tm->firstUsedSegment)
                    tm->segmentFirst[n - 1] = tm->segmentFirst[s];
            }
            for (int i = 0; i < dst.count; ++i) dst.nodes[i]->activeSegment = n - 1;
            tail = 0;
        } else {
            tail -= old - n;
        }
        tm->freeSlotsAbove = tail;
        int first = n - tail;
        for (int s = 0; s < n - tail; ++s)
            if (tm->segments[s].count > 0) {
                first = s;
                break;
            }
        tm->firstUsedSegment = first;
        for (int s = n; s < old; ++s) {
            Tree_HeapFree(tm, tm->segments[s].nodes);
            tm->segments[s] = {tm, nullptr, 0, 0};
            tm->segmentFirst[s] = nullptr;
        }
        tm->segmentSlots = n;
        if (!resize(n)) result = 1;
        if (result == 0 && tm->activeNodeCount > 0 && first < n && !tm->segmentFirst[n - 1] && n - 1 > first)
            tm->segmentFirst[n - 1] = Tree_FindSegmentFirstNode(tm, n - 1, &tm->defaultCriteria);
        if (result == 0) result = Tree_ResegmentActiveList(tm);
    }
    unlock_sentinel(tm, tm->activeListSentinel);
    return result;
}

int Tree_SetActiveListCriteria(TreeManager *tm, const NodeRatingCriteria *c) {
    Tree_Node *both[2] = {tm->nodeDataSentinel, tm->activeListSentinel};
    if (Tree_LockNodes(tm, 2, both, TREELOCK_EXCLUSIVE, -1) != 0) return 1;
    if (Tree_Diagnostics(tm, kDiagLists)) {
        QLVOprob p = Tree_GetThreadProb(tm);
        zq_String text{};
        Tree_CriteriaText(c, &text);
        if (p) zq_Messaging_Raise(p, "", 0, 0, 733, text.text ? text.text : "");
        zq_String_Free(&text);
    }
    tm->defaultCriteria = *c;
    int result = 0;
    if (tm->activeNodeCount > 0) {
        // Every active node is placed again under the new order. The best lists
        // stay valid (the set of active nodes does not change) but must not be
        // consulted while the segments are half filled: they are set aside, and
        // lists made during the rebuild from the partial segments are dropped.
        BestActiveNodesList *kept = tm->bestLists;
        tm->bestLists = nullptr;
        std::vector<Tree_Node *> all;
        all.reserve(static_cast<size_t>(tm->activeNodeCount));
        for (int s = 0; s < tm->segmentSlots; ++s) {
            ActiveListSegment &g = tm->segments[s];
            all.insert(all.end(), g.nodes, g.nodes + g.count);
            g.count = 0;
            tm->segmentFirst[s] = nullptr;
        }
        const int n = tm->activeNodeCount;
        tm->activeNodeCount = 0;
        for (Tree_Node *x : all) x->activeSegment = -1;
        for (Tree_Node *x : all) {
            if (result == 0 && Tree_PlaceActiveNode(tm, x, nullptr) == 0) {
                ++tm->activeNodeCount;
            } else if (result == 0) {
                result = 1;
            }
            if (result != 0 && x->activeSegment == -1) {
                // Nodes left over after a failure go to the first used slot so that none is lost.
                const int s = tm->activeNodeCount > 0 ? tm->firstUsedSegment : tm->segmentSlots / 2;
                if (tm->activeNodeCount == 0) {
                    tm->firstUsedSegment = s;
                    tm->freeSlotsAbove = tm->segmentSlots - s - 1;
                }
                seg_append(tm, s, x);
                tm->segmentFirst[s] = nullptr;
                ++tm->activeNodeCount;
            }
        }
        (void)n;
        if (result != 0) restore_list(tm);
        while (tm->bestLists) free_best_list(tm, tm->bestLists);
        tm->bestLists = kept;
    }
    Tree_UnlockNodes(tm, 2, both, TREELOCK_EXCLUSIVE, -1);
    return result;
}

void Tree_TrimSupportArrays(TreeManager *tm) {
    for (int s = 0; s < tm->segmentSlots; ++s) {
        ActiveListSegment &g = tm->segments[s];
        if (g.count >= g.capacity) continue;
        void *b = g.nodes;
        if (Tree_HeapRealloc(tm, &b, sizeof(Tree_Node *) * static_cast<uint64_t>(g.count), 0) == 0) {
            g.nodes = static_cast<Tree_Node **>(b);
            g.capacity = g.count;
        }
    }
    Tree_NodeVector_ShrinkToFit(&tm->memorySavingNodes);
    Tree_FreeSortStack(tm);
}

int Tree_LockActiveSegments(TreeManager *tm, int last, int kind) {
    zq_TreeLockInstructions_Init(&tm->segmentLockScratch);
    for (int s = 0; s <= last && s < tm->segmentSlots; ++s)
        if (tm->segments[s].count > 0 &&
            zq_TreeLockInstructions_Append(&tm->segmentLockScratch, tm->segments[s].count, tm->segments[s].nodes,
                                           kind) != 0) {
            zq_TreeLockInstructions_Free(&tm->segmentLockScratch);
            zq_TreeLockInstructions_Init(&tm->segmentLockScratch);
            Tree_Raise(tm, 401);
            return 1;
        }
    const int r = zq_TreeLocks_Acquire(tm, &tm->segmentLockScratch, 1, nullptr);
    zq_TreeLockInstructions_Free(&tm->segmentLockScratch);
    zq_TreeLockInstructions_Init(&tm->segmentLockScratch);
    return r;
}

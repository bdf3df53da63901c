// The search tree store: the built-in self-test, numbering, rating order and
// tie-breaks, re-segmenting, the lock-conflict table, the tree heap and node
// vectors, node data, the refusals of unsafe input, and a randomised
// multi-threaded stress run of the active nodes list against a reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "core/problem.h"
#include "io/kern_wf.h"
#include "msg/messaging.h"
#include "qlvo.h"
#include "sync/threadsync.h"
#include "tree/tree_manager.h"
#include "util/strutils.h"

void TreeLocks_FailRecordAllocation(int k);

// The memory-saving loop of this test program (it replaces the library's
// stand-in): by default it fails as the stand-in does; a test can make it
// report success, optionally ending a heap's simulated shortage.
namespace fake_saver {
int mode = 0;  // 0 fail with message 400, 1 succeed without saving
int calls = 0;
TreeHeap *shortage = nullptr;  // heap whose failing allocations end when the saver runs
}  // namespace fake_saver

int Tree_ReduceHeapUsage(TreeManager *tm, uint64_t, int, uint64_t *saved) {
    ++fake_saver::calls;
    if (saved) *saved = 0;
    if (fake_saver::shortage) TreeHeap_FailNextAllocations(fake_saver::shortage, 0);
    if (fake_saver::mode == 1) return 0;
    QLVOprob p = Tree_GetThreadProb(tm);
    if (p) zq_Messaging_Raise(p, "", 0, 0, 400);
    return 1;
}

namespace {

class Tree : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(QLVOinit(nullptr), 0);
        ASSERT_EQ(QLVOcreateprob(&prob), 0);
        ASSERT_EQ(QLVOsetintcontrol(prob, 8244, 0), 0);
        tm = Tree_Create(prob);
        ASSERT_NE(tm, nullptr);
    }
    void TearDown() override {
        Tree_Destroy(tm);
        EXPECT_EQ(QLVOdestroyprob(prob), 0);
        EXPECT_EQ(QLVOfree(), 0);
    }
    Tree_Node *node(Tree_Node *parent) {
        Tree_Node *n = nullptr;
        EXPECT_EQ(Tree_CreateNode(tm, parent, &n), 0);
        return n;
    }
    Tree_Node *root() {
        Tree_Node *r = nullptr;
        EXPECT_EQ(Tree_GetRootNode(tm, &r), 0);
        return r;
    }
    QLVOprob prob = nullptr;
    TreeManager *tm = nullptr;
};

// ---- the built-in self-test -------------------------------------------------------------

TEST(TreeSelfTest, RunsToItsCompletionLine) {
    ASSERT_EQ(QLVOinit(nullptr), 0);
    testing::internal::CaptureStdout();
    Tree_RunSelfTests();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(QLVOfree(), 0);
    const char *headings[] = {"Testing zq_TreeLockInstructions collections", "Testing single-threaded 'locking'",
                              "Testing multi-threaded locking", "Testing 'Unlocked' callback",
                              "Testing tree structural functions", "Testing tree node deletion within a subtree",
                              "Testing active nodes list", "All TreeManager QA tests completed.\n\n"};
    size_t at = 0;
    for (const char *h : headings) {
        const size_t found = out.find(h, at);
        ASSERT_NE(found, std::string::npos) << h << "\n" << out;
        at = found;
    }
}

// ---- numbering ------------------------------------------------------------------------------

class Numbering : public Tree, public testing::WithParamInterface<int> {};

TEST_P(Numbering, ThreadIsKthNodeIsIPlusOnePlusKN) {
    const int n = GetParam();
    constexpr int kNodes = 40;
    root();
    ASSERT_EQ(Tree_Reset(tm), 0);  // the root goes; numbering restarts
    Tree_SetLocking(tm, 1);
    std::vector<std::vector<int>> numbers(n);
    std::vector<std::thread> threads;
    for (int i = 0; i < n; ++i)
        threads.emplace_back([&, i]() {
            ASSERT_EQ(Tree_InitDeterministicNodeNumbering(tm, i, n), 0);
            Tree_Node *parent = nullptr;
            for (int k = 0; k < kNodes; ++k) {
                Tree_Node *x = nullptr;
                if (!parent) {
                    ASSERT_EQ(Tree_GetRootNode(tm, &parent), 0);
                }
                ASSERT_EQ(Tree_CreateNode(tm, parent, &x), 0);
                numbers[i].push_back(x->number);
            }
        });
    for (std::thread &t : threads) t.join();
    Tree_SetLocking(tm, 0);
    // The root took the first number of whichever thread made it: every
    // thread's created numbers are its own sequence, consecutive from its start.
    for (int i = 0; i < n; ++i)
        for (int k = 1; k < kNodes; ++k) EXPECT_EQ(numbers[i][k], numbers[i][k - 1] + n);
    for (int i = 0; i < n; ++i) EXPECT_EQ((numbers[i][0] - 1) % n, i);
    for (int i = 0; i < n; ++i) EXPECT_LE(numbers[i][0], i + 1 + n);
}

INSTANTIATE_TEST_SUITE_P(Threads1to19, Numbering, testing::Range(1, 20));

TEST_F(Tree, NumberingTableIsExactWithoutTheRoot) {
    // Thread i's k-th number is i + 1 + k n exactly, for every thread count.
    for (int n = 1; n <= 19; ++n) {
        ASSERT_EQ(Tree_Reset(tm), 0);
        Tree_SetLocking(tm, 1);
        std::vector<std::vector<int32_t>> got(n);
        std::vector<std::thread> threads;
        for (int i = 0; i < n; ++i)
            threads.emplace_back([&, i]() {
                ASSERT_EQ(Tree_InitDeterministicNodeNumbering(tm, i, n), 0);
                for (int k = 0; k < 30; ++k) {
                    int32_t x = 0;
                    Tree_MutexLock(tm);
                    EXPECT_EQ(Tree_NextNodeNumber(tm, &x), 0);
                    Tree_MutexUnlock(tm);
                    got[i].push_back(x);
                }
            });
        for (std::thread &t : threads) t.join();
        Tree_SetLocking(tm, 0);
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < 30; ++k) ASSERT_EQ(got[i][k], i + 1 + k * n) << "n " << n << " i " << i;
        ASSERT_EQ(Tree_InitDeterministicNodeNumbering(tm, 0, 1), 0);
    }
}

TEST_F(Tree, NumberingResizeContinuesFromTheLargestNumber) {
    ASSERT_EQ(Tree_InitDeterministicNodeNumbering(tm, 0, 1), 0);
    int32_t x = 0;
    for (int k = 0; k < 40; ++k) ASSERT_EQ(Tree_NextNodeNumber(tm, &x), 0);
    EXPECT_EQ(x, 40);
    ASSERT_EQ(Tree_InitDeterministicNodeNumbering(tm, 0, 4), 0);  // a = 41
    ASSERT_EQ(Tree_NextNodeNumber(tm, &x), 0);
    EXPECT_EQ(x, 41);
    ASSERT_EQ(Tree_NextNodeNumber(tm, &x), 0);
    EXPECT_EQ(x, 45);
    // Same index and count again changes nothing; another index moves the entry.
    ASSERT_EQ(Tree_InitDeterministicNodeNumbering(tm, 0, 4), 0);
    ASSERT_EQ(Tree_NextNodeNumber(tm, &x), 0);
    EXPECT_EQ(x, 49);
    ASSERT_EQ(Tree_InitDeterministicNodeNumbering(tm, 2, 4), 0);
    EXPECT_EQ(tm->numberingSlots[0].inUse, 0);
    ASSERT_EQ(Tree_NextNodeNumber(tm, &x), 0);
    EXPECT_EQ(x, 43);
    // Bad index or count.
    EXPECT_EQ(Tree_InitDeterministicNodeNumbering(tm, 4, 4), 1);
    EXPECT_EQ(Tree_InitDeterministicNodeNumbering(tm, -1, 4), 1);
}

TEST_F(Tree, ClearingRecreatesTheHeapAboveTenNodes) {
    for (int nodes : {10, 11}) {
        Tree_Node *r = root();
        for (int i = 1; i < nodes; ++i) node(r);
        void *data = nullptr;
        ASSERT_EQ(Tree_AllocNodeData(tm, r, &NODEDATA_BASIS, 8, &data), 0);
        ASSERT_EQ(Tree_AddActiveNode(tm, r), 0);
        TreeHeap *before = tm->heap;
        ASSERT_EQ(Tree_Reset(tm), 0);
        EXPECT_EQ(tm->heap != before, nodes > 10) << nodes;
        EXPECT_EQ(tm->nodeCount, 0);
        EXPECT_EQ(tm->nodesCreated, 0);
        EXPECT_EQ(tm->activeNodeCount, 0);
        EXPECT_EQ(tm->root, nullptr);
        EXPECT_EQ(tm->memBytes, static_cast<int64_t>(sizeof(TreeManager)));
        Tree_CheckConsistency(tm);
        EXPECT_EQ(root()->number, 1);  // numbering restarts
        ASSERT_EQ(Tree_Reset(tm), 0);
    }
}

TEST_F(Tree, TwoThreadsAskingForTheRootGetTheSameOne) {
    Tree_SetLocking(tm, 1);
    ASSERT_EQ(Tree_Reset(tm), 0);
    ASSERT_EQ(Tree_InitDeterministicNodeNumbering(tm, 0, 2), 0);
    Tree_Node *got[2] = {nullptr, nullptr};
    std::thread a([&]() {
        ASSERT_EQ(Tree_InitDeterministicNodeNumbering(tm, 1, 2), 0);
        ASSERT_EQ(Tree_GetRootNode(tm, &got[1]), 0);
    });
    ASSERT_EQ(Tree_GetRootNode(tm, &got[0]), 0);
    a.join();
    Tree_SetLocking(tm, 0);
    EXPECT_EQ(got[0], got[1]);
    EXPECT_EQ(tm->nodeCount, 1);
}

TEST_F(Tree, UnregisteredThreadGetsAnErrorNeverTheLargestNumber) {
    Tree_Node *r = root();
    std::thread other([&]() {
        Tree_Node *x = nullptr;
        EXPECT_EQ(Tree_CreateNode(tm, r, &x), 1);
        EXPECT_EQ(x, nullptr);
        int32_t n = 7;
        EXPECT_EQ(Tree_NextNodeNumber(tm, &n), 1);
        EXPECT_EQ(n, 7);
    });
    other.join();
    EXPECT_EQ(tm->nodeCount, 1);
    Tree_Node *found = nullptr;
    Tree_FindNodeByNumber(tm, 2147483647, &found);
    EXPECT_EQ(found, nullptr);
    // The slot the failed creation took went back: the next node reuses it.
    Tree_Node *c = node(r);
    EXPECT_EQ(c->number, 2);
    // Removing the table: no thread can number nodes any more.
    ASSERT_EQ(Tree_InitDeterministicNodeNumbering(tm, 0, 0), 0);
    Tree_Node *x = nullptr;
    EXPECT_EQ(Tree_CreateNode(tm, r, &x), 1);
}

// ---- rating order ----------------------------------------------------------------------------

std::vector<Tree_Node> numbered(std::initializer_list<int> numbers) {
    std::vector<Tree_Node> v(numbers.size());
    int i = 0;
    for (int n : numbers) {
        std::memset(&v[i], 0, sizeof(Tree_Node));
        v[i].number = n;
        v[i].depth = 1;
        ++i;
    }
    return v;
}

TEST_F(Tree, EqualRatingsFollowTheNumberTieBreak) {
    struct Case {
        std::vector<int> input, expected;
    } cases[] = {
        {{1, 2, 17, 64}, {64, 17, 1, 2}},
        {{2, 1, 64, 17}, {64, 17, 1, 2}},
        {{1, 2, 17, 65, 64, 1000, 1024}, {1024, 1000, 64, 65, 17, 1, 2}},
    };
    NodeRatingCriteria depth;
    Tree_MakeRatingCriteria(&depth, 1, &Tree_BuiltinCriteria[2]);
    for (const Case &c : cases) {
        std::vector<Tree_Node> nodes(c.input.size());
        std::vector<Tree_Node *> ptrs;
        for (size_t i = 0; i < c.input.size(); ++i) {
            std::memset(&nodes[i], 0, sizeof(Tree_Node));
            nodes[i].number = c.input[i];
            nodes[i].depth = 3;
            ptrs.push_back(&nodes[i]);
        }
        ASSERT_EQ(Tree_SortNodes(tm, static_cast<int>(ptrs.size()), ptrs.data(), &depth), 0);
        std::vector<int> got;
        for (Tree_Node *p : ptrs) got.push_back(p->number);
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(Tree, RatingComparisonToleranceAndObjectiveGrid) {
    auto nodes = numbered({5, 4});
    const double bounds[][2] = {{1.0000004, 1.0}, {-0.0000001, -0.000001}, {1.23456789, 1.234567},
                                {-0.0000005, -0.000001}};
    for (const auto &b : bounds) {
        std::memcpy(nodes[0].basicData, &b[0], sizeof(double));
        double r = 0;
        ASSERT_EQ(Tree_RateByObjective(tm, &nodes[0], prob, &r), 0);
        EXPECT_NEAR(r, b[1], 1e-12) << b[0];
    }
    // Tolerance 0.5 treats 1.0 and 1.4 as equal: the number tie-break decides.
    double one = 1.0, onefour = 1.4;
    std::memcpy(nodes[0].basicData, &one, sizeof one);
    std::memcpy(nodes[1].basicData, &onefour, sizeof onefour);
    NodeRatingCriteria obj;
    Tree_MakeRatingCriteria(&obj, 1, &Tree_BuiltinCriteria[3]);
    EXPECT_GT(Tree_CompareNodeRatings(tm, prob, &nodes[0], &nodes[1], &obj, 0.0), 0);  // lower rating first
    EXPECT_LT(Tree_CompareNodeRatings(tm, prob, &nodes[0], &nodes[1], &obj, 0.5), 0);  // tie: 4 before 5
    EXPECT_EQ(Tree_CompareNodeRatings(tm, prob, &nodes[0], &nodes[0], &obj, 0.0), 0);
}

TEST_F(Tree, SelectAndMergeHelpers) {
    auto nodes = numbered({1, 2, 3, 4, 5, 6, 7, 8});
    NodeRatingCriteria number;
    Tree_MakeRatingCriteria(&number, 1, &Tree_BuiltinCriteria[0]);
    std::vector<Tree_Node *> p;
    for (int i : {5, 2, 7, 0, 3, 6, 1, 4}) p.push_back(&nodes[i]);
    ASSERT_EQ(Tree_SelectTopNodes(tm, 8, p.data(), 7, &number), 0);
    EXPECT_EQ(p[7]->number, 8);
    ASSERT_EQ(Tree_SelectTopNodes(tm, 8, p.data(), 5, &number), 0);
    for (int i = 5; i < 8; ++i) EXPECT_GE(p[i]->number, 6);
    // Merge: a run below the array leaves it; a run above keeps the former top two first.
    std::vector<Tree_Node *> arr = {&nodes[3], &nodes[4], &nodes[5], &nodes[6], &nodes[7]};
    std::vector<Tree_Node *> low = {&nodes[0], &nodes[1]};
    ASSERT_EQ(Tree_MergeTopNodes(tm, 5, arr.data(), 2, low.data(), &number), 0);
    EXPECT_EQ(arr[0]->number, 4);
    auto more = numbered({20, 21, 22});
    std::vector<Tree_Node *> high = {&more[0], &more[1], &more[2]};
    ASSERT_EQ(Tree_MergeTopNodes(tm, 5, arr.data(), 3, high.data(), &number), 0);
    std::vector<int> got;
    for (Tree_Node *x : arr) got.push_back(x->number);
    EXPECT_EQ(got, (std::vector<int>{7, 8, 20, 21, 22}));
}

// ---- the active list layout -------------------------------------------------------------------

TEST_F(Tree, FirstNodeGoesToTheMiddleSlot) {
    Tree_Node *r = root();
    Tree_Node *a = node(r);
    ASSERT_EQ(Tree_AddActiveNode(tm, a), 0);
    EXPECT_EQ(a->activeSegment, 64);
    EXPECT_EQ(tm->firstUsedSegment, 64);
    EXPECT_EQ(tm->freeSlotsAbove, 63);
    EXPECT_EQ(tm->segmentFirst[64], a);
    EXPECT_EQ(Tree_AddActiveNode(tm, a), 1);  // already active: refused
    int was = -1;
    ASSERT_EQ(Tree_RemoveActiveNode(tm, a, &was), 0);
    EXPECT_EQ(was, 1);
    ASSERT_EQ(Tree_RemoveActiveNode(tm, a, &was), 0);
    EXPECT_EQ(was, 0);
    ASSERT_EQ(Tree_RemoveActiveNode(tm, a, nullptr), 0);
    Tree_CheckConsistency(tm);
}

struct ResegmentCase {
    int nodes;
    int slotsWith3, slotsWith2, slotsWith1;
};

class Resegment : public Tree, public testing::WithParamInterface<ResegmentCase> {};

TEST_P(Resegment, SpreadsNodesEvenly) {
    const ResegmentCase c = GetParam();
    Tree_Node *r = root();
    std::vector<Tree_Node *> nodes;
    // Insert with the list re-segmenting on its own disabled by a large trigger.
    ASSERT_EQ(QLVOsetintcontrol(prob, 8261, 100000), 0);
    for (int i = 0; i < c.nodes; ++i) nodes.push_back(node(r));
    for (Tree_Node *n : nodes) ASSERT_EQ(Tree_AddActiveNode(tm, n), 0);
    Tree_CheckConsistency(tm);
    std::vector<int> before;
    for (int s = 0; s < tm->segmentSlots; ++s) before.push_back(tm->segments[s].count);
    ASSERT_EQ(Tree_LockNode(tm, tm->activeListSentinel, TREELOCK_EXCLUSIVE), 0);
    ASSERT_EQ(Tree_ResegmentActiveList(tm), 0);
    ASSERT_EQ(Tree_UnlockNode(tm, tm->activeListSentinel, TREELOCK_EXCLUSIVE), 0);
    Tree_CheckConsistency(tm);
    if (c.nodes < tm->segmentSlots) {
        for (int s = 0; s < tm->segmentSlots; ++s) EXPECT_EQ(tm->segments[s].count, before[s]);
        return;
    }
    int n3 = 0, n2 = 0, n1 = 0;
    for (int s = 0; s < tm->segmentSlots; ++s) {
        const int k = tm->segments[s].count;
        n3 += k == 3;
        n2 += k == 2;
        n1 += k == 1;
        if (s < c.slotsWith3) {
            EXPECT_EQ(k, 3) << s;
        }
    }
    EXPECT_EQ(n3, c.slotsWith3);
    EXPECT_EQ(n2, c.slotsWith2);
    EXPECT_EQ(n1, c.slotsWith1);
    EXPECT_EQ(tm->segmentFirst[0], nullptr);
    EXPECT_EQ(tm->firstUsedSegment, 0);
    EXPECT_EQ(tm->freeSlotsAbove, 0);
    // A second run on a list already at its target sizes moves nothing.
    std::vector<std::vector<Tree_Node *>> layout;
    for (int s = 0; s < tm->segmentSlots; ++s)
        layout.emplace_back(tm->segments[s].nodes, tm->segments[s].nodes + tm->segments[s].count);
    ASSERT_EQ(Tree_ResegmentActiveList(tm), 0);
    for (int s = 0; s < tm->segmentSlots; ++s) {
        std::vector<Tree_Node *> now(tm->segments[s].nodes, tm->segments[s].nodes + tm->segments[s].count);
        std::sort(now.begin(), now.end());
        std::sort(layout[s].begin(), layout[s].end());
        EXPECT_EQ(now, layout[s]);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, Resegment,
                         testing::Values(ResegmentCase{127, 0, 0, 0}, ResegmentCase{128, 0, 0, 128},
                                         ResegmentCase{300, 44, 84, 0}));

TEST_F(Tree, SegmentCountChangesKeepEveryNode) {
    Tree_Node *r = root();
    for (int i = 0; i < 500; ++i) ASSERT_EQ(Tree_AddActiveNode(tm, node(r)), 0);
    Tree_CheckConsistency(tm);
    EXPECT_EQ(Tree_SetActiveListSegments(tm, 0), 1);
    EXPECT_EQ(Tree_SetActiveListSegments(tm, 1000001), 1);
    for (int n : {200, 7, 1, 64, 128}) {
        ASSERT_EQ(Tree_SetActiveListSegments(tm, n), 0) << n;
        EXPECT_EQ(Tree_GetActiveListSegments(tm), n);
        Tree_CheckConsistency(tm);
        int total = 0;
        for (int s = 0; s < tm->segmentSlots; ++s) total += tm->segments[s].count;
        EXPECT_EQ(total, 500);
    }
}

TEST_F(Tree, CriteriaChangeReordersTheList) {
    Tree_Node *r = root();
    std::vector<Tree_Node *> nodes;
    Tree_Node *parent = r;
    for (int i = 0; i < 300; ++i) {
        Tree_Node *n = node(i % 3 == 0 ? r : parent);
        if (i % 7 == 0) parent = n;
        nodes.push_back(n);
    }
    for (Tree_Node *n : nodes) ASSERT_EQ(Tree_AddActiveNode(tm, n), 0);
    NodeRatingCriteria depth;
    Tree_MakeRatingCriteria(&depth, 2, &Tree_BuiltinCriteria[2], &Tree_BuiltinCriteria[0]);
    ASSERT_EQ(Tree_SetActiveListCriteria(tm, &depth), 0);
    Tree_CheckConsistency(tm);
    Tree_Node *best = nullptr;
    ASSERT_EQ(Tree_GetBestActiveNode(tm, &depth, TREELOCK_SHARED, &best), 0);
    for (Tree_Node *n : nodes) EXPECT_LE(n->depth, best->depth);
    ASSERT_EQ(Tree_UnlockNode(tm, best, TREELOCK_SHARED), 0);
    ASSERT_EQ(Tree_ActiveRatingsChanged(tm, &Tree_BuiltinCriteria[2]), 0);
    Tree_CheckConsistency(tm);
}

// ---- lock conflicts ---------------------------------------------------------------------------

// Another thread holds `held` on one of A's relatives; does a request of
// `request` on A conflict?  Rows: where the other lock is.
struct ConflictCase {
    const char *where;  // "self", "ancestor", "descendant"
    int held, request;
    bool conflict;
};

std::vector<ConflictCase> conflict_table() {
    std::vector<ConflictCase> t;
    for (int L = 1; L <= 4; ++L)
        for (int R = 1; R <= 4; ++R) {
            const bool xl = L == 2 || L == 4, xr = R == 2 || R == 4;
            t.push_back({"self", L, R, xl || xr});
            t.push_back({"ancestor", L, R, L == 4 || (L == 3 && xr)});
            t.push_back({"descendant", L, R, R == 4 || (R == 3 && xl)});
        }
    return t;
}

// A thread that takes a lock, holds it until told, then releases it.
class Holder {
  public:
    Holder(TreeManager *tm, Tree_Node *n, int kind) : t_([this, tm, n, kind]() {
        EXPECT_EQ(Tree_LockNode(tm, n, kind), 0);
        {
            std::unique_lock<std::mutex> g(m_);
            taken_ = true;
            cv_.notify_all();
            cv_.wait(g, [&] { return release_; });
        }
        EXPECT_EQ(Tree_UnlockNode(tm, n, kind), 0);
    }) {
        std::unique_lock<std::mutex> g(m_);
        cv_.wait(g, [&] { return taken_; });
    }
    ~Holder() {
        {
            std::lock_guard<std::mutex> g(m_);
            release_ = true;
            cv_.notify_all();
        }
        t_.join();
    }

  private:
    std::mutex m_;
    std::condition_variable cv_;
    bool taken_ = false, release_ = false;
    std::thread t_;
};

TEST_F(Tree, LockConflictTable) {
    Tree_Node *R = root();
    Tree_Node *A = node(R);
    Tree_Node *A1 = node(A);
    Tree_SetLocking(tm, 1);
    for (const ConflictCase &c : conflict_table()) {
        Tree_Node *at = std::string(c.where) == "self" ? A : std::string(c.where) == "ancestor" ? R : A1;
        Holder h(tm, at, c.held);
        int acquired = -1;
        ASSERT_EQ(Tree_TryLockNode(tm, A, c.request, &acquired), 0);
        EXPECT_EQ(acquired, c.conflict ? 0 : 1) << c.where << " held " << c.held << " request " << c.request;
        if (acquired) {
            ASSERT_EQ(Tree_UnlockNode(tm, A, c.request), 0);
        }
    }
    Tree_SetLocking(tm, 0);
}

TEST_F(Tree, ReleasingAnUnheldLockIsRefused) {
    Tree_Node *R = root();
    Tree_Node *A = node(R);
    Tree_SetLocking(tm, 1);
    EXPECT_EQ(Tree_UnlockNode(tm, A, TREELOCK_SHARED), 1);
    ASSERT_EQ(Tree_LockNode(tm, A, TREELOCK_SHARED), 0);
    EXPECT_EQ(Tree_UnlockNode(tm, A, TREELOCK_EXCLUSIVE), 1);  // wrong kind
    // A collection with one held and one unheld lock releases nothing.
    Tree_Node *both[2] = {A, R};
    EXPECT_EQ(Tree_UnlockNodes(tm, 2, both, TREELOCK_SHARED, -1), 1);
    EXPECT_EQ(zq_TreeLocks_CheckLockCounts(tm, A, 0, 1, 1, 0), 0);
    // Another thread cannot release this thread's lock.
    std::thread([&]() { EXPECT_EQ(Tree_UnlockNode(tm, A, TREELOCK_SHARED), 1); }).join();
    EXPECT_EQ(Tree_UnlockNode(tm, A, TREELOCK_SHARED), 0);
    EXPECT_EQ(Tree_UnlockNode(tm, A, TREELOCK_SHARED), 1);
    EXPECT_EQ(Tree_UnlockNodeAndAncestors(tm, A, R, TREELOCK_SHARED), 1);
    EXPECT_EQ(Tree_MoveLockToAncestor(tm, A, R, TREELOCK_SHARED), 1);
    // Bad kinds and null nodes in a collection are refused before anything happens.
    EXPECT_EQ(Tree_LockNode(tm, A, 5), 1);
    EXPECT_EQ(Tree_LockNode(tm, A, 0), 1);
    Tree_SetLocking(tm, 0);
}

TEST_F(Tree, FailedRecordAllocationUndoesTheWholeRequest) {
    Tree_Node *R = root();
    Tree_Node *A = node(R);
    Tree_Node *B = node(A);
    Tree_Node *req[2] = {A, B};
    // Records needed in order: A's own, R's subtree, B's own, A's subtree.
    for (int failAt = 1; failAt <= 4; ++failAt) {
        TreeLocks_FailRecordAllocation(failAt);
        EXPECT_EQ(Tree_LockNodes(tm, 2, req, TREELOCK_EXCLUSIVE, -1), 1) << failAt;
        TreeLocks_FailRecordAllocation(0);
        for (Tree_Node *n : {R, A, B}) {
            EXPECT_EQ(n->ownLocks, nullptr) << failAt;
            EXPECT_EQ(n->subtreeLocks, nullptr) << failAt;
        }
    }
    TreeLocks_FailRecordAllocation(5);
    EXPECT_EQ(Tree_LockNodes(tm, 2, req, TREELOCK_EXCLUSIVE, -1), 0);
    TreeLocks_FailRecordAllocation(0);
    EXPECT_EQ(R->subtreeLocks->counts[1], 2);
    EXPECT_EQ(A->subtreeLocks->counts[1], 1);
    ASSERT_EQ(Tree_UnlockNodes(tm, 2, req, TREELOCK_EXCLUSIVE, -1), 0);
    EXPECT_EQ(R->subtreeLocks, nullptr);
    // A path lock that cannot get its records holds nothing afterwards.
    TreeLocks_FailRecordAllocation(3);
    EXPECT_EQ(Tree_LockNodeAndAncestors(tm, B, R, TREELOCK_SHARED, nullptr), 1);
    TreeLocks_FailRecordAllocation(0);
    for (Tree_Node *n : {R, A, B}) EXPECT_EQ(n->ownLocks, nullptr);
    for (Tree_Node *n : {R, A, B}) EXPECT_EQ(n->subtreeLocks, nullptr);
}

TEST_F(Tree, WaitThatWouldCloseACycleIsRefused) {
    Tree_Node *R = root();
    Tree_Node *A = node(R), *B = node(R);
    Tree_SetLocking(tm, 1);
    std::atomic<int> phase{0};
    std::atomic<int> otherResult{-1};
    ASSERT_EQ(Tree_LockNode(tm, A, TREELOCK_EXCLUSIVE), 0);
    std::thread other([&]() {
        EXPECT_EQ(Tree_LockNode(tm, B, TREELOCK_EXCLUSIVE), 0);
        phase = 1;
        otherResult = Tree_LockNode(tm, A, TREELOCK_EXCLUSIVE);  // waits for this thread
        if (otherResult == 0) Tree_UnlockNode(tm, A, TREELOCK_EXCLUSIVE);
        Tree_UnlockNode(tm, B, TREELOCK_EXCLUSIVE);
    });
    while (phase == 0) std::this_thread::yield();
    // Wait until the other thread is registered as a waiter.
    for (;;) {
        zq_ThreadSync01_Sglt_Mutex_Lock01(tm->lm.mutex, "test", __LINE__);
        const int w = tm->lm.waiterCount;
        zq_ThreadSync01_Sglt_Mutex_Unlock(tm->lm.mutex, "test", __LINE__);
        if (w > 0) break;
        std::this_thread::yield();
    }
    const long before = zq_Messaging_RaisedCount(401);
    EXPECT_EQ(Tree_LockNode(tm, B, TREELOCK_EXCLUSIVE), 1);  // would wait for a thread that waits for us
    EXPECT_EQ(zq_Messaging_RaisedCount(401), before + 1);
    ASSERT_EQ(Tree_UnlockNode(tm, A, TREELOCK_EXCLUSIVE), 0);
    other.join();
    EXPECT_EQ(otherResult, 0);
    Tree_SetLocking(tm, 0);
}

// ---- node handles and data -------------------------------------------------------------------------

TEST_F(Tree, NodeHandlesAreValidated) {
    Tree_Node *r = root();
    Tree_Node *a = node(r);
    EXPECT_EQ(Tree_ValidateNode(tm, a), 0);
    EXPECT_EQ(Tree_ValidateNode(tm, nullptr), 1);
    EXPECT_EQ(Tree_ValidateNode(tm, tm->activeListSentinel), 1);
    Tree_Node outside{};
    outside.flags = kTreeSlotNode;
    EXPECT_EQ(Tree_ValidateNode(tm, &outside), 1);
    EXPECT_EQ(Tree_ValidateNode(tm, reinterpret_cast<Tree_Node *>(reinterpret_cast<char *>(a) + 8)), 1);
    TreeManager *other = Tree_Create(prob);
    Tree_Node *otherRoot = nullptr;
    ASSERT_EQ(Tree_GetRootNode(other, &otherRoot), 0);
    EXPECT_EQ(Tree_ValidateNode(tm, otherRoot), 1);
    Tree_Destroy(other);
    ASSERT_EQ(Tree_DeleteNode(tm, a, 0, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(Tree_ValidateNode(tm, a), 1);  // freed slot
    // Type codes.
    EXPECT_EQ(Tree_FindNodeDataType(1060), &NODEDATA_BASIS);
    EXPECT_EQ(Tree_FindNodeDataType(1061), nullptr);
    EXPECT_EQ(Tree_FindNodeDataType(0), nullptr);
    NodeDataType fake = NODEDATA_BASIS;
    void *data = nullptr;
    EXPECT_EQ(Tree_AllocNodeData(tm, r, &fake, 4, &data), 1);
    // A node with children is not deleted on its own.
    Tree_Node *b = node(r);
    node(b);
    EXPECT_EQ(Tree_DeleteNode(tm, b, 0, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(Tree_SlotState(b), kTreeSlotNode);
    Tree_CheckConsistency(tm);
}

TEST_F(Tree, NodeDataCountsAndAccounting) {
    Tree_Node *r = root();
    const int64_t start = tm->memBytes;
    void *data = nullptr;
    int count = -1;
    struct Case {
        const NodeDataType *type;
        int alloc, expectCount;
        int64_t expectBytes;
    } cases[] = {
        {&NODEDATA_BASIC, 5, 1, 0},       {&NODEDATA_CUT_STATS, 1, 1, 48},  {&NODEDATA_CUT_STATS, 1, 1, 48},
        {&NODEDATA_CUT_STATS, 7, 1, 48},  {&NODEDATA_BASIS, 10, 10, 88},    {&NODEDATA_BASIS, 4, 4, 64},
        {&NODEDATA_SLPPOOL, 3, 3, 88},    {&NODEDATA_BASIS, 0, 0, 72},      {&NODEDATA_CUT_STATS, 0, 0, 24},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(Tree_AllocNodeData(tm, r, c.type, c.alloc, &data), 0) << c.type->name;
        ASSERT_EQ(Tree_GetNodeData(tm, r, c.type, &count, &data), 0);
        EXPECT_EQ(count, c.expectCount) << c.type->name << " " << c.alloc;
        EXPECT_EQ(tm->memBytes - start, c.expectBytes) << c.type->name << " " << c.alloc;
    }
    EXPECT_EQ(Tree_GetNodeData(tm, r, &NODEDATA_BASIC, &count, &data), 0);
    EXPECT_EQ(data, r->basicData);
    // Resizing keeps the leading elements.
    int *basis = nullptr;
    ASSERT_EQ(Tree_AllocNodeData(tm, r, &NODEDATA_BASIS, 10, reinterpret_cast<void **>(&basis)), 0);
    for (int i = 0; i < 10; ++i) basis[i] = i * i;
    ASSERT_EQ(Tree_AllocNodeData(tm, r, &NODEDATA_BASIS, 4, reinterpret_cast<void **>(&basis)), 0);
    EXPECT_EQ(basis[3], 9);
    ASSERT_EQ(Tree_FreeNodeData(tm, r, &NODEDATA_BASIS), 0);
    ASSERT_EQ(Tree_FreeNodeData(tm, r, &NODEDATA_SLPPOOL), 0);
    ASSERT_EQ(Tree_FreeNodeData(tm, r, &NODEDATA_BASIC), 0);
    EXPECT_EQ(tm->memBytes, start);
    const int32_t src[3] = {7, 8, 9};
    ASSERT_EQ(Tree_SetNodeData(tm, r, &NODEDATA_CONFLICTS, 3, src), 0);
    ASSERT_EQ(Tree_GetNodeData(tm, r, &NODEDATA_CONFLICTS, &count, &data), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(static_cast<int32_t *>(data)[2], 9);
    Tree_CheckConsistency(tm);
    // Over the memory limit the (not yet built) memory saving fails the allocation visibly.
    tm->memoryLimit = 1;
    const long before = zq_Messaging_RaisedCount(400);
    EXPECT_EQ(Tree_AllocNodeData(tm, r, &NODEDATA_BASIS, 4, &data), 1);
    EXPECT_GT(zq_Messaging_RaisedCount(400), before);
    tm->memoryLimit = kTreeDefaultMemoryLimit;
}

TEST_F(Tree, SaveRecordsRoundTripAndBadCountsStop) {
    char dir[] = "/tmp/qlvo_tree_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/items.bin";
    Tree_Node *r = root();
    Tree_Node *a = node(r);
    const int32_t basis[3] = {4, 5, 6};
    ASSERT_EQ(Tree_SetNodeData(tm, r, &NODEDATA_BASIS, 3, basis), 0);
    int ch = -1;
    ASSERT_EQ(kern_wf_open(prob, path.c_str(), &ch, 0, 1), 0);
    int32_t errors = 0;
    for (int i = 0; i < kTreeNodeDataTypes; ++i)
        ASSERT_EQ(NodeDataTypeTable[i]->save(tm, r, NodeDataTypeTable[i], ch, &errors), 0);
    EXPECT_EQ(errors, 0);
    // A record with an impossible count follows.
    const int32_t huge = 0x7fffffff;
    ASSERT_EQ(kern_wf_write(prob, ch, &huge, sizeof huge), 0);
    ASSERT_EQ(kern_wf_close(prob, ch), 0);
    ASSERT_EQ(kern_wf_open(prob, path.c_str(), &ch, 1, 0), 0);
    for (int i = 0; i < kTreeNodeDataTypes; ++i)
        ASSERT_EQ(NodeDataTypeTable[i]->restore(tm, a, NodeDataTypeTable[i], ch, &errors), 0);
    EXPECT_EQ(errors, 0);
    int count = 0;
    void *data = nullptr;
    ASSERT_EQ(Tree_GetNodeData(tm, a, &NODEDATA_BASIS, &count, &data), 0);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(static_cast<int32_t *>(data)[1], 5);
    ASSERT_EQ(Tree_GetNodeData(tm, a, &NODEDATA_CUT_STATS, &count, &data), 0);
    EXPECT_EQ(count, 0);
    const int64_t mem = tm->memBytes;
    EXPECT_EQ(NODEDATA_BASIS.restore(tm, a, &NODEDATA_BASIS, ch, &errors), 1);  // the huge count
    EXPECT_NE(errors, 0);
    EXPECT_EQ(tm->memBytes, mem);
    errors = 0;
    EXPECT_EQ(NODEDATA_BASIS.restore(tm, a, &NODEDATA_BASIS, ch, &errors), 1);  // end of file
    EXPECT_NE(errors, 0);
    kern_wf_close(prob, ch);
    std::remove(path.c_str());
    rmdir(dir);
}

// ---- tree heap and vectors ----------------------------------------------------------------------

TEST_F(Tree, HeapFlagsAndVectorGrowth) {
    void *b = reinterpret_cast<void *>(1);
    EXPECT_EQ(Tree_HeapAlloc(tm, &b, 0, 0), 0);
    EXPECT_EQ(b, nullptr);
    const long before = zq_Messaging_RaisedCount(400);
    TreeHeap_FailNextAllocations(tm->heap, 1);
    EXPECT_EQ(Tree_HeapAlloc(tm, &b, 16, TREEMEM_QUIET), 1);
    EXPECT_EQ(zq_Messaging_RaisedCount(400), before);
    TreeHeap_FailNextAllocations(tm->heap, 1);
    EXPECT_EQ(Tree_HeapAlloc(tm, &b, 16, 0), 1);
    EXPECT_EQ(zq_Messaging_RaisedCount(400), before + 1);
    ASSERT_EQ(Tree_HeapAlloc(tm, &b, 16, 0), 0);
    EXPECT_EQ(Tree_HeapRealloc(tm, &b, 0, 0), 0);
    EXPECT_EQ(b, nullptr);
    int mode = 0;
    EXPECT_EQ(Tree_GetHeapCompatibility(tm->heap, &mode), 0);
    EXPECT_EQ(mode, 2);

    struct {
        int from, to, expect;
    } reserves[] = {{0, 1, 32}, {32, 100, 128}, {32, 64, 64}};
    for (const auto &c : reserves) {
        Tree_NodeVector v;
        Tree_NodeVector_Init(&v, tm);
        if (c.from) {
            ASSERT_EQ(Tree_NodeVector_Reserve(&v, c.from, 0), 0);
        }
        ASSERT_EQ(Tree_NodeVector_Reserve(&v, c.to, 0), 0);
        EXPECT_EQ(v.capacity, c.expect);
        Tree_NodeVector_Free(&v);
    }
    Tree_NodeVector v;
    Tree_NodeVector_Init(&v, tm);
    std::vector<Tree_Node> fake(130);
    for (int i = 0; i < 33; ++i) ASSERT_EQ(Tree_NodeVector_Append(&v, &fake[i]), 0);
    EXPECT_EQ(v.capacity, 64);
    for (int i = 33; i < 128; ++i) ASSERT_EQ(Tree_NodeVector_Append(&v, &fake[i]), 0);
    EXPECT_EQ(v.capacity, 128);
    while (v.count > 64) Tree_NodeVector_Pop(&v);
    EXPECT_EQ(v.capacity, 128);
    Tree_NodeVector_RemoveAt(&v, 0);
    EXPECT_EQ(v.count, 63);
    EXPECT_EQ(v.capacity, 64);
    while (v.count > 1) Tree_NodeVector_Pop(&v);
    EXPECT_EQ(v.capacity, 64);
    EXPECT_EQ(Tree_NodeVector_Insert(&v, 0, &fake[129]), 0);
    EXPECT_EQ(Tree_NodeVector_Find(&v, &fake[129]), 0);
    EXPECT_EQ(Tree_NodeVector_Remove(&v, &fake[129]), 0);
    EXPECT_EQ(Tree_NodeVector_Remove(&v, &fake[129]), -1);
    Tree_NodeVector_ShrinkToFit(&v);
    EXPECT_EQ(v.capacity, 1);
    Tree_NodeVector_Free(&v);
}

TEST_F(Tree, MemorySavingRetryAndTheDeferredCheck) {
    // An allocation that fails, runs memory saving and then succeeds raises nothing.
    fake_saver::mode = 1;
    fake_saver::shortage = tm->heap;
    const long before400 = zq_Messaging_RaisedCount(400);
    void *b = nullptr;
    TreeHeap_FailNextAllocations(tm->heap, 1);
    EXPECT_EQ(Tree_HeapAlloc(tm, &b, 64, TREEMEM_SAVE_MEMORY), 0);
    EXPECT_EQ(zq_Messaging_RaisedCount(400), before400);
    Tree_HeapFree(tm, b);
    fake_saver::shortage = nullptr;
    // Saving that cannot get under the limit gives up until a live node's lock is released.
    Tree_Node *r = root();
    Tree_Node *a = node(r);
    tm->memoryLimit = 1;
    ASSERT_EQ(QLVOsetdblcontrol(prob, 7105, 0.0), 0);  // no relaxation
    const long before739 = zq_Messaging_RaisedCount(739);
    fake_saver::calls = 0;
    EXPECT_EQ(Tree_CheckMemoryLimit(tm), 0);
    EXPECT_EQ(fake_saver::calls, 1);
    EXPECT_EQ(tm->memorySavingAbandoned, 1);
    EXPECT_EQ(zq_Messaging_RaisedCount(739), before739 + 1);
    EXPECT_EQ(Tree_CheckMemoryLimit(tm), 0);
    EXPECT_EQ(fake_saver::calls, 1);  // abandoned: no new attempt
    ASSERT_EQ(Tree_LockNode(tm, a, TREELOCK_SHARED), 0);
    ASSERT_EQ(Tree_UnlockNode(tm, a, TREELOCK_SHARED), 0);  // the deferred check runs
    EXPECT_EQ(fake_saver::calls, 2);
    EXPECT_EQ(zq_Messaging_RaisedCount(739), before739 + 1);  // warned once per excursion
    // With relaxation the limit is raised above the usage (message 801).
    ASSERT_EQ(QLVOsetdblcontrol(prob, 7105, 0.5), 0);
    ASSERT_EQ(QLVOsetdblcontrol(prob, 7104, 0.0), 0);
    tm->memorySavingAbandoned = 0;
    const long before801 = zq_Messaging_RaisedCount(801);
    EXPECT_EQ(Tree_CheckMemoryLimit(tm), 0);
    EXPECT_EQ(zq_Messaging_RaisedCount(801), before801 + 1);
    EXPECT_GE(tm->memoryLimit, tm->memBytes + (1 << 20));
    EXPECT_EQ(tm->memorySavingAbandoned, 0);
    fake_saver::mode = 0;
    tm->memoryLimit = kTreeDefaultMemoryLimit;
    while (zq_TreeLocks_RemoveUnlockedCallback(tm, Tree_DeferredMemoryCheck, nullptr)) {
    }
}

TEST_F(Tree, CollectionsFromArraysAndStatistics) {
    Tree_Node *p[6];
    std::vector<Tree_Node> fake(6);
    for (int i = 0; i < 6; ++i) p[i] = &fake[i];
    const TreeLockBucket further[] = {{2, p + 1, 1}, {0, p, 2}, {1, p + 3, 3}, {1, p + 4, 4}, {1, p + 5, 2}, {-1, nullptr, 0}};
    zq_TreeLockInstructions c;
    ASSERT_EQ(Tree_LockInstructions_FromArray(&c, 1, p, 2, further), 0);
    EXPECT_EQ(zq_TreeLockInstructions_IsUsed(&c), 1);
    EXPECT_EQ(zq_TreeLockInstructions_Size(&c), static_cast<int64_t>(2 * sizeof(zq_TreeLockInstructions)));
    zq_TreeLockIterator it;
    zq_TreeLockInstructions_Begin(&it, &c);
    Tree_Node *n;
    int k;
    std::vector<std::pair<Tree_Node *, int>> got;
    while (zq_TreeLockInstructions_Next(&it, &n, &k)) got.emplace_back(n, k);
    EXPECT_EQ(got, (std::vector<std::pair<Tree_Node *, int>>{{p[0], 2}, {p[1], 1}, {p[2], 1}, {p[3], 3}, {p[4], 4}, {p[5], 2}}));
    EXPECT_EQ(zq_TreeLockInstructions_Reset(&c), 0);
    EXPECT_EQ(zq_TreeLockInstructions_IsUsed(&c), 0);
    // The memory summary of a small tree is one line; the report of a new tree has no active section.
    const long before741 = zq_Messaging_RaisedCount(741), before742 = zq_Messaging_RaisedCount(742);
    EXPECT_EQ(Tree_PrintMemorySummary(tm), 0);
    EXPECT_EQ(zq_Messaging_RaisedCount(741), before741 + 1);
    EXPECT_EQ(zq_Messaging_RaisedCount(742), before742);
    zq_String text{};
    NodeRatingCriteria two;
    Tree_MakeRatingCriteria(&two, 2, &Tree_BuiltinCriteria[1], &Tree_BuiltinCriteria[2]);
    ASSERT_EQ(Tree_CriteriaText(&two, &text), 0);
    EXPECT_STREQ(text.text, "NodeNumber,NodeDepth; (Requires node locks)");
    zq_String_Free(&text);
    ASSERT_EQ(Tree_CriteriaText(&tm->defaultCriteria, &text), 0);
    EXPECT_STREQ(text.text, "NodeNumber");
    zq_String_Free(&text);
    const long before845 = zq_Messaging_RaisedCount(845);
    Tree_PrintStatistics(tm);
    EXPECT_GT(zq_Messaging_RaisedCount(845), before845 + 20);
}

using TreeDeath = Tree;

TEST_F(TreeDeath, BrokenInvariantsEndTheCheck) {
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    Tree_Node *r = root();
    std::vector<Tree_Node *> nodes;
    for (int i = 0; i < 20; ++i) {
        nodes.push_back(node(r));
        ASSERT_EQ(Tree_AddActiveNode(tm, nodes.back()), 0);
    }
    NodeRatingCriteria depth;
    Tree_MakeRatingCriteria(&depth, 1, &Tree_BuiltinCriteria[2]);
    Tree_Node *best = nullptr;
    ASSERT_EQ(Tree_GetBestActiveNode(tm, &depth, TREELOCK_SHARED, &best), 0);
    ASSERT_EQ(Tree_UnlockNode(tm, best, TREELOCK_SHARED), 0);
    Tree_CheckConsistency(tm);
    EXPECT_DEATH(
        {
            BestActiveNodesList *l = tm->bestLists;
            l->nodes[l->count - 1] = l->nodes[0];  // the best node is missing from the list
            --l->count;
            Tree_CheckActiveList(tm);
        },
        "better than worse node in best list, but is not in best list");
    EXPECT_DEATH(
        {
            tm->freeSlotsAbove = tm->segmentSlots - tm->firstUsedSegment;
            Tree_CheckActiveList(tm);
        },
        "Assertion failed");
    EXPECT_DEATH(
        {
            nodes[3]->depth = 9;
            Tree_CheckConsistency(tm);
        },
        "Assertion failed");
}

int by_address(Tree_Node *a, Tree_Node *b, void *user, int *stop) {
    int *calls = static_cast<int *>(user);
    if (calls[1] && ++calls[0] == calls[1]) *stop = 1;
    return a < b ? 1 : (a > b ? -1 : 0);
}

TEST_F(Tree, VectorSortAndItsFallback) {
    std::vector<Tree_Node> fake(50);
    std::mt19937 rng(7);
    for (int stopAt : {0, 20}) {
        Tree_NodeVector v;
        Tree_NodeVector_Init(&v, tm);
        for (Tree_Node &n : fake) Tree_NodeVector_Append(&v, &n);
        std::shuffle(v.nodes, v.nodes + v.count, rng);
        int calls[2] = {0, stopAt};
        EXPECT_EQ(Tree_NodeVector_Sort(&v, by_address, calls), 0);
        EXPECT_TRUE(std::is_sorted(v.nodes, v.nodes + v.count));
        Tree_NodeVector_Free(&v);
    }
}

// ---- randomised stress of the active list against a reference ordering ----------------------------

// Ascending key of the rating order: ratings, then larger (n >> 6) % 64 first,
// smaller n % 16 first, larger number first.
struct RefKey {
    std::vector<double> ratings;
    int negK1, k2, negNumber;
    bool operator<(const RefKey &o) const {
        return std::tie(ratings, negK1, k2, negNumber) < std::tie(o.ratings, o.negK1, o.k2, o.negNumber);
    }
};

RefKey ref_key(TreeManager *tm, Tree_Node *n, const NodeRatingCriteria &c) {
    RefKey k;
    for (int i = 0; i < c.count; ++i) {
        double r = 0;
        c.entries[i].rate(tm, n, nullptr, &r);
        k.ratings.push_back(r);
    }
    k.negK1 = -((n->number >> 6) % 64);
    k.k2 = n->number % 16;
    k.negNumber = -n->number;
    return k;
}

TEST_F(Tree, StressAgainstAReferenceOrderingWithSeveralThreads) {
    constexpr int kThreads = 4;
    constexpr int kSteps = 1500;
    root();
    ASSERT_EQ(Tree_Reset(tm), 0);
    Tree_SetLocking(tm, 1);
    ASSERT_EQ(QLVOsetintcontrol(prob, 8259, 32), 0);  // small best lists: offers drop entries
    NodeRatingCriteria byNumber, byDepth, byBound;
    Tree_MakeRatingCriteria(&byNumber, 1, &Tree_BuiltinCriteria[0]);
    Tree_MakeRatingCriteria(&byDepth, 1, &Tree_BuiltinCriteria[2]);
    Tree_MakeRatingCriteria(&byBound, 2, &Tree_BuiltinCriteria[3], &Tree_BuiltinCriteria[2]);
    const NodeRatingCriteria *criteria[] = {&byNumber, &byDepth, &byBound};
    std::set<Tree_Node *> active;  // the reference, changed only under activeListSentinel
    std::atomic<int> failures{0};
    auto worker = [&](int index) {
        ASSERT_EQ(Tree_InitDeterministicNodeNumbering(tm, index, kThreads), 0);
        std::mt19937 rng(1000 + index);
        Tree_Node *root = nullptr;
        ASSERT_EQ(Tree_GetRootNode(tm, &root), 0);
        std::vector<Tree_Node *> mine;  // nodes this thread created and has not deleted
        for (int step = 0; step < kSteps; ++step) {
            const int what = static_cast<int>(rng() % 10);
            const NodeRatingCriteria *c = criteria[rng() % 3];
            if (what < 5) {
                Tree_Node *parent = mine.empty() || rng() % 4 == 0 ? root : mine[rng() % mine.size()];
                Tree_Node *n = nullptr;
                // Children are linked under the parent's exclusive lock.
                ASSERT_EQ(Tree_LockNode(tm, parent, TREELOCK_EXCLUSIVE), 0);
                ASSERT_EQ(Tree_CreateNode(tm, parent, &n), 0);
                ASSERT_EQ(Tree_UnlockNode(tm, parent, TREELOCK_EXCLUSIVE), 0);
                const double bound = static_cast<double>(rng() % 20);  // many ties
                std::memcpy(n->basicData, &bound, sizeof bound);
                ASSERT_EQ(Tree_LockNode(tm, tm->activeListSentinel, TREELOCK_EXCLUSIVE), 0);
                ASSERT_EQ(Tree_AddActiveNode(tm, n), 0);
                active.insert(n);
                ASSERT_EQ(Tree_UnlockNode(tm, tm->activeListSentinel, TREELOCK_EXCLUSIVE), 0);
                mine.push_back(n);
            } else if (what < 8) {
                ASSERT_EQ(Tree_LockNode(tm, tm->activeListSentinel, TREELOCK_EXCLUSIVE), 0);
                Tree_Node *expect = nullptr;
                RefKey best;
                for (Tree_Node *x : active) {
                    RefKey k = ref_key(tm, x, *c);
                    if (!expect || best < k) {
                        expect = x;
                        best = k;
                    }
                }
                Tree_Node *got = nullptr;
                ASSERT_EQ(Tree_PopBestActiveNode(tm, c, TREELOCK_SHARED, &got), 0);
                if (got != expect) ++failures;
                if (got) {
                    active.erase(got);
                    ASSERT_EQ(Tree_UnlockNode(tm, got, TREELOCK_SHARED), 0);
                }
                ASSERT_EQ(Tree_UnlockNode(tm, tm->activeListSentinel, TREELOCK_EXCLUSIVE), 0);
            } else if (what == 8) {
                // Threshold selection under depth.
                ASSERT_EQ(Tree_LockNode(tm, tm->activeListSentinel, TREELOCK_EXCLUSIVE), 0);
                const double x = 2 + static_cast<double>(rng() % 6);
                std::set<Tree_Node *> expect;
                for (Tree_Node *n : active)
                    if (n->depth >= x) expect.insert(n);
                Tree_NodeVector v;
                Tree_NodeVector_Init(&v, tm);
                ASSERT_EQ(Tree_SelectActiveNodes(tm, &Tree_BuiltinCriteria[2], x, TREELOCK_SHARED, &v), 0);
                std::set<Tree_Node *> got(v.nodes, v.nodes + v.count);
                if (got != expect || static_cast<int>(got.size()) != v.count) ++failures;
                ASSERT_EQ(Tree_UnlockNodeVector(tm, &v, TREELOCK_SHARED), 0);
                Tree_NodeVector_Free(&v);
                ASSERT_EQ(Tree_UnlockNode(tm, tm->activeListSentinel, TREELOCK_EXCLUSIVE), 0);
            } else {
                // Remove one of this thread's nodes that is still active.
                ASSERT_EQ(Tree_LockNode(tm, tm->activeListSentinel, TREELOCK_EXCLUSIVE), 0);
                for (Tree_Node *n : mine)
                    if (active.count(n)) {
                        int was = 0;
                        ASSERT_EQ(Tree_RemoveActiveNode(tm, n, &was), 0);
                        if (was != 1) ++failures;
                        active.erase(n);
                        break;
                    }
                ASSERT_EQ(Tree_UnlockNode(tm, tm->activeListSentinel, TREELOCK_EXCLUSIVE), 0);
            }
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) threads.emplace_back(worker, i);
    for (std::thread &t : threads) t.join();
    Tree_SetLocking(tm, 0);
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(tm->activeNodeCount, static_cast<int>(active.size()));
    Tree_CheckConsistency(tm);
}

}  // namespace

// Tests of the ordered lists (AA trees over double and int keys): the worked
// cases, growth, the AA invariants after random inserts and deletes checked
// against std::multimap (insertion order among equal keys), and the toolkit
// self-test with its printed verdicts.
#include "ds/orderedlist.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "ds/lnptools_selftest.h"
#include "callback/cbkinds.h"
#include "ds/offset_array.h"
#include "qlvo.h"

namespace {

std::vector<double> Walk(const zq_dOrderedList *l, bool forward) {
    std::vector<double> v;
    for (unsigned u = forward ? zq_dOrderedList_First(l) : zq_dOrderedList_Last(l); u;
         u = forward ? zq_dOrderedList_Next(l, u) : zq_dOrderedList_Prev(l, u))
        v.push_back(l->nodes[u].key);
    return v;
}

// Checks the AA invariants and parent links below t; returns the node count.
template <class K>
int CheckAA(const zq_OrderedList<K> *l, unsigned t, unsigned parent) {
    if (!t) return 0;
    const auto &x = l->nodes[t];
    EXPECT_EQ(x.parent, parent);
    const unsigned lv = x.level;
    EXPECT_GE(lv, 1u);
    if (x.left) {
        EXPECT_EQ(l->nodes[x.left].level + 1, lv);
    }
    if (x.right) {
        EXPECT_TRUE(l->nodes[x.right].level == lv || l->nodes[x.right].level + 1 == lv);
        if (l->nodes[x.right].right) {
            EXPECT_LT(l->nodes[l->nodes[x.right].right].level, lv);
        }
    }
    if (lv > 1) {
        EXPECT_TRUE(x.left && x.right);
    } else {
        EXPECT_EQ(x.left, 0u);
    }
    return 1 + CheckAA(l, x.left, t) + CheckAA(l, x.right, t);
}

TEST(OrderedList, WorkedCases) {
    zq_dOrderedList *l = nullptr;
    ASSERT_EQ(zq_dOrderedList_Create(nullptr, &l, 0), 0);
    int tag[4];
    const double keys[4] = {1, 2, 2, 3};
    for (int i = 0; i < 4; ++i) ASSERT_EQ(zq_dOrderedList_Insert(l, &tag[i], keys[i]), 0);
    std::vector<void *> order;
    for (unsigned u = zq_dOrderedList_First(l); u; u = zq_dOrderedList_Next(l, u)) order.push_back(l->nodes[u].data);
    EXPECT_EQ(order, (std::vector<void *>{&tag[0], &tag[1], &tag[2], &tag[3]}));
    EXPECT_EQ(l->nodes[zq_dOrderedList_Find(l, 2)].data, &tag[1]);
    EXPECT_EQ(l->nodes[zq_dOrderedList_Find(l, 2.5)].data, &tag[2]);
    EXPECT_EQ(zq_dOrderedList_Find(l, 0.5), 0u);
    EXPECT_EQ(l->nodes[zq_dOrderedList_Find(l, 9)].data, &tag[3]);
    EXPECT_EQ(zq_dOrderedList_Find(l, 0.0 / 0.0), 0u);
    EXPECT_EQ(zq_dOrderedList_Find(nullptr, 1), 0u);
    EXPECT_EQ(zq_dOrderedList_Next(l, zq_dOrderedList_Last(l)), 0u);
    EXPECT_EQ(zq_dOrderedList_Prev(l, zq_dOrderedList_First(l)), 0u);
    zq_dOrderedList_Destroy(&l);
    EXPECT_EQ(l, nullptr);
}

TEST(OrderedList, CapacityAndReuse) {
    struct Case {
        unsigned hint, capacity;
    } cases[] = {{0, 16}, {5, 8}, {1, 2}, {16, 16}};
    for (const Case &c : cases) {
        zq_iOrderedList *l = nullptr;
        ASSERT_EQ(zq_iOrderedList_Create(nullptr, &l, c.hint), 0);
        EXPECT_EQ(l->capacity, c.capacity) << c.hint;
        zq_iOrderedList_Destroy(&l);
    }
    zq_iOrderedList *l = nullptr;
    ASSERT_EQ(zq_iOrderedList_Create(nullptr, &l, 0), 0);
    for (int i = 0; i < 16; ++i) zq_iOrderedList_Insert(l, nullptr, i);
    EXPECT_EQ(l->capacity, 16u);
    zq_iOrderedList_Insert(l, nullptr, 16);
    EXPECT_EQ(l->capacity, 32u);
    zq_iOrderedList_Destroy(&l);
    ASSERT_EQ(zq_iOrderedList_Create(nullptr, &l, 0), 0);
    zq_iOrderedList_Insert(l, nullptr, 7);
    const unsigned root = l->root;
    zq_iOrderedList_Delete(l, root);
    EXPECT_EQ(l->root, 0u);
    EXPECT_EQ(l->count, 0u);
    zq_iOrderedList_Insert(l, nullptr, 8);
    EXPECT_EQ(l->root, root);  // the freed node is the next one taken
    zq_iOrderedList_Destroy(&l);
}

TEST(OrderedList, FailuresLeaveTheListUsable) {
    zq_dOrderedList *l = nullptr;
    for (int failAt = 0; failAt < 2; ++failAt) {
        oarr_test_fail_after(failAt);
        EXPECT_EQ(zq_dOrderedList_Create(nullptr, &l, 2), -1);
        oarr_test_fail_after(-1);
        EXPECT_EQ(l, nullptr);
    }
    ASSERT_EQ(zq_dOrderedList_Create(nullptr, &l, 2), 0);
    zq_dOrderedList_Insert(l, nullptr, 1);
    zq_dOrderedList_Insert(l, nullptr, 2);
    oarr_test_fail_after(0);
    EXPECT_EQ(zq_dOrderedList_Insert(l, nullptr, 3), -1);
    oarr_test_fail_after(-1);
    EXPECT_EQ(Walk(l, true), (std::vector<double>{1, 2}));
    EXPECT_EQ(zq_dOrderedList_Insert(l, nullptr, 3), 0);
    EXPECT_EQ(Walk(l, true), (std::vector<double>{1, 2, 3}));
    zq_dOrderedList_Destroy(&l);
}

TEST(OrderedList, RandomAgainstMultimap) {
    std::mt19937 rng(29);
    zq_iOrderedList *l = nullptr;
    ASSERT_EQ(zq_iOrderedList_Create(nullptr, &l, 0), 0);
    static int payload[100000];
    std::multimap<int, int *> ref;  // equal keys in insertion order
    for (int step = 0; step < 30000; ++step) {
        const int key = static_cast<int>(rng() % 200);
        if (rng() % 5 < 3 || ref.empty()) {
            ASSERT_EQ(zq_iOrderedList_Insert(l, &payload[step], key), 0);
            ref.emplace(key, &payload[step]);
        } else {
            // Delete the entry at a random in-order position.
            const int at = static_cast<int>(rng() % ref.size());
            unsigned u = zq_iOrderedList_First(l);
            for (int k = 0; k < at; ++k) u = zq_iOrderedList_Next(l, u);
            auto it = std::next(ref.begin(), at);
            ASSERT_EQ(l->nodes[u].data, it->second);
            zq_iOrderedList_Delete(l, u);
            ref.erase(it);
        }
        if (step % 1000 == 0 || step > 29900) {
            ASSERT_EQ(CheckAA(l, l->root, 0), static_cast<int>(l->count));
            std::vector<std::pair<int, void *>> got, want;
            for (unsigned u = zq_iOrderedList_First(l); u; u = zq_iOrderedList_Next(l, u))
                got.emplace_back(l->nodes[u].key, l->nodes[u].data);
            for (const auto &e : ref) want.emplace_back(e.first, e.second);
            ASSERT_EQ(got, want) << step;
            const int probe = static_cast<int>(rng() % 210) - 5;
            auto lb = ref.lower_bound(probe);
            unsigned f = zq_iOrderedList_Find(l, probe);
            if (lb != ref.end() && lb->first == probe) {
                ASSERT_EQ(l->nodes[f].data, lb->second);
            } else if (lb == ref.begin()) {
                ASSERT_EQ(f, 0u);
            } else {
                ASSERT_EQ(l->nodes[f].key, std::prev(lb)->first);
            }
        }
    }
    zq_iOrderedList_Destroy(&l);
}

TEST(ToolkitSelfTest, PrintsVerdicts) {
    ASSERT_EQ(QLVOinit(nullptr), 0);
    QLVOprob prob = nullptr;
    ASSERT_EQ(QLVOcreateprob(&prob), 0);
    static std::vector<std::string> lines;
    lines.clear();
    ASSERT_EQ(QLVOsetcbmessage_internal(
                  prob,
                  [](QLVOprob, void *, const char *msg, int len, int type) {
                      if (type != -1) lines.emplace_back(msg, static_cast<std::size_t>(len));
                  },
                  nullptr),
              0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(zq_dOrderedList_Test(prob), 0);
    EXPECT_EQ(zq_HeapTest(prob), 0);
    EXPECT_EQ(zq_lnptools_SelfTest(prob), 0);
    const std::vector<std::string> want = {"zq_dOrderedList_Test: OK", "zq_HeapTest: OK", "SUCCESS"};
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(lines, want);
    QLVOdestroyprob(prob);
    QLVOfree();
}

}  // namespace

// Tests of the mark stack, the counter set and the bounded ordered list
// (linked table): growth and nesting of marks, the idle-slot hint, eviction in
// both modes with the callback, walks, the parent search and the debug dump.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "ds/counterset.h"
#include "ds/markstack.h"

namespace {

TEST(MarkStack, MarksGrowAndNest) {
    zq_MarkStack *s = nullptr;
    ASSERT_EQ(zq_MarkStack_Create(&s, 0), 0);
    EXPECT_EQ(s->elementSize, 1);
    ASSERT_EQ(zq_MarkStack_Reserve(s, 10, 8, 0), 0);
    ASSERT_EQ(zq_MarkStack_PushMark(s), 0);
    EXPECT_EQ(s->markCapacity, 20);
    for (int i = 0; i < 3; ++i) *static_cast<double *>(zq_MarkStack_Element(s, ++s->top)) = i;
    ASSERT_EQ(zq_MarkStack_PushMark(s), 0);
    s->top += 2;
    int mark = 0, top = 0;
    ASSERT_EQ(zq_MarkStack_TopMark(s, &mark, &top), 1);
    EXPECT_EQ(mark, 4);
    EXPECT_EQ(top, 5);
    EXPECT_EQ(zq_MarkStack_PopMark(s), 0);
    EXPECT_EQ(s->top, 3);
    EXPECT_EQ(zq_MarkStack_PopMark(s), 0);
    EXPECT_EQ(s->top, 0);
    EXPECT_EQ(zq_MarkStack_PopMark(s), 1);  // no mark: top left alone
    EXPECT_EQ(zq_MarkStack_TopMark(s, &mark, &top), 0);
    for (int i = 0; i < 21; ++i) zq_MarkStack_PushMark(s);
    EXPECT_EQ(s->markCapacity, 30);
    for (int i = 0; i < 10; ++i) zq_MarkStack_PushMark(s);
    EXPECT_EQ(s->markCapacity, 45);
    EXPECT_EQ(s->marks[21], 1);  // kept through both growths
    ASSERT_EQ(zq_MarkStack_Reserve(s, 0, 0, 0), 0);  // frees both arrays, the record stays usable
    EXPECT_EQ(s->markCapacity, 0);
    EXPECT_EQ(s->elements, nullptr);
    zq_MarkStack_Reset(s, 4);
    ASSERT_EQ(zq_MarkStack_PushMark(s), 0);
    zq_MarkStack_Destroy(&s);
    EXPECT_EQ(s, nullptr);
}

TEST(CounterSet, IdleHint) {
    zq_CounterSet *s = nullptr;
    ASSERT_EQ(zq_CounterSet_Create(&s, 5), 0);
    int i = 0;
    EXPECT_EQ(zq_CounterSet_FindIdle(s, &i), 1);
    EXPECT_EQ(i, 1);
    for (int k = 1; k <= 5; ++k) zq_CounterSet_Increment(s, k);
    EXPECT_EQ(zq_CounterSet_FindIdle(s, &i), 0);
    zq_CounterSet_Decrement(s, 3);
    EXPECT_EQ(zq_CounterSet_FindIdle(s, &i), 1);
    EXPECT_EQ(i, 3);
    zq_CounterSet_Increment(s, 3);
    EXPECT_EQ(zq_CounterSet_FindIdle(s, &i), 0);  // the stale hint is dropped, the scan finds none
    EXPECT_EQ(s->iHint, 0);
    ASSERT_EQ(zq_CounterSet_Reset(s, 5), 0);
    zq_CounterSet_Decrement(s, 2);
    EXPECT_EQ(s->Counts[2], -1);
    EXPECT_EQ(s->nIdle, 6);
    EXPECT_EQ(zq_CounterSet_FindIdle(s, &i), 0);
    zq_CounterSet_Destroy(&s);
}

std::vector<int> g_evicted;
std::int32_t Cmp(void *, std::int32_t a, std::int32_t b) { return a < b ? -1 : a > b ? 1 : 0; }
void Evicted(void *, std::int32_t item) { g_evicted.push_back(item); }

std::vector<int> Items(const zq_LinkedTable *t, int dir) {
    std::vector<int> v;
    std::int32_t item, cur;
    for (int more = zq_LinkedTable_First(t, dir, &item, &cur); more; more = zq_LinkedTable_Next(t, dir, &item, &cur))
        v.push_back(item);
    return v;
}

TEST(LinkedTable, KeepsTheBest) {
    zq_LinkedTable *t = nullptr;
    ASSERT_EQ(zq_LinkedTable_Create(&t, 3, 1, nullptr, Cmp, Evicted), 0);
    g_evicted.clear();
    for (int x : {5, 1, 4, 2, 3}) zq_LinkedTable_Insert(t, x);
    EXPECT_EQ(Items(t, 1), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(Items(t, -1), (std::vector<int>{5, 4, 3}));
    EXPECT_EQ(g_evicted, (std::vector<int>{1, 2}));
    EXPECT_EQ(zq_LinkedTable_Insert(t, 3), 1);  // equal to the head: rejected
    std::int32_t item = 0, cur = 0;
    EXPECT_EQ(zq_LinkedTable_First(t, 0, &item, &cur), 0);
    zq_LinkedTable_Destroy(&t);
    ASSERT_EQ(zq_LinkedTable_Create(&t, 3, 2, nullptr, Cmp, Evicted), 0);
    g_evicted.clear();
    for (int x : {5, 1, 4, 2, 3}) zq_LinkedTable_Insert(t, x);
    EXPECT_EQ(Items(t, 1), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(g_evicted, (std::vector<int>{5, 4}));
    EXPECT_EQ(zq_LinkedTable_Insert(t, 3), 1);  // equal to the tail: rejected
    zq_LinkedTable_Destroy(&t);
    ASSERT_EQ(zq_LinkedTable_Create(&t, 0, 1, nullptr, Cmp, nullptr), 0);
    EXPECT_EQ(zq_LinkedTable_Insert(t, 1), 1);  // limit 0: always refused
    zq_LinkedTable_Destroy(&t);
    ASSERT_EQ(zq_LinkedTable_Create(&t, 1, 1, nullptr, Cmp, Evicted), 0);
    g_evicted.clear();
    zq_LinkedTable_Insert(t, 4);
    EXPECT_EQ(zq_LinkedTable_Insert(t, 4), 1);
    EXPECT_EQ(zq_LinkedTable_Insert(t, 6), 0);
    EXPECT_EQ(Items(t, 1), std::vector<int>{6});
    EXPECT_EQ(g_evicted, std::vector<int>{4});
    zq_LinkedTable_Destroy(&t);
}

TEST(LinkedTable, EqualItemsAndDump) {
    zq_LinkedTable *t = nullptr;
    ASSERT_EQ(zq_LinkedTable_Create(&t, 4, 0, nullptr, Cmp, nullptr), 0);
    for (int x : {2, 2, 1}) zq_LinkedTable_Insert(t, x);
    std::int32_t item, cur;
    zq_LinkedTable_First(t, 1, &item, &cur);
    zq_LinkedTable_Next(t, 1, &item, &cur);
    EXPECT_EQ(cur, 1);  // the earlier 2 comes first
    std::int32_t parent = 0;
    EXPECT_GT(zq_LinkedTable_FindParent(t, 3, &parent, 1), 0);
    EXPECT_EQ(parent, 1);  // item 1 is the LtChild of the first 2
    testing::internal::CaptureStdout();
    zq_LinkedTable_DumpRow(t, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "    ID   Nxt   Prv     <    >=    UI\n");
    zq_LinkedTable_Clear(t);
    EXPECT_TRUE(Items(t, 1).empty());
    zq_LinkedTable_Destroy(&t);
}

TEST(LinkedTable, RandomAgainstSortedSelection) {
    std::mt19937 rng(43);
    for (int mode : {1, 2}) {
        zq_LinkedTable *t = nullptr;
        ASSERT_EQ(zq_LinkedTable_Create(&t, 25, mode, nullptr, Cmp, nullptr), 0);
        std::multiset<int> ref;
        for (int step = 0; step < 3000; ++step) {
            const int x = static_cast<int>(rng() % 500);
            const int rc = zq_LinkedTable_Insert(t, x);
            if (ref.size() < 25) {
                ASSERT_EQ(rc, 0);
                ref.insert(x);
            } else if (mode == 1 && x > *ref.begin()) {
                ASSERT_EQ(rc, 0);
                ref.erase(ref.begin());
                ref.insert(x);
            } else if (mode == 2 && x < *ref.rbegin()) {
                ASSERT_EQ(rc, 0);
                ref.erase(std::prev(ref.end()));
                ref.insert(x);
            } else {
                ASSERT_EQ(rc, 1);
            }
            ASSERT_EQ(Items(t, 1), std::vector<int>(ref.begin(), ref.end())) << step;
        }
        zq_LinkedTable_Destroy(&t);
    }
}

}  // namespace

// Tests of the sorted integer lists: tree-mode insertion with equal and unique
// values, growth, deletion with marks, filters, sorting through a callback,
// rebuilds, printing, and random inserts walked against std::multiset.
#include "ds/sortedintlist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

struct L {
    zq_SortedIntList *l = nullptr;
    explicit L(int tree) { EXPECT_EQ(zq_SortedIntList_Create(&l, tree), 0); }
    ~L() { zq_SortedIntList_Destroy(&l); }
};

std::vector<std::pair<int, int>> Chain(const zq_SortedIntList *l, int dir) {
    std::vector<std::pair<int, int>> v;
    int value, pos;
    for (int more = zq_SortedIntList_First(l, dir, &value, &pos); more; more = zq_SortedIntList_Next(l, dir, &value, &pos))
        v.emplace_back(value, pos);
    return v;
}
std::vector<int> Values(const zq_SortedIntList *l) {
    std::vector<int> v;
    for (int p = 1; p <= l->count; ++p) v.push_back(l->values[p]);
    return v;
}

TEST(SortedIntList, TreeInsertEqualAndUnique) {
    L a(1);
    int pos, dup;
    const int in[4] = {5, 3, 5, 8};
    for (int k = 0; k < 4; ++k) {
        ASSERT_EQ(zq_SortedIntList_Insert(a.l, in[k], &pos, &dup, 0), 0);
        EXPECT_EQ(pos, k + 1);
        if (k == 2) {
            EXPECT_EQ(dup, 1);  // the position of the equal value
        }
    }
    EXPECT_EQ(Chain(a.l, 1), (std::vector<std::pair<int, int>>{{3, 2}, {5, 1}, {5, 3}, {8, 4}}));
    EXPECT_EQ(Chain(a.l, -1).front(), (std::pair<int, int>{8, 4}));
    L u(1);
    for (int k = 0; k < 4; ++k) zq_SortedIntList_Insert(u.l, in[k], &pos, &dup, 1);
    EXPECT_EQ(u.l->count, 3);
    zq_SortedIntList_Insert(u.l, 5, &pos, &dup, 1);
    EXPECT_EQ(dup, 1);
    EXPECT_EQ(pos, 1);
    zq_SortedIntList_Append(u.l, 1);  // the tree becomes invalid
    int v;
    EXPECT_EQ(zq_SortedIntList_First(u.l, 1, &v, &pos), 0);
    ASSERT_EQ(zq_SortedIntList_Rebuild(u.l, 0), 0);
    EXPECT_EQ(Chain(u.l, 1).front().first, 1);
}

TEST(SortedIntList, GrowthDeleteFilterSort) {
    L a(0);
    zq_SortedIntList_Append(a.l, 1);
    EXPECT_EQ(a.l->capacity, 100);
    L b(0);
    ASSERT_EQ(zq_SortedIntList_Reserve(b.l, 10), 0);
    for (int k = 0; k < 11; ++k) zq_SortedIntList_Append(b.l, k);
    EXPECT_EQ(b.l->capacity, 15);
    L c(0);
    for (int x : {7, 9, 4}) zq_SortedIntList_Append(c.l, x);
    zq_SortedIntList_MarkValue(c.l, 9, 0);
    ASSERT_EQ(zq_SortedIntList_DeleteAt(c.l, 2), 0);
    EXPECT_EQ(Values(c.l), (std::vector<int>{7, 4}));
    EXPECT_EQ(zq_BitArray_Get(c.l->marks, 1) + zq_BitArray_Get(c.l->marks, 2), 0);
    EXPECT_EQ(zq_SortedIntList_DeleteAt(c.l, 3), 1);
    L d(0);
    for (int x : {3, 1, 3, 2}) zq_SortedIntList_Append(d.l, x);
    zq_SortedIntList_Filter(d.l, nullptr, zq_SortedIntList_SortUnique);
    EXPECT_EQ(Values(d.l), (std::vector<int>{1, 2, 3}));
    zq_SortedIntList_MarkValue(d.l, 2, 0);
    zq_SortedIntList_Filter(d.l, nullptr, zq_SortedIntList_DropSelected);
    EXPECT_EQ(Values(d.l), (std::vector<int>{1, 3}));
    zq_SortedIntList_MarkValue(d.l, 3, 0);
    zq_SortedIntList_Filter(d.l, nullptr, zq_SortedIntList_KeepSelected);
    EXPECT_EQ(Values(d.l), std::vector<int>{3});
    EXPECT_EQ(zq_BitArray_Get(d.l->marks, 1), 1);
    L e(0);
    for (int x : {4, 8, 1, 6}) zq_SortedIntList_Append(e.l, x);
    zq_SortedIntList_MarkValue(e.l, 8, 0);
    zq_SortedIntList_Sort(
        e.l, nullptr, [](int x, int y, void *, int) { return x > y ? -1 : x < y ? 1 : 0; }, 0);
    EXPECT_EQ(Values(e.l), (std::vector<int>{8, 6, 4, 1}));
    EXPECT_EQ(zq_BitArray_Get(e.l->marks, 1), 1);  // the mark moved with the 8
    EXPECT_EQ(zq_BitArray_Get(e.l->marks, 2), 0);
    char out[128] = {};
    std::FILE *f = fmemopen(out, sizeof out, "w");
    zq_SortedIntList_PrintOrdered(e.l, 1, f);
    std::fclose(f);
    EXPECT_STREQ(out, "1 1 0\n2 4 0\n3 6 0\n4 8 1\n");
    L s(0);
    zq_SortedIntList_AppendList(s.l, e.l, nullptr);
    EXPECT_EQ(Values(s.l), Values(e.l));
    zq_BitArray *small = nullptr;
    zq_BitArray_Create(&small, 2);
    zq_SortedIntList_AppendList(s.l, e.l, small);  // a selection smaller than the source: nothing
    EXPECT_EQ(s.l->count, 4);
    zq_BitArray_Destroy(&small);
    zq_SortedIntList_Reset(s.l);
    EXPECT_EQ(s.l->count, 0);
}

TEST(SortedIntList, RandomAgainstMultiset) {
    std::mt19937 rng(61);
    L a(1);
    std::multiset<int> ref;
    for (int step = 0; step < 3000; ++step) {
        const int x = static_cast<int>(rng() % 400);
        int pos, dup;
        ASSERT_EQ(zq_SortedIntList_Insert(a.l, x, &pos, &dup, 0), 0);
        ref.insert(x);
    }
    std::vector<int> got;
    for (const auto &e : Chain(a.l, 1)) got.push_back(e.first);
    EXPECT_EQ(got, std::vector<int>(ref.begin(), ref.end()));
    ASSERT_EQ(zq_SortedIntList_DeleteAt(a.l, 1), 0);
    ASSERT_EQ(zq_SortedIntList_Rebuild(a.l, 1), 0);
    got.clear();
    for (const auto &e : Chain(a.l, 1)) got.push_back(e.first);
    EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
    EXPECT_EQ(std::adjacent_find(got.begin(), got.end()), got.end());
}

}  // namespace

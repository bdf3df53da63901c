// Tests of the bit array with set-bit bounds and of the sparse vector: the
// worked cases of creation, bounds, stale bits, deletion and the finders, the
// vector's zero filter, offsets and both orderings, and random sequences
// checked against std::vector<bool> and std::stable ordering.
#include "ds/bitarray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <set>
#include <vector>

#include "ds/sparsevector.h"

namespace {

std::set<int> SetBits(const zq_BitArray *a) {
    std::set<int> s;
    for (int b = 1; b <= a->size; ++b)
        if (zq_BitArray_Get(a, b)) s.insert(b);
    return s;
}

struct BA {
    zq_BitArray *a = nullptr;
    explicit BA(int n) { EXPECT_EQ(zq_BitArray_Create(&a, n), 0); }
    ~BA() { zq_BitArray_Destroy(&a); }
};

TEST(BitArray, CreationSizes) {
    struct Case {
        int n, words, lowSet;
    } cases[] = {{32, 2, 33}, {31, 1, 32}, {0, 0, 1}, {-4, 0, 1}};
    for (const Case &c : cases) {
        BA b(c.n);
        EXPECT_EQ(b.a->wordCount, c.words) << c.n;
        EXPECT_EQ(b.a->capacityBits, 32 * c.words);
        EXPECT_EQ(b.a->lowSet, c.lowSet);
        EXPECT_EQ(b.a->highSet, -1);
        EXPECT_EQ(b.a->staleMark, -1);
        zq_BitArray_ClearAll(b.a);  // a fresh array stays as it is
        EXPECT_EQ(b.a->lowSet, c.lowSet);
    }
}

TEST(BitArray, BoundsAndStaleBits) {
    BA b(100);
    zq_BitArray_Set(b.a, 5);
    zq_BitArray_Set(b.a, 9);
    EXPECT_EQ(b.a->lowSet, 5);
    EXPECT_EQ(b.a->highSet, 9);
    zq_BitArray_Clear(b.a, 5);
    EXPECT_EQ(b.a->boundsStale, 1);
    int i = 0;
    EXPECT_EQ(zq_BitArray_NextSet(b.a, &i), 0);  // unknown bounds: nothing until FirstSet repairs them
    EXPECT_EQ(i, -1);
    EXPECT_EQ(zq_BitArray_FirstSet(b.a, &i), 1);
    EXPECT_EQ(i, 9);
    EXPECT_EQ(zq_BitArray_NextSet(b.a, &i), 0);
    zq_BitArray_Set(b.a, 70);
    zq_BitArray_ClearAll(b.a);  // bounds were unknown again: every word of the size
    EXPECT_TRUE(SetBits(b.a).empty());
    // Shrink with bit 50 set, grow again: it reads 0.
    zq_BitArray_Set(b.a, 50);
    zq_BitArray_SetSize(b.a, 10);
    EXPECT_EQ(b.a->staleMark, 100);
    zq_BitArray_SetSize(b.a, 60);
    EXPECT_EQ(zq_BitArray_Get(b.a, 50), 0);
    EXPECT_EQ(b.a->staleMark, 100);
    // Shrink, ClearAll clears the stale stretch too.
    zq_BitArray_SetSize(b.a, 100);
    EXPECT_EQ(b.a->staleMark, -1);
    zq_BitArray_Set(b.a, 90);
    zq_BitArray_SetSize(b.a, 10);
    zq_BitArray_ClearAll(b.a);
    EXPECT_EQ(b.a->staleMark, -1);
    b.a->size = 100;
    EXPECT_EQ(zq_BitArray_Get(b.a, 90), 0);
}

TEST(BitArray, DeleteSwapRangeAssign) {
    BA b(8);
    for (int x : {2, 3, 7}) zq_BitArray_Set(b.a, x);
    EXPECT_EQ(zq_BitArray_DeleteBit(b.a, 3), 0);
    EXPECT_EQ(SetBits(b.a), (std::set<int>{2, 6}));
    EXPECT_EQ(b.a->size, 7);
    EXPECT_EQ(zq_BitArray_DeleteBit(b.a, 0), 1);
    EXPECT_EQ(zq_BitArray_DeleteBit(b.a, 8), 1);
    zq_BitArray_Swap(b.a, 2, 5);
    EXPECT_EQ(SetBits(b.a), (std::set<int>{5, 6}));
    zq_BitArray_SetRange(b.a, 1, 3, 1);
    EXPECT_EQ(SetBits(b.a), (std::set<int>{1, 2, 3, 5, 6}));
    zq_BitArray_SetRange(b.a, 2, 5, 0);
    EXPECT_EQ(SetBits(b.a), (std::set<int>{1, 6}));
    int i = 0;
    EXPECT_EQ(zq_BitArray_FirstClear(b.a, &i), 1);
    EXPECT_EQ(i, 2);
    i = 6;
    EXPECT_EQ(zq_BitArray_NextClear(b.a, &i), 1);
    EXPECT_EQ(i, 7);
    EXPECT_EQ(zq_BitArray_NextClear(b.a, &i), 0);  // bit 8 lies above the size
    BA c(200), d(0);
    zq_BitArray_Set(c.a, 150);
    ASSERT_EQ(zq_BitArray_Assign(d.a, c.a, nullptr), 0);
    EXPECT_EQ(SetBits(d.a), std::set<int>{150});
    OArr<int> map;
    ASSERT_EQ(oarr_alloc_int(200, OARR_MODE_REPLACE, &map), 0);
    for (int k = 1; k <= 200; ++k) map[k] = 201 - k;  // reversal
    ASSERT_EQ(zq_BitArray_Assign(d.a, c.a, &map), 0);
    EXPECT_EQ(SetBits(d.a), std::set<int>{51});
    oarr_free(&map);
    zq_BitArray_SetAll(b.a);
    EXPECT_EQ(SetBits(b.a).size(), 7u);
}

TEST(BitArray, RandomAgainstVectorBool) {
    std::mt19937 rng(17);
    BA b(1);
    std::vector<bool> ref(2, false);  // ref[1..size]
    for (int step = 0; step < 20000; ++step) {
        const int n = static_cast<int>(ref.size()) - 1;
        const int op = static_cast<int>(rng() % 8);
        const int x = n > 0 ? 1 + static_cast<int>(rng() % n) : 0;
        if (op <= 2 && n > 0) {
            zq_BitArray_Set(b.a, x);
            ref[x] = true;
        } else if (op == 3 && n > 0) {
            zq_BitArray_Clear(b.a, x);
            ref[x] = false;
        } else if (op == 4) {
            const int m = static_cast<int>(rng() % 300);
            ASSERT_EQ(zq_BitArray_SetSize(b.a, m), 0);
            ref.resize(m + 1, false);
        } else if (op == 5 && step % 7 == 0) {
            zq_BitArray_ClearAll(b.a);
            std::fill(ref.begin(), ref.end(), false);
        } else if (op == 6 && n > 0) {
            ASSERT_EQ(zq_BitArray_DeleteBit(b.a, x), 0);
            ref.erase(ref.begin() + x);
        } else {
            int i = 0;
            std::vector<int> got, want;
            for (int f = zq_BitArray_FirstSet(b.a, &i); f; f = zq_BitArray_NextSet(b.a, &i)) got.push_back(i);
            for (int k = 1; k <= n; ++k)
                if (ref[k]) want.push_back(k);
            ASSERT_EQ(got, want) << step << " low " << b.a->lowSet << " high " << b.a->highSet << " stale " << b.a->boundsStale << " size " << b.a->size;
        }
        ASSERT_EQ(b.a->size, static_cast<int>(ref.size()) - 1);
        for (int k = 1; k < static_cast<int>(ref.size()); ++k) ASSERT_EQ(zq_BitArray_Get(b.a, k) != 0, ref[k]) << step;
    }
}

TEST(SparseVector, ZeroFilterOffsetsAndBounds) {
    zq_SparseVector *v = nullptr;
    ASSERT_EQ(zq_SparseVector_Create(&v), 0);
    EXPECT_EQ(v->lowestIndex, INT_MAX);
    EXPECT_EQ(v->highestIndex, -2147483647);
    ASSERT_EQ(zq_SparseVector_Add(v, 3, 1.0, nullptr), 0);
    ASSERT_EQ(zq_SparseVector_SortedOrder(v), 0);
    EXPECT_EQ(v->orderValid, 1);
    for (double x : {1e-10, -1e-9}) ASSERT_EQ(zq_SparseVector_Add(v, 1, x, nullptr), 0);
    EXPECT_EQ(v->count, 1);
    EXPECT_EQ(v->orderValid, 1);  // nothing stored, the order stays
    ASSERT_EQ(zq_SparseVector_Add(v, 1, 2e-9, nullptr), 0);
    EXPECT_EQ(v->count, 2);
    EXPECT_EQ(v->orderValid, 0);
    zq_SparseVector_Clear(v);
    OArr<double> dense;
    ASSERT_EQ(oarr_alloc_dbl(4, OARR_MODE_REPLACE, &dense), 0);
    dense[1] = 0;
    dense[2] = 3.5;
    dense[3] = 0;
    dense[4] = -1;
    const int off = 10;
    ASSERT_EQ(zq_SparseVector_AddDense(v, &dense, 4, &off), 0);
    EXPECT_EQ(v->count, 2);
    EXPECT_EQ(v->indices[1], 12);
    EXPECT_EQ(v->indices[2], 14);
    EXPECT_EQ(v->values[2], -1);
    EXPECT_EQ(v->lowestIndex, 12);
    EXPECT_EQ(v->highestIndex, 14);
    EXPECT_EQ(v->capacity, 20);
    oarr_free(&dense);
    zq_SparseVector_Destroy(&v);
    EXPECT_EQ(v, nullptr);
}

TEST(SparseVector, OrdersAgainstStableSort) {
    std::mt19937 rng(23);
    zq_SparseVector *v = nullptr;
    ASSERT_EQ(zq_SparseVector_Create(&v), 0);
    OArr<std::int32_t> idx;
    OArr<double> val;
    ASSERT_EQ(oarr_alloc_int(3000, OARR_MODE_REPLACE, &idx), 0);
    ASSERT_EQ(oarr_alloc_dbl(3000, OARR_MODE_REPLACE, &val), 0);
    for (int k = 1; k <= 3000; ++k) {
        idx[k] = static_cast<int>(rng() % 5000);
        val[k] = 1.0 + idx[k];  // the value names the index, so pairs can be checked
    }
    const int off = -7;
    ASSERT_EQ(zq_SparseVector_AddSparse(v, 3000, &idx, &val, &off), 0);
    ASSERT_EQ(zq_SparseVector_SortedOrder(v), 0);
    std::vector<int> want;
    for (int k = 1; k <= 3000; ++k) want.push_back(idx[k] - 7);
    std::sort(want.begin(), want.end());
    for (int k = 1; k <= 3000; ++k) ASSERT_EQ(v->indices[v->order[k]], want[k - 1]);
    zq_SparseVector_Sort(v);
    for (int k = 1; k <= 3000; ++k) {
        ASSERT_EQ(v->indices[k], want[k - 1]);
        ASSERT_EQ(v->values[k], v->indices[k] + 8.0);
    }
    oarr_free(&idx);
    oarr_free(&val);
    zq_SparseVector_Destroy(&v);
}

}  // namespace

// Tests of the toolkit hashes, the integer-keyed pointer and int multimaps and
// the array-embedded binary heaps: worked values, sizing and growth rules,
// backward-shift deletion, failures, and random sequences checked against
// std::multimap and std::priority_queue.
#include "ds/inthashmaps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <queue>
#include <random>
#include <vector>

#include "ds/binheaps.h"
#include "ds/offset_array.h"

namespace {

TEST(ToolkitHashes, WorkedValues) {
    EXPECT_EQ(zq_HashString4("abc", 10), 426670492);
    EXPECT_EQ(zq_HashBytes4("abc", 3), 426670492);
    EXPECT_EQ(zq_HashString4("abc", 2), zq_HashBytes4("ab", 2));
    EXPECT_EQ(zq_HashString4("", 5), 0);
    EXPECT_EQ(zq_HashString4("abc", 0), 0);
    EXPECT_EQ(zq_HashInt64(1), 0x3dabf096u);
    EXPECT_EQ(zq_HashInt64(0), 0u);
    EXPECT_NE(zq_HashBytes4("a\0b", 3), zq_HashBytes4("a", 1));  // zero bytes count
}

TEST(PtrHashMap, SizingRules) {
    struct Case {
        int hint;
        double low, max;
        int capacity, growAt;
        double wantMax, wantLow;
    } cases[] = {
        {100, 0.1, 0.75, 128, 6, 0.75, 0.1},
        {0, 0.0, 2.0, 64, 7, 0.9, 0.0},
        {5, 0.9, 0.0, 8, 6, 0.75, 0.375},
    };
    for (const Case &c : cases) {
        zq_PtrHashMap *m = nullptr;
        zq_PtrHashMap_Create(nullptr, &m, c.hint, c.low, c.max);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->capacity, c.capacity) << c.hint;
        EXPECT_EQ(m->size, 8);
        EXPECT_EQ(m->grow_at, c.growAt) << c.hint;
        EXPECT_DOUBLE_EQ(m->max_load, c.wantMax);
        EXPECT_DOUBLE_EQ(m->low_load, c.wantLow);
        zq_PtrHashMap_Destroy(&m);
        EXPECT_EQ(m, nullptr);
    }
}

TEST(PtrHashMap, GrowsInPlaceThenClearsBack) {
    zq_PtrHashMap *m = nullptr;
    zq_PtrHashMap_Create(nullptr, &m, 100, 0.0, 0.75);
    int data[100];
    zq_PtrHashMap_Slot *slots = m->slots;
    for (int i = 0; i < 6; ++i) ASSERT_EQ(zq_PtrHashMap_Insert(m, &data[i], i * 8), 0);
    EXPECT_EQ(m->size, 8);
    ASSERT_EQ(zq_PtrHashMap_Insert(m, &data[6], 48), 0);  // the seventh doubles the active size
    EXPECT_EQ(m->size, 16);
    EXPECT_EQ(m->slots, slots);  // no reallocation
    for (int i = 7; i < 40; ++i) ASSERT_EQ(zq_PtrHashMap_Insert(m, &data[i], i * 3), 0);
    EXPECT_EQ(m->size, 64);
    EXPECT_EQ(zq_PtrHashMap_Check(m), 0);
    zq_PtrHashMap_Clear(m);
    EXPECT_EQ(m->size, 8);
    EXPECT_EQ(m->count, 0);
    EXPECT_EQ(zq_PtrHashMap_FindFirst(m, 0), -1);
    zq_PtrHashMap_Destroy(&m);
}

TEST(PtrHashMap, DuplicatesUniqueAndShiftDeletion) {
    zq_PtrHashMap *m = nullptr;
    zq_PtrHashMap_Create(nullptr, &m, 8, 0.0, 0.9);
    int a, b, c;
    zq_PtrHashMap_Insert(m, &a, 3);
    zq_PtrHashMap_Insert(m, &b, 3);
    EXPECT_EQ(zq_PtrHashMap_InsertUnique(m, &a, 3), 0);  // a is on the run already
    EXPECT_EQ(m->count, 2);
    zq_PtrHashMap_Insert(m, &c, 4);  // home 4 is taken by b: c lands at 5
    std::vector<void *> got;
    for (int s = zq_PtrHashMap_FindFirst(m, 3); s >= 0; s = zq_PtrHashMap_FindNext(m, 3, s))
        got.push_back(zq_PtrHashMap_GetData(m, s));
    EXPECT_EQ(got, (std::vector<void *>{&a, &b}));
    EXPECT_EQ(zq_PtrHashMap_FindFirst(m, 4), 5);
    zq_PtrHashMap_RemoveAt(m, zq_PtrHashMap_FindFirst(m, 3));  // the middle of the run moves back
    EXPECT_EQ(zq_PtrHashMap_GetData(m, zq_PtrHashMap_FindFirst(m, 3)), &b);
    EXPECT_EQ(zq_PtrHashMap_FindFirst(m, 4), 4);
    EXPECT_EQ(zq_PtrHashMap_Check(m), 0);
    m->count = 5;  // a broken count is found and reported, never fatal
    EXPECT_EQ(zq_PtrHashMap_Check(m), 1);
    m->count = 2;
    zq_PtrHashMap_Release(m);
    EXPECT_EQ(m->size, 0);
    EXPECT_EQ(zq_PtrHashMap_FindFirst(m, 3), -1);
    zq_PtrHashMap_Destroy(&m);
}

TEST(PtrHashMap, FailuresLeaveTheMapUsable) {
    zq_PtrHashMap *m = nullptr;
    for (int failAt = 0; failAt < 2; ++failAt) {
        oarr_test_fail_after(failAt);
        zq_PtrHashMap_Create(nullptr, &m, 8, 0, 0);
        oarr_test_fail_after(-1);
        EXPECT_EQ(m, nullptr);
    }
    zq_PtrHashMap local;
    oarr_test_fail_after(0);
    EXPECT_EQ(zq_PtrHashMap_Init(nullptr, &local, 8, 0, 0), -1);
    oarr_test_fail_after(-1);
    EXPECT_EQ(local.slots, nullptr);
    zq_PtrHashMap_Create(nullptr, &m, 8, 0, 0.75);  // capacity 8: the next growth reallocates
    int d[8];
    for (int i = 0; i < 6; ++i) zq_PtrHashMap_Insert(m, &d[i], i);
    oarr_test_fail_after(0);
    EXPECT_EQ(zq_PtrHashMap_Insert(m, &d[6], 6), -1);
    oarr_test_fail_after(-1);
    EXPECT_EQ(m->count, 6);
    EXPECT_EQ(zq_PtrHashMap_Insert(m, &d[6], 6), 0);
    EXPECT_EQ(m->capacity, 16);
    EXPECT_EQ(zq_PtrHashMap_Check(m), 0);
    zq_PtrHashMap_Destroy(&m);
}

TEST(IntHashMap, SizingGrowthAndFailures) {
    zq_IntHashMap *m = nullptr;
    zq_IntHashMap_Create(nullptr, &m, 1, 5.0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->size, 2);
    EXPECT_EQ(m->grow_at, 1);
    EXPECT_DOUBLE_EQ(m->max_load, 1.0);
    for (int i = 0; i < 10; ++i) ASSERT_EQ(zq_IntHashMap_Insert(m, i, i * 7), 0);
    EXPECT_EQ(m->size, 16);
    oarr_test_fail_after(0);
    const int before = m->size;
    for (int i = 10; m->count < m->grow_at; ++i) zq_IntHashMap_Insert(m, i, i);
    EXPECT_EQ(zq_IntHashMap_Insert(m, 99, 99), -1);
    oarr_test_fail_after(-1);
    EXPECT_EQ(m->size, before);
    EXPECT_EQ(zq_IntHashMap_Check(m), 0);
    zq_IntHashMap_Clear(m);
    EXPECT_EQ(m->count, 0);
    EXPECT_EQ(zq_IntHashMap_FindFirst(m, 7), -1);
    zq_IntHashMap_Destroy(&m);
    zq_IntHashMap_Create(nullptr, &m, 0, 0);
    EXPECT_EQ(m->size, 64);
    EXPECT_EQ(m->grow_at, 48);
    zq_IntHashMap_Destroy(&m);
}

// Random inserts and removals of both maps against std::multimap, with keys
// that crowd a few home slots so runs wrap and shrink.
template <class Map, class Ins, class Val, class Rem, class Chk>
void Differential(Map *m, Ins ins, Val val, Rem rem, Chk chk, unsigned seed) {
    std::mt19937 rng(seed);
    std::multimap<int, int> ref;
    for (int step = 0; step < 6000; ++step) {
        const int key = static_cast<int>(rng() % 37) * (rng() % 2 ? 1 : 64) - 5;
        const int op = static_cast<int>(rng() % 5);
        if (op <= 2) {
            const int v = static_cast<int>(rng() % 1000);
            ASSERT_EQ(ins(m, v, key), 0);
            ref.emplace(key, v);
        } else {
            std::vector<int> got;
            int slot = -1;
            for (int s = Map::first(m, key); s >= 0; s = Map::next(m, key, s)) {
                got.push_back(val(m, s));
                slot = s;
            }
            std::vector<int> want;
            for (auto [it, end] = ref.equal_range(key); it != end; ++it) want.push_back(it->second);
            std::sort(got.begin(), got.end());
            std::sort(want.begin(), want.end());
            ASSERT_EQ(got, want) << step;
            if (op == 4 && slot >= 0) {
                const int v = val(m, slot);
                rem(m, slot);
                for (auto [it, end] = ref.equal_range(key); it != end; ++it)
                    if (it->second == v) {
                        ref.erase(it);
                        break;
                    }
            }
        }
        if (step % 500 == 0) {
            ASSERT_EQ(chk(m), 0);
        }
    }
}

int ptrValues[1000];
struct PtrOps {
    static int first(zq_PtrHashMap *m, int k) { return zq_PtrHashMap_FindFirst(m, k); }
    static int next(zq_PtrHashMap *m, int k, int s) { return zq_PtrHashMap_FindNext(m, k, s); }
};
struct IntOps {
    static int first(zq_IntHashMap *m, int k) { return zq_IntHashMap_FindFirst(m, k); }
    static int next(zq_IntHashMap *m, int k, int s) { return zq_IntHashMap_FindNext(m, k, s); }
};

TEST(IntKeyedMaps, RandomAgainstMultimap) {
    for (unsigned seed : {1u, 2u, 3u}) {
        zq_PtrHashMap *pm = nullptr;
        zq_PtrHashMap_Create(nullptr, &pm, seed == 1 ? 0 : 4096, 0.3, 0.8);
        struct P : zq_PtrHashMap, PtrOps {};
        Differential(
            static_cast<P *>(pm),
            [](zq_PtrHashMap *m, int v, int k) { return zq_PtrHashMap_Insert(m, &ptrValues[v], k); },
            [](zq_PtrHashMap *m, int s) { return static_cast<int>(static_cast<int *>(zq_PtrHashMap_GetData(m, s)) - ptrValues); },
            [](zq_PtrHashMap *m, int s) { zq_PtrHashMap_RemoveAt(m, s); }, [](zq_PtrHashMap *m) { return zq_PtrHashMap_Check(m); },
            seed);
        zq_PtrHashMap_Destroy(&pm);
        zq_IntHashMap *im = nullptr;
        zq_IntHashMap_Create(nullptr, &im, 4, 0.7);
        struct I : zq_IntHashMap, IntOps {};
        Differential(
            static_cast<I *>(im), [](zq_IntHashMap *m, int v, int k) { return zq_IntHashMap_Insert(m, v, k); },
            [](zq_IntHashMap *m, int s) { return zq_IntHashMap_GetValue(m, s); },
            [](zq_IntHashMap *m, int s) { zq_IntHashMap_RemoveAt(m, s); }, [](zq_IntHashMap *m) { return zq_IntHashMap_Check(m); },
            seed);
        zq_IntHashMap_Destroy(&im);
    }
}

TEST(BinHeaps, WorkedCases) {
    double v[3] = {5, 5, 1};
    double *h[3];
    int n = 0;
    zq_Heap_PushPtrByDouble(h, &n, &v[0]);
    zq_Heap_PushPtrByDouble(h, &n, &v[1]);
    EXPECT_EQ(h[0], &v[0]);  // an equal key does not rise
    int one = 1;
    double *p = &v[2];
    zq_Heap_ReplaceTopPtrByDouble(h, &one, &p);
    EXPECT_EQ(p, &v[0]);
    EXPECT_EQ(h[0], &v[2]);
    void *data[2] = {&v[0], nullptr};
    double key[2] = {3.0, 0};
    int m = 1;
    void *d;
    double k;
    zq_Heap_PopPairByDouble(data, key, &m, &d, &k);
    EXPECT_EQ(d, &v[0]);
    EXPECT_EQ(k, 3.0);
    EXPECT_EQ(m, 0);
    EXPECT_EQ(data[0], nullptr);
    zq_Heap_BuildPtrByDouble(h, 0);
    zq_Heap_BuildPtrByDouble(h, 1);
    EXPECT_EQ(h[0], &v[2]);
}

TEST(BinHeaps, RandomAgainstPriorityQueue) {
    std::mt19937 rng(9);
    std::vector<int> data(20000);
    std::vector<double> key(20000);
    std::vector<void *> pdata(20000);
    std::vector<double> pkey(20000);
    int n = 0, pn = 0;
    std::priority_queue<double> ref;
    for (int step = 0; step < 20000; ++step) {
        if (rng() % 3 != 0 || ref.empty()) {
            const double x = static_cast<double>(rng() % 100);
            zq_Heap_PushIntByDouble(data.data(), key.data(), &n, step, x);
            zq_Heap_PushPairByDouble(pdata.data(), pkey.data(), &pn, &data[0], x);
            ref.push(x);
        } else {
            int d;
            double k, pk;
            void *pd;
            zq_Heap_PopIntByDouble(data.data(), key.data(), &n, &d, &k);
            zq_Heap_PopPairByDouble(pdata.data(), pkey.data(), &pn, &pd, &pk);
            ASSERT_EQ(k, ref.top());
            ASSERT_EQ(pk, ref.top());
            ref.pop();
        }
    }
    // Build and adjust on pointers.
    std::vector<double> vals(300);
    std::vector<double *> h(300);
    for (int i = 0; i < 300; ++i) {
        vals[i] = static_cast<double>(rng() % 1000);
        h[i] = &vals[i];
    }
    zq_Heap_BuildPtrByDouble(h.data(), 300);
    for (int t = 0; t < 500; ++t) {
        const int i = static_cast<int>(rng() % 300);
        *h[i] = static_cast<double>(rng() % 1000);
        zq_Heap_AdjustPtrByDouble(h.data(), 300, i);
        for (int c = 1; c < 300; ++c) ASSERT_LE(*h[c], *h[(c - 1) / 2]);
    }
    std::vector<int> ids(100);
    std::vector<double> ks(100);
    for (int i = 0; i < 100; ++i) {
        ids[i] = i;
        ks[i] = static_cast<double>(rng() % 50);
    }
    zq_Heap_BuildIntByDouble(ids.data(), ks.data(), 100);
    void *pd[100];
    for (int i = 0; i < 100; ++i) pd[i] = &ids[i];
    zq_Heap_BuildPairByDouble(pd, ks.data(), 100);  // same keys, reordered again: still a heap
    for (int c = 1; c < 100; ++c) ASSERT_LE(ks[c], ks[(c - 1) / 2]);
}

}  // namespace

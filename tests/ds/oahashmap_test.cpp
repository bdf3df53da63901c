// Tests of the open-addressing hash maps: growth through the prime table,
// deletion marks and their reuse, rebuilds, the walk, the five layouts, and
// random put/delete sequences checked against std::unordered_map.
#include "ds/oahashmap.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ds/offset_array.h"

namespace {

int Live(const zq_OaHashMap2 *m) {
    int n = 0;
    for (int i = 0; i < m->bucketCount; ++i)
        if (((m->flags[i / 16] >> (2 * (i % 16))) & 3u) == 0) ++n;
    return n;
}

TEST(OaHashMap, GrowthThroughThePrimes) {
    zq_OaHashMap2 *m = nullptr;
    ASSERT_EQ(zq_OaHashMap2_Create(&m), 0);
    const std::pair<int, int> steps[] = {{3, 2},     {11, 8},     {23, 18},     {53, 41},   {97, 75},   {193, 149},
                                         {389, 300}, {769, 592}, {1543, 1188}, {3079, 2371}, {6151, 4736}};
    std::vector<std::pair<int, int>> seen;
    for (std::uint64_t k = 1; k <= 4736; ++k) {
        zq_OaHashMap2_Entry e{k, k * 3};
        ASSERT_EQ(zq_OaHashMap2_Put(m, &e, nullptr), 0);
        if (seen.empty() || seen.back().first != m->bucketCount) seen.emplace_back(m->bucketCount, m->upperBound);
        if (k == 2) {
            EXPECT_EQ(m->bucketCount, 3);
        }
        if (k == 3) {
            EXPECT_EQ(m->bucketCount, 11);
        }
        if (k == 9) {
            EXPECT_EQ(m->bucketCount, 23);
        }
    }
    const std::vector<std::pair<int, int>> want(std::begin(steps), std::end(steps));
    EXPECT_EQ(seen, want);
    for (std::uint64_t k = 1; k <= 4736; ++k) {
        zq_OaHashMap2_Key key{k};
        zq_OaHashMap2_Entry *e = nullptr;
        ASSERT_EQ(zq_OaHashMap2_Get(m, &key, &e), 1);
        ASSERT_EQ(e->value, k * 3);
    }
    std::uint64_t es = 0, occBytes = 0, allBytes = 0;
    std::uint32_t occ = 0, buckets = 0;
    zq_OaHashMap2_LayoutInfo(m, &es, &occ, &buckets, &occBytes, &allBytes);
    EXPECT_EQ(es, 16u);
    EXPECT_EQ(occ, 4736u);
    EXPECT_EQ(buckets, 6151u);
    EXPECT_EQ(allBytes, 6151u * 16 + 16 * (6151 / 16 + 1) + 32);
    EXPECT_EQ(occBytes, 4736u * 16 + 16 * (4736 / 16 + 1) + 32);
    zq_OaHashMap2_Destroy(&m);
    EXPECT_EQ(m, nullptr);
    zq_OaHashMap2_Destroy(&m);
}

TEST(OaHashMap, FreshMapAndKeepExisting) {
    zq_OaHashMap1 *m = nullptr;
    ASSERT_EQ(zq_OaHashMap1_Create(&m), 0);
    zq_OaHashMap1_Key k{5};
    zq_OaHashMap1_Entry *e = reinterpret_cast<zq_OaHashMap1_Entry *>(&m);
    EXPECT_EQ(zq_OaHashMap1_Get(m, &k, &e), 0);
    EXPECT_EQ(e, nullptr);
    e = reinterpret_cast<zq_OaHashMap1_Entry *>(&m);
    EXPECT_EQ(zq_OaHashMap1_Delete(m, &k, &e), 0);
    EXPECT_EQ(e, nullptr);
    zq_OaHashMap1_Entry a{5, 50}, b{6, 60}, c{7, 70};
    ASSERT_EQ(zq_OaHashMap1_Put(m, &a, &e), 0);
    ASSERT_EQ(zq_OaHashMap1_Put(m, &b, nullptr), 0);
    EXPECT_EQ(m->bucketCount, 3);
    ASSERT_EQ(zq_OaHashMap1_Put(m, &c, nullptr), 0);
    EXPECT_EQ(m->bucketCount, 11);
    // keys are not mixed: consecutive keys fall into consecutive buckets
    EXPECT_EQ(zq_OaHashMap1_Get(m, &k, &e), 1);
    EXPECT_EQ(e - m->entries, 5);
    m->keepExisting = 1;
    zq_OaHashMap1_Entry a2{5, 99}, *out = nullptr;
    ASSERT_EQ(zq_OaHashMap1_Put(m, &a2, &out), 0);
    EXPECT_EQ(out, e);
    EXPECT_EQ(out->value, 50);
    EXPECT_EQ(m->size, 3);
    m->keepExisting = 0;
    ASSERT_EQ(zq_OaHashMap1_Put(m, &a2, &out), 0);
    EXPECT_EQ(out->value, 99);
    EXPECT_EQ(m->size, 3);
    zq_OaHashMap1_Clear(m);
    EXPECT_EQ(m->bucketCount, 11);
    EXPECT_EQ(m->upperBound, 8);
    EXPECT_EQ(m->size, 0);
    EXPECT_EQ(zq_OaHashMap1_Get(m, &k, &e), 0);
    m->keepExisting = 1;
    zq_OaHashMap1_FreeStorage(m);
    EXPECT_EQ(m->keepExisting, 0);
    EXPECT_EQ(m->bucketCount, 0);
    EXPECT_EQ(m->entries, nullptr);
    zq_OaHashMap1_Destroy(&m);

    zq_OaHashMap1 onStack;  // a header held by value
    EXPECT_EQ(zq_OaHashMap1_Init(&onStack), 0);
    ASSERT_EQ(zq_OaHashMap1_Put(&onStack, &a, nullptr), 0);
    zq_OaHashMap1_FreeStorage(&onStack);
}

TEST(OaHashMap, DeletionMarks) {
    zq_OaHashMap1 *m = nullptr;
    ASSERT_EQ(zq_OaHashMap1_Create(&m), 0);
    for (int k = 0; k < 5; ++k) {
        zq_OaHashMap1_Entry e{k, k};
        ASSERT_EQ(zq_OaHashMap1_Put(m, &e, nullptr), 0);
    }
    ASSERT_EQ(m->bucketCount, 11);
    const int occ = m->occupiedCount;
    zq_OaHashMap1_Key k3{3};
    zq_OaHashMap1_Entry *out = nullptr;
    ASSERT_EQ(zq_OaHashMap1_Delete(m, &k3, &out), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->key, 3);  // readable until reused
    EXPECT_EQ(m->size, 4);
    EXPECT_EQ(m->occupiedCount, occ);
    // by address: a deleted bucket changes nothing; a live one is deleted
    zq_OaHashMap1_Entry *again = nullptr;
    EXPECT_EQ(zq_OaHashMap1_Delete(m, out, &again), 0);
    EXPECT_EQ(again, nullptr);
    EXPECT_EQ(zq_OaHashMap1_Delete(m, &m->entries[10], &again), 0);  // empty bucket
    EXPECT_EQ(again, nullptr);
    std::int32_t idx = 0, live = 7;
    zq_OaHashMap1_EntryIndex(m, out, &idx, &live);
    EXPECT_EQ(idx, 3);
    EXPECT_EQ(live, 0);
    zq_OaHashMap1_EntryIndex(m, &k3, &idx, &live);
    EXPECT_EQ(idx, -1);
    EXPECT_EQ(live, 0);
    // Put of the same key reuses the deleted bucket
    zq_OaHashMap1_Entry e3{3, 33}, *put = nullptr;
    ASSERT_EQ(zq_OaHashMap1_Put(m, &e3, &put), 0);
    EXPECT_EQ(put, out);
    EXPECT_EQ(m->size, 5);
    EXPECT_EQ(m->occupiedCount, occ);
    zq_OaHashMap1_EntryIndex(m, put, &idx, &live);
    EXPECT_EQ(live, 1);
    zq_OaHashMap1_Destroy(&m);
}

TEST(OaHashMap, FirstDeletedBucketOnThePathIsReused) {
    zq_OaHashMap1 *m = nullptr;
    ASSERT_EQ(zq_OaHashMap1_Create(&m), 0);
    // 11 buckets; key 21 lands in bucket 10, keys 0, 1, 2 in their own buckets
    for (int k : {0, 1, 2, 21}) {
        zq_OaHashMap1_Entry e{k, k};
        ASSERT_EQ(zq_OaHashMap1_Put(m, &e, nullptr), 0);
    }
    ASSERT_EQ(m->bucketCount, 11);
    for (int k : {1, 2}) {
        zq_OaHashMap1_Key key{k};
        ASSERT_EQ(zq_OaHashMap1_Delete(m, &key, nullptr), 0);
    }
    // key 10: home 10, step 1: path 10, 0, 1 (deleted), 2 (deleted), 3 (empty)
    zq_OaHashMap1_Entry e{10, 100}, *out = nullptr;
    const int occ = m->occupiedCount;
    ASSERT_EQ(zq_OaHashMap1_Put(m, &e, &out), 0);
    EXPECT_EQ(out - m->entries, 1);
    EXPECT_EQ(m->occupiedCount, occ);
    zq_OaHashMap1_Destroy(&m);
}

TEST(OaHashMap, RebuildAtSameSizeAndResize) {
    zq_OaHashMap2 *m = nullptr;
    ASSERT_EQ(zq_OaHashMap2_Create(&m), 0);
    for (std::uint64_t k = 0; k < 3; ++k) {
        zq_OaHashMap2_Entry e{k, 0};
        ASSERT_EQ(zq_OaHashMap2_Put(m, &e, nullptr), 0);
    }
    ASSERT_EQ(m->bucketCount, 11);
    // alternate Put and Delete of fresh keys: size stays 1..3 while the marks pile up
    bool rebuiltSame = false;
    for (std::uint64_t k = 100; k < 140; ++k) {
        zq_OaHashMap2_Entry e{k, k};
        const bool full = m->occupiedCount >= m->upperBound;
        ASSERT_EQ(zq_OaHashMap2_Put(m, &e, nullptr), 0);
        if (full) {
            EXPECT_EQ(m->bucketCount, 11);
            EXPECT_EQ(m->occupiedCount, m->size);
            rebuiltSame = true;
        }
        zq_OaHashMap2_Entry *out = nullptr;
        zq_OaHashMap2_Key key{k};
        ASSERT_EQ(zq_OaHashMap2_Delete(m, &key, &out), 0);
        ASSERT_NE(out, nullptr);
    }
    EXPECT_TRUE(rebuiltSame);
    EXPECT_EQ(Live(m), 3);
    // a request whose prime cannot hold size entries changes nothing
    EXPECT_EQ(zq_OaHashMap2_Resize(m, 2), 0);  // 3 buckets hold only 2, size is 3
    EXPECT_EQ(m->bucketCount, 11);
    EXPECT_EQ(zq_OaHashMap2_Resize(m, 1610612741u), 1);  // beyond the signed bucket count
    EXPECT_EQ(m->bucketCount, 11);
    EXPECT_EQ(zq_OaHashMap2_Resize(m, 60), 0);  // grow to 97
    EXPECT_EQ(m->bucketCount, 97);
    EXPECT_EQ(m->upperBound, 75);
    for (std::uint64_t k = 0; k < 3; ++k) {
        zq_OaHashMap2_Key key{k};
        ASSERT_EQ(zq_OaHashMap2_Get(m, &key, nullptr), 1);
    }
    zq_OaHashMap2_FreeStorage(m);
    zq_OaHashMap2_Entry one{42, 1};
    ASSERT_EQ(zq_OaHashMap2_Reserve(m, 10), 0);  // asks for 14: 23 buckets, bound 18
    EXPECT_EQ(m->bucketCount, 23);
    EXPECT_EQ(m->upperBound, 18);
    ASSERT_EQ(zq_OaHashMap2_Put(m, &one, nullptr), 0);
    ASSERT_EQ(zq_OaHashMap2_Resize(m, 0), 0);  // shrinks to 3 buckets
    EXPECT_EQ(m->bucketCount, 3);
    zq_OaHashMap2_Key key{42};
    EXPECT_EQ(zq_OaHashMap2_Get(m, &key, nullptr), 1);
    zq_OaHashMap2_Destroy(&m);
}

TEST(OaHashMap, AllocationFailureLeavesMapUnchanged) {
    zq_OaHashMap2 *m = nullptr;
    ASSERT_EQ(zq_OaHashMap2_Create(&m), 0);
    for (std::uint64_t k = 0; k < 2; ++k) {
        zq_OaHashMap2_Entry e{k, k};
        ASSERT_EQ(zq_OaHashMap2_Put(m, &e, nullptr), 0);
    }
    for (int failAt : {0, 1}) {  // flag words, then the entry array
        zq_OaHashMap2_Entry e{9, 9}, *out = reinterpret_cast<zq_OaHashMap2_Entry *>(&m);
        oarr_test_fail_after(failAt);
        EXPECT_EQ(zq_OaHashMap2_Put(m, &e, &out), 1);
        oarr_test_fail_after(-1);
        EXPECT_EQ(out, reinterpret_cast<zq_OaHashMap2_Entry *>(&m));  // untouched
        EXPECT_EQ(m->bucketCount, 3);
        EXPECT_EQ(m->size, 2);
    }
    zq_OaHashMap2_Destroy(&m);
    oarr_test_fail_after(0);
    EXPECT_EQ(zq_OaHashMap2_Create(&m), 1);
    EXPECT_EQ(m, nullptr);
}

struct WalkState {
    std::vector<std::uint64_t> seen;
    std::uint64_t stopAt;
};

int DeletingVisitor(zq_OaHashMap2 *map, void *user, std::uint32_t userValue, std::int32_t, zq_OaHashMap2_Entry *entry) {
    WalkState *w = static_cast<WalkState *>(user);
    w->seen.push_back(entry->key);
    if (entry->key % userValue == 0) zq_OaHashMap2_Delete(map, entry, nullptr);
    return entry->key == w->stopAt ? 1 : 0;
}

TEST(OaHashMap, WalkMayDelete) {
    zq_OaHashMap2 *m = nullptr;
    ASSERT_EQ(zq_OaHashMap2_Create(&m), 0);
    for (std::uint64_t k = 1; k <= 30; ++k) {
        zq_OaHashMap2_Entry e{k * 7, k};
        ASSERT_EQ(zq_OaHashMap2_Put(m, &e, nullptr), 0);
    }
    WalkState w{{}, 0};
    EXPECT_EQ(zq_OaHashMap2_ForEach(m, DeletingVisitor, &w, 2), 0);
    EXPECT_EQ(w.seen.size(), 30u);  // every entry once, deleting as we go
    std::int32_t size = 0;
    zq_OaHashMap2_Size(m, &size);
    EXPECT_EQ(size, 15);
    w = WalkState{{}, 7 * 3};
    EXPECT_EQ(zq_OaHashMap2_ForEach(m, DeletingVisitor, &w, 1000), 1);
    EXPECT_EQ(w.seen.back(), 21u);
    zq_OaHashMap2_Destroy(&m);
}

TEST(OaHashMap, WideKeys) {
    zq_OaHashMap3 *m = nullptr;
    ASSERT_EQ(zq_OaHashMap3_Create(&m), 0);
    zq_OaHashMap3_Entry ab{1, 2, 10}, ba{2, 1, 20};
    zq_OaHashMap3_Entry *pa = nullptr, *pb = nullptr;
    ASSERT_EQ(zq_OaHashMap3_Put(m, &ab, &pa), 0);
    ASSERT_EQ(zq_OaHashMap3_Put(m, &ba, &pb), 0);
    EXPECT_EQ(m->size, 2);
    EXPECT_NE(pa, pb);
    zq_OaHashMap3_Key k{2, 1};
    zq_OaHashMap3_Entry *e = nullptr;
    ASSERT_EQ(zq_OaHashMap3_Get(m, &k, &e), 1);
    EXPECT_EQ(e->value, 20u);
    std::uint64_t es = 0;
    zq_OaHashMap3_LayoutInfo(m, &es, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(es, 24u);
    zq_OaHashMap3_Destroy(&m);

    zq_OaHashMap4 *q = nullptr;
    ASSERT_EQ(zq_OaHashMap4_Create(&q), 0);
    zq_OaHashMap4_Entry x{{1, 2, 3, 4}, 5}, y{{4, 3, 2, 1}, 6};
    ASSERT_EQ(zq_OaHashMap4_Put(q, &x, nullptr), 0);
    ASSERT_EQ(zq_OaHashMap4_Put(q, &y, nullptr), 0);
    zq_OaHashMap4_Key qk{{4, 3, 2, 1}};
    zq_OaHashMap4_Entry *qe = nullptr;
    ASSERT_EQ(zq_OaHashMap4_Get(q, &qk, &qe), 1);
    EXPECT_EQ(qe->value, 6);
    zq_OaHashMap4_LayoutInfo(q, &es, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(es, 20u);
    zq_OaHashMap4_Destroy(&q);

    zq_OaHashMap5 *s = nullptr;  // created and destroyed empty
    ASSERT_EQ(zq_OaHashMap5_Create(&s), 0);
    zq_OaHashMap5_Destroy(&s);
}

constexpr int kRandomOps = 30000;  // operations of a differential run

TEST(OaHashMapDifferential, RandomPutGetDelete) {
    for (unsigned seed : {21u, 22u}) {
        std::mt19937_64 rng(seed);
        zq_OaHashMap2 *m = nullptr;
        ASSERT_EQ(zq_OaHashMap2_Create(&m), 0);
        m->keepExisting = seed & 1;
        std::unordered_map<std::uint64_t, std::uint64_t> ref;
        const std::uint64_t keyRange = seed == 21 ? 3000 : 200;
        for (int op = 0; op < kRandomOps; ++op) {
            // keys spread over the high half too: only the low 32 bits hash
            const std::uint64_t key = (rng() % keyRange) | ((rng() % 3) << 32);
            const int action = static_cast<int>(rng() % 10);
            if (action < 5) {
                zq_OaHashMap2_Entry e{key, rng()}, *out = nullptr;
                ASSERT_EQ(zq_OaHashMap2_Put(m, &e, &out), 0);
                auto it = ref.find(key);
                if (it == ref.end() || !m->keepExisting) ref[key] = e.value;
                ASSERT_EQ(out->value, ref[key]);
            } else if (action < 8) {
                zq_OaHashMap2_Key k{key};
                zq_OaHashMap2_Entry *out = nullptr;
                ASSERT_EQ(zq_OaHashMap2_Delete(m, &k, &out), 0);
                ASSERT_EQ(out != nullptr, ref.erase(key) == 1);
            } else if (action < 9) {
                zq_OaHashMap2_Key k{key};
                zq_OaHashMap2_Entry *out = nullptr;
                const int found = zq_OaHashMap2_Get(m, &k, &out);
                auto it = ref.find(key);
                ASSERT_EQ(found, it != ref.end() ? 1 : 0);
                if (found) {
                    ASSERT_EQ(out->value, it->second);
                }
            } else if (op % 97 == 0) {
                ASSERT_EQ(zq_OaHashMap2_Reserve(m, static_cast<std::uint32_t>(rng() % 100)), 0);
            }
            ASSERT_EQ(m->size, static_cast<int>(ref.size()));
            ASSERT_LE(m->occupiedCount, m->upperBound);
        }
        EXPECT_EQ(Live(m), static_cast<int>(ref.size()));
        for (const auto &kv : ref) {
            zq_OaHashMap2_Key k{kv.first};
            zq_OaHashMap2_Entry *out = nullptr;
            ASSERT_EQ(zq_OaHashMap2_Get(m, &k, &out), 1);
            ASSERT_EQ(out->value, kv.second);
        }
        zq_OaHashMap2_Destroy(&m);
    }
}

}  // namespace

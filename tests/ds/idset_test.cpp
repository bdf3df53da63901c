// Tests of the id sets and bit sets: revival of removed ids, the purge rule,
// growth on Add, order-independent comparison, random members, printing, the
// signature bytes, and random sequences checked against std::set.
#include "ds/idset.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

struct Set {
    zq_IdSet *s = nullptr;
    explicit Set(int cap) { EXPECT_EQ(zq_IdSet_Create(&s, cap), 0); }
    ~Set() { zq_IdSet_Destroy(&s); }
};

std::set<int> Live(const zq_IdSet *s) {
    std::set<int> out;
    for (int id = 1; id <= zq_IdSet_Capacity(s, nullptr); ++id)
        if (zq_IdSet_Contains(s, id)) out.insert(id);
    return out;
}

TEST(IdSet, AddRemoveRevive) {
    Set a(10);
    ASSERT_EQ(zq_IdSet_Add(a.s, 5), 0);
    ASSERT_EQ(zq_IdSet_Add(a.s, 5), 0);
    EXPECT_EQ(a.s->count, 1);
    zq_IdSet_Remove(a.s, 5);
    EXPECT_EQ(a.s->deleted, 1);
    EXPECT_EQ(zq_IdSet_Count(a.s, nullptr), 0);
    ASSERT_EQ(zq_IdSet_Add(a.s, 5), 0);
    EXPECT_EQ(a.s->count, 1);  // revived in place
    EXPECT_EQ(a.s->deleted, 0);
    ASSERT_EQ(zq_IdSet_Add(a.s, 25), 0);  // above the capacity: it becomes the id exactly
    EXPECT_EQ(zq_IdSet_Capacity(a.s, nullptr), 25);
    EXPECT_EQ(Live(a.s), (std::set<int>{5, 25}));
    EXPECT_EQ(zq_IdSet_Contains(a.s, 26), 0);
    EXPECT_EQ(zq_IdSet_Contains(a.s, 0), 0);
}

TEST(IdSet, PurgeRule) {
    Set a(40);
    for (int id = 1; id <= 30; ++id) zq_IdSet_Add(a.s, id);
    for (int id = 1; id <= 10; ++id) zq_IdSet_Remove(a.s, id);
    EXPECT_EQ(a.s->deleted, 10);  // 30 is not below 3 * 10: nothing purged
    EXPECT_EQ(a.s->count, 30);
    zq_IdSet_Remove(a.s, 11);  // 30 < 33: purged
    EXPECT_EQ(a.s->deleted, 0);
    EXPECT_EQ(a.s->count, 19);
    int id = 0, pos = 0;
    EXPECT_EQ(zq_IdSet_First(a.s, &id, &pos), 1);
    EXPECT_EQ(id, 12);
    EXPECT_EQ(pos, 1);
}

TEST(IdSet, EqualNormalisesAndSignature) {
    Set a(8), b(8), c(8);
    for (int id : {3, 1, 2}) zq_IdSet_Add(a.s, id);
    for (int id : {2, 3, 1}) zq_IdSet_Add(b.s, id);
    EXPECT_EQ(zq_IdSet_Equal(a.s, b.s), 1);
    EXPECT_EQ(a.s->list[1], 1);
    EXPECT_EQ(a.s->list[3], 3);
    for (int id : {2, 3, 4}) zq_IdSet_Add(c.s, id);
    EXPECT_EQ(zq_IdSet_Equal(a.s, c.s), 0);
    EXPECT_EQ(zq_IdSet_Equal(a.s, a.s), 1);
    // The signature of {1} is the CRC of the bytes 01 00 00 00.
    Set one(4);
    zq_IdSet_Add(one.s, 1);
    zq_IdSet_Normalize(one.s);
    std::uint32_t crc = 0;
    for (unsigned char byte : {1, 0, 0, 0}) {
        crc ^= static_cast<std::uint32_t>(byte) << 24;
        for (int k = 0; k < 8; ++k) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : (crc << 1);
    }
    EXPECT_EQ(one.s->signature, crc);
    ASSERT_EQ(zq_IdSet_Assign(c.s, a.s), 0);
    EXPECT_EQ(Live(c.s), Live(a.s));
}

TEST(IdSet, RandomMemberAndPrint) {
    Set a(8);
    zq_IdSet_Add(a.s, 7);
    for (std::uint32_t seed : {0u, 1u, 99u, 12345u}) {
        int id = 0;
        std::uint32_t sd = seed;
        EXPECT_EQ(zq_IdSet_RandomMember(a.s, &id, &sd), 0);
        EXPECT_EQ(id, 7);
    }
    zq_IdSet_Remove(a.s, 7);
    int id;
    std::uint32_t sd = 3;
    EXPECT_EQ(zq_IdSet_RandomMember(a.s, &id, &sd), 1);
    Set p(8);
    zq_IdSet_Add(p.s, 2);
    zq_IdSet_Add(p.s, 5);
    char buf[64] = {};
    std::FILE *f = fmemopen(buf, sizeof buf, "w");
    testing::internal::CaptureStdout();
    zq_IdSet_Print(p.s, f, -1);
    std::fclose(f);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "01001000");
    EXPECT_STREQ(buf, "size=        2(max        8)");
}

TEST(BitSet, SizesResizeCopyCount) {
    zq_BitSet *b = nullptr, *c = nullptr;
    ASSERT_EQ(zq_BitSet_Create(&b, 40), 0);
    int wb, w, w2, by, by2;
    zq_BitSet_Sizes(b, &wb, &w, &w2, &by, &by2);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(by, 8);
    zq_BitSet_Set(b, 1);
    zq_BitSet_Set(b, 40);
    EXPECT_EQ(zq_BitSet_PopCount(b, nullptr), 2);
    ASSERT_EQ(zq_BitSet_Resize(&b, 35, 1), 0);  // shrinking clears the bits above
    EXPECT_EQ(zq_BitSet_PopCount(b, nullptr), 1);
    ASSERT_EQ(zq_BitSet_Resize(&b, 100, 1), 0);
    EXPECT_EQ(zq_BitSet_Get(b, 1), 1);
    EXPECT_EQ(zq_BitSet_Get(b, 40), 0);
    ASSERT_EQ(zq_BitSet_Copy(&c, b), 0);
    EXPECT_EQ(zq_BitSet_Capacity(c, nullptr), 100);
    int first = 0;
    EXPECT_EQ(zq_BitSet_First(c, &first), 1);
    EXPECT_EQ(first, 1);
    ASSERT_EQ(zq_BitSet_Resize(&c, 100, 0), 0);  // same size without keep: cleared
    EXPECT_EQ(zq_BitSet_First(c, &first), 0);
    zq_BitSet_Destroy(&b);
    zq_BitSet_Destroy(&c);
    EXPECT_EQ(b, nullptr);
}

TEST(IdSet, RandomAgainstStdSet) {
    std::mt19937 rng(37);
    Set a(16), b(16);
    std::set<int> ra, rb;
    for (int step = 0; step < 20000; ++step) {
        const int id = 1 + static_cast<int>(rng() % 60);
        const int op = static_cast<int>(rng() % 6);
        zq_IdSet *s = op % 2 ? a.s : b.s;
        std::set<int> &r = op % 2 ? ra : rb;
        if (op < 2) {
            ASSERT_EQ(zq_IdSet_Add(s, id), 0);
            r.insert(id);
        } else if (op < 4) {
            zq_IdSet_Remove(s, id);
            r.erase(id);
        } else if (op == 4) {
            ASSERT_EQ(zq_IdSet_Equal(a.s, b.s) != 0, ra == rb);
        } else if (step % 50 == 0) {
            ASSERT_EQ(zq_IdSet_Assign(b.s, a.s), 0);
            rb = ra;
        }
        ASSERT_EQ(zq_IdSet_Count(s, nullptr), static_cast<int>(r.size()));
    }
    EXPECT_EQ(Live(a.s), ra);
    EXPECT_EQ(Live(b.s), rb);
}

}  // namespace

#include "ds/chained_hash_instances.h"

namespace {

TEST(I1HashSet, AddContainsRemove) {
    zq_I1HashSet *s = nullptr;
    ASSERT_EQ(zq_I1HashSet_Create2(&s, 5, 2.0), 0);
    std::set<int> ref;
    std::mt19937 rng(41);
    for (int step = 0; step < 5000; ++step) {
        const int v = static_cast<int>(rng() % 300) - 100;
        if (rng() % 3) {
            ASSERT_EQ(zq_I1HashSet_Add(s, &v), 0);
            ref.insert(v);
        } else {
            ASSERT_EQ(zq_I1HashSet_Remove(s, &v), ref.erase(v) ? 1 : 0);
        }
        ASSERT_EQ(zq_I1HashSet_Contains(s, &v), ref.count(v) ? 1 : 0);
        ASSERT_EQ(zq_I1HashSet_Count(s), static_cast<int>(ref.size()));
    }
    zq_I1HashSet_Destroy(&s);
    EXPECT_EQ(s, nullptr);
}

}  // namespace

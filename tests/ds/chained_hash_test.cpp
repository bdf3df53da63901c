// Tests of the chained hash-table template and its instances: reference hash
// values and home slots, growth, the removal rule of coalesced chains, the
// per-instance value and key rules, and random add/remove sequences checked
// against std::unordered_map together with the table's structural invariants.
#include "ds/chained_hash_instances.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using zq_cht::Mix;
using zq_cht::TextHash;

// Structural invariants of any instance: entry count, free cursor, disjoint
// chains ending in 0.
template <class T>
void ExpectConsistent(const T *t) {
    ASSERT_GE(t->nSlots, 0);
    int occupied = 0;
    std::vector<int> targeted(static_cast<size_t>(t->nSlots) + 1, 0);
    for (int s = 1; s <= t->nSlots; ++s) {
        const int link = t->Next_Ob[s];
        ASSERT_GE(link, -1);
        ASSERT_LE(link, t->nSlots);
        if (link != -1) ++occupied;
        if (link > 0) {
            ASSERT_NE(t->Next_Ob[link], -1) << "link to a free slot";
            ASSERT_EQ(targeted[link]++, 0) << "slot targeted twice";
        }
        if (s < t->iFreeCursor) {
            ASSERT_NE(link, -1) << "free slot below the cursor";
        }
    }
    ASSERT_EQ(occupied, t->nEntries);
    // Back links mirror the links.
    for (int s = 1; s <= t->nSlots; ++s) {
        if (t->Next_Ob[s] == -1) continue;
        if (t->Next_Ob[s] > 0) {
            ASSERT_EQ(t->Prev_Ob[t->Next_Ob[s]], s);
        }
        if (targeted[s] == 0) {
            ASSERT_EQ(t->Prev_Ob[s], 0) << "head with a back link";
        }
    }
    // Every chain ends: walking from any slot takes at most nSlots steps.
    for (int s = 1; s <= t->nSlots; ++s) {
        int steps = 0;
        for (int c = s; c > 0 && t->Next_Ob[c] > 0; c = t->Next_Ob[c]) ASSERT_LE(++steps, t->nSlots);
    }
}

TEST(ChainedHashReference, IntegerMix) {
    const struct {
        std::uint32_t key, mix;
        int home250;
    } cases[] = {
        {0u, 0x4636B9C9u, 126},
        {1u, 0x62BAF5A0u, 245},
        {2u, 0xFF4D1170u, 67},
        {12345u, 0x744B8103u, 34},
        {0xFFFFFFFFu, 0xDC8B039Au, -1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Mix(c.key), c.mix) << c.key;
        if (c.home250 > 0) {
            EXPECT_EQ(static_cast<int>(Mix(c.key) % 250u) + 1, c.home250) << c.key;
        }
    }
}

TEST(ChainedHashReference, PairListAndText) {
    EXPECT_EQ(zq_cht::MixPair(1, 2), 0x3B203A80u);
    EXPECT_EQ(zq_cht::MixPair(2, 1), 0x5CD98992u);
    const std::int32_t list[] = {1, 2, 3};
    EXPECT_EQ(zq_cht::MixList(3, list), 0x6E5EFB29u);
    const struct {
        const char *text;
        std::uint32_t hash;
    } texts[] = {{"abc", 0x7A91E59Cu}, {"abcd", 0x50677B6Au}, {"abcde", 0x8C476442u}, {"", 0u}};
    for (const auto &c : texts)
        EXPECT_EQ(TextHash(c.text, static_cast<std::int32_t>(std::strlen(c.text))), c.hash) << c.text;
    // a key of length 5 adds M of its fifth byte as a word of its own
    EXPECT_EQ(TextHash("abcde", 5), TextHash("abcd", 4) + Mix('e'));
    EXPECT_EQ(TextHash("abc", 3) % 250u + 1, 103u);
}

// Home slots as the tables use them: insert into a fresh 250-slot table and
// look where the entry landed.
TEST(ChainedHashReference, HomeSlotsInTables) {
    zq_I1x1iHashTable *t = nullptr;
    ASSERT_EQ(zq_I1x1iHashTable_Create(&t), 0);
    const int keys[] = {0, 1, 2, 12345}, homes[] = {126, 245, 67, 34};
    for (int i = 0; i < 4; ++i) {
        zq_I1x1iHashTable_Elem e{1, keys[i]}, *p = nullptr;
        ASSERT_EQ(zq_I1x1iHashTable_AddValue2(t, &e, &p), 0);
        EXPECT_EQ(p, &t->Entries_Ob[homes[i]]);
    }
    zq_I1x1iHashTable_Destroy(&t);

    zq_I1xStrHashTable *s = nullptr;
    ASSERT_EQ(zq_I1xStrHashTable_Create(&s), 0);
    zq_I1xStrHashTable_Elem a{1, "abc", 0}, b{1, "", 99}, *p = nullptr;
    ASSERT_EQ(zq_I1xStrHashTable_AddValue2(s, &a, &p), 0);
    EXPECT_EQ(p, &s->Entries_Ob[103]);
    EXPECT_EQ(a.nKeyLen, 3);
    ASSERT_EQ(zq_I1xStrHashTable_AddValue2(s, &b, &p), 0);  // empty key: hash 0, home 1
    EXPECT_EQ(p, &s->Entries_Ob[1]);
    EXPECT_EQ(b.nKeyLen, 0);
    zq_I1xStrHashTable_Destroy(&s);
}

TEST(ChainedHash, GrowthFrom250To500) {
    zq_I1x1iHashTable *t = nullptr;
    ASSERT_EQ(zq_I1x1iHashTable_Create(&t), 0);
    EXPECT_EQ(zq_I1x1iHashTable_GetSize(t), 0);
    for (int k = 0; k < 250; ++k) {
        zq_I1x1iHashTable_Elem e{k, k * 7};
        ASSERT_EQ(zq_I1x1iHashTable_AddValue(t, &e), 0);
        ASSERT_EQ(t->nSlots, 250);
    }
    ExpectConsistent(t);
    // table full: adding a present key still grows first, then accumulates
    zq_I1x1iHashTable_Elem again{5, 0};
    ASSERT_EQ(zq_I1x1iHashTable_AddValue(t, &again), 0);
    EXPECT_EQ(t->nSlots, 500);
    EXPECT_EQ(t->nEntries, 250);
    ExpectConsistent(t);
    for (int k = 0; k < 250; ++k) {
        zq_I1x1iHashTable_Elem e{0, k * 7};
        ASSERT_EQ(zq_I1x1iHashTable_Find(t, &e, 1), 1);
        EXPECT_EQ(e.iValue, k == 0 ? 5 : k);
    }
    std::int32_t n = 0;
    zq_I1x1iHashTable_NextSize(t, 500, &n);
    EXPECT_EQ(n, 1000);
    zq_I1x1iHashTable_Destroy(&t);
    EXPECT_EQ(t, nullptr);
    zq_I1x1iHashTable_Destroy(&t);  // null handle: nothing
}

TEST(ChainedHash, Create2GrowthSequences) {
    struct Case {
        int minSlots;
        double growth;
        std::vector<int> sizes;  // nSlots after inserting 1, 2, ... distinct keys (at the changes)
    };
    const Case cases[] = {
        {5, 2.0, {5, 10, 20}},
        {2, 0.5, {2, 3, 4, 5}},  // factor below 1: one slot at a time past the minimum
    };
    for (const Case &c : cases) {
        zq_I1x1iHashTable *t = nullptr;
        ASSERT_EQ(zq_I1x1iHashTable_Create2(&t, c.minSlots, c.growth), 0);
        std::vector<int> seen;
        for (int k = 1; k <= 20 && seen.size() < c.sizes.size(); ++k) {
            zq_I1x1iHashTable_Elem e{1, k};
            ASSERT_EQ(zq_I1x1iHashTable_AddValue(t, &e), 0);
            if (seen.empty() || seen.back() != t->nSlots) seen.push_back(t->nSlots);
        }
        EXPECT_EQ(seen, c.sizes);
        ExpectConsistent(t);
        zq_I1x1iHashTable_Destroy(&t);
    }
}

TEST(ChainedHash, EmptyTableOperations) {
    zq_I1x1iHashTable *t = nullptr;
    ASSERT_EQ(zq_I1x1iHashTable_Create(&t), 0);
    zq_I1x1iHashTable_Elem e{0, 3}, *p = reinterpret_cast<zq_I1x1iHashTable_Elem *>(&t);
    int cursor = 77;
    EXPECT_EQ(zq_I1x1iHashTable_Find(t, &e, 1), 0);
    EXPECT_EQ(zq_I1x1iHashTable_FindRef(t, &e, &p), 0);
    EXPECT_EQ(zq_I1x1iHashTable_Remove(t, &e, &p), 0);
    EXPECT_EQ(zq_I1x1iHashTable_GetFirst(t, &cursor, &p), 0);
    EXPECT_EQ(cursor, 0);
    EXPECT_EQ(zq_I1x1iHashTable_GetSize(t), 0);
    EXPECT_EQ(zq_I1x1iHashTable_Repack(t), 0);
    EXPECT_EQ(t->nSlots, 0);
    zq_I1x1iHashTable_Clear(t);
    EXPECT_EQ(t->iFreeCursor, 1);
    zq_I1x1iHashTable_Destroy(&t);
}

TEST(ChainedHash, AccumulateClearAndIterate) {
    zq_I1x1iHashTable *t = nullptr;
    ASSERT_EQ(zq_I1x1iHashTable_Create(&t), 0);
    zq_I1x1iHashTable_Elem a{3, 7}, b{4, 7};
    ASSERT_EQ(zq_I1x1iHashTable_AddValue(t, &a), 0);
    ASSERT_EQ(zq_I1x1iHashTable_AddValue(t, &b), 0);
    EXPECT_EQ(t->nEntries, 1);
    zq_I1x1iHashTable_Elem q{0, 7};
    EXPECT_EQ(zq_I1x1iHashTable_Find(t, &q, 0), 1);
    EXPECT_EQ(q.iValue, 0);  // copy flag clear: nothing copied
    EXPECT_EQ(zq_I1x1iHashTable_Find(t, &q, 1), 1);
    EXPECT_EQ(q.iValue, 7);
    for (int k = 100; k < 140; ++k) {
        zq_I1x1iHashTable_Elem e{k, k};
        ASSERT_EQ(zq_I1x1iHashTable_AddValue(t, &e), 0);
    }
    // iteration: ascending slots, each entry once
    int cursor = 0, count = 0, last = 0;
    zq_I1x1iHashTable_Elem *p = nullptr;
    for (int r = zq_I1x1iHashTable_GetFirst(t, &cursor, &p); r; r = zq_I1x1iHashTable_GetNext(t, &cursor, &p)) {
        EXPECT_GT(cursor, last);
        EXPECT_EQ(p, &t->Entries_Ob[cursor]);
        last = cursor;
        ++count;
    }
    EXPECT_EQ(count, 41);
    EXPECT_EQ(cursor, last);  // end: cursor unchanged
    OArr<zq_I1x1iHashTable_Elem> before = t->Entries_Ob;
    zq_I1x1iHashTable_Clear(t);
    EXPECT_EQ(t->nEntries, 0);
    EXPECT_EQ(t->nSlots, 250);
    EXPECT_EQ(t->iFreeCursor, 1);
    ASSERT_EQ(zq_I1x1iHashTable_AddValue(t, &a), 0);
    EXPECT_EQ(t->Entries_Ob.block(), before.block());  // no re-allocation
    ASSERT_EQ(zq_I1x1iHashTable_Repack(t), 0);
    EXPECT_EQ(t->nSlots, 250);
    EXPECT_EQ(zq_I1x1iHashTable_Find(t, &q, 1), 1);
    EXPECT_EQ(q.iValue, 3);
    zq_I1x1iHashTable_Destroy(&t);
}

// Keys chosen by their home slots in a 5-slot table (home = M(k) % 5 + 1).
int KeyWithHome(int home, int skip = 0) {
    for (int k = 0;; ++k)
        if (static_cast<int>(Mix(static_cast<std::uint32_t>(k)) % 5u) + 1 == home && skip-- == 0) return k;
}

TEST(ChainedHash, CoalescedChainsAndRemoval) {
    zq_I1x1iHashTable *t = nullptr;
    ASSERT_EQ(zq_I1x1iHashTable_Create2(&t, 5, 2.0), 0);
    // a and b share home 1; b goes to the lowest free slot (2), chained after a.
    // c has home 2, already taken by b: c goes to slot 3, appended to the chain 1 -> 2.
    const int a = KeyWithHome(1), b = KeyWithHome(1, 1), c = KeyWithHome(2);
    for (int k : {a, b, c}) {
        zq_I1x1iHashTable_Elem e{k, k};
        ASSERT_EQ(zq_I1x1iHashTable_AddValue(t, &e), 0);
    }
    EXPECT_EQ(t->Entries_Ob[1].iKey, a);
    EXPECT_EQ(t->Entries_Ob[2].iKey, b);
    EXPECT_EQ(t->Entries_Ob[3].iKey, c);
    EXPECT_EQ(t->Next_Ob[1], 2);
    EXPECT_EQ(t->Next_Ob[2], 3);
    EXPECT_EQ(t->Next_Ob[3], 0);
    // Removing b (in its chain, sitting on c's home slot): c moves into its home slot 2.
    zq_I1x1iHashTable_Elem kb{0, b}, *out = nullptr;
    ASSERT_EQ(zq_I1x1iHashTable_Remove(t, &kb, &out), 1);
    EXPECT_EQ(out, &t->Entries_Ob[3]);
    EXPECT_EQ(out->iKey, b);  // the freed slot still shows the removed entry
    EXPECT_EQ(t->Entries_Ob[2].iKey, c);
    EXPECT_EQ(t->Next_Ob[3], -1);
    EXPECT_EQ(t->iFreeCursor, 3);
    ExpectConsistent(t);
    // Removing a (at its home, the head of the chain): the predecessor scan finds none.
    zq_I1x1iHashTable_Elem ka{0, a};
    ASSERT_EQ(zq_I1x1iHashTable_Remove(t, &ka, nullptr), 1);
    EXPECT_EQ(t->Next_Ob[1], -1);
    EXPECT_EQ(t->iFreeCursor, 1);
    zq_I1x1iHashTable_Elem kc{0, c};
    EXPECT_EQ(zq_I1x1iHashTable_Find(t, &kc, 1), 1);
    EXPECT_EQ(kc.iValue, c);
    ExpectConsistent(t);
    // A key whose home lies in the middle of another chain: d (home 3) is chained
    // after c; removing c at its home slot 2 needs the predecessor scan.
    const int d = KeyWithHome(2, 1), e3 = KeyWithHome(3);
    zq_I1x1iHashTable_Elem ed{d, d}, ee{e3, e3};
    ASSERT_EQ(zq_I1x1iHashTable_AddValue(t, &ed), 0);  // home 2 taken by c: slot 1
    ASSERT_EQ(zq_I1x1iHashTable_AddValue(t, &ee), 0);  // home 3 free
    ExpectConsistent(t);
    ASSERT_EQ(zq_I1x1iHashTable_Remove(t, &kc, nullptr), 1);
    ExpectConsistent(t);
    EXPECT_EQ(zq_I1x1iHashTable_Find(t, &ed, 0), 1);
    EXPECT_EQ(zq_I1x1iHashTable_Find(t, &ee, 0), 1);
    ASSERT_EQ(zq_I1x1iHashTable_Remove(t, &ed, nullptr), 1);
    ASSERT_EQ(zq_I1x1iHashTable_Remove(t, &ee, nullptr), 1);
    EXPECT_EQ(t->nEntries, 0);
    int cursor = 0;
    zq_I1x1iHashTable_Elem *p = nullptr;
    EXPECT_EQ(zq_I1x1iHashTable_GetFirst(t, &cursor, &p), 0);
    EXPECT_EQ(t->iFreeCursor, 1);
    zq_I1x1iHashTable_Destroy(&t);
}

TEST(ChainedHash, GrowthFailureLeavesTableIntact) {
    zq_I1x1iHashTable *t = nullptr;
    ASSERT_EQ(zq_I1x1iHashTable_Create2(&t, 4, 2.0), 0);
    for (int k = 0; k < 4; ++k) {
        zq_I1x1iHashTable_Elem e{k, k};
        ASSERT_EQ(zq_I1x1iHashTable_AddValue(t, &e), 0);
    }
    for (int failAt : {0, 1}) {  // entry array, then chain array
        oarr_test_fail_after(failAt);
        zq_I1x1iHashTable_Elem e{9, 9};
        EXPECT_EQ(zq_I1x1iHashTable_AddValue(t, &e), 1);
        oarr_test_fail_after(-1);
        EXPECT_EQ(t->nSlots, 4);
        EXPECT_EQ(t->nEntries, 4);
        ExpectConsistent(t);
    }
    oarr_test_fail_after(0);
    EXPECT_EQ(zq_I1x1iHashTable_Repack(t), 1);
    EXPECT_EQ(t->nEntries, 4);
    zq_I1x1iHashTable_Destroy(&t);
    oarr_test_fail_after(0);
    EXPECT_EQ(zq_I1x1iHashTable_Create(&t), 1);
    EXPECT_EQ(t, nullptr);
}

TEST(ChainedHashInstances, SkipZero) {
    zq_D1x1iHashTable *t = nullptr;
    ASSERT_EQ(zq_D1x1iHashTable_Create(&t), 0);
    EXPECT_EQ(t->bSkipZero, 1);
    EXPECT_EQ(t->nMinSlots, 500);
    zq_D1x1iHashTable_Elem zero{0.0, 1}, negZero{-0.0, 1};
    EXPECT_EQ(zq_D1x1iHashTable_AddValue(t, &zero), 0);
    EXPECT_EQ(zq_D1x1iHashTable_AddValue(t, &negZero), 0);
    EXPECT_EQ(t->nSlots, 0);  // nothing stored, nothing grown
    zq_D1x1iHashTable_Elem plus{2.5, 4}, minus{-2.5, 4};
    ASSERT_EQ(zq_D1x1iHashTable_AddValue(t, &plus), 0);
    ASSERT_EQ(zq_D1x1iHashTable_AddValue(t, &minus), 0);
    zq_D1x1iHashTable_Elem q{9.0, 4};
    EXPECT_EQ(zq_D1x1iHashTable_Find(t, &q, 1), 1);
    EXPECT_EQ(q.dValue, 0.0);  // kept until the next growth or repack
    ASSERT_EQ(zq_D1x1iHashTable_Repack(t), 0);
    EXPECT_EQ(zq_D1x1iHashTable_Find(t, &q, 1), 0);
    EXPECT_EQ(t->nEntries, 0);
    t->bSkipZero = 0;  // callers may write the flag
    ASSERT_EQ(zq_D1x1iHashTable_AddValue(t, &zero), 0);
    EXPECT_EQ(t->nEntries, 1);
    zq_D1x1iHashTable_SetSkipZeroDefault(t);
    EXPECT_EQ(t->bSkipZero, 1);
    zq_D1x1iHashTable_Destroy(&t);
}

TEST(ChainedHashInstances, KeyKinds) {
    // 64-bit keys sharing their low half: same home, two entries.
    zq_I1x1pHashTable *p = nullptr;
    ASSERT_EQ(zq_I1x1pHashTable_Create(&p), 0);
    zq_I1x1pHashTable_Elem k1{1, (std::int64_t{1} << 32) + 1}, k2{2, (std::int64_t{1} << 33) + 1}, *r1, *r2;
    ASSERT_EQ(zq_I1x1pHashTable_AddValue2(p, &k1, &r1), 0);
    ASSERT_EQ(zq_I1x1pHashTable_AddValue2(p, &k2, &r2), 0);
    EXPECT_EQ(p->nEntries, 2);
    EXPECT_EQ(p->Next_Ob[static_cast<int>(r1 - p->Entries_Ob.block()) + 1], static_cast<int>(r2 - p->Entries_Ob.block()) + 1);
    zq_I1x1pHashTable_Destroy(&p);

    // Pair keys: order matters.
    zq_I1x2pHashTable *pp = nullptr;
    ASSERT_EQ(zq_I1x2pHashTable_Create(&pp), 0);
    zq_I1x2pHashTable_Elem ab{10, 20, 1}, ba{20, 10, 1};
    ASSERT_EQ(zq_I1x2pHashTable_AddValue(pp, &ab), 0);
    ASSERT_EQ(zq_I1x2pHashTable_AddValue(pp, &ba), 0);
    ASSERT_EQ(zq_I1x2pHashTable_AddValue(pp, &ab), 0);
    EXPECT_EQ(pp->nEntries, 2);
    zq_I1x2pHashTable_Elem q{10, 20, 0};
    EXPECT_EQ(zq_I1x2pHashTable_Find(pp, &q, 1), 1);
    EXPECT_EQ(q.iValue, 2);
    zq_I1x2pHashTable_Destroy(&pp);

    zq_D1x2iHashTable *d = nullptr;
    ASSERT_EQ(zq_D1x2iHashTable_Create(&d), 0);
    zq_D1x2iHashTable_Elem d12{1.0, 1, 2}, d21{2.0, 2, 1};
    ASSERT_EQ(zq_D1x2iHashTable_AddValue(d, &d12), 0);
    ASSERT_EQ(zq_D1x2iHashTable_AddValue(d, &d21), 0);
    EXPECT_EQ(d->nEntries, 2);
    zq_D1x2iHashTable_Destroy(&d);

    // Integer lists: equal contents at different addresses; empty lists match.
    zq_I1xIntListHashTable *l = nullptr;
    ASSERT_EQ(zq_I1xIntListHashTable_Create(&l), 0);
    std::int32_t a1[] = {1, 2, 3}, a2[] = {1, 2, 3}, a3[] = {1, 2, 4};
    zq_I1xIntListHashTable_Elem e1{1, 3, a1}, e2{1, 3, a2}, e3{1, 3, a3}, e0{5, 0, nullptr}, e00{0, 0, a1};
    ASSERT_EQ(zq_I1xIntListHashTable_AddValue(l, &e1), 0);
    ASSERT_EQ(zq_I1xIntListHashTable_AddValue(l, &e2), 0);
    ASSERT_EQ(zq_I1xIntListHashTable_AddValue(l, &e3), 0);
    ASSERT_EQ(zq_I1xIntListHashTable_AddValue(l, &e0), 0);
    EXPECT_EQ(l->nEntries, 3);
    EXPECT_EQ(zq_I1xIntListHashTable_Find(l, &e00, 1), 1);
    EXPECT_EQ(e00.iValue, 5);
    zq_I1xIntListHashTable_Elem q2{0, 3, a2};
    EXPECT_EQ(zq_I1xIntListHashTable_Find(l, &q2, 1), 1);
    EXPECT_EQ(q2.iValue, 2);
    zq_I1xIntListHashTable_Destroy(&l);

    // Integer set: a present key is kept once.
    zq_0x1iHashTable *s = nullptr;
    ASSERT_EQ(zq_0x1iHashTable_Create2(&s, 5, 2.0), 0);
    zq_0x1iHashTable_Elem k{42}, *r = nullptr, *r2b = nullptr;
    ASSERT_EQ(zq_0x1iHashTable_AddValue2(s, &k, &r), 0);
    ASSERT_EQ(zq_0x1iHashTable_AddValue2(s, &k, &r2b), 0);
    EXPECT_EQ(s->nEntries, 1);
    EXPECT_EQ(r, r2b);
    EXPECT_EQ(zq_0x1iHashTable_Find(s, &k, 1), 1);
    zq_0x1iHashTable_Destroy(&s);
}

TEST(ChainedHashInstances, TextKeys) {
    zq_0xStrHashTable *s = nullptr;
    ASSERT_EQ(zq_0xStrHashTable_Create(&s), 0);
    char buf1[] = "abcd", buf2[] = "abcd";
    zq_0xStrHashTable_Elem e{buf1, -5}, q{buf2, 12345};
    EXPECT_EQ(zq_0xStrHashTable_Find(s, &q), 0);
    EXPECT_EQ(q.nKeyLen, 12345);  // empty table: not measured
    ASSERT_EQ(zq_0xStrHashTable_AddValue(s, &e), 0);
    EXPECT_EQ(e.nKeyLen, 4);
    zq_0xStrHashTable_Elem *r = nullptr;
    EXPECT_EQ(zq_0xStrHashTable_FindRef(s, &q, &r), 1);  // same text, other address
    EXPECT_EQ(q.nKeyLen, 4);
    EXPECT_EQ(r->pKey, buf1);  // the caller's pointer is stored
    zq_0xStrHashTable_Destroy(&s);

    zq_I1xStrHashTable *t = nullptr;
    ASSERT_EQ(zq_I1xStrHashTable_Create(&t), 0);
    EXPECT_EQ(t->bSkipZero, 0);
    EXPECT_EQ(t->bGivenLength, 0);
    zq_I1xStrHashTable_Elem zero{0, "zero", 0};
    ASSERT_EQ(zq_I1xStrHashTable_AddValue(t, &zero), 0);  // flag clear: a zero value is stored
    EXPECT_EQ(t->nEntries, 1);
    zq_I1xStrHashTable_Elem absent{0, "absent-key", 0};
    EXPECT_EQ(zq_I1xStrHashTable_Find(t, &absent, 1), 0);
    EXPECT_EQ(absent.nKeyLen, 10);  // measured even when absent
    zq_I1xStrHashTable_Elem ab{1, "ab", 0}, abc{1, "abc", 0};
    ASSERT_EQ(zq_I1xStrHashTable_AddValue(t, &ab), 0);
    ASSERT_EQ(zq_I1xStrHashTable_AddValue(t, &abc), 0);
    EXPECT_EQ(t->nEntries, 3);
    // given-length mode: "abc" with length 2 is the key "ab"
    t->bGivenLength = 1;
    zq_I1xStrHashTable_Elem prefix{0, "abc", 2};
    EXPECT_EQ(zq_I1xStrHashTable_Find(t, &prefix, 1), 1);
    EXPECT_EQ(prefix.iValue, 1);
    EXPECT_EQ(prefix.nKeyLen, 2);
    t->bGivenLength = 0;
    t->bSkipZero = 1;
    zq_I1xStrHashTable_Elem z2{0, "other", 0};
    ASSERT_EQ(zq_I1xStrHashTable_AddValue(t, &z2), 0);
    EXPECT_EQ(t->nEntries, 3);
    zq_I1xStrHashTable_Elem rem{0, "ab", 0}, *out = nullptr;
    ASSERT_EQ(zq_I1xStrHashTable_Remove(t, &rem, &out), 1);
    EXPECT_STREQ(out->pKey, "ab");
    EXPECT_EQ(out->iValue, 1);
    zq_I1xStrHashTable_Destroy(&t);

    zq_I1x2StrHashTable *t2 = nullptr;
    ASSERT_EQ(zq_I1x2StrHashTable_Create(&t2), 0);
    zq_I1x2StrHashTable_Elem x{1, "a", 0, "b", 0}, y{1, "b", 0, "a", 0};
    ASSERT_EQ(zq_I1x2StrHashTable_AddValue(t2, &x), 0);
    ASSERT_EQ(zq_I1x2StrHashTable_AddValue(t2, &y), 0);
    ASSERT_EQ(zq_I1x2StrHashTable_AddValue(t2, &x), 0);
    EXPECT_EQ(t2->nEntries, 2);
    zq_I1x2StrHashTable_Elem qx{0, "a", 0, "b", 0};
    EXPECT_EQ(zq_I1x2StrHashTable_Find(t2, &qx, 1), 1);
    EXPECT_EQ(qx.iValue, 2);
    EXPECT_EQ(qx.nKey2Len, 1);
    zq_I1x2StrHashTable_Destroy(&t2);
}

TEST(ChainedHashInstances, KeyOwningTable) {
    zq_I2xStrCopyHashTable *t = nullptr;
    ASSERT_EQ(zq_I2xStrCopyHashTable_Create(&t), 0);
    char name[32] = "mutex-one";
    zq_I2xStrCopyHashTable_Elem e{7, 1, name, 0}, *p = nullptr;
    ASSERT_EQ(zq_I2xStrCopyHashTable_AddValue2(t, &e, &p), 0);
    EXPECT_NE(p->pKeyCopy, name);
    std::strcpy(name, "overwritten");  // the caller may reuse its buffer
    zq_I2xStrCopyHashTable_Elem q{0, 0, "mutex-one", 0}, *r = nullptr;
    ASSERT_EQ(zq_I2xStrCopyHashTable_FindRef(t, &q, &r), 1);
    EXPECT_EQ(r, p);
    zq_I2xStrCopyHashTable_Elem inc{0, 1, "mutex-one", 0}, dec{0, -1, "mutex-one", 0};
    ASSERT_EQ(zq_I2xStrCopyHashTable_AddValue2(t, &inc, &p), 0);
    EXPECT_EQ(p->iValue2, 2);
    ASSERT_EQ(zq_I2xStrCopyHashTable_AddValue(t, &dec), 0);
    ASSERT_EQ(zq_I2xStrCopyHashTable_AddValue(t, &dec), 0);
    EXPECT_EQ(t->nEntries, 1);
    ASSERT_EQ(zq_I2xStrCopyHashTable_Find(t, &q, 1), 1);
    EXPECT_EQ(q.iValue1, 7);
    EXPECT_EQ(q.iValue2, 0);
    // key duplicate failure: nothing stored
    oarr_test_fail_after(0);
    zq_I2xStrCopyHashTable_Elem f{1, 1, "failing", 0};
    EXPECT_EQ(zq_I2xStrCopyHashTable_AddValue(t, &f), 1);
    EXPECT_EQ(t->nEntries, 1);
    ExpectConsistent(t);
    // Remove releases the copy: null key, length 0, old values
    ASSERT_EQ(zq_I2xStrCopyHashTable_Remove(t, &q, &r), 1);
    EXPECT_EQ(r->pKeyCopy, nullptr);
    EXPECT_EQ(r->nKeyLen, 0);
    EXPECT_EQ(r->iValue1, 7);
    // growth and Repack move the copies; Clear and Destroy release them (ASan checks)
    ASSERT_EQ(zq_I2xStrCopyHashTable_Resize(t, 250), 0);  // not above nSlots: nothing
    for (int i = 0; i < 600; ++i) {
        std::string key = "name" + std::to_string(i % 300);
        zq_I2xStrCopyHashTable_Elem k{i, 1, key.c_str(), 0};
        ASSERT_EQ(zq_I2xStrCopyHashTable_AddValue(t, &k), 0);
    }
    EXPECT_EQ(t->nEntries, 300);
    EXPECT_EQ(t->nSlots, 500);
    ASSERT_EQ(zq_I2xStrCopyHashTable_Repack(t), 0);
    ExpectConsistent(t);
    zq_I2xStrCopyHashTable_Clear(t);
    EXPECT_EQ(t->nSlots, 500);
    zq_I2xStrCopyHashTable_Elem again{1, 1, "again", 0};
    ASSERT_EQ(zq_I2xStrCopyHashTable_AddValue(t, &again), 0);
    zq_I2xStrCopyHashTable_FreeKeys(t);
    ASSERT_EQ(zq_I2xStrCopyHashTable_Resize(t, 0), 0);  // arrays released
    EXPECT_EQ(t->nSlots, 0);
    EXPECT_EQ(zq_I2xStrCopyHashTable_Find(t, &again, 1), 0);
    zq_I2xStrCopyHashTable_Destroy(&t);
    EXPECT_EQ(t, nullptr);
}

TEST(ChainedHashInstances, SixtyFourBitValues) {
    zq_L1x1iHashTable *l = nullptr;
    ASSERT_EQ(zq_L1x1iHashTable_Create(&l), 0);
    zq_L1x1iHashTable_Elem big{std::int64_t{1} << 31, 3};
    ASSERT_EQ(zq_L1x1iHashTable_AddValue(l, &big), 0);
    ASSERT_EQ(zq_L1x1iHashTable_AddValue(l, &big), 0);
    zq_L1x1iHashTable_Elem q{0, 3};
    ASSERT_EQ(zq_L1x1iHashTable_Find(l, &q, 1), 1);
    EXPECT_EQ(q.lValue, std::int64_t{1} << 32);
    zq_L1x1iHashTable_Destroy(&l);

    int objA = 0, objB = 0;
    zq_P1x2iHashTable *p = nullptr;
    ASSERT_EQ(zq_P1x2iHashTable_Create(&p), 0);
    zq_P1x2iHashTable_Elem e12{&objA, 1, 2, 100}, e21{nullptr, 2, 1, 0}, again{&objB, 1, 2, 200};
    ASSERT_EQ(zq_P1x2iHashTable_AddValue(p, &e12), 0);
    ASSERT_EQ(zq_P1x2iHashTable_AddValue(p, &e21), 0);
    EXPECT_EQ(p->nEntries, 2);
    zq_P1x2iHashTable_Elem *r = nullptr;
    ASSERT_EQ(zq_P1x2iHashTable_AddValue2(p, &again, &r), 0);
    EXPECT_EQ(r->pValue, &objB);
    EXPECT_EQ(r->iExtra, 100);
    zq_P1x2iHashTable_Elem qn{&objA, 2, 1, 0};
    ASSERT_EQ(zq_P1x2iHashTable_Find(p, &qn, 1), 1);
    EXPECT_EQ(qn.pValue, nullptr);
    // the several-key fold: M(M(k1) + k2), without the template's extra term
    EXPECT_EQ(p->Entries_Ob.at(1) + (Mix(Mix(1) + 2) % 250u), r);
    zq_P1x2iHashTable_Destroy(&p);

    zq_P1x5iHashTable *p5 = nullptr;
    ASSERT_EQ(zq_P1x5iHashTable_Create2(&p5, 10, 2.0), 0);
    for (int i = 1; i <= 11; ++i) {
        zq_P1x5iHashTable_Elem e{&objA, i, i + 1, i + 2, i + 3, i + 4};
        ASSERT_EQ(zq_P1x5iHashTable_AddValue(p5, &e), 0);
        EXPECT_EQ(p5->nSlots, i <= 10 ? 10 : 20);
    }
    zq_P1x5iHashTable_Elem q5{nullptr, 4, 5, 6, 7, 8};
    ASSERT_EQ(zq_P1x5iHashTable_Find(p5, &q5, 1), 1);
    EXPECT_EQ(q5.pValue, &objA);
    zq_P1x5iHashTable_Destroy(&p5);

    zq_P1x3iHashTable *p3 = nullptr;
    zq_P1x4iHashTable *p4 = nullptr;
    zq_P1x1iHashTable *p1 = nullptr;
    ASSERT_EQ(zq_P1x3iHashTable_Create(&p3), 0);
    ASSERT_EQ(zq_P1x4iHashTable_Create(&p4), 0);
    ASSERT_EQ(zq_P1x1iHashTable_Create(&p1), 0);
    zq_P1x3iHashTable_Elem e3{&objA, 1, 2, 3}, q3{nullptr, 1, 2, 4};
    zq_P1x4iHashTable_Elem e4{&objA, 1, 2, 3, 4}, q4{nullptr, 1, 2, 3, 4};
    zq_P1x1iHashTable_Elem e1{&objB, 9}, q1{nullptr, 9};
    ASSERT_EQ(zq_P1x3iHashTable_AddValue(p3, &e3), 0);
    ASSERT_EQ(zq_P1x4iHashTable_AddValue(p4, &e4), 0);
    ASSERT_EQ(zq_P1x1iHashTable_AddValue(p1, &e1), 0);
    EXPECT_EQ(zq_P1x3iHashTable_Find(p3, &q3, 1), 0);
    EXPECT_EQ(zq_P1x4iHashTable_Find(p4, &q4, 1), 1);
    EXPECT_EQ(q4.pValue, &objA);
    EXPECT_EQ(zq_P1x1iHashTable_Find(p1, &q1, 1), 1);
    EXPECT_EQ(q1.pValue, &objB);
    zq_P1x3iHashTable_Destroy(&p3);
    zq_P1x4iHashTable_Destroy(&p4);
    zq_P1x1iHashTable_Destroy(&p1);
}

TEST(ChainedHashInstances, TablePool) {
    zq_D1x2iHashTablePool *pool = nullptr;
    ASSERT_EQ(zq_D1x2iHashTablePool_Create(&pool), 0);
    zq_D1x2iHashTable *a = nullptr;
    ASSERT_EQ(zq_D1x2iHashTablePool_CheckOut(pool, &a), 0);
    EXPECT_EQ(pool->nCapacity, 50);
    EXPECT_EQ(a, pool->Tables_Ob[1]);
    EXPECT_EQ(a->nMinSlots, 500);
    EXPECT_EQ(a->bSkipZero, 1);
    zq_D1x2iHashTable_Elem e{1.5, 1, 2};
    ASSERT_EQ(zq_D1x2iHashTable_AddValue(a, &e), 0);
    zq_D1x2iHashTable *keep = a;
    zq_D1x2iHashTablePool_Release(pool, &a);
    EXPECT_EQ(a, nullptr);
    zq_D1x2iHashTablePool_Release(pool, &a);  // null: nothing
    zq_D1x2iHashTable *foreign = nullptr;
    ASSERT_EQ(zq_D1x2iHashTable_Create(&foreign), 0);
    zq_D1x2iHashTable *f = foreign;
    zq_D1x2iHashTablePool_Release(pool, &f);
    EXPECT_EQ(f, foreign);
    zq_D1x2iHashTable_Destroy(&foreign);
    ASSERT_EQ(zq_D1x2iHashTablePool_CheckOut(pool, &a), 0);
    EXPECT_EQ(a, keep);
    EXPECT_EQ(a->nEntries, 1);  // old entries stay
    std::vector<zq_D1x2iHashTable *> out(51);
    out[0] = a;
    for (int i = 1; i < 50; ++i) ASSERT_EQ(zq_D1x2iHashTablePool_CheckOut(pool, &out[i]), 0);
    EXPECT_EQ(pool->nCapacity, 50);
    ASSERT_EQ(zq_D1x2iHashTablePool_CheckOut(pool, &out[50]), 0);
    EXPECT_EQ(pool->nCapacity, 76);
    for (int i = 1; i <= 51; ++i) EXPECT_EQ(pool->InUse_Ob[i], 1);
    ASSERT_EQ(zq_D1x2iHashTablePool_Resize(pool, 0), 0);
    EXPECT_EQ(pool->nCapacity, 0);
    ASSERT_EQ(zq_D1x2iHashTablePool_CheckOut(pool, &a), 0);
    EXPECT_EQ(pool->nCapacity, 50);
    EXPECT_EQ(pool->nHandedOut, 1);
    zq_D1x2iHashTablePool_Destroy(&pool);
    EXPECT_EQ(pool, nullptr);
}

// ---- random add/remove sequences against std::unordered_map -------------------

constexpr int kRandomOps = 20000;   // operations per differential run
constexpr int kCheckEvery = 500;    // full structural check interval

TEST(ChainedHashDifferential, IntKeys) {
    for (unsigned seed : {1u, 2u, 3u}) {
        std::mt19937 rng(seed);
        zq_I1x1iHashTable *t = nullptr;
        ASSERT_EQ(zq_I1x1iHashTable_Create2(&t, seed == 1 ? 1 : 7, seed == 3 ? 1.3 : 2.0), 0);
        std::unordered_map<int, int> ref;
        const int keyRange = seed == 2 ? 50 : 1500;
        for (int op = 0; op < kRandomOps; ++op) {
            const int key = static_cast<int>(rng() % keyRange) - keyRange / 3;
            const int action = static_cast<int>(rng() % 10);
            if (action < 5) {
                zq_I1x1iHashTable_Elem e{static_cast<int>(rng() % 100), key};
                ASSERT_EQ(zq_I1x1iHashTable_AddValue(t, &e), 0);
                ref[key] += e.iValue;
            } else if (action < 9) {
                zq_I1x1iHashTable_Elem e{0, key}, *out = nullptr;
                const int removed = zq_I1x1iHashTable_Remove(t, &e, &out);
                auto it = ref.find(key);
                ASSERT_EQ(removed, it != ref.end() ? 1 : 0);
                if (removed) {
                    EXPECT_EQ(out->iKey, key);
                    EXPECT_EQ(out->iValue, it->second);
                    ref.erase(it);
                }
            } else {
                ASSERT_EQ(zq_I1x1iHashTable_Repack(t), 0);
            }
            ASSERT_EQ(t->nEntries, static_cast<int>(ref.size()));
            if (op % kCheckEvery == 0) {
                ExpectConsistent(t);
                for (const auto &kv : ref) {
                    zq_I1x1iHashTable_Elem q{0, kv.first};
                    ASSERT_EQ(zq_I1x1iHashTable_Find(t, &q, 1), 1);
                    ASSERT_EQ(q.iValue, kv.second);
                }
            }
        }
        ExpectConsistent(t);
        int cursor = 0, visited = 0;
        zq_I1x1iHashTable_Elem *p = nullptr;
        for (int r = zq_I1x1iHashTable_GetFirst(t, &cursor, &p); r; r = zq_I1x1iHashTable_GetNext(t, &cursor, &p)) {
            ASSERT_EQ(ref.at(p->iKey), p->iValue);
            ++visited;
        }
        EXPECT_EQ(visited, static_cast<int>(ref.size()));
        zq_I1x1iHashTable_Destroy(&t);
    }
}

TEST(ChainedHashDifferential, TextKeysOwnedAndBorrowed) {
    std::mt19937 rng(11);
    std::vector<std::string> names;
    for (int i = 0; i < 700; ++i) names.push_back("n" + std::to_string(i * 37 % 1009) + std::string(i % 7, 'x'));
    zq_I1xStrHashTable *b = nullptr;
    zq_I2xStrCopyHashTable *c = nullptr;
    ASSERT_EQ(zq_I1xStrHashTable_Create2(&b, 3, 2.0), 0);
    ASSERT_EQ(zq_I2xStrCopyHashTable_Create2(&c, 3, 2.0), 0);
    std::unordered_map<std::string, int> ref;
    for (int op = 0; op < kRandomOps / 2; ++op) {
        const std::string &key = names[rng() % names.size()];
        if (rng() % 3 != 0) {
            const int v = static_cast<int>(rng() % 50) + 1;
            zq_I1xStrHashTable_Elem eb{v, key.c_str(), 0};
            zq_I2xStrCopyHashTable_Elem ec{v, 0, key.c_str(), 0};
            ASSERT_EQ(zq_I1xStrHashTable_AddValue(b, &eb), 0);
            ASSERT_EQ(zq_I2xStrCopyHashTable_AddValue(c, &ec), 0);
            ref[key] += v;
        } else {
            std::string probe = key;  // a different address for the same text
            zq_I1xStrHashTable_Elem eb{0, probe.c_str(), 0};
            zq_I2xStrCopyHashTable_Elem ec{0, 0, probe.c_str(), 0};
            const int expect = ref.erase(key) ? 1 : 0;
            ASSERT_EQ(zq_I1xStrHashTable_Remove(b, &eb, nullptr), expect);
            ASSERT_EQ(zq_I2xStrCopyHashTable_Remove(c, &ec, nullptr), expect);
        }
        ASSERT_EQ(b->nEntries, static_cast<int>(ref.size()));
        ASSERT_EQ(c->nEntries, static_cast<int>(ref.size()));
        if (op % kCheckEvery == 0) {
            ExpectConsistent(b);
            ExpectConsistent(c);
        }
    }
    for (const auto &kv : ref) {
        zq_I1xStrHashTable_Elem qb{0, kv.first.c_str(), 0};
        zq_I2xStrCopyHashTable_Elem qc{0, 0, kv.first.c_str(), 0};
        ASSERT_EQ(zq_I1xStrHashTable_Find(b, &qb, 1), 1);
        ASSERT_EQ(zq_I2xStrCopyHashTable_Find(c, &qc, 1), 1);
        EXPECT_EQ(qb.iValue, kv.second);
        EXPECT_EQ(qc.iValue1, kv.second);
    }
    zq_I1xStrHashTable_Destroy(&b);
    zq_I2xStrCopyHashTable_Destroy(&c);
}

}  // namespace

// Tests of the pair-keyed sum map, the index registry, the table cell formats
// and the line set: worked cases of each, growth of the sum map, and random
// sums checked against std::map.
#include "ds/pairsummap.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <utility>

#include "ds/cellformat.h"
#include "ds/indexregistry.h"

namespace {

TEST(PairSumMap, WorkedCases) {
    zq_PairSumMap *m = nullptr;
    ASSERT_EQ(zq_PairSumMap_Create(&m, 1, 2, 0, 0.25), 0);
    EXPECT_EQ(m->nCapacity, 100);
    std::int32_t cursor = 0;
    EXPECT_EQ(zq_PairSumMap_First(m, &cursor), nullptr);
    EXPECT_EQ(cursor, 101);
    EXPECT_EQ(zq_PairSumMap_Add(m, 0.0, 1, 1), 0);
    EXPECT_EQ(zq_PairSumMap_Add(m, -0.0, 1, 1), 0);
    EXPECT_EQ(m->nCount, 0);
    zq_PairSumMap_Add(m, 1.5, 3, 7);
    zq_PairSumMap_Add(m, 2.5, 3, 7);
    double v = 0;
    ASSERT_EQ(zq_PairSumMap_Get(m, 3, 7, &v), 1);
    EXPECT_EQ(v, 4.0);
    EXPECT_EQ(m->nCount, 1);
    EXPECT_EQ(zq_PairSumMap_Hash(m, 3, 7), zq_PairSumMap_Hash(m, 7, 3));
    zq_PairSumMap_Add(m, 1.0, 7, 3);
    EXPECT_EQ(m->nCount, 2);
    ASSERT_EQ(zq_PairSumMap_Get(m, 7, 3, &v), 1);
    EXPECT_EQ(v, 1.0);
    zq_PairSumMap_Add(m, -1.0, 7, 3);  // its sum comes back to exactly 0
    for (int k = 0; k < 98; ++k) zq_PairSumMap_Add(m, 1.0, 100 + k, k);
    EXPECT_EQ(m->nCapacity, 100);
    zq_PairSumMap_Add(m, 1.0, 999, 999);  // the 101st entry grows the map
    EXPECT_EQ(m->nCapacity, 125);
    EXPECT_EQ(m->nCount, 100);  // the zero sum was not carried over
    EXPECT_EQ(zq_PairSumMap_Get(m, 7, 3, &v), 0);
    zq_PairSumMap_Destroy(&m);
    ASSERT_EQ(zq_PairSumMap_Create(&m, 1, 2, 4, 0), 0);
    EXPECT_EQ(zq_PairSumMap_GrowTarget(m), 5);  // a quarter, never less than one slot
    for (int k = 0; k < 4; ++k) zq_PairSumMap_AddNoGrow(m, 1.0, k, k);
    EXPECT_EQ(zq_PairSumMap_AddNoGrow(m, 1.0, 9, 9), 1);
    EXPECT_EQ(m->iFreeCursor, 5);
    zq_PairSumMap_Destroy(&m);
}

TEST(PairSumMap, RandomAgainstStdMap) {
    std::mt19937 rng(47);
    zq_PairSumMap *m = nullptr;
    ASSERT_EQ(zq_PairSumMap_Create(&m, 1, 2, 10, 0.5), 0);
    std::map<std::pair<int, int>, double> ref;
    for (int step = 0; step < 20000; ++step) {
        const int a = static_cast<int>(rng() % 80), b = static_cast<int>(rng() % 80);
        const double v = static_cast<double>(static_cast<int>(rng() % 5) - 2);
        ASSERT_EQ(zq_PairSumMap_Add(m, v, a, b), 0);
        if (v != 0) ref[{a, b}] += v;
    }
    for (const auto &[k, want] : ref) {
        double got = 0;
        if (zq_PairSumMap_Get(m, k.first, k.second, &got)) {
            EXPECT_EQ(got, want);
        } else {
            EXPECT_EQ(want, 0.0);  // dropped at a growth because the sum was 0
        }
    }
    int walked = 0;
    std::int32_t c = 0;
    for (zq_PairSumMap_Entry *e = zq_PairSumMap_First(m, &c); e; e = zq_PairSumMap_Next(m, &c)) ++walked;
    EXPECT_EQ(walked, m->nCount);
    zq_PairSumMap_Destroy(&m);
}

TEST(IndexRegistry, MarksAndReset) {
    zq_IndexRegistry r;
    zq_IndexRegistry_Init(&r);
    int count = 0, was = 0, flag = 0;
    ASSERT_EQ(zq_IndexRegistry_Mark(&r, 5, 0, &count, &was), 0);
    EXPECT_EQ(r.nCapacity, 5);
    EXPECT_EQ(r.nHighest, 5);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(r.Records_Ob[5].nListCap, 11);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(zq_IndexRegistry_IsMarked(&r, i, 0, &flag), 0);
    for (int i : {0, -3, 6}) EXPECT_EQ(zq_IndexRegistry_IsMarked(&r, i, 0, &flag), 0);
    zq_IndexRegistry_Mark(&r, 5, 0, &count, &was);
    EXPECT_EQ(was, 1);
    EXPECT_EQ(r.Records_Ob[5].nMarkCount, 1);
    zq_IndexRegistry_Settle(&r, 5);  // no hold and no auto-unmark: stays marked
    EXPECT_EQ(zq_IndexRegistry_IsMarked(&r, 5, 0, &flag), 1);
    zq_IndexRegistry_Reset(&r);
    EXPECT_EQ(zq_IndexRegistry_IsMarked(&r, 5, 0, &flag), 0);
    EXPECT_EQ(r.Records_Ob[5].nListCap, 11);
    zq_IndexRegistry_Mark(&r, 5, 0, &count, &was);
    EXPECT_EQ(r.Records_Ob[5].nMarkCount, 1);
    EXPECT_EQ(zq_IndexRegistry_Mark(&r, 0, 0, &count, &was), 1);
    EXPECT_EQ(zq_IndexRegistry_ReturnOne(), 1);
    zq_IndexRegistry_Free(&r);
    EXPECT_EQ(r.nCapacity, 0);
}

TEST(CellFormat, FormatsAndCells) {
    char i[24], d[24], t[24], blank[16];
    zq_CellFormat_Build(0, 0, i, d, t, blank);
    EXPECT_STREQ(i, "%6d ");
    EXPECT_STREQ(d, "%6.3f ");
    EXPECT_STREQ(t, "%6s ");
    EXPECT_STREQ(blank, "    .");
    zq_CellFormat_Build(2, 0, i, d, t, blank);
    EXPECT_STREQ(d, "%2.0f ");  // w = 2 gives no decimals
    EXPECT_STREQ(blank, ".");
    zq_CellFormat_Build(1, 0, i, d, t, blank);
    EXPECT_STREQ(blank, "");
    char out[128] = {};
    std::FILE *f = fmemopen(out, sizeof out, "w");
    zq_CellFormat_Build(0, 0, i, d, t, blank);
    zq_CellFormat_PrintInt(f, 0, 0, 1, t, i, blank);
    zq_CellFormat_PrintInt(f, 0, 0, 0, t, i, blank);
    zq_CellFormat_PrintInt(f, 1, 0, 1, t, i, blank);
    zq_CellFormat_PrintReal(f, 0, 1.5, d);
    zq_CellFormat_PrintReal(f, 1, 1.5, d);
    std::fclose(f);
    EXPECT_STREQ(out, "    .     0      .  1.50  1.500 ");
}

TEST(LineSet, CreateAndBytes) {
    zq_LineSet *s = nullptr;
    ASSERT_EQ(zq_LineSet_Create(&s, 16, 0), 0);
    EXPECT_EQ(s->lineWidth, 32);
    EXPECT_EQ(s->bufferSize, 16);
    EXPECT_STREQ(s->lines[8], "");
    EXPECT_EQ(s->lines[2] - s->lines[1], 32);
    std::memset(s->bytes, 'x', 16);
    zq_LineSet_ClearBytes(s, 3, 4);
    EXPECT_EQ(s->bytes[1], 'x');
    EXPECT_EQ(s->bytes[2], 0);
    EXPECT_EQ(s->bytes[4], 'x');
    ASSERT_EQ(zq_LineSet_ResizeBytes(s, 32, 1), 0);
    EXPECT_EQ(s->bytes[0], 'x');
    zq_LineSet_Destroy(&s);
    EXPECT_EQ(s, nullptr);
    int *cell = nullptr;
    ASSERT_EQ(zq_IntCell_Create(&cell), 0);
    EXPECT_EQ(*cell, 0);
    void *p = cell;
    zq_Pointer_Free(&p);
    EXPECT_EQ(p, nullptr);
}

}  // namespace

// Tests of the block arena, the byte buffer and the toolkit sparse matrix:
// piece placement and rewinding, table growth, buffer growth and wrapping,
// transposes, copies and compaction in both numberings, allocation failures.
#include "ds/arena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <tuple>
#include <vector>

#include "ds/offset_array.h"
#include "ds/sparsematrix.h"

namespace {

TEST(Arena, PlacementRewindAndGrowth) {
    zq_Arena *a = zq_Arena_Create(nullptr, 12);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->block_size, 4096);
    char *p1 = static_cast<char *>(zq_Arena_Alloc(a, 10, 1));
    char *p2 = static_cast<char *>(zq_Arena_Alloc(a, 20, 0));
    ASSERT_NE(p1, nullptr);
    EXPECT_EQ(p1, a->blocks[0]);
    EXPECT_EQ(p2, p1 + 16);
    char *p3 = static_cast<char *>(zq_Arena_Alloc(a, 4090, 0));
    EXPECT_EQ(p3, a->blocks[1]);
    EXPECT_EQ(zq_Arena_Alloc(a, 5000, 0), nullptr);
    zq_Arena_Mark(a);
    void *first = zq_Arena_Alloc(a, 8, 0);
    zq_Arena_Alloc(a, 8, 0);
    zq_Arena_Alloc(a, 8, 0);
    zq_Arena_ReleaseToMark(a);
    EXPECT_EQ(zq_Arena_Alloc(a, 8, 0), first);
    zq_Arena_Reset(a);
    EXPECT_EQ(zq_Arena_Alloc(a, 1, 0), p1);  // blocks are kept for reuse
    for (int b = 0; b < 9; ++b) zq_Arena_Alloc(a, 4096, 0);
    EXPECT_EQ(a->table_size, 16);  // the ninth block doubled the table
    zq_Arena_Destroy(&a);
    EXPECT_EQ(a, nullptr);
}

TEST(Arena, FailuresKeepThePosition) {
    for (int failAt = 0; failAt < 2; ++failAt) {
        oarr_test_fail_after(failAt);
        EXPECT_EQ(zq_Arena_Create(nullptr, 6), nullptr);
        oarr_test_fail_after(-1);
    }
    zq_Arena *a = zq_Arena_Create(nullptr, 6);
    oarr_test_fail_after(0);
    EXPECT_EQ(zq_Arena_Alloc(a, 8, 0), nullptr);
    oarr_test_fail_after(-1);
    EXPECT_EQ(a->position, 0);
    for (int b = 0; b < 8; ++b) zq_Arena_Alloc(a, 64, 0);
    oarr_test_fail_after(0);  // the table growth fails
    EXPECT_EQ(zq_Arena_Alloc(a, 8, 0), nullptr);
    oarr_test_fail_after(-1);
    EXPECT_EQ(a->position, 8 * 64);
    EXPECT_NE(zq_Arena_Alloc(a, 8, 1), nullptr);
    zq_Arena_Destroy(&a);
}

TEST(ByteBuffer, GrowthWrapAndRelease) {
    zq_ByteBuffer *b = nullptr;
    ASSERT_EQ(zq_ByteBuffer_Create(nullptr, &b), 0);
    for (std::int64_t want : {256, 512, 1024}) {
        ASSERT_EQ(zq_ByteBuffer_Grow(b), 0);
        EXPECT_EQ(b->capacity, want);
    }
    b->length = 100;
    zq_ByteBuffer_Reset(b);
    EXPECT_EQ(b->length, 0);
    EXPECT_EQ(b->capacity, 1024);
    oarr_test_fail_after(0);
    EXPECT_EQ(zq_ByteBuffer_Grow(b), -1);
    oarr_test_fail_after(-1);
    EXPECT_EQ(b->capacity, 1024);
    zq_ByteBuffer_Destroy(&b);
    EXPECT_EQ(b, nullptr);
    char mine[16] = "abcdef";
    zq_ByteBuffer w;
    zq_ByteBuffer_Init(nullptr, &w);
    zq_ByteBuffer_Wrap(nullptr, &w, mine, 6);
    EXPECT_EQ(zq_ByteBuffer_Grow(&w), -3);
    zq_ByteBuffer_Release(&w);  // the caller's memory stays
    EXPECT_EQ(w.data, nullptr);
    zq_ReverseBytes(mine, 6);
    EXPECT_STREQ(mine, "fedcba");
}

// A matrix held in vectors, with room for gaps.
struct Mat {
    std::vector<std::int64_t> start;
    std::vector<int> len, index;
    std::vector<double> value;
    zq_SparseMatrix m{};
    Mat(int rows, int cols, int byCols, int nv, int nz) : start(nv), len(nv), index(nz), value(nz) {
        m.rows = rows;
        m.cols = cols;
        m.by_columns = byCols;
        m.start = start.data();
        m.len = len.data();
        m.index = index.data();
        m.value = value.data();
    }
};

using Entries = std::vector<std::vector<std::pair<int, double>>>;
Entries Read(const zq_SparseMatrix *m, int base) {
    Entries e(m->by_columns ? m->cols : m->rows);
    for (std::size_t v = 0; v < e.size(); ++v)
        for (int k = 0; k < m->len[v]; ++k)
            e[v].emplace_back(m->index[m->start[v] - base + k], m->value[m->start[v] - base + k]);
    return e;
}

TEST(SparseMatrix, TransposeWorkedCaseBothBases) {
    for (int base : {0, 1}) {
        Mat a(2, 3, 1, 3, 3);  // columns {(0,1),(1,2)}, {}, {(0,3)} with a gap before column 2
        a.start = {base + 0, base + 2, base + 2};
        a.len = {2, 0, 1};
        a.index = {base + 0, base + 1, base + 0};
        a.value = {1.0, 2.0, 3.0};
        zq_SparseMatrix *t = base ? zq_SparseMatrix_AllocTransposed1(nullptr, &a.m) : zq_SparseMatrix_AllocTransposed(nullptr, &a.m);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->by_columns, 0);
        EXPECT_EQ(t->vector_capacity, 2);
        EXPECT_EQ(t->nonzero_capacity, 3);
        const Entries want = {{{base + 0, 1.0}, {base + 2, 3.0}}, {{base + 0, 2.0}}};
        EXPECT_EQ(Read(t, base), want) << base;
        Mat back(2, 3, 0, 3, 3);
        if (base) zq_SparseMatrix_TransposeInto1(&back.m, t);
        else zq_SparseMatrix_TransposeInto(&back.m, t);
        EXPECT_EQ(Read(&back.m, base), Read(&a.m, base));
        zq_SparseMatrix_Free(&t);
        EXPECT_EQ(t, nullptr);
    }
    Mat e(3, 2, 1, 2, 1);  // no entries: every result vector is empty and starts at the base
    zq_SparseMatrix *t = zq_SparseMatrix_AllocTransposed1(nullptr, &e.m);
    for (int v = 0; v < 3; ++v) {
        EXPECT_EQ(t->len[v], 0);
        EXPECT_EQ(t->start[v], 1);
    }
    zq_SparseMatrix_Free(&t);
    zq_SparseMatrix_TransposeInto(nullptr, &e.m);
    oarr_test_fail_after(0);
    EXPECT_EQ(zq_SparseMatrix_AllocTransposed(nullptr, &e.m), nullptr);
    oarr_test_fail_after(-1);
}

TEST(SparseMatrix, CopyAndCompactCloseGaps) {
    std::mt19937 rng(31);
    for (int base : {0, 1}) {
        Mat a(6, 5, 0, 6, 60), c(0, 0, 0, 6, 60);
        int pos = base;
        for (int v = 0; v < 6; ++v) {
            pos += static_cast<int>(rng() % 3);  // gaps
            a.start[v] = pos;
            a.len[v] = static_cast<int>(rng() % 5);
            for (int k = 0; k < a.len[v]; ++k) {
                a.index[pos - base + k] = base + static_cast<int>(rng() % 5);
                a.value[pos - base + k] = v * 10 + k;
            }
            pos += a.len[v];
        }
        if (base) zq_SparseMatrix_Copy1(&a.m, &c.m);
        else zq_SparseMatrix_Copy(&a.m, &c.m);
        EXPECT_EQ(Read(&c.m, base), Read(&a.m, base));
        EXPECT_EQ(c.m.rows, 6);
        EXPECT_EQ(c.start[0], base);
        for (int v = 1; v < 6; ++v) EXPECT_EQ(c.start[v], c.start[v - 1] + c.len[v - 1]);
        if (base) {
            const Entries before = Read(&a.m, 1);
            zq_SparseMatrix_Compact1(&a.m);
            EXPECT_EQ(Read(&a.m, 1), before);
            EXPECT_EQ(a.start, c.start);
            zq_SparseMatrix_Compact1(&a.m);  // already contiguous: nothing changes
            EXPECT_EQ(a.start, c.start);
        }
    }
}

}  // namespace

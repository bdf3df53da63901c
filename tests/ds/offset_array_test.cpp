// Tests of the 1-based arrays, offset matrices and string tables.
#include "ds/offset_array.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(OffsetArray, AllocWriteAndRelease) {
    OArr<std::int32_t> a;
    ASSERT_EQ(oarr_alloc_int(5, OARR_MODE_REPLACE, &a), 0);
    ASSERT_TRUE(a);
    for (int i = 1; i <= 5; ++i) a[i] = i * 10;
    // handle[1]..handle[5] are exactly the 20 bytes of the block
    EXPECT_EQ(&a[1], a.block());
    EXPECT_EQ(reinterpret_cast<char *>(&a[5]) - reinterpret_cast<char *>(a.block()), 16);
    EXPECT_EQ(oarr_alloc_int(0, OARR_MODE_REPLACE, &a), 0);
    EXPECT_FALSE(a);
    EXPECT_EQ(oarr_alloc_int(0, OARR_MODE_REPLACE, &a), 0);  // second release harmless
    EXPECT_FALSE(a);
}

TEST(OffsetArray, ResizeKeepsContents) {
    OArr<double> d;
    ASSERT_EQ(oarr_alloc_dbl(10, OARR_MODE_RESIZE, &d), 0);  // null handle: allocate
    for (int i = 1; i <= 10; ++i) d[i] = i + 0.5;
    ASSERT_EQ(oarr_alloc_dbl(20, OARR_MODE_RESIZE, &d), 0);
    for (int i = 1; i <= 10; ++i) EXPECT_EQ(d[i], i + 0.5);
    ASSERT_EQ(oarr_alloc_dbl(5, OARR_MODE_RESIZE, &d), 0);
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(d[i], i + 0.5);
    oarr_free(&d);
    EXPECT_FALSE(d);
}

// Allocation failure per mode: what the handle holds afterwards.
struct FailCase {
    int mode;
    bool handleNullAfter;
};

TEST(OffsetArray, FailureLeavesHandleAsModeSays) {
    const FailCase cases[] = {
        {OARR_MODE_REPLACE, false},
        {OARR_MODE_RELEASE_FIRST, true},
        {OARR_MODE_RESIZE, false},
    };
    for (const FailCase &c : cases) {
        OArr<std::int32_t> a;
        ASSERT_EQ(oarr_alloc_int(3, OARR_MODE_REPLACE, &a), 0);
        a[1] = 7;
        a[3] = 9;
        std::int32_t *before = a.block();
        oarr_test_fail_after(0);
        EXPECT_EQ(oarr_alloc_int(8, c.mode, &a), 1) << c.mode;
        if (c.handleNullAfter) {
            EXPECT_FALSE(a);
        } else {
            ASSERT_EQ(a.block(), before);
            EXPECT_EQ(a[1], 7);
            EXPECT_EQ(a[3], 9);
        }
        oarr_free(&a);
    }
}

TEST(OffsetArray, UnknownMode) {
    OArr<std::int32_t> a;
    ASSERT_EQ(oarr_alloc_int(2, OARR_MODE_REPLACE, &a), 0);
    std::int32_t *before = a.block();
    EXPECT_EQ(oarr_alloc_int(4, 3, &a), 1);
    EXPECT_EQ(a.block(), before);
    EXPECT_EQ(oarr_alloc_int(0, 3, &a), 0);  // count 0 still releases
    EXPECT_FALSE(a);
}

TEST(OffsetArray, CopyTable) {
    struct Case {
        int count1, count2;
        bool nullSource;
        int copied;
    };
    const Case cases[] = {
        {3, 7, false, 3},
        {7, 3, false, 3},
        {3, 7, true, 0},
        {-2, 7, false, 0},
        {0, 7, false, 0},
    };
    for (const Case &c : cases) {
        OArr<std::int32_t> src, dst;
        ASSERT_EQ(oarr_alloc_int(7, OARR_MODE_REPLACE, &src), 0);
        ASSERT_EQ(oarr_alloc_int(7, OARR_MODE_REPLACE, &dst), 0);
        for (int i = 1; i <= 7; ++i) {
            src[i] = i;
            dst[i] = -1;
        }
        OArr<std::int32_t> nullArr;
        const OArr<std::int32_t> *s = c.nullSource ? &nullArr : &src;
        EXPECT_EQ(oarr_copy_int(c.count1, s, c.count2, &dst), c.copied);
        for (int i = 1; i <= 7; ++i) EXPECT_EQ(dst[i], i <= c.copied ? i : -1);
        oarr_free(&src);
        oarr_free(&dst);
    }
}

TEST(OffsetArray, GenericElementSizeAndBytes) {
    struct Big {
        char bytes[2000];
    };
    OArr<Big> b;
    ASSERT_EQ(oarr_alloc(3, OARR_MODE_REPLACE, &b, sizeof(Big)), 0);
    std::memset(b[3].bytes, 'x', sizeof(Big));
    OArr<Big> c;
    ASSERT_EQ(oarr_alloc(3, OARR_MODE_REPLACE, &c), 0);
    EXPECT_EQ(oarr_copy(3, &b, 3, &c), 3);
    EXPECT_EQ(c[3].bytes[1999], 'x');
    oarr_free(&b);
    oarr_free(&c);

    char *bytes = nullptr;
    ASSERT_EQ(oarr_alloc_bytes(8, OARR_MODE_REPLACE, &bytes), 0);
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>(i);  // handle[0]..handle[7]
    char *other = nullptr;
    ASSERT_EQ(oarr_alloc_bytes(4, OARR_MODE_REPLACE, &other), 0);
    EXPECT_EQ(oarr_copy_bytes(8, &bytes, 4, &other), 4);
    EXPECT_EQ(other[3], 3);
    EXPECT_EQ(oarr_alloc_bytes(0, OARR_MODE_REPLACE, &bytes), 0);
    EXPECT_EQ(bytes, nullptr);
    oarr_alloc_bytes(0, OARR_MODE_REPLACE, &other);

    OArr<void *> p;
    ASSERT_EQ(oarr_alloc_ptr(2, OARR_MODE_REPLACE, &p), 0);
    p[2] = &p;
    OArr<void *> q;
    ASSERT_EQ(oarr_alloc_ptr(2, OARR_MODE_REPLACE, &q), 0);
    EXPECT_EQ(oarr_copy_ptr(2, &p, 2, &q), 2);
    EXPECT_EQ(q[2], &p);
    oarr_free(&p);
    oarr_free(&q);
}

TEST(OffsetArray, BytesAllZero) {
    const unsigned char z[4] = {0, 0, 0, 0};
    const unsigned char nz[4] = {0, 0, 1, 0};
    EXPECT_EQ(bytes_all_zero(nz, 0), 1);
    EXPECT_EQ(bytes_all_zero(z, 4), 1);
    EXPECT_EQ(bytes_all_zero(nz, 2), 1);
    EXPECT_EQ(bytes_all_zero(nz, 3), 0);
}

TEST(OffsetArray, StringTable) {
    char *chars = nullptr;
    OArr<char *> table;
    ASSERT_EQ(oarr_alloc_strings(3, 16, &chars, &table), 0);
    EXPECT_EQ(table[1], chars);
    EXPECT_EQ(table[3], chars + 32);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(table[i][0], '\0');
    std::strcpy(table[2], "name");
    ASSERT_EQ(oarr_alloc_strings(5, 16, &chars, &table), 0);  // grows; strings empty again
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(table[i][0], '\0');
    EXPECT_EQ(oarr_alloc_strings(0, 16, &chars, &table), 0);
    EXPECT_EQ(chars, nullptr);
    EXPECT_FALSE(table);
}

TEST(OffsetMatrix, AllocAndFree) {
    OMat M;
    ASSERT_EQ(omat_alloc(&M, 0, 2, 1, 3), 0);
    for (int r = 0; r <= 2; ++r)
        for (int c = 1; c <= 3; ++c) M[r][c] = r * 10 + c;
    EXPECT_EQ(M.row(1), M.row(0) + 3);
    EXPECT_EQ(M[2].at(3), M[0].at(1) + 8);  // one block, rows back to back
    EXPECT_EQ(M[2][3], 23.0);
    omat_free(&M, 0, 2, 1, 3);
    EXPECT_FALSE(M);

    OMat E;
    EXPECT_EQ(omat_alloc(&E, 3, 2, 1, 1), 0);  // empty range: untouched
    EXPECT_FALSE(E);

    oarr_test_fail_after(1);  // row block succeeds, data block fails
    EXPECT_EQ(omat_alloc(&E, 1, 2, 1, 2), 1);
    EXPECT_FALSE(E);
}

TEST(OffsetMatrix, WrapAndRewrap) {
    double data[6] = {1, 2, 3, 4, 5, 6};
    OMat M;
    ASSERT_EQ(omat_wrap(&M, 1, 2, 0, 2, data, 6), 0);
    EXPECT_EQ(M[1].at(0), &data[0]);
    EXPECT_EQ(M[2][2], 6.0);
    OMat N;
    EXPECT_EQ(omat_wrap(&N, 1, 3, 0, 2, data, 6), 1);  // 3 x 3 does not fit
    EXPECT_FALSE(N);
    oarr_free(&M, M.rlo);
    EXPECT_FALSE(M);

    double big[15];
    for (int i = 0; i < 15; ++i) big[i] = i;
    ASSERT_EQ(omat_wrap(&M, 1, 5, 1, 3, big, 15), 0);
    omat_rewrap(&M, 0, 4, 1, 3, big + 0, 0, 1, 5);  // same length: accepted
    EXPECT_EQ(M.rlo, 0);
    EXPECT_EQ(M[0][1], 0.0);
    EXPECT_EQ(M[4][3], 14.0);
    omat_rewrap(&M, 0, 5, 1, 3, big, 0, 0, 4);  // one row too many: rejected
    EXPECT_EQ(M.rlo, 0);
    EXPECT_EQ(M[4][3], 14.0);
    omat_free(&M, M.rlo, 4, 1, 3);  // wrapped: the caller's data stay
    EXPECT_FALSE(M);
    EXPECT_EQ(big[14], 14.0);
}

}  // namespace

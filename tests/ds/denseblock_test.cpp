// Tests of the dense block matrix: reshaping with kept values, negative index
// ranges, maps, assignment, printing and the built-in reshaping self-test.
#include "ds/denseblock.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DenseBlockMatrix, ReshapeKeepsTheCommonBlock) {
    zq_DenseBlockMatrix *m = nullptr;
    ASSERT_EQ(zq_DenseBlockMatrix_Create(&m, 3, 4), 0);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 4; ++j) zq_DenseBlockMatrix_At(m, i, j) = 10 * i + j;
    ASSERT_EQ(zq_DenseBlockMatrix_InitMaps(m, 0), 0);
    zq_DenseBlockMatrix_RowMap(m, 2) = 7;
    ASSERT_EQ(zq_DenseBlockMatrix_Resize(m, 4, 2, 5, 2, 1), 0);  // rows 2..5, columns 2..6
    for (int i = 2; i <= 5; ++i)
        for (int j = 2; j <= 6; ++j) {
            const double want = (i <= 3 && j <= 4) ? 10 * i + j : 0;
            EXPECT_EQ(zq_DenseBlockMatrix_At(m, i, j), want) << i << "," << j;
        }
    EXPECT_EQ(zq_DenseBlockMatrix_RowMap(m, 2), 7);
    EXPECT_EQ(zq_DenseBlockMatrix_RowMap(m, 5), 1);   // new entries get lower index - 1
    EXPECT_EQ(zq_DenseBlockMatrix_ColMap(m, 6), 1);
    ASSERT_EQ(zq_DenseBlockMatrix_Resize(m, 7, -2, 7, -2, 1), 0);
    zq_DenseBlockMatrix_At(m, -2, -2) = 5;
    EXPECT_EQ(zq_DenseBlockMatrix_At(m, 3, 4), 34);
    zq_DenseBlockMatrix *c = nullptr;
    ASSERT_EQ(zq_DenseBlockMatrix_Create(&c, 1, 1), 0);
    ASSERT_EQ(zq_DenseBlockMatrix_Assign(c, m, 0), 0);
    EXPECT_EQ(zq_DenseBlockMatrix_At(c, -2, -2), 5);
    EXPECT_EQ(zq_DenseBlockMatrix_RowMap(c, 2), 7);
    zq_DenseBlockMatrix_Zero(c, 1);
    EXPECT_EQ(zq_DenseBlockMatrix_At(c, -2, -2), 0);
    EXPECT_EQ(zq_DenseBlockMatrix_RowMap(c, 2), -3);
    zq_DenseBlockMatrix_Destroy(&c);
    zq_DenseBlockMatrix_Destroy(&m);
    EXPECT_EQ(m, nullptr);
}

TEST(DenseBlockMatrix, PrintAndSelfTest) {
    zq_DenseBlockMatrix *m = nullptr;
    ASSERT_EQ(zq_DenseBlockMatrix_Create(&m, 1, 2), 0);
    zq_DenseBlockMatrix_At(m, 1, 2) = 1.5;
    char out[256] = {};
    std::FILE *f = fmemopen(out, sizeof out, "w");
    zq_DenseBlockMatrix_Print(m, f);
    std::fclose(f);
    EXPECT_STREQ(out, "            1         2 \n  1     0.000     1.500 \n");
    ASSERT_EQ(zq_DenseBlockMatrix_Resize(m, 0, 1, 0, 1, 0), 0);  // frees everything
    EXPECT_EQ(m->data, nullptr);
    zq_DenseBlockMatrix_Destroy(&m);
    testing::internal::CaptureStdout();
    EXPECT_EQ(zq_DenseBlockMatrix_SelfTest(), 0);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find(" -2 "), std::string::npos);
}

}  // namespace

// QLVOsparseftran / QLVOsparsebtran implementations after a solve: the
// transformed column of a basic variable is its unit vector by position,
// the backward transform of a unit vector meets that column in 1, bad
// indices are refused, and without a loaded problem both refuse.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/problem.h"
#include "formats/readprob.h"
#include "qlvo.h"
#include "simplex/simplex_work.h"
#include "simplex/sparsesolve.h"
#include "simplex/spx_testsolve.h"

namespace {

const std::string kModels = QLVO_SHARED_DATA_DIR;

class SparseSolve : public ::testing::Test {
   protected:
    QLVOprob p = nullptr;
    SimplexWork *w = nullptr;
    void SetUp() override {
        ASSERT_EQ(QLVOinit(nullptr), 0);
        ASSERT_EQ(QLVOcreateprob(&p), 0);
        ASSERT_EQ(QLVOreadprob_internal(p, (kModels + "/netlib/adlittle.mps.gz").c_str(), ""), 0);
        SpxTestResult r;
        spx_testsolve(p, 0, &r);
        ASSERT_EQ(r.status, 'O');
        w = simplex_work(p);
    }
    void TearDown() override {
        simplex_work_release(p);
        QLVOdestroyprob(p);
        QLVOfree();
    }
    // A structural basic at some position.
    int32_t BasicColumn(int32_t *pos) const {
        for (int32_t i = 1; i <= w->nrow; ++i)
            if (w->basis_header[i] > w->nrow) {
                *pos = i;
                return w->basis_header[i];
            }
        return 0;
    }
};

TEST_F(SparseSolve, FtranOfABasicColumnIsItsUnitVector) {
    int32_t pos = 0;
    const int32_t j = BasicColumn(&pos);
    ASSERT_GT(j, 0);
    std::vector<double> val(static_cast<size_t>(w->nrow), 0.0);
    std::vector<int> ind(static_cast<size_t>(w->nrow), 0);
    int n = 0;
    for (int64_t k = w->col_start[j], e = k + w->col_count[j]; k < e; ++k) {
        val[w->row_index[k] - 1] = w->value[k];
        ind[n++] = w->row_index[k] - 1;
    }
    ASSERT_EQ(QLVOsparseftran_internal(p, val.data(), ind.data(), &n), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(ind[0], pos - 1);
    EXPECT_NEAR(val[pos - 1], 1.0, 1e-12);
}

TEST_F(SparseSolve, BtranOfAUnitVectorMeetsTheColumnInOne) {
    int32_t pos = 0;
    const int32_t j = BasicColumn(&pos);
    std::vector<double> val(static_cast<size_t>(w->nrow), 0.0);
    std::vector<int> ind(static_cast<size_t>(w->nrow), 0);
    val[pos - 1] = 1.0;
    ind[0] = pos - 1;
    int n = 1;
    ASSERT_EQ(QLVOsparsebtran_internal(p, val.data(), ind.data(), &n), 0);
    double s = 0.0;
    for (int64_t k = w->col_start[j], e = k + w->col_count[j]; k < e; ++k) s += val[w->row_index[k] - 1] * w->value[k];
    EXPECT_NEAR(s, 1.0, 1e-12);
    int listed = 0;
    for (double v : val) listed += v != 0.0;
    EXPECT_EQ(listed, n);
}

TEST_F(SparseSolve, BadIndicesAreRefused) {
    std::vector<double> val(static_cast<size_t>(w->nrow), 0.0);
    struct Case {
        std::vector<int> ind;
    };
    const Case cases[] = {{{-1}}, {{w->nrow}}, {{0, 0}}};
    for (const Case &c : cases) {
        std::vector<int> ind(static_cast<size_t>(w->nrow), 0);
        for (size_t k = 0; k < c.ind.size(); ++k) ind[k] = c.ind[k];
        int n = static_cast<int>(c.ind.size());
        EXPECT_NE(QLVOsparseftran_internal(p, val.data(), ind.data(), &n), 0);
    }
    // Missing arrays and counts outside 0..ROWS are refused before any work.
    std::vector<int> ind(static_cast<size_t>(w->nrow), 0);
    int n = 0, tooMany = w->nrow + 1, negative = -1;
    EXPECT_EQ(QLVOsparseftran_internal(p, nullptr, ind.data(), &n), 32);
    EXPECT_EQ(QLVOsparsebtran_internal(p, val.data(), nullptr, &n), 32);
    EXPECT_EQ(QLVOsparseftran_internal(p, val.data(), ind.data(), nullptr), 32);
    EXPECT_EQ(QLVOsparseftran_internal(p, val.data(), ind.data(), &tooMany), 32);
    EXPECT_EQ(QLVOsparsebtran_internal(p, val.data(), ind.data(), &negative), 32);
}

TEST(SparseSolveNoProblem, Refused) {
    ASSERT_EQ(QLVOinit(nullptr), 0);
    QLVOprob p = nullptr;
    ASSERT_EQ(QLVOcreateprob(&p), 0);
    double v[1] = {1.0};
    int ind[1] = {0}, n = 1;
    EXPECT_NE(QLVOsparseftran_internal(p, v, ind, &n), 0);
    EXPECT_NE(QLVOsparsebtran_internal(p, v, ind, &n), 0);
    simplex_work_release(p);
    QLVOdestroyprob(p);
    QLVOfree();
}

}  // namespace

// QLVOscale / QLVOgetscale on a real problem, through the exports and the
// implementations: exponents read back as set, the matrix scaled by exactly
// those powers of two, zero exponents restoring every coefficient bit for
// bit, null arrays, and the refusal without a loaded problem.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/problem.h"
#include "formats/readprob.h"
#include "qlvo.h"
#include "simplex/scaling_iface.h"
#include "simplex/simplex_work.h"

namespace {

const std::string kModels = QLVO_SHARED_DATA_DIR;

class ScaleIface : public ::testing::Test {
   protected:
    QLVOprob p = nullptr;
    int rows = 0, cols = 0;
    void SetUp() override {
        ASSERT_EQ(QLVOinit(nullptr), 0);
        ASSERT_EQ(QLVOcreateprob(&p), 0);
        ASSERT_EQ(QLVOreadprob_internal(p, (kModels + "/netlib/afiro.mps.gz").c_str(), ""), 0);
        rows = p->ca.icom.nrow;
        cols = p->ca.icom.nseq - p->ca.icom.kscol + 1;
    }
    void TearDown() override {
        simplex_work_release(p);
        QLVOdestroyprob(p);
        QLVOfree();
    }
    std::vector<double> Matrix() const {
        std::vector<double> m;
        for (int32_t j = p->ca.icom.kscol; j <= p->ca.icom.nseq; ++j)
            for (int64_t k = p->a.mstart_v[j], e = k + p->a.mnel_v[j]; k < e; ++k) m.push_back(p->a.dmatval_v[k]);
        return m;
    }
};

TEST_F(ScaleIface, SetReadAndUndo) {
    const std::vector<double> before = Matrix();
    std::vector<int> r(static_cast<size_t>(rows)), c(static_cast<size_t>(cols));
    for (int i = 0; i < rows; ++i) r[i] = (i % 5) - 2;
    for (int j = 0; j < cols; ++j) c[j] = (j % 3) - 1;
    ASSERT_EQ(QLVOscale(p, r.data(), c.data()), 0);
    std::vector<int> r2(static_cast<size_t>(rows), 99), c2(static_cast<size_t>(cols), 99);
    ASSERT_EQ(QLVOgetscale(p, r2.data(), c2.data()), 0);
    EXPECT_EQ(r2, r);
    EXPECT_EQ(c2, c);
    // a'_ij = 2^(r_i + c_j) a_ij.
    size_t t = 0;
    for (int32_t j = p->ca.icom.kscol; j <= p->ca.icom.nseq; ++j)
        for (int64_t k = p->a.mstart_v[j], e = k + p->a.mnel_v[j]; k < e; ++k, ++t) {
            const int e2 = r[p->a.mrwind_v[k] - 1] + c[j - p->ca.icom.kscol];
            EXPECT_EQ(p->a.dmatval_v[k], std::ldexp(before[t], e2)) << "element " << t;
        }
    // Zero exponents give every coefficient back exactly.
    std::vector<int> zr(static_cast<size_t>(rows), 0), zc(static_cast<size_t>(cols), 0);
    ASSERT_EQ(QLVOscale_internal(p, zr.data(), zc.data()), 0);
    const std::vector<double> after = Matrix();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(std::memcmp(after.data(), before.data(), after.size() * sizeof(double)), 0);
    // Null arrays read nothing.
    EXPECT_EQ(QLVOgetscale_internal(p, nullptr, nullptr), 0);
}

TEST(ScaleIfaceNoProblem, Refused) {
    ASSERT_EQ(QLVOinit(nullptr), 0);
    QLVOprob p = nullptr;
    ASSERT_EQ(QLVOcreateprob(&p), 0);
    int r[1] = {0};
    EXPECT_NE(QLVOgetscale(p, r, nullptr), 0);
    QLVOdestroyprob(p);
    QLVOfree();
}

}  // namespace

// Spare-room trimming, the simplex work-array group and the nonbasic status
// repair: mat_trim_spare(2, 0, 10) on 5 spare rows, 3 spare columns and 100
// spare elements; limits at or above the spare counts change nothing.
#include <gtest/gtest.h>

#include <vector>

#include "core/probmem.h"
#include "core/problem.h"
#include "prob/probgrow.h"
#include "prob/probmatrix.h"
#include "qlvo.h"

namespace {

class Trim : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(QLVOinit(nullptr), 0);
        ASSERT_EQ(QLVOcreateprob(&p), 0);
        p->ms.msg.quietLevel = 1;
        p->ca.issv.nrxtra = 5;
        p->ca.issv.ncxtra = 3;
        p->ca.issv.nmxtra = 100;
        const double rhs[] = {4, 1, 2}, obj[] = {1, -2, 3}, lb[] = {0, -1e20, -2}, ub[] = {1e20, 5, 2};
        const int start[] = {0, 2, 3, 5}, rind[] = {0, 2, 1, 0, 1};
        const double val[] = {1, 2, 3, 4, 5};
        ASSERT_EQ(QLVOloadlp(p, "t", 3, 3, "LGE", rhs, nullptr, obj, start, nullptr, rind, val, lb, ub), 0);
    }
    void TearDown() override {
        EXPECT_EQ(QLVOdestroyprob(p), 0);
        EXPECT_EQ(QLVOfree(), 0);
    }
    std::vector<double> cols() {
        std::vector<double> out(3 * 3 + 6);
        int st[4], ri[5], n;
        double v[5];
        EXPECT_EQ(QLVOgetcols(p, st, ri, v, 5, &n, 0, 2), 0);
        for (int j = 0; j < 3; ++j)
            for (int q = st[j]; q < st[j + 1]; ++q) out[ri[q] * 3 + j] = v[q];
        EXPECT_EQ(QLVOgetobj(p, out.data() + 9, 0, 2), 0);
        EXPECT_EQ(QLVOgetlb(p, out.data() + 12, 0, 2), 0);
        return out;
    }
    QLVOprob p = nullptr;
};

TEST_F(Trim, TrimsToTheLimits) {
    auto &ic = p->ca.icom;
    ASSERT_EQ(ic.nrspar, 5);
    ASSERT_EQ(ic.ncspar, 3);
    ASSERT_EQ(ic.nmspar, 100);
    const auto before = cols();
    const int k0 = ic.kscol;
    ASSERT_EQ(QLVOrowwise(p), 0);
    EXPECT_EQ(mat_trim_spare(p, 2, 0, 10), 0);
    EXPECT_EQ(ic.kscol, k0 - 3);
    EXPECT_EQ(ic.nseq, ic.kscol + 2);
    EXPECT_EQ(ic.nrspar, 2);
    EXPECT_EQ(ic.ncspar, 0);
    EXPECT_EQ(ic.nmspar, 10);
    EXPECT_EQ(ic.nelemx, 15);
    EXPECT_EQ(p->a.rw_mstart, nullptr);
    EXPECT_EQ(ic.probstatus & kStRowWiseBits, 0);
    EXPECT_EQ(probmem_size(p, 4), 15u * 4);
    EXPECT_EQ(cols(), before);
    // Limits at or above the spare counts, or negative: nothing changes.
    EXPECT_EQ(mat_trim_spare(p, 2, 0, 10), 0);
    EXPECT_EQ(mat_trim_spare(p, -1, 0, 0), 0);
    EXPECT_EQ(ic.kscol, k0 - 3);
    EXPECT_EQ(ic.nmspar, 10);
    EXPECT_EQ(cols(), before);
}

TEST_F(Trim, SolverArraysFollowGrowth) {
    auto &ic = p->ca.icom;
    ASSERT_EQ(mat_alloc_solver_arrays(p), 0);
    EXPECT_TRUE(ic.probstatus & kStDyn);
    EXPECT_NE(p->a.rw_mstart, nullptr);
    EXPECT_EQ(probmem_size(p, 93), static_cast<uint64_t>((3 + 5 + 1) * 8));
    int status = -1;
    resize_problem_arrays(p, 10, 0, 0, 0, &status);
    ASSERT_EQ(status, kResizeOk);
    EXPECT_GE(probmem_size(p, 40), static_cast<uint64_t>((ic.nrow + ic.nrspar) * 8));
    EXPECT_GE(probmem_size(p, 41), static_cast<uint64_t>((ic.nseq + ic.ncspar) * 8));
    mat_free_solver_arrays(p);
    EXPECT_FALSE(ic.probstatus & kStDyn);
    EXPECT_EQ(probmem_block(p, 40), nullptr);
}

TEST_F(Trim, SlackBasisAndNonbasicRepair) {
    auto &ic = p->ca.icom;
    const int x0 = ic.kscol, x1 = ic.kscol + 1;
    mat_reset_slack_basis(p);
    EXPECT_TRUE(p->a.mstatus_v[1] & kKcbBasic);
    EXPECT_EQ(p->a.mstatus_v[x1] & (kKcbAtUpper | kKcbHeld), kKcbAtUpper);  // only an upper bound
    // A column at its upper bound whose upper bound became infinite, with no lower bound: free at 0.
    p->a.mstatus_v[x1] &= ~kKcbHub;
    p->a.mstatus_v[x0] |= kKcbHeld;
    p->a.orig58_v[x0] = 1e30;  // held above its (infinite) upper bound
    basis_fix_nonbasic_status(p);
    EXPECT_EQ(p->a.mstatus_v[x1] & (kKcbAtUpper | kKcbHeld), kKcbHeld);
    EXPECT_EQ(p->a.orig58_v[x1], 0.0);
    EXPECT_EQ(p->a.mstatus_v[x0] & (kKcbAtUpper | kKcbHeld), kKcbAtUpper);
    EXPECT_EQ(ic.nlgrow, 2);  // L and G rows
}

}  // namespace

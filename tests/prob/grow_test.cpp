// Problem array growth: the growth rule, contents kept when spare rows move
// the columns up, the row-wise copy renumbered, entity arrays created, and the
// refusals (no problem: 87 / status 5; past the limits: 696 / status 4).
#include <gtest/gtest.h>

#include <vector>

#include "core/probmem.h"
#include "core/problem.h"
#include "msg/messaging.h"
#include "prob/probgrow.h"
#include "prob/probmatrix.h"
#include "qlvo.h"

namespace {

class Grow : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(QLVOinit(nullptr), 0);
        ASSERT_EQ(QLVOcreateprob(&p), 0);
        p->ms.msg.quietLevel = 1;
    }
    void TearDown() override {
        EXPECT_EQ(QLVOdestroyprob(p), 0);
        EXPECT_EQ(QLVOfree(), 0);
    }
    // 5 rows, 4 columns, 8 elements.
    void load() {
        const double rhs[] = {0, 4, 1, 2, 10}, range[] = {0, 0, 0, 0, -3}, obj[] = {1, -2, 0, 3.5};
        const int start[] = {0, 3, 5, 6, 8}, rind[] = {0, 1, 4, 1, 2, 3, 2, 4};
        const double val[] = {7, 1, 2, 1, -1, 1, 4, 5}, lb[] = {0, -1e20, -1e30, -2}, ub[] = {1e20, 5, 6e19, 2};
        ASSERT_EQ(QLVOloadglobal(p, "g", 4, 5, "NLGER", rhs, range, obj, start, nullptr, rind, val, lb, ub, 1, 0, "I",
                                 &kIntCol, nullptr, nullptr, nullptr, nullptr, nullptr),
                  0);
    }
    struct Snapshot {
        std::vector<double> obj, lb, ub, rhs;
        std::vector<int> cstart, rind, rstart, cind;
        std::vector<double> cval, rval;
        std::string ctype, rtype;
    };
    Snapshot snap() {
        Snapshot s;
        s.obj.resize(4), s.lb.resize(4), s.ub.resize(4), s.rhs.resize(5);
        EXPECT_EQ(QLVOgetobj(p, s.obj.data(), 0, 3), 0);
        EXPECT_EQ(QLVOgetlb(p, s.lb.data(), 0, 3), 0);
        EXPECT_EQ(QLVOgetub(p, s.ub.data(), 0, 3), 0);
        EXPECT_EQ(QLVOgetrhs(p, s.rhs.data(), 0, 4), 0);
        s.cstart.resize(5), s.rind.resize(8), s.cval.resize(8), s.rstart.resize(6), s.cind.resize(8), s.rval.resize(8);
        int n;
        EXPECT_EQ(QLVOgetcols(p, s.cstart.data(), s.rind.data(), s.cval.data(), 8, &n, 0, 3), 0);
        EXPECT_EQ(QLVOgetrows(p, s.rstart.data(), s.cind.data(), s.rval.data(), 8, &n, 0, 4), 0);
        s.ctype.resize(4), s.rtype.resize(5);
        EXPECT_EQ(QLVOgetcoltype(p, s.ctype.data(), 0, 3), 0);
        EXPECT_EQ(QLVOgetrowtype(p, s.rtype.data(), 0, 4), 0);
        return s;
    }
    static void same(const Snapshot &a, const Snapshot &b) {
        EXPECT_EQ(a.obj, b.obj);
        EXPECT_EQ(a.lb, b.lb);
        EXPECT_EQ(a.ub, b.ub);
        EXPECT_EQ(a.rhs, b.rhs);
        EXPECT_EQ(a.cstart, b.cstart);
        EXPECT_EQ(a.rind, b.rind);
        EXPECT_EQ(a.cval, b.cval);
        EXPECT_EQ(a.rstart, b.rstart);
        EXPECT_EQ(a.cind, b.cind);
        EXPECT_EQ(a.rval, b.rval);
        EXPECT_EQ(a.ctype, b.ctype);
        EXPECT_EQ(a.rtype, b.rtype);
    }
    static constexpr int kIntCol = 2;
    QLVOprob p = nullptr;
};

TEST(GrowRule, StepsOfTheGrowth) {
    struct Case {
        int64_t n, spare, shortfall, floor, growth;
    } cases[] = {
        {10000, 0, 1, 1000, 2500},  // a quarter of used plus spare
        {100, 0, 1, 1000, 200},     // the floor capped at twice the count
        {0, 0, 1, 1000, 1},         // an empty kind grows by its shortfall
        {10000, 0, 5000, 1000, 5000},
        {10, 0, 0, 1000, 0},        // no shortfall, no growth
        {100000, 0, 1, 10000, 25000},
    };
    for (const Case &c : cases) EXPECT_EQ(resize_growth(c.n, c.spare, c.shortfall, c.floor), c.growth) << c.n;
}

TEST_F(Grow, SpareRowsMoveTheColumnsAndKeepContents) {
    load();
    ASSERT_EQ(QLVOrowwise(p), 0);  // the row-wise copy must follow the move
    const Snapshot before = snap();
    const int k0 = p->ca.icom.kscol;
    int status = -1;
    resize_problem_arrays(p, 3, 0, 0, 0, &status);
    ASSERT_EQ(status, kResizeOk);
    EXPECT_EQ(p->ca.icom.nrspar, 10);  // max(3, min(max(5/4, 1000), 2*5))
    EXPECT_EQ(p->ca.icom.kscol, k0 + 10);
    EXPECT_EQ(p->ca.icom.nseq, p->ca.icom.kscol + 3);
    EXPECT_GE(probmem_size(p, 1), static_cast<uint64_t>(15 * 4));
    same(before, snap());
    // Columns, elements and entities together.
    resize_problem_arrays(p, 0, 2, 20, 5, &status);
    ASSERT_EQ(status, kResizeOk);
    EXPECT_EQ(p->ca.icom.ncspar, 8);    // max(2, min(1000, 2*4))
    EXPECT_EQ(p->ca.icom.nmspar, 20);   // max(20, min(10000, 16))
    EXPECT_EQ(p->ca.icom.ngspar, 5);    // max(5, min(100, 2))
    EXPECT_GE(probmem_size(p, 4), static_cast<uint64_t>((8 + 20) * 4));
    EXPECT_GE(probmem_size(p, 10), static_cast<uint64_t>((1 + 5) * 4));
    same(before, snap());
}

TEST_F(Grow, RequestThatFitsChangesNothing) {
    p->ca.issv.nrxtra = 4;
    load();
    const int k0 = p->ca.icom.kscol;
    p->ca.icom.probstatus |= kStFactorOk;
    int status = -1;
    resize_problem_arrays(p, 4, 0, 0, 0, &status);
    EXPECT_EQ(status, kResizeOk);
    EXPECT_EQ(p->ca.icom.kscol, k0);
    EXPECT_EQ(p->ca.icom.nrspar, 4);
    EXPECT_FALSE(p->ca.icom.probstatus & kStFactorOk);  // the factorisation is dropped all the same
}

TEST_F(Grow, Refusals) {
    int status = -1;
    long before = zq_Messaging_RaisedCount(MSG_NOPROBLEMINPUT);
    resize_problem_arrays(p, 1, 0, 0, 0, &status);
    EXPECT_EQ(status, kResizeNoProblem);
    EXPECT_EQ(zq_Messaging_RaisedCount(MSG_NOPROBLEMINPUT), before + 1);
    load();
    before = zq_Messaging_RaisedCount(MSG_LIMITEXCEEDED);
    resize_problem_arrays(p, 0, 2147483640, 0, 0, &status);
    EXPECT_EQ(status, kResizeLimit);
    EXPECT_EQ(zq_Messaging_RaisedCount(MSG_LIMITEXCEEDED), before + 1);
    EXPECT_EQ(p->ca.icom.ncspar, 0);  // nothing changed
    resize_problem_arrays(p, 0, 0, 4611686018427387903LL, 0, &status);
    EXPECT_EQ(status, kResizeLimit);
    EXPECT_EQ(zq_Messaging_RaisedCount(MSG_LIMITEXCEEDED), before + 2);
    EXPECT_EQ(p->ca.icom.nmspar, 0);
}

}  // namespace

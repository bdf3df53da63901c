// The pivoting interface through the exported entries on afiro: the leaving
// candidates and the solution after a step agree with the pivot that makes
// it, the pivot order follows the pivot, a re-solve from the pivoted basis
// reaches the optimum again, and the failures carry their messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "library_problem_fixture.h"
#include "core/problem.h"
#include "qlvo.h"
#include "msg/messaging.h"
#include "simplex/perturb.h"
#include "simplex/pivotapi.h"
#include "simplex/primal.h"
#include "simplex/simplex_work.h"

namespace {

const std::string kDir = QLVO_SHARED_DATA_DIR;
constexpr double kAfiro = -464.7531429;
// Printed numbers of the interface's failures.
constexpr int kNoProblem = 91;
constexpr int kAlreadyBasic = 425;
constexpr int kNotEligible = 426;
constexpr int kNoSolution = 422;

class PrimalPivot : public LibraryProblem {
  protected:
    void Read() { ASSERT_EQ(QLVOreadprob(p, (kDir + "/netlib/afiro").c_str(), ""), 0); }
    int rows() const { return p->ca.icom.nrow; }
    int cols() const { return p->ca.icom.ncol; }
    int number() const { return p->ms.err.errorNumber; }
    // Values of every sequence (rows then columns) from the kept view.
    std::vector<double> Values() {
        PrimalLp *lp = primal_attached_view(p);
        std::vector<double> x(cols()), s(rows()), all;
        primal_lp_solution(lp, x.data(), s.data());
        all = s;
        all.insert(all.end(), x.begin(), x.end());
        return all;
    }
};

TEST_F(PrimalPivot, StepsAgreeWithTheirPredictionAndTheOrder) {
    Read();
    PrimalLp *lp = primal_attach_new_view(p);
    ASSERT_NE(lp, nullptr);
    const int cs = p->ca.issv.cstyle;
    int made = 0;
    // Walk a few steps from the slack basis, each column that has a leaving
    // candidate entering in turn.
    for (int j = 0; j < cols() && made < 6; ++j) {
        const int in = rows() + j;  // column index in the interface's numbering
        std::vector<int> mout(4, -7);
        std::vector<double> dout(rows() + cols(), 0.0);
        double obj = 0;
        int npiv = -1;
        ASSERT_EQ(QLVOgetpivots(p, in, mout.data(), dout.data(), &obj, &npiv, 4), 0);
        if (npiv < 1 || mout[0] == in) continue;
        std::vector<int> before(rows());
        ASSERT_EQ(QLVOgetpivotorder(p, before.data()), 0);
        ASSERT_EQ(QLVOpivot(p, in, mout[0]), 0) << j;
        std::vector<int> after(rows());
        ASSERT_EQ(QLVOgetpivotorder(p, after.data()), 0);
        int changed = 0;
        for (int i = 0; i < rows(); ++i)
            if (before[i] != after[i]) {
                ++changed;
                EXPECT_EQ(before[i], mout[0]);
                EXPECT_EQ(after[i], in);
            }
        EXPECT_EQ(changed, 1);
        const std::vector<double> v = Values();
        for (size_t k = 0; k < v.size(); ++k) EXPECT_NEAR(v[k], dout[k], 1e-9 * (1 + std::fabs(v[k]))) << k;
        EXPECT_NEAR(p->ca.dcom.lpobjval, obj, 1e-9 * (1 + std::fabs(obj)));
        ++made;
        (void)cs;
    }
    EXPECT_GE(made, 3);
    // A re-solve from the pivoted basis reaches the optimum.
    ASSERT_EQ(primal_simplex(p), 0);
    EXPECT_NEAR(p->ca.dcom.lpobjval, kAfiro, 1e-7 * std::fabs(kAfiro));
}

TEST_F(PrimalPivot, CandidateCountsHonourMaxpiv) {
    Read();
    ASSERT_EQ(primal_simplex(p), 0);
    // A nonbasic column of the optimum.
    PrimalLp *lp = primal_attached_view(p);
    int in = -1;
    for (int32_t j = lp->kscol; j <= lp->nseq && in < 0; ++j)
        if (!(lp->mckey[j] & kStBasic)) {
            int np = 0;
            std::vector<int> m(8);
            QLVOgetpivots(p, j - lp->c.cstyle, m.data(), nullptr, nullptr, &np, 8);
            if (np >= 1) in = j - lp->c.cstyle;
        }
    ASSERT_GE(in, 0);
    struct Case {
        int maxpiv, written;
    };
    const Case cases[] = {{0, 0}, {-3, 0}, {1, 1}};
    // The scan runs with NCPASS 0 and hands the caller's value back.
    ASSERT_EQ(QLVOsetintcontrol(p, QLVO_NCPASS, 5), 0);
    for (const Case &c : cases) {
        std::vector<int> m(4, -7);
        int np = -1;
        ASSERT_EQ(QLVOgetpivots(p, in, m.data(), nullptr, nullptr, &np, c.maxpiv), 0);
        EXPECT_EQ(p->ca.issv.ncpass, 5);
        EXPECT_EQ(np, c.written) << c.maxpiv;
        for (int k = c.written; k < 4; ++k) EXPECT_EQ(m[k], -7) << c.maxpiv << " slot " << k;
    }
    // Nothing changed in the basis.
    std::vector<int> order(rows());
    ASSERT_EQ(QLVOgetpivotorder(p, order.data()), 0);
    for (int i = 0; i < rows(); ++i) EXPECT_EQ(order[i], lp->basis_header[i + 1] - lp->c.cstyle);
}

TEST_F(PrimalPivot, FailuresCarryTheirNumbers) {
    int order[1];
    EXPECT_EQ(QLVOgetpivotorder(p, order), 32);
    EXPECT_EQ(number(), kNoSolution);
    EXPECT_NE(QLVOpivot(p, 0, 0), 0);
    EXPECT_EQ(number(), kNoProblem);
    Read();
    struct Case {
        int in, out, num;
    };
    const int n = rows() + cols();
    const Case cases[] = {
        {-1, 0, kAlreadyBasic},            // before the first sequence
        {n, 0, kAlreadyBasic},             // beyond the last
        {0, 0, kAlreadyBasic},             // row 1's slack is basic in the slack basis
        {rows(), rows(), kNotEligible},    // a flip needs two finite bounds
        {rows(), rows() + 1, kNotEligible},  // the leaving one is not basic
        {rows(), n + 5, kNotEligible},     // nor even a sequence
    };
    for (const Case &c : cases) {
        EXPECT_NE(QLVOpivot(p, c.in, c.out), 0) << c.in << " " << c.out;
        EXPECT_EQ(number(), c.num) << c.in << " " << c.out;
    }
    double obj;
    int np;
    EXPECT_NE(QLVOgetpivots(p, 0, nullptr, nullptr, &obj, &np, 1), 0);
    EXPECT_EQ(number(), kAlreadyBasic);
}

TEST_F(PrimalPivot, PerturbationMessagesFollowIfmsgAndIquiet) {
    Read();
    PrimalLp *lp = primal_attach_new_view(p);
    ASSERT_NE(lp, nullptr);
    struct Case {
        int ifmsg, iquiet;
        long raised;
    };
    const Case cases[] = {{0, 0, 0}, {1, 1, 0}, {1, 0, 1}};
    for (const Case &c : cases) {
        lp->c.ifmsg = c.ifmsg;
        lp->c.iquiet = c.iquiet;
        const long a = zq_Messaging_RaisedCount(MSG_APPLYPETURB), r = zq_Messaging_RaisedCount(MSG_REMOVEPETURB);
        simplex_perturb_columns(lp);
        simplex_remove_perturbation(lp);
        EXPECT_EQ(zq_Messaging_RaisedCount(MSG_APPLYPETURB) - a, c.raised) << c.ifmsg << c.iquiet;
        EXPECT_EQ(zq_Messaging_RaisedCount(MSG_REMOVEPETURB) - r, c.raised) << c.ifmsg << c.iquiet;
    }
}

TEST_F(PrimalPivot, AnInterruptStopsTheRunWithC) {
    Read();
    ASSERT_EQ(QLVOinterrupt(p, 1), 0);
    EXPECT_EQ(primal_simplex(p), 0);
    EXPECT_EQ(primal_attached_view(p)->qmstat, 'C');
    kern_clear_stop_state(p);
    EXPECT_EQ(primal_simplex(p), 0);
    EXPECT_EQ(primal_attached_view(p)->qmstat, 'O');
    EXPECT_NEAR(p->ca.dcom.lpobjval, kAfiro, 1e-7 * std::fabs(kAfiro));
}

TEST_F(PrimalPivot, SpareRowsLeaveAGapInTheNumbering) {
    p->ca.issv.nrxtra = 5;  // five spare rows before the first column
    Read();
    const int first_col = p->ca.icom.kscol - p->ca.issv.cstyle;
    ASSERT_EQ(first_col, rows() + 5);
    // Indices in the gap name nothing.
    for (int k = rows(); k < first_col; ++k) {
        EXPECT_NE(QLVOpivot(p, k, 0), 0) << k;
        EXPECT_EQ(number(), kAlreadyBasic) << k;
    }
    // A column enters by its own index and the order reports it so.
    int in = -1;
    std::vector<int> mout(4);
    for (int c = 0; c < cols() && in < 0; ++c) {
        int np = 0;
        ASSERT_EQ(QLVOgetpivots(p, first_col + c, mout.data(), nullptr, nullptr, &np, 4), 0);
        if (np >= 1 && mout[0] != first_col + c) in = first_col + c;
    }
    ASSERT_GE(in, first_col);
    ASSERT_EQ(QLVOpivot(p, in, mout[0]), 0);
    std::vector<int> order(rows());
    ASSERT_EQ(QLVOgetpivotorder(p, order.data()), 0);
    EXPECT_NE(std::find(order.begin(), order.end(), in), order.end());
    ASSERT_EQ(primal_simplex(p), 0);
    EXPECT_NEAR(p->ca.dcom.lpobjval, kAfiro, 1e-7 * std::fabs(kAfiro));
}

TEST_F(PrimalPivot, IterationLogFollowsLplog) {
    Read();
    struct Case {
        int lplog;
        bool lines;
    };
    const Case cases[] = {{0, false}, {1, true}};
    for (const Case &c : cases) {
        p->ca.issv.lplog = c.lplog;
        primal_detach_view(p);
        const long before = zq_Messaging_RaisedCount(MSG_DISPLAYCSTRING);
        ASSERT_EQ(primal_simplex(p), 0);
        const long lines = zq_Messaging_RaisedCount(MSG_DISPLAYCSTRING) - before;
        const int its = primal_attached_view(p)->itcnt;
        if (c.lines) {
            EXPECT_GE(lines, its) << c.lplog;
        } else {
            EXPECT_EQ(lines, 0) << c.lplog;
        }
    }
}

}  // namespace

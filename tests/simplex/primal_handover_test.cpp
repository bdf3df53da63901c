// Hand-over between the dual and the primal simplex on one problem: the dual
// gives a shifted optimum to the primal for its clean-up and leaves the
// user's controls as they were; the primal switches to the dual after a
// perturbation removal that leaves the basis slightly infeasible and goes on
// from the basis the dual leaves; the primal driver taking a run mode goes
// on counting iterations from the problem's count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "formats/model_sets.h"
#include "library_problem_fixture.h"
#include "core/problem.h"
#include "msg/messaging.h"
#include "qlvo.h"
#include "simplex/primal.h"
#include "simplex/simplex_work.h"
#include "simplex/spxcore.h"
#include "solve/optcon.h"

namespace {

const std::string kDir = QLVO_SHARED_DATA_DIR;

bool Near(double got, double want) { return std::fabs(got - want) <= 1e-7 * std::max(1.0, std::fabs(want)); }

class Handover : public LibraryProblem {
  protected:
    void Read(const std::string &set, const std::string &model) {
        ASSERT_EQ(QLVOreadprob(p, (kDir + "/" + set + "/" + model).c_str(), ""), 0);
    }
};

// itstat bits: the end-of-pass decisions acted (the dual's clean-up sets it
// too), the dual was run from the primal.
constexpr int32_t kItstatEndOfPass = 0x8;
constexpr int32_t kItstatDualRun = 0x2;
// LPSTATUS of an optimal solve.
constexpr int kLpStatusOptimal = 1;

TEST_F(Handover, DualHandsAShiftedOptimumToThePrimalAndKeepsTheControls) {
    // pilot is the bundled model whose dual optimum keeps cost shifts.
    Read("netlib", "pilot");
    ASSERT_EQ(QLVOsetintcontrol(p, QLVO_PRICINGALG, 2), 0);
    ASSERT_EQ(QLVOsetdblcontrol(p, QLVO_ZPETRB, 3e-6), 0);
    ASSERT_EQ(QLVOsetdblcontrol(p, QLVO_FEASTOL, 2e-6), 0);
    p->ca.icom.itstat = 0;
    ASSERT_EQ(QLVOlpoptimize(p, ""), 0);
    int status = 0, pricing = 0;
    double objective = 0, zpetrb = 0, feastol = 0;
    QLVOgetintattrib(p, QLVO_LPSTATUS, &status);
    QLVOgetdblattrib(p, QLVO_LPOBJVAL, &objective);
    EXPECT_EQ(status, kLpStatusOptimal);
    EXPECT_TRUE(Near(objective, modelsets::Reference("netlib", "pilot"))) << objective;
    EXPECT_TRUE(p->ca.icom.itstat & kItstatEndOfPass);
    QLVOgetintcontrol(p, QLVO_PRICINGALG, &pricing);
    QLVOgetdblcontrol(p, QLVO_ZPETRB, &zpetrb);
    QLVOgetdblcontrol(p, QLVO_FEASTOL, &feastol);
    EXPECT_EQ(pricing, 2);
    EXPECT_EQ(zpetrb, 3e-6);
    EXPECT_EQ(feastol, 2e-6);
}

TEST_F(Handover, PrimalSwitchesToTheDualAfterAPerturbationRemoval) {
    // A fresh primal run perturbed at the start: removing the perturbation
    // at the optimum leaves small infeasibilities, which the dual removes.
    struct Case {
        const char *model;
        double perturb;
    };
    for (const Case &c : {Case{"israel", 1e-4}, Case{"e226", 1e-3}}) {
        Read("netlib", c.model);
        p->ca.dssv.rpetrb = c.perturb;
        ASSERT_EQ(simplex_work_bind(p), 0);
        simplex_repair_basis_header(p);
        p->ca.icom.itstat = 0;
        int32_t mode = kPrimalModeFresh;
        primal_simplex(p, &mode);
        EXPECT_EQ(p->ms.err.errorCode, 0) << c.model;
        EXPECT_EQ(p->ca.ccom.qmstat, 'O') << c.model;
        EXPECT_TRUE(Near(p->ca.dcom.lpobjval, modelsets::Reference("netlib", c.model))) << c.model;
        const PrimalLp *lp = primal_attached_view(p);
        ASSERT_NE(lp, nullptr);
        EXPECT_EQ(lp->itstat & (kItstatDualRun | kItstatEndOfPass), kItstatDualRun | kItstatEndOfPass) << c.model;
        // The problem keeps the mark of the end-of-pass decisions only.
        EXPECT_EQ(p->ca.icom.itstat & kItstatDualRun, 0) << c.model;
        EXPECT_EQ(p->ca.dssv.feastol, 1e-6) << c.model;
        simplex_work_release(p);
        primal_detach_view(p);
    }
}

TEST_F(Handover, ARunModeGoesOnFromTheProblemsIterationCount) {
    Read("netlib", "afiro");
    ASSERT_EQ(simplex_work_bind(p), 0);
    simplex_repair_basis_header(p);
    p->ca.icom.itcnt = 1000;
    int32_t mode = kPrimalModeCleanup;
    primal_simplex(p, &mode);
    EXPECT_EQ(p->ca.ccom.qmstat, 'O');
    EXPECT_GT(p->ca.icom.itcnt, 1000);
    EXPECT_TRUE(Near(p->ca.dcom.lpobjval, modelsets::Reference("netlib", "afiro")));
    // The final basis is in the status words: a second clean-up from it
    // makes no pivot.
    const int32_t its = p->ca.icom.itcnt;
    primal_simplex(p, &mode);
    EXPECT_EQ(p->ca.ccom.qmstat, 'O');
    EXPECT_EQ(p->ca.icom.itcnt, its);
}

TEST_F(Handover, ThePrimalWorksOnTheProblemsRecord) {
    Read("netlib", "afiro");
    PrimalLp *lp = primal_view_of(p);
    ASSERT_NE(lp, nullptr);
    const SimplexWork *w = simplex_work(p);
    struct Same {
        const void *view, *record;
        const char *what;
    };
    const Same cases[] = {{lp->mckey.data(), p->a.mstatus_v, "status words"},
                          {lp->dlbme.data(), p->a.dlb_v, "lower bounds"},
                          {lp->dbdme.data(), p->a.dub_v, "upper bounds"},
                          {lp->value.data(), p->a.dmatval_v, "matrix"},
                          {lp->dcs.data(), w->dcs, "costs"},
                          {lp->work_costs.data(), w->work_costs, "working costs"},
                          {lp->basis_header.data(), w->basis_header, "basis header"},
                          {lp->basic_values.data(), w->basic_values, "basic values"},
                          {lp->reduced_costs.data(), w->reduced_costs, "reduced costs"},
                          {lp->rhs.data(), w->rhs, "right-hand side"},
                          {lp->y.data(), w->y, "work vector"},
                          {lp->mspare.data(), w->mspare, "its index list"},
                          {lp->col_index.data(), w->rw_col, "row-wise copy"},
                          {lp->factor, w->factor, "factor"}};
    for (const Same &c : cases) EXPECT_EQ(c.view, c.record) << c.what;
    // A run leaves its basis and values where the dual finds them.
    ASSERT_EQ(primal_simplex(p), 0);
    EXPECT_EQ(lp->qmstat, 'O');
    w = simplex_work(p);
    EXPECT_EQ(lp->basis_header.data(), w->basis_header);
    for (int32_t i = 1; i <= w->nrow; ++i) EXPECT_TRUE(w->mckey[w->basis_header[i]] & kVsBasic) << i;
}

TEST_F(Handover, APrimalMaximumIsMinusTheMinimumOfTheNegatedObjective) {
    for (const char *m : {"sc50a", "afiro"}) {
        Read("netlib", m);
        ASSERT_EQ(QLVOminim_internal(p, "p"), 0) << m;
        const double minimum = p->ca.dcom.lpobjval;
        EXPECT_TRUE(Near(minimum, modelsets::Reference("netlib", m))) << m;
        for (int j = p->ca.icom.kscol; j <= p->ca.icom.nseq; ++j) p->a.dobj_v[j] = -p->a.dobj_v[j];
        p->ca.dcom.objrhs = -p->ca.dcom.objrhs;
        ASSERT_EQ(QLVOmaxim_internal(p, "p"), 0) << m;
        EXPECT_EQ(p->ca.dcom.objsense, -1.0) << m;
        EXPECT_TRUE(Near(p->ca.dcom.lpobjval, -minimum)) << m << " " << p->ca.dcom.lpobjval;
        // The primal driver alone, from the slack basis, on the maximisation.
        ASSERT_NE(primal_attach_new_view(p), nullptr);
        ASSERT_EQ(primal_simplex(p), 0) << m;
        EXPECT_EQ(primal_attached_view(p)->qmstat, 'O') << m;
        EXPECT_TRUE(Near(p->ca.dcom.lpobjval, -minimum)) << m << " " << p->ca.dcom.lpobjval;
    }
}

TEST_F(Handover, NoProblemLoadedIsReported) {
    int32_t mode = kPrimalModeFresh;
    const long before = zq_Messaging_RaisedCount(MSG_NOPROBLEMINPUT);
    primal_simplex(p, &mode);
    EXPECT_EQ(zq_Messaging_RaisedCount(MSG_NOPROBLEMINPUT) - before, 1);
    EXPECT_NE(p->ms.err.errorCode, 0);
}

TEST_F(Handover, AnLpWithoutRowsGoesToTheBoundsItsCostsAskFor) {
    const double obj[] = {1.0, -1.0}, lb[] = {0.0, 0.0}, ub[] = {1.0, 2.0};
    const int start[] = {0, 0, 0};
    ASSERT_EQ(QLVOloadlp(p, "norows", 2, 0, nullptr, nullptr, nullptr, obj, start, nullptr, nullptr, nullptr, lb, ub), 0);
    int32_t mode = kPrimalModeFresh;
    primal_simplex(p, &mode);
    EXPECT_EQ(p->ms.err.errorCode, 0);
    EXPECT_EQ(p->ca.ccom.qmstat, 'O');
    EXPECT_DOUBLE_EQ(p->ca.dcom.lpobjval, -2.0);
}

TEST_F(Handover, PivotCandidatesAfterASolveComeOutUnscaled) {
    // After a solve the problem stays scaled; the pivoting interface works on
    // the scaled record and answers in the caller's terms.
    Read("netlib", "boeing2");
    ASSERT_EQ(QLVOlpoptimize(p, ""), 0);
    ASSERT_EQ(p->ca.icom.ifscaled, 1);
    const int m = p->ca.icom.nrow, n = p->ca.icom.ncol, first = p->ca.icom.kscol - p->ca.issv.cstyle;
    ASSERT_EQ(first, m);  // no spare rows: the interface's numbering is rows then columns
    std::vector<double> rhs(m), lb(n), ub(n);
    QLVOgetrhs(p, rhs.data(), 0, m - 1);
    QLVOgetlb(p, lb.data(), 0, n - 1);
    QLVOgetub(p, ub.data(), 0, n - 1);
    int ne = 0;
    QLVOgetcols(p, nullptr, nullptr, nullptr, 0, &ne, 0, n - 1);
    std::vector<int> start(n + 1), ind(ne);
    std::vector<double> val(ne);
    QLVOgetcols(p, start.data(), ind.data(), val.data(), ne, &ne, 0, n - 1);
    int checked = 0;
    for (int j = 0; j < n && checked < 5; ++j) {
        std::vector<int> mout(1);
        std::vector<double> dout(m + n);
        double obj = 0;
        int np = 0;
        if (QLVOgetpivots(p, first + j, mout.data(), dout.data(), &obj, &np, 1) != 0 || np < 1) continue;
        ++checked;
        // The point the step reaches satisfies every row in the caller's
        // terms: A x + s = rhs.
        std::vector<double> r(rhs);
        for (int c = 0; c < n; ++c)
            for (int k = start[c]; k < start[c + 1]; ++k) r[ind[k]] -= val[k] * dout[m + c];
        for (int i = 0; i < m; ++i) EXPECT_NEAR(r[i], dout[i], 1e-6 * (1 + std::fabs(rhs[i]))) << "column " << j << " row " << i;
        for (int c = 0; c < n; ++c) {
            EXPECT_GE(dout[m + c], lb[c] - 1e-6 * (1 + std::fabs(lb[c]))) << "column " << j << " entry " << c;
            EXPECT_LE(dout[m + c], ub[c] + 1e-6 * (1 + std::fabs(ub[c]))) << "column " << j << " entry " << c;
        }
    }
    EXPECT_GT(checked, 0);
}

}  // namespace

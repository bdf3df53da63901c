// Solving through the dual: netlib models solved with DUALIZE 1 reach the
// objective of the plain solve, and the solution, duals, reduced costs and
// basis handed back pass the KKT check; maximisation; rows of every kind and
// columns with every kind of bound; an infeasible model ends infeasible as
// without the dual; the DUALIZE rules (never, always, by shape, never with
// quadratic coefficients or entities) and lp_undualize of an unlinked problem.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/problem.h"
#include "formats/readprob.h"
#include "kkt_check.h"
#include "simplex/library_problem_fixture.h"
#include "msg/messaging.h"
#include "prob/basisio.h"
#include "prob/loadprob.h"
#include "qlvo.h"
#include "simplex/lpdualize.h"
#include "solve/optcon.h"

namespace {

const std::string kModels = QLVO_SHARED_DATA_DIR;
constexpr double kInf = 1e20;
constexpr int kMsgBuildingDual = 911;

class Dualize : public LibraryProblem {
  protected:
    void read(const std::string &set, const std::string &model) {
        ASSERT_EQ(QLVOreadprob_internal(p, (kModels + "/" + set + "/" + model).c_str(), ""), 0) << model;
    }
    // The basis handed out has one basic variable per row.
    void expect_full_basis(const std::string &what) {
        const int m = p->ca.icom.nrow, n = p->ca.icom.ncol;
        std::vector<int> rows(static_cast<size_t>(m)), cols(static_cast<size_t>(n));
        ASSERT_EQ(QLVOgetbasis_internal(p, rows.data(), cols.data()), 0) << what;
        int basic = 0;
        for (int s : rows) basic += s == 1;
        for (int s : cols) basic += s == 1;
        EXPECT_EQ(basic, m) << what;
    }
    // A solve with the given DUALIZE; whether it went through the dual.
    void solve(int dualize, const char *flags = "") {
        p->ca.issv.dualize = dualize;
        const long before = zq_Messaging_RaisedCount(kMsgBuildingDual);
        ASSERT_EQ(QLVOlpoptimize_internal(p, flags), 0);
        throughDual = zq_Messaging_RaisedCount(kMsgBuildingDual) > before;
    }
    bool throughDual = false;
};

TEST_F(Dualize, NetlibModelsSolvedThroughTheDualMatchThePlainSolve) {
    const char *models[] = {"afiro", "sc50a", "sc50b", "adlittle", "kb2", "blend", "recipe", "share2b",
                            "stocfor1", "scagr7", "boeing2", "israel", "agg", "beaconfd", "vtpbase", "sc105"};
    for (const char *m : models) {
        read("netlib", m);
        solve(0);
        ASSERT_EQ(p->ca.icom.lpstatus, kLpOptimal) << m;
        const double plain = p->ca.dcom.lpobjval;
        read("netlib", m);
        solve(1);
        EXPECT_TRUE(throughDual) << m;
        EXPECT_EQ(p->ca.icom.lpstatus, kLpOptimal) << m;
        EXPECT_EQ(p->ca.icom.dualprob, 0) << m;
        EXPECT_NEAR(p->ca.dcom.lpobjval, plain, 1e-7 * std::max(1.0, std::fabs(plain))) << m;
        EXPECT_GT(p->ca.icom.itcnt, 0) << m << ": the dual's iterations count";
        check_kkt(p, std::string(m) + " dualised");
        expect_full_basis(m);
    }
}

TEST_F(Dualize, MaximisationThroughTheDual) {
    read("netlib", "sc50a");
    for (int j = p->ca.icom.kscol; j <= p->ca.icom.nseq; ++j) p->a.dobj_v[j] = -p->a.dobj_v[j];
    p->ca.issv.dualize = 0;
    ASSERT_EQ(QLVOmaxim_internal(p, ""), 0);
    const double plain = p->ca.dcom.lpobjval;
    p->ca.issv.dualize = 1;
    p->ca.issv.keepbasis = 0;
    ASSERT_EQ(QLVOmaxim_internal(p, ""), 0);
    EXPECT_EQ(p->ca.icom.lpstatus, kLpOptimal);
    EXPECT_EQ(p->ca.dcom.objsense, -1.0);
    EXPECT_NEAR(p->ca.dcom.lpobjval, plain, 1e-9 * std::fabs(plain));
    check_kkt(p, "sc50a maximised through the dual");
}

TEST_F(Dualize, RowsAndBoundsOfEveryKind) {
    // Rows E, G, L, ranged and free; columns free, boxed, upper-only, fixed,
    // lower-only with a negative bound; a constant in the objective.
    const char types[] = {'E', 'G', 'L', 'R', 'N'};
    const double rhs[] = {4, -3, 9, 6, 0}, range[] = {0, 0, 0, 5, 0};
    const double obj[] = {1, -2, 3, -1, 2};
    const int start[] = {0, 4, 8, 11, 13, 16};
    const int rows[] = {0, 1, 3, 4, 0, 2, 3, 4, 1, 2, 3, 0, 4, 1, 2, 3};
    const double vals[] = {1, 1, 2, 1, 1, -1, 1, 3, 2, 1, 1, 1, 1, 1, 1, -1};
    const double lb[] = {-kInf, 0, -kInf, 2, -4}, ub[] = {kInf, 6, 5, 2, kInf};
    for (const char *flags : {"d", "p"}) {
        std::vector<double> objective;
        for (int dualize : {0, 1}) {
            ASSERT_EQ(QLVOloadlp_internal(p, "kinds", 5, 5, types, rhs, range, obj, start, nullptr, rows, vals, lb, ub),
                      0);
            p->ca.dcom.objrhs = 1.5;
            solve(dualize, flags);
            EXPECT_EQ(throughDual, dualize == 1) << flags;
            ASSERT_EQ(p->ca.icom.lpstatus, kLpOptimal) << flags << dualize;
            objective.push_back(p->ca.dcom.lpobjval);
            check_kkt(p, std::string("kinds ") + flags + std::to_string(dualize));
            expect_full_basis(flags);
        }
        EXPECT_NEAR(objective[0], objective[1], 1e-9 * std::max(1.0, std::fabs(objective[0]))) << flags;
    }
}

TEST_F(Dualize, AnInfeasibleModelEndsInfeasibleAsWithoutTheDual) {
    for (const char *m : {"itest6", "woodinfe"}) {
        read("infeas", m);
        p->ca.issv.presolve = 0;  // presolve would prove it before the dual is built
        solve(1);
        EXPECT_TRUE(throughDual) << m;
        EXPECT_EQ(p->ca.icom.lpstatus, kLpInfeasible) << m;
        EXPECT_EQ(p->ca.icom.dualprob, 0) << m;
    }
}

TEST_F(Dualize, RulesOfDualize) {
    // Six rows, one column: the shape rule of DUALIZE -1 asks for the dual.
    const char tall[] = {'L', 'L', 'L', 'L', 'L', 'L'};
    const double rhs[] = {1, 2, 3, 4, 5, 6}, obj[] = {-1};
    const int start[] = {0, 6}, rows[] = {0, 1, 2, 3, 4, 5};
    const double vals[] = {1, 1, 1, 1, 1, 1}, lb[] = {0}, ub[] = {kInf};
    ASSERT_EQ(QLVOloadlp_internal(p, "tall", 1, 6, tall, rhs, nullptr, obj, start, nullptr, rows, vals, lb, ub), 0);
    struct Case {
        int dualize;
        bool wanted;
    } cases[] = {{0, false}, {1, true}, {-1, true}};
    for (const Case &c : cases) {
        p->ca.issv.dualize = c.dualize;
        EXPECT_EQ(lp_dualize_wanted(p), c.wanted) << c.dualize;
    }
    // Solving with the shape rule gives the optimum x = 1 (without presolve,
    // which would reduce the tall problem to nothing).
    p->ca.issv.presolve = 0;
    solve(-1);
    EXPECT_TRUE(throughDual);
    EXPECT_EQ(p->ca.icom.lpstatus, kLpOptimal);
    EXPECT_NEAR(p->ca.dcom.lpobjval, -1.0, 1e-12);
    check_kkt(p, "tall");
    // A wide problem is solved as it is under -1.
    read("netlib", "afiro");
    p->ca.issv.dualize = -1;
    EXPECT_FALSE(lp_dualize_wanted(p));
    p->ca.issv.dualize = 1;
    EXPECT_TRUE(lp_dualize_wanted(p));
    // Quadratic coefficients (objective or rows) and global entities: never,
    // and lp_dualize leaves the problem alone.
    struct Field {
        const char *what;
        int32_t *field;
    } fields[] = {{"quadratic objective", &p->ca.icom.nqelem},
                  {"quadratic rows", &p->ca.icom.nqcelem},
                  {"entities", &p->ca.icom.nglent}};
    for (const Field &f : fields) {
        *f.field = 1;
        EXPECT_FALSE(lp_dualize_wanted(p)) << f.what;
        int sense = 2;
        const int rows = p->ca.icom.nrow;
        lp_dualize(p, &sense);
        EXPECT_EQ(sense, 2) << f.what;
        EXPECT_EQ(p->ca.icom.dualprob, 0) << f.what;
        EXPECT_EQ(p->ca.icom.nrow, rows) << f.what;
        *f.field = 0;
    }
}

TEST_F(Dualize, DualizeInPlaceAndUndualizeWithoutALink) {
    read("netlib", "afiro");
    const int rows = p->ca.icom.nrow, cols = p->ca.icom.ncol;
    p->ca.issv.dualize = 1;
    int sense = 2;
    lp_dualize(p, &sense);
    EXPECT_EQ(sense, 1);
    EXPECT_EQ(p->ca.icom.dualprob, 1);
    EXPECT_EQ(p->ca.icom.nrow, cols);
    EXPECT_GE(p->ca.icom.ncol, rows);
    EXPECT_EQ(p->ca.dcom.objsense, -1.0);
    // Not a linked work copy: nothing to map back.
    EXPECT_EQ(lp_undualize(p, &sense), -1);
}

}  // namespace

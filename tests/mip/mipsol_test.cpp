// MIP solutions through the search at its root ('l': the root LP only, so
// that the caller's solutions are the only ones): user solutions (full,
// partial, infeasible), the starting solution, the stored solution and its
// getters, fixing global entities, entity preparation and bound conflicts,
// solution evaluation, and the search set-up undone by the search's end.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/problem.h"
#include "mip/fixint.h"
#include "mip/ginit.h"
#include "mip/glentities.h"
#include "mip/global.h"
#include "mip/optimz.h"
#include "msg/messaging.h"
#include "qlvo.h"

namespace {

const std::string kModels = QLVO_SHARED_DATA_DIR;

int int_attr(QLVOprob p, int id) {
    int v = -1;
    EXPECT_EQ(QLVOgetintattrib(p, id, &v), 0);
    return v;
}
double dbl_attr(QLVOprob p, int id) {
    double v = 0;
    EXPECT_EQ(QLVOgetdblattrib(p, id, &v), 0);
    return v;
}

class MipSol : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(QLVOinit(nullptr), 0);
        ASSERT_EQ(QLVOcreateprob(&p), 0);
        log = testing::TempDir() + "mipsol_test_" + std::to_string(getpid()) + ".log";
        std::remove(log.c_str());
        ASSERT_EQ(QLVOsetlogfile(p, log.c_str()), 0);
    }
    void TearDown() override {
        EXPECT_EQ(QLVOdestroyprob(p), 0);
        EXPECT_EQ(QLVOfree(), 0);
        std::remove(log.c_str());
    }
    void read(const std::string &name) {
        model = name;
        ASSERT_EQ(QLVOreadprob(p, (kModels + "/miplib3/" + name).c_str(), ""), 0) << name;
    }
    std::string log_text() {
        std::ifstream f(log);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    int cols() { return int_attr(p, QLVO_COLS); }
    double objective(const std::vector<double> &x) {
        std::vector<double> c(x.size());
        EXPECT_EQ(QLVOgetobj(p, c.data(), 0, static_cast<int>(x.size()) - 1), 0);
        double v = 0;
        for (size_t j = 0; j < x.size(); ++j) v += c[j] * x[j];
        return v;
    }

    // A feasible integer solution of the loaded problem by depth-first diving
    // on a second problem read from the same file: solve the LP, fix the most fractional entity column at its
    // nearer integer (then at the other), backtrack on infeasibility.
    std::vector<double> dive_solution() {
        QLVOprob q = nullptr;
        EXPECT_EQ(QLVOcreateprob(&q), 0);
        EXPECT_EQ(QLVOsetintcontrol(q, QLVO_OUTPUTLOG, 0), 0);
        EXPECT_EQ(QLVOreadprob(q, (kModels + "/miplib3/" + model).c_str(), ""), 0);
        const int n = cols();
        std::vector<char> type(static_cast<size_t>(n));
        EXPECT_EQ(QLVOgetcoltype(q, type.data(), 0, n - 1), 0);
        std::vector<double> best;
        int budget = 2000;
        std::function<bool()> go = [&]() -> bool {
            if (--budget < 0) return false;
            EXPECT_EQ(QLVOlpoptimize(q, ""), 0);
            if (int_attr(q, QLVO_LPSTATUS) != 1) return false;
            std::vector<double> x(static_cast<size_t>(n));
            EXPECT_EQ(QLVOgetlpsol(q, x.data(), nullptr, nullptr, nullptr), 0);
            int pick = -1;
            double frac = 1e-7;
            for (int j = 0; j < n; ++j) {
                if (type[static_cast<size_t>(j)] != 'I' && type[static_cast<size_t>(j)] != 'B') continue;
                const double f = std::fabs(x[static_cast<size_t>(j)] - std::floor(x[static_cast<size_t>(j)] + 0.5));
                if (f > frac) {
                    frac = f;
                    pick = j;
                }
            }
            if (pick < 0) {
                for (int j = 0; j < n; ++j)
                    if (type[static_cast<size_t>(j)] == 'I' || type[static_cast<size_t>(j)] == 'B')
                        x[static_cast<size_t>(j)] = std::floor(x[static_cast<size_t>(j)] + 0.5);
                best = x;
                return true;
            }
            double lb = 0, ub = 0;
            EXPECT_EQ(QLVOgetlb(q, &lb, pick, pick), 0);
            EXPECT_EQ(QLVOgetub(q, &ub, pick, pick), 0);
            const double v = x[static_cast<size_t>(pick)];
            const double near = std::floor(v + 0.5), far = near > v ? std::floor(v) : std::ceil(v);
            for (double side : {near, far}) {
                const int idx[] = {pick, pick};
                const double val[] = {side, side};
                EXPECT_EQ(QLVOchgbounds(q, 2, idx, "LU", val), 0);
                if (go()) return true;
            }
            const int idx[] = {pick, pick};
            const double val[] = {lb, ub};
            EXPECT_EQ(QLVOchgbounds(q, 2, idx, "LU", val), 0);
            return false;
        };
        EXPECT_TRUE(go());
        EXPECT_EQ(QLVOdestroyprob(q), 0);
        return best;
    }
    QLVOprob p = nullptr;
    std::string log, model;
};

// min x + y + 10 z; x integer [0, 5], y continuous [0, 10], z binary;
// x + y >= 3.5, x + 10 z >= 2.
void load_tiny(QLVOprob p) {
    const char rt[] = {'G', 'G'};
    const double rhs[] = {3.5, 2}, obj[] = {1, 1, 10}, lb[] = {0, 0, 0}, ub[] = {5, 10, 1};
    const int start[] = {0, 2, 3, 4}, rind[] = {0, 1, 0, 1};
    const double val[] = {1, 1, 1, 10};
    const char gt[] = {'I', 'B'};
    const int gc[] = {0, 2};
    ASSERT_EQ(QLVOloadglobal(p, "tiny", 3, 2, rt, rhs, nullptr, obj, start, nullptr, rind, val, lb, ub, 2, 0, gt, gc,
                             nullptr, nullptr, nullptr, nullptr, nullptr),
              0);
}

// ---- user solutions -------------------------------------------------------------------------

TEST_F(MipSol, FullFeasibleSolutionBecomesTheIncumbent) {
    read("p0033.mps.gz");
    const std::vector<double> x = dive_solution();
    ASSERT_EQ(static_cast<int>(x.size()), cols());
    const double obj = objective(x);
    ASSERT_EQ(QLVOaddmipsol(p, cols(), x.data(), nullptr, "dive"), 0);
    ASSERT_EQ(QLVOmipoptimize(p, "l"), 0);
    EXPECT_NE(log_text().find("User solution (dive) stored."), std::string::npos);
    EXPECT_EQ(int_attr(p, QLVO_MIPSTATUS), QLVO_MIP_SOLUTION);
    EXPECT_EQ(int_attr(p, QLVO_MIPSOLS), 1);
    EXPECT_NEAR(dbl_attr(p, QLVO_MIPOBJVAL), obj, 1e-9);
    EXPECT_NEAR(dbl_attr(p, QLVO_MIPBESTOBJVAL), obj, 1e-9);
    EXPECT_NE(log_text().find("User solution (dive) accepted: Feasible solution."), std::string::npos);
    std::vector<double> got(x.size()), slack(static_cast<size_t>(int_attr(p, QLVO_ROWS))), viaSol(x.size());
    ASSERT_EQ(QLVOgetmipsol(p, got.data(), slack.data()), 0);
    EXPECT_EQ(got, x);
    ASSERT_EQ(QLVOgetsol(p, viaSol.data(), nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(viaSol, x);
    double v = -1;
    ASSERT_EQ(QLVOgetmipsolvalue(p, 2, 5, &v), 0);
    EXPECT_EQ(v, x[5]);
    ASSERT_EQ(QLVOgetmipsolvalue(p, 1, 0, &v), 0);
    EXPECT_EQ(v, slack[0]);
    EXPECT_NE(QLVOgetmipsolvalue(p, 2, cols(), &v), 0);  // message 505
    EXPECT_GE(dbl_attr(p, QLVO_MIPOBJVAL), 3089 - 1e-6);  // never better than the optimum
    // The whole search starts from it and ends at the optimum.
    ASSERT_EQ(QLVOaddmipsol(p, cols(), x.data(), nullptr, "again"), 0);
    ASSERT_EQ(QLVOmipoptimize(p, ""), 0);
    EXPECT_NEAR(dbl_attr(p, QLVO_MIPOBJVAL), 3089, 1e-6);
}

TEST_F(MipSol, InfeasibleSolutionIsRejectedWithItsOutcome) {
    read("p0033.mps.gz");
    std::vector<double> zero(static_cast<size_t>(cols()), 0.0);
    ASSERT_EQ(QLVOaddmipsol(p, cols(), zero.data(), nullptr, nullptr), 0);
    ASSERT_EQ(QLVOmipoptimize(p, "l"), 0);
    EXPECT_EQ(int_attr(p, QLVO_MIPSOLS), 0);
    EXPECT_NE(int_attr(p, QLVO_MIPSTATUS), QLVO_MIP_SOLUTION);
    EXPECT_NE(log_text().find("User solution (_) rejected: Solution infeasible and search heuristic disabled."),
              std::string::npos);
    std::vector<double> got(zero.size());
    EXPECT_NE(QLVOgetmipsol(p, got.data(), nullptr), 0);  // 474: no solution stored
}

TEST_F(MipSol, PartialSolutionIsCompletedWithFixedGlobals) {
    // egout: binaries and continuous columns; the binaries of a feasible
    // solution, completed by the LP over the continuous columns.
    read("egout.mps.gz");
    const std::vector<double> x = dive_solution();
    std::vector<char> type(x.size());
    ASSERT_EQ(QLVOgetcoltype(p, type.data(), 0, cols() - 1), 0);
    std::vector<int> idx;
    std::vector<double> val;
    for (int j = 0; j < cols(); ++j)
        if (type[static_cast<size_t>(j)] == 'B' || type[static_cast<size_t>(j)] == 'I') {
            idx.push_back(j);
            val.push_back(x[static_cast<size_t>(j)]);
        }
    ASSERT_FALSE(idx.empty());
    ASSERT_LT(idx.size(), x.size());
    ASSERT_EQ(QLVOaddmipsol(p, static_cast<int>(idx.size()), val.data(), idx.data(), "part"), 0);
    ASSERT_EQ(QLVOmipoptimize(p, "l"), 0);
    EXPECT_EQ(int_attr(p, QLVO_MIPSOLS), 1);
    EXPECT_NE(log_text().find("User solution (part) accepted: Feasible after reoptimizing with fixed globals."),
              std::string::npos);
    std::vector<double> got(x.size());
    ASSERT_EQ(QLVOgetmipsol(p, got.data(), nullptr), 0);
    for (size_t k = 0; k < idx.size(); ++k) EXPECT_EQ(got[static_cast<size_t>(idx[k])], val[k]);
    EXPECT_NEAR(dbl_attr(p, QLVO_MIPOBJVAL), objective(got), 1e-6);
    EXPECT_LE(dbl_attr(p, QLVO_MIPOBJVAL), objective(x) + 1e-6);  // the LP completion is no worse
}

TEST_F(MipSol, PartialSolutionsOnASmallModel) {
    load_tiny(p);
    struct Case {
        std::vector<int> cols;
        std::vector<double> vals;
        const char *line;
        int sols;
        double obj;
    } cases[] = {
        {{0, 2}, {3, 0}, "accepted: Feasible after reoptimizing with fixed globals.", 1, 3.5},  // y = 0.5
        {{0}, {3}, "rejected: Search heuristic disabled for partial solutions.", 0, 0},        // z open
        {{0, 2}, {1, 0}, "rejected: Solution infeasible and search heuristic disabled.", 0, 0},  // x + 10z < 2
        {{0, 0, 2}, {9, 3.2, 0}, "accepted: Feasible after reoptimizing with fixed globals.", 1, 3.5},  // last value wins, rounded
    };
    for (const Case &c : cases) {
        load_tiny(p);
        ASSERT_EQ(QLVOaddmipsol(p, static_cast<int>(c.cols.size()), c.vals.data(), c.cols.data(), "t"), 0);
        ASSERT_EQ(QLVOmipoptimize(p, "l"), 0);
        EXPECT_NE(log_text().find(std::string("User solution (t) ") + c.line), std::string::npos) << c.line;
        EXPECT_EQ(int_attr(p, QLVO_MIPSOLS), c.sols) << c.line;
        if (c.sols) {
            EXPECT_NEAR(dbl_attr(p, QLVO_MIPOBJVAL), c.obj, 1e-9);
        }
        std::remove(log.c_str());
        ASSERT_EQ(QLVOsetlogfile(p, log.c_str()), 0);
    }
}

TEST_F(MipSol, AddMipSolRefusals) {
    load_tiny(p);
    const double v[] = {1, 2, 3};
    const int zeroBased[] = {0, 2}, outOfRange[] = {3}, oneBased[] = {1, 3}, zeroIndex[] = {0};
    EXPECT_NE(QLVOaddmipsol(p, 2, v, nullptr, "short"), 0);  // 478: a full solution of the wrong length
    EXPECT_EQ(QLVOaddmipsol(p, 2, v, zeroBased, nullptr), 0);
    EXPECT_NE(QLVOaddmipsol(p, 1, v, outOfRange, nullptr), 0);  // 357 with CSTYLE 1
    ASSERT_EQ(QLVOsetintcontrol(p, QLVO_CSTYLE, 0), 0);
    EXPECT_EQ(QLVOaddmipsol(p, 2, v, oneBased, nullptr), 0);
    EXPECT_NE(QLVOaddmipsol(p, 1, v, zeroIndex, nullptr), 0);
    EXPECT_EQ(p->search.pUserSols ? 2 : 0, 2);
    // A column more: the pending solutions are dropped (815) at the next call.
    ASSERT_EQ(QLVOsetintcontrol(p, QLVO_CSTYLE, 1), 0);
    const double obj = 0, lb = 0, ub = 1;
    const int st = 0;
    ASSERT_EQ(QLVOaddcols(p, 1, 0, &obj, &st, nullptr, nullptr, &lb, &ub), 0);
    const long dropped = zq_Messaging_RaisedCount(MSG_SOLUTIONS_DROPPED);
    const double w[] = {1, 2, 3, 4};
    EXPECT_EQ(QLVOaddmipsol(p, 4, w, nullptr, nullptr), 0);
    EXPECT_EQ(zq_Messaging_RaisedCount(MSG_SOLUTIONS_DROPPED), dropped + 1);
}

TEST_F(MipSol, LoadedSolutionIsSubmittedAtSetUp) {
    load_tiny(p);
    const double x[] = {2, 1.5, 0};  // objective 3.5
    int status = -1;
    ASSERT_EQ(QLVOloadmipsol(p, x, &status), 0);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(QLVOmipoptimize(p, "l"), 0);
    EXPECT_EQ(int_attr(p, QLVO_MIPSOLS), 1);
    EXPECT_NEAR(dbl_attr(p, QLVO_MIPOBJVAL), 3.5, 1e-12);
    EXPECT_NE(log_text().find("Solution loaded"), std::string::npos);
}

// ---- fixing global entities ---------------------------------------------------------------

TEST_F(MipSol, FixGlobalThenLpGivesTheStoredObjective) {
    read("p0033.mps.gz");
    const std::vector<double> x = dive_solution();
    ASSERT_EQ(QLVOaddmipsol(p, cols(), x.data(), nullptr, "dive"), 0);
    ASSERT_EQ(QLVOmipoptimize(p, ""), 0);
    const double mip = dbl_attr(p, QLVO_MIPOBJVAL);
    ASSERT_EQ(QLVOfixglobal(p), 0);
    EXPECT_EQ(int_attr(p, QLVO_MIPENTS), 0);
    EXPECT_EQ(int_attr(p, QLVO_MIPSTATUS), QLVO_MIP_LP_NOT_OPTIMAL);
    ASSERT_EQ(QLVOlpoptimize(p, ""), 0);
    EXPECT_EQ(int_attr(p, QLVO_LPSTATUS), 1);
    EXPECT_NEAR(dbl_attr(p, QLVO_LPOBJVAL), mip, 1e-6);
}

TEST_F(MipSol, FixGlobalRefusalsFixNothing) {
    load_tiny(p);
    const long warned = zq_Messaging_RaisedCount(MSG_FIXGLOBALMISSINGINTEGERSOLUTION);
    EXPECT_EQ(QLVOfixglobal(p), 0);  // a warning: no solution held
    EXPECT_EQ(zq_Messaging_RaisedCount(MSG_FIXGLOBALMISSINGINTEGERSOLUTION), warned + 1);
    EXPECT_EQ(int_attr(p, QLVO_MIPENTS), 2);
    // The solution file: missing, then short.
    ASSERT_EQ(QLVOsetintcontrol(p, QLVO_SOLUTIONFILE, 1), 0);
    const std::string name = testing::TempDir() + "mipsol_fix_" + std::to_string(getpid());
    ASSERT_EQ(QLVOsetprobname(p, name.c_str()), 0);
    std::remove((name + ".sol").c_str());
    EXPECT_EQ(QLVOfixglobal(p), 32);
    EXPECT_EQ(int_attr(p, QLVO_MIPENTS), 2);
    {
        std::ofstream f(name + ".sol", std::ios::binary);
        const std::string partial(8 * (32 + 8 * 2 + 8 * 1), '\0');  // header, the rows, one column of three
        f << partial;
    }
    EXPECT_EQ(QLVOfixglobal(p), 32);
    EXPECT_EQ(int_attr(p, QLVO_MIPENTS), 2);
    double lb = -1;
    ASSERT_EQ(QLVOgetlb(p, &lb, 2, 2), 0);
    EXPECT_EQ(lb, 0);
    std::remove((name + ".sol").c_str());
}

TEST_F(MipSol, FixRulesPerEntityKind) {
    // Columns: x0 integer, x1 semi-continuous (threshold 10), x2..x6 an SOS2.
    const int n = 7;
    const char rt[] = {'N'};
    const double rhs[] = {0}, obj[n] = {}, lb[n] = {0, 0, 0, 0, 0, 0, 0}, ub[n] = {5, 20, 1, 1, 1, 1, 1};
    std::vector<int> start(n + 1, 0);
    const char gt[] = {'I', 'S'};
    const int gc[] = {0, 1};
    const double lim[] = {0, 10};
    const int sst[] = {0, 5}, scol[] = {2, 3, 4, 5, 6};
    const double sref[] = {1, 2, 3, 4, 5};
    struct Case {
        double x0, x1;
        int round;
        double lb0, ub0, lb1, ub1;
    } cases[] = {
        {2.9999996, 4, 0, 2.9999996, 2.9999996, 4, 4},
        {2.9999996, 4, 1, 3, 3, 0, 0},
        {7, 6, 0, 5, 5, 6, 20},      // clamped into [0, 5]; semi at 6: lower bound raised
        {7, 6, 1, 5, 5, 10, 20},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(QLVOloadglobal(p, "fix", n, 1, rt, rhs, nullptr, obj, start.data(), nullptr, nullptr, nullptr, lb,
                                 ub, 2, 1, gt, gc, lim, "2", sst, scol, sref),
                  0);
        const double x[n + 1] = {0, c.x0, c.x1, 0, 0.3, 0.7, 0, 0};
        fixint_FixAt(p, x, c.round);
        double l[n], u[n];
        ASSERT_EQ(QLVOgetlb(p, l, 0, n - 1), 0);
        ASSERT_EQ(QLVOgetub(p, u, 0, n - 1), 0);
        EXPECT_EQ(l[0], c.lb0);
        EXPECT_EQ(u[0], c.ub0);
        EXPECT_EQ(l[1], c.lb1);
        EXPECT_EQ(u[1], c.ub1);
        // SOS2: the pair (0.3, 0.7) stays free, the other three are fixed at 0.
        for (int j : {2, 5, 6}) EXPECT_EQ(u[j], 0) << j;
        for (int j : {3, 4}) EXPECT_EQ(u[j], 1) << j;
        EXPECT_EQ(int_attr(p, QLVO_MIPENTS), 0);
        EXPECT_EQ(int_attr(p, QLVO_SETS), 0);
    }
}

// ---- entities before the search -------------------------------------------------------------

TEST_F(MipSol, EntityBoundConflictMakesTheMipInfeasible) {
    load_tiny(p);
    const int idx[] = {0, 0};
    const double val[] = {2.3, 2.6};
    ASSERT_EQ(QLVOchgbounds(p, 2, idx, "LU", val), 0);
    ASSERT_EQ(QLVOmipoptimize(p, ""), 0);
    EXPECT_EQ(int_attr(p, QLVO_MIPSTATUS), QLVO_MIP_INFEAS);
    EXPECT_NE(log_text().find("Bound conflict for column"), std::string::npos);
}

TEST_F(MipSol, PrepareEntitiesCases) {
    struct Case {
        char type;
        double lb, ub;
        double lbOut, ubOut;
        char typeOut;
        int lpstatus;  // 0: unchanged
    } cases[] = {
        {'I', -0.0000001, 3.9999999, 0, 4, 'I', 0},
        {'I', 0, 1, 0, 1, 'B', 0},
        {'I', 0, 2, 0, 2, 'I', 0},
        {'B', -1, 2, 0, 1, 'B', 0},
        {'I', 2.3, 2.6, 3, 2, 'I', 2},
    };
    for (const Case &c : cases) {
        const char rt[] = {'N'};
        const double rhs[] = {0}, obj[] = {0};
        const int start[] = {0, 0};
        const double lb0 = 0, ub0 = 5;
        const char gt[] = {'I'};
        const int gc[] = {0};
        ASSERT_EQ(QLVOloadglobal(p, "ent", 1, 1, rt, rhs, nullptr, obj, start, nullptr, nullptr, nullptr, &lb0, &ub0, 1,
                                 0, gt, gc, nullptr, nullptr, nullptr, nullptr, nullptr),
                  0);
        const int k = p->ca.icom.kscol;
        p->a.dlb_v[k] = c.lb;
        p->a.dub_v[k] = c.ub;
        if (c.type == 'B') {
            p->a.mstatus_v[k] |= 0x20000;
            p->a.qgtype_v[1] = 3;
        }
        p->ca.icom.lpstatus = 0;
        int warnings = -1;
        glob_PrepareEntities(p, 1, &warnings);
        EXPECT_EQ(warnings, 0);
        EXPECT_EQ(p->a.dlb_v[k], c.lbOut) << c.lb;
        EXPECT_EQ(p->a.dub_v[k], c.ubOut) << c.ub;
        char t = 0;
        ASSERT_EQ(QLVOgetcoltype(p, &t, 0, 0), 0);
        EXPECT_EQ(t, c.typeOut);
        if (c.lpstatus) {
            EXPECT_EQ(p->ca.icom.lpstatus, c.lpstatus);
        }
    }
}

TEST_F(MipSol, SetWeightsTooCloseWarn) {
    const char rt[] = {'N'};
    const double rhs[] = {0}, obj[] = {0, 0}, lb[] = {0, 0}, ub[] = {1, 1};
    const int start[] = {0, 0, 0};
    const int sst[] = {0, 2}, scol[] = {0, 1};
    const double sref[] = {1, 1.0000000001};
    const long before = zq_Messaging_RaisedCount(MSG_SETROWENTRIESTOOCLOSE);
    QLVOloadglobal(p, "sets", 2, 1, rt, rhs, nullptr, obj, start, nullptr, nullptr, nullptr, lb, ub, 0, 1, nullptr,
                   nullptr, nullptr, "1", sst, scol, sref);
    EXPECT_EQ(zq_Messaging_RaisedCount(MSG_SETROWENTRIESTOOCLOSE), before + 1);
}

// ---- evaluation ---------------------------------------------------------------------------

TEST_F(MipSol, EvaluationEdgeCases) {
    // x0 continuous [0, 1]; x1 integer; x2 partial integer (limit 10); x3, x4 an
    // SOS1; x5..x7 an SOS2.
    const int n = 8;
    const char rt[] = {'N'};
    const double rhs[] = {0}, obj[n] = {}, lb[n] = {}, ub[n] = {1, 20, 20, 1, 1, 1, 1, 1};
    std::vector<int> start(n + 1, 0);
    const char gt[] = {'I', 'P'};
    const int gc[] = {1, 2};
    const double lim[] = {0, 10};
    const int sst[] = {0, 2, 5}, scol[] = {3, 4, 5, 6, 7};
    const double sref[] = {1, 2, 1, 2, 3};
    ASSERT_EQ(QLVOloadglobal(p, "eval", n, 1, rt, rhs, nullptr, obj, start.data(), nullptr, nullptr, nullptr, lb, ub,
                             2, 2, gt, gc, lim, "12", sst, scol, sref),
              0);
    const int k = p->ca.icom.kscol;
    std::vector<double> x(static_cast<size_t>(p->ca.icom.nseq) + 1, 0.0);
    auto set = [&](std::initializer_list<double> v) {
        int j = 0;
        for (double d : v) x[static_cast<size_t>(k + j++)] = d;
    };
    set({1.0000000001, 2.5, 12.5, 0.4, 0.4, 0.5, 0, 0.5});
    SolutionViolationStats s{};
    ASSERT_EQ(optimz_CalcSolutionStats(p, 1, x.data(), &s, kStatsAll, 1, 0, nullptr, nullptr, 0, nullptr), 0);
    EXPECT_EQ(s.groups[kVgColumns].infcount, 0);
    EXPECT_EQ(s.groups[kVgColumns].worst, k);  // the worst column, though within FEASTOL
    EXPECT_DOUBLE_EQ(s.groups[kVgInteger].max, 0.5);
    EXPECT_EQ(s.groups[kVgPartial].max, 0);
    EXPECT_DOUBLE_EQ(s.groups[kVgSos1].max, 0.4);
    EXPECT_DOUBLE_EQ(s.groups[kVgSos2].max, 0.5);
    set({0, 0, 0, 0, 0, 0, 0.3, 0.7});
    ASSERT_EQ(optimz_CalcSolutionStats(p, 1, x.data(), &s, kStatsAll, 1, 0, nullptr, nullptr, 0, nullptr), 0);
    EXPECT_EQ(s.groups[kVgSos2].max, 0);
    SolutionViolationStats t = s;
    EXPECT_EQ(optimz_SolutionStatsDiffer(&s, &t), 0);
    s.groups[kVgRows].max = t.groups[kVgRows].max = std::nan("");
    EXPECT_EQ(optimz_SolutionStatsDiffer(&s, &t), 1);
    int colworst = 0, colcount = -1;
    double colmax = -1;
    set({1.5, 0, 0, 0, 0, 0, 0, 0});
    ASSERT_EQ(optimz_EvalSolution(p, 0, 1, 0, x.data(), &colmax, &colworst, &colcount, nullptr, nullptr, nullptr,
                                  nullptr, nullptr),
              0);
    EXPECT_DOUBLE_EQ(colmax, 0.5);
    EXPECT_EQ(colworst, 1);
    EXPECT_EQ(colcount, 1);
}

TEST_F(MipSol, FractionalTestOfASemiContinuousColumn) {
    const char rt[] = {'N'};
    const double rhs[] = {0}, obj[] = {0}, lb[] = {0}, ub[] = {20};
    const int start[] = {0, 0};
    const char gt[] = {'S'};
    const int gc[] = {0};
    const double lim[] = {10};
    ASSERT_EQ(QLVOloadglobal(p, "sc", 1, 1, rt, rhs, nullptr, obj, start, nullptr, nullptr, nullptr, lb, ub, 1, 0, gt,
                             gc, lim, nullptr, nullptr, nullptr, nullptr),
              0);
    const int k = p->ca.icom.kscol;
    struct {
        double v;
        int frac;
    } cases[] = {{0, 0}, {5, 1}, {10, 0}, {9.9, 1}};
    for (const auto &c : cases) EXPECT_EQ(mip_value_is_fractional(p, k, c.v), c.frac) << c.v;
}

// ---- set-up and objective step --------------------------------------------------------------

TEST_F(MipSol, ObjectiveStepCases) {
    struct Case {
        std::vector<double> obj;
        std::vector<char> types;  // 'I', 'B' or 'C'
        double step;
        int kind, objCol, tiebreak;
    } cases[] = {
        {{2, 4, 6}, {'I', 'I', 'I'}, 2, 0, 0, 0},
        {{0.5, 0.3, 0}, {'I', 'I', 'I'}, 0.1, 0, 0, 0},
        {{0.0005, 0, 0}, {'I', 'I', 'I'}, 0, 0, 1, 0},
        {{1, 1, 0}, {'I', 'C', 'I'}, 0, 0, 0, 0},
        {{0, 0, 0}, {'I', 'I', 'I'}, 0, 4, 0, 1},
        {{0, 3, 0}, {'I', 'B', 'I'}, 3, 0, 0, 1},
        {{3, 0, 0}, {'I', 'I', 'I'}, 3, 0, 1, 0},  // column 2 is a binary by its bounds
    };
    for (const Case &c : cases) {
        const char rt[] = {'L'};
        const double rhs[] = {10}, lb[] = {0, 0, 0}, ub[] = {5, 1, 5};
        const int start[] = {0, 1, 2, 3}, rind[] = {0, 0, 0};
        const double val[] = {1, 1, 1};
        std::vector<char> gt;
        std::vector<int> gc;
        for (int j = 0; j < 3; ++j)
            if (c.types[static_cast<size_t>(j)] != 'C') {
                gt.push_back(c.types[static_cast<size_t>(j)]);
                gc.push_back(j);
            }
        ASSERT_EQ(QLVOloadglobal(p, "step", 3, 1, rt, rhs, nullptr, c.obj.data(), start, nullptr, rind, val, lb, ub,
                                 static_cast<int>(gt.size()), 0, gt.data(), gc.data(), nullptr, nullptr, nullptr,
                                 nullptr, nullptr),
                  0);
        ASSERT_EQ(glob_SetupTreeSearch(p, 1, 0, 1), 0);
        EXPECT_NEAR(p->search.dObjStep, c.step, 1e-12);
        EXPECT_EQ(p->search.iObjectiveKind, c.kind);
        EXPECT_EQ(p->search.iObjCol, c.objCol);
        EXPECT_EQ(p->ca.icom.usedualtiebreak, c.tiebreak);
        if (c.step == 2) {
            EXPECT_NEAR(p->ca.dssv.addcut, -(2 - 5e-6), 1e-15);
        }
        glob_InitGlobal(p);
        EXPECT_EQ(p->search.phase, kSearchNone);
    }
}

TEST_F(MipSol, SetUpFollowedByTheEndRestoresTheProblem) {
    read("p0033.mps.gz");
    ASSERT_EQ(QLVOlpoptimize(p, ""), 0);
    const int n = cols(), m = int_attr(p, QLVO_ROWS);
    struct Arrays {
        std::vector<double> obj, lb, ub, rhs, x, slack;
        std::vector<int> rbasis, cbasis;
        std::string ctype, rtype;
    };
    auto arrays = [&] {
        Arrays a;
        a.obj.resize(static_cast<size_t>(n));
        a.lb.resize(static_cast<size_t>(n));
        a.ub.resize(static_cast<size_t>(n));
        a.x.resize(static_cast<size_t>(n));
        a.rhs.resize(static_cast<size_t>(m));
        a.slack.resize(static_cast<size_t>(m));
        a.rbasis.resize(static_cast<size_t>(m));
        a.cbasis.resize(static_cast<size_t>(n));
        a.ctype.assign(static_cast<size_t>(n), ' ');
        a.rtype.assign(static_cast<size_t>(m), ' ');
        EXPECT_EQ(QLVOgetobj(p, a.obj.data(), 0, n - 1), 0);
        EXPECT_EQ(QLVOgetlb(p, a.lb.data(), 0, n - 1), 0);
        EXPECT_EQ(QLVOgetub(p, a.ub.data(), 0, n - 1), 0);
        EXPECT_EQ(QLVOgetrhs(p, a.rhs.data(), 0, m - 1), 0);
        EXPECT_EQ(QLVOgetcoltype(p, a.ctype.data(), 0, n - 1), 0);
        EXPECT_EQ(QLVOgetrowtype(p, a.rtype.data(), 0, m - 1), 0);
        EXPECT_EQ(QLVOgetbasis(p, a.rbasis.data(), a.cbasis.data()), 0);
        EXPECT_EQ(QLVOgetlpsol(p, a.x.data(), a.slack.data(), nullptr, nullptr), 0);
        return a;
    };
    const Arrays before = arrays();
    const auto icom = p->ca.icom;
    const auto dcom = p->ca.dcom;
    std::vector<int32_t> status(p->a.mstatus_v + 1, p->a.mstatus_v + p->ca.icom.nseq + 1);
    ASSERT_EQ(glob_SetupTreeSearch(p, 1, 0, 1), 0);
    EXPECT_EQ(p->search.phase, kSearchInitialised);
    glob_EndSearch(p);
    EXPECT_EQ(p->search.phase, kSearchNone);
    const Arrays after = arrays();
    EXPECT_EQ(after.obj, before.obj);
    EXPECT_EQ(after.lb, before.lb);
    EXPECT_EQ(after.ub, before.ub);
    EXPECT_EQ(after.rhs, before.rhs);
    EXPECT_EQ(after.ctype, before.ctype);
    EXPECT_EQ(after.rtype, before.rtype);
    EXPECT_EQ(after.rbasis, before.rbasis);
    EXPECT_EQ(after.cbasis, before.cbasis);
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.slack, before.slack);
    EXPECT_EQ(std::vector<int32_t>(p->a.mstatus_v + 1, p->a.mstatus_v + p->ca.icom.nseq + 1), status);
    // Every attribute, the published ones and the internal bookkeeping alike.
    EXPECT_EQ(std::memcmp(&icom, &p->ca.icom, sizeof icom), 0);

    EXPECT_EQ(std::memcmp(&dcom, &p->ca.dcom, sizeof dcom), 0);
}

TEST_F(MipSol, PresolveMipSolWithoutPresolveCopies) {
    load_tiny(p);
    const double in[] = {1, 2, 3};
    double out[3] = {};
    EXPECT_EQ(QLVOpresolvemipsol(p, out, in), 0);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[2], 3);
    EXPECT_EQ(QLVOpresolvemipsol(p, nullptr, in), 1);
    EXPECT_EQ(QLVOpresolvemipsol(nullptr, out, in), 1);
}

}  // namespace

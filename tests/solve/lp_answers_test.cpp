// What an LP solve reports, checked from outside: no value rests on a bound
// the dual made up, unbounded LPs read as the primal reports them, the solve
// clock has sub-second resolution, a solve resumed after an iteration limit
// goes on from where it stopped, the primal's optimum is feasible on the
// unscaled problem, and random small LPs pass an independent KKT check.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/problem.h"
#include "formats/readprob.h"
#include "kkt_check.h"
#include "msg/messaging.h"
#include "prob/loadprob.h"
#include "qlvo.h"
#include "simplex/library_problem_fixture.h"
#include "solve/optcon.h"
#include "solve/solution.h"

namespace {

const std::string kModels = QLVO_SHARED_DATA_DIR;
// Magnitudes at which a reported value can only come from a made-up bound.
constexpr double kMadeUpBound = 1e7;
constexpr int kLpOptimal = 1, kLpUnbounded = 5;

class LpAnswers : public LibraryProblem {
  protected:
    void read(const std::string &set, const std::string &model) {
        ASSERT_EQ(QLVOreadprob_internal(p, (kModels + "/" + set + "/" + model).c_str(), ""), 0) << model;
    }
    std::vector<double> columns() {
        std::vector<double> x(p->ca.icom.ncol);
        EXPECT_EQ(QLVOgetsol_internal(p, x.data(), nullptr, nullptr, nullptr), 0);
        return x;
    }
    // Every column value lies within its bounds or, where a bound is
    // infinite, below the made-up magnitude.
    void expect_no_made_up_value(const std::string &what) {
        const int n = p->ca.icom.ncol;
        std::vector<double> x = columns(), lb(n), ub(n);
        ASSERT_EQ(QLVOgetlb_internal(p, lb.data(), 0, n - 1), 0);
        ASSERT_EQ(QLVOgetub_internal(p, ub.data(), 0, n - 1), 0);
        for (int j = 0; j < n; ++j) {
            const double big = std::max({kMadeUpBound, 10 * std::fabs(lb[j] > -1e19 ? lb[j] : 0),
                                         10 * std::fabs(ub[j] < 1e19 ? ub[j] : 0)});
            EXPECT_LT(std::fabs(x[j]), big) << what << " column " << j;
        }
    }
};

TEST_F(LpAnswers, FreeZeroCostColumnKeepsAValueOfItsOwn) {
    // min x0 - y s.t. x0 - z >= -3, y <= 2, z free with cost 0.
    const char types[] = {'G'};
    const double rhs[] = {-3.0}, obj[] = {1.0, -1.0, 0.0}, val[] = {1.0, -1.0};
    const double lb[] = {0.0, -1e20, -1e20}, ub[] = {1e20, 2.0, 1e20};
    const int start[] = {0, 1, 1, 2}, ind[] = {0, 0};
    for (const char *flags : {"d", "p", ""}) {
        ASSERT_EQ(QLVOloadlp_internal(p, "freez", 3, 1, types, rhs, nullptr, obj, start, nullptr, ind, val, lb, ub), 0);
        ASSERT_EQ(QLVOlpoptimize_internal(p, flags), 0);
        ASSERT_EQ(p->ca.icom.lpstatus, kLpOptimal) << flags;
        EXPECT_NEAR(p->ca.dcom.lpobjval, -2.0, 1e-9) << flags;
        expect_no_made_up_value(flags);
        check_kkt(p, flags);
    }
}

TEST_F(LpAnswers, NetlibOptimaRestOnNoMadeUpBound) {
    for (const char *m : {"lotfi", "finnis", "boeing1", "etamacro"}) {
        read("netlib", m);
        ASSERT_EQ(QLVOlpoptimize_internal(p, "d"), 0) << m;
        ASSERT_EQ(p->ca.icom.lpstatus, kLpOptimal) << m;
        expect_no_made_up_value(m);
    }
}

TEST_F(LpAnswers, UnboundedByTheDualReadsAsByThePrimal) {
    // min -x1 s.t. x1 - x2 <= 1, x >= 0: unbounded along x1 = x2 + 1.
    const char types[] = {'L'};
    const double rhs[] = {1.0}, obj[] = {-1.0, 0.0}, val[] = {1.0, -1.0}, lb[] = {0.0, 0.0}, ub[] = {1e20, 1e20};
    const int start[] = {0, 1, 2}, ind[] = {0, 0};
    double objp = 0.0;
    std::vector<double> xp;
    for (const char *flags : {"p", "d"}) {
        ASSERT_EQ(QLVOloadlp_internal(p, "unb", 2, 1, types, rhs, nullptr, obj, start, nullptr, ind, val, lb, ub), 0);
        const long named = zq_Messaging_RaisedCount(MSG_PROBUNBOUNDED);
        ASSERT_EQ(QLVOlpoptimize_internal(p, flags), 0) << flags;
        ASSERT_EQ(p->ca.icom.lpstatus, kLpUnbounded) << flags;
        // Both name the entering column of the ray: message 343.
        EXPECT_EQ(zq_Messaging_RaisedCount(MSG_PROBUNBOUNDED) - named, 1) << flags;
        expect_no_made_up_value(flags);
        if (flags[0] == 'p') {
            objp = p->ca.dcom.lpobjval;
            xp = columns();
        } else {
            EXPECT_LT(std::fabs(p->ca.dcom.lpobjval), kMadeUpBound);
            EXPECT_LT(std::fabs(p->ca.dcom.lpobjval - objp), kMadeUpBound);
        }
    }
}

TEST_F(LpAnswers, SolveClockHasSubSecondResolution) {
    // The limits read the solve's clock: it must move within a fraction of a second.
    p->ca.icom.ifcpu = 0;
    kern_clock_start(p);
    usleep(30000);
    const int a = kern_elapsed(p, 0);
    EXPECT_GE(a, 2);
    EXPECT_LT(a, 100);
}

TEST_F(LpAnswers, ResumeAfterIterationLimitGoesOn) {
    // d2q06c by the dual: the resumed run goes on from the stopped basis
    // (restarting from made-up bounds took twice the cold count).
    struct Case {
        const char *model, *flags;
        int stop;
    };
    for (const Case &c : {Case{"d2q06c", "d", 200}, Case{"bandm", "p", 150}}) {
        read("netlib", c.model);
        p->ca.issv.presolve = 0;  // the simplex's own resume, on the problem as given
        ASSERT_EQ(QLVOlpoptimize_internal(p, c.flags), 0);
        const int cold = p->ca.icom.itcnt;
        read("netlib", c.model);
        p->ca.issv.presolve = 0;
        ASSERT_EQ(QLVOsetintcontrol(p, QLVO_LPITERLIMIT, c.stop), 0);
        ASSERT_EQ(QLVOlpoptimize_internal(p, c.flags), 0);
        EXPECT_EQ(p->ca.ccom.qmstat, 'Z') << c.model;
        ASSERT_EQ(QLVOsetintcontrol(p, QLVO_LPITERLIMIT, 100000000), 0);
        ASSERT_EQ(QLVOlpoptimize_internal(p, c.flags), 0);
        EXPECT_EQ(p->ca.icom.lpstatus, kLpOptimal) << c.model;
        EXPECT_LE(c.stop + p->ca.icom.itcnt, cold + cold / 5) << c.model << " cold " << cold;
    }
}

TEST_F(LpAnswers, PrimalOptimumIsFeasibleUnscaled) {
    // pilot by the primal ended within FEASTOL of the scaled problem but a
    // column 1.54e-6 beyond its bound as given.
    read("netlib", "pilot");
    ASSERT_EQ(QLVOlpoptimize_internal(p, "p"), 0);
    ASSERT_EQ(p->ca.icom.lpstatus, kLpOptimal);
    EXPECT_NEAR(p->ca.dcom.lpobjval, -557.48972927, 1e-7 * 557.5);
    const int n = p->ca.icom.ncol;
    std::vector<double> x = columns(), lb(n), ub(n);
    ASSERT_EQ(QLVOgetlb_internal(p, lb.data(), 0, n - 1), 0);
    ASSERT_EQ(QLVOgetub_internal(p, ub.data(), 0, n - 1), 0);
    for (int j = 0; j < n; ++j) {
        EXPECT_GE(x[j], lb[j] - p->ca.dssv.feastol) << "column " << j;
        EXPECT_LE(x[j], ub[j] + p->ca.dssv.feastol) << "column " << j;
    }
}

// Random small LPs: boxed, free, ranged and degenerate rows and columns,
// each solved by the dual and by the primal: both end with the same status
// and objective, every optimum passes the KKT check, and no answer rests on
// a made-up bound.
TEST_F(LpAnswers, RandomSmallLpsPassTheKktCheck) {
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> size(2, 8), pick(0, 9), coef(-4, 4);
    const char kTypes[] = {'L', 'G', 'E', 'R'};
    int optimal = 0;
    for (int t = 0; t < 5000; ++t) {
        const int m = size(rng), n = size(rng);
        std::vector<char> types(m);
        std::vector<double> rhs(m), range(m), obj(n), lb(n), ub(n), val;
        std::vector<int> start(n + 1), ind;
        for (int i = 0; i < m; ++i) {
            types[i] = kTypes[pick(rng) % 4];
            rhs[i] = pick(rng) < 3 ? 0.0 : coef(rng);  // zero right-hand sides: degenerate
            range[i] = types[i] == 'R' ? 1 + pick(rng) : 0.0;
        }
        for (int j = 0; j < n; ++j) {
            obj[j] = pick(rng) < 2 ? 0.0 : coef(rng);
            switch (pick(rng) % 5) {
                case 0: lb[j] = -1e20, ub[j] = 1e20; break;                  // free
                case 1: lb[j] = coef(rng) - 5, ub[j] = lb[j] + pick(rng); break;  // boxed
                case 2: lb[j] = -1e20, ub[j] = coef(rng); break;              // upper only
                default: lb[j] = 0.0, ub[j] = 1e20; break;
            }
            start[j] = static_cast<int>(ind.size());
            for (int i = 0; i < m; ++i)
                if (pick(rng) < 5) {
                    const int a = coef(rng);
                    if (a == 0) continue;
                    ind.push_back(i);
                    val.push_back(a);
                }
        }
        start[n] = static_cast<int>(ind.size());
        // The dual and the primal agree on the status and the objective.
        int status[2] = {0, 0};
        double objective[2] = {0.0, 0.0};
        for (int a = 0; a < 2; ++a) {
            const char *flags = a ? "p" : "d";
            ASSERT_EQ(QLVOloadlp_internal(p, "rnd", n, m, types.data(), rhs.data(), range.data(), obj.data(),
                                          start.data(), nullptr, ind.data(), val.data(), lb.data(), ub.data()),
                      0);
            ASSERT_EQ(QLVOlpoptimize_internal(p, flags), 0) << t;
            const std::string what = "lp " + std::to_string(t) + " " + flags;
            status[a] = p->ca.icom.lpstatus;
            objective[a] = p->ca.dcom.lpobjval;
            if (status[a] == kLpOptimal) check_kkt(p, what);
            if (status[a] == kLpOptimal || status[a] == kLpUnbounded) expect_no_made_up_value(what);
        }
        EXPECT_EQ(status[0], status[1]) << "lp " << t;
        if (status[0] == kLpOptimal && status[1] == kLpOptimal) {
            ++optimal;
            EXPECT_NEAR(objective[0], objective[1], 1e-7 * (1 + std::fabs(objective[1]))) << "lp " << t;
        }
        if (HasFailure()) break;
    }
    EXPECT_GT(optimal, 800);
}

}  // namespace

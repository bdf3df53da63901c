// The LP solve on the library scaling and the problem's basis: a second solve
// of a solved problem starts from its optimal basis, a loaded basis starts the
// solve, the problem stays scaled between solves while the queries and the
// solution getters answer in the problem's own units, changes between solves
// are scaled afresh, SCALING 0 solves unscaled, and the objective and
// right-hand-side factors leave no trace after the solve.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "formats/model_sets.h"
#include "callback/events.h"
#include "core/problem.h"
#include "formats/readprob.h"
#include "prob/basisio.h"
#include "prob/probchg.h"
#include "prob/probquery.h"
#include "qlvo.h"
#include "simplex/scaling_iface.h"
#include "simplex/simplex_work.h"
#include "solve/lpsol.h"
#include "solve/optcon.h"
#include "solve/solution.h"

namespace {

const std::string kModels = QLVO_SHARED_DATA_DIR;
constexpr int kScalingDefault = 163;      // its default
constexpr int kScalingRhsBit = 0x2000;    // right-hand-side factor
constexpr double kRelTol = 1e-7;          // objective against the reference

class WarmStart : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(QLVOinit(nullptr), 0);
        ASSERT_EQ(QLVOcreateprob(&p), 0);
    }
    void TearDown() override {
        solve_release_problem(p);
        EXPECT_EQ(QLVOdestroyprob(p), 0);
        EXPECT_EQ(QLVOfree(), 0);
    }
    void read(const std::string &model) {
        ASSERT_EQ(QLVOreadprob_internal(p, (kModels + "/netlib/" + model).c_str(), ""), 0) << model;
    }
    void solve_to_reference(const std::string &model) {
        ASSERT_EQ(QLVOlpoptimize_internal(p, ""), 0) << model;
        ASSERT_EQ(p->ca.icom.lpstatus, kLpOptimal) << model;
        const double want = modelsets::Reference("netlib", model);
        EXPECT_LE(std::fabs(p->ca.dcom.lpobjval - want), kRelTol * std::max(1.0, std::fabs(want))) << model;
    }
    int rows() const { return p->ca.icom.nrow; }
    int cols() const { return p->ca.icom.nseq - p->ca.icom.kscol + 1; }
    int iterations() const { return p->ca.icom.itcnt; }
    bool any_scale() {
        std::vector<int> r(rows()), c(cols());
        EXPECT_EQ(QLVOgetscale_internal(p, r.data(), c.data()), 0);
        for (int e : r)
            if (e != 0) return true;
        for (int e : c)
            if (e != 0) return true;
        return false;
    }
    // Everything the queries answer about the problem's data.
    struct Data {
        std::vector<double> obj, lb, ub, rhs, range, coef;
        bool operator==(const Data &) const = default;
    };
    Data data() {
        Data d;
        const int n = cols(), m = rows();
        d.obj.resize(n);
        d.lb.resize(n);
        d.ub.resize(n);
        d.rhs.resize(m);
        d.range.resize(m);
        EXPECT_EQ(QLVOgetobj(p, d.obj.data(), 0, n - 1), 0);
        EXPECT_EQ(QLVOgetlb(p, d.lb.data(), 0, n - 1), 0);
        EXPECT_EQ(QLVOgetub(p, d.ub.data(), 0, n - 1), 0);
        EXPECT_EQ(QLVOgetrhs(p, d.rhs.data(), 0, m - 1), 0);
        EXPECT_EQ(QLVOgetrhsrange(p, d.range.data(), 0, m - 1), 0);
        for (int i = 0; i < m; ++i)
            for (int j = 0; j < n; ++j) {
                double v = 0.0;
                EXPECT_EQ(QLVOgetcoef_internal(p, i, j, &v), 0);
                if (v != 0.0) d.coef.push_back(v);
            }
        return d;
    }
    // Objective and row activities of the solution the getter hands out,
    // from the data the queries hand out.
    void check_solution_in_own_units(const std::string &what) {
        const int n = cols(), m = rows();
        std::vector<double> x(n), slack(m), dual(m), dj(n);
        ASSERT_EQ(QLVOgetlpsol_internal(p, x.data(), slack.data(), dual.data(), dj.data()), 0);
        const Data d = data();
        double obj = p->ca.dcom.objrhs;
        for (int j = 0; j < n; ++j) obj += d.obj[j] * x[j];
        EXPECT_NEAR(obj, p->ca.dcom.lpobjval, 1e-6 * std::max(1.0, std::fabs(obj))) << what;
        for (int i = 0; i < m; ++i) {
            double act = 0.0;
            for (int j = 0; j < n; ++j) {
                double a = 0.0;
                QLVOgetcoef_internal(p, i, j, &a);
                act += a * x[j];
            }
            EXPECT_NEAR(act + slack[i], d.rhs[i], 1e-6 * std::max(1.0, std::fabs(d.rhs[i]))) << what << " row " << i;
        }
    }
    QLVOprob p = nullptr;
};

TEST_F(WarmStart, SecondSolveStartsFromTheOptimalBasis) {
    for (const char *m : {"afiro", "sc50a", "adlittle", "blend"}) {
        read(m);
        solve_to_reference(m);
        EXPECT_GT(iterations(), 0) << m;
        solve_to_reference(m);
        EXPECT_EQ(iterations(), 0) << m;
    }
}

// A dual re-solve of an unchanged, optimal problem starts optimal: no
// placeholder bounds, perturbation or scaled-against-unscaled test may send it
// iterating again (the node LPs of the MIP search reoptimise the same way).
TEST_F(WarmStart, DualResolveOfAnOptimalProblemBarelyIterates) {
    constexpr int kMaxResolveIterations = 5;
    for (int presolve : {0, 1})
        for (const char *m : {"cycle", "afiro", "25fv47", "greenbea", "degen2"}) {
            read(m);
            ASSERT_EQ(QLVOsetintcontrol(p, QLVO_PRESOLVE, presolve), 0);
            ASSERT_EQ(QLVOlpoptimize_internal(p, "d"), 0) << m;
            ASSERT_EQ(p->ca.icom.lpstatus, kLpOptimal) << m;
            const double first = p->ca.dcom.lpobjval;
            ASSERT_EQ(QLVOlpoptimize_internal(p, "d"), 0) << m;
            ASSERT_EQ(p->ca.icom.lpstatus, kLpOptimal) << m;
            EXPECT_LE(iterations(), kMaxResolveIterations) << m << " presolve " << presolve;
            EXPECT_NEAR(p->ca.dcom.lpobjval, first, kRelTol * std::max(1.0, std::fabs(first)))
                << m << " presolve " << presolve;
        }
}

TEST_F(WarmStart, LoadedOptimalBasisStartsTheSolve) {
    read("afiro");
    solve_to_reference("afiro");
    std::vector<int> rs(rows()), cs(cols());
    ASSERT_EQ(QLVOgetbasis_internal(p, rs.data(), cs.data()), 0);
    read("afiro");  // a fresh problem: the slack basis again
    ASSERT_EQ(QLVOloadbasis_internal(p, rs.data(), cs.data()), 0);
    solve_to_reference("afiro");
    EXPECT_LE(iterations(), 1);
    // Without the loaded basis the same solve needs iterations.
    read("afiro");
    solve_to_reference("afiro");
    EXPECT_GT(iterations(), 1);
}

TEST_F(WarmStart, ProblemStaysScaledAndAnswersInItsOwnUnits) {
    for (const char *m : {"afiro", "agg", "scagr7", "boeing2"}) {
        read(m);
        const Data before = data();
        EXPECT_FALSE(any_scale()) << m;
        solve_to_reference(m);
        EXPECT_EQ(p->ca.icom.ifscaled, 1) << m;
        EXPECT_TRUE(any_scale()) << m;
        // Powers of two: the queries give back exactly what was loaded.
        EXPECT_TRUE(data() == before) << m;
        check_solution_in_own_units(m);
        // And once more from the scaled state.
        solve_to_reference(m);
        EXPECT_EQ(p->ca.icom.ifscaled, 1) << m;
        EXPECT_TRUE(data() == before) << m;
        check_solution_in_own_units(m);
    }
}

TEST_F(WarmStart, ChangesBetweenSolvesAreScaledAfresh) {
    // Solving, changing a cost, solving again must give what a fresh problem
    // with the changed cost gives.
    read("agg");
    solve_to_reference("agg");
    const int col = 3;
    double c = 0.0;
    ASSERT_EQ(QLVOgetobj(p, &c, col, col), 0);
    const double changed = c + 7.5;
    ASSERT_EQ(QLVOchgobj_internal(p, 1, &col, &changed), 0);
    ASSERT_EQ(QLVOlpoptimize_internal(p, ""), 0);
    ASSERT_EQ(p->ca.icom.lpstatus, kLpOptimal);
    const double warm = p->ca.dcom.lpobjval;
    double back = 0.0;
    ASSERT_EQ(QLVOgetobj(p, &back, col, col), 0);
    EXPECT_EQ(back, changed);
    read("agg");
    ASSERT_EQ(QLVOchgobj_internal(p, 1, &col, &changed), 0);
    ASSERT_EQ(QLVOlpoptimize_internal(p, ""), 0);
    ASSERT_EQ(p->ca.icom.lpstatus, kLpOptimal);
    EXPECT_NEAR(warm, p->ca.dcom.lpobjval, 1e-7 * std::fabs(warm));
}

TEST_F(WarmStart, ScalingZeroSolvesUnscaled) {
    for (const char *m : {"afiro", "agg", "boeing2"}) {
        read(m);
        ASSERT_EQ(QLVOsetintcontrol(p, QLVO_SCALING, 0), 0);
        solve_to_reference(m);
        EXPECT_EQ(p->ca.icom.ifscaled, 0) << m;
        EXPECT_FALSE(any_scale()) << m;
        check_solution_in_own_units(m);
        ASSERT_EQ(QLVOsetintcontrol(p, QLVO_SCALING, kScalingDefault), 0);
    }
}

TEST_F(WarmStart, RightHandSideAndObjectiveFactorsLeaveNoTrace) {
    struct Case {
        const char *model;
        int scaling;
        bool objective_factor;  // an objective factor other than 1 is chosen
    } cases[] = {{"afiro", kScalingDefault | kScalingRhsBit, false},
                 {"agg", kScalingDefault | kScalingRhsBit, true},  // the rhs factor makes the costs large
                 {"share2b", kScalingDefault | kScalingRhsBit, false},
                 {"shell", kScalingDefault, false},
                 {"shell", kScalingDefault | kScalingRhsBit, true},
                 {"israel", kScalingDefault, false}};
    for (const Case &c : cases) {
        read(c.model);
        const Data before = data();
        ASSERT_EQ(QLVOsetintcontrol(p, QLVO_SCALING, c.scaling), 0);
        ASSERT_EQ(QLVOsetintcontrol(p, QLVO_PRESOLVE, 0), 0);  // the factors of the original data
        solve_to_reference(c.model);
        EXPECT_EQ(p->ca.dcom.dobjsf != 1.0, c.objective_factor) << c.model;
        EXPECT_EQ(p->ca.icom.ifrhssc, 0) << c.model;
        EXPECT_EQ(p->ca.icom.ifobjsc, 0) << c.model;
        EXPECT_EQ(p->ca.dcom.dobjsc, 1.0) << c.model;
        EXPECT_TRUE(data() == before) << c.model;
        check_solution_in_own_units(c.model);
        ASSERT_EQ(QLVOsetintcontrol(p, QLVO_SCALING, kScalingDefault), 0);
    }
}

}  // namespace

namespace {
struct EventLog {
    std::vector<int> events;
    std::vector<std::thread::id> threads;
};
void record_event(QLVOprob, void *data, int event) {
    auto *log = static_cast<EventLog *>(data);
    log->events.push_back(event);
    log->threads.push_back(std::this_thread::get_id());
}
void record_begin(QLVOprob p, void *data) { record_event(p, data, EVT_BEG_MINIM_MAXIM); }
void record_end(QLVOprob p, void *data) { record_event(p, data, EVT_END_MINIM_MAXIM); }

TEST_F(WarmStart, SolveCallsAnnounceThemselvesAroundDirectAndQueuedSolves) {
    struct Case {
        int from_master;  // CALLBACKFROMMASTERTHREAD
        int heurthreads;  // HEURTHREADS: more than one makes the solve a queued one
    } cases[] = {{0, 1}, {1, 1}, {1, 2}};
    for (const Case &c : cases) {
        read("afiro");
        EventLog log;
        ASSERT_EQ(addcb_internal_event(p, EVT_BEG_MINIM_MAXIM, record_begin, &log, 0), 0);
        ASSERT_EQ(addcb_internal_event(p, EVT_END_MINIM_MAXIM, record_end, &log, 0), 0);
        ASSERT_EQ(QLVOsetintcontrol(p, QLVO_CALLBACKFROMMASTERTHREAD, c.from_master), 0);
        ASSERT_EQ(QLVOsetintcontrol(p, QLVO_HEURTHREADS, c.heurthreads), 0);
        solve_to_reference("afiro");
        EXPECT_EQ(log.events, (std::vector<int>{EVT_BEG_MINIM_MAXIM, EVT_END_MINIM_MAXIM})) << c.heurthreads;
        for (const auto &t : log.threads) EXPECT_EQ(t, std::this_thread::get_id());
        EXPECT_EQ(__atomic_load_n(&p->header.callbackQueue, __ATOMIC_ACQUIRE), nullptr);
        ASSERT_EQ(removecb_internal_event(p, EVT_BEG_MINIM_MAXIM, record_begin, &log), 0);
        ASSERT_EQ(removecb_internal_event(p, EVT_END_MINIM_MAXIM, record_end, &log), 0);
    }
}
}  // namespace

namespace {
TEST_F(WarmStart, SlackBasisDecisionAfterAnUnfinishedDual) {
    // The dual's record over afiro's slack basis, with basic values made up.
    struct Case {
        const char *what;
        bool clamp;          // start from the slack values brought into their bounds
        double basic_shift;  // then moved this far outward
        bool want;
    } cases[] = {{"the all-slack values themselves: no better than the slack basis", false, 0.0, false},
                 {"every row far outside its bounds", true, 1e4, true},
                 {"every row outside by less than the feasibility tolerance", true, 1e-9, false}};
    for (const Case &c : cases) {
        read("afiro");
        ASSERT_EQ(simplex_work_bind(p), 0);
        SimplexWork *w = simplex_work(p);
        const int n = rows();
        // Slack values of the all-slack basis: afiro's columns all sit at lower bound 0.
        for (int i = 1; i <= n; ++i) {
            w->basis_header[i] = i;
            const double lo = p->a.dlb_v[i], up = p->a.dub_v[i];
            double v = p->a.drhs_v[i];
            if (c.clamp) {
                const bool below = lo > -1e19 && (up >= 1e19 || v - lo < up - v);
                v = below ? lo - c.basic_shift : up + c.basic_shift;
            }
            w->basic_values[i] = v;
        }
        EXPECT_EQ(lp_slack_basis_better(p), c.want) << c.what;
        simplex_work_release(p);
    }
}
}  // namespace

namespace {
TEST_F(WarmStart, CallersOwnScalingStaysWhenScalingIsZero) {
    read("agg");
    const Data before = data();
    ASSERT_EQ(QLVOsetintcontrol(p, QLVO_SCALING, 0), 0);
    std::vector<int> rs(rows(), 0), cs(cols(), 0);
    rs[0] = 3;
    cs[1] = -2;
    ASSERT_EQ(QLVOscale_internal(p, rs.data(), cs.data()), 0);
    solve_to_reference("agg");
    std::vector<int> r2(rows()), c2(cols());
    ASSERT_EQ(QLVOgetscale_internal(p, r2.data(), c2.data()), 0);
    EXPECT_EQ(r2, rs);
    EXPECT_EQ(c2, cs);
    EXPECT_TRUE(data() == before);
    check_solution_in_own_units("agg");
}
}  // namespace

// The dual simplex end to end: the netlib models against their reference
// objectives, the infeasible set, small fixtures for the unbounded,
// iteration-limit and cutoff results, and repeat-run determinism.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "netlib_model.h"
#include "core/problem.h"
#include "formats/readprob.h"
#include "qlvo.h"
#include "simplex/dualdrv.h"
#include "simplex/simplex_work.h"
#include "simplex/spx_testsolve.h"
#include "simplex/spxcore.h"

namespace {

const std::string kModels = QLVO_SHARED_DATA_DIR;
constexpr double kRelTol = 1e-7;
// Models left to the benchmark: each takes several seconds.
const std::set<std::string> kBenchOnly = {"pilot", "d2q06c"};

std::map<std::string, std::string> References(const std::string &set) {
    std::map<std::string, std::string> out;
    std::ifstream f(kModels + "/" + set + "/REFERENCE.tsv");
    std::string line;
    while (std::getline(f, line)) {
        std::istringstream is(line);
        std::string name, val;
        if (is >> name >> val && name != "model") out[name] = val;
    }
    return out;
}

// Test names allow letters, digits and underscores only.
std::string CaseName(std::string s) {
    for (char &c : s)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return s;
}

std::vector<std::string> NetlibCases() {
    std::vector<std::string> v;
    for (auto &e : References("netlib"))
        if (!kBenchOnly.count(e.first)) v.push_back(e.first);
    return v;
}
std::vector<std::string> InfeasCases() {
    std::vector<std::string> v;
    for (auto &e : References("infeas")) v.push_back(e.first);
    return v;
}

class NetlibModel : public ::testing::TestWithParam<std::string> {};
TEST_P(NetlibModel, ReachesReferenceObjective) {
    const std::string m = GetParam();
    const double ref = std::atof(References("netlib")[m].c_str());
    SpxTestResult r;
    spx_testsolve_file((kModels + "/netlib/" + m + ".mps.gz").c_str(), 1, &r);
    EXPECT_EQ(r.rc, 0);
    ASSERT_EQ(r.status, 'O') << m;
    EXPECT_LE(std::fabs(r.objective - ref) / std::fmax(1.0, std::fabs(ref)), kRelTol)
        << m << " objective " << r.objective << " reference " << ref;
}
INSTANTIATE_TEST_SUITE_P(Dual, NetlibModel, ::testing::ValuesIn(NetlibCases()),
                         [](const auto &info) { return CaseName(info.param); });

class InfeasModel : public ::testing::TestWithParam<std::string> {};
TEST_P(InfeasModel, EndsInfeasible) {
    SpxTestResult r;
    spx_testsolve_file((kModels + "/infeas/" + GetParam() + ".mps.gz").c_str(), 1, &r);
    EXPECT_EQ(r.status, 'N') << GetParam();
}
INSTANTIATE_TEST_SUITE_P(Dual, InfeasModel, ::testing::ValuesIn(InfeasCases()),
                         [](const auto &info) { return CaseName(info.param); });

// ---- fixtures ------------------------------------------------------------------------

constexpr double kInf = 1e20;

// A small LP given column by column (rows numbered from 0).
struct Lp {
    std::string rowtypes;
    std::vector<double> rhs, obj, lb, ub;
    std::vector<std::vector<std::pair<int, double>>> cols;
    double sense = 1.0;
};

struct Solved {
    char status;
    double objective;
    long long iterations;
    std::vector<double> x;
};

// Loads the LP, applies the settings, solves it with or without scaling.
Solved Solve(const Lp &lp, int scale, int iterLimit = 0, double cutoff = 0.0) {
    QLVOprob p = nullptr;
    EXPECT_EQ(QLVOcreateprob(&p), 0);
    std::vector<int> start, cnt, ind;
    std::vector<double> val;
    for (auto &c : lp.cols) {
        start.push_back(static_cast<int>(ind.size()));
        cnt.push_back(static_cast<int>(c.size()));
        for (auto &e : c) {
            ind.push_back(e.first);
            val.push_back(e.second);
        }
    }
    start.push_back(static_cast<int>(ind.size()));
    EXPECT_EQ(QLVOloadlp(p, "fixture", static_cast<int>(lp.cols.size()), static_cast<int>(lp.rowtypes.size()),
                         lp.rowtypes.c_str(), lp.rhs.data(), nullptr, lp.obj.data(), start.data(), cnt.data(),
                         ind.data(), val.data(), lp.lb.data(), lp.ub.data()),
              0);
    p->ca.dcom.objsense = lp.sense;
    if (iterLimit) p->ca.issv.lpiterlimit = iterLimit;
    p->ca.dssv.cutoff = cutoff;
    SpxTestResult r;
    spx_testsolve(p, scale, &r);
    Solved s{r.status, r.objective, static_cast<long long>(r.iterations), {}};
    SimplexWork *w = simplex_work(p);
    const int32_t n = p->ca.icom.nrow;
    s.x.assign(lp.cols.size(), 0.0);
    for (size_t c = 0; c < lp.cols.size(); ++c) {
        const int32_t j = p->ca.icom.kscol + static_cast<int32_t>(c);
        const int32_t k = w->mckey[j];
        if (k & kVsBasic) {
            for (int32_t i = 1; i <= n; ++i)
                if (w->basis_header[i] == j) s.x[c] = w->basic_values[i];
        } else if (k & kVsAtValue) {
            s.x[c] = w->nonbasic_values[j];
        } else {
            s.x[c] = (k & kVsAtUpper) ? p->a.dub_v[j] : p->a.dlb_v[j];
        }
    }
    simplex_work_release(p);
    QLVOdestroyprob(p);
    return s;
}

// max x + y : x + 2y <= 4, 3x + y <= 6, x, y >= 0 -> (1.6, 1.2), 2.8.
Lp TwoByTwo() {
    Lp lp;
    lp.rowtypes = "LL";
    lp.rhs = {4, 6};
    lp.obj = {1, 1};
    lp.lb = {0, 0};
    lp.ub = {kInf, kInf};
    lp.cols = {{{0, 1}, {1, 3}}, {{0, 2}, {1, 1}}};
    lp.sense = -1.0;
    return lp;
}

struct FixtureCase {
    const char *name;
    Lp (*make)();
    char status;
    double objective;  // checked for 'O'
};

const FixtureCase kFixtures[] = {
    {"max_two_by_two", TwoByTwo, 'O', 2.8},
    // min |x - 1| through a free z: z >= x - 1, z >= 1 - x, x and z free -> 0.
    {"free_columns",
     [] {
         Lp lp;
         lp.rowtypes = "GG";
         lp.rhs = {-1, 1};
         lp.obj = {0, 1};
         lp.lb = {-kInf, -kInf};
         lp.ub = {kInf, kInf};
         lp.cols = {{{0, -1}, {1, 1}}, {{0, 1}, {1, 1}}};
         return lp;
     },
     'O', 0.0},
    // min -x : x - y <= 1, x, y >= 0: the ray (1, 1) is unbounded.
    {"unbounded",
     [] {
         Lp lp;
         lp.rowtypes = "L";
         lp.rhs = {1};
         lp.obj = {-1, 0};
         lp.lb = {0, 0};
         lp.ub = {kInf, kInf};
         lp.cols = {{{0, 1}}, {{0, -1}}};
         return lp;
     },
     'U', 0.0},
    // x + y >= 3 with x, y <= 1: infeasible.
    {"infeasible_boxes",
     [] {
         Lp lp;
         lp.rowtypes = "G";
         lp.rhs = {3};
         lp.obj = {1, 1};
         lp.lb = {0, 0};
         lp.ub = {1, 1};
         lp.cols = {{{0, 1}}, {{0, 1}}};
         return lp;
     },
     'N', 0.0},
    // No rows: min x - y with x >= 0, y <= 3 -> -3; and min -x with x >= 0 unbounded.
    {"no_rows",
     [] {
         Lp lp;
         lp.obj = {1, -1};
         lp.lb = {0, -kInf};
         lp.ub = {kInf, 3};
         lp.cols = {{}, {}};
         return lp;
     },
     'O', -3.0},
    {"no_rows_unbounded",
     [] {
         Lp lp;
         lp.obj = {-1};
         lp.lb = {0};
         lp.ub = {kInf};
         lp.cols = {{}};
         return lp;
     },
     'U', 0.0},
    // An optimum beyond the first artificial bound: min -x : x <= 3e8, x >= 0.
    {"beyond_artificial_bound",
     [] {
         Lp lp;
         lp.rowtypes = "L";
         lp.rhs = {3e8};
         lp.obj = {-1};
         lp.lb = {0};
         lp.ub = {kInf};
         lp.cols = {{{0, 1}}};
         return lp;
     },
     'O', -3e8},
    // Infeasible with free columns only: x + y >= 1 and x + y <= 0.
    {"infeasible_free_columns",
     [] {
         Lp lp;
         lp.rowtypes = "GL";
         lp.rhs = {1, 0};
         lp.obj = {1, 2};
         lp.lb = {-kInf, -kInf};
         lp.ub = {kInf, kInf};
         lp.cols = {{{0, 1}, {1, 1}}, {{0, 1}, {1, 1}}};
         return lp;
     },
     'N', 0.0},
    // Equality and range rows with boxed columns: min x - y : x + y = 2,
    // 0 <= x - y + 1 ... as x - y <= 1 (L), x <= 1.5, y <= 1.5 -> x = 0.5, y = 1.5: -1.
    {"equality_boxed",
     [] {
         Lp lp;
         lp.rowtypes = "EL";
         lp.rhs = {2, 1};
         lp.obj = {1, -1};
         lp.lb = {0, 0};
         lp.ub = {1.5, 1.5};
         lp.cols = {{{0, 1}, {1, 1}}, {{0, 1}, {1, -1}}};
         return lp;
     },
     'O', -1.0},
};

class Fixture : public ::testing::TestWithParam<FixtureCase> {};
TEST_P(Fixture, Result) {
    const FixtureCase &c = GetParam();
    for (int scale : {0, 1}) {
        const Solved s = Solve(c.make(), scale);
        EXPECT_EQ(s.status, c.status) << c.name << " scale " << scale;
        if (c.status == 'O') {
            EXPECT_NEAR(s.objective, c.objective, 1e-9) << c.name;
        }
    }
}
INSTANTIATE_TEST_SUITE_P(Dual, Fixture, ::testing::ValuesIn(kFixtures), [](const auto &info) {
    return std::string(info.param.name);
});

TEST(DualFixture, SolutionOfTwoByTwo) {
    const Solved s = Solve(TwoByTwo(), 1);
    ASSERT_EQ(s.status, 'O');
    EXPECT_NEAR(s.x[0], 1.6, 1e-9);
    EXPECT_NEAR(s.x[1], 1.2, 1e-9);
}

// ---- limits on a real model ---------------------------------------------------------------

struct ModelRun {
    char status;
    double objective;
    long long iterations;
};

ModelRun RunModel(const std::string &path, int iterLimit, double cutoff) {
    QLVOprob p = nullptr;
    EXPECT_EQ(QLVOcreateprob(&p), 0);
    EXPECT_EQ(QLVOreadprob_internal(p, path.c_str(), ""), 0);
    if (iterLimit) p->ca.issv.lpiterlimit = iterLimit;
    p->ca.dssv.cutoff = cutoff;
    SpxTestResult r;
    spx_testsolve(p, 1, &r);
    simplex_work_release(p);
    QLVOdestroyprob(p);
    return {r.status, r.objective, static_cast<long long>(r.iterations)};
}

TEST(DualLimits, IterationLimitStopsWithZ) {
    const ModelRun r = RunModel(kModels + "/netlib/adlittle.mps.gz", 7, 0.0);
    EXPECT_EQ(r.status, 'Z');
    EXPECT_EQ(r.iterations, 7);
}

struct CutoffCase {
    double cutoff;
    char status;
};
TEST(DualLimits, CutoffBelowTheOptimumStopsWithD) {
    // afiro minimises to -464.7531429.
    const CutoffCase cases[] = {{-500.0, 'D'}, {-464.8, 'D'}, {-400.0, 'O'}};
    for (const CutoffCase &c : cases) {
        const ModelRun r = RunModel(kModels + "/netlib/afiro.mps.gz", 0, c.cutoff);
        EXPECT_EQ(r.status, c.status) << "cutoff " << c.cutoff;
    }
}

TEST(DualDeterminism, RepeatedRunsAgreeBitForBit) {
    for (const char *m : {"adlittle", "scfxm1", "ship04s"}) {
        const std::string path = kModels + "/netlib/" + m + ".mps.gz";
        const ModelRun a = RunModel(path, 0, 0.0), b = RunModel(path, 0, 0.0);
        EXPECT_EQ(a.iterations, b.iterations) << m;
        EXPECT_EQ(std::memcmp(&a.objective, &b.objective, sizeof(double)), 0) << m;
    }
}

}  // namespace

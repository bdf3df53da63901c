// Solve control through the implementations: bundled models solved to their
// reference objectives with an independent check of the solution, infeasible
// models, the sense calls, flag letters, refusals, the LP summary and status
// messages, the size classes and spare targets, BTRAN against the duals, the
// basis getter, the solution file and the repeatability of deterministic time.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "callback/cbcore.h"
#include "callback/cbkinds.h"
#include "core/problem.h"
#include "formats/readprob.h"
#include "msg/messaging.h"
#include "msg/wrtty.h"
#include "prob/basisio.h"
#include "prob/loadprob.h"
#include "prob/probquery.h"
#include "formats/model_sets.h"
#include "qlvo.h"
#include "solve/concmgr.h"
#include "solve/detimer.h"
#include "kkt_check.h"
#include "solve/lpsol.h"
#include "solve/optcon.h"
#include "solve/solfile.h"
#include "solve/solution.h"

namespace {

const std::string kModels = QLVO_SHARED_DATA_DIR;

class Solve : public testing::Test {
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
    void read(const std::string &set, const std::string &model) {
        ASSERT_EQ(QLVOreadprob_internal(p, (kModels + "/" + set + "/" + model).c_str(), ""), 0) << model;
    }
    std::string log_to_temp() {
        const std::string path = testing::TempDir() + "solve_test_" + std::to_string(getpid()) + ".log";
        std::remove(path.c_str());
        EXPECT_EQ(QLVOsetlogfile_internal(&p->ms, path.c_str()), 0);
        return path;
    }
    static std::string slurp(const std::string &path) {
        std::ifstream in(path);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    QLVOprob p = nullptr;
};

TEST_F(Solve, NetlibModelsReachTheirReferences) {
    const auto ref = modelsets::References("netlib");
    const char *models[] = {"afiro", "sc50a", "sc50b", "adlittle", "kb2", "sc105", "recipe", "stocfor1",
                            "share2b", "blend", "beaconfd", "agg", "boeing2", "scagr7"};
    for (const char *m : models) {
        read("netlib", m);
        ASSERT_EQ(QLVOlpoptimize_internal(p, ""), 0) << m;
        EXPECT_EQ(p->ca.icom.lpstatus, kLpOptimal) << m;
        const double want = ref.at(m);
        EXPECT_LE(std::fabs(p->ca.dcom.lpobjval - want), 1e-7 * std::max(1.0, std::fabs(want))) << m;
        check_kkt(p, m);
    }
}

TEST_F(Solve, InfeasibleModelsEndInfeasible) {
    for (const char *m : {"galenet", "itest2", "itest6", "woodinfe", "forest6", "bgprtr", "box1"}) {
        read("infeas", m);
        EXPECT_EQ(QLVOlpoptimize_internal(p, ""), 0) << m;
        EXPECT_EQ(p->ca.icom.lpstatus, kLpInfeasible) << m;
    }
}

TEST_F(Solve, MaximumIsMinusTheMinimumOfTheNegatedObjective) {
    read("netlib", "sc50a");
    ASSERT_EQ(QLVOminim_internal(p, ""), 0);
    const double minimum = p->ca.dcom.lpobjval;
    for (int j = p->ca.icom.kscol; j <= p->ca.icom.nseq; ++j) p->a.dobj_v[j] = -p->a.dobj_v[j];
    p->ca.dcom.objrhs = -p->ca.dcom.objrhs;
    ASSERT_EQ(QLVOmaxim_internal(p, ""), 0);
    EXPECT_EQ(p->ca.icom.lpstatus, kLpOptimal);
    EXPECT_EQ(p->ca.dcom.objsense, -1.0);
    EXPECT_NEAR(p->ca.dcom.lpobjval, -minimum, 1e-9 * std::fabs(minimum));
    check_kkt(p, "sc50a maximised");
    // lpoptimize keeps the sense the problem has.
    ASSERT_EQ(QLVOlpoptimize_internal(p, nullptr), 0);
    EXPECT_NEAR(p->ca.dcom.lpobjval, -minimum, 1e-9 * std::fabs(minimum));
}

TEST_F(Solve, SummaryAndStatusMessagesPrint) {
    read("netlib", "afiro");
    const std::string log = log_to_temp();
    ASSERT_EQ(QLVOlpoptimize_internal(p, ""), 0);
    QLVOsetlogfile_internal(&p->ms, nullptr);
    const std::string text = slurp(log);
    for (const char *line : {"Minimizing LP AFIRO", "Original problem has:",
                             "        27 rows           32 cols           83 elements", "Optimal solution found",
                             "Dual solved problem", "Final objective                         : -4.647531428571",
                             "  Max primal violation      (abs / rel) :       0.0 /       0.0",
                             "All values within tolerances"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

TEST_F(Solve, FlagLettersChooseTheAlgorithmAndTheClass) {
    read("netlib", "afiro");
    struct Case {
        const char *flags;
        bool mip;  // solved through the MIP entry
        int algorithm;
        const char *banner;
    } cases[] = {{"p", false, 3, "Minimizing LP"},  {"d", false, 2, "Minimizing LP"},
                 {"LP", false, 2, "Minimizing LP"}, {"dl", true, 2, "Minimizing LP"},
                 {"", true, 2, "Minimizing MILP"},  {"pll", true, 3, "Minimizing LP"}};
    for (const Case &c : cases) {
        const std::string log = log_to_temp();
        const int rc = c.mip ? QLVOmipoptimize_internal(p, c.flags) : QLVOlpoptimize_internal(p, c.flags);
        QLVOsetlogfile_internal(&p->ms, nullptr);
        EXPECT_EQ(rc, 0) << c.flags;
        EXPECT_EQ(p->ca.icom.algorithm, c.algorithm) << c.flags;
        EXPECT_EQ(p->ca.icom.lpstatus, kLpOptimal) << c.flags;
        EXPECT_NE(slurp(log).find(c.banner), std::string::npos) << c.flags;
        EXPECT_EQ(p->ca.icom.forcedalgorithmselection, 0) << c.flags;
        for (uint8_t l : p->flagLetters) EXPECT_EQ(l, 0) << c.flags;
    }
    std::string longFlags(300, 'x');
    EXPECT_EQ(QLVOlpoptimize_internal(p, longFlags.c_str()), 0);
    EXPECT_EQ(p->ca.icom.lpstatus, kLpOptimal);
}

TEST_F(Solve, AnOptnodeCallbackMakesTheSolveAMip) {
    read("netlib", "afiro");
    auto optnode = +[](QLVOprob, void *, int *) {};
    ASSERT_EQ(cbcore_set(p, CBK_optnode, reinterpret_cast<void *>(optnode), nullptr), 0);
    const std::string log = log_to_temp();
    ASSERT_EQ(QLVOminim_internal(p, ""), 0);
    QLVOsetlogfile_internal(&p->ms, nullptr);
    EXPECT_NE(slurp(log).find("Minimizing MILP AFIRO"), std::string::npos) << slurp(log);
    EXPECT_NE(p->ca.icom.probstatus & kPstateMipSearch, 0);
    ASSERT_EQ(cbcore_set(p, CBK_optnode, nullptr, nullptr), 0);
    ASSERT_EQ(QLVOminim_internal(p, ""), 0);
    EXPECT_EQ(p->ca.icom.probstatus & kPstateMipSearch, 0);
}

TEST_F(Solve, RefusalsAndMissingProblem) {
    // No problem loaded.
    const long before87 = zq_Messaging_RaisedCount(MSG_NOPROBLEMINPUT);
    EXPECT_EQ(QLVOlpoptimize_internal(p, ""), 32);
    EXPECT_EQ(zq_Messaging_RaisedCount(MSG_NOPROBLEMINPUT) - before87, 1);
    // QLVOglobal outside a MIP search.
    const long before785 = zq_Messaging_RaisedCount(MSG_NOTINGLOBAL);
    EXPECT_EQ(QLVOglobal_internal(p), 32);
    EXPECT_EQ(zq_Messaging_RaisedCount(MSG_NOTINGLOBAL) - before785, 1);
    // A solve that starts while another one runs on the problem (as from a callback).
    read("netlib", "afiro");
    optimc_set_optimizing_thread(p, 12345);
    const long before964 = zq_Messaging_RaisedCount(MSG_CANNOTCALLOPTIMIZATIONROUTINESRECURSIVELY);
    EXPECT_EQ(QLVOminim_internal(p, ""), 32);
    EXPECT_EQ(QLVOlpoptimize_internal(p, ""), 32);
    EXPECT_EQ(zq_Messaging_RaisedCount(MSG_CANNOTCALLOPTIMIZATIONROUTINESRECURSIVELY) - before964, 2);
    EXPECT_EQ(optimc_optimizing_thread(p), 12345u);
    optimc_set_optimizing_thread(p, 0);
    // Two calls in a row on one thread both run.
    EXPECT_EQ(QLVOminim_internal(p, ""), 0);
    EXPECT_EQ(QLVOminim_internal(p, ""), 0);
    EXPECT_EQ(optimc_optimizing_thread(p), 0u);
    // Required arrays that arrive null are refused.
    EXPECT_EQ(QLVObtran_internal(p, nullptr), 32);
    EXPECT_EQ(QLVOftran_internal(p, nullptr), 32);
}

TEST_F(Solve, CallerSettingsComeBackAfterTheSolve) {
    read("netlib", "afiro");
    p->ca.issv.ifmem = 1;
    p->ca.issv.convert_objective_to_constraint = 0;
    ASSERT_EQ(QLVOlpoptimize_internal(p, "d"), 0);
    EXPECT_EQ(p->ca.issv.ifmem, 1);
    EXPECT_EQ(p->ca.issv.convert_objective_to_constraint, 0);
    EXPECT_EQ(p->ca.icom.probstatus & kPstateLpRunning, 0);
    EXPECT_EQ(p->ca.icom.probstatus & kPstateMipSearch, 0);
    EXPECT_NE(p->ca.icom.probstatus & kPstateSolution, 0);
    EXPECT_EQ(detimer_group_open_solves(detimer_group_of(p->timer)), 0);
    // A MIP-class solve leaves the MIP-search state; the next LP solve clears it.
    ASSERT_EQ(QLVOmipoptimize_internal(p, ""), 0);
    EXPECT_NE(p->ca.icom.probstatus & kPstateMipSearch, 0);
    ASSERT_EQ(QLVOlpoptimize_internal(p, ""), 0);
    EXPECT_EQ(p->ca.icom.probstatus & kPstateMipSearch, 0);
}

TEST_F(Solve, SolvesWriteTheDetimerDataLogWhenRecording) {
    const std::string path = testing::TempDir() + "solve_detimer_" + std::to_string(getpid()) + ".csv";
    std::remove(path.c_str());
    ASSERT_EQ(detimer_global_set_datalog_file(path.c_str()), 1);
    ASSERT_EQ(detimer_global_set_recording(1), 1);
    read("netlib", "25fv47");  // long enough for lines at 0.01 CPU seconds apart
    ASSERT_EQ(QLVOlpoptimize_internal(p, ""), 0);
    detimer_global_set_datalog_file(nullptr);
    const std::string text = slurp(path);
    EXPECT_EQ(text.rfind("problem,id,algorithm,factor class,row class,column class", 0), 0u) << text;
    EXPECT_EQ(text.back(), '\n');
    std::remove(path.c_str());
}

TEST_F(Solve, SeveralAlgorithmLettersRunTheConcurrentSolve) {
    read("netlib", "sc50a");
    for (int round = 0; round < 2; ++round) {  // the second solve copies a solved problem
        const std::string log = log_to_temp();
        ASSERT_EQ(QLVOlpoptimize_internal(p, "dp"), 0) << round;
        QLVOsetlogfile_internal(&p->ms, nullptr);
        EXPECT_EQ(p->ca.icom.lpstatus, kLpOptimal);
        EXPECT_NEAR(p->ca.dcom.lpobjval, -64.575077059, 1e-7);
        const std::string text = slurp(log);
        EXPECT_NE(text.find("Starting concurrent solve with dual and primal"), std::string::npos) << text;
        check_kkt(p, "sc50a concurrent");
    }
    // A working copy can still be made: the problem keeps a profile after its solves.
    EXPECT_NE(p->timerProfile, nullptr);
    QLVOprob copy = nullptr;
    ASSERT_EQ(newprob_create(&copy, kProbConcurrent, p), 0);
    newprob_free(&copy, 1);
}

// Log callbacks see the iteration log as it is written; one that answers
// non-zero stops the solve, which then ends unfinished.
TEST_F(Solve, LogCallbackSeesTheIterationLogAndCanStop) {
    struct Case {
        int answer;
        bool stops;
    } cases[] = {{0, false}, {1, true}};
    for (const Case &c : cases) {
        read("netlib", "25fv47");
        p->ca.issv.lplog = 1;
        struct Seen {
            int calls = 0;
            int answer = 0;
        } seen;
        seen.answer = c.answer;
        auto cb = [](QLVOprob, void *data) -> int {
            auto *s = static_cast<Seen *>(data);
            ++s->calls;
            return s->answer;
        };
        ASSERT_EQ(QLVOaddcblplog_internal(p, cb, &seen, 0), 0);
        EXPECT_EQ(QLVOlpoptimize_internal(p, ""), 0);
        EXPECT_GT(seen.calls, 0) << c.answer;
        if (c.stops) {
            EXPECT_EQ(seen.calls, 1);
            EXPECT_NE(p->ca.icom.lpstatus, kLpOptimal);
        } else {
            EXPECT_EQ(p->ca.icom.lpstatus, kLpOptimal);
        }
        ASSERT_EQ(QLVOremovecblplog_internal(p, nullptr, nullptr), 0);
    }
}

TEST_F(Solve, IterationLimitEndsUnfinishedQuietlyOrNot) {
    struct Case {
        int quiet;
        long messages;
    } cases[] = {{0, 1}, {1, 0}};
    for (const Case &c : cases) {
        read("netlib", "adlittle");
        p->ca.issv.lpiterlimit = 5;
        p->ca.issv.iquiet = c.quiet;
        const long before = zq_Messaging_RaisedCount(MSG_MAXITS);
        EXPECT_EQ(QLVOlpoptimize_internal(p, ""), 0);
        EXPECT_EQ(p->ca.icom.lpstatus, kLpUnfinished) << c.quiet;
        EXPECT_EQ(p->ca.ccom.qmstat, 'Z') << c.quiet;
        EXPECT_EQ(zq_Messaging_RaisedCount(MSG_MAXITS) - before, c.messages) << c.quiet;
        EXPECT_EQ(p->parcom->stopState, 4) << c.quiet;
        p->parcom->stopState = 0;
    }
}

TEST_F(Solve, UnboundedAndSmallModelsThroughEveryAlgorithm) {
    // min -x1 subject to x1 - x2 <= 1, x >= 0: unbounded.
    const char types[] = {'L'};
    const double rhs[] = {1.0}, obj[] = {-1.0, 0.0}, val[] = {1.0, -1.0}, lb[] = {0.0, 0.0}, ub[] = {1e20, 1e20};
    const int start[] = {0, 1, 2}, ind[] = {0, 0};
    for (const char *flags : {"d", "p"}) {
        ASSERT_EQ(QLVOloadlp_internal(p, "unb", 2, 1, types, rhs, nullptr, obj, start, nullptr, ind, val, lb, ub), 0);
        const long named = zq_Messaging_RaisedCount(MSG_PROBUNBOUNDED), plain = zq_Messaging_RaisedCount(MSG_DUALINFEASIBLE);
        EXPECT_EQ(QLVOlpoptimize_internal(p, flags), 0) << flags;
        EXPECT_EQ(p->ca.icom.lpstatus, kLpUnbounded) << flags;
        // The ray's entering column is named (343), not the plain 346.
        EXPECT_EQ(zq_Messaging_RaisedCount(MSG_PROBUNBOUNDED) - named, 1) << flags;
        EXPECT_EQ(zq_Messaging_RaisedCount(MSG_DUALINFEASIBLE) - plain, 0) << flags;
    }
    // The same rows with x1 <= 3 bounded: optimum -3 by the dual, the primal and the barrier request.
    const double ub2[] = {3.0, 1e20};
    for (const char *flags : {"d", "p", "b"}) {
        ASSERT_EQ(QLVOloadlp_internal(p, "bnd", 2, 1, types, rhs, nullptr, obj, start, nullptr, ind, val, lb, ub2), 0);
        EXPECT_EQ(QLVOlpoptimize_internal(p, flags), 0) << flags;
        EXPECT_EQ(p->ca.icom.lpstatus, kLpOptimal) << flags;
        EXPECT_NEAR(p->ca.dcom.lpobjval, -3.0, 1e-9) << flags;
        check_kkt(p, flags);
    }
}

TEST_F(Solve, SizeClassesAndSpareTargets) {
    struct Case {
        int64_t n;
        int cls;
    } classes[] = {{0, 1}, {31, 1}, {32, 2}, {2015, 15}, {2016, 17}, {100000, 17}};
    for (const Case &c : classes) EXPECT_EQ(lp_size_class(c.n), c.cls) << c.n;
    EXPECT_EQ(optcon_spare_target(1000, 0.5), 1500);
    EXPECT_EQ(optcon_spare_target(1000, 2.0), 500);
    EXPECT_EQ(optcon_spare_target(1000, -1.0), 1500);
}

TEST_F(Solve, BtranOfBasicCostsGivesTheDualsAndBasisCountsRows) {
    read("netlib", "adlittle");
    ASSERT_EQ(QLVOlpoptimize_internal(p, ""), 0);
    const int m = p->ca.icom.nrow, n = p->ca.icom.ncol;
    std::vector<int> rs(m), cs(n);
    ASSERT_EQ(QLVOgetbasis_internal(p, rs.data(), cs.data()), 0);
    int basic = 0;
    for (int v : rs) basic += v == 1;
    for (int v : cs) basic += v == 1;
    EXPECT_EQ(basic, m);
    std::vector<double> y(m), dual(m);
    LpSol *s = lpsol_of(p);
    for (int i = 1; i <= m; ++i) {
        const int k = s->header[i];
        y[i - 1] = k >= p->ca.icom.kscol ? p->a.dobj_v[k] : 0.0;
    }
    ASSERT_EQ(QLVObtran_internal(p, y.data()), 0);
    ASSERT_EQ(QLVOgetsol_internal(p, nullptr, nullptr, dual.data(), nullptr), 0);
    for (int i = 0; i < m; ++i) EXPECT_NEAR(y[i], dual[i], 1e-7 * (1 + std::fabs(dual[i]))) << i;
    // FTRAN of a basic column gives its unit vector.
    const int k = s->header[1];
    std::vector<double> a(m, 0.0);
    if (k <= m) {
        a[k - 1] = 1.0;
    } else {
        for (int64_t q = p->a.mstart_v[k]; q < p->a.mstart_v[k] + p->a.mnel_v[k]; ++q)
            a[p->a.mrwind_v[q] - 1] = p->a.dmatval_v[q];
    }
    ASSERT_EQ(QLVOftran_internal(p, a.data()), 0);
    for (int i = 0; i < m; ++i) EXPECT_NEAR(a[i], i == 0 ? 1.0 : 0.0, 1e-9) << i;
}

TEST_F(Solve, SolutionFileOnRequest) {
    read("netlib", "afiro");
    const std::string base = testing::TempDir() + "solfile_afiro_" + std::to_string(getpid());
    ASSERT_EQ(QLVOsetprobname_internal(p, base.c_str()), 0);
    const std::string file = base + ".sol";
    std::remove(file.c_str());
    ASSERT_EQ(QLVOlpoptimize_internal(p, ""), 0);
    EXPECT_FALSE(std::ifstream(file).good());  // SOLUTIONFILE -1: no file
    p->ca.issv.ifsolf = 1;
    p->ca.issv.ifmem |= 4;  // the MIP bit keeps the file away
    ASSERT_EQ(QLVOlpoptimize_internal(p, ""), 0);
    EXPECT_FALSE(std::ifstream(file).good());
    p->ca.issv.ifmem &= ~4;
    ASSERT_EQ(QLVOlpoptimize_internal(p, ""), 0);
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in.good());
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size() % kSolPage, 0u);
    int32_t rc[2];
    std::memcpy(rc, bytes.data() + 8, 8);
    EXPECT_EQ(rc[0], 27);
    EXPECT_EQ(rc[1], 32);
    EXPECT_EQ(std::string(bytes.data(), 8), "AFIRO   ");
    EXPECT_EQ(bytes[20], 'O');
    double obj;
    std::memcpy(&obj, bytes.data() + 64, 8);
    EXPECT_EQ(obj, p->ca.dcom.lpobjval);
    // The first column's value in its record.
    std::vector<double> x(32);
    ASSERT_EQ(QLVOgetsol_internal(p, x.data(), nullptr, nullptr, nullptr), 0);
    double v;
    std::memcpy(&v, bytes.data() + 256 + 64 * 27 + 16, 8);
    EXPECT_EQ(v, x[0]);
    // With SOLUTIONFILE 1 QLVOgetsol reads the file: the same solution as memory.
    {
        std::vector<double> fx(32), fs(27), fd(27), fj(32), mx(32), ms(27), md(27), mj(32);
        ASSERT_EQ(QLVOgetsol_internal(p, fx.data(), fs.data(), fd.data(), fj.data()), 0);
        p->ca.issv.ifsolf = -1;
        ASSERT_EQ(QLVOgetsol_internal(p, mx.data(), ms.data(), md.data(), mj.data()), 0);
        p->ca.issv.ifsolf = 1;
        for (int j = 0; j < 32; ++j) {
            EXPECT_EQ(fx[j], mx[j]) << j;
            EXPECT_EQ(fj[j], mj[j]) << j;
        }
        for (int i = 0; i < 27; ++i) {
            EXPECT_EQ(fs[i], ms[i]) << i;
            EXPECT_EQ(fd[i], md[i]) << i;
        }
    }
    SolutionHeaderSetCounts *counts = nullptr;
    SolutionHeader *h = solhdr_of(p, &counts);
    EXPECT_EQ(h->iSolutionSource, 1);
    EXPECT_EQ(h->nrow, 27);
    EXPECT_EQ(h->ncol, 32);
    EXPECT_EQ(h->qmstat, 'O');
    EXPECT_EQ(counts->counts[30], 1);
    // A file of another problem size is refused and the arrays stay as they were.
    read("netlib", "sc50a");
    ASSERT_EQ(QLVOsetprobname_internal(p, base.c_str()), 0);
    std::vector<double> untouched(48, 7.0);
    const long before195 = zq_Messaging_RaisedCount(MSG_SOLINCOMPATWITHPROBLEMDIMENSION);
    EXPECT_EQ(QLVOgetsol_internal(p, untouched.data(), nullptr, nullptr, nullptr), 32);
    EXPECT_EQ(zq_Messaging_RaisedCount(MSG_SOLINCOMPATWITHPROBLEMDIMENSION) - before195, 1);
    EXPECT_EQ(untouched[0], 7.0);
    std::remove(file.c_str());
}

TEST_F(Solve, SolutionHeaderRoundTripsThroughAStream) {
    read("netlib", "afiro");
    ASSERT_EQ(QLVOlpoptimize_internal(p, ""), 0);
    SolutionHeaderSetCounts *counts = nullptr;
    SolutionHeader *h = solhdr_of(p, &counts);
    FILE *f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    int written = 0, read = 0;
    ASSERT_EQ(solfile_write_header(f, h, &written), 0);
    EXPECT_EQ(written, 23);
    EXPECT_EQ(std::ftell(f), 256);
    std::rewind(f);
    SolutionHeader back{};
    SolutionHeaderSetCounts backCounts{};
    ASSERT_EQ(solfile_read_header(f, &back, &backCounts, &read), 0);
    EXPECT_EQ(read, 23);
    EXPECT_STREQ(back.sMatrixName.text, "AFIRO");
    EXPECT_EQ(back.qmstat, 'O');
    EXPECT_EQ(back.dObjVal, h->dObjVal);
    EXPECT_EQ(back.iSimplexIter, h->iSimplexIter);
    EXPECT_EQ(back.iIcomStatus, h->iIcomStatus);
    EXPECT_EQ(back.iMajorVersionNo, h->iMajorVersionNo);
    int set = 0;
    for (int c : backCounts.counts) set += c;
    EXPECT_EQ(set, 23);
    for (int field : {1, 2, 4, 5, 8, 9, 10, 30}) EXPECT_EQ(backCounts.counts[field - 1], 0) << field;
    // A short stream: what was read stays, the result says so.
    std::rewind(f);
    char bytes[20];
    ASSERT_EQ(std::fread(bytes, 1, sizeof bytes, f), sizeof bytes);
    std::fclose(f);
    FILE *shortFile = std::tmpfile();
    ASSERT_NE(shortFile, nullptr);
    std::fwrite(bytes, 1, sizeof bytes, shortFile);
    std::rewind(shortFile);
    SolutionHeader part{};
    EXPECT_EQ(solfile_read_header(shortFile, &part, nullptr, &read), 1);
    EXPECT_EQ(read, 3);  // the name, then the two sizes
    EXPECT_EQ(part.nrowo, h->nrowo);
    std::fclose(shortFile);
    SolutionHeader_Clear(&back, &backCounts);
    SolutionHeader_Clear(&part, nullptr);
}

TEST_F(Solve, DeterministicTimeRepeatsExactly) {
    double detime[2];
    for (double &d : detime) {
        read("netlib", "share2b");
        ASSERT_EQ(QLVOlpoptimize_internal(p, ""), 0);
        d = detimer_peek_detime(p->timer);
        EXPECT_EQ(detimer_is_running(p->timer), 0);
    }
    EXPECT_GT(detime[0], 0.0);
    EXPECT_EQ(detime[0], detime[1]);
}

TEST_F(Solve, GettersRefuseWithoutASolution) {
    read("netlib", "afiro");
    std::vector<double> x(32);
    EXPECT_EQ(QLVOgetsol_internal(p, x.data(), nullptr, nullptr, nullptr), 32);
    EXPECT_EQ(QLVOgetmipsol_internal(p, x.data(), nullptr), 32);
}

}  // namespace

namespace {

TEST(SolutionChecksums, FullAndTruncatedForms) {
    const double zeros[3] = {0.0, 0.0, 0.0}, negzeros[3] = {-0.0, -0.0, -0.0};
    EXPECT_EQ(solution_full_checksum(zeros, 3), solution_full_checksum(negzeros, 3));
    EXPECT_EQ(solution_full_checksum(nullptr, 3), 4294967295u);
    EXPECT_EQ(solution_trunc_checksum(nullptr, 3), 4294967295u);
    EXPECT_EQ(solution_trunc_checksum(zeros, 0), 4294967295u);
    const double a[2] = {1.2345671, 3e-7}, b[2] = {1.2345674, -5e-7}, c[2] = {1.2345681, 0.0};
    EXPECT_EQ(solution_trunc_checksum(a, 2), solution_trunc_checksum(b, 2));
    EXPECT_NE(solution_trunc_checksum(a, 2), solution_trunc_checksum(c, 2));
    EXPECT_NE(solution_full_checksum(a, 2), solution_full_checksum(b, 2));
}

TEST_F(Solve, GettersRecordChecksumStrings) {
    read("netlib", "afiro");
    ASSERT_EQ(QLVOlpoptimize_internal(p, ""), 0);
    p->ca.issv.CalcLastGetLpCheckSum = 1;
    p->ca.issv.CalcLastGetLpCheckSum_Trunc = 1;
    std::vector<double> x(32), slack(27);
    ASSERT_EQ(QLVOgetlpsol_internal(p, x.data(), slack.data(), nullptr, nullptr), 0);
    const std::string full = p->ca.ccom.sLastGetLpCheckSum.text, trunc = p->ca.ccom.sLastGetLpCheckSum_Trunc.text;
    char want[128];
    std::snprintf(want, sizeof want, "nRows:0000000027:nCols:0000000032:x:%010u:slack:%010u:", solution_full_checksum(x.data(), 32),
                  solution_full_checksum(slack.data(), 27));
    EXPECT_EQ(full.rfind(want, 0), 0u) << full;
    EXPECT_NE(full.find("dual:4294967295:redcst:4294967295:"), std::string::npos) << full;
    std::snprintf(want, sizeof want, "x:%010u:", solution_trunc_checksum(x.data(), 32));
    EXPECT_NE(trunc.find(want), std::string::npos) << trunc;
}

}  // namespace

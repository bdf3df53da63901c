// Deterministic time: the built-in systems and their estimates, the timer's
// segments, nesting and pauses, groups and their systems, the global core, the
// data log, time units and the profile.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "solve/detimer.h"
#include "solve/detmodel.h"

namespace {

struct SystemRef {
    DetimerSystem *s;
    explicit SystemRef(const char *key) : s(detimer_system_from_key(key)) {}
    ~SystemRef() { detimer_system_release(s); }
};

TEST(DetModel, BuiltinEstimatesAreExact) {
    SystemRef sys("lpdetmod.2");
    ASSERT_NE(sys.s, nullptr);
    struct Case {
        int32_t states[6];
        uint64_t counters[5];
        double expect;
    } cases[] = {
        {{0, 0, 0, 0, 0, 0}, {1000000, 0, 0, 0, 0}, 0.00243544417964108},
        {{2, 12, 0, 0, 0, 0}, {1000000, 0, 2000, 300, 0}, 0.0015255485749107601},
        {{3, 20, 0, 0, 0, 0}, {1000000000, 0, 0, 0, 0}, 0.48283821381596},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(detimer_system_estimate(sys.s, c.states, c.counters, nullptr), c.expect);
    }
}

TEST(DetModel, WalkReachesTheNamedLeaves) {
    SystemRef sys("lpdetmod.2");
    const DetimerRegressionTree *r = sys.s->regtree;
    ASSERT_EQ(r->tree->nodeCount, 107);
    ASSERT_EQ(r->modelCount, 54);
    struct Case {
        int32_t states[6];
        const char *model;
    } cases[] = {{{0, 0, 0, 0, 0, 0}, "lpdetmod.237"},
                 {{2, 12, 0, 0, 0, 0}, "lpdetmod.289"},
                 {{3, 20, 0, 0, 0, 0}, "lpdetmod.26"},
                 {{2, 16, 0, 0, 0, 0}, "lpdetmod.234"}};
    const uint64_t zero[5] = {};
    for (const Case &c : cases) {
        const DetimerModel *m = nullptr;
        detimer_system_estimate(sys.s, c.states, zero, &m);
        ASSERT_NE(m, nullptr);
        EXPECT_STREQ(m->key, c.model);
    }
    int leaves = 0, tests = 0;
    for (int i = 0; i < 107; ++i) (r->tree->tested[i] < 0 ? leaves : tests)++;
    EXPECT_EQ(leaves, 54);
    EXPECT_EQ(tests, 53);
    for (int i = 0; i < 107; ++i) EXPECT_NE(r->tree->tested[i], kDetimerStatePlatform);
}

TEST(DetModel, CacheHugeCountersOtherSystemsAndKinds) {
    SystemRef sys("lpdetmod.2");
    const int32_t s0[6] = {};
    const int32_t s6[6] = {3, 20, 0, 0, 0, 0};
    const uint64_t big[5] = {1ull << 63, 0, 0, 0, 0};
    EXPECT_GT(detimer_system_estimate(sys.s, s0, big, nullptr), 0.0);
    const DetimerModel *cache = nullptr;
    const uint64_t one[5] = {1000000, 0, 0, 0, 0};
    detimer_system_estimate(sys.s, s6, one, &cache);
    // The cached model stands even though the states lead elsewhere.
    EXPECT_EQ(detimer_system_estimate(sys.s, s0, one, &cache), 1000000 * 4.8283821381596e-10);

    SystemRef training("training.2");
    ASSERT_NE(training.s, nullptr);
    EXPECT_EQ(detimer_system_estimate(training.s, s0, one, nullptr), 0.0);
    EXPECT_EQ(detimer_system_from_key("LPDETMOD.2"), nullptr);
    EXPECT_EQ(detimer_system_from_key("nosuch"), nullptr);

    SystemRef other("lpdetmod.2");
    EXPECT_NE(other.s, sys.s);
    sys.s->kind = 0;  // a bad system
    EXPECT_EQ(detimer_system_estimate(sys.s, s0, one, nullptr), 0.0);
    sys.s->kind = 1;

    DetimerSystem *s = detimer_system_from_key("lpdetmod.2");
    detimer_system_addref(s);
    EXPECT_EQ(detimer_system_release(s), 0);
    EXPECT_EQ(detimer_system_release(s), 1);
    EXPECT_EQ(detimer_system_release(nullptr), 0);
}

TEST(DetModel, NameMatching) {
    struct Case {
        const char *given, *known;
        int match;
    } cases[] = {{"Factor.Class", "factor class", 1}, {"FACTOR CLASS", "factor class", 1},
                 {"IPM.BTRAN", "ipm_btran", 0},       {"factor class ", "factor class", 0},
                 {"read", "read", 1},                  {"rea", "read", 0}};
    for (const Case &c : cases) EXPECT_EQ(detimer_name_matches(c.given, c.known), c.match) << c.given;
}

// A group on a fresh system and a timer in it, started on this thread.
class Timer : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(detimer_load_builtin_model(), 1);
        g = detimer_group_create();
        ASSERT_NE(g, nullptr);
        t = detimer_create(g);
        ASSERT_NE(t, nullptr);
    }
    void TearDown() override {
        detimer_destroy(t);
        detimer_group_release(g);
        detimer_global_free();
    }
    DetimerGroup *g = nullptr;
    Detimer *t = nullptr;
};

TEST_F(Timer, ChargingPausedWorkAndWriteCounter) {
    uint64_t c[5];
    int32_t s[6];
    detimer_add_work(t, 0, 100);  // paused: lost
    detimer_set_state(t, 1, 7);   // paused: not stored
    detimer_set_param(t, 2, 5.0);
    double par[5];
    detimer_read(t, s, c, par);
    EXPECT_EQ(c[0], 0u);
    EXPECT_EQ(s[1], 0);
    EXPECT_EQ(par[2], 0.0);
    detimer_start(t);
    detimer_add_work(t, 1, 5);
    detimer_read(t, nullptr, c, nullptr);
    EXPECT_EQ(c[0], 15u);
    EXPECT_EQ(c[1], 0u);
    detimer_stop(t);
}

TEST_F(Timer, SegmentsAccumulateAndNeverDecrease) {
    detimer_start(t);
    detimer_add_work(t, 0, 1000000);
    const double d1 = detimer_get_detime(t);
    EXPECT_EQ(d1, 0.00243544417964108);
    // Same value: evaluation but the counters keep running.
    detimer_set_state(t, 0, 0);
    uint64_t c[5];
    detimer_read(t, nullptr, c, nullptr);
    EXPECT_EQ(c[0], 1000000u);
    // A new state closes the segment at d1.
    detimer_set_state(t, 0, 3);
    detimer_set_state(t, 1, 20);
    detimer_add_work(t, 0, 1000000000);
    EXPECT_EQ(detimer_get_detime(t), d1 + 0.48283821381596);
    // A later segment with a smaller estimate does not lower it.
    detimer_set_state(t, 1, 0);
    const double d2 = detimer_get_detime(t);
    EXPECT_GE(d2, d1 + 0.48283821381596);
    // Work after the last evaluation does not reach detime at the stop.
    detimer_add_work(t, 0, 1000000000);
    detimer_stop(t);
    EXPECT_EQ(detimer_peek_detime(t), d2);
    EXPECT_EQ(detimer_get_detime(t), d2);  // paused: stored value
}

TEST_F(Timer, NestingTakeOverAndIds) {
    const int id0 = detimer_id(t);
    detimer_start(t);
    detimer_start(t);
    detimer_stop(t);
    EXPECT_EQ(detimer_is_running(t), 1);
    detimer_stop(t);
    EXPECT_EQ(detimer_is_running(t), 0);
    detimer_start(t);
    std::thread([&] {
        detimer_start(t);  // takes the timer over, no nesting
        detimer_stop(t);
        EXPECT_EQ(detimer_is_running(t), 0);
    }).join();
    detimer_reset(t);
    EXPECT_GT(detimer_id(t), id0);
    Detimer *t2 = detimer_create(g);
    EXPECT_NE(detimer_id(t2), detimer_id(t));
    detimer_destroy(t2);
    EXPECT_EQ(detimer_get_time(t), 0.0);
}

TEST_F(Timer, GroupWithoutSystemAndChoosing) {
    DetimerGroup *none = detimer_group_create_with_system(nullptr);
    EXPECT_EQ(none, nullptr);
    DetimerSystem *training = detimer_system_from_key("training.2");
    detimer_group_set_system(g, training);
    detimer_system_release(training);
    detimer_reset(t);
    detimer_start(t);
    detimer_add_work(t, 0, 1000000);
    EXPECT_EQ(detimer_get_detime(t), 0.0);
    detimer_stop(t);
    detimer_group_choose_system(g, 1);  // explicit system: kept
    EXPECT_EQ(detimer_group_system(g), training);
    detimer_group_use_defaults(g);
    EXPECT_NE(detimer_group_system(g), training);
    DetimerSystem *lp = detimer_group_system(g);
    detimer_group_open_solve(g);
    detimer_group_choose_system(g, 2);  // a solve is open: nothing changes
    EXPECT_EQ(detimer_group_system(g), lp);
    detimer_group_close_solve(g);
    detimer_group_choose_system(g, 2);
    EXPECT_NE(detimer_group_system(g), lp);
    detimer_group_choose_system(g, 7);  // unknown kind
    char name[8];
    detimer_group_set_name(g, "averylongname");
    detimer_group_get_name(g, name, sizeof name);
    EXPECT_STREQ(name, "averylo");
}

TEST_F(Timer, ReportShowsStatesEffortsAndDiagnostics) {
    detimer_start(t);
    detimer_set_state(t, 0, 2);
    detimer_add_work(t, 0, 1234);
    detimer_set_param(t, 2, 27.0);
    testing::internal::CaptureStdout();
    detimer_report(t);
    const std::string out = testing::internal::GetCapturedStdout();
    detimer_stop(t);
    char head[64];
    std::snprintf(head, sizeof head, "------- Detimer %4d ----------\n", detimer_id(t));
    EXPECT_EQ(out.rfind(head, 0), 0u) << out;
    for (const char *line : {"States\n", "             algorithm:            2\n", "Efforts\n",
                             "                  read:         1234\n", "Diagnostics\n",
                             "              row size:    27.000000\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << out;
}

TEST_F(Timer, DataLogHeaderOnceAndEmptyLineBetweenSolves) {
    const std::string path = testing::TempDir() + "detimer_datalog.csv";
    std::remove(path.c_str());
    ASSERT_EQ(detimer_global_set_datalog_file(path.c_str()), 1);
    ASSERT_EQ(detimer_global_set_recording(1), 1);
    detimer_group_set_name(g, "probA");
    for (int solve = 0; solve < 2; ++solve) {
        detimer_group_open_solve(g);
        detimer_start(t);
        // Burn a little CPU so the interval passes, then charge.
        volatile double x = 0;
        const double until = detimer_get_time(t) + 0.03;
        for (int i = 0; i < 50000000 && detimer_get_time(t) < until; ++i) x = x + std::sqrt(double(i));
        detimer_add_work(t, 0, 10);
        detimer_stop(t);
        detimer_group_close_solve(g);
    }
    std::ifstream in(path);
    std::string line;
    int headers = 0, data = 0, empty = 0;
    while (std::getline(in, line)) {
        if (line.rfind("problem,id,algorithm,factor class", 0) == 0) {
            ++headers;
            int commas = 0;
            for (char ch : line) commas += ch == ',';
            EXPECT_EQ(commas, 21);
        } else if (line.empty()) {
            ++empty;
        } else {
            EXPECT_EQ(line.rfind("probA,", 0), 0u);
            ++data;
        }
    }
    EXPECT_EQ(headers, 1);
    EXPECT_EQ(empty, 2);
    EXPECT_GE(data, 2);
    EXPECT_EQ(detimer_global_set_datalog_file(nullptr), 1);
    EXPECT_EQ(detimer_global_recording(), 0);
    std::remove(path.c_str());
}

TEST(DetimerGlobal, DefaultFileNames) {
    ASSERT_EQ(detimer_load_builtin_model(), 1);
    EXPECT_EQ(detimer_global_set_recording(1), 1);
    EXPECT_STREQ(detimer_global_datalog_file(), "detimer_performance.dat");
    EXPECT_EQ(detimer_global_set_profile_logging(1), 1);
    EXPECT_STREQ(detimer_global_profile_file(), "detimer_profile.dat");
    EXPECT_EQ(detimer_global_set_profile_file(nullptr), 1);
    EXPECT_EQ(detimer_global_profile_file(), nullptr);
    detimer_global_free();
    EXPECT_EQ(detimer_builtin_model_loaded(), 0);
}

TEST(DetimerUnits, TimeUnitTable) {
    struct Case {
        double seconds, value;
        const char *unit;
    } cases[] = {{0.0, 0.0, "s"},   {0.5, 500, "ms"},     {0.001, 1, "ms"}, {999e-6, 999, "us"},
                 {0.25e-12, 250, "fs"}, {12.0, 12, "s"}, {-0.002, -2, "ms"}};
    for (const Case &c : cases) {
        double v;
        const char *u;
        detimer_time_unit(c.seconds, &v, &u);
        EXPECT_NEAR(v, c.value, 1e-9 * std::fabs(c.value) + 1e-12) << c.seconds;
        EXPECT_STREQ(u, c.unit) << c.seconds;
    }
}

TEST(DetimerThreadTimer, OnlyTheOwnerReads) {
    DetimerThreadTimer *tt = detimer_threadtimer_create();
    EXPECT_EQ(detimer_threadtimer_cpu(tt), 0.0);
    detimer_threadtimer_run_here(tt);
    EXPECT_EQ(detimer_threadtimer_running_here(tt), 1);
    std::thread([&] {
        EXPECT_EQ(detimer_threadtimer_running_here(tt), 0);
        EXPECT_EQ(detimer_threadtimer_cpu(tt), 0.0);
    }).join();
    detimer_threadtimer_pause(tt);
    EXPECT_EQ(detimer_threadtimer_cpu(tt), 0.0);
    detimer_threadtimer_free(tt);
    DetimerClock *c = detimer_clock_create();
    const uint64_t a = detimer_clock_now(c), b = detimer_clock_now(c);
    EXPECT_LE(a, b);
    detimer_clock_free(c);
}

TEST_F(Timer, ProfileChargesByStatesAndReports) {
    DetimerProfile *p = detimer_profile_create(g, nullptr);
    ASSERT_NE(p, nullptr);
    std::vector<std::string> lines;
    auto sink = [](void *ctx, const char *line) { static_cast<std::vector<std::string> *>(ctx)->push_back(line); };
    detimer_profile_report(p, sink, &lines);
    ASSERT_EQ(lines.size(), 2u);  // title and total only
    EXPECT_NE(lines[1].find("0.0s"), std::string::npos);
    detimer_start(t);
    for (int st : {2, 2, 1}) {
        detimer_set_state(t, 0, st);
        detimer_profile_open_section(p, t, 0);
        detimer_add_work(t, 0, 1000);
        detimer_profile_close_section(p, t);
    }
    detimer_stop(t);
    lines.clear();
    detimer_profile_report(p, sink, &lines);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2].rfind("dual_simplex", 0), 0u);
    EXPECT_NE(lines[2].find(" 3 "), std::string::npos);
    lines.clear();
    detimer_profile_print_function(p, 0, sink, &lines);
    ASSERT_EQ(lines.size(), 3u);  // title and two state combinations
    EXPECT_NE(lines[1].find("algorithm:dual"), std::string::npos);
    EXPECT_NE(lines[1].find("Hits:2"), std::string::npos);
    EXPECT_NE(lines[1].find("read:2000"), std::string::npos);
    EXPECT_EQ(detimer_profile_release(p), 1);
}

}  // namespace

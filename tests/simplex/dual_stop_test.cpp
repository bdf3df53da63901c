// Stops of the dual simplex: the time limit (MAXTIME against the solve's
// clock, or a count of checks with MAXCHECKSONMAXTIME), interrupts, and the
// per-problem stop record: the iteration limit of a deterministic managed
// run records reason 4 and goes on, while an unmanaged run stops with 'Z';
// two problems on two threads keep their own records.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "netlib_model.h"
#include "core/problem.h"
#include "formats/readprob.h"
#include "qlvo.h"
#include "simplex/simplex_work.h"
#include "simplex/spx_testsolve.h"
#include "simplex/spxcore.h"

namespace {

const std::string kModels = QLVO_SHARED_DATA_DIR;
// A model that needs a few thousand iterations.
const char kLongModel[] = "greenbea";

TEST(DualStop, TimeLimitStopsALongRun) {
    // The clock started 10 s ago and the limit is 1 s (either sign): the
    // first check stops the run.
    for (int maxtime : {1, -1}) {
        NetlibProblem m(kLongModel);
        m.p->ca.issv.maxtim = maxtime;
        m.p->ca.icom.istime -= 1000;
        const SpxTestResult r = m.Solve();
        EXPECT_EQ(r.status, 'C') << maxtime;
        EXPECT_EQ(m.Stop().reason, kStopReasonTime);
        EXPECT_LT(r.iterations, 10);
    }
}

TEST(DualStop, CountedTimeChecksRepeatExactly) {
    // MAXCHECKSONMAXTIME replaces the clock: the run stops at that check,
    // so two runs stop at the same iteration.
    struct Case {
        int checks;
    };
    for (const Case c : {Case{5}, Case{40}}) {
        long long its[2];
        for (int k = 0; k < 2; ++k) {
            NetlibProblem m(kLongModel);
            m.p->ca.issv.maxtim = 100000;
            m.p->ca.issv.MaxNumChecksOnMaxTime = c.checks;
            const SpxTestResult r = m.Solve();
            EXPECT_EQ(r.status, 'C');
            EXPECT_EQ(m.p->ca.icom.iNumChecksOnMaxTime, c.checks);
            EXPECT_EQ(m.Stop().reason, kStopReasonTime);
            its[k] = r.iterations;
        }
        EXPECT_EQ(its[0], its[1]);
        EXPECT_LT(its[0], c.checks + 1);
    }
}

TEST(DualStop, NoTimeLimitOrManagedRunIgnoresTheClock) {
    struct Case {
        int maxtime, managed;
    };
    for (const Case c : {Case{0, 0}, Case{1, 1}}) {
        NetlibProblem m("afiro");
        m.p->ca.issv.maxtim = c.maxtime;
        m.p->ca.icom.istime -= 1000;
        ASSERT_EQ(simplex_work_bind(m.p), 0);
        m.Stop().deterministic_managed = c.managed;
        EXPECT_EQ(m.Solve().status, 'O') << c.maxtime << " " << c.managed;
        EXPECT_EQ(m.Stop().reason, kStopReasonNone);
    }
}

TEST(DualStop, InterruptStopsTheRun) {
    NetlibProblem m("afiro");
    QLVOinterrupt(m.p, 1);
    EXPECT_EQ(m.Solve().status, 'C');
    EXPECT_EQ(m.Stop().reason, kStopReasonInterrupt);
}

// One run with an iteration limit of 50; managed runs record reason 4.
struct LimitRun {
    char status = 0;
    long long iterations = 0;
    int reason = -1;
};
void RunWithLimit(int managed, LimitRun *out) {
    NetlibProblem m("scfxm1");
    m.p->ca.issv.lpiterlimit = 50;
    m.p->ca.issv.ifsync = 1;
    if (simplex_work_bind(m.p) != 0) return;
    m.Stop().deterministic_managed = managed;
    const SpxTestResult r = m.Solve();
    out->status = r.status;
    out->iterations = r.iterations;
    out->reason = m.Stop().reason;
}

TEST(DualStop, StopRecordOutlivesTheSimplexRecord) {
    // The simplex record goes after every run; the stop record stays with
    // the problem until it is released.
    NetlibProblem m("afiro");
    StopState *s = stop_state(m.p);
    ASSERT_NE(s, nullptr);
    s->reason = kStopReasonIterLimit;
    simplex_work_release(m.p);
    EXPECT_EQ(stop_state(m.p), s);
    EXPECT_EQ(stop_state(m.p)->reason, kStopReasonIterLimit);
    simplex_stop_release(m.p);
    EXPECT_EQ(stop_state(m.p)->reason, kStopReasonNone);
}

TEST(DualStop, IterationLimitOfAManagedRunIsRecordedPerProblem) {
    // Two problems on two threads: the managed one records reason 4 and
    // finishes, the other stops at the limit with its record untouched.
    LimitRun managed, plain;
    std::thread a(RunWithLimit, 1, &managed), b(RunWithLimit, 0, &plain);
    a.join();
    b.join();
    EXPECT_EQ(managed.status, 'O');
    EXPECT_GT(managed.iterations, 50);
    EXPECT_EQ(managed.reason, kStopReasonIterLimit);
    EXPECT_EQ(plain.status, 'Z');
    EXPECT_EQ(plain.iterations, 50);
    EXPECT_EQ(plain.reason, kStopReasonNone);
}

}  // namespace

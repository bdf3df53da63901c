// A real solve through the callbacks: the iteration log of the primal simplex
// on a bundled model reaches the problem's message callback line by line, on
// the caller's thread when the solve runs as a queued solve.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "callback/cbkinds.h"
#include "callback/cbqueue.h"
#include "core/problem.h"
#include "port/sync_port.h"
#include "qlvo.h"
#include "simplex/primal.h"
#include "simplex/simplex_work.h"

namespace {

const std::string kDir = QLVO_SHARED_DATA_DIR;

struct Lines {
    std::vector<std::string> text;
    int onCaller = 0;
    uint64_t caller = 0;
};

void collect(QLVOprob, void *data, const char *msg, int len, int) {
    Lines *l = static_cast<Lines *>(data);
    if (!msg) return;
    l->text.emplace_back(msg, len);
    if (zq_SyncPort_SelfThreadId() == l->caller) ++l->onCaller;
}

int run_primal(void *a) { return primal_simplex(static_cast<QLVOprob>(a)); }

class SolveMessages : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(QLVOinit(nullptr), 0);
        ASSERT_EQ(QLVOcreateprob(&p), 0);
        ASSERT_EQ(QLVOreadprob(p, (kDir + "/netlib/afiro").c_str(), ""), 0);
        p->ca.issv.lplog = 1;
        lines.caller = zq_SyncPort_SelfThreadId();
        ASSERT_EQ(QLVOaddcbmessage_internal(p, collect, &lines, 0), 0);
    }
    void TearDown() override {
        primal_detach_view(p);
        simplex_work_release(p);
        EXPECT_EQ(QLVOdestroyprob(p), 0);
        EXPECT_EQ(QLVOfree(), 0);
    }
    int iteration_lines() const {
        int n = 0;
        for (const std::string &t : lines.text) n += t.find("Its") == std::string::npos ? 0 : 1;
        return n;
    }
    QLVOprob p = nullptr;
    Lines lines;
};

TEST_F(SolveMessages, TheIterationLogReachesTheMessageCallback) {
    ASSERT_EQ(primal_simplex(p), 0);
    EXPECT_GE(iteration_lines(), 1) << "the log header";
    EXPECT_GT(lines.text.size(), static_cast<size_t>(primal_attached_view(p)->itcnt));
    EXPECT_EQ(lines.onCaller, static_cast<int>(lines.text.size()));
}

TEST_F(SolveMessages, AQueuedSolveDeliversTheLogOnTheCallersThread) {
    int result = -1;
    ASSERT_EQ(cbq_RunQueuedSolve(p, run_primal, p, &result), 0);
    EXPECT_EQ(result, 0);
    EXPECT_GE(iteration_lines(), 1);
    EXPECT_GT(lines.text.size(), 1u);
    EXPECT_EQ(lines.onCaller, static_cast<int>(lines.text.size()));
}

}  // namespace

namespace {
// While a log callback of a problem runs, the callback's own thread may call
// on the problem; a call from any other thread is refused as "in use" (786).
struct CrossThread {
    int calls = 0;
    int sameThread = -1;
    int otherThread = -1;
};

int probe_from_callback(QLVOprob prob, void *data) {
    auto *c = static_cast<CrossThread *>(data);
    if (c->calls++ > 0) return 0;
    double obj = 0;
    c->sameThread = QLVOgetobj(prob, &obj, 0, 0);
    std::thread other([&] { c->otherThread = QLVOgetobj(prob, &obj, 0, 0); });
    other.join();
    return 0;
}
}  // namespace

TEST(CallbackInUse, OtherThreadsAreRefusedWhileACallbackRuns) {
    ASSERT_EQ(QLVOinit(nullptr), 0);
    QLVOprob p = nullptr;
    ASSERT_EQ(QLVOcreateprob(&p), 0);
    ASSERT_EQ(QLVOreadprob(p, (kDir + "/netlib/afiro").c_str(), ""), 0);
    ASSERT_EQ(QLVOsetintcontrol(p, QLVO_LPLOG, 1), 0);
    CrossThread seen;
    ASSERT_EQ(QLVOaddcblplog(p, probe_from_callback, &seen, 0), 0);
    const int rc = QLVOlpoptimize(p, "");
    char err[512] = "";
    QLVOgetlasterror(p, err);
    ASSERT_EQ(rc, 0) << err;
    EXPECT_GT(seen.calls, 0);
    EXPECT_EQ(seen.sameThread, 0);
    EXPECT_NE(seen.otherThread, 0);
    // Once the solve is over the other thread's call goes through.
    double obj = 0;
    int after = -1;
    std::thread later([&] { after = QLVOgetobj(p, &obj, 0, 0); });
    later.join();
    EXPECT_EQ(after, 0);
    EXPECT_EQ(QLVOdestroyprob(p), 0);
    EXPECT_EQ(QLVOfree(), 0);
}

// The frame's recording hooks and the hand-back of calls made on the thread
// that serves a problem's callback queue: call and return lines are asked
// for only while recording is on, once per call (not again by the
// handed-back run), never for a context on the ignore list; a handed-back
// call runs through the function's trampoline with the caller's sizes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/cf_frame.h"
#include "cf_generated.h"
#include "core/problem.h"
#include "qlvo_functions.h"

namespace {
struct Line {
  bool call;
  int id;
  int result;
  bool with_sizes;
};
std::vector<Line> g_lines;
}  // namespace

// The recorder's line writers, replaced by probes that keep what they saw.
void cf_log_function_call(const Cf_ThreadContext *, const Cf_FunctionDescriptor *, int func_id, const void *,
                          const void *sizes) {
  g_lines.push_back({true, func_id, 0, sizes != nullptr});
}
void cf_log_function_return(const Cf_ThreadContext *, const Cf_FunctionDescriptor *, int func_id, const void *,
                            const void *sizes, int result) {
  g_lines.push_back({false, func_id, result, sizes != nullptr});
}

// The recorder's init-thread capture, replaced by a counter.
namespace {
int g_captures = 0;
}
void cf_logging_CaptureInitThread() { ++g_captures; }

namespace {

TEST(FrameInitCapture, OnlyAfterASuccessfulInit) {
  g_captures = 0;
  ASSERT_EQ(QLVOinit(nullptr), 0);
  EXPECT_EQ(g_captures, 1);
  ASSERT_EQ(QLVOinit(nullptr), 0);
  EXPECT_EQ(g_captures, 2);
  QLVOfree();
  QLVOfree();
  EXPECT_EQ(g_captures, 2);
}

class FrameHooks : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(QLVOinit(nullptr), 0);
    ASSERT_EQ(QLVOcreateprob(&prob), 0);
    g_lines.clear();
  }
  void TearDown() override {
    cf_recording_on = 0;
    QLVOdestroyprob(prob);
    QLVOfree();
  }
  QLVOprob prob = nullptr;
};

TEST_F(FrameHooks, LinesOnlyWhileRecording) {
  int v = 0;
  EXPECT_EQ(QLVOgetintcontrol(nullptr, 8001, &v), 32);
  EXPECT_TRUE(g_lines.empty());
  cf_recording_on = 1;
  EXPECT_EQ(QLVOgetintcontrol(nullptr, 8001, &v), 32);
  char name[1100];
  EXPECT_EQ(QLVOgetprobname(prob, name), 0);
  ASSERT_EQ(g_lines.size(), 4u);
  EXPECT_TRUE(g_lines[0].call);
  EXPECT_EQ(g_lines[0].id, 24);
  EXPECT_FALSE(g_lines[1].call);
  EXPECT_EQ(g_lines[1].result, 32);  // the refused call's return line carries its code
  EXPECT_TRUE(g_lines[2].with_sizes);
  EXPECT_EQ(g_lines[3].result, 0);
  // A context on the ignore list writes nothing, nor do the calls it encloses.
  g_lines.clear();
  Cf_ThreadContext outer;
  cf_logging_PushThreadContext(&outer);
  outer.ignore = 1;
  EXPECT_EQ(QLVOgetintcontrol(prob, 8001, &v), 0);
  cf_logging_PopThreadContext(&outer);
  EXPECT_TRUE(g_lines.empty());
}

// A probe in place of the queue's hand-back: runs the call at once in a
// context that serves no queue, as the posting thread would, and counts.
int g_handed = 0;
uint64_t g_value = 0;
int probe_call_on_worker(CbQueue *, CbQueueItem *, CbqCallFn fn, void *args, uint64_t value) {
  ++g_handed;
  g_value = value;
  Cf_ThreadContext worker;  // the posting thread serves no queue
  cf_logging_PushThreadContext(&worker);
  worker.queue_serving = 0;
  worker.callback_queue = nullptr;
  const int r = fn(args, value, 1);
  cf_logging_PopThreadContext(&worker);
  return r;
}

TEST_F(FrameHooks, CallsFromTheServingThreadAreHandedBack) {
  const CfCallOnWorkerFn saved = cf_call_on_worker;
  cf_call_on_worker = &probe_call_on_worker;
  int queue_stand_in = 0;
  Cf_ThreadContext serving;
  cf_logging_PushThreadContext(&serving);
  serving.queue_serving = 1;
  serving.callback_queue = &queue_stand_in;
  cf_recording_on = 1;
  struct Case {
    void *problem_queue;
    int handed;
  } cases[] = {{&queue_stand_in, 1}, {nullptr, 0}};
  for (const auto &c : cases) {
    g_handed = 0;
    g_lines.clear();
    prob->header.callbackQueue = c.problem_queue;
    int v = 0;
    EXPECT_EQ(QLVOsetintcontrol(prob, 8001, 77), 0);
    EXPECT_EQ(QLVOgetintcontrol(prob, 8001, &v), 0);
    EXPECT_EQ(v, 77);
    EXPECT_EQ(g_handed, 2 * c.handed);
    EXPECT_EQ(g_lines.size(), 4u);  // one call and one return line per call, written by the caller
    char name[1025];
    EXPECT_EQ(QLVOgetprobname_witharraysizes(prob, name, 1025), 0);
    if (c.handed) {
      EXPECT_NE(g_value, 0u);  // the caller's sizes travel with the handed-back call
    }
  }
  prob->header.callbackQueue = nullptr;
  cf_logging_PopThreadContext(&serving);
  cf_call_on_worker = saved;
}

}  // namespace

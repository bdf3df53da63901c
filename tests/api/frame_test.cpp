// Tests of the entry frame (cf_frame.h) on fake implementations: the call
// context is pushed for the call and popped on every path, checks stop the
// call with the single/several-check codes, caller sizes are compared and
// negative ones refused, and the frame allocates nothing on the heap.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

#include "api/cf_logging.h"
#include "cf_generated.h"
#include "qlvo_functions.h"

namespace {
std::atomic<long> g_news{0};
}

void *operator new(std::size_t n) {
  g_news.fetch_add(1, std::memory_order_relaxed);
  if (void *p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }

namespace {

QLVOprob fake_prob() { return reinterpret_cast<QLVOprob>(static_cast<uintptr_t>(0x1000)); }

int g_calls = 0;
const Cf_ThreadContext *g_seen = nullptr;

int fake_getintcontrol(Cf_Args_QLVOgetintcontrol &a) {
  ++g_calls;
  g_seen = cf_logging_CurrentThreadContext();
  *a._ivalue = a._index * 2;
  return 0;
}

int fake_addrows(Cf_Args_QLVOaddrows &) {
  ++g_calls;
  return 0;
}

int run_getint(QLVOprob prob, int index, int *out) {
  Cf_Args_QLVOgetintcontrol a{24, sizeof(Cf_Args_QLVOgetintcontrol), prob, index, out};
  return cf_frame_run<Cf_Fn_QLVOgetintcontrol, &fake_getintcontrol>(a, nullptr);
}

TEST(EntryFrame, ContextPushedForTheCallAndPopped) {
  ASSERT_EQ(cf_logging_CurrentThreadContext(), nullptr);
  int v = 0;
  g_seen = nullptr;
  EXPECT_EQ(run_getint(fake_prob(), 21, &v), 0);
  EXPECT_EQ(v, 42);
  ASSERT_NE(g_seen, nullptr);
  EXPECT_EQ(g_seen->descriptor, cf_function_descriptor(24));
  EXPECT_EQ(g_seen->type, CF_LOGGINGTHREAD_USER);
  EXPECT_EQ(cf_logging_CurrentThreadContext(), nullptr);
}

TEST(EntryFrame, NestedContextsChain) {
  Cf_ThreadContext outer;
  cf_logging_PushThreadContext(&outer);
  outer.type = CF_LOGGINGTHREAD_HEURISTIC;
  outer.ignore = 1;
  int v = 0;
  EXPECT_EQ(run_getint(fake_prob(), 1, &v), 0);
  EXPECT_EQ(g_seen->previous, &outer);
  EXPECT_EQ(g_seen->type, CF_LOGGINGTHREAD_HEURISTIC);  // the thread id is inherited
  EXPECT_EQ(g_seen->ignore, 1);
  EXPECT_EQ(cf_logging_CurrentThreadContext(), &outer);
  cf_logging_PopThreadContext(&outer);
  EXPECT_EQ(cf_logging_CurrentThreadContext(), nullptr);
}

TEST(EntryFrame, ContextsArePerThread) {
  Cf_ThreadContext mine;
  cf_logging_PushThreadContext(&mine);
  const Cf_ThreadContext *seen_there = &mine;
  uint64_t other_id = 0;
  std::thread t([&] {
    seen_there = cf_logging_CurrentThreadContext();
    Cf_ThreadContext theirs;
    cf_logging_PushThreadContext(&theirs);
    other_id = theirs.identity.os_thread_id;
    cf_logging_PopThreadContext(&theirs);
  });
  t.join();
  EXPECT_EQ(seen_there, nullptr);
  EXPECT_NE(other_id, mine.identity.os_thread_id);
  EXPECT_EQ(cf_logging_CurrentThreadContext(), &mine);
  cf_logging_PopThreadContext(&mine);
}

TEST(EntryFrame, FailedChecksStopTheCallAndPop) {
  g_calls = 0;
  int v = 0;
  // One object check: 32 for a NULL problem.
  EXPECT_EQ(run_getint(nullptr, 1, &v), 32);
  EXPECT_EQ(cf_logging_CurrentThreadContext(), nullptr);
  // Several checks (addrows): 1.
  Cf_Args_QLVOaddrows a{134, sizeof(Cf_Args_QLVOaddrows), nullptr, 0, 0, nullptr, nullptr, nullptr,
                        nullptr, nullptr, nullptr};
  EXPECT_EQ((cf_frame_run<Cf_Fn_QLVOaddrows, &fake_addrows>(a, nullptr)), 1);
  EXPECT_EQ(g_calls, 0);
  EXPECT_EQ(cf_logging_CurrentThreadContext(), nullptr);
}

TEST(EntryFrame, CallerSizes) {
  const char types[2] = {'L', 'G'};
  const double rhs[2] = {1, 2};
  const int start[2] = {0, 2};
  const int ind[3] = {0, 1, 2};
  const double val[3] = {1, 1, 1};
  struct Case {
    int64_t start_len;
    int64_t ind_len;
    int expect;
  } cases[] = {
      {2, 3, 0},   // exactly long enough
      {1, 3, 1},   // _mstart one short
      {2, 2, 1},   // _mclind one short
      {-1, 3, 1},  // a negative length is refused, not read as a huge value
      {2, -5, 1},
  };
  for (const auto &c : cases) {
    g_calls = 0;
    Cf_Args_QLVOaddrows a{134, sizeof(Cf_Args_QLVOaddrows), fake_prob(), 2, 3, types, rhs, nullptr, start, ind, val};
    Cf_ArrayArgSizes_QLVOaddrows s{134, sizeof(Cf_ArrayArgSizes_QLVOaddrows), 2, 2, 0, c.start_len, c.ind_len, 3};
    EXPECT_EQ((cf_frame_run<Cf_Fn_QLVOaddrows, &fake_addrows>(a, &s)), c.expect) << c.start_len << " " << c.ind_len;
    EXPECT_EQ(g_calls, c.expect == 0 ? 1 : 0);
  }
  // A NULL input array whose required length is positive never reaches the implementation.
  g_calls = 0;
  Cf_Args_QLVOaddrows a{134, sizeof(Cf_Args_QLVOaddrows), fake_prob(), 2, 3, nullptr, rhs, nullptr, start, ind, val};
  EXPECT_EQ((cf_frame_run<Cf_Fn_QLVOaddrows, &fake_addrows>(a, nullptr)), 1);
  EXPECT_EQ(g_calls, 0);
}

TEST(EntryFrame, NoHeapAllocation) {
  int v = 0;
  const char *name = nullptr;
  run_getint(fake_prob(), 1, &v);  // first call sets up thread-local state
  const long before = g_news.load();
  for (int i = 0; i < 1000; ++i) {
    run_getint(fake_prob(), i, &v);
    QLVOcf_getfunctionname(i, &name);
  }
  const char types[1] = {'L'};
  const double rhs[1] = {0};
  const int start[1] = {0};
  Cf_Args_QLVOaddrows a{134, sizeof(Cf_Args_QLVOaddrows), fake_prob(), 1, 0, types, rhs, nullptr, start, nullptr, nullptr};
  cf_frame_run<Cf_Fn_QLVOaddrows, &fake_addrows>(a, nullptr);
  EXPECT_EQ(g_news.load(), before);
}

}  // namespace

// References of the consumed object: kept after a successful destroy (the
// object is gone), removed after a failed one (the object survives).
namespace {
int g_added = 0, g_removed = 0;
int g_destroy_result = 0;
int fake_destroy(Cf_Args_QLVOdestroyprob &) { return g_destroy_result; }
}  // namespace

void cf_hook_ref_add(void *, Cf_ObjectRef *) { ++g_added; }
void cf_hook_ref_remove(void *, Cf_ObjectRef *) { ++g_removed; }

namespace {
TEST(EntryFrame, ConsumedObjectReference) {
  struct Case {
    int impl_result, added, removed;
  } cases[] = {{0, 1, 0}, {32, 1, 1}};
  for (const auto &c : cases) {
    g_added = g_removed = 0;
    g_destroy_result = c.impl_result;
    Cf_Args_QLVOdestroyprob a{5, sizeof(Cf_Args_QLVOdestroyprob), fake_prob()};
    EXPECT_EQ((cf_frame_run<Cf_Fn_QLVOdestroyprob, &fake_destroy>(a, nullptr)), c.impl_result);
    EXPECT_EQ(g_added, c.added);
    EXPECT_EQ(g_removed, c.removed);
  }
  // A NULL problem passes without a message and takes no reference.
  g_added = g_removed = 0;
  g_destroy_result = 0;
  Cf_Args_QLVOdestroyprob n{5, sizeof(Cf_Args_QLVOdestroyprob), nullptr};
  EXPECT_EQ((cf_frame_run<Cf_Fn_QLVOdestroyprob, &fake_destroy>(n, nullptr)), 0);
  EXPECT_EQ(g_added, 0);
}
}  // namespace

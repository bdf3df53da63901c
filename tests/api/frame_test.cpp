// Tests of the entry frame on real problems through the generated exports:
// the init guard, the object checks (NULL 787, wrong kind 788, in use 786)
// with their single- and several-check results, the caller sizes of the
// _witharraysizes entries (957), the call context (689 / 845), checked mode,
// the call context pushed and popped on every path, the consumed object, and
// no heap allocation in the frame.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <thread>

#include "api/cf_logging.h"
#include "cf_generated.h"
#include "core/problem.h"
#include "qlvo_functions.h"

namespace {
std::atomic<long> g_news{0};
}

void *operator new(std::size_t n) {
  g_news.fetch_add(1, std::memory_order_relaxed);
  if (void *p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void *operator new(std::size_t n, const std::nothrow_t &) noexcept {
  g_news.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n ? n : 1);
}
void *operator new[](std::size_t n) { return operator new(n); }
void *operator new[](std::size_t n, const std::nothrow_t &t) noexcept { return operator new(n, t); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr const char *kGuardText =
    "ERROR - call to QLVO function when global environment not initialised - please call QLVOinit() before "
    "attempt to call Quelvo-Optimizer functions.\n";

std::string global_error() {
  int code = 0, len = 0;
  char text[512] = "";
  QLVO_ge_getlasterror(&code, text, sizeof text, &len);
  return text;
}

std::string prob_error(QLVOprob p) {
  char text[512] = "";
  QLVOgetlasterror(p, text);
  return text;
}

// A library brought up for each test, with one problem holding a 2x5 LP.
class Frame : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(QLVOinit(nullptr), 0);
    ASSERT_EQ(QLVOcreateprob(&prob), 0);
    const char types[2] = {'L', 'G'};
    const double rhs[2] = {4, 1}, obj[5] = {1, 2, 3, 4, 5}, lb[5] = {0, 0, 0, 0, 0};
    const double ub[5] = {9, 9, 9, 9, 9}, val[6] = {1, 1, 1, 1, 1, 1};
    const int start[6] = {0, 2, 3, 4, 5, 6}, ind[6] = {0, 1, 0, 1, 0, 1};
    ASSERT_EQ(QLVOloadlp(prob, "frame", 5, 2, types, rhs, nullptr, obj, start, nullptr, ind, val, lb, ub), 0);
  }
  void TearDown() override {
    QLVOsetcheckedmode(1);
    QLVOdestroyprob(prob);
    QLVOfree();
  }
  QLVOprob prob = nullptr;
};

// ---- guard ---------------------------------------------------------------------

TEST(FrameGuard, EveryGuardedExportRefusedBeforeInit) {
  char buf[1100];
  int iv = 0;
  double dv = 0;
  QLVOprob p = nullptr;
  const char *name = nullptr;
  struct Case {
    const char *what;
    int (*call)(char *, int *, double *, QLVOprob *);
  } cases[] = {
      {"QLVOcreateprob", [](char *, int *, double *, QLVOprob *p) { return QLVOcreateprob(p); }},
      {"QLVOgetbanner", [](char *b, int *, double *, QLVOprob *) { return QLVOgetbanner(b); }},
      {"QLVOgetcwd", [](char *b, int *i, double *, QLVOprob *) { return QLVOgetcwd(b, 100, i); }},
      {"QLVOchdir", [](char *, int *, double *, QLVOprob *) { return QLVOchdir("."); }},
      {"QLVOgetcheckedmode", [](char *, int *i, double *, QLVOprob *) { return QLVOgetcheckedmode(i); }},
      {"QLVOsetcheckedmode", [](char *, int *, double *, QLVOprob *) { return QLVOsetcheckedmode(1); }},
      {"QLVOgetintcontrol", [](char *, int *i, double *, QLVOprob *) { return QLVOgetintcontrol(nullptr, 8001, i); }},
      {"QLVOgetdblattrib", [](char *, int *, double *d, QLVOprob *) { return QLVOgetdblattrib(nullptr, 2001, d); }},
      {"QLVOdestroyprob", [](char *, int *, double *, QLVOprob *) { return QLVOdestroyprob(nullptr); }},
      {"QLVO_ge_getlasterror", [](char *b, int *i, double *, QLVOprob *) { return QLVO_ge_getlasterror(i, b, 10, i); }},
  };
  for (const auto &c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(c.call(buf, &iv, &dv, &p), 255) << c.what;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), kGuardText) << c.what;
  }
  // Every guarded export of the description, called with zero arguments.
  ASSERT_GT(cf_zero_call_count, 50);
  for (int k = 0; k < cf_zero_call_count; ++k) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(cf_zero_calls[k].call(), 255) << cf_zero_calls[k].name;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), kGuardText) << cf_zero_calls[k].name;
  }
  // The unguarded ones work.
  EXPECT_EQ(QLVOgetversion(buf), 0);
  EXPECT_EQ(QLVOcf_getfunctionname(4, &name), 0);
  EXPECT_STREQ(name, "QLVOcreateprob");
  EXPECT_EQ(cf_logging_CurrentThreadContext(), nullptr);
}

// ---- checked mode -------------------------------------------------------------------

TEST(FrameCheckedMode, SetGetAndReinit) {
  ASSERT_EQ(QLVOinit(nullptr), 0);
  int m = -1;
  const struct {
    int set;  // -1: no set before the read
    int read;
  } steps[] = {{-1, 1}, {5, 1}, {0, 0}, {1, 1}, {0, 0}};
  for (const auto &s : steps) {
    if (s.set >= 0) {
      EXPECT_EQ(QLVOsetcheckedmode(s.set), 0);
    }
    EXPECT_EQ(QLVOgetcheckedmode(&m), 0);
    EXPECT_EQ(m, s.read) << "after set " << s.set;
  }
  ASSERT_EQ(QLVOfree(), 0);
  ASSERT_EQ(QLVOinit(nullptr), 0);
  EXPECT_EQ(QLVOgetcheckedmode(&m), 0);
  EXPECT_EQ(m, 1);
  QLVOfree();
}

// ---- object checks ------------------------------------------------------------------

TEST_F(Frame, NullProblemSingleCheck) {
  int v = 0;
  EXPECT_EQ(QLVOgetintcontrol(nullptr, 8001, &v), 32);
  EXPECT_NE(global_error().find("You may not pass a NULL QLVOprob as parameter 'prob' of function QLVOgetintcontrol"),
            std::string::npos)
      << global_error();
  // The 64-bit twin names itself.
  long long w = 0;
  EXPECT_EQ(QLVOgetintcontrol64(nullptr, 8001, &w), 32);
  EXPECT_NE(global_error().find("of function QLVOgetintcontrol64"), std::string::npos) << global_error();
  EXPECT_EQ(cf_logging_CurrentThreadContext(), nullptr);
}

TEST_F(Frame, SeveralChecksGiveOne) {
  // getprobname: the problem and its buffer are two checks.
  char name[1025];
  EXPECT_EQ(QLVOgetprobname(nullptr, name), 1);
  // copycontrols: two problems, NULL second argument: message on the first.
  EXPECT_EQ(QLVOcopycontrols(prob, nullptr), 1);
  EXPECT_NE(prob_error(prob).find("You may not pass a NULL QLVOprob as parameter 'src' of function QLVOcopycontrols"),
            std::string::npos)
      << prob_error(prob);
}

int g_addrows_calls = 0;
int fake_addrows(Cf_Args_QLVOaddrows &) {
  ++g_addrows_calls;
  return 0;
}

TEST_F(Frame, AddrowsNullProblemAndShortStart) {
  g_addrows_calls = 0;
  Cf_Args_QLVOaddrows n{134, sizeof(Cf_Args_QLVOaddrows), nullptr, 0, 0, nullptr, nullptr, nullptr,
                        nullptr, nullptr, nullptr};
  EXPECT_EQ((cf_frame_run<Cf_Fn_QLVOaddrows, &fake_addrows>(n, nullptr)), 1);
  EXPECT_NE(global_error().find("You may not pass a NULL QLVOprob as parameter 'prob' of function QLVOaddrows"),
            std::string::npos)
      << global_error();

  const char types[2] = {'L', 'G'};
  const double rhs[2] = {1, 2}, val[3] = {1, 1, 1};
  const int start[2] = {0, 2}, ind[3] = {0, 1, 2};
  struct Case {
    int64_t start_len, ind_len;
    int expect;
    const char *text;
  } cases[] = {
      {2, 3, 0, nullptr},
      {1, 3, 1, "Input array '_mstart' to function QLVOaddrows too small - expected size 2, actual size 1"},
      {2, 2, 1, "Input array '_mclind' to function QLVOaddrows too small - expected size 3, actual size 2"},
      {-1, 3, 1, "Input array '_mstart' to function QLVOaddrows too small - expected size 2, actual size -1"},
  };
  for (const auto &c : cases) {
    g_addrows_calls = 0;
    Cf_Args_QLVOaddrows a{134, sizeof(Cf_Args_QLVOaddrows), prob, 2, 3, types, rhs, nullptr, start, ind, val};
    Cf_ArrayArgSizes_QLVOaddrows s{134, sizeof(Cf_ArrayArgSizes_QLVOaddrows), 2, 2, 0, c.start_len, c.ind_len, 3};
    EXPECT_EQ((cf_frame_run<Cf_Fn_QLVOaddrows, &fake_addrows>(a, &s)), c.expect) << c.start_len;
    EXPECT_EQ(g_addrows_calls, c.expect == 0 ? 1 : 0);
    if (c.text) {
      EXPECT_NE(prob_error(prob).find(c.text), std::string::npos) << prob_error(prob);
    }
  }
  // A NULL array the call must read, with a positive length, never reaches the implementation.
  g_addrows_calls = 0;
  Cf_Args_QLVOaddrows a{134, sizeof(Cf_Args_QLVOaddrows), prob, 2, 3, nullptr, rhs, nullptr, start, ind, val};
  EXPECT_EQ((cf_frame_run<Cf_Fn_QLVOaddrows, &fake_addrows>(a, nullptr)), 1);
  EXPECT_EQ(g_addrows_calls, 0);
}

TEST_F(Frame, AddrowsThroughItsExports) {
  const char types[2] = {'L', 'G'};
  const double rhs[2] = {1, 2}, val[3] = {1, 1, 1};
  const int start[2] = {0, 2}, ind[3] = {0, 1, 2};
  EXPECT_EQ(QLVOaddrows(nullptr, 2, 3, types, rhs, nullptr, start, ind, val), 1);
  EXPECT_NE(global_error().find("You may not pass a NULL QLVOprob as parameter 'prob' of function QLVOaddrows"),
            std::string::npos)
      << global_error();
  const long long start64[2] = {0, 2};
  EXPECT_EQ(QLVOaddrows64(nullptr, 2, 3, types, rhs, nullptr, start64, ind, val), 1);
  EXPECT_NE(global_error().find("of function QLVOaddrows64"), std::string::npos) << global_error();
  EXPECT_EQ(QLVOaddrows_witharraysizes(prob, 2, 3, types, 2, rhs, 2, nullptr, 0, start, 1, ind, 3, val, 3), 1);
  EXPECT_NE(prob_error(prob).find("Input array '_mstart' to function QLVOaddrows too small - expected size 2, actual "
                                  "size 1"),
            std::string::npos)
      << prob_error(prob);
  int rows = 0;
  EXPECT_EQ(QLVOgetintattrib(prob, 1001, &rows), 0);
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(QLVOaddrows_witharraysizes(prob, 2, 3, types, 2, rhs, 2, nullptr, 0, start, 2, ind, 3, val, 3), 0);
  EXPECT_EQ(QLVOgetintattrib(prob, 1001, &rows), 0);
  EXPECT_EQ(rows, 4);
  // From a logging callback's context the 64-bit twin is named by its descriptor in 689.
  prob->ca.icom.function_context = 2;
  EXPECT_EQ(QLVOaddrows64(prob, 2, 3, types, rhs, nullptr, start64, ind, val), 32);
  EXPECT_NE(prob_error(prob).find("Calling function QLVOaddrows is not supported from the current context."),
            std::string::npos)
      << prob_error(prob);
  prob->ca.icom.function_context = 0;
}

TEST_F(Frame, WrongKindOfObject) {
  QLVOnamelist list = nullptr;
  ASSERT_EQ(QLVO_nml_create(&list), 0);
  int v = 0;
  EXPECT_EQ(QLVOgetintcontrol(reinterpret_cast<QLVOprob>(list), 8001, &v), 32);
  int code = 0, len = 0;
  char text[512] = "";
  QLVO_nml_getlasterror(list, &code, text, sizeof text, &len);
  EXPECT_NE(std::string(text).find(
                "You may not pass an QLVOnamelist as parameter 'prob' of function QLVOgetintcontrol - QLVOprob expected"),
            std::string::npos)
      << text;
  // Any kind of object is accepted by QLVOgetobjecttypename.
  const char *type = nullptr;
  EXPECT_EQ(QLVOgetobjecttypename(list, &type), 0);
  EXPECT_STREQ(type, "QLVOnamelist");
  EXPECT_EQ(QLVOgetobjecttypename(nullptr, &type), 32);
  EXPECT_NE(global_error().find("You may not pass a NULL QLVOobject as parameter 'obj' of function QLVOgetobjecttypename"),
            std::string::npos);
  EXPECT_EQ(QLVO_nml_destroy(list), 0);
}

TEST_F(Frame, ObjectInUse) {
  auto *h = &prob->header;
  struct Case {
    int held;           // reference kind another call holds
    bool callback_top;  // a callback of the problem runs on top of it
    int get_result, set_result;
  } cases[] = {
      {kRefShared, false, 0, 32},     // a reading call: reads pass, modifications refused
      {kRefExclusive, false, 32, 32}, // a modifying call: everything refused
      {kRefExclusive, true, 0, 0},    // from inside the problem's callback: accepted
  };
  for (const auto &c : cases) {
    ObjectRef other{};
    other.kind = c.held;
    zq_ObjectHeader_AddRef(h, &other);
    ObjectRef cb{};
    if (c.callback_top) {
      cb.kind = kRefCallback;
      zq_ObjectHeader_AddRef(h, &cb);
    }
    int v = 0;
    EXPECT_EQ(QLVOgetintcontrol(prob, 8001, &v), c.get_result) << c.held;
    if (c.get_result) {
      // Told on the global environment: the problem's error record belongs to the holding call.
      EXPECT_NE(global_error().find("Object passed as parameter 'prob' of function QLVOgetintcontrol is currently "
                                    "being used by the optimizer"),
                std::string::npos);
      EXPECT_EQ(prob->ms.err.errorCode, 0);
    }
    EXPECT_EQ(QLVOsetintcontrol(prob, 8001, 100), c.set_result) << c.held;
    if (c.callback_top) zq_ObjectHeader_RemoveRef(h, &cb);
    zq_ObjectHeader_RemoveRef(h, &other);
  }
  // A call given the same problem twice does not conflict with itself.
  EXPECT_EQ(QLVOcopycontrols(prob, prob), 0);
  EXPECT_EQ(h->refs, nullptr);
  // A failing later check leaves no reference behind.
  char name[1100];
  EXPECT_EQ(QLVOgetprobname_witharraysizes(prob, name, 10), 1);
  EXPECT_EQ(h->refs, nullptr);
  // In unchecked mode nothing is checked.
  ObjectRef other{};
  other.kind = kRefExclusive;
  zq_ObjectHeader_AddRef(h, &other);
  QLVOsetcheckedmode(0);
  int v = 0;
  EXPECT_EQ(QLVOgetintcontrol(prob, 8001, &v), 0);
  QLVOsetcheckedmode(1);
  zq_ObjectHeader_RemoveRef(h, &other);
  EXPECT_EQ(h->refs, nullptr);  // the frame left no reference behind
}

// A modifying call in progress on one thread refuses another thread's calls.
std::atomic<int> g_inside{0}, g_release{0};
int blocking_set(Cf_Args_QLVOsetintcontrol &) {
  g_inside = 1;
  while (!g_release.load()) std::this_thread::yield();
  return 0;
}

TEST_F(Frame, ModifyingCallOnAnotherThread) {
  g_inside = 0;
  g_release = 0;
  std::thread t([&] {
    Cf_Args_QLVOsetintcontrol a{16, sizeof(Cf_Args_QLVOsetintcontrol), prob, 8001, 5};
    EXPECT_EQ((cf_frame_run<Cf_Fn_QLVOsetintcontrol, &blocking_set>(a, nullptr)), 0);
  });
  while (!g_inside.load()) std::this_thread::yield();
  int v = 0;
  EXPECT_EQ(QLVOgetintcontrol(prob, 8001, &v), 32);
  EXPECT_NE(global_error().find("Object passed as parameter 'prob' of function QLVOgetintcontrol is currently being "
                                "used by the optimizer"),
            std::string::npos);
  g_release = 1;
  t.join();
  EXPECT_EQ(QLVOgetintcontrol(prob, 8001, &v), 0);
}

// ---- sizes ---------------------------------------------------------------------------

TEST_F(Frame, CallerSizesOfSizedEntries) {
  char name[1100];
  EXPECT_EQ(QLVOgetprobname_witharraysizes(prob, name, 1025), 0);
  EXPECT_STREQ(name, "frame");
  EXPECT_EQ(QLVOgetprobname_witharraysizes(prob, name, 1024), 1);
  EXPECT_NE(prob_error(prob).find("Input array '_svalue' to function QLVOgetprobname too small - expected size 1025, "
                                  "actual size 1024"),
            std::string::npos)
      << prob_error(prob);
  // getcols of columns 0..4 needs 6 starts.
  int start[6], ind[6], n = 0;
  double val[6];
  EXPECT_EQ(QLVOgetcols_witharraysizes(prob, start, 5, ind, 6, val, 6, 6, &n, 0, 4), 1);
  EXPECT_NE(prob_error(prob).find("Input array '_mstart' to function QLVOgetcols too small - expected size 6, actual "
                                  "size 5"),
            std::string::npos)
      << prob_error(prob);
  EXPECT_EQ(QLVOgetcols_witharraysizes(prob, start, 6, ind, 6, val, 6, 6, &n, 0, 4), 0);
  EXPECT_EQ(n, 6);
  // The 64-bit twin names itself in 957.
  long long start64[6], n64 = 0;
  EXPECT_EQ(QLVOgetcols64_witharraysizes(prob, start64, 5, ind, 6, val, 6, 6, &n64, 0, 4), 1);
  EXPECT_NE(prob_error(prob).find("to function QLVOgetcols64 too small"), std::string::npos) << prob_error(prob);
  // A NULL array skips its size check; a global function's failed size check gives 32.
  EXPECT_EQ(QLVOgetcols_witharraysizes(prob, nullptr, 0, nullptr, 0, nullptr, 0, 0, &n, 0, 4), 0);
  char banner[256];
  EXPECT_EQ(QLVOgetbanner_witharraysizes(banner, 100), 32);
  char version[16];
  QLVOsetcheckedmode(0);
  EXPECT_EQ(QLVOgetversion_witharraysizes(version, 8), 32);  // unguarded: checked always
  QLVOsetcheckedmode(1);
}

TEST_F(Frame, NamesGivenByTheCaller) {
  // Two row names in a buffer whose second name is not ended within the
  // bytes the caller declares: the walk stops at the declared length.
  const char unended[4] = {'a', '\0', 'b', 'c'};
  const struct {
    const char *buf;
    int bytes, count;
    int result;
    const char *text;
  } cases[] = {
      {"a\0bc", 5, 2, 0, nullptr},
      {"a\0bc", 5, 1, 1, "Input array '_sname' to function QLVOaddnames too small - expected size 2, actual size 1"},
      {"a\0bc", 4, 2, 1, "Input array '_sname' to function QLVOaddnames too small - expected size 5, actual size 4"},
      {unended, 4, 2, 1, "Input array '_sname' to function QLVOaddnames too small - expected size 5, actual size 4"},
      {"a\0bc", -1, 2, 1, "Input array '_sname' to function QLVOaddnames too small"},  // -1 is refused
  };
  for (const auto &c : cases) {
    EXPECT_EQ(QLVOaddnames_witharraysizes(prob, 1, c.buf, c.bytes, c.count, 0, 1), c.result) << c.bytes;
    if (c.text) {
      EXPECT_NE(prob_error(prob).find(c.text), std::string::npos) << prob_error(prob);
    }
  }
  char names[16];
  EXPECT_EQ(QLVOgetnamelist(prob, 1, names, sizeof names, nullptr, 0, 1), 0);
  EXPECT_STREQ(names, "a");
  EXPECT_STREQ(names + 2, "bc");
}

TEST_F(Frame, NullRequiredOutputArrayRefused) {
  // getrowtype must write two row types: a NULL array is refused with 957.
  EXPECT_EQ(QLVOgetrowtype(prob, nullptr, 0, 1), 1);
  EXPECT_NE(prob_error(prob).find("Input array '_srowtype' to function QLVOgetrowtype too small - expected size 2, "
                                  "actual size 0"),
            std::string::npos)
      << prob_error(prob);
  char types[2];
  EXPECT_EQ(QLVOgetrowtype(prob, types, 0, 1), 0);
  EXPECT_EQ(types[1], 'G');
}

// Lengths read from the problem (ROWS, COLS) are worked out before the
// checks: a handle that is not a live problem gives 0 and the checks then
// refuse it; a live problem gives its dimensions.
int g_repair_calls = 0;
int fake_repair(Cf_Args_QLVOrepairweightedinfeas &) {
  ++g_repair_calls;
  return 0;
}

TEST_F(Frame, ProblemLengthsOnlyFromALiveProblem) {
  QLVOnamelist list = nullptr;
  ASSERT_EQ(QLVO_nml_create(&list), 0);
  int scode = 0;
  const double r[2] = {1, 1}, c[5] = {1, 1, 1, 1, 1};
  struct Case {
    void *handle;
    int64_t rows, cols;
    int result;
  } cases[] = {
      {prob, 2, 5, 0},
      {nullptr, 0, 0, 1},  // several checks: 1
      {list, 0, 0, 1},
  };
  for (const auto &k : cases) {
    Cf_Args_QLVOrepairweightedinfeas a{203, sizeof(Cf_Args_QLVOrepairweightedinfeas), static_cast<QLVOprob>(k.handle),
                                       &scode, r, r, c, c, 'f', 0.001, nullptr};
    Cf_ArrayArgSizes_QLVOrepairweightedinfeas s{203, sizeof(Cf_ArrayArgSizes_QLVOrepairweightedinfeas), 0, 0, 0, 0};
    EXPECT_EQ(QLVOcf_getarraysizes(203, 0, &a, &s), 0);
    EXPECT_EQ(s.lrp_array, k.rows);
    EXPECT_EQ(s.ubp_array, k.cols);
    g_repair_calls = 0;
    EXPECT_EQ((cf_frame_run<Cf_Fn_QLVOrepairweightedinfeas, &fake_repair>(a, nullptr)), k.result);
    EXPECT_EQ(g_repair_calls, k.result == 0 ? 1 : 0);
  }
  EXPECT_EQ(QLVO_nml_destroy(list), 0);
}

// ---- problem-object entries ----------------------------------------------------------

TEST_F(Frame, ProblemObjectEntries) {
  QLVOprob empty = nullptr;
  ASSERT_EQ(QLVOcreateprob(&empty), 0);
  // Copying from a problem that holds nothing: 87 on the source, 32; the destination keeps its problem.
  EXPECT_EQ(QLVOcopyprob(prob, empty, "copy"), 32);
  EXPECT_NE(prob_error(empty).find("No problem has been input"), std::string::npos) << prob_error(empty);
  int rows = 0;
  EXPECT_EQ(QLVOgetintattrib(prob, 1001, &rows), 0);
  EXPECT_EQ(rows, 2);
  // A copy into a fresh problem, and the refused copy onto itself.
  EXPECT_EQ(QLVOcopyprob(empty, prob, "copy"), 0);
  EXPECT_EQ(QLVOgetintattrib(empty, 1001, &rows), 0);
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(QLVOcopyprob(prob, prob, "self"), 32);
  // A NULL name buffer: 32 without a message, the last error text unchanged.
  const std::string before = prob_error(prob);
  EXPECT_EQ(QLVOgetprobname(prob, nullptr), 32);
  EXPECT_EQ(prob_error(prob), before);
  // Names, unload, destroy.
  EXPECT_EQ(QLVOsetprobname(empty, "renamed"), 0);
  char name[1025];
  EXPECT_EQ(QLVOgetprobname(empty, name), 0);
  EXPECT_STREQ(name, "renamed");
  EXPECT_EQ(QLVOunloadprob(empty), 0);
  EXPECT_EQ(QLVOgetintattrib(empty, 1001, &rows), 0);
  EXPECT_EQ(rows, 0);
  EXPECT_EQ(QLVOdestroyprob(empty), 0);
}

// ---- call context -------------------------------------------------------------------

TEST_F(Frame, CallContext) {
  int n = 0;
  prob->ca.icom.function_context = 2;  // a logging callback runs
  EXPECT_EQ(QLVOgetchangedcontrols(prob, 0, nullptr, &n), 32);
  EXPECT_NE(prob_error(prob).find("Calling function QLVOgetchangedcontrols is not supported from the current context."),
            std::string::npos);
  // A 64-bit twin names the shared descriptor in 689, itself in 787.
  EXPECT_EQ(QLVOcheckintattrib64(prob, 1001, 2), 32);
  EXPECT_NE(prob_error(prob).find("Calling function QLVOcheckintattrib is not supported"), std::string::npos)
      << prob_error(prob);
  EXPECT_EQ(QLVOcheckintattrib64(nullptr, 1001, 2), 32);
  EXPECT_NE(global_error().find("of function QLVOcheckintattrib64"), std::string::npos);
  // FCXT_ANY functions run.
  int v = 0;
  EXPECT_EQ(QLVOgetintattrib(prob, 1001, &v), 0);
  EXPECT_EQ(v, 2);
  // With IGNORECALLBACKCONTEXTCHECK the call runs after the warning.
  prob->ca.icom.function_context = 0;
  ASSERT_EQ(QLVOsetintcontrol(prob, 8285, 1), 0);
  prob->ca.icom.function_context = 2;
  EXPECT_EQ(QLVOgetchangedcontrols(prob, 0, nullptr, &n), 0);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(prob->ca.icom.contextignoredmessageprinted, 1);
  // Unchecked mode makes no context check.
  prob->ca.issv.ignorecallbackcontextcheck = 0;
  QLVOsetcheckedmode(0);
  EXPECT_EQ(QLVOgetchangedcontrols(prob, 0, nullptr, &n), 0);
  QLVOsetcheckedmode(1);
  prob->ca.icom.function_context = 0;
}

// ---- context, consumed object, allocation --------------------------------------------

Cf_ThreadContext g_seen;
int g_seen_valid = 0;
int spy_getintcontrol(Cf_Args_QLVOgetintcontrol &a) {
  if (const Cf_ThreadContext *c = cf_logging_CurrentThreadContext()) {
    g_seen = *c;
    g_seen_valid = 1;
  }
  *a._ivalue = 7;
  return 0;
}

TEST_F(Frame, ContextPushedAndPoppedOnEveryPath) {
  int v = 0;
  Cf_Args_QLVOgetintcontrol a{24, sizeof(Cf_Args_QLVOgetintcontrol), prob, 8001, &v};
  g_seen_valid = 0;
  EXPECT_EQ((cf_frame_run<Cf_Fn_QLVOgetintcontrol, &spy_getintcontrol>(a, nullptr)), 0);
  ASSERT_TRUE(g_seen_valid);
  EXPECT_EQ(g_seen.descriptor, cf_function_descriptor(24));
  EXPECT_EQ(g_seen.type, CF_LOGGINGTHREAD_USER);
  EXPECT_EQ(cf_logging_CurrentThreadContext(), nullptr);
  // Failures pop too; nested contexts chain.
  Cf_ThreadContext outer;
  cf_logging_PushThreadContext(&outer);
  outer.type = CF_LOGGINGTHREAD_HEURISTIC;
  EXPECT_EQ(QLVOgetintcontrol(nullptr, 1, &v), 32);
  EXPECT_EQ(cf_logging_CurrentThreadContext(), &outer);
  EXPECT_EQ((cf_frame_run<Cf_Fn_QLVOgetintcontrol, &spy_getintcontrol>(a, nullptr)), 0);
  EXPECT_EQ(g_seen.previous, &outer);
  EXPECT_EQ(g_seen.type, CF_LOGGINGTHREAD_HEURISTIC);
  cf_logging_PopThreadContext(&outer);
  // Another thread has its own chain.
  const Cf_ThreadContext *there = &outer;
  std::thread t([&] { there = cf_logging_CurrentThreadContext(); });
  t.join();
  EXPECT_EQ(there, nullptr);
}

TEST_F(Frame, DestroyNullRaisesNothing) {
  char before[512];
  std::strcpy(before, global_error().c_str());
  EXPECT_EQ(QLVOdestroyprob(nullptr), 0);
  EXPECT_EQ(global_error(), before);
  QLVOprob other = nullptr;
  ASSERT_EQ(QLVOcreateprob(&other), 0);
  EXPECT_EQ(QLVOdestroyprob(other), 0);
}

TEST_F(Frame, NoHeapAllocation) {
  int v = 0;
  double d = 0;
  const char *name = nullptr;
  QLVOgetintcontrol(prob, 8001, &v);  // first call sets up thread-local state
  const long before = g_news.load();
  for (int i = 0; i < 1000; ++i) {
    QLVOgetintcontrol(prob, 8001, &v);
    QLVOgetdblattrib(prob, 2001, &d);
    QLVOcf_getfunctionname(i, &name);
  }
  EXPECT_EQ(g_news.load(), before);
}

}  // namespace

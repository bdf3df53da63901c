// The generated registration functions of the callback families through
// their exports: set, get, add, remove and list for a problem kind, a
// global-environment kind and the message handlers of several object types,
// with the frame's object checks and the caller sizes of the list entries.
#include <gtest/gtest.h>

#include <string>

#include "qlvo_functions.h"

namespace {

// Typed callbacks of the kinds the tests register.
void gone_a(void *, void *, void *, int) {}
void event_a(void *, void *, void *, int) {}
void event_b(void *, void *, void *, int) {}
void event_c(void *, void *, void *, int) {}
int log_a(QLVOprob, void *) { return 0; }
int log_b(QLVOprob, void *) { return 0; }
int log_c(QLVOprob, void *) { return 0; }
int handler_b(void *, void *, void *, const char *, int, int) { return 0; }
int handler_c(void *, void *, void *, const char *, int, int) { return 0; }
void *tag(int k) { return reinterpret_cast<void *>(static_cast<uintptr_t>(k)); }

class CallbackEntries : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(QLVOinit(nullptr), 0);
    ASSERT_EQ(QLVOcreateprob(&prob), 0);
  }
  void TearDown() override {
    QLVOdestroyprob(prob);
    QLVOfree();
  }
  QLVOprob prob = nullptr;
};

TEST_F(CallbackEntries, ProblemKind) {
  QLVOcbfn_lplog got = nullptr;
  void *data = nullptr;
  EXPECT_EQ(QLVOsetcblplog(prob, log_a, tag(1)), 0);
  EXPECT_EQ(QLVOgetcblplog(prob, &got, &data), 0);
  EXPECT_EQ(got, log_a);
  EXPECT_EQ(data, tag(1));
  // Added entries are listed by priority (the head is not listed).
  EXPECT_EQ(QLVOaddcblplog(prob, log_b, tag(2), 1), 0);
  EXPECT_EQ(QLVOaddcblplog(prob, log_c, tag(3), 5), 0);
  int n = -1;
  QLVOcbfn_lplog fns[4] = {};
  void *datas[4] = {};
  int prios[4] = {};
  EXPECT_EQ(QLVOgetcbarraylplog(prob, nullptr, nullptr, &n, 4, fns, datas, prios), 0);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(fns[0], log_c);
  EXPECT_EQ(prios[0], 5);
  EXPECT_EQ(datas[1], tag(2));
  // A caller array shorter than it says it needs: 957 through the sized entry.
  EXPECT_EQ(QLVOgetcbarraylplog_witharraysizes(prob, nullptr, nullptr, &n, 4, fns, 3, datas, 4, prios, 4), 1);
  EXPECT_EQ(QLVOremovecblplog(prob, log_b, nullptr), 0);
  EXPECT_EQ(QLVOgetcbarraylplog(prob, nullptr, nullptr, &n, 0, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(n, 1);
  // The object checks of the frame.
  EXPECT_EQ(QLVOsetcblplog(nullptr, log_a, nullptr), 32);
  EXPECT_EQ(QLVOgetcbarraylplog(nullptr, nullptr, nullptr, &n, 0, nullptr, nullptr, nullptr), 1);
}

TEST_F(CallbackEntries, GlobalEnvironmentKindAndMessageHandlers) {
  QLVOcbfn_object_destroyed got = nullptr;
  void *data = nullptr;
  EXPECT_EQ(QLVO_ge_setcbobject_destroyed(gone_a, tag(7)), 0);
  EXPECT_EQ(QLVO_ge_getcbobject_destroyed(&got, &data), 0);
  EXPECT_EQ(got, gone_a);
  EXPECT_EQ(data, tag(7));
  EXPECT_EQ(QLVO_ge_setcbobject_destroyed(nullptr, nullptr), 0);
  // Message handlers of a problem and of a name list.
  EXPECT_EQ(QLVOaddcbmsghandler(prob, handler_b, tag(4), 0), 0);
  int n = -1;
  EXPECT_EQ(QLVOgetcbarraymsghandler(prob, nullptr, nullptr, &n, 0, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(QLVOremovecbmsghandler(prob, nullptr, nullptr), 0);
  QLVOnamelist list = nullptr;
  ASSERT_EQ(QLVO_nml_create(&list), 0);
  EXPECT_EQ(QLVO_nml_addcbmsghandler(list, handler_c, tag(5), 0), 0);
  EXPECT_EQ(QLVO_nml_getcbarraymsghandler(list, nullptr, nullptr, &n, 0, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(n, 1);
  // A problem is not a name list: 788.
  EXPECT_EQ(QLVO_nml_addcbmsghandler(reinterpret_cast<QLVOnamelist>(prob), handler_c, nullptr, 0), 32);
  EXPECT_EQ(QLVO_nml_destroy(list), 0);
}

TEST_F(CallbackEntries, GlobalEnvironmentListOrderAndSizes) {
  EXPECT_EQ(QLVO_ge_addcbthread_event(event_a, tag(1), 5), 0);
  EXPECT_EQ(QLVO_ge_addcbthread_event(event_b, tag(1), 7), 0);
  EXPECT_EQ(QLVO_ge_addcbthread_event(event_c, tag(1), 5), 0);
  int n = 0;
  QLVOcbfn_thread_event fns[4] = {};
  void *datas[4] = {};
  int prios[4] = {};
  EXPECT_EQ(QLVO_ge_getcbarraythread_event(nullptr, nullptr, &n, 4, fns, datas, prios), 0);
  ASSERT_EQ(n, 3);
  const QLVOcbfn_thread_event order[3] = {event_b, event_a, event_c};
  const int prio[3] = {7, 5, 5};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(fns[k], order[k]) << k;
    EXPECT_EQ(prios[k], prio[k]) << k;
  }
  // One slot: one entry written, the count of all.
  EXPECT_EQ(QLVO_ge_getcbarraythread_event(nullptr, nullptr, &n, 1, fns, datas, prios), 0);
  EXPECT_EQ(n, 3);
  // The sized entry: a short context array is refused (957, several checks: 1); a NULL one is not checked.
  EXPECT_EQ(QLVO_ge_getcbarraythread_event_witharraysizes(nullptr, nullptr, &n, 4, fns, 4, datas, 3, prios, 4), 1);
  int code = 0, len = 0;
  char text[512] = "";
  QLVO_ge_getlasterror(&code, text, sizeof text, &len);
  EXPECT_NE(std::string(text).find("Input array 'r_context_values' to function QLVO_ge_getcbarraythread_event too "
                                   "small - expected size 4, actual size 3"),
            std::string::npos)
      << text;
  EXPECT_EQ(QLVO_ge_getcbarraythread_event_witharraysizes(nullptr, nullptr, &n, 4, fns, 4, nullptr, 3, prios, 4), 0);
  EXPECT_EQ(QLVO_ge_removecbthread_event(nullptr, nullptr), 0);
  EXPECT_EQ(QLVO_ge_getcbarraythread_event(nullptr, nullptr, &n, 0, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(n, 0);
}

}  // namespace

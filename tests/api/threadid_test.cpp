// The call log's names of objects and threads: texts, parsing back,
// equality and hashes, from the reference examples.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "api/cf_logging.h"
#include "core/problem.h"
#include "qlvo_functions.h"

namespace {

void *at(uintptr_t a) { return reinterpret_cast<void *>(a); }

Cf_ThreadContext ctx_of(int type, int number, Cf_ObjectId id) {
  Cf_ThreadContext c{};
  c.type = type;
  c.thread_number = number;
  c.identity.object_id = id;
  return c;
}

TEST(ThreadIds, Texts) {
  char buf[128];
  Cf_ThreadContext user{};
  user.type = CF_LOGGINGTHREAD_USER;
  user.identity.os_thread_id = 6700;
  EXPECT_STREQ(cf_logging_ThreadId_ToStringBuf(&user, buf, sizeof buf), "0000000000001A2C");
  const Cf_ObjectId mip{0, CF_OBJID_MIPTHREAD_PROBLEM, at(0x1D0000), 3};
  Cf_ThreadContext mt = ctx_of(CF_LOGGINGTHREAD_MIPTHREAD, 3, mip);
  EXPECT_STREQ(cf_logging_ThreadId_ToStringBuf(&mt, buf, sizeof buf), "mt0003_ms03_p00000000001D0000");
  Cf_ThreadContext q = ctx_of(CF_LOGGINGTHREAD_QUEUEWORKER, 0, Cf_ObjectId{0, 1, at(0x2A0000), 0});
  EXPECT_STREQ(cf_logging_ThreadId_ToStringBuf(&q, buf, sizeof buf), "q_exe_p00000000002A0000");
  const Cf_ObjectId nml{4, 0, at(0xABC), 0};
  EXPECT_STREQ(cfLog_QLVOobject_id_ToStringBuf(&nml, buf, sizeof buf), "nml0000000000000ABC");
  EXPECT_STREQ(cfLog_QLVOobject_id_ToString(nullptr), "NULL");
}

TEST(ThreadIds, ObjectIdsFromText) {
  struct Case {
    const char *text;
    int result, cls, kind;
    uintptr_t object;
    int mip;
  } cases[] = {
      {"NULL", 0, CF_OBJID_NULL, 0, 0, 0},
      {"p0000000000000000", 0, CF_OBJID_NULL, 0, 0, 0},
      {"p00000000001D0000", 0, 0, 1, 0x1D0000, 0},
      {"p 0x1d0000", 0, 0, 1, 0x1D0000, 0},
      {"ms03_p00000000001D0000", 0, 0, 2, 0x1D0000, 3},
      {"ms03", 1, CF_OBJID_INVALID, 0, 0, 0},
      {"ms03_x10", 1, CF_OBJID_INVALID, 0, 0, 0},
      {"msp0000000000000010", 0, 2, 0, 0x10, 0},
      {"mse0000000000000010", 0, 5, 0, 0x10, 0},
      {"ge0000000000000020", 0, 1, 0, 0x20, 0},
      {"ma20", 0, 3, 0, 0x20, 0},
      {"pwq20", 0, 8, 0, 0x20, 0},
      {"bo20", 0, 7, 0, 0x20, 0},
      {"xyz", 1, CF_OBJID_INVALID, 0, 0, 0},
  };
  for (const auto &c : cases) {
    Cf_ObjectId id{};
    EXPECT_EQ(cfLog_QLVOobject_id_FromString(&id, c.text), c.result) << c.text;
    EXPECT_EQ(id.object_class, c.cls) << c.text;
    EXPECT_EQ(id.kind, c.kind) << c.text;
    EXPECT_EQ(id.object, at(c.object)) << c.text;
    EXPECT_EQ(id.mip_thread_id, c.mip) << c.text;
  }
}

TEST(ThreadIds, ThreadIdsFromTextAndEquality) {
  Cf_ThreadContext a{}, b{};
  EXPECT_EQ(cf_logging_ThreadId_FromString(&a, "mt000a_p0000000000000010"), 0);
  EXPECT_EQ(a.type, CF_LOGGINGTHREAD_MIPTHREAD);
  EXPECT_EQ(a.thread_number, 10);
  Cf_ThreadContext live = ctx_of(CF_LOGGINGTHREAD_MIPTHREAD, 10, Cf_ObjectId{0, 1, at(0x10), 0});
  EXPECT_TRUE(cf_logging_ThreadId_Equal(&a, &live));
  live.thread_number = 11;
  EXPECT_FALSE(cf_logging_ThreadId_Equal(&a, &live));
  EXPECT_EQ(cf_logging_ThreadId_FromString(&a, "kt1_p10"), 0);
  EXPECT_EQ(a.type, CF_LOGGINGTHREAD_CONCURRENT);
  EXPECT_EQ(cf_logging_ThreadId_FromString(&b, "k1_p10"), 0);
  EXPECT_EQ(b.type, CF_LOGGINGTHREAD_CONCURRENT);
  EXPECT_EQ(cf_logging_ThreadId_FromString(&a, "mt"), 1);
  EXPECT_EQ(cf_logging_ThreadId_FromString(&a, "mt0003"), 1);
  EXPECT_EQ(cf_logging_ThreadId_FromString(&a, "global"), 0);
  EXPECT_EQ(a.type, CF_LOGGINGTHREAD_GLOBAL);
  EXPECT_EQ(cf_logging_ThreadId_FromString(&b, "global"), 0);
  EXPECT_TRUE(cf_logging_ThreadId_Equal(&a, &b));
  EXPECT_EQ(cf_logging_ThreadId_FromString(&a, "q_exe_p10"), 0);
  EXPECT_EQ(cf_logging_ThreadId_FromString(&b, "q_exe_p20"), 0);
  EXPECT_TRUE(cf_logging_ThreadId_Equal(&a, &b));  // queue workers compare equal whatever their problems
  EXPECT_EQ(cf_logging_ThreadId_FromString(&a, "0000000000001A2C"), 0);
  EXPECT_EQ(a.type, CF_LOGGINGTHREAD_USER);
  EXPECT_EQ(a.identity.os_thread_id, 6700u);
  EXPECT_EQ(cf_logging_ThreadId_FromString(&b, "m12"), 0);  // "m" without "t": an address
  EXPECT_EQ(b.type, CF_LOGGINGTHREAD_USER);
  EXPECT_FALSE(cf_logging_ThreadId_Equal(&a, &b));
  // Every text written reads back equal.
  char buf[128];
  Cf_ThreadContext h = ctx_of(CF_LOGGINGTHREAD_HEURISTIC, 0x1f, Cf_ObjectId{0, 2, at(0x77), 4});
  EXPECT_EQ(cf_logging_ThreadId_FromString(&a, cf_logging_ThreadId_ToStringBuf(&h, buf, sizeof buf)), 0) << buf;
  EXPECT_TRUE(cf_logging_ThreadId_Equal(&a, &h)) << buf;
}

TEST(ThreadIds, HashesAndLiveObjects) {
  const Cf_ObjectId null_id{CF_OBJID_NULL, 0, nullptr, 0};
  EXPECT_EQ(cfLog_QLVOobject_id_Hash(&null_id), 0u);
  const Cf_ObjectId p{0, 1, at(0x123456789ULL), 0};
  EXPECT_EQ(cfLog_QLVOobject_id_Hash(&p), 0x23456789u ^ 0x1u);
  const Cf_ObjectId m{0, 2, at(0x10), 3};
  EXPECT_EQ(cfLog_QLVOobject_id_Hash(&m), ~3u ^ 0x10u);
  const Cf_ObjectId n{4, 0, at(0x10), 0};
  EXPECT_EQ(cfLog_QLVOobject_id_Hash(&n), 4u ^ 0x10u);

  ASSERT_EQ(QLVOinit(nullptr), 0);
  QLVOprob prob = nullptr;
  ASSERT_EQ(QLVOcreateprob(&prob), 0);
  Cf_ObjectId id{};
  EXPECT_EQ(cfLog_QLVOobject_id_FromObject(&id, prob), 0);
  EXPECT_EQ(id.object_class, 0);
  EXPECT_EQ(id.kind, CF_OBJID_USER_PROBLEM);
  EXPECT_EQ(id.object, prob);
  Cf_ObjectId back{};
  EXPECT_EQ(cfLog_QLVOobject_id_FromString(&back, cfLog_QLVOobject_id_ToString(prob)), 0);
  EXPECT_TRUE(cfLog_QLVOobject_id_Equal(&id, &back));
  QLVOnamelist list = nullptr;
  ASSERT_EQ(QLVO_nml_create(&list), 0);
  EXPECT_EQ(std::string(cfLog_QLVOobject_id_ToString(list)).rfind("nml", 0), 0u);
  EXPECT_EQ(QLVO_nml_destroy(list), 0);
  EXPECT_EQ(QLVOdestroyprob(prob), 0);
  QLVOfree();
}

}  // namespace

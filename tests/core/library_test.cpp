// Library start-up and release, the global environment, the object manager,
// entry guards, error-location reports and the internal interface table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unistd.h>

#include "core/ge_manager.h"
#include "core/problem.h"
#include "core/runtime_assert.h"
#include "msg/messaging.h"
#include "params/ge_manager.h"
#include "qlvo.h"
#include "sync/threadsync.h"

namespace {

TEST(LibraryInit, InitInitFreeFreeAndAgain) {
    ASSERT_EQ(QLVOfree(), 0);  // without init: nothing
    ASSERT_EQ(zq_ge()->initCount, 0);
    ASSERT_EQ(QLVOinit(nullptr), 0);
    ASSERT_EQ(QLVOinit(""), 0);
    EXPECT_EQ(zq_ge()->initCount, 2);
    ASSERT_EQ(QLVOfree(), 0);
    EXPECT_EQ(zq_ge()->started, 1);  // still usable
    QLVOprob p = nullptr;
    EXPECT_EQ(QLVOcreateprob(&p), 0);
    EXPECT_EQ(QLVOdestroyprob(p), 0);
    ASSERT_EQ(QLVOfree(), 0);
    EXPECT_EQ(zq_ge()->started, 0);
    EXPECT_EQ(QLVOfree(), 0);
    EXPECT_EQ(zq_ge()->initCount, 0);
    // A second init after the full release starts everything again.
    ASSERT_EQ(QLVOinit("/some/path"), 0);
    EXPECT_STREQ(zq_ge()->path, "/some/path");
    EXPECT_STREQ(zq_ge()->libraryFile, "qlvo.dll");
    char banner[QLVO_BANNER_BUFFER];
    ASSERT_EQ(QLVOgetbanner(banner), 0);
    EXPECT_NE(std::string(banner).find("BRAE Quelvo-Optimizer 64-bit v01.00.00"), std::string::npos) << banner;
    ASSERT_EQ(QLVOfree(), 0);
    char version[QLVO_VERSION_BUFFER];
    ASSERT_EQ(QLVOgetversion(version), 0);
    EXPECT_STREQ(version, "01.00.00");
    // Checked mode is guarded: it answers 255 once the library is released.
    int checked = 0;
    EXPECT_EQ(QLVOgetcheckedmode(&checked), 255);
    EXPECT_EQ(zq_ge()->checkedMode, 1);
}

void *unused_malloc(size_t n) { return std::malloc(n); }

TEST(LibraryInit, SettingsBeforeInitAreReset) {
    QLVOsetallocators(unused_malloc, nullptr, nullptr, nullptr);
    QLVOenablemessages(1);
    ASSERT_EQ(QLVOinit(nullptr), 0);
    EXPECT_EQ(zq_ge()->mallocHook, nullptr);
    EXPECT_EQ(zq_ge()->messagesSwitch, 0);
    EXPECT_EQ(QLVOfree(), 0);
}

TEST(LibraryInit, GuardRefusesBeforeInit) {
    ASSERT_EQ(zq_ge()->initCount, 0);
    QLVOprob p = nullptr;
    char buf[QLVO_PROBNAME_BUFFER];
    struct Case {
        const char *what;
        int (*call)(QLVOprob *, char *);
    } cases[] = {
        {"createprob", [](QLVOprob *pp, char *) { return QLVOcreateprob(pp); }},
        {"destroyprob", [](QLVOprob *pp, char *) { return QLVOdestroyprob(*pp); }},
        {"getprobname", [](QLVOprob *pp, char *b) { return QLVOgetprobname(*pp, b); }},
        {"getbanner", [](QLVOprob *, char *b) { return QLVOgetbanner(b); }},
        {"chdir", [](QLVOprob *, char *) { return QLVOchdir("."); }},
        {"interrupt", [](QLVOprob *pp, char *) { return QLVOinterrupt(*pp, 9); }},
    };
    for (const Case &c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.call(&p, buf), 255) << c.what;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), kApiGuardMessage) << c.what;
    }
    EXPECT_EQ(QLVOinterrupt_from_console(nullptr, 9), 32);
}

TEST(LibraryInit, FailedStartUndoesItselfAndInitReturns2) {
    for (int step : {1, 2}) {
        zq_ge_fail_step_for_test(step);
        EXPECT_EQ(QLVOinit(nullptr), 2) << step;
        EXPECT_EQ(zq_ge()->initCount, 0);
        EXPECT_EQ(zq_ge()->started, 0);
        EXPECT_EQ(zq_ge()->Mutex_CreateOrDestroyUserProblem, nullptr);
        EXPECT_EQ(zq_ThreadSync01_Sglt_RefCount, 0);
        zq_ge_fail_step_for_test(0);
    }
    ASSERT_EQ(QLVOinit(nullptr), 0);
    EXPECT_EQ(QLVOfree(), 0);
}

class Lib : public testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(QLVOinit(nullptr), 0); }
    void TearDown() override { EXPECT_EQ(QLVOfree(), 0); }
};

TEST_F(Lib, GlobalEnvironmentRecord) {
    void *env = nullptr;
    ASSERT_EQ(QLVO_ge_getglobalenv(&env), 0);
    EXPECT_EQ(env, zq_ge());
    EXPECT_EQ(static_cast<QLVOobjectheader *>(env)->msg.kind, 1);
    const char *name = nullptr;
    EXPECT_EQ(QLVOgetobjecttypename(env, &name), 0);
    EXPECT_STREQ(name, "QLVOglobalenv");
    EXPECT_EQ(zq_ObjectHeader_Destroy(&zq_ge()->header), 0);
    QLVOprob p = reinterpret_cast<QLVOprob>(1);
    EXPECT_EQ(QLVO_ge_setconsoleprob(p), 0);
    EXPECT_EQ(QLVO_ge_setconsoleprob(reinterpret_cast<QLVOprob>(2)), 1);
    EXPECT_EQ(zq_ge()->consoleProb, p);
    EXPECT_GE(zq_ge()->osMajor, 6);
    // The controls set "QLVOglobalenv" answers through its operation table.
    int id = 0, flags = 0;
    EXPECT_EQ(zq_QLVOglobalenv_findparam("ge_bMutexCallbacks", &id, &flags, 0), 1);
    EXPECT_EQ(zq_QLVOglobalenv_findparam("no_such_control", &id, &flags, 0), 0);
    int value = -1;
    EXPECT_EQ(QLVO_ge_getintcontrol2("ge_bMutexCallbacks", &value), 0);
    EXPECT_EQ(value, 1);
}

TEST_F(Lib, CwdAndChdir) {
    char cwd[1100];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    int len = -7;
    EXPECT_EQ(QLVOgetcwd(nullptr, 0, &len), 0);
    EXPECT_EQ(len, -7);
    EXPECT_EQ(QLVOgetcwd(nullptr, 10, &len), 0);
    EXPECT_EQ(len, static_cast<int>(std::strlen(cwd)) + 1);
    char one[1] = {'x'};
    EXPECT_EQ(QLVOgetcwd(one, 1, nullptr), 0);
    EXPECT_EQ(one[0], '\0');
    const long before = zq_Messaging_RaisedCount(MSG_GE_GENERICERRORMSG);
    EXPECT_EQ(QLVOchdir("/no/such/directory/here"), 1);
    EXPECT_EQ(zq_Messaging_RaisedCount(MSG_GE_GENERICERRORMSG), before + 1);
    char text[QLVO_LASTERROR_BUFFER];
    int code = 0, length = 0;
    QLVO_ge_getlasterror(&code, text, sizeof text, &length);
    EXPECT_NE(std::string(text).find("couldn't change working directory to \"/no/such/directory/here\""),
              std::string::npos)
        << text;
    EXPECT_EQ(QLVOchdir(cwd), 0);
}

TEST_F(Lib, SettingsAccessors) {
    QLVOsetcheckedmode(5);
    int v = 0;
    QLVOgetcheckedmode(&v);
    EXPECT_EQ(v, 1);
    QLVOsetcheckedmode(0);
    QLVOgetcheckedmode(&v);
    EXPECT_EQ(v, 0);
    QLVOsetcheckedmode(1);
    QLVOset_in_crashed_state(1);
    QLVOget_in_crashed_state(&v);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(zq_ge()->crashedCompanion, 0);
    QLVOset_in_crashed_state(0);
    EXPECT_EQ(zq_ge()->crashedCompanion, 1);
}

TEST_F(Lib, LeftoverProblemsAreDestroyedOldestFirstAtRelease) {
    QLVOprob a = nullptr, b = nullptr;
    ASSERT_EQ(QLVOcreateprob(&a), 0);
    ASSERT_EQ(QLVOcreateprob(&b), 0);
    EXPECT_EQ(zq_ge_objects_count(), 2);
    EXPECT_EQ(zq_ge_objects_at(0), a);
    EXPECT_EQ(zq_ge_objects_at(1), b);
    // TearDown's QLVOfree destroys both (LeakSanitizer checks it in build-asan).
}

TEST_F(Lib, ObjectReferencesAndTypeNames) {
    QLVOprob p = nullptr;
    ASSERT_EQ(QLVOcreateprob(&p), 0);
    ObjectRef call{kRefExclusive, nullptr, 0, nullptr}, cb{kRefCallback, nullptr, 0, nullptr};
    zq_ObjectHeader_AddRef(&p->header, &call);
    zq_ObjectHeader_AddRef(&p->header, &cb);
    EXPECT_EQ(p->header.refs, &cb);
    EXPECT_EQ(cb.next, &call);
    EXPECT_NE(call.ownerThread, 0u);
    zq_ObjectHeader_RemoveRef(&p->header, &cb);
    zq_ObjectHeader_RemoveRef(&p->header, &call);
    EXPECT_EQ(p->header.refs, nullptr);
    const char *name = nullptr;
    EXPECT_EQ(QLVOgetobjecttypename(p, &name), 0);
    EXPECT_STREQ(name, "QLVOprob");
    EXPECT_EQ(QLVOdestroyprob(p), 0);
    QLVOobjectheader dead{};
    dead.msg.kind = kObjDestroyed;
    EXPECT_EQ(QLVOgetobjecttypename_internal(&dead, &name), 1);
    testing::internal::CaptureStderr();
    long long used = 5;
    EXPECT_EQ(QLVOdbgmalloc_getheapusage(&used, nullptr), 0);
    EXPECT_EQ(used, 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Optimizer not compiled with 'debug-malloc' enabled!"),
              std::string::npos);
}

TEST_F(Lib, UndestroyableKindStopsReleaseOfLeftovers) {
    QLVOobjectheader perturber{};
    zq_ObjectHeader_Setup(&perturber, kObjPerturber, 1);
    QLVOprob after = nullptr;
    ASSERT_EQ(QLVOcreateprob(&after), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(zq_ObjectHeader_Destroy(&perturber), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Don't know how to destroy object"), std::string::npos);
    // Taken out by hand so that the release can go on with the problem.
    zq_ObjectHeader_Release(&perturber);
}

TEST(RuntimeAssert, LocationsAndReportPrefixes) {
    struct {
        const char *file;
        const char *stored;
    } cases[] = {{"C:\\src\\kern\\newprob.c", "newprob.c"}, {"opt/core/newprob.cpp", "newprob.cpp"}, {"plain.c", "plain.c"}};
    for (auto &c : cases) {
        runtime_assert_set_location(c.file, 42);
        const char *f = nullptr;
        int line = 0;
        runtime_assert_get_location(&f, &line);
        EXPECT_STREQ(f, c.stored);
        EXPECT_EQ(line, 42);
    }
    char buf[kReportBufferSize];
    runtime_assert_set_location("a/b.c", 7);
    runtime_assert_format(buf, "Warning", "value %d", 5);
    EXPECT_STREQ(buf, "Warning in 'b.c' line 7: value 5");
    std::string big(5000, 'x');
    int n = runtime_assert_format(buf, "Error", "%s", big.c_str());
    EXPECT_EQ(n, kReportBufferSize - 1);
    EXPECT_EQ(std::strlen(buf), static_cast<size_t>(kReportBufferSize - 1));
    EXPECT_EQ(runtime_assert_strings_equal(nullptr, nullptr, nullptr, "x.c", 1), 1);
    EXPECT_EQ(runtime_assert_strings_equal(nullptr, "a", "a", "x.c", 1), 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(runtime_assert_warning(nullptr, "%s", "text"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Warning in 'b.c' line 7: text\n");
}

TEST(RuntimeAssertDeath, FirstErrorReportEndsTheProcess) {
    EXPECT_EXIT(
        {
            runtime_assert_set_location("m.c", 3);
            runtime_assert_error(nullptr, "broken %d", 1);
        },
        testing::ExitedWithCode(1), "Error in 'm.c' line 3: broken 1\nABNORMAL PROGRAM ABORTION.");
}

TEST(Interfaces, TableIsStableAndFull) {
    void *const *a = nullptr;
    void *const *b = nullptr;
    ASSERT_EQ(QLVOgetinterfaces(&a), 0);
    ASSERT_EQ(QLVOgetinterfaces(&b), 0);
    EXPECT_EQ(a, b);
    EXPECT_EQ(reinterpret_cast<void *>(reinterpret_cast<void (*const *)()>(a)[0]),
              reinterpret_cast<void *>(&zq_ThreadSync01_Sglt_Init));
    for (int i = 0; i < 216; ++i) EXPECT_NE(a[i], nullptr) << i;
    void *const *mspr = a + 116;
    EXPECT_EQ(mspr[20], a[136]);
}

}  // namespace

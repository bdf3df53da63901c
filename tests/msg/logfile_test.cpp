// Log files, the console and the log-file message handler.
#include <stdlib.h>
#include <unistd.h>

#include <fstream>

#include "io/simplestream.h"
#include <sstream>
#include <string>

#include "msg_fixture.h"

namespace {

std::string slurp(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

class LogTest : public MsgTest {
  protected:
    std::string dir;
    void SetUp() override {
        MsgTest::SetUp();
        char tmpl[] = "/tmp/qlvo_msgtest_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(tmpl));
        dir = tmpl;
    }
    void TearDown() override {
        MsgTest::TearDown();
        zq_Messaging_SetMessagesSwitch(0);
        std::string cmd = "rm -rf '" + dir + "'";
        (void)!system(cmd.c_str());
    }
    // A path of exactly `length` characters inside the test folder.
    std::string path_of_length(size_t length) {
        std::string p = dir + "/";
        return p + std::string(length - p.size(), 'f');
    }
};

TEST_F(LogTest, NameLengthLimits) {
    struct {
        size_t length;
        int result;
    } cases[] = {{199, 0}, {200, 32}, {150, 0}};
    for (auto &c : cases) {
        TestProblem *p = problem();
        std::string name = path_of_length(c.length);
        EXPECT_EQ(c.result, QLVOsetlogfile_impl(&p->ps, name.c_str())) << c.length;
        if (c.result) {
            EXPECT_EQ(604, p->ps.err.errorNumber);
            EXPECT_STREQ("?604 Error: String passed as parameter is too long", p->ps.msg.lastErrorText);
            EXPECT_EQ(-1, p->ps.log->state);
        } else {
            EXPECT_EQ(2, p->ps.log->state);
            EXPECT_EQ(name, p->ps.log->name);
        }
    }
}

TEST_F(LogTest, UnopenableFileIsReported) {
    TestProblem *p = problem();
    std::string good = dir + "/good.log";
    ASSERT_EQ(0, QLVOsetlogfile_impl(&p->ps, good.c_str()));
    const char *bad = "/nonexistent_qlvo_folder/x.log";
    EXPECT_EQ(32, QLVOsetlogfile_impl(&p->ps, bad));
    EXPECT_EQ(9999, p->ps.err.errorNumber);
    EXPECT_EQ(std::string("?9999 Error: Failed to open log file : ") + bad, p->ps.msg.lastErrorText);
    // The log file in use stays.
    EXPECT_EQ(good, p->ps.log->name);
    p->callbacks = false;
    zq_Messaging_Raise(&p->h, "", 0, 0, MSG_DISPLAYCSTRING, "still here");
    wrtty_logfile_close(&p->ps);
    EXPECT_NE(std::string::npos, slurp(good).find("still here\r\n"));
}

TEST_F(LogTest, LinesEndInCrLfAndAppend) {
    std::string name = dir + "/run.log";
    {
        std::ofstream f(name, std::ios::binary);
        f << "old\r\n";
    }
    TestProblem *p = problem();
    p->callbacks = false;
    ASSERT_EQ(0, QLVOsetlogfile_impl(&p->ps, name.c_str()));
    zq_Messaging_Raise(&p->h, "", 0, 0, MSG_DISPLAYCSTRING, "hello");
    zq_Messaging_Raise(&p->h, "", 0, 0, MSG_BASISLOST);
    EXPECT_EQ(0, QLVOsetlogfile_impl(&p->ps, ""));
    EXPECT_EQ(-1, p->ps.log->state);
    EXPECT_EQ("old\r\nhello\r\n?140 Warning: Basis lost - recovering\r\n", slurp(name));
}

TEST_F(LogTest, CallbacksAndLogFileBothGetLines) {
    std::string name = dir + "/both.log";
    TestProblem *p = problem();
    ASSERT_EQ(0, QLVOsetlogfile_impl(&p->ps, name.c_str()));
    zq_Messaging_Raise(&p->h, "", 0, 0, MSG_DISPLAYCSTRING, "twice");
    wrtty_line(&p->ps, "", 0, -1, 1);  // flush request: passed on, nothing written
    wrtty_logfile_close(&p->ps);
    EXPECT_EQ((std::vector<std::string>{"twice", ""}), p->lines);
    EXPECT_EQ((std::vector<int>{1, -1}), p->modes);
    EXPECT_EQ("twice\r\n", slurp(name));
}

TEST_F(LogTest, ConsoleOnlyWhenMessagesAreEnabled) {
    TestProblem *p = problem();
    p->callbacks = false;
    testing::internal::CaptureStdout();
    zq_Messaging_Raise(&p->h, "", 0, 0, MSG_DISPLAYCSTRING, "hidden");
    zq_Messaging_SetMessagesSwitch(1);
    zq_Messaging_Raise(&p->h, "", 0, 0, MSG_DISPLAYCSTRING, "shown");
    wrtty_line(&p->ps, "gate0", 5, 0, 0);
    EXPECT_EQ("shown\ngate0", testing::internal::GetCapturedStdout());
}

TEST_F(LogTest, UnitLogStreamWritesCrLf) {
    struct {
        const char *what;
        int append;
        std::vector<std::string> writes;
        const char *expected;  // after the file held "old\r\n"
    } cases[] = {
        {"created anew", 0, {"a\nb", "\n"}, "a\r\nb\r\n"},
        {"appended", 1, {"c\n"}, "old\r\nc\r\n"},
        {"CR LF kept single", 0, {"x\r\ny\n"}, "x\r\ny\r\n"},
        {"CR and LF in two writes", 0, {"x\r", "\n"}, "x\r\n"},
        {"empty lines", 0, {"\n\n"}, "\r\n\r\n"},
        {"nothing written", 0, {""}, ""},
    };
    for (auto &c : cases) {
        const std::string name = dir + "/unit.log";
        {
            std::ofstream f(name, std::ios::binary);
            f << "old\r\n";
        }
        SimpleStream *s = SimpleStream_TextFile_Create(name.c_str(), c.append);
        ASSERT_NE(nullptr, s) << c.what;
        for (const std::string &w : c.writes) EXPECT_EQ(w.size(), s->ops->write(s, w.data(), w.size())) << c.what;
        s->ops->close(s);
        EXPECT_EQ(c.expected, slurp(name)) << c.what;
    }
    EXPECT_EQ(nullptr, SimpleStream_TextFile_Create((dir + "/no/such/folder.log").c_str(), 0));
}

TEST_F(LogTest, HandlerRegisteredAgainSwitchesFiles) {
    MsgObjectHeader pool{};
    pool.kind = kObjSolutionPool;
    MsgHandlerFn handler = zq_Messaging_LogFileHandler;
    const std::string first = dir + "/first.log", second = dir + "/second.log";
    {
        std::ofstream f(second, std::ios::binary);
        f << "stale contents\r\n";
    }
    void *context = const_cast<char *>(first.c_str());
    ASSERT_EQ(0, zq_Messaging_AddListener(&pool, &pool.unit, &pool, &handler, &context, global.unit.node, nullptr));
    zq_Messaging_Raise(&pool, "", 0, 0, MSG_DISPLAYCSTRING, "to the first");
    context = const_cast<char *>(second.c_str());
    ASSERT_EQ(0, zq_Messaging_AddListener(&pool, &pool.unit, &pool, &handler, &context, global.unit.node, nullptr));
    zq_Messaging_Raise(&pool, "", 0, 0, MSG_DISPLAYCSTRING, "to the second");
    zq_Messaging_FreeUnit(&pool, 0, &pool.unit);  // closes the stream
    EXPECT_EQ("to the first\r\n", slurp(first));
    EXPECT_EQ("to the second\r\n", slurp(second));  // created anew: the stale text is gone
}

TEST_F(LogTest, HandlerOnGlobalEnvironmentWithNullContext) {
    MsgHandlerFn handler = zq_Messaging_LogFileHandler;
    void *context = nullptr;
    testing::internal::CaptureStdout();
    EXPECT_EQ(1, zq_Messaging_AddListener(&global, &global.unit, &global, &handler, &context, nullptr, nullptr));
    EXPECT_EQ("?9999 Error: Context pointer is NULL. It must point to string containing a log file name\n",
              testing::internal::GetCapturedStdout());
}

TEST_F(LogTest, HandlerOnPool) {
    MsgObjectHeader pool{};
    pool.kind = kObjSolutionPool;
    MsgHandlerFn handler = zq_Messaging_LogFileHandler;
    std::string longName = dir + "/" + std::string(kLogHandlerNameMax + 1 - dir.size() - 1, 'n');
    ASSERT_EQ(static_cast<size_t>(kLogHandlerNameMax + 1), longName.size());
    void *context = const_cast<char *>(longName.c_str());
    EXPECT_EQ(1, zq_Messaging_AddListener(&pool, &pool.unit, &pool, &handler, &context, global.unit.node, nullptr));
    int number = 0;
    int64_t size = 0;
    zq_Messaging_GetLastError(&pool.unit, nullptr, &size, &number);
    EXPECT_EQ(9999, number);
    std::vector<char> text(static_cast<size_t>(size));
    zq_Messaging_GetLastError(&pool.unit, text.data(), &size, nullptr);
    EXPECT_EQ("?9999 Error: Context pointer points to a string containing log file name name that is too long : " +
                  longName.substr(0, kLogHandlerNameMax),
              text.data());

    std::string name = dir + "/pool.log";
    context = const_cast<char *>(name.c_str());
    ASSERT_EQ(0, zq_Messaging_AddListener(&pool, &pool.unit, &pool, &handler, &context, global.unit.node, nullptr));
    zq_Messaging_Raise(&pool, "", 0, 0, MSG_DISPLAYCSTRING, "line one\nline two");
    zq_Messaging_Raise(&pool, "", 0, 0, MSG_BASISLOST);
    zq_Messaging_RemoveLogHandler(&pool, &pool.unit, &pool, handler);
    EXPECT_EQ(nullptr, pool.unit.logStream);
    EXPECT_EQ("line one\r\nline two\r\n?140 Warning: Basis lost - recovering\r\n", slurp(name));
    zq_Messaging_FreeUnit(&pool, 0, &pool.unit);
}

}  // namespace

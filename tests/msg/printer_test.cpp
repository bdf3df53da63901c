// Repeat suppression, output levels, message status and last errors.
#include <string>

#include "msg_fixture.h"

namespace {

constexpr const char *kWarnA = "?140 Warning: Basis lost - recovering";
constexpr const char *kWarnB = "?263 Warning: The problem has been presolved";

int count_of(const std::vector<std::string> &v, const std::string &s) {
    int n = 0;
    for (auto &x : v) n += x == s;
    return n;
}

// A message raised `times` in a row on one problem (OUTPUTLOG 1), then a different one.
struct RepeatCase {
    int id;
    int times;
    int delivered;
    const char *summary;  // the line before the next message, or null
};

TEST_F(MsgTest, RepeatSuppressionTable) {
    const RepeatCase cases[] = {
        {MSG_BASISLOST, 30, 22, "Last message repeated 8 times"},
        {MSG_BASISLOST, 23, 22, "Last message repeated 1 time"},
        {MSG_BASISLOST, 22, 22, nullptr},
        {MSG_BASISLOST, 2, 2, nullptr},
        {MSG_EMPTYMATRIX, 40, 22, "Last message repeated 18 times"},
        {MSG_DISPLAYCSTRING, 100, 100, nullptr},
    };
    for (const auto &c : cases) {
        TestProblem *p = problem();
        for (int i = 0; i < c.times; ++i) zq_Messaging_Raise(&p->h, "", 0, 0, c.id, "info");
        const std::string first = p->lines.empty() ? "" : p->lines[0];
        EXPECT_EQ(c.delivered, count_of(p->lines, first)) << c.id << " x" << c.times;
        EXPECT_EQ(static_cast<size_t>(c.delivered), p->lines.size());
        zq_Messaging_Raise(&p->h, "", 0, 0, MSG_PRESOLVEDPROBLEM);
        if (c.summary) {
            ASSERT_EQ(static_cast<size_t>(c.delivered + 2), p->lines.size());
            EXPECT_EQ(c.summary, p->lines[static_cast<size_t>(c.delivered)]);
        } else {
            EXPECT_EQ(static_cast<size_t>(c.delivered + 1), p->lines.size());
        }
        EXPECT_EQ(kWarnB, p->lines.back());
    }
}

TEST_F(MsgTest, RepeatCounterCountsAcrossPairs) {
    TestProblem *p = problem();
    for (int pair = 0; pair < 22; ++pair) {
        int id = pair % 2 ? MSG_PRESOLVEDPROBLEM : MSG_BASISLOST;
        zq_Messaging_Raise(&p->h, "", 0, 0, id);
        zq_Messaging_Raise(&p->h, "", 0, 0, id);
    }
    EXPECT_EQ(43u, p->lines.size());  // the second message of the 22nd pair is held back
    zq_Messaging_Raise(&p->h, "", 0, 0, MSG_EMPTYMATRIX);
    ASSERT_EQ(45u, p->lines.size());
    EXPECT_EQ("Last message repeated 1 time", p->lines[43]);
}

TEST_F(MsgTest, OutputLogThreeFiltersSummaryAndInfo) {
    TestProblem *p = problem(3);
    for (int i = 0; i < 30; ++i) zq_Messaging_Raise(&p->h, "", 0, 0, MSG_BASISLOST);
    zq_Messaging_Raise(&p->h, "", 0, 0, MSG_DISPLAYCSTRING, "info");
    zq_Messaging_Raise(&p->h, "", 0, 0, MSG_PRESOLVEDPROBLEM);
    EXPECT_EQ(23u, p->lines.size());
    EXPECT_EQ(22, count_of(p->lines, kWarnA));
    EXPECT_EQ(0, count_of(p->lines, "info"));
    EXPECT_EQ(kWarnB, p->lines.back());
}

TEST_F(MsgTest, OutputLogZeroPrintsNothingButKeepsErrors) {
    TestProblem *p = problem(0);
    for (int i = 0; i < 30; ++i) zq_Messaging_Raise(&p->h, "", 0, 0, MSG_BASISLOST);
    EXPECT_EQ(0u, p->h.unit.repeatCount);
    zq_Messaging_Raise(&p->h, "", 0, 0, MSG_INSUFFICIENTMEMORY, 7);
    EXPECT_TRUE(p->lines.empty());
    EXPECT_EQ(32, p->ps.err.errorCode);
    EXPECT_EQ(20, p->ps.err.errorNumber);
    EXPECT_STREQ("?20 Error: Out of memory (7)", p->ps.msg.lastErrorText);
}

TEST_F(MsgTest, OutputLogFourOnlyErrors) {
    TestProblem *p = problem(4);
    zq_Messaging_Raise(&p->h, "", 0, 0, MSG_BASISLOST);
    zq_Messaging_Raise(&p->h, "", 0, 0, MSG_DISPLAYCSTRING, "info");
    zq_Messaging_Raise(&p->h, "", 0, 0, MSG_EMPTYMATRIX);
    ASSERT_EQ(1u, p->lines.size());
    EXPECT_EQ("?7 Error: Empty matrix. Please increase EXTRAROWS", p->lines[0]);
    EXPECT_EQ(4, p->modes[0]);
}

TEST_F(MsgTest, QuietSectionsAndCollecting) {
    TestProblem *p = problem();
    p->ps.msg.quietLevel = -1;
    for (int i = 0; i < 3; ++i) zq_Messaging_Raise(&p->h, "", 0, 0, MSG_DISPLAYCSTRING, "0123456789");
    EXPECT_EQ(33, p->ps.msg.collectedLength);
    EXPECT_STREQ("0123456789\n0123456789\n0123456789", p->ps.msg.collectedText);
    EXPECT_TRUE(p->lines.empty());
    p->ps.msg.quietLevel = 0;

    msg_output_suppress(&p->ps);
    EXPECT_EQ(0, p->outputLog);
    zq_Messaging_Raise(&p->h, "", 0, 0, MSG_EMPTYMATRIX);
    EXPECT_EQ(32, p->ps.err.errorCode);
    msg_output_restore(&p->ps);
    EXPECT_EQ(1, p->outputLog);
    EXPECT_EQ(0, p->ps.err.errorCode);  // errors inside the section are forgotten
    EXPECT_TRUE(p->lines.empty());
}

TEST_F(MsgTest, OutputModes) {
    TestProblem *p = problem();
    std::vector<std::string> report;
    struct Sink {
        static void write(void *problem, const char *text, int length) {
            reinterpret_cast<TestProblem *>(problem)->lines.push_back("report:" + std::string(text, length));
        }
    };
    p->ps.hooks.writeReportLine = Sink::write;
    int mode = 6;
    zq_Messaging_SetOutputMode(&p->ps, &mode);
    zq_Messaging_Raise(&p->h, "", 0, 0, MSG_DISPLAYCSTRING, "row");
    zq_Messaging_Raise(&p->h, "", 0, 0, MSG_BASISLOST);
    mode = 2;
    zq_Messaging_SetOutputMode(&p->ps, &mode);
    EXPECT_EQ(1, p->ps.msg.toOutputFile);
    EXPECT_EQ(0, p->ps.msg.toListeners);
    const std::vector<std::string> want = {"report:row", kWarnA};
    EXPECT_EQ(want, p->lines);
}

TEST_F(MsgTest, MessageStatusPerNumber) {
    TestProblem *p = problem();
    int st = -1;
    ASSERT_EQ(0, QLVOsetmessagestatus_internal(&p->ps, 20, 0));
    zq_Messaging_Raise(&p->h, "", 0, 0, MSG_INSUFFICIENTMEMORY, 1);
    zq_Messaging_Raise(&p->h, "", 0, 0, MSG_INSUFFICIENTMEMORY_GENERIC, 1);
    zq_Messaging_Raise(&p->h, "", 0, 0, MSG_EMPTYMATRIX);
    ASSERT_EQ(1u, p->lines.size());
    EXPECT_EQ(7, p->ps.err.errorNumber);  // a held-back error is not recorded by the listener

    struct {
        int code, status;
    } cases[] = {{20, 0}, {7, 1}, {604, 1}, {1, 0}, {3000, 0}};
    for (auto &c : cases) {
        EXPECT_EQ(0, QLVOgetmessagestatus_internal(&p->ps, c.code, &st));
        EXPECT_EQ(c.status, st) << c.code;
    }
    // An information-only code cannot be switched.
    EXPECT_EQ(0, QLVOsetmessagestatus_internal(&p->ps, 1, 0));
    ASSERT_EQ(0, QLVOsetmessagestatus_internal(&p->ps, 20, 1));
    zq_Messaging_Raise(&p->h, "", 0, 0, MSG_INSUFFICIENTMEMORY, 2);
    EXPECT_EQ("?20 Error: Out of memory (2)", p->lines.back());
    QLVOgetmessagestatus_internal(&p->ps, 20, &st);
    EXPECT_EQ(1, st);
}

TEST_F(MsgTest, MessageStatusWithoutProblemHoldsBackForEveryone) {
    TestProblem *p = problem();
    std::vector<std::string> seen;
    struct H {
        static int fn(MsgNode *, void *, const char *, void *ud, uint64_t, const char *text, int, int, int, int,
                      int removal) {
            if (!removal) static_cast<std::vector<std::string> *>(ud)->push_back(text);
            return 0;
        }
    };
    ASSERT_EQ(0, Mu_ListenerUpdate(global.unit.node, 1, 0, H::fn, &seen, nullptr));
    ASSERT_EQ(0, QLVOsetmessagestatus_internal(nullptr, 140, 0));
    zq_Messaging_Raise(&p->h, "", 0, 0, MSG_BASISLOST);
    zq_Messaging_Raise(&p->h, "", 0, 0, MSG_EMPTYMATRIX);
    EXPECT_EQ(1u, p->lines.size());
    EXPECT_EQ(1u, seen.size());
    int st = -1;
    QLVOgetmessagestatus_internal(nullptr, 140, &st);
    EXPECT_EQ(0, st);
    QLVOsetmessagestatus_internal(nullptr, 140, 1);
    Mu_ListenerUpdate(global.unit.node, 0, 0, H::fn, &seen, nullptr);
}

TEST_F(MsgTest, LastErrorOfOtherObjects) {
    MsgObjectHeader pool{};
    pool.kind = kObjSolutionPool;
    MsgHandlerFn handler = nullptr;
    void *context = nullptr;
    ASSERT_EQ(0, zq_Messaging_AddListener(&pool, &pool.unit, &pool, &handler, &context, global.unit.node, nullptr));
    zq_Messaging_Raise(&pool, "", 0, 0, MSG_GENERICERRORMSG, "pool failure");
    int64_t size = 0;
    int number = 0;
    zq_Messaging_GetLastError(&pool.unit, nullptr, &size, &number);
    const std::string text = "?9999 Error: pool failure";
    EXPECT_EQ(static_cast<int64_t>(text.size() + 1), size);
    EXPECT_EQ(9999, number);
    std::vector<char> buf(static_cast<size_t>(size));
    zq_Messaging_GetLastError(&pool.unit, buf.data(), &size, nullptr);
    EXPECT_EQ(text, buf.data());
    int64_t shorter = size - 1;
    zq_Messaging_GetLastError(&pool.unit, buf.data(), &shorter, nullptr);
    EXPECT_EQ(text.substr(0, text.size() - 1), buf.data());

    // Output level 4: warnings stop at the pool, errors arrive.
    EXPECT_EQ(0, zq_Messaging_SetTypeFilter(&pool, 4, nullptr));
    std::vector<std::string> seen;
    struct H {
        static int fn(MsgNode *, void *, const char *, void *ud, uint64_t, const char *text, int, int, int, int,
                      int removal) {
            if (!removal) static_cast<std::vector<std::string> *>(ud)->push_back(text);
            return 0;
        }
    };
    Mu_ListenerUpdate(global.unit.node, 1, 0, H::fn, &seen, nullptr);
    zq_Messaging_Raise(&pool, "", 0, 0, MSG_BASISLOST);
    zq_Messaging_Raise(&pool, "", 0, 0, MSG_EMPTYMATRIX);
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ("?7 Error: Empty matrix. Please increase EXTRAROWS", seen[0]);
    EXPECT_EQ(0, zq_Messaging_SetTypeFilter(&pool, 2, nullptr));
    zq_Messaging_Raise(&pool, "", 0, 0, MSG_BASISLOST);
    EXPECT_EQ(2u, seen.size());
    Mu_ListenerUpdate(global.unit.node, 0, 0, H::fn, &seen, nullptr);
    zq_Messaging_FreeUnit(&pool, 0, &pool.unit);
}

TEST_F(MsgTest, HandlerRefusingFirstCallFailsTheAddition) {
    MsgObjectHeader pool{};
    pool.kind = kObjSolutionPool;
    struct H {
        static int refuse(void *, void *, uint64_t, const char *, int, int) { return 1; }
    };
    MsgHandlerFn handler = H::refuse;
    void *context = nullptr;
    EXPECT_EQ(1, zq_Messaging_AddListener(&pool, &pool.unit, &pool, &handler, &context, global.unit.node, nullptr));
    EXPECT_EQ(nullptr, pool.unit.owner);
    zq_Messaging_FreeUnit(&pool, 0, &pool.unit);
}

TEST_F(MsgTest, CopyLastError) {
    TestProblem *a = problem();
    TestProblem *b = problem();
    zq_Messaging_Raise(&a->h, "", 0, 0, MSG_EMPTYMATRIX);
    zq_Messaging_CopyLastError(&b->ps, &a->ps);
    EXPECT_EQ(32, b->ps.err.errorCode);
    EXPECT_EQ(7, b->ps.err.errorNumber);
    char buf[kMsgProblemTextSize];
    zq_Messaging_GetProblemErrorText(&b->ps, buf);
    EXPECT_STREQ("?7 Error: Empty matrix. Please increase EXTRAROWS", buf);
}

TEST_F(MsgTest, FreeTextRaisersAndResets) {
    TestProblem *p = problem();
    std::string longText(600, 'y');
    zq_Messaging_PrintfInfo(&p->h, "%s", longText.c_str());
    ASSERT_EQ(1u, p->lines.size());
    EXPECT_EQ(longText.substr(0, 511), p->lines[0]);
    int32_t thread = 3;
    p->ps.mipThreadId = &thread;
    zq_Messaging_PrintfTrace(&p->ps, "probe", "tree.cpp", 42, "node %d", 17);
    EXPECT_EQ("[thread   3 | tree.cpp:    42] probe: node 17 ", p->lines.back());
    zq_Messaging_PrintfApiError(&p->h, "bad %s", "call");
    EXPECT_EQ("?9999 Error: bad call", p->lines.back());
    p->ps.hooks.resetAfterError = [](void *problem) { reinterpret_cast<TestProblem *>(problem)->lines.push_back("reset"); };
    kernel_reset_after_error(&p->ps);
    EXPECT_EQ("reset", p->lines.back());
    EXPECT_EQ(0, p->ps.err.errorCode);
    EXPECT_STREQ("", p->ps.msg.lastErrorText);
}

TEST_F(MsgTest, UnsettledEntryPrintsItsName) {
    TestProblem *p = problem();
    const MessageCatalogueEntry &e = zq_Messaging_Entry(MSG_UNEXPECTEDEOF);
    EXPECT_EQ(0, e.settled);
    EXPECT_STREQ("MSG_UNEXPECTEDEOF", e.format);
    zq_Messaging_Raise(&p->h, "", 0, 0, MSG_UNEXPECTEDEOF, 1, "ignored");
    ASSERT_EQ(1u, p->lines.size());
    EXPECT_EQ("?152 Error: MSG_UNEXPECTEDEOF", p->lines[0]);
}

}  // namespace

// Test fixture of the message tests: a global environment and problems seen
// through the message system's object records.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "msg/messaging.h"
#include "msg/messagingtools.h"
#include "msg/wrtty.h"

struct TestProblem {
    MsgObjectHeader h{};
    MsgProblemState ps{};
    int32_t outputLog = 1;
    bool callbacks = true;          // has message callbacks
    std::vector<std::string> lines;  // what the callbacks received
    std::vector<int> modes;

    static int fire(void *problem, const char *text, int length, int mode) {
        TestProblem *p = reinterpret_cast<TestProblem *>(problem);
        if (!p->callbacks) return 0;
        p->lines.emplace_back(text ? std::string(text, static_cast<size_t>(length)) : std::string());
        p->modes.push_back(mode);
        return 1;
    }
};

class MsgTest : public ::testing::Test {
  protected:
    MsgObjectHeader global{};
    std::vector<std::unique_ptr<TestProblem>> problems;

    void SetUp() override {
        global.kind = kObjGlobalEnv;
        ASSERT_EQ(0, Mu_StateUpdate(&global.unit.node, nullptr, nullptr, "test", __LINE__));
        zq_Messaging_SetGlobalObject(&global);
    }
    void TearDown() override {
        for (auto &p : problems) zq_Messaging_ProblemDetach(&p->ps), wrtty_logfile_close(&p->ps);
        problems.clear();
        zq_Messaging_FreeUnit(&global, 0, &global.unit);
        zq_Messaging_SetGlobalObject(nullptr);
    }
    TestProblem *problem(int outputLog = 1) {
        problems.push_back(std::make_unique<TestProblem>());
        TestProblem *p = problems.back().get();
        p->h.kind = kObjProblem;
        p->h.problem = &p->ps;
        p->outputLog = outputLog;
        zq_Messaging_ProblemStateInit(&p->ps, &p->h, &p->outputLog);
        p->ps.hooks.fireMessageCallbacks = TestProblem::fire;
        EXPECT_EQ(0, zq_Messaging_ProblemAttach(&p->ps, global.unit.node));
        return p;
    }
};

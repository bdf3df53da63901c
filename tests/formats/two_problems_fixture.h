// two_problems_fixture: the fixture the file tests share: an initialised
// library, two quiet problems (p, q) and a scratch directory removed after
// each test.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <string>

#include "core/problem.h"
#include "qlvo.h"

class TwoProblemsInTempDir : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(QLVOinit(nullptr), 0);
        ASSERT_EQ(QLVOcreateprob(&p), 0);
        ASSERT_EQ(QLVOcreateprob(&q), 0);
        p->ms.msg.quietLevel = 1;
        q->ms.msg.quietLevel = 1;
        char tmpl[] = "/tmp/qlvo_filesXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        tmp = tmpl;
    }
    void TearDown() override {
        EXPECT_EQ(QLVOdestroyprob(p), 0);
        EXPECT_EQ(QLVOdestroyprob(q), 0);
        EXPECT_EQ(QLVOfree(), 0);
        std::system(("rm -rf '" + tmp + "'").c_str());
    }
    std::string path(const std::string &n) const { return tmp + "/" + n; }
    QLVOprob p = nullptr, q = nullptr;
    std::string tmp;
};

// library_problem_fixture: an initialised library and one quiet problem,
// destroyed (with every record the solvers keep for it) after each test.
#pragma once
#include <gtest/gtest.h>

#include "core/problem.h"
#include "qlvo.h"

class LibraryProblem : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(QLVOinit(nullptr), 0);
        ASSERT_EQ(QLVOcreateprob(&p), 0);
        p->ms.msg.quietLevel = 1;
    }
    void TearDown() override {
        EXPECT_EQ(QLVOdestroyprob(p), 0);
        EXPECT_EQ(QLVOfree(), 0);
    }
    QLVOprob p = nullptr;
};

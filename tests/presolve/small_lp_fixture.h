// small_lp_fixture: an initialised library and one quiet problem holding a
// small LP (minimise x1 + 2 x2 + 3 x3 + 4 x4, columns in [0, 5]; rows 'L' 4,
// 'G' 1, 'E' 2; entries col 1: (1, 1) (2, 2); col 2: (2, 3) (3, 4);
// col 3: (1, 5); col 4: (3, 6), rows and columns counted from 1).
#pragma once
#include <gtest/gtest.h>

#include "prob/loadprob.h"
#include "simplex/library_problem_fixture.h"

class SmallLp : public LibraryProblem {
  protected:
    void SetUp() override {
        LibraryProblem::SetUp();
        const char types[] = {'L', 'G', 'E'};
        const double rhs[] = {4, 1, 2}, obj[] = {1, 2, 3, 4}, lb[] = {0, 0, 0, 0}, ub[] = {5, 5, 5, 5};
        const int start[] = {0, 2, 4, 5, 6}, rows[] = {0, 1, 1, 2, 0, 2};
        const double vals[] = {1, 2, 3, 4, 5, 6};
        ASSERT_EQ(QLVOloadlp_internal(p, "small", 4, 3, types, rhs, nullptr, obj, start, nullptr, rows, vals, lb, ub),
                  0);
    }
};

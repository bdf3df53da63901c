// netlib_model: the library, initialised once for the whole simplex test
// program, and a netlib problem read for one test, destroyed with its simplex
// and stop records.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "core/problem.h"
#include "formats/readprob.h"
#include "qlvo.h"
#include "simplex/simplex_work.h"
#include "simplex/spx_testsolve.h"
#include "simplex/spxcore.h"

class LibraryEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { ASSERT_EQ(QLVOinit(nullptr), 0); }
    void TearDown() override { QLVOfree(); }
};
// One registration for every file that includes this header.
inline ::testing::Environment *const kLibraryEnvironment =
    ::testing::AddGlobalTestEnvironment(new LibraryEnvironment);

struct NetlibProblem {
    QLVOprob p = nullptr;
    explicit NetlibProblem(const std::string &name) {
        EXPECT_EQ(QLVOcreateprob(&p), 0);
        EXPECT_EQ(
            QLVOreadprob_internal(p, (std::string(QLVO_SHARED_DATA_DIR) + "/netlib/" + name + ".mps.gz").c_str(), ""),
            0);
        kern_clear_stop_state(p);
        kern_clock_start(p);
    }
    ~NetlibProblem() {
        simplex_work_release(p);
        simplex_stop_release(p);
        QLVOdestroyprob(p);
    }
    NetlibProblem(const NetlibProblem &) = delete;
    NetlibProblem &operator=(const NetlibProblem &) = delete;
    SpxTestResult Solve() {
        SpxTestResult r;
        spx_testsolve(p, 1, &r);
        return r;
    }
    StopState &Stop() { return *stop_state(p); }
};

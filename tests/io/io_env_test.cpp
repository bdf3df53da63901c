// The library environment of the io tests: started once for the test program,
// so that each test can create and destroy real problems.
#include <gtest/gtest.h>

#include "qlvo.h"

namespace {

class LibraryEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { ASSERT_EQ(QLVOinit(nullptr), 0); }
    void TearDown() override { EXPECT_EQ(QLVOfree(), 0); }
};

::testing::Environment *const g_library = ::testing::AddGlobalTestEnvironment(new LibraryEnvironment);

}  // namespace

// The thread-sync singleton that the messaging administration and the file
// registries take their tracked mutexes from: up for every test of this area.
#include <gtest/gtest.h>

#include "sync/threadsync.h"

namespace {

class SyncEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { ASSERT_EQ(0, zq_ThreadSync01_Sglt_Init()); }
    void TearDown() override { zq_ThreadSync01_Sglt_Free(); }
};

::testing::Environment *const g_sync_environment = ::testing::AddGlobalTestEnvironment(new SyncEnvironment);

}  // namespace

#include "msg/messagingtools.h"
#include "msg/tkfiles.h"

namespace {

TEST(SyncEnvironment, NothingIsMadeWithoutTheThreadSyncObject) {
    zq_ThreadSync01_Sglt_Free();
    MsgNode *root = reinterpret_cast<MsgNode *>(&root);
    EXPECT_EQ(1, Mu_StateUpdate(&root, nullptr, nullptr, "test", __LINE__));
    EXPECT_EQ(nullptr, root);
    TrackedFileHandles01 *reg = nullptr;
    EXPECT_EQ(1, tk_filereg_create(&reg));
    EXPECT_EQ(nullptr, reg);
    ASSERT_EQ(0, zq_ThreadSync01_Sglt_Init());
    EXPECT_EQ(0, Mu_StateUpdate(&root, nullptr, nullptr, "test", __LINE__));
    EXPECT_EQ(0, Mu_NodeRelease(&root));
}

}  // namespace

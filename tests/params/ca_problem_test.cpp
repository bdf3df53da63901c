// Messages of a problem's own parameter record: raised on the problem, so that
// they reach its message path (last error text and error state), while the
// record keeps the error code its calls return.
#include <gtest/gtest.h>

#include <string>

#include "core/problem.h"
#include "msg/messaging.h"
#include "params/ca_manager.h"
#include "params/ca_messages.h"
#include "qlvo.h"

namespace {

class CaOnProblem : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(QLVOinit(nullptr), 0);
        ASSERT_EQ(QLVOcreateprob(&prob), 0);
        ca_reset_messages();
    }
    void TearDown() override {
        if (prob) QLVOdestroyprob(prob);
        QLVOfree();
    }
    std::string lastError() {
        char text[kMsgProblemTextSize];
        zq_Messaging_GetProblemErrorText(prob_ms(prob), text);
        return text;
    }
    QLVOprob prob = nullptr;
};

}  // namespace

TEST_F(CaOnProblem, RecordKnowsItsProblem) { EXPECT_EQ(prob_ca(prob)->owner, static_cast<void *>(prob)); }

TEST_F(CaOnProblem, UnknownControlIsTheProblemsLastError) {
    ca_set_messages_quiet(1);  // must not keep a problem's messages from its message path
    const long before = zq_Messaging_RaisedCount(ca_last_message_id());
    EXPECT_NE(QLVOsetintcontrol2(prob_ca(prob), "NOSUCHCONTROL", 1), 0);
    ca_set_messages_quiet(0);
    const int id = ca_last_message_id();
    ASSERT_NE(id, 0);
    const MessageCatalogueEntry &e = zq_Messaging_Entry(id);
    ASSERT_EQ(e.type, kMsgTypeError);
    EXPECT_GE(zq_Messaging_RaisedCount(id), before + 1);
    EXPECT_EQ(prob_ca(prob)->lastErrorCode, kCaErrorCode);
    EXPECT_EQ(prob_ca(prob)->lastMessageNumber, e.printed);
    EXPECT_EQ(prob_ms(prob)->err.errorCode, kCaErrorCode);
    EXPECT_EQ(prob_ms(prob)->err.errorNumber, e.printed);
    EXPECT_EQ(lastError(), "?" + std::to_string(e.printed) + " Error: " + ca_last_message_text());
}

TEST_F(CaOnProblem, CopiedControlsKeepTheirOwner) {
    QLVOprob copy = nullptr;
    ASSERT_EQ(QLVOcreateprob(&copy), 0);
    ASSERT_EQ(QLVOcopycontrols_internal2(copy, prob), 0);
    EXPECT_EQ(prob_ca(copy)->owner, static_cast<void *>(copy));
    EXPECT_NE(QLVOsetintcontrol2(prob_ca(copy), "NOSUCHCONTROL", 1), 0);
    EXPECT_EQ(prob_ms(copy)->err.errorCode, kCaErrorCode);
    EXPECT_EQ(prob_ms(prob)->err.errorCode, 0);  // the source saw nothing
    QLVOdestroyprob(copy);
}

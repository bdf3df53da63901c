// Tests of the bit-field printout and of the enumeration of bit combinations.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "params/ca_manager.h"
#include "params/ca_messages.h"

namespace {

class CaBitField : public ::testing::Test {
  protected:
    void SetUp() override {
        ca_set_messages_quiet(1);
        ASSERT_EQ(zq_CaManager_Init(), 0);
        prob = new CaProblem{};
        zq_CaManager_ClearProbState(prob);
        ASSERT_EQ(zq_CaManager_ProbSetAllDefaults(prob), 0);
    }
    void TearDown() override {
        zq_CaManager_FreeProbTexts(prob);
        delete prob;
    }
    // Lines of one enumeration, or {"rc=N"} when it fails.
    std::vector<std::string> run(int index, BitControlEnumOptions o) {
        char *buf = nullptr;
        size_t len = 0;
        FILE *f = open_memstream(&buf, &len);
        int rc = zq_CaManager_enum_bitcontrols(prob, index, &o, f);
        std::fclose(f);
        std::vector<std::string> lines;
        std::string all(buf, len);
        std::free(buf);
        for (size_t p = 0, q; (q = all.find('\n', p)) != std::string::npos; p = q + 1) lines.push_back(all.substr(p, q - p));
        if (rc) lines = {"rc=" + std::to_string(rc)};
        return lines;
    }
    CaProblem *prob;
};

BitControlEnumOptions heur() { return BitControlEnumOptions{"heurselect", nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 1}; }

TEST_F(CaBitField, BlockNamesAndPrintout) {
    int id;
    EXPECT_EQ(zq_CaManager_BlockIdFromName("HEURSELECT", &id), 0);
    EXPECT_EQ(id, 8);
    EXPECT_EQ(zq_CaManager_BlockIdFromName("nosuch", &id), 1);
    EXPECT_EQ(id, 17);
    ca_reset_messages();
    EXPECT_EQ(zq_CaManager_AutoBitField_PrintState(prob, "cutselect_"), 0);
    EXPECT_EQ(ca_message_count(), 21);
    EXPECT_EQ(ca_last_message_id(), 845);
    EXPECT_STREQ(ca_last_message_text(), "cutselect_   4294967295 20  1 aggregate_dense_rows");
    EXPECT_EQ(zq_CaManager_AutoBitField_PrintState(prob, "cutselect"), 1);
    EXPECT_EQ(ca_last_message_id(), 183);
    EXPECT_EQ(zq_CaManager_AutoBitField_PrintState(prob, "issv"), 1);
    EXPECT_EQ(ca_last_message_id(), 182);
}

TEST_F(CaBitField, Enumeration) {
    auto lines = run(1, heur());
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[0], "LocalSearchUserSolution = 1");
    EXPECT_EQ(lines[8], "GUBs_And_FewKnapsacks = 0");
    EXPECT_EQ(lines[10], "DivingHeuristic = 1");
    BitControlEnumOptions rev = heur();
    rev.reverse = 1;
    EXPECT_EQ(run(1, rev)[0], "DivingHeuristic = 1");
    EXPECT_EQ(run(2, heur())[0], "LocalSearchUserSolution = 0");
    EXPECT_EQ(run(12, heur())[10], "DivingHeuristic = 0");
    EXPECT_TRUE(run(13, heur()).empty());
    BitControlEnumOptions two = heur();
    two.maxChanged = 2;
    auto l13 = run(13, two);
    EXPECT_EQ(l13[0], "LocalSearchUserSolution = 0");
    EXPECT_EQ(l13[1], "Trivial = 0");
    EXPECT_EQ(l13[2], "LocalSearchMipFirst = 1");
    auto l67 = run(67, two);
    EXPECT_EQ(l67[9], "Simple = 0");
    EXPECT_EQ(l67[10], "DivingHeuristic = 0");
    EXPECT_EQ(l67[8], "GUBs_And_FewKnapsacks = 0");
    BitControlEnumOptions ord = heur();
    ord.order = "FeaPump Trivial";
    ord.reverse = 1;
    auto lo = run(1, ord);
    EXPECT_EQ(lo[0], "FeaPump = 1");
    EXPECT_EQ(lo[1], "Trivial = 1");
    EXPECT_EQ(lo[2], "DivingHeuristic = 1");
    BitControlEnumOptions both = heur();
    both.fixTo0 = "Simple";
    both.fixTo1 = "simple";
    EXPECT_EQ(run(1, both)[0], "rc=1");
    BitControlEnumOptions fixed = heur();
    fixed.fixTo1 = "GUBs_And_FewKnapsacks";
    auto lf = run(2, fixed);
    ASSERT_EQ(lf.size(), 11u);
    EXPECT_EQ(lf[10], "GUBs_And_FewKnapsacks = 1");
    EXPECT_EQ(lf[0], "LocalSearchUserSolution = 0");
    BitControlEnumOptions ex = heur();
    ex.exclude = "Simple,Trivial";
    EXPECT_EQ(run(1, ex).size(), 9u);
    BitControlEnumOptions none = heur();
    none.include = "nothing";
    EXPECT_TRUE(run(2, none).empty());
}

}  // namespace

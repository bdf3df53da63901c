// The MPS read path against mutated bundled models, through the public
// interface: a fixed seed and a small budget (MPS_FUZZ_ITERS for more; the
// long run is bench/mps_fuzz.cpp). Every mutant either fails with a last
// error and leaves no problem loaded, or reads, writes and reads back to the
// same counts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "mps_fuzz.h"

namespace {

constexpr long kDefaultBudget = 400;  // mutants in the ordinary test run
constexpr unsigned kSeed = 20261218;  // fixed: the run is the same every time

std::vector<std::string> BundledModels() {
    const std::string d = QLVO_TEST_DATA_DIR;
    return {d + "/models/netlib/afiro.mps.gz", d + "/models/netlib/sc50b.mps.gz", d + "/models/miplib3/p0033.mps.gz",
            d + "/models/infeas/itest6.mps.gz"};
}

std::vector<std::string> PlainSamples() {
    const std::string d = QLVO_TEST_DATA_DIR;
    return {d + "/models/sample/exmip1.mps", d + "/models/sample/tp3.mps", d + "/models/sample/spec_sections.mps"};
}

TEST(MpsFuzz, MutatedModelsFailCleanlyOrReadBack) {
    long budget = kDefaultBudget;
    if (const char *e = std::getenv("MPS_FUZZ_ITERS")) budget = std::atol(e);
    ASSERT_EQ(QLVOinit(nullptr), 0);
    char tmpl[] = "/tmp/qlvo_mpsfuzzXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    QLVOprob p = nullptr;
    ASSERT_EQ(QLVOcreateprob(&p), 0);
    const auto seeds = mpsfuzz::SeedTexts(p, dir, BundledModels(), PlainSamples());
    ASSERT_EQ(QLVOdestroyprob(p), 0);
    ASSERT_EQ(seeds.size(), 7u);
    int shown = 0;
    const mpsfuzz::Tally t = mpsfuzz::Run(seeds, dir, kSeed, budget, [&](const std::string &text, const std::string &what) {
        if (shown++ < 3) ADD_FAILURE() << what << "\ninput:\n" << text.substr(0, 4000);
    });
    EXPECT_EQ(t.findings, 0);
    EXPECT_EQ(t.mutants, budget);
    EXPECT_GT(t.refused, 0);  // the damage reaches both outcomes
    EXPECT_GT(t.loaded, 0);
    EXPECT_EQ(QLVOfree(), 0);
    std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace

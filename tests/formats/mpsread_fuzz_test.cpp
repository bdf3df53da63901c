// MPS reader against damaged files: a bounded random-mutation loop over small
// models (longer with MPSREAD_FUZZ_ITERS) and the saved inputs that once
// failed. Every read must end with a result, closing what it opened.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "saved_fuzz_inputs.h"
#include "mps_mutate.h"
#include "mpsread_testclient.h"

namespace {

constexpr int kDefaultIterations = 2000;  // per seed text in the ordinary test run

const char *const kSeeds[] = {
    "NAME          SMALL\nROWS\n N  COST\n L  LIM1\n G  LIM2\n E  MYEQN\nCOLUMNS\n"
    "    X1        COST         1.0   LIM1         1.0\n"
    "    MARKER                 'MARKER'                 'INTORG'\n"
    "    X2        COST         2.0   MYEQN       -1.0\n"
    "    MARKER                 'MARKER'                 'INTEND'\n"
    "RHS\n    RHS       LIM1         4.0   LIM2         1.0\n"
    "RANGES\n    RNG       LIM1         2.0   MYEQN        3.0\n"
    "BOUNDS\n UP BND       X1           4.0\n MI BND       X2\n BV BND       X2\nENDATA\n",
    "* Using Quelvo-MP extensions\nNAME T\nOBJSENSE\n MAX\nOBJNAME COST\nROWS\n N COST\n L R1\n"
    "DELAYEDROWS\n L D1\nMODELCUTS\n G C1\nCOLUMNS\n X COST 1 R1 1\n X D1 2 C1 3\n Y R1 =2*X+LOG(Z)\n"
    "RHS\n R R1 1 D1 2\nRANGES\n R C1 1\nBOUNDS\n FR B Y\n LI B X 1\n SC B X 2\nSETS\n S1 SOS1 X 1\n"
    "FOO\n bar\nENDATA\n",
};

// A fixed-format model in exact columns, with every section this reader reads.
std::string FixedSeed() {
    auto F = [](const char *c, const char *n0, const char *n1 = "", const char *v1 = "", const char *n2 = "",
                const char *v2 = "") { return MpsFixedRecord(c, n0, n1, v1, n2, v2); };
    return "NAME          FIXED\nROWS\n" + F("N", "COST") + F("L", "LIM1") + F("G", "LIM2") + F("E", "MYEQN") +
           "COLUMNS\n" + F("", "X1", "COST", "1.0", "LIM1", "1.0") + F("", "X1", "LIM2", "1.0") +
           F("", "MARKER", "'MARKER'", "", "'INTORG'") + F("", "X2", "COST", "2.0", "LIM1", "1.0") +
           F("", "X2", "MYEQN", "-1.0") + F("", "MARKER", "'MARKER'", "", "'INTEND'") + "RHS\n" +
           F("", "RHS", "COST", "-5.0") + F("", "RHS", "LIM1", "4.0", "LIM2", "1.0") + "RANGES\n" +
           F("", "RNG", "LIM1", "2.0", "MYEQN", "-3.0") + "BOUNDS\n" + F("UP", "BND", "X1", "4.0") +
           F("MI", "BND", "X2") + F("LI", "BND", "X2", "-2") + F("BV", "BND", "X1") + "ENDATA\n";
}

void ReadAllWays(const std::string &text) {
    for (int format : {2, 1, 0}) {
        for (int keep : {0, 1}) {
            MpsTestClient c;
            c.memText = text;
            MpsTestOptions o;
            o.mpsformat = format;
            o.keepNRows = keep;
            const int rc = MpsTestRead(c, "mem:fuzz", o);
            ASSERT_TRUE(rc == 0 || rc == 1);
            ASSERT_EQ(c.opens, c.closes);
            if (rc == 0) {
                ASSERT_EQ(c.setMaxCalls, 1);
                ASSERT_LE(c.nRows(), c.dims[0]);
                ASSERT_LE(c.nCols(), c.dims[1]);
                ASSERT_LE(static_cast<long long>(c.elems.size()), c.dimsElems);
            }
        }
    }
}

}  // namespace

TEST(MpsReadFuzz, MutatedFilesNeverCrashOrHang) {
    int iterations = kDefaultIterations;
    if (const char *e = std::getenv("MPSREAD_FUZZ_ITERS")) iterations = std::atoi(e);
    std::mt19937 rng(12345);
    if (const char *e = std::getenv("MPSREAD_FUZZ_SEED")) rng.seed(static_cast<unsigned>(std::atoi(e)));
    const char *keepDir = std::getenv("MPSREAD_FUZZ_KEEP");  // where to write each input before it is read
    {  // the fixed seed is fixed format indeed
        MpsTestClient c;
        c.memText = FixedSeed();
        MpsTestOptions o;
        o.mpsformat = 0;
        ASSERT_EQ(MpsTestRead(c, "mem:seed", o), 0);
        ASSERT_EQ(c.nCols(), 2);
    }
    std::vector<std::string> seeds(std::begin(kSeeds), std::end(kSeeds));
    seeds.push_back(FixedSeed());
    for (const std::string &seed : seeds) {
        std::string current = seed;
        for (int it = 0; it < iterations; ++it) {
            std::string m = mpsfuzz::Mutate(it % 4 == 0 ? seed : current, rng);
            if (keepDir) std::ofstream(std::string(keepDir) + "/last.mps", std::ios::binary) << m;
            ReadAllWays(m);
            if (HasFatalFailure()) {
                ADD_FAILURE() << "input:\n" << m;
                return;
            }
            current = m.size() < 4096 ? m : seed;
        }
    }
}

TEST(MpsReadFuzz, SavedInputs) {
    const auto inputs = SavedFuzzInputs();
    EXPECT_FALSE(inputs.empty());
    for (const auto &[name, text] : inputs) {
        SCOPED_TRACE(name);
        ReadAllWays(text);
    }
}

// The whole read path against damaged files: mutated models (plain and gzip,
// also cut short) read into a problem never crash or hang, end with 0 or 32,
// and leave the problem either loaded or unloaded; every problem that loads is
// written (hexadecimal and fixed layout) and read back with the same counts.
// A bounded loop in the ordinary run (READPROB_FUZZ_ITERS for longer runs);
// the saved inputs of the reader's own fuzz test go through the same path;
// a gzip model damaged at random bytes or cut short at any length.
#include <gtest/gtest.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "saved_fuzz_inputs.h"
#include "two_problems_fixture.h"
#include "core/problem.h"
#include "formats/readprob.h"
#include "formats/writeprob.h"
#include "mps_mutate.h"
#include "qlvo.h"

namespace {

constexpr int kDefaultIterations = 150;  // per seed in the ordinary test run
constexpr int kNameRefusedPrinted = 796;  // a name the MPS form cannot carry

const char *const kSeeds[] = {
    "NAME          SMALL\nROWS\n N  COST\n L  LIM1\n G  LIM2\n E  MYEQN\n N  FREE\nCOLUMNS\n"
    "    X1        COST         1.0   LIM1         1.0\n"
    "    X1        FREE         1.0\n"
    "    MARKER                 'MARKER'                 'INTORG'\n"
    "    X2        COST         2.0   MYEQN       -1.0\n"
    "    MARKER                 'MARKER'                 'INTEND'\n"
    "    X3        LIM2         1.0   MYEQN        1.0\n"
    "RHS\n    RHS       LIM1         4.0   LIM2         1.0\n    RHS       COST         2.5\n"
    "RANGES\n    RNG       LIM1         2.0   MYEQN        3.0\n"
    "BOUNDS\n UP BND       X1           4.0\n MI BND       X2\n SC BND       X3           9.0\n"
    " LO BND       X3           2.0\nENDATA\n",
    "NAME T\nOBJSENSE\n    MAX\nROWS\n N obj\n L c1\n G c2\nCOLUMNS\n x obj 1 c1 1\n y obj 2 c1 1\n"
    " y c2 1\n z c2 -1\nRHS\n rhs c1 10 c2 -5\nBOUNDS\n UP bnd x 4\n BV bnd y\n LI bnd z -3\n UI bnd z 7\n"
    " FR bnd x\n PL bnd z\nENDATA\n",
};

// text as a gzip file of stored (uncompressed) deflate blocks.
std::string GzipStored(const std::string &text) {
    uint32_t table[256];
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char ch : text) crc = table[(crc ^ ch) & 0xFF] ^ (crc >> 8);
    crc ^= 0xFFFFFFFFu;
    std::string out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
    constexpr size_t kBlock = 65535;
    size_t at = 0;
    do {
        const size_t n = std::min(kBlock, text.size() - at);
        out += static_cast<char>(at + n == text.size() ? 1 : 0);
        const uint16_t len = static_cast<uint16_t>(n), nlen = static_cast<uint16_t>(~len);
        out += static_cast<char>(len & 0xFF);
        out += static_cast<char>(len >> 8);
        out += static_cast<char>(nlen & 0xFF);
        out += static_cast<char>(nlen >> 8);
        out.append(text, at, n);
        at += n;
    } while (at < text.size());
    for (uint32_t v : {crc, static_cast<uint32_t>(text.size())})
        for (int k = 0; k < 4; ++k) out += static_cast<char>((v >> (8 * k)) & 0xFF);
    return out;
}

class ReadProbFuzz : public TwoProblemsInTempDir {
  protected:
    // Reads text as a plain and as a gzip file (whole and cut short).
    void ReadAllWays(const std::string &text) {
        const std::string plain = tmp + "/in.mps";
        std::ofstream(plain, std::ios::binary) << text;
        Check(plain);
        const std::string gz = tmp + "/in.mps.gz";
        const std::string bytes = GzipStored(text);
        std::ofstream(gz, std::ios::binary) << bytes;
        Check(gz);
        std::ofstream(gz, std::ios::binary) << bytes.substr(0, bytes.size() / 2);  // cut short
        Check(gz);
    }
    void Check(const std::string &file) {
        for (int format : {-1, 0, 1}) {
            p->ca.issv.frefmt = format;
            const int rc = QLVOreadprob_internal(p, file.c_str(), "");
            ASSERT_TRUE(rc == 0 || rc == 32) << rc;
            if (rc != 0) {
                ASSERT_NE(p->ca.icom.istate, 1);
                ASSERT_EQ(p->ca.icom.nrow, 0);
                ASSERT_EQ(p->ca.icom.nelem, 0);
                continue;
            }
            ASSERT_EQ(p->ca.icom.istate, 1);
            for (const char *flags : {"x", "h"}) {
                const std::string out = tmp + "/out.mps";
                const int wrc = QLVOwriteprob_internal(p, out.c_str(), flags);
                if (wrc != 0) {
                    ASSERT_EQ(p->ms.err.errorNumber, kNameRefusedPrinted);
                    continue;
                }
                q->ca.issv.frefmt = -1;
                ASSERT_EQ(QLVOreadprob_internal(q, out.c_str(), ""), 0) << flags;
                ASSERT_EQ(q->ca.icom.nrow, p->ca.icom.nrow);
                ASSERT_EQ(q->ca.icom.ncol, p->ca.icom.ncol);
                ASSERT_EQ(q->ca.icom.nglent, p->ca.icom.nglent);
                if (*flags == 'x') {
                    ASSERT_EQ(q->ca.icom.nelem, p->ca.icom.nelem);
                }
            }
        }
    }
};

TEST_F(ReadProbFuzz, MutatedFilesReadIntoAProblem) {
    int iterations = kDefaultIterations;
    if (const char *e = std::getenv("READPROB_FUZZ_ITERS")) iterations = std::atoi(e);
    std::mt19937 rng(4242);
    if (const char *e = std::getenv("READPROB_FUZZ_SEED")) rng.seed(static_cast<unsigned>(std::atoi(e)));
    const char *keepDir = std::getenv("READPROB_FUZZ_KEEP");  // where to write each input before it is read
    for (const char *seed : kSeeds) {
        ReadAllWays(seed);  // the seeds themselves load
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(QLVOreadprob_internal(p, (tmp + "/in.mps").c_str(), ""), 0);
        std::string current = seed;
        for (int it = 0; it < iterations; ++it) {
            const std::string m = mpsfuzz::Mutate(it % 4 == 0 ? std::string(seed) : current, rng);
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

TEST_F(ReadProbFuzz, DamagedGzipModels) {
    int iterations = kDefaultIterations;
    if (const char *e = std::getenv("READPROB_FUZZ_ITERS")) iterations = std::atoi(e);
    const std::string model = std::string(QLVO_TEST_DATA_DIR) + "/models/netlib/afiro.mps.gz";
    std::ifstream in(model, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 64) GTEST_SKIP() << "no afiro";
    std::mt19937 rng(777);
    const std::string gz = tmp + "/damaged.mps.gz";
    for (int it = 0; it < iterations; ++it) {
        std::string b = bytes;
        if (it % 3 == 0) {
            b.resize(rng() % b.size());  // cut short anywhere
        } else {
            for (int k = 1 + static_cast<int>(rng() % 4); k > 0; --k)
                b[rng() % b.size()] ^= static_cast<char>(1 + rng() % 255);
        }
        std::ofstream(gz, std::ios::binary) << b;
        const int rc = QLVOreadprob_internal(p, gz.c_str(), "");
        ASSERT_TRUE(rc == 0 || rc == 32) << rc;
        if (rc != 0) {
            ASSERT_NE(p->ca.icom.istate, 1);
            ASSERT_EQ(p->ca.icom.nrow, 0);
        } else {
            ASSERT_EQ(p->ca.icom.istate, 1);
        }
    }
}

TEST_F(ReadProbFuzz, SavedInputs) {
    const auto inputs = SavedFuzzInputs();
    EXPECT_FALSE(inputs.empty());
    for (const auto &[name, text] : inputs) {
        SCOPED_TRACE(name);
        ReadAllWays(text);
    }
}

}  // namespace

// Files written by QLVOwriteprob read by two external LP programs: each finds
// on the written file (fixed and free layout) the optimum it finds on the
// original, and the written dual has the primal optimum as its maximum. Runs
// only where the programs are installed; skipped otherwise.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/problem.h"
#include "formats/readprob.h"
#include "formats/writeprob.h"
#include "model_sets.h"
#include "qlvo.h"

namespace {

const char *const kGlpsol = "/usr/bin/glpsol";
const char *const kClp = "/usr/bin/clp";
constexpr double kRelTol = 1e-8;  // the programs print 10 significant digits
const char *const kModels[] = {"afiro", "sc50a", "adlittle", "blend"};

std::string Run(const std::string &cmd) {
    std::string out;
    if (FILE *f = popen((cmd + " 2>&1").c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
        pclose(f);
    }
    return out;
}

// The optimum the program reports, NAN when it reports none.
double ClpOptimum(const std::string &file, bool maximise) {
    const std::string out = Run(std::string(kClp) + " '" + file + "'" + (maximise ? " -maximize" : "") + " -solve");
    const size_t at = out.find("Optimal objective ");
    return at == std::string::npos ? NAN : std::strtod(out.c_str() + at + 18, nullptr);
}
double GlpsolOptimum(const std::string &file, bool freeForm, const std::string &report) {
    Run(std::string(kGlpsol) + (freeForm ? " --freemps '" : " --mps '") + file + "' -o '" + report + "'");
    std::ifstream in(report);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("Objective:", 0) == 0) {
            const size_t eq = line.find('=');
            if (eq != std::string::npos) return std::strtod(line.c_str() + eq + 1, nullptr);
        }
    return NAN;
}

void ExpectClose(double want, double got) {
    EXPECT_NEAR(got, want, kRelTol * (1.0 + std::fabs(want)));
}

class MpsWriteInterop : public testing::Test {
  protected:
    void SetUp() override {
        if (access(kGlpsol, X_OK) != 0 || access(kClp, X_OK) != 0) GTEST_SKIP() << "external LP programs absent";
        ASSERT_EQ(QLVOinit(nullptr), 0);
        ASSERT_EQ(QLVOcreateprob(&p), 0);
        p->ms.msg.quietLevel = 1;
        char tmpl[] = "/tmp/mpsinteropXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        tmp = tmpl;
    }
    void TearDown() override {
        if (!p) return;
        EXPECT_EQ(QLVOdestroyprob(p), 0);
        EXPECT_EQ(QLVOfree(), 0);
        std::system(("rm -rf '" + tmp + "'").c_str());
    }
    QLVOprob p = nullptr;
    std::string tmp;
};

TEST_F(MpsWriteInterop, WrittenFilesGiveTheOriginalOptimum) {
    for (const char *m : kModels) {
        SCOPED_TRACE(m);
        const std::string gz = modelsets::kDir + "/netlib/" + m + ".mps.gz";
        if (access(gz.c_str(), R_OK) != 0) continue;
        const std::string orig = tmp + "/" + m + ".mps";
        ASSERT_EQ(std::system(("gzip -dc '" + gz + "' > '" + orig + "'").c_str()), 0);
        const double ref = GlpsolOptimum(orig, false, tmp + "/ref.txt");
        ASSERT_FALSE(std::isnan(ref));
        ExpectClose(ref, ClpOptimum(orig, false));
        ASSERT_EQ(QLVOreadprob_internal(p, gz.c_str(), ""), 0);
        const std::string fixed = tmp + "/fixed.mps", compact = tmp + "/compact.mps", dual = tmp + "/dual.mps";
        ASSERT_EQ(QLVOwriteprob_internal(p, fixed.c_str(), "h"), 0);
        ASSERT_EQ(QLVOwriteprob_internal(p, compact.c_str(), ""), 0);
        ExpectClose(ref, GlpsolOptimum(fixed, false, tmp + "/g1.txt"));
        ExpectClose(ref, GlpsolOptimum(compact, true, tmp + "/g2.txt"));
        ExpectClose(ref, ClpOptimum(fixed, false));
        ExpectClose(ref, ClpOptimum(compact, false));
        // The dual, written without its sense line, maximised by the programs.
        p->ca.issv.mps18compatible = 1;
        ASSERT_EQ(QLVOwritedualprob_internal(p, dual.c_str(), ""), 0);
        p->ca.issv.mps18compatible = 0;
        ExpectClose(ref, ClpOptimum(dual, true));
    }
}

}  // namespace

// Each modifying call against the same change made in an MPS file: a small
// model is read, changed through the interface, and compared query by query
// with the model read from the edited file.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "qlvo.h"

namespace {

const char *const kBase =
    "NAME          TINY\n"
    "ROWS\n"
    " N  COST\n"
    " L  LIM1\n"
    " G  LIM2\n"
    " E  MYEQN\n"
    "COLUMNS\n"
    "    X1        COST         1.0   LIM1         1.0\n"
    "    X1        LIM2         1.0\n"
    "    X2        COST         2.0   LIM1         1.0\n"
    "    X2        MYEQN       -1.0\n"
    "    X3        COST        -1.0   MYEQN        1.0\n"
    "RHS\n"
    "    RHS       LIM1         4.0   LIM2         1.0\n"
    "    RHS       MYEQN        7.0\n"
    "BOUNDS\n"
    " UP BND       X1           4.0\n"
    " LO BND       X2          -1.0\n"
    " UP BND       X2           1.0\n"
    "ENDATA\n";

constexpr int kRows = 3, kCols = 3;

std::string Replace(std::string s, const std::string &from, const std::string &to) {
    const size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
}

struct Case {
    const char *what;
    std::function<int(QLVOprob)> call;
    std::string edited;
};

class ModifyVsMps : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(QLVOinit(nullptr), 0);
        char tmpl[] = "/tmp/qlvo_modmpsXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        std::remove((dir + "/m.mps").c_str());
        std::remove(dir.c_str());
        EXPECT_EQ(QLVOfree(), 0);
    }
    QLVOprob Read(const std::string &text) {
        {
            std::ofstream(dir + "/m.mps") << text;
        }
        QLVOprob p = nullptr;
        EXPECT_EQ(QLVOcreateprob(&p), 0);
        EXPECT_EQ(QLVOreadprob(p, (dir + "/m.mps").c_str(), ""), 0);
        return p;
    }
    std::string dir;
};

void ExpectSameThroughQueries(QLVOprob a, QLVOprob b, const char *what) {
    int ra = 0, rb = 0, ca = 0, cb = 0;
    QLVOgetintattrib(a, QLVO_ROWS, &ra);
    QLVOgetintattrib(b, QLVO_ROWS, &rb);
    QLVOgetintattrib(a, QLVO_COLS, &ca);
    QLVOgetintattrib(b, QLVO_COLS, &cb);
    ASSERT_EQ(ra, rb) << what;
    ASSERT_EQ(ca, cb) << what;
    using Dense = int (*)(QLVOprob, double *, int, int);
    const struct {
        const char *name;
        Dense get;
        int count;
    } dense[] = {{"obj", QLVOgetobj, ca}, {"lb", QLVOgetlb, ca}, {"ub", QLVOgetub, ca},
                 {"rhs", QLVOgetrhs, ra}, {"range", QLVOgetrhsrange, ra}};
    for (const auto &d : dense) {
        std::vector<double> x(d.count), y(d.count);
        ASSERT_EQ(d.get(a, x.data(), 0, d.count - 1), 0) << what << " " << d.name;
        ASSERT_EQ(d.get(b, y.data(), 0, d.count - 1), 0) << what << " " << d.name;
        EXPECT_EQ(x, y) << what << " " << d.name;
    }
    std::string ta(ra, ' '), tb(ra, ' '), ka(ca, ' '), kb(ca, ' ');
    QLVOgetrowtype(a, ta.data(), 0, ra - 1);
    QLVOgetrowtype(b, tb.data(), 0, ra - 1);
    QLVOgetcoltype(a, ka.data(), 0, ca - 1);
    QLVOgetcoltype(b, kb.data(), 0, ca - 1);
    EXPECT_EQ(ta, tb) << what;
    EXPECT_EQ(ka, kb) << what;
    for (int i = 0; i < ra; ++i)
        for (int j = 0; j < ca; ++j) {
            double u = 1, v = 2;
            QLVOgetcoef(a, i, j, &u);
            QLVOgetcoef(b, i, j, &v);
            EXPECT_EQ(u, v) << what << " coefficient " << i << "," << j;
        }
}

TEST_F(ModifyVsMps, EachCallEqualsTheEditedFile) {
    const std::string base = kBase;
    const int r0 = 0, r1 = 1, c0 = 0, c1 = 1, c2 = 2;
    const Case cases[] = {
        {"chgrhs", [&](QLVOprob p) { const double v = 5; return QLVOchgrhs(p, 1, &r0, &v); },
         Replace(base, "LIM1         4.0", "LIM1         5.0")},
        {"chgbounds", [&](QLVOprob p) { const double v = 3; const char t = 'U'; return QLVOchgbounds(p, 1, &c0, &t, &v); },
         Replace(base, "UP BND       X1           4.0", "UP BND       X1           3.0")},
        {"chgobj", [&](QLVOprob p) { const double v = -2; return QLVOchgobj(p, 1, &c2, &v); },
         Replace(base, "X3        COST        -1.0", "X3        COST        -2.0")},
        {"chgcoef new element", [&](QLVOprob p) { return QLVOchgcoef(p, r1, c1, 3.0); },
         Replace(base, "    X2        MYEQN       -1.0\n", "    X2        LIM2         3.0\n    X2        MYEQN       -1.0\n")},
        {"chgcoef zero deletes", [&](QLVOprob p) { return QLVOchgcoef(p, r1, c0, 0.0); },
         Replace(base, "    X1        LIM2         1.0\n", "")},
        {"chgrowtype", [&](QLVOprob p) { const char t = 'G'; return QLVOchgrowtype(p, 1, &r0, &t); },
         Replace(base, " L  LIM1", " G  LIM1")},
        {"chgrhsrange", [&](QLVOprob p) { const double v = 3; return QLVOchgrhsrange(p, 1, &r1, &v); },
         Replace(base, "BOUNDS\n", "RANGES\n    RNG       LIM2         3.0\nBOUNDS\n")},
        {"chgcoltype", [&](QLVOprob p) { const char t = 'I'; return QLVOchgcoltype(p, 1, &c0, &t); },
         Replace(Replace(base, "    X1        COST", "    MARKER                 'MARKER'                 'INTORG'\n    X1        COST"),
                 "    X2        COST", "    MARKER                 'MARKER'                 'INTEND'\n    X2        COST")},
    };
    for (const Case &c : cases) {
        QLVOprob changed = Read(base);
        ASSERT_EQ(c.call(changed), 0) << c.what;
        QLVOprob edited = Read(c.edited);
        ExpectSameThroughQueries(changed, edited, c.what);
        EXPECT_EQ(QLVOdestroyprob(changed), 0);
        EXPECT_EQ(QLVOdestroyprob(edited), 0);
    }
}

}  // namespace

// Reading into a problem, as tables: every BOUNDS type on a continuous and on
// a marker column, marker columns made binary unless bounded, the fixed and
// the free form of the same models giving bit-identical problems, a long name
// that switches to free format (or fails with MPSFORMAT 0), a pair whose first
// row is unknown or repeated, and an unreadable file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "two_problems_fixture.h"
#include "core/problem.h"
#include "formats/readprob.h"
#include "model_sets.h"
#include "qlvo.h"

namespace {

constexpr double kInf = 1.0e20;
constexpr int kColTypeInteger = 'I', kColTypeBinary = 'B', kColTypeContinuous = 'C';

class ReadTables : public TwoProblemsInTempDir {
  protected:
    std::string write(const std::string &name, const std::string &text) {
        const std::string f = tmp + "/" + name;
        std::ofstream(f, std::ios::binary) << text;
        return f;
    }
};

// One column X (continuous, or inside integer markers) with the given BOUNDS lines.
std::string OneColumn(bool marker, const std::string &bounds) {
    std::string t = "NAME T\nROWS\n N COST\n L R1\nCOLUMNS\n";
    if (marker) t += " M1 'MARKER' 'INTORG'\n";
    t += " X COST 1 R1 1\n";
    if (marker) t += " M2 'MARKER' 'INTEND'\n";
    return t + "RHS\n RHS R1 10\nBOUNDS\n" + bounds + "ENDATA\n";
}

TEST_F(ReadTables, BoundTypesOnContinuousAndMarkerColumns) {
    struct Case {
        bool marker;
        const char *bounds;
        bool loads;
        double lb, ub;
        int type;
    } cases[] = {
        {false, "", true, 0, kInf, kColTypeContinuous},
        {false, " UP B X 4\n", true, 0, 4, kColTypeContinuous},
        {false, " UP B X -4\n", false, 0, 0, 0},  // below the default lower bound 0: bound conflict
        {false, " MI B X\n UP B X -4\n", true, -kInf, -4, kColTypeContinuous},
        {false, " MI B X\n", true, -kInf, kInf, kColTypeContinuous},
        {false, " LO B X -2\n PL B X\n", true, -2, kInf, kColTypeContinuous},
        {false, " FR B X\n", true, -kInf, kInf, kColTypeContinuous},
        {false, " FX B X 2.5\n", true, 2.5, 2.5, kColTypeContinuous},
        {false, " LO B X 1\n UP B X 3\n", true, 1, 3, kColTypeContinuous},
        {false, " BV B X\n", true, 0, 1, kColTypeBinary},
        {false, " LI B X 2\n", true, 2, kInf, kColTypeInteger},
        {false, " UI B X 7\n", true, 0, 7, kColTypeInteger},
        {true, "", true, 0, 1, kColTypeBinary},        // marker column without bounds: binary
        {true, " UP B X 5\n", true, 0, 5, kColTypeInteger},
        {true, " UP B X 1\n", true, 0, 1, kColTypeBinary},  // bounds exactly [0, 1] again
        {true, " LO B X -3\n UP B X 3\n", true, -3, 3, kColTypeInteger},
        {true, " PL B X\n", true, 0, kInf, kColTypeInteger},
        {true, " FX B X 0\n", true, 0, 0, kColTypeInteger},  // bounds no longer [0, 1]
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.marker ? "marker " : "") + c.bounds);
        const int rc = QLVOreadprob_internal(p, write("b.mps", OneColumn(c.marker, c.bounds)).c_str(), "");
        ASSERT_EQ(rc == 0, c.loads);
        if (!c.loads) {
            EXPECT_NE(p->ca.icom.istate, 1);
            continue;
        }
        double lb = 0, ub = 0;
        char t[2] = {};
        ASSERT_EQ(QLVOgetlb(p, &lb, 0, 0), 0);
        ASSERT_EQ(QLVOgetub(p, &ub, 0, 0), 0);
        ASSERT_EQ(QLVOgetcoltype(p, t, 0, 0), 0);
        EXPECT_EQ(lb, c.lb);
        EXPECT_EQ(ub, c.ub);
        EXPECT_EQ(t[0], c.type);
    }
}

// Every array of two loaded problems, bit for bit.
void ExpectSame(QLVOprob a, QLVOprob b) {
    const auto &x = a->ca.icom, &y = b->ca.icom;
    ASSERT_EQ(x.nrow, y.nrow);
    ASSERT_EQ(x.ncol, y.ncol);
    ASSERT_EQ(x.nelem, y.nelem);
    ASSERT_EQ(x.nglent, y.nglent);
    auto same = [](const void *u, const void *v, size_t n) { return std::memcmp(u, v, n) == 0; };
    EXPECT_TRUE(same(a->a.qrtype_v + 1, b->a.qrtype_v + 1, sizeof(int32_t) * static_cast<size_t>(x.nrow)));
    EXPECT_TRUE(same(a->a.drhs_v + 1, b->a.drhs_v + 1, sizeof(double) * static_cast<size_t>(x.nrow)));
    for (int j = 0; j < x.ncol; ++j) {
        const int sa = x.kscol + j, sb = y.kscol + j;
        ASSERT_EQ(a->a.mnel_v[sa], b->a.mnel_v[sb]) << j;
        EXPECT_TRUE(same(&a->a.dobj_v[sa], &b->a.dobj_v[sb], sizeof(double)));
        EXPECT_TRUE(same(&a->a.dlb_v[sa], &b->a.dlb_v[sb], sizeof(double)));
        EXPECT_TRUE(same(&a->a.dub_v[sa], &b->a.dub_v[sb], sizeof(double)));
        const int64_t qa = a->a.mstart_v[sa], qb = b->a.mstart_v[sb];
        const size_t n = static_cast<size_t>(a->a.mnel_v[sa]);
        EXPECT_TRUE(same(&a->a.mrwind_v[qa], &b->a.mrwind_v[qb], n * sizeof(int32_t))) << j;
        EXPECT_TRUE(same(&a->a.dmatval_v[qa], &b->a.dmatval_v[qb], n * sizeof(double))) << j;
    }
    for (int e = 1; e <= x.nglent; ++e) EXPECT_EQ(a->a.qgtype_v[e], b->a.qgtype_v[e]);
}

// The free form of a fixed-form file: every record's fields joined by one blank.
std::string FreeForm(const std::string &fixed) {
    std::istringstream in(fixed);
    std::string line, out;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const bool data = !line.empty() && (line[0] == ' ' || line[0] == '\t');
        std::istringstream ls(line);
        std::string w, joined;
        while (ls >> w) joined += (joined.empty() ? "" : " ") + w;
        out += (data ? " " : "") + joined + "\n";
    }
    return out;
}

TEST_F(ReadTables, FixedAndFreeFormsGiveTheSameProblem) {
    int done = 0;
    for (const char *m : {"netlib/afiro", "netlib/adlittle", "netlib/sc50a", "netlib/boeing1", "miplib3/p0033",
                          "miplib3/egout"}) {
        SCOPED_TRACE(m);
        const std::string gz = modelsets::kDir + "/" + m + ".mps.gz";
        if (access(gz.c_str(), R_OK) != 0) continue;
        const std::string fixed = tmp + "/fixed.mps";
        ASSERT_EQ(std::system(("gzip -dc '" + gz + "' > '" + fixed + "'").c_str()), 0);
        std::ifstream in(fixed, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        const std::string freeFile = write("free.mps", FreeForm(s.str()));
        p->ca.issv.frefmt = 0;  // fixed only
        ASSERT_EQ(QLVOreadprob_internal(p, fixed.c_str(), ""), 0);
        q->ca.issv.frefmt = 1;  // free
        ASSERT_EQ(QLVOreadprob_internal(q, freeFile.c_str(), ""), 0);
        ExpectSame(p, q);
        q->ca.issv.frefmt = -1;  // detected
        ASSERT_EQ(QLVOreadprob_internal(q, freeFile.c_str(), ""), 0);
        ExpectSame(p, q);
        ++done;
    }
    if (done == 0) GTEST_SKIP() << "no models";
}

TEST_F(ReadTables, LongNameSwitchesToFreeFormatUnlessFixedOnly) {
    const std::string f = write("long.mps",
                                "NAME          T\nROWS\n N  COST\n L  LONGNAME9\nCOLUMNS\n"
                                "    X1        COST         1.0   LONGNAME9    2.0\n"
                                "RHS\n    RHS       LONGNAME9    3.0\nENDATA\n");
    p->ca.issv.frefmt = -1;
    const int32_t mr = p->ca.issv.nrmax, mc = p->ca.issv.ncmax;
    const int64_t mm = p->ca.issv.nmmax;
    ASSERT_EQ(QLVOreadprob_internal(p, f.c_str(), ""), 0);
    EXPECT_EQ(p->ca.issv.nrmax, mr);  // M_R, M_C and M_M are restored after the read
    EXPECT_EQ(p->ca.issv.ncmax, mc);
    EXPECT_EQ(p->ca.issv.nmmax, mm);
    double rhs = 0;
    ASSERT_EQ(QLVOgetrhs(p, &rhs, 0, 0), 0);
    EXPECT_EQ(rhs, 3.0);
    EXPECT_EQ(p->ca.issv.frefmt, -1);  // MPSFORMAT is restored after the read
    p->ca.issv.frefmt = 0;
    EXPECT_EQ(QLVOreadprob_internal(p, f.c_str(), ""), 32);
    EXPECT_NE(p->ca.icom.istate, 1);
    EXPECT_EQ(p->ca.icom.nrow, 0);
}

TEST_F(ReadTables, FirstPairWithUnknownOrRepeatedRow) {
    const std::string base = "NAME T\nROWS\n N COST\n L R1\n L R2\nCOLUMNS\n";
    struct Case {
        const char *body;
        double rhs2, range2, coef2;  // of row R2 and X's coefficient in it
    } cases[] = {
        {" X COST 1 NOROW 1\n X R2 3\nRHS\n RHS NOROW 1 R2 2\n", 2, kInf, 3},
        {" X NOROW 1 R2 3\nRHS\n RHS R1 1 R2 2\n", 2, kInf, 3},
        {" X R1 1 R2 3\nRHS\n RHS R1 1\n RHS R1 5 R2 2\n", 2, kInf, 3},
        {" X R1 1 R2 3\nRHS\n RHS R2 2\nRANGES\n RNG NOROW 1 R2 4\n", 2, 4, 3},
        {" X R1 1 R2 3\nRHS\n RHS R2 2\nRANGES\n RNG R1 1\n RNG R1 1 R2 4\n", 2, 4, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body);
        p->ca.issv.frefmt = 1;
        ASSERT_EQ(QLVOreadprob_internal(p, write("pair.mps", base + c.body + "ENDATA\n").c_str(), ""), 0);
        double rhs[2], rng[2];
        ASSERT_EQ(QLVOgetrhs(p, rhs, 0, 1), 0);
        ASSERT_EQ(QLVOgetrhsrange(p, rng, 0, 1), 0);
        EXPECT_EQ(rhs[1], c.rhs2);
        EXPECT_EQ(rng[1], c.range2);
        const int s = p->ca.icom.kscol;
        double coef = 0;
        for (int k = 0; k < p->a.mnel_v[s]; ++k)
            if (p->a.mrwind_v[p->a.mstart_v[s] + k] == 2) coef = p->a.dmatval_v[p->a.mstart_v[s] + k];
        EXPECT_EQ(coef, c.coef2);
    }
}

TEST_F(ReadTables, UnreadableFileIsReported) {
    const std::string model = modelsets::kDir + "/netlib/afiro.mps.gz";
    if (access(model.c_str(), R_OK) != 0) GTEST_SKIP() << "no afiro";
    const std::string f = write("locked.mps", "NAME T\nROWS\n N C\nCOLUMNS\n X C 1\nENDATA\n");
    chmod(f.c_str(), 0);
    if (access(f.c_str(), R_OK) == 0) GTEST_SKIP() << "files stay readable for this user";
    ASSERT_EQ(QLVOreadprob_internal(p, model.c_str(), ""), 0);
    EXPECT_EQ(QLVOreadprob_internal(p, f.c_str(), ""), 32);
    EXPECT_GT(p->ms.err.errorNumber, 0);
    EXPECT_NE(p->ca.icom.istate, 1);
    EXPECT_EQ(p->ca.icom.nrow, 0);
}

}  // namespace

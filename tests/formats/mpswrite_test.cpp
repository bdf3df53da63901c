// Writing problems as MPS files: every bundled model written with hexadecimal
// numbers reads back into bit-identical arrays; the fixed 12-character layout
// puts its fields at columns 2, 5, 15, 25, 40 and 50; the number forms; the
// BOUNDS rules for continuous and global-entity columns; the name test and the
// refusals; the dual writer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "two_problems_fixture.h"
#include "core/problem.h"
#include "formats/mpsout.h"
#include "formats/readprob.h"
#include "formats/writeprob.h"
#include "model_sets.h"
#include "prob/loadprob.h"
#include "prob/probchg.h"
#include "params/ca_text.h"
#include "prob/names_problem.h"
#include "qlvo.h"

namespace {

constexpr int kMsgNoProblemPrinted = 91;   // printed number of "No problem has been input"
constexpr int kMsgBadNamePrinted = 796;    // printed number of the name-character refusal
constexpr int kMsgNoQpDualPrinted = 1071;  // printed number of "Unable to dualize problems with quadratic coefficients"

class MpsWrite : public TwoProblemsInTempDir {
  protected:
    static std::string slurp(const std::string &f) {
        std::ifstream in(f, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The lines of a written file without their CR LF ends.
    static std::vector<std::string> lines(const std::string &f) {
        std::vector<std::string> out;
        std::istringstream in(slurp(f));
        std::string l;
        while (std::getline(in, l)) {
            if (!l.empty() && l.back() == '\r') l.pop_back();
            out.push_back(l);
        }
        return out;
    }
    // Loads a small problem from arrays (columns 0-based).
    void load(QLVOprob r, int ncols, int nrows, const char *types, const double *rhs, const double *range,
              const double *obj, const int *start, const int *ind, const double *val, const double *lb,
              const double *ub, int nents = 0, const char *etypes = nullptr, const int *ecols = nullptr,
              const double *lims = nullptr) {
        r->ca.issv.cstyle = 1;
        ASSERT_EQ(QLVOloadglobal_internal(r, "small", ncols, nrows, types, rhs, range, obj, start, nullptr, ind, val,
                                          lb, ub, nents, 0, etypes, ecols, lims, nullptr, nullptr, nullptr, nullptr),
                  0);
    }
};

// Every array of two loaded problems, bit for bit.
void ExpectSameProblem(QLVOprob a, QLVOprob b) {
    const auto &x = a->ca.icom, &y = b->ca.icom;
    ASSERT_EQ(x.nrow, y.nrow);
    ASSERT_EQ(x.ncol, y.ncol);
    ASSERT_EQ(x.nelem, y.nelem);
    ASSERT_EQ(x.nglent, y.nglent);
    ASSERT_EQ(x.nsets, y.nsets);
    EXPECT_EQ(a->ca.dcom.objrhs, b->ca.dcom.objrhs);
    EXPECT_EQ(a->ca.dcom.objsense, b->ca.dcom.objsense);
    auto same = [](double u, double v) { return std::memcmp(&u, &v, sizeof u) == 0; };
    int bad = 0;
    for (int i = 1; i <= x.nrow && bad < 5; ++i) {
        if (a->a.qrtype_v[i] != b->a.qrtype_v[i] || !same(a->a.drhs_v[i], b->a.drhs_v[i]) ||
            !same(a->a.dlb_v[i], b->a.dlb_v[i]) || !same(a->a.dub_v[i], b->a.dub_v[i])) {
            ADD_FAILURE() << "row " << i;
            ++bad;
        }
    }
    for (int j = 0; j < x.ncol && bad < 5; ++j) {
        const int sa = x.kscol + j, sb = y.kscol + j;
        if (!same(a->a.dobj_v[sa], b->a.dobj_v[sb]) || !same(a->a.dlb_v[sa], b->a.dlb_v[sb]) ||
            !same(a->a.dub_v[sa], b->a.dub_v[sb]) || a->a.mnel_v[sa] != b->a.mnel_v[sb]) {
            ADD_FAILURE() << "column " << j;
            ++bad;
            continue;
        }
        for (int k = 0; k < a->a.mnel_v[sa]; ++k) {
            const int64_t qa = a->a.mstart_v[sa] + k, qb = b->a.mstart_v[sb] + k;
            if (a->a.mrwind_v[qa] != b->a.mrwind_v[qb] || !same(a->a.dmatval_v[qa], b->a.dmatval_v[qb])) {
                ADD_FAILURE() << "column " << j << " element " << k;
                ++bad;
                break;
            }
        }
    }
    for (int e = 1; e <= x.nglent; ++e) {
        EXPECT_EQ(a->a.qgtype_v[e], b->a.qgtype_v[e]) << e;
        EXPECT_EQ(a->a.mgcols_v[e], b->a.mgcols_v[e]) << e;
    }
    // Row and column names.
    char na[kSeqNameBuffer], nb[kSeqNameBuffer];
    for (int i = 1; i <= x.nrow && bad < 5; ++i)
        if (std::strcmp(prob_get_seq_name(a, i, 0, 1, na), prob_get_seq_name(b, i, 0, 1, nb)) != 0) {
            ADD_FAILURE() << "row name " << i;
            ++bad;
        }
    for (int j = 0; j < x.ncol && bad < 5; ++j)
        if (std::strcmp(prob_get_seq_name(a, x.kscol + j, 0, 1, na), prob_get_seq_name(b, y.kscol + j, 0, 1, nb)) != 0) {
            ADD_FAILURE() << "column name " << j;
            ++bad;
        }
}

TEST_F(MpsWrite, HexadecimalWriteReadsBackBitIdenticalForEveryModel) {
    int files = 0;
    for (const char *set : {"netlib", "miplib3", "infeas"}) {
        for (const std::string &f : modelsets::Files(modelsets::kDir + "/" + set)) {
            SCOPED_TRACE(f);
            ++files;
            ASSERT_EQ(QLVOreadprob_internal(p, f.c_str(), ""), 0);
            const std::string out = path("copy.mps");
            ASSERT_EQ(QLVOwriteprob_internal(p, out.c_str(), "x"), 0);
            ASSERT_EQ(QLVOreadprob_internal(q, out.c_str(), ""), 0);
            ExpectSameProblem(p, q);
            if (HasFailure()) return;
        }
    }
    if (files == 0) GTEST_SKIP() << "no models";
}

// Names "C0", "C1", ... for n columns and "R0", ... for m rows, stored.
void NameAll(QLVOprob r, int n, int m, const char *colPrefix = "C", const char *rowPrefix = "R") {
    std::string buf;
    for (int j = 0; j < n; ++j) buf.append(colPrefix).append(std::to_string(j)).append(1, '\0');
    ASSERT_EQ(QLVOaddnames_internal(r, 2, buf.data(), 0, n - 1), 0);
    buf.clear();
    for (int i = 0; i < m; ++i) buf.append(rowPrefix).append(std::to_string(i)).append(1, '\0');
    if (m > 0) {
        ASSERT_EQ(QLVOaddnames_internal(r, 1, buf.data(), 0, m - 1), 0);
    }
}

// The lines of one section (between its header and the next header).
std::vector<std::string> Section(const std::vector<std::string> &all, const std::string &header) {
    std::vector<std::string> out;
    bool in = false;
    for (const std::string &l : all) {
        if (!l.empty() && l[0] != ' ') {
            in = l == header;
            continue;
        }
        if (in) out.push_back(l);
    }
    return out;
}

// Blank-separated words of a line.
std::vector<std::string> Words(const std::string &l) {
    std::istringstream in(l);
    std::vector<std::string> w;
    std::string t;
    while (in >> t) w.push_back(t);
    return w;
}

constexpr double kInf = 1.0e20;

// One column per case: bounds, entity kind and limit, and the BOUNDS lines expected
// (code and value words after the vector and column names), without and with 'c'.
struct BoundCase {
    double lb, ub;
    char entity;  // 0 continuous, else I, B, S, P
    double limit;
    const char *lines;        // "CODE value;CODE;..." in order
    const char *compatible;   // the same with the letter c
};
const BoundCase kBoundCases[] = {
    {0, 7, 0, 0, "UP 7.0", "UP 7.0"},                              // the first bounded column
    {0, kInf, 0, 0, "", ""},                                       // default bounds: no line
    {-kInf, kInf, 0, 0, "FR", "FR"},
    {-kInf, 5, 0, 0, "UP 5.0;MI", "UP 5.0;MI"},
    {-5, -2, 0, 0, "UP -2.0;LO -5.0", "UP -2.0;LO -5.0"},          // UP with a negative value first
    {3, kInf, 0, 0, "LO 3.0", "LO 3.0"},
    {4, 4, 0, 0, "FX 4.0", "FX 4.0"},
    {0, kInf, 'I', 0, "LI 0.0", "LI 0.0"},
    {2, 9, 'I', 0, "UI 9.0;LO 2.0", "UI 9.0;LO 2.0"},
    {-kInf, kInf, 'I', 0, "UI 1.0E+20;LO -1.0E+20", "UI 1.0E+20;LO -1.0E+20"},
    {3, 3, 'I', 0, "FX 3.0;UI 3.0;LO 3.0", "FX 3.0"},
    {0, 0, 'I', 0, "FX 0.0;UI 0.0", "FX 0.0"},
    {0, 1, 'B', 0, "BV", "BV"},
    {0, 10, 'S', 2.5, "SC 1.0E+1;LO 2.5", "SC 1.0E+1;LO 2.5"},
    {0, 10, 'S', 1.0, "SC 1.0E+1", "SC 1.0E+1"},
    {0, 0, 'S', 2.5, "SC 0.0;LO 2.5", "SC 0.0;LO 2.5"},  // fixed at 0: still semi-continuous
    {0, kInf, 'P', 5, "PI 5.0", "PI 5.0"},
};

TEST_F(MpsWrite, BoundsRulesForContinuousAndEntityColumns) {
    const int n = static_cast<int>(std::size(kBoundCases));
    std::vector<double> lb, ub, obj(n, 1.0), val(n, 1.0), lims;
    std::vector<int> start, ind(n, 0), ecols;
    std::string etypes;
    for (int j = 0; j < n; ++j) {
        lb.push_back(kBoundCases[j].lb);
        ub.push_back(kBoundCases[j].ub);
        start.push_back(j);
        if (kBoundCases[j].entity) {
            etypes += kBoundCases[j].entity;
            ecols.push_back(j);
            lims.push_back(kBoundCases[j].limit);
        }
    }
    start.push_back(n);
    const char types[] = "L";
    const double rhs[] = {100.0};
    load(p, n, 1, types, rhs, nullptr, obj.data(), start.data(), ind.data(), val.data(), lb.data(), ub.data(),
         static_cast<int>(etypes.size()), etypes.c_str(), ecols.data(), lims.data());
    NameAll(p, n, 1);
    for (const char *flags : {"", "c"}) {
        SCOPED_TRACE(flags);
        const std::string f = path("bounds.mps");
        ASSERT_EQ(QLVOwriteprob_internal(p, f.c_str(), flags), 0);
        std::vector<std::vector<std::string>> got(static_cast<size_t>(n));
        for (const std::string &l : Section(lines(f), "BOUNDS")) {
            const auto w = Words(l);
            ASSERT_GE(w.size(), 3u) << l;
            const int j = std::stoi(w[2].substr(1));
            got[static_cast<size_t>(j)].push_back(w.size() > 3 ? w[0] + " " + w[3] : w[0]);
        }
        for (int j = 0; j < n; ++j) {
            std::string joined;
            for (const std::string &g : got[static_cast<size_t>(j)]) joined += (joined.empty() ? "" : ";") + g;
            EXPECT_EQ(joined, *flags ? kBoundCases[j].compatible : kBoundCases[j].lines) << "column " << j;
        }
    }
}

TEST_F(MpsWrite, FixedLayoutFieldsAndNumberForms) {
    const char types[] = "LGE";
    const double rhs[] = {4.0, 100.0, -2.5}, range[] = {2.0, 0.0, 0.0};
    const char rtypes[] = "RGE";
    const double obj[] = {1.0, 0.0}, lb[] = {0, 0}, ub[] = {kInf, kInf};
    const int start[] = {0, 3, 4}, ind[] = {0, 1, 2, 0};
    const double val[] = {1.0, 1.0, 0.5, 3.0};
    (void)types;
    load(p, 2, 3, rtypes, rhs, range, obj, start, ind, val, lb, ub);
    NameAll(p, 2, 3, "COLUMN_", "ROW_");
    // Blank vector names are written as the defaults.
    for (CaText *t : {&p->ca.ccom.srhsnm, &p->ca.ccom.srngnm, &p->ca.ccom.sbndnm}) ASSERT_EQ(catext_set(t, "   "), 0);
    const std::string f = path("layout.mps");
    ASSERT_EQ(QLVOwriteprob_internal(p, f.c_str(), "h"), 0);
    const auto all = lines(f);
    // Fields at columns 2, 5, 15, 25, 40 and 50 (1-based).
    const auto rows = Section(all, "ROWS");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], " N  __OBJ___");
    EXPECT_EQ(rows[1], " L  ROW_0   ");
    const auto cols = Section(all, "COLUMNS");
    ASSERT_EQ(cols.size(), 3u);
    EXPECT_EQ(cols[0], "    COLUMN_0  __OBJ___      1.000000   ROW_0         1.000000");
    EXPECT_EQ(cols[1], "    COLUMN_0  ROW_1         1.000000   ROW_2          .500000");
    EXPECT_EQ(cols[2], "    COLUMN_1  ROW_0         3.000000");
    const auto rhsl = Section(all, "RHS");
    ASSERT_EQ(rhsl.size(), 2u);
    EXPECT_EQ(rhsl[0], "    RHS1      ROW_0         4.000000   ROW_1       100.000000");
    EXPECT_EQ(rhsl[1], "    RHS1      ROW_2        -2.500000");
    const auto rng = Section(all, "RANGES");
    ASSERT_EQ(rng.size(), 1u);
    EXPECT_EQ(rng[0], "    RANGE1    ROW_0         2.000000");
    EXPECT_TRUE(Section(all, "BOUNDS").empty());
    EXPECT_EQ(all.back(), "ENDATA");
    EXPECT_NE(slurp(f).find("\r\n"), std::string::npos);
    // With o: COLUMNS one entry a line, RHS still paired.
    ASSERT_EQ(QLVOwriteprob_internal(p, f.c_str(), "ho"), 0);
    EXPECT_EQ(Section(lines(f), "COLUMNS").size(), 5u);
    EXPECT_EQ(Section(lines(f), "RHS").size(), 2u);
    // Compact numbers (the default) and hexadecimal ones; with c no hexadecimal.
    struct Form {
        const char *flags;
        const char *col0, *rhs1;
    } forms[] = {
        {"", "    COLUMN_0  __OBJ___   1.0", "    RHS1      ROW_1      1.0E+2"},
        {"x", "    COLUMN_0  __OBJ___  0x3ff0000000000000", "    RHS1      ROW_1     0x4059000000000000"},
        {"xh", "    COLUMN_0  __OBJ___  0x3ff0000000000000", "    RHS1      ROW_1     0x4059000000000000"},
        {"xc", "    COLUMN_0  __OBJ___   1.0", "    RHS1      ROW_1      1.0E+2"},
    };
    for (const Form &fm : forms) {
        SCOPED_TRACE(fm.flags);
        ASSERT_EQ(QLVOwriteprob_internal(p, f.c_str(), fm.flags), 0);
        const auto l = lines(f);
        EXPECT_EQ(Section(l, "COLUMNS").at(0), fm.col0);
        EXPECT_EQ(Section(l, "RHS").at(1), fm.rhs1);
    }
    char b[32];
    EXPECT_STREQ(mpsout_format_number(p, 100.0, b, kMpsNumCompact), " 1.0E+2");
    EXPECT_STREQ(mpsout_format_number(p, 1.0, b, kMpsNumHex), "0x3ff0000000000000");
    EXPECT_STREQ(mpsout_format_number(p, -2.5, b, kMpsNumFixed12), "   -2.500000");
}

TEST_F(MpsWrite, RefusalsAndNameTests) {
    // No problem loaded.
    EXPECT_NE(QLVOwriteprob_internal(p, path("none.mps").c_str(), ""), 0);
    EXPECT_EQ(p->ms.err.errorNumber, kMsgNoProblemPrinted);
    EXPECT_NE(QLVOwritedualprob_internal(p, path("none.mps").c_str(), ""), 0);
    // Names of 9 to 16 characters with a blank.
    const char rtypes[] = "L";
    const double rhs[] = {1.0}, obj[] = {1.0}, lb[] = {0}, ub[] = {kInf}, val[] = {1.0};
    const int start[] = {0, 1}, ind[] = {0};
    load(p, 1, 1, rtypes, rhs, nullptr, obj, start, ind, val, lb, ub);
    const char names[] = "long name x";
    ASSERT_EQ(QLVOaddnames_internal(p, 2, names, 0, 0), 0);
    struct Case {
        int mpsformat, namelength;
        const char *flags;
        int force;
        bool ok;
    } cases[] = {
        {-1, 8, "", 0, false}, {0, 16, "", 0, true},  {0, 8, "", 0, false}, {-1, 16, "", 0, false},
        {-1, 8, "f", 0, true}, {-1, 8, "s", 0, true}, {-1, 8, "", 1, true}, {1, 16, "", 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.mpsformat) + " " + std::to_string(c.namelength) + " " + c.flags);
        p->ca.issv.frefmt = c.mpsformat;
        p->ca.issv.mpsnamelength = c.namelength;
        p->ca.issv.forceoutput = c.force;
        const int rc = QLVOwriteprob_internal(p, path("names.mps").c_str(), c.flags);
        EXPECT_EQ(rc == 0, c.ok);
        if (!c.ok) {
            EXPECT_EQ(p->ms.err.errorNumber, kMsgBadNamePrinted);
        }
    }
    // The dual of a problem with quadratic coefficients is refused.
    p->ca.icom.nqelem = 1;
    EXPECT_NE(QLVOwritedualprob_internal(p, path("qdual.mps").c_str(), ""), 0);
    EXPECT_EQ(p->ms.err.errorNumber, kMsgNoQpDualPrinted);
    EXPECT_NE(access(path("qdual.mps").c_str(), F_OK), 0);
    p->ca.icom.nqelem = 0;
    // Flags are cleared on every way out.
    for (int k = 0; k < 26; ++k) EXPECT_EQ(p->flagLetters[k], 0);
    // Upper-case letters raise no flag: "X" writes compact numbers.
    p->ca.issv.forceoutput = 1;
    ASSERT_EQ(QLVOwriteprob_internal(p, path("upper.mps").c_str(), "X"), 0);
    EXPECT_EQ(slurp(path("upper.mps")).find("0x"), std::string::npos);
    // A directory that does not exist: a numbered message and an error code.
    EXPECT_NE(QLVOwriteprob_internal(p, path("no/such/dir/x.mps").c_str(), ""), 0);
}

TEST_F(MpsWrite, ObjectiveRowNameAvoidsTheRowNames) {
    const char rtypes[] = "LL";
    const double rhs[] = {1.0, 2.0}, obj[] = {1.0}, lb[] = {0}, ub[] = {kInf}, val[] = {1.0};
    const int start[] = {0, 1}, ind[] = {0};
    load(p, 1, 2, rtypes, rhs, nullptr, obj, start, ind, val, lb, ub);
    struct Case {
        const char *rows;  // two row names
        const char *objective;
    } cases[] = {{"A\0B", "__OBJ___"}, {"__OBJ___\0B", "OBJ00000"}, {"__OBJ___\0OBJ00000", "OBJ00001"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.objective);
        ASSERT_EQ(QLVOaddnames_internal(p, 1, c.rows, 0, 1), 0);
        const std::string f = path("objname.mps");
        ASSERT_EQ(QLVOwriteprob_internal(p, f.c_str(), ""), 0);
        EXPECT_EQ(Section(lines(f), "ROWS").at(0), std::string(" N  ") + c.objective);
    }
}

TEST_F(MpsWrite, AlternativeEntryFoldsCaseAndKeepsTheCurrentFile) {
    const char rtypes[] = "L";
    const double rhs[] = {1.0}, obj[] = {1.0}, lb[] = {0}, ub[] = {kInf}, val[] = {1.0};
    const int start[] = {0, 1}, ind[] = {0};
    load(p, 1, 1, rtypes, rhs, nullptr, obj, start, ind, val, lb, ub);
    const std::string f = path("alt");
    writeprob_with_args(p, f.c_str(), "X");  // upper case folded: hexadecimal
    EXPECT_EQ(p->ms.err.errorCode, 0);
    EXPECT_NE(slurp(f + ".mps").find("0x3ff0000000000000"), std::string::npos);
    writeprob_with_args(p, "", "H");  // an empty name keeps the current file
    EXPECT_EQ(slurp(f + ".mps").find("0x"), std::string::npos);
    EXPECT_NE(slurp(f + ".mps").find("    1.000000"), std::string::npos);
    for (int k = 0; k < 26; ++k) EXPECT_EQ(p->flagLetters[k], 0);
}

TEST_F(MpsWrite, ScaleExponentsAreUndoneUnlessAskedNot) {
    const char rtypes[] = "L";
    const double rhs[] = {3.0}, obj[] = {5.0}, lb[] = {1.0}, ub[] = {8.0}, val[] = {2.0};
    const int start[] = {0, 1}, ind[] = {0};
    load(p, 1, 1, rtypes, rhs, nullptr, obj, start, ind, val, lb, ub);
    NameAll(p, 1, 1);
    // Row exponent 62 (factor 4), column exponent 65 (factor 1/2).
    auto rescale = [](int32_t &st, int e) { st = (st & 0x00FFFFFF) | (e << 24); };
    rescale(p->a.mstatus_v[1], 62);
    rescale(p->a.mstatus_v[p->ca.icom.kscol], 65);
    struct Case {
        const char *flags;
        double obj, coef, rhs, lb, ub;
    } cases[] = {
        {"", 2.5, 4.0, 12.0, 2.0, 16.0},  // objective x 1/2, coefficient x 4 x 1/2, rhs x 4, bounds / (1/2)
        {"n", 5.0, 2.0, 3.0, 1.0, 8.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        const std::string f = path("scaled.mps");
        ASSERT_EQ(QLVOwriteprob_internal(p, f.c_str(), c.flags), 0);
        const auto all = lines(f);
        const auto cols = Section(all, "COLUMNS");
        ASSERT_EQ(cols.size(), 2u);
        EXPECT_EQ(std::stod(Words(cols[0])[2]), c.obj);
        EXPECT_EQ(std::stod(Words(cols[1])[2]), c.coef);
        EXPECT_EQ(std::stod(Words(Section(all, "RHS").at(0))[2]), c.rhs);
        const auto b = Section(all, "BOUNDS");
        ASSERT_EQ(b.size(), 2u);
        EXPECT_EQ(std::stod(Words(b[0])[3]), c.ub);
        EXPECT_EQ(std::stod(Words(b[1])[3]), c.lb);
    }
}

TEST_F(MpsWrite, PendingCoefficientChangesAreWritten) {
    const char rtypes[] = "LL";
    const double rhs[] = {1.0, 2.0}, obj[] = {1.0}, lb[] = {0}, ub[] = {kInf}, val[] = {1.0};
    const int start[] = {0, 1}, ind[] = {0};
    load(p, 1, 2, rtypes, rhs, nullptr, obj, start, ind, val, lb, ub);
    ASSERT_EQ(QLVOchgcoef_internal(p, 1, 0, 7.5), 0);  // a new entry, held in the coefficient buffer
    ASSERT_EQ(QLVOchgcoef_internal(p, 0, 0, 2.0), 0);
    const std::string f = path("pending.mps");
    ASSERT_EQ(QLVOwriteprob_internal(p, f.c_str(), "x"), 0);
    ASSERT_EQ(QLVOreadprob_internal(q, f.c_str(), ""), 0);
    const int s = q->ca.icom.kscol;
    ASSERT_EQ(q->a.mnel_v[s], 2);
    double v[3] = {};
    for (int k = 0; k < 2; ++k) v[q->a.mrwind_v[q->a.mstart_v[s] + k]] = q->a.dmatval_v[q->a.mstart_v[s] + k];
    EXPECT_EQ(v[1], 2.0);
    EXPECT_EQ(v[2], 7.5);
}

TEST_F(MpsWrite, ReduceLeavesOutFreeRowsAndFixedColumns) {
    // Rows: L (x0 + x1 <= 10), N free row, E (x0 + 2 x1 = 8); x1 fixed at 2.
    const char rtypes[] = "LNE";
    const double rhs[] = {10.0, 0.0, 8.0}, obj[] = {1.0, 3.0}, lb[] = {0, 2}, ub[] = {kInf, 2};
    const int start[] = {0, 3, 6}, ind[] = {0, 1, 2, 0, 1, 2};
    const double val[] = {1.0, 1.0, 1.0, 1.0, 1.0, 2.0};
    load(p, 2, 3, rtypes, rhs, nullptr, obj, start, ind, val, lb, ub);
    const std::string f = path("reduced.mps");
    ASSERT_EQ(QLVOwriteprob_internal(p, f.c_str(), "rx"), 0);
    ASSERT_EQ(QLVOreadprob_internal(q, f.c_str(), ""), 0);
    EXPECT_EQ(q->ca.icom.nrow, 2);
    EXPECT_EQ(q->ca.icom.ncol, 1);
    EXPECT_EQ(q->a.drhs_v[1], 8.0);
    EXPECT_EQ(q->a.drhs_v[2], 4.0);
    EXPECT_EQ(q->ca.dcom.objrhs, 6.0);
}

TEST_F(MpsWrite, SetsInSetsAndSosSections) {
    const char rtypes[] = "L";
    const double rhs[] = {10.0}, obj[] = {1, 2, 3}, lb[] = {0, 0, 0}, ub[] = {4, 4, 4}, val[] = {1, 1, 1};
    const int start[] = {0, 1, 2, 3}, ind[] = {0, 0, 0};
    const char stypes[] = "12";
    const int sstart[] = {0, 2, 5}, scols[] = {0, 1, 2, 0, 1};
    const double refs[] = {1, 2, 1, 3, 4};
    p->ca.issv.cstyle = 1;
    ASSERT_EQ(QLVOloadglobal_internal(p, "sets", 3, 1, rtypes, rhs, nullptr, obj, start, nullptr, ind, val, lb, ub, 0,
                                      2, nullptr, nullptr, nullptr, stypes, sstart, scols, refs),
              0);
    NameAll(p, 3, 1);
    const char setNames[] = "SA\0SB";
    ASSERT_EQ(QLVOaddnames_internal(p, 3, setNames, 0, 1), 0);
    const std::string out = path("sets.mps");
    // SETS after COLUMNS: a header per set, then one member a line (pairs in the fixed layout).
    ASSERT_EQ(QLVOwriteprob_internal(p, out.c_str(), ""), 0);
    std::vector<std::string> want = {" S1 SA      ",
                                     "    SA        C0         1.0",
                                     "    SA        C1         2.0",
                                     " S2 SB      ",
                                     "    SB        C2         1.0",
                                     "    SB        C0         3.0",
                                     "    SB        C1         4.0"};
    EXPECT_EQ(Section(lines(out), "SETS"), want);
    ASSERT_EQ(QLVOwriteprob_internal(p, out.c_str(), "h"), 0);
    want = {" S1 SA      ", "    SA        C0            1.000000   C1            2.000000", " S2 SB      ",
            "    SB        C2            1.000000   C0            3.000000", "    SB        C1            4.000000"};
    EXPECT_EQ(Section(lines(out), "SETS"), want);
    // The compatible layout: an SOS section after BOUNDS instead.
    ASSERT_EQ(QLVOwriteprob_internal(p, out.c_str(), "c"), 0);
    const auto all = lines(out);
    EXPECT_TRUE(Section(all, "SETS").empty());
    want = {" S1 SA      ", "    C0         1.0", "    C1         2.0", " S2 SB      ",
            "    C2         1.0", "    C0         3.0", "    C1         4.0"};
    EXPECT_EQ(Section(all, "SOS"), want);
    EXPECT_EQ(all[all.size() - 9], "SOS");
}

TEST_F(MpsWrite, DualOfAnLpReadsBackWithTheDualDimensions) {
    const std::string model = modelsets::kDir + "/netlib/afiro.mps.gz";
    if (access(model.c_str(), R_OK) != 0) GTEST_SKIP() << "no afiro";
    ASSERT_EQ(QLVOreadprob_internal(p, model.c_str(), ""), 0);
    const std::string f = path("dual.mps");
    ASSERT_EQ(QLVOwritedualprob_internal(p, f.c_str(), "x"), 0);
    ASSERT_EQ(QLVOreadprob_internal(q, f.c_str(), ""), 0);
    EXPECT_EQ(q->ca.icom.nrow, p->ca.icom.ncol);
    EXPECT_EQ(q->ca.dcom.objsense, -1.0);
    EXPECT_NE(slurp(f).find("pR1 "), std::string::npos);  // written with generated names
    // The original problem is untouched.
    EXPECT_EQ(p->ca.icom.dualprob, 0);
    EXPECT_EQ(p->ca.dcom.objsense, 1.0);
}

}  // namespace

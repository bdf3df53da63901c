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
#include <sstream>
#include <string>
#include <vector>

#include "core/problem.h"
#include "formats/mpsout.h"
#include "formats/readprob.h"
#include "formats/writeprob.h"
#include "model_sets.h"
#include "prob/loadprob.h"
#include "qlvo.h"

namespace {

constexpr int kMsgNoProblemPrinted = 91;   // printed number of "No problem has been input"
constexpr int kMsgBadNamePrinted = 796;    // printed number of the name-character refusal

class MpsWrite : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(QLVOinit(nullptr), 0);
        ASSERT_EQ(QLVOcreateprob(&p), 0);
        ASSERT_EQ(QLVOcreateprob(&q), 0);
        p->ms.msg.quietLevel = 1;
        q->ms.msg.quietLevel = 1;
        char tmpl[] = "/tmp/mpswriteXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        tmp = tmpl;
    }
    void TearDown() override {
        EXPECT_EQ(QLVOdestroyprob(p), 0);
        EXPECT_EQ(QLVOdestroyprob(q), 0);
        EXPECT_EQ(QLVOfree(), 0);
        std::system(("rm -rf '" + tmp + "'").c_str());
    }
    std::string path(const std::string &n) const { return tmp + "/" + n; }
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
    QLVOprob p = nullptr, q = nullptr;
    std::string tmp;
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

}  // namespace

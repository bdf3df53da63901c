// The set-up after a load: the element estimate, tiny ranges made equalities,
// semi-continuous limits, binary marks, load-time defaults that respect what
// the user set, MIP objective starts by sense, duplicate entries, the column
// bound check, the statistics messages, and the triple sort.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/problem.h"
#include "formats/loadsetup.h"
#include "formats/readprob.h"
#include "model_sets.h"
#include "prob/loadprob.h"
#include "prob/probmatrix.h"
#include "qlvo.h"

namespace {

constexpr double kInf = 1.0e20;
constexpr int kIdBreadthFirst = 8082;
constexpr int kIdHeurFreq = 8155;
constexpr int kBoundConflictPrinted = 18;  // printed number of "Bound conflict for column %s : %g > %g"

class LoadSetup : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(QLVOinit(nullptr), 0);
        ASSERT_EQ(QLVOcreateprob(&p), 0);
        p->ms.msg.quietLevel = 1;
        p->ca.issv.cstyle = 1;
    }
    void TearDown() override {
        EXPECT_EQ(QLVOdestroyprob(p), 0);
        EXPECT_EQ(QLVOfree(), 0);
    }
    // Columns given as (row, value) lists.
    int load(const std::string &types, const std::vector<double> &rhs, const std::vector<double> &range,
             const std::vector<std::vector<std::pair<int, double>>> &cols, const std::vector<double> &lb,
             const std::vector<double> &ub, const std::string &etypes = "", const std::vector<int> &ecols = {},
             const std::vector<double> &lims = {}) {
        std::vector<int> start{0}, ind;
        std::vector<double> val, obj(cols.size(), 1.0);
        for (const auto &c : cols) {
            for (auto [r, v] : c) {
                ind.push_back(r);
                val.push_back(v);
            }
            start.push_back(static_cast<int>(ind.size()));
        }
        const int dummyI = 0;
        const double dummyD = 0;
        return QLVOloadglobal_internal(p, "t", static_cast<int>(cols.size()), static_cast<int>(types.size()),
                                       types.c_str(), rhs.data(), range.empty() ? nullptr : range.data(), obj.data(),
                                       start.data(), nullptr, ind.empty() ? &dummyI : ind.data(),
                                       val.empty() ? &dummyD : val.data(), lb.data(), ub.data(),
                                       static_cast<int>(etypes.size()), 0, etypes.c_str(), ecols.data(), lims.data(),
                                       nullptr, nullptr, nullptr, nullptr);
    }
    QLVOprob p = nullptr;
};

TEST_F(LoadSetup, ElementEstimate) {
    struct Case {
        int rows, cols, perCol;
        long long want;
    } cases[] = {
        {1000, 2000, -1, 5000},    // 5000 elements: 2 x 1000 x (5000 / 2001) + 1000
        {1000, 1, 1000, 512000},   // the formula passes the cap
        {10, 10, 0, 1000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.want);
        std::vector<std::vector<std::pair<int, double>>> cols(static_cast<size_t>(c.cols));
        for (int j = 0; j < c.cols; ++j) {
            const int n = c.perCol >= 0 ? c.perCol : (j < 1000 ? 3 : 2);
            for (int k = 0; k < n; ++k) cols[static_cast<size_t>(j)].push_back({(j + k) % c.rows, 1.0});
        }
        std::vector<double> lb(static_cast<size_t>(c.cols), 0.0), ub(static_cast<size_t>(c.cols), kInf);
        ASSERT_EQ(load(std::string(static_cast<size_t>(c.rows), 'L'), std::vector<double>(c.rows, 1.0), {}, cols, lb, ub),
                  0);
        EXPECT_EQ(p->ca.issv.nemax, c.want);
    }
}

TEST_F(LoadSetup, TinyRangesSemiContinuousAndDuplicates) {
    // Row 0: range 1e-12 (becomes E); row 1: range 3 (stays ranged); row 2: G.
    const std::vector<std::vector<std::pair<int, double>>> cols = {
        {{0, 1.0}, {1, 1.0}, {2, 2.0}, {2, 3.0}},  // a duplicate entry in row 2
        {{1, 1.0}},
        {{2, 1.0}},
    };
    ASSERT_EQ(load("RRG", {5.0, 6.0, 1.0}, {1e-12, 3.0, 0.0}, cols, {0, 2, 0}, {kInf, 10, 10}, "SS", {1, 2},
                   {5.0, 4.0}),
              0);
    const auto &ic = p->ca.icom;
    EXPECT_EQ(p->a.qrtype_v[1] & 0xF, 1);
    EXPECT_EQ(p->a.dub_v[1], 0.0);
    EXPECT_TRUE(p->a.mstatus_v[1] & 0x10);
    EXPECT_EQ(p->a.qrtype_v[2] & 0xF, 4);
    EXPECT_EQ(ic.nlgrow, 2);
    // Semi-continuous with bounds 2 and 10: lower bound 0, limit 2; with 0 and 10 nothing moves.
    const int c1 = ic.kscol + 1, c2 = ic.kscol + 2;
    EXPECT_EQ(p->a.dlb_v[c1], 0.0);
    EXPECT_EQ(p->a.dlim_v[1], 2.0);
    EXPECT_EQ(p->a.dlb_v[c2], 0.0);
    EXPECT_EQ(p->a.dlim_v[2], 4.0);
    EXPECT_EQ(p->a.orig137_v[2], 1);  // column-to-entity map
    EXPECT_EQ(p->a.orig137_v[3], 2);
    // The duplicate was added into the first entry of row 3.
    const int c0 = ic.kscol;
    ASSERT_EQ(p->a.mnel_v[c0], 3);
    double row3 = 0;
    for (int k = 0; k < 3; ++k)
        if (p->a.mrwind_v[p->a.mstart_v[c0] + k] == 3) row3 = p->a.dmatval_v[p->a.mstart_v[c0] + k];
    EXPECT_EQ(row3, 5.0);
    EXPECT_EQ(ic.nelem, 5);
    // Scale bytes, original and presolved sizes, the right-hand-side copy.
    for (int s = 1; s <= ic.nseq; ++s)
        if (s <= ic.nrow || s >= ic.kscol) {
            EXPECT_EQ(static_cast<uint32_t>(p->a.mstatus_v[s]) >> 24, 0x40u) << s;
        }
    EXPECT_EQ(ic.nrowo, 3);
    EXPECT_EQ(ic.nrowp, 3);
    EXPECT_EQ(ic.nelemo, 5);
    EXPECT_EQ(p->a.grow31_v[2], 6.0);
}

TEST_F(LoadSetup, DefaultsRespectUserSettingsAndSense) {
    ASSERT_EQ(QLVOsetintcontrol(p, kIdBreadthFirst, 5), 0);
    p->ca.dcom.objsense = -1.0;
    p->ca.issv.heurfreq = 7;
    ASSERT_EQ(load("L", {1.0}, {}, {{{0, 1.0}}}, {0}, {kInf}, "I", {0}, {0}), 0);
    EXPECT_EQ(p->ca.issv.breadthfirst, 5);
    EXPECT_EQ(p->ca.issv.heurfreq, -1);  // not set through the interface: the load-time default
    EXPECT_EQ(p->ca.issv.nrpass, 3);
    EXPECT_EQ(p->ca.dssv.cutoff, -1.0e40);
    EXPECT_EQ(p->ca.dcom.mipobjval, -1.0e40);
    EXPECT_EQ(p->ca.dcom.mipbestobjval, -1.0e40);
    ASSERT_EQ(QLVOsetintcontrol(p, kIdHeurFreq, 4), 0);
    p->ca.dcom.objsense = 1.0;
    ASSERT_EQ(load("L", {1.0}, {}, {{{0, 1.0}}}, {0}, {kInf}), 0);
    EXPECT_EQ(p->ca.issv.heurfreq, 4);
    EXPECT_EQ(p->ca.issv.breadthfirst, 5);
    EXPECT_EQ(p->ca.issv.nrpass, 2);
    EXPECT_EQ(p->ca.dcom.mipobjval, 1.0e40);
    EXPECT_EQ(p->ca.icom.istate, 1);
}

TEST_F(LoadSetup, IntegerMarkedBinaryBecomesBinaryEntity) {
    ASSERT_EQ(load("L", {1.0}, {}, {{{0, 1.0}}}, {0}, {2}, "I", {0}, {0}), 0);
    EXPECT_EQ(p->a.qgtype_v[1] & 0xF, 1);  // bounds 0 and 2: stays an integer
    p->a.mstatus_v[p->ca.icom.kscol] |= kKcbBinary;
    int errors = 0, result = 0;
    load_setup_problem(p, 1, 0, &errors, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(p->a.qgtype_v[1] & 0xF, 3);
}

TEST_F(LoadSetup, ColumnBoundConflictFailsTheLoad) {
    EXPECT_NE(load("L", {1.0}, {}, {{{0, 1.0}}, {{0, 1.0}}}, {5, 0}, {1, 1}), 0);
    EXPECT_NE(p->ca.icom.istate, 1);
    EXPECT_EQ(p->ca.icom.ncol, 0);  // a failed load leaves nothing loaded
    // The set-up on a loaded problem given two conflicts: both columns are examined.
    ASSERT_EQ(load("L", {1.0}, {}, {{{0, 1.0}}, {{0, 1.0}}}, {0, 0}, {1, 1}), 0);
    int errors = 0, result = 0;
    p->a.dlb_v[p->ca.icom.kscol] = 5;
    p->a.dlb_v[p->ca.icom.kscol + 1] = 3;
    load_setup_problem(p, 1, 0, &errors, &result);
    EXPECT_EQ(result, -1);
    result = 0;
    load_setup_problem(p, 0, 0, &errors, &result);
    EXPECT_EQ(result, 0);
}

TEST_F(LoadSetup, StatisticsMessagesPrint) {
    const std::string model = modelsets::kDir + "/miplib3/p0033.mps.gz";
    if (access(model.c_str(), R_OK) != 0) GTEST_SKIP() << "no p0033";
    char tmpl[] = "/tmp/loadsetupXXXXXX";
    const int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    close(fd);
    p->ms.msg.quietLevel = 0;
    ASSERT_EQ(QLVOsetlogfile(p, tmpl), 0);
    ASSERT_EQ(QLVOreadprob_internal(p, model.c_str(), ""), 0);
    ASSERT_EQ(QLVOsetlogfile(p, nullptr), 0);
    std::ifstream in(tmpl);
    std::stringstream s;
    s << in.rdbuf();
    unlink(tmpl);
    const std::string log = s.str();
    for (const char *want : {"Problem Statistics", "       16 (      0 spare) rows",
                             "       33 (      0 spare) structural columns", "non-zero elements",
                             "Global Statistics", "       33 entities        0 sets        0 set members"})
        EXPECT_NE(log.find(want), std::string::npos) << want << "\n" << log;
}

TEST(ShellSortTwoKeys, SortsByBothKeys) {
    int32_t k1[] = {2, 1, 1, 3, 1}, k2[] = {1, 5, 3, 0, 4};
    double v[] = {1.0, 2.0, 3.0, 4.0, 5.0};
    int n = 3;
    sort_ShellByTwoIntKeys(nullptr, k1, k2, v, &n);
    EXPECT_EQ(k1[0], 1);
    EXPECT_EQ(k2[0], 3);
    EXPECT_EQ(v[0], 3.0);
    EXPECT_EQ(k2[1], 5);
    EXPECT_EQ(v[1], 2.0);
    EXPECT_EQ(k1[2], 2);
    EXPECT_EQ(v[2], 1.0);
    EXPECT_EQ(k1[3], 3);  // past the count: untouched
    n = 5;
    sort_ShellByTwoIntKeys(nullptr, k1, k2, v, &n);
    for (int i = 1; i < 5; ++i) EXPECT_TRUE(k1[i - 1] < k1[i] || (k1[i - 1] == k1[i] && k2[i - 1] <= k2[i]));
}

}  // namespace

// Crash bases: the primal crash covers fixed rows (only those at CRASH 1 and
// 2) and leaves a basis of full size that is triangular (peels to nothing by row singletons); CRASH 0
// and a kept basis leave the status words alone; the dual crash lowers the sum
// of dual infeasibilities of the slack basis; netlib models reach their
// reference objectives from crash bases under every CRASH setting, and the
// settings that must not crash give the same iterations as no crash.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/problem.h"
#include "formats/model_sets.h"
#include "formats/readprob.h"
#include "library_problem_fixture.h"
#include "prob/loadprob.h"
#include "prob/probmatrix.h"
#include "simplex/crash.h"
#include "solve/lpsol.h"
#include "solve/optcon.h"

namespace {

const std::string kModels = QLVO_SHARED_DATA_DIR;
constexpr double kInf = 1e20;

class Crash : public LibraryProblem {
  protected:
    // min -x1 - 2 x2 + x3 - x4
    //   r1: x1 + x2 + x3        = 4
    //   r2: x1 - x2             >= -2
    //   r3:      2 x2 + x3      <= 6
    //   r4: x1           + x4   <= 5
    // 0 <= x1, x2; 0 <= x3 <= 10; x4 free.
    void load_small(double sense = 1.0) {
        const char types[] = {'E', 'G', 'L', 'L'};
        const double rhs[] = {4, -2, 6, 5};
        const double obj[] = {-1, -2, 1, -1};
        const int start[] = {0, 3, 6, 8, 9};
        const int rows[] = {0, 1, 3, 0, 1, 2, 0, 2, 3};
        const double vals[] = {1, 1, 1, 1, -1, 2, 1, 1, 1};
        const double lb[] = {0, 0, 0, -kInf}, ub[] = {kInf, kInf, 10, kInf};
        ASSERT_EQ(QLVOloadlp_internal(p, "small", 4, 4, types, rhs, nullptr, obj, start, nullptr, rows, vals, lb, ub),
                  0);
        p->ca.dcom.objsense = sense;
    }
    int basic_count() const {
        int n = 0;
        for (int32_t k = 1; k <= p->ca.icom.nseq; ++k)
            if ((k <= p->ca.icom.nrow || k >= p->ca.icom.kscol) && (p->a.mstatus_v[k] & kKcbBasic)) ++n;
        return n;
    }
    // Rows whose slack left the basis and the structurals that replaced them
    // must peel away by row singletons: the basis is triangular.
    bool triangular() const {
        const auto &ic = p->ca.icom;
        std::vector<int32_t> rows, cols;
        for (int32_t i = 1; i <= ic.nrow; ++i)
            if (!(p->a.mstatus_v[i] & kKcbBasic)) rows.push_back(i);
        for (int32_t j = ic.kscol; j <= ic.nseq; ++j)
            if (p->a.mstatus_v[j] & kKcbBasic) cols.push_back(j);
        if (rows.size() != cols.size()) return false;
        while (!rows.empty()) {
            bool peeled = false;
            for (size_t r = 0; r < rows.size() && !peeled; ++r) {
                int hits = 0;
                size_t at = 0;
                for (size_t c = 0; c < cols.size(); ++c)
                    for (int64_t q = p->a.mstart_v[cols[c]], e = q + p->a.mnel_v[cols[c]]; q < e; ++q)
                        if (p->a.mrwind_v[q] == rows[r] && p->a.dmatval_v[q] != 0.0) {
                            ++hits;
                            at = c;
                        }
                if (hits == 1) {
                    rows.erase(rows.begin() + static_cast<long>(r));
                    cols.erase(cols.begin() + static_cast<long>(at));
                    peeled = true;
                }
            }
            if (!peeled) return false;
        }
        return true;
    }
    // Sum of dual infeasibilities of the basis in the status words (dense
    // solve of B'y = c_B; minimisation form).
    double dual_infeasibility_sum() const {
        const auto &ic = p->ca.icom;
        const int n = ic.nrow;
        std::vector<int32_t> basic;
        for (int32_t k = 1; k <= ic.nseq; ++k)
            if ((k <= n || k >= ic.kscol) && (p->a.mstatus_v[k] & kKcbBasic)) basic.push_back(k);
        EXPECT_EQ(static_cast<int>(basic.size()), n);
        auto column = [&](int32_t k) {
            std::vector<double> a(static_cast<size_t>(n), 0.0);
            if (k <= n) a[static_cast<size_t>(k - 1)] = 1.0;
            else
                for (int64_t q = p->a.mstart_v[k], e = q + p->a.mnel_v[k]; q < e; ++q)
                    a[static_cast<size_t>(p->a.mrwind_v[q] - 1)] = p->a.dmatval_v[q];
            return a;
        };
        auto cost = [&](int32_t k) { return k <= n ? 0.0 : p->ca.dcom.objsense * p->a.dobj_v[k]; };
        // Rows of the system B'y = c_B: one per basic variable.
        std::vector<std::vector<double>> m;
        for (int32_t k : basic) {
            auto a = column(k);
            a.push_back(cost(k));
            m.push_back(a);
        }
        for (int c = 0; c < n; ++c) {
            int piv = c;
            for (int r = c + 1; r < n; ++r)
                if (std::fabs(m[r][c]) > std::fabs(m[piv][c])) piv = r;
            std::swap(m[c], m[piv]);
            EXPECT_GT(std::fabs(m[c][c]), 1e-12);
            for (int r = 0; r < n; ++r) {
                if (r == c || m[r][c] == 0.0) continue;
                const double f = m[r][c] / m[c][c];
                for (int k = c; k <= n; ++k) m[r][k] -= f * m[c][k];
            }
        }
        std::vector<double> y(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) y[i] = m[i][n] / m[i][i];
        double sum = 0.0;
        for (int32_t j = ic.kscol; j <= ic.nseq; ++j) {
            const int32_t st = p->a.mstatus_v[j];
            if (st & kKcbBasic) continue;
            double d = cost(j);
            for (int64_t q = p->a.mstart_v[j], e = q + p->a.mnel_v[j]; q < e; ++q)
                d -= p->a.dmatval_v[q] * y[static_cast<size_t>(p->a.mrwind_v[q] - 1)];
            const bool lo = st & kKcbHlb, up = st & kKcbHub;
            if (!lo && !up) sum += std::fabs(d);
            else if (lo && !up) sum += std::max(0.0, -d);
            else if (up && !lo) sum += std::max(0.0, d);
        }
        return sum;
    }
    void read_netlib(const std::string &m) {
        ASSERT_EQ(QLVOreadprob_internal(p, (kModels + "/netlib/" + m).c_str(), ""), 0) << m;
    }
};

TEST_F(Crash, PrimalCrashCoversTheFixedRowAndStaysTriangular) {
    // CRASH 1 and 2 replace the slack of the equality row only; from 3 on the
    // free column (first in merit) takes an inequality row as well.
    struct Case {
        int crash, minMade, maxMade;
        bool freeBasic;
    } cases[] = {{1, 1, 1, false}, {2, 1, 1, false}, {3, 2, 4, true}, {12, 2, 4, true}};
    for (const Case &c : cases) {
        load_small();
        const int made = kcrash_basis(p, c.crash, 0, p->ca.dssv.pcrash, p->ca.dssv.ztcr, 1.0, crash_arrays_of(p));
        EXPECT_GE(made, c.minMade) << c.crash;
        EXPECT_LE(made, c.maxMade) << c.crash;
        EXPECT_EQ(basic_count(), p->ca.icom.nrow) << c.crash;
        EXPECT_FALSE(p->a.mstatus_v[1] & kKcbBasic) << c.crash << ": the equality row's slack leaves";
        EXPECT_EQ((p->a.mstatus_v[p->ca.icom.kscol + 3] & kKcbBasic) != 0, c.freeBasic) << c.crash;
        EXPECT_TRUE(triangular()) << c.crash;
        EXPECT_FALSE(p->ca.icom.probstatus & kStFactorOk);
    }
}

TEST_F(Crash, NoCrashOrAKeptBasisLeavesTheStatusWordsAlone) {
    load_small();
    const std::vector<int32_t> before(p->a.mstatus_v + 1, p->a.mstatus_v + p->ca.icom.nseq + 1);
    struct Case {
        int crash, keepbasis;
    } cases[] = {{0, 0}, {2, 1}, {0, 1}};
    for (const Case &c : cases) {
        EXPECT_EQ(kcrash_basis(p, c.crash, c.keepbasis, 0.3, 0.995, 1.0, crash_arrays_of(p)), 0);
        EXPECT_EQ(std::vector<int32_t>(p->a.mstatus_v + 1, p->a.mstatus_v + p->ca.icom.nseq + 1), before)
            << c.crash << " " << c.keepbasis;
    }
}

TEST_F(Crash, DualCrashLowersTheDualInfeasibilityOfTheSlackBasis) {
    load_small();
    const double slack = dual_infeasibility_sum();
    ASSERT_GT(slack, 0.0);
    const int made = dcrash_basis(p);
    EXPECT_GE(made, 1);
    EXPECT_EQ(basic_count(), p->ca.icom.nrow);
    EXPECT_TRUE(triangular());
    EXPECT_LT(dual_infeasibility_sum(), slack);
}

TEST_F(Crash, DualCrashOfADualFeasibleSlackBasisChangesNothing) {
    // Nonnegative costs on columns bounded below: the slack basis is dual feasible.
    const char types[] = {'G', 'L'};
    const double rhs[] = {1, 4}, obj[] = {1, 2};
    const int start[] = {0, 2, 4};
    const int rows[] = {0, 1, 0, 1};
    const double vals[] = {1, 1, 1, 3};
    const double lb[] = {0, 0}, ub[] = {kInf, kInf};
    ASSERT_EQ(QLVOloadlp_internal(p, "feasible", 2, 2, types, rhs, nullptr, obj, start, nullptr, rows, vals, lb, ub), 0);
    const std::vector<int32_t> before(p->a.mstatus_v + 1, p->a.mstatus_v + p->ca.icom.nseq + 1);
    EXPECT_EQ(dcrash_basis(p), 0);
    EXPECT_EQ(std::vector<int32_t>(p->a.mstatus_v + 1, p->a.mstatus_v + p->ca.icom.nseq + 1), before);
}

TEST_F(Crash, NetlibModelsReachTheirReferencesFromCrashBases) {
    const auto ref = modelsets::References("netlib");
    struct Setting {
        const char *flags;
        int crash;
    } settings[] = {{"p", 1}, {"p", 2}, {"p", 3}, {"p", 13}, {"d", 2}, {"d", 12}};
    const char *models[] = {"afiro", "sc50a", "adlittle", "blend", "boeing2", "kb2", "recipe", "share2b", "scagr7",
                            "stocfor1", "beaconfd", "israel"};
    for (const Setting &s : settings)
        for (const char *m : models) {
            read_netlib(m);
            p->ca.issv.crash = s.crash;
            ASSERT_EQ(QLVOlpoptimize_internal(p, s.flags), 0) << m;
            EXPECT_EQ(p->ca.icom.lpstatus, kLpOptimal) << m << " " << s.flags << s.crash;
            const double want = ref.at(m);
            EXPECT_LE(std::fabs(p->ca.dcom.lpobjval - want), 1e-7 * std::max(1.0, std::fabs(want)))
                << m << " " << s.flags << s.crash;
        }
}

TEST_F(Crash, SettingsWithoutACrashSolveLikeNoCrash) {
    // A kept basis stops either crash; the dual crash needs CRASH 2 or more.
    struct Case {
        const char *flags;
        int crash, keepbasis;
    } cases[] = {{"p", 2, 1}, {"d", 2, 1}, {"d", 1, 0}};
    for (const Case &c : cases) {
        read_netlib("adlittle");
        p->ca.issv.crash = 0;
        ASSERT_EQ(QLVOlpoptimize_internal(p, c.flags), 0);
        const int plain = p->ca.icom.itcnt;
        read_netlib("adlittle");
        p->ca.issv.crash = c.crash;
        p->ca.issv.keepbasis = c.keepbasis;
        ASSERT_EQ(QLVOlpoptimize_internal(p, c.flags), 0);
        EXPECT_EQ(p->ca.icom.itcnt, plain) << c.flags << c.crash << " " << c.keepbasis;
        EXPECT_EQ(p->ca.icom.lpstatus, kLpOptimal);
    }
    // And a primal crash does change the path.
    read_netlib("adlittle");
    p->ca.issv.crash = 0;
    ASSERT_EQ(QLVOlpoptimize_internal(p, "p"), 0);
    const int plain = p->ca.icom.itcnt;
    read_netlib("adlittle");
    p->ca.issv.crash = 2;
    ASSERT_EQ(QLVOlpoptimize_internal(p, "p"), 0);
    EXPECT_NE(p->ca.icom.itcnt, plain);
}

}  // namespace

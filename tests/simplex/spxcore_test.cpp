// The simplex core share on a real problem: work-vector kernels, the factor
// entry points (B x = a after FTRAN, y B = c after BTRAN), the pivot
// bookkeeping (bound flips, rejections and their release), the basis-header
// repair, the basic solution and its infeasibility marks, and the pricing
// filters.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/problem.h"
#include "formats/readprob.h"
#include "qlvo.h"
#include "simplex/pricefilter.h"
#include "simplex/simplex_work.h"
#include "simplex/spxcore.h"

namespace {

const std::string kModels = QLVO_SHARED_DATA_DIR;

// afiro bound to its simplex record with a slack basis.
class Afiro : public ::testing::Test {
   protected:
    QLVOprob p = nullptr;
    SimplexWork *w = nullptr;
    void SetUp() override {
        ASSERT_EQ(QLVOinit(nullptr), 0);
        ASSERT_EQ(QLVOcreateprob(&p), 0);
        ASSERT_EQ(QLVOreadprob_internal(p, (kModels + "/netlib/afiro.mps.gz").c_str(), ""), 0);
        ASSERT_EQ(simplex_work_bind(p), 0);
        w = simplex_work(p);
        simplex_slack_basis(p);
    }
    void TearDown() override {
        simplex_work_release(p);
        QLVOdestroyprob(p);
        QLVOfree();
    }
    // Column of sequence j as a dense vector by row.
    std::vector<double> Column(int32_t j) const {
        std::vector<double> a(static_cast<size_t>(w->nrow) + 1, 0.0);
        if (j <= w->nrow) {
            a[j] = 1.0;
        } else {
            for (int64_t k = w->col_start[j], e = k + w->col_count[j]; k < e; ++k) a[w->row_index[k]] = w->value[k];
        }
        return a;
    }
    // Puts the first m columns into the basis in place of the slacks of their
    // first rows where that keeps the header a permutation.
    void MixedBasis(int m) {
        int placed = 0;
        for (int32_t j = w->kscol; j <= w->nseq && placed < m; ++j) {
            const int32_t r = w->row_index[w->col_start[j]];
            if (w->basis_header[r] != r) continue;
            w->mckey[r] &= ~kVsBasic;
            w->mckey[j] = (w->mckey[j] & ~(kVsAtUpper | kVsAtValue)) | kVsBasic;
            w->basis_header[r] = j;
            ++placed;
        }
    }
};

TEST_F(Afiro, LoadersAndClearing) {
    std::vector<double> v(static_cast<size_t>(w->nrow) + 1, 0.0);
    std::vector<int32_t> list(static_cast<size_t>(w->nrow) + 2, 0);
    int32_t count = 0, mode = kWvZero;
    // A slack: one entry 1.0 in its own row.
    int32_t j = 3;
    simplex_load_column(p, &j, v.data(), list.data(), &count, &mode);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(mode, kWvIndexed);
    EXPECT_EQ(list[1], 3);
    EXPECT_EQ(v[3], 1.0);
    // A structural: its entries in stored order.
    j = w->kscol;
    simplex_load_column(p, &j, v.data(), list.data(), &count, &mode);
    EXPECT_EQ(count, w->col_count[j]);
    int nonzero = 0;
    for (double x : v) nonzero += x != 0.0;
    EXPECT_EQ(nonzero, count);  // the slack's entry went with the clearing
    for (int32_t t = 1; t <= count; ++t) EXPECT_EQ(v[list[t]], w->value[w->col_start[j] + t - 1]);
    simplex_clear_vector(p, v.data(), list.data(), &count, &mode);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(mode, kWvZero);
    for (double x : v) EXPECT_EQ(x, 0.0);
    // The negated loader on y.
    j = 5;
    simplex_load_column_negated(p, &j);
    EXPECT_EQ(w->lu.istaty, kWvIndexed);
    EXPECT_EQ(w->lu.nspare, 1);
    EXPECT_EQ(w->y[5], -1.0);
    simplex_clear_work_vector(p);
    EXPECT_EQ(w->y[5], 0.0);
}

TEST_F(Afiro, FtranAndBtranSolveWithTheBasis) {
    MixedBasis(12);
    basis_invert(p);
    ASSERT_EQ(w->lu.error_code, 0);
    const int32_t n = w->nrow;
    // FTRAN: B x = a for a structural's column.
    const int32_t j = w->nseq;
    std::vector<double> a = Column(j), x = a;
    basis_ftran_dense(p, x.data(), 0, 0, nullptr);
    std::vector<double> r = a;
    for (int32_t i = 1; i <= n; ++i) {
        const std::vector<double> b = Column(w->basis_header[i]);
        for (int32_t k = 1; k <= n; ++k) r[k] -= b[k] * x[i];
    }
    for (int32_t k = 1; k <= n; ++k) EXPECT_NEAR(r[k], 0.0, 1e-12) << "row " << k;
    // BTRAN: y^T B = c^T for c = 1, 2, ... by position.
    std::vector<double> c(static_cast<size_t>(n) + 1), y(static_cast<size_t>(n) + 1);
    for (int32_t i = 1; i <= n; ++i) y[i] = c[i] = i;
    basis_btran_dense(p, y.data(), 0);
    for (int32_t i = 1; i <= n; ++i) {
        const std::vector<double> b = Column(w->basis_header[i]);
        double s = 0.0;
        for (int32_t k = 1; k <= n; ++k) s += y[k] * b[k];
        EXPECT_NEAR(s, c[i], 1e-10) << "position " << i;
    }
}

TEST_F(Afiro, BasicSolutionSatisfiesTheRows) {
    MixedBasis(8);
    basis_invert(p);
    simplex_recompute_primal(p);
    // A x + s = b over all sequences.
    std::vector<double> val(static_cast<size_t>(w->nseq) + 1, 0.0);
    for (int32_t j = w->kscol; j <= w->nseq; ++j)
        if (!(w->mckey[j] & kVsBasic)) val[j] = (w->mckey[j] & kVsAtUpper) ? w->dbdme[j] : w->dlbme[j];
    for (int32_t i = 1; i <= w->nrow; ++i) val[w->basis_header[i]] = w->basic_values[i];
    std::vector<double> lhs(static_cast<size_t>(w->nrow) + 1, 0.0);
    for (int32_t i = 1; i <= w->nrow; ++i) lhs[i] = val[i];
    for (int32_t j = w->kscol; j <= w->nseq; ++j)
        for (int64_t k = w->col_start[j], e = k + w->col_count[j]; k < e; ++k) lhs[w->row_index[k]] += w->value[k] * val[j];
    for (int32_t i = 1; i <= w->nrow; ++i) EXPECT_NEAR(lhs[i], w->rhs[i], 1e-9) << "row " << i;
    // Marks agree with the bounds.
    simplex_mark_primal_infeasibilities(p);
    int marked = 0;
    for (int32_t i = 1; i <= w->nrow; ++i) marked += (w->mrkey[i] & (kRkAboveUpper | kRkBelowLower)) != 0;
    EXPECT_EQ(marked, p->ca.icom.ninf);
}

TEST_F(Afiro, WindowRepairOnAFreshStart) {
    basis_invert(p);
    simplex_recompute_primal(p);
    auto &ic = p->ca.icom;
    ic.indual = 0;
    ic.itcnt = 0;
    ic.ipminv = -1;
    // Two slacks with lower bound 0: one inside the window (10 x ZTOLZS), one far below.
    std::vector<int32_t> rows;
    for (int32_t i = 1; i <= w->nrow && rows.size() < 2; ++i)
        if ((w->mckey[i] & kVsHlb) && w->dlbme[i] == 0.0 && !(w->mckey[i] & kVsFixed)) rows.push_back(i);
    ASSERT_EQ(rows.size(), 2u);
    const double window = 10.0 * p->ca.dssv.ztolzs;
    const int32_t a = rows[0], b = rows[1];
    // Baseline: the slack basis's own infeasibilities, a and b feasible.
    w->basic_values[a] = w->basic_values[b] = 0.0;
    simplex_mark_primal_infeasibilities(p);
    const int32_t baseCount = ic.ninf;
    const double baseSum = p->ca.dcom.sumprimalinf;
    ic.ipminv = -1;
    w->basic_values[a] = -0.5 * window;
    w->basic_values[b] = -1.0;
    const double rhsA = w->rhs[a];
    simplex_mark_primal_infeasibilities(p);
    EXPECT_EQ(w->basic_values[a], 0.0);
    EXPECT_EQ(w->rhs[a], rhsA + 0.5 * window);
    EXPECT_FALSE(w->mrkey[a] & (kRkAboveUpper | kRkBelowLower));
    EXPECT_TRUE(w->mrkey[b] & kRkBelowLower);
    EXPECT_EQ(ic.ninf, baseCount + 1);
    EXPECT_DOUBLE_EQ(p->ca.dcom.sumprimalinf, baseSum + 1.0);
    EXPECT_GT(ic.ishift, 0);
}

TEST_F(Afiro, ShiftByBoundsSkipsZeroLowerBounds) {
    // Slack basis, every column at lower bound 0: y keeps the rhs and dobjbd is 0.
    bool allZero = true;
    for (int32_t j = w->kscol; j <= w->nseq; ++j) allZero = allZero && w->dlbme[j] == 0.0 && !(w->mckey[j] & kVsAtUpper);
    ASSERT_TRUE(allZero);
    for (int32_t i = 1; i <= w->nrow; ++i) w->y[i] = w->rhs[i];
    lp_shift_rhs_by_bounds(p);
    for (int32_t i = 1; i <= w->nrow; ++i) EXPECT_EQ(w->y[i], w->rhs[i]);
    EXPECT_EQ(p->ca.dcom.dobjbd, 0.0);
    // A column moved to a bound of 2 subtracts twice its column.
    const int32_t j = w->kscol;
    w->mckey[j] |= kVsAtValue;
    w->nonbasic_values[j] = 2.0;
    lp_shift_rhs_by_bounds(p);
    for (int64_t k = w->col_start[j], e = k + w->col_count[j]; k < e; ++k)
        EXPECT_EQ(w->y[w->row_index[k]], w->rhs[w->row_index[k]] - 4.0 * w->value[k] + 2.0 * w->value[k]);
}

TEST_F(Afiro, PivotBookkeeping) {
    auto &ic = p->ca.icom;
    const int32_t j = w->kscol + 1;
    const int32_t before = w->mckey[j];
    // A bound flip toggles at-upper and counts an iteration.
    ic.irowp = -1;
    ic.jcolp = j;
    ic.ifpiv = 0;
    const int64_t it = ic.itcnt;
    simplex_apply_pivot(p);
    EXPECT_EQ(w->mckey[j] ^ before, kVsAtUpper);
    EXPECT_EQ(ic.itcnt, it + 1);
    // A rejection marks the candidate; release clears it once the pause is over.
    ic.ifpiv = kPivReject;
    simplex_apply_pivot(p);
    EXPECT_TRUE(w->mckey[j] & kVsRejected);
    EXPECT_EQ(ic.ifsndj, 1);
    w->ps.reject_pause = 1;
    simplex_release_rejected(p);
    EXPECT_TRUE(w->mckey[j] & kVsRejected);
    simplex_release_rejected(p);
    EXPECT_FALSE(w->mckey[j] & kVsRejected);
    EXPECT_EQ(ic.ifsndj, 0);
}

TEST_F(Afiro, RepairBasisHeader) {
    // Two surplus basic columns and the header cleared: slacks keep their rows,
    // columns fill free positions, the surplus goes nonbasic.
    w->mckey[w->kscol] |= kVsBasic;
    w->mckey[w->kscol + 1] |= kVsBasic;
    const int repairs = simplex_repair_basis_header(p);
    EXPECT_EQ(repairs, 2);
    int basic = 0;
    for (int32_t s = 1; s <= w->nseq; ++s) basic += (w->mckey[s] & kVsBasic) != 0;
    EXPECT_EQ(basic, w->nrow);
    for (int32_t i = 1; i <= w->nrow; ++i) EXPECT_EQ(w->basis_header[i], i);
    // A slack made nonbasic leaves a position that a slack fills again.
    w->mckey[4] &= ~kVsBasic;
    EXPECT_EQ(simplex_repair_basis_header(p), 1);
    EXPECT_TRUE(w->mckey[4] & kVsBasic);
}

struct FilterCase {
    double value;
    bool listed;
    bool kept;  // value unchanged
};

TEST_F(Afiro, PricingFilters) {
    const double t = 1e-9;
    // Entries against the threshold on the upper words.
    const FilterCase cases[] = {
        {0.0, false, true},     {1e-320, false, true}, {5e-10, false, false}, {-5e-10, false, false},
        {2e-9, true, true},     {-3.0, true, true},    {t * (1 - 1e-12), true, true},
    };
    const int32_t m = static_cast<int32_t>(sizeof cases / sizeof cases[0]);
    ASSERT_LE(m, w->nrow);
    for (int32_t i = 1; i <= w->nrow; ++i) w->y[i] = 0.0;
    for (int32_t i = 1; i <= m; ++i) w->y[i] = cases[i - 1].value;
    kern_pricing_filter_list(p, &t);
    std::vector<bool> listed(static_cast<size_t>(w->nrow) + 1, false);
    for (int32_t k = 1; k <= w->lu.nspare; ++k) listed[w->mspare[k]] = true;
    for (int32_t i = 1; i <= m; ++i) {
        EXPECT_EQ(listed[i], cases[i - 1].listed) << "case " << i;
        if (cases[i - 1].kept) EXPECT_EQ(w->y[i], cases[i - 1].value) << "case " << i;
        else EXPECT_EQ(w->y[i], 0.0) << "case " << i;
    }
    EXPECT_EQ(w->lu.istaty, kWvIndexed);
    // The dense filter with threshold 0 lists every row.
    std::vector<double> v(static_cast<size_t>(w->nrow) + 1, 0.0);
    std::vector<int32_t> list(static_cast<size_t>(w->nrow) + 2, 0);
    int32_t count = -1, mode = kWvDense;
    const double zero = 0.0;
    kern_pricing_filter_dense(p, &zero, v.data(), list.data(), &count, &mode);
    EXPECT_EQ(count, w->nrow);
    EXPECT_EQ(mode, kWvIndexed);
}

}  // namespace

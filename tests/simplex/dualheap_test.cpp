// The dual's infeasibility heap: the build keeps the heap order and lists
// exactly the infeasible positions; sets and removals against a reference
// map; the row choice on an empty heap; the choice pops feasible roots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <vector>
#include <string>

#include "core/problem.h"
#include "formats/readprob.h"
#include "qlvo.h"
#include "simplex/dualchuzr.h"
#include "simplex/dualinit.h"
#include "simplex/dualpami.h"
#include "simplex/simplex_work.h"
#include "simplex/spxcore.h"

namespace {

const std::string kModels = QLVO_SHARED_DATA_DIR;

class Heap : public ::testing::Test {
   protected:
    QLVOprob p = nullptr;
    SimplexWork *w = nullptr;
    DualCommon *d = nullptr;
    void SetUp() override {
        ASSERT_EQ(QLVOinit(nullptr), 0);
        ASSERT_EQ(QLVOcreateprob(&p), 0);
        ASSERT_EQ(QLVOreadprob_internal(p, (kModels + "/netlib/sc50a.mps.gz").c_str(), ""), 0);
        ASSERT_EQ(simplex_work_bind(p), 0);
        w = simplex_work(p);
        simplex_slack_basis(p);
        ASSERT_EQ(dual_setup(p, 1), 0);
        d = w->dual;
    }
    void TearDown() override {
        simplex_work_release(p);
        QLVOdestroyprob(p);
        QLVOfree();
    }
    void ExpectOrdered() {
        const int32_t n = p->ca.icom.nheapd;
        for (int32_t k = 2; k <= n; ++k) EXPECT_GE(d->infeas_heap_key[k >> 1], d->infeas_heap_key[k]) << "at " << k;
        for (int32_t k = 1; k <= n; ++k) EXPECT_EQ(d->infeas_heap_pos[d->infeas_heap[k]], k);
    }
};

TEST_F(Heap, EmptyHeapChoosesNothing) {
    for (int32_t i = 1; i <= w->nrow; ++i) w->basic_values[i] = 0.0;  // slacks at 0: feasible
    infeas_heap_build(p);
    EXPECT_EQ(p->ca.icom.nheapd, 0);
    dual_choose_row(p);
    EXPECT_EQ(p->ca.icom.irowp, 0);
}

TEST_F(Heap, BuildListsTheInfeasiblePositions) {
    // Slacks of L rows (>= 0) pushed below zero by i, others feasible.
    int expected = 0;
    for (int32_t i = 1; i <= w->nrow; ++i) {
        const bool hasLower = (w->mckey[i] & kVsHlb) && w->dlbme[i] == 0.0;
        w->basic_values[i] = hasLower && i % 3 == 0 ? -static_cast<double>(i) : 0.0;
        expected += hasLower && i % 3 == 0;
        w->dual_weights[i] = 1.0;
    }
    infeas_heap_build(p);
    EXPECT_EQ(p->ca.icom.nheapd, expected);
    ExpectOrdered();
    // The root is the largest infeasibility.
    dual_choose_row(p);
    int32_t best = 0;
    for (int32_t i = 1; i <= w->nrow; ++i)
        if (w->basic_values[i] < 0 && (best == 0 || w->basic_values[i] < w->basic_values[best])) best = i;
    EXPECT_EQ(p->ca.icom.irowp, best);
    EXPECT_EQ(p->ca.icom.ifouub, 0);
    // A root made feasible is popped by the choice.
    w->basic_values[best] = 0.0;
    dual_choose_row(p);
    EXPECT_NE(p->ca.icom.irowp, best);
    EXPECT_EQ(p->ca.icom.nheapd, expected - 1);
}

TEST_F(Heap, SetsAndRemovalsAgainstAReference) {
    for (int32_t i = 1; i <= w->nrow; ++i) w->basic_values[i] = 0.0;
    infeas_heap_build(p);
    std::mt19937 rng(7);
    std::map<int32_t, double> ref;
    for (int step = 0; step < 2000; ++step) {
        const int32_t row = 1 + static_cast<int32_t>(rng() % static_cast<uint32_t>(w->nrow));
        const double key = static_cast<double>(rng() % 50);  // ties on purpose
        const int32_t at = d->infeas_heap_pos[row];
        if (rng() % 3 == 0) {
            if (at) infeas_heap_remove(p, at, nullptr);
            ref.erase(row);
        } else if (at) {
            infeas_heap_set(p, at, key, row, nullptr);
            ref[row] = key;
        } else {
            p->ca.icom.nheapd += 1;
            infeas_heap_set(p, p->ca.icom.nheapd, key, row, nullptr);
            ref[row] = key;
        }
        ASSERT_EQ(p->ca.icom.nheapd, static_cast<int32_t>(ref.size()));
    }
    ExpectOrdered();
    double top = -1.0;
    for (auto &e : ref) top = std::max(top, e.second);
    if (!ref.empty()) {
        EXPECT_EQ(d->infeas_heap_key[1], top);
    }
    for (auto &e : ref) EXPECT_EQ(d->infeas_heap_key[d->infeas_heap_pos[e.first]], e.second);
}

// Rows of the L type pushed below zero: the slacks of every third such row
// with the same infeasibility (equal keys), or with infeasibility i.
std::vector<int32_t> MakeInfeasible(SimplexWork *w, bool equal) {
    std::vector<int32_t> rows;
    for (int32_t i = 1; i <= w->nrow; ++i) {
        const bool hasLower = (w->mckey[i] & kVsHlb) && w->dlbme[i] == 0.0;
        w->basic_values[i] = 0.0;
        w->dual_weights[i] = 1.0;
        if (hasLower && i % 3 == 0) {
            w->basic_values[i] = equal ? -1.0 : -static_cast<double>(i);
            rows.push_back(i);
        }
    }
    return rows;
}

TEST_F(Heap, DeferredLeavingVariableIsTriedFirst) {
    const std::vector<int32_t> rows = MakeInfeasible(w, false);
    ASSERT_GE(rows.size(), 3u);
    struct Case {
        int32_t row;      // row whose basic variable is deferred
        bool feasible;    // made feasible before the choice
        int32_t chosen;   // expected choice (0: the heap's root)
    };
    const Case cases[] = {{rows[0], false, rows[0]}, {rows[0], true, 0}};
    for (const Case &c : cases) {
        MakeInfeasible(w, false);
        if (c.feasible) w->basic_values[c.row] = 0.0;
        infeas_heap_build(p);
        d->deferredLeave = w->basis_header[c.row];
        dual_choose_row(p);
        EXPECT_EQ(d->deferredLeave, 0);
        const int32_t want = c.chosen ? c.chosen : d->infeas_heap[1];
        EXPECT_EQ(p->ca.icom.irowp, want);
        EXPECT_EQ(p->ca.icom.jout, w->basis_header[want]);
    }
}

TEST_F(Heap, TieBreakDrawsAmongNearlyEqualRows) {
    struct Case {
        bool equal;        // equal keys, or keys far apart
        double threshold;  // DUALTIEBREAKTHRESHOLD
        bool several;      // more than one row is drawn over the runs
    };
    const Case cases[] = {{true, 0.9, true}, {false, 0.999999, false}};
    p->ca.icom.usedualtiebreak = 1;
    for (const Case &c : cases) {
        p->ca.dssv.dualtiebreakthreshold = c.threshold;
        const std::vector<int32_t> rows = MakeInfeasible(w, c.equal);
        infeas_heap_build(p);
        std::set<int32_t> drawn;
        std::vector<int32_t> sequence;
        rand_seed(&d->tieRand, 11);
        for (int k = 0; k < 50; ++k) {
            dual_choose_row(p);
            const int32_t r = p->ca.icom.irowp;
            ASSERT_NE(std::find(rows.begin(), rows.end(), r), rows.end()) << r;
            drawn.insert(r);
            sequence.push_back(r);
        }
        EXPECT_EQ(drawn.size() > 1, c.several);
        // The same seed draws the same rows.
        rand_seed(&d->tieRand, 11);
        for (int k = 0; k < 50; ++k) {
            dual_choose_row(p);
            EXPECT_EQ(p->ca.icom.irowp, sequence[k]);
        }
    }
    p->ca.icom.usedualtiebreak = 0;
}

TEST_F(Heap, PivotRowAgreesWithTheProductWhateverTheMethod) {
    // rho with a share of the rows nonzero; nelem_rwr steers the row-wise
    // methods (small: dense scatter, large: sparse scatter); above 90% of
    // the rows the products are column-wise.
    struct Case {
        double share;
        int64_t nelemRwr;
    };
    const int64_t huge = int64_t{1} << 40;
    const Case cases[] = {{0.05, huge}, {0.05, 1}, {0.6, huge}, {0.6, 1}, {0.95, huge}};
    std::mt19937 rng(3);
    for (const Case &c : cases) {
        p->ca.icom.nelem_rwr = c.nelemRwr;
        DualVector &rho = d->rowVec;
        dual_vector_clear(p, &rho);
        const int32_t want = std::max<int32_t>(1, static_cast<int32_t>(c.share * w->nrow + 0.5));
        std::vector<int32_t> rows(static_cast<size_t>(w->nrow));
        for (int32_t i = 0; i < w->nrow; ++i) rows[i] = i + 1;
        std::shuffle(rows.begin(), rows.end(), rng);
        for (int32_t k = 0; k < want; ++k) {
            rho.val[rows[k]] = 1.0 + static_cast<double>(rng() % 7);
            rho.idx[k + 1] = rows[k];
        }
        rho.nnz = want;
        rho.mode = kWvIndexed;
        dual_compute_pivot_row(p, &rho);
        // Reference: the product of rho with every column that is priced.
        for (int32_t j = w->kscol; j <= w->nseq; ++j) {
            if (w->mckey[j] & kVsNeverPriced) continue;
            double s = 0.0;
            for (int64_t k = w->col_start[j], e = k + w->col_count[j]; k < e; ++k)
                s += rho.val[w->row_index[k]] * w->value[k];
            EXPECT_NEAR(w->seq_values[j], std::fabs(s) > p->ca.dssv.etatol ? s : 0.0, 1e-12) << j;
        }
        // The list holds exactly the nonzero entries.
        int32_t nonzero = 0;
        for (int32_t j = 1; j <= w->nseq; ++j) nonzero += w->seq_values[j] != 0.0;
        EXPECT_EQ(d->nupdj, nonzero);
        EXPECT_EQ(d->nalpha, want);
        dual_clear_pivot_row(p);
        dual_vector_clear(p, &rho);
    }
}

}  // namespace

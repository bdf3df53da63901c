// Tests of the adaptive and fixed-range histograms and their traversals: the
// worked cases of range placement, growth and refusal, refinement, and random
// samples checked against a sorted std::vector (bin counts, quantile intervals).
#include "ds/histogram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

struct H {
    zq_AdaptiveHistogram *h = nullptr;
    H(double w, const double *origin) { EXPECT_EQ(zq_AdaptiveHistogram_Create(&h, w, origin), 0); }
    ~H() { zq_AdaptiveHistogram_Destroy(&h); }
};

struct Bin {
    double lo, hi;
    int count;
};
std::vector<Bin> Bins(const zq_AdaptiveHistogram *h, int dir, int skipEmpty) {
    std::vector<Bin> v;
    zq_HistogramCursor c;
    Bin b;
    for (int more = zq_HistogramCursor_Begin(h, &b.lo, &b.hi, &b.count, dir, skipEmpty, &c); more;
         more = zq_HistogramCursor_Next(&c, &b.lo, &b.hi, &b.count))
        v.push_back(b);
    return v;
}

TEST(AdaptiveHistogram, FirstValueCentresTheRange) {
    H a(100, nullptr);
    int flag = 5;
    ASSERT_EQ(zq_AdaptiveHistogram_AddSample(a.h, 7.0, &flag), 0);
    EXPECT_EQ(flag, 0);
    EXPECT_DOUBLE_EQ(a.h->low, 7 - 1e-10 - 150);
    EXPECT_DOUBLE_EQ(a.h->high + a.h->baseWidth, 7 - 1e-10 + 150);
    const std::vector<Bin> bins = Bins(a.h, 1, 1);
    ASSERT_EQ(bins.size(), 1u);
    EXPECT_NEAR(bins[0].lo, 7 - 1e-10 - 50, 1e-9);  // sub-bin 2 of root bin 1
    EXPECT_EQ(bins[0].count, 1);
    EXPECT_EQ(a.h->nodes[1]->binCounts[2], 1);
}

TEST(AdaptiveHistogram, OriginGridAndWholeBinGrowth) {
    const double origin = 10;
    H a(1, &origin);
    EXPECT_DOUBLE_EQ(a.h->low, 10);  // the range exists right after reset
    ASSERT_EQ(zq_AdaptiveHistogram_AddSample(a.h, 10.5, nullptr), 0);
    // Exactly two root bins (k w = 3) below low: 2 + 2 bins are added.
    ASSERT_EQ(zq_AdaptiveHistogram_AddSample(a.h, 4.0, nullptr), 0);
    EXPECT_EQ(a.h->binCount, 5);
    EXPECT_DOUBLE_EQ(a.h->low, 10 - 12);
    // 2.5 root bins below: 3 bins are added.
    ASSERT_EQ(zq_AdaptiveHistogram_AddSample(a.h, -2 - 7.5, nullptr), 0);
    EXPECT_EQ(a.h->binCount, 8);
    EXPECT_DOUBLE_EQ(a.h->low, -11);
    for (const Bin &b : Bins(a.h, 1, 0)) EXPECT_NEAR(b.lo - std::floor(b.lo), 0, 1e-9);  // edges stay on the grid
    EXPECT_EQ(a.h->sampleCount, 3);
    int flag = 0;
    const double top = a.h->high + a.h->baseWidth;
    EXPECT_EQ(zq_AdaptiveHistogram_AddSample(a.h, top + 20000 * 3, &flag), 1);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(zq_AdaptiveHistogram_AddSample(a.h, a.h->low - 20000 * 3, &flag), 1);
    EXPECT_EQ(flag, -1);
    EXPECT_EQ(a.h->binCount, 8);  // range unchanged
}

TEST(AdaptiveHistogram, ResetKeepsNodesAndRecentres) {
    H a(1, nullptr);
    for (double x : {1.0, 5.0, 20.0}) zq_AdaptiveHistogram_AddSample(a.h, x, nullptr);
    const int bins = a.h->binCount;
    zq_AdaptiveHistogram_Reset(a.h, 1, nullptr);
    EXPECT_EQ(a.h->binCount, bins);
    EXPECT_LT(a.h->high, a.h->low);
    EXPECT_EQ(a.h->sampleCount, 0);
    EXPECT_TRUE(Bins(a.h, 1, 1).empty());
    ASSERT_EQ(zq_AdaptiveHistogram_AddSample(a.h, 100.0, nullptr), 0);
    EXPECT_LT(a.h->low, 100.0);
    EXPECT_GT(a.h->high + 1, 100.0);
}

TEST(AdaptiveHistogram, QuantileWorkedCases) {
    H e(1, nullptr);
    double from, to;
    int reached = 7;
    zq_AdaptiveHistogram_Quantile(e.h, &from, &to, &reached, 1, 0.5);
    EXPECT_EQ(reached, 0);
    EXPECT_EQ(from, to);
    zq_AdaptiveHistogram_Quantile(e.h, &from, &to, &reached, -1, 0.5);
    EXPECT_EQ(from, e.h->low);
    EXPECT_EQ(to, e.h->low);
    H a(1, nullptr);
    const double xs[10] = {0.2, 0.3, 1.5, 2.5, 2.6, 4.1, 7.7, 8.2, 8.3, 9.9};
    for (double x : xs) ASSERT_EQ(zq_AdaptiveHistogram_AddSample(a.h, x, nullptr), 0);
    zq_AdaptiveHistogram_Quantile(a.h, &from, &to, &reached, 1, 0.0);
    const std::vector<Bin> bins = Bins(a.h, 1, 1);
    EXPECT_EQ(from, bins.front().lo);
    EXPECT_EQ(to, bins.front().hi);
    EXPECT_EQ(reached, bins.front().count);
    zq_AdaptiveHistogram_Quantile(a.h, &from, &to, &reached, 1, 1.0);
    EXPECT_EQ(reached, 10);
    EXPECT_EQ(from, bins.front().lo);
    EXPECT_EQ(to, bins.back().hi);
    int n = 0;
    zq_AdaptiveHistogram_CountBins(a.h, 0, 0, &n);  // empty leaf bins count too
    int all = 0;
    zq_AdaptiveHistogram_CountBins(a.h, 0, 100, &all);
    EXPECT_EQ(all, static_cast<int>(Bins(a.h, 1, 0).size()));
    EXPECT_EQ(n, all - static_cast<int>(bins.size()));
}

TEST(AdaptiveHistogram, RefinementPassesValuesToChildren) {
    const double origin = 0;
    H a(1, &origin);
    for (int i = 0; i < 50; ++i) zq_AdaptiveHistogram_AddSample(a.h, 1.1 + 0.015 * i, nullptr);
    zq_AdaptiveHistogram_AddSample(a.h, 0.5, nullptr);
    int refined = 0;
    ASSERT_EQ(zq_AdaptiveHistogram_RefineDense(a.h, 10, 4, &refined), 1);
    EXPECT_EQ(refined, 1);
    EXPECT_EQ(a.h->sampleCount, 0);  // counts cleared
    for (int i = 0; i < 50; ++i) ASSERT_EQ(zq_AdaptiveHistogram_AddSample(a.h, 1.1 + 0.015 * i, nullptr), 0);
    const std::vector<Bin> bins = Bins(a.h, 1, 1);
    int total = 0;
    for (const Bin &b : bins) {
        EXPECT_LE(b.hi - b.lo, 0.25 + 1e-12);  // the crowded bin [1, 2) now has quarter-width bins
        total += b.count;
    }
    EXPECT_EQ(total, 50);
    int hs, nodes, nb, leaf, depth;
    zq_AdaptiveHistogram_TreeStats(a.h, 1, 1, &hs, &nodes, &nb, &leaf, &depth);
    EXPECT_EQ(hs, 2);
    EXPECT_GT(depth, 2);
    // All values equal: no spread, refinement is refused.
    H b(1, nullptr);
    for (int i = 0; i < 20; ++i) zq_AdaptiveHistogram_AddSample(b.h, 3.3, nullptr);
    zq_HistogramCursor c;
    double lo, hi;
    int cnt;
    ASSERT_EQ(zq_HistogramCursor_Begin(b.h, &lo, &hi, &cnt, 1, 1, &c), 1);
    EXPECT_EQ(zq_AdaptiveHistogram_RefineAtCursor(3, &c), 1);
}

TEST(RangeHistogram, BinsAndRefinement) {
    zq_RangeHistogram *r = nullptr;
    ASSERT_EQ(zq_RangeHistogram_Create(&r, 13, 0.0, 1.0), 0);
    // 13 bins over [0, 1]: width 1/12, 0.5 in bin 7, 1.0 in bin 13, -0.1 in bin 1.
    EXPECT_NEAR(r->binWidth, 1.0 / 12, 1e-15);
    for (double x : {0.5, 1.0, -0.1}) ASSERT_EQ(zq_RangeHistogram_AddSample(r, x), 0);
    EXPECT_EQ(r->binCounts[7], 1);
    EXPECT_EQ(r->binCounts[13], 1);
    EXPECT_EQ(r->binCounts[1], 1);
    zq_RangeHistogram_Destroy(&r);
    ASSERT_EQ(zq_RangeHistogram_Create(&r, 1, 5.0, 5.0), 0);
    EXPECT_EQ(r->scale, 0);
    EXPECT_EQ(r->offset, 1);
    ASSERT_EQ(zq_RangeHistogram_AddSample(r, 123.0), 0);
    EXPECT_EQ(r->binCounts[1], 1);
    zq_RangeHistogram_Destroy(&r);
    EXPECT_EQ(r, nullptr);
}

TEST(AdaptiveHistogram, RandomAgainstSortedVector) {
    for (unsigned seed : {3u, 4u}) {
        std::mt19937 rng(seed);
        std::normal_distribution<double> normal(50.0, 20.0);
        H a(0.7, nullptr);
        std::vector<double> ref;
        for (int i = 0; i < 4000; ++i) {
            const double x = normal(rng);
            ASSERT_EQ(zq_AdaptiveHistogram_AddSample(a.h, x, nullptr), 0);
            ref.push_back(x);
            if (i == 1000) {
                int refined = 0;
                ASSERT_EQ(zq_AdaptiveHistogram_RefineDense(a.h, 10, 3, &refined), 1);
                EXPECT_GT(refined, 0);
                ref.clear();  // counts were cleared with the refinement
            }
        }
        std::sort(ref.begin(), ref.end());
        const auto below = [&](double v) { return static_cast<int>(std::lower_bound(ref.begin(), ref.end(), v) - ref.begin()); };
        int total = 0;
        // Values within rounding of an edge may fall on either side of it.
        constexpr double eps = 1e-9;
        for (const Bin &b : Bins(a.h, 1, 0)) {
            ASSERT_GE(b.count, below(b.hi - eps) - below(b.lo + eps)) << b.lo;
            ASSERT_LE(b.count, below(b.hi + eps) - below(b.lo - eps)) << b.lo;
            total += b.count;
        }
        EXPECT_EQ(total, static_cast<int>(ref.size()));
        for (double f : {0.0, 0.1, 0.5, 0.9, 1.0}) {
            double from, to;
            int reached;
            zq_AdaptiveHistogram_Quantile(a.h, &from, &to, &reached, 1, f);
            const int t = static_cast<int>(ref.size() * f);
            EXPECT_LE(from, ref.front());
            EXPECT_GE(reached, below(to - eps)) << f;
            EXPECT_LE(reached, below(to + eps)) << f;
            EXPECT_GE(reached, t);
            zq_AdaptiveHistogram_Quantile(a.h, &from, &to, &reached, -1, f);
            EXPECT_GE(to, ref.back());
            EXPECT_LE(reached, static_cast<int>(ref.size()) - below(from - eps)) << f;
            EXPECT_GE(reached, static_cast<int>(ref.size()) - below(from + eps)) << f;
            EXPECT_GE(reached, t);
        }
    }
}

}  // namespace

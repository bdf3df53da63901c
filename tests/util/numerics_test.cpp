// Tests of the numeric utilities: binomials, the callback Shell sort and the
// typed ones, factorials, unranking, selection by mask, the random variates,
// the special functions and line fits, and the indexed min-heap (checked
// against std::priority_queue) with the descending Shell sorts.
#include "util/numerics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <queue>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

TEST(Numerics, Combinatorics) {
    EXPECT_EQ(zq_utils4c_Binomial(5, 2), 10u);
    EXPECT_EQ(zq_utils4c_Binomial(5, 3), 10u);
    EXPECT_EQ(zq_utils4c_Binomial(7, 0), 1u);
    EXPECT_EQ(zq_utils4c_Factorial(20), 2432902008176640000ull);
    EXPECT_EQ(zq_utils4c_Factorial(21), 0u);
    EXPECT_EQ(zq_utils4c_Factorial(1), 1u);
    std::uint64_t digits = 0;
    zq_utils4c_FactorialDigits(10, &digits, 10);  // 3628800
    EXPECT_EQ(digits, 7u);
    std::set<std::vector<int>> seen;
    for (std::uint64_t r = 0; r < 6; ++r) {
        std::vector<int> v = {0, 1, 2};
        zq_utils4c_UnrankPermutation(v.data(), r, 3);
        if (r == 0) {
            EXPECT_EQ(v, (std::vector<int>{1, 2, 0}));
        }
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 6u);
    int m[3] = {7, 8, 9};
    zq_utils4c_SelectByMask(m, 5, 3);
    EXPECT_EQ(std::vector<int>(m, m + 3), (std::vector<int>{7, 9, -1}));
    std::vector<int> s(50);
    std::iota(s.begin(), s.end(), 0);
    std::uint32_t state = 0;
    ASSERT_EQ(zq_utils4c_ShufflePartial(s.data(), 50, 20, &state), 0);
    std::vector<int> sorted = s;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 50; ++i) EXPECT_EQ(sorted[i], i);
    char block[100];
    char *out[8];
    int count = 8;
    EXPECT_EQ(zq_utils4c_CarveBlock(out, 8, block, 100, 4, 5, &count, 0), out + 5);  // chunks of 20 bytes
    EXPECT_EQ(count, 5);
    EXPECT_EQ(out[1], block + 20);
}

struct Calls {
    std::vector<int> v;
    int compares = 0;
};
int CmpAt(int i, int j, void *c, int) {
    auto *k = static_cast<Calls *>(c);
    ++k->compares;
    return k->v[i] < k->v[j] ? -1 : k->v[i] > k->v[j] ? 1 : 0;
}
void SwapAt(int i, int j, void *c, int) { std::swap(static_cast<Calls *>(c)->v[i], static_cast<Calls *>(c)->v[j]); }

TEST(Numerics, ShellSorts) {
    Calls one{{5}};
    zq_utils4c_ShellSort(0, 0, CmpAt, SwapAt, &one, 0);
    EXPECT_EQ(one.compares, 0);
    Calls two{{5, 3}};
    zq_utils4c_ShellSort(0, 1, CmpAt, SwapAt, &two, 0);
    EXPECT_EQ(two.compares, 1);
    EXPECT_EQ(two.v, (std::vector<int>{3, 5}));
    std::mt19937 rng(53);
    Calls many;
    for (int i = 0; i < 3000; ++i) many.v.push_back(static_cast<int>(rng() % 1000));
    zq_utils4c_ShellSort(0, 2999, CmpAt, SwapAt, &many, 0);
    EXPECT_TRUE(std::is_sorted(many.v.begin(), many.v.end()));
    std::vector<int> ints = {0, 4, 1, 3, 2};
    zq_utils4c_ShellSortInts(1, 4, -1, ints.data());
    EXPECT_EQ(ints, (std::vector<int>{0, 4, 3, 2, 1}));
    const double keys[4] = {0, 3.0, 1.0, 2.0};
    int idx[4] = {0, 1, 2, 3};
    zq_utils4c_ShellSortIndexByKey(idx, 3, keys);
    EXPECT_EQ(std::vector<int>(idx + 1, idx + 4), (std::vector<int>{2, 3, 1}));
    double dk[3] = {1, 3, 2};
    int dv[3] = {7, 8, 9};
    shellsort_desc_dbl_int(nullptr, dk, dv, 3);
    EXPECT_EQ(std::vector<int>(dv, dv + 3), (std::vector<int>{8, 9, 7}));
    std::vector<double> big(1000);
    std::vector<std::int64_t> bv(1000);
    for (int i = 0; i < 1000; ++i) {
        big[i] = static_cast<double>(rng() % 100);
        bv[i] = static_cast<std::int64_t>(big[i]) * 10;
    }
    shellsort_desc_dbl_i64(nullptr, big.data(), bv.data(), 1000);
    for (int i = 1; i < 1000; ++i) EXPECT_GE(big[i - 1], big[i]);
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(bv[i], static_cast<std::int64_t>(big[i]) * 10);
}

TEST(Numerics, RandomVariates) {
    std::uint32_t a = 0, b = 1234;
    EXPECT_EQ(zq_utils4c_RandNormal(0, 1, &a), zq_utils4c_RandNormal(0, 1, &b));  // state 0 counts as 1234
    std::uint32_t st = 99;
    double sum = 0, sq = 0;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        const double x = zq_utils4c_RandNormal(3, 2, &st);
        sum += x;
        sq += x * x;
    }
    EXPECT_NEAR(sum / n, 3, 0.1);
    EXPECT_NEAR(std::sqrt(sq / n - (sum / n) * (sum / n)), 2, 0.1);
    double skew = 0;
    for (int i = 0; i < n; ++i) skew += zq_utils4c_RandSkewNormal(0, 1, 5, &st);
    EXPECT_GT(skew / n, 0.5);  // a large positive shape moves the mass to the right
    double mix = 0;
    for (int i = 0; i < n; ++i) mix += zq_utils4c_RandSkewNormalMix(-10, 1, 0, 10, 1, 0, 1.0, &st);
    EXPECT_NEAR(mix / n, -10, 0.1);  // weight 1: always the first part
}

TEST(Numerics, SpecialFunctionsAndFit) {
    EXPECT_NEAR(ln_gamma(1), 0, 1e-10);
    EXPECT_NEAR(ln_gamma(2), 0, 1e-10);
    EXPECT_NEAR(ln_gamma(5), std::log(24.0), 1e-9);
    for (double x : {0.5, 1.5, 2.5, 6.0}) EXPECT_NEAR(gamma_q(1, x), std::exp(-x), 1e-7);
    double p = -1, lga = -1;
    gamma_p_series(&p, 2.5, 0, &lga);
    EXPECT_EQ(p, 0);
    EXPECT_NEAR(lga, ln_gamma(2.5), 1e-15);
    double q = 0;
    gamma_q_fraction(&q, 1, 4, &lga);
    EXPECT_NEAR(q, std::exp(-4.0), 1e-7);
    OArr<double> x, y, sig;
    ASSERT_EQ(oarr_alloc_dbl(4, OARR_MODE_REPLACE, &x), 0);
    ASSERT_EQ(oarr_alloc_dbl(4, OARR_MODE_REPLACE, &y), 0);
    ASSERT_EQ(oarr_alloc_dbl(4, OARR_MODE_REPLACE, &sig), 0);
    for (int i = 1; i <= 3; ++i) {
        x[i] = i;
        y[i] = 2 * i;
        sig[i] = 2;
    }
    double a, b, sa, sb, chi2, qq;
    fit_line(&x, &y, 3, &sig, 0, &a, &b, &sa, &sb, &chi2, &qq);
    EXPECT_NEAR(a, 0, 1e-12);
    EXPECT_NEAR(b, 2, 1e-12);
    EXPECT_NEAR(chi2, 0, 1e-20);
    EXPECT_EQ(qq, 1);
    x[4] = 4;
    y[4] = 9;
    sig[4] = 2;
    double ua, ub, usa, usb, uchi, uq;
    fit_line(&x, &y, 4, &sig, 0, &ua, &ub, &usa, &usb, &uchi, &uq);
    fit_line(&x, &y, 4, &sig, 1, &a, &b, &sa, &sb, &chi2, &qq);
    EXPECT_NEAR(a, ua, 1e-12);
    EXPECT_NEAR(b, ub, 1e-12);
    EXPECT_NEAR(chi2, uchi / 4, 1e-12);
    EXPECT_GT(qq, 0);
    EXPECT_LE(qq, 1);
    oarr_free(&x);
    oarr_free(&y);
    oarr_free(&sig);
}

TEST(IndexedMinHeap, WorkedCasesAndRandom) {
    // Elements 1..3 with keys 2, 1, 1 and ids 10, 20, 30: the id 30 comes first.
    const int id[4] = {0, 10, 20, 30};
    const double key[4] = {0, 2, 1, 1};
    int heap[4] = {}, pos[31] = {}, count = 0;
    const int n = 3;
    iheap_build(id, key, heap, pos, &count, &n);
    EXPECT_EQ(heap[1], 3);
    EXPECT_EQ(pos[30], 1);
    const int gone = 20;
    iheap_remove(id, key, heap, pos, &count, &gone);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(pos[20], 0);
    iheap_remove(id, key, heap, pos, &count, &gone);  // absent: nothing
    EXPECT_EQ(count, 2);

    std::mt19937 rng(59);
    const int N = 2000;
    std::vector<int> ids(N + 1), hp(N + 1), ps(N + 1);
    std::vector<double> ks(N + 1);
    for (int e = 1; e <= N; ++e) {
        ids[e] = e;
        ks[e] = static_cast<double>(rng() % 300);
    }
    int cnt = 0;
    std::set<std::pair<double, int>> ref;  // (key, -id): the smallest first
    for (int e = 1; e <= N; ++e) {
        if (rng() % 3 == 0 && cnt > 0) {
            const int top = hp[1];
            ASSERT_EQ(std::make_pair(ks[top], -ids[top]), *ref.begin());
            ref.erase(ref.begin());
            ps[ids[top]] = 0;
            iheap_pop(ids.data(), ks.data(), hp.data(), &cnt);
            for (int p = 1; p <= cnt; ++p) ps[ids[hp[p]]] = p;  // pop keeps no positions
        }
        iheap_push(ids.data(), ks.data(), hp.data(), ps.data(), &cnt, &e);
        ref.emplace(ks[e], -ids[e]);
        if (rng() % 5 == 0) {
            const int victim = hp[1 + static_cast<int>(rng() % static_cast<unsigned>(cnt))];
            ref.erase({ks[victim], -ids[victim]});
            iheap_remove(ids.data(), ks.data(), hp.data(), ps.data(), &cnt, &ids[victim]);
        }
        ASSERT_EQ(cnt, static_cast<int>(ref.size()));
    }
    while (cnt > 0) {
        const int top = hp[1];
        ASSERT_EQ(std::make_pair(ks[top], -ids[top]), *ref.begin());
        ref.erase(ref.begin());
        iheap_pop(ids.data(), ks.data(), hp.data(), &cnt);
    }
}

}  // namespace

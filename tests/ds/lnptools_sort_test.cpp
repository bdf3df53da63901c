// Tests of the toolkit's sorts and selections: the worked cases, then every
// routine against std::sort / std::stable_sort / std::nth_element on random
// data with many duplicates, at small and large sizes.
#include "ds/lnptools_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "ds/offset_array.h"
#include "msg/messaging.h"

namespace {

// Sizes of the random runs: empty, tiny, around the insertion cut-off, large.
const int kSizes[] = {0, 1, 2, 3, 9, 10, 11, 12, 31, 100, 1000, 20000};
// Value ranges: heavy duplicates to nearly distinct.
const int kRanges[] = {1, 3, 50, 1000000};

std::vector<int> RandomInts(std::mt19937 &rng, int n, int range) {
    std::vector<int> v(static_cast<size_t>(n));
    for (int &x : v) x = static_cast<int>(rng() % static_cast<unsigned>(range)) - range / 2;
    return v;
}

// Input shapes: random, ascending, descending, sorted with a disturbed middle.
std::vector<int> Shaped(std::mt19937 &rng, int n, int range, int shape) {
    std::vector<int> v = RandomInts(rng, n, range);
    if (shape == 1) std::sort(v.begin(), v.end());
    if (shape == 2) std::sort(v.rbegin(), v.rend());
    if (shape == 3 && n > 4) {
        std::sort(v.begin(), v.end());
        std::shuffle(v.begin() + n / 3, v.begin() + 2 * n / 3, rng);
    }
    return v;
}

TEST(Sort, WorkedCases) {
    int a[] = {1, 2, 6, 3, 4, 9, 10}, n = 7;
    zq_Sort_Int(a, &n);
    EXPECT_EQ(n, 7);
    EXPECT_EQ(std::vector<int>(a, a + 7), (std::vector<int>{1, 2, 3, 4, 6, 9, 10}));

    double keys[] = {2, 1, 2, 1};
    int comp[] = {10, 20, 30, 40};
    zq_Sort_ShellDoubleWithInt(keys, comp, 4);  // not stable
    EXPECT_EQ(std::vector<double>(keys, keys + 4), (std::vector<double>{1, 1, 2, 2}));
    EXPECT_EQ(std::vector<int>(comp, comp + 4), (std::vector<int>{40, 20, 30, 10}));

    double s[] = {5, 1, 3, 1};
    zq_Select_Double(s, 4, 1);  // the first 1 (position 1) goes to the front
    EXPECT_EQ(std::vector<double>(s, s + 4), (std::vector<double>{1, 5, 3, 1}));
    double t[] = {7, 2, 7};
    zq_Select_Double(t, 3, 3);  // the last 7 is already at the end
    EXPECT_EQ(std::vector<double>(t, t + 3), (std::vector<double>{7, 2, 7}));

    double v[] = {4, 1, 3, 1};
    double *in[] = {&v[0], &v[1], &v[2], &v[3]}, *out[2] = {nullptr, nullptr};
    zq_Select_SmallestPtrByDouble(in, 4, 2, out, 1);
    EXPECT_TRUE((out[0] == &v[1] && out[1] == &v[3]) || (out[0] == &v[3] && out[1] == &v[1]));
    double w[] = {1, 1, 1};
    double *in3[] = {&w[0], &w[1], &w[2]};
    zq_Select_SmallestPtrByDouble(in3, 3, 2, out, 0);
    EXPECT_TRUE(out[0] != &w[2] && out[1] != &w[2]);  // the third is never taken

    char s1[] = "beta", s2[] = "Alpha", s3[] = "\xe9t\xe9", s4[] = "alpha";
    char *strs[] = {s1, s2, s3, s4};
    zq_Sort_ShellString(strs, 4);  // unsigned byte order: 'A' < 'a' < 'b' < 0xE9
    EXPECT_EQ(strs[0], s2);
    EXPECT_EQ(strs[1], s4);
    EXPECT_EQ(strs[2], s1);
    EXPECT_EQ(strs[3], s3);
}

TEST(Sort, AlreadySortedIsUntouched) {
    // The pre-trim returns before any move: a sorted array of equal-valued
    // pointers keeps its exact order (a general path would reorder them).
    std::vector<double> v(50, 1.0);
    v.back() = 2.0;
    std::vector<double *> p(v.size());
    for (size_t i = 0; i < v.size(); ++i) p[i] = &v[i];
    std::vector<double *> before = p;
    zq_Sort_PtrByDouble(p.data(), static_cast<int>(p.size()));
    EXPECT_EQ(p, before);
    // Only the unsorted middle is worked on: the equal values at both ends
    // keep their exact pointers.
    double w[] = {1, 1, 6, 3, 4, 9, 9};
    double *q[7];
    for (int i = 0; i < 7; ++i) q[i] = &w[i];
    zq_Sort_PtrByDouble(q, 7);
    EXPECT_EQ(q[0], &w[0]);
    EXPECT_EQ(q[1], &w[1]);
    EXPECT_EQ(q[2], &w[3]);
    EXPECT_EQ(q[3], &w[4]);
    EXPECT_EQ(q[4], &w[2]);
    EXPECT_EQ(q[5], &w[5]);
    EXPECT_EQ(q[6], &w[6]);
}

TEST(Sort, ShellFamilyAgainstStdSort) {
    std::mt19937 rng(5);
    for (int n : kSizes)
        for (int range : kRanges) {
            const std::vector<int> v = RandomInts(rng, n, range);
            std::vector<int> want = v;
            std::sort(want.begin(), want.end());
            std::vector<int> a = v;
            zq_Sort_ShellInt(a.data(), n);
            ASSERT_EQ(a, want) << n << " " << range;
            std::vector<double> d(v.begin(), v.end());
            zq_Sort_ShellDouble(d.data(), n);
            ASSERT_TRUE(std::equal(d.begin(), d.end(), want.begin()));
            std::vector<int *> pi(static_cast<size_t>(n));
            std::vector<int> vi = v;
            for (int i = 0; i < n; ++i) pi[i] = &vi[i];
            zq_Sort_ShellPtrByInt(pi.data(), n);
            for (int i = 0; i < n; ++i) ASSERT_EQ(*pi[i], want[i]);
            std::vector<double> vd(v.begin(), v.end());
            std::vector<double *> pd(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i) pd[i] = &vd[i];
            zq_Sort_ShellPtrByDouble(pd.data(), n);
            for (int i = 0; i < n; ++i) ASSERT_EQ(*pd[i], want[i]);
            // companions travel with their keys
            std::vector<int> ka = v;
            std::vector<double> cb(v.size());
            for (int i = 0; i < n; ++i) cb[i] = v[i] * 0.5;
            zq_Sort_ShellIntWithDouble(ka.data(), cb.data(), n);
            ASSERT_EQ(ka, want);
            for (int i = 0; i < n; ++i) ASSERT_EQ(cb[i], ka[i] * 0.5);
            std::vector<double> kd(v.begin(), v.end());
            std::vector<int> ci = v;
            zq_Sort_ShellDoubleWithInt(kd.data(), ci.data(), n);
            for (int i = 0; i < n; ++i) ASSERT_EQ(ci[i], kd[i]);
            // index sorts
            std::vector<int> idx(static_cast<size_t>(n)), idx2;
            std::iota(idx.begin(), idx.end(), 0);
            idx2 = idx;
            zq_Sort_ShellIndexByInt(v.data(), idx.data(), n);
            zq_Sort_ShellIndexByDouble(d.data(), idx2.data(), n);  // d sorted: idx2 stays valid
            for (int i = 0; i < n; ++i) ASSERT_EQ(v[idx[i]], want[i]);
            std::vector<int> perm = idx;
            std::sort(perm.begin(), perm.end());
            for (int i = 0; i < n; ++i) ASSERT_EQ(perm[i], i);
        }
    std::vector<std::string> words;
    for (int i = 0; i < 300; ++i) words.push_back(std::to_string(rng() % 97));
    std::vector<char *> ptrs;
    for (std::string &w : words) ptrs.push_back(w.data());
    zq_Sort_ShellString(ptrs.data(), static_cast<int>(ptrs.size()));
    for (size_t i = 1; i < ptrs.size(); ++i) ASSERT_LE(std::strcmp(ptrs[i - 1], ptrs[i]), 0);
}

TEST(Sort, QuickAndHeapAgainstStdSort) {
    std::mt19937 rng(7);
    for (int n : kSizes)
        for (int range : kRanges)
            for (int shape = 0; shape < 4; ++shape) {
                const std::vector<int> v = Shaped(rng, n, range, shape);
                std::vector<int> want = v;
                std::sort(want.begin(), want.end());
                std::vector<int> a = v;
                int nn = n;
                zq_Sort_Int(a.data(), &nn);
                ASSERT_EQ(a, want) << n << " " << range << " " << shape;
                if (n > 2) {  // range form on an inner part
                    a = v;
                    zq_Sort_IntRange(a.data(), 1, n - 2);
                    std::vector<int> w = v;
                    std::sort(w.begin() + 1, w.end() - 1);
                    ASSERT_EQ(a, w);
                }
                std::vector<double> vd(v.begin(), v.end());
                std::vector<double *> pd(static_cast<size_t>(n));
                for (int i = 0; i < n; ++i) pd[i] = &vd[i];
                zq_Sort_PtrByDouble(pd.data(), n);
                for (int i = 0; i < n; ++i) ASSERT_EQ(*pd[i], want[i]);
                std::vector<int> idx(static_cast<size_t>(n));
                std::iota(idx.begin(), idx.end(), 0);
                std::vector<int> i2 = idx, i3 = idx;
                zq_Sort_IndexByInt(v.data(), idx.data(), n);
                zq_Sort_HeapIndexByInt(v.data(), i2.data(), n);
                zq_Sort_HeapIndexByDouble(vd.data(), i3.data(), n);
                for (int i = 0; i < n; ++i) {
                    ASSERT_EQ(v[idx[i]], want[i]);
                    ASSERT_EQ(v[i2[i]], want[i]);
                    ASSERT_EQ(vd[i3[i]], want[i]);
                }
                std::vector<int> perm = idx;
                std::sort(perm.begin(), perm.end());
                for (int i = 0; i < n; ++i) ASSERT_EQ(perm[i], i);
            }
}

TEST(Sort, CountingSortIsStable) {
    std::mt19937 rng(9);
    for (int n : kSizes)
        for (int range : kRanges) {
            const std::vector<int> key = RandomInts(rng, n, range);
            std::vector<int> idx(static_cast<size_t>(n));
            std::iota(idx.begin(), idx.end(), 0);
            std::shuffle(idx.begin(), idx.end(), rng);
            std::vector<int> want = idx;
            std::stable_sort(want.begin(), want.end(), [&](int x, int y) { return key[x] < key[y]; });
            ASSERT_EQ(zq_Sort_CountingIndexByInt(nullptr, key.data(), idx.data(), n), 0);
            ASSERT_EQ(idx, want) << n << " " << range;
        }
}

TEST(Sort, CountingSortFailures) {
    const int key[] = {5, 1, 3};
    // all keys equal: returns 0 without allocating (the armed failure stays unused)
    const int same[] = {4, 4, 4};
    int idx[] = {2, 0, 1};
    oarr_test_fail_after(0);
    EXPECT_EQ(zq_Sort_CountingIndexByInt(nullptr, same, idx, 3), 0);
    oarr_test_fail_after(-1);
    for (int failAt : {0, 1}) {  // counter array, temporary array
        const long before = zq_Messaging_RaisedCount(MSG_INSUFFICIENTMEMORY);
        int j[] = {0, 1, 2};
        oarr_test_fail_after(failAt);
        EXPECT_EQ(zq_Sort_CountingIndexByInt(nullptr, key, j, 3), -1);
        oarr_test_fail_after(-1);
        EXPECT_EQ(zq_Messaging_RaisedCount(MSG_INSUFFICIENTMEMORY), before + 1);
        EXPECT_EQ(std::vector<int>(j, j + 3), (std::vector<int>{0, 1, 2}));  // unchanged
    }
}

TEST(Select, AgainstNthElement) {
    std::mt19937 rng(13);
    for (int n : kSizes)
        for (int range : kRanges) {
            if (n == 0) continue;
            const std::vector<int> v = RandomInts(rng, n, range);
            std::vector<double> sorted(v.begin(), v.end());
            std::sort(sorted.begin(), sorted.end());
            for (int k : {1, 2, n / 2 + 1, n - 1, n}) {
                if (k < 1 || k > n) continue;
                std::vector<double> a(v.begin(), v.end());
                zq_Select_Double(a.data(), n, k);
                ASSERT_EQ(a[k - 1], sorted[k - 1]) << n << " " << range << " " << k;
                for (int i = 0; i < k - 1; ++i) ASSERT_LE(a[i], a[k - 1]);
                for (int i = k; i < n; ++i) ASSERT_GE(a[i], a[k - 1]);
                std::vector<double> b(v.begin(), v.end());
                std::vector<double *> p(static_cast<size_t>(n));
                for (int i = 0; i < n; ++i) p[i] = &b[i];
                zq_Select_PtrByDouble(p.data(), n, k);
                ASSERT_EQ(*p[k - 1], sorted[k - 1]);
                for (int i = 0; i < k - 1; ++i) ASSERT_LE(*p[i], *p[k - 1]);
                for (int i = k; i < n; ++i) ASSERT_GE(*p[i], *p[k - 1]);
            }
            std::vector<double> c(v.begin(), v.end());
            zq_Select_Double(c.data(), n, 0);  // k = 0 and k > n: nothing
            zq_Select_Double(c.data(), n, n + 1);
            ASSERT_TRUE(std::equal(c.begin(), c.end(), v.begin()));
            // the m smallest, sorted, into a separate array and in place
            std::vector<double *> in(static_cast<size_t>(n)), out(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i) in[i] = &c[i];
            for (int m : {1, 5, n}) {
                if (m > n) continue;
                std::vector<double *> work = in;
                zq_Select_SmallestPtrByDouble(work.data(), n, m, out.data(), 1);
                for (int i = 0; i < m; ++i) ASSERT_EQ(*out[i], sorted[i]);
                zq_Select_SmallestPtrByDouble(work.data(), n, m, work.data(), 1);
                for (int i = 0; i < m; ++i) ASSERT_EQ(*work[i], sorted[i]);
            }
        }
}

}  // namespace

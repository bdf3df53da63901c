// lnptools_sort: see lnptools_sort.h. One template per family: Shell sort
// (element, order, optional companion array), quicksort (element, order,
// gathering of equal keys), heap sort of an index array, rank selection; the
// exported names are its members. No state, no locks.
#include "ds/lnptools_sort.h"

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "core/probmem.h"
#include "ds/lnptools_mem.h"

const int zq_Sort_ShellGaps[zq_Sort_ShellGapCount] = {1391376, 463792, 198768, 86961, 33936, 13776, 4592, 1968,
                                        861,     336,    112,    48,    21,    7,     3,     1};

namespace {

constexpr int kInsertionCutoff = 10;       // quicksort ranges with hi - lo below this use insertion sort
constexpr int kDepthFactor = 2;           // partition rounds allowed: 2 log2(n), then heap sort
constexpr const char *kSourceName = "lnptools";  // location of the counting sort's reports
constexpr int kLineCounterAlloc = 525;     // report line: the counter array
constexpr int kLineTempAlloc = 526;        // report line: the temporary array

struct NoCompanion {};

// ---- Shell sort ---------------------------------------------------------------------
// gt(x, y): x is strictly greater than y. A companion array moves with a.
template <class T, class Gt, class C = NoCompanion>
void ShellSort(T *a, int n, Gt gt, C *b = nullptr) {
    for (int g = 0; g < zq_Sort_ShellGapCount; ++g) {
        const int h = zq_Sort_ShellGaps[g];
        if (h > n) continue;
        for (int i = h; i < n; ++i) {
            T x = a[i];
            [[maybe_unused]] C bx{};
            if constexpr (!std::is_same_v<C, NoCompanion>) bx = b[i];
            int j = i;
            for (; j >= h && gt(a[j - h], x); j -= h) {
                a[j] = a[j - h];
                if constexpr (!std::is_same_v<C, NoCompanion>) b[j] = b[j - h];
            }
            a[j] = x;
            if constexpr (!std::is_same_v<C, NoCompanion>) b[j] = bx;
        }
    }
}

// ---- quicksort ------------------------------------------------------------------------
// lt(x, y): x strictly less than y. kGather: equal keys are gathered next to
// the pivot and left out of the right part (the index sort).
template <class T, class Lt>
void InsertionSort(T *a, int lo, int hi, Lt lt) {
    for (int i = lo + 1; i <= hi; ++i) {
        T x = a[i];
        int j = i;
        for (; j > lo && lt(x, a[j - 1]); --j) a[j] = a[j - 1];
        a[j] = x;
    }
}

// Heap sort of a[lo..hi]: the fallback of a quicksort range that keeps
// splitting badly (e.g. descending input), so that no input is quadratic.
template <class T, class Lt>
void HeapSortRange(T *a, int lo, int hi, Lt lt) {
    T *b = a + lo;
    const int n = hi - lo + 1;
    const auto down = [&](int start, int end) {
        T x = b[start];
        int i = start;
        for (int c; (c = 2 * i + 1) < end; i = c) {
            if (c + 1 < end && lt(b[c], b[c + 1])) ++c;
            if (!lt(x, b[c])) break;
            b[i] = b[c];
        }
        b[i] = x;
    };
    for (int i = n / 2 - 1; i >= 0; --i) down(i, n);
    for (int i = n - 1; i >= 1; --i) {
        std::swap(b[0], b[i]);
        down(0, i);
    }
}

// Partition rounds allowed for a range of n elements before the heap-sort fallback.
int DepthBudget(int n) {
    int depth = 0;
    for (; n > 1; n >>= 1) ++depth;
    return kDepthFactor * depth;
}

template <bool kGather, class T, class Lt>
void QuickRange(T *a, int lo, int hi, Lt lt, int budget) {
    while (hi - lo >= kInsertionCutoff) {
        if (budget-- <= 0) {
            HeapSortRange(a, lo, hi, lt);
            return;
        }
        const int mid = lo + (hi - lo) / 2;
        int big = mid, small = lo;
        if (lt(a[mid], a[lo])) {
            big = lo;
            small = mid;
        }
        const int cand = lt(a[hi], a[small]) ? small : hi;
        const int piv = lt(a[cand], a[big]) ? cand : big;
        std::swap(a[piv], a[hi]);
        const T pivot = a[hi];
        int i = lo, e = hi - 1;
        while (e >= i) {
            if (lt(a[i], pivot)) {
                ++i;
            } else if (lt(a[e], pivot)) {
                std::swap(a[i], a[e]);
                ++i;
                --e;
            } else {
                --e;
            }
        }
        const int p = e + 1;
        a[hi] = a[p];
        a[p] = pivot;
        int right = p + 1;
        if constexpr (kGather) {
            for (int k = p + 1; k <= hi; ++k)
                if (!lt(a[k], pivot) && !lt(pivot, a[k])) std::swap(a[k], a[right++]);
        }
        // The parts are disjoint, so their order does not change the result:
        // recurse into the smaller one and loop on the larger to bound the stack.
        if (p - 1 - lo < hi - right) {
            if (p - 1 > lo) QuickRange<kGather>(a, lo, p - 1, lt, budget);
            lo = right;
        } else {
            if (hi > right) QuickRange<kGather>(a, right, hi, lt, budget);
            hi = p - 1;
        }
    }
    if (hi > lo) InsertionSort(a, lo, hi, lt);
}

// Entry: returns at once on sorted input, else trims the sorted ends first.
template <bool kGather, class T, class Lt>
void QuickSort(T *a, int n, Lt lt) {
    if (n <= 1) return;
    int lo = 0, hi = n - 1;
    if (lt(a[0], a[n - 1])) {
        int i = 0;
        while (i < n - 1 && !lt(a[i + 1], a[i])) ++i;
        int j = n - 1;
        while (j > i && !lt(a[j], a[j - 1])) --j;
        if (i == j) return;
        int cMin = i + 1, dMax = i;
        for (int k = i + 2; k <= j; ++k)
            if (lt(a[k], a[cMin])) cMin = k;
        for (int k = i + 1; k <= j - 1; ++k)
            if (lt(a[dMax], a[k])) dMax = k;
        const T c = a[cMin], d = a[dMax];
        lo = i;
        while (lo > 0 && lt(c, a[lo - 1])) --lo;
        hi = j;
        while (hi < n - 1 && lt(a[hi + 1], d)) ++hi;
    }
    QuickRange<kGather>(a, lo, hi, lt, DepthBudget(hi - lo + 1));
}

template <bool kGather, class T, class Lt>
void QuickRangeEntry(T *a, int lo, int hi, Lt lt) {
    QuickRange<kGather>(a, lo, hi, lt, DepthBudget(hi - lo + 1));
}

// ---- heap sort of an index array ----------------------------------------------------------
template <class K>
void SiftDown(const K *key, int *idx, int start, int n) {
    const int x = idx[start];
    int i = start;
    for (;;) {
        int c = 2 * i + 1;
        if (c >= n) break;
        if (c + 1 < n && key[idx[c + 1]] > key[idx[c]]) ++c;
        if (!(key[idx[c]] > key[x])) break;
        idx[i] = idx[c];
        i = c;
    }
    idx[i] = x;
}

template <class K>
void HeapSortIndex(const K *key, int *idx, int n) {
    for (int i = n / 2 - 1; i >= 0; --i) SiftDown(key, idx, i, n);
    for (int i = n - 1; i >= 1; --i) {
        std::swap(idx[0], idx[i]);
        SiftDown(key, idx, 0, i);
    }
}

// ---- selection ----------------------------------------------------------------------------
// v(x): the value of element x.
template <class T, class V>
void SelectRank(T *a, int n, int k, V v) {
    if (k <= 0 || k > n) return;
    if (k == 1) {
        int m = 0;
        for (int i = 1; i < n; ++i)
            if (v(a[i]) < v(a[m])) m = i;
        std::swap(a[0], a[m]);
        return;
    }
    if (k == n) {
        int m = n - 1;
        for (int i = n - 2; i >= 0; --i)
            if (v(a[i]) > v(a[m])) m = i;
        std::swap(a[n - 1], a[m]);
        return;
    }
    int lo = 0, hi = n - 1;
    while (hi - lo >= 2) {
        std::swap(a[lo + 1], a[lo + (hi - lo) / 2]);
        if (v(a[lo]) > v(a[lo + 1])) std::swap(a[lo], a[lo + 1]);
        if (v(a[lo]) > v(a[hi])) std::swap(a[lo], a[hi]);
        if (v(a[hi]) < v(a[lo + 1])) std::swap(a[lo + 1], a[hi]);
        const double pv = v(a[lo + 1]);
        int s = v(a[lo]) == pv ? lo : lo + 1;
        int c = lo + 1, r = hi;
        while (c < r) {
            const double x = v(a[c + 1]);
            if (x > pv) {
                std::swap(a[c + 1], a[r]);
                --r;
            } else {
                ++c;
                if (x < pv) std::swap(a[c], a[s++]);
            }
        }
        if (k - 1 < s) {
            hi = s - 1;
        } else if (k - 1 <= c) {
            return;
        } else {
            lo = c + 1;
        }
    }
    if (hi - lo == 1 && v(a[hi]) < v(a[lo])) std::swap(a[lo], a[hi]);
}

// Max-heap of pointers by pointed-to value.
void HeapDown(double **h, int start, int n) {
    double *x = h[start];
    int i = start;
    for (;;) {
        int c = 2 * i + 1;
        if (c >= n) break;
        if (c + 1 < n && *h[c + 1] > *h[c]) ++c;
        if (!(*h[c] > *x)) break;
        h[i] = h[c];
        i = c;
    }
    h[i] = x;
}

// Toolkit allocation from the problem's memory, with the toolkit's failure report.
int ToolkitAlloc(QLVOprob prob, void **p, std::size_t size, int line) {
    return lnp_alloc(prob, p, size, true, kSourceName, line);
}

}  // namespace

// ---- Shell sorts --------------------------------------------------------------------------
void zq_Sort_ShellInt(int *a, int n) { ShellSort(a, n, [](int x, int y) { return x > y; }); }
void zq_Sort_ShellDouble(double *a, int n) { ShellSort(a, n, [](double x, double y) { return x > y; }); }
void zq_Sort_ShellString(char **a, int n) {
    ShellSort(a, n, [](const char *x, const char *y) { return std::strcmp(x, y) > 0; });
}
void zq_Sort_ShellPtrByDouble(double **a, int n) { ShellSort(a, n, [](const double *x, const double *y) { return *x > *y; }); }
void zq_Sort_ShellPtrByInt(int **a, int n) { ShellSort(a, n, [](const int *x, const int *y) { return *x > *y; }); }
void zq_Sort_ShellDoubleWithInt(double *a, int *b, int n) { ShellSort(a, n, [](double x, double y) { return x > y; }, b); }
void zq_Sort_ShellIntWithDouble(int *a, double *b, int n) { ShellSort(a, n, [](int x, int y) { return x > y; }, b); }
void zq_Sort_ShellIndexByInt(const int *key, int *idx, int n) {
    if (n <= 1) return;
    ShellSort(idx, n, [key](int x, int y) { return key[x] > key[y]; });
}
void zq_Sort_ShellIndexByDouble(const double *key, int *idx, int n) {
    if (n <= 1) return;
    ShellSort(idx, n, [key](int x, int y) { return key[x] > key[y]; });
}

// ---- quicksorts ------------------------------------------------------------------------------
namespace {
// Every quicksort gathers the keys equal to the pivot: without it a range of
// equal keys degrades to quadratic time (each pass splits off one element).
constexpr bool kGatherAll = true;
constexpr auto kIntLess = [](int x, int y) { return x < y; };
constexpr auto kPtrLess = [](const double *x, const double *y) { return *x < *y; };
}  // namespace

void zq_Sort_Int(int *a, int *n) { QuickSort<kGatherAll>(a, *n, kIntLess); }
void zq_Sort_IntRange(int *a, int lo, int hi) { QuickRangeEntry<kGatherAll>(a, lo, hi, kIntLess); }
void zq_Sort_PtrByDouble(double **a, int n) { QuickSort<kGatherAll>(a, n, kPtrLess); }
void zq_Sort_PtrByDoubleRange(double **a, int lo, int hi) { QuickRangeEntry<kGatherAll>(a, lo, hi, kPtrLess); }
void zq_Sort_IndexByInt(const int *key, int *idx, int n) {
    QuickSort<true>(idx, n, [key](int x, int y) { return key[x] < key[y]; });
}
void zq_Sort_IndexByIntRange(const int *key, int *idx, int lo, int hi) {
    QuickRangeEntry<true>(idx, lo, hi, [key](int x, int y) { return key[x] < key[y]; });
}

// ---- heap and counting sorts ---------------------------------------------------------------------
void zq_Sort_HeapIndexByDouble(const double *key, int *idx, int n) { HeapSortIndex(key, idx, n); }
void zq_Sort_HeapIndexByInt(const int *key, int *idx, int n) { HeapSortIndex(key, idx, n); }

int zq_Sort_CountingIndexByInt(QLVOprob prob, const int *key, int *idx, int n) {
    if (n <= 1) return 0;
    int lo = key[idx[0]], hi = lo;
    for (int i = 1; i < n; ++i) {
        const int k = key[idx[i]];
        if (k < lo) lo = k;
        if (k > hi) hi = k;
    }
    if (lo == hi) return 0;
    const std::size_t range = static_cast<std::size_t>(static_cast<std::int64_t>(hi) - lo + 1);
    int *count = nullptr, *tmp = nullptr;
    if (ToolkitAlloc(prob, reinterpret_cast<void **>(&count), range * sizeof(int), kLineCounterAlloc) != 0) return -1;
    if (ToolkitAlloc(prob, reinterpret_cast<void **>(&tmp), static_cast<std::size_t>(n) * sizeof(int), kLineTempAlloc) != 0) {
        probmem_free(prob, 0, reinterpret_cast<void **>(&count));
        return -1;
    }
    const auto slot = [lo](int k) { return static_cast<std::size_t>(static_cast<std::int64_t>(k) - lo); };
    for (int i = 0; i < n; ++i) ++count[slot(key[idx[i]])];
    for (std::size_t s = 1; s < range; ++s) count[s] += count[s - 1];
    for (int i = n - 1; i >= 0; --i) tmp[--count[slot(key[idx[i]])]] = idx[i];
    std::memcpy(idx, tmp, static_cast<std::size_t>(n) * sizeof(int));
    probmem_free(prob, 0, reinterpret_cast<void **>(&tmp));
    probmem_free(prob, 0, reinterpret_cast<void **>(&count));
    return 0;
}

// ---- selection ------------------------------------------------------------------------------------
void zq_Select_Double(double *a, int n, int k) { SelectRank(a, n, k, [](double x) { return x; }); }
void zq_Select_PtrByDouble(double **a, int n, int k) { SelectRank(a, n, k, [](const double *x) { return *x; }); }

void zq_Select_SmallestPtrByDouble(double **in, int n, int m, double **out, int sorted) {
    if (m <= 0) return;
    if (m >= n && !sorted) {
        if (out != in && n > 0) std::memcpy(out, in, static_cast<std::size_t>(n) * sizeof(double *));
        return;
    }
    int cnt = 0;
    for (int k = 0; k < n; ++k) {
        if (cnt < m) {
            out[cnt] = in[k];
            for (int j = cnt; j > 0;) {
                const int parent = (j - 1) / 2;
                if (!(*out[j] > *out[parent])) break;
                std::swap(out[j], out[parent]);
                j = parent;
            }
            ++cnt;
        } else if (*in[k] < *out[0]) {
            if (out == in) {
                std::swap(out[0], in[k]);
            } else {
                out[0] = in[k];
            }
            HeapDown(out, 0, cnt);
        }
    }
    if (sorted) {
        for (int i = cnt - 1; i >= 1; --i) {
            std::swap(out[0], out[i]);
            HeapDown(out, 0, i);
        }
    }
}

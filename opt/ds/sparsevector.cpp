// sparsevector: see sparsevector.h.
#include "ds/sparsevector.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

namespace {

constexpr double kZeroTolerance = 1e-9;  // values of at most this magnitude are not stored
constexpr double kGrowthFactor = 2.0;    // growth of the arrays
constexpr int kMinCapacity = 20;         // smallest capacity after a growth
constexpr int kEmptyHighest = -2147483647;
constexpr int kShellGaps[] = {1023, 511, 255, 127, 63, 31, 15, 7, 3, 1};  // gaps of both sorts

template <class T>
int Regrow(OArr<T> *a, int oldCount, int n) {
    OArr<T> fresh;
    if (oarr_alloc(n, OARR_MODE_REPLACE, &fresh) != 0) return 1;
    oarr_copy(oldCount, a, n, &fresh);
    oarr_free(a);
    *a = fresh;
    return 0;
}

int Append(zq_SparseVector *v, int index, double value) {
    if (!(std::fabs(value) > kZeroTolerance)) return 0;
    if (v->count + 1 > v->capacity &&
        zq_SparseVector_Reserve(v, std::max(static_cast<int>(kGrowthFactor * (v->count + 1)), kMinCapacity)) != 0)
        return 1;
    v->orderValid = 0;
    ++v->count;
    v->indices[v->count] = index;
    v->highestIndex = std::max(v->highestIndex, index);
    v->lowestIndex = std::min(v->lowestIndex, index);
    v->values[v->count] = value;
    return 0;
}

// Gapped insertion sort of positions 1..n; less(a, b) on positions, swap(a, b).
template <class Less, class Swap>
void ShellSort(int n, Less less, Swap swap) {
    for (int h : kShellGaps) {
        if (h > n / 2) continue;
        for (int j = 1; j + h <= n; ++j)
            for (int k = j; k >= 1 && less(k + h, k); k -= h) swap(k, k + h);
    }
}

}  // namespace

int zq_SparseVector_Create(zq_SparseVector **vector) {
    auto *v = static_cast<zq_SparseVector *>(oarr_heap_alloc(sizeof(zq_SparseVector), true));
    *vector = v;
    if (!v) return 1;
    v->lowestIndex = INT_MAX;
    v->highestIndex = kEmptyHighest;
    return 0;
}

void zq_SparseVector_Destroy(zq_SparseVector **vector) {
    if (!vector || !*vector) return;
    zq_SparseVector_Reserve(*vector, 0);
    oarr_heap_free(*vector);
    *vector = nullptr;
}

void zq_SparseVector_Clear(zq_SparseVector *v) {
    v->count = 0;
    v->lowestIndex = INT_MAX;
    v->highestIndex = kEmptyHighest;
}

int zq_SparseVector_Reserve(zq_SparseVector *v, int n) {
    if (n <= 0) {
        oarr_free(&v->indices);
        oarr_free(&v->values);
        oarr_free(&v->order);
        v->capacity = 0;
        v->count = 0;
        v->orderValid = 0;
        return 0;
    }
    if (n <= v->capacity) return 0;
    if (Regrow(&v->indices, v->capacity, n) != 0 || Regrow(&v->values, v->capacity, n) != 0 ||
        (v->order && Regrow(&v->order, v->capacity, n) != 0))
        return 1;
    v->capacity = n;
    return 0;
}

int zq_SparseVector_Add(zq_SparseVector *v, int index, double value, const int *offset) {
    return Append(v, index + (offset ? *offset : 0), value);
}

int zq_SparseVector_AddDense(zq_SparseVector *v, const OArr<double> *dense, int n, const int *offset) {
    const int off = offset ? *offset : 0;
    for (int k = 1; k <= n; ++k)
        if (Append(v, off + k, (*dense)[k]) != 0) return 1;
    return 0;
}

int zq_SparseVector_AddSparse(zq_SparseVector *v, int n, const OArr<std::int32_t> *indices,
                              const OArr<double> *values, const int *offset) {
    const int off = offset ? *offset : 0;
    for (int k = 1; k <= n; ++k)
        if (Append(v, off + (*indices)[k], (*values)[k]) != 0) return 1;
    return 0;
}

int zq_SparseVector_SortedOrder(zq_SparseVector *v) {
    if (v->orderValid) return 0;
    if (!v->order && v->capacity > 0 && oarr_alloc(v->capacity, OARR_MODE_REPLACE, &v->order) != 0) return 1;
    v->orderValid = 1;
    for (int k = 1; k <= v->count; ++k) v->order[k] = k;
    ShellSort(
        v->count, [v](int a, int b) { return v->indices[v->order[a]] < v->indices[v->order[b]]; },
        [v](int a, int b) { std::swap(v->order[a], v->order[b]); });
    return 0;
}

void zq_SparseVector_Sort(zq_SparseVector *v) {
    bool sorted = true;
    for (int k = 2; k <= v->count && sorted; ++k) sorted = v->indices[k - 1] <= v->indices[k];
    if (sorted) return;
    ShellSort(
        v->count, [v](int a, int b) { return v->indices[a] < v->indices[b]; },
        [v](int a, int b) {
            std::swap(v->indices[a], v->indices[b]);
            std::swap(v->values[a], v->values[b]);
        });
    // The entries moved: an order built before no longer describes them.
    v->orderValid = 0;
}

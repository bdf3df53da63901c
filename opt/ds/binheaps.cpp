// binheaps: see binheaps.h. One sift-up / sift-down template over a layout
// (key of a position, move of an entry); the exported names are its members.
#include "ds/binheaps.h"

#include <utility>

namespace {

// Layout of pointers ordered by the pointed-to double.
struct PtrLayout {
    double **h;
    using Entry = double *;
    double key(int i) const { return *h[i]; }
    static double key_of(const Entry &e) { return *e; }
    Entry get(int i) const { return h[i]; }
    void set(int i, const Entry &e) const { h[i] = e; }
};

// Layout of parallel (data, key) arrays.
template <class D>
struct PairLayout {
    D *data;
    double *k;
    using Entry = std::pair<D, double>;
    double key(int i) const { return k[i]; }
    static double key_of(const Entry &e) { return e.second; }
    Entry get(int i) const { return {data[i], k[i]}; }
    void set(int i, const Entry &e) const {
        data[i] = e.first;
        k[i] = e.second;
    }
};

template <class L>
void SiftDown(const L &l, int i, int n) {
    const typename L::Entry x = l.get(i);
    const double kx = L::key_of(x);
    for (;;) {
        int c = 2 * i + 1;
        if (c >= n) break;
        if (c + 1 < n && l.key(c + 1) > l.key(c)) ++c;
        if (!(l.key(c) > kx)) break;
        l.set(i, l.get(c));
        i = c;
    }
    l.set(i, x);
}

template <class L>
void SiftUp(const L &l, int i) {
    const typename L::Entry x = l.get(i);
    const double kx = L::key_of(x);
    while (i > 0 && kx > l.key((i - 1) / 2)) {
        l.set(i, l.get((i - 1) / 2));
        i = (i - 1) / 2;
    }
    l.set(i, x);
}

template <class L>
void Build(const L &l, int n) {
    for (int i = n / 2 - 1; i >= 0; --i) SiftDown(l, i, n);
}

template <class L>
void Push(const L &l, int *n, const typename L::Entry &e) {
    l.set(*n, e);
    SiftUp(l, (*n)++);
}

template <class L>
typename L::Entry Pop(const L &l, int *n) {
    const typename L::Entry top = l.get(0);
    --*n;
    if (*n > 0) {
        l.set(0, l.get(*n));
        SiftDown(l, 0, *n);
    }
    return top;
}

}  // namespace

void zq_Heap_BuildPtrByDouble(double **h, int n) { Build(PtrLayout{h}, n); }
void zq_Heap_PushPtrByDouble(double **h, int *n, double *p) { Push(PtrLayout{h}, n, p); }
void zq_Heap_ReplaceTopPtrByDouble(double **h, int *n, double **p) {
    std::swap(h[0], *p);
    SiftDown(PtrLayout{h}, 0, *n);
}
void zq_Heap_AdjustPtrByDouble(double **h, int n, int i) {
    const PtrLayout l{h};
    if (i > 0 && l.key(i) > l.key((i - 1) / 2)) SiftUp(l, i);
    else SiftDown(l, i, n);
}

void zq_Heap_BuildIntByDouble(int *data, double *key, int n) { Build(PairLayout<int>{data, key}, n); }
void zq_Heap_PushIntByDouble(int *data, double *key, int *n, int d, double k) {
    Push(PairLayout<int>{data, key}, n, {d, k});
}
void zq_Heap_PopIntByDouble(int *data, double *key, int *n, int *d, double *k) {
    const auto top = Pop(PairLayout<int>{data, key}, n);
    *d = top.first;
    *k = top.second;
}

void zq_Heap_BuildPairByDouble(void **data, double *key, int n) { Build(PairLayout<void *>{data, key}, n); }
void zq_Heap_PushPairByDouble(void **data, double *key, int *n, void *d, double k) {
    Push(PairLayout<void *>{data, key}, n, {d, k});
}
void zq_Heap_PopPairByDouble(void **data, double *key, int *n, void **d, double *k) {
    const auto top = Pop(PairLayout<void *>{data, key}, n);
    *d = top.first;
    *k = top.second;
    data[*n] = nullptr;
}

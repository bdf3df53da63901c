// dheap: see dheap.h.
#include "ds/dheap.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "ds/lnptools_mem.h"

namespace {

constexpr const char *kSource = "lnptools";  // location of the failure reports
constexpr int kLineRecord = 2406, kLinePos = 2412, kLineHeap = 2413, kLineKeys = 2414;

std::size_t Span(int lo, int hi) { return hi < lo ? 0 : static_cast<std::size_t>(static_cast<std::int64_t>(hi) - lo + 1); }

inline double K(const zq_dHeap *h, int place) { return h->key[h->heap[place] - h->lo]; }
inline void Put(zq_dHeap *h, int place, int x) {
    h->heap[place] = x;
    h->pos[x - h->lo] = place;
}

void SiftUp(zq_dHeap *h, int p) {
    const int x = h->heap[p];
    const double kx = h->key[x - h->lo];
    while (p > 1 && kx > K(h, p / 2)) {
        Put(h, p, h->heap[p / 2]);
        p /= 2;
    }
    Put(h, p, x);
}

void FreeAll(zq_dHeap *h) {
    QLVOprob prob = h->problem;
    lnp_free_n(prob, &h->key);
    int *b = h->heap.block();
    lnp_free_n(prob, &b);
    lnp_free_n(prob, &h->pos);
    lnp_free_n(prob, &h);
}

}  // namespace

void zq_dHeap_SiftDown(zq_dHeap *h, int p) {
    const int x = h->heap[p];
    const double kx = h->key[x - h->lo];
    for (;;) {
        int c = 2 * p;
        if (c > h->count) break;
        if (c + 1 <= h->count && K(h, c + 1) > K(h, c)) ++c;
        if (!(K(h, c) > kx)) break;
        Put(h, p, h->heap[c]);
        p = c;
    }
    Put(h, p, x);
}

zq_dHeap *zq_dHeap_Create(QLVOprob prob, int lo, int hi) {
    zq_dHeap *h = nullptr;
    if (lnp_alloc_n(prob, &h, 1, true, kSource, kLineRecord) != 0) return nullptr;
    h->lo = lo;
    h->hi = hi;
    h->valid = 1;
    h->problem = prob;
    const std::size_t n = Span(lo, hi);
    int *heap = nullptr;
    if (lnp_alloc_n(prob, &h->pos, n, true, kSource, kLinePos) != 0 ||
        lnp_alloc_n(prob, &heap, n, false, kSource, kLineHeap) != 0) {
        FreeAll(h);
        return nullptr;
    }
    h->heap.set_block(heap);
    if (lnp_alloc_n(prob, &h->key, n, false, kSource, kLineKeys) != 0) {
        FreeAll(h);
        return nullptr;
    }
    return h;
}

void zq_dHeap_Destroy(zq_dHeap **heap) {
    if (!heap || !*heap) return;
    FreeAll(*heap);
    *heap = nullptr;
}

void zq_dHeap_SetKey(zq_dHeap *h, int index, double key) {
    double &k = h->key[index - h->lo];
    if (h->pos[index - h->lo]) {
        if (k == key) return;  // an unordered comparison (NaN) counts as a change
        k = key;
        h->valid = 0;
        return;
    }
    k = key;
    Put(h, ++h->count, index);
    h->valid = 0;
}

void zq_dHeap_Remove(zq_dHeap *h, int index, int restore) {
    const int p = h->pos[index - h->lo];
    if (!p) return;
    const int last = h->heap[h->count--];
    Put(h, p, last);
    h->pos[index - h->lo] = 0;
    if (!restore) {
        h->valid = 0;
        return;
    }
    if (!h->valid || p > h->count) return;
    if (p > 1 && K(h, p) > K(h, p / 2)) SiftUp(h, p);
    else zq_dHeap_SiftDown(h, p);
}

void zq_dHeap_Heapify(zq_dHeap *h) {
    for (int p = h->count / 2; p >= 1; --p) zq_dHeap_SiftDown(h, p);
    h->valid = 1;
}

void zq_dHeap_Clear(zq_dHeap *h) {
    if (static_cast<std::int64_t>(h->hi) - h->lo < 2 * static_cast<std::int64_t>(h->count)) {
        std::memset(h->pos, 0, Span(h->lo, h->hi) * sizeof(int));
    } else {
        for (int p = 1; p <= h->count; ++p) h->pos[h->heap[p] - h->lo] = 0;
    }
    h->count = 0;
}

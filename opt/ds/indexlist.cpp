// indexlist: see indexlist.h.
#include "ds/indexlist.h"

#include <cstddef>

#include "ds/indexsets.h"
#include "ds/lnptools_mem.h"

namespace {

constexpr int kDefaultCapacity = 16;            // pool of a new or cleared list
constexpr const char *kSource = nullptr;  // failures raise message 14 alone, with no location
constexpr int kLineRecord = 0;
constexpr int kLinePool = 0;
constexpr int kLineGrow = 0;

// Chains nodes first..last-1 in increasing order, the last pointing to `tail`.
void Chain(zq_IndexList_Node *nodes, int first, int last, int tail) {
    for (int i = first; i < last; ++i) {
        nodes[i].next = i + 1 < last ? i + 1 : tail;
        nodes[i].prev = -1;
    }
}

int TakeNode(zq_IndexList *l) {
    if (l->free < 0) {
        const int old = l->capacity, cap = old == 0 ? 1 : 2 * old;
        if (lnp_realloc_n(l->problem, &l->nodes, static_cast<std::size_t>(cap), kSource, kLineGrow) != 0) return -1;
        Chain(l->nodes, old, cap, l->free);
        l->free = old;
        l->capacity = cap;
    }
    const int n = l->free;
    l->free = l->nodes[n].next;
    return n;
}

void Unlink(zq_IndexList *l, int n) {
    zq_IndexList_Node &x = l->nodes[n];
    if (x.prev >= 0) l->nodes[x.prev].next = x.next;
    else l->head = x.next;
    if (x.next >= 0) l->nodes[x.next].prev = x.prev;
    else l->tail = x.prev;
    --l->count;
    x.prev = -1;
    x.next = l->free;
    l->free = n;
}

// Links node n between p and q (either may be -1).
void LinkBetween(zq_IndexList *l, int n, int p, int q, void *data) {
    zq_IndexList_Node &x = l->nodes[n];
    x.data = data;
    x.prev = p;
    x.next = q;
    if (p >= 0) l->nodes[p].next = n;
    else l->head = n;
    if (q >= 0) l->nodes[q].prev = n;
    else l->tail = n;
    ++l->count;
}

int NewPool(zq_IndexList *l, int cap, int line) {
    if (lnp_alloc_n(l->problem, &l->nodes, static_cast<std::size_t>(cap), false, kSource, line) != 0) {
        l->capacity = 0;
        l->free = -1;
        return -1;
    }
    Chain(l->nodes, 0, cap, -1);
    l->capacity = cap;
    l->free = 0;
    return 0;
}

}  // namespace

zq_IndexList *zq_IndexList_Create(QLVOprob prob, int capacity) {
    zq_IndexList *l = nullptr;
    if (lnp_alloc_n(prob, &l, 1, true, kSource, kLineRecord) != 0) return nullptr;
    l->problem = prob;
    l->head = l->tail = -1;
    if (NewPool(l, capacity <= 0 ? kDefaultCapacity : capacity, kLinePool) != 0) {
        lnp_free_n(prob, &l);
        return nullptr;
    }
    return l;
}

void zq_IndexList_Destroy(zq_IndexList **list) {
    if (!list || !*list) return;
    QLVOprob prob = (*list)->problem;
    lnp_free_n(prob, &(*list)->nodes);
    lnp_free_n(prob, list);
}

void zq_IndexList_Clear(zq_IndexList *l) {
    lnp_free_n(l->problem, &l->nodes);
    l->head = l->tail = -1;
    l->count = 0;
    NewPool(l, kDefaultCapacity, kLinePool);
}

void zq_IndexList_Reset(zq_IndexList *l) {
    l->head = l->tail = -1;
    l->count = 0;
    Chain(l->nodes, 0, l->capacity, -1);
    l->free = l->capacity > 0 ? 0 : -1;
}

int zq_IndexList_PushBack(zq_IndexList *l, void *data) { return zq_IndexList_InsertBefore(l, -1, data); }

int zq_IndexList_InsertBefore(zq_IndexList *l, int node, void *data) {
    const int n = TakeNode(l);
    if (n < 0) return -1;
    const int p = node < 0 ? l->tail : l->nodes[node].prev;
    LinkBetween(l, n, p, node, data);
    return 0;
}

int zq_IndexList_InsertAfter(zq_IndexList *l, int node, void *data) {
    const int n = TakeNode(l);
    if (n < 0) return -1;
    const int q = node < 0 ? l->head : l->nodes[node].next;
    LinkBetween(l, n, node, q, data);
    return 0;
}

void *zq_IndexList_PopFront(zq_IndexList *l) {
    if (l->head < 0) return nullptr;
    const int n = l->head;
    void *d = l->nodes[n].data;
    Unlink(l, n);
    return d;
}

void *zq_IndexList_PopBack(zq_IndexList *l) {
    if (l->tail < 0) return nullptr;
    const int n = l->tail;
    void *d = l->nodes[n].data;
    Unlink(l, n);
    return d;
}

void zq_IndexList_Remove(zq_IndexList *l, int node) { Unlink(l, node); }

int zq_lnptools_GetCount(const void *record) {
    static_assert(offsetof(zq_IndexList, count) == 2 * sizeof(int));
    static_assert(offsetof(zq_SparseIndexSet, count) == 2 * sizeof(int));
    return static_cast<const int *>(record)[2];
}

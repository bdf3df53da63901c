// orderedlist: see orderedlist.h. The AA-tree template; the exported names of
// each instance are thin members of it.
#include "ds/orderedlist.h"

#include <cstddef>

#include "ds/lnptools_mem.h"

namespace {

constexpr const char *kSource = "lnptools_template";  // location of the failure reports
constexpr int kLineRecord = 92, kLineNodes = 100, kLineGrow = 149;
constexpr unsigned kDefaultCapacity = 16;           // capacity without a size hint
constexpr unsigned kMinCapacity = 2;                // smallest capacity from a hint
constexpr std::uint32_t kMaxCapacity = 1u << 30;    // no growth beyond this (no message)
constexpr int kQuietSteps = 3;                      // insert rebalancing stops after this many unchanged nodes

template <class K>
struct Tree {
    zq_OrderedList<K> *l;
    zq_OrderedListNode<K> &n(std::uint32_t i) const { return l->nodes[i]; }
    std::uint32_t level(std::uint32_t i) const { return l->nodes[i].level; }

    void setParent(std::uint32_t c, std::uint32_t p) const {
        if (c) n(c).parent = p;
    }
    // Puts `by` where `old` hangs under `parent` (or at the root).
    void replaceChild(std::uint32_t parent, std::uint32_t old, std::uint32_t by) const {
        if (!parent) l->root = by;
        else if (n(parent).left == old) n(parent).left = by;
        else n(parent).right = by;
        setParent(by, parent);
    }
    // Rotate right when the left child has t's level; returns the subtree top.
    std::uint32_t skew(std::uint32_t t) const {
        if (!t) return t;
        const std::uint32_t c = n(t).left;
        if (!c || level(c) != level(t)) return t;
        replaceChild(n(t).parent, t, c);
        n(t).left = n(c).right;
        setParent(n(t).left, t);
        n(c).right = t;
        n(t).parent = c;
        return c;
    }
    // Rotate left when the right grandchild has t's level; returns the subtree top.
    std::uint32_t split(std::uint32_t t) const {
        if (!t) return t;
        const std::uint32_t c = n(t).right;
        if (!c || !n(c).right || level(n(c).right) != level(t)) return t;
        replaceChild(n(t).parent, t, c);
        n(t).right = n(c).left;
        setParent(n(t).right, t);
        n(c).left = t;
        n(t).parent = c;
        ++n(c).level;
        return c;
    }
    std::uint32_t leftmost(std::uint32_t t) const {
        while (n(t).left) t = n(t).left;
        return t;
    }
    std::uint32_t rightmost(std::uint32_t t) const {
        while (n(t).right) t = n(t).right;
        return t;
    }
};

template <class K>
void ChainFree(zq_OrderedList<K> *l, std::uint32_t first, std::uint32_t last, std::uint32_t tail) {
    for (std::uint32_t i = first; i <= last; ++i) l->nodes[i].parent = i < last ? i + 1 : tail;
}

template <class K>
int Create(QLVOprob prob, zq_OrderedList<K> **out, unsigned hint) {
    *out = nullptr;
    zq_OrderedList<K> *l = nullptr;
    if (lnp_alloc_n(prob, &l, 1, true, kSource, kLineRecord) != 0) return -1;
    std::uint32_t cap = kDefaultCapacity;
    if (hint) {
        cap = kMinCapacity;
        while (cap < hint && cap < kMaxCapacity) cap <<= 1;
    }
    l->problem = prob;
    if (lnp_alloc_n(prob, &l->nodes, static_cast<std::size_t>(cap) + 1, false, kSource, kLineNodes) != 0) {
        lnp_free_n(prob, &l);
        return -1;
    }
    l->nodes[0] = zq_OrderedListNode<K>{};
    ChainFree(l, 1, cap, 0);
    l->capacity = cap;
    l->free = 1;
    *out = l;
    return 0;
}

template <class K>
void Destroy(zq_OrderedList<K> **list) {
    if (!list || !*list) return;
    zq_OrderedList<K> *l = *list;
    *list = nullptr;
    lnp_free_n(l->problem, &l->nodes);
    lnp_free_n(l->problem, &l);
}

template <class K>
int Insert(zq_OrderedList<K> *l, void *data, K key) {
    if (l->count == l->capacity) {
        if (l->capacity >= kMaxCapacity) return -1;
        const std::uint32_t cap = 2 * l->capacity;
        if (lnp_realloc_n(l->problem, &l->nodes, static_cast<std::size_t>(cap) + 1, kSource, kLineGrow) != 0) return -1;
        ChainFree(l, l->capacity + 1, cap, l->free);
        l->free = l->capacity + 1;
        l->capacity = cap;
    }
    const Tree<K> t{l};
    const std::uint32_t x = l->free;
    l->free = t.n(x).parent;
    t.n(x) = zq_OrderedListNode<K>{0, 0, 0, 1, key, data};
    ++l->count;
    if (!l->root) {
        l->root = x;
        return 0;
    }
    std::uint32_t p = l->root;
    for (;;) {
        std::uint32_t &next = !(key < t.n(p).key) ? t.n(p).right : t.n(p).left;
        if (!next) {
            next = x;
            t.n(x).parent = p;
            break;
        }
        p = next;
    }
    int quiet = 0;
    for (std::uint32_t u = x; u;) {
        const std::uint32_t skewed = t.skew(u), top = t.split(skewed);
        // A skew followed by a split can bring u back on top, one level higher: that is a change.
        quiet = skewed == u && top == u ? quiet + 1 : 0;
        if (quiet >= kQuietSteps || top == l->root) break;
        u = t.n(top).parent;
    }
    return 0;
}

template <class K>
void Delete(zq_OrderedList<K> *l, std::uint32_t x) {
    const Tree<K> t{l};
    if (t.level(x) > 1) {
        const std::uint32_t s = t.leftmost(t.n(x).right);
        t.n(x).key = t.n(s).key;
        t.n(x).data = t.n(s).data;
        x = s;
    }
    const std::uint32_t p = t.n(x).parent, c = t.n(x).right ? t.n(x).right : t.n(x).left;
    t.replaceChild(p, x, c);
    for (std::uint32_t u = p; u;) {
        const std::uint32_t want = t.level(u) - 1;
        if (t.level(t.n(u).left) < want || t.level(t.n(u).right) < want) {
            --t.n(u).level;
            const std::uint32_t r = t.n(u).right;
            if (r && t.level(r) > t.level(u)) t.n(r).level = t.level(u);
        }
        std::uint32_t top = t.skew(u);
        if (t.n(top).right) {
            const std::uint32_t r = t.skew(t.n(top).right);
            if (t.n(r).right) t.skew(t.n(r).right);
        }
        top = t.split(top);
        if (t.n(top).right) t.split(t.n(top).right);
        u = t.n(top).parent;
    }
    t.n(x) = zq_OrderedListNode<K>{};
    t.n(x).parent = l->free;
    l->free = x;
    --l->count;
}

template <class K>
std::uint32_t First(const zq_OrderedList<K> *l) {
    const Tree<K> t{const_cast<zq_OrderedList<K> *>(l)};
    return l->count < 2 || !l->root ? l->root : t.leftmost(l->root);
}
template <class K>
std::uint32_t Last(const zq_OrderedList<K> *l) {
    const Tree<K> t{const_cast<zq_OrderedList<K> *>(l)};
    return l->count < 2 || !l->root ? l->root : t.rightmost(l->root);
}

// In-order neighbour: dir 0 the successor, 1 the predecessor.
template <class K>
std::uint32_t Step(const zq_OrderedList<K> *l, std::uint32_t x, int dir) {
    if (!x) return 0;
    const Tree<K> t{const_cast<zq_OrderedList<K> *>(l)};
    const std::uint32_t down = dir ? t.n(x).left : t.n(x).right;
    if (down) return dir ? t.rightmost(down) : t.leftmost(down);
    for (std::uint32_t p = t.n(x).parent; p; x = p, p = t.n(p).parent)
        if ((dir ? t.n(p).right : t.n(p).left) == x) return p;
    return 0;
}

template <class K>
std::uint32_t Find(const zq_OrderedList<K> *l, K key) {
    if (!l) return 0;
    std::uint32_t cand = 0, u = l->root;
    bool equal = false;
    while (u) {
        const zq_OrderedListNode<K> &x = l->nodes[u];
        if (!(key >= x.key)) {
            u = x.left;
        } else if (key == x.key) {
            cand = u;
            equal = true;
            u = x.left;
        } else {
            if (!equal) cand = u;
            u = x.right;
        }
    }
    return cand;
}

}  // namespace

#define ZQ_ORDERED_LIST_DEFINE(P, K)                                                                                    \
    int zq_##P##OrderedList_Create(QLVOprob prob, zq_##P##OrderedList **out, unsigned size_hint) {                     \
        return Create(prob, out, size_hint);                                                                           \
    }                                                                                                                  \
    void zq_##P##OrderedList_Destroy(zq_##P##OrderedList **list) { Destroy(list); }                                    \
    int zq_##P##OrderedList_Insert(zq_##P##OrderedList *list, void *data, K key) { return Insert(list, data, key); }   \
    void zq_##P##OrderedList_Delete(zq_##P##OrderedList *list, unsigned node) { Delete(list, node); }                  \
    unsigned zq_##P##OrderedList_First(const zq_##P##OrderedList *list) { return First(list); }                        \
    unsigned zq_##P##OrderedList_Last(const zq_##P##OrderedList *list) { return Last(list); }                          \
    unsigned zq_##P##OrderedList_Next(const zq_##P##OrderedList *list, unsigned node) { return Step(list, node, 0); }  \
    unsigned zq_##P##OrderedList_Prev(const zq_##P##OrderedList *list, unsigned node) { return Step(list, node, 1); }  \
    unsigned zq_##P##OrderedList_Find(const zq_##P##OrderedList *list, K key) { return Find(list, key); }

ZQ_ORDERED_LIST_INSTANCES(ZQ_ORDERED_LIST_DEFINE)

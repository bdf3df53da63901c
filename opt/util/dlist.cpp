// dlist: see dlist.h.
#include "util/dlist.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
constexpr std::size_t kRecordSize = sizeof(dlist_node) > sizeof(dlist) ? sizeof(dlist_node) : sizeof(dlist);

dlist_node *NewNode(std::int32_t v, std::int64_t v64) {
    auto *n = static_cast<dlist_node *>(dlist_new());
    if (!n) return nullptr;
    n->value = v;
    n->value64 = v64;
    return n;
}
}  // namespace

void *dlist_new() { return std::calloc(1, kRecordSize); }

void *dlist_new_into(void **out) {
    *out = dlist_new();
    return *out;
}

dlist_node *dlist_node_alloc() { return static_cast<dlist_node *>(std::malloc(sizeof(dlist_node))); }

int dlist_clear(void *record) {
    std::memset(record, 0, kRecordSize);
    return 0;
}

dlist_node *dlist_push_back(dlist *l, std::int32_t v, std::int64_t v64) {
    dlist_node *n = NewNode(v, v64);
    if (!n) return nullptr;
    if (l->count == INT_MAX) {
        std::printf("unsupported\n");
        return n;
    }
    n->prev = l->last;
    if (l->last) l->last->next = n;
    else l->first = n;
    l->last = n;
    ++l->count;
    return n;
}

dlist_node *dlist_push_front(dlist *l, std::int32_t v, std::int64_t v64) {
    dlist_node *n = NewNode(v, v64);
    if (!n) return nullptr;
    n->next = l->first;
    if (l->first) l->first->prev = n;
    else l->last = n;
    l->first = n;
    ++l->count;
    return n;
}

dlist_node *dlist_insert_at(dlist *l, std::int32_t v, std::int64_t v64, int position) {
    if (position <= 1) return dlist_push_front(l, v, v64);
    if (position > l->count) return dlist_push_back(l, v, v64);
    dlist_node *n = NewNode(v, v64);
    if (!n) return nullptr;
    std::printf("unsupported\n");
    ++l->count;
    return n;
}

void dlist_for_each(dlist_node **first, void (*fn)(dlist_node *, void *), void *user) {
    for (dlist_node *n = *first; n;) {
        dlist_node *next = n->next;
        fn(n, user);
        n = next;
    }
}

void dlist_node_print(const dlist_node *n) {
    if (n->skipPrint) return;
    std::printf("%p %p %p %d %p", static_cast<const void *>(n), static_cast<const void *>(n->prev),
                static_cast<const void *>(n->next), n->value, reinterpret_cast<void *>(static_cast<std::intptr_t>(n->value64)));
}

void dlist_node_print_tab(const dlist_node *n) {
    dlist_node_print(n);
    std::printf("\t");
}

void dlist_print(dlist_node **first) {
    for (const dlist_node *n = *first; n; n = n->next) dlist_node_print_tab(n);
    std::printf("\n");
}

int pair_iter_init(pair_iter *s, int n) {
    s->n = n;
    if (n >= 2) {
        s->i = 1;
        s->j = 2;
        return 1;
    }
    s->i = s->j = 2;
    return 0;
}

int pair_iter_next(pair_iter *s) {
    if (s->j + 1 <= s->n) {
        ++s->j;
        return 1;
    }
    ++s->i;
    if (s->i < s->n) {
        s->j = s->i + 1;
        return 1;
    }
    ++s->j;
    return 0;
}

int pair_iter_index(const pair_iter *s, int *out) {
    if (!(s->i < s->j && s->j <= s->n)) return 1;
    *out = static_cast<int>(s->i * (s->n - (s->i + 1) / 2.0) + s->j - s->n);
    return 0;
}

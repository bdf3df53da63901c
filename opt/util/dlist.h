// dlist: two tiny general utilities: a doubly linked list of nodes carrying one
// 32-bit and one 64-bit value, with debug printing, and an enumerator of index
// pairs (i, j), 1 <= i < j <= n, in the order (1,2), (1,3), ..., (n-1,n).
// Entry points: dlist_new / _new_into / _node_alloc / _clear / _push_back /
// _push_front / _insert_at / _for_each / _node_print / _node_print_tab / _print;
// pair_iter_init / _next / _index.
// Owns: nothing; nodes and headers are the caller's (runtime heap).
#pragma once

#include <cstdint>

struct dlist_node {
    dlist_node *prev;
    dlist_node *next;
    std::int32_t value;
    std::int64_t value64;
    std::int64_t skipPrint;  // nonzero: left out of the printed output
};

struct dlist {
    dlist_node *first;
    dlist_node *last;
    std::int32_t count;
};

// Header and node records come from the same routines: a zeroed record big
// enough for either (null when memory runs out).
void *dlist_new();
void *dlist_new_into(void **out);
dlist_node *dlist_node_alloc();
int dlist_clear(void *record);
// Each returns the new node, or null when memory runs out (nothing changes).
dlist_node *dlist_push_back(dlist *l, std::int32_t v, std::int64_t v64);
dlist_node *dlist_push_front(dlist *l, std::int32_t v, std::int64_t v64);
// Position <= 1: front; > count: back; otherwise "unsupported" and the node unlinked.
dlist_node *dlist_insert_at(dlist *l, std::int32_t v, std::int64_t v64, int position);
void dlist_for_each(dlist_node **first, void (*fn)(dlist_node *, void *), void *user);
void dlist_node_print(const dlist_node *n);
void dlist_node_print_tab(const dlist_node *n);
void dlist_print(dlist_node **first);

struct pair_iter {
    std::int32_t i, j, n;
};
int pair_iter_init(pair_iter *s, int n);
int pair_iter_next(pair_iter *s);
int pair_iter_index(const pair_iter *s, int *out);

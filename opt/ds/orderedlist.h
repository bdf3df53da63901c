// orderedlist: ordered multisets of (key, data pointer) entries with O(log n)
// insertion, deletion and floor search and ordered walks in both directions.
// An AA tree (a balanced binary search tree with levels) whose nodes live in
// one growable array and link to each other by 32-bit node numbers; node 0 is
// the sentinel (level 0) standing for the absent node. Equal keys are kept in
// insertion order (a new entry goes right of every equal key on its path).
//
// One template over the key type gives zq_dOrderedList (double keys) and
// zq_iOrderedList (int keys); each has _Create / _Destroy / _Insert / _Delete /
// _First / _Last / _Next / _Prev / _Find, and zq_dOrderedList_Test checks the
// double instance (the toolkit self-test, lnptools_selftest).
// Callers: the heuristic manager and local-search heuristics, the MIP search
// driver, the root presolve. Owns: the record and node array, allocated from
// the problem given at creation. Allocation failures are reported
// ("Memory allocation failure.", message 14) and leave the list unchanged.
#pragma once

#include <cstdint>

#include "qlvo.h"

template <class K>
struct zq_OrderedListNode {
    std::uint32_t parent;  // for a free node: the next free node
    std::uint32_t left, right;
    std::uint32_t level;   // 1 for a leaf, 0 for the sentinel
    K key;
    void *data;
};

template <class K>
struct zq_OrderedList {
    zq_OrderedListNode<K> *nodes;  // capacity + 1 nodes, node 0 the sentinel
    std::uint32_t count;
    std::uint32_t capacity;
    std::uint32_t root;  // 0 when empty
    std::uint32_t free;  // first free node, 0 when none
    QLVOprob problem;
};

#define ZQ_ORDERED_LIST_INSTANCES(X) \
    X(d, double)                     \
    X(i, int)

#define ZQ_ORDERED_LIST_DECLARE(P, K)                                                         \
    using zq_##P##OrderedList = zq_OrderedList<K>;                                            \
    using zq_##P##OrderedList_Node = zq_OrderedListNode<K>;                                   \
    /* 0, or -1 on failure (*out null). */                                                    \
    int zq_##P##OrderedList_Create(QLVOprob prob, zq_##P##OrderedList **out, unsigned size_hint); \
    void zq_##P##OrderedList_Destroy(zq_##P##OrderedList **list);                             \
    /* 0, or -1 when the list cannot grow (unchanged). */                                     \
    int zq_##P##OrderedList_Insert(zq_##P##OrderedList *list, void *data, K key);             \
    void zq_##P##OrderedList_Delete(zq_##P##OrderedList *list, unsigned node);                \
    unsigned zq_##P##OrderedList_First(const zq_##P##OrderedList *list);                      \
    unsigned zq_##P##OrderedList_Last(const zq_##P##OrderedList *list);                       \
    unsigned zq_##P##OrderedList_Next(const zq_##P##OrderedList *list, unsigned node);        \
    unsigned zq_##P##OrderedList_Prev(const zq_##P##OrderedList *list, unsigned node);        \
    /* First node with the key, else the largest key below it; 0 when none. */                \
    unsigned zq_##P##OrderedList_Find(const zq_##P##OrderedList *list, K key);

ZQ_ORDERED_LIST_INSTANCES(ZQ_ORDERED_LIST_DECLARE)
#undef ZQ_ORDERED_LIST_DECLARE

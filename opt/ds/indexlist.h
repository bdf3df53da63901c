// indexlist: the toolkit's general work list. A doubly linked list of data
// pointers whose nodes live in one growable pool and are addressed by int node
// numbers, so links stay valid when the pool moves. Freed nodes are reused
// most-recently-freed first.
//
// Entry points: zq_IndexList_Create / _Destroy / _Clear / _Reset, walks
// (_First, _Last, _Next, _Prev, _Data), inserts (_PushBack, _InsertBefore,
// _InsertAfter), removals (_PopFront, _PopBack, _Remove), zq_lnptools_GetCount.
// Callers: heuristics, branching, the parallel MIP communication and work queue.
// Owns: its record and node pool, allocated from the problem given at creation.
// Allocation failures are reported ("Memory allocation failure.", message 14)
// and leave the list as it was.
#pragma once

#include "qlvo.h"

struct zq_IndexList_Node {
    void *data;
    int prev;  // meaningless on a free node
    int next;  // free nodes are chained through next
};

struct zq_IndexList {
    int head;   // first node, -1 when empty
    int tail;   // last node, -1 when empty
    int count;  // linked nodes
    zq_IndexList_Node *nodes;
    int capacity;
    int free;  // first free node, -1 when none
    QLVOprob problem;
};

// New list with a pool of capacity nodes (16 when capacity <= 0); null on failure.
zq_IndexList *zq_IndexList_Create(QLVOprob prob, int capacity);
void zq_IndexList_Destroy(zq_IndexList **list);
// Frees the pool and takes a fresh one of 16 nodes (on failure: empty, no pool).
void zq_IndexList_Clear(zq_IndexList *list);
// Empties the list keeping the pool.
void zq_IndexList_Reset(zq_IndexList *list);
inline int zq_IndexList_First(const zq_IndexList *l) { return l->head; }
inline int zq_IndexList_Last(const zq_IndexList *l) { return l->tail; }
// node -1 gives the head (Next) or the tail (Prev); -1 at the end.
inline int zq_IndexList_Next(const zq_IndexList *l, int node) { return node < 0 ? l->head : l->nodes[node].next; }
inline int zq_IndexList_Prev(const zq_IndexList *l, int node) { return node < 0 ? l->tail : l->nodes[node].prev; }
inline void *zq_IndexList_Data(const zq_IndexList *l, int node) { return l->nodes[node].data; }
// 0, or -1 when the pool cannot grow (list unchanged).
int zq_IndexList_PushBack(zq_IndexList *list, void *data);
int zq_IndexList_InsertBefore(zq_IndexList *list, int node, void *data);  // node -1: at the tail
int zq_IndexList_InsertAfter(zq_IndexList *list, int node, void *data);   // node -1: at the head
// Unlink the head / tail and return its data; null when empty.
void *zq_IndexList_PopFront(zq_IndexList *list);
void *zq_IndexList_PopBack(zq_IndexList *list);
// Unlinks a linked node (not checked).
void zq_IndexList_Remove(zq_IndexList *list, int node);
// The count of an index list or of a sparse index set (both keep it third).
int zq_lnptools_GetCount(const void *record);

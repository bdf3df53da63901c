// dheap: zq_dHeap, a max-heap of indices from a fixed range [lo, hi], each with
// a double key. Key changes and removals cost O(1) and leave the heap marked
// unordered (valid 0); the order is restored in one O(n) pass (Heapify) when
// the top is next needed, after which taking the top costs O(log n).
//
// Entry points: zq_dHeap_Create / _Destroy / _SetKey / _Remove / _Heapify /
// _Clear, and the inline _Contains / _Key / _PopTop.
// Callers: the diving and neighbourhood-search heuristics, row and column
// clustering of presolve.
// Owns: the record and its arrays, allocated from the problem given at creation.
#pragma once

#include "ds/offset_array.h"
#include "qlvo.h"

struct zq_dHeap {
    int lo, hi;
    int valid;    // 1 while heap[] is in heap order
    int count;    // members
    int *pos;     // pos[x - lo]: 0 for a non-member, else its place in heap
    OArr<int> heap;  // heap[1..count]
    double *key;  // key[x - lo]
    QLVOprob problem;
};

zq_dHeap *zq_dHeap_Create(QLVOprob prob, int lo, int hi);
void zq_dHeap_Destroy(zq_dHeap **heap);
// A member takes the key when it differs (valid 0); a non-member is appended.
void zq_dHeap_SetKey(zq_dHeap *h, int index, double key);
// Removes a member (non-members ignored); restore != 0 on a valid heap keeps it valid.
void zq_dHeap_Remove(zq_dHeap *h, int index, int restore);
void zq_dHeap_Heapify(zq_dHeap *h);
// Empties the heap (valid unchanged).
void zq_dHeap_Clear(zq_dHeap *h);
// Sifts the member at place p down (valid heap below p assumed).
void zq_dHeap_SiftDown(zq_dHeap *h, int p);

inline int zq_dHeap_Contains(const zq_dHeap *h, int index) { return h->pos[index - h->lo] != 0; }
inline double zq_dHeap_Key(const zq_dHeap *h, int index) { return h->key[index - h->lo]; }
// Takes the member with the largest key (heapifying first when needed). 0 with
// *index and *key set, or -1 when the heap is empty.
inline int zq_dHeap_PopTop(zq_dHeap *h, int *index, double *key) {
    if (h->count == 0) return -1;
    if (!h->valid) zq_dHeap_Heapify(h);
    const int top = h->heap[1];
    *index = top;
    *key = h->key[top - h->lo];
    h->pos[top - h->lo] = 0;
    const int last = h->heap[h->count--];
    if (h->count > 0) {
        h->heap[1] = last;
        h->pos[last - h->lo] = 1;
        zq_dHeap_SiftDown(h, 1);
    }
    return 0;
}

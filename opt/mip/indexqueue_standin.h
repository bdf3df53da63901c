// indexqueue_standin: STAND-IN for the data-structure kits' duplicate-free
// FIFO index queue, used by bound tightening until the kits land; it keeps
// the kit's record layout (range base, ring size, head, tail, ring of
// offsets, membership bits, problem) so that callers that push and pop
// inline need no change when the kit replaces it.
// Entry points: zq_IndexQueue_Create/Destroy/Count/Clear/AddAll/
// AddAllInRange/MoveAll, and the inline iq_* helpers.
// Owns: the ring and the bit words of each queue (problem's untracked memory).
#pragma once
#include <cstdint>

#include "qlvo.h"

struct zq_IndexQueue {
    int lo;          // lowest index
    int size;        // ring slots: hi - lo + 2
    int head;        // first queued slot
    int tail;        // one past the last queued slot
    int *ring;       // offsets index - lo
    uint32_t *bits;  // membership bit per offset
    QLVOprob problem;
};

zq_IndexQueue *zq_IndexQueue_Create(QLVOprob p, int lo, int hi);
void zq_IndexQueue_Destroy(zq_IndexQueue **q);
int zq_IndexQueue_Count(const zq_IndexQueue *q);
void zq_IndexQueue_Clear(zq_IndexQueue *q);
void zq_IndexQueue_AddAll(zq_IndexQueue *q, const zq_IndexQueue *other);
void zq_IndexQueue_AddAllInRange(zq_IndexQueue *q, const zq_IndexQueue *other);
void zq_IndexQueue_MoveAll(zq_IndexQueue *q, zq_IndexQueue *other);

// Highest index of the queue's range.
inline int iq_hi(const zq_IndexQueue *q) { return q->lo + q->size - 2; }
inline bool iq_in_range(const zq_IndexQueue *q, int i) { return i >= q->lo && i <= iq_hi(q); }
inline bool iq_member(const zq_IndexQueue *q, int i) {
    const unsigned b = static_cast<unsigned>(i - q->lo);
    return (q->bits[b >> 5] >> (b & 31)) & 1u;
}
inline bool iq_empty(const zq_IndexQueue *q) { return q->head == q->tail; }
// Appends i unless it is queued already (i must lie in the range).
inline void iq_push(zq_IndexQueue *q, int i) {
    const unsigned b = static_cast<unsigned>(i - q->lo);
    uint32_t &w = q->bits[b >> 5];
    const uint32_t m = 1u << (b & 31);
    if (w & m) return;
    w |= m;
    q->ring[q->tail] = static_cast<int>(b);
    if (++q->tail == q->size) q->tail = 0;
}
// Takes the first entry (the queue must not be empty).
inline int iq_pop(zq_IndexQueue *q) {
    const unsigned b = static_cast<unsigned>(q->ring[q->head]);
    if (++q->head == q->size) q->head = 0;
    q->bits[b >> 5] &= ~(1u << (b & 31));
    return static_cast<int>(b) + q->lo;
}
// Entry at ring slot s (for walks from head to tail without consuming).
inline int iq_at(const zq_IndexQueue *q, int s) { return q->ring[s] + q->lo; }
inline int iq_next(const zq_IndexQueue *q, int s) { return s + 1 == q->size ? 0 : s + 1; }

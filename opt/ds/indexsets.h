// indexsets: sets and work queues over a fixed range of integer indices
// [lo, hi] (column or row numbers; lo may be negative), with constant-time
// membership and clearing in time proportional to the content.
//
// zq_SparseIndexSet: unordered set, a dense position array plus a compact
// member list (pos[x] == p <=> members[p] == x, places 1..count).
// zq_IndexQueue: first-in first-out queue in which every index appears at most
// once, a ring of offsets (index - lo) plus a membership bit per offset; one
// ring slot always stays empty, so all hi - lo + 1 indices fit at once.
//
// Entry points: zq_SparseIndexSet_Create / _Destroy / _Copy / _Clear / _AddAll /
// _Assign / _RemoveAll and the inline _Add / _Remove / _Contains;
// zq_IndexQueue_Create / _Destroy / _Count / _Clear / _AddAll / _AddAllInRange /
// _MoveAll / _ShiftRange / _Save / _Load / _Sort / _SortByValue and the inline
// _Push / _Pop / _Contains.
// Callers: bound tightening, node management, presolve, branching, heuristics,
// probing cuts, the points manager.
// Owns: the records and their arrays, allocated from the problem given at
// creation. Allocation failures are reported ("Memory allocation failure.",
// message 14), free what was taken and return null (-1).
#pragma once

#include <cstdint>

#include "ds/offset_array.h"
#include "qlvo.h"

struct zq_SparseIndexSet {
    int lo, hi;
    int count;              // members
    int *pos;               // pos[x - lo]: 0 when x is absent, else its place in members
    OArr<int> members;      // members[1..count], room for hi - lo + 1
    QLVOprob problem;
};

zq_SparseIndexSet *zq_SparseIndexSet_Create(QLVOprob prob, int lo, int hi);
void zq_SparseIndexSet_Destroy(zq_SparseIndexSet **set);
zq_SparseIndexSet *zq_SparseIndexSet_Copy(const zq_SparseIndexSet *set);
void zq_SparseIndexSet_Clear(zq_SparseIndexSet *set);
// Adds every member of other not yet present, in other's member order.
void zq_SparseIndexSet_AddAll(zq_SparseIndexSet *set, const zq_SparseIndexSet *other);
// Clears, then copies other's members in order.
void zq_SparseIndexSet_Assign(zq_SparseIndexSet *set, const zq_SparseIndexSet *other);
// Removes every member of other that is present.
void zq_SparseIndexSet_RemoveAll(zq_SparseIndexSet *set, const zq_SparseIndexSet *other);

inline int zq_SparseIndexSet_Contains(const zq_SparseIndexSet *s, int x) { return s->pos[x - s->lo] != 0; }
// Adds x (in range) when absent.
inline void zq_SparseIndexSet_Add(zq_SparseIndexSet *s, int x) {
    int &p = s->pos[x - s->lo];
    if (p) return;
    s->members[++s->count] = x;
    p = s->count;
}
// Removes x when present: the last member takes its place.
inline void zq_SparseIndexSet_Remove(zq_SparseIndexSet *s, int x) {
    int &p = s->pos[x - s->lo];
    if (!p) return;
    const int last = s->members[s->count];
    s->pos[last - s->lo] = p;
    s->members[p] = last;
    p = 0;
    --s->count;
}

struct zq_IndexQueue {
    int lo;
    int size;   // ring slots: hi - lo + 2
    int head;   // first queued slot
    int tail;   // slot after the last queued one; empty when head == tail
    int *ring;  // offsets index - lo
    std::uint32_t *bits;  // bit b set <=> offset b is queued
    QLVOprob problem;
};

zq_IndexQueue *zq_IndexQueue_Create(QLVOprob prob, int lo, int hi);
void zq_IndexQueue_Destroy(zq_IndexQueue **queue);
int zq_IndexQueue_Count(const zq_IndexQueue *q);
void zq_IndexQueue_Clear(zq_IndexQueue *q);
// Appends each index queued in other (head to tail) not yet in q.
void zq_IndexQueue_AddAll(zq_IndexQueue *q, const zq_IndexQueue *other);
// The same, skipping indices outside q's range.
void zq_IndexQueue_AddAllInRange(zq_IndexQueue *q, const zq_IndexQueue *other);
// Drains other completely and appends each index not yet in q.
void zq_IndexQueue_MoveAll(zq_IndexQueue *q, zq_IndexQueue *other);
inline void zq_IndexQueue_ShiftRange(zq_IndexQueue *q, int delta) { q->lo += delta; }
// Writes the queue to a work-file channel of its problem; 0 or -1.
int zq_IndexQueue_Save(const zq_IndexQueue *q, int channel);
// Reads a queue written by Save; 0 with *out set, or -1 with *out null
// (also for a record whose counts or entries do not describe a queue).
int zq_IndexQueue_Load(QLVOprob prob, int channel, zq_IndexQueue **out);
// Entries ascending by index / by value[index] (value indexed by the index).
void zq_IndexQueue_Sort(zq_IndexQueue *q);
void zq_IndexQueue_SortByValue(zq_IndexQueue *q, const double *value);

inline int zq_IndexQueue_Contains(const zq_IndexQueue *q, int x) {
    const unsigned b = static_cast<unsigned>(x - q->lo);
    return (q->bits[b >> 5] >> (b & 31)) & 1u;
}
inline int zq_IndexQueue_IsEmpty(const zq_IndexQueue *q) { return q->head == q->tail; }
// Appends x (in range) when not queued.
inline void zq_IndexQueue_Push(zq_IndexQueue *q, int x) {
    const unsigned b = static_cast<unsigned>(x - q->lo);
    std::uint32_t &w = q->bits[b >> 5];
    const std::uint32_t m = 1u << (b & 31);
    if (w & m) return;
    w |= m;
    q->ring[q->tail] = static_cast<int>(b);
    if (++q->tail == q->size) q->tail = 0;
}
// Takes the next index (the queue must not be empty).
inline int zq_IndexQueue_Pop(zq_IndexQueue *q) {
    const unsigned b = static_cast<unsigned>(q->ring[q->head]);
    q->bits[b >> 5] &= ~(1u << (b & 31));
    if (++q->head == q->size) q->head = 0;
    return q->lo + static_cast<int>(b);
}

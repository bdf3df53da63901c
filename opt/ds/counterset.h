// counterset: two small kits of the constraint-branching candidate store.
// zq_CounterSet: n non-negative counters (1..n) with the number of idle ones
// (at zero or below) and the last counter that dropped to zero, so a free slot
// is found quickly (FindIdle: O(1) through the hint, else one scan).
// zq_LinkedTable: at most a fixed number of integer items ordered by a caller
// comparison: a binary search tree (no parent links) threaded into a doubly
// linked sorted list, in five parallel 1-based arrays allocated once for the
// limit. When full, a new item that beats the worst kept one evicts it (the
// owner is told through a callback): a running selection of the best N items.
// Entry points: zq_CounterSet_Create / _Reset / _Reserve / _Destroy /
// _Increment / _Decrement / _FindIdle; zq_LinkedTable_Create / _Init / _Reserve /
// _Destroy / _Clear / _ClearNode / _Insert / _EvictWorst / _First / _Next /
// _FindParent / _Link / _Descend / _DumpRow.
// Owns: the records and their arrays (plain heap); allocating operations return
// 0, or 1 (Create then releases what it made).
#pragma once

#include <cstdint>

#include "ds/offset_array.h"

struct zq_CounterSet {
    std::int32_t nCounters;
    std::int32_t nCapacity;
    OArr<std::int32_t> Counts;
    std::int32_t nIdle;  // counters at zero or below
    std::int32_t iHint;  // the counter that last dropped to zero, or 0
};

int zq_CounterSet_Create(zq_CounterSet **set, int n);
int zq_CounterSet_Reset(zq_CounterSet *s, int n);
int zq_CounterSet_Reserve(zq_CounterSet *s, int n);
void zq_CounterSet_Destroy(zq_CounterSet **set);
void zq_CounterSet_Increment(zq_CounterSet *s, int i);
void zq_CounterSet_Decrement(zq_CounterSet *s, int i);
int zq_CounterSet_FindIdle(zq_CounterSet *s, int *index);

typedef std::int32_t (*zq_LinkedTable_CompareFn)(void *user, std::int32_t item, std::int32_t kept);
typedef void (*zq_LinkedTable_EvictFn)(void *user, std::int32_t item);

struct zq_LinkedTable {
    std::int32_t nCount;      // nodes in use, slots 1..nCount
    std::int32_t nLimit;      // largest number of nodes kept
    std::int32_t nAllocated;  // length of each array
    std::int32_t iRoot, iHead, iTail;
    std::int32_t nMode;       // 1 keep the largest (evict the head), 2 keep the smallest, else never evict
    void *pUserData;
    zq_LinkedTable_CompareFn fnCompare;  // negative: the new item orders before the kept one
    zq_LinkedTable_EvictFn fnEvict;      // optional
    OArr<std::int32_t> Nxt, Prv, LtChild, GeChild, UI;
};

int zq_LinkedTable_Create(zq_LinkedTable **t, int limit, int mode, void *user, zq_LinkedTable_CompareFn cmp,
                          zq_LinkedTable_EvictFn evict);
int zq_LinkedTable_Init(zq_LinkedTable *t, int limit, int mode, void *user, zq_LinkedTable_CompareFn cmp,
                        zq_LinkedTable_EvictFn evict);
int zq_LinkedTable_Reserve(zq_LinkedTable *t, int n);
void zq_LinkedTable_Destroy(zq_LinkedTable **t);
void zq_LinkedTable_Clear(zq_LinkedTable *t);
int zq_LinkedTable_ClearNode(zq_LinkedTable *t, int slot);
// 0 when stored, 1 when rejected.
int zq_LinkedTable_Insert(zq_LinkedTable *t, std::int32_t item);
// 0 with the freed slot when the item beats the worst kept item (removed, evict
// callback told); 1 otherwise. The item is not stored.
int zq_LinkedTable_EvictWorst(zq_LinkedTable *t, std::int32_t item, std::int32_t *slot);
int zq_LinkedTable_First(const zq_LinkedTable *t, int direction, std::int32_t *item, std::int32_t *cursor);
int zq_LinkedTable_Next(const zq_LinkedTable *t, int direction, std::int32_t *item, std::int32_t *cursor);
int zq_LinkedTable_FindParent(const zq_LinkedTable *t, int slot, std::int32_t *parent, int direction);
void zq_LinkedTable_Link(zq_LinkedTable *t, int slot, int signedParent);
void zq_LinkedTable_Descend(const zq_LinkedTable *t, std::int32_t item, int start, int *depth, int *signedParent);
void zq_LinkedTable_DumpRow(const zq_LinkedTable *t, int slot);

// inthashmaps: two small multimaps with linear probing keyed by a 32-bit
// integer, and the toolkit hashes that callers key them with.
//
// zq_PtrHashMap: key -> data pointer (slot empty when data is null). Its slot
// array is allocated once at the capacity derived from the size hint; growth
// up to it and every shrink work inside that array.
// zq_IntHashMap: key -> non-negative int (slot empty when the value is -1).
// Both allow several entries per key (FindFirst / FindNext walk them). The
// maps do not hash: the home slot of key k is k & (size - 1). Deletion shifts
// the later entries of the run back, so no tombstones are left.
//
// Entry points: zq_HashString4, zq_HashBytes4, zq_HashInt64; zq_PtrHashMap_* and
// zq_IntHashMap_* (Create, Init, Destroy, Release, Clear, Insert, FindFirst,
// FindNext, GetData / GetValue, RemoveAt, Check; the pointer map also
// InsertUnique and Grow). The probing and deletion code is one template
// (inthashmaps.cpp) over the two slot layouts.
// Callers: the parameter-set manager, branching, the cut pool, node management,
// the pending coefficient buffer, cut retrieval, the QP storage, the LDL interface.
// Owns: the records (Create) and the slot arrays, from the problem given.
#pragma once

#include <cstddef>
#include <cstdint>

#include "qlvo.h"

int zq_HashString4(const char *s, int n);
int zq_HashBytes4(const void *p, std::size_t n);
std::uint32_t zq_HashInt64(std::int64_t v);

struct zq_PtrHashMap_Slot {
    int key;
    void *data;
};

struct zq_PtrHashMap {
    int size;       // active slots (power of two)
    int capacity;   // allocated slots (power of two, >= size)
    int count;
    int shrink_at;  // the map halves when count falls below this
    int grow_at;    // the map grows when an insert finds count equal to this
    double low_load;
    double max_load;
    zq_PtrHashMap_Slot *slots;
    QLVOprob problem;
};

void zq_PtrHashMap_Create(QLVOprob prob, zq_PtrHashMap **out, int size_hint, double low_load, double max_load);
int zq_PtrHashMap_Init(QLVOprob prob, zq_PtrHashMap *m, int size_hint, double low_load, double max_load);
void zq_PtrHashMap_Destroy(zq_PtrHashMap **map);
void zq_PtrHashMap_Release(zq_PtrHashMap *m);
void zq_PtrHashMap_Clear(zq_PtrHashMap *m);
// 0, or -1 when growing fails (map unchanged). data must not be null.
int zq_PtrHashMap_Insert(zq_PtrHashMap *m, void *data, int key);
// As Insert, but nothing (0) when the same data pointer sits on the key's run.
int zq_PtrHashMap_InsertUnique(zq_PtrHashMap *m, void *data, int key);
int zq_PtrHashMap_FindFirst(const zq_PtrHashMap *m, int key);  // slot, or -1
int zq_PtrHashMap_FindNext(const zq_PtrHashMap *m, int key, int slot);
inline void *zq_PtrHashMap_GetData(const zq_PtrHashMap *m, int slot) { return m->slots[slot].data; }
void zq_PtrHashMap_RemoveAt(zq_PtrHashMap *m, int slot);
int zq_PtrHashMap_Grow(zq_PtrHashMap *m);
// Consistency check: reports every fault found (warnings on the problem) and
// returns their number; 0 for a sound map.
int zq_PtrHashMap_Check(const zq_PtrHashMap *m);

struct zq_IntHashMap_Slot {
    int key;
    int value;  // -1: empty
};

struct zq_IntHashMap {
    int size;  // power of two
    int count;
    int grow_at;
    double max_load;
    zq_IntHashMap_Slot *slots;
    QLVOprob problem;
};

void zq_IntHashMap_Create(QLVOprob prob, zq_IntHashMap **out, int size_hint, double max_load);
int zq_IntHashMap_Init(QLVOprob prob, zq_IntHashMap *m, int size_hint, double max_load);
void zq_IntHashMap_Destroy(zq_IntHashMap **map);
void zq_IntHashMap_Release(zq_IntHashMap *m);
void zq_IntHashMap_Clear(zq_IntHashMap *m);
// value must be >= 0. 0, or -1 when growing fails (map unchanged).
int zq_IntHashMap_Insert(zq_IntHashMap *m, int value, int key);
int zq_IntHashMap_FindFirst(const zq_IntHashMap *m, int key);
int zq_IntHashMap_FindNext(const zq_IntHashMap *m, int key, int slot);
inline int zq_IntHashMap_GetValue(const zq_IntHashMap *m, int slot) { return m->slots[slot].value; }
void zq_IntHashMap_RemoveAt(zq_IntHashMap *m, int slot);
int zq_IntHashMap_Check(const zq_IntHashMap *m);

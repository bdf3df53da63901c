// pairsummap: zq_PairSumMap sums double values under keys of two 32-bit
// integers: a hash table with coalesced chains whose links live inside the
// entries (one allocation), 1-based, with a free-slot cursor that only moves
// upward between resets and a growth factor. There is no removal: entries go
// only through Reset and through growth, which drops sums that came to 0.
// Entry points: zq_PairSumMap_Create / _Destroy / _Reset / _Add / _AddNoGrow /
// _Load / _Get / _Count / _First / _Next / _NextFree / _Hash / _GrowTarget /
// _IsHashedKinds / _Resize.
// Callers: the constraint-branching code (a value per pair of rows).
// Owns: the record and the entry array (plain heap). Allocation failures
// return 1 and leave the map as it was.
#pragma once

#include <cstdint>

#include "ds/offset_array.h"

struct zq_PairSumMap_Entry {
    double dValue;        // the sum
    std::int32_t iKey1;
    std::int32_t iKey2;
    std::int32_t iNext;   // -1 free, 0 last of its chain, k > 0 the chain goes on at slot k
};

struct zq_PairSumMap {
    std::int32_t nBytes;
    std::int32_t nCapacity;
    std::int32_t iFreeCursor;  // nCapacity + 1 when the free-slot search ran off the end
    std::int32_t nCount;
    std::int32_t iKindA, iKindB;
    double dGrowth;            // growth multiplies the capacity by 1 + dGrowth (1.25 when not positive)
    std::int32_t bHashed;      // kinds (1, 2): a reset marks the slots free
    OArr<zq_PairSumMap_Entry> Entries;
};

int zq_PairSumMap_Create(zq_PairSumMap **map, int kindA, int kindB, int capacity, double growth);
void zq_PairSumMap_Destroy(zq_PairSumMap **map);
void zq_PairSumMap_Reset(zq_PairSumMap *m, int kindA, int kindB, double growth);
int zq_PairSumMap_Add(zq_PairSumMap *m, double value, std::int32_t key1, std::int32_t key2);
int zq_PairSumMap_AddNoGrow(zq_PairSumMap *m, double value, std::int32_t key1, std::int32_t key2);
int zq_PairSumMap_Load(zq_PairSumMap *m, const OArr<zq_PairSumMap_Entry> *records, int n);
int zq_PairSumMap_Get(const zq_PairSumMap *m, std::int32_t key1, std::int32_t key2, double *out);
void zq_PairSumMap_Count(const zq_PairSumMap *m, std::int32_t *out);
zq_PairSumMap_Entry *zq_PairSumMap_First(zq_PairSumMap *m, std::int32_t *cursor);
zq_PairSumMap_Entry *zq_PairSumMap_Next(zq_PairSumMap *m, std::int32_t *cursor);
int zq_PairSumMap_NextFree(zq_PairSumMap *m, std::int32_t *slot, int restart);
std::int32_t zq_PairSumMap_Hash(const zq_PairSumMap *m, std::int32_t key1, std::int32_t key2);
std::int32_t zq_PairSumMap_GrowTarget(const zq_PairSumMap *m);
int zq_PairSumMap_IsHashedKinds(int kindA, int kindB);
int zq_PairSumMap_Resize(zq_PairSumMap *m, int n);

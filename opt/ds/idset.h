// idset: sets of positive integer ids with constant-time membership, O(1)
// removal and an order-independent comparison, and the plain bit set they are
// built on.
//
// zq_BitSet: a fixed-capacity bit set; the handle points at the first bit word
// and the word before it holds the capacity in bits. Bit b (1-based) is bit
// (b - 1) % 32 of word (b - 1) / 32.
// zq_IdSet: the ids in insertion order in a one-based list (a zq_DynArray),
// a membership bit set and a deletion bit set. Removal only marks the entry;
// the list is compacted when at least 10 entries and a third of it are dead.
// Comparison sorts and hashes (CRC) the list only when it changed since the
// last normalisation and compares the lists only when the signatures agree.
//
// Entry points: zq_BitSet_Create / _Destroy / _Capacity / _ClearAll / _Sizes /
// _Resize / _Copy / _PopCount / _First / _Print and the inline _Get / _Set /
// _Clear; zq_IdSet_Create / _Destroy / _Capacity / _Add / _Remove / _Contains /
// _Count / _First / _ClearAll / _Purge / _Normalize / _Equal / _Assign /
// _Resize / _RandomMember / _Print / _ListChanged.
// Callers: the message filters of the messaging administration, the shared-
// state manager. Owns: the records, their list arrays and bit sets (plain heap).
// Allocating operations return 0, or 1 leaving the set as it was.
#pragma once

#include <cstdint>
#include <cstdio>

#include "ds/dynarray.h"

using zq_BitSet = std::uint32_t;  // a handle addresses the first bit word

int zq_BitSet_Create(zq_BitSet **set, int n);
void zq_BitSet_Destroy(zq_BitSet **set);
int zq_BitSet_Capacity(const zq_BitSet *set, int *out);
void zq_BitSet_ClearAll(zq_BitSet *set);
void zq_BitSet_Sizes(const zq_BitSet *set, int *wordBytes, int *words, int *words2, int *bytes, int *bytes2);
int zq_BitSet_Resize(zq_BitSet **set, int n, int keep);
int zq_BitSet_Copy(zq_BitSet **dst, const zq_BitSet *src);
int zq_BitSet_PopCount(const zq_BitSet *set, int *out);
int zq_BitSet_First(const zq_BitSet *set, int *bit);  // 1 with the lowest set bit, else 0
void zq_BitSet_Print(const zq_BitSet *set, std::FILE *stream, int limit);
inline int zq_BitSet_Get(const zq_BitSet *s, int b) { return static_cast<int>((s[(b - 1) >> 5] >> ((b - 1) & 31)) & 1u); }
inline void zq_BitSet_Set(zq_BitSet *s, int b) { s[(b - 1) >> 5] |= 1u << ((b - 1) & 31); }
inline void zq_BitSet_Clear(zq_BitSet *s, int b) { s[(b - 1) >> 5] &= ~(1u << ((b - 1) & 31)); }

struct zq_IdSet {
    int count;    // entries in list, live and lazily deleted
    int deleted;  // lazily deleted entries still in list
    int *list;    // one-based: list[1..count], the cached data pointer of listArray
    zq_DynArray *listArray;
    zq_BitSet *members;      // bit id set <=> id is a live member
    zq_BitSet *deletedBits;  // bit id set <=> id is in list but removed
    int normCount;           // count at the last normalisation; 0 after a purge
    std::uint32_t signature; // CRC of the normalised list
};

int zq_IdSet_Create(zq_IdSet **set, int capacity);
void zq_IdSet_Destroy(zq_IdSet **set);
int zq_IdSet_Capacity(const zq_IdSet *set, int *out);
int zq_IdSet_Add(zq_IdSet *set, int id);
void zq_IdSet_Remove(zq_IdSet *set, int id);
int zq_IdSet_Contains(const zq_IdSet *set, int id);
int zq_IdSet_Count(const zq_IdSet *set, int *out);
int zq_IdSet_First(const zq_IdSet *set, int *id, int *position);
void zq_IdSet_ClearAll(zq_IdSet *set);
int zq_IdSet_Purge(zq_IdSet *set);
void zq_IdSet_Normalize(zq_IdSet *set);
int zq_IdSet_Equal(zq_IdSet *a, zq_IdSet *b);
int zq_IdSet_Assign(zq_IdSet *dst, const zq_IdSet *src);
int zq_IdSet_Resize(zq_IdSet *set, int capacity, int keep);
int zq_IdSet_RandomMember(const zq_IdSet *set, int *id, std::uint32_t *seed);
void zq_IdSet_Print(const zq_IdSet *set, std::FILE *stream, int limit);
void zq_IdSet_ListChanged(zq_DynArray *array, void *set, std::uint32_t selector, int keep, int failed);

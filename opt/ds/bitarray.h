// bitarray: zq_BitArray, a growable array of bits numbered from 1, with a
// logical size, cached bounds that enclose every set bit and a stale mark.
// With the bounds, clearing everything touches only the words that can hold
// set bits; with the stale mark, shrinking the size costs nothing (the bits
// beyond the new size are cleared only when the size grows over them again).
//
// Bounds: when highSet >= lowSet every set bit of 1..size lies in
// [lowSet, highSet]; highSet < lowSet means no set bit is known and routines
// that rely on the bounds treat the whole size as possible. Setting a bit
// widens the bounds only while boundsStale is 0; clearing a bound bit makes
// them unknown. Bits size+1..staleMark are garbage until cleared.
//
// Entry points: zq_BitArray_Create / _Destroy / _ReserveWords / _Reserve /
// _SetSize / _ClearAll / _ClearStale / _Set / _Clear / _Get / _GetTo /
// _SetRange / _SetAll / _Swap / _Assign / _DeleteBit / _FirstSet / _NextSet /
// _FirstClear / _NextClear / _Print.
// Callers: adaptive histograms (valid nodes), sorted integer lists (marks),
// constraint branching, id sets. Owns: the record and its words (plain heap).
// Allocating operations return 0, or 1 with the array unchanged.
#pragma once

#include <cstdint>

#include "ds/offset_array.h"

struct zq_BitArray {
    int wordCount;     // 32-bit words allocated
    int capacityBits;  // wordCount * 32
    int size;          // logical number of bits
    int lowSet;        // every set bit >= lowSet; size + 1 when none or unknown
    int highSet;       // every set bit <= highSet; -1 when none or unknown
    int boundsStale;   // nonzero when the bounds are unknown
    int staleMark;     // highest bit above size that may still be set; -1 when none
    OArr<std::uint32_t> words;  // bit b: bit (b - 1) % 32 of words[(b - 1) / 32 + 1]
};

int zq_BitArray_Create(zq_BitArray **array, int n);
void zq_BitArray_Destroy(zq_BitArray **array);
int zq_BitArray_ReserveWords(zq_BitArray *a, int w, int keep);
int zq_BitArray_Reserve(zq_BitArray *a, int bits, int keep);
int zq_BitArray_SetSize(zq_BitArray *a, int n);
void zq_BitArray_ClearAll(zq_BitArray *a);
void zq_BitArray_ClearStale(zq_BitArray *a);
void zq_BitArray_Set(zq_BitArray *a, int i);
void zq_BitArray_Clear(zq_BitArray *a, int i);
inline int zq_BitArray_Get(const zq_BitArray *a, int i) {
    return static_cast<int>((a->words[((i - 1) >> 5) + 1] >> ((i - 1) & 31)) & 1u);
}
inline void zq_BitArray_GetTo(const zq_BitArray *a, int i, int *bit) { *bit = zq_BitArray_Get(a, i); }
void zq_BitArray_SetRange(zq_BitArray *a, int first, int last, int value);
void zq_BitArray_SetAll(zq_BitArray *a);
void zq_BitArray_Swap(zq_BitArray *a, int i, int j);
int zq_BitArray_Assign(zq_BitArray *dst, const zq_BitArray *src, const OArr<int> *map);
int zq_BitArray_DeleteBit(zq_BitArray *a, int i);
// Finders: 1 with *i set, or 0 with *i = -1.
int zq_BitArray_FirstSet(zq_BitArray *a, int *i);
int zq_BitArray_NextSet(const zq_BitArray *a, int *i);
int zq_BitArray_FirstClear(const zq_BitArray *a, int *i);
int zq_BitArray_NextClear(const zq_BitArray *a, int *i);
void zq_BitArray_Print(const zq_BitArray *a, int enabled, int limit);

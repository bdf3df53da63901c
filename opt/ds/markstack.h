// markstack: zq_MarkStack, a stack of fixed-size elements with nested marks.
// A mark remembers where the elements pushed after it begin; popping the mark
// drops all of them at once (O(1)). The kit gives storage, marks and growth;
// users push and pop elements by writing element top + 1 and the top index.
// Entry points: zq_MarkStack_Create / _Destroy / _Reset / _Reserve / _PushMark /
// _TopMark / _PopMark. Owns: the record and its two one-based arrays (plain
// heap). Allocating operations return 0, or 1 (an array already replaced stays).
#pragma once

#include <cstdint>

#include "ds/offset_array.h"

struct zq_MarkStack {
    std::int32_t markCount;
    std::int32_t markCapacity;
    std::int32_t top;              // elements in use
    std::int32_t elementCapacity;  // elements the array was allocated for
    std::int32_t byteCapacity;     // elementCapacity * elementSize at the last allocation
    std::int32_t elementSize;      // at least 1
    OArr<std::int32_t> marks;      // mark i: the first element above it
    char *elements;                // element i (1-based) starts at elements + (i - 1) * elementSize
};

int zq_MarkStack_Create(zq_MarkStack **stack, int elementSize);
void zq_MarkStack_Destroy(zq_MarkStack **stack);
void zq_MarkStack_Reset(zq_MarkStack *s, int elementSize);
int zq_MarkStack_Reserve(zq_MarkStack *s, int n, int elementSize, int m);
int zq_MarkStack_PushMark(zq_MarkStack *s);
int zq_MarkStack_TopMark(const zq_MarkStack *s, int *mark, int *top);
int zq_MarkStack_PopMark(zq_MarkStack *s);
inline void *zq_MarkStack_Element(const zq_MarkStack *s, int i) { return s->elements + static_cast<std::int64_t>(i - 1) * s->elementSize; }

// arena: two raw-memory tools of the toolkit.
// zq_Arena hands out small pieces from large blocks (2^shift bytes) that are
// never returned one by one: the arena is rewound to the start or to one
// remembered mark and its blocks are kept for reuse. Pieces are 8-aligned.
// zq_ByteBuffer is a growable byte array the caller fills directly, calling
// Grow when the next write would pass the capacity; it can also wrap memory
// the caller owns (it then never grows and never frees it).
//
// Entry points: zq_Arena_Create / _Destroy / _Alloc / _Reset / _Mark /
// _ReleaseToMark; zq_ByteBuffer_Create / _Init / _Wrap / _Grow / _Reset /
// _Release / _Destroy; zq_ReverseBytes.
// Callers: the branching framework (branch objects), node management (encoded
// node changes). Owns: records, block tables, blocks and buffer data, from the
// problem given at creation. Allocation failures are reported ("Memory
// allocation failure.", message 14) and leave the arena or buffer unchanged.
#pragma once

#include <cstdint>

#include "qlvo.h"

struct zq_Arena {
    int block_size;  // 2^shift bytes
    int shift;
    int mask;        // block_size - 1
    int position;    // (block number << shift) + offset in the block
    int mark;
    void **blocks;   // block table; null entries are blocks not yet allocated
    int table_size;
    QLVOprob problem;
};

zq_Arena *zq_Arena_Create(QLVOprob prob, int shift);
void zq_Arena_Destroy(zq_Arena **arena);
// n bytes (zeroed when zero != 0), or null (also for n above the block size).
void *zq_Arena_Alloc(zq_Arena *a, int n, int zero);
inline void zq_Arena_Reset(zq_Arena *a) { a->position = a->mark = 0; }
inline void zq_Arena_Mark(zq_Arena *a) { a->mark = a->position; }
inline void zq_Arena_ReleaseToMark(zq_Arena *a) { a->position = a->mark; }

struct zq_ByteBuffer {
    std::int64_t length;    // bytes in use
    std::int64_t capacity;
    void *data;
    int external;  // 1 when data belongs to the caller
    QLVOprob problem;
};

int zq_ByteBuffer_Create(QLVOprob prob, zq_ByteBuffer **out);
int zq_ByteBuffer_Init(QLVOprob prob, zq_ByteBuffer *b);
void zq_ByteBuffer_Wrap(QLVOprob prob, zq_ByteBuffer *b, void *data, std::int64_t size);
// 256 bytes first, then doubling: 0, -1 on allocation failure (unchanged), -3 for a wrapping buffer.
int zq_ByteBuffer_Grow(zq_ByteBuffer *b);
inline void zq_ByteBuffer_Reset(zq_ByteBuffer *b) { b->length = 0; }
void zq_ByteBuffer_Release(zq_ByteBuffer *b);
void zq_ByteBuffer_Destroy(zq_ByteBuffer **buffer);
void zq_ReverseBytes(char *p, std::int64_t n);

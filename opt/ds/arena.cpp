// arena: see arena.h.
#include "ds/arena.h"

#include <cstddef>
#include <cstring>
#include <utility>

#include "ds/lnptools_mem.h"

namespace {

constexpr const char *kSource = "lnptools";  // location of the failure reports
constexpr int kLineArenaRecord = 3322, kLineArenaTable = 3329, kLineTableGrow = 3287, kLineBlock = 3292;
constexpr int kLineBufferFirst = 3393, kLineBufferDouble = 3396, kLineBufferRecord = 3418;
constexpr int kInitialTable = 8;       // block-table entries of a new arena
constexpr int kPieceAlign = 8;         // pieces start at multiples of this
constexpr std::int64_t kFirstBuffer = 256;  // first capacity of a byte buffer
constexpr int kWrappingBuffer = -3;    // Grow's answer for a buffer over caller memory

// Makes block `blk` available (table growth, block allocation). 0 or -1.
int EnsureBlock(zq_Arena *a, int blk) {
    if (blk >= a->table_size) {
        int n = a->table_size;
        while (n <= blk) n *= 2;
        if (lnp_realloc_n(a->problem, &a->blocks, static_cast<std::size_t>(n), kSource, kLineTableGrow) != 0) return -1;
        std::memset(a->blocks + a->table_size, 0, static_cast<std::size_t>(n - a->table_size) * sizeof(void *));
        a->table_size = n;
    }
    if (!a->blocks[blk] &&
        lnp_alloc(a->problem, &a->blocks[blk], static_cast<std::size_t>(a->block_size), false, kSource, kLineBlock) != 0)
        return -1;
    return 0;
}

}  // namespace

zq_Arena *zq_Arena_Create(QLVOprob prob, int shift) {
    zq_Arena *a = nullptr;
    if (lnp_alloc_n(prob, &a, 1, true, kSource, kLineArenaRecord) != 0) return nullptr;
    a->shift = shift % 32;
    a->block_size = static_cast<int>(1u << a->shift);
    a->mask = a->block_size - 1;
    a->problem = prob;
    if (lnp_alloc_n(prob, &a->blocks, kInitialTable, true, kSource, kLineArenaTable) != 0) {
        lnp_free_n(prob, &a);
        return nullptr;
    }
    a->table_size = kInitialTable;
    return a;
}

void zq_Arena_Destroy(zq_Arena **arena) {
    if (!arena || !*arena) return;
    zq_Arena *a = *arena;
    for (int i = 0; i < a->table_size; ++i) lnp_free(a->problem, &a->blocks[i]);
    lnp_free_n(a->problem, &a->blocks);
    lnp_free_n(a->problem, arena);
}

void *zq_Arena_Alloc(zq_Arena *a, int n, int zero) {
    if (n > a->block_size || n < 0) return nullptr;
    int pos = a->position;
    if ((pos & a->mask) == 0 && EnsureBlock(a, pos >> a->shift) != 0) return nullptr;
    if ((pos & a->mask) + n > a->block_size) {
        pos = ((pos >> a->shift) + 1) << a->shift;
        if (EnsureBlock(a, pos >> a->shift) != 0) return nullptr;
    }
    char *p = static_cast<char *>(a->blocks[pos >> a->shift]) + (pos & a->mask);
    if (zero) std::memset(p, 0, static_cast<std::size_t>(n));
    a->position = pos + ((n + kPieceAlign - 1) / kPieceAlign) * kPieceAlign;
    return p;
}

int zq_ByteBuffer_Create(QLVOprob prob, zq_ByteBuffer **out) {
    if (lnp_alloc_n(prob, out, 1, true, kSource, kLineBufferRecord) != 0) return -1;
    (*out)->problem = prob;
    return 0;
}

int zq_ByteBuffer_Init(QLVOprob prob, zq_ByteBuffer *b) {
    std::memset(b, 0, sizeof *b);
    b->problem = prob;
    return 0;
}

void zq_ByteBuffer_Wrap(QLVOprob prob, zq_ByteBuffer *b, void *data, std::int64_t size) {
    b->problem = prob;
    b->data = data;
    b->length = b->capacity = size;
    b->external = 1;
}

int zq_ByteBuffer_Grow(zq_ByteBuffer *b) {
    if (b->external) return kWrappingBuffer;
    if (b->capacity == 0) {
        if (lnp_alloc(b->problem, &b->data, kFirstBuffer, false, kSource, kLineBufferFirst) != 0) return -1;
        b->capacity = kFirstBuffer;
        return 0;
    }
    const std::int64_t cap = 2 * b->capacity;
    if (lnp_realloc(b->problem, &b->data, static_cast<std::size_t>(cap), kSource, kLineBufferDouble) != 0) return -1;
    b->capacity = cap;
    return 0;
}

void zq_ByteBuffer_Release(zq_ByteBuffer *b) {
    if (!b->external) lnp_free(b->problem, &b->data);
    std::memset(b, 0, sizeof *b);
}

void zq_ByteBuffer_Destroy(zq_ByteBuffer **buffer) {
    if (!buffer || !*buffer) return;
    QLVOprob prob = (*buffer)->problem;
    if (!(*buffer)->external) lnp_free(prob, &(*buffer)->data);
    lnp_free_n(prob, buffer);
}

void zq_ReverseBytes(char *p, std::int64_t n) {
    for (std::int64_t i = 0; i < n / 2; ++i) std::swap(p[i], p[n - 1 - i]);
}

// probheap: the problem's private heap (a serialised heap of its own that
// tracks its blocks, so destroying it frees them all; no maximum size; its
// allocation failures are reported as message 656), scratch lists (blocks of
// one operation freed together, plain runtime memory), chunk arenas (bump
// allocation over a list of chunks) and a few memory utilities.
// Owns: the heap and its blocks, each list and its blocks, each arena's chunks.
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/ge_manager.h"
#include "core/problem.h"
#include "msg/messaging.h"

namespace {
constexpr int kScratchInitial = 16;     // entries of a new scratch list
constexpr int kScratchGrowth = 16;      // entries added when it is full
constexpr uint64_t kArenaMinChunk = 240;  // smallest chunk of an arena
constexpr int kArenaMinChunks = 5;        // chunk array entries after the first growth
constexpr uint32_t kFillPattern = 0xBAADF00Du;

// A block of the private heap: links before the caller's bytes.
struct HeapBlock {
    HeapBlock *prev, *next;
    alignas(16) unsigned char data[];
};
}  // namespace

struct ProbHeap {
    std::mutex lock;
    HeapBlock *head = nullptr;
    int64_t blocks = 0;
};

void prob_heap_create(QLVOprob p) {
    if (!p->search.heap) p->search.heap = new (std::nothrow) ProbHeap;
}

void prob_heap_destroy(QLVOprob p) {
    ProbHeap *h = p->search.heap;
    if (!h) return;
    for (HeapBlock *b = h->head; b;) {
        HeapBlock *n = b->next;
        std::free(b);
        b = n;
    }
    delete h;
    p->search.heap = nullptr;
}

int64_t prob_heap_block_count(QLVOprob p) { return p->search.heap ? p->search.heap->blocks : 0; }

namespace {
void *heap_take(QLVOprob p, size_t bytes, bool zero) {
    prob_heap_create(p);
    ProbHeap *h = p->search.heap;
    if (!h) return nullptr;
    // A size whose block header would wrap around is no size at all.
    if (bytes > SIZE_MAX - sizeof(HeapBlock)) return nullptr;
    HeapBlock *b = static_cast<HeapBlock *>(zero ? std::calloc(1, sizeof(HeapBlock) + bytes)
                                                 : std::malloc(sizeof(HeapBlock) + bytes));
    if (!b) return nullptr;
    std::lock_guard<std::mutex> l(h->lock);
    b->prev = nullptr;
    b->next = h->head;
    if (h->head) h->head->prev = b;
    h->head = b;
    ++h->blocks;
    return b->data;
}
}  // namespace

void *prob_heap_alloc(QLVOprob p, size_t bytes) {
    QLVOglobalenv *g = zq_ge();
    void *r = g->mallocHook ? g->mallocHook(bytes) : heap_take(p, bytes, false);
    if (!r && bytes != 0) zq_Messaging_Raise(p, "probheap", 0, 0, MSG_TREESEARCH_OUTOFMEMORY);
    return r;
}

void *prob_heap_calloc(QLVOprob p, size_t count, size_t size) {
    QLVOglobalenv *g = zq_ge();
    // count x size must not wrap: a wrapped product would hand out a tiny block.
    const bool wraps = size != 0 && count > SIZE_MAX / size;
    void *r = g->callocHook ? g->callocHook(count, size) : wraps ? nullptr : heap_take(p, count * size, true);
    if (!r && count != 0 && size != 0) zq_Messaging_Raise(p, "probheap", 0, 0, MSG_TREESEARCH_OUTOFMEMORY);
    return r;
}

void prob_heap_free(QLVOprob p, void *block) {
    if (!block) return;
    QLVOglobalenv *g = zq_ge();
    if (g->freeHook) return g->freeHook(block);
    ProbHeap *h = p->search.heap;
    if (!h) return;
    HeapBlock *b = reinterpret_cast<HeapBlock *>(static_cast<unsigned char *>(block) - offsetof(HeapBlock, data));
    std::lock_guard<std::mutex> l(h->lock);
    if (b->prev)
        b->prev->next = b->next;
    else
        h->head = b->next;
    if (b->next) b->next->prev = b->prev;
    --h->blocks;
    std::free(b);
}

void prob_heap_free_struct(QLVOprob p, StoredBounds **record) {
    StoredBounds *r = *record;
    if (!r) return;
    prob_heap_free(p, r->cols);
    prob_heap_free(p, r->types);
    prob_heap_free(p, r->values);
    prob_heap_free(p, r);
    *record = nullptr;
}

// ---- scratch lists ----------------------------------------------------------------------
struct ScratchList {
    void **items;
    int32_t count;
    int32_t capacity;
};

int scratch_list_create(ScratchList **handle) {
    if (*handle) return 0;
    ScratchList *l = static_cast<ScratchList *>(std::calloc(1, sizeof(ScratchList)));
    if (!l) return 1;
    l->items = static_cast<void **>(std::malloc(kScratchInitial * sizeof(void *)));
    if (!l->items) {
        std::free(l);
        return 1;
    }
    l->capacity = kScratchInitial;
    *handle = l;
    return 0;
}

namespace {
int scratch_record(ScratchList *l, void *block) {
    if (l->count == l->capacity) {
        void **n = static_cast<void **>(std::realloc(l->items, (l->capacity + kScratchGrowth) * sizeof(void *)));
        if (!n) return 1;
        l->items = n;
        l->capacity += kScratchGrowth;
    }
    l->items[l->count++] = block;
    return 0;
}
void scratch_forget(ScratchList *l, void *block) {
    for (int i = 0; i < l->count; ++i)
        if (l->items[i] == block) {
            std::memmove(l->items + i, l->items + i + 1, (l->count - i - 1) * sizeof(void *));
            --l->count;
            return;
        }
}
}  // namespace

void *scratch_list_alloc(ScratchList **handle, size_t size) {
    if (size == 0 || scratch_list_create(handle) != 0) return nullptr;
    void *b = std::malloc(size);
    if (!b) return nullptr;
    if (scratch_record(*handle, b) != 0) {
        std::free(b);
        return nullptr;
    }
    return b;
}

void scratch_list_free(ScratchList **handle, void *block) {
    if (!block || scratch_list_create(handle) != 0) return;
    scratch_forget(*handle, block);
    std::free(block);
}

int scratch_list_realloc(ScratchList **handle, void **block, size_t size) {
    if (scratch_list_create(handle) != 0) return 1;
    if (size == 0) {
        if (*block) scratch_list_free(handle, *block);
        *block = nullptr;
        return 0;
    }
    if (!*block) {
        void *b = scratch_list_alloc(handle, size);
        if (!b) return 1;
        *block = b;
        return 0;
    }
    ScratchList *l = *handle;
    if (l->count == l->capacity) {  // room to record a moved block
        void **n = static_cast<void **>(std::realloc(l->items, (l->capacity + kScratchGrowth) * sizeof(void *)));
        if (!n) return 1;
        l->items = n;
        l->capacity += kScratchGrowth;
    }
    void *b = std::realloc(*block, size);
    if (!b) return 1;
    if (b != *block) {
        scratch_forget(l, *block);
        l->items[l->count++] = b;
    }
    *block = b;
    return 0;
}

void *scratch_list_realloc_ptr(ScratchList **handle, void *block, size_t size) {
    void *b = block;
    if (scratch_list_realloc(handle, &b, size) != 0) return nullptr;
    return b;
}

void scratch_list_free_all(ScratchList **handle) {
    ScratchList *l = *handle;
    if (!l) return;
    for (int i = l->count - 1; i >= 0; --i) std::free(l->items[i]);
    std::free(l->items);
    std::free(l);
    *handle = nullptr;
}

int scratch_list_count(ScratchList *const *handle) { return *handle ? (*handle)->count : 0; }

// ---- chunk arenas -------------------------------------------------------------------------
int chunk_arena_init(ChunkArena *a) {
    a->chunks = nullptr;
    a->count = 0;
    a->capacity = 0;
    return 0;
}

int chunk_arena_alloc(ChunkArena *a, size_t bytes, void **out) {
    *out = nullptr;
    if (a->count > 0) {
        ArenaChunk &last = a->chunks[a->count - 1];
        if (last.capacity - last.used >= bytes) {
            *out = last.block + last.used;
            last.used += bytes;
            return 0;
        }
    }
    for (int i = 0; i < a->count; ++i) {
        ArenaChunk &c = a->chunks[i];
        if (c.capacity - c.used >= bytes) {
            *out = c.block + c.used;
            c.used += bytes;
            return 0;
        }
    }
    if (a->count == a->capacity) {
        int cap = 2 * a->count + 2;
        if (cap < kArenaMinChunks) cap = kArenaMinChunks;
        ArenaChunk *n = static_cast<ArenaChunk *>(std::realloc(a->chunks, cap * sizeof(ArenaChunk)));
        if (!n) return 1;
        a->chunks = n;
        a->capacity = cap;
    }
    const uint64_t size = bytes > kArenaMinChunk ? bytes : kArenaMinChunk;
    char *b = static_cast<char *>(std::malloc(size));
    if (!b) return 1;
    a->chunks[a->count++] = ArenaChunk{b, size, bytes};
    *out = b;
    return 0;
}

void chunk_arena_free(ChunkArena *a) {
    if (!a) return;
    for (int i = 0; i < a->count; ++i) std::free(a->chunks[i].block);
    std::free(a->chunks);
    chunk_arena_init(a);
}

// ---- utilities ------------------------------------------------------------------------------
int int_max_of(int count, ...) {
    if (count <= 0) return 0;
    va_list ap;
    va_start(ap, count);
    int m = va_arg(ap, int);
    for (int i = 1; i < count; ++i) {
        int v = va_arg(ap, int);
        if (v > m) m = v;
    }
    va_end(ap);
    return m;
}

void byte_swap_elements(int native, void *buffer, int64_t count, int elementSize) {
    if (native) return;
    unsigned char *p = static_cast<unsigned char *>(buffer);
    for (int64_t e = 0; e < count; ++e, p += elementSize)
        for (int i = 0, j = elementSize - 1; i < j; ++i, --j) {
            unsigned char t = p[i];
            p[i] = p[j];
            p[j] = t;
        }
}

int64_t mem_fill_baadf00d(void *buffer, int64_t length) {
    unsigned char *p = static_cast<unsigned char *>(buffer);
    int64_t i = 0;
    if ((reinterpret_cast<uintptr_t>(p) & 3) == 0)
        for (; i + 4 <= length; i += 4) std::memcpy(p + i, &kFillPattern, 4);
    const int64_t wordBytes = i;
    static const unsigned char kBytes[4] = {0x0D, 0xF0, 0xAD, 0xBA};
    for (int64_t k = 0; i < length; ++i, ++k) p[i] = kBytes[k & 3];
    return length - wordBytes;
}

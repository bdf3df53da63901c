// probmem: see probmem.h. The cached names come from probslots.def: one table
// expands into the refresh switch, so no accessor is written by hand.
#include "core/probmem.h"

#include <cstdlib>
#include <cstring>

#include "core/ge_manager.h"
#include "core/problem.h"

namespace {
constexpr int kAlignHeaderOsMajor = 4;  // systems up to this major version get the 8-byte header
constexpr size_t kAlignHeader = 8;      // extra bytes and alignment of the header

bool align_header() { return zq_ge()->osMajor > 0 && zq_ge()->osMajor <= kAlignHeaderOsMajor; }

void *align_up(void *raw) {
    uintptr_t a = reinterpret_cast<uintptr_t>(raw);
    uintptr_t b = (a + kAlignHeader) & ~static_cast<uintptr_t>(kAlignHeader - 1);  // 1..8 bytes further
    unsigned char *p = reinterpret_cast<unsigned char *>(b);
    p[-1] = static_cast<unsigned char>(b - a);
    return p;
}
void *raw_of(void *block) {
    unsigned char *p = static_cast<unsigned char *>(block);
    return p - p[-1];
}

bool tracked(int slot) { return slot >= 1 && slot <= kProbSlotCount; }

template <class T> T *view_of(void *block, int64_t back) {
    if (!block) return nullptr;
    return reinterpret_cast<T *>(reinterpret_cast<uintptr_t>(block) - static_cast<uintptr_t>(back * sizeof(T)));
}

int64_t matrix_base(QLVOprob p) { return p->ca.issv.matrixbase; }
}  // namespace

void *probmem_raw_malloc(size_t size) {
    QLVOglobalenv *ge = zq_ge();
    if (ge->mallocHook) return ge->mallocHook(size);
    if (align_header()) {
        void *raw = std::malloc(size + kAlignHeader);
        return raw ? align_up(raw) : nullptr;
    }
    return std::malloc(size);
}

void *probmem_raw_calloc(size_t size) {
    QLVOglobalenv *ge = zq_ge();
    if (ge->callocHook) return ge->callocHook(size, 1);
    if (align_header()) {
        void *raw = std::calloc(size + kAlignHeader, 1);
        return raw ? align_up(raw) : nullptr;
    }
    return std::calloc(size, 1);
}

void *probmem_raw_realloc(void *block, size_t size) {
    QLVOglobalenv *ge = zq_ge();
    if (ge->reallocHook) return ge->reallocHook(block, size);
    if (align_header() && block) {
        unsigned char *old = static_cast<unsigned char *>(block);
        const unsigned oldDist = old[-1];
        void *raw = std::realloc(raw_of(block), size + kAlignHeader);
        if (!raw) return nullptr;
        uintptr_t a = reinterpret_cast<uintptr_t>(raw);
        uintptr_t b = (a + kAlignHeader) & ~static_cast<uintptr_t>(kAlignHeader - 1);
        const unsigned newDist = static_cast<unsigned>(b - a);
        if (newDist != oldDist) std::memmove(reinterpret_cast<void *>(b), static_cast<char *>(raw) + oldDist, size);
        reinterpret_cast<unsigned char *>(b)[-1] = static_cast<unsigned char>(newDist);
        return reinterpret_cast<void *>(b);
    }
    if (align_header()) {
        void *raw = std::malloc(size + kAlignHeader);
        return raw ? align_up(raw) : nullptr;
    }
    return std::realloc(block, size);
}

void probmem_raw_free(void *block) {
    if (!block) return;
    QLVOglobalenv *ge = zq_ge();
    if (ge->freeHook) return ge->freeHook(block);
    if (align_header()) return std::free(raw_of(block));
    std::free(block);
}

// ---- cached names ------------------------------------------------------------------

#define QLVO_SLOT_SET_void(name, back)
#define QLVO_SLOT_SET_int32_t(name, back) c.name##_v = view_of<int32_t>(block, back);
#define QLVO_SLOT_SET_int64_t(name, back) c.name##_v = view_of<int64_t>(block, back);
#define QLVO_SLOT_SET_double(name, back) c.name##_v = view_of<double>(block, back);
#define QLVO_SLOT_SET_float(name, back) c.name##_v = view_of<float>(block, back);

void probmem_refresh(QLVOprob prob, int slot, void *block) {
    if (!prob) return;
    ProbCachedArrays &c = prob->a;
    const int64_t mbase = matrix_base(prob);
    (void)mbase;
    switch (slot) {
        case -1:
#define QLVO_SLOT(id, kept) break; case id:
#define QLVO_SLOT_NAME(id, name, type, mb) c.name = block; QLVO_SLOT_SET_##type(name, (mb) ? mbase : 1)
#include "core/probslots.def"
#undef QLVO_SLOT
#undef QLVO_SLOT_NAME
        break;
        default:
            break;
    }
}

int probmem_has_names(int slot) {
    switch (slot) {
#define QLVO_SLOT(id, kept) case id: return 1;
#define QLVO_SLOT_NAME(id, name, type, mb)
#include "core/probslots.def"
#undef QLVO_SLOT
#undef QLVO_SLOT_NAME
        default:
            return 0;
    }
}

int probmem_kept_by_presolve(int slot) {
    switch (slot) {
#define QLVO_SLOT(id, kept) case id: return kept;
#define QLVO_SLOT_NAME(id, name, type, mb)
#include "core/probslots.def"
#undef QLVO_SLOT
#undef QLVO_SLOT_NAME
        default:
            return 0;
    }
}

// ---- slot operations ----------------------------------------------------------------

namespace {
void record(QLVOprob prob, int slot, void *block, int32_t flags, uint64_t size) {
    ProbSlotHalf &h = prob->slots.current[slot];
    h.block = block;
    h.flags = flags;
    h.size = size;
    probmem_refresh(prob, slot, block);
}
}  // namespace

int probmem_alloc(QLVOprob prob, int slot, void **p, size_t size, int zero) {
    void *b = nullptr;
    if (size != 0) {
        b = zero ? probmem_raw_calloc(size) : probmem_raw_malloc(size);
        if (!b) {
            *p = nullptr;
            return tracked(slot) ? slot : kProbmemAllocFailUntracked;
        }
    }
    *p = b;
    if (tracked(slot) && prob) record(prob, slot, b, kSlotFlagOwned, size);
    return 0;
}

void probmem_free(QLVOprob prob, int slot, void **p) {
    if (!*p) return;
    if (tracked(slot) && prob && (prob->slots.current[slot].flags & kSlotFlagBorrowed) &&
        prob->slots.current[slot].block == *p) {
        *p = nullptr;
        record(prob, slot, nullptr, 0, 0);
        return;
    }
    probmem_raw_free(*p);
    *p = nullptr;
    if (tracked(slot) && prob) record(prob, slot, nullptr, 0, 0);
}

int probmem_realloc(QLVOprob prob, int slot, void **p, size_t size) {
    if (size == 0) {
        probmem_free(prob, slot, p);
        return 0;
    }
    void *b = *p ? probmem_raw_realloc(*p, size) : probmem_raw_malloc(size);
    if (!b) return tracked(slot) ? slot : kProbmemReallocFailUntracked;
    *p = b;
    if (tracked(slot) && prob) {
        ProbSlotHalf &h = prob->slots.current[slot];
        record(prob, slot, b, h.flags | kSlotFlagResized, size);
    }
    return 0;
}

int probmem_resize(QLVOprob prob, int slot, void **p, size_t size) {
    if (!*p) {
        if (tracked(slot) && prob) prob->slots.current[slot].size = size;
        return 0;
    }
    return probmem_realloc(prob, slot, p, size);
}

int probmem_push_and_alloc(QLVOprob prob, int slot, void **p, int64_t count, int64_t extra, size_t elementSize) {
    if (!tracked(slot)) return kProbmemAllocFailUntracked;
    prob->slots.saved[slot] = prob->slots.current[slot];
    prob->slots.current[slot] = ProbSlotHalf{};
    const size_t bytes = elementSize * static_cast<size_t>(count + extra);
    void *b = nullptr;
    if (bytes != 0) {
        b = probmem_raw_malloc(bytes);
        if (!b) {
            *p = nullptr;
            probmem_refresh(prob, slot, nullptr);
            return slot;
        }
    }
    *p = b;
    record(prob, slot, b, kSlotFlagOwned, bytes);
    const size_t keep = elementSize * static_cast<size_t>(count);
    if (keep && b && prob->slots.saved[slot].block) std::memcpy(b, prob->slots.saved[slot].block, keep);
    return 0;
}

int probmem_alloc_copy(QLVOprob prob, int slot, const void *source, size_t size) {
    if (!tracked(slot)) return kProbmemAllocFailUntracked;
    void *b = nullptr;
    int rc = probmem_alloc(prob, slot, &b, size, 0);
    if (rc) return rc;
    if (size && source) std::memcpy(b, source, size);
    return 0;
}

void probmem_attach_borrowed(QLVOprob prob, int slot, void *block) {
    if (!tracked(slot) || !prob) return;
    record(prob, slot, block, kSlotFlagBorrowed, 0);
}

void probmem_replace(QLVOprob prob, int slot, void **p, void *block, size_t size) {
    probmem_free(prob, slot, p);
    *p = nullptr;
    if (tracked(slot) && prob) {
        int32_t flags = prob->slots.current[slot].flags;
        record(prob, slot, block, flags | kSlotFlagResized, size);
    }
}

void zq_SwapMemory(QLVOprob prob, int slot, void **out) {
    if (!tracked(slot) || !prob) return;
    ProbSlotHalf t = prob->slots.current[slot];
    prob->slots.current[slot] = prob->slots.saved[slot];
    prob->slots.saved[slot] = t;
    probmem_refresh(prob, slot, prob->slots.current[slot].block);
    if (out) *out = prob->slots.current[slot].block;
}

void probmem_release_all(QLVOprob prob) {
    for (int s = 1; s <= kProbSlotCount; ++s) {
        void *b = prob->slots.current[s].block;
        probmem_free(prob, s, &b);
        prob->slots.current[s] = ProbSlotHalf{};
        zq_SwapMemory(prob, s, nullptr);
        b = prob->slots.current[s].block;
        probmem_free(prob, s, &b);
        prob->slots.current[s] = ProbSlotHalf{};
        probmem_refresh(prob, s, nullptr);
    }
}

void *probmem_block(QLVOprob prob, int slot) { return tracked(slot) ? prob->slots.current[slot].block : nullptr; }
int probmem_flags(QLVOprob prob, int slot) { return tracked(slot) ? prob->slots.current[slot].flags : 0; }
uint64_t probmem_size(QLVOprob prob, int slot) { return tracked(slot) ? prob->slots.current[slot].size : 0; }

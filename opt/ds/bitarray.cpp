// bitarray: see bitarray.h.
#include "ds/bitarray.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kWordBits = 32;

inline int WordOf(int b) { return ((b - 1) >> 5) + 1; }
inline std::uint32_t MaskOf(int b) { return 1u << ((b - 1) & 31); }

void MakeStale(zq_BitArray *a) {
    a->boundsStale = 1;
    a->lowSet = a->size + 1;
    a->highSet = -1;
}
void MakeEmpty(zq_BitArray *a) {
    a->boundsStale = 0;
    a->lowSet = a->size + 1;
    a->highSet = -1;
}

// Writes bits first..last without touching the bounds.
void WriteRange(zq_BitArray *a, int first, int last, bool value) {
    int b = first;
    while (b <= last) {
        const int w = WordOf(b), off = (b - 1) & 31, n = std::min(kWordBits - off, last - b + 1);
        const std::uint32_t m = (n == kWordBits ? ~0u : ((1u << n) - 1u)) << off;
        if (value) a->words[w] |= m;
        else a->words[w] &= ~m;
        b += n;
    }
}

// First bit in [from, to] that is set (want true) or clear; -1 when none.
int Scan(const zq_BitArray *a, int from, int to, bool want) {
    if (from < 1) from = 1;
    to = std::min(to, a->capacityBits);
    int b = from;
    while (b <= to) {
        const int w = WordOf(b), off = (b - 1) & 31;
        std::uint32_t x = want ? a->words[w] : ~a->words[w];
        x &= ~0u << off;
        if (x) {
            const int hit = (w - 1) * kWordBits + std::countr_zero(x) + 1;
            return hit <= to ? hit : -1;
        }
        b = w * kWordBits + 1;
    }
    return -1;
}

int Found(int hit, int *i) {
    *i = hit;
    return hit > 0 ? 1 : 0;
}

}  // namespace

int zq_BitArray_Create(zq_BitArray **array, int n) {
    auto *a = static_cast<zq_BitArray *>(oarr_heap_alloc(sizeof(zq_BitArray), true));
    *array = nullptr;
    if (!a) return 1;
    a->highSet = -1;
    a->staleMark = -1;
    if (n < 1) {
        a->lowSet = 1;
    } else {
        if (zq_BitArray_ReserveWords(a, n / kWordBits + 1, 0) != 0) {
            oarr_heap_free(a);
            return 1;
        }
        a->size = n;
        a->lowSet = n + 1;
    }
    *array = a;
    return 0;
}

void zq_BitArray_Destroy(zq_BitArray **array) {
    if (!array || !*array) return;
    oarr_free(&(*array)->words);
    oarr_heap_free(*array);
    *array = nullptr;
}

int zq_BitArray_ReserveWords(zq_BitArray *a, int w, int keep) {
    if (w <= 0) {
        oarr_free(&a->words);
        a->wordCount = a->capacityBits = 0;
        return 0;
    }
    if (a->wordCount >= w) return 0;
    OArr<std::uint32_t> fresh;
    if (oarr_alloc(w, OARR_MODE_REPLACE, &fresh) != 0) return 1;
    int kept = 0;
    if (keep) kept = oarr_copy(a->wordCount, &a->words, w, &fresh);
    std::memset(fresh.at(kept + 1), 0, static_cast<std::size_t>(w - kept) * sizeof(std::uint32_t));
    oarr_free(&a->words);
    a->words = fresh;
    a->wordCount = w;
    a->capacityBits = w * kWordBits;
    return 0;
}

int zq_BitArray_Reserve(zq_BitArray *a, int bits, int keep) {
    if (a->capacityBits >= bits) return 0;
    if (zq_BitArray_ReserveWords(a, bits / kWordBits + 1, keep) != 0) return 1;
    if (!keep) MakeEmpty(a);
    return 0;
}

int zq_BitArray_SetSize(zq_BitArray *a, int n) {
    if (n == a->size) return 0;
    if (n < a->size) {
        if (a->staleMark < 0) a->staleMark = a->size;
        a->size = n;
        if (n < a->highSet) MakeStale(a);
        return 0;
    }
    if (a->capacityBits < n && zq_BitArray_ReserveWords(a, n / kWordBits + 1, 1) != 0) return 1;
    if (a->staleMark < 0) {
        a->size = n;
        return 0;
    }
    zq_BitArray_SetRange(a, a->size + 1, n, 0);
    a->size = n;
    if (a->size >= a->staleMark) a->staleMark = -1;
    return 0;
}

void zq_BitArray_ClearAll(zq_BitArray *a) {
    int w1 = 1, w2 = 0;
    if (a->highSet < a->lowSet) {
        if (a->size > 0) w2 = WordOf(a->size);
    } else {
        w1 = WordOf(a->lowSet);
        w2 = WordOf(a->highSet);
    }
    if (a->size < a->staleMark) WriteRange(a, a->size + 1, a->staleMark, false);
    a->staleMark = -1;
    w2 = std::min(w2, a->wordCount);
    if (w2 >= w1) std::memset(a->words.at(w1), 0, static_cast<std::size_t>(w2 - w1 + 1) * sizeof(std::uint32_t));
    MakeEmpty(a);
}

void zq_BitArray_ClearStale(zq_BitArray *a) {
    if (a->staleMark > a->size) zq_BitArray_SetRange(a, a->size + 1, a->staleMark, 0);
    a->staleMark = -1;
}

void zq_BitArray_Set(zq_BitArray *a, int i) {
    if (!a->boundsStale) {
        a->lowSet = std::min(a->lowSet, i);
        a->highSet = std::max(a->highSet, i);
    }
    a->words[WordOf(i)] |= MaskOf(i);
}

void zq_BitArray_Clear(zq_BitArray *a, int i) {
    a->words[WordOf(i)] &= ~MaskOf(i);
    if (i == a->lowSet || i == a->highSet) MakeStale(a);
}

void zq_BitArray_SetRange(zq_BitArray *a, int first, int last, int value) {
    if (last < first) return;
    if (value) {
        if (!a->boundsStale) {
            a->lowSet = std::min(a->lowSet, first);
            a->highSet = std::max(a->highSet, last);
        }
    } else if ((a->lowSet >= first && a->lowSet <= last) || (a->highSet >= first && a->highSet <= last)) {
        MakeStale(a);
    }
    WriteRange(a, first, last, value != 0);
}

void zq_BitArray_SetAll(zq_BitArray *a) {
    if (a->size < 1) return;
    WriteRange(a, 1, a->size, true);
    if (!a->boundsStale) {
        a->lowSet = 1;
        a->highSet = a->size;
    }
}

void zq_BitArray_Swap(zq_BitArray *a, int i, int j) {
    const int bi = zq_BitArray_Get(a, i), bj = zq_BitArray_Get(a, j);
    if (bi == bj) return;
    const int on = bi ? j : i, off = bi ? i : j;
    a->words[WordOf(off)] &= ~MaskOf(off);
    zq_BitArray_Set(a, on);
}

int zq_BitArray_Assign(zq_BitArray *dst, const zq_BitArray *src, const OArr<int> *map) {
    const int oldSize = dst->size;
    if (dst->capacityBits < src->capacityBits) {
        OArr<std::uint32_t> fresh;
        const int w = src->capacityBits / kWordBits + 1;
        if (oarr_alloc(w, OARR_MODE_REPLACE, &fresh) != 0) return 1;
        std::memset(fresh.block(), 0, static_cast<std::size_t>(w) * sizeof(std::uint32_t));
        oarr_free(&dst->words);
        dst->words = fresh;
        dst->wordCount = w;
        dst->capacityBits = w * kWordBits;
        dst->staleMark = -1;
        MakeEmpty(dst);
    } else if (oldSize > src->size) {
        // Words beyond the source's are not rewritten: remember what they may hold.
        dst->staleMark = std::max(dst->staleMark, oldSize);
    }
    dst->size = src->size;
    if (map) {
        if (src->wordCount > 0)
            std::memset(dst->words.block(), 0, static_cast<std::size_t>(src->wordCount) * sizeof(std::uint32_t));
        MakeEmpty(dst);
        for (int i = 1; i <= dst->size; ++i) {
            const int k = (*map)[i];
            if (k > 0 && k <= dst->size && zq_BitArray_Get(src, k)) zq_BitArray_Set(dst, i);
        }
    } else {
        if (src->wordCount > 0) oarr_copy(src->wordCount, &src->words, dst->wordCount, &dst->words);
        dst->lowSet = src->lowSet;
        dst->highSet = src->highSet;
        dst->boundsStale = 0;
        dst->staleMark = std::max(dst->staleMark, src->staleMark);
    }
    if (dst->staleMark <= dst->size) dst->staleMark = -1;
    return 0;
}

int zq_BitArray_DeleteBit(zq_BitArray *a, int i) {
    if (i <= 0 || i > a->size) return 1;
    for (int b = i; b < a->size; ++b) {
        if (zq_BitArray_Get(a, b + 1)) a->words[WordOf(b)] |= MaskOf(b);
        else a->words[WordOf(b)] &= ~MaskOf(b);
    }
    a->words[WordOf(a->size)] &= ~MaskOf(a->size);
    const int oldSize = a->size--;
    if (i < a->highSet) {
        --a->highSet;
    } else if (i == a->highSet) {
        a->boundsStale = 1;
        a->highSet = -1;
    }
    if (i < a->lowSet) {
        --a->lowSet;
    } else if (i == a->lowSet) {
        a->boundsStale = 1;
        a->lowSet = oldSize;
    }
    return 0;
}

int zq_BitArray_FirstSet(zq_BitArray *a, int *i) {
    // Unknown bounds (after a clear of a bound bit or a shrink) say nothing
    // about where the set bits are, even when the size has grown back since:
    // the whole size is scanned and the lower bound tightened on the hit.
    const bool unknown = a->boundsStale || a->highSet < a->lowSet;
    if (a->highSet <= 0 || unknown) {
        a->highSet = a->size;
        a->boundsStale = 0;
    }
    bool tighten = false;
    if (a->size < a->lowSet || unknown) {
        a->lowSet = 1;
        a->boundsStale = 0;
        tighten = true;
    }
    const int hit = Scan(a, std::max(1, a->lowSet), a->highSet, true);
    if (hit > 0 && tighten) a->lowSet = hit;
    return Found(hit, i);
}

int zq_BitArray_NextSet(const zq_BitArray *a, int *i) {
    return Found(Scan(a, std::max(a->lowSet, *i + 1), a->highSet, true), i);
}

int zq_BitArray_FirstClear(const zq_BitArray *a, int *i) { return Found(Scan(a, 1, a->size, false), i); }

int zq_BitArray_NextClear(const zq_BitArray *a, int *i) { return Found(Scan(a, *i + 1, a->size, false), i); }

void zq_BitArray_Print(const zq_BitArray *a, int enabled, int limit) {
    if (!enabled) return;
    const int n = limit >= 0 ? std::min(limit, a->size) : a->size;
    for (int b = 1; b <= n; ++b) std::fputc(zq_BitArray_Get(a, b) ? '1' : '0', stdout);
}

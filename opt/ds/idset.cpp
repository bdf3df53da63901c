// idset: see idset.h.
#include "ds/idset.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kWordBits = 32;
constexpr int kPurgeMinDeleted = 10;  // a purge needs at least this many dead entries ...
constexpr int kPurgeDeadShare = 3;    // ... and count below this many times the dead ones
constexpr int kListMinGrowth = 10;    // smallest list after a growth
constexpr std::uint32_t kListSelector = 1;  // selector of the list's notify callback
constexpr int kShellGaps[] = {1023, 511, 255, 127, 63, 31, 15, 7, 3, 1};
constexpr std::uint32_t kCrcPolynomial = 0x04C11DB7u;

int WordCount(int n) { return n / kWordBits + 1; }
std::uint32_t *BlockOf(zq_BitSet *s) { return s - 1; }

zq_BitSet *NewBits(int n) {
    auto *b = static_cast<std::uint32_t *>(std::calloc(static_cast<std::size_t>(WordCount(n)) + 1, sizeof(std::uint32_t)));
    if (!b) return nullptr;
    b[0] = static_cast<std::uint32_t>(n);
    return b + 1;
}

struct CrcTable {
    std::uint32_t t[256];
    CrcTable() {
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i << 24;
            for (int k = 0; k < 8; ++k) c = (c & 0x80000000u) ? (c << 1) ^ kCrcPolynomial : (c << 1);
            t[i] = c;
        }
    }
};

std::uint32_t Crc(const int *list, int count) {
    static const CrcTable table;
    std::uint32_t crc = 0;
    for (int i = 1; i <= count; ++i) {
        const std::uint32_t v = static_cast<std::uint32_t>(list[i]);
        for (int k = 0; k < 4; ++k) crc = (crc << 8) ^ table.t[((crc >> 24) ^ (v >> (8 * k))) & 0xFFu];
    }
    return crc;
}

std::uint32_t WangHash(std::uint32_t a) {
    a += ~(a << 15);
    a ^= a >> 10;
    a += a << 3;
    a ^= a >> 6;
    a += ~(a << 11);
    a ^= a >> 16;
    return a;
}

// Room for one more list entry. 0 or 1.
int ListRoom(zq_IdSet *s) {
    if (static_cast<std::int64_t>(s->listArray->count) >= s->count + 1) return 0;
    return zq_DynArray_Reserve(s->listArray, std::max(kListMinGrowth, 2 * s->count), 1);
}

// The membership steps of Add once the capacity is known to suffice.
int AddMember(zq_IdSet *s, int id) {
    if (zq_BitSet_Get(s->members, id)) return 0;
    if (ListRoom(s) != 0) return 1;
    zq_BitSet_Set(s->members, id);
    if (s->deleted > 0 && zq_BitSet_Get(s->deletedBits, id)) {
        zq_BitSet_Clear(s->deletedBits, id);
        --s->deleted;
    } else {
        s->list[++s->count] = id;
    }
    return 0;
}

}  // namespace

// ---- bit set ---------------------------------------------------------------------------
int zq_BitSet_Create(zq_BitSet **set, int n) {
    *set = NewBits(std::max(n, 0));
    return *set ? 0 : 1;
}

void zq_BitSet_Destroy(zq_BitSet **set) {
    if (!set || !*set) return;
    std::free(BlockOf(*set));
    *set = nullptr;
}

int zq_BitSet_Capacity(const zq_BitSet *set, int *out) {
    const int n = static_cast<int>(set[-1]);
    if (out) *out = n;
    return n;
}

void zq_BitSet_ClearAll(zq_BitSet *set) {
    std::memset(set, 0, static_cast<std::size_t>(WordCount(zq_BitSet_Capacity(set, nullptr))) * sizeof(std::uint32_t));
}

void zq_BitSet_Sizes(const zq_BitSet *set, int *wordBytes, int *words, int *words2, int *bytes, int *bytes2) {
    const int w = (zq_BitSet_Capacity(set, nullptr) + 31) / kWordBits;
    if (wordBytes) *wordBytes = 4;
    if (words) *words = w;
    if (words2) *words2 = w;
    if (bytes) *bytes = 4 * w;
    if (bytes2) *bytes2 = 4 * w;
}

int zq_BitSet_Resize(zq_BitSet **set, int n, int keep) {
    const int old = zq_BitSet_Capacity(*set, nullptr);
    if (n == old) {
        if (!keep) zq_BitSet_ClearAll(*set);
        return 0;
    }
    if (!keep) {
        zq_BitSet *fresh = NewBits(n);
        if (!fresh) return 1;
        zq_BitSet_Destroy(set);
        *set = fresh;
        return 0;
    }
    const int wOld = WordCount(old), wNew = WordCount(n);
    auto *b = static_cast<std::uint32_t *>(
        std::realloc(BlockOf(*set), (static_cast<std::size_t>(wNew) + 1) * sizeof(std::uint32_t)));
    if (!b) return 1;
    if (wNew > wOld) std::memset(b + 1 + wOld, 0, static_cast<std::size_t>(wNew - wOld) * sizeof(std::uint32_t));
    if (n < old && (n % kWordBits) != 0) b[1 + n / kWordBits] &= (1u << (n % kWordBits)) - 1u;
    if (n < old && (n % kWordBits) == 0) b[1 + n / kWordBits] = 0;
    b[0] = static_cast<std::uint32_t>(n);
    *set = b + 1;
    return 0;
}

int zq_BitSet_Copy(zq_BitSet **dst, const zq_BitSet *src) {
    const int n = zq_BitSet_Capacity(src, nullptr);
    if (!*dst || zq_BitSet_Capacity(*dst, nullptr) < n) {
        zq_BitSet *fresh = NewBits(n);
        if (!fresh) return 1;
        zq_BitSet_Destroy(dst);
        *dst = fresh;
    }
    const int ws = WordCount(n), wd = WordCount(zq_BitSet_Capacity(*dst, nullptr));
    std::memcpy(*dst, src, static_cast<std::size_t>(ws) * sizeof(std::uint32_t));
    if (wd > ws) std::memset(*dst + ws, 0, static_cast<std::size_t>(wd - ws) * sizeof(std::uint32_t));
    return 0;
}

int zq_BitSet_PopCount(const zq_BitSet *set, int *out) {
    int n = 0;
    const int words = (zq_BitSet_Capacity(set, nullptr) + 31) / kWordBits;
    for (int w = 0; w < words; ++w) n += std::popcount(set[w]);
    if (out) *out = n;
    return n;
}

int zq_BitSet_First(const zq_BitSet *set, int *bit) {
    const int words = WordCount(zq_BitSet_Capacity(set, nullptr));
    for (int w = 0; w < words; ++w)
        if (set[w]) {
            for (int k = 0; k < kWordBits; ++k)
                if ((set[w] >> k) & 1u) {
                    *bit = w * kWordBits + k + 1;
                    return 1;
                }
        }
    return 0;
}

void zq_BitSet_Print(const zq_BitSet *set, std::FILE *stream, int limit) {
    if (!stream) return;
    const int n = zq_BitSet_Capacity(set, nullptr);
    std::fprintf(stream, "size=%9d(max %8d)", zq_BitSet_PopCount(set, nullptr), n);
    const int shown = limit >= 0 ? std::min(limit, n) : n;
    for (int b = 1; b <= shown; ++b) std::fputc(zq_BitSet_Get(set, b) ? '1' : '0', stdout);
}

// ---- id set -------------------------------------------------------------------------------
void zq_IdSet_ListChanged(zq_DynArray *array, void *set, std::uint32_t selector, int, int) {
    if (selector == kListSelector) static_cast<zq_IdSet *>(set)->list = reinterpret_cast<int *>(array->data);
}

int zq_IdSet_Create(zq_IdSet **set, int capacity) {
    auto *s = static_cast<zq_IdSet *>(std::calloc(1, sizeof(zq_IdSet)));
    *set = nullptr;
    if (!s) return 1;
    if (zq_DynArray_Create(&s->listArray, sizeof(int)) != 0 || zq_BitSet_Create(&s->members, capacity) != 0 ||
        zq_BitSet_Create(&s->deletedBits, capacity) != 0) {
        zq_IdSet_Destroy(&s);
        return 1;
    }
    s->listArray->callbackContext = s;
    s->listArray->callbackSelector = kListSelector;
    s->listArray->notifyCallback = zq_IdSet_ListChanged;
    *set = s;
    return 0;
}

void zq_IdSet_Destroy(zq_IdSet **set) {
    if (!set || !*set) return;
    zq_IdSet *s = *set;
    if (s->listArray) s->listArray->notifyCallback = nullptr;
    zq_DynArray_Destroy(&s->listArray);
    zq_BitSet_Destroy(&s->members);
    zq_BitSet_Destroy(&s->deletedBits);
    std::free(s);
    *set = nullptr;
}

int zq_IdSet_Capacity(const zq_IdSet *s, int *out) { return zq_BitSet_Capacity(s->members, out); }

int zq_IdSet_Add(zq_IdSet *s, int id) {
    if (id > zq_IdSet_Capacity(s, nullptr) && zq_IdSet_Resize(s, id, 1) != 0) return 1;
    return AddMember(s, id);
}

void zq_IdSet_Remove(zq_IdSet *s, int id) {
    if (!zq_IdSet_Contains(s, id)) return;
    zq_BitSet_Clear(s->members, id);
    if (!zq_BitSet_Get(s->deletedBits, id)) {
        zq_BitSet_Set(s->deletedBits, id);
        ++s->deleted;
    }
    if (s->deleted >= kPurgeMinDeleted && s->count < kPurgeDeadShare * s->deleted) zq_IdSet_Purge(s);
}

int zq_IdSet_Contains(const zq_IdSet *s, int id) {
    return id >= 1 && id - 1 < zq_IdSet_Capacity(s, nullptr) && zq_BitSet_Get(s->members, id);
}

int zq_IdSet_Count(const zq_IdSet *s, int *out) {
    const int n = s->count - s->deleted;
    if (out) *out = n;
    return n;
}

int zq_IdSet_First(const zq_IdSet *s, int *id, int *position) {
    for (int p = 1; p <= s->count; ++p)
        if (!s->deleted || !zq_BitSet_Get(s->deletedBits, s->list[p])) {
            *id = s->list[p];
            *position = p;
            return 1;
        }
    *position = s->count + 1;
    return 0;
}

void zq_IdSet_ClearAll(zq_IdSet *s) {
    int found = 0;
    for (int p = 1; p <= s->count; ++p) {
        const int id = s->list[p];
        zq_BitSet_Clear(s->members, id);
        if (found < s->deleted && zq_BitSet_Get(s->deletedBits, id)) {
            zq_BitSet_Clear(s->deletedBits, id);
            ++found;
        }
    }
    s->count = s->deleted = 0;
    // The list is empty: a normalisation recorded before no longer describes it.
    s->normCount = 0;
    s->signature = 0;
}

namespace {
void PurgeList(zq_IdSet *s) {
    int keep = 0, met = 0, p = 1;
    for (; p <= s->count && met < s->deleted; ++p) {
        const int id = s->list[p];
        if (zq_BitSet_Get(s->deletedBits, id)) {
            zq_BitSet_Clear(s->deletedBits, id);
            ++met;
        } else {
            s->list[++keep] = id;
        }
    }
    for (; p <= s->count; ++p) s->list[++keep] = s->list[p];
    s->count -= s->deleted;
    s->deleted = 0;
}
}  // namespace

int zq_IdSet_Purge(zq_IdSet *s) {
    if (s->deleted <= 0) return 0;
    PurgeList(s);
    s->normCount = 0;
    if (s->count == 0) s->signature = 0;  // the signature of the empty list
    return s->count;
}

void zq_IdSet_Normalize(zq_IdSet *s) {
    if (s->count == s->normCount && s->deleted == 0) return;
    if (s->deleted > 0) PurgeList(s);
    s->normCount = s->count;
    int *a = s->list;
    for (int h : kShellGaps) {
        if (s->count / 2 < h) continue;
        for (int i = h + 1; i <= s->count; ++i) {
            const int x = a[i];
            int j = i;
            for (; j > h && a[j - h] > x; j -= h) a[j] = a[j - h];
            a[j] = x;
        }
    }
    s->signature = Crc(a, s->count);
}

int zq_IdSet_Equal(zq_IdSet *a, zq_IdSet *b) {
    if (a == b) return 1;
    if (zq_IdSet_Count(a, nullptr) != zq_IdSet_Count(b, nullptr)) return 0;
    zq_IdSet_Normalize(a);
    zq_IdSet_Normalize(b);
    if (a->signature != b->signature) return 0;
    for (int p = 1; p <= a->count; ++p)
        if (a->list[p] != b->list[p]) return 0;
    return 1;
}

int zq_IdSet_Assign(zq_IdSet *dst, const zq_IdSet *src) {
    zq_IdSet_ClearAll(dst);
    bool sized = false;
    for (int p = 1; p <= src->count; ++p) {
        const int id = src->list[p];
        if (src->deleted && zq_BitSet_Get(src->deletedBits, id)) continue;
        if (!sized) {
            const int cap = zq_IdSet_Capacity(src, nullptr);
            if (zq_IdSet_Capacity(dst, nullptr) < cap && zq_IdSet_Resize(dst, cap, 1) != 0) return 1;
            sized = true;
        }
        if (AddMember(dst, id) != 0) return 1;
    }
    return 0;
}

int zq_IdSet_Resize(zq_IdSet *s, int capacity, int keep) {
    if (capacity > zq_IdSet_Capacity(s, nullptr)) {
        const int k = keep && s->count > 0 ? 1 : 0;
        // Resize a copy of each handle first, so that a failure leaves the set as it was.
        zq_BitSet *m = nullptr, *d = nullptr;
        if (zq_BitSet_Create(&m, capacity) != 0 || zq_BitSet_Create(&d, capacity) != 0) {
            zq_BitSet_Destroy(&m);
            return 1;
        }
        if (k) {
            zq_BitSet_Copy(&m, s->members);
            zq_BitSet_Copy(&d, s->deletedBits);
        }
        zq_BitSet_Destroy(&s->members);
        zq_BitSet_Destroy(&s->deletedBits);
        s->members = m;
        s->deletedBits = d;
        if (!k) {
            s->count = s->deleted = s->normCount = 0;
            s->signature = 0;
        }
        return 0;
    }
    if (!keep) zq_IdSet_ClearAll(s);
    return 0;
}

int zq_IdSet_RandomMember(const zq_IdSet *s, int *id, std::uint32_t *seed) {
    if (s->count == s->deleted) return 1;
    const std::uint32_t a = WangHash(*seed);
    *seed = a;
    const int start = static_cast<int>(a % static_cast<std::uint32_t>(s->count));
    for (int pass = 0; pass < 2; ++pass)
        for (int p = pass ? 1 : start + 1; p <= s->count; ++p)
            if (!s->deleted || !zq_BitSet_Get(s->deletedBits, s->list[p])) {
                *id = s->list[p];
                return 0;
            }
    return 1;
}

void zq_IdSet_Print(const zq_IdSet *s, std::FILE *stream, int limit) {
    if (!stream) return;
    const int n = zq_IdSet_Capacity(s, nullptr);
    std::fprintf(stream, "size=%9d(max %8d)", zq_IdSet_Count(s, nullptr), n);
    const int shown = limit >= 0 ? std::min(limit, n) : n;
    for (int b = 1; b <= shown; ++b) std::fputc(zq_BitSet_Get(s->members, b) ? '1' : '0', stdout);
}

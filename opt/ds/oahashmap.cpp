// oahashmap: see oahashmap.h. One engine (OaMap<Traits>) over the five entry
// layouts; the traits give the key hash and key equality. Memory from the C
// heap (through the offset-array layer's heap calls). No state, no locks.
#include "ds/oahashmap.h"

#include <cstring>
#include <functional>
#include <limits>
#include <new>

#include "ds/offset_array.h"

namespace {

// Bucket counts: primes, each about twice the previous. Only the entries up to
// 1610612741 fit the signed bucket count; the last two bound the search.
constexpr int kPrimeCount = 32;
constexpr std::uint32_t kPrimes[kPrimeCount] = {
    0u,         3u,         11u,        23u,        53u,         97u,         193u,        389u,
    769u,       1543u,      3079u,      6151u,      12289u,      24593u,      49157u,      98317u,
    196613u,    393241u,    786433u,    1572869u,   3145739u,    6291469u,    12582917u,   25165843u,
    50331653u,  100663319u, 201326611u, 402653189u, 805306457u,  1610612741u, 3221225473u, 4294967291u};
constexpr int kBucketsPerWord = 16;       // 2 flag bits per bucket in a 32-bit word
constexpr unsigned char kFreshFlagByte = 0xAA;  // every bucket empty
constexpr std::uint32_t kEmpty = 2;       // flag bit: bucket empty
constexpr std::uint32_t kDeleted = 1;     // flag bit: bucket deleted
constexpr std::uint64_t kFootprintSlack = 32;   // bytes of bookkeeping in LayoutInfo's footprint
constexpr std::uint64_t kFootprintPerWord = 16; // bytes counted per flag word in the footprint

inline std::uint32_t Bits(const std::uint32_t *f, std::uint32_t i) {
    return (f[i / kBucketsPerWord] >> (2 * (i % kBucketsPerWord))) & 3u;
}
inline void SetBits(std::uint32_t *f, std::uint32_t i, std::uint32_t b) {
    f[i / kBucketsPerWord] |= b << (2 * (i % kBucketsPerWord));
}
inline void ClearBits(std::uint32_t *f, std::uint32_t i, std::uint32_t b) {
    f[i / kBucketsPerWord] &= ~(b << (2 * (i % kBucketsPerWord)));
}
inline std::size_t FlagWords(std::uint32_t m) { return m / kBucketsPerWord + 1; }
inline std::int32_t UpperBound(std::uint32_t m) { return static_cast<std::int32_t>(m * kOaHashMapLoad + 0.5); }

// Probe walk: home = h mod n, step = 1 + h mod (n - 1).
struct Probe {
    std::uint32_t i, step, n;
    Probe(std::uint32_t h, std::uint32_t n_) : i(h % n_), step(1 + h % (n_ - 1)), n(n_) {}
    void Next() { i = (i + step < n) ? i + step : i + step - n; }
};

template <class MapT, class EntryT, class KeyT>
struct TraitsOf {
    using Map = MapT;
    using Entry = EntryT;
    using Key = KeyT;
};

struct T1 : TraitsOf<zq_OaHashMap1, zq_OaHashMap1_Entry, zq_OaHashMap1_Key> {
    static std::uint32_t Hash(const Key &k) { return static_cast<std::uint32_t>(k.key); }
    static bool Equal(const Key &a, const Key &b) { return a.key == b.key; }
};
template <class M, class E>
struct T64 : TraitsOf<M, E, zq_OaHashMap2_Key> {
    static std::uint32_t Hash(const zq_OaHashMap2_Key &k) { return static_cast<std::uint32_t>(k.key); }
    static bool Equal(const zq_OaHashMap2_Key &a, const zq_OaHashMap2_Key &b) { return a.key == b.key; }
};
using T2 = T64<zq_OaHashMap2, zq_OaHashMap2_Entry>;
using T5 = T64<zq_OaHashMap5, zq_OaHashMap5_Entry>;
struct T3 : TraitsOf<zq_OaHashMap3, zq_OaHashMap3_Entry, zq_OaHashMap3_Key> {
    static std::uint32_t Hash(const Key &k) { return static_cast<std::uint32_t>(k.key1 + k.key2); }
    static bool Equal(const Key &a, const Key &b) { return a.key1 == b.key1 && a.key2 == b.key2; }
};
struct T4 : TraitsOf<zq_OaHashMap4, zq_OaHashMap4_Entry, zq_OaHashMap4_Key> {
    static std::uint32_t Hash(const Key &k) {
        std::uint32_t h = 0;
        for (std::int32_t w : k.key) h += static_cast<std::uint32_t>(w);
        return h;
    }
    static bool Equal(const Key &a, const Key &b) { return std::memcmp(a.key, b.key, sizeof a.key) == 0; }
};

template <class Tr>
struct OaMap {
    using Map = typename Tr::Map;
    using Entry = typename Tr::Entry;
    using Key = typename Tr::Key;
    static_assert(sizeof(Key) <= sizeof(Entry), "the key is the head of an entry");

    // The key part of an entry-shaped record.
    static Key KeyOf(const void *p) {
        Key k;
        std::memcpy(&k, p, sizeof k);
        return k;
    }

    static void FreeStorage(Map *m) {
        oarr_heap_free(m->entries);
        oarr_heap_free(m->flags);
        *m = Map{};
    }
    static void Destroy(Map **h) {
        if (!*h) return;
        FreeStorage(*h);
        oarr_heap_free(*h);
        *h = nullptr;
    }
    static int Create(Map **h) {
        void *mem = oarr_heap_alloc(sizeof(Map), true);
        *h = mem ? new (mem) Map() : nullptr;
        return mem ? 0 : 1;
    }
    static int Init(Map *m) {
        *m = Map{};
        return 0;
    }

    // Bucket of the live entry with key k, or -1.
    static std::int64_t Find(const Map *m, const Key &k) {
        if (m->bucketCount == 0) return -1;
        const std::uint32_t n = static_cast<std::uint32_t>(m->bucketCount);
        Probe p(Tr::Hash(k), n);
        const std::uint32_t home = p.i;
        do {
            const std::uint32_t b = Bits(m->flags, p.i);
            if (b & kEmpty) return -1;
            if (b == 0 && Tr::Equal(KeyOf(&m->entries[p.i]), k)) return p.i;
            p.Next();
        } while (p.i != home);
        return -1;
    }

    static int Get(Map *m, const Key *k, Entry **out) {
        const std::int64_t b = Find(m, *k);
        if (out) *out = b >= 0 ? &m->entries[b] : nullptr;
        return b >= 0 ? 1 : 0;
    }

    static void Clear(Map *m) {
        if (!m->flags) return;
        std::memset(m->flags, kFreshFlagByte, FlagWords(static_cast<std::uint32_t>(m->bucketCount)) * sizeof(std::uint32_t));
        m->size = 0;
        m->occupiedCount = 0;
    }

    static int Resize(Map *m, std::uint32_t r) {
        int t = 0;
        for (int i = 0; i <= kPrimeCount - 2; ++i)
            if (kPrimes[i] <= r) t = i;
        const std::uint32_t mNew = kPrimes[t + 1];
        if (mNew > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) return 1;
        const std::int32_t upper = UpperBound(mNew);
        if (m->size >= upper) return 0;
        const std::size_t words = FlagWords(mNew);
        std::uint32_t *nf = static_cast<std::uint32_t *>(oarr_heap_alloc(words * sizeof(std::uint32_t), false));
        if (!nf) return 1;
        std::memset(nf, kFreshFlagByte, words * sizeof(std::uint32_t));
        const std::uint32_t oldCount = static_cast<std::uint32_t>(m->bucketCount);
        if (oldCount < mNew) {
            Entry *e = static_cast<Entry *>(oarr_heap_realloc(m->entries, mNew * sizeof(Entry)));
            if (!e) {
                oarr_heap_free(nf);
                return 1;
            }
            m->entries = e;
        }
        std::uint32_t *of = m->flags;
        for (std::uint32_t j = 0; j < oldCount; ++j) {
            if (Bits(of, j) != 0) continue;
            Entry carry = m->entries[j];
            SetBits(of, j, kDeleted);
            for (;;) {
                Probe p(Tr::Hash(KeyOf(&carry)), mNew);
                while (!(Bits(nf, p.i) & kEmpty)) p.Next();
                const std::uint32_t k = p.i;
                ClearBits(nf, k, kEmpty | kDeleted);
                if (k >= oldCount || Bits(of, k) != 0) {
                    m->entries[k] = carry;
                    break;
                }
                const Entry taken = m->entries[k];
                m->entries[k] = carry;
                SetBits(of, k, kDeleted);
                carry = taken;
            }
        }
        if (mNew < oldCount) {
            Entry *e = static_cast<Entry *>(oarr_heap_realloc(m->entries, mNew * sizeof(Entry)));
            if (e) m->entries = e;  // a failed shrink keeps the larger block
        }
        oarr_heap_free(of);
        m->flags = nf;
        m->bucketCount = static_cast<std::int32_t>(mNew);
        m->occupiedCount = m->size;
        m->upperBound = upper;
        return 0;
    }

    static int Reserve(Map *m, std::uint32_t c) {
        const std::uint32_t sum = c + static_cast<std::uint32_t>(m->occupiedCount);
        const double want = sum / kOaHashMapLoad + 0.5;
        const std::uint32_t r = want >= 4294967295.0 ? 4294967295u : static_cast<std::uint32_t>(want) + 1u;
        return Resize(m, r);
    }

    static int Rebuild(Map *m) {
        const std::uint32_t n = static_cast<std::uint32_t>(m->bucketCount);
        return Resize(m, n > 2u * static_cast<std::uint32_t>(m->size) ? n - 1 : n + 1);
    }

    static int Put(Map *m, const Entry *e, Entry **out) {
        if (m->occupiedCount >= m->upperBound && Rebuild(m) != 0) return 1;
        const Key k = KeyOf(e);
        for (;;) {
            const std::uint32_t n = static_cast<std::uint32_t>(m->bucketCount);
            Probe p(Tr::Hash(k), n);
            const std::uint32_t home = p.i;
            std::int64_t site = -1, target = -1;
            bool wasEmpty = false;
            do {
                const std::uint32_t b = Bits(m->flags, p.i);
                if (b & kEmpty) {
                    target = site >= 0 ? site : p.i;
                    wasEmpty = site < 0;
                    break;
                }
                if (b & kDeleted) {
                    if (site < 0) site = p.i;
                } else if (Tr::Equal(KeyOf(&m->entries[p.i]), k)) {
                    if (!m->keepExisting) m->entries[p.i] = *e;
                    if (out) *out = &m->entries[p.i];
                    return 0;
                }
                p.Next();
            } while (p.i != home);
            if (target < 0 && site >= 0) target = site;
            if (target < 0) {
                if (Rebuild(m) != 0) return 1;
                continue;
            }
            const std::uint32_t t = static_cast<std::uint32_t>(target);
            m->entries[t] = *e;
            if (wasEmpty) ++m->occupiedCount;
            ClearBits(m->flags, t, kEmpty | kDeleted);
            ++m->size;
            if (out) *out = &m->entries[t];
            return 0;
        }
    }

    // Bucket of an address inside the entry array, or -1.
    static std::int64_t BucketOf(const Map *m, const void *p) {
        if (!m->entries || m->bucketCount == 0) return -1;
        const std::uintptr_t a = reinterpret_cast<std::uintptr_t>(p);
        const std::uintptr_t lo = reinterpret_cast<std::uintptr_t>(m->entries);
        const std::uintptr_t hi = lo + static_cast<std::uintptr_t>(m->bucketCount) * sizeof(Entry);
        if (a < lo || a >= hi) return -1;
        return static_cast<std::int64_t>((a - lo) / sizeof(Entry));
    }

    static int Delete(Map *m, const void *p, Entry **out) {
        if (out) *out = nullptr;
        if (m->bucketCount == 0) return 0;
        std::int64_t b = BucketOf(m, p);
        if (b >= 0) {
            if (Bits(m->flags, static_cast<std::uint32_t>(b)) != 0) return 0;
        } else {
            b = Find(m, KeyOf(p));
            if (b < 0) return 0;
        }
        SetBits(m->flags, static_cast<std::uint32_t>(b), kDeleted);
        --m->size;
        if (out) *out = &m->entries[b];
        return 0;
    }

    template <class Visitor>
    static int ForEach(Map *m, Visitor visit, void *user, std::uint32_t userValue) {
        for (std::int32_t i = 0; i < m->bucketCount; ++i) {
            if (Bits(m->flags, static_cast<std::uint32_t>(i)) != 0) continue;
            if (visit(m, user, userValue, i, &m->entries[i]) != 0) return 1;
        }
        return 0;
    }

    static void EntryIndex(Map *m, const void *p, std::int32_t *index, std::int32_t *live) {
        const std::int64_t b = BucketOf(m, p);
        *index = static_cast<std::int32_t>(b);
        if (live) *live = (b >= 0 && Bits(m->flags, static_cast<std::uint32_t>(b)) == 0) ? 1 : 0;
    }

    static std::uint64_t Footprint(std::uint64_t n) {
        return n * sizeof(Entry) + kFootprintPerWord * (n / kBucketsPerWord + 1) + kFootprintSlack;
    }

    static void LayoutInfo(Map *m, std::uint64_t *entrySize, std::uint32_t *occupied, std::uint32_t *buckets,
                           std::uint64_t *occupiedBytes, std::uint64_t *bucketBytes) {
        if (entrySize) *entrySize = sizeof(Entry);
        if (occupied) *occupied = static_cast<std::uint32_t>(m->occupiedCount);
        if (buckets) *buckets = static_cast<std::uint32_t>(m->bucketCount);
        if (occupiedBytes) *occupiedBytes = Footprint(static_cast<std::uint32_t>(m->occupiedCount));
        if (bucketBytes) *bucketBytes = Footprint(static_cast<std::uint32_t>(m->bucketCount));
    }
};

static_assert(sizeof(zq_OaHashMap1_Entry) == 8 && sizeof(zq_OaHashMap2_Entry) == 16 &&
                  sizeof(zq_OaHashMap3_Entry) == 24 && sizeof(zq_OaHashMap4_Entry) == 20,
              "entry sizes of the five layouts");

}  // namespace

#define ZQ_OAHASHMAP_DEFINE(M, TR)                                                                          \
    void M##_FreeStorage(M *map) { OaMap<TR>::FreeStorage(map); }                                           \
    void M##_Destroy(M **handle) { OaMap<TR>::Destroy(handle); }                                            \
    int M##_Create(M **handle) { return OaMap<TR>::Create(handle); }                                        \
    int M##_Get(M *map, const M##_Key *key, M##_Entry **out) { return OaMap<TR>::Get(map, key, out); }      \
    void M##_Clear(M *map) { OaMap<TR>::Clear(map); }                                                       \
    int M##_Reserve(M *map, std::uint32_t count) { return OaMap<TR>::Reserve(map, count); }                 \
    int M##_Put(M *map, const M##_Entry *entry, M##_Entry **out) { return OaMap<TR>::Put(map, entry, out); } \
    int M##_Resize(M *map, std::uint32_t request) { return OaMap<TR>::Resize(map, request); }               \
    void M##_EntryIndex(M *map, const void *p, std::int32_t *index, std::int32_t *live) {                   \
        OaMap<TR>::EntryIndex(map, p, index, live);                                                         \
    }                                                                                                       \
    void M##_LayoutInfo(M *map, std::uint64_t *entrySize, std::uint32_t *occupied, std::uint32_t *buckets, \
                        std::uint64_t *occupiedBytes, std::uint64_t *bucketBytes) {                         \
        OaMap<TR>::LayoutInfo(map, entrySize, occupied, buckets, occupiedBytes, bucketBytes);               \
    }                                                                                                       \
    void M##_Size(M *map, std::int32_t *out) { *out = map->size; }                                          \
    int M##_Delete(M *map, const void *p, M##_Entry **out) { return OaMap<TR>::Delete(map, p, out); }       \
    int M##_ForEach(M *map, M##_Visitor visit, void *user, std::uint32_t userValue) {                       \
        return OaMap<TR>::ForEach(map, visit, user, userValue);                                             \
    }                                                                                                       \
    int M##_Init(M *map) { return OaMap<TR>::Init(map); }

ZQ_OAHASHMAP_DEFINE(zq_OaHashMap1, T1)
ZQ_OAHASHMAP_DEFINE(zq_OaHashMap2, T2)
ZQ_OAHASHMAP_DEFINE(zq_OaHashMap3, T3)
ZQ_OAHASHMAP_DEFINE(zq_OaHashMap4, T4)
ZQ_OAHASHMAP_DEFINE(zq_OaHashMap5, T5)

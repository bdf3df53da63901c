// chained_hash: the chained hash-table template and its engine. One engine
// (zq_cht::Engine<Traits>) serves every instance; an instance is a record type,
// an element type and a small traits struct naming its key hash, key equality,
// value rule (add, replace, keep), skip-zero rule, key copying and default
// minimum size. The instances themselves are declared in
// chained_hash_instances.h.
//
// Layout: all entries live in one 1-based slot array (`Entries_Ob`); collisions
// are chained through a parallel 1-based link array (`Next_Ob`: -1 free, 0 end
// of chain, k next slot) inside the same slots (coalesced chaining). Adding a
// present key merges the values by the instance's rule. A third array of back
// links (`Prev_Ob`) gives every slot its predecessor, so a removal costs the
// length of one chain, never a scan of the whole table.
// Callers: parameter tables, thread synchronisation, the solution pool,
// enumerator and checker, the MPS reader, the profiler, the name tools.
// Ownership: a table owns its record and its two arrays (and, in the
// key-owning instances, its key copies); it takes no lock.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

#include "ds/offset_array.h"

// Header fields common to every chained table, in this order.
template <class Elem>
struct zq_ChainedHashHeader {
    std::int32_t nSlots;       // capacity; 0 until the first insertion
    std::int32_t iFreeCursor;  // every slot below it is occupied (1..nSlots+1)
    std::int32_t nEntries;     // stored entries
    std::int32_t nMinSlots;    // smallest slot count a growth produces
    double dGrowth;            // growth factor
    OArr<std::int32_t> Next_Ob;  // chain links, 1..nSlots
    OArr<Elem> Entries_Ob;       // entries, 1..nSlots
    OArr<std::int32_t> Prev_Ob;  // back links of occupied slots (0: head of its chain), so
                                 // that a removal finds a slot's predecessor without a scan
};

namespace zq_cht {

constexpr double kDefaultGrowth = 2.0;  // growth factor of Create
constexpr std::int32_t kLinkFree = -1;  // link of a free slot
constexpr std::int32_t kLinkEnd = 0;    // link of the last slot of a chain

// The library's 32-bit integer mix (wrap-around, logical shifts).
inline std::uint32_t Mix(std::uint32_t k) noexcept {
    k += ~(k << 15);
    k ^= (k >> 10);
    k += (k << 3);
    k ^= (k >> 6);
    k += ~(k << 11);
    k ^= (k >> 16);
    return k;
}

// Two 32-bit keys: h1 = M(k1); M(h1 + k2) + h1.
inline std::uint32_t MixPair(std::uint32_t k1, std::uint32_t k2) noexcept {
    const std::uint32_t h1 = Mix(k1);
    return Mix(h1 + k2) + h1;
}

// Several keys folded: h = M(k1), then h = M(h + kj) for each further key.
inline std::uint32_t MixFold(const std::int32_t *keys, int n) noexcept {
    std::uint32_t h = Mix(static_cast<std::uint32_t>(keys[0]));
    for (int j = 1; j < n; ++j) h = Mix(h + static_cast<std::uint32_t>(keys[j]));
    return h;
}

// Counted integer list: h = M(n), then h = M(h + a[i]).
inline std::uint32_t MixList(std::int32_t n, const std::int32_t *a) noexcept {
    std::uint32_t h = Mix(static_cast<std::uint32_t>(n));
    for (std::int32_t i = 0; i < n; ++i) h = Mix(h + static_cast<std::uint32_t>(a[i]));
    return h;
}

// Text hash over exactly `len` bytes: wrapping sum of M over the little-endian
// 4-byte words, plus M of the zero-padded tail word. The empty text gives 0.
inline std::uint32_t TextHash(const char *key, std::int32_t len) noexcept {
    const unsigned char *p = reinterpret_cast<const unsigned char *>(key);
    std::uint32_t h = 0;
    std::int32_t i = 0;
    for (; i + 4 <= len; i += 4)
        h += Mix(static_cast<std::uint32_t>(p[i]) | static_cast<std::uint32_t>(p[i + 1]) << 8 |
                 static_cast<std::uint32_t>(p[i + 2]) << 16 | static_cast<std::uint32_t>(p[i + 3]) << 24);
    if (i < len) {
        std::uint32_t w = 0;
        for (int shift = 0; i < len; ++i, shift += 8) w |= static_cast<std::uint32_t>(p[i]) << shift;
        h += Mix(w);
    }
    return h;
}

// Equal texts of the same length (the lengths compared first).
inline bool TextEqual(const char *a, std::int32_t la, const char *b, std::int32_t lb) noexcept {
    return la == lb && std::memcmp(a, b, static_cast<std::size_t>(la)) == 0;
}

inline std::int32_t AddWrap(std::int32_t a, std::int32_t b) noexcept {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline std::int64_t AddWrap64(std::int64_t a, std::int64_t b) noexcept {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}

// Defaults of an instance's traits; instances hide what differs.
template <class TableT, class ElemT>
struct TraitsBase {
    using Table = TableT;
    using Elem = ElemT;
    static constexpr std::int32_t kMinSlots = 250;  // nMinSlots of Create
    static constexpr bool kOwnsKeys = false;        // slots hold released-by-us key copies
    // Sets the instance's own header fields after the common ones (Create, Create2). False: failure.
    static bool InitExtras(Table &) { return true; }
    // Releases what InitExtras made (Destroy, failed Create).
    static void DestroyExtras(Table &) {}
    // After Clear has emptied the slots.
    static void AfterClear(Table &) {}
    // Settles the key of a caller's element (measures text keys).
    static void Settle(const Table &, Elem &) {}
    // True when the element is to be skipped for a zero value.
    static bool SkipsZero(const Table &, const Elem &) { return false; }
    // Writes a caller's element into a free slot. False: the key copy failed.
    static bool WriteNew(Table &, Elem &slot, const Elem &e) {
        slot = e;
        return true;
    }
    // Writes an entry re-inserted by Rehash into a free slot.
    static void WriteMoved(Table &, Elem &slot, const Elem &e) { slot = e; }
    // Releases the key copy of an entry leaving the table (owning instances).
    static void ReleaseKey(Table &, Elem &) {}
    // Copies the stored values into the caller's element (Find with copy flag).
    static void CopyValues(Elem &, const Elem &) {}
};

// The engine: every operation of the template for one instance.
template <class Tr>
struct Engine {
    using Table = typename Tr::Table;
    using Elem = typename Tr::Elem;

    static std::int32_t HomeOf(const Table &t, std::uint32_t h) noexcept {
        return static_cast<std::int32_t>(h % static_cast<std::uint32_t>(t.nSlots)) + 1;
    }
    static std::int32_t Home(const Table &t, const Elem &e) noexcept { return HomeOf(t, Tr::Hash(t, e)); }

    static void FillFree(Table &t) {
        if (t.nSlots > 0)
            std::memset(t.Next_Ob.block(), 0xFF, static_cast<std::size_t>(t.nSlots) * sizeof(std::int32_t));
    }

    static int CreateWith(Table **h, std::int32_t minSlots, double growth) {
        void *mem = oarr_heap_alloc(sizeof(Table), true);
        if (!mem) {
            *h = nullptr;
            return 1;
        }
        Table *t = new (mem) Table();
        t->nMinSlots = minSlots;
        t->dGrowth = growth;
        t->iFreeCursor = 1;
        if (!Tr::InitExtras(*t)) {
            oarr_heap_free(t);
            *h = nullptr;
            return 1;
        }
        *h = t;
        return 0;
    }
    static int Create(Table **h) { return CreateWith(h, Tr::kMinSlots, kDefaultGrowth); }
    static int Create2(Table **h, std::int32_t minSlots, double growth) { return CreateWith(h, minSlots, growth); }

    static void ReleaseAllKeys(Table &t) {
        if constexpr (Tr::kOwnsKeys) {
            for (std::int32_t s = 1; s <= t.nSlots; ++s)
                if (t.Next_Ob[s] != kLinkFree) Tr::ReleaseKey(t, t.Entries_Ob[s]);
        }
    }

    static void Destroy(Table **h) {
        Table *t = *h;
        if (!t) return;
        ReleaseAllKeys(*t);
        Tr::DestroyExtras(*t);
        Resize(*t, 0);
        oarr_heap_free(t);
        *h = nullptr;
    }

    static std::int32_t NextSize(const Table &t, std::int32_t n) {
        const double grown = static_cast<double>(n) * t.dGrowth;
        const std::int64_t limit = std::numeric_limits<std::int32_t>::max();
        std::int64_t g = grown >= static_cast<double>(limit) ? limit : (grown > 0 ? static_cast<std::int64_t>(grown) : 0);
        std::int64_t r = static_cast<std::int64_t>(n) + 1;
        if (g > r) r = g;
        if (t.nMinSlots > r) r = t.nMinSlots;
        return static_cast<std::int32_t>(r > limit ? limit : r);
    }

    // Growth step: n > nSlots grows and rehashes, n <= 0 releases the arrays.
    // New arrays of n slots; false (nothing allocated) when memory is short.
    static bool AllocArrays(std::int32_t n, OArr<Elem> *entries, OArr<std::int32_t> *next, OArr<std::int32_t> *prev) {
        if (oarr_alloc(n, OARR_MODE_REPLACE, entries) != 0) return false;
        if (oarr_alloc_int(n, OARR_MODE_REPLACE, next) != 0) {
            oarr_free(entries);
            return false;
        }
        if (oarr_alloc_int(n, OARR_MODE_REPLACE, prev) != 0) {
            oarr_free(entries);
            oarr_free(next);
            return false;
        }
        return true;
    }

    static int Resize(Table &t, std::int32_t n) {
        if (n > t.nSlots) {
            OArr<Elem> entries;
            OArr<std::int32_t> next, prev;
            if (!AllocArrays(n, &entries, &next, &prev)) return 1;
            oarr_free(&t.Prev_Ob);  // back links are rebuilt with the chains
            t.Prev_Ob = prev;
            if (t.nSlots == 0) {
                t.Entries_Ob = entries;
                t.Next_Ob = next;
                t.nSlots = n;
                t.nEntries = 0;
                FillFree(t);
                t.iFreeCursor = 1;
                return 0;
            }
            OArr<Elem> oldEntries = t.Entries_Ob;
            OArr<std::int32_t> oldNext = t.Next_Ob;
            const std::int32_t oldSlots = t.nSlots;
            t.Entries_Ob = entries;
            t.Next_Ob = next;
            t.nSlots = n;
            const int r = Rehash(t, oldNext, oldEntries, oldSlots);
            oarr_free(&oldEntries);
            oarr_free(&oldNext);
            return r;
        }
        if (n <= 0) {
            oarr_free(&t.Entries_Ob);
            oarr_free(&t.Next_Ob);
            oarr_free(&t.Prev_Ob);
            t.nSlots = 0;
            t.nEntries = 0;  // no slots, no entries: lookups stay safe
            t.iFreeCursor = 1;
        }
        return 0;
    }

    // Stores `e` at free slot x. False when the key copy fails (slot stays free).
    template <bool kMoved>
    static bool StoreAt(Table &t, std::int32_t x, Elem &e) {
        if constexpr (kMoved) {
            Tr::WriteMoved(t, t.Entries_Ob[x], e);
        } else {
            if (!Tr::WriteNew(t, t.Entries_Ob[x], e)) return false;
        }
        t.Next_Ob[x] = kLinkEnd;
        t.Prev_Ob[x] = 0;
        ++t.nEntries;
        return true;
    }

    // Steps 2-4 of the insertion (no growth). kMoved: `e` is an entry re-inserted
    // by Rehash whose key copy, if any, moves with it.
    template <bool kMoved>
    static int Insert(Table &t, Elem &e, Elem **out) {
        const std::int32_t h = Home(t, e);
        if (t.Next_Ob[h] == kLinkFree) {
            if (!StoreAt<kMoved>(t, h, e)) return 1;
            if (out) *out = &t.Entries_Ob[h];
            return 0;
        }
        std::int32_t s = h;
        for (;;) {
            Elem &stored = t.Entries_Ob[s];
            if (Tr::Equal(t, stored, e)) {
                Tr::Merge(stored, e);
                if constexpr (kMoved) Tr::ReleaseKey(t, e);  // the stored entry keeps its own key
                if (out) *out = &stored;
                return 0;
            }
            if (t.Next_Ob[s] == kLinkEnd) break;
            s = t.Next_Ob[s];
        }
        std::int32_t f = t.iFreeCursor;
        while (f <= t.nSlots && t.Next_Ob[f] != kLinkFree) ++f;
        if (f > t.nSlots) {
            t.iFreeCursor = t.nSlots + 1;
            return 1;
        }
        t.iFreeCursor = f;
        if (!StoreAt<kMoved>(t, f, e)) return 1;
        t.Next_Ob[s] = f;
        t.Prev_Ob[f] = s;
        if (out) *out = &t.Entries_Ob[f];
        return 0;
    }

    static int Rehash(Table &t, OArr<std::int32_t> oldNext, OArr<Elem> oldEntries, std::int32_t oldSlots) {
        t.nEntries = 0;
        FillFree(t);
        t.iFreeCursor = 1;
        for (std::int32_t i = 1; i <= oldSlots; ++i) {
            if (oldNext[i] == kLinkFree) continue;
            Elem &e = oldEntries[i];
            if (Tr::SkipsZero(t, e)) {
                Tr::ReleaseKey(t, e);
                continue;
            }
            if (Insert<true>(t, e, nullptr) != 0) return 1;
        }
        return 0;
    }

    static int AddValue2(Table &t, Elem *e, Elem **out) {
        Tr::Settle(t, *e);
        if (Tr::SkipsZero(t, *e)) {
            if (out) *out = nullptr;
            return 0;
        }
        if (t.nEntries >= t.nSlots && Resize(t, NextSize(t, t.nEntries)) != 0) return 1;
        return Insert<false>(t, *e, out);
    }
    static int AddValue(Table &t, Elem *e) { return AddValue2(t, e, nullptr); }

    // Slot holding the element's key, or 0.
    static std::int32_t Locate(Table &t, Elem &e) {
        if (t.nEntries <= 0) return 0;
        Tr::Settle(t, e);
        std::int32_t s = Home(t, e);
        if (t.Next_Ob[s] == kLinkFree) return 0;
        for (;;) {
            if (Tr::Equal(t, t.Entries_Ob[s], e)) return s;
            if (t.Next_Ob[s] == kLinkEnd) return 0;
            s = t.Next_Ob[s];
        }
    }

    static int Find(Table &t, Elem *e, int copy) {
        const std::int32_t s = Locate(t, *e);
        if (s == 0) return 0;
        if (copy) Tr::CopyValues(*e, t.Entries_Ob[s]);
        return 1;
    }

    static int FindRef(Table &t, Elem *e, Elem **out) {
        const std::int32_t s = Locate(t, *e);
        if (s == 0) return 0;
        if (out) *out = &t.Entries_Ob[s];
        return 1;
    }

    static int GetNext(const Table &t, std::int32_t *cursor, Elem **out) {
        for (std::int32_t s = *cursor + 1; s <= t.nSlots; ++s) {
            if (t.Next_Ob[s] != kLinkFree) {
                *cursor = s;
                *out = &t.Entries_Ob[s];
                return 1;
            }
        }
        return 0;
    }
    static int GetFirst(const Table &t, std::int32_t *cursor, Elem **out) {
        *cursor = 0;
        return GetNext(t, cursor, out);
    }

    static int Remove(Table &t, Elem *e, Elem **out) {
        if (t.nEntries <= 0) return 0;
        Tr::Settle(t, *e);
        std::int32_t c = Home(t, *e);
        if (t.Next_Ob[c] == kLinkFree) return 0;
        std::int32_t p = 0;
        while (!Tr::Equal(t, t.Entries_Ob[c], *e)) {
            if (t.Next_Ob[c] == kLinkEnd) return 0;
            p = c;
            c = t.Next_Ob[c];
        }
        --t.nEntries;
        // The key sat at its home slot: a chain of other keys may still pass through it.
        if (p == 0) p = t.Prev_Ob[c];
        // Move into the slot being freed the first later entry whose home it is.
        for (;;) {
            std::int32_t prev = c;
            std::int32_t s = t.Next_Ob[c];
            while (s > 0 && Home(t, t.Entries_Ob[s]) != c) {
                prev = s;
                s = t.Next_Ob[s];
            }
            if (s <= 0) break;
            Elem tmp = t.Entries_Ob[c];
            t.Entries_Ob[c] = t.Entries_Ob[s];
            t.Entries_Ob[s] = tmp;
            p = prev;
            c = s;
        }
        const std::int32_t after = t.Next_Ob[c];
        if (p > 0) t.Next_Ob[p] = after;
        if (after > 0) t.Prev_Ob[after] = p;
        if (c < t.iFreeCursor) t.iFreeCursor = c;
        Tr::ReleaseKey(t, t.Entries_Ob[c]);
        if (out) *out = &t.Entries_Ob[c];
        t.Next_Ob[c] = kLinkFree;
        return 1;
    }

    static void Clear(Table &t) {
        ReleaseAllKeys(t);
        if (t.nEntries > 0) {
            t.nEntries = 0;
            FillFree(t);
        } else {
            t.nEntries = 0;
        }
        std::int32_t f = 1;
        while (f <= t.nSlots && t.Next_Ob[f] != kLinkFree) ++f;
        t.iFreeCursor = f;
        Tr::AfterClear(t);
    }

    static int Repack(Table &t) {
        if (t.nSlots <= 0) return 0;
        OArr<Elem> entries;
        OArr<std::int32_t> next, prev;
        if (!AllocArrays(t.nSlots, &entries, &next, &prev)) return 1;
        oarr_free(&t.Prev_Ob);
        t.Prev_Ob = prev;
        OArr<Elem> oldEntries = t.Entries_Ob;
        OArr<std::int32_t> oldNext = t.Next_Ob;
        t.Entries_Ob = entries;
        t.Next_Ob = next;
        const int r = Rehash(t, oldNext, oldEntries, t.nSlots);
        oarr_free(&oldEntries);
        oarr_free(&oldNext);
        return r;
    }
};

}  // namespace zq_cht

// Declares the template's operation set of instance T (record T, element T##_Elem).
#define ZQ_CHT_DECLARE(T)                                                                               \
    int T##_Create(T **handle);                                                                         \
    int T##_Create2(T **handle, std::int32_t minSlots, double growth);                                  \
    void T##_Destroy(T **handle);                                                                       \
    void T##_Clear(T *table);                                                                           \
    void T##_NextSize(T *table, std::int32_t n, std::int32_t *out);                                     \
    int T##_AddValue(T *table, T##_Elem *elem);                                                         \
    int T##_AddValue2(T *table, T##_Elem *elem, T##_Elem **out);                                        \
    int T##_Find(T *table, T##_Elem *elem, int copy = 0);                                               \
    int T##_FindRef(T *table, T##_Elem *elem, T##_Elem **out);                                          \
    int T##_GetFirst(T *table, std::int32_t *cursor, T##_Elem **out);                                   \
    int T##_GetNext(T *table, std::int32_t *cursor, T##_Elem **out);                                    \
    int T##_Remove(T *table, T##_Elem *elem, T##_Elem **out);                                           \
    int T##_Repack(T *table);                                                                           \
    int T##_Rehash(T *table, OArr<std::int32_t> oldNext, OArr<T##_Elem> oldEntries, std::int32_t oldSlots); \
    std::int32_t T##_GetSize(T *table);

// Defines the operation set of instance T over traits TR (in one source unit).
#define ZQ_CHT_DEFINE(T, TR)                                                                            \
    int T##_Create(T **handle) { return zq_cht::Engine<TR>::Create(handle); }                           \
    int T##_Create2(T **handle, std::int32_t minSlots, double growth) {                                 \
        return zq_cht::Engine<TR>::Create2(handle, minSlots, growth);                                   \
    }                                                                                                   \
    void T##_Destroy(T **handle) { zq_cht::Engine<TR>::Destroy(handle); }                               \
    void T##_Clear(T *table) { zq_cht::Engine<TR>::Clear(*table); }                                     \
    void T##_NextSize(T *table, std::int32_t n, std::int32_t *out) {                                    \
        *out = zq_cht::Engine<TR>::NextSize(*table, n);                                                 \
    }                                                                                                   \
    int T##_AddValue(T *table, T##_Elem *elem) { return zq_cht::Engine<TR>::AddValue(*table, elem); }   \
    int T##_AddValue2(T *table, T##_Elem *elem, T##_Elem **out) {                                       \
        return zq_cht::Engine<TR>::AddValue2(*table, elem, out);                                        \
    }                                                                                                   \
    int T##_Find(T *table, T##_Elem *elem, int copy) { return zq_cht::Engine<TR>::Find(*table, elem, copy); } \
    int T##_FindRef(T *table, T##_Elem *elem, T##_Elem **out) {                                         \
        return zq_cht::Engine<TR>::FindRef(*table, elem, out);                                          \
    }                                                                                                   \
    int T##_GetFirst(T *table, std::int32_t *cursor, T##_Elem **out) {                                 \
        return zq_cht::Engine<TR>::GetFirst(*table, cursor, out);                                       \
    }                                                                                                   \
    int T##_GetNext(T *table, std::int32_t *cursor, T##_Elem **out) {                                   \
        return zq_cht::Engine<TR>::GetNext(*table, cursor, out);                                        \
    }                                                                                                   \
    int T##_Remove(T *table, T##_Elem *elem, T##_Elem **out) {                                          \
        return zq_cht::Engine<TR>::Remove(*table, elem, out);                                           \
    }                                                                                                   \
    int T##_Repack(T *table) { return zq_cht::Engine<TR>::Repack(*table); }                             \
    int T##_Rehash(T *table, OArr<std::int32_t> oldNext, OArr<T##_Elem> oldEntries, std::int32_t oldSlots) { \
        return zq_cht::Engine<TR>::Rehash(*table, oldNext, oldEntries, oldSlots);                       \
    }                                                                                                   \
    std::int32_t T##_GetSize(T *table) { return table->nSlots; }

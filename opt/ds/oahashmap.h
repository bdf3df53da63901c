// oahashmap: open-addressing hash maps zq_OaHashMap1..5, five instances of one
// template. Fixed-size entries (key first, then value) live in one bucket
// array; 2-bit flags per bucket say empty / deleted / live; collisions are
// resolved by double hashing over a prime bucket count; the table is rebuilt
// in place when live plus deleted buckets reach 77 % of it.
//
// Entry points per instance N: zq_OaHashMapN_Create / _Destroy / _Init /
// _FreeStorage / _Get / _Put / _Delete / _Clear / _Reserve / _Resize / _Size /
// _ForEach / _EntryIndex / _LayoutInfo.
// Callers: the message dispatcher (2, 3), the thread-id aliaser (2), the
// operating-system synchronisation layer (5), the partial shuffle (1).
// Ownership: a map owns its header (when made by Create), its entry array and
// its flag words, all from the C heap. No locks: users serialise access.
// Entry addresses handed out stay valid until the next Put, Resize, Reserve,
// FreeStorage or Destroy of that map.
#pragma once

#include <cstdint>

// Entry layouts (key first). Instance 1: int key and value; 2 and 5: 64-bit
// key, 8-byte value (users keep a 32-bit slot index in its low half); 3: two
// 64-bit key words (hash: low 32 bits of their sum); 4: four int key words
// (hash: their sum), int value. Keys are hashed without mixing.
struct zq_OaHashMap1_Key { std::int32_t key; };
struct zq_OaHashMap1_Entry { std::int32_t key; std::int32_t value; };
struct zq_OaHashMap2_Key { std::uint64_t key; };
struct zq_OaHashMap2_Entry { std::uint64_t key; std::uint64_t value; };
struct zq_OaHashMap3_Key { std::uint64_t key1, key2; };
struct zq_OaHashMap3_Entry { std::uint64_t key1, key2; std::uint64_t value; };
struct zq_OaHashMap4_Key { std::int32_t key[4]; };
struct zq_OaHashMap4_Entry { std::int32_t key[4]; std::int32_t value; };
using zq_OaHashMap5_Key = zq_OaHashMap2_Key;
using zq_OaHashMap5_Entry = zq_OaHashMap2_Entry;

// Map header, fields in this order.
template <class Entry>
struct zq_OaHashMapHeader {
    std::int32_t bucketCount;    // 0 without storage, else a prime of the bucket-count table
    std::int32_t size;           // live entries
    std::int32_t occupiedCount;  // live plus deleted buckets
    std::int32_t upperBound;     // occupiedCount tolerated before Put rebuilds
    Entry *entries;              // bucketCount entries
    std::uint32_t *flags;        // bucketCount / 16 + 1 words, 2 bits per bucket
    std::int32_t keepExisting;   // nonzero: Put of a present key leaves it as it is
};

struct zq_OaHashMap1 : zq_OaHashMapHeader<zq_OaHashMap1_Entry> {};
struct zq_OaHashMap2 : zq_OaHashMapHeader<zq_OaHashMap2_Entry> {};
struct zq_OaHashMap3 : zq_OaHashMapHeader<zq_OaHashMap3_Entry> {};
struct zq_OaHashMap4 : zq_OaHashMapHeader<zq_OaHashMap4_Entry> {};
struct zq_OaHashMap5 : zq_OaHashMapHeader<zq_OaHashMap5_Entry> {};

// Load limit: factor of upperBound and divisor of Reserve.
constexpr double kOaHashMapLoad = 0.77;

// The operation set of instance M (see the contracts below).
#define ZQ_OAHASHMAP_DECLARE(M)                                                                             \
    using M##_Visitor = int (*)(M * map, void *user, std::uint32_t userValue, std::int32_t bucket,          \
                                M##_Entry *entry);                                                          \
    /* Releases entries and flags and zeroes the header, keepExisting included. */                          \
    void M##_FreeStorage(M *map);                                                                           \
    /* FreeStorage, release the header, null the handle; a null handle is left alone. */                   \
    void M##_Destroy(M **handle);                                                                           \
    /* Zeroed header without storage; 0, or 1 with a null handle. */                                       \
    int M##_Create(M **handle);                                                                             \
    /* 1 and the entry when the key is present; 0 and null otherwise. */                                   \
    int M##_Get(M *map, const M##_Key *key, M##_Entry **out);                                               \
    /* Every bucket empty; bucket count, upper bound and storage kept. */                                  \
    void M##_Clear(M *map);                                                                                 \
    /* Rebuilds for `count` entries beyond occupiedCount; 0, or 1 (map unchanged). */                      \
    int M##_Reserve(M *map, std::uint32_t count);                                                           \
    /* Inserts or finds (keepExisting) or overwrites the whole entry; 0 with the */                        \
    /* bucket's entry, or 1 when memory runs out (map and out untouched). */                                \
    int M##_Put(M *map, const M##_Entry *entry, M##_Entry **out);                                           \
    /* Rebuilds with the smallest table prime above `request` (shrinking allowed */                        \
    /* while size stays below its upper bound); 0, or 1 (map unchanged). */                                \
    int M##_Resize(M *map, std::uint32_t request);                                                          \
    /* Bucket of an entry address (-1 outside) and whether it is live. */                                  \
    void M##_EntryIndex(M *map, const void *p, std::int32_t *index, std::int32_t *live);                    \
    /* Entry size, occupied and bucket counts and their footprints (each optional). */                     \
    void M##_LayoutInfo(M *map, std::uint64_t *entrySize, std::uint32_t *occupied, std::uint32_t *buckets, \
                        std::uint64_t *occupiedBytes, std::uint64_t *bucketBytes);                          \
    void M##_Size(M *map, std::int32_t *out);                                                               \
    /* p: an entry of this map or a key record; marks it deleted. Always 0; */                             \
    /* out: the deleted entry (readable until reused) or null. */                                          \
    int M##_Delete(M *map, const void *p, M##_Entry **out);                                                 \
    /* Calls visit for every live entry in bucket order (it may delete entries); */                        \
    /* 1 when a visit answered nonzero, else 0. */                                                          \
    int M##_ForEach(M *map, M##_Visitor visit, void *user, std::uint32_t userValue);                        \
    /* Zeroes a header held by value; 0. */                                                                 \
    int M##_Init(M *map);

ZQ_OAHASHMAP_DECLARE(zq_OaHashMap1)
ZQ_OAHASHMAP_DECLARE(zq_OaHashMap2)
ZQ_OAHASHMAP_DECLARE(zq_OaHashMap3)
ZQ_OAHASHMAP_DECLARE(zq_OaHashMap4)
ZQ_OAHASHMAP_DECLARE(zq_OaHashMap5)

// chained_hash: the traits of every chained hash-table instance and the
// expansion of the template's operation set for each (chained_hash.h holds the
// engine, chained_hash_instances.h the records and declarations).
// Owns nothing beyond what each table owns; no locks.
#include "ds/chained_hash_instances.h"

#include <cstring>

namespace {

using zq_cht::AddWrap;
using zq_cht::AddWrap64;
using zq_cht::Mix;
using zq_cht::MixFold;
using zq_cht::MixPair;
using zq_cht::TextEqual;
using zq_cht::TextHash;
using zq_cht::TraitsBase;

constexpr std::int32_t kMinSlotsSmall = 250;  // Create minimum of most instances
constexpr std::int32_t kMinSlotsLarge = 500;  // Create minimum of the flagged and list instances

inline std::uint32_t U(std::int32_t k) { return static_cast<std::uint32_t>(k); }
inline std::uint32_t Low(std::int64_t k) { return static_cast<std::uint32_t>(static_cast<std::uint64_t>(k)); }

// Skip-zero flag set to 1 by Create (the flagged integer and double instances).
template <class T, class E>
struct FlaggedBase : TraitsBase<T, E> {
    static constexpr std::int32_t kMinSlots = kMinSlotsLarge;
    static bool InitExtras(T &t) {
        t.bSkipZero = 1;
        return true;
    }
};

// ---- integer and double keyed -------------------------------------------------
struct D1x2i : FlaggedBase<zq_D1x2iHashTable, zq_D1x2iHashTable_Elem> {
    static std::uint32_t Hash(const Table &, const Elem &e) { return MixPair(U(e.iKey1), U(e.iKey2)); }
    static bool Equal(const Table &, const Elem &a, const Elem &b) { return a.iKey1 == b.iKey1 && a.iKey2 == b.iKey2; }
    static void Merge(Elem &s, const Elem &e) { s.dValue += e.dValue; }
    static void CopyValues(Elem &d, const Elem &s) { d.dValue = s.dValue; }
    static bool SkipsZero(const Table &t, const Elem &e) { return t.bSkipZero != 0 && e.dValue == 0.0; }
};

struct D1x1i : FlaggedBase<zq_D1x1iHashTable, zq_D1x1iHashTable_Elem> {
    static std::uint32_t Hash(const Table &, const Elem &e) { return Mix(U(e.iKey)); }
    static bool Equal(const Table &, const Elem &a, const Elem &b) { return a.iKey == b.iKey; }
    static void Merge(Elem &s, const Elem &e) { s.dValue += e.dValue; }
    static void CopyValues(Elem &d, const Elem &s) { d.dValue = s.dValue; }
    static bool SkipsZero(const Table &t, const Elem &e) { return t.bSkipZero != 0 && e.dValue == 0.0; }
};

struct I1x1i : TraitsBase<zq_I1x1iHashTable, zq_I1x1iHashTable_Elem> {
    static std::uint32_t Hash(const Table &, const Elem &e) { return Mix(U(e.iKey)); }
    static bool Equal(const Table &, const Elem &a, const Elem &b) { return a.iKey == b.iKey; }
    static void Merge(Elem &s, const Elem &e) { s.iValue = AddWrap(s.iValue, e.iValue); }
    static void CopyValues(Elem &d, const Elem &s) { d.iValue = s.iValue; }
};

struct I2x1i : TraitsBase<zq_I2x1iHashTable, zq_I2x1iHashTable_Elem> {
    static std::uint32_t Hash(const Table &, const Elem &e) { return Mix(U(e.iKey)); }
    static bool Equal(const Table &, const Elem &a, const Elem &b) { return a.iKey == b.iKey; }
    static void Merge(Elem &s, const Elem &e) {
        s.iValue1 = AddWrap(s.iValue1, e.iValue1);
        s.iValue2 = AddWrap(s.iValue2, e.iValue2);
    }
    static void CopyValues(Elem &d, const Elem &s) {
        d.iValue1 = s.iValue1;
        d.iValue2 = s.iValue2;
    }
};

struct I1x2i : FlaggedBase<zq_I1x2iHashTable, zq_I1x2iHashTable_Elem> {
    static std::uint32_t Hash(const Table &, const Elem &e) { return MixPair(U(e.iKey1), U(e.iKey2)); }
    static bool Equal(const Table &, const Elem &a, const Elem &b) { return a.iKey1 == b.iKey1 && a.iKey2 == b.iKey2; }
    static void Merge(Elem &s, const Elem &e) { s.iValue = AddWrap(s.iValue, e.iValue); }
    static void CopyValues(Elem &d, const Elem &s) { d.iValue = s.iValue; }
    static bool SkipsZero(const Table &t, const Elem &e) { return t.bSkipZero != 0 && e.iValue == 0; }
};

struct I1xIntList : TraitsBase<zq_I1xIntListHashTable, zq_I1xIntListHashTable_Elem> {
    static constexpr std::int32_t kMinSlots = kMinSlotsLarge;
    static std::uint32_t Hash(const Table &, const Elem &e) { return zq_cht::MixList(e.nKeys, e.Keys_Zb); }
    static bool Equal(const Table &, const Elem &a, const Elem &b) {
        if (a.nKeys != b.nKeys) return false;
        for (std::int32_t i = a.nKeys - 1; i >= 0; --i)
            if (a.Keys_Zb[i] != b.Keys_Zb[i]) return false;
        return true;
    }
    static void Merge(Elem &s, const Elem &e) { s.iValue = AddWrap(s.iValue, e.iValue); }
    static void CopyValues(Elem &d, const Elem &s) { d.iValue = s.iValue; }
};

struct Set1i : TraitsBase<zq_0x1iHashTable, zq_0x1iHashTable_Elem> {
    static std::uint32_t Hash(const Table &, const Elem &e) { return Mix(U(e.iKey)); }
    static bool Equal(const Table &, const Elem &a, const Elem &b) { return a.iKey == b.iKey; }
    static void Merge(Elem &, const Elem &) {}
};

// ---- 64-bit keyed -----------------------------------------------------------------
struct I1x1p : TraitsBase<zq_I1x1pHashTable, zq_I1x1pHashTable_Elem> {
    static std::uint32_t Hash(const Table &, const Elem &e) { return Mix(Low(e.lKey)); }
    static bool Equal(const Table &, const Elem &a, const Elem &b) { return a.lKey == b.lKey; }
    static void Merge(Elem &s, const Elem &e) { s.iValue = AddWrap(s.iValue, e.iValue); }
    static void CopyValues(Elem &d, const Elem &s) { d.iValue = s.iValue; }
};

struct I1x2p : TraitsBase<zq_I1x2pHashTable, zq_I1x2pHashTable_Elem> {
    static std::uint32_t Hash(const Table &, const Elem &e) { return MixPair(Low(e.lKey1), Low(e.lKey2)); }
    static bool Equal(const Table &, const Elem &a, const Elem &b) { return a.lKey1 == b.lKey1 && a.lKey2 == b.lKey2; }
    static void Merge(Elem &s, const Elem &e) { s.iValue = AddWrap(s.iValue, e.iValue); }
    static void CopyValues(Elem &d, const Elem &s) { d.iValue = s.iValue; }
};

// ---- text keyed ----------------------------------------------------------------------
inline std::int32_t Length(const char *s) { return static_cast<std::int32_t>(std::strlen(s)); }

struct SetStr : TraitsBase<zq_0xStrHashTable, zq_0xStrHashTable_Elem> {
    static void Settle(const Table &, Elem &e) { e.nKeyLen = Length(e.pKey); }
    static std::uint32_t Hash(const Table &, const Elem &e) { return TextHash(e.pKey, e.nKeyLen); }
    static bool Equal(const Table &, const Elem &a, const Elem &b) { return TextEqual(a.pKey, a.nKeyLen, b.pKey, b.nKeyLen); }
    static void Merge(Elem &, const Elem &) {}
};

struct I1xStr : TraitsBase<zq_I1xStrHashTable, zq_I1xStrHashTable_Elem> {
    static void Settle(const Table &t, Elem &e) {
        if (!t.bGivenLength) e.nKeyLen = Length(e.pKey);
    }
    static std::uint32_t Hash(const Table &, const Elem &e) { return TextHash(e.pKey, e.nKeyLen); }
    static bool Equal(const Table &, const Elem &a, const Elem &b) { return TextEqual(a.pKey, a.nKeyLen, b.pKey, b.nKeyLen); }
    static void Merge(Elem &s, const Elem &e) { s.iValue = AddWrap(s.iValue, e.iValue); }
    static void CopyValues(Elem &d, const Elem &s) { d.iValue = s.iValue; }
    static bool SkipsZero(const Table &t, const Elem &e) { return t.bSkipZero != 0 && e.iValue == 0; }
};

struct I1x2Str : TraitsBase<zq_I1x2StrHashTable, zq_I1x2StrHashTable_Elem> {
    static void Settle(const Table &, Elem &e) {
        e.nKey1Len = Length(e.pKey1);
        e.nKey2Len = Length(e.pKey2);
    }
    static std::uint32_t Hash(const Table &, const Elem &e) {
        return TextHash(e.pKey1, e.nKey1Len) + 3u * TextHash(e.pKey2, e.nKey2Len);
    }
    static bool Equal(const Table &, const Elem &a, const Elem &b) {
        return std::strcmp(a.pKey1, b.pKey1) == 0 && std::strcmp(a.pKey2, b.pKey2) == 0;
    }
    static void Merge(Elem &s, const Elem &e) { s.iValue = AddWrap(s.iValue, e.iValue); }
    static void CopyValues(Elem &d, const Elem &s) { d.iValue = s.iValue; }
    static bool SkipsZero(const Table &t, const Elem &e) { return t.bSkipZero != 0 && e.iValue == 0; }
};

// Key-owning: every entry holds a heap copy of its key, released when it goes.
struct I2xStrCopy : TraitsBase<zq_I2xStrCopyHashTable, zq_I2xStrCopyHashTable_Elem> {
    static constexpr bool kOwnsKeys = true;
    static void Settle(const Table &t, Elem &e) {
        if (!t.bGivenLength) e.nKeyLen = Length(e.pKeyCopy);
    }
    static std::uint32_t Hash(const Table &, const Elem &e) { return TextHash(e.pKeyCopy, e.nKeyLen); }
    static bool Equal(const Table &, const Elem &a, const Elem &b) {
        return a.pKeyCopy && TextEqual(a.pKeyCopy, a.nKeyLen, b.pKeyCopy, b.nKeyLen);
    }
    static void Merge(Elem &s, const Elem &e) {
        s.iValue1 = AddWrap(s.iValue1, e.iValue1);
        s.iValue2 = AddWrap(s.iValue2, e.iValue2);
    }
    static void CopyValues(Elem &d, const Elem &s) {
        d.iValue1 = s.iValue1;
        d.iValue2 = s.iValue2;
    }
    static bool SkipsZero(const Table &t, const Elem &e) { return t.bSkipZero != 0 && e.iValue1 == 0 && e.iValue2 == 0; }
    static bool WriteNew(Table &, Elem &slot, const Elem &e) {
        char *copy = oarr_heap_strdup(e.pKeyCopy);
        if (!copy) return false;
        slot = e;
        slot.pKeyCopy = copy;
        return true;
    }
    static void ReleaseKey(Table &, Elem &e) {
        oarr_heap_free(const_cast<char *>(e.pKeyCopy));
        e.pKeyCopy = nullptr;
        e.nKeyLen = 0;
    }
};

// ---- 64-bit values ---------------------------------------------------------------------
struct L1x1i : TraitsBase<zq_L1x1iHashTable, zq_L1x1iHashTable_Elem> {
    static std::uint32_t Hash(const Table &, const Elem &e) { return Mix(U(e.iKey)); }
    static bool Equal(const Table &, const Elem &a, const Elem &b) { return a.iKey == b.iKey; }
    static void Merge(Elem &s, const Elem &e) { s.lValue = AddWrap64(s.lValue, e.lValue); }
    static void CopyValues(Elem &d, const Elem &s) { d.lValue = s.lValue; }
};

// Pointer values under one to five int keys: the stored pointer is replaced.
template <class T, class E>
struct PtrBase : TraitsBase<T, E> {
    static void Merge(E &s, const E &e) { s.pValue = e.pValue; }
    static void CopyValues(E &d, const E &s) { d.pValue = s.pValue; }
};

struct P1x1i : PtrBase<zq_P1x1iHashTable, zq_P1x1iHashTable_Elem> {
    static std::uint32_t Hash(const Table &, const Elem &e) { return Mix(U(e.iKey)); }
    static bool Equal(const Table &, const Elem &a, const Elem &b) { return a.iKey == b.iKey; }
};

struct P1x2i : PtrBase<zq_P1x2iHashTable, zq_P1x2iHashTable_Elem> {
    static std::uint32_t Hash(const Table &, const Elem &e) {
        const std::int32_t k[] = {e.iKey1, e.iKey2};
        return MixFold(k, 2);
    }
    static bool Equal(const Table &, const Elem &a, const Elem &b) { return a.iKey1 == b.iKey1 && a.iKey2 == b.iKey2; }
};

struct P1x3i : PtrBase<zq_P1x3iHashTable, zq_P1x3iHashTable_Elem> {
    static std::uint32_t Hash(const Table &, const Elem &e) {
        const std::int32_t k[] = {e.iKey1, e.iKey2, e.iKey3};
        return MixFold(k, 3);
    }
    static bool Equal(const Table &, const Elem &a, const Elem &b) {
        return a.iKey1 == b.iKey1 && a.iKey2 == b.iKey2 && a.iKey3 == b.iKey3;
    }
};

struct P1x4i : PtrBase<zq_P1x4iHashTable, zq_P1x4iHashTable_Elem> {
    static std::uint32_t Hash(const Table &, const Elem &e) {
        const std::int32_t k[] = {e.iKey1, e.iKey2, e.iKey3, e.iKey4};
        return MixFold(k, 4);
    }
    static bool Equal(const Table &, const Elem &a, const Elem &b) {
        return a.iKey1 == b.iKey1 && a.iKey2 == b.iKey2 && a.iKey3 == b.iKey3 && a.iKey4 == b.iKey4;
    }
};

struct P1x5i : PtrBase<zq_P1x5iHashTable, zq_P1x5iHashTable_Elem> {
    static std::uint32_t Hash(const Table &, const Elem &e) {
        const std::int32_t k[] = {e.iKey1, e.iKey2, e.iKey3, e.iKey4, e.iKey5};
        return MixFold(k, 5);
    }
    static bool Equal(const Table &, const Elem &a, const Elem &b) {
        return a.iKey1 == b.iKey1 && a.iKey2 == b.iKey2 && a.iKey3 == b.iKey3 && a.iKey4 == b.iKey4 &&
               a.iKey5 == b.iKey5;
    }
};

}  // namespace

ZQ_CHT_DEFINE(zq_D1x2iHashTable, D1x2i)
ZQ_CHT_DEFINE(zq_D1x1iHashTable, D1x1i)
ZQ_CHT_DEFINE(zq_I1x1iHashTable, I1x1i)
ZQ_CHT_DEFINE(zq_I2x1iHashTable, I2x1i)
ZQ_CHT_DEFINE(zq_I1x2iHashTable, I1x2i)
ZQ_CHT_DEFINE(zq_I1xIntListHashTable, I1xIntList)
ZQ_CHT_DEFINE(zq_0x1iHashTable, Set1i)
ZQ_CHT_DEFINE(zq_I1x1pHashTable, I1x1p)
ZQ_CHT_DEFINE(zq_I1x2pHashTable, I1x2p)
ZQ_CHT_DEFINE(zq_0xStrHashTable, SetStr)
ZQ_CHT_DEFINE(zq_I1xStrHashTable, I1xStr)
ZQ_CHT_DEFINE(zq_I1x2StrHashTable, I1x2Str)
ZQ_CHT_DEFINE(zq_I2xStrCopyHashTable, I2xStrCopy)
ZQ_CHT_DEFINE(zq_L1x1iHashTable, L1x1i)
ZQ_CHT_DEFINE(zq_P1x1iHashTable, P1x1i)
ZQ_CHT_DEFINE(zq_P1x2iHashTable, P1x2i)
ZQ_CHT_DEFINE(zq_P1x3iHashTable, P1x3i)
ZQ_CHT_DEFINE(zq_P1x4iHashTable, P1x4i)
ZQ_CHT_DEFINE(zq_P1x5iHashTable, P1x5i)

void zq_D1x2iHashTable_SetSkipZeroDefault(zq_D1x2iHashTable *table) { table->bSkipZero = 1; }
void zq_D1x1iHashTable_SetSkipZeroDefault(zq_D1x1iHashTable *table) { table->bSkipZero = 1; }
void zq_I1x2iHashTable_SetSkipZeroDefault(zq_I1x2iHashTable *table) { table->bSkipZero = 1; }
void zq_I1xStrHashTable_SetSkipZeroDefault(zq_I1xStrHashTable *table) { table->bSkipZero = 0; }
void zq_I1x2StrHashTable_SetSkipZeroDefault(zq_I1x2StrHashTable *table) { table->bSkipZero = 0; }
void zq_I2xStrCopyHashTable_SetSkipZeroDefault(zq_I2xStrCopyHashTable *table) { table->bSkipZero = 0; }

int zq_I2xStrCopyHashTable_Resize(zq_I2xStrCopyHashTable *table, std::int32_t n) {
    return zq_cht::Engine<I2xStrCopy>::Resize(*table, n);
}

void zq_I2xStrCopyHashTable_FreeKeys(zq_I2xStrCopyHashTable *table) {
    zq_cht::Engine<I2xStrCopy>::ReleaseAllKeys(*table);
}

// ---- pool of pair-keyed double tables ---------------------------------------------------
namespace {
constexpr std::int32_t kPoolMinCapacity = 50;  // first growth of the pool's arrays
constexpr double kPoolGrowth = 1.5;           // growth factor of the pool's arrays
}  // namespace

int zq_D1x2iHashTablePool_Create(zq_D1x2iHashTablePool **handle) {
    void *mem = oarr_heap_alloc(sizeof(zq_D1x2iHashTablePool), true);
    *handle = mem ? new (mem) zq_D1x2iHashTablePool() : nullptr;
    return mem ? 0 : 1;
}

int zq_D1x2iHashTablePool_Resize(zq_D1x2iHashTablePool *pool, std::int32_t n) {
    if (n <= 0) {
        for (std::int32_t i = 1; i <= pool->nCapacity; ++i) zq_D1x2iHashTable_Destroy(&pool->Tables_Ob[i]);
        oarr_free(&pool->Tables_Ob);
        oarr_free(&pool->InUse_Ob);
        pool->nCapacity = 0;
        pool->nHandedOut = 0;
        return 0;
    }
    if (n <= pool->nCapacity) return 0;
    if (oarr_alloc(n, OARR_MODE_RESIZE, &pool->Tables_Ob) != 0) return 1;
    if (oarr_alloc_int(n, OARR_MODE_RESIZE, &pool->InUse_Ob) != 0) return 1;
    for (std::int32_t i = pool->nCapacity + 1; i <= n; ++i) {
        pool->Tables_Ob[i] = nullptr;
        pool->InUse_Ob[i] = 0;
    }
    pool->nCapacity = n;
    return 0;
}

void zq_D1x2iHashTablePool_Destroy(zq_D1x2iHashTablePool **handle) {
    if (!*handle) return;
    zq_D1x2iHashTablePool_Resize(*handle, 0);
    oarr_heap_free(*handle);
    *handle = nullptr;
}

int zq_D1x2iHashTablePool_CheckOut(zq_D1x2iHashTablePool *pool, zq_D1x2iHashTable **table) {
    for (std::int32_t i = 1; i <= pool->nHandedOut; ++i) {
        if (pool->InUse_Ob[i] != 0) continue;
        if (!pool->Tables_Ob[i] && zq_D1x2iHashTable_Create(&pool->Tables_Ob[i]) != 0) {
            *table = nullptr;
            return 1;
        }
        pool->InUse_Ob[i] = 1;
        *table = pool->Tables_Ob[i];
        return 0;
    }
    *table = nullptr;
    if (pool->nHandedOut >= pool->nCapacity) {
        std::int32_t grown = static_cast<std::int32_t>((pool->nHandedOut + 1) * kPoolGrowth);
        if (grown < kPoolMinCapacity) grown = kPoolMinCapacity;
        if (zq_D1x2iHashTablePool_Resize(pool, grown) != 0) return 1;
    }
    const std::int32_t slot = ++pool->nHandedOut;
    if (!pool->Tables_Ob[slot] && zq_D1x2iHashTable_Create(&pool->Tables_Ob[slot]) != 0) {
        --pool->nHandedOut;
        return 1;
    }
    pool->InUse_Ob[slot] = 1;
    *table = pool->Tables_Ob[slot];
    return 0;
}

void zq_D1x2iHashTablePool_Release(zq_D1x2iHashTablePool *pool, zq_D1x2iHashTable **table) {
    if (!*table) return;
    for (std::int32_t i = 1; i <= pool->nHandedOut; ++i) {
        if (pool->Tables_Ob[i] == *table) {
            pool->InUse_Ob[i] = 0;
            *table = nullptr;
            return;
        }
    }
}

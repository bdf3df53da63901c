// chained_hash_instances: the instances of the chained hash-table template
// (chained_hash.h). Each instance is a record `zq_<values>x<keys>HashTable`, an
// element `zq_<values>x<keys>HashTable_Elem` (values first, then keys; the
// caller's element and the stored entry share it) and the template's operation
// set `zq_<instance>_<Operation>`. Kinds: I int32, D double, L int64, P pointer;
// keys i int32, p 64-bit, IntList counted int list, Str text.
// Value rules: the I, D and L instances add on a present key; the P instances
// replace the pointer; the sets (0x...) keep the key once.
// Key texts and lists are the caller's (kept, not copied), except in
// zq_I2xStrCopyHashTable, which owns one heap copy per entry.
#pragma once

#include <cstdint>

#include "ds/chained_hash.h"

// ---- element layouts -------------------------------------------------------
struct zq_D1x2iHashTable_Elem { double dValue; std::int32_t iKey1, iKey2; };
struct zq_D1x1iHashTable_Elem { double dValue; std::int32_t iKey; };
struct zq_I1x1iHashTable_Elem { std::int32_t iValue; std::int32_t iKey; };
struct zq_I2x1iHashTable_Elem { std::int32_t iValue1, iValue2; std::int32_t iKey; };
struct zq_I1x2iHashTable_Elem { std::int32_t iValue; std::int32_t iKey1, iKey2; };
struct zq_I1xIntListHashTable_Elem { std::int32_t iValue; std::int32_t nKeys; const std::int32_t *Keys_Zb; };
struct zq_0x1iHashTable_Elem { std::int32_t iKey; };
struct zq_I1x1pHashTable_Elem { std::int32_t iValue; std::int64_t lKey; };
struct zq_I1x2pHashTable_Elem { std::int64_t lKey1, lKey2; std::int32_t iValue; };
struct zq_0xStrHashTable_Elem { const char *pKey; std::int32_t nKeyLen; };
struct zq_I1xStrHashTable_Elem { std::int32_t iValue; const char *pKey; std::int32_t nKeyLen; };
struct zq_I1x2StrHashTable_Elem {
    std::int32_t iValue;
    const char *pKey1;
    std::int32_t nKey1Len;
    const char *pKey2;
    std::int32_t nKey2Len;
};
// pKeyCopy: the key text in a caller's element, the table's own copy in an entry.
struct zq_I2xStrCopyHashTable_Elem { std::int32_t iValue1, iValue2; const char *pKeyCopy; std::int32_t nKeyLen; };
struct zq_L1x1iHashTable_Elem { std::int64_t lValue; std::int32_t iKey; };
struct zq_P1x1iHashTable_Elem { void *pValue; std::int32_t iKey; };
// iExtra is stored with a new entry but takes no part in the key.
struct zq_P1x2iHashTable_Elem { void *pValue; std::int32_t iKey1, iKey2; std::int32_t iExtra; };
struct zq_P1x3iHashTable_Elem { void *pValue; std::int32_t iKey1, iKey2, iKey3; };
struct zq_P1x4iHashTable_Elem { void *pValue; std::int32_t iKey1, iKey2, iKey3, iKey4; };
struct zq_P1x5iHashTable_Elem { void *pValue; std::int32_t iKey1, iKey2, iKey3, iKey4, iKey5; };

// ---- table records -----------------------------------------------------------
// Plain instances: the common header only.
#define ZQ_CHT_PLAIN(T) \
    struct T : zq_ChainedHashHeader<T##_Elem> {};
// Flagged instances: while bSkipZero is nonzero a zero value is not stored.
#define ZQ_CHT_FLAGGED(T) \
    struct T : zq_ChainedHashHeader<T##_Elem> { std::int32_t bSkipZero; };
// Text-keyed instances: bGivenLength nonzero takes the caller's nKeyLen as is,
// 0 measures every key with strlen and writes the length back into the element.
#define ZQ_CHT_TEXT(T) \
    struct T : zq_ChainedHashHeader<T##_Elem> { std::int32_t bSkipZero; std::int32_t bGivenLength; };

ZQ_CHT_FLAGGED(zq_D1x2iHashTable)
ZQ_CHT_FLAGGED(zq_D1x1iHashTable)
ZQ_CHT_PLAIN(zq_I1x1iHashTable)
ZQ_CHT_PLAIN(zq_I2x1iHashTable)
ZQ_CHT_FLAGGED(zq_I1x2iHashTable)
ZQ_CHT_PLAIN(zq_I1xIntListHashTable)
ZQ_CHT_PLAIN(zq_0x1iHashTable)
ZQ_CHT_PLAIN(zq_I1x1pHashTable)
ZQ_CHT_PLAIN(zq_I1x2pHashTable)
ZQ_CHT_PLAIN(zq_0xStrHashTable)
ZQ_CHT_TEXT(zq_I1xStrHashTable)
ZQ_CHT_TEXT(zq_I1x2StrHashTable)
ZQ_CHT_TEXT(zq_I2xStrCopyHashTable)
ZQ_CHT_PLAIN(zq_L1x1iHashTable)
ZQ_CHT_PLAIN(zq_P1x1iHashTable)
ZQ_CHT_PLAIN(zq_P1x2iHashTable)
ZQ_CHT_PLAIN(zq_P1x3iHashTable)
ZQ_CHT_PLAIN(zq_P1x4iHashTable)
ZQ_CHT_PLAIN(zq_P1x5iHashTable)

// Every instance: X(name).
#define ZQ_CHT_INSTANCES(X)          \
    X(zq_D1x2iHashTable)        \
    X(zq_D1x1iHashTable)        \
    X(zq_I1x1iHashTable)        \
    X(zq_I2x1iHashTable)        \
    X(zq_I1x2iHashTable)        \
    X(zq_I1xIntListHashTable)   \
    X(zq_0x1iHashTable)         \
    X(zq_I1x1pHashTable)        \
    X(zq_I1x2pHashTable)        \
    X(zq_0xStrHashTable)        \
    X(zq_I1xStrHashTable)       \
    X(zq_I1x2StrHashTable)      \
    X(zq_I2xStrCopyHashTable)   \
    X(zq_L1x1iHashTable)        \
    X(zq_P1x1iHashTable)        \
    X(zq_P1x2iHashTable)        \
    X(zq_P1x3iHashTable)        \
    X(zq_P1x4iHashTable)        \
    X(zq_P1x5iHashTable)

ZQ_CHT_INSTANCES(ZQ_CHT_DECLARE)

// zq_I1HashSet: a set of 32-bit integers, the chained set zq_0x1iHashTable
// under the names its users know; the member count is the header's nEntries.
using zq_I1HashSet = zq_0x1iHashTable;
inline int zq_I1HashSet_Create2(zq_I1HashSet **set, std::int32_t minSize, double growth) {
    return zq_0x1iHashTable_Create2(set, minSize, growth);
}
inline void zq_I1HashSet_Destroy(zq_I1HashSet **set) { zq_0x1iHashTable_Destroy(set); }
// 0, or 1 when memory runs out (the set unchanged).
inline int zq_I1HashSet_Add(zq_I1HashSet *set, const std::int32_t *value) {
    zq_0x1iHashTable_Elem e{*value};
    return zq_0x1iHashTable_AddValue(set, &e);
}
// 1 when the value is a member (the third argument is not read).
inline int zq_I1HashSet_Contains(zq_I1HashSet *set, const std::int32_t *value, const void * = nullptr) {
    zq_0x1iHashTable_Elem e{*value};
    return zq_0x1iHashTable_Find(set, &e, 0);
}
// 1 when the value was removed (the third argument is not read).
inline int zq_I1HashSet_Remove(zq_I1HashSet *set, const std::int32_t *value, const void * = nullptr) {
    zq_0x1iHashTable_Elem e{*value}, *out = nullptr;
    return zq_0x1iHashTable_Remove(set, &e, &out);
}
inline std::int32_t zq_I1HashSet_Count(const zq_I1HashSet *set) { return set->nEntries; }

// Sets bSkipZero back to the instance's default (1 in the flagged integer and
// double instances, 0 in the text-keyed ones).
void zq_D1x2iHashTable_SetSkipZeroDefault(zq_D1x2iHashTable *table);
void zq_D1x1iHashTable_SetSkipZeroDefault(zq_D1x1iHashTable *table);
void zq_I1x2iHashTable_SetSkipZeroDefault(zq_I1x2iHashTable *table);
void zq_I1xStrHashTable_SetSkipZeroDefault(zq_I1xStrHashTable *table);
void zq_I1x2StrHashTable_SetSkipZeroDefault(zq_I1x2StrHashTable *table);
void zq_I2xStrCopyHashTable_SetSkipZeroDefault(zq_I2xStrCopyHashTable *table);

// Key-owning table: the growth step as an operation (n > nSlots grows and
// rehashes; n <= 0 releases the arrays but not the key copies, which the
// caller releases first; otherwise nothing). 0, or 1 when memory runs out.
int zq_I2xStrCopyHashTable_Resize(zq_I2xStrCopyHashTable *table, std::int32_t n);
// Releases the key copy of every occupied slot and nulls it; the slots stay
// occupied, so the caller clears or destroys the table next.
void zq_I2xStrCopyHashTable_FreeKeys(zq_I2xStrCopyHashTable *table);

// Pool of double-valued pair-keyed tables handed out and taken back, so that
// short-lived accumulation tables keep their grown arrays. The pool owns every
// table; a user borrows one between CheckOut and Release. A table handed out
// again keeps the entries it held (the user clears it when it needs it empty).
struct zq_D1x2iHashTablePool {
    std::int32_t nHandedOut;                  // slots 1..nHandedOut were handed out at least once
    std::int32_t nCapacity;                   // allocated length of both arrays
    OArr<zq_D1x2iHashTable *> Tables_Ob;      // null until the slot's table is created
    OArr<std::int32_t> InUse_Ob;              // 1 while handed out
};
// 0, or 1 with a null handle when memory runs out.
int zq_D1x2iHashTablePool_Create(zq_D1x2iHashTablePool **handle);
// n > nCapacity grows both arrays (new slots null and free); n <= 0 destroys
// every table and releases the arrays; else nothing. 0, or 1 out of memory.
int zq_D1x2iHashTablePool_Resize(zq_D1x2iHashTablePool *pool, std::int32_t n);
// Destroys every table, the arrays and the record; nulls the handle.
void zq_D1x2iHashTablePool_Destroy(zq_D1x2iHashTablePool **handle);
// Hands out the first free table (creating it when needed). 0, or 1 with a
// null *table when memory runs out.
int zq_D1x2iHashTablePool_CheckOut(zq_D1x2iHashTablePool *pool, zq_D1x2iHashTable **table);
// Takes back a table of the pool and nulls the caller's variable; anything
// else (a foreign table, null) changes nothing.
void zq_D1x2iHashTablePool_Release(zq_D1x2iHashTablePool *pool, zq_D1x2iHashTable **table);

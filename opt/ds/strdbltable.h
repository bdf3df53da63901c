// strdbltable: zq_D1xStrHashTable, the chained hash table (chained_hash.h) that
// sums double values under text keys and can keep its own copies of the keys
// in a string stack instead of pointing at the caller's texts.
//
// Entry points: the template's operation set zq_D1xStrHashTable_<Operation>,
// plus InitKeyStore / FreeKeyStore / ResetKeyStore for the key store.
// Callers: none inside the library yet; part of the container kit.
// Ownership: the table owns its record, its arrays and its key stack; with
// bCopyKeys set every key written into a slot is a copy on the key stack
// (copies are released all at once by Clear or Destroy, never one by one).
#pragma once

#include <cstdint>

#include "ds/chained_hash.h"
#include "ds/stringstack.h"

// nKeyLen is measured by every operation that takes an element and written back.
struct zq_D1xStrHashTable_Elem {
    double dValue;
    const char *pKey;
    std::int32_t nKeyLen;
};

struct zq_D1xStrHashTable : zq_ChainedHashHeader<zq_D1xStrHashTable_Elem> {
    std::int32_t bCopyKeys;   // nonzero: slots point at copies on keyStack
    std::int32_t bSkipZero;   // nonzero: a zero value is not stored
    zq_StringStack *keyStack; // the table's own key copies
};

ZQ_CHT_DECLARE(zq_D1xStrHashTable)

// Sets bCopyKeys 1 and bSkipZero 0 and makes sure the table has a key stack
// (an existing one is kept: entries may point into it). On failure *failed = 1
// (not written on success).
void zq_D1xStrHashTable_InitKeyStore(zq_D1xStrHashTable *table, int *failed);
// Releases the key stack. A table holding copied keys is emptied first, so no
// entry is left pointing at released copies.
void zq_D1xStrHashTable_FreeKeyStore(zq_D1xStrHashTable *table);
// Unless skip is set, empties the key stack (blocks kept) when no entry points
// into it; with copied keys still stored it changes nothing.
void zq_D1xStrHashTable_ResetKeyStore(zq_D1xStrHashTable *table, int skip);

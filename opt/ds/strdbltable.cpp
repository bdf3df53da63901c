// strdbltable: see strdbltable.h. The traits below give the chained-table
// engine the text hash over the measured length, key equality as whole
// texts, summing of the double, skip-zero on the double and the key copies.
#include "ds/strdbltable.h"

#include <cstring>

namespace {

struct D1xStr : zq_cht::TraitsBase<zq_D1xStrHashTable, zq_D1xStrHashTable_Elem> {
    static bool InitExtras(Table &t) {
        t.bCopyKeys = 1;
        t.bSkipZero = 0;
        return zq_StringStack_Create(&t.keyStack) == 0;
    }
    static void DestroyExtras(Table &t) { zq_StringStack_Destroy(&t.keyStack); }
    static void AfterClear(Table &t) {
        if (t.keyStack) zq_StringStack_Clear(t.keyStack);
    }
    static void Settle(const Table &, Elem &e) { e.nKeyLen = static_cast<std::int32_t>(std::strlen(e.pKey)); }
    static std::uint32_t Hash(const Table &, const Elem &e) { return zq_cht::TextHash(e.pKey, e.nKeyLen); }
    static bool Equal(const Table &, const Elem &a, const Elem &b) { return std::strcmp(a.pKey, b.pKey) == 0; }
    static void Merge(Elem &s, const Elem &e) { s.dValue += e.dValue; }
    static void CopyValues(Elem &d, const Elem &s) { d.dValue = s.dValue; }
    static bool SkipsZero(const Table &t, const Elem &e) { return t.bSkipZero != 0 && e.dValue == 0.0; }
    // A new key is copied onto the key stack; no copy, no entry.
    static bool WriteNew(Table &t, Elem &slot, const Elem &e) {
        const char *key = e.pKey;
        if (t.bCopyKeys) {
            char *copy = nullptr;
            if (!t.keyStack || zq_StringStack_Push(t.keyStack, e.pKey, &copy, nullptr) != 0) return false;
            key = copy;
        }
        slot = e;
        slot.pKey = key;
        return true;
    }
    // A re-inserted entry takes a fresh copy; when that fails it keeps its
    // current one, which stays valid on the stack.
    static void WriteMoved(Table &t, Elem &slot, const Elem &e) {
        slot = e;
        char *copy = nullptr;
        if (t.bCopyKeys && t.keyStack && zq_StringStack_Push(t.keyStack, e.pKey, &copy, nullptr) == 0) slot.pKey = copy;
    }
};

}  // namespace

ZQ_CHT_DEFINE(zq_D1xStrHashTable, D1xStr)

void zq_D1xStrHashTable_InitKeyStore(zq_D1xStrHashTable *table, int *failed) {
    table->bCopyKeys = 1;
    table->bSkipZero = 0;
    if (!table->keyStack && zq_StringStack_Create(&table->keyStack) != 0) *failed = 1;
}

void zq_D1xStrHashTable_FreeKeyStore(zq_D1xStrHashTable *table) {
    if (table->bCopyKeys && table->nEntries > 0) zq_D1xStrHashTable_Clear(table);
    zq_StringStack_Destroy(&table->keyStack);
}

void zq_D1xStrHashTable_ResetKeyStore(zq_D1xStrHashTable *table, int skip) {
    if (skip || !table->keyStack) return;
    if (table->bCopyKeys && table->nEntries > 0) return;
    zq_StringStack_Clear(table->keyStack);
}

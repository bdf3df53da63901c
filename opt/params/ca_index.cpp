// ca_index: lookup indexes over the kit's chained hash tables (see ca_index.h).
#include "params/ca_index.h"

CaStrIndex *ca_strindex_create() {
    CaStrIndex *t = nullptr;
    return zq_I1xStrHashTable_Create(&t) == 0 ? t : nullptr;
}
CaIntIndex *ca_intindex_create() {
    CaIntIndex *t = nullptr;
    return zq_I1x1iHashTable_Create(&t) == 0 ? t : nullptr;
}
void ca_strindex_destroy(CaStrIndex **index) { zq_I1xStrHashTable_Destroy(index); }
void ca_intindex_destroy(CaIntIndex **index) { zq_I1x1iHashTable_Destroy(index); }

int ca_strindex_reset(CaStrIndex *index, int minSize) {
    zq_I1xStrHashTable_Clear(index);
    index->nMinSlots = minSize;
    return 0;
}
int ca_intindex_reset(CaIntIndex *index, int minSize) {
    zq_I1x1iHashTable_Clear(index);
    index->nMinSlots = minSize;
    return 0;
}

int ca_strindex_add(CaStrIndex *index, const char *key, int value) {
    zq_I1xStrHashTable_Elem e{value, key, 0};
    return zq_I1xStrHashTable_AddValue(index, &e) == 0 ? 0 : 1;
}
int ca_intindex_add(CaIntIndex *index, int key, int value) {
    zq_I1x1iHashTable_Elem e{value, key};
    return zq_I1x1iHashTable_AddValue(index, &e) == 0 ? 0 : 1;
}

int ca_strindex_find(const CaStrIndex *index, const char *key, int *value) {
    if (index == nullptr) return 0;
    zq_I1xStrHashTable_Elem e{0, key, 0};
    if (!zq_I1xStrHashTable_Find(const_cast<CaStrIndex *>(index), &e, 1)) return 0;
    *value = e.iValue;
    return 1;
}
int ca_intindex_find(const CaIntIndex *index, int key, int *value) {
    if (index == nullptr) return 0;
    zq_I1x1iHashTable_Elem e{0, key};
    if (!zq_I1x1iHashTable_Find(const_cast<CaIntIndex *>(index), &e, 1)) return 0;
    *value = e.iValue;
    return 1;
}

// indexregistry: zq_IndexRegistry keeps one record per positive index: whether
// it is marked, how often it was marked, a hold count and a growable list of
// ints for the user. Records live in a 1-based array that grows on demand up
// to the highest index used; Reset unmarks everything up to the highest index
// marked since the last reset (lists keep their capacity).
// Entry points: zq_IndexRegistry_Init / _ClearMark / _ResizeList / _Resize /
// _Free / _IsMarked / _Reset / _Mark / _ReturnOne / _Settle.
// Owns: the record array and every record's list (plain heap). Allocating
// operations return 0, or 1 with the registry as it was.
#pragma once

#include <cstdint>

#include "ds/offset_array.h"

struct zq_IndexRegistry_Record {
    std::int32_t nListCap;
    std::int32_t nMarked;      // > 0 while the index is marked
    std::int32_t iHold;        // Settle keeps it at 0 or above
    std::int32_t iAutoUnmark;  // > 0: Settle unmarks a record whose hold count is 0
    std::int32_t nMarkCount;   // times Mark found the index unmarked and marked it
    OArr<std::int32_t> List_Ob;
};

struct zq_IndexRegistry {
    std::int32_t nCapacity;
    std::int32_t nHighest;  // highest index marked since the last Reset
    OArr<zq_IndexRegistry_Record> Records_Ob;
};

int zq_IndexRegistry_Init(zq_IndexRegistry *r);
void zq_IndexRegistry_ClearMark(void *ignored, zq_IndexRegistry_Record *rec);
int zq_IndexRegistry_ResizeList(void *ignored, zq_IndexRegistry_Record *rec, int n);
int zq_IndexRegistry_Resize(zq_IndexRegistry *r, int n);
void zq_IndexRegistry_Free(zq_IndexRegistry *r);
int zq_IndexRegistry_IsMarked(const zq_IndexRegistry *r, int index, int ignored, int *flag);
int zq_IndexRegistry_Reset(zq_IndexRegistry *r);
int zq_IndexRegistry_Mark(zq_IndexRegistry *r, int index, int ignored, int *count, int *wasMarked);
int zq_IndexRegistry_ReturnOne();
void zq_IndexRegistry_Settle(zq_IndexRegistry *r, int index);

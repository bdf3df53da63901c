// threadsync_ca: the 42 controls and attributes of the thread-sync object.
//
// The class description (the field table of ZQ_TS01_FIELDS in threadsync.h and
// the field access handler) is expanded here into a controls-and-attributes
// block through a small generic template: typed get and set by ordinal, id and
// name, lookups, defaults, listing, copy, compare and binary streaming, and the
// 52-slot operation table handed out by zq_ThreadSync01_Sglt_GetCaInterface.
// Every get returns the object's live member; a set of a control writes the
// member under the registry lock (the random seed under its own mutex); a set
// of an attribute stores into the block only. Failures are reported as
// thread-sync warnings at position 7108.
//
// Owns: the block of each object, and the process-wide lookup tables (sorted
// ids, sorted names, id index, name checksums) built with the first block.
// Blocks are created and freed by the object's creation and teardown, which do
// not run concurrently with each other.
#pragma once
#include <cstdint>

struct zq_ThreadSync01;
struct zq_ThreadSync01_Gca;

// Size in bytes of the operation table (52 function slots).
constexpr int zq_ThreadSync01_CaOpsSize = 416;
typedef void (*zq_GcaFn)();
struct zq_ThreadSync01_CaOps {
    zq_GcaFn slot[52];
};

// Report block (the template's 32-byte user block).
typedef int (*zq_GcaReportFn)(void *reportBlock, const char *operation, const char *message);
struct zq_GcaReportBlock {
    void *owner;
    zq_ThreadSync01_Gca *block;
    const char *name;
    zq_GcaReportFn report;
};

int zq_ThreadSync01_Gca_Create(zq_ThreadSync01_Gca **out, zq_ThreadSync01 *owner);
void zq_ThreadSync01_DestroyControls(zq_ThreadSync01_Gca **block);
// Stored value of a field in the block (for tests).
int32_t zq_ThreadSync01_Gca_StoredValue(zq_ThreadSync01 *ts, int ordinal);
const zq_ThreadSync01_CaOps *zq_ThreadSync01_Gca_Operations();

// The access handler of every field.
struct zq_GcaOperationRecord;
int zq_ThreadSync01_FieldAccessHandler(zq_ThreadSync01 *ts, zq_ThreadSync01_Gca *block, int ordinal, void *pointer,
                                       int32_t value, int isSet, int isDefault, int *handled,
                                       zq_GcaOperationRecord *record);
int zq_ThreadSync01_ReportCaMessage(void *reportBlock, const char *operation, const char *message);

// Typed accessors by id and by name (suffix 2); ordinal forms take an operation name.
#define ZQ_TS01_ACCESSORS(X)                     \
    X(getintattrib, int32_t *, 1, 0)             \
    X(setintattrib, int32_t, 1, 1)               \
    X(getintcontrol, int32_t *, 2, 0)            \
    X(setintcontrol, int32_t, 2, 1)              \
    X(getdblattrib, double *, 3, 0)              \
    X(setdblattrib, double, 3, 1)                \
    X(getdblcontrol, double *, 4, 0)             \
    X(setdblcontrol, double, 4, 1)               \
    X(getstrattrib, char *, 5, 0)                \
    X(setstrattrib, const char *, 5, 1)          \
    X(getstrcontrol, char *, 6, 0)               \
    X(setstrcontrol, const char *, 6, 1)

#define ZQ_TS01_DECLARE_ACCESSOR(name, T, type, isSet)                                      \
    int zq_ThreadSync01_Gca_##name##_ord(zq_ThreadSync01 *ts, int ordinal, T v, const char *op); \
    int zq_ThreadSync01_##name(zq_ThreadSync01 *ts, int id, T v);                               \
    int zq_ThreadSync01_##name##2(zq_ThreadSync01 *ts, const char *fieldName, T v);
ZQ_TS01_ACCESSORS(ZQ_TS01_DECLARE_ACCESSOR)
#undef ZQ_TS01_DECLARE_ACCESSOR

void zq_ThreadSync01_getuserblock(zq_ThreadSync01 *ts, void *destination, int count);
void zq_ThreadSync01_setuserblock(zq_ThreadSync01 *ts, const void *source, int count);
int zq_ThreadSync01_Gca_SetControlFromText(zq_ThreadSync01 *ts, const char *name, const char *text);
int zq_ThreadSync01_Gca_Lookup(zq_ThreadSync01 *ts, const char *name, int *id, int *listingType, int *listingFlags);
void zq_ThreadSync01_Gca_IdToOrdinal(zq_ThreadSync01 *ts, int id, int *ordinal, int *found);
int zq_ThreadSync01_Gca_NameToOrdinal(zq_ThreadSync01 *ts, const char *name, int *ordinal, int *found);
int zq_ThreadSync01_setdefaultfield(zq_ThreadSync01 *ts, int ordinal, const char *op);
int zq_ThreadSync01_setdefaultcontrol(zq_ThreadSync01 *ts, int id);
int zq_ThreadSync01_setdefaultcontrol2(zq_ThreadSync01 *ts, const char *name);
int zq_ThreadSync01_setdefaults(zq_ThreadSync01 *ts);
void zq_ThreadSync01_Gca_Tables(zq_ThreadSync01 *ts, const int **ids, const char *const **names,
                                const int **listingTypes, const int **listingFlags);
void zq_ThreadSync01_Gca_List(zq_ThreadSync01 *ts);
typedef int (*zq_GcaStreamFn)(void *data, void *buffer, int size, int count);
int zq_ThreadSync01_copy(zq_ThreadSync01 *destination, zq_ThreadSync01 *source);
int zq_ThreadSync01_compare(zq_ThreadSync01 *ts, zq_ThreadSync01 *other, int32_t *differences);
int zq_ThreadSync01_binary_write(zq_ThreadSync01 *ts, zq_GcaStreamFn fn, void *data);
int zq_ThreadSync01_binary_read(zq_ThreadSync01 *ts, zq_GcaStreamFn fn, void *data);

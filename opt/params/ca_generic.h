// ca_generic: the generic controls-and-attributes template. A class is one
// description (routine prefix, label, mutex-name prefix, value record, field
// table with ids, access types, type codes, listing flags, defaults and
// broadcasts); GcaClassOps<Desc> expands it into the class's typed accessors
// (by ordinal, id and name), defaults, whole-object operations, creation,
// destruction and its 52-slot operation table GenericCaOps. Users: the global
// environment's controls (ge_manager), the thread-synchronisation object, the
// solution pool and the enumerator; groups of objects (ca_group).
// Owns: per class the sorted indexes and id hash built by its first object;
// per object one block (header, values, set counters, field mutex handles)
// and the heap copies of its texts.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "params/ca_index.h"

struct GcaObject;
struct GcaField;
struct GcaOperationContext;
struct CaUserBlock;

typedef void (*CaErrorCallback)(CaUserBlock *block, const char *routine, const char *text);

// Who reports: the owner, the object, the class label and the error callback.
struct CaUserBlock {
    void *owner;
    void *object;
    const char *label;
    CaErrorCallback callback;
};
static_assert(sizeof(CaUserBlock) == 32);

// A field's value as handed to a broadcast: by the field's type.
union GcaValue {
    int32_t i;
    double d;
    const char *s;
};

typedef int (*GcaAccessBroadcast)(void *owner, GcaObject *object, GcaField *field, void *location, GcaValue value,
                                  int write, int isDefault, int *handled, GcaOperationContext *context);

typedef int (*GcaMutexCreateFn)(void **handle, const char *name, const char *module, int line);
typedef void (*GcaMutexDestroyFn)(void **handle, const char *module, int line);
typedef int (*GcaMutexLockFn)(void *handle, const char *module, int line);
typedef void (*GcaMutexUnlockFn)(void *handle, const char *module, int line);

// Access types and type codes of the fields.
enum GcaAccessType { kGcaIntAttr = 1, kGcaIntCtrl = 2, kGcaDblAttr = 3, kGcaDblCtrl = 4, kGcaStrAttr = 5, kGcaStrCtrl = 6 };
constexpr int kGcaTypeCode[7] = {0, 9, 57, 10, 58, 12, 60};

struct GcaField {
    int32_t ordinal;
    int32_t accessType;
    int32_t categoryFlags;
    int32_t typePosition;
    int32_t id;
    int64_t offset;
    const char *name;
    uint32_t key;
    int32_t nameByteSum;
};

// One object of a class.
struct GcaObject {
    char *values;  // the class's value record
    CaUserBlock initialUserBlock;
    CaUserBlock userBlock;
    int64_t *setCounters;
    void **fieldMutexes;
    void *owner;
    void *hGlobalResourceMutex;
    GcaMutexCreateFn mutexCreate;
    GcaMutexDestroyFn mutexDestroy;
    GcaMutexLockFn mutexLock;
    GcaMutexUnlockFn mutexUnlock;
};

// The record a whole-object operation hands to every broadcast it makes.
struct GcaOperationContext {
    const char *phase;
    int32_t operation;  // 1 copy, 2 compare, 3 binary_write, 4 binary_read
    void *owner1;
    GcaObject *object1;
    void *location1;
    void *owner2;
    GcaObject *object2;
    void *location2;
    int32_t phaseCount;
    int32_t phaseIndex;
    int32_t firstField;
    int32_t lastField;
    int32_t *differences;
    uint32_t key;
    uint32_t key2;
    int32_t lastTransfer;
    void *stream;
    void *streamFn;
};

typedef int (*GcaStreamFn)(void *user, void *data, int64_t size);

// The operation table of a class or group: 52 slots.
struct GenericCaOps {
#define QLVO_GCA_TYPED_SLOTS(T, OUT, IN, tag)                                                    \
    int (*get##tag##_ordinal)(void *owner, unsigned ordinal, OUT value, const char *routine);    \
    int (*get##tag)(void *owner, int id, OUT value);                                            \
    int (*get##tag##2)(void *owner, const char *name, OUT value);                               \
    int (*set##tag##_ordinal)(void *owner, unsigned ordinal, IN value, const char *routine);     \
    int (*set##tag)(void *owner, int id, IN value);                                             \
    int (*set##tag##2)(void *owner, const char *name, IN value);
    QLVO_GCA_TYPED_SLOTS(int, int *, int, intattrib)
    QLVO_GCA_TYPED_SLOTS(int, int *, int, intcontrol)
    QLVO_GCA_TYPED_SLOTS(double, double *, double, dblattrib)
    QLVO_GCA_TYPED_SLOTS(double, double *, double, dblcontrol)
    QLVO_GCA_TYPED_SLOTS(char, char *, const char *, strattrib)
    QLVO_GCA_TYPED_SLOTS(char, char *, const char *, strcontrol)
#undef QLVO_GCA_TYPED_SLOTS
    void (*getuserblock)(void *owner, void *buffer, uint64_t size);
    void (*setuserblock)(void *owner, const void *buffer, uint64_t size);
    int (*setcontrolfromtext)(void *owner, const char *name, const char *text);
    int (*getfieldinfo)(void *owner, const char *name, int *id, int *typeCode, int *listingFlags);
    void (*findordinalbyid)(void *owner, int id, int *ordinal, int *found);
    void (*findordinalbyname)(void *owner, const char *name, int *ordinal, int *found);
    int (*setdefaultcontrol_ordinal)(void *owner, unsigned ordinal, const char *routine);
    int (*setdefaultcontrol)(void *owner, int id);
    int (*setdefaultcontrol2)(void *owner, const char *name);
    int (*setdefaults)(void *owner);
    void (*getfieldtables)(void *owner, int **ids, const char ***names, int **typeCodes, int **listingFlags);
    int (*printfields)(void *owner);
    int (*copy)(void *dest, void *source);
    int (*compare)(void *owner1, void *owner2, int *differences);
    int (*binary_write)(void *owner, GcaStreamFn fn, void *user);
    int (*binary_read)(void *owner, GcaStreamFn fn, void *user);
};
static_assert(sizeof(GenericCaOps) == 416);
constexpr uint64_t kGenericCaOpsSize = 416;

typedef int (*GetCaInterfaceFn)(GenericCaOps **table, uint64_t *size);

// Lines of the mutex calls (module "ca_generic").
constexpr int kGcaLineAccess = 1563;
constexpr int kGcaLineWalkLock2 = 954;
constexpr int kGcaLineWalkLock1 = 961;
constexpr int kGcaLineUnlock1 = 973;
constexpr int kGcaLineUnlock1Failed = 984;
constexpr int kGcaLineUnlock2 = 977;
constexpr int kGcaLineUnlock2Failed = 989;
constexpr int kGcaLineCreateLock = 1315;
constexpr int kGcaLineCreateMutex = 1349;
constexpr int kGcaLineCreateUnlock = 1375;
constexpr int kGcaLineCreateUnlockFailed = 1378;
constexpr int kGcaLineDestroyLock = 1260;
constexpr int kGcaLineDestroyMutex = 1275;
constexpr int kGcaLineDestroyUnlock = 1282;
constexpr int kGcaMessageBuffer = 2056;  // composed report texts
constexpr const char *kGcaModule = "ca_generic";

// Shared helpers of every class (ca_generic.cpp).
int gca_compare_names(const char *a, const char *b);  // ASCII case-insensitive byte order
void gca_shell_sort(int32_t *order, int n, int (*less)(const void *ctx, int a, int b), const void *ctx,
                    int largestGap);
uint32_t gca_crc32(const char *data, size_t n, int32_t *byteSum);
void gca_report(CaUserBlock *block, const char *routine, const char *format, ...);
int gca_get_ca_interface(GenericCaOps *ops, GenericCaOps **table, uint64_t *size);
const char *gca_type_label(int typeCode);
void gca_print_field_line(int position, int id, int typeCode, int listingFlags, const char *name);

// Class-wide state of a class.
struct GcaClass {
    GcaField *fields;
    const char *const *names;
    const int *ids;
    const int *typeCodes;
    const int *listingFlags;
    const GcaAccessBroadcast *broadcasts;
    int32_t *byName;
    int32_t *byId;
    CaIntIndex *idHash;
    int32_t instanceCount;
    int32_t sorted;
    int32_t n;
};

// ---------------------------------------------------------------- the template
//
// Desc provides:
//   static constexpr const char *kPrefix, *kLabel, *kMutexPrefix;
//   struct Values;            the value record
//   static constexpr int kFieldCount;
//   static GcaClass &cls();   the class's tables (fields, names, ids, ...)
//   static GcaValue default_of(int ordinal);
//   static GcaObject *object_of(void *owner);
template <class Desc>
struct GcaClassOps;

#include "params/ca_generic_impl.h"

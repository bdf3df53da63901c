// shared_state: the shared-state manager zq_SharedStateMan01, which keeps any
// number of registered objects in step for a fixed set of numbered elements.
//
// The manager holds no element values: every object holds its own copy, and
// the manager records by version numbers and counters which object has seen
// which change, calling the client's callbacks to write, copy and read the
// values. A change written through one object reaches each other object at its
// next synchronisation; an object may also override an element for itself.
// The callback core gives every problem one manager for its generic callbacks
// (objects = problems, elements = the 75 generic callback kinds).
//
// Entry points: Create, Init, AddObject, RemoveObject, SetElement,
// SyncObject, GetElement, CopyElements, Destroy (and the *Unlocked forms for
// callers that hold the mutex). Owns its object and element arrays, its id sets
// and tables. Concurrency: the manager's mutex (handed to Init with its lock and
// unlock functions) guards all state; the write and copy callbacks run with it
// held. CopyElements takes the two managers' mutexes in one fixed order.
#pragma once
#include <cstdint>

struct zq_DynArray;
struct zq_ThreadSync01_Mutex;
struct zq_SharedStateMan01;
struct zq_SharedStateMan01_IdSet;      // set of element ids (private)
struct zq_I1x1pHashTable;  // object key -> slot id
struct zq_I1x1iHashTable;  // element id -> override version

typedef int (*zq_SharedStateMan01_LockFn)(zq_ThreadSync01_Mutex *mutex, const char *file, int line);
typedef int (*zq_SharedStateMan01_WriteFn)(zq_SharedStateMan01 *m, void *userData, int element, uint64_t key,
                                           const void *value, uint64_t size, int changeKind);
typedef int (*zq_SharedStateMan01_CopyFn)(zq_SharedStateMan01 *m, void *userData, int element, uint64_t key, int mode,
                                          int own);
typedef int (*zq_SharedStateMan01_ReadFn)(zq_SharedStateMan01 *m, uint64_t key, int element, void *buffer,
                                          uint64_t size);
typedef int (*zq_SharedStateMan01_CompareCopyFn)(zq_SharedStateMan01 *target, void *targetUserData,
                                                 zq_SharedStateMan01 *source, void *sourceUserData, int element,
                                                 int *equal);

struct zq_SharedStateMan01_Object {
    uint64_t Key;  // 0 marks a free slot
    int32_t Version;
    zq_SharedStateMan01_IdSet *OwnChanges;
    zq_I1x1iHashTable *OwnChangeVersions;
};

struct zq_SharedStateMan01_Element {
    int32_t Settled;
    int32_t UpToDateCount;
    int32_t HolderCount;
    int32_t ChangeVersion;
    int32_t SoftChangeVersion;
};

struct zq_SharedStateMan01 {
    int32_t ElementCount;
    int32_t LiveObjectCount;
    int32_t ObjectSlotCount;
    int32_t CurrentVersion;
    int32_t RebaseVersion;
    int32_t SyncCount;
    int32_t SettledElementCount;
    int32_t HeapCheck;
    int32_t EagerRebase;
    zq_SharedStateMan01_IdSet *DirtyElements;
    zq_SharedStateMan01_LockFn Lock;
    zq_SharedStateMan01_LockFn Unlock;
    zq_ThreadSync01_Mutex *Mutex;
    zq_SharedStateMan01_WriteFn WriteElement;
    zq_SharedStateMan01_CopyFn CopyElement;
    void *UserData;
    uint64_t CachedKey;
    int32_t CachedObjectId;
    zq_I1x1pHashTable *ObjectIndex;
    zq_DynArray *Objects;
    zq_SharedStateMan01_Object *ObjectsBase;  // one-based
    zq_DynArray *Elements;
    zq_SharedStateMan01_Element *ElementsBase;  // one-based
};

int zq_SharedStateMan01_Create(zq_SharedStateMan01 **handle);
int zq_SharedStateMan01_Init(zq_SharedStateMan01 *m, int n, zq_SharedStateMan01_LockFn lock,
                             zq_SharedStateMan01_LockFn unlock, zq_ThreadSync01_Mutex *mutex,
                             zq_SharedStateMan01_WriteFn write, zq_SharedStateMan01_CopyFn copy, void *userData);
int zq_SharedStateMan01_AddObject(zq_SharedStateMan01 *m, uint64_t key, int current);
void zq_SharedStateMan01_RemoveObject(zq_SharedStateMan01 *m, uint64_t key);
int zq_SharedStateMan01_SetElement(zq_SharedStateMan01 *m, uint64_t key, int element, const void *value,
                                   uint64_t size, int changeKind);
int zq_SharedStateMan01_SetElementUnlocked(zq_SharedStateMan01 *m, uint64_t key, int element, const void *value,
                                           uint64_t size, int changeKind);
int zq_SharedStateMan01_SyncObject(zq_SharedStateMan01 *m, uint64_t key, int mode);
int zq_SharedStateMan01_SyncObjectUnlocked(zq_SharedStateMan01 *m, uint64_t key, int mode, int full);
void zq_SharedStateMan01_SyncElementUnlocked(zq_SharedStateMan01 *m, zq_SharedStateMan01_Object *o, int slot,
                                             int element, int mode);
int zq_SharedStateMan01_GetElement(zq_SharedStateMan01 *m, uint64_t key, int element, void *buffer, uint64_t size,
                                   zq_SharedStateMan01_ReadFn read, int mode);
int zq_SharedStateMan01_CopyElements(zq_SharedStateMan01 *target, zq_SharedStateMan01 *source,
                                     zq_SharedStateMan01_CompareCopyFn fn);
void zq_SharedStateMan01_Destroy(zq_SharedStateMan01 **handle);
int zq_SharedStateMan01_ArrayIdFromName(const char *text, int *id);
int zq_SharedStateMan01_ArrayIdFromPointer(zq_SharedStateMan01 *m, const void *p, int *id);
void zq_SharedStateMan01_ClearArray(zq_SharedStateMan01 *m, int id, int64_t first, const int64_t *last);
int zq_SharedStateMan01_ClearArrayAt(zq_SharedStateMan01 *m, const void *p, int *found, int64_t first,
                                     const int64_t *last);
void zq_SharedStateMan01_ArrayMoved(zq_DynArray *array, zq_SharedStateMan01 *m, int tag);
// Whether an element is in the dirty set (for tests).
int zq_SharedStateMan01_IsDirty(zq_SharedStateMan01 *m, int element);

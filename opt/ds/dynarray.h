// dynarray: the library's general growable array of fixed-size elements.
//
// Owners keep a pointer to the record and address elements directly through its
// one-based data pointer (element i starts at data + i * elementSize). Growth
// never moves the record, only its storage; owners that cache the data pointer
// register a notify callback, called after every change of storage. Optional
// hooks: a move callback that sees the new storage before the old is freed, a
// release callback called before the storage is freed, and a custom allocator
// that supplies storage through the install helper the array hands to it.
//
// Entry points: zq_DynArray_Create / _Destroy / _Reserve / _Fill / _SetStorage /
// _Adopt / _InstallStorage / _AfterRecord. Used by the thread-sync registries,
// id sets, the shared-state manager and others. No locking: owners that share
// an array between threads lock around it. The array owns its storage, not the
// contents of the elements.
#pragma once
#include <cstdint>

struct zq_DynArray;

typedef void (*zq_DynArray_MoveFn)(zq_DynArray *a, void *context, uint32_t selector, void *newOneBased,
                                    uint32_t newSizeBytes, int32_t *keep);
typedef void (*zq_DynArray_NotifyFn)(zq_DynArray *a, void *context, uint32_t selector, int keep, int failed);
typedef void (*zq_DynArray_ReleaseFn)(zq_DynArray *a, void *context, uint32_t selector);
typedef int (*zq_DynArray_InstallFn)(zq_DynArray *a, void *blockStart, void *oneBased, uint64_t sizeBytes,
                                     int32_t *keep);
typedef int (*zq_DynArray_AllocatorFn)(zq_DynArray *a, uint64_t allocatorContext, uint32_t arg1, uint32_t arg2,
                                       int mode, uint32_t sizeBytes, int32_t *keep, zq_DynArray_InstallFn install);

struct zq_DynArray {
    uint64_t count;           // highest usable element index (elements from 1)
    uint64_t allocatedBytes;  // bytes of storage held
    uint64_t elementSize;     // bytes per element, fixed at creation
    char *data;               // one-based element pointer; null without storage
    void *callbackContext;
    uint32_t callbackSelector;
    zq_DynArray_MoveFn moveCallback;
    zq_DynArray_NotifyFn notifyCallback;
    zq_DynArray_ReleaseFn releaseCallback;
    int32_t customStorage;    // nonzero once the storage came from the allocator
    uint64_t allocatorContext;
    uint32_t allocatorArg1, allocatorArg2;
    zq_DynArray_AllocatorFn allocator;
};

// Allocates an empty array; 0, or 1 with *array null.
int zq_DynArray_Create(zq_DynArray **array, uint64_t elementSize);
// Releases the storage (through the allocator or the release callback) and the record.
void zq_DynArray_Destroy(zq_DynArray **array);
// Makes indices 1..n usable (storage for n + 1 elements); 0 or 1.
int zq_DynArray_Reserve(zq_DynArray *a, int64_t n, int keep);
// Sets every byte of elements first..last to byteValue (see the module notes).
void zq_DynArray_Fill(zq_DynArray *a, int byteValue, int64_t first, const int64_t *limit);
// Storage-level step behind reserve: m elements when m != 0, else n.
int zq_DynArray_SetStorage(zq_DynArray *a, int64_t n, int keep, void *blockStart, void *oneBased, int64_t m);
// Takes over the caller's block of m elements; 0 or 1.
int zq_DynArray_Adopt(zq_DynArray *a, void *blockStart, void *oneBased, int64_t m);
// The install helper handed to a custom allocator; 0 or 1.
int zq_DynArray_InstallStorage(zq_DynArray *a, void *blockStart, void *oneBased, uint64_t sizeBytes, int32_t *keep);
// Address just behind the array record that holder's second word points to.
void *zq_DynArray_AfterRecord(void *holder, void **out);

// Typed access to element i of a one-based array.
template <class T>
inline T &zq_DynArray_At(zq_DynArray *a, uint64_t i) {
    return *reinterpret_cast<T *>(a->data + i * a->elementSize);
}

// dynarray: growable array of fixed-size elements (see dynarray.h). Plain
// storage is a heap block addressed one-based: data = block start - one element.
#include "ds/dynarray.h"

#include <cstdlib>
#include <cstring>

namespace {

char *block_of(const zq_DynArray *a) { return a->data ? a->data + a->elementSize : nullptr; }

// Releases the storage, through the allocator when one is set.
void release_storage(zq_DynArray *a) {
    if (a->allocator) {
        a->allocator(a, a->allocatorContext, a->allocatorArg1, a->allocatorArg2, 1, 0, nullptr,
                     zq_DynArray_InstallStorage);
        a->data = nullptr;
    } else {
        if (a->releaseCallback) a->releaseCallback(a, a->callbackContext, a->callbackSelector);
        std::free(block_of(a));
        a->data = nullptr;
    }
    a->allocatedBytes = 0;
}

void notify(zq_DynArray *a, int keep, int failed) {
    if (a->notifyCallback) a->notifyCallback(a, a->callbackContext, a->callbackSelector, keep, failed);
}

// Plain growth to `need` bytes (a whole number of elements); 0 or 1.
int grow_plain(zq_DynArray *a, uint64_t need, int keep) {
    if (!a->moveCallback) {
        char *block;
        if (a->data && keep) {
            block = static_cast<char *>(std::realloc(block_of(a), need));
            if (!block) {  // the old block stays
                notify(a, keep, 1);
                return 1;
            }
        } else {
            std::free(block_of(a));
            a->data = nullptr;
            a->allocatedBytes = 0;
            block = static_cast<char *>(std::malloc(need));
            if (!block) {
                notify(a, keep, 1);
                return 1;
            }
        }
        a->data = block - a->elementSize;
    } else {
        char *block = static_cast<char *>(std::malloc(need));
        if (!block) return 1;
        int32_t k = keep;
        a->moveCallback(a, a->callbackContext, a->callbackSelector, block - a->elementSize,
                        static_cast<uint32_t>(need), &k);
        if (k && a->data) std::memcpy(block, block_of(a), a->allocatedBytes < need ? a->allocatedBytes : need);
        std::free(block_of(a));
        a->data = block - a->elementSize;
    }
    notify(a, keep, 0);
    a->allocatedBytes = need;
    return 0;
}

}  // namespace

int zq_DynArray_Create(zq_DynArray **array, uint64_t elementSize) {
    *array = static_cast<zq_DynArray *>(std::calloc(1, sizeof(zq_DynArray)));
    if (!*array) return 1;
    (*array)->elementSize = elementSize;
    return 0;
}

void zq_DynArray_Destroy(zq_DynArray **array) {
    if (!array || !*array) return;
    release_storage(*array);
    std::free(*array);
    *array = nullptr;
}

int zq_DynArray_Reserve(zq_DynArray *a, int64_t n, int keep) {
    if (a->count >= static_cast<uint64_t>(n)) return 0;
    uint64_t need = static_cast<uint64_t>(static_cast<uint32_t>(n + 1)) * a->elementSize;
    if (need <= a->allocatedBytes) {
        if (n + 1 < 1) {
            release_storage(a);
            a->count = 0;  // an empty array again
            return 0;
        }
    } else if (a->allocator) {
        if (!a->data)
            a->customStorage = 1;
        else if (!a->customStorage)
            return 1;
        int32_t k = keep;
        int rc = a->allocator(a, a->allocatorContext, a->allocatorArg1, a->allocatorArg2, a->moveCallback ? 1 : 0,
                              static_cast<uint32_t>(need), &k, zq_DynArray_InstallStorage);
        if (rc != 0 || a->allocatedBytes < need) {
            if (!a->data) a->allocatedBytes = 0;
            notify(a, keep, 1);
            return 1;
        }
        notify(a, keep, 0);
    } else {
        if (a->customStorage) return 1;
        if (grow_plain(a, need, keep) != 0) return 1;
    }
    a->count = static_cast<uint64_t>(n);
    return 0;
}

void zq_DynArray_Fill(zq_DynArray *a, int byteValue, int64_t first, const int64_t *limit) {
    if (first <= 0 || static_cast<uint64_t>(first) > a->count || !a->data) return;
    int64_t last = static_cast<int64_t>(a->count);
    if (limit && *limit < last) last = *limit > first ? *limit : first;
    std::memset(a->data + first * a->elementSize, byteValue, (last - first + 1) * a->elementSize);
}

int zq_DynArray_SetStorage(zq_DynArray *a, int64_t n, int keep, void *blockStart, void *oneBased, int64_t m) {
    int64_t elems = m != 0 ? m : n;
    if (!blockStart) {
        if (elems <= 0) {
            release_storage(a);
            return 0;
        }
        uint64_t need = static_cast<uint64_t>(elems + 1) * a->elementSize;
        if (need <= a->allocatedBytes) return 0;
        if (a->customStorage) return 1;
        return grow_plain(a, need, keep);
    }
    uint64_t bytes = static_cast<uint64_t>(elems) * a->elementSize;
    char *ob = static_cast<char *>(oneBased);
    if (a->moveCallback) {
        int32_t k = keep;
        a->moveCallback(a, a->callbackContext, a->callbackSelector, ob, static_cast<uint32_t>(bytes), &k);
        if (k && a->data) std::memcpy(ob + a->elementSize, block_of(a), a->allocatedBytes < bytes ? a->allocatedBytes : bytes);
        std::free(block_of(a));
    } else if (a->data) {
        return 1;
    }
    a->data = ob;
    a->allocatedBytes = bytes;
    notify(a, keep, 0);
    return 0;
}

int zq_DynArray_Adopt(zq_DynArray *a, void *blockStart, void *oneBased, int64_t m) {
    if (!blockStart || !oneBased || m == 0 ||
        static_cast<char *>(blockStart) - static_cast<char *>(oneBased) != static_cast<int64_t>(a->elementSize))
        return 1;
    if (a->customStorage) return 1;
    release_storage(a);
    if (zq_DynArray_SetStorage(a, m, 0, blockStart, oneBased, m) != 0) return 1;
    a->count = static_cast<uint64_t>(m);
    return 0;
}

int zq_DynArray_InstallStorage(zq_DynArray *a, void *blockStart, void *oneBased, uint64_t size, int32_t *keep) {
    if (!a->customStorage) return 1;
    if (size == 0) {
        if (a->releaseCallback) a->releaseCallback(a, a->callbackContext, a->callbackSelector);
        if (blockStart || oneBased) return 1;
        a->data = nullptr;
    } else {
        if ((blockStart != nullptr) == (oneBased != nullptr)) return 1;
        char *ob = oneBased ? static_cast<char *>(oneBased) : static_cast<char *>(blockStart) - a->elementSize;
        if (a->moveCallback) a->moveCallback(a, a->callbackContext, a->callbackSelector, ob, static_cast<uint32_t>(size), keep);
        a->data = ob;
    }
    a->allocatedBytes = size;
    return 0;
}

void *zq_DynArray_AfterRecord(void *holder, void **out) {
    zq_DynArray *rec = static_cast<zq_DynArray **>(holder)[1];
    void *p = reinterpret_cast<char *>(rec) + sizeof(zq_DynArray);
    if (out) *out = p;
    return p;
}

// probmem: see probmem.h. Blocks come from the runtime heap.
#include "core/probmem.h"

#include <cstdlib>

int probmem_alloc(QLVOprob, int, void **p, size_t size, int zero) {
    *p = nullptr;
    if (size == 0) return 0;
    void *b = zero ? std::calloc(1, size) : std::malloc(size);
    if (!b) return -1;
    *p = b;
    return 0;
}

int probmem_realloc(QLVOprob, int, void **p, size_t size) {
    if (size == 0) {
        std::free(*p);
        *p = nullptr;
        return 0;
    }
    void *b = std::realloc(*p, size);
    if (!b) return 1;
    *p = b;
    return 0;
}

void probmem_free(QLVOprob, int, void **p) {
    std::free(*p);
    *p = nullptr;
}

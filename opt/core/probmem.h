// probmem: a problem's tracked memory slots. Slot id 0 is a block that no slot
// tracks: plain heap memory, as the data-structure toolkit uses it.
// Minimal form until the problem object owns its slots and private heap.
#pragma once
#include <cstddef>

#include "qlvo.h"

// Allocates size bytes (zeroed when zero != 0) into *p. 0 on success, -1 on
// failure with *p null; size 0 stores null and gives 0.
int probmem_alloc(QLVOprob prob, int slot, void **p, size_t size, int zero);
// Resizes *p keeping its contents (null allocates, 0 frees and stores null).
// 0 on success; non-zero on failure with *p and the old block untouched.
int probmem_realloc(QLVOprob prob, int slot, void **p, size_t size);
// Frees *p (nothing for null) and stores null.
void probmem_free(QLVOprob prob, int slot, void **p);

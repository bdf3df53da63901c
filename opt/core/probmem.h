// probmem: a problem's tracked array slots (ids 1..158, each with a current
// and a saved half) and the one allocation path of problem-related memory.
// Slot id 0 (or any id below 1) is a plain untracked block. Every allocation
// honours the allocator hooks of QLVOsetallocators; the routines print nothing
// and leave reporting to their callers. Slots with cached names keep the
// problem's named pointers (probslots.def) equal to their current block.
// Owns: every block recorded as owned in a slot (freed with the problem).
#pragma once
#include <cstddef>
#include <cstdint>

#include "qlvo.h"

// Failure codes of untracked blocks.
constexpr int kProbmemAllocFailUntracked = -1;
constexpr int kProbmemReallocFailUntracked = 999;

// Allocates size bytes (zeroed when zero != 0) into *p. 0 on success; on
// failure *p is null and the result is the slot id (-1 untracked). Size 0
// stores null and succeeds.
int probmem_alloc(QLVOprob prob, int slot, void **p, size_t size, int zero);
// Resizes *p keeping its contents (null allocates, 0 frees). 0 on success; on
// failure everything stays and the result is the slot id (999 untracked).
int probmem_realloc(QLVOprob prob, int slot, void **p, size_t size);
// Frees *p (a borrowed block is only dropped) and stores null; null: nothing.
void probmem_free(QLVOprob prob, int slot, void **p);
// As probmem_realloc, but a null block stays null (only the size is recorded).
// Returns 0, or the failure code of probmem_realloc: callers must stop on it.
int probmem_resize(QLVOprob prob, int slot, void **p, size_t size);
int probmem_push_and_alloc(QLVOprob prob, int slot, void **p, int64_t count, int64_t extra, size_t elementSize);
int probmem_alloc_copy(QLVOprob prob, int slot, const void *source, size_t size);
void probmem_attach_borrowed(QLVOprob prob, int slot, void *block);
void probmem_replace(QLVOprob prob, int slot, void **p, void *block, size_t size);
void zq_SwapMemory(QLVOprob prob, int slot, void **out);
void probmem_refresh(QLVOprob prob, int slot, void *block);
// Frees every slot's current and saved blocks (unload and destruction).
void probmem_release_all(QLVOprob prob);
// The current block, flags and size of a slot (for tests and the copy).
void *probmem_block(QLVOprob prob, int slot);
int probmem_flags(QLVOprob prob, int slot);
uint64_t probmem_size(QLVOprob prob, int slot);
// 1 when the slot has cached names; 1 when presolve keeps it.
int probmem_has_names(int slot);
int probmem_kept_by_presolve(int slot);
// Raw allocation with the hooks (and the alignment header on old systems).
void *probmem_raw_malloc(size_t size);
void *probmem_raw_calloc(size_t size);
void *probmem_raw_realloc(void *block, size_t size);
void probmem_raw_free(void *block);

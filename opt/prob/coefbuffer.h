// coefbuffer: the pending-element store zq_aems and the problem's coefficient
// buffer built on it. A store holds (row, column, value) triplets that enter
// the column-wise matrix in one pass: zq_aems_merge replaces, inserts or
// removes coefficients (the coefficient buffer), zq_aems_apply appends new
// elements (presolve passes and reformulations). QLVOchgcoef/QLVOchgmcoef put
// their changes into the buffer; zq_aems_flush merges it, and every reader of
// the matrix flushes first. Also prob_append_row / prob_append_column.
// Callers: coefficient changes (probchg), additions and deletions, queries,
// presolve. Owns: each store is one block (record, entry arrays and hash
// index together); the problem's buffer lives in tracked slot
// kSlotCoefBuffer, so unloading or freeing the problem frees it too.
#pragma once
#include <cstdint>

#include "qlvo.h"

// Tracked slot of the problem's coefficient buffer.
constexpr int kSlotCoefBuffer = 157;
// Capacity of a new coefficient buffer.
constexpr int kCoefBufferInitialCapacity = 128;

// One store. The entry arrays are 1-based views into the same block.
struct zq_aems {
    int32_t capacity;  // entries the arrays hold
    int32_t count;     // entries held, numbered 1..count
    int32_t slot;      // tracked slot holding the block (0: untracked)
    int32_t hashSize;  // buckets of the hash index (power of two), 0 without one
    int32_t *row;      // 1..ROWS
    int32_t *col;      // column number 1..COLS (not the sequence number)
    double *value;
    int32_t *hash;     // bucket -> entry number, 0 empty (hashSize buckets, 0-based)
};

// The pair key: Thomas Wang's 32-bit mix W applied as W(W(row) + col).
int32_t aems_pair_key(int32_t row, int32_t col);

// Makes a store with room for capacity entries; *handle is null on failure (1).
int zq_aems_init(QLVOprob p, zq_aems **handle, int64_t capacity, int hashFlag);
// Same, placed in a tracked slot (the problem's buffer uses kSlotCoefBuffer).
int zq_aems_init_in_slot(QLVOprob p, zq_aems **handle, int64_t capacity, int hashFlag, int slot);
int zq_aems_free(QLVOprob p, zq_aems **handle);
// Growth may move the store: the adding functions take its handle.
int zq_aems_add_new(QLVOprob p, zq_aems **handle, int row, int col, double d);
int zq_aems_add_checkforduplicate(QLVOprob p, zq_aems **handle, int row, int col, double d);
int zq_aems_getentry(QLVOprob p, const zq_aems *store, int *isthere, int row, int col, double *dCoeff);
int zq_aems_grow(QLVOprob p, zq_aems **handle, int64_t extra);
// Per-column counts are taken from the entries when a store is merged or
// applied, so there is nothing to widen; kept for resize_problem_arrays.
int zq_aems_grow_colcounts(QLVOprob p, zq_aems **handle);
// Merge (replace / insert / remove) or append every entry into the column-wise
// matrix; 0 or 1. The presolve state arguments are not used outside presolve.
int zq_aems_merge(QLVOprob p, void *presolveState, void *presolveSub, zq_aems *store, int scale);
int zq_aems_apply(QLVOprob p, void *presolveState, void *presolveSub, zq_aems *store, int scale);

// The problem's coefficient buffer (null when none).
zq_aems *prob_coef_buffer(QLVOprob p);
// Merges the buffer into the matrix; *status 0 or 1; kstbuf is always cleared.
void zq_aems_flush(QLVOprob p, int *status);
int QLVOflushmcoeffbuffer_internal(QLVOprob p);

// Append one empty row or column in place of a spare one (callers make room first).
void prob_append_row(QLVOprob p, void *presolveState, double rhs, int sense, const char *name);
void prob_append_column(QLVOprob p, void *presolveState, double lower, double upper, double obj, const char *name);

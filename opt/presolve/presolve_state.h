// presolve_state: the record a presolved problem keeps for its whole life: the
// operation stack (integers, doubles, one opcode closing every record, and an
// index of the records), the presolved-to-original row and column maps and the
// original and presolved sizes. Passes reserve room, push their entries and
// close the record with its opcode; postsolve and the mappers walk it with
// cursors. Also copy, save to and restore from a work-file channel (the
// restore validates every count, extent and map entry before using it) and
// the shrink at the end of a presolve.
// Callers: the presolve work state and passes, the finish, postsolve, the
// problem copy. Owns: the stacks, maps and record index when owns_arrays is 1.
#pragma once
#include <cstdint>

#include "qlvo.h"

struct PresolveOpRecord {
    int32_t opcode;
    int64_t int_end;  // int_top when the record was completed
    int64_t dbl_end;  // dbl_top when the record was completed
};

struct PresolveState {
    int32_t owns_arrays;
    int32_t *int_stack;  // 1-based, positions 1..int_top
    double *dbl_stack;   // 1-based, positions 1..dbl_top
    int64_t int_top;
    int64_t dbl_top;
    int64_t capacity;  // allocated length of each stack
    PresolveOpRecord *records;
    int64_t nrecords;
    int64_t records_capacity;
    int32_t *row_map;  // 1-based: original row of each presolved row (0 none)
    int32_t *col_map;  // 1-based: original column of each presolved column
    int32_t row_map_cap;  // allocated entries of the maps
    int32_t col_map_cap;
    // Saved and restored together as one block, in this order.
    int32_t rows_added;
    int32_t cols_added;
    int32_t has_quadratic;
    int32_t orig_rows;
    int32_t orig_cols;
    int32_t orig_glents;
    int64_t orig_elems;
    int64_t orig_qelems;
    int64_t orig_qcelems;
    int32_t pre_rows;
    int32_t pre_cols;
    int32_t pre_glents;
    int64_t pre_elems;
    int64_t pre_qelems;
    int64_t pre_qcelems;
};

struct PresolveOpsCursor {
    int64_t index;  // record number; -1 once the walk has left the stack
    int32_t opcode;
    int64_t int_first, dbl_first;
    int64_t int_count, dbl_count;  // the integer count includes the opcode
    const PresolveState *state;
};

// Out status 0, or 4 after "Memory allocation failure.". A set pointer is kept.
void presolve_state_alloc(QLVOprob p, PresolveState **state, int64_t capacity, int *status);
void presolve_state_free(QLVOprob p, PresolveState **state);
void presolve_state_copy(QLVOprob dest, PresolveState **state, const PresolveState *src, int *status);
// Work-file channel layout of the problem save file. Save: 0 or -2.
// Restore: 0, -1 allocation failure, -2 read failure or a record that does not
// describe a consistent state (counts, extents and map entries are checked).
int presolve_state_save(QLVOprob p, const PresolveState *state, int channel);
int presolve_state_restore(QLVOprob p, PresolveState **state, int channel);
int presolve_state_shrink(QLVOprob p, PresolveState *state);

int presolve_ops_reserve(QLVOprob p, PresolveState *state, int32_t nint, int32_t ndbl);
int presolve_ops_push_opcode(QLVOprob p, PresolveState *state, int32_t opcode);
int presolve_ops_register(QLVOprob p, PresolveState *state, int32_t opcode);
// Room is reserved first; these store without checks.
inline void presolve_ops_int(PresolveState *s, int32_t v) { s->int_stack[++s->int_top] = v; }
inline void presolve_ops_dbl(PresolveState *s, double v) { s->dbl_stack[++s->dbl_top] = v; }

int presolve_ops_first(const PresolveState *state, PresolveOpsCursor *c);
int presolve_ops_next(PresolveOpsCursor *c);
int presolve_ops_last(const PresolveState *state, PresolveOpsCursor *c);
int presolve_ops_prev(PresolveOpsCursor *c);
void postsolve_pop_entry(const PresolveState *state, QLVOprob p, int64_t *ipos, int64_t *dpos, int32_t *index,
                         double *value);

// The state's stack growth and record index rules, for tests.
int64_t presolve_state_initial_capacity(QLVOprob p, int64_t requested);

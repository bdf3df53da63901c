// loadsetup: the set-up that ends every problem load (from arrays, from an MPS
// or an LP file). load_setup_problem turns the raw loaded data into a problem
// that is ready to solve: original and presolved size copies, solver work
// arrays, tiny ranges made equalities, duplicate matrix entries merged, entity
// bounds normalised, status words and scale bytes reset, load-time defaults of
// controls the user has not set, the problem statistics printed and the column
// bounds checked. Also the Shell sort of int/int/double triples used by the
// quadratic-constraint code.
// Callers: load_finish (loadprob.cpp). Owns: the work arrays it allocates in
// the problem's slots 31, 96, 98, 125, 131 and 137 (freed with the problem).
#pragma once

#include <cstdint>

#include "qlvo.h"

// checkBounds 1: column bound conflicts fail the set-up. spare is not read.
// *errorCount (in and out): the caller's count of load problems (entity
// normalisation problems add 10000). *result: 0, a positive slot number or
// code when an allocation or the entity normalisation failed, -1 after a
// column bound conflict.
void load_setup_problem(QLVOprob prob, int checkBounds, int spare, int *errorCount, int *result);

// Sorts the first *count triples by key1, ties by key2 (Shell sort, gaps 2^k - 1).
void sort_ShellByTwoIntKeys(QLVOprob prob, int32_t *key1, int32_t *key2, double *values, const int *count);

// Services of other modules the set-up calls (stand-ins in formats_standins.cpp
// until their owners provide them).
void mat_merge_duplicate_elements(QLVOprob prob, int64_t *count);
void mip_normalise_entity_bounds(QLVOprob prob, int flag, int *rc);
void mat_mark_set_members(QLVOprob prob);
void simplex_set_bigm(QLVOprob prob);
void prob_print_statistics(QLVOprob prob);

// probgrow: making room in a loaded problem for rows, columns, coefficients
// and global entities about to be added (resize_problem_arrays). Spare room
// grows geometrically; every tracked per-row, per-sequence, per-element and
// per-entity array is reallocated from one table; new spare rows move the
// columns up in place. Callers: every routine that adds to a problem.
// Owns nothing beyond the tracked slots it reallocates.
#pragma once
#include <cstdint>

#include "qlvo.h"

// Status values of resize_problem_arrays.
constexpr int kResizeOk = 0;
constexpr int kResizeNoMemory = 3;   // message 14 raised
constexpr int kResizeLimit = 4;      // message 696 raised
constexpr int kResizeNoProblem = 5;  // message 87 raised

void resize_problem_arrays(QLVOprob p, int rows, int cols, int64_t elems, int ents, int *status);
// The growth of one kind: count n, spare p, shortfall s > 0, minimum step floor.
int64_t resize_growth(int64_t n, int64_t spare, int64_t shortfall, int64_t floor);

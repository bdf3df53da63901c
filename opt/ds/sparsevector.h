// sparsevector: zq_SparseVector collects the nonzero entries of a vector as
// (index, value) pairs in the order they are added (single entries, the
// nonzeros of a dense array, or another sparse list, each with an optional
// index offset), tracks the lowest and highest index, and orders the entries
// by index either through a permutation built once per batch of additions
// (SortedOrder) or in place (Sort). Values of magnitude at most 1e-9 are never
// stored; equal indices are not merged.
//
// Entry points: zq_SparseVector_Create / _Destroy / _Clear / _Reserve / _Add /
// _AddDense / _AddSparse / _SortedOrder / _Sort.
// Owns: the record and its three 1-based arrays (plain heap). Allocating
// operations return 0, or 1 keeping the entries appended before the failure.
#pragma once

#include <cstdint>

#include "ds/offset_array.h"

struct zq_SparseVector {
    int count;
    int capacity;
    OArr<double> values;
    OArr<std::int32_t> indices;
    int orderValid;  // 1 while order describes the current entries
    OArr<std::int32_t> order;  // entry numbers in ascending index order; null until needed
    int lowestIndex;   // INT_MAX when empty
    int highestIndex;  // -2147483647 when empty
};

int zq_SparseVector_Create(zq_SparseVector **vector);
void zq_SparseVector_Destroy(zq_SparseVector **vector);
void zq_SparseVector_Clear(zq_SparseVector *v);
int zq_SparseVector_Reserve(zq_SparseVector *v, int n);
int zq_SparseVector_Add(zq_SparseVector *v, int index, double value, const int *offset);
// dense[1..n] (1-based); entry k goes to index offset + k.
int zq_SparseVector_AddDense(zq_SparseVector *v, const OArr<double> *dense, int n, const int *offset);
// indices[1..n], values[1..n] (1-based).
int zq_SparseVector_AddSparse(zq_SparseVector *v, int n, const OArr<std::int32_t> *indices,
                              const OArr<double> *values, const int *offset);
int zq_SparseVector_SortedOrder(zq_SparseVector *v);
void zq_SparseVector_Sort(zq_SparseVector *v);

// lnptools_sort: the toolkit's sorting and selection routines. They sort plain
// arrays in place, ascending (ints, doubles, strings, pointers by pointed-to
// value, index arrays by a key array, parallel arrays), pick the element of a
// given rank, or keep the smallest few of a set.
//
// Entry points: zq_Sort_Shell* (nine Shell sorts over the one gap table),
// zq_Sort_Int / _IntRange / _PtrByDouble / _PtrByDoubleRange / _IndexByInt /
// _IndexByIntRange (quicksorts), zq_Sort_HeapIndexBy*, zq_Sort_CountingIndexByInt,
// zq_Select_Double / _PtrByDouble / _SmallestPtrByDouble.
// Callers: branching, node management, presolve, bound tightening, cuts,
// heuristics, symmetry, the dual simplex set-up, the LDL interface, the QP code.
// Ownership: everything works in the caller's arrays and allocates nothing,
// except the counting sort, which takes temporary memory from the problem.
// Each family is one template (lnptools_sort.cpp); the names are its members.
#pragma once

#include "qlvo.h"

// Gaps of every Shell sort here (and of the index-queue sorts), largest first.
constexpr int zq_Sort_ShellGapCount = 16;
extern const int zq_Sort_ShellGaps[zq_Sort_ShellGapCount];

// Shell sorts. Not stable.
void zq_Sort_ShellInt(int *a, int n);
void zq_Sort_ShellDouble(double *a, int n);
void zq_Sort_ShellString(char **a, int n);  // byte-wise (unsigned) string order
void zq_Sort_ShellPtrByDouble(double **a, int n);
void zq_Sort_ShellPtrByInt(int **a, int n);
void zq_Sort_ShellDoubleWithInt(double *a, int *b, int n);  // b permuted alike
void zq_Sort_ShellIntWithDouble(int *a, double *b, int n);  // b permuted alike
void zq_Sort_ShellIndexByInt(const int *key, int *idx, int n);
void zq_Sort_ShellIndexByDouble(const double *key, int *idx, int n);

// Quicksorts with an already-sorted check and trimming of the sorted ends
// (entry routines), median of three, insertion sort on short ranges.
void zq_Sort_Int(int *a, int *n);  // *n is not changed
void zq_Sort_IntRange(int *a, int lo, int hi);  // a[lo..hi], both inclusive
void zq_Sort_PtrByDouble(double **a, int n);
void zq_Sort_PtrByDoubleRange(double **a, int lo, int hi);
void zq_Sort_IndexByInt(const int *key, int *idx, int n);  // gathers keys equal to the pivot
void zq_Sort_IndexByIntRange(const int *key, int *idx, int lo, int hi);

// Heap sorts of an index array by its keys.
void zq_Sort_HeapIndexByDouble(const double *key, int *idx, int n);
void zq_Sort_HeapIndexByInt(const int *key, int *idx, int n);

// Stable counting sort of an index array by int keys. Temporary memory comes
// from the problem (slot 0). 0, or -1 after an allocation failure (reported
// as "Memory allocation failure." and message 14; idx unchanged).
int zq_Sort_CountingIndexByInt(QLVOprob prob, const int *key, int *idx, int n);

// Places the element of rank k (1-based) at a[k-1]: everything before it is
// not greater, everything after it not smaller. k == 0 or k > n: nothing.
void zq_Select_Double(double *a, int n, int k);
void zq_Select_PtrByDouble(double **a, int n, int k);
// The m smallest pointers of in[0..n-1] (by pointed-to value) into out (which
// may be in); ascending when sorted != 0. Among equal values the first met stay.
void zq_Select_SmallestPtrByDouble(double **in, int n, int m, double **out, int sorted);

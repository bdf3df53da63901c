// binheaps: array-embedded binary max-heaps with no record of their own: the
// caller owns the arrays and the count (passed by address where it changes).
// Three layouts: pointers to doubles ordered by the pointed-to value, and
// parallel (data, double key) arrays with int or pointer data. Positions are
// 0-based; children of i are 2i+1 and 2i+2. Equal keys never rise above each
// other. Push, pop, replace-top and adjust cost O(log n), build O(n).
//
// Entry points: zq_Heap_{Build,Push,ReplaceTop,Adjust}PtrByDouble,
// zq_Heap_{Build,Push,Pop}IntByDouble, zq_Heap_{Build,Push,Pop}PairByDouble.
// All three layouts are members of one template (binheaps.cpp).
// Callers: branching rules, heuristics, the presolve eliminator, cut selection,
// probing, bound tightening. Nothing is allocated; nothing is checked.
#pragma once

void zq_Heap_BuildPtrByDouble(double **h, int n);
void zq_Heap_PushPtrByDouble(double **h, int *n, double *p);
// Exchanges h[0] and *p (the caller receives the old top), then sifts down.
void zq_Heap_ReplaceTopPtrByDouble(double **h, int *n, double **p);
// Restores the order after the value behind h[i] changed.
void zq_Heap_AdjustPtrByDouble(double **h, int n, int i);

void zq_Heap_BuildIntByDouble(int *data, double *key, int n);
void zq_Heap_PushIntByDouble(int *data, double *key, int *n, int d, double k);
// Removes the top pair into *d, *k (the vacated slot is left as it was).
void zq_Heap_PopIntByDouble(int *data, double *key, int *n, int *d, double *k);

void zq_Heap_BuildPairByDouble(void **data, double *key, int n);
void zq_Heap_PushPairByDouble(void **data, double *key, int *n, void *d, double k);
// Removes the top pair into *d, *k and nulls the vacated data slot.
void zq_Heap_PopPairByDouble(void **data, double *key, int *n, void **d, double *k);

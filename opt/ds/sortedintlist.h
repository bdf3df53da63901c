// sortedintlist: zq_SortedIntList keeps int values at fixed positions (1, 2,
// ... in insertion order) with one mark bit each and, in tree mode, also in
// value order: an unbalanced binary search tree threaded by a doubly linked
// chain from the smallest to the largest value, so values are walked in order
// without sorting. Equal values go right (later in the chain). The tree stays
// valid while only Insert is used; Append, AppendList, DeleteAt, Filter and
// Sort make it invalid and Rebuild restores it.
// Entry points: zq_SortedIntList_Create / _Destroy / _Reserve / _Reset /
// _ClearLinks / _Append / _Insert / _FindSlot / _Rebuild / _First / _Next /
// _AppendList / _DeleteAt / _MarkValue / _Filter / _Sort / _SortValues /
// _Print / _PrintOrdered.
// Callers: the constraint-branching candidate lists and comparison units.
// Owns: the record, its arrays and its marks (plain heap). Allocating
// operations return 0, or 1 leaving the list as it was.
#pragma once

#include <cstdio>

#include "ds/bitarray.h"
#include "ds/offset_array.h"

typedef int (*zq_SortedIntList_CompareFn)(int a, int b, void *userData, int userInt);

struct zq_SortedIntList {
    int capacity;
    int count;
    int root;
    int head;  // position of the smallest value
    int tail;  // position of the largest value
    int treeMode;
    int treeValid;
    int sortUserInt;
    zq_SortedIntList_CompareFn sortCompare;
    void *sortUserData;
    OArr<int> values;
    OArr<int> next, prev, left, right;  // tree mode only
    zq_BitArray *marks;                 // one mark per position; its size follows count
};

// Filter flags.
constexpr int zq_SortedIntList_DropSelected = 2;
constexpr int zq_SortedIntList_KeepSelected = 4;
constexpr int zq_SortedIntList_SortUnique = 8;
constexpr int zq_SortedIntList_Descending = 16;
constexpr int zq_SortedIntList_MarksMove = 32;

int zq_SortedIntList_Create(zq_SortedIntList **list, int treeMode);
void zq_SortedIntList_Destroy(zq_SortedIntList **list);
int zq_SortedIntList_Reserve(zq_SortedIntList *l, int n);
void zq_SortedIntList_Reset(zq_SortedIntList *l);
void zq_SortedIntList_ClearLinks(zq_SortedIntList *l);
int zq_SortedIntList_Append(zq_SortedIntList *l, int value);
int zq_SortedIntList_Insert(zq_SortedIntList *l, int value, int *position, int *duplicate, int unique);
void zq_SortedIntList_FindSlot(const zq_SortedIntList *l, int value, int startNode, int *depth, int *slot,
                               int *equalNode);
int zq_SortedIntList_Rebuild(zq_SortedIntList *l, int unique);
int zq_SortedIntList_First(const zq_SortedIntList *l, int direction, int *value, int *position);
int zq_SortedIntList_Next(const zq_SortedIntList *l, int direction, int *value, int *position);
int zq_SortedIntList_AppendList(zq_SortedIntList *l, const zq_SortedIntList *source, const zq_BitArray *selection);
int zq_SortedIntList_DeleteAt(zq_SortedIntList *l, int position);
int zq_SortedIntList_MarkValue(zq_SortedIntList *l, int value, int unmark);
int zq_SortedIntList_Filter(zq_SortedIntList *l, const zq_BitArray *selection, int flags);
void zq_SortedIntList_Sort(zq_SortedIntList *l, void *userData, zq_SortedIntList_CompareFn compare, int userInt);
void zq_SortedIntList_SortValues(zq_SortedIntList *l, int direction, int keepMarks);
void zq_SortedIntList_Print(const zq_SortedIntList *l, std::FILE *stream);
void zq_SortedIntList_PrintOrdered(zq_SortedIntList *l, int direction, std::FILE *stream);

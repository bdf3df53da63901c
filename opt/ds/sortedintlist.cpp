// sortedintlist: see sortedintlist.h.
#include "ds/sortedintlist.h"

#include <cstring>
#include <utility>

#include "util/numerics.h"

namespace {

constexpr double kGrowth = 1.5;    // growth of a list with more than kSmallList entries
constexpr int kSmallList = 9;      // ... smaller lists grow by kSmallGrowth entries
constexpr int kSmallGrowth = 100;
constexpr int kGaps[] = {1023, 511, 255, 127, 63, 31, 15, 7, 3, 1};

#define ZQ_SIL_LINKS(X) X(next) X(prev) X(left) X(right)

int Grow(zq_SortedIntList *l) {
    if (l->count < l->capacity) return 0;
    const int n = l->count > kSmallList ? static_cast<int>(l->count * kGrowth) : l->count + kSmallGrowth;
    if (zq_SortedIntList_Reserve(l, n) != 0) return 1;
    return zq_BitArray_Reserve(l->marks, n, 1);
}

int Mark(const zq_SortedIntList *l, int p) { return p <= l->marks->size ? zq_BitArray_Get(l->marks, p) : 0; }

void SetMark(zq_SortedIntList *l, int p, int on) {
    if (on) zq_BitArray_Set(l->marks, p);
    else zq_BitArray_Clear(l->marks, p);
}

// Keeps the positions for which keep(p) holds, in order; marks move with their values.
template <class Keep>
void Compact(zq_SortedIntList *l, Keep keep, bool marksMove) {
    int w = 0;
    for (int p = 1; p <= l->count; ++p) {
        if (!keep(p)) continue;
        ++w;
        l->values[w] = l->values[p];
        if (marksMove) SetMark(l, w, Mark(l, p));
    }
    if (w != l->count) l->treeValid = 0;
    l->count = w;
    zq_BitArray_SetSize(l->marks, w);
}

}  // namespace

int zq_SortedIntList_Create(zq_SortedIntList **out, int treeMode) {
    auto *l = static_cast<zq_SortedIntList *>(oarr_heap_alloc(sizeof(zq_SortedIntList), true));
    *out = nullptr;
    if (!l) return 1;
    if (zq_BitArray_Create(&l->marks, 0) != 0) {
        oarr_heap_free(l);
        return 1;
    }
    l->treeMode = treeMode;
    *out = l;
    return 0;
}

void zq_SortedIntList_Destroy(zq_SortedIntList **list) {
    if (!list || !*list) return;
    zq_SortedIntList_Reserve(*list, 0);
    zq_BitArray_Destroy(&(*list)->marks);
    oarr_heap_free(*list);
    *list = nullptr;
}

int zq_SortedIntList_Reserve(zq_SortedIntList *l, int n) {
    if (n < 1) {
        oarr_free(&l->values);
#define ZQ_FREE(A) oarr_free(&l->A);
        ZQ_SIL_LINKS(ZQ_FREE)
#undef ZQ_FREE
        l->capacity = 0;
        return 0;
    }
    if (n <= l->capacity) return 0;
    const int arrays = l->treeMode ? 5 : 1;
    OArr<int> fresh[5];
    for (int k = 0; k < arrays; ++k)
        if (oarr_alloc_int(n, OARR_MODE_REPLACE, &fresh[k]) != 0) {
            for (OArr<int> &f : fresh) oarr_free(&f);
            return 1;
        }
    OArr<int> *mine[5] = {&l->values, &l->next, &l->prev, &l->left, &l->right};
    for (int k = 0; k < arrays; ++k) {
        const int kept = oarr_copy_int(l->capacity, mine[k], n, &fresh[k]);
        if (k > 0) std::memset(fresh[k].at(kept + 1), 0, static_cast<std::size_t>(n - kept) * sizeof(int));
        oarr_free(mine[k]);
        *mine[k] = fresh[k];
    }
    l->capacity = n;
    return 0;
}

void zq_SortedIntList_ClearLinks(zq_SortedIntList *l) {
    if (!l->treeMode) return;
    l->root = l->head = l->tail = 0;
    if (l->capacity <= 0) return;
    const std::size_t bytes = static_cast<std::size_t>(l->capacity) * sizeof(int);
#define ZQ_ZERO(A) std::memset(l->A.block(), 0, bytes);
    ZQ_SIL_LINKS(ZQ_ZERO)
#undef ZQ_ZERO
}

void zq_SortedIntList_Reset(zq_SortedIntList *l) {
    l->count = 0;
    zq_SortedIntList_ClearLinks(l);
    zq_BitArray_ClearAll(l->marks);
    zq_BitArray_SetSize(l->marks, 0);
}

int zq_SortedIntList_Append(zq_SortedIntList *l, int value) {
    if (Grow(l) != 0) return 1;
    l->values[++l->count] = value;
    l->treeValid = 0;
    zq_BitArray_SetSize(l->marks, l->count);
    return 0;
}

void zq_SortedIntList_FindSlot(const zq_SortedIntList *l, int value, int startNode, int *depth, int *slot,
                               int *equalNode) {
    int q = startNode;
    for (;;) {
        ++*depth;
        if (value < l->values[q]) {
            if (!l->left[q]) {
                *slot = -q;
                return;
            }
            q = l->left[q];
        } else {
            if (value == l->values[q]) *equalNode = q;
            if (!l->right[q]) {
                *slot = q;
                return;
            }
            q = l->right[q];
        }
    }
}

int zq_SortedIntList_Insert(zq_SortedIntList *l, int value, int *position, int *duplicate, int unique) {
    *duplicate = 0;
    if (!l->treeMode || (!l->treeValid && l->count > 0)) {
        if (zq_SortedIntList_Append(l, value) != 0) {
            *position = -1;
            return 1;
        }
        *position = l->count;
        return 0;
    }
    l->treeValid = 1;
    if (Grow(l) != 0) {
        *position = -1;
        return 1;
    }
    const int p = l->count + 1;
    l->left[p] = l->right[p] = l->next[p] = l->prev[p] = 0;
    if (!l->root) {
        l->root = l->head = l->tail = p;
    } else {
        int depth = 0, slot = 0, equal = 0;
        zq_SortedIntList_FindSlot(l, value, l->root, &depth, &slot, &equal);
        *duplicate = equal;
        if (unique && equal) {
            *duplicate = 1;
            *position = equal;
            return 0;
        }
        if (slot < 0) {
            const int q = -slot;
            l->left[q] = p;
            l->next[p] = q;
            l->prev[p] = l->prev[q];
            if (l->prev[p]) l->next[l->prev[p]] = p;
            else l->head = p;
            l->prev[q] = p;
        } else {
            const int q = slot;
            l->right[q] = p;
            l->prev[p] = q;
            l->next[p] = l->next[q];
            if (l->next[p]) l->prev[l->next[p]] = p;
            else l->tail = p;
            l->next[q] = p;
        }
    }
    zq_BitArray_SetSize(l->marks, p);
    l->count = p;
    l->values[p] = value;
    *position = p;
    return 0;
}

int zq_SortedIntList_Rebuild(zq_SortedIntList *l, int unique) {
    if (!l->treeMode || l->treeValid) return 0;
    zq_SortedIntList_ClearLinks(l);
    l->treeValid = 1;
    const int n = l->count;
    l->count = 0;
    for (int p = 1; p <= n; ++p) {
        int pos, dup;
        if (zq_SortedIntList_Insert(l, l->values[p], &pos, &dup, unique) != 0) return 1;
    }
    zq_BitArray_SetSize(l->marks, l->count);
    return 0;
}

int zq_SortedIntList_First(const zq_SortedIntList *l, int direction, int *value, int *position) {
    if (!l->treeValid || !direction) return 0;
    *position = direction > 0 ? l->head : l->tail;
    if (*position <= 0 || l->count == 0) {
        *position = 0;
        return 0;
    }
    *value = l->values[*position];
    return 1;
}

int zq_SortedIntList_Next(const zq_SortedIntList *l, int direction, int *value, int *position) {
    if (!l->treeValid || !direction) return 0;
    *position = direction > 0 ? l->next[*position] : l->prev[*position];
    if (*position <= 0) return 0;
    *value = l->values[*position];
    return 1;
}

int zq_SortedIntList_AppendList(zq_SortedIntList *l, const zq_SortedIntList *source, const zq_BitArray *selection) {
    if (selection && selection->size < source->count) return 0;
    if (l->capacity < l->count + source->count) {
        if (zq_SortedIntList_Reserve(l, l->count + source->count) != 0) return 1;
        if (zq_BitArray_Reserve(l->marks, l->count + source->count, 1) != 0) return 1;
    }
    const int before = l->count;
    for (int p = 1; p <= source->count; ++p)
        if (!selection || zq_BitArray_Get(selection, p)) l->values[++l->count] = source->values[p];
    if (l->count == before) return 0;
    l->treeValid = 0;
    zq_BitArray_SetSize(l->marks, l->count);
    return 0;
}

int zq_SortedIntList_DeleteAt(zq_SortedIntList *l, int position) {
    if (position <= 0 || position > l->count) return 1;
    if (l->marks->size >= position) zq_BitArray_DeleteBit(l->marks, position);
    for (int p = position; p < l->count; ++p) l->values[p] = l->values[p + 1];
    l->treeValid = 0;
    --l->count;
    return 0;
}

int zq_SortedIntList_MarkValue(zq_SortedIntList *l, int value, int unmark) {
    if (zq_BitArray_SetSize(l->marks, l->count) != 0) return 1;
    for (int p = 1; p <= l->count; ++p)
        if (l->values[p] == value) SetMark(l, p, !unmark);
    return 0;
}

void zq_SortedIntList_SortValues(zq_SortedIntList *l, int direction, int keepMarks) {
    if (!keepMarks) zq_BitArray_ClearAll(l->marks);
    zq_BitArray_SetSize(l->marks, l->count);
    const int n = l->count;
    for (int h : kGaps) {
        if (h > n / 2) continue;
        for (int i = 1 + h; i <= n; ++i) {
            for (int j = i; j > h; j -= h) {
                const int a = l->values[j - h], b = l->values[j];
                if (!(direction > 0 ? a > b : a < b)) break;
                std::swap(l->values[j - h], l->values[j]);
                if (keepMarks) zq_BitArray_Swap(l->marks, j - h, j);
            }
        }
    }
}

int zq_SortedIntList_Filter(zq_SortedIntList *l, const zq_BitArray *selection, int flags) {
    const zq_BitArray *sel = selection ? selection : l->marks;
    const auto bit = [sel](int p) { return p <= sel->size ? zq_BitArray_Get(sel, p) : 0; };
    if (flags & zq_SortedIntList_DropSelected) {
        Compact(l, [&](int p) { return !bit(p); }, false);
        zq_BitArray_ClearAll(l->marks);
    } else if (flags & zq_SortedIntList_KeepSelected) {
        Compact(l, [&](int p) { return bit(p) != 0; }, false);
        zq_BitArray_SetAll(l->marks);
    } else if (flags & zq_SortedIntList_SortUnique) {
        const bool move = (flags & zq_SortedIntList_MarksMove) != 0;
        zq_SortedIntList_SortValues(l, (flags & zq_SortedIntList_Descending) ? -1 : 1, move);
        Compact(l, [l](int p) { return p == 1 || l->values[p] != l->values[p - 1]; }, move);
        l->treeValid = 0;
    }
    return 0;
}

namespace {
int CompareAt(int i, int j, void *ctx, int) {
    auto *l = static_cast<zq_SortedIntList *>(ctx);
    return l->sortCompare(l->values[i], l->values[j], l->sortUserData, l->sortUserInt);
}
void SwapAt(int i, int j, void *ctx, int) {
    auto *l = static_cast<zq_SortedIntList *>(ctx);
    std::swap(l->values[i], l->values[j]);
    zq_BitArray_Swap(l->marks, i, j);
}
}  // namespace

void zq_SortedIntList_Sort(zq_SortedIntList *l, void *userData, zq_SortedIntList_CompareFn compare, int userInt) {
    l->treeValid = 0;
    l->sortUserData = userData;
    l->sortCompare = compare;
    l->sortUserInt = userInt;
    zq_BitArray_SetSize(l->marks, l->count);
    zq_utils4c_ShellSort(1, l->count, CompareAt, SwapAt, l, 0);
    l->sortUserData = nullptr;
    l->sortCompare = nullptr;
    l->sortUserInt = 0;
}

void zq_SortedIntList_Print(const zq_SortedIntList *l, std::FILE *stream) {
    for (int p = 1; p <= l->count; ++p) std::fprintf(stream, "%d %d %d\n", p, l->values[p], Mark(l, p));
}

void zq_SortedIntList_PrintOrdered(zq_SortedIntList *l, int direction, std::FILE *stream) {
    if (!direction) return;
    if (!l->treeValid) {
        zq_SortedIntList_SortValues(l, direction, 1);
        zq_SortedIntList_Print(l, stream);
        return;
    }
    for (int p = direction > 0 ? l->head : l->tail; p > 0 && l->count > 0; p = direction > 0 ? l->next[p] : l->prev[p])
        std::fprintf(stream, "%d %d %d\n", p, l->values[p], Mark(l, p));
}

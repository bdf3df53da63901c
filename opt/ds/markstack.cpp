// markstack: see markstack.h.
#include "ds/markstack.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr double kMarkGrowth = 1.5;  // marks grow by half again ...
constexpr int kMinMarks = 20;        // ... to at least this many
}  // namespace

int zq_MarkStack_Create(zq_MarkStack **stack, int elementSize) {
    auto *s = static_cast<zq_MarkStack *>(oarr_heap_alloc(sizeof(zq_MarkStack), true));
    *stack = s;
    if (!s) return 1;
    s->elementSize = std::max(elementSize, 1);
    return 0;
}

void zq_MarkStack_Destroy(zq_MarkStack **stack) {
    if (!stack || !*stack) return;
    oarr_free(&(*stack)->marks);
    oarr_heap_free((*stack)->elements);
    oarr_heap_free(*stack);
    *stack = nullptr;
}

void zq_MarkStack_Reset(zq_MarkStack *s, int elementSize) {
    s->markCount = 0;
    s->top = 0;
    s->elementSize = std::max(elementSize, 1);
}

int zq_MarkStack_Reserve(zq_MarkStack *s, int n, int es, int m) {
    const std::int64_t need = static_cast<std::int64_t>(n) * es;
    if (n > 0 && es > 0 && s->byteCapacity < need) {
        char *fresh = static_cast<char *>(oarr_heap_alloc(static_cast<std::size_t>(need), false));
        if (!fresh) return 1;
        if (es == s->elementSize && s->elements)
            std::memcpy(fresh, s->elements, static_cast<std::size_t>(std::min(s->elementCapacity, n)) * es);
        oarr_heap_free(s->elements);
        s->elements = fresh;
        s->elementCapacity = n;
        s->byteCapacity = static_cast<std::int32_t>(need);
        s->elementSize = es;
    } else if (es > 0 && es != s->elementSize) {
        // The block is kept and read with the new size: the count of whole new
        // elements it holds is what a later growth may copy.
        s->elementSize = es;
        s->elementCapacity = s->byteCapacity / es;
    } else if (n <= 0 && es <= 0) {
        oarr_heap_free(s->elements);
        s->elements = nullptr;
        s->elementCapacity = s->byteCapacity = s->elementSize = 0;
    }
    if (s->markCapacity < m) {
        OArr<std::int32_t> fresh;
        if (oarr_alloc_int(m, OARR_MODE_REPLACE, &fresh) != 0) return 1;
        if (es > 0 && es == s->elementSize) oarr_copy_int(s->markCapacity, &s->marks, m, &fresh);
        oarr_free(&s->marks);
        s->marks = fresh;
        s->markCapacity = m;
    } else if (m <= 0) {
        oarr_free(&s->marks);
        s->markCapacity = 0;
    }
    return 0;
}

int zq_MarkStack_PushMark(zq_MarkStack *s) {
    if (s->markCount + 1 > s->markCapacity &&
        zq_MarkStack_Reserve(s, s->elementCapacity, s->elementSize,
                             std::max(static_cast<int>(kMarkGrowth * s->markCapacity), kMinMarks)) != 0)
        return 1;
    s->marks[++s->markCount] = s->top + 1;
    return 0;
}

int zq_MarkStack_TopMark(const zq_MarkStack *s, int *mark, int *top) {
    if (s->markCount < 1) return 0;
    *mark = s->marks[s->markCount];
    *top = s->top;
    return 1;
}

int zq_MarkStack_PopMark(zq_MarkStack *s) {
    if (s->markCount < 1) {
        s->markCount = 0;
        return 1;
    }
    s->top = s->marks[s->markCount--] - 1;
    return 0;
}

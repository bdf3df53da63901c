// counterset: see counterset.h.
#include "ds/counterset.h"

#include <cstdio>
#include <cstring>

// The five parallel arrays of a linked table.
#define ZQ_LINKED_TABLE_ARRAYS(X) X(Nxt) X(Prv) X(LtChild) X(GeChild) X(UI)

// ---- counter set ---------------------------------------------------------------------------
int zq_CounterSet_Create(zq_CounterSet **set, int n) {
    auto *s = static_cast<zq_CounterSet *>(oarr_heap_alloc(sizeof(zq_CounterSet), true));
    *set = nullptr;
    if (!s) return 1;
    if (zq_CounterSet_Reserve(s, n) != 0 || zq_CounterSet_Reset(s, n) != 0) {
        zq_CounterSet_Destroy(&s);
        return 1;
    }
    *set = s;
    return 0;
}

int zq_CounterSet_Reserve(zq_CounterSet *s, int n) {
    if (n <= 0) {
        oarr_free(&s->Counts);
        s->nCapacity = 0;
        return 0;
    }
    if (s->nCapacity >= n) return 0;
    OArr<std::int32_t> fresh;
    if (oarr_alloc_int(n, OARR_MODE_REPLACE, &fresh) != 0) return 1;
    oarr_free(&s->Counts);
    s->Counts = fresh;
    s->nCapacity = n;
    return 0;
}

int zq_CounterSet_Reset(zq_CounterSet *s, int n) {
    if (n > 0 && s->nCapacity < n && zq_CounterSet_Reserve(s, n) != 0) return 1;
    s->nCounters = n;
    s->nIdle = n;
    s->iHint = n > 0 ? 1 : 0;
    if (n > 0) std::memset(s->Counts.block(), 0, static_cast<std::size_t>(n) * sizeof(std::int32_t));
    return 0;
}

void zq_CounterSet_Destroy(zq_CounterSet **set) {
    if (!set || !*set) return;
    oarr_free(&(*set)->Counts);
    oarr_heap_free(*set);
    *set = nullptr;
}

void zq_CounterSet_Increment(zq_CounterSet *s, int i) {
    if (s->Counts[i] <= 0) --s->nIdle;
    ++s->Counts[i];
}

void zq_CounterSet_Decrement(zq_CounterSet *s, int i) {
    if (--s->Counts[i] <= 0) {
        ++s->nIdle;
        s->iHint = i;
    }
}

int zq_CounterSet_FindIdle(zq_CounterSet *s, int *index) {
    if (s->iHint > 0 && s->Counts[s->iHint] == 0) {
        *index = s->iHint;
        return 1;
    }
    s->iHint = 0;
    if (s->nIdle >= s->nCounters || s->nCounters <= 0) return 0;
    for (int i = 1; i <= s->nCounters; ++i)
        if (s->Counts[i] == 0) {
            *index = i;
            return 1;
        }
    return 0;
}

// ---- linked table ----------------------------------------------------------------------------
namespace {

void ZeroSlots(zq_LinkedTable *t) {
    if (t->nAllocated <= 0) return;
    const std::size_t n = static_cast<std::size_t>(t->nAllocated) * sizeof(std::int32_t);
#define ZQ_ZERO(A) std::memset(t->A.block(), 0, n);
    ZQ_LINKED_TABLE_ARRAYS(ZQ_ZERO)
#undef ZQ_ZERO
}

void Empty(zq_LinkedTable *t) {
    t->nCount = t->iRoot = t->iHead = t->iTail = 0;
    ZeroSlots(t);
}

void Setup(zq_LinkedTable *t, int limit, int mode, void *user, zq_LinkedTable_CompareFn cmp,
           zq_LinkedTable_EvictFn evict) {
    t->nLimit = limit;
    t->nMode = mode;
    t->pUserData = user;
    t->fnCompare = cmp;
    t->fnEvict = evict;
    Empty(t);
}

// Removes the worst node at one end: the head (mode 1) or the tail (mode 2).
// The roles of the links swap with the end. Returns the freed slot.
int RemoveEnd(zq_LinkedTable *t, bool head) {
    OArr<std::int32_t> &toward = head ? t->Nxt : t->Prv;       // the order away from the end
    OArr<std::int32_t> &back = head ? t->Prv : t->Nxt;
    OArr<std::int32_t> &inner = head ? t->LtChild : t->GeChild;  // the child pointing at the end
    OArr<std::int32_t> &outer = head ? t->GeChild : t->LtChild;  // the end's only possible child
    std::int32_t &end = head ? t->iHead : t->iTail;
    const int h = end, r = outer[h], n = toward[h];
    if (!r) {
        if (n <= 0) return h;  // the only node: its slot is refilled
        back[n] = 0;
        inner[n] = 0;
    } else {
        if (h == t->iRoot) {
            t->iRoot = r;
        } else {
            std::int32_t p = 0;
            zq_LinkedTable_FindParent(t, h, &p, head ? 1 : -1);
            if (p) inner[p] = r;
        }
        back[n] = 0;
    }
    end = n;
    zq_LinkedTable_ClearNode(t, h);
    return h;
}

// The test and removal of a full table. 0 with the freed slot, or 1.
int Evict(zq_LinkedTable *t, std::int32_t item, int *slot) {
    int s;
    if (t->nMode == 1) {
        if (t->fnCompare(t->pUserData, item, t->UI[t->iHead]) <= 0) return 1;
        const std::int32_t old = t->UI[t->iHead];
        s = RemoveEnd(t, true);
        if (t->fnEvict) t->fnEvict(t->pUserData, old);
    } else if (t->nMode == 2) {
        if (t->fnCompare(t->pUserData, item, t->UI[t->iTail]) >= 0) return 1;
        const std::int32_t old = t->UI[t->iTail];
        s = RemoveEnd(t, false);
        if (t->fnEvict) t->fnEvict(t->pUserData, old);
    } else {
        return 1;
    }
    *slot = s;
    return 0;
}

}  // namespace

int zq_LinkedTable_Reserve(zq_LinkedTable *t, int n) {
    if (n <= 0) {
#define ZQ_FREE(A) oarr_free(&t->A);
        ZQ_LINKED_TABLE_ARRAYS(ZQ_FREE)
#undef ZQ_FREE
        t->nAllocated = 0;
        return 0;
    }
    if (t->nAllocated >= n) return 0;
    OArr<std::int32_t> fresh[5];
    for (OArr<std::int32_t> &f : fresh)
        if (oarr_alloc_int(n, OARR_MODE_REPLACE, &f) != 0) {
            for (OArr<std::int32_t> &g : fresh) oarr_free(&g);
            return 1;
        }
    int k = 0;
#define ZQ_SWAP(A)       \
    oarr_free(&t->A);    \
    t->A = fresh[k++];
    ZQ_LINKED_TABLE_ARRAYS(ZQ_SWAP)
#undef ZQ_SWAP
    t->nAllocated = n;
    return 0;
}

int zq_LinkedTable_Create(zq_LinkedTable **out, int limit, int mode, void *user, zq_LinkedTable_CompareFn cmp,
                          zq_LinkedTable_EvictFn evict) {
    auto *t = static_cast<zq_LinkedTable *>(oarr_heap_alloc(sizeof(zq_LinkedTable), true));
    *out = nullptr;
    if (!t) return 1;
    if (limit > 0 && zq_LinkedTable_Reserve(t, limit) != 0) {
        zq_LinkedTable_Destroy(&t);
        return 1;
    }
    Setup(t, limit, mode, user, cmp, evict);
    *out = t;
    return 0;
}

int zq_LinkedTable_Init(zq_LinkedTable *t, int limit, int mode, void *user, zq_LinkedTable_CompareFn cmp,
                        zq_LinkedTable_EvictFn evict) {
    if (t->nAllocated < limit && zq_LinkedTable_Reserve(t, limit) != 0) return 1;
    Setup(t, limit, mode, user, cmp, evict);
    return 0;
}

void zq_LinkedTable_Destroy(zq_LinkedTable **t) {
    if (!t || !*t) return;
    zq_LinkedTable_Reserve(*t, 0);
    oarr_heap_free(*t);
    *t = nullptr;
}

void zq_LinkedTable_Clear(zq_LinkedTable *t) { Empty(t); }

int zq_LinkedTable_ClearNode(zq_LinkedTable *t, int s) {
#define ZQ_ZERO1(A) t->A[s] = 0;
    ZQ_LINKED_TABLE_ARRAYS(ZQ_ZERO1)
#undef ZQ_ZERO1
    return 0;
}

void zq_LinkedTable_Descend(const zq_LinkedTable *t, std::int32_t item, int start, int *depth, int *signedParent) {
    int p = start;
    for (;;) {
        ++*depth;
        if (t->fnCompare(t->pUserData, item, t->UI[p]) < 0) {
            if (!t->LtChild[p]) {
                *signedParent = -p;
                return;
            }
            p = t->LtChild[p];
        } else {
            if (!t->GeChild[p]) {
                *signedParent = p;
                return;
            }
            p = t->GeChild[p];
        }
    }
}

void zq_LinkedTable_Link(zq_LinkedTable *t, int s, int signedParent) {
    if (signedParent < 0) {
        const int p = -signedParent;
        t->LtChild[p] = s;
        t->Nxt[s] = p;
        t->Prv[s] = t->Prv[p];
        if (!t->Prv[s]) t->iHead = s;
        else t->Nxt[t->Prv[s]] = s;
        t->Prv[p] = s;
    } else {
        const int p = signedParent;
        t->GeChild[p] = s;
        t->Prv[s] = p;
        t->Nxt[s] = t->Nxt[p];
        if (!t->Nxt[s]) t->iTail = s;
        else t->Prv[t->Nxt[s]] = s;
        t->Nxt[p] = s;
    }
}

int zq_LinkedTable_Insert(zq_LinkedTable *t, std::int32_t x) {
    int s;
    if (t->iRoot <= 0) {
        if (t->nCount >= t->nLimit) return 1;
        s = ++t->nCount;
        t->iRoot = t->iHead = t->iTail = s;
        t->UI[s] = x;
        return 0;
    }
    if (t->nCount < t->nLimit) {
        s = ++t->nCount;
    } else {
        if (Evict(t, x, &s) != 0) return 1;
        if (t->nLimit <= 1) {
            t->UI[s] = x;
            return 0;
        }
    }
    int depth = 0, parent = 0;
    zq_LinkedTable_Descend(t, x, t->iRoot, &depth, &parent);
    t->UI[s] = x;
    zq_LinkedTable_Link(t, s, parent);
    return 0;
}

int zq_LinkedTable_EvictWorst(zq_LinkedTable *t, std::int32_t item, std::int32_t *slot) {
    int s = 0;
    if (Evict(t, item, &s) != 0) return 1;
    *slot = s;
    return 0;
}

int zq_LinkedTable_First(const zq_LinkedTable *t, int direction, std::int32_t *item, std::int32_t *cursor) {
    if (!direction) return 0;
    *cursor = direction > 0 ? t->iHead : t->iTail;
    if (*cursor <= 0) {
        *cursor = 0;
        return 0;
    }
    *item = t->UI[*cursor];
    return 1;
}

int zq_LinkedTable_Next(const zq_LinkedTable *t, int direction, std::int32_t *item, std::int32_t *cursor) {
    if (!direction) return 0;
    *cursor = direction > 0 ? t->Nxt[*cursor] : t->Prv[*cursor];
    if (*cursor <= 0) {
        *cursor = 0;
        return 0;
    }
    *item = t->UI[*cursor];
    return 1;
}

int zq_LinkedTable_FindParent(const zq_LinkedTable *t, int slot, std::int32_t *parent, int direction) {
    *parent = 0;
    if (!direction) return 0;
    int steps = 0;
    for (int p = slot; steps < t->nCount;) {
        p = direction > 0 ? t->Nxt[p] : t->Prv[p];
        ++steps;
        if (p <= 0) break;
        if ((direction > 0 ? t->LtChild[p] : t->GeChild[p]) == slot) {
            *parent = p;
            break;
        }
    }
    return steps;
}

void zq_LinkedTable_DumpRow(const zq_LinkedTable *t, int slot) {
    if (slot <= 0) {
        std::printf("    ID   Nxt   Prv     <    >=    UI\n");
        return;
    }
    std::printf("%6d%6d%6d%6d%6d%6d\n", slot, t->Nxt[slot], t->Prv[slot], t->LtChild[slot], t->GeChild[slot],
                t->UI[slot]);
}

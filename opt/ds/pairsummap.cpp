// pairsummap: see pairsummap.h.
#include "ds/pairsummap.h"

#include <algorithm>

#include "ds/chained_hash.h"

namespace {

constexpr int kDefaultCapacity = 100;   // capacity when none is given
constexpr double kDefaultGrowth = 0.25; // growth when the factor is not positive
constexpr int kLinkFree = -1;           // iNext of a free slot

bool Free(const zq_PairSumMap *m, int s) { return m->Entries[s].iNext == kLinkFree; }

// Steps 3 to 5 of Add: merge into the key's chain or store in a free slot. 0 or 1.
int Place(zq_PairSumMap *m, double v, std::int32_t a, std::int32_t b) {
    const int h = zq_PairSumMap_Hash(m, a, b);
    int target = h;
    if (!Free(m, h)) {
        int s = h;
        for (;;) {
            zq_PairSumMap_Entry &e = m->Entries[s];
            if (e.iKey1 == a && e.iKey2 == b) {
                e.dValue += v;
                return 0;
            }
            if (e.iNext <= 0) break;
            s = e.iNext;
        }
        int f = m->iFreeCursor;
        while (f <= m->nCapacity && !Free(m, f)) ++f;
        if (f > m->nCapacity) {
            m->iFreeCursor = m->nCapacity + 1;
            return 1;
        }
        m->iFreeCursor = f;
        m->Entries[s].iNext = f;
        target = f;
    }
    ++m->nCount;
    m->Entries[target] = zq_PairSumMap_Entry{v, a, b, 0};
    return 0;
}

void MarkAllFree(zq_PairSumMap *m) {
    for (int s = 1; s <= m->nCapacity; ++s) m->Entries[s].iNext = kLinkFree;
    m->nCount = 0;
    m->iFreeCursor = 1;
}

}  // namespace

int zq_PairSumMap_IsHashedKinds(int kindA, int kindB) { return kindA == 1 && kindB == 2 ? 1 : 0; }

std::int32_t zq_PairSumMap_Hash(const zq_PairSumMap *m, std::int32_t key1, std::int32_t key2) {
    const std::uint32_t h = zq_cht::Mix(static_cast<std::uint32_t>(key1)) + zq_cht::Mix(static_cast<std::uint32_t>(key2));
    return static_cast<std::int32_t>(h % static_cast<std::uint32_t>(m->nCapacity)) + 1;
}

std::int32_t zq_PairSumMap_GrowTarget(const zq_PairSumMap *m) {
    const double f = 1 + (m->dGrowth > 0 ? m->dGrowth : kDefaultGrowth);
    return std::max(m->nCapacity + 1, static_cast<int>(m->nCapacity * f));
}

int zq_PairSumMap_Resize(zq_PairSumMap *m, int n) {
    if (n <= 0) {
        oarr_free(&m->Entries);
        m->nCapacity = m->nBytes = 0;
        return 0;
    }
    if (static_cast<std::int64_t>(m->nBytes) >= static_cast<std::int64_t>(n) * static_cast<std::int64_t>(sizeof(zq_PairSumMap_Entry))) return 0;
    OArr<zq_PairSumMap_Entry> fresh;
    if (oarr_alloc(n, OARR_MODE_REPLACE, &fresh) != 0) return 1;
    OArr<zq_PairSumMap_Entry> old = m->Entries;
    const int oldCap = m->nCapacity;
    m->Entries = fresh;
    m->nCapacity = n;
    m->nBytes = static_cast<std::int32_t>(n * sizeof(zq_PairSumMap_Entry));
    MarkAllFree(m);
    int rc = 0;
    for (int s = 1; s <= oldCap && rc == 0; ++s)
        if (old[s].iNext != kLinkFree && old[s].dValue != 0) rc = Place(m, old[s].dValue, old[s].iKey1, old[s].iKey2);
    oarr_free(&old);
    return rc;
}

int zq_PairSumMap_Create(zq_PairSumMap **out, int kindA, int kindB, int capacity, double growth) {
    auto *m = static_cast<zq_PairSumMap *>(oarr_heap_alloc(sizeof(zq_PairSumMap), true));
    *out = nullptr;
    if (!m) return 1;
    if (zq_PairSumMap_Resize(m, capacity <= 0 ? kDefaultCapacity : capacity) != 0) {
        oarr_heap_free(m);
        return 1;
    }
    m->dGrowth = growth;
    zq_PairSumMap_Reset(m, kindA, kindB, growth);
    *out = m;
    return 0;
}

void zq_PairSumMap_Destroy(zq_PairSumMap **map) {
    if (!map || !*map) return;
    oarr_free(&(*map)->Entries);
    oarr_heap_free(*map);
    *map = nullptr;
}

void zq_PairSumMap_Reset(zq_PairSumMap *m, int kindA, int kindB, double growth) {
    m->iKindA = kindA;
    m->iKindB = kindB;
    m->bHashed = zq_PairSumMap_IsHashedKinds(kindA, kindB);
    if (growth > 0) m->dGrowth = growth;
    m->nCount = 0;
    if (m->bHashed)
        for (int s = 1; s <= m->nCapacity; ++s) m->Entries[s].iNext = kLinkFree;
    int f = 1;
    while (f <= m->nCapacity && !Free(m, f)) ++f;
    m->iFreeCursor = f;
}

int zq_PairSumMap_AddNoGrow(zq_PairSumMap *m, double value, std::int32_t key1, std::int32_t key2) {
    if (value == 0) return 0;
    if (m->nCapacity <= 0) return 1;
    return Place(m, value, key1, key2);
}

int zq_PairSumMap_Add(zq_PairSumMap *m, double value, std::int32_t key1, std::int32_t key2) {
    if (value == 0) return 0;
    if (m->nCount >= m->nCapacity && zq_PairSumMap_Resize(m, zq_PairSumMap_GrowTarget(m)) != 0) return 1;
    return Place(m, value, key1, key2);
}

int zq_PairSumMap_Load(zq_PairSumMap *m, const OArr<zq_PairSumMap_Entry> *records, int n) {
    zq_PairSumMap_Reset(m, m->iKindA, m->iKindB, 0);
    for (int k = 1; k <= n; ++k) {
        const zq_PairSumMap_Entry &e = (*records)[k];
        if (zq_PairSumMap_AddNoGrow(m, e.dValue, e.iKey1, e.iKey2) != 0) return 1;
    }
    return 0;
}

int zq_PairSumMap_Get(const zq_PairSumMap *m, std::int32_t key1, std::int32_t key2, double *out) {
    if (m->nCapacity <= 0) return 0;
    int s = zq_PairSumMap_Hash(m, key1, key2);
    if (Free(m, s)) return 0;
    for (;;) {
        const zq_PairSumMap_Entry &e = m->Entries[s];
        if (e.iKey1 == key1 && e.iKey2 == key2) {
            *out = e.dValue;
            return 1;
        }
        if (e.iNext <= 0) return 0;
        s = e.iNext;
    }
}

void zq_PairSumMap_Count(const zq_PairSumMap *m, std::int32_t *out) { *out = m->nCount; }

zq_PairSumMap_Entry *zq_PairSumMap_First(zq_PairSumMap *m, std::int32_t *cursor) {
    if (m->nCapacity <= 0) {
        *cursor = 1;
        return nullptr;
    }
    for (int s = 1; s <= m->nCapacity; ++s)
        if (!Free(m, s)) {
            *cursor = s;
            return &m->Entries[s];
        }
    *cursor = m->nCapacity + 1;
    return nullptr;
}

zq_PairSumMap_Entry *zq_PairSumMap_Next(zq_PairSumMap *m, std::int32_t *cursor) {
    for (int s = *cursor + 1; s <= m->nCapacity; ++s)
        if (!Free(m, s)) {
            *cursor = s;
            return &m->Entries[s];
        }
    return nullptr;
}

int zq_PairSumMap_NextFree(zq_PairSumMap *m, std::int32_t *slot, int restart) {
    int f = restart ? 1 : m->iFreeCursor;
    while (f <= m->nCapacity && !Free(m, f)) ++f;
    m->iFreeCursor = f;
    if (f > m->nCapacity) return 0;
    *slot = f;
    return 1;
}

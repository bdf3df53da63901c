// inthashmaps: see inthashmaps.h.
#include "ds/inthashmaps.h"

#include <algorithm>
#include <cstring>

#include "core/runtime_assert.h"
#include "ds/lnptools_mem.h"

namespace {

constexpr const char *kSource = "lnptools";  // location of the reports
constexpr int kPtrActiveStart = 8;           // active slots of a new or cleared pointer map
constexpr int kPtrDefaultCapacity = 64;      // capacity without a size hint
constexpr int kIntDefaultSize = 64;          // int map size without a size hint
constexpr double kPtrMaxLoadCap = 0.9;       // largest load factor of the pointer map
constexpr double kDefaultMaxLoad = 0.75;     // load factor when none is given
constexpr int kLinePtrRecord = 2676, kLinePtrSlots = 2648, kLinePtrGrow = 2744;
constexpr int kLineIntRecord = 3014, kLineIntSlots = 2986, kLineIntGrow = 3061;
constexpr int kLinePtrCheckPos = 2947, kLinePtrCheckCount = 2952;
constexpr int kLineIntCheckPos = 3165, kLineIntCheckCount = 3170;

// ---- hashes -------------------------------------------------------------------------
inline std::uint32_t Asr(std::uint32_t x, int s) { return static_cast<std::uint32_t>(static_cast<std::int32_t>(x) >> s); }
std::uint32_t Mix(std::uint32_t x) {
    x += ~(x << 15);
    x ^= Asr(x, 10);
    x += x << 3;
    x ^= Asr(x, 6);
    x += ~(x << 11);
    x ^= Asr(x, 16);
    return x;
}
std::uint32_t HashGroups(const unsigned char *p, std::size_t n) {
    std::uint32_t h = 0;
    for (std::size_t i = 0; i < n; i += 4) {
        std::uint32_t w = 0;
        for (std::size_t j = 0; j < 4 && i + j < n; ++j) w |= static_cast<std::uint32_t>(p[i + j]) << (8 * j);
        h = Mix(h ^ w);
    }
    return h;
}

int Pow2AtLeast(int n) {
    int p = 1;
    while (p < n && p < (1 << 30)) p <<= 1;
    return p;
}
int Clamp(int v, int lo, int hi) { return std::max(lo, std::min(hi, v)); }

// ---- the probing engine over a slot layout ------------------------------------------
struct PtrSlots {
    using Slot = zq_PtrHashMap_Slot;
    static bool used(const Slot &s) { return s.data != nullptr; }
    static void empty(Slot &s) { s = Slot{0, nullptr}; }
};
struct IntSlots {
    using Slot = zq_IntHashMap_Slot;
    static bool used(const Slot &s) { return s.value != -1; }
    static void empty(Slot &s) { s = Slot{0, -1}; }
};

template <class L>
int Place(typename L::Slot *slots, int size, const typename L::Slot &e) {
    const int mask = size - 1;
    int i = e.key & mask;
    while (L::used(slots[i])) i = (i + 1) & mask;
    slots[i] = e;
    return i;
}

template <class L>
int FindFrom(const typename L::Slot *slots, int size, int key, int i) {
    const int mask = size - 1;
    for (; L::used(slots[i]); i = (i + 1) & mask)
        if (slots[i].key == key) return i;
    return -1;
}

// Backward-shift deletion; returns nothing, the caller adjusts its count.
template <class L>
void ShiftDelete(typename L::Slot *slots, int size, int slot) {
    const int mask = size - 1;
    int hole = slot;
    for (int b = (slot + 1) & mask; L::used(slots[b]); b = (b + 1) & mask) {
        if (((b - slots[b].key) & mask) >= ((b - hole) & mask)) {
            slots[hole] = slots[b];
            hole = b;
        }
    }
    L::empty(slots[hole]);
}

template <class L>
int Check(QLVOprob prob, const typename L::Slot *slots, int size, int count, int linePos, int lineCount) {
    int faults = 0, found = 0;
    const int mask = size - 1;
    for (int i = 0; i < size; ++i) {
        if (!L::used(slots[i])) continue;
        ++found;
        for (int j = slots[i].key & mask; j != i; j = (j + 1) & mask) {
            if (L::used(slots[j])) continue;
            runtime_assert_set_location(kSource, linePos);
            runtime_assert_warning(prob, "Hash entry %x with hash value %x in wrong position", i, slots[i].key);
            ++faults;
        }
    }
    if (found != count) {
        runtime_assert_set_location(kSource, lineCount);
        runtime_assert_warning(prob, "Hash entries (%i) does not match actual count (%i)", count, found);
        ++faults;
    }
    return faults;
}

// ---- pointer map ----------------------------------------------------------------------
void PtrSetLimits(zq_PtrHashMap *m) {
    m->grow_at = Clamp(static_cast<int>(m->size * m->max_load), 1, m->size - 1);
}

int PtrSetUp(QLVOprob prob, zq_PtrHashMap *m, int size_hint, double low_load, double max_load) {
    std::memset(m, 0, sizeof *m);
    m->problem = prob;
    m->capacity = size_hint <= 0 ? kPtrDefaultCapacity : Pow2AtLeast(std::max(size_hint, kPtrActiveStart));
    m->size = std::min(m->capacity, kPtrActiveStart);
    m->max_load = max_load > 0 ? std::min(max_load, kPtrMaxLoadCap) : kDefaultMaxLoad;
    m->low_load = std::min(std::max(low_load, 0.0), m->max_load * 0.5);
    PtrSetLimits(m);
    if (lnp_alloc_n(prob, &m->slots, static_cast<std::size_t>(m->capacity), true, kSource, kLinePtrSlots) != 0) {
        std::memset(m, 0, sizeof *m);
        return -1;
    }
    return 0;
}

void PtrMaybeShrink(zq_PtrHashMap *m) {
    if (!(m->count < m->shrink_at && m->size > kPtrActiveStart && m->count < m->size / 2)) return;
    const int h = m->size / 2;
    for (int i = h; i < m->size; ++i) {
        if (!PtrSlots::used(m->slots[i])) continue;
        const zq_PtrHashMap_Slot e = m->slots[i];
        PtrSlots::empty(m->slots[i]);
        Place<PtrSlots>(m->slots, h, e);
    }
    m->size = h;
    m->shrink_at = std::max(0, static_cast<int>(m->low_load * h));
    m->grow_at = std::min(h - 1, std::max(m->count + 1, static_cast<int>(h * m->max_load)));
}

// ---- int map ----------------------------------------------------------------------------
int IntAllocSlots(QLVOprob prob, zq_IntHashMap_Slot **slots, int size, int line) {
    if (lnp_alloc_n(prob, slots, static_cast<std::size_t>(size), false, kSource, line) != 0) return -1;
    for (int i = 0; i < size; ++i) IntSlots::empty((*slots)[i]);
    return 0;
}

int IntSetUp(QLVOprob prob, zq_IntHashMap *m, int size_hint, double max_load) {
    std::memset(m, 0, sizeof *m);
    m->problem = prob;
    m->size = std::max(2, size_hint <= 0 ? kIntDefaultSize : Pow2AtLeast(size_hint));
    m->max_load = max_load > 0 ? std::min(max_load, 1.0) : kDefaultMaxLoad;
    m->grow_at = Clamp(static_cast<int>(m->size * m->max_load), 1, m->size - 1);
    if (IntAllocSlots(prob, &m->slots, m->size, kLineIntSlots) != 0) {
        m->size = 0;
        return -1;
    }
    return 0;
}

int IntGrow(zq_IntHashMap *m) {
    const int n = 2 * m->size;
    zq_IntHashMap_Slot *fresh = nullptr;
    if (IntAllocSlots(m->problem, &fresh, n, kLineIntGrow) != 0) return -1;
    for (int i = 0; i < m->size; ++i)
        if (IntSlots::used(m->slots[i])) Place<IntSlots>(fresh, n, m->slots[i]);
    lnp_free_n(m->problem, &m->slots);
    m->slots = fresh;
    m->size = n;
    m->grow_at = std::min(n - 1, std::max(1, static_cast<int>(n * m->max_load)));
    return 0;
}

}  // namespace

// ---- hashes -------------------------------------------------------------------------------
int zq_HashString4(const char *s, int n) {
    if (!s || n <= 0) return 0;
    const std::size_t len = strnlen(s, static_cast<std::size_t>(n));
    return static_cast<int>(HashGroups(reinterpret_cast<const unsigned char *>(s), len));
}
int zq_HashBytes4(const void *p, std::size_t n) {
    return static_cast<int>(HashGroups(static_cast<const unsigned char *>(p), n));
}
std::uint32_t zq_HashInt64(std::int64_t v) {
    const std::uint64_t u = static_cast<std::uint64_t>(v);
    return Mix(Mix(static_cast<std::uint32_t>(u)) ^ static_cast<std::uint32_t>(u >> 32));
}

// ---- pointer map ------------------------------------------------------------------------
void zq_PtrHashMap_Create(QLVOprob prob, zq_PtrHashMap **out, int size_hint, double low_load, double max_load) {
    *out = nullptr;
    zq_PtrHashMap *m = nullptr;
    if (lnp_alloc_n(prob, &m, 1, true, kSource, kLinePtrRecord) != 0) return;
    if (PtrSetUp(prob, m, size_hint, low_load, max_load) != 0) {
        lnp_free_n(prob, &m);
        return;
    }
    *out = m;
}

int zq_PtrHashMap_Init(QLVOprob prob, zq_PtrHashMap *m, int size_hint, double low_load, double max_load) {
    return PtrSetUp(prob, m, size_hint, low_load, max_load);
}

void zq_PtrHashMap_Destroy(zq_PtrHashMap **map) {
    if (!map || !*map) return;
    QLVOprob prob = (*map)->problem;
    lnp_free_n(prob, &(*map)->slots);
    lnp_free_n(prob, map);
}

void zq_PtrHashMap_Release(zq_PtrHashMap *m) {
    lnp_free_n(m->problem, &m->slots);
    m->size = m->capacity = m->count = 0;
}

void zq_PtrHashMap_Clear(zq_PtrHashMap *m) {
    if (m->count > 0) std::memset(m->slots, 0, static_cast<std::size_t>(m->size) * sizeof(zq_PtrHashMap_Slot));
    m->count = 0;
    m->size = std::min(m->capacity, kPtrActiveStart);
    m->shrink_at = 0;
    if (m->size > 0) PtrSetLimits(m);
}

int zq_PtrHashMap_Grow(zq_PtrHashMap *m) {
    const int n = m->size, n2 = 2 * n, mask = n2 - 1;
    if (n < m->capacity) {
        std::memset(m->slots + n, 0, static_cast<std::size_t>(n) * sizeof(zq_PtrHashMap_Slot));
        for (int i = 0; i < n2; ++i) {
            zq_PtrHashMap_Slot &s = m->slots[i];
            if (!PtrSlots::used(s)) {
                if (i >= n) break;
                continue;
            }
            if ((s.key & mask) == i) continue;
            const zq_PtrHashMap_Slot e = s;
            PtrSlots::empty(s);
            Place<PtrSlots>(m->slots, n2, e);
        }
    } else {
        zq_PtrHashMap_Slot *fresh = nullptr;
        if (lnp_alloc_n(m->problem, &fresh, static_cast<std::size_t>(n2), true, kSource, kLinePtrGrow) != 0) return -1;
        int count = 0;
        for (int i = 0; i < n; ++i)
            if (PtrSlots::used(m->slots[i])) {
                Place<PtrSlots>(fresh, n2, m->slots[i]);
                ++count;
            }
        lnp_free_n(m->problem, &m->slots);
        m->slots = fresh;
        m->count = count;
        m->capacity = n2;
    }
    m->size = n2;
    m->shrink_at = std::max(0, std::min(m->count - 1, static_cast<int>(m->low_load * n2)));
    m->grow_at = std::max(1, std::min(n2 - 1, static_cast<int>(n2 * m->max_load)));
    return 0;
}

int zq_PtrHashMap_Insert(zq_PtrHashMap *m, void *data, int key) {
    if (m->count == m->grow_at && zq_PtrHashMap_Grow(m) != 0) return -1;
    Place<PtrSlots>(m->slots, m->size, zq_PtrHashMap_Slot{key, data});
    ++m->count;
    return 0;
}

int zq_PtrHashMap_InsertUnique(zq_PtrHashMap *m, void *data, int key) {
    if (m->size > 0) {
        const int mask = m->size - 1;
        for (int i = key & mask; PtrSlots::used(m->slots[i]); i = (i + 1) & mask)
            if (m->slots[i].data == data) return 0;
    }
    return zq_PtrHashMap_Insert(m, data, key);
}

int zq_PtrHashMap_FindFirst(const zq_PtrHashMap *m, int key) {
    if (m->size <= 0 || m->count == 0) return -1;
    return FindFrom<PtrSlots>(m->slots, m->size, key, key & (m->size - 1));
}

int zq_PtrHashMap_FindNext(const zq_PtrHashMap *m, int key, int slot) {
    return FindFrom<PtrSlots>(m->slots, m->size, key, (slot + 1) & (m->size - 1));
}

void zq_PtrHashMap_RemoveAt(zq_PtrHashMap *m, int slot) {
    ShiftDelete<PtrSlots>(m->slots, m->size, slot);
    --m->count;
    PtrMaybeShrink(m);
}

int zq_PtrHashMap_Check(const zq_PtrHashMap *m) {
    return Check<PtrSlots>(m->problem, m->slots, m->size, m->count, kLinePtrCheckPos, kLinePtrCheckCount);
}

// ---- int map ------------------------------------------------------------------------------
void zq_IntHashMap_Create(QLVOprob prob, zq_IntHashMap **out, int size_hint, double max_load) {
    *out = nullptr;
    zq_IntHashMap *m = nullptr;
    if (lnp_alloc_n(prob, &m, 1, true, kSource, kLineIntRecord) != 0) return;
    if (IntSetUp(prob, m, size_hint, max_load) != 0) {
        lnp_free_n(prob, &m);
        return;
    }
    *out = m;
}

int zq_IntHashMap_Init(QLVOprob prob, zq_IntHashMap *m, int size_hint, double max_load) {
    return IntSetUp(prob, m, size_hint, max_load);
}

void zq_IntHashMap_Destroy(zq_IntHashMap **map) {
    if (!map || !*map) return;
    QLVOprob prob = (*map)->problem;
    lnp_free_n(prob, &(*map)->slots);
    lnp_free_n(prob, map);
}

void zq_IntHashMap_Release(zq_IntHashMap *m) {
    lnp_free_n(m->problem, &m->slots);
    m->size = m->count = 0;
}

void zq_IntHashMap_Clear(zq_IntHashMap *m) {
    if (m->count > 0)
        for (int i = 0; i < m->size; ++i) m->slots[i].value = -1;
    m->count = 0;
}

int zq_IntHashMap_Insert(zq_IntHashMap *m, int value, int key) {
    if (m->count == m->grow_at && IntGrow(m) != 0) return -1;
    Place<IntSlots>(m->slots, m->size, zq_IntHashMap_Slot{key, value});
    ++m->count;
    return 0;
}

int zq_IntHashMap_FindFirst(const zq_IntHashMap *m, int key) {
    if (m->size <= 0 || m->count == 0) return -1;
    return FindFrom<IntSlots>(m->slots, m->size, key, key & (m->size - 1));
}

int zq_IntHashMap_FindNext(const zq_IntHashMap *m, int key, int slot) {
    return FindFrom<IntSlots>(m->slots, m->size, key, (slot + 1) & (m->size - 1));
}

void zq_IntHashMap_RemoveAt(zq_IntHashMap *m, int slot) {
    ShiftDelete<IntSlots>(m->slots, m->size, slot);
    --m->count;
}

int zq_IntHashMap_Check(const zq_IntHashMap *m) {
    return Check<IntSlots>(m->problem, m->slots, m->size, m->count, kLineIntCheckPos, kLineIntCheckCount);
}

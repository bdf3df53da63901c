// shared_state: the shared-state manager (see shared_state.h).
#include "sync/shared_state.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "ds/chained_hash_instances.h"
#include "ds/dynarray.h"
#include "sync/threadsync.h"

namespace {
constexpr const char *kUnit = "threadsync";  // source name handed to Lock and Unlock
constexpr int kMinObjectRequest = 10;        // smallest object-slot request
constexpr double kGrowthFactor = 2.0;        // slot request factor
constexpr int kMinReservation = 100;         // smallest reservation of an array
constexpr int kSyncsBeforeRebase = 100;      // synchronisations without change before a rebase
constexpr int kVersionsPerElement = 5;       // version advance per element that makes a rebase due
constexpr int kIdSetMinGrowth = 10;          // smallest member-list growth of an id set
constexpr int kPurgeMinDeleted = 10;         // deleted members before a purge is considered
enum { kTagObjects = 1, kTagElements = 2 };
}  // namespace

// Set of element ids with lazy deletion: a member list in insertion order,
// membership bits and deletion marks.
struct zq_SharedStateMan01_IdSet {
    std::vector<int> members;
    std::vector<unsigned char> in, deleted;  // indexed by id
    int deletedCount = 0;

    bool resize(int n) {
        members.clear();
        in.assign(n + 1, 0);
        deleted.assign(n + 1, 0);
        deletedCount = 0;
        return true;
    }
    bool contains(int e) const { return e >= 0 && e < static_cast<int>(in.size()) && in[e]; }
    void add(int e) {
        if (contains(e)) return;
        if (members.size() == members.capacity()) {
            size_t want = members.size() * 2 > kIdSetMinGrowth ? members.size() * 2 : kIdSetMinGrowth;
            members.reserve(want);
        }
        in[e] = 1;
        if (deleted[e]) {
            deleted[e] = 0;
            --deletedCount;
        } else {
            members.push_back(e);
        }
    }
    void remove(int e) {
        if (!contains(e)) return;
        in[e] = 0;
        if (deleted[e]) return;
        deleted[e] = 1;
        ++deletedCount;
        if (deletedCount >= kPurgeMinDeleted && 3 * deletedCount > static_cast<int>(members.size())) purge();
    }
    void purge() {
        size_t k = 0;
        for (int e : members)
            if (!deleted[e]) members[k++] = e;
            else deleted[e] = 0;
        members.resize(k);
        deletedCount = 0;
    }
    void clear_all() {
        for (int e : members) in[e] = 0, deleted[e] = 0;
        members.clear();
        deletedCount = 0;
    }
    // Live members in member order (a copy: the caller may change the set).
    std::vector<int> live() const {
        std::vector<int> out;
        out.reserve(members.size());
        for (int e : members)
            if (!deleted[e]) out.push_back(e);
        return out;
    }
};

namespace {
// Version of o's override of e, or false when the table has none.
bool version_of(zq_I1x1iHashTable *t, int e, int *v) {
    zq_I1x1iHashTable_Elem x{0, e}, *out = nullptr;
    if (!t || !zq_I1x1iHashTable_FindRef(t, &x, &out) || !out) return false;
    *v = out->iValue;
    return true;
}
int set_version(zq_I1x1iHashTable *t, int e, int v) {
    zq_I1x1iHashTable_Elem x{0, e}, *out = nullptr;
    if (zq_I1x1iHashTable_FindRef(t, &x, &out) && out) {
        out->iValue = v;
        return 0;
    }
    x.iValue = v;
    return zq_I1x1iHashTable_AddValue(t, &x);
}
}  // namespace

namespace {

using Obj = zq_SharedStateMan01_Object;
using Elem = zq_SharedStateMan01_Element;

Elem &E(zq_SharedStateMan01 *m, int e) { return m->ElementsBase[e]; }

void array_moved(zq_DynArray *a, void *ctx, uint32_t selector, int, int) {
    zq_SharedStateMan01_ArrayMoved(a, static_cast<zq_SharedStateMan01 *>(ctx), static_cast<int>(selector));
}

void lock(zq_SharedStateMan01 *m, int line) {
    if (m->Lock) m->Lock(m->Mutex, kUnit, line);
}
void unlock(zq_SharedStateMan01 *m, int line) {
    if (m->Unlock) m->Unlock(m->Mutex, kUnit, line);
}

void remove_key(zq_SharedStateMan01 *m, uint64_t key) {
    zq_I1x1pHashTable_Elem x{0, static_cast<int64_t>(key)}, *out = nullptr;
    zq_I1x1pHashTable_Remove(m->ObjectIndex, &x, &out);
}

int find(zq_SharedStateMan01 *m, uint64_t key) {
    if (key == m->CachedKey) return key == 0 ? 0 : m->CachedObjectId;
    zq_I1x1pHashTable_Elem x{0, static_cast<int64_t>(key)}, *out = nullptr;
    if (!zq_I1x1pHashTable_FindRef(m->ObjectIndex, &x, &out) || !out) return 0;
    m->CachedKey = key;
    m->CachedObjectId = out->iValue;
    return out->iValue;
}

bool live_override(zq_SharedStateMan01 *m, Obj *o, int e) {
    if (!o->OwnChanges || !o->OwnChanges->contains(e)) return false;
    int v = 0;
    return version_of(o->OwnChangeVersions, e, &v) && v >= E(m, e).ChangeVersion;
}

bool current(zq_SharedStateMan01 *m, Obj *o, int e) {
    const Elem &x = E(m, e);
    int v = x.ChangeVersion > x.SoftChangeVersion ? x.ChangeVersion : x.SoftChangeVersion;
    return o->Version >= v;
}

// Removes o's override of e; returns the removed version (or INT32_MIN when none).
int remove_override(Obj *o, int e) {
    int v = INT32_MIN;
    if (!o->OwnChanges || !o->OwnChanges->contains(e)) return v;
    o->OwnChanges->remove(e);
    int found = 0;
    if (version_of(o->OwnChangeVersions, e, &found)) {
        v = found;
        zq_I1x1iHashTable_Elem x{0, e}, *out = nullptr;
        zq_I1x1iHashTable_Remove(o->OwnChangeVersions, &x, &out);
    }
    return v;
}

void settle(zq_SharedStateMan01 *m, int e, int L) {
    Elem &x = E(m, e);
    if (!x.Settled && x.UpToDateCount + x.HolderCount == L) {
        x.Settled = 1;
        ++m->SettledElementCount;
    }
}

void drop_own(Obj *o) {
    delete o->OwnChanges;
    zq_I1x1iHashTable_Destroy(&o->OwnChangeVersions);
    o->OwnChanges = nullptr;
    o->OwnChangeVersions = nullptr;
}

void rebase(zq_SharedStateMan01 *m) {
    std::vector<int> dirty = m->DirtyElements->live();
    int d = 0;
    for (int e : dirty)
        for (int v : {E(m, e).ChangeVersion, E(m, e).SoftChangeVersion})
            if (v > 0 && (d == 0 || v < d)) d = v;
    if (d == 0) {
        m->RebaseVersion = m->CurrentVersion;
        m->SyncCount = 0;
        return;
    }
    for (int s = 1; s <= m->ObjectSlotCount; ++s) {
        Obj *o = &m->ObjectsBase[s];
        if (!o->Key) continue;
        o->Version -= d;
        if (o->Version < 0) o->Version = -1;
        if (!o->OwnChanges) continue;
        bool allNegative = true;
        int32_t cursor = 0;
        zq_I1x1iHashTable_Elem *kv = nullptr;
        for (int more = zq_I1x1iHashTable_GetFirst(o->OwnChangeVersions, &cursor, &kv); more;
             more = zq_I1x1iHashTable_GetNext(o->OwnChangeVersions, &cursor, &kv)) {
            int e = kv->iKey, cv = E(m, e).ChangeVersion;
            int32_t &v = kv->iValue;
            if (m->DirtyElements->contains(e)) {
                if (v >= cv)
                    v = cv <= 0 ? 0 : v - d;
                else
                    v = v - d < 0 ? -1 : v - d;
            } else {
                v = v >= cv ? 0 : -1;
            }
            if (v >= 0) allNegative = false;
        }
        if (allNegative) drop_own(o);
    }
    for (int e = 1; e <= m->ElementCount; ++e) {
        Elem &x = E(m, e);
        if (m->DirtyElements->contains(e)) {
            if (x.ChangeVersion > 0) x.ChangeVersion -= d;
            if (x.SoftChangeVersion > 0) x.SoftChangeVersion -= d;
        } else {
            x.ChangeVersion = x.SoftChangeVersion = 0;
        }
    }
    m->CurrentVersion -= d;
    m->DirtyElements->clear_all();
    m->SettledElementCount = 0;
    for (int e = 1; e <= m->ElementCount; ++e) {
        int holders = 0, currents = 0;
        for (int s = 1; s <= m->ObjectSlotCount; ++s) {
            Obj *o = &m->ObjectsBase[s];
            if (!o->Key) continue;
            if (live_override(m, o, e))
                ++holders;
            else if (current(m, o, e))
                ++currents;
        }
        Elem &x = E(m, e);
        x.UpToDateCount = currents;
        if (holders + currents >= m->LiveObjectCount) {
            x.Settled = 1;
            ++m->SettledElementCount;
        } else {
            x.Settled = 0;
            m->DirtyElements->add(e);
        }
    }
    m->RebaseVersion = m->CurrentVersion;
    m->SyncCount = 0;
}

// Marks e as changed: a new version, dirty, unsettled, nobody up to date.
void mark_changed(zq_SharedStateMan01 *m, int e) {
    m->DirtyElements->add(e);
    Elem &x = E(m, e);
    if (x.Settled) {
        x.Settled = 0;
        --m->SettledElementCount;
    }
    x.UpToDateCount = 0;
}

}  // namespace

void zq_SharedStateMan01_ArrayMoved(zq_DynArray *a, zq_SharedStateMan01 *m, int tag) {
    if (tag == kTagObjects) m->ObjectsBase = reinterpret_cast<Obj *>(a->data);
    if (tag == kTagElements) m->ElementsBase = reinterpret_cast<Elem *>(a->data);
}

int zq_SharedStateMan01_Create(zq_SharedStateMan01 **handle) {
    auto *m = static_cast<zq_SharedStateMan01 *>(std::calloc(1, sizeof(zq_SharedStateMan01)));
    *handle = nullptr;
    if (!m) return 1;
    if (zq_I1x1pHashTable_Create(&m->ObjectIndex) != 0 || zq_DynArray_Create(&m->Objects, sizeof(Obj)) != 0 ||
        zq_DynArray_Create(&m->Elements, sizeof(Elem)) != 0) {
        zq_SharedStateMan01_Destroy(&m);
        return 1;
    }
    m->Objects->callbackContext = m;
    m->Objects->callbackSelector = kTagObjects;
    m->Objects->notifyCallback = array_moved;
    m->Elements->callbackContext = m;
    m->Elements->callbackSelector = kTagElements;
    m->Elements->notifyCallback = array_moved;
    *handle = m;
    return 0;
}

void zq_SharedStateMan01_Destroy(zq_SharedStateMan01 **handle) {
    if (!handle || !*handle) return;
    zq_SharedStateMan01 *m = *handle;
    for (int s = 1; s <= m->ObjectSlotCount; ++s) {
        drop_own(&m->ObjectsBase[s]);
        m->ObjectsBase[s] = Obj{};
    }
    zq_I1x1pHashTable_Destroy(&m->ObjectIndex);
    zq_DynArray_Destroy(&m->Elements);
    zq_DynArray_Destroy(&m->Objects);
    delete m->DirtyElements;
    std::free(m);
    *handle = nullptr;
}

int zq_SharedStateMan01_Init(zq_SharedStateMan01 *m, int n, zq_SharedStateMan01_LockFn lockFn,
                             zq_SharedStateMan01_LockFn unlockFn, zq_ThreadSync01_Mutex *mutex,
                             zq_SharedStateMan01_WriteFn write, zq_SharedStateMan01_CopyFn copy, void *userData) {
    if (!write || !copy || n < 1 || !mutex) return 1;
    for (int s = 1; s <= m->ObjectSlotCount; ++s) {
        drop_own(&m->ObjectsBase[s]);
        m->ObjectsBase[s] = Obj{};
    }
    if (static_cast<uint64_t>(n) > m->Elements->count) {
        int64_t want = 2 * static_cast<int64_t>(n) + 1 > kMinReservation ? 2 * static_cast<int64_t>(n) + 1
                                                                           : kMinReservation;
        if (zq_DynArray_Reserve(m->Elements, want, 0) != 0) return 1;
    }
    for (int e = 1; e <= n; ++e) m->ElementsBase[e] = Elem{};
    m->ElementCount = n;
    m->LiveObjectCount = m->ObjectSlotCount = m->CurrentVersion = m->SyncCount = m->RebaseVersion = 0;
    m->SettledElementCount = 0;
    if (!m->DirtyElements) m->DirtyElements = new (std::nothrow) zq_SharedStateMan01_IdSet;
    if (!m->DirtyElements) return 1;
    m->DirtyElements->resize(n);
    for (int e = 1; e <= n; ++e) m->DirtyElements->add(e);
    m->CachedKey = 0;
    m->CachedObjectId = 0;
    m->Lock = lockFn;
    m->Unlock = unlockFn;
    m->Mutex = mutex;
    m->WriteElement = write;
    m->CopyElement = copy;
    m->UserData = userData;
    zq_I1x1pHashTable_Clear(m->ObjectIndex);
    return 0;
}

void zq_SharedStateMan01_SyncElementUnlocked(zq_SharedStateMan01 *m, Obj *o, int, int e, int mode) {
    bool own = live_override(m, o, e);
    bool copyIt = false;
    int ownFlag = 0;
    if (own && mode != 0) {
        remove_override(o, e);
        --E(m, e).HolderCount;
        copyIt = true;
        ownFlag = 1;
    } else if (!own && !current(m, o, e)) {
        copyIt = true;
    }
    if (copyIt) {
        ++E(m, e).UpToDateCount;
        m->CopyElement(m, m->UserData, e, o->Key, mode, ownFlag);
    }
    settle(m, e, m->LiveObjectCount);
}

int zq_SharedStateMan01_SyncObjectUnlocked(zq_SharedStateMan01 *m, uint64_t key, int mode, int full) {
    if (!m->CopyElement) return 1;
    int slot = find(m, key);
    if (!slot) return 1;
    Obj *o = &m->ObjectsBase[slot];
    if (full || o->Version < 0) {
        for (int e = 1; e <= m->ElementCount; ++e) zq_SharedStateMan01_SyncElementUnlocked(m, o, slot, e, mode);
    } else {
        for (int e : m->DirtyElements->live()) zq_SharedStateMan01_SyncElementUnlocked(m, o, slot, e, mode);
        if (mode != 0 && o->OwnChanges)
            for (int e : o->OwnChanges->live())
                if (live_override(m, o, e)) zq_SharedStateMan01_SyncElementUnlocked(m, o, slot, e, 1);
    }
    o->Version = m->CurrentVersion;
    ++m->SyncCount;
    if (m->SettledElementCount == m->ElementCount) {
        uint32_t cur = static_cast<uint32_t>(m->CurrentVersion), base = static_cast<uint32_t>(m->RebaseVersion);
        bool due = cur >= base + static_cast<uint32_t>(kVersionsPerElement * m->ElementCount) ||
                   (m->EagerRebase && cur >= base + 1);
        if (m->SyncCount > kSyncsBeforeRebase || due) rebase(m);
    }
    return 0;
}

int zq_SharedStateMan01_SyncObject(zq_SharedStateMan01 *m, uint64_t key, int mode) {
    lock(m, __LINE__);
    int rc = zq_SharedStateMan01_SyncObjectUnlocked(m, key, mode, 0);
    unlock(m, __LINE__);
    return rc;
}

int zq_SharedStateMan01_SetElementUnlocked(zq_SharedStateMan01 *m, uint64_t key, int e, const void *value,
                                           uint64_t size, int kind) {
    if (!m->WriteElement) return 1;
    // The key is looked up first: an object that is not registered gets no
    // value written on its behalf.
    int slot = find(m, key);
    if (!slot) return 1;
    if (m->WriteElement(m, m->UserData, e, key, value, size, kind) != 0) return 1;
    Obj *o = &m->ObjectsBase[slot];
    Elem &x = E(m, e);
    if (kind == 2) {
        if (!o->OwnChanges) {
            o->OwnChanges = new (std::nothrow) zq_SharedStateMan01_IdSet;
            if (zq_I1x1iHashTable_Create(&o->OwnChangeVersions) != 0) o->OwnChangeVersions = nullptr;
            if (!o->OwnChanges || !o->OwnChangeVersions) {
                drop_own(o);
                return 1;
            }
            o->OwnChanges->resize(m->ElementCount);
        }
        if (live_override(m, o, e)) return set_version(o->OwnChangeVersions, e, m->CurrentVersion);
        o->OwnChanges->add(e);
        bool wasCurrent = current(m, o, e);
        ++x.HolderCount;
        if (set_version(o->OwnChangeVersions, e, m->CurrentVersion) != 0) return 1;
        if (wasCurrent) --x.UpToDateCount;
        settle(m, e, m->LiveObjectCount);
        return 0;
    }
    if (kind == 1) {
        int v = remove_override(o, e);
        if (v != INT32_MIN && v >= x.ChangeVersion) --x.HolderCount;
        x.SoftChangeVersion = m->CurrentVersion + 1;
    } else {
        x.HolderCount = 0;
        remove_override(o, e);
        x.ChangeVersion = m->CurrentVersion + 1;
    }
    m->SyncCount = 0;
    ++m->CurrentVersion;
    mark_changed(m, e);
    return 0;
}

int zq_SharedStateMan01_SetElement(zq_SharedStateMan01 *m, uint64_t key, int e, const void *value, uint64_t size,
                                   int kind) {
    lock(m, __LINE__);
    int rc = zq_SharedStateMan01_SetElementUnlocked(m, key, e, value, size, kind);
    unlock(m, __LINE__);
    return rc;
}

int zq_SharedStateMan01_AddObject(zq_SharedStateMan01 *m, uint64_t key, int currentFlag) {
    if (key == 0 || m->ElementCount <= 0) return 1;
    lock(m, __LINE__);
    int slot = 0;
    if (m->ObjectSlotCount > m->LiveObjectCount) {
        for (int s = 1; s <= m->ObjectSlotCount; ++s)
            if (m->ObjectsBase[s].Key == 0) {
                slot = s;
                break;
            }
    } else {
        int r = static_cast<int>(kGrowthFactor * m->ObjectSlotCount);
        if (r < kMinObjectRequest) r = kMinObjectRequest;
        bool ok = true;
        if (static_cast<uint64_t>(r) > m->Objects->count) {
            int64_t want = 2 * static_cast<int64_t>(r) + 1 > kMinReservation ? 2 * static_cast<int64_t>(r) + 1
                                                                               : kMinReservation;
            ok = zq_DynArray_Reserve(m->Objects, want, 1) == 0;
        }
        if (ok) slot = ++m->ObjectSlotCount;
    }
    if (!slot) {
        unlock(m, __LINE__);
        return 1;
    }
    Obj *o = &m->ObjectsBase[slot];
    *o = Obj{};
    zq_I1x1pHashTable_Elem ix{0, static_cast<int64_t>(key)}, *ixOut = nullptr;
    if (zq_I1x1pHashTable_AddValue2(m->ObjectIndex, &ix, &ixOut) != 0 || !ixOut) {
        unlock(m, __LINE__);
        return 1;
    }
    ixOut->iValue = slot;
    o->Key = key;
    int rc = 0;
    if (currentFlag) {
        o->Version = m->CurrentVersion;
        for (int e : m->DirtyElements->live()) {
            ++E(m, e).UpToDateCount;
            settle(m, e, m->LiveObjectCount + 1);
        }
        ++m->LiveObjectCount;
    } else {
        o->Version = -1;
        ++m->LiveObjectCount;
        if (zq_SharedStateMan01_SyncObjectUnlocked(m, key, 1, 1) != 0) {
            --m->LiveObjectCount;
            remove_key(m, key);
            if (m->CachedKey == key) m->CachedKey = 0;
            *o = Obj{};
            rc = 1;
        }
    }
    unlock(m, __LINE__);
    return rc;
}

void zq_SharedStateMan01_RemoveObject(zq_SharedStateMan01 *m, uint64_t key) {
    lock(m, __LINE__);
    int slot = find(m, key);
    if (slot) {
        Obj *o = &m->ObjectsBase[slot];
        for (int e = 1; e <= m->ElementCount; ++e) {
            Elem &x = E(m, e);
            if (o->OwnChanges && o->OwnChanges->contains(e)) {
                int v = remove_override(o, e);
                if (v >= x.ChangeVersion) {
                    --x.HolderCount;
                    continue;
                }
            }
            if (current(m, o, e)) --x.UpToDateCount;
            settle(m, e, m->LiveObjectCount - 1);
        }
        drop_own(o);
        remove_key(m, key);
        *o = Obj{};
        --m->LiveObjectCount;
        m->CachedKey = 0;
    }
    unlock(m, __LINE__);
}

int zq_SharedStateMan01_GetElement(zq_SharedStateMan01 *m, uint64_t key, int e, void *buffer, uint64_t size,
                                   zq_SharedStateMan01_ReadFn read, int mode) {
    lock(m, __LINE__);
    int rc = 1;
    if (m->CopyElement && zq_SharedStateMan01_SyncObjectUnlocked(m, key, mode, 0) == 0) {
        if (buffer && read) read(m, key, e, buffer, size);
        rc = 0;
    }
    unlock(m, __LINE__);
    return rc;
}

int zq_SharedStateMan01_CopyElements(zq_SharedStateMan01 *a, zq_SharedStateMan01 *b,
                                     zq_SharedStateMan01_CompareCopyFn fn) {
    if (a == b) return 0;
    // Both mutexes in one fixed order (by address), whatever the direction,
    // so two copies between the same managers cannot deadlock.
    zq_ThreadSync01_Mutex *first = a->Mutex < b->Mutex ? a->Mutex : b->Mutex;
    zq_ThreadSync01_Mutex *second = a->Mutex < b->Mutex ? b->Mutex : a->Mutex;
    zq_ThreadSync01_Mutex_Lock01(first, kUnit, __LINE__);
    if (a->ElementCount != b->ElementCount) {
        zq_ThreadSync01_Mutex_Unlock(first, kUnit, __LINE__);
        return 1;
    }
    if (second != first) zq_ThreadSync01_Mutex_Lock01(second, kUnit, __LINE__);
    for (int e = 1; e <= a->ElementCount; ++e) {
        int equal = 0;
        if (fn) fn(a, a->UserData, b, b->UserData, e, &equal);
        Elem &x = E(a, e);
        for (int s = 1; x.HolderCount > 0 && s <= a->ObjectSlotCount; ++s) {
            Obj *o = &a->ObjectsBase[s];
            if (o->Key && o->OwnChanges && o->OwnChanges->contains(e)) {
                int v = remove_override(o, e);
                if (v >= x.ChangeVersion) --x.HolderCount;
            }
        }
        ++a->CurrentVersion;
        a->SyncCount = 0;
        x.ChangeVersion = a->CurrentVersion;
        mark_changed(a, e);
    }
    if (second != first) zq_ThreadSync01_Mutex_Unlock(second, kUnit, __LINE__);
    zq_ThreadSync01_Mutex_Unlock(first, kUnit, __LINE__);
    return 0;
}

int zq_SharedStateMan01_ArrayIdFromName(const char *text, int *id) {
    if (!text) return 0;
    const char *end = text + std::strlen(text);
    while (end > text && !(std::isalnum(static_cast<unsigned char>(end[-1])) || end[-1] == '_')) --end;
    const char *begin = end;
    while (begin > text && (std::isalnum(static_cast<unsigned char>(begin[-1])) || begin[-1] == '_')) --begin;
    size_t n = static_cast<size_t>(end - begin);
    int found = 0;
    if (n == 7 && std::strncmp(begin, "Objects", 7) == 0) found = kTagObjects;
    if (n == 8 && std::strncmp(begin, "Elements", 8) == 0) found = kTagElements;
    if (!found) return 0;
    if (id) *id = found;
    return 1;
}

int zq_SharedStateMan01_ArrayIdFromPointer(zq_SharedStateMan01 *m, const void *p, int *id) {
    if (!p) return 0;
    int found = 0;
    if (p == &m->ObjectsBase || p == &m->Objects || (m->Objects && p == &m->Objects->data)) found = kTagObjects;
    if (p == &m->ElementsBase || p == &m->Elements || (m->Elements && p == &m->Elements->data)) found = kTagElements;
    if (!found) return 0;
    if (id) *id = found;
    return 1;
}

void zq_SharedStateMan01_ClearArray(zq_SharedStateMan01 *m, int id, int64_t first, const int64_t *last) {
    zq_DynArray *a = id == kTagObjects ? m->Objects : id == kTagElements ? m->Elements : nullptr;
    if (a) zq_DynArray_Fill(a, 0, first, last);
}

int zq_SharedStateMan01_ClearArrayAt(zq_SharedStateMan01 *m, const void *p, int *found, int64_t first,
                                     const int64_t *last) {
    int id = 0;
    if (!zq_SharedStateMan01_ArrayIdFromPointer(m, p, &id)) {
        if (found) *found = 0;
        return 1;
    }
    if (found) *found = 1;
    zq_SharedStateMan01_ClearArray(m, id, first, last);
    return 0;
}

int zq_SharedStateMan01_IsDirty(zq_SharedStateMan01 *m, int element) {
    return m->DirtyElements && m->DirtyElements->contains(element) ? 1 : 0;
}

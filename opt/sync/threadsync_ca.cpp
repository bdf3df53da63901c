// threadsync_ca: controls and attributes of the thread-sync object (see
// threadsync_ca.h). A small generic template (CaTemplate) does lookups,
// type checks, reports and the field passes; the thread-sync class supplies
// the field table (ZQ_TS01_FIELDS) and the access handler.
#include "sync/threadsync_ca.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "sync/threadsync.h"
#include "ds/chained_hash_instances.h"
#include "util/format.h"
#include "util/utils4c.h"

namespace {

constexpr int kReportPosition = 7108;          // warning position of the block's reports
constexpr int kStackTracingPosition = 7079;    // warning position of the call-stack refusal
constexpr int kReportMessageSize = 2048;       // bound of one report (2047 characters)
constexpr int kListingAttrInt = 9;             // listing type code "Attr int"
constexpr int kListingCtrlInt = 57;            // listing type code "Ctrl int"
constexpr int kListingControlBit = 0x20;
constexpr int kListingIntBit = 0x01;
constexpr int kListingDblBit = 0x02;
constexpr int kListingStrBit = 0x04;
constexpr int kOrdSeed = 23;                   // iUniformRandomSeed
constexpr int kOrdTrackCallStacks = 22;        // bTrackCallStacksForRecord

// Field-pass options.
enum : int {
    kOptCopyLock = 0x01,
    kOptHandled = 0x02,
    kOptNoBroadcast = 0x04,
    kOptReset = 0x08,
    kOptRelease = 0x10,
};

// ---- the class description -------------------------------------------------
struct FieldRow {
    const char *name;
    int id;
    int type;     // 1 integer attribute, 2 integer control
    int32_t def;  // default value
    int32_t zq_ThreadSync01::*member;
};

const FieldRow kRows[zq_ThreadSync01_FieldCount] = {
#define ZQ_TS01_ROW(ord, name, id, kind, def) {#name, id, kind, def, &zq_ThreadSync01::name},
    ZQ_TS01_FIELDS(ZQ_TS01_ROW)
#undef ZQ_TS01_ROW
};

// ---- shared lookup tables of the class ------------------------------------
struct SharedTables {
    int byId[zq_ThreadSync01_FieldCount];
    int byName[zq_ThreadSync01_FieldCount];
    int ids[zq_ThreadSync01_FieldCount];
    const char *names[zq_ThreadSync01_FieldCount + 1];
    int listing[zq_ThreadSync01_FieldCount];
    int flags[zq_ThreadSync01_FieldCount];
    uint32_t keys[zq_ThreadSync01_FieldCount];
    bool sorted = false;
    int refCount = 0;
    zq_I1x1iHashTable *idIndex = nullptr;  // id -> ordinal
};
SharedTables g_tables;

int icmp(const char *a, const char *b) {
    for (;; ++a, ++b) {
        int ca = std::tolower(static_cast<unsigned char>(*a)), cb = std::tolower(static_cast<unsigned char>(*b));
        if (ca != cb || !ca) return ca - cb;
    }
}

// Key of a field: the POSIX cksum form of the CRC-32 of its name.
uint32_t cksum(const char *s) { return zq_utils4c_Crc32(s, std::strlen(s), 1, nullptr, 0); }

// Shell sort with the gaps 2^k - 1 not above half the count.
template <class Less>
void shell_sort(int *a, int n, Less less) {
    int gap = 1;
    while (2 * gap + 1 <= n / 2) gap = 2 * gap + 1;
    for (; gap >= 1; gap /= 2)
        for (int i = gap; i < n; ++i) {
            int v = a[i], j = i;
            while (j >= gap && less(v, a[j - gap])) a[j] = a[j - gap], j -= gap;
            a[j] = v;
        }
}

void acquire_tables() {
    if (g_tables.refCount != 0) {
        ++g_tables.refCount;
        return;
    }
    for (int i = 0; i < zq_ThreadSync01_FieldCount; ++i) {
        g_tables.ids[i] = kRows[i].id;
        g_tables.names[i] = kRows[i].name;
        g_tables.listing[i] = kRows[i].type == 1 ? kListingAttrInt : kListingCtrlInt;
        g_tables.flags[i] = 0;
        g_tables.keys[i] = cksum(kRows[i].name);
    }
    g_tables.names[zq_ThreadSync01_FieldCount] = "";
    if (!g_tables.sorted) {
        for (int i = 0; i < zq_ThreadSync01_FieldCount; ++i) g_tables.byId[i] = g_tables.byName[i] = i;
        shell_sort(g_tables.byId, zq_ThreadSync01_FieldCount, [](int a, int b) { return kRows[a].id < kRows[b].id; });
        shell_sort(g_tables.byName, zq_ThreadSync01_FieldCount,
                   [](int a, int b) { return icmp(kRows[a].name, kRows[b].name) < 0; });
        g_tables.sorted = true;
    }
    if (zq_I1x1iHashTable_Create(&g_tables.idIndex) != 0) g_tables.idIndex = nullptr;
    for (int i = 0; g_tables.idIndex && i < zq_ThreadSync01_FieldCount; ++i) {
        zq_I1x1iHashTable_Elem e{i, kRows[i].id};
        if (zq_I1x1iHashTable_AddValue(g_tables.idIndex, &e) != 0) zq_I1x1iHashTable_Destroy(&g_tables.idIndex);
    }
    g_tables.refCount = g_tables.idIndex ? 1 : 0;
}

void release_tables() {
    if (g_tables.refCount <= 0) return;
    if (g_tables.refCount == 1) {
        zq_I1x1iHashTable_Destroy(&g_tables.idIndex);
    }
    --g_tables.refCount;
}

int find_by_id(int id) {
    if (g_tables.idIndex) {
        zq_I1x1iHashTable_Elem e{0, id};
        if (zq_I1x1iHashTable_Find(g_tables.idIndex, &e, 1)) return e.iValue;
    }
    int lo = 0, hi = zq_ThreadSync01_FieldCount - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int v = kRows[g_tables.byId[mid]].id;
        if (v == id) return g_tables.byId[mid];
        if (v < id)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

int find_by_name(const char *name) {
    if (!name) return -1;
    int lo = 0, hi = zq_ThreadSync01_FieldCount - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int c = icmp(kRows[g_tables.byName[mid]].name, name);
        if (c == 0) return g_tables.byName[mid];
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

}  // namespace

struct zq_ThreadSync01_Gca {
    int32_t stored[zq_ThreadSync01_FieldCount];
    zq_GcaReportBlock reportBlock;
    zq_ThreadSync01 *owner;
};

struct zq_GcaOperationRecord {
    const char *phase;
    int kind;  // 1 copy, 2 compare, 3 binary write, 4 binary read
    zq_ThreadSync01 *owner1;
    int32_t *value1;
    zq_ThreadSync01 *owner2;
    int32_t *value2;
    int phases;
    int current;
    int first, last;
    int32_t *differences;
    uint32_t key;
    int transferred;
    void *streamData;
    zq_GcaStreamFn stream;
};

namespace {

int report(zq_ThreadSync01 *ts, const char *op, const char *format, ...) __attribute__((format(printf, 3, 4)));
int report(zq_ThreadSync01 *ts, const char *op, const char *format, ...) {
    zq_ThreadSync01_Gca *b = ts->gca;
    if (!b || !b->reportBlock.report) return 0;
    char text[kReportMessageSize];
    va_list ap;
    va_start(ap, format);
    zq_utils4c_vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    return b->reportBlock.report(&b->reportBlock, op, text);
}

// The field operation: the passes of creation, release and defaults.
int field_op(zq_ThreadSync01_Gca *b, zq_ThreadSync01 *ts, int ord, int options) {
    int handled = (options & kOptHandled) ? 1 : 0;
    if (!(options & kOptNoBroadcast)) {
        int32_t *p = b ? &b->stored[ord] : nullptr;
        if (zq_ThreadSync01_FieldAccessHandler(ts, b, ord, p, kRows[ord].def, 1, 1, &handled, nullptr) != 0) return 1;
    }
    if ((options & kOptReset) && !handled && b) b->stored[ord] = kRows[ord].def;
    return 0;
}

// Typed get or set of one field by ordinal (the template's accessor core).
template <class T>
int access(zq_ThreadSync01 *ts, int ord, int typeCode, bool isSet, T value, const char *op) {
    if (kRows[ord].type != typeCode) {
        report(ts, op, "Failed to access field '%s': Access function doesn't match field type", kRows[ord].name);
        return 1;
    }
    if constexpr (std::is_same_v<T, int32_t> || std::is_same_v<T, int32_t *>) {
        int handled = 0;
        int32_t *stored = &ts->gca->stored[ord];
        int rc;
        if constexpr (std::is_same_v<T, int32_t>)
            rc = zq_ThreadSync01_FieldAccessHandler(ts, ts->gca, ord, stored, value, 1, 0, &handled, nullptr);
        else
            rc = zq_ThreadSync01_FieldAccessHandler(ts, ts->gca, ord, value, *stored, 0, 0, &handled, nullptr);
        if (rc != 0) {
            report(ts, op, "Failed to access field '%s': User access broadcast returned an error", kRows[ord].name);
            return 1;
        }
        if (!handled) {
            if constexpr (std::is_same_v<T, int32_t>)
                *stored = value;
            else
                *value = *stored;
        }
        return 0;
    } else {
        (void)value;
        (void)isSet;
        return 1;  // the class has integer fields only: the type test above refused
    }
}

int by_id(zq_ThreadSync01 *ts, int id, const char *op) {
    int ord = find_by_id(id);
    if (ord < 0) report(ts, op, "Unrecognized id: %i", id);
    return ord;
}

int by_name(zq_ThreadSync01 *ts, const char *name, const char *op) {
    int ord = find_by_name(name);
    if (ord < 0) report(ts, op, "Unrecognized id: '%s'", name ? name : "");
    return ord;
}

}  // namespace

// ---------------------------------------------------------------------------
// The access handler of the class
// ---------------------------------------------------------------------------
int zq_ThreadSync01_FieldAccessHandler(zq_ThreadSync01 *ts, zq_ThreadSync01_Gca *, int ord, void *pointer,
                                       int32_t value, int isSet, int, int *handled, zq_GcaOperationRecord *) {
    const FieldRow &row = kRows[ord];
    if (isSet && row.type == 1) return 0;  // attributes are not set through the block
    auto *p = static_cast<int32_t *>(pointer);
    if (ord == kOrdSeed) {
        int failed = ts->hMutex_iUniformRandomSeed
                         ? zq_ThreadSync01_Mutex_Lock01(ts->hMutex_iUniformRandomSeed, "threadsync", 7018)
                         : 1;
        if (isSet) {
            ts->iUniformRandomSeed = value;
        } else {
            *handled = 1;
            if (p) *p = ts->iUniformRandomSeed;
        }
        if (!failed) zq_ThreadSync01_Mutex_Unlock(ts->hMutex_iUniformRandomSeed, "threadsync", 7037);
        return 0;
    }
    zq_SyncPort_Mutex_Lock(ts->hRegistryMutex, nullptr);
    if (!isSet) {
        *handled = 1;
        if (p) *p = ts->*row.member;
    } else if (ord == kOrdTrackCallStacks) {
        if (ts->bTrackCallStacksForRecord != 0) {
            ts->bTrackCallStacksForRecord = value;
        } else if (value != 0) {
            // Call-stack capture is not available on this platform build: the
            // trial capture fails, the value stays 0.
            *handled = 1;
            zq_ThreadSync01_Warning(ts, kStackTracingPosition, "Stack tracing is not available");
        }
    } else {
        ts->*row.member = value;
    }
    zq_SyncPort_Mutex_Unlock(ts->hRegistryMutex, nullptr);
    return 0;
}

int zq_ThreadSync01_ReportCaMessage(void *reportBlock, const char *, const char *message) {
    auto *rb = static_cast<zq_GcaReportBlock *>(reportBlock);
    return zq_ThreadSync01_Warning(static_cast<zq_ThreadSync01 *>(rb->owner), kReportPosition, "%s", message);
}

// ---------------------------------------------------------------------------
// Block lifecycle
// ---------------------------------------------------------------------------
int zq_ThreadSync01_Gca_Create(zq_ThreadSync01_Gca **out, zq_ThreadSync01 *owner) {
    *out = static_cast<zq_ThreadSync01_Gca *>(std::calloc(1, sizeof(zq_ThreadSync01_Gca)));
    if (!*out) return 1;
    zq_ThreadSync01_Gca *b = *out;
    acquire_tables();
    b->owner = owner;
    b->reportBlock = {owner, b, "ThreadSync01", zq_ThreadSync01_ReportCaMessage};
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < zq_ThreadSync01_FieldCount; ++i) {
            int options = pass == 0 ? (kOptCopyLock | kOptNoBroadcast | kOptReset) : (kOptHandled | kOptReset);
            if (field_op(b, owner, i, options) != 0) {
                zq_ThreadSync01_DestroyControls(out);
                return 1;
            }
        }
    return 0;
}

void zq_ThreadSync01_DestroyControls(zq_ThreadSync01_Gca **block) {
    if (!block || !*block) return;
    for (int i = 0; i < zq_ThreadSync01_FieldCount; ++i)
        field_op(*block, (*block)->owner, i, kOptHandled | kOptNoBroadcast | kOptRelease);
    release_tables();
    std::free(*block);
    *block = nullptr;
}

int32_t zq_ThreadSync01_Gca_StoredValue(zq_ThreadSync01 *ts, int ordinal) { return ts->gca->stored[ordinal]; }

// ---------------------------------------------------------------------------
// Typed accessors: one expansion per accessor name
// ---------------------------------------------------------------------------
#define ZQ_TS01_DEFINE_ACCESSOR(name, T, type, isSet)                                               \
    int zq_ThreadSync01_Gca_##name##_ord(zq_ThreadSync01 *ts, int ord, T v, const char *op) {         \
        return access<T>(ts, ord, type, isSet, v, op);                                                \
    }                                                                                                 \
    int zq_ThreadSync01_##name(zq_ThreadSync01 *ts, int id, T v) {                                    \
        int ord = by_id(ts, id, "zq_ThreadSync01_" #name);                                            \
        return ord < 0 ? 1 : access<T>(ts, ord, type, isSet, v, "zq_ThreadSync01_" #name);            \
    }                                                                                                 \
    int zq_ThreadSync01_##name##2(zq_ThreadSync01 *ts, const char *fieldName, T v) {                  \
        int ord = by_name(ts, fieldName, "zq_ThreadSync01_" #name "2");                               \
        return ord < 0 ? 1 : access<T>(ts, ord, type, isSet, v, "zq_ThreadSync01_" #name "2");        \
    }
ZQ_TS01_ACCESSORS(ZQ_TS01_DEFINE_ACCESSOR)
#undef ZQ_TS01_DEFINE_ACCESSOR

// ---------------------------------------------------------------------------
// Report block, lookups, tables, listing
// ---------------------------------------------------------------------------
void zq_ThreadSync01_getuserblock(zq_ThreadSync01 *ts, void *destination, int count) {
    if (count <= 0) return;
    std::memcpy(destination, &ts->gca->reportBlock, count < 32 ? count : 32);
}

void zq_ThreadSync01_setuserblock(zq_ThreadSync01 *ts, const void *source, int count) {
    if (count <= 0) return;
    std::memcpy(&ts->gca->reportBlock, source, count < 32 ? count : 32);
}

int zq_ThreadSync01_Gca_SetControlFromText(zq_ThreadSync01 *ts, const char *name, const char *text) {
    int ord = find_by_name(name);
    if (ord < 0 || !text) return 1;
    int code = g_tables.listing[ord];
    if (!(code & kListingControlBit)) return 1;
    if (code & kListingIntBit)
        return zq_ThreadSync01_Gca_setintcontrol_ord(ts, ord, static_cast<int32_t>(std::strtol(text, nullptr, 0)),
                                                     "zq_ThreadSync01_setintcontrol");
    if (code & kListingDblBit)
        return zq_ThreadSync01_Gca_setdblcontrol_ord(ts, ord, std::strtod(text, nullptr), "zq_ThreadSync01_setdblcontrol");
    if (code & kListingStrBit) return zq_ThreadSync01_Gca_setstrcontrol_ord(ts, ord, text, "zq_ThreadSync01_setstrcontrol");
    return 1;
}

int zq_ThreadSync01_Gca_Lookup(zq_ThreadSync01 *, const char *name, int *id, int *listingType, int *listingFlags) {
    int ord = find_by_name(name);
    if (ord < 0) return 0;
    if (id) *id = kRows[ord].id;
    if (listingType) *listingType = g_tables.listing[ord];
    if (listingFlags) *listingFlags = g_tables.flags[ord];
    return 1;
}

void zq_ThreadSync01_Gca_IdToOrdinal(zq_ThreadSync01 *, int id, int *ordinal, int *found) {
    int ord = find_by_id(id);
    if (ordinal) *ordinal = ord;
    if (found) *found = ord >= 0;
}

int zq_ThreadSync01_Gca_NameToOrdinal(zq_ThreadSync01 *, const char *name, int *ordinal, int *found) {
    int ord = find_by_name(name);
    if (ordinal) *ordinal = ord;
    if (found) *found = ord >= 0;
    return ord >= 0;
}

void zq_ThreadSync01_Gca_Tables(zq_ThreadSync01 *, const int **ids, const char *const **names, const int **types,
                                const int **flags) {
    if (ids) *ids = g_tables.ids;
    if (names) *names = g_tables.names;
    if (types) *types = g_tables.listing;
    if (flags) *flags = g_tables.flags;
}

void zq_ThreadSync01_Gca_List(zq_ThreadSync01 *) {
    static const char *const kFlagText[4] = {" REL", " DOC", " LIB", " CON"};
    for (int i = 0; g_tables.names[i] && g_tables.names[i][0]; ++i) {
        int code = g_tables.listing[i];
        const char *label = code == 9    ? "Attr int"
                            : code == 10 ? "Attr dbl"
                            : code == 12 ? "Attr str"
                            : code == 57 ? "Ctrl int"
                            : code == 58 ? "Ctrl dbl"
                            : code == 60 ? "Ctrl str"
                                         : "        ";
        std::printf("%5i %6i %s", i, g_tables.ids[i], label);
        for (int k = 0; k < 4; ++k) std::printf("%s", (g_tables.flags[i] & (1 << k)) ? kFlagText[k] : " ___");
        std::printf(" %s\n", g_tables.names[i]);
    }
    std::fflush(stdout);
}

// ---------------------------------------------------------------------------
// Defaults
// ---------------------------------------------------------------------------
int zq_ThreadSync01_setdefaultfield(zq_ThreadSync01 *ts, int ord, const char *op) {
    if (kRows[ord].type != 2) {
        report(ts, op, "Can't set default for field: '%s'", kRows[ord].name);
        return 1;
    }
    if (field_op(ts->gca, ts, ord, kOptReset) != 0) {
        report(ts, op, "Failed to set default");
        return 1;
    }
    return 0;
}

int zq_ThreadSync01_setdefaultcontrol(zq_ThreadSync01 *ts, int id) {
    int ord = by_id(ts, id, "zq_ThreadSync01_setdefaultcontrol");
    return ord < 0 ? 1 : zq_ThreadSync01_setdefaultfield(ts, ord, "zq_ThreadSync01_setdefaultcontrol");
}

int zq_ThreadSync01_setdefaultcontrol2(zq_ThreadSync01 *ts, const char *name) {
    int ord = by_name(ts, name, "zq_ThreadSync01_setdefaultcontrol2");
    return ord < 0 ? 1 : zq_ThreadSync01_setdefaultfield(ts, ord, "zq_ThreadSync01_setdefaultcontrol2");
}

int zq_ThreadSync01_setdefaults(zq_ThreadSync01 *ts) {
    int visited = 0, failures = 0;
    for (int i = 0; i < zq_ThreadSync01_FieldCount; ++i) {
        if (kRows[i].type != 2) continue;
        ++visited;
        if (field_op(ts->gca, ts, i, kOptReset) != 0) ++failures;
    }
    if (failures) {
        report(ts, "zq_ThreadSync01_setdefaults", "Failed to set defaults for %i of %i fields", failures, visited);
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Copy, compare and binary streaming: per field, the refresh phases through the
// handler; a handled refresh ends the field (this class serves every get).
// ---------------------------------------------------------------------------
namespace {
int run_fields(zq_ThreadSync01 *a, zq_ThreadSync01 *b, int kind, int32_t *diff, zq_GcaStreamFn fn, void *data) {
    int failures = 0;
    for (int i = 0; i < zq_ThreadSync01_FieldCount; ++i) {
        zq_GcaOperationRecord rec{};
        rec.kind = kind;
        rec.owner1 = a;
        rec.value1 = &a->gca->stored[i];
        rec.owner2 = b;
        rec.value2 = b ? &b->gca->stored[i] : nullptr;
        rec.first = i == 0;
        rec.last = i == zq_ThreadSync01_FieldCount - 1;
        rec.differences = diff;
        rec.key = g_tables.keys[i];
        rec.streamData = data;
        rec.stream = fn;
        // Phase 0: refresh the stored value of the first object concerned.
        zq_ThreadSync01 *refreshed = kind == 1 ? b : a;
        int32_t *value = kind == 1 ? rec.value2 : rec.value1;
        int handled = 0;
        if (zq_ThreadSync01_FieldAccessHandler(refreshed, refreshed->gca, i, value, *value, 0, 0, &handled, &rec) !=
            0) {
            ++failures;
            continue;
        }
        if (handled) continue;
        if (kind == 1) {
            *rec.value1 = *rec.value2;
        } else if (kind == 2) {
            if (*rec.value1 != *rec.value2 && diff) ++*diff;
        } else if (kind == 3) {
            int32_t words[2] = {static_cast<int32_t>(rec.key), *rec.value1};
            if (fn(data, &words[0], 1, 4) != 4 || fn(data, &words[1], 1, 4) != 4) ++failures;
        } else if (kind == 4) {
            int32_t key = 0;
            if (fn(data, &key, 1, 4) != 4 || (rec.key != 0 && static_cast<uint32_t>(key) != rec.key) ||
                fn(data, rec.value1, 1, 4) != 4)
                ++failures;
        }
    }
    if (failures) {
        report(a, "zq_ThreadSync01_copy", "Failed to set defaults for %i of %i fields", failures,
               zq_ThreadSync01_FieldCount);
        return 1;
    }
    return 0;
}
}  // namespace

int zq_ThreadSync01_copy(zq_ThreadSync01 *destination, zq_ThreadSync01 *source) {
    return run_fields(destination, source, 1, nullptr, nullptr, nullptr);
}
int zq_ThreadSync01_compare(zq_ThreadSync01 *ts, zq_ThreadSync01 *other, int32_t *differences) {
    return run_fields(other, ts, 2, differences, nullptr, nullptr);
}
int zq_ThreadSync01_binary_write(zq_ThreadSync01 *ts, zq_GcaStreamFn fn, void *data) {
    return run_fields(ts, nullptr, 3, nullptr, fn, data);
}
int zq_ThreadSync01_binary_read(zq_ThreadSync01 *ts, zq_GcaStreamFn fn, void *data) {
    return run_fields(ts, nullptr, 4, nullptr, fn, data);
}

// ---------------------------------------------------------------------------
// The operation table
// ---------------------------------------------------------------------------
namespace {
template <class F>
zq_GcaFn fn(F f) {
    return reinterpret_cast<zq_GcaFn>(f);
}
const zq_ThreadSync01_CaOps kOps = {{
#define ZQ_TS01_SLOTS(name, T, type, isSet)                                              \
    fn(zq_ThreadSync01_Gca_##name##_ord), fn(zq_ThreadSync01_##name), fn(zq_ThreadSync01_##name##2),
    ZQ_TS01_ACCESSORS(ZQ_TS01_SLOTS)
#undef ZQ_TS01_SLOTS
    fn(zq_ThreadSync01_getuserblock), fn(zq_ThreadSync01_setuserblock), fn(zq_ThreadSync01_Gca_SetControlFromText),
    fn(zq_ThreadSync01_Gca_Lookup), fn(zq_ThreadSync01_Gca_IdToOrdinal), fn(zq_ThreadSync01_Gca_NameToOrdinal),
    fn(zq_ThreadSync01_setdefaultfield), fn(zq_ThreadSync01_setdefaultcontrol), fn(zq_ThreadSync01_setdefaultcontrol2),
    fn(zq_ThreadSync01_setdefaults), fn(zq_ThreadSync01_Gca_Tables), fn(zq_ThreadSync01_Gca_List),
    fn(zq_ThreadSync01_copy), fn(zq_ThreadSync01_compare), fn(zq_ThreadSync01_binary_write),
    fn(zq_ThreadSync01_binary_read),
}};
static_assert(sizeof(zq_ThreadSync01_CaOps) == zq_ThreadSync01_CaOpsSize, "52 function slots");
}  // namespace

const zq_ThreadSync01_CaOps *zq_ThreadSync01_Gca_Operations() { return &kOps; }

int zq_ThreadSync01_Sglt_GetCaInterface(const void **out, int *size) {
    if (*size == zq_ThreadSync01_CaOpsSize) {
        if (out) *out = &kOps;
        return 0;
    }
    *size = zq_ThreadSync01_CaOpsSize;
    if (out) *out = nullptr;
    return 1;
}

// threadsync: the thread-sync object (see threadsync.h): creation and teardown,
// the singleton and its entries, the uniform generator, the registries and the
// unique names, tracked mutexes, events and semaphores, tracked threads with
// their references, creation tree, creation and waits, and the failure reports.
// The controls and attributes block lives in threadsync_ca.cpp.
#include "sync/threadsync.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "ds/chained_hash_instances.h"
#include "ds/histogram.h"
#include "port/thread_id.h"
#include "util/utils4c.h"
#include "sync/threadsync_ca.h"
#include "util/format.h"
#include "util/utils4c_text.h"

namespace {

constexpr const char *kUnit = "threadsync";           // source unit of the warnings
constexpr int kWarningBufferSize = 2055;              // bound of one warning's text
constexpr int kDebugLogBufferSize = 5011;             // bound of one debug-log line
constexpr int kTransactionBufferSize = 256;           // caller's buffer of a transaction name
constexpr int kNameSuffixRoom = 15;                   // spare bytes for "_<number>"
constexpr double kLatencyBaseWidth = 100;             // base width of the latency histograms (clock ticks)
constexpr int kNumberSetMinSize = 5;                  // first size of a base name's number set
constexpr double kNumberSetGrowth = 2.0;              // growth factor of the number sets
constexpr int kRegistryMinimumGrowth = 10;            // smallest slot request of a full registry
constexpr double kRegistryGrowthFactor = 2.0;         // reservation factor of a registry
constexpr int kRegistryMinimumReservation = 100;      // smallest reservation of a registry
constexpr uint32_t kCrcPolynomial = 0x04C11DB7u;      // wait-list fingerprints
constexpr int kFatalWarningLine = 6200;               // position of the fatal-warning report
constexpr const char *kReservedRegistr = "ZqTs01_Registr";
constexpr const char *kReservedRelease = "ZqTs01_Release";
constexpr const char *kNoCreationInfo = "no_creation_info";
constexpr const char *kFailedTransactionName = "FailedToAllocateTempThreadName";

const char *const kDefaultNames[] = {"Unknown", "Thread", "TemporaryThread", "Mutex",
                                     "Event",   "Semaphore", "Threads_WaitForMultiple", "Thread_Create"};

}  // namespace

// ---- private parts of the object ------------------------------------------

// The registry indexes: 64-bit key or name -> registry slot. The name tables
// keep the records' own texts as keys (no copies).
struct zq_ThreadSync01_Indexes {
    zq_I1x1pHashTable *threadId, *mutexKey, *eventKey, *semaphoreKey;
    zq_I1xStrHashTable *threadName, *mutexName, *eventName, *semaphoreName, *uniqueName;
};

namespace {
int key_add(zq_I1x1pHashTable *t, uint64_t key, int slot) {
    zq_I1x1pHashTable_Elem e{0, static_cast<int64_t>(key)}, *out = nullptr;
    if (zq_I1x1pHashTable_AddValue2(t, &e, &out) != 0 || !out) return 1;
    out->iValue = slot;
    return 0;
}
int key_find(zq_I1x1pHashTable *t, uint64_t key, zq_I1x1pHashTable_Elem **entry = nullptr) {
    zq_I1x1pHashTable_Elem e{0, static_cast<int64_t>(key)}, *out = nullptr;
    if (!zq_I1x1pHashTable_FindRef(t, &e, &out) || !out) return 0;
    if (entry) *entry = out;
    return out->iValue;
}
int key_remove(zq_I1x1pHashTable *t, uint64_t key) {
    int slot = key_find(t, key);
    zq_I1x1pHashTable_Elem e{0, static_cast<int64_t>(key)}, *out = nullptr;
    if (slot) zq_I1x1pHashTable_Remove(t, &e, &out);
    return slot;
}
int name_add(zq_I1xStrHashTable *t, const char *name, int slot) {
    zq_I1xStrHashTable_Elem e{0, name, 0}, *out = nullptr;
    if (zq_I1xStrHashTable_AddValue2(t, &e, &out) != 0 || !out) return 1;
    out->iValue = slot;
    return 0;
}
int name_find(zq_I1xStrHashTable *t, const char *name) {
    zq_I1xStrHashTable_Elem e{0, name, 0}, *out = nullptr;
    if (!zq_I1xStrHashTable_FindRef(t, &e, &out) || !out) return 0;
    return out->iValue;
}
int name_remove(zq_I1xStrHashTable *t, const char *name) {
    int slot = name_find(t, name);
    zq_I1xStrHashTable_Elem e{0, name, 0}, *out = nullptr;
    if (slot) zq_I1xStrHashTable_Remove(t, &e, &out);
    return slot;
}
}  // namespace


zq_ThreadSync01 *zq_ThreadSync01_Sglt_Object = nullptr;
int32_t zq_ThreadSync01_Sglt_RefCount = 0;

namespace {

inline uint64_t self_id() { return zq_SyncPort_SelfThreadId(); }

// Locks the registry lock for a scope.
struct RegistryLock {
    zq_ThreadSync01 *ts;
    explicit RegistryLock(zq_ThreadSync01 *t) : ts(t) { zq_SyncPort_Mutex_Lock(ts->hRegistryMutex, nullptr); }
    ~RegistryLock() { zq_SyncPort_Mutex_Unlock(ts->hRegistryMutex, nullptr); }
};
void reg_lock(zq_ThreadSync01 *ts) { zq_SyncPort_Mutex_Lock(ts->hRegistryMutex, nullptr); }
void reg_unlock(zq_ThreadSync01 *ts) { zq_SyncPort_Mutex_Unlock(ts->hRegistryMutex, nullptr); }

// Heap-check trap of the routines.
inline void trap(zq_ThreadSync01 *ts, const char *routine, int direction) {
    if (ts && ts->bCheckHeapInRoutineTraps) zq_ThreadSync01_HeapCheck(routine, direction);
}

char *dup_text(const char *s) {
    size_t n = std::strlen(s) + 1;
    char *p = static_cast<char *>(std::malloc(n));
    if (p) std::memcpy(p, s, n);
    return p;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

bool all_blank(const char *s) {
    if (!s) return true;
    for (; *s; ++s)
        if (!is_blank(*s)) return false;
    return true;
}

// CRC with polynomial 0x04C11DB7, high-order bit first, initial value 0, no final XOR.
struct CrcTable {
    uint32_t t[256];
    CrcTable() {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i << 24;
            for (int k = 0; k < 8; ++k) c = (c & 0x80000000u) ? (c << 1) ^ kCrcPolynomial : (c << 1);
            t[i] = c;
        }
    }
};
uint32_t crc_update(uint32_t crc, const void *data, size_t n) {
    static const CrcTable table;
    const unsigned char *p = static_cast<const unsigned char *>(data);
    for (size_t i = 0; i < n; ++i) crc = (crc << 8) ^ table.t[((crc >> 24) ^ p[i]) & 0xFF];
    return crc;
}

// ---- latency measurement ---------------------------------------------------
std::once_flag g_clockOnce;
int g_clockSource = -1;  // 1 process user time, 0 calendar fallback

uint64_t latency_clock() {
    std::call_once(g_clockOnce, [] {
        uint64_t t;
        g_clockSource = zq_SyncPort_ProcessUserTime100ns(&t) == 0 ? 1 : 0;
    });
    if (g_clockSource == 1) {
        uint64_t t = 0;
        zq_SyncPort_ProcessUserTime100ns(&t);
        return t;
    }
    return static_cast<uint32_t>(static_cast<uint32_t>(std::time(nullptr)) * 100u);
}

void account(zq_SyncPort_LatencyTracker *tr, uint64_t start, bool granted) {
    int64_t delta = static_cast<int64_t>(latency_clock() - start);
    if (tr->hLock) zq_SyncPort_Mutex_Lock(tr->hLock, nullptr);
    tr->iTotalTicks += delta;
    if (granted)
        ++tr->iGrantedCount;
    else
        ++tr->iFailedCount;
    // A value too far outside the histogram's range is counted apart.
    int flag = 0;
    if (zq_AdaptiveHistogram_AddSample(tr->Histogram, static_cast<double>(delta), &flag) != 0 && flag != 0)
        ++tr->iOutOfRangeCount;
    if (tr->hLock) zq_SyncPort_Mutex_Unlock(tr->hLock, nullptr);
}

// The record-or-playback hook: reached only outside Normal mode, which this
// build never enters; it leaves every access to the caller (not carried out).
int access_hook(zq_ThreadSync01 *, int /*callKind*/, void * /*object*/, int *bAccessDone) {
    *bAccessDone = 0;
    return 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Latency trackers
// ---------------------------------------------------------------------------
int zq_SyncPort_LatencyTracker_Create(zq_SyncPort_LatencyTracker **out, zq_SyncPort_ErrorCallback *cb) {
    *out = static_cast<zq_SyncPort_LatencyTracker *>(std::calloc(1, sizeof(zq_SyncPort_LatencyTracker)));
    if (!*out) {
        zq_SyncPort_Report(cb, __LINE__, "zq_SyncPort_LatencyTracker_Create", ENOMEM, "Malloc failure");
        return 1;
    }
    if (zq_AdaptiveHistogram_Create(&(*out)->Histogram, kLatencyBaseWidth, nullptr) != 0) {
        zq_SyncPort_Report(cb, __LINE__, "zq_SyncPort_LatencyTracker_Create", ENOMEM, "Malloc failure");
        zq_SyncPort_LatencyTracker_Destroy(out);
        return 1;
    }
    return 0;
}

int zq_SyncPort_LatencyTracker_Destroy(zq_SyncPort_LatencyTracker **tracker) {
    if (!*tracker) return 0;
    zq_SyncPort_Mutex_Destroy(&(*tracker)->hLock);
    zq_AdaptiveHistogram_Destroy(&(*tracker)->Histogram);
    std::free(*tracker);
    *tracker = nullptr;
    return 0;
}

int zq_SyncPort_LatencyTracker_AddLock(zq_SyncPort_LatencyTracker *tracker, zq_SyncPort_ErrorCallback *cb) {
    if (!tracker->hLock && zq_SyncPort_Mutex_Create(&tracker->hLock, cb) != 0) return 1;
    return 0;
}

// ---------------------------------------------------------------------------
// Failure reports, warnings, debug log and sequence lines
// ---------------------------------------------------------------------------
int zq_ThreadSync01_Warning(zq_ThreadSync01 *ts, int position, const char *format, ...) {
    char text[kWarningBufferSize];
    va_list ap;
    va_start(ap, format);
    zq_utils4c_vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    std::printf("WARNING : %s(%i) : %s\n", kUnit, position, text);
    std::fflush(stdout);
    if (ts && ts->bWarningsAreFatalErrorsInRelease) {
        zq_utils4c_SignalFailure("Warnings are fatal errors in release", 1, kUnit, kFatalWarningLine);
    }
    return 0;
}

int zq_ThreadSync01_OnError(zq_SyncPort_ErrorCallback *cb, const zq_SyncPort_ErrorReport *r) {
    char code[24] = "";
    bool sys = r->sSystemErrorText != nullptr;
    if (sys) zq_utils4c_snprintf(code, sizeof code, "%d", r->iSystemErrorCode);
    zq_ThreadSync01_Warning(static_cast<zq_ThreadSync01 *>(cb->pUser), r->iLine, "%s%s%s%s%s%s%s%s%s",
                            r->sOperation ? r->sOperation : "", r->sMessage ? " : " : "",
                            r->sMessage ? r->sMessage : "", sys ? " : " : "", sys ? "(System Error Code" : "",
                            sys ? (r->bIsErrno ? "(errno):" : ":") : "", code, sys ? "):" : "",
                            sys ? r->sSystemErrorText : "");
    return 0;
}

int zq_ThreadSync01_Sglt_OnError(zq_SyncPort_ErrorCallback *, const zq_SyncPort_ErrorReport *r) {
    char code[24] = "";
    bool sys = r->sSystemErrorText != nullptr;
    if (sys) zq_utils4c_snprintf(code, sizeof code, "%d", r->iSystemErrorCode);
    std::printf("%s(%d):%s%s%s%s%s%s%s%s\n", r->sFile ? r->sFile : "", r->iLine, r->sOperation ? r->sOperation : "",
                r->sMessage ? ":" : "", r->sMessage ? r->sMessage : "", sys ? ":" : "",
                sys ? "(System Error Code:" : "", code, sys ? "):" : "", sys ? r->sSystemErrorText : "");
    std::fflush(stdout);
    return 0;
}

void zq_ThreadSync01_DebugLogPrint(zq_ThreadSync01 *ts, const char *format, ...) {
    char text[kDebugLogBufferSize];
    va_list ap;
    va_start(ap, format);
    zq_utils4c_vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    FILE *f = ts && ts->fpDebugLog ? ts->fpDebugLog : stdout;
    std::fprintf(f, "%s\n", text);
    std::fflush(f);
}

int zq_ThreadSync01_WriteSequenceLine(zq_ThreadSync01 *ts, int takeRegistryLock, int flush, const char *format, ...) {
    if (ts->iRunningMode_Current != 1 || !ts->fpRecord) return 1;
    if (takeRegistryLock) reg_lock(ts);
    va_list ap;
    va_start(ap, format);
    std::vfprintf(ts->fpRecord, format, ap);
    va_end(ap);
    if (flush && !ts->bUseSystemFileFlushingForRecording) std::fflush(ts->fpRecord);
    if (takeRegistryLock) reg_unlock(ts);
    return 0;
}

// The heap is the C library's; it checks itself on every call and has no
// separate walk here, so the trap always finds it sound.
int zq_ThreadSync01_HeapCheck(const char *, int) { return 0; }

int zq_ThreadSync01_SetRunningMode(zq_ThreadSync01 *ts, int mode, const char *, int, const char *) {
    zq_SyncPort_Mutex_Lock(ts->hRunningModeMutex, nullptr);
    zq_SyncPort_Mutex_Lock(ts->hPlaybackMutex, nullptr);
    // Record and Playback need the sequence-file machinery, which is not part
    // of this build: only Normal can be entered.
    int rc = mode == 0 ? 0 : 1;
    if (rc == 0) {
        RegistryLock g(ts);
        ts->iRunningMode_Current = 0;
        ts->iRecordPlaybackEventCount = 0;
    }
    zq_SyncPort_Mutex_Unlock(ts->hPlaybackMutex, nullptr);
    zq_SyncPort_Mutex_Unlock(ts->hRunningModeMutex, nullptr);
    return rc;
}

// ---------------------------------------------------------------------------
// Uniform random generator
// ---------------------------------------------------------------------------
double zq_ThreadSync01_UniformRandom_Step(uint32_t *state) {
    *state = zq_utils4c_HashMix(*state);
    return *state / 4294967295.0;
}

double zq_ThreadSync01_UniformRandom(zq_ThreadSync01 *ts, const char *file, int line) {
    int failed = zq_ThreadSync01_Mutex_Lock01(ts->hMutex_iUniformRandomSeed, file, line);
    double v = zq_ThreadSync01_UniformRandom_Step(reinterpret_cast<uint32_t *>(&ts->iUniformRandomSeed));
    if (!failed) zq_ThreadSync01_Mutex_Unlock(ts->hMutex_iUniformRandomSeed, file, line);
    return v;
}

int zq_ThreadSync01_UniformRandom_SetSeed(zq_ThreadSync01 *ts, uint32_t seed, const char *file, int line) {
    int failed = zq_ThreadSync01_Mutex_Lock01(ts->hMutex_iUniformRandomSeed, file, line);
    ts->iUniformRandomSeed = static_cast<int32_t>(seed);
    if (!failed) zq_ThreadSync01_Mutex_Unlock(ts->hMutex_iUniformRandomSeed, file, line);
    return 0;
}

int zq_ThreadSync01_UniformRandom_GetSeed(zq_ThreadSync01 *ts, uint32_t *seed, const char *file, int line) {
    int failed = zq_ThreadSync01_Mutex_Lock01(ts->hMutex_iUniformRandomSeed, file, line);
    *seed = static_cast<uint32_t>(ts->iUniformRandomSeed);
    if (!failed) zq_ThreadSync01_Mutex_Unlock(ts->hMutex_iUniformRandomSeed, file, line);
    return 0;
}

// ---------------------------------------------------------------------------
// Registries
// ---------------------------------------------------------------------------
namespace {

struct RegistryRef {
    zq_DynArray **array;
    void **view;
    uint64_t elementSize;
};

RegistryRef registry(zq_ThreadSync01 *ts, int code) {
    switch (code) {
        case zq_TS01_Registry_Mutexes:
            return {&ts->Mutexes_a, reinterpret_cast<void **>(&ts->Mutexes), sizeof(void *)};
        case zq_TS01_Registry_Threads:
            return {&ts->Threads_a, reinterpret_cast<void **>(&ts->Threads), sizeof(void *)};
        case zq_TS01_Registry_UniqueNames:
            return {&ts->UniqueNames_a, reinterpret_cast<void **>(&ts->UniqueNames),
                    sizeof(zq_ThreadSync01_UniqueName)};
        case zq_TS01_Registry_Events:
            return {&ts->Events_a, reinterpret_cast<void **>(&ts->Events), sizeof(void *)};
        case zq_TS01_Registry_Semaphores:
            return {&ts->Semaphores_a, reinterpret_cast<void **>(&ts->Semaphores), sizeof(void *)};
        case zq_TS01_Registry_TemporaryThreads:
            return {&ts->TemporaryThreads_a, reinterpret_cast<void **>(&ts->TemporaryThreads), sizeof(void *)};
        default:
            return {nullptr, nullptr, 0};
    }
}

// Notify callback of every registry: the view follows the storage.
void registry_moved(zq_DynArray *a, void *context, uint32_t selector, int, int) {
    RegistryRef r = registry(static_cast<zq_ThreadSync01 *>(context), static_cast<int>(selector));
    if (r.view) *r.view = a->data;
}

const int kAllRegistries[] = {zq_TS01_Registry_Mutexes,   zq_TS01_Registry_Threads,
                              zq_TS01_Registry_UniqueNames, zq_TS01_Registry_Events,
                              zq_TS01_Registry_Semaphores, zq_TS01_Registry_TemporaryThreads};

int64_t capacity(zq_ThreadSync01 *ts, int code) {
    RegistryRef r = registry(ts, code);
    return *r.array ? static_cast<int64_t>((*r.array)->count) : 0;
}

// Makes room for slot `slot` of a registry that is about to append it.
int ensure_slot(zq_ThreadSync01 *ts, int code, int64_t slot) {
    int64_t cap = capacity(ts, code);
    if (cap >= slot) return 0;
    int64_t want = 2 * cap > kRegistryMinimumGrowth ? 2 * cap : kRegistryMinimumGrowth;
    if (want < slot) want = slot;
    return zq_ThreadSync01_ReserveSlots(ts, want, code, 1);
}

}  // namespace

int zq_ThreadSync01_ReserveSlots(zq_ThreadSync01 *ts, int64_t n, int code, int keep) {
    if (n <= 0) {
        if (code <= 0) {
            for (int c : kAllRegistries) zq_ThreadSync01_ReserveSlots(ts, 0, c, keep);
            return 0;
        }
        RegistryRef r = registry(ts, code);
        if (!r.array) return 0;
        zq_DynArray_Destroy(r.array);
        *r.view = nullptr;
        return 0;
    }
    RegistryRef r = registry(ts, code);
    if (!r.array) return 0;
    if (!*r.array) {
        if (zq_DynArray_Create(r.array, r.elementSize) != 0) return 1;
        (*r.array)->callbackContext = ts;
        (*r.array)->callbackSelector = static_cast<uint32_t>(code);
        (*r.array)->notifyCallback = registry_moved;
    }
    zq_DynArray *a = *r.array;
    int64_t old = static_cast<int64_t>(a->count);
    if (old >= n) return 0;
    int64_t want = static_cast<int64_t>(kRegistryGrowthFactor * static_cast<double>(n)) + 1;
    if (want < kRegistryMinimumReservation) want = kRegistryMinimumReservation;
    if (zq_DynArray_Reserve(a, want, keep) != 0) return 1;
    // new slots (and the spare one behind the last) start empty
    std::memset(a->data + (old + 1) * a->elementSize, 0, (want - old + 1) * a->elementSize);
    return 0;
}

int zq_ThreadSync01_RegistryCodeByName(const char *text, int *code) {
    static const struct {
        const char *name;
        int code;
    } names[] = {{"Mutexes", 1}, {"Threads", 2}, {"UniqueNames", 4}, {"Events", 5}, {"Semaphores", 6},
                 {"TemporaryThreads", 7}};
    if (!text) return 0;
    // the last identifier of the text
    const char *end = text + std::strlen(text);
    while (end > text && !(std::isalnum(static_cast<unsigned char>(end[-1])) || end[-1] == '_')) --end;
    const char *begin = end;
    while (begin > text && (std::isalnum(static_cast<unsigned char>(begin[-1])) || begin[-1] == '_')) --begin;
    size_t len = static_cast<size_t>(end - begin);
    for (const auto &n : names)
        if (std::strlen(n.name) == len && std::strncmp(n.name, begin, len) == 0) {
            if (code) *code = n.code;
            return 1;
        }
    return 0;
}

void zq_ThreadSync01_ClearRegistrySlots(zq_ThreadSync01 *ts, int code, int64_t first, const int64_t *limit) {
    RegistryRef r = registry(ts, code);
    if (r.array && *r.array) zq_DynArray_Fill(*r.array, 0, first, limit);
}

int zq_ThreadSync01_ClearRegistrySlotsByPointer(zq_ThreadSync01 *ts, const void *p, int *found, int64_t first,
                                                const int64_t *limit) {
    if (found) *found = 0;
    if (!p) return 1;
    for (int c : kAllRegistries) {
        RegistryRef r = registry(ts, c);
        if (p == r.view || p == r.array || (*r.array && p == &(*r.array)->data)) {
            zq_ThreadSync01_ClearRegistrySlots(ts, c, first, limit);
            if (found) *found = 1;
            return 0;
        }
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Names
// ---------------------------------------------------------------------------
namespace {
const char *base_or_default(const char *name, int kind) {
    if (all_blank(name)) return kind >= 0 && kind <= 7 ? kDefaultNames[kind] : "";
    return name;
}
bool refused(const char *name, int kind) {
    return kind == zq_TS01_Kind_Thread && (std::strstr(name, kReservedRegistr) || std::strstr(name, kReservedRelease));
}
void blanks_to_underscores(char *s) {
    for (; *s; ++s)
        if (is_blank(*s)) *s = '_';
}
}  // namespace

char *zq_ThreadSync01_NormaliseName(const char *name, int kind, int extra, char *buffer) {
    const char *base = base_or_default(name, kind);
    if (refused(base, kind)) return nullptr;
    size_t n = std::strlen(base);
    char *out = buffer ? buffer : static_cast<char *>(std::malloc(n + extra + 1));
    if (!out) return nullptr;
    std::memcpy(out, base, n + 1);
    blanks_to_underscores(out);
    return out;
}

int zq_ThreadSync01_MakeUniqueName(zq_ThreadSync01 *ts, int kind, const char *name, char **result) {
    *result = nullptr;
    const char *base = base_or_default(name, kind);
    if (refused(base, kind)) return 1;
    size_t len = std::strlen(base);
    char *copy = static_cast<char *>(std::malloc(len + kNameSuffixRoom));
    if (!copy) return 1;
    std::memcpy(copy, base, len + 1);
    blanks_to_underscores(copy);
    zq_I1xStrHashTable *table = ts->idx->uniqueName;
    int slot = name_find(table, copy);
    if (!slot) {
        slot = 0;
        if (ts->iUniqueNames_LastUsedIndex > ts->iUniqueNamesCount) {
            for (int i = 1; i <= ts->iUniqueNames_LastUsedIndex; ++i)
                if (!ts->UniqueNames[i].sBaseName) {
                    slot = i;
                    break;
                }
            if (!slot) {
                std::free(copy);
                return 1;
            }
        } else {
            slot = ts->iUniqueNames_LastUsedIndex + 1;
            if (ensure_slot(ts, zq_TS01_Registry_UniqueNames, slot) != 0) {
                std::free(copy);
                return 1;
            }
        }
        zq_ThreadSync01_UniqueName &e = ts->UniqueNames[slot];
        if (!e.tNumbers && zq_I1HashSet_Create2(&e.tNumbers, kNumberSetMinSize, kNumberSetGrowth) != 0) e.tNumbers = nullptr;
        e.sBaseName = e.tNumbers ? dup_text(copy) : nullptr;
        if (!e.sBaseName) {
            std::free(copy);
            return 1;
        }
        if (name_add(table, e.sBaseName, slot) != 0) {
            std::free(e.sBaseName);
            e.sBaseName = nullptr;
            std::free(copy);
            return 1;
        }
        ++ts->iUniqueNamesCount;
        if (ts->iUniqueNamesCount > ts->iUniqueNames_LastUsedIndex)
            ts->iUniqueNames_LastUsedIndex = ts->iUniqueNamesCount;
        if (slot > ts->iUniqueNames_LastUsedIndex) ts->iUniqueNames_LastUsedIndex = slot;
    }
    zq_ThreadSync01_UniqueName &entry = ts->UniqueNames[slot];
    int n = 1;
    while (zq_I1HashSet_Contains(entry.tNumbers, &n)) ++n;
    if (zq_I1HashSet_Add(entry.tNumbers, &n) != 0) {
        if (zq_I1HashSet_Count(entry.tNumbers) == 0) {  // a base name with no number is not kept
            --ts->iUniqueNamesCount;
            name_remove(table, entry.sBaseName);
            std::free(entry.sBaseName);
            entry.sBaseName = nullptr;
        }
        std::free(copy);
        return 1;
    }
    std::snprintf(copy + len, kNameSuffixRoom, "_%d", n);
    *result = copy;
    return 0;
}

int zq_ThreadSync01_ReleaseUniqueName(zq_ThreadSync01 *ts, char **name) {
    if (!name || !*name) return 1;
    char *s = *name;
    size_t len = std::strlen(s);
    size_t d = len;
    while (d > 0 && std::isdigit(static_cast<unsigned char>(s[d - 1]))) --d;
    if (d == 0 || d == len) return 1;
    int number = std::atoi(s + d);
    char keep = s[d - 1];
    s[d - 1] = 0;  // the base name
    int slot = name_find(ts->idx->uniqueName, s);
    if (!slot) {
        s[d - 1] = keep;
        return 1;
    }
    zq_ThreadSync01_UniqueName &e = ts->UniqueNames[slot];
    zq_I1HashSet_Remove(e.tNumbers, &number);
    if (zq_I1HashSet_Count(e.tNumbers) == 0) {
        --ts->iUniqueNamesCount;
        name_remove(ts->idx->uniqueName, e.sBaseName);
        std::free(e.sBaseName);
        e.sBaseName = nullptr;
    }
    std::free(s);
    *name = nullptr;
    return 0;
}

namespace {
// Formats a transaction name into the caller's buffer or a heap block.
const char *store_transaction(char *buffer, int *ownership, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
const char *store_transaction(char *buffer, int *ownership, const char *format, ...) {
    va_list ap, cp;
    va_start(ap, format);
    va_copy(cp, ap);
    int n = zq_utils4c_vsnprintf(nullptr, 0, format, cp) + 1;
    va_end(cp);
    char *out;
    if (n < kTransactionBufferSize) {
        out = buffer;
        *ownership = -1;
    } else {
        out = static_cast<char *>(std::malloc(n));
        if (!out) {
            va_end(ap);
            *ownership = 0;
            return kFailedTransactionName;
        }
        *ownership = 1;
    }
    zq_utils4c_vsnprintf(out, n, format, ap);
    va_end(ap);
    return out;
}

zq_ThreadSync01_Thread *find_thread(zq_ThreadSync01 *ts, uint64_t id) {
    int slot = 0;
    if (!zq_ThreadSync01_Thread_FindById(ts, id, &slot, nullptr)) return nullptr;
    return ts->Threads[slot];
}
}  // namespace

const char *zq_ThreadSync01_MakeRegistrationName(zq_ThreadSync01 *ts, uint64_t t, uint64_t c, int bSelfCreation,
                                                 const char *info, const char *given, char *buffer, int *own) {
    zq_ThreadSync01_Thread *C = find_thread(ts, c);
    const char *cName = C ? C->sName : nullptr;
    if (t != c) {
        zq_ThreadSync01_Thread *T = find_thread(ts, t);
        if (T)
            return store_transaction(buffer, own, "%s_%s_%s_%s", kReservedRegistr, "ExternalRefer",
                                     cName ? cName : "UnknownAdminThread", T->sName);
        return store_transaction(buffer, own, "%s_%s_%s_%s", kReservedRegistr, "StrangeThread",
                                 cName ? cName : "UnknownAdminThread", given ? given : "");
    }
    if (bSelfCreation)
        return store_transaction(buffer, own, "%s_%s_%s", kReservedRegistr, "SelfCreation_",
                                 info ? info : kNoCreationInfo);
    return store_transaction(buffer, own, "%s_%s_%s", kReservedRegistr, "SelfReference",
                             cName ? cName : (given ? given : ""));
}

const char *zq_ThreadSync01_MakeReleaseName(zq_ThreadSync01 *ts, zq_ThreadSync01_Thread *T, uint64_t c,
                                            int bSelfDestruct, const char *info, char *buffer, int *own) {
    const char *tName = T->sName ? T->sName : "";
    if (bSelfDestruct)
        return store_transaction(buffer, own, "%s_%s_%s_%s", kReservedRelease, "SelfDestruct_",
                                 info ? info : kNoCreationInfo, tName);
    if (T->hThreadId == c) return store_transaction(buffer, own, "%s_%s_%s", kReservedRelease, "SelfReference", tName);
    zq_ThreadSync01_Thread *C = find_thread(ts, c);
    if (C) return store_transaction(buffer, own, "%s_%s_%s_%s", kReservedRelease, "ExternalRefer", C->sName, tName);
    return store_transaction(buffer, own, "%s_%s_%s", kReservedRelease, "StrangeThread", tName);
}

int zq_ThreadSync01_MakeCreationInfo(int bReference, int bIsChild, const char *name, const char *creatorName,
                                     char **result) {
    const char *a = bReference ? "handle" : "nohand";
    const char *b = bIsChild ? "child" : "orphn";
    if (!name) name = "";
    if (!creatorName) creatorName = "";
    size_t n = std::strlen(a) + std::strlen(b) + std::strlen(name) + std::strlen(creatorName) + 4;
    *result = static_cast<char *>(std::malloc(n));
    if (!*result) return 1;
    std::snprintf(*result, n, "%s_%s_%s_%s", a, b, name, creatorName);
    return 0;
}

int zq_ThreadSync01_Thread_WalkTree(zq_ThreadSync01 *ts, zq_ThreadSync01_Thread *node, int depth,
                                    zq_ThreadSync01_TreeVisitor visitor, void *user) {
    if (visitor(ts, node, depth, user)) return 1;
    for (zq_ThreadSync01_Thread *c = node->tFirstChild; c; c = c->tNextSibling)
        if (zq_ThreadSync01_Thread_WalkTree(ts, c, depth + 1, visitor, user)) return 1;
    return 0;
}

// ---------------------------------------------------------------------------
// Tracked sync objects: creation and destruction, one description per kind
// ---------------------------------------------------------------------------
namespace {

struct MutexKind {
    using Rec = zq_ThreadSync01_Mutex;
    static constexpr int kind = zq_TS01_Kind_Mutex;
    static constexpr int code = zq_TS01_Registry_Mutexes;
    static constexpr const char *text = "Mutexes";
    static constexpr bool trackerLock = false;
    static Rec **view(zq_ThreadSync01 *ts) { return ts->Mutexes; }
    static int32_t &count(zq_ThreadSync01 *ts) { return ts->iMutexCount; }
    static zq_I1x1pHashTable *keys(zq_ThreadSync01 *ts) { return ts->idx->mutexKey; }
    static zq_I1xStrHashTable *names(zq_ThreadSync01 *ts) { return ts->idx->mutexName; }
    static uint64_t key(Rec *r) { return reinterpret_cast<uint64_t>(r->hSpMutex); }
    struct Args {};
    static int make(Rec *r, const Args &, zq_SyncPort_ErrorCallback *cb) {
        return zq_SyncPort_Mutex_Create(&r->hSpMutex, cb);
    }
    static void unmake(Rec *r, zq_SyncPort_ErrorCallback *) { zq_SyncPort_Mutex_Destroy(&r->hSpMutex); }
};

struct EventKind {
    using Rec = zq_ThreadSync01_Event;
    static constexpr int kind = zq_TS01_Kind_Event;
    static constexpr int code = zq_TS01_Registry_Events;
    static constexpr const char *text = "Events";
    static constexpr bool trackerLock = true;
    static Rec **view(zq_ThreadSync01 *ts) { return ts->Events; }
    static int32_t &count(zq_ThreadSync01 *ts) { return ts->iEventCount; }
    static zq_I1x1pHashTable *keys(zq_ThreadSync01 *ts) { return ts->idx->eventKey; }
    static zq_I1xStrHashTable *names(zq_ThreadSync01 *ts) { return ts->idx->eventName; }
    static uint64_t key(Rec *r) { return reinterpret_cast<uint64_t>(r->hSpEvent); }
    struct Args {};
    static int make(Rec *r, const Args &, zq_SyncPort_ErrorCallback *cb) {
        return zq_SyncPort_Event_Create(&r->hSpEvent, cb);
    }
    static void unmake(Rec *r, zq_SyncPort_ErrorCallback *cb) { zq_SyncPort_Event_Destroy(&r->hSpEvent, cb); }
};

struct SemaphoreKind {
    using Rec = zq_ThreadSync01_Semaphore;
    static constexpr int kind = zq_TS01_Kind_Semaphore;
    static constexpr int code = zq_TS01_Registry_Semaphores;
    static constexpr const char *text = "Semaphores";
    static constexpr bool trackerLock = true;
    static Rec **view(zq_ThreadSync01 *ts) { return ts->Semaphores; }
    static int32_t &count(zq_ThreadSync01 *ts) { return ts->iSemaphoreCount; }
    static zq_I1x1pHashTable *keys(zq_ThreadSync01 *ts) { return ts->idx->semaphoreKey; }
    static zq_I1xStrHashTable *names(zq_ThreadSync01 *ts) { return ts->idx->semaphoreName; }
    static uint64_t key(Rec *r) { return reinterpret_cast<uint64_t>(r->hSpSemaphore); }
    struct Args {
        int initial = 0, maximum = 0;
    };
    static int make(Rec *r, const Args &a, zq_SyncPort_ErrorCallback *cb) {
        return zq_SyncPort_Semaphore_Create(&r->hSpSemaphore, a.initial, a.maximum, cb);
    }
    static void unmake(Rec *r, zq_SyncPort_ErrorCallback *cb) { zq_SyncPort_Semaphore_Destroy(&r->hSpSemaphore, cb); }
};

// Frees a record's name, primitive, tracker, header lock and the record.
template <class K>
void free_record(zq_ThreadSync01 *ts, typename K::Rec *r) {
    if (r->h.sName) zq_ThreadSync01_ReleaseUniqueName(ts, &r->h.sName);
    std::free(r->h.sName);  // a name that could not be given back
    r->h.sName = nullptr;
    K::unmake(r, &ts->ErrorCallback);
    zq_SyncPort_LatencyTracker_Destroy(&r->h.LatencyTracker);
    zq_SyncPort_Mutex_Destroy(&r->h.hHeaderLock);
    std::free(r);
}

template <class K>
int create_object(zq_ThreadSync01 *ts, typename K::Rec **out, const char *name, const typename K::Args &args,
                  const char *file, int line) {
    using Rec = typename K::Rec;
    trap(ts, "create", +1);
    zq_ThreadSync01_GenericSyncObject gso{};
    bool locked = false;
    zq_ThreadSync01_Mutex *creation = ts->hMutex_CreatDestr_GenericSyncObject;
    if (creation && reinterpret_cast<void *>(out) != &ts->hMutex_CreatDestr_GenericSyncObject) {
        if (zq_ThreadSync01_Mutex_Lock02(creation, 4, &gso, file, line) != 0) {
            trap(ts, "create", -1);
            return 1;
        }
        locked = true;
    }
    reg_lock(ts);
    char *unique = nullptr;
    Rec *r = nullptr;
    int slot = 0;
    bool appended = false;
    auto fail = [&]() {
        if (r) {
            if (!r->h.sName) r->h.sName = unique, unique = nullptr;
            free_record<K>(ts, r);
            K::view(ts)[slot] = nullptr;
        }
        if (unique) zq_ThreadSync01_ReleaseUniqueName(ts, &unique);
        if (appended) --K::count(ts);
        reg_unlock(ts);
        if (locked) zq_ThreadSync01_Mutex_Unlock02(creation, 4, &gso, file, line);
        trap(ts, "create", -1);
        return 1;
    };
    if (zq_ThreadSync01_MakeUniqueName(ts, K::kind, name, &unique) != 0) return fail();
    for (int i = 1; i <= K::count(ts); ++i)
        if (!K::view(ts)[i]) {
            slot = i;
            break;
        }
    if (!slot) {
        slot = K::count(ts) + 1;
        if (ensure_slot(ts, K::code, slot) != 0) return fail();
        ++K::count(ts);
        appended = true;
    }
    r = static_cast<Rec *>(std::calloc(1, sizeof(Rec)));
    if (!r) return fail();
    K::view(ts)[slot] = r;
    r->h.sName = unique;
    unique = nullptr;
    if (K::make(r, args, &ts->ErrorCallback) != 0) return fail();
    if (ts->bUseLatencyTracking && zq_SyncPort_LatencyTracker_Create(&r->h.LatencyTracker, &ts->ErrorCallback) != 0)
        return fail();
    if (zq_SyncPort_Mutex_Create(&r->h.hHeaderLock, &ts->ErrorCallback) != 0) return fail();
    if (K::trackerLock && r->h.LatencyTracker &&
        zq_SyncPort_LatencyTracker_AddLock(r->h.LatencyTracker, nullptr) != 0)
        zq_SyncPort_Report(&ts->ErrorCallback, __LINE__, "zq_SyncPort_Mutex_Create", ENOMEM, "Malloc failure");
    r->h.type = K::kind;
    r->h.iIndex = slot;
    r->h.ts01 = ts;
    // an index entry that cannot be made leaves that index without it
    key_add(K::keys(ts), K::key(r), slot);
    name_add(K::names(ts), r->h.sName, slot);
    gso.sCreateOrDestroy = "Create_";
    gso.sGenericObjectTypeName = K::text;
    gso.sGenericObjectName = dup_text(r->h.sName);
    zq_ThreadSync01_WriteSequenceLine(ts, 0, 1, "#gso GenSyncO%s %s %s %s\n", " ", "Create_", K::text, r->h.sName);
    *out = r;
    reg_unlock(ts);
    if (locked) zq_ThreadSync01_Mutex_Unlock02(creation, 4, &gso, file, line);
    std::free(gso.sGenericObjectName);
    trap(ts, "create", -1);
    return 0;
}

template <class K>
int destroy_object(typename K::Rec **handle, const char *file, int line) {
    if (!handle || !*handle) return 0;
    zq_ThreadSync01 *ts = (*handle)->h.ts01;
    trap(ts, "destroy", +1);
    zq_ThreadSync01_GenericSyncObject gso{};
    bool locked = false;
    zq_ThreadSync01_Mutex *creation = ts->hMutex_CreatDestr_GenericSyncObject;
    if (creation && reinterpret_cast<void *>(handle) != &ts->hMutex_CreatDestr_GenericSyncObject) {
        if (zq_ThreadSync01_Mutex_Lock02(creation, 4, &gso, file, line) != 0) {
            trap(ts, "destroy", -1);
            return 1;
        }
        locked = true;
    }
    int rc = 0;
    reg_lock(ts);
    if (*handle) {
        typename K::Rec *r = *handle;
        gso.sCreateOrDestroy = "Destroy";
        gso.sGenericObjectTypeName = K::text;
        gso.sGenericObjectName = dup_text(r->h.sName);
        zq_ThreadSync01_WriteSequenceLine(ts, 0, 1, "#gso GenSyncO%s %s %s %s\n", " ", "Destroy", K::text,
                                          r->h.sName);
        int bySlotKey = key_remove(K::keys(ts), K::key(r));
        int bySlotName = name_remove(K::names(ts), r->h.sName);
        if (bySlotKey > 0 && bySlotKey == bySlotName) {
            K::view(ts)[bySlotKey] = nullptr;
            free_record<K>(ts, r);
            *handle = nullptr;
        } else {
            // The indexes disagree: the registry is inconsistent and nothing is freed.
            zq_ThreadSync01_Warning(ts, __LINE__, "Inconsistent registry entries for %s '%s'", K::text, r->h.sName);
            rc = 1;
        }
    }
    reg_unlock(ts);
    if (locked) zq_ThreadSync01_Mutex_Unlock02(creation, 4, &gso, file, line);
    std::free(gso.sGenericObjectName);
    trap(ts, "destroy", -1);
    return rc;
}

}  // namespace

int zq_ThreadSync01_Mutex_Create(zq_ThreadSync01 *ts, zq_ThreadSync01_Mutex **out, const char *name, const char *file,
                                 int line) {
    return create_object<MutexKind>(ts, out, name, {}, file, line);
}

int zq_ThreadSync01_Mutex_CreateCounted(zq_ThreadSync01 *ts, zq_ThreadSync01_Mutex **out, const char *name,
                                        const char *file, int line) {
    if (zq_ThreadSync01_Mutex_Create(ts, out, name, file, line) != 0) return 1;
    (*out)->bCounted = 1;
    return 0;
}

int zq_ThreadSync01_Mutex_Destroy(zq_ThreadSync01_Mutex **handle, const char *file, int line) {
    return destroy_object<MutexKind>(handle, file, line);
}

int zq_ThreadSync01_Event_Create(zq_ThreadSync01 *ts, zq_ThreadSync01_Event **out, const char *name, const char *file,
                                 int line) {
    return create_object<EventKind>(ts, out, name, {}, file, line);
}

int zq_ThreadSync01_Event_Destroy(zq_ThreadSync01_Event **handle, const char *file, int line) {
    return destroy_object<EventKind>(handle, file, line);
}

int zq_ThreadSync01_Semaphore_Create(zq_ThreadSync01 *ts, zq_ThreadSync01_Semaphore **out, const char *name,
                                     int iInitialCount, int iMaxCount, const char *file, int line) {
    SemaphoreKind::Args a;
    a.initial = iInitialCount;
    a.maximum = iMaxCount;
    return create_object<SemaphoreKind>(ts, out, name, a, file, line);
}

int zq_ThreadSync01_Semaphore_Destroy(zq_ThreadSync01_Semaphore **handle, const char *file, int line) {
    return destroy_object<SemaphoreKind>(handle, file, line);
}

// ---------------------------------------------------------------------------
// Tracked mutex locking
// ---------------------------------------------------------------------------
namespace {
// Lock with the hook, tracker and trap (every case but the plain Normal one).
int lock_slow(zq_ThreadSync01_Mutex *m, int callKind, const char *file, int line) {
    zq_ThreadSync01 *ts = m->h.ts01;
    trap(ts, "Mutex_Lock", +1);
    uint64_t start = m->h.LatencyTracker ? latency_clock() : 0;
    int done = 0;
    if (ts->iRunningMode_Current != 0 && access_hook(ts, callKind, m, &done) != 0) {
        if (m->h.LatencyTracker) account(m->h.LatencyTracker, start, false);
        trap(ts, "Mutex_Lock", -1);
        return 1;
    }
    if (!done) {
        zq_SyncPort_Mutex_Lock(m->hSpMutex, nullptr);
        if (m->bCounted && ++m->iLockDepth == 1) {
            m->tHolderThread = nullptr;
            m->sLockFile = file;
            m->iLockLine = line;
        }
    }
    if (m->h.LatencyTracker) account(m->h.LatencyTracker, start, true);
    trap(ts, "Mutex_Lock", -1);
    return 0;
}

void unlock_bookkeeping(zq_ThreadSync01_Mutex *m) {
    if (!m->bCounted || m->iLockDepth == 0 || --m->iLockDepth == 0) m->tHolderThread = nullptr;
}
}  // namespace

int zq_ThreadSync01_Mutex_Lock01(zq_ThreadSync01_Mutex *m, const char *file, int line) {
    zq_ThreadSync01 *ts = m->h.ts01;
    if (__builtin_expect((ts->iRunningMode_Current | ts->bCheckHeapInRoutineTraps) != 0 || m->h.LatencyTracker, 0))
        return lock_slow(m, 1, file, line);
    zq_SyncPort_Mutex_Lock(m->hSpMutex, nullptr);
    if (m->bCounted && ++m->iLockDepth == 1) {
        m->tHolderThread = nullptr;
        m->sLockFile = file;
        m->iLockLine = line;
    }
    return 0;
}

int zq_ThreadSync01_Mutex_Unlock(zq_ThreadSync01_Mutex *m, const char *, int) {
    zq_ThreadSync01 *ts = m->h.ts01;
    if (__builtin_expect((ts->iRunningMode_Current | ts->bCheckHeapInRoutineTraps) != 0, 0)) {
        trap(ts, "Mutex_Unlock", +1);
        int done = 0;
        if (ts->iRunningMode_Current != 0 && access_hook(ts, 2, m, &done) != 0) {
            trap(ts, "Mutex_Unlock", -1);
            return 1;
        }
        if (!done) {
            unlock_bookkeeping(m);
            zq_SyncPort_Mutex_Unlock(m->hSpMutex, nullptr);
        }
        trap(ts, "Mutex_Unlock", -1);
        return 0;
    }
    unlock_bookkeeping(m);
    zq_SyncPort_Mutex_Unlock(m->hSpMutex, nullptr);
    return 0;
}

int zq_ThreadSync01_Mutex_Lock02(zq_ThreadSync01_Mutex *m, int detailKind, void *detail, const char *file, int line) {
    if ((detailKind == 1 || detailKind == 2) && detail) {
        auto *info = static_cast<zq_ThreadSync01_RegistrationInfo *>(detail);
        if (info->tTemporaryThread) std::memset(info->tTemporaryThread, 0, sizeof(zq_ThreadSync01_Thread));
    }
    return lock_slow(m, 3, file, line);
}

int zq_ThreadSync01_Mutex_Unlock02(zq_ThreadSync01_Mutex *m, int, void *, const char *, int) {
    zq_ThreadSync01 *ts = m->h.ts01;
    trap(ts, "Mutex_Unlock02", +1);
    int done = 0;
    if (ts->iRunningMode_Current != 0 && access_hook(ts, 4, m, &done) != 0) {
        trap(ts, "Mutex_Unlock02", -1);
        return 1;
    }
    if (!done) {
        unlock_bookkeeping(m);
        zq_SyncPort_Mutex_Unlock(m->hSpMutex, nullptr);
    }
    trap(ts, "Mutex_Unlock02", -1);
    return 0;
}

int zq_ThreadSync01_Mutex_GetOwnerThreadId(zq_ThreadSync01_Mutex *m, uint64_t *id) {
    if (!id) return 0;
    RegistryLock g(m->h.ts01);
    *id = zq_SyncPort_Mutex_OwnerId(m->hSpMutex);
    return 0;
}

int zq_ThreadSync01_Mutex_CheckOwnedByCurrentThread(zq_ThreadSync01_Mutex *m) {
    uint64_t holder = 0;
    zq_ThreadSync01_Mutex_GetOwnerThreadId(m, &holder);
    uint64_t me = self_id();
    if (me == 0) return 1;
    return holder == me ? 0 : 1;
}

int zq_ThreadSync01_Mutex_GetLockDepth(zq_ThreadSync01_Mutex *m, int32_t *depth) {
    if (!depth) return 0;
    RegistryLock g(m->h.ts01);
    *depth = static_cast<int32_t>(m->iLockDepth & 0xFFFFFFFFu);
    return zq_SyncPort_Mutex_OwnerId(m->hSpMutex) == self_id() ? 0 : 1;
}

// ---------------------------------------------------------------------------
// Tracked events and semaphores
// ---------------------------------------------------------------------------
namespace {
template <class Op>
int simple_op(zq_ThreadSync01 *ts, int callKind, void *object, Op op) {
    trap(ts, "sync_op", +1);
    int done = 0;
    int rc = 0;
    if (ts->iRunningMode_Current != 0 && access_hook(ts, callKind, object, &done) != 0)
        rc = 1;
    else if (!done)
        rc = op() != 0;
    trap(ts, "sync_op", -1);
    return rc;
}

template <class Op>
int wait_op(zq_ThreadSync01_GenericSyncObjectHeader *h, int callKind, int *flag, Op op) {
    zq_ThreadSync01 *ts = h->ts01;
    trap(ts, "wait_op", +1);
    uint64_t start = h->LatencyTracker ? latency_clock() : 0;
    int done = 0;
    int rc = 0;
    if (ts->iRunningMode_Current != 0 && access_hook(ts, callKind, h, &done) != 0)
        rc = 1;
    else if (!done)
        rc = op() != 0;
    if (h->LatencyTracker) account(h->LatencyTracker, start, rc == 0);
    if (rc && flag) *flag = 0;
    trap(ts, "wait_op", -1);
    return rc;
}
}  // namespace

int zq_ThreadSync01_Event_Set(zq_ThreadSync01_Event *e, const char *, int) {
    return simple_op(e->h.ts01, 7, e, [e] { return zq_SyncPort_Event_Set(e->hSpEvent, &e->h.ts01->ErrorCallback); });
}

int zq_ThreadSync01_Event_Reset(zq_ThreadSync01_Event *e, const char *, int) {
    return simple_op(e->h.ts01, 6, e,
                     [e] { return zq_SyncPort_Event_Reset(e->hSpEvent, &e->h.ts01->ErrorCallback); });
}

int zq_ThreadSync01_Event_Wait(zq_ThreadSync01_Event *e, int ms, int *flag, const char *, int) {
    return wait_op(&e->h, 5, flag,
                   [&] { return zq_SyncPort_Event_Wait(e->hSpEvent, ms, flag, &e->h.ts01->ErrorCallback); });
}

int zq_ThreadSync01_Semaphore_Wait(zq_ThreadSync01_Semaphore *s, int ms, int *flag, const char *, int) {
    return wait_op(&s->h, 8, flag,
                   [&] { return zq_SyncPort_Semaphore_Wait(s->hSpSemaphore, ms, flag, &s->h.ts01->ErrorCallback); });
}

int zq_ThreadSync01_Semaphore_ChangeCount(zq_ThreadSync01_Semaphore *s, int iDelta, int *prev, const char *, int) {
    return simple_op(s->h.ts01, 9, s, [&] {
        return zq_SyncPort_Semaphore_ChangeCount(s->hSpSemaphore, iDelta, prev, &s->h.ts01->ErrorCallback);
    });
}

// ---------------------------------------------------------------------------
// Object creation and teardown
// ---------------------------------------------------------------------------
namespace {
void init_pseudo(zq_ThreadSync01 *ts, zq_ThreadSync01_GenericSyncObjectHeader *h, int type, const char *name,
                 bool *ok) {
    h->type = type;
    h->sName = const_cast<char *>(name);
    h->ts01 = ts;
    if (ts->bUseLatencyTracking && !h->LatencyTracker &&
        zq_SyncPort_LatencyTracker_Create(&h->LatencyTracker, &ts->ErrorCallback) != 0)
        *ok = false;
    if (!h->hHeaderLock && zq_SyncPort_Mutex_Create(&h->hHeaderLock, nullptr) != 0) {
        zq_SyncPort_Report(&ts->ErrorCallback, __LINE__, "zq_SyncPort_Mutex_Create", ENOMEM, "Malloc failure");
        *ok = false;
    }
}
}  // namespace

int zq_ThreadSync01_Create(zq_ThreadSync01 *ts) {
    if (zq_SyncPort_Global_Init() != 0) return 1;
    for (int c : kAllRegistries)
        if (zq_ThreadSync01_ReserveSlots(ts, 1, c, 1) != 0) return 1;
    ts->idx = static_cast<zq_ThreadSync01_Indexes *>(std::calloc(1, sizeof(zq_ThreadSync01_Indexes)));
    if (!ts->idx) return 1;
    for (auto **t : {&ts->idx->threadId, &ts->idx->mutexKey, &ts->idx->eventKey, &ts->idx->semaphoreKey})
        if (zq_I1x1pHashTable_Create(t) != 0) return 1;
    for (auto **t : {&ts->idx->threadName, &ts->idx->mutexName, &ts->idx->eventName, &ts->idx->semaphoreName,
                     &ts->idx->uniqueName})
        if (zq_I1xStrHashTable_Create(t) != 0) return 1;
    ts->ErrorCallback.pfnOnError = zq_ThreadSync01_OnError;
    ts->ErrorCallback.pUser = ts;
    zq_SyncPort_ErrorCallback *cb = &ts->ErrorCallback;
    zq_SyncPort_Mutex *mutexes[] = {&ts->hRegistryMutex, &ts->hPlaybackMutex, &ts->hRunningModeMutex,
                                    &ts->hHangDetectionMutex};
    for (auto *m : mutexes)
        if (!*m && zq_SyncPort_Mutex_Create(m, cb) != 0) return 1;
    zq_SyncPort_Event *events[] = {&ts->hHangDetectionStartedEvent, &ts->hHangDetectionEndedEvent,
                                   &ts->hPlaybackAreaEmptyEvent};
    for (auto *e : events)
        if (!*e && zq_SyncPort_Event_Create(e, cb) != 0) return 1;
    bool ok = true;
    init_pseudo(ts, &ts->GsoThreadsWaitForMultiple, zq_TS01_Kind_Threads_WaitForMultiple, "Threads_WaitForMultiple",
                &ok);
    init_pseudo(ts, &ts->GsoThreadCreate, zq_TS01_Kind_Thread_Create, "Thread_Create", &ok);
    if (!ok) return 1;
    const char *here = __FILE__;
    if (zq_ThreadSync01_Mutex_Create(ts, &ts->hMutex_CreatDestr_GenericSyncObject,
                                     "Ts01Mutex_CreatDestr_GenericSyncObject", here, __LINE__) != 0 ||
        zq_ThreadSync01_Mutex_Create(ts, &ts->hMutex_iUniformRandomSeed, "Ts01Mutex_iUniformRandomSeed", here,
                                     __LINE__) != 0 ||
        zq_ThreadSync01_Mutex_Create(ts, &ts->hMutex_LogMemoryState, "Ts01Mutex_LogMemoryState", here, __LINE__) !=
            0 ||
        zq_ThreadSync01_Mutex_Create(ts, &ts->hMutex_CreatDestr_Thread, "Ts01Mutex_CreatDestr_Thread", here,
                                     __LINE__) != 0)
        return 1;
    if (zq_ThreadSync01_Gca_Create(&ts->gca, ts) != 0) return 1;
    zq_SyncPort_Event_Set(ts->hPlaybackAreaEmptyEvent, cb);
    ts->bCreationComplete = 1;
    return 0;
}

void zq_ThreadSync01_destroy_misc_resources(zq_ThreadSync01 *ts) {
    if (!ts) return;
    trap(ts, "destroy_misc_resources", +1);
    ts->bIsBeingDestroyed = 1;
    const char *here = __FILE__;
    if (ts->hRunningModeMutex && ts->hPlaybackMutex && ts->hRegistryMutex)
        zq_ThreadSync01_SetRunningMode(ts, 0, nullptr, 0, nullptr);
    if (ts->bCreationComplete) zq_SyncPort_Event_Wait(ts->hPlaybackAreaEmptyEvent, -1, nullptr, &ts->ErrorCallback);
    if (ts->hHangDetectionMutex && ts->hRegistryMutex) zq_ThreadSync01_HangDetection_Stop(ts, 1);
    if (ts->bCreationComplete) {
        int sig = 0;
        zq_ThreadSync01_Thread_WaitForMultiple3(ts, -1, nullptr, 1, nullptr, -1, &sig, nullptr, here, __LINE__);
        RegistryLock g(ts);
        for (int i = 1; i <= ts->iThreadCount; ++i) {
            zq_ThreadSync01_Thread *t = ts->Threads[i];
            if (t && !t->bClosed && t->bAutoRegistered) zq_ThreadSync01_Thread_Deregister(ts, t, 0, 0, 2);
        }
    }
    zq_ThreadSync01_DestroyControls(&ts->gca);
    zq_ThreadSync01_Mutex_Destroy(&ts->hMutex_CreatDestr_GenericSyncObject, here, __LINE__);
    zq_ThreadSync01_Mutex_Destroy(&ts->hMutex_iUniformRandomSeed, here, __LINE__);
    zq_ThreadSync01_Mutex_Destroy(&ts->hMutex_LogMemoryState, here, __LINE__);
    zq_ThreadSync01_Mutex_Destroy(&ts->hMutex_CreatDestr_Thread, here, __LINE__);
    if (ts->idx) {
        for (int i = 1; i <= ts->iMutexCount; ++i)
            if (ts->Mutexes[i]) free_record<MutexKind>(ts, ts->Mutexes[i]), ts->Mutexes[i] = nullptr;
        for (int i = 1; i <= ts->iEventCount; ++i)
            if (ts->Events[i]) free_record<EventKind>(ts, ts->Events[i]), ts->Events[i] = nullptr;
        for (int i = 1; i <= ts->iSemaphoreCount; ++i)
            if (ts->Semaphores[i]) free_record<SemaphoreKind>(ts, ts->Semaphores[i]), ts->Semaphores[i] = nullptr;
        for (int i = 1; i <= ts->iThreadCount; ++i) {
            zq_ThreadSync01_Thread *t = ts->Threads[i];
            if (!t) continue;
            zq_SyncPort_Thread_CloseHandle(&t->hThread, &ts->ErrorCallback);
            zq_SyncPort_Event_Destroy(&t->tWaitEvent, &ts->ErrorCallback);
            if (t->sName) zq_ThreadSync01_ReleaseUniqueName(ts, &t->sName);
            std::free(t->sName);
            std::free(t);
            ts->Threads[i] = nullptr;
        }
        for (int i = 1; i <= ts->iUniqueNames_LastUsedIndex; ++i) {
            std::free(ts->UniqueNames[i].sBaseName);
            zq_I1HashSet_Destroy(&ts->UniqueNames[i].tNumbers);
            ts->UniqueNames[i] = zq_ThreadSync01_UniqueName{};
        }
    }
    if (ts->fpRecord) std::fclose(ts->fpRecord), ts->fpRecord = nullptr;
    if (ts->fpPlayback) std::fclose(ts->fpPlayback), ts->fpPlayback = nullptr;
    if (ts->fpDebugLog) std::fclose(ts->fpDebugLog), ts->fpDebugLog = nullptr;
    zq_SyncPort_Mutex_Destroy(&ts->hRegistryMutex);
    zq_SyncPort_Mutex_Destroy(&ts->hPlaybackMutex);
    zq_SyncPort_Mutex_Destroy(&ts->hRunningModeMutex);
    zq_SyncPort_Mutex_Destroy(&ts->hHangDetectionMutex);
    zq_SyncPort_Event_Destroy(&ts->hHangDetectionStartedEvent, nullptr);
    zq_SyncPort_Event_Destroy(&ts->hHangDetectionEndedEvent, nullptr);
    zq_SyncPort_Event_Destroy(&ts->hPlaybackAreaEmptyEvent, nullptr);
    for (auto *h : {&ts->GsoThreadsWaitForMultiple, &ts->GsoThreadCreate}) {
        zq_SyncPort_LatencyTracker_Destroy(&h->LatencyTracker);
        zq_SyncPort_Mutex_Destroy(&h->hHeaderLock);
    }
    if (ts->idx) {
        for (auto **t : {&ts->idx->threadId, &ts->idx->mutexKey, &ts->idx->eventKey, &ts->idx->semaphoreKey})
            zq_I1x1pHashTable_Destroy(t);
        for (auto **t : {&ts->idx->threadName, &ts->idx->mutexName, &ts->idx->eventName, &ts->idx->semaphoreName,
                         &ts->idx->uniqueName})
            zq_I1xStrHashTable_Destroy(t);
        std::free(ts->idx);
        ts->idx = nullptr;
    }
    zq_ThreadSync01_ReserveSlots(ts, 0, 0, 1);
    zq_SyncPort_Global_Free();
    trap(ts, "destroy_misc_resources", -1);
}

int zq_ThreadSync01_New(zq_ThreadSync01 **out) {
    *out = static_cast<zq_ThreadSync01 *>(std::calloc(1, sizeof(zq_ThreadSync01)));
    if (!*out) return 1;
    if (zq_ThreadSync01_Create(*out) != 0) {
        zq_ThreadSync01_destroy_misc_resources(*out);
        std::free(*out);
        *out = nullptr;
        return 1;
    }
    return 0;
}

void zq_ThreadSync01_Delete(zq_ThreadSync01 **ts) {
    if (!ts || !*ts) return;
    zq_ThreadSync01_destroy_misc_resources(*ts);
    std::free(*ts);
    *ts = nullptr;
}

// ---------------------------------------------------------------------------
// Tracked threads: lookup, registration, references, deregistration
// ---------------------------------------------------------------------------
int zq_ThreadSync01_Thread_FindById(zq_ThreadSync01 *ts, uint64_t id, int *slot, void **entry) {
    zq_I1x1pHashTable_Elem *e = nullptr;
    int s = key_find(ts->idx->threadId, id, &e);
    if (slot) *slot = s;
    if (entry) *entry = s ? e : nullptr;
    return s ? 1 : 0;
}

namespace {

void append_child(zq_ThreadSync01_Thread *parent, zq_ThreadSync01_Thread *c) {
    c->tParent = parent;
    c->hParentThreadId = parent->hThreadId;
    c->tNextSibling = nullptr;
    if (!parent->tFirstChild) {
        parent->tFirstChild = c;
        c->tPrevSibling = nullptr;
        return;
    }
    zq_ThreadSync01_Thread *last = parent->tFirstChild;
    while (last->tNextSibling) last = last->tNextSibling;
    last->tNextSibling = c;
    c->tPrevSibling = last;
}

// Appends the chain starting at `first` (linked by next siblings) to x's children.
void adopt_chain(zq_ThreadSync01_Thread *x, zq_ThreadSync01_Thread *first) {
    for (zq_ThreadSync01_Thread *c = first; c;) {
        zq_ThreadSync01_Thread *next = c->tNextSibling;
        append_child(x, c);
        c = next;
    }
}

zq_ThreadSync01_Thread *root_of(zq_ThreadSync01_Thread *t) {
    while (t->tParent) t = t->tParent;
    return t;
}

}  // namespace

int zq_ThreadSync01_Thread_RegisterRecord(zq_ThreadSync01 *ts, zq_ThreadSync01_Thread **ref, int bSelfCreation,
                                          int bCounted, int bAutoRegistered, uint64_t id, uint64_t parentId,
                                          const char *name, zq_SyncPort_Thread handle, int *slotOut) {
    int slot = 0;
    int reused = 0;
    if (zq_ThreadSync01_Thread_FindById(ts, id, &slot, nullptr)) {
        zq_ThreadSync01_Thread *r = ts->Threads[slot];
        if (!r->bAutoRegistered) {
            if (ref) *ref = r;
            if (slotOut) *slotOut = slot;
            return 0;
        }
        zq_ThreadSync01_Thread_Deregister(ts, r, 0, 0, 1);
        if (r->bClosed) reused = slot;
    }
    char *unique = nullptr;
    bool appended = false;
    int taken = 0;
    bool ownHandle = false;  // a handle duplicated here (a caller's handle stays the caller's on failure)
    bool keyed = false;      // the id index holds the record
    auto fail = [&]() {
        if (ownHandle) zq_SyncPort_Thread_CloseHandle(&handle, &ts->ErrorCallback);
        if (unique) zq_ThreadSync01_ReleaseUniqueName(ts, &unique);
        if (keyed) key_remove(ts->idx->threadId, id);
        if (taken && ts->Threads[taken]) {
            zq_ThreadSync01_Thread *t = ts->Threads[taken];
            // A failed registration gives its unique name back; its wait
            // event stays with the slot for the next registration.
            if (t->sName) zq_ThreadSync01_ReleaseUniqueName(ts, &t->sName);
            t->bClosed = 1;
            if (appended && t->tWaitEvent) zq_SyncPort_Event_Destroy(&t->tWaitEvent, &ts->ErrorCallback);
        }
        if (appended) {
            std::free(ts->Threads[taken]);
            ts->Threads[taken] = nullptr;
            --ts->iThreadCount;
        }
        return 1;
    };
    if (!handle && id == self_id()) {
        if (zq_SyncPort_Thread_CreateCurrentThreadHandle(&handle, &ts->ErrorCallback) != 0) return fail();
        ownHandle = true;
    }
    if (zq_ThreadSync01_MakeUniqueName(ts, zq_TS01_Kind_Thread, name, &unique) != 0) return fail();
    if (reused) {
        taken = reused;
    } else {
        for (int i = 1; i <= ts->iThreadCount; ++i)
            if (ts->Threads[i] && ts->Threads[i]->bClosed) {
                taken = i;
                break;
            }
        if (!taken) {
            taken = ts->iThreadCount + 1;
            if (ensure_slot(ts, zq_TS01_Registry_Threads, taken) != 0) return fail();
            ts->Threads[taken] = static_cast<zq_ThreadSync01_Thread *>(std::calloc(1, sizeof(zq_ThreadSync01_Thread)));
            if (!ts->Threads[taken]) {
                taken = 0;
                return fail();
            }
            ++ts->iThreadCount;
            appended = true;
        }
    }
    zq_ThreadSync01_Thread *t = ts->Threads[taken];
    zq_SyncPort_Event keepEvent = t->tWaitEvent;
    std::memset(t, 0, sizeof *t);
    t->tWaitEvent = keepEvent;
    t->iIndex = taken;
    t->hThreadId = id;
    t->bInCreation = bSelfCreation;
    t->ts01 = ts;
    if (t->tWaitEvent)
        zq_SyncPort_Event_Reset(t->tWaitEvent, &ts->ErrorCallback);
    else if (zq_SyncPort_Event_Create(&t->tWaitEvent, &ts->ErrorCallback) != 0)
        return fail();
    t->sName = unique;
    unique = nullptr;
    if (key_add(ts->idx->threadId, id, taken) != 0) return fail();
    keyed = true;
    if (name_add(ts->idx->threadName, t->sName, taken) != 0) return fail();
    int ps = 0;
    if (parentId && zq_ThreadSync01_Thread_FindById(ts, parentId, &ps, nullptr)) append_child(ts->Threads[ps], t);
    t->iSerial = ++ts->iRegistrationCounter;
    t->hThread = handle;
    if (bSelfCreation) t->bSelfReference = 1;
    if (bCounted) t->iReferenceCount = 1;
    if (bAutoRegistered) t->bAutoRegistered = 1;
    if (ref) *ref = t;
    if (slotOut) *slotOut = taken;
    return 0;
}

int zq_ThreadSync01_Thread_Register(zq_ThreadSync01 *ts, zq_ThreadSync01_Thread **ref, int bSelfCreation,
                                    int bCounted, uint64_t id, uint64_t parentId, const char *name,
                                    zq_SyncPort_Thread handle, const char *creationInfo, int relatedSlot, int *slot,
                                    int bExisting, int bAutoRegistered, const char *file, int line) {
    zq_ThreadSync01_Thread *local = nullptr;
    if (!ref) ref = &local;
    zq_ThreadSync01_RegistrationInfo info{};
    zq_ThreadSync01_Thread scratch;
    info.tTemporaryThread = &scratch;
    if (!bExisting) *ref = nullptr;
    char buffer[kTransactionBufferSize];
    int own = -1;
    info.sTransactionName =
        zq_ThreadSync01_MakeRegistrationName(ts, id, self_id(), bSelfCreation, creationInfo, name, buffer, &own);
    auto free_name = [&] {
        if (own == 1) std::free(const_cast<char *>(info.sTransactionName));
    };
    reg_unlock(ts);
    zq_ThreadSync01_Mutex_Lock02(ts->hMutex_CreatDestr_Thread, 1, &info, file, line);
    reg_lock(ts);
    if (bExisting) {
        ++(*ref)->iReferenceCount;
    } else if (zq_ThreadSync01_Thread_RegisterRecord(ts, ref, bSelfCreation, bCounted, bAutoRegistered, id, parentId,
                                                     name, handle, slot) != 0) {
        reg_unlock(ts);
        zq_ThreadSync01_Mutex_Unlock02(ts->hMutex_CreatDestr_Thread, 1, &info, file, line);
        free_name();
        reg_lock(ts);
        return 1;
    }
    const char *related =
        relatedSlot > 0 && ts->Threads[relatedSlot] && ts->Threads[relatedSlot]->sName ? ts->Threads[relatedSlot]->sName
                                                                                        : "Unknown";
    info.iReferenceCount = (*ref)->iReferenceCount;
    info.sName = (*ref)->sName;
    info.sRelatedName = related;
    zq_ThreadSync01_WriteSequenceLine(ts, 0, 1, "#tcd Register%c %3i %s %s\n", bExisting ? '+' : '0',
                                      (*ref)->iReferenceCount, (*ref)->sName, related);
    reg_unlock(ts);
    zq_ThreadSync01_Mutex_Unlock02(ts->hMutex_CreatDestr_Thread, 1, &info, file, line);
    free_name();
    reg_lock(ts);
    return 0;
}

int zq_ThreadSync01_Thread_Deregister(zq_ThreadSync01 *ts, zq_ThreadSync01_Thread *t, int, int, int force) {
    trap(ts, "Thread_Deregister", +1);
    if (t->iReferenceCount > 0 || t->bSelfReference > 0 || (t->bAutoRegistered && force == 0)) {
        zq_ThreadSync01_WriteSequenceLine(ts, 0, 1, "#tcd Deregister %3i %3i %s %s\n", t->iReferenceCount,
                                          t->bSelfReference, t->sName ? t->sName : "",
                                          t->tParent && t->tParent->sName ? t->tParent->sName : "NoParent");
        trap(ts, "Thread_Deregister", -1);
        return 0;
    }
    zq_ThreadSync01_WriteSequenceLine(ts, 0, 1, "#tcd Deregister Final   %s\n", t->sName ? t->sName : "");
    if (ts->Dls_CloseThread)
        zq_ThreadSync01_DebugLogPrint(ts, "Dls_CloseThread : %8d %08x %08x %s", t->iIndex,
                                      static_cast<unsigned>(reinterpret_cast<uintptr_t>(t)),
                                      static_cast<unsigned>(t->hThreadId), t->sName ? t->sName : "");
    if (key_find(ts->idx->threadId, t->hThreadId) == t->iIndex) key_remove(ts->idx->threadId, t->hThreadId);
    if (t->sName && name_find(ts->idx->threadName, t->sName) == t->iIndex) name_remove(ts->idx->threadName, t->sName);
    t->bClosed = 1;
    t->pCurrentAccess = nullptr;
    t->sCurrentAccessFile = nullptr;
    t->iCurrentAccessLine = 0;
    t->pWaitedObject = nullptr;
    zq_SyncPort_Thread_CloseHandle(&t->hThread, &ts->ErrorCallback);
    if (t->sName) zq_ThreadSync01_ReleaseUniqueName(ts, &t->sName);
    t->bWaiting = 0;
    t->iPlayback1 = t->iPlayback2 = t->iPlayback3 = 0;
    // hand the children over
    zq_ThreadSync01_Thread *P = t->tParent, *V = t->tPrevSibling, *N = t->tNextSibling, *C = t->tFirstChild;
    zq_ThreadSync01_Thread *newRoot = nullptr;
    if (V) {
        V->tNextSibling = N;
        if (N) N->tPrevSibling = V;
        adopt_chain(V, C);
    } else if (N) {
        N->tPrevSibling = nullptr;
        if (P) P->tFirstChild = N;
        adopt_chain(N, C);
    } else if (P) {
        P->tFirstChild = nullptr;
        adopt_chain(P, C);
    } else if (C) {
        zq_ThreadSync01_Thread *rest = C->tNextSibling;
        C->tParent = nullptr;
        C->hParentThreadId = 0;
        C->tNextSibling = nullptr;
        C->tPrevSibling = nullptr;
        if (rest) rest->tPrevSibling = nullptr;
        adopt_chain(C, rest);
        newRoot = C;
    }
    t->hParentThreadId = 0;
    t->tParent = t->tFirstChild = t->tNextSibling = t->tPrevSibling = nullptr;
    if (newRoot && newRoot->iReferenceCount <= 0 && newRoot->bSelfReference <= 0)
        zq_ThreadSync01_Thread_Deregister(ts, newRoot, 0, 0, 0);
    trap(ts, "Thread_Deregister", -1);
    return 0;
}

int zq_ThreadSync01_Thread_DropReference(zq_ThreadSync01 *ts, int slot, const char *creationInfo, int bSelfDestruct,
                                         int *bObjectGone, const char *file, int line) {
    zq_ThreadSync01_Thread *t = ts->Threads[slot];
    zq_ThreadSync01_RegistrationInfo info{};
    zq_ThreadSync01_Thread scratch;
    info.tTemporaryThread = &scratch;
    char buffer[kTransactionBufferSize];
    int own = -1;
    info.sTransactionName =
        zq_ThreadSync01_MakeReleaseName(ts, t, self_id(), bSelfDestruct, creationInfo, buffer, &own);
    reg_unlock(ts);
    zq_ThreadSync01_Mutex_Lock02(ts->hMutex_CreatDestr_Thread, 2, &info, file, line);
    reg_lock(ts);
    if (bSelfDestruct)
        t->bSelfReference = 0;
    else if (t->iReferenceCount > 0)
        --t->iReferenceCount;
    zq_ThreadSync01_Thread_Deregister(ts, t, 0, 0, 0);
    reg_unlock(ts);
    zq_ThreadSync01_Mutex_Unlock02(ts->hMutex_CreatDestr_Thread, 2, &info, file, line);
    if (own == 1) std::free(const_cast<char *>(info.sTransactionName));
    if (info.bObjectGone) {
        if (bObjectGone) *bObjectGone = 1;
        return 0;
    }
    if (bObjectGone) *bObjectGone = 0;
    reg_lock(ts);
    return 0;
}

int zq_ThreadSync01_Thread_Reference_Get(zq_ThreadSync01 *ts, zq_ThreadSync01_Thread **ref, uint64_t id,
                                         const char *name, int32_t *previousCount, const char *file, int line) {
    trap(ts, "Thread_Reference_Get", +1);
    if (previousCount) *previousCount = -1;
    int rc = 1;
    reg_lock(ts);
    if (id == 0) id = self_id();
    if (id != 0) {
        int slot = 0;
        if (zq_ThreadSync01_Thread_FindById(ts, id, &slot, nullptr)) {
            zq_ThreadSync01_Thread *t = ts->Threads[slot];
            *ref = t;
            rc = zq_ThreadSync01_Thread_Register(ts, ref, 0, 0, id, 0, t->sName, nullptr, nullptr, 0, nullptr, 1, 0,
                                                 file, line);
        } else {
            char local[kTransactionBufferSize];
            const char *base = base_or_default(name, zq_TS01_Kind_Thread);
            size_t n = std::strlen(base) + 1;
            char *copy = refused(base, zq_TS01_Kind_Thread)
                             ? nullptr
                             : zq_ThreadSync01_NormaliseName(base, zq_TS01_Kind_Thread, 0,
                                                             n <= sizeof local ? local : nullptr);
            if (copy) {
                rc = zq_ThreadSync01_Thread_Register(ts, ref, 0, 1, id, 0, copy, nullptr, nullptr, 0, nullptr, 0, 0,
                                                     file, line);
                if (copy != local) std::free(copy);
            }
        }
        if (rc == 0 && previousCount) *previousCount = (*ref)->iReferenceCount - 1;
    }
    if (rc != 0) *ref = nullptr;
    reg_unlock(ts);
    trap(ts, "Thread_Reference_Get", -1);
    return rc;
}

int zq_ThreadSync01_Thread_Reference_Release(zq_ThreadSync01_Thread **ref, const char *file, int line) {
    if (!ref || !*ref) return 0;
    zq_ThreadSync01 *ts = (*ref)->ts01;
    trap(ts, "Thread_Reference_Release", +1);
    reg_lock(ts);
    int gone = 0;
    zq_ThreadSync01_Thread_DropReference(ts, (*ref)->iIndex, nullptr, 0, &gone, file, line);
    if (!gone) reg_unlock(ts);
    *ref = nullptr;
    trap(ts, "Thread_Reference_Release", -1);
    return 0;
}

// ---------------------------------------------------------------------------
// Thread queries
// ---------------------------------------------------------------------------
const char *zq_ThreadSync01_Thread_GetName(zq_ThreadSync01 *ts, char *buffer, int size, int64_t *length) {
    RegistryLock g(ts);
    zq_ThreadSync01_Thread *t = find_thread(ts, self_id());
    if (!t) return nullptr;
    int64_t len = static_cast<int64_t>(std::strlen(t->sName)) + 1;
    if (length) *length = len;
    if (size >= len) {
        std::memcpy(buffer, t->sName, len);
    } else if (size >= 1) {
        std::memcpy(buffer, t->sName, size - 1);
        buffer[size - 1] = 0;
    }
    return buffer;
}

int zq_ThreadSync01_Thread_AssertCurrentThreadIsOnlyRemainingThread(zq_ThreadSync01 *ts) {
    RegistryLock g(ts);
    int slot = 0;
    if (!zq_ThreadSync01_Thread_FindById(ts, self_id(), &slot, nullptr)) return 1;
    for (int i = 1; i <= ts->iThreadCount; ++i)
        if (i != slot && ts->Threads[i] && !ts->Threads[i]->bClosed) return 1;
    return 0;
}

int zq_ThreadSync01_Thread_GetUserTime(zq_ThreadSync01 *ts, zq_ThreadSync01_Thread *ref, double *seconds) {
    RegistryLock g(ts);
    *seconds = 0.0;
    if (!ref) {
        ref = find_thread(ts, self_id());
        if (!ref) return 1;
    }
    uint64_t user = 0, kernel = 0;
    if (ref->hThread && zq_SyncPort_Thread_GetTimes(ref->hThread, &user, &kernel) == 0) {
        uint32_t high = static_cast<uint32_t>(user >> 32), low = static_cast<uint32_t>(user);
        *seconds = (high * 42950.0 + low / 100000.0) / 100.0;
    }
    return 0;
}

namespace {
struct FindVisitor {
    zq_ThreadSync01_Thread *target;
};
int is_target(zq_ThreadSync01 *, zq_ThreadSync01_Thread *node, int, void *user) {
    return node == static_cast<FindVisitor *>(user)->target;
}
bool is_ancestor(zq_ThreadSync01_Thread *a, zq_ThreadSync01_Thread *b) {
    for (zq_ThreadSync01_Thread *p = b->tParent; p; p = p->tParent)
        if (p == a) return true;
    return false;
}
// Shared steps of the relationship queries; false when the records are missing.
int relationship(zq_ThreadSync01 *ts, uint64_t a, uint64_t b, int32_t *related, int32_t *status,
                 zq_ThreadSync01_Thread **ra, zq_ThreadSync01_Thread **rb, bool *haveRecords) {
    *related = 0;
    *status = 0;
    *haveRecords = false;
    if (a == 0 && b == 0) return 0;
    if (a == b) {
        *related = 1;
        return 0;
    }
    if (a == 0 || b == 0) {
        uint64_t me = self_id();
        if (me == 0) return 1;
        if (a == 0) a = me;
        if (b == 0) b = me;
    }
    *ra = find_thread(ts, a);
    *rb = find_thread(ts, b);
    if (!*ra || !*rb) return 0;
    *haveRecords = true;
    if (is_ancestor(*ra, *rb)) {
        *related = 1;
        *status = 1;
    } else if (is_ancestor(*rb, *ra)) {
        *related = 1;
        *status = -1;
    } else {
        FindVisitor v{*rb};
        zq_ThreadSync01_Thread *root = root_of(*ra);
        for (zq_ThreadSync01_Thread *c = root->tFirstChild; c; c = c->tNextSibling)
            if (zq_ThreadSync01_Thread_WalkTree(ts, c, 1, is_target, &v)) {
                *related = 1;
                break;
            }
        if (!*related && root == *rb) *related = 1;
    }
    return 0;
}
}  // namespace

int zq_ThreadSync01_Thread_GetRelationship(zq_ThreadSync01 *ts, uint64_t a, uint64_t b, int32_t *bAreRelated,
                                           int32_t *iRelationshipStatus) {
    RegistryLock g(ts);
    int32_t related, status;
    zq_ThreadSync01_Thread *ra = nullptr, *rb = nullptr;
    bool have;
    if (relationship(ts, a, b, &related, &status, &ra, &rb, &have) != 0) return 1;
    if (bAreRelated) *bAreRelated = related;
    if (iRelationshipStatus) *iRelationshipStatus = status;
    return 0;
}

int zq_ThreadSync01_Thread_SetSimpleAncestry(zq_ThreadSync01 *ts, uint64_t a, uint64_t b, int32_t *bAreRelated,
                                             int32_t *iRelationshipStatus) {
    RegistryLock g(ts);
    int32_t related, status;
    zq_ThreadSync01_Thread *ra = nullptr, *rb = nullptr;
    bool have;
    if (relationship(ts, a, b, &related, &status, &ra, &rb, &have) != 0) return 1;
    if (have && !related) {  // graft B's tree under A
        zq_ThreadSync01_Thread *root = root_of(rb);
        append_child(ra, root);
        related = 1;
        status = 1;
    }
    if (bAreRelated) *bAreRelated = related;
    if (iRelationshipStatus) *iRelationshipStatus = status;
    return 0;
}

// ---------------------------------------------------------------------------
// Waits for tracked threads
// ---------------------------------------------------------------------------
namespace {
struct Collector {
    zq_ThreadSync01_Thread *parent;
    zq_SyncPort_Thread *handles;
    zq_ThreadSync01_Thread **records;
    uint64_t waitingId;
    int count;
    int finished1, finished2;
    int mode;  // -1 list, 0 descendants, 1 all
    bool failed;
};

void collect_one(zq_ThreadSync01 *ts, Collector *c, zq_ThreadSync01_Thread *r, int position) {
    if (!r || c->failed) return;
    if (r->bClosed) {
        c->finished1 = c->finished2 = position;
        return;
    }
    if (r->hThreadId == c->waitingId || !r->hThread || (c->mode != -1 && r->bAutoRegistered)) return;
    if (zq_SyncPort_Thread_DuplicateHandle(r->hThread, &c->handles[c->count], &ts->ErrorCallback) != 0) {
        c->failed = true;
        return;
    }
    c->records[c->count++] = r;
}

int collect_visitor(zq_ThreadSync01 *ts, zq_ThreadSync01_Thread *node, int, void *user) {
    auto *c = static_cast<Collector *>(user);
    collect_one(ts, c, node, node->iIndex - 1);
    return c->failed ? 1 : 0;
}

int count_subtree(zq_ThreadSync01 *, zq_ThreadSync01_Thread *, int, void *user) {
    ++*static_cast<int *>(user);
    return 0;
}
}  // namespace

int zq_ThreadSync01_Thread_CollectWaitTargets(zq_ThreadSync01 *ts, int n, zq_ThreadSync01_Thread **refs,
                                              zq_ThreadSync01_Thread *parent, int *targetCount,
                                              zq_SyncPort_Thread **handles, zq_ThreadSync01_Thread ***records, void *,
                                              int *finishedPosition, zq_ThreadSync01_Thread **waiting) {
    *targetCount = 0;
    *handles = nullptr;
    *records = nullptr;
    if (finishedPosition) *finishedPosition = -1;
    RegistryLock g(ts);
    Collector c{};
    if (n >= 0 && refs) {
        c.mode = -1;
    } else {
        n = ts->iThreadCount;
        c.mode = parent ? 0 : 1;
        if (parent) {  // the subtree may hold records of other registries' slots: count it
            int m = 0;
            zq_ThreadSync01_Thread_WalkTree(ts, parent, 0, count_subtree, &m);
            if (m > n) n = m;
        }
    }
    if (n <= 0) return 0;
    c.handles = static_cast<zq_SyncPort_Thread *>(std::calloc(n, sizeof(zq_SyncPort_Thread)));
    c.records = static_cast<zq_ThreadSync01_Thread **>(std::calloc(n, sizeof(zq_ThreadSync01_Thread *)));
    zq_ThreadSync01_Thread *w = waiting ? *waiting : nullptr;
    if (!w) {
        w = find_thread(ts, self_id());
        if (waiting) *waiting = w;
    }
    if (w) {
        w->bWaiting = 1;
        c.waitingId = w->hThreadId;
    }
    c.finished1 = c.finished2 = -1;
    if (c.handles && c.records) {
        if (c.mode == -1)
            for (int i = 0; i < n; ++i) collect_one(ts, &c, refs[i], i);
        else if (c.mode == 1)
            for (int i = 1; i <= n; ++i) collect_one(ts, &c, ts->Threads[i], i - 1);
        else
            zq_ThreadSync01_Thread_WalkTree(ts, parent, 0, collect_visitor, &c);
    }
    if (!c.handles || !c.records || c.failed) {
        if (w) w->bWaiting = 0;
        for (int i = 0; i < c.count; ++i) zq_SyncPort_Thread_CloseHandle(&c.handles[i], &ts->ErrorCallback);
        std::free(c.handles);
        std::free(c.records);
        return 1;
    }
    *targetCount = c.count;
    *handles = c.handles;
    *records = c.records;
    if (finishedPosition) *finishedPosition = c.finished1 >= 0 ? c.finished1 : 0;
    return 0;
}

namespace {
struct Fingerprint {
    int count = -1;
    uint64_t serialSum = 0;
    uint32_t crc = 0;
    bool operator==(const Fingerprint &o) const {
        return count == o.count && serialSum == o.serialSum && crc == o.crc;
    }
};

void close_pass(zq_ThreadSync01 *ts, zq_ThreadSync01_Thread *waiting, zq_SyncPort_Thread *&handles, int n,
                bool *closeFailed) {
    RegistryLock g(ts);
    if (waiting) waiting->bWaiting = 0;
    for (int i = 0; i < n; ++i)
        if (handles && handles[i] && zq_SyncPort_Thread_CloseHandle(&handles[i], &ts->ErrorCallback) != 0)
            *closeFailed = true;
    std::free(handles);
    handles = nullptr;
}
}  // namespace

int zq_ThreadSync01_Thread_WaitForMultiple3(zq_ThreadSync01 *ts, int n, zq_ThreadSync01_Thread **refs, int bWaitAll,
                                            zq_ThreadSync01_Thread *parent, int ms, int *bWaitWasSignalled,
                                            int *iFinished, const char *file, int line) {
    trap(ts, "Thread_WaitForMultiple3", +1);
    int flag = 0;
    if (bWaitWasSignalled) *bWaitWasSignalled = 0;
    if (iFinished) *iFinished = -1;
    int remaining = ms;
    zq_ThreadSync01_Thread *waiting = nullptr;
    uint64_t me = self_id();
    if (me) {
        RegistryLock g(ts);
        waiting = find_thread(ts, me);
    }
    bool listMode = n >= 0 && refs;
    Fingerprint previous;
    for (int pass = 0;; ++pass) {
        uint32_t t0 = remaining >= 0 ? zq_SyncPort_ProcessUserTime10ms() : 0;
        zq_ThreadSync01_WaitListSetup setup{};
        zq_ThreadSync01_Mutex_Lock02(ts->hMutex_CreatDestr_Thread, 3, &setup, file, line);
        int count = 0;
        zq_SyncPort_Thread *handles = nullptr;
        zq_ThreadSync01_Thread **records = nullptr;
        int rc = zq_ThreadSync01_Thread_CollectWaitTargets(ts, n, refs, parent, &count, &handles, &records, nullptr,
                                                           nullptr, &waiting);
        Fingerprint fp;
        fp.count = count;
        uint32_t namesCrc = 0;
        for (int i = 0; i < count; ++i) {
            fp.serialSum += records[i]->iSerial;
            fp.crc = crc_update(fp.crc, &records[i]->iSerial, sizeof(uint64_t));
            namesCrc = crc_update(namesCrc, records[i]->sName, std::strlen(records[i]->sName));
        }
        setup.i = pass;
        setup.iHandleListCount = count;
        setup.ThreadNames_Crc = static_cast<int32_t>(namesCrc);
        setup.iThreads2WaitCount = n;
        setup.iWaitMilliseconds = ms;
        setup.sWaitAll = bWaitAll ? "WaitAll" : "WaitAny";
        setup.sRet = rc ? "Fail" : "Succ";
        setup.ParentThreadName = parent && parent->sName ? parent->sName : "NoParent";
        setup.CurrentThreadName = waiting && waiting->sName ? waiting->sName : "WaitingThreadUnknown";
        zq_ThreadSync01_WriteSequenceLine(ts, 1, 1, "#wls WaitList%s %3i %3i %12i %3i %6i %s %s %s %s\n", " ", pass,
                                          count, setup.ThreadNames_Crc, n, ms, setup.sWaitAll, setup.sRet,
                                          setup.ParentThreadName, setup.CurrentThreadName);
        zq_ThreadSync01_Mutex_Unlock02(ts->hMutex_CreatDestr_Thread, 3, &setup, file, line);
        if (rc != 0) {
            trap(ts, "Thread_WaitForMultiple3", -1);
            return 1;
        }
        int signalled = 0, index = -1;
        if (count == 0) {
            signalled = 1;
        } else {
            int pos = -1;
            int done = 0;
            int wrc = 0;
            if (ts->iRunningMode_Current != 0 && access_hook(ts, 11, &ts->GsoThreadsWaitForMultiple, &done) != 0)
                wrc = 1;
            else if (!done)
                wrc = zq_SyncPort_Thread_WaitForMultiple(count, handles, bWaitAll, remaining, &signalled, &pos,
                                                         &ts->ErrorCallback);
            if (wrc != 0) {
                bool cf = false;
                close_pass(ts, waiting, handles, count, &cf);
                std::free(records);
                trap(ts, "Thread_WaitForMultiple3", -1);
                return 1;
            }
            if (signalled) index = records[pos >= 0 ? pos : 0]->iIndex - 1;
        }
        bool closeFailed = false;
        close_pass(ts, waiting, handles, count, &closeFailed);
        if (closeFailed) count = 0;
        std::free(records);
        if (iFinished && *iFinished < 0 && signalled) *iFinished = index;
        if (listMode) {
            flag = signalled;
            break;
        }
        if (!signalled) {
            flag = 0;
            break;
        }
        if (count == 0 || !bWaitAll || (pass > 0 && fp == previous)) {
            flag = 1;
            break;
        }
        previous = fp;
        if (remaining >= 0) {
            uint32_t spent = 10u * (zq_SyncPort_ProcessUserTime10ms() - t0);
            remaining = static_cast<uint32_t>(remaining) > spent ? remaining - static_cast<int>(spent) : 0;
        }
    }
    if (bWaitWasSignalled) *bWaitWasSignalled = flag;
    trap(ts, "Thread_WaitForMultiple3", -1);
    return 0;
}

// ---------------------------------------------------------------------------
// Thread creation
// ---------------------------------------------------------------------------
namespace {
struct ThreadStartBlock {
    zq_ThreadSync01 *ts;
    zq_ThreadSync01_ThreadProc proc;
    void *arg;
    uint64_t creatorId;
    const char *creatorName;
    const char *name;
    const char *creationInfo;
    zq_ThreadSync01_Thread **ref;
    zq_SyncPort_Thread hThread;
    int bReferenceRequested;
    int slot;
    int creatorSlot;
    int bIsChild;
    const char *file;
    int line;
};

enum { kExitObject, kExitGate, kExitInfo, kExitFile, kExitLine, kExitCount };

int on_start(void *p, zq_SyncPort_ErrorCallback *) {
    auto *b = static_cast<ThreadStartBlock *>(p);
    uint64_t id = self_id();
    if (id == 0) return 1;
    zq_ThreadSync01 *ts = b->ts;
    RegistryLock g(ts);
    return zq_ThreadSync01_Thread_Register(ts, b->ref, 1, b->bReferenceRequested, id, b->bIsChild ? b->creatorId : 0,
                                           b->name, b->hThread, b->creationInfo, b->creatorSlot, &b->slot, 0, 0,
                                           b->file, b->line);
}

void on_exit(int, uint64_t *v, uint32_t) {
    auto *ts = reinterpret_cast<zq_ThreadSync01 *>(v[kExitObject]);
    auto gate = reinterpret_cast<zq_SyncPort_Event>(v[kExitGate]);
    auto *info = reinterpret_cast<char *>(v[kExitInfo]);
    const char *file = reinterpret_cast<const char *>(v[kExitFile]);
    int line = static_cast<int>(v[kExitLine]);
    zq_SyncPort_Event_Destroy(&gate, &ts->ErrorCallback);
    reg_lock(ts);
    int slot = 0, gone = 0;
    if (zq_ThreadSync01_Thread_FindById(ts, self_id(), &slot, nullptr))
        zq_ThreadSync01_Thread_DropReference(ts, slot, info ? info : kNoCreationInfo, 1, &gone, file, line);
    if (!gone) reg_unlock(ts);
    std::free(info);
}
}  // namespace

int zq_ThreadSync01_Thread_Create_priv(zq_ThreadSync01 *ts, zq_ThreadSync01_Thread **ref,
                                       zq_ThreadSync01_ThreadProc proc, void *arg, const char *name, int bIsChild,
                                       const char *file, int line, const char **pOutName) {
    char local[kTransactionBufferSize];
    const char *base = base_or_default(name, zq_TS01_Kind_Thread);
    if (refused(base, zq_TS01_Kind_Thread)) return 1;
    size_t n = std::strlen(base) + 1;
    char *normal = zq_ThreadSync01_NormaliseName(base, zq_TS01_Kind_Thread, 0, n <= sizeof local ? local : nullptr);
    if (!normal) return 1;
    auto free_normal = [&] {
        if (normal != local) std::free(normal);
    };
    zq_ThreadSync01_Thread *localRef = nullptr;
    ThreadStartBlock b{};
    b.ts = ts;
    b.proc = proc;
    b.arg = arg;
    b.name = normal;
    b.bIsChild = bIsChild;
    b.file = file;
    b.line = line;
    if (ref) {
        *ref = nullptr;
        b.bReferenceRequested = 1;
        b.ref = ref;
    } else {
        b.ref = &localRef;
    }
    b.creatorId = self_id();
    char *creatorName = nullptr;
    {
        RegistryLock g(ts);
        int slot = 0;
        if (!zq_ThreadSync01_Thread_FindById(ts, b.creatorId, &slot, nullptr) &&
            zq_ThreadSync01_Thread_Register(ts, nullptr, 0, 0, b.creatorId, 0, "AutoRegisteredThread", nullptr,
                                            nullptr, 0, &slot, 0, 1, file, line) != 0) {
            free_normal();
            return 1;
        }
        b.creatorSlot = slot;
        creatorName = dup_text(ts->Threads[slot]->sName);
        b.creatorName = creatorName;
    }
    zq_SyncPort_Event gate = nullptr;
    if (zq_SyncPort_Event_Create(&gate, &ts->ErrorCallback) != 0) gate = nullptr;
    char *info = nullptr;
    if (zq_ThreadSync01_MakeCreationInfo(b.bReferenceRequested, bIsChild, normal, creatorName, &info) != 0)
        info = nullptr;
    b.creationInfo = info;
    std::free(creatorName);
    b.creatorName = nullptr;
    uint64_t exitValues[kExitCount] = {reinterpret_cast<uint64_t>(ts), reinterpret_cast<uint64_t>(gate),
                                       reinterpret_cast<uint64_t>(info), reinterpret_cast<uint64_t>(file),
                                       static_cast<uint64_t>(line)};
    uint64_t id = 0;
    int created = 0, started = 0;
    int rc = zq_SyncPort_Thread_Create(&b.hThread, &id, reinterpret_cast<zq_SyncPort_ThreadProc>(proc), arg, on_start,
                                       &b, on_exit, kExitCount, exitValues, &created, &started, gate,
                                       &ts->ErrorCallback);
    bool registered = false;
    if (rc == 0) {
        RegistryLock g(ts);
        int slot = 0;
        if (zq_ThreadSync01_Thread_FindById(ts, id, &slot, nullptr)) {
            registered = true;
            zq_ThreadSync01_Thread *t = ts->Threads[b.slot ? b.slot : slot];
            t->bInCreation = 0;
            if (pOutName) *pOutName = t->sName;
            if (ts->Dls_ThreadCreate)
                zq_ThreadSync01_DebugLogPrint(ts, "Dls_ThreadCreate : %8d %08x %08x %s", t->iIndex,
                                              static_cast<unsigned>(reinterpret_cast<uintptr_t>(t)),
                                              static_cast<unsigned>(t->hThreadId), t->sName);
        }
    }
    if (registered) {
        if (gate) zq_SyncPort_Event_Set(gate, &ts->ErrorCallback);
        free_normal();
        return 0;
    }
    // Failure. A thread that never ran its routine never reaches its exit hook,
    // so the gate and the creation info are given back here in every such case.
    if (gate) zq_SyncPort_Event_Set(gate, &ts->ErrorCallback);
    if (rc != 0) {
        zq_SyncPort_Event_Destroy(&gate, &ts->ErrorCallback);
        std::free(info);
    }
    zq_SyncPort_Thread_CloseHandle(&b.hThread, &ts->ErrorCallback);
    free_normal();
    return 1;
}

int zq_ThreadSync01_Thread_Create(zq_ThreadSync01 *ts, zq_ThreadSync01_Thread **ref, zq_ThreadSync01_ThreadProc proc,
                                  void *arg, const char *name, int bIsChild, const char *file, int line) {
    if (ts->iRunningMode_Current != 0) {
        int done = 0;
        if (access_hook(ts, 12, &ts->GsoThreadCreate, &done) != 0) return 1;
        if (done) return 0;
    }
    return zq_ThreadSync01_Thread_Create_priv(ts, ref, proc, arg, name, bIsChild, file, line, nullptr);
}

// ---------------------------------------------------------------------------
// Hang detection (the detection thread itself comes with its own module)
// ---------------------------------------------------------------------------
void zq_ThreadSync01_HangDetection_Stop(zq_ThreadSync01 *ts, int kill) {
    trap(ts, "HangDetection_Stop", +1);
    zq_SyncPort_Mutex_Lock(ts->hHangDetectionMutex, nullptr);
    reg_lock(ts);
    if (!ts->HangDetection_bIsRunning) {
        zq_SyncPort_Thread_CloseHandle(&ts->hHangDetectionThread, &ts->ErrorCallback);
    } else if (self_id() == ts->HangDetectionThreadId) {
        if (kill)
            ts->HangDetection_bKillAllThreadsNow = 1;
        else
            ts->HangDetection_bBreakLoopNow = 1;
    } else {
        ts->HangDetectionOwnerThreadId = self_id();
        reg_unlock(ts);
        if (kill) {
            ts->HangDetection_bKillAllThreadsNow = 1;
            zq_SyncPort_Event_Wait(ts->hHangDetectionEndedEvent, -1, nullptr, &ts->ErrorCallback);
        }
        reg_lock(ts);
        ts->HangDetection_bBreakLoopNow = 1;
        if (ts->hHangDetectionThread) {
            zq_SyncPort_Thread h = ts->hHangDetectionThread;
            reg_unlock(ts);
            int finished = 0;
            if (zq_SyncPort_Thread_WaitForSingle(h, -1, &finished, nullptr) != 0)
                zq_SyncPort_Report(&ts->ErrorCallback, __LINE__, "zq_SyncPort_Thread_WaitForSingle", 0,
                                   "Unexpected iWaitReturnStatus");
            reg_lock(ts);
        }
        zq_SyncPort_Thread_CloseHandle(&ts->hHangDetectionThread, &ts->ErrorCallback);
    }
    reg_unlock(ts);
    zq_SyncPort_Mutex_Unlock(ts->hHangDetectionMutex, nullptr);
    trap(ts, "HangDetection_Stop", -1);
}

// ---------------------------------------------------------------------------
// The singleton and its entries
// ---------------------------------------------------------------------------
namespace {
// Lifecycle lock: the reference count is changed under it.
std::mutex g_singletonLock;
}  // namespace

int zq_ThreadSync01_Sglt_Init() {
    std::lock_guard<std::mutex> g(g_singletonLock);
    int32_t count = zq_ThreadSync01_Sglt_RefCount;
    zq_ThreadSync01 *obj = zq_ThreadSync01_Sglt_Object;
    if (count < 0 || (count == 0) != (obj == nullptr)) {
        // An inconsistent singleton state is left alone, and reported as a failure.
        zq_ThreadSync01_Warning(nullptr, __LINE__, "Inconsistent thread-sync singleton state: count %d, object %p",
                                static_cast<int>(count), static_cast<void *>(obj));
        return 1;
    }
    if (count > 0) {
        ++zq_ThreadSync01_Sglt_RefCount;
        return 0;
    }
    zq_ThreadSync01 *ts = nullptr;
    if (zq_ThreadSync01_New(&ts) != 0) return 1;
    ts->ErrorCallback.pfnOnError = zq_ThreadSync01_Sglt_OnError;
    zq_ThreadSync01_Sglt_RefCount = 1;
    zq_ThreadSync01_Sglt_Object = ts;
    return 0;
}

void zq_ThreadSync01_Sglt_Free() {
    std::lock_guard<std::mutex> g(g_singletonLock);
    int32_t count = zq_ThreadSync01_Sglt_RefCount;
    zq_ThreadSync01 *obj = zq_ThreadSync01_Sglt_Object;
    if (count <= 0 || obj == nullptr) return;
    if (--zq_ThreadSync01_Sglt_RefCount > 0) return;
    zq_ThreadSync01_Sglt_Object = nullptr;
    zq_ThreadSync01_Delete(&obj);
}

int zq_ThreadSync01_Sglt_IsInitialised() { return zq_ThreadSync01_Sglt_RefCount > 0 ? 1 : 0; }

#define SGLT(fallback)                                  \
    zq_ThreadSync01 *ts = zq_ThreadSync01_Sglt_Object;  \
    if (!ts) return fallback

double zq_ThreadSync01_Sglt_UniformRandom(const char *file, int line) {
    SGLT(0.0);
    return zq_ThreadSync01_UniformRandom(ts, file, line);
}
int zq_ThreadSync01_Sglt_UniformRandom_SetSeed(uint32_t seed, const char *file, int line) {
    SGLT(1);
    return zq_ThreadSync01_UniformRandom_SetSeed(ts, seed, file, line);
}
int zq_ThreadSync01_Sglt_UniformRandom_GetSeed(uint32_t *seed, const char *file, int line) {
    SGLT(1);
    return zq_ThreadSync01_UniformRandom_GetSeed(ts, seed, file, line);
}
int zq_ThreadSync01_Sglt_SetRunningMode(int mode, const char *file, int flag, const char *debugLog) {
    SGLT(1);
    return zq_ThreadSync01_SetRunningMode(ts, mode, file, flag, debugLog);
}
int zq_ThreadSync01_Sglt_SetHangDetectionMode(zq_ThreadSync01_HangCallback cb, void *, int) {
    SGLT(1);
    if (cb) return 1;  // the detection thread is not part of this build
    zq_ThreadSync01_HangDetection_Stop(ts, 0);
    return 0;
}
int zq_ThreadSync01_Sglt_Mutex_GetOwnerThreadId(zq_ThreadSync01_Mutex *m, uint64_t *id) {
    SGLT(0);
    (void)ts;
    return zq_ThreadSync01_Mutex_GetOwnerThreadId(m, id);
}
int zq_ThreadSync01_Sglt_Mutex_CheckOwnedByCurrentThread(zq_ThreadSync01_Mutex *m) {
    SGLT(0);
    (void)ts;
    return zq_ThreadSync01_Mutex_CheckOwnedByCurrentThread(m);
}
int zq_ThreadSync01_Sglt_Mutex_Destroy(zq_ThreadSync01_Mutex **handle, const char *file, int line) {
    SGLT(0);
    (void)ts;
    return zq_ThreadSync01_Mutex_Destroy(handle, file, line);
}
int zq_ThreadSync01_Sglt_Mutex_Create(zq_ThreadSync01_Mutex **out, const char *name, const char *file, int line) {
    SGLT(0);
    return zq_ThreadSync01_Mutex_Create(ts, out, name, file, line);
}
int zq_ThreadSync01_Sglt_Mutex_CreateCounted(zq_ThreadSync01_Mutex **out, const char *name, const char *file,
                                             int line) {
    SGLT(0);
    return zq_ThreadSync01_Mutex_CreateCounted(ts, out, name, file, line);
}
int zq_ThreadSync01_Sglt_Mutex_GetLockDepth(zq_ThreadSync01_Mutex *m, int32_t *depth) {
    SGLT(0);
    (void)ts;
    return zq_ThreadSync01_Mutex_GetLockDepth(m, depth);
}
int zq_ThreadSync01_Sglt_Mutex_Unlock(zq_ThreadSync01_Mutex *m, const char *file, int line) {
    SGLT(0);
    (void)ts;
    return zq_ThreadSync01_Mutex_Unlock(m, file, line);
}
int zq_ThreadSync01_Sglt_Mutex_Lock01(zq_ThreadSync01_Mutex *m, const char *file, int line) {
    SGLT(0);
    (void)ts;
    return zq_ThreadSync01_Mutex_Lock01(m, file, line);
}
int zq_ThreadSync01_Sglt_Event_Destroy(zq_ThreadSync01_Event **handle, const char *file, int line) {
    SGLT(0);
    (void)ts;
    return zq_ThreadSync01_Event_Destroy(handle, file, line);
}
int zq_ThreadSync01_Sglt_Event_Create(zq_ThreadSync01_Event **out, int mode, const char *name, const char *file,
                                      int line) {
    SGLT(0);
    if (zq_ThreadSync01_Event_Create(ts, out, name, file, line) != 0) return 1;
    zq_SyncPort_Event_SetBusyInfiniteWait((*out)->hSpEvent, mode);
    return 0;
}
int zq_ThreadSync01_Sglt_Event_Set(zq_ThreadSync01_Event *e, const char *file, int line) {
    SGLT(0);
    (void)ts;
    return zq_ThreadSync01_Event_Set(e, file, line);
}
int zq_ThreadSync01_Sglt_Event_Wait(zq_ThreadSync01_Event *e, int ms, int *flag, const char *file, int line) {
    SGLT(0);
    (void)ts;
    return zq_ThreadSync01_Event_Wait(e, ms, flag, file, line);
}
int zq_ThreadSync01_Sglt_Thread_Create(zq_ThreadSync01_Thread **ref, zq_ThreadSync01_ThreadProc proc, void *arg,
                                       const char *name, int bIsChild, const char *file, int line) {
    SGLT(0);
    return zq_ThreadSync01_Thread_Create(ts, ref, proc, arg, name, bIsChild, file, line);
}
int zq_ThreadSync01_Sglt_Thread_GetUserTime(zq_ThreadSync01_Thread *ref, double *seconds) {
    SGLT(0);
    return zq_ThreadSync01_Thread_GetUserTime(ts, ref, seconds);
}
int zq_ThreadSync01_Sglt_Thread_Reference_Get(zq_ThreadSync01_Thread **ref, uint64_t id, const char *name,
                                              int32_t *previousCount, const char *file, int line) {
    SGLT(0);
    return zq_ThreadSync01_Thread_Reference_Get(ts, ref, id, name, previousCount, file, line);
}
int zq_ThreadSync01_Sglt_Thread_Reference_Release(zq_ThreadSync01_Thread **ref, const char *file, int line) {
    SGLT(0);
    (void)ts;
    return zq_ThreadSync01_Thread_Reference_Release(ref, file, line);
}
int zq_ThreadSync01_Sglt_Thread_CurrentId(uint64_t *id) {
    SGLT(0);
    (void)ts;
    *id = self_id();
    return *id == 0 ? 1 : 0;
}
const char *zq_ThreadSync01_Sglt_Thread_GetName(char *buffer, int size, int64_t *length) {
    SGLT("");
    return zq_ThreadSync01_Thread_GetName(ts, buffer, size, length);
}
int zq_ThreadSync01_Sglt_Thread_AssertCurrentThreadIsOnlyRemainingThread() {
    SGLT(0);
    return zq_ThreadSync01_Thread_AssertCurrentThreadIsOnlyRemainingThread(ts);
}
int zq_ThreadSync01_Sglt_Thread_GetRelationship(uint64_t a, uint64_t b, int32_t *r, int32_t *s) {
    SGLT(0);
    return zq_ThreadSync01_Thread_GetRelationship(ts, a, b, r, s);
}
int zq_ThreadSync01_Sglt_Thread_SetSimpleAncestry(uint64_t a, uint64_t b, int32_t *r, int32_t *s) {
    SGLT(0);
    return zq_ThreadSync01_Thread_SetSimpleAncestry(ts, a, b, r, s);
}
int zq_ThreadSync01_Sglt_Thread_WaitForMultiple3(int n, zq_ThreadSync01_Thread **refs, int bWaitAll,
                                                 zq_ThreadSync01_Thread *parent, int ms, int *signalled, int *index,
                                                 const char *file, int line) {
    SGLT(0);
    return zq_ThreadSync01_Thread_WaitForMultiple3(ts, n, refs, bWaitAll, parent, ms, signalled, index, file, line);
}
int zq_ThreadSync01_Sglt_OnHangDetection(zq_ThreadSync01 *, void *, int, int, int *, int *) { return 0; }
zq_ThreadSync01 *zq_ThreadSync01_Sglt_GetObject(zq_ThreadSync01 **out) {
    zq_ThreadSync01 *ts = zq_ThreadSync01_Sglt_Object;
    if (out) *out = ts;
    return ts;
}
int zq_ThreadSync01_Sglt_LogMemoryState(int, const void *, const char *const *, const int *, const int64_t *,
                                        const int64_t *, const void *, const void *, int, const char *, int) {
    SGLT(1);
    (void)ts;
    return 1;
}

// ---------------------------------------------------------------------------
// Interface-table slots 0 to 33
// ---------------------------------------------------------------------------
#define ZQ_TS01_SLOT_ENTRIES(X)                                                                                   \
    X(zq_ThreadSync01_Sglt_Init) X(zq_ThreadSync01_Sglt_Free) X(zq_ThreadSync01_Sglt_IsInitialised)               \
    X(zq_ThreadSync01_Sglt_UniformRandom) X(zq_ThreadSync01_Sglt_UniformRandom_SetSeed)                          \
    X(zq_ThreadSync01_Sglt_UniformRandom_GetSeed) X(zq_ThreadSync01_Sglt_SetRunningMode)                         \
    X(zq_ThreadSync01_Sglt_SetHangDetectionMode) X(zq_ThreadSync01_Sglt_Mutex_GetOwnerThreadId)                  \
    X(zq_ThreadSync01_Sglt_Mutex_CheckOwnedByCurrentThread) X(zq_ThreadSync01_Sglt_Mutex_Destroy)                \
    X(zq_ThreadSync01_Sglt_Mutex_Create) X(zq_ThreadSync01_Sglt_Mutex_CreateCounted)                             \
    X(zq_ThreadSync01_Sglt_Mutex_GetLockDepth) X(zq_ThreadSync01_Sglt_Mutex_Unlock)                              \
    X(zq_ThreadSync01_Sglt_Mutex_Lock01) X(zq_ThreadSync01_Sglt_Event_Destroy) X(zq_ThreadSync01_Sglt_Event_Create) \
    X(zq_ThreadSync01_Sglt_Event_Set) X(zq_ThreadSync01_Sglt_Event_Wait) X(zq_ThreadSync01_Sglt_Thread_Create)     \
    X(zq_ThreadSync01_Sglt_Thread_GetUserTime) X(zq_ThreadSync01_Sglt_Thread_Reference_Get)                      \
    X(zq_ThreadSync01_Sglt_Thread_Reference_Release) X(zq_ThreadSync01_Sglt_Thread_CurrentId)                    \
    X(zq_ThreadSync01_Sglt_Thread_GetName) X(zq_ThreadSync01_Sglt_Thread_AssertCurrentThreadIsOnlyRemainingThread) \
    X(zq_ThreadSync01_Sglt_Thread_GetRelationship) X(zq_ThreadSync01_Sglt_Thread_SetSimpleAncestry)              \
    X(zq_ThreadSync01_Sglt_Thread_WaitForMultiple3) X(zq_ThreadSync01_Sglt_OnHangDetection)                      \
    X(zq_ThreadSync01_Sglt_GetObject) X(zq_ThreadSync01_Sglt_GetCaInterface) X(zq_ThreadSync01_Sglt_LogMemoryState)

void zq_ThreadSync01_Sglt_FillInterfaceSlots(zq_ThreadSync01_AnyFn *slots) {
    int i = 0;
#define ZQ_TS01_FILL(fn) slots[i++] = reinterpret_cast<zq_ThreadSync01_AnyFn>(fn);
    ZQ_TS01_SLOT_ENTRIES(ZQ_TS01_FILL)
#undef ZQ_TS01_FILL
}

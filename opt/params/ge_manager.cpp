// ge_manager: the global environment's controls and attributes (see
// ge_manager.h). The thread-synchronisation member is a private stand-in class
// with the synchronisation object's 42 fields until that object is merged:
// its controls keep their settings here, its attributes read 0 and ignore
// writes as the live counters would. Mutexes are a private stand-in over
// std::recursive_mutex until the tracked mutexes are merged.
#include "params/ge_manager.h"

#include <mutex>

#include "params/ca_messages.h"
#include "qlvo.h"

namespace {
GeControls g_ge{};
bool g_ready = false;  // set by ge_controls_init, cleared by ge_controls_release

// ---- mutex stand-in (create, destroy, lock, unlock callbacks)
int mutex_create(void **handle, const char *, const char *, int) {
    *handle = new (std::nothrow) std::recursive_mutex;
    return *handle ? 0 : 1;
}
void mutex_destroy(void **handle, const char *, int) {
    delete static_cast<std::recursive_mutex *>(*handle);
    *handle = nullptr;
}
int mutex_lock(void *handle, const char *, int) {
    static_cast<std::recursive_mutex *>(handle)->lock();
    return 0;
}
void mutex_unlock(void *handle, const char *, int) { static_cast<std::recursive_mutex *>(handle)->unlock(); }

// ---- the own class: one integer control
struct GlobalEnvDesc {
    static constexpr const char *kPrefix = "zq_QLVOglobalenv";
    static constexpr const char *kLabel = "QLVOglobalenv";
    static constexpr const char *kMutexPrefix = "Qlvoge";
    struct Values {
        int32_t bMutexCallbacks;
    };
    static constexpr int kFieldCount = 1;
    static const GcaFieldSpec kFields[kFieldCount];
    static GcaObject *object_of(void *owner) { return static_cast<GeControls *>(owner)->gca; }
    static void copy_mutex(GcaObject *, int) {}
};
const GcaFieldSpec GlobalEnvDesc::kFields[1] = {
    {"bMutexCallbacks", 6000, kGcaIntCtrl, 16, 0, 0, offsetof(Values, bMutexCallbacks), GcaValue{.i = 1}, nullptr},
};
using GlobalEnvClass = GcaClassOps<GlobalEnvDesc>;

// ---- stand-in of the thread-synchronisation object's class
struct SyncOwner {
    GcaObject *gca;
};
SyncOwner g_sync{};

int sync_attribute(void *, GcaObject *, GcaField *, void *, GcaValue, int write, int, int *handled,
                   GcaOperationContext *) {
    if (write) *handled = 1;  // the live counters are the object's own
    return 0;
}

struct SyncDesc {
    static constexpr const char *kPrefix = "zq_ThreadSync01";
    static constexpr const char *kLabel = "ThreadSync01";
    static constexpr const char *kMutexPrefix = "ThreadSync01";
    struct Values {
        int32_t v[42];
    };
    static constexpr int kFieldCount = 42;
    static const GcaFieldSpec kFields[kFieldCount];
    static GcaObject *object_of(void *owner) { return static_cast<SyncOwner *>(owner)->gca; }
    static void copy_mutex(GcaObject *, int) {}
};
#define QLVO_SYNC_ATTR(k, name, id) \
    {name, id, kGcaIntAttr, 16, k, 0, sizeof(int32_t) * (k), GcaValue{.i = 0}, sync_attribute}
#define QLVO_SYNC_CTRL(k, name, id, dflt) \
    {name, id, kGcaIntCtrl, 16, (k) - 18, 0, sizeof(int32_t) * (k), GcaValue{.i = dflt}, nullptr}
const GcaFieldSpec SyncDesc::kFields[42] = {
    QLVO_SYNC_ATTR(0, "iMutexCount", 6100),
    QLVO_SYNC_ATTR(1, "iThreadCount", 6101),
    QLVO_SYNC_ATTR(2, "iEventCount", 6102),
    QLVO_SYNC_ATTR(3, "iSemaphoreCount", 6103),
    QLVO_SYNC_ATTR(4, "iUniqueNamesCount", 6104),
    QLVO_SYNC_ATTR(5, "iUniqueNames_LastUsedIndex", 6105),
    QLVO_SYNC_ATTR(6, "iTemporaryThreadCount", 6106),
    QLVO_SYNC_ATTR(7, "iTemporaryThreadCount_Active", 6107),
    QLVO_SYNC_ATTR(8, "iRecordPlaybackEventCount", 6110),
    QLVO_SYNC_ATTR(9, "iRunningMode_Current", 6111),
    QLVO_SYNC_ATTR(10, "iRunningMode_StartCount_Playback", 6112),
    QLVO_SYNC_ATTR(11, "iRunningMode_StartCount_Record", 6113),
    QLVO_SYNC_ATTR(12, "iThreadsInPlaybackArea", 6120),
    QLVO_SYNC_ATTR(13, "PlayBack_bBreakLoopNow", 6121),
    QLVO_SYNC_ATTR(14, "HangDetection_bIsRunning", 6130),
    QLVO_SYNC_ATTR(15, "OnHangDetection_iCallbackCount", 6131),
    QLVO_SYNC_ATTR(16, "HangDetection_bKillAllThreadsNow", 6132),
    QLVO_SYNC_ATTR(17, "HangDetection_bBreakLoopNow", 6133),
    QLVO_SYNC_CTRL(18, "bUseLatencyTracking", 6140, 0),
    QLVO_SYNC_CTRL(19, "bUseWaitingAndMutexOwnershipTracking", 6141, 0),
    QLVO_SYNC_CTRL(20, "bFlushAndAbortPlaybackOnDeadLockDetection", 6142, 0),
    QLVO_SYNC_CTRL(21, "bCheckHeapInRoutineTraps", 6143, 0),
    QLVO_SYNC_CTRL(22, "bTrackCallStacksForRecord", 6144, 0),
    QLVO_SYNC_CTRL(23, "iUniformRandomSeed", 6145, 1234),
    QLVO_SYNC_CTRL(24, "bCheckForResourceLeaksOnFree", 6146, 0),
    QLVO_SYNC_CTRL(25, "bProtectRecordingAgainstWildRunningModeSwitches", 6147, 0),
    QLVO_SYNC_CTRL(26, "bUseSystemFileFlushingForRecording", 6148, 0),
    QLVO_SYNC_CTRL(27, "bWarningsAreFatalErrorsInRelease", 6149, 0),
    QLVO_SYNC_CTRL(28, "bEnableDebugWarningExcusing", 6150, 0),
    QLVO_SYNC_CTRL(29, "bBusyInfiniteWaitAllEvents", 6151, 1),
    QLVO_SYNC_CTRL(30, "Dls_SetRunningMode", 6160, 0),
    QLVO_SYNC_CTRL(31, "Dls_signalplaybackterminate", 6161, 0),
    QLVO_SYNC_CTRL(32, "Dls_HangDetection", 6162, 0),
    QLVO_SYNC_CTRL(33, "Dls_record_playback_RecordPlaybackEventCount_Modulus", 6163, 0),
    QLVO_SYNC_CTRL(34, "Dls_record_playback_Accesses", 6164, 0),
    QLVO_SYNC_CTRL(35, "Dls_hierarchy_list_killtree", 6165, 0),
    QLVO_SYNC_CTRL(36, "Dls_CloseThread", 6166, 0),
    QLVO_SYNC_CTRL(37, "Dls_RegisterCurrentThread", 6167, 0),
    QLVO_SYNC_CTRL(38, "Dls_RegisterChildOfCurrentThread", 6168, 0),
    QLVO_SYNC_CTRL(39, "Dls_ThreadCreate", 6169, 0),
    QLVO_SYNC_CTRL(40, "Dls_DoPlayback", 6170, 0),
    QLVO_SYNC_CTRL(41, "Dls_DoPlayback_flush_all_threads_from_playback_area", 6171, 0),
};
#undef QLVO_SYNC_ATTR
#undef QLVO_SYNC_CTRL
using SyncClass = GcaClassOps<SyncDesc>;

int sync_get_ca_interface(GenericCaOps **table, uint64_t *size) { return SyncClass::get_ca_interface(table, size); }

GenericCaOps *ops() { return g_ge.gcaGroupOps; }
void *group() { return g_ge.gcaGroup; }
}  // namespace

int zq_QLVOglobalenv_Create(GcaObject **location, void *owner, CaErrorCallback callback, GcaMutexCreateFn mcreate,
                            GcaMutexDestroyFn mdestroy, GcaMutexLockFn mlock, GcaMutexUnlockFn munlock,
                            void *globalMutex) {
    return GlobalEnvClass::create(location, owner, callback, mcreate, mdestroy, mlock, munlock, globalMutex);
}
void zq_QLVOglobalenv_Destroy(GcaObject **location) { GlobalEnvClass::destroy(location); }
int zq_QLVOglobalenv_GetCaInterface(GenericCaOps **table, uint64_t *size) {
    return GlobalEnvClass::get_ca_interface(table, size);
}

void zq_GlobalEnv_fErrorMessageCallback(CaUserBlock *, const char *, const char *text) {
    ca_raise(nullptr, MSG_GE_GENERICERRORMSG, text);
}

int ge_create_controls_group(zq_GcaGroup **location, void *owner, CaErrorCallback callback) {
    GcaGroupMember members[2] = {
        {owner, 1, "ge_", zq_QLVOglobalenv_GetCaInterface},
        {&g_sync, 1, "ts_", sync_get_ca_interface},
    };
    GeControls *ge = static_cast<GeControls *>(owner);
    uint64_t size = kGenericCaOpsSize;
    if (zq_GcaGroup_Create(location, owner, "QLVOglobalenv", callback, members, 2) != 0 ||
        zq_GcaGroup_GetCaInterface(&ge->gcaGroupOps, &size) != 0) {
        zq_GcaGroup_Destroy(location);
        return 1;
    }
    return 0;
}

GeControls *ge_controls() { return &g_ge; }

int ge_controls_init() {
    if (g_ready) return 0;
    if (mutex_create(&g_ge.gca_hGlobalResourceMutex, "global_env.gca_hGlobalResourceMutex", kGcaModule, 0) != 0)
        return 1;
    if (SyncClass::create(&g_sync.gca, &g_sync, nullptr, mutex_create, mutex_destroy, mutex_lock, mutex_unlock,
                          g_ge.gca_hGlobalResourceMutex) != 0 ||
        zq_QLVOglobalenv_Create(&g_ge.gca, &g_ge, zq_GlobalEnv_fErrorMessageCallback, mutex_create, mutex_destroy,
                                mutex_lock, mutex_unlock, g_ge.gca_hGlobalResourceMutex) != 0 ||
        ge_create_controls_group(&g_ge.gcaGroup, &g_ge, zq_GlobalEnv_fErrorMessageCallback) != 0) {
        ge_controls_release();
        return 1;
    }
    g_ready = true;
    return 0;
}

void ge_controls_release() {
    g_ready = false;
    if (g_ge.gca) zq_QLVOglobalenv_Destroy(&g_ge.gca);
    zq_GcaGroup_Destroy(&g_ge.gcaGroup);
    g_ge.gcaGroupOps = nullptr;
    SyncClass::destroy(&g_sync.gca);
    if (g_ge.gca_hGlobalResourceMutex) mutex_destroy(&g_ge.gca_hGlobalResourceMutex, kGcaModule, 0);
}

// ---- the exported family: each calls one slot of the group's table
#define QLVO_GE_GUARD \
    if (!g_ready) return kGeNotInitialised
extern "C" {
QLVO_API int QLVO_ge_getcalist(int **ids, const char ***names, int **typeCodes, int **listingFlags) {
    QLVO_GE_GUARD;
    ops()->getfieldtables(group(), ids, names, typeCodes, listingFlags);
    return 0;
}
#define QLVO_GE_TYPED(tag, OUT, IN)                                                                            \
    QLVO_API int QLVO_ge_get##tag(int id, OUT value) { QLVO_GE_GUARD; return ops()->get##tag(group(), id, value); } \
    QLVO_API int QLVO_ge_get##tag##2(const char *name, OUT value) {                                            \
        QLVO_GE_GUARD;                                                                                         \
        return ops()->get##tag##2(group(), name, value);                                                       \
    }                                                                                                          \
    QLVO_API int QLVO_ge_set##tag(int id, IN value) { QLVO_GE_GUARD; return ops()->set##tag(group(), id, value); }  \
    QLVO_API int QLVO_ge_set##tag##2(const char *name, IN value) {                                             \
        QLVO_GE_GUARD;                                                                                         \
        return ops()->set##tag##2(group(), name, value);                                                       \
    }
QLVO_GE_TYPED(intattrib, int *, int)
QLVO_GE_TYPED(intcontrol, int *, int)
QLVO_GE_TYPED(dblattrib, double *, double)
QLVO_GE_TYPED(dblcontrol, double *, double)
QLVO_GE_TYPED(strattrib, char *, const char *)
QLVO_GE_TYPED(strcontrol, char *, const char *)
#undef QLVO_GE_TYPED
QLVO_API int QLVO_ge_setdefaults(void) {
    QLVO_GE_GUARD;
    return ops()->setdefaults(group());
}
QLVO_API int QLVO_ge_setdefaultcontrol(int id) {
    QLVO_GE_GUARD;
    return ops()->setdefaultcontrol(group(), id);
}
QLVO_API int QLVO_ge_setdefaultcontrol2(const char *name) {
    QLVO_GE_GUARD;
    return ops()->setdefaultcontrol2(group(), name);
}
}

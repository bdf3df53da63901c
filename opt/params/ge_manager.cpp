// ge_manager: the global environment's controls and attributes (see
// ge_manager.h). The group's second member is the synchronisation singleton's
// own controls object; locks are the synchronisation layer's tracked mutexes.
#include "params/ge_manager.h"

#include "params/ca_messages.h"
#include "qlvo.h"
#include "sync/threadsync.h"

namespace {
GeControls g_ge{};
bool g_ready = false;   // set by ge_controls_init, cleared by ge_controls_release
bool g_synced = false;  // this part holds a reference of the synchronisation singleton
constexpr const char *kGeModule = "ge_manager";  // module named in the mutex calls
constexpr int kGeLineResourceMutex = 1;          // line named in the mutex calls

// ---- the synchronisation layer's tracked mutexes as the template's callbacks
int mutex_create(void **handle, const char *name, const char *module, int line) {
    return zq_ThreadSync01_Sglt_Mutex_Create(reinterpret_cast<zq_ThreadSync01_Mutex **>(handle), name, module, line);
}
void mutex_destroy(void **handle, const char *module, int line) {
    zq_ThreadSync01_Sglt_Mutex_Destroy(reinterpret_cast<zq_ThreadSync01_Mutex **>(handle), module, line);
}
int mutex_lock(void *handle, const char *module, int line) {
    return zq_ThreadSync01_Sglt_Mutex_Lock01(static_cast<zq_ThreadSync01_Mutex *>(handle), module, line);
}
void mutex_unlock(void *handle, const char *module, int line) {
    zq_ThreadSync01_Sglt_Mutex_Unlock(static_cast<zq_ThreadSync01_Mutex *>(handle), module, line);
}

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

// The synchronisation object's table handout, in the template's form.
int sync_get_ca_interface(GenericCaOps **table, uint64_t *size) {
    int n = static_cast<int>(*size);
    const void *t = nullptr;
    int rc = zq_ThreadSync01_Sglt_GetCaInterface(&t, &n);
    *size = static_cast<uint64_t>(n);
    if (table) *table = static_cast<GenericCaOps *>(const_cast<void *>(t));
    return rc;
}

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
        {zq_ThreadSync01_Sglt_GetObject(nullptr), 1, "ts_", sync_get_ca_interface},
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
    if (zq_ThreadSync01_Sglt_Init() != 0) return 1;
    g_synced = true;
    if (mutex_create(&g_ge.gca_hGlobalResourceMutex, "global_env.gca_hGlobalResourceMutex", kGeModule,
                     kGeLineResourceMutex) != 0 ||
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
    if (g_ge.gca_hGlobalResourceMutex) mutex_destroy(&g_ge.gca_hGlobalResourceMutex, kGeModule, kGeLineResourceMutex);
    if (g_synced) zq_ThreadSync01_Sglt_Free();
    g_synced = false;
}

// ---- the exported family: each calls one slot of the group's table
#define QLVO_GE_GUARD \
    if (!g_ready) return kGeNotInitialised
// A plain export written here: its arguments are table pointers, which the
// interface description has no type for.
extern "C" QLVO_API int QLVO_ge_getcalist(int **ids, const char ***names, int **typeCodes, int **listingFlags) {
    QLVO_GE_GUARD;
    ops()->getfieldtables(group(), ids, names, typeCodes, listingFlags);
    return 0;
}
// Implementations of the plain exports QLVO_ge_get<tag>, _get<tag>2,
// _set<tag>, _set<tag>2 (generated from the interface description).
#define QLVO_GE_TYPED(tag, OUT, IN)                                                                      \
    int QLVO_ge_get##tag##_internal(int id, OUT value) {                                                 \
        QLVO_GE_GUARD;                                                                                   \
        return ops()->get##tag(group(), id, value);                                                      \
    }                                                                                                    \
    int QLVO_ge_get##tag##2_internal(const char *name, OUT value) {                                      \
        QLVO_GE_GUARD;                                                                                   \
        return ops()->get##tag##2(group(), name, value);                                                 \
    }                                                                                                    \
    int QLVO_ge_set##tag##_internal(int id, IN value) {                                                  \
        QLVO_GE_GUARD;                                                                                   \
        return ops()->set##tag(group(), id, value);                                                      \
    }                                                                                                    \
    int QLVO_ge_set##tag##2_internal(const char *name, IN value) {                                       \
        QLVO_GE_GUARD;                                                                                   \
        return ops()->set##tag##2(group(), name, value);                                                 \
    }
QLVO_GE_TYPED(intattrib, int *, int)
QLVO_GE_TYPED(intcontrol, int *, int)
QLVO_GE_TYPED(dblattrib, double *, double)
QLVO_GE_TYPED(dblcontrol, double *, double)
QLVO_GE_TYPED(strattrib, char *, const char *)
QLVO_GE_TYPED(strcontrol, char *, const char *)
#undef QLVO_GE_TYPED
int QLVO_ge_setdefaults_internal() {
    QLVO_GE_GUARD;
    return ops()->setdefaults(group());
}
int QLVO_ge_setdefaultcontrol_internal(int id) {
    QLVO_GE_GUARD;
    return ops()->setdefaultcontrol(group(), id);
}
int QLVO_ge_setdefaultcontrol2_internal(const char *name) {
    QLVO_GE_GUARD;
    return ops()->setdefaultcontrol2(group(), name);
}

// ge_manager: see ge_manager.h. QLVO_ge_init brings up, in order: floating
// point, parameter tables, thread-sync singleton, header and process mutexes,
// error-location slots, the "QLVOinit" thread reference, the messaging root,
// switches, random seed, system version, object list, processor counts,
// interface table, header and resource mutexes, controls, timer model. Every
// step is checked; a failure runs QLVO_ge_release, which skips what does not
// exist and returns the record to its load-time image (library lock kept).
#include "core/ge_manager.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "callback/cbcore.h"
#include "core/problem.h"
#include "core/runtime_assert.h"
#include "core/standins.h"
#include "io/localfilecache.h"
#include "io/probdb.h"
#include "msg/messaging.h"
#include "msg/messagingtools.h"
#include "msg/wrtty.h"
#include "params/ca_manager.h"
#include "params/ge_manager.h"
#include "port/sysinfo.h"
#include "sync/threadsync.h"

namespace {
constexpr const char *kModule = "ge_manager";
constexpr const char kVersionText[] = "01.00.00";  // release number: three two-digit groups

void set_load_image(QLVOglobalenv *g) {
    std::recursive_mutex *lock = g->libraryLock;
    std::memset(static_cast<void *>(g), 0, sizeof *g);
    g->libraryLock = lock;
    g->header.msg.kind = kObjGlobalEnv;
    g->header.typeName = "QLVOglobalenv";
    g->header.callLogIdentity[0] = kCallLogIdentityDerived;
    g->cbRecordFlag = 1;
    std::memcpy(g->version, kVersionText, sizeof kVersionText);
    g->checkedMode = 1;
    g->crashedCompanion = 1;
}

std::recursive_mutex &library_lock() {
    static std::recursive_mutex lock;
    return lock;
}

QLVOglobalenv *make_record() {
    static QLVOglobalenv record;
    set_load_image(&record);
    record.libraryLock = &library_lock();
    return &record;
}
}  // namespace

QLVOglobalenv *zq_ge() {
    static QLVOglobalenv *const g = make_record();
    return g;
}

void zq_Library_Lock() { zq_ge()->libraryLock->lock(); }
void zq_Library_Unlock() { zq_ge()->libraryLock->unlock(); }

namespace {
bool g_fail_controls = false;  // test hook: the controls set cannot be built
}
bool zq_ge_controls_fail_for_test() {
    bool f = g_fail_controls;
    g_fail_controls = false;
    return f;
}
void zq_ge_fail_step_for_test(int step) {
    g_fail_controls = step == 1;
    standins_fail_next_for_test(step == 2 ? "detimer_model" : "");
}

// ---- object list ---------------------------------------------------------------------
void zq_ge_lock_create_destroy(const char *file, int line) {
    if (zq_ge()->Mutex_CreateOrDestroyUserProblem)
        zq_ThreadSync01_Sglt_Mutex_Lock01(zq_ge()->Mutex_CreateOrDestroyUserProblem, file, line);
}
void zq_ge_unlock_create_destroy(const char *file, int line) {
    if (zq_ge()->Mutex_CreateOrDestroyUserProblem)
        zq_ThreadSync01_Sglt_Mutex_Unlock(zq_ge()->Mutex_CreateOrDestroyUserProblem, file, line);
}

void zq_ge_objects_append(void *object) {
    QLVOglobalenv *g = zq_ge();
    if (!g->objects) return;
    zq_ge_lock_create_destroy(kModule, __LINE__);
    g->objects->ops->insertAt(g->objects, static_cast<int32_t>(g->objects->count),
                              static_cast<QLVOobject_s *>(object), nullptr);
    zq_ge_unlock_create_destroy(kModule, __LINE__);
}

void zq_ge_objects_remove(void *object) {
    QLVOglobalenv *g = zq_ge();
    if (!g->objects) return;
    zq_ge_lock_create_destroy(kModule, __LINE__);
    g->objects->ops->remove(g->objects, static_cast<QLVOobject_s *>(object));
    zq_ge_unlock_create_destroy(kModule, __LINE__);
}

int zq_ge_objects_count() {
    QLVOglobalenv *g = zq_ge();
    return g->objects ? static_cast<int>(g->objects->count) : 0;
}
void *zq_ge_objects_at(int index) {
    QLVOglobalenv *g = zq_ge();
    return g->objects && index >= 0 && static_cast<uint64_t>(index) < g->objects->count ? g->objects->items[index]
                                                                                        : nullptr;
}

// ---- start and release ------------------------------------------------------------------
extern "C" int QLVOgetinterfaces(void *const **out);

int QLVO_ge_init() {
    QLVOglobalenv *g = zq_ge();
    if (g->started) return 0;
    g->started = 1;
    bool ok = true;
    kern_fpu_control(1, &g->savedFpuWord);
    if (zq_CaManager_Init() != 0) ok = false;
    if (ok && zq_ThreadSync01_Sglt_Init() != 0) ok = false;
    g->header.msg.kind = kObjGlobalEnv;
    g->header.typeName = "QLVOglobalenv";
    g->header.registered = 0;
    g->header.callLogIdentity[0] = kCallLogIdentityDerived;
    g->cbRecordFlag = 1;
    if (ok && (zq_ThreadSync01_Sglt_Mutex_CreateCounted(&g->Mutex_CreateOrDestroyUserProblem,
                                                         "&global_env.Mutex_CreateOrDestroyUserProblem", kModule,
                                                         __LINE__) != 0 ||
               zq_ThreadSync01_Sglt_Mutex_CreateCounted(&g->Mutex_QLVOobjectheader, "&global_env.Mutex_QLVOobjectheader",
                                                         kModule, __LINE__) != 0))
        ok = false;
    runtime_assert_slots_init();
    g->probdbList = nullptr;
    if (ok && zq_ThreadSync01_Sglt_Thread_Reference_Get(&g->initThread, 0, "QLVOinit", nullptr, kModule, __LINE__) != 0)
        ok = false;
    if (ok && Mu_StateUpdate(&g->header.msg.unit.node, nullptr, nullptr, kModule, __LINE__) != 0) ok = false;
    if (ok) zq_Messaging_SetGlobalObject(&g->header.msg);
    g->checkedMode = 1;
    g->messagesSwitch = 0;
    zq_Messaging_SetMessagesSwitch(0);
    g->mallocHook = nullptr;
    g->callocHook = nullptr;
    g->reallocHook = nullptr;
    g->freeHook = nullptr;
    g->path[0] = '\0';
    g->libraryFile[0] = '\0';
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    const qlvo::port::OsVersion v = qlvo::port::os_version();
    g->osMajor = static_cast<int32_t>(v.major);
    g->osMinor = static_cast<int32_t>(v.minor);
    if (ok) {
        g->objects = SimpleArrayList_QLVOobject_Create();
        if (!g->objects) ok = false;
    }
    std::memset(g->processorInfo, 0, sizeof g->processorInfo);
    g->processorInfo[0] = qlvo::port::processor_count();
    if (ok) {
        void *const *table = nullptr;
        QLVOgetinterfaces(&table);
        g->interfaces = table;
        if (zq_ThreadSync01_Sglt_Init() != 0) {
            g->interfaces = nullptr;  // no second reference to release
            ok = false;
        }
    }
    if (ok && zq_ThreadSync01_Sglt_Mutex_CreateCounted(&g->header.hSectionCallBack, "global_env.header.hSectionCallBack",
                                                        kModule, __LINE__) != 0)
        ok = false;
    // Resource mutex, controls object and the controls set "QLVOglobalenv" ("ge_" and "ts_").
    if (ok && (zq_ge_controls_fail_for_test() || ge_controls_init() != 0)) ok = false;
    if (ok) {
        g->controls = ge_controls();
        g->gca_hGlobalResourceMutex = static_cast<zq_ThreadSync01_Mutex *>(g->controls->gca_hGlobalResourceMutex);
        uint64_t size = kGenericCaOpsSize;
        GenericCaOps *table = nullptr;
        if (zq_GcaGroup_GetCaInterface(&table, &size) != 0 || !table)
            ok = false;
        else
            g->controls->gcaGroupOps = table;
    }
    if (ok && detimer_load_builtin_model() != 1) ok = false;
    if (ok) {
        g->timerModelLoaded = 1;
        return 0;
    }
    QLVO_ge_release();
    return 1;
}

void QLVO_ge_release() {
    QLVOglobalenv *g = zq_ge();
    if (!g->started) return;
    cbcore_ge_released();
    if (g->objects) {
        while (g->objects->count > 0) {
            uint64_t before = g->objects->count;
            QLVOobjectheader *h = reinterpret_cast<QLVOobjectheader *>(g->objects->items[0]);
            if (zq_ObjectHeader_Destroy(h) != 0) break;
            if (g->objects->count == before) g->objects->ops->remove(g->objects, g->objects->items[0]);
        }
        g->objects->ops->free(g->objects);
        g->objects = nullptr;
    }
    detimer_free_builtin_model();
    if (g->header.hSectionCallBack) zq_ThreadSync01_Sglt_Mutex_Destroy(&g->header.hSectionCallBack, kModule, __LINE__);
    g->header.msg.kind = kObjDestroyed;
    if (g->controls) {
        ge_controls_release();
        g->controls = nullptr;
        g->gca_hGlobalResourceMutex = nullptr;
    }
    if (g->interfaces) {
        zq_ThreadSync01_Sglt_Free();
        g->interfaces = nullptr;
    }
    runtime_assert_slots_free();
    file_info_memo_free();
    probdb_cache_free();
    g->probdbList = nullptr;
    if (g->Mutex_CreateOrDestroyUserProblem)
        zq_ThreadSync01_Sglt_Mutex_Destroy(&g->Mutex_CreateOrDestroyUserProblem, kModule, __LINE__);
    if (g->Mutex_QLVOobjectheader) zq_ThreadSync01_Sglt_Mutex_Destroy(&g->Mutex_QLVOobjectheader, kModule, __LINE__);
    zq_CaManager_Free();
    zq_Messaging_SetGlobalObject(nullptr);
    zq_Messaging_FreeUnit(g, 0, &g->header.msg.unit);
    if (g->initThread) zq_ThreadSync01_Sglt_Thread_Reference_Release(&g->initThread, kModule, __LINE__);
    zq_ThreadSync01_Sglt_Free();
    kern_fpu_control(0, &g->savedFpuWord);
    set_load_image(g);
}

// ---- small QLVO_ge_ services ---------------------------------------------------------------
int QLVO_ge_getglobalenv_internal(void **out) {
    if (out) *out = zq_ge();
    return 0;
}

int QLVO_ge_setconsoleprob(QLVOprob prob) {
    QLVOglobalenv *g = zq_ge();
    if (g->gca_hGlobalResourceMutex) zq_ThreadSync01_Sglt_Mutex_Lock01(g->gca_hGlobalResourceMutex, kModule, __LINE__);
    int rc = 1;
    if (!g->consoleProb) {
        g->consoleProb = prob;
        rc = 0;
    }
    if (g->gca_hGlobalResourceMutex) zq_ThreadSync01_Sglt_Mutex_Unlock(g->gca_hGlobalResourceMutex, kModule, __LINE__);
    return rc;
}

int QLVO_ge_getlasterror_internal(int *code, char *text, int size, int *length) {
    int64_t len = size;
    zq_Messaging_GetLastError(&zq_ge()->header.msg.unit, text, &len, code);
    if (length) *length = static_cast<int>(len);
    return 0;
}

int zq_QLVOglobalenv_findparam(const char *name, int *id, int *flags, int) {
    GeControls *c = zq_ge()->controls;
    if (!c || !c->gcaGroupOps || !c->gcaGroupOps->getfieldinfo) return 0;
    int type = 0, listing = 0;
    if (c->gcaGroupOps->getfieldinfo(c->gcaGroup, name, id, &type, &listing) == 0) return 0;  // non-zero: found
    if (flags) *flags = type;
    return 1;
}


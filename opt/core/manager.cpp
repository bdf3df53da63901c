// manager: the object manager: header set-up and registration in the global
// object list, reference records (who is inside an object right now), release
// of a dying object and destruction by kind, type names, and the inactive
// debug-allocation entry points. All reference lists are guarded by the global
// environment's Mutex_QLVOobjectheader; the object list by
// Mutex_CreateOrDestroyUserProblem.
#include <cstring>

#include "core/ge_manager.h"
#include "core/objheader.h"
#include "callback/cbcore.h"
#include "core/problem.h"
#include "core/runtime_assert.h"
#include "prob/namelist.h"
#include "qlvo.h"
#include "sync/threadsync.h"

namespace {
constexpr const char *kModule = "manager";
constexpr int kLastNamedKind = 8;  // kinds 0..8 have type names

const char *const kKindNames[kLastNamedKind + 1] = {
    "QLVOprob",   "QLVOglobalenv",     "QLVOmipsolpool",    "QLVOmessagingadmin", "QLVOnamelist",
    "QLVOmipsolenum", "QLVOprobperturber", "QLVObranchobject", "QLVOparman"};

void lock_refs() {
    if (zq_ge()->Mutex_QLVOobjectheader) zq_ThreadSync01_Sglt_Mutex_Lock01(zq_ge()->Mutex_QLVOobjectheader, kModule, __LINE__);
}
void unlock_refs() {
    if (zq_ge()->Mutex_QLVOobjectheader) zq_ThreadSync01_Sglt_Mutex_Unlock(zq_ge()->Mutex_QLVOobjectheader, kModule, __LINE__);
}

void link(QLVOobjectheader *object, ObjectRef *record) {
    record->object = object;
    record->next = object->refs;
    object->refs = record;
}
void unlink(ObjectRef *record) {
    QLVOobjectheader *o = record->object;
    if (!o) return;
    for (ObjectRef **pp = &o->refs; *pp; pp = &(*pp)->next)
        if (*pp == record) {
            *pp = record->next;
            break;
        }
    record->next = nullptr;
}
}  // namespace

const char *zq_ObjectHeader_KindName(int kind) {
    return kind >= 0 && kind <= kLastNamedKind ? kKindNames[kind] : nullptr;
}

void zq_ObjectHeader_Setup(QLVOobjectheader *h, int kind, int registered) {
    std::memset(h, 0, sizeof *h);
    h->msg.kind = kind;
    h->typeName = zq_ObjectHeader_KindName(kind);
    h->callLogIdentity[0] = kCallLogIdentityDerived;
    h->registered = registered ? 1 : 0;
    if (h->registered) zq_ge_objects_append(h);
}

void zq_ObjectHeader_Enter(QLVOobjectheader *object, ObjectRef *record) {
    lock_refs();
    record->kind = kRefInspect;
    zq_ThreadSync01_Sglt_Thread_CurrentId(&record->ownerThread);
    link(object, record);
}

void zq_ObjectHeader_Leave(ObjectRef *record) {
    unlink(record);
    unlock_refs();
}

void zq_ObjectHeader_AddRef(QLVOobjectheader *object, ObjectRef *record) {
    record->object = object;
    zq_ThreadSync01_Sglt_Thread_CurrentId(&record->ownerThread);
    if (record->kind == kRefInspect) {
        link(object, record);
        return;
    }
    ObjectRef tmp{};
    zq_ObjectHeader_Enter(object, &tmp);
    link(object, record);
    zq_ObjectHeader_Leave(&tmp);
}

void zq_ObjectHeader_RemoveRef(QLVOobjectheader *object, ObjectRef *record) {
    if (record->kind == kRefInspect) {
        unlink(record);
        return;
    }
    ObjectRef tmp{};
    zq_ObjectHeader_Enter(object, &tmp);
    unlink(record);
    zq_ObjectHeader_Leave(&tmp);
}

int zq_ObjectHeader_Release(QLVOobjectheader *object) {
    if (object->msg.kind >= kObjSolutionPool && object->msg.kind <= kObjWorkQueue) cbcore_object_released(object);
    if (object->hSectionCallBack) zq_ThreadSync01_Sglt_Mutex_Destroy(&object->hSectionCallBack, kModule, __LINE__);
    object->msg.kind = kObjDestroyed;
    if (object->registered) zq_ge_objects_remove(object);
    return 0;
}

int zq_ObjectHeader_Destroy(QLVOobjectheader *object) {
    if (!object) return 0;
    switch (object->msg.kind) {
        case kObjProblem: {
            QLVOprob p = reinterpret_cast<QLVOprob>(object);
            newprob_free(&p, 0);
            return 0;
        }
        case kObjGlobalEnv:
            return 0;
        case kObjNameList:
            return nml_destroy_object(object);
        default:
            // Pools, name lists, enumerators and work queues are destroyed by
            // their own modules once they exist; until then, as for the kinds
            // no one can destroy here, the release is told so.
            runtime_assert_set_location(__FILE__, __LINE__);
            runtime_assert_warning(nullptr, "Don't know how to destroy object %p of type %s", static_cast<void *>(object),
                                   object->typeName ? object->typeName : "");
            return 1;
    }
}

int QLVOgetobjecttypename_internal(void *object, const char **name) {
    const QLVOobjectheader *h = static_cast<const QLVOobjectheader *>(object);
    if (!h || h->msg.kind < 0 || h->msg.kind > kLastNamedKind) return 1;
    if (name) *name = kKindNames[h->msg.kind];
    return 0;
}

// Implementations of the plain debug-allocator exports: this build has no
// debug allocator, so each warns and reports nothing.
int QLVOdbgmalloc_getheapusage_internal(int64_t *used, int64_t *peak) {
    if (used) *used = 0;
    if (peak) *peak = 0;
    runtime_assert_set_location(__FILE__, __LINE__);
    runtime_assert_warning(nullptr, "Optimizer not compiled with 'debug-malloc' enabled!");
    return 0;
}

int zq_dbgmalloc_inactive(int) {
    runtime_assert_set_location(__FILE__, __LINE__);
    runtime_assert_warning(nullptr, "Optimizer not compiled with 'debug-malloc' enabled");
    return 0;
}

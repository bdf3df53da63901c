// objheader: the header every library object starts with, the reference
// records that mark an object as in use, and the object manager's operations
// (registration in the global object list, reference lists, release and
// destruction by kind, type names).
// Entry points: zq_ObjectHeader_Setup/_Enter/_Leave/_AddRef/_RemoveRef/
// _Release/_Destroy, QLVOgetobjecttypename_internal. Callers: every object
// constructor and destructor, the global environment's release, entry frames.
// Owns nothing: headers are embedded in their objects; all reference lists are
// guarded by the global environment's Mutex_QLVOobjectheader.
#pragma once
#include <cstdint>

#include "msg/msgobject.h"

struct zq_ThreadSync01_Mutex;

// How an interface call, accessor or callback uses an object.
enum ObjectRefKind : int32_t {
    kRefExclusive = 0,  // an interface call of the exclusive group
    kRefShared = 1,     // a call others may share
    kRefCallback = 2,   // a user callback of the object is running
    kRefInspect = 3,    // temporary record of zq_ObjectHeader_Enter
};

struct QLVOobjectheader;

// A reference record: lives in the frame of whoever links it.
struct ObjectRef {
    int32_t kind;                // ObjectRefKind
    QLVOobjectheader *object;    // object it is linked into
    uint64_t ownerThread;        // operating-system id of the linking thread
    ObjectRef *next;             // next, older record
};

// Call-log identity marker meaning "derive the identity from the object".
constexpr int32_t kCallLogIdentityDerived = 12;

struct QLVOobjectheader {
    MsgObjectHeader msg;          // kind, header messaging unit (first: the message system reads it)
    const char *typeName;         // constant text of the kind
    volatile int32_t registered;  // 1 when in the global object list
    ObjectRef *refs;              // newest reference record, or null
    int32_t callLogIdentity[2];   // first word 12: derived; internal work problems {0, 254}
    zq_ThreadSync01_Mutex *hSectionCallBack;  // header mutex, null when not created
    void *callbackQueue;          // queue that serves the object, null when none
};

// Type name of a kind 0..8, or null.
const char *zq_ObjectHeader_KindName(int kind);
// Header set-up of a constructor: zeroes the header, sets kind and type name,
// marker 12, and when `registered` appends the object to the object list.
void zq_ObjectHeader_Setup(QLVOobjectheader *h, int kind, int registered);
void zq_ObjectHeader_Enter(QLVOobjectheader *object, ObjectRef *record);
void zq_ObjectHeader_Leave(ObjectRef *record);
void zq_ObjectHeader_AddRef(QLVOobjectheader *object, ObjectRef *record);
void zq_ObjectHeader_RemoveRef(QLVOobjectheader *object, ObjectRef *record);
int zq_ObjectHeader_Release(QLVOobjectheader *object);
int zq_ObjectHeader_Destroy(QLVOobjectheader *object);
int QLVOgetobjecttypename_internal(void *object, const char **name);

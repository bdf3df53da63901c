// threadsync: the thread-sync object zq_ThreadSync01 and its singleton entries.
//
// What it is for: every module of the library creates named, registered,
// re-entrant mutexes, events and semaphores, starts threads and waits for them
// through one process-wide thread-sync object, the singleton, reached through
// the zq_ThreadSync01_Sglt_* entries (interface-table slots 0 to 33). Several
// objects may exist (tests make their own); each owns its registries of tracked
// threads and sync objects, the unique names of all of them, four internal
// tracked mutexes, its 42 controls and attributes (threadsync_ca.cpp) and the
// error-callback record through which the port (port/sync_port.h) reports.
//
// Main entry points: zq_ThreadSync01_Sglt_Init / _Free and the other singleton
// entries; the instance operations zq_ThreadSync01_Create,
// zq_ThreadSync01_destroy_misc_resources, zq_ThreadSync01_Mutex_*,
// zq_ThreadSync01_Event_*, zq_ThreadSync01_Semaphore_*, zq_ThreadSync01_Thread_*.
//
// Locks an object owns, in the order they are taken: hRunningModeMutex, then
// hPlaybackMutex, then hRegistryMutex (guards registries, names, thread
// records and the control accessors); hHangDetectionMutex before
// hRegistryMutex; the internal tracked mutexes hMutex_CreatDestr_GenericSyncObject,
// hMutex_CreatDestr_Thread and hMutex_LogMemoryState before hRegistryMutex,
// never while holding it.
//
// Running modes: only Normal is carried out here. Record and Playback (the
// sequence file and its hook) come with their own module; until then a switch
// to them fails and every tracked operation takes the Normal path.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "ds/dynarray.h"
#include "port/sync_port.h"

struct zq_ThreadSync01;
struct zq_ThreadSync01_Thread;
struct zq_ThreadSync01_Gca;
struct zq_ThreadSync01_Indexes;  // the registry indexes (private)

// ---------------------------------------------------------------------------
// The 42 controls and attributes: ordinal, name, id, kind (1 attribute,
// 2 control), default. One description, expanded into the object's members,
// the field table and the accessors.
// ---------------------------------------------------------------------------
#define ZQ_TS01_FIELDS(X)                                                      \
    X(0, iMutexCount, 6100, 1, 0)                                              \
    X(1, iThreadCount, 6101, 1, 0)                                             \
    X(2, iEventCount, 6102, 1, 0)                                              \
    X(3, iSemaphoreCount, 6103, 1, 0)                                          \
    X(4, iUniqueNamesCount, 6104, 1, 0)                                        \
    X(5, iUniqueNames_LastUsedIndex, 6105, 1, 0)                               \
    X(6, iTemporaryThreadCount, 6106, 1, 0)                                    \
    X(7, iTemporaryThreadCount_Active, 6107, 1, 0)                             \
    X(8, iRecordPlaybackEventCount, 6110, 1, 0)                                \
    X(9, iRunningMode_Current, 6111, 1, 0)                                     \
    X(10, iRunningMode_StartCount_Playback, 6112, 1, 0)                        \
    X(11, iRunningMode_StartCount_Record, 6113, 1, 0)                          \
    X(12, iThreadsInPlaybackArea, 6120, 1, 0)                                  \
    X(13, PlayBack_bBreakLoopNow, 6121, 1, 0)                                  \
    X(14, HangDetection_bIsRunning, 6130, 1, 0)                                \
    X(15, OnHangDetection_iCallbackCount, 6131, 1, 0)                          \
    X(16, HangDetection_bKillAllThreadsNow, 6132, 1, 0)                        \
    X(17, HangDetection_bBreakLoopNow, 6133, 1, 0)                             \
    X(18, bUseLatencyTracking, 6140, 2, 0)                                     \
    X(19, bUseWaitingAndMutexOwnershipTracking, 6141, 2, 0)                    \
    X(20, bFlushAndAbortPlaybackOnDeadLockDetection, 6142, 2, 0)               \
    X(21, bCheckHeapInRoutineTraps, 6143, 2, 0)                                \
    X(22, bTrackCallStacksForRecord, 6144, 2, 0)                               \
    X(23, iUniformRandomSeed, 6145, 2, 1234)                                   \
    X(24, bCheckForResourceLeaksOnFree, 6146, 2, 0)                            \
    X(25, bProtectRecordingAgainstWildRunningModeSwitches, 6147, 2, 0)         \
    X(26, bUseSystemFileFlushingForRecording, 6148, 2, 0)                      \
    X(27, bWarningsAreFatalErrorsInRelease, 6149, 2, 0)                        \
    X(28, bEnableDebugWarningExcusing, 6150, 2, 0)                             \
    X(29, bBusyInfiniteWaitAllEvents, 6151, 2, 1)                              \
    X(30, Dls_SetRunningMode, 6160, 2, 0)                                      \
    X(31, Dls_signalplaybackterminate, 6161, 2, 0)                             \
    X(32, Dls_HangDetection, 6162, 2, 0)                                       \
    X(33, Dls_record_playback_RecordPlaybackEventCount_Modulus, 6163, 2, 0)    \
    X(34, Dls_record_playback_Accesses, 6164, 2, 0)                            \
    X(35, Dls_hierarchy_list_killtree, 6165, 2, 0)                             \
    X(36, Dls_CloseThread, 6166, 2, 0)                                         \
    X(37, Dls_RegisterCurrentThread, 6167, 2, 0)                               \
    X(38, Dls_RegisterChildOfCurrentThread, 6168, 2, 0)                        \
    X(39, Dls_ThreadCreate, 6169, 2, 0)                                        \
    X(40, Dls_DoPlayback, 6170, 2, 0)                                          \
    X(41, Dls_DoPlayback_flush_all_threads_from_playback_area, 6171, 2, 0)

constexpr int zq_ThreadSync01_FieldCount = 42;

// Object kinds of named objects (also the header's type).
enum zq_ThreadSync01_ObjectKind {
    zq_TS01_Kind_Unknown = 0,
    zq_TS01_Kind_Thread = 1,
    zq_TS01_Kind_TemporaryThread = 2,
    zq_TS01_Kind_Mutex = 3,
    zq_TS01_Kind_Event = 4,
    zq_TS01_Kind_Semaphore = 5,
    zq_TS01_Kind_Threads_WaitForMultiple = 6,
    zq_TS01_Kind_Thread_Create = 7,
};

// Registry codes of zq_ThreadSync01_ReserveSlots.
enum {
    zq_TS01_Registry_Mutexes = 1,
    zq_TS01_Registry_Threads = 2,
    zq_TS01_Registry_UniqueNames = 4,
    zq_TS01_Registry_Events = 5,
    zq_TS01_Registry_Semaphores = 6,
    zq_TS01_Registry_TemporaryThreads = 7,
};

// ---------------------------------------------------------------------------
// Latency tracking of lock and wait times
// ---------------------------------------------------------------------------
struct zq_AdaptiveHistogram;  // distribution of the samples (ds/histogram.h)
struct zq_SyncPort_LatencyTracker {
    int64_t iTotalTicks;
    int64_t iGrantedCount;
    int64_t iFailedCount;
    int64_t iOutOfRangeCount;
    zq_AdaptiveHistogram *Histogram;
    zq_SyncPort_Mutex hLock;  // guards the update when present
};
int zq_SyncPort_LatencyTracker_Create(zq_SyncPort_LatencyTracker **out, zq_SyncPort_ErrorCallback *cb);
int zq_SyncPort_LatencyTracker_Destroy(zq_SyncPort_LatencyTracker **tracker);
int zq_SyncPort_LatencyTracker_AddLock(zq_SyncPort_LatencyTracker *tracker, zq_SyncPort_ErrorCallback *cb);

// ---------------------------------------------------------------------------
// Tracked objects
// ---------------------------------------------------------------------------
struct zq_ThreadSync01_GenericSyncObjectHeader {
    int32_t type;                    // object kind (3 mutex, 4 event, 5 semaphore, 6, 7 pseudo objects)
    int32_t iIndex;                  // one-based registry slot; 0 for the pseudo objects
    int32_t iLastAccessThreadIndex;  // thread of the last recorded access
    char *sName;                     // registered unique name (owned; constant for pseudo objects)
    zq_ThreadSync01 *ts01;           // owning object
    zq_SyncPort_LatencyTracker *LatencyTracker;
    zq_SyncPort_Mutex hHeaderLock;   // guards WaitingAccesses
    void *WaitingAccesses;           // accesses waiting for the object (record and playback)
};

struct zq_ThreadSync01_Mutex {
    zq_ThreadSync01_GenericSyncObjectHeader h;
    int32_t bCounted;                       // lock-depth counting on
    uint64_t iLockDepth;                    // kept only when counted
    zq_SyncPort_Mutex hSpMutex;             // the lock itself
    zq_ThreadSync01_Thread *tHolderThread;  // holder as noted by the record/playback lock step
    const char *sLockFile;                  // site of the outermost lock of a counted mutex
    int32_t iLockLine;
};

struct zq_ThreadSync01_Event {
    zq_ThreadSync01_GenericSyncObjectHeader h;
    zq_SyncPort_Event hSpEvent;
};

struct zq_ThreadSync01_Semaphore {
    zq_ThreadSync01_GenericSyncObjectHeader h;
    zq_SyncPort_Semaphore hSpSemaphore;
};

// A tracked thread.
struct zq_ThreadSync01_Thread {
    uint64_t iSerial;           // registration serial
    int32_t iIndex;             // slot in Threads (temporary threads: negated slot)
    zq_SyncPort_Thread hThread; // owned duplicated handle, or null
    uint64_t hThreadId;         // operating-system id
    char *sName;                // registered unique name
    int32_t bInPlaybackArea;    // playback state
    zq_SyncPort_Event tWaitEvent;  // the thread's own event (kept while closed)
    void *pReleasedWith;        // playback state
    void *pCurrentAccess;
    int32_t bClosed;
    int32_t iReferenceCount;    // references handed out and not yet released
    int32_t bSelfReference;     // the thread's own reference while its routine runs
    int32_t bInCreation;
    int32_t bWaiting;
    int32_t bAutoRegistered;    // placeholder made by automatic registration
    zq_ThreadSync01 *ts01;
    int32_t iPlayback1, iPlayback2, iPlayback3;  // playback activity counters
    const char *sCurrentAccessFile;
    int32_t iCurrentAccessLine;
    void *pWaitedObject;
    uint64_t hParentThreadId;   // creation tree
    zq_ThreadSync01_Thread *tParent, *tFirstChild, *tNextSibling, *tPrevSibling;
};

// Descriptor handed with the detail kinds 1 (registration) and 2 (release).
struct zq_ThreadSync01_RegistrationInfo {
    int32_t iFirst;
    zq_ThreadSync01_Thread *tTemporaryThread;  // scratch record, cleared by the lock
    const char *sTransactionName;
    int32_t bObjectGone;
    int32_t iReferenceCount;
    const char *sName;
    const char *sRelatedName;
};

// Descriptor of the detail kind 4 (creation and destruction of sync objects).
struct zq_ThreadSync01_GenericSyncObject {
    const char *sCreateOrDestroy;       // "Create_" or "Destroy"
    const char *sGenericObjectTypeName; // "Mutexes", "Events" or "Semaphores"
    char *sGenericObjectName;           // owned copy of the name
};

// Descriptor of one pass of a thread wait (detail kind 3).
struct zq_ThreadSync01_WaitListSetup {
    int32_t iFirst;
    int32_t i;
    int32_t iHandleListCount;
    int32_t ThreadNames_Crc;
    int32_t iThreads2WaitCount;
    int32_t iWaitMilliseconds;
    const char *sWaitAll;
    const char *sRet;
    const char *ParentThreadName;
    const char *CurrentThreadName;
};

// One entry of the UniqueNames registry (16 bytes).
struct zq_0x1iHashTable;  // the integer set zq_I1HashSet (ds/chained_hash_instances.h)
struct zq_ThreadSync01_UniqueName {
    char *sBaseName;  // null marks a free entry
    zq_0x1iHashTable *tNumbers;  // numbers given out for the base name (a zq_I1HashSet), kept when freed
};

// ---------------------------------------------------------------------------
// The object
// ---------------------------------------------------------------------------
struct zq_ThreadSync01 {
    zq_ThreadSync01_Gca *gca;
#define ZQ_TS01_MEMBER(ord, name, id, kind, def) int32_t name;
    ZQ_TS01_FIELDS(ZQ_TS01_MEMBER)
#undef ZQ_TS01_MEMBER
    zq_SyncPort_Mutex hRegistryMutex;
    zq_SyncPort_Mutex hPlaybackMutex;
    zq_SyncPort_Mutex hRunningModeMutex;
    zq_SyncPort_Mutex hHangDetectionMutex;
    zq_SyncPort_Event hHangDetectionStartedEvent, hHangDetectionEndedEvent, hPlaybackAreaEmptyEvent;
    zq_ThreadSync01_Mutex *hMutex_CreatDestr_GenericSyncObject;
    zq_ThreadSync01_Mutex *hMutex_iUniformRandomSeed;
    zq_ThreadSync01_Mutex *hMutex_LogMemoryState;
    zq_ThreadSync01_Mutex *hMutex_CreatDestr_Thread;
    FILE *fpRecord, *fpPlayback, *fpDebugLog;
    int32_t bIsBeingDestroyed;
    zq_ThreadSync01_GenericSyncObjectHeader GsoThreadsWaitForMultiple;
    zq_ThreadSync01_GenericSyncObjectHeader GsoThreadCreate;
    zq_SyncPort_Thread hHangDetectionThread;
    uint64_t HangDetectionThreadId, HangDetectionOwnerThreadId;
    zq_SyncPort_ErrorCallback ErrorCallback;
    zq_ThreadSync01_Indexes *idx;  // the key and name tables of every registry
    uint64_t iRegistrationCounter;
    // The six registries and their one-based views.
    int32_t bCreationComplete;     // creation ran to its end (teardown waits only then)
    void *RecordText;              // sequence-line buffer (record mode)
    zq_DynArray *Mutexes_a, *Threads_a, *UniqueNames_a, *Events_a, *Semaphores_a, *TemporaryThreads_a;
    zq_ThreadSync01_Mutex **Mutexes;
    zq_ThreadSync01_Thread **Threads;
    zq_ThreadSync01_UniqueName *UniqueNames;
    zq_ThreadSync01_Event **Events;
    zq_ThreadSync01_Semaphore **Semaphores;
    zq_ThreadSync01_Thread **TemporaryThreads;
};

// ---------------------------------------------------------------------------
// Instance operations
// ---------------------------------------------------------------------------
int zq_ThreadSync01_Create(zq_ThreadSync01 *ts);
void zq_ThreadSync01_destroy_misc_resources(zq_ThreadSync01 *ts);
// Allocates a zero-filled object and creates it; 0, or 1 with *out null.
int zq_ThreadSync01_New(zq_ThreadSync01 **out);
// Tears an object made by zq_ThreadSync01_New down and frees it; clears *ts.
void zq_ThreadSync01_Delete(zq_ThreadSync01 **ts);

int zq_ThreadSync01_Warning(zq_ThreadSync01 *ts, int position, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
int zq_ThreadSync01_OnError(zq_SyncPort_ErrorCallback *cb, const zq_SyncPort_ErrorReport *r);
int zq_ThreadSync01_Sglt_OnError(zq_SyncPort_ErrorCallback *cb, const zq_SyncPort_ErrorReport *r);
// Debug-log line: to the debug-log file when set, else standard output; flushed.
void zq_ThreadSync01_DebugLogPrint(zq_ThreadSync01 *ts, const char *format, ...) __attribute__((format(printf, 2, 3)));
// Sequence-file line; 0 when written, 1 when the object is not recording.
int zq_ThreadSync01_WriteSequenceLine(zq_ThreadSync01 *ts, int takeRegistryLock, int flush, const char *format, ...)
    __attribute__((format(printf, 4, 5)));
// Heap check of the routine traps: 0 when sound.
int zq_ThreadSync01_HeapCheck(const char *routine, int direction);
int zq_ThreadSync01_SetRunningMode(zq_ThreadSync01 *ts, int mode, const char *file, int flag, const char *debugLog);

// Uniform random generator.
double zq_ThreadSync01_UniformRandom_Step(uint32_t *state);
double zq_ThreadSync01_UniformRandom(zq_ThreadSync01 *ts, const char *file, int line);
int zq_ThreadSync01_UniformRandom_SetSeed(zq_ThreadSync01 *ts, uint32_t seed, const char *file, int line);
int zq_ThreadSync01_UniformRandom_GetSeed(zq_ThreadSync01 *ts, uint32_t *seed, const char *file, int line);

// Registries and names (callers hold hRegistryMutex unless stated).
int zq_ThreadSync01_ReserveSlots(zq_ThreadSync01 *ts, int64_t n, int code, int keep);
int zq_ThreadSync01_RegistryCodeByName(const char *text, int *code);
void zq_ThreadSync01_ClearRegistrySlots(zq_ThreadSync01 *ts, int code, int64_t first, const int64_t *limit);
int zq_ThreadSync01_ClearRegistrySlotsByPointer(zq_ThreadSync01 *ts, const void *p, int *found, int64_t first,
                                                const int64_t *limit);
char *zq_ThreadSync01_NormaliseName(const char *name, int kind, int extra, char *buffer);
int zq_ThreadSync01_MakeUniqueName(zq_ThreadSync01 *ts, int kind, const char *name, char **result);
int zq_ThreadSync01_ReleaseUniqueName(zq_ThreadSync01 *ts, char **name);
// Transaction names: the text goes to buffer (ownership -1), a heap block
// (ownership 1, freed by the caller) or is a constant (ownership 0).
const char *zq_ThreadSync01_MakeRegistrationName(zq_ThreadSync01 *ts, uint64_t targetId, uint64_t callerId,
                                                 int bSelfCreation, const char *creationInfo, const char *nameGiven,
                                                 char *buffer256, int *ownership);
const char *zq_ThreadSync01_MakeReleaseName(zq_ThreadSync01 *ts, zq_ThreadSync01_Thread *t, uint64_t callerId,
                                            int bSelfDestruct, const char *creationInfo, char *buffer256,
                                            int *ownership);
int zq_ThreadSync01_MakeCreationInfo(int bReference, int bIsChild, const char *name, const char *creatorName,
                                     char **result);
typedef int (*zq_ThreadSync01_TreeVisitor)(zq_ThreadSync01 *ts, zq_ThreadSync01_Thread *node, int depth, void *user);
int zq_ThreadSync01_Thread_WalkTree(zq_ThreadSync01 *ts, zq_ThreadSync01_Thread *node, int depth,
                                    zq_ThreadSync01_TreeVisitor visitor, void *user);

// Tracked mutexes.
int zq_ThreadSync01_Mutex_Create(zq_ThreadSync01 *ts, zq_ThreadSync01_Mutex **out, const char *name, const char *file,
                                 int line);
int zq_ThreadSync01_Mutex_CreateCounted(zq_ThreadSync01 *ts, zq_ThreadSync01_Mutex **out, const char *name,
                                        const char *file, int line);
int zq_ThreadSync01_Mutex_Destroy(zq_ThreadSync01_Mutex **handle, const char *file, int line);
int zq_ThreadSync01_Mutex_Lock01(zq_ThreadSync01_Mutex *m, const char *file, int line);
int zq_ThreadSync01_Mutex_Unlock(zq_ThreadSync01_Mutex *m, const char *file, int line);
int zq_ThreadSync01_Mutex_Lock02(zq_ThreadSync01_Mutex *m, int detailKind, void *detail, const char *file, int line);
int zq_ThreadSync01_Mutex_Unlock02(zq_ThreadSync01_Mutex *m, int detailKind, void *detail, const char *file,
                                   int line);
int zq_ThreadSync01_Mutex_GetOwnerThreadId(zq_ThreadSync01_Mutex *m, uint64_t *id);
int zq_ThreadSync01_Mutex_CheckOwnedByCurrentThread(zq_ThreadSync01_Mutex *m);
int zq_ThreadSync01_Mutex_GetLockDepth(zq_ThreadSync01_Mutex *m, int32_t *depth);

// Tracked events and semaphores.
int zq_ThreadSync01_Event_Create(zq_ThreadSync01 *ts, zq_ThreadSync01_Event **out, const char *name, const char *file,
                                 int line);
int zq_ThreadSync01_Event_Destroy(zq_ThreadSync01_Event **handle, const char *file, int line);
int zq_ThreadSync01_Event_Set(zq_ThreadSync01_Event *e, const char *file, int line);
int zq_ThreadSync01_Event_Reset(zq_ThreadSync01_Event *e, const char *file, int line);
int zq_ThreadSync01_Event_Wait(zq_ThreadSync01_Event *e, int ms, int *bThreadWasSignaled, const char *file, int line);
int zq_ThreadSync01_Semaphore_Create(zq_ThreadSync01 *ts, zq_ThreadSync01_Semaphore **out, const char *name,
                                     int iInitialCount, int iMaxCount, const char *file, int line);
int zq_ThreadSync01_Semaphore_Destroy(zq_ThreadSync01_Semaphore **handle, const char *file, int line);
int zq_ThreadSync01_Semaphore_Wait(zq_ThreadSync01_Semaphore *s, int ms, int *bThreadWasSignaled, const char *file,
                                   int line);
int zq_ThreadSync01_Semaphore_ChangeCount(zq_ThreadSync01_Semaphore *s, int iDelta, int *iPreviousCount,
                                          const char *file, int line);

// Tracked threads.
typedef uint32_t (*zq_ThreadSync01_ThreadProc)(void *arg);
int zq_ThreadSync01_Thread_Create(zq_ThreadSync01 *ts, zq_ThreadSync01_Thread **ref, zq_ThreadSync01_ThreadProc proc,
                                  void *arg, const char *name, int bIsChild, const char *file, int line);
int zq_ThreadSync01_Thread_Create_priv(zq_ThreadSync01 *ts, zq_ThreadSync01_Thread **ref,
                                       zq_ThreadSync01_ThreadProc proc, void *arg, const char *name, int bIsChild,
                                       const char *file, int line, const char **pOutName);
int zq_ThreadSync01_Thread_Reference_Get(zq_ThreadSync01 *ts, zq_ThreadSync01_Thread **ref, uint64_t id,
                                         const char *name, int32_t *previousCount, const char *file, int line);
int zq_ThreadSync01_Thread_Reference_Release(zq_ThreadSync01_Thread **ref, const char *file, int line);
int zq_ThreadSync01_Thread_FindById(zq_ThreadSync01 *ts, uint64_t id, int *slot, void **entry);
int zq_ThreadSync01_Thread_Register(zq_ThreadSync01 *ts, zq_ThreadSync01_Thread **ref, int bSelfCreation,
                                    int bCounted, uint64_t id, uint64_t parentId, const char *name,
                                    zq_SyncPort_Thread handle, const char *creationInfo, int relatedSlot, int *slot,
                                    int bExisting, int bAutoRegistered, const char *file, int line);
int zq_ThreadSync01_Thread_RegisterRecord(zq_ThreadSync01 *ts, zq_ThreadSync01_Thread **ref, int bSelfCreation,
                                          int bCounted, int bAutoRegistered, uint64_t id, uint64_t parentId,
                                          const char *name, zq_SyncPort_Thread handle, int *slot);
int zq_ThreadSync01_Thread_DropReference(zq_ThreadSync01 *ts, int slot, const char *creationInfo, int bSelfDestruct,
                                         int *bObjectGone, const char *file, int line);
int zq_ThreadSync01_Thread_Deregister(zq_ThreadSync01 *ts, zq_ThreadSync01_Thread *t, int unused1, int unused2,
                                      int force);
int zq_ThreadSync01_Thread_GetUserTime(zq_ThreadSync01 *ts, zq_ThreadSync01_Thread *ref, double *seconds);
int zq_ThreadSync01_Thread_AssertCurrentThreadIsOnlyRemainingThread(zq_ThreadSync01 *ts);
const char *zq_ThreadSync01_Thread_GetName(zq_ThreadSync01 *ts, char *buffer, int size, int64_t *length);
int zq_ThreadSync01_Thread_GetRelationship(zq_ThreadSync01 *ts, uint64_t a, uint64_t b, int32_t *bAreRelated,
                                           int32_t *iRelationshipStatus);
int zq_ThreadSync01_Thread_SetSimpleAncestry(zq_ThreadSync01 *ts, uint64_t a, uint64_t b, int32_t *bAreRelated,
                                             int32_t *iRelationshipStatus);
int zq_ThreadSync01_Thread_CollectWaitTargets(zq_ThreadSync01 *ts, int n, zq_ThreadSync01_Thread **refs,
                                              zq_ThreadSync01_Thread *parent, int *targetCount,
                                              zq_SyncPort_Thread **handles, zq_ThreadSync01_Thread ***records,
                                              void *unused, int *finishedPosition,
                                              zq_ThreadSync01_Thread **waiting);
int zq_ThreadSync01_Thread_WaitForMultiple3(zq_ThreadSync01 *ts, int n, zq_ThreadSync01_Thread **refs, int bWaitAll,
                                            zq_ThreadSync01_Thread *parent, int ms, int *bWaitWasSignalled,
                                            int *iFinished_ThreadIndex_Zb, const char *file, int line);
void zq_ThreadSync01_HangDetection_Stop(zq_ThreadSync01 *ts, int kill);

// ---------------------------------------------------------------------------
// Singleton entries (interface-table slots 0 to 33)
// ---------------------------------------------------------------------------
int zq_ThreadSync01_Sglt_Init();
void zq_ThreadSync01_Sglt_Free();
int zq_ThreadSync01_Sglt_IsInitialised();
double zq_ThreadSync01_Sglt_UniformRandom(const char *file, int line);
int zq_ThreadSync01_Sglt_UniformRandom_SetSeed(uint32_t seed, const char *file, int line);
int zq_ThreadSync01_Sglt_UniformRandom_GetSeed(uint32_t *seed, const char *file, int line);
int zq_ThreadSync01_Sglt_SetRunningMode(int mode, const char *file, int flag, const char *debugLog);
typedef int (*zq_ThreadSync01_HangCallback)(zq_ThreadSync01 *ts, void *user, int value, int count, int *flag1,
                                            int *flag2);
int zq_ThreadSync01_Sglt_SetHangDetectionMode(zq_ThreadSync01_HangCallback cb, void *user, int arg);
int zq_ThreadSync01_Sglt_Mutex_GetOwnerThreadId(zq_ThreadSync01_Mutex *m, uint64_t *id);
int zq_ThreadSync01_Sglt_Mutex_CheckOwnedByCurrentThread(zq_ThreadSync01_Mutex *m);
int zq_ThreadSync01_Sglt_Mutex_Destroy(zq_ThreadSync01_Mutex **handle, const char *file, int line);
int zq_ThreadSync01_Sglt_Mutex_Create(zq_ThreadSync01_Mutex **out, const char *name, const char *file, int line);
int zq_ThreadSync01_Sglt_Mutex_CreateCounted(zq_ThreadSync01_Mutex **out, const char *name, const char *file,
                                             int line);
int zq_ThreadSync01_Sglt_Mutex_GetLockDepth(zq_ThreadSync01_Mutex *m, int32_t *depth);
int zq_ThreadSync01_Sglt_Mutex_Unlock(zq_ThreadSync01_Mutex *m, const char *file, int line);
int zq_ThreadSync01_Sglt_Mutex_Lock01(zq_ThreadSync01_Mutex *m, const char *file, int line);
int zq_ThreadSync01_Sglt_Event_Destroy(zq_ThreadSync01_Event **handle, const char *file, int line);
int zq_ThreadSync01_Sglt_Event_Create(zq_ThreadSync01_Event **out, int mode, const char *name, const char *file,
                                      int line);
int zq_ThreadSync01_Sglt_Event_Set(zq_ThreadSync01_Event *e, const char *file, int line);
int zq_ThreadSync01_Sglt_Event_Wait(zq_ThreadSync01_Event *e, int ms, int *bThreadWasSignaled, const char *file,
                                    int line);
int zq_ThreadSync01_Sglt_Thread_Create(zq_ThreadSync01_Thread **ref, zq_ThreadSync01_ThreadProc proc, void *arg,
                                       const char *name, int bIsChild, const char *file, int line);
int zq_ThreadSync01_Sglt_Thread_GetUserTime(zq_ThreadSync01_Thread *ref, double *seconds);
int zq_ThreadSync01_Sglt_Thread_Reference_Get(zq_ThreadSync01_Thread **ref, uint64_t id, const char *name,
                                              int32_t *previousCount, const char *file, int line);
int zq_ThreadSync01_Sglt_Thread_Reference_Release(zq_ThreadSync01_Thread **ref, const char *file, int line);
int zq_ThreadSync01_Sglt_Thread_CurrentId(uint64_t *id);
const char *zq_ThreadSync01_Sglt_Thread_GetName(char *buffer, int size, int64_t *length);
int zq_ThreadSync01_Sglt_Thread_AssertCurrentThreadIsOnlyRemainingThread();
int zq_ThreadSync01_Sglt_Thread_GetRelationship(uint64_t a, uint64_t b, int32_t *bAreRelated,
                                                int32_t *iRelationshipStatus);
int zq_ThreadSync01_Sglt_Thread_SetSimpleAncestry(uint64_t a, uint64_t b, int32_t *bAreRelated,
                                                  int32_t *iRelationshipStatus);
int zq_ThreadSync01_Sglt_Thread_WaitForMultiple3(int n, zq_ThreadSync01_Thread **refs, int bWaitAll,
                                                 zq_ThreadSync01_Thread *parent, int ms, int *bWaitWasSignalled,
                                                 int *iFinished_ThreadIndex_Zb, const char *file, int line);
int zq_ThreadSync01_Sglt_OnHangDetection(zq_ThreadSync01 *ts, void *user, int value, int count, int *flag1,
                                         int *flag2);
zq_ThreadSync01 *zq_ThreadSync01_Sglt_GetObject(zq_ThreadSync01 **out);
// Hands out the 52-slot controls-and-attributes operation table (416 bytes)
// when *size states that size; otherwise stores the size and null, returns 1.
int zq_ThreadSync01_Sglt_GetCaInterface(const void **out, int *size);
// Memory-state records come with the record-and-playback module; until then 1.
int zq_ThreadSync01_Sglt_LogMemoryState(int itemCount, const void *values, const char *const *names,
                                        const int *elementSizes, const int64_t *elementCounts,
                                        const int64_t *chunkLimits, const void *p1, const void *p2, int i1,
                                        const char *file, int line);

// Number of interface-table slots the thread-sync entries fill (0 to 33).
constexpr int zq_ThreadSync01_InterfaceSlotCount = 34;
typedef void (*zq_ThreadSync01_AnyFn)();
// Writes the 34 singleton entries, in slot order, into slots[0..33] of the
// process-wide interface table.
void zq_ThreadSync01_Sglt_FillInterfaceSlots(zq_ThreadSync01_AnyFn *slots);

// Singleton state, for tests of the reference counting.
extern zq_ThreadSync01 *zq_ThreadSync01_Sglt_Object;
extern int32_t zq_ThreadSync01_Sglt_RefCount;

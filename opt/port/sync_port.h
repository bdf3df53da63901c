// sync_port: the operating-system port of the synchronisation layer, over POSIX
// and the C++ standard library.
//
// What it offers: recursive mutexes that know their owner thread; auto- and
// manual-reset events that remember a set made while nobody waits; counted
// semaphores with an optional maximum; reference-counted thread handles that
// can be duplicated, closed and waited on singly, all together or any one (in
// slices of 64 handles, wait-any over more than 64 refused); per-thread and
// per-process processor times; sleeping. Every operation returns 0 on success
// and 1 on failure and takes an optional error-callback record last, through
// which a failure is reported (no callback: the failure is silent).
//
// Who calls it: the thread-sync object (opt/sync/threadsync), its tracked
// mutexes, events, semaphores and threads, and the simple synchronisation layer.
//
// What it owns: the records it creates (freed by the matching destroy or close)
// and the process-wide live-object counters, which move by one for every object
// created or destroyed so that leak checks can compare them before and after a
// piece of work. The counters change under one process-wide leaf lock.
#pragma once
#include <cstdint>

// ---------------------------------------------------------------------------
// Error protocol
// ---------------------------------------------------------------------------
struct zq_SyncPort_ErrorReport {
    const char *sFile;             // source unit of the failing check ("threadsync")
    int iLine;                     // source line of the failing check
    const char *sOperation;        // failing operation, e.g. "zq_SyncPort_Event_Wait"
    int iSystemErrorCode;          // errno of a failed system call, else 0
    int bIsErrno;                  // nonzero: iSystemErrorCode is an errno value
    const char *sSystemErrorText;  // system text for the code, null when no system call failed
    void *pExtra;                  // always null
    const char *sMessage;          // the port's own message, or null
    int iFlag;                     // always 1
};

struct zq_SyncPort_ErrorCallback {
    // Returns 0 to let the failing operation finish its own failure path,
    // nonzero to make it return 1 at once.
    int (*pfnOnError)(zq_SyncPort_ErrorCallback *self, const zq_SyncPort_ErrorReport *report);
    void *pUser;
};

// Fills a report and hands it to the callback when there is one; returns the
// callback's answer (0 without callback). Used by the port and its direct users.
int zq_SyncPort_Report(zq_SyncPort_ErrorCallback *cb, int line, const char *operation, int systemError,
                       const char *message);

// ---------------------------------------------------------------------------
// Process-wide state and live-object counters
// ---------------------------------------------------------------------------
struct zq_SyncPort_Counters {
    int iMutexes;        // live port mutexes (label "Mutex")
    int iThreads;        // open thread handles ("Thread")
    int iActualThreads;  // thread start routines running ("ActualThread")
    int iEvents;         // live port events ("Event")
    int iSemaphores;     // live port semaphores ("Semaphore")
};
// Snapshot of the counters, taken under the counter lock.
void zq_SyncPort_GetCounters(zq_SyncPort_Counters *out);

// Adds one reference to the process-wide set-up; 0, or 1 on failure.
int zq_SyncPort_Global_Init();
// Drops one reference; the last one tears the set-up down. A count of 0 or
// less is set to 0 and nothing else happens.
void zq_SyncPort_Global_Free();
// The same routine under its other name.
void zq_SyncPort_Global_Release();
// Current reference count of the set-up (for tests).
int zq_SyncPort_Global_RefCount();

// ---------------------------------------------------------------------------
// Mutexes: re-entrant for their owner, able to tell the owner's thread id
// ---------------------------------------------------------------------------
struct zq_SyncPort_MutexRec;
typedef zq_SyncPort_MutexRec *zq_SyncPort_Mutex;

int zq_SyncPort_Mutex_Create(zq_SyncPort_Mutex *handle, zq_SyncPort_ErrorCallback *cb);
int zq_SyncPort_Mutex_Lock(zq_SyncPort_Mutex mutex, zq_SyncPort_ErrorCallback *cb);
int zq_SyncPort_Mutex_Unlock(zq_SyncPort_Mutex mutex, zq_SyncPort_ErrorCallback *cb);
// Never fails; the error callback is accepted for symmetry and not used.
int zq_SyncPort_Mutex_Destroy(zq_SyncPort_Mutex *handle, zq_SyncPort_ErrorCallback *cb = nullptr);
// Id of the holding thread, 0 when free (a snapshot).
uint64_t zq_SyncPort_Mutex_OwnerId(zq_SyncPort_Mutex mutex);
// Number of times the holder has entered it (0 when free); meaningful to the holder.
int zq_SyncPort_Mutex_RecursionCount(zq_SyncPort_Mutex mutex);

// ---------------------------------------------------------------------------
// Events
// ---------------------------------------------------------------------------
struct zq_SyncPort_EventRec;
typedef zq_SyncPort_EventRec *zq_SyncPort_Event;

// Auto-reset event, not signalled.
int zq_SyncPort_Event_Create(zq_SyncPort_Event *handle, zq_SyncPort_ErrorCallback *cb);
// bManualReset nonzero: stays set until reset and releases every waiter.
int zq_SyncPort_Event_CreateEx(zq_SyncPort_Event *handle, int bManualReset, zq_SyncPort_ErrorCallback *cb);
int zq_SyncPort_Event_Set(zq_SyncPort_Event event, zq_SyncPort_ErrorCallback *cb);
int zq_SyncPort_Event_Reset(zq_SyncPort_Event event, zq_SyncPort_ErrorCallback *cb);
// iWaitMilliseconds < 0: no limit. bThreadWasSignaled (may be null): 0 at the
// start, 1 when the wait consumed a signal. A time-out is not a failure.
int zq_SyncPort_Event_Wait(zq_SyncPort_Event event, int iWaitMilliseconds, int *bThreadWasSignaled,
                           zq_SyncPort_ErrorCallback *cb);
int zq_SyncPort_Event_Destroy(zq_SyncPort_Event *handle, zq_SyncPort_ErrorCallback *cb);
// Mode of the event: 0 plain, nonzero counted emulation. Both modes block
// without spinning and keep one signal that arrives while nobody waits.
void zq_SyncPort_Event_SetBusyInfiniteWait(zq_SyncPort_Event event, int mode);
int zq_SyncPort_Event_GetBusyInfiniteWait(zq_SyncPort_Event event);

// ---------------------------------------------------------------------------
// Semaphores
// ---------------------------------------------------------------------------
struct zq_SyncPort_SemaphoreRec;
typedef zq_SyncPort_SemaphoreRec *zq_SyncPort_Semaphore;

// iMaxCount 0 = no bound; iMaxCount below iInitialCount fails with
// "Bad values for iInitialCount and iMaxCount".
int zq_SyncPort_Semaphore_Create(zq_SyncPort_Semaphore *handle, int iInitialCount, int iMaxCount,
                                 zq_SyncPort_ErrorCallback *cb);
int zq_SyncPort_Semaphore_Destroy(zq_SyncPort_Semaphore *handle, zq_SyncPort_ErrorCallback *cb);
int zq_SyncPort_Semaphore_Wait(zq_SyncPort_Semaphore sem, int iWaitMilliseconds, int *bThreadWasSignaled,
                               zq_SyncPort_ErrorCallback *cb);
// iDelta > 0 releases units (bounded by the maximum), iDelta < 0 takes up to
// -iDelta available units without blocking.
int zq_SyncPort_Semaphore_ChangeCount(zq_SyncPort_Semaphore sem, int iDelta, int *iPreviousCount,
                                      zq_SyncPort_ErrorCallback *cb);
// The port's own count of available units (a snapshot).
int zq_SyncPort_Semaphore_GetCount(zq_SyncPort_Semaphore sem);

// ---------------------------------------------------------------------------
// Threads
// ---------------------------------------------------------------------------
struct zq_SyncPort_ThreadRec;
typedef zq_SyncPort_ThreadRec *zq_SyncPort_Thread;  // one open handle

typedef uint32_t (*zq_SyncPort_ThreadProc)(void *arg);
// Runs first in the new thread; nonzero forbids the thread to run its routine.
typedef int (*zq_SyncPort_ThreadInitProc)(void *initArg, zq_SyncPort_ErrorCallback *cb);
// Runs after the routine with a copy of the exit arguments and its result.
typedef void (*zq_SyncPort_ThreadExitProc)(int count, uint64_t *args, uint32_t result);

// Starts a thread and returns once it has finished its start-up (0), or 1.
// handle may be null (the handle is then closed before returning); threadId may
// be null. The new thread runs init, reports its start, waits for the gate
// (when given), runs the routine, then the exit callback.
int zq_SyncPort_Thread_Create(zq_SyncPort_Thread *handle, uint64_t *threadId, zq_SyncPort_ThreadProc proc, void *arg,
                              zq_SyncPort_ThreadInitProc onInit, void *initArg, zq_SyncPort_ThreadExitProc onExit,
                              int exitArgCount, const uint64_t *exitArgs, int *bSystemThreadCreationRanSuccessfully,
                              int *bNewThreadIsStarted, zq_SyncPort_Event gate, zq_SyncPort_ErrorCallback *cb);
int zq_SyncPort_Thread_CloseHandle(zq_SyncPort_Thread *handle, zq_SyncPort_ErrorCallback *cb);
int zq_SyncPort_Thread_DuplicateHandle(zq_SyncPort_Thread handle, zq_SyncPort_Thread *target,
                                       zq_SyncPort_ErrorCallback *cb);
int zq_SyncPort_Thread_CreateCurrentThreadHandle(zq_SyncPort_Thread *target, zq_SyncPort_ErrorCallback *cb);
// Forced termination cannot be done safely over POSIX threads: always reported
// as a failure, the handle stays open.
int zq_SyncPort_Thread_Terminate(zq_SyncPort_Thread handle, zq_SyncPort_ErrorCallback *cb);
void zq_SyncPort_Sleep(int milliseconds);
// Operating-system id of the calling thread, as zq_SyncPort_Thread_CurrentId
// gives it, asked of the system once per thread.
uint64_t zq_SyncPort_SelfThreadId();
// Operating-system id of the thread behind a handle.
uint64_t zq_SyncPort_Thread_HandleId(zq_SyncPort_Thread handle);
int zq_SyncPort_Thread_WaitForSingle(zq_SyncPort_Thread handle, int iWaitMilliseconds, int *bThreadIsFinished,
                                     zq_SyncPort_ErrorCallback *cb);
int zq_SyncPort_Thread_WaitForMultiple(int count, const zq_SyncPort_Thread *handles, int bWaitAll,
                                       int iWaitMilliseconds, int *bWaitWasSignalled, int *iFinishedIndex,
                                       zq_SyncPort_ErrorCallback *cb);
// Processor time the thread has used so far, in 100-nanosecond units (user and
// system parts as the system separates them); 0, or 1 when unavailable.
int zq_SyncPort_Thread_GetTimes(zq_SyncPort_Thread handle, uint64_t *user100ns, uint64_t *kernel100ns);

// Most handles a single wait slice covers (and wait-any covers at all).
constexpr int zq_SyncPort_MaximumWaitObjects = 64;

// ---------------------------------------------------------------------------
// Time-sliced threads: a thread that calls its slice procedure over and over
// (code 0 once at its start, 1 per slice, 2 once when it sees a stop) and can
// be paused and continued by another thread. The thread body comes with the
// time-sliced thread module; this port offers the record and its stop.
// ---------------------------------------------------------------------------
enum {
    zq_SyncPort_TST_StoppedBeforeStart = 1,
    zq_SyncPort_TST_Starting = 2,
    zq_SyncPort_TST_StartFailed = 3,
    zq_SyncPort_TST_Running = 4,
    zq_SyncPort_TST_Paused = 5,
    zq_SyncPort_TST_EndedByProcedure = 6,
    zq_SyncPort_TST_NotRunning = 7,
};

struct zq_SyncPort_TimeSlicedThread {
    zq_SyncPort_Mutex hStateMutex;    // guards the fields below
    zq_SyncPort_Mutex hControlMutex;  // held by a pauser until it continues the thread
    zq_SyncPort_Mutex hStopMutex;     // held by a stop that continued its own pause
    zq_SyncPort_Event hStartedEvent, hPausedEvent, hContinueEvent, hEndedEvent;
    int (*pfnSlice)(void *user, int code);
    void *pUser;
    int iState;
    int bPauseRequested;            // paused flag
    int bStopRequested;             // stopping flag
    zq_SyncPort_Thread hThread;
    uint64_t iControllingThreadId;  // the thread that paused, or is stopping, it
    uint64_t iStoppingThreadId;     // a thread that continued its own pause in order to stop
};

// Stops the thread: continues the caller's own pause, waits for a concurrent
// stop or for the thread to end, closes its handle. 0, or 1 when the wait failed.
int zq_SyncPort_TimeSlicedThread_Stop(zq_SyncPort_TimeSlicedThread *t, zq_SyncPort_ErrorCallback *cb);
// 1 for the active states (running, paused), else 0.
int zq_SyncPort_TimeSlicedThread_IsActiveState(int state);

// ---------------------------------------------------------------------------
// Time
// ---------------------------------------------------------------------------
// User-mode processor time of the whole process in 100-nanosecond units; 0 or 1.
int zq_SyncPort_ProcessUserTime100ns(uint64_t *out);
// Process user time in 10-millisecond units (the run-time clock when unavailable).
uint32_t zq_SyncPort_ProcessUserTime10ms();
// Milliseconds of a monotonic clock.
uint64_t zq_SyncPort_TickCount();

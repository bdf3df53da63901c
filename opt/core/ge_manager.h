// ge_manager: the one global environment of the process (QLVOglobalenv) and
// the library-wide state of start-up and release: library lock, init count,
// version and banner, path, switches, allocator hooks, object list, process
// mutexes, controls, interface table and processor information.
// Entry points: QLVO_ge_init / QLVO_ge_release (under the library lock, from
// QLVOinit / QLVOfree), QLVO_ge_getglobalenv_internal, QLVO_ge_setconsoleprob,
// QLVO_ge_getlasterror_internal, zq_QLVOglobalenv_findparam, zq_ge().
// Owns: the statically allocated record and everything it creates.
#pragma once
#include <cstdint>
#include <cstddef>
#include <mutex>

#include "core/objheader.h"
#include "qlvo.h"
#include "util/generics.h"

struct zq_ThreadSync01_Mutex;
struct zq_ThreadSync01_Thread;

struct GeControls;

typedef void *(*QlvoMallocHook)(size_t);
typedef void *(*QlvoCallocHook)(size_t, size_t);
typedef void *(*QlvoReallocHook)(void *, size_t);
typedef void (*QlvoFreeHook)(void *);

constexpr int kVersionTextSize = 16;
constexpr int kBannerSize = 256;
constexpr int kPathSize = 1024;
constexpr int kProcessorInfoCount = 9;

struct QLVOglobalenv {
    QLVOobjectheader header;
    int32_t cbRecordFlag;                 // callback block: recording flag (1 at start)
    std::recursive_mutex *libraryLock;    // the library lock (kept across releases)
    int32_t started;
    int32_t initCount;
    char version[kVersionTextSize];
    int32_t initInProgress;
    int32_t releaseInProgress;
    char banner[kBannerSize + 1];
    SimpleArrayList_QLVOobject *objects;               // registered objects in creation order
    void *probdbList;
    int32_t messagesSwitch;
    int32_t checkedMode;
    int32_t crashed;
    int32_t crashedCompanion;
    unsigned savedFpuWord;
    QlvoMallocHook mallocHook;
    QlvoCallocHook callocHook;
    QlvoReallocHook reallocHook;
    QlvoFreeHook freeHook;
    char path[kPathSize];
    char libraryFile[32];
    int32_t osMajor, osMinor;
    zq_ThreadSync01_Mutex *Mutex_CreateOrDestroyUserProblem;
    zq_ThreadSync01_Mutex *Mutex_QLVOobjectheader;
    zq_ThreadSync01_Thread *initThread;
    GeControls *controls;                 // controls object and set "QLVOglobalenv" (params/ge_manager)
    QLVOprob consoleProb;
    zq_ThreadSync01_Mutex *gca_hGlobalResourceMutex;
    void *const *interfaces;              // the internal interface table, once filled
    int32_t processorInfo[kProcessorInfoCount];
    int32_t timerModelLoaded;
};

// The record (valid from library load).
QLVOglobalenv *zq_ge();

int QLVO_ge_init();
void QLVO_ge_release();
int QLVO_ge_getglobalenv_internal(void **out);
int QLVO_ge_setconsoleprob(QLVOprob prob);
int QLVO_ge_getlasterror_internal(int *code, char *text, int size, int *length);
int zq_QLVOglobalenv_findparam(const char *name, int *id, int *flags, int unused);

// Object list (guarded by Mutex_CreateOrDestroyUserProblem).
void zq_ge_objects_append(void *object);
void zq_ge_objects_remove(void *object);
int zq_ge_objects_count();
void *zq_ge_objects_at(int index);

// Locks of the global environment as tracked mutexes (no-ops before start).
void zq_ge_lock_create_destroy(const char *file, int line);
void zq_ge_unlock_create_destroy(const char *file, int line);

// Library lock (1.101).
void zq_Library_Lock();
void zq_Library_Unlock();

// Test hooks: make a start-up step fail (0 none; 1 the controls set; 2 the timer model).
void zq_ge_fail_step_for_test(int step);
bool zq_ge_controls_fail_for_test();

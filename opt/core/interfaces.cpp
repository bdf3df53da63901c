// interfaces: the internal interface table zq_Interfaces01 (216 function
// pointers) published by QLVOgetinterfaces for separately built components and
// the built-in tests. Slot positions bind: callers index the table by number.
// Groups: 0-33 thread-sync singleton, 34-58 solution checker, 59-115 parameter
// manager, 116-193 solution pool ("mspr", slot 116 is a table of its own),
// 194-207 change tracker, 208-215 other services. The parameter manager
// fills its section itself. Slots whose module is not in
// the library yet hold interfaces_absent_standin, which returns 1; no slot is
// ever null. Owns: the static table.
#include <cstdint>

#include "core/on_problem_change.h"
#include "core/probmem.h"
#include "params/ca_manager.h"
#include "qlvo.h"
#include "sync/threadsync.h"
#include "util/utils4c.h"

namespace {
constexpr int kInterfaceSlots = 216;

void *g_table[kInterfaceSlots];

// A module that is not in the library yet: its slot answers "not available".
int interfaces_absent_standin() { return 1; }

template <class F> void *fn(F f) { return reinterpret_cast<void *>(f); }

// Slot number and function of every slot whose module exists.
#define QLVO_INTERFACE_SLOTS(X)                                             \
    X(0, zq_ThreadSync01_Sglt_Init)                                         \
    X(1, zq_ThreadSync01_Sglt_Free)                                         \
    X(2, zq_ThreadSync01_Sglt_IsInitialised)                                \
    X(3, zq_ThreadSync01_Sglt_UniformRandom)                                \
    X(4, zq_ThreadSync01_Sglt_UniformRandom_SetSeed)                        \
    X(5, zq_ThreadSync01_Sglt_UniformRandom_GetSeed)                        \
    X(6, zq_ThreadSync01_Sglt_SetRunningMode)                               \
    X(7, zq_ThreadSync01_Sglt_SetHangDetectionMode)                         \
    X(8, zq_ThreadSync01_Sglt_Mutex_GetOwnerThreadId)                       \
    X(9, zq_ThreadSync01_Sglt_Mutex_CheckOwnedByCurrentThread)              \
    X(10, zq_ThreadSync01_Sglt_Mutex_Destroy)                               \
    X(11, zq_ThreadSync01_Sglt_Mutex_Create)                                \
    X(12, zq_ThreadSync01_Sglt_Mutex_CreateCounted)                         \
    X(13, zq_ThreadSync01_Sglt_Mutex_GetLockDepth)                          \
    X(14, zq_ThreadSync01_Sglt_Mutex_Unlock)                                \
    X(15, zq_ThreadSync01_Sglt_Mutex_Lock01)                                \
    X(16, zq_ThreadSync01_Sglt_Event_Destroy)                               \
    X(17, zq_ThreadSync01_Sglt_Event_Create)                                \
    X(18, zq_ThreadSync01_Sglt_Event_Set)                                   \
    X(19, zq_ThreadSync01_Sglt_Event_Wait)                                  \
    X(20, zq_ThreadSync01_Sglt_Thread_Create)                               \
    X(21, zq_ThreadSync01_Sglt_Thread_GetUserTime)                          \
    X(22, zq_ThreadSync01_Sglt_Thread_Reference_Get)                        \
    X(23, zq_ThreadSync01_Sglt_Thread_Reference_Release)                    \
    X(24, zq_ThreadSync01_Sglt_Thread_CurrentId)                            \
    X(25, zq_ThreadSync01_Sglt_Thread_GetName)                              \
    X(26, zq_ThreadSync01_Sglt_Thread_AssertCurrentThreadIsOnlyRemainingThread) \
    X(27, zq_ThreadSync01_Sglt_Thread_GetRelationship)                      \
    X(28, zq_ThreadSync01_Sglt_Thread_SetSimpleAncestry)                    \
    X(29, zq_ThreadSync01_Sglt_Thread_WaitForMultiple3)                     \
    X(30, zq_ThreadSync01_Sglt_OnHangDetection)                             \
    X(31, zq_ThreadSync01_Sglt_GetObject)                                   \
    X(32, zq_ThreadSync01_Sglt_GetCaInterface)                              \
    X(194, OnProbChangeTracker_Create)                                      \
    X(195, OnProbChangeTracker_Destroy)                                     \
    X(196, on_problem_change_before)                                        \
    X(197, on_problem_change_after)                                         \
    X(198, change_mask_set)                                                 \
    X(206, Oqvc_TrackedFunctionName)                                        \
    X(213, zq_utils4c_HeapCheckOrBreak)
}  // namespace

extern "C" QLVO_API int QLVOgetinterfaces(void *const **out) {
    for (int i = 0; i < kInterfaceSlots; ++i) g_table[i] = fn(interfaces_absent_standin);
#define QLVO_FILL_SLOT(index, function) g_table[index] = fn(function);
    QLVO_INTERFACE_SLOTS(QLVO_FILL_SLOT)
#undef QLVO_FILL_SLOT
    // The parameter manager fills its own section (slots 59 to 115).
    zq_CaManager_FillInterfaces01(g_table);
    if (out) *out = reinterpret_cast<void *const *>(g_table);
    return 0;
}

// on_problem_change: the per-problem change tracker and the change type tree.
// The entry wrappers of the 49 problem-changing functions call
// on_problem_change_before (a revise-module callback may refuse) and
// on_problem_change_after (counters of the touched change types move, stored
// MIP solutions are forgotten when the change invalidates them, modules are
// notified). The tracker owns the fingerprint tree (one node per change type,
// each with its change counter and watch mask) and the mutex
// "Oqvc_hMainStateMutex". The tree walk (modes 0..4) collects watch masks and
// count types, selects and refreshes stale fingerprints and compares trees.
// Owns: the tracker block and its mutex.
#pragma once
#include <cstdint>

#include "qlvo.h"

struct zq_ThreadSync01_Mutex;

constexpr int kChangeTypeCount = 34;
constexpr int kTrackedArrayCount = 41;
constexpr int kTrackedFunctionCount = 48;
constexpr int kArrayTypeLimit = 22;  // change types 0..22 own arrays or counts
constexpr uint32_t kChangeAllTypes = 0xFFFFFFFFu;  // change bits of a whole-problem call
constexpr uint32_t kInvalidatesMipSolutions = 0xEFC00;  // Rhs .. SetElems without ColTypes and names

enum ChangeType {
    CT_RowCount, CT_ColCount, CT_LineConstrCoeffCount, CT_DiscreteColCount, CT_SetCount, CT_SetElemCount,
    CT_QuadObjCoeffCount, CT_QcCoeffCount, CT_QConstraintCount, CT_MPSNameLength, CT_Rhs, CT_Bounds, CT_LineObj,
    CT_QuadObjCoeffs, CT_LineConstrCoeffs, CT_QuadConstrCoeffs, CT_ColTypes, CT_DiscreteColTypes, CT_Sets,
    CT_SetElems, CT_ChgRowNames, CT_ChgColNames, CT_ChgSetNames, CT_SetStruct, CT_MipStruct, CT_Objective,
    CT_ConstrRow, CT_ConstrCol, CT_ProbConstraints, CT_Dimensions, CT_Problem_Nameless, CT_RowNames, CT_ColNames,
    CT_SetNames
};

// Element fingerprint of one tracked array.
struct ArrayFingerprint {
    int32_t count;
    uint32_t elementSize;
    uint32_t crc;
    uint32_t byteSum;
};
struct FingerprintSlot {
    uint64_t refreshCount;
    uint64_t counterAtRefresh;
    ArrayFingerprint fp;
};

constexpr int kMaxOwnArrays = 5;
constexpr int kMaxSubTypes = 4;
struct FingerprintNode {
    uint64_t counter;
    uint32_t watchMask;
    FingerprintSlot slots[kMaxOwnArrays];
    FingerprintNode *sub[kMaxSubTypes];
};
struct FingerprintTree {
    FingerprintNode nodes[kChangeTypeCount];
};

typedef int (*OqvcMutexCreateFn)(zq_ThreadSync01_Mutex **out, const char *name, const char *file, int line);
typedef int (*OqvcMutexDestroyFn)(zq_ThreadSync01_Mutex **handle, const char *file, int line);
typedef int (*OqvcMutexLockFn)(zq_ThreadSync01_Mutex *m, const char *file, int line);

struct OnProbChangeTracker {
    QLVOprob problem;
    FingerprintTree tree;
    int32_t currentCall;
    OqvcMutexCreateFn mutexCreate;
    OqvcMutexDestroyFn mutexDestroy;
    OqvcMutexLockFn mutexLock;
    OqvcMutexLockFn mutexUnlock;
    zq_ThreadSync01_Mutex *mutex;
};

// Five-byte set of change types.
struct ChangeTypeSet {
    uint8_t bits[5];
};
typedef uint64_t TrackedArraySet;

int OnProbChangeTracker_Create(OnProbChangeTracker **out, QLVOprob problem, OqvcMutexCreateFn create,
                               OqvcMutexDestroyFn destroy, OqvcMutexLockFn lock, OqvcMutexLockFn unlock);
void OnProbChangeTracker_Destroy(OnProbChangeTracker **tracker);
void OnProbChangeTracker_Relink(FingerprintTree *tree);
void OnProbChangeTracker_BumpAll(OnProbChangeTracker *tracker);
void OnProbChangeTracker_Lock(OnProbChangeTracker *tracker, const char *file, int line);
void OnProbChangeTracker_Unlock(OnProbChangeTracker *tracker, const char *file, int line);

// Argument record of a tracked call: the function id, the record size, then
// the call's arguments after the problem (only those the hooks read).
struct CfArgsHead {
    int32_t functionId;
    int32_t size;
};
int on_problem_change_before(QLVOprob problem, const void *args);
void on_problem_change_after(QLVOprob problem, const void *args, int result);
// Change bits of a call (kChangeAllTypes for whole-problem calls).
uint32_t on_problem_change_bits(const void *args);

void change_mask_set(int type, ChangeTypeSet *set);
const char *Oqvc_ChangeTypeName(int type);
const char *Oqvc_ArrayName(int array);
const char *Oqvc_TrackedFunctionName(int index);

// ---- tree walk --------------------------------------------------------------------------
enum OqvcWalkMode {
    WALK_COLLECT_ARRAY_TYPES = 0,
    WALK_SELECT_STALE = 1,
    WALK_REFRESH = 2,
    WALK_COMPARE = 3,
    WALK_COLLECT_COUNT_TYPES = 4
};
constexpr int kWalkCheckVisited = 1;
constexpr int kWalkArrays = 2;
constexpr int kWalkMarkVisited = 4;

// Captured arrays of a problem as the refresh reads them.
struct ProblemDataCaptureArrays {
    const void *data[kTrackedArrayCount];
    int32_t count[kTrackedArrayCount];
    ArrayFingerprint fp[kTrackedArrayCount];
};
struct OqvcRefreshContext {
    ChangeTypeSet done;
    TrackedArraySet pending;
    ProblemDataCaptureArrays *capture;
};
struct ProblemDifference {
    int32_t differs;
    int32_t type;
    int32_t array;
};
struct OqvcCompareContext {
    ProblemDifference *diff;
    FingerprintTree *walked;
    FingerprintTree *other;
    uint8_t visited[kChangeTypeCount];
};
struct OqvcWalkVisitor {
    int target;
    int mode;
    int actions;
    int skip;
    FingerprintTree *counterTree;
    void *context;  // uint32_t*, OqvcRefreshContext*, OqvcCompareContext*, ChangeTypeSet*
    int *stop;
};

void Oqvc_WalkChangeType(OqvcWalkVisitor *v, int type, FingerprintNode *node);
void Oqvc_VisitTypeArrays(OqvcWalkVisitor *v, int type, FingerprintNode *node, int count, FingerprintSlot *slots,
                          const int *arrays);
void Oqvc_RefreshArrayFingerprints(OqvcWalkVisitor *v, int type, FingerprintNode *node, int count,
                                   FingerprintSlot *slots, const int *arrays);
FingerprintSlot *Oqvc_FindFingerprintSlot(FingerprintTree *tree, int type, int array);
uint64_t Oqvc_ArrayChangeCounter(const FingerprintTree *tree, int array);
int Oqvc_IsTypeVisited(OqvcWalkVisitor *v, int type);
void Oqvc_MarkTypeVisited(OqvcWalkVisitor *v, int type);
// Element size of a tracked array (1, 4 or 8); 1 when the zero-alike mode applies.
int Oqvc_ArrayElementSize(int array, int *zeroAlike);
// Watch mask of one change type, from a walk of the static tree (mode 0).
uint32_t Oqvc_WatchMaskOf(int type);

// Test hook: the next tracker creation fails at its mutex.
void OnProbChangeTracker_FailNextForTest();
// Test hook: the next before hook is refused by a revise-module callback.
void OnProbChangeTracker_RefuseNextForTest();

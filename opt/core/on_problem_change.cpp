// on_problem_change: see on_problem_change.h. The change type tree and the
// change bits per function are constant tables; watch masks are computed once
// per tracker by the tree walk, so the after hook costs one pass over 34 masks.
#include "core/on_problem_change.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "core/probmem.h"
#include "core/problem.h"
#include "msg/messaging.h"
#include "util/utils4c.h"

namespace {
constexpr const char *kModule = "on_problem_change";
constexpr int kReviseMessageSize = 256;  // buffer handed to revise-module callbacks
constexpr int kPresolveSearchBit = 16;   // PRESOLVESTATE bit set by the solve front end
constexpr int kNoCall = -1;

struct TypeShape {
    const char *name;
    int subCount;
    int sub[kMaxSubTypes];
    int arrayCount;
    int arrays[kMaxOwnArrays];
};

// The change type tree: sub-types and own arrays in walk order.
const TypeShape kTypes[kChangeTypeCount] = {
    {"RowCount", 0, {}, 1, {0}},
    {"ColCount", 0, {}, 1, {1}},
    {"LineConstrCoeffCount", 0, {}, 1, {2}},
    {"DiscreteColCount", 0, {}, 1, {3}},
    {"SetCount", 0, {}, 1, {4}},
    {"SetElemCount", 0, {}, 1, {5}},
    {"QuadObjCoeffCount", 0, {}, 1, {6}},
    {"QcCoeffCount", 0, {}, 1, {8}},
    {"QConstraintCount", 0, {}, 1, {7}},
    {"MPSNameLength", 0, {}, 1, {9}},
    {"Rhs", 3, {0, 8, 7}, 3, {11, 12, 13}},
    {"Bounds", 1, {1}, 2, {19, 20}},
    {"LineObj", 1, {1}, 2, {10, 15}},
    {"QuadObjCoeffs", 2, {1, 6}, 3, {30, 31, 32}},
    {"LineConstrCoeffs", 3, {0, 1, 2}, 3, {16, 17, 18}},
    {"QuadConstrCoeffs", 4, {8, 7, 0, 1}, 5, {36, 37, 38, 39, 40}},
    {"ColTypes", 2, {1, 3}, 1, {14}},
    {"DiscreteColTypes", 1, {3}, 3, {21, 22, 23}},
    {"Sets", 1, {4}, 1, {24}},
    {"SetElems", 1, {5}, 5, {25, 26, 29, 27, 28}},
    {"ChgRowNames", 1, {0}, 1, {33}},
    {"ChgColNames", 1, {1}, 1, {34}},
    {"ChgSetNames", 1, {4}, 1, {35}},
    {"SetStruct", 2, {18, 19}, 0, {}},
    {"MipStruct", 3, {17, 18, 19}, 0, {}},
    {"Objective", 2, {12, 13}, 0, {}},
    {"ConstrRow", 3, {14, 15, 10}, 0, {}},
    {"ConstrCol", 1, {11}, 0, {}},
    {"ProbConstraints", 2, {26, 27}, 0, {}},
    {"Dimensions", 2, {0, 1}, 0, {}},
    {"Problem_Nameless", 3, {25, 28, 24}, 0, {}},
    {"RowNames", 1, {20}, 0, {}},
    {"ColNames", 1, {21}, 0, {}},
    {"SetNames", 1, {22}, 0, {}},
};

const char *const kArrayNames[kTrackedArrayCount] = {
    "nRows", "nCols", "nElems", "nMIPEnts", "nSets", "nSetMembers", "nQElems", "nQconstraints", "nQCtotalterms",
    "nMPSNameLength", "dObjRhs", "qrtype", "rhs", "range", "qctype", "obj", "mstart", "mrwind", "dmatval", "dlb",
    "dub", "qgtype", "mgcols", "dlim", "qstype", "msstart", "mscols", "mscols_BiSearchMap", "mscols_BiSearchCols",
    "dref", "mqstart", "mqclind", "dqobjval", "rownames", "colnames", "setnames", "qcrows", "nqccnt", "qccol1",
    "qccol2", "qcdqe"};

const char *const kFunctionNames[kTrackedFunctionCount] = {
    "QLVOcopyprob", "QLVOreadprob", "QLVOreadprobdb", "QLVOrestore", "QLVOalter", "QLVOloadlp", "QLVOloadlp64",
    "QLVOloadqp", "QLVOloadqp64", "QLVOloadqglobal", "QLVOloadqglobal64", "QLVOloadglobal", "QLVOloadglobal64",
    "QLVOloadqcqp", "QLVOloadqcqp64", "QLVOloadqcqpglobal", "QLVOloadqcqpglobal64", "QLVOfixglobal",
    "QLVOfixglobals", "QLVOaddsets", "QLVOdelsets", "QLVOaddrows", "QLVOaddrows64", "QLVOdelrows", "QLVOaddcols",
    "QLVOaddcols64", "QLVOdelcols", "QLVOaddqmatrix", "QLVOaddqmatrix64", "QLVOdelqmatrix", "QLVOchgrowtype",
    "QLVOchgcoltype", "QLVOchgrhs", "QLVOchgrhsrange", "QLVOchgbounds", "QLVOchgobj", "QLVOchgqobj",
    "QLVOchgmqobj", "QLVOchgmqobj64", "QLVOchgcoef", "QLVOchgmcoef", "QLVOchgmcoef64", "QLVOchgqrowcoeff",
    "QLVOaddsetnames", "QLVOaddnames", "QLVOresetnames", "QLVOchgobjsense", "QLVOinvert"};

// Function ids of the tracked calls.
enum TrackedId {
    kIdCopyprob = 3, kIdReadprob = 40, kIdReadprobdb = 41, kIdLoadlp = 44, kIdLoadqglobal64 = 49, kIdFixglobal = 50,
    kIdFixglobals = 51, kIdLoadglobal = 58, kIdLoadglobal64 = 59, kIdAddnames = 60, kIdAddsetnames = 61,
    kIdResetnames = 62, kIdAlter = 82, kIdAddrows = 134, kIdAddrows64 = 135, kIdDelrows = 136, kIdAddcols = 138,
    kIdAddcols64 = 139, kIdDelcols = 140, kIdChgcoltype = 141, kIdChgrowtype = 142, kIdChgbounds = 143,
    kIdChgobj = 144, kIdChgcoef = 145, kIdChgmcoef = 146, kIdChgmcoef64 = 147, kIdChgmqobj = 148,
    kIdChgmqobj64 = 149, kIdChgqobj = 150, kIdChgrhs = 151, kIdChgrhsrange = 152, kIdChgobjsense = 153,
    kIdChgglblimit = 154, kIdFlushmcoeffbuffer = 215,
    kIdRestore = 156, kIdDelsets = 189, kIdAddsets = 190, kIdAddsets64 = 191, kIdChgqrowcoeff = 281,
    kIdAddqmatrix = 283, kIdAddqmatrix64 = 284, kIdDelqmatrix = 285, kIdLoadqcqp = 286, kIdLoadqcqpglobal64 = 289,
    kIdInvert = 361
};

// Argument record layouts the hooks read (after the common head).
struct ArgsCount {
    CfArgsHead head;
    QLVOprob prob;
    int32_t count;
};
struct ArgsCount64 {
    CfArgsHead head;
    QLVOprob prob;
    int64_t count;
};
struct ArgsTwoCounts {
    CfArgsHead head;
    QLVOprob prob;
    int32_t count;
    int32_t coefs;
};
struct ArgsTwoCounts64 {
    CfArgsHead head;
    QLVOprob prob;
    int32_t count;
    int64_t coefs;
};
struct ArgsNames {
    CfArgsHead head;
    QLVOprob prob;
    int32_t type;
    const char *names;
    int32_t first;
    int32_t last;
};
struct ArgsSetNames {
    CfArgsHead head;
    QLVOprob prob;
    const char *names;
    int32_t first;
    int32_t last;
};
struct ArgsIndexList {
    CfArgsHead head;
    QLVOprob prob;
    int32_t count;
    const int32_t *indices;
};
struct ArgsRow {
    CfArgsHead head;
    QLVOprob prob;
    int32_t row;
};
struct ArgsQmatrix {
    CfArgsHead head;
    QLVOprob prob;
    int32_t row;
    int32_t count;
};
struct ArgsQmatrix64 {
    CfArgsHead head;
    QLVOprob prob;
    int32_t row;
    int64_t count;
};

template <class T> const T &as(const void *a) { return *static_cast<const T *>(a); }

bool whole_problem(int id) {
    return id == kIdCopyprob || id == kIdReadprob || id == kIdReadprobdb || (id >= kIdLoadlp && id <= kIdLoadqglobal64) ||
           id == kIdLoadglobal || id == kIdLoadglobal64 || id == kIdAlter ||
           (id >= kIdLoadqcqp && id <= kIdLoadqcqpglobal64) || id == kIdInvert || id == kIdRestore ||
           id == kIdResetnames;
}

std::atomic<int> g_fail_next{0};
std::atomic<int> g_refuse_next{0};  // test hook: the next change is refused

// Revise-module callbacks come with the callback module; until then none is
// registered and every change is allowed (a test may ask for one refusal).
int revisemodule_ifallowchange(QLVOprob, int, char *text) {
    if (g_refuse_next.exchange(0) == 0) return 0;
    std::strcpy(text, "change refused");
    return 1;
}
int revisemodule_delcols(QLVOprob, int, const int32_t *, char *) { return 0; }
int revisemodule_delrows(QLVOprob, int, const int32_t *, char *) { return 0; }
int revisemodule_addrows(QLVOprob, int, char *) { return 0; }
int revisemodule_addcols(QLVOprob, int, char *) { return 0; }
int revisemodule_resetprob(QLVOprob) { return 0; }
int revisemodule_nameschanged(QLVOprob) { return 0; }
int revisemodule_fixglobals(QLVOprob) { return 0; }
}  // namespace

void OnProbChangeTracker_FailNextForTest() { g_fail_next = 1; }
void OnProbChangeTracker_RefuseNextForTest() { g_refuse_next = 1; }

// ---- names --------------------------------------------------------------------------------
const char *Oqvc_ChangeTypeName(int type) { return type >= 0 && type < kChangeTypeCount ? kTypes[type].name : ""; }
const char *Oqvc_ArrayName(int array) { return array >= 0 && array < kTrackedArrayCount ? kArrayNames[array] : ""; }
const char *Oqvc_TrackedFunctionName(int index) {
    return index >= 0 && index < kTrackedFunctionCount ? kFunctionNames[index] : "";
}

void change_mask_set(int type, ChangeTypeSet *set) {
    if (type < 0 || type >= kChangeTypeCount) return;
    set->bits[type / 8] |= static_cast<uint8_t>(1u << (type % 8));
}

namespace {
bool set_has(const ChangeTypeSet &s, int type) { return (s.bits[type / 8] >> (type % 8)) & 1; }
}  // namespace

// ---- tree ------------------------------------------------------------------------------------
void OnProbChangeTracker_Relink(FingerprintTree *tree) {
    for (int t = 0; t < kChangeTypeCount; ++t)
        for (int s = 0; s < kMaxSubTypes; ++s)
            tree->nodes[t].sub[s] = s < kTypes[t].subCount ? &tree->nodes[kTypes[t].sub[s]] : nullptr;
}

int Oqvc_ArrayElementSize(int array, int *zeroAlike) {
    static const uint8_t kOne[] = {11, 14, 21, 24, 33, 34, 35};
    static const uint8_t kEight[] = {10, 12, 13, 15, 18, 19, 20, 23, 29, 32, 40};
    if (zeroAlike) *zeroAlike = 0;
    for (uint8_t a : kOne)
        if (a == array) return 1;
    for (uint8_t a : kEight)
        if (a == array) {
            if (zeroAlike) *zeroAlike = 1;
            return 8;
        }
    return 4;
}

FingerprintSlot *Oqvc_FindFingerprintSlot(FingerprintTree *tree, int type, int array) {
    if (!tree || type < 0 || type >= kChangeTypeCount) return nullptr;
    for (int i = 0; i < kTypes[type].arrayCount; ++i)
        if (kTypes[type].arrays[i] == array) return &tree->nodes[type].slots[i];
    return nullptr;
}

uint64_t Oqvc_ArrayChangeCounter(const FingerprintTree *tree, int array) {
    if (!tree || array < 0 || array >= kTrackedArrayCount) return 0;
    for (int t = 0; t <= kArrayTypeLimit; ++t)
        for (int i = 0; i < kTypes[t].arrayCount; ++i)
            if (kTypes[t].arrays[i] == array) return tree->nodes[t].counter;
    return 0;
}

int Oqvc_IsTypeVisited(OqvcWalkVisitor *v, int type) {
    if (v->mode != WALK_COMPARE) return 0;
    return static_cast<OqvcCompareContext *>(v->context)->visited[type];
}
void Oqvc_MarkTypeVisited(OqvcWalkVisitor *v, int type) {
    if (v->mode == WALK_COMPARE) static_cast<OqvcCompareContext *>(v->context)->visited[type] = 1;
}

void Oqvc_RefreshArrayFingerprints(OqvcWalkVisitor *v, int type, FingerprintNode *, int count, FingerprintSlot *slots,
                                   const int *arrays) {
    OqvcRefreshContext *ctx = static_cast<OqvcRefreshContext *>(v->context);
    if (set_has(ctx->done, type)) return;
    change_mask_set(type, &ctx->done);
    for (int i = 0; i < count; ++i) {
        const int a = arrays[i];
        const uint64_t bit = 1ull << a;
        if (ctx->capture) {
            if (!(ctx->pending & bit)) continue;
            ctx->pending &= ~bit;
            if (slots) {
                FingerprintSlot &s = slots[i];
                int zero = 0;
                const int size = Oqvc_ArrayElementSize(a, &zero);
                s.fp.count = ctx->capture->count[a];
                s.fp.elementSize = static_cast<uint32_t>(size);
                uint32_t sum = 0;
                s.fp.crc = zq_utils4c_Crc32(ctx->capture->data[a], s.fp.count, size, &sum, zero);
                s.fp.byteSum = sum;
                ++s.refreshCount;
                s.counterAtRefresh = Oqvc_ArrayChangeCounter(v->counterTree, a);
                ctx->capture->fp[a] = s.fp;
            }
            if (ctx->pending == 0) {
                *v->stop = 1;
                return;
            }
        } else if (!v->counterTree || !slots) {
            ctx->pending |= bit;
        } else {
            const FingerprintSlot &s = slots[i];
            if (s.refreshCount == 0 || s.counterAtRefresh < Oqvc_ArrayChangeCounter(v->counterTree, a))
                ctx->pending |= bit;
        }
    }
}

void Oqvc_VisitTypeArrays(OqvcWalkVisitor *v, int type, FingerprintNode *node, int count, FingerprintSlot *slots,
                          const int *arrays) {
    switch (v->mode) {
        case WALK_COLLECT_ARRAY_TYPES:
            if (type <= kArrayTypeLimit) *static_cast<uint32_t *>(v->context) |= 1u << type;
            break;
        case WALK_COLLECT_COUNT_TYPES:
            if (type <= CT_MPSNameLength) change_mask_set(type, static_cast<ChangeTypeSet *>(v->context));
            break;
        case WALK_COMPARE: {
            OqvcCompareContext *ctx = static_cast<OqvcCompareContext *>(v->context);
            for (int i = 0; i < count; ++i) {
                FingerprintSlot *o = Oqvc_FindFingerprintSlot(ctx->other, type, arrays[i]);
                const ArrayFingerprint &a = slots[i].fp;
                if (!o || a.count != o->fp.count || a.elementSize != o->fp.elementSize || a.crc != o->fp.crc ||
                    a.byteSum != o->fp.byteSum) {
                    *ctx->diff = ProblemDifference{1, type, arrays[i]};
                    *v->stop = 1;
                    return;
                }
            }
            break;
        }
        case WALK_SELECT_STALE:
        case WALK_REFRESH:
            Oqvc_RefreshArrayFingerprints(v, type, node, count, slots, arrays);
            break;
        default:
            break;
    }
}

void Oqvc_WalkChangeType(OqvcWalkVisitor *v, int t, FingerprintNode *node) {
    if (t == v->target)
        v->actions = v->mode == WALK_COMPARE ? (kWalkCheckVisited | kWalkArrays | kWalkMarkVisited) : kWalkArrays;
    if ((v->actions & kWalkCheckVisited) && Oqvc_IsTypeVisited(v, t)) {
        v->skip = 0;
        return;
    }
    const TypeShape &shape = kTypes[t];
    for (int s = 0; s < shape.subCount; ++s) {
        Oqvc_WalkChangeType(v, shape.sub[s], node ? node->sub[s] : nullptr);
        if (*v->stop || v->skip) {
            v->skip = 0;
            return;
        }
    }
    if ((v->actions & kWalkArrays) && shape.arrayCount > 0) {
        Oqvc_VisitTypeArrays(v, t, node, shape.arrayCount, node ? node->slots : nullptr, shape.arrays);
        if (*v->stop) return;
    }
    if (v->actions & kWalkMarkVisited) Oqvc_MarkTypeVisited(v, t);
}

uint32_t Oqvc_WatchMaskOf(int type) {
    uint32_t mask = 0;
    int stop = 0;
    OqvcWalkVisitor v{type, WALK_COLLECT_ARRAY_TYPES, 0, 0, nullptr, &mask, &stop};
    Oqvc_WalkChangeType(&v, type, nullptr);
    return mask;
}

// ---- tracker ---------------------------------------------------------------------------------
int OnProbChangeTracker_Create(OnProbChangeTracker **out, QLVOprob problem, OqvcMutexCreateFn create,
                               OqvcMutexDestroyFn destroy, OqvcMutexLockFn lock, OqvcMutexLockFn unlock) {
    *out = nullptr;
    OnProbChangeTracker *t = static_cast<OnProbChangeTracker *>(std::calloc(1, sizeof(OnProbChangeTracker)));
    if (!t) return 1;
    t->problem = problem;
    OnProbChangeTracker_Relink(&t->tree);
    for (int c = 0; c < kChangeTypeCount; ++c) t->tree.nodes[c].watchMask = Oqvc_WatchMaskOf(c);
    t->currentCall = kNoCall;
    t->mutexCreate = create;
    t->mutexDestroy = destroy;
    t->mutexLock = lock;
    t->mutexUnlock = unlock;
    const bool fail = g_fail_next.exchange(0) != 0;
    if (fail || (create && create(&t->mutex, "Oqvc_hMainStateMutex", kModule, __LINE__) != 0)) {
        if (destroy) destroy(&t->mutex, kModule, __LINE__);
        std::free(t);
        return 1;
    }
    *out = t;
    return 0;
}

void OnProbChangeTracker_Destroy(OnProbChangeTracker **tracker) {
    OnProbChangeTracker *t = *tracker;
    if (!t) return;
    if (t->mutexDestroy) t->mutexDestroy(&t->mutex, kModule, __LINE__);
    std::free(t);
    *tracker = nullptr;
}

void OnProbChangeTracker_BumpAll(OnProbChangeTracker *tracker) {
    for (FingerprintNode &n : tracker->tree.nodes) ++n.counter;
}

void OnProbChangeTracker_Lock(OnProbChangeTracker *t, const char *file, int line) {
    if (t->mutexLock && t->mutex) t->mutexLock(t->mutex, file, line);
}
void OnProbChangeTracker_Unlock(OnProbChangeTracker *t, const char *file, int line) {
    if (t->mutexUnlock && t->mutex) t->mutexUnlock(t->mutex, file, line);
}

uint32_t on_problem_change_bits(const void *args) {
    const int id = static_cast<const CfArgsHead *>(args)->functionId;
    if (whole_problem(id)) return kChangeAllTypes;
    switch (id) {
        case kIdFixglobal:
        case kIdFixglobals:
            return 0xF0018;
        case kIdAddnames: {
            const ArgsNames &a = as<ArgsNames>(args);
            if (a.last < a.first) return 0;
            return a.type == 1 ? 0x100000 : a.type == 2 ? 0x200000 : 0;
        }
        case kIdAddsetnames: {
            const ArgsSetNames &a = as<ArgsSetNames>(args);
            return a.last >= a.first ? 0x400000 : 0;
        }
        case kIdAddrows:
        case kIdAddcols: {
            const ArgsTwoCounts &a = as<ArgsTwoCounts>(args);
            return (a.count ? (id == kIdAddrows ? 0x1u : 0x2u) : 0u) | (a.coefs ? 0x4004u : 0u);
        }
        case kIdAddrows64:
        case kIdAddcols64: {
            const ArgsTwoCounts64 &a = as<ArgsTwoCounts64>(args);
            return (a.count ? (id == kIdAddrows64 ? 0x1u : 0x2u) : 0u) | (a.coefs ? 0x4004u : 0u);
        }
        case kIdDelrows:
            return as<ArgsCount>(args).count ? 0x4185 : 0;
        case kIdDelcols:
            return as<ArgsCount>(args).count ? 0x41FE : 0;
        case kIdChgcoltype:
            return as<ArgsCount>(args).count ? 0x30848 : 0;
        case kIdChgrowtype:
        case kIdChgrhs:
        case kIdChgrhsrange:
            return as<ArgsCount>(args).count ? 0x400 : 0;
        case kIdChgbounds:
            return as<ArgsCount>(args).count ? 0x800 : 0;
        case kIdChgobj:
            return as<ArgsCount>(args).count ? 0x1000 : 0;
        case kIdChgcoef:
            return 0x4004;
        case kIdChgmcoef:
            return as<ArgsCount>(args).count ? 0x4004 : 0;
        case kIdChgmcoef64:
            return as<ArgsCount64>(args).count ? 0x4004 : 0;
        case kIdChgmqobj:
            return as<ArgsCount>(args).count ? 0x2040 : 0;
        case kIdChgmqobj64:
            return as<ArgsCount64>(args).count ? 0x2040 : 0;
        case kIdChgqobj:
            return 0x2040;
        case kIdChgglblimit:
            // New limits of semi-continuous and partial-integer columns change the
            // discrete column types as solutions see them.
            return as<ArgsCount>(args).count ? 0x20000 : 0;
        case kIdFlushmcoeffbuffer:
            // The buffered coefficients reach the matrix now.
            return 0x4004;
        case kIdChgobjsense:
            // A new objective sense changes the linear and quadratic objective as
            // solutions see it: tracked like the objective changes.
            return 0x3000;
        case kIdDelsets:
            return as<ArgsCount>(args).count ? 0xC0030 : 0;
        case kIdAddsets:
        case kIdAddsets64: {
            uint32_t bits = 0;
            if (id == kIdAddsets) {
                const ArgsTwoCounts &a = as<ArgsTwoCounts>(args);
                bits = (a.count ? 0x40010u : 0u) | (a.coefs ? 0x80020u : 0u);
            } else {
                const ArgsTwoCounts64 &a = as<ArgsTwoCounts64>(args);
                bits = (a.count ? 0x40010u : 0u) | (a.coefs ? 0x80020u : 0u);
            }
            return bits;
        }
        case kIdChgqrowcoeff:
            return 0x8180;
        case kIdAddqmatrix:
            return as<ArgsQmatrix>(args).count ? 0x8180 : 0;
        case kIdAddqmatrix64:
            return as<ArgsQmatrix64>(args).count ? 0x8180 : 0;
        case kIdDelqmatrix:
            return as<ArgsRow>(args).row >= 0 ? 0x8180 : 0;
        default:
            return 0;
    }
}

int on_problem_change_before(QLVOprob problem, const void *args) {
    OnProbChangeTracker *t = problem ? problem->tracker : nullptr;
    if (!t) return 0;
    OnProbChangeTracker_Lock(t, kModule, __LINE__);
    char text[kReviseMessageSize] = "";
    const int id = static_cast<const CfArgsHead *>(args)->functionId;
    int rc = revisemodule_ifallowchange(problem, id, text);
    if (rc == 0 && id == kIdDelcols) {
        const ArgsIndexList &a = as<ArgsIndexList>(args);
        rc = revisemodule_delcols(problem, a.count, a.indices, text);
    } else if (rc == 0 && id == kIdDelrows) {
        const ArgsIndexList &a = as<ArgsIndexList>(args);
        rc = revisemodule_delrows(problem, a.count, a.indices, text);
    }
    if (rc != 0) zq_Messaging_Raise(problem, nullptr, 0, 0, MSG_MODULEERROR, text);
    t->currentCall = rc == 0 ? id : kNoCall;
    OnProbChangeTracker_Unlock(t, kModule, __LINE__);
    return rc;
}

void on_problem_change_after(QLVOprob problem, const void *args, int result) {
    OnProbChangeTracker *t = problem ? problem->tracker : nullptr;
    if (!t) return;
    OnProbChangeTracker_Lock(t, kModule, __LINE__);
    probmem_free(problem, 0, &problem->rowIndexWork);
    probmem_free(problem, 0, &problem->colIndexWork);
    const int id = static_cast<const CfArgsHead *>(args)->functionId;
    // A refused call changed nothing: its counters and the stored solutions stay.
    const bool refused = t->currentCall != id;
    const uint32_t bits = refused ? 0 : on_problem_change_bits(args);
    if (bits == kChangeAllTypes) {
        OnProbChangeTracker_BumpAll(t);
    } else if (bits) {
        for (FingerprintNode &n : t->tree.nodes)
            if (n.watchMask & bits) ++n.counter;
    }
    if ((bits & kInvalidatesMipSolutions) && id != kIdRestore && !(problem->ca.icom.probstatus & kPresolveSearchBit)) {
        problem->ca.icom.nmipsol = 0;
        problem->ca.icom.hasMipSolOrig = 0;
        problem->ca.icom.hasMipSolPres = 0;
    }
    if (!refused) {
        char text[kReviseMessageSize] = "";
        int rc = 0;
        if (whole_problem(id)) {
            if (id == kIdResetnames && revisemodule_nameschanged(problem) != 0)
                zq_Messaging_Raise(problem, nullptr, 0, 0, MSG_MODULEERROR,
                                   "Unable to notify module that QLVO names have been changed");
            rc = revisemodule_resetprob(problem);
        } else if (id == kIdAddnames) {
            if (revisemodule_nameschanged(problem) != 0)
                zq_Messaging_Raise(problem, nullptr, 0, 0, MSG_MODULEERROR,
                                   "Unable to notify module that QLVO names have been changed");
        } else if (id == kIdFixglobals) {
            if (revisemodule_fixglobals(problem) != 0)
                zq_Messaging_Raise(problem, nullptr, 0, 0, MSG_MODULEERROR,
                                   "Unable to notify module that QLVO globals have been fixed");
        } else if (id == kIdAddrows || id == kIdAddrows64) {
            rc = revisemodule_addrows(problem, as<ArgsCount>(args).count, text);
        } else if (id == kIdAddcols || id == kIdAddcols64) {
            rc = revisemodule_addcols(problem, as<ArgsCount>(args).count, text);
        }
        if (rc != 0) zq_Messaging_Raise(problem, nullptr, 0, 0, MSG_MODULEERROR, text);
    }
    (void)result;
    t->currentCall = kNoCall;
    OnProbChangeTracker_Unlock(t, kModule, __LINE__);
}

// cbkinds: the problem callback kinds expanded from cbkinds.def (see cbkinds.h).
#include "callback/cbkinds.h"

#include "callback/cbfire.h"

namespace {
constexpr const char *kCtxLogging = "FCXT_LOGGING_CALLBACK";
constexpr const char *kCtxDefault = "FCXT_DEFAULT";

template <class R>
constexpr int has_result() {
    return std::is_void_v<R> ? 0 : 1;
}

// Descriptors of the problem kinds, in family order: head = index + 1, slot = index.
const CbKindDescriptor kKinds[kCbProbKindCount] = {
#define CB_KIND(name, id, disp, ser, flags, R, PARAMS, ARGS, ...) \
    {#name, disp, ser, id, flags, has_result<R>(), CBK_##name + 1, CBK_##name, flags ? kCtxLogging : kCtxDefault, 0},
#define CB_KIND_LIST(name, id, disp, ser) \
    {#name, disp, ser, id, 0, 0, CBK_##name + 1, CBK_##name, kCtxDefault, 0},
#include "callback/cbkinds.def"
#undef CB_KIND
#undef CB_KIND_LIST
};

// Generic parameters per kind (a terminating empty record keeps every array non-empty).
#define CBG(n, c) {#n, c, nullptr}
#define CBGA(n, t) {#n, kCbArgRef, t}
#define CB_KIND(name, id, disp, ser, flags, R, PARAMS, ARGS, ...) \
    const CbGenericParam kGen_##name[] = {__VA_ARGS__ __VA_OPT__(, ){nullptr, 0, nullptr}};
#define CB_KIND_LIST(name, id, disp, ser) const CbGenericParam kGen_##name[] = {{nullptr, 0, nullptr}};
#include "callback/cbkinds.def"
#undef CB_KIND
#undef CB_KIND_LIST
#undef CBG
#undef CBGA

struct GenericTable {
    const CbGenericParam *params;
    int count;
};
const GenericTable kGeneric[kCbProbKindCount] = {
#define CB_KIND(name, id, disp, ser, flags, R, PARAMS, ARGS, ...) \
    {kGen_##name, static_cast<int>(sizeof kGen_##name / sizeof kGen_##name[0]) - 1},
#define CB_KIND_LIST(name, id, disp, ser) {kGen_##name, 0},
#include "callback/cbkinds.def"
#undef CB_KIND
#undef CB_KIND_LIST
};

// The internal events, in event-number order.
const char *const kEventNames[kCbEventCount] = {
    "ROUND_OF_CUTS_END_OPTIMAL",      "NODE_SEPARATION_END_INTEGER_INFEASIBILITIES",
    "NODE_LP_OPTIMAL_PRE_CUT_MANAGER", "NODE_LP_OPTIMAL_POST_CUT_MANAGER",
    "PRESOLVE_START",                 "PRESOLVE_END",
    "BEFORE_ROOT_LP_SOLVE",           "BEFORE_POSTSOLVE_NONMIP_SOLVED",
    "BEFORE_USER_INT_SOL_CALLBACK",   "BEFORE_PROBLEM_DESTROY_BEFORE_MUTEXING",
    "BEFORE_HEURISTIC_ROUND",         "BEG_MINIM_MAXIM",
    "END_MINIM_MAXIM",                "CHECK_OVER",
    "MIP_SOLUTION_FOUND_PRE_STORAGE", "GINIT_READY_TO_LOAD_SOLUTIONS",
    "USER_SOLUTION"};
constexpr int kEventInternalId = 747;     // callback-type id of internal-event callbacks
constexpr int kEventSerialised = 2;       // internal events: no mutex, no context
constexpr int kLockedListEvent = 15;      // MIP_SOLUTION_FOUND_PRE_STORAGE

struct EventTable {
    CbKindDescriptor d[kCbEventCount];
    EventTable() {
        for (int e = 0; e < kCbEventCount; ++e)
            d[e] = {kEventNames[e], "_", kEventSerialised, kEventInternalId, 0, 0, kCbHeadFirstEvent + e, -1,
                    kCtxDefault, e + 1 == kLockedListEvent ? 1 : 0};
    }
};
const EventTable kEvents;
}  // namespace

const CbKindDescriptor *cb_kind_descriptor(int kind) {
    return kind >= 0 && kind < kCbProbKindCount ? &kKinds[kind] : nullptr;
}
const CbKindDescriptor *cb_event_descriptor(int event) {
    return event >= 1 && event <= kCbEventCount ? &kEvents.d[event - 1] : nullptr;
}
const char *cb_event_name(int event) { return event >= 1 && event <= kCbEventCount ? kEventNames[event - 1] : nullptr; }

const CbGenericParam *cb_generic_params(int kind, int *n) {
    *n = kGeneric[kind].count;
    return kGeneric[kind].params;
}

// ---- fire routines and registration implementations, one group per kind ------------------
#define CB_KIND(name, id, disp, ser, flags, R, PARAMS, ARGS, ...)                                              \
    R fire_cb_##name(QLVOprob prob CB_X PARAMS) { return cb_fire<CBK_##name, R>(prob, prob CB_X ARGS); }         \
    int QLVOgetcb##name##_internal(QLVOprob prob, QLVOcbfn_##name *fn, void **data) {                            \
        return cbcore_get(prob, CBK_##name, reinterpret_cast<void **>(fn), data);                                 \
    }                                                                                                             \
    int QLVOgetcbarray##name##_internal(QLVOprob prob, QLVOcbfn_##name fnFilter, void *dataFilter, int *count,    \
                                        int size, QLVOcbfn_##name *fns, void **datas, int *priorities) {          \
        return cbcore_getarray(prob, CBK_##name, reinterpret_cast<void *>(fnFilter), dataFilter, count, size,     \
                               reinterpret_cast<void **>(fns), datas, priorities);                                \
    }                                                                                                             \
    int QLVOsetcb##name##_internal(QLVOprob prob, QLVOcbfn_##name fn, void *data) {                              \
        return cbcore_set(prob, CBK_##name, reinterpret_cast<void *>(fn), data);                                  \
    }                                                                                                             \
    int QLVOaddcb##name##_internal(QLVOprob prob, QLVOcbfn_##name fn, void *data, int priority) {                \
        return cbcore_add(prob, CBK_##name, reinterpret_cast<void *>(fn), data, priority);                        \
    }                                                                                                             \
    int QLVOremovecb##name##_internal(QLVOprob prob, QLVOcbfn_##name fn, void *data) {                           \
        return cbcore_remove(prob, CBK_##name, reinterpret_cast<void *>(fn), data);                               \
    }
#define CB_KIND_LIST(name, id, disp, ser)
#include "callback/cbkinds.def"
#undef CB_KIND
#undef CB_KIND_LIST


// newprob: creation, initialisation, unloading and destruction of the problem
// object (newprob_create, newinit_init_problem / _derived, newprob_unload,
// newprob_free) and the exported QLVOcreateprob / QLVOdestroyprob /
// QLVOunloadprob. A user problem owns every sub-object; a derived problem
// (creation types 2, 4, 254) borrows its parent's timer core and profile,
// change tracker, problem locks, tracked-file registry and messaging node.
// Creation failures release what was built in the order of newprob_free.
// Owns: the problem block and every sub-object whose owner flag is set.
#include <cstdlib>
#include <cstring>

#include "presolve/presolve_state.h"
#include "core/ge_manager.h"
#include "core/on_problem_change.h"
#include "core/probmem.h"
#include "core/problem.h"
#include "mip/global.h"
#include "core/runtime_assert.h"
#include "core/standins.h"
#include "callback/events.h"
#include "simplex/lufactor_alloc.h"
#include "simplex/primal.h"
#include "simplex/simplex_work.h"
#include "solve/optcon.h"
#include "msg/messaging.h"
#include "msg/wrtty.h"
#include "io/probio.h"
#include "prob/namelist.h"
#include "prob/names_problem.h"
#include "sync/threadsync.h"

namespace {
constexpr const char *kNewprob = "newprob";
constexpr const char *kNewinit = "newinit";
constexpr const char *kCreatenv = "createnv";
constexpr int kCodeNoMemory = 4;       // no memory for the block, timer or factorisation
constexpr int kCodeNoResource = 32;    // a sub-object or lock could not be created
constexpr const char *kBannerBits = " 64-bit";
constexpr int kMsgRightsNotice = 57;     // catalogue id of the rights statement of the banner

bool is_derived(int type) { return type == kProbParallelMip || type == kProbConcurrent || type == kProbWork; }

int resource_failure(QLVOprob p, const char *what) {
    zq_Messaging_Raise(p, kNewinit, 0, 0, MSG_RESOURCECREATIONFAILURE, what);
    if (p->ms.err.errorCode == 0) p->ms.err.errorCode = kCodeNoResource;
    return kCodeNoResource;
}

// ---- parameter access hooks -----------------------------------------------------------
QLVOprob owner_of(CaProblem *ca) {
    return reinterpret_cast<QLVOprob>(reinterpret_cast<char *>(ca) - offsetof(qlvo_problem_s, ca));
}

void store_int(void *value, uint64_t width, int64_t v) {
    if (!value) return;
    if (width == 4)
        *static_cast<int32_t *>(value) = static_cast<int32_t>(v);
    else
        *static_cast<int64_t *>(value) = v;
}
int64_t load_int(const void *value, uint64_t width) {
    if (!value) return 0;
    return width == 4 ? *static_cast<const int32_t *>(value) : *static_cast<const int64_t *>(value);
}

int hook_lpthreads(CaProblem *ca, const ParamDescriptor *, int set, int, void *, int, CaProblem *, void *value,
                   uint64_t width, uint64_t *, int *, int64_t) {
    if (set)
        ca->issv.concurrentthreads = static_cast<int32_t>(load_int(value, width));
    else
        ca->issv.old_lpthreads = ca->issv.concurrentthreads;
    return 0;
}

int hook_concurrentthreads(CaProblem *ca, const ParamDescriptor *, int set, int, void *, int, CaProblem *,
                           void *value, uint64_t width, uint64_t *, int *, int64_t) {
    if (set) ca->issv.old_lpthreads = static_cast<int32_t>(load_int(value, width));
    return 0;
}

// COLS, MIPENTS, ORIGINALCOLS: computed on read; a write through the interface
// is refused with warning 209 and nothing is stored.
int refuse_write(CaProblem *ca, const char *internal, int *skip) {
    zq_Messaging_Raise(owner_of(ca), kNewinit, 0, 0, MSG_GENERIC_CA_WARNING, "Cannot assign this attribute: ",
                       internal);
    *skip = 1;
    return 0;
}
int hook_cols(CaProblem *ca, const ParamDescriptor *, int set, int api, void *, int, CaProblem *, void *, uint64_t,
              uint64_t *, int *skip, int64_t) {
    if (!api) return 0;
    if (set) return refuse_write(ca, "ncol", skip);
    ca->icom.ncol = ca->icom.nseq - ca->icom.nrow - ca->icom.nrspar;
    return 0;
}
int hook_mipents(CaProblem *ca, const ParamDescriptor *, int set, int api, void *, int, CaProblem *, void *,
                 uint64_t, uint64_t *, int *skip, int64_t) {
    if (!api) return 0;
    if (set) return refuse_write(ca, "nmipents", skip);
    ca->icom.nmipents = ca->icom.nglent - ca->icom.nsets;
    return 0;
}
int hook_originalcols(CaProblem *ca, const ParamDescriptor *, int set, int api, void *, int, CaProblem *, void *,
                      uint64_t, uint64_t *, int *skip, int64_t) {
    if (!api) return 0;
    if (set) return refuse_write(ca, "original_cols_dummy_field", skip);
    QLVOprob p = owner_of(ca);
    (void)p;
    ca->icom.original_cols_dummy_field = ca->icom.nseq - ca->icom.kscol + 1;
    return 0;
}
int hook_miptol(CaProblem *ca, const ParamDescriptor *, int set, int api, void *, int, CaProblem *, void *value,
                uint64_t, uint64_t *, int *, int64_t) {
    if (!api || !set || !value) return 0;
    double v = *static_cast<const double *>(value);
    if (v < ca->dssv.feastol)
        zq_Messaging_Raise(owner_of(ca), kNewinit, 0, 0, MSG_TOLERANCEINCONSISTENT_FEASMIPTOL, v, ca->dssv.feastol,
                           "QLVOprob");
    return 0;
}
int hook_outputtol(CaProblem *ca, const ParamDescriptor *, int set, int api, void *, int, CaProblem *, void *value,
                   uint64_t, uint64_t *, int *, int64_t) {
    if (api && set && value) msg_set_output_tolerance(&owner_of(ca)->ms, static_cast<const double *>(value));
    return 0;
}
int hook_stop_values(CaProblem *ca, const ParamDescriptor *d, int set, int api, void *, int, CaProblem *,
                     void *value, uint64_t width, uint64_t *, int *, int64_t) {
    if (!api) return 0;
    QLVOprob p = owner_of(ca);
    const bool isStop = std::strcmp(d->publicName, "STOPSTATUS") == 0;
    int32_t &field = isStop ? p->parcom->stopState : p->parcom->lockSwitch;
    if (set)
        field = static_cast<int32_t>(load_int(value, width));
    else if (isStop)
        ca->icom.stopstatus = field;
    else
        ca->issv.MutexIfStopAccess = field;
    if (set && isStop) ca->icom.stopstatus = field;
    if (set && !isStop) ca->issv.MutexIfStopAccess = field;
    (void)store_int;
    return 0;
}


// PROBNAME and MATRIXFILENAME live in the problem's name strings.
int hook_names(CaProblem *ca, const ParamDescriptor *d, int set, int, void *, int, CaProblem *source, void *value,
               uint64_t, uint64_t *sizeOut, int *skip, int64_t bufferLength) {
    QLVOprob p = owner_of(ca);
    const bool full = std::strcmp(d->publicName, "MATRIXFILENAME") == 0;
    *skip = 1;
    if (set) {
        if (!source && value) prob_set_name(p, static_cast<const char *>(value));
        return 0;
    }
    const zq_String &s = full ? p->fullName : p->name;
    if (sizeOut) *sizeOut = s.length + 1;
    if (value && bufferLength > 0) {
        if (full)
            QLVOgetprobname_full(p, static_cast<int>(bufferLength), static_cast<char *>(value));
        else
            QLVOgetprobname_buffer(p, static_cast<char *>(value), static_cast<int>(bufferLength), nullptr);
    }
    return 0;
}

constexpr int kNameUnit = 8;  // NAMELENGTH counts units of 8 characters
int hook_namelength(CaProblem *ca, const ParamDescriptor *, int set, int, void *, int, CaProblem *, void *value,
                    uint64_t width, uint64_t *, int *skip, int64_t) {
    *skip = 1;
    if (set) return 0;
    const int64_t units = ca->owner ? prob_namelength_attr(static_cast<QLVOprob>(ca->owner))
                                    : (ca->issv.mpsnamelength + kNameUnit - 1) / kNameUnit;
    store_int(value, width, units);
    return 0;
}

int hook_errorcode(CaProblem *ca, const ParamDescriptor *d, int set, int api, void *, int, CaProblem *, void *value,
                   uint64_t width, uint64_t *, int *, int64_t) {
    if (!api) return 0;
    ProbErrorState &e = owner_of(ca)->ms.err;
    const bool number = std::strcmp(d->publicName, "ERRORCODE") == 0;
    if (set) {
        (number ? e.errorNumber : e.errorCode) = static_cast<int32_t>(load_int(value, width));
    } else if (number) {
        ca->icom.ierrno = e.errorNumber;
    } else {
        ca->icom.istatn = e.errorCode;
    }
    return 0;
}

// ORIGINAL* counts: the current count while the problem is not presolved.
int hook_original_counts(CaProblem *ca, const ParamDescriptor *d, int set, int, void *, int, CaProblem *,
                         void *value, uint64_t width, uint64_t *, int *skip, int64_t) {
    if (set) return 0;
    const bool presolved = (ca->icom.probstatus & 0x6) != 0;
    struct Pair {
        const char *name;
        int64_t current, original;
    } pairs[] = {{"ORIGINALQELEMS", ca->icom.nqelem, ca->icom.nqelmo},
                 {"ORIGINALMIPENTS", ca->icom.nglent, ca->icom.nglnto},
                 {"ORIGINALSETS", ca->icom.nsets, ca->icom.nsetso},
                 {"ORIGINALSETMEMBERS", ca->icom.nsosm, ca->icom.nsosmo},
                 {"ORIGINALQCELEMS", ca->icom.nqcelem, ca->icom.nqcelemo},
                 {"ORIGINALQCONSTRAINTS", ca->icom.nqcrows, ca->icom.nqcrowso},
                 {"ORIGINALINDICATORS", ca->icom.nindicators, ca->icom.nindicatorso}};
    for (const Pair &pr : pairs)
        if (std::strcmp(d->publicName, pr.name) == 0) {
            store_int(value, width, presolved ? pr.original : pr.current);
            *skip = 1;
        }
    return 0;
}

int hook_nothing(CaProblem *, const ParamDescriptor *, int, int, void *, int, CaProblem *, void *, uint64_t,
                 uint64_t *, int *, int64_t) {
    return 0;
}

// ---- cutoff, gap notification, status attributes -------------------------------------
constexpr int kSearchUnderWay = 0x10;  // PRESOLVESTATE bit set while a MIP search runs

void parcom_lock(QLVOprob p, zq_ThreadSync01_Mutex *m, int lock) {
    if (!p->parcom->users || !m) return;
    if (lock)
        zq_ThreadSync01_Sglt_Mutex_Lock01(m, kNewinit, __LINE__);
    else
        zq_ThreadSync01_Sglt_Mutex_Unlock(m, kNewinit, __LINE__);
}

double set_cutoff(QLVOprob p, double value, bool searching) {
    CaProblem &ca = p->ca;
    parcom_lock(p, p->parcom->hSection, 1);
    ca.dssv.cutoff = value;
    if (!searching) {
        p->parcom->sharedCutoff = value;
        p->search.currentCutoff = value;
    } else {
        const double sense = ca.dcom.objsense;
        if ((value - p->search.currentCutoff) * sense < 0) p->search.currentCutoff = value;
        if (p->parcom->users == 0 && ca.issv.ifsync == 0 && (value - p->parcom->sharedCutoff) * sense < 0)
            p->parcom->sharedCutoff = value;
    }
    parcom_lock(p, p->parcom->hSection, 0);
    return ca.dssv.cutoff;
}

int hook_cutoff(CaProblem *ca, const ParamDescriptor *, int set, int api, void *, int, CaProblem *, void *value,
                uint64_t, uint64_t *, int *skip, int64_t) {
    if (!api || !set || !value) return 0;
    QLVOprob p = owner_of(ca);
    set_cutoff(p, *static_cast<const double *>(value), (ca->icom.probstatus & kSearchUnderWay) != 0);
    *skip = 1;
    return 0;
}

int hook_currcutoff(CaProblem *ca, const ParamDescriptor *, int set, int api, void *, int, CaProblem *, void *value,
                    uint64_t, uint64_t *, int *skip, int64_t) {
    if (!api || set || !value) return 0;
    QLVOprob p = owner_of(ca);
    parcom_lock(p, p->parcom->hSection, 1);
    *static_cast<double *>(value) = p->parcom->sharedCutoff;
    parcom_lock(p, p->parcom->hSection, 0);
    *skip = 1;
    return 0;
}

// The gap-notification controls of the problem that owns p_parcom while it has users.
double *gap_field(CaProblem *ca, const char *name) {
    if (std::strcmp(name, "MIPABSGAPNOTIFY") == 0) return &ca->dssv.abs_gapnotify_target_gap;
    if (std::strcmp(name, "MIPRELGAPNOTIFY") == 0) return &ca->dssv.rel_gapnotify_target_gap;
    if (std::strcmp(name, "MIPABSGAPNOTIFYOBJ") == 0) return &ca->dssv.abs_gapnotify_target_obj;
    return &ca->dssv.abs_gapnotify_target_bound;
}
int hook_gapnotify(CaProblem *ca, const ParamDescriptor *d, int set, int, void *, int, CaProblem *, void *value,
                   uint64_t, uint64_t *, int *skip, int64_t) {
    QLVOprob p = owner_of(ca);
    QLVOprob owner = static_cast<QLVOprob>(p->parcom->owner);
    if (!p->parcom->users || !owner || owner == p || !value) return 0;
    parcom_lock(p, p->parcom->hSection, 1);
    double *field = gap_field(&owner->ca, d->publicName);
    if (set)
        *field = *static_cast<const double *>(value);
    else
        *static_cast<double *>(value) = *field;
    parcom_lock(p, p->parcom->hSection, 0);
    *skip = 1;
    return 0;
}

// Status attributes: each member reads its bits of PRESOLVESTATE (the members
// the parameter table publishes).
struct StatusBit {
    const char *name;
    int32_t bits;
};
const StatusBit kStatusBits[] = {
    {"KSTINP_", 0x1},       {"KSTLPR_", 0x2},       {"KSTMPR_", 0x4},       {"KSTPRE_", 0x6},
    {"KSTSLP_", 0x8},       {"KSTSMP_", 0x10},      {"KSTCWR_", 0x20},      {"KSTRWR_", 0x40},
    {"KSTSOK_", 0x80},      {"KSTUNUSED08_", 0x100}, {"KSTFOK_", 0x200},    {"KSTDYN_", 0x400},
    {"KSTSNS_", 0x800},     {"KSTUNUSED12_", 0x1000}, {"KSTETA_", 0x4000},
    {"KSTSAV_", 0x8000},    {"KSTNBS_", 0x10000},   {"KSTBUF_", 0x20000},
    {"KSTALL_", 0x80000},   {"KSTOSL_", 0x100000}};
int hook_status(CaProblem *ca, const ParamDescriptor *d, int set, int api, void *, int, CaProblem *, void *value,
                uint64_t width, uint64_t *, int *skip, int64_t) {
    if (!api) return 0;
    *skip = 1;
    if (set) return 0;
    for (const StatusBit &b : kStatusBits)
        if (std::strcmp(d->publicName, b.name) == 0) store_int(value, width, (ca->icom.probstatus & b.bits) != 0);
    return 0;
}

struct HookEntry {
    const char *name;
    CaBroadcastFn fn;
};
const HookEntry kHooks[] = {
    {"LPTHREADS", hook_lpthreads},     {"CONCURRENTTHREADS", hook_concurrentthreads},
    {"COLS", hook_cols},               {"MIPENTS", hook_mipents},
    {"ORIGINALCOLS", hook_originalcols}, {"MIPTOL", hook_miptol},
    {"OUTPUTTOL", hook_outputtol},     {"STOPSTATUS", hook_stop_values},
    {"MUTEXIFSTOPACCESS", hook_stop_values},
    {"PROBNAME", hook_names},          {"MATRIXFILENAME", hook_names},
    {"NAMELENGTH", hook_namelength},   {"ERRORCODE", hook_errorcode},
    {"ORIGINALQELEMS", hook_original_counts},     {"ORIGINALMIPENTS", hook_original_counts},
    {"ORIGINALSETS", hook_original_counts},       {"ORIGINALSETMEMBERS", hook_original_counts},
    {"ORIGINALQCELEMS", hook_original_counts},    {"ORIGINALQCONSTRAINTS", hook_original_counts},
    {"ORIGINALINDICATORS", hook_original_counts}, {"LPOBJVAL", hook_nothing},
    {"TIMEELAPSED", hook_nothing},     {"TIMEPROCESS", hook_nothing},
    {"TIMETHREADS", hook_nothing},
    {"MIPABSCUTOFF", hook_cutoff},     {"CURRMIPCUTOFF", hook_currcutoff},
    {"MIPABSGAPNOTIFY", hook_gapnotify}, {"MIPRELGAPNOTIFY", hook_gapnotify},
    {"MIPABSGAPNOTIFYOBJ", hook_gapnotify}, {"MIPABSGAPNOTIFYBOUND", hook_gapnotify},
};

void install_hooks(QLVOprob p) {
    for (const HookEntry &h : kHooks) {
        CaBroadcastReceiver *r = nullptr;
        if (zq_CaManager_ProbGetCaBroadcastReceiver(&p->ca, h.name, &r) == 0 && r) r->callback = h.fn;
    }
    for (const StatusBit &b : kStatusBits) {
        CaBroadcastReceiver *r = nullptr;
        if (zq_CaManager_ProbGetCaBroadcastReceiver(&p->ca, b.name, &r) == 0 && r) r->callback = hook_status;
    }
}

MsgNode *global_node() { return zq_ge()->header.msg.unit.node; }

// Steps shared by both initialisations after the timer and the locks.
int init_common_middle(QLVOprob p) {
    prob_set_defaults(p);
    install_hooks(p);
    if (prob_reset(p) != 0) {
        if (p->ms.err.errorCode == 0) p->ms.err.errorCode = kCodeNoResource;
        return kCodeNoResource;
    }
    kern_wf_reset(p);
    p->ca.issv.cstyle = 1;
    int cores = zq_ge()->processorInfo[0];
    p->ca.icom.nLogicalProcessorsDetected = cores > 0 ? cores : 1;
    int mode = 0;
    zq_Messaging_SetOutputMode(&p->ms, &mode);
    msg_set_output_tolerance(&p->ms, &p->ca.dssv.outputtol);
    p->ca.icom.istate = 0;
    p->ms.msg.quietLevel = 0;
    return 0;
}
}  // namespace

double newinit_set_cutoff(QLVOprob p, double value, int tighten) { return set_cutoff(p, value, tighten != 0); }

void newinit_refresh_gapnotify(QLVOprob p) {
    QLVOprob owner = static_cast<QLVOprob>(p->parcom->owner);
    if (!owner || owner == p) return;
    parcom_lock(p, p->parcom->hSection, 1);
    for (const char *n : {"MIPABSGAPNOTIFY", "MIPRELGAPNOTIFY", "MIPABSGAPNOTIFYOBJ", "MIPABSGAPNOTIFYBOUND"})
        *gap_field(&p->ca, n) = *gap_field(&owner->ca, n);
    parcom_lock(p, p->parcom->hSection, 0);
}

int newprob_alloc_block(QLVOprob *out) {
    *out = nullptr;
    QLVOprob p = static_cast<QLVOprob>(std::calloc(1, sizeof(qlvo_problem_s)));
    if (!p) return kCodeNoMemory;
    p->parcom = &p->ownParcom;
    p->ca.owner = p;  // the parameter manager raises its messages on the problem
    zq_Messaging_ProblemStateInit(&p->ms, p, &p->ca.issv.outputlog);
    *out = p;
    return 0;
}

int newinit_init_problem(QLVOprob p) {
    p->ms.err.errorCode = 0;
    p->ms.err.errorNumber = 0;
    p->ms.msg.quietLevel = 0;
    p->timerCore = detimer_core_create();
    if (!p->timerCore) return kCodeNoMemory;
    p->timerProfile = detimer_profile_create();
    if (!p->timerProfile) return kCodeNoMemory;
    zq_CaManager_ClearProbState(&p->ca);
    if (zq_ThreadSync01_Sglt_Mutex_CreateCounted(&p->header.hSectionCallBack, "&prob->header.hSectionCallBack", kNewinit,
                                                 __LINE__) != 0)
        return resource_failure(p, "hSectionCallBack");
    if (tk_filereg_attach_prob(&p->files, nullptr) != 0) return resource_failure(p, "TrackedFileHandles");
    if (int rc = init_common_middle(p)) return rc;
    if (zq_Messaging_ProblemAttach(&p->ms, global_node()) != 0) return resource_failure(p, "MessagingUnit");
    if (eventobs_init_for_problem(p, nullptr) != 0) return resource_failure(p, "eventobs");
    callgraph_prob_create(p, nullptr);
    if (OnProbChangeTracker_Create(&p->tracker, p, zq_ThreadSync01_Sglt_Mutex_Create, zq_ThreadSync01_Sglt_Mutex_Destroy,
                                   zq_ThreadSync01_Sglt_Mutex_Lock01, zq_ThreadSync01_Sglt_Mutex_Unlock) != 0)
        return resource_failure(p, "OnProbChangeTracker");
    p->trackerOwned = 1;
    if (zq_ThreadSync01_Sglt_Mutex_CreateCounted(&p->hSection_InOptimizationRoutine,
                                                 "&prob->hSection_InOptimizationRoutine", kNewinit, __LINE__) != 0)
        return resource_failure(p, "hSection_InOptimizationRoutine");
    p->inOptOwned = 1;
    if (zq_ThreadSync01_Sglt_Mutex_CreateCounted(&p->hSection_Msp_Parcomd, "&prob->hSection_Msp_Parcomd", kNewinit,
                                                 __LINE__) != 0)
        return resource_failure(p, "hSection_Msp_Parcomd");
    p->mspParcomdOwned = 1;
    p->rowNames = NamesManager_Create(p, "R%d");
    p->colNames = NamesManager_Create(p, "C%d");
    p->setNames = NamesManager_Create(p, "S%02d");
    if (!p->rowNames || !p->colNames || !p->setNames) return resource_failure(p, "NamesManager");
    for (int &f : p->nameListInit) f = 1;
    if (ParamsManager_CreateForProblem(p) != 0) {
        if (p->ms.err.errorCode == 0) p->ms.err.errorCode = kCodeNoResource;
        return kCodeNoResource;
    }
    if (p->ms.err.errorCode == 0) {
        if (cbbs_generic_state_attach(p, nullptr) != 0) {
            // Without its generic-callback state the problem is not usable: creation fails.
            p->ms.msg.quietLevel = 0;
            return resource_failure(p, "genericcallbacks");
        }
        p->ms.msg.quietLevel = -1;
        zq_Messaging_Raise(p, kNewinit, 0, 0, MSG_BANNER, kBannerBits, zq_ge()->version);
        zq_Messaging_Raise(p, kNewinit, 0, 0, kMsgRightsNotice);
        p->ms.msg.quietLevel = 0;
    }
    return p->ms.err.errorCode;
}

int newinit_init_derived(QLVOprob p, QLVOprob parent) {
    int rc = 0;
    p->ms.err.errorCode = 0;
    p->ms.err.errorNumber = 0;
    p->ms.msg.quietLevel = 0;
    if (parent) {
        p->timerCore = parent->timerCore;
        detimer_core_addref(p->timerCore);
        p->timerProfile = parent->timerProfile;
        detimer_profile_addref(p->timerProfile);
    } else {
        p->timerCore = detimer_core_create();
        p->timerProfile = detimer_profile_create();
    }
    if (!p->timerCore || !p->timerProfile) {
        rc = kCodeNoMemory;
        goto done;
    }
    zq_CaManager_ClearProbState(&p->ca);
    if (zq_ThreadSync01_Sglt_Mutex_CreateCounted(&p->header.hSectionCallBack, "&prob->header.hSectionCallBack", kNewinit,
                                                 __LINE__) != 0) {
        rc = resource_failure(p, "hSectionCallBack");
        goto done;
    }
    if (tk_filereg_attach_prob(&p->files, parent ? parent->files.registry : nullptr) != 0) {
        rc = resource_failure(p, "TrackedFileHandles");
        goto done;
    }
    if ((rc = init_common_middle(p)) != 0) goto done;
    if (zq_Messaging_ProblemAttach(&p->ms, parent ? parent->ms.ownUnit.node : global_node()) != 0) {
        rc = resource_failure(p, "MessagingUnit");
        goto done;
    }
    if (eventobs_init_for_problem(p, nullptr) != 0) {
        rc = resource_failure(p, "eventobs");
        goto done;
    }
    if (parent && parent->parcom->users == 0) {
        callgraph_prob_create(p, parent);
        p->ca.issv.profile = parent->ca.issv.profile;
    } else {
        callgraph_prob_create(p, nullptr);
    }
    if (parent) {
        p->tracker = parent->tracker;
        p->hSection_InOptimizationRoutine = parent->hSection_InOptimizationRoutine;
        p->hSection_Msp_Parcomd = parent->hSection_Msp_Parcomd;
    } else {
        if (OnProbChangeTracker_Create(&p->tracker, p, zq_ThreadSync01_Sglt_Mutex_Create,
                                       zq_ThreadSync01_Sglt_Mutex_Destroy, zq_ThreadSync01_Sglt_Mutex_Lock01,
                                       zq_ThreadSync01_Sglt_Mutex_Unlock) != 0) {
            rc = resource_failure(p, "OnProbChangeTracker");
            goto done;
        }
        p->trackerOwned = 1;
        if (zq_ThreadSync01_Sglt_Mutex_CreateCounted(&p->hSection_InOptimizationRoutine,
                                                     "&prob->hSection_InOptimizationRoutine", kNewinit, __LINE__) != 0) {
            rc = resource_failure(p, "hSection_InOptimizationRoutine");
            goto done;
        }
        p->inOptOwned = 1;
        if (zq_ThreadSync01_Sglt_Mutex_CreateCounted(&p->hSection_Msp_Parcomd, "&prob->hSection_Msp_Parcomd",
                                                     kNewinit, __LINE__) != 0) {
            rc = resource_failure(p, "hSection_Msp_Parcomd");
            goto done;
        }
        p->mspParcomdOwned = 1;
    }
    p->rowNames = NamesManager_Create(p, "R%d");
    p->colNames = NamesManager_Create(p, "C%d");
    p->setNames = NamesManager_Create(p, "S%02d");
    if (!p->rowNames || !p->colNames || !p->setNames) {
        rc = resource_failure(p, "NamesManager");
        goto done;
    }
    for (int &f : p->nameListInit) f = 1;
    if (ParamsManager_CreateForProblem(p) != 0) {
        rc = kCodeNoResource;
        if (p->ms.err.errorCode == 0) p->ms.err.errorCode = kCodeNoResource;
        goto done;
    }
    rc = p->ms.err.errorCode;
done:
    p->ca.issv.threads = 1;
    return rc;
}

int newprob_create(QLVOprob *out, int type, QLVOprob parent) {
    const bool derived = is_derived(type);
    *out = nullptr;
    QLVOprob p = nullptr;
    if (newprob_alloc_block(&p) != 0) return kCodeNoMemory;
    p->creationType = derived ? type : kProbUser;
    zq_ObjectHeader_Setup(&p->header, kObjProblem, !derived);
    p->header.msg.problem = &p->ms;
    if (type == kProbWork)
        p->cb.recordFlag = 0;
    else if (derived && parent)
        p->cb.recordFlag = parent->cb.recordFlag ? 1 : 0;
    else
        p->cb.recordFlag = 1;
    if ((type == kProbParallelMip || type == kProbConcurrent || (!derived && parent)) && parent &&
        parent->cb.recordFlag == 1)
        p->header.callbackQueue = parent->header.callbackQueue;
    kern_note_process_handle();
    int rc = derived ? newinit_init_derived(p, parent) : newinit_init_problem(p);
    if (rc == 0) {
        if (type == kProbWork) {
            p->header.callLogIdentity[0] = 0;
            p->header.callLogIdentity[1] = kProbWork;
        }
        p->timer = detimer_create(p->timerCore);
        if (!p->timer || LuFactor_Create(p, &p->lu) != 0) rc = kCodeNoMemory;
    }
    if (rc != 0) {
        newprob_free(&p, derived ? 1 : 0);
        return rc;
    }
    *out = p;
    return 0;
}

// ---- unload and destruction ----------------------------------------------------------------

void newprob_unload_keeping_error(QLVOprob p) {
    const ProbErrorState err = p->ms.err;
    char text[sizeof p->ms.msg.lastErrorText];
    std::memcpy(text, p->ms.msg.lastErrorText, sizeof text);
    newprob_unload(p);
    p->ms.err = err;
    std::memcpy(p->ms.msg.lastErrorText, text, sizeof text);
}

void newprob_unload(QLVOprob p) {
    // The simplex records describe the data that goes now.
    primal_detach_view(p);
    simplex_work_release(p);
    probmem_free(p, 0, &p->rowIndexWork);
    probmem_free(p, 0, &p->colIndexWork);
    if (!p->namesShared) {
        NamesManager_RemoveAllNames(p->rowNames);
        NamesManager_RemoveAllNames(p->colNames);
        NamesManager_RemoveAllNames(p->setNames);
    }
    glob_ReleaseProblem(p);  // the search's objects and stored MIP solutions
    if (!p->search.copyMark) prob_heap_destroy(p);
    // The presolve state goes with the problem that owns it; a sharer only drops it.
    if (p->presolveState && p->presolveOwned) {
        auto *state = static_cast<PresolveState *>(p->presolveState);
        presolve_state_free(p, &state);
    }
    p->presolveState = nullptr;
    p->presolveOwned = 1;
    probmem_release_all(p);
    CaProblem &ca = p->ca;
    // The arrays are gone: so are the dimensions that index them.
    ca.icom.nrow = ca.icom.ncol = 0;
    ca.icom.nseq = ca.icom.nrspar;  // no columns after the spare rows (COLS reads 0)
    ca.icom.nelem = 0;
    ca.icom.nglent = ca.icom.nsets = ca.icom.nmipents = 0;
    ca.icom.nsosm = 0;
    ca.icom.nindicators = 0;
    ca.icom.nqcelem = 0;
    ca.icom.nqcrows = 0;
    ca.icom.probstatus = 0;
    ca.icom.istate = 0;
    ca.icom.lpstatus = 0;
    ca.icom.mipstatus = 0;
    ca.icom.nCones = 0;
    ca.icom.nConeElements = 0;
    ca.icom.bUnableToRemoveShiftInfeas = 0;
    p->parcom->nextSolutionNumber = 1;
    // The sixteen nonlinear-problem counts.
    for (int32_t *n : {&ca.icom.iGeneralNLP, &ca.icom.nNLP_formula, &ca.icom.nNLP_coefficient, &ca.icom.nNLP_variable,
                       &ca.icom.nNLP_CV, &ca.icom.nNLP_DC, &ca.icom.nNLP_DR, &ca.icom.nNLP_EC, &ca.icom.nNLP_IV,
                       &ca.icom.nNLP_RX, &ca.icom.nNLP_TX, &ca.icom.nNLP_SB, &ca.icom.nNLP_UF, &ca.icom.nNLP_WT,
                       &ca.icom.nNLP_XV, &ca.icom.nNLP_CC})
        *n = 0;
}

int QLVOunloadprob_internal(QLVOprob p) {
    p->ms.err.errorCode = 0;  // the result is this call's, not an earlier one's
    p->ms.err.errorNumber = 0;
    newprob_unload(p);
    return p->ms.err.errorCode;
}

void newprob_free(QLVOprob *pp, int keepFiles) {
    QLVOprob p = *pp;
    if (!p) return;
    fire_internal_event(p, EVT_BEFORE_PROBLEM_DESTROY_BEFORE_MUTEXING);
    // Per-problem records of the solve control and the simplex.
    solve_release_problem(p);
    primal_detach_view(p);
    simplex_work_release(p);
    simplex_stop_release(p);
    if (!keepFiles) wrtty_logfile_close(&p->ms);
    if (p->timer) detimer_free(p->timer);
    p->timer = nullptr;
    detimer_profile_release(p->timerProfile);
    p->timerProfile = nullptr;
    detimer_core_release(p->timerCore);
    p->timerCore = nullptr;
    for (int &f : p->nameListInit) f = 0;
    nml_free_problem_views(p);
    probio_solution_release(p);  // the file code's per-problem solution record, if any
    newprob_unload(p);
    zq_ObjectHeader_Release(&p->header);
    if (p->lu) LuFactor_Free(p, &p->lu);
    zq_CaManager_FreeProbTexts(&p->ca);
    zq_String_Free(&p->name);
    zq_String_Free(&p->fullName);
    callgraph_prob_free(p);
    cbbs_generic_state_release(p);
    eventobs_release_for_problem(p);
    ParamsManager_Release(p);
    if (!p->namesShared) {
        NamesManager_Free(p->rowNames);
        NamesManager_Free(p->colNames);
        NamesManager_Free(p->setNames);
        NamesManager_Free(p->origSetNames);
    }
    p->rowNames = p->colNames = p->setNames = p->origSetNames = nullptr;
    zq_Messaging_ProblemDetach(&p->ms);
    zq_Messaging_FreeUnit(p, 0, &p->header.msg.unit);
    zq_Messaging_FreeUnit(p, 0, &p->ms.ownUnit);
    if (p->trackerOwned) {
        p->trackerOwned = 0;
        OnProbChangeTracker_Destroy(&p->tracker);
    }
    if (p->inOptOwned) {
        p->inOptOwned = 0;
        zq_ThreadSync01_Sglt_Mutex_Destroy(&p->hSection_InOptimizationRoutine, kNewprob, __LINE__);
    }
    if (p->mspParcomdOwned) {
        p->mspParcomdOwned = 0;
        zq_ThreadSync01_Sglt_Mutex_Destroy(&p->hSection_Msp_Parcomd, kNewprob, __LINE__);
    }
    tk_filereg_release_prob(&p->files);
    std::free(p);
    *pp = nullptr;
}

int QLVOcreateprob_internal(QLVOprob *out) {
    zq_ge_lock_create_destroy(kCreatenv, __LINE__);
    int rc = newprob_create(out, kProbUser, nullptr);
    zq_ge_unlock_create_destroy(kCreatenv, __LINE__);
    return rc;
}

int QLVOdestroyprob_internal(QLVOprob p) {
    zq_ge_lock_create_destroy(kCreatenv, __LINE__);
    newprob_free(&p, 0);
    zq_ge_unlock_create_destroy(kCreatenv, __LINE__);
    return 0;
}

// optimc: the implementations behind the exported solve calls (QLVOminim,
// QLVOmaxim, QLVOglobal, QLVOlpoptimize, QLVOmipoptimize, QLVOpostsolve).
// Each claims the problem for the calling thread (a solve already running on
// the problem, also from one of its callbacks, is refused with message 964),
// brackets the solve with the BEG/END_MINIM_MAXIM events, turns the flag string
// into the problem's flag letters, picks the front end by the objective sense
// and releases the problem again.
//
// Callers: the generated entry wrappers and other areas that solve their own
// problems. Owns the record of which thread solves which problem (keyed by the
// problem's parallel communication block, until that block carries the field).
#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "callback/events.h"
#include "core/problem.h"
#include "msg/messaging.h"
#include "solve/concmgr.h"
#include "solve/lpsol.h"
#include "solve/solfile.h"
#include "solve/optcon.h"
#include "solve/solvers.h"
#include "sync/threadsync.h"

namespace {
constexpr const char *kModule = "optimc";
constexpr int kFlagBuffer = 256;     // letters built for lpoptimize / mipoptimize
constexpr int kFlagCopyLimit = 254;  // caller characters copied before the added letter
constexpr const char *kRecursiveName = "QLVOminim/QLVOmaxim";
constexpr int kCodeError = 32;

std::mutex g_threadsLock;
std::unordered_map<const void *, uint64_t> g_threads;  // optimizingThread per communication block

const void *block_of(QLVOprob p) { return p->parcom ? static_cast<const void *>(p->parcom) : p; }

void lock(QLVOprob p, bool &taken) {
    taken = p->hSection_InOptimizationRoutine != nullptr;
    if (taken) zq_ThreadSync01_Sglt_Mutex_Lock01(p->hSection_InOptimizationRoutine, kModule, __LINE__);
}
void unlock(QLVOprob p, bool taken) {
    if (taken) zq_ThreadSync01_Sglt_Mutex_Unlock(p->hSection_InOptimizationRoutine, kModule, __LINE__);
}

using FrontEnd = void (*)(QLVOprob);

FrontEnd by_sense(QLVOprob p) {
    return p->ca.dcom.objsense >= 0 ? optimize_front_end_min : optimize_front_end_max;  // NaN: maximise
}

int guarded_solve(QLVOprob p, const char *flags, FrontEnd frontEnd) {
    bool taken = false;
    lock(p, taken);
    uint64_t me = 0;
    zq_ThreadSync01_Sglt_Thread_CurrentId(&me);
    bool refused = false;
    {
        std::lock_guard<std::mutex> l(g_threadsLock);
        uint64_t &owner = g_threads[block_of(p)];
        if (owner != 0)
            refused = true;
        else
            owner = me;
    }
    if (refused) zq_Messaging_Raise(p, kModule, 0, 0, MSG_CANNOTCALLOPTIMIZATIONROUTINESRECURSIVELY, kRecursiveName,
                                    kRecursiveName);
    unlock(p, taken);
    if (refused) return p->ms.err.errorCode;
    fire_internal_event(p, EVT_BEG_MINIM_MAXIM);
    if (flags && *flags) opt_flags_set(p, flags);
    frontEnd(p);
    opt_flags_clear(p);
    fire_internal_event(p, EVT_END_MINIM_MAXIM);
    lock(p, taken);
    optimc_set_optimizing_thread(p, 0);
    unlock(p, taken);
    return p->ms.err.errorCode;
}
}  // namespace

uint64_t optimc_optimizing_thread(QLVOprob p) {
    std::lock_guard<std::mutex> l(g_threadsLock);
    auto it = g_threads.find(block_of(p));
    return it == g_threads.end() ? 0 : it->second;
}

void optimc_set_optimizing_thread(QLVOprob p, uint64_t id) {
    std::lock_guard<std::mutex> l(g_threadsLock);
    if (id == 0)
        g_threads.erase(block_of(p));
    else
        g_threads[block_of(p)] = id;
}

int QLVOminim_internal(QLVOprob p, const char *flags) { return guarded_solve(p, flags, optimize_front_end_min); }
int QLVOmaxim_internal(QLVOprob p, const char *flags) { return guarded_solve(p, flags, optimize_front_end_max); }

int QLVOglobal_internal(QLVOprob p) {
    if (!(p->ca.icom.probstatus & kPstateMipSearch)) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_NOTINGLOBAL);
        return p->ms.err.errorCode;
    }
    return guarded_solve(p, "g", by_sense(p));
}

int QLVOlpoptimize_internal(QLVOprob p, const char *flags) {
    char letters[kFlagBuffer];
    size_t n = 0;
    if (flags)
        while (n < kFlagCopyLimit && flags[n]) {
            letters[n] = flags[n];
            ++n;
        }
    letters[n++] = 'l';
    letters[n] = '\0';
    return guarded_solve(p, letters, by_sense(p));
}

int QLVOmipoptimize_internal(QLVOprob p, const char *flags) {
    char letters[kFlagBuffer];
    size_t n = 0, i = 0;
    if (!flags) flags = "";
    while (n < kFlagCopyLimit && flags[i] && flags[i] != 'l') letters[n++] = flags[i++];
    if (n < kFlagCopyLimit && flags[i] == 'l')
        ++i;  // the first "l" is dropped and no "g" is added
    else
        letters[n++] = 'g';
    while (n < kFlagBuffer - 1 && flags[i]) letters[n++] = flags[i++];
    letters[n] = '\0';
    return guarded_solve(p, letters, by_sense(p));
}

int QLVOpostsolve_internal(QLVOprob p) {
    if (p->ca.icom.istate <= 0) {  // nothing to put back
        p->ms.err.errorCode = 0;
        zq_Messaging_RaiseRefusal(p, kModule, 0, 0, MSG_NOPROBLEMINPUT);
        return p->ms.err.errorCode;
    }
    int status = 0;
    postsolve_problem(p, &status);
    if (status != 0) p->ms.err.errorCode = kCodeError;
    return p->ms.err.errorCode;
}

void solve_release_problem(QLVOprob p) {
    if (!p) return;
    lpsol_release(p);
    concurrent_record_release(p);
    if (!p->parcom || p->parcom == &p->ownParcom) solhdr_release(p);
    optimc_set_optimizing_thread(p, 0);
}

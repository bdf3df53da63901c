// standins: see standins.h. Each stand-in is the smallest behaviour its
// callers in the core rely on; the owning modules replace them.
#include "core/standins.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "core/problem.h"
#include "params/inimgr.h"

namespace {
std::mutex g_fail_lock;
std::string g_fail_next;  // name of the stand-in whose next creation fails

bool fail_now(const char *what) {
    std::lock_guard<std::mutex> l(g_fail_lock);
    if (g_fail_next == what) {
        g_fail_next.clear();
        return true;
    }
    return false;
}
}  // namespace

// Lets the modules that replaced stand-ins honour the same test hook.
int standins_take_failure(const char *what) { return fail_now(what) ? 1 : 0; }

void standins_fail_next_for_test(const char *what) {
    std::lock_guard<std::mutex> l(g_fail_lock);
    g_fail_next = what ? what : "";
}

// ---- profiler -------------------------------------------------------------------------------
struct CallGraph {
    int32_t refs;
};

void callgraph_prob_create(QLVOprob prob, QLVOprob shareFrom) {
    callgraph_prob_free(prob);
    if (shareFrom && shareFrom->profiler) {
        prob->profiler = shareFrom->profiler;
        prob->profilerOwned = 0;
        return;
    }
    prob->profiler = static_cast<CallGraph *>(std::calloc(1, sizeof(CallGraph)));
    prob->profilerOwned = prob->profiler != nullptr;
}
void callgraph_prob_free(QLVOprob prob) {
    if (prob->profilerOwned) std::free(prob->profiler);
    prob->profiler = nullptr;
    prob->profilerOwned = 0;
}

// ---- settings manager ----------------------------------------------------------------------
// The problem's hooks into the parameter manager (params/inimgr): the manager
// itself is created when a module registers its tables, so creation only
// honours the failure hook; release and reset are the manager's own.
int ParamsManager_CreateForProblem(QLVOprob) { return fail_now("ParamsManager") ? 1 : 0; }
void ParamsManager_Release(QLVOprob prob) { ParamsManager_Release(&prob->ca); }
int ParamsManager_ResetDefaults(QLVOprob prob) { return ParamsManager_ResetDefaults(&prob->ca); }

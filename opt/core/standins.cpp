// standins: see standins.h. Each stand-in is the smallest behaviour its
// callers in the core rely on; the owning modules replace them.
#include "core/standins.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "core/problem.h"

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

// ---- factorisation object ---------------------------------------------------------------
struct LuFactor {
    int32_t rows;
};
int LuFactor_Create(QLVOprob, LuFactor **out) {
    if (fail_now("LuFactor")) {
        *out = nullptr;
        return 1;
    }
    *out = static_cast<LuFactor *>(std::calloc(1, sizeof(LuFactor)));
    return *out ? 0 : 1;
}
void LuFactor_Free(QLVOprob, LuFactor **lu) {
    std::free(*lu);
    *lu = nullptr;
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
struct ParamsManager {
    int32_t users;
};
int ParamsManager_CreateForProblem(QLVOprob prob) {
    if (fail_now("ParamsManager")) return 1;
    prob->ca.paramsManager = static_cast<ParamsManager *>(std::calloc(1, sizeof(ParamsManager)));
    if (!prob->ca.paramsManager) return 1;
    prob->ca.paramsManager->users = 1;
    return 0;
}
void ParamsManager_Release(QLVOprob prob) {
    ParamsManager *m = prob->ca.paramsManager;
    prob->ca.paramsManager = nullptr;
    if (m && --m->users == 0) std::free(m);
}
int ParamsManager_ResetDefaults(QLVOprob) { return 0; }

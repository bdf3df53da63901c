// standins: the smallest forms of modules no one has built yet, behind the
// names their callers use, so that library start-up and problem creation
// work: the routine profiler, and the problem's hooks into the parameter
// manager (creation, release, reset). Also the declarations
// of the callback state and event observers the core calls (built in
// opt/callback) and the creation-failure test hook.
// Owns: the blocks these stand-ins allocate (freed by their release calls).
#pragma once
#include <cstdint>

#include "qlvo.h"
#include "prob/names_manager.h"
#include "solve/detimer.h"  // the deterministic timer the core creates and frees

struct NamesManager;


// Generic-callback state, event observers, profiler: 0 on success.
int cbbs_generic_state_attach(QLVOprob prob, QLVOprob source);
void cbbs_generic_state_release(QLVOprob prob);
int eventobs_init_for_problem(QLVOprob prob, QLVOprob source);
void eventobs_release_for_problem(QLVOprob prob);
void callgraph_prob_create(QLVOprob prob, QLVOprob shareFrom);
void callgraph_prob_free(QLVOprob prob);

// Settings manager of module parameter tables.
int ParamsManager_CreateForProblem(QLVOprob prob);
void ParamsManager_Release(QLVOprob prob);
int ParamsManager_ResetDefaults(QLVOprob prob);

// Test hooks: make the next creations fail (0 none).
void standins_fail_next_for_test(const char *what);
// 1 once, when the next creation of `what` was asked to fail (else 0); modules that
// replaced a stand-in keep honouring the hook through this.
int standins_take_failure(const char *what);

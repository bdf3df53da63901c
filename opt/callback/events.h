// events: the 17 internal events at which the solvers announce a step of their
// work on a problem, and the observer manager of a problem. A solver calls
// fire_internal_event(prob, id); the event reaches first the observers
// registered with QLVOeventobs_register (solution pool, heuristic threads,
// linked sub-problems, rerouted generic callbacks), then the problem's
// internal_event callbacks of that event (head first, then the added ones in
// priority order), on the queue's serving thread when a queued solve runs.
// Entry points: fire_internal_event, the list operations *cb_internal_event,
// QLVOeventobs_register/_deregister/_fire, eventobs_init_for_problem and
// eventobs_release_for_problem (problem creation, copy and destruction).
// Owns: each problem's observer manager (shared with copies, counted).
#pragma once
#include <cstdint>

#include "qlvo.h"

enum InternalEvent : int {
    EVT_ROUND_OF_CUTS_END_OPTIMAL = 1,
    EVT_NODE_SEPARATION_END_INTEGER_INFEASIBILITIES = 2,
    EVT_NODE_LP_OPTIMAL_PRE_CUT_MANAGER = 3,
    EVT_NODE_LP_OPTIMAL_POST_CUT_MANAGER = 4,
    EVT_PRESOLVE_START = 5,
    EVT_PRESOLVE_END = 6,
    EVT_BEFORE_ROOT_LP_SOLVE = 7,
    EVT_BEFORE_POSTSOLVE_NONMIP_SOLVED = 8,
    EVT_BEFORE_USER_INT_SOL_CALLBACK = 9,
    EVT_BEFORE_PROBLEM_DESTROY_BEFORE_MUTEXING = 10,
    EVT_BEFORE_HEURISTIC_ROUND = 11,
    EVT_BEG_MINIM_MAXIM = 12,
    EVT_END_MINIM_MAXIM = 13,
    EVT_CHECK_OVER = 14,
    EVT_MIP_SOLUTION_FOUND_PRE_STORAGE = 15,
    EVT_GINIT_READY_TO_LOAD_SOLUTIONS = 16,
    EVT_USER_SOLUTION = 17,
};

// Payload of MIP_SOLUTION_FOUND_PRE_STORAGE (the raiser stores its address in
// the event's head user data before each firing).
struct MipSolutionFoundInfo {
    double cutoff;
    int32_t reject;
    int32_t stop;
    int64_t size;  // 24
};

// Internal-event callback type.
typedef void (*QLVOcbfn_internal_event)(QLVOprob prob, void *vContext);

// List operations of event `event` (1..17); 32 for an unknown event or no memory.
int setcb_internal_event(QLVOprob prob, int event, QLVOcbfn_internal_event fn, void *data);
int getcb_internal_event(QLVOprob prob, int event, QLVOcbfn_internal_event *fn, void **data);
int addcb_internal_event(QLVOprob prob, int event, QLVOcbfn_internal_event fn, void *data, int priority);
int removecb_internal_event(QLVOprob prob, int event, QLVOcbfn_internal_event fn, void *data);
int getcbarray_internal_event(QLVOprob prob, int event, QLVOcbfn_internal_event fnFilter, void *dataFilter,
                              int *count, int size, QLVOcbfn_internal_event *fns, void **datas, int *priorities);
// Runs the observers, then the callbacks of the event.
void fire_internal_event(QLVOprob prob, int event);
// 1 when the event has a head function, an added callback or an observer.
int internal_event_has_listeners(QLVOprob prob, int event);

// ---- observer manager ------------------------------------------------------------------------
constexpr int kEventObsMaskSize = 17;  // entry n-1 for event n
typedef void (*QLVOeventobs_fn)(QLVOprob owner, int event, QLVOprob prob, void *data, int tag, int depth,
                                void *payload, int64_t value);
// 0, or 1 when the problem has no manager or memory ran out.
int QLVOeventobs_register(QLVOprob prob, const int *mask, QLVOeventobs_fn fn, void *data, int tag, int *added,
                          int *already, int bind);
int QLVOeventobs_deregister(QLVOprob prob, const int *mask, QLVOeventobs_fn fn, void *data, int tag, int *removed,
                            int *missing);
// 0 when the problem has no manager, else 1.
int QLVOeventobs_fire(QLVOprob prob, int event, void *payload, int64_t value);
int eventobs_count(QLVOprob prob, int event);
void eventobs_mask_clear(int *mask);

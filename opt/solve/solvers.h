// solvers: the services of other areas that the solve drivers call (simplex
// methods, presolve and postsolve, MIP search, barrier, events, callback
// queue), declared with the names and arguments their owners publish. Until an
// owner lands, solve_standins.cpp holds a weak stand-in of each.
#pragma once
#include "qlvo.h"

// Simplex methods: errors go to the problem's error code; the status letter
// goes to qmstat. A negative dual status asks the caller to fall back to the
// primal.
int dual_simplex(QLVOprob p, int *mode, int *status);
int primal_simplex(QLVOprob p);
// The solve area's own small bounded simplex (solve_standins.cpp): serves the
// barrier request until the barrier lands. algorithm: 2 dual, 3 primal.
void solve_standin_simplex(QLVOprob p, int algorithm);
// Prints the simplex log header or a line (mode 1: the final line of a solve).
void simplex_iteration_log(QLVOprob p, int mode, int *stop);

// Barrier and crossover; the crossover flag comes back 0 when no crossover ran.
int barconbp_solve(QLVOprob p, int mode, int threads, int *crossover);
// The barrier's current iterate into the four arrays of QLVOgetlpsol (each may
// be null), while the barrier runs; the problem's error code.
int barrier_getlpsol_iterate(QLVOprob p, double *x, double *slack, double *dual, double *dj);

// Presolve and postsolve (a problem that is not presolved passes through).
int presolve_run(QLVOprob p, int maximise, int *status);
int postsolve_problem(QLVOprob p, int *status);
int postsolve_run(QLVOprob p, int a, int b, int *status);
void presolve_implied_bounds(QLVOprob p, double lo, double hi);

// MIP search.
int glob_TreeSearch(QLVOprob p, int rootOnly);

// Solution refiner.
int solref_refine_lp(QLVOprob p, int mode, int iterLimit, double objective, double *out);


// Thread counts and spare space (library core, problem data).
int kern_mip_thread_count(QLVOprob p);
int prob_limit_spare_space(QLVOprob p, int rows, int cols, int elems);
void rclass_detect_cones(QLVOprob p, int *status);

// postsolve: carries a solution of the presolved problem back to the original
// problem. The engine scatters the presolved values, duals, reduced costs and
// basis statuses to their original positions, switches the problem to its
// original form, undoes the presolve records from the top of the operation
// stack, repairs the basis count and recomputes slacks and reduced costs.
// Entry points: postsolve_problem, postsolve_run (the problem's own solution),
// postsolve_solution (caller vectors), postsolve_engine, postsolve_undo_ops,
// postsolve_final_simplex (the warm simplex on the original problem after a
// final postsolve). Callers: the LP solve driver, QLVOpostsolve, optcon.
// Owns: the work arrays of one engine run.
#pragma once
#include <cstdint>

#include "presolve/presolve_state.h"
#include "qlvo.h"

constexpr uint8_t POSTSOLVE_ORIGINAL = 0x01;
constexpr uint8_t POSTSOLVE_DUALS = 0x02;
constexpr uint8_t POSTSOLVE_PHASE1 = 0x04;
constexpr uint8_t POSTSOLVE_MIP = 0x08;
constexpr uint8_t POSTSOLVE_SPREAD = 0x10;
constexpr uint8_t POSTSOLVE_BASIS = 0x20;

// Result of an undo walk that met a record it cannot undo: an opcode whose
// undo is not built, or an index outside the original problem.
constexpr int kPostsolveBadRecord = -2;

struct PostsolveWork {
    uint8_t flags;
    double *x;          // 1-based, col_count
    double *dual;       // 1-based, row_count (with POSTSOLVE_DUALS)
    double *redcost;    // 1-based, col_count (with POSTSOLVE_DUALS)
    int32_t *row_status;
    int32_t *col_status;
    int32_t col_count, row_count;
    int32_t row_cap, col_cap;
    const PresolveState *state;
    int64_t ipos, dpos;
    QLVOprob prob;
};

int postsolve_problem(QLVOprob p, int *status);
int postsolve_run(QLVOprob p, int final, int mipFlag, int *solutionCurrent);
int postsolve_solution(QLVOprob p, PresolveState *state, int mipFlag, int unscale, const double *xIn, double *xOut,
                       const double *yIn, const double *djIn, double *yOut, double *djOut, const int32_t *rowstatIn,
                       const int32_t *colstatIn, int32_t *rowstatOut, int32_t *colstatOut);
int postsolve_engine(QLVOprob p, PresolveState *state, int final, int mipFlag, int *solutionCurrent, int unscale,
                     int retry, int recount, const double *xIn, int computeSlacks, double *xOut, int withDuals,
                     const double *yIn, const double *djIn, double *yOut, double *djOut, const int32_t *rowstatIn,
                     const int32_t *colstatIn, int32_t *rowstatOut, int32_t *colstatOut);
int postsolve_undo_ops(PostsolveWork *w);
int postsolve_work_init(PostsolveWork *w, const PresolveState *state);
void postsolve_work_free(PostsolveWork *w);
void postsolve_column_dual(PostsolveWork *w, int fromMatrix, int32_t col, double *value);
// The warm simplex on the original problem from the postsolved basis; 0 or
// the problem's error code.
int postsolve_final_simplex(QLVOprob p, int *mode);

// optcon: solve control. The entry points of the solve calls (optimc), the
// front ends and main solve driver (optcon), the LP solve driver and its
// algorithm dispatch (lpsolve) and the simplex and KKT solve paths (solpaths).
// See the .cpp files.
#pragma once
#include <cstdint>

#include "qlvo.h"

// ---- entry points (optimc.cpp) -------------------------------------------------------
int QLVOminim_internal(QLVOprob p, const char *flags);
int QLVOmaxim_internal(QLVOprob p, const char *flags);
int QLVOglobal_internal(QLVOprob p);
int QLVOlpoptimize_internal(QLVOprob p, const char *flags);
int QLVOmipoptimize_internal(QLVOprob p, const char *flags);
int QLVOpostsolve_internal(QLVOprob p);
// Releases everything the solve area keeps for a problem (its solution record
// and factorisation, concurrent record, solution header, solve claim); the
// problem's destruction calls it.
void solve_release_problem(QLVOprob p);
// Thread id of the solve running on a problem (0 when none).
uint64_t optimc_optimizing_thread(QLVOprob p);
void optimc_set_optimizing_thread(QLVOprob p, uint64_t id);

// ---- front ends and main driver (optcon.cpp) ----------------------------------------------
void optimize_front_end_min(QLVOprob p);
void optimize_front_end_max(QLVOprob p);
void optimize_main(QLVOprob p, int sense);
struct OptimizeRecord {
    QLVOprob prob;
    int sense;
};
int optimize_main_queued(void *record);
// Prints one formatted line (at most 511 characters) as message 845.
void optcon_printf(QLVOprob p, const char *format, ...);
// Spare-space targets of the front end for a count (rows, columns or elements).
int64_t optcon_spare_target(int64_t count, double autocompress);

// ---- LP solve driver (lpsolve.cpp) ------------------------------------------------------------
// Call modes: 1 or 2 a top-level solve, 3 an internal re-solve.
constexpr int kLpModeMax = 1;
constexpr int kLpModeMin = 2;
constexpr int kLpModeNode = 3;
// LPSTATUS values.
constexpr int kLpOptimal = 1;
constexpr int kLpInfeasible = 2;
constexpr int kLpCutoff = 3;
constexpr int kLpUnfinished = 4;
constexpr int kLpUnbounded = 5;
constexpr int kLpCutoffInDual = 6;
constexpr int kLpUnsolved = 7;
// Path status bits.
constexpr int kPathBarrierNoCrossover = 1;
constexpr int kPathDone = 2;
constexpr int kPathBarrierFailed = 3;
constexpr int kPathHasBasis = 8;

int LPSolve(QLVOprob p, int *mode);
void lp_solve_dispatch(QLVOprob p, int *mode);
void lp_max_unscaled_infeasibility(QLVOprob p);
void lp_status_from_letter(QLVOprob p, int *mode);
// Size class of a row or column count (1..17) for the deterministic timer.
int lp_size_class(int64_t count);
// The "%.3fe%+01.2d" form of the summary values into buffer (24 characters at most).
void lp_summary_number(QLVOprob p, double value, char *buffer, int size);

// ---- solve paths (solpaths.cpp) -----------------------------------------------------------------
void lp_solve_simplex_path(QLVOprob p, int *mode, int *status);
void lp_solve_kkt_path(QLVOprob p, int *mode, int *status);
void lp_solve_concurrent_thread(QLVOprob p, int *mode, int *status);
// The primal simplex from the problem's current basis; 0 or an error code.
int lp_run_primal(QLVOprob p);
// After a dual run that could not finish (its record still bound): true when
// more than 1% of the rows have infeasible basic values, their sum exceeds
// FEASTOL times the mean non-zero |rhs| and the infeasibility the all-slack
// basis would have: the primal fall-back then starts from the slack basis.
bool lp_slack_basis_better(QLVOprob p);

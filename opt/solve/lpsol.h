// lpsol: the current LP solution of a problem and the routines that make it
// consistent with the basis: zq_getsol (values, duals, reduced costs of the
// current basis), lp_compute_violations (primal, dual and complementarity
// measures), the objective and row-slack evaluation of a vector, and the basis
// factorisation the solve area keeps for them (BTRAN/FTRAN of the interface).
// See lpsol.cpp.
#pragma once
#include <cstdint>
#include <vector>

#include "qlvo.h"

struct LuProblem;
struct LuFactor;

// PRESOLVESTATE bits read or set by the solve area.
constexpr int32_t kPstateLoaded = 0x1;
constexpr int32_t kPstateLpPresolved = 0x2;
constexpr int32_t kPstateMipPresolved = 0x4;
constexpr int32_t kPstateLpRunning = 0x8;
constexpr int32_t kPstateMipSearch = 0x10;
constexpr int32_t kPstateColWise = 0x20;
constexpr int32_t kPstateRowWise = 0x40;
constexpr int32_t kPstateSolution = 0x80;
constexpr int32_t kPstateFactorOk = 0x200;
constexpr int32_t kPstateWorkArrays = 0x400;
constexpr int32_t kPstateNoBasis = 0x10000;
constexpr int32_t kPstateSolutionCurrent = 0x40000;
constexpr int32_t kPstateRowWiseKept = 0x80000;
constexpr int32_t kPstatePostsolved = 0x100000;

// Status word bits (VarStatus).
constexpr int32_t kStatFree = 0x1;
constexpr int32_t kStatBasic = 0x2;
constexpr int32_t kStatAtUpper = 0x4;
constexpr int32_t kStatMarked = 0x10;
constexpr int32_t kStatAtValue = 0x100;
constexpr int32_t kStatHasLower = 0x200;
constexpr int32_t kStatHasUpper = 0x400;
constexpr int32_t kStatMarkedCol = 0x800;
constexpr int32_t kStatBasisBits = kStatBasic | kStatAtUpper | kStatAtValue;

// The solution record of a problem: per sequence (rows 1..ROWS, columns
// kscol..NSEQ) its value (a row's slack) and its dual or reduced cost, per basis
// position the basic sequence, with the factorisation of that basis. Values
// live in the problem's internal (scaled) space.
struct LpSol {
    int32_t nrow = 0, kscol = 0, nseq = 0;
    std::vector<int32_t> header;  // 1..nrow: basic sequence of each position
    std::vector<double> value;    // 0..nseq
    std::vector<double> dual;     // 0..nseq: row dual, column reduced cost
    std::vector<double> work;     // 0..nrow+1: transformation work vector
    std::vector<int32_t> mspare;  // 0..nrow+1
    std::vector<double> norm;     // 0..nseq: row and column norms of the violation measures
    LuProblem *lu = nullptr;
    LuFactor *factor = nullptr;
};

// The record of a problem, sized to its current dimensions (created on first use).
LpSol *lpsol_of(QLVOprob p);
// Releases the record of a problem (call before the problem is destroyed).
void lpsol_release(QLVOprob p);

// Rebuilds the basis header from the status words (surplus basics made
// nonbasic, missing positions filled with row slacks) and factorises it.
// 0, or the problem's error code.
int lpsol_factorize(QLVOprob p);
// In-place transformations with the factorised basis (vectors 1..ROWS).
void lpsol_ftran(QLVOprob p, double *v);
void lpsol_btran(QLVOprob p, double *v);
// Value of a nonbasic sequence from its status word and bounds.
double lpsol_nonbasic_value(QLVOprob p, int32_t seq);
// Basic values x_B = B^-1 (b - N x_N) into the solution record (basis factorised).
void lpsol_basic_values(QLVOprob p);

void zq_getsol(QLVOprob p);
void lp_compute_violations(QLVOprob p);

// Objective and row activities.
void simplex_compute_objective(QLVOprob p);
void lp_objective_of_vector(QLVOprob p, int onOriginal, int valuesUnscaled, int currentObjective, const double *values,
                            double *out);
void lp_row_slacks_of_vector(QLVOprob p, int onOriginal, int valuesUnscaled, int n, const double *values,
                             double *slacks);

// Interface implementations.
int QLVObtran_internal(QLVOprob p, double *dwork);
int QLVOftran_internal(QLVOprob p, double *dwork);

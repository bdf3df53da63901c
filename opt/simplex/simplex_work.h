// simplex_work: the simplex's per-problem work record and the basic-solution
// kernels every simplex variant shares.
//
// SimplexWork holds, beside the problem's own arrays (status words, bounds,
// column-wise matrix, which it points into), the simplex arrays under their
// design names: temporary bounds dvlb/dvub, costs dcs and work_costs,
// nonbasic_values, reduced_costs, the basis header and basic values, the
// right-hand sides, pricing weights, the work vector y (index list mspare;
// its count and mode live in the factor view: lu.nspare, lu.istaty), the
// row-wise copy, the LU factor with its view, and the PricingState record.
// simplex_work(p) finds or creates the record; simplex_work_bind(p) sizes it
// for the loaded problem and points it at the problem's arrays;
// simplex_work_release(p) frees it (called when the problem goes away).
//
// Kernels: simplex_clear_work_vector, simplex_clear_vector,
// simplex_load_column(_negated), lp_shift_rhs_by_bounds,
// simplex_recompute_primal, simplex_mark_primal_infeasibilities.
// Callers: the primal and dual simplex, the factorisation entry points.
// Owns: the record and its arrays (std::vector storage).
#pragma once
#include <cstdint>
#include <vector>

#include "qlvo.h"
#include "simplex/lufactor_alloc.h"
#include "simplex/pricing_state.h"

// Status-word bits (VarStatus) the simplex reads and changes.
constexpr int32_t kVsFreeBit = 0x1;          // KCBFRE free
constexpr int32_t kVsBasic = 0x2;            // basic
constexpr int32_t kVsAtUpper = 0x4;          // nonbasic at its upper bound
constexpr int32_t kVsKktShift = 0x8;         // bound the KKT update may shift
constexpr int32_t kVsFixed = 0x10;           // KCBART: equal bounds
constexpr int32_t kVsRejected = 0x20;        // rejected candidate
constexpr int32_t kVsListed = 0x40;          // in the primal candidate list
constexpr int32_t kVsAtValue = 0x100;        // nonbasic at its own value
constexpr int32_t kVsHlb = 0x200;            // KCBHLB finite lower bound
constexpr int32_t kVsHub = 0x400;            // KCBHUB finite upper bound
constexpr int32_t kVsWorkFixed = 0x800;      // fixed by equal working bounds
constexpr int32_t kVsOwnLower = 0x2000;      // dual: lower bound is the variable's own
constexpr int32_t kVsOwnUpper = 0x4000;      // dual: upper bound is the variable's own
constexpr int32_t kVsDualInfeas = 0x400000;  // counted as dual infeasible
constexpr int32_t kVsRowMark = 0x800000;     // transient mark of pivot-row computations
constexpr int32_t kVsBasisMask = 0x10e;      // basis status bits
constexpr int32_t kVsNeverPriced = 0x832;    // pricing mask of never-priced sequences

// mrkey marks of a basis position.
constexpr int32_t kRkAboveUpper = 0x10;
constexpr int32_t kRkBelowLower = 0x20;

// Work-vector modes.
constexpr int32_t kWvDense = 1;
constexpr int32_t kWvIndexed = 2;
constexpr int32_t kWvZero = 3;

// Most entries of the cost change list (pairs).
constexpr int32_t kCostChangeMax = 40;

struct DualCommon;

// The record the stop check keeps per problem.
struct StopState {
    int32_t deterministic_managed = 0;  // 1: time checks suspended (deterministic concurrent run)
    int32_t reason = 0;                 // stop reason; 4: iteration limit in a deterministic run
};

struct SimplexWork {
    QLVOprob prob = nullptr;
    int32_t nrow = 0, kscol = 0, nseq = 0, ncol = 0;
    int64_t nelem = 0;

    // The problem's arrays (1-based, by sequence).
    int32_t *mckey = nullptr;       // status words (VarStatus)
    double *dlbme = nullptr;        // lower bounds
    double *dbdme = nullptr;        // upper bounds
    const int64_t *col_start = nullptr;
    const int32_t *col_count = nullptr;
    const int32_t *row_index = nullptr;  // 1-based rows
    const double *value = nullptr;

    // Simplex arrays by sequence (nseq + 1 entries).
    double *dvlb = nullptr, *dvub = nullptr;      // temporary bounds of the dual
    double *dcs = nullptr;                        // costs (minimisation sense; rows 0)
    double *work_costs = nullptr;                 // scaled, shifted or perturbed costs
    double *nonbasic_values = nullptr;            // values of nonbasic variables at a value
    double *reduced_costs = nullptr;              // a row's entry is its dual
    double *primal_weights = nullptr;
    double *seq_values = nullptr;                 // pivot row by sequence
    int32_t *seq_marks = nullptr;                 // its list
    int32_t *column_map = nullptr;                // columns visited when ifdcolmap

    // By row or basis position (nrow + 1 entries).
    int32_t *mrkey = nullptr;
    double *rhs = nullptr, *rhs_stored = nullptr;
    int32_t *basis_header = nullptr;
    double *basic_values = nullptr;
    double *dual_weights = nullptr;
    double *aux_row_vector = nullptr;
    int32_t *factor_counts = nullptr;
    double *y = nullptr;                          // the work vector
    int32_t *mspare = nullptr;                    // its index list

    // Row-wise copy of the structural part: per row start/count, column
    // sequence and value.
    int64_t *rw_start = nullptr;
    int32_t *rw_count = nullptr;
    int32_t *rw_col = nullptr;
    double *rw_value = nullptr;

    // Cost change list: count, then (position, k) pairs.
    int32_t cost_change_list[1 + 2 * kCostChangeMax] = {};

    LuProblem lu;                // the factor view over these arrays
    LuFactor *factor = nullptr;  // the basis factorisation
    PricingState ps{};
    DualCommon *dual = nullptr;  // the dual's common record while it runs
    StopState *stop = nullptr;   // the problem's stop record, once looked up
    int32_t iterop_last_iteration = 0;  // iteration of the last log line
    uint64_t logged_iterations = 0;

    // Storage.
    std::vector<double> dstore;
    std::vector<int32_t> istore;
    std::vector<int64_t> lstore;
    std::vector<int32_t> rw_col_store;
    std::vector<double> rw_value_store;
};

// The record of a problem (created empty on first use); never null except
// when out of memory.
SimplexWork *simplex_work(QLVOprob p);
// Sizes the record for the loaded problem and points it at the problem's
// arrays: costs (times OBJSENSE) into dcs and work_costs, rhs from the
// problem, row-wise copy, factor storage. 0, or -1 after message 14.
int simplex_work_bind(QLVOprob p);
// Frees the record of a problem (nothing when it has none).
void simplex_work_release(QLVOprob p);
// The stop record of a problem (created zeroed on first use; null only for
// a null problem). It lives until simplex_stop_release, across runs and
// simplex records; the problem's destruction releases it.
StopState *simplex_stop_record(QLVOprob p);
void simplex_stop_release(QLVOprob p);

// Basic-solution kernels (on y / mspare / lu.nspare / lu.istaty).
void simplex_clear_work_vector(QLVOprob p);
void simplex_clear_vector(QLVOprob p, double *values, int32_t *list, int32_t *count, int32_t *mode);
void simplex_load_column(QLVOprob p, const int32_t *j, double *values, int32_t *list, int32_t *count, int32_t *mode);
void simplex_load_column_negated(QLVOprob p, const int32_t *j);
void lp_shift_rhs_by_bounds(QLVOprob p);
void simplex_recompute_primal(QLVOprob p);
void simplex_mark_primal_infeasibilities(QLVOprob p);

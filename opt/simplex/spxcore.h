// spxcore: the simplex core's shared entry points over the problem object.
//
// The factorisation (basis_invert, basis_rank1_update, basis_factor_counts,
// the dense and sparse FTRAN/BTRAN, basis_free_factor, save/restore), the
// stop test (chkovr, stop_state), the pivot bookkeeping
// (simplex_apply_pivot, simplex_release_rejected,
// simplex_repair_basis_header), the iteration log, the basic cost vector, the
// pivot-row right-hand side, the objective (simplex_compute_objective) and
// the slack crash basis. They work on the problem's SimplexWork record
// (simplex_work.h), whose factor view `lu` carries the scalars the factor
// modules read; spx_sync_view/spx_sync_attrs copy those scalars between the
// view and the problem's attributes. Callers: the primal and dual simplex,
// the sparse solve and pivoting interfaces. Owns nothing beyond the record.
#pragma once
#include <cstdint>

#include "core/problem.h"
#include "qlvo.h"
#include "simplex/lufactor_alloc.h"
#include "simplex/simplex_work.h"

// The routine profiler's sections (the profiler module; weak do-nothing forms
// in simplex_standins.cpp until it lands).
struct CallGraph;
void callgraph_enter_routine(CallGraph *profiler, const char *name, void *node, void *hints, void *unused);
void callgraph_leave_routine(CallGraph *profiler, const char *name, void *unused);

// Profiling levels of the simplex sections: drivers and the factorisation
// (PROFILE 1), the steps of an iteration and the factor update (2), the
// flip and steepest-edge transformations (3).
constexpr int32_t kProfileDriver = 1;
constexpr int32_t kProfileStep = 2;
constexpr int32_t kProfileDetail = 3;

// A named profiling section for the lifetime of the object: entered when
// PROFILE reaches `level` (one test otherwise) and left on every way out of
// the scope. close() leaves it early (once).
class SpxSection {
   public:
    SpxSection(QLVOprob p, const char *name, int32_t level) : name_(name) {
        if (p->ca.issv.profile >= level) {
            profiler_ = p->profiler;
            callgraph_enter_routine(profiler_, name_, nullptr, nullptr, nullptr);
            entered_ = true;
        }
    }
    ~SpxSection() { close(); }
    void close() {
        if (entered_) {
            entered_ = false;
            callgraph_leave_routine(profiler_, name_, nullptr);
        }
    }
    SpxSection(const SpxSection &) = delete;
    SpxSection &operator=(const SpxSection &) = delete;

   private:
    CallGraph *profiler_ = nullptr;
    const char *name_;
    bool entered_ = false;
};

// Action bits of ifpiv read by simplex_apply_pivot.
constexpr int32_t kPivReject = 0x1;     // reject the entering candidate
constexpr int32_t kPivUndo = 0x2;       // take the started iteration back
constexpr int32_t kPivInvert = 0x4;     // refactorise next
constexpr int32_t kPivReturn = 0x8;     // return to the driver next
constexpr int32_t kPivRaiseTol = 0x10;  // raise the Markowitz tolerance

// Stop reasons kept in the problem's StopState (simplex_work.h).
constexpr int32_t kStopReasonNone = 0;
constexpr int32_t kStopReasonTime = 1;       // the time limit was reached
constexpr int32_t kStopReasonInterrupt = 2;  // an interrupt or a stop word
constexpr int32_t kStopReasonIterLimit = 4;  // LPITERLIMIT in a deterministic managed run
// The stop record of a problem (one per problem, in its simplex record).
StopState *stop_state(QLVOprob p);

// Copies the problem's controls and attributes into the factor view / back.
void spx_sync_view(QLVOprob p);
void spx_sync_attrs(QLVOprob p);

void basis_invert(QLVOprob p);
void basis_rank1_update(QLVOprob p, int *status);
// The factor update without elimination (lu_update_captured) for the pivot
// in irowp: the spike kept by the last forward transformation, the row
// transformation captured for row irowp (m multipliers at row_idx[1..m]) and
// the new pivot alpha; status 0 or 1 (no room: refactorise).
void basis_rank1_update_captured(QLVOprob p, const double *row_val, const int32_t *row_idx, int32_t m, double alpha,
                                 int *status);
void basis_factor_counts(QLVOprob p);
void basis_ftran_dense(QLVOprob p, double *vec, int keep_spike, int negate, int *status);
void basis_ftran_sparse(QLVOprob p, double *values, int32_t *list, int32_t *count, int32_t *mode, int drop,
                        double drop_tol, int keep_spike, int negate, int *status);
void basis_btran_dense(QLVOprob p, double *vec, int skip_upper);
void basis_btran_sparse(QLVOprob p, double *values, int32_t *list, int32_t *count, int32_t *mode, int skip_upper);
void basis_free_factor(QLVOprob p);
// Saves the basis with its valid factorisation; status 0 saved, 1 none valid, 2 no memory.
int basis_save_factor(QLVOprob p, SavedFactor *saved, int *status);
int basis_restore_factor(QLVOprob p, SavedFactor *saved, int *status);
void basis_saved_free(QLVOprob p, SavedFactor *saved);

// Sets *stop when the run must stop: an interrupt or stop word of the
// problem, or its time limit (MAXTIME seconds, or MAXCHECKSONMAXTIME checks
// when that is positive); the time checks are skipped while the problem's
// stop record marks a deterministic managed run.
void chkovr(QLVOprob p, int *stop);
void simplex_release_rejected(QLVOprob p);
void simplex_apply_pivot(QLVOprob p);
// The basis change of a pivot: `q` becomes basic in position `r`, `out`
// leaves (at its upper bound when the pivot record's `ifouub` is 1); status
// words, header, nonbasic column entries, `nbscol` and `itsinv` follow.
void simplex_exchange_basic(QLVOprob p, int32_t r, int32_t q, int32_t out);
int simplex_repair_basis_header(QLVOprob p);
void simplex_iteration_log(QLVOprob p, int mode, int *stop);
void simplex_basic_cost_vector(QLVOprob p);
void simplex_pivot_row_rhs(QLVOprob p);
void simplex_compute_objective(QLVOprob p);
// All-slack basis: slacks basic in their own rows, columns at a finite bound
// (lower first) or free at zero; nonbasic_values cleared.
void simplex_slack_basis(QLVOprob p);
// Charges reads and writes to the problem's deterministic timer (each when nonzero).
void spx_charge(QLVOprob p, uint64_t reads, uint64_t writes);

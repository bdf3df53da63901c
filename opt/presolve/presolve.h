// presolve: the LP presolve of a problem, worked in place on the problem's own
// arrays. The declarations of its modules:
//   presolve_work     the work state of one presolve run and its set-up
//   presolve_matrix   deletions in both matrix copies through the cross links,
//                     compaction and the rebuild of the row-wise copy
//   presolve_original the original problem kept aside, the switch between the
//                     original and the presolved form, the discard
//   presolve_activity row activity bounds kept current as column bounds change
//   presolve_passes   the reductions (fixed and empty columns, empty and
//                     singleton rows, redundant rows, forcing rows) and the
//                     queue-driven loop that runs them
//   presolve_finish   renumbering of the survivors into the presolved problem
//   presolve_main     presolve_run and presolve_main, the report
// Callers: the solve drivers (presolve_run), postsolve. The problem owns the
// PresolveState; the work state owns its marks and the two cross-link slots.
#pragma once
#include <cstdint>
#include <vector>

#include "presolve/presolve_state.h"
#include "presolve/presolve_util.h"
#include "qlvo.h"

// Bits of the operations word (PRESOLVEOPS).
constexpr uint32_t kOpsSingletonCols = 0x1;
constexpr uint32_t kOpsSingletonRows = 0x2;
constexpr uint32_t kOpsForcingRows = 0x4;
constexpr uint32_t kOpsDualReductions = 0x8;
constexpr uint32_t kOpsRedundantRows = 0x10;
constexpr uint32_t kOpsStrongDual = 0x80;
constexpr uint32_t kOpsDuplicateCols = 0x20;
constexpr uint32_t kOpsNoIpReductions = 0x200;
constexpr uint32_t kOpsNoQuadConstraints = 0x800000;
constexpr uint32_t kOpsLpRelaxation = 0x1000000;

// Status words and row information bits that presolve reads and sets.
constexpr int32_t kPsFree = 0x1;          // row: free or removed
constexpr int32_t kPsBasic = 0x2;
constexpr int32_t kPsAtUpper = 0x4;
constexpr int32_t kPsRemovedCol = 0x10;   // column: fixed or removed by presolve; row: equality slack
constexpr int32_t kPsAtValue = 0x100;
constexpr int32_t kPsHasLower = 0x200;
constexpr int32_t kPsHasUpper = 0x400;
constexpr int32_t kPsBoundsEqual = 0x800;
constexpr int32_t kPsBasisBits = 0x10e;
constexpr int32_t kRowInfoTypeBits = 0xf;
constexpr int32_t kRowInfoFree = 0x8;
constexpr int32_t kRowInfoQuadratic = 0x400000;
constexpr uint8_t kCapsDual = 0x4;  // work-state capability: dual reductions allowed

// Slots of the two cross links between the matrix copies.
constexpr int kSlotCrossColToRow = 150;
constexpr int kSlotCrossRowToCol = 151;
constexpr int kPresolveStatCount = 26;

struct PresolveWork {
    int32_t mode;         // 0 full presolve, 1 root presolve, 2 node presolve
    int32_t first_round;
    uint8_t *seq_mark;    // 1-based by sequence: working marks of the passes
    uint8_t *seq_keep;    // 1-based by sequence: protection marks (0x1 kept)
    int32_t *row_lazy_kind;
    PresolveState *state;
    int32_t infeasible_seq;
    int32_t unbounded_seq;
    double implied_bound_max, implied_bound_min, implied_bound_max2, implied_bound_min2;
    uint32_t ops;
    int32_t bound_tighten_pass, coef_elim, dom_col, dom_row, dup_row, probing, cover_select, cover_select_auto;
    int32_t lazy_rows_modifiable;
    uint8_t caps;
    int32_t presolve_on, trace, verbose, is_full;
    int32_t last_row_slot, col_slots;
    int64_t elem_capacity, elem_limit;
    int32_t nrows, ncols;
    int64_t nelems, nbounds;
    int32_t nglents;
    int64_t ntightened;
    int64_t stats[kPresolveStatCount];
    void *params;
    int32_t initialised;
    QLVOprob prob;
};

// Indices of the statistics counters.
enum PresolveStat {
    kStatFixedColumns = 0,
    kStatEmptyColumns,
    kStatEmptyRows,
    kStatSingletonRows,
    kStatRedundantRows,
    kStatForcingRows,
    kStatDualFixed,
    kStatMergedColumns,
};

// ---- work state -------------------------------------------------------------------------
void presolve_state_create(QLVOprob p, PresolveState **state, PresolveWork *w, int mode, int *status);
void presolve_work_free(PresolveWork *w);

// ---- matrix maintenance (the row-wise copy and cross links must be built) ---------------
int presolve_build_rowwise(PresolveWork *w);
void presolve_delete_element(PresolveWork *w, int32_t row, int32_t col, int64_t rowPos, int64_t colPos);
void presolve_delete_row(PresolveWork *w, int32_t row);
void presolve_delete_column(PresolveWork *w, int32_t col);
void presolve_compact_columns(PresolveWork *w);
int presolve_compact_matrix(PresolveWork *w);
bool presolve_row_live(const PresolveWork *w, int32_t row);
bool presolve_col_live(const PresolveWork *w, int32_t col);

// ---- original and presolved problem -----------------------------------------------------
int presolve_save_original(QLVOprob p, int keep, int *status);
void presolve_switch_problem(QLVOprob p, int toOriginal, int forGood, int ignored, int *status);
void presolve_discard_presolved(QLVOprob p);
// Copies the sizes in view into the presolved copies (the finish, once the
// presolved problem stands).
void presolve_record_presolved_sizes(QLVOprob p);

// ---- activity record ----------------------------------------------------------------------
// Per row: the finite parts of the minimum and maximum activity over the
// working column bounds and the counts of infinite terms.
struct PresolveActivity {
    PresolveWork *work;
    std::vector<double> minact, maxact;
    std::vector<int32_t> ninfmin, ninfmax;
    std::vector<double> base;  // magnitude the finite parts were last computed from
};
int presolve_activity_init(PresolveActivity *a, PresolveWork *w);
void presolve_activity_row(PresolveActivity *a, int32_t row);
// Updates every row of the column after its bounds and status bits changed
// from the old ones given.
void presolve_activity_bound_change(PresolveActivity *a, int32_t col, double oldLo, double oldUp, int32_t oldStatus);

// ---- passes --------------------------------------------------------------------------------
// The pass loop over the queues of changed rows and columns; out status as the
// presolve status codes (infeasible and unbounded proofs in the work state).
void presolve_pass_loop(PresolveWork *w, int maxSweeps, int *status);
// Column bound change through the activity record: the new bounds.
void presolve_change_column_bounds(PresolveActivity *a, int32_t col, double lo, double up);

// ---- finish and driver ----------------------------------------------------------------------
void presolve_lp_core(PresolveWork *w, int *status);
int presolve_run(QLVOprob p, int maximise, int *status);
void presolve_main(QLVOprob p, int *status);
void simplex_invalidate_solution(QLVOprob p);

// Tolerance of a row limit v in the infeasibility tests.
double presolve_limit_tol(QLVOprob p, double v);

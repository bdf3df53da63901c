// primal: the primal simplex's view of an LP and its entry points.
//
// PrimalLp holds what one primal run reads and writes: the column-wise
// matrix and its row-wise copy, bounds, costs, status words, basis header,
// basic values, reduced costs, weights, the work vector y and the factor
// (views into the problem's simplex record, or into the view's own storage
// when built from plain arrays), the pivot record, the pricing state of the
// strategies with their lists, and the internal attributes and controls,
// all under their design names and 1-based (rows 1..nrow are the slacks,
// columns kscol..nseq; sequences between them are spare rows and skipped).
// The slack of row i is +e_i: A x + s = rhs, so a row's bounds are those of
// rhs - a_i x. Costs are in the minimisation sense.
//
// Entry points: primal_lp_load / primal_bind_record (onto a loaded
// problem's record), primal_lp_init (from plain arrays, used by tests),
// primal_lp_free, primal_run (one run of the primal simplex, module
// ppricon), primal_simplex (the driver on a problem), primal_lp_solution.
// Callers: the LP solve path, the dual's clean-up, the pivoting interface,
// tests and bench. Owns: the view's scratch, and the storage and factor of
// a view built from plain arrays.
#pragma once
#include <cstdint>
#include <vector>

#include "qlvo.h"
#include "simplex/lufactor_alloc.h"
#include "simplex/simplex_work.h"

// ---- status words (VarStatus) --------------------------------------------------
// The bits both simplex methods share keep the shared record's names
// (simplex_work.h); the primal's own names follow them.
constexpr int32_t kStFree = kVsFreeBit;
constexpr int32_t kStBasic = kVsBasic;
constexpr int32_t kStAtUpper = kVsAtUpper;
constexpr int32_t kStFixed = kVsFixed;
constexpr int32_t kStRejected = kVsRejected;
constexpr int32_t kStListed = kVsListed;
constexpr int32_t kStAtValue = kVsAtValue;
constexpr int32_t kStHasLower = kVsHlb;
constexpr int32_t kStHasUpper = kVsHub;
constexpr int32_t kStWorkFixed = kVsWorkFixed;
constexpr int32_t kStInteger = 0x1000;    // integer column
constexpr int32_t kStPolish = 0x2000;     // polish mark (primal runs)
constexpr int32_t kStTouched = 0x4000;    // touched by the current pivot (primal runs)
constexpr int32_t kStBinary = 0x20000;    // binary column
constexpr int32_t kStSemi = 0x40000;      // semi-continuous column
constexpr int32_t kStTransient = kVsRowMark;
constexpr int32_t kStNoPrice = kVsNeverPriced;

// Row keys per basis position.
constexpr int32_t kRkAbove = kRkAboveUpper;
constexpr int32_t kRkBelow = kRkBelowLower;
constexpr int32_t kRkMarks = kRkAbove | kRkBelow;
constexpr int32_t kPrimRkFreeRow = 0x8;  // free row

// Pivot action word bits of simplex_apply_pivot.
constexpr int32_t kPrimPivReject = 0x1;
constexpr int32_t kPrimPivTakeBack = 0x2;
constexpr int32_t kPrimPivRefactor = 0x4;
constexpr int32_t kPrimPivReturn = 0x8;
constexpr int32_t kPrimPivMarkowitz = 0x10;

// Pricing strategies.
constexpr int32_t kPriceUnset = -2;
constexpr int32_t kPriceDevex = 0;
constexpr int32_t kPricePartial = 1;
constexpr int32_t kPriceList = 2;
constexpr int32_t kPriceSteepest = 3;

// Capacity of the cost-change list (entries after the count).
constexpr int32_t kPrimalCostChangeMax = kCostChangeMax;

// Internal infinities.
constexpr double kPlusInf = 1e20;
constexpr double kMinusInf = -1e20;

// Pricing state of the primal strategies (the fields this primal keeps).
struct PrimalPricing {
    int32_t pivot_count = 0;
    std::vector<double> price_scale;  // per sequence
    int32_t long_run = 0;
    uint32_t weight_flags = 0;  // 0x1: devex weights at their reset value
    int32_t se_unit_start = 0;
    int32_t se_error_count = 0;
    int32_t se_update_pending = 0;
    std::vector<double> se_update_vector;  // per row: B^-T alpha_q
    std::vector<int32_t> se_update_index;
    int32_t se_update_count = 0, se_update_mode = 3;
    std::vector<double> se_row_vector;  // per row: row r of B^-1
    std::vector<int32_t> se_row_index;
    int32_t se_row_count = 0, se_row_mode = 3;
    int32_t pivot_row_ready = 0;
    std::vector<double> pivot_row;  // per sequence
    std::vector<int32_t> pivot_row_index;
    int32_t pivot_row_count = 0;
    std::vector<int32_t> se_known;  // per sequence
    std::vector<double> se_column_vector;  // per row scratch
    std::vector<int32_t> se_column_index;
    int32_t se_column_count = 0, se_column_mode = 3;
    double se_weight_cap = 1e10;
    int32_t devex_start_iteration = 0;
    int32_t devex_fail_count = 0;
    int32_t list_count = 0;
    int32_t best_pos = 0;
    double dj_threshold = 0.0;
    int32_t current_section = 1;
    int32_t section_count = 1;
    int32_t target_size = 2;
    int32_t list_capacity = 0;
    int32_t strategy = kPriceUnset;
    double row_touch_ratio = 0.0;
    double avg_column_count = 0.0;
    double section_ratio = 0.0;
    double list_loss_ratio = 0.0;
    double work_factor = 1.0;
    int32_t touched_start = 0, touched_end = 0;
    int32_t heap_mode = 1;
    int32_t heap_size = 0;
    double avg_candidates = 0.0, avg_touched = 0.0;
    double list_cost_factor = 0.0;
    double partial_cost = 0.0;
    int64_t nonbasic_column_entries = 0;
    int32_t examined = 0;
    double list_cost = 0.0;
    int32_t use_price_scale = 0;
    int32_t stall_count = 0;
    double best_suminf = kPlusInf, best_objective = kPlusInf;
    int32_t qp_method = 0;
    int32_t qp_flags = 0;
    double step_limit = 0.0, pivot_tolerance = 0.0;
    int32_t reject_pause = 0;
    int32_t polish_budget = 0, polish_option = 0, polish_improving = 0, polish_rejected = 0;
};

// The ratio test's candidate storage (grown on demand, kept between calls).
struct ChuzrArrays {
    int32_t capacity = 0;
    std::vector<double> ratio;
    std::vector<int32_t> entry, next, prev;
};

// Controls a primal run reads (copied from the problem or set by tests).
struct PrimalControls {
    double feastol = 1e-6;        // FEASTOL
    double optimalitytol = 1e-6;  // OPTIMALITYTOL
    double etatol = 1e-13;        // ETATOL
    double pivottol = 1e-9;       // PIVOTTOL
    double relpivottol = 1e-6;    // RELPIVOTTOL
    double ztshft = 1e-10;        // ZTSHFT
    double ztoldj = 1e-7;         // ZTOLDJ
    double ztolzs = 1e-5;         // ZTOLZS
    double ztolrf = 1e-9;         // ZTOLRF
    double ztolmn = 2.0;          // ZTOLMN
    double zdjdbs = 0.9;          // ZDJDBS
    double zpetrb = 1e-6;         // ZPETRB
    double perturb = 0.0;         // PERTURB
    double markowitztol = 0.01;   // MARKOWITZTOL
    double ppfactor = 1.0;        // PPFACTOR
    double ppfact = 0.5;          // PPFACT
    double bigm = 1024.0;         // BIGM
    double outputtol = 1e-5;      // OUTPUTTOL
    int32_t pricingalg = 0;       // PRICINGALG
    int32_t primalops = -1;       // PRIMALOPS
    int32_t invertfreq = -1;      // INVERTFREQ
    int32_t invertmin = 3;        // INVERTMIN
    int32_t refactor = 0;         // REFACTOR
    int32_t autoperturb = 1;      // AUTOPERTURB
    int32_t ishfmx = 100;         // ISHFMX
    int32_t primalunshift = 0;    // PRIMALUNSHIFT
    int32_t idbdc = 0;            // IDBDC
    int32_t ifmsg = 0;            // IFMSG
    int32_t iquiet = 1;           // IQUIET
    int32_t keepbasis = 0;        // KEEPBASIS
    int32_t cstyle = 1;           // CSTYLE
    int64_t lpiterlimit = 2147483647;  // LPITERLIMIT
    int64_t lpitermax = 2147483647;    // LPITERMAX
    double miptol = 5e-6;         // MIPTOL
    int32_t polishstrategy = 0;   // POLISHSTRATEGY
    int32_t rebaseattempts = 20;  // REBASEATTEMPTS
    double matrixtol = 1e-9;      // MATRIXTOL
};

// A non-owning view of a 1-based array (the simplex record's, or the
// view's own storage when it was built from plain arrays).
template <class T>
struct PrimalArray {
    T *ptr = nullptr;
    size_t count = 0;
    T &operator[](size_t i) const { return ptr[i]; }
    T *data() const { return ptr; }
    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    T *begin() const { return ptr; }
    T *end() const { return ptr + count; }
    void bind(T *p, size_t n) {
        ptr = p;
        count = n;
    }
};

// Storage of a view built from plain arrays (tests and tools without a
// problem); a view bound to a problem's simplex record leaves it empty.
struct PrimalStore {
    std::vector<int64_t> col_start, row_start;
    std::vector<int32_t> col_count, row_index, row_count, col_index;
    std::vector<double> value, row_value;
    std::vector<int32_t> mckey, mrkey, basis_header, factor_counts, mspare;
    std::vector<double> dlbme, dbdme, dcs, work_costs, nonbasic_values, reduced_costs, primal_weights;
    std::vector<double> rhs, rhs_stored, basic_values, aux_row_vector, y;
};

struct SimplexWork;

// The primal's view of one LP. The arrays it shares with the problem's
// simplex record (status words, bounds, costs, matrix and row-wise copy,
// basis header, basic values, reduced costs, right-hand sides, the work
// vector and the factor) are views into the record, which points into the
// problem's own arrays; costs are in the minimisation sense (OBJSENSE only
// turns the objective value back). The view keeps its own scratch: pricing
// lists, ratio-test arrays and the pricing state.
struct PrimalLp {
    QLVOprob owner = nullptr;  // problem the view is bound to (may be null)
    SimplexWork *record = nullptr;  // the record it is bound to (null: own storage)
    const void *bound_store = nullptr;  // the record's storage when the view bound it
    LuProblem lu;              // the factor view over the shared arrays
    LuFactor *factor = nullptr;
    bool owns_factor = false;  // true for a view over its own storage

    int32_t nrow = 0, kscol = 0, nseq = 0;
    int64_t nelem = 0;
    int32_t nlgrow = 0;  // rows whose slack can move
    double objsense = 1.0;
    double objconst = 0.0;   // objective constant (added to LPOBJVAL)
    double objfactor = 1.0;  // objective factor in force (the objective value is divided by it)

    // Column-wise matrix (columns kscol..nseq) and its row-wise copy.
    PrimalArray<const int64_t> col_start;
    PrimalArray<const int32_t> col_count, row_index;
    PrimalArray<const double> value;
    PrimalArray<const int64_t> row_start;
    PrimalArray<const int32_t> row_count, col_index;
    PrimalArray<const double> row_value;

    // Per sequence (shared).
    PrimalArray<int32_t> mckey;
    PrimalArray<double> dlbme, dbdme, dcs, work_costs, nonbasic_values, reduced_costs, primal_weights;
    // Per sequence (own scratch).
    std::vector<double> seq_work;
    std::vector<int32_t> seq_scratch_list, candidate_chain;
    std::vector<int32_t> candidate_list, list_position, heap_order, heap_position;
    std::vector<double> candidate_values;
    // Per row / basis position (shared).
    PrimalArray<int32_t> mrkey, basis_header, factor_counts;
    PrimalArray<double> rhs, rhs_stored, basic_values, aux_row_vector;
    PrimalArray<double> y;
    PrimalArray<int32_t> mspare;
    // Cost-change list: count then pairs (position, k).
    int32_t cost_change[kPrimalCostChangeMax + 1] = {0};
    PrimalStore store;

    PrimalPricing ps;
    ChuzrArrays cz;
    PrimalControls c;
    uint64_t rand_state = 1;

    // Internal attributes (design names).
    int32_t istate = 0, itcnt = 0, ninf = 0, nnegdj = 0, jcolp = 0, irowp = 0, jout = 0, ifinub = 0, ifouub = 0;
    int32_t lrowp = 0, ifpiv = 0, ifsndj = 0, indual = 0, ifinvt = 0, itsinv = 0, ltsinv = 0, itstat = 0, ipetst = 0;
    int32_t iubigm = 0, ifshft = 0, ishift = 0, itrsh = 0, ishsav = 0, nshift = 0, nreset = 0, nstick = 0;
    int32_t lbscol = 0, nbscol = 0, linf = 0, ifstab = 1, iobj = 0, nsing = 0;
    int32_t unable_to_remove_shift = 0;  // bUnableToRemoveShiftInfeas
    int32_t final_retries = 0;
    int32_t iterop_last_iteration = -1;  // iteration of the last log line  // answers withheld because rejected candidates remained
    int32_t presolvestate = 0;
    int32_t error_code = 0;
    int32_t run_mode = 0;  // the mode of the current run (its sign allows the dual switch)
    char qmstat = 'I';
    double lpobjval = 0.0, sumprimalinf = 0.0, objective_start = 0.0;
    double ddjin = 0.0, ddjinf = 0.0, ddjfs = 0.0, ddjchg = 0.0, dphsfq = 1.0, dalpha = 0.0, dalabs = 0.0;
    double dtheta = 0.0, dalpmx = 0.0, dchinf = 0.0, dsmsav = 0.0;
    double dpetrb = 0.0, dptrbd = 0.0, dinfsv = 0.0, dobjsh = 0.0, dtolri = 0.01, ztolrp = 1e-6;
    double ztlzes = 0.0, zptrbs = 0.0, dbigm1 = 1024.0, bigmmx = 0.0;
    // Control values saved by a fresh run (restored at its end).
    double saved_feastol = 0.0, saved_zpetrb = 0.0;
    // The last unbounded ray: entering sequence, its direction (1 down) and
    // the transformed column by basis position (the basic values move by
    // -t x ray for a step t of the entering variable).
    int32_t ray_seq = 0, ray_down = 0;
    std::vector<double> ray;
    // The MIP search's view of this LP (polish decisions): its degeneracy
    // classification, the top-node flag and each semi-continuous column's
    // limit (empty: none).
    int32_t mip_degeneracy_class = 0;
    int32_t topnode = 0;
    std::vector<double> semi_limit;
    // Counters kept for tests and bench.
    int64_t refactor_count = 0;
    // Controls of the iteration driver (read from the view's problem at each
    // pass when it has one): SOLVEUNTILCHANGE, OBJCHANGETHRESH, DETERMINISTIC.
    int32_t solveuntilchange = 0;
    double objchangethresh = 1e-7;
    int32_t deterministic = 1;
    // The stop record of a view without a problem: the flag of a run managed
    // by a deterministic concurrent solve and the stop reason recorded.
    int32_t deterministic_managed = 0;
    int32_t stop_reason = 0;
    // List pricing: 1 for a column whose stored reduced cost missed a pivot
    // (it was rejected when the pivot row touched it).
    std::vector<uint8_t> list_stale;
    // The part of lu.detimer already passed to the problem's timer.
    uint64_t detimer_passed[2] = {0, 0};
};

// Run modes of primal_run.
constexpr int32_t kPrimalModeFresh = 1;
constexpr int32_t kPrimalModeCleanup = -1;
constexpr int32_t kPrimalModePolish = 4;

// Binds the view to the problem's simplex record (binding the record to the
// problem first when it is not, the basis then coming from the status
// words) and puts the all-slack basis in; 0, or the error code after a
// message.
int primal_lp_load(QLVOprob prob, PrimalLp *lp);
// Binds the view to the problem's simplex record. The record is bound to
// the problem afresh (basis header rebuilt from the status words) when it
// does not describe the problem as it is now, or when another user bound it
// and adopt is false; adopt takes it with the state another algorithm left
// (the dual's clean-up and the switch back from the dual).
// refresh_controls reads the problem's controls into the view. 0, or the
// error code after a message.
int primal_bind_record(QLVOprob prob, PrimalLp *lp, bool adopt, bool refresh_controls = true);
// Leaves the record consistent with what the view did to it (work vector
// state, validity of the factor); the view stays bound.
void primal_unbind_record(PrimalLp *lp);
// Builds a view from plain arrays (0-based inputs as the load interface takes
// them: row types 'L','G','E','R','N', rhs, ranges or null, objective, column
// starts (ncol + 1), row indices, values, column bounds). 0 or -1.
int primal_lp_init(PrimalLp *lp, int nrow, int ncol, const char *rowtype, const double *rhs, const double *range,
                   const double *obj, const int64_t *start, const int32_t *rowind, const double *val,
                   const double *lb, const double *ub);
// Releases the view's own factor (a bound view leaves the record's alone).
void primal_lp_free(PrimalLp *lp);
// The all-slack basis (mat_reset_slack_basis).
void primal_slack_basis(PrimalLp *lp);

// One run of the primal simplex (ppricon); outcome in istate, qmstat and
// lpobjval; error_code nonzero after a failure.
void primal_run(PrimalLp *lp, int32_t *mode);
// Values of the view: x (columns, ncol entries) and slacks (nrow entries),
// in the scaling of the record the view is bound to.
void primal_lp_solution(const PrimalLp *lp, double *x, double *slack);
// The primal driver on a loaded problem: runs primal_run on the problem's
// view (kept for the pivoting interface) bound to its simplex record, from
// the basis in the status words: a fresh run when the record had to be bound
// afresh, else the clean-up of the basis another algorithm left there; 0 or
// the problem's error code.
int primal_simplex(QLVOprob prob);
// The same run under the caller's run mode (read only): positive a fresh
// run, negative a clean-up for another algorithm (the dual's clean-up passes
// minus its mode magnitude), 4 polish. The iteration count goes on from the
// problem's; the outcome is in qmstat, LPOBJVAL, PRIMALINFEAS and the
// problem's error record; the final basis is left in the status words and
// the simplex record.
void primal_simplex(QLVOprob prob, int32_t *mode);
// The view the problem's last primal run used (null when none); its arrays
// are valid only while the problem's record stays bound.
PrimalLp *primal_attached_view(QLVOprob prob);
// The problem's kept view (made on first use), bound to its simplex record
// (adopt as primal_bind_record); null after a failure (the problem's error
// record set).
PrimalLp *primal_view_of(QLVOprob prob, bool adopt = false);
// A new kept view of the problem (bound as primal_view_of) with the
// all-slack basis; null after a failure.
PrimalLp *primal_attach_new_view(QLVOprob prob);
// True when the view is bound to its problem's simplex record (the dual
// simplex can then run from the view's basis).
bool primal_record_ready(const PrimalLp *lp);
// Drops the view kept for a problem.
void primal_detach_view(QLVOprob prob);

// ---- basic-solution kernels over the view (primal_view.cpp) -------------------
// Factorises the basis in basis_header (repairing it from the status words
// first); itsinv = 0; PRESOLVESTATE bit 0x200 marks the valid factor.
void basis_invert(PrimalLp *lp);
// Rebuilds basis_header from the status words; returns the number of repairs.
int simplex_repair_basis_header(PrimalLp *lp);
// Loads column (or slack unit vector) j into y with its index list (mode 2).
void simplex_load_column(PrimalLp *lp, int32_t j);
// Clears y (mode 3).
void simplex_clear_vector(PrimalLp *lp);
// Value of nonbasic sequence j (bound, own value, or 0 when free).
double simplex_nonbasic_value(const PrimalLp *lp, int32_t j);
// basic_values = B^-1 (rhs - N x_N); then the objective.
void simplex_recompute_primal(PrimalLp *lp);
// Marks the infeasible basis positions (mrkey 0x10/0x20), ninf and sumprimalinf.
void simplex_mark_primal_infeasibilities(PrimalLp *lp);
// lpobjval from the basic and nonbasic values and the costs.
void simplex_compute_objective(PrimalLp *lp);
// y = -(phase cost) of each basic variable (mode 1).
void simplex_basic_cost_vector(PrimalLp *lp);
// y = the cost-change list and -ddjin at irowp (mode 2).
void simplex_pivot_row_rhs(PrimalLp *lp);
// Applies the pivot record under the action word ifpiv.
void simplex_apply_pivot(PrimalLp *lp);
// Counts down reject_pause; at 0 releases every rejected mark.
void simplex_release_rejected(PrimalLp *lp);
// Rebuilds the index list of y keeping |y| >= tol (zeroing the rest); mode 2.
void kern_pricing_filter_list(PrimalLp *lp, double tol);
// FTRAN / BTRAN of the problem's y through the factor (sparse when indexed).
void primal_ftran_y(PrimalLp *lp, int keep_spike, int negate, int *status);
void primal_btran_y(PrimalLp *lp, int skip_upper);
// Rank-1 update for the pivot at irowp with dalpha (statuses of luupdate.h).
void basis_rank1_update(PrimalLp *lp, int *status);
// The iteration log line (mode 0 when due, 1 header and line) on the view's
// problem; *stop when the log asks the run to stop.
void primal_iteration_log(PrimalLp *lp, int mode, int *stop);
// Stop check of a run (the problem's stop checks); sets *stop.
void chkovr(PrimalLp *lp, int *stop);
// Raises catalogue message id with its values on the view's problem (none
// for a view without one).
void primal_raise(const PrimalLp *lp, const char *module, int id, ...);
// True when information messages of the simplex are wanted (IQUIET 0, IFMSG set).
inline bool primal_chatty(const PrimalLp *lp) { return lp->c.iquiet == 0 && lp->c.ifmsg != 0; }
// Deterministic draw in (0,1) from the view's generator.
double rand_uniform(PrimalLp *lp);
void rand_seed(PrimalLp *lp, int64_t value);

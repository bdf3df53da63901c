// scaling: exact power-of-two scaling of a linear problem.
//
// Modules: `scale` (scaling_scale.cpp: `scale_apply`, the ScaleWork record and
// the maximum and geometric-mean passes), `xscale` (scaling_xscale.cpp: the
// logarithmic max/min and least-squares passes), `advscale`
// (scaling_advscale.cpp: singleton, component, balance and quadratic passes)
// and the scaled state (scaling_state.cpp: `scale_apply_exponents`,
// `scale_unscale`, `scale_to_exponents`, `QLVOscale_internal`,
// `QLVOgetscale_internal`, the objective and right-hand-side factors).
//
// Everything works on a ScaleProblemView: the plain arrays and controls of a
// problem that scaling reads and writes. The problem object fills one view over
// its own storage (no copies) and hands it in; scaling changes the arrays in
// place and the scalar state fields of the view, which the problem copies back.
//
// Scale factors live in the top byte of each sequence's status word (VarStatus):
// byte b means the factor 2^(b-64), b in 1..127, and a byte of 0 is read as 64
// (unscaled). `vs_scale_byte` is the one reading of that byte; everything else
// derives from it. All factors are powers of two, so scaling and unscaling are
// exact (ldexp / exponent arithmetic, no rounding).
//
// Owns: nothing between calls. A run allocates its ScaleWork record (freed on
// every exit) and, where the view carries no scratch arrays, its own scratch.
#pragma once
#include <cstddef>
#include <cstdint>

// ---- status word bits read or changed by scaling -----------------------------------
constexpr uint32_t kVsFree = 0x1;                // KCBFRE: free variable
constexpr uint32_t kVsArtificial = 0x10;         // KCBART: lower and upper bound equal
constexpr uint32_t kVsGlobalEntity = 0x80;       // global entity
constexpr uint32_t kVsHasLower = 0x200;          // KCBHLB: finite lower bound
constexpr uint32_t kVsHasUpper = 0x400;          // KCBHUB: finite upper bound
constexpr uint32_t kVsIntegerKinds = 0xa1000;    // integer, binary, partial integer
constexpr uint32_t kVsSemiContinuous = 0x40000;  // semi-continuous column
constexpr uint32_t kVsQuadColumn = 0x200000;     // column of a quadratic term
constexpr uint32_t kVsLowMask = 0x00ffffffu;     // the bits below the scale byte

// ---- row information word (mrkey) bits ------------------------------------------
constexpr int32_t kRkInequality = 0x6;    // G, L or ranged row
constexpr int32_t kRkFreeRow = 0x8;       // free, non-binding row: in no statistic
constexpr int32_t kRkCone = 0x40;         // row of a cone
constexpr int32_t kRkInfeasMarks = 0x30000000;  // marks cleared by a change of scaling

// ---- PRESOLVESTATE bits ----------------------------------------------------------
constexpr int32_t kPsPresolved = 0x6;
constexpr int32_t kPsGlobalSearch = 0x10;
constexpr int32_t kPsColwise = 0x20;
constexpr int32_t kPsRowwise = 0x40;
constexpr int32_t kPs0x80 = 0x80;
constexpr int32_t kPsBasisValid = 0x200;
constexpr int32_t kPsPending = 0x20000;
constexpr int32_t kPsSolution = 0x40000;

// ---- the scale byte --------------------------------------------------------------
constexpr int kScaleBias = 64;     // byte of factor 1
constexpr int kScaleByteMin = 1;   // smallest byte: factor 2^-63
constexpr int kScaleByteMax = 127; // largest byte: factor 2^63
constexpr int kScaleDefaultMaxFactor = 64;  // default MAXSCALEFACTOR
constexpr int kScalingDefault = 163;        // default SCALING: bits 0, 1, 5, 7

// The scale byte of a status word, in 1..127 for every stored value (0 reads as 64).
inline int vs_scale_byte(uint32_t word) {
    const int b = static_cast<int>(word >> 24);
    return b == 0 ? kScaleBias : b;
}
// The word with its scale byte replaced (byte in 1..127).
inline uint32_t vs_with_scale_byte(uint32_t word, int byte) {
    return (word & kVsLowMask) | (static_cast<uint32_t>(byte) << 24);
}

// The problem's table of the 127 powers 2^-63..2^63: entry k is 2^(k-63).
// Byte b has its factor at entry b-1 and the inverse factor at entry 127-b.
constexpr int kPow2TableSize = 127;
const double *scale_pow2_table();
// 2^(b-64) for a scale byte b in 1..127 (exact).
double scale_factor_of_byte(int byte);

// ---- quadratic matrices ---------------------------------------------------------
// The fields of a quadratic matrix (the objective's, or one row's) that scaling
// touches: terms (col1[t], col2[t], coef[t]) for t in 0..nterms-1, columns
// numbered from 1 among the columns; whether the coefficients are scaled and
// with which row exponent (biased; 64 for the objective).
struct ScaleQMatrix {
    int64_t nterms = 0;
    const int32_t *col1 = nullptr;
    const int32_t *col2 = nullptr;
    double *coef = nullptr;
    int32_t scaled = 0;
    int32_t row_exponent = 64;
};

// ---- the view -------------------------------------------------------------------
// Every array is 1-based as the problem keeps it (pass the address of element 0,
// i.e. the storage moved back by one element). Sequences are 1..rows for the row
// slacks and kscol..kscol+cols-1 for the columns; the per-sequence arrays skip the
// numbers between them. Pointers marked "may be null" are simply skipped.
struct ScaleProblemView {
    int32_t rows = 0;   // ROWS
    int32_t cols = 0;   // COLS
    int32_t kscol = 1;  // sequence of the first column (>= rows + 1)

    // Column-wise matrix, indexed by column sequence: the column's elements are
    // mrow[k], dmat[k] for k in mstart[j] .. mstart[j] + mcount[j] - 1 (the element
    // arrays are indexed by those offsets as given); mrow holds row numbers 1..rows.
    const int64_t *mstart = nullptr;
    const int32_t *mcount = nullptr;
    const int32_t *mrow = nullptr;
    double *dmat = nullptr;

    uint32_t *mckey = nullptr;  // per sequence: status words (scale byte on top)
    int32_t *mrkey = nullptr;   // per row: information word
    double *dlbme = nullptr;    // per sequence: lower bound (a row's: unused here)
    double *dbdme = nullptr;    // per sequence: upper bound; a row's: its range
    double *dvlb = nullptr;     // per sequence: working lower bound
    double *dvub = nullptr;     // per sequence: working upper bound; a row's: its range
    double *dcs = nullptr;      // per sequence: cost (rows 0)
    double *work_costs = nullptr;       // per sequence: working costs
    double *nonbasic_values = nullptr;  // per sequence; may be null
    double *reduced_costs = nullptr;    // per sequence; may be null
    double *rhs = nullptr;              // per row: working right-hand side
    double *rhs_stored = nullptr;       // per row: stored right-hand side
    double *basic_values = nullptr;     // per basis position 1..rows; may be null
    double *dsclb = nullptr;            // per sequence: semi-continuous limit; may be null

    // Quadratic matrices: the objective's (may be null) and one per row (the table
    // may be null, and so may each entry).
    ScaleQMatrix *obj_q = nullptr;
    ScaleQMatrix **row_q = nullptr;

    // Per-sequence scratch (indexed 0..NSEQ); may be null, a run then allocates its own.
    double *seq_work = nullptr;
    int32_t *seq_iwork = nullptr;

    // Controls and attributes read by scaling.
    int32_t scaling = kScalingDefault;             // SCALING
    int32_t maxscalefactor = kScaleDefaultMaxFactor;  // MAXSCALEFACTOR
    int32_t presolvestate = kPsColwise;            // PRESOLVESTATE (changed by scaling)
    int32_t nglent = 0;        // NGLENT
    int32_t cones = 0;         // CONES
    int32_t cuts = 0;          // CUTS
    int64_t qelems = 0;        // QELEMS
    int64_t qcelems = 0;       // QCELEMS
    int32_t concurrentthreads = 0;  // CONCURRENTTHREADS
    int32_t iconcurrentflags = 0;   // iConcurrentFlags
    int32_t indual = 0;        // indual
    int32_t iobjch = 0;        // iobjch: row kept unscaled (0 none)
    int32_t iobj = 0;          // iobj: objective row (0 none)
    int32_t ifmsg = 0;         // IFMSG
    int32_t cstyle = 1;        // CSTYLE: 1 numbers from 0 in messages, else from 1
    int32_t istate = 1;        // istate: positive while a problem is loaded
    double objscalefactor = 1.0;   // OBJSCALEFACTOR, as a factor
    double optimalitytol = 1.0e-6; // OPTIMALITYTOL
    double dplinf = 1.0e20;        // plus infinity
    double dmninf = -1.0e20;       // minus infinity

    // Scaled state (written by scaling).
    int32_t ifscaled = 0;
    int32_t freeze_scaling = 0;
    double dobjsf = 1.0;  // chosen objective factor
    double dobjsc = 1.0;  // objective factor in force
    int32_t ifobjsc = 0;
    double dmnc = 1.0;
    double dobjbd = 0.0;
    double drhssf = 1.0;  // right-hand-side factor
    int32_t ifrhssc = 0;

    // Messages: raised on msg_object (null: the global environment). seq_name
    // writes a row's or column's name (null: generated "R<n>"/"C<n>").
    void *msg_object = nullptr;
    void (*seq_name)(void *ctx, int seq, char *buf, int size) = nullptr;
    void *name_ctx = nullptr;
    // Moves coefficients pending in the problem's buffer into the matrix; 0 or an
    // error code. Null: nothing is ever pending.
    int (*flush_pending)(void *ctx) = nullptr;
    void *flush_ctx = nullptr;

    // Error state left by the last error message: 32 and its printed number.
    int32_t error_code = 0;
    int32_t error_number = 0;
};

// ---- the record of one scaling run -------------------------------------------------
struct ScaleWork {
    int32_t *exponents = nullptr;  // per sequence 1..NSEQ: biased exponents (start 64)
    int32_t row_min = 1, row_max = 127;
    int32_t col_min = 1, col_max = 127;
    uint32_t *excluded = nullptr;  // bit s%32 of word s/32: sequence left at 64
    int32_t flags = 0;             // SCALING at creation
    ScaleProblemView *prob = nullptr;
    // Scratch of the run (the view's own, or allocated by the run).
    double *seq_work = nullptr;
    int32_t *seq_iwork = nullptr;
    int32_t owns_scratch = 0;
};

inline int scale_nseq(const ScaleProblemView *p) { return p->kscol + p->cols - 1; }
inline bool scale_is_excluded(const ScaleWork *w, int s) { return (w->excluded[s >> 5] >> (s & 31)) & 1u; }
// Calls fn(row, k, l, q) for every term of every row's quadratic matrix, k and l
// being column sequences. Nothing when the view carries no row matrices.
template <class Fn>
void scale_for_each_row_qterm(const ScaleProblemView *p, Fn &&fn) {
    if (!p->row_q) return;
    for (int i = 1; i <= p->rows; ++i) {
        const ScaleQMatrix *q = p->row_q[i];
        if (!q) continue;
        for (int64_t t = 0; t < q->nterms; ++t)
            fn(i, p->kscol + q->col1[t] - 1, p->kscol + q->col2[t] - 1, q->coef[t]);
    }
}

// ---- scale (matrix scaling) -----------------------------------------------------
// Computes exponents by the passes SCALING selects and applies them. The problem
// must be unscaled. 0, or the code of the first failing step (nothing applied).
int scale_apply(ScaleProblemView *prob, int keep_solution);
// 0, or -1 after an allocation failure (nothing left allocated).
int scale_work_create(ScaleProblemView *prob, ScaleWork *out);
void scale_work_free(ScaleWork *w);
void scale_pass_col_max(ScaleWork *w);
void scale_pass_row_max(ScaleWork *w);
void scale_pass_col_geomean(ScaleWork *w);
void scale_pass_row_geomean(ScaleWork *w);
// The column geometric-mean pass, with the objective's quadratic terms when asked.
void scale_pass_col_geomean_terms(ScaleWork *w, bool objective_terms);
// Clamps a biased exponent of a row (is_row) or column to the run's bounds.
int scale_clamp(const ScaleWork *w, bool is_row, int e);

// ---- xscale --------------------------------------------------------------------
int xscale_compute(ScaleWork *w);

// ---- advscale ------------------------------------------------------------------
void advscale_singleton_pass(ScaleWork *w);
int advscale_component_pass(ScaleWork *w);
int advscale_balance_pass(ScaleWork *w);
void advscale_quadratic_pass(ScaleWork *w);

// ---- scaled state ---------------------------------------------------------------
// Multiplies the scaling by `exponents` (biased, per sequence 1..NSEQ) or, with
// null, removes all scaling. 0, or -3 (an invalid exponent: nothing changed).
int scale_apply_exponents(ScaleProblemView *prob, const int32_t *exponents, int keep_solution);
void scale_unscale(ScaleProblemView *prob, int keep_solution);
// Rescales to the bytes of saved status words (rows 1..rows, columns 1..cols).
// 0, -3 (invalid) or -1 (out of memory).
int scale_to_exponents(ScaleProblemView *prob, const uint32_t *saved_rows, const uint32_t *saved_cols);
// Unbiased exponents per row (mrscal[0..rows-1]) and column (mcscal[0..cols-1]),
// either may be null; both null: computed as scale_apply does. Returns the
// problem's error code (0, or 32 after an error message).
int QLVOscale_internal(ScaleProblemView *prob, const int *mrscal, const int *mcscal);
// The operation behind QLVOscale_internal (which passes keep_solution 0).
int scale_rescale(ScaleProblemView *prob, const int *mrscal, const int *mcscal, int keep_solution);
int QLVOgetscale_internal(ScaleProblemView *prob, int *mrscal, int *mcscal);

void scale_choose_objective_factor(ScaleProblemView *prob);
void scale_set_objective_factor(ScaleProblemView *prob, double factor);
// Returns the new dobjbd.
double scale_clear_objective_factor(ScaleProblemView *prob);
void scale_choose_rhs_factor(ScaleProblemView *prob);
void scale_apply_rhs_factor(ScaleProblemView *prob, double factor);
void scale_remove_rhs_factor(ScaleProblemView *prob);

// ---- shared helpers of the scaling modules ---------------------------------------
// Allocation of run memory (zeroed). On failure: the warning "Memory allocation
// failure." located at `module`/`line`, MSG_INSUFFICIENTMEMORY with 0, null.
void *scale_alloc(ScaleProblemView *prob, size_t bytes, const char *module, int line);
void scale_free(void *p);
// Test hook: the n-th allocation from now fails (0: none).
void scale_test_fail_allocation(int n);
// Records an error message on the view's error state.
void scale_note_error(ScaleProblemView *prob, int printed_number);

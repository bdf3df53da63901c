// lufactor_alloc: the LU factorisation record of a simplex basis and its pool.
//
// Every problem owns one LuFactor: one element pool whose front holds the U
// column file (during a factorisation: the row file and the column file of the
// active part) and whose back holds the L etas with the R etas of the updates
// below them, plus the per-row arrays the factorisation, the solves and the
// Forrest-Tomlin updates need. This module owns the record and its storage:
// lu_factor_create/_destroy, lu_storage_alloc/_grow/_free, lu_factor_save/
// _restore and lu_factor_counts. The algorithms that fill the record are in
// lufactor (driver), lumarkowitz (bump), lusolve (FTRAN/BTRAN) and luupdate.
//
// The factorisation works on an LuProblem: a view of exactly the problem
// fields these modules read and write (row and sequence counts, the
// column-wise matrix, the basis header, the status words, the tolerances and
// internal attributes as plain fields, the work vector y, the pivot record
// and the two counters of the deterministic timer). The problem object fills
// the view; tests fill it directly.
//
// Slot and row numbering is 1-based throughout: every array has an unused
// entry 0. Owns: the pool and per-row arrays (probmem, untracked slot 0).
#pragma once
#include <cstdint>
#include <cstring>

#include "qlvo.h"

// Status-word bits the factorisation reads or changes (VarStatus).
constexpr int32_t kLuStatusFree = 0x1;         // KCBFRE free variable
constexpr int32_t kLuStatusBasic = 0x2;        // basic
constexpr int32_t kLuStatusAtUpper = 0x4;      // nonbasic at its upper bound
constexpr int32_t kLuStatusRejected = 0x20;    // rejected candidate
constexpr int32_t kLuStatusAtValue = 0x100;    // nonbasic at its own value
constexpr int32_t kLuStatusHasLower = 0x200;   // KCBHLB finite lower bound
constexpr int32_t kLuStatusHasUpper = 0x400;   // KCBHUB finite upper bound
constexpr int32_t kLuStatusBasisMask = 0x10e;  // the basis status bits

// PRESOLVESTATE bits the factorisation keeps.
constexpr int32_t kLuStateStorage = 0x4000;       // factor storage present
constexpr int32_t kLuStateValid = 0x200;          // valid factorisation
constexpr int32_t kLuStateExtra = 0x80;           // cleared with the storage
constexpr int32_t kLuStateSolutionBits = 0x140000;  // cleared by a factorisation

// Largest pool: slots numbered in 32-bit integers (2^30 - 1).
constexpr int64_t kLuPoolLimit = 1073741823;
// Smallest requested pool (slots) before rounding to a multiple of 16.
constexpr int64_t kLuPoolMinimum = 20;
// Pool sizes are multiples of this many slots.
constexpr int64_t kLuPoolGranule = 16;
// A growth asks for at least this many slots per row.
constexpr int64_t kLuGrowPerRow = 10;
// A count of the dual's factor counts above this resets them all to 1.
constexpr int32_t kLuCountCeiling = 10000000;

// Two operation counters: reads (timer counter 0) and writes (counter 1).
struct LuWork {
    uint64_t read = 0;
    uint64_t write = 0;
};

struct LuFactor;

// The problem fields the LU modules read and write. All arrays are 1-based.
struct LuProblem {
    void *msg_object = nullptr;  // object messages are raised on (null: global)

    // Dimensions: rows (nrow = ROWS), first column sequence, last sequence.
    int32_t nrow = 0;
    int32_t kscol = 0;
    int32_t nseq = 0;

    // Column-wise matrix by sequence (kscol..nseq): entries col_start[j] ..
    // col_start[j] + col_count[j] - 1 of row_index (1-based rows) and value.
    const int64_t *col_start = nullptr;
    const int32_t *col_count = nullptr;
    const int32_t *row_index = nullptr;
    const double *value = nullptr;

    int32_t *basis_header = nullptr;  // sequence basic in each position (1..nrow)
    int32_t *mckey = nullptr;         // status words by sequence (1..nseq)
    double *nonbasic_values = nullptr;  // values of nonbasic variables at a value (optional)
    double *dual_weights = nullptr;   // per position, moved with the basis (optional)
    double *seq_values = nullptr;     // per sequence parking of dual_weights (optional)
    int32_t *factor_counts = nullptr;  // per row counts for pricing (optional)
    // Right-hand side of the stability check (b - N x_N per row, optional:
    // all ones when absent) and its per-row scratch (optional, else allocated).
    const double *check_rhs = nullptr;

    // The work vector y with its index list (mspare), count and mode.
    double *y = nullptr;
    int32_t *mspare = nullptr;
    int32_t nspare = 0;
    int32_t istaty = 3;

    // Controls.
    double etatol = 1e-12;       // ETATOL drop tolerance
    double ztolft = 1e-9;        // ZTOLFT update agreement tolerance
    double ztolmx = 1e-10;       // ZTOLMX growth tolerance
    int32_t invertmin = 3;       // INVERTMIN
    int32_t ifmsg = 0;           // IFMSG message level
    int32_t stability_check = 0;  // INVERT_STABILITY_CHECK
    int64_t m_e = 0;             // M_E requested pool size in slots

    // Internal attributes.
    double dtolri = 0.01;        // Markowitz threshold
    int32_t nbsfil = 1;          // pool size multiplier
    int32_t ipminv = 0;          // factorisation mode
    int32_t indual = 0;          // dual simplex active
    int32_t ifinvt = 0;
    int32_t itsinv = 0;          // iterations since the factorisation
    int32_t ltsinv = 0;
    int32_t nsing = 0;           // columns replaced by slacks
    int32_t nbscol = 0;          // structural columns in the basis
    int32_t ifstab = 0;
    int32_t ifsndj = 0;          // rejected-candidate count
    int32_t ifsse = 0;
    int32_t pricing_counts = 0;  // 1: updates keep factor_counts (pricing strategy rule)
    int32_t presolvestate = 0;   // PRESOLVESTATE
    int32_t error_code = 0;      // the problem's error record
    int64_t simplexiter = 0;     // SIMPLEXITER

    // Pivot record.
    int32_t irowp = 0;           // leaving basis position
    double dalpha = 0.0;         // pivot element of the transformed column
    int32_t inverr = 0;          // set when the last update was imprecise
    double dplinf = 1e20;

    // Deterministic timer: counter 0 (reads) and counter 1 (writes).
    uint64_t detimer[2] = {0, 0};

    LuFactor *factor = nullptr;
};

// The factorisation record (see the module comment).
struct LuFactor {
    // Element pool, slots 1..capacity.
    double *pool_value = nullptr;
    int32_t *pool_ia = nullptr;
    int32_t *pool_ib = nullptr;
    int32_t *pool_aux = nullptr;  // one block of 2 * (capacity + 1) i32
    int32_t *pool_aux_a = nullptr;  // first half of pool_aux
    int32_t *pool_aux_b = nullptr;  // second half of pool_aux

    // Per-row / per-position arrays (nrow + 1 entries).
    int32_t *row_start = nullptr, *row_count = nullptr;
    double *row_max = nullptr;
    int32_t *row_max_col = nullptr;
    int32_t *col_start = nullptr, *col_count = nullptr;
    double *col_max = nullptr;
    int32_t *col_max_row = nullptr;
    int32_t *row_bucket_head = nullptr, *row_bucket_next = nullptr, *row_link = nullptr;
    int32_t *col_bucket_head = nullptr, *col_bucket_next = nullptr, *col_link = nullptr;
    int32_t *pivot_row_map = nullptr;
    int32_t *l_row_head = nullptr;
    int32_t *u_row_head = nullptr, *u_row_tail = nullptr;
    int32_t *r_row_head = nullptr, *r_pivot_head = nullptr;
    double *check_vector = nullptr;
    int32_t *seq_scratch = nullptr;  // nseq + 1 entries, zero between calls

    int32_t alloc_rows = 0;  // rows the per-row arrays were sized for
    int32_t alloc_seqs = 0;  // sequences seq_scratch was sized for

    // Scalars.
    uint64_t work_read = 0, work_write = 0;
    int32_t capacity = 0;
    int32_t row_end = 0, col_end = 0;
    int32_t n_diag_etas = 0, n_l_etas = 0;
    int32_t back_size = 0;
    int32_t n_u_cols = 0;
    int32_t u_end = 0, u_last = 0;
    int32_t n_r_etas = 0;
    int32_t l_back_size = 0;
    double markowitz_u = 0.01;
    double col_tol = 0.001;
    uint64_t best_merit = 0;
    int32_t n_pivots = 0;
    int32_t pivot_row = 0, pivot_col = 0;
    double pivot_inv = 0.0;
    int32_t pending_col_entries = 0;
    double upd_max = 0.0;
    int32_t upd_max_col = 0;
    int32_t dense_search = 0;
    int32_t min_row_count = 0;
    uint64_t merit_sum = 0, fill_sum = 0;
    int32_t factor_size = 0, r_eta_entries = 0;
};

// A saved basis with its valid factorisation (lu_factor_save/_restore).
struct SavedFactor {
    double *dual_weights = nullptr, *u_value = nullptr, *back_value = nullptr;
    int32_t *basis_header = nullptr, *mckey = nullptr;
    int32_t *u_ia = nullptr, *u_ib = nullptr, *u_aux = nullptr;
    int32_t *back_ia = nullptr, *back_ib = nullptr, *back_aux = nullptr;
    int32_t *u_row_tail = nullptr, *u_row_head = nullptr;
    int32_t *l_row_head = nullptr, *r_row_head = nullptr, *r_pivot_head = nullptr;
    int32_t nrow = 0, nseq = 0, capacity = 0, n_u_cols = 0, u_end = 0, u_last = 0;
    int32_t n_l_etas = 0, n_diag_etas = 0, back_size = 0, n_r_etas = 0, l_back_size = 0;
    int32_t itsinv = 0, indual = 0;
};

// ---- the two i32 halves of a slot's 8 bytes ---------------------------------
inline int32_t lu_lo(const double *v, int32_t s) {
    int32_t h[2];
    std::memcpy(h, &v[s], sizeof h);
    return h[0];
}
inline int32_t lu_hi(const double *v, int32_t s) {
    int32_t h[2];
    std::memcpy(h, &v[s], sizeof h);
    return h[1];
}
inline void lu_set_lo(double *v, int32_t s, int32_t x) {
    int32_t h[2];
    std::memcpy(h, &v[s], sizeof h);
    h[0] = x;
    std::memcpy(&v[s], h, sizeof h);
}
inline void lu_set_hi(double *v, int32_t s, int32_t x) {
    int32_t h[2];
    std::memcpy(h, &v[s], sizeof h);
    h[1] = x;
    std::memcpy(&v[s], h, sizeof h);
}

// Adds a work pair to the problem's deterministic timer (each when nonzero).
inline void lu_charge(LuProblem *prob, uint64_t reads, uint64_t writes) {
    if (reads) prob->detimer[0] += reads;
    if (writes) prob->detimer[1] += writes;
}

// Frees any record, allocates a zeroed one into *factor. 0 or -1.
int lu_factor_create(LuProblem *prob, LuFactor **factor);
// Frees every array and the record; nulls *factor.
void lu_factor_destroy(LuProblem *prob, LuFactor **factor);
// Allocates the pool (from M_E) and the per-row arrays. 0 or -1 (message 909
// "Number of elements ... factorization" over the limit, or out of memory).
int lu_storage_alloc(LuProblem *prob, LuFactor *f);
// Frees all arrays; capacity 0; clears the storage and valid bits.
void lu_storage_free(LuProblem *prob, LuFactor *f);
// Grows the pool to at least `requested` slots during a factorisation. 0 or -1.
int lu_storage_grow(LuProblem *prob, LuFactor *f, int64_t requested);
// Saves the basis with its valid factorisation: status 1 none valid (nothing
// saved), 2 out of memory (-1), 0 saved.
int lu_factor_save(LuProblem *prob, LuFactor *f, SavedFactor *saved, int *status);
// Restores what lu_factor_save kept (see the module comment of the driver).
int lu_factor_restore(LuProblem *prob, LuFactor *f, SavedFactor *saved, int *status);
// Frees the arrays of a saved record.
void lu_saved_free(LuProblem *prob, SavedFactor *saved);
// Fills prob->factor_counts from the factor.
void lu_factor_counts(LuProblem *prob, LuFactor *f);
// The problem's own factorisation object (lufactor_prob.cpp): 0 or 1.
int LuFactor_Create(QLVOprob prob, LuFactor **out);
void LuFactor_Free(QLVOprob prob, LuFactor **lu);

// boundtighten: domain propagation on row activity bounds. A BoundTightenState
// holds a private copy of the column bounds, the minimum and maximum activity
// of every row under them (finite part plus a count of infinite
// contributions), flag bytes for columns and rows, row covers (knapsacks and
// cliques over some of a row's entries) and the queues that drive propagation.
// From these it derives tighter column bounds, proves infeasibility, finds
// rows whose sides are implied and tightens coefficients.
//
// Entry points, by unit:
//   boundtighten.cpp          state lifecycle: init, alloc, copy, release, flag refreshes
//   boundtighten_activity.cpp row activity bounds, full and stale refreshes
//   boundtighten_change.cpp   bound changes, rounding, binary fixings, committed lower bounds
//   boundtighten_propagate.cpp propagation, row tightening, the bound-change log, run_once
//   boundtighten_runs.cpp     propagation runs for branching, nodes and presolve
//   boundtighten_probe.cpp    probing and row tightening into caller arrays
//   boundtighten_reduce.cpp   redundant rows, matrix reduction and restore
//   boundtighten_covers.cpp   row covers: activity, building, propagation through them
//   boundtighten_coef.cpp     coefficient tightening
//   boundtighten_diag.cpp     state check, rollback, save and restore, clique covers
//   densebasis.cpp            the small dense bounded simplex of the state's two slots
// Callers: presolve, node management, probing, branching, heuristics.
// Ownership: the caller owns the record; arrays initialisation allocated are
// the state's and release frees them; data references are never freed.
// Threads: a state belongs to the thread of its problem and is never locked.
#pragma once
#include <cstdint>

#include "ds/indexsets.h"
#include "qlvo.h"

// Column flags (mcinfo).
constexpr uint8_t kBtHasLb = 0x01;       // finite lower bound
constexpr uint8_t kBtHasUb = 0x02;       // finite upper bound
constexpr uint8_t kBtFixed = 0x04;       // both finite and equal
constexpr uint8_t kBtIgnored = 0x08;     // takes no part (a removed column carries 0x0F)
constexpr uint8_t kBtNoLower = 0x10;     // lower bound never raised
constexpr uint8_t kBtNoUpper = 0x20;     // upper bound never lowered
constexpr uint8_t kBtStopCol = 0x40;     // a change ends the propagation
constexpr uint8_t kBtNoTighten = kBtNoLower | kBtNoUpper;
// Row flags (mrinfo); kBtHasLb: activity <= rhs; kBtHasUb: activity >= rhs - drub.
constexpr uint8_t kBtPresolveMark = 0x10;  // tested for infeasibility only
constexpr uint8_t kBtPartner = 0x20;       // partner row of a cover
constexpr uint8_t kBtBinUniform = 0x40;    // binary columns, equal |coefficients|
constexpr uint8_t kBtValid = 0x80;         // activity fields up to date
constexpr uint8_t kBtSides = kBtHasLb | kBtHasUb;

// Cover flags.
constexpr int32_t kCoverEquality = 1;
constexpr int32_t kCoverClique = 4;
constexpr int32_t kCoverInactive = 8;

// Log reason kinds.
constexpr uint8_t kBndChgNone = 0, kBndChgRow = 1, kBndChgCut = 2;

struct CallGraph;
struct DenseBasis;

// Walks of an index queue from head to tail without consuming it, and its range.
inline bool bt_queue_in_range(const zq_IndexQueue *q, int i) { return i >= q->lo && i <= q->lo + q->size - 2; }
inline int bt_queue_at(const zq_IndexQueue *q, int slot) { return q->ring[slot] + q->lo; }
inline int bt_queue_next(const zq_IndexQueue *q, int slot) { return slot + 1 == q->size ? 0 : slot + 1; }

// One logged bound change: key low 32 bits the signed 1-based column number
// (negative: lower bound), high 32 bits the reason.
struct zq_node_bndchg_s {
    int64_t key;
    uint8_t kind;
    double oldbound;
    double newbound;
};

// Growable log of the bound changes one propagation makes (caller-owned).
struct BoundChangeLog {
    int32_t count = 0;
    int32_t capacity = 0;
    zq_node_bndchg_s *entries = nullptr;
    int32_t error = 0;  // -1 after a failed growth
    QLVOprob prob = nullptr;
};
void boundtighten_log_free(BoundChangeLog *log);
inline int32_t bndchg_column(const zq_node_bndchg_s &e) { return static_cast<int32_t>(static_cast<uint32_t>(e.key)); }
inline int32_t bndchg_reason(const zq_node_bndchg_s &e) { return static_cast<int32_t>(e.key >> 32); }

// A group of entries of a row bounded jointly by a knapsack or a clique.
struct RowCover {
    int32_t flags;     // kCoverEquality, kCoverClique, kCoverInactive
    int32_t row;       // covered row
    int32_t partner;   // row the knapsack was taken from (0: none)
    int64_t start;     // first entry in mrcol/drval
    int64_t wstart;    // first weight in dcoverw
    int32_t nneg;      // leading entries with a negative key
    int32_t len;       // entries
    double capacity;   // knapsack right-hand side
};

// Fields of the MIP search state that bound tightening reads, filled by the
// search when it runs (all optional).
struct BoundTightenSearchView {
    const double *colstep = nullptr;  // grid spacing per column position (from 1), 0: none
    int32_t nodematrix = 0;           // the matrix carries node-specific changes
};
// The view of a problem's search (a zero view when no search is set up).
BoundTightenSearchView boundtighten_search_view(QLVOprob p);

// What presolve lends a state in presolve mode and hands to the presolve pass.
struct BoundTightenPresolveLink {
    QLVOprob prob = nullptr;
    const uint8_t *rowmarks = nullptr;     // per row: 4 ignored, 8 presolve mark
    const uint8_t *rowmarks2 = nullptr;    // per row: 4 activity supplied
    int32_t *rowinfo = nullptr;            // per row RowInfo word, or null
    double lowerlimit = -1e20;             // bounds below are clamped
    double upperlimit = 1e20;              // bounds above are clamped
    uint8_t *seqflags = nullptr;           // per sequence: 1 lower changed, 2 upper changed, 4 activity current
    int32_t options = 0;                   // 0x200: integrality off
    int32_t infeaswitness = 0;             // row that proved infeasibility
    int64_t roundgain = 0;                 // bounds strengthened by rounding
    int32_t log = 0;                       // print the pass's message
};

struct BoundTightenState {
    // 1-6: bounds, activities, flags (columns indexed kcfirst..kclast, rows 1..nrowmax).
    double *dclb = nullptr, *dcub = nullptr;
    double *drmaxact = nullptr, *drminact = nullptr;
    int32_t *nrmaxinf = nullptr, *nrmininf = nullptr;
    double *drmaxgap = nullptr;
    uint8_t *mcinfo = nullptr;
    uint8_t *mrinfo = nullptr;
    // 7: row covers.
    int32_t ncovers = 0, ncovermax = 0, ncoverrows = 0;
    int32_t *mrcoverstart = nullptr, *mrcovercount = nullptr, *mrfreelen = nullptr;
    RowCover *covers = nullptr;  // 1-based
    double *dcoverw = nullptr;   // 1-based
    int64_t ncoverw = 0, ncoverwmax = 0;
    double *dcoveract = nullptr;  // per cover c: [3c] maximum, [3c+1] minimum, [3c+2] swing
    int64_t *mccoverstart = nullptr;
    int32_t *mccover = nullptr;  // 1-based
    zq_IndexQueue *coverqueue = nullptr;
    zq_IndexQueue *coverrowqueue = nullptr;
    int32_t ncoverlenmax = 0;
    double *dcoverwork = nullptr;
    int32_t *kcoverwork = nullptr;
    DenseBasis *densebasis[2] = {nullptr, nullptr};
    // 8: dimensions.
    int32_t nrows = 0, kcfirst = 0, kclast = 0, kcshift = 0, nrowmax = 0;
    // 9: data references (not owned).
    double *drlb = nullptr, *drub = nullptr;
    int64_t *mcstart = nullptr;
    int32_t *mclen = nullptr, *mcrow = nullptr;
    double *dcval = nullptr;
    int32_t *mcrowpos = nullptr;
    int64_t *mrstart = nullptr;
    int32_t *mrlen = nullptr, *mrcol = nullptr;
    double *drval = nullptr;
    int32_t *mrcolpos = nullptr;
    double *drrhs = nullptr;
    // 10, 11, 20: indicator rows and quadratic rows (none handled yet).
    int32_t nind = 0, nindmax = 0;
    int32_t kqfirst = 1, kqlast = 0;
    int32_t ifindicators = 0, ifindactvalid = 0;
    // 12-14: tolerances, limits, switches.
    double drangetol = 0, dmintighten = 0, dcoeftol = 0;
    int32_t nmaxchanges = 0, nmaxpasses = 0, nmaxrowvisits = 0;
    int32_t ifmarkchanged = 0, ifskipsingleinf = 0, ifstoponinfeas = 0;
    double dcoverpartnertol = 0;
    int32_t icoverthreshmode = 0, ifcoverall = 0;
    double dcoverthresh = 0;
    int32_t ncoverpercol = 0;
    double dminimplied = 0, dmaximplied = 0, dinfup = 0, dinflo = 0;
    // 15: status.
    int32_t ifactvalid = 0, iffeasible = 0, kinfeasrow = 0, kinfeasind = 0, kstopcol = 0;
    int32_t ifpresolve = 0;
    BoundTightenPresolveLink *presolvelink = nullptr;
    int32_t ifmip = 0;
    // 16: statistics of the last run.
    int32_t npasses = 0;
    int64_t nchanges = 0, nrowvisits = 0, nwork = 0, nroundgain = 0;
    int64_t ncoefchanged = 0, ncoefzeroed = 0;
    // 17-18.
    QLVOprob prob = nullptr;
    int32_t ifinit = 0;
    zq_IndexQueue *rowqueue = nullptr;
    zq_IndexQueue *rowset = nullptr;
    zq_IndexQueue *implqueue = nullptr;
    // 19: the caller's inputs, restored by release.
    struct Saved {
        double *dclb, *dcub, *drmaxact, *drminact, *drmaxgap;
        int32_t *nrmaxinf, *nrmininf;
        uint8_t *mcinfo, *mrinfo;
        int32_t nrows, kcfirst, kclast, kcshift, nrowmax, nindmax;
        double *drlb, *drub, *dcval, *drval, *drrhs;
        int64_t *mcstart, *mrstart;
        int32_t *mclen, *mcrow, *mcrowpos, *mrlen, *mrcol, *mrcolpos;
    } saved = {};
};

// ---- state lifecycle ------------------------------------------------------------
int boundtighten_init(QLVOprob p, BoundTightenState *s);
int boundtighten_alloc(QLVOprob p, BoundTightenState *s);
void boundtighten_release(BoundTightenState *s);
int boundtighten_copy(QLVOprob p, BoundTightenState *dst, const BoundTightenState *src);
void boundtighten_refresh_column_flags(BoundTightenState *s);
void boundtighten_refresh_row_flags(BoundTightenState *s);
void boundtighten_refresh_row_range(BoundTightenState *s, int first, int last);
void boundtighten_mark_binary_uniform_rows(QLVOprob p, int32_t *rowinfo);
void boundtighten_flag_binary_uniform_rows(BoundTightenState *s);

// ---- activities -------------------------------------------------------------------
void boundtighten_row_activity(BoundTightenState *s, int row, int recomputeQuad);
void boundtighten_refresh_activities(BoundTightenState *s, int all);
void boundtighten_refresh_covers(BoundTightenState *s);
void boundtighten_row_activity_with_bounds(BoundTightenState *s, int row, const double *lb, const double *ub,
                                           double *minact, double *maxact, int32_t *mininf, int32_t *maxinf,
                                           int *feasible);
// The problem's two temporary bound arrays by sequence (the simplex work
// record's, bound to the loaded problem on first use); 0 or -1.
int boundtighten_temporary_bounds(QLVOprob p, double **lb, double **ub);
// Brings nrows up to ROWS when the state works on the problem's arrays; 0, or
// -3 when the problem outgrew the state's capacity.
int boundtighten_sync_rows(BoundTightenState *s);

// ---- bound changes and rounding ---------------------------------------------------
void boundtighten_change_bound(BoundTightenState *s, int col, double v, int upper, zq_IndexQueue *changed);
int boundtighten_round_upper(QLVOprob p, int seq, double *v);
int boundtighten_round_lower(QLVOprob p, int seq, double *v);
void boundtighten_queue_push(zq_IndexQueue *q, int index);
void boundtighten_fix_binary(BoundTightenState *s, int col, double v, int upper, zq_IndexQueue *touched);
int boundtighten_commit_lower_bound(BoundTightenState *s, int col, double *v, int reason, BoundChangeLog *log,
                                    zq_IndexQueue *changed, int *applied);

// ---- propagation ------------------------------------------------------------------
int boundtighten_propagate(BoundTightenState *s, zq_IndexQueue *seed, BoundChangeLog *log, zq_IndexQueue *out,
                           zq_IndexQueue *impl);
int boundtighten_run_once(QLVOprob p, int *infeasible);
int boundtighten_tighten_row(BoundTightenState *s, int row, int64_t first, int64_t last, double L, double U,
                             double *maxact, int32_t *infmax, double *minact, int32_t *infmin, double *swing,
                             BoundChangeLog *log, zq_IndexQueue *changed);
int boundtighten_log_append(BoundChangeLog *log, int64_t key, uint8_t kind, double oldb, double newb);
// The (key, kind) of a change of column col derived from row reason (signed).
void boundtighten_log_reason(const BoundTightenState *s, int reason, int64_t *high, uint8_t *kind);

// ---- runs for branching, nodes and presolve -----------------------------------------
int boundtighten_branch_implications(QLVOprob p, double *lb, double *ub, double fraction, int32_t *list,
                                     int32_t *length, int32_t capacity, int *infeasible);
// Node propagation, capped by workLimit matrix entries touched (<= 0: the
// default cap kNodePropagateWorkPerElement x ELEMS); *work receives the entries touched.
void boundtighten_node_propagate(QLVOprob p, double *lb, double *ub, double fraction, int enable,
                                 zq_IndexQueue *rows, zq_IndexQueue *cols, int *infeasible, int64_t workLimit,
                                 int64_t *work);
void boundtighten_node_set_bound(QLVOprob p, double *lb, double *ub, int col, double v, int upper,
                                 zq_IndexQueue *rows, zq_IndexQueue *cols, int *infeasible);
struct BoundTightenArrays {
    double *clb, *cub, *rmaxact, *rminact;
    int32_t *nrmaxinf, *nrmininf;
};
void boundtighten_presolve_pass(BoundTightenPresolveLink *link, BoundTightenArrays *arrays, int32_t *lbreason,
                                int32_t *ubreason, int *status);

// ---- probing ------------------------------------------------------------------------
int boundtighten_probe_bound(BoundTightenState *s, int col, double v, int upper, int maxlen, double *rlb,
                             double *rub, zq_IndexQueue *result, int *feasible);
int boundtighten_probe(BoundTightenState *s, zq_IndexQueue *items, int maxlen, double *rlb, double *rub,
                       zq_IndexQueue *result, int *feasible);
void boundtighten_tighten_row_into(BoundTightenState *s, double *rlb, double *rub, int64_t first, int64_t last,
                                   double L, double U, zq_IndexQueue *result);

// ---- redundant rows and matrix reduction ---------------------------------------------
void boundtighten_mark_redundant_rows(BoundTightenState *s, int keepBasis, zq_IndexQueue *rows,
                                      zq_IndexQueue *outRows, zq_IndexQueue *outCols);
int boundtighten_reduce_matrix(BoundTightenState *s, int keepBasis, int fixedOnly);
void boundtighten_store_matrix(BoundTightenState *s, const int32_t *rowCounts, const int32_t *colCounts,
                               const double *rhs);
void boundtighten_merge_sorted_vectors(QLVOprob p, int first, int last, int buflen, const int64_t *starts,
                                       int32_t *counts, const int32_t *savedCounts, int32_t *index, double *value);

// ---- covers -----------------------------------------------------------------------
void boundtighten_cover_activity(BoundTightenState *s, int cover, const double *lb, const double *ub,
                                 int32_t *feasible, double *maxact, double *minact, double *swing);
double boundtighten_cover_gap(BoundTightenState *s, int cover, const double *lb, const double *ub, double act,
                              double used, int partial, double amount, int dir);
void boundtighten_sort_row_entries(BoundTightenState *s, int cover);
// Entry k of a cover: state column, row coefficient and weight.
struct BtCoverEntry {
    int j;
    double a, w;
};
inline BtCoverEntry bt_cover_entry(const BoundTightenState *s, const RowCover &c, int k) {
    return {s->mrcol[c.start + k] - s->kcshift, s->drval[c.start + k], s->dcoverw[c.wstart + k]};
}
// A clique cover at its home point under bounds lb, ub: capacity used, the
// activity there, and the first and last free entries (-1 when none).
struct BtCliqueHome {
    double used = 0, base = 0;
    int first = -1, last = -1;
};
BtCliqueHome boundtighten_clique_home(const BoundTightenState *s, const RowCover &c, const double *lb,
                                      const double *ub);
int boundtighten_strengthen_rows(BoundTightenState *s, int gubonly);
int boundtighten_reset_covers(BoundTightenState *s, int n);
int boundtighten_grow_covers(BoundTightenState *s, int64_t covers, int64_t weights);
int boundtighten_finish_covers(BoundTightenState *s);
void boundtighten_clear_row_list(BoundTightenState *s);
void boundtighten_propagate_term(BoundTightenState *s, int cover, double *lb, double *ub, double L, double U,
                                 int apply, zq_IndexQueue *changed, zq_IndexQueue *result);

// A clique table: row r's cliques are [rowstart[r], rowstart[r+1]) (rows
// 1..nrows), clique q's members [cliquestart[q], cliquestart[q+1]); a member is
// a signed 1-based column number (column kcfirst - 1 + |member|; negative: the
// complemented literal 1 - x).
struct BoundTightenCliqueTable {
    int32_t nrows = 0, ncliques = 0;
    int64_t nmembers = 0;
    const int32_t *rowstart = nullptr;
    const int64_t *cliquestart = nullptr;
    const int32_t *members = nullptr;
};
int boundtighten_covers_from_cliques(QLVOprob p, BoundTightenState *s, const BoundTightenCliqueTable *table);

// ---- coefficient tightening ------------------------------------------------------------
typedef int (*BoundTightenCoefVeto)(void *data, int row, int col, int64_t rowpos, int64_t colpos, double oldv,
                                    double newv);
int boundtighten_coef_tighten(BoundTightenState *s, zq_IndexQueue *rows, BoundTightenCoefVeto veto, void *data,
                              zq_IndexQueue *changedRows, zq_IndexQueue *changedCols);
int boundtighten_coef_tighten_entries(BoundTightenState *s, int row, int64_t first, int64_t last, double capacity,
                                      int sign, BoundTightenCoefVeto veto, void *data, double *rhschange,
                                      zq_IndexQueue *changedRows, zq_IndexQueue *changedCols);
int boundtighten_update_row_coef(BoundTightenState *s, int row, int col, double newv, double oldv);
void boundtighten_flip_binary(BoundTightenState *s, int col, zq_IndexQueue *changedRows);

// ---- diagnostics, rollback, save and restore --------------------------------------------
int boundtighten_check_state(BoundTightenState *s);
void boundtighten_restore_from(BoundTightenState *s, const BoundTightenState *saved, zq_IndexQueue *rows,
                               zq_IndexQueue *cols);
int boundtighten_write_state(const BoundTightenState *s, int channel);
int boundtighten_read_state(QLVOprob p, BoundTightenState *s, int channel);

// ---- helpers shared by the units ------------------------------------------------------
// Kind bits of column col's status word (through kcshift).
int32_t boundtighten_col_status(const BoundTightenState *s, int col);
// A column of any discrete kind in MIP mode.
bool boundtighten_col_discrete(const BoundTightenState *s, int col);
// Semi-continuous lower bound and partial-integer limit of the column at a sequence index.
double boundtighten_semi_bound(QLVOprob p, int seq);
double boundtighten_partial_limit(QLVOprob p, int seq);
// Swing of a column with finite bounds: reduced range.
double boundtighten_reduced_range(const BoundTightenState *s, int col, double lb, double ub);
// Whether the state uses any of the problem's own arrays.
bool boundtighten_shares_problem(const BoundTightenState *s);
// Reports "Memory allocation failure." and message 14; returns -1.
int boundtighten_out_of_memory(QLVOprob p, const char *file, int line);

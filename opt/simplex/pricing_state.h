// pricing_state: the per-problem work record of the primal pricing, the
// outputs of the primal ratio test, LP polish counters and the fields the
// quadratic simplex and the KKT dual simplex keep beside them.
//
// One PricingState lives in every problem's simplex work record
// (simplex_work(p)->ps, simplex_work.h); it is created zeroed with that record.
// Array members are 1-based and allocated through probmem (untracked slot 0)
// by the primal driver or the pricing switch, which also release them.
// Sequences: row slacks 1..nrow, columns kscol..nseq.
#pragma once
#include <cstdint>

struct PricingState {
    int32_t pivot_count;             // basis changes since the last iteration-state reset
    double *price_scale;             // per sequence: divisor of each candidate's pricing ratio
    int32_t long_run;                // 1 after 3 x (nrow + nseq - kscol) pivots in this run
    uint32_t weight_flags;           // 0x1: devex reference weights at their reset value
    int32_t se_unit_start;           // 1: steepest edge resets its weights to 1
    int32_t se_error_count;          // steepest-edge error counter
    int32_t se_update_pending;       // 1 between preparation and application of an SE update
    double *se_update_vector;        // per row: transformed entering column, then its BTRAN
    int32_t *se_update_index;
    int32_t se_update_count;
    int32_t se_update_mode;
    double *se_row_vector;           // per row: row r of the basis inverse
    int32_t *se_row_index;
    int32_t se_row_count;
    int32_t se_row_mode;
    int32_t pivot_row_ready;         // 1: pivot_row holds the last pivot row
    double *pivot_row;               // per sequence: pivot row / pivot element, sign-adjusted
    int32_t *pivot_row_index;        // per sequence: listed nonzeros of pivot_row
    int32_t pivot_row_count;
    int32_t *se_known;               // per sequence: 1 when the SE weight is maintained
    double *se_column_vector;        // per row: scratch for the exact weight of one column
    int32_t *se_column_index;
    int32_t se_column_count;
    int32_t se_column_mode;
    double se_weight_cap;            // cap of an SE weight inside the pricing ratio (1e10)
    int32_t devex_start_iteration;   // SIMPLEXITER when devex was last selected
    int32_t devex_fail_count;        // devex reference-weight failures since then
    int32_t list_count;              // entries of the candidate list
    int32_t best_pos;                // list position of the best candidate
    double dj_threshold;             // reduced-cost threshold of list and partial pricing
    int32_t current_section;         // section partial pricing scans next, 1..section_count
    int32_t section_count;           // sections of partial pricing, at least 1
    int32_t target_size;             // columns per section and list target size, 2..4999
    int32_t list_capacity;           // last sequence covered by partial pricing
    int32_t strategy;                // -2 not chosen, 0 devex, 1 partial, 2 list, 3 steepest edge
    double row_touch_ratio;          // running share of list entries in touched rows (99:1)
    double avg_column_count;         // running nonzeros of the transformed entering column
    double section_ratio;            // running share of sections a partial scan visited
    double list_loss_ratio;          // running share of list entries lost per iteration
    double work_factor;              // factor of the strategy review's factor-size test
    int32_t touched_start;           // list pricing bookkeeping
    int32_t touched_end;
    int32_t heap_mode;               // 1: the candidate list is kept as a heap
    int32_t heap_size;               // entries of that heap
    double avg_candidates;           // running averages of the list/partial cost model
    double avg_touched;
    double list_cost_factor;         // exp of the mean log row count of the row-wise copy
    double partial_cost;             // running cost estimate of partial pricing
    int64_t nonbasic_column_entries; // matrix entries in nonbasic columns
    int32_t examined;                // candidates examined by the last list or partial pass
    double list_cost;                // running cost estimate of list pricing
    int32_t use_price_scale;         // 1: price_scale of columns depends on their length
    int32_t stall_count;             // checks without progress
    double best_suminf;              // best sum of infeasibilities seen
    double best_objective;           // best objective seen
    int32_t qp_counter;              // counter of the quadratic simplex, zeroed per primal run
    double *qp_gradient;             // per sequence: gradient of the quadratic objective
    int32_t qp_method;               // 0/1 primal, 2/3/17 quadratic primal, else KKT dual
    int32_t qp_flags;                // flag word of the quadratic simplex
    double step_limit;               // output of the primal ratio test
    double pivot_tolerance;          // output of the primal ratio test
    int32_t reject_pause;            // countdown of simplex_release_rejected; -1 holds
    int32_t polish_budget;           // polish candidates still allowed
    int32_t polish_option;           // option word of the polish run (stored only)
    int32_t polish_improving;        // accepted polish pivots, cumulative
    int32_t polish_rejected;         // rejected polish pivots, cumulative
    // Fields of the KKT dual simplex.
    int32_t *kkt_partner;            // per sequence: complementary sequence
    int32_t *kkt_kind;               // per sequence: kind code (low byte)
    int32_t *mpivi;                  // per sequence: basis position of a basic sequence, else 0
    int32_t kkt_kind_count;          // leading sequences whose kinds are rescanned after a restore
    int32_t kkt_column_count;        // columns rescanned for ranged columns after a restore
    int32_t pending_driving_var;     // driving variable carried into the next step
    int32_t pending_entering_var;    // entering variable for that step
    int32_t driving_row;             // basis position of the driving variable; -1 relocate
    int32_t driving_var;             // driving variable of the last pricing
    int32_t sequence_length;         // steps taken in the current sequence
    int32_t *pivot_history;          // entering / leaving pairs of the current sequence
    double pivot_scale;              // factor on the largest pivot magnitude (KKT ratio test)
    int32_t free_fixup;              // 1 when a free entering direction was fixed
    void *checkpoint;                // saved-basis record of the KKT simplex
    int32_t unroll_mark;             // step counts shared with the unroll
    int32_t call_steps;
    int32_t driving_target;          // 0 lower, 1 upper
    int32_t unroll_iterations;       // pivots of this run
    int32_t unroll_count;            // unrolled sequences of this run
    int32_t estimate_count;          // single-pivot estimates that succeeded
    int32_t estimate_fail_count;     // and that failed
    int32_t singular_count;          // singular factorisations
    int32_t failure_count;           // KKT dual failures
    int32_t logic_count;             // rejected driving pivots
};

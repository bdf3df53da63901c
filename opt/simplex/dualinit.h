// dualinit: the dual simplex's common record `dualcm` (DualCommon) and its
// sparse vectors (DualVector).
//
// dual_setup makes the record ready at the start of every dual run (arrays
// sized for the problem, serial mode: the parallel dual's fields stay at
// their idle values); dual_free releases it with the problem's simplex
// record. The dual_vector_* operations are shared by the serial iteration
// and the update kernels. Owns: the record and its vectors (std::vector).
#pragma once
#include <cstdint>
#include <vector>

#include "qlvo.h"
#include "simplex/lufactor_alloc.h"
#include "util/generics_utils.h"

// etaState of a DualVector.
constexpr int32_t kEtaNone = 4;
constexpr int32_t kEtaCaptured = 5;
constexpr int32_t kEtaWanted = 6;

// Sparse vector of the dual: 1-based values by row with an index list.
struct DualVector {
    double *val = nullptr;
    int32_t *idx = nullptr;
    int32_t nnz = 0;   // listed entries
    int32_t mode = 3;  // 1 dense, 2 indexed, 3 all zero
    LuWork work;       // work counted by the transformations, charged later
    int32_t denseOut = 0;  // 1 when the last transformation fell back to dense
    // Capture of the partial transform between the factor's two stages (the
    // spike of a column, the row transformation of a row): etaVal at the
    // rows listed in etaIdx (etaNnz of them); etaState 4 nothing captured,
    // 5 captured, 6 capture at the next transformation.
    double *etaVal = nullptr;
    int32_t *etaIdx = nullptr;
    int32_t *mark = nullptr;  // per-row marks of the sparse stages, zero between calls
    int32_t etaNnz = 0;
    int32_t etaState = 4;
    std::vector<double> val_store, eta_val_store;
    std::vector<int32_t> idx_store, eta_idx_store, mark_store;
};

// One candidate of the ratio test.
struct DualCandidateEntry {
    double ratio;      // sign-normalised reduced cost / |alpha|
    double harris;     // the same with the optimality tolerance added
    double abs_alpha;  // |alpha|
    double slope;      // |alpha| x range: the slope change when it is passed
    int32_t col;       // sequence
};

// The dual's common record.
struct DualCommon {
    int32_t setupDone = 0;
    int32_t rowCap = 0;
    int32_t seqCap = 0;
    int32_t nPerturb = 0;
    int32_t stallWatch = 0, stallCount = 0, stallEpisodes = 0;
    double stallObj = 0.0;
    int32_t nRestart = 0;
    int32_t deferredLeave = 0;
    int32_t dseIterBudget = 0;
    int32_t parallelDelay = 0;
    int32_t lastRestartIter = 0;
    int32_t itersSinceRestart = 0;
    // Ratio-test candidates: ratio, slope change (|alpha| x range), sequence.
    std::vector<double> ratioKey, ratioSlope;
    std::vector<int32_t> ratioCol;
    int32_t ratioCap = 0;
    int32_t nRatioHeap = 0;  // after the column choice: the flip list length
    int32_t flipStart = 1;   // the flip list is ratioCol[flipStart .. flipStart + nRatioHeap - 1]
    int32_t nAuxList = 0;
    DualVector colVec;   // transformed entering column
    DualVector rowVec;   // row of the inverse basis
    DualVector tauVec;   // forward transform of rowVec (steepest-edge update)
    DualVector flipVec;  // primal update of the bound flips
    int32_t nThreads = 1;
    RandState tieRand{};      // the row choice's tie-break stream, seeded per run
    RandState perturbRand{};  // the adaptive perturbation's stream, seeded per run

    // Refactorisations made while no primal infeasibility was left (the
    // driver's R), kept for the end of the run.
    int32_t nRefactorFeasible = 0;
    // Failures that DUALSTRATEGY 0x20 turned into refactorisations.
    int32_t lenientFailures = 0;
    // Refactorisations that found singular columns (the driver's S).
    int32_t nSingularRefactor = 0;
    // Improving passes counted by the stall watch (the driver's n).
    int32_t stallImproving = 0;
    // 1 when the weights hold exact dual steepest-edge norms (squared);
    // 0 devex-type reference weights.
    int32_t weightsExact = 1;

    // Pivot-row list length (nupdj) and rho's count (nalpha).
    int32_t nupdj = 0, nalpha = 0;
    // Objective cutoff of the dual (active when cutoffActive).
    double cutoff = 0.0;
    int32_t cutoffActive = 0;
    // Perturbation in force (the working costs differ from dcs).
    int32_t perturbed = 0;
    // Sum of primal infeasibilities at the last choice.
    int32_t lastRow = 0;
    // Iteration the pass began at; refactorisation frequency.
    int32_t invertFreq = 100;
    // Accuracy doubt raised by the last pivot checks.
    int32_t doubt = 0;
    // 1 once the driver takes the next final state without confirming it.
    int32_t settle = 0;
    // Ratio-test candidates and the suffix minima of their Harris ratios.
    std::vector<DualCandidateEntry> cands;
    std::vector<double> sufmin;
    // Heaps of candidate indices (ratio, Harris bound), the current group and
    // the taken marks of the ratio test's long passes.
    std::vector<int32_t> heapRatio, heapHarris, group;
    std::vector<uint8_t> gone;
    // The infeasibility heap: basis positions by heap position, their merits,
    // and each basis position's heap position (0 absent); size in nheapd.
    std::vector<int32_t> infeas_heap;
    std::vector<double> infeas_heap_key;
    std::vector<int32_t> infeas_heap_pos;
    // Sequences whose status words the artificial bounds changed.
    std::vector<uint8_t> fakeTouched;
    // Columns the removal of the artificial bounds left held at a made-up
    // value (dual_move_off_fake_values moves them to values of their own).
    std::vector<int32_t> fakeHeld;
    // The auxiliary phase: the auxiliary problem's bounds and zero
    // right-hand side, the problem's own arrays while it runs, and the
    // status words' bound bits to give back.
    std::vector<double> auxLower, auxUpper, auxRhs;
    std::vector<int32_t> auxKeys;
    double *ownLower = nullptr, *ownUpper = nullptr, *ownRhs = nullptr;
    int32_t auxActive = 0;
    // 1 when the loop found dual infeasibilities no bound takes away: the
    // driver runs the auxiliary phase again before the next pass.
    int32_t needAux = 0;
    // Rows that were rejected as leaving rows in this pass.
    std::vector<int32_t> rejectedRows;
};

DualCommon *dual_common(QLVOprob p);
int dual_setup(QLVOprob p, int mode);
void dual_free(QLVOprob p);
void dual_release_parallel(QLVOprob p);

void dual_vector_clear(QLVOprob p, DualVector *v);
void dual_vector_load_column(QLVOprob p, DualVector *v, int32_t j);
void dual_vector_sparsify(QLVOprob p, DualVector *v);
void dual_vector_norm2(QLVOprob p, const DualVector *v, double *result);
int32_t dual_vector_axpy(QLVOprob p, DualVector *x, const DualVector *y, double a);
void dual_vector_charge_work(QLVOprob p, DualVector *v);

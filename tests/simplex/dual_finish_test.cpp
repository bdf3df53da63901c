// The end of a dual run and the routines around it: the choice between the
// final duals and the primal clean-up by the refactorisation count and
// DUALSTRATEGY; the objective reported after the cutoff; DUALTIEBREAK and
// deterministic runs with the tie-break draw; the profiling sections
// balanced at every level (through counting definitions of the profiler
// calls); the dual-infeasibility count, check and absorption; the
// auxiliary heap and its row choice.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "netlib_model.h"
#include "core/problem.h"
#include "formats/readprob.h"
#include "qlvo.h"
#include "simplex/dualchuzr.h"
#include "simplex/dualdrv.h"
#include "simplex/dualend.h"
#include "simplex/dualinit.h"
#include "simplex/dualprice.h"
#include "simplex/primal.h"
#include "params/ca_text.h"
#include "solve/optcon.h"
#include "simplex/simplex_work.h"
#include "simplex/spx_testsolve.h"
#include "simplex/spxcore.h"

// Counting definitions of the profiler's section calls for this test
// program: they replace the library's do-nothing forms. Every section left
// must be the innermost one entered.
namespace {
struct SectionLog {
    std::map<std::string, int> enters, leaves;
    std::vector<std::string> stack;
    int mismatches = 0;
    void clear() {
        enters.clear();
        leaves.clear();
        stack.clear();
        mismatches = 0;
    }
};
SectionLog g_sections;
}  // namespace

void callgraph_enter_routine(CallGraph *, const char *name, void *, void *, void *) {
    g_sections.enters[name] += 1;
    g_sections.stack.emplace_back(name);
}

void callgraph_leave_routine(CallGraph *, const char *name, void *) {
    g_sections.leaves[name] += 1;
    if (g_sections.stack.empty() || g_sections.stack.back() != name) g_sections.mismatches += 1;
    if (!g_sections.stack.empty()) g_sections.stack.pop_back();
}

namespace {

const std::string kModels = QLVO_SHARED_DATA_DIR;

QLVOprob Load(const char *model) {
    QLVOprob p = nullptr;
    EXPECT_EQ(QLVOcreateprob(&p), 0);
    EXPECT_EQ(QLVOreadprob_internal(p, (kModels + "/netlib/" + model + ".mps.gz").c_str(), ""), 0);
    return p;
}

void Drop(QLVOprob p) {
    simplex_work_release(p);
    QLVOdestroyprob(p);
}

// ---- the end of the run ------------------------------------------------------------------

struct EndCase {
    int mode;
    int32_t refactors;  // R: refactorisations without primal infeasibility
    int32_t strategy;   // DUALSTRATEGY
    char letter;
    bool costsChanged;
    bool finalDuals;  // expected: final duals (true) or the primal clean-up
};

TEST(DualEnd, FinalDualsOrCleanUpByRefactorCountAndStrategy) {
    const EndCase cases[] = {
        // Not the main algorithm: always the final duals.
        {-1, 0, 0, 'O', true, true},
        {-1, 5, 0, 'O', true, true},
        {0, 5, 0, 'O', true, true},
        // R below 3: the clean-up only for an optimum of changed costs.
        {1, 0, 0, 'O', true, false},
        {1, 2, 0, 'O', true, false},
        {1, 2, 0, 'O', false, true},
        {1, 2, 0, 'N', true, true},
        {1, 2, 0x2, 'O', true, true},
        // R of 3 or more: the clean-up, whatever the costs.
        {1, 3, 0, 'O', false, false},
        {1, 3, 0x2, 'O', false, false},
        {1, 4, 0, 'N', false, false},
        {2, 3, 0, 'U', false, false},
        // ... but never after a stop.
        {1, 5, 0, 'Z', true, true},
        {1, 5, 0, 'C', true, true},
        {1, 5, 0, 'D', true, true},
        // DUALSTRATEGY bits 0x8, 0x10, 0x20: R counts as 1 up to 10.
        {1, 3, 0x8, 'O', false, true},
        {1, 10, 0x10, 'O', false, true},
        {1, 10, 0x20, 'O', true, false},
        {1, 11, 0x20, 'O', false, false},
        {1, 10, 0x38, 'N', false, true},
    };
    QLVOprob p = Load("afiro");
    ASSERT_EQ(simplex_work_bind(p), 0);
    simplex_slack_basis(p);
    ASSERT_EQ(dual_setup(p, 1), 0);
    DualCommon *d = simplex_work(p)->dual;
    for (const EndCase &c : cases) {
        d->nRefactorFeasible = c.refactors;
        p->ca.issv.dualstrategy = c.strategy;
        p->ca.ccom.qmstat = c.letter;
        EXPECT_EQ(dual_end_wants_final_duals(p, c.mode, c.costsChanged), c.finalDuals)
            << "mode " << c.mode << " R " << c.refactors << " strategy " << c.strategy << " result " << c.letter
            << " changed " << c.costsChanged;
    }
    Drop(p);
}

TEST(DualEnd, CutoffStopReportsTheObjectiveOfTheCutoffTest) {
    // afiro minimises to -464.7531429; both cutoffs lie below it.
    for (const double cutoff : {-500.0, -464.8}) {
        QLVOprob p = Load("afiro");
        p->ca.dssv.cutoff = cutoff;
        p->ca.dcom.dobjnw = 12345.0;
        SpxTestResult r;
        ASSERT_EQ(spx_testsolve(p, 0, &r), 0);
        EXPECT_EQ(r.status, 'D') << cutoff;
        EXPECT_NE(p->ca.dcom.dobjnw, 12345.0) << "the cutoff test sets dobjnw";
        EXPECT_EQ(p->ca.dcom.lpobjval, p->ca.dcom.dobjnw) << cutoff;
        // The test stopped at an objective at or beyond the cutoff.
        EXPECT_GE(p->ca.dcom.dobjnw, cutoff) << cutoff;
        Drop(p);
    }
}

// ---- DUALTIEBREAK --------------------------------------------------------------------------

struct TieRun {
    char status;
    double objective;
    int64_t iterations;
    int32_t used;
};

TieRun RunWithTieBreak(const char *model, int32_t tieBreak, int32_t usedBefore) {
    QLVOprob p = Load(model);
    p->ca.issv.dualtiebreak = tieBreak;
    p->ca.icom.usedualtiebreak = usedBefore;
    SpxTestResult r;
    EXPECT_EQ(spx_testsolve(p, 1, &r), 0);
    const TieRun out{r.status, r.objective, r.iterations, p->ca.icom.usedualtiebreak};
    Drop(p);
    return out;
}

struct TieCase {
    int32_t control, before, used;
};

TEST(DualTieBreak, ControlSetsTheDrawAndRunsRepeat) {
    // DUALTIEBREAK 0 or 1 sets the draw; -1 (automatic) leaves what the
    // MIP search set.
    const TieCase cases[] = {{1, 0, 1}, {0, 1, 0}, {-1, 0, 0}, {-1, 1, 1}};
    const std::map<std::string, double> reference = {{"scfxm1", 18416.759028}, {"ship04s", 1798714.7004}};
    for (const auto &m : reference) {
        for (const TieCase &c : cases) {
            const TieRun a = RunWithTieBreak(m.first.c_str(), c.control, c.before);
            const TieRun b = RunWithTieBreak(m.first.c_str(), c.control, c.before);
            EXPECT_EQ(a.used, c.used) << m.first << " control " << c.control;
            EXPECT_EQ(a.status, 'O') << m.first;
            EXPECT_NEAR(a.objective, m.second, 1e-7 * std::fabs(m.second)) << m.first << " control " << c.control;
            EXPECT_EQ(a.iterations, b.iterations) << m.first << " control " << c.control;
            EXPECT_EQ(std::memcmp(&a.objective, &b.objective, sizeof(double)), 0) << m.first;
        }
    }
}

// ---- profiling sections --------------------------------------------------------------------

struct ProfileCase {
    int32_t level;
    std::vector<const char *> present, absent;
};

TEST(DualProfile, SectionsAreBalancedAtEveryLevel) {
    const ProfileCase cases[] = {
        {0, {}, {"Dual", "Invert", "rank1", "Dual-Iterate"}},
        {1, {"Dual", "Invert"}, {"rank1", "Dual-Iterate", "Dual_Price", "Dual-FTranDSE"}},
        {2,
         {"Dual", "Invert", "rank1", "Dual-Iterate", "Dual_Price", "Dual-Choose-Row", "Dual-BTran", "Dual-SpMV",
          "Dual-Choose-Column", "Dual-Update-BFRT", "Dual-FTran", "Dual-Check-Stability", "Dual-Update-Dual",
          "Dual-Update-Primal", "Dual-Rank1"},
         {"Dual-FTranDSE", "Dual-FTranBFRT"}},
        {3, {"Dual", "Invert", "rank1", "Dual-Iterate", "Dual-FTranDSE"}, {}},
    };
    for (const ProfileCase &c : cases) {
        QLVOprob p = Load("scfxm1");
        p->ca.issv.profile = c.level;
        p->ca.issv.ifdse = 2;  // exact steepest edge: its transformation runs
        g_sections.clear();
        SpxTestResult r;
        ASSERT_EQ(spx_testsolve(p, 1, &r), 0);
        EXPECT_EQ(r.status, 'O');
        Drop(p);
        EXPECT_EQ(g_sections.mismatches, 0) << "level " << c.level;
        EXPECT_TRUE(g_sections.stack.empty()) << "level " << c.level;
        EXPECT_EQ(g_sections.enters, g_sections.leaves) << "level " << c.level;
        if (c.level == 0) {
            EXPECT_TRUE(g_sections.enters.empty());
        }
        for (const char *name : c.present) EXPECT_GT(g_sections.enters[name], 0) << name << " level " << c.level;
        for (const char *name : c.absent) EXPECT_EQ(g_sections.enters.count(name), 0u) << name << " level " << c.level;
    }
    g_sections.clear();
}

TEST(DualProfile, AStoppedRunLeavesItsSections) {
    QLVOprob p = Load("scfxm1");
    p->ca.issv.profile = 3;
    p->ca.issv.lpiterlimit = 25;
    g_sections.clear();
    SpxTestResult r;
    ASSERT_EQ(spx_testsolve(p, 1, &r), 0);
    EXPECT_EQ(r.status, 'Z');
    Drop(p);
    EXPECT_EQ(g_sections.mismatches, 0);
    EXPECT_TRUE(g_sections.stack.empty());
    EXPECT_EQ(g_sections.enters, g_sections.leaves);
    g_sections.clear();
}

// ---- the primal driver on a problem -------------------------------------------------------

struct SelectionCase {
    const char *before, *after;
    int32_t profile;
};

TEST(PrimalDriver, ConcurrentSelectionAndItsProfilingSection) {
    const SelectionCase cases[] = {{"", "p", 0}, {"", "p", 1}, {"2d", "2d", 1}};
    for (const SelectionCase &c : cases) {
        QLVOprob p = Load("afiro");
        catext_set(&p->ca.ccom.concurrent_selection, c.before);
        p->ca.issv.profile = c.profile;
        ASSERT_EQ(simplex_work_bind(p), 0);
        simplex_repair_basis_header(p);
        g_sections.clear();
        int32_t mode = kPrimalModeFresh;
        primal_simplex(p, &mode);
        EXPECT_EQ(p->ca.ccom.qmstat, 'O');
        EXPECT_STREQ(catext_str(&p->ca.ccom.concurrent_selection), c.after);
        const auto primal = g_sections.enters.find("Primal");
        EXPECT_EQ(primal == g_sections.enters.end() ? 0 : primal->second, c.profile > 0 ? 1 : 0);
        EXPECT_EQ(g_sections.enters, g_sections.leaves);
        EXPECT_EQ(g_sections.mismatches, 0);
        primal_detach_view(p);
        Drop(p);
    }
    g_sections.clear();
}

TEST(PrimalDriver, LpSolveThroughThePrimalCountsItsIterations) {
    // The primal as the main algorithm of an LP solve (its mode positive)
    // counts the iterations of the solve.
    QLVOprob p = Load("afiro");
    p->ca.issv.defaultalg = 3;
    ASSERT_EQ(QLVOlpoptimize_internal(p, ""), 0);
    EXPECT_EQ(p->ca.ccom.qmstat, 'O');
    const int32_t its = p->ca.icom.itcnt;
    EXPECT_GT(its, 0);
    EXPECT_EQ(p->ca.icom.algorithm, 3);
    EXPECT_NEAR(p->ca.dcom.lpobjval, -464.7531429, 1e-6);
    QLVOdestroyprob(p);
}

// ---- dual infeasibilities ------------------------------------------------------------------

// afiro on the slack basis with fresh duals: every column nonbasic at its
// lower bound 0 with no finite upper bound, reduced cost = cost.
class DualInfeas : public ::testing::Test {
   protected:
    QLVOprob p = nullptr;
    SimplexWork *w = nullptr;
    double tol = 0.0;
    void SetUp() override {
        p = Load("afiro");
        ASSERT_EQ(simplex_work_bind(p), 0);
        w = simplex_work(p);
        simplex_slack_basis(p);
        ASSERT_EQ(dual_setup(p, 1), 0);
        dual_set_own_bounds(p);
        for (int32_t j = 1; j <= w->nseq; ++j) w->work_costs[j] = w->dcs[j];
        basis_invert(p);
        simplex_recompute_primal(p);
        tol = p->ca.dssv.optimalitytol;
        // All reduced costs 0: only the ones a case sets count.
        for (int32_t j = 1; j <= w->nseq; ++j) w->reduced_costs[j] = 0.0;
        p->ca.icom.ishift = 0;
        p->ca.icom.ipetst = 0;
        p->ca.dcom.dpobj = 0.0;
    }
    void TearDown() override { Drop(p); }
    // The first column nonbasic at its lower bound without an upper bound.
    int32_t FreeAboveColumn() {
        for (int32_t j = w->kscol; j <= w->nseq; ++j) {
            const int32_t k = w->mckey[j];
            if (!(k & (kVsBasic | kVsAtUpper | kVsAtValue)) && (k & kVsHlb) && !(k & kVsHub)) return j;
        }
        return 0;
    }
};

struct InfeasCase {
    int mode;
    double factor;  // reduced cost = factor x OPTIMALITYTOL
    int32_t counted;
    bool shifted;
};

TEST_F(DualInfeas, RelaxedModeShiftsWhatNormalModeCounts) {
    const InfeasCase cases[] = {
        {1, -5e3, 0, true},    // relaxed: below 1e4 x tolerance, shifted
        {0, -5e3, 1, false},   // normal: counted
        {1, -2e4, 1, false},   // relaxed, beyond its tolerance: counted
        {0, -0.5, 0, false},   // within the tolerance: nothing
        {-1, -5e3, 1, false},  // no bound limit, no finite bound: counted
    };
    const int32_t j = FreeAboveColumn();
    ASSERT_GT(j, 0);
    for (const InfeasCase &c : cases) {
        w->work_costs[j] = w->dcs[j];
        w->reduced_costs[j] = c.factor * tol;
        p->ca.icom.ishift = 0;
        p->ca.icom.ifshft = 3;
        dual_compute_infeasibilities(p, c.mode);
        EXPECT_EQ(p->ca.icom.nnegdj, c.counted) << "mode " << c.mode << " factor " << c.factor;
        EXPECT_EQ((w->mckey[j] & kVsDualInfeas) != 0, c.counted == 1) << "mode " << c.mode;
        EXPECT_EQ(p->ca.icom.ishift != 0, c.shifted) << "mode " << c.mode << " factor " << c.factor;
        if (c.shifted) {
            EXPECT_EQ(w->reduced_costs[j], 0.0);
            EXPECT_DOUBLE_EQ(w->work_costs[j], w->dcs[j] - c.factor * tol);
        }
        if (c.counted) {
            // The auxiliary vector holds the column, and the sum its infeasibility.
            EXPECT_DOUBLE_EQ(p->ca.dcom.sumprimalinf, -c.factor * tol);
            for (int64_t q = w->col_start[j], e = q + w->col_count[j]; q < e; ++q)
                EXPECT_DOUBLE_EQ(w->aux_row_vector[w->row_index[q]], w->value[q]);
        }
        w->reduced_costs[j] = 0.0;
        w->mckey[j] &= ~kVsDualInfeas;
    }
}

TEST_F(DualInfeas, StrictStateCountsInsteadOfShifting) {
    const int32_t j = FreeAboveColumn();
    ASSERT_GT(j, 0);
    w->reduced_costs[j] = -5e3 * tol;
    p->ca.icom.ifshft = 4;
    dual_compute_infeasibilities(p, 1);
    EXPECT_EQ(p->ca.icom.nnegdj, 1);
    EXPECT_EQ(p->ca.icom.ishift, 0);
}

TEST_F(DualInfeas, BoxedColumnMovesToItsOtherBound) {
    const int32_t j = FreeAboveColumn();
    ASSERT_GT(j, 0);
    w->dvub[j] = 10.0;
    w->dbdme[j] = 10.0;  // the problem's own bound too: the values follow it
    w->reduced_costs[j] = -1.0;
    dual_compute_infeasibilities(p, 0);
    EXPECT_EQ(p->ca.icom.nnegdj, 0);
    EXPECT_TRUE(w->mckey[j] & kVsAtUpper);
    // The basic values follow the move: row activity of the column at 10.
    std::vector<double> expect(static_cast<size_t>(w->nrow) + 1, 0.0);
    for (int32_t i = 1; i <= w->nrow; ++i) expect[i] = w->rhs[i];
    for (int64_t q = w->col_start[j], e = q + w->col_count[j]; q < e; ++q)
        expect[w->row_index[q]] -= 10.0 * w->value[q];
    for (int32_t i = 1; i <= w->nrow; ++i)
        if (w->basis_header[i] == i) {
            EXPECT_NEAR(w->basic_values[i], expect[i], 1e-12) << "row " << i;
        }
}

struct CheckCase {
    double dj;
    int32_t counted;
    bool shifted;
};

TEST_F(DualInfeas, CheckShiftsBelowHundredZpcostAndCountsAbove) {
    const double b = 100.0 * p->ca.dssv.zpcost;
    const CheckCase cases[] = {
        {-2.0 * tol, 0, true}, {-0.5 * b, 0, true}, {-b, 1, false}, {-10.0 * b, 1, false}, {0.5 * tol, 0, false},
    };
    const int32_t j = FreeAboveColumn();
    ASSERT_GT(j, 0);
    for (const CheckCase &c : cases) {
        w->work_costs[j] = w->dcs[j];
        w->reduced_costs[j] = c.dj;
        p->ca.icom.ishift = 0;
        p->ca.icom.ipetst = 0;
        dual_check_dual_feasibility(p);
        EXPECT_EQ(p->ca.icom.nnegdj, c.counted) << c.dj;
        EXPECT_EQ(p->ca.icom.ishift, c.shifted ? 1 : 0) << c.dj;
        // Not boxed: the shift marks the costs as perturbed.
        EXPECT_EQ(p->ca.icom.ipetst, c.shifted ? 1 : 0) << c.dj;
        if (c.shifted) {
            EXPECT_DOUBLE_EQ(w->work_costs[j], w->dcs[j] - c.dj);
        }
    }
}

struct AbsorbCase {
    bool atUpper;
    double share;  // reduced cost = share x ZTOLDJ (sign of an infeasibility)
    bool absorbed;
};

TEST_F(DualInfeas, AbsorbTakesOnlyTheSmallOnes) {
    const AbsorbCase cases[] = {
        {false, 50.0, true}, {false, 100.0, false}, {false, 0.5, false},
        {true, 50.0, true},  {true, 100.0, false},  {true, 1.0, false},
    };
    const int32_t j = FreeAboveColumn();
    ASSERT_GT(j, 0);
    const double z = p->ca.dssv.ztoldj;
    for (const AbsorbCase &c : cases) {
        if (c.atUpper) w->mckey[j] |= kVsAtUpper;
        else w->mckey[j] &= ~kVsAtUpper;
        const double dj = (c.atUpper ? 1.0 : -1.0) * c.share * z;
        w->reduced_costs[j] = dj;
        w->work_costs[j] = w->dcs[j];
        int32_t n = -1;
        dual_absorb_small_infeasibilities(p, &n);
        EXPECT_EQ(n, c.absorbed ? 1 : 0) << c.atUpper << " " << c.share;
        EXPECT_EQ(w->reduced_costs[j], c.absorbed ? 0.0 : dj);
        EXPECT_EQ(p->ca.icom.ipetst, 2);
        EXPECT_EQ(p->ca.icom.ifshft, 3);
    }
    w->mckey[j] &= ~kVsAtUpper;
}

// ---- the auxiliary heap --------------------------------------------------------------------

TEST_F(DualInfeas, AuxiliaryHeapAndRowChoice) {
    auto &ic = p->ca.icom;
    const double pt = p->ca.dssv.pivottol;
    for (int32_t i = 1; i <= w->nrow; ++i) w->aux_row_vector[i] = 0.0;
    // Slack basis: position i holds slack i. Pick rows by their bounds.
    int32_t withUpper = 0, withLower = 0, lowerOnly = 0;
    for (int32_t i = 1; i <= w->nrow; ++i) {
        const int32_t k = w->mckey[i];
        if ((k & kVsHub) && !withUpper) withUpper = i;
        if ((k & kVsHlb) && !(k & kVsHub) && !lowerOnly) lowerOnly = i;
        if ((k & kVsHlb) && i != withUpper && !withLower) withLower = i;
    }
    ASSERT_GT(withUpper, 0);
    ASSERT_GT(lowerOnly, 0);
    // A row with only a lower bound and v < 0 never enters; one with a
    // lower bound and v > PIVOTTOL does; |v| at PIVOTTOL is not enough.
    w->aux_row_vector[lowerOnly] = -5.0;
    w->aux_row_vector[withUpper] = -2.0;
    if (withLower != lowerOnly) w->aux_row_vector[withLower] = pt;
    ic.itcnt = 0;
    infeas_heap_build_aux(p);
    EXPECT_EQ(ic.nheapd, 1);
    EXPECT_EQ(ic.ninf, 1);
    simplex_work(p)->dual->deferredLeave = 7;
    dual_choose_row_aux(p);
    EXPECT_EQ(ic.irowp, withUpper);
    EXPECT_EQ(ic.ifouub, 1);
    EXPECT_EQ(simplex_work(p)->dual->deferredLeave, 0);
    // The row turns feasible for the auxiliary test: popped, nothing chosen.
    w->aux_row_vector[withUpper] = 0.0;
    dual_choose_row_aux(p);
    EXPECT_EQ(ic.irowp, 0);
    EXPECT_EQ(ic.nheapd, 0);
    // Keys: |v| in the first 2000 iterations.
    w->aux_row_vector[lowerOnly] = 3.0;
    w->aux_row_vector[withUpper] = -2.0;
    infeas_heap_build_aux(p);
    ASSERT_EQ(ic.nheapd, 2);
    EXPECT_EQ(simplex_work(p)->dual->infeas_heap_key[1], 3.0);
    dual_choose_row_aux(p);
    EXPECT_EQ(ic.irowp, lowerOnly);
    EXPECT_EQ(ic.ifouub, 0);
}

}  // namespace

// The dual simplex's pricing choice and run control: netlib models with each
// DUALGRADIENT setting (automatic, exact steepest edge, devex-type weights
// with and without touch counts), the attributes the choice leaves, ITCH
// and CONCURRENTSELECTION of a run, the stall watch and the failure exit on
// a fixture that cannot progress (costs and bounds left as found), the
// adaptive perturbation's bounded cap, and determinism of devex runs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "netlib_model.h"
#include "formats/model_sets.h"
#include "core/problem.h"
#include "formats/readprob.h"
#include "params/ca_text.h"
#include "qlvo.h"
#include "simplex/dualdrv.h"
#include "simplex/dualinit.h"
#include "simplex/dualpami.h"
#include "simplex/dualprice.h"
#include "simplex/simplex_work.h"
#include "simplex/spx_testsolve.h"
#include "simplex/spxcore.h"

namespace {

const std::string kModels = QLVO_SHARED_DATA_DIR;
constexpr double kRelTol = 1e-7;
constexpr double kInf = 1e20;

// ---- netlib with each pricing choice ---------------------------------------------------------

struct GradientCase {
    int dualgradient;
    int ifste, ifsse;  // attributes the choice leaves (-1: not checked; touch
                       // counts are dropped once the factor outgrows them)
};
const GradientCase kGradients[] = {
    {-1, -1, 0},  // automatic: touch counts stay out of the merit
    {2, 1, 0},    // exact dual steepest edge
    {3, 0, -1},   // devex-type weights with touch counts
    {0, 0, 0},    // devex-type weights
    {1, 1, -1},   // any other value sets both
};
const char *const kSmallModels[] = {"afiro", "adlittle", "blend", "sc105", "share2b", "scagr7",
                                    "stocfor1", "boeing1", "kb2", "bandm", "ship04s", "israel"};

TEST(DualPricing, NetlibReachesReferenceWithEveryDualGradient) {
    for (const GradientCase &g : kGradients) {
        for (const char *m : kSmallModels) {
            NetlibProblem model(m);
            model.p->ca.issv.ifdse = g.dualgradient;
            const SpxTestResult r = model.Solve();
            const double ref = modelsets::Reference("netlib", m);
            ASSERT_EQ(r.status, 'O') << m << " DUALGRADIENT " << g.dualgradient;
            EXPECT_LE(std::fabs(r.objective - ref) / std::fmax(1.0, std::fabs(ref)), kRelTol)
                << m << " DUALGRADIENT " << g.dualgradient << " objective " << r.objective;
            if (g.ifste >= 0) {
                EXPECT_EQ(model.p->ca.icom.ifste, g.ifste) << m << " " << g.dualgradient;
            }
            if (g.ifsse >= 0) {
                EXPECT_EQ(model.p->ca.icom.ifsse, g.ifsse) << m << " " << g.dualgradient;
            }
        }
    }
}

TEST(DualAuxiliary, NetlibWithoutArtificialBoundsReachesTheReference) {
    // TEMPBOUNDS 0: the problem's own bounds, dual infeasibilities taken
    // away by the auxiliary phase.
    for (const char *m : kSmallModels) {
        NetlibProblem model(m);
        model.p->ca.issv.tempbounds = 0;
        const SpxTestResult r = model.Solve();
        const double ref = modelsets::Reference("netlib", m);
        ASSERT_EQ(r.status, 'O') << m;
        EXPECT_LE(std::fabs(r.objective - ref) / std::fmax(1.0, std::fabs(ref)), kRelTol) << m;
        EXPECT_EQ(model.p->ca.icom.fakebounds, 0) << m;
    }
}

TEST(DualAuxiliary, SmallProblemsWithoutArtificialBounds) {
    // Free and half-bounded columns with TEMPBOUNDS 0: optimal, unbounded
    // and infeasible results, and bounds left as the columns' own.
    struct Case {
        const char *name;
        std::string types;
        std::vector<double> rhs, obj, lb, ub;
        std::vector<std::vector<std::pair<int, double>>> cols;
        double sense;
        char status;
        double objective;
    };
    const Case cases[] = {
        // min |x - 1| through a free z: z >= x - 1, z >= 1 - x -> 0.
        {"free", "GG", {-1, 1}, {0, 1}, {-kInf, -kInf}, {kInf, kInf}, {{{0, -1}, {1, 1}}, {{0, 1}, {1, 1}}}, 1.0,
         'O', 0.0},
        // max x + y : x + 2y <= 4, 3x + y <= 6, x, y >= 0 -> 2.8.
        {"max", "LL", {4, 6}, {1, 1}, {0, 0}, {kInf, kInf}, {{{0, 1}, {1, 3}}, {{0, 2}, {1, 1}}}, -1.0, 'O', 2.8},
        // min -x : x - y <= 1, x, y >= 0: unbounded.
        {"unbounded", "L", {1}, {-1, 0}, {0, 0}, {kInf, kInf}, {{{0, 1}}, {{0, -1}}}, 1.0, 'U', 0.0},
        // x + y >= 1 and x + y <= 0 over free columns: infeasible.
        {"infeasible", "GL", {1, 0}, {1, 2}, {-kInf, -kInf}, {kInf, kInf}, {{{0, 1}, {1, 1}}, {{0, 1}, {1, 1}}},
         1.0, 'N', 0.0},
        // min -x - y : x + y <= 3, x <= 2 (upper bound only), y >= -5 -> -3.
        {"half_bounded", "L", {3}, {-1, -1}, {-kInf, -5}, {2, kInf}, {{{0, 1}}, {{0, 1}}}, 1.0, 'O', -3.0},
    };
    for (const Case &c : cases) {
        QLVOprob p = nullptr;
        ASSERT_EQ(QLVOcreateprob(&p), 0);
        std::vector<int> start, cnt, ind;
        std::vector<double> val;
        for (auto &col : c.cols) {
            start.push_back(static_cast<int>(ind.size()));
            cnt.push_back(static_cast<int>(col.size()));
            for (auto &e : col) {
                ind.push_back(e.first);
                val.push_back(e.second);
            }
        }
        start.push_back(static_cast<int>(ind.size()));
        ASSERT_EQ(QLVOloadlp(p, c.name, static_cast<int>(c.cols.size()), static_cast<int>(c.types.size()),
                             c.types.c_str(), c.rhs.data(), nullptr, c.obj.data(), start.data(), cnt.data(),
                             ind.data(), val.data(), c.lb.data(), c.ub.data()),
                  0);
        p->ca.dcom.objsense = c.sense;
        p->ca.issv.tempbounds = 0;
        SpxTestResult r;
        spx_testsolve(p, 0, &r);
        EXPECT_EQ(r.status, c.status) << c.name;
        if (c.status == 'O') {
            EXPECT_NEAR(r.objective, c.objective, 1e-9) << c.name;
        }
        SimplexWork *w = simplex_work(p);
        for (int32_t j = w->kscol; j <= w->nseq; ++j) {
            EXPECT_EQ(w->dvlb[j], w->dlbme[j]) << c.name;
            EXPECT_EQ(w->dvub[j], w->dbdme[j]) << c.name;
        }
        simplex_work_release(p);
        QLVOdestroyprob(p);
    }
}

TEST(DualPricing, TieBreakRunsReachTheReference) {
    for (const char *m : kSmallModels) {
        NetlibProblem model(m);
        model.p->ca.icom.usedualtiebreak = 1;
        const SpxTestResult r = model.Solve();
        const double ref = modelsets::Reference("netlib", m);
        ASSERT_EQ(r.status, 'O') << m;
        EXPECT_LE(std::fabs(r.objective - ref) / std::fmax(1.0, std::fabs(ref)), kRelTol) << m;
    }
}

TEST(DualPricing, AutomaticChoiceFollowsTheShape) {
    // Automatic DUALGRADIENT: short columns only (fewer than ROWS / 15 with
    // more than 5 entries) or rows of equal length turn exact steepest edge
    // off; long, uneven rows keep it.
    struct Case {
        const char *name;
        int rows, cols;
        int (*length)(int col);  // entries of a column, from row 0 down
        int ifste;
    };
    const Case cases[] = {
        {"short_columns", 4, 8, [](int) { return 1; }, 0},
        {"uneven_long_columns", 10, 12, [](int c) { return c % 8 + 3; }, 1},
        {"equal_rows", 10, 10, [](int) { return 10; }, 0},
    };
    for (const Case &c : cases) {
        QLVOprob p = nullptr;
        ASSERT_EQ(QLVOcreateprob(&p), 0);
        std::string types(c.rows, 'L');
        std::vector<double> rhs(c.rows, 10.0), obj(c.cols, -1.0), lb(c.cols, 0.0), ub(c.cols, 1.0), val;
        std::vector<int> start, cnt, ind;
        for (int k = 0; k < c.cols; ++k) {
            start.push_back(static_cast<int>(ind.size()));
            const int n = c.length(k);
            cnt.push_back(n);
            for (int i = 0; i < n; ++i) {
                ind.push_back(i);
                val.push_back(1.0 + 0.1 * ((i + k) % 5));
            }
        }
        start.push_back(static_cast<int>(ind.size()));
        ASSERT_EQ(QLVOloadlp(p, c.name, c.cols, c.rows, types.c_str(), rhs.data(), nullptr, obj.data(), start.data(),
                             cnt.data(), ind.data(), val.data(), lb.data(), ub.data()),
                  0);
        p->ca.issv.ifdse = -1;
        SpxTestResult r;
        spx_testsolve(p, 0, &r);
        EXPECT_EQ(r.status, 'O') << c.name;
        EXPECT_EQ(p->ca.icom.ifste, c.ifste) << c.name;
        EXPECT_EQ(p->ca.icom.ifsse, 0) << c.name;
        simplex_work_release(p);
        QLVOdestroyprob(p);
    }
}

TEST(DualPricing, KeptBasisOrReoptimisationTurnsToDevexWeights) {
    // DUALGRADIENT 1 asks for exact steepest edge, except on a warm start
    // from a kept basis (KEEPBASIS 1 with basic columns) or in a
    // reoptimisation; a slack basis keeps nothing.
    struct Case {
        int keepbasis, mode;
        bool warm;
        int ifste;
    };
    const Case cases[] = {{0, 1, true, 1}, {1, 1, true, 0}, {1, 1, false, 1}, {0, 3, true, 0}};
    for (const Case c : cases) {
        NetlibProblem model("sc105");
        model.p->ca.issv.ifdse = 1;
        ASSERT_EQ(model.Solve().status, 'O');
        if (!c.warm) simplex_slack_basis(model.p);
        model.p->ca.issv.keepbasis = c.keepbasis;
        int mode = c.mode, status = 0;
        dual_simplex(model.p, &mode, &status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(model.p->ca.ccom.qmstat, 'O');
        EXPECT_EQ(model.p->ca.icom.ifste, c.ifste) << c.keepbasis << " " << c.mode << " " << c.warm;
    }
}

TEST(DualPricing, DevexRunsRepeatBitForBit) {
    for (const char *m : {"adlittle", "scfxm1"}) {
        SpxTestResult a, b;
        {
            NetlibProblem model(m);
            model.p->ca.issv.ifdse = 0;
            a = model.Solve();
        }
        {
            NetlibProblem model(m);
            model.p->ca.issv.ifdse = 0;
            b = model.Solve();
        }
        EXPECT_EQ(a.iterations, b.iterations) << m;
        EXPECT_EQ(std::memcmp(&a.objective, &b.objective, sizeof(double)), 0) << m;
    }
}

// ---- run attributes ------------------------------------------------------------------------

TEST(DualRun, ItchFollowsTheRowsUnlessTheCallerSetIt) {
    {
        NetlibProblem model("sc105");
        EXPECT_EQ(model.Solve().status, 'O');
        EXPECT_EQ(model.p->ca.issv.itch, 3 * model.p->ca.icom.nrow);
    }
    {
        NetlibProblem model("sc105");
        ASSERT_EQ(QLVOsetintcontrol(model.p, QLVO_ITCH, 12345), 0);
        EXPECT_EQ(model.Solve().status, 'O');
        EXPECT_EQ(model.p->ca.issv.itch, 12345);
    }
}

TEST(DualRun, ConcurrentSelectionOfASerialRun) {
    struct Case {
        const char *before, *after;
    };
    for (const Case c : {Case{"", "d"}, Case{"p", "p"}}) {
        NetlibProblem model("afiro");
        catext_set(&model.p->ca.ccom.concurrent_selection, c.before);
        EXPECT_EQ(model.Solve().status, 'O');
        EXPECT_STREQ(catext_str(&model.p->ca.ccom.concurrent_selection), c.after);
    }
}

TEST(DualRun, ToleranceControlsAreLeftAsTheCallerSetThem) {
    NetlibProblem model("scagr7");
    model.p->ca.dssv.feastol = 2e-6;
    model.p->ca.dssv.zpetrb = 3e-7;
    EXPECT_EQ(model.Solve().status, 'O');
    EXPECT_EQ(model.p->ca.dssv.feastol, 2e-6);
    EXPECT_EQ(model.p->ca.dssv.zpetrb, 3e-7);
}

// ---- captured partial transforms ------------------------------------------------------------

TEST(DualCapture, CapturedTransformsGiveThePivotOfTheUpdate) {
    // After some iterations the factor carries updates: for every row r and
    // some columns q, the spike at r less the row transformation applied to
    // the spike equals the transformed column's entry at r; the row's own
    // position is never captured and captured entries are at least ETATOL.
    NetlibProblem model("scagr7");
    model.p->ca.issv.lpiterlimit = 40;
    model.p->ca.issv.invertfreq = 1000;
    ASSERT_EQ(model.Solve().status, 'Z');
    SimplexWork *w = simplex_work(model.p);
    DualCommon *d = w->dual;
    const double et = model.p->ca.dssv.etatol;
    int compared = 0;
    for (int32_t r = 1; r <= w->nrow; r += 3) {
        DualVector &rho = d->rowVec;
        dual_vector_clear(model.p, &rho);
        rho.val[r] = 1.0;
        rho.idx[1] = r;
        rho.nnz = 1;
        rho.mode = kWvIndexed;
        rho.etaState = kEtaWanted;
        dual_btran(model.p, &rho);
        ASSERT_EQ(rho.etaState, kEtaCaptured);
        for (int32_t k = 1; k <= rho.etaNnz; ++k) {
            EXPECT_NE(rho.etaIdx[k], r);
            EXPECT_GE(std::fabs(rho.etaVal[rho.etaIdx[k]]), et);
        }
        for (int32_t q = w->kscol; q <= w->nseq; q += 5) {
            if (w->mckey[q] & kVsBasic) continue;
            DualVector &col = d->colVec;
            dual_vector_load_column(model.p, &col, q);
            dual_ftran(model.p, &col, 0, nullptr);
            ASSERT_EQ(col.etaState, kEtaCaptured);
            double sv = col.etaVal[r];
            for (int32_t k = 1; k <= rho.etaNnz; ++k) sv -= rho.etaVal[rho.etaIdx[k]] * col.etaVal[rho.etaIdx[k]];
            const double h = col.val[r];
            EXPECT_NEAR(sv, h, 1e-9 * (1.0 + std::fabs(h))) << "row " << r << " column " << q;
            ++compared;
            dual_vector_clear(model.p, &col);
        }
        dual_vector_clear(model.p, &rho);
    }
    EXPECT_GT(compared, 100);
}

// ---- stall watch and failure exit ----------------------------------------------------------

// n rows x_i >= 1 over boxed columns 0 <= x_i <= 2 (plus a free column in
// the first row) with zero costs: every iteration of the dual is a zero
// step, so the objective never moves.
QLVOprob ZeroCostChain(int n) {
    QLVOprob p = nullptr;
    EXPECT_EQ(QLVOcreateprob(&p), 0);
    std::string types(n, 'G');
    std::vector<double> rhs(n, 1.0), obj(n + 1, 0.0), lb(n + 1, 0.0), ub(n + 1, 2.0);
    lb[n] = -kInf;
    ub[n] = kInf;
    std::vector<int> start, cnt, ind;
    std::vector<double> val;
    for (int c = 0; c < n; ++c) {
        start.push_back(static_cast<int>(ind.size()));
        cnt.push_back(c + 1 < n ? 2 : 1);
        ind.push_back(c);
        val.push_back(1.0);
        if (c + 1 < n) {
            ind.push_back(c + 1);
            val.push_back(0.5);
        }
    }
    start.push_back(static_cast<int>(ind.size()));
    cnt.push_back(0);
    start.push_back(static_cast<int>(ind.size()));
    EXPECT_EQ(QLVOloadlp(p, "chain", n + 1, n, types.c_str(), rhs.data(), nullptr, obj.data(), start.data(),
                         cnt.data(), ind.data(), val.data(), lb.data(), ub.data()),
              0);
    return p;
}

TEST(DualStall, NoProgressEndsInTheFailureExitWithCostsAndBoundsRestored) {
    struct Case {
        int autoperturb;
        int status;  // status of the run
    };
    for (const Case c : {Case{0, -1}, Case{1, 0}}) {
        QLVOprob p = ZeroCostChain(40);
        ASSERT_EQ(simplex_work_bind(p), 0);
        SimplexWork *w = simplex_work(p);
        simplex_slack_basis(p);
        p->ca.issv.autoperturb = c.autoperturb;
        p->ca.issv.invertfreq = 1;  // one iteration per pass: the watch sees every one
        std::vector<int32_t> keys(1, 0);  // 1-based: entry 0 is not part of the array
        keys.insert(keys.end(), w->mckey + 1, w->mckey + w->nseq + 1);
        int mode = -1, status = 0;  // from another algorithm: no perturbation at the start
        dual_simplex(p, &mode, &status);
        EXPECT_EQ(status, c.status) << "AUTOPERTURB " << c.autoperturb;
        for (int32_t j = w->kscol; j <= w->nseq; ++j) {
            EXPECT_EQ(w->work_costs[j], w->dcs[j]) << j;
            EXPECT_EQ(w->dvlb[j], w->dlbme[j]) << j;
            EXPECT_EQ(w->dvub[j], w->dbdme[j]) << j;
            // The finite-bound marks are the column's own again.
            EXPECT_EQ(w->mckey[j] & (kVsHlb | kVsHub | kVsFreeBit), keys[j] & (kVsHlb | kVsHub | kVsFreeBit)) << j;
            EXPECT_EQ(w->mckey[j] & (kVsOwnLower | kVsOwnUpper), 0) << j;
        }
        if (c.status == 0) {
            EXPECT_EQ(p->ca.ccom.qmstat, 'O');
            EXPECT_GE(w->dual->nPerturb, 1);
        }
        simplex_work_release(p);
        QLVOdestroyprob(p);
    }
}

TEST(DualRun, VariablesHeldAtAValueStartFromABound) {
    // max x + y : x + 2y <= 4, 3x + y <= 6, 0 <= x, y <= 10 -> 2.8; the
    // columns start held at values inside their boxes, near either bound.
    struct Case {
        double x, y;
    };
    for (const Case c : {Case{0.5, 0.5}, Case{9.0, 1.0}, Case{9.5, 9.5}}) {
        QLVOprob p = nullptr;
        ASSERT_EQ(QLVOcreateprob(&p), 0);
        const int start[] = {0, 2, 4}, cnt[] = {2, 2}, ind[] = {0, 1, 0, 1};
        const double val[] = {1, 3, 2, 1}, rhs[] = {4, 6}, obj[] = {1, 1}, lb[] = {0, 0}, ub[] = {10, 10};
        ASSERT_EQ(QLVOloadlp(p, "held", 2, 2, "LL", rhs, nullptr, obj, start, cnt, ind, val, lb, ub), 0);
        p->ca.dcom.objsense = -1.0;
        ASSERT_EQ(simplex_work_bind(p), 0);
        SimplexWork *w = simplex_work(p);
        simplex_slack_basis(p);
        const double values[] = {c.x, c.y};
        for (int k = 0; k < 2; ++k) {
            const int32_t j = w->kscol + k;
            w->mckey[j] = (w->mckey[j] & ~kVsAtUpper) | kVsAtValue;
            w->nonbasic_values[j] = values[k];
        }
        int mode = 1, status = 0;
        dual_simplex(p, &mode, &status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(p->ca.ccom.qmstat, 'O');
        EXPECT_NEAR(p->ca.dcom.lpobjval, 2.8, 1e-9) << c.x << " " << c.y;
        for (int k = 0; k < 2; ++k) EXPECT_EQ(w->mckey[w->kscol + k] & kVsAtValue, 0);
        simplex_work_release(p);
        QLVOdestroyprob(p);
    }
}

TEST(DualStall, StallOfItchIterationsFailsUnlessTheStrategyAllowsARefactorisation) {
    // Zero costs, no perturbation: no pass makes objective progress, so the
    // stall rule over ITCH (1) iterations fails the run at its first
    // refactorisation; DUALSTRATEGY 0x20 turns that into refactorisations
    // (a bounded number), enough for this short chain.
    struct Case {
        int strategy;
        int status;
        bool oneIteration;
    };
    for (const Case c : {Case{1, -1, true}, Case{1 | 0x20, 0, false}}) {
        QLVOprob p = ZeroCostChain(6);
        ASSERT_EQ(simplex_work_bind(p), 0);
        simplex_slack_basis(p);
        p->ca.issv.autoperturb = 0;
        p->ca.issv.invertfreq = 1;
        p->ca.issv.dualstrategy = c.strategy;
        ASSERT_EQ(QLVOsetintcontrol(p, QLVO_ITCH, 1), 0);
        p->ca.icom.itcnt = 0;
        int mode = -1, status = 0;
        dual_simplex(p, &mode, &status);
        EXPECT_EQ(status, c.status) << c.strategy;
        EXPECT_EQ(p->ca.icom.itcnt == 1, c.oneIteration) << p->ca.icom.itcnt;
        if (c.status == 0) {
            EXPECT_EQ(p->ca.ccom.qmstat, 'O');
        }
        simplex_work_release(p);
        QLVOdestroyprob(p);
    }
}

TEST(DualRun, SmallPivotWithASmallInfeasibilityIsNotTaken) {
    // min x : 1e-7 x >= 2e-7, 0 <= x <= 10 (unscaled). The only pivot is
    // 1e-7: below 5000 PIVOTTOL it is small, and the row's infeasibility
    // (2e-7) is below 500 FEASTOL, so the row is rejected and the run gives
    // up rather than pivot; with DUALSTRATEGY 0x10 only pivots below
    // PIVOTTOL are small and the run ends optimal at x = 2.
    struct Case {
        int strategy;
        int status;
        long long iterations;
    };
    for (const Case c : {Case{1, -1, 0}, Case{1 | 0x10, 0, 1}}) {
        QLVOprob p = nullptr;
        ASSERT_EQ(QLVOcreateprob(&p), 0);
        const int start[] = {0, 1}, cnt[] = {1}, ind[] = {0};
        const double val[] = {1e-7}, rhs[] = {2e-7}, obj[] = {1}, lb[] = {0}, ub[] = {10};
        ASSERT_EQ(QLVOloadlp(p, "tiny", 1, 1, "G", rhs, nullptr, obj, start, cnt, ind, val, lb, ub), 0);
        ASSERT_EQ(simplex_work_bind(p), 0);
        simplex_slack_basis(p);
        p->ca.issv.dualstrategy = c.strategy;
        p->ca.icom.itcnt = 0;
        int mode = 1, status = 0;
        dual_simplex(p, &mode, &status);
        EXPECT_EQ(status, c.status) << c.strategy;
        EXPECT_EQ(p->ca.icom.itcnt, c.iterations) << c.strategy;
        if (c.status == 0) {
            EXPECT_EQ(p->ca.ccom.qmstat, 'O');
            EXPECT_NEAR(p->ca.dcom.lpobjval, 2.0, 1e-9);
        }
        simplex_work_release(p);
        QLVOdestroyprob(p);
    }
}

TEST(DualRun, ArtificialBoundsNeverOutliveTheRun) {
    // Columns with infinite upper bounds get artificial ones during the run;
    // after it, for every mode, the bounds and marks are the columns' own.
    for (int startMode : {1, 3, -1}) {
        QLVOprob p = nullptr;
        ASSERT_EQ(QLVOcreateprob(&p), 0);
        const int start[] = {0, 2, 4}, cnt[] = {2, 2}, ind[] = {0, 1, 0, 1};
        const double val[] = {1, 3, 2, 1}, rhs[] = {4, 6}, obj[] = {1, 1}, lb[] = {0, -kInf}, ub[] = {kInf, kInf};
        ASSERT_EQ(QLVOloadlp(p, "own", 2, 2, "LL", rhs, nullptr, obj, start, cnt, ind, val, lb, ub), 0);
        p->ca.dcom.objsense = -1.0;
        ASSERT_EQ(simplex_work_bind(p), 0);
        SimplexWork *w = simplex_work(p);
        simplex_slack_basis(p);
        std::vector<int32_t> keys(1, 0);  // 1-based: entry 0 is not part of the array
        keys.insert(keys.end(), w->mckey + 1, w->mckey + w->nseq + 1);
        int mode = startMode, status = 0;
        dual_simplex(p, &mode, &status);
        EXPECT_EQ(status, 0) << startMode;
        EXPECT_EQ(p->ca.ccom.qmstat, 'O') << startMode;
        for (int32_t j = w->kscol; j <= w->nseq; ++j) {
            EXPECT_EQ(w->dvlb[j], w->dlbme[j]) << startMode << " " << j;
            EXPECT_EQ(w->dvub[j], w->dbdme[j]) << startMode << " " << j;
            EXPECT_EQ(w->mckey[j] & (kVsOwnLower | kVsOwnUpper), 0) << startMode << " " << j;
            EXPECT_EQ(w->mckey[j] & (kVsHlb | kVsHub), keys[j] & (kVsHlb | kVsHub)) << startMode << " " << j;
        }
        simplex_work_release(p);
        QLVOdestroyprob(p);
    }
}

TEST(DualStall, WatchCountsPassesWithoutProgress) {
    // Objectives seen at successive refactorisations (minimisation): the
    // run fails at the eleventh pass in a row without progress; progress in
    // between takes the count back only after ten improving passes.
    struct Case {
        std::vector<double> objectives;
        int failsAt;  // index of the failing call, -1 none
    };
    const std::vector<double> flat(13, 5.0);
    std::vector<double> improving;
    for (int k = 0; k < 30; ++k) improving.push_back(k);
    std::vector<double> mixed(11, 5.0);
    mixed.push_back(6.0);  // an improvement after ten flat passes
    mixed.push_back(6.0);
    const Case cases[] = {{flat, 11}, {improving, -1}, {mixed, 12}};
    NetlibProblem model("afiro");
    ASSERT_EQ(model.Solve().status, 'O');
    SimplexWork *w = simplex_work(model.p);
    DualCommon *d = w->dual;
    ASSERT_NE(d, nullptr);
    for (const Case &c : cases) {
        d->stallWatch = 0;
        int failed = -1;
        for (size_t k = 0; k < c.objectives.size() && failed < 0; ++k) {
            // The watch reads the objective of the current solution: put the
            // wanted one in the objective constant.
            model.p->ca.dcom.objrhs = 0.0;
            simplex_compute_objective(model.p);
            model.p->ca.dcom.objrhs = c.objectives[k] - model.p->ca.dcom.lpobjval;
            if (dual_stall_watch(model.p, d)) failed = static_cast<int>(k);
        }
        EXPECT_EQ(failed, c.failsAt);
    }
    model.p->ca.dcom.objrhs = 0.0;
}

TEST(DualPerturbation, CapOfTheAdaptivePerturbationIsBounded) {
    // dpetrb caps the amount by dividing by 10: a zero, tiny, infinite or
    // NaN cap must neither hang nor give a non-finite amount.
    struct Case {
        double dpetrb;
    };
    NetlibProblem model("afiro");
    ASSERT_EQ(model.Solve().status, 'O');
    SimplexWork *w = simplex_work(model.p);
    ASSERT_NE(w->dual, nullptr);
    model.p->ca.dssv.zpetrb = 0.0;  // no raise: the cap is the one given
    for (const Case c : {Case{0.0}, Case{1e-300}, Case{4.9e-324}, Case{1e-8}, Case{INFINITY}, Case{NAN}}) {
        model.p->ca.dcom.dpetrb = c.dpetrb;
        w->dual->nPerturb = 0;
        const double a = dual_adaptive_perturbation(model.p);
        EXPECT_TRUE(std::isfinite(a)) << c.dpetrb;
        EXPECT_GT(a, 0.0) << c.dpetrb;
        if (c.dpetrb > 0.0 && std::isfinite(c.dpetrb)) {
            EXPECT_LE(a, 400 * c.dpetrb + 1e-300) << c.dpetrb;
        }
        for (int32_t j = w->kscol; j <= w->nseq; ++j) EXPECT_TRUE(std::isfinite(w->work_costs[j])) << j;
        dual_remove_perturbation(model.p);
    }
}

}  // namespace

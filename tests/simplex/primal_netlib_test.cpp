// Primal simplex on the bundled models: small and medium netlib models reach
// the reference objective (relative 1e-7) with each PRICINGALG, infeasible
// models end infeasible, runs repeat exactly, and a dual optimum handed over
// needs at most a few clean-up pivots. The whole netlib set (every model,
// each PRICINGALG) is measured by bench/primal_netlib.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "library_problem_fixture.h"
#include "core/problem.h"
#include "formats/readprob.h"
#include "qlvo.h"
#include "simplex/primal.h"
#include "simplex/dualdrv.h"
#include "simplex/scaling.h"
#include "simplex/simplex_work.h"
#include "simplex/spxcore.h"
#include "simplex/spx_testsolve.h"
#include "formats/model_sets.h"

namespace {

const std::string kDir = QLVO_SHARED_DATA_DIR;

class PrimalModels : public LibraryProblem {
  protected:
    // Solves set/name with the given PRICINGALG; returns the view's status.
    char Solve(const std::string &set, const std::string &name, int alg, double *obj, int *iters) {
        EXPECT_EQ(QLVOreadprob(p, (kDir + "/" + set + "/" + name).c_str(), ""), 0);
        PrimalLp lp;
        EXPECT_EQ(primal_lp_load(p, &lp), 0);
        lp.c.pricingalg = alg;
        int32_t mode = kPrimalModeFresh;
        primal_run(&lp, &mode);
        *obj = lp.lpobjval;
        *iters = lp.itcnt;
        const char s = lp.qmstat;
        primal_lp_free(&lp);
        return s;
    }
};

struct Case {
    const char *name;
};
const Case kSmall[] = {{"afiro"}, {"sc50a"}, {"sc50b"}, {"adlittle"}, {"blend"}, {"sc105"}, {"share2b"},
                       {"stocfor1"}, {"kb2"}, {"recipe"}, {"boeing2"}, {"scagr7"}, {"sc205"}, {"share1b"},
                       {"vtp.base"}, {"israel"}, {"lotfi"}, {"brandy"}, {"e226"}, {"bore3d"}, {"capri"},
                       {"agg"}, {"scorpion"}, {"scsd1"}, {"beaconfd"},
                       // medium
                       {"bandm"}, {"scagr25"}, {"sctap1"}, {"ship04s"}, {"scfxm1"}, {"ganges"}, {"grow7"},
                       {"fffff800"}, {"etamacro"}, {"finnis"}, {"pilot4"}, {"tuff"}, {"seba"}, {"standata"}};
const int kAlgs[] = {-2, -1, 0, 1, 2, 3};

TEST_F(PrimalModels, NetlibReachesReferenceWithEachPricing) {
    const auto ref = modelsets::References("netlib");
    for (const Case &c : kSmall) {
        auto it = ref.find(c.name);
        if (it == ref.end()) continue;
        for (int alg : kAlgs) {
            double obj = 0;
            int it_count = 0;
            const char s = Solve("netlib", c.name, alg, &obj, &it_count);
            EXPECT_EQ(s, 'O') << c.name << " alg " << alg;
            EXPECT_LE(std::fabs(obj - it->second), 1e-7 * std::max(1.0, std::fabs(it->second)))
                << c.name << " alg " << alg << " obj " << obj << " ref " << it->second;
        }
    }
}

const Case kInfeasible[] = {{"bgprtr"}, {"box1"}, {"ex72a"}, {"ex73a"}, {"forest6"}, {"galenet"},
                            {"itest2"}, {"itest6"}, {"klein1"}, {"woodinfe"}, {"chemcom"}, {"qual"}, {"gran"}};

TEST_F(PrimalModels, InfeasibleModelsEndInfeasibleWithEachPricing) {
    for (const Case &c : kInfeasible)
        for (int alg : kAlgs) {
            double obj = 0;
            int it_count = 0;
            EXPECT_EQ(Solve("infeas", c.name, alg, &obj, &it_count), 'N') << c.name << " alg " << alg;
        }
}

TEST_F(PrimalModels, RunsRepeatExactly) {
    for (const char *name : {"scagr7", "israel"})
        for (int alg : kAlgs) {
            double obj[2];
            int its[2];
            for (int k = 0; k < 2; ++k) Solve("netlib", name, alg, &obj[k], &its[k]);
            EXPECT_EQ(obj[0], obj[1]) << name << " alg " << alg;
            EXPECT_EQ(its[0], its[1]) << name << " alg " << alg;
        }
}

TEST_F(PrimalModels, DualOptimumHandsOverToThePrimal) {
    const auto ref = modelsets::References("netlib");
    for (const char *name : {"afiro", "sc50a", "adlittle", "blend", "share2b", "boeing2"}) {
        ASSERT_EQ(QLVOreadprob(p, (kDir + "/netlib/" + name).c_str(), ""), 0);
        SpxTestResult r;
        ASSERT_EQ(spx_testsolve(p, 1, &r), 0) << name;
        ASSERT_EQ(r.status, 'O') << name;
        primal_detach_view(p);
        // The pivoting interface sees the dual's basis (the same basic
        // variables; a factorisation may order the positions anew).
        std::vector<int> order(p->ca.icom.nrow), theirs(p->ca.icom.nrow);
        ASSERT_EQ(QLVOgetpivotorder(p, order.data()), 0);
        const SimplexWork *w = simplex_work(p);
        for (int i = 0; i < p->ca.icom.nrow; ++i) theirs[i] = w->basis_header[i + 1] - p->ca.issv.cstyle;
        std::sort(order.begin(), order.end());
        std::sort(theirs.begin(), theirs.end());
        EXPECT_EQ(order, theirs) << name;
        primal_detach_view(p);
        ASSERT_EQ(primal_simplex(p), 0) << name;
        const PrimalLp *lp = primal_attached_view(p);
        ASSERT_NE(lp, nullptr);
        EXPECT_EQ(lp->qmstat, 'O') << name;
        // The dual's optimal basis needs at most a few clean-up pivots.
        EXPECT_LE(lp->itcnt, 5) << name;
        const double v = ref.at(name);
        EXPECT_LE(std::fabs(p->ca.dcom.lpobjval - v), 1e-7 * std::max(1.0, std::fabs(v))) << name;
    }
}

}  // namespace

// kkt_check: primal feasibility, dual feasibility and complementary slackness
// of the solution the getters hand out, checked against the problem data the
// queries hand out (GoogleTest expectations; tolerance 1e-6 relative).
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/problem.h"
#include "prob/probquery.h"
#include "qlvo.h"
#include "solve/solution.h"

// Primal feasibility, dual feasibility and complementary slackness of the
// solution the getters hand out, from the problem data the queries hand out.
inline void check_kkt(QLVOprob p, const std::string &what) {
    const int m = p->ca.icom.nrow, n = p->ca.icom.ncol;
    const double sense = p->ca.dcom.objsense;
    std::vector<double> x(n), slack(m), dual(m), dj(n), c(n), lb(n), ub(n), rhs(m), range(m);
    std::vector<char> type(m);
    ASSERT_EQ(QLVOgetsol_internal(p, x.data(), slack.data(), dual.data(), dj.data()), 0);
    ASSERT_EQ(QLVOgetobj_internal(p, c.data(), 0, n - 1), 0);
    ASSERT_EQ(QLVOgetlb_internal(p, lb.data(), 0, n - 1), 0);
    ASSERT_EQ(QLVOgetub_internal(p, ub.data(), 0, n - 1), 0);
    if (m > 0) {
        ASSERT_EQ(QLVOgetrhs_internal(p, rhs.data(), 0, m - 1), 0);
        ASSERT_EQ(QLVOgetrhsrange_internal(p, range.data(), 0, m - 1), 0);
        ASSERT_EQ(QLVOgetrowtype_internal(p, type.data(), 0, m - 1), 0);
    }
    int64_t nz = 0;
    std::vector<int64_t> start(n + 1);
    ASSERT_EQ(prob_getcols(p, start.data(), nullptr, nullptr, 0, &nz, 0, n - 1), 0);
    std::vector<int32_t> ind(nz);
    std::vector<double> val(nz);
    ASSERT_EQ(prob_getcols(p, start.data(), ind.data(), val.data(), nz, &nz, 0, n - 1), 0);
    constexpr double tol = 1e-6;
    std::vector<double> act(m, 0.0), yta(n, 0.0);
    double obj = p->ca.dcom.objrhs, scale = 1.0;
    for (int j = 0; j < n; ++j) {
        obj += c[j] * x[j];
        scale = std::max(scale, std::fabs(x[j]));
        for (int64_t k = start[j]; k < start[j + 1]; ++k) {
            act[ind[k]] += val[k] * x[j];
            yta[j] += dual[ind[k]] * val[k];
        }
    }
    EXPECT_NEAR(obj, p->ca.dcom.lpobjval, 1e-7 * (1 + std::fabs(obj))) << what;
    for (int j = 0; j < n; ++j) {
        const double t = tol * (1 + std::fabs(x[j]));
        EXPECT_GE(x[j], lb[j] - t) << what << " column " << j;
        EXPECT_LE(x[j], ub[j] + t) << what << " column " << j;
        EXPECT_NEAR(dj[j], c[j] - yta[j], tol * (1 + std::fabs(c[j]))) << what << " column " << j;
        // Dual feasibility and complementarity in the sense of the objective.
        const double d = sense * dj[j];
        const bool atLower = x[j] <= lb[j] + t, atUpper = x[j] >= ub[j] - t;
        if (!atLower) {
            EXPECT_LE(d, tol * (1 + std::fabs(c[j]))) << what << " column " << j;
        }
        if (!atUpper) {
            EXPECT_GE(d, -tol * (1 + std::fabs(c[j]))) << what << " column " << j;
        }
    }
    for (int i = 0; i < m; ++i) {
        const double t = tol * (1 + std::fabs(rhs[i]) + std::fabs(act[i]));
        EXPECT_NEAR(slack[i], rhs[i] - act[i], t) << what << " row " << i;
        const double y = sense * dual[i];
        switch (type[i]) {
            case 'L': EXPECT_GE(slack[i], -t) << what << " row " << i; break;
            case 'G': EXPECT_LE(slack[i], t) << what << " row " << i; break;
            case 'E': EXPECT_NEAR(slack[i], 0.0, t) << what << " row " << i; break;
            case 'R':
                EXPECT_GE(slack[i], -t) << what << " row " << i;
                EXPECT_LE(slack[i], range[i] + t) << what << " row " << i;
                break;
            default: break;
        }
        if (type[i] == 'N') continue;
        const bool slackAtLow = slack[i] <= t, slackAtHigh = type[i] == 'G' ? slack[i] >= -t
                                                            : type[i] == 'R' ? slack[i] >= range[i] - t
                                                                             : false;
        // A row whose slack is strictly inside its bounds has no dual.
        if (!slackAtLow && !slackAtHigh && type[i] != 'E') {
            EXPECT_NEAR(y, 0.0, tol) << what << " row " << i;
        }
        if (type[i] == 'L') {
            EXPECT_LE(y, tol) << what << " row " << i;
        }
        if (type[i] == 'G') {
            EXPECT_GE(y, -tol) << what << " row " << i;
        }
    }
}

// The bound-tightening state: lifecycle, activities, bound changes, rounding,
// probing, covers and the presolve and node runs.
#include <cmath>
#include <string>

#include "bt_model.h"
#include "mip/densebasis.h"

namespace {
const BtCol kBin{0, 1, 'B'};
const BtCol kUnit{0, 1, 'C'};

TEST(BoundTightenState, CallerArraysAreKeptAndInputsRestored) {
    BtProblem m({{'L', 4, {{0, 1}, {1, 2}}}}, {{0, 3}, {1, 1}});
    const int k0 = m.p->ca.icom.kscol;
    double lb[4] = {0, 0, 0, 0}, ub[4] = {0, 3, 1, 0};
    BoundTightenState s;
    s.dclb = lb - k0 + 1;  // caller's arrays, indexed by sequence
    s.dcub = ub - k0 + 1;
    s.dclb[k0 + 1] = 1;
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(boundtighten_init(m.p, &s), 0);
        EXPECT_EQ(s.dclb, lb - k0 + 1);
        EXPECT_EQ(s.mcinfo[k0 + 1], kBtHasLb | kBtHasUb | kBtFixed);
        EXPECT_EQ(s.mcinfo[k0], kBtHasLb | kBtHasUb);
        boundtighten_release(&s);
        EXPECT_EQ(s.dclb, lb - k0 + 1);
        EXPECT_EQ(s.mcinfo, nullptr);
        EXPECT_EQ(s.ifinit, 0);
    }
    boundtighten_release(nullptr);
    boundtighten_release(&s);  // not initialised: nothing
}

TEST(BoundTightenState, PresolveModeCountsLargeBoundsAsInfinite) {
    BtProblem m({{'L', 4, {{0, 1}}}}, {{-kInf, 1e12}});
    BoundTightenState s;
    s.ifpresolve = 1;
    ASSERT_EQ(boundtighten_init(m.p, &s), 0);
    EXPECT_EQ(s.dinfup, 1e8);
    EXPECT_EQ(s.mcinfo[m.Seq(0)], 0);
    boundtighten_release(&s);
}

TEST(BoundTightenActivity, RowActivityTable) {
    struct Case {
        const char *name;
        std::vector<BtCol> cols;
        std::vector<std::pair<int, double>> terms;
        bool mip;
        double maxact, minact;
        int maxinf, mininf;
        double gap;
    } cases[] = {
        {"one free column", {{0, 1}, {-kInf, kInf}}, {{0, 2}, {1, 1}}, false, 2, 0, 1, 1, kInf},
        {"tiny unbounded entry", {{0, 1}, {0, kInf}}, {{0, 2}, {1, 1e-9}}, false, 2, 0, 1, 0, 2 * (1 - 1e-6)},
        {"discrete tiny range", {{0, 2.5e-6, 'I'}}, {{0, 4}}, true, 1e-5, 0, 0, 0, 0},
        {"continuous range 1", {{0, 1}}, {{0, -3}}, false, 0, -3, 0, 0, 3 * (1 - 1e-6)},
        {"fixed column", {{2, 2}, {0, 1}}, {{0, 5}, {1, 1}}, false, 11, 10, 0, 0, 1 - 1e-6},
    };
    for (const Case &c : cases) {
        BtProblem m({{'L', 100, c.terms}}, c.cols);
        for (int all : {1, 0}) {
            BtState s(m.p, c.mip, false);
            if (all)
                boundtighten_refresh_activities(s.get(), 1);
            else
                boundtighten_row_activity(s.get(), 1, 1);
            EXPECT_NEAR(s->drmaxact[1], c.maxact, 1e-12) << c.name;
            EXPECT_NEAR(s->drminact[1], c.minact, 1e-12) << c.name;
            EXPECT_EQ(s->nrmaxinf[1], c.maxinf) << c.name;
            EXPECT_EQ(s->nrmininf[1], c.mininf) << c.name;
            EXPECT_NEAR(s->drmaxgap[1], c.gap, 1e-9 * std::max(1.0, c.gap)) << c.name;
            EXPECT_TRUE(s->mrinfo[1] & kBtValid) << c.name;
        }
    }
}

TEST(BoundTightenActivity, WithCallerBounds) {
    BtProblem m({{'L', 100, {{0, 2}, {1, -1}}}}, {{0, 1}, {0, 1}});
    BtState s(m.p);
    std::vector<double> lb(m.Seq(2)), ub(m.Seq(2));
    lb[m.Seq(0)] = 1, ub[m.Seq(0)] = 3, lb[m.Seq(1)] = -kInf, ub[m.Seq(1)] = 2;
    double mn, mx;
    int32_t nn, nx;
    int feasible = 0;
    boundtighten_row_activity_with_bounds(s.get(), 1, lb.data(), ub.data(), &mn, &mx, &nn, &nx, &feasible);
    EXPECT_EQ(feasible, 1);
    EXPECT_EQ(mx, 6);
    EXPECT_EQ(nx, 1);
    EXPECT_EQ(mn, 0);
    EXPECT_EQ(nn, 0);
    EXPECT_EQ(s->drmaxact[1], 2);  // the state's fields are untouched
}

TEST(BoundTightenChange, IncrementalUpdatesTable) {
    struct Case {
        const char *name;
        BtCol col;
        double v;
        int upper;
        double dmax;  // change of drmaxact
        int dmaxinf;
        bool gapInf;
    } cases[] = {
        {"upper 5 to 3", {0, 5}, 3, 1, -4, 0, false},
        {"upper inf to 10", {0, kInf}, 10, 1, 20, -1, true},
        {"upper 5 to inf", {0, 5}, kInf, 1, -10, 1, true},
        {"same value", {0, 5}, 5, 1, 0, 0, false},
    };
    for (const Case &c : cases) {
        BtProblem m({{'L', 100, {{0, 2}, {1, 1}}}}, {c.col, {0, 1}});
        BtState s(m.p);
        const double mx = s->drmaxact[1], gap = s->drmaxgap[1];
        const int nx = s->nrmaxinf[1];
        boundtighten_change_bound(s.get(), m.Seq(0), c.v, c.upper, nullptr);
        EXPECT_NEAR(s->drmaxact[1] - mx, c.dmax, 1e-12) << c.name;
        EXPECT_EQ(s->nrmaxinf[1] - nx, c.dmaxinf) << c.name;
        if (c.gapInf)
            EXPECT_EQ(s->drmaxgap[1], kInf) << c.name;
        else
            EXPECT_EQ(s->drmaxgap[1], gap) << c.name;
    }
}

TEST(BoundTightenChange, CancellationRecomputesTheRow) {
    BtProblem m({{'L', 100, {{0, 1}, {1, 1}}}}, {{0, 1e9}, {0, 1e-3}});
    BtState s(m.p);
    boundtighten_change_bound(s.get(), m.Seq(0), 0.0, 1, nullptr);
    EXPECT_TRUE(s->mrinfo[1] & kBtValid);  // the row-wise copy is valid: recomputed at once
    EXPECT_EQ(s->drmaxact[1], 1e-3);
}

TEST(BoundTightenChange, BinaryFixings) {
    BtProblem m({{'L', 100, {{0, 3}, {1, 1}}}}, {kBin, {0, 1}});
    BtState s(m.p, true);
    const double mx = s->drmaxact[1];
    BtQueue touched(m.p, 1, 1);
    boundtighten_change_bound(s.get(), m.Seq(0), 1.0, 1, touched.q);  // already 1: nothing
    EXPECT_TRUE(touched.Items().empty());
    boundtighten_change_bound(s.get(), m.Seq(0), 0.0, 1, touched.q);
    EXPECT_EQ(s->drmaxact[1], mx - 3);
    EXPECT_TRUE(s->mcinfo[m.Seq(0)] & kBtFixed);
    EXPECT_EQ(touched.Items(), std::vector<int>{1});
    s->drmaxgap[1] = 0;
    boundtighten_change_bound(s.get(), m.Seq(0), 1.0, 1, nullptr);  // loosening back
    EXPECT_GE(s->drmaxgap[1], 3 * (1 - m.p->ca.dssv.miptol));
}

TEST(BoundTightenChange, CommittedLowerBoundSnapsAndRounds) {
    BtProblem m({{'L', 100, {{0, 1}, {1, 1}}}}, {{0, 5}, {0, 3.5, 'I'}});
    BtState s(m.p, true);
    struct Case {
        int col;
        double v, expect;
        int applied;
    } cases[] = {{0, 5 - 5e-10, 5, 1}, {0, 4.9, 4.9, 1}, {1, 3.2, 3.5, 1}};
    for (const Case &c : cases) {
        double v = c.v;
        int applied = 0;
        s->dclb[m.Seq(c.col)] = 0;
        boundtighten_refresh_column_flags(s.get());
        ASSERT_EQ(boundtighten_commit_lower_bound(s.get(), m.Seq(c.col), &v, 1, nullptr, nullptr, &applied), 0);
        EXPECT_EQ(applied, c.applied);
        EXPECT_NEAR(s->dclb[m.Seq(c.col)], c.expect, 1e-12);
    }
}

TEST(BoundTightenChange, RoundingTable) {
    BtProblem m({{'L', 100, {{0, 1}, {1, 1}}}}, {{0, 10, 'I'}, {0, 10, 'S', 5}});
    struct Case {
        int col;
        bool up;
        double v, out;
        int moved;
    } cases[] = {{0, true, 2.0000001, 2, 0}, {0, true, 2.3, 3, 1}, {0, false, 2.7, 2, 1},
                 {1, false, 3, 0, 1},        {1, false, 5.0000000001, 5, 0}, {1, true, 4.9999999995, 5, 0}};
    for (const Case &c : cases) {
        double v = c.v;
        const int r = c.up ? boundtighten_round_upper(m.p, m.Seq(c.col), &v)
                           : boundtighten_round_lower(m.p, m.Seq(c.col), &v);
        EXPECT_NEAR(v, c.out, 1e-12) << c.v;
        EXPECT_EQ(r, c.moved) << c.v;
    }
}

TEST(BoundTightenChange, GridColumnsRoundToTheirStep) {
    BtProblem m({{'L', 100, {{0, 1}}}}, {{0, 10}});
    double step[2] = {0, 0.25};
    m.p->parcom->pColStep = step;
    m.p->parcom->nColStep = 1;
    double v = 1.1;
    EXPECT_EQ(boundtighten_round_lower(m.p, m.Seq(0), &v), 1);
    EXPECT_EQ(v, 1.0);
    v = 1.1;
    EXPECT_EQ(boundtighten_round_upper(m.p, m.Seq(0), &v), 1);
    EXPECT_EQ(v, 1.25);
    m.p->search.bNodeMatrix = 1;  // node-specific matrix: no grid rounding
    v = 1.1;
    EXPECT_EQ(boundtighten_round_lower(m.p, m.Seq(0), &v), 0);
    EXPECT_EQ(v, 1.1);
    m.p->search.bNodeMatrix = 0;
    m.p->parcom->pColStep = nullptr;
    m.p->parcom->nColStep = 0;
}

TEST(BoundTightenProbe, TentativeBoundsTable) {
    // x + y <= 1, y + z >= 1 over [0,1] columns.
    BtProblem m({{'L', 1, {{0, 1}, {1, 1}}}, {'G', 1, {{1, 1}, {2, 1}}}}, {kUnit, kUnit, kUnit});
    BtState s(m.p);
    auto fresh = [&](std::vector<double> &lb, std::vector<double> &ub) {
        lb.assign(s->kclast + 1, 0.0);
        ub.assign(s->kclast + 1, 0.0);
        for (int j = s->kcfirst; j <= s->kclast; ++j) lb[j] = s->dclb[j], ub[j] = s->dcub[j];
    };
    std::vector<double> lb, ub;
    fresh(lb, ub);
    BtQueue res(m.p, s->kcfirst, s->kclast);
    int feasible = 0;
    // x >= 1 forces y to 0 (forcing row), one level deep: z is not reached.
    ASSERT_EQ(boundtighten_probe_bound(s.get(), m.Seq(0), 1.0, 0, 128, lb.data(), ub.data(), res.q, &feasible), 0);
    EXPECT_EQ(feasible, 1);
    EXPECT_EQ(ub[m.Seq(1)], 0.0);
    EXPECT_EQ(lb[m.Seq(2)], 0.0);
    EXPECT_EQ(s->dcub[m.Seq(1)], 1.0);  // the state is untouched
    // A tentative upper bound beyond the result lower bound + FEASTOL is infeasible at once.
    fresh(lb, ub);
    lb[m.Seq(2)] = 0.5;
    ASSERT_EQ(boundtighten_probe_bound(s.get(), m.Seq(2), 0.4, 1, 128, lb.data(), ub.data(), nullptr, &feasible), 0);
    EXPECT_EQ(feasible, 0);
    // A tentative bound at the state's bound only updates the arrays.
    fresh(lb, ub);
    ub[m.Seq(0)] = 0.5;
    ASSERT_EQ(boundtighten_probe_bound(s.get(), m.Seq(0), 0.7, 1, 128, lb.data(), ub.data(), nullptr, &feasible), 0);
    EXPECT_EQ(ub[m.Seq(0)], 0.5);
    // Rows longer than the limit are skipped.
    fresh(lb, ub);
    ASSERT_EQ(boundtighten_probe_bound(s.get(), m.Seq(0), 1.0, 0, 1, lb.data(), ub.data(), nullptr, &feasible), 0);
    EXPECT_EQ(ub[m.Seq(1)], 1.0);
    // Probing after applying a change to the state: the queued rows.
    fresh(lb, ub);
    BtQueue rows(m.p, 1, 2);
    boundtighten_change_bound(s.get(), m.Seq(1), 0.0, 1, rows.q);
    ub[m.Seq(1)] = 0;
    ASSERT_EQ(boundtighten_probe(s.get(), rows.q, 128, lb.data(), ub.data(), nullptr, &feasible), 0);
    EXPECT_EQ(feasible, 1);
    EXPECT_EQ(lb[m.Seq(2)], 1.0);  // row 2 forces z to 1
}

// A covered row 3x1 + 2x2 + 4x3 with the knapsack 2x1 + 2x2 + 2x3 <= 3 of a partner row.
struct CoverFixture {
    BtProblem m{{{'G', 5, {{0, 3}, {1, 2}, {2, 4}}}, {'L', 3, {{0, 2}, {1, 2}, {2, 2}}}}, {kBin, kBin, kBin}};
    BtState s{m.p, true};
    CoverFixture(int flags = 0, double w = 2, double capacity = 3) {
        BoundTightenState *st = s.get();
        EXPECT_EQ(boundtighten_reset_covers(st, 2), 0);
        EXPECT_EQ(boundtighten_grow_covers(st, 1, 3), 0);
        st->ncovers = 1;
        st->ncoverw = 3;
        st->covers[1] = {flags, 1, 2, st->mrstart[1], 1, 0, 3, capacity};
        for (int k = 1; k <= 3; ++k) st->dcoverw[k] = w;
        st->mrcoverstart[1] = 1;
        st->mrcovercount[1] = 1;
        st->mrfreelen[1] = 0;
        boundtighten_sort_row_entries(st, 1);
        EXPECT_EQ(boundtighten_finish_covers(st), 0);
        boundtighten_refresh_activities(st, 1);
    }
};

TEST(BoundTightenCovers, KnapsackCoverActivity) {
    CoverFixture f;
    BoundTightenState *s = f.s.get();
    EXPECT_EQ(s->covers[1].nneg, 0);
    EXPECT_EQ(s->drval[s->covers[1].start], 2.0);  // x2 (key 1) first
    int32_t feasible = 1;
    double mx, mn, sw;
    boundtighten_cover_activity(s, 1, s->dclb, s->dcub, &feasible, &mx, &mn, &sw);
    EXPECT_EQ(mx, 5.5);
    EXPECT_EQ(mn, 0.0);
    EXPECT_GT(sw, 0.0);
    EXPECT_EQ(s->drmaxact[1], 5.5);
    EXPECT_TRUE(s->mrinfo[2] & kBtPartner);
    // The covered row cannot reach 5 within the knapsack: propagation proves it.
    ASSERT_EQ(boundtighten_propagate(s, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(s->iffeasible, 0);
}

TEST(BoundTightenCovers, InactiveAndInfeasibleCovers) {
    {
        CoverFixture f(0, 1, 3);  // weights sum to 3: the knapsack never binds
        BoundTightenState *s = f.s.get();
        int32_t feasible = 1;
        double mx, mn;
        boundtighten_cover_activity(s, 1, s->dclb, s->dcub, &feasible, &mx, &mn, nullptr);
        EXPECT_TRUE(s->covers[1].flags & kCoverInactive);
        EXPECT_EQ(mx, 9.0);
        EXPECT_EQ(mn, 0.0);
    }
    {
        CoverFixture f;
        BoundTightenState *s = f.s.get();
        for (int c = 0; c < 2; ++c) s->dclb[f.m.Seq(c)] = 1;
        int32_t feasible = 1;
        double mx, mn;
        boundtighten_cover_activity(s, 1, s->dclb, s->dcub, &feasible, &mx, &mn, nullptr);
        EXPECT_EQ(feasible, 0);
    }
}

TEST(BoundTightenCovers, CliqueCoverWithOneFreeBinary) {
    CoverFixture f(kCoverClique, 1, 1);
    BoundTightenState *s = f.s.get();
    for (int c : {0, 1}) boundtighten_change_bound(s, f.m.Seq(c), 0.0, 1, nullptr);
    int32_t feasible = 1;
    double mx, mn;
    boundtighten_cover_activity(s, 1, s->dclb, s->dcub, &feasible, &mx, &mn, nullptr);
    EXPECT_EQ(mx, 4.0);  // base 0 plus the free entry's key
    EXPECT_EQ(mn, 0.0);
    EXPECT_EQ(feasible, 1);
}

TEST(BoundTightenRuns, BranchImplicationsTable) {
    // x + y + z <= 1, y - w >= 0 over [0,1]; branching sets x's lower bound to 1.
    BtProblem m({{'L', 1, {{0, 1}, {1, 1}, {2, 1}}}, {'G', 0, {{1, 1}, {3, -1}}}}, {kUnit, kUnit, kUnit, kUnit});
    struct Case {
        double fraction;
        int capacity;
        int length;
        double ubw;
    } cases[] = {{1.0, 10, 4, 0.0}, {0.0, 10, 1, 1.0}, {1.0, 2, 2, 1.0}};
    for (const Case &c : cases) {
        std::vector<double> lb = BtSeqCopy(m.p->a.dlb_v, m.Seq(4)), ub = BtSeqCopy(m.p->a.dub_v, m.Seq(4));
        std::vector<int32_t> list(c.capacity + 4);
        lb[m.Seq(0)] = 1;
        list[0] = -m.Seq(0);
        int32_t len = 1;
        int infeasible = -1;
        ASSERT_EQ(boundtighten_branch_implications(m.p, lb.data(), ub.data(), c.fraction, list.data(), &len,
                                                   c.capacity, &infeasible),
                  0);
        EXPECT_EQ(infeasible, 0);
        EXPECT_EQ(len, c.length) << c.fraction;
        EXPECT_EQ(ub[m.Seq(3)], c.ubw) << c.fraction;
    }
}

TEST(BoundTightenRuns, NodePropagationWithBudget) {
    BtProblem m({{'L', 1, {{0, 1}, {1, 1}}}, {'G', 1, {{1, 1}, {2, 1}}}, {'L', 0.5, {{2, 1}, {3, 1}}}},
                {kUnit, kUnit, kUnit, kUnit});
    for (int64_t cap : {int64_t{0}, int64_t{2}}) {
        std::vector<double> lb = BtSeqCopy(m.p->a.dlb_v, m.Seq(4)), ub = BtSeqCopy(m.p->a.dub_v, m.Seq(4));
        BtQueue rows(m.p, 1, 3), cols(m.p, m.Seq(0), m.Seq(3));
        int infeasible = -1;
        boundtighten_node_set_bound(m.p, lb.data(), ub.data(), m.Seq(0), 1.0, 0, rows.q, cols.q, &infeasible);
        int64_t work = 0;
        boundtighten_node_propagate(m.p, lb.data(), ub.data(), 1.0, 1, rows.q, cols.q, &infeasible, cap, &work);
        if (cap == 0) {
            // x = 1 -> y = 0 -> z = 1 -> row 3 infeasible (z + w <= 0.5).
            EXPECT_EQ(infeasible, 1);
        } else {
            EXPECT_EQ(infeasible, 0);  // the budget stopped the run first
            EXPECT_GE(work, 2);
            EXPECT_FALSE(zq_IndexQueue_IsEmpty(rows.q));
        }
    }
    // Snapping and refusal of node_set_bound.
    std::vector<double> lb{0, 0, 0, 0, 0, 0, 0, 0}, ub(8, 1.0);
    int infeasible = 0;
    boundtighten_node_set_bound(m.p, lb.data(), ub.data(), m.Seq(0), -5e-7, 1, nullptr, nullptr, &infeasible);
    EXPECT_EQ(ub[m.Seq(0)], 0.0);
    EXPECT_EQ(infeasible, 0);
    boundtighten_node_set_bound(m.p, lb.data(), ub.data(), m.Seq(1), -1e-3, 1, nullptr, nullptr, &infeasible);
    EXPECT_EQ(infeasible, 1);
    EXPECT_EQ(ub[m.Seq(1)], 1.0);
}

std::string g_messages;
void collect(QLVOprob, void *, const char *msg, int len, int type) {
    if (type >= 0 && msg) g_messages.append(msg, len).append("\n");
}

TEST(BoundTightenRuns, PresolvePassReportsBoundsOrWitness) {
    struct Case {
        double rhs;
        int witness;
        bool message;
    } cases[] = {{1, 0, true}, {3, 1, false}};
    for (const Case &c : cases) {
        BtProblem m({{'G', c.rhs, {{0, 1}, {1, 1}}}, {'L', 0.5, {{0, 1}}}}, {{0, 1}, {0, 1}});
        ASSERT_EQ(QLVOaddcbmessage(m.p, collect, nullptr, 0), 0);
        g_messages.clear();
        BoundTightenPresolveLink link;
        link.prob = m.p;
        link.log = 1;
        std::vector<int32_t> lbr(m.Seq(2) + 1), ubr(m.Seq(2) + 1);
        int status = -1;
        boundtighten_presolve_pass(&link, nullptr, lbr.data(), ubr.data(), &status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(link.infeaswitness, c.witness);
        EXPECT_EQ(g_messages.find("new bounds added") != std::string::npos, c.message) << g_messages;
        if (c.message) {
            EXPECT_NE(g_messages.find("Presolve:         2 new bounds added"), std::string::npos) << g_messages;
            EXPECT_EQ(ubr[m.Seq(0)], 2);   // x <= 0.5 from row 2
            EXPECT_EQ(lbr[m.Seq(1)], -1);  // y >= 0.5 from the lower side of row 1
        }
    }
}

TEST(DenseBasis, SmallProblems) {
    DenseBasis *b = nullptr;
    ASSERT_EQ(densebasis_create(&b, 2, 2), 0);
    // Rows: x0 slack of row 0 = 1 - y0 - y1 in [0, inf); structural y0 with cost -1, [0, inf).
    densebasis_reset(b, 1, 1);
    b->T[0][1] = 1.0;
    b->x[0] = 1.0;
    b->lb[0] = 0, b->ub[0] = 1e20;
    b->c[1] = -1, b->lb[1] = 0, b->ub[1] = 1e20;
    densebasis_dual_simplex(b);
    EXPECT_EQ(b->result, -1);  // no dual-feasible start
    densebasis_reset(b, 1, 1);
    b->T[0][1] = 1.0;
    b->x[0] = 1.0;
    b->lb[0] = 0, b->ub[0] = 1e20;
    b->c[1] = 1, b->lb[1] = 0, b->ub[1] = 1;
    densebasis_dual_simplex(b);
    EXPECT_EQ(b->result, 1);
    EXPECT_EQ(b->iterations, 0);
    densebasis_destroy(&b);
    EXPECT_EQ(b, nullptr);
}
}  // namespace

namespace {
// x1 + x2 + x3 <= 1 over binaries and a knapsack-like row 3x1 + 2x2 + 4x3 + y <= 10.
struct GubFixture {
    BtProblem m{{{'L', 1, {{0, 1}, {1, 1}, {2, 1}}}, {'L', 10, {{0, 3}, {1, 2}, {2, 4}, {3, 1}}}},
                {{0, 1, 'B'}, {0, 1, 'B'}, {0, 1, 'B'}, {0, 1}}};
    BtState s{m.p, true};
    GubFixture() { boundtighten_flag_binary_uniform_rows(s.get()); }
};

TEST(BoundTightenBuildCovers, GubRowMakesCliqueCovers) {
    GubFixture f;
    BoundTightenState *s = f.s.get();
    ASSERT_EQ(boundtighten_strengthen_rows(s, 1), 0);
    ASSERT_EQ(s->ncovers, 1);
    const RowCover &c = s->covers[1];
    EXPECT_EQ(c.row, 2);
    EXPECT_EQ(c.partner, 1);
    EXPECT_TRUE(c.flags & kCoverClique);
    EXPECT_EQ(c.capacity, 1.0);
    EXPECT_EQ(c.len, 3);
    EXPECT_EQ(s->mrfreelen[2], 1);
    EXPECT_TRUE(s->mrinfo[1] & kBtPartner);
    boundtighten_refresh_activities(s, 0);
    EXPECT_EQ(s->drmaxact[2], 5.0);  // one binary at most: 4 + y
    // A second build replaces the covers.
    ASSERT_EQ(boundtighten_strengthen_rows(s, 1), 0);
    EXPECT_EQ(s->ncovers, 1);
}

TEST(BoundTightenBuildCovers, NothingToCover) {
    {
        BtProblem m({{'L', 1, {{0, 1}, {1, 1}, {2, 1}}}, {'L', 2, {{0, 1}, {1, 1}, {2, 1}}}}, {kBin, kBin, kBin});
        BtState s(m.p, true);
        boundtighten_flag_binary_uniform_rows(s.get());
        ASSERT_EQ(boundtighten_strengthen_rows(s.get(), 1), 0);
        EXPECT_EQ(s->ncovers, 0);  // all rows binary uniform
    }
    {
        BtProblem m({{'L', 1, {{0, 1}, {1, 1}}}, {'L', 10, {{0, 3}, {1, 2}}}}, {kBin, kBin});
        BtState s(m.p, true);
        boundtighten_flag_binary_uniform_rows(s.get());
        ASSERT_EQ(boundtighten_strengthen_rows(s.get(), 1), 0);
        EXPECT_EQ(s->ncovers, 0);  // rows of two entries are never covered
    }
}

TEST(BoundTightenBuildCovers, CliqueTableCovers) {
    GubFixture f;
    BoundTightenState *s = f.s.get();
    const int32_t rowstart[4] = {0, 1, 1, 2};  // row 1: none; row 2: clique 1
    const int64_t cliquestart[3] = {0, 0, 3};
    const int32_t members[3] = {1, -2, 3};
    BoundTightenCliqueTable t;
    t.nrows = 2;
    t.ncliques = 1;
    t.nmembers = 3;
    t.rowstart = rowstart;
    t.cliquestart = cliquestart;
    t.members = members;
    ASSERT_EQ(boundtighten_covers_from_cliques(f.m.p, s, &t), 0);
    ASSERT_EQ(s->ncovers, 1);
    EXPECT_EQ(s->covers[1].capacity, 0.0);  // 1 minus the complemented member
    EXPECT_TRUE(s->covers[1].flags & kCoverClique);
    boundtighten_refresh_activities(s, 0);
    // x1 + (1 - x2) + x3 <= 1: at most one literal true; maximum 3x1 + 2x2 + 4x3 with x2 = 1 when
    // another is on: 4 + 2 = 6, plus y.
    EXPECT_EQ(s->drmaxact[2], 7.0);
    EXPECT_EQ(s->drminact[2], 0.0);
}
}  // namespace

namespace {
TEST(BoundTightenState, CopyCarriesBoundsActivitiesAndCovers) {
    GubFixture f;
    BoundTightenState *s = f.s.get();
    ASSERT_EQ(boundtighten_strengthen_rows(s, 1), 0);
    boundtighten_refresh_activities(s, 0);
    boundtighten_change_bound(s, f.m.Seq(3), 0.5, 1, nullptr);
    BoundTightenState d;
    ASSERT_EQ(boundtighten_copy(f.m.p, &d, s), 0);
    EXPECT_EQ(d.dcub[f.m.Seq(3)], 0.5);
    EXPECT_EQ(d.ncovers, 1);
    EXPECT_EQ(d.drmaxact[2], s->drmaxact[2]);
    EXPECT_NE(d.covers, s->covers);
    ASSERT_EQ(boundtighten_copy(f.m.p, &d, s), 0);  // into an initialised state: old covers freed first
    EXPECT_EQ(d.ncovers, 1);
    ASSERT_EQ(boundtighten_propagate(&d, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(boundtighten_check_state(&d), 0);
    boundtighten_release(&d);
}
}  // namespace

// Power-of-two scaling: the scale byte, the passes on real models, exact
// unscaling, the scale interface with its exponent checks, the objective and
// right-hand-side factors and allocation failures.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>

#include "msg/messaging.h"
#include "scaling_testmodel.h"

namespace {

// A bundled model file.
std::string Model(const char *set, const char *name) {
    std::string s(QLVO_SHARED_DATA_DIR);
    s.append("/").append(set).append("/").append(name).append(".mps.gz");
    return s;
}
std::string Netlib(const char *name) { return Model("netlib", name); }

// Largest scaled magnitude of column j over non-free rows (0 when none).
double ColumnMax(const ScaleTestModel &m, int j) {
    double mx = 0;
    for (int64_t k = m.mstart[j]; k < m.mstart[j] + m.mcount[j]; ++k)
        if (!(m.mrkey[m.mrow[k]] & kRkFreeRow)) mx = std::max(mx, std::fabs(m.dmat[k]));
    return mx;
}

// A small problem: rows L, G, E, N, R; three columns.
void Small(ScaleTestModel &m) {
    m.build("LGENR", {{{1, 1000.0}, {2, 3.0}, {4, 7.0}},
                      {{1, 0.001}, {3, 96.0}, {5, 0.25}},
                      {{2, 5.0}, {3, 0.125}, {5, 40.0}}});
    for (int i = 1; i <= 5; ++i) m.rhs[i] = m.rhs_stored[i] = 10.0 * i;
    m.dcs[6] = m.work_costs[6] = 3.0;
    m.dcs[8] = m.work_costs[8] = -0.5;
    m.dbdme[7] = m.dvub[7] = 4.0;
    m.mckey[7] |= kVsHasUpper;
}

}  // namespace

// Byte b: factor 2^(b-64) at table entry b-1, and its inverse at entry 127-b;
// a byte of 0 reads as 64. The top byte read unsigned or signed is the same byte.
TEST(Scaling, ScaleByteReadings) {
    const double *t = scale_pow2_table();
    for (int b = 1; b <= 127; ++b) {
        SCOPED_TRACE(b);
        const uint32_t word = (static_cast<uint32_t>(b) << 24) | 0x203u;
        const int signed_top = static_cast<int8_t>(word >> 24);
        EXPECT_EQ(vs_scale_byte(word), b);
        EXPECT_EQ(signed_top, b);
        const double f = std::ldexp(1.0, b - 64);
        EXPECT_EQ(scale_factor_of_byte(vs_scale_byte(word)), f);
        EXPECT_EQ(t[b - 1], f);
        EXPECT_EQ(t[127 - signed_top] * f, 1.0);  // "entry 127 - e" undoes the factor exactly
        EXPECT_EQ(vs_with_scale_byte(word, 64) & kVsLowMask, 0x203u);
    }
    EXPECT_EQ(vs_scale_byte(0x203u), 64);
    EXPECT_EQ(t[127 - vs_scale_byte(0x203u)], 1.0);  // entry 63 for a byte of 0
}

// Default SCALING on netlib models: every column maximum in (0.5, 2) unless its
// exponent sits at a bound; unscaling restores every array bit for bit.
TEST(Scaling, DefaultScalingOnNetlibModels) {
    for (const char *name : {"afiro", "adlittle", "blend", "sc205", "25fv47", "pilot", "d2q06c", "greenbea", "fit2d"}) {
        SCOPED_TRACE(name);
        ScaleTestModel m;
        ASSERT_EQ(m.read(Netlib(name)), 0);
        const auto before = m.snap();
        double worstBefore = 0;
        for (int j = m.rows + 1; j <= m.nseq(); ++j) {
            const double c = ColumnMax(m, j);
            if (c > 0) worstBefore = std::max(worstBefore, std::max(c, 1 / c));
        }
        ASSERT_EQ(scale_apply(&m.v, 0), 0);
        EXPECT_EQ(m.v.ifscaled, 1);
        int checked = 0, scaledSeqs = 0;
        for (int j = m.rows + 1; j <= m.nseq(); ++j) {
            const double c = ColumnMax(m, j);
            if (c == 0 || m.byte(j) == 1 || m.byte(j) == 127) continue;
            ++checked;
            EXPECT_GT(c, 0.5) << "column " << j - m.rows;
            EXPECT_LT(c, 2.0) << "column " << j - m.rows;
        }
        for (int s = 1; s <= m.nseq(); ++s) scaledSeqs += m.byte(s) != 64;
        EXPECT_GT(checked, 0);
        if (worstBefore >= 2) { EXPECT_GT(scaledSeqs, 0); }
        scale_unscale(&m.v, 0);
        EXPECT_EQ(m.v.ifscaled, 0);
        EXPECT_TRUE(m.snap() == before);
    }
}

// The passes SCALING selects, their bounds and exclusions, on one model.
TEST(Scaling, PassSelectionAndBounds) {
    struct Case {
        const char *what;
        int scaling, maxscale;
        bool rowsAll64, colsAll64, rowsAtMost64, colsAtLeast64;
    };
    const Case cases[] = {
        {"row max pass alone (0x20|0x4)", 0x24, 64, false, true, false, false},
        {"column max pass alone (0x4)", 0x4, 64, true, false, false, false},
        {"MAXSCALEFACTOR 0 pins all", 163, 0, true, true, false, false},
        {"bit 10: rows never up", 163 | 0x400, 64, false, false, true, false},
        {"bit 11: columns never down", 163 | 0x800, 64, false, false, false, true},
        {"geometric mean passes", 0x40 | 0x7, 64, false, false, false, false},
        {"xscale max/min", 0x8, 64, false, false, false, false},
        {"xscale least squares", 0x10, 64, false, false, false, false},
        {"xscale both", 0x18, 64, false, false, false, false},
        {"singleton then default", 163 | 0x8000, 64, false, false, false, false},
        {"component then default", 163 | 0x20000, 64, false, false, false, false},
        {"balance passes", 0x10000, 64, false, false, false, false},
        {"MAXSCALEFACTOR 3", 163, 3, false, false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScaleTestModel m;
        ASSERT_EQ(m.read(Netlib("scagr7")), 0);
        const auto before = m.snap();
        m.v.scaling = c.scaling;
        m.v.maxscalefactor = c.maxscale;
        ASSERT_EQ(scale_apply(&m.v, 0), 0);
        const int lo = std::max(1, 64 - c.maxscale), hi = std::min(127, 64 + c.maxscale);
        bool rows64 = true, cols64 = true;
        for (int s = 1; s <= m.nseq(); ++s) {
            const int b = m.byte(s);
            EXPECT_GE(b, lo);
            EXPECT_LE(b, hi);
            (s <= m.rows ? rows64 : cols64) &= b == 64;
            if (s <= m.rows && c.rowsAtMost64) { EXPECT_LE(b, 64); }
            if (s > m.rows && c.colsAtLeast64) { EXPECT_GE(b, 64); }
            if (s <= m.rows && (m.mrkey[s] & kRkFreeRow) && (c.scaling & 0x18)) { EXPECT_EQ(b, 64); }
        }
        if (c.rowsAll64) { EXPECT_TRUE(rows64); }
        if (c.colsAll64) { EXPECT_TRUE(cols64); }
        if (!c.rowsAll64 && !c.colsAll64 && c.maxscale > 0) { EXPECT_FALSE(rows64 && cols64); }
        scale_unscale(&m.v, 0);
        EXPECT_TRUE(m.snap() == before);
    }
}

// A column whose entries are all in free rows, integer columns of a MIP and
// cone rows keep 64; the objective rows named by iobjch/iobj stay unscaled.
TEST(Scaling, ExcludedAndPinnedSequences) {
    ScaleTestModel m;
    m.build("LNLL", {{{2, 1000.0}}, {{1, 512.0}, {3, 3.0}}, {{1, 100.0}, {3, 0.01}, {4, 7.0}}, {{4, 5000.0}}});
    m.mckey[5 + 3] |= 0x1000;  // column 4 integer
    m.mrkey[3] |= kRkCone;
    m.v.nglent = 1;
    m.v.cones = 1;
    m.v.iobjch = 1;
    ASSERT_EQ(scale_apply(&m.v, 0), 0);
    EXPECT_EQ(m.byte(5), 64);      // column 1: only a free-row entry
    EXPECT_EQ(m.byte(8), 64);      // integer column
    EXPECT_EQ(m.byte(3), 64);      // cone row
    EXPECT_EQ(m.byte(1), 64);      // iobjch
    EXPECT_NE(m.byte(7), 64);      // an ordinary column moves
}

// QLVOscale / QLVOgetscale round trip, exact values, and the unscaled state.
TEST(Scaling, ScaleGetscaleRoundTrip) {
    ScaleTestModel m;
    m.build("LG", {{{1, 3.0}, {2, 5.0}}, {{2, 7.0}}});
    const auto before = m.snap();
    const int mr[2] = {1, -2};
    ASSERT_EQ(QLVOscale_internal(&m.v, mr, nullptr), 0);
    int gr[2] = {9, 9}, gc[2] = {9, 9};
    ASSERT_EQ(QLVOgetscale_internal(&m.v, gr, gc), 0);
    EXPECT_EQ(gr[0], 1);
    EXPECT_EQ(gr[1], -2);
    EXPECT_EQ(gc[0], 0);
    EXPECT_EQ(gc[1], 0);
    EXPECT_EQ(m.dmat[0], 6.0);
    EXPECT_EQ(m.dmat[1], 1.25);
    EXPECT_EQ(m.v.ifscaled, 1);
    // Column factors; a second call replaces the scaling rather than adding to it.
    const int mc[2] = {-3, 63};
    ASSERT_EQ(QLVOscale_internal(&m.v, nullptr, mc), 0);
    ASSERT_EQ(QLVOgetscale_internal(&m.v, gr, gc), 0);
    EXPECT_EQ(gr[0], 0);
    EXPECT_EQ(gc[0], -3);
    EXPECT_EQ(gc[1], 63);
    EXPECT_EQ(m.dmat[0], 3.0 / 8);
    EXPECT_EQ(m.dmat[2], std::ldexp(7.0, 63));
    scale_unscale(&m.v, 0);
    EXPECT_TRUE(m.snap() == before);
    // Both null: computed as scale_apply does.
    ASSERT_EQ(QLVOscale_internal(&m.v, nullptr, nullptr), 0);
    EXPECT_EQ(m.v.ifscaled, 1);
    // No problem loaded, presolved problem.
    m.v.istate = 0;
    EXPECT_NE(QLVOgetscale_internal(&m.v, gr, gc), 0);
    EXPECT_EQ(m.v.error_number, 91);
    m.v.istate = 1;
    m.v.presolvestate |= 0x2;
    EXPECT_NE(QLVOscale_internal(&m.v, mr, nullptr), 0);
    EXPECT_EQ(m.v.error_number, 268);
}

// Caller exponents are checked before they are biased (no overflow); every
// refusal names the row or column and leaves the problem unscaled and intact.
TEST(Scaling, ExponentValidation) {
    struct Case {
        const char *what;
        int row0, row1, col0;
        bool intCol;
        int message;  // printed number, 0: accepted
        int number;   // number printed in the message (CSTYLE 1: from 0)
    };
    const Case cases[] = {
        {"in range", 63, -63, 5, false, 0, 0},
        {"row 64", 0, 64, 0, false, 1092, 1},
        {"row -64", -64, 0, 0, false, 1092, 0},
        {"row INT_MAX", INT_MAX, 0, 0, false, 1092, 0},
        {"row INT_MIN", 0, INT_MIN, 0, false, 1092, 1},
        {"column INT_MAX", 0, 0, INT_MAX, false, 1092, 0},
        {"column -64", 0, 0, -64, false, 1092, 0},
        {"integer column", 0, 0, 2, true, 1093, 0},
        {"integer column at 0", 1, 0, 0, true, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScaleTestModel m;
        m.build("LG", {{{1, 3.0}, {2, 5.0}}, {{2, 7.0}}});
        if (c.intCol) m.mckey[3] |= 0x1000;
        const auto before = m.snap();
        const long invalid = zq_Messaging_RaisedCount(MSG_INVALIDSCALEFACTOR);
        const int mr[2] = {c.row0, c.row1}, mc[2] = {c.col0, 0};
        const int rc = QLVOscale_internal(&m.v, mr, mc);
        if (c.message == 0) {
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(m.v.ifscaled, 1);
            continue;
        }
        EXPECT_EQ(rc, 32);
        EXPECT_EQ(m.v.error_number, c.message);
        if (c.message == 1092) { EXPECT_EQ(zq_Messaging_RaisedCount(MSG_INVALIDSCALEFACTOR), invalid + 1); }
        EXPECT_EQ(m.v.ifscaled, 0);
        EXPECT_TRUE(m.snap() == before);
    }
    // Combined bytes are checked too: a scaled row cannot be pushed past 127.
    ScaleTestModel m;
    m.build("LG", {{{1, 3.0}, {2, 5.0}}, {{2, 7.0}}});
    int32_t v[5] = {64, 100, 64, 64, 64};
    ASSERT_EQ(scale_apply_exponents(&m.v, v, 0), 0);
    const auto before = m.snap();
    v[1] = 100;
    EXPECT_EQ(scale_apply_exponents(&m.v, v, 0), -3);
    EXPECT_TRUE(m.snap() == before);
}

// Bounds reaching infinity become infinite; ranges of 0 and infinity and zero
// costs are never scaled; scale_to_exponents returns to saved exponents.
TEST(Scaling, ScaledStateEdges) {
    ScaleTestModel m;
    Small(m);
    m.dbdme[5] = m.dvub[5] = 0.0;  // range 0 on the ranged row
    m.dbdme[7] = m.dvub[7] = 1.0e18;
    m.dlbme[6] = m.dvlb[6] = -1.0e18;
    m.mckey[6] |= kVsHasLower;
    int32_t v[9] = {64, 60, 64, 64, 64, 66, 70, 57, 64};  // rows 1..5, columns 6..8
    ASSERT_EQ(scale_apply_exponents(&m.v, v, 0), 0);
    EXPECT_EQ(m.dbdme[5], 0.0);
    EXPECT_EQ(m.dbdme[1], 1.0e20);  // L row: infinite range
    EXPECT_EQ(m.dbdme[7], 1.0e20);  // 1e18 * 2^7 reached infinity
    EXPECT_EQ(m.dvub[7], 1.0e20);
    EXPECT_FALSE(m.mckey[7] & kVsHasUpper);
    EXPECT_FALSE(m.mckey[7] & kVsFree);  // it keeps its finite lower bound
    EXPECT_EQ(m.dlbme[6], std::ldexp(-1.0e18, -6));
    EXPECT_EQ(m.dcs[7], 0.0);
    EXPECT_EQ(m.rhs[5], m.rhs_stored[5]);
    // Save, unscale, rescale to the saved exponents.
    m.v.ifscaled = 1;
    std::vector<uint32_t> rowsSaved(m.mckey.begin(), m.mckey.begin() + 6);
    std::vector<uint32_t> colsSaved(m.mckey.begin() + 5, m.mckey.end());
    const auto scaled = m.snap();
    scale_unscale(&m.v, 0);
    EXPECT_EQ(m.byte(6), 64);
    ASSERT_EQ(scale_to_exponents(&m.v, rowsSaved.data(), colsSaved.data()), 0);
    EXPECT_TRUE(m.snap() == scaled);
}

// Objective factor: cost spreads and the factors they give.
TEST(Scaling, ObjectiveFactor) {
    struct Case {
        double cmin, cmax;
        double dobjsf, dmnc;
    };
    const Case cases[] = {
        {0, 0, 1.0, 10.0},                        // all costs zero
        {0.01, 1.0e7, std::ldexp(1, -8), 1.0},    // v = 0.001, k = -9
        {2.0, 1.0e7, std::ldexp(1, -6), 1.0},     // v = 0.005, k = -7
        {1.0, 10.0, 1.0, 1.0},                    // nothing to do
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cmax);
        ScaleTestModel m;
        Small(m);
        m.dcs[6] = c.cmin;
        m.dcs[7] = c.cmax;
        m.dcs[8] = 0;
        m.v.scaling = 163;
        scale_choose_objective_factor(&m.v);
        EXPECT_EQ(m.v.dobjsf, c.dobjsf);
        EXPECT_EQ(m.v.dmnc, c.dmnc);
        scale_set_objective_factor(&m.v, m.v.dobjsf);
        EXPECT_EQ(m.v.ifobjsc, c.dobjsf != 1.0);
        EXPECT_EQ(m.work_costs[7], c.cmax * c.dobjsf);
        m.v.dobjbd = 4.0;
        EXPECT_EQ(scale_clear_objective_factor(&m.v), 4.0 / c.dobjsf);
        EXPECT_EQ(m.work_costs[7], c.cmax);
    }
}

// Right-hand-side factor: applied and removed exactly.
TEST(Scaling, RhsFactorRoundTrip) {
    ScaleTestModel m;
    Small(m);
    m.rhs[1] = m.rhs_stored[1] = 1.0e-5;
    const auto before = m.snap();
    scale_choose_rhs_factor(&m.v);
    EXPECT_EQ(m.v.drhssf, 128.0);  // c = 0.001 / 1e-5 = 100, k = 6
    scale_apply_rhs_factor(&m.v, m.v.drhssf);
    EXPECT_EQ(m.v.ifrhssc, 1);
    EXPECT_EQ(m.rhs_stored[1], 1.0e-5 * 128);
    scale_remove_rhs_factor(&m.v);
    EXPECT_EQ(m.v.ifrhssc, 0);
    EXPECT_TRUE(m.snap() == before);
}

// Messages of the logarithmic passes only with IFMSG.
TEST(Scaling, XscaleMessages) {
    for (int ifmsg : {0, 1}) {
        ScaleTestModel m;
        ASSERT_EQ(m.read(Netlib("afiro")), 0);
        m.v.scaling = 0x8;
        m.v.ifmsg = ifmsg;
        const long n = zq_Messaging_RaisedCount(MSG_SCALING);
        ASSERT_EQ(scale_apply(&m.v, 0), 0);
        EXPECT_EQ(zq_Messaging_RaisedCount(MSG_SCALING) - n, ifmsg ? 4 : 0);
    }
}

// Every allocation of a run failing in turn: -1 and the problem unchanged.
TEST(Scaling, AllocationFailureLeavesProblemUnchanged) {
    for (int scaling : {163, 0x18, 0x20000 | 163, 0x10000}) {
        for (int n = 1; n <= 8; ++n) {
            SCOPED_TRACE(scaling);
            SCOPED_TRACE(n);
            ScaleTestModel m;
            Small(m);
            m.v.scaling = scaling;
            const auto before = m.snap();
            scale_test_fail_allocation(n);
            const int rc = scale_apply(&m.v, 0);
            scale_test_fail_allocation(0);
            if (rc == 0) {
                EXPECT_EQ(m.v.ifscaled, 1);
                break;  // fewer than n allocations in this run
            }
            EXPECT_EQ(rc, -1);
            EXPECT_EQ(m.v.ifscaled, 0);
            EXPECT_TRUE(m.snap() == before);
        }
    }
}

// The largest bundled models: scaled and unscaled exactly; the time is printed.
TEST(Scaling, LargestModels) {
    for (const std::string &path : {Model("miplib3", "nw04"), Netlib("fit2d"), Model("miplib3", "fast0507")}) {
        SCOPED_TRACE(path);
        ScaleTestModel m;
        ASSERT_EQ(m.read(path), 0);
        const auto before = m.snap();
        const auto t0 = std::chrono::steady_clock::now();
        ASSERT_EQ(scale_apply(&m.v, 0), 0);
        const auto t1 = std::chrono::steady_clock::now();
        scale_unscale(&m.v, 0);
        const auto t2 = std::chrono::steady_clock::now();
        EXPECT_TRUE(m.snap() == before);
        std::printf("[scaling] %s: %d rows, %d columns, %zu nonzeros: scale %.2f ms, unscale %.2f ms\n",
                    path.substr(path.rfind('/') + 1).c_str(), m.rows, m.cols, m.dmat.size(),
                    std::chrono::duration<double, std::milli>(t1 - t0).count(),
                    std::chrono::duration<double, std::milli>(t2 - t1).count());
    }
}

// Integer-row correction: in a global search, an inequality row scaled far down
// whose continuous entries keep modest exponents returns to 64.
TEST(Scaling, IntegerRowCorrection) {
    for (bool globalSearch : {false, true}) {
        SCOPED_TRACE(globalSearch);
        ScaleTestModel m;
        m.build("LG", {{{1, 1.0e6}, {2, 1.0}}, {{1, 1.0}, {2, 2.0}}});
        m.mckey[4] |= 0x1000 | kVsGlobalEntity;  // column 2 integer
        m.v.nglent = 1;
        if (globalSearch) m.v.presolvestate |= kPsGlobalSearch;
        const auto before = m.snap();
        ASSERT_EQ(scale_apply(&m.v, 0), 0);
        EXPECT_EQ(m.byte(1), globalSearch ? 64 : 45);  // 1e6 = 0.95 * 2^20: exponent 64 - 19
        EXPECT_EQ(m.byte(4), 64);
        scale_unscale(&m.v, 0);
        EXPECT_TRUE(m.snap() == before);
    }
}

// A MIP from the public set: integer columns stay at 64, the rest is scaled,
// and unscaling is exact.
TEST(Scaling, MipModelKeepsIntegerColumns) {
    for (const char *name : {"p0033", "lseu", "stein27"}) {
        SCOPED_TRACE(name);
        ScaleTestModel m;
        ASSERT_EQ(m.read(Model("miplib3", name)), 0);
        int ints = 0;
        for (int j = m.rows + 1; j <= m.nseq(); ++j) ints += (m.mckey[j] & kVsIntegerKinds) != 0;
        ASSERT_GT(ints, 0);
        m.v.nglent = ints;
        m.v.presolvestate |= kPsGlobalSearch;
        const auto before = m.snap();
        ASSERT_EQ(scale_apply(&m.v, 0), 0);
        for (int j = m.rows + 1; j <= m.nseq(); ++j)
            if (m.mckey[j] & kVsIntegerKinds) { EXPECT_EQ(m.byte(j), 64); }
        scale_unscale(&m.v, 0);
        EXPECT_TRUE(m.snap() == before);
    }
}

// Keeping the solution: values, reduced costs and duals follow the factors and
// come back exactly.
TEST(Scaling, KeepSolutionCarriesValuesAndDuals) {
    ScaleTestModel m;
    m.build("LG", {{{1, 3.0}, {2, 5.0}}, {{2, 7.0}}});
    m.nbv[3] = 1.5;
    m.nbv[1] = 2.5;
    m.rc[3] = 0.75;
    m.rc[2] = -3.0;
    const auto before = m.snap();
    const int mr[2] = {2, -1}, mc[2] = {3, 0};
    ASSERT_EQ(scale_rescale(&m.v, mr, mc, 1), 0);
    EXPECT_EQ(m.nbv[3], 1.5 / 8);   // x / C
    EXPECT_EQ(m.nbv[1], 2.5 * 4);   // R s
    EXPECT_EQ(m.rc[3], 0.75 * 8);   // d C
    EXPECT_EQ(m.rc[2], -3.0 * 2);   // y / R
    scale_unscale(&m.v, 1);
    EXPECT_TRUE(m.snap() == before);
}

// Quadratic terms: they count in the statistics of rows and columns unless
// SCALING bit 8 is set; they are stored scaled and come back exactly; cone rows
// exclude their columns; quadratic programmes run the quadratic pass.
TEST(Scaling, QuadraticTerms) {
    struct Case {
        const char *what;
        int scaling;
        int64_t qcelems;
        int rowByte;
    };
    const Case cases[] = {
        {"terms counted", 163, 1, 54},     // row maximum 1024 from the term
        {"bit 8 leaves them out", 163 | 0x100, 1, 64},
        {"no quadratic constraints", 163, 0, 64},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScaleTestModel m;
        m.build("L", {{{1, 1.0}}, {{1, 1.0}}});
        const int32_t k[2] = {1, 1}, l[2] = {1, 2};
        double q[2] = {1024.0, 3.0};
        ScaleQMatrix qm;
        qm.nterms = 2;
        qm.col1 = k;
        qm.col2 = l;
        qm.coef = q;
        ScaleQMatrix *table[2] = {nullptr, &qm};
        m.v.row_q = table;
        m.v.qcelems = c.qcelems;
        m.v.scaling = c.scaling;
        ASSERT_EQ(scale_apply(&m.v, 0), 0);
        EXPECT_EQ(m.byte(1), c.rowByte);
        EXPECT_EQ(qm.scaled, 1);
        EXPECT_EQ(qm.row_exponent, c.rowByte);
        EXPECT_EQ(q[0], std::ldexp(1024.0, c.rowByte - 64 + 2 * (m.byte(2) - 64)));
        scale_unscale(&m.v, 0);
        EXPECT_EQ(qm.scaled, 0);
        EXPECT_EQ(q[0], 1024.0);
        EXPECT_EQ(q[1], 3.0);
    }
    // A cone row keeps 64 together with the columns of its terms.
    ScaleTestModel m;
    m.build("LL", {{{1, 1000.0}, {2, 1000.0}}, {{2, 1000.0}}, {{2, 0.001}}});
    const int32_t k[1] = {1}, l[1] = {2};
    double q[1] = {1.0};
    ScaleQMatrix qm;
    qm.nterms = 1;
    qm.col1 = k;
    qm.col2 = l;
    qm.coef = q;
    ScaleQMatrix *table[3] = {nullptr, &qm, nullptr};
    m.v.row_q = table;
    m.v.qcelems = 1;
    m.v.cones = 1;
    m.mrkey[1] |= kRkCone;
    ASSERT_EQ(scale_apply(&m.v, 0), 0);
    EXPECT_EQ(m.byte(1), 64);
    EXPECT_EQ(m.byte(3), 64);
    EXPECT_EQ(m.byte(4), 64);
    EXPECT_NE(m.byte(2), 64);
    EXPECT_NE(m.byte(5), 64);
}

TEST(Scaling, QuadraticProgrammePass) {
    ScaleTestModel m;
    ASSERT_EQ(m.read(Netlib("afiro")), 0);
    std::vector<int32_t> k, l;
    std::vector<double> q;
    for (int c = 1; c <= m.cols; c += 3) {
        k.push_back(c);
        l.push_back(c);
        q.push_back(1000.0 * c);
    }
    const std::vector<double> q0 = q;
    ScaleQMatrix qm;
    qm.nterms = static_cast<int64_t>(q.size());
    qm.col1 = k.data();
    qm.col2 = l.data();
    qm.coef = q.data();
    m.v.obj_q = &qm;
    m.v.qelems = qm.nterms;
    m.v.concurrentthreads = 2;  // not the LP path: the quadratic pass runs
    m.v.indual = 1;
    const auto before = m.snap();
    ASSERT_EQ(scale_apply(&m.v, 0), 0);
    EXPECT_EQ(qm.scaled, 1);
    EXPECT_EQ(qm.row_exponent, 64);
    int moved = 0;
    for (int s = 1; s <= m.nseq(); ++s) moved += m.byte(s) != 64;
    EXPECT_GT(moved, 0);
    for (size_t t = 0; t < q.size(); ++t) {
        const int j = m.rows + k[t];
        EXPECT_EQ(q[t], std::ldexp(q0[t], 2 * (m.byte(j) - 64)));
    }
    scale_unscale(&m.v, 0);
    EXPECT_TRUE(m.snap() == before);
    EXPECT_TRUE(q == q0);
}

// The scale interface refuses to work without a problem or on a presolved one,
// and stops when pending coefficients cannot be moved into the matrix.
TEST(Scaling, InterfaceRefusals) {
    struct Case {
        const char *what;
        int istate, presolvestate, flushResult;
        int rc, number;  // expected result and printed number (0: none)
    };
    const Case cases[] = {
        {"no problem", 0, kPsColwise, 0, 32, 91},
        {"presolved", 1, kPsColwise | 0x4, 0, 32, 268},
        {"pending, flush fails", 1, kPsColwise | kPsPending, 7, 7, 0},
        {"pending, flushed", 1, kPsColwise | kPsPending, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScaleTestModel m;
        m.build("LG", {{{1, 3.0}, {2, 5.0}}, {{2, 7.0}}});
        m.v.istate = c.istate;
        m.v.presolvestate = c.presolvestate;
        int flushes = 0;
        struct Ctx {
            int *calls;
            int result;
        } ctx{&flushes, c.flushResult};
        m.v.flush_ctx = &ctx;
        m.v.flush_pending = [](void *p) {
            auto *x = static_cast<Ctx *>(p);
            ++*x->calls;
            return x->result;
        };
        const auto before = m.snap();
        const int mr[2] = {1, 1};
        EXPECT_EQ(QLVOscale_internal(&m.v, mr, nullptr), c.rc);
        EXPECT_EQ(m.v.error_number, c.number);
        EXPECT_EQ(flushes, (c.presolvestate & kPsPending) ? 1 : 0);
        if (c.rc != 0) {
            EXPECT_TRUE(m.snap() == before);
            EXPECT_EQ(m.v.ifscaled, 0);
        } else {
            EXPECT_FALSE(m.v.presolvestate & kPsPending);
            EXPECT_EQ(m.byte(1), 65);
        }
    }
}

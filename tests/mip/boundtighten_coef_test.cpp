// Coefficient tightening: the Part's table of one-row cases.
#include <cmath>

#include "bt_model.h"

namespace {
const BtCol kBin{0, 1, 'B'};

struct CoefCase {
    const char *name;
    BtRow row;
    std::vector<BtCol> cols;
    std::vector<double> coefs;  // row coefficients afterwards, in column order
    double rhs;
    int64_t changed, zeroed;
};

TEST(BoundTightenCoef, OneRowTable) {
    const CoefCase cases[] = {
        {"x1 + x2 <= 1.5", {'L', 1.5, {{0, 1}, {1, 1}}}, {kBin, kBin}, {0.5, 0.5}, 0.5, 2, 0},
        {"with an unbounded continuous", {'L', 1.5, {{0, 1}, {1, 1}, {2, 1}}}, {kBin, kBin, {0, kInf}}, {1, 1, 1}, 1.5, 0, 0},
        {"equality", {'E', 1.5, {{0, 1}, {1, 1}}}, {kBin, kBin}, {1, 1}, 1.5, 0, 0},
        {"ranged", {'R', 1.5, {{0, 1}, {1, 1}}, 1}, {kBin, kBin}, {1, 1}, 1.5, 0, 0},
        {"excess within FEASTOL", {'L', 2 - 1e-7, {{0, 1}, {1, 1}}}, {kBin, kBin}, {1, 1}, 2 - 1e-7, 0, 0},
        {"excess not below the swing", {'L', 0.5, {{0, 1}, {1, 1}}}, {kBin, {0, 1}}, {1, 1}, 0.5, 0, 0},
        {"x1 + x2 >= 0.5", {'G', 0.5, {{0, 1}, {1, 1}}}, {kBin, kBin}, {0.5, 0.5}, 0.5, 2, 0},
        {"semi-continuous", {'L', 38, {{0, 10}}}, {{0, 4, 'S', 4}}, {0.5}, 0, 1, 0},
    };
    for (const CoefCase &c : cases) {
        BtProblem m({c.row}, c.cols);
        BtState s(m.p, true);
        BtQueue rows(m.p, 1, 1);
        ASSERT_EQ(boundtighten_coef_tighten(s.get(), nullptr, nullptr, nullptr, rows.q, nullptr), 0) << c.name;
        EXPECT_EQ(s->ncoefchanged, c.changed) << c.name;
        EXPECT_EQ(s->ncoefzeroed, c.zeroed) << c.name;
        EXPECT_NEAR(m.p->a.drhs_v[1], c.rhs, 1e-12) << c.name;
        for (size_t j = 0; j < c.coefs.size(); ++j) {
            const int seq = m.Seq(static_cast<int>(j));
            EXPECT_NEAR(m.p->a.dmatval_v[m.p->a.mstart_v[seq]], c.coefs[j], 1e-12) << c.name << " column " << j;
        }
        EXPECT_EQ(rows.Items().size(), c.changed ? 1u : 0u) << c.name;
        if (c.changed && !c.zeroed) {
            // Activities follow the new coefficients.
            BtState fresh(m.p, true);
            EXPECT_NEAR(s->drmaxact[1], fresh->drmaxact[1], 1e-12) << c.name;
            EXPECT_NEAR(s->drminact[1], fresh->drminact[1], 1e-12) << c.name;
        }
    }
}

int VetoFirst(void *, int, int col, int64_t, int64_t, double, double) { return col == 0 ? 0 : 1; }
int g_vetoCol = -1;
int VetoOne(void *, int, int col, int64_t, int64_t, double, double) { return col == g_vetoCol; }

TEST(BoundTightenCoef, VetoLeavesThatEntry) {
    BtProblem m({{'L', 1.5, {{0, 1}, {1, 1}}}}, {kBin, kBin});
    BtState s(m.p, true);
    g_vetoCol = m.Seq(1);
    ASSERT_EQ(boundtighten_coef_tighten(s.get(), nullptr, VetoOne, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(s->ncoefchanged, 1);
    EXPECT_EQ(m.p->a.dmatval_v[m.p->a.mstart_v[m.Seq(0)]], 0.5);
    EXPECT_EQ(m.p->a.dmatval_v[m.p->a.mstart_v[m.Seq(1)]], 1.0);
    EXPECT_EQ(m.p->a.drhs_v[1], 1.0);  // adjusted only for the accepted change
    (void)VetoFirst;
}

TEST(BoundTightenCoef, FlipBinaryMovesActivities) {
    BtProblem m({{'L', 10, {{0, 3}, {1, 1}}}}, {kBin, {0, 1}});
    BtState s(m.p, true);
    boundtighten_change_bound(s.get(), m.Seq(0), 0.0, 1, nullptr);
    const double mx = s->drmaxact[1], mn = s->drminact[1];
    BtQueue rows(m.p, 1, 1);
    boundtighten_flip_binary(s.get(), m.Seq(0), rows.q);
    EXPECT_EQ(s->dclb[m.Seq(0)], 1.0);
    EXPECT_EQ(s->dcub[m.Seq(0)], 1.0);
    EXPECT_EQ(s->drmaxact[1], mx + 3);
    EXPECT_EQ(s->drminact[1], mn + 3);
    EXPECT_EQ(rows.Items(), std::vector<int>{1});
}
}  // namespace

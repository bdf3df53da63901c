// Forrest-Tomlin update outcomes and small factorisation edge cases.
#include <gtest/gtest.h>

#include "lu_spike.h"
#include "msg/messaging.h"

using namespace lutest;

namespace {

int32_t position_of(const Bed &bed, int32_t seq) {
    for (int32_t j = 1; j <= bed.prob.nrow; ++j)
        if (bed.header[j] == seq) return j;
    return 0;
}

// A 4-row matrix: columns 0 and 1 equal, the others generic.
Matrix small_matrix() {
    Matrix m;
    m.nrow = 4;
    m.cols = {{{1, 2.0}, {2, 1.0}}, {{1, 2.0}, {2, 1.0}}, {{2, 3.0}, {3, 1.0}, {4, 1.0}}, {{3, 2.0}, {4, -1.0}},
              {{1, 1.0}, {4, 5.0}}};
    return m;
}

struct UpdateCase {
    const char *name;
    int32_t itsinv;       // iterations since the factorisation
    double alpha_scale;   // dalpha passed = true alpha times this
    bool degenerate;      // leave in a row where the entering column has no weight
    int expect_status;
    bool applied;         // the new column entered U
    long ft_messages, jt_messages;
};

const UpdateCase kUpdateCases[] = {
    {"agrees", 1, 1.0, false, kLuUpdateOk, true, 0, 0},
    {"disagrees late: not applied", 5, 1.5, false, kLuUpdateUnstable, false, 1, 0},
    {"disagrees early: applied after the growth report", 1, 1.5, false, kLuUpdateUnstable, true, 1, 1},
    {"tiny pivot early: rejected", 1, 1.0, true, kLuUpdateTinyPivot, false, 1, 1},
    {"tiny pivot late", 5, 1.0, true, kLuUpdateUnstable, false, 1, 0},
};

class LuUpdateStatus : public ::testing::TestWithParam<UpdateCase> {};

TEST_P(LuUpdateStatus, Outcome) {
    const UpdateCase &c = GetParam();
    Matrix m = small_matrix();
    Bed bed(m);
    bed.set_header({5, 7, 8, 9});  // columns 0, 2, 3, 4
    ASSERT_EQ(bed.invert(), 0);
    ASSERT_EQ(bed.prob.nsing, 0);
    bed.prob.ifmsg = 1;
    bed.prob.itsinv = c.itsinv;
    std::vector<double> x = spike_ftran(bed, 6);  // column 1 = column 0
    const int32_t p0 = position_of(bed, 5);
    int32_t p = p0;
    if (c.degenerate)
        for (int32_t j = 1; j <= 4; ++j)
            if (j != p0) p = j;
    bed.prob.irowp = p;
    bed.prob.dalpha = c.degenerate ? 1.0 : x[p] * c.alpha_scale;
    const int32_t cols = bed.factor->n_u_cols, etas = bed.factor->n_r_etas;
    const long ft = zq_Messaging_RaisedCount(MSG_FT), jt = zq_Messaging_RaisedCount(MSG_JT);
    int st = -1;
    lu_update(&bed.prob, &st);
    EXPECT_EQ(st, c.expect_status) << c.name;
    EXPECT_EQ(zq_Messaging_RaisedCount(MSG_FT) - ft, c.ft_messages) << c.name;
    EXPECT_EQ(zq_Messaging_RaisedCount(MSG_JT) - jt, c.jt_messages) << c.name;
    const bool applied = bed.factor->n_u_cols > cols - 1 && bed.factor->u_last == bed.factor->u_end - lu_hi(bed.factor->pool_value, bed.factor->u_end - 1) &&
                         bed.factor->n_r_etas >= etas;
    if (c.applied) {
        EXPECT_TRUE(applied) << c.name;
        EXPECT_EQ(bed.factor->n_r_etas, etas + 1) << c.name;
    } else {
        EXPECT_EQ(bed.factor->n_r_etas, etas) << c.name;
    }
    if (st == kLuUpdateOk) {
        // The updated factor solves with the new basis.
        bed.header[p] = 6;
        std::vector<double> a(5, 0.0);
        a[1] = 1.0;
        a[3] = -2.0;
        std::vector<double> y = a;
        basis_ftran_dense(&bed.prob, a.data(), 0, 0, nullptr);
        EXPECT_LT(bed.ftran_residual(a, y), 1e-12);
    }
}

INSTANTIATE_TEST_SUITE_P(Statuses, LuUpdateStatus, ::testing::ValuesIn(kUpdateCases),
                         [](const ::testing::TestParamInfo<UpdateCase> &i) { return "case" + std::to_string(i.index); });

TEST(LuUpdate, SpikeWithoutRoomGivesStatus10) {
    Matrix m = small_matrix();
    Bed bed(m);
    bed.set_header({5, 7, 8, 9});
    ASSERT_EQ(bed.invert(), 0);
    std::vector<int32_t> idx = {0, 1, 2, 3, 4};
    std::vector<double> v = {0, 1, 1, 1, 1};
    int st = -1;
    const int32_t keep = bed.factor->back_size;
    bed.factor->back_size = bed.factor->capacity - bed.factor->u_end - 4;  // pretend the pool is full
    lu_keep_spike_vector(&bed.prob, v.data(), idx.data(), 4, &st);
    EXPECT_EQ(st, kLuSpikeNoRoom);
    bed.factor->back_size = keep;
    lu_keep_spike_vector(&bed.prob, v.data(), idx.data(), 4, &st);
    EXPECT_EQ(st, 0);
}

TEST(LuDriver, UnitPivotsWriteNoEtas) {
    // Column singletons with pivot 1 and a row singleton with pivot 1 and no
    // further entries: no L eta at all.
    Matrix m;
    m.nrow = 3;
    m.cols = {{{1, 1.0}}, {{1, 4.0}, {2, 1.0}}, {{2, 7.0}, {3, 1.0}}};
    Bed bed(m);
    bed.set_header({4, 5, 6});
    ASSERT_EQ(bed.invert(), 0);
    EXPECT_EQ(bed.factor->n_l_etas, 0);
    EXPECT_EQ(bed.factor->back_size, 0);
    // A pivot of 2 writes one diagonal eta.
    m.cols[0] = {{1, 2.0}};
    Bed two(m);
    two.set_header({4, 5, 6});
    ASSERT_EQ(two.invert(), 0);
    EXPECT_GE(two.factor->n_l_etas, 1);
    std::vector<double> a = {0, 1, 2, 3}, x = a;
    basis_ftran_dense(&two.prob, x.data(), 0, 0, nullptr);
    EXPECT_LT(two.ftran_residual(x, a), 1e-14);
}

TEST(LuCounts, FactorCountsOutsideTheDual) {
    Matrix m = random_matrix(50, 80, 3, 0, 12);
    Bed bed(m);
    bed.set_header(greedy_basis(m, 40));
    ASSERT_EQ(bed.invert(), 0);
    std::vector<int32_t> counts(51, 0);
    bed.prob.factor_counts = counts.data();
    lu_factor_counts(&bed.prob, bed.factor);
    int64_t total = 0;
    for (int32_t r = 1; r <= 50; ++r) {
        EXPECT_GE(counts[r], 1);
        total += counts[r];
    }
    EXPECT_GT(total, 50);
    // In the dual without ifsse every count stays 1.
    bed.prob.indual = 1;
    lu_factor_counts(&bed.prob, bed.factor);
    for (int32_t r = 1; r <= 50; ++r) EXPECT_EQ(counts[r], 1);
    bed.prob.factor_counts = nullptr;
}

}  // namespace

namespace {

// In the dual the pricing weights follow their basic variables through the
// permutation of the header; a singular repair resets them to 1.
TEST(LuDriver, DualWeightsFollowTheirVariables) {
    const Matrix base = random_matrix(30, 50, 3, 0, 19);
    const std::vector<int32_t> seqs = greedy_basis(base, 10);
    for (int singular = 0; singular < 2; ++singular) {
        Matrix m = base;
        if (singular) m.cols[seqs[1] - 31] = m.cols[seqs[0] - 31];  // two equal basic columns
        Bed bed(m);
        bed.set_header(seqs);
        std::vector<double> weights(31), by_seq(bed.prob.nseq + 1, 0.0);
        std::vector<double> parking(bed.prob.nseq + 1, 0.0);
        for (int32_t j = 1; j <= 30; ++j) {
            weights[j] = 1.0 + bed.header[j];
            by_seq[bed.header[j]] = weights[j];
        }
        bed.prob.indual = 1;
        bed.prob.dual_weights = weights.data();
        bed.prob.seq_values = parking.data();
        ASSERT_EQ(bed.invert(), 0);
        EXPECT_EQ(bed.prob.nsing, singular);
        for (int32_t j = 1; j <= 30; ++j) {
            if (singular)
                EXPECT_EQ(weights[j], 1.0);
            else
                EXPECT_EQ(weights[j], by_seq[bed.header[j]]);
        }
        for (double v : parking) EXPECT_EQ(v, 0.0);
        bed.prob.dual_weights = nullptr;
        bed.prob.seq_values = nullptr;
    }
}

}  // namespace

// LU factorisation, solves and updates on random and real bases.
#include <gtest/gtest.h>

#include <algorithm>

#include "lu_test_util.h"
#include "msg/messaging.h"

using namespace lutest;

namespace {

constexpr double kResidualLimit = 1e-9;
// Relative difference allowed between the sparse and the dense kernels
// (they drop different tiny values and sum in another order).
constexpr double kKernelAgreement = 1e-9;

struct Solver {
    Bed &b;
    std::vector<int32_t> idx;
    explicit Solver(Bed &bed) : b(bed), idx(bed.prob.nrow + 2) {}

    std::vector<double> ftran_dense(std::vector<double> a) {
        basis_ftran_dense(&b.prob, a.data(), 0, 0, nullptr);
        return a;
    }
    std::vector<double> btran_dense(std::vector<double> c) {
        basis_btran_dense(&b.prob, c.data(), 0);
        return c;
    }
    // Sparse path; returns the result, sets `fell_back` when a kernel went dense.
    std::vector<double> ftran_sparse(std::vector<double> a, bool *fell_back = nullptr) {
        int32_t cnt = 0, mode = 2;
        for (int32_t r = 1; r <= b.prob.nrow; ++r)
            if (a[r] != 0.0) idx[++cnt] = r;
        int st = 0;
        basis_ftran_sparse(&b.prob, a.data(), idx.data(), &cnt, &mode, 0, 0.0, 0, 0, &st);
        if (fell_back) *fell_back = mode != 2;
        if (mode == 2) check_list(a, cnt);
        return a;
    }
    std::vector<double> btran_sparse(std::vector<double> c, bool *fell_back = nullptr) {
        int32_t cnt = 0, mode = 2;
        for (int32_t r = 1; r <= b.prob.nrow; ++r)
            if (c[r] != 0.0) idx[++cnt] = r;
        basis_btran_sparse(&b.prob, c.data(), idx.data(), &cnt, &mode, 0);
        if (fell_back) *fell_back = mode != 2;
        if (mode == 2) check_list(c, cnt);
        return c;
    }
    // Every nonzero is listed exactly once; the marks are clean.
    void check_list(const std::vector<double> &v, int32_t cnt) {
        std::vector<char> seen(b.prob.nrow + 1, 0);
        for (int32_t i = 1; i <= cnt; ++i) {
            ASSERT_GE(idx[i], 1);
            ASSERT_LE(idx[i], b.prob.nrow);
            ASSERT_FALSE(seen[idx[i]]) << "listed twice";
            seen[idx[i]] = 1;
        }
        for (int32_t r = 1; r <= b.prob.nrow; ++r)
            if (!seen[r]) {
                ASSERT_EQ(v[r], 0.0) << "unlisted nonzero at " << r;
            }
        for (int32_t s = 0; s <= b.prob.nseq; ++s) ASSERT_EQ(b.factor->seq_scratch[s], 0);
    }
};

std::vector<double> random_vector(int32_t n, int32_t nnz, std::mt19937 &rng) {
    std::vector<double> v(n + 1, 0.0);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    for (int32_t k = 0; k < nnz; ++k) v[1 + rng() % n] = d(rng) + 0.1;
    return v;
}

double max_diff(const std::vector<double> &a, const std::vector<double> &b) {
    double m = 0.0, s = 1.0;
    for (size_t i = 1; i < a.size(); ++i) {
        m = std::fmax(m, std::fabs(a[i] - b[i]));
        s = std::fmax(s, std::fabs(a[i]));
    }
    return m / s;
}

// Solves with several vectors by both kernels; checks residuals and agreement.
void check_solves(Bed &bed, uint32_t seed, const char *what) {
    Solver s(bed);
    std::mt19937 rng(seed);
    const int32_t n = bed.prob.nrow;
    for (int32_t nnz : {1, 3, std::max(1, n / 10), n}) {
        std::vector<double> a = random_vector(n, nnz, rng);
        std::vector<double> xd = s.ftran_dense(a), xs = s.ftran_sparse(a);
        EXPECT_LT(bed.ftran_residual(xd, a), kResidualLimit) << what << " ftran dense nnz " << nnz;
        EXPECT_LT(bed.ftran_residual(xs, a), kResidualLimit) << what << " ftran sparse nnz " << nnz;
        EXPECT_LT(max_diff(xd, xs), kKernelAgreement) << what << " ftran kernels disagree nnz " << nnz;
        std::vector<double> yd = s.btran_dense(a), ys = s.btran_sparse(a);
        EXPECT_LT(bed.btran_residual(yd, a), kResidualLimit) << what << " btran dense nnz " << nnz;
        EXPECT_LT(bed.btran_residual(ys, a), kResidualLimit) << what << " btran sparse nnz " << nnz;
        EXPECT_LT(max_diff(yd, ys), kKernelAgreement) << what << " btran kernels disagree nnz " << nnz;
    }
    // Columns of the matrix itself (the simplex's FTRAN inputs).
    for (int32_t k = 0; k < 5 && !bed.m.cols.empty(); ++k) {
        const int32_t seq = n + 1 + static_cast<int32_t>(rng() % bed.m.cols.size());
        std::vector<double> a = bed.column_vector(seq);
        std::vector<double> xd = s.ftran_dense(a), xs = s.ftran_sparse(a);
        EXPECT_LT(bed.ftran_residual(xs, a), kResidualLimit) << what << " column " << seq;
        EXPECT_LT(max_diff(xd, xs), kKernelAgreement) << what << " column " << seq;
    }
}

// k Forrest-Tomlin updates with random entering columns; after them the
// solves still satisfy the residual test and match a fresh factorisation.
void run_updates(Bed &bed, int32_t k, uint32_t seed, const char *what) {
    std::mt19937 rng(seed);
    const int32_t n = bed.prob.nrow;
    std::vector<int32_t> idx(n + 2);
    int32_t done = 0, refactor = 0;
    for (int32_t it = 0; it < 4 * k && done < k; ++it) {
        const int32_t seq = n + 1 + static_cast<int32_t>(rng() % bed.m.cols.size());
        if (bed.key[seq] & kLuStatusBasic) continue;
        std::vector<double> a = bed.column_vector(seq);
        int32_t cnt = 0, mode = 2;
        for (int32_t r = 1; r <= n; ++r)
            if (a[r] != 0.0) idx[++cnt] = r;
        if (cnt == 0) continue;
        int st = 0;
        basis_ftran_sparse(&bed.prob, a.data(), idx.data(), &cnt, &mode, 0, 0.0, 1, 0, &st);
        ASSERT_EQ(st, 0) << what;
        int32_t p = 0;
        for (int32_t r = 1; r <= n; ++r)
            if (p == 0 || std::fabs(a[r]) > std::fabs(a[p])) p = r;
        if (std::fabs(a[p]) < 1e-3) continue;
        bed.prob.irowp = p;
        bed.prob.dalpha = a[p];
        bed.prob.itsinv = done + 1;
        lu_update(&bed.prob, &st);
        const int32_t out = bed.header[p];
        bed.key[out] &= ~kLuStatusBasic;
        bed.key[seq] |= kLuStatusBasic;
        bed.header[p] = seq;
        ++done;
        if (st != 0) {
            ASSERT_EQ(bed.invert(), 0);
            ++refactor;
        }
        if (done % 5 == 0) check_solves(bed, seed + done, what);
    }
    EXPECT_GT(done, 0) << what;
    EXPECT_LE(refactor, done / 4 + 1) << what << " too many failed updates";
    check_solves(bed, seed + 999, what);
    // Against a fresh factorisation of the same basis, compared by sequence.
    Bed fresh(bed.m);
    fresh.set_header(std::vector<int32_t>(bed.header.begin() + 1, bed.header.end()));
    ASSERT_EQ(fresh.invert(), 0);
    EXPECT_EQ(fresh.prob.nsing, 0);
    Solver su(bed), sf(fresh);
    std::mt19937 r2(seed + 7);
    for (int32_t t = 0; t < 3; ++t) {
        std::vector<double> a = random_vector(n, std::max(1, n / 5), r2);
        std::vector<double> xu = su.ftran_sparse(a), xf = sf.ftran_sparse(a);
        std::vector<double> bu(bed.prob.nseq + 1, 0.0), bf(bed.prob.nseq + 1, 0.0);
        for (int32_t j = 1; j <= n; ++j) {
            bu[bed.header[j]] = xu[j];
            bf[fresh.header[j]] = xf[j];
        }
        EXPECT_LT(max_diff(bf, bu), 1e-8) << what << " updated and fresh factors disagree";
    }
}

struct RandomCase {
    const char *name;
    int32_t nrow, ncol, per_col, kind, block;
    uint32_t seed;
    double structural_share;  // share of positions taken by columns
};

const RandomCase kRandomCases[] = {
    {"tiny", 3, 5, 2, 0, 0, 1, 1.0},
    {"small general", 40, 80, 3, 0, 0, 2, 0.8},
    {"triangular", 200, 300, 4, 1, 0, 3, 1.0},
    {"singleton heavy", 300, 600, 4, 2, 0, 4, 0.9},
    {"bumpy", 150, 300, 3, 3, 60, 5, 0.9},
    {"medium sparse", 1500, 3000, 3, 0, 0, 6, 0.7},
    {"denser", 120, 240, 12, 0, 0, 7, 1.0},
    {"large triangular", 4000, 6000, 3, 1, 0, 8, 1.0},
};

class LuRandom : public ::testing::TestWithParam<RandomCase> {};

TEST_P(LuRandom, FactoriseSolveUpdate) {
    const RandomCase &c = GetParam();
    Matrix m = random_matrix(c.nrow, c.ncol, c.per_col, c.kind, c.seed, c.block);
    Bed bed(m);
    std::vector<int32_t> seqs;
    const int32_t take = static_cast<int32_t>(c.structural_share * c.nrow);
    if (c.kind == 1) {
        for (int32_t j = 0; j < take; ++j) seqs.push_back(c.nrow + 1 + j);
    } else {
        seqs = greedy_basis(m, take);
    }
    bed.set_header(seqs);
    ASSERT_EQ(bed.invert(), 0) << c.name;
    const uint64_t r0 = bed.prob.detimer[0];
    EXPECT_GT(r0, 0u);
    check_solves(bed, c.seed * 13, c.name);
    // The same basis given again factorises to the same factor and work.
    const int32_t ue = bed.factor->u_end, bs = bed.factor->back_size;
    bed.set_header(seqs);
    const uint64_t r1 = bed.prob.detimer[0];
    ASSERT_EQ(bed.invert(), 0);
    EXPECT_EQ(ue, bed.factor->u_end);
    EXPECT_EQ(bs, bed.factor->back_size);
    EXPECT_EQ(r0, bed.prob.detimer[0] - r1);
    run_updates(bed, std::min<int32_t>(40, c.nrow), c.seed * 31, c.name);
}

INSTANTIATE_TEST_SUITE_P(Shapes, LuRandom, ::testing::ValuesIn(kRandomCases),
                         [](const ::testing::TestParamInfo<RandomCase> &i) {
                             std::string s = i.param.name;
                             std::replace(s.begin(), s.end(), ' ', '_');
                             return s;
                         });

const char *const kModels[] = {"afiro", "sc50a", "sc105", "stocfor1", "adlittle", "scagr7"};

class LuModel : public ::testing::TestWithParam<const char *> {};

TEST_P(LuModel, GreedyBasisAndUpdates) {
    Matrix m;
    ASSERT_TRUE(read_mps_columns(std::string(QLVO_SHARED_DATA_DIR) + "/netlib/" + GetParam() + ".mps.gz", m));
    Bed bed(m);
    bed.set_header(greedy_basis(m, m.nrow));
    ASSERT_EQ(bed.invert(), 0);
    check_solves(bed, 11, GetParam());
    run_updates(bed, std::min<int32_t>(60, m.nrow), 17, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Netlib, LuModel, ::testing::ValuesIn(kModels));

// ---- storage --------------------------------------------------------------------

struct PoolCase {
    int64_t m_e;
    int32_t capacity;
};
const PoolCase kPoolCases[] = {{0, 32}, {19, 32}, {20, 32}, {33, 48}, {100, 112}};

TEST(LuStorage, PoolSizesAreMultiplesOf16) {
    Matrix m = random_matrix(5, 5, 2, 0, 1);
    for (const PoolCase &c : kPoolCases) {
        Bed bed(m);
        bed.prob.m_e = c.m_e;
        ASSERT_EQ(lu_storage_alloc(&bed.prob, bed.factor), 0);
        EXPECT_EQ(bed.factor->capacity, c.capacity) << c.m_e;
        EXPECT_EQ(bed.prob.m_e, c.capacity);
        EXPECT_TRUE(bed.prob.presolvestate & kLuStateStorage);
        // A growth request below 10 x ROWS grows to the multiple of 16 above it.
        ASSERT_EQ(lu_storage_grow(&bed.prob, bed.factor, 1), 0);
        EXPECT_EQ(bed.factor->capacity, std::max(c.capacity, 64));
    }
}

TEST(LuStorage, PoolLimitRaises909) {
    Matrix m = random_matrix(5, 5, 2, 0, 1);
    Bed bed(m);
    const long before = zq_Messaging_RaisedCount(MSG_LIMITEXCEEDED);
    bed.prob.m_e = int64_t{1} << 31;
    EXPECT_EQ(lu_storage_alloc(&bed.prob, bed.factor), -1);
    EXPECT_EQ(zq_Messaging_RaisedCount(MSG_LIMITEXCEEDED), before + 1);
    EXPECT_FALSE(bed.prob.presolvestate & kLuStateStorage);
    EXPECT_EQ(bed.factor->capacity, 0);
    // Through the driver: the factorisation fails without a valid factor.
    bed.prob.error_code = 0;
    EXPECT_EQ(lu_factor_basis(&bed.prob, bed.factor), -1);
    EXPECT_EQ(zq_Messaging_RaisedCount(MSG_LIMITEXCEEDED), before + 2);
    EXPECT_FALSE(bed.prob.presolvestate & kLuStateValid);
    // A grow beyond the limit leaves the pool as it was.
    Bed ok(m);
    ASSERT_EQ(ok.invert(), 0);
    const int32_t cap = ok.factor->capacity;
    EXPECT_EQ(lu_storage_grow(&ok.prob, ok.factor, int64_t{1} << 31), -1);
    EXPECT_EQ(ok.factor->capacity, cap);
}

TEST(LuStorage, SaveAndRestore) {
    Matrix m = random_matrix(60, 120, 3, 0, 9);
    Bed bed(m);
    bed.set_header(greedy_basis(m, 50));
    SavedFactor saved;
    int st = -1;
    EXPECT_EQ(lu_factor_save(&bed.prob, bed.factor, &saved, &st), 0);
    EXPECT_EQ(st, 1);  // nothing valid yet
    ASSERT_EQ(bed.invert(), 0);
    ASSERT_EQ(lu_factor_save(&bed.prob, bed.factor, &saved, &st), 0);
    EXPECT_EQ(st, 0);
    const std::vector<int32_t> header = bed.header;
    Solver s(bed);
    std::mt19937 rng(3);
    std::vector<double> a = random_vector(60, 10, rng);
    std::vector<double> x0 = s.ftran_dense(a);
    // Change the basis, then restore.
    bed.set_header({});
    ASSERT_EQ(bed.invert(), 0);
    ASSERT_EQ(lu_factor_restore(&bed.prob, bed.factor, &saved, &st), 0);
    EXPECT_EQ(st, 0);
    EXPECT_TRUE(bed.prob.presolvestate & kLuStateValid);
    EXPECT_EQ(bed.header, header);
    EXPECT_EQ(max_diff(x0, s.ftran_dense(a)), 0.0);
    lu_saved_free(&bed.prob, &saved);
}

// ---- driver edge cases -------------------------------------------------------------

TEST(LuDriver, AllSlackBasis) {
    Matrix m = random_matrix(30, 10, 3, 0, 4);
    Bed bed(m);
    ASSERT_EQ(bed.invert(), 0);
    EXPECT_EQ(bed.factor->n_u_cols, 0);
    EXPECT_EQ(bed.factor->u_end, 4);
    EXPECT_EQ(bed.factor->n_l_etas, 0);
    EXPECT_EQ(bed.factor->back_size, 0);
    Solver s(bed);
    std::mt19937 rng(1);
    std::vector<double> a = random_vector(30, 5, rng);
    EXPECT_EQ(max_diff(s.ftran_sparse(a), a), 0.0);
    EXPECT_EQ(max_diff(s.btran_sparse(a), a), 0.0);
}

TEST(LuDriver, SingularBasisGetsSlacksAndMessage101) {
    // Columns 0 and 1 identical, column 2 empty: two columns are replaced.
    Matrix m;
    m.nrow = 5;
    m.cols = {{{1, 1.0}, {2, 2.0}}, {{1, 1.0}, {2, 2.0}}, {}, {{3, 4.0}, {4, 1.0}}, {{5, -1.0}}};
    Bed bed(m);
    bed.set_header({6, 7, 8, 9, 10});
    bed.prob.ifmsg = 1;
    const long before = zq_Messaging_RaisedCount(MSG_MATRIXSINGULAR);
    ASSERT_EQ(bed.invert(), 0);
    EXPECT_EQ(bed.prob.nsing, 2);
    EXPECT_GE(zq_Messaging_RaisedCount(MSG_MATRIXSINGULAR), before + 1);
    EXPECT_TRUE(bed.prob.presolvestate & kLuStateValid);
    int32_t slacks = 0;
    for (int32_t j = 1; j <= 5; ++j) slacks += bed.header[j] <= 5;
    EXPECT_EQ(slacks, 2);
    check_solves(bed, 5, "repaired");
    // Mode 2: counted, not repaired; quiet with IFMSG 0.
    Bed q(m);
    q.set_header({6, 7, 8, 9, 10});
    q.prob.ipminv = 2;
    const long mid = zq_Messaging_RaisedCount(MSG_MATRIXSINGULAR);
    ASSERT_EQ(q.invert(), 0);
    EXPECT_EQ(q.prob.nsing, 2);
    EXPECT_EQ(zq_Messaging_RaisedCount(MSG_MATRIXSINGULAR), mid);
}

TEST(LuDriver, CancellationEmptiesARow) {
    // Rows 1 and 2 of columns 0..1 are proportional: elimination cancels a row.
    Matrix m;
    m.nrow = 3;
    m.cols = {{{1, 1.0}, {2, 2.0}, {3, 1.0}}, {{1, 2.0}, {2, 4.0}, {3, 1.0}}, {{1, 3.0}, {2, 6.0}, {3, 5.0}}};
    Bed bed(m);
    bed.set_header({4, 5, 6});
    ASSERT_EQ(bed.invert(), 0);
    EXPECT_EQ(bed.prob.nsing, 1);
    check_solves(bed, 2, "cancelled");
}

TEST(LuSparse, HeapOverflowFallsBackCorrectly) {
    Matrix m = random_matrix(3000, 4500, 4, 0, 21);
    Bed bed(m);
    bed.set_header(greedy_basis(m, 2500));
    ASSERT_EQ(bed.invert(), 0);
    Solver s(bed);
    std::mt19937 rng(5);
    std::vector<double> a = random_vector(3000, 600, rng);
    bool fb = false;
    std::vector<double> xs = s.ftran_sparse(a, &fb);
    EXPECT_LT(max_diff(s.ftran_dense(a), xs), kKernelAgreement);
    std::vector<double> ys = s.btran_sparse(a, &fb);
    EXPECT_TRUE(fb);
    EXPECT_LT(max_diff(s.btran_dense(a), ys), kKernelAgreement);
    for (int32_t q = 0; q <= bed.prob.nseq; ++q) ASSERT_EQ(bed.factor->seq_scratch[q], 0);
}

TEST(LuDriver, RepeatedRunsCountTheSameWork) {
    Matrix m = random_matrix(400, 800, 4, 0, 33);
    uint64_t w[2][2];
    for (int k = 0; k < 2; ++k) {
        Bed bed(m);
        bed.set_header(greedy_basis(m, 350));
        ASSERT_EQ(bed.invert(), 0);
        Solver s(bed);
        std::mt19937 rng(8);
        s.ftran_sparse(random_vector(400, 20, rng));
        s.btran_sparse(random_vector(400, 20, rng));
        w[k][0] = bed.prob.detimer[0];
        w[k][1] = bed.prob.detimer[1];
    }
    EXPECT_EQ(w[0][0], w[1][0]);
    EXPECT_EQ(w[0][1], w[1][1]);
}

}  // namespace

namespace {

// Hyper-sparse solves charge work in proportion to what they reach, not to
// the number of rows.
TEST(LuSparse, WorkFollowsTheNonzerosNotTheRows) {
    const int32_t n = 20000;
    Matrix m = random_matrix(n, 400, 3, 0, 41);
    Bed bed(m);
    bed.set_header(greedy_basis(m, 300));
    ASSERT_EQ(bed.invert(), 0);
    Solver s(bed);
    std::vector<double> a(n + 1, 0.0);
    a[n / 2] = 1.0;
    const uint64_t r0 = bed.prob.detimer[0], w0 = bed.prob.detimer[1];
    s.ftran_sparse(a);
    s.btran_sparse(a);
    const uint64_t reads = bed.prob.detimer[0] - r0, writes = bed.prob.detimer[1] - w0;
    EXPECT_LT(reads, 2000u);
    EXPECT_LT(writes, 2000u);
    // The dense kernels walk the whole factor.
    const uint64_t r1 = bed.prob.detimer[0];
    s.ftran_dense(a);
    EXPECT_GT(bed.prob.detimer[0] - r1, reads);
}

}  // namespace

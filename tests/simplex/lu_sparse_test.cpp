// The sparse FTRAN/BTRAN interface: caller indices, scaling and checks.
#include <gtest/gtest.h>

#include <memory>

#include "lu_test_util.h"
#include "msg/messaging.h"
#include "simplex/lusparse.h"

using namespace lutest;

namespace {

constexpr int32_t kRows = 60;

// The unscaled problem and its scaled twin (rows 2^er, columns 2^ec, exponents
// kept biased by 64 in the top byte of the status words).
struct Twin {
    Matrix plain, scaled;
    std::vector<int32_t> er, ec;
    std::unique_ptr<Bed> u, s;
    Twin() {
        plain = random_matrix(kRows, 100, 3, 0, 77);
        std::mt19937 rng(4);
        er.resize(kRows + 1);
        ec.resize(plain.cols.size());
        for (auto &e : er) e = static_cast<int32_t>(rng() % 7) - 3;
        for (auto &e : ec) e = static_cast<int32_t>(rng() % 7) - 3;
        scaled = plain;
        for (size_t j = 0; j < scaled.cols.size(); ++j)
            for (auto &e : scaled.cols[j]) e.second = std::ldexp(e.second, er[e.first] + ec[j]);
        std::vector<int32_t> seqs = greedy_basis(plain, 50);
        u = std::make_unique<Bed>(plain);
        s = std::make_unique<Bed>(scaled);
        u->set_header(seqs);
        s->set_header(seqs);
        for (int32_t r = 1; r <= kRows; ++r) s->key[r] |= (64 + er[r]) << 24;
        for (size_t j = 0; j < ec.size(); ++j) s->key[kRows + 1 + j] |= (64 + ec[j]) << 24;
        EXPECT_EQ(u->invert(), 0);
    }
};

TEST(LuSparseInterface, FtranAndBtranInCallerTerms) {
    Twin t;
    std::mt19937 rng(9);
    for (int rep = 0; rep < 5; ++rep) {
        std::vector<double> a(kRows + 1, 0.0);
        std::vector<double> val(kRows, 0.0);
        std::vector<int32_t> ind(kRows);
        int32_t n = 0;
        for (int k = 0; k < 4; ++k) {
            const int32_t r = static_cast<int32_t>(rng() % kRows);
            if (a[r + 1] != 0.0) continue;
            a[r + 1] = 1.0 + k;
            val[r] = 1.0 + k;
            ind[n++] = r;
        }
        // FTRAN: compare with the plain factor by sequence.
        ASSERT_EQ(lu_sparse_ftran(&t.s->prob, val.data(), ind.data(), &n), 0);
        std::vector<double> x = a;
        basis_ftran_dense(&t.u->prob, x.data(), 0, 0, nullptr);
        std::vector<double> by_seq(t.u->prob.nseq + 1, 0.0), got(t.u->prob.nseq + 1, 0.0);
        for (int32_t j = 1; j <= kRows; ++j) by_seq[t.u->header[j]] = x[j];
        for (int32_t i = 0; i < n; ++i) got[t.s->header[ind[i] + 1]] = val[ind[i]];
        for (int32_t q = 1; q <= t.u->prob.nseq; ++q) EXPECT_NEAR(got[q], by_seq[q], 1e-9) << "seq " << q;
        // BTRAN: c by position of the scaled factor (its header order).
        std::vector<double> c(kRows + 1, 0.0), cv(kRows, 0.0);
        std::vector<int32_t> ci(kRows);
        int32_t m = 0;
        for (int32_t j = 1; j <= kRows; j += 7) {
            cv[j - 1] = 1.0 * j;
            ci[m++] = j - 1;
        }
        // Same c by sequence for the plain factor.
        std::vector<double> cs(t.u->prob.nseq + 1, 0.0);
        for (int32_t j = 1; j <= kRows; j += 7) cs[t.s->header[j]] = 1.0 * j;
        for (int32_t j = 1; j <= kRows; ++j) c[j] = cs[t.u->header[j]];
        ASSERT_EQ(lu_sparse_btran(&t.s->prob, cv.data(), ci.data(), &m), 0);
        basis_btran_dense(&t.u->prob, c.data(), 0);
        std::vector<double> yv(kRows + 1, 0.0);
        for (int32_t i = 0; i < m; ++i) yv[ci[i] + 1] = cv[ci[i]];
        for (int32_t r = 1; r <= kRows; ++r) EXPECT_NEAR(yv[r], c[r], 1e-9) << "row " << r;
        // val holds exactly the result.
        for (int32_t r = 0; r < kRows; ++r)
            if (yv[r + 1] == 0.0) {
                EXPECT_EQ(cv[r], 0.0);
            }
    }
}

struct BadInput {
    const char *name;
    std::vector<int32_t> ind;
    int32_t n;
    int msg;
};

TEST(LuSparseInterface, RejectsBadIndices) {
    const BadInput cases[] = {
        {"minus one", {3, -1}, 2, MSG_INVALIDROWNUMBER},
        {"ROWS", {kRows}, 1, MSG_INVALIDROWNUMBER},
        {"duplicate", {4, 9, 4}, 3, MSG_DUPLICATEROWSCOLS},
        {"negative count", {1}, -1, MSG_INVALIDROWNUMBER},
    };
    Twin t;
    for (const BadInput &c : cases) {
        for (int btran = 0; btran < 2; ++btran) {
            std::vector<double> val(kRows, 0.0);
            std::vector<int32_t> ind(kRows, 0);
            for (size_t i = 0; i < c.ind.size(); ++i) {
                ind[i] = c.ind[i];
                if (c.ind[i] >= 0 && c.ind[i] < kRows) val[c.ind[i]] = 1.0;
            }
            const std::vector<double> before = val;
            int32_t n = c.n;
            const long raised = zq_Messaging_RaisedCount(c.msg);
            t.s->prob.error_code = 0;
            const int rc = btran ? lu_sparse_btran(&t.s->prob, val.data(), ind.data(), &n)
                                 : lu_sparse_ftran(&t.s->prob, val.data(), ind.data(), &n);
            EXPECT_EQ(rc, c.msg) << c.name;
            EXPECT_EQ(zq_Messaging_RaisedCount(c.msg), raised + 1) << c.name;
            EXPECT_EQ(val, before) << c.name << ": nothing is changed";
            for (int32_t q = 0; q <= t.s->prob.nseq; ++q) ASSERT_EQ(t.s->factor->seq_scratch[q], 0);
        }
    }
    t.s->prob.error_code = 0;
    // An empty vector gives no nonzeros; a valid factorisation is reused.
    std::vector<double> val(kRows, 0.0);
    std::vector<int32_t> ind(kRows, 0);
    int32_t n = 0;
    const int32_t u_end = t.s->factor->u_end;
    EXPECT_EQ(lu_sparse_ftran(&t.s->prob, val.data(), ind.data(), &n), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(t.s->factor->u_end, u_end);
}

}  // namespace

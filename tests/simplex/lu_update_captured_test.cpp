// The factor update without elimination: from the spike kept at the forward
// transformation and the row transformation captured from the upper stage
// of the backward transformation of the leaving row's unit vector, it gives
// the same solves as the Forrest-Tomlin update with elimination, pivot after
// pivot; with no room it changes nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "lu_spike.h"

using namespace lutest;

namespace {

// The captured row transformation of position p: minus the upper-stage
// result of e_p off p, entries below ETATOL dropped; and the new pivot from
// it and the kept spike.
struct RowCapture {
    std::vector<double> val;
    std::vector<int32_t> idx;
    int32_t m = 0;
    double delta = 0.0;
};

RowCapture Capture(Bed &bed, int32_t p) {
    const int32_t n = bed.prob.nrow;
    RowCapture c;
    std::vector<double> z(n + 1, 0.0);
    z[p] = 1.0;
    LuWork work;
    lu_btran_upper(&bed.prob, z.data(), &work);
    c.val.assign(n + 1, 0.0);
    c.idx.assign(n + 2, 0);
    for (int32_t i = 1; i <= n; ++i) {
        if (i == p || std::fabs(z[i]) < bed.prob.etatol) continue;
        c.idx[++c.m] = i;
        c.val[i] = -z[i];
    }
    const LuFactor *f = bed.factor;
    const int32_t b = f->u_end, nn = lu_lo(f->pool_value, b - 1);
    std::vector<double> spike(n + 1, 0.0);
    for (int32_t l = b + 1; l <= b + nn; ++l) spike[f->pool_ia[l]] = f->pool_value[l];
    c.delta = spike[p];
    for (int32_t k = 1; k <= c.m; ++k) c.delta -= c.val[c.idx[k]] * spike[c.idx[k]];
    return c;
}

void Exchange(Bed &bed, int32_t p, int32_t q) {
    bed.key[bed.header[p]] &= ~kLuStatusBasic;
    bed.header[p] = q;
    bed.key[q] |= kLuStatusBasic;
}

std::vector<double> Solve(Bed &bed, const std::vector<double> &a) {
    std::vector<double> x(a);
    int st = -1;
    basis_ftran_dense(&bed.prob, x.data(), 0, 0, &st);
    return x;
}

struct Shape {
    int32_t nrow, ncol, perCol, kind;
    uint32_t seed;
};

TEST(LuUpdateCaptured, SolvesMatchTheUpdateWithElimination) {
    const Shape shapes[] = {{30, 60, 3, 0, 11u}, {50, 100, 4, 0, 12u}, {40, 90, 2, 0, 13u}};
    for (const Shape &s : shapes) {
        const Matrix m = random_matrix(s.nrow, s.ncol, s.perCol, s.kind, s.seed);
        Bed elim(m), capt(m);
        std::vector<int32_t> start;
        for (int32_t j = 0; j < s.nrow / 2; ++j) start.push_back(s.nrow + 1 + j);
        elim.set_header(start);
        capt.set_header(start);
        ASSERT_EQ(elim.invert(), 0);
        ASSERT_EQ(capt.invert(), 0);
        int32_t pivots = 0;
        for (int32_t q = s.nrow + 1 + s.nrow / 2; q <= s.nrow + s.ncol && pivots < 20; ++q) {
            if (elim.key[q] & kLuStatusBasic) continue;
            const std::vector<double> x = spike_ftran(elim, q);
            spike_ftran(capt, q);
            int32_t p = 0;
            for (int32_t i = 1; i <= s.nrow; ++i)
                if (p == 0 || std::fabs(x[i]) > std::fabs(x[p])) p = i;
            if (std::fabs(x[p]) < 0.1) continue;
            elim.prob.irowp = p;
            elim.prob.dalpha = x[p];
            int st = -1;
            lu_update(&elim.prob, &st);
            ASSERT_EQ(st, kLuUpdateOk) << "seed " << s.seed << " pivot " << pivots;
            const RowCapture c = Capture(capt, p);
            EXPECT_NEAR(c.delta, x[p], 1e-9 * std::fmax(1.0, std::fabs(x[p])));
            capt.prob.irowp = p;
            lu_update_captured(&capt.prob, c.val.data(), c.idx.data(), c.m, c.delta, &st);
            ASSERT_EQ(st, kLuUpdateOk);
            Exchange(elim, p, q);
            Exchange(capt, p, q);
            ++pivots;
            // Both factors solve with the new basis, and alike.
            for (int32_t col = s.nrow + 1; col <= s.nrow + s.ncol; col += 7) {
                const std::vector<double> a = elim.column_vector(col);
                const std::vector<double> xe = Solve(elim, a), xc = Solve(capt, a);
                EXPECT_LT(capt.ftran_residual(xc, a), 1e-9) << "seed " << s.seed << " pivot " << pivots;
                for (int32_t i = 1; i <= s.nrow; ++i)
                    EXPECT_NEAR(xc[i], xe[i], 1e-9 * std::fmax(1.0, std::fabs(xe[i])));
            }
        }
        EXPECT_GE(pivots, 5) << "seed " << s.seed;
        EXPECT_EQ(capt.factor->n_u_cols, elim.factor->n_u_cols);
    }
}

TEST(LuUpdateCaptured, NoRoomChangesNothing) {
    const Matrix m = random_matrix(20, 40, 3, 0, 21u);
    Bed bed(m);
    std::vector<int32_t> start;
    for (int32_t j = 0; j < 10; ++j) start.push_back(21 + j);
    bed.set_header(start);
    ASSERT_EQ(bed.invert(), 0);
    int32_t q = 31;
    while (bed.key[q] & kLuStatusBasic) ++q;
    const std::vector<double> x = spike_ftran(bed, q);
    int32_t p = 1;
    for (int32_t i = 1; i <= 20; ++i)
        if (std::fabs(x[i]) > std::fabs(x[p])) p = i;
    const RowCapture c = Capture(bed, p);
    // A row transformation as long as the pool's free room.
    LuFactor *f = bed.factor;
    const int32_t room = f->capacity - f->u_end - f->back_size;
    const int32_t uEnd = f->u_end, back = f->back_size, cols = f->n_u_cols, head = f->u_row_head[p];
    bed.prob.irowp = p;
    int st = -1;
    lu_update_captured(&bed.prob, c.val.data(), c.idx.data(), room, c.delta, &st);
    EXPECT_EQ(st, kLuUpdateFull);
    EXPECT_EQ(f->u_end, uEnd);
    EXPECT_EQ(f->back_size, back);
    EXPECT_EQ(f->n_u_cols, cols);
    EXPECT_EQ(f->u_row_head[p], head);
}

}  // namespace

// lu_bench: factorisation, solve and update times of the LU factor on the
// largest random bases and on greedy bases of large netlib models.
//
//   lu_bench [netlib-dir]
// Prints one line per basis: rows, factor size, factorise ms, mean sparse
// FTRAN and BTRAN microseconds (matrix columns and unit rows), mean dense
// FTRAN microseconds, and for 200 basis changes the mean FTRAN keeping the
// spike and the mean Forrest-Tomlin update, in microseconds.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "lu_test_util.h"

#ifndef QLVO_BENCH_NETLIB_DIR
#define QLVO_BENCH_NETLIB_DIR "../shared/data/netlib"
#endif

using namespace lutest;
using Clock = std::chrono::steady_clock;

namespace {

double us_since(Clock::time_point t0) {
    return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
}

void run(const char *name, const Matrix &m, std::vector<int32_t> seqs) {
    Bed bed(m);
    const int32_t n = m.nrow;
    // Factorise (best of 3).
    double fact = 1e300;
    for (int k = 0; k < 3; ++k) {
        bed.set_header(seqs);
        auto t0 = Clock::now();
        if (bed.invert() != 0) {
            std::printf("%-18s factorisation failed\n", name);
            return;
        }
        fact = std::min(fact, us_since(t0));
    }
    const std::vector<int32_t> header(bed.header);
    std::vector<int32_t> idx(n + 2);
    std::vector<double> x(n + 1, 0.0);
    // Sparse FTRAN of matrix columns.
    const int32_t ncols = static_cast<int32_t>(std::min<size_t>(m.cols.size(), 4000));
    auto t0 = Clock::now();
    for (int32_t j = 0; j < ncols; ++j) {
        int32_t cnt = 0, mode = 2;
        for (auto &e : m.cols[j]) {
            x[e.first] = e.second;
            idx[++cnt] = e.first;
        }
        int st = 0;
        basis_ftran_sparse(&bed.prob, x.data(), idx.data(), &cnt, &mode, 0, 0.0, 0, 0, &st);
        if (mode == 2)
            for (int32_t i = 1; i <= cnt; ++i) x[idx[i]] = 0.0;
        else
            std::fill(x.begin(), x.end(), 0.0);
    }
    const double ftran = us_since(t0) / ncols;
    // Sparse BTRAN of unit vectors.
    const int32_t nunit = std::min(n, 4000);
    t0 = Clock::now();
    for (int32_t r = 1; r <= nunit; ++r) {
        int32_t cnt = 1, mode = 2;
        idx[1] = r;
        x[r] = 1.0;
        basis_btran_sparse(&bed.prob, x.data(), idx.data(), &cnt, &mode, 0);
        if (mode == 2)
            for (int32_t i = 1; i <= cnt; ++i) x[idx[i]] = 0.0;
        else
            std::fill(x.begin(), x.end(), 0.0);
    }
    const double btran = us_since(t0) / nunit;
    // Dense FTRAN of a full vector.
    t0 = Clock::now();
    const int reps = 50;
    for (int k = 0; k < reps; ++k) {
        for (int32_t r = 1; r <= n; ++r) x[r] = 1.0 + (r % 7);
        basis_ftran_dense(&bed.prob, x.data(), 0, 0, nullptr);
    }
    const double dense = us_since(t0) / reps;
    std::fill(x.begin(), x.end(), 0.0);
    // Forrest-Tomlin updates with entering columns in turn.
    int32_t updates = 0;
    double upd = 0.0, spike = 0.0;
    for (size_t j = 0; j < m.cols.size() && updates < 200; ++j) {
        const int32_t seq = n + 1 + static_cast<int32_t>(j);
        if (bed.key[seq] & kLuStatusBasic) continue;
        std::vector<double> a = bed.column_vector(seq);
        int32_t cnt = 0, mode = 2;
        for (int32_t r = 1; r <= n; ++r)
            if (a[r] != 0.0) idx[++cnt] = r;
        if (!cnt) continue;
        int st = 0;
        auto t1 = Clock::now();
        basis_ftran_sparse(&bed.prob, a.data(), idx.data(), &cnt, &mode, 0, 0.0, 1, 0, &st);
        spike += us_since(t1);
        int32_t p = 0;
        if (mode == 2) {
            for (int32_t i = 1; i <= cnt; ++i)
                if (p == 0 || std::fabs(a[idx[i]]) > std::fabs(a[p])) p = idx[i];
        } else {
            for (int32_t r = 1; r <= n; ++r)
                if (p == 0 || std::fabs(a[r]) > std::fabs(a[p])) p = r;
        }
        if (st || p == 0 || std::fabs(a[p]) < 1e-3) continue;
        bed.prob.irowp = p;
        bed.prob.dalpha = a[p];
        t1 = Clock::now();
        lu_update(&bed.prob, &st);
        upd += us_since(t1);
        bed.key[bed.header[p]] &= ~kLuStatusBasic;
        bed.key[seq] |= kLuStatusBasic;
        bed.header[p] = seq;
        ++updates;
        if (st) bed.invert();
    }
    std::printf("%-18s rows %7d  factor %9d  factorise %9.2f ms  ftran %8.2f us  btran %8.2f us  dense %9.2f us  "
                "ftran+spike %8.2f us  update %8.2f us (%d)\n",
                name, n, bed.factor->u_end + bed.factor->back_size, fact / 1000.0, ftran, btran, dense,
                updates ? spike / updates : 0.0, updates ? upd / updates : 0.0, updates);
}

}  // namespace

int main(int argc, char **argv) {
    const std::string dir = argc > 1 ? argv[1] : std::string(QLVO_BENCH_NETLIB_DIR);
    struct R {
        const char *name;
        int32_t nrow, ncol, per, kind, block;
    };
    // Random patterns fill in heavily (their elimination graphs are
    // expanders): the general and bumpy bases stay at a few thousand rows.
    const R randoms[] = {{"random general", 4000, 6400, 3, 0, 0},
                         {"random triangular", 100000, 120000, 3, 1, 0},
                         {"random singletons", 50000, 80000, 4, 2, 0},
                         {"random bumpy", 3000, 4800, 3, 3, 400}};
    for (const R &r : randoms) {
        Matrix m = random_matrix(r.nrow, r.ncol, r.per, r.kind, 1234, r.block);
        std::vector<int32_t> seqs;
        if (r.kind == 1)
            for (int32_t j = 0; j < r.nrow; ++j) seqs.push_back(r.nrow + 1 + j);
        else
            seqs = greedy_basis(m, r.nrow);
        run(r.name, m, seqs);
    }
    for (const char *model : {"d2q06c", "pilot87", "greenbea", "80bau3b", "fit2p", "dfl001", "stocfor3"}) {
        Matrix m;
        if (!read_mps_columns(dir + "/" + model + ".mps.gz", m)) continue;
        run(model, m, greedy_basis(m, m.nrow));
    }
    return 0;
}

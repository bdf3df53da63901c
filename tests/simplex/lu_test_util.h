// Test helpers of the LU tests and benchmark: a basis test bed that fills the
// LuProblem view from a column-wise matrix, random sparse matrices of several
// shapes, and a small reader of the COLUMNS section of gzip MPS files.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "io/compressiontools.h"
#include "simplex/lufactor.h"
#include "simplex/lufactor_alloc.h"
#include "simplex/lusolve.h"
#include "simplex/luupdate.h"

namespace lutest {

// Column-wise matrix: columns 0..ncol-1 with 1-based rows.
struct Matrix {
    int32_t nrow = 0;
    std::vector<std::vector<std::pair<int32_t, double>>> cols;
};

// A problem view with its own arrays (all 1-based).
struct Bed {
    Matrix m;
    std::vector<int64_t> start;
    std::vector<int32_t> count, rows;
    std::vector<double> vals;
    std::vector<int32_t> header, key, mspare;
    std::vector<double> y;
    LuProblem prob;
    LuFactor *factor = nullptr;

    explicit Bed(const Matrix &mat) : m(mat) {
        const int32_t n = m.nrow, nc = static_cast<int32_t>(m.cols.size());
        prob.nrow = n;
        prob.kscol = n + 1;
        prob.nseq = n + nc;
        start.assign(prob.nseq + 1, 0);
        count.assign(prob.nseq + 1, 0);
        for (int32_t j = 0; j < nc; ++j) {
            start[n + 1 + j] = static_cast<int64_t>(rows.size());
            count[n + 1 + j] = static_cast<int32_t>(m.cols[j].size());
            for (auto &e : m.cols[j]) {
                rows.push_back(e.first);
                vals.push_back(e.second);
            }
        }
        rows.push_back(0);
        vals.push_back(0.0);
        prob.col_start = start.data();
        prob.col_count = count.data();
        prob.row_index = rows.data();
        prob.value = vals.data();
        header.assign(n + 1, 0);
        key.assign(prob.nseq + 1, 0x200);
        mspare.assign(n + 2, 0);
        y.assign(n + 1, 0.0);
        prob.basis_header = header.data();
        prob.mckey = key.data();
        prob.y = y.data();
        prob.mspare = mspare.data();
        lu_factor_create(&prob, &factor);
        prob.factor = factor;
        set_header({});
    }
    ~Bed() { lu_factor_destroy(&prob, &factor); }
    Bed(const Bed &) = delete;
    Bed &operator=(const Bed &) = delete;

    // Basis: the given sequences (structurals as n + 1 + column index), the
    // remaining positions filled with slacks.
    void set_header(const std::vector<int32_t> &seqs) {
        const int32_t n = prob.nrow;
        for (int32_t s = 1; s <= prob.nseq; ++s) key[s] = 0x200;
        std::vector<int32_t> h(n + 1, 0);
        std::vector<char> used(n + 1, 0);
        int32_t pos = 1;
        for (int32_t s : seqs) {
            if (pos > n) break;
            h[pos++] = s;
            if (s <= n) used[s] = 1;
        }
        for (int32_t r = 1; pos <= n; ++r)
            if (!used[r]) h[pos++] = r;
        for (int32_t j = 1; j <= n; ++j) {
            header[j] = h[j];
            key[h[j]] |= kLuStatusBasic;
        }
    }

    int invert() {
        basis_invert(&prob);
        return prob.error_code;
    }

    // Column of the variable basic at position j, added times t into out.
    void add_column(int32_t seq, double t, std::vector<double> &out) const {
        if (seq <= prob.nrow) {
            out[seq] += t;
            return;
        }
        for (auto &e : m.cols[seq - prob.nrow - 1]) out[e.first] += t * e.second;
    }
    double dot_column(int32_t seq, const std::vector<double> &v) const {
        if (seq <= prob.nrow) return v[seq];
        double s = 0.0;
        for (auto &e : m.cols[seq - prob.nrow - 1]) s += e.second * v[e.first];
        return s;
    }
    // Largest magnitude of the basis matrix.
    double basis_max() const {
        double m = 1.0;
        for (int32_t j = 1; j <= prob.nrow; ++j)
            if (header[j] > prob.nrow)
                for (auto &e : this->m.cols[header[j] - prob.nrow - 1]) m = std::fmax(m, std::fabs(e.second));
        return m;
    }
    // ||B x - a||_inf relative to ||a|| + max|B| max|x|.
    double ftran_residual(const std::vector<double> &x, const std::vector<double> &a) const {
        std::vector<double> r(a);
        for (int32_t j = 1; j <= prob.nrow; ++j)
            if (x[j] != 0.0) add_column(header[j], -x[j], r);
        double m = 0.0, na = 0.0, nx = 0.0;
        for (int32_t i = 1; i <= prob.nrow; ++i) {
            m = std::fmax(m, std::fabs(r[i]));
            na = std::fmax(na, std::fabs(a[i]));
            nx = std::fmax(nx, std::fabs(x[i]));
        }
        return m / (na + basis_max() * nx + 1e-300);
    }
    // ||B^T y - c||_inf relative.
    double btran_residual(const std::vector<double> &yv, const std::vector<double> &c) const {
        double m = 0.0, nc = 0.0, ny = 0.0;
        for (int32_t j = 1; j <= prob.nrow; ++j) {
            m = std::fmax(m, std::fabs(dot_column(header[j], yv) - c[j]));
            nc = std::fmax(nc, std::fabs(c[j]));
            ny = std::fmax(ny, std::fabs(yv[j]));
        }
        return m / (nc + basis_max() * ny + 1e-300);
    }
    // Dense vector of structural column seq (or slack).
    std::vector<double> column_vector(int32_t seq) const {
        std::vector<double> a(prob.nrow + 1, 0.0);
        add_column(seq, 1.0, a);
        return a;
    }
};

// Random sparse matrix: ncol columns, about `per_col` entries each; kind 0
// general, 1 lower triangular with a strong diagonal (first nrow columns),
// 2 singleton-heavy, 3 bumpy (a dense-ish block of `block` rows).
inline Matrix random_matrix(int32_t nrow, int32_t ncol, int32_t per_col, int kind, uint32_t seed, int32_t block = 0) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> val(-1.0, 1.0);
    std::uniform_int_distribution<int32_t> row(1, nrow);
    Matrix m;
    m.nrow = nrow;
    m.cols.resize(ncol);
    for (int32_t j = 0; j < ncol; ++j) {
        std::map<int32_t, double> c;
        auto put = [&](int32_t r, double v) {
            if (std::fabs(v) < 1e-3) v = v < 0 ? -0.5 : 0.5;
            c[r] = v;
        };
        int32_t k = per_col;
        if (kind == 1 && j < nrow) {
            put(j + 1, 2.0 + val(rng));
            for (int32_t t = 1; t < k; ++t) {
                const int32_t r = j + 1 + static_cast<int32_t>(rng() % static_cast<uint32_t>(nrow - j));
                if (r != j + 1) put(r, val(rng));
            }
        } else if (kind == 2 && j % 3 != 0) {
            put(row(rng), 1.0 + val(rng) * 0.5);
        } else if (kind == 3 && j < block) {
            for (int32_t t = 0; t < block / 2; ++t) put(1 + static_cast<int32_t>(rng() % static_cast<uint32_t>(block)), val(rng));
            put(row(rng), val(rng));
        } else {
            for (int32_t t = 0; t < k; ++t) put(row(rng), val(rng) * (1 + static_cast<int32_t>(rng() % 100)));
        }
        for (auto &e : c) m.cols[j].push_back(e);
    }
    return m;
}

// Reads the COLUMNS section of a gzip MPS file (the objective row left out).
inline bool read_mps_columns(const std::string &path, Matrix &out) {
    GzipIO *r = GzipIO_OpenRead(path.c_str());
    if (!r) return false;
    std::string text;
    char buf[65536];
    for (;;) {
        uint64_t got = 0;
        if (GzipIO_Read(r, buf, sizeof buf, &got) != 0) break;
        if (got == 0) break;
        text.append(buf, got);
    }
    GzipIO_Close(r);
    std::istringstream in(text);
    std::string line, section, objective;
    std::map<std::string, int32_t> rowid;
    std::map<std::string, int32_t> colid;
    out = Matrix();
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '*') continue;
        if (line[0] != ' ') {
            std::istringstream h(line);
            h >> section;
            continue;
        }
        std::istringstream f(line);
        std::vector<std::string> t;
        std::string w;
        while (f >> w) t.push_back(w);
        if (section == "ROWS" && t.size() >= 2) {
            if (t[0] == "N") {
                if (objective.empty()) objective = t[1];
            } else {
                rowid[t[1]] = ++out.nrow;
            }
        } else if (section == "COLUMNS" && t.size() >= 3) {
            if (t.size() >= 3 && t[1] == "'MARKER'") continue;
            auto it = colid.find(t[0]);
            int32_t c;
            if (it == colid.end()) {
                c = static_cast<int32_t>(out.cols.size());
                colid[t[0]] = c;
                out.cols.emplace_back();
            } else {
                c = it->second;
            }
            for (size_t k = 1; k + 1 < t.size(); k += 2) {
                auto rr = rowid.find(t[k]);
                if (rr == rowid.end()) continue;
                const double v = std::strtod(t[k + 1].c_str(), nullptr);
                if (v != 0.0) out.cols[c].push_back({rr->second, v});
            }
        }
    }
    return out.nrow > 0;
}

// A basis of many structurals: each column in turn replaces the slack of the
// row of its largest entry among rows whose slack is still basic.
inline std::vector<int32_t> greedy_basis(const Matrix &m, int32_t limit) {
    std::vector<char> taken(m.nrow + 1, 0);
    std::vector<int32_t> seqs;
    for (size_t j = 0; j < m.cols.size() && static_cast<int32_t>(seqs.size()) < limit; ++j) {
        int32_t best = 0;
        double bv = 0.0;
        for (auto &e : m.cols[j])
            if (!taken[e.first] && std::fabs(e.second) > bv) {
                bv = std::fabs(e.second);
                best = e.first;
            }
        if (!best) continue;
        taken[best] = 1;
        seqs.push_back(m.nrow + 1 + static_cast<int32_t>(j));
    }
    for (int32_t r = 1; r <= m.nrow; ++r)
        if (!taken[r]) seqs.push_back(r);
    return seqs;
}

}  // namespace lutest

// spx_testsolve: minimal LP solve over the dual simplex (see spx_testsolve.h).
#include "simplex/spx_testsolve.h"

#include <chrono>
#include <cmath>
#include <vector>

#include "core/problem.h"
#include "formats/readprob.h"
#include "prob/probmatrix.h"
#include "simplex/dualdrv.h"
#include "simplex/dualinit.h"
#include "simplex/simplex_work.h"
#include "simplex/spxcore.h"

namespace {
// Bounds at or beyond this magnitude are infinite and stay unscaled.
constexpr double kInf = 1e19;

// Power of two nearest to 1/sqrt(lo * hi).
double pow2_inverse_mean(double lo, double hi) {
    if (lo <= 0.0 || hi <= 0.0) return 1.0;
    const int e = static_cast<int>(std::lround(-0.5 * (std::log2(lo) + std::log2(hi))));
    return std::ldexp(1.0, e);
}

struct Scaling {
    std::vector<double> row, col;  // row factors by row, column factors by sequence
};

// Scales the matrix, bounds, costs and rhs in place: a'_ij = r_i a_ij s_j.
void scale_problem(QLVOprob p, Scaling &sc) {
    auto &ic = p->ca.icom;
    const int32_t n = ic.nrow;
    sc.row.assign(static_cast<size_t>(n) + 1, 1.0);
    sc.col.assign(static_cast<size_t>(ic.nseq) + 1, 1.0);
    double *val = p->a.dmatval_v;
    const int32_t *rows = p->a.mrwind_v;
    const int64_t *start = p->a.mstart_v;
    const int32_t *cnt = p->a.mnel_v;
    std::vector<double> lo(static_cast<size_t>(n) + 1), hi(static_cast<size_t>(n) + 1);
    for (int pass = 0; pass < kSpxScalePasses; ++pass) {
        // Columns.
        for (int32_t j = ic.kscol; j <= ic.nseq; ++j) {
            double a = 1e300, b = 0.0;
            for (int64_t k = start[j], e = k + cnt[j]; k < e; ++k) {
                const double v = std::fabs(val[k]) * sc.row[rows[k]];
                a = std::fmin(a, v);
                b = std::fmax(b, v);
            }
            if (b > 0.0) sc.col[j] = pow2_inverse_mean(a, b);
        }
        // Rows.
        for (int32_t i = 1; i <= n; ++i) {
            lo[i] = 1e300;
            hi[i] = 0.0;
        }
        for (int32_t j = ic.kscol; j <= ic.nseq; ++j)
            for (int64_t k = start[j], e = k + cnt[j]; k < e; ++k) {
                const double v = std::fabs(val[k]) * sc.col[j];
                lo[rows[k]] = std::fmin(lo[rows[k]], v);
                hi[rows[k]] = std::fmax(hi[rows[k]], v);
            }
        for (int32_t i = 1; i <= n; ++i)
            if (hi[i] > 0.0) sc.row[i] = pow2_inverse_mean(lo[i], hi[i]);
    }
    for (int32_t j = ic.kscol; j <= ic.nseq; ++j) {
        const double s = sc.col[j];
        for (int64_t k = start[j], e = k + cnt[j]; k < e; ++k) val[k] *= sc.row[rows[k]] * s;
        if (std::fabs(p->a.dlb_v[j]) < kInf) p->a.dlb_v[j] /= s;
        if (std::fabs(p->a.dub_v[j]) < kInf) p->a.dub_v[j] /= s;
        p->a.dobj_v[j] *= s;
    }
    for (int32_t i = 1; i <= n; ++i) {
        const double r = sc.row[i];
        if (std::fabs(p->a.dlb_v[i]) < kInf) p->a.dlb_v[i] *= r;
        if (std::fabs(p->a.dub_v[i]) < kInf) p->a.dub_v[i] *= r;
        p->a.drhs_v[i] *= r;
    }
}

void unscale_problem(QLVOprob p, const Scaling &sc) {
    auto &ic = p->ca.icom;
    SimplexWork *w = simplex_work(p);
    double *val = p->a.dmatval_v;
    const int32_t *rows = p->a.mrwind_v;
    for (int32_t j = ic.kscol; j <= ic.nseq; ++j) {
        const double s = sc.col[j];
        for (int64_t k = p->a.mstart_v[j], e = k + p->a.mnel_v[j]; k < e; ++k) val[k] /= sc.row[rows[k]] * s;
        if (std::fabs(p->a.dlb_v[j]) < kInf) p->a.dlb_v[j] *= s;
        if (std::fabs(p->a.dub_v[j]) < kInf) p->a.dub_v[j] *= s;
        p->a.dobj_v[j] /= s;
        w->nonbasic_values[j] *= s;
        w->reduced_costs[j] /= s;
    }
    for (int32_t i = 1; i <= ic.nrow; ++i) {
        const double r = sc.row[i];
        if (std::fabs(p->a.dlb_v[i]) < kInf) p->a.dlb_v[i] /= r;
        if (std::fabs(p->a.dub_v[i]) < kInf) p->a.dub_v[i] /= r;
        p->a.drhs_v[i] /= r;
        w->reduced_costs[i] *= r;
    }
    for (int32_t i = 1; i <= ic.nrow; ++i) {
        const int32_t k = w->basis_header[i];
        w->basic_values[i] *= k <= ic.nrow ? 1.0 / sc.row[k] : sc.col[k];
    }
}
}  // namespace

int spx_testsolve(QLVOprob p, int scale, SpxTestResult *res) {
    const auto t0 = std::chrono::steady_clock::now();
    Scaling sc;
    if (scale) scale_problem(p, sc);
    int rc = simplex_work_bind(p);
    if (rc != 0) {
        if (scale) unscale_problem(p, sc);
        res->rc = rc;
        return rc;
    }
    simplex_slack_basis(p);
    p->ca.icom.itcnt = 0;
    int mode = 1, status = 0;
    dual_simplex(p, &mode, &status);
    if (scale) unscale_problem(p, sc);
    res->rc = status;
    res->status = p->ca.ccom.qmstat;
    res->objective = p->ca.dcom.lpobjval;
    res->iterations = p->ca.icom.itcnt;
    res->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return status;
}

int spx_testsolve_file(const char *path, int scale, SpxTestResult *res) {
    QLVOprob p = nullptr;
    if (QLVOcreateprob_internal(&p) != 0 || !p) return res->rc = -1;
    int rc = QLVOreadprob_internal(p, path, "");
    if (rc == 0) rc = spx_testsolve(p, scale, res);
    else res->rc = rc;
    simplex_work_release(p);
    QLVOdestroyprob_internal(p);
    return rc;
}

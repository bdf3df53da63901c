// dualprice: duals, reduced costs, dual feasibility, perturbation and cost
// shifts of the dual simplex (see dualprice.h).
#include "simplex/dualprice.h"

#include <cmath>

#include "core/problem.h"
#include "simplex/dualinit.h"
#include "simplex/simplex_work.h"
#include "simplex/spxcore.h"

namespace {
// Working bounds at or beyond this magnitude count as infinite.
constexpr double kInfiniteBound = 1e19;

// Uniform draw in [0, 1) from a 64-bit state (xorshift).
double draw(uint64_t &s) {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return static_cast<double>(s >> 11) * (1.0 / 9007199254740992.0);
}
}  // namespace

void dual_compute_duals(QLVOprob p) {
    SimplexWork *w = simplex_work(p);
    DualCommon *d = w->dual;
    DualVector &v = d->flipVec;
    dual_vector_clear(p, &v);
    const int32_t n = w->nrow;
    for (int32_t i = 1; i <= n; ++i) v.val[i] = w->work_costs[w->basis_header[i]];
    v.mode = kWvDense;
    basis_btran_dense(p, v.val, 0);
    const double *y = v.val;
    double *dj = w->reduced_costs;
    const int32_t *key = w->mckey;
    for (int32_t i = 1; i <= n; ++i) dj[i] = (key[i] & kVsBasic) ? 0.0 : w->work_costs[i] - y[i];
    for (int32_t j = w->kscol; j <= w->nseq; ++j) {
        if (key[j] & kVsBasic) {
            dj[j] = 0.0;
            continue;
        }
        double s = w->work_costs[j];
        for (int64_t k = w->col_start[j], e = k + w->col_count[j]; k < e; ++k) s -= y[w->row_index[k]] * w->value[k];
        dj[j] = s;
    }
    spx_charge(p, static_cast<uint64_t>(w->nelem) * 2 + n, static_cast<uint64_t>(w->nseq));
    dual_vector_clear(p, &v);
}

int32_t dual_make_feasible(QLVOprob p) {
    SimplexWork *w = simplex_work(p);
    const double tol = p->ca.dssv.optimalitytol;
    int32_t flips = 0, left = 0;
    double suminf = 0.0;
    auto visit = [&](int32_t j) {
        int32_t &k = w->mckey[j];
        if (k & (kVsBasic | kVsFixed | kVsWorkFixed)) return;
        const double dj = w->reduced_costs[j];
        const bool lowFinite = w->dvlb[j] > -kInfiniteBound, upFinite = w->dvub[j] < kInfiniteBound;
        if (k & kVsAtValue) {
            // Nonbasic at a value: moved to the bound its reduced cost asks for.
            if (dj >= 0.0 && lowFinite) {
                k &= ~(kVsAtValue | kVsAtUpper);
                ++flips;
            } else if (dj < 0.0 && upFinite) {
                k = (k & ~kVsAtValue) | kVsAtUpper;
                ++flips;
            } else if (std::fabs(dj) > tol) {
                ++left;
                suminf += std::fabs(dj);
            }
            return;
        }
        if (k & kVsAtUpper) {
            if (dj > tol) {
                if (lowFinite) {
                    k &= ~kVsAtUpper;
                    ++flips;
                } else {
                    ++left;
                    suminf += dj;
                }
            }
        } else if (dj < -tol) {
            if (upFinite) {
                k |= kVsAtUpper;
                ++flips;
            } else {
                ++left;
                suminf -= dj;
            }
        }
    };
    for (int32_t i = 1; i <= w->nrow; ++i) visit(i);
    for (int32_t j = w->kscol; j <= w->nseq; ++j) visit(j);
    p->ca.icom.nnegdj = left;
    p->ca.dcom.ddsinf = suminf;
    return flips;
}

void dual_perturb_costs(QLVOprob p) {
    SimplexWork *w = simplex_work(p);
    DualCommon *d = w->dual;
    uint64_t s = 0x9E3779B97F4A7C15ull ^ (static_cast<uint64_t>(w->nrow) << 20) ^ static_cast<uint64_t>(w->nseq);
    if (s == 0) s = 1;
    for (int32_t j = w->kscol; j <= w->nseq; ++j) {
        const int32_t k = w->mckey[j];
        const double u = draw(s);
        if (k & (kVsFixed | kVsWorkFixed)) continue;
        if (w->dvlb[j] == w->dvub[j]) continue;
        const double c = w->dcs[j];
        const double mag = (kDualPerturbAbsolute + kDualPerturbRelative * std::fabs(c)) * (1.0 + u);
        double sgn;
        if (k & kVsBasic) sgn = c >= 0.0 ? 1.0 : -1.0;
        else if (k & kVsAtUpper) sgn = -1.0;
        else sgn = 1.0;
        w->work_costs[j] = c + sgn * mag;
    }
    d->perturbed = 1;
    p->ca.icom.ipetst = 1;
    d->nPerturb += 1;
}

void dual_remove_perturbation(QLVOprob p) {
    SimplexWork *w = simplex_work(p);
    for (int32_t j = 1; j <= w->nseq; ++j) w->work_costs[j] = w->dcs[j];
    if (w->dual) w->dual->perturbed = 0;
    p->ca.icom.ipetst = 0;
    p->ca.icom.ishift = 0;
    p->ca.dcom.dpobj = 0.0;
}

void dual_shift_cost(QLVOprob p, int32_t j, double delta) {
    SimplexWork *w = simplex_work(p);
    w->work_costs[j] += delta;
    w->reduced_costs[j] += delta;
    p->ca.icom.ishift += 1;
}

// densebasis: the small dense bounded simplex (see densebasis.h): loading a
// basis by Gauss-Jordan elimination and dual simplex iterations from the
// slack basis. Callers: the bound-tightening state's two slots (released
// with its covers). Owns: its arrays (C runtime allocator).
#include "mip/densebasis.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {
constexpr double kPrimalTol = 1e-7;   // bound violation of a basic variable
constexpr double kDualTol = 1e-7;     // reduced-cost sign tolerance
constexpr double kPivotTol = 1e-8;    // smallest usable pivot
constexpr double kInfinity = 1e20;    // bounds at or beyond count as infinite
constexpr double kRatioTieShare = 0.01;  // of the pivot tolerance: ratio ties keep the first column
constexpr int32_t kBasic = 1, kAtLower = 2, kAtUpper = 4;

void subtract_row(DenseBasis *b, int k, int a, double f) {
    double *rk = b->T[k];
    const double *ra = b->T[a];
    for (int j = 0; j < b->N; ++j) rk[j] -= f * ra[j];
}
}  // namespace

int densebasis_create(DenseBasis **out, int mmax, int nmax) {
    *out = nullptr;
    auto *b = static_cast<DenseBasis *>(std::calloc(1, sizeof(DenseBasis)));
    if (!b) return -1;
    const size_t nv = static_cast<size_t>(mmax) + nmax;
    b->mmax = mmax;
    b->nmax = nmax;
    b->x = static_cast<double *>(std::calloc(nv + 1, sizeof(double)));
    b->c = static_cast<double *>(std::calloc(nv + 1, sizeof(double)));
    b->lb = static_cast<double *>(std::calloc(nv + 1, sizeof(double)));
    b->ub = static_cast<double *>(std::calloc(nv + 1, sizeof(double)));
    b->status = static_cast<int32_t *>(std::calloc(nv + 1, sizeof(int32_t)));
    b->basic = static_cast<int32_t *>(std::calloc(static_cast<size_t>(mmax) + 1, sizeof(int32_t)));
    b->T = static_cast<double **>(std::calloc(static_cast<size_t>(mmax) + 1, sizeof(double *)));
    b->block = static_cast<double *>(std::calloc(static_cast<size_t>(mmax) * nv + 1, sizeof(double)));
    if (!b->x || !b->c || !b->lb || !b->ub || !b->status || !b->basic || !b->T || !b->block) {
        densebasis_destroy(&b);
        return -1;
    }
    for (int i = 0; i < mmax; ++i) b->T[i] = b->block + static_cast<size_t>(i) * nv;
    b->itlimit = INT_MAX;
    b->primaltol = kPrimalTol;
    b->dualtol = kDualTol;
    b->pivottol = kPivotTol;
    b->infinity = kInfinity;
    *out = b;
    return 0;
}

void densebasis_destroy(DenseBasis **pb) {
    if (!pb || !*pb) return;
    DenseBasis *b = *pb;
    std::free(b->x);
    std::free(b->c);
    std::free(b->lb);
    std::free(b->ub);
    std::free(b->status);
    std::free(b->basic);
    std::free(b->T);
    std::free(b->block);
    std::free(b);
    *pb = nullptr;
}

void densebasis_reset(DenseBasis *b, int m, int n) {
    b->m = m;
    b->n = n;
    b->N = m + n;
    const size_t nv = static_cast<size_t>(b->N);
    std::memset(b->x, 0, nv * sizeof(double));
    std::memset(b->c, 0, nv * sizeof(double));
    std::memset(b->lb, 0, nv * sizeof(double));
    std::memset(b->ub, 0, nv * sizeof(double));
    std::memset(b->status, 0, nv * sizeof(int32_t));
    b->objective = 0;
    b->result = 0;
    b->iterations = 0;
    for (int i = 0; i < m; ++i) {
        b->status[i] = kBasic;
        b->basic[i] = i;
        std::memset(b->T[i], 0, nv * sizeof(double));
        b->T[i][i] = 1.0;
    }
}

void densebasis_copy(DenseBasis *d, const DenseBasis *s) {
    d->m = s->m;
    d->n = s->n;
    d->N = s->N;
    const size_t nv = static_cast<size_t>(s->N);
    std::memcpy(d->x, s->x, nv * sizeof(double));
    std::memcpy(d->c, s->c, nv * sizeof(double));
    std::memcpy(d->lb, s->lb, nv * sizeof(double));
    std::memcpy(d->ub, s->ub, nv * sizeof(double));
    std::memcpy(d->status, s->status, nv * sizeof(int32_t));
    std::memcpy(d->basic, s->basic, static_cast<size_t>(s->m) * sizeof(int32_t));
    for (int i = 0; i < s->m; ++i) std::memcpy(d->T[i], s->T[i], nv * sizeof(double));
    d->objective = s->objective;
    d->result = s->result;
}

void densebasis_load_basis(DenseBasis *b) {
    const int m = b->m, N = b->N;
    for (int j = m; j < N; ++j) b->x[j] = 0;
    for (int i = 0; i < m; ++i) b->basic[i] = i;
    for (int j = m; j < N; ++j) {
        if (!(b->status[j] & kBasic)) continue;
        int a = -1;
        double best = 0;
        for (int r = 0; r < m; ++r) {
            if (b->status[b->basic[r]] & kBasic) continue;
            if (std::fabs(b->T[r][j]) > best) {
                best = std::fabs(b->T[r][j]);
                a = r;
            }
        }
        if (a < 0 || best <= b->pivottol) {
            std::printf("Singular basis provided\n");
            b->result = -1;
            return;
        }
        const double piv = b->T[a][j];
        for (int k = 0; k < m; ++k) {
            if (k == a) continue;
            const double f = b->T[k][j] / piv;
            if (f == 0) continue;
            subtract_row(b, k, a, f);
            b->x[b->basic[k]] -= f * b->x[b->basic[a]];
        }
        for (int q = 0; q < N; ++q) b->T[a][q] /= piv;
        b->x[j] = b->x[b->basic[a]] / piv;
        b->x[b->basic[a]] = 0;
        b->basic[a] = j;
    }
    for (int i = 0; i < m; ++i)
        if (!(b->status[b->basic[i]] & kBasic)) {
            std::printf("Invalid basis provided\n");
            b->result = -1;
            return;
        }
    for (int a = 0; a < m; ++a) {
        const double cb = b->c[b->basic[a]];
        if (cb == 0) continue;
        for (int q = 0; q < N; ++q) b->c[q] -= cb * b->T[a][q];
        b->objective += cb * b->x[b->basic[a]];
    }
    for (int j = 0; j < N; ++j) {
        if (b->status[j] & kBasic) continue;
        double v = b->x[j];
        if (b->status[j] & (kAtLower | kAtUpper)) {
            v = (b->status[j] & kAtLower) ? b->lb[j] : b->ub[j];
            if (std::fabs(v) >= b->infinity) {
                std::printf("Invalid basis provided\n");
                b->result = -1;
                return;
            }
            b->x[j] = v;
        }
        if (v == 0) continue;
        for (int k = 0; k < m; ++k) b->x[b->basic[k]] -= v * b->T[k][j];
        b->objective += v * b->c[j];
    }
    b->result = 3;
}

int densebasis_dual_simplex(DenseBasis *b) {
    const int m = b->m, N = b->N;
    const double inf = b->infinity;
    b->result = 0;
    b->iterations = 0;
    for (int i = 0; i < m; ++i) {
        const double ci = b->c[i];
        if (ci == 0) continue;
        for (int q = 0; q < N; ++q) b->c[q] -= ci * b->T[i][q];
        b->objective += ci * b->x[i];
        b->c[i] = 0;
    }
    for (int j = m; j < N; ++j) {
        b->status[j] = 0;
        const bool hl = b->lb[j] > -inf, hu = b->ub[j] < inf;
        double v = 0;
        if (hl && !hu) {
            if (b->c[j] < -b->dualtol) return b->result = -1, 0;
            b->status[j] = kAtLower;
            v = b->lb[j];
        } else if (!hl && !hu) {
            if (std::fabs(b->c[j]) > b->dualtol) return b->result = -1, 0;
        } else if (hl && hu) {
            b->status[j] = b->c[j] >= 0 ? kAtLower : kAtUpper;
            v = b->c[j] >= 0 ? b->lb[j] : b->ub[j];
        } else {
            if (b->c[j] > b->dualtol) return b->result = -1, 0;
            b->status[j] = kAtUpper;
            v = b->ub[j];
        }
        b->x[j] = v;
        if (v == 0) continue;
        for (int k = 0; k < m; ++k) b->x[b->basic[k]] -= v * b->T[k][j];
        b->objective += v * b->c[j];
    }
    b->result = 3;
    while (m > 0) {
        int leave = -1;
        bool atLower = false;
        for (int i = 0; i < m; ++i) {
            const int v = b->basic[i];
            if (b->x[v] < b->lb[v] - b->primaltol) {
                leave = i;
                atLower = true;
                break;
            }
            if (b->x[v] > b->ub[v] + b->primaltol) {
                leave = i;
                break;
            }
        }
        if (leave < 0) return b->result = 1, 0;
        int enter = -1;
        double best = std::numeric_limits<double>::max();
        for (int j = 0; j < N; ++j) {
            if (b->status[j] & kBasic) continue;
            const double t = b->T[leave][j];
            if (std::fabs(t) <= b->pivottol) continue;
            const double d = atLower ? -t : t;
            if ((b->status[j] & kAtLower) && d < 0) continue;
            if ((b->status[j] & kAtUpper) && d > 0) continue;
            const double ratio = b->c[j] / d;
            if (enter < 0 || ratio < best - kRatioTieShare * b->pivottol) {
                best = ratio;
                enter = j;
            }
        }
        if (enter < 0) return b->result = 2, 0;
        const int lv = b->basic[leave];
        const double bound = atLower ? b->lb[lv] : b->ub[lv];
        const double piv = b->T[leave][enter];
        const double theta = (b->x[lv] - bound) / piv;
        b->objective += b->c[enter] * theta;
        const double cf = b->c[enter] / piv;
        for (int q = 0; q < N; ++q) b->c[q] -= cf * b->T[leave][q];
        for (int k = 0; k < m; ++k) {
            if (k == leave) continue;
            const double f = b->T[k][enter] / piv;
            b->x[b->basic[k]] -= b->T[k][enter] * theta;
            if (f != 0) subtract_row(b, k, leave, f);
        }
        for (int q = 0; q < N; ++q) b->T[leave][q] /= piv;
        b->x[enter] += theta;
        b->x[lv] = bound;
        b->status[lv] = atLower ? kAtLower : kAtUpper;
        b->status[enter] = kBasic;
        b->basic[leave] = enter;
        if (++b->iterations >= b->itlimit) return b->result = 3, 0;
    }
    b->result = 1;
    return 0;
}

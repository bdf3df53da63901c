// advscale: the further passes of a scaling run.
//
// Entry points, all on a ScaleWork and called by scale_apply as SCALING asks:
//   advscale_singleton_pass  - bit 15: a column with one entry gets the exponent
//                              that brings that entry into [1, 2);
//   advscale_component_pass  - bit 17: every connected component of the
//                              row-column graph is shifted as a whole so that the
//                              geometric mean of its scaled entries is near 1;
//   advscale_balance_pass    - bit 16: each row, then each column, is scaled by the
//                              power of two nearest to 1/sqrt(largest * smallest)
//                              of its scaled magnitudes;
//   advscale_quadratic_pass  - quadratic programmes: a geometric-mean row pass, then
//                              a column pass that also weighs the objective's
//                              quadratic terms.
// Each pass moves exponents only within the run's bounds and leaves excluded
// sequences alone; each is one or two sweeps over the column-wise matrix (the
// component pass adds a union-find over rows and columns), so no row-wise copy
// is needed.
//
// Owns: the component pass's union-find arrays and the balance pass's minima,
// for the length of the call.
#include <cmath>
#include <cstdint>

#include "simplex/scaling.h"

namespace {

// Scaled magnitude of an entry between biased exponents ei and ej.
inline double scaled(double a, int ei, int ej) { return std::ldexp(std::fabs(a), ei + ej - 2 * kScaleBias); }

// The power-of-two choice of the maximum passes: n with m / 2^n in (0.5, 2).
inline int pow2_choice(double m) {
    int n = 0;
    const double f = std::frexp(m, &n);
    if (n > 0 || f == 0.5) --n;
    return n;
}

// log2 of the geometric mean of two magnitudes, rounded to the nearest integer.
inline int mid_log2(double mx, double mn) { return static_cast<int>(std::lround(0.5 * (std::log2(mx) + std::log2(mn)))); }

int find_root(int32_t *parent, int x) {
    while (parent[x] != x) {
        parent[x] = parent[parent[x]];
        x = parent[x];
    }
    return x;
}

}  // namespace

void advscale_singleton_pass(ScaleWork *w) {
    const ScaleProblemView *p = w->prob;
    int32_t *e = w->exponents;
    const int last = scale_nseq(p);
    for (int j = p->kscol; j <= last; ++j) {
        if (scale_is_excluded(w, j) || p->mcount[j] != 1) continue;
        const int64_t k = p->mstart[j];
        const int i = p->mrow[k];
        if ((p->mrkey[i] & kRkFreeRow) || p->dmat[k] == 0.0) continue;
        const int n = pow2_choice(scaled(p->dmat[k], e[i], e[j]));
        if (n != 0) e[j] = scale_clamp(w, false, e[j] - n);
    }
}

int advscale_component_pass(ScaleWork *w) {
    ScaleProblemView *p = w->prob;
    int32_t *e = w->exponents;
    const int nseq = scale_nseq(p);
    int32_t *parent = static_cast<int32_t *>(scale_alloc(p, (static_cast<size_t>(nseq) + 1) * sizeof(int32_t), "advscale", __LINE__));
    if (!parent) return -1;
    for (int s = 0; s <= nseq; ++s) parent[s] = s;
    auto entry_counts = [&](int i, int j) { return !(p->mrkey[i] & kRkFreeRow) && !(p->mckey[j] & kVsArtificial); };
    for (int j = p->kscol; j <= nseq; ++j) {
        const int64_t k0 = p->mstart[j], k1 = k0 + p->mcount[j];
        for (int64_t k = k0; k < k1; ++k) {
            const int i = p->mrow[k];
            if (!entry_counts(i, j) || p->dmat[k] == 0.0) continue;
            const int a = find_root(parent, i), b = find_root(parent, j);
            if (a != b) parent[a] = b;
        }
    }
    // Sum of log2 magnitudes and entry count per component root.
    double *sum = w->seq_work;
    int32_t *cnt = w->seq_iwork;
    for (int s = 0; s <= nseq; ++s) {
        sum[s] = 0.0;
        cnt[s] = 0;
    }
    for (int j = p->kscol; j <= nseq; ++j) {
        const int64_t k0 = p->mstart[j], k1 = k0 + p->mcount[j];
        for (int64_t k = k0; k < k1; ++k) {
            const int i = p->mrow[k];
            if (!entry_counts(i, j) || p->dmat[k] == 0.0) continue;
            const int r = find_root(parent, j);
            sum[r] += std::log2(std::fabs(p->dmat[k])) + (e[i] + e[j] - 2 * kScaleBias);
            ++cnt[r];
        }
    }
    for (int s = 1; s <= nseq; ++s) {
        const bool is_row = s <= p->rows;
        if (!is_row && s < p->kscol) continue;
        if (scale_is_excluded(w, s)) continue;
        const int r = find_root(parent, s);
        if (cnt[r] == 0) continue;
        const int n = static_cast<int>(std::trunc(sum[r] / cnt[r] / 2.0));
        if (n != 0) e[s] = scale_clamp(w, is_row, e[s] - n);
    }
    scale_free(parent);
    return 0;
}

int advscale_balance_pass(ScaleWork *w) {
    ScaleProblemView *p = w->prob;
    int32_t *e = w->exponents;
    const int nseq = scale_nseq(p);
    double *mx = w->seq_work;
    double *mn = static_cast<double *>(scale_alloc(p, (static_cast<size_t>(nseq) + 1) * sizeof(double), "advscale", __LINE__));
    if (!mn) return -1;
    auto entry_counts = [&](int i, int j) { return !(p->mrkey[i] & kRkFreeRow) && !(p->mckey[j] & kVsArtificial); };
    // Rows.
    for (int i = 1; i <= p->rows; ++i) {
        mx[i] = 0.0;
        mn[i] = HUGE_VAL;
    }
    for (int j = p->kscol; j <= nseq; ++j) {
        const int64_t k0 = p->mstart[j], k1 = k0 + p->mcount[j];
        for (int64_t k = k0; k < k1; ++k) {
            const int i = p->mrow[k];
            if (!entry_counts(i, j) || p->dmat[k] == 0.0) continue;
            const double v = scaled(p->dmat[k], e[i], e[j]);
            if (v > mx[i]) mx[i] = v;
            if (v < mn[i]) mn[i] = v;
        }
    }
    for (int i = 1; i <= p->rows; ++i) {
        if (mx[i] == 0.0 || scale_is_excluded(w, i)) continue;
        const int n = mid_log2(mx[i], mn[i]);
        if (n != 0) e[i] = scale_clamp(w, true, e[i] - n);
    }
    // Columns, with the new row exponents.
    for (int j = p->kscol; j <= nseq; ++j) {
        if (scale_is_excluded(w, j)) continue;
        double cmx = 0.0, cmn = HUGE_VAL;
        const int64_t k0 = p->mstart[j], k1 = k0 + p->mcount[j];
        for (int64_t k = k0; k < k1; ++k) {
            const int i = p->mrow[k];
            if (!entry_counts(i, j) || p->dmat[k] == 0.0) continue;
            const double v = scaled(p->dmat[k], e[i], e[j]);
            if (v > cmx) cmx = v;
            if (v < cmn) cmn = v;
        }
        if (cmx == 0.0) continue;
        const int n = mid_log2(cmx, cmn);
        if (n != 0) e[j] = scale_clamp(w, false, e[j] - n);
    }
    scale_free(mn);
    return 0;
}

void advscale_quadratic_pass(ScaleWork *w) {
    scale_pass_row_geomean(w);
    scale_pass_col_geomean_terms(w, true);
}

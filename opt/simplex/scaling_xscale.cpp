// xscale: logarithmic scaling passes of a scaling run.
//
// Entry point `xscale_compute` (called by scale_apply when SCALING has bit 3,
// max/min, or bit 4, least squares). It works on natural-logarithm scales per
// sequence in 32-bit floating point, starting at 0: four max/min iterations
// (each row and column centred between its smallest and largest log magnitude),
// then up to ten least-squares iterations (each row and column set to minus the
// mean log magnitude of its entries), then converts the scales to biased
// exponents within the run's bounds. Every iteration is two sweeps over the
// column-wise matrix.
//
// Owns: five per-sequence arrays of 32-bit values for the length of the call.
#include <cmath>
#include <cstdint>

#include "msg/messaging.h"
#include "simplex/scaling.h"

namespace {

constexpr int kBitMaxMin = 0x8;
constexpr int kBitLeastSquares = 0x10;
constexpr int kMaxMinIterations = 4;        // max/min iterations, always run in full
constexpr int kLeastSquaresIterations = 10;  // least-squares iterations at most

const double kLn2 = std::log(2.0);

}  // namespace

int xscale_compute(ScaleWork *w) {
    ScaleProblemView *p = w->prob;
    const int nseq = scale_nseq(p);
    const size_t n = static_cast<size_t>(nseq) + 1;
    float *s = static_cast<float *>(scale_alloc(p, n * sizeof(float), "xscale", __LINE__));
    float *lo = s ? static_cast<float *>(scale_alloc(p, n * sizeof(float), "xscale", __LINE__)) : nullptr;
    float *hi = lo ? static_cast<float *>(scale_alloc(p, n * sizeof(float), "xscale", __LINE__)) : nullptr;
    float *sum = hi ? static_cast<float *>(scale_alloc(p, n * sizeof(float), "xscale", __LINE__)) : nullptr;
    int32_t *cnt = sum ? static_cast<int32_t *>(scale_alloc(p, n * sizeof(int32_t), "xscale", __LINE__)) : nullptr;
    if (!cnt) {
        scale_free(s);
        scale_free(lo);
        scale_free(hi);
        scale_free(sum);
        return -1;
    }
    const float pinf = static_cast<float>(p->dplinf), minf = static_cast<float>(p->dmninf);
    const int last = nseq;
    auto entries = [&](int j, auto &&fn) {
        const int64_t k0 = p->mstart[j], k1 = k0 + p->mcount[j];
        for (int64_t k = k0; k < k1; ++k) fn(p->mrow[k], static_cast<float>(std::log(std::fabs(p->dmat[k]))));
    };
    auto col_active = [&](int j) {
        return !scale_is_excluded(w, j) && !(p->mckey[j] & (kVsArtificial | kVsQuadColumn));
    };

    if (w->flags & kBitMaxMin) {
        for (int it = 0; it < kMaxMinIterations; ++it) {
            for (int i = 1; i <= p->rows; ++i) {
                lo[i] = pinf;
                hi[i] = minf;
            }
            for (int j = p->kscol; j <= last; ++j) {
                if (p->mckey[j] & kVsArtificial) continue;
                entries(j, [&](int i, float l) {
                    if ((p->mckey[i] & kVsFree) || scale_is_excluded(w, i)) return;
                    const float t = l + s[j];
                    if (t < lo[i]) lo[i] = t;
                    if (t > hi[i]) hi[i] = t;
                });
            }
            for (int i = 1; i <= p->rows; ++i) s[i] = -(lo[i] + hi[i]) / 2.0f;
            float change = 0.0f;
            for (int j = p->kscol; j <= last; ++j) {
                if (!col_active(j)) continue;
                float cmin = pinf, cmax = minf;
                entries(j, [&](int i, float l) {
                    if (p->mrkey[i] & kRkFreeRow) return;
                    const float t = l + s[i];
                    if (t < cmin) cmin = t;
                    if (t > cmax) cmax = t;
                });
                const float v = -(cmin + cmax) / 2.0f;
                if (std::fabs(v - s[j]) > change) change = std::fabs(v - s[j]);
                s[j] = v;
            }
            if (p->ifmsg) zq_Messaging_Raise(p->msg_object, "xscale", __LINE__, 0, MSG_SCALING, static_cast<double>(change));
        }
    }

    if (w->flags & kBitLeastSquares) {
        for (int q = 0; q <= nseq; ++q) {
            cnt[q] = 0;
            sum[q] = 0.0f;
        }
        auto row_counts = [&](int i) {
            return !scale_is_excluded(w, i) && !(p->mckey[i] & kVsQuadColumn);
        };
        for (int j = p->kscol; j <= last; ++j) {
            if (p->mckey[j] & kVsArtificial) continue;
            int c = 0;
            float cs = 0.0f;
            entries(j, [&](int i, float l) {
                if (!row_counts(i) || (p->mrkey[i] & kRkFreeRow)) return;
                ++cnt[i];
                sum[i] += l;
                cs += l;
                ++c;
            });
            if (!scale_is_excluded(w, j) && !(p->mckey[j] & kVsQuadColumn)) {
                cnt[j] = c;
                sum[j] = cs;
            }
        }
        for (int it = 0; it < kLeastSquaresIterations; ++it) {
            for (int i = 1; i <= p->rows; ++i) s[i] = -sum[i];
            for (int j = p->kscol; j <= last; ++j) {
                if (p->mckey[j] & kVsArtificial) continue;
                const int64_t k0 = p->mstart[j], k1 = k0 + p->mcount[j];
                for (int64_t k = k0; k < k1; ++k) {
                    const int i = p->mrow[k];
                    if (row_counts(i)) s[i] -= s[j];
                }
            }
            for (int i = 1; i <= p->rows; ++i) s[i] = cnt[i] ? s[i] / static_cast<float>(cnt[i]) : 0.0f;
            float change = 0.0f;
            for (int j = p->kscol; j <= last; ++j) {
                if (!col_active(j)) continue;
                float d = -sum[j];
                const int64_t k0 = p->mstart[j], k1 = k0 + p->mcount[j];
                for (int64_t k = k0; k < k1; ++k) {
                    const int i = p->mrow[k];
                    if (!(p->mrkey[i] & kRkFreeRow)) d -= s[i];
                }
                const float v = cnt[j] ? d / static_cast<float>(cnt[j]) : 0.0f;
                if (std::fabs(v - s[j]) > change) change = std::fabs(v - s[j]);
                s[j] = v;
            }
            if (p->ifmsg) zq_Messaging_Raise(p->msg_object, "xscale", __LINE__, 0, MSG_SCALING2, static_cast<double>(change));
            if (change < kLn2) break;
        }
    }

    for (int q = 1; q <= nseq; ++q) {
        const bool is_row = q <= p->rows;
        if (!is_row && q < p->kscol) continue;
        if (is_row && (p->mrkey[q] & kRkFreeRow)) {
            w->exponents[q] = kScaleBias;
            continue;
        }
        const double t = std::trunc(static_cast<double>(s[q]) / kLn2 + static_cast<double>(kScaleBias));
        const int e = t < 0.0 ? 0 : (t > 255.0 ? 255 : static_cast<int>(t));
        w->exponents[q] = scale_clamp(w, is_row, e);
    }
    scale_free(s);
    scale_free(lo);
    scale_free(hi);
    scale_free(sum);
    scale_free(cnt);
    return 0;
}

// scale: chooses power-of-two row and column exponents and applies them.
//
// Entry point `scale_apply` (called by the solve drivers on an unscaled problem
// after presolve, by the analysis tools and by QLVOscale_internal when the caller
// gives no factors). It creates a ScaleWork record, runs the passes that SCALING
// selects (this module's maximum and geometric-mean passes, xscale, advscale),
// pins the objective rows, applies the integer-row correction and hands the
// exponents to scale_apply_exponents. Every pass is one or two sweeps over the
// column-wise matrix; statistics go to per-sequence scratch arrays.
//
// Owns: the ScaleWork of one run (freed on every exit) and the allocation
// failure countdown of the tests.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/runtime_assert.h"
#include "msg/messaging.h"
#include "simplex/scaling.h"

namespace {

// SCALING bits used by this module.
constexpr int kBitPass1 = 0x1;
constexpr int kBitPass2 = 0x2;
constexpr int kBitPass3 = 0x4;
constexpr int kBitXscaleMaxMin = 0x8;
constexpr int kBitXscaleLsq = 0x10;
constexpr int kBitMaxRowsFirst = 0x20;
constexpr int kBitGeomean = 0x40;
constexpr int kBitNoQuadTerms = 0x100;
constexpr int kBitKeepObjRow = 0x200;
constexpr int kBitRowsNotUp = 0x400;
constexpr int kBitColsNotDown = 0x800;
constexpr int kBitNoQpPasses = 0x4000;
constexpr int kBitSingletonFirst = 0x8000;
constexpr int kBitBalanceOnly = 0x10000;
constexpr int kBitComponentFirst = 0x20000;

// Runs of the balance pass with bit 16, and of the quadratic pass.
constexpr int kBalanceRuns = 3;
constexpr int kQuadraticRuns = 3;
// The integer-row correction looks at rows whose exponent is below this...
constexpr int kIntRowExponentLimit = 48;
// ...and resets them when row exponent + largest column exponent stays at most this.
constexpr int kIntRowCombinedLimit = 112;
// Concurrent flag value under which the quadratic passes give way to the LP passes.
constexpr int kConcurrentLpFlag = 256;

const double kLn2 = std::log(2.0);

int g_fail_countdown = 0;  // tests: the n-th allocation from now fails

// Entry k is 2^(k-63), built by exact doubling and halving at compile time.
struct Pow2Table {
    double v[kPow2TableSize] = {};
    constexpr Pow2Table() {
        constexpr int one = kScaleBias - 1;
        v[one] = 1.0;
        for (int k = one + 1; k < kPow2TableSize; ++k) v[k] = v[k - 1] * 2.0;
        for (int k = one - 1; k >= 0; --k) v[k] = v[k + 1] * 0.5;
    }
};
constexpr Pow2Table kPow2Table;

// The factor of a biased exponent e in 1..127: table entry e - 1.
inline double f2(int e) { return kPow2Table.v[e - 1]; }

// The power-of-two choice for a largest scaled magnitude m > 0: the n with
// m / 2^n in [1, 2) when m >= 1 (exactly 1 for a power of two), (0.5, 1) otherwise.
inline int pow2_choice(double m) {
    int n = 0;
    const double f = std::frexp(m, &n);
    if (n > 0 || f == 0.5) --n;
    return n;
}

}  // namespace

const double *scale_pow2_table() { return kPow2Table.v; }

double scale_factor_of_byte(int byte) { return std::ldexp(1.0, byte - kScaleBias); }

void scale_test_fail_allocation(int n) { g_fail_countdown = n; }

void *scale_alloc(ScaleProblemView *prob, size_t bytes, const char *module, int line) {
    void *p = nullptr;
    bool fail = false;
    if (g_fail_countdown > 0 && --g_fail_countdown == 0) fail = true;
    if (!fail) p = std::calloc(bytes ? bytes : 1, 1);
    if (!p) {
        runtime_assert_set_location(module, line);
        runtime_assert_warning(prob->msg_object, "Memory allocation failure.");
        zq_Messaging_Raise(prob->msg_object, module, line, 0, MSG_INSUFFICIENTMEMORY, 0);
        scale_note_error(prob, zq_Messaging_Entry(MSG_INSUFFICIENTMEMORY).printed);
    }
    return p;
}

void scale_free(void *p) { std::free(p); }

void scale_note_error(ScaleProblemView *prob, int printed_number) {
    prob->error_code = 32;
    prob->error_number = printed_number;
}

int scale_clamp(const ScaleWork *w, bool is_row, int e) {
    const int lo = is_row ? w->row_min : w->col_min;
    const int hi = is_row ? w->row_max : w->col_max;
    return e < lo ? lo : (e > hi ? hi : e);
}

void scale_work_free(ScaleWork *w) {
    scale_free(w->exponents);
    scale_free(w->excluded);
    if (w->owns_scratch) {
        scale_free(w->seq_work);
        scale_free(w->seq_iwork);
    }
    *w = ScaleWork{};
}

int scale_work_create(ScaleProblemView *p, ScaleWork *out) {
    *out = ScaleWork{};
    ScaleWork w;
    w.prob = p;
    const int nseq = scale_nseq(p);
    const size_t n = static_cast<size_t>(nseq) + 1;
    w.exponents = static_cast<int32_t *>(scale_alloc(p, n * sizeof(int32_t), "scale", __LINE__));
    if (w.exponents)
        w.excluded = static_cast<uint32_t *>(scale_alloc(p, (static_cast<size_t>(nseq / 32) + 1) * 4, "scale", __LINE__));
    w.seq_work = p->seq_work;
    w.seq_iwork = p->seq_iwork;
    if (w.excluded && (!w.seq_work || !w.seq_iwork)) {
        w.owns_scratch = 1;
        w.seq_work = static_cast<double *>(scale_alloc(p, n * sizeof(double), "scale", __LINE__));
        if (w.seq_work) w.seq_iwork = static_cast<int32_t *>(scale_alloc(p, n * sizeof(int32_t), "scale", __LINE__));
    }
    if (!w.exponents || !w.excluded || !w.seq_work || !w.seq_iwork) {
        scale_work_free(&w);
        return -1;
    }
    for (int s = 0; s <= nseq; ++s) w.exponents[s] = kScaleBias;
    w.flags = p->scaling;
    // Bounds from MAXSCALEFACTOR, computed without overflow.
    const int64_t m = p->maxscalefactor < 0 ? 0 : p->maxscalefactor;
    w.row_min = w.col_min = static_cast<int32_t>(m >= kScaleBias - kScaleByteMin ? kScaleByteMin : kScaleBias - m);
    w.row_max = w.col_max = static_cast<int32_t>(m >= kScaleByteMax - kScaleBias ? kScaleByteMax : kScaleBias + m);
    if (w.flags & kBitRowsNotUp) w.row_max = kScaleBias;
    if (w.flags & kBitColsNotDown) w.col_min = kScaleBias;
    // Exclusions: integer columns of a MIP; rows of cones with both columns of
    // every term of their quadratic matrices.
    auto exclude = [&](int s) { w.excluded[s >> 5] |= 1u << (s & 31); };
    const int last = scale_nseq(p);
    if (p->nglent > 0)
        for (int j = p->kscol; j <= last; ++j)
            if (p->mckey[j] & kVsIntegerKinds) exclude(j);
    if (p->cones > 0)
        for (int i = 1; i <= p->rows - p->cuts; ++i)
            if (p->mrkey[i] & kRkCone) {
                exclude(i);
                const ScaleQMatrix *q = p->row_q ? p->row_q[i] : nullptr;
                for (int64_t t = 0; q && t < q->nterms; ++t) {
                    exclude(p->kscol + q->col1[t] - 1);
                    exclude(p->kscol + q->col2[t] - 1);
                }
            }
    *out = w;
    return 0;
}

namespace {
// Quadratic terms of rows count in the statistics (QCELEMS > 0, bit 8 clear).
bool use_row_qterms(const ScaleWork *w) { return w->prob->qcelems > 0 && !(w->flags & kBitNoQuadTerms); }
// ln of a scaled quadratic term between the biased exponents of its row and columns.
inline double qterm_log(double q, int ei, int ek, int el) {
    return std::log(std::fabs(q)) + (ei + ek + el - 3 * kScaleBias) * kLn2;
}
}  // namespace

void scale_pass_col_max(ScaleWork *w) {
    const ScaleProblemView *p = w->prob;
    int32_t *e = w->exponents;
    const int last = scale_nseq(p);
    const bool quad = use_row_qterms(w);
    double *qmax = w->seq_work;
    if (quad) {
        for (int j = p->kscol; j <= last; ++j) qmax[j] = 0.0;
        scale_for_each_row_qterm(p, [&](int i, int k, int l, double q) {
            const double v = std::fabs(q) * f2(e[i]) * f2(e[k]) * f2(e[l]);
            if (v > qmax[k]) qmax[k] = v;
            if (l != k && v > qmax[l]) qmax[l] = v;
        });
    }
    for (int j = p->kscol; j <= last; ++j) {
        if (scale_is_excluded(w, j)) continue;
        double m = 0.0;
        const int64_t k0 = p->mstart[j], k1 = k0 + p->mcount[j];
        for (int64_t k = k0; k < k1; ++k) {
            const int i = p->mrow[k];
            if (p->mrkey[i] & kRkFreeRow) continue;
            const double v = std::fabs(p->dmat[k]) * f2(e[i]);
            if (v > m) m = v;
        }
        m *= f2(e[j]);
        if (quad && qmax[j] > m) m = qmax[j];
        if (m == 0.0) continue;
        const int n = pow2_choice(m);
        if (n != 0) e[j] = scale_clamp(w, false, e[j] - n);
    }
}

void scale_pass_row_max(ScaleWork *w) {
    const ScaleProblemView *p = w->prob;
    int32_t *e = w->exponents;
    double *mx = w->seq_work;
    for (int i = 1; i <= p->rows; ++i) mx[i] = 0.0;
    const int last = scale_nseq(p);
    for (int j = p->kscol; j <= last; ++j) {
        if (p->mckey[j] & kVsArtificial) continue;
        const double cf = f2(e[j]);
        const int64_t k0 = p->mstart[j], k1 = k0 + p->mcount[j];
        for (int64_t k = k0; k < k1; ++k) {
            const int i = p->mrow[k];
            if ((p->mrkey[i] & kRkFreeRow) || scale_is_excluded(w, i)) continue;
            const double v = std::fabs(p->dmat[k]) * cf;
            if (v > mx[i]) mx[i] = v;
        }
    }
    if (use_row_qterms(w))
        scale_for_each_row_qterm(p, [&](int i, int k, int l, double q) {
            if (scale_is_excluded(w, i)) return;
            const double v = std::fabs(q) * f2(e[k]) * f2(e[l]);
            if (v > mx[i]) mx[i] = v;
        });
    for (int i = 1; i <= p->rows; ++i) {
        if (mx[i] == 0.0) continue;
        const int n = pow2_choice(mx[i] * f2(e[i]));
        e[i] = scale_clamp(w, true, e[i] - n);
    }
}

void scale_pass_col_geomean_terms(ScaleWork *w, bool objective_terms) {
    const ScaleProblemView *p = w->prob;
    int32_t *e = w->exponents;
    const int last = scale_nseq(p);
    double *sum = w->seq_work;
    int32_t *cnt = w->seq_iwork;
    for (int j = p->kscol; j <= last; ++j) {
        sum[j] = 0.0;
        cnt[j] = 0;
    }
    auto add = [&](int k, int l, double v) {
        sum[k] += v;
        ++cnt[k];
        if (l != k) {
            sum[l] += v;
            ++cnt[l];
        }
    };
    if (use_row_qterms(w))
        scale_for_each_row_qterm(p, [&](int i, int k, int l, double q) { add(k, l, qterm_log(q, e[i], e[k], e[l])); });
    if (objective_terms && p->obj_q)
        for (int64_t t = 0; t < p->obj_q->nterms; ++t) {
            const int k = p->kscol + p->obj_q->col1[t] - 1, l = p->kscol + p->obj_q->col2[t] - 1;
            add(k, l, qterm_log(p->obj_q->coef[t], kScaleBias, e[k], e[l]));
        }
    for (int j = p->kscol; j <= last; ++j) {
        if (scale_is_excluded(w, j) || (p->mckey[j] & kVsArtificial)) continue;
        const int64_t k0 = p->mstart[j], k1 = k0 + p->mcount[j];
        for (int64_t k = k0; k < k1; ++k) {
            const int i = p->mrow[k];
            if (p->mrkey[i] & kRkFreeRow) continue;
            sum[j] += std::log(std::fabs(p->dmat[k])) + (e[i] + e[j] - 2 * kScaleBias) * kLn2;
            ++cnt[j];
        }
        if (cnt[j] == 0) continue;
        const int n = static_cast<int>(std::trunc(sum[j] / (cnt[j] * kLn2)));
        if (n != 0) e[j] = scale_clamp(w, false, e[j] - n);
    }
}

void scale_pass_col_geomean(ScaleWork *w) { scale_pass_col_geomean_terms(w, false); }

void scale_pass_row_geomean(ScaleWork *w) {
    const ScaleProblemView *p = w->prob;
    int32_t *e = w->exponents;
    double *sum = w->seq_work;
    int32_t *cnt = w->seq_iwork;
    for (int i = 1; i <= p->rows; ++i) {
        sum[i] = 0.0;
        cnt[i] = 0;
    }
    const int last = scale_nseq(p);
    for (int j = p->kscol; j <= last; ++j) {
        if (p->mckey[j] & kVsArtificial) continue;
        const int64_t k0 = p->mstart[j], k1 = k0 + p->mcount[j];
        for (int64_t k = k0; k < k1; ++k) {
            const int i = p->mrow[k];
            if ((p->mrkey[i] & kRkFreeRow) || scale_is_excluded(w, i)) continue;
            sum[i] += std::log(std::fabs(p->dmat[k])) + (e[i] + e[j] - 2 * kScaleBias) * kLn2;
            ++cnt[i];
        }
    }
    if (use_row_qterms(w))
        scale_for_each_row_qterm(p, [&](int i, int k, int l, double q) {
            if (scale_is_excluded(w, i)) return;
            sum[i] += qterm_log(q, e[i], e[k], e[l]);
            ++cnt[i];
        });
    const bool only_up = (p->presolvestate & kPsPresolved) != 0;
    for (int i = 1; i <= p->rows; ++i) {
        if (cnt[i] == 0) continue;
        const int n = static_cast<int>(std::trunc(sum[i] / (cnt[i] * kLn2)));
        if (only_up && n >= 0) continue;
        e[i] = scale_clamp(w, true, e[i] - n);
    }
}

namespace {

// Resets inequality rows of a MIP whose integer entries would otherwise be
// scaled out of sight. One sweep over the columns gathers, per row, the number
// of entries in columns that are not global entities and the largest of 64 and
// those columns' exponents (the statistic the row-wise copy would give).
void integer_row_correction(ScaleWork *w) {
    const ScaleProblemView *p = w->prob;
    int32_t *e = w->exponents;
    int32_t *n = w->seq_iwork;
    double *m = w->seq_work;
    for (int i = 1; i <= p->rows; ++i) {
        n[i] = 0;
        m[i] = kScaleBias;
    }
    const int last = scale_nseq(p);
    for (int j = p->kscol; j <= last; ++j) {
        if (p->mckey[j] & kVsGlobalEntity) continue;
        const int64_t k0 = p->mstart[j], k1 = k0 + p->mcount[j];
        for (int64_t k = k0; k < k1; ++k) {
            const int i = p->mrow[k];
            ++n[i];
            if (e[j] > m[i]) m[i] = e[j];
        }
    }
    for (int i = 1; i <= p->rows; ++i)
        if ((p->mrkey[i] & kRkInequality) && e[i] < kIntRowExponentLimit && n[i] > 0 &&
            e[i] + static_cast<int>(m[i]) <= kIntRowCombinedLimit)
            e[i] = kScaleBias;
}

// Steps 3 to 6 of a run: the passes that SCALING selects. 0 or an error code.
int run_passes(ScaleWork *w) {
    const ScaleProblemView *p = w->prob;
    const int f = w->flags;
    int rc = 0;
    if (f & kBitSingletonFirst) advscale_singleton_pass(w);
    if ((f & kBitComponentFirst) && (rc = advscale_component_pass(w)) != 0) return rc;
    if (f & kBitBalanceOnly) {
        for (int r = 0; r < kBalanceRuns; ++r)
            if ((rc = advscale_balance_pass(w)) != 0) return rc;
        return 0;
    }
    if (!(f & kBitNoQpPasses) && p->qelems > 0 && p->qcelems == 0) {
        const bool lp_first = (p->concurrentthreads <= 1 || p->iconcurrentflags == kConcurrentLpFlag) &&
                              (p->indual == 0 || p->indual == 2 || p->indual == 5);
        if (!lp_first) {
            for (int r = 0; r < kQuadraticRuns; ++r) advscale_quadratic_pass(w);
            return 0;
        }
    }
    if (f & (kBitXscaleMaxMin | kBitXscaleLsq)) return xscale_compute(w);
    if (f & kBitMaxRowsFirst) {
        if (f & kBitPass1) scale_pass_row_max(w);
        if (f & kBitPass2) scale_pass_col_max(w);
        if (f & kBitPass3) scale_pass_row_max(w);
    } else if (f & kBitGeomean) {
        if (f & kBitPass1) scale_pass_row_geomean(w);
        if (f & kBitPass2) scale_pass_col_geomean(w);
        if (f & kBitPass3) scale_pass_row_geomean(w);
    } else {
        if (f & kBitPass1) scale_pass_col_max(w);
        if (f & kBitPass2) scale_pass_row_max(w);
        if (f & kBitPass3) scale_pass_col_max(w);
    }
    return 0;
}

}  // namespace

int scale_apply(ScaleProblemView *p, int keep_solution) {
    // The view always carries a current column-wise matrix.
    p->presolvestate |= kPsColwise;
    ScaleWork w;
    int rc = scale_work_create(p, &w);
    if (rc != 0) return rc;
    rc = run_passes(&w);
    if (rc != 0) {
        scale_work_free(&w);
        return rc;
    }
    if (p->iobjch > 0 && p->iobjch <= p->rows) w.exponents[p->iobjch] = kScaleBias;
    if ((w.flags & kBitKeepObjRow) && p->iobj > 0 && p->iobj <= p->rows) w.exponents[p->iobj] = kScaleBias;
    if ((p->presolvestate & kPsGlobalSearch) && !(w.flags & kBitGeomean) && p->nglent > 0)
        integer_row_correction(&w);
    rc = scale_apply_exponents(p, w.exponents, keep_solution);
    if (rc == 0) p->ifscaled = 1;
    scale_work_free(&w);
    return rc;
}

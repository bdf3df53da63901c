// scaling_state: the scaled state of a problem and the scaling interface.
//
// Entry points: `scale_apply_exponents` (multiplies the problem's scaling by a
// set of biased exponents, or removes it), `scale_unscale`, `scale_to_exponents`
// (back to the exponents of saved status words), `QLVOscale_internal` and
// `QLVOgetscale_internal` (behind the exported QLVOscale/QLVOgetscale), and the
// objective and right-hand-side factors that the LP simplex path puts around a
// solve (`scale_choose_objective_factor` ... `scale_remove_rhs_factor`).
//
// While scaled, with R_i = 2^(e_i-64) and C_j = 2^(e_j-64): a_ij is stored as
// R_i a_ij C_j, a cost as C_j c_j, column bounds and values as x / C_j, reduced
// costs as d_j C_j, right-hand sides, ranges and slack values as R_i b_i, duals as
// y_i / R_i. Every factor is a power of two, so every conversion is exact. The
// exponents live only in the top byte of the status words.
//
// Quadratic matrices are brought to unscaled form before a change and scaled
// again with the new exponents (stand-ins for the quadratic subsystem's
// conversions until it lands).
//
// Owns: nothing between calls; QLVOscale_internal and scale_to_exponents hold one
// exponent array for the length of the call.
#include <cmath>
#include <cstdio>

#include "msg/messaging.h"
#include "simplex/scaling.h"

namespace {

constexpr int kErrorCode = 32;            // the problem's error code after an error message
constexpr int kInvalid = -3;              // result for a rejected exponent
constexpr int kNameSize = 64;             // buffer of a row or column name in a message
constexpr int kBitObjectiveScaling = 0x80;  // SCALING: objective factor in the dual simplex
constexpr double kCostLarge = 1.0e6;      // objective factor: largest cost worth scaling down
constexpr double kCostTiny = 1.0e-3;      // objective factor: smallest cost worth scaling
constexpr double kCostRatio = 1000.0;     // objective and rhs factor: spread limit
constexpr double kRhsLow = 0.001;         // right-hand-side factor: target smallest magnitude
constexpr double kRhsHigh = 1.0e6;        // right-hand-side factor: largest magnitude kept
constexpr double kRhsLimit = 1.0e8;       // bound limit of the rhs factor outside a global search
constexpr int kMinFactorExp = -63;        // smallest exponent of a chosen factor
constexpr int kDmncGrowth = 10;           // dmnc growth when costs are all alike

bool byte_ok(long long b) { return b >= kScaleByteMin && b <= kScaleByteMax; }

void seq_name(const ScaleProblemView *p, int seq, char *buf) {
    if (p->seq_name) {
        p->seq_name(p->name_ctx, seq, buf, kNameSize);
        buf[kNameSize - 1] = '\0';
        return;
    }
    if (seq <= p->rows)
        std::snprintf(buf, kNameSize, "R%d", seq);
    else
        std::snprintf(buf, kNameSize, "C%d", seq - p->kscol + 1);
}

// The row's or column's number in the caller's numbering.
int caller_number(const ScaleProblemView *p, int seq) {
    const int one_based = seq <= p->rows ? seq : seq - p->kscol + 1;
    return p->cstyle == 1 ? one_based - 1 : one_based;
}

void raise_invalid(ScaleProblemView *p, int seq) {
    char name[kNameSize];
    seq_name(p, seq, name);
    zq_Messaging_Raise(p->msg_object, "scale", __LINE__, 0, MSG_INVALIDSCALEFACTOR, seq <= p->rows ? "row" : "column",
                       caller_number(p, seq), name);
    scale_note_error(p, zq_Messaging_Entry(MSG_INVALIDSCALEFACTOR).printed);
}

void raise_integer(ScaleProblemView *p, int seq) {
    char name[kNameSize];
    seq_name(p, seq, name);
    zq_Messaging_Raise(p->msg_object, "scale", __LINE__, 0, MSG_COLUMNSCALINGNOTALLOWED, caller_number(p, seq), name);
    scale_note_error(p, zq_Messaging_Entry(MSG_COLUMNSCALINGNOTALLOWED).printed);
}

void raise_simple(ScaleProblemView *p, int id) {
    zq_Messaging_Raise(p->msg_object, "scale", __LINE__, 0, id);
    scale_note_error(p, zq_Messaging_Entry(id).printed);
}

// Validates new biased exponents: rows first, then columns, in index order.
bool exponents_valid(ScaleProblemView *p, const int32_t *v) {
    const int last = scale_nseq(p);
    for (int s = 1; s <= last; ++s) {
        if (s > p->rows && s < p->kscol) continue;
        const long long nv = v[s];
        if (!byte_ok(nv) || !byte_ok(vs_scale_byte(p->mckey[s]) + nv - kScaleBias)) {
            raise_invalid(p, s);
            return false;
        }
        if (s >= p->kscol && (p->mckey[s] & kVsIntegerKinds) && nv != kScaleBias) {
            raise_integer(p, s);
            return false;
        }
    }
    return true;
}

// Stand-ins for the quadratic subsystem's qcqp_qmatrix_unscale and
// qcqp_qmatrix_scale, on the fields the view carries: terms are stored as
// R_i C_k C_l q (the objective's with R = 1) while `scaled` is set.
void qmatrix_unscale_standin(const ScaleProblemView *p, ScaleQMatrix *q) {
    if (!q || !q->scaled) return;
    const double *t = scale_pow2_table();
    const double r = t[kScaleByteMax - q->row_exponent];
    for (int64_t k = 0; k < q->nterms; ++k) {
        const int a = p->kscol + q->col1[k] - 1, b = p->kscol + q->col2[k] - 1;
        q->coef[k] = q->coef[k] * r * t[kScaleByteMax - vs_scale_byte(p->mckey[a])] *
                     t[kScaleByteMax - vs_scale_byte(p->mckey[b])];
    }
    q->scaled = 0;
    q->row_exponent = kScaleBias;
}

void qmatrix_scale_standin(const ScaleProblemView *p, ScaleQMatrix *q, int row_exponent) {
    if (!q || (q->scaled && q->row_exponent == row_exponent)) return;
    const double *t = scale_pow2_table();
    if (q->scaled) {
        for (int64_t k = 0; k < q->nterms; ++k) q->coef[k] = std::ldexp(q->coef[k], row_exponent - q->row_exponent);
    } else {
        const double r = t[row_exponent - 1];
        for (int64_t k = 0; k < q->nterms; ++k) {
            const int a = p->kscol + q->col1[k] - 1, b = p->kscol + q->col2[k] - 1;
            q->coef[k] = q->coef[k] * r * t[vs_scale_byte(p->mckey[a]) - 1] * t[vs_scale_byte(p->mckey[b]) - 1];
        }
    }
    q->scaled = 1;
    q->row_exponent = row_exponent;
}

// Every quadratic matrix of the problem: fn(matrix, its row or 0 for the objective).
template <class Fn>
void for_each_qmatrix(ScaleProblemView *p, Fn &&fn) {
    if (p->obj_q) fn(p->obj_q, 0);
    for (int i = 1; p->row_q && i <= p->rows; ++i)
        if (p->row_q[i]) fn(p->row_q[i], i);
}

}  // namespace

int scale_apply_exponents(ScaleProblemView *p, const int32_t *v, int keep_solution) {
    p->presolvestate |= kPsColwise;
    if (v && !exponents_valid(p, v)) return kInvalid;
    const bool keep = (keep_solution & 1) != 0;
    const int last = scale_nseq(p);
    uint32_t *key = p->mckey;
    for_each_qmatrix(p, [&](ScaleQMatrix *q, int) { qmatrix_unscale_standin(p, q); });
    // The factor applied to a sequence now: the new one (entry v - 1 of the table),
    // or the inverse of the current one (entry 127 - byte).
    const double *t = scale_pow2_table();
    auto factor = [&](int s) { return v ? t[v[s] - 1] : t[kScaleByteMax - vs_scale_byte(key[s])]; };
    for (int j = p->kscol; j <= last; ++j) {
        const double d = factor(j);
        if (d != 1.0) {
            if (key[j] & kVsHasUpper) {
                p->dbdme[j] /= d;
                p->dvub[j] /= d;
                if (p->dbdme[j] >= p->dplinf) {
                    p->dbdme[j] = p->dvub[j] = p->dplinf;
                    key[j] &= ~kVsHasUpper;
                    if (!(key[j] & kVsHasLower)) key[j] |= kVsFree;
                }
            }
            if (key[j] & kVsHasLower) {
                p->dlbme[j] /= d;
                p->dvlb[j] /= d;
                if (p->dlbme[j] <= p->dmninf) {
                    p->dlbme[j] = p->dvlb[j] = p->dmninf;
                    key[j] &= ~kVsHasLower;
                    if (!(key[j] & kVsHasUpper)) key[j] |= kVsFree;
                }
            }
        }
        const int64_t k0 = p->mstart[j], k1 = k0 + p->mcount[j];
        for (int64_t k = k0; k < k1; ++k) p->dmat[k] = p->dmat[k] * d * factor(p->mrow[k]);
        if (p->dcs[j] != 0.0) p->dcs[j] *= d;
        if (p->nonbasic_values) p->nonbasic_values[j] /= d;
        if (keep && p->reduced_costs) p->reduced_costs[j] *= d;
        if (p->dsclb && (key[j] & kVsSemiContinuous)) p->dsclb[j] /= d;
    }
    for (int i = 1; i <= p->rows; ++i) {
        p->mrkey[i] &= ~kRkInfeasMarks;
        const double b = factor(i);
        if (b == 1.0) continue;
        p->rhs[i] *= b;
        p->rhs_stored[i] *= b;
        if (p->nonbasic_values) p->nonbasic_values[i] *= b;
        if (keep && p->reduced_costs) p->reduced_costs[i] /= b;
        if (p->dbdme[i] != p->dplinf && p->dbdme[i] != 0.0) {
            p->dbdme[i] *= b;
            p->dvub[i] = p->dbdme[i];
        }
    }
    for (int s = 1; s <= last; ++s) {
        if (s > p->rows && s < p->kscol) continue;
        key[s] = vs_with_scale_byte(key[s], v ? vs_scale_byte(key[s]) + v[s] - kScaleBias : kScaleBias);
    }
    if (v)
        for_each_qmatrix(p, [&](ScaleQMatrix *q, int row) {
            qmatrix_scale_standin(p, q, row ? vs_scale_byte(key[row]) : kScaleBias);
        });
    p->dobjsc = 1.0;
    for (int i = 1; i <= p->rows; ++i) p->rhs[i] = p->rhs_stored[i];
    for (int j = p->kscol; j <= last; ++j) p->work_costs[j] = p->dcs[j];
    p->presolvestate &= ~(kPsRowwise | kPs0x80 | kPsBasisValid);
    if (!keep) p->presolvestate &= ~kPsSolution;
    return 0;
}

void scale_unscale(ScaleProblemView *p, int keep_solution) {
    if (p->ifscaled == 0) return;
    scale_apply_exponents(p, nullptr, keep_solution);
    p->ifscaled = 0;
}

int scale_to_exponents(ScaleProblemView *p, const uint32_t *saved_rows, const uint32_t *saved_cols) {
    const int last = scale_nseq(p);
    int32_t *v = static_cast<int32_t *>(scale_alloc(p, (static_cast<size_t>(last) + 1) * sizeof(int32_t), "scale", __LINE__));
    if (!v) return -1;
    for (int s = 0; s <= last; ++s) v[s] = kScaleBias;
    for (int i = 1; i <= p->rows; ++i) v[i] = vs_scale_byte(saved_rows[i]) - vs_scale_byte(p->mckey[i]) + kScaleBias;
    for (int c = 1; c <= p->cols; ++c) {
        const int j = p->kscol + c - 1;
        v[j] = vs_scale_byte(saved_cols[c]) - vs_scale_byte(p->mckey[j]) + kScaleBias;
    }
    const int rc = scale_apply_exponents(p, v, 1);
    scale_free(v);
    if (rc != 0) return rc;
    p->ifscaled = 1;
    return 0;
}

int scale_rescale(ScaleProblemView *p, const int *mrscal, const int *mcscal, int keep_solution) {
    p->error_code = 0;
    p->error_number = 0;
    if (p->istate <= 0) {
        raise_simple(p, MSG_NOPROBLEMINPUT);
        return p->error_code;
    }
    if (p->presolvestate & kPsPresolved) {
        raise_simple(p, MSG_REINPUT);
        return p->error_code;
    }
    if (p->presolvestate & kPsPending) {
        const int rc = p->flush_pending ? p->flush_pending(p->flush_ctx) : 0;
        if (rc != 0) {
            if (p->error_code == 0) p->error_code = rc;
            return p->error_code;
        }
        p->presolvestate &= ~kPsPending;
    }
    p->presolvestate |= kPsColwise;
    scale_unscale(p, keep_solution);
    if (mrscal || mcscal) {
        // Caller exponents are checked before they are biased: a value outside
        // -63..63 would give no valid byte (and could overflow when biased).
        const int lo = kScaleByteMin - kScaleBias, hi = kScaleByteMax - kScaleBias;
        for (int i = 1; mrscal && i <= p->rows; ++i)
            if (mrscal[i - 1] < lo || mrscal[i - 1] > hi) {
                raise_invalid(p, i);
                return p->error_code;
            }
        for (int c = 1; mcscal && c <= p->cols; ++c)
            if (mcscal[c - 1] < lo || mcscal[c - 1] > hi) {
                raise_invalid(p, p->kscol + c - 1);
                return p->error_code;
            }
        const int last = scale_nseq(p);
        int32_t *v = static_cast<int32_t *>(scale_alloc(p, (static_cast<size_t>(last) + 1) * sizeof(int32_t), "scale", __LINE__));
        if (!v) return p->error_code;
        for (int s = 0; s <= last; ++s) v[s] = kScaleBias;
        for (int i = 1; mrscal && i <= p->rows; ++i) v[i] = mrscal[i - 1] + kScaleBias;
        for (int c = 1; mcscal && c <= p->cols; ++c) v[p->kscol + c - 1] = mcscal[c - 1] + kScaleBias;
        if (scale_apply_exponents(p, v, keep_solution) == 0) p->ifscaled = 1;
        scale_free(v);
    } else if (scale_apply(p, keep_solution) != 0 && p->error_code == 0) {
        p->error_code = kErrorCode;
    }
    return p->error_code;
}

int QLVOscale_internal(ScaleProblemView *p, const int *mrscal, const int *mcscal) {
    return scale_rescale(p, mrscal, mcscal, 0);
}

int QLVOgetscale_internal(ScaleProblemView *p, int *mrscal, int *mcscal) {
    p->error_code = 0;
    p->error_number = 0;
    if (p->istate <= 0) {
        raise_simple(p, MSG_NOPROBLEMINPUT);
        return p->error_code;
    }
    for (int i = 1; mrscal && i <= p->rows; ++i) mrscal[i - 1] = vs_scale_byte(p->mckey[i]) - kScaleBias;
    for (int c = 1; mcscal && c <= p->cols; ++c) mcscal[c - 1] = vs_scale_byte(p->mckey[p->kscol + c - 1]) - kScaleBias;
    return 0;
}

// ---- objective factor -------------------------------------------------------------

namespace {
// 2^(k+1) for k = trunc(log2 v), no smaller than 2^-63.
double chosen_factor(double v) {
    const int k = static_cast<int>(std::trunc(std::log(v) / std::log(2.0)));
    const int e = k + 1 < kMinFactorExp ? kMinFactorExp : k + 1;
    return std::ldexp(1.0, e);
}
}  // namespace

void scale_choose_objective_factor(ScaleProblemView *p) {
    if (!(p->scaling & kBitObjectiveScaling)) {
        p->dobjsf = p->objscalefactor;
        p->dmnc = 1.0;
        return;
    }
    double cmin = p->dplinf, cmax = 0.0;
    const int last = scale_nseq(p);
    for (int j = p->kscol; j <= last; ++j) {
        const double c = std::fabs(p->dcs[j]);
        if (c == 0.0) continue;
        if (c < cmin) cmin = c;
        if (c > cmax) cmax = c;
    }
    p->dmnc = cmax == 0.0 ? 1.0 : cmin;
    if (cmax > kCostLarge && p->dmnc > kCostTiny) {
        double v;
        if (cmax > kCostRatio * p->dmnc)
            v = p->dmnc < 1.0 ? 0.001 : 0.01 / p->dmnc;
        else
            v = 1.0 / p->dmnc;
        p->dobjsf = chosen_factor(v);
        p->dmnc = 1.0;
    } else {
        p->dobjsf = 1.0;
    }
    if (p->optimalitytol + p->dmnc > cmax) p->dmnc *= kDmncGrowth;
    if (p->dmnc < 1.0) p->dmnc = 1.0;
}

void scale_set_objective_factor(ScaleProblemView *p, double f) {
    p->dobjsc = f;
    for (int i = 1; i <= p->rows; ++i) p->work_costs[i] = 0.0;
    const int last = scale_nseq(p);
    for (int j = p->kscol; j <= last; ++j) p->work_costs[j] = p->dcs[j] * f;
    p->ifobjsc = f != 1.0 ? 1 : 0;
}

double scale_clear_objective_factor(ScaleProblemView *p) {
    for (int i = 1; i <= p->rows; ++i) p->work_costs[i] = 0.0;
    const int last = scale_nseq(p);
    for (int j = p->kscol; j <= last; ++j) p->work_costs[j] = p->dcs[j];
    p->dobjbd /= p->dobjsc;
    p->dobjsc = 1.0;
    p->ifobjsc = 0;
    return p->dobjbd;
}

// ---- right-hand-side factor ---------------------------------------------------------

void scale_choose_rhs_factor(ScaleProblemView *p) {
    p->drhssf = 1.0;
    double a = p->dplinf, b = 0.0;
    for (int i = 1; i <= p->rows; ++i) {
        const double r = std::fabs(p->rhs_stored[i]);
        if (r == 0.0) continue;
        if (r < a) a = r;
        if (r > b) b = r;
    }
    if (p->rows == 0 || b == 0.0) return;
    double c;
    if (a < kRhsLow) {
        c = kRhsLow / a;
        if (b * c > kRhsHigh) {
            if (b > kRhsHigh) return;
            c = kRhsHigh / b;
        }
    } else if (b <= kRhsHigh) {
        c = 1.0 / a;
    } else if (b > kCostRatio * a) {
        c = a < 1.0 ? 0.001 : 0.01 / a;
    } else {
        c = 0.001 / a;
    }
    p->drhssf = chosen_factor(c);
}

namespace {
void rhs_limits(const ScaleProblemView *p, double *lo, double *hi) {
    const bool global = (p->presolvestate & kPsGlobalSearch) != 0;
    *lo = global ? p->dmninf : -kRhsLimit;
    *hi = global ? p->dplinf : kRhsLimit;
}
}  // namespace

void scale_apply_rhs_factor(ScaleProblemView *p, double f) {
    double lo, hi;
    rhs_limits(p, &lo, &hi);
    p->drhssf = f;
    if (f == 0.0 || f == 1.0) {
        p->ifrhssc = 0;
        return;
    }
    for (int i = 1; i <= p->rows; ++i) {
        p->rhs_stored[i] *= f;
        p->rhs[i] *= f;
        if (p->mckey[i] & kVsHasUpper) {
            p->dvub[i] *= f;
            p->dbdme[i] *= f;
        }
    }
    const int last = scale_nseq(p);
    for (int j = p->kscol; j <= last; ++j) {
        if (p->dlbme[j] > p->dmninf) p->dlbme[j] *= f;
        if (p->dvlb[j] > lo) p->dvlb[j] *= f;
        if (p->dbdme[j] < p->dplinf) p->dbdme[j] *= f;
        if (p->dvub[j] < hi) p->dvub[j] *= f;
        p->dcs[j] /= f;
        p->work_costs[j] /= f;
    }
    p->ifrhssc = 1;
}

void scale_remove_rhs_factor(ScaleProblemView *p) {
    if (p->ifrhssc != 1) return;
    double lo, hi;
    rhs_limits(p, &lo, &hi);
    const double f = p->drhssf;
    for (int i = 1; i <= p->rows; ++i) {
        p->rhs_stored[i] /= f;
        p->rhs[i] /= f;
        if (p->basic_values) p->basic_values[i] /= f;
        if (p->nonbasic_values) p->nonbasic_values[i] /= f;
        if (p->mckey[i] & kVsHasUpper) {
            p->dbdme[i] /= f;
            p->dvub[i] /= f;
        }
    }
    const int last = scale_nseq(p);
    for (int j = p->kscol; j <= last; ++j) {
        if (p->mckey[j] & kVsHasLower) p->dlbme[j] /= f;
        if (p->dvlb[j] > lo) p->dvlb[j] /= f;
        if (p->mckey[j] & kVsHasUpper) p->dbdme[j] /= f;
        if (p->dvub[j] < hi) p->dvub[j] /= f;
        p->dcs[j] *= f;
        p->work_costs[j] *= f;
        if (p->nonbasic_values) p->nonbasic_values[j] /= f;
    }
    p->drhssf = 1.0;
    p->ifrhssc = 0;
}

// dualiter: the serial dual iteration (see dualiter.h).
#include "simplex/dualiter.h"

#include <cmath>

#include "core/problem.h"
#include "simplex/dualchuzr.h"
#include "simplex/dualinit.h"
#include "simplex/dualpami.h"
#include "simplex/dualprice.h"
#include "simplex/dualratio.h"
#include "simplex/simplex_work.h"
#include "simplex/spxcore.h"

namespace {
// Devex-type weights: errors add this much to itsndv, and above this count
// the weights are reset.
constexpr int32_t kDevexErrorCount = 10;
constexpr int32_t kDevexResetCount = 99;
// Share of the density average kept per iteration.
constexpr double kDualDensityKeep = 0.999;
// Multiple of dmnc x OPTIMALITYTOL that ends a run of degenerate steps
// without perturbation.
constexpr double kDualStickScale = 10.0;
// Small pivots: the multiple of PIVOTTOL below which a pivot counts as
// small (without DUALSTRATEGY 0x10), the leaving infeasibility (times
// FEASTOL) below which such a pivot rejects the row, and the factorisation
// ages beyond which disagreeing or tiny pivots refactorise instead.
constexpr double kDualSmallPivotScale = 5000.0;
constexpr double kDualSmallInfeasScale = 500.0;
constexpr int32_t kDualSmallPivotInvert = 16;
constexpr int32_t kDualTinyPivotInvert = 20;
constexpr int32_t kDualStrategyTinyPivots = 0x10;
// The update's pivot agrees with the transformed column within this many
// ZTOLFT (relative); a new pivot at most kDualUpdateSmall is suspect.
constexpr double kDualUpdateAgree = 100.0;
constexpr double kDualUpdateSmall = 0.001;

// 1 + the squared pivot-row entries (the devex-type reference weight, squared),
// summed in a register.
__attribute__((noinline)) double pivot_row_norm2(const SimplexWork *w, int32_t n) {
    const int32_t *list = w->seq_marks;
    const double *v = w->seq_values;
    double sq = 1.0;
    for (int32_t k = 1; k <= n; ++k) {
        const double a = v[list[k]];
        sq += a * a;
    }
    return sq;
}

void clear_all(QLVOprob p, DualCommon *d) {
    dual_clear_pivot_row(p);
    dual_vector_clear(p, &d->rowVec);
    dual_vector_clear(p, &d->colVec);
    dual_vector_clear(p, &d->tauVec);
}
}  // namespace

int dual_iterate_serial(QLVOprob p) {
    SimplexWork *w = simplex_work(p);
    DualCommon *d = w->dual;
    auto &ic = p->ca.icom;
    auto &dc = p->ca.dcom;
    SpxSection iterSection(p, "Dual-Iterate", kProfileStep);
    SpxSection chooseRow(p, "Dual-Choose-Row", kProfileStep);
    dual_choose_row(p);
    chooseRow.close();
    const int32_t r = ic.irowp;
    if (r == 0) return kDualIterNoRow;
    const int32_t out = ic.jout;
    const double xr = w->basic_values[r];
    const double infeas = ic.ifouub ? xr - w->dbdme[out] : w->dlbme[out] - xr;
    // rho = B^-T e_r.
    DualVector &rho = d->rowVec;
    dual_vector_clear(p, &rho);
    rho.val[r] = 1.0;
    rho.etaState = kEtaWanted;
    rho.idx[1] = r;
    rho.nnz = 1;
    rho.mode = kWvIndexed;
    {
        SpxSection btran(p, "Dual-BTran", kProfileStep);
        dual_btran(p, &rho);
    }
    double weight = 0.0;
    const bool exact = ic.ifste != 0;
    if (exact) {
        // Exact dual steepest edge: the weight of r is ||rho||^2.
        dual_vector_norm2(p, &rho, &weight);
        if (weight < kDualMinWeight) weight = kDualMinWeight;
        w->dual_weights[r] = weight;
    }
    {
        SpxSection spmv(p, "Dual-SpMV", kProfileStep);
        dual_compute_pivot_row(p, &rho);
    }
    if (!exact) {
        // Devex-type weights: the reference weight of r from its pivot row
        // (the leaving variable counts 1), checked against the stored one.
        const double sq = pivot_row_norm2(w, d->nupdj);
        spx_charge(p, static_cast<uint64_t>(d->nupdj), 0);
        weight = std::sqrt(sq);
        ic.itsndv += 1;
        if (w->dual_weights[r] > p->ca.dssv.ztolmn * weight) {
            ic.itsndv += kDevexErrorCount;
            if (ic.itsndv > kDevexResetCount) {
                ic.itsndv = 0;
                dual_reset_weights(p);
                infeas_heap_build(p);
            }
        }
    }
    int ratioFlag = 0;
    // The heap form has no auxiliary list: with dual infeasibilities the
    // grouped form chooses.
    const int ratio = kDualHeapRatioTest && ic.nnegdj == 0 ? dual_choose_column(p, xr, &ratioFlag)
                                                               : dual_ratio_test(p, infeas);
    if (ratio != 0) {
        clear_all(p, d);
        return ratio == 2 ? kDualIterBoundsMoved : kDualIterInfeasible;
    }
    const int32_t q = ic.jcolp;
    // Degenerate entering steps in a row (nstick): a structural, non-free
    // entering variable adds one; a step above the tolerance (with perturbed
    // costs) or ten times dmnc of it (without) starts the count again.
    if (q > w->nrow && !(w->mckey[q] & kVsFreeBit)) ic.nstick += 1;
    {
        const double a = p->ca.dssv.optimalitytol;
        const double big = ic.ipetst ? a : kDualStickScale * dc.dmnc * a;
        if (std::fabs(dc.ddjin) > big) ic.nstick = 0;
    }
    // The entering column, kept as the spike of the update.
    DualVector &col = d->colVec;
    dual_vector_load_column(p, &col, q);
    int spike = 0;
    {
        SpxSection ftran(p, "Dual-FTran", kProfileStep);
        dual_ftran(p, &col, 1, &spike);
    }
    SpxSection stability(p, "Dual-Check-Stability", kProfileStep);
    const double acol = col.val[r], arow = w->seq_values[q];
    // Small pivots: below PIVOTTOL with DUALSTRATEGY 0x10, else below
    // 5000 PIVOTTOL. Disagreeing magnitudes, or a small infeasibility
    // of the leaving row, reject the row (or refactorise an old factor).
    const double ha = std::fabs(acol), et = p->ca.dssv.etatol;
    const bool strict = (p->ca.issv.dualstrategy & kDualStrategyTinyPivots) != 0;
    if (ha < (strict ? 1.0 : kDualSmallPivotScale) * p->ca.dssv.pivottol) {
        int code = kDualIterOk;
        if (std::fabs(ha - std::fabs(arow)) > et)
            code = ic.itsinv >= kDualSmallPivotInvert ? kDualIterRefactor : kDualIterRejected;
        else if (!strict && ic.nnegdj == 0 && infeas < kDualSmallInfeasScale * p->ca.dssv.feastol)
            code = kDualIterRejected;
        else if (ha < et)
            code = ic.itsinv > kDualTinyPivotInvert ? kDualIterRefactor : kDualIterRejected;
        if (code != kDualIterOk) {
            clear_all(p, d);
            if (code == kDualIterRefactor) ic.inverr = 1;
            else d->rejectedRows[r] = 1;
            return code;
        }
    }
    // The third value of the pivot: the spike at r less the row
    // transformation applied to the spike (what the factor update will put
    // on the diagonal). Disagreement refactorises an aged factor; on a young
    // one the row is rejected unless the new pivot is large enough against
    // the captured entries (then only the accuracy doubt is noted).
    ic.inverr = 0;
    {
        double sv = col.etaState == kEtaCaptured ? col.etaVal[r] : acol;
        double rowMax = 0.0, colMax = 0.0;
        if (col.etaState == kEtaCaptured && rho.etaState == kEtaCaptured) {
            for (int32_t k = 1; k <= rho.etaNnz; ++k) {
                const int32_t i = rho.etaIdx[k];
                sv -= rho.etaVal[i] * col.etaVal[i];
                if (std::fabs(rho.etaVal[i]) > rowMax) rowMax = std::fabs(rho.etaVal[i]);
            }
            for (int32_t k = 1; k <= col.etaNnz; ++k) {
                const double e = std::fabs(col.etaVal[col.etaIdx[k]]);
                if (e > colMax) colMax = e;
            }
            spx_charge(p, 2ull * rho.etaNnz + col.etaNnz, 0);
        }
        const double gap = std::fabs(acol - sv), ztolft = p->ca.dssv.ztolft;
        if (gap >= kDualUpdateAgree * ztolft * std::fabs(acol)) {
            int code = kDualIterOk;
            const double et = p->ca.dssv.etatol;
            if (ic.itsinv >= p->ca.issv.invertmin) {
                code = kDualIterRefactor;
            } else if (std::fabs(sv) < et) {
                code = kDualIterRejected;
            } else if (std::fabs(sv) <= kDualUpdateSmall || gap >= kDualUpdateAgree * ztolft) {
                ic.inverr = 1;
                if (!(std::fabs(sv) > et && std::fabs(sv) * p->ca.dssv.ztolmx > colMax * rowMax)) code = kDualIterRejected;
            }
            if (code != kDualIterOk) {
                clear_all(p, d);
                if (code == kDualIterRefactor) ic.inverr = 1;
                else d->rejectedRows[r] = 1;
                return code;
            }
        }
    }
    if (std::fabs(acol - arow) > kDualPivotAgree * (1.0 + std::fabs(acol)) || std::fabs(acol) < kDualPivotTol) {
        clear_all(p, d);
        if (ic.itsinv > 0) {
            ic.inverr = 1;
            return kDualIterRefactor;
        }
        d->rejectedRows[r] = 1;
        return kDualIterRejected;
    }
    stability.close();
    // Dual update: d_j -= t sigma alpha_j.
    SpxSection updateDual(p, "Dual-Update-Dual", kProfileStep);
    const double sigma = ic.ifouub ? 1.0 : -1.0;
    const double t = dc.ddjin;
    double *dj = w->reduced_costs;
    if (t != 0.0) {
        const double ts = t * sigma;
        for (int32_t k = 1; k <= d->nupdj; ++k) {
            const int32_t j = w->seq_marks[k];
            dj[j] -= ts * w->seq_values[j];
        }
    }
    dj[q] = 0.0;
    dj[out] = -t * sigma;
    updateDual.close();
    // Bound flips, then sign checks of the updated reduced costs.
    {
        SpxSection bfrt(p, "Dual-Update-BFRT", kProfileStep);
        dual_update_bfrt(p);
    }
    SpxSection shifts(p, "Dual-Update-Dual", kProfileStep);
    const double dtol = p->ca.dssv.optimalitytol;
    for (int32_t k = 1; k <= d->nupdj; ++k) {
        const int32_t j = w->seq_marks[k];
        const int32_t s = w->mckey[j];
        if (j == q || (s & kVsNeverPriced)) continue;
        if (s & kVsFreeBit) {
            if (std::fabs(dj[j]) > dtol) dual_shift_cost(p, j, -dj[j]);
        } else if (s & kVsAtUpper) {
            if (dj[j] > dtol) dual_shift_cost(p, j, -dj[j]);
        } else if (dj[j] < -dtol) {
            dual_shift_cost(p, j, -dj[j]);
        }
    }
    shifts.close();
    SpxSection updatePrimal(p, "Dual-Update-Primal", kProfileStep);
    DualVector &tau = d->tauVec;
    dual_vector_clear(p, &tau);
    if (exact) {
        SpxSection dse(p, "Dual-FTranDSE", kProfileDetail);
        // Steepest-edge update vector tau = B^-1 rho, and the running
        // density average that automatic DUALGRADIENT watches.
        for (int32_t k = 1; k <= rho.nnz; ++k) {
            const int32_t i = rho.idx[k];
            tau.val[i] = rho.val[i];
            tau.idx[k] = i;
        }
        tau.nnz = rho.nnz;
        tau.mode = kWvIndexed;
        dual_ftran(p, &tau, 0, nullptr);
        double &av = dc.davdense;
        av = tau.denseOut ? kDualDensityKeep * av : kDualDensityKeep * av + (1.0 - kDualDensityKeep);
    }
    dual_update_primal(p, weight);
    updatePrimal.close();
    int st = 0;
    if (spike == 0) {
        SpxSection rank1(p, "Dual-Rank1", kProfileStep);
        dual_lu_update(p, &st);
    } else {
        st = spike;
    }
    clear_all(p, d);
    d->itersSinceRestart += 1;
    if (st != 0) return kDualIterRefactor;
    return kDualIterOk;
}

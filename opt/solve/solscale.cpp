// solscale: the solve area's side of the library scaling (see solscale.h).
//
// A problem is scaled in place and stays scaled between solves; the solve
// driver removes the scaling at the start of a solve and applies it again
// before the LP solve, so that changes made since the last solve are scaled
// afresh. The objective and right-hand-side factors live for one simplex solve
// only. The simplex runs bind their work record from the problem's stored
// arrays, so both factors are carried by those arrays while they are in force.
//
// Entry points: solve_unscale_for_solve, solve_scale_for_solve,
// solve_objective_factor_begin/_end, solve_rhs_factor_begin/_end. Callers:
// optcon (the main driver), solpaths (the simplex path). Owns nothing between
// calls; the views it fills point into the problem and its simplex record.
#include "solve/solscale.h"

#include "core/problem.h"
#include "simplex/scaling.h"
#include "simplex/scaling_iface.h"
#include "simplex/simplex_work.h"
#include "solve/lpsol.h"

namespace {
// SCALING bit of the right-hand-side factor.
constexpr int32_t kScalingRhsBit = 0x2000;

bool scaling_managed(QLVOprob p) {
    return p->ca.issv.scaling != 0 && p->ca.icom.freeze_scaling == 0 && p->ca.icom.nrow > 0;
}

int error_code(QLVOprob p) { return p->ms.err.errorCode ? p->ms.err.errorCode : 32; }
}  // namespace

int solve_unscale_for_solve(QLVOprob p) {
    if (!scaling_managed(p) || p->ca.icom.ifscaled == 0) return 0;
    ScaleProblemView v;
    if (!scale_bind_problem_view(p, v)) return error_code(p);
    scale_unscale(&v, 0);
    scale_copy_back_problem(p, v);
    simplex_work_release(p);
    return 0;
}

int solve_scale_for_solve(QLVOprob p) {
    if (!scaling_managed(p) || p->ca.icom.ifscaled != 0) return 0;
    ScaleProblemView v;
    if (!scale_bind_problem_view(p, v)) return error_code(p);
    const int rc = scale_apply(&v, 0);
    scale_copy_back_problem(p, v);
    simplex_work_release(p);
    // A failing pass leaves the problem unscaled: the solve goes on unscaled.
    (void)rc;
    return p->ms.err.errorCode;
}

void solve_objective_factor_begin(QLVOprob p, bool choose) {
    auto &ic = p->ca.icom;
    auto &dc = p->ca.dcom;
    double f = 1.0;
    if (choose) {
        // Only the costs and controls are read: no simplex record needed.
        ScaleProblemView v;
        v.rows = ic.nrow;
        v.cols = ic.nseq - ic.kscol + 1;
        v.kscol = ic.kscol;
        v.dcs = p->a.dobj_v;
        v.scaling = p->ca.issv.scaling;
        v.objscalefactor = p->ca.dssv.objscalefactor;
        v.optimalitytol = p->ca.dssv.optimalitytol;
        v.dplinf = dc.dplinf;
        scale_choose_objective_factor(&v);
        dc.dobjsf = v.dobjsf;
        dc.dmnc = v.dmnc;
        f = dc.dobjsf;
        if (!(f > 0.0)) f = 1.0;
    }
    if (f != 1.0)
        for (int32_t j = ic.kscol; j <= ic.nseq; ++j) p->a.dobj_v[j] *= f;
    dc.dobjsc = f;
    ic.ifobjsc = f != 1.0 ? 1 : 0;
}

void solve_objective_factor_end(QLVOprob p) {
    auto &ic = p->ca.icom;
    auto &dc = p->ca.dcom;
    const double f = dc.dobjsc;
    if (ic.ifobjsc && f != 1.0 && f != 0.0) {
        for (int32_t j = ic.kscol; j <= ic.nseq; ++j) p->a.dobj_v[j] /= f;
        dc.dobjbd /= f;
    }
    dc.dobjsc = 1.0;
    ic.ifobjsc = 0;
}

void solve_rhs_factor_begin(QLVOprob p) {
    if (!(p->ca.issv.scaling & kScalingRhsBit) || p->ca.icom.ifrhssc || p->ca.icom.nrow <= 0) return;
    ScaleProblemView v;
    if (!scale_bind_problem_view(p, v)) return;
    scale_choose_rhs_factor(&v);
    scale_apply_rhs_factor(&v, v.drhssf);
    scale_copy_back_problem(p, v);
}

void solve_rhs_factor_end(QLVOprob p) {
    if (!p->ca.icom.ifrhssc) return;
    ScaleProblemView v;
    SimplexWork *w = simplex_work(p);
    if (!w || w->nseq != p->ca.icom.nseq || w->nrow != p->ca.icom.nrow || !w->rhs) {
        if (!scale_bind_problem_view(p, v)) return;
    } else {
        scale_fill_problem_view(p, w, v);
    }
    scale_remove_rhs_factor(&v);
    scale_copy_back_problem(p, v);
}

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
#include "simplex/simplex_work.h"
#include "solve/lpsol.h"

namespace {
// Bounds at or beyond this magnitude are infinite.
constexpr double kInf = 1e19;
// SCALING bit of the right-hand-side factor.
constexpr int32_t kScalingRhsBit = 0x2000;
// Row information words of scaling's statistics: G/L/ranged, G only, L only.
constexpr int32_t kRowWordGreater = 0x4, kRowWordLess = 0x2;

// Row information words (scaling's convention) from the slack bounds.
void fill_row_words(SimplexWork *w) {
    for (int32_t i = 1; i <= w->nrow; ++i) {
        const bool lo = w->dlbme[i] > -kInf, up = w->dbdme[i] < kInf;
        int32_t word = 0;
        if (!lo && !up) word = kRkFreeRow;
        else if (lo && up && w->dlbme[i] != w->dbdme[i]) word = kRkInequality;
        else if (lo && !up) word = kRowWordGreater;
        else if (!lo && up) word = kRowWordLess;
        w->mrkey[i] = (w->mrkey[i] & ~(kRkInequality | kRkFreeRow)) | word;
    }
}

// The view over the problem's arrays and its (bound) simplex record.
void fill_view(QLVOprob p, SimplexWork *w, ScaleProblemView &v) {
    const auto &ic = p->ca.icom;
    v.rows = ic.nrow;
    v.cols = ic.nseq - ic.kscol + 1;
    v.kscol = ic.kscol;
    v.mstart = p->a.mstart_v;
    v.mcount = p->a.mnel_v;
    v.mrow = p->a.mrwind_v;
    v.dmat = p->a.dmatval_v;
    v.mckey = reinterpret_cast<uint32_t *>(p->a.mstatus_v);
    v.mrkey = w->mrkey;
    v.dlbme = p->a.dlb_v;
    v.dbdme = p->a.dub_v;
    v.dvlb = w->dvlb;
    v.dvub = w->dvub;
    v.dcs = p->a.dobj_v;
    v.work_costs = w->work_costs;
    v.nonbasic_values = w->nonbasic_values;
    v.reduced_costs = w->reduced_costs;
    v.rhs = w->rhs;
    v.rhs_stored = p->a.drhs_v;
    v.basic_values = w->basic_values;
    v.scaling = p->ca.issv.scaling;
    v.maxscalefactor = p->ca.issv.maxscalefactor;
    v.presolvestate = ic.probstatus;
    v.nglent = ic.nglent;
    v.cones = ic.nCones;
    v.cuts = ic.ncut;
    v.qelems = ic.nqelem;
    v.qcelems = ic.nqcelem;
    v.iconcurrentflags = ic.iConcurrentFlags;
    v.concurrentthreads = p->ca.issv.concurrentthreads;
    v.indual = ic.indual;
    v.iobjch = ic.iobjch;
    v.iobj = ic.iobj;
    v.ifmsg = p->ca.issv.ifmsg;
    v.cstyle = p->ca.issv.cstyle;
    v.istate = (ic.probstatus & kPstateLoaded) ? 1 : 0;
    v.objscalefactor = p->ca.dssv.objscalefactor;
    v.optimalitytol = p->ca.dssv.optimalitytol;
    v.dplinf = p->ca.dcom.dplinf;
    v.dmninf = p->ca.dcom.dmninf;
    v.ifscaled = ic.ifscaled;
    v.freeze_scaling = ic.freeze_scaling;
    v.dobjsf = p->ca.dcom.dobjsf;
    v.dobjsc = p->ca.dcom.dobjsc;
    v.ifobjsc = ic.ifobjsc;
    v.dmnc = p->ca.dcom.dmnc;
    v.dobjbd = p->ca.dcom.dobjbd;
    v.drhssf = p->ca.dcom.drhssf;
    v.ifrhssc = ic.ifrhssc;
    v.msg_object = p;
}

void copy_back(QLVOprob p, const ScaleProblemView &v) {
    auto &ic = p->ca.icom;
    ic.probstatus = v.presolvestate;
    ic.ifscaled = v.ifscaled;
    ic.freeze_scaling = v.freeze_scaling;
    p->ca.dcom.dobjsf = v.dobjsf;
    p->ca.dcom.dobjsc = v.dobjsc;
    ic.ifobjsc = v.ifobjsc;
    p->ca.dcom.dmnc = v.dmnc;
    p->ca.dcom.dobjbd = v.dobjbd;
    p->ca.dcom.drhssf = v.drhssf;
    ic.ifrhssc = v.ifrhssc;
}

// Binds the simplex record and fills the view; false after an error.
bool bind_view(QLVOprob p, ScaleProblemView &v) {
    if (simplex_work_bind(p) != 0) return false;
    SimplexWork *w = simplex_work(p);
    fill_row_words(w);
    fill_view(p, w, v);
    return true;
}

bool scaling_managed(QLVOprob p) {
    return p->ca.issv.scaling != 0 && p->ca.icom.freeze_scaling == 0 && p->ca.icom.nrow > 0;
}

int error_code(QLVOprob p) { return p->ms.err.errorCode ? p->ms.err.errorCode : 32; }
}  // namespace

int solve_unscale_for_solve(QLVOprob p) {
    if (!scaling_managed(p) || p->ca.icom.ifscaled == 0) return 0;
    ScaleProblemView v;
    if (!bind_view(p, v)) return error_code(p);
    scale_unscale(&v, 0);
    copy_back(p, v);
    simplex_work_release(p);
    return 0;
}

int solve_scale_for_solve(QLVOprob p) {
    if (!scaling_managed(p) || p->ca.icom.ifscaled != 0) return 0;
    ScaleProblemView v;
    if (!bind_view(p, v)) return error_code(p);
    const int rc = scale_apply(&v, 0);
    copy_back(p, v);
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
    if (!bind_view(p, v)) return;
    scale_choose_rhs_factor(&v);
    scale_apply_rhs_factor(&v, v.drhssf);
    copy_back(p, v);
}

void solve_rhs_factor_end(QLVOprob p) {
    if (!p->ca.icom.ifrhssc) return;
    ScaleProblemView v;
    SimplexWork *w = simplex_work(p);
    if (!w || w->nseq != p->ca.icom.nseq || w->nrow != p->ca.icom.nrow || !w->rhs) {
        if (!bind_view(p, v)) return;
    } else {
        fill_view(p, w, v);
    }
    scale_remove_rhs_factor(&v);
    copy_back(p, v);
}

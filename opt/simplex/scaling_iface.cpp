// scaling_iface: the problem-object side of the scaling interface:
// QLVOscale_internal and QLVOgetscale_internal over a ScaleProblemView
// filled from the problem's own arrays and its simplex record (working
// bounds, costs and values), with the scaled state copied back afterwards.
// Called by the generated exports QLVOscale and QLVOgetscale. Owns nothing.
#include <cmath>

#include "core/problem.h"
#include "msg/messaging.h"
#include "simplex/scaling.h"
#include "simplex/scaling_iface.h"
#include "simplex/simplex_work.h"

namespace {
// Bounds at or beyond this magnitude are infinite.
constexpr double kInf = 1e19;

// Row information words (scaling's convention) from the slack bounds.
void fill_row_words(SimplexWork *w) {
    for (int32_t i = 1; i <= w->nrow; ++i) {
        const bool lo = w->dlbme[i] > -kInf, up = w->dbdme[i] < kInf;
        int32_t word = 0;
        if (!lo && !up) word = kRkFreeRow;
        else if (lo && up && w->dlbme[i] != w->dbdme[i]) word = kRkInequality;
        else if (lo && !up) word = 0x4;
        else if (!lo && up) word = 0x2;
        w->mrkey[i] = (w->mrkey[i] & ~(kRkInequality | kRkFreeRow)) | word;
    }
}

void fill_view(QLVOprob p, ScaleProblemView &v) {
    SimplexWork *w = simplex_work(p);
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
    v.istate = (ic.probstatus & 0x1) ? 1 : 0;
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

bool loaded(QLVOprob p) {
    if (p->ca.icom.probstatus & 0x1) return true;
    zq_Messaging_Raise(p, "scaling_iface", __LINE__, 0, MSG_NOPROBLEMINPUT);
    return false;
}
}  // namespace

int QLVOscale_internal(QLVOprob prob, const int *mrscal, const int *mcscal) {
    if (!loaded(prob)) return kScaleIfaceError;
    if (simplex_work_bind(prob) != 0) return kScaleIfaceError;
    fill_row_words(simplex_work(prob));
    ScaleProblemView v;
    fill_view(prob, v);
    const int rc = QLVOscale_internal(&v, mrscal, mcscal);
    copy_back(prob, v);
    return rc;
}

int QLVOgetscale_internal(QLVOprob prob, int *mrscal, int *mcscal) {
    if (!loaded(prob)) return kScaleIfaceError;
    const auto &ic = prob->ca.icom;
    const uint32_t *key = reinterpret_cast<const uint32_t *>(prob->a.mstatus_v);
    for (int32_t i = 1; mrscal && i <= ic.nrow; ++i) mrscal[i - 1] = vs_scale_byte(key[i]) - kScaleBias;
    for (int32_t j = ic.kscol; mcscal && j <= ic.nseq; ++j) mcscal[j - ic.kscol] = vs_scale_byte(key[j]) - kScaleBias;
    return 0;
}

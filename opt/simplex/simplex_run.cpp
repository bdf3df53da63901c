// simplex_run: start and end of a simplex run (see simplex_run.h).
#include "simplex/simplex_run.h"

#include <cstdlib>

#include "core/problem.h"
#include "params/ca_manager.h"
#include "params/ca_tables.h"
#include "simplex/simplex_work.h"
#include "simplex/spxcore.h"

namespace {
// Starting value of ishsav.
constexpr int32_t kShiftSaveStart = 99999999;
// LPLOG value that logs a final line only after work since the factorisation.
constexpr int32_t kLogAfterWork = 4120396;
// ITCH of a run whose caller left it alone: this many iterations per row.
constexpr int32_t kItchPerRow = 3;

}  // namespace

bool simplex_control_set_by_user(QLVOprob p, const char *name) {
    int row = -1;
    if (zq_CaManager_FindParam(&p->ca, name, 0, nullptr, &row, "simplex_control_set_by_user") != 1 || row < 0 ||
        row >= kParamNameRowCount)
        return false;
    return p->ca.castate.setByUser[paramNameTable[row].descriptor] > 0;
}

void simplex_reset_iteration_state(QLVOprob p, int *mode) {
    SimplexWork *w = simplex_work(p);
    auto &ic = p->ca.icom;
    auto &dc = p->ca.dcom;
    auto &ds = p->ca.dssv;
    const int m = *mode;
    ic.bUnableToRemoveShiftInfeas = 0;
    if (std::abs(m) < 3 && !simplex_control_set_by_user(p, "ITCH")) p->ca.issv.itch = kItchPerRow * w->nrow;
    ic.istate = 1;
    ic.ifshft = 3;
    ic.ishift = 0;
    ic.ltsinv = 0;
    if (m > 0) {
        ic.itrsh = -p->ca.issv.ishfmx;
        ic.ishsav = kShiftSaveStart;
        dc.dinfsv = dc.dplinf;
        dc.ztlzes = ds.feastol;
        dc.zptrbs = ds.zpetrb;
        ic.nshift = 0;
    }
    if (simplex_control_set_by_user(p, "BIGMMETHOD")) ic.iubigm = p->ca.issv.bigmmethod;
    if (ic.iubigm == 0 && dc.dbigm1 != 0.0) ds.dbigm = dc.dbigm1;
    if (m > 0) dc.dtolri = ds.markowitztol;
    if (ds.dbigm == 0.0) ds.dbigm = dc.dbigm1;
    PricingState &ps = w->ps;
    ps.stall_count = 0;
    ps.best_suminf = dc.dplinf;
    ps.best_objective = dc.dplinf;
    ps.pivot_count = 0;
    ps.reject_pause = 0;
    simplex_release_rejected(p);
    ic.jout = ic.jcolp = ic.ifinub = ic.nnegdj = 0;
    w->iterop_last_iteration = ic.itcnt - 1;
    ic.lrowp = 0;
    ic.ifpiv = 0;
    p->ca.ccom.qmstat = 'I';
    ic.ninf = 1;
    ic.nreset = 0;
    dc.ddjin = 0.0;
    dc.dpetrb = ds.rpetrb;
    dc.dptrbd = 0.0;
    ic.istate = 1;
    ic.nstick = 0;
    ic.lbscol = 0;
}

void simplex_finish_run(QLVOprob p, int *mode) {
    SimplexWork *w = simplex_work(p);
    auto &ic = p->ca.icom;
    auto &dc = p->ca.dcom;
    const int m = *mode;
    double s = 0.0;
    const bool dual = ic.indual != 0;
    if (m != 3) {
        dc.bigms = p->ca.dssv.dbigm;
        const int32_t lplog = p->ca.issv.lplog;
        int stop = 0;
        if (lplog == 0) simplex_iteration_log(p, 1, &stop);
        else if (std::abs(lplog) == kLogAfterWork) {
            if (ic.itcnt == 0 || ic.itsinv > 0) simplex_iteration_log(p, 1, &stop);
        } else if (ic.itcnt > w->iterop_last_iteration) {
            simplex_iteration_log(p, 1, &stop);
        }
        for (int32_t j = w->kscol; j <= w->nseq; ++j) {
            if (w->dbdme[j] >= dc.dplinf) w->mckey[j] &= ~kVsHub;
            if (w->dlbme[j] <= dc.dmninf) w->mckey[j] &= ~kVsHlb;
        }
    }
    for (int32_t j = w->kscol; j <= w->nseq; ++j) {
        const int32_t k = w->mckey[j];
        if (k & kVsBasic) continue;
        double v;
        if (k & kVsAtValue) v = w->nonbasic_values[j];
        else if (k & kVsAtUpper) v = (dual && m != 3) ? w->dvub[j] : w->dbdme[j];
        else v = (dual && m != 3) ? w->dvlb[j] : w->dlbme[j];
        if (m != 3 && v == 0.0) continue;
        s += w->work_costs[j] * v;
    }
    dc.dobjbd = s;
    if (ic.ifsndj) simplex_release_rejected(p);
    const int32_t saved = ic.indual;
    ic.indual = 0;
    ic.ifinvt = 0;
    simplex_compute_objective(p);
    ic.indual = saved;
    if (m > 0) {
        ic.ifshft = 0;
        p->ca.dssv.feastol = dc.ztlzes;
        p->ca.dssv.zpetrb = dc.zptrbs;
    }
    p->ca.issv.keepbasis = 1;
}

void simplex_restore_bound_marks(QLVOprob p) {
    SimplexWork *w = simplex_work(p);
    const auto &dc = p->ca.dcom;
    for (int32_t j = w->kscol; j <= w->nseq; ++j) {
        int32_t &k = w->mckey[j];
        if (!(k & kVsHub) && w->dbdme[j] < dc.dplinf) k = (k | kVsHub) & ~kVsFreeBit;
        if (!(k & kVsHlb) && w->dlbme[j] > dc.dmninf) k = (k | kVsHlb) & ~kVsFreeBit;
    }
    simplex_mark_primal_infeasibilities(p);
}

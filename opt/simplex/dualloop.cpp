// dualloop: the dual iteration loop (see dualloop.h).
#include "simplex/dualloop.h"

#include <cmath>

#include "core/problem.h"
#include "simplex/dualchuzr.h"
#include "simplex/dualinit.h"
#include "simplex/dualiter.h"
#include "simplex/dualprice.h"
#include "simplex/simplex_work.h"
#include "simplex/spxcore.h"

namespace {
// Refactorisation frequency: base and rows per extra iteration, and the cap.
constexpr int kInvertBase = 100;
constexpr int kInvertRowsPerIter = 10;
constexpr int kInvertCap = 300;

// Basic values, duals and dual feasibility from scratch.
void recompute_all(QLVOprob p) {
    simplex_recompute_primal(p);
    dual_compute_duals(p);
    if (dual_make_feasible(p) > 0) simplex_recompute_primal(p);
    infeas_heap_build(p);
}

bool cutoff_reached(QLVOprob p, DualCommon *d) {
    if (!d->cutoffActive || d->perturbed || p->ca.icom.ishift || p->ca.icom.nnegdj) return false;
    simplex_compute_objective(p);
    return (p->ca.dcom.lpobjval - d->cutoff) * p->ca.dcom.objsense >= 0.0;
}
}  // namespace

int dual_invert_frequency(int nrow) {
    const int f = kInvertBase + nrow / kInvertRowsPerIter;
    return f < kInvertCap ? f : kInvertCap;
}

void dual_iterate(QLVOprob p, int *mode, int *status) {
    (void)mode;
    SimplexWork *w = simplex_work(p);
    DualCommon *d = w->dual;
    auto &ic = p->ca.icom;
    *status = 0;
    basis_invert(p);
    if (w->lu.error_code != 0) {
        *status = -1;
        return;
    }
    if (p->ca.issv.invertfreq > 0) d->invertFreq = p->ca.issv.invertfreq;
    else d->invertFreq = dual_invert_frequency(w->nrow);
    recompute_all(p);
    for (int32_t i = 1; i <= w->nrow; ++i) d->rejectedRows[i] = 0;
    const int32_t limit = p->ca.issv.lpiterlimit;
    int sinceCheck = 0;
    for (;;) {
        if (ic.itcnt >= limit) {
            p->ca.ccom.qmstat = 'Z';
            ic.istate = 4;
            return;
        }
        int stop = 0;
        chkovr(p, &stop);
        if (stop) {
            p->ca.ccom.qmstat = 'C';
            ic.istate = 4;
            *status = 1;
            return;
        }
        const int rc = dual_iterate_serial(p);
        switch (rc) {
            case kDualIterOk: {
                d->doubt = 0;
                simplex_iteration_log(p, 0, &stop);
                if (stop) {
                    p->ca.ccom.qmstat = 'C';
                    ic.istate = 4;
                    *status = 1;
                    return;
                }
                if (++sinceCheck >= kDualCutoffEvery) {
                    sinceCheck = 0;
                    if (cutoff_reached(p, d)) {
                        p->ca.ccom.qmstat = 'D';
                        ic.istate = 6;
                        return;
                    }
                }
                if (ic.itsinv >= d->invertFreq) {
                    ic.istate = 3;
                    return;
                }
                break;
            }
            case kDualIterRejected:
                break;
            case kDualIterRefactor:
                ic.istate = 3;
                return;
            case kDualIterInfeasible:
                if (ic.itsinv > 0 && !d->doubt) {
                    d->doubt = 1;
                    ic.istate = 3;
                    return;
                }
                p->ca.ccom.qmstat = 'N';
                ic.istate = 4;
                return;
            case kDualIterNoRow:
            default: {
                if (ic.itsinv > 0 && !d->doubt) {
                    d->doubt = 1;
                    ic.istate = 3;
                    return;
                }
                if ((d->perturbed || ic.ishift) && d->nRestart < kDualMaxRestarts) {
                    d->nRestart += 1;
                    dual_remove_perturbation(p);
                    recompute_all(p);
                    d->doubt = 0;
                    for (int32_t i = 1; i <= w->nrow; ++i) d->rejectedRows[i] = 0;
                    break;
                }
                if (cutoff_reached(p, d)) {
                    p->ca.ccom.qmstat = 'D';
                    ic.istate = 6;
                    return;
                }
                p->ca.ccom.qmstat = 'O';
                ic.istate = 4;
                return;
            }
        }
    }
}

// sparsesolve: the problem-object side of the sparse solve interface (see
// sparsesolve.h); the work itself is lu_sparse_ftran / lu_sparse_btran.
#include "simplex/sparsesolve.h"

#include "core/problem.h"
#include "core/runtime_assert.h"
#include "msg/messaging.h"
#include "prob/probmatrix.h"
#include "simplex/lusparse.h"
#include "simplex/simplex_work.h"
#include "simplex/spxcore.h"

namespace {
// Result when no problem is loaded.
constexpr int kNoProblem = 32;

// The record bound to the problem as it is, with a header from the status
// words; false after a message.
bool prepare(QLVOprob p, const double *val, const int *ind, const int *ncoefs) {
    auto &ic = p->ca.icom;
    if (!val || !ind || !ncoefs || *ncoefs < 0 || *ncoefs > ic.nrow) {
        zq_Messaging_Raise(p, "sparsesolve", __LINE__, 0, MSG_DISPLAYCSTRING,
                           "Sparse transformation needs a value array, an index array and a count from 0 to ROWS");
        return false;
    }
    if (!(ic.probstatus & kStLoaded) || ic.nrow <= 0) {
        zq_Messaging_Raise(p, "sparsesolve", __LINE__, 0, MSG_NOPROBLEMINPUT);
        return false;
    }
    SimplexWork *w = simplex_work(p);
    const bool bound = w && w->factor && w->nrow == ic.nrow && w->nseq == ic.nseq && w->mckey == p->a.mstatus_v &&
                       w->value == p->a.dmatval_v;
    if (!bound || !(ic.probstatus & kStFactorOk)) {
        if (simplex_work_bind(p) != 0) return false;
        simplex_repair_basis_header(p);
    }
    spx_sync_view(p);
    return true;
}
}  // namespace

int QLVOsparseftran_internal(QLVOprob prob, double *val, int *ind, int *ncoefs) {
    if (int g = kern_api_guard(prob)) return g;  // exported without the entry frame
    if (!prob || prob->header.msg.kind != kObjProblem) return kNoProblem;
    if (!prepare(prob, val, ind, ncoefs)) return kNoProblem;
    SimplexWork *w = simplex_work(prob);
    const int rc = lu_sparse_ftran(&w->lu, val, ind, ncoefs);
    spx_sync_attrs(prob);
    return rc;
}

int QLVOsparsebtran_internal(QLVOprob prob, double *val, int *ind, int *ncoefs) {
    if (int g = kern_api_guard(prob)) return g;  // exported without the entry frame
    if (!prob || prob->header.msg.kind != kObjProblem) return kNoProblem;
    if (!prepare(prob, val, ind, ncoefs)) return kNoProblem;
    SimplexWork *w = simplex_work(prob);
    const int rc = lu_sparse_btran(&w->lu, val, ind, ncoefs);
    spx_sync_attrs(prob);
    return rc;
}

// solution: the array getters of a problem's solution (QLVOgetsol,
// QLVOgetlpsol, QLVOgetpresolvesol, QLVOgetmipsol). An LP walk visits the rows
// and then the columns of the current LP solution, takes values back to the
// problem's own units and applies the sign conventions of duals and reduced
// costs (the older convention with REL10STYLE), and copies each item into the
// caller's arrays that are not null.
//
// Callers: the generated entry wrappers, the solution checkers and every area
// that reads a solution. Owns nothing.
#include "solve/solution.h"

#include <cmath>

#include "core/problem.h"
#include "msg/messaging.h"
#include "prob/probmatrix.h"
#include "solve/lpsol.h"
#include "solve/optcon.h"

namespace {
constexpr const char *kModule = "solution";
constexpr int kFunctionContextBarrier = 1;

struct SignFactors {
    double rowDual;
    double reducedCost;
};

// Sign factors of duals and reduced costs for the state of the last LP.
SignFactors sign_factors(QLVOprob p) {
    const auto &ic = p->ca.icom;
    const double s = p->ca.dcom.objsense;
    const bool older = p->ca.issv.ifolds != 0;
    if (ic.lpstatus < 0) return {0.0, 0.0};
    const double row = older ? s : -s;
    if (older) return {row, 1.0};
    if (ic.indual != 0 || ic.lpstatus == kLpOptimal) return {row, s};
    if (ic.lpstatus == kLpInfeasible) return {row, 1.0};
    return {row, ic.ninf > 0 ? 1.0 : s};
}

// The LP walk. onOriginal: the rows of the original problem (cut rows left out).
int copy_lp(QLVOprob p, bool onOriginal, double *x, double *slack, double *dual, double *dj) {
    p->ms.err.errorCode = 0;
    p->ms.err.errorNumber = 0;
    const auto &ic = p->ca.icom;
    if (ic.istate < 1) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_NOPROBLEMINPUT);
        return p->ms.err.errorCode;
    }
    if (!(ic.probstatus & kPstateSolution)) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_SOLUTIONNOTAVAILABLE);
        return p->ms.err.errorCode;
    }
    if (!(ic.probstatus & kPstateNoBasis)) zq_getsol(p);
    LpSol *s = lpsol_of(p);
    if (!s) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_INSUFFICIENTMEMORY, 0);
        return p->ms.err.errorCode;
    }
    const SignFactors f = sign_factors(p);
    const int32_t rows = onOriginal ? ic.nrow - ic.ncut : ic.nrow;
    const int32_t *st = p->a.mstatus_v;
    for (int32_t i = 1; i <= rows; ++i) {
        const double sf = mat_scale_factor(st[i]);
        if (slack) slack[i - 1] = s->value[i] / sf;
        if (dual) dual[i - 1] = f.rowDual * s->dual[i] * sf;
    }
    for (int32_t j = ic.kscol; j <= ic.nseq; ++j) {
        const double sf = mat_scale_factor(st[j]);
        const int32_t k = j - ic.kscol;
        if (x) x[k] = s->value[j] * sf;
        if (dj) dj[k] = f.reducedCost * s->dual[j] / sf;
    }
    return p->ms.err.errorCode;
}
}  // namespace

int QLVOgetsol_internal(QLVOprob p, double *x, double *slack, double *dual, double *dj) {
    // No stored MIP solution exists before the MIP search lands: every source is the LP solution.
    return copy_lp(p, true, x, slack, dual, dj);
}

int QLVOgetlpsol_internal(QLVOprob p, double *x, double *slack, double *dual, double *dj) {
    if (p->ca.icom.function_context & kFunctionContextBarrier) return p->ms.err.errorCode;
    return copy_lp(p, true, x, slack, dual, dj);
}

int QLVOgetpresolvesol_internal(QLVOprob p, double *x, double *slack, double *dual, double *dj) {
    return copy_lp(p, false, x, slack, dual, dj);
}

int QLVOgetmipsol_internal(QLVOprob p, double *, double *) {
    p->ms.err.errorCode = 0;
    p->ms.err.errorNumber = 0;
    if (p->ca.icom.istate < 1) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_NOPROBLEMINPUT);
        return p->ms.err.errorCode;
    }
    zq_Messaging_Raise(p, kModule, 0, 0, MSG_MIPSOLNOTAVAILABLE);
    return p->ms.err.errorCode;
}

// mipsol: MIP solutions of a problem (see mipsol.h).
//
// The stored solution is kept in the problem's own (user) units, so that it
// survives a change of the problem's scaling between solves; it is converted
// to internal units where the internal form is asked for.
// Without presolve the problem as it stands is also the original problem:
// solutions on the original columns are the problem's columns.
#include "mip/mipsol.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "api/cf_descriptors.h"
#include "api/cf_frame_hooks.h"
#include "core/problem.h"
#include "core/runtime_assert.h"
#include "mip/fixint.h"
#include "mip/global.h"
#include "mip/optimz.h"
#include "msg/messaging.h"
#include "prob/coltypes.h"
#include "prob/probmatrix.h"
#include "solve/lpsol.h"
#include "solve/optcon.h"
#include "solve/solution.h"

// One pending user solution: all column values, or (column, value) pairs.
struct UserSol {
    std::string name;
    bool hasName = false;
    bool partial = false;
    std::vector<int32_t> cols;  // partial: column numbers 1..n, increasing
    std::vector<double> vals;   // full: values 1..n (entry 0 unused); partial: one per column
};
struct UserSolPool {
    int32_t length = 0;  // columns of the solutions (the problem's when they were stored)
    std::vector<UserSol> sols;
};

namespace {
constexpr const char *kModule = "mipsol";
constexpr int32_t kMipStatusSolution = 4;   // MIPSTATUS: a solution is known
constexpr int kSolutionKindMip = 2;         // solution source of a MIP solution
constexpr int kSubmitInternalError = -1;
// Outcomes of a submitted solution.
constexpr int kSubmitOk = 0, kSubmitInfeasible = 1, kSubmitCutoff = 2, kSubmitReoptFailed = 3;
// Outcomes of a user solution.
constexpr int kUserAccepted = 1, kUserAcceptedFixed = 2, kUserRejectedInfeasible = 5, kUserRejectedPartial = 6,
              kUserRejectedReopt = 7;
constexpr const char *kUserOutcome[] = {
    "User solution (%s) dropped.",
    "User solution (%s) accepted: Feasible solution.",
    "User solution (%s) accepted: Feasible after reoptimizing with fixed globals.",
    "User solution (%s) searched: Found feasible solution through local search.",
    "User solution (%s) searched: No feasible solution found through local search.",
    "User solution (%s) rejected: Solution infeasible and search heuristic disabled.",
    "User solution (%s) rejected: Search heuristic disabled for partial solutions.",
    "User solution (%s) rejected: Failed to reoptimize with fixed globals.",
};
constexpr const char *kSubmitText[] = {"Solution OK", "Infeasible", "Cut off", "Reoptimization failed"};
constexpr int kRowSelector = 1;
constexpr int kPresolveSolFailed = 1;      // QLVOpresolvemipsol's result on failure
constexpr int kProblemClass = 0;           // object class of a problem argument  // QLVOgetmipsolvalue: type 1 asks for a row

int out_of_memory(QLVOprob p) {
    runtime_assert_set_location(kModule, __LINE__);
    runtime_assert_warning(p, "Memory allocation failure.");
    zq_Messaging_Raise(p, kModule, 0, 0, MSG_INSUFFICIENTMEMORY, 0);
    return -1;
}

int32_t columns(QLVOprob p) { return p->ca.icom.nseq - p->ca.icom.kscol + 1; }

// The problem that owns the search (and the stored solution).
QLVOprob owner_of(QLVOprob p) {
    void *m = p->parcom->pMasterProb ? p->parcom->pMasterProb : p->parcom->owner;
    return m ? static_cast<QLVOprob>(m) : p;
}

// Column values (user units, by column number) as a sequence-indexed vector.
std::vector<double> by_sequence(QLVOprob p, const double *x, bool internal) {
    const auto &ic = p->ca.icom;
    std::vector<double> s(static_cast<size_t>(ic.nseq) + 1, 0.0);
    for (int j = ic.kscol; j <= ic.nseq; ++j) {
        const double v = x[j - ic.kscol + 1];
        s[static_cast<size_t>(j)] = internal ? v / mat_scale_factor(p->a.mstatus_v[j]) : v;
    }
    return s;
}

double objective_of(QLVOprob p, const double *x) {
    const std::vector<double> s = by_sequence(p, x, false);
    double obj = 0;
    lp_objective_of_vector(p, 1, 1, 0, s.data(), &obj);
    return obj;
}

// 0 when x satisfies every bound, row and entity within its tolerance, else 1.
int check_solution(QLVOprob p, const double *x) {
    const std::vector<double> s = by_sequence(p, x, true);
    SolutionViolationStats st{};
    if (optimz_CalcSolutionStats(p, 1, s.data(), &st, kStatsAll, 1, 1, nullptr, nullptr, 0, nullptr) != 0)
        return kSubmitInternalError;
    for (const ViolationGroup &g : st.groups)
        if (g.infcount > 0) return kSubmitInfeasible;
    return kSubmitOk;
}

void lock(QLVOprob p, int on) { parcom_section(p, p->parcom->hSection, on); }

// Column values of the problem's current LP solution, user units, by column number.
bool lp_columns(QLVOprob p, std::vector<double> &out) {
    out.assign(static_cast<size_t>(columns(p)) + 1, 0.0);
    return QLVOgetlpsol_internal(p, out.data() + 1, nullptr, nullptr, nullptr) == 0;
}

// Fixes the global entities of a private copy at the values x (rounded) and
// solves the LP that remains: 1 with the copy's solution in out, 2 when that
// LP is infeasible, 0 when it could not be solved.
int complete_with_fixed_globals(QLVOprob p, const std::vector<double> &x, std::vector<double> &out) {
    QLVOprob c = nullptr;
    if (newprob_create(&c, kProbWork, p) != 0 || !c || newprob_copy(c, p, "usersolution", 0) != 0) {
        if (c) newprob_free(&c, 1);
        p->ms.err.errorCode = 0;
        return 0;
    }
    c->ms.msg.quietLevel = 1;
    c->ca.issv.outputlog = 0;
    c->ca.issv.ifsolf = 0;
    fixint_FixAt(c, x.data(), 1);
    if (c->ca.dcom.objsense > 0)
        optimize_front_end_min(c);
    else
        optimize_front_end_max(c);
    int r = 0;
    if (c->ms.err.errorCode == 0 && c->ca.icom.lpstatus == kLpOptimal)
        r = lp_columns(c, out) ? 1 : 0;
    else if (c->ms.err.errorCode == 0 && c->ca.icom.lpstatus == kLpInfeasible)
        r = 2;
    newprob_free(&c, 1);
    return r;
}

void report_user_solution(QLVOprob p, const UserSol &u, int code) {
    const int k = code >= 1 && code <= kUserRejectedReopt ? code : 0;
    glob_PrintMessage(p, kUserOutcome[k], u.hasName ? u.name.c_str() : "_");
}

// Every global entity of the problem as loaded is given by the partial solution.
bool entities_covered(QLVOprob p, const std::vector<uint8_t> &given) {
    const auto &ic = p->ca.icom;
    for (int e = 1; e <= ic.nglent - ic.nglentdetected; ++e) {
        const int code = p->a.qgtype_v[e] & kEntCodeMask;
        if (code == kEntCodeSet1 || code == kEntCodeSet2) {
            const int s = p->a.mgcols_v[e];
            for (int64_t m = p->a.msstart_v[s] + 1; m <= p->a.msstart_v[s + 1]; ++m)
                if (!given[static_cast<size_t>(p->a.mscols_v[m])]) return false;
        } else if (!given[static_cast<size_t>(p->a.mgcols_v[e])]) {
            return false;
        }
    }
    return true;
}

// Checks one user solution and submits what it yields; its outcome code.
int try_user_solution(QLVOprob p, const UserSol &u) {
    const int32_t n = columns(p);
    std::vector<double> x(static_cast<size_t>(n) + 1, 0.0);
    std::vector<uint8_t> given(static_cast<size_t>(n) + 1, 1);
    if (u.partial) {
        std::fill(given.begin(), given.end(), 0);
        for (size_t k = 0; k < u.cols.size(); ++k) {
            x[static_cast<size_t>(u.cols[k])] = u.vals[k];
            given[static_cast<size_t>(u.cols[k])] = 1;
        }
        // No search heuristic completes a partial solution that leaves an entity open.
        if (!entities_covered(p, given)) return kUserRejectedPartial;
    } else {
        std::copy(u.vals.begin() + 1, u.vals.end(), x.begin() + 1);
        if (check_solution(p, x.data()) == kSubmitOk) {
            mipsol_Store(p, x.data(), objective_of(p, x.data()));
            return kUserAccepted;
        }
    }
    std::vector<double> done;
    switch (complete_with_fixed_globals(p, x, done)) {
        case 1:
            if (check_solution(p, done.data()) != kSubmitOk) return kUserRejectedInfeasible;
            mipsol_Store(p, done.data(), objective_of(p, done.data()));
            return kUserAcceptedFixed;
        case 2: return kUserRejectedInfeasible;
        default: return kUserRejectedReopt;
    }
}

void release_pool(QLVOprob p) {
    delete p->search.pUserSols;
    p->search.pUserSols = nullptr;
}
}  // namespace

// ---- the stored solution ---------------------------------------------------------------------

void mipsol_ReleaseProblem(QLVOprob p) {
    MipParCom *pc = p->parcom;
    if (pc == &p->ownParcom) {
        std::free(pc->mipSolPres);
        std::free(pc->mipSolOrig);
        pc->mipSolPres = pc->mipSolOrig = nullptr;
        pc->nMipSolPres = pc->nMipSolOrig = 0;
    }
    std::free(p->search.pStartSol);
    p->search.pStartSol = nullptr;
    p->search.nStartSol = 0;
    p->search.bPendingMipSol = 0;
    release_pool(p);
}

bool mipsol_CopyStored(QLVOprob p, std::vector<double> &x) {
    QLVOprob o = owner_of(p);
    const MipParCom *pc = p->parcom;
    if (!o->ca.icom.hasMipSolOrig || !pc->mipSolOrig || pc->nMipSolOrig != columns(p)) return false;
    x.assign(pc->mipSolOrig, pc->mipSolOrig + pc->nMipSolOrig + 1);
    return true;
}

int mipsol_Store(QLVOprob p, const double *x, double obj) {
    auto &ic = p->ca.icom;
    auto &dc = p->ca.dcom;
    MipParCom *pc = p->parcom;
    QLVOprob o = owner_of(p);
    const double s = dc.objsense;
    const int32_t n = columns(p);
    lock(p, 1);
    if ((obj - pc->sharedCutoff) * s >= 0) {
        ic.lpstatus = kLpCutoff;
        lock(p, 0);
        return kSubmitCutoff;
    }
    if (pc->nMipSolOrig != n) {
        double *a = static_cast<double *>(std::realloc(pc->mipSolOrig, sizeof(double) * (static_cast<size_t>(n) + 1)));
        double *b = a ? static_cast<double *>(std::realloc(pc->mipSolPres, sizeof(double) * (static_cast<size_t>(n) + 1)))
                      : nullptr;
        if (a) pc->mipSolOrig = a;
        if (b) pc->mipSolPres = b;
        if (!a || !b) {
            lock(p, 0);
            return out_of_memory(p);
        }
        pc->nMipSolOrig = pc->nMipSolPres = n;
    }
    const double candidate = obj + p->ca.dssv.addcut;
    if (s * (candidate - pc->sharedCutoff) < 0) {
        pc->sharedCutoff = candidate;
        p->search.currentCutoff = candidate;
    }
    ic.mipstatus = kMipStatusSolution;
    pc->dMipObj = dc.mipobjval = obj;
    if (pc->nMipSols == 0 || (obj - pc->dBestObj) * s < 0) pc->dBestObj = dc.mipbestobjval = obj;
    ic.nmipsol = ++pc->nMipSols;
    ic.mipsolnode = pc->nMipSolNode = ic.nodeID;
    o->ca.icom.lnodbsl = o->ca.icom.lnodnum;
    std::memcpy(pc->mipSolOrig, x, sizeof(double) * (static_cast<size_t>(n) + 1));
    std::memcpy(pc->mipSolPres, x, sizeof(double) * (static_cast<size_t>(n) + 1));
    pc->mipSolOrig[0] = pc->mipSolPres[0] = 0;
    o->ca.icom.hasMipSolPres = 1;
    o->ca.icom.hasMipSolOrig = 1;
    pc->dIncumbentMipObj = obj;
    pc->iSolutionSource = kSolutionKindMip;
    lock(p, 0);
    return kSubmitOk;
}

// ---- forward mapping and submission --------------------------------------------------------

int storemipsol_presolvesolution(QLVOprob p, void *presolveState, double *outvals, int *outmarks, int outfirst,
                                 int outcount, const double *invals, const int *inmarks, int infirst, int incount,
                                 int toscaledIn, int toscaledOut) {
    // Without a presolve state the columns are the original ones.
    (void)presolveState;
    (void)toscaledIn;
    const auto &ic = p->ca.icom;
    const int n = std::min(outcount, incount);
    if (outvals != invals || outfirst != infirst)
        std::memmove(outvals + outfirst, invals + infirst, sizeof(double) * static_cast<size_t>(std::max(n, 0)));
    if (outmarks)
        for (int k = 0; k < n; ++k) outmarks[outfirst + k] = inmarks ? inmarks[infirst + k] : 1;
    if (toscaledOut)
        for (int k = 0; k < n; ++k)
            if (!outmarks || outmarks[outfirst + k] == 1)
                outvals[outfirst + k] /= mat_scale_factor(p->a.mstatus_v[ic.kscol + k]);
    return 0;
}

int QLVOpresolvemipsol_internal(QLVOprob p, double *presolvedsol, const double *origsol) {
    p->ms.err.errorCode = 0;
    p->ms.err.errorNumber = 0;
    if (p->ca.icom.istate < 1) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_NOPROBLEMINPUT);
        return p->ms.err.errorCode;
    }
    const int n = columns(p);
    if (storemipsol_presolvesolution(p, p->presolveState, presolvedsol, nullptr, 0, n, origsol, nullptr, 0, n, 1, 0) !=
            0 &&
        p->ms.err.errorCode == 0)
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_INTERNALERR);
    return p->ms.err.errorCode;
}

// The exported entry: the frame's guard and object check, then the arrays
// (each is required), then the mapping. 0 on success, 1 on failure.
int QLVOpresolvemipsol_checked(QLVOprob p, double *presolvedsol, const double *origsol) {
    static const Cf_ArgDescriptor kProbArg = {"QLVOprob", "prob", CF_ARGKIND_OBJECT, CF_ACCESS_READ, kProblemClass, 0,
                                              ""};
    constexpr const char *kName = "QLVOpresolvemipsol";
    if (cf_hook_guard(p) != 0) return kPresolveSolFailed;
    Cf_ObjectRef ref{};
    if (cf_hook_check_object(p, p, &kProbArg, kName, 1, 0, &ref, nullptr, 0) != 0) return kPresolveSolFailed;
    int rc = 0;
    if (!presolvedsol || !origsol) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_NULLOBJECT, "dbl_array", presolvedsol ? "origsol" : "presolvedsol",
                           kName);
        rc = p->ms.err.errorCode ? p->ms.err.errorCode : kPresolveSolFailed;
    } else {
        rc = QLVOpresolvemipsol_internal(p, presolvedsol, origsol);
    }
    cf_hook_ref_remove(p, &ref);
    return rc != 0 ? kPresolveSolFailed : 0;
}

int storemipsol_SubmitSolution(QLVOprob p, const double *values, int *status, int, int first, int count) {
    p->ms.err.errorCode = 0;
    p->ms.err.errorNumber = 0;
    const int32_t keep = p->ca.icom.lpstatus;
    *status = kSubmitOk;
    if (p->ca.icom.istate < 1) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_NOPROBLEMINPUT);
        *status = kSubmitInternalError;
        return p->ms.err.errorCode;
    }
    const int32_t n = columns(p);
    std::vector<double> x;
    try {
        x.assign(static_cast<size_t>(n) + 1, 0.0);
    } catch (const std::bad_alloc &) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_GENERICMEMORYALLOCATIONFAILURE,
                           static_cast<int>(sizeof(double) * (static_cast<size_t>(n) + 1)));
        *status = kSubmitInternalError;
        return p->ms.err.errorCode;
    }
    std::copy(values + first, values + first + std::min(count, n), x.begin() + 1);
    *status = check_solution(p, x.data());
    if (*status == kSubmitOk) *status = mipsol_Store(p, x.data(), objective_of(p, x.data()));
    p->ca.icom.lpstatus = keep;
    return p->ms.err.errorCode;
}

void mipsol_SubmitStartSolution(QLVOprob p) {
    GloCom &g = p->search;
    if (!g.pStartSol) return;
    int status = 0;
    const int rc = storemipsol_SubmitSolution(p, g.pStartSol, &status, kSolutionKindMip, 1, g.nStartSol);
    if (rc == 0 && status == kSubmitOk) {
        int t = 0;
        zq_timget(p, &t);
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_LOADMIPSOL_SUCCEEDED, t, p->parcom->dMipObj);
    } else {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_LOADMIPSOL_FAILED,
                           status >= 0 && status <= kSubmitReoptFailed ? kSubmitText[status] : "Internal error");
    }
}

// ---- the caller's solutions ------------------------------------------------------------------

int QLVOloadmipsol_internal(QLVOprob p, const double *dsol, int *status) {
    p->ms.err.errorCode = 0;
    p->ms.err.errorNumber = 0;
    *status = 0;
    auto &ic = p->ca.icom;
    if (ic.mipstatus <= 0 || ic.istate < 1) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_NOPROBLEMINPUT);
        *status = kSubmitInternalError;
        return p->ms.err.errorCode;
    }
    const int32_t n = columns(p);
    GloCom &g = p->search;
    if (g.phase != kSearchNone) {
        const int rc = storemipsol_SubmitSolution(p, dsol, status, kSolutionKindMip, 0, n);
        if (rc != 0 || *status != kSubmitOk) {
            zq_Messaging_Raise(p, kModule, 0, 0, MSG_LOADMIPSOL_FAILED,
                               *status >= 0 && *status <= kSubmitReoptFailed ? kSubmitText[*status] : "Internal error");
        } else {
            int t = 0;
            zq_timget(p, &t);
            zq_Messaging_Raise(p, kModule, 0, 0, MSG_LOADMIPSOL_SUCCEEDED, t, p->parcom->dMipObj);
        }
        return rc;
    }
    double *a = static_cast<double *>(std::realloc(g.pStartSol, sizeof(double) * (static_cast<size_t>(n) + 1)));
    if (!a) return out_of_memory(p);
    g.pStartSol = a;
    g.nStartSol = n;
    a[0] = 0;
    std::memcpy(a + 1, dsol, sizeof(double) * static_cast<size_t>(n));
    g.bPendingMipSol = 1;
    ic.hasMipSolOrig = 1;
    return p->ms.err.errorCode;
}

int QLVOaddmipsol_internal(QLVOprob p, int count, const double *values, const int *indices, const char *name) {
    p->ms.err.errorCode = 0;
    p->ms.err.errorNumber = 0;
    if (p->ca.icom.istate < 1) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_NOPROBLEMINPUT);
        return p->ms.err.errorCode;
    }
    const int32_t n = columns(p);
    if (!indices && count != n) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_INVALIDARRAYSIZE);
        return p->ms.err.errorCode;
    }
    GloCom &g = p->search;
    if (g.pUserSols && g.pUserSols->length != n) {
        const int dropped = static_cast<int>(g.pUserSols->sols.size());
        if (dropped != 0) zq_Messaging_Raise(p, kModule, 0, 0, MSG_SOLUTIONS_DROPPED, dropped);
        release_pool(p);
    }
    UserSol u;
    try {
        if (indices) {
            // The same column twice keeps its last value.
            std::vector<double> v(static_cast<size_t>(n) + 1, 0.0);
            std::vector<uint8_t> mark(static_cast<size_t>(n) + 1, 0);
            for (int k = 0; k < count; ++k) {
                const int64_t c = static_cast<int64_t>(indices[k]) + p->ca.issv.cstyle;
                if (c < 1 || c > n) {
                    zq_Messaging_Raise(p, kModule, 0, 0, MSG_INVALIDCOLUMNNUM, "QLVOaddmipsol", indices[k]);
                    return p->ms.err.errorCode;
                }
                v[static_cast<size_t>(c)] = values[k];
                mark[static_cast<size_t>(c)] = 1;
            }
            u.partial = true;
            for (int32_t c = 1; c <= n; ++c)
                if (mark[static_cast<size_t>(c)]) {
                    u.cols.push_back(c);
                    u.vals.push_back(v[static_cast<size_t>(c)]);
                }
        } else {
            u.vals.assign(static_cast<size_t>(n) + 1, 0.0);
            std::copy(values, values + n, u.vals.begin() + 1);
        }
        if (name) {
            u.name = name;
            u.hasName = true;
        }
        if (!g.pUserSols) {
            g.pUserSols = new UserSolPool;
            g.pUserSols->length = n;
        }
        g.pUserSols->sols.push_back(std::move(u));
    } catch (const std::bad_alloc &) {
        return out_of_memory(p);
    }
    glob_PrintMessage(p, "User solution (%s) stored.", name ? name : "_");
    return p->ms.err.errorCode;
}

int mipsol_PendingUserSolutions(QLVOprob p) {
    return p->search.pUserSols ? static_cast<int>(p->search.pUserSols->sols.size()) : 0;
}

void mipsol_ProcessUserSolutions(QLVOprob p) {
    UserSolPool *pool = p->search.pUserSols;
    if (!pool) return;
    // Solutions of another column count than the problem's are dropped.
    const bool fits = pool->length == columns(p);
    while (!pool->sols.empty()) {
        UserSol u = std::move(pool->sols.back());
        pool->sols.pop_back();
        report_user_solution(p, u, fits ? try_user_solution(p, u) : 0);
        if (p->ms.err.errorCode != 0) break;
    }
    if (pool->sols.empty()) release_pool(p);
}

// ---- retrieval -----------------------------------------------------------------------------

int mipsol_CopyOut(QLVOprob p, double *x, double *slack, double *dual, double *dj) {
    const auto &ic = p->ca.icom;
    std::vector<double> v;
    if (!mipsol_CopyStored(p, v)) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_MIPSOLNOTAVAILABLE);
        return p->ms.err.errorCode;
    }
    const int32_t n = columns(p), rows = ic.nrow - ic.ncut;
    if (x) std::copy(v.begin() + 1, v.end(), x);
    if (dj) std::fill(dj, dj + n, 0.0);
    if (dual) std::fill(dual, dual + rows, 0.0);
    if (slack) {
        const std::vector<double> s = by_sequence(p, v.data(), false);
        std::vector<double> r(static_cast<size_t>(rows) + 1, 0.0);
        lp_row_slacks_of_vector(p, 1, 1, rows, s.data(), r.data());
        std::copy(r.begin() + 1, r.end(), slack);
    }
    return p->ms.err.errorCode;
}

int mipsol_BestIsMip(QLVOprob p) {
    std::vector<double> v;
    return p->ca.icom.mipstatus >= kMipStatusSolution && owner_of(p)->ca.icom.hasMipSolOrig &&
           p->parcom->mipSolOrig && p->parcom->nMipSolOrig == columns(p);
}

int mipsol_GetStored(QLVOprob p, double *x, double *slack, double *dual, double *dj) {
    p->ms.err.errorCode = 0;
    p->ms.err.errorNumber = 0;
    if (p->ca.icom.istate < 1) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_NOPROBLEMINPUT);
        return p->ms.err.errorCode;
    }
    lock(p, 1);
    const int rc = mipsol_CopyOut(p, x, slack, dual, dj);
    lock(p, 0);
    return rc;
}

int mipsol_ValueOf(QLVOprob p, int type, int index, double *value) {
    const bool row = type == kRowSelector;
    const auto &ic = p->ca.icom;
    const int32_t rows = ic.nrow - ic.ncut;
    if (row && index >= rows) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_INDEXOUTOFBOUNDS, "Row", "QLVOgetmipsolvalue", index, '>', rows - 1);
        return p->ms.err.errorCode;
    }
    std::vector<double> x(static_cast<size_t>(columns(p)));
    std::vector<double> s(row ? static_cast<size_t>(rows) : 0);
    const int rc = mipsol_GetStored(p, x.data(), row ? s.data() : nullptr, nullptr, nullptr);
    if (rc == 0 && value) *value = row ? s[static_cast<size_t>(index)] : x[static_cast<size_t>(index)];
    return rc;
}

// ginit: the set-up of a MIP search and its root snapshot (see ginit.h).
// The tree store, node management, row classification, cuts and heuristics
// have their own Parts: the steps that create their objects run when those
// land; the snapshot below keeps what the search's end must give back.
#include "mip/ginit.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "core/problem.h"
#include "mip/global.h"
#include "mip/intsolstats.h"
#include "mip/mipsol.h"
#include "mip/parmip.h"
#include "core/runtime_assert.h"
#include "msg/messaging.h"
#include "params/ca_manager.h"
#include "prob/probmatrix.h"
#include "solve/lpsol.h"
#include "solve/optcon.h"

// The problem as the set-up found it: bounds, statuses, row types, objective,
// right-hand sides, the LP solution values, and the attribute blocks.
struct SearchSaved {
    int32_t nseq = 0, nrow = 0;
    std::vector<double> lb, ub, obj, rhs, value, rootRows, rootCols;
    std::vector<int32_t> status, rowType;
    decltype(qlvo_problem_s::ca.icom) icom;
    decltype(qlvo_problem_s::ca.dcom) dcom;
};

namespace {
constexpr const char *kModule = "ginit";
constexpr double kGapTargetOff = 1e20;    // gap targets that are never met
constexpr double kStepTiny = 1e-11;       // coefficients and remainders counted as zero
constexpr double kStepEuclidTol = 1e-6;   // Euclid stops below this fraction of the larger value
constexpr double kStepFloorNudge = 1.000000000000001;  // keeps exact multiples from flooring one short
constexpr double kStepMin = 0.001;        // steps up to this are no steps
constexpr double kRelCutoffScale = -0.01; // MIPRELCUTOFF is a percentage of |LPOBJVAL|
constexpr int kIdMipAddCutoff = 7012, kIdGapObj = 7108, kIdGapBound = 7109, kIdRefactor = 8052;
constexpr int32_t kStatFixedMark = 0x800, kStatFixedLower = 0x10, kStatNoBound = 0x1;
constexpr int32_t kStatInteger = 0x1000, kStatBinary = 0x20000;
constexpr int32_t kHasLower = 0x200, kHasUpper = 0x400;
constexpr int32_t kAlgBarrier = 4, kAlgDual = 3;

bool user_set(QLVOprob p, int id) {
    int set = 0;
    QLVOcontrolsetbyuser(&p->ca, id, &set);
    return set != 0;
}

// Bookkeeping attributes the set-up writes, given back by the search's end.
#define QLVO_SETUP_ICOM(X) \
    X(nactive) X(ifrpar) X(ifkeepart) X(ncol) X(usedualtiebreak) X(nback) X(nodedepth) X(lnodnum) X(nnode) \
    X(nodeID) X(topnode) X(parentnodeID) X(ifAllowMatrixChange) X(sumdepth) X(dives) X(threadID) X(lpstatus) \
    X(ifAllowIncrementalNodeSolve) X(miqcpalg_selected) X(qcrootalg_selected)
#define QLVO_SETUP_DCOM(X) X(dtmpco)
// Results: given back only when the search processed no root and stored no solution.
#define QLVO_RESULT_ICOM(X) X(nmipsol) X(mipsolnode) X(hasMipSolOrig) X(hasMipSolPres) X(istate) X(ifincp)
#define QLVO_RESULT_DCOM(X) X(mipobjval) X(mipbestobjval) X(bestbound)

// Combines |c| into the objective step v (-1 unset, 0 failed).
double step_combine(double v, double c) {
    if (c <= kStepTiny) return v;
    if (v < 0) return c;
    if (v == 0) return 0;
    const double m = std::max(v, c);
    double w = m, x = std::min(v, c), r;
    do {
        r = w - std::floor(w / x * kStepFloorNudge) * x;
        w = x;
        x = r;
    } while (r >= kStepEuclidTol * m);
    if (std::fabs(r) > kStepTiny * m) return 0;
    const double g = w;
    const double r1 = (v / g) / std::floor(v / g + 0.5) - 1, r2 = (c / g) / std::floor(c / g + 0.5) - 1;
    const double lo = std::min(r1, r2), hi = std::max(r1, r2);
    if (hi - lo > kStepTiny) return 0;
    if (lo > 0) return g + lo * g;
    if (hi < 0) return g + hi * g;
    return g;
}

// Sum of c x OBJSENSE over the box, each column at the bound that makes the
// sum largest (least: the bound the objective pushes it to); false when a
// needed bound is infinite.
bool box_objective(QLVOprob p, bool largest, double *out) {
    const auto &ic = p->ca.icom;
    const double s = p->ca.dcom.objsense;
    double sum = 0;
    for (int j = ic.kscol; j <= ic.nseq; ++j) {
        const double c = p->a.dobj_v[j] * s;
        if (c == 0) continue;
        const int32_t st = p->a.mstatus_v[j];
        const bool upper = (c > 0) == largest;
        if (upper && !(st & kHasUpper)) return false;
        if (!upper && !(st & kHasLower)) return false;
        sum += c * (upper ? p->a.dub_v[j] : p->a.dlb_v[j]);
    }
    *out = sum;
    return true;
}
}  // namespace

double ginit_ObjectiveStep(QLVOprob p, int *single, int *counted) {
    const auto &ic = p->ca.icom;
    *single = 0;
    *counted = 0;
    if (ic.nqelem != 0) return 0;
    double v = -1;
    for (int j = ic.kscol; j <= ic.nseq; ++j) {
        const double c = p->a.dobj_v[j];
        const int32_t st = p->a.mstatus_v[j];
        if (c == 0) continue;
        if ((st & (kStatFixedMark | kStatFixedLower)) && p->a.dlb_v[j] == 0) continue;
        ++*counted;
        *single = *counted == 1 ? j - ic.kscol + 1 : -1;
        if (!(st & (kStatInteger | kStatBinary)))
            v = 0;
        else if (v != 0)
            v = step_combine(v, std::fabs(c));
        if (v == 0 && *counted > 1) break;
    }
    if (v <= kStepMin) v = 0;
    return v;
}

// ---- root snapshot ---------------------------------------------------------------------------

int ginit_SaveRoot(QLVOprob p) {
    ginit_ReleaseSaved(p);
    auto *s = new (std::nothrow) SearchSaved;
    if (!s) return -1;
    const auto &ic = p->ca.icom;
    // The arrays' views count from 1: entry 0 is not copied.
    const size_t n = static_cast<size_t>(ic.nseq), m = static_cast<size_t>(ic.nrow);
    try {
        s->lb.assign(p->a.dlb_v + 1, p->a.dlb_v + 1 + n);
        s->ub.assign(p->a.dub_v + 1, p->a.dub_v + 1 + n);
        s->obj.assign(p->a.dobj_v + 1, p->a.dobj_v + 1 + n);
        s->status.assign(p->a.mstatus_v + 1, p->a.mstatus_v + 1 + n);
        if (p->a.drhs_v) s->rhs.assign(p->a.drhs_v + 1, p->a.drhs_v + 1 + m);
        if (p->a.qrtype_v) s->rowType.assign(p->a.qrtype_v + 1, p->a.qrtype_v + 1 + m);
        LpSol *sol = lpsol_of(p);
        if (sol && sol->value.size() >= n + 1) s->value.assign(sol->value.begin() + 1, sol->value.begin() + 1 + n);
    } catch (const std::bad_alloc &) {
        delete s;
        return -1;
    }
    s->nseq = ic.nseq;
    s->nrow = ic.nrow;
    s->icom = p->ca.icom;
    s->dcom = p->ca.dcom;
    p->search.pSaved = s;
    return 0;
}

void ginit_RestoreRoot(QLVOprob p) {
    SearchSaved *s = p->search.pSaved;
    auto &ic = p->ca.icom;
    if (!s || s->nseq != ic.nseq || s->nrow != ic.nrow) return;
    std::copy(s->lb.begin(), s->lb.end(), p->a.dlb_v + 1);
    std::copy(s->ub.begin(), s->ub.end(), p->a.dub_v + 1);
    std::copy(s->obj.begin(), s->obj.end(), p->a.dobj_v + 1);
    std::copy(s->status.begin(), s->status.end(), p->a.mstatus_v + 1);
    if (!s->rhs.empty()) std::copy(s->rhs.begin(), s->rhs.end(), p->a.drhs_v + 1);
    if (!s->rowType.empty()) std::copy(s->rowType.begin(), s->rowType.end(), p->a.qrtype_v + 1);
    LpSol *sol = lpsol_of(p);
    if (sol && !s->value.empty() && sol->value.size() >= s->value.size() + 1)
        std::copy(s->value.begin(), s->value.end(), sol->value.begin() + 1);
#define QLVO_BACK_I(f) ic.f = s->icom.f;
#define QLVO_BACK_D(f) p->ca.dcom.f = s->dcom.f;
    QLVO_SETUP_ICOM(QLVO_BACK_I)
    QLVO_SETUP_DCOM(QLVO_BACK_D)
    if (p->search.phase <= kSearchInitialised && p->parcom->nMipSols == 0) {
        QLVO_RESULT_ICOM(QLVO_BACK_I)
        QLVO_RESULT_DCOM(QLVO_BACK_D)
    }
#undef QLVO_BACK_I
#undef QLVO_BACK_D
}

void ginit_RestoreRootSolution(QLVOprob p) {
    SearchSaved *s = p->search.pSaved;
    if (!s || s->rootCols.empty()) return;
    LpSol *sol = lpsol_of(p);
    const auto &ic = p->ca.icom;
    if (!sol || sol->value.size() < static_cast<size_t>(ic.nseq) + 1) return;
    for (size_t i = 1; i < s->rootRows.size() && static_cast<int32_t>(i) <= ic.nrow; ++i)
        sol->value[i] = s->rootRows[i];
    for (size_t j = 1; j < s->rootCols.size() && ic.kscol + static_cast<int32_t>(j) - 1 <= ic.nseq; ++j)
        sol->value[ic.kscol + j - 1] = s->rootCols[j];
    std::fill(sol->dual.begin(), sol->dual.end(), 0.0);
    p->ca.icom.probstatus |= kPstateSolutionCurrent | kPstateSolution;
}

void ginit_ReleaseSaved(QLVOprob p) {
    delete p->search.pSaved;
    p->search.pSaved = nullptr;
}

void ginit_FreeSetupArrays(QLVOprob p) { p->search.nSetupSlots = 0; }

double *ginit_NodeBoundOf(void *) { return nullptr; }

// ---- phase 1 ---------------------------------------------------------------------------------

void ginit_InitSearch(QLVOprob p, int full, int rootDone, int tune) {
    auto &ic = p->ca.icom;
    auto &dc = p->ca.dcom;
    GloCom &g = p->search;
    MipParCom *pc = p->parcom;
    const double s = dc.objsense;
    // 1.
    dc.dtmpco = 0;
    ic.ifrpar = -1;
    ic.nactive = 0;
    pc->bFlag = 1;
    ic.ifkeepart = 1;
    ic.ncol = ic.nseq - ic.kscol + 1;
    if (!g.pSaved && ginit_SaveRoot(p) != 0) {
        runtime_assert_set_location(kModule, __LINE__);
        runtime_assert_warning(p, "Memory allocation failure.");
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_INSUFFICIENTMEMORY, 0);
        return;
    }
    if (!full) return;
    // 2.
    g.iObjectiveKind = 0;
    g.iObjCol = 0;
    if (tune) ginit_CopyTunableControls(p);
    // 3.
    if (!user_set(p, kIdGapObj)) p->ca.dssv.abs_gapnotify_target_obj = s * -kGapTargetOff;
    if (!user_set(p, kIdGapBound)) p->ca.dssv.abs_gapnotify_target_bound = s * kGapTargetOff;
    // 4.
    int single = 0, counted = 0;
    g.dObjStep = ginit_ObjectiveStep(p, &single, &counted);
    if (counted == 0) g.iObjectiveKind = 4;
    const int32_t singleStatus = counted == 1 ? p->a.mstatus_v[ic.kscol + single - 1] : 0;
    if (counted == 1 && (singleStatus & kStatInteger) && !(singleStatus & kStatBinary)) g.iObjCol = single;
    // 5.
    ic.usedualtiebreak = p->ca.issv.dualtiebreak;
    if (ic.usedualtiebreak < 0) ic.usedualtiebreak = counted == 0 || (singleStatus & kStatBinary) ? 1 : 0;
    // 6.
    auto &addcut = p->ca.dssv.addcut;
    if (!user_set(p, kIdMipAddCutoff) && ic.nqelem == 0 && g.dObjStep > kStepMin &&
        p->ca.dssv.miptol < addcut * s + g.dObjStep)
        addcut = -s * (g.dObjStep - p->ca.dssv.miptol);
    // 7.
    if (ic.nqelem == 0 && ic.nqcelem == 0) {
        double box = 0;
        if (ic.nmipsol > 0)
            g.dMaxSolObj = dc.mipobjval;
        else
            g.dMaxSolObj = box_objective(p, true, &box) ? dc.objrhs * s + box : kMipInfinity;
    }
    // 12. Structure rules (row classification sets the flag bytes once it exists).
    ginit_ApplyStructureRules(p);
    // 13.
    g.dRootLPObj = 0;
    g.bRootLPSolved = 0;
    g.pCurrentNode = nullptr;
    g.bQuadObjective = ic.nqelem != 0 ? 1 : 0;
    // 14.
    for (int j = ic.kscol; j <= ic.nseq; ++j) {
        int32_t &st = p->a.mstatus_v[j];
        st &= ~kStatFixedLower;
        st = p->a.dlb_v[j] == p->a.dub_v[j] ? (st | kStatFixedMark) : (st & ~kStatFixedMark);
        st = !(st & (kHasLower | kHasUpper)) ? (st | kStatNoBound) : (st & ~kStatNoBound);
    }
    // 18.
    pc->nActiveNodes = 0;
    ic.nactive = 0;
    ic.mipstatus = rootDone ? 2 : 1;
    pc->dRootBound = pc->dBestBound;
    ic.nmipsol = 0;
    pc->nMipSols = 0;
    dc.mipobjval = dc.mipbestobjval = pc->dMipObj = pc->dBestObj = pc->sharedCutoff;
    ic.hasMipSolOrig = 0;
    ic.hasMipSolPres = 0;
    pc->pMasterProb = p;
    ic.nback = 0;
    ic.nodedepth = 0;
    ic.lnodnum = 1;
    ic.nnode = 1;
    pc->nNodes = 1;
    ic.nodeID = 1;
    ic.topnode = 1;
    ic.parentnodeID = 0;
    ic.mipsolnode = 0;
    ic.ifAllowMatrixChange = 0;
    ic.sumdepth = 20;
    // 22. Contradictory column bounds: the problem is infeasible.
    for (int j = ic.kscol; j <= ic.nseq; ++j) {
        const int32_t st = p->a.mstatus_v[j];
        if ((st & kHasLower) && (st & kHasUpper) && p->a.dlb_v[j] - p->a.dub_v[j] > p->ca.dssv.feastol) {
            ic.lpstatus = kLpInfeasible;
            return;
        }
    }
    // 23.
    if (ic.ifAllowMatrixChange == 0)
        for (int j = ic.kscol; j <= ic.nseq; ++j)
            if ((p->a.mstatus_v[j] & kStatFixedMark) && p->a.dlb_v[j] == 0) p->a.mstatus_v[j] |= kStatFixedLower;
    // 24.
    g.phase = kSearchInitialised;
    // 25. A solution loaded before the search.
    if (g.bPendingMipSol) {
        g.bPendingMipSol = 0;
        mipsol_SubmitStartSolution(p);
    }
    // 26.
    if (rootDone) {
        ginit_AfterRootLP(p);
    } else if (ic.nqelem == 0) {
        double box = 0;
        if (box_objective(p, false, &box)) glob_UpdateBestBound(p, s * box + dc.objrhs);
    }
}

int glob_SetupTreeSearch(QLVOprob p, int newSearch, int rootDone, int tune) {
    auto &ic = p->ca.icom;
    GloCom &g = p->search;
    MipParCom *pc = p->parcom;
    const int32_t keep = ic.mipstatus;
    if (newSearch) {
        // The problem as it is now is what the search's end gives back.
        if (ginit_SaveRoot(p) != 0) {
            runtime_assert_set_location(kModule, __LINE__);
            runtime_assert_warning(p, "Memory allocation failure.");
            zq_Messaging_Raise(p, kModule, 0, 0, MSG_INSUFFICIENTMEMORY, 0);
            return -1;
        }
        g.phase = kSearchSettingUp;
        // The shared results start from the cutoff and the worst bound.
        const double s = p->ca.dcom.objsense;
        pc->sharedCutoff = g.currentCutoff = p->ca.dssv.cutoff;
        pc->dBestBound = -s * kMipInfinity;
        ic.miqcpalg_selected = 0;
        ic.qcrootalg_selected = 0;
    }
    ginit_InitSearch(p, newSearch, rootDone, tune);
    int rc = 0;
    if (p->ms.err.errorCode != 0) {
        rc = -1;
    } else if (ic.lpstatus == kLpInfeasible) {
        return 0;
    } else if (newSearch) {
        // Root creation: this thread is thread 0 of 1; the root is the one active node.
        ic.threadID = 0;
        pc->nThreadProbs = 1;
        if (parmip_RegisterThreadProb(p) != 0) {
            rc = -1;
        } else {
            pc->pThreadProbs[0].iState = kThreadBusy;
            pc->pThreadProbs[0].dBound = p->ca.dcom.bestbound;
            ic.ifAllowIncrementalNodeSolve = p->ca.issv.nodeincremental != 0 ? 1 : 0;
            pc->nActiveNodes = 1;
            ic.nactive = 1;
            pc->dBestActiveBound = p->ca.dcom.bestbound;
            pc->pThreadProbs[0].iState = kThreadIdle;
            pc->nThreadProbs = 0;
            ic.lnodnum = 0;
            ic.nnode = 0;
            pc->nNodes = 0;
            ic.dives = 0;
            pc->nDives = 0;
        }
    }
    // 5. Node order.
    g.pCurrentNode = nullptr;
    g.pCurrentNodeAux[0] = g.pCurrentNodeAux[1] = nullptr;
    g.iBacktrack = p->ca.issv.backtrack;
    g.bInitialNodeSelection = 1;
    g.bRestartRequest = 0;
    pc->bRestartRequest = 0;
    if (newSearch && rc != 0) {
        glob_EndSearch(p);
        ic.mipstatus = keep;
    }
    return rc;
}

// ---- phase 2 ---------------------------------------------------------------------------------

int ginit_AfterRootLP(QLVOprob p) {
    auto &ic = p->ca.icom;
    auto &dc = p->ca.dcom;
    GloCom &g = p->search;
    const double s = dc.objsense;
    if (!user_set(p, kIdMipAddCutoff))
        p->ca.dssv.addcut = s * std::min(p->ca.dssv.addcut * s, kRelCutoffScale * p->ca.dssv.percut * std::fabs(dc.lpobjval));
    if (!user_set(p, kIdRefactor)) p->ca.issv.refactor = 0;
    (void)kAlgDual;
    (void)kAlgBarrier;
    // 3. Copies of the root LP solution.
    if (SearchSaved *sv = g.pSaved) {
        LpSol *sol = lpsol_of(p);
        if (sol && sol->value.size() >= static_cast<size_t>(ic.nseq) + 1) {
            const int32_t rows = ic.nrow - ic.ncut, cols = ic.nseq - ic.kscol + 1;
            try {
                sv->rootRows.assign(sol->value.begin(), sol->value.begin() + rows + 1);
                sv->rootCols.assign(1, 0.0);
                sv->rootCols.insert(sv->rootCols.end(), sol->value.begin() + ic.kscol,
                                    sol->value.begin() + ic.kscol + cols);
            } catch (const std::bad_alloc &) {
                runtime_assert_set_location(kModule, __LINE__);
                runtime_assert_warning(p, "Memory allocation failure.");
                zq_Messaging_Raise(p, kModule, 0, 0, MSG_INSUFFICIENTMEMORY, 0);
                return -1;
            }
        }
    }
    glob_UpdateBestBound(p, dc.lpobjval);
    p->parcom->dRootBound = dc.lpobjval;
    g.dRootLPObj = dc.lpobjval;
    g.bRootLPSolved = 1;
    g.phase = kSearchRootDone;
    return 0;
}

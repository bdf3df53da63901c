// global: the end of a MIP search, the best bound, the shared results and
// the gap notification (see global.h).
#include "mip/global.h"

#include <cmath>
#include <cstdarg>
#include <cstdlib>

#include "core/problem.h"
#include "mip/ginit.h"
#include "msg/messaging.h"
#include "util/format.h"
#include "mip/intsolstats.h"
#include "mip/mipsol.h"
#include "mip/parmip.h"
#include "params/ca_manager.h"
#include "prob/coltypes.h"
#include "prob/probmatrix.h"
#include "solve/lpsol.h"
#include "sync/threadsync.h"

namespace {
constexpr const char *kModule = "global";
constexpr int kIdPerturb = 7044;                 // PERTURB
constexpr int32_t kIstateAfterSearch = 4;        // istate once a search ended
constexpr int32_t kMipStatusSearchEnded = 2;     // MIPSTATUS set by the end of a search
constexpr int32_t kEntityMarks = 0x21080;        // integer, binary and global marks of a detected entity
constexpr int32_t kEntityKindBits = 0xE1000;     // integer, binary, semi-continuous, partial
constexpr int32_t kGlobalMark = 0x80;
constexpr int32_t kStateClearedAfterRoot = 0x40280;
constexpr int32_t kRowTypeKeep = 0x3C5403FF;     // row-type bits that survive the end of a search
constexpr double kGapOff = 1e20;                 // a bound or objective target that is never met again
constexpr double kGapRelOff = -1.0;              // a gap target that is never met again

bool user_set(QLVOprob p, int id) {
    int set = 0;
    QLVOcontrolsetbyuser(&p->ca, id, &set);
    return set != 0;
}

// Removes the entities that structure detection appended during the search.
void remove_detected_entities(QLVOprob p) {
    auto &ic = p->ca.icom;
    const int detected = ic.nglentdetected;
    if (detected <= 0 || !p->a.qgtype_v) return;
    int sets = 0;
    for (int e = ic.nglent; e > ic.nglent - detected && e >= 1; --e) {
        const int code = p->a.qgtype_v[e] & kEntCodeMask;
        if (code == kEntCodeSet1 || code == kEntCodeSet2) {
            ++sets;
            continue;
        }
        const int col = p->a.mgcols_v[e];
        p->a.mstatus_v[ic.kscol + col - 1] &= ~kEntityMarks;
        if (p->a.orig137_v) p->a.orig137_v[col] = 0;
    }
    if (sets > 0 && sets >= ic.nsets) {
        ic.nsets = 0;
        ic.nsosm = 0;
    } else if (sets > 0) {
        ic.nsets -= sets;
        ic.nsosm = p->a.msstart_v ? p->a.msstart_v[ic.nsets + 1] : 0;
    }
    ic.nglent -= detected;
    ic.ngspar += detected;
    ic.nglentdetected = 0;
    if (sets > 0 || ic.nsets > 0) {
        for (int j = ic.kscol; j <= ic.nseq; ++j) {
            int32_t &st = p->a.mstatus_v[j];
            st = (st & kEntityKindBits) ? (st | kGlobalMark) : (st & ~kGlobalMark);
        }
        if (ic.nsets > 0 && p->a.msstart_v)
            for (int64_t m = 1; m <= p->a.msstart_v[ic.nsets + 1]; ++m)
                p->a.mstatus_v[ic.kscol + p->a.mscols_v[m] - 1] |= kGlobalMark;
    }
}
}  // namespace

namespace {
constexpr int kLineBuffer = 512;  // longest printed line
void print_va(QLVOprob p, const char *format, va_list ap) {
    char line[kLineBuffer];
    zq_utils4c_vsnprintf(line, sizeof line, format, ap);
    zq_Messaging_Raise(p, kModule, 0, 0, MSG_DISPLAYCSTRING, line);
}
}  // namespace

void glob_PrintMessage(QLVOprob p, const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    print_va(p, format, ap);
    va_end(ap);
}

void glob_PrintInfo(QLVOprob p, const char *format, ...) {
    if (!p->ca.issv.ifmsg) return;
    va_list ap;
    va_start(ap, format);
    print_va(p, format, ap);
    va_end(ap);
}

void parcom_section(QLVOprob p, zq_ThreadSync01_Mutex *m, int on) {
    if (p->parcom->users <= 0 || !m) return;
    if (on)
        zq_ThreadSync01_Sglt_Mutex_Lock01(m, kModule, __LINE__);
    else
        zq_ThreadSync01_Sglt_Mutex_Unlock(m, kModule, __LINE__);
}

void glob_EndSearch(QLVOprob p) {
    auto &ic = p->ca.icom;
    GloCom &g = p->search;
    if (ic.istate <= 0 || g.phase == kSearchNone) return;
    MipParCom *pc = p->parcom;
    if (g.phase >= kSearchInitialised) {
        ic.istate = kIstateAfterSearch;
        pc->nActiveNodes = 0;
        ic.nactive = 0;
        ic.ifrpar = 0;
        ic.mipstatus = kMipStatusSearchEnded;
        ic.ifincp = 1;
        pc->nThreadProbs = 0;
        remove_detected_entities(p);
        if (!user_set(p, kIdPerturb)) p->ca.dssv.rpetrb = 0.0;
        ic.ifkeepart = 1;
        if ((ic.probstatus & kPstateRowWise) && !(ic.probstatus & kPstateRowWiseKept)) mat_build_rowwise(p);
        if (g.phase > kSearchInitialised) {
            ic.probstatus |= kPstateNoBasis;
            ic.probstatus &= ~kStateClearedAfterRoot;
            ic.ncuto = 0;
        }
        // The root snapshot gives back the bounds, statuses and basis.
        ginit_RestoreRoot(p);
        if (g.phase > kSearchInitialised) ginit_RestoreRootSolution(p);
        ic.ncut = 0;
        ic.ncbnd = 0;
        ic.norig = 0;
        if (p->a.qrtype_v)
            for (int i = 1; i <= ic.nrow; ++i) p->a.qrtype_v[i] &= kRowTypeKeep;
    }
    glob_FreeSearch(p);
    if (!(ic.probstatus & (kPstateLpPresolved | kPstateMipPresolved))) {
        ic.kscolo = ic.kscol;
        ic.nrspo = ic.kscolo - ic.nrowo - 1;
        ic.nseqo = ic.nseq;
        ic.ncspo = ic.ncspar;
        ic.nmspo = ic.nmspar;
        ic.ngsparo = ic.ngspar;
        ic.nelemx = ic.nelem + ic.nmspar;
        ic.probstatus &= ~kPstateMipSearch;
    }
    g.phase = kSearchNone;
}

int glob_InitGlobal(QLVOprob p) {
    const int32_t keep = p->ca.icom.mipstatus;
    glob_EndSearch(p);
    p->ca.icom.mipstatus = keep;
    return 0;
}

int QLVOinitglobal_internal(QLVOprob p) {
    glob_InitGlobal(p);
    return p->ms.err.errorCode;
}

int glob_UpdateBestBound(QLVOprob p, double value) {
    const double s = p->ca.dcom.objsense;
    GloCom &g = p->search;
    if (g.pCurrentNode) {
        double *bound = ginit_NodeBoundOf(g.pCurrentNode);
        if (bound && (value - *bound) * s > 0) *bound = value;
    }
    MipParCom *pc = p->parcom;
    if (p->ca.icom.topnode == 1 && (value - pc->dBestBound) * s > 0) {
        pc->dBestBound = value;
        p->ca.dcom.bestbound = value;
    }
    return 0;
}

void glob_PublishSharedResults(QLVOprob p) {
    MipParCom *pc = p->parcom;
    parcom_section(p, pc->hSection, 1);
    const double s = p->ca.dcom.objsense;
    GloCom &g = p->search;
    if ((pc->sharedCutoff - g.currentCutoff) * s < 0) g.currentCutoff = pc->sharedCutoff;
    auto &ic = p->ca.icom;
    auto &dc = p->ca.dcom;
    dc.bestbound = pc->dBestBound;
    dc.mipobjval = pc->dMipObj;
    dc.mipbestobjval = pc->dBestObj;
    ic.nmipsol = pc->nMipSols;
    ic.nnode = pc->nNodes;
    ic.dives = pc->nDives;
    if (pc->bRestartRequest) g.bRestartRequest = 1;
    parcom_section(p, pc->hSection, 0);
}

int glob_GapTargetsMet(GapTargets *t, double s, double B, double O, int nMipSols) {
    int met = 0;
    if (B * s >= t->bound * s) {
        t->bound = s > 0 ? kGapOff : -kGapOff;
        met = 1;
    }
    if (nMipSols > 0) {
        const double gap = std::fabs(O - B);
        const double rel = O != 0 ? std::fabs(gap / O) : (B != 0 ? kGapOff : 0.0);
        if (t->obj * s >= O * s) {
            t->obj = s > 0 ? -kGapOff : kGapOff;
            met = 1;
        }
        if (t->abs >= gap) {
            t->abs = kGapRelOff;
            met = 1;
        }
        if (rel <= t->rel) {
            t->rel = kGapRelOff;
            met = 1;
        }
    }
    return met;
}

// Gap notification callbacks have no fire routine yet: none is ever called.
__attribute__((weak)) int glob_FireGapNotify(QLVOprob, double *, double *, double *, double *) { return 0; }
__attribute__((weak)) int glob_HasGapNotify(QLVOprob) { return 0; }

void glob_CheckGapNotify(QLVOprob p) {
    if (!glob_HasGapNotify(p)) return;
    MipParCom *pc = p->parcom;
    QLVOprob master = pc->pMasterProb ? static_cast<QLVOprob>(pc->pMasterProb) : p;
    parcom_section(p, pc->hSection, 1);
    auto &md = master->ca.dssv;
    GapTargets t{md.rel_gapnotify_target_gap, md.abs_gapnotify_target_gap, md.abs_gapnotify_target_obj,
                 md.abs_gapnotify_target_bound};
    const int met = glob_GapTargetsMet(&t, p->ca.dcom.objsense, p->ca.dcom.bestbound, p->ca.dcom.mipbestobjval,
                                       pc->nMipSols);
    parcom_section(p, pc->hSection, 0);
    if (!met) return;
    glob_FireGapNotify(p, &t.rel, &t.abs, &t.obj, &t.bound);
    parcom_section(p, pc->hSection, 1);
    md.rel_gapnotify_target_gap = t.rel;
    md.abs_gapnotify_target_gap = t.abs;
    md.abs_gapnotify_target_obj = t.obj;
    md.abs_gapnotify_target_bound = t.bound;
    parcom_section(p, pc->hSection, 0);
}

void glob_FreeSearch(QLVOprob p) {
    GloCom &g = p->search;
    intsolstats_Release(p);
    ginit_FreeSetupArrays(p);
    MipParCom *pc = p->parcom;
    if (!g.copyMark) {
        std::free(pc->pThreadProbs);
        pc->pThreadProbs = nullptr;
        pc->nThreadProbs = pc->nThreadProbsCap = 0;
        std::free(pc->pColStep);
        pc->pColStep = nullptr;
        pc->nColStep = 0;
    }
    g.pThreadSelf = nullptr;
    g.pCurrentNode = nullptr;
}

void glob_ReleaseProblem(QLVOprob p) {
    glob_FreeSearch(p);
    ginit_ReleaseSaved(p);
    mipsol_ReleaseProblem(p);
    p->search.phase = kSearchNone;
}

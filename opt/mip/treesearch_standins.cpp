// treesearch_standins: the smallest form of the MIP-solution store that the
// tree search calls, until the store lands (weak: the real mipsol_Store
// replaces it at link time). It records the incumbent's objective, counts
// and cutoff; the solution values are not kept, so QLVOgetmipsol has none.
// Owns nothing.
#include "core/problem.h"
#include "mip/glocom.h"

__attribute__((weak)) int mipsol_Store(QLVOprob p, const double *, double obj) {
    auto &ic = p->ca.icom;
    auto &dc = p->ca.dcom;
    MipParCom &pc = p->parcom ? *p->parcom : p->ownParcom;
    const double s = dc.objsense < 0 ? -1.0 : 1.0;
    if ((obj - pc.sharedCutoff) * s >= 0) return 2;
    pc.sharedCutoff = p->search.currentCutoff = obj;
    pc.dMipObj = dc.mipobjval = obj;
    if (pc.nMipSols == 0 || (obj - pc.dBestObj) * s < 0) pc.dBestObj = dc.mipbestobjval = obj;
    ic.nmipsol = ++pc.nMipSols;
    pc.nMipSolNode = pc.nNodes;
    ic.mipstatus = 4;
    return 0;
}

// mipsol: MIP solutions of a problem (see mipsol.h).
#include "mip/mipsol.h"

#include <cstdlib>

#include "core/problem.h"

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
}

void mipsol_SubmitStartSolution(QLVOprob) {}

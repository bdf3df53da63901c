// intsolstats: integer-solution statistics (see intsolstats.h).
#include "mip/intsolstats.h"

#include <cstdlib>

#include "core/problem.h"
#include "core/runtime_assert.h"
#include "msg/messaging.h"
#include "sync/threadsync.h"

namespace {
constexpr const char *kModule = "intsolstats";

void lock(IntSolStats *s, int on) {
    if (!s->bShared || !s->hSection) return;
    if (on)
        zq_ThreadSync01_Sglt_Mutex_Lock01(s->hSection, kModule, __LINE__);
    else
        zq_ThreadSync01_Sglt_Mutex_Unlock(s->hSection, kModule, __LINE__);
}

void destroy(IntSolStats *s) {
    if (s->hSection) zq_ThreadSync01_Sglt_Mutex_Destroy(&s->hSection, kModule, __LINE__);
    std::free(s->pBetween);
    std::free(s->pAtLower);
    std::free(s->pAtUpper);
    std::free(s->pSum);
    std::free(s);
}

// Drops the reference the problem holds: the object goes with its last one.
void drop(QLVOprob p) {
    IntSolStats *s = p->search.pIntSolStats;
    if (!s) return;
    p->search.pIntSolStats = nullptr;
    lock(s, 1);
    if (s->nExtraRefs > 0) {
        --s->nExtraRefs;
        lock(s, 0);
        return;
    }
    lock(s, 0);
    destroy(s);
}
}  // namespace

int intsolstats_Create(QLVOprob p) {
    drop(p);
    auto *s = static_cast<IntSolStats *>(std::calloc(1, sizeof(IntSolStats)));
    if (!s) return -1;
    if (zq_ThreadSync01_Sglt_Mutex_Create(&s->hSection, "&pIntSolStats->hSection", kModule, __LINE__) != 0 ||
        !s->hSection) {
        std::free(s);
        return -1;
    }
    const int32_t n = p->ca.icom.nseq - p->ca.icom.kscol + 1;
    const size_t m = static_cast<size_t>(n > 0 ? n : 0) + 1;
    s->pBetween = static_cast<int32_t *>(std::calloc(m, sizeof(int32_t)));
    s->pAtLower = static_cast<int32_t *>(std::calloc(m, sizeof(int32_t)));
    s->pAtUpper = static_cast<int32_t *>(std::calloc(m, sizeof(int32_t)));
    s->pSum = static_cast<double *>(std::calloc(m, sizeof(double)));
    if (!s->pBetween || !s->pAtLower || !s->pAtUpper || !s->pSum) {
        runtime_assert_set_location(kModule, __LINE__);
        runtime_assert_warning(p, "Memory allocation failure.");
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_INSUFFICIENTMEMORY, 0);
        destroy(s);
        return -1;
    }
    s->nCols = n;
    p->search.pIntSolStats = s;
    return 0;
}

void intsolstats_Release(QLVOprob p) { drop(p); }

int intsolstats_Share(QLVOprob master, QLVOprob copy) {
    drop(copy);
    IntSolStats *s = master->search.pIntSolStats;
    if (!s) return 0;
    zq_ThreadSync01_Sglt_Mutex_Lock01(s->hSection, kModule, __LINE__);
    ++s->nExtraRefs;
    s->bShared = 1;
    zq_ThreadSync01_Sglt_Mutex_Unlock(s->hSection, kModule, __LINE__);
    copy->search.pIntSolStats = s;
    return 0;
}

void intsolstats_AddSolution(QLVOprob p, IntSolStats *s, const double *x, double tol) {
    // The root's bounds: the problem's own while the root is processed (the
    // root snapshot of node management otherwise, once it exists).
    const int32_t k0 = p->ca.icom.kscol;
    const int32_t n = s->nCols < p->ca.icom.nseq - k0 + 1 ? s->nCols : p->ca.icom.nseq - k0 + 1;
    const double *lb = p->a.dlb_v + k0 - 1, *ub = p->a.dub_v + k0 - 1;
    lock(s, 1);
    for (int32_t i = 1; i <= n; ++i) {
        s->pSum[i] += x[i];
        if (x[i] <= lb[i] + tol)
            ++s->pAtLower[i];
        else if (x[i] >= ub[i] - tol)
            ++s->pAtUpper[i];
        else
            ++s->pBetween[i];
    }
    ++s->nSolutions;
    lock(s, 0);
}

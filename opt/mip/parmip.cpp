// parmip: lock set and thread-problem table of the shared search block (see
// parmip.h).
#include "mip/parmip.h"

#include <cstdlib>
#include <cstring>

#include "core/problem.h"
#include "core/runtime_assert.h"
#include "msg/messaging.h"
#include "mip/global.h"
#include "port/thread_id.h"
#include "sync/threadsync.h"

namespace {
constexpr const char *kModule = "parmip";
constexpr int32_t kFirstTableCapacity = 8;  // capacity of the table when it first grows

// Creates the thirteen locks in order; 0, or -1 on the first failure.
int create_locks(MipParCom *pc) {
#define QLVO_LOCK_CREATE(name, counted)                                                                      \
    if ((counted ? zq_ThreadSync01_Sglt_Mutex_CreateCounted(&pc->name, "&prob->p_parcom->" #name, kModule,     \
                                                            __LINE__)                                        \
                 : zq_ThreadSync01_Sglt_Mutex_Create(&pc->name, "&prob->p_parcom->" #name, kModule, __LINE__)) \
            != 0 ||                                                                                          \
        !pc->name)                                                                                           \
        return -1;
    QLVO_PARCOM_LOCKS(QLVO_LOCK_CREATE)
#undef QLVO_LOCK_CREATE
    return 0;
}

void destroy_locks(MipParCom *pc) {
#define QLVO_LOCK_DESTROY(name, counted) \
    if (pc->name) zq_ThreadSync01_Sglt_Mutex_Destroy(&pc->name, kModule, __LINE__);
    QLVO_PARCOM_LOCKS(QLVO_LOCK_DESTROY)
#undef QLVO_LOCK_DESTROY
}

int out_of_memory(QLVOprob p) {
    runtime_assert_set_location(kModule, __LINE__);
    runtime_assert_warning(p, "Memory allocation failure.");
    zq_Messaging_Raise(p, kModule, 0, 0, MSG_INSUFFICIENTMEMORY, 0);
    return -1;
}
}  // namespace

int parmip_AcquireParcom(QLVOprob p) {
    MipParCom *pc = p->parcom;
    if (++pc->users != 1) return 0;
    if (create_locks(pc) != 0) {
        if (--pc->users == 0) destroy_locks(pc);
        return -1;
    }
    return 0;
}

void parmip_ReleaseParcom(QLVOprob p) {
    MipParCom *pc = p->parcom;
    if (pc->users <= 0) return;
    if (--pc->users > 0) return;
    destroy_locks(pc);
}

int parmip_RegisterThreadProb(QLVOprob p) {
    MipParCom *pc = p->parcom;
    const int32_t id = p->ca.icom.threadID;
    if (id < 0) return -1;
    parcom_section(p, pc->hSectionNodePool, 1);
    if (id >= pc->nThreadProbsCap) {
        int32_t cap = pc->nThreadProbsCap > 0 ? pc->nThreadProbsCap : kFirstTableCapacity;
        while (cap <= id) cap *= 2;
        auto *t = static_cast<ThreadProbEntry *>(std::realloc(pc->pThreadProbs, sizeof(ThreadProbEntry) * cap));
        if (!t) {
            parcom_section(p, pc->hSectionNodePool, 0);
            return out_of_memory(p);
        }
        std::memset(t + pc->nThreadProbsCap, 0, sizeof(ThreadProbEntry) * (cap - pc->nThreadProbsCap));
        pc->pThreadProbs = t;
        pc->nThreadProbsCap = cap;
    }
    ThreadProbEntry &e = pc->pThreadProbs[id];
    e = ThreadProbEntry{};
    e.pProb = p;
    e.iState = kThreadIdle;
    e.dBound = -kMipInfinity * p->ca.dcom.objsense;
    p->search.bSyncParity = 0;
    uint64_t tid = 0;
    zq_SyncPort_Thread_CurrentId(&tid, nullptr);
    e.uThreadId = static_cast<uint32_t>(tid);
    parcom_section(p, pc->hSectionNodePool, 0);
    return 0;
}

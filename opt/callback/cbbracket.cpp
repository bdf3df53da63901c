// cbbracket: enter and leave of callback calls (see cbbracket.h).
#include "callback/cbbracket.h"

#include "core/problem.h"
#include "msg/messaging.h"
#include "prob/probmatrix.h"
#include "sync/threadsync.h"

namespace {
constexpr const char *kLockSite = "callback";       // lock site reported to the synchronisation layer
constexpr const char *kGenericLockSite = "cb_manager";
constexpr int kSerialised = 1;                      // CbKindDescriptor::serialised of serialised kinds
constexpr int32_t kStateColumnsValid = 0x20;        // PRESOLVESTATE: column-wise matrix valid
constexpr int32_t kStateKeptRowCopy = 0x80000;      // PRESOLVESTATE: row-wise copy built as a kept copy
constexpr int kLockNone = 0, kLockOwn = 1, kLockShared = 2;

QLVOobjectheader *header_of(void *object) { return static_cast<QLVOobjectheader *>(object); }
bool is_problem(void *object) { return object && header_of(object)->msg.kind == kObjProblem; }
// The parallel-work record of a problem while parallel work uses it, else null.
MipParCom *active_parcom(QLVOprob p) {
    MipParCom *pc = p->parcom;
    return pc && __atomic_load_n(&pc->users, __ATOMIC_ACQUIRE) > 0 ? pc : nullptr;
}
}  // namespace

void callback_enter(void *object, const CbKindDescriptor *kind, int contextFlags, CallbackBracketState *state) {
    state->lockTaken = kLockNone;
    state->savedContext = 0;
    const bool serialised = kind->serialised == kSerialised;
    const bool prob = is_problem(object);
    if (serialised) {
        if (prob) {
            QLVOprob p = static_cast<QLVOprob>(object);
            MipParCom *pc = active_parcom(p);
            if (pc && p->ca.issv.ifcbmutex && pc->hSectionCallBack) {
                zq_ThreadSync01_Sglt_Mutex_Lock01(pc->hSectionCallBack, kLockSite, __LINE__);
                state->lockTaken = kLockShared;
            } else if (pc && header_of(object)->hSectionCallBack) {
                zq_ThreadSync01_Sglt_Mutex_Lock01(header_of(object)->hSectionCallBack, kLockSite, __LINE__);
                state->lockTaken = kLockOwn;
            }
        } else if (object && header_of(object)->hSectionCallBack) {
            zq_ThreadSync01_Sglt_Mutex_Lock01(header_of(object)->hSectionCallBack, kLockSite, __LINE__);
            state->lockTaken = kLockOwn;
        }
    }
    if (!prob) return;
    QLVOprob p = static_cast<QLVOprob>(object);
    ParamBlock_icom &c = p->ca.icom;
    if (++c.iCallbackRecDepth == 1) {
        c.ifkeepartsav = c.ifkeepart ? 1 : ((c.probstatus & kStateKeptRowCopy) ? -1 : 0);
        c.ifkeepart = 1;
    }
    if (serialised) {
        state->savedContext = c.function_context;
        c.function_context |= contextFlags;
    }
}

void callback_leave(void *object, const CbKindDescriptor *kind, const CallbackBracketState *state) {
    if (is_problem(object)) {
        QLVOprob p = static_cast<QLVOprob>(object);
        ParamBlock_icom &c = p->ca.icom;
        if (kind->serialised == kSerialised) c.function_context = state->savedContext;
        if (--c.iCallbackRecDepth == 0) {
            c.ifkeepart = c.ifkeepartsav > 0 ? 1 : 0;
            if (c.ifkeepartsav == 0 && (c.probstatus & kStateKeptRowCopy) && (c.probstatus & kStateColumnsValid))
                (void)zq_rowwis(p);
        }
    }
    if (state->lockTaken == kLockOwn) {
        zq_ThreadSync01_Sglt_Mutex_Unlock(header_of(object)->hSectionCallBack, kLockSite, __LINE__);
    } else if (state->lockTaken == kLockShared) {
        QLVOprob p = static_cast<QLVOprob>(object);
        if (p->parcom && p->parcom->hSectionCallBack)
            zq_ThreadSync01_Sglt_Mutex_Unlock(p->parcom->hSectionCallBack, kLockSite, __LINE__);
    }
}

void cb_generic_begin(void *prob, const char *) {
    QLVOprob p = static_cast<QLVOprob>(prob);
    if (p->parcom && p->parcom->hSectionCallBack)
        zq_ThreadSync01_Sglt_Mutex_Lock01(p->parcom->hSectionCallBack, kGenericLockSite, __LINE__);
}

void cb_generic_end(void *prob, const char *) {
    QLVOprob p = static_cast<QLVOprob>(prob);
    if (p->parcom && p->parcom->hSectionCallBack)
        zq_ThreadSync01_Sglt_Mutex_Unlock(p->parcom->hSectionCallBack, kGenericLockSite, __LINE__);
}

int QLVOgetlasterror_internal(QLVOprob prob, char *errmsg) {
    if (prob && errmsg) zq_Messaging_GetProblemErrorText(&prob->ms, errmsg);
    return 0;
}

int QLVOgetpointervalue_internal(void *pointer, void **value) {
    if (value) *value = pointer;
    return 0;
}

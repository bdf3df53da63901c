// createnv: the implementations behind the exported problem-object entries
// that need more than the core's own routine: copy (refusing a problem copied
// onto itself), last error text, log file, message status, defaults, the
// profiler sections, the master problem, the log-file handler and the
// retired QLVOoptprob. The generated entry frame
// (opt/api/interface.def) has checked the handles; these check the other
// arguments. Owns nothing.
#include <cstdint>

#include "core/problem.h"
#include "msg/messaging.h"
#include "msg/wrtty.h"
#include "qlvo.h"

namespace {
// Result of a refused argument (NULL output, a problem copied onto itself).
constexpr int kCodeBadArgument = 32;
// Result of the retired QLVOoptprob.
constexpr int kOptprobRetired = 64;
}  // namespace

int zq_api_copyprob(QLVOprob dest, QLVOprob src, const char *name) {
    if (!dest || !src) return kCodeBadArgument;  // refused by the frame before (787)
    if (dest == src) {
        zq_Messaging_RaiseRefusal(dest, "createnv", 0, 0, MSG_GENERICERRORMSG,
                                  "QLVOcopyprob: the source and the destination are the same problem");
        return kCodeBadArgument;
    }
    return QLVOcopyprob_internal(dest, src, name);
}

int zq_api_getlasterror(QLVOprob prob, char *text) {
    if (!prob) return kCodeBadArgument;
    if (!text) {
        zq_Messaging_RaiseRefusal(prob, "createnv", 0, 0, MSG_NULLOBJECT, "text buffer", "errmsg", "QLVOgetlasterror");
        return kCodeBadArgument;
    }
    zq_Messaging_GetProblemErrorText(&prob->ms, text);
    return 0;
}

int zq_api_setlogfile(QLVOprob prob, const char *filename) {
    if (!prob) return kCodeBadArgument;
    return QLVOsetlogfile_impl(&prob->ms, filename);
}

int zq_api_setmessagestatus(QLVOprob prob, int errcode, int enabled) {
    return QLVOsetmessagestatus_internal(prob ? &prob->ms : nullptr, errcode, enabled);
}

int zq_api_getmessagestatus(QLVOprob prob, int errcode, int *enabled) {
    if (!enabled) return kCodeBadArgument;
    return QLVOgetmessagestatus_internal(prob ? &prob->ms : nullptr, errcode, enabled);
}

int zq_api_setdefaults(QLVOprob prob) { return prob ? QLVOsetdefaults_prob(prob) : kCodeBadArgument; }

int zq_api_profilein(QLVOprob prob, const char *) { return prob ? prob->ms.err.errorCode : kCodeBadArgument; }

int zq_api_profileout(QLVOprob prob, const char *) { return prob ? prob->ms.err.errorCode : kCodeBadArgument; }

int zq_api_getprobmaster(QLVOprob prob, QLVOprob *master) {
    if (master) {
        QLVOprob m = prob ? static_cast<QLVOprob>(prob->search.master) : nullptr;
        *master = m == prob ? nullptr : m;
    }
    return 0;
}


// The log-file message handler as an export (no frame): applications register
// it as a message handler with a log file's name as its user context.
int zq_api_logfilehandler(void *obj, void *context, void *thread, const char *text, int type, int number) {
    return zq_Messaging_LogFileHandler(obj, context, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(thread)), text,
                                       type, number);
}

// A retired entry point: does nothing.
int zq_api_optprob() { return kOptprobRetired; }

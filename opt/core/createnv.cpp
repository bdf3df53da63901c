// createnv: the exported entry points of the problem object: creation,
// destruction, unload, copy, name, last error, interrupts, defaults and the
// profiler sections. Each refuses work before QLVOinit (entry guard, 255),
// checks its arguments and calls the implementation. Owns nothing.
#include <cstring>

#include "core/ge_manager.h"
#include "core/problem.h"
#include "core/runtime_assert.h"
#include "core/standins.h"
#include "msg/messaging.h"
#include "params/ca_manager.h"
#include "msg/wrtty.h"
#include "qlvo.h"

namespace {
constexpr int kCodeBadArgument = 32;

bool is_problem(QLVOprob p) { return p && p->header.msg.kind == kObjProblem; }
}  // namespace

extern "C" {
QLVO_API int QLVOcreateprob(QLVOprob *prob) {
    if (int g = kern_api_guard(nullptr)) return g;
    if (!prob) return kCodeBadArgument;
    return QLVOcreateprob_internal(prob);
}

QLVO_API int QLVOdestroyprob(QLVOprob prob) {
    if (int g = kern_api_guard_init_only(prob)) return g;
    if (!is_problem(prob)) return kCodeBadArgument;
    return QLVOdestroyprob_internal(prob);
}

QLVO_API int QLVOunloadprob(QLVOprob prob) {
    if (int g = kern_api_guard(prob)) return g;
    if (!is_problem(prob)) return kCodeBadArgument;
    return QLVOunloadprob_internal(prob);
}

QLVO_API int QLVOcopyprob(QLVOprob dest, QLVOprob src, const char *name) {
    if (int g = kern_api_guard(dest)) return g;
    if (!is_problem(dest) || !is_problem(src) || dest == src) return kCodeBadArgument;
    return QLVOcopyprob_internal(dest, src, name);
}

QLVO_API int QLVOcopycontrols(QLVOprob dest, QLVOprob src) {
    if (int g = kern_api_guard(dest)) return g;
    if (!is_problem(dest) || !is_problem(src)) return kCodeBadArgument;
    return QLVOcopycontrols_internal2(dest, src);
}

QLVO_API int QLVOsetprobname(QLVOprob prob, const char *name) {
    if (int g = kern_api_guard(prob)) return g;
    if (!is_problem(prob)) return kCodeBadArgument;
    return QLVOsetprobname_internal(prob, name);
}

QLVO_API int QLVOgetprobname(QLVOprob prob, char *name) {
    if (int g = kern_api_guard(prob)) return g;
    if (!is_problem(prob)) return kCodeBadArgument;
    return QLVOgetprobname_internal(prob, name);
}

QLVO_API int QLVOgetlasterror(QLVOprob prob, char *text) {
    if (int g = kern_api_guard(prob)) return g;
    if (!is_problem(prob) || !text) return kCodeBadArgument;
    zq_Messaging_GetProblemErrorText(&prob->ms, text);
    return 0;
}

// Typed access to controls and attributes by public id; the typed checks and
// conversions are the parameter manager's.
#define QLVO_PARAM_ACCESS(name, type)                              \
    QLVO_API int name(QLVOprob prob, int id, type value) {         \
        if (int g = kern_api_guard(prob)) return g;               \
        if (!is_problem(prob)) return kCodeBadArgument;           \
        return name##_internal(&prob->ca, id, value);             \
    }
QLVO_PARAM_ACCESS(QLVOgetintattrib, int *)
QLVO_PARAM_ACCESS(QLVOgetdblattrib, double *)
QLVO_PARAM_ACCESS(QLVOgetintcontrol, int *)
QLVO_PARAM_ACCESS(QLVOsetintcontrol, int)
QLVO_PARAM_ACCESS(QLVOgetdblcontrol, double *)
QLVO_PARAM_ACCESS(QLVOsetdblcontrol, double)
#undef QLVO_PARAM_ACCESS

QLVO_API int QLVOsetlogfile(QLVOprob prob, const char *filename) {
    if (int g = kern_api_guard(prob)) return g;
    if (!is_problem(prob)) return kCodeBadArgument;
    return QLVOsetlogfile_impl(&prob->ms, filename);
}

QLVO_API int QLVOsetmessagestatus(QLVOprob prob, int errcode, int enabled) {
    if (int g = kern_api_guard(prob)) return g;
    if (prob && !is_problem(prob)) return kCodeBadArgument;
    return QLVOsetmessagestatus_internal(prob ? &prob->ms : nullptr, errcode, enabled);
}

QLVO_API int QLVOgetmessagestatus(QLVOprob prob, int errcode, int *enabled) {
    if (int g = kern_api_guard(prob)) return g;
    if ((prob && !is_problem(prob)) || !enabled) return kCodeBadArgument;
    return QLVOgetmessagestatus_internal(prob ? &prob->ms : nullptr, errcode, enabled);
}

QLVO_API int QLVOinterrupt(QLVOprob prob, int reason) {
    if (int g = kern_api_guard(prob)) return g;
    return QLVOinterrupt_internal(prob, reason);
}

QLVO_API int QLVOinterrupt_from_console(QLVOprob prob, int reason) { return QLVOinterrupt_internal(prob, reason); }

QLVO_API int QLVOsetdefaults(QLVOprob prob) {
    if (int g = kern_api_guard(prob)) return g;
    if (!is_problem(prob)) return kCodeBadArgument;
    return QLVOsetdefaults_prob(prob);
}

QLVO_API int QLVOprofilein(QLVOprob prob, const char *) {
    if (int g = kern_api_guard(prob)) return g;
    if (!is_problem(prob)) return kCodeBadArgument;
    return prob->ms.err.errorCode;
}

QLVO_API int QLVOprofileout(QLVOprob prob, const char *) {
    if (int g = kern_api_guard(prob)) return g;
    if (!is_problem(prob)) return kCodeBadArgument;
    return prob->ms.err.errorCode;
}

QLVO_API int QLVOgetprobmaster(QLVOprob prob, QLVOprob *master) {
    if (int g = kern_api_guard(prob)) return g;
    if (master) {
        QLVOprob m = prob ? static_cast<QLVOprob>(prob->search.master) : nullptr;
        *master = m == prob ? nullptr : m;
    }
    return 0;
}
}

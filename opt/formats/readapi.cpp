// readapi: exported entry point of problem-file reading. Refuses work before
// QLVOinit (entry guard), checks that it was handed a problem and calls the
// implementation (readprob.cpp), which checks every further argument.
// Owns nothing.
#include "core/problem.h"
#include "core/runtime_assert.h"
#include "formats/readprob.h"
#include "qlvo.h"

namespace {
constexpr int kCodeBadArgument = 32;

bool is_problem(QLVOprob p) { return p && p->header.msg.kind == kObjProblem; }
}  // namespace

extern "C" {
QLVO_API int QLVOreadprob(QLVOprob prob, const char *filename, const char *flags) {
    if (int g = kern_api_guard(prob)) return g;
    if (!is_problem(prob)) return kCodeBadArgument;
    return QLVOreadprob_internal(prob, filename, flags);
}
}

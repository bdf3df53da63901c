// namesapi: the exported entry points of names: the names of a problem's rows,
// columns and sets (QLVOaddnames, QLVOgetnames, QLVOgetnamelist,
// QLVOgetindex, ...) and the name-list object (QLVOgetnamelistobject,
// QLVO_nml_*). Each refuses work before QLVOinit (entry guard, 255), checks
// its object arguments (32 for a handle that is not a live object of the
// kind) and calls the implementation. Owns nothing.
#include "core/problem.h"
#include "core/runtime_assert.h"
#include "prob/namelist.h"
#include "prob/names_problem.h"
#include "qlvo.h"

namespace {
constexpr int kCodeBadArgument = 32;  // a missing or dead object handle

bool is_problem(QLVOprob p) { return p && p->header.msg.kind == kObjProblem; }
bool is_list(QLVOnamelist l) { return l && l->header.msg.kind == kObjNameList && l->ops; }
}  // namespace

extern "C" {
QLVO_API int QLVOaddnames(QLVOprob prob, int type, const char *names, int first, int last) {
    if (int g = kern_api_guard(prob)) return g;
    if (!is_problem(prob) || !names) return kCodeBadArgument;
    return QLVOaddnames_internal(prob, type, names, first, last);
}

QLVO_API int QLVOaddsetnames(QLVOprob prob, const char *names, int first, int last) {
    if (int g = kern_api_guard(prob)) return g;
    if (!is_problem(prob) || !names) return kCodeBadArgument;
    return QLVOaddsetnames_internal(prob, names, first, last);
}

QLVO_API int QLVOgetnames(QLVOprob prob, int type, char *buffer, int first, int last) {
    if (int g = kern_api_guard(prob)) return g;
    if (!is_problem(prob)) return kCodeBadArgument;
    return QLVOgetnames_internal(prob, type, buffer, first, last);
}

QLVO_API int QLVOgetnamelist(QLVOprob prob, int type, char *buffer, int length, int *needed, int first, int last) {
    if (int g = kern_api_guard(prob)) return g;
    if (!is_problem(prob)) return kCodeBadArgument;
    return QLVOgetnamelist_internal(prob, type, buffer, length, needed, first, last);
}

QLVO_API int QLVOgetnamepointer(QLVOprob prob, int type, const char **name, int index) {
    if (int g = kern_api_guard(prob)) return g;
    if (!is_problem(prob)) return kCodeBadArgument;
    return QLVOgetnamepointer_internal(prob, type, name, index);
}

QLVO_API int QLVOresetnames(QLVOprob prob, int type) {
    if (int g = kern_api_guard(prob)) return g;
    if (!is_problem(prob)) return kCodeBadArgument;
    return QLVOresetnames_internal(prob, type);
}

QLVO_API int QLVOgetindex(QLVOprob prob, int type, const char *name, int *index) {
    if (int g = kern_api_guard(prob)) return g;
    if (!is_problem(prob) || !index) return kCodeBadArgument;
    return QLVOgetindex_internal(prob, type, name, index);
}

QLVO_API int QLVOgetnamelistobject(QLVOprob prob, int type, QLVOnamelist *list) {
    if (int g = kern_api_guard(prob)) return g;
    if (!is_problem(prob)) return kCodeBadArgument;
    return QLVOgetnamelistobject_internal(prob, type, list);
}

QLVO_API int QLVO_nml_create(QLVOnamelist *list) {
    if (int g = kern_api_guard(nullptr)) return g;
    if (!list) return kCodeBadArgument;
    return QLVO_nml_create_internal(list);
}

QLVO_API int QLVO_nml_destroy(QLVOnamelist list) {
    if (int g = kern_api_guard(list)) return g;
    if (!is_list(list)) return kCodeBadArgument;
    return QLVO_nml_destroy_internal(list);
}

QLVO_API int QLVO_nml_getnamecount(QLVOnamelist list, int *count) {
    if (int g = kern_api_guard(list)) return g;
    if (!is_list(list)) return kCodeBadArgument;
    return QLVO_nml_getnamecount_internal(list, count);
}

QLVO_API int QLVO_nml_getmaxnamelen(QLVOnamelist list, int *length) {
    if (int g = kern_api_guard(list)) return g;
    if (!is_list(list)) return kCodeBadArgument;
    return QLVO_nml_getmaxnamelen_internal(list, length);
}

QLVO_API int QLVO_nml_getnames(QLVOnamelist list, int padlen, char *buf, int buflen, int *needed, int first,
                               int last) {
    if (int g = kern_api_guard(list)) return g;
    if (!is_list(list)) return kCodeBadArgument;
    return QLVO_nml_getnames_internal(list, padlen, buf, buflen, needed, first, last);
}

QLVO_API int QLVO_nml_addnames(QLVOnamelist list, const char *buf, int first, int last) {
    if (int g = kern_api_guard(list)) return g;
    if (!is_list(list) || !buf) return kCodeBadArgument;
    return QLVO_nml_addnames_internal(list, buf, first, last);
}

QLVO_API int QLVO_nml_removenames(QLVOnamelist list, int first, int last) {
    if (int g = kern_api_guard(list)) return g;
    if (!is_list(list)) return kCodeBadArgument;
    return QLVO_nml_removenames_internal(list, first, last);
}

QLVO_API int QLVO_nml_findname(QLVOnamelist list, const char *name, int *index) {
    if (int g = kern_api_guard(list)) return g;
    if (!is_list(list) || !name || !index) return kCodeBadArgument;
    return QLVO_nml_findname_internal(list, name, index);
}

QLVO_API int QLVO_nml_copynames(QLVOnamelist dst, QLVOnamelist src) {
    if (int g = kern_api_guard(dst)) return g;
    if (!is_list(dst) || !is_list(src)) return kCodeBadArgument;
    return QLVO_nml_copynames_internal(dst, src);
}

QLVO_API int QLVO_nml_getlasterror(QLVOnamelist list, int *code, char *text, int size, int *length) {
    if (int g = kern_api_guard(list)) return g;
    if (!is_list(list)) return kCodeBadArgument;
    return QLVO_nml_getlasterror_internal(list, code, text, size, length);
}
}

// namelist: the name-list object QLVOnamelist.
//
// A stand-alone list owns a names manager (owner: the list, so no problem lock)
// and can be read and changed; a problem view reads its problem's names through
// the problem's own name functions and refuses changes (971). Both kinds sit
// behind one table of seven operations; the QLVO_nml_*_internal functions do
// the range checks and call the table. Indices of a list count from 0; a view
// converts to and from its problem's CSTYLE.
// Entry points: see namelist.h. Callers: the generated name-list entries, the problem (views), the
// object manager (lists left over at the global release).
// Owns: stand-alone records and their managers and messaging units; the views
// block of a problem (NameListViews) until the problem is freed.
#include "prob/namelist.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/problem.h"
#include "core/runtime_assert.h"
#include "msg/messaging.h"
#include "msg/messagingtools.h"
#include "prob/names_manager.h"
#include "prob/names_problem.h"

struct NameListOps {
    int (*destroy)(QLVOnamelist l);
    int (*getnamecount)(QLVOnamelist l, int *count);
    int (*getmaxnamelen)(QLVOnamelist l, int *length);
    int (*getnames)(QLVOnamelist l, int padlen, char *buf, int buflen, int *needed, int first, int last);
    int (*findname)(QLVOnamelist l, const char *name, int *index);
    int (*addnames)(QLVOnamelist l, const char *buf, int first, int last);
    int (*removenames)(QLVOnamelist l, int first, int last);
};

namespace {
constexpr const char *kSource = "namelist.c";
constexpr int kRefused = 1;          // result of a refused call
constexpr int kNoMemory = 4;         // result when memory ran short
constexpr int kManagerFailure = 16;  // unexpected names-manager failure
constexpr int kCopyChunk = 256;      // names moved per step of a copy (halved when memory is short)
constexpr int kNameUnit = 8;         // NAMELENGTH counts units of this many characters
constexpr int kPresolvedBits = 0x6;  // PRESOLVESTATE bits of a presolved problem

#define NML_RAISE(list, ...) zq_Messaging_RaiseNameList((list), kSource, __LINE__, 0, __VA_ARGS__)

int setup_header(QLVOnamelist l, int registered) {
    zq_ObjectHeader_Setup(&l->header, kObjNameList, registered);
    MsgObjectHeader *global = zq_Messaging_GlobalObject();
    return Mu_StateUpdate(&l->header.msg.unit.node, global ? global->unit.node : nullptr, nullptr, kSource, __LINE__);
}

void release_header(QLVOnamelist l) {
    zq_Messaging_FreeUnit(l, 0, &l->header.msg.unit);
    zq_ObjectHeader_Release(&l->header);
}

// Names-manager code to message and result.
int report_code(QLVOnamelist l, int rc) {
    switch (rc) {
        case NAMES_OK: return 0;
        case NAMES_ERR_MEMORY: NML_RAISE(l, MSG_NML_OUT_OF_MEMORY); break;
        case NAMES_ERR_TOO_LONG: NML_RAISE(l, MSG_NML_NAME_TOO_LONG, NAMES_MAX_LENGTH); break;
        case NAMES_ERR_BUFFER: NML_RAISE(l, MSG_NML_INSUFFICIENT_NAME_BUFFER); break;
        case NAMES_ERR_NO_NAMES: NML_RAISE(l, MSG_NML_EMPTY); break;
        default:
            runtime_assert_set_location(kSource, __LINE__);
            runtime_assert_warning(l, "Unknown NamesManager error code %d", rc);
    }
    return kNoMemory;
}

// ---- stand-alone lists ---------------------------------------------------------------

int list_destroy(QLVOnamelist l) {
    release_header(l);
    NamesManager_Free(l->names);
    std::free(l);
    return 0;
}
int list_count(QLVOnamelist l, int *count) {
    *count = NamesManager_GetCount(l->names);
    return 0;
}
int list_maxlen(QLVOnamelist l, int *length) {
    *length = static_cast<int>(NamesManager_GetLongestNameLength(l->names));
    return 0;
}
int list_getnames(QLVOnamelist l, int padlen, char *buf, int buflen, int *needed, int first, int last) {
    const int pad = padlen > 0 ? 1 : 0;
    uint64_t need = 0;
    const int rc = NamesManager_GetNames(l->names, first, last, 0, pad, pad, pad ? padlen : 0,
                                         buflen > 0 ? buf : nullptr, static_cast<uint64_t>(std::max(buflen, 0)), &need);
    if (needed) *needed = static_cast<int>(std::min<uint64_t>(need, INT32_MAX));
    if (rc == 0 || buflen == 0) return 0;
    if (rc == NAMES_ERR_BUFFER) {
        NML_RAISE(l, MSG_ARRAYSIZE_ERROR, "buf", "QLVO_nml_getnames", static_cast<int64_t>(need),
                  static_cast<int64_t>(buflen));
        return kRefused;
    }
    NML_RAISE(l, MSG_NML_NAMESMANAGER_ERROR);
    return kManagerFailure;
}
int list_findname(QLVOnamelist l, const char *name, int *index) {
    *index = NamesManager_FindNameStr(l->names, name, 0);
    return 0;
}
int list_addnames(QLVOnamelist l, const char *buf, int first, int last) {
    int found = 0, a = 0, b = 0;
    int rc = NamesManager_CheckDuplicateNames(l->names, first, last, 0, buf, &found, &a, &b);
    if (rc) return report_code(l, rc);
    if (found) {
        NML_RAISE(l, MSG_NML_DUPLICATE_NAMES, a, b);
        return kRefused;
    }
    return report_code(l, NamesManager_AddNames(l->names, first, last, 0, buf));
}
int list_removenames(QLVOnamelist l, int first, int last) {
    return report_code(l, NamesManager_RemoveNames(l->names, first, last, 0));
}

const NameListOps kListOps = {list_destroy,  list_count,    list_maxlen,     list_getnames,
                              list_findname, list_addnames, list_removenames};

// ---- problem views ---------------------------------------------------------------------

int view_destroy(QLVOnamelist l) {
    // The view stays; only the exclusive reference the destroy entry left on it goes.
    ObjectRef inspect{};
    zq_ObjectHeader_Enter(&l->header, &inspect);
    for (ObjectRef *r = l->header.refs; r; r = r->next) {
        if (r == &inspect || r->ownerThread != inspect.ownerThread) continue;
        if (r->kind == kRefCallback) break;
        if (r->kind == kRefExclusive) {
            ObjectRef **link = &l->header.refs;
            while (*link && *link != r) link = &(*link)->next;
            if (*link) *link = r->next;
            break;
        }
    }
    zq_ObjectHeader_Leave(&inspect);
    return 0;
}
int view_count(QLVOnamelist l, int *count) {
    const auto &c = l->owner->ca.icom;
    const bool presolved = (c.probstatus & kPresolvedBits) != 0;
    switch (l->kind) {
        case kNamesRows: *count = presolved ? c.nrowo : c.nrow; return 0;
        case kNamesCols: *count = presolved ? c.nseqo - c.kscolo + 1 : c.nseq - c.kscol + 1; return 0;
        case kNamesSets: *count = c.nsets; return 0;
        default:
            runtime_assert_set_location(kSource, __LINE__);
            runtime_assert_error(l, "Invalid zq_namelist_QLVOprob type %d", l->kind);
            return kManagerFailure;
    }
}
int view_maxlen(QLVOnamelist l, int *length) {
    *length = kNameUnit * prob_namelength_attr(l->owner);
    return 0;
}
int view_getnames(QLVOnamelist l, int padlen, char *buf, int buflen, int *needed, int first, int last) {
    QLVOprob p = l->owner;
    const int shift = p->ca.issv.cstyle == 0 ? 1 : 0;
    first += shift, last += shift;
    if (padlen <= 0) {
        int need = 0;
        const int rc = QLVOgetnamelist_internal(p, l->kind, buf, buflen, &need, first, last);
        if (needed) *needed = need;
        if (rc) {
            if (need > buflen && buf)
                NML_RAISE(l, MSG_ARRAYSIZE_ERROR, "buf", "QLVO_nml_getnames", static_cast<int64_t>(need),
                          static_cast<int64_t>(buflen));
            else
                NML_RAISE(l, MSG_NML_NAMESMANAGER_ERROR);
        }
        return rc;
    }
    const int64_t need = static_cast<int64_t>(last - first + 1) * padlen;
    if (needed) *needed = static_cast<int>(std::min<int64_t>(need, INT32_MAX));
    if (!buf) return 0;
    if (buflen < need) {
        NML_RAISE(l, MSG_ARRAYSIZE_ERROR, "buf", "QLVO_nml_getnames", need, static_cast<int64_t>(buflen));
        return kRefused;
    }
    const int size = kNameUnit * prob_namelength_attr(p) + 1;
    char *one = static_cast<char *>(std::malloc(static_cast<size_t>(size)));
    if (!one) {
        zq_Messaging_RaiseGlobal(kSource, __LINE__, 0, MSG_GE_OUT_OF_MEMORY);
        NML_RAISE(l, MSG_NML_NAMESMANAGER_ERROR);
        return kNoMemory;
    }
    for (int k = first; k <= last; ++k) {
        int got = 0;
        if (int rc = QLVOgetnamelist_internal(p, l->kind, one, size, &got, k, k)) {
            std::free(one);
            NML_RAISE(l, MSG_NML_NAMESMANAGER_ERROR);
            return rc;
        }
        char *slot = buf + static_cast<int64_t>(k - first) * padlen;
        const size_t L = std::min(std::strlen(one), static_cast<size_t>(padlen - 1));
        std::memcpy(slot, one, L);
        std::memset(slot + L, ' ', static_cast<size_t>(padlen - 1) - L);
        slot[padlen - 1] = '\0';
    }
    std::free(one);
    return 0;
}
int view_findname(QLVOnamelist l, const char *name, int *index) {
    QLVOprob p = l->owner;
    if (prob_find_name_index(p, l->kind, name, index, 1, 1) != 0) *index = -1;
    if (p->ca.issv.cstyle == 0 && *index != -1) --*index;
    return 0;
}
int view_refuse(QLVOnamelist l) {
    NML_RAISE(l, MSG_NML_PROB_READONLY);
    return kRefused;
}
int view_addnames(QLVOnamelist l, const char *, int, int) { return view_refuse(l); }
int view_removenames(QLVOnamelist l, int, int) { return view_refuse(l); }

const NameListOps kViewOps = {view_destroy,  view_count,    view_maxlen,     view_getnames,
                              view_findname, view_addnames, view_removenames};

// ---- range checks ------------------------------------------------------------------------

// A non-empty list and first..last inside it: 0, or the refusal after its message.
int check_existing_range(QLVOnamelist l, int first, int last) {
    int count = 0;
    if (int rc = l->ops->getnamecount(l, &count)) return rc;
    if (count == 0) {
        NML_RAISE(l, MSG_NML_EMPTY);
        return kRefused;
    }
    if (first < 0 || first > count - 1) {
        NML_RAISE(l, MSG_ARG_OUT_OF_RANGE, "firstIndex", 0, count - 1, first);
        return kRefused;
    }
    if (last < first || last > count - 1) {
        NML_RAISE(l, MSG_ARG_OUT_OF_RANGE, "lastIndex", first, count - 1, last);
        return kRefused;
    }
    return 0;
}
int check_getnames(QLVOnamelist l, const char *buf, int buflen, int first, int last) {
    if (int rc = check_existing_range(l, first, last)) return rc;
    if (!buf && buflen > 0) {
        NML_RAISE(l, MSG_ARRAYSIZE_ERROR, "buf", "QLVO_nml_getnames", static_cast<int64_t>(buflen), int64_t{0});
        return kRefused;
    }
    return 0;
}
int check_addnames(QLVOnamelist l, int first, int last) {
    int count = 0;
    if (int rc = l->ops->getnamecount(l, &count)) return rc;
    if (first < 0 || first > count) {
        NML_RAISE(l, MSG_ARG_OUT_OF_RANGE, "firstIndex", 0, count, first);
        return kRefused;
    }
    if (last < first) {
        NML_RAISE(l, MSG_ARG_TOO_SMALL, "lastIndex", first, last);
        return kRefused;
    }
    return 0;
}
int check_removenames(QLVOnamelist l, int first, int last) { return check_existing_range(l, first, last); }
}  // namespace

// ---- implementations of the exported functions ---------------------------------------

int QLVO_nml_create_internal(QLVOnamelist *out) {
    *out = nullptr;
    auto *l = static_cast<QLVOnamelist>(std::calloc(1, sizeof(qlvo_namelist_s)));
    if (!l || setup_header(l, 1) != 0 || !(l->names = NamesManager_Create(nullptr, nullptr))) {
        if (l) {
            if (l->header.typeName) release_header(l);
            std::free(l);
        }
        zq_Messaging_RaiseGlobal(kSource, __LINE__, 0, MSG_GE_OUT_OF_MEMORY);
        return kNoMemory;
    }
    // The manager belongs to the list: it takes no problem lock.
    l->ops = &kListOps;
    *out = l;
    return 0;
}

int QLVO_nml_destroy_internal(QLVOnamelist l) { return l->ops->destroy(l); }

int QLVO_nml_getnamecount_internal(QLVOnamelist l, int *count) { return count ? l->ops->getnamecount(l, count) : 0; }

int QLVO_nml_getmaxnamelen_internal(QLVOnamelist l, int *length) {
    return length ? l->ops->getmaxnamelen(l, length) : 0;
}

int QLVO_nml_getnames_internal(QLVOnamelist l, int padlen, char *buf, int buflen, int *needed, int first, int last) {
    if (int rc = check_getnames(l, buf, buflen, first, last)) return rc;
    return l->ops->getnames(l, padlen, buf, buflen, needed, first, last);
}

int QLVO_nml_addnames_internal(QLVOnamelist l, const char *buf, int first, int last) {
    if (int rc = check_addnames(l, first, last)) return rc;
    return l->ops->addnames(l, buf, first, last);
}

int QLVO_nml_removenames_internal(QLVOnamelist l, int first, int last) {
    if (int rc = check_removenames(l, first, last)) return rc;
    return l->ops->removenames(l, first, last);
}

int QLVO_nml_findname_internal(QLVOnamelist l, const char *name, int *index) {
    return l->ops->findname(l, name, index);
}

int QLVO_nml_copynames_internal(QLVOnamelist dst, QLVOnamelist src) {
    int count = 0, longest = 0, held = 0, rc;
    if ((rc = src->ops->getnamecount(src, &count)) || (rc = src->ops->getmaxnamelen(src, &longest)) ||
        (rc = dst->ops->getnamecount(dst, &held)))
        return rc;
    if (held > 0 && QLVO_nml_removenames_internal(dst, 0, held - 1) != 0) return kRefused;
    if (count == 0) return 0;
    int chunk = kCopyChunk;
    const size_t slot = static_cast<size_t>(longest) + 1;
    char *buffer = nullptr;
    for (; chunk >= 1 && !(buffer = static_cast<char *>(std::malloc(slot * static_cast<size_t>(chunk)))); chunk /= 2) {
    }
    if (!buffer) {
        NML_RAISE(dst, MSG_NML_OUT_OF_MEMORY);
        return kNoMemory;
    }
    const int size = static_cast<int>(slot * static_cast<size_t>(chunk));
    for (int first = 0; first < count; first += chunk) {
        const int last = std::min(first + chunk - 1, count - 1);
        if ((rc = QLVO_nml_getnames_internal(src, 0, buffer, size, nullptr, first, last)) != 0) {
            NML_RAISE(dst, MSG_NML_OUT_OF_MEMORY);
            break;
        }
        if ((rc = QLVO_nml_addnames_internal(dst, buffer, first, last)) != 0) break;
    }
    std::free(buffer);
    return rc;
}

int QLVO_nml_getlasterror_internal(QLVOnamelist l, int *code, char *text, int size, int *length) {
    int64_t n = size;
    int number = 0;
    zq_Messaging_GetLastError(&l->header.msg.unit, text, &n, &number);
    if (code) *code = number;
    if (length) *length = static_cast<int>(text ? size : n);
    return 0;
}

int nml_init_problem_view(QLVOnamelist view, QLVOprob p, int kind) {
    std::memset(view, 0, sizeof *view);
    view->ops = &kViewOps;
    view->owner = p;
    view->kind = kind;
    if (setup_header(view, 0) != 0) {
        release_header(view);
        zq_Messaging_RaiseGlobal(kSource, __LINE__, 0, MSG_GE_OUT_OF_MEMORY);
        return kNoMemory;
    }
    view->initialised = 1;
    return 0;
}

int nml_free_problem_view(QLVOnamelist view) {
    release_header(view);
    view->initialised = 0;
    return 0;
}

void nml_free_problem_views(QLVOprob p) {
    if (!p->nameViews) return;
    for (qlvo_namelist_s &v : p->nameViews->view)
        if (v.initialised) nml_free_problem_view(&v);
    delete p->nameViews;
    p->nameViews = nullptr;
}

int nml_destroy_object(QLVOobjectheader *object) {
    auto *l = reinterpret_cast<QLVOnamelist>(object);
    return l->ops == &kListOps ? list_destroy(l) : 0;
}

int QLVOgetnamelistobject_internal(QLVOprob p, int kind, QLVOnamelist *out) {
    if (!out) return 0;
    if (kind < kNamesRows || kind > kNamesSets) {
        zq_Messaging_Raise(p, kSource, __LINE__, 0, MSG_INVALID_NAMESTYPE, "QLVOgetnamelistobject", kind);
        return p->ms.err.errorCode;
    }
    if (!p->nameViews) {
        auto *views = new (std::nothrow) NameListViews{};
        if (!views) {
            zq_Messaging_RaiseGlobal(kSource, __LINE__, 0, MSG_GE_OUT_OF_MEMORY);
            return kNoMemory;
        }
        for (int k = 0; k < kNameListViews; ++k)
            if (int rc = nml_init_problem_view(&views->view[k], p, k + 1)) {
                for (int j = 0; j < k; ++j) nml_free_problem_view(&views->view[j]);
                delete views;
                return rc;
            }
        p->nameViews = views;
    }
    *out = &p->nameViews->view[kind - 1];
    return 0;
}

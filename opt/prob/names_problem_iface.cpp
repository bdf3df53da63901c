// names_problem_iface: the names interface of a problem: setting, reading,
// looking up and removing the names of rows, columns and sets, and the report
// that turns a names-manager result code into a message.
// Entry points: QLVOaddnames_internal, QLVOaddsetnames_internal,
// QLVOgetnames_internal, QLVOgetnamelist_internal,
// QLVOgetnamepointer_internal, QLVOresetnames_internal, QLVOgetindex_internal,
// prob_find_name_index, prob_copy_names_range, names_report_error.
// Callers: the generated name entries, the name-list views, the MPS
// reader, the whole-problem copy-out. Owns nothing.
//
// Indices follow CSTYLE: 0-based when it is 1, 1-based when it is 0; every
// names-manager call takes the caller's indices with oneBased = (CSTYLE == 0).
#include <algorithm>
#include <cstring>

#include "core/problem.h"
#include "core/runtime_assert.h"
#include "msg/messaging.h"
#include "prob/names_manager.h"
#include "prob/names_problem.h"

namespace {
constexpr const char *kModule = "addnms";
constexpr int kPresolvedBits = 0x6;  // PRESOLVESTATE bits of a presolved problem
constexpr int kNameUnit = 8;         // NAMELENGTH counts units of this many characters
constexpr int kUnknownKindLine = 50;
constexpr int kUnknownCodeLine = 72;

const char *kind_text(int kind) {
    switch (kind) {
        case kNamesRows: return "row names";
        case kNamesCols: return "column names";
        case kNamesSets: return "set names";
        default: return nullptr;
    }
}

NamesManager *manager(QLVOprob p, int kind) {
    return kind == kNamesRows ? p->rowNames : kind == kNamesCols ? p->colNames : p->setNames;
}

void clear_error(QLVOprob p) {
    p->ms.err.errorCode = 0;
    p->ms.err.errorNumber = 0;
}

int code(QLVOprob p) { return p->ms.err.errorCode; }
int cstyle(QLVOprob p) { return p->ca.issv.cstyle; }

// Common start: 0 when a problem is loaded, else message 87 and non-zero.
bool no_problem(QLVOprob p) {
    clear_error(p);
    if (p->ca.icom.istate > 0) return false;
    zq_Messaging_Raise(p, kModule, __LINE__, 0, MSG_NOPROBLEMINPUT);
    return true;
}

bool bad_kind(QLVOprob p, int kind, const char *function) {
    if (kind_text(kind)) return false;
    zq_Messaging_Raise(p, kModule, __LINE__, 0, MSG_INVALID_NAMESTYPE, function, kind);
    return true;
}

int kind_count(QLVOprob p, int kind, int original) {
    const auto &c = p->ca.icom;
    const bool presolved = (c.probstatus & kPresolvedBits) != 0;
    if (kind == kNamesRows) return original && presolved ? c.nrowo : c.nrow;
    if (kind == kNamesCols) return original && presolved ? c.nseqo - c.kscolo + 1 : c.nseq - c.kscol + 1;
    return c.nsets;
}

bool bad_range(QLVOprob p, int kind, int first, int last, bool ordered, const char *function, int original = 0) {
    const int b = cstyle(p);
    int offending;
    if (first + b < 1)
        offending = first;
    else if (last + b > kind_count(p, kind, original) || (ordered && last < first))
        offending = last;
    else
        return false;
    static const int ids[] = {MSG_INVALIDROWRANGE, MSG_INVALIDCOLRANGE, MSG_INVALIDSETRANGE};
    zq_Messaging_Raise(p, kModule, __LINE__, 0, ids[kind - 1], function, offending);
    return true;
}

int seq_of(QLVOprob p, int kind, int k) {
    const int b = cstyle(p);
    return kind == kNamesRows ? k + b : p->ca.icom.kscol + b - 1 + k;
}

// Fixed slots of width+1 characters: each name blank-padded to width characters.
void fill_slots(QLVOprob p, int kind, char *buffer, int width, int first, int last) {
    if (last < first || !buffer) return;
    const size_t slot = static_cast<size_t>(width) + 1;
    std::memset(buffer, 0, slot * static_cast<size_t>(last - first + 1));
    for (int k = first; k <= last; ++k)
        prob_copy_seq_name(p, seq_of(p, kind, k), 0, 1, 0, buffer + slot * static_cast<size_t>(k - first), width,
                           nullptr);
}

// Name list of rows or columns; total size in *total. Raises 957 on overflow.
void fill_list(QLVOprob p, int kind, char *buffer, int length, int64_t *total, int first, int last,
               const char *function) {
    int64_t used = 0;
    bool overflow = false;
    for (int k = first; k <= last; ++k) {
        const int s = seq_of(p, kind, k);
        int need = 0;
        if (buffer && !overflow && used < length) {
            if (prob_copy_seq_name(p, s, 0, 1, 1, buffer + used, static_cast<int>(length - used), &need))
                overflow = true;
        } else {
            prob_copy_seq_name(p, s, 0, 1, 1, nullptr, 0, &need);
            if (buffer) overflow = true;
        }
        used += need;
    }
    if (overflow && buffer)
        zq_Messaging_RaiseApi(p, kModule, __LINE__, 0, MSG_ARRAYSIZE_ERROR, "names", function, used,
                              static_cast<int64_t>(length));
    *total = used;
}

// Names-manager read of sets (or of the original names): 957 on a short buffer.
void manager_read(QLVOprob p, int kind, NamesManager *m, int width, char *buffer, int64_t size, int64_t *total,
                  int first, int last, const char *function) {
    uint64_t need = 0;
    const int pad = width > 0 ? 1 : 0;
    int rc = NamesManager_GetNames(m, first, last, cstyle(p) == 0, pad, pad, width > 0 ? width + 1 : 0, buffer,
                                   buffer ? static_cast<uint64_t>(std::max<int64_t>(size, 0)) : 0, &need);
    *total = static_cast<int64_t>(need);
    if (rc == NAMES_ERR_BUFFER) {
        if (buffer)
            zq_Messaging_RaiseApi(p, kModule, __LINE__, 0, MSG_ARRAYSIZE_ERROR, "names", function,
                                  static_cast<int64_t>(need), size);
    } else if (rc) {
        names_report_error(p, rc, kind);
    }
}

int find_index(QLVOprob p, int kind, const char *name, int *seq, int quiet, int keepOriginal,
               const char *function) {
    if (!p || p->ca.icom.istate <= 0) {
        if (seq) *seq = -1;
        if (quiet || !p) return 1;
        no_problem(p);
        return code(p);
    }
    if (!quiet) clear_error(p);
    if (!kind_text(kind)) {
        *seq = -1;
        if (quiet) return 1;
        bad_kind(p, kind, function);
        return code(p);
    }
    const int b = cstyle(p);
    const int a = name ? NamesManager_FindNameStr(manager(p, kind), name, b == 0) : -1;
    const bool presolved = (p->ca.icom.probstatus & kPresolvedBits) != 0;
    if (!presolved || kind == kNamesSets || keepOriginal) {
        *seq = a;
        return code(p);
    }
    // Presolved: follow the original index through the presolve map.
    if (a != -1) {
        const int t = b == 1 ? a + 1 : a;
        int len = 0;
        const int32_t *map = prob_names_presolve_map(p, kind, &len);
        for (int j = 1; map && j <= len; ++j) {
            if (map[j] < t) continue;
            if (map[j] == t) {
                *seq = j - b;
                return code(p);
            }
            break;
        }
    }
    *seq = -1;
    if (!name) return code(p);
    char scratch[kSeqNameBuffer];
    const auto &c = p->ca.icom;
    const int lo = kind == kNamesRows ? 1 : c.kscol, hi = kind == kNamesRows ? c.nrow : c.nseq;
    for (int s = lo; s <= hi; ++s) {
        const char *t = prob_get_seq_name(p, s, 0, 1, scratch);
        if (t && std::strcmp(t, name) == 0) *seq = (kind == kNamesRows ? s : s - lo + 1) - b;
    }
    return code(p);
}
}  // namespace

void names_report_error(QLVOprob p, int rc, int kind) {
    const char *text = kind_text(kind);
    if (!text) {
        runtime_assert_set_location(kModule, kUnknownKindLine);
        runtime_assert_warning(p, "Unknown names type code %d", kind);
        text = "UNKNOWN";
    }
    switch (rc) {
        case NAMES_OK: return;
        case NAMES_ERR_MEMORY: zq_Messaging_Raise(p, kModule, __LINE__, 0, MSG_INSUFFICIENTMEMORY, 0); return;
        case NAMES_ERR_TOO_LONG:
            zq_Messaging_Raise(p, kModule, __LINE__, 0, MSG_NAME_TOO_LONG, text, NAMES_MAX_LENGTH);
            return;
        case NAMES_ERR_BUFFER: zq_Messaging_Raise(p, kModule, __LINE__, 0, MSG_INSUFFICIENT_NAME_BUFFER, text); return;
        case NAMES_ERR_NO_NAMES: zq_Messaging_Raise(p, kModule, __LINE__, 0, MSG_NO_NAMES, text); return;
        default:
            runtime_assert_set_location(kModule, kUnknownCodeLine);
            runtime_assert_warning(p, "Unknown NamesManager error code %d", rc);
    }
}

static int add_names(QLVOprob p, int kind, const char *names, int first, int last) {
    if (no_problem(p) || bad_kind(p, kind, "QLVOaddnames") || bad_range(p, kind, first, last, true, "QLVOaddnames"))
        return code(p);
    NamesManager *m = manager(p, kind);
    const int oneBased = cstyle(p) == 0;
    int found = 0, holder = 0, newcomer = 0;
    int rc = NamesManager_CheckDuplicateNames(m, first, last, oneBased, names, &found, &holder, &newcomer);
    if (rc) {
        names_report_error(p, rc, kind);
        return code(p);
    }
    if (found) {
        static const int ids[] = {MSG_DUPLICATE_ROW_NAME, MSG_DUPLICATE_COL_NAME, MSG_DUPLICATE_SET_NAME};
        zq_Messaging_Raise(p, kModule, __LINE__, 0, ids[kind - 1], holder, newcomer);
        return code(p);
    }
    if ((rc = NamesManager_AddNames(m, first, last, oneBased, names)) != 0) names_report_error(p, rc, kind);
    return code(p);
}

int QLVOaddnames_internal(QLVOprob p, int type, const char *names, int first, int last) {
    return add_names(p, type, names, first, last);
}

int QLVOaddsetnames_internal(QLVOprob p, const char *names, int first, int last) {
    return add_names(p, kNamesSets, names, first, last);
}

int QLVOgetnames_internal(QLVOprob p, int type, char *buffer, int first, int last) {
    const int width = kNameUnit * prob_namelength_attr(p);
    const int64_t size = last >= first ? static_cast<int64_t>(last - first + 1) * (width + 1) : 0;
    if (no_problem(p) || bad_kind(p, type, "QLVOgetnames") || bad_range(p, type, first, last, false, "QLVOgetnames"))
        return code(p);
    if (type == kNamesSets) {
        int64_t total = 0;
        manager_read(p, type, p->setNames, width, buffer, size, &total, first, last, "QLVOgetnames");
    } else {
        fill_slots(p, type, buffer, width, first, last);
    }
    return code(p);
}

int QLVOgetnamelist_internal(QLVOprob p, int type, char *buffer, int length, int *needed, int first, int last) {
    if (no_problem(p) || bad_kind(p, type, "QLVOgetnames") || bad_range(p, type, first, last, false, "QLVOgetnames"))
        return code(p);
    int64_t total = 0;
    if (type == kNamesSets)
        manager_read(p, type, p->setNames, 0, buffer, length, &total, first, last, "QLVOgetnamelist");
    else
        fill_list(p, type, buffer, length, &total, first, last, "QLVOgetnamelist");
    if (needed) *needed = static_cast<int>(std::min<int64_t>(total, INT32_MAX));
    return code(p);
}

int QLVOgetnamepointer_internal(QLVOprob p, int type, const char **name, int index) {
    if (!kind_text(type) || !name) return 0;
    *name = NamesManager_GetName(manager(p, type), index, cstyle(p) == 0);
    return 0;
}

int QLVOresetnames_internal(QLVOprob p, int type) {
    clear_error(p);
    if (p->ca.icom.istate <= 0) return 0;
    if (bad_kind(p, type, "QLVOresetnames")) return code(p);
    if (int rc = NamesManager_RemoveAllNames(manager(p, type))) names_report_error(p, rc, type);
    return code(p);
}

int QLVOgetindex_internal(QLVOprob p, int type, const char *name, int *seq) {
    return find_index(p, type, name, seq, 0, 0, "QLVOgetindex");
}

int prob_find_name_index(QLVOprob p, int kind, const char *name, int *index, int quiet, int keepOriginal) {
    return find_index(p, kind, name, index, quiet, keepOriginal, "QLVOgetindex");
}

int prob_copy_names_range(QLVOprob p, int kind, char *buffer, int size, int *needed, int width, int first, int last,
                          int original, const char *function) {
    if (no_problem(p) || bad_kind(p, kind, function) ||
        bad_range(p, kind, first, last, false, "QLVOgetnames", original))
        return code(p);
    int64_t total = 0;
    if (original || kind == kNamesSets) {
        manager_read(p, kind, manager(p, kind), width, buffer, size, &total, first, last, function);
    } else if (width > 0) {
        total = last >= first ? static_cast<int64_t>(last - first + 1) * (width + 1) : 0;
        if (total <= size) fill_slots(p, kind, buffer, width, first, last);
    } else {
        fill_list(p, kind, buffer, size, &total, first, last, function);
    }
    if (needed) *needed = static_cast<int>(std::min<int64_t>(total, INT32_MAX));
    return code(p);
}

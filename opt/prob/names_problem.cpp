// names_problem: names of a problem's rows, columns and sets.
//
// Every row, column and set has a name: the text held by the problem's names
// managers (by original row, original column position and set, 1-based) or a
// generated one. The routines here pick the right manager and index in the
// current numbering (presolved or dual problems included) or in the original
// one, copy names into callers' fields (terminated or blank-padded), size name
// fields and fill pairs of names managers.
// Entry points: prob_get_seq_name, prob_copy_seq_name, prob_get_set_name,
// prob_copy_set_name, prob_max_name_length, prob_name_length_units,
// prob_namelength_attr, prob_presolved_to_original_index,
// prob_fill_name_managers. Callers: the names interface, loaders, writers,
// messages and the name-list views. Owns nothing.
#include "prob/names_problem.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/problem.h"
#include "msg/messaging.h"
#include "prob/names_manager.h"

namespace {
constexpr int kPresolvedBits = 0x6;      // PRESOLVESTATE bits of a presolved problem
constexpr int kNameUnit = 8;             // NAMELENGTH counts units of this many characters
constexpr int kGenPrefixWidth = 2;       // longest prefix of a generated row/column name ("pR", "pC")
constexpr int kSetPrefixWidth = 3;       // "SET"
constexpr int kSetNumberWidth = 5;       // "SET%-5d": the number takes at least 5 characters
constexpr int kErrorSetNameLength = 8;   // "ERROR   "
const char kErrorName[] = "ERROR";
const char kErrorSetName[] = "ERROR   ";

NamesPresolveMapFn g_mapSource = nullptr;

struct Dims {
    int rows, cuts, kscol, nseq, cols;
    int origRows, kscolo, nseqo, sets;
    bool presolved, dual;
    int nrowp, kscolp, nseqp;
};

Dims dims(QLVOprob p) {
    const auto &c = p->ca.icom;
    Dims d{};
    d.presolved = (c.probstatus & kPresolvedBits) != 0;
    d.rows = c.nrow;
    d.cuts = c.ncut;
    d.kscol = c.kscol;
    d.nseq = c.nseq;
    d.cols = c.nseq - c.kscol + 1;
    // The original sizes are kept apart only while the problem is presolved.
    d.origRows = d.presolved ? c.nrowo : c.nrow;
    d.kscolo = d.presolved ? c.kscolo : c.kscol;
    d.nseqo = d.presolved ? c.nseqo : c.nseq;
    d.sets = c.nsets;
    d.dual = c.dualprob != 0;
    d.nrowp = c.nrowp;
    d.kscolp = c.kscolp;
    d.nseqp = c.nseqp;
    return d;
}

const char *put(char *b, const char *format, int v) {
    if (!b) return nullptr;
    std::snprintf(b, kSeqNameBuffer, format, v);
    return b;
}
const char *put_error(char *b) {
    if (!b) return nullptr;
    std::memcpy(b, kErrorName, sizeof kErrorName);
    return b;
}

// Original of a current row (seq <= ROWS) or column: > 0, 0 none, -1 beyond the original problem.
int map_raw(QLVOprob p, const Dims &d, int s) {
    if (!g_mapSource) return 0;
    int len = 0;
    if (s >= 1 && s <= d.rows) {
        const int32_t *map = g_mapSource(p, kNamesRows, &len);
        if (!map || s > len) return 0;
        const int e = map[s];
        return e <= 0 ? 0 : e > d.origRows ? -1 : e;
    }
    if (s >= d.kscol && s <= d.nseq) {
        const int32_t *map = g_mapSource(p, kNamesCols, &len);
        const int pos = s - d.kscol + 1;
        if (!map || pos > len || map[pos] <= 0) return 0;
        const int o = d.kscolo + map[pos] - 1;
        return o > d.nseqo ? -1 : o;
    }
    return 0;
}

const char *stored(NamesManager *m, int index, char *b) {
    const char *t = m ? NamesManager_GetName(m, index, 1) : nullptr;
    return t ? t : put_error(b);
}

const char *generated(const Dims &d, int s, int current, char *b) {
    if (!b) return nullptr;
    if (current) {
        if (s >= 1 && s <= d.rows) return put(b, "pR%d", s);
        if (s >= d.kscol && s <= d.nseq) return put(b, "pC%d", s - d.kscol + 1);
    } else {
        if (s >= 1 && s <= d.origRows) return put(b, "R%d", s);
        if (s >= d.kscolo && s <= d.nseqo) return put(b, "C%d", s - d.kscolo + 1);
    }
    return put_error(b);
}

int digits(int64_t n) {
    int k = 1;
    while (n >= 10) n /= 10, ++k;
    return k;
}

// Copies text t of length L into field b of n bytes: terminated (cut to n-1
// characters) or blank-filled to n characters (cut to n). 0 fitted, 1 cut.
int copy_field(const char *t, size_t L, int terminate, char *b, int n) {
    if (n <= 0) return 1;
    const size_t room = static_cast<size_t>(n);
    if (terminate) {
        const bool cut = room < L + 1;
        const size_t k = cut ? room - 1 : L;
        std::memmove(b, t, k);
        b[k] = '\0';
        return cut ? 1 : 0;
    }
    const bool cut = room < L;
    const size_t k = cut ? room : L;
    std::memmove(b, t, k);
    std::memset(b + k, ' ', room - k);
    return cut ? 1 : 0;
}
}  // namespace

void prob_names_set_presolve_map_source(NamesPresolveMapFn fn) { g_mapSource = fn; }

const int32_t *prob_names_presolve_map(QLVOprob p, int kind, int *length) {
    *length = 0;
    return g_mapSource ? g_mapSource(p, kind, length) : nullptr;
}

int prob_presolved_to_original_index(QLVOprob p, int s) {
    const Dims d = dims(p);
    if (!d.presolved) return s;
    const int o = map_raw(p, d, s);
    return o > 0 ? o : 0;
}

const char *prob_get_seq_name(QLVOprob p, int s, int generateOnly, int current, char *b) {
    const Dims d = dims(p);
    if (generateOnly) return generated(d, s, current, b);
    if (d.dual && ((s >= 1 && s <= d.rows && s > d.nseqp - d.kscolp + 1) ||
                   (s >= d.kscol && s <= d.nseq && s - d.kscol + 1 > d.nrowp)))
        return generated(d, s, current, b);
    if (!current) {
        if (s >= 1 && s <= d.origRows) return stored(p->rowNames, s, b);
        if (s >= d.kscolo && s <= d.nseqo) return stored(p->colNames, s - d.kscolo + 1, b);
        return put_error(b);
    }
    const int k = d.rows - d.cuts;
    if (s >= 1 && s <= k) {
        const int r = d.dual ? d.kscolp + s - 1 : s;
        const int o = d.presolved ? map_raw(p, d, r) : r;
        if (o < 0) return generated(d, s, current, b);
        if (o == 0) return put(b, "R%i", r);
        return d.dual ? stored(p->colNames, o - d.kscolo + 1, b) : stored(p->rowNames, o, b);
    }
    if (s > k && s <= d.rows) return put(b, "_%i", s - k);
    if (s >= d.kscol && s <= d.nseq) {
        const int r = d.dual ? s - d.kscol + 1 : s;
        const int o = d.presolved ? map_raw(p, d, r) : r;
        if (o < 0) return generated(d, s, current, b);
        if (o == 0) return put(b, "C%i", r);
        return d.dual ? stored(p->rowNames, o, b) : stored(p->colNames, o - d.kscolo + 1, b);
    }
    return put_error(b);
}

int prob_copy_seq_name(QLVOprob p, int s, int generateOnly, int current, int terminate, char *b, int n,
                       int *needed) {
    char scratch[kSeqNameBuffer];
    const bool direct = b && n >= kSeqNameBuffer;
    const char *t = prob_get_seq_name(p, s, generateOnly, current, direct ? b : scratch);
    const size_t L = std::strlen(t);
    if (direct && t == b) {
        int need = static_cast<int>(L) + 1;
        if (!terminate) {
            std::memset(b + L, ' ', static_cast<size_t>(n) - L);
            need = n;
        }
        if (needed) *needed = need;
        return 0;
    }
    if (needed) *needed = terminate ? static_cast<int>(L) + 1 : n;
    if (!b) return 1;
    return copy_field(t, L, terminate, b, n);
}

int prob_max_name_length(QLVOprob p, int withSets) {
    const Dims d = dims(p);
    auto counter = [](NamesManager *m) -> int64_t { return m ? m->generatorCounter : 0; };
    const int64_t nRows = std::max(d.rows, d.origRows) + static_cast<int64_t>(d.cuts) + counter(p->rowNames);
    const int64_t nCols = std::max(d.nseqo - d.kscolo + 1, d.cols) + counter(p->colNames);
    // Generated row and column names are a prefix of at most two characters
    // and the decimal digits of the number.
    int w = kGenPrefixWidth + digits(std::max<int64_t>({nRows, nCols, 1}));
    unsigned longest = std::max(p->rowNames ? NamesManager_GetLongestNameLength(p->rowNames) : 0u,
                                p->colNames ? NamesManager_GetLongestNameLength(p->colNames) : 0u);
    if (withSets) {
        const int64_t nSets = std::max(counter(p->setNames), counter(p->origSetNames)) + d.sets;
        if (nSets > 0) w = std::max(w, kSetPrefixWidth + std::max(kSetNumberWidth, digits(nSets)));
        if (p->setNames) longest = std::max(longest, NamesManager_GetLongestNameLength(p->setNames));
    }
    return std::max(w, static_cast<int>(longest));
}

int prob_name_length_units(QLVOprob p, int withSets) {
    return (prob_max_name_length(p, withSets) + kNameUnit - 1) / kNameUnit;
}

int prob_namelength_attr(QLVOprob p) {
    const int longest = std::max(prob_max_name_length(p, 1), static_cast<int>(p->ca.issv.mpsnamelength));
    return std::max(1, (longest + kNameUnit - 1) / kNameUnit);
}

const char *prob_get_set_name(QLVOprob p, int i, int generate, char *b) {
    const Dims d = dims(p);
    if (i >= 1 && i <= d.sets) {
        if (generate) return put(b, "SET%-5d", i);
        return stored(p->setNames, i, b);
    }
    if (!b) return nullptr;
    std::memcpy(b, kErrorSetName, sizeof kErrorSetName);
    return b;
}

int prob_copy_set_name(QLVOprob p, int i, int generate, int terminate, char *b, int n, int *needed) {
    char scratch[kSeqNameBuffer];
    const bool direct = b && n >= kSeqNameBuffer;
    const char *t = prob_get_set_name(p, i, generate, direct ? b : scratch);
    const size_t L = std::strlen(t);
    if (direct && t == b) {
        if (!terminate) std::memset(b + L, ' ', static_cast<size_t>(n) - L);
        return 0;
    }
    const bool tooShort = terminate ? static_cast<size_t>(n) < L + 1 : static_cast<size_t>(n) < L;
    if (tooShort && needed) *needed = static_cast<int>(terminate ? L + 1 : L);
    if (!b) return 1;
    return copy_field(t, L, terminate, b, n);
}

int prob_fill_name_managers(NamesManager **rows, NamesManager **cols, QLVOprob p, int generateOnly, int current) {
    const Dims d = dims(p);
    const int width = prob_max_name_length(p, 1) + 1;
    char *scratch = new (std::nothrow) char[static_cast<size_t>(std::max(width, kSeqNameBuffer))];
    int rc = scratch ? 0 : NAMES_ERR_MEMORY;
    int failedKind = 0;
    for (int kind = kNamesRows; kind <= kNamesCols && rc == 0; ++kind) {
        NamesManager **target = kind == kNamesRows ? rows : cols;
        if (!target) continue;
        failedKind = kind;
        if (*target) {
            rc = NamesManager_RemoveAllNames(*target);
        } else {
            *target = NamesManager_Create(p, kind == kNamesRows ? "R%d" : "C%d");
            if (!*target) rc = NAMES_ERR_MEMORY;
        }
        if (rc) break;
        if (generateOnly || (current && d.presolved)) {
            const int lo = kind == kNamesRows ? 1 : d.kscol, hi = kind == kNamesRows ? d.rows : d.nseq;
            for (int s = lo, next = 0; s <= hi && rc == 0; ++s, ++next) {
                const char *t = prob_get_seq_name(p, s, generateOnly, current, scratch);
                rc = NamesManager_SetName(*target, next, 0, t ? t : kErrorName);
            }
        } else {
            rc = NamesManager_CopyFrom(*target, kind == kNamesRows ? p->rowNames : p->colNames);
        }
    }
    delete[] scratch;
    if (rc == 0) return 0;
    if (failedKind) names_report_error(p, rc, failedKind);
    zq_Messaging_Raise(p, "names_problem", __LINE__, 0, MSG_INSUFFICIENTMEMORY, 0);
    return 1;
}

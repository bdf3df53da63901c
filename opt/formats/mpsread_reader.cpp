// mpsread_reader: the MPS reader object, its section loop, record tokenizer and
// the row, COLUMNS, RHS, RANGES and BOUNDS section readers (see the header for
// the module's contract). Sections whose readers are not part of this module
// yet (sets, quadratic, cone, indicator, nonlinear, basis and solution sections)
// are skipped with a warning.
#include "formats/mpsread_reader.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "ds/chained_hash_instances.h"
#include "ds/stringstack.h"
#include "msg/roriv4e.h"
#include "util/numparse.h"
#include "util/utils4c.h"

namespace {

// ---- constants that drive the reader ---------------------------------------------
constexpr int kMpsInputInitialBytes = 2048;      // first size of the input buffer (doubles for long lines)
constexpr int kMpsNameBufferExtra = 32;          // name buffer: n plus this many bytes
constexpr int kMpsNoWarning = kMpsReaderMessageCount;       // last-warning number meaning none
constexpr int kMpsMessageNumbers = kMpsReaderMessageCount;  // reader message numbers 0..70
constexpr int kMpsGeneratedNameLimit = 999999;   // last counter of generated names
constexpr int kMpsReservedBuckets = 100;         // buckets of the formula tables before the scan
constexpr int kMpsReservedGrowth = 100;          // growth parameters of the formula lists
constexpr int kMpsMinBuckets = 10;               // fewest buckets of a sized name table
constexpr double kMpsBucketsPerName = 1.5;       // buckets per expected name
constexpr int kMpsMinListLong = 10;              // smallest long-string block factor of a name list
constexpr int kMpsMinListShort = 20;             // smallest short-string block factor
constexpr int kMpsColBufferMinCapacity = 10;     // smallest capacity after a coefficient-buffer growth
constexpr int kMpsNameUnit = 8;                  // names are multiples of 8 characters
constexpr double kMpsInfinity = DBL_MAX;         // the reader's own infinity for bounds
constexpr char kMpsModule[] = "file_mps";        // module name handed to Msg_Report
constexpr char kMpsExtensionsComment[] = "* Using Quelvo-MP extensions";

// Reader messages that get the line reference appended.
struct MessageSet {
    bool has[kMpsMessageNumbers];
};
constexpr MessageSet MakeSet(std::initializer_list<int> l) {
    MessageSet s{};
    for (int n : l) s.has[n] = true;
    return s;
}
constexpr MessageSet kMpsLineMessages =
    MakeSet({0, 4, 9, 11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 32, 33, 34,
              36, 37, 38, 39, 41, 42, 46, 47, 48, 49, 50, 51, 52, 55, 61, 70});

// Reader number of the refusal of a section without a reader here (an error
// whose catalogue text is the reader's own, with the line).
constexpr int kMpsMsgSectionRefused = 49;
constexpr size_t kSectionWordShown = 32;  // characters of a refused section's keyword shown

// Section header keywords by id (QUADOBJ also as QMATRIX).
constexpr const char *kSectionKeyword[MpsSection_COUNT] = {
    "NAME", "OBJSENSE", "OBJNAME", "ROWS", "DELAYEDROWS", "LAZYCONS", "MODELCUTS", "USERCUTS",
    "COLUMNS", "SETS", "SOS", "QUADOBJ", "QCMATRIX", "CSECTION", "RHS", "RANGES",
    "BOUNDS", "INDICATORS", "BASIS", "SOLUTION", "SLPDATA", "ENDATA", ""};

// Reserved formula words, in index order 1..46.
constexpr const char *kReservedWords[] = {
    "ABS", "ACT", "ARCCOS", "ARCSIN", "ARCTAN", "COS", "DJ", "EQ", "EXP", "GE", "GT", "IAC",
    "IF", "INTERP", "LE", "LN", "LO", "LOG", "LOG10", "LT", "MATRIX", "MAX", "MIN", "MV",
    "NE", "NOT", "PARAM", "RHS", "RHSRANGE", "SIN", "SLACK", "SQRT", "TAN", "UP", ")", "(",
    "+", "-", "*", "**", "^", "\\", "/", ",", ":", "="};

// Per-section rules of the record level. Field masks: bit k-1 for field k.
constexpr int M(std::initializer_list<int> fields) {
    int m = 0;
    for (int k : fields) m |= 1 << (k - 1);
    return m;
}
constexpr unsigned long long Accept(std::initializer_list<int> masks) {
    unsigned long long b = 0;
    for (int m : masks) b |= 1ull << m;
    return b;
}
enum FreeCode { kNoCode = 0, kCodeFirst = 1, kCodeIfSet = 2 };
struct SectionRule {
    const char *name;            // section name in messages ("" for none)
    int fieldsRead;              // fixed format: fields looked at
    unsigned long long accepted; // fixed format: accepted configurations
    int minTokens, maxTokens;    // free format: accepted token counts (above max: cut)
    int code;                    // FreeCode
};
constexpr int C = 1, N0 = 2, N1 = 3, V1 = 4, N2 = 5, V2 = 6;
constexpr unsigned long long kRhsConfigs =
    Accept({M({N1, V1}), M({N0, N1, V1}), M({N1, V1, N2, V2}), M({N0, N1, V1, N2, V2})});
// Indexed by section id; ids without records have an empty rule.
constexpr SectionRule kRules[MpsSection_COUNT] = {
    {"", 0, 0, 0, 0, kNoCode},                                 // NAME
    {"", 0, 0, 0, 0, kNoCode},                                 // OBJSENSE
    {"", 0, 0, 0, 0, kNoCode},                                 // OBJNAME
    {"ROWS", 2, Accept({M({C, N0})}), 2, 2, kCodeFirst},        // ROWS (and the other row sections)
    {"", 0, 0, 0, 0, kNoCode},
    {"", 0, 0, 0, 0, kNoCode},
    {"", 0, 0, 0, 0, kNoCode},
    {"", 0, 0, 0, 0, kNoCode},
    {"COLUMNS", 6,
     Accept({M({N1, V1}), M({N0, N1, V1}), M({N1, V1, N2, V2}), M({N0, N1, V1, N2, V2}), M({N0, N1, N2})}), 2, 5,
     kNoCode},
    {"SETS", 6,
     Accept({M({C, N0}), M({N0, N1}), M({C, N0, N1}), M({N1, V1}), M({N0, N1, V1}), M({N1, N2}), M({N0, N1, N2}),
             M({C, N0, N1, N2}), M({C, N0, N2, V2}), M({N1, V1, N2, V2}), M({N0, N1, V1, N2, V2})}),
     2, 5, kCodeIfSet},
    {"SOS", 6, Accept({M({C}), M({C, N0}), M({N0, V1}), M({N0, V1, N2, V2}), M({N1, V1, N2, V2})}), 1, 4,
     kCodeIfSet},
    {"QUADOBJ", 4, Accept({M({N0, N1, V1})}), 3, 3, kNoCode},
    {"", 0, 0, 0, 0, kNoCode},
    {"CSECTION", 2, Accept({M({N0})}), 1, 1, kNoCode},
    {"RHS", 6, kRhsConfigs, 2, 5, kNoCode},
    {"RANGES", 6, kRhsConfigs, 2, 5, kNoCode},
    {"BOUNDS", 4, Accept({M({C, N0}), M({C, N1}), M({C, N0, N1}), M({C, N1, V1}), M({C, N0, N1, V1})}), 2, 4,
     kCodeFirst},
    {"INDICATORS", 4, Accept({M({C, N0, N1, V1})}), 4, 4, kCodeFirst},
    {"BASIS", 6,
     Accept({M({C, N0}), M({C, N0, N1}), M({C, N0, V1}), M({C, N0, N1, V1}), M({C, N0, N1, V1, V2}),
             M({C, N0, N1, V1, N2, V2})}),
     2, 6, kCodeFirst},
    {"SOLUTION", 4, Accept({M({C, N0, V1}), M({C, N0, N1, V1})}), 3, 4, kCodeFirst},
    {"SLPDATA", 4, Accept({M({C, N0, N1, V1})}), 4, 4, kCodeFirst},
    {"", 0, 0, 0, 0, kNoCode},
    {"", 0, 0, 0, 0, kNoCode},
};

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Reports a failing callback (message 63) and gives 1.
int CallbackFailed(zq_MpsFile01 *mr01, const char *text) {
    zq_MpsFile01_RaiseMessage(mr01, MpsMsgKind_CallbackFailure, 63, 1, __LINE__, "Failure in user callback : %s",
                              text);
    return 1;
}

}  // namespace

// Calls a callback; a non-zero result reports the call's text and fails the caller.
#define MPS_CB(call)                                        \
    do {                                                    \
        if ((call) != 0) return CallbackFailed(mr01, #call); \
    } while (0)

// Raises a reader message at this source line.
#define MPS_MSG(kind, number, argc, ...) zq_MpsFile01_RaiseMessage(mr01, kind, number, argc, __LINE__, __VA_ARGS__)

namespace {

char *CopyText(const char *text, int len) {
    char *p = static_cast<char *>(std::malloc(static_cast<size_t>(len) + 1));
    if (!p) return nullptr;
    std::memcpy(p, text, static_cast<size_t>(len));
    p[len] = 0;
    return p;
}

void FreeText(char **p) {
    std::free(*p);
    *p = nullptr;
}

// Makes a buffer hold at least n bytes. false: out of memory (buffer unchanged).
template <class T>
bool Reserve(T **buf, int *cap, int n) {
    if (n <= *cap) return true;
    int c = *cap > 0 ? *cap : 16;
    while (c < n) c = c > (1 << 29) ? n : c * 2;
    T *p = static_cast<T *>(std::realloc(*buf, static_cast<size_t>(c) * sizeof(T)));
    if (!p) return false;
    *buf = p;
    *cap = c;
    return true;
}

int CreateKind(zq_MpsFile01 *mr01, int kind, int expected) {
    if (mr01->nameList[kind] && mr01->nameHash[kind]) return 0;
    if (!mr01->nameList[kind] && zq_StringStack_Create(&mr01->nameList[kind]) != 0) return 1;
    const int c = expected > 0 ? expected : 0;
    mr01->nameList[kind]->longBlockFactor = c / 10 > kMpsMinListLong ? c / 10 : kMpsMinListLong;
    mr01->nameList[kind]->shortBlockFactor = c / 5 > kMpsMinListShort ? c / 5 : kMpsMinListShort;
    const double b = kMpsBucketsPerName * c;
    const int buckets = b > kMpsMinBuckets ? (b > 1.0e9 ? 1000000000 : static_cast<int>(b)) : kMpsMinBuckets;
    if (!mr01->nameHash[kind] && zq_I1xStrHashTable_Create2(&mr01->nameHash[kind], buckets, 2.0) != 0) return 1;
    mr01->nameHash[kind]->bGivenLength = 1;
    mr01->kindFlag[kind] = 0;
    return 0;
}

void DestroyKind(zq_MpsFile01 *mr01, int kind) {
    zq_StringStack_Destroy(&mr01->nameList[kind]);
    zq_I1xStrHashTable_Destroy(&mr01->nameHash[kind]);
    mr01->nameCount[kind] = 0;
}

}  // namespace

// ---- object ------------------------------------------------------------------------

int zq_MpsFile01_Init(zq_MpsFile01 *mr01, int units) {
    std::memset(mr01, 0, sizeof(*mr01));
    if (units < 1) units = 1;
    const int n = kMpsNameUnit * units;
    mr01->nameLength = n;
    const int first[7] = {0, 2, 5, n + 7, 2 * n + 9, 2 * n + 24, 3 * n + 26};
    const int last[7] = {0, 3, n + 4, 2 * n + 6, 2 * n + 20, 3 * n + 23, 3 * n + 37};
    for (int k = 1; k <= 6; ++k) {
        mr01->fieldFirst[k] = first[k];
        mr01->fieldLast[k] = last[k];
        mr01->fieldWidth[k] = last[k] - first[k] + 1;
    }
    mr01->lastWarning = kMpsNoWarning;
    mr01->nameBuffer = static_cast<char *>(std::malloc(static_cast<size_t>(n) + kMpsNameBufferExtra));
    mr01->msgText = tk_text_new();
    if (!mr01->nameBuffer || !mr01->msgText) return 1;
    return 0;
}

void zq_MpsFile01_Free(zq_MpsFile01 *mr01, int keepNameBuffer) {
    if (!mr01) return;
    std::free(mr01->rowMark);
    std::free(mr01->mrind);
    std::free(mr01->drmatval);
    mr01->rowMark = nullptr;
    mr01->mrind = nullptr;
    mr01->drmatval = nullptr;
    mr01->workRows = 0;
    mr01->colCapacity = 0;
    if (mr01->msgText) tk_text_free(&mr01->msgText);
    mr01->msgText = nullptr;
    for (int k = 1; k <= MpsName_KindCount; ++k) DestroyKind(mr01, k);
    FreeText(&mr01->sProbName);
    FreeText(&mr01->sObjName);
    FreeText(&mr01->sRhsName);
    FreeText(&mr01->sRangeName);
    FreeText(&mr01->sBoundName);
    FreeText(&mr01->scratch);
    mr01->scratchCap = 0;
    FreeText(&mr01->prevCol);
    mr01->prevColCap = 0;
    if (!keepNameBuffer) FreeText(&mr01->nameBuffer);
}

// ---- messages ----------------------------------------------------------------------

int zq_MpsFile01_RaiseMessage(zq_MpsFile01 *mr01, int kind, int number, int argCount, int location,
                              const char *format, ...) {
    TkText *t = mr01->msgText;
    if (!t) return 1;
    t->position = 0;
    t->size = 0;
    if (t->data) t->data[0] = 0;
    va_list ap;
    va_start(ap, format);
    const int n = tk_text_vprintf(t, format, ap);
    va_end(ap);
    if (n < 0 || !t->data) return 1;
    int repeats = 0;
    const bool known = number >= 0 && number < kMpsMessageNumbers;
    if (kind == MpsMsgKind_Warning && known) {
        if (number != mr01->lastWarning) {
            if (mr01->lastWarning >= 0 && mr01->lastWarning < kMpsMessageNumbers) mr01->repeatCount[mr01->lastWarning] = 0;
            mr01->lastWarning = number;
        }
        repeats = ++mr01->repeatCount[number];
    }
    if (known && kMpsLineMessages.has[number]) {
        if (tk_text_printf(t, "\n -- in line %d while reading in %s format the file '%s'", mr01->lineNumber,
                           mr01->format < 0 ? "free" : "fixed", mr01->fileName ? mr01->fileName : "") < 0)
            return 1;
    }
    mr01->lastMsgNumber = number;
    mr01->lastMsgArgCount = argCount;
    if (!mr01->ci.Msg_Report) return 0;
    if (mr01->ci.Msg_Report(mr01->ctx, mr01->fileName, mr01->lineNumber, kMpsModule, location, kind, repeats,
                            t->data) != 0) {
        mr01->stopRequested = 1;
        return 1;
    }
    return 0;
}

// ---- text helpers ------------------------------------------------------------------

int zq_MpsFile01_SectionId(const char *text) {
    if (!text) return MpsSection_OTHER;
    for (int id = 0; id < MpsSection_OTHER; ++id) {
        const char *kw = kSectionKeyword[id];
        const size_t l = std::strlen(kw);
        if (std::strncmp(text, kw, l) == 0 && (text[l] == 0 || IsBlank(text[l]))) return id;
    }
    if (std::strncmp(text, "QMATRIX", 7) == 0 && (text[7] == 0 || IsBlank(text[7]))) return MpsSection_QUADOBJ;
    return MpsSection_OTHER;
}

int zq_MpsFile01_TextEquals(const char *a, const char *b) { return std::strcmp(a, b) == 0 ? 1 : 0; }

int zq_MpsFile01_TextIsBlank(const char *text) {
    if (!text) return 1;
    for (; *text; ++text)
        if (!IsBlank(*text)) return 0;
    return 1;
}

int zq_MpsFile01_NamesEqual(const char *a, const char *b) {
    if (!a) a = "";
    if (!b) b = "";
    while (*a && *b && *a == *b) ++a, ++b;
    if (*a && *b) return 0;
    const char *rest = *a ? a : b;
    for (; *rest; ++rest)
        if (!IsBlank(*rest)) return 0;
    return 1;
}

// ---- names -------------------------------------------------------------------------

int zq_MpsFile01_AddName(zq_MpsFile01 *mr01, int kind, const char *name, int length, int *index, int *existed) {
    *index = 0;
    *existed = 0;
    if (kind < 1 || kind > MpsName_KindCount) return 0;
    zq_I1xStrHashTable *h = mr01->nameHash[kind];
    zq_StringStack *list = mr01->nameList[kind];
    if (!h || !list) {
        MPS_MSG(MpsMsgKind_Error, 35, 0, "Insufficient memory ");
        return 1;
    }
    zq_I1xStrHashTable_Elem probe{0, name, length};
    zq_I1xStrHashTable_Elem *found = nullptr;
    if (zq_I1xStrHashTable_FindRef(h, &probe, &found)) {
        *existed = 1;
        return 0;
    }
    // The list keeps a terminated copy of exactly `length` characters.
    const char *text = name;
    if (std::memchr(name, 0, static_cast<size_t>(length) + 1) != name + length) {
        if (!Reserve(&mr01->scratch, &mr01->scratchCap, length + 1)) {
            MPS_MSG(MpsMsgKind_Error, 35, 0, "Insufficient memory ");
            return 1;
        }
        std::memcpy(mr01->scratch, name, static_cast<size_t>(length));
        mr01->scratch[length] = 0;
        text = mr01->scratch;
    }
    char *copy = nullptr;
    std::int32_t pos = 0;
    if (zq_StringStack_Push(list, text, &copy, &pos) != 0) {
        MPS_MSG(MpsMsgKind_Error, 35, 0, "Insufficient memory ");
        return 1;
    }
    zq_I1xStrHashTable_Elem e{pos, copy, length};
    zq_I1xStrHashTable_Elem *out = nullptr;
    if (zq_I1xStrHashTable_AddValue2(h, &e, &out) != 0) {
        zq_StringStack_Pop(list, nullptr);
        MPS_MSG(MpsMsgKind_Error, 35, 0, "Insufficient memory ");
        return 1;
    }
    mr01->nameCount[kind] = pos;
    *index = pos;
    return 0;
}

int zq_MpsFile01_FindName(zq_MpsFile01 *mr01, int kind, const char *name, int length, int *index) {
    *index = 0;
    if (kind < 1 || kind > MpsName_KindCount || !mr01->nameHash[kind]) return 0;
    zq_I1xStrHashTable_Elem probe{0, name, length};
    zq_I1xStrHashTable_Elem *found = nullptr;
    if (!zq_I1xStrHashTable_FindRef(mr01->nameHash[kind], &probe, &found) || !found) return 0;
    *index = found->iValue;
    return 1;
}

const char *zq_MpsFile01_GetName(zq_MpsFile01 *mr01, int kind, int index) {
    if (kind < 1 || kind > MpsName_KindCount) return "";
    const zq_StringStack *s = mr01->nameList[kind];
    if (!s || index < 1 || index > s->top) return "";
    return s->strings[index];
}

int zq_MpsFile01_GenerateName(zq_MpsFile01 *mr01, int kind, char letter, char *name) {
    if (kind < 1 || kind > MpsName_KindCount) return 1;
    for (;;) {
        if (++mr01->genCounter[kind] > kMpsGeneratedNameLimit) return 1;
        int v = mr01->genCounter[kind];
        name[0] = letter;
        for (int d = 7; d >= 1; --d) {
            name[d] = static_cast<char>('0' + v % 10);
            v /= 10;
        }
        name[8] = 0;
        int idx = 0;
        if (!zq_MpsFile01_FindName(mr01, kind, name, 8, &idx)) return 0;
    }
}

namespace {

// A token of a formula is a number: digits, at most one point, at most one exponent.
bool IsFormulaNumber(const char *t) {
    const char *p = t;
    if (*p == '+' || *p == '-') ++p;
    bool digits = false, point = false;
    for (; *p; ++p) {
        if (*p >= '0' && *p <= '9') digits = true;
        else if (*p == '.' && !point) point = true;
        else break;
    }
    if (!digits && !point) return false;
    if (!*p) return digits;
    if (*p == 'D' || *p == 'E' || *p == 'd' || *p == 'e') ++p;
    else if (*p != '+' && *p != '-') return false;
    if (*p == '+' || *p == '-') ++p;
    if (!*p) return false;
    for (; *p; ++p)
        if (*p < '0' || *p > '9') return false;
    return true;
}

bool IsOperatorChar(char c) { return std::strchr("()*,/:=\\^", c) != nullptr && c != 0; }

}  // namespace

int zq_MpsFile01_ScanFormula(zq_MpsFile01 *mr01, char *formula) {
    char *p = formula;
    for (;;) {
        while (*p && IsBlank(*p)) ++p;
        if (!*p) return 0;
        char *tok = p;
        while (*p && !IsBlank(*p)) ++p;
        const bool more = *p != 0;
        if (more) *p = 0;
        const int len = static_cast<int>(p - tok);
        bool op = false;
        for (int i = 1; i < len && !op; ++i) {
            const char c = tok[i];
            if (IsOperatorChar(c)) op = true;
            else if ((c == '+' || c == '-') && (tok[i - 1] == 'e' || tok[i - 1] == 'E') &&
                     !(tok[i + 1] >= '0' && tok[i + 1] <= '9'))
                op = true;
        }
        if (op && MPS_MSG(MpsMsgKind_Error, 66, 1, "'%s' contains an operator which is treated as part of an identifier",
                          tok))
            return 1;
        int idx = 0;
        if (!zq_MpsFile01_FindName(mr01, MpsName_FormulaWords, tok, len, &idx) && !IsFormulaNumber(tok)) {
            int existed = 0;
            if (zq_MpsFile01_AddName(mr01, MpsName_FormulaIds, tok, len, &idx, &existed) != 0) return 1;
            if (!existed) ++mr01->dim_max.nSLPVariables;
        }
        if (more) *p++ = ' ';
    }
}

// ---- record level ------------------------------------------------------------------

int zq_MpsFile01_ReadLine(zq_MpsFile01 *mr01, char **line, std::int64_t *length, int *endFlag) {
    zq_MpsInput *in = mr01->input;
    *line = nullptr;
    *length = 0;
    *endFlag = 0;
    mr01->haveRec = 0;
    mr01->rec = nullptr;
    mr01->recLen = 0;
    if (!in || in->eof || !in->buf) {
        *endFlag = 1;
        return 0;
    }
    std::int64_t start, len;
    for (;;) {
        char *b = in->buf;
        start = in->next;
        char *nl = in->end > start ? static_cast<char *>(std::memchr(b + start, '\n', static_cast<size_t>(in->end - start)))
                                   : nullptr;
        if (nl) {
            len = nl - (b + start);
            in->next = start + len + 1;
            break;
        }
        if (in->exhausted) {
            in->eof = 1;
            len = in->end - start;
            in->next = in->end;
            if (len == 0) {
                *endFlag = 1;
                return 0;
            }
            break;
        }
        // Move the partial line to the front, grow when it fills the buffer, read on.
        const std::int64_t part = in->end - start;
        if (start > 0) {
            std::memmove(b, b + start, static_cast<size_t>(part));
            in->next = 0;
            in->end = part;
        }
        if (part >= in->cap - 1) {
            char *nb = in->cap < (std::int64_t(1) << 30) ? static_cast<char *>(std::realloc(b, static_cast<size_t>(in->cap * 2)))
                                                         : nullptr;
            if (!nb) {
                in->exhausted = 1;
                continue;
            }
            in->buf = nb;
            in->cap *= 2;
        }
        const std::int64_t room = in->cap - 1 - in->end;
        const int want = room > (1 << 30) ? (1 << 30) : static_cast<int>(room);
        int got = in->ci.File_Read(in->ctx, in->handle, in->buf + in->end, want);
        if (got < 0) got = 0;
        if (got > want) got = want;
        in->end += got;
        if (got < want) in->exhausted = 1;
    }
    char *l = in->buf + start;
    if (len > 0 && l[len - 1] == '\r') --len;
    l[len] = 0;
    ++mr01->lineNumber;
    // A NUL inside the line is reported and read as a blank.
    for (char *z = static_cast<char *>(std::memchr(l, 0, static_cast<size_t>(len))); z;
         z = static_cast<char *>(std::memchr(z, 0, static_cast<size_t>(l + len - z)))) {
        if (MPS_MSG(MpsMsgKind_Warning, 11, 0, "Null char in text file")) {
            in->eof = 1;
            *endFlag = 1;
            return 1;
        }
        *z = ' ';
    }
    mr01->rec = l;
    mr01->recLen = len;
    mr01->haveRec = 1;
    mr01->nTerm = 0;
    mr01->nTok = 0;
    *line = l;
    *length = len;
    return 0;
}

int zq_MpsFile01_NextRecordLine(zq_MpsFile01 *mr01, int *endFlag, int skipComments) {
    char *line;
    std::int64_t len;
    for (;;) {
        if (zq_MpsFile01_ReadLine(mr01, &line, &len, endFlag) != 0) return 1;
        if (*endFlag) return 0;
        if (len == 0) continue;
        if (skipComments && line[0] == '*') {
            if (mr01->scanning && MPS_MSG(MpsMsgKind_CommentEcho, 67, 1, "%s", line)) {
                mr01->haveRec = 0;
                *endFlag = 1;
                return 1;
            }
            continue;
        }
        return 0;
    }
}

void zq_MpsFile01_RestoreRecord(zq_MpsFile01 *mr01) {
    char *rec = mr01->rec;
    if (!rec) return;
    if (mr01->splitFree) {
        for (int t = 0; t < mr01->nTok; ++t) {
            char *e = mr01->tokStart[t] + mr01->tokLen[t];
            if (e < rec + mr01->recLen && *e == 0) *e = ' ';
        }
        mr01->nTok = 0;
    } else {
        for (int j = 0; j < mr01->nTerm; ++j)
            if (mr01->termPos[j] < mr01->recLen) rec[mr01->termPos[j]] = mr01->termChar[j];
        mr01->nTerm = 0;
    }
}

namespace {

void ClearFields(zq_MpsFile01 *mr01) {
    for (int k = 1; k <= 6; ++k) {
        mr01->f[k] = nullptr;
        mr01->flen[k] = 0;
    }
}

int SplitFree(zq_MpsFile01 *mr01, int section, int *blank, int keep) {
    const SectionRule &R = kRules[section];
    ClearFields(mr01);
    mr01->splitFree = 1;
    mr01->nTerm = 0;
    char *p = mr01->rec;
    char *e = p + mr01->recLen;
    int T = 0, lastDepth = 0;
    while (T < kMpsMaxTokens) {
        while (p < e && IsBlank(*p)) ++p;
        if (p >= e) break;
        char *start = p;
        int depth = 0;
        if (mr01->usingExtensions) {
            for (; p < e; ++p) {
                if (*p == '(') ++depth;
                else if (*p == ')') --depth;
                else if (IsBlank(*p) && depth <= 0) break;
            }
        } else {
            while (p < e && !IsBlank(*p)) ++p;
        }
        mr01->tokStart[T] = start;
        mr01->tokLen[T] = static_cast<int>(p - start);
        lastDepth = depth;
        if (p < e) *p++ = 0;
        ++T;
    }
    mr01->nTok = T;
    if (T == 0) {
        *blank = 1;
        return 0;
    }
    if (mr01->usingExtensions && keep && lastDepth != 0 &&
        MPS_MSG(MpsMsgKind_Warning, 8, 0, "Quelvo-MP extensions: number of opening and closing brackets mismatch"))
        return 1;
    int use = T;
    bool codeFirst = R.code == kCodeFirst;
    if (section == MpsSection_SETS || section == MpsSection_SOS) {
        const bool isSet = mr01->tokLen[0] == 2 && mr01->tokStart[0][0] == 'S' &&
                           (mr01->tokStart[0][1] == '1' || mr01->tokStart[0][1] == '2');
        bool ok;
        if (section == MpsSection_SETS) {
            ok = T >= 2 && T <= 5;
            codeFirst = T <= 4 && isSet;
        } else {
            ok = T == 1 || T == 2 || T == 4;
            codeFirst = T == 1 || (T == 2 && isSet);
        }
        if (!ok) {
            MPS_MSG(MpsMsgKind_Error, 49, 2, "Unexpected %s in record for section : '%s'", "configuration of fields",
                    R.name);
            return 1;
        }
    } else {
        if (T < R.minTokens) {
            MPS_MSG(MpsMsgKind_Error, 49, 2, "Unexpected %s in record for section : '%s'", "number of fields ", R.name);
            return 1;
        }
        if (T > R.maxTokens) use = R.maxTokens;
    }
    int k = codeFirst ? MpsFieldEnum_code : MpsFieldEnum_nam0;
    for (int t = 0; t < use && k <= 6; ++t, ++k) {
        mr01->f[k] = mr01->tokStart[t];
        mr01->flen[k] = mr01->tokLen[t];
    }
    return 0;
}

void KeepTerm(zq_MpsFile01 *mr01, int pos) {
    if (mr01->nTerm < 7) {
        mr01->termPos[mr01->nTerm] = pos;
        mr01->termChar[mr01->nTerm] = mr01->rec[pos];
        ++mr01->nTerm;
    }
    mr01->rec[pos] = 0;
}

}  // namespace

int zq_MpsFile01_ResplitFree(zq_MpsFile01 *mr01, int section, int *resplit, int keep, int keep2, int *blank) {
    (void)keep2;
    zq_MpsFile01_RestoreRecord(mr01);
    if (mr01->scanning && mr01->format >= 0) mr01->switchedInScan = 1;
    mr01->format = -1;
    *resplit = 1;
    *blank = 0;
    ClearFields(mr01);
    const char *p = mr01->rec;
    const char *e = p + mr01->recLen;
    while (p < e && IsBlank(*p)) ++p;
    if (p >= e || *p == '*') {
        *blank = 1;
        mr01->splitFree = 1;
        mr01->nTok = 0;
        return 0;
    }
    return SplitFree(mr01, section, blank, keep);
}

int zq_MpsFile01_SplitRecord(zq_MpsFile01 *mr01, int section, int *blank, int *resplit, int keep, int keep2) {
    *blank = 0;
    *resplit = 0;
    if (section < 0 || section >= MpsSection_COUNT || kRules[section].fieldsRead == 0 || !mr01->rec) {
        *blank = 1;
        return 0;
    }
    if (mr01->format < 0) return SplitFree(mr01, section, blank, keep);
    const SectionRule &R = kRules[section];
    ClearFields(mr01);
    mr01->splitFree = 0;
    mr01->nTerm = 0;
    char *L = mr01->rec;
    const std::int64_t len = mr01->recLen;
    const bool checking = mr01->format == 0;
    int mask = 0;
    int violation = 0;  // 1 separator, 2 configuration
    for (int k = 1; k <= 6; ++k) {
        const int s = mr01->fieldFirst[k], e = mr01->fieldLast[k];
        const int ep = k == 1 ? 0 : mr01->fieldLast[k - 1];
        if (len >= s && k <= R.fieldsRead) {
            bool sepBlank = true;
            bool recordEnds = false;
            if (k == 5 && !IsBlank(L[ep - 1]) && !IsBlank(L[ep])) {
                // The number of field 4 runs on into the separator.
                std::int64_t q = ep;
                while (q < len && !IsBlank(L[q])) ++q;
                while (q < len && IsBlank(L[q])) ++q;
                if (q >= len) recordEnds = true;
                else sepBlank = false;
            } else {
                int i = ep;
                while (i <= s - 2 && IsBlank(L[i])) ++i;
                if (i <= s - 2) {
                    if (L[i] != '*') sepBlank = false;
                    else
                        for (++i; i <= s - 2; ++i)
                            if (!IsBlank(L[i]) && L[i] != '*') {
                                sepBlank = false;
                                break;
                            }
                }
            }
            if (recordEnds) break;
            if (!sepBlank && checking) {
                violation = 1;
                break;
            }
            const std::int64_t lastCol = len < e ? len : e;
            bool allBlank = true;
            for (std::int64_t i = s - 1; i < lastCol; ++i)
                if (!IsBlank(L[i])) {
                    allBlank = false;
                    break;
                }
            if (!allBlank) {
                mask |= 1 << (k - 1);
                const bool isName = k == MpsFieldEnum_nam0 || k == MpsFieldEnum_nam1 || k == MpsFieldEnum_nam2;
                if (isName && len < e) {
                    const int have = static_cast<int>(len - (s - 1));
                    std::memcpy(mr01->nameBuffer, L + s - 1, static_cast<size_t>(have));
                    std::memset(mr01->nameBuffer + have, ' ', static_cast<size_t>(mr01->nameLength - have));
                    mr01->nameBuffer[mr01->nameLength] = 0;
                    mr01->f[k] = mr01->nameBuffer;
                } else {
                    mr01->f[k] = L + s - 1;
                }
                mr01->flen[k] = mr01->fieldWidth[k];
            }
            KeepTerm(mr01, ep);
        } else {
            if (len > ep && k != 5) {
                if (!IsBlank(L[ep]) && checking) {
                    violation = 1;
                    break;
                }
                KeepTerm(mr01, ep);
            }
            break;
        }
    }
    if (!violation && checking && !((R.accepted >> mask) & 1ull)) violation = 2;
    if (violation) {
        if (mr01->fixedOnly) {
            if (violation == 1)
                MPS_MSG(MpsMsgKind_Warning, 10, 1, "File not in fixed format : %s", "non-whitespace in field separators");
            else
                MPS_MSG(MpsMsgKind_Warning, 10, 1,
                        "File not in fixed format : unexpected configuration of fields in record for section : %s",
                        R.name);
            return 1;
        }
        if (MPS_MSG(MpsMsgKind_Info, 4, 0, "Switching to free format")) return 1;
        return zq_MpsFile01_ResplitFree(mr01, section, resplit, keep, keep2, blank);
    }
    if (mask == 0) *blank = 1;
    return 0;
}

int zq_MpsFile01_ParseValue(zq_MpsFile01 *mr01, const char *field, double *value) {
    *value = 0.0;
    if (!field) {
        if (MPS_MSG(MpsMsgKind_Warning, 29, 0, "Expecting numerical value. Missing value treated as 0")) return 1;
        return 0;
    }
    char *end = nullptr;
    const double v = zq_utils4c_StrToDouble(field, &end);
    const char *p = end;
    bool ok = end != field;
    if (ok) {
        while (IsBlank(*p)) ++p;
        ok = *p == 0;
    }
    if (ok) {
        *value = v;
        // A number beyond the range of a double is an infinity, never the
        // largest double: the callbacks apply their own rules to infinities
        // (bounds and right-hand sides take them, coefficients refuse them).
        if (std::fabs(v) >= DBL_MAX) {
            errno = 0;
            const double w = std::strtod(field, nullptr);
            if (errno == ERANGE && std::isinf(w)) *value = w;
        }
        return 0;
    }
    if (mr01->format == 1 && end != field)
        MPS_MSG(MpsMsgKind_Error, 34, 1,
                "Bad floating point string: '%s'. Free format parsing may be required. Try setting MPSFORMAT to 1.",
                field);
    else
        MPS_MSG(MpsMsgKind_Error, 33, 1, "Invalid floating point value : '%s'", field);
    return 1;
}

// ---- section readers ------------------------------------------------------------------

namespace {

// Reads the next record of a section (comments skipped). 0 with *more 1 for a
// data record split into fields, *more 0 at the next header or the end of the
// input; 1 on failure.
int NextDataRecord(zq_MpsFile01 *mr01, int section, int *more) {
    *more = 0;
    for (;;) {
        int end = 0;
        if (zq_MpsFile01_NextRecordLine(mr01, &end, 1) != 0) return 1;
        if (end) return 0;
        if (!IsBlank(mr01->rec[0])) return 0;
        int blank = 0, resplit = 0;
        if (zq_MpsFile01_SplitRecord(mr01, section, &blank, &resplit, mr01->scanning, 0) != 0) return 1;
        if (blank) continue;
        *more = 1;
        return 0;
    }
}

// Skips the records of a section (lines that begin with a blank or tab).
int SkipSectionRecords(zq_MpsFile01 *mr01) {
    for (;;) {
        int end = 0;
        if (zq_MpsFile01_NextRecordLine(mr01, &end, 1) != 0) return 1;
        if (end || !IsBlank(mr01->rec[0])) return 0;
    }
}

// Makes the row work arrays hold rows + 1 entries (marks cleared).
int SizeRowArrays(zq_MpsFile01 *mr01, int rows) {
    const size_t n = static_cast<size_t>(rows) + 1;
    int *mark = static_cast<int *>(std::realloc(mr01->rowMark, n * sizeof(int)));
    if (!mark) return 1;
    mr01->rowMark = mark;
    std::memset(mark, 0, n * sizeof(int));
    if (rows > mr01->colCapacity) {
        int *ri = static_cast<int *>(std::realloc(mr01->mrind, n * sizeof(int)));
        if (!ri) return 1;
        mr01->mrind = ri;
        double *rv = static_cast<double *>(std::realloc(mr01->drmatval, n * sizeof(double)));
        if (!rv) return 1;
        mr01->drmatval = rv;
        mr01->colCapacity = rows;
    }
    mr01->workRows = rows;
    return 0;
}

// Value field helpers: the first non-blank word of a header after its keyword.
char *WordAfter(char *text, int skip) {
    char *p = text;
    for (int i = 0; i < skip && *p; ++i) ++p;
    while (*p && IsBlank(*p)) ++p;
    return p;
}

int ReadName(zq_MpsFile01 *mr01) {
    char *name = nullptr;
    char blanks[kMpsNameUnit + 1] = "        ";
    if (mr01->format >= 0 && mr01->fixedOnly) {
        const int col = mr01->fieldFirst[MpsFieldEnum_nam1];
        name = mr01->recLen >= col ? mr01->rec + col - 1 : blanks;
    } else {
        name = WordAfter(mr01->rec, 4);
        if (!*name) {
            int end = 0;
            if (zq_MpsFile01_NextRecordLine(mr01, &end, 1) != 0) return 1;
            if (end) {
                MPS_MSG(MpsMsgKind_Error, 41, 0, "Missing problem name in section NAME");
                return 1;
            }
            if (!IsBlank(mr01->rec[0])) {
                if (!mr01->sProbName && !(mr01->sProbName = CopyText(blanks, kMpsNameUnit))) {
                    MPS_MSG(MpsMsgKind_Error, 35, 0, "Insufficient memory ");
                    return 1;
                }
                return 0;
            }
            name = WordAfter(mr01->rec, 0);
        }
    }
    if (!mr01->sProbName && !(mr01->sProbName = CopyText(name, static_cast<int>(std::strlen(name))))) {
        MPS_MSG(MpsMsgKind_Error, 35, 0, "Insufficient memory ");
        return 1;
    }
    int end = 0;
    return zq_MpsFile01_NextRecordLine(mr01, &end, 1);
}

// The word of a one-word section: on the header after `skip` characters, or on the next indented line.
// Gives null (and *missing 1) when there is none.
int OneWord(zq_MpsFile01 *mr01, int skip, char **word, int *missing) {
    *missing = 0;
    *word = WordAfter(mr01->rec, skip);
    if (**word) return 0;
    int end = 0;
    if (zq_MpsFile01_NextRecordLine(mr01, &end, 1) != 0) return 1;
    if (end || !IsBlank(mr01->rec[0])) {
        *missing = 1;
        return 0;
    }
    *word = WordAfter(mr01->rec, 0);
    if (!**word) *missing = 1;
    return 0;
}

int ReadObjName(zq_MpsFile01 *mr01) {
    char *w;
    int missing;
    if (OneWord(mr01, 8, &w, &missing) != 0) return 1;
    if (missing) {
        MPS_MSG(MpsMsgKind_Error, 37, 0, "Row name is missing in section OBJNAME");
        return 1;
    }
    int len = 0;
    while (w[len] && !IsBlank(w[len])) ++len;
    const int n = mr01->format >= 0 && len < mr01->nameLength ? mr01->nameLength : len;
    if (!mr01->prefObjName) {
        if (!mr01->sObjName) {
            char *copy = static_cast<char *>(std::malloc(static_cast<size_t>(n) + 1));
            if (!copy) {
                MPS_MSG(MpsMsgKind_Error, 35, 0, "Insufficient memory ");
                return 1;
            }
            std::memcpy(copy, w, static_cast<size_t>(len));
            std::memset(copy + len, ' ', static_cast<size_t>(n - len));
            copy[n] = 0;
            mr01->sObjName = copy;
        } else {
            const char keep = w[len];
            w[len] = 0;
            const bool same = zq_MpsFile01_NamesEqual(w, mr01->sObjName);
            w[len] = keep;
            if (!same && MPS_MSG(MpsMsgKind_Info, 0, 2, "Multiple names for section %s. Keeping coefficients for name '%s'.",
                                 "Obj", mr01->sObjName))
                return 1;
        }
    }
    mr01->bObjNameGiven = 1;
    int end = 0;
    return zq_MpsFile01_NextRecordLine(mr01, &end, 1);
}

// "MAX" or "MIN" followed by a leading part of "IMIZE", then the end, a blank, a tab or "$".
bool SenseWord(const char *w, const char *stem) {
    for (int i = 0; i < 3; ++i)
        if ((w[i] & ~0x20) != stem[i]) return false;
    const char *rest = "IMIZE";
    int i = 3;
    for (int j = 0; rest[j] && w[i] && (w[i] & ~0x20) == rest[j]; ++j) ++i;
    return w[i] == 0 || IsBlank(w[i]) || w[i] == '$';
}

int ReadObjSense(zq_MpsFile01 *mr01) {
    char *w;
    int missing;
    if (OneWord(mr01, 8, &w, &missing) != 0) return 1;
    if (missing) {
        MPS_MSG(MpsMsgKind_Error, 38, 0, "Missing objective sense in section OBJSENSE");
        return 1;
    }
    if (SenseWord(w, "MAX")) {
        MPS_CB(mr01->ci.Prob_SetObjSense(mr01->ctx, MpsObjSenseEnum_MAXIMIZE));
    } else if (SenseWord(w, "MIN")) {
        MPS_CB(mr01->ci.Prob_SetObjSense(mr01->ctx, MpsObjSenseEnum_MINIMIZE));
    } else if (!mr01->scanning && MPS_MSG(MpsMsgKind_Error, 52, 1, "Wrong objective sense: '%s'", w)) {
        return 1;
    }
    int end = 0;
    return zq_MpsFile01_NextRecordLine(mr01, &end, 1);
}

// ROWS (3), DELAYEDROWS/LAZYCONS (4, 5), MODELCUTS/USERCUTS (6, 7).
int ReadRowSection(zq_MpsFile01 *mr01, int section) {
    const bool delayed = section == MpsSection_DELAYEDROWS || section == MpsSection_LAZYCONS;
    const bool cuts = section == MpsSection_MODELCUTS || section == MpsSection_USERCUTS;
    if (delayed) {
        if (mr01->sectionSeen[MpsSection_COLUMNS]) {
            MPS_MSG(MpsMsgKind_Error, 58, 0,
                    "Definition of delayed rows (lazy constrains) should preceed the COLUMNS section");
            return 1;
        }
        if (section == MpsSection_DELAYEDROWS && mr01->sectionSeen[MpsSection_LAZYCONS]) {
            MPS_MSG(MpsMsgKind_Error, 56, 0, "Section synonims DELAYEDROWS and LAZYCONS are not allowed in the same file");
            return 1;
        }
    }
    if (cuts) {
        const int rowsSoFar = mr01->scanning ? mr01->dim_max.nRows : mr01->nameCount[MpsName_Rows];
        if (!mr01->sectionSeen[MpsSection_ROWS] || rowsSoFar == 0) {
            MPS_MSG(MpsMsgKind_Error, 59, 0, "No rows specified before model cuts (user cuts)");
            return 1;
        }
        if (mr01->sectionSeen[MpsSection_COLUMNS]) {
            MPS_MSG(MpsMsgKind_Error, 60, 0, "Definition of model cuts (user cuts) should preceed the COLUMNS section");
            return 1;
        }
        if (mr01->sectionSeen[section == MpsSection_MODELCUTS ? MpsSection_USERCUTS : MpsSection_MODELCUTS]) {
            MPS_MSG(MpsMsgKind_Error, 62, 0, "Section synonims MODELCUTS and USERCUTS are not allowed in the same file");
            return 1;
        }
    }
    const bool rowsExist = mr01->nameHash[MpsName_Rows] != nullptr;
    bool matchKnown = false;
    int knownPos = 1;
    if (section == MpsSection_ROWS) {
        mr01->iObj = 0;
        matchKnown = rowsExist && mr01->kindFlag[MpsName_Rows];
    } else {
        mr01->kindFlag[MpsName_Rows] = 0;
    }
    int sectionRow = 0;
    for (;;) {
        int more = 0;
        if (NextDataRecord(mr01, MpsSection_ROWS, &more) != 0) return 1;
        if (!more) break;
        const char *code = mr01->f[MpsFieldEnum_code];
        const char *name = mr01->f[MpsFieldEnum_nam0];
        if (!code || !name) {
            MPS_MSG(MpsMsgKind_Error, 49, 2, "Unexpected %s in record for section : '%s'", "configuration of fields",
                    "ROWS");
            return 1;
        }
        const int nameLen = mr01->flen[MpsFieldEnum_nam0];
        int i = 0;
        if (!rowsExist) {
            ++mr01->dim_max.nRows;
            i = ++sectionRow;
            if (nameLen > mr01->longestName) mr01->longestName = nameLen;
        } else if (matchKnown) {
            if (knownPos > mr01->nameCount[MpsName_Rows]) continue;
            const char *known = zq_MpsFile01_GetName(mr01, MpsName_Rows, knownPos);
            if (static_cast<int>(std::strlen(known)) != nameLen || std::memcmp(known, name, static_cast<size_t>(nameLen)) != 0)
                continue;
            i = knownPos++;
        } else {
            int existed = 0;
            if (zq_MpsFile01_AddName(mr01, MpsName_Rows, name, nameLen, &i, &existed) != 0) return 1;
            if (existed) {
                if (MPS_MSG(MpsMsgKind_Warning, 15, 2, "Ignoring repeated specification for %s : '%s'", "row", name))
                    return 1;
                continue;
            }
        }
        const char c = code[0] == ' ' ? code[1] : code[0];
        int iRowBoundsType;
        switch (c) {
            case 'N': iRowBoundsType = MpsVectorBoundsTypesEnum_FR; break;
            case 'G': iRowBoundsType = MpsVectorBoundsTypesEnum_LO; break;
            case 'L': iRowBoundsType = MpsVectorBoundsTypesEnum_UP; break;
            case 'E': iRowBoundsType = MpsVectorBoundsTypesEnum_FX; break;
            default:
                MPS_MSG(MpsMsgKind_Error, 50, 1, "Unexpected row type : '%s'", code);
                return 1;
        }
        bool mark = delayed || cuts;
        if (mark && iRowBoundsType == MpsVectorBoundsTypesEnum_FR) {
            mark = false;
            const int stop =
                delayed ? MPS_MSG(MpsMsgKind_Warning, 55, 1,
                                  "Delayed row (lazy constraint) %s is not allowed to be of type 'N'. Row ignored.", name)
                        : MPS_MSG(MpsMsgKind_Warning, 61, 1,
                                  "Model cut (user cut) %s is not allowed to be of type 'N'. Row ignored.", name);
            if (stop) return 1;
        }
        if (section == MpsSection_ROWS && iRowBoundsType == MpsVectorBoundsTypesEnum_FR && mr01->iObj == 0) {
            if (!mr01->bObjNameGiven) {
                mr01->iObj = i;
                if (!mr01->sObjName && !(mr01->sObjName = CopyText(name, nameLen))) {
                    MPS_MSG(MpsMsgKind_Error, 35, 0, "Insufficient memory ");
                    return 1;
                }
            } else if (mr01->sObjName) {
                bool same;
                if (mr01->format < 0) {
                    same = zq_MpsFile01_NamesEqual(name, mr01->sObjName);
                } else {
                    const int ol = static_cast<int>(std::strlen(mr01->sObjName));
                    same = ol == nameLen && std::memcmp(name, mr01->sObjName, static_cast<size_t>(nameLen)) == 0;
                }
                if (same) mr01->iObj = i;
            }
        }
        if (!mr01->scanning) {
            MPS_CB(mr01->ci.Row_SetBounds(mr01->ctx, 1, i, iRowBoundsType, 0.0, 0.0));
            if (mark && delayed) MPS_CB(mr01->ci.Row_SetDelayed(mr01->ctx, i));
            if (mark && cuts) MPS_CB(mr01->ci.Row_SetModelCut(mr01->ctx, i));
        }
    }
    if (rowsExist) {
        mr01->kindFlag[MpsName_Rows] = 1;
        if (section == MpsSection_ROWS && mr01->bObjNameGiven && mr01->iObj == 0) {
            MPS_MSG(MpsMsgKind_Error, 40, 1, "Objective row %s defined in section OBJNAME or in MPSOBJNAME was not found",
                    mr01->sObjName ? mr01->sObjName : "");
            return 1;
        }
        if (SizeRowArrays(mr01, mr01->nameCount[MpsName_Rows]) != 0) {
            MPS_MSG(MpsMsgKind_Error, 35, 0, "Insufficient memory ");
            return 1;
        }
    }
    return 0;
}

int AddCoefficient(zq_MpsFile01 *mr01, int *len, int row, double value) {
    if (*len >= mr01->colCapacity) {
        int cap = mr01->colCapacity * 2;
        if (cap < kMpsColBufferMinCapacity) cap = kMpsColBufferMinCapacity;
        const size_t n = static_cast<size_t>(cap) + 1;
        int *ri = static_cast<int *>(std::realloc(mr01->mrind, n * sizeof(int)));
        if (ri) mr01->mrind = ri;
        double *rv = ri ? static_cast<double *>(std::realloc(mr01->drmatval, n * sizeof(double))) : nullptr;
        if (!rv) {
            MPS_MSG(MpsMsgKind_Error, 35, 0, "Insufficient memory ");
            return 1;
        }
        mr01->drmatval = rv;
        mr01->colCapacity = cap;
    }
    ++*len;
    mr01->mrind[*len] = row;
    mr01->drmatval[*len] = value;
    return 0;
}

// One (row, value) pair of a COLUMNS record in the read pass.
int ColumnPair(zq_MpsFile01 *mr01, int j, const char *colName, int field, int *len) {
    const char *rowName = mr01->f[field];
    int row = 0;
    if (!zq_MpsFile01_FindName(mr01, MpsName_Rows, rowName, mr01->flen[field], &row)) {
        // The pair is dropped; the record's other pair is still read.
        return MPS_MSG(MpsMsgKind_Warning, 22, 2, "Ignoring unknown row name '%s' found in column '%s'", rowName,
                       colName);
    }
    double dTemp;
    if (zq_MpsFile01_ParseValue(mr01, mr01->f[field + 1], &dTemp) != 0) return 1;
    if (row == mr01->iObj) {
        MPS_CB(mr01->ci.Col_SetObj(mr01->ctx, j, dTemp));
        if (!mr01->keepObjInMatrix) return 0;
    }
    if (!mr01->keepFreeRowCoeffs) {
        const int i = row;
        int iType = 0;
        MPS_CB(mr01->ci.Row_GetBoundType(mr01->ctx, i, &iType));
        if (iType == MpsVectorBoundsTypesEnum_FR) return 0;
    }
    return AddCoefficient(mr01, len, row, dTemp);
}

bool FieldIs(const char *field, const char *word) { return field && zq_MpsFile01_NamesEqual(field, word); }

int EndColumn(zq_MpsFile01 *mr01, int j, int *count, std::int64_t *total) {
    const int len = *count;
    *total += len;
    *count = 0;
    if (!mr01->scanning && j > 0) MPS_CB(mr01->ci.Col_SetCoeffs(mr01->ctx, j, len, mr01->mrind, mr01->drmatval));
    return 0;
}

int ReadColumns(zq_MpsFile01 *mr01) {
    const bool reading = !mr01->scanning;
    const bool colsKnown = reading && mr01->kindFlag[MpsName_Cols];
    int knownPos = 1;
    int j = 0;             // current column (read pass index; scanning: count)
    bool current = false;  // a current column exists
    bool ignored = false;  // the current column is a repeat and is passed over
    bool intMode = false;
    int len = 0;           // read pass: kept coefficients of the column
    std::int64_t total = 0;
    mr01->prevColLen = 0;
    if (reading && mr01->nSlpItems != 0) {
        int EqnCol = 0, existed = 0;
        if (colsKnown) {
            EqnCol = knownPos++;
        } else if (zq_MpsFile01_AddName(mr01, MpsName_Cols, "=", 1, &EqnCol, &existed) != 0) {
            return 1;
        }
        if (EqnCol > 0) {
            MPS_CB(mr01->ci.Col_SetBounds(mr01->ctx, 1, EqnCol, MpsVectorBoundsTypesEnum_LO, 0.0, 0.0));
            MPS_CB(mr01->ci.Col_SetCoeffs(mr01->ctx, EqnCol, 0, NULL, NULL));
        }
    }
    for (;;) {
        int more = 0;
        if (NextDataRecord(mr01, MpsSection_COLUMNS, &more) != 0) return 1;
        if (!more) break;
        char **f = mr01->f;
        // Marker records.
        if (FieldIs(f[MpsFieldEnum_nam1], "'MARKER'")) {
            const char *type = nullptr;
            if (mr01->format < 0) {
                type = f[MpsFieldEnum_val1];
            } else if (f[MpsFieldEnum_nam2]) {
                type = f[MpsFieldEnum_nam2];
            } else {
                int resplit = 0, blank = 0;
                if (zq_MpsFile01_ResplitFree(mr01, MpsSection_COLUMNS, &resplit, mr01->scanning, 0, &blank) != 0)
                    return 1;
                if (!blank) type = f[MpsFieldEnum_val1];
                // The previous column name loses its padding with the format.
                while (mr01->prevColLen > 0 && IsBlank(mr01->prevCol[mr01->prevColLen - 1])) --mr01->prevColLen;
            }
            if (FieldIs(type, "'INTORG'")) intMode = true;
            else if (FieldIs(type, "'INTEND'")) intMode = false;
            else {
                MPS_MSG(MpsMsgKind_Error, 32, 1, "Invalid column marker type found : '%s'", type ? type : "");
                return 1;
            }
            continue;
        }
        const bool formula = f[MpsFieldEnum_val1] && f[MpsFieldEnum_val1][0] == '=' &&
                             (f[MpsFieldEnum_val1][1] == 0 || IsBlank(f[MpsFieldEnum_val1][1]));
        const char *name = f[MpsFieldEnum_nam0];
        int nameLen = mr01->flen[MpsFieldEnum_nam0];
        if (name && mr01->format >= 0) {
            bool blankHead = true;
            for (int i = 0; i < kMpsNameUnit && i < nameLen; ++i)
                if (!IsBlank(name[i])) blankHead = false;
            if (blankHead) name = nullptr;
        }
        const bool eqnEntry = formula && name && nameLen == 1 && name[0] == '=';
        if (!name) {
            if (!current) {
                MPS_MSG(MpsMsgKind_Error, 36, 0, "Column name is missing");
                return 1;
            }
        } else if (!eqnEntry && !(current && nameLen == mr01->prevColLen &&
                                  std::memcmp(name, mr01->prevCol, static_cast<size_t>(nameLen)) == 0)) {
            // A new column.
            if (current && !ignored && EndColumn(mr01, j, &len, &total) != 0) return 1;
            if (!Reserve(&mr01->prevCol, &mr01->prevColCap, nameLen + 1)) {
                MPS_MSG(MpsMsgKind_Error, 35, 0, "Insufficient memory ");
                return 1;
            }
            std::memcpy(mr01->prevCol, name, static_cast<size_t>(nameLen));
            mr01->prevCol[nameLen] = 0;
            mr01->prevColLen = nameLen;
            current = true;
            ignored = false;
            if (!reading) {
                ++mr01->dim_max.nCols;
                if (nameLen > mr01->longestName) mr01->longestName = nameLen;
                if (intMode) ++mr01->dim_max.nMIPEnts;
                j = mr01->dim_max.nCols;
            } else if (colsKnown) {
                const char *known = zq_MpsFile01_GetName(mr01, MpsName_Cols, knownPos);
                if (static_cast<int>(std::strlen(known)) == nameLen &&
                    std::memcmp(known, name, static_cast<size_t>(nameLen)) == 0) {
                    j = knownPos++;
                } else {
                    ignored = true;
                }
            } else {
                int existed = 0;
                if (zq_MpsFile01_AddName(mr01, MpsName_Cols, name, nameLen, &j, &existed) != 0) return 1;
                if (existed) {
                    ignored = true;
                    if (MPS_MSG(MpsMsgKind_Warning, 15, 2, "Ignoring repeated specification for %s : '%s'", "col",
                                mr01->prevCol))
                        return 1;
                }
            }
            if (reading && !ignored) {
                MPS_CB(mr01->ci.Col_SetBounds(mr01->ctx, 1, j, MpsVectorBoundsTypesEnum_LO, 0.0, 0.0));
                if (intMode) MPS_CB(mr01->ci.Col_SetDiscreteType(mr01->ctx, j, MpsColumnTypesEnum_BV, 0.0));
            }
        }
        if (formula) {
            if (!eqnEntry && ignored) continue;
            if (reading) {
                int iRow = 0;
                const char *rowName = f[MpsFieldEnum_nam1];
                if (!rowName || !zq_MpsFile01_FindName(mr01, MpsName_Rows, rowName, mr01->flen[MpsFieldEnum_nam1], &iRow)) {
                    if (MPS_MSG(MpsMsgKind_Warning, 22, 2, "Ignoring unknown row name '%s' found in column '%s'",
                                rowName ? rowName : "", mr01->prevCol))
                        return 1;
                    continue;
                }
                int jCol = j;
                if (eqnEntry) zq_MpsFile01_FindName(mr01, MpsName_Cols, "=", 1, &jCol);
                zq_MpsFile01_RestoreRecord(mr01);
                MPS_CB(mr01->ci.SLP_Formula(mr01->ctx, jCol, iRow, mr01->f[MpsFieldEnum_val1]));
            } else {
                // Everything after the third word is the formula.
                char *val = f[MpsFieldEnum_val1];
                zq_MpsFile01_RestoreRecord(mr01);
                if (zq_MpsFile01_ScanFormula(mr01, val + 1) != 0) return 1;
                ++mr01->nSlpItems;
            }
            continue;
        }
        if (ignored) continue;
        if (!reading) {
            len += 1 + (f[MpsFieldEnum_nam2] ? 1 : 0);
            continue;
        }
        if (!f[MpsFieldEnum_nam1]) {
            if (MPS_MSG(MpsMsgKind_Warning, 29, 0, "Expecting numerical value. Missing value treated as 0")) return 1;
            continue;
        }
        if (ColumnPair(mr01, j, mr01->prevCol, MpsFieldEnum_nam1, &len) != 0) return 1;
        if (f[MpsFieldEnum_nam2] && ColumnPair(mr01, j, mr01->prevCol, MpsFieldEnum_nam2, &len) != 0) return 1;
    }
    if (current && !ignored && EndColumn(mr01, j, &len, &total) != 0) return 1;
    if (reading && mr01->nSlpItems != 0 && mr01->nameList[MpsName_FormulaIds]) {
        const int nIds = mr01->nameList[MpsName_FormulaIds]->top;
        for (int k = 1; k <= nIds; ++k) {
            const char *id = zq_MpsFile01_GetName(mr01, MpsName_FormulaIds, k);
            const int l = static_cast<int>(std::strlen(id));
            int w = 0;
            if (zq_MpsFile01_FindName(mr01, MpsName_FormulaWords, id, l, &w)) continue;
            int i = 0, existed = 0;
            if (zq_MpsFile01_AddName(mr01, MpsName_Cols, id, l, &i, &existed) != 0) return 1;
            if (existed) continue;
            MPS_CB(mr01->ci.Col_SetBounds(mr01->ctx, 1, i, MpsVectorBoundsTypesEnum_LO, 0.0, 0.0));
            MPS_CB(mr01->ci.Col_SetCoeffs(mr01->ctx, i, 0, NULL, NULL));
        }
    }
    if (mr01->nameHash[MpsName_Cols]) mr01->kindFlag[MpsName_Cols] = 1;
    if (mr01->scanning) mr01->dim_max.nElems = total;
    return 0;
}

// Takes the record's vector name (nam0) against the chosen one. 0: use the
// record; 2: pass it over; 1: fail.
int VectorName(zq_MpsFile01 *mr01, char **chosen, const char *what) {
    const char *v = mr01->f[MpsFieldEnum_nam0];
    if (!v) return 0;
    if (*chosen) {
        if (!zq_MpsFile01_NamesEqual(v, *chosen)) {
            if (MPS_MSG(MpsMsgKind_Info, 0, 2, "Multiple names for section %s. Keeping coefficients for name '%s'.", what,
                        *chosen))
                return 1;
            return 2;
        }
        return 0;
    }
    const int l = mr01->flen[MpsFieldEnum_nam0];
    if (!(*chosen = CopyText(v, l))) {
        MPS_MSG(MpsMsgKind_Error, 35, 0, "Insufficient memory ");
        return 1;
    }
    if (l > mr01->longestName) mr01->longestName = l;
    return 0;
}

int ApplyRhs(zq_MpsFile01 *mr01, int i, double b) {
    int iType = 0;
    MPS_CB(mr01->ci.Row_GetBoundType(mr01->ctx, i, &iType));
    switch (iType) {
        case MpsVectorBoundsTypesEnum_FR:
            if (i == mr01->iObj) {
                mr01->dObjRowRhs = b;
                mr01->bObjRowRhs = 1;
            }
            MPS_CB(mr01->ci.Row_SetBounds(mr01->ctx, 0, i, MpsVectorBoundsTypesEnum_FR, b, 0.0));
            return 0;
        case MpsVectorBoundsTypesEnum_LO:
            MPS_CB(mr01->ci.Row_SetBounds(mr01->ctx, 0, i, MpsVectorBoundsTypesEnum_LO, b, 0.0));
            return 0;
        case MpsVectorBoundsTypesEnum_UP:
            MPS_CB(mr01->ci.Row_SetBounds(mr01->ctx, 0, i, MpsVectorBoundsTypesEnum_UP, 0.0, b));
            return 0;
        case MpsVectorBoundsTypesEnum_FX:
            MPS_CB(mr01->ci.Row_SetBounds(mr01->ctx, 0, i, MpsVectorBoundsTypesEnum_FX, b, b));
            return 0;
        default:
            MPS_MSG(MpsMsgKind_CallbackFailure, 64, 3, "Unexpected %s bound type : %i : %s", "row", iType,
                    zq_MpsFile01_GetName(mr01, MpsName_Rows, i));
            return 1;
    }
}

}  // namespace

int zq_MpsFile01_ApplyRange(zq_MpsFile01 *mr01, int i, double r, int scanning) {
    if (scanning) return 0;
    int iType = 0;
    double b = 0.0;
    MPS_CB(mr01->ci.Row_GetBoundType(mr01->ctx, i, &iType));
    switch (iType) {
        case MpsVectorBoundsTypesEnum_FR:
            return MPS_MSG(MpsMsgKind_Warning, 12, 1, "Ignoring range value for free row : '%s'",
                           zq_MpsFile01_GetName(mr01, MpsName_Rows, i));
        case MpsVectorBoundsTypesEnum_LO:
            MPS_CB(mr01->ci.Row_GetLb(mr01->ctx, i, &b));
            if (r == 0.0) MPS_CB(mr01->ci.Row_SetBounds(mr01->ctx, 0, i, MpsVectorBoundsTypesEnum_FX, b, b));
            else MPS_CB(mr01->ci.Row_SetBounds(mr01->ctx, 0, i, MpsVectorBoundsTypesEnum_RG, b , b + fabs(r)));
            return 0;
        case MpsVectorBoundsTypesEnum_UP:
            MPS_CB(mr01->ci.Row_GetUb(mr01->ctx, i, &b));
            if (r == 0.0) MPS_CB(mr01->ci.Row_SetBounds(mr01->ctx, 0, i, MpsVectorBoundsTypesEnum_FX, b, b));
            else MPS_CB(mr01->ci.Row_SetBounds(mr01->ctx, 0, i, MpsVectorBoundsTypesEnum_RG, b - fabs(r), b ));
            return 0;
        case MpsVectorBoundsTypesEnum_FX:
            MPS_CB(mr01->ci.Row_GetLb(mr01->ctx, i, &b));
            if (r > 0.0) MPS_CB(mr01->ci.Row_SetBounds(mr01->ctx, 0, i, MpsVectorBoundsTypesEnum_RG, b, b + fabs(r)));
            else if (r < 0.0) MPS_CB(mr01->ci.Row_SetBounds(mr01->ctx, 0, i, MpsVectorBoundsTypesEnum_RG, b - fabs(r), b));
            return 0;
        default:
            MPS_MSG(MpsMsgKind_CallbackFailure, 64, 3, "Unexpected %s bound type : %i : %s", "row", iType,
                    zq_MpsFile01_GetName(mr01, MpsName_Rows, i));
            return 1;
    }
}

namespace {

// RHS (14) and RANGES (15).
int ReadRhsRanges(zq_MpsFile01 *mr01, int section) {
    const bool rhs = section == MpsSection_RHS;
    if (mr01->rowMark && mr01->workRows > 0)
        std::memset(mr01->rowMark, 0, (static_cast<size_t>(mr01->workRows) + 1) * sizeof(int));
    for (;;) {
        int more = 0;
        if (NextDataRecord(mr01, section, &more) != 0) return 1;
        if (!more) break;
        if (mr01->scanning) continue;
        const int vr = VectorName(mr01, rhs ? &mr01->sRhsName : &mr01->sRangeName, rhs ? "Rhs" : "Range");
        if (vr == 1) return 1;
        if (vr == 2) continue;
        // Each pair is taken on its own: a pair with an unknown or repeated row
        // is dropped with its message and the record's other pair is still read.
        for (int field = MpsFieldEnum_nam1; field <= MpsFieldEnum_nam2; field += 2) {
            const char *rowName = mr01->f[field];
            if (!rowName) {
                if (field == MpsFieldEnum_nam1 &&
                    MPS_MSG(MpsMsgKind_Warning, 29, 0, "Expecting numerical value. Missing value treated as 0"))
                    return 1;
                continue;
            }
            int i = 0;
            if (!zq_MpsFile01_FindName(mr01, MpsName_Rows, rowName, mr01->flen[field], &i) || i > mr01->workRows) {
                const int stop = rhs ? MPS_MSG(MpsMsgKind_Warning, 24, 1, "Ignoring unknown row name '%s' found in RHS", rowName)
                                     : MPS_MSG(MpsMsgKind_Warning, 23, 1, "Ignoring unknown row name '%s' found in RANGE",
                                               rowName);
                if (stop) return 1;
                continue;
            }
            if (mr01->rowMark[i]) {
                const int stop =
                    rhs ? MPS_MSG(MpsMsgKind_Warning, 14, 1, "Ignoring repeated coefficients for row '%s' found in RHS", rowName)
                        : MPS_MSG(MpsMsgKind_Warning, 13, 1, "Ignoring repeated coefficients for row '%s' found in RANGE",
                                  rowName);
                if (stop) return 1;
                continue;
            }
            double v;
            if (zq_MpsFile01_ParseValue(mr01, mr01->f[field + 1], &v) != 0) return 1;
            if (rhs) {
                if (ApplyRhs(mr01, i, v) != 0) return 1;
            } else {
                int bQCQP = 0;
                MPS_CB(mr01->ci.Row_IsQuadratic(mr01->ctx, i, &bQCQP));
                if (bQCQP) {
                    if (MPS_MSG(MpsMsgKind_Warning, 28, 1,
                                "Cannot define range for quadratic rows. Range for row '%s' ignored.", rowName))
                        return 1;
                    continue;
                }
                if (zq_MpsFile01_ApplyRange(mr01, i, v, 0) != 0) return 1;
            }
            mr01->rowMark[i] = 1;
        }
    }
    return 0;
}

// Bound codes.
enum BoundCode { kFR, kFX, kLO, kUP, kMI, kPL, kLI, kUI, kBV, kSC, kSI, kPI, kFI, kBadCode };
BoundCode BoundCodeOf(const char *code) {
    if (!code || !code[0] || !code[1] || (code[2] && !IsBlank(code[2]))) return kBadCode;
    static const char *const names[] = {"FR", "FX", "LO", "UP", "MI", "PL", "LI", "UI", "BV", "SC", "SI", "PI", "FI"};
    for (int c = 0; c < kBadCode; ++c)
        if (code[0] == names[c][0] && code[1] == names[c][1]) return static_cast<BoundCode>(c);
    return kBadCode;
}

}  // namespace

int zq_MpsFile01_ReadBoundRecord(zq_MpsFile01 *mr01) {
    const int vr = VectorName(mr01, &mr01->sBoundName, "Bound");
    if (vr == 1) return 1;
    if (vr == 2) return 0;
    const BoundCode bc = BoundCodeOf(mr01->f[MpsFieldEnum_code]);
    if (mr01->scanning) {
        if ((bc == kFX || bc == kLO || bc == kUP || bc == kLI || bc == kUI) && mr01->format >= 0 &&
            !mr01->f[MpsFieldEnum_val1]) {
            int resplit = 0, blank = 0;
            zq_MpsFile01_ResplitFree(mr01, MpsSection_BOUNDS, &resplit, 1, 0, &blank);
            if (mr01->stopRequested) return 1;
        }
        if (bc >= kLI && bc <= kFI) ++mr01->dim_max.nMIPEnts;
        return 0;
    }
    const char *colName = mr01->f[MpsFieldEnum_nam1];
    if (!colName) {
        MPS_MSG(MpsMsgKind_Error, 36, 0, "Column name is missing");
        return 1;
    }
    int j = 0;
    if (!zq_MpsFile01_FindName(mr01, MpsName_Cols, colName, mr01->flen[MpsFieldEnum_nam1], &j)) {
        if (mr01->nSlpItems != 0 && zq_MpsFile01_NamesEqual(colName, "=") && bc == kFX && mr01->f[MpsFieldEnum_val1]) {
            char *end = nullptr;
            if (zq_utils4c_StrToDouble(mr01->f[MpsFieldEnum_val1], &end) == 1.0) return 0;
        }
        return MPS_MSG(MpsMsgKind_Warning, 18, 1, "Ignoring unknown column name '%s' found in BOUNDS", colName);
    }
    int iColumnBoundsType = 0;
    double lb = 0.0, ub = 0.0;
    MPS_CB(mr01->ci.Col_GetBoundType(mr01->ctx, j, &iColumnBoundsType));
    switch (iColumnBoundsType) {
        case MpsVectorBoundsTypesEnum_FR: lb = -kMpsInfinity; ub = kMpsInfinity; break;
        case MpsVectorBoundsTypesEnum_LO:
            MPS_CB(mr01->ci.Col_GetLb(mr01->ctx, j, &lb));
            ub = kMpsInfinity;
            break;
        case MpsVectorBoundsTypesEnum_UP:
            lb = -kMpsInfinity;
            MPS_CB(mr01->ci.Col_GetUb(mr01->ctx, j, &ub));
            break;
        case MpsVectorBoundsTypesEnum_RG:
        case MpsVectorBoundsTypesEnum_FX:
            MPS_CB(mr01->ci.Col_GetLb(mr01->ctx, j, &lb));
            MPS_CB(mr01->ci.Col_GetUb(mr01->ctx, j, &ub));
            break;
        default:
            MPS_MSG(MpsMsgKind_CallbackFailure, 64, 3, "Unexpected %s bound type : %i : %s", "column", iColumnBoundsType,
                    colName);
            return 1;
    }
    const char *val = mr01->f[MpsFieldEnum_val1];
    double v = 0.0;
    switch (bc) {
        case kFX: case kLO: case kUP: case kLI: case kUI:
            if (zq_MpsFile01_ParseValue(mr01, val, &v) != 0) return 1;
            break;
        case kSC: case kPI:
            if (val && zq_MpsFile01_ParseValue(mr01, val, &v) != 0) return 1;
            break;
        case kSI:
            v = 1.0;
            if (val && zq_MpsFile01_ParseValue(mr01, val, &v) != 0) return 1;
            break;
        case kBadCode:
            MPS_MSG(MpsMsgKind_Error, 46, 2, "Unexpected column type : '%s' : '%s'",
                    mr01->f[MpsFieldEnum_code] ? mr01->f[MpsFieldEnum_code] : "", colName);
            return 1;
        default: break;
    }
    int eColumnType = 0;
    double dTemp = 0.0;
    bool setBounds = true;
    switch (bc) {
        case kFR: lb = -kMpsInfinity; ub = kMpsInfinity; break;
        case kFX: lb = v; ub = v; break;
        case kLO: lb = v; break;
        case kUP: ub = v; break;
        case kMI: lb = -kMpsInfinity; break;
        case kPL: ub = kMpsInfinity; break;
        case kLI: lb = v; eColumnType = MpsColumnTypesEnum_LI; break;
        case kUI: ub = v; eColumnType = MpsColumnTypesEnum_UI; break;
        case kBV: setBounds = false; eColumnType = MpsColumnTypesEnum_BV; dTemp = 1.0; break;
        case kSC: setBounds = false; eColumnType = MpsColumnTypesEnum_SC; dTemp = v; break;
        case kSI: setBounds = false; eColumnType = MpsColumnTypesEnum_SI; dTemp = v; break;
        case kPI: setBounds = false; eColumnType = MpsColumnTypesEnum_PI; dTemp = v; break;
        case kFI: setBounds = false; eColumnType = MpsColumnTypesEnum_FI; dTemp = 0.0; break;
        default: break;
    }
    if (setBounds) {
        if (lb == -kMpsInfinity) iColumnBoundsType = ub == kMpsInfinity ? MpsVectorBoundsTypesEnum_FR : MpsVectorBoundsTypesEnum_UP;
        else if (ub == kMpsInfinity) iColumnBoundsType = MpsVectorBoundsTypesEnum_LO;
        else if (lb == ub) iColumnBoundsType = MpsVectorBoundsTypesEnum_FX;
        else iColumnBoundsType = MpsVectorBoundsTypesEnum_RG;
        MPS_CB(mr01->ci.Col_SetBounds(mr01->ctx, 0, j, iColumnBoundsType, lb, ub));
        if (bc == kLI) dTemp = ub;
        if (bc == kUI) dTemp = ub;
    }
    if (eColumnType != 0) MPS_CB(mr01->ci.Col_SetDiscreteType(mr01->ctx, j, eColumnType, dTemp));
    return 0;
}

namespace {

int ReadBounds(zq_MpsFile01 *mr01) {
    for (;;) {
        int more = 0;
        if (NextDataRecord(mr01, MpsSection_BOUNDS, &more) != 0) return 1;
        if (!more) return 0;
        if (zq_MpsFile01_ReadBoundRecord(mr01) != 0) return 1;
    }
}

// Sections whose readers are not part of this module: skipping them would
// read another model than the file holds, so the read is refused.
int RefuseUnsupported(zq_MpsFile01 *mr01, int id) {
    // Named as the file writes it (QMATRIX is read as QUADOBJ).
    const char *h = mr01->rec ? mr01->rec : kSectionKeyword[id];
    char word[kSectionWordShown + 1];
    size_t n = 0;
    while (n < kSectionWordShown && h[n] && !IsBlank(h[n])) ++n;
    std::memcpy(word, h, n);
    word[n] = 0;
    MPS_MSG(MpsMsgKind_Error, kMpsMsgSectionRefused, 1, "Section %s cannot be read yet: the file is not read", word);
    return 1;
}

int ReadSection(zq_MpsFile01 *mr01, int id) {
    switch (id) {
        case MpsSection_NAME: return ReadName(mr01);
        case MpsSection_OBJSENSE: return ReadObjSense(mr01);
        case MpsSection_OBJNAME: return ReadObjName(mr01);
        case MpsSection_ROWS:
        case MpsSection_DELAYEDROWS:
        case MpsSection_LAZYCONS:
        case MpsSection_MODELCUTS:
        case MpsSection_USERCUTS: return ReadRowSection(mr01, id);
        case MpsSection_COLUMNS: return ReadColumns(mr01);
        case MpsSection_RHS:
        case MpsSection_RANGES: return ReadRhsRanges(mr01, id);
        case MpsSection_BOUNDS: return ReadBounds(mr01);
        case MpsSection_ENDATA: {
            const int stop = mr01->scanning ? MPS_MSG(MpsMsgKind_Info, 3, 0, "Scanning for dimensions complete")
                                            : MPS_MSG(MpsMsgKind_Info, 1, 0, "Read complete ");
            return stop;
        }
        default: return RefuseUnsupported(mr01, id);
    }
}

// Prerequisite of a section (or -1).
int Prerequisite(int id) {
    switch (id) {
        case MpsSection_COLUMNS:
        case MpsSection_RHS:
        case MpsSection_RANGES:
        case MpsSection_INDICATORS: return MpsSection_ROWS;
        case MpsSection_SETS:
        case MpsSection_SOS:
        case MpsSection_QUADOBJ:
        case MpsSection_QCMATRIX:
        case MpsSection_CSECTION:
        case MpsSection_BOUNDS: return MpsSection_COLUMNS;
        default: return -1;
    }
}

void CloseInput(zq_MpsFile01 *mr01) {
    zq_MpsInput *in = mr01->input;
    if (!in) return;
    std::free(in->buf);
    in->buf = nullptr;
    if (in->ci.File_Close) in->ci.File_Close(in->ctx, &in->handle);
    in->opened = 0;
    in->eof = 1;
    mr01->haveRec = 0;
    mr01->rec = nullptr;
}

int OpenInput(zq_MpsInput *in, const char *fileName) {
    in->buf = static_cast<char *>(std::malloc(kMpsInputInitialBytes));
    in->cap = kMpsInputInitialBytes;
    in->next = in->end = in->lineStart = 0;
    in->eof = in->exhausted = 0;
    in->handle = nullptr;
    if (!in->buf) return 1;
    if (in->ci.File_Open(in->ctx, &in->handle, fileName, in->compressed ? "rz" : "rb") != 0) return 1;
    in->opened = 1;
    return 0;
}

// One pass over the file. 0 success, 1 failure (reported).
int RunPass(zq_MpsFile01 *mr01, zq_MpsInput *in, const char *fileName, const char *suffix, bool announce) {
    mr01->lineNumber = 0;
    for (int k = 1; k <= MpsName_KindCount; ++k) mr01->genCounter[k] = 0;
    if (OpenInput(in, fileName) != 0) {
        MPS_MSG(MpsMsgKind_Error, 43, 1, "Unable to open file : '%s' ", fileName);
        return 1;
    }
    if (mr01->ci.Section_Init(mr01->ctx, MpsSection_OTHER, mr01->scanning) != 0)
        return CallbackFailed(mr01, "Section_Init");
    std::memset(mr01->sectionSeen, 0, sizeof(mr01->sectionSeen));
    int end = 0;
    if (mr01->scanning) {
        if (announce && MPS_MSG(MpsMsgKind_Info, 2, 3, "Reading %sfile : '%s'%s", "", fileName, suffix ? suffix : ""))
            return 1;
        char *line;
        std::int64_t len;
        do {
            if (zq_MpsFile01_ReadLine(mr01, &line, &len, &end) != 0) return 1;
        } while (!end && zq_MpsFile01_TextIsBlank(line));
        if (!end && line[0] == '*') {
            if (std::strcmp(line, kMpsExtensionsComment) == 0) {
                mr01->usingExtensions = 1;
                mr01->format = -1;
            }
            if (zq_MpsFile01_NextRecordLine(mr01, &end, 1) != 0) return 1;
        }
    } else if (zq_MpsFile01_NextRecordLine(mr01, &end, 1) != 0) {
        return 1;
    }
    if (end) {
        MPS_MSG(MpsMsgKind_Error, 31, 2, "Empty %s file : %s", "matrix", fileName);
        return 1;
    }
    for (;;) {
        const int id = zq_MpsFile01_SectionId(mr01->rec);
        const bool repeated = id != MpsSection_OTHER && mr01->sectionSeen[id] && id != MpsSection_QCMATRIX &&
                              id != MpsSection_CSECTION;
        if (repeated && mr01->scanning &&
            MPS_MSG(MpsMsgKind_Warning, 17, 1, "Repeated definition of section %s ignored", kSectionKeyword[id]))
            return 1;
        if (id != MpsSection_OTHER && !repeated) {
            const int pre = Prerequisite(id);
            if (pre >= 0 && !mr01->sectionSeen[pre]) {
                MPS_MSG(MpsMsgKind_Error, 42, 2, "Missing prerequisite section %s for section %s", kSectionKeyword[pre],
                        kSectionKeyword[id]);
                return 1;
            }
            if (mr01->ci.Section_Init(mr01->ctx, id, mr01->scanning) != 0) {
                MPS_MSG(MpsMsgKind_CallbackFailure, 63, 1, "Failure in user callback : Section_Init for section : %s",
                        kSectionKeyword[id]);
                return 1;
            }
            if (id == MpsSection_LAZYCONS && mr01->sectionSeen[MpsSection_DELAYEDROWS]) {
                MPS_MSG(MpsMsgKind_Error, 56, 0, "Section synonims DELAYEDROWS and LAZYCONS are not allowed in the same file");
                return 1;
            }
            if (id == MpsSection_USERCUTS && mr01->sectionSeen[MpsSection_MODELCUTS]) {
                MPS_MSG(MpsMsgKind_Error, 62, 0, "Section synonims MODELCUTS and USERCUTS are not allowed in the same file");
                return 1;
            }
            if (ReadSection(mr01, id) != 0) return 1;
            if (mr01->ci.Section_Post(mr01->ctx, id, mr01->scanning) != 0) {
                MPS_MSG(MpsMsgKind_CallbackFailure, 63, 1, "Failure in user callback : Section_Post for section : %s",
                        kSectionKeyword[id]);
                return 1;
            }
            mr01->sectionSeen[id] = 1;
            if (id == MpsSection_ENDATA) break;
            if (!mr01->haveRec) {
                MPS_MSG(MpsMsgKind_Warning, 7, 0, "ENDATA is missing. File is possibly corrupted");
                return 1;
            }
            continue;
        }
        // Unknown header or repeated section.
        if (std::strncmp(mr01->rec, "ENDATA", 6) == 0) break;
        int handled = 0;
        if (id == MpsSection_OTHER && !zq_MpsFile01_TextIsBlank(mr01->rec)) {
            const int lineBefore = mr01->lineNumber;
            if (mr01->ci.Section_HandleUnknown(mr01->ctx, mr01->scanning, mr01->rec, &handled) != 0)
                return CallbackFailed(mr01, "Section_HandleUnknown");
            if (mr01->input->eof && (!mr01->haveRec || !handled)) break;
            // A handler that consumed nothing would meet the same header again.
            if (handled && mr01->lineNumber == lineBefore) handled = 0;
        }
        if (!handled) {
            if (SkipSectionRecords(mr01) != 0) return 1;
        }
        if (!mr01->haveRec) {
            MPS_MSG(MpsMsgKind_Warning, 7, 0, "ENDATA is missing. File is possibly corrupted");
            return 1;
        }
    }
    if (mr01->ci.Section_Post(mr01->ctx, MpsSection_OTHER, mr01->scanning) != 0)
        return CallbackFailed(mr01, "Section_Post");
    CloseInput(mr01);
    return 0;
}

}  // namespace

int zq_MpsFile01_Read(zq_MpsFile01 *mr01, const char *fileName, void *ctx, const MpsReaderCallbacks *callbacks,
                      const char *suffix) {
    mr01->fileKind = 0;
    zq_MpsFile01_Free(mr01, 1);
    mr01->msgText = tk_text_new();
    if (!mr01->msgText) return 1;
    for (int k = 1; k <= 6; ++k) mr01->fieldWidth[k] = mr01->fieldLast[k] - mr01->fieldFirst[k] + 1;
    mr01->lastWarning = kMpsNoWarning;
    std::memset(mr01->repeatCount, 0, sizeof(mr01->repeatCount));
    std::memset(mr01->nameCount, 0, sizeof(mr01->nameCount));
    std::memset(&mr01->dim_max, 0, sizeof(mr01->dim_max));
    std::memset(mr01->kindFlag, 0, sizeof(mr01->kindFlag));
    mr01->nCones = 0;
    mr01->nSlpItems = 0;
    mr01->nFormulaWords = 0;
    mr01->longestName = 0;
    mr01->iObj = 0;
    mr01->bObjRowRhs = 0;
    mr01->dObjRowRhs = 0.0;
    mr01->stopRequested = 0;
    mr01->usingExtensions = 0;
    mr01->ctx = ctx;
    mr01->ci = *callbacks;
    mr01->fileName = fileName;
    zq_MpsInput input;
    std::memset(&input, 0, sizeof(input));
    input.ci = *callbacks;
    input.ctx = ctx;
    input.compressed = mr01->compressed;
    mr01->input = &input;

    int rc = 0;
    // Preferred names.
    struct {
        const char *pref;
        char **chosen;
        bool counts;
    } prefs[4] = {{mr01->prefObjName, &mr01->sObjName, false},
                  {mr01->prefRhsName, &mr01->sRhsName, true},
                  {mr01->prefBoundName, &mr01->sBoundName, true},
                  {mr01->prefRangeName, &mr01->sRangeName, true}};
    for (auto &p : prefs) {
        if (!p.pref) continue;
        const int l = static_cast<int>(std::strlen(p.pref));
        if (!(*p.chosen = CopyText(p.pref, l))) {
            MPS_MSG(MpsMsgKind_Error, 35, 0, "Insufficient memory ");
            rc = 1;
            break;
        }
        if (p.counts && l > mr01->longestName) mr01->longestName = l;
    }
    mr01->bObjNameGiven = mr01->prefObjName ? 1 : 0;
    // Formula words and identifiers exist in both passes.
    if (rc == 0) {
        if (zq_StringStack_Create(&mr01->nameList[MpsName_FormulaWords]) != 0 ||
            zq_I1xStrHashTable_Create2(&mr01->nameHash[MpsName_FormulaWords], kMpsReservedBuckets, 2.0) != 0 ||
            zq_StringStack_Create(&mr01->nameList[MpsName_FormulaIds]) != 0 ||
            zq_I1xStrHashTable_Create2(&mr01->nameHash[MpsName_FormulaIds], kMpsReservedBuckets, 2.0) != 0) {
            MPS_MSG(MpsMsgKind_Error, 35, 0, "Insufficient memory ");
            rc = 1;
        }
    }
    if (rc == 0) {
        for (int k : {MpsName_FormulaWords, MpsName_FormulaIds}) {
            mr01->nameHash[k]->bGivenLength = 1;
            mr01->nameList[k]->longBlockFactor = kMpsReservedGrowth;
            mr01->nameList[k]->shortBlockFactor = kMpsReservedGrowth;
        }
        for (const char *w : kReservedWords) {
            int idx = 0, existed = 0;
            if (zq_MpsFile01_AddName(mr01, MpsName_FormulaWords, w, static_cast<int>(std::strlen(w)), &idx, &existed) != 0) {
                rc = 1;
                break;
            }
            if (existed) zq_utils4c_SignalFailure("Duplicated reserved name???", 0, kMpsModule, __LINE__);
        }
        mr01->nFormulaWords = mr01->nameCount[MpsName_FormulaWords];
    }
    mr01->switchedInScan = 0;
    bool rescanned = false;
    for (int pass = 1; rc == 0 && pass <= 2; ++pass) {
        mr01->scanning = pass == 1 ? 1 : 0;
        rc = RunPass(mr01, &input, fileName, suffix, !rescanned);
        if (rc != 0 || pass == 2) break;
        // Records counted before a switch to free format were measured by the
        // fixed columns, which can count fewer items than the read pass then
        // finds: the scanning pass runs once more, in free format throughout.
        if (mr01->switchedInScan && !rescanned) {
            rescanned = true;
            std::memset(&mr01->dim_max, 0, sizeof(mr01->dim_max));
            mr01->nCones = 0;
            mr01->nSlpItems = 0;
            mr01->longestName = 0;
            for (auto &p : prefs)
                if (p.pref && p.counts && static_cast<int>(std::strlen(p.pref)) > mr01->longestName)
                    mr01->longestName = static_cast<int>(std::strlen(p.pref));
            DestroyKind(mr01, MpsName_FormulaIds);
            if (zq_StringStack_Create(&mr01->nameList[MpsName_FormulaIds]) != 0 ||
                zq_I1xStrHashTable_Create2(&mr01->nameHash[MpsName_FormulaIds], kMpsReservedBuckets, 2.0) != 0) {
                MPS_MSG(MpsMsgKind_Error, 35, 0, "Insufficient memory ");
                rc = 1;
                break;
            }
            mr01->nameHash[MpsName_FormulaIds]->bGivenLength = 1;
            --pass;
            continue;
        }
        // Between the passes: settle the format, report the dimensions, size the tables.
        if (mr01->format == 0) mr01->format = 1;
        if (mr01->nSlpItems != 0) ++mr01->dim_max.nCols;
        int nl = ((mr01->longestName + kMpsNameUnit - 1) / kMpsNameUnit) * kMpsNameUnit;
        mr01->dim_max.nMPSNameLength = nl < kMpsNameUnit ? kMpsNameUnit : nl;
        const zq_MpsDimMax &d = mr01->dim_max;
        if (mr01->ci.Prob_SetMaxDimensions(mr01->ctx, d.nRows, d.nCols + d.nSLPVariables, d.nElems, d.nSets,
                                           d.nSetMembers, d.nQtr, d.nMIPEnts, d.nMPSNameLength, d.nQconstraints,
                                           d.nQCtotalterms) != 0) {
            CallbackFailed(mr01,
                           "mr01->ci.Prob_SetMaxDimensions(mr01->ctx, mr01->dim_max.nRows, "
                           "mr01->dim_max.nCols+mr01->dim_max.nSLPVariables, mr01->dim_max.nElems, "
                           "mr01->dim_max.nSets, mr01->dim_max.nSetMembers, mr01->dim_max.nQtr, "
                           "mr01->dim_max.nMIPEnts, mr01->dim_max.nMPSNameLength, mr01->dim_max.nQconstraints, "
                           "mr01->dim_max.nQCtotalterms)");
            rc = 1;
            break;
        }
        const int counts[MpsName_KindCount + 1] = {0, d.nRows, d.nCols, d.nSets, 0, 0, mr01->nCones};
        for (int k : {MpsName_Rows, MpsName_Cols, MpsName_Sets, MpsName_Cones}) {
            if (CreateKind(mr01, k, counts[k]) != 0) {
                MPS_MSG(MpsMsgKind_Error, 35, 0, "Insufficient memory ");
                rc = 1;
                break;
            }
        }
    }
    CloseInput(mr01);
    mr01->input = nullptr;
    return rc;
}

void zq_MpsFile01_SetOptions(zq_MpsFile01 *mr01, int mpsformat, int keepNRows) {
    mr01->format = mpsformat == 1 ? -1 : 0;
    mr01->fixedOnly = mpsformat == 0 ? 1 : 0;
    mr01->keepObjInMatrix = keepNRows > 0 ? 1 : 0;
    mr01->keepFreeRowCoeffs = keepNRows > 0 ? 1 : 0;
}

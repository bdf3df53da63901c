// ca_manager_text: controls set from text and parameter values as text: the
// assignment parser behind QLVOparsecontrols, the name test, the set from a
// value text and the value of a parameter as text. A value text with no number
// in it, or a number beyond the parameter's width, is refused with a warning
// rather than stored as 0 or wrapped. Owns nothing beyond one copy of the
// parsed text per call.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "params/ca_manager.h"
#include "params/ca_messages.h"
#include "util/format.h"

namespace {
constexpr char kSeparators[] = ",;\n";  // between assignments
constexpr char kBlanksNl[] = " \t\n";   // what an empty piece may hold
constexpr int kSetRefusedValue = 2;     // SetParamFromText: the value text was refused

bool only_blanks(const char *s, const char *blanks) {
    for (; *s; ++s)
        if (!std::strchr(blanks, *s)) return false;
    return true;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

void trim_in_place(char *s) {
    char *b = s;
    while (is_blank(*b)) ++b;
    size_t n = std::strlen(b);
    while (n > 0 && is_blank(b[n - 1])) --n;
    std::memmove(s, b, n);
    s[n] = '\0';
}

// Decimal integer with optional blanks and sign; false when no digit or when
// the value does not fit in [lo, hi].
bool parse_integer(const char *text, int64_t lo, int64_t hi, int64_t *out, bool *overflow) {
    *overflow = false;
    char *end = nullptr;
    errno = 0;
    long long v = std::strtoll(text, &end, 10);
    if (end == text) return false;
    if (errno == ERANGE || v < lo || v > hi) {
        *overflow = true;
        return false;
    }
    *out = v;
    return true;
}
}  // namespace

int zq_CaManager_IsControlName(const char *name, int *isControl) {
    int row;
    if (name == nullptr || !zq_CaManager_FindParam(nullptr, name, 0, nullptr, &row, "zq_CaManager_IsControlName"))
        return 0;
    if (isControl) *isControl = (paramNameTable[row].flags & kParamFlagControl) ? 1 : 0;
    return 1;
}

int zq_CaManager_SetParamFromText(CaProblem *prob, const char *name, const char *value, int controlsOnly) {
    int row;
    if (name == nullptr || value == nullptr ||
        !zq_CaManager_FindParam(nullptr, name, 0, nullptr, &row, "zq_CaManager_SetParamFromText"))
        return 1;
    const int index = paramNameTable[row].descriptor;
    const ParamDescriptor &d = paramDescriptors[index];
    if (controlsOnly && d.kind != 0) return 1;
    int32_t i32;
    int64_t i64;
    double dbl;
    const void *data;
    uint64_t size;
    bool overflow = false;
    switch (d.type) {
        case 0: {
            bool ok = d.storage == 0 ? parse_integer(value, INT32_MIN, INT32_MAX, &i64, &overflow)
                                     : parse_integer(value, INT64_MIN, INT64_MAX, &i64, &overflow);
            if (!ok) {
                ca_raise(prob, MSG_GENERIC_CA_PARSECONTROLS_WARNING,
                         overflow ? "Value out of range for control:" : "Invalid value for control:", name);
                return kSetRefusedValue;
            }
            if (d.storage == 0) {
                i32 = static_cast<int32_t>(i64);
                data = &i32;
                size = 4;
            } else {
                data = &i64;
                size = 8;
            }
            break;
        }
        case 1: {
            char *end = nullptr;
            errno = 0;
            dbl = std::strtod(value, &end);
            if (end == value || errno == ERANGE) {
                ca_raise(prob, MSG_GENERIC_CA_PARSECONTROLS_WARNING,
                         end == value ? "Invalid value for control:" : "Value out of range for control:", name);
                return kSetRefusedValue;
            }
            data = &dbl;
            size = 8;
            break;
        }
        case 2:
            data = value;
            size = 8;
            break;
        default:
            return 1;
    }
    return zq_CaManager_ProbAccess(prob, index, 1, 0, 0, nullptr, nullptr, data, size, 0) != 0 ? 1 : 0;
}

int zq_CaManager_SetControlFromText(CaProblem *prob, const char *name, const char *value) {
    return zq_CaManager_SetParamFromText(prob, name, value, 1);
}

int zq_CaManager_ParamValueToText(CaProblem *prob, const char *name, char *buffer) {
    int row;
    if (name == nullptr ||
        !zq_CaManager_FindParam(nullptr, name, 0, nullptr, &row, "zq_CaManager_ParamValueToText"))
        return 1;
    const ParamDescriptor &d = paramDescriptors[paramNameTable[row].descriptor];
    const bool control = d.kind == 0;
    constexpr size_t kNumberText = 33;  // room of a formatted number
    switch (d.type) {
        case 0:
            if (d.storage == 0) {
                int v;
                if ((control ? QLVOgetintcontrol_internal(prob, d.publicId, &v)
                             : QLVOgetintattrib_internal(prob, d.publicId, &v)) != 0)
                    return 1;
                zq_utils4c_snprintf(buffer, kNumberText, "%d", v);
            } else {
                int64_t v;
                if ((control ? QLVOgetintcontrol64_internal(prob, d.publicId, &v)
                             : QLVOgetintattrib64_internal(prob, d.publicId, &v)) != 0)
                    return 1;
                zq_utils4c_snprintf(buffer, kNumberText, "%I64i", v);
            }
            trim_in_place(buffer);
            return 0;
        case 1: {
            double v;
            if ((control ? QLVOgetdblcontrol_internal(prob, d.publicId, &v)
                         : QLVOgetdblattrib_internal(prob, d.publicId, &v)) != 0)
                return 1;
            std::snprintf(buffer, kNumberText, "%32.25g", v);
            trim_in_place(buffer);
            return 0;
        }
        case 2:
            return (control ? QLVOgetstrcontrol_internal(prob, d.publicId, buffer)
                            : QLVOgetstrattrib_internal(prob, d.publicId, buffer)) != 0;
        default:
            return 1;
    }
}

int QLVOparsecontrols(CaProblem *prob, const char *text) {
    prob->lastErrorCode = 0;
    prob->lastMessageNumber = 0;
    if (text == nullptr || only_blanks(text, kBlanksNl)) return 0;
    std::string copy;
    std::vector<char *> pieces;
    try {
        copy.assign(text);
        char *s = copy.data();
        pieces.push_back(s);
        for (char *p = s; *p; ++p)
            if (std::strchr(kSeparators, *p)) {
                *p = '\0';
                pieces.push_back(p + 1);
            }
    } catch (...) {
        ca_raise(prob, MSG_GENERIC_CA_PARSECONTROLS_ERROR, "Memory allocation");
        return prob->lastErrorCode;
    }
    int assignments = 0;
    int applied = 0;
    for (char *piece : pieces) {
        if (only_blanks(piece, kBlanksNl)) continue;
        char *eq = std::strchr(piece, '=');
        if (eq == nullptr) continue;
        ++assignments;
        char *name = piece;
        while (is_blank(*name)) ++name;
        if (name == eq) {
            ca_raise(prob, MSG_GENERIC_CA_PARSECONTROLS_WARNING, "Bad control assignment string:", piece);
            continue;
        }
        char *nameEnd = eq;
        while (nameEnd > name && is_blank(nameEnd[-1])) --nameEnd;
        *nameEnd = '\0';
        const char *value = eq + 1;
        int isControl = 0;
        if (!zq_CaManager_IsControlName(name, &isControl)) {
            ca_raise(prob, MSG_GENERIC_CA_PARSECONTROLS_WARNING, "String not control name:", name);
        } else if (!isControl) {
            ca_raise(prob, MSG_GENERIC_CA_PARSECONTROLS_WARNING, "Variable not control:", name);
        } else if (only_blanks(value, kBlanksNl)) {
            ca_raise(prob, MSG_GENERIC_CA_PARSECONTROLS_WARNING, "Empty value string for control:", name);
        } else {
            int rc = zq_CaManager_SetControlFromText(prob, name, value);
            if (rc == 0)
                ++applied;
            else if (rc != kSetRefusedValue)
                ca_raise(prob, MSG_GENERIC_CA_PARSECONTROLS_WARNING, "Internal error setting control:", name);
        }
    }
    // a text whose every assignment was refused is a failed call
    if (assignments > 0 && applied == 0 && prob->lastErrorCode == 0)
        ca_raise(prob, MSG_GENERIC_CA_PARSECONTROLS_ERROR, "No control was set");
    return prob->lastErrorCode;
}

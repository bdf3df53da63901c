// ca_manager_lists: the static parameter name lists (QLVOgetcalist family and
// the exceptions list), the attribute checks, the interval-domain test with
// its infinity words, and the warnings for parameter numbers of the old
// numbering. The lists are generated constants; nothing here allocates
// beyond one copy of a domain text.
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "params/ca_manager.h"
#include "params/ca_messages.h"
#include "qlvo.h"

namespace {
constexpr int kMaxDomainPieces = 2056;  // interval texts of this many pieces are refused

int hand_out(const int *ids, const char *const *names, const int *flags, int **idsOut, const char ***namesOut,
             int **flagsOut) {
    if (idsOut) *idsOut = const_cast<int *>(ids);
    if (namesOut) *namesOut = const_cast<const char **>(names);
    if (flagsOut) *flagsOut = const_cast<int *>(flags);
    return 0;
}
}  // namespace

#define QLVO_CA_HAND_OUT(fn, tag)                                                               \
    extern "C" QLVO_API int fn(int **ids, const char ***names, int **flags) {                                       \
        return hand_out(kCaList_##tag##_ids, kCaList_##tag##_names, kCaList_##tag##_flags, ids, names, flags); \
    }
QLVO_CA_HAND_OUT(QLVOgetcalist, plain)
QLVO_CA_HAND_OUT(QLVOgetcalist_c, c)
QLVO_CA_HAND_OUT(QLVOgetcalist_o, o)
QLVO_CA_HAND_OUT(QLVOgetcalist_d, d)
QLVO_CA_HAND_OUT(QLVOgetcalist_n, n)
#undef QLVO_CA_HAND_OUT

extern "C" QLVO_API int QLVOgetcaexceptionslist(const char ***names) {
    if (names) *names = const_cast<const char **>(kCaExceptionsList);
    return 0;
}

int QLVOcheckintattrib_internal(CaProblem *prob, int id, int expected) {
    prob->lastErrorCode = 0;
    int v;
    if (QLVOgetintattrib_internal(prob, id, &v) != 0) return prob->lastErrorCode;
    if (v != expected)
        ca_raise(prob, MSG_UNEXPECTED_INT_ATTRIB_VALUE, id, static_cast<long long>(expected), static_cast<long long>(v));
    return prob->lastErrorCode;
}

int QLVOcheckintattrib64_internal(CaProblem *prob, int id, int64_t expected) {
    prob->lastErrorCode = 0;
    int64_t v;
    if (QLVOgetintattrib64_internal(prob, id, &v) != 0) return prob->lastErrorCode;
    if (v != expected)
        ca_raise(prob, MSG_UNEXPECTED_INT_ATTRIB_VALUE, id, static_cast<long long>(expected), static_cast<long long>(v));
    return prob->lastErrorCode;
}

int QLVOcheckdblattrib_internal(CaProblem *prob, int id, double expected, double tolerance) {
    prob->lastErrorCode = 0;
    double v;
    if (QLVOgetdblattrib_internal(prob, id, &v) != 0) return prob->lastErrorCode;
    if (std::fabs(v - expected) > tolerance) ca_raise(prob, MSG_UNEXPECTED_DBL_ATTRIB_VALUE, id, expected, v, tolerance);
    return prob->lastErrorCode;
}

int zq_CaManager_ParseInfinityWord(const char *text, int *sign) {
    std::string w;
    for (const char *p = text; *p; ++p) w += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    if (w == "+inf" || w == "inf") {
        *sign = 1;
        return 1;
    }
    if (w == "-inf") {
        *sign = 0;
        return 1;
    }
    return 0;
}

namespace {
std::string trimmed(const std::string &s) {
    size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// One bound: a number, or an infinity word (kind -1 minus, +1 plus, 0 finite).
bool parse_bound(const std::string &text, double *value, int *kind) {
    std::string t = trimmed(text);
    int sign;
    if (zq_CaManager_ParseInfinityWord(t.c_str(), &sign)) {
        *kind = sign ? 1 : -1;
        return true;
    }
    if (t.empty() || !(std::isdigit(static_cast<unsigned char>(t[0])) ||
                       (t[0] == '-' && t.size() > 1 && std::isdigit(static_cast<unsigned char>(t[1])))))
        return false;
    *value = std::strtod(t.c_str(), nullptr);
    *kind = 0;
    return true;
}

void offer(double d, double *best) {
    if (d == 0.0) d = DBL_MIN;
    if (d < *best) *best = d;
}
}  // namespace

int zq_CaManager_TestIntervalDomain(CaProblem *prob, const char *domain, double x, int *inside, int *atMinusInf,
                                    int *atPlusInf, double *distance) {
    const double minusInf = prob->dcom.dmninf, plusInf = prob->dcom.dplinf;
    *inside = 0;
    *atMinusInf = x <= minusInf ? 1 : 0;
    *atPlusInf = x >= plusInf ? 1 : 0;
    *distance = DBL_MAX;
    std::vector<std::string> pieces;
    std::string cur;
    for (const char *p = domain; *p; ++p) {
        if (*p == ';') {
            pieces.push_back(cur);
            cur.clear();
        } else {
            cur += *p;
        }
    }
    pieces.push_back(cur);
    if (pieces.size() >= static_cast<size_t>(kMaxDomainPieces)) return 1;
    for (const std::string &raw : pieces) {
        std::string piece = trimmed(raw);
        if (piece.empty()) continue;
        size_t comma = piece.find(',');
        if (comma == std::string::npos || piece.find(',', comma + 1) != std::string::npos) return 1;
        std::string lo = trimmed(piece.substr(0, comma)), hi = trimmed(piece.substr(comma + 1));
        if (lo.empty() || hi.empty() || (lo[0] != '[' && lo[0] != '(') || (hi.back() != ']' && hi.back() != ')'))
            return 1;
        const bool loClosed = lo[0] == '[', hiClosed = hi.back() == ']';
        double L = 0, U = 0;
        int lk, uk;
        if (!parse_bound(lo.substr(1), &L, &lk) || !parse_bound(hi.substr(0, hi.size() - 1), &U, &uk)) return 1;
        bool contains = false;
        if (lk == -1) {
            if (uk == -1) {
                if (*atMinusInf) contains = true;
                else offer(std::fabs(x - minusInf), distance);
            } else if (uk == 1) {
                contains = true;
            } else if (hiClosed ? x <= U : x < U) {
                contains = true;
            } else {
                offer(std::fabs(x - U), distance);
            }
        } else if (lk == 1) {
            if (uk == 1) {
                if (*atPlusInf) contains = true;
                else offer(std::fabs(x - plusInf), distance);
            }
        } else {
            const bool above = loClosed ? x >= L : x > L;
            if (uk == 1) {
                if (above) contains = true;
                else offer(std::fabs(x - L), distance);
            } else if (uk == 0) {
                if (!above) offer(std::fabs(x - L), distance);
                else if (hiClosed ? x <= U : x < U) contains = true;
                else offer(std::fabs(x - U), distance);
            }
        }
        if (contains) {
            *inside = 1;
            *distance = 0.0;
            return 0;
        }
    }
    return 0;
}

void zq_CaManager_WarnOldParamNumber(CaProblem *prob, int number, const char *routine) {
    if (prob->issv.outputlog <= 1) return;
    if (number < 0)
        ca_raise(prob, MSG_OLDPARAMETERNAME, routine, -number);
    else if (number > 90000)
        ca_raise(prob, MSG_VANISHINGPARAMETERNAME, number, routine);
}

void zq_CaManager_PrintNoDebug(const char *) { std::fputs("Command no available when DEBUG not defined\n", stdout); }

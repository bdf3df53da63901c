// numparse: text to number conversions (see numparse.h).
//
// zq_utils4c_StrToDouble accumulates at most eighteen significant digits in
// two 32-bit parts and scales with the constant power tables below, in a fixed
// order of double operations. The integer family is one template over the
// member's limits (kIntFamily X-macro). No state; tables are read only.
#include "util/numparse.h"

#include <cctype>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Significant digits accumulated by StrToDouble (nine per 32-bit part).
constexpr int kMaxDigits = 18;
constexpr int kDigitsPerPart = 9;
// Doubling-power bits usable; 2^kDoublingBits scaling digits or more over/underflow.
constexpr int kDoublingBits = 9;
constexpr int64_t kScaleLimit = 512;
// Hexadecimal digits of the raw form (the eight bytes of a double).
constexpr int kRawDigits = 16;
// Positions searched for the start of a fixed field, and of an integer field.
constexpr int kFixedFieldSearch = 12;
constexpr int kFixedIntWidth = 12;
// Field width of the stand-in reading state until a reader sets one.
constexpr int kStandinFieldWidth = 12;
// Fraction digits the fixed-field reader weights; later ones add nothing.
constexpr int kFractionDigits = 24;
// Error code of the file reader for a bad character in a field.
constexpr int kFieldErrorBadChar = 32;
// Integer family limits and overflow results, as unsigned 64-bit bit patterns.
constexpr uint64_t kI32Max = 2147483647u;                          // largest int32
constexpr uint64_t kI32MinMagnitude = 2147483648u;                 // magnitude of the smallest int32
constexpr uint64_t kI32OverNeg = uint64_t(-int64_t{2147483647});   // -2147483647
constexpr uint64_t kU32Max = 4294967295u;
constexpr uint64_t kI64Max = 9223372036854775807u;
constexpr uint64_t kI64OverNeg = uint64_t(-int64_t{9223372036854775807});  // -9223372036854775807
constexpr uint64_t kU64Max = UINT64_MAX;
constexpr uint64_t kUnsignedOverNeg = 1u;  // the negated maximum, modulo 2^32 or 2^64

constexpr double kSmallestNormal = 2.2250738585072014e-308;
constexpr double kLargestFinite = 1.7976931348623157e308;

// P[k] = 10^k, exact.
constexpr double P[19] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
                          1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
// B[j] = 10^(2^j).
constexpr double B[kDoublingBits] = {1e1, 1e2, 1e4, 1e8, 1e16, 1e32, 1e64, 1e128, 1e256};
// Exponent digit tables: units, tens, hundreds.
constexpr double U[10] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
constexpr double T[10] = {1e0, 1e10, 1e20, 1e30, 1e40, 1e50, 1e60, 1e70, 1e80, 1e90};
constexpr double H[10] = {1e0,           1e100,         1e200,         1e300,         kLargestFinite,
                          kLargestFinite, kLargestFinite, kLargestFinite, kLargestFinite, kLargestFinite};
// F[i] = 10^-(i+1).
constexpr double F[kFractionDigits] = {1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,  1e-8,
                                       1e-9,  1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15, 1e-16,
                                       1e-17, 1e-18, 1e-19, 1e-20, 1e-21, 1e-22, 1e-23, 1e-24};

// Mantissa digits of the two boundary values that the exponent step pins.
constexpr uint32_t kMinNormalHi = 222507385;
constexpr uint32_t kMinNormalLoZero = 85072012;  // lo at or below: 0
constexpr uint32_t kMinNormalLoTop = 85072017;   // lo above zero bound, up to this: smallest normal
constexpr uint32_t kMaxFiniteHi = 179769313;
constexpr uint32_t kMaxFiniteLo = 48623158;

inline bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }
inline bool is_exp_marker(char c) { return c == 'e' || c == 'E' || c == 'd' || c == 'D'; }

inline int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Digit value of the integer family: 0-9, letters 10-35, else a value no base reaches.
constexpr int kNotADigit = INT_MAX;
inline int alnum_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    return kNotADigit;
}

inline void set_end(char **end, const char *p) {
    if (end) *end = const_cast<char *>(p);
}

// Raw form: p points at the "0" of "0x". Up to sixteen hex digits fill the
// double's bytes from the high-order one down.
double read_raw(const char *p, const char **endp) {
    const char *q = p + 2;
    uint8_t bytes[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    int i = 0;
    *endp = q + kRawDigits;
    for (; i < kRawDigits; ++i) {
        int v = hex_value(q[i]);
        if (v < 0) {
            *endp = (q[i] == '\0' || q[i] == ' ') ? q + i - 1 : q + i;
            break;
        }
        uint8_t &b = bytes[i / 2];
        b = (i % 2 == 0) ? static_cast<uint8_t>(v) : static_cast<uint8_t>((b << 4) + v);
    }
    uint64_t bits = 0;
    for (int j = 0; j < 8; ++j) bits = (bits << 8) | bytes[j];
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Scales by 10^count through the doubling powers, lowest set bit first.
inline double mul_doubling(double v, int64_t count) {
    for (int j = 0; j < kDoublingBits; ++j)
        if (count & (int64_t{1} << j)) v *= B[j];
    return v;
}
inline double div_doubling(double v, int64_t count) {
    for (int j = 0; j < kDoublingBits; ++j)
        if (count & (int64_t{1} << j)) v /= B[j];
    return v;
}

}  // namespace

double zq_utils4c_StrToDouble(const char *text, char **end) {
    const char *p = text;
    while (is_blank(*p)) ++p;
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    } else if (*p == '+') {
        ++p;
    } else if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        const char *e;
        double d = read_raw(p, &e);
        set_end(end, e);
        return d;
    }

    const char *const S = p;
    uint32_t hi = 0, lo = 0;
    int n = 0, z = 0;
    int64_t k = 0;               // digits read but not accumulated before the point
    const char *point = nullptr; // the decimal point
    const char *E = nullptr;     // just after the last accumulated digit (18 digits)
    bool any = false;            // something read since S
    bool significant = false;    // a non-zero digit seen
    const char *marker = nullptr;
    for (;; ++p) {
        const char c = *p;
        if (is_digit(c)) {
            any = true;
            if (n < kMaxDigits) {
                const uint32_t d = static_cast<uint32_t>(c - '0');
                if (d == 0 && !significant) continue;
                significant = true;
                if (n < kDigitsPerPart) {
                    hi = hi * 10 + d;
                } else {
                    lo = lo * 10 + d;
                    z = d == 0 ? z + 1 : 0;
                }
                if (++n == kMaxDigits) E = p + 1;
            } else if (!point) {
                ++k;
            }
        } else if (c == '.') {
            if (point) break;
            point = p;
            z = 0;
            any = true;
        } else if (is_exp_marker(c)) {
            if (!any || (point == S && p == S + 1)) {
                set_end(end, text);
                return 0.0;
            }
            marker = p;
            break;
        } else {
            if (!any) {
                set_end(end, text);
                return 0.0;
            }
            break;
        }
    }
    if (!E) E = p;

    // Mantissa value.
    int64_t f = (point && point < E) ? (E - point - 1) : 0;
    // Trailing zeros of lo after the point are divided out exactly. Only zeros
    // that follow a point before E count: zeros before a point that comes after
    // the eighteenth digit belong to the integer part.
    if (point && point < E && n > kDigitsPerPart && z > 0) {
        lo /= static_cast<uint32_t>(P[z]);
        n -= z;
        f -= z;
    }
    double v = n <= kDigitsPerPart ? static_cast<double>(hi)
                                   : static_cast<double>(hi) * P[n - kDigitsPerPart] + static_cast<double>(lo);
    if (k > 0) {
        if (k >= kScaleLimit)
            v = HUGE_VAL;
        else if (k >= kMaxDigits)
            v = mul_doubling(v, k);
        else
            v *= P[k];
    }
    if (f >= kScaleLimit)
        v = 0.0;
    else if (f >= kMaxDigits)
        v = div_doubling(v, f);
    else if (f >= 1)
        v /= P[f];
    if (negative) v = -v;

    if (!marker) {
        set_end(end, p);
        return v;
    }

    // Exponent.
    const char *q = marker + 1;
    bool negexp = false;
    if (*q == '-') {
        negexp = true;
        ++q;
    } else if (*q == '+') {
        ++q;
    }
    const char *digits = q;
    while (*q == '0') ++q;
    const char *first = q;
    while (is_digit(*q)) ++q;
    if (q == digits) {  // no digit at all: the exponent is ignored
        set_end(end, marker);
        return v;
    }
    set_end(end, q);
    const int64_t m = q - first;
    if (m == 0) return v;
    const int d1 = first[0] - '0';
    const double sign = negative ? -1.0 : 1.0;
    if (m >= 4) return negexp ? sign * 0.0 : sign * HUGE_VAL;
    if (m == 1) {
        return negexp ? v / U[d1] : v * U[d1];
    }
    const int d2 = first[1] - '0';
    if (m == 2) {
        if (negexp) {
            if (d1) v /= T[d1];
            if (d2) v /= U[d2];
        } else {
            if (d1) v *= T[d1];
            if (d2) v *= U[d2];
        }
        return v;
    }
    const int d3 = first[2] - '0';
    const bool is308 = d1 == 3 && d2 == 0 && d3 == 8;
    if (negexp) {
        if (is308 && hi == kMinNormalHi) {
            if (lo <= kMinNormalLoZero) return sign * 0.0;
            if (lo <= kMinNormalLoTop) return sign * kSmallestNormal;
        }
        if (d1) v /= H[d1];
        if (d2) v /= T[d2];
        if (d3) v /= U[d3];
        if (std::fabs(v) < kSmallestNormal) v = sign * 0.0;
        return v;
    }
    if (is308 && hi == kMaxFiniteHi && lo == kMaxFiniteLo) return sign * kLargestFinite;
    if (d1) v *= H[d1];
    if (d2) v *= T[d2];
    if (d3) v *= U[d3];
    return v;
}

// ---------------------------------------------------------------------------
// Integer family: one conversion over the member's limits.

namespace {

template <typename Result, uint64_t kLimitPos, uint64_t kLimitNeg, uint64_t kOverPos, uint64_t kOverNeg>
Result convert_integer(const char *text, char **end, int base, bool *overflowed = nullptr) {
    if (base == 1) {
        set_end(end, text);
        return 0;
    }
    const char *p = text;
    while (is_blank(*p)) ++p;
    if (*p == '\0') {
        set_end(end, text);
        return 0;
    }
    bool negative = false;
    const char *sign = nullptr;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        sign = p++;
    }
    const char *afterSign = p;
    if (base == 0) {
        if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
            base = 16;
            p += 2;
        } else if (p[0] == '0') {
            base = 8;
            ++p;
        } else {
            base = 10;
        }
    } else if (base == 16 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        p += 2;
    }
    if (*p == '\0') {
        set_end(end, (sign && p == afterSign) ? sign : p);
        return 0;
    }
    const uint64_t limit = negative ? kLimitNeg : kLimitPos;
    uint64_t value = 0;
    bool overflow = false;
    const char *digits = p;
    for (;; ++p) {
        const int d = alnum_value(*p);
        if (d >= base) break;  // also ends at once for a negative base
        if (overflow) continue;
        const uint64_t ub = static_cast<uint64_t>(base), ud = static_cast<uint64_t>(d);
        if (ud > limit || value > (limit - ud) / ub)
            overflow = true;
        else
            value = value * ub + ud;
    }
    if (p == digits) {
        set_end(end, text);
        return 0;
    }
    set_end(end, p);
    if (overflowed) *overflowed = overflow;
    if (overflow) return static_cast<Result>(negative ? kOverNeg : kOverPos);
    return negative ? static_cast<Result>(uint64_t{0} - value) : static_cast<Result>(value);
}

}  // namespace

// Member, result type, limit while reading (positive, after "-"), overflow
// result (positive, after "-").
#define QLVO_INT_FAMILY(X)                                                                \
    X(zq_utils4c_StrToInt32, int32_t, kI32Max, kI32MinMagnitude, kI32Max, kI32OverNeg)    \
    X(zq_utils4c_StrToLong32, int32_t, kI32Max, kI32MinMagnitude, kI32Max, kI32OverNeg)   \
    X(zq_utils4c_StrToUInt32, uint32_t, kU32Max, kU32Max, kU32Max, kUnsignedOverNeg)      \
    X(zq_utils4c_StrToInt64, int64_t, kI64Max, kI64Max, kI64Max, kI64OverNeg)             \
    X(zq_utils4c_StrToUInt64, uint64_t, kU64Max, kU64Max, kU64Max, kUnsignedOverNeg)

#define QLVO_INT_MEMBER(name, type, limPos, limNeg, overPos, overNeg)                     \
    type name(const char *text, char **end, int base) {                                   \
        return convert_integer<type, limPos, limNeg, overPos, overNeg>(text, end, base); \
    }
QLVO_INT_FAMILY(QLVO_INT_MEMBER)
#undef QLVO_INT_MEMBER

// ---------------------------------------------------------------------------
// Validating conversions.

int zq_utils4c_TextToInt(const char *text, int *value, int *overflow, const char **err) {
    char *endp;
    bool over = false;
    const int32_t v = convert_integer<int32_t, kI32Max, kI32MinMagnitude, kI32Max, kI32OverNeg>(
        text, &endp, 10, &over);
    *value = v;
    if (overflow) *overflow = over ? 1 : 0;
    if (!err) return 0;
    *err = nullptr;
    if (endp == text) {
        *err = "Error : Empty";
        return 1;
    }
    const char c = *endp;
    if (c == '\0' || c == ' ' || c == '\t' || c == '\n' || is_digit(c)) {
        if (over) *err = "Error : Overflow";
        return 0;
    }
    *err = "Error : Bad termination";
    return 1;
}

namespace {

// Steps shared by ParseInt and ParseDouble: white space, sign, first digit.
// Returns 0 with *start (where the conversion starts) and *negative, or 1 with
// the error text set.
int parse_prefix(const char *text, const char **start, bool *negative, const char **err) {
    const char *p = text;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    *negative = false;
    if (*p == '-' || *p == '+') {
        *negative = *p == '-';
        ++p;
        while (std::isspace(static_cast<unsigned char>(*p))) ++p;
        if (*p == '\0') {
            if (err) *err = "Empty numeric representation";
            return 1;
        }
        if (!is_digit(*p)) {
            if (err) *err = "Unexpected non-numeric character";
            return 1;
        }
    }
    *start = p;
    return 0;
}

// After a conversion from start to endp: nothing converted, or trailing text.
int parse_rest(const char *start, const char *endp, const char **err) {
    if (endp == start) {
        if (err) *err = *start == '\0' ? "Empty numeric representation" : "Unexpected non-numeric character";
        return 1;
    }
    for (const char *p = endp; *p; ++p) {
        if (!std::isspace(static_cast<unsigned char>(*p))) {
            if (err) *err = "Non-numeric trailing character";
            return 1;
        }
    }
    return 0;
}

}  // namespace

int zq_utils4c_ParseInt(const char *text, int *value, int *overflow, const char **err) {
    if (err) *err = nullptr;
    if (overflow) *overflow = 0;
    const char *start;
    bool negative;
    if (parse_prefix(text, &start, &negative, err)) return 1;
    char *endp;
    errno = 0;
    const unsigned long u = std::strtoul(start, &endp, 0);
    const bool range = errno == ERANGE;
    if (parse_rest(start, endp, err)) return 1;
    // Range test on the value read (not on the text, whose leading zeros or
    // base prefix say nothing of its size).
    if (range || u > (negative ? kI32MinMagnitude : kI32Max)) {
        if (err) *err = negative ? "Failure : number too negative" : "Failure : number too positive";
        if (overflow) *overflow = 1;
        return 1;
    }
    *value = negative ? static_cast<int>(-static_cast<int64_t>(u)) : static_cast<int>(u);
    return 0;
}

int zq_utils4c_ParseDouble(const char *text, double *value, int *range, const char **err) {
    if (err) *err = nullptr;
    if (range) *range = 0;
    const char *start;
    bool negative;
    if (parse_prefix(text, &start, &negative, err)) return 1;
    char *endp;
    double d = std::strtod(start, &endp);
    if (parse_rest(start, endp, err)) return 1;
    if (negative) d = -d;
    if (d == 0.0) {
        // Underflow only when the mantissa held a non-zero digit; a zero with
        // an exponent ("0e5") is zero.
        const char *p = start;
        while (*p == '+' || *p == '-') ++p;
        const bool hex = p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
        if (hex) p += 2;
        bool nonzero = false;
        for (; p < endp; ++p) {
            const char c = *p;
            if (hex ? (c == 'p' || c == 'P') : (c == 'e' || c == 'E')) break;
            if (hex ? (hex_value(c) > 0) : (c >= '1' && c <= '9')) nonzero = true;
        }
        if (nonzero) {
            if (err) *err = "Underflow";
            return 1;
        }
    }
    if (std::isinf(d)) {
        if (err) *err = "Overflow";
        return 1;
    }
    *value = d;
    return 0;
}

// ---------------------------------------------------------------------------
// Fixed-column fields.

zq_FieldReadState *parse_FieldReadState_standin(QLVOprob) {
    thread_local zq_FieldReadState state{kStandinFieldWidth, 0};
    return &state;
}

double parse_FixedFieldNumber(QLVOprob prob, const char *field) {
    return parse_FixedFieldNumberIn(parse_FieldReadState_standin(prob), field);
}

double parse_FixedFieldNumberIn(zq_FieldReadState *state, const char *field) {
    const int w = state->fieldWidth;
    const int search = w < kFixedFieldSearch ? w : kFixedFieldSearch;
    int i = 0;
    while (i < search && field[i] != '\0' && is_blank(field[i])) ++i;
    if (i >= search || field[i] == '\0') return 0.0;
    bool negative = false;
    if (field[i] == '+' || field[i] == '-') {
        negative = field[i] == '-';
        ++i;
        while (i < w && is_blank(field[i])) ++i;
        if (i < w && field[i] == '\0') return negative ? -0.0 : 0.0;
    }
    const auto fail = [state]() {
        state->errorCode = kFieldErrorBadChar;
        return 0.0;
    };
    double v = 0.0;
    bool exponent = false;
    for (; i < w; ++i) {
        const char c = field[i];
        if (is_digit(c)) {
            v = v * 10 + (c - '0');
        } else if (c == '.') {
            int nf = 0;
            for (++i; i < w; ++i) {
                const char cf = field[i];
                if (is_digit(cf)) {
                    if (nf < kFractionDigits) v += (cf - '0') * F[nf];
                    ++nf;
                } else if (cf == '\0' || is_blank(cf)) {
                    break;
                } else if (is_exp_marker(cf)) {
                    exponent = true;
                    break;
                } else {
                    return fail();
                }
            }
            break;
        } else if (is_exp_marker(c)) {
            exponent = true;
            break;
        } else if ((c == 'x' || c == 'X') && i == 1 && field[0] == '0') {
            const char *e;
            const double raw = read_raw(field, &e);
            int j = 2;
            while (j < 2 + kRawDigits && hex_value(field[j]) >= 0) ++j;
            if (j < 2 + kRawDigits && field[j] != '\0' && !is_blank(field[j])) return fail();
            return raw;
        } else if (c == '\0' || is_blank(c)) {
            break;
        } else {
            return fail();
        }
    }
    if (exponent) {
        ++i;  // past the marker
        bool negexp = false;
        if (i < w && (field[i] == '+' || field[i] == '-')) negexp = field[i++] == '-';
        int64_t e = 0;
        for (; i < w; ++i) {
            const char c = field[i];
            if (is_digit(c)) {
                if (e < INT_MAX / 10) e = e * 10 + (c - '0');
            } else if (c == '\0' || is_blank(c)) {
                break;
            } else {
                return fail();
            }
        }
        double factor = 1.0;
        for (int64_t r = 0; r < e && !std::isinf(factor); ++r) factor *= 10.0;
        v *= negexp ? 1.0 / factor : factor;
    }
    return negative ? -v : v;
}

int32_t parse_FixedFieldInt(QLVOprob, const char *field) {
    int i = 0;
    bool negative = false;
    if (field[0] == '-' || field[0] == '+') {
        negative = field[0] == '-';
        i = 1;
    }
    uint32_t v = 0;
    for (; i < kFixedIntWidth && field[i] != '\0'; ++i) {
        if (is_blank(field[i])) continue;
        v = v * 10 + static_cast<uint32_t>(static_cast<int>(field[i]) - '0');
    }
    return static_cast<int32_t>(negative ? 0u - v : v);
}

int letter_index52(QLVOprob, const char *c) {
    const char ch = *c;
    if (ch >= 'A' && ch <= 'Z') return ch - 'A' + 1;
    if (ch >= 'a' && ch <= 'z') return ch - 'a' + 27;
    return -1;
}

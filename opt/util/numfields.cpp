// numfields: number fields of fixed width (see numfields.h).
#include "util/numfields.h"

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "util/generics_utils.h"

namespace {

// ---- significant-digit fields ------------------------------------------------

// Tolerance digits of the round-up test of the mantissa are capped here.
constexpr int kMaxToleranceDigits = 15;
// Width of the gap and percentage fields (without the trailing blank).
constexpr int kGapFieldWidth = 7;
// Size of the callers' buffers of the gap and percentage fields.
constexpr size_t kPercentBufferSize = 16;
// Reference magnitude above which a zero other value still gets a percentage.
constexpr double kGapHugeReference = 1e10;
// Smallest and largest fraction shown directly as a percentage.
constexpr double kPercentLowest = 1e-7;
// Ratio bounds of the percentage decimals: from kPercentBounds[k] on, a
// percentage shows 2 + k decimals (the last bound is kPercentLowest).
constexpr double kPercentBounds[] = {1e-4, 1e-5, 1e-6, kPercentLowest};
constexpr int kPercentBoundCount = 4;
// Decimals of a percentage at or above the first bound.
constexpr int kPercentDecimals = 2;
constexpr double kPercentHighest = 99.9999;

// Formats into buffer (width + 1 bytes); false when the text does not fit.
bool FormatInto(char *buffer, int width, const char *format, ...) __attribute__((format(printf, 3, 4)));
bool FormatInto(char *buffer, int width, const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(buffer, static_cast<size_t>(width) + 1, format, ap);
    va_end(ap);
    return n >= 0 && n <= width;
}

// Decimals of an engineering mantissa n: fewer as its integer part grows.
int EngineeringDecimals(double n, bool roundsUp, int P, int *integerWidth) {
    const double hundred = roundsUp ? 50 : 100;
    const double ten = roundsUp ? 5 : 10;
    int decimals;
    if (n >= hundred) {
        decimals = P - 3;
        *integerWidth = 4;
    } else if (n >= ten) {
        decimals = P - 2;
        *integerWidth = 3;
    } else {
        decimals = P - 1;
        *integerWidth = 2;
    }
    return decimals < 0 ? 0 : decimals;
}

// Strips blanks at both ends, right-aligns in `width` characters and appends
// one blank. Returns the length before that blank.
int AlignField(char *text, int width) {
    int start = 0;
    while (text[start] == ' ') ++start;
    int end = static_cast<int>(std::strlen(text));
    while (end > start && text[end - 1] == ' ') --end;
    int n = end - start;
    int shift = n < width ? width - n : 0;
    std::memmove(text + shift, text + start, static_cast<size_t>(n));
    std::memset(text, ' ', static_cast<size_t>(shift));
    n += shift;
    text[n] = ' ';
    text[n + 1] = 0;
    return n;
}

// Fills `out` with the shortest significant form of v in a field of width + 1,
// trying width, width - 1, ... 1 digits. False when none fits.
bool SignificantFallback(double v, int width, char *out) {
    for (int digits = width; digits >= 1; --digits)
        if (zq_utils4c_FormatSignificant(v, digits, width + 1, out, 0, nullptr)) return true;
    return false;
}

// ---- writer fields ----------------------------------------------------------

// Negative powers of ten for the fixed12 scaling, index k gives 10^-k.
constexpr double kNegativePowers[] = {1, 1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7, 1e-8, 1e-9};
// Lifts exact powers of ten that log10 would place just below an integer.
constexpr double kFixed12LogLift = 1.00000011921;
// Added before the six decimals of the fixed form are cut.
constexpr double kFixed12RoundBias = 5e-7;
// Added before the digits of the compact form are cut.
constexpr double kCompactRoundBias = 5e-15;
// Lifts exact powers of ten in the compact form's exponent.
constexpr double kCompactLogLift = 1.0000000000000002;
// Magnitudes below this give " 0.0" in the compact form.
constexpr double kCompactZeroBelow = 1e-300;
// Decimals of the compact form.
constexpr int kCompactDecimals = 14;
// Width of the fixed12 field.
constexpr int kFixed12Width = 12;

// Per-type settings of the fixed12 field.
template <class T>
struct Fixed12Traits;
template <>
struct Fixed12Traits<double> {
    static constexpr double kZeroBelow = 1e-99;  // smaller magnitudes print as 0
    static constexpr bool kClamp = true;         // magnitudes above 1e99 print as 1e99
    static constexpr double kClampAbove = 1e99;
    static constexpr double kExponentBias = 5e-15;  // added before exponent-form digits are cut
    static double Log10(QLVOprob prob, double a) { return math_log10_byref(prob, &a); }
};
template <>
struct Fixed12Traits<float> {
    static constexpr float kZeroBelow = 0.0f;  // below 1e-300: only zero itself
    static constexpr bool kClamp = false;
    static constexpr float kClampAbove = 0.0f;
    static constexpr float kExponentBias = 5e-7f;  // single-precision counterpart
    static float Log10(QLVOprob, float a) { return std::log10(a); }
};

void PutDigits(char *buffer, unsigned value, int count) {
    for (int i = count - 1; i >= 0; --i) {
        buffer[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

template <class T>
void Fixed12(QLVOprob prob, T value, char *buffer) {
    using Traits = Fixed12Traits<T>;
    T a = std::fabs(value);
    const char s = value < 0 ? '-' : ' ';
    if (a < Traits::kZeroBelow) a = 0;
    if (Traits::kClamp && a > static_cast<T>(Traits::kClampAbove)) a = static_cast<T>(Traits::kClampAbove);
    int f = 0;
    if (a != 0) f = static_cast<int>(std::trunc(Traits::Log10(prob, a * static_cast<T>(kFixed12LogLift)) + T(1)));
    if (f > 10 || f < -1) {
        int q = f > 10 ? f - 1 : f - 2;
        T m = static_cast<T>(static_cast<double>(a) * std::pow(10.0, -q)) + Traits::kExponentBias;
        int d = static_cast<int>(m);
        if (d > 9) {
            d = 1;
            ++q;
            m /= 10;
        } else if (d < 1) {
            // The lift of the digit count put a value just below a power of
            // ten one decade too high: show 9.99999 rather than 0.99999.
            --q;
            m = (m - Traits::kExponentBias) * 10 + Traits::kExponentBias;
            d = static_cast<int>(m);
            if (d > 9) d = 9;
        }
        buffer[0] = s;
        buffer[1] = static_cast<char>('0' + d);
        buffer[2] = '.';
        T frac = m - std::trunc(m);
        for (int i = 3; i <= 7; ++i) {
            frac *= 10;
            int digit = static_cast<int>(frac);
            if (digit > 9) digit = 9;
            buffer[i] = static_cast<char>('0' + digit);
            frac -= digit;
        }
        buffer[8] = 'E';
        buffer[9] = q < 0 ? '-' : '+';
        unsigned aq = static_cast<unsigned>(q < 0 ? -q : q);
        PutDigits(buffer + 10, aq > 99 ? 99 : aq, 2);
        return;
    }
    if (f >= 5) a *= static_cast<T>(kNegativePowers[f - 4]);
    a += static_cast<T>(kFixed12RoundBias);
    T ip = std::trunc(a);
    T frac = (a - ip) * 10000;
    T t4 = std::trunc(frac);
    T t2 = std::trunc((frac - t4) * 100);
    PutDigits(buffer, static_cast<unsigned>(ip) % 100000u, 5);
    buffer[5] = '.';
    PutDigits(buffer + 6, t4 > 9999 ? 9999u : static_cast<unsigned>(t4), 4);
    PutDigits(buffer + 10, t2 > 99 ? 99u : static_cast<unsigned>(t2), 2);
    if (f >= 5) {
        for (int k = 0; k < f - 4; ++k) buffer[5 + k] = buffer[6 + k];
        buffer[f + 1] = '.';
    }
    int first = 0;
    while (first < kFixed12Width && buffer[first] == '0') buffer[first++] = ' ';
    if (first > 0)
        buffer[first - 1] = s;
    else if (s == '-')
        buffer[0] = s;  // no room left: keep the sign visible
}

}  // namespace

// ---- significant-digit and percentage fields ----------------------------------

char *zq_utils4c_FormatSignificant(double x, int P, int W, char *buffer, int engineering, int *exponent) {
    if (exponent) *exponent = 0;
    if (!std::isfinite(x) || W < 1) return nullptr;
    const char s = x < 0 ? '-' : ' ';
    const double c = std::fabs(x);
    bool ok;
    if (x == 0) {
        int p = P < 0 ? 0 : P;
        if (W - 1 < p + 1) return nullptr;
        ok = FormatInto(buffer, W, "%#*.*f", W, p, 0.0);
    } else {
        const double d = std::log10(c);
        if (d == 0) {
            int q = P - 1 < 0 ? 0 : P - 1;
            if (W - 1 < q + 2) return nullptr;
            ok = FormatInto(buffer, W, "%#*.*f", W - 1, q, 1.0);
        } else {
            int e = static_cast<int>(std::trunc(d));
            double l = c / std::pow(10.0, e);
            const double t = std::pow(10.0, -(P < kMaxToleranceDigits ? P : kMaxToleranceDigits));
            if (c > 1) {
                const bool A = l == 10 || std::fabs(l - 10) <= t || std::fabs(10 / l - 1) <= t;
                const int r = A ? e + 1 : e;
                const double m = A ? l / 10 : l;
                if (r - (A ? 1 : 0) < P) {
                    int q = P - r - 1 < 0 ? 0 : P - r - 1;
                    if (W - 1 < q + r + 2) return nullptr;
                    ok = FormatInto(buffer, W, "%#*.*f", W - 1, q, c);
                } else if (!engineering) {
                    if (W - 5 < P + 1) return nullptr;
                    ok = FormatInto(buffer, W, "% #*.*fe%+.2d", W - 5, P - 1, m, r);
                } else {
                    const int k = 3 * (r / 3);
                    if (exponent) *exponent = k;
                    const double n = c / std::pow(10.0, k);
                    int integerWidth = 0;
                    int decimals = EngineeringDecimals(n, A, P, &integerWidth);
                    if (W - 5 < decimals + integerWidth) return nullptr;
                    ok = FormatInto(buffer, W, "% #*.*fe%+.2d", W - 5, decimals, n, k);
                }
            } else {
                const bool A = l == 1 || std::fabs(l - 1) <= t || std::fabs(1 / l - 1) <= t;
                if (A) {
                    ++e;
                    l /= 10;
                }
                const int g = e < 0 ? e : (A ? 1 - e : 0);
                if (W - 2 + g < P) {
                    if (!engineering) {
                        if (W - 5 < (P - 1) + 2) return nullptr;
                        ok = FormatInto(buffer, W, "% #*.*fe%+.2d", W - 5, P - 1, 10 * l, e - 1);
                    } else {
                        const int j = (3 - e) / 3;
                        const int k = -3 * j;
                        if (exponent) *exponent = k;
                        const double n = c * std::pow(10.0, 3 * j);
                        int integerWidth = 0;
                        int decimals = EngineeringDecimals(n, A, P, &integerWidth);
                        if (W - 5 < decimals + integerWidth) return nullptr;
                        ok = FormatInto(buffer, W, "% #*.*fe%+.2d", W - 5, decimals, n, k);
                    }
                } else {
                    int decimals = e < 0 ? P - e : (A && e > 0 ? P - 1 : P);
                    if (decimals < 0) decimals = 0;
                    if (W - 1 < decimals + 1) return nullptr;
                    ok = FormatInto(buffer, W, "%#*.*f", W - 1, decimals, c);
                }
            }
        }
    }
    if (!ok) return nullptr;
    // Place the sign character.
    if (buffer[0] == ' ') {
        int i = 0;
        while (buffer[i] == ' ') ++i;
        if (buffer[i] == '0')
            buffer[i] = s;
        else
            buffer[i - 1] = s;
    } else if (buffer[0] == '0') {
        buffer[0] = s;
    } else {
        size_t n = std::strlen(buffer);
        if (static_cast<int>(n) >= W) return nullptr;
        std::memmove(buffer + 1, buffer, n + 1);
        buffer[0] = s;
    }
    return buffer;
}

void zq_utils4c_FormatGap(double a, double b, char *buffer, int referenceIsA, int direction) {
    const double r = referenceIsA ? a : b;
    const double o = referenceIsA ? b : a;
    const double g = direction ? b - a : a - b;
    const bool negative = g < 0;
    const int w = negative ? kGapFieldWidth - 1 : kGapFieldWidth;
    const double ag = std::fabs(g), ar = std::fabs(r);
    bool done = false;
    const bool opposite = (r > 0 && o < 0) || (r < 0 && o > 0);
    if (r != 0 && !opposite && (o != 0 || ar > kGapHugeReference) && ag <= (100 - std::pow(10.0, 3 - w)) * ar) {
        const double ratio = ag / ar;
        int decimals = 0;
        // The smallest ratios get their extra decimal only when g is not negative.
        const int bounds = negative ? kPercentBoundCount - 1 : kPercentBoundCount;
        for (int k = 0; k < bounds && !decimals; ++k)
            if (ratio >= kPercentBounds[k]) decimals = kPercentDecimals + k;
        if (decimals) {
            std::snprintf(buffer, kPercentBufferSize, "%*.*f%%", w, decimals, 100 * ratio);
            done = true;
        }
    }
    if (!done) {
        if (SignificantFallback(ag, w, buffer))
            AlignField(buffer, w);
        else
            std::snprintf(buffer, kPercentBufferSize, "%*g ", w, ag);  // not finite
    }
    if (negative) {
        size_t n = std::strlen(buffer);
        std::memmove(buffer + 1, buffer, n + 1);
        buffer[0] = ' ';
        int i = 0;
        while (buffer[i] == ' ') ++i;
        if (i > 0) buffer[i - 1] = '-';
    }
}

int zq_utils4c_FormatPercent(char *buffer, double f) {
    if (f >= kPercentLowest && f <= kPercentHighest) {
        int decimals = kPercentDecimals + kPercentBoundCount - 1;
        for (int k = 0; k < kPercentBoundCount - 1; ++k)
            if (f > kPercentBounds[k]) {
                decimals = kPercentDecimals + k;
                break;
            }
        return std::snprintf(buffer, kPercentBufferSize, "%*.*f%%", kGapFieldWidth, decimals, 100 * f);
    }
    if (!SignificantFallback(f, kGapFieldWidth, buffer)) {
        std::snprintf(buffer, kPercentBufferSize, "%*g ", kGapFieldWidth, f);  // not finite
        return kGapFieldWidth;
    }
    return AlignField(buffer, kGapFieldWidth);
}

// ---- writer fields -------------------------------------------------------------

void numfmt_fixed12(QLVOprob prob, const double *value, char *buffer) { Fixed12<double>(prob, *value, buffer); }

void numfmt_fixed12_float(QLVOprob prob, const float *value, char *buffer) { Fixed12<float>(prob, *value, buffer); }

void numfmt_compact(QLVOprob prob, const double *value, char *buffer, int *length) {
    const double a = std::fabs(*value);
    if (!std::isfinite(*value)) {  // never printed as a finite number
        const char *t = std::isnan(*value) ? " NaN" : *value < 0 ? "-Inf" : " Inf";
        std::memcpy(buffer, t, 4);
        *length = 4;
        return;
    }
    if (!(a >= kCompactZeroBelow)) {
        std::memcpy(buffer, " 0.0", 4);
        *length = 4;
        return;
    }
    int n = 0;
    buffer[n++] = *value < 0 ? '-' : ' ';
    double lifted = a * kCompactLogLift;
    int e = static_cast<int>(std::floor(math_log10_byref(prob, &lifted)));
    double p = 1;
    for (int i = 0; i < (e < 0 ? -e : e); ++i) p *= 10;
    double m = (e > 0 ? a / p : a * p) + kCompactRoundBias;
    int d = static_cast<int>(std::trunc(m));
    if (d >= 10) {
        d = 1;
        ++e;
        m /= 10;
    } else if (d < 1) {  // the power of ten came out just above the value
        --e;
        m = (m - kCompactRoundBias) * 10 + kCompactRoundBias;
        d = static_cast<int>(std::trunc(m));
    }
    if (d > 9) d = 9;  // only for infinite input
    buffer[n++] = static_cast<char>('0' + d);
    buffer[n++] = '.';
    double frac = m - std::trunc(m);
    const int firstDecimal = n;
    for (int i = 0; i < kCompactDecimals; ++i) {
        frac *= 10;
        int digit = static_cast<int>(frac);
        if (digit > 9) digit = 9;
        buffer[n++] = static_cast<char>('0' + digit);
        frac -= digit;
    }
    while (n > firstDecimal + 1 && buffer[n - 1] == '0') --n;
    if (e != 0) {
        buffer[n++] = 'E';
        buffer[n++] = e < 0 ? '-' : '+';
        unsigned ae = static_cast<unsigned>(e < 0 ? -e : e);
        char tmp[12];
        int k = 0;
        do {
            tmp[k++] = static_cast<char>('0' + ae % 10);
            ae /= 10;
        } while (ae);
        while (k) buffer[n++] = tmp[--k];
    }
    *length = n;
}

char *zq_utils4c_FormatDoubleField(double value, char *buffer, int mode) {
    if (mode == 0) {
        numfmt_fixed12(nullptr, &value, buffer);
        buffer[kFixed12Width] = 0;
    } else if (mode == 1) {
        int n = 0;
        numfmt_compact(nullptr, &value, buffer, &n);
        buffer[n] = 0;
    } else {
        uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        std::snprintf(buffer, 24, "0x%08x%08x", static_cast<unsigned>(bits >> 32), static_cast<unsigned>(bits));
    }
    return buffer;
}

namespace {
unsigned Magnitude(int v) { return v < 0 ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v); }

template <int N>
void LastDigits(const int *value, char *buffer) {
    PutDigits(buffer, Magnitude(*value), N);
}
}  // namespace

void numfmt_digits2(QLVOprob, const int *value, char *buffer) { LastDigits<2>(value, buffer); }
void numfmt_digits4(QLVOprob, const int *value, char *buffer) { LastDigits<4>(value, buffer); }
void numfmt_digits5(QLVOprob, const int *value, char *buffer) { LastDigits<5>(value, buffer); }

void numfmt_zerofill(QLVOprob, const int *value, const int *width, char *buffer) {
    if (*width > 0) PutDigits(buffer, Magnitude(*value), *width);
}

char *numfmt_digits_backward(QLVOprob, const int *value, char *last, int *count) {
    unsigned v = Magnitude(*value);
    char *p = last + 1;
    do {
        *--p = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    *count = static_cast<int>(last + 1 - p);
    return p;
}

int numfmt_digits(QLVOprob prob, const int *value, char *buffer, int *count) {
    char tmp[12];
    int n = 0;
    char *first = numfmt_digits_backward(prob, value, tmp + 10, &n);
    std::memcpy(buffer, first, static_cast<size_t>(n));
    *count = n;
    return n + 1;
}

void numfmt_hex8(QLVOprob, const unsigned *value, char *buffer) {
    static const char kHex[] = "0123456789ABCDEF";
    unsigned v = *value;
    for (int i = 7; i >= 0; --i) {
        buffer[i] = kHex[v & 15u];
        v >>= 4;
    }
}

// ---- by-reference math -----------------------------------------------------------

double math_log10_byref(QLVOprob prob, const double *x) {
    double r;
    math_log10_into(prob, x, &r);
    return r;
}

double math_log_byref(QLVOprob prob, const double *x) {
    double r;
    math_log_into(prob, x, &r);
    return r;
}

double math_sqrt_byref(QLVOprob prob, const double *x) {
    double r;
    math_sqrt_into(prob, x, &r);
    return r;
}

double math_ipow_byref(QLVOprob, const double *x, const int *n) {
    int k = *n;
    if (k == 0 || k == INT_MIN) return 1;
    unsigned count = static_cast<unsigned>(k < 0 ? -k : k);
    double r = 1;
    for (unsigned i = 0; i < count; ++i) r *= *x;
    return k < 0 ? 1 / r : r;
}

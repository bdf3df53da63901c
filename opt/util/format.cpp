// format: the library's own printf engine (see format.h).
//
// One pass over the format; every directive is converted into a local
// conversion buffer (integer digits from its end backwards, floating-point text
// from its start) and then written through the cursor with its sign, prefix
// and padding. Doubles go through the engine's own decimal digit generator:
// repeated division and multiplication by ten in double arithmetic, rounded
// half up on the generated decimal digits. Nothing is allocated; the only state
// lives on the stack of one call.
#include "util/format.h"

#include <cctype>
#include <cmath>
#include <cstring>

namespace {

// Size of the conversion buffer: 511 precision digits and a NUL, plus room in
// front for a sign character and a "0x" prefix.
constexpr int kConversionBufferSize = 512 + 8;
// Most digits an integer precision may ask for.
constexpr int64_t kMaxIntegerPrecision = 511;
// Size of the digit buffer of the digit generator.
constexpr int kDigitBufferSize = 80;
// Most digits the digit generator produces for e, f and g (N is capped here).
constexpr int kMaxGeneratedDigits = 78;
// Bias that lifts the fraction of I/10 over its rounding error before the
// integer-part digit is taken.
constexpr double kIntegerDigitBias = 0.03;
// Default precision of e, f and g.
constexpr int64_t kDefaultFloatPrecision = 6;
// Widths and precisions read from the format stop growing beyond this value.
constexpr int64_t kMaxFieldNumber = int64_t(1) << 40;

const char kLowerHex[] = "0123456789abcdef";
const char kUpperHex[] = "0123456789ABCDEF";

// ---- output through the cursor ---------------------------------------------

struct Output {
    zq_FormatSinkFn sink;
    zq_FormatCursor *cursor;
    char *pos;
    char *lim;
    int64_t count;

    // Makes room for at least one character; false when the sink stops.
    bool room() {
        cursor->position = pos;
        if (sink(cursor) != 0) return false;
        pos = cursor->position;
        lim = cursor->limit;
        return true;
    }
    bool put(char ch) {
        if (!pos) {
            ++count;
            return true;
        }
        if (pos >= lim && !room()) return false;
        *pos++ = ch;
        ++count;
        return true;
    }
    bool write(const char *text, int64_t n) {
        if (!pos) {
            count += n;
            return true;
        }
        while (n > 0) {
            if (pos >= lim && !room()) return false;
            int64_t k = lim - pos;
            if (k <= 0) k = 1;  // a sink that gave no room still takes one character
            if (k > n) k = n;
            std::memcpy(pos, text, static_cast<size_t>(k));
            pos += k;
            text += k;
            n -= k;
            count += k;
        }
        return true;
    }
    bool fill(char ch, int64_t n) {
        if (n <= 0) return true;
        if (!pos) {
            count += n;
            return true;
        }
        while (n > 0) {
            if (pos >= lim && !room()) return false;
            int64_t k = lim - pos;
            if (k <= 0) k = 1;
            if (k > n) k = n;
            std::memset(pos, ch, static_cast<size_t>(k));
            pos += k;
            n -= k;
            count += k;
        }
        return true;
    }
};

// ---- decimal digit generator -----------------------------------------------

// Digits d1 d2 ... of x >= 0 (finite) and the point position D, meaning
// 0.d1d2... times ten to the power D. N is the count of significant digits
// (e mode) or of digits after the point (f mode), at most kMaxGeneratedDigits.
struct DigitString {
    char digit[kDigitBufferSize];
    int length;
    int point;  // D
};

void GenerateDigits(double x, int N, bool fMode, DigitString *out) {
    char *dig = out->digit;
    int len = 0;
    int D = 0;
    double I;
    double F = std::modf(x, &I);
    if (I != 0) {
        // Integer digits, least significant first. Beyond the buffer only the
        // most significant digits are kept (the ring holds the latest ones).
        char ring[kDigitBufferSize];
        int total = 0;
        do {
            double g = std::modf(I / 10, &I);
            int d = static_cast<int>((g + kIntegerDigitBias) * 10);
            if (d > 9) d = 9;
            ring[total % kDigitBufferSize] = static_cast<char>('0' + d);
            ++total;
        } while (I != 0);
        D = total;
        len = total < kDigitBufferSize ? total : kDigitBufferSize;
        for (int i = 0; i < len; ++i) dig[i] = ring[(total - 1 - i) % kDigitBufferSize];
    } else if (F > 0) {
        while (F * 10 < 1) {
            F *= 10;
            --D;
        }
    }
    int c = fMode ? N + D : N;
    if (c < 0) {
        out->length = 0;
        out->point = -N;
        return;
    }
    while (len <= c && len < kDigitBufferSize) {
        double ip;
        F = std::modf(F * 10, &ip);
        int d = static_cast<int>(ip);
        if (d > 9) {  // F * 10 rounded up to ten
            d = 9;
            F = 0.9999999999999999;
        }
        dig[len++] = static_cast<char>('0' + d);
    }
    if (c >= kDigitBufferSize) {
        out->length = len < kDigitBufferSize - 1 ? len : kDigitBufferSize - 1;
        out->point = D;
        return;
    }
    // Round half up on the digit at the cut position.
    dig[c] = static_cast<char>(dig[c] + 5);
    int i = c;
    while (dig[i] > '9') {
        dig[i] = '0';
        if (i == 0) {
            dig[0] = '1';
            ++D;
            if (fMode) ++c;  // keeps N digits after the point; dig[old c] is '0'
            break;
        }
        ++dig[--i];
    }
    out->length = c;
    out->point = D;
}

// Writes a word for an infinite or NaN value; true when x is not finite.
bool NonFiniteWord(double x, bool upper, char *text, int *length) {
    if (std::isfinite(x)) return false;
    const char *word = std::isnan(x) ? (upper ? "NAN" : "nan")
                       : x < 0       ? (upper ? "-INF" : "-inf")
                                     : (upper ? "INF" : "inf");
    int n = static_cast<int>(std::strlen(word));
    std::memcpy(text, word, static_cast<size_t>(n) + 1);
    *length = n;
    return true;
}

int PutExponent(char *t, int exponent, int minDigits) {
    int n = 0;
    t[n++] = exponent < 0 ? '-' : '+';
    unsigned e = exponent < 0 ? 0u - static_cast<unsigned>(exponent) : static_cast<unsigned>(exponent);
    char tmp[12];
    int k = 0;
    do {
        tmp[k++] = static_cast<char>('0' + e % 10);
        e /= 10;
    } while (e);
    while (k < minDigits) tmp[k++] = '0';
    while (k) t[n++] = tmp[--k];
    return n;
}

// e/E of |x| (x >= 0, finite) into text; returns the length.
int FormatE(double x, int64_t P, bool alternate, char letter, char *text) {
    int N = static_cast<int>(P + 1 > kMaxGeneratedDigits ? kMaxGeneratedDigits : P + 1);
    DigitString ds;
    GenerateDigits(x, N, false, &ds);
    int n = 0;
    text[n++] = ds.digit[0];
    if (P > 0 || alternate) text[n++] = '.';
    for (int i = 1; i < ds.length; ++i) text[n++] = ds.digit[i];
    text[n++] = letter;
    n += PutExponent(text + n, x == 0 ? 0 : ds.point - 1, 2);
    return n;
}

// f of |x| (x >= 0, finite) into text; returns the length.
int FormatF(double x, int64_t P, bool alternate, char *text) {
    int N = static_cast<int>(P > kMaxGeneratedDigits ? kMaxGeneratedDigits : P);
    DigitString ds;
    GenerateDigits(x, N, true, &ds);
    int n = 0;
    int D = ds.point;
    if (D >= 1) {
        for (int i = 0; i < D; ++i) text[n++] = i < ds.length ? ds.digit[i] : '0';
        if (P > 0 || alternate) text[n++] = '.';
        for (int i = D; i < ds.length; ++i) text[n++] = ds.digit[i];
        // An integer part beyond the digit buffer leaves no digits for the
        // decimals: they print as zeros, so the field keeps its N decimals.
        if (D >= kDigitBufferSize)
            for (int i = 0; i < N; ++i) text[n++] = '0';
    } else {
        text[n++] = '0';
        if (P > 0) {
            text[n++] = '.';
            for (int i = 0; i < -D; ++i) text[n++] = '0';
            for (int i = 0; i < ds.length; ++i) text[n++] = ds.digit[i];
        } else if (alternate) {
            text[n++] = '.';
        }
    }
    return n;
}

// The engine's own g/G of |x| (x >= 0, finite); returns the length.
int FormatG(double x, int64_t P, bool alternate, bool upper, char *text) {
    int N = static_cast<int>(P > kMaxGeneratedDigits ? kMaxGeneratedDigits : P);
    DigitString ds;
    GenerateDigits(x, N, false, &ds);
    int nd = ds.length;
    while (nd > 1 && ds.digit[nd - 1] == '0') --nd;
    const char *dig = ds.digit;
    int D = ds.point;
    int n = 0;
    if (D < -3 || D - nd >= 5) {
        text[n++] = dig[0];
        text[n++] = '.';
        for (int i = 1; i < nd; ++i) text[n++] = dig[i];
        text[n++] = upper ? 'E' : 'e';
        n += PutExponent(text + n, D - 1, 1);
    } else if (D <= 0) {
        if (!(nd == 1 && dig[0] == '0')) text[n++] = '.';
        for (int i = 0; i < -D; ++i) text[n++] = '0';
        for (int i = 0; i < nd; ++i) text[n++] = dig[i];
    } else {
        for (int i = 0; i < D; ++i) text[n++] = i < nd ? dig[i] : '0';
        text[n++] = '.';
        for (int i = D; i < nd; ++i) text[n++] = dig[i];
    }
    if (text[n - 1] == '.' && !alternate) --n;
    if (alternate && !std::memchr(text, '.', static_cast<size_t>(n))) text[n++] = '.';
    return n;
}

enum class Size { kDefault, kShort, kLong, k64 };

}  // namespace

// ---- digit routines ----------------------------------------------------------

char *zq_utils4c_DecimalDigits32(uint32_t value, int is_unsigned, char *end, int *count, int *negative) {
    uint32_t v = value;
    if (!is_unsigned && static_cast<int32_t>(value) < 0) {
        if (negative) *negative = 1;
        v = 0u - value;
    }
    char *p = end;
    do {
        *--p = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    *count = static_cast<int>(end - p);
    return p;
}

char *zq_utils4c_DecimalDigits64(uint64_t value, int is_unsigned, char *end, int *count, int *negative) {
    if (is_unsigned) {
        if (value <= UINT32_MAX) return zq_utils4c_DecimalDigits32(static_cast<uint32_t>(value), 1, end, count, nullptr);
    } else {
        int64_t s = static_cast<int64_t>(value);
        if (s >= INT32_MIN && s <= INT32_MAX)
            return zq_utils4c_DecimalDigits32(static_cast<uint32_t>(static_cast<int32_t>(s)), 0, end, count, negative);
    }
    uint64_t v = value;
    if (!is_unsigned && static_cast<int64_t>(value) < 0) {
        if (negative) *negative = 1;
        v = 0u - value;
    }
    char *p = end;
    do {
        *--p = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    *count = static_cast<int>(end - p);
    return p;
}

char *zq_utils4c_RadixDigits32(uint32_t value, int bits, int conversion, char *end, int *count) {
    const char *table = conversion == 'X' ? kUpperHex : kLowerHex;
    const uint32_t mask = (1u << bits) - 1u;
    char *p = end;
    do {
        *--p = table[value & mask];
        value >>= bits;
    } while (value);
    *count = static_cast<int>(end - p);
    return p;
}

char *zq_utils4c_RadixDigits64(uint64_t value, int bits, int conversion, char *end, int *count) {
    if (value <= UINT32_MAX) return zq_utils4c_RadixDigits32(static_cast<uint32_t>(value), bits, conversion, end, count);
    const char *table = conversion == 'X' ? kUpperHex : kLowerHex;
    const uint64_t mask = (uint64_t(1) << bits) - 1u;
    char *p = end;
    do {
        *--p = table[value & mask];
        value >>= bits;
    } while (value);
    *count = static_cast<int>(end - p);
    return p;
}

// ---- the engine ----------------------------------------------------------------

int zq_utils4c_FormatEngine(zq_FormatSinkFn sink, zq_FormatCursor *cursor, const char *format,
                            zq_FormatDoubleFn dblfmt, void *dblctx, va_list ap) {
    Output out{sink, cursor, cursor->position, cursor->limit, 0};
    char buffer[kConversionBufferSize];
    char *const bufferEnd = buffer + kConversionBufferSize;
    const char *f = format;

    for (;;) {
        // Plain text up to the next directive.
        const char *run = f;
        while (*f && *f != '%') ++f;
        if (f > run && !out.write(run, f - run)) return -1;
        if (!*f) break;
        ++f;  // the '%'

        bool left = false, plus = false, space = false, alternate = false;
        char pad = ' ';
        bool hasWidth = false, hasPrecision = false;
        int64_t width = 0, precision = 0;
        Size size = Size::kDefault;

        if (!std::islower(static_cast<unsigned char>(*f))) {
            for (;; ++f) {
                if (*f == ' ') space = true;
                else if (*f == '#') alternate = true;
                else if (*f == '+') plus = true;
                else if (*f == '-') left = true;
                else if (*f == '0') pad = '0';
                else break;
            }
            if (*f == '*') {
                int w = va_arg(ap, int);
                hasWidth = true;
                if (w < 0) {
                    left = true;
                    width = -static_cast<int64_t>(w);
                } else {
                    width = w;
                }
                ++f;
            } else if (std::isdigit(static_cast<unsigned char>(*f))) {
                hasWidth = true;
                while (std::isdigit(static_cast<unsigned char>(*f))) {
                    if (width < kMaxFieldNumber) width = width * 10 + (*f - '0');
                    ++f;
                }
            }
            if (*f == '.') {
                ++f;
                hasPrecision = true;
                if (*f == '*') {
                    int p = va_arg(ap, int);
                    precision = p < 0 ? 0 : p;
                    ++f;
                } else {
                    while (std::isdigit(static_cast<unsigned char>(*f))) {
                        if (precision < kMaxFieldNumber) precision = precision * 10 + (*f - '0');
                        ++f;
                    }
                }
            }
        }
        if (f[0] == 'I' && f[1] == '6' && f[2] == '4') {
            size = Size::k64;
            f += 3;
        } else if (*f == 'q') {
            size = Size::k64;
            ++f;
        } else if (*f == 'l') {
            size = Size::kLong;
            ++f;
        } else if (*f == 'h') {
            size = Size::kShort;
            ++f;
        }

        const char conv = *f;
        if (!conv) break;  // the format ends inside the directive
        ++f;

        const char *text = nullptr;  // converted text (without sign character)
        int64_t length = 0;
        char sign = 0;
        int prefixLength = 0;  // "0x"/"0X" at the start of text
        switch (conv) {
            case 'd':
            case 'i':
            case 'u':
            case 'o':
            case 'x':
            case 'X': {
                const bool isSigned = conv == 'd' || conv == 'i';
                uint64_t bits;
                bool wide = size == Size::k64;
                if (wide) {
                    bits = va_arg(ap, uint64_t);
                } else {
                    unsigned v = va_arg(ap, unsigned);
                    if (size == Size::kShort)
                        v = isSigned ? static_cast<unsigned>(static_cast<int>(static_cast<short>(v)))
                                     : static_cast<unsigned short>(v);
                    bits = v;
                }
                int n = 0, negative = 0;
                char *p;
                if (conv == 'o' || conv == 'x' || conv == 'X') {
                    int b = conv == 'o' ? 3 : 4;
                    p = wide ? zq_utils4c_RadixDigits64(bits, b, conv, bufferEnd, &n)
                             : zq_utils4c_RadixDigits32(static_cast<uint32_t>(bits), b, conv, bufferEnd, &n);
                } else {
                    p = wide ? zq_utils4c_DecimalDigits64(bits, !isSigned, bufferEnd, &n, &negative)
                             : zq_utils4c_DecimalDigits32(static_cast<uint32_t>(bits), !isSigned, bufferEnd, &n,
                                                          &negative);
                }
                int64_t want = hasPrecision ? (precision > kMaxIntegerPrecision ? kMaxIntegerPrecision : precision) : 0;
                while (n < want) {
                    *--p = '0';
                    ++n;
                }
                if (conv == 'o' && alternate && *p != '0') {
                    *--p = '0';
                    ++n;
                }
                if ((conv == 'x' || conv == 'X') && alternate && bits != 0) {
                    *--p = conv;
                    *--p = '0';
                    n += 2;
                    prefixLength = 2;
                }
                if (isSigned) sign = negative ? '-' : plus ? '+' : space ? ' ' : 0;
                text = p;
                length = n;
                break;
            }
            case 'c':
                buffer[0] = static_cast<char>(va_arg(ap, int));
                text = buffer;
                length = 1;
                pad = ' ';
                break;
            case 's': {
                const char *s = va_arg(ap, const char *);
                if (!s) {
                    text = "(null)";
                    length = 6;
                } else if (hasPrecision) {
                    const void *nul = std::memchr(s, 0, static_cast<size_t>(precision));
                    text = s;
                    length = nul ? static_cast<const char *>(nul) - s : precision;
                } else {
                    text = s;
                    length = static_cast<int64_t>(std::strlen(s));
                }
                pad = ' ';
                break;
            }
            case 'p': {
                int n = 0;
                uint64_t v = reinterpret_cast<uintptr_t>(va_arg(ap, void *));
                text = zq_utils4c_RadixDigits64(v, 4, 'x', bufferEnd, &n);
                length = n;
                pad = ' ';
                break;
            }
            case 'n':
                // The count is never stored: an output routine must not write
                // through pointers taken from its argument list.
                (void)va_arg(ap, void *);
                continue;
            case 'e':
            case 'E':
            case 'f':
            case 'g':
            case 'G': {
                double x = va_arg(ap, double);
                int64_t P = hasPrecision ? precision : kDefaultFloatPrecision;
                int n = 0;
                if ((conv == 'g' || conv == 'G') && dblfmt) {
                    buffer[0] = 0;
                    dblfmt(dblctx, x, hasPrecision ? (precision == 0 ? 1 : precision) : kDefaultFloatPrecision,
                           buffer, alternate ? 1 : 0);
                    buffer[kConversionBufferSize - 1] = 0;
                    n = static_cast<int>(std::strlen(buffer));
                } else if (NonFiniteWord(x, conv == 'E' || conv == 'G', buffer, &n)) {
                    pad = ' ';
                } else {
                    if (x < 0) {
                        x = -x;
                        sign = '-';
                    } else {
                        sign = plus ? '+' : space ? ' ' : 0;
                    }
                    if (conv == 'f')
                        n = FormatF(x, P, alternate, buffer);
                    else if (conv == 'e' || conv == 'E')
                        n = FormatE(x, P, alternate, conv, buffer);
                    else
                        n = FormatG(x, P == 0 ? 1 : P, alternate, conv == 'G', buffer);
                }
                text = buffer;
                length = n;
                break;
            }
            case '%':
                text = "%";
                length = 1;
                pad = ' ';
                break;
            default:
                // Unknown conversion: "%" and the character, nothing in between.
                buffer[0] = '%';
                buffer[1] = conv;
                if (!out.write(buffer, 2)) return -1;
                continue;
        }

        // Field assembly: sign, prefix, padding.
        const int64_t L = length + (sign ? 1 : 0);
        const int64_t gap = hasWidth && width > L ? width - L : 0;
        if (gap == 0) {
            if (sign && !out.put(sign)) return -1;
            if (!out.write(text, length)) return -1;
        } else if (left) {
            if (sign && !out.put(sign)) return -1;
            if (!out.write(text, length) || !out.fill(' ', gap)) return -1;
        } else if (pad == '0') {
            if (sign && !out.put(sign)) return -1;
            if (!out.write(text, prefixLength) || !out.fill('0', gap) ||
                !out.write(text + prefixLength, length - prefixLength))
                return -1;
        } else {
            if (!out.fill(' ', gap)) return -1;
            if (sign && !out.put(sign)) return -1;
            if (!out.write(text, length)) return -1;
        }
    }
    cursor->position = out.pos;
    return static_cast<int>(out.count);
}

int zq_utils4c_StopSink(zq_FormatCursor *) { return -1; }

int zq_utils4c_vsnprintf_ex(char *buffer, size_t size, zq_FormatDoubleFn dblfmt, void *dblctx, const char *format,
                            va_list ap) {
    zq_FormatCursor cursor{nullptr, nullptr, nullptr};
    if (size > 0) {
        cursor.position = buffer;
        cursor.limit = buffer + size - 1;
    }
    int n = zq_utils4c_FormatEngine(zq_utils4c_StopSink, &cursor, format, dblfmt, dblctx, ap);
    if (size > 0) *cursor.position = 0;
    return n < 0 ? static_cast<int>(size) - 1 : n;
}

int zq_utils4c_snprintf_ex(char *buffer, size_t size, zq_FormatDoubleFn dblfmt, void *dblctx, const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    int n = zq_utils4c_vsnprintf_ex(buffer, size, dblfmt, dblctx, format, ap);
    va_end(ap);
    return n;
}

int zq_utils4c_vsnprintf(char *buffer, size_t size, const char *format, va_list ap) {
    return zq_utils4c_vsnprintf_ex(buffer, size, nullptr, nullptr, format, ap);
}

int zq_utils4c_snprintf(char *buffer, size_t size, const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    int n = zq_utils4c_vsnprintf(buffer, size, format, ap);
    va_end(ap);
    return n;
}

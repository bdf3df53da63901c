// Tests of the format engine: the reference table of directives, the bounded
// functions, the sink protocol, the digit routines, and a randomized table
// compared with the C library where both define the same text.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "util/format.h"

namespace {

std::string F(const char *format, ...) {
    char buffer[1024];
    va_list ap;
    va_start(ap, format);
    zq_utils4c_vsnprintf(buffer, sizeof buffer, format, ap);
    va_end(ap);
    return buffer;
}

struct Case {
    const char *directive;
    std::string got;
    const char *expected;
};

TEST(FormatEngine, ReferenceTable) {
    const Case cases[] = {
        {"%5%", F("%5%"), "    %"},
        {"%05c", F("%05c", 'a'), "    a"},
        {"%lld", F("%lld", 5), "%ld"},
        {"%05d", F("%05d", -42), "-0042"},
        {"%-05d", F("%-05d|", 42), "42   |"},
        {"%#08x", F("%#08x", 255), "0x0000ff"},
        {"%#x 0", F("%#x", 0), "0"},
        {"%#o", F("%#o", 8), "010"},
        {"%#o 0", F("%#o", 0), "0"},
        {"%.3d", F("%.3d", 7), "007"},
        {"%.0d", F("%.0d", 0), "0"},
        {"%I64u", F("%I64u", UINT64_MAX), "18446744073709551615"},
        {"%qu", F("%qu", UINT64_MAX), "18446744073709551615"},
        {"%I64d min", F("%I64d", INT64_MIN), "-9223372036854775808"},
        {"%qd", F("%qd", int64_t(-1234567890123)), "-1234567890123"},
        {"%I64x", F("%I64x", uint64_t(0xDEADBEEF12345678u)), "deadbeef12345678"},
        {"%I64X", F("%I64X", uint64_t(0xDEADBEEF12345678u)), "DEADBEEF12345678"},
        {"%I64o", F("%I64o", uint64_t(1) << 63), "1000000000000000000000"},
        {"%hd", F("%hd", 0x18000), "-32768"},
        {"%hu", F("%hu", -1), "65535"},
        {"%x -1", F("%x", -1), "ffffffff"},
        {"%ld is 32-bit", F("%ld", -1), "-1"},
        {"%lu is 32-bit", F("%lu", -1), "4294967295"},
        {"%d min", F("%d", INT32_MIN), "-2147483648"},
        {"%+d % d", F("%+d % d %+ d", 5, 5, 5), "+5  5 +5"},
        {"%+u", F("%+u", 5u), "5"},
        {"% 05d", F("% 05d", 42), " 0042"},
        {"%08.3d keeps 0", F("%08.3d", 5), "00000005"},
        {"%*d", F("%*d|%-*d|%.*d|%.*d", 5, 1, -5, 2, -3, 0, 2, 3), "    1|2    |0|03"},
        {"%.2s null", F("%.2s", static_cast<char *>(nullptr)), "(null)"},
        {"%s", F("[%s][%6s][%-6s][%.2s][%06s]", "abc", "abc", "abc", "abc", "abc"),
         "[abc][   abc][abc   ][ab][   abc]"},
        {"%p", F("%p", reinterpret_cast<void *>(0x1234)), "1234"},
        {"%p wide", F("%#.20p|%08p", reinterpret_cast<void *>(0xABCDEF012345ull), reinterpret_cast<void *>(0x1)),
         "abcdef012345|       1"},
        {"%c", F("%c%-3c|", 'x', 'y'), "xy  |"},
        {"unknown", F("%-5y|%I|%Lf", 1.0), "%y|%I|%Lf"},
        {"trailing %", F("abc%"), "abc"},
        {"trailing %5", F("abc%5"), "abc"},
        {"%f -0", F("%f", -0.0), "0.000000"},
        {"%5.1f", F("%5.1f", -0.04), " -0.0"},
        {"%.0f 2.5", F("%.0f", 2.5), "3"},
        {"%.0f 0.5", F("%.0f", 0.5), "1"},
        {"%.2f 0.125", F("%.2f", 0.125), "0.13"},
        {"%.1f 0.06", F("%.1f", 0.06), "0.1"},
        {"%.2f 0.006", F("%.2f", 0.006), "0.01"},
        {"%.2f 0.0004", F("%.2f", 0.0004), "0.00"},
        {"%.1f 9.96", F("%.1f", 9.96), "10.0"},
        {"%#.0f", F("%#.0f|%#.0f", 3.0, 0.2), "3.|0."},
        {"%08.2f", F("%08.2f|%+.1f|% .1f", -1.5, 1.25, 1.0), "-0001.50|+1.3| 1.0"},
        {"%e", F("%e", 12345.678), "1.234568e+04"},
        {"%e 1e-300", F("%e", 1e-300), "1.000000e-300"},
        {"%E", F("%E|%.0e|%#.0e", 1e100, 9.6, 1.0), "1.000000E+100|1e+01|1.e+00"},
        {"%e 0", F("%e", 0.0), "0.000000e+00"},
        {"%g 1e-5", F("%g", 0.00001), "1.e-5"},
        {"%G 1e-10", F("%G", 1e-10), "1.E-10"},
        {"%#g 2", F("%#g", 2.0), "2."},
        {"%g 1e6", F("%g", 1e6), "1.e+6"},
        {"%g 1.5e-5", F("%g", 1.5e-5), "1.5e-5"},
        {"%g .5", F("%g|%g|%g", 0.5, 0.0001, 0.0), ".5|.0001|0"},
        {"%g 123456789", F("%g", 123456789.0), "123457000"},
        {"%g 1e4 1e5", F("%g|%g", 10000.0, 100000.0), "10000|1.e+5"},
        {"%g neg", F("%g|%+g|%.3g", -2.5, 2.5, 3.14159), "-2.5|+2.5|3.14"},
        {"%.0g", F("%.0g", 3.7), "4"},
        {"%#g 0", F("%#g", 0.0), "0."},
        {"%f inf", F("%f|%e|%g|%E|%5f", INFINITY, -INFINITY, NAN, INFINITY, NAN), "inf|-inf|nan|INF|  nan"},
        {"%n", F("a%nb%d", static_cast<int *>(nullptr), 5), "ab5"},
    };
    for (const Case &c : cases) EXPECT_EQ(c.got, c.expected) << c.directive;
}

TEST(FormatEngine, LargePrecisions) {
    // Above 78 digits: f and g behave as 78, e as 77 decimals.
    std::string f = F("%.100f", 1.0 / 3);
    EXPECT_EQ(f.size(), 2u + 78u);
    EXPECT_EQ(f.substr(0, 20), "0.333333333333333303");
    std::string e = F("%.100e", 1.0 / 3);
    EXPECT_EQ(e.size(), 2u + 77u + 4u);
    EXPECT_EQ(e.substr(e.size() - 4), "e-01");
    EXPECT_EQ(F("%.90f", 1.0 / 3), F("%.78f", 1.0 / 3));
    EXPECT_EQ(F("%.90g", 0.1), F("%.78g", 0.1));
    // Integer precision is capped at 511 digits.
    EXPECT_EQ(F("%.600d", 1).size(), 511u);
    // Big values stay in the buffer and keep their magnitude.
    EXPECT_EQ(F("%e", 1e300), "1.000000e+300");
    EXPECT_EQ(F("%.0f", 1e300).size(), 301u);
    EXPECT_EQ(F("%f", 1e300).size(), 308u);
    EXPECT_EQ(F("%f", 1e300).substr(301), ".000000");
    EXPECT_EQ(F("%.0f", DBL_MAX).size(), 309u);
}

// The %n directive must never store through its pointer, and must still take
// the pointer off the argument list.
TEST(FormatEngine, PercentNStoresNothing) {
    int n32 = -7;
    short n16 = -7;
    int64_t n64 = -7;
    EXPECT_EQ(F("abc%n%hn%I64n%qn|%s", &n32, &n16, &n64, &n64, "z"), "abc|z");
    EXPECT_EQ(n32, -7);
    EXPECT_EQ(n16, -7);
    EXPECT_EQ(n64, -7);
}

TEST(FormatEngine, BoundedFunctions) {
    char buffer[16];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(zq_utils4c_snprintf(buffer, 5, "%s", "abcdef"), 4);
    EXPECT_STREQ(buffer, "abcd");
    EXPECT_EQ(buffer[5], 'x');
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(zq_utils4c_snprintf(buffer, 0, "%s", "abcdef"), 6);
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_EQ(zq_utils4c_snprintf(nullptr, 0, "%d-%s", 123, "ab"), 6);
    EXPECT_EQ(zq_utils4c_snprintf(buffer, 1, "abc"), 0);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(zq_utils4c_snprintf(buffer, 7, "abcdef"), 6);
    EXPECT_STREQ(buffer, "abcdef");
    // Cut inside padding and inside a number.
    EXPECT_EQ(zq_utils4c_snprintf(buffer, 4, "%10d", 5), 3);
    EXPECT_STREQ(buffer, "   ");
    EXPECT_EQ(zq_utils4c_snprintf(buffer, 4, "%d", 123456), 3);
    EXPECT_STREQ(buffer, "123");
}

void ConstantG(void *context, double value, int64_t precision, char *text, int alternate) {
    std::snprintf(text, 512, "<%s:%g:%lld:%d>", static_cast<const char *>(context), value,
                  static_cast<long long>(precision), alternate);
}

TEST(FormatEngine, DoubleFormatterForG) {
    char buffer[128];
    zq_utils4c_snprintf_ex(buffer, sizeof buffer, ConstantG, const_cast<char *>("c"), "%g|%.0G|%#.3g|%12g|%e", -1.5,
                           2.0, 3.0, 4.0, 5.0);
    // The formatter's text stands as it is (no sign character added); e stays the engine's.
    EXPECT_STREQ(buffer, "<c:-1.5:6:0>|<c:2:1:0>|<c:3:3:1>|   <c:4:6:0>|5.000000e+00");
}

// A growable buffer in the way the message printer builds one: the sink
// doubles the block and moves position and limit into it.
struct Growable {
    char *block = nullptr;
    size_t size = 0;
    int sinkCalls = 0;
};

int GrowSink(zq_FormatCursor *cursor) {
    Growable *g = static_cast<Growable *>(cursor->owner);
    ++g->sinkCalls;
    size_t used = static_cast<size_t>(cursor->position - g->block);
    size_t size = g->size * 2 < 256 ? 256 : g->size * 2;
    char *block = static_cast<char *>(std::realloc(g->block, size));
    if (!block) return -1;
    g->block = block;
    g->size = size;
    cursor->position = block + used;
    cursor->limit = block + size - 1;
    return 0;
}

int Engine(zq_FormatSinkFn sink, zq_FormatCursor *cursor, const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    int n = zq_utils4c_FormatEngine(sink, cursor, format, nullptr, nullptr, ap);
    va_end(ap);
    return n;
}

TEST(FormatEngine, GrowingSink) {
    Growable g;
    g.block = static_cast<char *>(std::malloc(8));
    g.size = 8;
    zq_FormatCursor cursor{&g, g.block, g.block + 7};
    std::string expect;
    for (int i = 0; i < 200; ++i) expect += "item " + std::to_string(i) + ", ";
    // Many directives through the same cursor; the sink grows the block.
    int total = 0;
    for (int i = 0; i < 200; ++i) {
        int n = Engine(GrowSink, &cursor, "item %d, ", i);
        ASSERT_GT(n, 0);
        total += n;
    }
    *cursor.position = 0;
    EXPECT_EQ(std::string(g.block), expect);
    EXPECT_EQ(total, static_cast<int>(expect.size()));
    EXPECT_LE(g.sinkCalls, 6);  // doubling, not per character
    std::free(g.block);
}

TEST(FormatEngine, StopSinkLeavesPosition) {
    char buffer[8];
    zq_FormatCursor cursor{nullptr, buffer, buffer + 3};
    EXPECT_EQ(Engine(zq_utils4c_StopSink, &cursor, "%s", "abcdef"), -1);
    EXPECT_EQ(cursor.position, buffer + 3);
    EXPECT_EQ(std::string(buffer, 3), "abc");
    zq_FormatCursor counting{nullptr, nullptr, nullptr};
    EXPECT_EQ(Engine(zq_utils4c_StopSink, &counting, "%*d", 1000, 1), 1000);
}

TEST(FormatEngine, DigitRoutines) {
    char buffer[40];
    char *end = buffer + sizeof buffer;
    int count = 0, negative = 0;
    char *p = zq_utils4c_DecimalDigits32(static_cast<uint32_t>(INT32_MIN), 0, end, &count, &negative);
    EXPECT_EQ(std::string(p, count), "2147483648");
    EXPECT_EQ(negative, 1);
    EXPECT_EQ(p + count, end);
    negative = 0;
    p = zq_utils4c_DecimalDigits32(0xFFFFFFFFu, 1, end, &count, &negative);
    EXPECT_EQ(std::string(p, count), "4294967295");
    EXPECT_EQ(negative, 0);
    p = zq_utils4c_DecimalDigits32(0, 0, end, &count, &negative);
    EXPECT_EQ(std::string(p, count), "0");
    p = zq_utils4c_DecimalDigits64(static_cast<uint64_t>(INT64_MIN), 0, end, &count, &negative);
    EXPECT_EQ(std::string(p, count), "9223372036854775808");
    EXPECT_EQ(negative, 1);
    negative = 0;
    p = zq_utils4c_DecimalDigits64(static_cast<uint64_t>(int64_t(-5)), 0, end, &count, &negative);
    EXPECT_EQ(std::string(p, count), "5");
    EXPECT_EQ(negative, 1);
    p = zq_utils4c_DecimalDigits64(UINT64_MAX, 1, end, &count, nullptr);
    EXPECT_EQ(std::string(p, count), "18446744073709551615");
    p = zq_utils4c_RadixDigits32(0xABCu, 4, 'X', end, &count);
    EXPECT_EQ(std::string(p, count), "ABC");
    p = zq_utils4c_RadixDigits32(8u, 3, 'o', end, &count);
    EXPECT_EQ(std::string(p, count), "10");
    p = zq_utils4c_RadixDigits64(UINT64_MAX, 4, 'x', end, &count);
    EXPECT_EQ(std::string(p, count), "ffffffffffffffff");
    p = zq_utils4c_RadixDigits64(UINT64_MAX, 3, 'o', end, &count);
    EXPECT_EQ(std::string(p, count), "1777777777777777777777");
}

// ---- randomized comparison with the C library --------------------------------
//
// Integers, strings and characters agree with the C library except where this
// engine deliberately differs, which the generator avoids:
//  - 'l' is 32 bits here ("%ld" takes an int), "I64"/'q' are the 64-bit sizes;
//  - the '0' flag still pads when a precision is given ("%08.3d");
//  - "%.0d" of 0 prints "0" (the C library prints nothing);
//  - "%5%" pads the percent sign to the width (the C library ignores the width).
// e and f agree when the requested digits lie within the 15 significant digits
// that double arithmetic carries (13 below 0.01, where the generator scales by
// ten many times before the first digit), except on decimal ties: this engine rounds
// half up on its decimal digits (0.125 -> "0.13", 2.5 -> "3"), while the C
// library rounds the exact binary value to even; near-ties are skipped.
// Minus zero is not below zero here: "%f" of -0.0 gives "0.000000".
// g is this engine's own compact form (".5", "1.e+6") and is covered by the
// reference table only.

std::string Flags(std::mt19937_64 &rng, const char *allowed) {
    std::string s;
    for (const char *a = allowed; *a; ++a)
        if (rng() % 4 == 0) s += *a;
    return s;
}

TEST(FormatEngine, IntegersAgreeWithCLibrary) {
    std::mt19937_64 rng(20261217);
    const char conversions[] = "diuoxX";
    char ours[256], theirs[256];
    for (int iter = 0; iter < 200000; ++iter) {
        char conv = conversions[rng() % 6];
        bool isSigned = conv == 'd' || conv == 'i';
        std::string flags = Flags(rng, isSigned ? "-+ 0" : "-+ 0#");
        std::string width = rng() % 2 ? std::to_string(rng() % 25) : "";
        bool hasPrecision = rng() % 3 == 0;
        int precision = static_cast<int>(rng() % 25);
        uint64_t raw = rng() >> (rng() % 64);
        if (rng() % 2) raw = ~raw + 1;  // negative values
        if (rng() % 16 == 0) raw = 0;
        if (hasPrecision && flags.find('0') != std::string::npos) continue;  // '0' with precision
        if (hasPrecision && precision == 0 && raw == 0) continue;              // "%.0d" of 0
        std::string prec = hasPrecision ? "." + std::to_string(precision) : "";
        std::string base = "%" + flags + width + prec;
        int size = static_cast<int>(rng() % 5);
        std::string ourFormat, cFormat;
        switch (size) {
            case 0:
                ourFormat = base + conv;
                cFormat = ourFormat;
                zq_utils4c_snprintf(ours, sizeof ours, ourFormat.c_str(), static_cast<int>(raw));
                std::snprintf(theirs, sizeof theirs, cFormat.c_str(), static_cast<int>(raw));
                break;
            case 1:
                ourFormat = base + "h" + conv;
                cFormat = ourFormat;
                zq_utils4c_snprintf(ours, sizeof ours, ourFormat.c_str(), static_cast<int>(raw));
                std::snprintf(theirs, sizeof theirs, cFormat.c_str(), static_cast<int>(raw));
                break;
            case 2:
                ourFormat = base + "l" + conv;
                cFormat = base + conv;
                zq_utils4c_snprintf(ours, sizeof ours, ourFormat.c_str(), static_cast<int>(raw));
                std::snprintf(theirs, sizeof theirs, cFormat.c_str(), static_cast<int>(raw));
                break;
            default:
                ourFormat = base + (size == 3 ? "I64" : "q") + conv;
                cFormat = base + "ll" + conv;
                zq_utils4c_snprintf(ours, sizeof ours, ourFormat.c_str(), static_cast<long long>(raw));
                std::snprintf(theirs, sizeof theirs, cFormat.c_str(), static_cast<long long>(raw));
                break;
        }
        ASSERT_STREQ(ours, theirs) << ourFormat << " of " << raw;
    }
}

TEST(FormatEngine, StringsAndCharactersAgreeWithCLibrary) {
    std::mt19937_64 rng(7);
    const char *texts[] = {"", "a", "hello", "with blanks  ", "0123456789abcdefghij"};
    char ours[128], theirs[128];
    for (int iter = 0; iter < 5000; ++iter) {
        std::string flags = Flags(rng, "-");
        std::string width = rng() % 2 ? std::to_string(rng() % 25) : "";
        std::string prec = rng() % 2 ? "." + std::to_string(rng() % 12) : "";
        const char *t = texts[rng() % 5];
        std::string fs = "[%" + flags + width + prec + "s]";
        zq_utils4c_snprintf(ours, sizeof ours, fs.c_str(), t);
        std::snprintf(theirs, sizeof theirs, fs.c_str(), t);
        ASSERT_STREQ(ours, theirs) << fs;
        std::string fc = "[%" + flags + width + "c]";
        int ch = 'A' + static_cast<int>(rng() % 26);
        zq_utils4c_snprintf(ours, sizeof ours, fc.c_str(), ch);
        std::snprintf(theirs, sizeof theirs, fc.c_str(), ch);
        ASSERT_STREQ(ours, theirs) << fc;
    }
}

// True when the C library's exact expansion of |x| shows a decimal tie (within
// rounding noise) at the digit that the conversion cuts at, or when the cut
// lies beyond the digits that double arithmetic carries.
bool AmbiguousCut(double x, char conv, int precision) {
    char exact[80];
    std::snprintf(exact, sizeof exact, "%.40e", std::fabs(x));
    std::string digits;
    for (const char *p = exact; *p && *p != 'e'; ++p)
        if (*p != '.') digits += *p;
    int exponent = std::atoi(std::strchr(exact, 'e') + 1);
    int cut = conv == 'f' ? exponent + 1 + precision : precision + 1;
    if (x == 0 || cut < 0) return false;
    // Every scaling by ten costs up to half an ulp: small magnitudes, scaled
    // many times before their first digit, carry fewer exact digits.
    const int carried = exponent < -1 ? 13 : 15;
    if (cut > carried) return true;
    // Near a tie the last bits of the double arithmetic decide.
    std::string tail = digits.substr(static_cast<size_t>(cut), 5);
    return tail == "50000" || tail == "49999";
}

TEST(FormatEngine, FixedAndExponentAgreeWithCLibrary) {
    std::mt19937_64 rng(42);
    const char conversions[] = "feE";
    char ours[512], theirs[512];
    int compared = 0;
    for (int iter = 0; iter < 200000; ++iter) {
        char conv = conversions[rng() % 3];
        // m * 10^k with a few to many significant digits and a wide range.
        int64_t m = static_cast<int64_t>(rng() % 1000000000000ull >> (rng() % 40));
        int k = static_cast<int>(rng() % 25) - 15;
        double x = static_cast<double>(m) * std::pow(10.0, k);
        if (rng() % 2) x = -x;
        if (rng() % 50 == 0 || x == 0) x = 0;  // minus zero prints unsigned here, signed there
        bool hasPrecision = rng() % 4 != 0;
        int precision = hasPrecision ? static_cast<int>(rng() % 16) : 6;
        if (AmbiguousCut(x, conv, precision)) continue;
        std::string flags = Flags(rng, "-+ 0#");
        std::string width = rng() % 2 ? std::to_string(rng() % 30) : "";
        std::string fs = "%" + flags + width + (hasPrecision ? "." + std::to_string(precision) : "") + conv;
        zq_utils4c_snprintf(ours, sizeof ours, fs.c_str(), x);
        std::snprintf(theirs, sizeof theirs, fs.c_str(), x);
        ASSERT_STREQ(ours, theirs) << fs << " of " << x;
        ++compared;
    }
    EXPECT_GT(compared, 100000);
}

}  // namespace

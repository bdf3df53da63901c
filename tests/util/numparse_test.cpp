// Tests of numparse: the conversion tables of cases, and a differential run of
// zq_utils4c_StrToDouble against the C library's strtod.
#include "util/numparse.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

// The error text a parser reported: the expected one, or none.
void ExpectErrorText(const char *got, const char *expected, const char *input) {
    if (expected)
        EXPECT_STREQ(got, expected) << input;
    else
        EXPECT_EQ(got, nullptr) << input;
}

// Random strings of the differential run (QLVO_NUMPARSE_SAMPLES and
// QLVO_NUMPARSE_SEED override the count and the seed).
constexpr long kDefaultSamples = 200000;
// Largest distance in units in the last place that the table method may give
// against a correctly rounded conversion (measured maximum: see the run's output).
constexpr int64_t kUlpBound = 4;

uint64_t bits_of(double d) {
    uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

double from_bits(uint64_t b) {
    double d;
    std::memcpy(&d, &b, sizeof d);
    return d;
}

struct DoubleCase {
    const char *text;
    double expected;
    int endOffset;  // expected end position from the start of the text
};

TEST(StrToDouble, EdgeTable) {
    const double inf = HUGE_VAL;
    const DoubleCase cases[] = {
        {"1.5", 1.5, 3},
        {"  -0", -0.0, 4},
        {"abc", 0.0, 0},
        {"-", 0.0, 0},
        {"e5", 0.0, 0},
        {"", 0.0, 0},
        {"  e5", 0.0, 0},
        {".", 0.0, 1},
        {".e5", 0.0, 0},
        {"5.", 5.0, 2},
        {"1e", 1.0, 1},
        {"1e+", 1.0, 1},
        {"1e-0005", 1e-5, 7},
        {"1e5x", 100000.0, 3},
        {"1d2", 100.0, 3},
        {"0e5", 0.0, 3},
        {"0x3FF0000000000000", 1.0, 18},
        {"0x3FF0000000000000123", 1.0, 18},
        {"0x3FF", from_bits(0x3F0F000000000000ull), 4},
        {"0x", 0.0, 1},
        {"0x3F 1", from_bits(0x3F00000000000000ull), 3},
        {"0x3FG", from_bits(0x3F00000000000000ull), 4},
        {"-0x1", -0.0, 2},
        {"2.2250738585072014e-308", DBL_MIN, 23},
        {"2.2250738585072012e-308", 0.0, 23},
        {"2.22507385850720140e-308", DBL_MIN, 24},
        {"1.7976931348623158e308", DBL_MAX, 22},
        {"1e400", DBL_MAX, 5},
        {"2e400", inf, 5},
        {"1e1000", inf, 6},
        {"1e-1000", 0.0, 7},
        {"-1e1000", -inf, 7},
        {"-1.5e-100", -1.5e-100, 9},
        {"1e-310", 0.0, 6},
        {"1.2.3", 1.2, 3},
        {"  +12.25e1 ", 122.5, 10},
        {"\r1", 0.0, 0},
        {"0.000123", 0.000123, 8},
        {"1234567890.1200", 1234567890.12, 15},
    };
    for (const DoubleCase &c : cases) {
        char *end = nullptr;
        const double v = zq_utils4c_StrToDouble(c.text, &end);
        EXPECT_EQ(bits_of(v), bits_of(c.expected)) << c.text << " gave " << v;
        EXPECT_EQ(end - c.text, c.endOffset) << c.text;
    }
    EXPECT_EQ(zq_utils4c_StrToDouble("2.5", nullptr), 2.5);
}

TEST(StrToDouble, DigitsBeyondEighteenCountAsZeros) {
    const char *pairs[][2] = {
        {"12345678901234567890", "12345678901234567800"},
        {"123456789012345678901234.5", "123456789012345678000000"},
        {"1.2345678901234567890", "1.23456789012345678"},
        {"0.000012345678901234567899", "0.0000123456789012345678"},
        // Zeros of the eighteenth place before a later point stay in the integer part.
        {"123456789123456780000.5", "123456789123456780000"},
    };
    for (auto &p : pairs) {
        EXPECT_EQ(zq_utils4c_StrToDouble(p[0], nullptr), zq_utils4c_StrToDouble(p[1], nullptr)) << p[0];
        EXPECT_NEAR(zq_utils4c_StrToDouble(p[0], nullptr) / std::strtod(p[1], nullptr), 1.0, 1e-15) << p[0];
    }
}

struct Int32Case {
    const char *text;
    int base;
    int32_t expected;
    int endOffset;
};

TEST(StrToInt32, Table) {
    const Int32Case cases[] = {
        {"2147483647", 10, 2147483647, 10},
        {"-2147483648", 10, INT32_MIN, 11},
        {"2147483648", 10, 2147483647, 10},
        {"-2147483649", 10, -2147483647, 11},
        {" \t\n42", 10, 42, 5},
        {"\r42", 10, 0, 0},
        {"010", 0, 8, 3},
        {"0x1f", 0, 31, 4},
        {"0", 0, 0, 1},
        {"0x", 0, 0, 2},
        {"+", 0, 0, 0},
        {"  -", 10, 0, 2},
        {"", 10, 0, 0},
        {"   ", 10, 0, 0},
        {"12", 1, 0, 0},
        {"0x1F", 16, 31, 4},
        {"zz", 36, 35 * 36 + 35, 2},
        {"19", 8, 1, 1},
        {"-x", 10, 0, 0},
        {"5", -3, 0, 0},
        {"99999999999999999999", 10, 2147483647, 20},
        {"+17 ", 10, 17, 3},
    };
    for (const Int32Case &c : cases) {
        char *end = nullptr;
        EXPECT_EQ(zq_utils4c_StrToInt32(c.text, &end, c.base), c.expected) << c.text;
        EXPECT_EQ(end - c.text, c.endOffset) << c.text;
        EXPECT_EQ(zq_utils4c_StrToLong32(c.text, &end, c.base), c.expected) << c.text;
    }
}

TEST(IntegerFamily, UnsignedAnd64BitMembers) {
    char *end;
    EXPECT_EQ(zq_utils4c_StrToUInt32("-1", &end, 10), 4294967295u);
    EXPECT_EQ(zq_utils4c_StrToUInt32("-99999999999", &end, 10), 1u);
    EXPECT_EQ(zq_utils4c_StrToUInt32("4294967295", &end, 10), 4294967295u);
    EXPECT_EQ(zq_utils4c_StrToUInt32("4294967296", &end, 10), 4294967295u);
    EXPECT_EQ(zq_utils4c_StrToInt64("9223372036854775807", &end, 10), INT64_MAX);
    EXPECT_EQ(zq_utils4c_StrToInt64("-9223372036854775807", &end, 10), -INT64_MAX);
    EXPECT_EQ(zq_utils4c_StrToInt64("-9223372036854775808", &end, 10), -INT64_MAX);
    EXPECT_EQ(zq_utils4c_StrToInt64("9223372036854775808", &end, 10), INT64_MAX);
    EXPECT_EQ(zq_utils4c_StrToInt64("-12", &end, 10), -12);
    EXPECT_EQ(zq_utils4c_StrToUInt64("18446744073709551615", &end, 10), UINT64_MAX);
    EXPECT_EQ(zq_utils4c_StrToUInt64("18446744073709551616", &end, 10), UINT64_MAX);
    EXPECT_EQ(*end, '\0');
    EXPECT_EQ(zq_utils4c_StrToUInt64("-18446744073709551616", &end, 10), 1u);
    EXPECT_EQ(zq_utils4c_StrToUInt64("-2", &end, 10), UINT64_MAX - 1);
    EXPECT_EQ(zq_utils4c_StrToUInt64("0xffffffffffffffff", &end, 0), UINT64_MAX);
}

struct ValidCase {
    const char *text;
    int result;
    int value;
    int overflow;
    const char *err;
};

TEST(TextToInt, Table) {
    const ValidCase cases[] = {
        {"abc", 1, 0, 0, "Error : Empty"},
        {"", 1, 0, 0, "Error : Empty"},
        {"   ", 1, 0, 0, "Error : Empty"},
        {"+", 1, 0, 0, "Error : Empty"},
        {"  +", 1, 0, 0, "Error : Bad termination"},
        {"12,", 1, 12, 0, "Error : Bad termination"},
        {"99999999999", 0, 2147483647, 1, "Error : Overflow"},
        {"-99999999999", 0, -2147483647, 1, "Error : Overflow"},
        {"-2147483648", 0, INT32_MIN, 0, nullptr},
        {" 42 ", 0, 42, 0, nullptr},
        {"42\n", 0, 42, 0, nullptr},
        {"42x", 1, 42, 0, "Error : Bad termination"},
    };
    for (const ValidCase &c : cases) {
        int v = -99, of = -99;
        const char *err = "unset";
        EXPECT_EQ(zq_utils4c_TextToInt(c.text, &v, &of, &err), c.result) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
        EXPECT_EQ(of, c.overflow) << c.text;
        ExpectErrorText(err, c.err, c.text);
        // Without an error text the result is 0 and the value still stored.
        v = -99;
        EXPECT_EQ(zq_utils4c_TextToInt(c.text, &v, nullptr, nullptr), 0);
        EXPECT_EQ(v, c.value);
    }
}

TEST(ParseInt, Table) {
    const ValidCase cases[] = {
        {"- 5", 0, -5, 0, nullptr},
        // Leading zeros say nothing of the size: eleven characters, value 1.
        {"00000000001", 0, 1, 0, nullptr},
        {"0x7FFFFFFF", 0, 2147483647, 0, nullptr},
        {"0x80000000", 1, -7, 1, "Failure : number too positive"},
        {"017777777777", 0, 2147483647, 0, nullptr},
        {" 12 ", 0, 12, 0, nullptr},
        {"12a", 1, -7, 0, "Non-numeric trailing character"},
        {"", 1, -7, 0, "Empty numeric representation"},
        {"   ", 1, -7, 0, "Empty numeric representation"},
        {"-", 1, -7, 0, "Empty numeric representation"},
        {"-x", 1, -7, 0, "Unexpected non-numeric character"},
        {"x", 1, -7, 0, "Unexpected non-numeric character"},
        {"2147483647", 0, 2147483647, 0, nullptr},
        {"2147483648", 1, -7, 1, "Failure : number too positive"},
        {"-2147483648", 0, INT32_MIN, 0, nullptr},
        {"-2147483649", 1, -7, 1, "Failure : number too negative"},
        {"99999999999999999999999", 1, -7, 1, "Failure : number too positive"},
        {"010", 0, 8, 0, nullptr},
    };
    for (const ValidCase &c : cases) {
        int v = -7, of = -7;
        const char *err = "unset";
        EXPECT_EQ(zq_utils4c_ParseInt(c.text, &v, &of, &err), c.result) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
        EXPECT_EQ(of, c.overflow) << c.text;
        ExpectErrorText(err, c.err, c.text);
    }
}

TEST(ParseDouble, Table) {
    struct Case {
        const char *text;
        int result;
        double value;
        const char *err;
    };
    const Case cases[] = {
        {"0e5", 0, 0.0, nullptr},
        {"0.000", 0, 0.0, nullptr},
        {"1e999", 1, -7.0, "Overflow"},
        {"-1e999", 1, -7.0, "Overflow"},
        {"1e-999", 1, -7.0, "Underflow"},
        {"0.0001e-999", 1, -7.0, "Underflow"},
        {"0x0p5", 0, 0.0, nullptr},
        {"0xAp-99999", 1, -7.0, "Underflow"},
        {" - 2.5 ", 0, -2.5, nullptr},
        {"2.5x", 1, -7.0, "Non-numeric trailing character"},
        {"", 1, -7.0, "Empty numeric representation"},
        {"+.5", 1, -7.0, "Unexpected non-numeric character"},
    };
    for (const Case &c : cases) {
        double v = -7.0;
        int range = -7;
        const char *err = "unset";
        EXPECT_EQ(zq_utils4c_ParseDouble(c.text, &v, &range, &err), c.result) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
        EXPECT_EQ(range, 0) << c.text;
        ExpectErrorText(err, c.err, c.text);
    }
}

TEST(FixedField, NumberTable) {
    struct Case {
        const char *field;
        int width;
        double value;
        int error;
    };
    const Case cases[] = {
        {"   1.5E+02  ", 12, 150.0, 0},
        {"  -  2", 12, -2.0, 0},
        {"1.2.3", 12, 0.0, 32},
        {"            ", 12, 0.0, 0},
        {"", 12, 0.0, 0},
        {"12ab", 12, 0.0, 32},
        {"12 ab", 12, 12.0, 0},
        {"2.5D-1", 12, 0.25, 0},
        {"1e3x", 12, 0.0, 32},
        {"123456", 3, 123.0, 0},
        {"-", 12, -0.0, 0},
        {"0x3FF0000000000000", 12, 1.0, 0},
        {"0x3FF0 ", 12, from_bits(0x3FF0000000000000ull), 0},
        {"0x3FG", 12, 0.0, 32},
        {"0.0000000000000000000000000001", 40, 0.0, 0},
    };
    for (const Case &c : cases) {
        zq_FieldReadState *st = parse_FieldReadState_standin(nullptr);
        st->fieldWidth = c.width;
        st->errorCode = 0;
        const double v = parse_FixedFieldNumber(nullptr, c.field);
        EXPECT_EQ(bits_of(v), bits_of(c.value)) << c.field << " gave " << v;
        EXPECT_EQ(st->errorCode, c.error) << c.field;
    }
    parse_FieldReadState_standin(nullptr)->fieldWidth = 12;
}

TEST(FixedField, IntAndLetters) {
    EXPECT_EQ(parse_FixedFieldInt(nullptr, "-      12345"), -12345);
    EXPECT_EQ(parse_FixedFieldInt(nullptr, "1 2 3       "), 123);
    EXPECT_EQ(parse_FixedFieldInt(nullptr, "+42"), 42);
    // Twelve positions only; the sum wraps as 32-bit arithmetic does.
    EXPECT_EQ(parse_FixedFieldInt(nullptr, "12345678901299"), static_cast<int32_t>(uint32_t(123456789012ull)));
    const struct {
        char c;
        int index;
    } letters[] = {{'A', 1}, {'Z', 26}, {'a', 27}, {'z', 52}, {'0', -1}, {'[', -1}};
    for (auto &l : letters) EXPECT_EQ(letter_index52(nullptr, &l.c), l.index) << l.c;
}

// Random decimal text: sign, 1-24 digits with an optional point, optional
// exponent, kept within the normal range of doubles.
std::string random_decimal(std::mt19937_64 &rng) {
    std::string s;
    if (rng() % 4 == 0) s += (rng() % 2) ? '-' : '+';
    const int digits = 1 + static_cast<int>(rng() % 24);
    const int pointAt = static_cast<int>(rng() % (digits + 2)) - 1;  // -1: no point
    int leadZeros = static_cast<int>(rng() % 3);
    int magnitude = 0;  // decimal exponent of the leading digit, roughly
    bool seenNonzero = false;
    for (int i = 0; i < digits; ++i) {
        if (i == pointAt) s += '.';
        char d;
        if (leadZeros > 0) {
            d = '0';
            --leadZeros;
        } else {
            d = static_cast<char>('0' + rng() % 10);
        }
        if (d != '0' && !seenNonzero) {
            seenNonzero = true;
            magnitude = (pointAt < 0 || pointAt > i) ? ((pointAt < 0 ? digits : pointAt) - i - 1) : -(i - pointAt + 1);
        }
        s += d;
    }
    if (pointAt == digits) s += '.';
    if (rng() % 3 != 0) {
        int e = static_cast<int>(rng() % 601) - 300 - magnitude;
        if (e + magnitude < -300) e = -300 - magnitude;
        if (e + magnitude > 300) e = 300 - magnitude;
        s += (rng() % 2) ? 'e' : 'E';
        if (e < 0 || rng() % 2) s += e < 0 ? '-' : '+';
        if (rng() % 4 == 0) s += '0';
        s += std::to_string(std::abs(e));
    }
    return s;
}

TEST(StrToDouble, DifferentialAgainstStrtod) {
    long samples = kDefaultSamples;
    if (const char *env = std::getenv("QLVO_NUMPARSE_SAMPLES")) samples = std::atol(env);
    uint64_t seed = 20261217;
    if (const char *env = std::getenv("QLVO_NUMPARSE_SEED")) seed = std::strtoull(env, nullptr, 10);
    std::mt19937_64 rng(seed);
    int64_t maxUlp = 0;
    std::string worst;
    long compared = 0;
    for (long i = 0; i < samples; ++i) {
        const std::string s = random_decimal(rng);
        char *e1, *e2;
        const double mine = zq_utils4c_StrToDouble(s.c_str(), &e1);
        const double ref = std::strtod(s.c_str(), &e2);
        ASSERT_EQ(e1, e2) << s;
        if (std::fabs(ref) < DBL_MIN) {  // zero, or below the normal range: read as zero
            EXPECT_EQ(mine, 0.0) << s;
            continue;
        }
        if (std::isinf(ref)) {
            EXPECT_EQ(mine, ref) << s;
            continue;
        }
        ASSERT_EQ(std::signbit(mine), std::signbit(ref)) << s;
        ASSERT_FALSE(std::isinf(mine)) << s;
        const int64_t d = static_cast<int64_t>(bits_of(std::fabs(mine))) - static_cast<int64_t>(bits_of(std::fabs(ref)));
        const int64_t ulp = d < 0 ? -d : d;
        if (ulp > maxUlp) {
            maxUlp = ulp;
            worst = s;
        }
        ++compared;
    }
    std::printf("StrToDouble vs strtod: %ld compared, max %lld ulp (at \"%s\")\n", compared,
                static_cast<long long>(maxUlp), worst.c_str());
    EXPECT_LE(maxUlp, kUlpBound) << worst;
}

}  // namespace

// Tests of the number fields: significant-digit and percentage fields, the
// writers' fixed12 and compact fields, digit writers and by-reference math.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "util/numfields.h"

namespace {

std::string Significant(double x, int digits, int width, int engineering = 0, int *exponent = nullptr) {
    char buffer[64];
    std::memset(buffer, '#', sizeof buffer);
    const char *r = zq_utils4c_FormatSignificant(x, digits, width, buffer, engineering, exponent);
    return r ? std::string(r) : std::string("<null>");
}

TEST(FormatSignificant, CaseTable) {
    struct Case {
        double x;
        int digits, width, engineering;
        const char *expected;
        int exponent;
    } cases[] = {
        {123.456, 6, 12, 0, "    123.456", 0},
        {-123.456, 6, 12, 0, "   -123.456", 0},
        {99.99999, 6, 12, 0, "    100.000", 0},
        {1234567.0, 6, 12, 0, " 1.23457e+06", 0},
        {12345678.0, 6, 12, 1, " 12.3457e+06", 6},
        {0.0, 3, 8, 0, "    .000", 0},
        {12345678.0, 6, 8, 0, "<null>", 0},
        {12345678.0, 2, 8, 0, " 1.2e+07", 0},
        {0.05, 6, 12, 0, "   .0500000", 0},
        {-0.05, 6, 12, 0, "  -.0500000", 0},
        {1.0, 6, 12, 0, "    1.00000", 0},
        {-1.0, 3, 8, 0, "  -1.00", 0},
        {1.0, 3, 4, 0, "<null>", 0},
        {1234.5, 3, 12, 1, "   1.23e+03", 3},
        {0.00012345, 3, 8, 0, " .000123", 0},
        {1.2345e-6, 6, 12, 0, " 1.23450e-06", 0},
        {1.2345e-6, 6, 12, 1, " 1.23450e-06", -6},
        {1.2345e-7, 6, 12, 0, " 1.23450e-07", 0},
        {1.2345e-7, 6, 12, 1, " 123.450e-09", -9},
        {0.0999999999, 6, 12, 0, "    .100000", 0},
        {NAN, 6, 12, 0, "<null>", 0},
    };
    for (const Case &c : cases) {
        int exponent = -99;
        EXPECT_EQ(Significant(c.x, c.digits, c.width, c.engineering, &exponent), c.expected)
            << c.x << " " << c.digits << " " << c.width;
        if (std::string(c.expected) != "<null>") {
            EXPECT_EQ(exponent, c.exponent) << c.x;
        }
    }
}

// Whatever it is asked, the field never gets wider than its width.
TEST(FormatSignificant, NeverWiderThanAsked) {
    std::mt19937_64 rng(3);
    for (int i = 0; i < 20000; ++i) {
        double x = std::ldexp(static_cast<double>(rng() % 1000000) + 1, static_cast<int>(rng() % 200) - 100);
        if (rng() % 2) x = -x;
        int width = 4 + static_cast<int>(rng() % 16);
        int digits = 1 + static_cast<int>(rng() % 15);
        char buffer[64];
        std::memset(buffer, '#', sizeof buffer);
        if (zq_utils4c_FormatSignificant(x, digits, width, buffer, static_cast<int>(rng() % 2), nullptr)) {
            ASSERT_LE(std::strlen(buffer), static_cast<size_t>(width)) << x << " " << digits << " " << width;
            // The value reads back within the precision shown.
            ASSERT_NEAR(std::atof(buffer), x, std::fabs(x) * 0.51) << buffer;
        }
        ASSERT_EQ(buffer[width + 1], '#');
    }
}

TEST(FormatGap, CaseTable) {
    struct Case {
        double a, b;
        int referenceIsA, direction;
        const char *expected;
    } cases[] = {
        {100, 101, 1, 1, "   1.00%"},
        {100, 101, 1, 0, "  -1.00%"},
        {0, 5, 1, 1, "5.00000 "},
        {0, 5, 1, 0, "-5.0000 "},
        {100, 100.001, 1, 1, "  0.001%"},
        {100, 100.0001, 1, 1, " 0.0001%"},
        {100, 100.00001, 1, 1, "0.00001%"},
        {100, 100.00001, 1, 0, "-.00001 "},  // below the bounds of a negative gap
        {100, 100.0001, 1, 0, "-0.0001%"},
        {-1, 1, 1, 1, "2.00000 "},      // opposite signs: absolute difference
        {1e3, 5e6, 1, 1, "5.0e+06 "},  // too large for a percentage
    };
    for (const Case &c : cases) {
        char buffer[32];
        zq_utils4c_FormatGap(c.a, c.b, buffer, c.referenceIsA, c.direction);
        EXPECT_EQ(std::string(buffer), c.expected) << c.a << " " << c.b;
    }
}

TEST(FormatPercent, CaseTable) {
    struct Case {
        double f;
        const char *expected;
        int result;
    } cases[] = {
        {0.5, "  50.00%", 8},
        {0.00005, "  0.005%", 8},
        {0.000005, " 0.0005%", 8},
        {0.0000005, "0.00005%", 8},
        {150, "150.000 ", 7},
    };
    for (const Case &c : cases) {
        char buffer[32];
        EXPECT_EQ(zq_utils4c_FormatPercent(buffer, c.f), c.result) << c.f;
        EXPECT_EQ(std::string(buffer), c.expected) << c.f;
    }
}

std::string Fixed12(double x) {
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    numfmt_fixed12(nullptr, &x, buffer);
    EXPECT_EQ(buffer[12], '#');  // no terminator written
    return std::string(buffer, 12);
}

TEST(Fixed12, CaseTable) {
    struct Case {
        double x;
        const char *expected;
    } cases[] = {
        {12.5, "   12.500000"},    {-12.5, "  -12.500000"},  {0.5, "     .500000"},  {0.0, "     .000000"},
        {0.001234, "     .001234"}, {1234567, " 1234567.000"}, {1e10, " 1.00000E+10"},  {0.0001234, " 1.23400E-04"},
        {-1e100, "-1.00000E+99"},  {1e-100, "     .000000"}, {1.9999999e11, " 1.99999E+11"}, {9999.5, " 9999.500000"},
        {123456789, " 123456789.0"}, {-0.5, "    -.500000"}, {1e-99, " 1.00000E-99"},   {1000, " 1000.000000"},
        {99999.99, "  99999.9900"}, {-9999999999.0, "-9.99999E+09"}, {9.99999999e-5, " 9.99999E-05"},
    };
    for (const Case &c : cases) EXPECT_EQ(Fixed12(c.x), c.expected) << c.x;
}

// In its fixed range the field is the C library's "%.*f" with 6 decimals (one
// fewer per integer digit beyond 4), leading zeros blanked and the sign moved
// next to the first character; ties and values next to a power of ten, where
// the digit count is lifted, are left out.
TEST(Fixed12, AgreesWithCLibraryInFixedRange) {
    std::mt19937_64 rng(8);
    int compared = 0;
    for (int i = 0; i < 20000; ++i) {
        double x = static_cast<double>(rng() % 1000000000ull) * std::pow(10.0, static_cast<int>(rng() % 13) - 11);
        if (rng() % 2) x = -x;
        const double a = std::fabs(x);
        if (a < 1e-3 || a >= 1e10) continue;
        const double lg = std::log10(a);
        if (std::fabs(lg - std::round(lg)) < 1e-6) continue;
        const int integerDigits = a < 1 ? 0 : static_cast<int>(std::floor(lg)) + 1;
        const int decimals = integerDigits <= 4 ? 6 : 10 - integerDigits;
        char exact[64];
        std::snprintf(exact, sizeof exact, "%.*f", decimals + 6, a);
        std::string tail(std::strchr(exact, '.') + 1 + decimals, 5);
        if (tail == "50000" || tail == "49999") continue;
        char text[64];
        std::snprintf(text, sizeof text, "%.*f", decimals, a);
        std::string t = text;
        if (decimals == 0) t += '.';  // the point stays, in the last place
        if (t[0] == '0') t.erase(0, 1);
        t.insert(0, 1, x < 0 ? '-' : ' ');
        t.insert(0, 12 - t.size(), ' ');
        ASSERT_EQ(Fixed12(x), t) << x;
        ++compared;
    }
    EXPECT_GT(compared, 5000);
}

TEST(Fixed12, FloatField) {
    struct Case {
        float x;
        const char *expected;
    } cases[] = {{12.5f, "   12.500000"}, {-0.5f, "    -.500000"}, {1e10f, " 1.00000E+10"}, {3e38f, " 3.00000E+38"}};
    for (const Case &c : cases) {
        char buffer[16];
        numfmt_fixed12_float(nullptr, &c.x, buffer);
        EXPECT_EQ(std::string(buffer, 12), c.expected) << c.x;
    }
}

TEST(Compact, CaseTable) {
    struct Case {
        double x;
        const char *expected;
    } cases[] = {
        {1.5, " 1.5"},           {100, " 1.0E+2"},
        {-0.25, "-2.5E-1"},      {1e-301, " 0.0"},
        {0.0, " 0.0"},           {1.0 / 3, " 3.33333333333333E-1"},
        {1e300, " 1.0E+300"},    {123456789012345678.0, " 1.23456789012346E+17"},
        {-7, "-7.0"},            {0.1, " 1.0E-1"},
        // a non-finite value is never written as a finite one
        {HUGE_VAL, " Inf"},      {-HUGE_VAL, "-Inf"},     {NAN, " NaN"},
    };
    for (const Case &c : cases) {
        char buffer[32];
        int length = -1;
        numfmt_compact(nullptr, &c.x, buffer, &length);
        EXPECT_EQ(std::string(buffer, static_cast<size_t>(length)), c.expected) << c.x;
    }
}

// The compact form keeps 15 significant digits: reading it back is within
// the rounding of the 15th digit.
TEST(Compact, ReadsBack) {
    std::mt19937_64 rng(11);
    for (int i = 0; i < 20000; ++i) {
        double x = std::ldexp(static_cast<double>(rng() >> 11), static_cast<int>(rng() % 400) - 250);
        if (rng() % 2) x = -x;
        char buffer[32];
        int length = 0;
        numfmt_compact(nullptr, &x, buffer, &length);
        buffer[length] = 0;
        ASSERT_NEAR(std::strtod(buffer, nullptr), x, std::fabs(x) * 1e-14) << buffer;
    }
}

TEST(DoubleField, Modes) {
    char buffer[32];
    EXPECT_STREQ(zq_utils4c_FormatDoubleField(12.5, buffer, 0), "   12.500000");
    EXPECT_STREQ(zq_utils4c_FormatDoubleField(100, buffer, 1), " 1.0E+2");
    EXPECT_STREQ(zq_utils4c_FormatDoubleField(1.0, buffer, 2), "0x3ff0000000000000");
    EXPECT_STREQ(zq_utils4c_FormatDoubleField(-2.5, buffer, 2), "0xc004000000000000");
}

TEST(DigitWriters, CaseTable) {
    char buffer[16];
    int v = 1234567;
    std::memset(buffer, '#', sizeof buffer);
    numfmt_digits2(nullptr, &v, buffer);
    EXPECT_EQ(std::string(buffer, 3), "67#");
    numfmt_digits4(nullptr, &v, buffer);
    EXPECT_EQ(std::string(buffer, 5), "4567#");
    numfmt_digits5(nullptr, &v, buffer);
    EXPECT_EQ(std::string(buffer, 6), "34567#");
    int small = 7, width = 3;
    numfmt_zerofill(nullptr, &small, &width, buffer);
    EXPECT_EQ(std::string(buffer, 3), "007");
    int count = 0;
    char *first = numfmt_digits_backward(nullptr, &v, buffer + 9, &count);
    EXPECT_EQ(count, 7);
    EXPECT_EQ(first, buffer + 3);
    EXPECT_EQ(std::string(first, 7), "1234567");
    EXPECT_EQ(numfmt_digits(nullptr, &v, buffer, &count), 8);
    EXPECT_EQ(std::string(buffer, 7), "1234567");
    int zero = 0;
    EXPECT_EQ(numfmt_digits(nullptr, &zero, buffer, &count), 2);
    EXPECT_EQ(buffer[0], '0');
    unsigned h = 0xBEEFu;
    numfmt_hex8(nullptr, &h, buffer);
    EXPECT_EQ(std::string(buffer, 8), "0000BEEF");
}

TEST(ByReferenceMath, CaseTable) {
    double x = 2;
    int n = -3;
    EXPECT_DOUBLE_EQ(math_ipow_byref(nullptr, &x, &n), 0.125);
    n = 10;
    EXPECT_DOUBLE_EQ(math_ipow_byref(nullptr, &x, &n), 1024);
    n = 0;
    EXPECT_DOUBLE_EQ(math_ipow_byref(nullptr, &x, &n), 1);
    n = INT_MIN;
    EXPECT_DOUBLE_EQ(math_ipow_byref(nullptr, &x, &n), 1);
    double h = 100;
    EXPECT_DOUBLE_EQ(math_log10_byref(nullptr, &h), 2);
    EXPECT_DOUBLE_EQ(math_sqrt_byref(nullptr, &h), 10);
    double e1 = std::exp(1.0);
    EXPECT_DOUBLE_EQ(math_log_byref(nullptr, &e1), 1);
}

}  // namespace

// Tests of generics_utils: the random generator's reference sequence and state
// rules, the math wrappers, and the tolerance predicates' case tables.
#include "util/generics_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

TEST(RandState, ParkMillerReferenceValues) {
    int32_t s = 1;
    s = rand_park_miller_step(s);
    EXPECT_EQ(s, 16807);
    s = rand_park_miller_step(s);
    EXPECT_EQ(s, 282475249);
    s = 1;
    for (int i = 0; i < 10000; ++i) s = rand_park_miller_step(s);
    EXPECT_EQ(s, 1043618065);
}

TEST(RandState, SeedFollowsTheSequence) {
    // A fill takes 40 steps and rand_seed one more draw; each draw one step.
    RandState st;
    rand_seed(&st, 1);
    for (int i = 0; i < 10000 - 41; ++i) rand_uniform(&st);
    EXPECT_EQ(st.seed, 1043618065);
}

TEST(RandState, FillLayout) {
    RandState st;
    rand_seed(&st, 1);
    // Reproduce the fill by hand: table[0] holds the 40th value.
    int32_t s = 1, values[41];
    for (int i = 1; i <= 41; ++i) values[i - 1] = s = rand_park_miller_step(s);
    EXPECT_EQ(st.seed, values[40]);
    // table[j] after the fill holds value 40 - j; the throw-away draw used slot last/2^26.
    int32_t last0 = values[39];
    int slot = last0 / 67108864;
    for (int j = 0; j < 32; ++j) {
        int32_t expect = (j == slot) ? values[40] : values[39 - j];
        EXPECT_EQ(st.table[j], expect) << j;
    }
    EXPECT_EQ(st.last, slot == 0 ? values[39] : values[39 - slot]);
}

TEST(RandState, SeedEquivalences) {
    RandState a, b, c;
    rand_seed(&a, 5);
    rand_seed(&b, -5);
    EXPECT_EQ(0, std::memcmp(&a, &b, sizeof a));
    rand_seed(&a, 0);
    rand_seed(&b, 1);
    EXPECT_EQ(0, std::memcmp(&a, &b, sizeof a));
    rand_seed(&c, INT32_MIN);
    EXPECT_EQ(0, std::memcmp(&b, &c, sizeof b));
    // seed -|v| plus one draw equals rand_seed(v)
    RandState d{};
    d.seed = -77;
    d.last = 12345;
    rand_uniform(&d);
    rand_seed(&a, 77);
    EXPECT_EQ(0, std::memcmp(&a, &d, sizeof a));
}

TEST(RandState, ZeroStateMatchesSeedOneAfterFirstDraw) {
    RandState z{}, s;
    rand_seed(&s, 1);
    rand_uniform(&z);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(rand_uniform(&z), rand_uniform(&s));
}

TEST(RandState, RangeAndCopy) {
    RandState st;
    rand_seed(&st, 12345);
    for (int i = 0; i < 200000; ++i) {
        double u = rand_uniform(&st);
        ASSERT_GT(u, 0.0);
        ASSERT_LE(u, 0.99999988);
    }
    RandState copy;
    rand_copy_state(&copy, &st);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(rand_uniform(&st), rand_uniform(&copy));
}

TEST(MathWrappers, ApplyRuntimeFunctions) {
    double x = 100.0, r = 0;
    math_log10_into(nullptr, &x, &r);
    EXPECT_DOUBLE_EQ(r, 2.0);
    math_log_into(nullptr, &x, &r);
    EXPECT_DOUBLE_EQ(r, std::log(100.0));
    math_sqrt_into(nullptr, &x, &r);
    EXPECT_DOUBLE_EQ(r, 10.0);
    EXPECT_DOUBLE_EQ(math_log_deref(&x), std::log(100.0));
    double one = 1.0;
    EXPECT_DOUBLE_EQ(math_exp_deref(&one), std::exp(1.0));
}

TEST(FpPredicates, RoundIfIntegral) {
    struct Case { double x, tol; int flag, ivalue; double dvalue; } cases[] = {
        {2.9999, 0.001, 1, 3, 3.0}, {2.5, 0.001, 0, -7, -7.0}, {3e9, 0.001, 1, -7, -7.0},
        {-3e9, 0.001, 1, -7, -7.0}, {4.0004, 0.001, 1, 4, 4.0}, {-1.9995, 0.001, 1, -2, -2.0},
    };
    for (const auto &c : cases) {
        int flag = -1, iv = -7;
        double dv = -7.0;
        fp_round_if_integral(c.x, c.tol, &iv, &dv, &flag);
        EXPECT_EQ(flag, c.flag) << c.x;
        EXPECT_EQ(iv, c.ivalue) << c.x;
        EXPECT_EQ(dv, c.dvalue) << c.x;
    }
    fp_round_if_integral(2.9999, 0.001, nullptr, nullptr, nullptr);  // NULL outputs allowed
}

TEST(FpPredicates, IsIntegralAndInterval) {
    int f = -1;
    fp_is_integral(3.0, 0, &f);
    EXPECT_EQ(f, 0);
    fp_is_integral(3.0, 1e-9, &f);
    EXPECT_EQ(f, 1);
    fp_is_integral(3.4, 0.1, &f);
    EXPECT_EQ(f, 0);
    fp_is_integral(3.95, 0.1, &f);
    EXPECT_EQ(f, 1);
    struct Case { double tol, lo, hi; int expect; } cases[] = {
        {0, 2.2, 2.8, 0}, {0.25, 2.2, 2.8, 1}, {0, 3.5, 3.2, 0}, {0, 2.0, 2.5, 1},
        {0, 1.5, 2.5, 1}, {0.1, 2.05, 2.5, 1}, {0, 0.2, 0.3, 0}, {0, -0.5, -0.2, 0},
    };
    for (const auto &c : cases) {
        fp_interval_has_integer(c.tol, c.lo, c.hi, &f);
        EXPECT_EQ(f, c.expect) << c.tol << " " << c.lo << " " << c.hi;
    }
}

TEST(FpPredicates, WithinBounds) {
    struct Case { double x, tol, lo, hi; int hl, hu, expect; } cases[] = {
        {0.5, 0, 0, 1, 1, 1, 1},    {-0.1, 0.01, 0, 1, 1, 1, 0}, {-0.1, 0.2, 0, 1, 1, 1, 1},
        {-0.1, 0, 0, 1, 0, 1, 1},   {1.5, 0, 0, 1, 1, 1, 0},     {1.5, 0, 0, 1, 1, 0, 1},
    };
    for (const auto &c : cases) {
        int r = -1;
        fp_within_bounds(c.x, c.tol, c.lo, c.hi, c.hl, c.hu, &r);
        EXPECT_EQ(r, c.expect) << c.x;
    }
}

TEST(FpPredicates, EqualAbsRel) {
    struct Case { double a, b, r, t; int expect; } cases[] = {
        {1e6, 1e6 + 1, 1e-5, 0, 1}, {1e-300, 1e300, 1, 1, 0}, {0, 1e-7, 0, 1e-6, 1},
        {-1, 1, 10, 0, 0},          {0, -1e-7, 0, 1e-6, 1},   {0, 1e-5, 0, 1e-6, 0},
        {2, 2, 0, 0, 1},            {1, 0, 0, 1, 1},          {1, 1.1, 0.01, 0, 0},
        {1e300, 1e-300, 1, 0, 0},   {-2, -2.00001, 1e-5, 0, 1}, {NAN, 1.0, 0, 2, 1},
    };
    for (const auto &c : cases) {
        int r = -1;
        fp_equal_abs_rel(c.a, c.b, c.r, c.t, &r);
        EXPECT_EQ(r, c.expect) << c.a << " " << c.b;
    }
    int r = -1;
    fp_equal_rel(1.0, 1.0 + 1e-9, 1e-8, &r);
    EXPECT_EQ(r, 1);
    fp_equal_rel(0.0, 1e-12, 1e-8, &r);  // no absolute part
    EXPECT_EQ(r, 0);
    fp_equal_tol(0.0, 1e-12, 1e-8, &r);
    EXPECT_EQ(r, 1);
    fp_equal_digits(1.0, 1.0001, 3, &r);
    EXPECT_EQ(r, 1);
    fp_equal_digits(1.0, 1.0001, -5, &r);
    EXPECT_EQ(r, 0);
}

TEST(FpPredicates, DirectionHelpers) {
    int r = -1;
    EXPECT_EQ(obj_not_worse(1, 2, &r, 1), 1);
    EXPECT_EQ(r, 1);
    obj_not_worse(1, 2, &r, -1);
    EXPECT_EQ(r, 0);
    obj_not_worse(1, 2, &r, 0);
    EXPECT_EQ(r, 0);
    obj_worse(3, 2, &r, 1);
    EXPECT_EQ(r, 1);
    obj_worse(3, 2, &r, -1);
    EXPECT_EQ(r, 0);
    obj_worse(3, 2, &r, 0);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(is_infinite_in_direction(1e20, &r, 1), 1e20);
    EXPECT_EQ(r, 1);
    is_infinite_in_direction(-1e20, &r, -1);
    EXPECT_EQ(r, 1);
    is_infinite_in_direction(1e19, &r, 1);
    EXPECT_EQ(r, 0);
    is_infinite_in_direction(1e30, &r, 0);
    EXPECT_EQ(r, 0);
    double x = 5;
    infinity_in_direction(&x, 0);
    EXPECT_EQ(x, 0.0);
    infinity_in_direction(&x, 3);
    EXPECT_EQ(x, 1e20);
    infinity_in_direction(&x, -3);
    EXPECT_EQ(x, -1e20);
}

TEST(FpPredicates, IntegralitySelfcheckOutput) {
    testing::internal::CaptureStdout();
    fp_integrality_selfcheck();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "1\n1\n0\n0\n1\n1\n");
}

}  // namespace

namespace {

TEST(FpPredicates, FloorSelfcheckOutput) {
    testing::internal::CaptureStdout();
    fp_floor_selfcheck();
    std::string out = testing::internal::GetCapturedStdout();
    size_t lines = 0, ones = 0;
    for (size_t i = 0; i < out.size(); ++i)
        if (out[i] == '\n') {
            ++lines;
            if (i > 0 && out[i - 1] == '1') ++ones;
        }
    EXPECT_EQ(lines, 30u);  // 14 values, a blank line, 15 values
    EXPECT_EQ(ones, 29u);   // floor agrees with the reference for every value
    EXPECT_EQ(out.rfind(" 1 1\n", 0), 0u);
}

}  // namespace

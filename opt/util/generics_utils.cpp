// generics_utils: see generics_utils.h. The random generator is the minimal
// standard multiplicative congruential sequence behind a Bays-Durham shuffle
// table; integer arithmetic only, so streams are bit-for-bit reproducible.
#include "util/generics_utils.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {
constexpr int32_t kRandMultiplier = 16807;         // Park-Miller multiplier
constexpr int32_t kRandModulus = 2147483647;       // 2^31 - 1
constexpr int32_t kSchrageQuotient = 127773;       // modulus / multiplier
constexpr int32_t kSchrageRemainder = 2836;        // modulus % multiplier
constexpr int kRandTableSize = 32;                 // shuffle table slots
constexpr int kRandFillSteps = kRandTableSize + 8; // steps of a fill; the first 8 are discarded
constexpr int32_t kRandSlotDivisor = 67108864;     // 1 + (modulus - 1) / table size
constexpr double kRandScale = 4.656612875245797e-10;  // 1 / modulus
constexpr double kRandMaxUniform = 0.99999988;     // largest number handed out
constexpr double kInfinity = 1e20;                 // the library's infinite value
constexpr double kIntLow = -2147483648.0;          // int range for rounding
constexpr double kIntHigh = 2147483647.0;

void rand_fill(RandState *st, int32_t s) {
    for (int j = kRandFillSteps - 1; j >= 0; --j) {
        s = rand_park_miller_step(s);
        st->seed = s;
        if (j < kRandTableSize) st->table[j] = s;
    }
    st->last = st->table[0];
}

double rand_draw(RandState *st) {
    st->seed = rand_park_miller_step(st->seed);
    int j = st->last / kRandSlotDivisor;
    st->last = st->table[j];
    st->table[j] = st->seed;
    double u = st->last * kRandScale;
    return u > kRandMaxUniform ? kRandMaxUniform : u;
}

inline void put(int *out, int value) {
    if (out) *out = value;
}
}  // namespace

int32_t rand_park_miller_step(int32_t s) {
    int32_t k = s / kSchrageQuotient;
    s = kRandMultiplier * (s - k * kSchrageQuotient) - kSchrageRemainder * k;
    if (s < 0) s += kRandModulus;
    return s;
}

double rand_uniform(RandState *state) {
    if (state->seed <= 0 || state->last == 0) {
        int32_t s = (state->seed < 0 && state->seed != INT32_MIN) ? -state->seed : 0;
        if (s < 1) s = 1;
        rand_fill(state, s);
    }
    return rand_draw(state);
}

void rand_seed(RandState *state, int32_t value) {
    int32_t s = value == INT32_MIN ? 1 : std::abs(value);
    if (s <= 0) s = 1;
    rand_fill(state, s);
    (void)rand_draw(state);
}

void rand_copy_state(RandState *destination, const RandState *source) { *destination = *source; }

void math_log_into(void *, const double *x, double *result) { *result = std::log(*x); }
void math_log10_into(void *, const double *x, double *result) { *result = std::log10(*x); }
void math_sqrt_into(void *, const double *x, double *result) { *result = std::sqrt(*x); }
double math_log_deref(const double *x) { return std::log(*x); }
double math_exp_deref(const double *x) { return std::exp(*x); }

void fp_round_if_integral(double x, double tol, int *ivalue, double *dvalue, int *flag) {
    if (x < kIntLow || x > kIntHigh) {
        put(flag, 1);
        return;
    }
    double f = std::floor(x), c = std::ceil(x), r;
    if (x - f <= tol)
        r = f;
    else if (c - x <= tol)
        r = c;
    else {
        put(flag, 0);
        return;
    }
    put(flag, 1);
    if (ivalue) *ivalue = static_cast<int>(r);
    if (dvalue) *dvalue = r;
}

void fp_is_integral(double x, double tol, int *flag) {
    put(flag, (tol > x - std::floor(x) || tol > std::ceil(x) - x) ? 1 : 0);
}

void fp_interval_has_integer(double tol, double lo, double hi, int *flag) {
    int r;
    if (lo > hi)
        r = 0;
    else
        r = ((hi - lo) + 2 * tol >= 1 || lo - tol == std::floor(lo) ||
             std::floor(hi + tol) > std::floor(lo - tol)) ? 1 : 0;
    put(flag, r);
}

void fp_within_bounds(double x, double tol, double lo, double hi, int has_lower, int has_upper, int *result) {
    int r = 1;
    if (has_lower && x < lo - tol) r = 0;
    if (has_upper && x > hi + tol) r = 0;
    put(result, r);
}

void fp_equal_abs_rel(double a, double b, double r, double t, int *result) {
    int res;
    if (a == b)
        res = 1;
    else if (a == 0 || std::isunordered(a, b))
        res = b > 0 ? (b <= t) : b < 0 ? (b >= -t) : 1;
    else if (b == 0 || (a > 0) != (b > 0))
        res = std::fabs(a - b) <= t;
    else if (std::fabs(a - b) <= t)
        res = 1;
    else {
        double aa = std::fabs(a), ab = std::fabs(b);
        if ((aa < 1 && ab > DBL_MAX * aa) || (aa >= 1 && ab < DBL_MIN * aa))
            res = 0;
        else {
            double q = b / a;
            res = (1 - r <= q && q <= 1 + r);
        }
    }
    put(result, res);
}

void fp_equal_rel(double a, double b, double r, int *result) { fp_equal_abs_rel(a, b, r, 0, result); }
void fp_equal_tol(double a, double b, double r, int *result) { fp_equal_abs_rel(a, b, r, r, result); }
void fp_equal_digits(double a, double b, int32_t digits, int *result) {
    double n = digits < 0 ? -static_cast<double>(digits) : digits;
    fp_equal_tol(a, b, std::pow(10.0, -n), result);
}

double obj_not_worse(double a, double b, int *result, int32_t d) {
    put(result, d > 0 ? (a <= b) : d < 0 ? (a >= b) : 0);
    return a;
}

double obj_worse(double a, double b, int *result, int32_t d) {
    put(result, d > 0 ? (a > b) : d < 0 ? (a < b) : 0);
    return a;
}

double is_infinite_in_direction(double x, int *result, int32_t d) {
    put(result, d > 0 ? (x >= kInfinity) : d < 0 ? (x <= -kInfinity) : 0);
    return x;
}

void infinity_in_direction(double *x, int32_t d) { *x = d > 0 ? kInfinity : d < 0 ? -kInfinity : 0.0; }

void fp_integrality_selfcheck() {
    static const double kValues[] = {0, 1.0, 0.001000000000001, 1.001000000000001, 1e-05, 1.00001};
    for (double v : kValues) {
        int flag = 0;
        fp_is_integral(v, 0.001, &flag);
        std::printf("%d\n", flag);
    }
}

void fp_floor_selfcheck() {
    // Values approaching 1.2 from above: floor must stay 1.
    static const double kAbove[] = {1.20001, 1.200001, 1.2000001, 1.20000001, 1.200000001, 1.2000000001,
                                    1.20000000001, 1.200000000001, 1.2000000000001, 1.20000000000001,
                                    1.200000000000001, 1.2000000000000002, 1.2000000000000002, 1.2};
    // Values approaching 2 from below: floor is 1 until the value is 2.
    static const double kBelow[] = {1.99999, 1.999999, 1.9999999, 1.99999999, 1.999999999, 1.9999999999,
                                    1.99999999999, 1.999999999999, 1.9999999999999, 1.99999999999999,
                                    1.999999999999999, 1.9999999999999991, 1.9999999999999996,
                                    1.9999999999999998, 2.0};
    int n = 1;
    for (double v : kAbove) std::printf("%2d %d\n", n++, std::floor(v) == 1.0);
    std::printf("\n");
    n = 5;
    for (double v : kBelow) std::printf("%2d %d\n", n++, std::floor(v) == (v < 2.0 ? 1.0 : 2.0));
}

// generics_utils: the library's reproducible uniform random generator
// (RandState), five by-pointer math wrappers, and the floating-point tolerance
// comparisons and integrality tests.
//
// Entry points: rand_seed, rand_uniform, rand_copy_state; math_*_into and
// math_*_deref; fp_* predicates, obj_worse/obj_not_worse and the infinity
// helpers. Callers: the simplex perturbation, branching, heuristics, the writer
// number fields (log10 wrapper) and anyone needing tolerant comparisons.
// Owns nothing: every RandState lives in its user's record or on the stack, so
// streams of different components and threads never interfere; no locks.
#pragma once
#include <cstdint>

// State of one random stream, copied by value. last == 0 marks a state that
// was never initialised; seed is the current value of the Park-Miller sequence.
struct RandState {
    int32_t last;        // value last taken out of the table; chooses the next slot
    int32_t table[32];   // Bays-Durham shuffle table
    int32_t seed;        // current value of the multiplicative congruential sequence
};

// One step of the minimal standard sequence (multiplier 16807, modulus 2^31-1),
// computed with Schrage's method; s must lie in 1 .. 2147483646.
int32_t rand_park_miller_step(int32_t s);
// Next number of the stream, strictly between 0 and 1 (at most 0.99999988).
// A zero-filled state starts its stream from 1; a negative seed -v restarts from v.
double rand_uniform(RandState *state);
// Starts a new stream from |value| (0 counts as 1) and throws the first draw away.
void rand_seed(RandState *state, int32_t value);
// Copies a whole state: both copies then produce the same numbers.
void rand_copy_state(RandState *destination, const RandState *source);

// By-pointer wrappers of the runtime library functions; the context is unused.
void math_log_into(void *context, const double *x, double *result);
void math_log10_into(void *context, const double *x, double *result);
void math_sqrt_into(void *context, const double *x, double *result);
double math_log_deref(const double *x);
double math_exp_deref(const double *x);

// Tolerance comparisons and integrality tests. Results go to the output
// address as 1 (true) or 0 (false); a NULL output address is allowed where
// noted. Direction d: d > 0 smaller is better, d < 0 larger is better, 0 none.

// x outside the int range: flag 1, nothing else written. Else rounds x to the
// integer within tol (floor first, then ceil) into *ivalue and *dvalue with
// flag 1, or flag 0. Each address may be NULL.
void fp_round_if_integral(double x, double tol, int *ivalue, double *dvalue, int *flag);
// 1 when x lies strictly within tol of floor(x) or ceil(x); flag may be NULL.
void fp_is_integral(double x, double tol, int *flag);
// 1 when an integer lies in [lo - tol, hi + tol]; 0 when lo > hi.
void fp_interval_has_integer(double tol, double lo, double hi, int *flag);
// 1 unless an active bound is violated by more than tol.
void fp_within_bounds(double x, double tol, double lo, double hi, int has_lower, int has_upper, int *result);
// a and b equal within absolute tolerance t or relative tolerance r.
void fp_equal_abs_rel(double a, double b, double r, double t, int *result);
void fp_equal_rel(double a, double b, double r, int *result);        // t = 0
void fp_equal_tol(double a, double b, double r, int *result);        // t = r
void fp_equal_digits(double a, double b, int32_t digits, int *result);  // r = t = 10^-|digits|
// a not worse than b in direction d (d = 0 gives 0); returns a.
double obj_not_worse(double a, double b, int *result, int32_t d);
// a worse than b in direction d (d = 0 gives 0); returns a.
double obj_worse(double a, double b, int *result, int32_t d);
// x at or beyond the infinite value 1e20 in direction d; returns x.
double is_infinite_in_direction(double x, int *result, int32_t d);
// Stores 1e20 for d > 0, -1e20 for d < 0, 0 for d = 0.
void infinity_in_direction(double *x, int32_t d);

// Developer self-checks printing on standard output.
void fp_integrality_selfcheck();
void fp_floor_selfcheck();

// numfields: number fields of fixed width for logs, reports and file writers.
//
// Significant-digit and percentage fields (zq_utils4c_FormatSignificant,
// zq_utils4c_FormatGap, zq_utils4c_FormatPercent) serve the profiler tables,
// the search log's gap column, the solution pool and the solution checker;
// they format through the C library's snprintf with fixed formats and never
// write wider than asked (null instead, callers retry with fewer digits).
//
// The writer fields (numfmt_fixed12, numfmt_compact and the digit writers)
// serve the MPS, text and directives writers: they produce characters only (no
// terminator), use no printf at all, and take the problem as first argument,
// which they pass on to the logarithm routine. The by-reference math wrappers
// of the simplex and scaling code live here too.
//
// No shared state; everything works on caller buffers.
#pragma once
#include <cstdint>

#include "qlvo.h"

// ---- significant-digit and percentage fields -------------------------------

// x with `digits` significant digits in a field of `width` characters: fixed
// notation when it fits, else an exponent (a multiple of 3 when `engineering`).
// buffer holds width characters and a NUL. Returns buffer, or null when the
// number does not fit (buffer contents unspecified). *exponent (may be null)
// is 0, or the engineering exponent used.
char *zq_utils4c_FormatSignificant(double x, int digits, int width, char *buffer, int engineering, int *exponent);
// Relative difference of a and b as a percentage in an 8-character field, or
// the absolute difference when no percentage can be shown. The reference is a
// when referenceIsA != 0, else b; the difference is b - a when direction != 0,
// else a - b. buffer holds at least 16 characters.
void zq_utils4c_FormatGap(double a, double b, char *buffer, int referenceIsA, int direction);
// A fraction as a percentage in an 8-character field; returns the text length
// (without the trailing blank of the fallback form). buffer holds 16 characters.
int zq_utils4c_FormatPercent(char *buffer, double fraction);

// ---- writer fields -----------------------------------------------------------

// Exactly 12 characters (no terminator): fixed point for magnitudes from about
// 1e-3 up to 1e10, else sign, digit, point, five digits, 'E', sign, two digits.
// Magnitudes below 1e-99 count as 0, above 1e99 as 1e99.
void numfmt_fixed12(QLVOprob prob, const double *value, char *buffer);
// The same field for a float, computed in single precision; no upper clamp.
void numfmt_fixed12_float(QLVOprob prob, const float *value, char *buffer);
// Shortest text keeping 15 significant digits: sign or blank, digit, point, up
// to 14 decimals (trailing zeros dropped, one kept), then "E<sign><exponent>"
// unless the exponent is 0. No terminator; *length gets the character count.
void numfmt_compact(QLVOprob prob, const double *value, char *buffer, int *length);
// mode 0: the fixed12 field; 1: the compact form; 2: "0x%08x%08x" of the bit
// pattern, high word first. Always NUL-terminated (buffer of 24 characters).
char *zq_utils4c_FormatDoubleField(double value, char *buffer, int mode);

// Last 2, 4 or 5 decimal digits of |value|, leading zeros kept, no terminator.
void numfmt_digits2(QLVOprob prob, const int *value, char *buffer);
void numfmt_digits4(QLVOprob prob, const int *value, char *buffer);
void numfmt_digits5(QLVOprob prob, const int *value, char *buffer);
// Last *width decimal digits of |value| into *width characters.
void numfmt_zerofill(QLVOprob prob, const int *value, const int *width, char *buffer);
// Decimal digits of |value| written backwards, the last digit at `last`;
// *count gets the digit count; returns the first digit's address.
char *numfmt_digits_backward(QLVOprob prob, const int *value, char *last, int *count);
// Decimal digits of |value|, most significant first, no terminator;
// *count gets the digit count; returns count + 1.
int numfmt_digits(QLVOprob prob, const int *value, char *buffer, int *count);
// The 8 upper-case hexadecimal digits of a 32-bit value, no terminator.
void numfmt_hex8(QLVOprob prob, const unsigned *value, char *buffer);

// ---- by-reference math -------------------------------------------------------
double math_log10_byref(QLVOprob prob, const double *x);
double math_log_byref(QLVOprob prob, const double *x);
double math_sqrt_byref(QLVOprob prob, const double *x);
// x to the power n by |n| multiplications (reciprocal for n < 0); 1 for n = 0
// and for the most negative int.
double math_ipow_byref(QLVOprob prob, const double *x, const int *n);

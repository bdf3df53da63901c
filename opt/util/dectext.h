// dectext: decimal numbers held as texts of digits (at most one '.', canonical:
// no superfluous leading zeros) ordered, subtracted and added exactly, beyond
// a double's precision; and a comparison tolerance from two magnitudes.
// Subtraction and addition align at the right end: both operands carry the
// same number of decimals. Results are written backwards into a caller buffer
// of at least the longer operand's length plus 3 bytes.
// Entry points: dectext_Compare, dectext_Subtract, dectext_Add,
// num_RoundingTolerance. No state.
#pragma once

// Equal: *equal 1 and null outs; else *equal 0 and the two texts in order.
void dectext_Compare(const char *a, const char *b, const char **larger, const char **smaller, int *equal);
// larger - smaller; returns the result inside buffer.
const char *dectext_Subtract(const char *a, const char *b, char *buffer, const char **larger, const char **smaller,
                             int *equal);
// a + b, each optionally negative ('-' after leading blanks).
const char *dectext_Add(const char *a, const char *b, char *buffer);
// Six units of the 16th significant decimal digit of the larger magnitude.
double num_RoundingTolerance(double a, double b, int *exponent);

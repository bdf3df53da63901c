// numparse: the library's conversions of text to numbers.
//
// Entry points:
//   zq_utils4c_StrToDouble      fast table-driven decimal (or raw hexadecimal)
//                               text to double with an end position; used by the
//                               MPS reader, the points manager and the barrier.
//                               Its results are those of its own fixed sequence
//                               of double operations, not a correctly rounded
//                               conversion, so that every build reads the same
//                               numbers from the same files.
//   zq_utils4c_StrTo{Int32,Long32,UInt32,Int64,UInt64}
//                               strtol-like integer conversions with their own
//                               blank set, base rules and overflow results.
//   zq_utils4c_TextToInt, zq_utils4c_ParseInt, zq_utils4c_ParseDouble
//                               validating conversions giving an error text.
//   parse_FixedFieldNumber, parse_FixedFieldInt, letter_index52
//                               fixed-column field readers (basis, directives,
//                               goal and alter files; writers' name filters).
// Nothing here allocates, locks or depends on the locale; tables are constant.
#pragma once
#include <cstdint>

#include "qlvo.h"

// Decimal text to double. Skips blanks (space, tab, newline), takes a sign,
// reads "0x" + up to 16 hex digits as the raw bytes of a double (unsigned text
// only). *end (when end is not null) receives the first character not used; a
// text that holds no number gives 0.0 with *end = text.
double zq_utils4c_StrToDouble(const char *text, char **end);

// strtol-like conversions. base 0: "0x" selects 16, a leading "0" 8, else 10;
// base 16 skips "0x". Overflow gives the member's clamped result (never
// negated further: -2147483647 and -9223372036854775807 for the signed ones,
// 1 for the unsigned ones after "-"). No digit read: 0 with *end = text.
int32_t zq_utils4c_StrToInt32(const char *text, char **end, int base);
int32_t zq_utils4c_StrToLong32(const char *text, char **end, int base);
uint32_t zq_utils4c_StrToUInt32(const char *text, char **end, int base);
int64_t zq_utils4c_StrToInt64(const char *text, char **end, int base);
uint64_t zq_utils4c_StrToUInt64(const char *text, char **end, int base);

// Decimal text to int. Always stores the value (clamped on overflow) and the
// overflow flag when asked. Without err: 0. With err: 1 and "Error : Empty" when
// nothing was read, 1 and "Error : Bad termination" when the number ends on a
// character other than NUL, space, tab, newline or digit; otherwise 0, with
// "Error : Overflow" on overflow and null text otherwise.
int zq_utils4c_TextToInt(const char *text, int *value, int *overflow, const char **err);

// Whole-text integer (white space around, optional sign, C base-0 forms).
// 0 and *value on success; 1 with an error text otherwise ("Empty numeric
// representation", "Unexpected non-numeric character", "Non-numeric trailing
// character", "Failure : number too negative", "Failure : number too positive";
// the overflow flag is set for the last two). The range test is on the value,
// so leading zeros and hexadecimal or octal forms are judged by what they mean.
int zq_utils4c_ParseInt(const char *text, int *value, int *overflow, const char **err);

// Whole-text double through the C library's conversion; the same errors as
// zq_utils4c_ParseInt for the form, then "Underflow" (a zero from a mantissa
// with a non-zero digit) and "Overflow" (infinite). The range flag is cleared
// and never set.
int zq_utils4c_ParseDouble(const char *text, double *value, int *range, const char **err);

// File-reading state of a problem that the fixed-column readers use: the
// width of the current field and the reader's error code (32: bad character).
struct zq_FieldReadState {
    int fieldWidth;
    int errorCode;
};
// Stand-in until the problem object carries its file-reading state: one
// record per thread, whatever the problem.
zq_FieldReadState *parse_FieldReadState_standin(QLVOprob prob);

// Number field of the column-oriented files (width from the problem's state,
// at most 12 positions searched for its start). A bad character sets the
// state's error code to 32 and gives 0.0.
double parse_FixedFieldNumber(QLVOprob prob, const char *field);
// The same on an explicit state record.
double parse_FixedFieldNumberIn(zq_FieldReadState *state, const char *field);
// Twelve-position integer field: optional sign in position 1, blanks skipped,
// every other character taken as a decimal digit; a NUL ends the field early.
int32_t parse_FixedFieldInt(QLVOprob prob, const char *field);
// "A"-"Z" give 1-26, "a"-"z" 27-52, anything else -1.
int letter_index52(QLVOprob prob, const char *c);

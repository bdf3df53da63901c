// format: the library's own printf engine and its bounded printf functions.
//
// zq_utils4c_FormatEngine reads a printf-style format (flags, width, precision,
// the size letters "I64"/'q' for 64 bits, 'l' for 32 bits and 'h' for short, and
// the conversion letter), converts every argument itself (integers, strings,
// pointers, and doubles through its own decimal digit generator) and hands the
// characters to an output cursor. When the cursor's room is used up it calls a
// sink, which makes more room (a growable buffer) or stops the output (a fixed
// buffer). The bounded functions zq_utils4c_[v]snprintf[_ex] run the engine over
// a caller buffer with zq_utils4c_StopSink.
//
// Callers: the message printer and log lines (with their own g formatter), the
// growable text buffers, the thread-synchronisation reports, and everything that
// needs a bounded printf. The engine allocates nothing, keeps no state between
// calls and may run on any number of threads at once. "%n" is accepted and
// consumes its pointer argument, but nothing is ever stored through it.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>

// Output cursor, owned by the caller.
struct zq_FormatCursor {
    void *owner;     // for the sink's own use; the engine never reads it
    char *position;  // next character goes here; null: count only (no sink calls)
    char *limit;     // first position that may not be written without the sink
};
// Called with position up to date when position reaches limit. 0: position and
// limit have been renewed (the engine reloads them); any other value stops.
typedef int (*zq_FormatSinkFn)(zq_FormatCursor *cursor);
// Optional formatter of the g and G conversions: writes a NUL-terminated text of
// at most 511 characters into `text`; the engine uses it as it stands.
typedef void (*zq_FormatDoubleFn)(void *context, double value, int64_t precision, char *text, int alternate);

// Formats `format` with `ap` into the cursor. Returns the number of characters
// produced (also those only counted because position was null), or -1 when the
// sink stopped the output; the cursor's position is then where the stopping
// character would have gone. Never writes a terminating NUL.
int zq_utils4c_FormatEngine(zq_FormatSinkFn sink, zq_FormatCursor *cursor, const char *format,
                            zq_FormatDoubleFn dblfmt, void *dblctx, va_list ap);
// Sink of the bounded functions: always -1 (stop).
int zq_utils4c_StopSink(zq_FormatCursor *cursor);

// Bounded printf: at most size - 1 characters and a NUL (nothing when size is 0).
// Returns the full length of the result, or size - 1 when it was cut.
int zq_utils4c_vsnprintf_ex(char *buffer, size_t size, zq_FormatDoubleFn dblfmt, void *dblctx, const char *format,
                            va_list ap);
int zq_utils4c_snprintf_ex(char *buffer, size_t size, zq_FormatDoubleFn dblfmt, void *dblctx, const char *format, ...);
int zq_utils4c_vsnprintf(char *buffer, size_t size, const char *format, va_list ap);
int zq_utils4c_snprintf(char *buffer, size_t size, const char *format, ...);

// Digit routines of the engine. Each writes its digits backwards so that the
// last digit lands just before `end`, stores the digit count in *count and
// returns the address of the first digit. Zero gives the single digit "0".
//
// Decimal digits of a 32-bit value: unsigned when is_unsigned != 0, else signed;
// a negative signed value sets *negative (may be null for unsigned use) and its
// magnitude is converted (INT32_MIN included).
char *zq_utils4c_DecimalDigits32(uint32_t value, int is_unsigned, char *end, int *count, int *negative);
// The same for 64-bit values; values that fit in 32 bits use the 32-bit loop.
char *zq_utils4c_DecimalDigits64(uint64_t value, int is_unsigned, char *end, int *count, int *negative);
// Octal (bits 3) or hexadecimal (bits 4) digits; upper case when conversion is 'X'.
char *zq_utils4c_RadixDigits32(uint32_t value, int bits, int conversion, char *end, int *count);
// The same for 64-bit values; values that fit in 32 bits use the 32-bit loop.
char *zq_utils4c_RadixDigits64(uint64_t value, int bits, int conversion, char *end, int *count);

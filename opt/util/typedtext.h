// typedtext: a uniform codec of four value types (32-bit int, 64-bit unsigned,
// double, text) to and from text, shaped for tables of type handlers, and an
// allocator of 8-aligned blocks that remember their distance from the start of
// the underlying heap block (the byte before the address, 1..8).
// Entry points: tv_parse_int / _u64 / _double / _string; tv_format_int / _u64 /
// _double / _string; aligned8_alloc / _calloc / _free / _realloc.
// Owns: nothing beyond the aligned blocks it hands out (runtime heap).
#pragma once

#include <cstdint>

// 0 when a value was stored, 1 when none could be read (target unchanged).
int tv_parse_int(std::int32_t *target, const char *text);
int tv_parse_u64(std::uint64_t *target, const char *text);
int tv_parse_double(double *target, const char *text);  // single precision, widened
int tv_parse_string(const char **target, const char *text);
// 0 when written, 1 when the buffer is below the smallest accepted or too small.
int tv_format_int(char *buffer, int size, const std::int32_t *value);
int tv_format_u64(char *buffer, int size, const std::uint64_t *value);
int tv_format_double(char *buffer, int size, const double *value);
int tv_format_string(char *buffer, int size, const char *const *value);

void *aligned8_alloc(std::uint64_t size);
void *aligned8_calloc(std::uint64_t count, std::uint64_t elementSize);
void aligned8_free(void *p);
void *aligned8_realloc(void *p, std::uint64_t size);

// format: the library's own printf engine and its bounded printf functions.
// Placeholder implementation over the C library until the engine is written.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>

struct zq_FormatCursor {
    void *owner;     // for the sink's own use
    char *position;  // next character goes here; null: count only
    char *limit;     // first position that needs the sink
};
typedef int (*zq_FormatSinkFn)(zq_FormatCursor *cursor);
typedef void (*zq_FormatDoubleFn)(void *context, double value, int64_t precision, char *text, int alternate);

int zq_utils4c_FormatEngine(zq_FormatSinkFn sink, zq_FormatCursor *cursor, const char *format,
                            zq_FormatDoubleFn dblfmt, void *dblctx, va_list ap);
int zq_utils4c_StopSink(zq_FormatCursor *cursor);
int zq_utils4c_vsnprintf_ex(char *buffer, size_t size, zq_FormatDoubleFn dblfmt, void *dblctx, const char *format,
                            va_list ap);
int zq_utils4c_snprintf_ex(char *buffer, size_t size, zq_FormatDoubleFn dblfmt, void *dblctx, const char *format, ...);
int zq_utils4c_vsnprintf(char *buffer, size_t size, const char *format, va_list ap);
int zq_utils4c_snprintf(char *buffer, size_t size, const char *format, ...);

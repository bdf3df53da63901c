// roriv4e: the messaging tool kit's text buffers and formatting helpers.
//   TkText       growable in-memory text written with printf-style formats and
//                read back, sought and told like a file (tk_text_*); the two
//                reserved values TK_TEXT_STDOUT / TK_TEXT_STDERR write to the
//                process's standard streams.
//   TkTextQueue  records appended by a writer, taken out by a reader, storage
//                given back after large drains (tk_textqueue_*, tk_log_item).
//   format_bounded[_v]  bounded formatting into a caller buffer.
//   tk_decompose_double  decimal mantissa and exponent of a double.
// All formatting goes through the library's format engine. Callers: the
// messaging administration (one TkText per dispatch slot), the printer, the
// error-location reports, and any module that needs a bounded printf.
// A text or queue is used by one thread at a time; no locks. Owns only the
// storage of each text.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "util/format.h"

struct TkText {
    int32_t capacity;  // bytes of storage
    int32_t size;      // highest position ever written: the length of the text
    int32_t position;  // where the next write or read happens
    char *data;        // owned storage; null until the first write
};

// Reserved TkText values that stand for the process's standard streams.
#define TK_TEXT_STDOUT (reinterpret_cast<TkText *>(static_cast<uintptr_t>(1)))
#define TK_TEXT_STDERR (reinterpret_cast<TkText *>(static_cast<uintptr_t>(2)))

TkText *tk_text_new();
int tk_text_free(TkText **text);
int tk_text_printf(TkText *text, const char *format, ...);
int tk_text_vprintf(TkText *text, const char *format, va_list ap);
int tk_text_printf_ex(TkText *text, zq_FormatDoubleFn conv, void *convdata, const char *format, ...);
int tk_text_vprintf_ex(TkText *text, zq_FormatDoubleFn conv, void *convdata, const char *format, va_list ap);
// origin 0 start, 1 current, 2 end (offset counts back from the end); 1 for another origin.
int tk_text_seek(TkText *text, int64_t offset, int origin);
size_t tk_text_read(void *dest, size_t elsize, size_t count, TkText *text);
int tk_text_eof(const TkText *text);
int64_t tk_text_tell(const TkText *text);

struct TkTextQueue {
    TkText *text;           // the queued text (owned)
    int32_t readOffset;     // where the reader goes on
    uint64_t pending;       // records appended since the last read
    uint64_t sinceDrain;    // records appended since the reader last drained the queue
    uint64_t appended;      // records appended in all
    uint64_t releases;      // storage releases since releaseLimit last changed
    uint64_t releaseLimit;  // releases after which the thresholds adapt
    uint64_t releaseSize;   // bytes a drained queue must have held for its storage to go back
    char separator;         // separator kept for the client
};

int tk_textqueue_init(TkTextQueue *queue, char separator);
void tk_textqueue_clear(TkTextQueue *queue);
// Appends one record (":" before every record after the first since a drain).
// Returns the characters written (separator included) plus one, -1 on failure.
int tk_log_item(TkTextQueue *queue, const char *format, ...);
size_t tk_textqueue_read(TkTextQueue *queue, char *buffer, size_t size);
int tk_textqueue_getline(TkTextQueue *queue, char **buffer, size_t *size, char delimiter);
int tk_textqueue_discard(TkTextQueue *queue);

// At most size - 1 characters and a zero byte. Returns the length written, or
// `size` when the text did not fit (it is then cut to size - 1 characters).
int format_bounded(char *buffer, size_t size, const char *format, ...);
int format_bounded_v(char *buffer, size_t size, const char *format, va_list ap);
// The same with a formatter for g/G conversions.
int format_bounded_ex_v(char *buffer, size_t size, zq_FormatDoubleFn conv, void *convdata, const char *format,
                        va_list ap);
// exponent = floor(log10 |x|); mantissa = x * 10^-exponent, |mantissa| in [1, 10).
void tk_decompose_double(void *problem, double x, double *mantissa, int *exponent);

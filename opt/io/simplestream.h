// simplestream: output and input streams behind small operation tables, and
// formatted output onto an output stream.
//
// Output (`SimpleStream`): "file", "textfile" (LF written as CR LF), "filestream"
// (a caller's FILE*, not owned), "string" (growing text), "zqmsg" (each line
// raised as message 948 on a library object) and "ByteCounter" (counts what
// passes to an inner stream). Callers write through stream->ops->write / flush
// / close; `close` releases the stream and what it owns.
// SimpleStream_printf / _vprintf split the format into literal runs and single
// conversions, format each conversion with the library's format engine and add
// %z (counted text), "(null)" for null texts and the 12-character number form
// for %g/%G on a stream whose context is a problem. %n stores nothing.
//
// Input (`SimpleInputStream`): "file", "Memoryinput", "bufferedinput" (with
// push-back) and "LineCounterInput"; line readers into a fixed buffer, a
// growing buffer or a zq_String.
//
// Callers: call log and playback, string formatting, console, messaging, MPS
// and LP code, the problem-database client. A stream has no lock: one thread
// at a time. Self-tests: SimpleStream_Test, SimpleInputStream_Test.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "qlvo.h"
#include "util/strutils.h"

struct SimpleStream;

struct SimpleStreamOps {
    uint64_t (*write)(SimpleStream *stream, const void *data, uint64_t length);
    int (*flush)(SimpleStream *stream);
    int (*close)(SimpleStream *stream);
};

struct SimpleStream {
    const SimpleStreamOps *ops;
    const char *kindName;
    QLVOprob context;  // problem whose settings formatted output consults, or null
    int32_t error;     // set by a failed write of the kinds that set it; never cleared
};

SimpleStream *SimpleStream_File_Create(const char *path, int append);
SimpleStream *SimpleStream_TextFile_Create(const char *path, int append);
SimpleStream *SimpleStream_FileStream_Create(FILE *file);
SimpleStream *SimpleStream_String_Create(void);
const char *SimpleStream_String_GetText(SimpleStream *stream);
SimpleStream *SimpleStream_Message_Create(void *object);
SimpleStream *SimpleStream_ByteCounter_Create(SimpleStream *inner, uint64_t *counter);
uint64_t SimpleStream_WriteText(SimpleStream *stream, const char *text);

uint64_t SimpleStream_printf(SimpleStream *stream, const char *format, ...);
uint64_t SimpleStream_vprintf(SimpleStream *stream, const char *format, va_list ap);
// The 12-character number form of value (NUL-terminated) into buffer (at least
// 19 bytes), with the problem's message output tolerance (0 without problem).
char *format_number12(QLVOprob prob, double value, char *buffer);
// The same with an explicit tolerance.
char *format_number12_tol(double tolerance, double value, char *buffer);

// ---------------------------------------------------------------- input
struct SimpleInputStream;

struct SimpleInputStreamOps {
    int (*read)(SimpleInputStream *stream, void *buffer, uint64_t n, uint64_t *got);
    int (*readLine)(SimpleInputStream *stream, char *buffer, uint64_t size);  // null for "file"
    int (*close)(SimpleInputStream *stream);
};

struct SimpleInputStream {
    const SimpleInputStreamOps *ops;
    const char *kindName;
    int32_t error;       // 1 after a failed read
    int32_t endOfInput;  // 1 once the end of the data was met
};

SimpleInputStream *SimpleInputStream_File_Create(const char *path);
SimpleInputStream *SimpleInputStream_Memory_Create(const void *data, uint64_t size);
SimpleInputStream *SimpleInputStream_Buffered_Create(SimpleInputStream *inner, uint64_t bufferSize);
SimpleInputStream *SimpleInputStream_LineCounter_Create(SimpleInputStream *inner, int32_t *counter);
int SimpleInputStream_Buffered_PushBack(SimpleInputStream *stream, const void *data, uint64_t n);
int SimpleInputStream_ReadLine(SimpleInputStream *stream, char *buffer, uint64_t size);
// Reads one whole line into *buffer (grown in 256-byte steps; the caller frees
// it with free()). 0 when a line was read, 1 otherwise.
int SimpleInputStream_ReadLineAlloc(SimpleInputStream *stream, char **buffer, uint64_t *size);
// Reads one whole line into the string (emptied first). 0 when a line was read, 1 otherwise.
int SimpleInputStream_ReadLineString(SimpleInputStream *stream, zq_String *line);

// Built-in self-tests (console "test_simplestream"): a failed check is a fatal
// report; returning means passed. They write scratch files in the current folder.
void SimpleStream_Test(void);
void SimpleInputStream_Test(void);

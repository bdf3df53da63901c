// utils4c: the utilities module's failure reporter and heap checks, system
// texts, paths and whole-file reading, and the checksum, clock and time stamp.
//
// Entry points:
// - zq_utils4c_SignalFailure: the last line of defence of internal checks;
//   reports the failed call on both standard streams with a heap check and the
//   call stack, then ends the process. Never used for caller input.
// - zq_utils4c_HeapCheck / _HeapCheckOrBreak / _HeapWalk over a platform heap
//   probe (this platform's runtime offers none: the heap reads as sound and a
//   walk ends at once unless a probe is installed).
// - zq_utils4c_Warning / _Error, QLVO_msghandler, QLVO_messagecb(_ptr):
//   ready-made printers of located lines and of library messages.
// - zq_utils4c_GetWindowsErrorText, _GetWindowsSearchPath, _GetProgramDirectory,
//   _CreateFileCopy, _ReadStreamWhole, _ReadLineGrow, _ReverseBytes,
//   _WriteItems, _ReadItems, _SplitPath.
// - zq_utils4c_Crc32 (the POSIX cksum checksum), _GetTime, _Wait, _TimeStamp.
// Callers: nearly every subsystem (failure reports, checksums), the
// synchronisation layer (error texts, line reads), the solution files.
// Owns: the process-wide message count of QLVO_msghandler and the installed
// heap probes; everything else works on caller memory or hands blocks
// (malloc) to the caller.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "qlvo.h"

// ---- failure reporter and heap checks ---------------------------------------

// Result codes of a heap check or of one heap-walk step.
constexpr int ZQ_HEAP_EMPTY = -1;     // sound
constexpr int ZQ_HEAP_OK = -2;        // sound
constexpr int ZQ_HEAP_BADBEGIN = -3;  // "HEAPBADBEGIN"
constexpr int ZQ_HEAP_BADNODE = -4;   // "HEAPBADNODE"
constexpr int ZQ_HEAP_END = -5;       // sound (end of a walk)
constexpr int ZQ_HEAP_BADPTR = -6;    // "HEAPBADPTR"

// One heap entry as a walk reports it.
struct zq_HeapEntry {
    void *block;   // block address; null before the first step
    size_t size;   // block size in bytes
    int in_use;    // 1 when allocated
};
// Visitor of zq_utils4c_HeapWalk: non-zero stops the walk.
typedef int (*zq_HeapWalkVisitor)(zq_HeapEntry *entry, void *context, uint64_t count, int32_t end_flag,
                                  const char *error_name);
// Platform heap probes: a whole-heap check and one walk step (fills the entry).
typedef int (*zq_HeapCheckProbe)();
typedef int (*zq_HeapWalkProbe)(zq_HeapEntry *entry);
// Installs heap probes (null restores the defaults: heap sound, walk ends at once).
void zq_utils4c_SetHeapProbes(zq_HeapCheckProbe check, zq_HeapWalkProbe walk);

// Reports a failed internal check (text of the call or condition, its code,
// the caller's source name and line) on standard error and standard output,
// each with a heap check and the call stack, then stops at a breakpoint (or
// aborts). Does not return.
[[noreturn]] void zq_utils4c_SignalFailure(const char *text, int code, const char *source, int line);
// 0 when the heap is sound; else prints "ERROR:zq_utils4c_HeapCheck:<name>" on
// standard output and returns 1 (break flag 0) or does not return (break flag set).
int zq_utils4c_HeapCheck(int break_flag);
int zq_utils4c_HeapCheckOrBreak();
// Walks the heap; 1 when the visitor stopped the walk, else 0.
int zq_utils4c_HeapWalk(zq_HeapWalkVisitor visitor, void *context);
// "WARNING: '<source>' line <line> : " / "ERROR: ..." followed by the formatted
// text (the library's format engine), at most 511 characters, on standard
// output; no newline is added. Returns the characters printed. object unused.
int zq_utils4c_Warning(void *object, const char *source, int line, const char *format, ...);
int zq_utils4c_Error(void *object, const char *source, int line, const char *format, ...);
// Prints the calling thread's call stack on standard output.
void zq_utils4c_PrintStackTrace();
// Message handler for every object: counts every message, prints types 1-4 as
// "<count> <type name>:<object>:<thread>:<message>" on standard output. Returns 0.
int QLVO_msghandler(void *object, void *context, void *thread, const char *message, int type, int number);
// Problem message callbacks: types 1-4 print the message and a newline (the
// _ptr form prefixes the problem pointer); other types flush standard output.
void QLVO_messagecb(QLVOprob prob, void *data, const char *message, int length, int type);
void QLVO_messagecb_ptr(QLVOprob prob, void *data, const char *message, int length, int type);
// Messages QLVO_msghandler has received so far in this process.
uint32_t zq_utils4c_MessageCount();

// ---- system texts, paths and whole-file reading -----------------------------

// The system's text for an error code, cut at its first carriage return, or
// "IDS_UNKNOWN_ERROR:%11d"; copied into buffer (cut to size - 1 characters;
// nothing written when size <= 0). Returns buffer.
char *zq_utils4c_GetWindowsErrorText(uint32_t code, char *buffer, int size);
// Symbol search path "<program directory>;<PATH entries>;<SYSTEMROOT>;" as a
// malloc'ed text the caller frees, or null when a piece is missing or empty.
// Only absolute directories are taken: never the current directory.
char *zq_utils4c_GetWindowsSearchPath();
// Directory of the running executable (malloc'ed; caller frees), or null.
char *zq_utils4c_GetProgramDirectory();
// Reads a whole file into a malloc'ed, NUL-terminated buffer. 0 on success
// (an empty file gives a null buffer and size 0); 1 when the file cannot be
// opened (outputs untouched) or read (buffer null, size 0).
int zq_utils4c_CreateFileCopy(const char *name, char **buffer, int64_t *size);
// The same on a stream the caller opened and keeps open (read from its start).
int zq_utils4c_ReadStreamWhole(FILE *stream, char **buffer, int64_t *size);
// Reads one line of any length up to the terminator into *slot, a malloc'ed
// buffer of *capacity bytes shared with the caller (64 bytes at first, doubled
// as needed). 0 on success (empty at end of stream); 1 on a bad capacity or
// when the buffer cannot grow.
int zq_utils4c_ReadLineGrow(FILE *stream, char **slot, int *capacity, char terminator);
// Reverses the bytes of each of count items of size bytes, in place or into target.
void zq_utils4c_ReverseBytes(void *data, void *target, size_t size, size_t count);
// 0 when all size * count bytes were written / read, else 1.
int zq_utils4c_WriteItems(FILE *stream, const void *data, size_t size, size_t count);
int zq_utils4c_ReadItems(FILE *stream, void *buffer, size_t size, size_t count);
// Splits a path in place into directory, base name and extension (see the
// module source for the rules); returns the first non-blank character.
char *zq_utils4c_SplitPath(char *path, char **directory, char **base, char **extension, int normalise,
                           int backslash, int *double_separator, int *drive);

// ---- checksum, clock and time stamp -----------------------------------------

// CRC of count * size bytes as the POSIX cksum command computes it. byte_sum
// (may be null) receives the sum of the hashed data bytes. With zero_flag,
// elements of size 4 or 8 holding a float/double zero of either sign hash as
// that many 0xFF bytes.
uint32_t zq_utils4c_Crc32(const void *data, size_t count, size_t size, uint32_t *byte_sum, int zero_flag);
// Hundredths of a second of process user CPU time (cpu_flag) or of wall-clock
// time, in unsigned 32-bit arithmetic; whole seconds with seconds_flag.
void zq_utils4c_GetTime(uint32_t *value, int cpu_flag, int seconds_flag);
// Busy-waits until the chosen clock has advanced by the given hundredths.
void zq_utils4c_Wait(uint32_t hundredths, int cpu_flag);
// Buffer size that always holds a time stamp.
constexpr int ZQ_TIMESTAMP_SIZE = 32;
// Local time as "YYYY_MM_DD_hh_mm_ss" into buffer (ZQ_TIMESTAMP_SIZE bytes); returns buffer.
char *zq_utils4c_TimeStamp(char *buffer);
// Developer demonstrations of offset-indexed matrices: print 0, 1, 2, ... over
// the given ranges in rows of "%4.0f " entries.
void zq_utils4c_DemoOffsetMatrix(int first_row, int last_row, int first_col, int last_col);
// Lays row pointers over a flat array (at least rows * columns doubles) in the
// holder's table from table_index on when it has room, else in a new table
// (freed afterwards), and prints the matrix. 0, or 1 when the array is too small
// or memory runs out.
int zq_utils4c_DemoOffsetRows(double **table, int first_row, int last_row, int first_col, int last_col,
                              double *flat, int capacity, int table_index, int table_size);

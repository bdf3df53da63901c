// textfile: plain text routines on NUL-terminated character arrays and the
// file-name routines of the readers and writers.
//
// Plain text: in-place trims and chomp, NULL-aware comparisons, prefix and
// suffix tests (also case-insensitive), a bounded length, the length of a
// block of consecutive strings, and the bracket pairing of the tokenizer.
// File names: the problem's current file-name argument, names from the
// problem name plus an extension, default extensions, extension tests and the
// search for an existing file among several extensions (as given, then in
// upper case). Both '/' and '\' separate directories. Names live in caller
// buffers of a stated size; -3 means "does not fit".
// Callers: the call recorder and player, run-time checks, the problem,
// solution, basis and save-file readers and writers. Owns nothing.
#pragma once
#include <cstddef>
#include <cstdint>

#include "qlvo.h"

// ---- plain text routines ---------------------------------------------------------

// Removes trailing white space in place; returns text (NULL gives NULL).
char *strutils_TrimRight(char *text);
// Removes leading white space in place by moving the rest to the front; returns text.
char *strutils_TrimLeft(char *text);
// Removes every trailing '\n' and '\r' in place; returns text.
char *strutils_Chomp(char *text);
// Characters before the first NUL, at most n.
size_t strutils_strnlen(const char *text, size_t n);
// 1 when both are NULL or both hold the same bytes; 0 otherwise.
int strutils_StrEqual(const char *a, const char *b);
// 1 when text begins with prefix (byte-wise / after tolower); NULL gives 0.
int strutils_StartsWith(const char *text, const char *prefix);
int strutils_StartsWithNoCase(const char *text, const char *prefix);
// 1 when text ends with suffix (byte-wise / case-insensitively); NULL gives 0.
int strutils_EndsWith(const char *text, const char *suffix);
int strutils_EndsWithNoCase(const char *text, const char *suffix);
// Compares at most n characters: 1 when the common part matches and the rest
// of the longer text within the first n characters is white space only.
int strutils_StrnEqualIgnoreTrailingSpace(const char *a, const char *b, size_t n);
// Bytes of count consecutive NUL-terminated strings, terminators included.
size_t strutils_MultiStringLength(const char *block, int count);
// ')' for '(', '>' for '<', ']' for '[', '}' for '{'; any other character is a
// caller's error reported fatally.
char strutils_ClosingBracket(char opening);

// ---- file-name routines ------------------------------------------------------------

constexpr int PATH_NO_FIT = -3;        // the name does not fit its buffer
constexpr int PATH_WORK_SIZE = 1024;   // buffer size the callers use for names

// A problem's current file-name argument: 1-based inclusive positions into
// its characters; last < first means none was given.
struct path_FileNameArg {
    int32_t first;
    int32_t last;
    const char *chars;
};

// Copies characters first..last of the argument and a NUL into buffer: 1, or
// 0 (nothing written) when there is none.
int path_copy_filename_arg(const path_FileNameArg *arg, char *buffer);
// The same for the problem's current file-name argument.
int path_get_filename_arg(QLVOprob prob, char *buffer);
// The problem name, then "." and ext when they fit: 0; -3 when the problem has
// no name (or is NULL) or the name does
// not fit, or when only the extension does not (the buffer then holds the name).
int path_from_probname(QLVOprob prob, char *buffer, int size, const char *ext);
// Appends "." and ext unless the name already has an extension: 0; -3 (unchanged)
// when they do not fit.
int path_add_default_ext(char *buffer, int size, const char *ext);
// Appends "." and ext (mode 0 as given, 1 upper case, other lower case): 0; -3
// (unchanged) when they do not fit.
int path_add_ext_case(char *buffer, int size, const char *ext, int mode);
// When name ends with ext (case-insensitive; ext with or without its '.'):
// the length of name up to and including that '.'; else 0.
int path_match_ext(const char *name, const char *ext);
// 1 when a '.' follows the last separator of name.
int path_has_ext(const char *name);
// Tries base.ext for every extension of the NULL-terminated list, then each in
// upper case; the first existing file goes to out (PATH_WORK_SIZE bytes, may be
// NULL) and its extension's index is returned; -1 when none exists or base is
// longer than PATH_WORK_SIZE - 1 characters.
int path_find_with_ext(const char *base, const char *const *exts, char *out);

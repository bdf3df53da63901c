// strutils: the library's text values and text encodings.
//
//   zq_String        growable NUL-terminated text embedded by value in its owner
//                    (problems, readers, writers, console handlers, the call
//                    player). Two buffer-size rules are part of its contract:
//                    assignments size exactly (keeping a buffer the new text
//                    fills less than half of, from 128 bytes up), appends round
//                    up by a step table.
//   zq_StringArray   growable array of owned zq_String items; split, join and
//                    Tcl list conversion for the console.
//   StringTokenizer  splits lines into words, single-character tokens, quoted
//                    strings and bracketed groups (console arguments, recorded
//                    calls, server replies).
//   Quoting, Base64, 64-bit integer parsing, and the pointer registry that turns
//   logged object handles back into live objects.
//
// Memory comes from the C heap (malloc/realloc/free); running out is a result
// of 1 (0 where a line says so), never a message. Nothing here locks except the
// process-wide pointer registry.
#pragma once
#include <cstdarg>
#include <cstdint>

#include "qlvo.h"

struct SimpleInputStream;

// ---------------------------------------------------------------------------
// zq_String. The all-zero record is a valid empty string.
struct zq_String {
    char *text;         // buffer; null when the string owns none
    uint64_t length;    // characters before the terminator
    uint64_t capacity;  // bytes of the buffer; 0 when there is none
};

void zq_String_Init(zq_String *s);
// n > 0: an n-byte buffer holding the empty text. 0, or 1 (no buffer).
int zq_String_InitCapacity(zq_String *s, uint64_t n);
// Null text: empty without buffer. Otherwise an exact copy. 0 or 1 (no buffer).
int zq_String_InitFromText(zq_String *s, const char *text);
// At most n characters of text. 0 or 1 (no buffer).
int zq_String_InitN(zq_String *s, const char *text, uint64_t n);
// An exact copy of other (an empty one gives a one-byte buffer). 0 or 1.
int zq_String_InitCopy(zq_String *s, const zq_String *other);
// printf-style text through the library's format engine. 0 or 1 (no buffer).
int zq_String_InitFormatted(zq_String *s, const char *format, ...);
void zq_String_Free(zq_String *s);
// zq_String_Free on each argument up to the first null one.
void zq_String_FreeList(zq_String *s, ...);

// Assignments (exact rule); text not null. 0, or 1 with the string unchanged.
int zq_String_Set(zq_String *s, const char *text);
int zq_String_Assign(zq_String *s, const char *text);
int zq_String_SetN(zq_String *s, const char *text, uint64_t n);
int zq_String_Copy(zq_String *s, const zq_String *other);
int zq_String_SetFormatted(zq_String *s, const char *format, ...);
int zq_String_SetFormattedV(zq_String *s, const char *format, va_list args);
// Empties a non-empty text; the buffer stays.
void zq_String_Clear(zq_String *s);
// Appends (granular rule); text not null. 0, or 1 with the string unchanged.
int zq_String_Append(zq_String *s, const char *text);
int zq_String_AppendN(zq_String *s, const char *text, uint64_t n);
int zq_String_AppendFormatted(zq_String *s, const char *format, ...);
int zq_String_AppendFormattedV(zq_String *s, const char *format, va_list args);

// Capacity at least n (exactly n when it grows). 0 or 1.
int zq_String_Reserve(zq_String *s, uint64_t n);
// Room for n more characters, granular rule. 0 or 1.
int zq_String_ReserveExtra(zq_String *s, uint64_t n);
// Cuts the text to n characters (n <= length), then the exact rule.
void zq_String_Truncate(zq_String *s, uint64_t n);
// Capacity at least n + 1; a shorter text is padded with fill to n characters.
int zq_String_Resize(zq_String *s, uint64_t n, char fill);

// Copies min(length, size - 1) characters and a NUL. 1 when cut off (or size 0).
int zq_String_CopyToBuffer(const zq_String *s, char *buffer, uint64_t size);
// Copies into room = size - 1 (terminate) or size bytes, fills the rest of room
// with fill, and with terminate ends with a NUL. 1 when cut off (or size 0).
int zq_String_CopyToBufferPadded(const zq_String *s, char *buffer, uint64_t size, char fill, int terminate);

int zq_String_IsBlank(const zq_String *s);
int zq_String_ConsistsOf(const zq_String *s, const char *set);
void zq_String_TrimChars(zq_String *s, const char *set);
void zq_String_Trim(zq_String *s);
void zq_String_TrimRight(zq_String *s);
// Removes first and last when the text (2+ characters) is enclosed by them: 0; else 1.
int zq_String_StripEnclosing(zq_String *s, char first, char last);

// Save record on work-file channel `channel` of the problem (kern_wf_write /
// kern_wf_read): capacity (8 bytes LE), length (8 bytes LE), the whole buffer
// (absent when the capacity is 0).
// 0, or 1 when any write failed (all three are attempted).
int zq_String_Save(const zq_String *s, QLVOprob prob, int channel);
// 0, or 1 when a read failed, memory ran out, or the record is inconsistent:
// a capacity beyond the bytes the channel holds, a length not below the
// capacity (or non-zero without buffer), or a text not terminated at its
// length. On failure the string is unchanged.
int zq_String_Restore(zq_String *s, QLVOprob prob, int channel);

// ---------------------------------------------------------------------------
// zq_StringArray. The all-zero record is the empty array.
struct zq_StringArray {
    zq_String *items;
    int32_t count;
    int32_t capacity;
};

void zq_StringArray_Init(zq_StringArray *a);
int zq_StringArray_InitCapacity(zq_StringArray *a, int n);
void zq_StringArray_Free(zq_StringArray *a);
void zq_StringArray_Clear(zq_StringArray *a);
int zq_StringArray_Reserve(zq_StringArray *a, int n);
int zq_StringArray_InsertEmpty(zq_StringArray *a, int pos, zq_String **item);
int zq_StringArray_InsertText(zq_StringArray *a, int pos, const char *text);
int zq_StringArray_InsertTextN(zq_StringArray *a, int pos, const char *text, uint64_t n);
// 0 for success, 1 on failure.
int zq_StringArray_InsertFormattedV(zq_StringArray *a, int pos, const char *format, va_list args);
// 1 when inserted, 0 on failure.
int zq_StringArray_InsertFormatted(zq_StringArray *a, int pos, const char *format, ...);
int zq_StringArray_AppendFormatted(zq_StringArray *a, const char *format, ...);
void zq_StringArray_Remove(zq_StringArray *a, int pos);
int zq_StringArray_Split(zq_StringArray *a, const char *text, const char *separators);
int zq_StringArray_Join(const zq_StringArray *a, zq_String *out, const char *separator);
int zq_StringArray_ToTclList(const zq_StringArray *a, zq_String *out);
// Quotes s in place as one Tcl word. 0 or 1.
int zq_String_TclQuote(zq_String *s);

// ---------------------------------------------------------------------------
// StringTokenizer.
struct StringTokenizer {
    const char *tokenChars;      // single-character tokens (caller's, not copied)
    const char *separatorChars;  // separators (caller's, not copied)
    char *text;                  // copy of the current text
    uint64_t length;
    uint64_t capacity;
    int64_t position;
    int32_t quotedStrings;
    int32_t brackets;
    char openBrackets[16];
    char *work;  // tokens that cannot be terminated in place
    uint64_t workCapacity;
};

StringTokenizer *StringTokenizer_Create(const char *tokenChars, const char *separatorChars);
void StringTokenizer_Free(StringTokenizer *tok);
void StringTokenizer_SetQuotedStrings(StringTokenizer *tok, int on);
void StringTokenizer_SetBrackets(StringTokenizer *tok, const char *set);
int StringTokenizer_SetText(StringTokenizer *tok, const char *text);
int StringTokenizer_SetTextN(StringTokenizer *tok, const char *text, uint64_t n);
// Reads the next line of the input stream (SimpleInputStream_ReadLineAlloc into
// the text buffer, which it allocates or grows in 256-byte steps) as the new
// text, without its line feed and a carriage return before it; with skipBlank,
// lines of separators only are skipped. 0 when a line is ready, otherwise the
// stream's non-zero result (end of input or failure) with an empty text.
int StringTokenizer_ReadLine(StringTokenizer *tok, SimpleInputStream *in, int skipBlank);
char *StringTokenizer_NextToken(StringTokenizer *tok);
// Up to n tokens (at most 64 per call; outputs beyond get null) into the n
// char** outputs; the count delivered.
int StringTokenizer_NextTokens(StringTokenizer *tok, int n, ...);
int StringTokenizer_NextTokensArray(StringTokenizer *tok, int n, char ***outputs);
int StringTokenizer_Split(StringTokenizer *tok, const char *text, int n, ...);
char *StringTokenizer_Rest(StringTokenizer *tok);
void StringTokenizer_Rewind(StringTokenizer *tok);
int64_t StringTokenizer_SkipGroup(StringTokenizer *tok, int64_t index);

// ---------------------------------------------------------------------------
// Quoting, Base64, integer parsing, pointers.

// Backslash-escape quoting in double quotes. 0 or 1 (memory; unchanged).
int zq_String_Quote(zq_String *s);
// Resolves a quoted text in place. 0, or 1 when not quoted (unchanged) or an
// unknown escape was met (kept as written).
int zq_String_Unquote(zq_String *s);
int zq_String_Base64Encode(zq_String *s, const void *bytes, uint64_t n);

extern const char BASE64_ENCODE_LOOKUP[65];
extern const unsigned char BASE64_DECODE_LOOKUP[256];
// *size: the buffer's size; needed = 4 * ceil(n / 3) characters plus a NUL.
// Too small: *size = the size needed (needed, or needed + 1 when only the
// terminator is missing) and 1. Otherwise *size = needed, text written, 0.
int base64_encode(char *buffer, uint64_t *size, const void *bytes, uint64_t n);
// needed = floor(3n / 4) bytes; a last partial group decodes as if padded.
int base64_decode(void *buffer, uint64_t *size, const char *text, uint64_t n);
uint64_t base64_encoded_length(uint64_t n);
uint64_t base64_decoded_length(uint64_t n);

uint64_t strutils_strtoull(const char *text, char **end, int base);
int64_t strutils_strtoll(const char *text, char **end, int base);

// 1 when the text reads as a pointer value ("NULL" or up to 16 hex digits).
int strutils_IsPointerText(const char *text);
// The live object whose handle the text names: the hexadecimal value (after
// optional white space and "0x") when it is a registered pointer, else null.
// "NULL", "0", malformed text and unregistered values give null; text is never
// turned into an address that nobody registered.
void *strutils_ParsePointer(const char *text);
// The process-wide registry of live objects whose handles may appear in logs.
// Registrations are counted; 0, or 1 when memory ran out.
int strutils_RegisterPointer(const void *object);
// Drops one registration (nothing when not registered).
void strutils_UnregisterPointer(const void *object);
int strutils_IsRegisteredPointer(const void *object);

// For tests of the out-of-memory paths: on this thread, the allocation after
// the next n ones (and every later one) fails; a negative n ends that.
void strutils_FailAllocationsAfter(int n);

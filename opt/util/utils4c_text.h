// utils4c_text: small text routines of the utilities module.
//
// Trimming, padding and editing of NUL-terminated texts; splitting, joining and
// identifier scanning; unique names against a name index; integers, doubles and
// number lists as text; a printable 6-bit byte encoding; random words; a text
// range bar; the library's 32-bit hash step generator; command-line words,
// MPS-style fields, an in-place tokenizer and option report lines.
//
// Callers: readers and writers, the thread-synchronisation layer, the parameter
// manager, the call recorder, the solution pool (unique names), the console,
// the search log and the self tests.
// Owns nothing: every routine works on caller buffers; the few that allocate
// (malloc/realloc) hand the block to the caller, who frees it with free().
// No shared state, except that zq_utils4c_RandomWord draws from rand().
// "Blank" means a space or a tab throughout; every text result ends in a NUL.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

struct zq_I1xStrHashTable;

// ---- trimming, padding and editing ---------------------------------------------

// Removes trailing blanks in place; returns text.
char *zq_utils4c_TrimRightInPlace(char *text);
// text itself when it has no leading or trailing blank; otherwise the part
// between the first and last non-blank copied into buffer (which must hold the
// text), and buffer is returned. An all-blank text gives "".
const char *zq_utils4c_TrimBlanksCopy(const char *text, char *buffer);
// Removes every space, tab and line feed in place (carriage returns stay).
char *zq_utils4c_RemoveWhitespace(char *text);
// Exactly width characters into destination (width + 1 bytes): left-aligned
// source then blanks, or right-aligned (rightAlign != 0) blanks then source. A
// longer source is cut at its end (left) or its start (right).
char *zq_utils4c_PadToWidth(const char *source, char *destination, int width, int rightAlign);
// Puts prefix in front of text, in text's buffer (which must hold both).
char *zq_utils4c_Prepend(const char *prefix, char *text);
// Drops the first count characters of a buffer of `length` characters by
// moving the rest to the front. *index: position of the first NUL among the
// moved characters, or -1. count <= 0 moves nothing (index length - 1); count
// >= length empties the buffer (index 0; -1 for length 0).
void zq_utils4c_DropFront(char *buffer, int length, int count, int *index);
// Every character of `set` becomes `replacement`. Source and destination may be
// the same buffer (in place, unbounded); otherwise at most size - 1 characters
// and a NUL are written (nothing for size 0). Returns the output length.
int zq_utils4c_ReplaceChars(const char *source, char *destination, size_t size, const char *set, char replacement);
// Every non-overlapping occurrence of pattern, left to right, replaced: a new
// block (caller frees), or null when memory runs out. An empty pattern gives a
// copy of the text.
char *zq_utils4c_ReplaceAll(const char *text, const char *pattern, const char *replacement);

// ---- splitting, joining and names ------------------------------------------------

// Splits text in place at every character of `separators` (each becomes a NUL).
// Empty tokens count; an empty text has no token. With items, at most n tokens
// are stored and counted and the text after the n-th token's end is left
// alone; with items null the tokens are only counted and the text is unchanged.
int zq_utils4c_SplitByChars(char *text, const char *separators, int n, char **items);
// The same with one separator character.
int zq_utils4c_SplitByChar(char *text, char separator, int n, char **items);
// texts joined with separator into at most size - 1 characters: a text that
// does not fit is cut and ends the result, a separator that does not fit is
// shortened, no separator follows the last text. A text already lying at its
// place in buffer is not copied. Returns buffer.
char *zq_utils4c_JoinTexts(const char *const *texts, int count, char *buffer, size_t size, const char *separator);
// 1 when text is a non-empty identifier: a letter or '_' first, then letters,
// digits and '_'.
int zq_utils4c_IsIdentifier(const char *text);
// Skips characters that are neither letters nor '_', then spans letters,
// digits and '_': *cursor gets the first, *end the last character of the
// identifier (inclusive) and 1 is returned; 0 at the end of the text.
int zq_utils4c_NextIdentifier(const char **cursor, const char **end);
// value zero-padded to 2 digits below 100, 4 up to 9999, 6 up to 999999, 8
// below 100000000, else 10. 1 (nothing written) when buffer cannot hold them
// and the NUL, else 0.
int zq_utils4c_FormatCounter(char *buffer, size_t size, unsigned value);
// Builds a name absent from `table` (or any name when table is null) in a heap
// buffer (*buffer, *bufferSize; allocated or enlarged here and handed back):
// base itself when it is absent, else base "_" counter; with a null base the
// character firstChar followed by the counter. *counter is raised by one per
// candidate (a negative counter restarts at 1) and kept for the next call.
// The name is not inserted. 0, or 1 when memory runs out (buffer kept).
int zq_utils4c_MakeUniqueName(zq_I1xStrHashTable *table, const char *base, int *counter, char firstChar,
                              char **buffer, size_t *bufferSize);

// ---- numbers and text ------------------------------------------------------------------

char *zq_utils4c_IntToText(int value, char *buffer);         // "%d"
char *zq_utils4c_UintToText(unsigned value, char *buffer);   // "%u"
// The caller's (library-internal) printf format applied to value, trailing
// blanks removed.
char *zq_utils4c_DoubleToText(const char *format, double value, char *buffer);
// "%d" texts joined by separator while the next number, its separator and the
// NUL fit in size; *remaining (may be null) gets the count not written.
char *zq_utils4c_IntListToText(char *buffer, size_t size, const int *values, int count, const char *separator,
                               int *remaining);
// Fields between separators converted with atof; an empty or all-blank field
// gives defaultValue, a text ending in a separator one more default; an empty
// text gives no value. At most n values; returns the count.
int zq_utils4c_ParseDoubleList(const char *text, char separator, double defaultValue, int n, double *values);

// ---- encoding, random words and display -------------------------------------------------

// Printable 6-bit encoding (characters 32..95): 3 bytes -> 4 characters, a tail
// of r bytes -> r + 1 characters. -1 when size is below the encoded length + 1.
int zq_utils4c_Encode6Bit(const unsigned char *bytes, size_t count, char *buffer, size_t size);
// The same into a new block; null for count 0 or no memory.
char *zq_utils4c_Encode6BitAlloc(const unsigned char *bytes, size_t count);
// Decodes into a new block of bytes followed by a NUL; *size counts the bytes
// and the NUL. Null when memory runs out.
unsigned char *zq_utils4c_Decode6BitAlloc(const char *text, size_t *size);
// A word of lower-case letters, length shortest..longest, drawn from rand().
char *zq_utils4c_RandomWord(int shortest, int longest, char *buffer);
// The same drawing from zq_utils4c_HashStep on the caller's state.
char *zq_utils4c_RandomWordHashed(int shortest, int longest, char *buffer, uint32_t *state);
// The mixing step of the hash-step generator: shifts and odd multiplications
// in unsigned 32-bit arithmetic.
inline uint32_t zq_utils4c_HashMix(uint32_t x) {
    x *= 4097u;
    x ^= x >> 22;
    x *= 17u;
    x ^= x >> 9;
    x *= 1025u;
    x ^= x >> 2;
    x *= 129u;
    x ^= x >> 12;
    return x;
}
// Advances the caller's 32-bit state (0 counts as 1234) by zq_utils4c_HashMix
// and returns the new state.
uint32_t zq_utils4c_HashStep(uint32_t *state);
// Advances the word in buffer (length *length) to the next word over 'a'..'z'
// in shortlex order ("", a, ..., z, aa, ...). depth is 0 from outside. 0 (word
// unchanged) when the next word would be longer than maxLength.
int zq_utils4c_NextWord(char *buffer, int depth, int *length, int maxLength);
// Draws from..to of 0..total as "__|   |____" in min(total, width) characters.
// A negative width leaves buffer untouched.
void zq_utils4c_RangeBar(int total, int from, int to, int width, char *buffer);

// ---- command-line words and option report lines ------------------------------------------

// Blank-separated words; with quotes != 0 a ' or " group runs to the same quote
// (or the end) and may hold blanks, the quote characters being removed. With
// words: each word is cut in place (NUL) and stored, at most n; lengths (may
// be null) get their lengths. With words null: only counts, text unchanged.
int zq_utils4c_SplitWords(char *text, int n, char **words, int *lengths, int quotes);
// Cuts a command line into a malloc'ed vector of count + 1 pointers into text
// (null-terminated; the caller frees the vector). 1 with count 0 when memory
// runs out, else 0.
int zq_utils4c_SplitCommandLine(char *text, int *count, char ***vector);
// Fields separated by runs of blanks (the first blank of a run becomes a NUL);
// at most n, the rest of the text left alone. Returns the field count.
int zq_utils4c_SplitFields(char *text, int n, char **starts, int64_t *lengths);
// As SplitFields, but blanks inside parentheses do not split; *unbalanced is 1
// when the last field ends at a depth other than 0.
int zq_utils4c_SplitFieldsParen(char *text, int n, char **starts, int64_t *lengths, int *unbalanced);
// Cuts the text in *block apart in place: blanks become NULs and a NUL is
// inserted where a word (letters, digits, '_', '.') touches other characters.
// Runs of other characters stay one token with mode 1 and are cut into single
// characters with any other non-zero mode. The block may be grown (realloc);
// *tokens gets the token count. 1 at once for mode 0, 1 when the block cannot
// grow, else 0.
int zq_utils4c_TokenizeInPlace(char **block, size_t *blockSize, int mode, int *tokens);
// One option report line "<prefix><name>=<value> <source word>\n" when print
// is set: name cut or filled to nameWidth, value right-aligned in valueWidth.
int zq_utils4c_PrintOptionLine(FILE *file, const char *name, const char *value, int source, int print,
                               const char *prefix, int nameWidth, int valueWidth);

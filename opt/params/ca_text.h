// ca_text: the growable text that holds a string parameter (16 string controls,
// 8 string attributes). Same record as the utilities' growable string: text,
// length, capacity, 24 bytes; a zero-filled record is the empty text without a
// buffer. Private stand-in of the parameter manager until the utilities' string
// module is merged; then CaText becomes an alias of it.
// Owns: the text buffer of each record (freed by catext_free).
#pragma once
#include <cstddef>
#include <cstdint>

struct CaText {
    char *text;         // NUL-terminated buffer, or null while empty without buffer
    uint64_t length;    // characters before the NUL
    uint64_t capacity;  // bytes of the buffer
};
static_assert(sizeof(CaText) == 24);

// Makes the record hold a copy of text (not null). 0, or 1 when memory runs out
// (the old text, length and capacity are kept).
int catext_set(CaText *s, const char *text);
// Copies at most size - 1 characters and a NUL; 1 when truncated or size is 0.
int catext_copy_to_buffer(const CaText *s, char *buffer, size_t size);
// Frees the buffer and zeroes the record.
void catext_free(CaText *s);
// The text, "" when the record has no buffer.
inline const char *catext_str(const CaText *s) { return s->text ? s->text : ""; }

// Test hook: makes the next `count` allocations of catext_set fail (0 = none).
void catext_fail_next_allocations(int skip, int count);

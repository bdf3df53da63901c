// ca_text: the growable text that holds a string parameter (16 string controls,
// 8 string attributes): the utilities' zq_String (text, length, capacity; 24
// bytes; a zero-filled record is the empty text without a buffer), with the
// few operations the parameter code uses and a failure hook for its tests.
#pragma once
#include <cstddef>
#include <cstdint>

#include "util/strutils.h"

typedef zq_String CaText;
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

// Test hook: after `skip` assignments that need a new buffer, the next `count`
// such assignments fail as if memory ran out (0, 0: none).
void catext_fail_next_allocations(int skip, int count);

// strutils: growable strings, string arrays, the tokenizer and the text
// encodings (see strutils.h).
//
// Buffers come from the C heap. The exact rule (assignments) and the granular
// rule (appends) are the two helpers exact_fit and granular_fit; every writer
// of a zq_String goes through them. Formatted text is produced by the
// library's format engine into a private growable sink. The pointer registry
// is the one process-wide structure and has its own mutex.
#include "util/strutils.h"
#include "util/textfile.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "core/runtime_assert.h"
#include "io/kern_wf.h"
#include "io/simplestream.h"
#include "util/format.h"

namespace {

// Exact rule: from this capacity up, a text needing less than half keeps the buffer.
constexpr uint64_t kExactShrinkFrom = 128;
// Granular rule: needed size (bytes, lower bound) -> rounding step.
struct GrowStep {
    uint64_t from;
    uint64_t step;
};
constexpr GrowStep kGrowSteps[] = {
    {2147483648ull, 536870912ull}, {536870912ull, 134217728ull}, {134217728ull, 33554432ull},
    {10485760ull, 1048576ull},     {1048576ull, 131072ull},      {131072ull, 16384ull},
    {65536ull, 4096ull},           {32768ull, 1024ull},          {10240ull, 512ull},
    {2048ull, 256ull},             {256ull, 16ull},
};
// String stream of formatted text: first size and growth step.
constexpr uint64_t kFormatFirstSize = 256;
constexpr uint64_t kFormatStep = 256;
// String array: first capacity, doubling bound, linear step.
constexpr int kArrayFirstCapacity = 8;
constexpr int kArrayDoubleUpTo = 1024;
constexpr int kArrayLinearStep = 32;
// String array: no halving at or below this capacity.
constexpr int kArrayShrinkAbove = 32;
// Hexadecimal digits of a pointer text.
constexpr int kPointerDigits = 16;
// Restore reads a saved buffer in blocks from this size up, doubling.
constexpr uint64_t kRestoreFirstBlock = 65536;

const char kEmpty[] = "";

// Allocation failures injected by tests: allocations left before the next
// one fails (-1: none fails).
thread_local int tl_allocations_until_failure = -1;

inline bool injected_failure() {
    if (tl_allocations_until_failure < 0) return false;
    if (tl_allocations_until_failure == 0) return true;
    --tl_allocations_until_failure;
    return false;
}

void *heap_malloc(size_t n) { return injected_failure() ? nullptr : std::malloc(n); }
void *heap_realloc(void *p, size_t n) { return injected_failure() ? nullptr : std::realloc(p, n); }
void *heap_calloc(size_t n) { return injected_failure() ? nullptr : std::calloc(1, n); }

inline const char *text_of(const zq_String *s) { return s->text ? s->text : kEmpty; }

// Resizes the buffer to exactly n bytes (n > 0), allocating it when there is
// none. 0 or 1 (buffer untouched).
int resize_buffer(zq_String *s, uint64_t n) {
    char *b = static_cast<char *>(heap_realloc(s->text, n));
    if (!b) return 1;
    if (!s->text) b[0] = '\0';
    s->text = b;
    s->capacity = n;
    return 0;
}

// Exact rule for a text of needed bytes (terminator included).
int exact_fit(zq_String *s, uint64_t needed) {
    if (needed >= s->capacity || (s->capacity >= kExactShrinkFrom && needed >= s->capacity / 2)) {
        if (needed == s->capacity) return 0;
        return resize_buffer(s, needed);
    }
    return 0;
}

uint64_t granular_size(uint64_t needed) {
    for (const GrowStep &g : kGrowSteps)
        if (needed >= g.from) return (needed + g.step - 1) / g.step * g.step;
    return needed;
}

// Granular rule for a total of needed bytes.
int granular_fit(zq_String *s, uint64_t needed) {
    if (s->capacity >= needed) return 0;
    return resize_buffer(s, granular_size(needed));
}

inline bool inside(const zq_String *s, const char *p) { return s->text && p >= s->text && p < s->text + s->capacity; }

// Assigns m characters of text by the exact rule.
int assign(zq_String *s, const char *text, uint64_t m) {
    if (inside(s, text)) {  // a part of its own text: move first, then fit
        std::memmove(s->text, text, m);
        s->text[m] = '\0';
        s->length = m;
        if (m + 1 > s->capacity || s->capacity < kExactShrinkFrom || m + 1 < s->capacity / 2) return 0;
        resize_buffer(s, m + 1);  // a failed shrink keeps the valid larger buffer
        return 0;
    }
    if (exact_fit(s, m + 1)) return 1;
    std::memcpy(s->text, text, m);
    s->text[m] = '\0';
    s->length = m;
    return 0;
}

// Appends m characters of text by the granular rule.
int append(zq_String *s, const char *text, uint64_t m) {
    const bool own = inside(s, text);
    const uint64_t off = own ? static_cast<uint64_t>(text - s->text) : 0;
    if (granular_fit(s, s->length + m + 1)) return 1;
    if (own) text = s->text + off;
    std::memmove(s->text + s->length, text, m);
    s->length += m;
    s->text[s->length] = '\0';
    return 0;
}

inline uint64_t bounded_length(const char *text, uint64_t n) {
    const void *z = std::memchr(text, '\0', n);
    return z ? static_cast<uint64_t>(static_cast<const char *>(z) - text) : n;
}

inline bool in_set(const char *set, char c) { return c != '\0' && set && std::strchr(set, c) != nullptr; }

// --- Formatted text: growable sink over the format engine ------------------
// A growable NUL-terminated buffer, 256 bytes at first, grown in 256-byte
// steps, with an error flag, fed by the format engine directly. The string
// output stream (SimpleStream_String_Create + SimpleStream_vprintf) is not
// used here on purpose: its printf hands only some directives whole to the
// engine, so '*' widths and precisions of numeric conversions and the 'q'
// 64-bit size letter would come out differently, and it cannot report running
// out of memory (a string stream sets no error flag), which would turn into a
// silently cut text instead of the result 1 with the string unchanged.
struct FormatSink {
    char *buffer = nullptr;
    uint64_t size = 0;
    int error = 0;
};

int format_sink_grow(zq_FormatCursor *cursor) {
    FormatSink *sink = static_cast<FormatSink *>(cursor->owner);
    const uint64_t used = static_cast<uint64_t>(cursor->position - sink->buffer);
    char *b = static_cast<char *>(heap_realloc(sink->buffer, sink->size + kFormatStep));
    if (!b) {
        sink->error = 1;
        return -1;
    }
    sink->buffer = b;
    sink->size += kFormatStep;
    cursor->position = b + used;
    cursor->limit = b + sink->size - 1;  // the last byte holds the terminator
    return 0;
}

// Formats into a fresh sink; the caller frees sink->buffer. 0 or 1.
int format_text(FormatSink *sink, const char *format, va_list args) {
    sink->buffer = static_cast<char *>(heap_malloc(kFormatFirstSize));
    if (!sink->buffer) return 1;
    sink->size = kFormatFirstSize;
    zq_FormatCursor cursor{sink, sink->buffer, sink->buffer + sink->size - 1};
    va_list ap;
    va_copy(ap, args);
    const int n = zq_utils4c_FormatEngine(format_sink_grow, &cursor, format, nullptr, nullptr, ap);
    va_end(ap);
    if (n < 0) sink->error = 1;
    *cursor.position = '\0';
    if (sink->error) {
        std::free(sink->buffer);
        sink->buffer = nullptr;
        return 1;
    }
    return 0;
}

int set_formatted(zq_String *s, const char *format, va_list args, bool appendText) {
    FormatSink sink;
    if (format_text(&sink, format, args)) return 1;
    const uint64_t m = std::strlen(sink.buffer);
    const int r = appendText ? append(s, sink.buffer, m) : assign(s, sink.buffer, m);
    std::free(sink.buffer);
    return r;
}

}  // namespace

// ===========================================================================
// zq_String

void strutils_FailAllocationsAfter(int n) { tl_allocations_until_failure = n; }

void zq_String_Init(zq_String *s) {
    s->text = nullptr;
    s->length = 0;
    s->capacity = 0;
}

int zq_String_InitCapacity(zq_String *s, uint64_t n) {
    zq_String_Init(s);
    if (n == 0) return 0;
    return resize_buffer(s, n);
}

int zq_String_InitFromText(zq_String *s, const char *text) {
    zq_String_Init(s);
    if (!text) return 0;
    const uint64_t m = std::strlen(text);
    if (resize_buffer(s, m + 1)) return 1;
    std::memcpy(s->text, text, m + 1);
    s->length = m;
    return 0;
}

int zq_String_InitN(zq_String *s, const char *text, uint64_t n) {
    zq_String_Init(s);
    if (resize_buffer(s, n + 1) || assign(s, text, bounded_length(text, n))) {
        zq_String_Free(s);
        return 1;
    }
    return 0;
}

int zq_String_InitCopy(zq_String *s, const zq_String *other) {
    zq_String_Init(s);
    if (resize_buffer(s, other->length + 1)) return 1;
    std::memcpy(s->text, text_of(other), other->length);
    s->text[other->length] = '\0';
    s->length = other->length;
    return 0;
}

int zq_String_InitFormatted(zq_String *s, const char *format, ...) {
    zq_String_Init(s);
    const uint64_t first = std::strlen(format);
    if (first > 0 && resize_buffer(s, first)) return 1;
    va_list ap;
    va_start(ap, format);
    const int r = set_formatted(s, format, ap, false);
    va_end(ap);
    if (r) zq_String_Free(s);
    return r;
}

void zq_String_Free(zq_String *s) {
    std::free(s->text);
    zq_String_Init(s);
}

void zq_String_FreeList(zq_String *s, ...) {
    va_list ap;
    va_start(ap, s);
    for (zq_String *p = s; p; p = va_arg(ap, zq_String *)) zq_String_Free(p);
    va_end(ap);
}

int zq_String_Set(zq_String *s, const char *text) { return assign(s, text, std::strlen(text)); }
int zq_String_Assign(zq_String *s, const char *text) { return zq_String_Set(s, text); }
int zq_String_SetN(zq_String *s, const char *text, uint64_t n) { return assign(s, text, bounded_length(text, n)); }

int zq_String_Copy(zq_String *s, const zq_String *other) {
    if (s == other) return 0;
    if (other->length == 0) {
        zq_String_Clear(s);
        return 0;
    }
    return assign(s, other->text, other->length);
}

int zq_String_SetFormattedV(zq_String *s, const char *format, va_list args) {
    return set_formatted(s, format, args, false);
}

int zq_String_SetFormatted(zq_String *s, const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    const int r = set_formatted(s, format, ap, false);
    va_end(ap);
    return r;
}

void zq_String_Clear(zq_String *s) {
    if (s->length == 0) return;
    s->text[0] = '\0';
    s->length = 0;
}

int zq_String_Append(zq_String *s, const char *text) { return append(s, text, std::strlen(text)); }
int zq_String_AppendN(zq_String *s, const char *text, uint64_t n) { return append(s, text, bounded_length(text, n)); }

int zq_String_AppendFormattedV(zq_String *s, const char *format, va_list args) {
    return set_formatted(s, format, args, true);
}

int zq_String_AppendFormatted(zq_String *s, const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    const int r = set_formatted(s, format, ap, true);
    va_end(ap);
    return r;
}

int zq_String_Reserve(zq_String *s, uint64_t n) {
    if (s->capacity >= n) return 0;
    return resize_buffer(s, n);
}

int zq_String_ReserveExtra(zq_String *s, uint64_t n) { return granular_fit(s, s->length + n + 1); }

void zq_String_Truncate(zq_String *s, uint64_t n) {
    if (!s->text || n > s->length) return;
    s->text[n] = '\0';
    s->length = n;
    exact_fit(s, n + 1);  // a failed shrink keeps the cut text in the old buffer
}

int zq_String_Resize(zq_String *s, uint64_t n, char fill) {
    if (s->capacity < n + 1 && resize_buffer(s, n + 1)) return 1;
    if (s->length < n) {
        std::memset(s->text + s->length, static_cast<unsigned char>(fill), n - s->length);
        s->length = n;
        s->text[n] = '\0';
    }
    return 0;
}

int zq_String_CopyToBuffer(const zq_String *s, char *buffer, uint64_t size) {
    if (size == 0) return 1;
    const uint64_t m = s->length < size - 1 ? s->length : size - 1;
    std::memcpy(buffer, text_of(s), m);
    buffer[m] = '\0';
    return m < s->length ? 1 : 0;
}

int zq_String_CopyToBufferPadded(const zq_String *s, char *buffer, uint64_t size, char fill, int terminate) {
    if (size == 0) return 1;
    const uint64_t room = terminate ? size - 1 : size;
    const uint64_t m = s->length < room ? s->length : room;
    std::memcpy(buffer, text_of(s), m);
    std::memset(buffer + m, static_cast<unsigned char>(fill), room - m);
    if (terminate) buffer[size - 1] = '\0';
    return m < s->length ? 1 : 0;
}

int zq_String_IsBlank(const zq_String *s) {
    for (uint64_t i = 0; i < s->length; ++i)
        if (!std::isspace(static_cast<unsigned char>(s->text[i]))) return 0;
    return 1;
}

int zq_String_ConsistsOf(const zq_String *s, const char *set) {
    for (uint64_t i = 0; i < s->length; ++i)
        if (!in_set(set, s->text[i])) return 0;
    return 1;
}

void zq_String_TrimChars(zq_String *s, const char *set) {
    if (s->length == 0 || !set || set[0] == '\0') return;
    uint64_t i = 0;
    while (i < s->length && in_set(set, s->text[i])) ++i;
    if (i > 0 && i < s->length) {
        std::memmove(s->text, s->text + i, s->length - i + 1);
        s->length -= i;
    }
    while (s->length > 0 && in_set(set, s->text[s->length - 1])) s->text[--s->length] = '\0';
}

void zq_String_Trim(zq_String *s) { zq_String_TrimChars(s, " \t\r\n"); }

void zq_String_TrimRight(zq_String *s) {
    if (s->length == 0) return;
    uint64_t n = s->length;
    while (n > 0 && std::isspace(static_cast<unsigned char>(s->text[n - 1]))) --n;
    s->length = n;
    s->text[n] = '\0';
}

int zq_String_StripEnclosing(zq_String *s, char first, char last) {
    if (s->length < 2 || s->text[0] != first || s->text[s->length - 1] != last) return 1;
    std::memmove(s->text, s->text + 1, s->length - 2);
    s->length -= 2;
    s->text[s->length] = '\0';
    return 0;
}

// --- Save and restore -------------------------------------------------------

namespace {

constexpr int kSaveFieldBytes = 8;  // capacity and length fields

void put_le64(unsigned char *b, uint64_t v) {
    for (int i = 0; i < kSaveFieldBytes; ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
}

uint64_t get_le64(const unsigned char *b) {
    uint64_t v = 0;
    for (int i = kSaveFieldBytes - 1; i >= 0; --i) v = (v << 8) | b[i];
    return v;
}

}  // namespace

int zq_String_Save(const zq_String *s, QLVOprob prob, int channel) {
    unsigned char field[kSaveFieldBytes];
    int failed = 0;
    put_le64(field, s->capacity);
    failed |= kern_wf_write(prob, channel, field, kSaveFieldBytes) != 0;
    put_le64(field, s->length);
    failed |= kern_wf_write(prob, channel, field, kSaveFieldBytes) != 0;
    if (s->capacity > 0) failed |= kern_wf_write(prob, channel, s->text, s->capacity) != 0;
    return failed ? 1 : 0;
}

int zq_String_Restore(zq_String *s, QLVOprob prob, int channel) {
    unsigned char field[kSaveFieldBytes];
    if (kern_wf_read(prob, channel, field, kSaveFieldBytes) != 0) return 1;
    const uint64_t c = get_le64(field);
    if (kern_wf_read(prob, channel, field, kSaveFieldBytes) != 0) return 1;
    const uint64_t length = get_le64(field);
    if (c == 0) {
        if (length != 0) return 1;
        zq_String_Free(s);
        return 0;
    }
    if (length >= c) return 1;
    // The channel cannot tell how many bytes it holds, so a stored capacity is
    // never believed in advance: the buffer is read into a block that grows
    // (doubling) only as the bytes arrive, and a capacity beyond what the
    // channel holds fails at the short read, with memory bounded by about twice
    // the bytes that were there.
    char *block = nullptr;
    uint64_t filled = 0;
    uint64_t size = c < kRestoreFirstBlock ? c : kRestoreFirstBlock;
    for (;;) {
        char *b = static_cast<char *>(heap_realloc(block, size));
        if (!b || kern_wf_read(prob, channel, b + filled, size - filled) != 0) {
            std::free(b ? b : block);
            return 1;
        }
        block = b;
        filled = size;
        if (filled == c) break;
        size = c - size < size ? c : 2 * size;
    }
    if (block[length] != '\0') {
        std::free(block);
        return 1;
    }
    // Exact rule: a buffer that the rule keeps takes the bytes; otherwise the
    // block read becomes the buffer.
    const bool keep = c < s->capacity && !(s->capacity >= kExactShrinkFrom && c >= s->capacity / 2);
    if (keep) {
        std::memcpy(s->text, block, c);
        std::free(block);
    } else {
        std::free(s->text);
        s->text = block;
        s->capacity = c;
    }
    s->length = length;
    return 0;
}

// ===========================================================================
// zq_StringArray

namespace {

int array_grow(zq_StringArray *a, int n) {
    if (a->capacity >= n) return 0;
    int64_t c = a->capacity > 0 ? a->capacity : kArrayFirstCapacity;
    while (c < n && c < kArrayDoubleUpTo) c *= 2;
    if (c < n) c += int64_t{kArrayLinearStep} * ((n - c + kArrayLinearStep - 1) / kArrayLinearStep);
    zq_String *b = static_cast<zq_String *>(heap_realloc(a->items, static_cast<size_t>(c) * sizeof(zq_String)));
    if (!b) return 1;
    a->items = b;
    a->capacity = static_cast<int32_t>(c);
    return 0;
}

// Inserts an item filled by fill(item) at pos; on failure the item is removed again.
template <typename Fill>
int array_insert_filled(zq_StringArray *a, int pos, Fill fill) {
    zq_String *item;
    if (zq_StringArray_InsertEmpty(a, pos, &item)) return 1;
    if (fill(item)) {
        zq_StringArray_Remove(a, pos);
        return 1;
    }
    return 0;
}

}  // namespace

void zq_StringArray_Init(zq_StringArray *a) {
    a->items = nullptr;
    a->count = 0;
    a->capacity = 0;
}

int zq_StringArray_InitCapacity(zq_StringArray *a, int n) {
    zq_StringArray_Init(a);
    return n > 0 ? array_grow(a, n) : 0;
}

void zq_StringArray_Clear(zq_StringArray *a) {
    for (int i = 0; i < a->count; ++i) zq_String_Free(&a->items[i]);
    a->count = 0;
}

void zq_StringArray_Free(zq_StringArray *a) {
    zq_StringArray_Clear(a);
    std::free(a->items);
    zq_StringArray_Init(a);
}

int zq_StringArray_Reserve(zq_StringArray *a, int n) { return array_grow(a, n); }

int zq_StringArray_InsertEmpty(zq_StringArray *a, int pos, zq_String **item) {
    const int room = (a->count > pos ? a->count : pos) + 1;
    if (array_grow(a, room)) return 1;
    if (pos < a->count) {
        std::memmove(&a->items[pos + 1], &a->items[pos], static_cast<size_t>(a->count - pos) * sizeof(zq_String));
        zq_String_Init(&a->items[pos]);
        ++a->count;
    } else {
        for (int i = a->count; i <= pos; ++i) zq_String_Init(&a->items[i]);
        a->count = pos + 1;
    }
    if (item) *item = &a->items[pos];
    return 0;
}

int zq_StringArray_InsertText(zq_StringArray *a, int pos, const char *text) {
    return array_insert_filled(a, pos, [text](zq_String *s) { return zq_String_Set(s, text); });
}

int zq_StringArray_InsertTextN(zq_StringArray *a, int pos, const char *text, uint64_t n) {
    return array_insert_filled(a, pos, [text, n](zq_String *s) { return zq_String_SetN(s, text, n); });
}

int zq_StringArray_InsertFormattedV(zq_StringArray *a, int pos, const char *format, va_list args) {
    return array_insert_filled(a, pos, [format, args](zq_String *s) {
        va_list ap;
        va_copy(ap, args);
        const int r = zq_String_SetFormattedV(s, format, ap);
        va_end(ap);
        return r;
    });
}

int zq_StringArray_InsertFormatted(zq_StringArray *a, int pos, const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    const int r = zq_StringArray_InsertFormattedV(a, pos, format, ap);
    va_end(ap);
    return r == 0 ? 1 : 0;
}

int zq_StringArray_AppendFormatted(zq_StringArray *a, const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    const int r = zq_StringArray_InsertFormattedV(a, a->count, format, ap);
    va_end(ap);
    return r == 0 ? 1 : 0;
}

void zq_StringArray_Remove(zq_StringArray *a, int pos) {
    zq_String_Free(&a->items[pos]);
    std::memmove(&a->items[pos], &a->items[pos + 1], static_cast<size_t>(a->count - pos - 1) * sizeof(zq_String));
    --a->count;
    if (a->count < a->capacity / 2 && a->capacity > kArrayShrinkAbove) {
        const int half = a->capacity / 2;
        zq_String *b = static_cast<zq_String *>(heap_realloc(a->items, static_cast<size_t>(half) * sizeof(zq_String)));
        if (b) a->items = b;
        a->capacity = half;
    }
}

int zq_StringArray_Split(zq_StringArray *a, const char *text, const char *separators) {
    zq_StringArray_Clear(a);
    const char *p = text;
    while (*p) {
        while (*p && in_set(separators, *p)) ++p;
        const char *start = p;
        while (*p && !in_set(separators, *p)) ++p;
        if (p > start && zq_StringArray_InsertTextN(a, a->count, start, static_cast<uint64_t>(p - start))) return 1;
    }
    return 0;
}

int zq_StringArray_Join(const zq_StringArray *a, zq_String *out, const char *separator) {
    zq_String_Clear(out);
    if (a->count <= 0) return 0;
    const uint64_t sepLength = std::strlen(separator);
    uint64_t joined = sepLength * static_cast<uint64_t>(a->count - 1);
    for (int i = 0; i < a->count; ++i) joined += a->items[i].length;
    if (out->capacity < joined && resize_buffer(out, joined)) return 1;
    for (int i = 0; i < a->count; ++i) {
        if (i > 0 && append(out, separator, sepLength)) return 1;
        if (append(out, text_of(&a->items[i]), a->items[i].length)) return 1;
    }
    return 0;
}

int zq_String_TclQuote(zq_String *s) {
    const uint64_t L = s->length;
    bool plain = true;
    for (uint64_t i = 0; i < L && plain; ++i) {
        const unsigned char c = static_cast<unsigned char>(s->text[i]);
        plain = std::isalnum(c) || c == '_';
    }
    if (plain) return 0;
    int depth = 0;
    uint64_t i = 0;
    for (; i < L; ++i) {
        const char c = s->text[i];
        if ((c == '}' && depth <= 0) || c == '\\') break;
        if (c == '{') ++depth;
        if (c == '}') --depth;
    }
    if (i == L && depth == 0) {
        if (s->capacity < L + 3 && resize_buffer(s, L + 3)) return 1;
        std::memmove(s->text + 1, s->text, L);
        s->text[0] = '{';
        s->text[L + 1] = '}';
        s->text[L + 2] = '\0';
        s->length = L + 2;
        return 0;
    }
    if (!std::memchr(s->text, '$', L) && !std::memchr(s->text, '[', L)) return zq_String_Quote(s);
    // Unbalanced braces or a backslash together with '$' or '[': braces keep
    // '$' and '[' literal; backslash, '{' and '}' take a backslash before them.
    uint64_t extra = 0;
    for (uint64_t j = 0; j < L; ++j) extra += (s->text[j] == '\\' || s->text[j] == '{' || s->text[j] == '}');
    const uint64_t size = L + extra + 3;
    char *b = static_cast<char *>(heap_malloc(size));
    if (!b) return 1;
    uint64_t k = 0;
    b[k++] = '{';
    for (uint64_t j = 0; j < L; ++j) {
        const char c = s->text[j];
        if (c == '\\' || c == '{' || c == '}') b[k++] = '\\';
        b[k++] = c;
    }
    b[k++] = '}';
    b[k] = '\0';
    std::free(s->text);
    s->text = b;
    s->length = k;
    s->capacity = size;
    return 0;
}

int zq_StringArray_ToTclList(const zq_StringArray *a, zq_String *out) {
    zq_String_Clear(out);
    if (a->count <= 0) return 0;
    zq_String work;
    zq_String_Init(&work);
    int r = 0;
    for (int i = 0; i < a->count && r == 0; ++i) {
        if (i > 0 && append(out, " ", 1)) {
            r = 1;
            break;
        }
        if (assign(&work, text_of(&a->items[i]), a->items[i].length) || zq_String_TclQuote(&work) ||
            append(out, text_of(&work), work.length))
            r = 1;
    }
    zq_String_Free(&work);
    return r;
}

// ===========================================================================
// StringTokenizer

namespace {

// Index of the closing double quote of the quoted string opening at start, or
// -1. A backslash escapes the character after it, so a quote closes the string
// when an even number of backslashes stands before it ("a\\" ends after a\\).
int64_t closing_quote(const StringTokenizer *tok, int64_t start) {
    const int64_t n = static_cast<int64_t>(tok->length);
    for (int64_t q = start + 1; q < n; ++q) {
        if (tok->text[q] == '\\') {
            ++q;
            continue;
        }
        if (tok->text[q] == '"') return q;
    }
    return -1;
}

int tokens_into(StringTokenizer *tok, int n, char **const *outputs) {
    const int64_t length = static_cast<int64_t>(tok->length);
    uint64_t offset = 0;
    int delivered = 0;
    for (int i = 0; i < n; ++i) {
        while (tok->position < length && in_set(tok->separatorChars, tok->text[tok->position])) ++tok->position;
        if (tok->position >= length) {
            for (int j = i; j < n; ++j) *outputs[j] = nullptr;
            return delivered;
        }
        const int64_t start = tok->position;
        const char ch = tok->text[start];
        int64_t next;  // position after the token
        int64_t q;
        if (tok->quotedStrings && ch == '"' && (q = closing_quote(tok, start)) >= 0) {
            next = q + 1;
        } else if (tok->quotedStrings && ch == '"') {
            next = start + 1;
        } else if (tok->brackets && in_set(tok->openBrackets, ch)) {
            const int64_t r = StringTokenizer_SkipGroup(tok, start);
            next = r < length ? r + 1 : start + 1;
        } else if (in_set(tok->tokenChars, ch)) {
            next = start + 1;
        } else {
            next = start;
            while (next < length && !in_set(tok->separatorChars, tok->text[next]) &&
                   !in_set(tok->tokenChars, tok->text[next]))
                ++next;
        }
        const uint64_t b = static_cast<uint64_t>(next - start);
        const char e = tok->text[next];
        if (e == '\0') {
            *outputs[i] = tok->text + start;
            tok->position = next;
        } else if (in_set(tok->separatorChars, e)) {
            tok->text[next] = '\0';
            *outputs[i] = tok->text + start;
            tok->position = next + 1;
        } else {
            if (offset == 0) {
                const uint64_t len = i < n - 1 ? static_cast<uint64_t>(length - start) + static_cast<uint64_t>(n - 1 - i) + 1
                                               : b + 1;
                if (!tok->work || tok->workCapacity < len) {
                    char *w = static_cast<char *>(heap_realloc(tok->work, len));
                    if (!w) {
                        for (int j = i; j < n; ++j) *outputs[j] = nullptr;
                        return delivered;
                    }
                    tok->work = w;
                    tok->workCapacity = len;
                }
            }
            std::memcpy(tok->work + offset, tok->text + start, b);
            tok->work[offset + b] = '\0';
            *outputs[i] = tok->work + offset;
            offset += b + 1;
            tok->position = next;
        }
        ++delivered;
    }
    return delivered;
}

// Copies m characters as the new text. byCapacity: the buffer grows when its
// recorded capacity is too small; otherwise when the text is longer than the
// current one (the buffer always holds the current text and its terminator),
// and the recorded capacity becomes m + 1.
int set_text(StringTokenizer *tok, const char *text, uint64_t m, bool byCapacity) {
    const bool grow = !tok->text || (byCapacity ? tok->capacity < m + 1 : m > tok->length);
    if (grow) {
        char *b = static_cast<char *>(heap_realloc(tok->text, m + 1));
        if (!b) return 1;
        tok->text = b;
        tok->capacity = m + 1;
    } else if (!byCapacity) {
        tok->capacity = m + 1;
    }
    std::memcpy(tok->text, text, m);
    tok->text[m] = '\0';
    tok->length = m;
    tok->position = 0;
    return 0;
}

}  // namespace

StringTokenizer *StringTokenizer_Create(const char *tokenChars, const char *separatorChars) {
    StringTokenizer *tok = static_cast<StringTokenizer *>(heap_calloc(sizeof(StringTokenizer)));
    if (!tok) return nullptr;
    tok->tokenChars = tokenChars;
    tok->separatorChars = separatorChars;
    return tok;
}

void StringTokenizer_Free(StringTokenizer *tok) {
    if (!tok) return;
    std::free(tok->work);
    std::free(tok->text);
    std::free(tok);
}

void StringTokenizer_SetQuotedStrings(StringTokenizer *tok, int on) { tok->quotedStrings = on; }

void StringTokenizer_SetBrackets(StringTokenizer *tok, const char *set) {
    if (!set || set[0] == '\0') {
        tok->brackets = 0;
        return;
    }
    const uint64_t m = bounded_length(set, sizeof tok->openBrackets - 1);
    std::memcpy(tok->openBrackets, set, m);
    tok->openBrackets[m] = '\0';
    tok->brackets = 1;
}

int StringTokenizer_SetText(StringTokenizer *tok, const char *text) {
    return set_text(tok, text, std::strlen(text), false);
}

int StringTokenizer_SetTextN(StringTokenizer *tok, const char *text, uint64_t n) {
    return set_text(tok, text, bounded_length(text, n), true);
}

int StringTokenizer_ReadLine(StringTokenizer *tok, SimpleInputStream *in, int skipBlank) {
    for (;;) {
        const int r = SimpleInputStream_ReadLineAlloc(in, &tok->text, &tok->capacity);
        if (r != 0) {
            // The buffer no longer holds the old text.
            tok->length = 0;
            tok->position = 0;
            if (tok->text && tok->capacity > 0) tok->text[0] = '\0';
            return r;
        }
        uint64_t n = std::strlen(tok->text);
        if (n > 0 && tok->text[n - 1] == '\n') tok->text[--n] = '\0';
        if (n > 0 && tok->text[n - 1] == '\r') tok->text[--n] = '\0';
        tok->length = n;
        tok->position = 0;
        while (tok->position < static_cast<int64_t>(n) && in_set(tok->separatorChars, tok->text[tok->position]))
            ++tok->position;
        if (!skipBlank || tok->position < static_cast<int64_t>(n)) return 0;
    }
}

char *StringTokenizer_NextToken(StringTokenizer *tok) {
    char *t;
    char **outputs[1] = {&t};
    tokens_into(tok, 1, outputs);
    return t;
}

namespace {

// Gathers n char** arguments; at most this many per call.
constexpr int kMaxTokenOutputs = 64;

int next_tokens_v(StringTokenizer *tok, int n, va_list ap) {
    char **outputs[kMaxTokenOutputs];
    const int m = n < 0 ? 0 : (n < kMaxTokenOutputs ? n : kMaxTokenOutputs);
    for (int i = 0; i < m; ++i) outputs[i] = va_arg(ap, char **);
    for (int i = m; i < n; ++i) *va_arg(ap, char **) = nullptr;
    return tokens_into(tok, m, outputs);
}

}  // namespace

int StringTokenizer_NextTokens(StringTokenizer *tok, int n, ...) {
    va_list ap;
    va_start(ap, n);
    const int r = next_tokens_v(tok, n, ap);
    va_end(ap);
    return r;
}

int StringTokenizer_NextTokensArray(StringTokenizer *tok, int n, char ***outputs) {
    return tokens_into(tok, n, outputs);
}

int StringTokenizer_Split(StringTokenizer *tok, const char *text, int n, ...) {
    if (StringTokenizer_SetText(tok, text)) return 0;
    va_list ap;
    va_start(ap, n);
    const int r = next_tokens_v(tok, n, ap);
    va_end(ap);
    return r;
}

char *StringTokenizer_Rest(StringTokenizer *tok) {
    if (!tok->text) return const_cast<char *>(kEmpty);
    const int64_t n = static_cast<int64_t>(tok->length);
    while (tok->position < n && in_set(tok->separatorChars, tok->text[tok->position])) ++tok->position;
    return tok->text + tok->position;
}

void StringTokenizer_Rewind(StringTokenizer *tok) {
    const char sep = tok->separatorChars ? tok->separatorChars[0] : '\0';
    for (int64_t i = 0; i < tok->position; ++i)
        if (tok->text[i] == '\0') tok->text[i] = sep;
    tok->position = 0;
}

int64_t StringTokenizer_SkipGroup(StringTokenizer *tok, int64_t index) {
    const char c = strutils_ClosingBracket(tok->text[index]);
    const int64_t n = static_cast<int64_t>(tok->length);
    int64_t r = index + 1;
    while (r < n) {
        const char ch = tok->text[r];
        if (ch == c) return r;
        if (in_set(tok->openBrackets, ch)) {
            r = StringTokenizer_SkipGroup(tok, r);
            if (r < n) ++r;
        } else if (ch == '"') {
            const int64_t q = closing_quote(tok, r);
            r = q >= 0 ? q + 1 : n;
        } else {
            ++r;
        }
    }
    return n;
}

// ===========================================================================
// Quoting, Base64, integers, pointers

int zq_String_Quote(zq_String *s) {
    const uint64_t L = s->length;
    const unsigned char *t = reinterpret_cast<const unsigned char *>(text_of(s));
    uint64_t escaped3 = 0, escaped1 = 0;
    for (uint64_t i = 0; i < L; ++i) {
        const unsigned char c = t[i];
        if (c < 32 || c >= 127) ++escaped3;
        else if (c == '"' || c == '\\') ++escaped1;
    }
    const uint64_t size = L + 3 + 3 * escaped3 + escaped1;
    char *b = static_cast<char *>(heap_malloc(size));
    if (!b) return 1;
    uint64_t k = 0;
    b[k++] = '"';
    for (uint64_t i = 0; i < L; ++i) {
        const unsigned char c = t[i];
        switch (c) {
            case '\t': b[k++] = '\\'; b[k++] = 't'; break;
            case '\n': b[k++] = '\\'; b[k++] = 'n'; break;
            case '\r': b[k++] = '\\'; b[k++] = 'r'; break;
            case '"':
            case '\\': b[k++] = '\\'; b[k++] = static_cast<char>(c); break;
            default:
                if (c < 32 || c >= 127) {
                    b[k++] = '\\';
                    b[k++] = static_cast<char>('0' + c / 100);
                    b[k++] = static_cast<char>('0' + c / 10 % 10);
                    b[k++] = static_cast<char>('0' + c % 10);
                } else {
                    b[k++] = static_cast<char>(c);
                }
        }
    }
    b[k++] = '"';
    b[k] = '\0';
    std::free(s->text);
    s->text = b;
    s->length = k;
    s->capacity = size;
    return 0;
}

int zq_String_Unquote(zq_String *s) {
    const uint64_t L = s->length;
    if (L == 0 || s->text[0] != '"' || s->text[L - 1] != '"') return 1;
    if (L <= 2) {
        s->text[0] = '\0';
        s->length = 0;
        return 0;
    }
    char *t = s->text;
    int result = 0;
    uint64_t w = 0;
    for (uint64_t r = 1; r < L - 1;) {
        const char c = t[r];
        if (c != '\\') {
            t[w++] = c;
            ++r;
            continue;
        }
        const char e = t[r + 1];  // within the text: r + 1 <= L - 1
        switch (e) {
            case '"': t[w++] = '"'; r += 2; continue;
            case '\\': t[w++] = '\\'; r += 2; continue;
            case 'n': t[w++] = '\n'; r += 2; continue;
            case 'r': t[w++] = '\r'; r += 2; continue;
            case 't': t[w++] = '\t'; r += 2; continue;
            default: break;
        }
        if (r + 3 < L && std::isdigit(static_cast<unsigned char>(t[r + 1])) &&
            std::isdigit(static_cast<unsigned char>(t[r + 2])) && std::isdigit(static_cast<unsigned char>(t[r + 3]))) {
            const int v = (t[r + 1] - '0') * 100 + (t[r + 2] - '0') * 10 + (t[r + 3] - '0');
            t[w++] = static_cast<char>(v % 256);
            r += 4;
            continue;
        }
        t[w++] = '\\';
        ++r;
        result = 1;
    }
    t[w] = '\0';
    s->length = w;
    return result;
}

const char BASE64_ENCODE_LOOKUP[65] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

namespace {
constexpr auto make_decode_lookup() {
    struct Table {
        unsigned char v[256];
    } t{};
    for (int i = 0; i < 64; ++i) t.v[static_cast<unsigned char>(BASE64_ENCODE_LOOKUP[i])] = static_cast<unsigned char>(i);
    return t;
}
constexpr auto kDecode = make_decode_lookup();

void encode_into(char *out, const unsigned char *in, uint64_t n) {
    uint64_t k = 0;
    for (uint64_t i = 0; i < n; i += 3) {
        const uint32_t v = (uint32_t{in[i]} << 16) | (i + 1 < n ? uint32_t{in[i + 1]} << 8 : 0u) |
                           (i + 2 < n ? uint32_t{in[i + 2]} : 0u);
        out[k++] = BASE64_ENCODE_LOOKUP[(v >> 18) & 63];
        out[k++] = BASE64_ENCODE_LOOKUP[(v >> 12) & 63];
        out[k++] = BASE64_ENCODE_LOOKUP[(v >> 6) & 63];
        out[k++] = BASE64_ENCODE_LOOKUP[v & 63];
    }
    out[k] = '\0';
}
}  // namespace

const unsigned char BASE64_DECODE_LOOKUP[256] = {
#define QLVO_B64(i) kDecode.v[i]
#define QLVO_B64_16(i)                                                                                         \
    QLVO_B64(i), QLVO_B64(i + 1), QLVO_B64(i + 2), QLVO_B64(i + 3), QLVO_B64(i + 4), QLVO_B64(i + 5),          \
        QLVO_B64(i + 6), QLVO_B64(i + 7), QLVO_B64(i + 8), QLVO_B64(i + 9), QLVO_B64(i + 10), QLVO_B64(i + 11), \
        QLVO_B64(i + 12), QLVO_B64(i + 13), QLVO_B64(i + 14), QLVO_B64(i + 15)
    QLVO_B64_16(0),   QLVO_B64_16(16),  QLVO_B64_16(32),  QLVO_B64_16(48),  QLVO_B64_16(64),  QLVO_B64_16(80),
    QLVO_B64_16(96),  QLVO_B64_16(112), QLVO_B64_16(128), QLVO_B64_16(144), QLVO_B64_16(160), QLVO_B64_16(176),
    QLVO_B64_16(192), QLVO_B64_16(208), QLVO_B64_16(224), QLVO_B64_16(240),
#undef QLVO_B64_16
#undef QLVO_B64
};

uint64_t base64_encoded_length(uint64_t n) { return 4 * ((n + 2) / 3); }
uint64_t base64_decoded_length(uint64_t n) { return 3 * n / 4; }

int zq_String_Base64Encode(zq_String *s, const void *bytes, uint64_t n) {
    const uint64_t needed = base64_encoded_length(n);
    if (s->capacity < needed + 1 && resize_buffer(s, needed + 1)) return 1;
    encode_into(s->text, static_cast<const unsigned char *>(bytes), n);
    s->length = needed;
    return 0;
}

int base64_encode(char *buffer, uint64_t *size, const void *bytes, uint64_t n) {
    const uint64_t needed = base64_encoded_length(n);
    if (*size < needed + 1) {
        *size = *size < needed ? needed : needed + 1;
        return 1;
    }
    *size = needed;
    encode_into(buffer, static_cast<const unsigned char *>(bytes), n);
    return 0;
}

int base64_decode(void *buffer, uint64_t *size, const char *text, uint64_t n) {
    const uint64_t needed = base64_decoded_length(n);
    if (*size < needed) {
        *size = needed;
        return 1;
    }
    *size = needed;
    unsigned char *out = static_cast<unsigned char *>(buffer);
    uint64_t k = 0;
    for (uint64_t i = 0; i < n; i += 4) {
        uint32_t v = 0;
        for (uint64_t j = 0; j < 4; ++j)
            v = (v << 6) | (i + j < n ? BASE64_DECODE_LOOKUP[static_cast<unsigned char>(text[i + j])] : 0u);
        for (int j = 2; j >= 0 && k < needed; --j) out[k++] = static_cast<unsigned char>(v >> (8 * j));
    }
    return 0;
}

namespace {

inline int base36_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    return 99;
}

// Digits after white space and the prefix, as strutils_strtoull reads them.
uint64_t read_unsigned(const char *text, char **end, int base) {
    const char *p = text;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    if ((base == 16 || base == 0) && p[0] == '0' && p[1] == 'x') {
        p += 2;
        base = 16;
    } else if (base == 0) {
        if (*p == '0') {
            base = 8;
            ++p;
        } else {
            base = 10;
        }
    }
    const uint64_t ub = static_cast<uint64_t>(base);
    uint64_t v = 0;
    for (;; ++p) {
        const int d = base36_digit(*p);
        if (d >= base) break;
        const uint64_t ud = static_cast<uint64_t>(d);
        if (v > (UINT64_MAX - ud) / ub) {
            v = UINT64_MAX;
            break;
        }
        v = v * ub + ud;
    }
    if (end) *end = const_cast<char *>(p);
    return v;
}

}  // namespace

uint64_t strutils_strtoull(const char *text, char **end, int base) {
    if (base < 0 || base > 36) return UINT64_MAX;
    return read_unsigned(text, end, base);
}

int64_t strutils_strtoll(const char *text, char **end, int base) {
    const char *p = text;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    bool negative = false;
    if (*p == '-' || *p == '+') {
        negative = *p == '-';
        ++p;
    }
    if (base < 0 || base > 36) return negative ? -INT64_MAX : INT64_MAX;
    const uint64_t m = read_unsigned(p, end, base);
    const int64_t magnitude = m >= (uint64_t{1} << 63) ? INT64_MAX : static_cast<int64_t>(m);
    return negative ? -magnitude : magnitude;
}

namespace {

inline bool ends_word(char c) { return c == '\0' || std::isspace(static_cast<unsigned char>(c)); }

inline int hex_digit(char c) {
    const int d = base36_digit(c);
    return d < 16 ? d : -1;
}

// Process-wide registry of live objects, with registration counts.
struct PointerRegistry {
    std::mutex lock;
    std::unordered_map<uintptr_t, int> live;
};

PointerRegistry &registry() {
    static PointerRegistry r;
    return r;
}

}  // namespace

int strutils_IsPointerText(const char *text) {
    const char *p = text;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    if (p[0] == '0' && p[1] == 'x') p += 2;
    if (*p == '\0') return 0;
    if (std::strncmp(p, "NULL", 4) == 0 && ends_word(p[4])) return 1;
    int n = 0;
    while (n <= kPointerDigits && hex_digit(p[n]) >= 0) ++n;
    return n >= 1 && n <= kPointerDigits && ends_word(p[n]) ? 1 : 0;
}

void *strutils_ParsePointer(const char *text) {
    const char *p = text;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    if (p[0] == '0' && p[1] == 'x') p += 2;
    while (*p == '0') ++p;
    uintptr_t v = 0;
    int digits = 0;
    for (; !ends_word(*p); ++p) {
        const int d = hex_digit(*p);
        if (d < 0 || ++digits > kPointerDigits) return nullptr;
        v = (v << 4) | static_cast<uintptr_t>(d);
    }
    if (v == 0) return nullptr;
    PointerRegistry &r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    return r.live.count(v) ? reinterpret_cast<void *>(v) : nullptr;
}

int strutils_RegisterPointer(const void *object) {
    if (!object) return 0;
    PointerRegistry &r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    try {
        ++r.live[reinterpret_cast<uintptr_t>(object)];
    } catch (...) {
        return 1;
    }
    return 0;
}

void strutils_UnregisterPointer(const void *object) {
    PointerRegistry &r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.live.find(reinterpret_cast<uintptr_t>(object));
    if (it != r.live.end() && --it->second == 0) r.live.erase(it);
}

int strutils_IsRegisteredPointer(const void *object) {
    PointerRegistry &r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    return r.live.count(reinterpret_cast<uintptr_t>(object)) ? 1 : 0;
}

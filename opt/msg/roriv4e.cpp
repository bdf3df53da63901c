// roriv4e: text buffers, text queues and bounded formatting (see roriv4e.h).
// Storage of a TkText only grows, at least doubling; the format engine writes
// straight into it through a growth sink.
#include "msg/roriv4e.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
constexpr int32_t kTextMinCapacity = 256;         // first allocation of a text
constexpr uint64_t kQueueReleaseLimit = 32;       // releases before the thresholds adapt
constexpr uint64_t kQueueReleaseSize = 1024;      // drained bytes that give storage back
constexpr size_t kGetlineFirstSize = 64;          // buffer made by tk_textqueue_getline

bool is_stream(const TkText *t) { return t == TK_TEXT_STDOUT || t == TK_TEXT_STDERR; }

// Grows to twice the larger of position and capacity, at least kTextMinCapacity.
bool text_grow(TkText *t) {
    int64_t want = 2 * static_cast<int64_t>(t->position > t->capacity ? t->position : t->capacity);
    if (want < kTextMinCapacity) want = kTextMinCapacity;
    if (want > INT32_MAX) return false;
    char *p = static_cast<char *>(std::realloc(t->data, static_cast<size_t>(want)));
    if (!p) return false;
    if (!t->data) p[0] = 0;
    t->data = p;
    t->capacity = static_cast<int32_t>(want);
    return true;
}

// Growth sink: the cursor's owner is the text.
int tk_text_grow(zq_FormatCursor *cur) {
    TkText *t = static_cast<TkText *>(cur->owner);
    t->position = static_cast<int32_t>(cur->position - t->data);
    if (!text_grow(t)) return -1;
    cur->position = t->data + t->position;
    cur->limit = t->data + t->capacity - 1;
    return 0;
}

// Writes to a standard stream through a bounded local buffer (grown when needed).
int stream_vprintf(TkText *t, const char *format, va_list ap) {
    FILE *f = t == TK_TEXT_STDOUT ? stdout : stderr;
    char local[1024];
    va_list cp;
    va_copy(cp, ap);
    zq_FormatCursor count{nullptr, nullptr, nullptr};
    int n = zq_utils4c_FormatEngine(zq_utils4c_StopSink, &count, format, nullptr, nullptr, cp);
    va_end(cp);
    if (n < 0) return -1;
    std::vector<char> big;
    char *buf = local;
    if (static_cast<size_t>(n) + 1 > sizeof local) {
        big.resize(static_cast<size_t>(n) + 1);
        buf = big.data();
    }
    zq_utils4c_vsnprintf(buf, static_cast<size_t>(n) + 1, format, ap);
    return static_cast<int>(std::fwrite(buf, 1, static_cast<size_t>(n), f));
}

struct StopFlag {
    bool cut = false;
};
int flag_stop_sink(zq_FormatCursor *cur) {
    static_cast<StopFlag *>(cur->owner)->cut = true;
    return -1;
}
}  // namespace

TkText *tk_text_new() { return static_cast<TkText *>(std::calloc(1, sizeof(TkText))); }

int tk_text_free(TkText **text) {
    if (text && *text && !is_stream(*text)) {
        std::free((*text)->data);
        std::free(*text);
    }
    if (text) *text = nullptr;
    return 0;
}

int tk_text_vprintf_ex(TkText *t, zq_FormatDoubleFn conv, void *convdata, const char *format, va_list ap) {
    if (!t) return -1;
    if (is_stream(t)) return stream_vprintf(t, format, ap);
    if ((!t->data || t->position >= t->capacity) && !text_grow(t)) return -1;
    zq_FormatCursor cur{t, t->data + t->position, t->data + t->capacity - 1};
    int n = zq_utils4c_FormatEngine(tk_text_grow, &cur, format, conv, convdata, ap);
    *cur.position = 0;
    t->position = static_cast<int32_t>(cur.position - t->data);
    if (t->position > t->size) t->size = t->position;
    return n;
}

int tk_text_vprintf(TkText *t, const char *format, va_list ap) { return tk_text_vprintf_ex(t, nullptr, nullptr, format, ap); }

int tk_text_printf(TkText *t, const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    int n = tk_text_vprintf_ex(t, nullptr, nullptr, format, ap);
    va_end(ap);
    return n;
}

int tk_text_printf_ex(TkText *t, zq_FormatDoubleFn conv, void *convdata, const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    int n = tk_text_vprintf_ex(t, conv, convdata, format, ap);
    va_end(ap);
    return n;
}

int tk_text_seek(TkText *t, int64_t offset, int origin) {
    int64_t p;
    switch (origin) {
        case 0: p = offset; break;
        case 1: p = t->position + offset; break;
        case 2: p = t->size - offset; break;
        default: return 1;
    }
    t->position = static_cast<int32_t>(p < 0 ? 0 : p);
    return 0;
}

size_t tk_text_read(void *dest, size_t elsize, size_t count, TkText *t) {
    if (t->position >= t->size) return 0;
    size_t avail = static_cast<size_t>(t->size - t->position);
    size_t want = elsize * count;
    size_t n = want < avail ? want : avail;
    std::memcpy(dest, t->data + t->position, n);
    t->position += static_cast<int32_t>(n);
    return n;
}

int tk_text_eof(const TkText *t) { return t->position >= t->size ? 1 : 0; }
int64_t tk_text_tell(const TkText *t) { return t->position; }

// ---- queue ------------------------------------------------------------------

int tk_textqueue_init(TkTextQueue *q, char separator) {
    std::memset(q, 0, sizeof *q);
    q->text = tk_text_new();
    if (!q->text) return 1;
    q->releaseLimit = kQueueReleaseLimit;
    q->releaseSize = kQueueReleaseSize;
    q->separator = separator ? separator : '\n';
    return 0;
}

void tk_textqueue_clear(TkTextQueue *q) {
    if (!q) return;
    tk_text_free(&q->text);
    std::memset(q, 0, sizeof *q);
}

int tk_log_item(TkTextQueue *q, const char *format, ...) {
    if (!q->text) return -1;
    q->text->position = q->text->size;
    ++q->sinceDrain;
    ++q->appended;
    ++q->pending;
    int sep = 0;
    if (q->sinceDrain > 1) {
        if (tk_text_printf(q->text, ":") < 0) return -1;
        sep = 1;
    }
    va_list ap;
    va_start(ap, format);
    int n = tk_text_vprintf(q->text, format, ap);
    va_end(ap);
    return n < 0 ? -1 : n + sep + 1;
}

size_t tk_textqueue_read(TkTextQueue *q, char *buffer, size_t size) {
    if (!buffer || size == 0) return 0;
    q->pending = 0;
    buffer[0] = 0;
    if (size == 1 || !q->text || q->readOffset >= q->text->size) return 0;
    q->text->position = q->readOffset;
    size_t n = tk_text_read(buffer, 1, size - 1, q->text);
    buffer[n] = 0;
    if (q->text->position >= q->text->size) {
        q->sinceDrain = 0;
        if (static_cast<uint64_t>(q->text->size) > q->releaseSize) {
            ++q->releases;
            if (q->releaseLimit > 1 && q->releases > q->releaseLimit) {
                q->releases = 0;
                q->releaseLimit /= 2;
                q->releaseSize *= 2;
            }
        }
        tk_text_free(&q->text);
        q->text = tk_text_new();
        q->readOffset = 0;
    } else {
        q->readOffset = q->text->position;
    }
    return n;
}

int tk_textqueue_getline(TkTextQueue *q, char **buffer, size_t *size, char delimiter) {
    if (!*buffer) {
        *buffer = static_cast<char *>(std::malloc(kGetlineFirstSize));
        if (!*buffer) return 1;
        *size = kGetlineFirstSize;
    }
    if (*size == 0) return 1;
    size_t used = tk_textqueue_read(q, *buffer, *size);
    while (used > 0 && delimiter != 0 && !std::memchr(*buffer, delimiter, used)) {
        size_t nsize = *size * 2;
        char *p = static_cast<char *>(std::realloc(*buffer, nsize));
        if (!p) return 1;
        *buffer = p;
        *size = nsize;
        size_t more = tk_textqueue_read(q, p + used, nsize - used);
        if (more == 0) break;
        used += more;
    }
    return 0;
}

int tk_textqueue_discard(TkTextQueue *q) {
    if (q->text) {
        q->text->position = q->text->size;
        q->readOffset = q->text->size;
    }
    q->pending = 0;
    q->sinceDrain = 0;
    return 0;
}

// ---- bounded formatting ------------------------------------------------------

int format_bounded_ex_v(char *buffer, size_t size, zq_FormatDoubleFn conv, void *convdata, const char *format,
                        va_list ap) {
    if (!buffer || size == 0) return 0;
    StopFlag flag;
    zq_FormatCursor cur{&flag, buffer, buffer + size - 1};
    int n = zq_utils4c_FormatEngine(flag_stop_sink, &cur, format, conv, convdata, ap);
    if (flag.cut || n < 0) {
        buffer[size - 1] = 0;
        return flag.cut ? static_cast<int>(size) : static_cast<int>(cur.position - buffer);
    }
    *cur.position = 0;
    return n;
}

int format_bounded_v(char *buffer, size_t size, const char *format, va_list ap) {
    return format_bounded_ex_v(buffer, size, nullptr, nullptr, format, ap);
}

int format_bounded(char *buffer, size_t size, const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    int n = format_bounded_v(buffer, size, format, ap);
    va_end(ap);
    return n;
}

void tk_decompose_double(void *, double x, double *mantissa, int *exponent) {
    int e = static_cast<int>(std::floor(std::log10(std::fabs(x))));
    double m = x * std::pow(10.0, -e);
    if (std::fabs(m) >= 10.0) {
        m /= 10.0;
        ++e;
    } else if (std::fabs(m) < 1.0 && m != 0.0) {
        m *= 10.0;
        --e;
    }
    *mantissa = m;
    *exponent = e;
}

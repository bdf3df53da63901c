// simplestream: output streams, formatted output, input streams and their
// self-tests (see simplestream.h).
#include "io/simplestream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "core/runtime_assert.h"
#include "io/probio.h"
#include "util/format.h"

namespace {

constexpr uint64_t kStringGrowth = 256;     // "string" streams start with and grow by this many bytes
constexpr size_t kScratchLocal = 512;       // conversion results up to this size need no heap
constexpr uint64_t kLineGrowth = 256;       // line buffers of ReadLineAlloc grow by this many bytes
constexpr double kExponentRoundUp = 9.999995;  // mantissas from here on round to the next power of ten
constexpr int kFixedWidth = 12;             // width of the 12-character number form
constexpr int kMaxModifier = 7;             // longest length modifier kept from a directive

const char kSpecChars[] = "-+0 #0123456789*.hlIcCdiouxXeEfgGnpsSz";
const char kConversionLetters[] = "cCdiouxXeEfgGnpsSz";
const char kFlagChars[] = "-+0 #";

// ======================================================================= output kinds

struct FileStream {
    SimpleStream base;
    int fd;
};
struct TextFileStream {
    SimpleStream base;
    SimpleStream *inner;
    char last;
};
struct StdioStream {
    SimpleStream base;
    FILE *file;
};
struct StringStream {
    SimpleStream base;
    char *text;
    uint64_t capacity;
    uint64_t length;
};
struct MessageStream {
    SimpleStream base;
    void *target;
    SimpleStream *pending;
};
struct CounterStream {
    SimpleStream base;
    SimpleStream *inner;
    uint64_t *counter;
};

template <typename T>
T *asKind(SimpleStream *s) {
    return reinterpret_cast<T *>(s);
}

template <typename T>
T *newStream(const SimpleStreamOps *ops, const char *kind) {
    T *s = static_cast<T *>(std::calloc(1, sizeof(T)));
    if (!s) return nullptr;
    s->base.ops = ops;
    s->base.kindName = kind;
    return s;
}

// "file"
uint64_t fileWrite(SimpleStream *s, const void *data, uint64_t length) {
    FileStream *f = asKind<FileStream>(s);
    auto *p = static_cast<const uint8_t *>(data);
    uint64_t done = 0;
    while (done < length) {
        ssize_t r = ::write(f->fd, p + done, size_t(length - done));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            s->error = 1;
            break;
        }
        done += uint64_t(r);
    }
    return done;
}
int fileFlush(SimpleStream *s) {
    ::fsync(asKind<FileStream>(s)->fd);
    return 0;
}
int fileClose(SimpleStream *s) {
    ::close(asKind<FileStream>(s)->fd);
    std::free(s);
    return 0;
}
const SimpleStreamOps kFileOps = {fileWrite, fileFlush, fileClose};

// "textfile"
uint64_t textWrite(SimpleStream *s, const void *data, uint64_t length) {
    TextFileStream *t = asKind<TextFileStream>(s);
    SimpleStream *in = t->inner;
    auto *p = static_cast<const char *>(data);
    uint64_t start = 0;
    while (start < length) {
        const void *lf = std::memchr(p + start, '\n', size_t(length - start));
        uint64_t runEnd = lf ? uint64_t(static_cast<const char *>(lf) - p) : length;
        if (runEnd > start) {
            uint64_t n = runEnd - start;
            uint64_t w = in->ops->write(in, p + start, n);
            if (w > 0) t->last = p[start + w - 1];
            if (w < n) {
                start += w;
                break;
            }
        }
        start = runEnd;
        if (!lf) break;
        if (t->last != '\r') {
            if (in->ops->write(in, "\r", 1) != 1) break;
        }
        // the LF begins the next run
        uint64_t w = in->ops->write(in, "\n", 1);
        if (w != 1) break;
        t->last = '\n';
        ++start;
    }
    s->error = in->error;
    return start;
}
int textFlush(SimpleStream *s) { return asKind<TextFileStream>(s)->inner->ops->flush(asKind<TextFileStream>(s)->inner); }
int textClose(SimpleStream *s) {
    SimpleStream *in = asKind<TextFileStream>(s)->inner;
    in->ops->close(in);
    std::free(s);
    return 0;
}
const SimpleStreamOps kTextFileOps = {textWrite, textFlush, textClose};

// "filestream"
uint64_t stdioWrite(SimpleStream *s, const void *data, uint64_t length) {
    if (length == 0) return 0;
    size_t n = std::fwrite(data, 1, size_t(length), asKind<StdioStream>(s)->file);
    if (n < length) s->error = 1;
    return n;
}
int stdioFlush(SimpleStream *s) {
    std::fflush(asKind<StdioStream>(s)->file);
    return 0;
}
int stdioClose(SimpleStream *s) {
    std::fflush(asKind<StdioStream>(s)->file);
    std::free(s);
    return 0;
}
const SimpleStreamOps kStdioOps = {stdioWrite, stdioFlush, stdioClose};

// "string"
uint64_t stringWrite(SimpleStream *s, const void *data, uint64_t length) {
    StringStream *t = asKind<StringStream>(s);
    if (length == 0) return 0;
    if (length >= uint64_t(INT32_MAX) || t->length + length >= uint64_t(INT32_MAX)) return 0;  // under 2 GiB
    int64_t excess = int64_t(t->length + length + 1) - int64_t(t->capacity);
    if (excess > 0) {
        uint64_t cap = t->capacity + kStringGrowth * (uint64_t(excess) / kStringGrowth) + kStringGrowth;
        char *grown = static_cast<char *>(std::realloc(t->text, cap));
        if (!grown) return 0;
        t->text = grown;
        t->capacity = cap;
    }
    std::memcpy(t->text + t->length, data, size_t(length));
    t->length += length;
    t->text[t->length] = 0;
    return length;
}
int stringFlush(SimpleStream *) { return 0; }
int stringClose(SimpleStream *s) {
    std::free(asKind<StringStream>(s)->text);
    std::free(s);
    return 0;
}
const SimpleStreamOps kStringOps = {stringWrite, stringFlush, stringClose};

// "zqmsg"
uint64_t messageWrite(SimpleStream *s, const void *data, uint64_t length) {
    MessageStream *m = asKind<MessageStream>(s);
    uint64_t pendingLength = m->pending ? asKind<StringStream>(m->pending)->length : 0;
    char *scratch = static_cast<char *>(std::malloc(size_t(length + 1 + pendingLength)));
    if (!scratch) return 0;
    auto *p = static_cast<const char *>(data);
    uint64_t start = 0;
    for (;;) {
        const void *lf = std::memchr(p + start, '\n', size_t(length - start));
        if (!lf) break;
        uint64_t end = uint64_t(static_cast<const char *>(lf) - p);
        uint64_t n = 0;
        if (m->pending) {
            StringStream *ps = asKind<StringStream>(m->pending);
            std::memcpy(scratch, ps->text, size_t(ps->length));
            n = ps->length;
            m->pending->ops->close(m->pending);
            m->pending = nullptr;
        }
        std::memcpy(scratch + n, p + start, size_t(end - start));
        n += end - start;
        scratch[n] = 0;
        probio_raise(m->target, MSG_GENERICCSTRING, scratch);
        start = end + 1;
    }
    if (start < length) {
        if (!m->pending) m->pending = SimpleStream_String_Create();
        if (m->pending) m->pending->ops->write(m->pending, p + start, length - start);
    }
    std::free(scratch);
    return length;
}
int messageFlush(SimpleStream *) { return 0; }
int messageClose(SimpleStream *s) {
    MessageStream *m = asKind<MessageStream>(s);
    if (m->pending) {
        probio_raise(m->target, MSG_GENERICCSTRING, SimpleStream_String_GetText(m->pending));
        m->pending->ops->close(m->pending);
    }
    std::free(s);
    return 0;
}
const SimpleStreamOps kMessageOps = {messageWrite, messageFlush, messageClose};

// "ByteCounter"
uint64_t counterWrite(SimpleStream *s, const void *data, uint64_t length) {
    CounterStream *c = asKind<CounterStream>(s);
    uint64_t n = c->inner->ops->write(c->inner, data, length);
    *c->counter += n;
    s->error = c->inner->error;
    return n;
}
int counterFlush(SimpleStream *s) { return asKind<CounterStream>(s)->inner->ops->flush(asKind<CounterStream>(s)->inner); }
int counterClose(SimpleStream *s) {
    SimpleStream *in = asKind<CounterStream>(s)->inner;
    int r = in->ops->close(in);
    std::free(s);
    return r;
}
const SimpleStreamOps kCounterOps = {counterWrite, counterFlush, counterClose};

int openForWriting(const char *path, int append) {
    if (!path) return -1;
    int flags = O_WRONLY | O_CREAT | (append ? 0 : O_TRUNC);
    int fd = ::open(path, flags, 0666);
    if (fd < 0) return -1;
    if (append && ::lseek(fd, 0, SEEK_END) < 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

SimpleStream *SimpleStream_File_Create(const char *path, int append) {
    int fd = openForWriting(path, append);
    if (fd < 0) return nullptr;
    FileStream *s = newStream<FileStream>(&kFileOps, "file");
    if (!s) {
        ::close(fd);
        return nullptr;
    }
    s->fd = fd;
    return &s->base;
}

SimpleStream *SimpleStream_TextFile_Create(const char *path, int append) {
    SimpleStream *inner = SimpleStream_File_Create(path, append);
    if (!inner) return nullptr;
    TextFileStream *s = newStream<TextFileStream>(&kTextFileOps, "textfile");
    if (!s) {
        inner->ops->close(inner);
        return nullptr;
    }
    s->inner = inner;
    return &s->base;
}

SimpleStream *SimpleStream_FileStream_Create(FILE *file) {
    if (!file) return nullptr;
    StdioStream *s = newStream<StdioStream>(&kStdioOps, "filestream");
    if (!s) return nullptr;
    s->file = file;
    return &s->base;
}

SimpleStream *SimpleStream_String_Create(void) {
    StringStream *s = newStream<StringStream>(&kStringOps, "string");
    if (!s) return nullptr;
    s->text = static_cast<char *>(std::malloc(kStringGrowth));
    if (!s->text) {
        std::free(s);
        return nullptr;
    }
    s->text[0] = 0;
    s->capacity = kStringGrowth;
    return &s->base;
}

const char *SimpleStream_String_GetText(SimpleStream *stream) { return asKind<StringStream>(stream)->text; }

SimpleStream *SimpleStream_Message_Create(void *object) {
    MessageStream *s = newStream<MessageStream>(&kMessageOps, "zqmsg");
    if (!s) return nullptr;
    s->target = object;
    s->base.context = probio_is_problem(object) ? static_cast<QLVOprob>(object) : nullptr;
    return &s->base;
}

SimpleStream *SimpleStream_ByteCounter_Create(SimpleStream *inner, uint64_t *counter) {
    if (!inner || !counter) return nullptr;
    CounterStream *s = newStream<CounterStream>(&kCounterOps, "ByteCounter");
    if (!s) return nullptr;
    *counter = 0;
    s->inner = inner;
    s->counter = counter;
    s->base.context = inner->context;
    s->base.error = inner->error;
    return &s->base;
}

uint64_t SimpleStream_WriteText(SimpleStream *stream, const char *text) {
    return stream->ops->write(stream, text, std::strlen(text));
}

// ======================================================================= formatted output

namespace {

// Growing scratch area for one conversion's text, filled by the format engine.
struct Scratch {
    char local[kScratchLocal];
    char *heap = nullptr;
    size_t capacity = kScratchLocal;
    bool failed = false;
    char *data() { return heap ? heap : local; }
    ~Scratch() { std::free(heap); }
};

int scratchSink(zq_FormatCursor *cursor) {
    Scratch *s = static_cast<Scratch *>(cursor->owner);
    size_t used = size_t(cursor->position - s->data());
    size_t cap = s->capacity * 2;
    char *grown = static_cast<char *>(std::malloc(cap));
    if (!grown) {
        s->failed = true;
        return -1;
    }
    std::memcpy(grown, s->data(), used);
    std::free(s->heap);
    s->heap = grown;
    s->capacity = cap;
    cursor->position = grown + used;
    cursor->limit = grown + cap;
    return 0;
}

// Formats one directive with its values into the scratch; the length, or -1.
int formatInto(Scratch &s, const char *spec, ...) {
    va_list ap;
    va_start(ap, spec);
    zq_FormatCursor cursor{&s, s.data(), s.data() + s.capacity};
    int n = zq_utils4c_FormatEngine(scratchSink, &cursor, spec, nullptr, nullptr, ap);
    va_end(ap);
    if (n < 0 || s.failed) return -1;
    return int(cursor.position - s.data());
}

// The engine's size letters for 64-bit integers.
const char *size64() {
    static const char *const letters = [] {
        char b[32];
        zq_utils4c_snprintf(b, sizeof b, "%lld", 1099511627776LL);
        return std::strcmp(b, "1099511627776") == 0 ? "ll" : "I64";
    }();
    return letters;
}

bool isSpecChar(char c) { return c && std::strchr(kSpecChars, c); }
bool isConversion(char c) { return c && std::strchr(kConversionLetters, c); }

double pow10i(int e) { return std::pow(10.0, double(e)); }

}  // namespace

char *format_number12_tol(double tolerance, double x, char *buffer) {
    if (std::fabs(x) < tolerance) x = 0.0;
    bool fixed = true;
    int e = 0;
    if (x != 0.0 && std::isfinite(x)) {
        double a = std::fabs(x);
        int n = int(std::log10(a));  // truncated towards zero
        if (n >= 10) {
            fixed = false;
            e = a / pow10i(n) >= kExponentRoundUp ? n + 1 : n;
        } else if (n <= -3) {
            fixed = false;
            e = a / pow10i(n - 1) >= kExponentRoundUp ? n : n - 1;
        }
    }
    if (fixed) {
        char wide[400];
        int len = zq_utils4c_snprintf(wide, sizeof wide, "% #12.6f", x);
        if (len > kFixedWidth) {
            const char *dot = std::strchr(wide, '.');
            int k = dot ? int(dot - wide) : len;
            int decimals = kFixedWidth - 1 - k;
            if (decimals < 0) decimals = 0;
            len = zq_utils4c_snprintf(wide, sizeof wide, "% #12.*f", decimals, x);
        }
        size_t n = std::strlen(wide);
        if (n > 18) n = 18;  // the fixed form takes at most 18 characters
        std::memcpy(buffer, wide, n);
        buffer[n] = 0;
    } else {
        zq_utils4c_snprintf(buffer, 19, "% .5fE%+0.2d", x / pow10i(e), e);
    }
    if (buffer[3] == ' ' && buffer[4] == '0') {
        buffer[4] = ' ';
    } else if (buffer[3] == '-' && buffer[4] == '0') {
        buffer[3] = ' ';
        buffer[4] = '-';
    }
    return buffer;
}

char *format_number12(QLVOprob prob, double value, char *buffer) {
    return format_number12_tol(prob ? probio_message_tolerance(prob) : 0.0, value, buffer);
}

uint64_t SimpleStream_printf(SimpleStream *stream, const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    uint64_t n = SimpleStream_vprintf(stream, format, ap);
    va_end(ap);
    return n;
}

uint64_t SimpleStream_vprintf(SimpleStream *stream, const char *format, va_list apIn) {
    uint64_t total = 0;
    if (!format) return 0;
    va_list ap;
    va_copy(ap, apIn);
    const char *p = format;
    auto emit = [&](const char *text, uint64_t n) -> bool {
        if (n == 0) return true;
        uint64_t w = stream->ops->write(stream, text, n);
        total += w;
        return w != 0;
    };
    while (*p) {
        const char *q = p;
        while (*q && *q != '%') ++q;
        if (q > p && !emit(p, uint64_t(q - p))) break;
        if (!*q) break;
        const char *r = q + 1;
        bool i64 = r[0] == 'I' && r[1] == '6' && r[2] == '4';
        if (i64) r += 3;
        if (!*r) break;
        if (!isSpecChar(*r)) {
            if (!emit(r, 1)) break;
            p = r + 1;
            continue;
        }
        const char *conv = r;
        while (*conv && !isConversion(*conv)) ++conv;
        if (!*conv) {
            emit(q, std::strlen(q));
            break;
        }
        p = conv + 1;
        // Parse the directive from the character after '%'.
        const char *t = q + 1;
        char flags[8];
        int nf = 0;
        while (t < conv && std::strchr(kFlagChars, *t)) {
            if (nf < 7) flags[nf++] = *t;
            ++t;
        }
        flags[nf] = 0;
        bool widthStar = false, precStar = false, hasPrec = false;
        long width = -1, prec = -1;
        if (t < conv && *t == '*') {
            widthStar = true;
            ++t;
        } else if (t < conv && *t >= '0' && *t <= '9') {
            width = 0;
            while (t < conv && *t >= '0' && *t <= '9') width = width * 10 + (*t++ - '0');
            if (width > 100000) width = 100000;
        }
        if (t < conv && *t == '.') {
            hasPrec = true;
            ++t;
            if (t < conv && *t == '*') {
                precStar = true;
                ++t;
            } else {
                prec = 0;
                while (t < conv && *t >= '0' && *t <= '9') prec = prec * 10 + (*t++ - '0');
                if (prec > 100000) prec = 100000;
            }
        }
        char modifier[kMaxModifier + 1];
        int nm = 0;
        while (t < conv && nm < kMaxModifier) modifier[nm++] = *t++;
        modifier[nm] = 0;
        bool wide64 = (modifier[0] == 'l' && modifier[1] == 'l') || i64;
        char c = *conv;
        if (c == 's' || c == 'S') {
            if (widthStar) width = va_arg(ap, int);
            if (precStar) prec = va_arg(ap, int);
        } else {
            if (widthStar) width = -1;  // '*' is honoured for s and S only
            if (precStar) hasPrec = false;
        }
        if (width < -100000) width = -100000;
        // The clean directive handed to the engine.
        char spec[64];
        int ns = 0;
        spec[ns++] = '%';
        for (int i = 0; flags[i]; ++i) spec[ns++] = flags[i];
        if (width < 0 && width != -1) {
            spec[ns++] = '-';
            width = -width;
        }
        if (width >= 0) ns += zq_utils4c_snprintf(spec + ns, 12, "%ld", width);
        if (hasPrec && prec >= 0) ns += zq_utils4c_snprintf(spec + ns, 13, ".%ld", prec);
        spec[ns] = 0;
        auto finish = [&](const char *letters) {
            std::strcpy(spec + ns, letters);
        };
        Scratch s;
        int len = -1;
        switch (c) {
            case 'z': {
                const char *text = va_arg(ap, const char *);
                int n = va_arg(ap, int);
                if (n > 0 && text && !emit(text, uint64_t(n))) goto stop;
                continue;
            }
            case 'n':
                (void)va_arg(ap, void *);  // accepted; nothing is stored through it
                continue;
            case 's': {
                const char *text = va_arg(ap, const char *);
                finish("s");
                len = formatInto(s, spec, text ? text : "(null)");
                break;
            }
            case 'S': {
                const wchar_t *wtext = va_arg(ap, const wchar_t *);
                finish("s");
                if (!wtext) {
                    len = formatInto(s, spec, "(null)");
                    break;
                }
                size_t wl = std::wcslen(wtext);
                char *bytes = static_cast<char *>(std::malloc(wl * MB_LEN_MAX + 1));
                if (!bytes) goto stop;
                std::mbstate_t st{};
                size_t nb = 0;
                for (size_t i = 0; i < wl; ++i) {
                    size_t k = std::wcrtomb(bytes + nb, wtext[i], &st);
                    if (k == size_t(-1)) {
                        bytes[nb] = '?';
                        k = 1;
                        st = std::mbstate_t{};
                    }
                    nb += k;
                }
                bytes[nb] = 0;
                len = formatInto(s, spec, bytes);
                std::free(bytes);
                break;
            }
            case 'c':
            case 'C': {
                int v = wide64 ? int(va_arg(ap, long long)) : va_arg(ap, int);
                finish("c");
                len = formatInto(s, spec, v);
                break;
            }
            case 'd':
            case 'i':
            case 'o':
            case 'u':
            case 'x':
            case 'X': {
                char letters[8];
                if (wide64) {
                    long long v = va_arg(ap, long long);
                    std::strcpy(letters, size64());
                    std::strncat(letters, &c, 1);
                    finish(letters);
                    len = formatInto(s, spec, v);
                } else {
                    int v = va_arg(ap, int);
                    letters[0] = 0;
                    if (modifier[0] == 'h') std::strcpy(letters, modifier[1] == 'h' ? "hh" : "h");
                    std::strncat(letters, &c, 1);
                    finish(letters);
                    len = formatInto(s, spec, v);
                }
                break;
            }
            case 'e':
            case 'E':
            case 'f': {
                double v = va_arg(ap, double);
                char letters[2] = {c, 0};
                finish(letters);
                len = formatInto(s, spec, v);
                break;
            }
            case 'g':
            case 'G': {
                double v = va_arg(ap, double);
                if (stream->context) {
                    char num[24];
                    format_number12(stream->context, v, num);
                    if (!emit(num, std::strlen(num))) goto stop;
                    continue;
                }
                char letters[2] = {c, 0};
                finish(letters);
                len = formatInto(s, spec, v);
                break;
            }
            case 'p': {
                void *v = va_arg(ap, void *);
                finish("p");
                len = formatInto(s, spec, v);
                if (len >= 0 && !v && !(s.data()[0] >= '0' && s.data()[0] <= '9')) {
                    if (!emit("00000000", 8)) goto stop;
                    continue;
                }
                break;
            }
            default:
                break;
        }
        if (len < 0) break;  // no scratch room: stop with the total so far
        if (len > 0 && !emit(s.data(), uint64_t(len))) break;
    }
stop:
    va_end(ap);
    return total;
}

// ======================================================================= input kinds

namespace {

struct FileInput {
    SimpleInputStream base;
    int fd;
};
struct MemoryInput {
    SimpleInputStream base;
    const uint8_t *data;
    uint64_t size;
    uint64_t position;
};
struct BufferedInput {
    SimpleInputStream base;
    SimpleInputStream *inner;
    uint8_t *buffer;
    uint64_t capacity;
    uint64_t count;
    uint64_t position;
};
struct CounterInput {
    SimpleInputStream base;
    SimpleInputStream *inner;
    int32_t *counter;
};

template <typename T>
T *asInput(SimpleInputStream *s) {
    return reinterpret_cast<T *>(s);
}

template <typename T>
T *newInput(const SimpleInputStreamOps *ops, const char *kind) {
    T *s = static_cast<T *>(std::calloc(1, sizeof(T)));
    if (!s) return nullptr;
    s->base.ops = ops;
    s->base.kindName = kind;
    return s;
}

void copyFlags(SimpleInputStream *to, const SimpleInputStream *from) {
    to->error = from->error;
    to->endOfInput = from->endOfInput;
}

void warnHere(const char *text, long long value, bool withValue) {
    runtime_assert_set_location("simplestream", __LINE__);
    if (withValue)
        runtime_assert_warning(nullptr, "%s%I64d - out of memory?", text, value);
    else
        runtime_assert_warning(nullptr, "%s", text);
}

// "file"
int fileRead(SimpleInputStream *s, void *buffer, uint64_t n, uint64_t *got) {
    ssize_t r;
    do r = ::read(asInput<FileInput>(s)->fd, buffer, size_t(n));
    while (r < 0 && errno == EINTR);
    if (r < 0) {
        s->error = 1;
        *got = 0;
        return 1;
    }
    *got = uint64_t(r);
    if (r == 0 && n > 0) s->endOfInput = 1;
    return 0;
}
int fileInputClose(SimpleInputStream *s) {
    ::close(asInput<FileInput>(s)->fd);
    std::free(s);
    return 1;
}
const SimpleInputStreamOps kFileInputOps = {fileRead, nullptr, fileInputClose};

// "Memoryinput"
int memoryRead(SimpleInputStream *s, void *buffer, uint64_t n, uint64_t *got) {
    MemoryInput *m = asInput<MemoryInput>(s);
    uint64_t k = m->size - m->position;
    if (n < k) k = n;
    if (k) std::memcpy(buffer, m->data + m->position, size_t(k));
    m->position += k;
    *got = k;
    return 0;
}
int memoryReadLine(SimpleInputStream *s, char *buffer, uint64_t size) {
    MemoryInput *m = asInput<MemoryInput>(s);
    if (s->error || s->endOfInput || size == 0) return 1;
    uint64_t n = 0;
    bool lf = false;
    while (n + 1 < size && m->position < m->size) {
        char c = char(m->data[m->position++]);
        buffer[n++] = c;
        if (c == '\n') {
            lf = true;
            break;
        }
    }
    buffer[n] = 0;
    if (lf || n + 1 == size) return 0;
    return n == 0 ? 1 : 0;
}
int memoryClose(SimpleInputStream *s) {
    std::free(s);
    return 1;
}
const SimpleInputStreamOps kMemoryOps = {memoryRead, memoryReadLine, memoryClose};

// "bufferedinput"
bool bufferedRefill(BufferedInput *b) {
    uint64_t got = 0;
    b->inner->ops->read(b->inner, b->buffer, b->capacity, &got);
    b->count = got;
    b->position = 0;
    if (got == 0) {
        copyFlags(&b->base, b->inner);
        return false;
    }
    return true;
}
int bufferedRead(SimpleInputStream *s, void *buffer, uint64_t n, uint64_t *got) {
    BufferedInput *b = asInput<BufferedInput>(s);
    *got = 0;
    if (b->position >= b->count && !bufferedRefill(b)) return b->inner->error;
    uint64_t k = b->count - b->position;
    if (n < k) k = n;
    if (k) std::memcpy(buffer, b->buffer + b->position, size_t(k));
    b->position += k;
    *got = k;
    return 0;
}
int bufferedReadLine(SimpleInputStream *s, char *buffer, uint64_t size) {
    BufferedInput *b = asInput<BufferedInput>(s);
    if (s->error || s->endOfInput || size == 0) return 1;
    uint64_t n = 0;
    while (n + 1 < size) {
        if (b->position >= b->count && !bufferedRefill(b)) {
            buffer[n] = 0;
            return n == 0 ? 1 : 0;
        }
        char c = char(b->buffer[b->position++]);
        buffer[n++] = c;
        if (c == '\n') break;
    }
    buffer[n] = 0;
    return 0;
}
int bufferedClose(SimpleInputStream *s) {
    BufferedInput *b = asInput<BufferedInput>(s);
    b->inner->ops->close(b->inner);
    std::free(b->buffer);
    std::free(b);
    return 1;
}
const SimpleInputStreamOps kBufferedOps = {bufferedRead, bufferedReadLine, bufferedClose};

// "LineCounterInput"
int counterRead(SimpleInputStream *s, void *buffer, uint64_t n, uint64_t *got) {
    CounterInput *c = asInput<CounterInput>(s);
    int r = c->inner->ops->read(c->inner, buffer, n, got);
    if (r == 0) {
        auto *p = static_cast<const char *>(buffer);
        for (uint64_t i = 0; i < *got; ++i) *c->counter += p[i] == '\n';
    }
    copyFlags(s, c->inner);
    return r;
}
int counterReadLine(SimpleInputStream *s, char *buffer, uint64_t size) {
    CounterInput *c = asInput<CounterInput>(s);
    int r = SimpleInputStream_ReadLine(c->inner, buffer, size);
    if (r == 0)
        for (const char *p = buffer; *p; ++p) *c->counter += *p == '\n';
    copyFlags(s, c->inner);
    return r;
}
int counterInputClose(SimpleInputStream *s) {
    CounterInput *c = asInput<CounterInput>(s);
    c->inner->ops->close(c->inner);
    std::free(c);
    return 1;
}
const SimpleInputStreamOps kCounterInputOps = {counterRead, counterReadLine, counterInputClose};

}  // namespace

SimpleInputStream *SimpleInputStream_File_Create(const char *path) {
    if (!path) return nullptr;
    int fd = ::open(path, O_RDONLY);
    if (fd < 0) return nullptr;
    FileInput *s = newInput<FileInput>(&kFileInputOps, "file");
    if (!s) {
        ::close(fd);
        return nullptr;
    }
    s->fd = fd;
    return &s->base;
}

SimpleInputStream *SimpleInputStream_Memory_Create(const void *data, uint64_t size) {
    MemoryInput *s = newInput<MemoryInput>(&kMemoryOps, "Memoryinput");
    if (!s) return nullptr;
    s->data = static_cast<const uint8_t *>(data);
    s->size = data ? size : 0;
    s->base.endOfInput = s->size == 0;
    return &s->base;
}

SimpleInputStream *SimpleInputStream_Buffered_Create(SimpleInputStream *inner, uint64_t bufferSize) {
    if (!inner) return nullptr;
    BufferedInput *s = newInput<BufferedInput>(&kBufferedOps, "bufferedinput");
    if (!s) {
        inner->ops->close(inner);
        return nullptr;
    }
    copyFlags(&s->base, inner);
    s->inner = inner;
    s->buffer = bufferSize ? static_cast<uint8_t *>(std::malloc(size_t(bufferSize))) : nullptr;
    if (!s->buffer) {
        runtime_assert_set_location("simplestream", __LINE__);
        runtime_assert_warning(nullptr, "Could not create input buffer of size %d - out of memory?", int(bufferSize));
        std::free(s);
        inner->ops->close(inner);
        return nullptr;
    }
    s->capacity = bufferSize;
    return &s->base;
}

SimpleInputStream *SimpleInputStream_LineCounter_Create(SimpleInputStream *inner, int32_t *counter) {
    if (!inner || !counter) return nullptr;
    CounterInput *s = newInput<CounterInput>(&kCounterInputOps, "LineCounterInput");
    if (!s) return nullptr;
    *counter = 0;
    s->inner = inner;
    s->counter = counter;
    copyFlags(&s->base, inner);
    return &s->base;
}

int SimpleInputStream_Buffered_PushBack(SimpleInputStream *stream, const void *data, uint64_t n) {
    BufferedInput *b = asInput<BufferedInput>(stream);
    if (n == 0) return 0;
    if (n <= b->position) {
        b->position -= n;
        std::memcpy(b->buffer + b->position, data, size_t(n));
        return 0;
    }
    uint64_t unread = b->count - b->position;
    if (b->capacity < n + unread) {
        uint8_t *grown = static_cast<uint8_t *>(std::realloc(b->buffer, size_t(n + unread)));
        if (!grown) {
            warnHere("Memory allocation failed in SimpleInputStream_Buffered_PushBack", 0, false);
            return 1;
        }
        b->buffer = grown;
        b->capacity = n + unread;
    }
    std::memmove(b->buffer + n, b->buffer + b->position, size_t(unread));
    std::memcpy(b->buffer, data, size_t(n));
    b->count = n + unread;
    b->position = 0;
    return 0;
}

int SimpleInputStream_ReadLine(SimpleInputStream *stream, char *buffer, uint64_t size) {
    if (stream->ops->readLine) return stream->ops->readLine(stream, buffer, size);
    if (stream->error || stream->endOfInput || size == 0) return 1;
    uint64_t n = 0;
    while (n + 1 < size) {
        uint64_t got = 0;
        int r = stream->ops->read(stream, buffer + n, 1, &got);
        if (r != 0 || got == 0) {
            if (r != 0)
                stream->error = 1;
            else
                stream->endOfInput = 1;
            buffer[n] = 0;
            return n == 0 ? 1 : 0;
        }
        if (buffer[n++] == '\n') break;
    }
    buffer[n] = 0;
    return 0;
}

int SimpleInputStream_ReadLineAlloc(SimpleInputStream *stream, char **buffer, uint64_t *size) {
    if (!*buffer || *size == 0) {
        std::free(*buffer);
        *buffer = static_cast<char *>(std::malloc(kLineGrowth));
        if (!*buffer) {
            *size = 0;
            warnHere("Memory allocation failed", 0, false);
            return 1;
        }
        *size = kLineGrowth;
    }
    uint64_t length = 0;
    (*buffer)[0] = 0;
    for (;;) {
        if (SimpleInputStream_ReadLine(stream, *buffer + length, *size - length) != 0) return length == 0 ? 1 : 0;
        length += std::strlen(*buffer + length);
        if (length > 0 && (*buffer)[length - 1] == '\n') return 0;
        if (length + 1 >= *size) {
            char *grown = static_cast<char *>(std::realloc(*buffer, size_t(*size + kLineGrowth)));
            if (!grown) {
                warnHere("Memory allocation failed", 0, false);
                return 1;
            }
            *buffer = grown;
            *size += kLineGrowth;
        }
    }
}

int SimpleInputStream_ReadLineString(SimpleInputStream *stream, zq_String *line) {
    zq_String_Clear(line);
    for (;;) {
        if (zq_String_ReserveExtra(line, kLineGrowth)) return 1;
        uint64_t room = line->capacity - line->length;
        if (SimpleInputStream_ReadLine(stream, line->text + line->length, room - 1) != 0) {
            line->text[line->length] = 0;
            return line->length == 0 ? 1 : 0;
        }
        line->length += std::strlen(line->text + line->length);
        if (line->length > 0 && line->text[line->length - 1] == '\n') return 0;
    }
}

// ======================================================================= self-tests

namespace {

#define SS_CHECK(cond)                                                   \
    do {                                                                 \
        if (!(cond)) {                                                   \
            runtime_assert_set_location("simplestream", __LINE__);       \
            runtime_assert_error(nullptr, "Assertion failed");           \
        }                                                                \
    } while (0)
#define SS_STREQ(a, b) runtime_assert_strings_equal(nullptr, (a), (b), "simplestream", __LINE__)

const char kOutScratch[] = "SimpleStream_Test_scratch.txt";
const char kInScratch[] = "SimpleInputStream_Test_scratch.txt";
const char kSentence[] = "How many flowers can you see?";
const char kBlock[] = "line one\nline two\n\nline four\nline five";
constexpr int kCopies = 10;        // copies of the block in the input scratch file
constexpr uint64_t kInputBytes = 389;  // ten blocks joined by LF
constexpr int32_t kInputLines = 49;    // LF bytes in the input scratch file

void checkFileHolds(const char *expected) {
    FILE *f = std::fopen(kOutScratch, "rb");
    SS_CHECK(f != nullptr);
    char line[256];
    SS_CHECK(std::fgets(line, sizeof line, f) != nullptr);
    SS_STREQ(line, expected);
    SS_CHECK(std::fgets(line, sizeof line, f) == nullptr);
    std::fclose(f);
}

void writeSentence(int append) {
    SimpleStream *s = SimpleStream_File_Create(kOutScratch, append);
    SS_CHECK(s != nullptr);
    SS_CHECK(s->ops->write(s, kSentence, 29) == 29);
    SS_CHECK(s->ops->flush(s) == 0);
    SS_CHECK(s->error == 0);
    SS_CHECK(s->ops->close(s) == 0);
}

SimpleInputStream *openKind(int kind, int32_t *counter) {
    SimpleInputStream *f = SimpleInputStream_File_Create(kInScratch);
    SS_CHECK(f != nullptr);
    if (kind == 1) return SimpleInputStream_Buffered_Create(f, 16);
    if (kind == 2) return SimpleInputStream_LineCounter_Create(f, counter);
    return f;
}

}  // namespace

void SimpleStream_Test(void) {
    std::printf("\nTesting SimpleStream_String\n");
    SimpleStream *s = SimpleStream_String_Create();
    SS_CHECK(s != nullptr);
    SS_CHECK(s->ops->write(s, "a\nb\ncdefg", 9) == 9);
    SS_STREQ(SimpleStream_String_GetText(s), "a\nb\ncdefg");
    SS_CHECK(s->error == 0);
    SS_CHECK(s->ops->close(s) == 0);

    std::printf("\nTesting SimpleStream_printf\n");
    s = SimpleStream_String_Create();
    SS_CHECK(s != nullptr);
    SimpleStream_printf(s, "Hello %s you are %d years old", "Pat", 31);
    SS_STREQ(SimpleStream_String_GetText(s), "Hello Pat you are 31 years old");
    SS_CHECK(s->error == 0);
    SS_CHECK(s->ops->close(s) == 0);
    s = SimpleStream_String_Create();
    SS_CHECK(s != nullptr);
    SimpleStream_printf(s, "%.06f", 0.5);
    SS_STREQ(SimpleStream_String_GetText(s), "0.500000");
    SS_CHECK(s->error == 0);
    SS_CHECK(s->ops->close(s) == 0);

    std::printf("\nTesting SimpleStream_ByteCounter\n");
    uint64_t count = 0;
    SimpleStream *inner = SimpleStream_String_Create();
    SS_CHECK(inner != nullptr);
    s = SimpleStream_ByteCounter_Create(inner, &count);
    SS_CHECK(s != nullptr);
    s->ops->write(s, "Hello World!", 12);
    SS_STREQ(SimpleStream_String_GetText(inner), "Hello World!");
    SS_CHECK(count == 12);
    SS_CHECK(s->ops->close(s) == 0);

    std::printf("\nTesting SimpleStream_File\n");
    std::printf("Using file %s\n", kOutScratch);
    writeSentence(0);
    checkFileHolds(kSentence);

    std::printf("\nTesting SimpleStream_File (appending to existing file)\n");
    writeSentence(1);
    char twice[64];
    std::strcpy(twice, kSentence);
    std::strcat(twice, kSentence);
    checkFileHolds(twice);
}

void SimpleInputStream_Test(void) {
    FILE *f = std::fopen(kInScratch, "wb");
    SS_CHECK(f != nullptr);
    for (int i = 0; i < kCopies; ++i) {
        if (i) std::fputc('\n', f);
        std::fputs(kBlock, f);
    }
    SS_CHECK(std::fclose(f) == 0);

    const char *headings[3] = {"\nTesting SimpleInputStream_File\n", "\nTesting SimpleInputStream_Buffered\n",
                               "\nTesting SimpleInputStream_LineCounter\n"};
    for (int kind = 0; kind < 3; ++kind) {
        for (int run = 0; run < 2; ++run) {
            std::printf("%s", headings[kind]);
            int32_t counter = 0;
            SimpleInputStream *s = openKind(kind, &counter);
            SS_CHECK(s != nullptr);
            if (run == 0) {
                std::printf("Testing simple reads...\n");
                char buf[129];
                uint64_t got = 0;
                SS_CHECK(s->ops->read(s, buf, 4, &got) == 0);
                SS_CHECK(s->error == 0 && s->endOfInput == 0);
                SS_CHECK(got == 4 && std::memcmp(buf, "line", 4) == 0);
                uint64_t total = got;
                for (;;) {
                    SS_CHECK(s->ops->read(s, buf, 128, &got) == 0);
                    if (got == 0) break;
                    SS_CHECK(s->endOfInput == 0);
                    total += got;
                    SS_CHECK(total <= kInputBytes);
                }
                SS_CHECK(s->endOfInput == 1);
                SS_CHECK(total == kInputBytes);
            } else {
                std::printf("Testing readLine...\n");
                char line[128];
                char *grown = nullptr;
                uint64_t grownSize = 0;
                for (int i = 0; i < kCopies; ++i) {
                    SS_CHECK(SimpleInputStream_ReadLine(s, line, sizeof line) == 0);
                    SS_STREQ(line, "line one\n");
                    SS_CHECK(SimpleInputStream_ReadLine(s, line, sizeof line) == 0);
                    SS_STREQ(line, "line two\n");
                    SS_CHECK(SimpleInputStream_ReadLine(s, line, sizeof line) == 0);
                    SS_STREQ(line, "\n");
                    SS_CHECK(SimpleInputStream_ReadLineAlloc(s, &grown, &grownSize) == 0);
                    SS_STREQ(grown, "line four\n");
                    SS_CHECK(grownSize >= 11);
                    SS_CHECK(SimpleInputStream_ReadLine(s, line, sizeof line) == 0);
                    SS_STREQ(line, i + 1 < kCopies ? "line five\n" : "line five");
                }
                std::free(grown);
                SS_CHECK(SimpleInputStream_ReadLine(s, line, sizeof line) == 1);
                SS_CHECK(s->endOfInput == 1 && s->error == 0);
            }
            if (kind == 2) SS_CHECK(counter == kInputLines);
            s->ops->close(s);
        }
    }

    std::printf("\nTesting SimpleInputStream_Memory\n");
    SimpleInputStream *m = SimpleInputStream_Memory_Create(kBlock, std::strlen(kBlock));
    SS_CHECK(m != nullptr);
    char line[129];
    SS_CHECK(SimpleInputStream_ReadLine(m, line, 128) == 0);
    SS_STREQ(line, "line one\n");
    uint64_t got = 0;
    SS_CHECK(m->ops->read(m, line, 128, &got) == 0 && got == 29);
    SS_CHECK(m->ops->read(m, line, 128, &got) == 0 && got == 0);
    m->ops->close(m);
    std::printf("\nSimpleInputStream tests completed successfully\n");
}

// utils4c: see utils4c.h. Failure reporting writes with the C library's
// stdio directly (the reporter trusts nothing of the library's own state);
// every other line goes through the library's format engine.
#include "util/utils4c.h"

#include <array>
#include <atomic>
#include <cctype>
#include <climits>
#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <execinfo.h>

#include "port/files.h"
#include "port/sysinfo.h"
#include "port/thread_id.h"
#include "port/time.h"
#include "util/format.h"

namespace {

// ---- constants ---------------------------------------------------------------
constexpr int kLocatedLineSize = 512;        // bound of one Warning/Error line
constexpr int kMessageLineSize = 1024;       // bound of one QLVO_msghandler line
constexpr int kPointerFieldSize = 64;        // bound of the pointer prefix of QLVO_messagecb_ptr
constexpr int kMaxStackFrames = 32;          // frames printed by the call-stack dump
constexpr int kErrorTextSize = 512;          // work buffer of one system error text
constexpr size_t kProgramPathStart = 64;     // first buffer size for the executable's path
constexpr int kLineBufferStart = 64;         // first buffer size of zq_utils4c_ReadLineGrow
constexpr uint32_t kCrcPolynomial = 0x04C11DB7u;  // cksum polynomial, MSB first
constexpr unsigned char kZeroSubstitute = 0xFF;   // byte hashed in place of a zero element
constexpr uint32_t kHundredthsPerHigh = 42950;    // 2^32 100-ns units in hundredths (rounded)
constexpr uint32_t kUnitsPerHundredth = 100000;   // 100-ns units in a hundredth of a second
constexpr uint64_t kHundredthsPerSecond = 100;
constexpr int64_t kNsPerHundredth = 10000000;  // nanoseconds in a hundredth of a second
constexpr const char *kUnitName = "utils4c";      // source name of this unit's own reports
constexpr const char *kSearchPathSeparator = ";";

// ---- heap probes -------------------------------------------------------------
int default_heap_check() { return ZQ_HEAP_OK; }
int default_heap_walk(zq_HeapEntry *) { return ZQ_HEAP_END; }
std::atomic<zq_HeapCheckProbe> g_heap_check{default_heap_check};
std::atomic<zq_HeapWalkProbe> g_heap_walk{default_heap_walk};
std::atomic<uint32_t> g_message_count{0};
// Set while this thread reports a bad heap: a heap that is still bad on the
// next pass ends the process instead of reporting again without end.
thread_local bool t_heap_error_under_way = false;

[[noreturn]] void report_heap_error(int line) {
    if (t_heap_error_under_way) std::abort();
    t_heap_error_under_way = true;
    zq_utils4c_SignalFailure("Heap error", 1, kUnitName, line);
}

// Name of a failing heap-check result; null for the sound ones.
const char *heap_failure_name(int result) {
    switch (result) {
    case ZQ_HEAP_OK:
    case ZQ_HEAP_EMPTY:
    case ZQ_HEAP_END:
        return nullptr;
    case ZQ_HEAP_BADPTR:
        return "HEAPBADPTR";
    case ZQ_HEAP_BADNODE:
        return "HEAPBADNODE";
    case ZQ_HEAP_BADBEGIN:
        return "HEAPBADBEGIN";
    default:
        return "Unknown";
    }
}

void debugger_break() { std::raise(SIGTRAP); }

const char *or_null(const char *s) { return s ? s : "(null)"; }

// Stand-in for the diagnostics' call-stack dump until that module lands:
// at most kMaxStackFrames frames of the calling thread, symbol names where the
// dynamic linker knows them.
void callstack_dump_standin(FILE *stream, int /*flag*/) {
    FILE *out = stream ? stream : stdout;
    void *frames[kMaxStackFrames];
    int n = backtrace(frames, kMaxStackFrames);
    uint64_t tid = 0;
    zq_SyncPort_Thread_CurrentId(&tid, nullptr);
    for (int i = 0; i < n; ++i) {
        Dl_info info;
        const char *sym = "?";
        const char *obj = "?";
        if (dladdr(frames[i], &info)) {
            if (info.dli_sname) sym = info.dli_sname;
            if (info.dli_fname) obj = qlvo::port::base_name(info.dli_fname);
        }
        std::fprintf(out, "%4u 0x%016llx 0x%016llx %6i %s (%s)\n", static_cast<unsigned>(i),
                     static_cast<unsigned long long>(tid),
                     static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(frames[i])), 0, sym, obj);
    }
    if (n <= 0) std::fputs("Call stack not available\n", out);
    std::fputs("End of stack trace\n", out);
}

// Stand-in for the interface frame's object type name query until it lands:
// any non-null object is reported as a library object.
int getobjecttypename_standin(void *object, const char **name) {
    if (!object) return 1;
    *name = "QLVOobject";
    return 0;
}

int located_line(const char *kind, const char *source, int line, const char *format, va_list ap) {
    char buf[kLocatedLineSize];
    int n = zq_utils4c_snprintf(buf, sizeof buf, "%s: '%s' line %i : ", kind, or_null(source), line);
    if (n < 0) n = 0;
    if (n < kLocatedLineSize - 1 && format) zq_utils4c_vsnprintf(buf + n, sizeof buf - n, format, ap);
    buf[kLocatedLineSize - 1] = '\0';
    std::fputs(buf, stdout);
    return static_cast<int>(std::strlen(buf));
}

// ---- growable text for the search path --------------------------------------
struct GrowText {
    char *text = nullptr;
    size_t length = 0;
    bool append(const char *s, size_t n) {
        char *t = static_cast<char *>(std::realloc(text, length + n + 1));
        if (!t) return false;
        text = t;
        std::memcpy(text + length, s, n);
        length += n;
        text[length] = '\0';
        return true;
    }
    bool piece(const char *s, size_t n) { return n > 0 && append(s, n) && append(kSearchPathSeparator, 1); }
};

// ---- checksum tables ---------------------------------------------------------
// kCrcTables[0] is the byte table of the cksum polynomial; table k advances a
// byte by k further zero bytes, so eight bytes are folded per step.
constexpr int kCrcSlices = 8;  // bytes folded per step of the main loop
using CrcTables = std::array<std::array<uint32_t, 256>, kCrcSlices>;
constexpr CrcTables make_crc_tables() {
    CrcTables t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i << 24;
        for (int k = 0; k < 8; ++k) c = (c & 0x80000000u) ? (c << 1) ^ kCrcPolynomial : (c << 1);
        t[0][i] = c;
    }
    for (int k = 1; k < kCrcSlices; ++k)
        for (uint32_t i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] << 8) ^ t[0][t[k - 1][i] >> 24];
    return t;
}
constexpr CrcTables kCrcTables = make_crc_tables();

inline uint32_t crc_byte(uint32_t crc, unsigned char b) { return (crc << 8) ^ kCrcTables[0][(crc >> 24) ^ b]; }

uint32_t crc_bytes(uint32_t crc, const unsigned char *p, size_t n, uint32_t &sum) {
    const auto &T = kCrcTables;
    uint32_t s = 0;
    while (n >= kCrcSlices) {
        uint32_t x = crc ^ (static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
                            static_cast<uint32_t>(p[2]) << 8 | p[3]);
        crc = T[7][x >> 24] ^ T[6][(x >> 16) & 0xFF] ^ T[5][(x >> 8) & 0xFF] ^ T[4][x & 0xFF] ^ T[3][p[4]] ^
              T[2][p[5]] ^ T[1][p[6]] ^ T[0][p[7]];
        s += static_cast<uint32_t>(p[0]) + p[1] + p[2] + p[3] + p[4] + p[5] + p[6] + p[7];
        p += kCrcSlices;
        n -= kCrcSlices;
    }
    for (size_t i = 0; i < n; ++i) {
        crc = crc_byte(crc, p[i]);
        s += p[i];
    }
    sum += s;
    return crc;
}

uint32_t cpu_hundredths() {
    uint64_t user = 0;
    if (qlvo::port::process_times_100ns(&user, nullptr)) {
        uint32_t high = static_cast<uint32_t>(user >> 32), low = static_cast<uint32_t>(user);
        return high * kHundredthsPerHigh + low / kUnitsPerHundredth;
    }
    return static_cast<uint32_t>(static_cast<uint64_t>(std::clock()) * kHundredthsPerSecond / CLOCKS_PER_SEC);
}

}  // namespace

// ======================= failure reporter and heap checks ====================

void zq_utils4c_SetHeapProbes(zq_HeapCheckProbe check, zq_HeapWalkProbe walk) {
    g_heap_check.store(check ? check : default_heap_check);
    g_heap_walk.store(walk ? walk : default_heap_walk);
}

void zq_utils4c_SignalFailure(const char *text, int code, const char *source, int line) {
    FILE *streams[2] = {stderr, stdout};
    for (FILE *out : streams) {
        uint64_t tid = 0;
        zq_SyncPort_Thread_CurrentId(&tid, nullptr);
        std::fprintf(out, "Failure signaled : Thread %p : %s(%d) : '%s' (iVal =%d)\n%s",
                     reinterpret_cast<void *>(static_cast<uintptr_t>(tid)), or_null(source), line, or_null(text),
                     code, "Checking for heap corruption ... ");
        std::fflush(out);
        const char *bad = heap_failure_name(g_heap_check.load()());
        if (!bad) {
            std::fputs("Heap OK\n", out);
            std::fflush(out);
            callstack_dump_standin(out, 1);
            std::fflush(out);
        } else {
            std::fprintf(stdout, "ERROR:zq_utils4c_HeapCheck:%s\n", bad);
            std::fflush(stdout);
            debugger_break();
            report_heap_error(__LINE__);
        }
    }
    debugger_break();
    std::abort();
}

int zq_utils4c_HeapCheck(int break_flag) {
    const char *bad = heap_failure_name(g_heap_check.load()());
    if (!bad) return 0;
    std::fprintf(stdout, "ERROR:zq_utils4c_HeapCheck:%s\n", bad);
    std::fflush(stdout);
    if (!break_flag) return 1;
    debugger_break();
    report_heap_error(__LINE__);
}

int zq_utils4c_HeapCheckOrBreak() { return zq_utils4c_HeapCheck(1); }

int zq_utils4c_HeapWalk(zq_HeapWalkVisitor visitor, void *context) {
    zq_HeapEntry entry{nullptr, 0, 0};
    uint64_t count = 0;
    zq_HeapWalkProbe step = g_heap_walk.load();
    for (;;) {
        int r = step(&entry);
        int stop;
        if (r == ZQ_HEAP_OK) {
            stop = visitor(&entry, context, ++count, 0, nullptr);
        } else if (r == ZQ_HEAP_BADBEGIN || r == ZQ_HEAP_BADNODE || r == ZQ_HEAP_BADPTR) {
            stop = visitor(&entry, context, ++count, 0, heap_failure_name(r));
        } else {
            return visitor(&entry, context, count, 1, nullptr) != 0 ? 1 : 0;
        }
        if (stop) return 1;
    }
}

int zq_utils4c_Warning(void *, const char *source, int line, const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    int n = located_line("WARNING", source, line, format, ap);
    va_end(ap);
    return n;
}

int zq_utils4c_Error(void *, const char *source, int line, const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    int n = located_line("ERROR", source, line, format, ap);
    va_end(ap);
    return n;
}

void zq_utils4c_PrintStackTrace() { callstack_dump_standin(nullptr, 0); }

int QLVO_msghandler(void *object, void *, void *thread, const char *message, int type, int) {
    const char *name = nullptr;
    int rc = getobjecttypename_standin(object, &name);
    if (rc != 0) zq_utils4c_SignalFailure("QLVOgetobjecttypename (vQLVOObject, &sObjectName)", rc, kUnitName, __LINE__);
    uint32_t count = g_message_count.fetch_add(1) + 1;
    if (type >= 1 && type <= 4) {
        char buf[kMessageLineSize];
        int n = zq_utils4c_snprintf(buf, sizeof buf, "%10u %10s:%0p:%0p:%s\n", count, name, object, thread,
                                    message ? message : "");
        size_t len = std::strlen(buf);
        if (n >= kMessageLineSize || len == static_cast<size_t>(kMessageLineSize) - 1)
            buf[kMessageLineSize - 2] = '\n';  // a cut line still ends its line
        std::fputs(buf, stdout);
    }
    std::fflush(stdout);
    return 0;
}

uint32_t zq_utils4c_MessageCount() { return g_message_count.load(); }

void QLVO_messagecb(QLVOprob, void *, const char *message, int, int type) {
    if (type >= 1 && type <= 4) {
        std::fputs(message ? message : "", stdout);
        std::fputc('\n', stdout);
    } else {
        std::fflush(stdout);
    }
}

void QLVO_messagecb_ptr(QLVOprob prob, void *, const char *message, int, int type) {
    if (type >= 1 && type <= 4) {
        char prefix[kPointerFieldSize];
        zq_utils4c_snprintf(prefix, sizeof prefix, "%#8p ", static_cast<void *>(prob));
        std::fputs(prefix, stdout);
        std::fputs(message ? message : "", stdout);
        std::fputc('\n', stdout);
    } else {
        std::fflush(stdout);
    }
}

// ======================= system texts, paths, whole files ====================

char *zq_utils4c_GetWindowsErrorText(uint32_t code, char *buffer, int size) {
    if (!buffer) return nullptr;
    char text[kErrorTextSize];
    if (code <= static_cast<uint32_t>(INT_MAX) && qlvo::port::system_error_text(static_cast<int>(code), text, sizeof text)) {
        char *cr = std::strchr(text, '\r');
        if (cr) *cr = '\0';
    } else {
        zq_utils4c_snprintf(text, sizeof text, "IDS_UNKNOWN_ERROR:%11d", static_cast<int>(code));
    }
    if (size <= 0) return buffer;
    size_t n = std::strlen(text);
    if (n >= static_cast<size_t>(size)) n = static_cast<size_t>(size) - 1;
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
    return buffer;
}

char *zq_utils4c_GetProgramDirectory() {
    size_t cap = kProgramPathStart;
    char *buf = static_cast<char *>(std::malloc(cap));
    if (!buf) return nullptr;
    for (;;) {
        long n = qlvo::port::executable_path(buf, cap);
        if (n < 0) {
            std::free(buf);
            return nullptr;
        }
        if (static_cast<size_t>(n) < cap) break;
        char *bigger = static_cast<char *>(std::realloc(buf, cap * 2));
        if (!bigger) {
            std::free(buf);
            return nullptr;
        }
        buf = bigger;
        cap *= 2;
    }
    char *cut = nullptr;
    for (char *p = buf; *p; ++p)
        if (*p == '/' || *p == '\\' || *p == ':') cut = p;
    if (!cut)
        buf[0] = '\0';
    else if (*cut == ':')
        cut[1] = '\0';
    else
        *cut = '\0';
    return buf;
}

char *zq_utils4c_GetWindowsSearchPath() {
    GrowText t;
    bool ok = true;
    char *dir = zq_utils4c_GetProgramDirectory();
    ok = dir && t.piece(dir, std::strlen(dir));
    std::free(dir);
    // PATH: absolute directories only, so that nothing resolves against the
    // current directory (an empty or relative entry would).
    const char *path = std::getenv("PATH");
    if (ok) {
        size_t before = t.length;
        for (const char *p = path ? path : ""; ok && *p;) {
            const char *e = std::strchr(p, ':');
            size_t n = e ? static_cast<size_t>(e - p) : std::strlen(p);
            if (n > 0 && p[0] == '/') ok = t.piece(p, n);
            p += n;
            if (*p == ':') ++p;
        }
        ok = ok && t.length > before;
    }
    const char *root = std::getenv("SYSTEMROOT");
    ok = ok && root && t.piece(root, std::strlen(root));
    if (!ok) {
        std::free(t.text);
        return nullptr;
    }
    return t.text;
}

int zq_utils4c_ReadStreamWhole(FILE *stream, char **buffer, int64_t *size) {
    *buffer = nullptr;
    *size = 0;
    if (!stream || fseeko(stream, 0, SEEK_END) != 0) return 1;
    off_t length = ftello(stream);
    if (length < 0) return 1;
    if (length == 0) return 0;
    if (static_cast<uint64_t>(length) >= SIZE_MAX) return 1;
    char *data = static_cast<char *>(std::malloc(static_cast<size_t>(length) + 1));
    if (!data) return 1;
    if (fseeko(stream, 0, SEEK_SET) != 0 ||
        std::fread(data, 1, static_cast<size_t>(length), stream) != static_cast<size_t>(length)) {
        std::free(data);
        return 1;
    }
    data[length] = '\0';
    *buffer = data;
    *size = static_cast<int64_t>(length);
    return 0;
}

int zq_utils4c_CreateFileCopy(const char *name, char **buffer, int64_t *size) {
    FILE *f = name ? std::fopen(name, "rb") : nullptr;
    if (!f) return 1;
    int rc = zq_utils4c_ReadStreamWhole(f, buffer, size);
    std::fclose(f);
    return rc;
}

int zq_utils4c_ReadLineGrow(FILE *stream, char **slot, int *capacity, char terminator) {
    if (!*slot) {
        *slot = static_cast<char *>(std::malloc(kLineBufferStart));
        if (!*slot) return 1;
        *capacity = kLineBufferStart;
    } else if (*capacity <= 0) {
        return 1;
    }
    char *buf = *slot;
    buf[0] = '\0';
    if (std::feof(stream)) return 0;
    size_t held = 0;
    while (std::fgets(buf + held, *capacity - static_cast<int>(held), stream)) {
        held += std::strlen(buf + held);
        if (std::memchr(buf, terminator, held)) break;
        if (held + 1 < static_cast<size_t>(*capacity)) continue;  // room left: read on after the text
        if (*capacity > INT_MAX / 2) return 1;
        char *bigger = static_cast<char *>(std::realloc(buf, static_cast<size_t>(*capacity) * 2));
        if (!bigger) return 1;
        *slot = buf = bigger;
        *capacity *= 2;
    }
    return 0;
}

void zq_utils4c_ReverseBytes(void *data, void *target, size_t size, size_t count) {
    unsigned char *src = static_cast<unsigned char *>(data);
    unsigned char *dst = static_cast<unsigned char *>(target);
    for (size_t i = 0; i < count; ++i, src += size) {
        if (dst) {
            for (size_t k = 0; k < size; ++k) dst[k] = src[size - 1 - k];
            dst += size;
        } else {
            for (size_t a = 0, b = size; a + 1 < b; ++a, --b) {
                unsigned char c = src[a];
                src[a] = src[b - 1];
                src[b - 1] = c;
            }
        }
    }
}

int zq_utils4c_WriteItems(FILE *stream, const void *data, size_t size, size_t count) {
    return std::fwrite(data, size, count, stream) == count ? 0 : 1;
}

int zq_utils4c_ReadItems(FILE *stream, void *buffer, size_t size, size_t count) {
    return std::fread(buffer, size, count, stream) == count ? 0 : 1;
}

// Rules: leading blanks and tabs are skipped; with normalise every separator
// becomes '\' (backslash flag) or '/', and a separator that follows another
// is dropped (a doubled '\' at the very start sets the double-separator flag);
// trailing blanks, tabs, CR and LF are cut; the last separator splits the
// directory from the base name (an empty base name becomes null), the last
// '.' of the base name starts the extension; the drive flag tells a letter, a
// ':' and more text.
char *zq_utils4c_SplitPath(char *path, char **directory, char **base, char **extension, int normalise,
                           int backslash, int *double_separator, int *drive) {
    auto set = [](char **out, char *v) {
        if (out) *out = v;
    };
    auto flag = [](int *out, int v) {
        if (out) *out = v;
    };
    char *p = path;
    while (*p == ' ' || *p == '\t') ++p;
    flag(double_separator, 0);
    flag(drive, 0);
    if (*p == '\0') {
        set(directory, nullptr);
        set(base, nullptr);
        set(extension, nullptr);
        return p;
    }
    if (normalise) {
        char sep = backslash ? '\\' : '/';
        char *dst = p;
        bool prev_sep = false;
        for (char *src = p; *src; ++src) {
            bool is_sep = qlvo::port::is_separator(*src);
            if (is_sep && prev_sep) {
                if (src == p + 1 && backslash) flag(double_separator, 1);
                continue;
            }
            prev_sep = is_sep;
            *dst++ = is_sep ? sep : *src;
        }
        *dst = '\0';
    }
    size_t len = std::strlen(p);
    while (len > 0 && (p[len - 1] == ' ' || p[len - 1] == '\t' || p[len - 1] == '\r' || p[len - 1] == '\n'))
        p[--len] = '\0';
    if (len >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]))) {
        for (char *q = p + 2; *q; ++q)
            if (*q != ' ' && *q != '\t') {
                flag(drive, 1);
                break;
            }
    }
    char *sep = const_cast<char *>(qlvo::port::last_separator(p));
    char *b;
    if (sep) {
        *sep = '\0';
        set(directory, p);
        b = sep + 1;
    } else {
        set(directory, nullptr);
        b = p;
    }
    if (*b == '\0') {
        set(base, nullptr);
        set(extension, nullptr);
        return p;
    }
    set(base, b);
    char *dot = std::strrchr(b, '.');
    if (dot) {
        *dot = '\0';
        set(extension, dot + 1);
    } else {
        set(extension, nullptr);
    }
    return p;
}

// ======================= checksum, clock and time stamp ======================

uint32_t zq_utils4c_Crc32(const void *data, size_t count, size_t size, uint32_t *byte_sum, int zero_flag) {
    const unsigned char *p = static_cast<const unsigned char *>(data);
    uint32_t crc = 0, sum = 0;
    size_t total = count * size;
    if (zero_flag && (size == 4 || size == 8)) {
        for (size_t i = 0; i < count; ++i, p += size) {
            bool zero;
            if (size == 4) {
                float f;
                std::memcpy(&f, p, sizeof f);
                zero = f == 0.0f;
            } else {
                double d;
                std::memcpy(&d, p, sizeof d);
                zero = d == 0.0;
            }
            if (zero)
                for (size_t k = 0; k < size; ++k) crc = crc_byte(crc, kZeroSubstitute);
            else
                crc = crc_bytes(crc, p, size, sum);
        }
    } else if (total > 0) {
        crc = crc_bytes(crc, p, total, sum);
    }
    for (uint64_t n = total; n != 0; n >>= 8) crc = crc_byte(crc, static_cast<unsigned char>(n & 0xFF));
    if (byte_sum) *byte_sum = sum;
    return ~crc;
}

void zq_utils4c_GetTime(uint32_t *value, int cpu_flag, int seconds_flag) {
    uint64_t v = cpu_flag ? cpu_hundredths() : static_cast<uint64_t>(qlvo::port::wall_seconds()) * kHundredthsPerSecond;
    if (seconds_flag) v /= kHundredthsPerSecond;
    *value = static_cast<uint32_t>(v);
}

void zq_utils4c_Wait(uint32_t hundredths, int cpu_flag) {
    if (cpu_flag) {
        uint32_t start = cpu_hundredths();
        while (cpu_hundredths() - start < hundredths) {
        }
    } else {
        // Elapsed time on the monotonic clock (sub-second resolution).
        const int64_t until = qlvo::port::monotonic_ns() + static_cast<int64_t>(hundredths) * kNsPerHundredth;
        while (qlvo::port::monotonic_ns() < until) {
        }
    }
}

char *zq_utils4c_TimeStamp(char *buffer) {
    std::tm t;
    if (!qlvo::port::local_date(static_cast<std::time_t>(qlvo::port::wall_seconds()), &t)) {
        buffer[0] = '\0';
        return buffer;
    }
    zq_utils4c_snprintf(buffer, ZQ_TIMESTAMP_SIZE, "%d_%02d_%02d_%02d_%02d_%02d", t.tm_year + 1900, t.tm_mon + 1,
                        t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return buffer;
}

namespace {
void print_rows(double **rows, int nrows, int ncols) {
    for (int r = 0; r < nrows; ++r) {
        for (int c = 0; c < ncols; ++c) std::printf("%4.0f ", rows[r][c]);
        std::printf("\n");
    }
}
}  // namespace

void zq_utils4c_DemoOffsetMatrix(int first_row, int last_row, int first_col, int last_col) {
    int nrows = last_row - first_row + 1, ncols = last_col - first_col + 1;
    if (nrows <= 0 || ncols <= 0) return;
    double **rows = static_cast<double **>(std::malloc(sizeof(double *) * nrows));
    double *data = static_cast<double *>(std::malloc(sizeof(double) * nrows * ncols));
    if (rows && data) {
        for (int r = 0; r < nrows; ++r) rows[r] = data + static_cast<size_t>(r) * ncols;
        for (int i = 0; i < nrows * ncols; ++i) data[i] = i;
        print_rows(rows, nrows, ncols);
    }
    std::free(data);
    std::free(rows);
}

int zq_utils4c_DemoOffsetRows(double **table, int first_row, int last_row, int first_col, int last_col,
                              double *flat, int capacity, int table_index, int table_size) {
    int nrows = last_row - first_row + 1, ncols = last_col - first_col + 1;
    if (nrows <= 0 || ncols <= 0 || !flat || static_cast<long>(nrows) * ncols > capacity) return 1;
    bool own = !(table && table_index >= 0 && table_size - table_index >= nrows);
    double **rows = own ? static_cast<double **>(std::malloc(sizeof(double *) * nrows)) : table + table_index;
    if (!rows) return 1;
    for (int r = 0; r < nrows; ++r) rows[r] = flat + static_cast<size_t>(r) * ncols;
    print_rows(rows, nrows, ncols);
    if (own) std::free(rows);
    return 0;
}

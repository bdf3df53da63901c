// runtime_assert: see runtime_assert.h. The formatted text is bounded by
// kReportBufferSize; the process ends on the first fatal report.
#include "core/runtime_assert.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "msg/messaging.h"

namespace {
constexpr int kReportBufferSize = 4096;   // bound of one report's text
constexpr int kMsgDisplayCString = 845;   // catalogue message "%s"
thread_local const char *tl_file = "";
thread_local int tl_line = 0;
std::atomic<int> g_abort_under_way{0};

const char *base_name(const char *file) {
    if (!file) return "";
    const char *b = file;
    for (const char *p = file; *p; ++p)
        if (*p == '/' || *p == '\\') b = p + 1;
    return b;
}

void build(char *buf, const char *kind, const char *format, va_list ap) {
    int n = std::snprintf(buf, kReportBufferSize, "%s in '%s' line %i: ", kind, tl_file, tl_line);
    if (n < 0) n = 0;
    if (n >= kReportBufferSize) n = kReportBufferSize - 1;
    std::vsnprintf(buf + n, kReportBufferSize - n, format, ap);
}
}  // namespace

void runtime_assert_set_location(const char *file, int line) {
    tl_file = base_name(file);
    tl_line = line;
}

int runtime_assert_warning(void *object, const char *format, ...) {
    char buf[kReportBufferSize];
    va_list ap;
    va_start(ap, format);
    build(buf, "Warning", format, ap);
    va_end(ap);
    if (object)
        zq_Messaging_Raise(object, "", 0, 0, kMsgDisplayCString, buf);
    else
        std::fprintf(stderr, "%s\n", buf);
    return 0;
}

int runtime_assert_error(void *object, const char *format, ...) {
    char buf[kReportBufferSize];
    va_list ap;
    va_start(ap, format);
    build(buf, "Error", format, ap);
    va_end(ap);
    std::fprintf(stderr, "%s\n", buf);
    std::fflush(stderr);
    if (object) zq_Messaging_Raise(object, "", 0, 0, kMsgDisplayCString, buf);
    if (g_abort_under_way.exchange(1) != 0) return 1;
    std::fputs("ABNORMAL PROGRAM ABORTION.\n\n", stderr);
    std::fflush(stderr);
    std::_Exit(1);
}

int runtime_assert_strings_equal(void *object, const char *s1, const char *s2, const char *file, int line) {
    if (s1 && s2 && std::strcmp(s1, s2) == 0) return 1;
    if (!s1 && !s2) return 1;
    runtime_assert_set_location(file, line);
    runtime_assert_error(object, "Failed assert strings equal: str1=\"%s\" str2=\"%s\"", s1 ? s1 : "(null)",
                         s2 ? s2 : "(null)");
    return 0;
}

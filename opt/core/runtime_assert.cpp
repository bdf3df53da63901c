// runtime_assert: see runtime_assert.h. Locations live in two thread-local
// slots that exist between runtime_assert_slots_init (or the first report) and
// runtime_assert_slots_free; each thread sees only what it recorded. Report
// texts are bounded by kReportBufferSize and formatted by the format engine.
#include "core/runtime_assert.h"

#include <atomic>
#include <cfenv>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/ge_manager.h"
#include "core/problem.h"
#include "msg/messaging.h"
#include "msg/wrtty.h"
#include "util/format.h"

const char kApiGuardMessage[] =
    "ERROR - call to QLVO function when global environment not initialised - please call QLVOinit() before "
    "attempt to call Quelvo-Optimizer functions.\n";

namespace {
constexpr int kStructSizeTextSize = 512;  // bound of the structure-size text
constexpr int kWriteTextMax = 143;        // longest piece kern_write_text copies

std::atomic<int> g_slots_exist{0};  // the two slots exist
std::atomic<int> g_abort_switch{1};  // on until the first error report
thread_local const char *tl_file = nullptr;
thread_local long tl_line = 0;

void ensure_slots() {
    int expected = 0;
    g_slots_exist.compare_exchange_strong(expected, 1);
}

const char *base_name(const char *file) {
    if (!file) return nullptr;
    const char *b = file;
    for (const char *p = file; *p; ++p)
        if (*p == '/' || *p == '\\') b = p + 1;
    return b;
}

int build(char *buf, const char *kind, const char *format, va_list ap) {
    ensure_slots();
    int n = zq_utils4c_snprintf(buf, kReportBufferSize, "%s in '%s' line %i: ", kind, tl_file ? tl_file : "(null)",
                                static_cast<int>(tl_line));
    if (n < kReportBufferSize - 1) n += zq_utils4c_vsnprintf(buf + n, kReportBufferSize - n, format, ap);
    return n;
}
}  // namespace

int kern_api_guard(const void *) {
    if (zq_ge()->initCount > 0) return 0;
    std::fputs(kApiGuardMessage, stderr);
    return kApiGuardRefused;
}
int kern_api_guard_init_only(const void *object) { return kern_api_guard(object); }

void runtime_assert_slots_init() { ensure_slots(); }
void runtime_assert_slots_free() { g_slots_exist.store(0); }
int runtime_assert_slots_exist() { return g_slots_exist.load(); }

void runtime_assert_set_location(const char *file, int line) {
    ensure_slots();
    tl_file = base_name(file);
    tl_line = line;
}

void runtime_assert_get_location(const char **file, int *line) {
    *file = tl_file;
    *line = static_cast<int>(tl_line);
}

int runtime_assert_format(char *buffer, const char *kind, const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    int n = build(buffer, kind, format, ap);
    va_end(ap);
    return n;
}

int runtime_assert_warning(void *object, const char *format, ...) {
    char buf[kReportBufferSize];
    va_list ap;
    va_start(ap, format);
    build(buf, "Warning", format, ap);
    va_end(ap);
    if (object)
        zq_Messaging_Raise(object, nullptr, 0, 0, MSG_DISPLAYCSTRING, buf);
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
    if (object) zq_Messaging_Raise(object, nullptr, 0, 0, MSG_DISPLAYCSTRING, buf);
    if (g_abort_switch.exchange(0) == 0) return 1;
    std::fflush(stdout);
    std::fputs("ABNORMAL PROGRAM ABORTION.\n\n", stderr);
    std::fflush(stderr);
    std::_Exit(1);
}

int runtime_assert_strings_equal(void *object, const char *s1, const char *s2, const char *file, int line) {
    if (!s1 && !s2) return 1;
    if (s1 && s2 && std::strcmp(s1, s2) == 0) return 1;
    runtime_assert_set_location(file, line);
    runtime_assert_error(object, "Failed assert strings equal: str1=\"%s\" str2=\"%s\"", s1, s2);
    return 0;
}

void runtime_assert_struct_size_mismatch(const char *type, int expected, int passed) {
    char text[kStructSizeTextSize];
    zq_utils4c_snprintf(text, sizeof text, "Expected '%s' to have size '%d' but was passed structure of size '%d'",
                        type, expected, passed);
    zq_Messaging_RaiseGlobal(nullptr, 0, 0, MSG_GE_GENERICERRORMSG, text);
    runtime_assert_set_location(__FILE__, __LINE__);
    runtime_assert_error(nullptr, "%s", text);
}

int kern_flush_output(qlvo_problem_s *p) {
    wrtty_line(prob_ms(p), "", 0, -1, 1);
    int raised = std::fetestexcept(FE_ALL_EXCEPT);
    std::feclearexcept(FE_ALL_EXCEPT);
    return raised;
}

void kern_write_text(qlvo_problem_s *p, const char *text, const int *length, int consoleGate) {
    char buf[kWriteTextMax + 1];
    int n = *length < 0 ? 0 : (*length > kWriteTextMax ? kWriteTextMax : *length);
    std::memcpy(buf, text, n);
    buf[n] = '\0';
    wrtty_line(prob_ms(p), buf, n, 0, consoleGate);
}

void kern_write_typed_line(qlvo_problem_s *p, const int *type, const char *text) {
    wrtty_line(prob_ms(p), text, static_cast<int>(std::strlen(text)), *type, 1);
}

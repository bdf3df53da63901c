// presolve_util: the memory report and the bounded print helpers of presolve
// and postsolve (see presolve_util.h).
#include "presolve/presolve_util.h"

#include <cstdarg>

#include "core/runtime_assert.h"
#include "msg/messaging.h"
#include "util/format.h"

namespace {
void print_line(QLVOprob p, const char *format, va_list ap) {
    char buffer[kPresolvePrintBuffer];
    zq_utils4c_vsnprintf(buffer, sizeof buffer, format, ap);
    buffer[kPresolvePrintBuffer - 1] = '\0';
    zq_Messaging_Raise(p, kModulePresolve, 0, 0, MSG_DISPLAYCSTRING, buffer);
}
}  // namespace

void presolve_report_memory(QLVOprob p, const char *module, int line) {
    runtime_assert_set_location(module, line);
    runtime_assert_warning(p, "Memory allocation failure.");
    zq_Messaging_Raise(p, module, line, 0, MSG_INSUFFICIENTMEMORY, 0);
}

int presolve_format_line(char *buffer, const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    int n = zq_utils4c_vsnprintf(buffer, kPresolvePrintBuffer, format, ap);
    va_end(ap);
    buffer[kPresolvePrintBuffer - 1] = '\0';
    return n;
}

void presolve_run_print(QLVOprob p, const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    print_line(p, format, ap);
    va_end(ap);
}

void presolve_main_print(QLVOprob p, const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    print_line(p, format, ap);
    va_end(ap);
}

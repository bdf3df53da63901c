// format: placeholder over the C library (see format.h).
#include "util/format.h"

#include <cstdio>
#include <vector>

int zq_utils4c_FormatEngine(zq_FormatSinkFn sink, zq_FormatCursor *cursor, const char *format, zq_FormatDoubleFn,
                            void *, va_list ap) {
    va_list cp;
    va_copy(cp, ap);
    int n = std::vsnprintf(nullptr, 0, format, cp);
    va_end(cp);
    if (n < 0) return -1;
    std::vector<char> tmp(static_cast<size_t>(n) + 1);
    std::vsnprintf(tmp.data(), tmp.size(), format, ap);
    if (!cursor->position) return n;
    for (int i = 0; i < n; ++i) {
        if (cursor->position >= cursor->limit && sink(cursor) != 0) return -1;
        *cursor->position++ = tmp[i];
    }
    return n;
}

int zq_utils4c_StopSink(zq_FormatCursor *) { return -1; }

int zq_utils4c_vsnprintf_ex(char *buffer, size_t size, zq_FormatDoubleFn f, void *c, const char *format, va_list ap) {
    zq_FormatCursor cur{nullptr, size ? buffer : nullptr, size ? buffer + size - 1 : nullptr};
    int n = zq_utils4c_FormatEngine(zq_utils4c_StopSink, &cur, format, f, c, ap);
    if (size) *cur.position = 0;
    return n < 0 ? static_cast<int>(size) - 1 : n;
}

int zq_utils4c_snprintf_ex(char *buffer, size_t size, zq_FormatDoubleFn f, void *c, const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    int n = zq_utils4c_vsnprintf_ex(buffer, size, f, c, format, ap);
    va_end(ap);
    return n;
}

int zq_utils4c_vsnprintf(char *buffer, size_t size, const char *format, va_list ap) {
    return zq_utils4c_vsnprintf_ex(buffer, size, nullptr, nullptr, format, ap);
}

int zq_utils4c_snprintf(char *buffer, size_t size, const char *format, ...) {
    va_list ap;
    va_start(ap, format);
    int n = zq_utils4c_vsnprintf(buffer, size, format, ap);
    va_end(ap);
    return n;
}

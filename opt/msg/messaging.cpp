// messaging: minimal raise path for catalogue messages (see messaging.h).
// Owns a small table of per-id raise counters; no locks beyond atomics.
#include "msg/messaging.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace {
constexpr int kCountedIds = 1024;  // ids below this have a raise counter
std::atomic<long> g_raised[kCountedIds];
}  // namespace

int zq_Messaging_Raise(void *object, const char *source, int line, int unused, int id, ...) {
    (void)object;
    (void)source;
    (void)line;
    (void)unused;
    if (id >= 0 && id < kCountedIds) g_raised[id].fetch_add(1, std::memory_order_relaxed);
    va_list ap;
    va_start(ap, id);
    switch (id) {
        case MSG_INSUFFICIENTMEMORY:
            std::fprintf(stderr, "?20 Error: Out of memory (%d)\n", 0);
            break;
        case MSG_DISPLAYCSTRING: {
            const char *text = va_arg(ap, const char *);
            std::fprintf(stderr, "%s\n", text ? text : "");
            break;
        }
        default:
            std::fprintf(stderr, "message %d\n", id);
            break;
    }
    va_end(ap);
    return 0;
}

long zq_Messaging_RaisedCount(int id) {
    return (id >= 0 && id < kCountedIds) ? g_raised[id].load(std::memory_order_relaxed) : 0;
}

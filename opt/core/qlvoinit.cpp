// qlvoinit: QLVOinit and QLVOfree, reference-counted under one process-wide
// lock. Minimal form: counts references; the global environment it will bring
// up (parameter manager, thread sync, object manager, timer model) is built by
// the library core.
#include <mutex>

#include "qlvo.h"

namespace {
std::mutex g_init_lock;  // guards g_init_count
int g_init_count = 0;    // outstanding QLVOinit references
}  // namespace

extern "C" QLVO_API int QLVOinit(const char *) {
    std::lock_guard<std::mutex> lock(g_init_lock);
    ++g_init_count;
    return 0;
}

extern "C" QLVO_API int QLVOfree(void) {
    std::lock_guard<std::mutex> lock(g_init_lock);
    if (g_init_count > 0) --g_init_count;
    return 0;
}

// port/thread_times: see thread_times.h.
#include "port/thread_times.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qlvo::port {
namespace {
constexpr int kStatBuffer = 1024;       // one stat record; the fields we need come early
constexpr int kUtimeField = 14;         // 1-based field numbers of the stat record
constexpr int kStimeField = 15;
constexpr uint64_t k100nsPerSecond = 10000000ull;
}  // namespace

bool thread_times_100ns_of(int64_t tid, uint64_t *user, uint64_t *kernel) {
    if (user) *user = 0;
    if (kernel) *kernel = 0;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%lld/stat", static_cast<long long>(tid));
    FILE *f = std::fopen(path, "r");
    if (!f) return false;
    char buf[kStatBuffer];
    const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = '\0';
    // The command name (field 2) is in parentheses and may hold blanks: count from its end.
    const char *p = std::strrchr(buf, ')');
    if (!p) return false;
    ++p;
    int field = 2;
    uint64_t ut = 0, st = 0;
    bool haveU = false, haveS = false;
    while (*p && !(haveU && haveS)) {
        while (*p == ' ') ++p;
        if (!*p) break;
        ++field;
        char *end = nullptr;
        if (field == kUtimeField) {
            ut = std::strtoull(p, &end, 10);
            haveU = true;
        } else if (field == kStimeField) {
            st = std::strtoull(p, &end, 10);
            haveS = true;
        }
        while (*p && *p != ' ') ++p;
    }
    if (!haveU || !haveS) return false;
    const long hz = sysconf(_SC_CLK_TCK);
    if (hz <= 0) return false;
    if (user) *user = ut * k100nsPerSecond / static_cast<uint64_t>(hz);
    if (kernel) *kernel = st * k100nsPerSecond / static_cast<uint64_t>(hz);
    return true;
}

}  // namespace qlvo::port

// port/time: see time.h. POSIX clocks; CPU clocks report 0 on failure.
#include "port/time.h"

#include <sys/resource.h>
#include <time.h>

namespace qlvo::port {
namespace {
constexpr int64_t kNsPerSecond = 1000000000;  // nanoseconds in a second
constexpr uint64_t kUnitsPerSecond = 10000000;  // 100-ns units in a second
constexpr uint64_t kUnitsPerMicro = 10;          // 100-ns units in a microsecond

int64_t read_clock(clockid_t id) {
    struct timespec ts;
    if (clock_gettime(id, &ts) != 0) return 0;
    return static_cast<int64_t>(ts.tv_sec) * kNsPerSecond + ts.tv_nsec;
}

uint64_t units(const struct timeval &tv) {
    return static_cast<uint64_t>(tv.tv_sec) * kUnitsPerSecond + static_cast<uint64_t>(tv.tv_usec) * kUnitsPerMicro;
}

bool usage_times(int who, uint64_t *user, uint64_t *kernel) {
    struct rusage ru;
    bool ok = getrusage(who, &ru) == 0;
    if (user) *user = ok ? units(ru.ru_utime) : 0;
    if (kernel) *kernel = ok ? units(ru.ru_stime) : 0;
    return ok;
}
}  // namespace

int64_t monotonic_ns() { return read_clock(CLOCK_MONOTONIC); }
double monotonic_seconds() { return static_cast<double>(monotonic_ns()) / kNsPerSecond; }
int64_t process_cpu_ns() { return read_clock(CLOCK_PROCESS_CPUTIME_ID); }
int64_t thread_cpu_ns() { return read_clock(CLOCK_THREAD_CPUTIME_ID); }
bool process_times_100ns(uint64_t *user, uint64_t *kernel) { return usage_times(RUSAGE_SELF, user, kernel); }
bool thread_times_100ns(uint64_t *user, uint64_t *kernel) { return usage_times(RUSAGE_THREAD, user, kernel); }
int64_t wall_seconds() { return static_cast<int64_t>(::time(nullptr)); }

bool local_date(std::time_t t, std::tm *out) { return localtime_r(&t, out) != nullptr; }

size_t format_local_date(char *buffer, size_t size, const char *format, std::time_t t) {
    if (!buffer || size == 0) return 0;
    std::tm tmv;
    buffer[0] = '\0';
    if (!local_date(t, &tmv)) return 0;
    size_t n = std::strftime(buffer, size, format, &tmv);
    if (n == 0) buffer[0] = '\0';
    return n;
}

}  // namespace qlvo::port

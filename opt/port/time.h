// port/time: clocks and dates of the platform layer, over clock_gettime,
// getrusage, time and strftime.
//
// Entry points: monotonic_ns/monotonic_seconds (elapsed time that never goes
// back), process_cpu_ns and thread_cpu_ns (CPU time of the whole process or
// of the calling thread), process_times_100ns (user and kernel CPU time in the
// 100-nanosecond units that Windows-shaped callers expect), wall_seconds,
// local_date and format_local_date. Callers: the utilities clock and time
// stamp, thread CPU timers, the profiler. Owns nothing; all re-entrant.
#pragma once
#include <cstddef>
#include <cstdint>
#include <ctime>

namespace qlvo::port {

// Nanoseconds of a clock that never goes back (CLOCK_MONOTONIC); the origin is arbitrary.
int64_t monotonic_ns();
// The same clock in seconds.
double monotonic_seconds();
// CPU time consumed by the whole process (all threads), in nanoseconds.
int64_t process_cpu_ns();
// CPU time consumed by the calling thread, in nanoseconds.
int64_t thread_cpu_ns();
// User and kernel CPU time of the process in 100-nanosecond units (getrusage).
// Returns false when the system cannot say; the outputs are then 0. Either may be null.
bool process_times_100ns(uint64_t *user, uint64_t *kernel);
// User and kernel CPU time of the calling thread in 100-nanosecond units.
bool thread_times_100ns(uint64_t *user, uint64_t *kernel);
// Seconds since the epoch (time(NULL)).
int64_t wall_seconds();
// Breaks t down into local time; false on failure.
bool local_date(std::time_t t, std::tm *out);
// strftime of the local time t into buffer (size bytes); returns the length
// written, 0 when it did not fit (buffer then holds the empty text).
size_t format_local_date(char *buffer, size_t size, const char *format, std::time_t t);

}  // namespace qlvo::port

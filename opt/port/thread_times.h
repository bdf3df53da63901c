// port/thread_times: CPU times of any thread of this process, by its system
// id, read from /proc/self/task/<tid>/stat. The calling thread's own times come
// from port/time (getrusage); this serves the worker statistics that read the
// times of other threads. Callers: the deterministic timer's thread timer and the
// parallel manager's worker statistics. Owns nothing; re-entrant.
#pragma once
#include <cstdint>

namespace qlvo::port {

// User and kernel CPU time of thread tid in 100-nanosecond units. False (outputs
// 0) when the thread does not exist or its record cannot be read. Either output
// may be null.
bool thread_times_100ns_of(int64_t tid, uint64_t *user, uint64_t *kernel);

}  // namespace qlvo::port

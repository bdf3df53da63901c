// port/sysinfo: system facts of the platform layer: the Windows-like version
// answer (at least 6.1, some modules switch behaviour at 4 or 5), system error
// texts (strerror_r), the platform name and the processor count.
//
// Callers: the utilities' system texts, the environment's version report,
// save files and call logs (platform name). Owns nothing; all re-entrant.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qlvo::port {

struct OsVersion {
    uint32_t major;  // 6
    uint32_t minor;  // 1
    uint32_t build;  // build number
};

// The version the library reports for this system: 6.1, build 7601.
OsVersion os_version();
// Name of the platform written into save files and call logs.
const char *platform_name();
// Number of online processors (at least 1).
int processor_count();
// The system's text for an error code into buffer (size bytes, terminated,
// cut when needed). Returns true when the system knows the code, false when
// it does not (the buffer then holds the empty text).
bool system_error_text(int code, char *buffer, size_t size);

}  // namespace qlvo::port

// port/sysinfo: see sysinfo.h.
#include "port/sysinfo.h"

#include <cstring>
#include <string.h>
#include <unistd.h>

namespace qlvo::port {
namespace {
constexpr uint32_t kVersionMajor = 6;      // Windows-like major version reported
constexpr uint32_t kVersionMinor = 1;      // Windows-like minor version reported
constexpr uint32_t kVersionBuild = 7601;   // build number reported
constexpr const char *kPlatformName = "linux_x86_64";
constexpr const char *kUnknownPrefix = "Unknown error";  // the C library's text for unknown codes
constexpr size_t kErrorTextBuffer = 256;   // work buffer of one system error text

// strerror_r comes in two shapes; both end up as a text pointer.
[[maybe_unused]] const char *pick(int result, const char *buffer) { return result == 0 ? buffer : nullptr; }
[[maybe_unused]] const char *pick(const char *result, const char *) { return result; }
}  // namespace

OsVersion os_version() { return OsVersion{kVersionMajor, kVersionMinor, kVersionBuild}; }

const char *platform_name() { return kPlatformName; }

int processor_count() {
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n >= 1 ? static_cast<int>(n) : 1;
}

bool system_error_text(int code, char *buffer, size_t size) {
    char work[kErrorTextBuffer];
    work[0] = '\0';
    const char *text = pick(strerror_r(code, work, sizeof work), work);
    bool known = text && *text && std::strncmp(text, kUnknownPrefix, std::strlen(kUnknownPrefix)) != 0;
    if (buffer && size > 0) {
        buffer[0] = '\0';
        if (known) {
            size_t n = std::strlen(text);
            if (n >= size) n = size - 1;
            std::memcpy(buffer, text, n);
            buffer[n] = '\0';
        }
    }
    return known;
}

}  // namespace qlvo::port

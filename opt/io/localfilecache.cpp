// localfilecache: byte-count text (see localfilecache.h).
#include "io/localfilecache.h"

#include "util/format.h"

namespace {
constexpr uint64_t kKiB = 1024;
constexpr uint64_t kMiB = 1048576;
constexpr uint64_t kGiB = 1073741824;
constexpr uint64_t kBytesBelow = 4096;           // below this: plain bytes
constexpr uint64_t kKiBBelow = 512 * kKiB;       // below this: whole KiB
constexpr uint64_t kTenthMiBBelow = kMiB;        // below this: tenths of a MiB
constexpr uint64_t kMiBTenthsBelow = 10 * kMiB;  // below this: MiB with one decimal
constexpr uint64_t kMiBBelow = 512 * kMiB;       // below this: whole MiB; from here: GiB with one decimal
constexpr size_t kTextSize = 24;                 // bytes the caller's buffer holds at least
}  // namespace

char *format_byte_size(char *buffer, uint64_t n) {
    if (n < kBytesBelow)
        zq_utils4c_snprintf(buffer, kTextSize, "%ub", unsigned(n));
    else if (n < kKiBBelow)
        zq_utils4c_snprintf(buffer, kTextSize, "%uk", unsigned(n / kKiB));
    else if (n < kTenthMiBBelow)
        zq_utils4c_snprintf(buffer, kTextSize, "0.%uMb", unsigned(n * 10 / kMiB));
    else if (n < kMiBTenthsBelow)
        zq_utils4c_snprintf(buffer, kTextSize, "%u.%uMb", unsigned(n / kMiB), unsigned((n % kMiB) * 10 / kMiB));
    else if (n < kMiBBelow)
        zq_utils4c_snprintf(buffer, kTextSize, "%uMb", unsigned(n / kMiB));
    else
        zq_utils4c_snprintf(buffer, kTextSize, "%u.%uGb", unsigned(n / kGiB), unsigned((n % kGiB) * 10 / kGiB));
    return buffer;
}

// typedtext: see typedtext.h.
#include "util/typedtext.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "util/format.h"

namespace {
constexpr int kMinIntBuffer = 10;     // smallest buffer accepted for the integers
constexpr int kMinDoubleBuffer = 30;  // ... and for a double
constexpr std::uintptr_t kAlign = 8;  // alignment of the blocks

// Fills buffer with the formatted text when it fits with its NUL. 0 or 1.
template <class... A>
int Fit(char *buffer, int size, const char *format, A... args) {
    const int n = zq_utils4c_snprintf(nullptr, 0, format, args...);
    if (n < 0 || n + 1 > size) return 1;
    zq_utils4c_snprintf(buffer, static_cast<std::size_t>(size), format, args...);
    return 0;
}

unsigned char *Place(unsigned char *raw) {
    std::uintptr_t a = (reinterpret_cast<std::uintptr_t>(raw) + kAlign) & ~(kAlign - 1);
    unsigned char *p = reinterpret_cast<unsigned char *>(a);
    p[-1] = static_cast<unsigned char>(p - raw);
    return p;
}
}  // namespace

int tv_parse_int(std::int32_t *target, const char *text) {
    int v;
    if (!text || std::sscanf(text, "%d", &v) != 1) return 1;
    *target = v;
    return 0;
}

int tv_parse_u64(std::uint64_t *target, const char *text) {
    unsigned long long v;
    if (!text || std::sscanf(text, "%llu", &v) != 1) return 1;
    *target = v;
    return 0;
}

int tv_parse_double(double *target, const char *text) {
    float v;
    if (!text || std::sscanf(text, "%f", &v) != 1) return 1;
    *target = v;
    return 0;
}

int tv_parse_string(const char **target, const char *text) {
    *target = text;
    return 0;
}

int tv_format_int(char *buffer, int size, const std::int32_t *value) {
    return size < kMinIntBuffer ? 1 : Fit(buffer, size, "%d", *value);
}

int tv_format_u64(char *buffer, int size, const std::uint64_t *value) {
    return size < kMinIntBuffer ? 1 : Fit(buffer, size, "%I64u", *value);
}

int tv_format_double(char *buffer, int size, const double *value) {
    return size < kMinDoubleBuffer ? 1 : Fit(buffer, size, "%f", *value);
}

int tv_format_string(char *buffer, int size, const char *const *value) {
    const std::size_t n = std::strlen(*value) + 1;
    if (size < 0 || n > static_cast<std::size_t>(size)) return 1;
    std::memcpy(buffer, *value, n);
    return 0;
}

void *aligned8_alloc(std::uint64_t size) {
    auto *raw = static_cast<unsigned char *>(std::malloc(size + kAlign));
    return raw ? Place(raw) : nullptr;
}

void *aligned8_calloc(std::uint64_t count, std::uint64_t elementSize) {
    if (elementSize < 1) elementSize = 1;
    const std::uint64_t spare = (kAlign + elementSize - 1) / elementSize;  // whole elements, at least 8 bytes
    auto *raw = static_cast<unsigned char *>(std::calloc(count + spare, elementSize));
    return raw ? Place(raw) : nullptr;
}

void aligned8_free(void *p) {
    if (!p) return;
    unsigned char *q = static_cast<unsigned char *>(p);
    std::free(q - q[-1]);
}

void *aligned8_realloc(void *p, std::uint64_t size) {
    if (!p) return aligned8_alloc(size);
    unsigned char *q = static_cast<unsigned char *>(p);
    const unsigned d = q[-1];
    auto *raw = static_cast<unsigned char *>(std::realloc(q - d, size + kAlign));
    if (!raw) return nullptr;
    unsigned char *moved = raw + d;
    if ((reinterpret_cast<std::uintptr_t>(moved) & (kAlign - 1)) == 0) return moved;
    unsigned char *aligned = reinterpret_cast<unsigned char *>((reinterpret_cast<std::uintptr_t>(raw) + kAlign) & ~(kAlign - 1));
    const unsigned d2 = static_cast<unsigned>(aligned - raw);
    std::memmove(aligned, moved, size);  // the contents follow the new distance
    aligned[-1] = static_cast<unsigned char>(d2);
    return aligned;
}

// port/files: see files.h. Attribute queries go through stat(2).
#include "port/files.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace qlvo::port {
namespace {
constexpr const char *kSelfExeLink = "/proc/self/exe";  // link to the running executable
}

bool file_exists(const char *path) {
    struct stat st;
    return path && *path && stat(path, &st) == 0;
}

bool is_directory(const char *path) {
    struct stat st;
    return path && *path && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool file_size(const char *path, uint64_t *size) {
    struct stat st;
    if (!path || stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (size) *size = static_cast<uint64_t>(st.st_size);
    return true;
}

uint32_t file_attributes(const char *path) {
    struct stat st;
    if (!path || !*path || stat(path, &st) != 0) return kInvalidFileAttributes;
    uint32_t a = 0;
    if (S_ISDIR(st.st_mode)) a |= kFileAttributeDirectory;
    if (access(path, W_OK) != 0) a |= kFileAttributeReadOnly;
    return a ? a : kFileAttributeNormal;
}

const char *last_separator(const char *path) {
    if (!path) return nullptr;
    const char *last = nullptr;
    for (const char *p = path; *p; ++p)
        if (is_separator(*p)) last = p;
    return last;
}

const char *base_name(const char *path) {
    const char *s = last_separator(path);
    return s ? s + 1 : path;
}

long executable_path(char *buffer, size_t size) {
    if (!buffer || size == 0) return -1;
    ssize_t n = readlink(kSelfExeLink, buffer, size);
    if (n < 0) return -1;
    if (static_cast<size_t>(n) >= size) return static_cast<long>(size);  // may be cut: ask for more
    buffer[n] = '\0';
    return static_cast<long>(n);
}

long current_directory(char *buffer, size_t size) {
    if (!buffer || size == 0) return -1;
    if (getcwd(buffer, size)) return static_cast<long>(std::strlen(buffer));
    return errno == ERANGE ? static_cast<long>(size) : -1;
}

}  // namespace qlvo::port

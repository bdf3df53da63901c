// port/files: file attributes and path helpers of the platform layer (POSIX).
//
// Entry points: file_exists, is_directory, file_size, file_attributes (the
// Windows-shaped attribute word), is_separator/last_separator/base_name
// (both '/' and '\' separate directories wherever the library parses paths),
// executable_path and current_directory. Callers: the file-name routines,
// the system helpers of the utilities, the readers and writers. Owns nothing.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qlvo::port {

// Attribute word in the Windows layout; kInvalidFileAttributes when the file is missing.
constexpr uint32_t kInvalidFileAttributes = 0xFFFFFFFFu;
constexpr uint32_t kFileAttributeReadOnly = 0x01;
constexpr uint32_t kFileAttributeDirectory = 0x10;
constexpr uint32_t kFileAttributeNormal = 0x80;

// 1 when the path names an existing file or directory.
bool file_exists(const char *path);
// 1 when the path names an existing directory.
bool is_directory(const char *path);
// Size in bytes of an existing regular file; false when it cannot be had.
bool file_size(const char *path, uint64_t *size);
// Attribute word of the path (directory, read-only, normal), or kInvalidFileAttributes.
uint32_t file_attributes(const char *path);

// '/' or '\'.
inline bool is_separator(char c) { return c == '/' || c == '\\'; }
// The last '/' or '\' of the text, or null; null text gives null.
const char *last_separator(const char *path);
// The part after the last separator (the whole text when there is none).
const char *base_name(const char *path);

// Full path of the running executable (/proc/self/exe) into buffer. Returns
// the length written (the text is terminated), a value >= size when the buffer
// was too small (the caller grows it and asks again), or -1 on failure.
long executable_path(char *buffer, size_t size);
// Current directory of the process; same result rules as executable_path.
long current_directory(char *buffer, size_t size);

}  // namespace qlvo::port

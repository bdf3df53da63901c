// localfilecache: the local cache of problem files, and the byte-count text.
//
// The cache keeps copies of (slow, remote) problem files in a local directory:
// a copy is reused while the source keeps its size and last-write time, the
// least recently used copies go when the size limit needs room. Processes
// sharing one cache directory take turns through an exclusive lock on
// "<dir>/lock" and keep the catalogue in the text index "<dir>/index.dat"
// (records of six lines: source path, cached path, size, source last-write
// time, last use, empty line). Settings come from "quelvo_files_cache.config"
// (current directory, then the user's data folder): CacheDir and CacheSizeMB;
// defaults: <temporary folder>/quelvo_files_cache and 512 MiB.
//
// Entry points: QLVOcachefile_internal (exported QLVOcachefile),
// filecache_copy_in (problem-database client, console), filecache_empty.
// Every operation opens the cache (taking the lock), works and closes it;
// only the process-wide memo of file facts (guarded by its own mutex) stays.
// A cached path is built only from the plain components of the source path:
// a source path with a "." or ".." component, or whose cached path would not
// fit the path limit, is not cached, so no copy is ever written outside the
// cache directory.
#pragma once
#include "util/format.h"
#include <cstdint>

struct zq_String;

// Longest path the cache handles, terminator included.
constexpr int FILECACHE_PATH_BYTES = 260;

// Writes n as a short text ("4095b", "511k", "0.5Mb", "1.5Mb", "19Mb", "0.5Gb";
// divisions truncate) into buffer (at least 24 bytes) and returns the buffer.
char *format_byte_size(char *buffer, uint64_t n);

// Copies the source file into the cache when it fits and writes into out
// (FILECACHE_PATH_BYTES bytes at least; the exported entry gives 1024) the path
// to read: the cached copy, or the normalised source path. Messages go to the
// global environment (standard error while there is none). Returns 0.
int QLVOcachefile_internal(const char *_sRemotePath, char *_sCachedPath);
// The same with the messages raised on object (null: the global environment).
int filecache_copy_in(void *object, const char *source, char *out);
// Deletes every listed copy and writes an empty index.
void filecache_empty(void *object);

// Settings: a configuration text read into dir (buffer of FILECACHE_PATH_BYTES)
// and limit; keys are matched without letter case, unknown lines ignored.
void filecache_parse_config(const char *text, char *dir, uint64_t *limit);
// Process-wide settings that take the place of the configuration files
// (tests, embedding programs): dir null returns to the files.
void filecache_set_override(const char *dir, uint64_t limit_bytes);
// Clock of the last-use times (null: the system clock), seconds since 1970.
void filecache_set_clock(uint64_t (*now)());

// Normalised path: backslashes become "/", repeated "/" collapse except a
// leading "//". Cut to FILECACHE_PATH_BYTES - 1 characters.
void filecache_normalise(const char *path, char *out);

// File facts remembered for max_age seconds (size and last-write time in
// seconds since 1970). 0, or 1 when the file cannot be looked at.
int file_get_info_memo(const char *path, uint64_t max_age, uint64_t *size, uint64_t *mtime);
void file_info_memo_free();
// Makes sure the parent directory of path exists. 0, or 1.
int dir_create_parents(const char *path);
// Copies source to destination, replacing it. 0, or 1.
int file_copy(const char *destination, const char *source);

// A plain message on an object (the global environment when null): the text
// as it stands, or formatted by the library's format engine. Shared by the
// cache and the problem-database client.
void io_message_text(void *object, const char *text);
constexpr size_t kIoMessageBytes = 2048;  // room of one such message
template <class... A>
void io_message(void *object, const char *format, A... values) {
    char text[kIoMessageBytes];
    zq_utils4c_snprintf(text, sizeof text, format, values...);
    io_message_text(object, text);
}

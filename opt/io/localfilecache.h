// localfilecache: the local cache of problem files. For now it holds the
// short byte-count text that memory and file sizes are printed with
// (format_byte_size), used by the search-tree store, the call log and the
// system information report; the cache itself follows with its own issue.
// No state.
#pragma once
#include <cstdint>

// Writes n as a short text ("4095b", "511k", "0.5Mb", "1.5Mb", "19Mb", "0.5Gb";
// divisions truncate) into buffer (at least 24 bytes) and returns the buffer.
char *format_byte_size(char *buffer, uint64_t n);

// binfile: a problem's two paged binary files, and the binary range file writer.
//
// Each paged binary file is a record channel of 32768-byte pages (8192 words);
// callers read and write 8-byte items one after the other and the page is read
// or written whole when the item position leaves it. The first channel carries
// the binary solution file; the range writer writes the range file through the
// second while it reads the solution file through the first. The operations of
// the first channel carry the prefix binfile_, those of the second binfile2_;
// both families are expanded from one description below.
// Callers: solution retrieval and files, basis queries, the search's solution
// copies, ranging. Messages are raised on the problem; after a fatal error the
// item operations stop while the problem's error state is set.
#pragma once
#include <cstdint>

#include "qlvo.h"

// The two channel families: (prefix, channel index).
#define QLVO_BINFILE_FAMILIES(X) \
    X(binfile, 0)                \
    X(binfile2, 1)

#define QLVO_BINFILE_DECLARE(prefix, index)                                              \
    /* mode 1 read, 2 write, 3 update; status 0, 1 missing file to read, 2 failure */   \
    void prefix##_open(QLVOprob prob, const char *path, const int *mode, int *status);   \
    void prefix##_get8(QLVOprob prob, void *item, int *pageStatus);                       \
    void prefix##_put8(QLVOprob prob, const void *item);                                  \
    void prefix##_skip(QLVOprob prob, const int *items);                                  \
    void prefix##_unget8(QLVOprob prob);                                                  \
    void prefix##_get_position(QLVOprob prob, int *position);                             \
    void prefix##_read_page(QLVOprob prob);                                               \
    void prefix##_read_page_update(QLVOprob prob);                                        \
    void prefix##_write_page(QLVOprob prob);                                              \
    void prefix##_close(QLVOprob prob);

QLVO_BINFILE_FAMILIES(QLVO_BINFILE_DECLARE)

// Writes the problem's binary range file from its solution file and ranging
// results; limitingEntries (pairs indexed from 1) or null for the problem's copy.
void range_file_write(QLVOprob prob, const int32_t *limitingEntries);

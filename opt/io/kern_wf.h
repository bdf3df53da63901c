// kern_wf: each problem's 20 numbered work-file channels.
//
// A channel is a file opened with the low-level descriptor calls and addressed
// by its number: byte channels (block reads and writes in 4096-byte chunks) and
// record channels of fixed-length records that continue into part files
// "<name>.1" ... "<name>.49" so that no file passes 2 GiB. While a gzip problem
// file is read (the compressed flag), opens and block reads go through the
// problem's one GzipIO reader instead.
// Callers: the problem text files, the paged binary files, the save and
// restore code. Nothing here raises a message: failures come back as -1 or as
// a record status (0 done; -1 - k when only k bytes moved, -1 being a clean end
// of file; 1 when the record was not transferred).
// Owns: the descriptors of the channels (closed by kern_wf_close / _close_all).
#pragma once
#include <cstdint>

#include "qlvo.h"

int kern_wf_open(QLVOprob prob, const char *path, int *channel, int readOnly, int create);
int kern_wf_open_record_read(QLVOprob prob, const char *path, int *channel, const int *recordLength, int *status);
int kern_wf_open_record_update(QLVOprob prob, const char *path, int *channel, const int *recordLength, int *status);
int kern_wf_open_record_create(QLVOprob prob, const char *path, int *channel, const int *recordLength, int *status);
int kern_wf_open_flags(QLVOprob prob, const char *path, int *channel, int openFlags, int state, const int *recordLength,
                       int *status);
int kern_wf_read(QLVOprob prob, int channel, void *buffer, uint64_t count);
int kern_wf_read_counted(QLVOprob prob, int channel, void *buffer, uint64_t count, uint64_t *got);
int kern_wf_write(QLVOprob prob, int channel, const void *data, uint64_t count);
void kern_wf_read_record(QLVOprob prob, const int *channel, void *buffer, int *status);
void kern_wf_write_record(QLVOprob prob, const int *channel, const void *data, int *status);
void kern_wf_seek_records(QLVOprob prob, const int *channel, const int *count, int *status);
int kern_wf_close(QLVOprob prob, int channel);
int kern_wf_close_all(QLVOprob prob);
int kern_wf_delete_parts(const char *path);

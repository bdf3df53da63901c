// kern_wf: work-file channels of a problem (see kern_wf.h).
#include "io/kern_wf.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "io/compressiontools.h"
#include "io/probio.h"
#include "util/format.h"

namespace {

constexpr uint64_t kChunk = 4096;                // bytes per low-level read or write call
constexpr int32_t kPartBytesLimit = 2147483647;  // a part file holds at most this many bytes of records
constexpr int kStateRecord = 3;                  // channel state of a record channel
constexpr int kStateByte = 4;                    // channel state of a byte channel
constexpr mode_t kCreateMode = 0666;             // permission of created files
constexpr int kFlagsRead = O_RDONLY;
constexpr int kFlagsUpdate = O_RDWR;
constexpr int kFlagsCreate = O_RDWR | O_CREAT | O_TRUNC;

WorkFileChannels &channels(QLVOprob prob) { return probio_records(prob)->wf; }

WorkFileChannel *channelOf(QLVOprob prob, int number) {
    if (number < 0 || number >= WF_CHANNELS) return nullptr;
    WorkFileChannel *c = &channels(prob).ch[number];
    return c->state ? c : nullptr;
}

int openFd(const char *path, int flags) {
    int fd;
    do fd = (flags & O_CREAT) ? ::open(path, flags, kCreateMode) : ::open(path, flags);
    while (fd < 0 && errno == EINTR);
    return fd;
}

void closeFd(int fd) {
    if (fd > 0) ::close(fd);
}

// Takes the first free channel for an open file; -1 when all are in use.
int openChannel(QLVOprob prob, const char *path, int *channel, int flags, int state, int recordLength) {
    WorkFileChannels &wf = channels(prob);
    int fd = 0;
    if (wf.compressed) {
        if (wf.gzip) return -1;  // one gzip reader per problem
        wf.gzip = GzipIO_OpenRead(path);
        if (!wf.gzip) return -1;
    } else {
        fd = openFd(path, flags);
        if (fd < 0) return -1;
    }
    for (int n = 0; n < WF_CHANNELS; ++n) {
        WorkFileChannel &c = wf.ch[n];
        if (c.state) continue;
        std::memset(&c, 0, sizeof c);
        c.state = state;
        c.openFlags = flags;
        c.recordLength = recordLength;
        c.recordsPerPart = recordLength > 0 ? kPartBytesLimit / recordLength : 0;
        c.nextRecord = 1;
        c.lastOfPart = c.recordsPerPart;
        std::strncpy(c.fileName, path, WF_NAME_SIZE - 1);
        c.fd = fd;
        c.currentPart = 0;
        c.partFd[0] = fd;
        *channel = n;
        return 0;
    }
    if (wf.compressed) {
        GzipIO_Close(wf.gzip);
        wf.gzip = nullptr;
    } else {
        closeFd(fd);
    }
    return -1;
}

int openRecord(QLVOprob prob, const char *path, int *channel, int flags, int state, const int *recordLength,
               int *status) {
    int len = recordLength ? *recordLength : 0;
    *status = openChannel(prob, path, channel, flags, state, len) == 0 ? 0 : 1;
    return *status;
}

// Makes the file of the next record current and positioned. 0, 1 when the
// record cannot be reached, -1 when reading finds no further part (clean end).
int reachRecord(WorkFileChannel &c, bool reading) {
    if (c.nextRecord < 1 || c.recordsPerPart <= 0) return c.currentPart >= 0 ? 0 : 1;
    int64_t index = int64_t(c.nextRecord) - 1;
    int part = int(index / c.recordsPerPart);
    if (part == c.currentPart) return 0;
    if (part >= WF_MAX_PARTS) return 1;
    if (c.partFd[part] == 0) {
        if (part == 0) return 1;
        char name[WF_NAME_SIZE + 16];
        zq_utils4c_snprintf(name, sizeof name, "%s.%d", c.fileName, part);
        int fd = openFd(name, c.openFlags);
        if (fd < 0) return (reading && errno == ENOENT) ? -1 : 1;
        c.partFd[part] = fd;
    }
    off_t at = off_t(index % c.recordsPerPart) * off_t(c.recordLength);
    if (::lseek(c.partFd[part], at, SEEK_SET) < 0) return 1;
    c.currentPart = part;
    c.fd = c.partFd[part];
    c.lastOfPart = (part + 1) * c.recordsPerPart;
    return 0;
}

// One record transfer on a record channel.
void transferRecord(QLVOprob prob, const int *channel, void *buffer, const void *data, int *status) {
    WorkFileChannel *c = channel ? channelOf(prob, *channel) : nullptr;
    if (!c || c->recordLength <= 0 || channels(prob).compressed || c->fd <= 0) {
        *status = 1;
        return;
    }
    int r = reachRecord(*c, buffer != nullptr);
    if (r != 0) {
        *status = r;
        return;
    }
    ssize_t moved;
    do moved = buffer ? ::read(c->fd, buffer, size_t(c->recordLength)) : ::write(c->fd, data, size_t(c->recordLength));
    while (moved < 0 && errno == EINTR);
    if (moved < 0) {
        *status = 1;
        return;
    }
    if (moved == c->recordLength) {
        *status = 0;
        ++c->nextRecord;
        return;
    }
    *status = -1 - int(moved);
}

}  // namespace

int kern_wf_open(QLVOprob prob, const char *path, int *channel, int readOnly, int create) {
    int flags = readOnly ? kFlagsRead : create ? kFlagsCreate : kFlagsUpdate;
    return openChannel(prob, path, channel, flags, kStateByte, 0);
}

int kern_wf_open_record_read(QLVOprob prob, const char *path, int *channel, const int *recordLength, int *status) {
    return openRecord(prob, path, channel, kFlagsRead, kStateRecord, recordLength, status);
}

int kern_wf_open_record_update(QLVOprob prob, const char *path, int *channel, const int *recordLength, int *status) {
    return openRecord(prob, path, channel, kFlagsUpdate, kStateRecord, recordLength, status);
}

int kern_wf_open_record_create(QLVOprob prob, const char *path, int *channel, const int *recordLength, int *status) {
    return openRecord(prob, path, channel, kFlagsCreate, kStateRecord, recordLength, status);
}

int kern_wf_open_flags(QLVOprob prob, const char *path, int *channel, int openFlags, int state, const int *recordLength,
                       int *status) {
    return openRecord(prob, path, channel, openFlags, state, recordLength, status);
}

int kern_wf_read_counted(QLVOprob prob, int channel, void *buffer, uint64_t count, uint64_t *got) {
    if (got) *got = 0;
    WorkFileChannels &wf = channels(prob);
    WorkFileChannel *c = channelOf(prob, channel);
    if (!c) return -1;
    if (wf.compressed) {
        uint64_t n = 0;
        if (!wf.gzip || GzipIO_Read(wf.gzip, buffer, count, &n) != 0) return -1;
        if (got) *got = n;
        return 0;
    }
    auto *p = static_cast<uint8_t *>(buffer);
    uint64_t done = 0;
    while (done < count) {
        uint64_t n = count - done < kChunk ? count - done : kChunk;
        ssize_t r = ::read(c->fd, p + done, size_t(n));
        if (r < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (r == 0) break;
        done += uint64_t(r);
    }
    if (got) *got = done;
    return 0;
}

int kern_wf_read(QLVOprob prob, int channel, void *buffer, uint64_t count) {
    uint64_t got = 0;
    if (kern_wf_read_counted(prob, channel, buffer, count, &got) != 0) return -1;
    return got == count ? 0 : -1;
}

int kern_wf_write(QLVOprob prob, int channel, const void *data, uint64_t count) {
    WorkFileChannel *c = channelOf(prob, channel);
    if (!c || c->fd <= 0) return -1;
    auto *p = static_cast<const uint8_t *>(data);
    uint64_t done = 0;
    while (done < count) {
        uint64_t n = count - done < kChunk ? count - done : kChunk;
        ssize_t r = ::write(c->fd, p + done, size_t(n));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 || uint64_t(r) != n) return -1;
        done += n;
    }
    return 0;
}

void kern_wf_read_record(QLVOprob prob, const int *channel, void *buffer, int *status) {
    transferRecord(prob, channel, buffer, nullptr, status);
}

void kern_wf_write_record(QLVOprob prob, const int *channel, const void *data, int *status) {
    transferRecord(prob, channel, nullptr, data, status);
}

void kern_wf_seek_records(QLVOprob prob, const int *channel, const int *count, int *status) {
    *status = 0;
    WorkFileChannel *c = channel ? channelOf(prob, *channel) : nullptr;
    if (!c || !count) return;
    int64_t next = int64_t(c->nextRecord) + *count;
    if (next > INT32_MAX) next = INT32_MAX;
    if (next < INT32_MIN) next = INT32_MIN;
    c->nextRecord = int32_t(next);
    if (next < 1 || c->recordsPerPart <= 0) return;  // a position before the start is refused: the file stays
    int part = int((next - 1) / c->recordsPerPart);
    if (part < WF_MAX_PARTS && c->partFd[part] > 0 &&
        ::lseek(c->partFd[part], off_t((next - 1) % c->recordsPerPart) * c->recordLength, SEEK_SET) >= 0) {
        c->currentPart = part;
        c->fd = c->partFd[part];
        c->lastOfPart = (part + 1) * c->recordsPerPart;
    } else {
        c->currentPart = -1;  // reached (opened and positioned) by the next transfer
    }
}

int kern_wf_close(QLVOprob prob, int channel) {
    WorkFileChannel *c = channelOf(prob, channel);
    if (!c) return 0;
    int result = 0;
    // Every open part, also those behind a part that was never opened (seeks).
    for (int p = 0; p < WF_MAX_PARTS; ++p)
        if (c->partFd[p] > 0 && ::close(c->partFd[p]) != 0) result = -1;
    std::memset(c, 0, sizeof *c);
    return result;
}

int kern_wf_close_all(QLVOprob prob) {
    int result = 0;
    for (int n = 0; n < WF_CHANNELS; ++n)
        if (kern_wf_close(prob, n) != 0) result = -1;
    return result;
}

int kern_wf_delete_parts(const char *path) {
    if (::unlink(path) != 0) return -1;
    char name[WF_NAME_SIZE + 16];
    for (int p = 1; p < WF_MAX_PARTS; ++p) {
        zq_utils4c_snprintf(name, sizeof name, "%s.%i", path, p);
        if (::unlink(name) != 0) break;
    }
    return 0;
}

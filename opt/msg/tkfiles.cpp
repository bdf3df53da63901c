// tkfiles: tracked file handles and their registries (see tkfiles.h).
#include "msg/tkfiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "io/compressiontools.h"
#include "port/files.h"
#include "sync/threadsync.h"

namespace {
constexpr int kCwdBufferSize = 1025;     // working directory read at opening
constexpr int kMinWanted = 10;           // smallest wanted slot count when growing
constexpr int kMinCapacity = 100;        // smallest capacity after growing
constexpr int kCreatePermission = 0666;  // permission of created files
constexpr char kLineEnd[] = "\r\n";
constexpr size_t kLineEndLength = 2;

constexpr const char *kSourceName = "tkfiles";  // source name in mutex records

// The registry's tracked mutex "TrackedFileHandles01_AdminMutex", in the shape
// std::lock_guard expects.
struct RegistryLock {
    zq_ThreadSync01_Mutex *m;
    void lock() { zq_ThreadSync01_Mutex_Lock01(m, kSourceName, __LINE__); }
    void unlock() { zq_ThreadSync01_Mutex_Unlock(m, kSourceName, __LINE__); }
};
RegistryLock mutex_of(TrackedFileHandles01 *r) { return RegistryLock{static_cast<zq_ThreadSync01_Mutex *>(r->adminMutex)}; }

struct Candidate {
    const char *lower;
    const char *upper;  // null: lower case only
    int flags;
};

// The earliest candidate in the mode (ties: the one listed first); -1 when none.
int earliest(const char *mode, const Candidate *cands, int n, int *which) {
    int best = -1;
    for (int i = 0; i < n; ++i) {
        const char *p = std::strstr(mode, cands[i].lower);
        if (!p && cands[i].upper) p = std::strstr(mode, cands[i].upper);
        if (!p) continue;
        int pos = static_cast<int>(p - mode);
        if (best < 0 || pos < best) {
            best = pos;
            *which = i;
        }
    }
    return best;
}

struct ParsedMode {
    int openFlags = O_RDONLY;
    int permission = 0;
    int modeFlags = 0;
    char text[8] = {};
};

ParsedMode parse_mode(const char *mode) {
    static const Candidate access[] = {
        {"r+", nullptr, O_RDWR},
        {"w+", "W+", O_RDWR | O_CREAT | O_TRUNC},
        {"a+", "A+", O_RDWR | O_APPEND | O_CREAT},
        {"r", nullptr, O_RDONLY},
        {"w", "W", O_WRONLY | O_CREAT | O_TRUNC},
        {"a", "A", O_WRONLY | O_APPEND | O_CREAT},
    };
    static const Candidate translation[] = {
        {"b", "B", kTkFileBinary},
        {"t", nullptr, kTkFileText},
        {"z", "Z", kTkFileGzip},
    };
    ParsedMode m;
    if (!mode) return m;
    int i = 0;
    if (earliest(mode, access, 6, &i) >= 0) {
        m.openFlags = access[i].flags;
        m.permission = kCreatePermission;
        std::strcat(m.text, access[i].lower);
    }
    if (earliest(mode, translation, 3, &i) >= 0) {
        m.modeFlags = translation[i].flags;
        m.permission = kCreatePermission;
        std::strcat(m.text, translation[i].lower);
    }
    return m;
}

bool grow(TrackedFileHandles01 *r, int slot) {
    TkArrayDescriptor *d = r->descriptor;
    if (d->capacity >= slot) return true;
    int wanted = 2 * r->count + 2;
    if (wanted < kMinWanted) wanted = kMinWanted;
    if (wanted <= d->capacity) return true;
    int cap = 2 * wanted + 1;
    if (cap < kMinCapacity) cap = kMinCapacity;
    size_t bytes = (static_cast<size_t>(cap) + 1) * sizeof(TrackedFileHandle *);
    auto **p = static_cast<TrackedFileHandle **>(std::realloc(r->Handles, bytes));
    if (!p) return false;
    for (int k = d->capacity + 1; k <= cap; ++k) p[k] = nullptr;
    if (d->capacity == 0) p[0] = nullptr;
    r->Handles = p;  // the descriptor's storage pointer follows the field
    d->capacity = cap;
    d->allocated = bytes;
    return true;
}

bool register_handle(TrackedFileHandles01 *r, TrackedFileHandle *h) {
    int slot;
    if (r->open == r->count) {
        slot = r->count + 1;
        if (!grow(r, slot)) return false;
        r->count = slot;
        r->freeHint = slot + 1;
    } else if (r->count + 1 <= r->descriptor->capacity) {
        slot = ++r->count;
    } else {
        slot = r->freeHint;
        int next = slot + 1;
        while (next <= r->count && r->Handles[next]) ++next;
        r->freeHint = next;
    }
    ++r->open;
    r->Handles[slot] = h;
    h->index = slot;
    h->registry = r;
    return true;
}

void unregister_handle(TrackedFileHandles01 *r, TrackedFileHandle *h) {
    int slot = h->index;
    if (slot < 1 || slot > r->descriptor->capacity || r->Handles[slot] != h) return;
    if (slot == r->count) r->count -= r->freeHint == r->count - 1 ? 2 : 1;
    if (r->count < 0) r->count = 0;
    --r->open;
    if (slot < r->freeHint) r->freeHint = slot;
    r->Handles[slot] = nullptr;
}

void close_and_free(TrackedFileHandle *h) {
    if (h->modeFlags & kTkFileGzip)
        GzipIO_Close(h->gz);
    else if (h->fd != -1)
        ::close(h->fd);
    std::free(h);
}
}  // namespace

int tk_file_open(TrackedFileHandles01 *r, TrackedFileHandle **out, const char *name, const char *mode) {
    *out = nullptr;
    if (!name) return 1;
    RegistryLock rl{r ? static_cast<zq_ThreadSync01_Mutex *>(r->adminMutex) : nullptr};
    std::unique_lock<RegistryLock> lock;
    if (r) lock = std::unique_lock<RegistryLock>(rl);
    ParsedMode m = parse_mode(mode);
    char cwd[kCwdBufferSize];
    long cwdLength = qlvo::port::current_directory(cwd, sizeof cwd);
    if (cwdLength < 0 || cwdLength >= static_cast<long>(sizeof cwd)) cwd[0] = 0;
    size_t lc = std::strlen(cwd) + 1, ln = std::strlen(name) + 1, lm = std::strlen(m.text) + 1;
    auto *h = static_cast<TrackedFileHandle *>(std::calloc(1, sizeof(TrackedFileHandle) + lc + ln + lm));
    if (!h) return 1;
    h->fd = -1;
    if (r && !register_handle(r, h)) {
        std::free(h);
        return 1;
    }
    h->openFlags = m.openFlags;
    h->permission = m.permission;
    h->modeFlags = m.modeFlags;
    char *texts = reinterpret_cast<char *>(h + 1);
    std::memcpy(texts, cwd, lc);
    std::memcpy(texts + lc, name, ln);
    std::memcpy(texts + lc + ln, m.text, lm);
    h->cwd = texts;
    h->name = texts + lc;
    h->modeText = texts + lc + ln;
    bool ok;
    if (m.modeFlags & kTkFileGzip) {
        h->gz = GzipIO_OpenRead(name);
        ok = h->gz != nullptr;
    } else {
        int flags = m.openFlags | O_CLOEXEC;
        h->fd = (flags & O_CREAT) ? ::open(name, flags, m.permission) : ::open(name, flags);
        ok = h->fd != -1;
    }
    if (!ok) {
        if (r) unregister_handle(r, h);
        std::free(h);
        return 1;
    }
    *out = h;
    return 0;
}

void tk_file_close(TrackedFileHandle **ph) {
    if (!ph || !*ph) return;
    TrackedFileHandle *h = *ph;
    *ph = nullptr;
    if (TrackedFileHandles01 *r = h->registry) {
        RegistryLock rl = mutex_of(r);
        std::lock_guard<RegistryLock> lock(rl);
        unregister_handle(r, h);
    }
    close_and_free(h);
}

int64_t tk_file_read(TrackedFileHandle *h, void *buffer, size_t count, int *error) {
    int64_t n;
    if (h->modeFlags & kTkFileGzip) {
        // Any decompression error (a file that is not gzip data included, found
        // at the first read) gives -1.
        uint64_t got = 0;
        n = GzipIO_Read(h->gz, buffer, count, &got) != 0 ? -1 : static_cast<int64_t>(got);
    } else {
        ssize_t k;
        do k = ::read(h->fd, buffer, count);
        while (k < 0 && errno == EINTR);
        n = k < 0 ? -1 : k;
    }
    if (error) *error = n < 0;
    return n;
}

int64_t tk_file_write(TrackedFileHandle *h, const void *data, size_t count, int *error) {
    int64_t n = -1;
    if (!(h->modeFlags & kTkFileGzip)) {
        const char *p = static_cast<const char *>(data);
        size_t done = 0;
        while (done < count) {
            ssize_t k = ::write(h->fd, p + done, count - done);
            if (k < 0 && errno == EINTR) continue;
            if (k <= 0) break;
            done += static_cast<size_t>(k);
        }
        n = done == count ? static_cast<int64_t>(done) : -1;
    }
    if (error) *error = n < 0;
    return n;
}

int64_t tk_file_write_line(TrackedFileHandle *h, const char *text, size_t length, int *error) {
    int e1 = 0, e2 = 0;
    int64_t n = tk_file_write(h, text, length, &e1);
    if (!e1) tk_file_write(h, kLineEnd, kLineEndLength, &e2);
    if (error) *error = e1 || e2;
    return n;
}

int tk_filereg_create(TrackedFileHandles01 **out) {
    *out = nullptr;
    auto *r = static_cast<TrackedFileHandles01 *>(std::calloc(1, sizeof(TrackedFileHandles01)));
    auto *d = static_cast<TkArrayDescriptor *>(std::calloc(1, sizeof(TkArrayDescriptor)));
    zq_ThreadSync01_Mutex *m = nullptr;
    if (!r || !d || zq_ThreadSync01_Sglt_Mutex_Create(&m, "TrackedFileHandles01_AdminMutex", kSourceName, __LINE__) ||
        !m) {
        std::free(r);
        std::free(d);
        if (m) zq_ThreadSync01_Mutex_Destroy(&m, kSourceName, __LINE__);
        return 1;
    }
    d->elementSize = sizeof(TrackedFileHandle *);
    d->storage = &r->Handles;
    r->descriptor = d;
    r->adminMutex = m;
    r->freeHint = 1;
    *out = r;
    return 0;
}

void tk_filereg_destroy(TrackedFileHandles01 **pr) {
    if (!pr || !*pr) return;
    TrackedFileHandles01 *r = *pr;
    {
        RegistryLock rl = mutex_of(r);
        std::lock_guard<RegistryLock> lock(rl);
        for (int slot = 1; slot <= r->count; ++slot) {
            TrackedFileHandle *h = r->Handles[slot];
            if (!h) continue;
            unregister_handle(r, h);
            close_and_free(h);
        }
        std::free(r->Handles);
        std::free(r->descriptor);
    }
    zq_ThreadSync01_Mutex *m = static_cast<zq_ThreadSync01_Mutex *>(r->adminMutex);
    zq_ThreadSync01_Mutex_Destroy(&m, kSourceName, __LINE__);
    std::free(r);
    *pr = nullptr;
}

int tk_filereg_attach_prob(TkProblemFiles *p, TrackedFileHandles01 *share) {
    tk_filereg_release_prob(p);
    if (share) {
        p->registry = share;
        p->owned = 0;
        return 0;
    }
    p->owned = 1;
    return tk_filereg_create(&p->registry);
}

void tk_filereg_release_prob(TkProblemFiles *p) {
    if (p->owned) tk_filereg_destroy(&p->registry);
    p->registry = nullptr;
    p->owned = 0;
}

int tk_filereg_capacity(const TrackedFileHandles01 *r) { return r && r->descriptor ? r->descriptor->capacity : 0; }

int tk_filereg_names_handles(const char *text, int *flag) {
    // The last identifier of the text (letters, digits, underscores).
    const char *last = nullptr;
    size_t len = 0;
    for (const char *p = text ? text : ""; *p;) {
        if (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_') {
            const char *s = p;
            while (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_') ++p;
            last = s;
            len = static_cast<size_t>(p - s);
        } else {
            ++p;
        }
    }
    if (last && len == 7 && std::strncmp(last, "Handles", 7) == 0) {
        if (flag) *flag = 1;
        return 1;
    }
    return 0;
}

int tk_filereg_owns_field(const TrackedFileHandles01 *r, const void *address, int *flag) {
    if (r && (address == &r->Handles || address == r->descriptor || (r->descriptor && address == &r->descriptor->storage))) {
        if (flag) *flag = 1;
        return 1;
    }
    return 0;
}

void tk_filereg_clear_slots(TrackedFileHandles01 *r, int event, int first, const int *last) {
    int cap = tk_filereg_capacity(r);
    if (event != 1 || first < 1 || first > cap) return;
    int end = last ? *last : cap;
    if (end < first) end = first;
    if (end > cap) end = cap;
    for (int k = first; k <= end; ++k) r->Handles[k] = nullptr;
}

int tk_filereg_match_clear(TrackedFileHandles01 *r, const void *address, int *flag, int first, const int *last) {
    int own = 0;
    if (!tk_filereg_owns_field(r, address, &own)) {
        if (flag) *flag = 0;
        return 1;
    }
    if (flag) *flag = 1;
    tk_filereg_clear_slots(r, 1, first, last);
    return 0;
}

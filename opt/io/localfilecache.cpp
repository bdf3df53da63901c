// localfilecache: the local file cache and the byte-count text (see
// localfilecache.h). Paths live in fixed FILECACHE_PATH_BYTES buffers; the
// index is read whole and rewritten whole; the lock is flock() on
// "<dir>/lock", held from opening to closing the cache.
#include "io/localfilecache.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "msg/messaging.h"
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

constexpr uint64_t kDefaultLimit = 512 * kMiB;  // size limit without a setting
constexpr uint64_t kMemoMaxAge = 1800;          // seconds a remembered file fact is trusted
constexpr int kLockReportEvery = 100;           // failed lock attempts between two messages
constexpr int kLockMaxSleepMs = 200;            // longest pause between two lock attempts
constexpr size_t kConfigLineBytes = 1024;       // a configuration line is read in pieces of this
constexpr size_t kCopyChunk = 1 << 16;          // bytes per read of a file copy
constexpr const char kConfigName[] = "quelvo_files_cache.config";
constexpr const char kDefaultDirName[] = "/quelvo_files_cache";
constexpr const char kLockName[] = "/lock";
constexpr const char kIndexName[] = "/index.dat";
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

namespace {

// ---------------------------------------------------------------- messages

// ---------------------------------------------------------------- settings
std::mutex g_settings_mutex;
bool g_override = false;
std::string g_override_dir;
uint64_t g_override_limit = kDefaultLimit;
uint64_t (*g_clock)() = nullptr;

uint64_t now_seconds() { return g_clock ? g_clock() : static_cast<uint64_t>(std::time(nullptr)); }

bool copy_path(char *out, const std::string &s) {
    if (s.size() >= static_cast<size_t>(FILECACHE_PATH_BYTES)) return false;
    std::memcpy(out, s.c_str(), s.size() + 1);
    return true;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Reads the settings. 0, or 1 after a message.
int read_settings(void *object, char *dir, uint64_t *limit) {
    {
        std::lock_guard<std::mutex> g(g_settings_mutex);
        if (g_override) {
            *limit = g_override_limit;
            return copy_path(dir, g_override_dir) ? 0 : 1;
        }
    }
    const char *tmp = std::getenv("TMPDIR");
    std::string def = std::string(tmp && *tmp ? tmp : "/tmp") + kDefaultDirName;
    if (!copy_path(dir, def)) return 1;
    *limit = kDefaultLimit;
    std::string candidates[2] = {std::string("./") + kConfigName, ""};
    const char *data = std::getenv("XDG_DATA_HOME");
    const char *home = std::getenv("HOME");
    if (data && *data)
        candidates[1] = std::string(data) + "/Quelvo/" + kConfigName;
    else if (home && *home)
        candidates[1] = std::string(home) + "/.local/share/Quelvo/" + kConfigName;
    for (const std::string &c : candidates) {
        if (c.empty() || access(c.c_str(), F_OK) != 0) continue;
        FILE *f = std::fopen(c.c_str(), "rb");
        if (!f) {
            io_message(object, "FAILED to open file %s", c.c_str());
            return 1;
        }
        std::string text;
        char buf[kConfigLineBytes];
        while (std::fgets(buf, sizeof buf, f)) {
            text += buf;
            if (text.back() != '\n') text += '\n';  // a long line is taken in pieces
        }
        std::fclose(f);
        filecache_parse_config(text.c_str(), dir, limit);
        break;
    }
    return 0;
}

// ---------------------------------------------------------------- files
bool exists(const char *path) {
    struct stat st;
    return stat(path, &st) == 0;
}
bool is_dir(const char *path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

int look_at(const char *path, uint64_t *size, uint64_t *mtime) {
    struct stat st;
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return 1;
    *size = static_cast<uint64_t>(st.st_size);
    *mtime = static_cast<uint64_t>(st.st_mtime);
    return 0;
}

struct Memo {
    std::string path;
    uint64_t size, mtime, looked;
};
std::mutex g_memo_mutex;
std::vector<Memo> g_memo;  // newest last

// ---------------------------------------------------------------- the cache
struct Entry {
    std::string source, cached;
    uint64_t size = 0, mtime = 0, used = 0;
};

struct Cache {
    void *object = nullptr;
    char dir[FILECACHE_PATH_BYTES] = "";
    uint64_t limit = kDefaultLimit;
    int lock_fd = -1;
    std::vector<Entry> entries;
};

void close_cache(Cache &c) {
    if (c.lock_fd >= 0) {
        flock(c.lock_fd, LOCK_UN);
        ::close(c.lock_fd);
    }
    c.lock_fd = -1;
    c.entries.clear();
}

uint64_t parse_u64(const std::string &s) { return std::strtoull(s.c_str(), nullptr, 10); }

int open_cache(void *object, Cache &c) {
    c.object = object;
    if (read_settings(object, c.dir, &c.limit) != 0) return 1;
    char norm[FILECACHE_PATH_BYTES];
    filecache_normalise(c.dir, norm);
    size_t n = std::strlen(norm);
    if (n > 1 && norm[n - 1] == '/') norm[--n] = '\0';
    std::memcpy(c.dir, norm, n + 1);
    if (!is_dir(c.dir) && (dir_create_parents(c.dir) != 0 || (mkdir(c.dir, 0777) != 0 && !is_dir(c.dir)))) {
        io_message(object, "Failed to create cache folder %s", c.dir);
        return 1;
    }
    const std::string lock = std::string(c.dir) + kLockName;
    const int fd = ::open(lock.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        io_message(object, "Failed to create cache folder %s", c.dir);
        return 1;
    }
    for (int failures = 0; flock(fd, LOCK_EX | LOCK_NB) != 0;) {
        ++failures;
        if (failures % kLockReportEvery == 0) io_message(object, "Waiting for lock on cache directory %s...", c.dir);
        const int ms = failures < kLockMaxSleepMs ? failures : kLockMaxSleepMs;
        usleep(static_cast<useconds_t>(ms) * 1000);
    }
    c.lock_fd = fd;
    const std::string index = std::string(c.dir) + kIndexName;
    if (!exists(index.c_str())) return 0;
    FILE *f = std::fopen(index.c_str(), "rb");
    if (!f) {
        io_message(object, "ERROR: Failed to read cache index file!");
        close_cache(c);
        return 1;
    }
    std::string text;
    char buf[kConfigLineBytes];
    size_t got;
    while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, got);
    std::fclose(f);
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t e = text.find('\n', pos);
        if (e == std::string::npos) e = text.size();
        std::string line = text.substr(pos, e - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        pos = e + 1;
    }
    for (size_t i = 0; i + 5 <= lines.size(); i += 6) {
        Entry e;
        e.source = lines[i];
        e.cached = lines[i + 1];
        e.size = parse_u64(lines[i + 2]);
        e.mtime = parse_u64(lines[i + 3]);
        e.used = parse_u64(lines[i + 4]);
        c.entries.push_back(e);
    }
    return 0;
}

void write_index(Cache &c) {
    const std::string index = std::string(c.dir) + kIndexName;
    FILE *f = std::fopen(index.c_str(), "wb");
    if (!f) {
        io_message(c.object, "Failed to write to cache index file %s", index.c_str());
        return;
    }
    for (const Entry &e : c.entries)
        std::fprintf(f, "%s\n%s\n%llu\n%llu\n%llu\n\n", e.source.c_str(), e.cached.c_str(),
                     static_cast<unsigned long long>(e.size), static_cast<unsigned long long>(e.mtime),
                     static_cast<unsigned long long>(e.used));
    if (std::ferror(f) || std::fclose(f) != 0)
        io_message(c.object, "Oh dear, some kind of error happened while saving the files cache index to %s",
               index.c_str());
}

bool equal_nocase(const std::string &a, const char *b) {
    const size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The cached path of a normalised source path; false when a component is
// "." or ".." or the result does not fit.
bool cached_path_of(const char *dir, const char *source, char *out) {
    std::string p = dir;
    const char *s = source;
    while (*s) {
        const char *e = s;
        while (*e && *e != '/' && *e != '\\' && *e != ':') ++e;
        const std::string comp(s, static_cast<size_t>(e - s));
        if (comp == "." || comp == "..") return false;
        if (!comp.empty()) p += "/" + comp;
        s = *e ? e + 1 : e;
    }
    if (p == dir) return false;
    return copy_path(out, p);
}

uint64_t total_size(const Cache &c) {
    uint64_t t = 0;
    for (const Entry &e : c.entries) t += e.size;
    return t;
}

// Removes least recently used copies until `need` bytes are covered.
void evict(Cache &c, uint64_t need) {
    std::stable_sort(c.entries.begin(), c.entries.end(),
                     [](const Entry &a, const Entry &b) { return a.used > b.used; });
    while (need > 0 && !c.entries.empty()) {
        const Entry e = c.entries.back();
        c.entries.pop_back();
        io_message(c.object, "Removing %s from cache", e.cached.c_str());
        if (unlink(e.cached.c_str()) != 0) io_message(c.object, "ERROR removing %s from cache!", e.cached.c_str());
        if (e.size >= need) break;
        need -= e.size;
    }
}

}  // namespace

void filecache_parse_config(const char *text, char *dir, uint64_t *limit) {
    const char *p = text;
    while (*p) {
        const char *end = std::strchr(p, '\n');
        if (!end) end = p + std::strlen(p);
        const char *k = p;
        while (k < end && is_blank(*k)) ++k;
        const char *ke = k;
        while (ke < end && !is_blank(*ke)) ++ke;
        const char *v = ke;
        while (v < end && is_blank(*v)) ++v;
        const char *ve = end;
        while (ve > v && is_blank(ve[-1])) --ve;
        const std::string key(k, static_cast<size_t>(ke - k)), value(v, static_cast<size_t>(ve - v));
        if (equal_nocase(key, "CacheDir")) {
            char norm[FILECACHE_PATH_BYTES];
            filecache_normalise(value.c_str(), norm);
            size_t n = std::strlen(norm);
            if (n > 1 && norm[n - 1] == '/') norm[--n] = '\0';
            std::memcpy(dir, norm, n + 1);
        } else if (equal_nocase(key, "CacheSizeMB")) {
            *limit = static_cast<uint64_t>(std::atoi(value.c_str())) * kMiB;
        }
        p = *end ? end + 1 : end;
    }
}

void filecache_set_override(const char *dir, uint64_t limit_bytes) {
    std::lock_guard<std::mutex> g(g_settings_mutex);
    g_override = dir != nullptr;
    g_override_dir = dir ? dir : "";
    g_override_limit = limit_bytes;
}

void filecache_set_clock(uint64_t (*now)()) { g_clock = now; }

void filecache_normalise(const char *path, char *out) {
    size_t w = 0;
    for (size_t r = 0; path[r] && w < static_cast<size_t>(FILECACHE_PATH_BYTES) - 1; ++r) {
        const char c = path[r] == '\\' ? '/' : path[r];
        if (c == '/' && w >= 2 && out[w - 1] == '/') continue;
        out[w++] = c;
    }
    out[w] = '\0';
}

int file_get_info_memo(const char *path, uint64_t max_age, uint64_t *size, uint64_t *mtime) {
    std::lock_guard<std::mutex> g(g_memo_mutex);
    const uint64_t now = static_cast<uint64_t>(std::time(nullptr));
    for (Memo &m : g_memo) {
        if (m.path != path) continue;
        int r = 0;
        if (now - m.looked >= max_age) {
            uint64_t s, t;
            if (look_at(path, &s, &t) == 0) {
                m.size = s;
                m.mtime = t;
                m.looked = now;
            } else {
                r = 1;
            }
        }
        if (size) *size = m.size;
        if (mtime) *mtime = m.mtime;
        return r;
    }
    Memo m{path, 0, 0, now};
    if (look_at(path, &m.size, &m.mtime) != 0) return 1;
    g_memo.push_back(m);
    if (size) *size = m.size;
    if (mtime) *mtime = m.mtime;
    return 0;
}

void file_info_memo_free() {
    std::lock_guard<std::mutex> g(g_memo_mutex);
    g_memo.clear();
}

int dir_create_parents(const char *path) {
    const size_t n = std::strlen(path);
    if (n >= static_cast<size_t>(FILECACHE_PATH_BYTES)) return 1;
    size_t e = n;
    while (e > 0 && (path[e - 1] == '/' || path[e - 1] == '\\')) --e;
    while (e > 0 && path[e - 1] != '/' && path[e - 1] != '\\') --e;
    while (e > 0 && (path[e - 1] == '/' || path[e - 1] == '\\')) --e;
    if (e == 0) return 0;
    const std::string parent(path, e);
    struct stat st;
    if (stat(parent.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : 1;
    if (dir_create_parents(parent.c_str()) != 0) return 1;
    mkdir(parent.c_str(), 0777);
    return is_dir(parent.c_str()) ? 0 : 1;
}

int file_copy(const char *destination, const char *source) {
    const int in = ::open(source, O_RDONLY | O_CLOEXEC);
    if (in < 0) return 1;
    const int out = ::open(destination, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) {
        ::close(in);
        return 1;
    }
    std::vector<char> buf(kCopyChunk);
    int r = 0;
    for (;;) {
        const ssize_t got = ::read(in, buf.data(), buf.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            r = got < 0;
            break;
        }
        for (ssize_t off = 0; off < got;) {
            const ssize_t w = ::write(out, buf.data() + off, static_cast<size_t>(got - off));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                r = 1;
                break;
            }
            off += w;
        }
        if (r) break;
    }
    ::close(in);
    if (::close(out) != 0) r = 1;
    return r;
}

int filecache_copy_in(void *object, const char *source, char *out) {
    char norm[FILECACHE_PATH_BYTES];
    filecache_normalise(source ? source : "", norm);
    std::memcpy(out, norm, std::strlen(norm) + 1);
    uint64_t size = 0, mtime = 0;
    if (file_get_info_memo(norm, kMemoMaxAge, &size, &mtime) != 0) return 0;
    Cache c;
    if (open_cache(object, c) != 0) return 0;
    if (size > c.limit) {
        io_message(object, "(File %s too big for cache)", norm);
        close_cache(c);
        return 0;
    }
    char cached[FILECACHE_PATH_BYTES];
    if (!cached_path_of(c.dir, norm, cached)) {  // not a plain path below the cache directory
        close_cache(c);
        return 0;
    }
    auto it =
        std::find_if(c.entries.begin(), c.entries.end(), [&](const Entry &e) { return equal_nocase(e.source, norm); });
    Entry *hit = nullptr;
    if (it != c.entries.end()) {
        if (it->mtime == mtime && it->size == size && exists(it->cached.c_str())) {
            io_message(object, "FOUND file %s in local cache", norm);
            hit = &*it;
        } else {
            if (exists(it->cached.c_str()) && unlink(it->cached.c_str()) != 0) {
                write_index(c);
                close_cache(c);
                return 0;
            }
            c.entries.erase(it);
        }
    }
    if (!hit) {
        uint64_t total = total_size(c);
        if (total > c.limit) {
            evict(c, total - c.limit);
            total = total_size(c);
        }
        if (c.limit - total < size) {
            evict(c, total + size - c.limit);
            total = total_size(c);
        }
        io_message(object, "Copying file %s into cache", norm);
        if (dir_create_parents(cached) != 0) {
            io_message(object, "FAILED to copy file into local cache (could not create folder)");
            write_index(c);
            close_cache(c);
            return 0;
        }
        if (file_copy(cached, norm) != 0) {
            io_message(object, "FAILED to copy file into local cache!");
            write_index(c);
            close_cache(c);
            return 0;
        }
        Entry e;
        e.source = norm;
        e.cached = cached;
        e.size = size;
        e.mtime = mtime;
        c.entries.push_back(e);
        hit = &c.entries.back();
    }
    hit->used = now_seconds();
    std::memcpy(out, hit->cached.c_str(), hit->cached.size() + 1);
    write_index(c);
    close_cache(c);
    return 0;
}

int QLVOcachefile_internal(const char *_sRemotePath, char *_sCachedPath) {
    if (!_sCachedPath) return 0;
    return filecache_copy_in(nullptr, _sRemotePath, _sCachedPath);
}

void filecache_empty(void *object) {
    Cache c;
    if (open_cache(object, c) != 0) return;
    io_message(object, "Removing %d files from cache", static_cast<int>(c.entries.size()));
    for (const Entry &e : c.entries)
        if (exists(e.cached.c_str())) unlink(e.cached.c_str());
    c.entries.clear();
    write_index(c);
    close_cache(c);
}

void io_message_text(void *object, const char *text) {
    if (object)
        zq_Messaging_RaiseApi(object, "", 0, 0, MSG_GENERICCSTRING, text);
    else
        zq_Messaging_RaiseGlobal("", 0, 0, MSG_GENERICCSTRING, text);
}

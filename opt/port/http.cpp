// port/http: the HTTP/1.1 GET client (see http.h). One connection per
// request ("Connection: close"); the reply is read whole, bounded by
// kMaxReplyBytes, then split into status line, headers and body.
#include "port/http.h"

#include <netdb.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

constexpr const char kDefaultPort[] = "80";          // port when the host names none
constexpr const char kAgent[] = "Quelvo Optimizer";  // User-Agent of every request
constexpr int kTimeoutSeconds = 30;                  // send and receive time-out of the socket
constexpr size_t kReadChunk = 2048;                  // bytes per read of the reply
constexpr size_t kMaxReplyBytes = 64u << 20;         // longest reply accepted
constexpr size_t kMaxHostChars = 255;                // longest host name
constexpr const char kAccessError[] = "Error accessing Internet functions!";
constexpr const char kMemoryError[] = "Out of memory!";

bool kept_unescaped(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == ',' ||
           c == '*' || c == '_';
}

int append_escaped(zq_String *out, const char *text) {
    static const char kHex[] = "0123456789abcdef";
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
        char e[4] = {0, 0, 0, 0};
        if (kept_unescaped(*p)) {
            e[0] = static_cast<char>(*p);
        } else if (*p == ' ') {
            e[0] = '+';
        } else {
            e[0] = '%';
            e[1] = kHex[*p >> 4];
            e[2] = kHex[*p & 15];
        }
        if (zq_String_Append(out, e) != 0) return 1;
    }
    return 0;
}

// Host and port of "name", "name:port" or "[v6]:port"; false when the text
// holds anything a host name cannot (so it cannot change the request).
bool split_host(const char *host, std::string &name, std::string &port) {
    if (!host || !*host || std::strlen(host) > kMaxHostChars) return false;
    std::string h = host;
    port = kDefaultPort;
    if (h[0] == '[') {
        const size_t e = h.find(']');
        if (e == std::string::npos) return false;
        name = h.substr(1, e - 1);
        if (e + 1 < h.size()) {
            if (h[e + 1] != ':') return false;
            port = h.substr(e + 2);
        }
    } else {
        const size_t c = h.rfind(':');
        name = h.substr(0, c);
        if (c != std::string::npos) port = h.substr(c + 1);
    }
    if (name.empty() || port.empty() || port.size() > 5) return false;
    for (char ch : port)
        if (ch < '0' || ch > '9') return false;
    for (char ch : name)
        if (!((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '.' ||
              ch == '-' || ch == '_' || ch == ':'))
            return false;
    return true;
}

bool plain_path(const char *path) {
    if (!path || path[0] != '/') return false;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(path); *p; ++p)
        if (*p <= ' ' || *p >= 127) return false;
    return true;
}

int set_reply(zq_String *reply, const char *text) { return zq_String_Set(reply, text); }

// Connects to the host; -1 on failure.
int connect_to(const std::string &name, const std::string &port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *res = nullptr;
    if (getaddrinfo(name.c_str(), port.c_str(), &hints, &res) != 0) return -1;
    int fd = -1;
    for (addrinfo *a = res; a; a = a->ai_next) {
        fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        timeval tv{kTimeoutSeconds, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        if (connect(fd, a->ai_addr, a->ai_addrlen) == 0) break;
        close(fd);
        fd = -1;
    }
    freeaddrinfo(res);
    return fd;
}

bool send_all(int fd, const std::string &s) {
    for (size_t off = 0; off < s.size();) {
        const ssize_t w = send(fd, s.data() + off, s.size() - off, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        off += static_cast<size_t>(w);
    }
    return true;
}

bool header_is(const std::string &line, const char *name) {
    const size_t n = std::strlen(name);
    if (line.size() <= n || line[n] != ':') return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(line[i])) != name[i]) return false;
    return true;
}

// The body's framing from the headers: its length (-1 when not given) and
// whether it is chunked.
void framing(const std::string &raw, size_t head_end, long long &length, bool &chunked) {
    length = -1;
    chunked = false;
    size_t pos = raw.find("\r\n") + 2;
    while (pos < head_end) {
        const size_t e = raw.find("\r\n", pos);
        const std::string line = raw.substr(pos, e - pos);
        if (header_is(line, "content-length")) length = std::atoll(line.c_str() + 15);
        if (header_is(line, "transfer-encoding") && line.find("chunked") != std::string::npos) chunked = true;
        pos = e + 2;
    }
}

// Reads to the end of the reply, or until it is whole by its framing (a
// server that keeps the connection open is not waited for); false on a
// read error or an oversized reply.
bool read_all(int fd, std::string &out) {
    char buf[kReadChunk];
    size_t head_end = std::string::npos;
    long long length = -1;
    bool chunked = false;
    for (;;) {
        const ssize_t got = recv(fd, buf, sizeof buf, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        if (out.size() + static_cast<size_t>(got) > kMaxReplyBytes) return false;
        const size_t before = out.size();
        out.append(buf, static_cast<size_t>(got));
        if (head_end == std::string::npos) {
            head_end = out.find("\r\n\r\n", before < 3 ? 0 : before - 3);
            if (head_end == std::string::npos) continue;
            framing(out, head_end, length, chunked);
        }
        if (chunked ? out.size() >= 5 && out.compare(out.size() - 5, 5, "0\r\n\r\n") == 0
                    : length >= 0 && out.size() - (head_end + 4) >= static_cast<unsigned long long>(length))
            return true;
    }
}

// Status and body of a whole reply; false when it is not an HTTP reply.
bool parse_reply(const std::string &raw, int &status, std::string &body) {
    const size_t head_end = raw.find("\r\n\r\n");
    if (raw.compare(0, 5, "HTTP/") != 0 || head_end == std::string::npos) return false;
    const size_t sp = raw.find(' ');
    if (sp == std::string::npos || sp > head_end) return false;
    status = std::atoi(raw.c_str() + sp + 1);
    bool chunked;
    long long length;
    framing(raw, head_end, length, chunked);
    const size_t start = head_end + 4;
    body.clear();
    if (chunked) {
        size_t p = start;
        for (;;) {
            const size_t e = raw.find("\r\n", p);
            if (e == std::string::npos) return false;
            char *end = nullptr;
            const unsigned long long n = std::strtoull(raw.c_str() + p, &end, 16);
            if (end == raw.c_str() + p) return false;
            if (n == 0) break;
            if (n > raw.size() - (e + 2)) return false;
            body.append(raw, e + 2, static_cast<size_t>(n));
            p = e + 2 + static_cast<size_t>(n) + 2;
            if (p > raw.size()) return false;
        }
    } else if (length >= 0) {
        if (static_cast<unsigned long long>(length) > raw.size() - start) return false;
        body.assign(raw, start, static_cast<size_t>(length));
    } else {
        body.assign(raw, start, std::string::npos);
    }
    const size_t nul = body.find('\0');  // the body is handled as text
    if (nul != std::string::npos) body.resize(nul);
    return true;
}

// One GET over the network. 0 with status and body, or 1 with the failure text.
int fetch(const char *host, const char *path, int *status, zq_String *reply) {
    std::string name, port;
    if (!split_host(host, name, port) || !plain_path(path)) {
        set_reply(reply, kAccessError);
        return 1;
    }
    const int fd = connect_to(name, port);
    if (fd < 0) {
        set_reply(reply, kAccessError);
        return 1;
    }
    std::string req = std::string("GET ") + path + " HTTP/1.1\r\nHost: " + host + "\r\nUser-Agent: " + kAgent +
                      "\r\nAccept: text/plain\r\nCache-Control: no-cache\r\nPragma: no-cache\r\nConnection: "
                      "close\r\n\r\n";
    std::string raw, body;
    int code = 0;
    const bool ok = send_all(fd, req) && read_all(fd, raw) && parse_reply(raw, code, body);
    close(fd);
    if (!ok) {
        set_reply(reply, kAccessError);
        return 1;
    }
    if (zq_String_SetN(reply, body.data(), body.size()) != 0) {
        set_reply(reply, kMemoryError);
        return 1;
    }
    *status = code;
    return 0;
}

void free_entry(HttpCacheEntry *e) {
    zq_String_Free(&e->host);
    zq_String_Free(&e->path);
    zq_String_Free(&e->reply);
    std::free(e);
}

const char *text_of(const zq_String &s) { return s.text ? s.text : ""; }

}  // namespace

int http_url_escape(zq_String *out, const char *text) {
    if (zq_String_Set(out, "") != 0 || zq_String_Reserve(out, std::strlen(text) + 1) != 0 ||
        append_escaped(out, text) != 0) {
        zq_String_Clear(out);
        return 1;
    }
    return 0;
}

int http_build_url(zq_String *url, const char *path, ...) {
    if (zq_String_Set(url, path) != 0) return 1;
    va_list ap;
    va_start(ap, path);
    int r = 0;
    bool first = true;
    for (const char *key = va_arg(ap, const char *); key && r == 0; key = va_arg(ap, const char *)) {
        const char *value = va_arg(ap, const char *);
        r = zq_String_Append(url, first ? "?" : "&") || append_escaped(url, key) || zq_String_Append(url, "=") ||
            append_escaped(url, value ? value : "");
        first = false;
    }
    va_end(ap);
    return r ? 1 : 0;
}

int http_get(const char *host, const char *path, int *status, zq_String *reply) {
    int code = -1;
    const int r = fetch(host, path, &code, reply);
    if (status) *status = r == 0 ? code : -1;
    return r;
}

int http_get_cached(HttpCacheEntry **cache, const char *host, const char *path, int64_t ttl, int *status,
                    zq_String *reply) {
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    for (HttpCacheEntry **link = cache; *link;) {
        HttpCacheEntry *e = *link;
        if (e->expiry <= now) {
            *link = e->next;
            free_entry(e);
        } else {
            link = &e->next;
        }
    }
    for (HttpCacheEntry *e = *cache; e; e = e->next) {
        if (std::strcmp(text_of(e->host), host) == 0 && std::strcmp(text_of(e->path), path) == 0) {
            if (status) *status = 200;
            return zq_String_Set(reply, text_of(e->reply)) != 0 ? 1 : 0;
        }
    }
    int code = 0;
    if (fetch(host, path, &code, reply) != 0) return 1;
    if (code == 200 && ttl > 0) {
        auto *e = static_cast<HttpCacheEntry *>(std::calloc(1, sizeof(HttpCacheEntry)));
        if (e && zq_String_Set(&e->host, host) == 0 && zq_String_Set(&e->path, path) == 0 &&
            zq_String_Set(&e->reply, text_of(*reply)) == 0) {
            e->expiry = static_cast<int64_t>(std::time(nullptr)) + ttl;
            e->next = *cache;
            *cache = e;
        } else if (e) {
            free_entry(e);
        }
    }
    if (status) *status = code;
    return 0;
}

void http_cache_init(HttpCacheEntry **cache) { *cache = nullptr; }

void http_cache_free(HttpCacheEntry **cache) {
    while (*cache) {
        HttpCacheEntry *e = *cache;
        *cache = e->next;
        free_entry(e);
    }
}

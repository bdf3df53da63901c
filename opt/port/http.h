// port/http: a small HTTP/1.1 GET client over POSIX sockets, for the
// problem-database client. Builds request URLs with escaped query values,
// sends "GET <path> HTTP/1.1" to a host (optionally "host:port", default port
// 80) with the agent "Quelvo Optimizer", accepted type "text/plain" and no
// caching along the way, and gives back the status code and the body as text
// (plain, Content-Length or chunked replies). Replies with status 200 can be
// kept in a reply cache for a time to live chosen by the caller.
// Entry points: http_url_escape, http_build_url, http_get, http_get_cached,
// http_cache_init/free. Each GET owns its socket for its duration; the
// caller serialises use of one cache.
#pragma once
#include <cstdint>

#include "util/strutils.h"

struct HttpCacheEntry {
    zq_String host;
    zq_String path;
    zq_String reply;
    int64_t expiry;  // seconds since 1970; stale from this time on
    HttpCacheEntry *next;
};

// out = the escaped text: letters, digits and ".,*_" kept, blank -> "+",
// every other byte -> "%" and two lower-case hex digits. 0, or 1 (memory).
int http_url_escape(zq_String *out, const char *text);
// url = path, then "?" / "&" separated escaped key=value pairs; the variable
// list holds key, value, ..., ended by a null key. 0, or 1 (memory).
int http_build_url(zq_String *url, const char *path, ...);
// GET without the cache: 0 with the status (when given) and the body in
// reply, or 1 with the failure text in reply and status -1.
int http_get(const char *host, const char *path, int *status, zq_String *reply);
// GET through the reply cache (stale entries pruned first; a hit answers
// with status 200 and no network access; a 200 reply is stored when ttl > 0).
// 0, or 1 with the failure text in reply (status untouched).
int http_get_cached(HttpCacheEntry **cache, const char *host, const char *path, int64_t ttl, int *status,
                    zq_String *reply);
void http_cache_init(HttpCacheEntry **cache);
void http_cache_free(HttpCacheEntry **cache);

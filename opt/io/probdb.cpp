// probdb: the problem-database client (see probdb.h).
#include "io/probdb.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "io/localfilecache.h"
#include "msg/messaging.h"
#include "port/http.h"
#include "util/format.h"
#include "util/strutils.h"
#include "util/textfile.h"

namespace {

constexpr const char kLocatePath[] = "/testing/scripts/matrix_info.csv.php";  // locate request
constexpr int64_t kReplyTtl = 60;              // seconds a server reply is reused
constexpr int kStatusOk = 200;                 // the only status that answers a request
constexpr size_t kMessageBytes = 2048;         // room of one message text
constexpr int kLocateFields = 3;               // fields of a locate row: name, unused, value

std::mutex g_mutex;  // guards the settings and the reply cache
std::string g_server;
bool g_server_set = false;
HttpCacheEntry *g_cache = nullptr;

template <class... A>
void message(void *object, const char *format, A... values) {
  char text[kMessageBytes];
  zq_utils4c_snprintf(text, sizeof text, format, values...);
  if (object) zq_Messaging_RaiseApi(object, "", 0, 0, MSG_GENERICCSTRING, text);
  else zq_Messaging_RaiseGlobal("", 0, 0, MSG_GENERICCSTRING, text);
}
void message_text(void *object, const char *text) {
  if (object) zq_Messaging_RaiseApi(object, "", 0, 0, MSG_GENERICCSTRING, text);
  else zq_Messaging_RaiseGlobal("", 0, 0, MSG_GENERICCSTRING, text);
}

std::string server() {
  std::lock_guard<std::mutex> g(g_mutex);
  if (g_server_set) return g_server;
  const char *env = std::getenv(PROBDB_SERVER_VARIABLE);
  return env ? env : "";
}

// CSV rows: fields split at ",", rows at LF or CR LF, double-quoted fields
// with "" for a quote.
std::vector<std::vector<std::string>> csv_rows(const char *text) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  bool quoted = false, any = false;
  for (const char *p = text;; ++p) {
    const char c = *p;
    if (quoted) {
      if (c == '\0') break;
      if (c == '"' && p[1] == '"') {
        field += '"';
        ++p;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
      continue;
    }
    if (c == '"') {
      quoted = true;
      any = true;
    } else if (c == ',') {
      row.push_back(field);
      field.clear();
      any = true;
    } else if (c == '\n' || c == '\0') {
      if (!field.empty() && field.back() == '\r') field.pop_back();
      if (any || !field.empty()) {
        row.push_back(field);
        rows.push_back(row);
      }
      row.clear();
      field.clear();
      any = false;
      if (c == '\0') break;
    } else {
      field += c;
    }
  }
  if (quoted && (any || !field.empty())) {
    row.push_back(field);
    rows.push_back(row);
  }
  return rows;
}

// A path from the server that can be read as it stands: no control
// characters and no "." or ".." component.
bool plain_file_path(const std::string &p) {
  if (p.empty()) return false;
  size_t start = 0;
  for (size_t i = 0; i <= p.size(); ++i) {
    const char c = i < p.size() ? p[i] : '/';
    if (i < p.size() && static_cast<unsigned char>(c) < ' ') return false;
    if (c == '/' || c == '\\') {
      const std::string comp = p.substr(start, i - start);
      if (comp == "." || comp == "..") return false;
      start = i + 1;
    }
  }
  return true;
}

}  // namespace

void probdb_set_server(const char *host) {
  std::lock_guard<std::mutex> g(g_mutex);
  g_server_set = host != nullptr;
  g_server = host ? host : "";
}

void probdb_cache_free() {
  std::lock_guard<std::mutex> g(g_mutex);
  http_cache_free(&g_cache);
}

int probdb_locate(void *object, const char *name, zq_String *usable) {
  if (!name || !*name) {
    message_text(object, "ERROR: Problem name not specified.");
    return 1;
  }
  const std::string host = server();
  if (host.empty()) {
    message(object, "ERROR: No problem-database server is configured (set %s to host or host:port).",
            PROBDB_SERVER_VARIABLE);
    return 1;
  }
  zq_String url{}, reply{};
  if (http_build_url(&url, kLocatePath, "pathFormat", "mswin", "name", name, static_cast<const char *>(nullptr)) !=
      0) {
    message_text(object, "ERROR: Failed to construct HTTP GET URL (possibly out of memory?)");
    zq_String_FreeList(&url, &reply, static_cast<zq_String *>(nullptr));
    return 1;
  }
  int status = 0, r;
  {
    std::lock_guard<std::mutex> g(g_mutex);
    r = http_get_cached(&g_cache, host.c_str(), url.text, kReplyTtl, &status, &reply);
  }
  if (r != 0 || status != kStatusOk) {
    message(object, "ERROR: An error occured while trying to fetch %s%s", host.c_str(), url.text);
    message(object, "%s", reply.text ? reply.text : "");
    zq_String_FreeList(&url, &reply, static_cast<zq_String *>(nullptr));
    return 1;
  }
  std::string path;
  bool found = false;
  for (const auto &row : csv_rows(reply.text ? reply.text : "")) {
    if (row.size() != static_cast<size_t>(kLocateFields)) continue;
    if (!row[2].empty() && row[2] != "0") message(object, "%s: %s", row[0].c_str(), row[2].c_str());
    if (row[0] == "Path") {
      path = row[2];
      found = true;
    }
  }
  zq_String_FreeList(&url, &reply, static_cast<zq_String *>(nullptr));
  if (!found) {
    message(object, "ERROR: Could not find matrix '%s' in database.", name);
    return 1;
  }
  message_text(object, "");
  if (!plain_file_path(path) || path.size() >= static_cast<size_t>(FILECACHE_PATH_BYTES)) {
    message(object, "ERROR: The database path of matrix '%s' is not a plain file path.", name);
    return 1;
  }
  char local[FILECACHE_PATH_BYTES];
  filecache_copy_in(object, path.c_str(), local);
  message(object, "Found matrix at %s", local);
  if (path_match_ext(local, "zip")) {
    message(object, "ERROR: Unzip command failed for \"%s\"", local);
    message_text(object, "");
    return 1;
  }
  message_text(object, "");
  if (zq_String_Set(usable, local) != 0) {
    message_text(object, "Out of memory!");
    return 1;
  }
  message_text(object, "");
  return 0;
}

int QLVOfindprobdb_internal(const char *_sprobname, char *_probfilepath, int _iprobfilepathlen,
                            int *_iprobfilepathlen_reqd) {
  zq_String path{};
  if (probdb_locate(nullptr, _sprobname, &path) != 0) {
    zq_String_Free(&path);
    return 1;
  }
  const int len = static_cast<int>(path.length);
  if (_probfilepath && _iprobfilepathlen > 0) {
    const int n = _iprobfilepathlen > len ? len : _iprobfilepathlen - 1;
    std::memcpy(_probfilepath, path.text, static_cast<size_t>(n));
    _probfilepath[n] = '\0';
  }
  if (_iprobfilepathlen_reqd) *_iprobfilepathlen_reqd = len + 1;
  zq_String_Free(&path);
  return 0;
}

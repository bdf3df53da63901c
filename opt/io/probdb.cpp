// probdb: the problem-database client (see probdb.h).
#include "io/probdb.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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
constexpr int64_t kReplyTtl = 60;                                             // seconds a server reply is reused
constexpr int kStatusOk = 200;                                                // the only status that answers a request
constexpr int kLocateFields = 3;                                  // fields of a locate row: name, unused, value
constexpr const char kUnzipProgram[] = "unzip";                   // the archive program, looked for on PATH
constexpr const char kUnzipVariable[] = "QLVO_UNZIP_PROGRAM";     // its fallback location
constexpr const char kFailedListing[] = "non-existant_file.mat";  // member asked for after a failed listing
constexpr size_t kListingLineBytes = 520;                         // a listing line is handled in pieces of this
constexpr size_t kMaxProgramOutput = 1u << 20;                    // output of the archive program kept at most

extern "C" char **environ;

std::mutex g_mutex;  // guards the settings and the reply cache
std::string g_server;
bool g_server_set = false;
HttpCacheEntry *g_cache = nullptr;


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

// The archive program: found on PATH, else the fallback location; "" when none.
std::string unzip_program() {
    const char *path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    size_t start = 0;
    while (start <= dirs.size() && !dirs.empty()) {
        size_t e = dirs.find(':', start);
        if (e == std::string::npos) e = dirs.size();
        const std::string dir = dirs.substr(start, e - start);
        const std::string cand = (dir.empty() ? std::string(".") : dir) + "/" + kUnzipProgram;
        if (access(cand.c_str(), X_OK) == 0) return cand;
        start = e + 1;
    }
    const char *fallback = std::getenv(kUnzipVariable);
    if (fallback && *fallback && access(fallback, X_OK) == 0) return fallback;
    return "";
}

// Runs program with args (no shell), its output and errors gathered in out.
// 0 with the exit code in *code (-1 when it did not exit normally), or 1
// when it could not be started.
int run_program(const std::string &program, const std::vector<std::string> &args, std::string &out, int *code) {
    int fds[2];
    if (pipe(fds) != 0) return 1;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 2);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    posix_spawn_file_actions_addclose(&fa, fds[1]);
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int r = posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    if (r != 0) {
        close(fds[0]);
        return 1;
    }
    char buf[kListingLineBytes];
    for (;;) {
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (out.size() < kMaxProgramOutput) out.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    int st = 0;
    while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
    *code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return 0;
}

bool matrix_file(const std::string &name) {
    return path_match_ext(name.c_str(), "mat") || path_match_ext(name.c_str(), "mps") ||
           path_match_ext(name.c_str(), "lp");
}

// Takes the matrix file out of a zip archive into the current directory.
// 0 with its name in member, or 1 after a message.
int unpack(void *object, const char *archive, std::string &member) {
    const std::string program = unzip_program();
    if (program.empty()) {
        io_message_text(object, "ERROR: Could not find command-line 'unzip' program in your PATH");
        return 1;
    }
    std::string listing;
    int code = 0;
    if (run_program(program, {"-l", "-q", archive}, listing, &code) != 0) {
        io_message(object, "ERROR: Unzip command failed for \"%s\"", archive);
        return 1;
    }
    member.clear();
    size_t pos = 0;
    while (pos < listing.size()) {
        size_t e = listing.find('\n', pos);
        if (e == std::string::npos) e = listing.size();
        std::string line = listing.substr(pos, e - pos);
        pos = e + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
        const size_t sp = line.find_last_of(" \t");
        const std::string last = sp == std::string::npos ? line : line.substr(sp + 1);
        if (!last.empty() && matrix_file(last)) member = last;
    }
    if (code != 0) member = kFailedListing;
    if (member.empty()) {
        io_message(object, "ERROR: Could not find matrix file in archive \"%s\"", archive);
        io_message_text(object, "");
        return 1;
    }
    // The member lands in the current directory: nothing that climbs out of it.
    if (member[0] == '/' || !plain_file_path(member)) {
        io_message(object, "ERROR: Could not find matrix file in archive \"%s\"", archive);
        io_message_text(object, "");
        return 1;
    }
    io_message(object, "Found matrix file \"%s\" within \"%s\"", member.c_str(), archive);
    std::string output;
    const int r = run_program(program, {"-q", "-o", archive, member}, output, &code);
    int result = 0;
    if (r != 0) {
        io_message(object, "ERROR: Unzip command failed for \"%s\"", archive);
        result = 1;
    } else if (code != 0) {
        io_message(object, "ERROR: Unzip command failed for \"%s\"", archive);
        io_message(object, "%s", output.c_str());
        result = 1;
    }
    io_message_text(object, "");
    return result;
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
        io_message_text(object, "ERROR: Problem name not specified.");
        return 1;
    }
    const std::string host = server();
    if (host.empty()) {
        io_message(object, "ERROR: No problem-database server is configured (set %s to host or host:port).",
                PROBDB_SERVER_VARIABLE);
        return 1;
    }
    zq_String url{}, reply{};
    if (http_build_url(&url, kLocatePath, "pathFormat", "mswin", "name", name, static_cast<const char *>(nullptr)) !=
        0) {
        io_message_text(object, "ERROR: Failed to construct HTTP GET URL (possibly out of memory?)");
        zq_String_FreeList(&url, &reply, static_cast<zq_String *>(nullptr));
        return 1;
    }
    int status = 0, r;
    {
        std::lock_guard<std::mutex> g(g_mutex);
        r = http_get_cached(&g_cache, host.c_str(), url.text, kReplyTtl, &status, &reply);
    }
    if (r != 0 || status != kStatusOk) {
        io_message(object, "ERROR: An error occured while trying to fetch %s%s", host.c_str(), url.text);
        io_message(object, "%s", reply.text ? reply.text : "");
        zq_String_FreeList(&url, &reply, static_cast<zq_String *>(nullptr));
        return 1;
    }
    std::string path;
    bool found = false;
    for (const auto &row : csv_rows(reply.text ? reply.text : "")) {
        if (row.size() != static_cast<size_t>(kLocateFields)) continue;
        if (!row[2].empty() && row[2] != "0") io_message(object, "%s: %s", row[0].c_str(), row[2].c_str());
        if (row[0] == "Path") {
            path = row[2];
            found = true;
        }
    }
    zq_String_FreeList(&url, &reply, static_cast<zq_String *>(nullptr));
    if (!found) {
        io_message(object, "ERROR: Could not find matrix '%s' in database.", name);
        return 1;
    }
    io_message_text(object, "");
    if (!plain_file_path(path) || path.size() >= static_cast<size_t>(FILECACHE_PATH_BYTES)) {
        io_message(object, "ERROR: The database path of matrix '%s' is not a plain file path.", name);
        return 1;
    }
    char local[FILECACHE_PATH_BYTES];
    filecache_copy_in(object, path.c_str(), local);
    io_message(object, "Found matrix at %s", local);
    if (path_match_ext(local, "zip")) {
        std::string member;
        if (unpack(object, local, member) != 0) return 1;
        if (zq_String_Set(usable, member.c_str()) != 0) {
            io_message_text(object, "Out of memory!");
            return 1;
        }
        return 0;
    }
    io_message_text(object, "");
    if (zq_String_Set(usable, local) != 0) {
        io_message_text(object, "Out of memory!");
        return 1;
    }
    io_message_text(object, "");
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

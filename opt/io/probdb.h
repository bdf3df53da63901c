// probdb: client of the problem-database server. Asks the server where the
// file of a named problem lies ("/testing/scripts/matrix_info.csv.php" with
// pathFormat=mswin and the escaped name), lists the attributes it answers,
// brings the file into the local file cache and gives back the path to read.
// The server's address is a setting with no default: probdb_set_server, or
// the environment variable QLVO_PROBDB_SERVER ("host" or "host:port").
// Replies are kept 60 seconds in a process-wide reply cache (own mutex).
// Entry points: QLVOfindprobdb_internal (exported QLVOfindprobdb),
// probdb_locate. A file in a zip archive is taken out with the "unzip"
// program (on PATH, else the location in QLVO_UNZIP_PROGRAM), run without a
// shell, into the current directory; the usable path is then the member's
// name. A member name that is absolute or climbs with ".." is refused.
#pragma once

struct zq_String;

// Environment variable naming the server when none was set.
constexpr const char PROBDB_SERVER_VARIABLE[] = "QLVO_PROBDB_SERVER";

// Sets the server address ("host" or "host:port"); null returns to the
// environment variable.
void probdb_set_server(const char *host);
// Locates a problem; messages on object (null: the global environment).
// 0 with the usable path in *path, or 1 after a message.
int probdb_locate(void *object, const char *name, zq_String *path);
int QLVOfindprobdb_internal(const char *_sprobname, char *_probfilepath, int _iprobfilepathlen,
                            int *_iprobfilepathlen_reqd);
// Empties the reply cache.
void probdb_cache_free();

// textfile: see textfile.h.
#include "util/textfile.h"

#include <cctype>
#include <cstring>
#include <strings.h>

#include "core/problem.h"
#include "core/runtime_assert.h"
#include "port/files.h"

namespace {
constexpr const char *kTextSource = "strutils";  // source name of the plain text reports
constexpr int kBracketLine = 252;                // line reported for an unknown bracket

inline bool space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
inline int lower(char c) { return std::tolower(static_cast<unsigned char>(c)); }

// The problem's current file-name argument. Stand-in until the problem object
// lands: no argument given.
const path_FileNameArg *filename_arg_standin(QLVOprob) {
    static const path_FileNameArg kNone = {1, 0, ""};
    return &kNone;
}

// The fit rule of every append: name, '.', extension and terminator fit.
bool ext_fits(const char *buffer, int size, const char *ext) {
    long room = static_cast<long>(size) - static_cast<long>(std::strlen(buffer)) - 1;
    return room >= static_cast<long>(std::strlen(ext)) + 1;
}

const char *ext_start(const char *name) {
    const char *sep = qlvo::port::last_separator(name);
    return std::strchr(sep ? sep + 1 : name, '.');
}
}  // namespace

// ======================= plain text routines =========================================

char *strutils_TrimRight(char *text) {
    if (!text) return nullptr;
    size_t n = std::strlen(text);
    while (n > 0 && space(text[n - 1])) --n;
    text[n] = '\0';
    return text;
}

char *strutils_TrimLeft(char *text) {
    if (!text) return nullptr;
    size_t skip = 0;
    while (text[skip] && space(text[skip])) ++skip;
    if (skip) std::memmove(text, text + skip, std::strlen(text + skip) + 1);
    return text;
}

char *strutils_Chomp(char *text) {
    if (!text) return nullptr;
    size_t n = std::strlen(text);
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r')) --n;
    text[n] = '\0';
    return text;
}

size_t strutils_strnlen(const char *text, size_t n) {
    size_t i = 0;
    while (i < n && text[i]) ++i;
    return i;
}

int strutils_StrEqual(const char *a, const char *b) {
    if (!a || !b) return (!a && !b) ? 1 : 0;
    return std::strcmp(a, b) == 0 ? 1 : 0;
}

int strutils_StartsWith(const char *text, const char *prefix) {
    if (!text || !prefix) return 0;
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0 ? 1 : 0;
}

int strutils_StartsWithNoCase(const char *text, const char *prefix) {
    if (!text || !prefix) return 0;
    for (size_t i = 0; prefix[i]; ++i)
        if (!text[i] || lower(text[i]) != lower(prefix[i])) return 0;
    return 1;
}

int strutils_EndsWith(const char *text, const char *suffix) {
    if (!text || !suffix) return 0;
    size_t n = std::strlen(text), m = std::strlen(suffix);
    return (n >= m && std::memcmp(text + n - m, suffix, m) == 0) ? 1 : 0;
}

int strutils_EndsWithNoCase(const char *text, const char *suffix) {
    if (!text || !suffix) return 0;
    size_t n = std::strlen(text), m = std::strlen(suffix);
    return (n >= m && strcasecmp(text + n - m, suffix) == 0) ? 1 : 0;
}

int strutils_StrnEqualIgnoreTrailingSpace(const char *a, const char *b, size_t n) {
    size_t i = 0;
    for (; i < n && a[i] && b[i]; ++i)
        if (a[i] != b[i]) return 0;
    if (i == n || (!a[i] && !b[i])) return 1;
    const char *rest = a[i] ? a : b;
    while (i < n && rest[i] && space(rest[i])) ++i;
    return (i == n || !rest[i]) ? 1 : 0;
}

size_t strutils_MultiStringLength(const char *block, int count) {
    if (!block || count <= 0) return 0;
    size_t total = 0;
    for (int k = 0; k < count; ++k) total += std::strlen(block + total) + 1;
    return total;
}

char strutils_ClosingBracket(char opening) {
    switch (opening) {
    case '(':
        return ')';
    case '<':
        return '>';
    case '[':
        return ']';
    case '{':
        return '}';
    default:
        runtime_assert_set_location(kTextSource, kBracketLine);
        runtime_assert_error(nullptr, "Unknown closing bracket for opening bracket '%c'", opening);
        return '\0';
    }
}

// ======================= file-name routines ==========================================

int path_copy_filename_arg(const path_FileNameArg *arg, char *buffer) {
    if (!arg || arg->last < arg->first || arg->first < 1) return 0;
    size_t n = static_cast<size_t>(arg->last - arg->first + 1);
    std::memcpy(buffer, arg->chars + arg->first - 1, n);
    buffer[n] = '\0';
    return 1;
}

int path_get_filename_arg(QLVOprob prob, char *buffer) {
    return path_copy_filename_arg(filename_arg_standin(prob), buffer);
}

int path_from_probname(QLVOprob prob, char *buffer, int size, const char *ext) {
    // A problem without a name gives no file name (never a hidden ".ext").
    int fitted = 0;
    if (!prob || size <= 0 || QLVOgetprobname_buffer(prob, buffer, size, &fitted) != 0 || !fitted || !buffer[0])
        return PATH_NO_FIT;
    return path_add_ext_case(buffer, size, ext, 0);
}

int path_add_default_ext(char *buffer, int size, const char *ext) {
    if (ext_start(buffer)) return 0;
    return path_add_ext_case(buffer, size, ext, 0);
}

int path_add_ext_case(char *buffer, int size, const char *ext, int mode) {
    if (!ext_fits(buffer, size, ext)) return PATH_NO_FIT;
    size_t len = std::strlen(buffer);
    buffer[len] = '.';
    char *dst = buffer + len + 1;
    size_t room = static_cast<size_t>(size) - len - 1;
    if (mode == 0) {
        std::strncpy(dst, ext, room);  // the rest of the buffer is filled with NUL bytes
        return 0;
    }
    size_t i = 0;
    for (; ext[i]; ++i) {
        unsigned char c = static_cast<unsigned char>(ext[i]);
        dst[i] = static_cast<char>(mode == 1 ? std::toupper(c) : std::tolower(c));
    }
    dst[i] = '\0';
    return 0;
}

int path_match_ext(const char *name, const char *ext) {
    if (!name || !ext) return 0;
    size_t n = std::strlen(name), m = std::strlen(ext);
    if (m > n) return 0;
    size_t at = n - m;  // where the extension would start in the name
    for (size_t i = 0; i < m; ++i)
        if (lower(name[at + i]) != lower(ext[i])) return 0;
    if (m > 0 && ext[0] == '.') return static_cast<int>(at + 1);
    if (at == 0 || name[at - 1] != '.') return 0;
    return static_cast<int>(at);
}

int path_has_ext(const char *name) { return (name && ext_start(name)) ? 1 : 0; }

int path_find_with_ext(const char *base, const char *const *exts, char *out) {
    if (!base || !exts) return -1;
    size_t blen = std::strlen(base);
    if (blen > static_cast<size_t>(PATH_WORK_SIZE) - 1) return -1;
    char work[PATH_WORK_SIZE];
    for (int pass = 0; pass < 2; ++pass) {
        for (int k = 0; exts[k]; ++k) {
            std::memcpy(work, base, blen + 1);
            if (path_add_ext_case(work, PATH_WORK_SIZE, exts[k], pass == 0 ? 0 : 1) != 0) work[blen] = '\0';
            if (qlvo::port::file_attributes(work) != qlvo::port::kInvalidFileAttributes) {
                if (out) std::memcpy(out, work, std::strlen(work) + 1);
                return k;
            }
        }
    }
    return -1;
}

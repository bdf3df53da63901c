// ca_messages: stand-in catalogue of the parameter code's messages (see
// ca_messages.h). Owns a small static table and thread-local records.
#include "params/ca_messages.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "params/ca_manager.h"
#include "util/format.h"

namespace {
constexpr int kMessageBuffer = 2056;  // longest message text composed

enum MsgType { kInfo, kWarning, kError };

struct CatalogueEntry {
    int id;
    MsgType type;
    const char *format;
};

// The format texts; "%I64i" is the catalogue's 64-bit decimal form.
const CatalogueEntry kCatalogue[] = {
    {14, kError, "Out of memory (%d)"},
    {131, kError, "Invalid parameter value passed to %s.\nParameter value `%s' is not allowed"},
    {146, kError, "Cannot access control `%d' via attribute routine %s"},
    {147, kError, "Bad internal state found in `Struct' lookup : %d (%s)"},
    {165, kError, "Access denied to problem state : `%s' (%s) 1"},
    {166, kError, "Cannot access control `%s' via attribute routine %s"},
    {167, kError, "Cannot access attribute `%d' via control routine %s"},
    {168, kError, "Cannot access attribute `%s' via control routine %s"},
    {170, kError, "Failed to set default controls"},
    {171, kError, "Cannot access %s type `%d' via routine %s"},
    {172, kError, "Cannot access %s type `%s' via routine %s"},
    {174, kError, "Failed to copy controls"},
    {182, kError, "Name not expected : `%s'\n%s"},
    {183, kError, "Name not recognized : `%s'"},
    {184, kWarning, "Failed to get named value : `%s'"},
    {207, kError, "Control parser: %s"},
    {208, kWarning, "Control parser: %s `%s'"},
    {364, kError, "Invalid parameter value passed to %s.\nParameter value %d is out of range"},
    {510, kWarning,
     "Old style parameter number passed to %s\n            You might want to use parameter with number %d instead"},
    {511, kWarning,
     "The parameter number %d passed to %s will be deleted soon\n            Please refer to the Quelvo Reference "
     "Manual for details"},
    {845, kInfo, "%s"},
    {950, kError, "%s"},
    {975, kError, "Unexpected value for attribute #%d - expected %I64i but value was %I64i"},
    {976, kError, "Unexpected value for attribute #%d - expected %g but value was %g (tolerance=%g)"},
};

thread_local int t_last_id = 0;
thread_local char t_last_text[kMessageBuffer];
thread_local int t_count = 0;
bool g_quiet = false;

const CatalogueEntry *find_entry(int id) {
    for (const CatalogueEntry &e : kCatalogue)
        if (e.id == id) return &e;
    return nullptr;
}

}  // namespace

void ca_raise(CaProblem *prob, int id, ...) {
    const CatalogueEntry *e = find_entry(id);
    va_list ap;
    va_start(ap, id);
    if (e == nullptr) {
        std::snprintf(t_last_text, sizeof t_last_text, "message %d", id);
    } else {
        zq_utils4c_vsnprintf(t_last_text, sizeof t_last_text, e->format, ap);
    }
    va_end(ap);
    t_last_id = id;
    ++t_count;
    MsgType type = e ? e->type : kError;
    if (type == kError && prob != nullptr) {
        prob->lastErrorCode = kCaErrorCode;
        prob->lastMessageNumber = id;
    }
    if (!g_quiet) {
        const char *prefix = type == kError ? "Error: " : type == kWarning ? "Warning: " : "";
        std::fprintf(stderr, "?%d %s%s\n", id, prefix, t_last_text);
    }
}

int ca_last_message_id() { return t_last_id; }
const char *ca_last_message_text() { return t_last_text; }
int ca_message_count() { return t_count; }
void ca_reset_messages() {
    t_last_id = 0;
    t_last_text[0] = '\0';
    t_count = 0;
}
void ca_set_messages_quiet(int quiet) { g_quiet = quiet != 0; }

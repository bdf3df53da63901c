// ca_messages: raising catalogue messages on a problem's parameter record
// (see ca_messages.h). Owns the thread-local record of the last message.
#include "params/ca_messages.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "msg/messaging.h"
#include "msg/msgcatalogue.h"
#include "params/ca_manager.h"
#include "util/format.h"

namespace {
constexpr int kMessageBuffer = 2056;  // longest message text composed

thread_local int t_last_id = 0;
thread_local char t_last_text[kMessageBuffer];
thread_local int t_count = 0;
bool g_quiet = false;

}  // namespace

void ca_raise(CaProblem *prob, int id, ...) {
    const MessageCatalogueEntry &e = zq_Messaging_Entry(id);
    va_list ap;
    va_start(ap, id);
    zq_utils4c_vsnprintf(t_last_text, sizeof t_last_text, e.format, ap);
    va_end(ap);
    t_last_id = id;
    ++t_count;
    if (e.type == kMsgTypeError && prob != nullptr) {
        prob->lastErrorCode = kCaErrorCode;
        prob->lastMessageNumber = e.printed;
    }
    if (prob != nullptr && prob->owner != nullptr) {
        // on the problem embedding the record: its message path
        va_start(ap, id);
        zq_Messaging_RaiseV(prob->owner, "", 0, 0, id, ap);
        va_end(ap);
    } else if (!g_quiet && prob == nullptr && std::strcmp(e.format, "%s") == 0) {
        // the global environment's messages go to its listeners
        zq_Messaging_RaiseGlobal("", 0, 0, id, t_last_text);
    } else if (!g_quiet) {
        const char *prefix = e.type == kMsgTypeError ? "Error: " : e.type == kMsgTypeWarning ? "Warning: " : "";
        if (e.printed == kMsgNoNumber)
            std::fprintf(stderr, "%s%s\n", prefix, t_last_text);
        else
            std::fprintf(stderr, "?%d %s%s\n", e.printed, prefix, t_last_text);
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

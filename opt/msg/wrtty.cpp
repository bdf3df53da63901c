// wrtty: problem lines to message callbacks, log file and console (see wrtty.h).
#include "msg/wrtty.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "io/simplestream.h"
#include "msg/roriv4e.h"

// A unit's log stream: the file layer's CR LF text stream ("textfile").


namespace {
constexpr char kLineEnd[] = "\r\n";         // line end of log files
constexpr int kLineEndLength = 2;
constexpr int kErrorCode = 32;              // a problem's error code after an error message
constexpr int kHandlerTextSize = 2048;      // local text of a failed handler on the global environment

std::atomic<int> g_messages_switch{0};

void close_log(ProbLogFile *log) {
    if (log->file) std::fclose(log->file);
    log->file = nullptr;
    log->state = -1;
    log->name[0] = 0;
}

MsgProblemState *problem_of(void *object) {
    MsgObjectHeader *h = static_cast<MsgObjectHeader *>(object);
    return h && h->kind == kObjProblem ? h->problem : nullptr;
}
}  // namespace

void zq_Messaging_SetMessagesSwitch(int on) { g_messages_switch.store(on ? 1 : 0); }
int zq_Messaging_MessagesSwitch() { return g_messages_switch.load(); }

// ---- CR LF text stream ---------------------------------------------------------------

// ---- a problem's log file ---------------------------------------------------------------

int QLVOsetlogfile_internal(MsgProblemState *ps, const char *name) {
    ProbLogFile *log = ps->log;
    if (!name || !name[0]) {
        close_log(log);
        return 0;
    }
    if (std::strlen(name) > static_cast<size_t>(kLogFileNameMax)) {
        zq_Messaging_Raise(ps->problem, "", 0, 0, MSG_INVALIDSTRINGSIZE);
        return ps->err.errorCode ? ps->err.errorCode : kErrorCode;
    }
    // The file is opened now, so that a name that cannot be opened is reported
    // to the caller; the current log file stays as it was in that case.
    FILE *f = std::fopen(name, "ab");
    if (!f) {
        zq_Messaging_Raise(ps->problem, "", 0, 0, MSG_LOGFILEFAILEDTOOPEN, kLogHandlerNameMax, name);
        return ps->err.errorCode ? ps->err.errorCode : kErrorCode;
    }
    close_log(log);
    std::memcpy(log->name, name, std::strlen(name) + 1);
    log->file = f;
    log->state = 2;
    return 0;
}

int QLVOsetlogfile_impl(MsgProblemState *ps, const char *name) {
    QLVOsetlogfile_internal(ps, name);
    return ps->err.errorCode;
}

int wrtty_logfile_close(MsgProblemState *ps) {
    close_log(ps->log);
    return 0;
}

void wrtty_line(MsgProblemState *ps, const char *text, int length, int mode, int consoleGate) {
    ProbLogFile *log = ps->log;
    const MsgProblemHooks &h = ps->hooks;
    const bool callbacks = h.fireMessageCallbacks && h.fireMessageCallbacks(ps->problem, text, length, mode);
    if (!callbacks && log->state == -1) {
        if (consoleGate != 0 && !zq_Messaging_MessagesSwitch()) return;
        if (h.logSection) h.logSection(ps->problem, 1);
        if (mode != -1) {
            for (int i = 0; i < length; ++i) std::fputc(text[i], stdout);
            if (mode > 0) std::fputc('\n', stdout);
        }
        std::fflush(stdout);
        if (h.logSection) h.logSection(ps->problem, 0);
        return;
    }
    if (log->state == -1) return;
    if (log->state == 0) {
        char name[kLogFileNameMax + 1];
        std::memcpy(name, log->name, sizeof name);
        log->file = std::fopen(name, "ab");
        log->state = log->file ? 2 : 1;
    }
    if (mode == -1) {
        if (log->file) std::fflush(log->file);
        return;
    }
    if (log->state != 2) return;
    if (h.logSection) h.logSection(ps->problem, 1);
    std::fwrite(text, 1, static_cast<size_t>(length), log->file);
    std::fwrite(kLineEnd, 1, kLineEndLength, log->file);
    if (h.logSection) h.logSection(ps->problem, 0);
}

// ---- the problem's default listener ------------------------------------------------------

int zq_Messaging_ProblemListener(MsgNode *, void *object, const char *, void *problem, uint64_t, const char *text,
                                 int type, int number, int, int, int removal) {
    if (removal || object != problem) return 0;
    MsgProblemState *ps = problem_of(problem);
    if (!ps) return 0;
    if (type == kMsgTypeError) {
        ps->err.errorCode = kErrorCode;
        ps->err.errorNumber = number;
        format_bounded(ps->msg.lastErrorText, kMsgProblemTextSize, "%s", text);
    }
    const int ol = ps->outputLog ? *ps->outputLog : 1;
    if (ps->msg.quietLevel == 0 && ol > 0 && type >= ol &&
        (ps->msg.toListeners || (ps->msg.toOutputFile && type >= 2)))
        wrtty_line(ps, text, static_cast<int>(std::strlen(text)), type, 1);
    return 0;
}

// ---- the log-file message handler --------------------------------------------------------

int zq_Messaging_LogFileHandler(void *object, void *context, uint64_t thread, const char *, int, int) {
    MsgObjectHeader *h = static_cast<MsgObjectHeader *>(object);
    if (!h || h->kind != kObjMessagingRecord) return 0;
    MsgRegistrationRecord *rec = reinterpret_cast<MsgRegistrationRecord *>(h);
    if (rec->handler) *rec->handler = zq_Messaging_LogFileHandler;
    const char *name = static_cast<const char *>(context);
    int id = 0;
    if (!name) {
        id = MSG_LOGFILENAMENULL;
    } else if (!name[0]) {
        id = MSG_LOGFILENAMEEMPTY;
    } else {
        int n = 0;
        for (; n <= kLogHandlerNameMax && name[n]; ++n)
            if (static_cast<unsigned char>(name[n]) >= 128) {
                id = MSG_LOGFILENAMECONTAINSNONASCII;
                break;
            }
        if (!id && n > kLogHandlerNameMax) id = MSG_LOGFILENAMETOOLONG;
    }
    if (!id) {
        MessagingUnit *u = rec->unit;
        if (u->logStream) u->logStream->ops->close(u->logStream);
        u->logStream = SimpleStream_TextFile_Create(name, 0);
        if (u->logStream) return 0;
        id = MSG_LOGFILEFAILEDTOOPEN;
    }
    MsgObjectHeader *target = static_cast<MsgObjectHeader *>(rec->object);
    const bool named = id == MSG_LOGFILENAMETOOLONG || id == MSG_LOGFILEFAILEDTOOPEN;
    if (target && target->kind != kObjGlobalEnv) {
        if (named)
            zq_Messaging_RaiseApi(target, "", 0, 0, id, kLogHandlerNameMax, name);
        else
            zq_Messaging_RaiseApi(target, "", 0, 0, id);
        return 1;
    }
    // The global environment: the text is made here with the entry's number.
    const MessageCatalogueEntry &e = zq_Messaging_Entry(id);
    char format[kHandlerTextSize];
    char text[kHandlerTextSize];
    zq_utils4c_snprintf(format, sizeof format, "?%%3i Error: %s", e.format);
    if (named)
        format_bounded(text, sizeof text, format, e.printed, kLogHandlerNameMax, name);
    else
        format_bounded(text, sizeof text, format, e.printed);
    MessagingUnit *u = rec->unit;
    MsgObjectHeader *owner = u ? static_cast<MsgObjectHeader *>(u->owner) : nullptr;
    if (owner && owner->fireHandlers) {
        owner->fireHandlers(owner, rec, thread, text, e.type, e.printed);
    } else {
        std::fputs(text, stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
    return 1;
}

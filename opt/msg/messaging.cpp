// messaging: the message printer and per-object message settings (see messaging.h).
#include "msg/messaging.h"
#include "io/simplestream.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "msg/messagingtools.h"
#include "msg/roriv4e.h"
#include "msg/wrtty.h"
#include "util/format.h"

namespace {
constexpr unsigned kRepeatHoldBack = 22;     // counted repetitions from which messages are held back
constexpr int kPrefixBufferSize = 1024;      // local buffer of a prefixed format
constexpr int kPrefixExtra = 5;              // "?", " ", ": " and the terminator
constexpr int kProblemTextSize = kMsgProblemTextSize;
constexpr double kFixedLimitDigits = 11;     // digits of the fixed form after the sign
constexpr double kRoundUpMantissa = 9.999995;  // a quotient that prints as 10.00000
constexpr int kFixedWidth = 12;              // width of the number form
constexpr double kSubnormalLift = 1e300;      // lifts a tiny value before its power of ten divides it
constexpr int kSubnormalLiftDigits = 300;     // the power of ten of that lift
constexpr int kErrorCode = 32;               // a problem's error code after an error message

std::atomic<MsgObjectHeader *> g_global{nullptr};
std::atomic<long> g_raised[kMsgCatalogueSize];

const char *const kClassTypeName[] = {nullptr, "QLVOobject", "QLVOmessagingadmin", "QLVOnamelist", "QLVOglobalenv",
                                      "QLVOmipsolpool", "QLVOmipsolenum", "QLVOprobperturber", "QLVObranchobject",
                                      "QLVOparman", "QLVOprob"};

// MessageObjectClass of an object kind; 0 for a destroyed or unknown object.
int object_class(int kind) {
    static const int kClassOfKind[] = {10, 4, 5, 2, 3, 6, 7, 8, 9};
    return kind >= 0 && kind <= 8 ? kClassOfKind[kind] : 0;
}

int output_log(const MsgProblemState *ps) { return ps->outputLog ? *ps->outputLog : 1; }

int decimal_width(int n) {
    if (n <= 0) return 1;
    return static_cast<int>(std::floor(std::log10(static_cast<double>(n)))) + 1;
}

void keep_text(MessagingUnit *u, const char *text, int number) {
    u->lastErrorType = kMsgTypeError;
    u->lastErrorNumber = number;
    size_t need = std::strlen(text) + 1;
    if (u->lastErrorCapacity < need) {
        char *p = static_cast<char *>(std::realloc(u->lastErrorText, need));
        if (!p) return;  // type and number are kept, the old text stays
        u->lastErrorText = p;
        u->lastErrorCapacity = need;
    }
    std::memcpy(u->lastErrorText, text, need);
}

// A prefixed format in a local buffer, or on the heap when it is long.
struct PrefixedFormat {
    char local[kPrefixBufferSize];
    char *heap = nullptr;
    const char *text = nullptr;
    ~PrefixedFormat() { std::free(heap); }
    void build(const MessageCatalogueEntry &e) {
        if (e.type != kMsgTypeWarning && e.type != kMsgTypeError) {
            text = e.format;
            return;
        }
        const char *kind = e.type == kMsgTypeWarning ? "Warning" : "Error";
        int width = decimal_width(e.printed);
        size_t need = std::strlen(kind) + std::strlen(e.format) + static_cast<size_t>(width) + kPrefixExtra;
        char *buf = local;
        size_t size = sizeof local;
        if (need > sizeof local && (heap = static_cast<char *>(std::malloc(need)))) {
            buf = heap;
            size = need;
        }
        zq_utils4c_snprintf(buf, size, "?%*.i %s: %s", width, e.printed, kind, e.format);
        text = buf;
    }
};

void record_problem_error(MsgProblemState *ps, int number, const char *format, va_list ap) {
    va_list cp;
    va_copy(cp, ap);
    format_bounded_ex_v(ps->msg.lastErrorText, kProblemTextSize, zq_Messaging_FormatDouble, &ps->msg.outputTolerance,
                        format, cp);
    va_end(cp);
    ps->err.errorNumber = number;
    ps->err.errorCode = kErrorCode;
}

void problem_path(MsgObjectHeader *hdr, const MessageCatalogueEntry &e, bool silenced, const char *source, int line,
                  const char *format, va_list ap) {
    MsgProblemState *ps = hdr->problem;
    if (!ps) return;
    const int ol = output_log(ps);
    if (!silenced && ps->msg.quietLevel <= 0 && ol > 0 && e.type >= ol) {
        if (ps->msg.quietLevel < 0) {
            int len = ps->msg.collectedLength;
            if (len < kProblemTextSize) {
                int at = len;
                if (len > 0) ps->msg.collectedText[len - 1] = '\n';
                va_list cp;
                va_copy(cp, ap);
                char *dst = ps->msg.collectedText + at;
                int n = format_bounded_v(dst, static_cast<size_t>(kProblemTextSize - at), format, cp);
                va_end(cp);
                ps->msg.collectedLength = len + static_cast<int>(std::strlen(dst)) + 1;
                (void)n;
            }
            return;
        }
        if (ps->msg.toOutputFile && (ps->msg.toListeners || e.type <= kMsgTypeInfo) && ps->hooks.writeReportLine) {
            char line_text[kProblemTextSize];
            va_list cp;
            va_copy(cp, ap);
            format_bounded_ex_v(line_text, sizeof line_text, zq_Messaging_FormatDouble, &ps->msg.outputTolerance,
                                format, cp);
            va_end(cp);
            ps->hooks.writeReportLine(ps->problem, line_text, static_cast<int>(std::strlen(line_text)));
        }
        if (ps->msg.toListeners || (ps->msg.toOutputFile && e.type > kMsgTypeInfo)) {
            MsgNode *node = ps->ownUnit.node;
            if (!node) {
                MsgObjectHeader *g = zq_Messaging_GlobalObject();
                node = g ? g->unit.node : nullptr;
            }
            const bool info = e.type == kMsgTypeInfo;
            if (ps->hooks.callbackSection) ps->hooks.callbackSection(ps->problem, 1);
            va_list cp;
            va_copy(cp, ap);
            Mu_Dispatch(node, hdr, "QLVOprob", e.type, e.printed, source, line,
                        info ? zq_Messaging_FormatDouble : nullptr, info ? &ps->msg.outputTolerance : nullptr, nullptr,
                        nullptr, format, cp);
            va_end(cp);
            if (ps->hooks.callbackSection) ps->hooks.callbackSection(ps->problem, 0);
        }
        return;
    }
    if (e.type == kMsgTypeError) record_problem_error(ps, e.printed, format, ap);
}

// No object and no global environment yet: one line on standard error.
void raise_to_stderr(const char *format, va_list ap) {
    char text[kPrefixBufferSize];
    format_bounded_v(text, sizeof text, format, ap);
    std::fprintf(stderr, "%s\n", text);
}
}  // namespace

void zq_Messaging_SetGlobalObject(MsgObjectHeader *global) { g_global.store(global); }
MsgObjectHeader *zq_Messaging_GlobalObject() { return g_global.load(); }
void zq_Messaging_Init() {}

long zq_Messaging_RaisedCount(int id) {
    return id >= 0 && id < kMsgCatalogueSize ? g_raised[id].load(std::memory_order_relaxed) : 0;
}

int zq_Messaging_RaiseV(void *object, const char *source, int line, int, int id, va_list ap) {
    if (id < 0 || id > kMsgLastId) return 0;
    g_raised[id].fetch_add(1, std::memory_order_relaxed);
    const MessageCatalogueEntry &e = zq_MessageCatalogue[id];
    if (!object) object = zq_Messaging_GlobalObject();
    if (!object) {
        PrefixedFormat pf;
        pf.build(e);
        va_list cp;
        va_copy(cp, ap);
        raise_to_stderr(pf.text, cp);
        va_end(cp);
        return 0;
    }
    MsgObjectHeader *hdr = static_cast<MsgObjectHeader *>(object);
    const int cls = object_class(hdr->kind);
    if (cls == 0) return 0;

    // Repeat suppression on the header unit.
    bool silenced = false;
    if (id != MSG_LASTMESSAGEREPEATED) {
        MessagingUnit *u = &hdr->unit;
        Mu_Lock(u->node);
        if (e.type != kMsgTypeInfo && id == u->lastId) {
            const bool frozen = cls == 10 && hdr->problem && output_log(hdr->problem) <= 0;
            if (!frozen) ++u->repeatCount;
            if (u->repeatCount >= kRepeatHoldBack)
                silenced = true;
            else
                u->lastId = id;
        } else {
            if (u->repeatCount >= kRepeatHoldBack && id != u->lastId) {
                int held = static_cast<int>(u->repeatCount - (kRepeatHoldBack - 1));
                u->lastId = 0;
                u->repeatCount = 0;
                zq_Messaging_Raise(object, source, line, 0, MSG_LASTMESSAGEREPEATED, held, held == 1 ? "" : "s");
            }
            u->lastId = id;
        }
        Mu_Unlock(u->node);
    }

    PrefixedFormat pf;
    pf.build(e);
    switch (cls) {
        case 10:
            problem_path(hdr, e, silenced, source, line, pf.text, ap);
            break;
        case 2:
        case 9:
            break;
        default: {
            if (silenced) break;
            zq_FormatDoubleFn dbl = nullptr;
            void *dblctx = nullptr;
            if (cls == 6 && e.type == kMsgTypeInfo && hdr->outputTolerance) {
                dbl = zq_Messaging_FormatDouble;
                dblctx = hdr->outputTolerance;
            }
            va_list cp;
            va_copy(cp, ap);
            Mu_Dispatch(hdr->unit.node, object, kClassTypeName[cls], e.type, e.printed, source, line, dbl, dblctx,
                        zq_Messaging_KeepLastError, &hdr->unit, pf.text, cp);
            va_end(cp);
            break;
        }
    }
    return 0;
}

#define QLVO_MSG_RAISE_FORM(NAME)                                                    \
    int NAME(void *object, const char *source, int line, int unused, int id, ...) { \
        va_list ap;                                                                 \
        va_start(ap, id);                                                           \
        int rc = zq_Messaging_RaiseV(object, source, line, unused, id, ap);         \
        va_end(ap);                                                                 \
        return rc;                                                                  \
    }
QLVO_MSG_RAISE_FORM(zq_Messaging_Raise)
QLVO_MSG_RAISE_FORM(zq_Messaging_RaiseApi)
QLVO_MSG_RAISE_FORM(zq_Messaging_RaiseMsp)
QLVO_MSG_RAISE_FORM(zq_Messaging_RaiseMse)
QLVO_MSG_RAISE_FORM(zq_Messaging_RaiseNameList)
QLVO_MSG_RAISE_FORM(zq_Messaging_RaiseBranchObject)
#undef QLVO_MSG_RAISE_FORM

int zq_Messaging_RaiseRefusal(void *object, const char *source, int line, int unused, int id, ...) {
    va_list ap;
    va_start(ap, id);
    va_list cp;
    va_copy(cp, ap);
    int rc = zq_Messaging_RaiseV(object, source, line, unused, id, cp);
    va_end(cp);
    auto *hdr = static_cast<MsgObjectHeader *>(object);
    if (hdr && id >= 0 && id <= kMsgLastId && object_class(hdr->kind) == 10 && hdr->problem &&
        hdr->problem->err.errorCode == 0) {
        PrefixedFormat pf;
        pf.build(zq_MessageCatalogue[id]);
        record_problem_error(hdr->problem, zq_MessageCatalogue[id].printed, pf.text, ap);
    }
    va_end(ap);
    return rc;
}

int zq_Messaging_RaiseGlobal(const char *source, int line, int unused, int id, ...) {
    va_list ap;
    va_start(ap, id);
    int rc = zq_Messaging_RaiseV(zq_Messaging_GlobalObject(), source, line, unused, id, ap);
    va_end(ap);
    return rc;
}

void zq_Messaging_PrintfInfo(void *object, const char *format, ...) {
    char text[kMsgPrintfBufferSize];
    va_list ap;
    va_start(ap, format);
    format_bounded_v(text, sizeof text, format, ap);
    va_end(ap);
    zq_Messaging_Raise(object, "", 0, 0, MSG_DISPLAYCSTRING, text);
}

void zq_Messaging_PrintfApiError(void *object, const char *format, ...) {
    char text[kMsgPrintfBufferSize];
    va_list ap;
    va_start(ap, format);
    format_bounded_v(text, sizeof text, format, ap);
    va_end(ap);
    zq_Messaging_RaiseApi(object, "", 0, 0, MSG_GENERICERRORMSG, text);
}

void zq_Messaging_PrintfTrace(MsgProblemState *ps, const char *name, const char *file, int line,
                              const char *format, ...) {
    char trace[kMsgPrintfBufferSize];
    char text[kMsgPrintfBufferSize];
    const int thread = ps->mipThreadId ? *ps->mipThreadId : 0;
    format_bounded(trace, sizeof trace, "[thread %3d | %s:%6d] %s: %s ", thread, file ? file : "", line,
                   name ? name : "", format ? format : "");
    va_list ap;
    va_start(ap, format);
    format_bounded_v(text, sizeof text, trace, ap);
    va_end(ap);
    zq_Messaging_Raise(ps->problem, "", 0, 0, MSG_DISPLAYCSTRING, text);
}

// ---- the 12-character number form ------------------------------------------------

void zq_Messaging_FormatDouble(void *tolerance, double value, int64_t, char *out, int) {
    out[0] = 0;
    if (!std::isfinite(value)) {  // the words, right-aligned in the field, never a made-up exponent
        zq_utils4c_snprintf(out, kMsgDoubleTextSize, "%*s", kFixedWidth,
                            std::isnan(value) ? "NaN" : value < 0 ? "-Infinity" : "Infinity");
        return;
    }
    const double tol = tolerance ? *static_cast<const double *>(tolerance) : 0.0;
    if (tol > std::fabs(value)) value = 0.0;
    bool fixed = value == 0.0;
    if (!fixed) {
        int e = static_cast<int>(std::trunc(std::log10(std::fabs(value))));
        if (e > 9) {
            double q = value / std::pow(10.0, e);
            if (std::fabs(q) >= kRoundUpMantissa) q = value / std::pow(10.0, ++e);
            zq_utils4c_snprintf(out, kMsgDoubleTextSize, "% .5fE%+0.2d", q, e);
            return;
        }
        if (e < -2) {
            int x = e - 1;
            // Scaled in two steps: 10^x alone is 0 for the smallest (subnormal) values.
            const double lifted = value * kSubnormalLift;
            auto mantissa = [&](int k) { return lifted / std::pow(10.0, k + kSubnormalLiftDigits); };
            if (std::fabs(mantissa(x)) >= kRoundUpMantissa) x = e;
            zq_utils4c_snprintf(out, kMsgDoubleTextSize, "% .5fE%+0.2d", mantissa(x), x);
            return;
        }
        fixed = true;
    }
    int n = zq_utils4c_snprintf(out, kMsgDoubleTextSize, "% #12.6f", value);
    if (n > kFixedWidth) {
        const char *dot = std::strchr(out, '.');
        int prec = static_cast<int>(kFixedLimitDigits) - static_cast<int>(dot ? dot - out : n);
        if (prec < 0) prec = 0;
        zq_utils4c_snprintf(out, kMsgDoubleTextSize, "% #12.*f", prec, value);
    }
    if (out[3] == ' ' && out[4] == '0') {
        out[4] = ' ';
    } else if (out[3] == '-' && out[4] == '0') {
        out[3] = ' ';
        out[4] = '-';
    }
}

void zq_Messaging_KeepLastError(void *unit, const char *text, int type, int number) {
    if (type == kMsgTypeError && unit) keep_text(static_cast<MessagingUnit *>(unit), text, number);
}

// ---- problem message state -------------------------------------------------------

void zq_Messaging_ProblemStateInit(MsgProblemState *ps, void *problem, int32_t *outputLog) {
    std::memset(ps, 0, sizeof *ps);
    ps->problem = problem;
    ps->outputLog = outputLog;
    ps->msg.toListeners = 1;
    ps->log = &ps->ownLog;
    ps->ownLog.state = -1;
}

int zq_Messaging_ProblemAttach(MsgProblemState *ps, MsgNode *parent) {
    if (Mu_StateUpdate(&ps->ownUnit.node, parent, nullptr, "zq_messaging", __LINE__)) return 1;
    return Mu_ListenerUpdate(ps->ownUnit.node, 1, 0, zq_Messaging_ProblemListener, ps->problem, nullptr);
}

void zq_Messaging_ProblemDetach(MsgProblemState *ps) {
    if (!ps->ownUnit.node) return;
    Mu_ListenerUpdate(ps->ownUnit.node, 0, 0, zq_Messaging_ProblemListener, ps->problem, nullptr);
    Mu_NodeRelease(&ps->ownUnit.node);
}

void msg_set_output_tolerance(MsgProblemState *ps, const double *tolerance) { ps->msg.outputTolerance = *tolerance; }

void msg_output_suppress(MsgProblemState *ps) {
    ps->msg.savedOutputLog = output_log(ps);
    ps->msg.savedErrorCode = ps->err.errorCode;
    ps->msg.savedErrorNumber = ps->err.errorNumber;
    if (ps->outputLog) *ps->outputLog = 0;
}

void msg_output_restore(MsgProblemState *ps) {
    if (output_log(ps) == 0) {
        ps->err.errorCode = ps->msg.savedErrorCode;
        ps->err.errorNumber = ps->msg.savedErrorNumber;
    }
    if (ps->outputLog) *ps->outputLog = ps->msg.savedOutputLog;
}

void zq_Messaging_SetOutputMode(MsgProblemState *ps, const int *mode) {
    switch (*mode) {
        case 0: ps->msg.toOutputFile = 0; ps->msg.toListeners = 1; break;
        case 1: ps->msg.toOutputFile = 1; ps->msg.toListeners = 1; break;
        case 6: ps->msg.toOutputFile = 1; ps->msg.toListeners = 0; break;
        default: break;
    }
}

void kernel_reset_after_error(MsgProblemState *ps) {
    if (ps->hooks.resetAfterError) ps->hooks.resetAfterError(ps->problem);
    ps->err.errorCode = 0;
    ps->err.errorNumber = 0;
    ps->msg.lastErrorText[0] = 0;
}

// ---- message handlers --------------------------------------------------------------

int zq_Messaging_AddListener(void *object, MessagingUnit *unit, void *owner, MsgHandlerFn *handler, void **context,
                             MsgNode *parent, MsgNode *move) {
    MsgRegistrationRecord rec{};
    rec.header.kind = kObjMessagingRecord;
    rec.object = object;
    rec.unit = unit;
    rec.handler = handler;
    rec.context = context;
    unit->listenerFlag = 1;
    if (!unit->node && Mu_StateUpdate(&unit->node, parent, move, "zq_messaging", 426)) return 1;
    if (Mu_ListenerUpdate(unit->node, 1, 0, zq_Messaging_UnitListener, unit, nullptr)) return 1;
    if (handler && *handler && (*handler)(&rec, context ? *context : nullptr, Mu_ThreadId(), nullptr, 0, 0) != 0)
        return 1;
    unit->owner = owner;
    return 0;
}

namespace {
// Closes the unit's log stream, if any.
void close_log_stream(MessagingUnit *unit) {
    if (!unit->logStream) return;
    unit->logStream->ops->close(unit->logStream);
    unit->logStream = nullptr;
}
}  // namespace

int zq_Messaging_UnitListener(MsgNode *, void *object, const char *, void *ud, uint64_t thread, const char *text,
                              int type, int number, int, int depth, int removal) {
    if (removal) return 0;
    MessagingUnit *u = static_cast<MessagingUnit *>(ud);
    if (type == kMsgTypeError && depth == 1) keep_text(u, text, number);
    if (u->logStream) {
        u->logStream->ops->write(u->logStream, text, std::strlen(text));
        u->logStream->ops->write(u->logStream, "\n", 1);
    }
    if (u->owner) {
        MsgObjectHeader *owner = static_cast<MsgObjectHeader *>(u->owner);
        if (owner->fireHandlers) owner->fireHandlers(u->owner, object, thread, text, type, number);
    }
    return 0;
}

void zq_Messaging_FreeUnit(void *, int, MessagingUnit *unit) {
    close_log_stream(unit);
    if (unit->node) {
        Mu_ListenerUpdate(unit->node, 0, 0, zq_Messaging_UnitListener, unit, nullptr);
        Mu_NodeRelease(&unit->node);
    }
    std::free(unit->lastErrorText);
    std::memset(unit, 0, sizeof *unit);
}

int zq_Messaging_RemoveLogHandler(void *, MessagingUnit *unit, void *, MsgHandlerFn handler) {
    if (handler == zq_Messaging_LogFileHandler) close_log_stream(unit);
    return 0;
}

// ---- message status and type filters --------------------------------------------------

namespace {
MessagingAdmin *global_admin() {
    MsgObjectHeader *g = zq_Messaging_GlobalObject();
    return g ? Mu_NodeAdmin(g->unit.node) : nullptr;
}
bool status_entry(int id, int code) {
    const MessageCatalogueEntry &e = zq_MessageCatalogue[id];
    return e.type != kMsgTypeInfo && e.type != 0 && e.printed == code;
}
}  // namespace

int QLVOsetmessagestatus_internal(MsgProblemState *ps, int code, int enabled) {
    for (int id = 1; id <= kMsgLastId; ++id) {
        if (!status_entry(id, code)) continue;
        int rc = ps ? Mu_ListenerFilterSet(ps->ownUnit.node, zq_Messaging_ProblemListener, ps->problem, 0, !enabled,
                                           kFilterNumbers, code, nullptr)
                    : Mu_AdminFilterSet(global_admin(), !enabled, kFilterNumbers, code);
        if (rc) return 1;
    }
    return 0;
}

int QLVOgetmessagestatus_internal(MsgProblemState *ps, int code, int *status) {
    int entries = 0, held = 0;
    for (int id = 1; id <= kMsgLastId; ++id) {
        if (!status_entry(id, code)) continue;
        ++entries;
        held += ps ? Mu_ListenerFilterGet(ps->ownUnit.node, zq_Messaging_ProblemListener, ps->problem, kFilterNumbers,
                                          code)
                   : Mu_AdminFilterGet(global_admin(), kFilterNumbers, code);
    }
    *status = entries != held ? 1 : 0;
    return 0;
}

int zq_Messaging_SetTypeFilter(void *object, int level, int *out) {
    if (out) *out = 0;
    MsgNode *node = object ? static_cast<MsgObjectHeader *>(object)->unit.node : nullptr;
    if (Mu_FiltersReset(node, 0, 1, 1, nullptr)) return 1;
    static const int kAll[] = {kMsgTypeInfo, kMsgTypeWarning, kMsgTypeError};
    int n = level == 0 || level > 4 ? 3 : level == 4 ? 2 : level == 3 ? 1 : 0;
    for (int i = 0; i < n; ++i)
        if (Mu_SlotFilterSet(node, kSlotOwnStop, 1, kFilterTypes, kAll[i], nullptr) == 0)
            Mu_SlotFilterSet(node, kSlotOwnMute, 1, kFilterTypes, kAll[i], nullptr);
    return 0;
}

void zq_Messaging_GetLastError(MessagingUnit *unit, char *buffer, int64_t *size, int *number) {
    if (!unit || !unit->node) return;
    Mu_Lock(unit->node);
    if (number) *number = unit->lastErrorNumber;
    int64_t n = (unit->lastErrorText ? static_cast<int64_t>(std::strlen(unit->lastErrorText)) : 0) + 1;
    if (!buffer) {
        if (size) *size = n;
    } else if (size && *size > 0) {
        int64_t s = *size;
        if (n == 1) {
            buffer[0] = 0;
        } else {
            int64_t copy = s >= n ? n - 1 : s - 1;
            std::memcpy(buffer, unit->lastErrorText, static_cast<size_t>(copy));
            buffer[copy] = 0;
        }
    }
    Mu_Unlock(unit->node);
}

int zq_Messaging_GetProblemErrorText(const MsgProblemState *ps, char *buffer) {
    if (!ps || !buffer) return 0;
    std::memcpy(buffer, ps->msg.lastErrorText, kMsgProblemTextSize);
    buffer[kMsgProblemTextSize - 1] = 0;
    return 0;
}

void zq_Messaging_CopyLastError(MsgProblemState *dest, const MsgProblemState *src) {
    if (src->err.errorCode == 0 || dest->err.errorCode != 0) return;
    dest->err = src->err;
    std::memcpy(dest->msg.lastErrorText, src->msg.lastErrorText, kMsgProblemTextSize);
    dest->msg.lastErrorText[kMsgProblemTextSize - 1] = 0;
}

// messaging: the message printer and the per-object message settings.
//
// zq_Messaging_Raise is the one operation through which library code emits a
// numbered catalogue message on an object: it looks the id up in the catalogue,
// applies repeat suppression per object (the 22nd counted repetition and those
// after it are held back and summarised by "Last message repeated %d time%s";
// information messages are never held back), puts "?<number> Warning: " or
// "?<number> Error: " in front of the format, keeps errors as the last error,
// and hands the message to the messaging administration for delivery to the
// listeners (a problem's default listener writes its lines to the message
// callbacks, the log file or the console; see wrtty.h). Formatting goes only
// through the library's format engine; callers' texts are passed as values of
// the "%s" entries, never used as formats.
//
// Also here: the printf-style raisers of free text, the 12-character number
// form, a problem's quiet sections and output mode, message handlers on
// objects (zq_Messaging_AddListener and the unit listener), message status by
// printed number, type filters of pools and enumerators, and last errors.
//
// Objects are seen through msgobject.h. A raise with a null object goes to the
// global environment registered with zq_Messaging_SetGlobalObject; before one
// is registered it is written to standard error. Owns: the registered global
// object pointer and per-id raise counters; units own their last-error texts.
#pragma once
#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "msg/msgcatalogue.h"
#include "msg/msgobject.h"

// ---- raising --------------------------------------------------------------------

// Raises catalogue message `id` on `object` with the values of the entry's
// format. `source`/`line` go to the dispatch unchanged; `unused` is ignored.
// Returns 0 (the printer never fails visibly).
int zq_Messaging_Raise(void *object, const char *source, int line, int unused, int id, ...);
int zq_Messaging_RaiseV(void *object, const char *source, int line, int unused, int id, va_list ap);
// The same operation under the names of the modules that raise through it.
int zq_Messaging_RaiseApi(void *object, const char *source, int line, int unused, int id, ...);
int zq_Messaging_RaiseMsp(void *object, const char *source, int line, int unused, int id, ...);
int zq_Messaging_RaiseMse(void *object, const char *source, int line, int unused, int id, ...);
int zq_Messaging_RaiseNameList(void *object, const char *source, int line, int unused, int id, ...);
int zq_Messaging_RaiseBranchObject(void *object, const char *source, int line, int unused, int id, ...);
// A refusal: raises error `id` on `object` like zq_Messaging_RaiseApi and,
// when the object is a problem whose error state the raise left clear (the
// message is switched off or the output silenced), records the error all the
// same, so that a refusal and its last error never depend on a message filter.
int zq_Messaging_RaiseRefusal(void *object, const char *source, int line, int unused, int id, ...);
// On the global environment object (where no object is at hand).
int zq_Messaging_RaiseGlobal(const char *source, int line, int unused, int id, ...);

// Size of the buffers of the printf-style raisers (terminator included).
constexpr int kMsgPrintfBufferSize = 512;
// Formats into 512 characters (cut when longer) and raises 845 "%s" (information).
void zq_Messaging_PrintfInfo(void *object, const char *format, ...);
// The same raising 949 "%s" (error).
void zq_Messaging_PrintfApiError(void *object, const char *format, ...);

// Builds "[thread %3d | %s:%6d] %s: %s " from the problem's MIPTHREADID, the
// file, the line, the name and the caller's format, formats the values with it
// (512 characters at most each) and raises 845 with the result.
void zq_Messaging_PrintfTrace(MsgProblemState *problem, const char *name, const char *file, int line,
                              const char *format, ...);

// Number of messages raised so far with `id` (all objects; for tests).
long zq_Messaging_RaisedCount(int id);

// The global environment's header; null to unregister.
void zq_Messaging_SetGlobalObject(MsgObjectHeader *global);
MsgObjectHeader *zq_Messaging_GlobalObject();
// The messaging component's start-up step (nothing to do).
void zq_Messaging_Init();

// ---- number form, last errors, quiet sections -------------------------------------

// Size of the output buffer of zq_Messaging_FormatDouble.
constexpr int kMsgDoubleTextSize = 32;
// The 12-character number form of "%g" in problem and enumerator output. The
// context is a pointer to the tolerance (magnitudes below it print as 0); the
// precision is ignored. Fits the format engine's g formatter slot.
void zq_Messaging_FormatDouble(void *tolerance, double value, int64_t precision, char *out, int alternate);
// Text hook of the dispatch for objects other than problems: keeps type-4 texts.
void zq_Messaging_KeepLastError(void *unit, const char *text, int type, int number);

void msg_set_output_tolerance(MsgProblemState *problem, const double *tolerance);
void msg_output_suppress(MsgProblemState *problem);
void msg_output_restore(MsgProblemState *problem);
// 0: (toOutputFile, toListeners) = (0, 1); 1: (1, 1); 6: (1, 0); other values: no change.
void zq_Messaging_SetOutputMode(MsgProblemState *problem, const int *mode);
// After a fatal work-file message (raised by the caller in output mode 0):
// closes the problem's work files, clears its stop state and its error state.
void kernel_reset_after_error(MsgProblemState *problem);

// ---- problem set-up (called by the problem object) -------------------------------

// Defaults of a new problem's message fields (mode 0, quiet 0, no log file).
void zq_Messaging_ProblemStateInit(MsgProblemState *ps, void *problem, int32_t *outputLog);
// Creates the problem's own node below `parent` and adds its default listener.
int zq_Messaging_ProblemAttach(MsgProblemState *ps, MsgNode *parent);
// Removes the default listener and releases the problem's own node.
void zq_Messaging_ProblemDetach(MsgProblemState *ps);

// ---- message handlers and per-object settings --------------------------------------

// A message handler of an object: (object, context, thread, text, type, number).
// Its first call gets the registration record (kind 3) and no text.
typedef int (*MsgHandlerFn)(void *object, void *context, uint64_t thread, const char *text, int type, int number);

// The registration record handed to a new handler's first call.
struct MsgRegistrationRecord {
    MsgObjectHeader header;  // kind 3, type name "QLVOmessagingadmin"
    void *object;
    MessagingUnit *unit;
    MsgHandlerFn *handler;   // caller's variable holding the handler
    void **context;          // caller's variable holding the context
};

int zq_Messaging_AddListener(void *object, MessagingUnit *unit, void *owner, MsgHandlerFn *handler, void **context,
                             MsgNode *parent, MsgNode *move);
int zq_Messaging_UnitListener(MsgNode *node, void *object, const char *typeName, void *unit, uint64_t thread,
                              const char *text, int type, int number, int repeat, int depth, int removal);
void zq_Messaging_FreeUnit(void *object, int ignored, MessagingUnit *unit);
// Closes the unit's log stream when the handler being replaced or removed is the log-file handler.
int zq_Messaging_RemoveLogHandler(void *object, MessagingUnit *unit, void *owner, MsgHandlerFn handler);

// Message status by printed number (problem, or null for every object).
int QLVOsetmessagestatus_internal(MsgProblemState *problem, int code, int enabled);
int QLVOgetmessagestatus_internal(MsgProblemState *problem, int code, int *status);
// Output level of a pool or enumerator: 0 silent, 1-2 all, 3 warnings and errors, 4 errors.
int zq_Messaging_SetTypeFilter(void *object, int level, int *out);
// Last error of a unit: size in = buffer size, out = length needed (with a null buffer).
void zq_Messaging_GetLastError(MessagingUnit *unit, char *buffer, int64_t *size, int *number);
// Copies the problem's last error text into a caller buffer of kMsgProblemTextSize.
int zq_Messaging_GetProblemErrorText(const MsgProblemState *problem, char *buffer);
void zq_Messaging_CopyLastError(MsgProblemState *dest, const MsgProblemState *src);

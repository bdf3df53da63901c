// cbbracket: the bracket around every call of user callbacks. callback_enter
// picks the callback mutex that serialises the call (none, the object's own,
// or the shared one of a parallel search), counts the problem's callback
// nesting depth, keeps the row-wise matrix copy alive while callbacks may use
// it and raises the problem's call context (function_context) so that the
// entry frame can refuse calls that are unsafe inside that kind of callback;
// callback_leave undoes it in reverse. cb_generic_begin/_end bracket a
// generic named callback with the shared callback mutex of a parallel search.
// Callers: every fire routine (cbkinds, events, cbmessage) once around the
// generic callback and once around the whole list. Owns no memory; holds the
// chosen mutex from enter to leave.
#pragma once
#include <cstdint>

// One static record per callback kind and per internal event.
struct CbKindDescriptor {
    const char *name;         // kind name, e.g. "lplog"; the event name for an event
    const char *displayName;  // capitalised name; "_" for an event
    int32_t serialised;       // 1 serialised (mutex and context); 0 neither; 2 internal event
    int32_t functionId;       // id of the callback type QLVOCallbackFcn_<kind>
    int32_t contextFlags;     // flags ORed into function_context (2: logging kinds)
    int32_t hasResult;        // 1 when the callback returns an int the fire combines
    int32_t head;             // head index in the object's lists
    int32_t slot;             // generic slot index, -1 when none
    const char *contextClass; // "FCXT_LOGGING_CALLBACK" or "FCXT_DEFAULT"
    int32_t lockedList;       // 1: list operations hold the object-header mutex
};

struct CallbackBracketState {
    int32_t lockTaken;     // 0 none; 1 the object's own mutex; 2 the shared one of the parallel search
    int32_t savedContext;  // function_context before the call
};

// Context flag of the logging kinds (lplog, globallog, cutlog, barlog, message).
constexpr int kCbContextLogging = 2;

void callback_enter(void *object, const CbKindDescriptor *kind, int contextFlags, CallbackBracketState *state);
void callback_leave(void *object, const CbKindDescriptor *kind, const CallbackBracketState *state);
// Generic callback bracket: locks the shared callback mutex of the problem's
// parallel search when it has one.
void cb_generic_begin(void *prob, const char *kindName);
void cb_generic_end(void *prob, const char *kindName);

struct qlvo_problem_s;
// Copies the problem's last error text (at most 511 characters, terminated)
// into errmsg (512 bytes); a null problem copies nothing. Returns 0.
int QLVOgetlasterror_internal(qlvo_problem_s *prob, char *errmsg);
// Stores pointer in *value (when value is not null); returns 0. Lets callers
// without pointer arithmetic (the legacy and Visual Basic callers) read a pointer.
int QLVOgetpointervalue_internal(void *pointer, void **value);

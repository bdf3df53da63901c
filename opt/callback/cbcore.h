// cbcore: the callback lists of every library object and their registration.
// Each object holds one list per callback kind: an inline head entry (the
// "set" callback, priority INT_MAX once set) followed by the added entries in
// descending priority, equal priorities in the order they were added. Firing
// order is therefore: head (when set), then the added entries.
// Entry points: cbcore_set/_get/_add/_remove/_getarray (the registration
// layer behind the generated QLVOsetcb<kind>, QLVOaddcb<kind>, ...), the
// generic named callback slots of a problem (cbcore_set_generic), the reports
// of changed lists to the global environment (cbfire_ge_callback_added and
// _removed), and the lists of a problem for firing (cbcore_prob_lists).
// Callers: the generated entry wrappers, the fire routines (cbkinds, events),
// problem creation and destruction (cbbs_generic_state_attach/_release).
// Owns: the lists of every object (a problem's through its callback block, the
// global environment's statically, other objects' in a registry) and every
// added entry. Lists are read and changed under the global object-header
// mutex (zq_ObjectHeader_Enter), never while a user function runs.
//
// Kind numbering used by cbcore_*: `kind` is the kind's 0-based index in the
// `family cb` line of opt/api/interface.def for the object's type:
//   problem (QLVOprob): 0 lplog ... 43 input;
//   global environment (object NULL or the global environment):
//       0 user_callback_added, 1 user_callback_removed, 2 object_destroyed,
//       3 thread_event;
//   enumerator: 0 getsolutiondiff; work queue: 0 pwq_worker ... 7 pwq_deleteworker;
//   every object: CBCORE_KIND_MSGHANDLER (-1) for the message-handler list
//   (the `family cbmsg` kind).
// Every cbcore_* returns 0 on success; 32 for an unknown kind or when an added
// entry cannot be allocated (message 15 raised on the object).
#pragma once
#include <cstdint>

#include "core/problem.h"
#include "qlvo.h"

constexpr int CBCORE_KIND_MSGHANDLER = -1;

// ---- the registration interface (function pointers are passed untyped) -------------
// Replaces the head ("set") callback; a NULL fn empties the head. Reports the
// removal of the old pair and the addition of the new one to the global
// environment when the object's callbacks are user-visible.
int cbcore_set(void *object, int kind, void *fn, void *data);
// The head callback's function and user data (either out pointer may be NULL).
int cbcore_get(void *object, int kind, void **fn, void **data);
// Adds a callback after every added entry of equal or higher priority; a NULL
// fn adds nothing and returns 0.
int cbcore_add(void *object, int kind, void *fn, void *data, int priority);
// Removes every added entry whose function (NULL: any) and user data (NULL:
// any) match; the head is never removed. Each removal is reported.
int cbcore_remove(void *object, int kind, void *fn, void *data);
// Lists the added entries (never the head) matching both filters (NULL: any):
// the first `size` matches go to each non-NULL array at the same index; the
// count of all matches goes to *count when count is not NULL.
int cbcore_getarray(void *object, int kind, void *fnFilter, void *dataFilter, int *count, int size, void **fns,
                    void **datas, int *priorities);

// ---- the lists --------------------------------------------------------------------------
struct CbListEntry {
    void *fn;           // the user's callback; null only in an empty head
    void *data;         // handed back as the callback's second argument
    int32_t priority;   // INT_MAX in a head once set
    CbListEntry *next;  // the next added entry
};

// Signature of the generic named callback of a problem kind.
typedef int (*CbGenericFn)(QLVOprob prob, const char *kind, const char *const *names, const int *types,
                           void *const *values, int count, void *data);
struct CbGenericSlot {
    void *data;
    CbGenericFn fn;
};

constexpr int kCbProbKindCount = 44;   // lplog ... input
constexpr int kCbEventCount = 17;      // internal events 1..17
constexpr int kCbGeKindCount = 4;      // kinds of the global environment
constexpr int kCbHeadMsgHandler = 0;   // head 0 of every object
constexpr int kCbHeadFirstEvent = 1 + kCbProbKindCount;        // head of internal event 1
constexpr int kCbHeadCount = 1 + kCbProbKindCount + kCbEventCount;  // heads of a problem

struct CbLists {
    CbListEntry heads[kCbHeadCount];
    CbGenericSlot generic[kCbProbKindCount];  // problems only
};

// Generic-argument type codes.
constexpr int kCbArgValue = 1, kCbArgRef = 2, kCbArgInt = 8, kCbArgDouble = 16, kCbArgText = 32, kCbArgObject = 64,
              kCbArgNode = 128;

// The lists of a problem (null before they were attached).
inline CbLists *cbcore_prob_lists(QLVOprob p) { return __atomic_load_n(&p->cb.lists, __ATOMIC_ACQUIRE); }
// The lists of any object, made on first use when `create` (null when they
// cannot be had or the object is not a library object).
CbLists *cbcore_lists(void *object, int create);
// 1 when changes of the object's lists are reported and its callbacks recorded.
int cbcore_user_visible(void *object);
// Head index of a family kind for an object (-1 when the kind is unknown).
int cbcore_head_index(void *object, int kind);
// Name of a family kind of an object ("lplog", "msghandler", ...), or null.
const char *cbcore_kind_name(void *object, int kind);

// Operations on one list given by head index (used for the internal events,
// which have no family index). `name` is the kind name the reports carry;
// `report` 0 suppresses the reports.
int cbcore_head_set(void *object, int head, void *fn, void *data, const char *name, int report);
int cbcore_head_add(void *object, int head, void *fn, void *data, int priority, const char *name, int report,
                    int oomValue);
// Removal reports come in list order, or in reverse when `reverseReports`.
int cbcore_head_remove(void *object, int head, void *fn, void *data, const char *name, int report,
                       int reverseReports);
int cbcore_head_getarray(void *object, int head, void *fnFilter, void *dataFilter, int *count, int size, void **fns,
                         void **datas, int *priorities);

// Generic named callback of a problem kind, by kind name (case-insensitive):
// 0, or 32 when no problem kind has that name.
int cbcore_set_generic(QLVOprob prob, const char *kindName, CbGenericFn fn, void *data);
int cbcore_get_generic(QLVOprob prob, const char *kindName, CbGenericFn *fn, void **data);

// Removes every callback of a problem (reports each removal when user-visible).
int cb_prob_remove_all(QLVOprob prob);
// Copies every callback of src into dest after removing dest's callbacks.
int QLVOcopycallbacks_internal(QLVOprob dest, QLVOprob src);
// Called by the release of an object other than a problem: frees its lists.
void cbcore_object_released(void *object);
// Called by the release of the global environment: its lists start empty again.
void cbcore_ge_released();

// Reports to the global environment's callback_added / callback_removed callbacks.
void cbfire_ge_callback_added(void *ge, void *object, const char *kindName, void *fn, void *data);
void cbfire_ge_callback_removed(void *ge, void *object, const char *kindName, void *fn, void *data);

// ---- snapshot of one list for a firing --------------------------------------------------
struct CbPair {
    void *fn;
    void *data;
};
// Pairs of a list taken under the object-header mutex: one pair stays in
// `local`; two or more are allocated (freed by cbcore_snapshot_free).
struct CbSnapshot {
    CbPair local;
    CbPair *pairs;
    int count;
    int failed;  // 1: the array could not be allocated (count is then 0)
};
// Takes the snapshot of head `head` of `object`, also reads the generic slot
// `slot` (-1: none) into *genericData. Returns the snapshot.
void cbcore_snapshot(void *object, int head, int slot, void **genericData, CbSnapshot *out);
void cbcore_free_pairs(CbPair *pairs);
inline void cbcore_snapshot_free(CbSnapshot *s) {
    if (s->count > 1) cbcore_free_pairs(s->pairs);
}

// The core's creation-failure test hook ("genericcallbacks", "eventobs"): 1 when the named creation must fail.
int standins_take_failure(const char *what);

// Test hook: the next `n` snapshot or entry allocations fail.
void cbcore_fail_allocations_for_test(int n);

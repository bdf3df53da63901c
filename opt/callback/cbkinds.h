// cbkinds: the problem callback kinds lplog ... SLPparsedata, expanded from
// cbkinds.def: their descriptors, typed callback types, fire routines
// (fire_cb_<kind>, called by the solvers at the event) and registration
// implementations (QLVOgetcb<kind>_internal, QLVOgetcbarray<kind>_internal,
// QLVOsetcb<kind>_internal, QLVOaddcb<kind>_internal,
// QLVOremovecb<kind>_internal). Also the message-callback helpers.
// A fire routine calls the kind's generic named callback first (own bracket),
// then the head and added callbacks in list order (one bracket); with a
// callback queue on the problem each call runs on the queue's serving thread.
// Callers: solvers (fire), the generated entry wrappers (registration), the
// message system (message kind). Owns no state of its own.
#pragma once
#include "callback/cbbracket.h"
#include "callback/cbcore.h"
#include "qlvo.h"

#define CB_X(...) __VA_ARGS__

// Kind index = family index of the problem kind.
enum CbProbKind : int {
#define CB_KIND(name, id, disp, ser, flags, R, PARAMS, ARGS, ...) CBK_##name,
#define CB_KIND_LIST(name, id, disp, ser) CBK_##name,
#include "callback/cbkinds.def"
#undef CB_KIND
#undef CB_KIND_LIST
    CBK_COUNT
};
static_assert(CBK_COUNT == kCbProbKindCount, "the description lists every problem kind");

// Descriptor of a problem kind (0..43).
const CbKindDescriptor *cb_kind_descriptor(int kind);
// Descriptor and name of internal event 1..17.
const CbKindDescriptor *cb_event_descriptor(int event);
const char *cb_event_name(int event);

// Fire routines and registration implementations (the callback types
// QLVOcbfn_<kind> are the public header's, generated from the same description).
#define CB_KIND(name, id, disp, ser, flags, R, PARAMS, ARGS, ...)                                          \
    R fire_cb_##name(QLVOprob prob CB_X PARAMS);                                                              \
    int QLVOgetcb##name##_internal(QLVOprob prob, QLVOcbfn_##name *fn, void **data);                         \
    int QLVOgetcbarray##name##_internal(QLVOprob prob, QLVOcbfn_##name fnFilter, void *dataFilter, int *count, \
                                        int size, QLVOcbfn_##name *fns, void **datas, int *priorities);       \
    int QLVOsetcb##name##_internal(QLVOprob prob, QLVOcbfn_##name fn, void *data);                           \
    int QLVOaddcb##name##_internal(QLVOprob prob, QLVOcbfn_##name fn, void *data, int priority);             \
    int QLVOremovecb##name##_internal(QLVOprob prob, QLVOcbfn_##name fn, void *data);
#define CB_KIND_LIST(name, id, disp, ser)
#include "callback/cbkinds.def"
#undef CB_KIND
#undef CB_KIND_LIST

// fire_cb_mipthread(master, worker): the master problem's lists, queue and
// generic slot are used; the bracket is opened on the worker problem.

// ---- message callbacks ------------------------------------------------------------------------
// Installs the hook through which the message system hands every output line
// of the problem to its message callbacks.
void cb_message_install_hook(QLVOprob prob);
// Message callback of a working copy: passes each line to the parent problem
// given as user data.
void cb_relay_message_to_parent(QLVOprob copy, void *parent, const char *msg, int len, int msgtype);
// 1 when the object (kind 0..8) has a message-handler callback, else 0.
int cb_object_has_msghandler(void *object);
// The message-handler callback type of every object is the public QLVOcbfn_msghandler.
// Fires the message handlers of an object; 1 when any returned non-zero.
int cbfire_msghandler(void *object, void *threadId, const char *msg, int msgtype, int code);
// A saved callback block: the lists and generic slots of a problem.
struct CbSavedBlock {
    QLVOprob prob;
    CbLists *lists;  // owned by the holder until restored
};
// Moves the problem's callbacks into the holder, leaving the problem without callbacks.
int cb_prob_save_and_clear(QLVOprob prob, CbSavedBlock *holder);
// Removes the problem's callbacks and puts the saved ones back (no reports for these).
int cb_prob_restore(QLVOprob prob, CbSavedBlock *holder);
// Registers the message and message-handler callbacks of a saved block again.
int cb_prob_reinstall_message_callbacks(QLVOprob prob, const CbSavedBlock *saved);
// Frees the callbacks a holder keeps when they are never restored.
void cb_saved_block_free(CbSavedBlock *holder);

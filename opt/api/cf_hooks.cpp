// api/cf_hooks: the entry frame's services from the library core (see
// cf_frame_hooks.h): the init guard (kern_api_guard), the process-wide
// checked mode, the object checks of one handle (NULL 787, wrong kind 788,
// in use 786 by a walk of the object's reference list), the array-size
// refusal (957), the call-context check (689, or the 845 warning when the
// problem's IGNORECALLBACKCONTEXTCHECK is set), the in-use references and
// the change-tracker bracket. Called by the generated entries only. Owns
// nothing: references live in the entries' stack frames, the lists are
// guarded by the core's object-header mutex.
#include <cstdint>

#include "api/cf_descriptors.h"
#include "api/cf_frame_hooks.h"
#include "core/ge_manager.h"
#include "core/on_problem_change.h"
#include "core/problem.h"
#include "core/runtime_assert.h"
#include "msg/messaging.h"
#include "util/format.h"

namespace {
// Result of a failed check on an object that is not a problem, in a wrapper
// with a single object-or-size check.
constexpr int kSingleCheckFailed = 32;
// Result of a failed check in a wrapper with two or more such checks.
constexpr int kSeveralChecksFailed = 1;
// Context bits a class allows (the bit set by the barrier solver, and the one
// set while a logging or message callback runs).
constexpr int kContextBitBarrier = 1;
constexpr int kContextBitLoggingCallback = 2;
// Public number of the "object in use" message.
constexpr int kObjectInUseNumber = 786;
// Room for the formatted context warning (function names are short).
constexpr int kContextWarningBytes = 192;
// Highest object kind that names a live object (0 problem .. 8 work queue).
constexpr int kLastLiveKind = 8;
// What a NULL output argument is called in message 787.
constexpr const char *kOutputTypeName = "output pointer";
// Type name printed for an object whose kind names no live object.
constexpr const char *kUnknownTypeName = "unknown object";

inline const QLVOobjectheader *header_of(const void *object) { return static_cast<const QLVOobjectheader *>(object); }

inline bool is_live(const void *object) {
  const int kind = header_of(object)->msg.kind;
  return kind >= 0 && kind <= kLastLiveKind;
}

// Links a reference while the object-header mutex is held (a record of the
// inspecting kind is linked without taking the mutex again).
void link_held(QLVOobjectheader *h, ObjectRef *ref, int access) {
  ref->kind = kRefInspect;
  zq_ObjectHeader_AddRef(h, ref);
  ref->kind = access == CF_ACCESS_MODIFY ? kRefExclusive : kRefShared;
}

inline bool is_problem(const void *object) { return object && header_of(object)->msg.kind == kObjProblem; }

// Outcome of a check whose message went to `receiver` (null: the global
// environment). A refusal never depends on a message filter: the refusal
// raise records the error on a problem even when its message is off.
int check_outcome(const void *receiver, int single) {
  if (is_problem(receiver)) {
    const int code = static_cast<const qlvo_problem_s *>(receiver)->ms.err.errorCode;
    return single ? (code != 0 ? code : kSingleCheckFailed) : kSeveralChecksFailed;
  }
  return single ? kSingleCheckFailed : kSeveralChecksFailed;
}

// Raises a refusal on an object, or on the global environment when there is none.
template <class... A>
void raise_on(void *receiver, int id, A... values) {
  if (receiver)
    zq_Messaging_RaiseRefusal(receiver, "", 0, 0, id, values...);
  else
    zq_Messaging_RaiseGlobal("", 0, 0, id, values...);
}

// Walks the reference list of a handle under the object-header mutex: 1 when
// a call holds it in a way that conflicts with the access mode asked for (the
// calling frame's own references own[0..nown) are passed over). Without a
// conflict, links `ref` in the same locked section.
int in_use_or_link(void *handle, int access, ObjectRef *ref, const ObjectRef *own, int nown) {
  auto *h = static_cast<QLVOobjectheader *>(handle);
  ObjectRef scan{};
  zq_ObjectHeader_Enter(h, &scan);
  int conflict = 0;
  for (const ObjectRef *r = h->refs; r; r = r->next) {
    if (r >= own && r < own + nown) continue;
    if (r->kind == kRefCallback) {
      // A callback of the object runs: calls from a thread serving one of its
      // callbacks may use the object; any other thread has to wait its turn.
      bool served = false;
      for (const ObjectRef *c = r; c && !served; c = c->next)
        served = c->kind == kRefCallback && c->ownerThread == scan.ownerThread;
      conflict = served ? 0 : 1;
      break;
    }
    if (r->kind == kRefExclusive || (r->kind == kRefShared && access == CF_ACCESS_MODIFY)) {
      conflict = 1;
      break;
    }
  }
  if (!conflict) link_held(h, ref, access);
  zq_ObjectHeader_Leave(&scan);
  return conflict;
}
}  // namespace

int cf_hook_checked_mode() { return zq_ge()->checkedMode != 0; }

int cf_hook_guard(void *primary) { return kern_api_guard(primary); }

int cf_hook_check_object(void *primary, void *handle, const Cf_ArgDescriptor *arg, const char *fname, int single,
                         int null_allowed, Cf_ObjectRef *ref, const Cf_ObjectRef *own, int nown) {
  if (!handle) {
    if (null_allowed) return 0;
    void *receiver = primary && is_live(primary) ? primary : nullptr;
    raise_on(receiver, MSG_NULLOBJECT, arg->type_name, arg->name, fname);
    return check_outcome(receiver, single);
  }
  if (arg->object_class != CF_OBJCLASS_ANY && header_of(handle)->msg.kind != arg->object_class) {
    // A handle that names no live object (destroyed) cannot receive messages.
    const bool live = is_live(handle);
    void *receiver = live ? handle : nullptr;
    const char *own = live && header_of(handle)->typeName ? header_of(handle)->typeName : kUnknownTypeName;
    raise_on(receiver, MSG_WRONGOBJECT, own, arg->name, fname, arg->type_name);
    return check_outcome(receiver, single);
  }
  if (arg->object_class == CF_OBJCLASS_ANY && !is_live(handle)) {
    raise_on(nullptr, MSG_WRONGOBJECT, kUnknownTypeName, arg->name, fname, arg->type_name);
    return check_outcome(nullptr, single);
  }
  if (arg->access == CF_ACCESS_NONE) return 0;
  if (in_use_or_link(handle, arg->access, ref, own, nown)) {
    // The object's error record belongs to the call that holds it (a solve on
    // another thread would read this refusal as its own failure), so the
    // refusal is told on the global environment; a problem that has the
    // message switched off lets the call go on.
    int enabled = 1;
    if (is_problem(handle))
      QLVOgetmessagestatus_internal(&static_cast<qlvo_problem_s *>(handle)->ms, kObjectInUseNumber, &enabled);
    if (enabled) {
      raise_on(nullptr, MSG_OBJECTINUSE, arg->name, fname);
      return check_outcome(nullptr, single);
    }
    auto *h = static_cast<QLVOobjectheader *>(handle);
    ObjectRef scan{};
    zq_ObjectHeader_Enter(h, &scan);
    link_held(h, ref, arg->access);
    zq_ObjectHeader_Leave(&scan);
  }
  return 0;
}

void cf_hook_refs_unlink(Cf_ObjectRef *refs, int n) {
  for (int k = 0; k < n; ++k)
    if (refs[k].object) zq_ObjectHeader_RemoveRef(refs[k].object, &refs[k]);
}

int cf_hook_size_failed(void *primary, const char *argname, const char *fname, int64_t required, int64_t given,
                        int single) {
  void *receiver = primary && is_live(primary) ? primary : nullptr;
  raise_on(receiver, MSG_ARRAYSIZE_ERROR, argname, fname, static_cast<long long>(required),
           static_cast<long long>(given));
  return check_outcome(receiver, single);
}

int cf_hook_null_output(void *primary, const char *argname, const char *fname, int single) {
  void *receiver = primary && is_live(primary) ? primary : nullptr;
  raise_on(receiver, MSG_NULLOBJECT, kOutputTypeName, argname, fname);
  return check_outcome(receiver, single);
}

int cf_hook_context_check(void *prob, int context_class, const char *descname) {
  if (!is_problem(prob) || context_class == FCXT_ANY) return 0;
  auto *p = static_cast<qlvo_problem_s *>(prob);
  const int c = p->ca.icom.function_context;
  int allowed = 0;
  if (context_class == FCXT_LOGGING_CALLBACK) allowed = kContextBitLoggingCallback;
  if (context_class == FCXT_BARRIER) allowed = kContextBitBarrier;
  if ((c & ~allowed) == 0) return 0;
  if (p->ca.issv.ignorecallbackcontextcheck) {
    char text[kContextWarningBytes];
    zq_utils4c_snprintf(text, sizeof text, "Warning: call to %s unsafe in this context", descname);
    zq_Messaging_Raise(prob, "", 0, 0, MSG_DISPLAYCSTRING, text);
    ++p->ca.icom.contextignoredmessageprinted;
    return 0;
  }
  zq_Messaging_RaiseRefusal(prob, "", 0, 0, MSG_WRONG_CONTEXT, descname);
  return p->ms.err.errorCode != 0 ? p->ms.err.errorCode : kSingleCheckFailed;
}

void cf_hook_ref_remove(void *object, Cf_ObjectRef *ref) {
  zq_ObjectHeader_RemoveRef(static_cast<QLVOobjectheader *>(object), ref);
}

int cf_hook_change_before(void *prob, void *record) {
  return prob ? on_problem_change_before(static_cast<QLVOprob>(prob), record) : 0;
}

void cf_hook_change_after(void *prob, void *record, int result) {
  if (prob) on_problem_change_after(static_cast<QLVOprob>(prob), record, result);
}

__attribute__((weak)) int cf_hook_size_query(int, int, const void *, void *) { return 0; }

int cf_hook_live_problem(const void *prob) { return is_problem(prob) && zq_ge()->initCount > 0; }

int64_t cf_hook_prob_intattrib(void *prob, const char *attr_name) {
  if (!cf_hook_live_problem(prob)) return 0;
  auto *p = static_cast<qlvo_problem_s *>(prob);
  int id = 0, type = 0;
  if (zq_CaManager_GetParamInfo_ByCaName(&p->ca, attr_name, &id, &type, 0, 1) != 0 || id == 0) return 0;
  // Reading clears the problem's last error: keep it as the caller left it.
  const int saved_code = p->ca.lastErrorCode, saved_number = p->ca.lastMessageNumber;
  int64_t v = 0;
  if (QLVOgetintattrib64_internal(&p->ca, id, &v) != 0) v = 0;
  p->ca.lastErrorCode = saved_code;
  p->ca.lastMessageNumber = saved_number;
  return v;
}

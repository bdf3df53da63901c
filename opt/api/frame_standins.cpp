// api/frame_standins: weak default versions of the entry-frame hooks
// (cf_frame_hooks.h) until the library core provides them. Each is named
// after the core service it stands for; the core's strong definitions
// replace them. Behaviour: checked mode on, library initialised, a NULL
// handle refused (32 for a single check, else 1), every other check passed,
// no references kept, no change tracking, attributes 0, query counts left
// as the plain rules give them.
#include "api/cf_frame_hooks.h"
#include "msg/messaging.h"

// Result codes of a failed check.
constexpr int CF_STANDIN_SINGLE_FAIL = 32;
constexpr int CF_STANDIN_MULTI_FAIL = 1;

__attribute__((weak)) int cf_hook_checked_mode() { return 1; }
__attribute__((weak)) int cf_hook_guard(void *) { return 0; }
__attribute__((weak)) int cf_hook_check_object(void *handle, const Cf_ArgDescriptor *, const char *, int single,
                                               int, int null_allowed) {
  if (handle || null_allowed) return 0;
  return single ? CF_STANDIN_SINGLE_FAIL : CF_STANDIN_MULTI_FAIL;
}
__attribute__((weak)) int cf_hook_size_failed(void *, const char *argname, const char *fname, int64_t required,
                                              int64_t given, int single) {
  zq_Messaging_RaiseGlobal("", 0, 0, MSG_ARRAYSIZE_ERROR, argname, fname, static_cast<long long>(required),
                           static_cast<long long>(given));
  return single ? CF_STANDIN_SINGLE_FAIL : CF_STANDIN_MULTI_FAIL;
}
__attribute__((weak)) int cf_hook_context_check(void *, int, const char *) { return 0; }
__attribute__((weak)) void cf_hook_ref_add(void *, Cf_ObjectRef *) {}
__attribute__((weak)) void cf_hook_ref_remove(void *, Cf_ObjectRef *) {}
__attribute__((weak)) int cf_hook_change_before(void *, void *) { return 0; }
__attribute__((weak)) void cf_hook_change_after(void *, void *, int) {}
__attribute__((weak)) int cf_hook_size_query(int, int, const void *, void *) { return 0; }
__attribute__((weak)) int64_t cf_hook_prob_intattrib(void *, const char *) { return 0; }

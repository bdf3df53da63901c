// api/cf_frame_hooks: what the entry frame needs from the library core. The
// core provides these functions (init guard, object checks, references,
// change tracker, attributes, checked mode); opt/api/frame_standins.cpp
// holds weak default versions until the core lands. Called only by the
// generated entry wrappers (cf_frame.h) and the array-size rules.
#pragma once
#include <cstdint>

struct Cf_ArgDescriptor;

// One reference linked into an object's reference list for one call.
struct Cf_ObjectRef {
  Cf_ObjectRef *next;
  int kind;  // 0 modify, 1 read, 2 callback running, 3 scan record
};

// Checked mode, read once per call.
int cf_hook_checked_mode();
// Init guard: 0, or 255 (with the guard text) before the library is up.
int cf_hook_guard(void *primary);
// Object checks of one input object argument: NULL handle and wrong kind
// always, the in-use scan in checked mode only. single: the wrapper has one
// object-or-size check. Returns 0 to go on, else the frame's result code.
int cf_hook_check_object(void *handle, const Cf_ArgDescriptor *arg, const char *fname,
                         int single, int checked, int null_allowed);
// A caller array shorter than required (or a refused length): raises 957 on
// the primary object; returns the frame's result code (non-zero to stop).
int cf_hook_size_failed(void *primary, const char *argname, const char *fname,
                        int64_t required, int64_t given, int single);
// Call-context check on a problem: 0 to go on, else the result code.
int cf_hook_context_check(void *prob, int context_class, const char *descname);
// Reference bracket of an object used by the implementation.
void cf_hook_ref_add(void *object, Cf_ObjectRef *ref);
void cf_hook_ref_remove(void *object, Cf_ObjectRef *ref);
// Change-tracker bracket of problem-modifying functions.
int cf_hook_change_before(void *prob, void *record);
void cf_hook_change_after(void *prob, void *record, int result);
// Query rules of the array sizes: counts that only the problem's data can
// give (infeasibilities, IIS members, quadratic rows and elements). Called
// after the plain rules filled the slots; may overwrite them. 0 or the
// problem's error code.
int cf_hook_size_query(int funcID, int phase, const void *args, void *sizes);
// Integer attribute of a problem for the array-size rules (0 for NULL).
int64_t cf_hook_prob_intattrib(void *prob, const char *attr_name);

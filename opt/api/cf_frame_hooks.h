// api/cf_frame_hooks: what the entry frame needs from the library core: the
// init guard, checked mode, the object checks (NULL, wrong kind, in use), the
// caller-size refusal, the call-context check, the in-use references, the
// change-tracker bracket and the integer attributes that array-size rules
// read. Implemented in opt/api/cf_hooks.cpp over the core's object headers,
// messaging and change tracker. Called only by the generated entry wrappers
// (cf_frame.h) and the array-size rules.
#pragma once
#include <cstdint>

#include "core/objheader.h"

struct Cf_ArgDescriptor;

// One in-use reference of one call: the core's reference record, living in
// the entry's stack frame.
using Cf_ObjectRef = ObjectRef;

// Checked mode, read once per call (the process-wide flag, 1 or 0).
int cf_hook_checked_mode();
// Init guard: 0, or 255 (with the guard text) before the library is up.
int cf_hook_guard(void *primary);
// Object checks of one input object argument (checked mode): NULL handle
// (787), wrong kind (788), in use by a conflicting call (786). primary: the
// call's primary object (receives the message of a NULL handle); single: the
// wrapper has exactly one object-or-size check. Returns 0 to go on, else the
// frame's result code.
// When the object passes, the call's reference `ref` (read or modify access)
// is linked into its list in the same locked section as the in-use walk; the
// walk passes over the call's own references own[0..nown).
int cf_hook_check_object(void *primary, void *handle, const Cf_ArgDescriptor *arg, const char *fname, int single,
                         int null_allowed, Cf_ObjectRef *ref, const Cf_ObjectRef *own, int nown);
// Unlinks the references of a call whose later check failed.
void cf_hook_refs_unlink(Cf_ObjectRef *refs, int n);
// A caller array shorter than required, or a refused length: raises 957 on
// the primary object; returns the frame's result code (0 to go on).
int cf_hook_size_failed(void *primary, const char *argname, const char *fname, int64_t required, int64_t given,
                        int single);
// A NULL output pointer the call would write through: raises 787 on the
// primary object (or the global environment); returns the frame's result code.
int cf_hook_null_output(void *primary, const char *argname, const char *fname, int single);
// Call-context check on a problem: 0 to go on, else the result code.
int cf_hook_context_check(void *prob, int context_class, const char *descname);
// Unlinks one reference after the implementation.
void cf_hook_ref_remove(void *object, Cf_ObjectRef *ref);
// Change-tracker bracket of problem-modifying functions.
int cf_hook_change_before(void *prob, void *record);
void cf_hook_change_after(void *prob, void *record, int result);
// Query rules of the array sizes: counts that only the problem's data can
// give (infeasibilities, IIS members, quadratic rows and elements). Called
// after the plain rules filled the slots; may overwrite them. 0 or the
// problem's error code.
int cf_hook_size_query(int funcID, int phase, const void *args, void *sizes);
// 1 when the handle is a live problem of an initialised library (the query
// rules and attribute reads of the array-size rules run only then).
int cf_hook_live_problem(const void *prob);
// Integer attribute of a problem for the array-size rules: 0 for a NULL
// handle or one that is not a live problem (the rules run before the checks).
int64_t cf_hook_prob_intattrib(void *prob, const char *attr_name);

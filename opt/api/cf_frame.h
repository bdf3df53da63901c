// api/cf_frame: the entry frame every exported function runs through. The
// generator (tools/apigen.py) emits one traits struct per function
// (Cf_Fn_<name>: its records, checks, primary object and implementation
// call) and instantiates cf_frame_run on it for the exported entry, and on
// the caller-sizes form for the _witharraysizes entry. Sequence: pack (done
// by the caller), push the call context, required sizes (phase 0), guard,
// checks, references, change bracket, implementation, phase 1, pop. No heap
// allocation: every record lives in this frame.
#pragma once
#include <cstdint>

#include "api/cf_descriptors.h"
#include "api/cf_frame_hooks.h"
#include "api/cf_logging.h"

// Array-size rules, implemented by the generated tables.
extern "C" int QLVOcf_getarraysizes(int funcID, int phase, void *args, void *sizes);

// Stands for the sizes record of a function without sized arguments.
struct Cf_NoSizes {
  int func_id;
  int rec_size;
};

// Clamps a length below at 0.
inline int64_t cf_clamp(int64_t v) { return v < 0 ? 0 : v; }

template <class Fn, int (*Impl)(typename Fn::Args &)>
inline int cf_frame_run(typename Fn::Args &a, const typename Fn::Sizes *caller) {
  const int checked = Fn::kGuarded ? cf_hook_checked_mode() : 1;
  Cf_ThreadContext ctx;
  cf_logging_PushThreadContext(&ctx);
  ctx.descriptor = Fn::descriptor();
  typename Fn::Sizes req{};
  int result = 0;
  if constexpr (Fn::kHasSizes) {
    req.func_id = Fn::kId;
    req.rec_size = static_cast<int>(sizeof req);
    // A sized entry bounds the walk of a names-in rule by the caller's bytes.
    if (caller && Fn::names_bound(caller) >= 0) cf_thread_state.names_bound = Fn::names_bound(caller);
    result = QLVOcf_getarraysizes(Fn::kId, 0, &a, &req);
    cf_thread_state.names_bound = CF_NAMES_UNBOUNDED;
  }
  if (result == 0 && Fn::kGuarded) result = cf_hook_guard(Fn::primary(a));
  if (result == 0) result = Fn::checks(a, caller ? caller : &req, req, checked);
  if (result == 0) {
    Cf_ObjectRef refs[Fn::kNumObjects > 0 ? Fn::kNumObjects : 1];
    if (checked) Fn::refs_add(a, refs);
    if constexpr (Fn::kModifies) {
      void *prob = Fn::primary(a);
      result = cf_hook_change_before(prob, &a);
      if (result == 0) result = Impl(a);
      cf_hook_change_after(prob, &a, result);
    } else {
      result = Impl(a);
    }
    if (checked) Fn::refs_remove(a, refs, result);
  }
  if constexpr (Fn::kHasSizes) {
    if (result == 0) QLVOcf_getarraysizes(Fn::kId, 1, &a, &req);
  }
  cf_logging_PopThreadContext(&ctx);
  return result;
}

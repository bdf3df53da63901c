// api/cf_frame: the entry frame every exported function runs through. The
// generator (tools/apigen.py) emits one traits struct per function
// (Cf_Fn_<name>: its records, checks, primary object and implementation
// call) and instantiates cf_frame_run on it for the exported entry and the
// _witharraysizes entry. Sequence: pack (done by the caller), push the call
// context, required sizes (phase 0), call line, hand-back to the thread that
// posted the callback being served, guard, checks, references, change
// bracket, implementation, phase 1, return line, pop. No heap allocation:
// every record lives in this frame.
#pragma once
#include <atomic>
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

// Recording: the recorder's switch and line writers. The frame asks for a
// call line when recording is on, the call is not a handed-back run and the
// thread's context is not on the recorder's ignore list.
extern std::atomic<int> cf_recording_on;
void cf_log_function_call(const Cf_ThreadContext *ctx, const Cf_FunctionDescriptor *fd, int func_id,
                          const void *args, const void *sizes);
void cf_log_function_return(const Cf_ThreadContext *ctx, const Cf_FunctionDescriptor *fd, int func_id,
                            const void *args, const void *sizes, int result);

// Makes the calling thread's call-log identity the recorder's init thread
// (after a successful QLVOinit).
void cf_logging_CaptureInitThread();

// Hand-back of a call made from a callback on the thread that serves the
// object's callback queue: the call runs on the thread that posted the
// callback, through the function's trampoline.
struct CbQueue;
struct CbQueueItem;
typedef int (*CbqCallFn)(void *args, uint64_t value, int handedBack);
int cbq_CallOnWorker(CbQueue *queue, CbQueueItem *item, CbqCallFn fn, void *args, uint64_t value);
typedef int (*CfCallOnWorkerFn)(CbQueue *, CbQueueItem *, CbqCallFn, void *, uint64_t);
extern CfCallOnWorkerFn cf_call_on_worker;  // cbq_CallOnWorker

template <class Fn, int (*Impl)(typename Fn::Args &)>
int cf_frame_exec(typename Fn::Args &a, const typename Fn::Sizes *caller, int nested);

// Trampoline of one function: runs the frame on a packed record, with the
// caller's sizes record (or none) passed as value.
template <class Fn, int (*Impl)(typename Fn::Args &)>
int cf_frame_trampoline(void *args, uint64_t value, int handedBack) {
  return cf_frame_exec<Fn, Impl>(*static_cast<typename Fn::Args *>(args),
                                 reinterpret_cast<const typename Fn::Sizes *>(static_cast<uintptr_t>(value)),
                                 handedBack);
}

// The frame of one call: context, required sizes, call line, hand-back,
// guard, checks, references, change bracket, implementation, produced sizes,
// return line. nested: a handed-back run (no lines of its own).
template <class Fn, int (*Impl)(typename Fn::Args &)>
int cf_frame_exec(typename Fn::Args &a, const typename Fn::Sizes *caller, int nested) {
  const int checked = Fn::kGuarded ? cf_hook_checked_mode() : 1;
  Cf_ThreadContext ctx;
  cf_logging_PushThreadContext(&ctx);
  ctx.descriptor = Fn::descriptor();
  const bool log = !nested && !ctx.ignore && cf_recording_on.load(std::memory_order_relaxed) != 0;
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
  const typename Fn::Sizes *given = caller ? caller : (Fn::kHasSizes && result == 0 ? &req : nullptr);
  if (log) cf_log_function_call(&ctx, Fn::descriptor(), Fn::kId, &a, Fn::kHasSizes ? given : nullptr);
  void *primary = Fn::primary(a);
  if (ctx.queue_serving && primary && ctx.callback_queue &&
      static_cast<QLVOobjectheader *>(primary)->callbackQueue == ctx.callback_queue) {
    result = cf_call_on_worker(static_cast<CbQueue *>(ctx.callback_queue), static_cast<CbQueueItem *>(ctx.queue_item),
                               &cf_frame_trampoline<Fn, Impl>, &a,
                               static_cast<uint64_t>(reinterpret_cast<uintptr_t>(Fn::kHasSizes ? given : nullptr)));
  } else {
    if (result == 0 && Fn::kGuarded) result = cf_hook_guard(primary);
    // References are linked by the object checks (checked mode only) and
    // unlinked after the implementation, or at once when a later check fails.
    Cf_ObjectRef refs[Fn::kNumObjects > 0 ? Fn::kNumObjects : 1] = {};
    if (result == 0) {
      result = Fn::checks(a, given ? given : &req, req, checked, refs);
      if (result != 0) cf_hook_refs_unlink(refs, Fn::kNumObjects);
    }
    if (result == 0) {
      if constexpr (Fn::kModifies) {
        result = cf_hook_change_before(primary, &a);
        if (result == 0) result = Impl(a);
        cf_hook_change_after(primary, &a, result);
      } else {
        result = Impl(a);
      }
      Fn::refs_remove(a, refs, result);
    }
  }
  if constexpr (Fn::kHasSizes) {
    if (result == 0) QLVOcf_getarraysizes(Fn::kId, 1, &a, &req);
  }
  if (log) cf_log_function_return(&ctx, Fn::descriptor(), Fn::kId, &a, Fn::kHasSizes ? &req : nullptr, result);
  cf_logging_PopThreadContext(&ctx);
  return result;
}

// The entry and the sized entry: the frame with no hand-back flag.
template <class Fn, int (*Impl)(typename Fn::Args &)>
inline int cf_frame_run(typename Fn::Args &a, const typename Fn::Sizes *caller) {
  return cf_frame_exec<Fn, Impl>(a, caller, 0);
}

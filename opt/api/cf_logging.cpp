// api/cf_logging: per-thread call contexts (see cf_logging.h). Push and pop
// are inline in the header (a few stores on the thread's own record); this
// unit holds the thread-local record and the slow paths, the recording
// switch with the (weak, silent) line writers the recorder replaces, and the
// pointer to the callback queue's hand-back service.
#include "api/cf_logging.h"

#include <atomic>
#include <cstdlib>

#include "api/cf_frame.h"
#include "port/thread_id.h"

constinit __attribute__((tls_model("initial-exec"))) thread_local Cf_ThreadState cf_thread_state = {nullptr, 0, 0, CF_NAMES_UNBOUNDED};

uint64_t cf_logging_ReadOsThreadId() {
  uint64_t id = 0;
  zq_SyncPort_Thread_CurrentId(&id, nullptr);
  cf_thread_state.os_id = id;
  cf_thread_state.os_id_known = 1;
  return id;
}

void cf_logging_FreeContext(Cf_ThreadContext *ctx) { std::free(ctx); }

// The hand-back service the frame calls (tests put a probe in its place).
CfCallOnWorkerFn cf_call_on_worker = &cbq_CallOnWorker;

// Recording is off until the recorder switches it on.
std::atomic<int> cf_recording_on{0};

// Line writers: no lines until the recorder provides its writers.
__attribute__((weak)) void cf_log_function_call(const Cf_ThreadContext *, const Cf_FunctionDescriptor *, int,
                                                const void *, const void *) {}
__attribute__((weak)) void cf_log_function_return(const Cf_ThreadContext *, const Cf_FunctionDescriptor *, int,
                                                  const void *, const void *, int) {}
__attribute__((weak)) void cf_logging_CaptureInitThread() {}

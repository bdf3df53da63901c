// api/cf_logging: per-thread call contexts (see cf_logging.h). Push and pop
// are inline in the header (a few stores on the thread's own record); this
// unit holds the thread-local record and the slow paths.
#include "api/cf_logging.h"

#include <cstdlib>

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

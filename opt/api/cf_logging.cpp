// api/cf_logging: per-thread call contexts (see cf_logging.h). The current
// context is one thread_local pointer; push and pop are a few stores, so the
// entry frame pays no allocation and no lock for them.
#include "api/cf_logging.h"

#include <cstdlib>
#include <cstring>

#include "port/thread_id.h"

namespace {
// Per-thread state in one record. Initial-exec model: the library is linked
// into the program or loaded at start, so each access is one
// thread-pointer-relative load instead of a call to the TLS resolver.
struct ThreadState {
  Cf_ThreadContext *current;
  uint64_t os_id;  // operating-system id of this thread, read once
  bool os_id_known;
};
__attribute__((tls_model("initial-exec"))) thread_local ThreadState t_state = {nullptr, 0, false};

uint64_t os_thread_id() {
  if (!t_state.os_id_known) {
    uint64_t id = 0;
    zq_SyncPort_Thread_CurrentId(&id, nullptr);
    t_state.os_id = id;
    t_state.os_id_known = true;
  }
  return t_state.os_id;
}
}  // namespace

Cf_ThreadContext *cf_logging_CurrentThreadContext() { return t_state.current; }

void cf_logging_PushThreadContext(Cf_ThreadContext *ctx) {
  Cf_ThreadContext *cur = t_state.current;
  ctx->descriptor = nullptr;
  ctx->heap_owned = 0;
  ctx->previous = cur;
  if (cur) {
    ctx->type = cur->type;
    ctx->identity = cur->identity;
    ctx->thread_number = cur->thread_number;
    ctx->ignore = cur->ignore;
    ctx->queue_serving = cur->queue_serving;
    ctx->callback_queue = cur->callback_queue;
    ctx->queue_item = cur->queue_item;
  } else {
    ctx->type = CF_LOGGINGTHREAD_USER;
    std::memset(&ctx->identity, 0, sizeof ctx->identity);
    ctx->identity.os_thread_id = os_thread_id();
    ctx->thread_number = 0;
    ctx->ignore = 0;
    ctx->queue_serving = 0;
    ctx->callback_queue = nullptr;
    ctx->queue_item = nullptr;
  }
  t_state.current = ctx;
}

void cf_logging_PopThreadContext(Cf_ThreadContext *ctx) {
  if (!ctx) return;
  t_state.current = ctx->previous;
  if (ctx->heap_owned) std::free(ctx);
}

// api/cf_logging: per-thread call contexts (see cf_logging.h). The current
// context is one thread_local pointer; push and pop are a few stores, so the
// entry frame pays no allocation and no lock for them.
#include "api/cf_logging.h"

#include <cstdlib>
#include <cstring>

#include "port/thread_id.h"

namespace {
thread_local Cf_ThreadContext *t_current = nullptr;
// The operating-system id of this thread, read once per thread.
thread_local uint64_t t_os_id = 0;
thread_local bool t_os_id_known = false;

uint64_t os_thread_id() {
  if (!t_os_id_known) {
    uint64_t id = 0;
    zq_SyncPort_Thread_CurrentId(&id, nullptr);
    t_os_id = id;
    t_os_id_known = true;
  }
  return t_os_id;
}
}  // namespace

Cf_ThreadContext *cf_logging_CurrentThreadContext() { return t_current; }

void cf_logging_PushThreadContext(Cf_ThreadContext *ctx) {
  Cf_ThreadContext *cur = t_current;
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
  t_current = ctx;
}

void cf_logging_PopThreadContext(Cf_ThreadContext *ctx) {
  if (!ctx) return;
  t_current = ctx->previous;
  if (ctx->heap_owned) std::free(ctx);
}

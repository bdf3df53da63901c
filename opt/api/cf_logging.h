// api/cf_logging: the per-thread call context of the entry frame and of the
// threads that run user code for the library. Every entry frame holds one
// Cf_ThreadContext on its own stack, pushes it at entry and pops it on every
// exit path, so calls made from callbacks see the enclosing call. Owns the
// thread-local current-context pointer; heap-owned records are freed on pop.
#pragma once
#include <cstdint>

struct Cf_FunctionDescriptor;

// Thread-id types of a context.
constexpr int CF_LOGGINGTHREAD_UNSET = 0;
constexpr int CF_LOGGINGTHREAD_GLOBAL = 1;
constexpr int CF_LOGGINGTHREAD_USER = 2;
constexpr int CF_LOGGINGTHREAD_MIPTHREAD = 3;
constexpr int CF_LOGGINGTHREAD_CONCURRENT = 4;
constexpr int CF_LOGGINGTHREAD_HEURISTIC = 5;
constexpr int CF_LOGGINGTHREAD_QUEUEWORKER = 6;
constexpr int CF_LOGGINGTHREAD_INTERNAL_NEVERLOG = 128;

struct Cf_ObjectId {
  int32_t object_class;
  int32_t kind;          // class 0: 1 user problem, 2 MIP-thread problem, 254 internal
  void *object;          // the object (class 0 kind 2: the master problem)
  int32_t mip_thread_id;
};

struct Cf_ThreadContext {
  int32_t type;                 // CF_LOGGINGTHREAD_*
  union {
    uint64_t os_thread_id;      // type 2
    Cf_ObjectId object_id;      // types 3 to 6
  } identity;
  int32_t thread_number;
  const Cf_FunctionDescriptor *descriptor;
  Cf_ThreadContext *previous;
  int32_t heap_owned;
  int32_t ignore;
  int32_t queue_serving;
  void *callback_queue;
  void *queue_item;
};

// No bound on the walk of a names-in length rule.
constexpr int64_t CF_NAMES_UNBOUNDED = INT64_MAX;

// Per-thread state: the current context and the thread's system id. The
// initial-exec model makes each access one thread-pointer-relative load (the
// library is linked into the program or loaded at its start).
struct Cf_ThreadState {
  Cf_ThreadContext *current;
  uint64_t os_id;     // operating-system id of this thread, read once
  int32_t os_id_known;
  // Bytes a names-in length rule may walk: the caller's byte length while a
  // sized entry works out its required lengths, else unbounded.
  int64_t names_bound;
};
extern constinit __attribute__((tls_model("initial-exec"))) thread_local Cf_ThreadState cf_thread_state;

// Reads and keeps the calling thread's system id (first use on each thread).
uint64_t cf_logging_ReadOsThreadId();
// The calling thread's system id.
inline uint64_t cf_logging_OsThreadId() {
  return cf_thread_state.os_id_known ? cf_thread_state.os_id : cf_logging_ReadOsThreadId();
}
// Frees a heap-owned context record.
void cf_logging_FreeContext(Cf_ThreadContext *ctx);

// The calling thread's current context, or nullptr.
inline Cf_ThreadContext *cf_logging_CurrentThreadContext() { return cf_thread_state.current; }

// Installs ctx as the thread's current context, copying the thread id,
// ignore flag and queue fields of the enclosing one (or a user-thread id).
inline void cf_logging_PushThreadContext(Cf_ThreadContext *ctx) {
  Cf_ThreadContext *cur = cf_thread_state.current;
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
    ctx->identity.object_id = Cf_ObjectId{};
    ctx->identity.os_thread_id = cf_logging_OsThreadId();
    ctx->thread_number = 0;
    ctx->ignore = 0;
    ctx->queue_serving = 0;
    ctx->callback_queue = nullptr;
    ctx->queue_item = nullptr;
  }
  cf_thread_state.current = ctx;
}

// Makes ctx's previous context current again; frees a heap-owned record.
// Every push is paired with a pop of the same record on the same thread.
inline void cf_logging_PopThreadContext(Cf_ThreadContext *ctx) {
  if (!ctx) return;
  cf_thread_state.current = ctx->previous;
  if (ctx->heap_owned) cf_logging_FreeContext(ctx);
}

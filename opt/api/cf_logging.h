// api/cf_logging: the per-thread call context of the entry frame and of the
// threads that run user code for the library. Every entry frame holds one
// Cf_ThreadContext on its own stack, pushes it at entry and pops it on every
// exit path, so calls made from callbacks see the enclosing call. Owns the
// thread-local current-context pointer; heap-owned records are freed on pop.
#pragma once
#include <cstddef>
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

// Object id classes beyond the object kinds 0..8: no object, an id derived
// from the header, an id that names nothing.
constexpr int32_t CF_OBJID_NULL = 11;
constexpr int32_t CF_OBJID_DERIVED = 12;
constexpr int32_t CF_OBJID_INVALID = 13;
// Kinds of a problem's object id.
constexpr int32_t CF_OBJID_USER_PROBLEM = 1;
constexpr int32_t CF_OBJID_MIPTHREAD_PROBLEM = 2;
constexpr int32_t CF_OBJID_INTERNAL_PROBLEM = 254;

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

// ---- the call log's names of objects and threads (cf_threadid.cpp) -----------------------
// Id of an API object (NULL: the NULL id); 0, or 1 for a header of no known class.
int cfLog_QLVOobject_id_FromObject(Cf_ObjectId *id, const void *object);
// Text of an object's id in a process-wide buffer, or of an id in buf.
const char *cfLog_QLVOobject_id_ToString(const void *object);
char *cfLog_QLVOobject_id_ToStringBuf(const Cf_ObjectId *id, char *buf, size_t size);
// Reads an id back: 0, or 1 for malformed text (the id is then invalid).
int cfLog_QLVOobject_id_FromString(Cf_ObjectId *id, const char *text);
int cfLog_QLVOobject_id_Equal(const Cf_ObjectId *x, const Cf_ObjectId *y);
uint32_t cfLog_QLVOobject_id_Hash(const Cf_ObjectId *id);
// Text of a context's thread id (process-wide buffer, or buf), reading it
// back (0, or 1 for malformed text) and comparing two.
const char *cf_logging_ThreadId_ToString(const Cf_ThreadContext *ctx);
char *cf_logging_ThreadId_ToStringBuf(const Cf_ThreadContext *ctx, char *buf, size_t size);
int cf_logging_ThreadId_FromString(Cf_ThreadContext *ctx, const char *text);
int cf_logging_ThreadId_Equal(const Cf_ThreadContext *x, const Cf_ThreadContext *y);

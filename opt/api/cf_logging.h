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

// The calling thread's current context, or nullptr.
Cf_ThreadContext *cf_logging_CurrentThreadContext();
// Installs ctx as the thread's current context, copying the thread id,
// ignore flag and queue fields of the enclosing one (or a user-thread id).
void cf_logging_PushThreadContext(Cf_ThreadContext *ctx);
// Makes ctx's previous context current again; frees a heap-owned record.
void cf_logging_PopThreadContext(Cf_ThreadContext *ctx);

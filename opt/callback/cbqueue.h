// cbqueue: the callback queue of a problem. With CALLBACKFROMMASTERTHREAD set a
// solve runs on a "cbq_worker" thread (cbq_RunQueuedSolve) while the caller's
// thread serves the queue: every callback fired meanwhile by any solver thread
// is posted (cbq_PostAndWait) and run on the caller's thread; an interface
// call that such a callback makes on the problem is handed back
// (cbq_CallOnWorker) and runs on the thread that posted the callback.
// Entry points: cbq_Create/_Destroy, cbq_PostAndWait, cbq_PostReply,
// cbq_ServeUntilReply, cbq_CallOnWorker, cbq_RunQueuedSolve.
// Callers: the fire routines (cbfire.h), the entry wrappers (hand-back), the
// solve front ends. Owns: the queue, its mutex and its event pool; items live
// on their posters' stacks. The event of the terminating item is reserved when
// the queue is made, so the serving thread is always told that the solve ended.
#pragma once
#include <cstdint>

#include "qlvo.h"

struct CbQueue;
struct CbQueueItem;

// Entry trampoline of an interface call handed back to a poster.
typedef int (*CbqCallFn)(void *args, uint64_t value, int handedBack);
// Invocation routine that runs a queued callback item on the serving thread.
typedef int (*CbqRunFn)(CbQueueItem *item);

constexpr int kCbqReplyKind = -1;        // kind of a reply item
constexpr int kCbqFirstKind = 718;       // first callback-type id
constexpr int kCbqLastKind = 778;        // last callback-type id

struct CbQueueItem {
    int32_t kind;            // callback-type id 718..778, or kCbqReplyKind
    void *function;          // the callback (or generic adapter) to run
    uint32_t reportFlag;     // report-changes flag of the firing object
    void *args;              // packed argument record of the callback
    int32_t result;          // the callback's result (0 for kinds without one)
    int32_t done;            // set by the serving thread
    CbqRunFn run;            // invocation routine of the kind
    CbqCallFn callFn;        // handed-back interface call
    void *callArgs;
    uint64_t callValue;
    int32_t callResult;
    CbQueueItem *replyTo;    // reply items: the item answered; null for the terminating item
    void *event;             // borrowed from the queue's pool while posted
    CbQueueItem *next;
};

CbQueue *cbq_Create();
void cbq_Destroy(CbQueue *queue);
// 0 when the item ran (result in the item), 1 when it could not be queued.
int cbq_PostAndWait(CbQueue *queue, CbQueueItem *item);
int cbq_PostReply(CbQueue *queue, CbQueueItem *answered);
void cbq_ServeUntilReply(CbQueue *queue, CbQueueItem *awaited);
int cbq_CallOnWorker(CbQueue *queue, CbQueueItem *item, CbqCallFn fn, void *args, uint64_t value);
// Runs solve(arg) on a worker thread while this thread serves the problem's
// queue. 0 when the solve ran; 1 when the queue or the thread could not be
// made (messages 992/991). *result (when given) gets solve's result, or -1.
int cbq_RunQueuedSolve(QLVOprob prob, int (*solve)(void *arg), void *arg, int *result);
// The solve front ends' choice: with CALLBACKFROMMASTERTHREAD set and a solve
// of more than one thread (and no queue yet), runs solve(arg) as a queued
// solve; otherwise calls it directly. Returns solve's result, or -1 when the
// queued solve could not start (the problem then carries message 991).
int cbq_RunSolve(QLVOprob prob, int threads, int (*solve)(void *arg), void *arg);
// Operating-system id of the thread serving the queue.
uint64_t cbq_ServingThread(CbQueue *queue);
// 1 when the calling thread is serving this queue right now.
int cbq_IsServingThread(CbQueue *queue);
// Test hooks: the next n event creations fail; count of queues alive.
void cbq_fail_events_for_test(int n);
int cbq_live_queues();
int cbq_queued_items(CbQueue *queue);

// api/api_standins: weak stand-ins for services of other areas that the
// entry frame calls, until their owners provide them. cbq_CallOnWorker (the
// callback queue's hand-back): runs the handed-back call at once on this
// thread, in a context that serves no queue.
#include "api/cf_frame.h"

__attribute__((weak)) int cbq_CallOnWorker(CbQueue *, CbQueueItem *, CbqCallFn fn, void *args, uint64_t value) {
  Cf_ThreadContext worker;  // as on the posting thread: serving no queue
  cf_logging_PushThreadContext(&worker);
  worker.queue_serving = 0;
  worker.callback_queue = nullptr;
  worker.queue_item = nullptr;
  const int r = fn(args, value, 1);
  cf_logging_PopThreadContext(&worker);
  return r;
}

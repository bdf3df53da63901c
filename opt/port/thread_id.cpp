// port/thread_id: see thread_id.h.
#include "port/thread_id.h"

#include <sys/syscall.h>
#include <unistd.h>

int zq_SyncPort_Thread_CurrentId(uint64_t *id, zq_SyncPort_ErrorCallback *) {
    uint64_t tid = static_cast<uint64_t>(syscall(SYS_gettid));
    if (id) *id = tid;
    return tid == 0 ? 1 : 0;
}

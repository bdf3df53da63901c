// port/thread_id: the calling thread's operating-system id, as the
// synchronisation port reports it. Used by the failure reporter and the
// synchronisation layer. Owns nothing.
#pragma once
#include <cstdint>

struct zq_SyncPort_ErrorCallback;

// Writes the calling thread's system id (gettid), widened to 64 bits, into
// *id; returns 1 when that id is 0, else 0. The error-callback record may be null.
int zq_SyncPort_Thread_CurrentId(uint64_t *id, zq_SyncPort_ErrorCallback *cb);

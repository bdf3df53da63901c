// parmgr: the parallel manager (parman): runs work items on worker threads
// created on demand up to a maximum; everything about the work is decided by
// its owner's callbacks. See parmgr.cpp.
#pragma once
#include <cstdint>

#include "core/objheader.h"
#include "qlvo.h"

struct ParmanWorker;
struct parman;

using ParmanWorkerFn = void (*)(ParmanWorker *worker, void *workerData, void *input, void *output);
using ParmanWorkdoneFn = int (*)(void *user, void *workerData, void *input, void *output);
using ParmanWorkcheckFn = int (*)(void *user);
using ParmanResyncFn = int (*)(void *workerData, void *otherData);
using ParmanSyncCheckFn = void (*)(void *user, void *workerData, int *goOn);
using ParmanWorkrequestFn = int (*)(void *user, void *workerData, void **input, void **output);
using ParmanSetupParentFn = int (*)(ParmanWorker *worker, void *user, void *requesterData, void **workerData);
using ParmanSetupThreadFn = int (*)(ParmanWorker *worker, void *user, void **workerData);
using ParmanWorkerDataFn = void (*)(void *user, void *workerData);

struct ParmanCallbacks {
    ParmanWorkerFn worker;
    ParmanWorkdoneFn workdone;
    ParmanWorkcheckFn workcheck;
    ParmanResyncFn resync;
    ParmanSyncCheckFn syncCheck;
    ParmanResyncFn resync2;
    ParmanWorkrequestFn workrequest;
    ParmanSetupParentFn setupInParent;
    ParmanSetupThreadFn setupInThread;
    ParmanWorkerDataFn deleteWorker;
    ParmanWorkerDataFn stopWorker;
    ParmanWorkerDataFn error;
};

parman *parman_create(QLVOprob owner, int busyWait, void *userData, ParmanWorkerFn worker);
void parman_destroy(parman **manager);
void parman_set_max_workers(parman *m, int n);
void parman_set_deterministic(parman *m, int flag);
void parman_set_userdata(parman *m, void *data);
void parman_set_schedule_on_root_thread(parman *m, int flag);
void parman_set_trace_level(parman *m, int level);
void parman_set_resync2_passes(parman *m, int passes);
void parman_set_workcheck(parman *m, ParmanWorkcheckFn f);
void parman_set_workrequest(parman *m, ParmanWorkrequestFn f);
void parman_set_resync(parman *m, ParmanResyncFn f);
void parman_set_sync_check(parman *m, ParmanSyncCheckFn f);
void parman_set_resync2(parman *m, ParmanResyncFn f);
void parman_set_workdone(parman *m, ParmanWorkdoneFn f);
void parman_set_setup_worker_in_parent(parman *m, ParmanSetupParentFn f);
void parman_set_setup_worker_in_thread(parman *m, ParmanSetupThreadFn f);
void parman_set_delete_worker(parman *m, ParmanWorkerDataFn f);
void parman_set_stop_worker(parman *m, ParmanWorkerDataFn f);
void parman_set_error(parman *m, ParmanWorkerDataFn f);

int parman_run(parman *m);
void parman_signal_work(parman *m);
int parman_wait(parman *m, int *signal, int waitForEnd);
void parman_sync(ParmanWorker *worker, int mode);
void parman_signal_error(parman *m);
int parman_worker_count(parman *m);
int parman_max_workers(parman *m);
int parman_error_state(parman *m);
int parman_terminate_state(parman *m);
void parman_get_worker_ids(parman *m, int *ids);
void parman_get_worker_work_counts(parman *m, int *counts);
void parman_get_worker_user_times(parman *m, double *seconds);
int parman_get_num_processors();
double filetime_to_seconds(uint64_t count100ns);
int parman_worker_id(const ParmanWorker *w);

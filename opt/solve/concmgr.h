// concmgr: the concurrent manager (the algorithms of a concurrent LP solve,
// run one per worker of the parallel manager) and the concurrent utilities (a
// locked integer, a locked integer with a change event, a named lock). See
// concmgr.cpp.
#pragma once
#include <cstdint>

#include "qlvo.h"

struct ConcurrentCounter;
struct ConcurrentSignal;
struct ConcurrentLock;

ConcurrentCounter *concurrent_counter_new(int value);
void concurrent_counter_free(ConcurrentCounter *c);
int concurrent_counter_get(ConcurrentCounter *c);
int concurrent_counter_set(ConcurrentCounter *c, int value);
int concurrent_counter_compare_set(ConcurrentCounter *c, int a, int b);
int concurrent_counter_increment(ConcurrentCounter *c);
int concurrent_counter_decrement(ConcurrentCounter *c);

ConcurrentSignal *concurrent_signal_new(int value);
void concurrent_signal_free(ConcurrentSignal *s);
int concurrent_signal_set(ConcurrentSignal *s, int value);
void concurrent_signal_wait(ConcurrentSignal *s, int value);

ConcurrentLock *concurrent_lock_new(const char *name);
void concurrent_lock_free(ConcurrentLock *l);
void concurrent_lock(ConcurrentLock *l);
void concurrent_unlock(ConcurrentLock *l);

// One algorithm of a concurrent solve.
constexpr int kConcItemWaiting = 1;  // state values: 0 cancelled, 1 waiting, 2-3 running
struct ConcurrentItem {
    int index;
    int rank;            // 1 dual, 2 primal, 3 network, 4 barrier
    int type;            // indual of the thread problem: 1 dual, 0 primal, 9 network, 2 barrier
    double detime;       // deterministic time at which it finished (+infinity until then)
    const char *name;    // "Dual", "Primal", "Network", "Barrier"
    ConcurrentCounter *state;
    QLVOprob prob;       // the thread's problem (the master for item 0)
    struct ConcurrentRecord *record;  // the master's record
};

// The concurrent record of a master problem: what the manager reads and writes.
struct ConcurrentRecord {
    ConcurrentItem *items;
    int count;
    int selected;          // algorithm bits: 0x40 primal, 0x80 dual, 0x100 barrier, 0x200 network
    int nextIndex;         // next item to hand out
    int started;           // threads that received a problem
    int errorState;        // 2 after a worker error
    int earlyStopHit;
    int deterministic;
    int expectedStrands;   // strands the deterministic log still expects
    int winner;            // index of the first item to finish (-1 none)
    ConcurrentLock *lock;  // "concom"
    ConcurrentSignal *allHandedOut;
    char description[256];
};

// The record of a master problem (created on first use) and its release.
ConcurrentRecord *concurrent_record_of(QLVOprob master);
void concurrent_record_release(QLVOprob master);

int concurrent_build_items(QLVOprob master, int budget);
void concurrent_run_workers(QLVOprob master, int *result);
void concurrent_free_items(QLVOprob master);
int concurrent_has_error(QLVOprob p);
int concurrent_any_active(QLVOprob p);

// Runs one algorithm on a thread's problem (the concurrent LP solve).
void concurrent_thread_run(QLVOprob p);
// The concurrent LP solve of a master problem: its algorithms (flag bits) run
// at once on up to `threads` threads; the first to finish wins and its result
// becomes the master's. Leaves the path status of the winner.
void concurrent_solve(QLVOprob master, int threads, int flags, int unused, int *pathStatus);

// tree_locks_selftest: built-in self-tests of the lock-instruction
// collections, the node locks and the synchronisation primitives under them.
//
// zq_TreeLockInstructions_Test and zq_TreeLocks_Test (single-threaded,
// multi-threaded with two lock workers, unlocked callbacks) print their
// progress on standard output; a failed check ends the process with
// "Assertion failed" (TREE_ASSERT). Run by the tree store's self-test driver.
// Owns: the test trees, workers and collections it makes, for one run.
#include <cstdio>

#include "port/sync_port.h"
#include "sync/simplesync.h"
#include "sync/threadsync.h"
#include "tree/tree_manager.h"

namespace {
constexpr int kPatienceMs = 1800000;  // longest wait for a worker to start or finish a request
constexpr int kBlockMs = 100;         // a request not done within this time blocks
constexpr int kCollectionNodes = 16;  // dummy nodes of the collection test
constexpr const char *kUnit = "tree_locks";

// ---- the test tree ------------------------------------------------------------------------------

struct Fixture {
    QLVOprob prob = nullptr;
    TreeManager *tm = nullptr;
    Tree_Node *R = nullptr, *A = nullptr, *B = nullptr, *A1 = nullptr, *A2 = nullptr, *B1 = nullptr;
};

void make_fixture(Fixture &f) {
    TREE_ASSERT(QLVOcreateprob(&f.prob) == 0);
    TREE_ASSERT(QLVOsetintcontrol(f.prob, 8244, 0) == 0);
    f.tm = Tree_Create(f.prob);
    TREE_ASSERT(f.tm != nullptr);
    TREE_ASSERT(Tree_GetAndLockRootNode(f.tm, TREELOCK_EXCLUSIVE_SUBTREE, &f.R) == 0);
    TREE_ASSERT(Tree_CreateNode(f.tm, f.R, &f.A) == 0);
    TREE_ASSERT(Tree_CreateNode(f.tm, f.R, &f.B) == 0);
    TREE_ASSERT(Tree_CreateNode(f.tm, f.A, &f.A1) == 0);
    TREE_ASSERT(Tree_CreateNode(f.tm, f.A, &f.A2) == 0);
    TREE_ASSERT(Tree_CreateNode(f.tm, f.B, &f.B1) == 0);
    TREE_ASSERT(Tree_UnlockNode(f.tm, f.R, TREELOCK_EXCLUSIVE_SUBTREE) == 0);
}

void remove_fixture(Fixture &f) {
    Tree_Destroy(f.tm);
    QLVOdestroyprob(f.prob);
}

// ---- lock workers -----------------------------------------------------------------------------------

enum class Op { None, Lock, TryLock, Release, Level, Counts, PathLock, PathUnlock };

struct Worker {
    SimpleSync_Thread thread{};
    Op op = Op::None;
    TreeManager *tm = nullptr;
    zq_TreeLockInstructions *collection = nullptr;
    Tree_Node *node = nullptr, *stop = nullptr;
    int kind = 0, withAncestors = 0;
    int acquired = 0, shared = 0, exclusive = 0;
    int result = 0;
    SimpleSync_Event request{};
    SimpleSync_Condition started{}, done{};
};

unsigned worker_main(void *arg) {
    auto *w = static_cast<Worker *>(arg);
    for (;;) {
        TREE_ASSERT(SimpleSync_Event_WaitForever(&w->request) == 1);
        SimpleSync_Condition_Set(&w->started, 1);
        const Op op = w->op;
        switch (op) {
            case Op::Lock: w->result = zq_TreeLocks_Lock(w->tm, w->collection); break;
            case Op::TryLock: w->result = zq_TreeLocks_TryLock(w->tm, w->collection, &w->acquired); break;
            case Op::Release: w->result = zq_TreeLocks_Release(w->tm, w->collection); break;
            case Op::Level: w->result = zq_TreeLocks_GetLockLevel(w->tm, w->node); break;
            case Op::Counts:
                zq_TreeLocks_GetLockCounts(w->tm, w->node, w->withAncestors, &w->shared, &w->exclusive);
                w->result = 0;
                break;
            case Op::PathLock:
                w->result = zq_TreeLocks_LockNodeAndAncestors(w->tm, w->node, w->stop, w->kind, nullptr);
                break;
            case Op::PathUnlock: w->result = zq_TreeLocks_UnlockNodeAndAncestors(w->tm, w->node, w->stop, w->kind); break;
            case Op::None: break;
        }
        SimpleSync_Condition_Set(&w->done, 1);
        if (op == Op::None) return 0;
    }
}

void start_worker(Worker &w, TreeManager *tm) {
    w.tm = tm;
    TREE_ASSERT(SimpleSync_Event_Create(&w.request) == 0);
    TREE_ASSERT(SimpleSync_Condition_Create(&w.started) == 0);
    TREE_ASSERT(SimpleSync_Condition_Create(&w.done) == 0);
    TREE_ASSERT(SimpleSync_Thread_StartEx(&w.thread, worker_main, &w) == 0);
}

void post(Worker &w, Op op) {
    w.op = op;
    SimpleSync_Condition_Set(&w.started, 0);
    SimpleSync_Condition_Set(&w.done, 0);
    SimpleSync_Event_Set(&w.request);
    TREE_ASSERT(SimpleSync_Condition_Wait(&w.started, kPatienceMs) == 1);
}

int result_of(Worker &w) {
    TREE_ASSERT(SimpleSync_Condition_Wait(&w.done, kPatienceMs) == 1);
    return w.result;
}

bool blocks(Worker &w) { return SimpleSync_Condition_Wait(&w.done, kBlockMs) == 0; }

void stop_worker(Worker &w) {
    post(w, Op::None);
    result_of(w);
    SimpleSync_Thread_Join(&w.thread);
    SimpleSync_Event_Destroy(&w.request);
    SimpleSync_Condition_Destroy(&w.started);
    SimpleSync_Condition_Destroy(&w.done);
}

// Requests run by a worker and awaited.
int run_on(Worker &w, Op op, zq_TreeLockInstructions *c) {
    w.collection = c;
    post(w, op);
    return result_of(w);
}
int tried(Worker &w, zq_TreeLockInstructions *c) {
    TREE_ASSERT(run_on(w, Op::TryLock, c) == 0);
    return w.acquired;
}
int level(Worker &w, Tree_Node *n) {
    w.node = n;
    post(w, Op::Level);
    return result_of(w);
}
void counts(Worker &w, Tree_Node *n, int shared, int exclusive) {
    w.node = n;
    w.withAncestors = 0;
    post(w, Op::Counts);
    result_of(w);
    TREE_ASSERT(w.shared == shared && w.exclusive == exclusive);
}
void path_post(Worker &w, Op op, Tree_Node *n, Tree_Node *stop, int kind) {
    w.node = n;
    w.stop = stop;
    w.kind = kind;
    post(w, op);
}

// X := one bucket.
zq_TreeLockInstructions *set(zq_TreeLockInstructions *c, int count, Tree_Node **nodes, int kind) {
    TREE_ASSERT(zq_TreeLockInstructions_Set(c, count, nodes, kind) == 0);
    return c;
}

// ---- the tests --------------------------------------------------------------------------------------

void check_iteration(zq_TreeLockInstructions *c, Tree_Node **expectNodes, const int *expectKinds, int n) {
    zq_TreeLockIterator it;
    zq_TreeLockInstructions_Begin(&it, c);
    Tree_Node *node;
    int kind;
    for (int i = 0; i < n; ++i) {
        TREE_ASSERT(zq_TreeLockInstructions_Next(&it, &node, &kind) == 1);
        TREE_ASSERT(node == expectNodes[i] && kind == expectKinds[i]);
    }
    TREE_ASSERT(zq_TreeLockInstructions_Next(&it, &node, &kind) == 0);
}

void single_threaded() {
    std::printf("Testing single-threaded 'locking'\n");
    Fixture f;
    make_fixture(f);
    TreeManager *tm = f.tm;
    Tree_SetLocking(tm, 0);
    zq_TreeLockInstructions X;
    zq_TreeLockInstructions_Init(&X);
    auto lock = [&](Tree_Node *n, int k) { TREE_ASSERT(zq_TreeLocks_Lock(tm, set(&X, 1, &n, k)) == 0); };
    auto release = [&](Tree_Node *n, int k) { TREE_ASSERT(zq_TreeLocks_Release(tm, set(&X, 1, &n, k)) == 0); };
    auto lv = [&](Tree_Node *n) { return zq_TreeLocks_GetLockLevel(tm, n); };
    auto cnt = [&](Tree_Node *n, int anc, int s, int x) {
        TREE_ASSERT(zq_TreeLocks_CheckLockCounts(tm, n, anc, 1, s, x) == 0);
    };
    TREE_ASSERT(lv(f.R) == 0 && lv(f.A1) == 0 && lv(f.A2) == 0);
    lock(f.A1, 1);
    TREE_ASSERT(lv(f.A1) == 1 && lv(f.A2) == 0);
    lock(f.A1, 2);
    TREE_ASSERT(lv(f.A1) == 2 && lv(f.A2) == 0);
    release(f.A1, 2);
    TREE_ASSERT(lv(f.A1) == 1);
    release(f.A1, 1);
    TREE_ASSERT(lv(f.A1) == 0);
    for (int i = 0; i < 3; ++i) lock(f.A1, 1);
    lock(f.A1, 2);
    cnt(f.A1, 0, 3, 1);
    release(f.A1, 1);
    cnt(f.A1, 0, 2, 1);
    release(f.A1, 1);
    cnt(f.A1, 0, 1, 1);
    release(f.A1, 1);
    release(f.A1, 2);
    cnt(f.A1, 0, 0, 0);
    lock(f.A, 3);
    TREE_ASSERT(lv(f.A) == 1 && lv(f.A1) == 1 && lv(f.A2) == 1 && lv(f.B) == 0 && lv(f.B1) == 0 && lv(f.R) == 0);
    cnt(f.A, 0, 1, 0);
    cnt(f.A1, 0, 0, 0);
    cnt(f.A1, 1, 1, 0);
    release(f.A, 3);
    lock(f.A1, 1);
    TREE_ASSERT(lv(f.A1) == 1);
    lock(f.A, 4);
    TREE_ASSERT(lv(f.A1) == 2);
    release(f.A, 4);
    release(f.A1, 1);
    lock(f.A1, 2);
    TREE_ASSERT(lv(f.A1) == 2);
    lock(f.A, 3);
    TREE_ASSERT(lv(f.A1) == 2);
    release(f.A, 3);
    release(f.A1, 2);
    Tree_NodeVector v;
    Tree_NodeVector_Init(&v, tm);
    TREE_ASSERT(Tree_LockNodeAndAncestors(tm, f.A1, f.R, 1, &v) == 0);
    TREE_ASSERT(lv(f.A1) == 1 && lv(f.A) == 1 && lv(f.R) == 1 && lv(f.A2) == 0);
    TREE_ASSERT(v.count == 3 && v.nodes[0] == f.A1 && v.nodes[1] == f.A && v.nodes[2] == f.R);
    Tree_NodeVector_Free(&v);
    Tree_NodeVector_Init(&v, tm);
    TREE_ASSERT(Tree_LockNodeAndAncestors(tm, f.A2, f.A, 2, &v) == 0);
    TREE_ASSERT(lv(f.A2) == 2 && lv(f.A) == 2 && lv(f.R) == 1 && lv(f.A1) == 1);
    TREE_ASSERT(v.count == 2 && v.nodes[0] == f.A2 && v.nodes[1] == f.A);
    Tree_NodeVector_Free(&v);
    TREE_ASSERT(Tree_UnlockNodeAndAncestors(tm, f.A1, f.R, 1) == 0);
    TREE_ASSERT(lv(f.A1) == 0 && lv(f.R) == 0 && lv(f.A2) == 2 && lv(f.A) == 2);
    TREE_ASSERT(Tree_UnlockNodeAndAncestors(tm, f.A2, f.A, 2) == 0);
    TREE_ASSERT(lv(f.A2) == 0 && lv(f.A) == 0);
    lock(f.A, 4);
    TREE_ASSERT(lv(f.A) == 2 && lv(f.R) == 0);
    TREE_ASSERT(Tree_MoveLockToAncestor(tm, f.A, f.R, 4) == 0);
    TREE_ASSERT(lv(f.A) == 2 && lv(f.R) == 2);
    TREE_ASSERT(Tree_MoveLockToDescendant(tm, f.R, f.B, 4) == 0);
    TREE_ASSERT(lv(f.B) == 2 && lv(f.A) == 0 && lv(f.R) == 0);
    release(f.B, 4);
    remove_fixture(f);
    zq_TreeLockInstructions_Free(&X);
}

// ---- synchronisation primitives ------------------------------------------------------------------

zq_ThreadSync01_Mutex *g_mutex = nullptr;
zq_ThreadSync01_Event *g_event = nullptr;
int g_counter = 0;

unsigned mutex_thread(void *) {
    zq_ThreadSync01_Sglt_Mutex_Lock01(g_mutex, kUnit, __LINE__);
    ++g_counter;
    zq_ThreadSync01_Sglt_Mutex_Unlock(g_mutex, kUnit, __LINE__);
    return 0;
}

unsigned event_thread(void *) {
    zq_ThreadSync01_Sglt_Event_Wait(g_event, -1, nullptr, kUnit, __LINE__);
    zq_ThreadSync01_Sglt_Mutex_Lock01(g_mutex, kUnit, __LINE__);
    ++g_counter;
    zq_ThreadSync01_Sglt_Mutex_Unlock(g_mutex, kUnit, __LINE__);
    return 0;
}

int counter_under_mutex() {
    zq_ThreadSync01_Sglt_Mutex_Lock01(g_mutex, kUnit, __LINE__);
    const int c = g_counter;
    zq_ThreadSync01_Sglt_Mutex_Unlock(g_mutex, kUnit, __LINE__);
    return c;
}

void sync_primitives() {
    for (int recursive = 0; recursive <= 1; ++recursive) {
        std::printf("Testing zq_ThreadSync01_Mutex (bRecursiveMutexCheck=%d)\n", recursive);
        std::fflush(stdout);
        TREE_ASSERT((recursive ? zq_ThreadSync01_Sglt_Mutex_CreateCounted(&g_mutex, "&MutexTest_Mutex", kUnit, __LINE__)
                               : zq_ThreadSync01_Sglt_Mutex_Create(&g_mutex, "&MutexTest_Mutex", kUnit, __LINE__)) == 0);
        zq_ThreadSync01_Sglt_Mutex_Lock01(g_mutex, kUnit, __LINE__);
        g_counter = 0;
        if (recursive) zq_ThreadSync01_Sglt_Mutex_Lock01(g_mutex, kUnit, __LINE__);
        SimpleSync_Thread t[3] = {};
        for (SimpleSync_Thread &x : t) TREE_ASSERT(SimpleSync_Thread_StartEx(&x, mutex_thread, nullptr) == 0);
        zq_SyncPort_Sleep(kBlockMs);
        TREE_ASSERT(g_counter == 0);
        if (recursive) {
            zq_ThreadSync01_Sglt_Mutex_Unlock(g_mutex, kUnit, __LINE__);
            zq_SyncPort_Sleep(kBlockMs);
            TREE_ASSERT(g_counter == 0);
        }
        zq_ThreadSync01_Sglt_Mutex_Unlock(g_mutex, kUnit, __LINE__);
        for (SimpleSync_Thread &x : t) SimpleSync_Thread_Join(&x);
        TREE_ASSERT(counter_under_mutex() == 3);
        zq_ThreadSync01_Sglt_Mutex_Destroy(&g_mutex, kUnit, __LINE__);
    }
    std::printf("Testing Threadsync01_Event\n");
    std::fflush(stdout);
    TREE_ASSERT(zq_ThreadSync01_Sglt_Mutex_Create(&g_mutex, "&EventTest_Mutex", kUnit, __LINE__) == 0);
    zq_ThreadSync01_Sglt_Mutex_Lock01(g_mutex, kUnit, __LINE__);
    TREE_ASSERT(zq_ThreadSync01_Sglt_Event_Create(&g_event, 0, "&EventTest_Event", kUnit, __LINE__) == 0);
    g_counter = 0;
    zq_ThreadSync01_Sglt_Mutex_Unlock(g_mutex, kUnit, __LINE__);
    SimpleSync_Thread t{};
    TREE_ASSERT(SimpleSync_Thread_StartEx(&t, event_thread, nullptr) == 0);
    zq_SyncPort_Sleep(kBlockMs);
    TREE_ASSERT(counter_under_mutex() == 0);
    zq_ThreadSync01_Sglt_Event_Set(g_event, kUnit, __LINE__);
    SimpleSync_Thread_Join(&t);
    TREE_ASSERT(counter_under_mutex() == 1);
    zq_ThreadSync01_Sglt_Event_Destroy(&g_event, kUnit, __LINE__);
    zq_ThreadSync01_Sglt_Mutex_Destroy(&g_mutex, kUnit, __LINE__);
}

void multi_threaded() {
    std::printf("Testing thread synchronization primitives\n");
    sync_primitives();
    std::printf("Testing multi-threaded locking\n");
    Fixture f;
    make_fixture(f);
    TreeManager *tm = f.tm;
    Tree_SetLocking(tm, 1);
    Worker T1, T2;
    start_worker(T1, tm);
    start_worker(T2, tm);
    zq_TreeLockInstructions X, Y;
    zq_TreeLockInstructions_Init(&X);
    zq_TreeLockInstructions_Init(&Y);
    Tree_Node *three[3] = {f.A1, f.A2, f.B1};
    int acq = 0;
    // 1-5: shared and exclusive on one node.
    TREE_ASSERT(tried(T1, set(&X, 1, &f.A1, 1)) == 1 && tried(T2, &X) == 1);
    TREE_ASSERT(level(T1, f.A1) == 1 && level(T2, f.A1) == 1 && zq_TreeLocks_GetLockLevel(tm, f.A1) == 0);
    TREE_ASSERT(tried(T1, set(&X, 1, &f.A1, 2)) == 0);
    TREE_ASSERT(zq_TreeLocks_TryLock(tm, &X, &acq) == 0 && acq == 0);
    TREE_ASSERT(run_on(T2, Op::Release, set(&X, 1, &f.A1, 1)) == 0);
    TREE_ASSERT(tried(T2, set(&X, 1, &f.A1, 2)) == 0 && tried(T1, &X) == 1 && tried(T1, &X) == 1);
    TREE_ASSERT(tried(T2, set(&X, 1, &f.A1, 1)) == 0);
    TREE_ASSERT(level(T1, f.A1) == 2 && level(T2, f.A1) == 0);
    counts(T1, f.A1, 1, 2);
    TREE_ASSERT(run_on(T1, Op::Release, set(&X, 1, &f.A1, 2)) == 0);
    counts(T1, f.A1, 1, 1);
    // 6-9: a waiting exclusive request.
    T2.collection = set(&Y, 1, &f.A1, 2);
    post(T2, Op::Lock);
    TREE_ASSERT(blocks(T2));
    TREE_ASSERT(run_on(T1, Op::Release, set(&X, 1, &f.A1, 2)) == 0);
    TREE_ASSERT(blocks(T2));
    TREE_ASSERT(run_on(T1, Op::Release, set(&X, 1, &f.A1, 1)) == 0);
    TREE_ASSERT(result_of(T2) == 0);
    TREE_ASSERT(level(T1, f.A1) == 0 && level(T2, f.A1) == 2);
    TREE_ASSERT(run_on(T2, Op::Release, set(&X, 1, &f.A1, 2)) == 0);
    TREE_ASSERT(level(T1, f.A1) == 0 && level(T2, f.A1) == 0);
    // 10-13: all or nothing over three nodes.
    TREE_ASSERT(run_on(T1, Op::Lock, set(&X, 1, &f.A1, 1)) == 0);
    TREE_ASSERT(tried(T2, set(&X, 3, three, 2)) == 0);
    TREE_ASSERT(level(T2, f.A1) == 0 && level(T2, f.A2) == 0 && level(T2, f.B1) == 0);
    TREE_ASSERT(run_on(T1, Op::Release, set(&X, 1, &f.A1, 1)) == 0);
    TREE_ASSERT(tried(T2, set(&X, 3, three, 2)) == 1);
    TREE_ASSERT(level(T2, f.A1) == 2 && level(T2, f.A2) == 2 && level(T2, f.B1) == 2);
    TREE_ASSERT(run_on(T2, Op::Release, &X) == 0);
    TREE_ASSERT(run_on(T1, Op::Lock, set(&X, 1, &f.A1, 1)) == 0);
    T2.collection = set(&Y, 3, three, 2);
    post(T2, Op::Lock);
    TREE_ASSERT(blocks(T2));
    TREE_ASSERT(run_on(T1, Op::Release, &X) == 0);
    TREE_ASSERT(result_of(T2) == 0);
    TREE_ASSERT(level(T2, f.A1) == 2 && level(T2, f.A2) == 2 && level(T2, f.B1) == 2);
    TREE_ASSERT(run_on(T2, Op::Release, &Y) == 0);
    // 14-17: a subtree request against a lock below.
    TREE_ASSERT(tried(T1, set(&X, 1, &f.A1, 2)) == 1);
    TREE_ASSERT(tried(T2, set(&X, 1, &f.A, 4)) == 0);
    TREE_ASSERT(run_on(T1, Op::Release, set(&X, 1, &f.A1, 2)) == 0);
    TREE_ASSERT(tried(T2, set(&X, 1, &f.A, 4)) == 1);
    TREE_ASSERT(level(T2, f.A1) == 2 && level(T2, f.A2) == 2 && level(T2, f.B1) == 0);
    TREE_ASSERT(run_on(T2, Op::Release, &X) == 0);
    TREE_ASSERT(run_on(T1, Op::Lock, set(&X, 1, &f.A1, 2)) == 0);
    T2.collection = set(&Y, 1, &f.A, 4);
    post(T2, Op::Lock);
    TREE_ASSERT(blocks(T2));
    TREE_ASSERT(run_on(T1, Op::Release, set(&X, 1, &f.A1, 2)) == 0);
    TREE_ASSERT(result_of(T2) == 0);
    TREE_ASSERT(level(T2, f.A1) == 2 && level(T2, f.A2) == 2 && level(T2, f.B1) == 0);
    TREE_ASSERT(run_on(T2, Op::Release, &Y) == 0);
    // 18-21: path locks.
    TREE_ASSERT(run_on(T1, Op::Lock, set(&X, 1, &f.A, 1)) == 0);
    path_post(T2, Op::PathLock, f.A2, f.R, 2);
    TREE_ASSERT(blocks(T2));
    TREE_ASSERT(run_on(T1, Op::Release, set(&X, 1, &f.A, 1)) == 0);
    TREE_ASSERT(result_of(T2) == 0);
    TREE_ASSERT(level(T2, f.A1) == 0 && level(T2, f.A2) == 2 && level(T2, f.A) == 2 && level(T2, f.R) == 2);
    path_post(T2, Op::PathUnlock, f.A2, f.R, 2);
    TREE_ASSERT(result_of(T2) == 0);
    path_post(T1, Op::PathLock, f.A1, f.R, 2);
    TREE_ASSERT(result_of(T1) == 0);
    path_post(T2, Op::PathLock, f.B1, f.R, 2);
    TREE_ASSERT(blocks(T2));
    path_post(T1, Op::PathUnlock, f.A1, f.R, 2);
    TREE_ASSERT(result_of(T1) == 0);
    TREE_ASSERT(result_of(T2) == 0);
    path_post(T2, Op::PathUnlock, f.B1, f.R, 2);
    TREE_ASSERT(result_of(T2) == 0);
    // 22-23: counts of several holders.
    set(&X, 1, &f.A, 1);
    TREE_ASSERT(run_on(T1, Op::Lock, &X) == 0 && run_on(T2, Op::Lock, &X) == 0 && run_on(T1, Op::Lock, &X) == 0);
    counts(T1, f.A, 2, 0);
    counts(T2, f.A, 1, 0);
    TREE_ASSERT(run_on(T1, Op::Release, &X) == 0 && run_on(T2, Op::Release, &X) == 0 &&
                run_on(T1, Op::Release, &X) == 0);
    stop_worker(T1);
    stop_worker(T2);
    remove_fixture(f);
    zq_TreeLockInstructions_Free(&X);
    zq_TreeLockInstructions_Free(&Y);
}

void count_unlocks(TreeManager *, void *user, const zq_TreeLockInstructions *, const TreeLockPath *) {
    ++*static_cast<int *>(user);
}

void unlocked_callback() {
    std::printf("Testing 'Unlocked' callback\n");
    Fixture f;
    make_fixture(f);
    Tree_SetLocking(f.tm, 1);
    int counter = 0;
    TREE_ASSERT(zq_TreeLocks_AddUnlockedCallback(f.tm, count_unlocks, &counter) == 0);
    zq_TreeLockInstructions X;
    zq_TreeLockInstructions_Init(&X);
    TREE_ASSERT(zq_TreeLocks_Lock(f.tm, set(&X, 1, &f.A1, 1)) == 0);
    TREE_ASSERT(counter == 0);
    TREE_ASSERT(zq_TreeLocks_Release(f.tm, &X) == 0);
    TREE_ASSERT(counter == 1);
    TREE_ASSERT(zq_TreeLocks_LockNodeAndAncestors(f.tm, f.A1, f.R, 1, nullptr) == 0);
    TREE_ASSERT(counter == 1);
    TREE_ASSERT(zq_TreeLocks_UnlockNodeAndAncestors(f.tm, f.A1, f.R, 1) == 0);
    TREE_ASSERT(counter == 2);
    Tree_SetLocking(f.tm, 0);
    remove_fixture(f);
}
}  // namespace

void zq_TreeLockInstructions_Test() {
    std::printf("Testing zq_TreeLockInstructions collections\n");
    static Tree_Node dummies[kCollectionNodes];
    Tree_Node *p[kCollectionNodes];
    for (int i = 0; i < kCollectionNodes; ++i) p[i] = &dummies[i];
    int kinds[kCollectionNodes] = {};
    zq_TreeLockInstructions c;
    // 1: empty.
    zq_TreeLockInstructions_Init(&c);
    for (const TreeLockBucket &b : c.buckets) TREE_ASSERT(b.count == 0);
    TREE_ASSERT(c.next == nullptr);
    check_iteration(&c, p, kinds, 0);
    // 2: one bucket of 16.
    TREE_ASSERT(zq_TreeLockInstructions_InitFromList(&c, 16, p, 2, -1) == 0);
    TREE_ASSERT(c.buckets[0].count == 16 && c.buckets[0].nodes == p && c.buckets[0].kind == 2);
    TREE_ASSERT(c.buckets[1].count == 0 && c.buckets[2].count == 0 && c.buckets[3].count == 0 && !c.next);
    for (int &k : kinds) k = 2;
    check_iteration(&c, p, kinds, 16);
    zq_TreeLockInstructions_Free(&c);
    // 3: two buckets.
    TREE_ASSERT(zq_TreeLockInstructions_InitFromList(&c, 8, p + 8, 2, 8, p, 1, -1) == 0);
    TREE_ASSERT(c.buckets[0].count == 8 && c.buckets[0].nodes == p + 8 && c.buckets[0].kind == 2);
    TREE_ASSERT(c.buckets[1].count == 8 && c.buckets[1].nodes == p && c.buckets[1].kind == 1);
    TREE_ASSERT(c.buckets[2].count == 0 && c.buckets[3].count == 0 && !c.next);
    Tree_Node *order[kCollectionNodes];
    for (int i = 0; i < 8; ++i) {
        order[i] = p[8 + i];
        kinds[i] = 2;
        order[8 + i] = p[i];
        kinds[8 + i] = 1;
    }
    check_iteration(&c, order, kinds, 16);
    zq_TreeLockInstructions_Free(&c);
    // 4: fifteen buckets over four blocks.
    auto kind_of = [](int i) { return (i / 2) % 2 == 0 ? 2 : 1; };
    TREE_ASSERT(zq_TreeLockInstructions_InitFromList(
                    &c, 2, p, 2, 1, p + 2, kind_of(2), 1, p + 3, kind_of(3), 1, p + 4, kind_of(4), 1, p + 5,
                    kind_of(5), 1, p + 6, kind_of(6), 1, p + 7, kind_of(7), 1, p + 8, kind_of(8), 1, p + 9, kind_of(9),
                    1, p + 10, kind_of(10), 1, p + 11, kind_of(11), 1, p + 12, kind_of(12), 1, p + 13, kind_of(13), 1,
                    p + 14, kind_of(14), 1, p + 15, kind_of(15), -1) == 0);
    TREE_ASSERT(c.next != nullptr);
    for (int i = 0; i < kCollectionNodes; ++i) kinds[i] = kind_of(i);
    check_iteration(&c, p, kinds, 16);
    zq_TreeLockInstructions_Free(&c);
    // 5: the same fifteen buckets appended one by one.
    zq_TreeLockInstructions_Init(&c);
    TREE_ASSERT(zq_TreeLockInstructions_Append(&c, 2, p, 2) == 0);
    for (int i = 2; i < kCollectionNodes; ++i) TREE_ASSERT(zq_TreeLockInstructions_Append(&c, 1, p + i, kind_of(i)) == 0);
    TREE_ASSERT(c.next != nullptr);
    check_iteration(&c, p, kinds, 16);
    zq_TreeLockInstructions_Free(&c);
    // 6: a constant first block completed with a node address.
    static const zq_TreeLockInstructions kConstant = {{{1, nullptr, 3}, {0, nullptr, 0}, {0, nullptr, 0}, {0, nullptr, 0}},
                                                      nullptr};
    c = kConstant;
    c.buckets[0].nodes = &p[5];
    kinds[0] = 3;
    check_iteration(&c, &p[5], kinds, 1);
    zq_TreeLockInstructions_Free(&c);
    std::printf("Tested zq_TreeLockInstructions collections\n\n");
}

void zq_TreeLocks_Test() {
    std::printf("Testing zq_TreeLocks functions\n");
    single_threaded();
    multi_threaded();
    unlocked_callback();
    std::printf("Tested zq_TreeLocks functions\n\n");
}

// Parallel manager: a pool of workers drains a counter of work items with and
// without a master worker, ids and work counts, refusals (a run while running,
// no worker allowed), termination requests, callbacks per worker, destruction.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <vector>

#include "core/problem.h"
#include "qlvo.h"
#include "solve/parmgr.h"

namespace {

struct Work {
    std::atomic<int> left{0};
    std::atomic<int> done{0};
    std::atomic<int> setups{0}, deletes{0}, stops{0}, errors{0};
    std::atomic<int> terminateAfter{-1};
    std::mutex lock;
    std::set<int> workerIds;
    parman *m = nullptr;
    int nestedRun = 0;
};

void run_item(ParmanWorker *w, void *, void *input, void *) {
    Work *k = static_cast<Work *>(input);
    {
        std::lock_guard<std::mutex> l(k->lock);
        k->workerIds.insert(parman_worker_id(w));
    }
    volatile double x = 0;
    for (int i = 0; i < 2000; ++i) x = x + i;  // a little work
    if (k->m && k->nestedRun == 0) k->nestedRun = parman_run(k->m);
    ++k->done;
}

int request(void *user, void *, void **input, void **output) {
    Work *k = static_cast<Work *>(user);
    if (k->terminateAfter >= 0 && k->done >= k->terminateAfter) return -1;
    if (k->left.fetch_sub(1) <= 0) {
        ++k->left;
        return 0;
    }
    *input = k;
    *output = nullptr;
    return 1;
}

int check(void *user) { return static_cast<Work *>(user)->left > 0 ? 1 : 0; }

int setup_parent(ParmanWorker *, void *user, void *, void **data) {
    ++static_cast<Work *>(user)->setups;
    *data = user;
    return 0;
}
void delete_worker(void *user, void *) { ++static_cast<Work *>(user)->deletes; }
void stop_worker(void *user, void *) { ++static_cast<Work *>(user)->stops; }
void on_error(void *user, void *) { ++static_cast<Work *>(user)->errors; }

class Parman : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(QLVOinit(nullptr), 0);
        ASSERT_EQ(QLVOcreateprob(&p), 0);
    }
    void TearDown() override {
        EXPECT_EQ(QLVOdestroyprob(p), 0);
        EXPECT_EQ(QLVOfree(), 0);
    }
    parman *make(Work &k) {
        parman *m = parman_create(p, 0, &k, run_item);
        EXPECT_NE(m, nullptr);
        parman_set_workrequest(m, request);
        parman_set_workcheck(m, check);
        parman_set_setup_worker_in_parent(m, setup_parent);
        parman_set_delete_worker(m, delete_worker);
        parman_set_stop_worker(m, stop_worker);
        parman_set_error(m, on_error);
        return m;
    }
    QLVOprob p = nullptr;
};

TEST_F(Parman, MasterWorkerDrainsTheWorkWithHelpers) {
    struct Case {
        int items, maxWorkers;
    } cases[] = {{0, 4}, {1, 4}, {200, 1}, {500, 4}};
    for (const Case &c : cases) {
        Work k;
        k.left = c.items;
        parman *m = make(k);
        parman_set_max_workers(m, c.maxWorkers);
        EXPECT_EQ(parman_run(m), 0) << c.items;
        EXPECT_EQ(k.done, c.items);
        EXPECT_LE(parman_worker_count(m), c.maxWorkers);
        std::vector<int> ids(parman_worker_count(m)), counts(parman_worker_count(m));
        parman_get_worker_ids(m, ids.data());
        parman_get_worker_work_counts(m, counts.data());
        int total = 0;
        for (size_t i = 0; i < ids.size(); ++i) {
            EXPECT_EQ(ids[i], static_cast<int>(i) + 1);
            total += counts[i];
        }
        EXPECT_EQ(total, c.items);
        if (c.items == 0) {
            EXPECT_EQ(parman_worker_count(m), 1);  // the master worker only
        }
        // A second run on the same manager reuses its workers.
        k.left = 10;
        const int before = parman_worker_count(m);
        EXPECT_EQ(parman_run(m), 0);
        EXPECT_EQ(k.done, c.items + 10);
        EXPECT_LE(parman_worker_count(m), std::max(before, c.maxWorkers));
        const int workers = parman_worker_count(m);
        parman_destroy(&m);
        EXPECT_EQ(m, nullptr);
        EXPECT_EQ(k.setups, workers);
        EXPECT_EQ(k.deletes, workers);
        EXPECT_EQ(k.stops, workers);
    }
}

TEST_F(Parman, WithoutMasterWorkerTheMasterWaits) {
    Work k;
    k.left = 300;
    parman *m = make(k);
    parman_set_schedule_on_root_thread(m, 0);
    ASSERT_EQ(parman_run(m), 0);
    int sig = 0;
    EXPECT_EQ(parman_wait(m, &sig, 1), 0);
    EXPECT_EQ(sig, 3);
    EXPECT_EQ(k.done, 300);
    // Not running: the wait returns at once with the end signal.
    sig = 0;
    EXPECT_EQ(parman_wait(m, &sig, 0), 0);
    EXPECT_EQ(sig, 3);
    // More work through signal_work.
    k.left = 50;
    parman_signal_work(m);
    EXPECT_EQ(parman_wait(m, &sig, 1), 0);
    EXPECT_EQ(k.done, 350);
    std::vector<double> times(parman_worker_count(m));
    parman_get_worker_user_times(m, times.data());
    for (double t : times) EXPECT_GE(t, 0.0);
    parman_destroy(&m);
}

TEST_F(Parman, RefusalsAndTermination) {
    {  // no worker may start
        Work k;
        k.left = 5;
        parman *m = make(k);
        parman_set_schedule_on_root_thread(m, 0);
        parman_set_max_workers(m, 0);
        EXPECT_EQ(parman_run(m), -1);
        EXPECT_EQ(parman_error_state(m), -1);
        parman_destroy(&m);
    }
    {  // a run while running
        Work k;
        k.left = 3;
        parman *m = make(k);
        parman_set_max_workers(m, 1);
        k.m = m;
        EXPECT_EQ(parman_run(m), 0);
        EXPECT_EQ(k.nestedRun, -2);
        parman_destroy(&m);
    }
    {  // a termination request from workrequest ends the run
        Work k;
        k.left = 1000;
        k.terminateAfter = 5;
        parman *m = make(k);
        parman_set_max_workers(m, 1);
        EXPECT_EQ(parman_run(m), 0);
        EXPECT_EQ(k.done, 5);
        EXPECT_EQ(parman_terminate_state(m), 1);
        parman_signal_error(m);
        EXPECT_EQ(k.errors, parman_worker_count(m));
        parman_destroy(&m);
    }
    parman *none = nullptr;
    parman_destroy(&none);
    EXPECT_GE(parman_get_num_processors(), 1);
    EXPECT_EQ(filetime_to_seconds(25000000), 2.5);
}

}  // namespace

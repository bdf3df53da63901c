// Internal events: observers first, then the event's callbacks in head-then-
// priority order; payloads, list operations, reports and the quiet path.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "callback/cbcore.h"
#include "callback/cbkinds.h"
#include "callback/events.h"
#include "core/problem.h"
#include "core/standins.h"
#include "qlvo.h"

namespace {

std::string g_trace;

class Events : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(QLVOinit(nullptr), 0);
        ASSERT_EQ(QLVOcreateprob(&p), 0);
        g_trace.clear();
    }
    void TearDown() override {
        EXPECT_EQ(QLVOdestroyprob(p), 0);
        EXPECT_EQ(QLVOfree(), 0);
    }
    QLVOprob p = nullptr;
};

void letter_cb(QLVOprob, void *data) { g_trace += static_cast<const char *>(data); }

struct ObsSeen {
    std::vector<int> events;
    std::vector<void *> payloads;
};
void observer(QLVOprob, int event, QLVOprob, void *data, int, int, void *payload, int64_t) {
    ObsSeen *s = static_cast<ObsSeen *>(data);
    s->events.push_back(event);
    s->payloads.push_back(payload);
    g_trace += "O";
}

TEST_F(Events, EveryEventReachesItsObserversThenItsCallbacks) {
    ObsSeen seen;
    int mask[kEventObsMaskSize];
    for (int &m : mask) m = 1;
    int added = 0, already = 0;
    ASSERT_EQ(QLVOeventobs_register(p, mask, observer, &seen, 0, &added, &already, 0), 0);
    EXPECT_EQ(added, 17);
    EXPECT_EQ(already, 0);
    ASSERT_EQ(QLVOeventobs_register(p, mask, observer, &seen, 0, &added, &already, 0), 0);
    EXPECT_EQ(already, 17) << "the same observer is not registered twice";
    for (int e = 1; e <= 17; ++e) addcb_internal_event(p, e, letter_cb, (void *)"c", 0);
    for (int e = 1; e <= 17; ++e) fire_internal_event(p, e);
    std::vector<int> expected;
    for (int e = 1; e <= 17; ++e) expected.push_back(e);
    EXPECT_EQ(seen.events, expected);
    std::string oc;
    for (int e = 1; e <= 17; ++e) oc += "Oc";
    EXPECT_EQ(g_trace, oc);
    EXPECT_EQ(cb_event_name(15), std::string("MIP_SOLUTION_FOUND_PRE_STORAGE"));
    int removed = 0, missing = 0;
    ASSERT_EQ(QLVOeventobs_deregister(p, mask, observer, &seen, 0, &removed, &missing), 0);
    EXPECT_EQ(removed, 17);
    seen.events.clear();
    fire_internal_event(p, EVT_PRESOLVE_END);
    EXPECT_TRUE(seen.events.empty());
}

TEST_F(Events, QuietWithoutListenersAndHeadDataIsThePayload) {
    fire_internal_event(p, EVT_PRESOLVE_START);
    EXPECT_EQ(p->ca.icom.iCallbackRecDepth, 0);
    EXPECT_EQ(internal_event_has_listeners(p, EVT_PRESOLVE_START), 0);
    // Head with user data but no function: not called, its data is the payload.
    setcb_internal_event(p, EVT_MIP_SOLUTION_FOUND_PRE_STORAGE, nullptr, nullptr);
    MipSolutionFoundInfo info{12.5, 0, 0, 24};
    ObsSeen seen;
    int mask[kEventObsMaskSize] = {};
    mask[EVT_MIP_SOLUTION_FOUND_PRE_STORAGE - 1] = 1;
    QLVOeventobs_register(p, mask, observer, &seen, 0, nullptr, nullptr, 0);
    CbLists *l = cbcore_prob_lists(p);
    l->heads[kCbHeadFirstEvent + EVT_MIP_SOLUTION_FOUND_PRE_STORAGE - 1].data = &info;
    fire_internal_event(p, EVT_MIP_SOLUTION_FOUND_PRE_STORAGE);
    ASSERT_EQ(seen.payloads.size(), 1u);
    EXPECT_EQ(seen.payloads[0], &info);
    EXPECT_EQ(g_trace, "O");
}

void solution_cb(QLVOprob, void *data) {
    MipSolutionFoundInfo *info = static_cast<MipSolutionFoundInfo *>(data);
    info->reject = 1;
    info->cutoff = 3;
}

TEST_F(Events, HeadCallbackOfSolutionEventReceivesThePayload) {
    MipSolutionFoundInfo info{10, 0, 0, 24};
    setcb_internal_event(p, EVT_MIP_SOLUTION_FOUND_PRE_STORAGE, solution_cb, &info);
    fire_internal_event(p, EVT_MIP_SOLUTION_FOUND_PRE_STORAGE);
    EXPECT_EQ(info.reject, 1);
    EXPECT_EQ(info.cutoff, 3);
}

TEST_F(Events, OrderAndListOperations) {
    const int e = EVT_CHECK_OVER;
    EXPECT_EQ(addcb_internal_event(p, e, nullptr, (void *)"n", 1), 0);
    addcb_internal_event(p, e, letter_cb, (void *)"a", 5);
    addcb_internal_event(p, e, letter_cb, (void *)"b", 5);
    addcb_internal_event(p, e, letter_cb, (void *)"m", INT_MAX);
    setcb_internal_event(p, e, letter_cb, (void *)"h");
    fire_internal_event(p, e);
    EXPECT_EQ(g_trace, "hmab");
    int count = -1;
    getcbarray_internal_event(p, e, nullptr, nullptr, &count, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(count, 3);
    QLVOcbfn_internal_event fn = nullptr;
    void *data = nullptr;
    getcb_internal_event(p, e, &fn, &data);
    EXPECT_EQ(fn, &letter_cb);
    removecb_internal_event(p, e, nullptr, nullptr);
    g_trace.clear();
    fire_internal_event(p, e);
    EXPECT_EQ(g_trace, "h") << "remove leaves the head";
    EXPECT_EQ(addcb_internal_event(p, 0, letter_cb, nullptr, 0), 32);
    EXPECT_EQ(setcb_internal_event(p, 18, letter_cb, nullptr), 32);
}

std::vector<std::string> g_removed;
void on_removed(void *, void *, void *, const char *kind, void *, void *data) {
    g_removed.push_back(std::string(kind) + ":" + static_cast<const char *>(data));
}

TEST_F(Events, RemovalsAreReportedInReverseOrderNamingTheEvent) {
    cbcore_add(nullptr, 1, (void *)on_removed, nullptr, 0);
    g_removed.clear();
    addcb_internal_event(p, EVT_PRESOLVE_END, letter_cb, (void *)"a", 1);
    addcb_internal_event(p, EVT_PRESOLVE_END, letter_cb, (void *)"b", 1);
    removecb_internal_event(p, EVT_PRESOLVE_END, nullptr, nullptr);
    EXPECT_EQ(g_removed, (std::vector<std::string>{"PRESOLVE_END:b", "PRESOLVE_END:a"}));
    QLVOprob w = nullptr;
    ASSERT_EQ(newprob_create(&w, kProbWork, p), 0);
    g_removed.clear();
    addcb_internal_event(w, EVT_PRESOLVE_END, letter_cb, (void *)"a", 1);
    removecb_internal_event(w, EVT_PRESOLVE_END, nullptr, nullptr);
    EXPECT_TRUE(g_removed.empty()) << "a problem whose flag is 0 reports nothing";
    newprob_free(&w, 1);
    cbcore_remove(nullptr, 1, nullptr, nullptr);
}

// An observer that changes the lists: the change takes effect at the next firing.
void changing_observer(QLVOprob, int event, QLVOprob prob, void *, int, int, void *, int64_t) {
    removecb_internal_event(prob, event, letter_cb, (void *)"a");
    addcb_internal_event(prob, event, letter_cb, (void *)"z", 0);
}

TEST_F(Events, ObserversChangingListsAffectTheNextFiring) {
    int mask[kEventObsMaskSize] = {};
    mask[EVT_USER_SOLUTION - 1] = 1;
    QLVOeventobs_register(p, mask, changing_observer, nullptr, 0, nullptr, nullptr, 0);
    addcb_internal_event(p, EVT_USER_SOLUTION, letter_cb, (void *)"a", 1);
    fire_internal_event(p, EVT_USER_SOLUTION);
    EXPECT_EQ(g_trace, "a");
    g_trace.clear();
    fire_internal_event(p, EVT_USER_SOLUTION);
    EXPECT_EQ(g_trace, "z");
}

TEST_F(Events, BoundObserversHearOnlyTheirProblem) {
    QLVOprob copy = nullptr;
    ASSERT_EQ(QLVOcreateprob(&copy), 0);
    ASSERT_EQ(eventobs_init_for_problem(copy, p), 0);  // shares p's manager
    ObsSeen bound, open;
    int mask[kEventObsMaskSize] = {};
    mask[EVT_PRESOLVE_START - 1] = 1;
    QLVOeventobs_register(p, mask, observer, &bound, 1, nullptr, nullptr, 1);
    QLVOeventobs_register(p, mask, observer, &open, 2, nullptr, nullptr, 0);
    fire_internal_event(copy, EVT_PRESOLVE_START);
    EXPECT_TRUE(bound.events.empty());
    EXPECT_EQ(open.events.size(), 1u);
    EXPECT_EQ(QLVOdestroyprob(copy), 0);
    fire_internal_event(p, EVT_PRESOLVE_START);
    EXPECT_EQ(bound.events.size(), 1u);
}

}  // namespace

// Callback lists and firing: registration order and priorities, get and
// get-array, reports to the global environment, combined results, shared
// reference arguments, generic named callbacks, the bracket's bookkeeping and
// the message callback that carries every output line.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "callback/cbbracket.h"
#include "callback/cbcore.h"
#include "callback/cbkinds.h"
#include "core/ge_manager.h"
#include "core/problem.h"
#include "core/runtime_assert.h"
#include "msg/messaging.h"
#include "msg/wrtty.h"
#include "sync/threadsync.h"
#include "qlvo.h"

namespace {

void order_reset();
class Cb : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(QLVOinit(nullptr), 0);
        ASSERT_EQ(QLVOcreateprob(&p), 0);
        order_reset();
    }
    void TearDown() override {
        EXPECT_EQ(QLVOdestroyprob(p), 0);
        EXPECT_EQ(QLVOfree(), 0);
    }
    QLVOprob p = nullptr;
};
std::string order;  // letters of the callbacks in the order they ran
void order_reset() { order.clear(); }

// An lplog callback that appends its user data (a letter) to the order and
// returns the value after the letter.
int log_cb(QLVOprob, void *data) {
    const char *d = static_cast<const char *>(data);
    order += d[0];
    return d[1] - '0';
}

TEST_F(Cb, FiringOrderFollowsHeadThenPriorityThenRegistration) {
    // Added f(5), g(7), h(5), then the head s: s, g, f, h.
    ASSERT_EQ(QLVOaddcblplog_internal(p, log_cb, (void *)"f0", 5), 0);
    ASSERT_EQ(QLVOaddcblplog_internal(p, log_cb, (void *)"g0", 7), 0);
    ASSERT_EQ(QLVOaddcblplog_internal(p, log_cb, (void *)"h0", 5), 0);
    ASSERT_EQ(QLVOsetcblplog_internal(p, log_cb, (void *)"s0"), 0);
    EXPECT_EQ(fire_cb_lplog(p), 0);
    EXPECT_EQ(order, "sgfh");
    // An entry added with INT_MAX still follows the head.
    order.clear();
    ASSERT_EQ(QLVOaddcblplog_internal(p, log_cb, (void *)"m0", INT_MAX), 0);
    fire_cb_lplog(p);
    EXPECT_EQ(order, "smgfh");
}

TEST_F(Cb, ResultsOfLogCallbacksCombine) {
    struct Case {
        std::vector<const char *> added;
        int expected;
    } cases[] = {
        {{}, 0},                 // none registered
        {{"a5"}, 1},             // one returning 5
        {{"a0", "b3"}, 1},       // 0 then 3
        {{"a3", "b0"}, 1},       // a later 0 does not clear it
        {{"a0", "b0"}, 0},
    };
    for (const Case &c : cases) {
        for (const char *d : c.added) ASSERT_EQ(QLVOaddcblplog_internal(p, log_cb, (void *)d, 0), 0);
        order.clear();
        EXPECT_EQ(fire_cb_lplog(p), c.expected);
        EXPECT_EQ(order.size(), c.added.size()) << "every callback runs";
        ASSERT_EQ(QLVOremovecblplog_internal(p, nullptr, nullptr), 0);
    }
}

TEST_F(Cb, GetAndGetArrayNeverListTheHead) {
    QLVOcbfn_lplog fn = nullptr;
    void *data = (void *)1;
    EXPECT_EQ(QLVOgetcblplog_internal(p, &fn, &data), 0);
    EXPECT_EQ(fn, nullptr);
    EXPECT_EQ(data, nullptr);
    QLVOsetcblplog_internal(p, log_cb, (void *)"s0");
    int count = -1;
    EXPECT_EQ(QLVOgetcbarraylplog_internal(p, nullptr, nullptr, &count, 0, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(count, 0) << "after a set only";
    QLVOaddcblplog_internal(p, log_cb, (void *)"a0", 3);
    QLVOaddcblplog_internal(p, log_cb, (void *)"b0", 9);
    QLVOaddcblplog_internal(p, nullptr, (void *)"n0", 9);  // adds nothing
    EXPECT_EQ(QLVOgetcbarraylplog_internal(p, nullptr, nullptr, &count, 0, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(count, 2) << "a set and two adds";
    QLVOcbfn_lplog fns[2] = {};
    void *datas[2] = {};
    int prios[2] = {};
    EXPECT_EQ(QLVOgetcbarraylplog_internal(p, nullptr, nullptr, &count, 1, fns, datas, prios), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(std::string((const char *)datas[0]), "b0");
    EXPECT_EQ(prios[0], 9);
    EXPECT_EQ(datas[1], nullptr) << "nothing beyond the size";
    EXPECT_EQ(QLVOgetcbarraylplog_internal(p, nullptr, (void *)"a0", &count, 2, fns, datas, prios), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(QLVOgetcblplog_internal(p, &fn, &data), 0);
    EXPECT_EQ(fn, &log_cb);
    EXPECT_EQ(std::string((const char *)data), "s0");
    // Removing by data leaves the other entry and the head.
    QLVOremovecblplog_internal(p, nullptr, (void *)"b0");
    order.clear();
    fire_cb_lplog(p);
    EXPECT_EQ(order, "sa");
    // A head set to null with one added entry fires exactly that entry.
    QLVOsetcblplog_internal(p, nullptr, nullptr);
    order.clear();
    fire_cb_lplog(p);
    EXPECT_EQ(order, "a");
    // Unknown kinds are refused, not fatal.
    EXPECT_EQ(cbcore_set(p, kCbProbKindCount, (void *)log_cb, nullptr), 32);
    EXPECT_EQ(cbcore_add(p, -7, (void *)log_cb, nullptr, 0), 32);
}

// Global-environment reports of added and removed callbacks.
std::vector<std::string> g_reports;
void on_added(void *, void *, void *, const char *kind, void *, void *data) {
    g_reports.push_back(std::string("+") + kind + ":" + (data ? (const char *)data : "-"));
}
void on_removed(void *, void *, void *, const char *kind, void *, void *data) {
    g_reports.push_back(std::string("-") + kind + ":" + (data ? (const char *)data : "-"));
}

void pre_noop(QLVOprob, void *, int, int *, double *) {}
void chg_noop(QLVOprob, void *, int *) {}

TEST_F(Cb, ChangesAreReportedToTheGlobalEnvironment) {
    g_reports.clear();
    ASSERT_EQ(cbcore_add(nullptr, 0, (void *)on_added, nullptr, 128), 0);
    ASSERT_EQ(cbcore_add(nullptr, 1, (void *)on_removed, nullptr, 128), 0);
    EXPECT_TRUE(g_reports.empty()) << "the reporting lists themselves are not reported";
    g_reports.clear();
    QLVOsetcbpreintsol_internal(p, pre_noop, (void *)"x");
    QLVOsetcbpreintsol_internal(p, nullptr, nullptr);             // only the removal
    QLVOsetcbpreintsol_internal(p, pre_noop, (void *)"y");
    QLVOsetcbpreintsol_internal(p, pre_noop, (void *)"y");  // removal and addition
    QLVOaddcbchgnode_internal(p, chg_noop, (void *)"a", 1);
    QLVOaddcbchgnode_internal(p, chg_noop, (void *)"b", 1);
    QLVOremovecbchgnode_internal(p, nullptr, nullptr);
    std::vector<std::string> expected = {"+preintsol:x", "-preintsol:x", "+preintsol:y", "-preintsol:y",
                                         "+preintsol:y", "+chgnode:a",   "+chgnode:b",   "-chgnode:a",
                                         "-chgnode:b"};
    EXPECT_EQ(g_reports, expected);
    // An internal work problem's changes are not reported.
    QLVOprob w = nullptr;
    ASSERT_EQ(newprob_create(&w, kProbWork, p), 0);
    g_reports.clear();
    QLVOaddcbchgnode_internal(w, chg_noop, (void *)"a", 1);
    EXPECT_TRUE(g_reports.empty());
    newprob_free(&w, 1);
    // Global-environment kinds other than the reporting ones are reported.
    g_reports.clear();
    cbcore_add(nullptr, 2, (void *)on_added, (void *)"g", 0);
    cbcore_remove(nullptr, 2, nullptr, nullptr);
    EXPECT_EQ(g_reports, (std::vector<std::string>{"+object_destroyed:g", "-object_destroyed:g"}));
    cbcore_remove(nullptr, 0, nullptr, nullptr);
    cbcore_remove(nullptr, 1, nullptr, nullptr);
}

// chgnode: the second callback sees what the first wrote.
void chgnode_a(QLVOprob, void *, int *nodnum) { *nodnum = *nodnum * 10 + 1; }
void chgnode_b(QLVOprob, void *, int *nodnum) { *nodnum = *nodnum * 10 + 2; }
// preintsol: one rejects, a later one clears it.
void pre_reject(QLVOprob, void *, int, int *ifreject, double *cutoff) {
    *ifreject = 1;
    *cutoff -= 1;
}
void pre_accept(QLVOprob, void *, int, int *ifreject, double *) { *ifreject = 0; }

TEST_F(Cb, ReferenceArgumentsPassFromCallbackToCallback) {
    QLVOaddcbchgnode_internal(p, chgnode_a, nullptr, 2);
    QLVOaddcbchgnode_internal(p, chgnode_b, nullptr, 1);
    int node = 7;
    fire_cb_chgnode(p, &node);
    EXPECT_EQ(node, 712);
    QLVOaddcbpreintsol_internal(p, pre_reject, nullptr, 2);
    QLVOaddcbpreintsol_internal(p, pre_accept, nullptr, 1);
    int reject = 0;
    double cutoff = 10;
    fire_cb_preintsol(p, 1, &reject, &cutoff);
    EXPECT_EQ(reject, 0);
    EXPECT_EQ(cutoff, 9);
}

// Generic named callbacks.
struct GenericSeen {
    std::string kind;
    std::vector<std::string> names;
    std::vector<int> codes;
    int count = -1;
    int ret = 0;
};
int generic_cb(QLVOprob, const char *kind, const char *const *names, const int *types, void *const *values,
               int count, void *data) {
    GenericSeen *s = static_cast<GenericSeen *>(data);
    s->kind = kind;
    s->count = count;
    s->names.assign(names, names + count);
    s->codes.assign(types, types + count);
    for (int i = 0; i < count; ++i)
        if (types[i] == 9) *static_cast<int *>(values[i]) = -1;      // a copy: lost
        else if (types[i] == 10) *static_cast<int *>(values[i]) = 42;  // a reference: kept
    return s->ret;
}

TEST_F(Cb, GenericCallbacksRunFirstWithNamedParameters) {
    GenericSeen seen;
    ASSERT_EQ(cbcore_set_generic(p, "CHGNODE", generic_cb, &seen), 0);
    int node = 3;
    fire_cb_chgnode(p, &node);
    EXPECT_EQ(seen.kind, "chgnode");
    EXPECT_EQ(seen.count, 1);
    EXPECT_EQ(seen.names, std::vector<std::string>{"nodnum"});
    EXPECT_EQ(seen.codes, std::vector<int>{10});
    EXPECT_EQ(node, 42);
    ASSERT_EQ(cbcore_set_generic(p, "nodecutoff", generic_cb, &seen), 0);
    int n2 = 5;
    fire_cb_nodecutoff(p, n2);
    EXPECT_EQ(seen.codes, std::vector<int>{9});
    // solvenode passes six parameters, four of them arrays it cannot describe.
    ASSERT_EQ(cbcore_set_generic(p, "solvenode", generic_cb, &seen), 0);
    int status = 0, loaded = 0;
    double x[1] = {};
    testing::internal::CaptureStderr();
    seen.ret = 7;
    EXPECT_EQ(fire_cb_solvenode(p, &status, &loaded, x, x, x, x), 1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(seen.count, 6);
    EXPECT_EQ(seen.codes, (std::vector<int>{10, 10, 2, 2, 2, 2}));
    size_t warnings = 0;
    for (size_t at = err.find("Generic callbacks do not know"); at != std::string::npos;
         at = err.find("Generic callbacks do not know", at + 1))
        ++warnings;
    EXPECT_EQ(warnings, 4u);
    EXPECT_NE(err.find("dbl_array"), std::string::npos);
    EXPECT_EQ(cbcore_set_generic(p, "nosuchkind", generic_cb, &seen), 32);
}

// The bracket: nesting depth, row-wise copy bookkeeping, call context.
int depth_seen, context_seen, keep_seen;
int bracket_cb(QLVOprob prob, void *) {
    depth_seen = prob->ca.icom.iCallbackRecDepth;
    context_seen = prob->ca.icom.function_context;
    keep_seen = prob->ca.icom.ifkeepart;
    return 0;
}
int solvenode_cb(QLVOprob prob, void *data, int *, int *, double *, double *, double *, double *) {
    return bracket_cb(prob, data);
}
int nested_cb(QLVOprob prob, void *) {
    fire_cb_lplog(prob);  // nests an lplog firing inside a cutmgr callback
    return 0;
}

TEST_F(Cb, BracketCountsDepthAndRaisesTheLoggingContext) {
    QLVOaddcblplog_internal(p, bracket_cb, nullptr, 0);
    fire_cb_lplog(p);
    EXPECT_EQ(depth_seen, 1);
    EXPECT_EQ(context_seen, 2);
    EXPECT_EQ(keep_seen, 1);
    EXPECT_EQ(p->ca.icom.iCallbackRecDepth, 0);
    EXPECT_EQ(p->ca.icom.function_context, 0);
    EXPECT_EQ(p->ca.icom.ifkeepart, 0);
    QLVOaddcbcutmgr_internal(p, nested_cb, nullptr, 0);
    p->ca.icom.ifkeepart = 1;
    fire_cb_cutmgr(p);
    EXPECT_EQ(depth_seen, 2);
    EXPECT_EQ(context_seen, 2);
    EXPECT_EQ(p->ca.icom.ifkeepart, 1) << "kept when it was set before";
    // A kind that is not serialised leaves the context alone.
    QLVOaddcbsolvenode_internal(p, solvenode_cb, nullptr, 0);
    int s = 0, l = 0;
    fire_cb_solvenode(p, &s, &l, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(context_seen, 0);
    EXPECT_EQ(depth_seen, 1);
}

// The message callback carries every output line.
std::vector<std::string> g_lines;
int g_flushes;
void message_cb(QLVOprob, void *, const char *msg, int len, int type) {
    if (type == -1) {
        EXPECT_EQ(msg, nullptr);
        EXPECT_EQ(len, 0);
        ++g_flushes;
        return;
    }
    g_lines.push_back(std::string(msg, len));
}

TEST_F(Cb, MessageCallbackCarriesOutputLines) {
    g_lines.clear();
    ASSERT_EQ(QLVOsetcbmessage_internal(p, message_cb, nullptr), 0);
    testing::internal::CaptureStdout();
    zq_Messaging_Raise(p, "", 0, 0, MSG_DISPLAYCSTRING, "first line");
    zq_Messaging_Raise(p, "", 0, 0, MSG_DISPLAYCSTRING, "second line");
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(g_lines.size(), 2u);
    EXPECT_NE(g_lines[0].find("first line"), std::string::npos);
    EXPECT_NE(g_lines[1].find("second line"), std::string::npos);
    EXPECT_EQ(out.find("first line"), std::string::npos) << "the callback replaces the console";
    g_flushes = 0;
    kern_flush_output(p);  // a flush request reaches the callback with no text
    EXPECT_EQ(g_flushes, 1);
    // Without callbacks the line goes to the console again.
    QLVOsetcbmessage_internal(p, nullptr, nullptr);
    const int was = zq_Messaging_MessagesSwitch();
    zq_Messaging_SetMessagesSwitch(1);
    testing::internal::CaptureStdout();
    zq_Messaging_Raise(p, "", 0, 0, MSG_DISPLAYCSTRING, "third line");
    out = testing::internal::GetCapturedStdout();
    zq_Messaging_SetMessagesSwitch(was);
    EXPECT_NE(out.find("third line"), std::string::npos);
    EXPECT_EQ(g_lines.size(), 2u);
}

TEST_F(Cb, RelayedMessagesReachTheParent) {
    QLVOprob w = nullptr;
    ASSERT_EQ(newprob_create(&w, kProbWork, p), 0);
    g_lines.clear();
    QLVOsetcbmessage_internal(w, (QLVOcbfn_message)cb_relay_message_to_parent, p);
    zq_Messaging_Raise(w, "", 0, 0, MSG_DISPLAYCSTRING, "from the copy");  // the parent has none: nobody hears it
    EXPECT_TRUE(g_lines.empty());
    QLVOaddcbmessage_internal(p, message_cb, nullptr, 0);
    zq_Messaging_Raise(w, "", 0, 0, MSG_DISPLAYCSTRING, "from the copy");
    ASSERT_EQ(g_lines.size(), 1u);
    EXPECT_NE(g_lines[0].find("from the copy"), std::string::npos);
    newprob_free(&w, 1);
}

TEST_F(Cb, FailedSnapshotSkipsEntriesButRunsGeneric) {
    GenericSeen seen;
    QLVOaddcblplog_internal(p, log_cb, (void *)"a0", 1);
    QLVOaddcblplog_internal(p, log_cb, (void *)"b0", 1);
    cbcore_set_generic(p, "lplog", generic_cb, &seen);
    const long before = zq_Messaging_RaisedCount(MSG_INSUFFICIENTMEMORY);
    cbcore_fail_allocations_for_test(1);
    testing::internal::CaptureStdout();
    fire_cb_lplog(p);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(order, "");
    EXPECT_EQ(seen.kind, "lplog");
    EXPECT_EQ(zq_Messaging_RaisedCount(MSG_INSUFFICIENTMEMORY) - before, 1);
    // The message kind writes to standard error instead.
    QLVOaddcbmessage_internal(p, message_cb, nullptr, 1);
    QLVOaddcbmessage_internal(p, message_cb, nullptr, 1);
    g_lines.clear();
    cbcore_fail_allocations_for_test(1);
    testing::internal::CaptureStderr();
    fire_cb_message(p, "x", 1, 1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(g_lines.empty());
    EXPECT_NE(err.find("Insufficient memory to fire callback!"), std::string::npos);
    EXPECT_EQ(zq_Messaging_RaisedCount(MSG_INSUFFICIENTMEMORY) - before, 1);
}

TEST_F(Cb, CopyAndSaveRestoreKeepOrder) {
    QLVOaddcblplog_internal(p, log_cb, (void *)"a0", 1);
    QLVOaddcblplog_internal(p, log_cb, (void *)"b0", 1);
    QLVOsetcblplog_internal(p, log_cb, (void *)"s0");
    QLVOprob q = nullptr;
    ASSERT_EQ(QLVOcreateprob(&q), 0);
    ASSERT_EQ(QLVOcopycallbacks(q, p), 0);  // through the export
    order.clear();
    fire_cb_lplog(q);
    EXPECT_EQ(order, "sab");
    ASSERT_EQ(QLVOcopycallbacks_internal(q, p), 0);  // replaces, does not append
    order.clear();
    fire_cb_lplog(q);
    EXPECT_EQ(order, "sab");
    ASSERT_EQ(QLVOcopycallbacks_internal(q, q), 0);  // onto itself: kept
    order.clear();
    fire_cb_lplog(q);
    EXPECT_EQ(order, "sab");
    EXPECT_EQ(QLVOdestroyprob(q), 0);
    // Message callbacks: save, clear, re-install, restore.
    QLVOsetcbmessage_internal(p, message_cb, (void *)"h");
    QLVOaddcbmessage_internal(p, message_cb, (void *)"1", 4);
    CbSavedBlock saved{};
    ASSERT_EQ(cb_prob_save_and_clear(p, &saved), 0);
    order.clear();
    EXPECT_EQ(fire_cb_lplog(p), 0);
    EXPECT_EQ(order, "");
    EXPECT_EQ(cb_prob_reinstall_message_callbacks(p, &saved), 0);
    int count = 0;
    QLVOgetcbarraymessage_internal(p, nullptr, nullptr, &count, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(count, 1);
    fire_cb_lplog(p);
    EXPECT_EQ(order, "") << "only message callbacks come back";
    ASSERT_EQ(cb_prob_restore(p, &saved), 0);
    fire_cb_lplog(p);
    EXPECT_EQ(order, "sab");
}

}  // namespace

namespace {
// While a callback runs, the problem carries a reference of kind 2 owned by the
// running thread: the entry frame refuses calls of other threads with 786.
int refs_seen;
uint64_t ref_thread;
int ref_cb(QLVOprob prob, void *) {
    refs_seen = 0;
    for (ObjectRef *r = prob->header.refs; r; r = r->next)
        if (r->kind == kRefCallback) {
            ++refs_seen;
            ref_thread = r->ownerThread;
        }
    return 0;
}

TEST_F(Cb, ARunningCallbackMarksItsProblemInUse) {
    QLVOaddcbcutmgr_internal(p, ref_cb, nullptr, 0);
    fire_cb_cutmgr(p);
    EXPECT_EQ(refs_seen, 1);
    uint64_t self = 0;
    zq_ThreadSync01_Sglt_Thread_CurrentId(&self);
    EXPECT_EQ(ref_thread, self);
    for (ObjectRef *r = p->header.refs; r; r = r->next) EXPECT_NE(r->kind, kRefCallback);
}

// mipthread: the master's lists, the worker's bracket, the worker as argument.
QLVOprob mt_first, mt_worker;
int mt_worker_depth, mt_master_depth;
int mt_marked;
void mipthread_cb(QLVOprob master, void *, QLVOprob worker) {
    mt_marked = 0;
    for (QLVOprob q : {master, worker})
        for (ObjectRef *r = q->header.refs; r; r = r->next) mt_marked += r->kind == kRefCallback;
    mt_first = master;
    mt_worker = worker;
    mt_worker_depth = worker->ca.icom.iCallbackRecDepth;
    mt_master_depth = master->ca.icom.iCallbackRecDepth;
}

TEST_F(Cb, MipThreadUsesTheMastersListsAndTheWorkersBracket) {
    QLVOprob w = nullptr;
    ASSERT_EQ(newprob_create(&w, kProbParallelMip, p), 0);
    QLVOaddcbmipthread_internal(p, mipthread_cb, nullptr, 0);
    fire_cb_mipthread(p, w);
    EXPECT_EQ(mt_first, p);
    EXPECT_EQ(mt_worker, w);
    EXPECT_EQ(mt_worker_depth, 1);
    EXPECT_EQ(mt_master_depth, 0);
    EXPECT_EQ(mt_marked, 2) << "both problems are marked in use";
    fire_cb_mipthread(p, p);  // the worker that runs on the master itself
    EXPECT_EQ(mt_master_depth, 1);
    newprob_free(&w, 1);
}

// estimate and sepnode: results combine; by-value arguments are each callback's own copy.
int est_a(QLVOprob, void *, int *iglsel, int *, double *, double *, double *, int *, int *, double *, int *nbr) {
    *iglsel = 4;
    *nbr = 2;
    return 1;
}
int est_b(QLVOprob, void *, int *iglsel, int *, double *, double *, double *, int *, int *, double *, int *nbr) {
    EXPECT_EQ(*iglsel, 4);
    *nbr += 1;
    return 0;
}
int sep_seen[2];
int sep_cb(QLVOprob, void *data, int ibr, int, int, double curval) {
    EXPECT_EQ(curval, 0.5);
    sep_seen[data ? 1 : 0] = ibr;
    ibr = 99;  // a copy
    return 0;
}

TEST_F(Cb, EstimateAndSepnodeCombineResults) {
    QLVOaddcbestimate_internal(p, est_a, nullptr, 2);
    QLVOaddcbestimate_internal(p, est_b, nullptr, 1);
    int iglsel = -1, iprio = 1000, ifupx = 0, nglinf = 0, nbr = 0;
    double degbest = 0, degworst = 0, curval = 0, degsum = 0;
    EXPECT_EQ(fire_cb_estimate(p, &iglsel, &iprio, &degbest, &degworst, &curval, &ifupx, &nglinf, &degsum, &nbr), 1);
    EXPECT_EQ(nbr, 3);
    QLVOaddcbsepnode_internal(p, sep_cb, nullptr, 2);
    QLVOaddcbsepnode_internal(p, sep_cb, (void *)1, 1);
    EXPECT_EQ(fire_cb_sepnode(p, 1, 4, 1, 0.5), 0);
    EXPECT_EQ(sep_seen[0], 1);
    EXPECT_EQ(sep_seen[1], 1);
}
}  // namespace

namespace {
// Which callback mutex the bracket takes: none without parallel work; the
// shared one of the parallel search with MUTEXCALLBACKS 1; else the problem's own.
struct LockSeen {
    zq_ThreadSync01_Mutex *shared;
    zq_ThreadSync01_Mutex *own;
    int sharedHeld = -1, ownHeld = -1;
};
int lock_cb(QLVOprob, void *data) {
    LockSeen *s = static_cast<LockSeen *>(data);
    s->sharedHeld = zq_ThreadSync01_Mutex_CheckOwnedByCurrentThread(s->shared) == 0;
    s->ownHeld = zq_ThreadSync01_Mutex_CheckOwnedByCurrentThread(s->own) == 0;
    return 0;
}
void nodedrop_lock(QLVOprob prob, void *data, int) { lock_cb(prob, data); }

TEST_F(Cb, BracketChoosesTheCallbackMutex) {
    LockSeen seen;
    ASSERT_EQ(zq_ThreadSync01_Sglt_Mutex_Create(&seen.shared, "shared", "test", __LINE__), 0);
    seen.own = p->header.hSectionCallBack;
    ASSERT_NE(seen.own, nullptr);
    p->parcom->hSectionCallBack = seen.shared;
    QLVOaddcbcutmgr_internal(p, lock_cb, &seen, 0);
    QLVOaddcbnodedrop_internal(p, nodedrop_lock, &seen, 0);
    struct Case {
        int users, mutexControl, shared, own;
    } cases[] = {{0, 1, 0, 0}, {1, 1, 1, 0}, {1, 0, 0, 1}};
    for (const Case &c : cases) {
        p->parcom->users = c.users;
        p->ca.issv.ifcbmutex = c.mutexControl;
        fire_cb_cutmgr(p);
        EXPECT_EQ(seen.sharedHeld, c.shared) << c.users << c.mutexControl;
        EXPECT_EQ(seen.ownHeld, c.own) << c.users << c.mutexControl;
        fire_cb_nodedrop(p, 1);  // not serialised: no mutex
        EXPECT_EQ(seen.sharedHeld + seen.ownHeld, 0);
    }
    EXPECT_NE(zq_ThreadSync01_Mutex_CheckOwnedByCurrentThread(seen.shared), 0) << "released";
    p->parcom->users = 0;
    p->parcom->hSectionCallBack = nullptr;
    zq_ThreadSync01_Sglt_Mutex_Destroy(&seen.shared, "test", __LINE__);
}
}  // namespace

namespace {
// The family numbering that the generated registration entries use.
TEST_F(Cb, FamilyKindsMapToTheirLists) {
    QLVOobjectheader enumerator{};
    zq_ObjectHeader_Setup(&enumerator, kObjEnumerator, 0);
    QLVOobjectheader queue{};
    zq_ObjectHeader_Setup(&queue, kObjWorkQueue, 0);
    struct Case {
        void *object;
        int kind;
        const char *name;
    } cases[] = {
        {p, 0, "lplog"},        {p, 19, "message"},          {p, 32, "SLPparsedata"}, {p, 43, "input"},
        {p, -1, "msghandler"},  {nullptr, 0, "user_callback_added"}, {nullptr, 3, "thread_event"},
        {&enumerator, 0, "getsolutiondiff"}, {&queue, 7, "pwq_deleteworker"}, {p, 44, nullptr},
        {nullptr, 4, nullptr},  {&enumerator, 1, nullptr},
    };
    for (const Case &c : cases) {
        const char *name = cbcore_kind_name(c.object, c.kind);
        if (!c.name) {
            EXPECT_EQ(name, nullptr) << c.kind;
            EXPECT_EQ(cbcore_set(c.object, c.kind, (void *)log_cb, nullptr), 32);
            continue;
        }
        ASSERT_NE(name, nullptr) << c.name;
        EXPECT_STREQ(name, c.name);
        void *fn = nullptr, *data = nullptr;
        EXPECT_EQ(cbcore_set(c.object, c.kind, (void *)log_cb, (void *)"d"), 0);
        EXPECT_EQ(cbcore_get(c.object, c.kind, &fn, &data), 0);
        EXPECT_EQ(fn, (void *)log_cb);
        EXPECT_EQ(cbcore_add(c.object, c.kind, (void *)log_cb, (void *)"e", 3), 0);
        int count = 0;
        EXPECT_EQ(cbcore_getarray(c.object, c.kind, nullptr, nullptr, &count, 0, nullptr, nullptr, nullptr), 0);
        EXPECT_EQ(count, 1);
        EXPECT_EQ(cbcore_remove(c.object, c.kind, nullptr, nullptr), 0);
        EXPECT_EQ(cbcore_set(c.object, c.kind, nullptr, nullptr), 0);
    }
    // Message handlers: an added entry counts even with an empty head.
    EXPECT_EQ(cb_object_has_msghandler(&enumerator), 0);
    cbcore_add(&enumerator, CBCORE_KIND_MSGHANDLER, (void *)log_cb, nullptr, 0);
    EXPECT_EQ(cb_object_has_msghandler(&enumerator), 1);
    cbcore_object_released(&enumerator);
    cbcore_object_released(&queue);
    EXPECT_EQ(cbcore_lists(&enumerator, 0), nullptr);
}

int handler_cb(void *, void *data, void *, const char *msg, int, int code) {
    static_cast<std::string *>(data)->append(msg).append(std::to_string(code));
    return code == 2;
}

TEST_F(Cb, MessageHandlersOfAnObjectFire) {
    std::string got;
    cbcore_set(p, CBCORE_KIND_MSGHANDLER, (void *)handler_cb, &got);
    cbcore_add(p, CBCORE_KIND_MSGHANDLER, (void *)handler_cb, &got, 0);
    EXPECT_EQ(cbfire_msghandler(p, nullptr, "m", 1, 2), 1);
    EXPECT_EQ(got, "m2m2");
    EXPECT_EQ(cbfire_msghandler(p, nullptr, "n", 1, 0), 0);
}
}  // namespace

namespace {
// chgbranchobject: a branch object stored by the first callback is marked in
// use for the second; the caller finds the last one left.
QLVOobjectheader g_branch[3];
int g_marked[3];
void branch_first(QLVOprob, void *, void *obranch, void **slot) {
    g_marked[0] = obranch == &g_branch[0] && g_branch[0].refs && g_branch[0].refs->kind == kRefCallback;
    *slot = &g_branch[1];
}
void branch_second(QLVOprob, void *, void *, void **slot) {
    g_marked[1] = g_branch[1].refs && g_branch[1].refs->kind == kRefCallback;
    *slot = &g_branch[2];
}

TEST_F(Cb, ChangeBranchObjectMarksTheObjectsInUse) {
    for (QLVOobjectheader &h : g_branch) zq_ObjectHeader_Setup(&h, kObjBranchObject, 0);
    QLVOaddcbchgbranchobject_internal(p, branch_first, nullptr, 2);
    QLVOaddcbchgbranchobject_internal(p, branch_second, nullptr, 1);
    void *slot = nullptr;
    fire_cb_chgbranchobject(p, &g_branch[0], &slot);
    EXPECT_EQ(g_marked[0], 1);
    EXPECT_EQ(g_marked[1], 1);
    EXPECT_EQ(slot, &g_branch[2]);
    for (QLVOobjectheader &h : g_branch) EXPECT_EQ(h.refs, nullptr);
}
}  // namespace

namespace {
void msg_letter(QLVOprob, void *data, const char *, int, int) { order += static_cast<const char *>(data); }

TEST_F(Cb, ReinstalledMessageCallbacksKeepTheirOrder) {
    CbSavedBlock empty{};
    ASSERT_EQ(cb_prob_save_and_clear(p, &empty), 0);
    ASSERT_EQ(cb_prob_reinstall_message_callbacks(p, &empty), 0);
    int count = -1;
    QLVOgetcbarraymessage_internal(p, nullptr, nullptr, &count, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(count, 0) << "nothing registered";
    ASSERT_EQ(cb_prob_restore(p, &empty), 0);
    QLVOsetcbmessage_internal(p, msg_letter, (void *)"h");
    QLVOaddcbmessage_internal(p, msg_letter, (void *)"a", 3);
    QLVOaddcbmessage_internal(p, msg_letter, (void *)"b", 3);
    CbSavedBlock saved{};
    ASSERT_EQ(cb_prob_save_and_clear(p, &saved), 0);
    fire_cb_message(p, "x", 1, 1);
    EXPECT_EQ(order, "");
    ASSERT_EQ(cb_prob_reinstall_message_callbacks(p, &saved), 0);
    fire_cb_message(p, "x", 1, 1);
    EXPECT_EQ(order, "hab");
    ASSERT_EQ(cb_prob_restore(p, &saved), 0);
    order.clear();
    fire_cb_message(p, "x", 1, 1);
    EXPECT_EQ(order, "hab");
}
}  // namespace

namespace {
TEST_F(Cb, ReleasingTheGlobalEnvironmentEmptiesItsLists) {
    cbcore_set(nullptr, 3, (void *)log_cb, nullptr);
    cbcore_add(nullptr, 3, (void *)log_cb, nullptr, 0);
    cbcore_ge_released();
    void *fn = (void *)1;
    int count = -1;
    cbcore_get(nullptr, 3, &fn, nullptr);
    cbcore_getarray(nullptr, 3, nullptr, nullptr, &count, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(fn, nullptr);
    EXPECT_EQ(count, 0);
}
}  // namespace

namespace {
// The call context a logging callback raises, as the entry frame checks it:
// a modifying entry called from an lplog callback is refused with 689; with
// IGNORECALLBACKCONTEXTCHECK it runs after the context warning (845); the
// same entry from a non-logging callback runs.
struct ContextCall {
    int result = -1;
};
int lplog_calls_entry(QLVOprob prob, void *data) {
    static_cast<ContextCall *>(data)->result = QLVOsetprobname(prob, "renamed");
    return 0;
}
int cutmgr_calls_entry(QLVOprob prob, void *data) { return lplog_calls_entry(prob, data); }

TEST_F(Cb, EntriesCalledFromLoggingCallbacksAreRefused) {
    ContextCall call;
    QLVOaddcblplog_internal(p, lplog_calls_entry, &call, 0);
    const long refused = zq_Messaging_RaisedCount(MSG_WRONG_CONTEXT);
    testing::internal::CaptureStdout();
    fire_cb_lplog(p);
    testing::internal::GetCapturedStdout();
    EXPECT_NE(call.result, 0);
    EXPECT_EQ(zq_Messaging_RaisedCount(MSG_WRONG_CONTEXT) - refused, 1);
    ASSERT_EQ(QLVOsetintcontrol(p, 8285, 1), 0);  // IGNORECALLBACKCONTEXTCHECK
    const long warned = zq_Messaging_RaisedCount(MSG_DISPLAYCSTRING);
    call.result = -1;
    testing::internal::CaptureStdout();
    fire_cb_lplog(p);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(call.result, 0);
    EXPECT_EQ(zq_Messaging_RaisedCount(MSG_WRONG_CONTEXT) - refused, 1);
    EXPECT_GE(zq_Messaging_RaisedCount(MSG_DISPLAYCSTRING) - warned, 1);
    ASSERT_EQ(QLVOsetintcontrol(p, 8285, 0), 0);
    QLVOremovecblplog_internal(p, nullptr, nullptr);
    QLVOaddcbcutmgr_internal(p, cutmgr_calls_entry, &call, 0);
    call.result = -1;
    fire_cb_cutmgr(p);
    EXPECT_EQ(call.result, 0) << "a non-logging callback may call it";
}
}  // namespace

namespace {
// A problem that a modifying call holds refuses another thread's call (786);
// a call made from inside one of its callbacks is accepted.
int g_inside_result;
int cutmgr_reads(QLVOprob prob, void *) {
    int rows = 0;
    g_inside_result = QLVOgetintattrib(prob, 1001, &rows);  // ROWS
    return 0;
}

TEST_F(Cb, CallsFromInsideACallbackPassTheInUseCheck) {
    ObjectRef solving{};
    solving.kind = kRefExclusive;  // as a solve's entry holds the problem
    zq_ObjectHeader_AddRef(&p->header, &solving);
    int other = -1;
    const long inUse = zq_Messaging_RaisedCount(MSG_OBJECTINUSE);
    std::thread([&] {
        int rows = 0;
        other = QLVOgetintattrib(p, 1001, &rows);
    }).join();
    EXPECT_EQ(other, 32);
    EXPECT_EQ(zq_Messaging_RaisedCount(MSG_OBJECTINUSE) - inUse, 1);
    QLVOaddcbcutmgr_internal(p, cutmgr_reads, nullptr, 0);
    g_inside_result = -1;
    fire_cb_cutmgr(p);
    EXPECT_EQ(g_inside_result, 0);
    zq_ObjectHeader_RemoveRef(&p->header, &solving);
}
}  // namespace

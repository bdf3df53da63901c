// Messaging administration and dispatch: listener sets, limits, filters,
// nested raises and raising from several threads.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "msg_fixture.h"

namespace {

struct Seen {
    std::vector<std::string> texts;
    std::vector<int> depths;
    std::vector<int> repeats;
    int removals = 0;
};

int record(MsgNode *, void *, const char *, void *ud, uint64_t, const char *text, int, int, int repeat, int depth,
           int removal) {
    Seen *s = static_cast<Seen *>(ud);
    if (removal) {
        ++s->removals;
        return 0;
    }
    s->texts.push_back(text);
    s->depths.push_back(depth);
    s->repeats.push_back(repeat);
    return 0;
}

int other(MsgNode *n, void *o, const char *t, void *ud, uint64_t th, const char *text, int ty, int nu, int r, int d,
          int rm) {
    return record(n, o, t, ud, th, text, ty, nu, r, d, rm);
}

class DispatchTest : public ::testing::Test {
  protected:
    MsgNode *root = nullptr;
    void SetUp() override { ASSERT_EQ(0, Mu_StateUpdate(&root, nullptr, nullptr, "test", __LINE__)); }
    void TearDown() override {
        if (root) {
            EXPECT_EQ(0, Mu_NodeRelease(&root));
        }
    }
    int send(MsgNode *n, int type, int number, const char *text) {
        return Mu_DispatchArgs(n, nullptr, "QLVOprob", type, number, "", 0, nullptr, nullptr, nullptr, nullptr, "%s",
                               text);
    }
};

TEST_F(DispatchTest, AddRemoveAndLimit) {
    MsgNode *n = nullptr;
    ASSERT_EQ(0, Mu_StateUpdate(&n, root, nullptr, "test", __LINE__));
    Seen s[kMsgMaxListeners + 1];
    for (int i = 0; i < kMsgMaxListeners; ++i) EXPECT_EQ(0, Mu_ListenerUpdate(n, 1, 0, record, &s[i], nullptr));
    EXPECT_EQ(0, Mu_ListenerUpdate(n, 1, 0, record, &s[0], nullptr));  // present: nothing
    EXPECT_EQ(1, Mu_ListenerUpdate(n, 1, 0, record, &s[kMsgMaxListeners], nullptr));
    EXPECT_EQ(kMsgMaxListeners, Mu_NodeListenerCount(n));
    EXPECT_EQ(0, Mu_ListenerUpdate(n, 0, 0, other, &s[0], nullptr));  // absent: nothing
    send(n, 1, 5, "x");
    for (int i = 0; i < kMsgMaxListeners; ++i) EXPECT_EQ(1u, s[i].texts.size());
    EXPECT_TRUE(s[kMsgMaxListeners].texts.empty());
    for (int i = 0; i < kMsgMaxListeners; ++i) EXPECT_EQ(0, Mu_ListenerUpdate(n, 0, 0, record, &s[i], nullptr));
    EXPECT_EQ(0, Mu_NodeListenerCount(n));
    for (int i = 0; i < kMsgMaxListeners; ++i) EXPECT_EQ(1, s[i].removals);
    EXPECT_EQ(0, Mu_NodeRelease(&n));
}

TEST_F(DispatchTest, TwoNodesShareOneSet) {
    MsgNode *a = nullptr, *b = nullptr;
    Mu_StateUpdate(&a, root, nullptr, "test", __LINE__);
    Mu_StateUpdate(&b, root, nullptr, "test", __LINE__);
    Seen s;
    Mu_ListenerUpdate(a, 1, 0, record, &s, nullptr);
    Mu_ListenerUpdate(b, 1, 0, record, &s, nullptr);
    EXPECT_EQ(1, Mu_NodesShareSet(a, b));
    MuStats st{};
    Mu_GetStats(root, &st);
    EXPECT_EQ(1, st.liveSets);
    EXPECT_EQ(1, st.liveEntries);
    EXPECT_EQ(1, st.liveListeners);
    // Muting a number for the listener on a makes a's set private; b is unaffected.
    ASSERT_EQ(0, Mu_ListenerFilterSet(a, record, &s, 0, 1, kFilterNumbers, 5, nullptr));
    EXPECT_EQ(0, Mu_NodesShareSet(a, b));
    send(a, 1, 5, "a5");
    send(b, 1, 5, "b5");
    EXPECT_EQ(std::vector<std::string>{"b5"}, s.texts);
    // Removing the number again shares the set again.
    ASSERT_EQ(0, Mu_ListenerFilterSet(a, record, &s, 0, 0, kFilterNumbers, 5, nullptr));
    EXPECT_EQ(1, Mu_NodesShareSet(a, b));
    Mu_GetStats(root, &st);
    EXPECT_EQ(0, st.liveFilters);
    EXPECT_EQ(1, st.liveSets);
    Mu_NodeRelease(&a);
    EXPECT_EQ(0, s.removals);
    Mu_NodeRelease(&b);
    EXPECT_EQ(1, s.removals);
}

TEST_F(DispatchTest, RootReleaseRefusedWhileChildrenLive) {
    MsgNode *child = nullptr;
    Mu_StateUpdate(&child, root, nullptr, "test", __LINE__);
    MsgNode *keep = root;
    EXPECT_EQ(1, Mu_NodeRelease(&root));
    EXPECT_EQ(keep, root);
    EXPECT_EQ(0, Mu_NodeRelease(&child));
}

TEST_F(DispatchTest, SameListenerOnChainCalledOnce) {
    MsgNode *n = nullptr;
    Mu_StateUpdate(&n, root, nullptr, "test", __LINE__);
    Seen s;
    Mu_ListenerUpdate(n, 1, 0, record, &s, nullptr);
    Mu_ListenerUpdate(root, 1, 0, record, &s, nullptr);
    send(n, 1, 5, "once");
    EXPECT_EQ(1u, s.texts.size());
    send(n, 1, 5, "again");
    send(n, 1, 5, "third");
    send(n, 1, 6, "other");
    EXPECT_EQ((std::vector<int>{0, 1, 2, 0}), s.repeats);
    Mu_ListenerUpdate(n, 0, 1, record, &s, nullptr);  // from every node
    EXPECT_EQ(0, Mu_NodeListenerCount(root));
    Mu_NodeRelease(&n);
}

TEST_F(DispatchTest, SlotFilters) {
    MsgNode *n = nullptr;
    Mu_StateUpdate(&n, root, nullptr, "test", __LINE__);
    Seen own, top;
    Mu_ListenerUpdate(n, 1, 0, record, &own, nullptr);
    Mu_ListenerUpdate(root, 1, 0, record, &top, nullptr);
    // Own mute of number 5: the node's listeners miss it, the root's get it.
    Mu_SlotFilterSet(n, kSlotOwnMute, 1, kFilterNumbers, 5, nullptr);
    send(n, 1, 5, "m");
    EXPECT_TRUE(own.texts.empty());
    EXPECT_EQ(1u, top.texts.size());
    Mu_SlotFilterSet(n, kSlotOwnMute, 0, kFilterNumbers, 5, nullptr);
    // Own stop of all types: own listeners get everything, the root nothing.
    for (int t : {1, 3, 4}) Mu_SlotFilterSet(n, kSlotOwnStop, 1, kFilterTypes, t, nullptr);
    send(n, 3, 7, "w");
    EXPECT_EQ(1u, own.texts.size());
    EXPECT_EQ(1u, top.texts.size());
    Mu_FiltersReset(n, 0, 1, 1, nullptr);
    send(n, 3, 7, "w2");
    EXPECT_EQ(2u, top.texts.size());
    // The admin-level filter holds type 1 back before anything is formatted.
    Mu_AdminFilterSet(Mu_NodeAdmin(n), 1, kFilterTypes, 1);
    struct T {
        static void text(void *d, const char *, int, int) { ++*static_cast<int *>(d); }
    };
    int texts = 0;
    Mu_DispatchArgs(n, nullptr, "QLVOprob", 1, 9, "", 0, nullptr, nullptr, T::text, &texts, "%s", "i");
    EXPECT_EQ(0, texts);
    Mu_DispatchArgs(n, nullptr, "QLVOprob", 4, 9, "", 0, nullptr, nullptr, T::text, &texts, "%s", "e");
    EXPECT_EQ(1, texts);
    EXPECT_EQ(1, Mu_AdminFilterGet(Mu_NodeAdmin(n), kFilterTypes, 1));
    Mu_AdminFilterSet(Mu_NodeAdmin(n), 0, kFilterTypes, 1);
    EXPECT_EQ(0, send(nullptr, 1, 1, "null node"));
    Mu_ListenerUpdate(root, 0, 0, record, &top, nullptr);
    Mu_NodeRelease(&n);
}

// A listener that raises the same number again from inside its call.
struct Echo {
    MsgNode *node;
    int calls = 0;
    std::atomic<int> nestedDepthSeen{0};
};
int echo(MsgNode *, void *, const char *, void *ud, uint64_t, const char *text, int type, int number, int, int depth,
         int removal) {
    if (removal) return 0;
    Echo *e = static_cast<Echo *>(ud);
    ++e->calls;
    if (std::string(text) == "outer")
        Mu_DispatchArgs(e->node, nullptr, "QLVOprob", type, number, "", 0, nullptr, nullptr, nullptr, nullptr, "%s",
                        "inner");
    (void)depth;
    return 0;
}

TEST_F(DispatchTest, MessageRaisedInsideListenerDeliveredOnce) {
    MsgNode *n = nullptr;
    Mu_StateUpdate(&n, root, nullptr, "test", __LINE__);
    Echo e{n};
    Seen s;
    Mu_ListenerUpdate(n, 1, 0, echo, &e, nullptr);
    Mu_ListenerUpdate(root, 1, 0, record, &s, nullptr);
    send(n, 1, 5, "outer");
    EXPECT_EQ(1, e.calls);  // the inner message with the same number does not come back
    EXPECT_EQ((std::vector<std::string>{"inner", "outer"}), s.texts);
    EXPECT_EQ((std::vector<int>{2, 1}), s.depths);
    Mu_ListenerUpdate(root, 0, 0, record, &s, nullptr);
    EXPECT_EQ(1, s.removals);
    Mu_NodeRelease(&n);
}

TEST_F(MsgTest, ListenerRaisingOnProblemAcrossThreads) {
    constexpr int kThreads = 4;
    constexpr int kRaises = 200;
    struct Count {
        std::atomic<int> outer{0};
        std::atomic<int> nested{0};
        TestProblem *target;
    } count;
    struct L {
        static int fn(MsgNode *, void *object, const char *, void *ud, uint64_t, const char *text, int, int, int,
                      int depth, int removal) {
            if (removal) return 0;
            Count *c = static_cast<Count *>(ud);
            if (depth == 1) {
                ++c->outer;
                // Raised from inside the listener: reaches the listener once more at depth 2
                // only when its number differs.
                zq_Messaging_Raise(object, "", 0, 0, MSG_DISPLAYCSTRING, "nested");
            } else if (std::string(text) == "nested") {
                ++c->nested;
            }
            return 0;
        }
    };
    std::vector<TestProblem *> ps;
    for (int i = 0; i < kThreads; ++i) {
        ps.push_back(problem());
    }
    ASSERT_EQ(0, Mu_ListenerUpdate(global.unit.node, 1, 0, L::fn, &count, nullptr));
    std::vector<std::thread> th;
    for (int i = 0; i < kThreads; ++i)
        th.emplace_back([&, i] {
            for (int k = 0; k < kRaises; ++k) zq_Messaging_Raise(&ps[static_cast<size_t>(i)]->h, "", 0, 0, MSG_DISPLAYCSTRING, "outer");
        });
    for (auto &t : th) t.join();
    EXPECT_EQ(0, count.outer.load() - kThreads * kRaises);
    EXPECT_EQ(0, count.nested.load());  // same number 9999: never delivered back to the same listener
    Mu_ListenerUpdate(global.unit.node, 0, 0, L::fn, &count, nullptr);
}

TEST_F(MsgTest, ConcurrentRaisesAndListenerChanges) {
    constexpr int kThreads = 4;
    constexpr int kRaises = 300;
    std::atomic<int> delivered{0};
    struct L {
        static int fn(MsgNode *, void *, const char *, void *ud, uint64_t, const char *, int, int, int, int,
                      int removal) {
            if (!removal) ++*static_cast<std::atomic<int> *>(ud);
            return 0;
        }
        static int spare(MsgNode *, void *, const char *, void *, uint64_t, const char *, int, int, int, int, int) {
            return 0;
        }
    };
    std::vector<TestProblem *> ps;
    for (int i = 0; i < kThreads; ++i) {
        ps.push_back(problem());
    }
    Mu_ListenerUpdate(global.unit.node, 1, 0, L::fn, &delivered, nullptr);
    std::atomic<bool> stop{false};
    std::thread changer([&] {
        int flip = 0;
        while (!stop.load()) {
            Mu_ListenerUpdate(ps[0]->ps.ownUnit.node, (flip ^= 1), 0, L::spare, nullptr, nullptr);
            QLVOsetmessagestatus_internal(&ps[1]->ps, 140, flip);
        }
    });
    std::vector<std::thread> th;
    for (int i = 0; i < kThreads; ++i)
        th.emplace_back([&, i] {
            for (int k = 0; k < kRaises; ++k) zq_Messaging_Raise(&ps[static_cast<size_t>(i)]->h, "", 0, 0, MSG_DISPLAYCSTRING, "x");
        });
    for (auto &t : th) t.join();
    stop = true;
    changer.join();
    EXPECT_EQ(kThreads * kRaises, delivered.load());
    Mu_ListenerUpdate(global.unit.node, 0, 0, L::fn, &delivered, nullptr);
    Mu_ListenerUpdate(ps[0]->ps.ownUnit.node, 0, 0, L::spare, nullptr, nullptr);
}

}  // namespace

namespace {

std::vector<std::string> g_order;
int tag_a(MsgNode *, void *, const char *, void *, uint64_t, const char *, int, int, int, int, int removal) {
    if (!removal) g_order.push_back("a");
    return 0;
}
int tag_b(MsgNode *, void *, const char *, void *, uint64_t, const char *, int, int, int, int, int removal) {
    if (!removal) g_order.push_back("b");
    return 0;
}
int tag_r(MsgNode *, void *, const char *, void *, uint64_t, const char *, int, int, int, int, int removal) {
    if (!removal) g_order.push_back("r");
    return 0;
}

TEST(Chains, SharedSetsEndOnOneChainNode) {
    MsgNode *root = nullptr, *c1 = nullptr, *c2 = nullptr, *c3 = nullptr, *g = nullptr;
    ASSERT_EQ(0, Mu_StateUpdate(&root, nullptr, nullptr, "test", __LINE__));
    Mu_StateUpdate(&c1, root, nullptr, "test", __LINE__);
    Mu_StateUpdate(&c2, root, nullptr, "test", __LINE__);
    Mu_StateUpdate(&c3, root, nullptr, "test", __LINE__);
    EXPECT_EQ(0, Mu_ChainRefCount(c3, nullptr, nullptr));  // no set on the way to the root: no chain
    Mu_ListenerUpdate(root, 1, 0, tag_r, nullptr, nullptr);
    Mu_ListenerUpdate(c1, 1, 0, tag_a, nullptr, nullptr);
    Mu_ListenerUpdate(c2, 1, 0, tag_a, nullptr, nullptr);
    int same = 0;
    EXPECT_EQ(2, Mu_ChainRefCount(c1, &same, c2));
    EXPECT_EQ(1, same);
    Mu_ChainRefCount(c3, &same, root);  // a child without its own set has the root's chain
    EXPECT_EQ(1, same);

    // A child's own set comes first, the root's second.
    g_order.clear();
    Mu_DispatchArgs(c1, nullptr, "QLVOprob", 1, 1, "", 0, nullptr, nullptr, nullptr, nullptr, "%s", "x");
    EXPECT_EQ((std::vector<std::string>{"a", "r"}), g_order);

    // A grandchild below c1 created later inherits c1's chain.
    Mu_StateUpdate(&g, c1, nullptr, "test", __LINE__);
    Mu_ChainRefCount(g, &same, c1);
    EXPECT_EQ(1, same);
    // A private set on the grandchild comes first.
    Mu_ListenerUpdate(g, 1, 0, tag_b, nullptr, nullptr);
    Mu_SlotFilterSet(g, kSlotBelowMute, 1, kFilterNumbers, 77, nullptr);
    g_order.clear();
    Mu_DispatchArgs(g, nullptr, "QLVOprob", 1, 1, "", 0, nullptr, nullptr, nullptr, nullptr, "%s", "x");
    EXPECT_EQ((std::vector<std::string>{"b", "a", "r"}), g_order);

    // Releasing a node with children hands them to its parent.
    Mu_NodeRelease(&c1);
    g_order.clear();
    Mu_DispatchArgs(g, nullptr, "QLVOprob", 1, 1, "", 0, nullptr, nullptr, nullptr, nullptr, "%s", "x");
    EXPECT_EQ((std::vector<std::string>{"b", "r"}), g_order);
    Mu_NodeRelease(&g);
    Mu_NodeRelease(&c2);
    Mu_NodeRelease(&c3);
    Mu_NodeRelease(&root);
    // A fresh administration after the last node went.
    ASSERT_EQ(0, Mu_StateUpdate(&root, nullptr, nullptr, "test", __LINE__));
    EXPECT_EQ(0, Mu_NodeListenerCount(root));
    Mu_NodeRelease(&root);
}

}  // namespace

namespace {

TEST(Filters, ValuesAreSharedAndReleased) {
    MsgNode *root = nullptr, *a = nullptr, *b = nullptr;
    ASSERT_EQ(0, Mu_StateUpdate(&root, nullptr, nullptr, "test", __LINE__));
    Mu_StateUpdate(&a, root, nullptr, "test", __LINE__);
    Mu_StateUpdate(&b, root, nullptr, "test", __LINE__);
    Mu_ListenerUpdate(a, 1, 0, tag_a, nullptr, nullptr);
    Mu_ListenerUpdate(b, 1, 0, tag_a, nullptr, nullptr);
    // Removing a value that is not held changes nothing: the set stays shared.
    EXPECT_EQ(0, Mu_SlotFilterSet(a, kSlotOwnMute, 0, kFilterNumbers, 5, nullptr));
    EXPECT_EQ(0, Mu_ListenerFilterSet(a, tag_a, nullptr, 0, 0, kFilterNumbers, 5, nullptr));
    EXPECT_EQ(1, Mu_NodesShareSet(a, b));
    // Failures: a value below 1, a slot above 3, a listener the node does not hold.
    EXPECT_EQ(1, Mu_SlotFilterSet(a, kSlotOwnMute, 1, kFilterNumbers, 0, nullptr));
    EXPECT_EQ(1, Mu_SlotFilterSet(a, 4, 1, kFilterNumbers, 5, nullptr));
    EXPECT_EQ(1, Mu_ListenerFilterSet(a, tag_b, nullptr, 0, 1, kFilterNumbers, 5, nullptr));
    EXPECT_EQ(1, Mu_AdminFilterSet(Mu_NodeAdmin(a), 1, kFilterTypes, 0));
    // Two places muting the same numbers hold one filter.
    Mu_SlotFilterSet(a, kSlotOwnMute, 1, kFilterNumbers, 5, nullptr);
    Mu_SlotFilterSet(b, kSlotOwnMute, 1, kFilterNumbers, 5, nullptr);
    MuStats st{};
    Mu_GetStats(root, &st);
    EXPECT_EQ(1, st.liveFilters);
    // Changing one leaves the other as it was.
    Mu_SlotFilterSet(a, kSlotOwnMute, 1, kFilterNumbers, 6, nullptr);
    Mu_GetStats(root, &st);
    EXPECT_EQ(2, st.liveFilters);
    EXPECT_EQ(0, Mu_ListenerFilterGet(a, tag_a, nullptr, kFilterNumbers, 5));  // a slot filter, not the listener's
    g_order.clear();
    Mu_DispatchArgs(b, nullptr, "QLVOprob", 1, 6, "", 0, nullptr, nullptr, nullptr, nullptr, "%s", "x");
    EXPECT_EQ(1u, g_order.size());
    // Removing the last values releases the filters and shares the sets again.
    Mu_SlotFilterSet(a, kSlotOwnMute, 0, kFilterNumbers, 5, nullptr);
    Mu_SlotFilterSet(a, kSlotOwnMute, 0, kFilterNumbers, 6, nullptr);
    Mu_SlotFilterSet(b, kSlotOwnMute, 0, kFilterNumbers, 5, nullptr);
    Mu_GetStats(root, &st);
    EXPECT_EQ(0, st.liveFilters);
    EXPECT_EQ(1, Mu_NodesShareSet(a, b));
    EXPECT_EQ(1, st.liveSets);
    Mu_NodeRelease(&a);
    Mu_NodeRelease(&b);
    Mu_NodeRelease(&root);
}

}  // namespace

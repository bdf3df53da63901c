// Tests of the toolkit's index list, sparse index sets, index queues and the
// lazy indexed max-heap: the worked cases, the clearing rules, save and load
// through a work-file channel, allocation failures, and random sequences
// checked against std containers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "ds/dheap.h"
#include "ds/indexlist.h"
#include "ds/indexsets.h"
#include "ds/offset_array.h"
#include "io/kern_wf.h"
#include "qlvo.h"

namespace {

int tag[64];  // data pointers of the list tests
void *D(int i) { return &tag[i]; }

std::vector<int> Walk(const zq_IndexList *l) {
    std::vector<int> v;
    for (int n = zq_IndexList_Next(l, -1); n >= 0; n = zq_IndexList_Next(l, n))
        v.push_back(static_cast<int>(static_cast<int *>(zq_IndexList_Data(l, n)) - tag));
    return v;
}

TEST(IndexList, CapacityAndGrowth) {
    zq_IndexList *l = zq_IndexList_Create(nullptr, 0);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->capacity, 16);
    zq_IndexList_Destroy(&l);
    EXPECT_EQ(l, nullptr);
    l = zq_IndexList_Create(nullptr, 3);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(zq_IndexList_PushBack(l, D(i)), 0);
    EXPECT_EQ(l->capacity, 3);
    ASSERT_EQ(zq_IndexList_PushBack(l, D(3)), 0);
    EXPECT_EQ(l->capacity, 6);
    EXPECT_EQ(Walk(l), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(zq_lnptools_GetCount(l), 4);
    zq_IndexList_Destroy(&l);
}

TEST(IndexList, WalksInsertsAndReuse) {
    zq_IndexList *l = zq_IndexList_Create(nullptr, 4);
    EXPECT_EQ(zq_IndexList_PopBack(l), nullptr);
    EXPECT_EQ(l->count, 0);
    zq_IndexList_PushBack(l, D(1));
    zq_IndexList_InsertAfter(l, -1, D(0));                   // at the head
    zq_IndexList_InsertBefore(l, -1, D(3));                  // at the tail
    zq_IndexList_InsertBefore(l, zq_IndexList_Last(l), D(2));
    EXPECT_EQ(Walk(l), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(zq_IndexList_Next(l, -1), zq_IndexList_First(l));
    EXPECT_EQ(zq_IndexList_Prev(l, -1), zq_IndexList_Last(l));
    EXPECT_EQ(zq_IndexList_Next(l, zq_IndexList_Last(l)), -1);
    const int head = zq_IndexList_First(l);
    EXPECT_EQ(zq_IndexList_PopFront(l), D(0));
    zq_IndexList_PushBack(l, D(4));
    EXPECT_EQ(zq_IndexList_Last(l), head);  // the node just popped is reused
    zq_IndexList_Remove(l, zq_IndexList_Next(l, zq_IndexList_First(l)));
    EXPECT_EQ(Walk(l), (std::vector<int>{1, 3, 4}));
    zq_IndexList_Reset(l);
    EXPECT_EQ(l->count, 0);
    EXPECT_EQ(l->free, 0);
    EXPECT_EQ(l->capacity, 4);
    zq_IndexList_Clear(l);
    EXPECT_EQ(l->capacity, 16);
    zq_IndexList_Destroy(&l);
}

TEST(IndexList, RandomAgainstDeque) {
    std::mt19937 rng(7);
    zq_IndexList *l = zq_IndexList_Create(nullptr, 1);
    std::deque<int> ref;
    for (int step = 0; step < 20000; ++step) {
        const int op = static_cast<int>(rng() % 5), v = static_cast<int>(rng() % 64);
        if (op == 0) {
            ASSERT_EQ(zq_IndexList_PushBack(l, D(v)), 0);
            ref.push_back(v);
        } else if (op == 1) {
            ASSERT_EQ(zq_IndexList_InsertAfter(l, -1, D(v)), 0);
            ref.push_front(v);
        } else if (op == 2 && !ref.empty()) {
            ASSERT_EQ(zq_IndexList_PopFront(l), D(ref.front()));
            ref.pop_front();
        } else if (op == 3 && !ref.empty()) {
            ASSERT_EQ(zq_IndexList_PopBack(l), D(ref.back()));
            ref.pop_back();
        }
    }
    EXPECT_EQ(Walk(l), std::vector<int>(ref.begin(), ref.end()));
    zq_IndexList_Destroy(&l);
}

TEST(IndexList, AllocationFailures) {
    for (int failAt = 0; failAt < 2; ++failAt) {
        oarr_test_fail_after(failAt);
        EXPECT_EQ(zq_IndexList_Create(nullptr, 2), nullptr) << failAt;
        oarr_test_fail_after(-1);
    }
    zq_IndexList *l = zq_IndexList_Create(nullptr, 1);
    zq_IndexList_PushBack(l, D(1));
    oarr_test_fail_after(0);
    EXPECT_EQ(zq_IndexList_PushBack(l, D(2)), -1);
    oarr_test_fail_after(-1);
    EXPECT_EQ(Walk(l), std::vector<int>{1});
    ASSERT_EQ(zq_IndexList_PushBack(l, D(2)), 0);  // usable after the failure
    oarr_test_fail_after(0);
    zq_IndexList_Clear(l);  // failed fresh pool: empty, no pool
    oarr_test_fail_after(-1);
    EXPECT_EQ(l->capacity, 0);
    ASSERT_EQ(zq_IndexList_PushBack(l, D(3)), 0);
    EXPECT_EQ(l->capacity, 1);
    zq_IndexList_Destroy(&l);
}

std::set<int> Members(const zq_SparseIndexSet *s) {
    std::set<int> out;
    for (int p = 1; p <= s->count; ++p) {
        EXPECT_EQ(s->pos[s->members[p] - s->lo], p);
        out.insert(s->members[p]);
    }
    return out;
}

TEST(SparseIndexSet, ClearRuleAndRemoveAll) {
    struct Case {
        int members;
        bool bulk;  // 9 < 2 * members: the whole position array is zeroed
    } cases[] = {{5, true}, {4, false}};
    for (const Case &c : cases) {
        zq_SparseIndexSet *s = zq_SparseIndexSet_Create(nullptr, 0, 9);
        for (int i = 0; i < c.members; ++i) zq_SparseIndexSet_Add(s, 2 * i);
        s->pos[9] = 77;  // a stray position shows which way the set was cleared
        zq_SparseIndexSet_Clear(s);
        EXPECT_EQ(s->count, 0);
        EXPECT_EQ(s->pos[9], c.bulk ? 0 : 77) << c.members;
        s->pos[9] = 0;
        zq_SparseIndexSet_Destroy(&s);
    }
    zq_SparseIndexSet *s = zq_SparseIndexSet_Create(nullptr, -3, 4), *o = zq_SparseIndexSet_Create(nullptr, -3, 4);
    for (int x : {-3, 0, 2, 4}) zq_SparseIndexSet_Add(s, x);
    zq_SparseIndexSet_Add(o, 4);  // the last member: just dropped
    zq_SparseIndexSet_RemoveAll(s, o);
    EXPECT_EQ(Members(s), (std::set<int>{-3, 0, 2}));
    zq_SparseIndexSet_Clear(o);
    zq_SparseIndexSet_Add(o, -3);  // the first member: the last moves to place 1
    zq_SparseIndexSet_RemoveAll(s, o);
    EXPECT_EQ(s->members[1], 2);
    EXPECT_EQ(Members(s), (std::set<int>{0, 2}));
    zq_SparseIndexSet *c = zq_SparseIndexSet_Copy(s);
    EXPECT_EQ(Members(c), Members(s));
    zq_SparseIndexSet_Add(o, 1);
    zq_SparseIndexSet_AddAll(c, o);
    EXPECT_EQ(Members(c), (std::set<int>{-3, 0, 1, 2}));
    zq_SparseIndexSet_Assign(s, o);
    EXPECT_EQ(Members(s), (std::set<int>{-3, 1}));
    EXPECT_EQ(s->members[1], -3);
    EXPECT_EQ(zq_lnptools_GetCount(s), 2);
    for (auto *p : {&s, &o, &c}) zq_SparseIndexSet_Destroy(p);
}

TEST(SparseIndexSet, RandomAgainstStdSet) {
    std::mt19937 rng(11);
    zq_SparseIndexSet *s = zq_SparseIndexSet_Create(nullptr, -50, 49);
    std::set<int> ref;
    for (int step = 0; step < 20000; ++step) {
        const int x = static_cast<int>(rng() % 100) - 50;
        switch (rng() % 4) {
            case 0:
            case 1:
                zq_SparseIndexSet_Add(s, x);
                ref.insert(x);
                break;
            case 2:
                zq_SparseIndexSet_Remove(s, x);
                ref.erase(x);
                break;
            default:
                ASSERT_EQ(zq_SparseIndexSet_Contains(s, x) != 0, ref.count(x) != 0);
        }
        if (step % 997 == 0) {
            zq_SparseIndexSet_Clear(s);
            ref.clear();
        }
    }
    EXPECT_EQ(Members(s), ref);
    for (int x = -50; x < 50; ++x) ASSERT_EQ(zq_SparseIndexSet_Contains(s, x) != 0, ref.count(x) != 0);
    zq_SparseIndexSet_Destroy(&s);
}

std::vector<int> Drain(zq_IndexQueue *q) {
    std::vector<int> v;
    while (!zq_IndexQueue_IsEmpty(q)) v.push_back(zq_IndexQueue_Pop(q));
    return v;
}

TEST(IndexQueue, RingAndMembership) {
    zq_IndexQueue *q = zq_IndexQueue_Create(nullptr, -3, 4);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->size, 9);
    for (int x = 4; x >= -3; --x) zq_IndexQueue_Push(q, x);
    EXPECT_EQ(zq_IndexQueue_Count(q), 8);  // all eight fit, head and tail do not meet
    zq_IndexQueue_Push(q, 0);              // already queued: nothing
    EXPECT_EQ(zq_IndexQueue_Count(q), 8);
    EXPECT_EQ(zq_IndexQueue_Pop(q), 4);
    zq_IndexQueue_Push(q, 4);  // taken, so it can come back
    EXPECT_EQ(Drain(q), (std::vector<int>{3, 2, 1, 0, -1, -2, -3, 4}));
    zq_IndexQueue_Push(q, 7 - 10);
    zq_IndexQueue_ShiftRange(q, 10);
    EXPECT_EQ(Drain(q), std::vector<int>{7});
    zq_IndexQueue_Destroy(&q);
    EXPECT_EQ(q, nullptr);
    q = zq_IndexQueue_Create(nullptr, 5, 4);  // empty range: no ring, no bits
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->ring, nullptr);
    EXPECT_EQ(zq_IndexQueue_Count(q), 0);
    zq_IndexQueue_Destroy(&q);
}

TEST(IndexQueue, ClearRule) {
    // Size 130: 130 / 64 = 2 entries are cleared bit by bit, 3 clear the whole array.
    for (int n : {2, 3}) {
        zq_IndexQueue *q = zq_IndexQueue_Create(nullptr, 0, 128);
        ASSERT_EQ(q->size, 130);
        for (int i = 0; i < n; ++i) zq_IndexQueue_Push(q, i);
        q->bits[4] = 1;  // a stray bit shows which way the queue was cleared
        zq_IndexQueue_Clear(q);
        EXPECT_EQ(q->head, 0);
        EXPECT_EQ(q->tail, 0);
        EXPECT_EQ(q->bits[0], 0u);
        EXPECT_EQ(q->bits[4], n == 2 ? 1u : 0u) << n;
        q->bits[4] = 0;
        zq_IndexQueue_Destroy(&q);
    }
}

TEST(IndexQueue, TransfersTranslateOffsets) {
    zq_IndexQueue *a = zq_IndexQueue_Create(nullptr, 0, 9), *b = zq_IndexQueue_Create(nullptr, 5, 14);
    zq_IndexQueue_Push(a, 6);
    for (int x : {12, 6, 8}) zq_IndexQueue_Push(b, x);
    zq_IndexQueue_AddAllInRange(a, b);  // 12 is outside 0..9
    EXPECT_EQ(zq_IndexQueue_Count(b), 3);
    zq_IndexQueue *c = zq_IndexQueue_Create(nullptr, 0, 20);
    zq_IndexQueue_AddAll(c, b);
    zq_IndexQueue_MoveAll(c, a);  // 6 and 8 already queued in c
    EXPECT_TRUE(zq_IndexQueue_IsEmpty(a));
    EXPECT_EQ(zq_IndexQueue_Contains(a, 6), 0);
    EXPECT_EQ(Drain(c), (std::vector<int>{12, 6, 8}));
    EXPECT_EQ(Drain(b), (std::vector<int>{12, 6, 8}));
    for (auto *p : {&a, &b, &c}) zq_IndexQueue_Destroy(p);
}

TEST(IndexQueue, SortsUnwrapTheRing) {
    zq_IndexQueue *q = zq_IndexQueue_Create(nullptr, 0, 6);
    ASSERT_EQ(q->size, 8);
    q->head = q->tail = 7;
    zq_IndexQueue_Push(q, 5);
    zq_IndexQueue_Push(q, 1);
    EXPECT_EQ(q->tail, 1);
    zq_IndexQueue_Sort(q);
    EXPECT_EQ(q->head, 0);
    EXPECT_EQ(q->tail, 2);
    EXPECT_EQ(q->ring[0], 1);
    EXPECT_EQ(q->ring[1], 5);
    // A wrapped ring with more entries on both sides, sorted by value.
    zq_IndexQueue_Clear(q);
    q->head = q->tail = 4;
    for (int x : {6, 0, 3, 5, 2, 1}) zq_IndexQueue_Push(q, x);
    const double value[7] = {5, 0, 4, 1, 9, 3, 2};
    zq_IndexQueue_SortByValue(q, value);
    EXPECT_EQ(Drain(q), (std::vector<int>{1, 3, 6, 5, 2, 0}));
    zq_IndexQueue_Destroy(&q);
}

TEST(IndexQueue, RandomAgainstDequeAndSet) {
    std::mt19937 rng(5);
    zq_IndexQueue *q = zq_IndexQueue_Create(nullptr, -20, 20);
    std::deque<int> ref;
    std::set<int> in;
    for (int step = 0; step < 30000; ++step) {
        const int x = static_cast<int>(rng() % 41) - 20;
        if (rng() % 3 != 0) {
            zq_IndexQueue_Push(q, x);
            if (in.insert(x).second) ref.push_back(x);
        } else if (!ref.empty()) {
            ASSERT_EQ(zq_IndexQueue_Pop(q), ref.front());
            in.erase(ref.front());
            ref.pop_front();
        }
        ASSERT_EQ(zq_IndexQueue_Count(q), static_cast<int>(ref.size()));
        ASSERT_EQ(zq_IndexQueue_Contains(q, x) != 0, in.count(x) != 0);
    }
    zq_IndexQueue_Destroy(&q);
}

struct Channel {
    bool started = QLVOinit(nullptr) == 0;
    QLVOprob prob = nullptr;
    std::string path;
    int ch = -1;
    Channel() {
        char name[] = "/tmp/qlvo_indexq_XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd >= 0) {
            ::close(fd);
            path = name;
        }
        if (started) QLVOcreateprob(&prob);
    }
    ~Channel() {
        close();
        if (prob) QLVOdestroyprob(prob);
        if (started) QLVOfree();
        if (!path.empty()) ::unlink(path.c_str());
    }
    bool open(int readOnly) {
        close();
        return kern_wf_open(prob, path.c_str(), &ch, readOnly, !readOnly) == 0;
    }
    void close() {
        if (ch >= 0) kern_wf_close(prob, ch);
        ch = -1;
    }
};

TEST(IndexQueue, SaveAndLoad) {
    Channel c;
    ASSERT_TRUE(c.prob);
    ASSERT_TRUE(c.open(0));
    zq_IndexQueue *q = zq_IndexQueue_Create(c.prob, -3, 40);
    q->head = q->tail = 40;
    for (int x : {7, -3, 39, 40}) zq_IndexQueue_Push(q, x);
    ASSERT_EQ(zq_IndexQueue_Save(q, c.ch), 0);
    ASSERT_TRUE(c.open(1));
    zq_IndexQueue *r = nullptr;
    ASSERT_EQ(zq_IndexQueue_Load(c.prob, c.ch, &r), 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->lo, q->lo);
    EXPECT_EQ(r->size, q->size);
    EXPECT_EQ(r->head, q->head);
    EXPECT_EQ(r->tail, q->tail);
    for (int w = 0; w < (q->size + 31) / 32; ++w) EXPECT_EQ(r->bits[w], q->bits[w]);
    EXPECT_EQ(Drain(r), (std::vector<int>{7, -3, 39, 40}));
    zq_IndexQueue_Destroy(&r);
    // A truncated or corrupted record is refused without touching memory it does not own.
    for (int corrupt : {0, 1, 2}) {
        ASSERT_TRUE(c.open(0));
        zq_IndexQueue copy = *q;
        if (corrupt == 1) copy.head = copy.size + 5;
        if (corrupt == 2) copy.ring[copy.head] = 1 << 20;
        ASSERT_EQ(zq_IndexQueue_Save(&copy, c.ch), 0);
        if (corrupt == 2) copy.ring[copy.head] = 7 + 3;
        if (corrupt == 0) {
            ASSERT_EQ(::truncate(c.path.c_str(), 60), 0);
        }
        ASSERT_TRUE(c.open(1));
        EXPECT_EQ(zq_IndexQueue_Load(c.prob, c.ch, &r), -1) << corrupt;
        EXPECT_EQ(r, nullptr);
    }
    zq_IndexQueue_Destroy(&q);
}

TEST(IndexKits, CreateFailuresFreeWhatWasTaken) {
    for (int failAt = 0; failAt < 3; ++failAt) {
        oarr_test_fail_after(failAt);
        EXPECT_EQ(zq_SparseIndexSet_Create(nullptr, 0, 10), nullptr) << failAt;
        oarr_test_fail_after(failAt);
        EXPECT_EQ(zq_IndexQueue_Create(nullptr, 0, 10), nullptr) << failAt;
        oarr_test_fail_after(-1);
    }
    for (int failAt = 0; failAt < 4; ++failAt) {
        oarr_test_fail_after(failAt);
        EXPECT_EQ(zq_dHeap_Create(nullptr, 0, 10), nullptr) << failAt;
        oarr_test_fail_after(-1);
    }
}

TEST(DHeap, LazyKeysAndRemoval) {
    zq_dHeap *h = zq_dHeap_Create(nullptr, 10, 19);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->valid, 1);
    zq_dHeap_SetKey(h, 11, 1.0);
    zq_dHeap_SetKey(h, 12, 3.0);
    zq_dHeap_SetKey(h, 13, 2.0);
    EXPECT_EQ(h->valid, 0);
    zq_dHeap_Heapify(h);
    EXPECT_EQ(h->heap[1], 12);
    zq_dHeap_SetKey(h, 13, 2.0);  // the same key: still valid
    EXPECT_EQ(h->valid, 1);
    zq_dHeap_Remove(h, h->heap[h->count], 1);  // the last place only shortens the heap
    EXPECT_EQ(h->count, 2);
    EXPECT_EQ(h->valid, 1);
    zq_dHeap_Remove(h, 17, 0);  // not a member: ignored
    EXPECT_EQ(h->count, 2);
    zq_dHeap_Clear(h);
    EXPECT_EQ(h->count, 0);
    EXPECT_EQ(h->valid, 1);  // kept
    EXPECT_EQ(zq_dHeap_Contains(h, 12), 0);
    int idx;
    double key;
    EXPECT_EQ(zq_dHeap_PopTop(h, &idx, &key), -1);
    zq_dHeap_Destroy(&h);
    EXPECT_EQ(h, nullptr);
}

TEST(DHeap, RandomAgainstStdMap) {
    std::mt19937 rng(3);
    zq_dHeap *h = zq_dHeap_Create(nullptr, -100, 99);
    std::map<int, double> ref;
    for (int step = 0; step < 40000; ++step) {
        const int x = static_cast<int>(rng() % 200) - 100;
        const int op = static_cast<int>(rng() % 6);
        if (op <= 2) {
            const double k = static_cast<double>(rng() % 50);
            zq_dHeap_SetKey(h, x, k);
            ref[x] = k;
        } else if (op == 3) {
            zq_dHeap_Remove(h, x, static_cast<int>(rng() % 2));
            ref.erase(x);
        } else if (!ref.empty()) {
            int idx;
            double key;
            ASSERT_EQ(zq_dHeap_PopTop(h, &idx, &key), 0);
            double best = -1;
            for (const auto &e : ref) best = std::max(best, e.second);
            ASSERT_EQ(key, best);
            ASSERT_EQ(ref.at(idx), best);
            ref.erase(idx);
        }
        ASSERT_EQ(h->count, static_cast<int>(ref.size()));
        for (int p = 2; h->valid && p <= h->count; ++p) {
            ASSERT_LE(zq_dHeap_Key(h, h->heap[p]), zq_dHeap_Key(h, h->heap[p / 2]));
        }
    }
    zq_dHeap_Destroy(&h);
}

}  // namespace

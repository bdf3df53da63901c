// The problem object: creation and destruction, derived problems, array
// slots, private heap and scratch memory, clocks, stop state, thread counts,
// defaults and names, sizing for loading and the copy.
#include <gtest/gtest.h>

#include "prob/names_manager.h"

#include <atomic>
#include <cmath>
#include <thread>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <cstring>
#include <string>
#include <vector>

#include "core/ge_manager.h"
#include "core/on_problem_change.h"
#include "core/probmem.h"
#include "core/problem.h"
#include "core/standins.h"
#include "msg/messaging.h"
#include "msg/tkfiles.h"
#include "params/inimgr.h"
#include "port/time.h"
#include "qlvo.h"

namespace {

class Prob : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(QLVOinit(nullptr), 0);
        ASSERT_EQ(QLVOcreateprob(&p), 0);
    }
    void TearDown() override {
        if (p) {
            EXPECT_EQ(QLVOdestroyprob(p), 0);
        }
        EXPECT_EQ(QLVOfree(), 0);
    }
    // Runs f with the problem's messages collected instead of delivered.
    std::string collected(const std::function<void()> &f) {
        p->ms.msg.collectedLength = 0;
        p->ms.msg.collectedText[0] = '\0';
        p->ms.msg.quietLevel = -1;
        f();
        p->ms.msg.quietLevel = 0;
        return p->ms.msg.collectedText;
    }
    QLVOprob p = nullptr;
};

// ---- creation and destruction -------------------------------------------------------

TEST_F(Prob, NewUserProblemState) {
    EXPECT_EQ(p->header.msg.kind, kObjProblem);
    EXPECT_EQ(p->header.registered, 1);
    EXPECT_EQ(p->cb.recordFlag, 1);
    EXPECT_EQ(p->ca.icom.istate, 0);
    EXPECT_EQ(p->ca.issv.cstyle, 1);
    EXPECT_GE(p->ca.icom.nLogicalProcessorsDetected, 1);
    EXPECT_STREQ(p->name.text, "$$$$$$$$");
    EXPECT_EQ(p->fullName.length, 0u);
    EXPECT_TRUE(p->trackerOwned && p->inOptOwned && p->mspParcomdOwned && p->files.owned);
    EXPECT_NE(p->lu, nullptr);
    EXPECT_NE(p->timer, nullptr);
    EXPECT_EQ(p->scaleFactors[64], 1.0);
    EXPECT_EQ(p->scaleFactors[1], std::ldexp(1.0, -63));
    EXPECT_EQ(p->scaleFactors[127], std::ldexp(1.0, 63));
    EXPECT_EQ(std::string(p->charTable, 28), "LLLL****BSBSULULEQEQ????SBSB");
    EXPECT_STREQ(p->fileExt[21], "lp.gz");
}

TEST_F(Prob, BannerIsCollectedNotDelivered) {
    // The banner of a new problem lands in its collected text, not at a listener.
    const std::string text = p->ms.msg.collectedText;
    EXPECT_EQ(text.rfind("BRAE Quelvo-Optimizer 64-bit v01.00.00", 0), 0u) << text;
    EXPECT_NE(text.find("\nCopyright (c) the Quelvo developers"), std::string::npos) << "message 57 on a second line";
}

TEST_F(Prob, CreateDestroyTenThousandTimesAndManyAlive) {
    for (int i = 0; i < 10000; ++i) {
        QLVOprob q = nullptr;
        ASSERT_EQ(QLVOcreateprob(&q), 0);
        ASSERT_EQ(QLVOdestroyprob(q), 0);
    }
    std::vector<QLVOprob> alive(200);
    for (QLVOprob &q : alive) ASSERT_EQ(QLVOcreateprob(&q), 0);
    EXPECT_EQ(zq_ge_objects_count(), 201);
    for (size_t i = 0; i < alive.size(); i += 2) EXPECT_EQ(QLVOdestroyprob(alive[i]), 0);
    EXPECT_EQ(zq_ge_objects_count(), 101);
    // The odd ones are left to the release of the library.
}

TEST_F(Prob, CreationFailuresReleaseEverythingAndReport) {
    struct Case {
        const char *standin;
        int code;
        long msg;
    } cases[] = {{"eventobs", 32, MSG_RESOURCECREATIONFAILURE},
                 {"genericcallbacks", 32, MSG_RESOURCECREATIONFAILURE},
                 {"ParamsManager", 32, 0},
                 {"LuFactor", 4, 0},
                 {"detimer_core", 4, 0}};
    for (const Case &c : cases) {
        const long before = zq_Messaging_RaisedCount(MSG_RESOURCECREATIONFAILURE);
        standins_fail_next_for_test(c.standin);
        QLVOprob q = reinterpret_cast<QLVOprob>(1);
        EXPECT_EQ(newprob_create(&q, kProbUser, nullptr), c.code) << c.standin;
        EXPECT_EQ(q, nullptr);
        EXPECT_EQ(zq_Messaging_RaisedCount(MSG_RESOURCECREATIONFAILURE) - before, c.msg ? 1 : 0) << c.standin;
        EXPECT_EQ(zq_ge_objects_count(), 1) << c.standin;
    }
    {  // the names managers' first allocation fails
        static int calls;
        calls = 0;
        NamesManager_SetAllocator([](size_t n) { return calls++ == 0 ? nullptr : std::malloc(n); }, nullptr, nullptr);
        const long before = zq_Messaging_RaisedCount(MSG_RESOURCECREATIONFAILURE);
        QLVOprob q = nullptr;
        EXPECT_EQ(newprob_create(&q, kProbUser, nullptr), 32);
        NamesManager_SetAllocator(nullptr, nullptr, nullptr);
        EXPECT_EQ(q, nullptr);
        EXPECT_EQ(zq_Messaging_RaisedCount(MSG_RESOURCECREATIONFAILURE) - before, 1);
        EXPECT_EQ(zq_ge_objects_count(), 1);
    }
    OnProbChangeTracker_FailNextForTest();
    QLVOprob q = nullptr;
    EXPECT_EQ(newprob_create(&q, kProbUser, nullptr), 32);
    EXPECT_EQ(q, nullptr);
}

TEST_F(Prob, DerivedProblemsBorrowFromTheirParent) {
    struct Case {
        int type;
        int parentFlag;
        int expectFlag;
    } cases[] = {{kProbWork, 1, 0}, {kProbConcurrent, 0, 0}, {kProbConcurrent, 1, 1}, {kProbParallelMip, 1, 1}};
    p->ca.issv.threads = 8;
    for (const Case &c : cases) {
        p->cb.recordFlag = c.parentFlag;
        QLVOprob d = nullptr;
        ASSERT_EQ(newprob_create(&d, c.type, p), 0);
        EXPECT_EQ(d->cb.recordFlag, c.expectFlag) << c.type;
        EXPECT_EQ(d->header.registered, 0);
        EXPECT_EQ(zq_ge_objects_count(), 1);
        EXPECT_EQ(d->ca.issv.threads, 1);
        EXPECT_EQ(d->tracker, p->tracker);
        EXPECT_FALSE(d->trackerOwned);
        EXPECT_EQ(d->hSection_InOptimizationRoutine, p->hSection_InOptimizationRoutine);
        EXPECT_EQ(d->files.registry, p->files.registry);
        EXPECT_EQ(d->timerCore, p->timerCore);
        EXPECT_EQ(detimer_core_refcount(p->timerCore), 4);  // parent, its timer, the copy, its timer
        if (c.type == kProbWork) {
            EXPECT_EQ(d->header.callLogIdentity[0], 0);
            EXPECT_EQ(d->header.callLogIdentity[1], 254);
        }
        newprob_free(&d, 1);
        EXPECT_EQ(d, nullptr);
        EXPECT_EQ(detimer_core_refcount(p->timerCore), 2);
    }
    p->cb.recordFlag = 1;
    QLVOprob none = nullptr;
    newprob_free(&none, 0);  // a null problem: nothing
}

// ---- array slots -------------------------------------------------------------------------

TEST_F(Prob, SlotAllocFreeAndViews) {
    void *b = reinterpret_cast<void *>(1);
    EXPECT_EQ(probmem_alloc(p, 5, &b, 0, 1), 0);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(probmem_flags(p, 5), kSlotFlagOwned);
    EXPECT_EQ(p->a.dmatval, nullptr);
    EXPECT_EQ(p->a.dmatval_v, nullptr);
    // Matrix views count from MATRIXBASE; other views from 1.
    for (int64_t base : {0, 1, 7}) {
        p->ca.issv.matrixbase = base;
        void *m = nullptr;
        ASSERT_EQ(probmem_alloc(p, 4, &m, 3 * sizeof(int32_t), 1), 0);
        static_cast<int32_t *>(m)[0] = 11;
        EXPECT_EQ(p->a.mrwind_v[base], 11) << base;
        probmem_free(p, 4, &m);
        EXPECT_EQ(p->a.mrwind, nullptr);
        EXPECT_EQ(probmem_flags(p, 4), 0);
    }
    p->ca.issv.matrixbase = 0;
    void *d = nullptr;
    ASSERT_EQ(probmem_alloc(p, 8, &d, 2 * sizeof(double), 1), 0);
    static_cast<double *>(d)[1] = 2.5;
    EXPECT_EQ(p->a.dlb_v[2], 2.5);
    EXPECT_EQ(probmem_size(p, 8), 16u);
    probmem_free(p, 8, &d);
}

TEST_F(Prob, SlotBorrowReallocPushSwap) {
    double lender[3] = {1, 2, 3};
    probmem_attach_borrowed(p, 9, lender);
    EXPECT_EQ(probmem_flags(p, 9), kSlotFlagBorrowed);
    EXPECT_EQ(p->a.dub_v[3], 3.0);
    void *none = nullptr;
    probmem_free(p, 9, &none);  // null pointer variable: the record stays
    EXPECT_EQ(probmem_flags(p, 9), kSlotFlagBorrowed);
    void *b = lender;
    probmem_free(p, 9, &b);  // borrowed: dropped, not freed
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(probmem_flags(p, 9), 0);
    EXPECT_EQ(lender[0], 1.0);

    void *r = nullptr;
    EXPECT_EQ(probmem_realloc(p, 7, &r, 16), 0);
    EXPECT_EQ(probmem_flags(p, 7), kSlotFlagResized);
    EXPECT_EQ(probmem_realloc(p, 7, &r, 0), 0);
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(probmem_flags(p, 7), 0);

    void *s = nullptr;
    ASSERT_EQ(probmem_alloc(p, 6, &s, 3 * sizeof(double), 0), 0);
    for (int i = 0; i < 3; ++i) static_cast<double *>(s)[i] = i + 0.5;
    void *saved = s;
    ASSERT_EQ(probmem_push_and_alloc(p, 6, &s, 3, 2, 8), 0);
    EXPECT_EQ(probmem_size(p, 6), 40u);
    EXPECT_EQ(std::memcmp(s, saved, 24), 0);
    EXPECT_EQ(p->a.dobj, s);
    const void *cur = s;
    zq_SwapMemory(p, 6, nullptr);
    EXPECT_EQ(p->a.dobj, saved);
    zq_SwapMemory(p, 6, nullptr);
    EXPECT_EQ(p->a.dobj, cur);
    EXPECT_EQ(probmem_size(p, 6), 40u);
    // Unload frees both halves.
    newprob_unload(p);
    EXPECT_EQ(p->a.dobj, nullptr);
    EXPECT_EQ(probmem_block(p, 6), nullptr);
}

void *failing_malloc(size_t) { return nullptr; }
void *failing_realloc(void *, size_t) { return nullptr; }
int g_hook_frees = 0;
void counting_free(void *b) {
    ++g_hook_frees;
    std::free(b);
}

TEST_F(Prob, SlotFailuresAndAllocatorHooks) {
    QLVOsetallocators(failing_malloc, nullptr, failing_realloc, counting_free);
    void *b = nullptr;
    EXPECT_EQ(probmem_alloc(p, 5, &b, 8, 0), 5);
    EXPECT_EQ(probmem_alloc(p, 0, &b, 8, 0), -1);
    EXPECT_EQ(b, nullptr);
    QLVOsetallocators(nullptr, nullptr, failing_realloc, counting_free);
    ASSERT_EQ(probmem_alloc(p, 7, &b, 8, 1), 0);
    void *keep = b;
    EXPECT_EQ(probmem_realloc(p, 7, &b, 64), 7);
    EXPECT_EQ(b, keep);
    void *u = nullptr;
    ASSERT_EQ(probmem_alloc(p, 0, &u, 8, 0), 0);
    EXPECT_EQ(probmem_realloc(p, 0, &u, 64), 999);
    // A failed resize is reported to its caller, which stops.
    EXPECT_EQ(probmem_resize(p, 7, &b, 64), 7);
    probmem_free(p, 0, &u);
    probmem_free(p, 7, &b);
    EXPECT_EQ(g_hook_frees, 2);
    QLVOsetallocators(nullptr, nullptr, nullptr, nullptr);
}

TEST_F(Prob, AlignmentHeaderOnOldSystems) {
    const int saved = zq_ge()->osMajor;
    zq_ge()->osMajor = 4;
    std::vector<void *> blocks;
    for (size_t n : {1, 7, 8, 100}) {
        void *b = nullptr;
        ASSERT_EQ(probmem_alloc(p, 0, &b, n, 1), 0);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 8, 0u);
        const unsigned d = static_cast<unsigned char *>(b)[-1];
        EXPECT_TRUE(d >= 1 && d <= 8) << d;
        ASSERT_EQ(probmem_realloc(p, 0, &b, n * 1000), 0);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 8, 0u);
        blocks.push_back(b);
    }
    for (void *&b : blocks) probmem_free(p, 0, &b);
    zq_ge()->osMajor = saved;
}

// ---- private heap, scratch lists, chunk arenas --------------------------------------------

void *calloc_hook(size_t n, size_t s) { return std::calloc(n, s); }

TEST_F(Prob, PrivateHeapAndScratch) {
    EXPECT_EQ(p->search.heap, nullptr);
    void *a = prob_heap_alloc(p, 100);
    void *b = prob_heap_calloc(p, 4, 8);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(prob_heap_block_count(p), 2);
    prob_heap_free(p, a);
    EXPECT_EQ(prob_heap_block_count(p), 1);
    const long before = zq_Messaging_RaisedCount(MSG_TREESEARCH_OUTOFMEMORY);
    prob_heap_alloc(p, 0);
    EXPECT_EQ(zq_Messaging_RaisedCount(MSG_TREESEARCH_OUTOFMEMORY), before);
    // Sizes that wrap around are refused with 656, never a tiny block.
    EXPECT_EQ(prob_heap_alloc(p, SIZE_MAX - 4), nullptr);
    EXPECT_EQ(prob_heap_calloc(p, SIZE_MAX / 4 + 2, 8), nullptr);
    EXPECT_EQ(prob_heap_calloc(p, 3, SIZE_MAX / 2), nullptr);
    EXPECT_EQ(zq_Messaging_RaisedCount(MSG_TREESEARCH_OUTOFMEMORY), before + 3);
    EXPECT_EQ(prob_heap_block_count(p), 2);  // b and the block of 0 bytes
    newprob_unload(p);  // destroys the heap with its blocks
    EXPECT_EQ(p->search.heap, nullptr);
    QLVOsetallocators(nullptr, calloc_hook, nullptr, nullptr);
    void *h = prob_heap_calloc(p, 2, 2);
    EXPECT_NE(h, nullptr);
    EXPECT_EQ(p->search.heap, nullptr);
    std::free(h);
    QLVOsetallocators(nullptr, nullptr, nullptr, nullptr);

    ScratchList *list = nullptr;
    void *z = nullptr;
    EXPECT_EQ(scratch_list_realloc(&list, &z, 0), 0);
    EXPECT_EQ(z, nullptr);
    void *x = scratch_list_alloc(&list, 16);
    ASSERT_EQ(scratch_list_realloc(&list, &x, 1 << 20), 0);
    EXPECT_EQ(scratch_list_count(&list), 1);
    for (int i = 0; i < 40; ++i) scratch_list_alloc(&list, 8);
    EXPECT_EQ(scratch_list_count(&list), 41);
    scratch_list_free_all(&list);
    EXPECT_EQ(list, nullptr);
    scratch_list_free_all(&list);

    ChunkArena arena;
    chunk_arena_init(&arena);
    void *c1, *c2, *c3, *c4, *c5;
    chunk_arena_alloc(&arena, 10, &c1);
    chunk_arena_alloc(&arena, 10, &c2);
    chunk_arena_alloc(&arena, 10, &c3);
    EXPECT_EQ(static_cast<char *>(c2) - static_cast<char *>(c1), 10);
    EXPECT_EQ(static_cast<char *>(c3) - static_cast<char *>(c1), 20);
    EXPECT_EQ(arena.chunks[0].capacity, 240u);
    chunk_arena_alloc(&arena, 300, &c4);
    EXPECT_EQ(arena.count, 2);
    EXPECT_EQ(arena.chunks[1].capacity, 300u);
    chunk_arena_alloc(&arena, 5, &c5);
    EXPECT_EQ(static_cast<char *>(c5) - static_cast<char *>(c1), 30);
    chunk_arena_free(&arena);

    EXPECT_EQ(int_max_of(0), 0);
    EXPECT_EQ(int_max_of(3, -5, -2, -9), -2);
    unsigned char bytes[6] = {1, 2, 3, 4, 5, 6};
    byte_swap_elements(0, bytes, 2, 3);
    EXPECT_EQ(std::memcmp(bytes, "\3\2\1\6\5\4", 6), 0);
    alignas(4) unsigned char fill[7];
    EXPECT_EQ(mem_fill_baadf00d(fill, 7), 3);
    EXPECT_EQ(fill[4], 0x0D);
    EXPECT_EQ(fill[6], 0xAD);
}

// ---- clocks, stop state, threads ------------------------------------------------------------

TEST_F(Prob, ClockReadings) {
    p->ca.icom.ifcpu = 0;
    int now = 0;
    kern_clock_read(0, &now);
    p->ca.icom.istime = now - 299;  // started 2.99 s ago
    int secs = 0;
    zq_timget(p, &secs);
    EXPECT_EQ(secs, 2);
    const int h = kern_elapsed(p, 0);
    EXPECT_TRUE(h >= 299 && h <= 301) << h;
    p->ca.issv.timeunit = 50;
    int scaled = 0;
    kern_elapsed_scaled(p, &scaled);
    EXPECT_TRUE(scaled >= 149 && scaled <= 150) << scaled;
    p->ca.issv.timeunit = 0;
    // Across the 32-bit wrap of the wall reading.
    p->ca.icom.istime = now - 100;
    EXPECT_GE(kern_elapsed(p, 0), 100);
    p->ca.icom.ifcpu = -1;
    kern_clock_start(p);
    EXPECT_EQ(kern_elapsed(p, 0), 0);
    char text[64];
    EXPECT_EQ(kern_datetime_text(text, sizeof text), 0);
    EXPECT_EQ(std::strlen(text), 19u);
    EXPECT_EQ(text[2], '/');
    int minutes = 0;
    kern_minutes_since_1990(nullptr, &minutes);
    EXPECT_GT(minutes, 36 * 365 * 1440);
}

TEST_F(Prob, StopState) {
    EXPECT_EQ(QLVOinterrupt(p, 9), 0);
    int s = 0;
    kern_get_stop_state(p, &s);
    EXPECT_EQ(s, 9);
    p->ca.icom.StopDeterministicly = 1;
    kern_get_stop_state(p, &s);
    EXPECT_EQ(s, 1);
    kern_clear_stop_state(p);
    kern_get_stop_state(p, &s);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(QLVOinterrupt_from_console(nullptr, 9), 32);
}

TEST_F(Prob, ThreadCounts) {
    struct {
        int threads, cores, expect;
    } cases[] = {{0, 4, 1}, {8, 4, 8}, {-1, 1, 1}, {-1, 6, 6}};
    for (auto &c : cases) {
        p->ca.issv.threads = c.threads;
        p->ca.icom.nLogicalProcessorsDetected = c.cores;
        EXPECT_EQ(kern_thread_count(p), c.expect);
    }
    EXPECT_EQ(kern_mip_threads_for(16, 300, 0, 40, 20, nullptr, nullptr), 3);
    EXPECT_EQ(kern_mip_threads_for(16, 300, 0, 120, 20, nullptr, nullptr), 1);
    EXPECT_EQ(kern_mip_threads_for(16, 300, 0, 40, 0, nullptr, nullptr), 16);
    // 300 MB, 16 processors, a base size of 40 MB and a worker size of 20 MB: 3 threads, reported.
    p->ca.issv.threads = -1;
    p->ca.icom.nLogicalProcessorsDetected = 16;
    p->ca.issv.maxmemory = 300;
    p->ca.icom.nrow = 66667;
    p->ca.icom.nseq = 66667;
    p->ca.icom.nrowo = 769231;
    const std::string lines = collected([&] { EXPECT_EQ(kern_limit_mip_threads_by_memory(p, 1), 3); });
    EXPECT_NE(lines.find("Limiting number of MIP search threads to 3 due to memory restrictions."), std::string::npos)
        << lines;
    EXPECT_NE(lines.find("Memory limit is 300 MB and expected worker size is 20 MB."), std::string::npos);
    int v = 1, n = 3;
    EXPECT_EQ(kern_ishift(&v, &n), 8);
    v = 16;
    n = -2;
    EXPECT_EQ(kern_ishift(&v, &n), 4);
    EXPECT_EQ(kern_error_class(p), 0);
}

// ---- defaults, flags, name -----------------------------------------------------------------

TEST_F(Prob, NamesAndFlags) {
    struct {
        const char *given, *name;
    } cases[] = {{"model.lp.mps", "model"}, {"Plant.MPS", "Plant"}, {"mps", "mps"}, {"a.mps.gz", "a"},
                 {"x.txt", "x.txt"}};
    for (auto &c : cases) {
        ASSERT_EQ(QLVOsetprobname(p, c.given), 0);
        char buf[QLVO_PROBNAME_BUFFER];
        ASSERT_EQ(QLVOgetprobname(p, buf), 0);
        EXPECT_STREQ(buf, c.name);
    }
    QLVOsetprobname(p, "Plant.MPS");
    char full[64];
    EXPECT_EQ(QLVOgetprobname_full(p, sizeof full, full), 5);
    EXPECT_STREQ(full, "Plant.MPS");
    char small[4];
    int fitted = 7;
    EXPECT_EQ(QLVOgetprobname_buffer(p, small, 4, &fitted), 1);
    EXPECT_STREQ(small, "Pla");
    EXPECT_EQ(fitted, 0);
    EXPECT_EQ(QLVOsetprobname(p, nullptr), 32);
    EXPECT_EQ(p->ms.err.errorNumber, 86);
    std::string longName(2000, 'n');
    QLVOsetprobname(p, longName.c_str());
    char buf[QLVO_PROBNAME_BUFFER + 8];
    std::memset(buf, 'Z', sizeof buf);
    QLVOgetprobname(p, buf);
    EXPECT_EQ(std::strlen(buf), 1023u);
    EXPECT_EQ(buf[QLVO_PROBNAME_BUFFER], 'Z');

    opt_flags_clear(p);
    opt_flags_set(p, "lg");
    for (int i = 0; i < 26; ++i) EXPECT_EQ(p->flagLetters[i], i == 'l' - 'a' || i == 'g' - 'a') << i;
    opt_flags_clear(p);
    opt_flags_set(p, "LG");
    for (int i = 0; i < 26; ++i) EXPECT_EQ(p->flagLetters[i], 0);
    p->ca.dssv.dbigm = 1e6;
    bigm_ladder_set(p);
    const double ladder[5] = {-2e6, -1e6, 0, 1e6, 2e6};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(p->ca.dcom.dbigmt[i], ladder[i]);
}

// ---- sizing for loading -----------------------------------------------------------------

TEST_F(Prob, DimensionsAndLimits) {
    p->ca.issv.nrxtra = 3;
    ASSERT_EQ(newprob_init_dimensions(p, 0, 0, 0), 0);
    EXPECT_EQ(p->ca.icom.nseq, 3);
    EXPECT_STREQ(p->ca.ccom.sbndnm.text, "BND00001");
    EXPECT_STREQ(p->ca.ccom.smatnm.text, "$$$$$$$$");
    p->ca.issv.nrxtra = 0;
    EXPECT_EQ(newprob_init_dimensions(p, 2147483646, 0, 0), 0);
    std::string text = collected([&] { EXPECT_EQ(newprob_init_dimensions(p, 2147483646, 1, 0), -1); });
    EXPECT_NE(text.find("Number of rows+columns (2147483647) exceeds the limit (2147483646) for Optimizer"),
              std::string::npos)
        << text;
    EXPECT_EQ(newprob_set_quadratic_objective(p, 1073741823, 0, nullptr, nullptr, nullptr), 0);
    text = collected([&] { EXPECT_EQ(newprob_set_quadratic_objective(p, 1073741824, 0, nullptr, nullptr, nullptr), -3); });
    EXPECT_NE(text.find("Number of quadratic elements (2147483648) exceeds the limit (2147483646) for Optimizer"),
              std::string::npos)
        << text;
    text = collected([&] { EXPECT_EQ(newprob_init_dimensions(p, -1, 0, 0), -1); });
    EXPECT_NE(text.find("Empty matrix. Please increase EXTRAROWS"), std::string::npos);
    QLVOsetprobname(p, "C:\\dir\\model");
    ASSERT_EQ(newprob_init_dimensions(p, 1, 1, 0), 0);
    EXPECT_STREQ(p->ca.ccom.smatnm.text, "\\model");
    text = collected([&] { prob_announce_read(p); });
    EXPECT_NE(text.find("Reading Problem \\model"), std::string::npos) << text;
}

TEST_F(Prob, ArraysAndEntityBounds) {
    ASSERT_EQ(newprob_init_dimensions(p, 1, 3, 2), 0);
    ASSERT_EQ(newprob_alloc_rowcol_arrays(p, 0, 1), 0);
    const int k = p->ca.icom.kscol;
    EXPECT_EQ(k, 2);
    for (int i = 1; i <= p->ca.icom.nseq; ++i) EXPECT_EQ(p->a.mstatus_v[i], 0x40000000);
    for (int j = 0; j < 3; ++j) {
        p->a.dlb_v[k + j] = -3;
        p->a.dub_v[k + j] = 5;
    }
    const char types[3] = {3, 1, 2};
    const int cols[3] = {1, 2, 3};  // internal columns count from 1
    const double limits[3] = {0, 4, 0};
    ASSERT_EQ(newprob_alloc_globals(p, 3, 0, k, types, cols, limits, nullptr, nullptr, nullptr, 0), 0);
    EXPECT_EQ(p->a.dlb_v[k], 0.0);
    EXPECT_EQ(p->a.dub_v[k], 1.0);
    EXPECT_EQ(p->a.dlb_v[k + 1], -3.0);
    EXPECT_EQ(p->a.mstatus_v[k] & 0x21680, 0x21680);
    EXPECT_EQ(p->a.mstatus_v[k + 1] & 0x41080, 0x41080);
    EXPECT_EQ(p->a.mstatus_v[k + 2] & 0x40080, 0x40080);
    for (int e = 1; e <= 3; ++e) {
        EXPECT_EQ(p->a.mdirective_v[e], 0x1F40000);
        EXPECT_EQ(p->a.pcostup_v[e], static_cast<float>(p->ca.dssv.pseudocost));
    }
    EXPECT_EQ(newprob_round_up8(0), 0);
    EXPECT_EQ(newprob_round_up8(9), 16);
}

TEST_F(Prob, BulkLoaderChecksInputBeforeUnloading) {
    const double rl[1] = {0}, ru[1] = {4}, lb[2] = {0, 0}, ub[2] = {1e20, 3}, obj[2] = {1, 2}, val[2] = {1, 1};
    const int64_t start[3] = {1, 2, 3};  // from MATRIXBASE (1)
    const int32_t ind[2] = {0, 0};
    NewprobMatrix m{1, 2, 0, rl, ru, obj, start, ind, val, lb, ub, 0};
    ASSERT_EQ(newprob_alloc_matrix(p, &m), 0);
    const int k = p->ca.icom.kscol;
    EXPECT_EQ(p->a.qrtype_v[1], 4);
    EXPECT_EQ(p->a.mstatus_v[1], 0x40000000 | 0x602);
    EXPECT_EQ(p->a.dub_v[k + 1], 3.0);
    EXPECT_EQ(p->a.mnel_v[k], 1);
    // Bad input: the loaded problem stays as it was and a message says why.
    const double badLower[1] = {5};
    NewprobMatrix bad = m;
    bad.rowLower = badLower;
    const long before = zq_Messaging_RaisedCount(MSG_GE_GENERICERRORMSG);
    EXPECT_EQ(newprob_alloc_matrix(p, &bad), -1);
    EXPECT_EQ(zq_Messaging_RaisedCount(MSG_GE_GENERICERRORMSG), before + 1);
    EXPECT_EQ(p->a.dub_v[k + 1], 3.0);
    EXPECT_EQ(p->ca.icom.nrow, 1);
}

TEST_F(Prob, ColsWriteIsRefusedWith209) {
    ASSERT_EQ(newprob_init_dimensions(p, 2, 5, 0), 0);
    const long before = zq_Messaging_RaisedCount(MSG_GENERIC_CA_WARNING);
    const int32_t v = 99;
    EXPECT_EQ(zq_CaManager_ProbAccess(&p->ca, kParam_COLS, 1, 0, 0, nullptr, nullptr, &v, 4, 0), 0);
    EXPECT_EQ(zq_Messaging_RaisedCount(MSG_GENERIC_CA_WARNING), before + 1);
    int cols = 0;
    QLVOgetintattrib_internal(&p->ca, 1018, &cols);
    EXPECT_EQ(cols, 5);
}

// ---- copy and unique names -------------------------------------------------------------------

TEST_F(Prob, CopyAndUniqueNames) {
    QLVOprob d = nullptr;
    ASSERT_EQ(QLVOcreateprob(&d), 0);
    const long before = zq_Messaging_RaisedCount(MSG_NOPROBLEMINPUT);
    EXPECT_EQ(QLVOcopyprob(d, p, "copy"), 32);
    EXPECT_EQ(zq_Messaging_RaisedCount(MSG_NOPROBLEMINPUT), before + 1);
    ASSERT_EQ(newprob_init_dimensions(p, 1, 2, 0), 0);
    ASSERT_EQ(newprob_alloc_rowcol_arrays(p, 0, 0), 0);
    p->a.dub_v[p->ca.icom.kscol] = 42;
    p->ca.icom.istate = 1;
    ASSERT_EQ(QLVOcopyprob(d, p, "copy.mps"), 0);
    EXPECT_STREQ(d->name.text, "copy");
    EXPECT_EQ(d->a.dub_v[d->ca.icom.kscol], 42.0);
    EXPECT_NE(d->a.dub, p->a.dub);
    EXPECT_EQ(newprob_copy(d, p, "shared", 0x18), 0);
    EXPECT_EQ(d->a.dub, p->a.dub);
    EXPECT_EQ(probmem_flags(d, 9), kSlotFlagBorrowed);
    EXPECT_EQ(d->rowNames, p->rowNames);
    // Back to own managers: the names are copied with the source's format.
    EXPECT_EQ(newprob_copy(d, p, "own", 0), 0);
    EXPECT_NE(d->setNames, p->setNames);
    EXPECT_STREQ(NamesManager_Format(d->setNames), "S%02d");
    EXPECT_STREQ(NamesManager_Format(p->setNames), "S%02d");
    EXPECT_EQ(QLVOdestroyprob(d), 0);

    char buf[kProbNameMax + 1];
    QLVOsetprobname(p, "base");
    p->parcom->uniqueNameCounter = 0;
    newprob_make_unique_name(p, buf);
    EXPECT_STREQ(buf, "base-AAAA");
    p->parcom->uniqueNameCounter = 456975;
    newprob_make_unique_name(p, buf);
    EXPECT_STREQ(buf, "base-ZZZZ");
    newprob_make_unique_name(p, buf);
    EXPECT_STREQ(buf, "base-AAAAa");
    QLVOsetprobname(p, std::string(1020, 'b').c_str());
    newprob_make_unique_name(p, buf);
    EXPECT_EQ(std::strlen(buf), 1021u);
    EXPECT_EQ(buf[1020], '+');
    QLVOsetprobname(p, std::string(1024, 'b').c_str());
    newprob_make_unique_name(p, buf);
    EXPECT_EQ(std::strlen(buf), 1024u);
    EXPECT_EQ(buf[1023], '+');
}

TEST_F(Prob, ParameterAccessHooks) {
    // LPTHREADS and CONCURRENTTHREADS stay equal.
    EXPECT_EQ(QLVOsetintcontrol_internal(&p->ca, QLVO_CONCURRENTTHREADS, 5), 0);
    int v = 0;
    EXPECT_EQ(QLVOgetintcontrol_internal(&p->ca, QLVO_LPTHREADS, &v), 0);
    EXPECT_EQ(v, 5);
    EXPECT_EQ(QLVOsetintcontrol_internal(&p->ca, QLVO_LPTHREADS, 3), 0);
    EXPECT_EQ(QLVOgetintcontrol_internal(&p->ca, QLVO_CONCURRENTTHREADS, &v), 0);
    EXPECT_EQ(v, 3);
    // NAMELENGTH without names and MPSNAMELENGTH 0 is 1.
    p->ca.issv.mpsnamelength = 0;
    EXPECT_EQ(QLVOgetintattrib_internal(&p->ca, QLVO_NAMELENGTH, &v), 0);
    EXPECT_EQ(v, 1);
    // PROBNAME reads the problem name.
    QLVOsetprobname(p, "Plant.MPS");
    char buf[64] = "";
    EXPECT_EQ(QLVOgetstrcontrol_internal(&p->ca, QLVO_PROBNAME, buf), 0);
    EXPECT_STREQ(buf, "Plant");
    EXPECT_EQ(QLVOgetstrcontrol_internal(&p->ca, QLVO_MATRIXFILENAME, buf), 0);
    EXPECT_STREQ(buf, "Plant.MPS");
    // MIPTOL below FEASTOL warns with 502 and is stored all the same.
    const long before = zq_Messaging_RaisedCount(MSG_TOLERANCEINCONSISTENT_FEASMIPTOL);
    EXPECT_EQ(QLVOsetdblcontrol_internal(&p->ca, QLVO_MIPTOL, p->ca.dssv.feastol / 10), 0);
    EXPECT_EQ(zq_Messaging_RaisedCount(MSG_TOLERANCEINCONSISTENT_FEASMIPTOL), before + 1);
    EXPECT_EQ(p->ca.dssv.miptol, p->ca.dssv.feastol / 10);
    EXPECT_EQ(QLVOsetdblcontrol_internal(&p->ca, QLVO_FEASTOL, 1e-3), 0);
    EXPECT_EQ(zq_Messaging_RaisedCount(MSG_TOLERANCEINCONSISTENT_FEASMIPTOL), before + 1);
    // ORIGINALMIPENTS follows NGLENT while not presolved.
    p->ca.icom.nglent = 7;
    EXPECT_EQ(QLVOgetintattrib_internal(&p->ca, QLVO_ORIGINALMIPENTS, &v), 0);
    EXPECT_EQ(v, 7);
    p->ms.err.errorNumber = 91;
    EXPECT_EQ(QLVOgetintattrib_internal(&p->ca, QLVO_ERRORCODE, &v), 0);
    EXPECT_EQ(v, 91);
}

TEST_F(Prob, TrackedFilesCloseWithTheirProblem) {
    QLVOprob q = nullptr;
    ASSERT_EQ(QLVOcreateprob(&q), 0);
    const std::string name = testing::TempDir() + "core_tracked.txt";
    TrackedFileHandle *h = nullptr;
    ASSERT_EQ(tk_file_open(q->files.registry, &h, name.c_str(), "w"), 0);
    int err = 0;
    tk_file_write_line(h, "x", 1, &err);
    EXPECT_EQ(q->files.registry->open, 1);
    // Destroying the problem closes the handle (LeakSanitizer checks the rest).
    EXPECT_EQ(QLVOdestroyprob(q), 0);
    std::remove(name.c_str());
}

TEST_F(Prob, CutoffAndStatusHooks) {
    p->ca.dcom.objsense = 1;  // minimising
    EXPECT_EQ(QLVOsetdblcontrol_internal(&p->ca, QLVO_MIPABSCUTOFF, 100.0), 0);
    EXPECT_EQ(p->search.currentCutoff, 100.0);
    double v = 0;
    EXPECT_EQ(QLVOgetdblattrib_internal(&p->ca, QLVO_CURRMIPCUTOFF, &v), 0);
    EXPECT_EQ(v, 100.0);
    // During a search a worse value changes MIPABSCUTOFF but not the current cutoff.
    p->ca.icom.probstatus = 0x10 | 0x20;
    EXPECT_EQ(QLVOsetdblcontrol_internal(&p->ca, QLVO_MIPABSCUTOFF, 150.0), 0);
    EXPECT_EQ(p->ca.dssv.cutoff, 150.0);
    EXPECT_EQ(p->search.currentCutoff, 100.0);
    EXPECT_EQ(newinit_set_cutoff(p, 90.0, 1), 90.0);
    EXPECT_EQ(p->search.currentCutoff, 90.0);
    int st = -1;
    EXPECT_EQ(QLVOgetintattrib_internal(&p->ca, QLVO_KSTCWR_, &st), 0);
    EXPECT_EQ(st, 1);
    EXPECT_EQ(QLVOgetintattrib_internal(&p->ca, QLVO_KSTPRE_, &st), 0);
    EXPECT_EQ(st, 0);
    p->ca.icom.probstatus = 0;
}

TEST_F(Prob, ThreadsCreateAndDestroyTogether) {
    constexpr int kThreads = 6, kRounds = 150;
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                QLVOprob q = nullptr;
                if (QLVOcreateprob(&q) != 0) {
                    ++failures;
                    continue;
                }
                QLVOsetprobname(q, "threaded.mps");
                if (QLVOdestroyprob(q) != 0) ++failures;
            }
        });
    for (std::thread &t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(zq_ge_objects_count(), 1);
}

TEST_F(Prob, WorkFilePartSelection) {
    WorkFileChannel &c = p->io.wf.ch[3];
    c.state = 3;
    c.recordLength = 8;
    c.recordsPerPart = 10;
    c.openFlags = O_RDWR | O_CREAT;
    const std::string base = testing::TempDir() + "core_wf";
    std::snprintf(c.fileName, sizeof c.fileName, "%s", base.c_str());
    int index = 0;
    EXPECT_EQ(kern_wf_select_part(p, 3, 1, &index), 0);
    EXPECT_EQ(c.currentPart, 0);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(kern_wf_select_part(p, 3, 25, &index), 0);
    EXPECT_EQ(c.currentPart, 2);
    EXPECT_EQ(index, 5);
    EXPECT_EQ(c.lastOfPart, 29);
    EXPECT_EQ(kern_wf_select_part(p, 3, 10 * 50 + 1, &index), 1);  // part 50: out of reach
    int64_t pos = 0;
    int failed = 1;
    kern_wf_size(p, 3, &pos, &failed);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(pos, 0);
    for (int part : {0, 2}) {
        close(c.partFd[part]);
        std::remove((base + "." + std::to_string(part)).c_str());
    }
    c = WorkFileChannel{};
}

TEST_F(Prob, CopyOfPresolvedProblemTakesTheOriginalArrays) {
    ASSERT_EQ(newprob_init_dimensions(p, 1, 2, 0), 0);
    ASSERT_EQ(newprob_alloc_rowcol_arrays(p, 0, 0), 0);
    const int k = p->ca.icom.kscol;
    p->a.dlb_v[k] = -7;
    void *b = p->a.dlb;
    ASSERT_EQ(probmem_push_and_alloc(p, 8, &b, p->ca.icom.nseq, 0, sizeof(double)), 0);
    p->a.dlb_v[k] = 3;  // the presolved value
    p->ca.icom.probstatus = 0x2;
    p->ca.icom.istate = 1;
    QLVOprob d = nullptr;
    ASSERT_EQ(QLVOcreateprob(&d), 0);
    for (int share : {0, 1}) {
        ASSERT_EQ(newprob_copy(d, p, "c", share), 0);
        EXPECT_EQ(d->a.dlb_v[k], 3.0);
        EXPECT_EQ(static_cast<double *>(d->slots.saved[8].block)[k - 1], -7.0);
        EXPECT_EQ(d->slots.saved[8].flags, share ? kSlotFlagBorrowed : kSlotFlagOwned);
    }
    EXPECT_EQ(QLVOdestroyprob(d), 0);
    p->ca.icom.probstatus = 0;
}

TEST_F(Prob, UnloadEmptiesTheDataAndKeepsTheObject) {
    EXPECT_EQ(QLVOunloadprob(p), 0);  // an empty problem
    ASSERT_EQ(newprob_init_dimensions(p, 3, 4, 5), 0);
    ASSERT_EQ(newprob_alloc_rowcol_arrays(p, 0, 1), 0);
    p->ca.icom.istate = 1;
    p->ca.icom.probstatus = 0x20;
    p->ca.icom.nNLP_CC = 4;
    QLVOsetprobname(p, "kept");
    EXPECT_EQ(QLVOunloadprob(p), 0);
    EXPECT_EQ(p->ca.icom.istate, 0);
    EXPECT_EQ(p->ca.icom.probstatus, 0);
    EXPECT_EQ(p->ca.icom.nNLP_CC, 0);
    for (int slot = 1; slot <= kProbSlotCount; ++slot) {
        EXPECT_EQ(p->slots.current[slot].block, nullptr) << slot;
        EXPECT_EQ(p->slots.saved[slot].block, nullptr) << slot;
    }
    EXPECT_EQ(p->a.mstatus_v, nullptr);
    EXPECT_STREQ(p->name.text, "kept");
    EXPECT_NE(p->tracker, nullptr);
}

void *fail_after_first(size_t n) {
    static int calls = 0;
    return ++calls % 2 == 0 ? nullptr : std::malloc(n);
}

TEST_F(Prob, FailedCopyReportsWhatFailed) {
    ASSERT_EQ(newprob_init_dimensions(p, 1, 2, 0), 0);
    ASSERT_EQ(newprob_alloc_rowcol_arrays(p, 0, 0), 0);
    p->ca.icom.istate = 1;
    QLVOprob d = nullptr;
    ASSERT_EQ(QLVOcreateprob(&d), 0);
    const long before = zq_Messaging_RaisedCount(MSG_INSUFFICIENTMEMORY);
    const std::string text = collected([&] {
        QLVOsetallocators(fail_after_first, nullptr, nullptr, nullptr);
        EXPECT_EQ(newprob_copy(d, p, "c", 0), 32);
        QLVOsetallocators(nullptr, nullptr, nullptr, nullptr);
    });
    EXPECT_EQ(zq_Messaging_RaisedCount(MSG_INSUFFICIENTMEMORY), before + 1);
    // The slot number of the failed allocation, not a bare 0.
    EXPECT_EQ(text.find("Out of memory (0)"), std::string::npos) << text;
    EXPECT_EQ(d->ca.icom.istate, 0);
    EXPECT_EQ(QLVOdestroyprob(d), 0);
}

}  // namespace

// A problem's module parameter tables are the parameter manager's: registered
// on a fresh problem, reset through the problem's hook, freed with it.
TEST(ProblemParams, TablesRegisterResetAndGoWithTheProblem) {
    ASSERT_EQ(QLVOinit(nullptr), 0);
    QLVOprob p = nullptr;
    ASSERT_EQ(QLVOcreateprob(&p), 0);
    ASSERT_EQ(ParamsManager_RegisterAll(&p->ca), 0);
    ParamTypedValue before{}, v{}, after{};
    ASSERT_EQ(ParamsManager_GetParam(&p->ca, "cuts.select", "OrthoMixing", &before), 0);
    v.type = 1;
    v.value.i = before.value.i + 3;
    ASSERT_EQ(ParamsManager_SetParam(&p->ca, "cuts.select", "OrthoMixing", v), 0);
    EXPECT_EQ(ParamsManager_ResetDefaults(p), 0);
    ASSERT_EQ(ParamsManager_GetParam(&p->ca, "cuts.select", "OrthoMixing", &after), 0);
    EXPECT_EQ(after.value.i, before.value.i);
    EXPECT_EQ(QLVOdestroyprob(p), 0);
    EXPECT_EQ(QLVOfree(), 0);
}

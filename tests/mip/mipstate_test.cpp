// MIP search state: packed bases, the tuned controls and their structure
// rules, gap targets, the shared lock set and thread table, integer-solution
// statistics, and the end of a search on a problem that never searched.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/problem.h"
#include "mip/ginit.h"
#include "mip/global.h"
#include "mip/intsolstats.h"
#include "mip/nodebasis.h"
#include "mip/parmip.h"
#include "qlvo.h"
#include "simplex/library_problem_fixture.h"

namespace {

class MipState : public LibraryProblem {
  protected:
    // min x1 + x2 + x3, x1 + x2 >= 1, x2 + x3 >= 1; x integer in [0, 3].
    void load_small() {
        const char rt[] = {'G', 'G'};
        const double rhs[] = {1, 1}, obj[] = {1, 1, 1}, lb[] = {0, 0, 0}, ub[] = {3, 3, 3};
        const int start[] = {0, 1, 3, 4}, rind[] = {0, 0, 1, 1};
        const double val[] = {1, 1, 1, 1};
        const char gt[] = {'I', 'I', 'I'};
        const int gc[] = {0, 1, 2};
        ASSERT_EQ(QLVOloadglobal(p, "small", 3, 2, rt, rhs, nullptr, obj, start, nullptr, rind, val, lb, ub, 3, 0, gt,
                                 gc, nullptr, nullptr, nullptr, nullptr, nullptr),
                  0);
    }
};

// ---- packed bases ---------------------------------------------------------------------------

TEST(PackedBasis, WordsAndLayout) {
    struct Case {
        int R, C, wide, words;
    } cases[] = {
        {3, 5, 0, 4},    // 16 code bits + 39 -> one stream word, plus 3
        {3, 5, 1, 5},    // 32 code bits + 39 -> two words
        {0, 0, 0, 4},    // the width word alone
        {12, 0, 0, 4},   // 24 bits: the width byte and 12 codes fill word 0
        {13, 0, 0, 5},   // one code more opens word 1
        {100, 200, 1, 41},
    };
    for (const Case &c : cases) EXPECT_EQ(glob_PackedBasisWords(c.R, c.C, c.wide), c.words) << c.R << " " << c.C;
}

TEST(PackedBasis, CodesAndRoundTrip) {
    // Rows and columns indexed from 1; entry 0 unused.
    const int32_t rows[] = {0, 0x2, 0x2 | 0x4, 0x100 | 0x200};   // basic, basic at upper (packs as basic), at value
    const int32_t cols[] = {0, 0x0, 0x4, 0x100, 0x2 | 0x8, 0x4 | 0x8 | 0x400};
    struct Case {
        int wide;
        uint32_t word0;  // expected first word
    };
    // Narrow: width 2 in bits 0-7, codes from bit 8: rows 1,1,3 then cols 0,2,3,1,2.
    const uint32_t narrow = 2u | (1u << 8) | (1u << 10) | (3u << 12) | (0u << 14) | (2u << 16) | (3u << 18) |
                            (1u << 20) | (2u << 22);
    // Wide: width 4, codes of 4 bits: rows 1,1,3 cols 0,2,3 in word 0; cols 5(1+4), 6(2+4) in word 1.
    const uint32_t wide0 = 4u | (1u << 8) | (1u << 12) | (3u << 16) | (0u << 20) | (2u << 24) | (3u << 28);
    for (const Case &c : {Case{0, narrow}, Case{1, wide0}}) {
        std::vector<uint32_t> packed(static_cast<size_t>(glob_PackedBasisWords(3, 5, c.wide)), 0xFFFFFFFFu);
        glob_PackBasis(3, 5, packed.data(), rows, cols, c.wide);
        EXPECT_EQ(packed[0], c.word0) << c.wide;
        if (c.wide) {
            EXPECT_EQ(packed[1], 5u | (6u << 4));
        }
        // Unpacking keeps the bits outside 0x10E (here 0x200, 0x400 and 0x1000).
        int32_t r2[4] = {0, 0x1000 | 0x8, 0x200, 0x400 | 0x4};
        int32_t c2[6] = {0, 0x104, 0x2, 0x200, 0, 0x400};
        glob_UnpackBasis(3, 5, packed.data(), r2, c2);
        EXPECT_EQ(r2[1], 0x1000 | 0x2);
        EXPECT_EQ(r2[2], 0x200 | 0x2);
        EXPECT_EQ(r2[3], 0x400 | 0x100);
        EXPECT_EQ(c2[1], 0);
        EXPECT_EQ(c2[2], 0x4);
        EXPECT_EQ(c2[3], 0x200 | 0x100);
        EXPECT_EQ(c2[4], c.wide ? (0x2 | 0x8) : 0x2);
        EXPECT_EQ(c2[5], 0x400 | 0x4 | (c.wide ? 0x8 : 0));
    }
}

// ---- tuned controls -------------------------------------------------------------------------

TEST_F(MipState, StructureRulesTuneOnlyAutomaticControls) {
    load_small();
    struct Case {
        int byte, bit;
        const char *userControl;  // set by the user first (nullptr none)
        double userValue;
        int32_t covercuts, gomcuts, cutstrategy;  // expected effective values during the search
        double cutfactor;
    } cases[] = {
        {0, 0x8, nullptr, 0, 50, -1, -1, 2.0},
        {0, 0x8, "COVERCUTS", 5, 5, -1, -1, 2.0},
        {0, 0x10, "CUTFACTOR", 1.5, -1, 20, 3, 1.5},
        {1, 0x4, nullptr, 0, -1, -1, 0, -1.0},
        {1, 0x10, nullptr, 0, 200, 50, 3, -1.0},
        {2, 0x8, nullptr, 0, 0, 0, -1, -1.0},
        {2, 0x4, nullptr, 0, -1, -1, -1, -2.0},
        {0, 0, nullptr, 0, -1, -1, -1, -1.0},  // no flag: no change
    };
    for (const Case &c : cases) {
        ASSERT_EQ(QLVOsetdefaults(p), 0);
        if (c.userControl) {
            int id = 0, type = 0;
            ASSERT_EQ(QLVOgetcontrolinfo(p, c.userControl, &id, &type), 0);
            if (type == QLVO_TYPE_DOUBLE)
                ASSERT_EQ(QLVOsetdblcontrol(p, id, c.userValue), 0);
            else
                ASSERT_EQ(QLVOsetintcontrol(p, id, static_cast<int>(c.userValue)), 0);
        }
        std::memset(p->search.structFlags, 0, 3);
        p->search.structFlags[c.byte] = static_cast<uint8_t>(c.bit);
        ginit_CopyTunableControls(p);
        p->search.phase = kSearchInitialised;
        ginit_ApplyStructureRules(p);
        EXPECT_EQ(ginit_eff_covercuts(p), c.covercuts) << c.byte << ":" << c.bit;
        EXPECT_EQ(ginit_eff_gomcuts(p), c.gomcuts) << c.byte << ":" << c.bit;
        EXPECT_EQ(ginit_eff_cutstrategy(p), c.cutstrategy) << c.byte << ":" << c.bit;
        EXPECT_EQ(ginit_eff_cutfactor(p), c.cutfactor) << c.byte << ":" << c.bit;
        // The user's control keeps its value through the interface.
        int cc = 0;
        ASSERT_EQ(QLVOgetintcontrol(p, QLVO_COVERCUTS, &cc), 0);
        EXPECT_EQ(cc, c.userControl && !std::strcmp(c.userControl, "COVERCUTS") ? 5 : -1);
        // Outside a search the record is ignored.
        p->search.phase = kSearchNone;
        EXPECT_EQ(ginit_eff_covercuts(p), cc);
    }
}

TEST_F(MipState, SettersGuardAndRefuse) {
    load_small();
    ginit_CopyTunableControls(p);
    ginit_SetTunedControl(p, 8007, 5);  // LPITERLIMIT: not tunable, nothing changes
    ginit_SetTunedControl(p, 8142, 7);  // CUTSELECT: unconditional
    EXPECT_EQ(p->search.tuned.cutselect, 7);
    ASSERT_EQ(QLVOsetintcontrol(p, QLVO_GOMCUTS, 4), 0);
    ginit_CopyTunableControls(p);
    ginit_SetTunedControl(p, 8135, 9);  // GOMCUTS set by the user: guarded
    EXPECT_EQ(p->search.tuned.gomcuts, 4);
    ginit_SetTunedControlDbl(p, 8135, 9.7);  // the double setter writes without a guard
    EXPECT_EQ(p->search.tuned.gomcuts, 9);
}

// ---- gap targets ------------------------------------------------------------------------------

TEST(GapTargets, FireOnceAndSwitchOff) {
    struct Case {
        double sense, B, O;
        int sols;
        GapTargets in;
        int met;
        GapTargets out;
    } cases[] = {
        // relative gap 0.05 <= 0.1 fires; the target becomes -1
        {1, 95, 100, 1, {0.1, -1, -1e20, 1e20}, 1, {-1, -1, -1e20, 1e20}},
        // objective 0, bound nonzero: relative gap 1e20, no notification
        {1, 5, 0, 1, {0.1, -1, -1e20, 1e20}, 0, {0.1, -1, -1e20, 1e20}},
        // both 0: relative gap 0 fires
        {1, 0, 0, 1, {0.1, -1, -1e20, 1e20}, 1, {-1, -1, -1e20, 1e20}},
        // bound target reached in a maximisation
        {-1, 50, 0, 0, {0.1, -1, 1e20, 60}, 1, {0.1, -1, 1e20, -1e20}},
        // absolute gap target and objective target
        {1, 90, 100, 2, {0, 10, 100, 1e20}, 1, {0, -1, -1e20, 1e20}},
    };
    for (const Case &c : cases) {
        GapTargets t = c.in;
        EXPECT_EQ(glob_GapTargetsMet(&t, c.sense, c.B, c.O, c.sols), c.met);
        EXPECT_EQ(t.rel, c.out.rel);
        EXPECT_EQ(t.abs, c.out.abs);
        EXPECT_EQ(t.obj, c.out.obj);
        EXPECT_EQ(t.bound, c.out.bound);
    }
}

// ---- shared block ---------------------------------------------------------------------------

TEST_F(MipState, LockSetLivesWhileUsersRemain) {
    MipParCom *pc = p->parcom;
    EXPECT_EQ(pc->hSection, nullptr);
    ASSERT_EQ(parmip_AcquireParcom(p), 0);
    ASSERT_EQ(parmip_AcquireParcom(p), 0);
#define QLVO_LOCK_EXISTS(name, counted) EXPECT_NE(pc->name, nullptr) << #name;
    QLVO_PARCOM_LOCKS(QLVO_LOCK_EXISTS)
    parmip_ReleaseParcom(p);
    QLVO_PARCOM_LOCKS(QLVO_LOCK_EXISTS)
#undef QLVO_LOCK_EXISTS
    parmip_ReleaseParcom(p);
#define QLVO_LOCK_GONE(name, counted) EXPECT_EQ(pc->name, nullptr) << #name;
    QLVO_PARCOM_LOCKS(QLVO_LOCK_GONE)
#undef QLVO_LOCK_GONE
    EXPECT_EQ(pc->users, 0);
    parmip_ReleaseParcom(p);  // no users: nothing
    EXPECT_EQ(pc->users, 0);
}

TEST_F(MipState, ThreadTableGrowsByDoubling) {
    load_small();
    MipParCom *pc = p->parcom;
    p->ca.icom.threadID = 20;
    ASSERT_EQ(parmip_RegisterThreadProb(p), 0);
    EXPECT_EQ(pc->nThreadProbsCap, 32);
    EXPECT_EQ(pc->pThreadProbs[20].pProb, p);
    EXPECT_EQ(pc->pThreadProbs[20].dBound, -1e40);
    for (int i = 0; i < 32; ++i)
        if (i != 20) {
            EXPECT_EQ(pc->pThreadProbs[i].pProb, nullptr);
        }
    p->ca.icom.threadID = 0;
}

// ---- integer-solution statistics ------------------------------------------------------------

TEST_F(MipState, IntSolStatsCountsAndSharing) {
    load_small();
    // Bounds [0, 3] for all; column 3 fixed at 2 to see the lower-bound rule.
    p->a.dlb_v[p->ca.icom.kscol + 2] = 2;
    p->a.dub_v[p->ca.icom.kscol + 2] = 2;
    ASSERT_EQ(intsolstats_Create(p), 0);
    IntSolStats *s = p->search.pIntSolStats;
    const double x[] = {0, 0.0000005, 2.9999995, 2};
    intsolstats_AddSolution(p, s, x, 1e-6);
    const double y[] = {0, 1.5, 3, 2};
    intsolstats_AddSolution(p, s, y, 1e-6);
    EXPECT_EQ(s->nSolutions, 2);
    EXPECT_EQ(s->pAtLower[1], 1);
    EXPECT_EQ(s->pBetween[1], 1);
    EXPECT_EQ(s->pAtUpper[2], 2);
    EXPECT_EQ(s->pAtLower[3], 2);  // fixed: counted at the lower bound only
    EXPECT_EQ(s->pAtUpper[3], 0);
    EXPECT_DOUBLE_EQ(s->pSum[2], 5.9999995);
    // A copy shares it; the master's release keeps it for the copy.
    QLVOprob q = nullptr;
    ASSERT_EQ(QLVOcreateprob(&q), 0);
    ASSERT_EQ(intsolstats_Share(p, q), 0);
    EXPECT_EQ(q->search.pIntSolStats, s);
    EXPECT_EQ(s->bShared, 1);
    intsolstats_Release(q);
    EXPECT_EQ(p->search.pIntSolStats, s);
    EXPECT_EQ(s->nExtraRefs, 0);
    EXPECT_EQ(QLVOdestroyprob(q), 0);
    // Sharing with a master without an object leaves the copy with none.
    intsolstats_Release(p);
    ASSERT_EQ(QLVOcreateprob(&q), 0);
    ASSERT_EQ(intsolstats_Share(p, q), 0);
    EXPECT_EQ(q->search.pIntSolStats, nullptr);
    EXPECT_EQ(QLVOdestroyprob(q), 0);
}

// ---- best bound and search end ----------------------------------------------------------------

TEST_F(MipState, BestBoundRisesOnlyAtTheRootInTheObjectiveSense) {
    load_small();
    MipParCom *pc = p->parcom;
    struct Case {
        double sense, start, value;
        int topnode;
        double expect;
    } cases[] = {
        {1, 5, 7, 1, 7}, {1, 5, 3, 1, 5}, {-1, 5, 3, 1, 3}, {-1, 5, 7, 1, 5}, {1, 5, 7, 0, 5},
    };
    for (const Case &c : cases) {
        p->ca.dcom.objsense = c.sense;
        pc->dBestBound = p->ca.dcom.bestbound = c.start;
        p->ca.icom.topnode = c.topnode;
        EXPECT_EQ(glob_UpdateBestBound(p, c.value), 0);
        EXPECT_EQ(pc->dBestBound, c.expect);
        EXPECT_EQ(p->ca.dcom.bestbound, c.expect);
    }
    p->ca.dcom.objsense = 1;
    p->ca.icom.topnode = 1;
}

TEST_F(MipState, InitGlobalWithoutSearchChangesNothing) {
    load_small();
    const auto icom = p->ca.icom;
    const auto dcom = p->ca.dcom;
    EXPECT_EQ(QLVOinitglobal(p), 0);
    EXPECT_EQ(std::memcmp(&icom, &p->ca.icom, sizeof icom), 0);
    EXPECT_EQ(std::memcmp(&dcom, &p->ca.dcom, sizeof dcom), 0);
}

}  // namespace

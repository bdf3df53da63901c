// The change tracker: watch masks from the change type tree, counters moved
// by the after hook per function, refused changes, stored solutions, names
// tables, and the tree walk in its five modes.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "core/on_problem_change.h"
#include "core/problem.h"
#include "msg/messaging.h"
#include "qlvo.h"

namespace {

std::set<int> types_of(uint32_t mask) {
    std::set<int> s;
    for (int t = 0; t < 32; ++t)
        if (mask & (1u << t)) s.insert(t);
    return s;
}

TEST(ChangeTypeTree, WatchMasks) {
    struct {
        int type;
        std::set<int> mask;
    } cases[] = {
        {CT_RowCount, {0}},
        {CT_MPSNameLength, {9}},
        {CT_Rhs, {0, 7, 8, 10}},
        {CT_Bounds, {1, 11}},
        {CT_ConstrCol, {1, 11}},
        {CT_QuadObjCoeffs, {1, 6, 13}},
        {CT_QuadConstrCoeffs, {0, 1, 7, 8, 15}},
        {CT_ColTypes, {1, 3, 16}},
        {CT_SetStruct, {4, 5, 18, 19}},
        {CT_MipStruct, {3, 4, 5, 17, 18, 19}},
        {CT_ConstrRow, {0, 1, 2, 7, 8, 10, 14, 15}},
        {CT_ProbConstraints, {0, 1, 2, 7, 8, 10, 11, 14, 15}},
        {CT_Dimensions, {0, 1}},
        {CT_SetNames, {4, 22}},
    };
    for (auto &c : cases) EXPECT_EQ(types_of(Oqvc_WatchMaskOf(c.type)), c.mask) << Oqvc_ChangeTypeName(c.type);
    std::set<int> nameless;
    for (int t = 0; t <= 22; ++t)
        if (t != 9 && t != 16 && t != 20 && t != 21 && t != 22) nameless.insert(t);
    EXPECT_EQ(types_of(Oqvc_WatchMaskOf(CT_Problem_Nameless)), nameless);
}

TEST(ChangeTypeTree, NamesAndSets) {
    EXPECT_STREQ(Oqvc_ChangeTypeName(0), "RowCount");
    EXPECT_STREQ(Oqvc_ChangeTypeName(33), "SetNames");
    EXPECT_STREQ(Oqvc_ChangeTypeName(34), "");
    EXPECT_STREQ(Oqvc_ArrayName(40), "qcdqe");
    EXPECT_STREQ(Oqvc_ArrayName(41), "");
    EXPECT_STREQ(Oqvc_TrackedFunctionName(47), "QLVOinvert");
    EXPECT_STREQ(Oqvc_TrackedFunctionName(48), "");
    ChangeTypeSet s{};
    change_mask_set(33, &s);
    change_mask_set(34, &s);
    change_mask_set(9, &s);
    EXPECT_EQ(s.bits[4], 2);
    EXPECT_EQ(s.bits[1], 2);
    EXPECT_EQ(s.bits[0] | s.bits[2] | s.bits[3], 0);
}

TEST(ChangeTypeTree, WalkModes) {
    FingerprintTree tree{};
    OnProbChangeTracker_Relink(&tree);
    // Count types under Problem_Nameless: 0..8, not 9.
    ChangeTypeSet counts{};
    int stop = 0;
    OqvcWalkVisitor v{CT_Problem_Nameless, WALK_COLLECT_COUNT_TYPES, 0, 0, nullptr, &counts, &stop};
    Oqvc_WalkChangeType(&v, CT_Problem_Nameless, nullptr);
    EXPECT_EQ(counts.bits[0], 0xFF);
    EXPECT_EQ(counts.bits[1], 0x01);
    EXPECT_EQ(Oqvc_FindFingerprintSlot(&tree, 7, 7), nullptr);
    EXPECT_NE(Oqvc_FindFingerprintSlot(&tree, 7, 8), nullptr);

    // Selecting without a counter tree marks everything under the target.
    OqvcRefreshContext sel{};
    OqvcWalkVisitor s{CT_Rhs, WALK_SELECT_STALE, 0, 0, nullptr, &sel, &stop};
    Oqvc_WalkChangeType(&s, CT_Rhs, &tree.nodes[CT_Rhs]);
    EXPECT_EQ(sel.pending, (1ull << 0) | (1ull << 7) | (1ull << 8) | (1ull << 11) | (1ull << 12) | (1ull << 13));
    // With a counter tree, never-refreshed arrays are pending even at counter 0.
    OqvcRefreshContext sel2{};
    OqvcWalkVisitor s2{CT_Bounds, WALK_SELECT_STALE, 0, 0, &tree, &sel2, &stop};
    Oqvc_WalkChangeType(&s2, CT_Bounds, &tree.nodes[CT_Bounds]);
    EXPECT_EQ(sel2.pending, (1ull << 1) | (1ull << 19) | (1ull << 20));

    // Refresh of LineConstrCoeffs with {0, 16, 17, 18} pending stops after dmatval.
    int32_t n = 3;
    int64_t starts[2] = {0, 1};
    int32_t rows[1] = {0};
    double vals[1] = {-0.0};
    ProblemDataCaptureArrays cap{};
    cap.data[0] = &n;
    cap.count[0] = 1;
    cap.data[16] = starts;
    cap.count[16] = 2;
    cap.data[17] = rows;
    cap.count[17] = 1;
    cap.data[18] = vals;
    cap.count[18] = 1;
    OqvcRefreshContext ref{};
    ref.pending = (1ull << 0) | (1ull << 16) | (1ull << 17) | (1ull << 18);
    ref.capture = &cap;
    stop = 0;
    OqvcWalkVisitor r{CT_LineConstrCoeffs, WALK_REFRESH, 0, 0, &tree, &ref, &stop};
    Oqvc_WalkChangeType(&r, CT_LineConstrCoeffs, &tree.nodes[CT_LineConstrCoeffs]);
    EXPECT_EQ(stop, 1);
    EXPECT_EQ(ref.pending, 0u);
    EXPECT_EQ(tree.nodes[CT_RowCount].slots[0].refreshCount, 1u);
    EXPECT_EQ(tree.nodes[CT_ColCount].slots[0].refreshCount, 0u);
    EXPECT_EQ(tree.nodes[CT_LineConstrCoeffs].slots[2].fp.elementSize, 8u);
    EXPECT_EQ(cap.fp[18].crc, tree.nodes[CT_LineConstrCoeffs].slots[2].fp.crc);

    // Compare: only range differs -> {1, 10, 13}; nRows too -> {1, 0, 0}.
    FingerprintTree other = tree;
    OnProbChangeTracker_Relink(&other);
    Oqvc_FindFingerprintSlot(&other, CT_Rhs, 13)->fp.crc ^= 1;
    for (int round = 0; round < 2; ++round) {
        if (round == 1) Oqvc_FindFingerprintSlot(&other, CT_RowCount, 0)->fp.count = 9;
        ProblemDifference diff{};
        OqvcCompareContext cc{&diff, &tree, &other, {}};
        stop = 0;
        OqvcWalkVisitor c{CT_Rhs, WALK_COMPARE, 0, 0, nullptr, &cc, &stop};
        Oqvc_WalkChangeType(&c, CT_Rhs, &tree.nodes[CT_Rhs]);
        EXPECT_EQ(diff.differs, 1);
        EXPECT_EQ(diff.type, round == 0 ? 10 : 0);
        EXPECT_EQ(diff.array, round == 0 ? 13 : 0);
    }
}

class Tracker : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(QLVOinit(nullptr), 0);
        ASSERT_EQ(QLVOcreateprob(&p), 0);
    }
    void TearDown() override {
        EXPECT_EQ(QLVOdestroyprob(p), 0);
        EXPECT_EQ(QLVOfree(), 0);
    }
    std::vector<uint64_t> counters() const {
        std::vector<uint64_t> c;
        for (const FingerprintNode &n : p->tracker->tree.nodes) c.push_back(n.counter);
        return c;
    }
    std::set<int> moved(const std::vector<uint64_t> &before) const {
        std::set<int> s;
        std::vector<uint64_t> now = counters();
        for (int t = 0; t < kChangeTypeCount; ++t)
            if (now[t] != before[t]) s.insert(t);
        return s;
    }
    // Runs both hooks around a call that changes nothing itself.
    int call(const void *args) {
        int rc = on_problem_change_before(p, args);
        on_problem_change_after(p, args, rc);
        return rc;
    }
    QLVOprob p = nullptr;
};

struct CountArgs {
    CfArgsHead head;
    QLVOprob prob;
    int32_t count;
    int32_t coefs;
};
struct CountArgs64 {
    CfArgsHead head;
    QLVOprob prob;
    int32_t count;
    int64_t coefs;
};

TEST_F(Tracker, ChgboundsMovesExactlyItsFourTypes) {
    auto before = counters();
    CountArgs a{{143, sizeof(CountArgs)}, p, 2, 0};
    EXPECT_EQ(call(&a), 0);
    EXPECT_EQ(moved(before), (std::set<int>{CT_Bounds, CT_ConstrCol, CT_ProbConstraints, CT_Problem_Nameless}));
    EXPECT_EQ(p->tracker->currentCall, -1);
    before = counters();
    a.count = 0;
    call(&a);
    EXPECT_TRUE(moved(before).empty());
}

TEST_F(Tracker, CountersPerFunction) {
    struct Case {
        int id;
        int32_t count, coefs;
        std::set<int> moved;
    } cases[] = {
        {134, 1, 1, {0, 2, 10, 14, 15, 20, 26, 28, 29, 30, 31}},
        {134, 0, 0, {}},
        {190, 1, 0, {4, 18, 23, 24, 30, 22, 33}},
        {191, 1, 0, {4, 18, 23, 24, 30, 22, 33}},  // tracked like QLVOaddsets
        {153, 0, 0, {12, 13, 25, 30}},              // objective sense: as the objective changes
        {145, 0, 0, {2, 14, 26, 28, 30}},
        {285, -1, 0, {}},
        {999, 5, 5, {}},
    };
    for (const Case &c : cases) {
        auto before = counters();
        CountArgs a{{c.id, sizeof(CountArgs)}, p, c.count, c.coefs};
        CountArgs64 w{{c.id, sizeof(CountArgs64)}, p, c.count, c.coefs};
        if (c.id == 191)
            call(&w);
        else
            call(&a);
        EXPECT_EQ(moved(before), c.moved) << c.id;
    }
    // Whole-problem calls move all 34 counters by exactly one.
    auto before = counters();
    CountArgs load{{44, sizeof(CountArgs)}, p, 0, 0};
    call(&load);
    auto after = counters();
    for (int t = 0; t < kChangeTypeCount; ++t) EXPECT_EQ(after[t], before[t] + 1) << t;
}

TEST_F(Tracker, NamesCallsWithEmptyRangesMoveNothing) {
    struct NamesArgs {
        CfArgsHead head;
        QLVOprob prob;
        int32_t type;
        const char *names;
        int32_t first, last;
    };
    struct {
        int type, first, last;
        std::set<int> moved;
    } cases[] = {{3, 0, 4, {}}, {1, 5, 4, {}}, {1, 0, 0, {20, 31}}, {2, 0, 1, {21, 32}}};
    for (auto &c : cases) {
        auto before = counters();
        NamesArgs a{{60, sizeof(NamesArgs)}, p, c.type, "", c.first, c.last};
        call(&a);
        EXPECT_EQ(moved(before), c.moved) << c.type;
    }
}

TEST_F(Tracker, StoredSolutionsAndRefusals) {
    p->ca.icom.nmipsol = 4;
    p->ca.icom.hasMipSolOrig = 1;
    // During a search (PRESOLVESTATE bit 16) bound changes keep the solutions.
    p->ca.icom.probstatus = 16;
    CountArgs b{{143, sizeof(CountArgs)}, p, 1, 0};
    call(&b);
    EXPECT_EQ(p->ca.icom.nmipsol, 4);
    p->ca.icom.probstatus = 0;
    // A refused change moves no counter and keeps the stored solutions.
    auto before = counters();
    const long refusals = zq_Messaging_RaisedCount(MSG_MODULEERROR);
    OnProbChangeTracker_RefuseNextForTest();
    EXPECT_EQ(call(&b), 1);
    EXPECT_EQ(zq_Messaging_RaisedCount(MSG_MODULEERROR), refusals + 1);
    EXPECT_TRUE(moved(before).empty());
    EXPECT_EQ(p->ca.icom.nmipsol, 4);
    EXPECT_EQ(p->ca.icom.hasMipSolOrig, 1);
    // Restore never forgets them; an accepted bound change does.
    CountArgs restore{{156, sizeof(CountArgs)}, p, 0, 0};
    call(&restore);
    EXPECT_EQ(p->ca.icom.nmipsol, 4);
    call(&b);
    EXPECT_EQ(p->ca.icom.nmipsol, 0);
    EXPECT_EQ(p->ca.icom.hasMipSolOrig, 0);
}

}  // namespace

// Section-start and set-start handlers of the MPS client, on a problem.
#include <gtest/gtest.h>

#include <vector>

#include "core/problem.h"
#include "formats/mpsread_callbacks.h"
#include "formats/mpsread_handlers.h"
#include "qlvo.h"

namespace {
constexpr int kSlots = 10;

// A problem whose set and entity arrays are plain test vectors.
class MpsReadHandlers : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(QLVOinit(nullptr), 0);
        ASSERT_EQ(QLVOcreateprob(&p), 0);
        saved = p->a;
        p->a.msstart_v = starts.data();
        p->a.qgtype_v = kinds.data();
        p->a.mgcols_v = index.data();
        reset();
    }
    void TearDown() override {
        p->a = saved;
        EXPECT_EQ(QLVOdestroyprob(p), 0);
        EXPECT_EQ(QLVOfree(), 0);
    }
    void reset() {
        auto &ic = p->ca.icom;
        ic.nsets = 3;
        ic.nglent = 7;
        ic.nsosm = 40;
        ic.nelem = 100;
        ic.nsmspar = 0;
        ctx = {-1, 9, 5, 1, p};
        starts.assign(kSlots, -1);
        kinds.assign(kSlots, 0);
        index.assign(kSlots, 0);
    }
    QLVOprob p = nullptr;
    ProbCachedArrays saved{};
    std::vector<std::int64_t> starts = std::vector<std::int64_t>(kSlots, -1);
    std::vector<int> kinds = std::vector<int>(kSlots, 0), index = std::vector<int>(kSlots, 0);
    MpsReadContext ctx{};
};
}  // namespace

TEST_F(MpsReadHandlers, SectionStart) {
    struct Case {
        int section, firstPass;
        int keptRows, nSets, nEnt;
        std::int64_t members, spare, elems, qterms;
    };
    const Case cases[] = {
        {MpsSection_ROWS, 1, 0, 3, 7, 40, 0, 100, 5},   {MpsSection_ROWS, 0, 9, 3, 7, 40, 0, 100, 5},
        {MpsSection_COLUMNS, 1, 9, 3, 0, 40, 0, 0, 5},  {MpsSection_COLUMNS, 0, 9, 3, 0, 40, 0, 0, 5},
        {MpsSection_SETS, 0, 9, 0, 7, 0, 40, 100, 5},   {MpsSection_SOS, 1, 9, 0, 7, 0, 40, 100, 5},
        {MpsSection_QUADOBJ, 0, 9, 3, 7, 40, 0, 100, 0}, {MpsSection_QCMATRIX, 1, 9, 3, 7, 40, 0, 100, 5},
        {MpsSection_CSECTION, 0, 9, 3, 7, 40, 0, 100, 0}, {MpsSection_RHS, 0, 9, 3, 7, 40, 0, 100, 5},
    };
    const auto &ic = p->ca.icom;
    for (const Case &k : cases) {
        reset();
        EXPECT_EQ(mpsread_section_start(&ctx, k.section, k.firstPass), 0);
        EXPECT_EQ(ctx.keptRows, k.keptRows) << k.section;
        EXPECT_EQ(ic.nsets, k.nSets) << k.section;
        EXPECT_EQ(ic.nglent, k.nEnt) << k.section;
        EXPECT_EQ(ic.nsosm, k.members) << k.section;
        EXPECT_EQ(ic.nsmspar, k.spare) << k.section;
        EXPECT_EQ(ic.nelem, k.elems) << k.section;
        EXPECT_EQ(ctx.nQTermsSection, k.qterms) << k.section;
    }
    reset();  // KEEPNROWS not negative: the kept-row count stays
    ctx.keepNRows = 0;
    mpsread_section_start(&ctx, MpsSection_ROWS, 1);
    EXPECT_EQ(ctx.keptRows, 9);
}

TEST_F(MpsReadHandlers, SetInit) {
    struct Case {
        int type, kind;
    };
    for (const Case &k : {Case{1, 5}, Case{2, 6}, Case{3, 6}}) {
        reset();
        EXPECT_EQ(mpsread_set_init(&ctx, 99, k.type), 0);
        EXPECT_EQ(ctx.setHasMembers, 0);
        EXPECT_EQ(p->ca.icom.nsets, 4);
        EXPECT_EQ(p->ca.icom.nglent, 8);
        EXPECT_EQ(starts[4], 40);
        EXPECT_EQ(kinds[8], k.kind);
        EXPECT_EQ(index[8], 4);
    }
}

// Section-start and set-start handlers of the MPS client.
#include <gtest/gtest.h>

#include <vector>

#include "formats/mpsread_callbacks.h"
#include "formats/mpsread_handlers.h"

namespace {
struct Fixture {
    std::vector<std::int64_t> starts = std::vector<std::int64_t>(10, -1);
    std::vector<int> kinds = std::vector<int>(10, 0), index = std::vector<int>(10, 0);
    MpsLoadTarget prob{};
    MpsReadContext ctx{};
    Fixture() {
        prob = {3, 7, 40, 100, 0, starts.data(), kinds.data(), index.data()};
        ctx = {-1, 9, 5, 1, &prob};
    }
};
}  // namespace

TEST(MpsReadHandlers, SectionStart) {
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
    for (const Case &k : cases) {
        Fixture f;
        EXPECT_EQ(mpsread_section_start(&f.ctx, k.section, k.firstPass), 0);
        EXPECT_EQ(f.ctx.keptRows, k.keptRows) << k.section;
        EXPECT_EQ(f.prob.nSets, k.nSets) << k.section;
        EXPECT_EQ(f.prob.nGlobalEntities, k.nEnt) << k.section;
        EXPECT_EQ(f.prob.nSetMembers, k.members) << k.section;
        EXPECT_EQ(f.prob.spareSetMembers, k.spare) << k.section;
        EXPECT_EQ(f.prob.nElems, k.elems) << k.section;
        EXPECT_EQ(f.ctx.nQTermsSection, k.qterms) << k.section;
    }
    Fixture keep;  // KEEPNROWS not negative: the kept-row count stays
    keep.ctx.keepNRows = 0;
    mpsread_section_start(&keep.ctx, MpsSection_ROWS, 1);
    EXPECT_EQ(keep.ctx.keptRows, 9);
}

TEST(MpsReadHandlers, SetInit) {
    struct Case {
        int type, kind;
    };
    for (const Case &k : {Case{1, 5}, Case{2, 6}, Case{3, 6}}) {
        Fixture f;
        EXPECT_EQ(mpsread_set_init(&f.ctx, 99, k.type), 0);
        EXPECT_EQ(f.ctx.setHasMembers, 0);
        EXPECT_EQ(f.prob.nSets, 4);
        EXPECT_EQ(f.prob.nGlobalEntities, 8);
        EXPECT_EQ(f.starts[4], 40);
        EXPECT_EQ(f.kinds[8], k.kind);
        EXPECT_EQ(f.index[8], 4);
    }
}

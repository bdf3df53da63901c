// Redundant rows, matrix reduction and restore; the state check, rollback and
// the state image on a work file.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bt_model.h"
#include "io/kern_wf.h"

namespace {
const BtCol kUnit{0, 1, 'C'};

TEST(BoundTightenReduce, RedundantRowsTable) {
    // Row 1: x + y <= 3 (redundant), row 2: x + y >= -1 and <= 1.5 ranged (lower side redundant),
    // row 3: x + z <= 1 with z free above (kept: one infinite contribution).
    BtProblem m({{'L', 3, {{0, 1}, {1, 1}}}, {'R', 1.5, {{0, 1}, {1, 1}}, 2.5}, {'L', 1, {{0, 1}, {2, 1}}}},
                {kUnit, kUnit, {0, kInf}});
    {
        BoundTightenState s;
        ASSERT_EQ(boundtighten_init(m.p, &s), 0);  // no activities yet: nothing happens
        boundtighten_mark_redundant_rows(&s, 0, nullptr, nullptr, nullptr);
        EXPECT_EQ(s.mrinfo[1] & kBtSides, kBtHasLb);
        boundtighten_release(&s);
    }
    BtState s(m.p);
    BtQueue rows(m.p, 1, 3), cols(m.p, s->kcfirst, s->kclast);
    boundtighten_mark_redundant_rows(s.get(), 0, nullptr, rows.q, cols.q);
    EXPECT_EQ(s->mrinfo[1] & kBtSides, 0);
    EXPECT_EQ(s->mrinfo[2] & kBtSides, kBtHasLb);
    EXPECT_EQ(s->mrinfo[3] & kBtSides, kBtHasLb);
    EXPECT_EQ(rows.Items(), (std::vector<int>{1, 2}));
    EXPECT_EQ(cols.Items(), (std::vector<int>{m.Seq(0), m.Seq(1)}));
}

TEST(BoundTightenReduce, KeepBasisKeepsSidesOfNonbasicSlacks) {
    BtProblem m({{'L', 3, {{0, 1}, {1, 1}}}}, {kUnit, kUnit});
    BtState s(m.p);
    m.p->a.mstatus_v[1] &= ~0x106;  // slack nonbasic at its lower bound
    boundtighten_mark_redundant_rows(s.get(), 1, nullptr, nullptr, nullptr);
    EXPECT_EQ(s->mrinfo[1] & kBtSides, kBtHasLb);
}

TEST(BoundTightenReduce, ReduceAndStoreGiveBackTheMatrix) {
    BtProblem m({{'L', 2.5, {{0, 1}, {1, 2}, {2, 1}}}, {'L', 10, {{0, 1}, {2, 1}}}, {'G', 1, {{1, 4}, {2, 1}}}},
                {{2, 2}, {0, 0}, kUnit});
    BtState s(m.p);
    auto &ic = m.p->ca.icom;
    const int64_t elems = ic.nelem;
    std::vector<int32_t> rowc(s->nrows + 1), colc(s->kclast + 1);
    std::vector<double> rhs(s->nrows + 1);
    for (int r = 1; r <= s->nrows; ++r) rowc[r] = s->mrlen[r], rhs[r] = s->drrhs[r];
    for (int j = s->kcfirst; j <= s->kclast; ++j) colc[j] = s->mclen[j];
    std::vector<int32_t> before(m.p->a.rw_mcolind_v + s->mrstart[1], m.p->a.rw_mcolind_v + s->mrstart[1] + 3);
    boundtighten_mark_redundant_rows(s.get(), 0, nullptr, nullptr, nullptr);  // row 2 loses its side
    ASSERT_EQ(boundtighten_reduce_matrix(s.get(), 0, 0), 0);
    EXPECT_EQ(s->drrhs[1], 0.5);       // 2.5 - 1 x 2 (x fixed at 2; y fixed at 0 changes nothing)
    EXPECT_EQ(s->mrlen[1], 1);         // only z stays
    EXPECT_EQ(s->mrlen[2], 0);         // no side left
    EXPECT_EQ(s->mclen[m.Seq(0)], 0);
    EXPECT_EQ(s->mclen[m.Seq(2)], 2);  // its entry in row 2 is taken out
    EXPECT_EQ(ic.nelem, 2);
    EXPECT_TRUE(s->mrinfo[1] & kBtValid);
    EXPECT_EQ(s->drmaxact[1], 1.0);
    boundtighten_store_matrix(s.get(), rowc.data(), colc.data(), rhs.data());
    EXPECT_EQ(ic.nelem, elems);
    for (int r = 1; r <= s->nrows; ++r) EXPECT_EQ(s->mrlen[r], rowc[r]);
    for (int j = s->kcfirst; j <= s->kclast; ++j) EXPECT_EQ(s->mclen[j], colc[j]);
    EXPECT_EQ(s->drrhs[1], 2.5);
    std::vector<int32_t> after(m.p->a.rw_mcolind_v + s->mrstart[1], m.p->a.rw_mcolind_v + s->mrstart[1] + 3);
    EXPECT_EQ(after, before);  // sorted vectors come back in order
}

TEST(BoundTightenReduce, CoveredStatesAreRefused) {
    BtProblem m({{'L', 3, {{0, 1}, {1, 1}, {2, 1}}}}, {kUnit, kUnit, kUnit});
    BtState s(m.p);
    ASSERT_EQ(boundtighten_reset_covers(s.get(), 1), 0);
    EXPECT_EQ(boundtighten_reduce_matrix(s.get(), 0, 0), -1);
}

TEST(BoundTightenDiag, CheckFindsBrokenInvariants) {
    BtProblem m({{'L', 3, {{0, 1}, {1, 2}}}}, {kUnit, {0, 4}});
    BtState s(m.p);
    EXPECT_EQ(boundtighten_check_state(s.get()), 0);  // a fresh state passes
    s->drmaxgap[1] = 1.0;                             // below the swing 8 of the second column
    EXPECT_EQ(boundtighten_check_state(s.get()), -1);
    EXPECT_EQ(s->drmaxgap[1], 1.0);                   // the state is left as it was
    boundtighten_refresh_activities(s.get(), 1);
    s->mcinfo[m.Seq(0)] &= static_cast<uint8_t>(~kBtHasUb);
    EXPECT_EQ(boundtighten_check_state(s.get()), -1);
}

TEST(BoundTightenDiag, RollbackRestoresChangedBounds) {
    BtProblem m({{'L', 3, {{0, 1}, {1, 2}}}}, {kUnit, {0, 4}});
    BtState saved(m.p), s(m.p);
    boundtighten_change_bound(s.get(), m.Seq(1), 1.0, 1, nullptr);
    BtQueue cols(m.p, s->kcfirst, s->kclast);
    zq_IndexQueue_Push(cols.q, m.Seq(1));
    boundtighten_restore_from(s.get(), saved.get(), nullptr, cols.q);
    EXPECT_EQ(s->dcub[m.Seq(1)], 4.0);
    EXPECT_EQ(s->drmaxact[1], saved->drmaxact[1]);
    EXPECT_EQ(s->iffeasible, 1);
}

TEST(BoundTightenDiag, StateImageRoundTripAndRefusals) {
    BtProblem m({{'L', 3, {{0, 1}, {1, 2}}}}, {kUnit, {0, 4}});
    BtState s(m.p);
    boundtighten_change_bound(s.get(), m.Seq(1), 1.5, 1, nullptr);
    s->nmaxpasses = 7;
    const std::string path = testing::TempDir() + "bt_state.img";
    int ch = 0;
    ASSERT_EQ(kern_wf_open(m.p, path.c_str(), &ch, 0, 1), 0);
    ASSERT_EQ(boundtighten_write_state(s.get(), ch), 0);
    kern_wf_close(m.p, ch);
    ASSERT_EQ(kern_wf_open(m.p, path.c_str(), &ch, 1, 0), 0);
    BoundTightenState r;
    ASSERT_EQ(boundtighten_read_state(m.p, &r, ch), 0);
    kern_wf_close(m.p, ch);
    EXPECT_EQ(r.dcub[m.Seq(1)], 1.5);
    EXPECT_EQ(r.drmaxact[1], s->drmaxact[1]);
    EXPECT_EQ(r.nmaxpasses, 7);
    EXPECT_EQ(boundtighten_check_state(&r), 0);
    boundtighten_release(&r);
    // An image of a larger problem is refused.
    BtProblem small({{'L', 3, {{0, 1}}}}, {kUnit});
    ASSERT_EQ(kern_wf_open(small.p, path.c_str(), &ch, 1, 0), 0);
    BoundTightenState t;
    EXPECT_EQ(boundtighten_read_state(small.p, &t, ch), -1);
    EXPECT_EQ(t.ifinit, 0);
    kern_wf_close(small.p, ch);
    // A truncated image fails and leaves nothing allocated.
    {
        FILE *f = std::fopen(path.c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        std::fseek(f, 0, SEEK_END);
        const long n = std::ftell(f);
        std::fclose(f);
        ASSERT_EQ(truncate(path.c_str(), n - 8), 0);
    }
    ASSERT_EQ(kern_wf_open(m.p, path.c_str(), &ch, 1, 0), 0);
    BoundTightenState u;
    EXPECT_EQ(boundtighten_read_state(m.p, &u, ch), -1);
    EXPECT_EQ(u.ifinit, 0);
    kern_wf_close(m.p, ch);
    std::remove(path.c_str());
}
}  // namespace

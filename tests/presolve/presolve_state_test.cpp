// The presolve operation stack: capacity rules, growth of the stacks and of
// the record index, cursors, the pop helper, shrink, and the save-file
// section: a round trip is byte-identical, a state-free problem writes only
// its flag, and a restore refuses every inconsistent section without writing
// outside its arrays.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/problem.h"
#include "io/kern_wf.h"
#include "presolve/presolve_state.h"
#include "presolve/presolve_util.h"
#include "small_lp_fixture.h"

namespace {

class PresolveStateTest : public SmallLp {
  protected:
    void TearDown() override {
        presolve_state_free(p, &s);
        SmallLp::TearDown();
    }
    void make(int64_t capacity) {
        int status = -1;
        presolve_state_alloc(p, &s, capacity, &status);
        ASSERT_EQ(status, 0);
        ASSERT_NE(s, nullptr);
    }
    void record(int32_t opcode, std::initializer_list<int32_t> ints, std::initializer_list<double> dbls) {
        ASSERT_EQ(presolve_ops_reserve(p, s, static_cast<int32_t>(ints.size()), static_cast<int32_t>(dbls.size())), 0);
        for (int32_t v : ints) presolve_ops_int(s, v);
        for (double v : dbls) presolve_ops_dbl(s, v);
        ASSERT_EQ(presolve_ops_push_opcode(p, s, opcode), 0);
    }
    std::string path(const char *tag) const {
        return testing::TempDir() + "pstate_" + tag + "_" + std::to_string(getpid());
    }
    int save(const PresolveState *st, const std::string &file) {
        int ch = 0;
        EXPECT_EQ(kern_wf_open(p, file.c_str(), &ch, 0, 1), 0);
        const int rc = presolve_state_save(p, st, ch);
        kern_wf_close(p, ch);
        return rc;
    }
    int restore(PresolveState **st, const std::string &file) {
        int ch = 0;
        EXPECT_EQ(kern_wf_open(p, file.c_str(), &ch, 1, 0), 0);
        const int rc = presolve_state_restore(p, st, ch);
        kern_wf_close(p, ch);
        return rc;
    }
    static std::vector<char> bytes(const std::string &file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void write_bytes(const std::string &file, const std::vector<char> &b) {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(b.data(), static_cast<std::streamsize>(b.size()));
    }
    PresolveState *s = nullptr;
};

TEST_F(PresolveStateTest, AllocationFillsSizesAndIdentityMaps) {
    make(-1);
    EXPECT_EQ(s->orig_rows, 3);
    EXPECT_EQ(s->orig_cols, 4);
    EXPECT_EQ(s->orig_elems, 6);
    EXPECT_EQ(s->pre_rows, 3);
    EXPECT_EQ(s->has_quadratic, 0);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(s->row_map[i], i);
    for (int j = 1; j <= 4; ++j) EXPECT_EQ(s->col_map[j], j);
    // A set pointer is kept as it is.
    PresolveState *before = s;
    int status = -1;
    presolve_state_alloc(p, &s, 5, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(s, before);
}

TEST_F(PresolveStateTest, InitialCapacityRules) {
    struct Case {
        int64_t requested, nelemx, nseq, expected;
    } cases[] = {{-1, 8, 7, 1008}, {5, 0, 0, 128}, {1000, 0, 0, 1000}, {-1, 0, 0, 992}};
    for (const Case &c : cases) {
        const int64_t x = p->ca.icom.nelemx, n = p->ca.icom.nseq;
        p->ca.icom.nelemx = c.nelemx;
        p->ca.icom.nseq = static_cast<int32_t>(c.nseq);
        EXPECT_EQ(presolve_state_initial_capacity(p, c.requested), c.expected) << c.requested;
        p->ca.icom.nelemx = x;
        p->ca.icom.nseq = static_cast<int32_t>(n);
    }
}

TEST_F(PresolveStateTest, StacksGrowByTheRule) {
    make(128);
    // Reserving nothing on a full stack changes nothing.
    s->int_top = s->dbl_top = 128;
    EXPECT_EQ(presolve_ops_reserve(p, s, 0, 0), 0);
    EXPECT_EQ(s->capacity, 128);
    // One more integer: capacity + capacity/4 + NSEQ + shortfall.
    const int64_t expected = 128 + 32 + p->ca.icom.nseq + 1;
    EXPECT_EQ(presolve_ops_push_opcode(p, s, PSOP_ROW_NOTE), 0);
    EXPECT_EQ(s->capacity, expected);
    EXPECT_EQ(s->int_top, 129);
    EXPECT_EQ(s->int_stack[129], PSOP_ROW_NOTE);
}

TEST_F(PresolveStateTest, RecordIndexStartsAt128ThenDoubles) {
    make(128);
    EXPECT_EQ(s->records_capacity, 0);
    for (int k = 0; k < 128; ++k) record(PSOP_COLUMN_VALUE, {1}, {2.0});
    EXPECT_EQ(s->records_capacity, 128);
    record(PSOP_COLUMN_VALUE, {1}, {2.0});
    EXPECT_EQ(s->records_capacity, 256);
    EXPECT_EQ(s->nrecords, 129);
}

TEST_F(PresolveStateTest, CursorsWalkBothWays) {
    make(128);
    PresolveOpsCursor c{};
    EXPECT_EQ(presolve_ops_first(s, &c), 0);
    EXPECT_EQ(c.index, -1);
    record(PSOP_FIXED_COLUMN, {3}, {1.5, 2.0});
    record(PSOP_ROW_NOTE, {2, 7}, {});
    ASSERT_EQ(presolve_ops_first(s, &c), 1);
    EXPECT_EQ(c.opcode, PSOP_FIXED_COLUMN);
    EXPECT_EQ(c.int_first, 1);
    EXPECT_EQ(c.int_count, 2);  // the column and the opcode
    EXPECT_EQ(c.dbl_first, 1);
    EXPECT_EQ(c.dbl_count, 2);
    ASSERT_EQ(presolve_ops_next(&c), 1);
    EXPECT_EQ(c.opcode, PSOP_ROW_NOTE);
    EXPECT_EQ(c.int_first, 3);
    EXPECT_EQ(c.int_count, 3);
    EXPECT_EQ(c.dbl_count, 0);
    EXPECT_EQ(presolve_ops_next(&c), 0);
    EXPECT_EQ(c.index, -1);
    ASSERT_EQ(presolve_ops_last(s, &c), 1);
    EXPECT_EQ(c.opcode, PSOP_ROW_NOTE);
    ASSERT_EQ(presolve_ops_prev(&c), 1);
    EXPECT_EQ(c.opcode, PSOP_FIXED_COLUMN);
    EXPECT_EQ(presolve_ops_prev(&c), 0);
}

TEST_F(PresolveStateTest, PopEntryReadsPairsDownwards) {
    make(128);
    record(PSOP_COLUMN_SCALE, {4}, {0.5});
    int64_t ipos = s->int_top, dpos = s->dbl_top;
    int32_t index = 0;
    double value = 0;
    postsolve_pop_entry(s, p, &ipos, &dpos, &index, &value);
    EXPECT_EQ(index, 4);
    EXPECT_EQ(value, 0.5);
    EXPECT_EQ(ipos, 0);
    EXPECT_EQ(dpos, 0);
}

TEST_F(PresolveStateTest, ShrinkTrimsToWhatIsUsed) {
    make(500);
    record(PSOP_COLUMN_VALUE, {2}, {1.0});
    ASSERT_EQ(presolve_state_shrink(p, s), 0);
    EXPECT_EQ(s->capacity, 2);
    EXPECT_EQ(s->records_capacity, 1);
    EXPECT_EQ(s->pre_rows, 3);
    EXPECT_EQ(s->pre_cols, 4);
    // A state without records has no index; the next registration starts again.
    PresolveState *t = nullptr;
    int status = 0;
    presolve_state_alloc(p, &t, 128, &status);
    ASSERT_EQ(presolve_state_shrink(p, t), 0);
    EXPECT_EQ(t->records, nullptr);
    ASSERT_EQ(presolve_ops_push_opcode(p, t, PSOP_ROW_NOTE), 0);
    EXPECT_EQ(t->records_capacity, 128);
    presolve_state_free(p, &t);
}

TEST_F(PresolveStateTest, CopyHasTheSameContent) {
    make(128);
    record(PSOP_FIXED_COLUMN, {3}, {1.5, 2.0});
    s->row_map[2] = 3;
    PresolveState *d = nullptr;
    int status = -1;
    presolve_state_copy(p, &d, s, &status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(d->nrecords, 1);
    EXPECT_EQ(d->records_capacity, 1);
    EXPECT_EQ(d->int_top, s->int_top);
    EXPECT_EQ(d->dbl_stack[2], 2.0);
    EXPECT_EQ(d->row_map[2], 3);
    const std::string a = path("copy_a"), b = path("copy_b");
    ASSERT_EQ(save(s, a), 0);
    ASSERT_EQ(save(d, b), 0);
    EXPECT_EQ(bytes(a), bytes(b));
    presolve_state_free(p, &d);
    std::remove(a.c_str());
    std::remove(b.c_str());
}

TEST_F(PresolveStateTest, SaveRestoreRoundTripIsByteIdentical) {
    make(128);
    record(PSOP_FIXED_COLUMN, {3}, {1.5, 2.0});
    record(PSOP_ROW_BOUND, {1, 2, 1}, {2.0, 3.0, 0.25});
    s->row_map[3] = 0;
    const std::string a = path("rt_a"), b = path("rt_b");
    ASSERT_EQ(save(s, a), 0);
    PresolveState *r = nullptr;
    ASSERT_EQ(restore(&r, a), 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->nrecords, 2);
    ASSERT_EQ(save(r, b), 0);
    EXPECT_EQ(bytes(a), bytes(b));
    presolve_state_free(p, &r);
    // No state: only the flag, and the restore gives none.
    ASSERT_EQ(save(nullptr, a), 0);
    EXPECT_EQ(bytes(a).size(), 4u);
    r = reinterpret_cast<PresolveState *>(&r);
    ASSERT_EQ(restore(&r, a), 0);
    EXPECT_EQ(r, nullptr);
    std::remove(a.c_str());
    std::remove(b.c_str());
}

// Offsets in the section: flag 0, capacity 4, int_top 12, dbl_top 20, block 28
// (pre_rows at 28 + 48), then the stacks, the maps, nrecords and the index.
TEST_F(PresolveStateTest, RestoreRefusesInconsistentSections) {
    make(128);
    record(PSOP_FIXED_COLUMN, {3}, {1.5, 2.0});
    const std::string good = path("good"), bad = path("bad");
    ASSERT_EQ(save(s, good), 0);
    const std::vector<char> g = bytes(good);
    const size_t stacks = 4 + 8 + 8 + 8 + 88;
    const size_t maps = stacks + 2 * 4 + 2 * 8;
    const size_t nrec = maps + 3 * 4 + 4 * 4;
    auto put32 = [](std::vector<char> &b, size_t at, int32_t v) { std::memcpy(b.data() + at, &v, 4); };
    auto put64 = [](std::vector<char> &b, size_t at, int64_t v) { std::memcpy(b.data() + at, &v, 8); };
    struct Case {
        const char *what;
        std::function<void(std::vector<char> &)> spoil;
    } cases[] = {
        {"flag neither 0 nor 1", [&](std::vector<char> &b) { put32(b, 0, 7); }},
        {"negative integer top", [&](std::vector<char> &b) { put64(b, 12, -1); }},
        {"integer top beyond the capacity", [&](std::vector<char> &b) { put64(b, 12, 1 << 20); }},
        {"row map longer than the problem's rows", [&](std::vector<char> &b) { put32(b, 28 + 48, 1000); }},
        {"map entry beyond the original columns", [&](std::vector<char> &b) { put32(b, maps + 3 * 4, 99); }},
        {"negative record count", [&](std::vector<char> &b) { put64(b, nrec, -5); }},
        {"record end not on its opcode", [&](std::vector<char> &b) { put64(b, nrec + 8 + 8, 1); }},
        {"record beyond the double stack", [&](std::vector<char> &b) { put64(b, nrec + 8 + 16, 9); }},
        {"cut short", [&](std::vector<char> &b) { b.resize(b.size() - 10); }},
    };
    for (const Case &c : cases) {
        std::vector<char> b = g;
        c.spoil(b);
        write_bytes(bad, b);
        PresolveState *r = nullptr;
        EXPECT_EQ(restore(&r, bad), -2) << c.what;
        EXPECT_EQ(r, nullptr) << c.what;
    }
    std::remove(good.c_str());
    std::remove(bad.c_str());
}

TEST(PresolvePrint, LinesAreBoundedWhateverTheName) {
    const std::string name(3000, 'n');
    char buffer[kPresolvePrintBuffer + 16];
    std::memset(buffer, 'x', sizeof buffer);
    presolve_format_line(buffer, "The problem is infeasible due to row %s", name.c_str());
    EXPECT_EQ(std::strlen(buffer), static_cast<size_t>(kPresolvePrintBuffer - 1));
    EXPECT_EQ(buffer[kPresolvePrintBuffer], 'x');  // nothing written past the 512 bytes
    presolve_format_line(buffer, " %9i rows", 27);
    EXPECT_STREQ(buffer, "        27 rows");
}

}  // namespace

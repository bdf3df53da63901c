// Names of a problem's rows, columns and sets and the names interface: stored
// and generated names in both numberings, copies into fields, field widths,
// setting, reading and looking up names under CSTYLE 0 and 1, and refusals.
#include "prob/names_problem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/problem.h"
#include "msg/messaging.h"
#include "prob/names_manager.h"
#include "qlvo.h"

namespace {

class ProbNames : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(QLVOinit(nullptr), 0);
        ASSERT_EQ(QLVOcreateprob(&p), 0);
    }
    void TearDown() override {
        prob_names_set_presolve_map_source(nullptr);
        EXPECT_EQ(QLVOdestroyprob(p), 0);
        EXPECT_EQ(QLVOfree(), 0);
    }
    void size(int rows, int cols) {
        ASSERT_EQ(newprob_init_dimensions(p, rows, cols, 0), 0);
        p->ca.icom.istate = 1;
    }
    std::string seq(int s, int g, int c) {
        char b[kSeqNameBuffer];
        const char *t = prob_get_seq_name(p, s, g, c, b);
        return t ? t : "(null)";
    }
    int kscol() const { return p->ca.icom.kscol; }
    long raised(int id) { return zq_Messaging_RaisedCount(id); }
    QLVOprob p = nullptr;
};

TEST_F(ProbNames, GeneratedAndStoredNamesInBothNumberings) {
    size(10, 3);
    p->ca.icom.ncut = 2;
    ASSERT_EQ(NamesManager_SetName(p->rowNames, 1, 1, "cap"), 0);
    struct Case {
        int s, g, c;
        const char *want;
    } cases[] = {
        {2, 1, 1, "pR2"},
        {kscol(), 1, 1, "pC1"},
        {kscol(), 1, 0, "C1"},
        {1, 1, 0, "R1"},
        {1, 0, 1, "cap"},
        {2, 0, 1, "R2"},
        {9, 0, 1, "_1"},
        {10, 0, 1, "_2"},
        {kscol() + 2, 0, 1, "C3"},
        {kscol() + 3, 0, 1, "ERROR"},
        {kscol() + 3, 1, 1, "ERROR"},
        {0, 0, 0, "ERROR"},
        {1, 0, 0, "cap"},
        {kscol() + 1, 0, 0, "C2"},
    };
    for (const Case &k : cases) EXPECT_EQ(seq(k.s, k.g, k.c), k.want) << k.s << " " << k.g << k.c;
    EXPECT_EQ(prob_get_seq_name(p, 2, 1, 1, nullptr), nullptr);
    EXPECT_EQ(prob_presolved_to_original_index(p, 7), 7);
}

TEST_F(ProbNames, LargeIndicesFitTheBuffer) {
    size(3, 2);
    p->ca.icom.nrow = 2147483000;  // only the text is looked at
    EXPECT_EQ(seq(2147482999, 1, 1), "pR2147482999");
}

TEST_F(ProbNames, PresolvedNamesFollowTheMaps) {
    size(4, 3);
    ASSERT_EQ(NamesManager_SetName(p->rowNames, 3, 1, "third"), 0);
    ASSERT_EQ(NamesManager_SetName(p->colNames, 2, 1, "y"), 0);
    auto &c = p->ca.icom;
    c.nrowo = 4, c.kscolo = c.kscol, c.nseqo = c.nseq;
    c.nrow = 2, c.nseq = c.kscol + 1, c.probstatus = 0x2;
    prob_names_set_presolve_map_source([](QLVOprob, int kind, int *len) -> const int32_t * {
        static const int32_t rows[] = {0, 3, 0}, cols[] = {0, 2, 3};
        *len = 2;
        return kind == kNamesRows ? rows : cols;
    });
    EXPECT_EQ(seq(1, 0, 1), "third");
    EXPECT_EQ(seq(2, 0, 1), "R2");
    EXPECT_EQ(seq(c.kscol, 0, 1), "y");
    EXPECT_EQ(prob_presolved_to_original_index(p, 1), 3);
    EXPECT_EQ(prob_presolved_to_original_index(p, 2), 0);
    int idx = 0;
    p->ca.issv.cstyle = 1;
    EXPECT_EQ(QLVOgetindex_internal(p, kNamesRows, "third", &idx), 0);
    EXPECT_EQ(idx, 0);  // presolved row 1
    EXPECT_EQ(QLVOgetindex_internal(p, kNamesRows, "R1", &idx), 0);
    EXPECT_EQ(idx, -1);  // original row 1 was removed
    EXPECT_EQ(QLVOgetindex_internal(p, kNamesRows, "R2", &idx), 0);
    EXPECT_EQ(idx, 1);  // matches the current name of presolved row 2
}

TEST_F(ProbNames, CopySeqNameFields) {
    size(3, 2);
    ASSERT_EQ(NamesManager_SetName(p->rowNames, 1, 1, "abcde"), 0);
    struct Case {
        int terminate, n;
        const char *want;
        int needed, rc;
    } cases[] = {{1, 4, "abc", 6, 1}, {0, 4, "abcd", 4, 1}, {1, 6, "abcde", 6, 0}, {0, 8, "abcde   ", 8, 0}};
    for (const Case &k : cases) {
        char b[16];
        std::memset(b, '#', sizeof b);
        int need = -1;
        EXPECT_EQ(prob_copy_seq_name(p, 1, 0, 1, k.terminate, b, k.n, &need), k.rc);
        EXPECT_EQ(need, k.needed);
        EXPECT_EQ(std::string(b, static_cast<size_t>(k.terminate ? std::strlen(b) : k.n)), k.want);
        EXPECT_EQ(b[k.n], '#');
    }
    int need = 0;
    EXPECT_EQ(prob_copy_seq_name(p, 2, 0, 1, 1, nullptr, 0, &need), 1);
    EXPECT_EQ(need, 3);  // "R2"
    char wide[20];
    EXPECT_EQ(prob_copy_seq_name(p, 2, 1, 1, 0, wide, 20, &need), 0);
    EXPECT_EQ(std::string(wide, 20), "pR2                 ");
}

TEST_F(ProbNames, SetNamesAndWidths) {
    size(1000, 5);
    p->ca.icom.nsets = 8;
    char b[kSeqNameBuffer];
    EXPECT_STREQ(prob_get_set_name(p, 7, 1, b), "SET7    ");
    EXPECT_STREQ(prob_get_set_name(p, 7, 0, b), "S07");
    EXPECT_STREQ(prob_get_set_name(p, 9, 0, b), "ERROR   ");
    char f[6];
    int need = 0;
    EXPECT_EQ(prob_copy_set_name(p, 7, 1, 1, f, 6, &need), 1);
    EXPECT_EQ(need, 9);
    EXPECT_STREQ(f, "SET7 ");
    // "pR1000" takes 6 characters, the set names "SET8    " 8.
    EXPECT_EQ(prob_max_name_length(p, 0), 6);
    EXPECT_EQ(prob_max_name_length(p, 1), 8);
    EXPECT_EQ(prob_name_length_units(p, 1), 1);
}

TEST_F(ProbNames, WidthCountsDigitsOfSmallProblems) {
    struct Case {
        int rows, width;
    } cases[] = {{1, 3}, {9, 3}, {10, 4}, {99999, 7}};
    for (const Case &k : cases) {
        size(k.rows, 1);
        EXPECT_EQ(prob_max_name_length(p, 0), k.width) << k.rows;
        char b[kSeqNameBuffer];
        EXPECT_LE(static_cast<int>(std::strlen(prob_get_seq_name(p, k.rows, 1, 1, b))), k.width);
    }
    ASSERT_EQ(NamesManager_SetName(p->colNames, 1, 1, "a_rather_long_name"), 0);
    EXPECT_EQ(prob_max_name_length(p, 0), 18);
    EXPECT_EQ(prob_namelength_attr(p), 3);
}

TEST_F(ProbNames, FillNameManagers) {
    size(2, 2);
    ASSERT_EQ(NamesManager_SetName(p->rowNames, 2, 1, "two"), 0);
    NamesManager *rows = nullptr, *cols = nullptr;
    ASSERT_EQ(prob_fill_name_managers(&rows, &cols, p, 1, 1), 0);
    EXPECT_STREQ(NamesManager_GetName(rows, 2, 1), "pR2");
    EXPECT_STREQ(NamesManager_GetName(cols, 1, 1), "pC1");
    ASSERT_EQ(prob_fill_name_managers(&rows, nullptr, p, 0, 0), 0);
    EXPECT_STREQ(NamesManager_GetName(rows, 2, 1), "two");
    NamesManager_Free(rows);
    NamesManager_Free(cols);
}

// ---- the names interface -----------------------------------------------------

TEST_F(ProbNames, AddGetLookupUnderBothStyles) {
    size(3, 3);
    for (int style : {1, 0}) {
        p->ca.issv.cstyle = style;
        const int b0 = 1 - style;  // first caller index
        ASSERT_EQ(QLVOresetnames_internal(p, kNamesCols), 0);
        const char names[] = "x\0y\0z";
        ASSERT_EQ(QLVOaddnames_internal(p, kNamesCols, names, b0, b0 + 2), 0);
        int idx = -5;
        EXPECT_EQ(QLVOgetindex_internal(p, kNamesCols, "y", &idx), 0);
        EXPECT_EQ(idx, b0 + 1);
        EXPECT_EQ(QLVOgetindex_internal(p, kNamesCols, "y   ", &idx), 0);  // trailing blanks ignored
        EXPECT_EQ(idx, b0 + 1);
        EXPECT_EQ(QLVOgetindex_internal(p, kNamesCols, "nope", &idx), 0);
        EXPECT_EQ(idx, -1);
        char slots[3 * 9];
        ASSERT_EQ(QLVOgetnames_internal(p, kNamesCols, slots, b0, b0 + 2), 0);
        EXPECT_EQ(std::string(slots, 27), std::string("x       \0y       \0z       \0", 27));
        ASSERT_EQ(QLVOgetnames_internal(p, kNamesRows, slots, b0 + 1, b0 + 1), 0);
        EXPECT_EQ(std::string(slots, 9), std::string("R2      \0", 9));
        const char *ptr = nullptr;
        EXPECT_EQ(QLVOgetnamepointer_internal(p, kNamesCols, &ptr, b0 + 2), 0);
        EXPECT_STREQ(ptr, "z");
        ptr = "keep";
        EXPECT_EQ(QLVOgetnamepointer_internal(p, 4, &ptr, 0), 0);
        EXPECT_STREQ(ptr, "keep");
    }
}

TEST_F(ProbNames, RangeKindAndDuplicateRefusals) {
    size(3, 3);
    p->ca.issv.cstyle = 1;
    struct Case {
        int kind, first, last, msg;
    } cases[] = {{kNamesCols, 0, 2, 0},
                 {kNamesCols, 0, 3, MSG_INVALIDCOLRANGE},
                 {kNamesRows, -1, 0, MSG_INVALIDROWRANGE},
                 {kNamesRows, 2, 1, MSG_INVALIDROWRANGE},
                 {kNamesSets, 0, 0, MSG_INVALIDSETRANGE},
                 {4, 0, 0, MSG_INVALID_NAMESTYPE}};
    const char names[] = "a\0b\0c\0d";
    for (const Case &k : cases) {
        const long before = k.msg ? raised(k.msg) : 0;
        const int rc = QLVOaddnames_internal(p, k.kind, names, k.first, k.last);
        EXPECT_EQ(rc, k.msg ? 32 : 0) << k.kind << " " << k.first << " " << k.last;
        if (k.msg) {
            EXPECT_EQ(raised(k.msg), before + 1);
        }
    }
    // Row 2 may not take the name row 0 holds; two equal names in one call clash.
    ASSERT_EQ(QLVOaddnames_internal(p, kNamesRows, "r0\0r1\0r2", 0, 2), 0);
    long dup = raised(MSG_DUPLICATE_ROW_NAME);
    EXPECT_EQ(QLVOaddnames_internal(p, kNamesRows, "r0", 2, 2), 32);
    EXPECT_EQ(raised(MSG_DUPLICATE_ROW_NAME), dup + 1);
    EXPECT_EQ(p->ms.err.errorNumber, 1030);
    const char *ptr = nullptr;
    QLVOgetnamepointer_internal(p, kNamesRows, &ptr, 2);
    EXPECT_STREQ(ptr, "r2");
    EXPECT_EQ(QLVOaddnames_internal(p, kNamesRows, "q\0q", 0, 1), 32);
    QLVOgetnamepointer_internal(p, kNamesRows, &ptr, 0);
    EXPECT_STREQ(ptr, "r0");
    std::string tooLong(NAMES_MAX_LENGTH, 'n');
    const long big = raised(MSG_NAME_TOO_LONG);
    EXPECT_EQ(QLVOaddnames_internal(p, kNamesRows, tooLong.c_str(), 1, 1), 32);
    EXPECT_EQ(raised(MSG_NAME_TOO_LONG), big + 1);
}

TEST_F(ProbNames, NameListSizesAndOverflow) {
    size(3, 2);
    p->ca.issv.cstyle = 1;
    ASSERT_EQ(QLVOaddnames_internal(p, kNamesRows, "alpha", 0, 0), 0);
    int need = 0;
    EXPECT_EQ(QLVOgetnamelist_internal(p, kNamesRows, nullptr, 0, &need, 0, 2), 0);
    EXPECT_EQ(need, 6 + 3 + 3);  // "alpha", "R2", "R3"
    std::vector<char> buf(12, '#');
    EXPECT_EQ(QLVOgetnamelist_internal(p, kNamesRows, buf.data(), 12, &need, 0, 2), 0);
    EXPECT_EQ(std::string(buf.data(), 12), std::string("alpha\0R2\0R3\0", 12));
    const long before = raised(MSG_ARRAYSIZE_ERROR);
    EXPECT_EQ(QLVOgetnamelist_internal(p, kNamesRows, buf.data(), 11, &need, 0, 2), 32);
    EXPECT_EQ(raised(MSG_ARRAYSIZE_ERROR), before + 1);
    EXPECT_EQ(need, 12);
    EXPECT_EQ(std::string(buf.data(), 11), std::string("alpha\0R2\0R\0", 11));
    // Sets read through their names manager.
    p->ca.icom.nsets = 2;
    EXPECT_EQ(QLVOgetnamelist_internal(p, kNamesSets, nullptr, 0, &need, 0, 1), 0);
    EXPECT_EQ(need, 8);  // "S01", "S02"
}

TEST_F(ProbNames, NoProblemLoaded) {
    ASSERT_EQ(newprob_init_dimensions(p, 2, 2, 0), 0);
    int idx = 7;
    const long before = raised(MSG_NOPROBLEMINPUT);
    EXPECT_EQ(QLVOgetindex_internal(p, kNamesRows, "x", &idx), 32);
    EXPECT_EQ(idx, -1);
    EXPECT_EQ(raised(MSG_NOPROBLEMINPUT), before + 1);
    EXPECT_EQ(QLVOresetnames_internal(p, kNamesRows), 0);
    EXPECT_EQ(prob_find_name_index(p, kNamesRows, "x", &idx, 1, 0), 1);
    EXPECT_EQ(raised(MSG_NOPROBLEMINPUT), before + 1);
}

TEST_F(ProbNames, SetSlotsAndRangeCopies) {
    size(3, 2);
    p->ca.issv.cstyle = 1;
    p->ca.icom.nsets = 2;
    ASSERT_EQ(QLVOaddsetnames_internal(p, "sos", 1, 1), 0);
    char slots[2 * 9];
    ASSERT_EQ(QLVOgetnames_internal(p, kNamesSets, slots, 0, 1), 0);
    EXPECT_EQ(std::string(slots, 18), std::string("S01     \0sos     \0", 18));
    ASSERT_EQ(QLVOaddnames_internal(p, kNamesRows, "top", 0, 0), 0);
    struct Case {
        int width, original, size;
        const char *want;
        int wantLength, needed, rc;
    } cases[] = {
        {4, 0, 15, "top \0R2  \0R3  \0", 15, 15, 0},  // fixed slots, current numbering
        {4, 1, 15, "top \0R2  \0R3  \0", 15, 15, 0},  // fixed slots from the names manager
        {0, 0, 10, "top\0R2\0R3\0", 10, 10, 0},       // name list
        {0, 1, 10, "top\0R2\0R3\0", 10, 10, 0},      {0, 0, 9, "top\0R2\0R\0", 9, 10, 32},  // one short: 957
        {4, 0, 14, "##############", 14, 15, 0},  // slots do not fit: nothing written
    };
    for (const Case &k : cases) {
        char buf[16];
        std::memset(buf, '#', sizeof buf);
        int need = 0;
        EXPECT_EQ(prob_copy_names_range(p, kNamesRows, buf, k.size, &need, k.width, 0, 2, k.original, "QLVOgetprob"),
                  k.rc)
            << k.width << " " << k.original << " " << k.size;
        EXPECT_EQ(std::string(buf, static_cast<size_t>(k.wantLength)),
                  std::string(k.want, static_cast<size_t>(k.wantLength)));
        EXPECT_EQ(need, k.needed);
    }
}

}  // namespace

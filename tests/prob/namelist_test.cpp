// Name-list objects: stand-alone lists (create, add, read in both layouts,
// find, remove, copy in chunks, destroy) with their refusals and last errors,
// and the read-only views of a problem's names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/problem.h"
#include "msg/messaging.h"
#include "prob/namelist.h"
#include "prob/names_manager.h"
#include "prob/names_problem.h"
#include "qlvo.h"

namespace {

class NameList : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(QLVOinit(nullptr), 0);
        ASSERT_EQ(QLVO_nml_create(&l), 0);
        ASSERT_NE(l, nullptr);
    }
    void TearDown() override {
        if (l) {
            EXPECT_EQ(QLVO_nml_destroy(l), 0);
        }
        EXPECT_EQ(QLVOfree(), 0);
    }
    long raised(int id) { return zq_Messaging_RaisedCount(id); }
    QLVOnamelist l = nullptr;
};

TEST_F(NameList, NewListAddFindRead) {
    const char *type = nullptr;
    EXPECT_EQ(QLVOgetobjecttypename(l, &type), 0);
    EXPECT_STREQ(type, "QLVOnamelist");
    int n = -1;
    EXPECT_EQ(QLVO_nml_getnamecount(l, &n), 0);
    EXPECT_EQ(n, 0);
    char buf[64];
    const long empty = raised(MSG_NML_EMPTY);
    EXPECT_EQ(QLVO_nml_getnames(l, 0, buf, 64, nullptr, 0, 0), 1);
    EXPECT_EQ(raised(MSG_NML_EMPTY), empty + 1);
    ASSERT_EQ(QLVO_nml_addnames(l, "alpha\0beta\0a_name_of_10", 0, 2), 0);
    int idx = -2;
    EXPECT_EQ(QLVO_nml_findname(l, "beta", &idx), 0);
    EXPECT_EQ(idx, 1);
    EXPECT_EQ(QLVO_nml_findname(l, "gamma", &idx), 0);
    EXPECT_EQ(idx, -1);
    EXPECT_EQ(QLVO_nml_getmaxnamelen(l, &n), 0);
    EXPECT_EQ(n, 12);
    int need = 0;
    // Size query, then the plain and the padded layout.
    EXPECT_EQ(QLVO_nml_getnames(l, 0, nullptr, 0, &need, 0, 2), 0);
    EXPECT_EQ(need, 6 + 5 + 13);
    EXPECT_EQ(QLVO_nml_getnames(l, 0, buf, 64, &need, 0, 2), 0);
    EXPECT_EQ(std::string(buf, 24), std::string("alpha\0beta\0a_name_of_10\0", 24));
    EXPECT_EQ(QLVO_nml_getnames(l, 8, buf, 64, &need, 0, 2), 0);
    EXPECT_EQ(need, 24);
    EXPECT_EQ(std::string(buf, 24), std::string("alpha  \0beta   \0a_name_\0", 24));
    // Appending at the count, removing from the middle.
    EXPECT_EQ(QLVO_nml_addnames(l, "delta", 3, 3), 0);
    EXPECT_EQ(QLVO_nml_removenames(l, 1, 2), 0);
    EXPECT_EQ(QLVO_nml_getnamecount(l, &n), 0);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(QLVO_nml_findname(l, "delta", &idx), 0);
    EXPECT_EQ(idx, 1);
}

TEST_F(NameList, Refusals) {
    ASSERT_EQ(QLVO_nml_addnames(l, "a\0b\0c", 0, 2), 0);
    char buf[8];
    const std::string tooLong(NAMES_MAX_LENGTH, 'q');
    // Each refusal raises its message on the list (its last error).
    struct Case {
        const char *what;
        int rc, msg;
        int (*call)(QLVOnamelist, char *, const char *);
    } cases[] = {
        {"duplicate", 1, MSG_NML_DUPLICATE_NAMES,
         [](QLVOnamelist x, char *, const char *) { return QLVO_nml_addnames(x, "x\0x", 3, 4); }},
        {"first beyond count", 1, MSG_ARG_OUT_OF_RANGE,
         [](QLVOnamelist x, char *, const char *) { return QLVO_nml_addnames(x, "z", 4, 4); }},
        {"last below first", 1, MSG_ARG_TOO_SMALL,
         [](QLVOnamelist x, char *, const char *) { return QLVO_nml_addnames(x, "z", 2, 1); }},
        {"get first", 1, MSG_ARG_OUT_OF_RANGE,
         [](QLVOnamelist x, char *b, const char *) { return QLVO_nml_getnames(x, 0, b, 8, nullptr, 3, 3); }},
        {"get last", 1, MSG_ARG_OUT_OF_RANGE,
         [](QLVOnamelist x, char *b, const char *) { return QLVO_nml_getnames(x, 0, b, 8, nullptr, 1, 0); }},
        {"null buffer", 1, MSG_ARRAYSIZE_ERROR,
         [](QLVOnamelist x, char *, const char *) { return QLVO_nml_getnames(x, 0, nullptr, 8, nullptr, 0, 0); }},
        {"short buffer", 1, MSG_ARRAYSIZE_ERROR,
         [](QLVOnamelist x, char *b, const char *) { return QLVO_nml_getnames(x, 0, b, 3, nullptr, 0, 2); }},
        {"remove last", 1, MSG_ARG_OUT_OF_RANGE,
         [](QLVOnamelist x, char *, const char *) { return QLVO_nml_removenames(x, 0, 3); }},
        {"too long", 4, MSG_NML_NAME_TOO_LONG,
         [](QLVOnamelist x, char *, const char *t) { return QLVO_nml_addnames(x, t, 3, 3); }},
    };
    for (const Case &k : cases) {
        const long before = raised(k.msg);
        EXPECT_EQ(k.call(l, buf, tooLong.c_str()), k.rc) << k.what;
        EXPECT_EQ(raised(k.msg), before + 1) << k.what;
    }
    int n = 0;
    QLVO_nml_getnamecount(l, &n);
    EXPECT_EQ(n, 3);  // nothing stored by the refused adds
    // Last error text and its length.
    int len = 0;
    EXPECT_EQ(QLVO_nml_getlasterror(l, nullptr, nullptr, 0, &len), 0);
    EXPECT_GT(len, 1);
    std::vector<char> text(static_cast<size_t>(len));
    int code = 0;
    EXPECT_EQ(QLVO_nml_getlasterror(l, &code, text.data(), len, nullptr), 0);
    EXPECT_NE(std::strstr(text.data(), "shorter than 1048575"), nullptr) << text.data();
    EXPECT_EQ(QLVO_nml_destroy(nullptr), 32);
}

TEST_F(NameList, CopyInChunks) {
    QLVOnamelist dst = nullptr;
    ASSERT_EQ(QLVO_nml_create(&dst), 0);
    ASSERT_EQ(QLVO_nml_addnames(dst, "old", 0, 0), 0);
    std::string all;
    for (int i = 0; i < 1000; ++i) all += "name" + std::to_string(i) + '\0';
    ASSERT_EQ(QLVO_nml_addnames(l, all.data(), 0, 999), 0);
    ASSERT_EQ(QLVO_nml_copynames(dst, l), 0);
    int n = 0;
    QLVO_nml_getnamecount(dst, &n);
    EXPECT_EQ(n, 1000);
    std::vector<char> out(all.size());
    int need = 0;
    ASSERT_EQ(QLVO_nml_getnames(dst, 0, out.data(), static_cast<int>(out.size()), &need, 0, 999), 0);
    EXPECT_EQ(std::string(out.data(), out.size()), all);
    EXPECT_EQ(QLVO_nml_destroy(dst), 0);
}

TEST_F(NameList, ListLeftOverAtReleaseIsFreed) {
    QLVOnamelist spare = nullptr;
    ASSERT_EQ(QLVO_nml_create(&spare), 0);
    ASSERT_EQ(QLVO_nml_addnames(spare, "kept", 0, 0), 0);
    // Not destroyed: the global release frees it (checked by the sanitiser builds).
}

class NameListView : public NameList {
  protected:
    void SetUp() override {
        NameList::SetUp();
        ASSERT_EQ(QLVOcreateprob(&p), 0);
        ASSERT_EQ(newprob_init_dimensions(p, 3, 4, 0), 0);
        p->ca.icom.istate = 1;
    }
    void TearDown() override {
        EXPECT_EQ(QLVOdestroyprob(p), 0);
        NameList::TearDown();
    }
    QLVOprob p = nullptr;
};

TEST_F(NameListView, ViewsReadTheProblemsNames) {
    for (int style : {1, 0}) {
        p->ca.issv.cstyle = style;
        QLVOnamelist cols = nullptr;
        ASSERT_EQ(QLVOgetnamelistobject(p, 2, &cols), 0);
        ASSERT_NE(cols, nullptr);
        ASSERT_EQ(QLVOresetnames(p, 2), 0);
        ASSERT_EQ(QLVOaddnames(p, 2, "x0", 1 - style, 1 - style), 0);
        int n = 0;
        EXPECT_EQ(QLVO_nml_getnamecount(cols, &n), 0);
        EXPECT_EQ(n, 4);
        int idx = -2;
        EXPECT_EQ(QLVO_nml_findname(cols, "x0", &idx), 0);
        EXPECT_EQ(idx, 0) << "style " << style;  // a view counts from 0
        char buf[32];
        int need = 0;
        EXPECT_EQ(QLVO_nml_getnames(cols, 0, buf, 32, &need, 0, 1), 0);
        EXPECT_EQ(std::string(buf, 6), std::string("x0\0C2\0", 6));
        EXPECT_EQ(QLVO_nml_getnames(cols, 4, buf, 32, &need, 0, 1), 0);
        EXPECT_EQ(need, 8);
        EXPECT_EQ(std::string(buf, 8), std::string("x0 \0C2 \0", 8));
        EXPECT_EQ(QLVO_nml_getmaxnamelen(cols, &n), 0);
        EXPECT_EQ(n, 8);
        // Read-only; destroy changes nothing.
        const long ro = raised(MSG_NML_PROB_READONLY);
        EXPECT_EQ(QLVO_nml_addnames(cols, "y", 0, 0), 1);
        EXPECT_EQ(raised(MSG_NML_PROB_READONLY), ro + 1);
        EXPECT_EQ(QLVO_nml_destroy(cols), 0);
        EXPECT_EQ(QLVO_nml_getnamecount(cols, &n), 0);
        EXPECT_EQ(n, 4);
        // A stand-alone copy of the view.
        ASSERT_EQ(QLVO_nml_copynames(l, cols), 0);
        EXPECT_EQ(QLVO_nml_findname(l, "C4", &idx), 0);
        EXPECT_EQ(idx, 3);
        EXPECT_EQ(QLVO_nml_copynames(cols, l), 1);
    }
}

TEST_F(NameListView, KindsAndPresolvedCounts) {
    QLVOnamelist v = nullptr;
    const long bad = raised(MSG_INVALID_NAMESTYPE);
    EXPECT_EQ(QLVOgetnamelistobject(p, 4, &v), 32);
    EXPECT_EQ(raised(MSG_INVALID_NAMESTYPE), bad + 1);
    EXPECT_EQ(QLVOgetnamelistobject(p, 1, nullptr), 0);
    int n = 0;
    ASSERT_EQ(QLVOgetnamelistobject(p, 1, &v), 0);
    EXPECT_EQ(QLVO_nml_getnamecount(v, &n), 0);
    EXPECT_EQ(n, 3);
    ASSERT_EQ(QLVOgetnamelistobject(p, 3, &v), 0);
    EXPECT_EQ(QLVO_nml_getnamecount(v, &n), 0);
    EXPECT_EQ(n, 0);
    // Presolved: the column view lists the original columns.
    auto &c = p->ca.icom;
    c.nrowo = 3, c.kscolo = c.kscol, c.nseqo = c.nseq, c.nseq = c.kscol, c.probstatus = 0x2;
    ASSERT_EQ(QLVOgetnamelistobject(p, 2, &v), 0);
    EXPECT_EQ(QLVO_nml_getnamecount(v, &n), 0);
    EXPECT_EQ(n, 4);
}

}  // namespace

// Catalogue entries, prefixes and the text tool kit.
#include <cmath>
#include <cstring>
#include <string>

#include "msg_fixture.h"
#include "msg/roriv4e.h"

namespace {

struct EntryCase {
    int id;
    const char *name;
    int type;
    int printed;
    const char *format;
};

TEST(Catalogue, SpotEntries) {
    const EntryCase cases[] = {
        {0, "DummyZeroMessage", 0, 0, ""},
        {14, "MSG_INSUFFICIENTMEMORY", 4, 20, "Out of memory (%d)"},
        {15, "MSG_INSUFFICIENTMEMORY_GENERIC", 4, 20, "Out of memory (%d)"},
        {72, "MSG_TOOMANYROWS", 4, 73, "Problem has too many rows. The maximum is %d"},
        {179, "MSG_RESOURCECREATIONFAILURE", 4, 169, "Failed to create resource : `%s'"},
        {209, "MSG_GENERIC_CA_WARNING", 3, 204, "%s `%s'"},
        {479, "MSG_INVALIDSTRINGSIZE", 4, 604, "String passed as parameter is too long"},
        {696, "MSG_LIMITEXCEEDED", 4, 909, "Number of %s (%I64i) exceeds the limit (%I64i) for %s"},
        {787, "MSG_NULLOBJECT", 4, 1057, "You may not pass a NULL %s as parameter '%s' of function %s"},
        {834, "MSG_BLANKLINE", 1, 9999, ""},
        {845, "MSG_DISPLAYCSTRING", 1, 9999, "%s"},
        {947, "MSG_LASTMESSAGEREPEATED", 1, 9999, "Last message repeated %d time%s"},
        {956, "MSG_LOGFILEFAILEDTOOPEN", 4, 9999, "Failed to open log file : %.*s"},
        {1001, "MSG_DISPLAYDETIMEDCSTRING", 1, 9999, "%.3e:%s"},
    };
    for (const auto &c : cases) {
        const MessageCatalogueEntry &e = zq_Messaging_Entry(c.id);
        EXPECT_STREQ(c.name, e.name) << c.id;
        EXPECT_EQ(c.id, e.id);
        EXPECT_EQ(c.type, e.type) << c.id;
        EXPECT_EQ(c.printed, e.printed) << c.id;
        EXPECT_STREQ(c.format, e.format) << c.id;
    }
    EXPECT_EQ(14, MSG_INSUFFICIENTMEMORY);
    EXPECT_EQ(845, MSG_DISPLAYCSTRING);
    EXPECT_EQ(1017, kMsgCatalogueSize);
}

TEST(Catalogue, CountsAndOrder) {
    int entries = 0, info = 0, warn = 0, err = 0, last = 0;
    for (int id = 0; id < kMsgCatalogueSize; ++id) {
        const MessageCatalogueEntry &e = zq_MessageCatalogue[id];
        ASSERT_EQ(id, e.id);
        ASSERT_NE(nullptr, e.format);
        if (!e.name) continue;
        ++entries;
        info += e.type == 1;
        warn += e.type == 3;
        err += e.type == 4;
        if (e.printed != kMsgNoNumber) {
            EXPECT_GE(e.printed, last) << id;
            last = e.printed;
        }
    }
    EXPECT_EQ(992, entries);  // with the rights statement 57 of the start banner
    EXPECT_EQ(449, info);
    EXPECT_EQ(183, warn);
    EXPECT_EQ(359, err);
}

TEST(Catalogue, TypeAndNumberLookups) {
    struct {
        int id, rc, type, printed;
    } cases[] = {{1, 0, 1, 1}, {1016, 0, 3, 9999}, {14, 0, 4, 20}, {0, 1, -7, -1}, {1017, 1, -7, -1}, {-3, 1, -7, -1}};
    for (auto &c : cases) {
        int type = -7, printed = -7;
        EXPECT_EQ(c.rc, zq_Messaging_GetTypeAndNumber(c.id, &type, &printed)) << c.id;
        EXPECT_EQ(c.type, type) << c.id;
        EXPECT_EQ(c.printed, printed) << c.id;
    }
    EXPECT_EQ(2, zq_Messaging_CountFormatPercents(947));
    EXPECT_EQ(0, zq_Messaging_CountFormatPercents(834));
}

TEST_F(MsgTest, PrefixesOfWarningsAndErrors) {
    TestProblem *p = problem();
    zq_Messaging_Raise(&p->h, "", 0, 0, MSG_INSUFFICIENTMEMORY, 5);
    zq_Messaging_Raise(&p->h, "", 0, 0, MSG_INSUFFICIENTMEMORY_GENERIC, 6);
    zq_Messaging_Raise(&p->h, "", 0, 0, MSG_INVALIDSTRINGSIZE);
    zq_Messaging_Raise(&p->h, "", 0, 0, MSG_GENERIC_CA_WARNING, "Control", "X");
    zq_Messaging_Raise(&p->h, "", 0, 0, MSG_GENERICERRORMSG, "free text");
    zq_Messaging_Raise(&p->h, "", 0, 0, MSG_DISPLAYCSTRING, "plain %d text");
    zq_Messaging_Raise(&p->h, "", 0, 0, MSG_BLANKLINE);
    zq_Messaging_Raise(&p->h, "", 0, 0, 0);
    const char *want[] = {"?20 Error: Out of memory (5)",
                          "?20 Error: Out of memory (6)",
                          "?604 Error: String passed as parameter is too long",
                          "?204 Warning: Control `X'",
                          "?9999 Error: free text",
                          "plain %d text",
                          ""};
    ASSERT_EQ(std::size(want), p->lines.size());
    for (size_t i = 0; i < std::size(want); ++i) EXPECT_EQ(want[i], p->lines[i]);
    EXPECT_EQ(32, p->ps.err.errorCode);
    EXPECT_EQ(9999, p->ps.err.errorNumber);
    EXPECT_STREQ("?9999 Error: free text", p->ps.msg.lastErrorText);
}

TEST_F(MsgTest, CatalogueFormsOfTheEngine) {
    TestProblem *p = problem();
    p->ps.msg.outputTolerance = 1e-9;
    zq_Messaging_Raise(&p->h, "", 0, 0, MSG_LIMITEXCEEDED, "elements", int64_t{3000000000}, int64_t{2147483647},
                       "QLVOaddrows");
    zq_Messaging_Raise(&p->h, "", 0, 0, MSG_DISPLAYDOUBLE, 0.5);
    zq_Messaging_Raise(&p->h, "", 0, 0, MSG_DISPLAYDOUBLE, 12345678901.0);
    zq_Messaging_Raise(&p->h, "", 0, 0, MSG_DISPLAYPADDEDSTRING, 6, "ab");
    const std::vector<std::string> want = {
        "?909 Error: Number of elements (3000000000) exceeds the limit (2147483647) for QLVOaddrows",
        "     .500000", " 1.23457E+10", "ab    "};
    EXPECT_EQ(want, p->lines);
}

TEST_F(MsgTest, RaiseOnDestroyedObjectDoesNothing) {
    TestProblem *p = problem();
    p->h.kind = kObjDestroyed;
    zq_Messaging_Raise(&p->h, "", 0, 0, MSG_EMPTYMATRIX);
    p->h.kind = kObjProblem;
    EXPECT_TRUE(p->lines.empty());
    EXPECT_EQ(0, p->ps.err.errorCode);
}

TEST(FormatDouble, TwelveCharacterForm) {
    struct {
        double value;
        const char *text;
    } cases[] = {{1e-12, "     .000000"},          {12345678901.0, " 1.23457E+10"}, {99999999999.0, " 1.00000E+11"},
                 {0.0009999999999, " 1.00000E-03"}, {-0.0009999999999, "-1.00000E-03"}, {0.5, "     .500000"},
                 {-0.5, "    -.500000"},            {0.0, "     .000000"},   {0.0005, " 5.00000E-04"},
                 {123456.5, " 123456.5000"},
                 // never a made-up exponent for infinities and NaN; the smallest values scale right
                 {HUGE_VAL, "    Infinity"}, {-HUGE_VAL, "   -Infinity"}, {NAN, "         NaN"},
                 {1.7976931348623157e308, " 1.79769E+308"}, {-1.7976931348623157e308, "-1.79769E+308"}};
    double tol = 1e-9;
    for (auto &c : cases) {
        char out[kMsgDoubleTextSize];
        zq_Messaging_FormatDouble(&tol, c.value, 6, out, 0);
        EXPECT_STREQ(c.text, out) << c.value;
    }
    char out[kMsgDoubleTextSize];
    double none = 0;  // no tolerance: the smallest subnormal keeps its digits
    zq_Messaging_FormatDouble(&none, 4.9406564584124654e-324, 6, out, 0);
    EXPECT_STREQ(" 4.94066E-324", out);
}

TEST(TextBuffer, GrowthSeekRead) {
    TkText *t = tk_text_new();
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(1, tk_text_printf(t, "%s", "a"));
    EXPECT_EQ(256, t->capacity);
    std::string big(300, 'x');
    EXPECT_EQ(300, tk_text_printf(t, "%s", big.c_str()));
    EXPECT_EQ(512, t->capacity);
    EXPECT_EQ(301, t->size);
    t->position = t->size = 0;
    tk_text_printf(t, "0123456789");
    EXPECT_EQ(0, tk_text_seek(t, 3, 2));
    EXPECT_EQ(7, tk_text_tell(t));
    EXPECT_EQ(0, tk_text_seek(t, -5, 0));
    EXPECT_EQ(0, tk_text_tell(t));
    EXPECT_EQ(1, tk_text_seek(t, 1, 3));
    EXPECT_EQ(0, tk_text_tell(t));
    tk_text_seek(t, 5, 0);
    char buf[16] = {};
    EXPECT_EQ(5u, tk_text_read(buf, 4, 3, t));
    EXPECT_STREQ("56789", buf);
    EXPECT_EQ(1, tk_text_eof(t));
    tk_text_free(&t);
    EXPECT_EQ(nullptr, t);
}

TEST(TextBuffer, BoundedFormatting) {
    struct {
        const char *text;
        int result;
        const char *kept;
    } cases[] = {{"1234567", 7, "1234567"}, {"12345678", 8, "1234567"}, {"1234567890", 8, "1234567"}, {"", 0, ""}};
    for (auto &c : cases) {
        char buf[8];
        EXPECT_EQ(c.result, format_bounded(buf, sizeof buf, "%s", c.text)) << c.text;
        EXPECT_STREQ(c.kept, buf);
    }
}

TEST(TextBuffer, QueueRecordsAndDrain) {
    TkTextQueue q;
    ASSERT_EQ(0, tk_textqueue_init(&q, 0));
    EXPECT_EQ('\n', q.separator);
    EXPECT_EQ(2, tk_log_item(&q, "%s", "a"));
    EXPECT_EQ(3, tk_log_item(&q, "%s", "b"));
    char buf[16];
    EXPECT_EQ(3u, tk_textqueue_read(&q, buf, sizeof buf));
    EXPECT_STREQ("a:b", buf);
    tk_log_item(&q, "c");
    EXPECT_EQ(1u, tk_textqueue_read(&q, buf, sizeof buf));
    EXPECT_STREQ("c", buf);
    tk_textqueue_clear(&q);
}

TEST(TextBuffer, DecomposeDouble) {
    double m;
    int e;
    tk_decompose_double(nullptr, 12345.0, &m, &e);
    EXPECT_EQ(4, e);
    EXPECT_NEAR(1.2345, m, 1e-12);
    tk_decompose_double(nullptr, 0.001, &m, &e);
    EXPECT_EQ(-3, e);
    EXPECT_NEAR(1.0, m, 1e-12);
}

}  // namespace

// Tests of textfile: the plain text routines and the file-name routines,
// as tables of cases.
#include "util/textfile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(PlainText, Trims) {
    struct Case { const char *in, *right, *left, *chomp; } cases[] = {
        {"ab \t\n", "ab", "ab \t\n", "ab \t"},
        {"   ", "", "", "   "},
        {"  ab ", "  ab", "ab ", "  ab "},
        {"ab\r\n\n", "ab", "ab\r\n\n", "ab"},
        {"a\rb\n", "a\rb", "a\rb\n", "a\rb"},
        {"", "", "", ""},
        {"\n\r\n", "", "", ""},
    };
    for (const auto &c : cases) {
        char buf[32];
        std::strcpy(buf, c.in);
        EXPECT_EQ(strutils_TrimRight(buf), buf);
        EXPECT_STREQ(buf, c.right) << c.in;
        std::strcpy(buf, c.in);
        EXPECT_EQ(strutils_TrimLeft(buf), buf);
        EXPECT_STREQ(buf, c.left) << c.in;
        std::strcpy(buf, c.in);
        EXPECT_EQ(strutils_Chomp(buf), buf);
        EXPECT_STREQ(buf, c.chomp) << c.in;
    }
    EXPECT_EQ(strutils_TrimRight(nullptr), nullptr);
    EXPECT_EQ(strutils_TrimLeft(nullptr), nullptr);
    EXPECT_EQ(strutils_Chomp(nullptr), nullptr);
}

TEST(PlainText, Comparisons) {
    EXPECT_EQ(strutils_StrEqual(nullptr, nullptr), 1);
    EXPECT_EQ(strutils_StrEqual(nullptr, ""), 0);
    EXPECT_EQ(strutils_StrEqual("", nullptr), 0);
    EXPECT_EQ(strutils_StrEqual("ab", "ab"), 1);
    EXPECT_EQ(strutils_StrEqual("ab", "aB"), 0);
    struct Case { const char *text, *part; int starts, starts_nc, ends, ends_nc; } cases[] = {
        {"model.mps", "model", 1, 1, 0, 0},  {"model.mps", "MODEL", 0, 1, 0, 0},
        {"model.mps", ".mps", 0, 0, 1, 1},   {"model.mps", ".MPS", 0, 0, 0, 1},
        {"ab", "abc", 0, 0, 0, 0},           {"abc", "", 1, 1, 1, 1},
        {"", "", 1, 1, 1, 1},                {"abc", "abc", 1, 1, 1, 1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(strutils_StartsWith(c.text, c.part), c.starts) << c.text << " " << c.part;
        EXPECT_EQ(strutils_StartsWithNoCase(c.text, c.part), c.starts_nc) << c.text << " " << c.part;
        EXPECT_EQ(strutils_EndsWith(c.text, c.part), c.ends) << c.text << " " << c.part;
        EXPECT_EQ(strutils_EndsWithNoCase(c.text, c.part), c.ends_nc) << c.text << " " << c.part;
    }
    struct Trail { const char *a, *b; size_t n; int expect; } trails[] = {
        {"abc", "abc  ", 10, 1}, {"abc", "abcd", 10, 0}, {"abx", "aby", 2, 1}, {"abc  x", "abc", 10, 0},
        {"abc  x", "abc", 5, 1}, {"abc", "abc", 10, 1},  {"", " \t", 10, 1},   {"abc", "abd", 3, 0},
    };
    for (const auto &t : trails)
        EXPECT_EQ(strutils_StrnEqualIgnoreTrailingSpace(t.a, t.b, t.n), t.expect) << t.a << "|" << t.b << "|" << t.n;
}

TEST(PlainText, LengthsAndBrackets) {
    EXPECT_EQ(strutils_strnlen("abcdef", 3), 3u);
    EXPECT_EQ(strutils_strnlen("ab", 10), 2u);
    EXPECT_EQ(strutils_strnlen("", 10), 0u);
    const char block[] = "a\0b\0c";
    EXPECT_EQ(strutils_MultiStringLength("ab\0c", 2), 5u);
    EXPECT_EQ(strutils_MultiStringLength(block, 3), 6u);
    EXPECT_EQ(strutils_MultiStringLength(nullptr, 2), 0u);
    EXPECT_EQ(strutils_MultiStringLength(block, 0), 0u);
    const char pairs[][2] = {{'(', ')'}, {'<', '>'}, {'[', ']'}, {'{', '}'}};
    for (const auto &p : pairs) EXPECT_EQ(strutils_ClosingBracket(p[0]), p[1]);
}

TEST(PlainTextDeathTest, UnknownBracket) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(strutils_ClosingBracket('x'), testing::ExitedWithCode(1),
                "Error in 'strutils' line 252: Unknown closing bracket for opening bracket 'x'");
}

TEST(FileNames, MatchAndHasExtension) {
    struct Case { const char *name, *ext; int match; } cases[] = {
        {"model.MPS", "mps", 6}, {"model.mps", ".mps", 6}, {"modelmps", "mps", 0}, {".mps", ".mps", 1},
        {"lp", "mps", 0},        {"mps", "mps", 0},        {"a.b.lp", "LP", 4},    {"dir.x/m.mps", "mps", 8},
    };
    for (const auto &c : cases) EXPECT_EQ(path_match_ext(c.name, c.ext), c.match) << c.name << " " << c.ext;
    struct Has { const char *name; int has; } has[] = {
        {"model", 0}, {"model.lp", 1}, {"old.dir/model", 0}, {"old.dir\\model", 0}, {"a\\b.c/d.e", 1}, {"x.", 1},
    };
    for (const auto &h : has) EXPECT_EQ(path_has_ext(h.name), h.has) << h.name;
}

TEST(FileNames, Appends) {
    struct Case { const char *name; int size; const char *ext; int mode; int result; const char *after; } cases[] = {
        {"model", 10, "mps", 0, 0, "model.mps"},   {"model2", 10, "mps", 0, -3, "model2"},
        {"model", 10, "MpS", 1, 0, "model.MPS"},   {"model", 10, "MpS", 2, 0, "model.mps"},
        {"model", 9, "mps", 0, -3, "model"},       {"", 2, "", 0, 0, "."},
    };
    for (const auto &c : cases) {
        char buf[16];
        std::memset(buf, 'Z', sizeof buf);
        std::strcpy(buf, c.name);
        EXPECT_EQ(path_add_ext_case(buf, c.size, c.ext, c.mode), c.result) << c.name;
        EXPECT_STREQ(buf, c.after);
    }
    // mode 0 fills the rest of the buffer with NUL bytes
    char buf[16];
    std::memset(buf, 'Z', sizeof buf);
    std::strcpy(buf, "m");
    ASSERT_EQ(path_add_ext_case(buf, 12, "lp", 0), 0);
    for (int i = 4; i < 12; ++i) EXPECT_EQ(buf[i], '\0') << i;
    EXPECT_EQ(buf[12], 'Z');

    struct Default { const char *name; const char *after; int result; } defaults[] = {
        {"old.dir/model", "old.dir/model.mps", 0},
        {"old.dir\\model", "old.dir\\model.mps", 0},
        {"old.dir/model.lp", "old.dir/model.lp", 0},
        {"a_very_long_model_name", "a_very_long_model_name", -3},
    };
    for (const auto &d : defaults) {
        char name[24];
        std::strcpy(name, d.name);
        EXPECT_EQ(path_add_default_ext(name, sizeof name, "mps"), d.result) << d.name;
        EXPECT_STREQ(name, d.after);
    }
}

TEST(FileNames, FileNameArgument) {
    char buf[64] = "unchanged";
    path_FileNameArg none{1, 0, "abc"};
    EXPECT_EQ(path_copy_filename_arg(&none, buf), 0);
    EXPECT_STREQ(buf, "unchanged");
    path_FileNameArg arg{3, 7, "xxmodelyy"};
    EXPECT_EQ(path_copy_filename_arg(&arg, buf), 1);
    EXPECT_STREQ(buf, "model");
    EXPECT_EQ(path_get_filename_arg(nullptr, buf), 0);  // no argument given
    char name[16];
    EXPECT_EQ(path_from_probname(nullptr, name, sizeof name, "lp"), PATH_NO_FIT);  // no name: no file name
}

TEST(FileNames, FindWithExtension) {
    const char *t = std::getenv("TMPDIR");
    std::string dir = std::string(t && *t ? t : "/tmp") + "/qlvo_textfile_" + std::to_string(getpid());
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    std::string base = dir + "/model";
    auto touch = [](const std::string &p) {
        FILE *f = std::fopen(p.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    };
    const char *exts[] = {"mps", "lp", nullptr};
    char out[PATH_WORK_SIZE] = "";
    EXPECT_EQ(path_find_with_ext(base.c_str(), exts, out), -1);
    touch(base + ".LP");  // found in the upper-case pass
    EXPECT_EQ(path_find_with_ext(base.c_str(), exts, out), 1);
    EXPECT_EQ(std::string(out), base + ".LP");
    touch(base + ".lp");  // as given comes first
    EXPECT_EQ(path_find_with_ext(base.c_str(), exts, out), 1);
    EXPECT_EQ(std::string(out), base + ".lp");
    touch(base + ".mps");
    EXPECT_EQ(path_find_with_ext(base.c_str(), exts, nullptr), 0);
    std::string too_long(PATH_WORK_SIZE, 'a');
    EXPECT_EQ(path_find_with_ext(too_long.c_str(), exts, out), -1);
    for (const char *e : {".LP", ".lp", ".mps"}) std::remove((base + e).c_str());
    rmdir(dir.c_str());
}

}  // namespace

// Tests of the text utilities, command-line words and option report lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "util/utils4c_text.h"

#include "ds/chained_hash_instances.h"

namespace {

TEST(HashStep, ReferenceValues) {
    struct Case {
        uint32_t in, out;
    };
    const Case cases[] = {
        {0u, 2336813776u},  // zero counts as 1234
        {1234u, 2336813776u},
        {2336813776u, 3046642243u},
        {3046642243u, 255998516u},
        {1u, 2938272695u},
        {0xFFFFFFFFu, 75334879u},
    };
    for (const Case &c : cases) {
        uint32_t s = c.in;
        EXPECT_EQ(zq_utils4c_HashStep(&s), c.out) << c.in;
        EXPECT_EQ(s, c.out);
    }
}

TEST(TextEditing, TrimAndPad) {
    char buffer[64];
    const char *ab = "ab";
    EXPECT_STREQ(zq_utils4c_TrimBlanksCopy("  ab  ", buffer), "ab");
    EXPECT_EQ(zq_utils4c_TrimBlanksCopy(ab, buffer), ab);  // the text itself
    EXPECT_STREQ(zq_utils4c_TrimBlanksCopy("   ", buffer), "");
    EXPECT_STREQ(zq_utils4c_TrimBlanksCopy("\ta b\t", buffer), "a b");
    std::strcpy(buffer, "x y \t ");
    EXPECT_STREQ(zq_utils4c_TrimRightInPlace(buffer), "x y");
    std::strcpy(buffer, " a\tb\nc\r d");
    EXPECT_STREQ(zq_utils4c_RemoveWhitespace(buffer), "abc\rd");
    struct Pad {
        const char *source;
        int width, right;
        const char *expected;
    } pads[] = {{"abc", 5, 0, "abc  "}, {"abc", 5, 1, "  abc"}, {"abcdef", 4, 0, "abcd"},
                {"abcdef", 4, 1, "cdef"}, {"", 2, 1, "  "},      {"abc", 0, 0, ""}};
    for (const Pad &p : pads)
        EXPECT_STREQ(zq_utils4c_PadToWidth(p.source, buffer, p.width, p.right), p.expected) << p.source;
    std::strcpy(buffer, "world");
    EXPECT_STREQ(zq_utils4c_Prepend("hello ", buffer), "hello world");
    EXPECT_STREQ(zq_utils4c_Prepend("", buffer), "hello world");
}

TEST(TextEditing, DropFront) {
    struct Case {
        const char *text;
        int length, count;
        const char *expected;
        int index;
    } cases[] = {
        {"abcdef", 7, 2, "cdef", 4},   // NUL included in the length: found among the moved
        {"abcdef", 6, 2, "cdef", -1},  // no NUL among the moved characters
        {"abcdef", 7, 0, "abcdef", 6},
        {"abcdef", 7, -3, "abcdef", 6},
        {"abcdef", 7, 7, "", 0},
        {"abcdef", 7, 9, "", 0},
    };
    for (const Case &c : cases) {
        char buffer[16] = {};
        std::strcpy(buffer, c.text);
        int index = 99;
        zq_utils4c_DropFront(buffer, c.length, c.count, &index);
        EXPECT_EQ(index, c.index) << c.count;
        EXPECT_EQ(std::string(buffer, std::strlen(c.expected)), c.expected) << c.count;
    }
    char empty[1] = {'x'};
    int index = 99;
    zq_utils4c_DropFront(empty, 0, 1, &index);
    EXPECT_EQ(index, -1);
}

TEST(TextEditing, ReplaceCharsAndAll) {
    char out[8];
    EXPECT_EQ(zq_utils4c_ReplaceChars("a,b;c", out, sizeof out, ",;", '_'), 5);
    EXPECT_STREQ(out, "a_b_c");
    EXPECT_EQ(zq_utils4c_ReplaceChars("a,b;c,d,e", out, 6, ",;", ' '), 5);  // cut to size - 1
    EXPECT_STREQ(out, "a b c");
    out[0] = 'z';
    EXPECT_EQ(zq_utils4c_ReplaceChars("abc", out, 0, "b", 'x'), 0);
    EXPECT_EQ(out[0], 'z');
    char inPlace[] = "x.y.z.w.v";
    EXPECT_EQ(zq_utils4c_ReplaceChars(inPlace, inPlace, 1, ".", '/'), 9);  // in place: unbounded
    EXPECT_STREQ(inPlace, "x/y/z/w/v");

    struct Case {
        const char *text, *pattern, *replacement, *expected;
    } cases[] = {
        {"aaa", "aa", "b", "ba"},           {"a.b.c", ".", "::", "a::b::c"}, {"abc", "x", "y", "abc"},
        {"abcabc", "abc", "", ""},          {"", "a", "b", ""},              {"xyz", "", "q", "xyz"},
        {"long long", "long", "short", "short short"},
    };
    for (const Case &c : cases) {
        char *r = zq_utils4c_ReplaceAll(c.text, c.pattern, c.replacement);
        ASSERT_NE(r, nullptr);
        EXPECT_STREQ(r, c.expected) << c.text;
        std::free(r);
    }
}

TEST(Splitting, ByChars) {
    struct Case {
        const char *text;
        const char *separators;
        int n;
        std::vector<std::string> expected;
        int countAll;  // with a null item array
    } cases[] = {
        {"a,b,,c", ",", 10, {"a", "b", "", "c"}, 4},
        {"a,", ",", 10, {"a", ""}, 2},
        {"", ",", 10, {}, 0},
        {",", ",", 10, {"", ""}, 2},
        {"a,b;c", ",;", 10, {"a", "b", "c"}, 3},
        {"a,b,c,d", ",", 2, {"a", "b"}, 4},
    };
    for (const Case &c : cases) {
        char buffer[32];
        std::strcpy(buffer, c.text);
        EXPECT_EQ(zq_utils4c_SplitByChars(buffer, c.separators, 0, nullptr), c.countAll) << c.text;
        EXPECT_STREQ(buffer, c.text);  // counting leaves the text alone
        char *items[10];
        ASSERT_EQ(zq_utils4c_SplitByChars(buffer, c.separators, c.n, items), static_cast<int>(c.expected.size()))
            << c.text;
        for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(items[i], c.expected[i]) << c.text;
    }
    char buffer[] = "a,b,c,d";
    char *items[2];
    ASSERT_EQ(zq_utils4c_SplitByChar(buffer, ',', 2, items), 2);
    EXPECT_STREQ(items[1], "b");
    EXPECT_STREQ(buffer + 4, "c,d");  // the rest is left alone
}

TEST(Splitting, JoinTexts) {
    struct Case {
        std::vector<const char *> texts;
        size_t size;
        const char *separator;
        const char *expected;
    } cases[] = {
        {{"abc", "def"}, 7, "--", "abc--d"},
        {{"abc", "def"}, 5, "--", "abc-"},
        {{"abc", "def"}, 20, "--", "abc--def"},
        {{"abc", "def", "g"}, 20, ", ", "abc, def, g"},
        {{"abcdef"}, 4, ",", "abc"},
        {{}, 4, ",", ""},
    };
    for (const Case &c : cases) {
        char buffer[32];
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_STREQ(zq_utils4c_JoinTexts(c.texts.data(), static_cast<int>(c.texts.size()), buffer, c.size,
                                          c.separator),
                     c.expected);
    }
    // A text that already lies at its place is not copied.
    char buffer[16] = "abc";
    const char *texts[] = {buffer, "xy"};
    EXPECT_STREQ(zq_utils4c_JoinTexts(texts, 2, buffer, sizeof buffer, "+"), "abc+xy");
}

TEST(Names, Identifiers) {
    struct Case {
        const char *text;
        int expected;
    } cases[] = {{"abc", 1}, {"_x1", 1}, {"A_9", 1}, {"", 0}, {"1ab", 0}, {"a-b", 0}, {"a b", 0}};
    for (const Case &c : cases) EXPECT_EQ(zq_utils4c_IsIdentifier(c.text), c.expected) << c.text;

    const char *text = "  12ab_3+x";
    const char *cursor = text, *end = nullptr;
    ASSERT_EQ(zq_utils4c_NextIdentifier(&cursor, &end), 1);
    EXPECT_EQ(std::string(cursor, end + 1), "ab_3");
    EXPECT_EQ(*cursor, 'a');
    EXPECT_EQ(*end, '3');
    cursor = end + 1;
    ASSERT_EQ(zq_utils4c_NextIdentifier(&cursor, &end), 1);
    EXPECT_EQ(std::string(cursor, end + 1), "x");
    cursor = end + 1;
    EXPECT_EQ(zq_utils4c_NextIdentifier(&cursor, &end), 0);
}

TEST(Names, FormatCounter) {
    struct Case {
        unsigned value;
        size_t size;
        int result;
        const char *expected;
    } cases[] = {
        {7, 8, 0, "07"},          {99, 8, 0, "99"},           {100, 8, 0, "0100"},     {9999, 8, 0, "9999"},
        {10000, 8, 0, "010000"},  {999999, 8, 0, "999999"},   {1000000, 9, 0, "01000000"},
        {123456789, 11, 0, "0123456789"}, {123456789, 10, 1, "#"}, {7, 2, 1, "#"}, {7, 3, 0, "07"},
    };
    for (const Case &c : cases) {
        char buffer[16];
        std::memset(buffer, '#', sizeof buffer);
        buffer[1] = 0;
        EXPECT_EQ(zq_utils4c_FormatCounter(buffer, c.size, c.value), c.result) << c.value;
        EXPECT_STREQ(buffer, c.expected) << c.value;
    }
}

TEST(Names, UniqueNameWithoutTable) {
    char *buffer = nullptr;
    size_t size = 0;
    int counter = 41;
    ASSERT_EQ(zq_utils4c_MakeUniqueName(nullptr, nullptr, &counter, 'R', &buffer, &size), 0);
    EXPECT_STREQ(buffer, "R42");
    EXPECT_EQ(counter, 42);
    ASSERT_EQ(zq_utils4c_MakeUniqueName(nullptr, "base", &counter, 'R', &buffer, &size), 0);
    EXPECT_STREQ(buffer, "base");  // without a table the base is the name
    EXPECT_EQ(counter, 42);
    counter = -5;
    ASSERT_EQ(zq_utils4c_MakeUniqueName(nullptr, nullptr, &counter, 'C', &buffer, &size), 0);
    EXPECT_STREQ(buffer, "C01");
    EXPECT_EQ(counter, 1);
    std::free(buffer);
}

TEST(Names, UniqueNameAgainstTable) {
    zq_I1xStrHashTable *table = nullptr;
    ASSERT_EQ(zq_I1xStrHashTable_Create(&table), 0);
    const char *taken[] = {"x", "x_01"};
    for (const char *t : taken) {
        zq_I1xStrHashTable_Elem e{1, t, 0};
        ASSERT_EQ(zq_I1xStrHashTable_AddValue(table, &e), 0);
    }
    char *buffer = nullptr;
    size_t size = 0;
    int counter = 0;
    ASSERT_EQ(zq_utils4c_MakeUniqueName(table, "x", &counter, 'R', &buffer, &size), 0);
    EXPECT_STREQ(buffer, "x_02");
    EXPECT_EQ(counter, 2);
    counter = 0;
    ASSERT_EQ(zq_utils4c_MakeUniqueName(table, "y", &counter, 'R', &buffer, &size), 0);
    EXPECT_STREQ(buffer, "y");  // absent base: the base itself
    EXPECT_EQ(counter, 0);
    std::free(buffer);
    zq_I1xStrHashTable_Destroy(&table);
}

TEST(Numbers, ToText) {
    char buffer[64];
    EXPECT_STREQ(zq_utils4c_IntToText(-2147483647 - 1, buffer), "-2147483648");
    EXPECT_STREQ(zq_utils4c_UintToText(4294967295u, buffer), "4294967295");
    EXPECT_STREQ(zq_utils4c_DoubleToText("%-10.3f", 2.5, buffer), "2.500");
    EXPECT_STREQ(zq_utils4c_DoubleToText("%g", 1e-5, buffer), "1e-05");

    struct Case {
        std::vector<int> values;
        size_t size;
        const char *expected;
        int remaining;
    } cases[] = {
        {{1, -22, 333}, 32, "1, -22, 333", 0},
        {{1, -22, 333}, 9, "1, -22", 1},  // "333" needs 2 + 3 + 1 more
        {{1, -22, 333}, 11, "1, -22", 1},
        {{1, -22, 333}, 12, "1, -22, 333", 0},
        {{0, 0}, 5, "0, 0", 0},
        {{-2147483647 - 1}, 12, "-2147483648", 0},
        {{123}, 3, "", 1},
    };
    for (const Case &c : cases) {
        int remaining = -1;
        zq_utils4c_IntListToText(buffer, c.size, c.values.data(), static_cast<int>(c.values.size()), ", ",
                                 &remaining);
        EXPECT_STREQ(buffer, c.expected) << c.size;
        EXPECT_EQ(remaining, c.remaining) << c.size;
    }
}

TEST(Numbers, ParseDoubleList) {
    struct Case {
        const char *text;
        int n;
        std::vector<double> expected;
    } cases[] = {
        {"1,,3", 10, {1, 0, 3}}, {"1,", 10, {1, -1}},      {"", 10, {}},
        {" , 2.5", 10, {-1, 2.5}}, {"1,2,3,4", 2, {1, 2}}, {"7", 10, {7}},
    };
    for (const Case &c : cases) {
        double values[10];
        double def = std::string(c.text) == "1,,3" ? 0 : -1;
        ASSERT_EQ(zq_utils4c_ParseDoubleList(c.text, ',', def, c.n, values), static_cast<int>(c.expected.size()))
            << c.text;
        for (size_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(values[i], c.expected[i]) << c.text;
    }
}

TEST(Encoding, SixBit) {
    const unsigned char one[] = {0xC1};
    char buffer[64];
    ASSERT_EQ(zq_utils4c_Encode6Bit(one, 1, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "!P");
    EXPECT_EQ(zq_utils4c_Encode6Bit(one, 1, buffer, 2), -1);
    EXPECT_EQ(zq_utils4c_Encode6Bit(one, 1, buffer, 3), 0);
    EXPECT_EQ(zq_utils4c_Encode6BitAlloc(one, 0), nullptr);
    size_t size = 0;
    unsigned char *back = zq_utils4c_Decode6BitAlloc("!P", &size);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(back[0], 0xC1);
    EXPECT_EQ(back[1], 0);
    std::free(back);

    // Round trips of every length up to 40 over random bytes; all characters printable 32..95.
    std::mt19937 rng(5);
    for (size_t n = 1; n <= 40; ++n) {
        std::vector<unsigned char> bytes(n);
        for (auto &b : bytes) b = static_cast<unsigned char>(rng());
        char *text = zq_utils4c_Encode6BitAlloc(bytes.data(), n);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::strlen(text), 4 * (n / 3) + (n % 3 ? n % 3 + 1 : 0));
        for (const char *p = text; *p; ++p) {
            EXPECT_GE(*p, 32);
            EXPECT_LE(*p, 95);
        }
        unsigned char *decoded = zq_utils4c_Decode6BitAlloc(text, &size);
        ASSERT_NE(decoded, nullptr);
        EXPECT_EQ(size, n + 1);
        EXPECT_EQ(std::memcmp(decoded, bytes.data(), n), 0) << n;
        std::free(decoded);
        std::free(text);
    }
}

TEST(Words, RandomWords) {
    char buffer[32];
    uint32_t state = 0;
    bool sawShortest = false, sawLongest = false;
    for (int i = 0; i < 2000; ++i) {
        zq_utils4c_RandomWordHashed(2, 5, buffer, &state);
        size_t n = std::strlen(buffer);
        ASSERT_GE(n, 2u);
        ASSERT_LE(n, 5u);
        sawShortest |= n == 2;
        sawLongest |= n == 5;
        for (size_t k = 0; k < n; ++k) ASSERT_TRUE(buffer[k] >= 'a' && buffer[k] <= 'z');
        zq_utils4c_RandomWord(3, 3, buffer);
        ASSERT_EQ(std::strlen(buffer), 3u);
    }
    EXPECT_TRUE(sawShortest && sawLongest);
    // The same state gives the same word.
    uint32_t a = 77, b = 77;
    char w1[32], w2[32];
    EXPECT_STREQ(zq_utils4c_RandomWordHashed(1, 10, w1, &a), zq_utils4c_RandomWordHashed(1, 10, w2, &b));
}

TEST(Words, NextWordShortlex) {
    struct Case {
        const char *from;
        int maxLength;
        int result;
        const char *expected;
    } cases[] = {
        {"az", 5, 1, "ba"}, {"zz", 2, 0, "zz"}, {"zz", 3, 1, "aaa"}, {"", 3, 1, "a"},
        {"a", 3, 1, "b"},   {"z", 3, 1, "aa"},  {"abz", 3, 1, "aca"}, {"", 0, 0, ""},
    };
    for (const Case &c : cases) {
        char buffer[16];
        std::strcpy(buffer, c.from);
        int length = static_cast<int>(std::strlen(c.from));
        EXPECT_EQ(zq_utils4c_NextWord(buffer, 0, &length, c.maxLength), c.result) << c.from;
        EXPECT_EQ(std::string(buffer, static_cast<size_t>(length)), c.expected) << c.from;
    }
    // All words up to length 2 in order: 26 + 26 * 26 steps.
    char buffer[8] = "";
    int length = 0, steps = 0;
    while (zq_utils4c_NextWord(buffer, 0, &length, 2)) ++steps;
    EXPECT_EQ(steps, 26 + 26 * 26);
}

TEST(Display, RangeBar) {
    struct Case {
        int total, from, to, width;
        const char *expected;
    } cases[] = {
        {10, 2, 5, 12, "_|   |____"}, {10, 0, 10, 12, "|        |"}, {10, 0, 10, 10, "|        |"},
        {10, 5, 2, 12, "____||____"}, {10, -3, 20, 6, "|    |"},  {10, 2, 5, 0, ""},
        {10, 2, 5, 1, "|"},           {10, 2, 5, 2, "||"},        {1, 0, 1, 12, "||"},
    };
    for (const Case &c : cases) {
        char buffer[32];
        zq_utils4c_RangeBar(c.total, c.from, c.to, c.width, buffer);
        EXPECT_STREQ(buffer, c.expected) << c.total << " " << c.from << " " << c.to << " " << c.width;
    }
    char untouched[4] = "abc";
    zq_utils4c_RangeBar(10, 1, 2, -1, untouched);
    EXPECT_STREQ(untouched, "abc");
}

// ---- command-line words -----------------------------------------------------------

TEST(CommandLine, SplitWords) {
    struct Case {
        const char *text;
        int quotes;
        std::vector<std::string> expected;
    } cases[] = {
        {"  a  'b c'd e", 1, {"a", "b cd", "e"}},
        {"  a  'b c'd e", 0, {"a", "'b", "c'd", "e"}},
        {"\"unterminated group", 1, {"unterminated group"}},
        {"x \"\" y", 1, {"x", "", "y"}},
        {"", 1, {}},
        {" \t ", 1, {}},
        {"one", 1, {"one"}},
    };
    for (const Case &c : cases) {
        char buffer[64];
        std::strcpy(buffer, c.text);
        ASSERT_EQ(zq_utils4c_SplitWords(buffer, 0, nullptr, nullptr, c.quotes), static_cast<int>(c.expected.size()))
            << c.text;
        EXPECT_STREQ(buffer, c.text);  // counting changes nothing
        char *words[8];
        int lengths[8];
        ASSERT_EQ(zq_utils4c_SplitWords(buffer, 8, words, lengths, c.quotes), static_cast<int>(c.expected.size()))
            << c.text;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(words[i], c.expected[i]) << c.text;
            EXPECT_EQ(lengths[i], static_cast<int>(c.expected[i].size())) << c.text;
        }
    }
    // At most n words; the rest of the text follows the last word's NUL.
    char buffer[] = "a 'b c' d e";
    char *words[2];
    ASSERT_EQ(zq_utils4c_SplitWords(buffer, 2, words, nullptr, 1), 2);
    EXPECT_STREQ(words[0], "a");
    EXPECT_STREQ(words[1], "b c");
    EXPECT_STREQ(words[1] + 4, "d e");
}

TEST(CommandLine, SplitCommandLine) {
    char text[] = "load 'my file.mps'  -x";
    int count = -1;
    char **vector = nullptr;
    ASSERT_EQ(zq_utils4c_SplitCommandLine(text, &count, &vector), 0);
    ASSERT_EQ(count, 3);
    EXPECT_STREQ(vector[0], "load");
    EXPECT_STREQ(vector[1], "my file.mps");
    EXPECT_STREQ(vector[2], "-x");
    EXPECT_EQ(vector[3], nullptr);
    std::free(vector);
    char empty[] = "";
    ASSERT_EQ(zq_utils4c_SplitCommandLine(empty, &count, &vector), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(vector[0], nullptr);
    std::free(vector);
}

TEST(CommandLine, SplitFields) {
    char text[] = " x  y z";
    char *starts[4];
    int64_t lengths[4];
    ASSERT_EQ(zq_utils4c_SplitFields(text, 2, starts, lengths), 2);
    EXPECT_STREQ(starts[0], "x");
    EXPECT_STREQ(starts[1], "y");
    EXPECT_EQ(lengths[0], 1);
    EXPECT_EQ(lengths[1], 1);
    EXPECT_STREQ(starts[1] + 2, "z");  // not examined
    char all[] = "RHS  row1\t 12.5";
    ASSERT_EQ(zq_utils4c_SplitFields(all, 4, starts, nullptr), 3);
    EXPECT_STREQ(starts[2], "12.5");

    struct Case {
        const char *text;
        std::vector<std::string> expected;
        int unbalanced;
    } cases[] = {
        {"f(a b) c", {"f(a b)", "c"}, 0},
        {"f(a b", {"f(a b"}, 1},
        {"  (a (b c)) d)e f", {"(a (b c))", "d)e", "f"}, 0},
        {"a) b", {"a)", "b"}, 0},
        {"x g)", {"x", "g)"}, 1},
        {"", {}, 0},
    };
    for (const Case &c : cases) {
        char buffer[64];
        std::strcpy(buffer, c.text);
        int unbalanced = -1;
        ASSERT_EQ(zq_utils4c_SplitFieldsParen(buffer, 4, starts, lengths, &unbalanced),
                  static_cast<int>(c.expected.size()))
            << c.text;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(starts[i], c.expected[i]) << c.text;
            EXPECT_EQ(lengths[i], static_cast<int64_t>(c.expected[i].size())) << c.text;
        }
        EXPECT_EQ(unbalanced, c.unbalanced) << c.text;
    }
}

std::vector<std::string> Tokens(const char *block, size_t used, int count) {
    std::vector<std::string> out;
    size_t i = 0;
    while (static_cast<int>(out.size()) < count && i < used) {
        while (i < used && block[i] == 0) ++i;
        out.emplace_back(block + i);
        i += out.back().size();
    }
    return out;
}

TEST(CommandLine, TokenizeInPlace) {
    struct Case {
        const char *text;
        int mode;
        std::vector<std::string> expected;
    } cases[] = {
        {"x<=y+1", 1, {"x", "<=", "y", "+", "1"}},
        {"x<=y+1", 2, {"x", "<", "=", "y", "+", "1"}},
        {"  a.b_c  ( d )", 1, {"a.b_c", "(", "d", ")"}},
        {"x", 1, {"x"}},
        {" ", 1, {}},
        {"ab", 1, {"ab"}},
    };
    for (const Case &c : cases) {
        size_t size = std::strlen(c.text) + 1;  // no spare room: insertions grow the block
        char *block = static_cast<char *>(std::malloc(size));
        std::memcpy(block, c.text, size);
        int tokens = -1;
        ASSERT_EQ(zq_utils4c_TokenizeInPlace(&block, &size, c.mode, &tokens), 0) << c.text;
        ASSERT_EQ(tokens, static_cast<int>(c.expected.size())) << c.text;
        EXPECT_EQ(Tokens(block, size, tokens), c.expected) << c.text;
        std::free(block);
    }
    size_t size = 8;
    char *block = static_cast<char *>(std::malloc(size));
    std::strcpy(block, "a+b");
    int tokens = -1;
    EXPECT_EQ(zq_utils4c_TokenizeInPlace(&block, &size, 0, &tokens), 1);  // mode 0: nothing done
    EXPECT_STREQ(block, "a+b");
    std::free(block);
}

TEST(OptionReport, Lines) {
    struct Case {
        const char *prefix, *name;
        int nameWidth;
        const char *value;
        int valueWidth, source;
        const char *expected;
    } cases[] = {
        {"  ", "tol", 6, "1e-6", 8, 2, "  tol   =    1e-6 ok\n"},
        {"", "maxiter", 3, "123456", 4, 7, "max=3456 commandline\n"},
        {"", "a", 0, "b", 0, 0, "a=b \n"},
        {"-", "a", 2, "b", 2, 1, "-a = b default:nocomline\n"},
        {"", "a", 1, "b", 1, 3, "a=b default:missing\n"},
        {"", "a", 1, "b", 1, 4, "a=b default:parsefail\n"},
        {"", "a", 1, "b", 1, 5, "a=b unrecognized\n"},
        {"", "a", 1, "b", 1, 6, "a=b default:typemismatch\n"},
        {"", "a", 1, "b", 1, 8, "a=b unknown\n"},
        {"", "a", 1, "b", 1, -1, "a=b unknown\n"},
    };
    for (const Case &c : cases) {
        char *text = nullptr;
        size_t size = 0;
        FILE *f = open_memstream(&text, &size);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(zq_utils4c_PrintOptionLine(f, c.name, c.value, c.source, 1, c.prefix, c.nameWidth, c.valueWidth), 0);
        EXPECT_EQ(zq_utils4c_PrintOptionLine(f, c.name, c.value, c.source, 0, c.prefix, c.nameWidth, c.valueWidth), 0);
        std::fclose(f);
        EXPECT_EQ(std::string(text, size), c.expected) << c.name;
        std::free(text);
    }
}

}  // namespace

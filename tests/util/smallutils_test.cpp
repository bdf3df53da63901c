// Tests of the small utilities: the doubly linked list and pair enumerator,
// typed value texts and aligned blocks, decimal text arithmetic, and the CSV
// parser with the key/value list, each as a table of the worked cases.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "util/csvparse.h"
#include "util/dectext.h"
#include "util/dlist.h"
#include "util/typedtext.h"

namespace {

TEST(DList, OrderPrintAndUnsupported) {
    auto *l = static_cast<dlist *>(dlist_new());
    for (int v : {1, 2, 3}) ASSERT_NE(dlist_push_back(l, v, v * 10), nullptr);
    dlist_push_front(l, 0, 0);
    EXPECT_EQ(l->count, 4);
    std::vector<int> order;
    for (dlist_node *n = l->first; n; n = n->next) order.push_back(n->value);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
    testing::internal::CaptureStdout();
    dlist_print(&l->first);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::count(out.begin(), out.end(), '\t'), 4);
    EXPECT_EQ(out.back(), '\n');
    testing::internal::CaptureStdout();
    dlist_node *odd = dlist_insert_at(l, 9, 9, 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "unsupported\n");
    EXPECT_EQ(odd->prev, nullptr);
    EXPECT_EQ(l->count, 5);
    std::free(odd);
    int visited = 0;
    dlist_for_each(&l->first, [](dlist_node *n, void *u) { ++*static_cast<int *>(u), std::free(n); }, &visited);
    EXPECT_EQ(visited, 4);
    dlist_clear(l);
    EXPECT_EQ(l->count, 0);
    std::free(l);
}

TEST(PairIter, EnumerationAndPositions) {
    pair_iter s;
    ASSERT_EQ(pair_iter_init(&s, 4), 1);
    std::vector<std::pair<int, int>> pairs;
    int want = 1;
    do {
        pairs.emplace_back(s.i, s.j);
        int at = 0;
        ASSERT_EQ(pair_iter_index(&s, &at), 0);
        EXPECT_EQ(at, want++);
    } while (pair_iter_next(&s));
    EXPECT_EQ(pairs, (std::vector<std::pair<int, int>>{{1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}}));
    int at;
    EXPECT_EQ(pair_iter_index(&s, &at), 1);
    EXPECT_EQ(pair_iter_init(&s, 1), 0);
}

TEST(TypedText, ParseAndFormat) {
    std::int32_t i = 7;
    EXPECT_EQ(tv_parse_int(&i, "42"), 0);
    EXPECT_EQ(i, 42);
    EXPECT_EQ(tv_parse_int(&i, "x"), 1);
    EXPECT_EQ(tv_parse_int(&i, ""), 1);
    EXPECT_EQ(i, 42);
    double d = 0;
    EXPECT_EQ(tv_parse_double(&d, "0.1"), 0);
    EXPECT_EQ(d, static_cast<double>(0.1f));
    std::uint64_t u = 0;
    EXPECT_EQ(tv_parse_u64(&u, "18446744073709551615"), 0);
    EXPECT_EQ(u, UINT64_MAX);
    char buf[32];
    const std::int32_t lowest = INT32_MIN;
    EXPECT_EQ(tv_format_int(buf, 9, &lowest), 1);
    EXPECT_EQ(tv_format_int(buf, 12, &lowest), 0);
    EXPECT_STREQ(buf, "-2147483648");
    EXPECT_EQ(tv_format_int(buf, 10, &lowest), 1);  // the text and its NUL do not fit
    EXPECT_EQ(tv_format_u64(buf, 32, &u), 0);
    EXPECT_STREQ(buf, "18446744073709551615");
    const char *abc = "abc";
    EXPECT_EQ(tv_format_string(buf, 3, &abc), 1);
    EXPECT_EQ(tv_format_string(buf, 4, &abc), 0);
    EXPECT_STREQ(buf, "abc");
    const double half = 0.5;
    EXPECT_EQ(tv_format_double(buf, 29, &half), 1);
    EXPECT_EQ(tv_format_double(buf, 30, &half), 0);
    EXPECT_STREQ(buf, "0.500000");
}

TEST(TypedText, AlignedBlocks) {
    for (std::uint64_t n : {1u, 7u, 100u}) {
        auto *p = static_cast<unsigned char *>(aligned8_alloc(n));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 8, 0u);
        EXPECT_GE(p[-1], 1);
        EXPECT_LE(p[-1], 8);
        for (std::uint64_t k = 0; k < n; ++k) p[k] = static_cast<unsigned char>(k);
        p = static_cast<unsigned char *>(aligned8_realloc(p, 4 * n));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 8, 0u);
        for (std::uint64_t k = 0; k < n; ++k) EXPECT_EQ(p[k], static_cast<unsigned char>(k));
        aligned8_free(p);
    }
    auto *z = static_cast<unsigned char *>(aligned8_calloc(5, 3));
    for (int k = 0; k < 15; ++k) EXPECT_EQ(z[k], 0);
    aligned8_free(z);
}

TEST(DecText, CompareAddSubtract) {
    const char *big, *small;
    int equal;
    dectext_Compare("0.5", "3.2", &big, &small, &equal);
    EXPECT_STREQ(big, "3.2");
    dectext_Compare("12.50", "12.5", &big, &small, &equal);
    EXPECT_EQ(equal, 1);
    EXPECT_EQ(big, nullptr);
    char buf[64];
    struct Case {
        const char *a, *b, *sum;
    } cases[] = {{"99", "1", "100"},      {"1.5", "2.5", "4.0"},   {"-5", "-7", "-12"},
                 {"-5", "7", "2"},        {"5", "-7", "-2"},       {"123456789012345678901", "1", "123456789012345678902"}};
    for (const Case &c : cases) EXPECT_STREQ(dectext_Add(c.a, c.b, buf), c.sum) << c.a << " + " << c.b;
    EXPECT_STREQ(dectext_Subtract("10.25", "3.50", buf, &big, &small, &equal), "06.75");
    EXPECT_STREQ(dectext_Subtract("7", "7", buf, &big, &small, &equal), "0");
    int e = 0;
    EXPECT_DOUBLE_EQ(num_RoundingTolerance(1.0, 1000.0, &e), 6e-13);
    EXPECT_EQ(e, -13);
}

std::vector<std::vector<std::string>> Parse(const char *text) {
    std::vector<std::vector<std::string>> out;
    CsvRow **rows = csv_parse(text);
    for (CsvRow **r = rows; *r; ++r) {
        out.emplace_back();
        for (int i = 0; i < (*r)->count; ++i) out.back().push_back((*r)->fields[i]);
        csv_row_free(*r);
    }
    std::free(rows);
    return out;
}

TEST(Csv, Table) {
    using Rows = std::vector<std::vector<std::string>>;
    struct Case {
        const char *text;
        Rows rows;
    } cases[] = {
        {"a,,b", {{"a", "", "b"}}},
        {"a,b,", {{"a", "b"}}},
        {"a,b,\n", {{"a", "b"}}},
        {"a, ", {{"a", ""}}},
        {" x , y ", {{"x", "y"}}},
        {"\"x\"\"y\",z", {{"x\"\"y", "z"}}},
        {"\"abc", {{"abc"}}},
        {"a\r\nb\n\n\nc", {{"a"}, {"b"}, {"c"}}},
        {"a\n  \nb", {{"a"}, {}, {"b"}}},
        {"a\\,b", {{"a,", "b"}}},
        {"", {}},
    };
    for (const Case &c : cases) EXPECT_EQ(Parse(c.text), c.rows) << c.text;
}

TEST(KeyValueList, SetGetRemove) {
    KeyValueList *l = KeyValueList_Create();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(KeyValueList_Set(l, "k", "1"), 0);
    EXPECT_EQ(KeyValueList_Set(l, "k", "2"), 0);
    EXPECT_EQ(l->count, 1);
    EXPECT_STREQ(KeyValueList_Get(l, "k"), "2");
    KeyValueList_Set(l, "b", "x");
    KeyValueList_Set(l, "c", "y");
    KeyValueList_Remove(l, "k");
    EXPECT_STREQ(l->pairs[0].name, "c");  // the former third pair comes first
    KeyValueList_Set(l, "b", nullptr);
    EXPECT_EQ(KeyValueList_Get(l, "b"), nullptr);
    EXPECT_EQ(KeyValueList_Get(l, "K"), nullptr);
    KeyValueList_Free(l);
}

}  // namespace

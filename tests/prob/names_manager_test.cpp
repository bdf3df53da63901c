// Tests of the names manager: storage modes, lookup and duplicate checks,
// retrieval and generated names, setters and removals, copy, save and load
// (including damaged records), out-of-memory paths, and a random differential
// run against a plain model.
#include "prob/names_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "io/kern_wf.h"
#include "io/probio.h"
#include "util/strutils.h"

namespace {

using Names = std::vector<std::string>;

const Names kWords = {"one", "two",   "three",  "four",   "five",     "six",     "seven",  "eight",
                      "nine", "ten",  "eleven", "twelve", "thirteen", "fourteen", "fifteen"};

Names Range(const Names &v, size_t from, size_t to) { return Names(v.begin() + from, v.begin() + to + 1); }

// Every name, read without touching the read cache.
Names All(NamesManager *m) {
    Names out;
    int n = NamesManager_GetCount(m);
    if (n == 0) return out;
    uint64_t need = 0;
    EXPECT_EQ(NamesManager_GetNames(m, 0, n - 1, 0, 0, 0, 0, nullptr, 0, &need), 0);
    std::vector<char> buf(need);
    EXPECT_EQ(NamesManager_GetNames(m, 0, n - 1, 0, 0, 0, 0, buf.data(), need, nullptr), 0);
    for (const char *p = buf.data(); p < buf.data() + need; p += std::strlen(p) + 1) out.emplace_back(p);
    return out;
}

void Sound(NamesManager *m) {
    const char *why = NamesManager_FindInconsistency(m);
    EXPECT_EQ(why, nullptr) << why;
}

// Stores texts at first..first+n-1 (0-based) with one AddName.
int Add(NamesManager *m, int first, const Names &texts) {
    std::vector<const char *> p;
    for (const auto &s : texts) p.push_back(s.c_str());
    return NamesManager_AddName(m, first, first + static_cast<int>(texts.size()) - 1, 0, p.data());
}

Names Numbered(int from, int to, const char *fmt = "%05d") {
    Names v;
    char b[64];
    for (int i = from; i <= to; ++i) std::snprintf(b, sizeof b, fmt, i), v.emplace_back(b);
    return v;
}

std::string Buffer(const Names &texts) {
    std::string b;
    for (const auto &s : texts) b += s, b.push_back('\0');
    return b;
}

struct Manager {
    NamesManager *m;
    explicit Manager(const char *format = nullptr) : m(NamesManager_Create(nullptr, format)) {}
    ~Manager() { NamesManager_Free(m); }
    operator NamesManager *() const { return m; }
    NamesManager *operator->() const { return m; }
};

// ---------------------------------------------------------------- allocation failure
long g_failAfter = -1;  // allocations left before failures start; -1: never fail
void *FailingAlloc(size_t n) {
    if (g_failAfter == 0) return nullptr;
    if (g_failAfter > 0) --g_failAfter;
    return std::malloc(n);
}
void *FailingResize(void *p, size_t n) {
    if (g_failAfter == 0) return nullptr;
    if (g_failAfter > 0) --g_failAfter;
    return std::realloc(p, n);
}
struct FailingHeap {
    explicit FailingHeap(long after) {
        g_failAfter = after;
        NamesManager_SetAllocator(FailingAlloc, FailingResize, std::free);
        generics_set_allocator(FailingAlloc, FailingResize, std::free);
    }
    ~FailingHeap() {
        g_failAfter = -1;
        NamesManager_SetAllocator(nullptr, nullptr, nullptr);
        generics_set_allocator(nullptr, nullptr, nullptr);
    }
};

// ---------------------------------------------------------------- memory channel
struct MemStream {
    std::vector<unsigned char> data;
    size_t pos = 0;
    static int Write(void *c, const void *d, uint64_t n) {
        auto *s = static_cast<MemStream *>(c);
        s->data.insert(s->data.end(), static_cast<const unsigned char *>(d), static_cast<const unsigned char *>(d) + n);
        return 0;
    }
    static int Read(void *c, void *d, uint64_t n) {
        auto *s = static_cast<MemStream *>(c);
        if (s->data.size() - s->pos < n) return -1;
        std::memcpy(d, s->data.data() + s->pos, n);
        s->pos += n;
        return 0;
    }
    NamesByteChannel Channel() { return {this, Write, Read}; }
};

MemStream Saved(NamesManager *m) {
    MemStream s;
    NamesByteChannel ch = s.Channel();
    EXPECT_EQ(NamesManager_SaveTo(m, &ch), 0);
    return s;
}

int LoadInto(NamesManager *m, MemStream s) {
    s.pos = 0;
    NamesByteChannel ch = s.Channel();
    return NamesManager_LoadFrom(m, nullptr, &ch);
}

// ================================================================ storage
TEST(NamesStorage, NewManager) {
    Manager m;
    EXPECT_EQ(NamesManager_GetCount(m), 0);
    EXPECT_FALSE(NamesManager_IsIndividualMode(m));
    EXPECT_EQ(m->runCount, 0);
    EXPECT_EQ(m->blockCount, 1);
    EXPECT_EQ(m->blocks[0].size, 4096);
    EXPECT_EQ(m->hashIndex, nullptr);
    EXPECT_STREQ(m->nameFormat, "nm%d");
    EXPECT_STREQ(NamesManager_Format(m), "nm%d");
    EXPECT_STREQ(NamesManager_Format(nullptr), "");
    Sound(m);
}

TEST(NamesStorage, EmptiedBlocksAreFreed) {
    Manager m;
    Names v = Numbered(0, 59999);
    ASSERT_EQ(NamesManager_AddNames(m, 0, 59999, 0, Buffer(v).c_str()), 0);
    const int before = m->blockCount;
    ASSERT_GT(before, 2);
    ASSERT_EQ(NamesManager_RemoveNames(m, 0, 49999, 0), 0);
    EXPECT_LT(m->blockCount, before);
    EXPECT_EQ(All(m), Range(v, 50000, 59999));
    // replacing every name by a longer one moves the texts; the old blocks empty
    ASSERT_EQ(NamesManager_AddNames(m, 0, 9999, 0, Buffer(Numbered(0, 9999, "longer-name-%08d")).c_str()), 0);
    ASSERT_EQ(NamesManager_FreeEmptyBlocks(m), 0);
    for (int b = 0; b < m->blockCount; ++b) EXPECT_TRUE(m->blocks[b].used > 0 || m->blockCount == 1);
    EXPECT_EQ(All(m), Numbered(0, 9999, "longer-name-%08d"));
    Sound(m);
}

TEST(NamesStorage, PointerReadWithoutOutputOnlyGenerates) {
    Manager m("R%d");
    ASSERT_EQ(NamesManager_GetNamePointers(m, 1, 4, 1, nullptr), 0);
    EXPECT_EQ(NamesManager_GetCount(m), 4);
    const char *p[4];
    ASSERT_EQ(NamesManager_GetNamePointers(m, 0, 3, 0, p), 0);
    EXPECT_STREQ(p[3], "R4");
}

TEST(NamesStorage, RunsAndStraddlingStores) {
    Manager m;
    ASSERT_EQ(NamesManager_AddNames(m, 1, 5, 1, Buffer(Range(kWords, 0, 4)).c_str()), 0);
    EXPECT_EQ(m->runCount, 1);
    ASSERT_EQ(NamesManager_AddNames(m, 6, 10, 1, Buffer(Range(kWords, 5, 9)).c_str()), 0);
    EXPECT_EQ(NamesManager_GetCount(m), 10);
    EXPECT_LE(m->runCount, 2);
    EXPECT_FALSE(NamesManager_IsIndividualMode(m));
    Sound(m);

    Manager s;
    ASSERT_EQ(NamesManager_AddNames(s, 1, 5, 1, Buffer(Range(kWords, 0, 4)).c_str()), 0);
    ASSERT_EQ(NamesManager_AddNames(s, 2, 6, 1, Buffer(Range(kWords, 5, 9)).c_str()), 0);
    EXPECT_EQ(All(s), (Names{"one", "six", "seven", "eight", "nine", "ten"}));
    EXPECT_FALSE(NamesManager_IsIndividualMode(s));
    EXPECT_LE(s->runCount, 2);
    ASSERT_EQ(NamesManager_AddNames(s, 2, 5, 1, Buffer(Range(kWords, 10, 13)).c_str()), 0);
    EXPECT_EQ(All(s), (Names{"one", "eleven", "twelve", "thirteen", "fourteen", "ten"}));
    EXPECT_FALSE(NamesManager_IsIndividualMode(s));
    Sound(s);
}

TEST(NamesStorage, IndividualPositionsReadBothWays) {
    Manager m;
    ASSERT_EQ(NamesManager_UseIndividualPositions(m), 0);
    EXPECT_EQ(NamesManager_UseIndividualPositions(m), 1);  // not in run mode any more
    ASSERT_EQ(Add(m, 0, kWords), 0);
    EXPECT_TRUE(NamesManager_IsIndividualMode(m));
    for (int i = 0; i < 15; ++i) {
        EXPECT_STREQ(NamesManager_GetName(m, i, 0), kWords[i].c_str());
        EXPECT_STREQ(NamesManager_GetName(m, i + 1, 1), kWords[i].c_str());
    }
    Sound(m);
}

TEST(NamesStorage, FifteenThousandNamesAndEverySecondRemoved) {
    Manager m;
    Names v = Numbered(0, 14999);
    ASSERT_EQ(NamesManager_AddNames(m, 0, 14999, 0, Buffer(v).c_str()), 0);
    EXPECT_GT(m->blockCount, 1);
    EXPECT_GT(m->runCount, 3);
    EXPECT_FALSE(NamesManager_IsIndividualMode(m));
    EXPECT_EQ(All(m), v);
    Sound(m);
    for (int i = 1; i < NamesManager_GetCount(m); ++i) ASSERT_EQ(NamesManager_RemoveNames(m, i, i, 0), 0);
    EXPECT_TRUE(NamesManager_IsIndividualMode(m));
    Names half;
    for (int i = 0; i < 15000; i += 2) half.push_back(v[i]);
    EXPECT_EQ(All(m), half);
    Sound(m);
}

TEST(NamesStorage, LongestAfterReplacingByShorter) {
    Manager m;
    ASSERT_EQ(Add(m, 0, kWords), 0);
    EXPECT_EQ(NamesManager_GetLongestNameLength(m), 8u);
    ASSERT_EQ(Add(m, 0, Numbered(0, 14, "%d")), 0);
    EXPECT_EQ(NamesManager_GetLongestNameLength(m), 2u);
    Sound(m);
}

TEST(NamesStorage, StoreBeyondEndGeneratesTheGap) {
    Manager m("R%d");
    ASSERT_EQ(NamesManager_SetName(m, 4, 0, "x"), 0);
    EXPECT_EQ(All(m), (Names{"R1", "R2", "R3", "R4", "x"}));
    Sound(m);
}

// ================================================================ lookup
TEST(NamesLookup, TableBuiltOnDemandAndKeptCurrent) {
    Manager m;
    ASSERT_EQ(Add(m, 0, kWords), 0);
    EXPECT_EQ(m->hashIndex, nullptr);
    EXPECT_EQ(NamesManager_FindNameStr(m, "nine", 0), 8);
    EXPECT_NE(m->hashIndex, nullptr);
    EXPECT_EQ(NamesManager_FindNameStr(m, "Hello World", 0), -1);
    for (int i = 0; i < 15; ++i) EXPECT_EQ(NamesManager_FindNameStr(m, kWords[i].c_str(), 0), i);
    ASSERT_EQ(NamesManager_RemoveNames(m, 0, 4, 0), 0);
    EXPECT_EQ(m->hashIndex, nullptr);
    for (int i = 5; i < 15; ++i) EXPECT_EQ(NamesManager_FindNameStr(m, kWords[i].c_str(), 0), i - 5);
    EXPECT_NE(m->hashIndex, nullptr);
    ASSERT_EQ(NamesManager_AddNames(m, 1, 15, 1, Buffer(kWords).c_str()), 0);
    EXPECT_NE(m->hashIndex, nullptr);  // stores keep the table
    for (int i = 0; i < 15; ++i) EXPECT_EQ(NamesManager_FindNameStr(m, kWords[i].c_str(), 1), i + 1);
    Sound(m);
}

TEST(NamesLookup, KeyRules) {
    Manager m;
    ASSERT_EQ(Add(m, 0, kWords), 0);
    ASSERT_EQ(NamesManager_SetName(m, 15, 0, "ni"), 0);
    ASSERT_EQ(NamesManager_SetName(m, 16, 0, ""), 0);
    struct Case {
        const char *text;
        int length;
        int expect;
    } cases[] = {
        {"nine   ", -1, 8}, {"nine", 2, 15},     {"nine", 4, 8},   {"nine\0xx", 9, 8}, {"", 0, 16},
        {"nine ", -2, -1}, {"hello world", -1, -1}, {"NINE", -1, -1}, {"nine  ", 6, 8},
    };
    for (const auto &c : cases) EXPECT_EQ(NamesManager_FindName(m, c.text, c.length, 0), c.expect) << c.text;
    std::string longName(400, 'q');
    ASSERT_EQ(NamesManager_SetName(m, 17, 0, longName.c_str()), 0);
    EXPECT_EQ(NamesManager_FindNameStr(m, (longName + "   ").c_str(), 1), 18);
    const char *texts[] = {"three", "missing", "two  ", longName.c_str()};
    int out[4];
    ASSERT_EQ(NamesManager_FindNamesStr(m, texts, 4, 0, out), 0);
    EXPECT_EQ(std::vector<int>(out, out + 4), (std::vector<int>{2, -1, 1, 17}));
}

TEST(NamesLookup, RepeatedTextGivesHighestIndex) {
    Manager m;
    ASSERT_EQ(Add(m, 0, {"a", "b", "a", "c"}), 0);
    EXPECT_EQ(NamesManager_FindNameStr(m, "a", 0), 2);
    ASSERT_EQ(NamesManager_SetName(m, 2, 0, "d"), 0);
    EXPECT_EQ(NamesManager_FindNameStr(m, "a", 0), 0);
    EXPECT_EQ(NamesManager_FindNameStr(m, "d", 0), 2);
    Sound(m);
}

TEST(NamesLookup, DuplicateChecks) {
    struct Case {
        Names held;
        int first, last, oneBased;
        Names batch;
        int found, i1, i2;
    } cases[] = {
        {{}, 1, 3, 1, {"one", "two", "one"}, 1, 1, 3},
        {{}, 0, 2, 0, {"one", "two", "one"}, 1, 0, 2},
        {{"a", "b", "c", "d"}, 2, 3, 0, {"x", "a"}, 1, 0, 3},
        {{"a", "b", "c", "d"}, 1, 2, 0, {"c", "b"}, 0, 0, 0},  // replaced names may be reused
        {{"a", "b", "c", "d"}, 4, 4, 0, {"b\t"}, 1, 1, 4},      // trailing white space ignored
        {{"a", "b"}, 4, 5, 1, {"nm3", "z"}, 1, 3, 4},           // generated names below the batch
        {{"a", "b"}, 2, 3, 0, {"x", "y"}, 0, 0, 0},
    };
    for (const auto &c : cases) {
        Manager m;
        if (!c.held.empty()) {
            ASSERT_EQ(Add(m, 0, c.held), 0);
        }
        int found = -1, i1 = 0, i2 = 0;
        ASSERT_EQ(NamesManager_CheckDuplicateNames(m, c.first, c.last, c.oneBased, Buffer(c.batch).c_str(), &found,
                                                   &i1, &i2),
                  0);
        EXPECT_EQ(found, c.found) << c.batch[0];
        if (c.found) {
            EXPECT_EQ(i1, c.i1) << c.batch[0];
            EXPECT_EQ(i2, c.i2) << c.batch[0];
        }
    }
}

// ================================================================ retrieval and generation
TEST(NamesRetrieval, GeneratedNames) {
    Manager m("name%d");
    EXPECT_STREQ(NamesManager_GetName(m, 3, 1), "name3");
    EXPECT_EQ(NamesManager_GetCount(m), 3);
    EXPECT_STREQ(NamesManager_GetName(m, 2, 1), "name2");
    EXPECT_STREQ(NamesManager_GetName(m, 1, 1), "name1");
    ASSERT_EQ(NamesManager_SetName(m, 5, 1, "hello world   "), 0);
    EXPECT_EQ(NamesManager_GetCount(m), 5);
    EXPECT_STREQ(NamesManager_GetName(m, 4, 1), "name4");
    EXPECT_STREQ(NamesManager_GetName(m, 5, 1), "hello world");
    Sound(m);
}

TEST(NamesRetrieval, GenerationSkipsTakenTextsAndRestartsAfterRemoveAll) {
    Manager m("C%d");
    ASSERT_EQ(Add(m, 0, {"C2", "x"}), 0);
    ASSERT_EQ(NamesManager_EnsureCount(m, 5), 0);
    // numbering starts above the count (2): C3, C4, C5
    EXPECT_EQ(All(m), (Names{"C2", "x", "C3", "C4", "C5"}));
    ASSERT_EQ(NamesManager_RemoveAllNames(m), 0);
    ASSERT_EQ(NamesManager_GenerateUpTo(m, 1), 0);
    EXPECT_EQ(All(m), (Names{"C1", "C2"}));
    Manager s("S%02d");
    ASSERT_EQ(NamesManager_SetName(s, 0, 0, "S02"), 0);
    ASSERT_EQ(NamesManager_EnsureCount(s, 3), 0);
    EXPECT_EQ(All(s), (Names{"S02", "S03", "S04"}));
    Manager t("SET%-5d");
    ASSERT_EQ(NamesManager_EnsureCount(t, 2), 0);
    EXPECT_EQ(All(t), (Names{"SET1", "SET2"}));  // trailing blanks removed
    Sound(m);
}

TEST(NamesRetrieval, FormatsAreValidated) {
    struct Case {
        const char *format;
        int valid;
    } cases[] = {{"R%d", 1},   {"S%02d", 1}, {"SET%-5d", 1}, {"a%%b%i", 1}, {"%s", 0},   {"%d%d", 0},
                 {"plain", 0}, {"%n", 0},    {"%100d", 0},   {"%.5d", 1},   {"%*d", 0},  {"%ld", 0},
                 {"x%", 0},    {"%%", 0},    {"%+ 07.2d", 1}};
    for (const auto &c : cases) EXPECT_EQ(NamesManager_IsValidFormat(c.format, 32), c.valid) << c.format;
    Manager bad("%s");
    EXPECT_STREQ(bad->nameFormat, "nm%d");
}

TEST(NamesRetrieval, ReadOrderDecidesTheMode) {
    Manager m;
    ASSERT_EQ(Add(m, 0, Range(kWords, 0, 9)), 0);
    for (int i = 0; i < 10; ++i) EXPECT_STREQ(NamesManager_GetName(m, i, 0), kWords[i].c_str());
    EXPECT_FALSE(NamesManager_IsIndividualMode(m));
    for (int i = 9; i >= 0; --i) EXPECT_STREQ(NamesManager_GetName(m, i, 0), kWords[i].c_str());
    EXPECT_TRUE(NamesManager_IsIndividualMode(m));
    Sound(m);
}

TEST(NamesRetrieval, BufferLayouts) {
    Manager m;
    ASSERT_EQ(Add(m, 0, kWords), 0);
    uint64_t need = 0;
    uint64_t sum = 0;
    for (const auto &w : kWords) sum += w.size() + 1;
    ASSERT_EQ(NamesManager_GetNames(m, 0, 14, 0, 0, 0, 0, nullptr, 0, &need), 0);
    EXPECT_EQ(need, sum);
    std::vector<char> exact(need);
    ASSERT_EQ(NamesManager_GetNames(m, 0, 14, 0, 0, 0, 0, exact.data(), need, nullptr), 0);
    EXPECT_EQ(std::string(exact.data(), need), Buffer(kWords));
    EXPECT_EQ(NamesManager_GetNames(m, 0, 14, 0, 0, 0, 0, exact.data(), need - 1, &need), NAMES_ERR_BUFFER);
    EXPECT_EQ(need, sum);

    char buf[1024];
    ASSERT_EQ(NamesManager_GetNames(m, 4, 5, 1, 0, 0, 0, buf, sizeof buf, nullptr), 0);
    EXPECT_EQ(std::string(buf, 10), std::string("four\0five\0", 10));

    std::vector<char> two(30);
    ASSERT_EQ(NamesManager_GetNames(m, 0, 14, 0, 0, 1, 2, two.data(), two.size(), &need), 0);
    EXPECT_EQ(need, 30u);
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(two[2 * i], kWords[i][0]);
        EXPECT_EQ(two[2 * i + 1], '\0');
    }
    std::vector<char> wide(15 * 11);
    ASSERT_EQ(NamesManager_GetNames(m, 0, 14, 0, 1, 1, 11, wide.data(), wide.size(), &need), 0);
    EXPECT_EQ(need, 165u);
    for (int i = 0; i < 15; ++i) {
        std::string field(&wide[11 * i], 11);
        std::string expect = kWords[i].substr(0, 10);
        expect.resize(10, ' ');
        expect.push_back('\0');
        EXPECT_EQ(field, expect);
    }
    // pad without truncate: a long name is written whole
    ASSERT_EQ(NamesManager_GetNames(m, 13, 13, 1, 1, 0, 6, buf, sizeof buf, &need), 0);
    EXPECT_EQ(need, 9u);
    EXPECT_STREQ(buf, "thirteen");
    ASSERT_EQ(NamesManager_GetNameToBuffer(m, 0, 0, 1, 0, 6, buf, sizeof buf, &need), 0);
    EXPECT_EQ(std::string(buf, 6), std::string("one  \0", 6));

    zq_String s;
    zq_String_Init(&s);
    ASSERT_EQ(NamesManager_GetNameToString(m, 12, 0, 0, 0, 0, &s), 0);
    EXPECT_STREQ(s.text, "thirteen");
    ASSERT_EQ(NamesManager_GetNameToString(m, 12, 0, 1, 1, 6, &s), 0);
    EXPECT_STREQ(s.text, "thirt");
    ASSERT_EQ(NamesManager_GetNameToString(m, 0, 0, 1, 0, 6, &s), 0);
    EXPECT_STREQ(s.text, "one  ");
    zq_String_Free(&s);
}

TEST(NamesRetrieval, LongestNameLength) {
    Manager m;
    EXPECT_EQ(NamesManager_GetLongestNameLength(m), 0u);
    ASSERT_EQ(Add(m, 0, kWords), 0);
    EXPECT_EQ(NamesManager_GetLongestNameLength(m), 8u);
    ASSERT_EQ(NamesManager_RemoveNames(m, 6, 10, 1), 0);
    EXPECT_EQ(NamesManager_GetLongestNameLength(m), 8u);  // thirteen, fourteen remain
}

TEST(NamesRetrieval, TwoHundredThousandNamesInChunks) {
    Manager m;
    const char *formats[] = {"%08d", "b%08d", "%04d", "wamalamadingdong% 8d"};
    Names all;
    char b[64];
    for (int c = 0; c < 8; ++c) {
        Names chunk;
        for (int i = c * 25000; i < (c + 1) * 25000; ++i)
            std::snprintf(b, sizeof b, formats[c % 4], i), chunk.emplace_back(b);
        ASSERT_EQ(NamesManager_AddNames(m, c * 25000, c * 25000 + 24999, 0, Buffer(chunk).c_str()), 0);
        all.insert(all.end(), chunk.begin(), chunk.end());
    }
    ASSERT_EQ(NamesManager_GetCount(m), 200000);
    const char *ptr[250];
    for (int f = 0; f < 200000; f += 250) {
        ASSERT_EQ(NamesManager_GetNamePointers(m, f, f + 249, 0, ptr), 0);
        for (int k = 0; k < 250; ++k) ASSERT_STREQ(ptr[k], all[f + k].c_str());
    }
    std::vector<char> buf(60000);
    uint64_t need = 0;
    ASSERT_EQ(NamesManager_GetNames(m, 89500, 91499, 0, 0, 0, 0, buf.data(), buf.size(), &need), 0);
    const char *p = buf.data();
    for (int i = 89500; i <= 91499; ++i, p += std::strlen(p) + 1) ASSERT_STREQ(p, all[i].c_str());
    Sound(m);
}

// ================================================================ setting and removing
void FifteenScript(bool individual) {
    Manager m;
    if (individual) {
        ASSERT_EQ(NamesManager_UseIndividualPositions(m), 0);
    }
    ASSERT_EQ(Add(m, 0, kWords), 0);
    ASSERT_EQ(NamesManager_RemoveNames(m, 0, 4, 0), 0);
    EXPECT_EQ(All(m), Range(kWords, 5, 14));
    ASSERT_EQ(NamesManager_RemoveNames(m, 6, 10, 1), 0);
    EXPECT_EQ(All(m), Range(kWords, 5, 9));
    ASSERT_EQ(NamesManager_AddNames(m, 1, 15, 1, Buffer(kWords).c_str()), 0);
    EXPECT_EQ(All(m), kWords);
    ASSERT_EQ(NamesManager_RemoveNames(m, 6, 10, 1), 0);
    Names rest = Range(kWords, 0, 4);
    for (int i = 10; i < 15; ++i) rest.push_back(kWords[i]);
    EXPECT_EQ(All(m), rest);
    EXPECT_EQ(NamesManager_GetLongestNameLength(m), 8u);
    Sound(m);
}

TEST(NamesSetRemove, FifteenNamesRunMode) { FifteenScript(false); }
TEST(NamesSetRemove, FifteenNamesIndividualMode) { FifteenScript(true); }

TEST(NamesSetRemove, RemoveByIndexLists) {
    struct Case {
        std::vector<int> indices;
        Names expect;
    } cases[] = {
        {{1, 3, 4}, {"one", "three"}},
        {{4, 3, 1}, {"one", "three"}},
        {{3, 3, 1}, {"one", "three", "five"}},   // a repeated index removes one name
        {{1, 1, 1}, {"one", "three", "four", "five"}},
        {{9, 4, 0}, {"two", "three", "four"}},   // beyond the end: nothing
        {{0, 1, 2, 3, 4}, {}},
    };
    for (bool individual : {false, true}) {
        for (const auto &c : cases) {
            Manager m;
            if (individual) {
                ASSERT_EQ(NamesManager_UseIndividualPositions(m), 0);
            }
            ASSERT_EQ(Add(m, 0, Range(kWords, 0, 4)), 0);
            ASSERT_EQ(NamesManager_RemoveNamesByIndices(m, c.indices.data(), static_cast<int>(c.indices.size())), 0);
            EXPECT_EQ(All(m), c.expect);
            Sound(m);
        }
    }
}

TEST(NamesSetRemove, RangeRemovals) {
    Manager m;
    ASSERT_EQ(Add(m, 0, kWords), 0);
    ASSERT_EQ(NamesManager_RemoveNames(m, 4, 5, 1), 0);
    ASSERT_EQ(NamesManager_RemoveNames(m, 13, 13, 1), 0);
    Names expect = {"one", "two", "three"};
    for (int i = 5; i < 14; ++i) expect.push_back(kWords[i]);
    EXPECT_EQ(All(m), expect);
    EXPECT_EQ(NamesManager_RemoveNames(m, 12, 20, 0), 0);  // starts at the end: nothing
    EXPECT_EQ(NamesManager_GetCount(m), 12);
    EXPECT_EQ(NamesManager_RemoveNames(m, 10, 20, 0), 0);  // runs past the end
    EXPECT_EQ(NamesManager_GetCount(m), 10);
    Sound(m);
}

TEST(NamesSetRemove, RemoveAllAndCopy) {
    Manager m("R%d");
    ASSERT_EQ(Add(m, 0, Numbered(0, 14999)), 0);
    ASSERT_EQ(NamesManager_UseIndividualPositions(m), 0);
    Manager c;
    ASSERT_EQ(NamesManager_CopyFrom(c, m), 0);
    EXPECT_EQ(All(c), All(m));
    EXPECT_TRUE(NamesManager_IsIndividualMode(c));
    EXPECT_STREQ(c->nameFormat, "R%d");
    EXPECT_EQ(NamesManager_FindNameStr(c, "14998", 0), 14998);
    Sound(c);
    Sound(m);
    ASSERT_EQ(NamesManager_RemoveAllNames(m), 0);
    EXPECT_EQ(NamesManager_GetCount(m), 0);
    EXPECT_EQ(m->blockCount, 1);
    EXPECT_FALSE(NamesManager_IsIndividualMode(m));
    EXPECT_STREQ(m->nameFormat, "R%d");
    EXPECT_STREQ(NamesManager_GetName(m, 0, 0), "R1");
    EXPECT_EQ(NamesManager_GetCount(c), 15000);  // the copy is its own
    Manager r;
    ASSERT_EQ(Add(r, 0, kWords), 0);
    ASSERT_EQ(NamesManager_CopyFrom(c, r), 0);
    EXPECT_EQ(All(c), kWords);
    EXPECT_FALSE(NamesManager_IsIndividualMode(c));
    Sound(c);
}

TEST(NamesSetRemove, FifteenThousandScript) {
    Manager m;
    Names v = Numbered(0, 14999);
    ASSERT_EQ(NamesManager_AddNames(m, 0, 14999, 0, Buffer(v).c_str()), 0);
    const int secondRunLast = m->runs[1].last, secondRunFirst = m->runs[1].first;
    ASSERT_EQ(NamesManager_RemoveNames(m, secondRunLast, secondRunLast, 0), 0);
    ASSERT_EQ(NamesManager_RemoveNames(m, secondRunFirst, secondRunFirst, 0), 0);
    EXPECT_EQ(NamesManager_GetCount(m), 14998);
    EXPECT_FALSE(NamesManager_IsIndividualMode(m));
    Names w = Numbered(0, 14997, "w%05d");
    ASSERT_EQ(NamesManager_AddNames(m, 0, 14997, 0, Buffer(w).c_str()), 0);
    EXPECT_EQ(All(m), w);
    Sound(m);

    Manager e;
    ASSERT_EQ(NamesManager_AddNames(e, 0, 14997, 0, Buffer(Numbered(0, 14997)).c_str()), 0);
    for (int i = 1; i < NamesManager_GetCount(e); ++i) ASSERT_EQ(NamesManager_RemoveNames(e, i, i, 0), 0);
    EXPECT_TRUE(NamesManager_IsIndividualMode(e));
    EXPECT_STREQ(NamesManager_GetName(e, 1, 0), "00002");
    ASSERT_EQ(NamesManager_RemoveNames(e, 0, 9, 0), 0);
    EXPECT_STREQ(NamesManager_GetName(e, 0, 0), "00020");
    EXPECT_STREQ(NamesManager_GetName(e, 1, 0), "00022");
    ASSERT_EQ(NamesManager_RemoveNames(e, 1, NamesManager_GetCount(e) - 1, 0), 0);
    EXPECT_EQ(All(e), (Names{"00020"}));
    Sound(e);
}

TEST(NamesSetRemove, ScatteredReplacementsInALongRunTable) {
    Manager m;
    Names v = Numbered(0, 139999);
    ASSERT_EQ(NamesManager_AddNames(m, 0, 139999, 0, Buffer(v).c_str()), 0);
    ASSERT_GT(m->runCount, 1024);
    for (int i = 7; i < 140000; i += 2801) {
        v[static_cast<size_t>(i)] = "r" + std::to_string(i);
        ASSERT_EQ(NamesManager_SetName(m, i, 0, v[static_cast<size_t>(i)].c_str()), 0);
    }
    EXPECT_TRUE(NamesManager_IsIndividualMode(m));
    EXPECT_EQ(All(m), v);
    EXPECT_EQ(NamesManager_FindNameStr(m, "r2808", 0), 2808);
    Sound(m);
}

TEST(NamesSetRemove, ManyStretchesRemovedInOnePass) {
    for (bool individual : {false, true}) {
        Manager m;
        Names v = Numbered(0, 999);
        ASSERT_EQ(Add(m, 0, v), 0);
        if (individual) {
            ASSERT_EQ(NamesManager_UseIndividualPositions(m), 0);
        }
        NamesManager_GetLongestNameLength(m);
        std::vector<int> idx;
        for (int i = 999; i >= 0; i -= 3) idx.push_back(i), idx.push_back(i);  // descending, each twice
        idx.push_back(5000);
        ASSERT_EQ(NamesManager_RemoveNamesByIndices(m, idx.data(), static_cast<int>(idx.size())), 0);
        Names expect;
        for (int i = 0; i < 1000; ++i)
            if ((999 - i) % 3 != 0) expect.push_back(v[static_cast<size_t>(i)]);
        EXPECT_EQ(All(m), expect);
        EXPECT_EQ(NamesManager_GetLongestNameLength(m), 5u);
        EXPECT_EQ(NamesManager_FindNameStr(m, "00998", 0), 665);
        Sound(m);
    }
}

TEST(NamesSetRemove, LengthLimit) {
    Manager m;
    std::string tooLong(NAMES_MAX_LENGTH, 'x');
    const char *two[] = {"ok", tooLong.c_str()};
    EXPECT_EQ(NamesManager_AddName(m, 0, 1, 0, two), NAMES_ERR_TOO_LONG);
    EXPECT_EQ(NamesManager_GetCount(m), 0);
    EXPECT_EQ(NamesManager_SetName(m, 0, 0, tooLong.c_str()), NAMES_ERR_TOO_LONG);
    std::string longest(NAMES_MAX_LENGTH - 1, 'y');
    ASSERT_EQ(NamesManager_SetName(m, 0, 0, (longest + "    ").c_str()), 0);
    EXPECT_EQ(std::strlen(NamesManager_GetName(m, 0, 0)), longest.size());
    EXPECT_EQ(NamesManager_AddNames(m, 1, 2, 0, (std::string("a") + '\0' + tooLong + '\0').c_str()),
              NAMES_ERR_TOO_LONG);
    Sound(m);
}

TEST(NamesSetRemove, FixedWidthCopyAndPrefix) {
    Manager m, s("C%d");
    ASSERT_EQ(NamesManager_SetNameFixedWidth(m, 0, 0, "abc   defgh", 6), 0);
    EXPECT_STREQ(NamesManager_GetName(m, 0, 0), "abc");
    ASSERT_EQ(NamesManager_SetNameFixedWidth(m, 1, 0, "ab", 8), 0);
    EXPECT_STREQ(NamesManager_GetName(m, 1, 0), "ab");
    ASSERT_EQ(NamesManager_CopyName(m, 2, 0, s, 3, 1), 0);  // generates C1..C3 in the source
    EXPECT_STREQ(NamesManager_GetName(m, 2, 0), "C3");
    EXPECT_EQ(NamesManager_GetCount(s), 3);
    ASSERT_EQ(NamesManager_SetPrefixedName(m, 3, 0, s, 0, 0, "pre_"), 0);
    EXPECT_STREQ(NamesManager_GetName(m, 3, 0), "pre_C1");
    std::string longPrefix(300, 'p');
    ASSERT_EQ(NamesManager_SetPrefixedName(m, 4, 0, s, 1, 0, longPrefix.c_str()), 0);
    EXPECT_EQ(std::string(NamesManager_GetName(m, 4, 0)), longPrefix + "C2");
    // copying within one manager, onto the name itself and onto a neighbour
    ASSERT_EQ(NamesManager_CopyName(m, 0, 0, m, 4, 0), 0);
    EXPECT_EQ(std::string(NamesManager_GetName(m, 0, 0)), longPrefix + "C2");
    ASSERT_EQ(NamesManager_CopyName(m, 1, 0, m, 1, 0), 0);
    EXPECT_STREQ(NamesManager_GetName(m, 1, 0), "ab");
    Sound(m);
}

// ================================================================ random differential run
TEST(NamesSetRemove, RandomAgainstModel) {
    std::mt19937 rng(12345);
    for (int round = 0; round < 6; ++round) {
        Manager m("g%d");
        Names model;
        auto rnd = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        auto text = [&]() {
            std::string s = "n" + std::to_string(rnd(round < 3 ? 100000 : 400));
            if (rnd(8) == 0) s += std::string(static_cast<size_t>(rnd(300)), 'z');
            return s;
        };
        for (int step = 0; step < 1500; ++step) {
            int op = rnd(10);
            int n = static_cast<int>(model.size());
            if (op < 3) {  // store a range, sometimes beyond the end
                int first = rnd(n + 3), cnt = 1 + rnd(40);
                Names t;
                for (int k = 0; k < cnt; ++k) t.push_back(text());
                ASSERT_EQ(Add(m, first, t), 0);
                while (static_cast<int>(model.size()) < first) {
                    // generated names are checked through the manager itself
                    model.push_back(NamesManager_GetName(m, static_cast<int>(model.size()), 0));
                }
                for (int k = 0; k < cnt; ++k) {
                    if (first + k < static_cast<int>(model.size())) model[static_cast<size_t>(first + k)] = t[k];
                    else model.push_back(t[k]);
                }
            } else if (op < 5 && n > 0) {  // remove a range
                int first = rnd(n), last = first + rnd(30);
                ASSERT_EQ(NamesManager_RemoveNames(m, first, last, 0), 0);
                model.erase(model.begin() + first, model.begin() + std::min(last + 1, n));
            } else if (op == 5 && n > 0) {  // remove a list
                std::vector<int> idx;
                int k = 1 + rnd(n > 100 ? 80 : 5);
                for (int j = 0; j < k; ++j) idx.push_back(rnd(n + 2));
                ASSERT_EQ(NamesManager_RemoveNamesByIndices(m, idx.data(), k), 0);
                std::sort(idx.begin(), idx.end());
                idx.erase(std::unique(idx.begin(), idx.end()), idx.end());
                for (auto it = idx.rbegin(); it != idx.rend(); ++it)
                    if (*it < n) model.erase(model.begin() + *it);
            } else if (op < 8 && n > 0) {  // lookups
                std::unordered_map<std::string, int> highest;
                for (int i = 0; i < n; ++i) highest[model[static_cast<size_t>(i)]] = i;
                for (int q = 0; q < 5; ++q) {
                    const std::string &s = model[static_cast<size_t>(rnd(n))];
                    ASSERT_EQ(NamesManager_FindNameStr(m, s.c_str(), 0), highest[s]);
                }
                ASSERT_EQ(NamesManager_FindNameStr(m, "absent name", 0), -1);
            } else if (op == 8 && n > 0) {  // reads that jump around
                int i = rnd(n);
                ASSERT_STREQ(NamesManager_GetName(m, i, 0), model[static_cast<size_t>(i)].c_str());
            } else if (rnd(20) == 0) {
                ASSERT_EQ(NamesManager_RemoveAllNames(m), 0);
                model.clear();
            }
            if (step % 50 == 0) {
                ASSERT_EQ(All(m), model);
                Sound(m);
            }
        }
        ASSERT_EQ(All(m), model);
        Sound(m);
    }
}

// ================================================================ save and load
TEST(NamesSaveLoad, RoundTripBothModes) {
    for (bool individual : {false, true}) {
        Manager m("R%d");
        ASSERT_EQ(Add(m, 0, Numbered(0, 2999)), 0);
        ASSERT_EQ(NamesManager_SetName(m, 3004, 0, "last"), 0);  // generates R3001.. R3004
        ASSERT_EQ(NamesManager_RemoveNames(m, 10, 20, 0), 0);
        if (individual && !NamesManager_IsIndividualMode(m)) {
            ASSERT_EQ(NamesManager_UseIndividualPositions(m), 0);
        }
        EXPECT_STREQ(NamesManager_GetName(m, 5, 0), "00005");  // leaves a read position
        MemStream s = Saved(m);
        Manager l("C%d");
        ASSERT_EQ(LoadInto(l, s), 0);
        EXPECT_EQ(All(l), All(m));
        EXPECT_EQ(NamesManager_IsIndividualMode(l), NamesManager_IsIndividualMode(m));
        EXPECT_STREQ(l->nameFormat, "R%d");
        EXPECT_EQ(l->generatorCounter, m->generatorCounter);
        EXPECT_EQ(l->hashIndex, nullptr);
        EXPECT_EQ(l->longestNameLength, NAMES_LENGTH_UNSET);
        EXPECT_EQ(NamesManager_GetLongestNameLength(l), NamesManager_GetLongestNameLength(m));
        EXPECT_EQ(NamesManager_FindNameStr(l, "last", 0), NamesManager_GetCount(m) - 1);
        for (int i = 0; i < NamesManager_GetCount(m); ++i)
            ASSERT_STREQ(NamesManager_GetName(l, i, 0), NamesManager_GetName(m, i, 0));
        Sound(l);
        // the loaded manager goes on working, generated names included
        ASSERT_EQ(NamesManager_SetName(l, NamesManager_GetCount(l) + 1, 0, "after"), 0);
        EXPECT_STREQ(NamesManager_GetName(l, NamesManager_GetCount(l) - 2, 0), "R3005");
        Sound(l);
    }
}

TEST(NamesSaveLoad, MarkerAndEmptyManager) {
    MemStream none;
    NamesByteChannel ch = none.Channel();
    ASSERT_EQ(NamesManager_SaveTo(nullptr, &ch), 0);
    ASSERT_EQ(none.data.size(), 4u);
    EXPECT_EQ(none.data, (std::vector<unsigned char>{0xFF, 0xFF, 0xFF, 0xFF}));
    Manager m;
    ASSERT_EQ(Add(m, 0, kWords), 0);
    ASSERT_EQ(LoadInto(m, none), 0);
    EXPECT_EQ(NamesManager_GetCount(m), 0);
    Sound(m);

    Manager e;
    MemStream s = Saved(e);
    // 6 counts, format, counter, one block record, no texts, read position
    EXPECT_EQ(s.data.size(), 24u + 32 + 4 + 24 + 20);
    Manager l;
    ASSERT_EQ(LoadInto(l, s), 0);
    EXPECT_EQ(NamesManager_GetCount(l), 0);
    Sound(l);
}

TEST(NamesSaveLoad, NoAddressInTheRecord) {
    Manager m;
    ASSERT_EQ(Add(m, 0, Numbered(0, 40000)), 0);
    ASSERT_GT(m->blockCount, 1);
    MemStream s = Saved(m);
    const size_t firstRecord = 24 + 32 + 4;
    for (int b = 0; b < m->blockCount; ++b)
        for (size_t k = 0; k < 8; ++k) EXPECT_EQ(s.data[firstRecord + 24 * static_cast<size_t>(b) + k], 0);
}

// Writes a 32-bit value into the record at a byte offset.
void Poke(MemStream &s, size_t at, int32_t v) { std::memcpy(s.data.data() + at, &v, 4); }

TEST(NamesSaveLoad, DamagedRecordsAreRefused) {
    Manager m("R%d");
    ASSERT_EQ(Add(m, 0, Range(kWords, 0, 9)), 0);
    const MemStream good = Saved(m);
    const size_t blockRec = 60, runRec = blockRec + 24;
    struct Case {
        const char *what;
        size_t at;
        int32_t value;
    } cases[] = {
        {"name count above the blocks' names", 0, 11},
        {"negative name count", 0, -2},
        {"no blocks", 4, 0},
        {"block count above capacity", 4, 17},
        {"run count above capacity", 12, 17},
        {"run count above name count", 12, 11},
        {"both modes", 20, 10},
        {"used above size", blockRec + 12, 5000},
        {"block names above used", blockRec + 16, 1000},
        {"run start", runRec, 1},
        {"run end", runRec + 4, 8},
        {"run block", runRec + 8, 3},
        {"run offset", runRec + 12, 5},
        {"run bytes", runRec + 16, 5000},
        {"negative generator counter", 56, -5},
    };
    for (const auto &c : cases) {
        MemStream bad = good;
        Poke(bad, c.at, c.value);
        Manager l;
        ASSERT_EQ(NamesManager_AddName(l, 0, 0, 0, std::vector<const char *>{"keep"}.data()), 0);
        EXPECT_EQ(LoadInto(l, bad), 1) << c.what;
        EXPECT_EQ(NamesManager_GetCount(l), 0) << c.what;
        Sound(l);
        ASSERT_EQ(NamesManager_SetName(l, 2, 0, "usable"), 0) << c.what;  // empty and usable
        EXPECT_STREQ(NamesManager_GetName(l, 2, 0), "usable");
    }
    // formats: only one integer conversion is accepted from a record
    for (const char *f : {"%s", "%d%d", "%n", "%.1000d", "abc"}) {
        MemStream bad = good;
        std::memset(bad.data.data() + 24, 0, 32);
        std::memcpy(bad.data.data() + 24, f, std::strlen(f));
        Manager l;
        EXPECT_EQ(LoadInto(l, bad), 1) << f;
    }
    {
        MemStream bad = good;
        std::memset(bad.data.data() + 24, 'd', 32);  // no NUL in the format field
        Manager l;
        EXPECT_EQ(LoadInto(l, bad), 1);
    }
    // every truncation fails cleanly
    for (size_t len = 0; len < good.data.size(); ++len) {
        MemStream cut = good;
        cut.data.resize(len);
        Manager l;
        ASSERT_EQ(LoadInto(l, cut), 1) << len;
        Sound(l);
    }
}

TEST(NamesSaveLoad, FuzzedRecordsNeverBreakTheManager) {
    std::mt19937 rng(777);
    Manager a("R%d"), b;
    ASSERT_EQ(Add(a, 0, Range(kWords, 0, 14)), 0);
    ASSERT_EQ(Add(b, 0, Numbered(0, 399)), 0);
    ASSERT_EQ(NamesManager_RemoveNames(b, 3, 300, 0), 0);
    ASSERT_EQ(NamesManager_UseIndividualPositions(a), 0);
    const MemStream sources[] = {Saved(a), Saved(b)};
    int loaded = 0;
    for (int it = 0; it < 3000; ++it) {
        MemStream s = sources[it % 2];
        int flips = 1 + static_cast<int>(rng() % 4);
        for (int f = 0; f < flips; ++f) {
            size_t at = rng() % s.data.size();
            if (rng() % 2) s.data[at] ^= static_cast<unsigned char>(1u << (rng() % 8));
            else s.data[at] = static_cast<unsigned char>(rng());
        }
        Manager l;
        int rc = LoadInto(l, s);
        ASSERT_TRUE(rc == 0 || rc == 1);
        ASSERT_EQ(NamesManager_FindInconsistency(l), nullptr);
        if (rc == 0) ++loaded;
        // whatever was loaded reads, looks up, changes and removes without harm
        int n = NamesManager_GetCount(l);
        All(l);
        NamesManager_FindNameStr(l, "one", 0);
        ASSERT_EQ(NamesManager_SetName(l, n / 2, 0, "a fairly long replacement name"), 0);
        ASSERT_EQ(NamesManager_RemoveNames(l, 0, n / 3, 0), 0);
        ASSERT_EQ(NamesManager_EnsureCount(l, n + 3), 0);
        ASSERT_EQ(NamesManager_FindInconsistency(l), nullptr);
    }
    EXPECT_GT(loaded, 0);  // some damage lands in texts and is accepted
}

TEST(NamesSaveLoad, ThroughWorkFileChannel) {
    ASSERT_EQ(QLVOinit(nullptr), 0);
    QLVOprob prob = nullptr;
    ASSERT_EQ(QLVOcreateprob(&prob), 0);
    std::string path = ::testing::TempDir() + "names_manager_wf.bin";
    Manager m("S%02d");
    ASSERT_EQ(Add(m, 0, Numbered(0, 9999)), 0);
    int ch = -1;
    ASSERT_EQ(kern_wf_open(prob, path.c_str(), &ch, 0, 1), 0);
    ASSERT_EQ(NamesManager_Save(m, prob, ch), 0);
    ASSERT_EQ(NamesManager_Save(nullptr, prob, ch), 0);
    ASSERT_EQ(kern_wf_close(prob, ch), 0);
    ASSERT_EQ(kern_wf_open(prob, path.c_str(), &ch, 1, 0), 0);
    Manager l, n;
    ASSERT_EQ(NamesManager_Load(l, prob, ch), 0);
    ASSERT_EQ(NamesManager_Load(n, prob, ch), 0);
    ASSERT_EQ(kern_wf_close(prob, ch), 0);
    EXPECT_EQ(All(l), All(m));
    EXPECT_STREQ(l->nameFormat, "S%02d");
    EXPECT_EQ(NamesManager_GetCount(n), 0);
    std::remove(path.c_str());
    EXPECT_EQ(QLVOdestroyprob(prob), 0);
    EXPECT_EQ(QLVOfree(), 0);
}

// ================================================================ out of memory
TEST(NamesMemory, CreateFailsCleanly) {
    for (long k = 0; k < 4; ++k) {
        FailingHeap h(k);
        NamesManager *m = NamesManager_Create(nullptr, "R%d");
        EXPECT_EQ(m, nullptr) << k;
        NamesManager_Free(m);
    }
}

TEST(NamesMemory, OperationsFailAndStaySound) {
    Names v = Numbered(0, 3999);
    for (long k = 0; k < 60; ++k) {
        Manager m("R%d");
        ASSERT_EQ(Add(m, 0, Range(kWords, 0, 14)), 0);
        {
            FailingHeap h(k);
            int rc = NamesManager_AddNames(m, 10, 4009, 0, Buffer(v).c_str());
            EXPECT_TRUE(rc == 0 || rc == 1);
            Sound(m);
            NamesManager_FindNameStr(m, "00020", 0);
            rc = NamesManager_SetName(m, 5000, 0, "far");
            EXPECT_TRUE(rc == 0 || rc == 1);
            Sound(m);
            const int idx[] = {3, 1, 7, 2000, 9};
            rc = NamesManager_RemoveNamesByIndices(m, idx, 5);
            EXPECT_TRUE(rc == 0 || rc == 1);
            Sound(m);
            NamesManager_UseIndividualPositions(m);
            Sound(m);
        }
        // after the failures the manager works normally
        ASSERT_EQ(NamesManager_SetName(m, 0, 0, "fine"), 0);
        EXPECT_STREQ(NamesManager_GetName(m, 0, 0), "fine");
        Sound(m);
    }
}

TEST(NamesMemory, FailedRemoveAllLeavesAUsableManager) {
    Manager m("R%d");
    ASSERT_EQ(Add(m, 0, kWords), 0);
    ASSERT_EQ(NamesManager_UseIndividualPositions(m), 0);
    {
        FailingHeap h(0);
        EXPECT_EQ(NamesManager_RemoveAllNames(m), 1);
    }
    EXPECT_EQ(NamesManager_GetCount(m), 0);
    Sound(m);
    ASSERT_EQ(Add(m, 0, Range(kWords, 0, 4)), 0);
    ASSERT_EQ(NamesManager_SetName(m, 7, 0, "eight"), 0);
    EXPECT_EQ(All(m), (Names{"one", "two", "three", "four", "five", "R6", "R7", "eight"}));
    ASSERT_EQ(NamesManager_RemoveNames(m, 1, 2, 0), 0);
    EXPECT_EQ(NamesManager_FindNameStr(m, "eight", 0), 5);
    Sound(m);
    // a save of that manager loads back
    MemStream s = Saved(m);
    Manager l;
    ASSERT_EQ(LoadInto(l, s), 0);
    EXPECT_EQ(All(l), All(m));
    ASSERT_EQ(NamesManager_RemoveAllNames(m), 0);
    EXPECT_FALSE(NamesManager_IsIndividualMode(m));
}

TEST(NamesMemory, LoadAndCopyUnderFailure) {
    Manager src("R%d");
    ASSERT_EQ(Add(src, 0, Numbered(0, 999)), 0);
    MemStream s = Saved(src);
    for (long k = 0; k < 12; ++k) {
        Manager l, c;
        int rc;
        {
            FailingHeap h(k);
            rc = LoadInto(l, s);
        }
        Sound(l);
        if (rc) {
            EXPECT_EQ(NamesManager_GetCount(l), 0);
        } else {
            EXPECT_EQ(All(l), All(src));
        }
        {
            FailingHeap h(k);
            rc = NamesManager_CopyFrom(c, src);
        }
        Sound(c);
        if (rc) {
            EXPECT_EQ(NamesManager_GetCount(c), 0);
        }
        else EXPECT_EQ(All(c), All(src));
        ASSERT_EQ(NamesManager_SetName(l, 0, 0, "x"), 0);
        ASSERT_EQ(NamesManager_SetName(c, 0, 0, "x"), 0);
    }
}

TEST(NamesMemory, GenerationFailureKeepsTheCounter) {
    Manager m("R%d");
    {
        FailingHeap h(0);
        EXPECT_EQ(NamesManager_EnsureCount(m, 5000), 1);
    }
    Sound(m);
    int n = NamesManager_GetCount(m);
    ASSERT_EQ(NamesManager_EnsureCount(m, n + 2), 0);
    EXPECT_EQ(std::string(NamesManager_GetName(m, n + 1, 0)), "R" + std::to_string(n + 2));
}

}  // namespace

namespace {

// ================================================================ lock
int g_resolverCalls = 0;
zq_ThreadSync01_Mutex *CountingResolver(void *) {
    ++g_resolverCalls;
    return nullptr;
}

TEST(NamesLock, OnlyProblemOwnersAreLocked) {
    struct Owner {
        int32_t kind;
    };
    Owner problem{0}, nameList{4};
    NamesManager_SetLockResolver(CountingResolver);
    NamesManager *p = NamesManager_Create(&problem, "R%d");
    NamesManager *l = NamesManager_Create(&nameList, nullptr);
    g_resolverCalls = 0;
    ASSERT_EQ(NamesManager_SetName(l, 0, 0, "x"), 0);
    EXPECT_EQ(g_resolverCalls, 0);
    ASSERT_EQ(NamesManager_SetName(p, 0, 0, "x"), 0);
    EXPECT_GT(g_resolverCalls, 0);
    NamesManager_SetLockResolver(nullptr);
    NamesManager_Free(p);
    NamesManager_Free(l);
}

}  // namespace

// Tests of strutils: zq_String buffer rules and operations, save records,
// string arrays and Tcl lists, the tokenizer's case table, quoting, Base64,
// integer parsing and the pointer registry.
#include "util/strutils.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "io/kern_wf.h"
#include "io/probio.h"
#include "io/simplestream.h"
#include "qlvo.h"

namespace {

std::string str(const zq_String &s) { return s.text ? std::string(s.text, s.length) : std::string(); }

struct StringGuard {
    zq_String s{};
    ~StringGuard() { zq_String_Free(&s); }
};

// A scratch file with the given bytes, removed at the end of the test.
struct ScratchFile {
    std::string path;
    explicit ScratchFile(const std::string &bytes) {
        char name[] = "/tmp/qlvo_strutils_XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd >= 0) {
            path = name;
            const bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
            ::close(fd);
            if (!ok) path.clear();
        }
    }
    ~ScratchFile() {
        if (!path.empty()) ::unlink(path.c_str());
    }
};

// ---------------------------------------------------------------------------
// Buffer rules

TEST(String, GranularRuleTable) {
    // characters reserved beyond an empty text -> capacity (needed = n + 1)
    const struct {
        uint64_t n;
        uint64_t capacity;
    } cases[] = {
        {0, 1},           {254, 255},         {255, 256},         {256, 272},         {300, 304},
        {511, 512},       {2046, 2048},       {2047, 2048},       {2048, 2304},       {10238, 10240},
        {10239, 10240},   {10240, 10752},     {32767, 32768},     {65535, 65536},     {65536, 69632},
        {131071, 131072}, {131072, 147456},   {1048575, 1048576}, {1048576, 1179648},
    };
    for (const auto &c : cases) {
        StringGuard g;
        ASSERT_EQ(zq_String_ReserveExtra(&g.s, c.n), 0);
        EXPECT_EQ(g.s.capacity, c.capacity) << c.n;
        EXPECT_EQ(g.s.length, 0u);
        EXPECT_STREQ(g.s.text, "");
    }
}

TEST(String, AppendCapacities) {
    StringGuard g;
    const std::string t300(300, 'a');
    ASSERT_EQ(zq_String_Append(&g.s, t300.c_str()), 0);
    EXPECT_EQ(g.s.capacity, 304u);
    ASSERT_EQ(zq_String_Append(&g.s, "b"), 0);
    EXPECT_EQ(g.s.capacity, 304u);
    EXPECT_EQ(g.s.length, 301u);
    const std::string t210(210, 'c');  // needs exactly 301 + 210 + 1 = 512
    ASSERT_EQ(zq_String_Append(&g.s, t210.c_str()), 0);
    EXPECT_EQ(g.s.capacity, 512u);
    EXPECT_EQ(str(g.s), t300 + "b" + t210);
}

TEST(String, ExactRuleTable) {
    // buffer capacity before, characters assigned -> capacity after
    const struct {
        uint64_t before;
        uint64_t chars;
        uint64_t after;
    } cases[] = {
        {1000, 600, 601}, {1000, 10, 1000}, {120, 100, 120}, {120, 119, 120}, {120, 120, 121},
        {200, 99, 100},   {200, 98, 200},   {128, 63, 64},   {128, 62, 128},  {0, 5, 6},
    };
    for (const auto &c : cases) {
        StringGuard g;
        if (c.before) {
            ASSERT_EQ(zq_String_InitCapacity(&g.s, c.before), 0);
        }
        const std::string t(c.chars, 'x');
        ASSERT_EQ(zq_String_Set(&g.s, t.c_str()), 0);
        EXPECT_EQ(g.s.capacity, c.after) << c.before << " " << c.chars;
        EXPECT_EQ(str(g.s), t);
    }
}

TEST(String, InitForms) {
    zq_String s;
    ASSERT_EQ(zq_String_InitFromText(&s, "Hello World"), 0);
    EXPECT_EQ(s.length, 11u);
    EXPECT_EQ(s.capacity, 12u);
    zq_String c;
    ASSERT_EQ(zq_String_InitCopy(&c, &s), 0);
    EXPECT_EQ(str(c), "Hello World");
    EXPECT_EQ(c.capacity, 12u);
    zq_String n;
    ASSERT_EQ(zq_String_InitN(&n, "Hello World", 5), 0);
    EXPECT_EQ(str(n), "Hello");
    EXPECT_EQ(n.capacity, 6u);
    zq_String n2;
    ASSERT_EQ(zq_String_InitN(&n2, "ab", 200), 0);  // 201 bytes first, then the exact rule
    EXPECT_EQ(str(n2), "ab");
    EXPECT_EQ(n2.capacity, 201u);
    zq_String none;
    ASSERT_EQ(zq_String_InitFromText(&none, nullptr), 0);
    EXPECT_EQ(none.text, nullptr);
    zq_String emptyCopy;
    ASSERT_EQ(zq_String_InitCopy(&emptyCopy, &none), 0);
    EXPECT_EQ(emptyCopy.capacity, 1u);
    EXPECT_STREQ(emptyCopy.text, "");
    zq_String f;
    ASSERT_EQ(zq_String_InitFormatted(&f, "%s %s", "Hello", "World"), 0);
    EXPECT_EQ(str(f), "Hello World");
    EXPECT_EQ(f.capacity, 12u);
    zq_String cap;
    ASSERT_EQ(zq_String_InitCapacity(&cap, 40), 0);
    EXPECT_EQ(cap.capacity, 40u);
    EXPECT_STREQ(cap.text, "");
    zq_String_FreeList(&s, &c, &n, &n2, &none, &emptyCopy, &f, &cap, nullptr);
    EXPECT_EQ(s.text, nullptr);
    EXPECT_EQ(cap.capacity, 0u);
}

TEST(String, AssignAppendAndFormat) {
    StringGuard g;
    ASSERT_EQ(zq_String_Set(&g.s, "Goodbye Cruel World"), 0);
    EXPECT_EQ(g.s.length, 19u);
    ASSERT_EQ(zq_String_SetN(&g.s, "Hello World", 5), 0);
    EXPECT_EQ(str(g.s), "Hello");
    ASSERT_EQ(zq_String_SetFormatted(&g.s, "%s %s", "Hello", "World"), 0);
    EXPECT_EQ(str(g.s), "Hello World");
    ASSERT_EQ(zq_String_AppendN(&g.s, " And Goodbye", 4), 0);
    EXPECT_EQ(str(g.s), "Hello World And");
    ASSERT_EQ(zq_String_AppendFormatted(&g.s, " %s%s", "Good", "bye"), 0);
    EXPECT_EQ(str(g.s), "Hello World And Goodbye");
    ASSERT_EQ(zq_String_Assign(&g.s, "x"), 0);
    EXPECT_EQ(str(g.s), "x");
    // Formatted text longer than the sink's first block.
    const std::string big(1000, 'q');
    ASSERT_EQ(zq_String_SetFormatted(&g.s, "<%s|%d>", big.c_str(), 42), 0);
    EXPECT_EQ(str(g.s), "<" + big + "|42>");
    EXPECT_EQ(g.s.capacity, 1006u);
}

// zq_String_SetFormattedV into a fresh string.
std::string formatted(const char *format, ...) {
    StringGuard g;
    va_list ap;
    va_start(ap, format);
    const int r = zq_String_SetFormattedV(&g.s, format, ap);
    va_end(ap);
    return r == 0 ? str(g.s) : std::string("<failed>");
}

// Conversions of the format engine that the formatted forms rely on.
TEST(String, FormattedConversionTable) {
    struct Case {
        const char *what;
        std::string (*make)();
        const char *expected;
    };
    const Case cases[] = {
        {"star width of an integer", [] { return formatted("[%*d]", 5, 42); }, "[   42]"},
        {"star width, left-justified", [] { return formatted("[%-*d]", 4, 7); }, "[7   ]"},
        {"star precision of a double", [] { return formatted("%.*f", 2, 3.14159); }, "3.14"},
        {"star width and precision of a text", [] { return formatted("[%*.*s]", 6, 2, "abcdef"); }, "[    ab]"},
        {"I64 size letter", [] { return formatted("%I64d", int64_t{1} << 40); }, "1099511627776"},
        {"q size letter", [] { return formatted("%qd", int64_t{1} << 42); }, "4398046511104"},
        {"null text", [] { return formatted("%s", static_cast<const char *>(nullptr)); }, "(null)"},
        {"percent sign", [] { return formatted("100%%"); }, "100%"},
    };
    for (const Case &c : cases) EXPECT_EQ(c.make(), c.expected) << c.what;
}

TEST(String, OwnTextAsSource) {
    StringGuard g;
    ASSERT_EQ(zq_String_Set(&g.s, "abcdef"), 0);
    ASSERT_EQ(zq_String_Append(&g.s, g.s.text), 0);
    EXPECT_EQ(str(g.s), "abcdefabcdef");
    ASSERT_EQ(zq_String_Set(&g.s, g.s.text + 3), 0);
    EXPECT_EQ(str(g.s), "defabcdef");
    const std::string big(300, 'z');
    ASSERT_EQ(zq_String_Set(&g.s, big.c_str()), 0);
    ASSERT_EQ(zq_String_Set(&g.s, g.s.text + 100), 0);  // 200 of 301 bytes: shrinks exactly
    EXPECT_EQ(str(g.s), std::string(200, 'z'));
    EXPECT_EQ(g.s.capacity, 201u);
}

TEST(String, CapacityAndLengthOperations) {
    StringGuard g;
    ASSERT_EQ(zq_String_Set(&g.s, "Hello"), 0);
    const uint64_t cap = g.s.capacity;
    EXPECT_EQ(zq_String_Reserve(&g.s, 0), 0);
    EXPECT_EQ(g.s.capacity, cap);
    zq_String_Truncate(&g.s, 10);
    EXPECT_EQ(str(g.s), "Hello");
    EXPECT_EQ(zq_String_Resize(&g.s, 3, ' '), 0);
    EXPECT_EQ(str(g.s), "Hello");
    ASSERT_EQ(zq_String_Set(&g.s, "ab"), 0);
    EXPECT_EQ(zq_String_Resize(&g.s, 3, ' '), 0);
    EXPECT_EQ(str(g.s), "ab ");
    EXPECT_EQ(g.s.length, 3u);
    EXPECT_EQ(zq_String_Reserve(&g.s, 100), 0);
    EXPECT_EQ(g.s.capacity, 100u);
    EXPECT_EQ(str(g.s), "ab ");
    zq_String_Truncate(&g.s, 1);
    EXPECT_EQ(str(g.s), "a");
    EXPECT_EQ(g.s.capacity, 100u);  // below 128: never shrinks
    StringGuard big;
    ASSERT_EQ(zq_String_Set(&big.s, std::string(600, 'm').c_str()), 0);
    zq_String_Truncate(&big.s, 550);
    EXPECT_EQ(big.s.capacity, 551u);
    zq_String_Truncate(&big.s, 10);
    EXPECT_EQ(big.s.capacity, 551u);
    StringGuard none;
    zq_String_Truncate(&none.s, 0);
    EXPECT_EQ(none.s.text, nullptr);
    EXPECT_EQ(zq_String_Resize(&none.s, 2, '-'), 0);
    EXPECT_EQ(str(none.s), "--");
}

TEST(String, CopyOut) {
    StringGuard g;
    ASSERT_EQ(zq_String_Set(&g.s, "Hello World And Goodbye"), 0);
    char buf[128];
    EXPECT_EQ(zq_String_CopyToBuffer(&g.s, buf, 6), 1);
    EXPECT_STREQ(buf, "Hello");
    EXPECT_EQ(zq_String_CopyToBuffer(&g.s, buf, 128), 0);
    EXPECT_STREQ(buf, "Hello World And Goodbye");
    EXPECT_EQ(zq_String_CopyToBuffer(&g.s, buf, 0), 1);
    ASSERT_EQ(zq_String_Set(&g.s, "ab"), 0);
    char pad[5];
    EXPECT_EQ(zq_String_CopyToBufferPadded(&g.s, pad, 5, '.', 1), 0);
    EXPECT_EQ(std::memcmp(pad, "ab..\0", 5), 0);
    EXPECT_EQ(zq_String_CopyToBufferPadded(&g.s, pad, 5, '.', 0), 0);
    EXPECT_EQ(std::memcmp(pad, "ab...", 5), 0);
    EXPECT_EQ(zq_String_CopyToBufferPadded(&g.s, pad, 2, '.', 1), 1);
    EXPECT_EQ(std::memcmp(pad, "a\0", 2), 0);
    EXPECT_EQ(zq_String_CopyToBufferPadded(&g.s, pad, 0, '.', 1), 1);
}

TEST(String, TestsAndTrims) {
    const struct {
        const char *in;
        const char *trimmed;
        const char *trimmedRight;
    } cases[] = {
        {"  ab  ", "ab", "  ab"},
        {"    ", "", ""},
        {"\t\r\nab\v", "ab\v", "\t\r\nab"},
        {"ab", "ab", "ab"},
        {"", "", ""},
        {"\fx ", "\fx", "\fx"},
    };
    for (const auto &c : cases) {
        StringGuard a, b;
        ASSERT_EQ(zq_String_Set(&a.s, c.in), 0);
        ASSERT_EQ(zq_String_Set(&b.s, c.in), 0);
        zq_String_Trim(&a.s);
        zq_String_TrimRight(&b.s);
        EXPECT_EQ(str(a.s), c.trimmed) << c.in;
        EXPECT_EQ(a.s.length, std::strlen(c.trimmed));
        EXPECT_EQ(str(b.s), c.trimmedRight) << c.in;
    }
    StringGuard g;
    ASSERT_EQ(zq_String_Set(&g.s, "xxabxx"), 0);
    zq_String_TrimChars(&g.s, "");
    EXPECT_EQ(str(g.s), "xxabxx");
    zq_String_TrimChars(&g.s, "x");
    EXPECT_EQ(str(g.s), "ab");
    StringGuard e;
    EXPECT_EQ(zq_String_IsBlank(&e.s), 1);
    EXPECT_EQ(zq_String_ConsistsOf(&e.s, "abc"), 1);
    zq_String_TrimRight(&e.s);
    zq_String_Trim(&e.s);
    EXPECT_EQ(e.s.text, nullptr);
    ASSERT_EQ(zq_String_Set(&g.s, " \t\n"), 0);
    EXPECT_EQ(zq_String_IsBlank(&g.s), 1);
    ASSERT_EQ(zq_String_Set(&g.s, "abba"), 0);
    EXPECT_EQ(zq_String_IsBlank(&g.s), 0);
    EXPECT_EQ(zq_String_ConsistsOf(&g.s, "ab"), 1);
    EXPECT_EQ(zq_String_ConsistsOf(&g.s, "a"), 0);
    EXPECT_EQ(zq_String_ConsistsOf(&g.s, ""), 0);
    ASSERT_EQ(zq_String_Set(&g.s, "\"\""), 0);
    EXPECT_EQ(zq_String_StripEnclosing(&g.s, '"', '"'), 0);
    EXPECT_EQ(str(g.s), "");
    ASSERT_EQ(zq_String_Set(&g.s, "\""), 0);
    EXPECT_EQ(zq_String_StripEnclosing(&g.s, '"', '"'), 1);
    ASSERT_EQ(zq_String_Set(&g.s, "(ab)"), 0);
    EXPECT_EQ(zq_String_StripEnclosing(&g.s, '(', ')'), 0);
    EXPECT_EQ(str(g.s), "ab");
}

TEST(String, CopyAndClear) {
    StringGuard a, e;
    ASSERT_EQ(zq_String_Set(&a.s, "keep my buffer"), 0);
    const char *buf = a.s.text;
    ASSERT_EQ(zq_String_Copy(&a.s, &e.s), 0);
    EXPECT_EQ(a.s.text, buf);
    EXPECT_EQ(a.s.length, 0u);
    EXPECT_STREQ(a.s.text, "");
    ASSERT_EQ(zq_String_Set(&e.s, "other"), 0);
    ASSERT_EQ(zq_String_Copy(&a.s, &e.s), 0);
    EXPECT_EQ(str(a.s), "other");
    zq_String_Clear(&a.s);
    EXPECT_EQ(a.s.length, 0u);
}

// ---------------------------------------------------------------------------
// Save records

// A byte work-file channel of a problem over a scratch file: written from the
// start, then reopened to be read from the start. The library is started for
// the channel's problem and released after it.
struct WorkChannel {
    bool started = QLVOinit(nullptr) == 0;
    QLVOprob prob = nullptr;
    ScratchFile file{""};
    int ch = -1;
    WorkChannel() {
        if (started && QLVOcreateprob(&prob) == 0) open(0);
    }
    ~WorkChannel() {
        close();
        if (prob) QLVOdestroyprob(prob);
        if (started) QLVOfree();
    }
    // readOnly 0: the file is emptied and written from the start.
    bool open(int readOnly) {
        close();
        return kern_wf_open(prob, file.path.c_str(), &ch, readOnly, !readOnly) == 0;
    }
    bool rewind() { return open(1); }
    void close() {
        if (ch >= 0) kern_wf_close(prob, ch);
        ch = -1;
    }
    bool put(const std::vector<unsigned char> &b) { return kern_wf_write(prob, ch, b.data(), b.size()) == 0; }
    std::vector<unsigned char> bytes() const {
        std::vector<unsigned char> out;
        if (std::FILE *f = std::fopen(file.path.c_str(), "rb")) {
            int c;
            while ((c = std::fgetc(f)) != EOF) out.push_back(static_cast<unsigned char>(c));
            std::fclose(f);
        }
        return out;
    }
};

void put64(std::vector<unsigned char> &b, uint64_t v) {
    for (int i = 0; i < 8; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

TEST(StringSave, RecordSizesAndRoundTrip) {
    WorkChannel wc;
    StringGuard g, empty;
    ASSERT_EQ(zq_String_InitCapacity(&g.s, 32), 0);
    ASSERT_EQ(zq_String_Set(&g.s, "saved text"), 0);
    ASSERT_EQ(zq_String_Save(&g.s, wc.prob, wc.ch), 0);
    ASSERT_EQ(zq_String_Save(&empty.s, wc.prob, wc.ch), 0);
    wc.close();
    const std::vector<unsigned char> bytes = wc.bytes();
    ASSERT_EQ(bytes.size(), 48u + 16u);
    EXPECT_EQ(bytes[0], 32);
    EXPECT_EQ(bytes[8], 10);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&bytes[16])), "saved text");
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 48, bytes.end()), std::vector<unsigned char>(16, 0));

    ASSERT_TRUE(wc.rewind());
    StringGuard back;
    ASSERT_EQ(zq_String_Set(&back.s, "old"), 0);
    ASSERT_EQ(zq_String_Restore(&back.s, wc.prob, wc.ch), 0);
    EXPECT_EQ(str(back.s), "saved text");
    EXPECT_EQ(back.s.capacity, 32u);
    ASSERT_EQ(zq_String_Restore(&back.s, wc.prob, wc.ch), 0);
    EXPECT_EQ(back.s.text, nullptr);
    EXPECT_EQ(back.s.length, 0u);
    EXPECT_EQ(back.s.capacity, 0u);
    // The end of the channel: nothing more to restore.
    ASSERT_EQ(zq_String_Set(&back.s, "kept"), 0);
    EXPECT_EQ(zq_String_Restore(&back.s, wc.prob, wc.ch), 1);
    EXPECT_EQ(str(back.s), "kept");
}

TEST(StringSave, FailedTransfers) {
    WorkChannel wc;
    StringGuard g;
    ASSERT_EQ(zq_String_Set(&g.s, "text"), 0);
    ASSERT_TRUE(wc.rewind());  // read-only: every write fails
    EXPECT_EQ(zq_String_Save(&g.s, wc.prob, wc.ch), 1);
    const int open = wc.ch;
    wc.close();  // a channel that is not open
    EXPECT_EQ(zq_String_Save(&g.s, wc.prob, open), 1);
    EXPECT_EQ(zq_String_Restore(&g.s, wc.prob, open), 1);
    EXPECT_EQ(zq_String_Save(&g.s, wc.prob, -1), 1);
    EXPECT_EQ(zq_String_Restore(&g.s, wc.prob, WF_CHANNELS), 1);
    EXPECT_EQ(str(g.s), "text");
}

TEST(StringSave, CorruptRecordsAreRefused) {
    struct Case {
        const char *what;
        uint64_t capacity;
        uint64_t length;
        uint64_t bytesPresent;  // buffer bytes actually in the record
        bool terminated;
    };
    const Case cases[] = {
        {"capacity beyond the record", 1u << 30, 3, 16, true},
        {"capacity near 2^64", ~uint64_t{0}, 3, 16, true},
        {"capacity beyond a record of several blocks", 1u << 30, 3, 300000, true},
        {"length at capacity", 16, 16, 16, true},
        {"length beyond capacity", 16, 1000, 16, true},
        {"text not terminated at its length", 16, 3, 16, false},
        {"buffer cut short", 16, 3, 8, true},
        {"length without buffer", 0, 5, 0, true},
        {"length field missing", 16, 0, 0, true},
    };
    for (const Case &c : cases) {
        WorkChannel wc;
        std::vector<unsigned char> record;
        put64(record, c.capacity);
        if (c.bytesPresent > 0 || c.length > 0) put64(record, c.length);
        for (uint64_t i = 0; i < c.bytesPresent; ++i) record.push_back(c.terminated ? 0 : 'x');
        ASSERT_TRUE(wc.put(record)) << c.what;
        ASSERT_TRUE(wc.rewind()) << c.what;
        StringGuard g;
        ASSERT_EQ(zq_String_Set(&g.s, "before"), 0);
        EXPECT_EQ(zq_String_Restore(&g.s, wc.prob, wc.ch), 1) << c.what;
        EXPECT_EQ(str(g.s), "before") << c.what;
        EXPECT_EQ(g.s.capacity, 7u) << c.what;
    }
    WorkChannel emptyChannel;
    ASSERT_TRUE(emptyChannel.rewind());
    StringGuard g;
    ASSERT_EQ(zq_String_Set(&g.s, "kept"), 0);
    EXPECT_EQ(zq_String_Restore(&g.s, emptyChannel.prob, emptyChannel.ch), 1);
    EXPECT_EQ(str(g.s), "kept");
}

TEST(StringSave, LargeAndKeptBuffers) {
    WorkChannel wc;
    StringGuard big, small;
    const std::string text(200000, 'B');  // read back in several growing blocks
    ASSERT_EQ(zq_String_Set(&big.s, text.c_str()), 0);
    ASSERT_EQ(zq_String_Set(&small.s, "tiny"), 0);
    ASSERT_EQ(zq_String_Save(&big.s, wc.prob, wc.ch), 0);
    ASSERT_EQ(zq_String_Save(&small.s, wc.prob, wc.ch), 0);
    ASSERT_TRUE(wc.rewind());
    StringGuard back;
    ASSERT_EQ(zq_String_Restore(&back.s, wc.prob, wc.ch), 0);
    EXPECT_EQ(str(back.s), text);
    EXPECT_EQ(back.s.capacity, 200001u);
    // The saved 5-byte buffer needs less than half of this one: kept.
    ASSERT_EQ(zq_String_Restore(&back.s, wc.prob, wc.ch), 0);
    EXPECT_EQ(str(back.s), "tiny");
    EXPECT_EQ(back.s.capacity, 200001u);
}

// ---------------------------------------------------------------------------
// String arrays and Tcl lists

struct ArrayGuard {
    zq_StringArray a{};
    ~ArrayGuard() { zq_StringArray_Free(&a); }
};

TEST(StringArray, GrowthTable) {
    const struct {
        int from;
        int room;
        int capacity;
    } cases[] = {{0, 1, 8}, {0, 8, 8}, {0, 9, 16}, {0, 2000, 2016}, {1024, 1025, 1056}, {8, 8, 8}, {16, 100, 128}};
    for (const auto &c : cases) {
        ArrayGuard g;
        if (c.from) {
            ASSERT_EQ(zq_StringArray_InitCapacity(&g.a, c.from), 0);
        }
        ASSERT_EQ(g.a.capacity, c.from);
        ASSERT_EQ(zq_StringArray_Reserve(&g.a, c.room), 0);
        EXPECT_EQ(g.a.capacity, c.capacity) << c.from << " " << c.room;
    }
}

TEST(StringArray, InsertAndRemove) {
    ArrayGuard g;
    for (int i = 0; i < 8; ++i) ASSERT_EQ(zq_StringArray_InsertText(&g.a, i, std::to_string(i).c_str()), 0);
    EXPECT_EQ(g.a.capacity, 8);
    ASSERT_EQ(zq_StringArray_InsertText(&g.a, 0, "first"), 0);
    EXPECT_EQ(g.a.capacity, 16);
    EXPECT_EQ(g.a.count, 9);
    EXPECT_EQ(str(g.a.items[0]), "first");
    EXPECT_EQ(str(g.a.items[8]), "7");

    ArrayGuard h;
    zq_String *item = nullptr;
    ASSERT_EQ(zq_StringArray_InsertText(&h.a, 3, "x"), 0);
    EXPECT_EQ(h.a.count, 4);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(h.a.items[i].text, nullptr);
    EXPECT_EQ(str(h.a.items[3]), "x");
    ASSERT_EQ(zq_StringArray_InsertEmpty(&h.a, 1, &item), 0);
    EXPECT_EQ(item, &h.a.items[1]);
    EXPECT_EQ(h.a.count, 5);
    ASSERT_EQ(zq_StringArray_InsertTextN(&h.a, 5, "abcdef", 3), 0);
    EXPECT_EQ(str(h.a.items[5]), "abc");

    ArrayGuard r;
    for (int i = 0; i < 64; ++i) ASSERT_EQ(zq_StringArray_InsertText(&r.a, i, "item"), 0);
    EXPECT_EQ(r.a.capacity, 64);
    while (r.a.count > 32) zq_StringArray_Remove(&r.a, 0);
    EXPECT_EQ(r.a.capacity, 64);
    zq_StringArray_Remove(&r.a, 0);  // 31 items
    EXPECT_EQ(r.a.capacity, 32);
    while (r.a.count > 1) zq_StringArray_Remove(&r.a, r.a.count - 1);
    EXPECT_EQ(r.a.capacity, 32);
    EXPECT_EQ(str(r.a.items[0]), "item");
    zq_StringArray_Clear(&r.a);
    EXPECT_EQ(r.a.count, 0);
    EXPECT_EQ(r.a.capacity, 32);
}

TEST(StringArray, FormattedItems) {
    ArrayGuard g;
    EXPECT_EQ(zq_StringArray_AppendFormatted(&g.a, "%d-%s", 7, "x"), 1);
    EXPECT_EQ(zq_StringArray_InsertFormatted(&g.a, 0, "%s", "head"), 1);
    ASSERT_EQ(g.a.count, 2);
    EXPECT_EQ(str(g.a.items[0]), "head");
    EXPECT_EQ(str(g.a.items[1]), "7-x");
}

TEST(StringArray, Split) {
    const struct {
        const char *text;
        std::vector<std::string> items;
    } cases[] = {
        {"  a,,b c ", {"a", "b", "c"}},
        {"", {}},
        {" ,, ", {}},
        {"one", {"one"}},
    };
    for (const auto &c : cases) {
        ArrayGuard g;
        ASSERT_EQ(zq_StringArray_InsertText(&g.a, 0, "stale"), 0);
        ASSERT_EQ(zq_StringArray_Split(&g.a, c.text, " ,"), 0);
        ASSERT_EQ(g.a.count, static_cast<int>(c.items.size())) << c.text;
        for (size_t i = 0; i < c.items.size(); ++i) EXPECT_EQ(str(g.a.items[i]), c.items[i]);
    }
}

TEST(StringArray, Join) {
    ArrayGuard g;
    ASSERT_EQ(zq_StringArray_InsertText(&g.a, 0, "a"), 0);
    ASSERT_EQ(zq_StringArray_InsertText(&g.a, 1, "bb"), 0);
    ASSERT_EQ(zq_StringArray_InsertEmpty(&g.a, 2, nullptr), 0);
    StringGuard out;
    ASSERT_EQ(zq_StringArray_Join(&g.a, &out.s, ", "), 0);
    EXPECT_EQ(str(out.s), "a, bb, ");
    EXPECT_EQ(out.s.capacity, 8u);
    ArrayGuard e;
    ASSERT_EQ(zq_StringArray_Join(&e.a, &out.s, ", "), 0);
    EXPECT_EQ(str(out.s), "");
}

TEST(StringArray, TclListAndWordRule) {
    ArrayGuard g;
    for (const char *t : {"abc", "a b", "x{y", "C:\\dir"}) ASSERT_EQ(zq_StringArray_InsertText(&g.a, g.a.count, t), 0);
    StringGuard out;
    ASSERT_EQ(zq_StringArray_ToTclList(&g.a, &out.s), 0);
    EXPECT_EQ(str(out.s), "abc {a b} \"x{y\" \"C:\\\\dir\"");

    ArrayGuard e;
    ASSERT_EQ(zq_StringArray_InsertText(&e.a, 0, "a"), 0);
    ASSERT_EQ(zq_StringArray_InsertEmpty(&e.a, 1, nullptr), 0);
    ASSERT_EQ(zq_StringArray_InsertText(&e.a, 2, "b"), 0);
    ASSERT_EQ(zq_StringArray_ToTclList(&e.a, &out.s), 0);
    EXPECT_EQ(str(out.s), "a  b");
    ArrayGuard one;
    ASSERT_EQ(zq_StringArray_InsertEmpty(&one.a, 0, nullptr), 0);
    ASSERT_EQ(zq_StringArray_ToTclList(&one.a, &out.s), 0);
    EXPECT_EQ(str(out.s), "");

    const struct {
        const char *in;
        const char *out;
    } words[] = {
        {"", ""},
        {"A_9", "A_9"},
        {"a b", "{a b}"},
        {"{x} y", "{{x} y}"},
        {"}x{", "\"}x{\""},
        {"a\\$b", "{a\\\\$b}"},
        {"[x}", "{[x\\}}"},
        {"$a{", "{$a\\{}"},
    };
    for (const auto &w : words) {
        StringGuard s;
        ASSERT_EQ(zq_String_Set(&s.s, w.in), 0);
        ASSERT_EQ(zq_String_TclQuote(&s.s), 0);
        EXPECT_EQ(str(s.s), w.out) << w.in;
    }
}

// ---------------------------------------------------------------------------
// Tokenizer

const char *kTokens = "(){}[],\"'";
const char *kSeparators = " \t\n";

struct TokGuard {
    StringTokenizer *t = StringTokenizer_Create(kTokens, kSeparators);
    ~TokGuard() { StringTokenizer_Free(t); }
};

bool in_text(const StringTokenizer *t, const char *p) { return p >= t->text && p <= t->text + t->length; }
bool in_work(const StringTokenizer *t, const char *p) { return t->work && p >= t->work && p < t->work + t->workCapacity; }

std::vector<std::string> all_tokens(StringTokenizer *t) {
    std::vector<std::string> v;
    while (char *p = StringTokenizer_NextToken(t)) v.emplace_back(p);
    return v;
}

TEST(Tokenizer, WordsAndRewind) {
    TokGuard g;
    ASSERT_NE(g.t, nullptr);
    EXPECT_EQ(StringTokenizer_NextToken(g.t), nullptr);  // no text yet
    ASSERT_EQ(StringTokenizer_SetText(g.t, "one two three"), 0);
    EXPECT_EQ(all_tokens(g.t), (std::vector<std::string>{"one", "two", "three"}));
    StringTokenizer_Rewind(g.t);
    char *a, *b, *c;
    EXPECT_EQ(StringTokenizer_NextTokens(g.t, 3, &a, &b, &c), 3);
    EXPECT_STREQ(a, "one");
    EXPECT_STREQ(b, "two");
    EXPECT_STREQ(c, "three");
    EXPECT_TRUE(in_text(g.t, a) && in_text(g.t, b) && in_text(g.t, c));
    EXPECT_EQ(g.t->work, nullptr);
    StringTokenizer_Rewind(g.t);
    EXPECT_EQ(StringTokenizer_NextTokens(g.t, 2, &a, &b), 2);
    EXPECT_EQ(StringTokenizer_NextTokens(g.t, 2, &a, &b), 1);
    EXPECT_STREQ(a, "three");
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(StringTokenizer_NextTokens(g.t, 2, &a, &b), 0);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
}

TEST(Tokenizer, TokensInTextAndWorkBuffer) {
    TokGuard g;
    ASSERT_EQ(StringTokenizer_SetText(g.t, "one (two) {three},four  \t \n"), 0);
    EXPECT_STREQ(StringTokenizer_NextToken(g.t), "one");
    char *a, *b, *c;
    ASSERT_EQ(StringTokenizer_NextTokens(g.t, 3, &a, &b, &c), 3);
    EXPECT_STREQ(a, "(");
    EXPECT_STREQ(b, "two");
    EXPECT_STREQ(c, ")");
    EXPECT_TRUE(in_work(g.t, a));
    EXPECT_TRUE(in_work(g.t, b));
    EXPECT_TRUE(in_text(g.t, c));
    char *arr[3];
    char **outs[3] = {&arr[0], &arr[1], &arr[2]};
    ASSERT_EQ(StringTokenizer_NextTokensArray(g.t, 3, outs), 3);
    EXPECT_STREQ(arr[0], "{");
    EXPECT_STREQ(arr[1], "three");
    EXPECT_STREQ(arr[2], "}");
    ASSERT_EQ(StringTokenizer_NextTokens(g.t, 3, &a, &b, &c), 2);
    EXPECT_STREQ(a, ",");
    EXPECT_STREQ(b, "four");
    EXPECT_EQ(c, nullptr);
}

TEST(Tokenizer, CaseTable) {
    struct Case {
        const char *text;
        int quoted;
        const char *brackets;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        {"He called \"int main()\"", 0, nullptr, {"He", "called", "\"", "int", "main", "(", ")", "\""}},
        {"He called \"int main()\"", 1, nullptr, {"He", "called", "\"int main()\""}},
        {"say \"a \\\" b\" x", 1, nullptr, {"say", "\"a \\\" b\"", "x"}},
        // A quoted text ending in an escaped backslash closes at its quote.
        {"p \"dir\\\\\" q", 1, nullptr, {"p", "\"dir\\\\\"", "q"}},
        {"f(a (b) \"x)\" c) y", 0, "(", {"f", "(a (b) \"x)\" c)", "y"}},
        {"(a b", 0, "(", {"(", "a", "b"}},
        {"\"abc", 1, nullptr, {"\"", "abc"}},
        {"[x {y} z]w", 0, "[{", {"[x {y} z]", "w"}},
        {" \t\n ", 0, nullptr, {}},
        {"", 1, "(", {}},
        {"a'b", 0, nullptr, {"a", "'", "b"}},
    };
    for (const Case &c : cases) {
        TokGuard g;
        StringTokenizer_SetQuotedStrings(g.t, c.quoted);
        StringTokenizer_SetBrackets(g.t, c.brackets);
        ASSERT_EQ(StringTokenizer_SetText(g.t, c.text), 0);
        EXPECT_EQ(all_tokens(g.t), c.tokens) << c.text;
        EXPECT_STREQ(StringTokenizer_Rest(g.t), "") << c.text;
        // Rewinding gives the same tokens again.
        StringTokenizer_Rewind(g.t);
        EXPECT_EQ(all_tokens(g.t), c.tokens) << c.text;
    }
}

TEST(Tokenizer, QuotedStringsSwitchedOnAfterRewind) {
    TokGuard g;
    ASSERT_EQ(StringTokenizer_SetText(g.t, "He called \"int main()\""), 0);
    EXPECT_EQ(all_tokens(g.t).size(), 8u);
    StringTokenizer_Rewind(g.t);
    StringTokenizer_SetQuotedStrings(g.t, 1);
    EXPECT_EQ(all_tokens(g.t), (std::vector<std::string>{"He", "called", "\"int main()\""}));
}

TEST(Tokenizer, RestSplitAndSkipGroup) {
    TokGuard g;
    ASSERT_EQ(StringTokenizer_SetText(g.t, "   \t "), 0);
    EXPECT_EQ(StringTokenizer_NextToken(g.t), nullptr);
    EXPECT_EQ(StringTokenizer_Rest(g.t), g.t->text + g.t->length);
    char *a, *b;
    EXPECT_EQ(StringTokenizer_Split(g.t, "cmd  the rest of it", 1, &a), 1);
    EXPECT_STREQ(a, "cmd");
    EXPECT_STREQ(StringTokenizer_Rest(g.t), "the rest of it");
    EXPECT_EQ(StringTokenizer_Split(g.t, "x", 2, &a, &b), 1);
    EXPECT_EQ(b, nullptr);
    StringTokenizer_SetBrackets(g.t, "({<");
    ASSERT_EQ(StringTokenizer_SetText(g.t, "(a<b>{c}) (d"), 0);
    EXPECT_EQ(StringTokenizer_SkipGroup(g.t, 0), 8);
    EXPECT_EQ(StringTokenizer_SkipGroup(g.t, 2), 4);
    EXPECT_EQ(StringTokenizer_SkipGroup(g.t, 10), 12);
    ASSERT_EQ(StringTokenizer_SetTextN(g.t, "abcdef", 3), 0);
    EXPECT_EQ(all_tokens(g.t), (std::vector<std::string>{"abc"}));
}

TEST(Tokenizer, SetTextBufferSizes) {
    TokGuard g;
    ASSERT_EQ(StringTokenizer_SetText(g.t, "a longer text"), 0);
    EXPECT_EQ(g.t->capacity, 14u);
    const char *buf = g.t->text;
    ASSERT_EQ(StringTokenizer_SetText(g.t, "short"), 0);
    EXPECT_EQ(g.t->text, buf);
    EXPECT_EQ(g.t->capacity, 6u);
    ASSERT_EQ(StringTokenizer_SetText(g.t, "longer again!!"), 0);
    EXPECT_STREQ(StringTokenizer_NextToken(g.t), "longer");
}

// The input streams a tokenizer reads lines from: a file, and a file behind a
// small buffer (a line then spans several refills).
enum class LineSource { File, Buffered };

SimpleInputStream *open_lines(const ScratchFile &file, LineSource kind) {
    SimpleInputStream *in = SimpleInputStream_File_Create(file.path.c_str());
    if (in && kind == LineSource::Buffered) {
        SimpleInputStream *b = SimpleInputStream_Buffered_Create(in, 7);
        if (!b) in->ops->close(in);
        in = b;
    }
    return in;
}

TEST(Tokenizer, ReadLines) {
    for (const LineSource kind : {LineSource::File, LineSource::Buffered}) {
        SCOPED_TRACE(kind == LineSource::File ? "file" : "buffered");
        ScratchFile file("one two\n  \nthree four\n  \nfive six seven\r\nlast");
        ASSERT_FALSE(file.path.empty());
        SimpleInputStream *in = open_lines(file, kind);
        ASSERT_NE(in, nullptr);
        TokGuard g;
        auto count = [&]() { return all_tokens(g.t).size(); };
        ASSERT_EQ(StringTokenizer_ReadLine(g.t, in, 0), 0);
        EXPECT_EQ(g.t->capacity, 256u);
        EXPECT_EQ(count(), 2u);
        ASSERT_EQ(StringTokenizer_ReadLine(g.t, in, 0), 0);  // a blank line, not skipped
        EXPECT_EQ(g.t->length, 2u);
        EXPECT_EQ(count(), 0u);
        ASSERT_EQ(StringTokenizer_ReadLine(g.t, in, 0), 0);
        EXPECT_EQ(count(), 2u);
        ASSERT_EQ(StringTokenizer_ReadLine(g.t, in, 1), 0);  // skips the blank line; CR LF removed
        EXPECT_EQ(g.t->length, 14u);
        EXPECT_EQ(all_tokens(g.t), (std::vector<std::string>{"five", "six", "seven"}));
        ASSERT_EQ(StringTokenizer_ReadLine(g.t, in, 1), 0);  // the last line has no line feed
        EXPECT_EQ(all_tokens(g.t), (std::vector<std::string>{"last"}));
        EXPECT_NE(StringTokenizer_ReadLine(g.t, in, 1), 0);
        EXPECT_EQ(g.t->length, 0u);
        EXPECT_EQ(StringTokenizer_NextToken(g.t), nullptr);
        in->ops->close(in);
    }

    for (const LineSource kind : {LineSource::File, LineSource::Buffered}) {
        SCOPED_TRACE(kind == LineSource::File ? "file" : "buffered");
        // A line longer than the first block grows the buffer in 256-byte steps;
        // a tokenizer that already holds a text starts from its buffer.
        const std::string longWord(600, 'w');
        ScratchFile file(longWord + "\n\n \n");
        SimpleInputStream *in = open_lines(file, kind);
        ASSERT_NE(in, nullptr);
        TokGuard h;
        ASSERT_EQ(StringTokenizer_SetText(h.t, "earlier"), 0);
        ASSERT_EQ(StringTokenizer_ReadLine(h.t, in, 1), 0);
        EXPECT_EQ(h.t->capacity, 8u + 3 * 256u);
        EXPECT_EQ(all_tokens(h.t), (std::vector<std::string>{longWord}));
        // Only blank lines up to the end: the end of input comes through.
        EXPECT_NE(StringTokenizer_ReadLine(h.t, in, 1), 0);
        EXPECT_EQ(StringTokenizer_NextToken(h.t), nullptr);
        in->ops->close(in);
    }

    // An empty file: end of input at once, no text.
    ScratchFile empty("");
    SimpleInputStream *in = open_lines(empty, LineSource::File);
    ASSERT_NE(in, nullptr);
    TokGuard e;
    EXPECT_NE(StringTokenizer_ReadLine(e.t, in, 0), 0);
    EXPECT_EQ(e.t->length, 0u);
    EXPECT_EQ(StringTokenizer_NextToken(e.t), nullptr);
    in->ops->close(in);
}

// ---------------------------------------------------------------------------
// Quoting, Base64, integers, pointers

TEST(Quoting, QuoteAndUnquote) {
    StringGuard g;
    ASSERT_EQ(zq_String_Set(&g.s, "Hello World"), 0);
    ASSERT_EQ(zq_String_Quote(&g.s), 0);
    EXPECT_EQ(str(g.s), "\"Hello World\"");
    const char *raw = "\\Hello\n\t\"World\"";
    ASSERT_EQ(zq_String_Set(&g.s, raw), 0);
    ASSERT_EQ(zq_String_Quote(&g.s), 0);
    EXPECT_EQ(str(g.s), "\"\\\\Hello\\n\\t\\\"World\\\"\"");
    // L + 3 + 3 * (line feed, tab) + (two quotes and a backslash)
    EXPECT_EQ(g.s.capacity, std::strlen(raw) + 3 + 6 + 3);
    ASSERT_EQ(zq_String_Unquote(&g.s), 0);
    EXPECT_EQ(str(g.s), raw);

    const std::string bytes("a\001\310\177b", 5);
    ASSERT_EQ(zq_String_SetN(&g.s, bytes.c_str(), 5), 0);
    ASSERT_EQ(zq_String_Quote(&g.s), 0);
    EXPECT_EQ(str(g.s), "\"a\\001\\200\\127b\"");
    ASSERT_EQ(zq_String_Unquote(&g.s), 0);
    EXPECT_EQ(str(g.s), bytes);

    StringGuard e;
    ASSERT_EQ(zq_String_Quote(&e.s), 0);
    EXPECT_EQ(str(e.s), "\"\"");

    const struct {
        const char *in;
        int result;
        const char *out;
    } unq[] = {
        {"no quotes", 1, "no quotes"},
        {"\"a\\qb\"", 1, "a\\qb"},
        {"\"\"", 0, ""},
        {"\"", 0, ""},
        {"\"a\\12\"", 1, "a\\12"},
        {"\"x\\\"", 0, "x\""},
        {"\"\\300\"", 0, "\x2c"},
        {"", 1, ""},
    };
    for (const auto &u : unq) {
        StringGuard s;
        ASSERT_EQ(zq_String_Set(&s.s, u.in), 0);
        const uint64_t cap = s.s.capacity;
        EXPECT_EQ(zq_String_Unquote(&s.s), u.result) << u.in;
        EXPECT_EQ(str(s.s), u.out) << u.in;
        EXPECT_EQ(s.s.capacity, cap);
    }
}

TEST(Base64, LookupsAndRoundTrip) {
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(BASE64_DECODE_LOOKUP[static_cast<unsigned char>(BASE64_ENCODE_LOOKUP[i])], i);
    EXPECT_EQ(BASE64_DECODE_LOOKUP[static_cast<unsigned char>('=')], 0);
    const double values[4] = {1.1, 2.2, 3.3, 4.4};
    char text[128];
    uint64_t size = 0;
    EXPECT_EQ(base64_encode(text, &size, values, 32), 1);
    EXPECT_EQ(size, 44u);
    size = 44;  // no room for the terminator
    EXPECT_EQ(base64_encode(text, &size, values, 32), 1);
    EXPECT_EQ(size, 45u);
    size = 128;
    ASSERT_EQ(base64_encode(text, &size, values, 32), 0);
    EXPECT_EQ(size, 44u);
    EXPECT_EQ(std::strlen(text), 44u);
    unsigned char back[40];
    size = 4;
    EXPECT_EQ(base64_decode(back, &size, text, 44), 1);
    EXPECT_EQ(size, 33u);
    size = 40;
    ASSERT_EQ(base64_decode(back, &size, text, 44), 0);
    EXPECT_EQ(size, 33u);
    EXPECT_EQ(std::memcmp(back, values, 32), 0);
    EXPECT_EQ(back[32], 0);

    const unsigned char m = 0x4D;
    size = 8;
    ASSERT_EQ(base64_encode(text, &size, &m, 1), 0);
    EXPECT_STREQ(text, "TQAA");
    EXPECT_EQ(base64_encoded_length(0), 0u);
    EXPECT_EQ(base64_encoded_length(4), 8u);
    EXPECT_EQ(base64_decoded_length(44), 33u);
    // A last partial group decodes as if padded.
    size = 2;
    ASSERT_EQ(base64_decode(back, &size, "TWE", 3), 0);
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(back[0], 'M');
    EXPECT_EQ(back[1], 'a');

    StringGuard g;
    ASSERT_EQ(zq_String_Base64Encode(&g.s, "Man", 3), 0);
    EXPECT_EQ(str(g.s), "TWFu");
    EXPECT_EQ(g.s.capacity, 5u);
    ASSERT_EQ(zq_String_Base64Encode(&g.s, "", 0), 0);
    EXPECT_EQ(str(g.s), "");
    EXPECT_EQ(g.s.capacity, 5u);
}

TEST(IntegerParsing, StrToULLTable) {
    const struct {
        const char *text;
        int base;
        uint64_t value;
        const char *rest;
    } cases[] = {
        {"0", 10, 0, ""},
        {"11", 0, 11, ""},
        {"11", 16, 17, ""},
        {"0xFE", 0, 254, ""},
        {"    0xF0E  ", 0, 3854, "  "},
        {"11E1", 16, 4577, ""},
        {"11E1", 10, 11, "E1"},
        {"FFFFFFFFF", 16, 68719476735ull, ""},
        {"11112222333344445", 16, UINT64_MAX, "5"},
        {"F11122223333444455", 16, UINT64_MAX, "55"},
        {"017", 0, 15, ""},
        {"0X1", 0, 0, "X1"},
        {"-5", 10, 0, "-5"},
        {"18446744073709551615", 10, UINT64_MAX, ""},
        {"18446744073709551616", 10, UINT64_MAX, "6"},
        {"zz", 36, 1295, ""},
    };
    for (const auto &c : cases) {
        char *end = nullptr;
        EXPECT_EQ(strutils_strtoull(c.text, &end, c.base), c.value) << c.text;
        EXPECT_STREQ(end, c.rest) << c.text;
    }
    char *end = nullptr;
    EXPECT_EQ(strutils_strtoull("12", &end, 37), UINT64_MAX);
    EXPECT_EQ(end, nullptr);
    EXPECT_EQ(strutils_strtoull("12", nullptr, -1), UINT64_MAX);
}

TEST(IntegerParsing, StrToLLTable) {
    const struct {
        const char *text;
        int base;
        int64_t value;
    } cases[] = {
        {"-12", 10, -12},
        {"+ 12", 10, 12},
        {"- 0x10", 0, -16},
        {"9223372036854775807", 10, INT64_MAX},
        {"9223372036854775808", 10, INT64_MAX},
        {"-9223372036854775808", 10, -INT64_MAX},
        {"-99999999999999999999", 10, -INT64_MAX},
        {"12", 40, INT64_MAX},
        {"-12", -2, -INT64_MAX},
    };
    for (const auto &c : cases) EXPECT_EQ(strutils_strtoll(c.text, nullptr, c.base), c.value) << c.text;
}

TEST(Pointers, TextTests) {
    const struct {
        const char *text;
        int isPointer;
    } cases[] = {
        {"NULL", 1},          {"0x78623412", 1},         {"78623412", 1},      {"  0xabcdef0123456789 ", 1},
        {"wamalamadingdong", 0}, {"word", 0},           {"", 0},              {"0x", 0},
        {"12345678901234567", 0}, {"NULLx", 0},         {"beef", 1},          {"12g", 0},
    };
    for (const auto &c : cases) EXPECT_EQ(strutils_IsPointerText(c.text), c.isPointer) << c.text;
}

TEST(Pointers, RegistryMapsOnlyLiveObjects) {
    int object = 0;
    double other = 0;
    char text[64];
    std::snprintf(text, sizeof text, "%p", static_cast<void *>(&object));
    EXPECT_EQ(strutils_ParsePointer(text), nullptr);  // not registered: never an address
    ASSERT_EQ(strutils_RegisterPointer(&object), 0);
    EXPECT_EQ(strutils_ParsePointer(text), &object);
    EXPECT_EQ(strutils_IsPointerText(text), 1);
    std::snprintf(text, sizeof text, "  %llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&object)));
    EXPECT_EQ(strutils_ParsePointer(text), &object);
    std::snprintf(text, sizeof text, "%p", static_cast<void *>(&other));
    EXPECT_EQ(strutils_ParsePointer(text), nullptr);
    // Counted registrations.
    ASSERT_EQ(strutils_RegisterPointer(&object), 0);
    strutils_UnregisterPointer(&object);
    EXPECT_EQ(strutils_IsRegisteredPointer(&object), 1);
    strutils_UnregisterPointer(&object);
    EXPECT_EQ(strutils_IsRegisteredPointer(&object), 0);
    std::snprintf(text, sizeof text, "%p", static_cast<void *>(&object));
    EXPECT_EQ(strutils_ParsePointer(text), nullptr);
    strutils_UnregisterPointer(&object);  // harmless when absent

    for (const char *t : {"NULL", "0", "0x0", "", "xyz", "12345678901234567", "(nil)"})
        EXPECT_EQ(strutils_ParsePointer(t), nullptr) << t;
}


// ---------------------------------------------------------------------------
// Out of memory: results and what is left behind

struct FailAfter {
    explicit FailAfter(int n) { strutils_FailAllocationsAfter(n); }
    ~FailAfter() { strutils_FailAllocationsAfter(-1); }
};

TEST(OutOfMemory, StringOperationsLeaveTheStringUnchanged) {
    const std::string longText(40, 'L');
    const struct {
        const char *what;
        int allowed;  // allocations that succeed before the failing one
        int (*op)(zq_String *, const std::string &);
    } cases[] = {
        {"Set", 0, [](zq_String *s, const std::string &t) { return zq_String_Set(s, t.c_str()); }},
        {"SetN", 0, [](zq_String *s, const std::string &t) { return zq_String_SetN(s, t.c_str(), 30); }},
        {"Append", 0, [](zq_String *s, const std::string &t) { return zq_String_Append(s, t.c_str()); }},
        {"AppendN", 0, [](zq_String *s, const std::string &t) { return zq_String_AppendN(s, t.c_str(), 30); }},
        {"SetFormatted sink", 0,
         [](zq_String *s, const std::string &t) { return zq_String_SetFormatted(s, "%s", t.c_str()); }},
        {"SetFormatted assign", 1,
         [](zq_String *s, const std::string &t) { return zq_String_SetFormatted(s, "%s", t.c_str()); }},
        {"AppendFormatted", 1,
         [](zq_String *s, const std::string &t) { return zq_String_AppendFormatted(s, "%s!", t.c_str()); }},
        {"Reserve", 0, [](zq_String *s, const std::string &) { return zq_String_Reserve(s, 100); }},
        {"ReserveExtra", 0, [](zq_String *s, const std::string &) { return zq_String_ReserveExtra(s, 100); }},
        {"Resize", 0, [](zq_String *s, const std::string &) { return zq_String_Resize(s, 50, '.'); }},
        {"Quote", 0, [](zq_String *s, const std::string &) { return zq_String_Quote(s); }},
        {"Base64Encode", 0,
         [](zq_String *s, const std::string &t) { return zq_String_Base64Encode(s, t.data(), t.size()); }},
    };
    for (const auto &c : cases) {
        StringGuard g;
        ASSERT_EQ(zq_String_Set(&g.s, "abc"), 0);
        const char *buf = g.s.text;
        int r;
        {
            FailAfter f(c.allowed);
            r = c.op(&g.s, longText);
        }
        EXPECT_EQ(r, 1) << c.what;
        EXPECT_EQ(str(g.s), "abc") << c.what;
        EXPECT_EQ(g.s.text, buf) << c.what;
        EXPECT_EQ(g.s.capacity, 4u) << c.what;
    }
}

TEST(OutOfMemory, TclQuoteLeavesTheWord) {
    StringGuard g;
    ASSERT_EQ(zq_String_Set(&g.s, "a b"), 0);  // fills its 4 bytes; bracing needs 6
    FailAfter f(0);
    EXPECT_EQ(zq_String_TclQuote(&g.s), 1);
    EXPECT_EQ(str(g.s), "a b");
}

TEST(OutOfMemory, InitialisersLeaveNoBuffer) {
    zq_String s, other;
    ASSERT_EQ(zq_String_InitFromText(&other, "source"), 0);
    const struct {
        const char *what;
        int allowed;
        int (*op)(zq_String *, const zq_String *);
    } cases[] = {
        {"InitCapacity", 0, [](zq_String *t, const zq_String *) { return zq_String_InitCapacity(t, 10); }},
        {"InitFromText", 0, [](zq_String *t, const zq_String *) { return zq_String_InitFromText(t, "x"); }},
        {"InitN first", 0, [](zq_String *t, const zq_String *) { return zq_String_InitN(t, "xyz", 2); }},
        {"InitN fit", 1,
         [](zq_String *t, const zq_String *) { return zq_String_InitN(t, std::string(150, 'x').c_str(), 200); }},
        {"InitCopy", 0, [](zq_String *t, const zq_String *o) { return zq_String_InitCopy(t, o); }},
        {"InitFormatted first", 0, [](zq_String *t, const zq_String *) { return zq_String_InitFormatted(t, "%d", 12345); }},
        {"InitFormatted text", 2, [](zq_String *t, const zq_String *) { return zq_String_InitFormatted(t, "%d", 12345); }},
    };
    for (const auto &c : cases) {
        FailAfter f(c.allowed);
        EXPECT_EQ(c.op(&s, &other), 1) << c.what;
        EXPECT_EQ(s.text, nullptr) << c.what;
        EXPECT_EQ(s.capacity, 0u) << c.what;
        EXPECT_EQ(s.length, 0u) << c.what;
    }
    zq_String_Free(&other);
}

TEST(OutOfMemory, TruncateKeepsTheCutTextWhenShrinkingFails) {
    StringGuard g;
    ASSERT_EQ(zq_String_Set(&g.s, std::string(300, 't').c_str()), 0);
    FailAfter f(0);
    zq_String_Truncate(&g.s, 200);
    EXPECT_EQ(g.s.length, 200u);
    EXPECT_EQ(g.s.capacity, 301u);
    EXPECT_EQ(str(g.s), std::string(200, 't'));
}

TEST(OutOfMemory, StringArrays) {
    ArrayGuard g;
    {
        FailAfter f(0);
        EXPECT_EQ(zq_StringArray_InsertText(&g.a, 0, "x"), 1);  // no block
    }
    EXPECT_EQ(g.a.count, 0);
    EXPECT_EQ(g.a.items, nullptr);
    {
        FailAfter f(1);  // block allocated, text copy fails: the item goes again
        EXPECT_EQ(zq_StringArray_InsertText(&g.a, 0, "x"), 1);
    }
    EXPECT_EQ(g.a.count, 0);
    EXPECT_EQ(g.a.capacity, 8);
    {
        FailAfter f(0);  // empty items before the position stay
        EXPECT_EQ(zq_StringArray_InsertText(&g.a, 2, "x"), 1);
    }
    EXPECT_EQ(g.a.count, 2);
    {
        FailAfter f(0);
        EXPECT_EQ(zq_StringArray_AppendFormatted(&g.a, "%d", 5), 0);
    }
    EXPECT_EQ(g.a.count, 2);
    {
        FailAfter f(1);
        EXPECT_EQ(zq_StringArray_Split(&g.a, "a b c", " "), 1);
    }
    ASSERT_EQ(g.a.count, 1);
    EXPECT_EQ(str(g.a.items[0]), "a");

    ArrayGuard r;
    for (int i = 0; i < 64; ++i) ASSERT_EQ(zq_StringArray_InsertText(&r.a, i, "i"), 0);
    while (r.a.count > 32) zq_StringArray_Remove(&r.a, 0);
    const zq_String *block = r.a.items;
    {
        FailAfter f(0);
        zq_StringArray_Remove(&r.a, 0);
    }
    EXPECT_EQ(r.a.capacity, 32);  // halved capacity recorded, old block kept
    EXPECT_EQ(r.a.items, block);

    StringGuard out;
    ArrayGuard two;
    ASSERT_EQ(zq_StringArray_Split(&two.a, "a b", " "), 0);
    {
        FailAfter f(0);
        EXPECT_EQ(zq_StringArray_Join(&two.a, &out.s, ","), 1);
        EXPECT_EQ(zq_StringArray_ToTclList(&two.a, &out.s), 1);
    }
}

TEST(OutOfMemory, Tokenizer) {
    {
        FailAfter f(0);
        EXPECT_EQ(StringTokenizer_Create(kTokens, kSeparators), nullptr);
    }
    TokGuard g;
    ASSERT_EQ(StringTokenizer_SetText(g.t, "a(b) c"), 0);
    {
        FailAfter f(0);
        EXPECT_EQ(StringTokenizer_SetText(g.t, "a much longer text than before"), 1);
    }
    EXPECT_EQ(g.t->length, 6u);
    EXPECT_STREQ(g.t->text, "a(b) c");
    char *a = nullptr, *b = nullptr, *c = nullptr;
    {
        FailAfter f(0);
        EXPECT_EQ(StringTokenizer_NextTokens(g.t, 3, &a, &b, &c), 0);  // "a" needs the work buffer
    }
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(c, nullptr);
    char *sentinel = reinterpret_cast<char *>(&g);
    a = sentinel;
    {
        FailAfter f(0);
        EXPECT_EQ(StringTokenizer_Split(g.t, "a much longer text than before", 1, &a), 0);
    }
    EXPECT_EQ(a, sentinel);
}

TEST(OutOfMemory, RestoreFailsCleanly) {
    WorkChannel wc;
    StringGuard g;
    ASSERT_EQ(zq_String_Set(&g.s, "0123456789012345678901234567890"), 0);
    ASSERT_EQ(zq_String_Save(&g.s, wc.prob, wc.ch), 0);
    ASSERT_TRUE(wc.rewind());
    StringGuard back;
    ASSERT_EQ(zq_String_Set(&back.s, "x"), 0);
    FailAfter f(0);
    EXPECT_EQ(zq_String_Restore(&back.s, wc.prob, wc.ch), 1);
    EXPECT_EQ(str(back.s), "x");
}

TEST(TokenizerDeathTest, UnknownOpeningBracketIsFatal) {
    EXPECT_EXIT(
        {
            StringTokenizer *t = StringTokenizer_Create("", " ");
            StringTokenizer_SetBrackets(t, "|");
            StringTokenizer_SetText(t, "|a|");
            StringTokenizer_NextToken(t);
        },
        ::testing::ExitedWithCode(1), "Unknown closing bracket for opening bracket '\\|'");
}

}  // namespace

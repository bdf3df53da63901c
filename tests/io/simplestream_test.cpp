// Tests of the output and input streams and of formatted output onto streams.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "io/localfilecache.h"
#include "io/probio.h"
#include "io/simplestream.h"
#include "io_test_util.h"
#include "util/format.h"

using namespace iotest;

namespace {

std::string printed(SimpleStream *s) { return SimpleStream_String_GetText(s); }

// The library engine's own text for one conversion.
std::string engine(const char *format, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, format);
    zq_utils4c_vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    return buf;
}

std::string fmt(const char *format, ...) {
    SimpleStream *s = SimpleStream_String_Create();
    va_list ap;
    va_start(ap, format);
    uint64_t n = SimpleStream_vprintf(s, format, ap);
    va_end(ap);
    std::string text = printed(s);
    EXPECT_EQ(n, text.size()) << format;  // the total is what the stream took
    s->ops->close(s);
    return text;
}

}  // namespace

TEST(SimpleStream, BuiltInSelfTestsPass) {
    SimpleStream_Test();
    SimpleInputStream_Test();
    SimpleStream_Test();  // a second run in the same folder passes too
    SimpleInputStream_Test();
}

TEST(SimpleStream, TextFileLineEnds) {
    struct Case {
        std::vector<std::string> writes;
        std::string file;
    } cases[] = {
        {{std::string("a\r\nb\n")}, "a\r\nb\r\n"},
        {{"\nx"}, "\r\nx"},
        {{"a\r", "\nb"}, "a\r\nb"},
        {{"\n\n"}, "\r\n\r\n"},
        {{"no line end"}, "no line end"},
    };
    for (const auto &c : cases) {
        std::string path = scratch("text.txt");
        SimpleStream *s = SimpleStream_TextFile_Create(path.c_str(), 0);
        ASSERT_NE(s, nullptr);
        for (const auto &w : c.writes) EXPECT_EQ(s->ops->write(s, w.data(), w.size()), w.size());
        EXPECT_EQ(s->ops->close(s), 0);
        std::vector<uint8_t> got = readFile(path);
        EXPECT_EQ(std::string(got.begin(), got.end()), c.file);
        ::unlink(path.c_str());
    }
}

TEST(SimpleStream, FileAppendAndTruncate) {
    std::string path = scratch("append.txt");
    for (int append : {0, 1, 0}) {
        SimpleStream *s = SimpleStream_File_Create(path.c_str(), append);
        ASSERT_NE(s, nullptr);
        SimpleStream_WriteText(s, "abc");
        s->ops->close(s);
    }
    std::vector<uint8_t> got = readFile(path);
    EXPECT_EQ(std::string(got.begin(), got.end()), "abc");  // the last open truncated
    SimpleStream *s = SimpleStream_File_Create(path.c_str(), 1);
    SimpleStream_WriteText(s, "def");
    s->ops->close(s);
    got = readFile(path);
    EXPECT_EQ(std::string(got.begin(), got.end()), "abcdef");
    ::unlink(path.c_str());
    EXPECT_EQ(SimpleStream_File_Create("/nonexistent-dir/x", 0), nullptr);
}

TEST(SimpleStream, StringGrowth) {
    struct Case {
        size_t bytes;
        uint64_t capacity;
    } cases[] = {{0, 256}, {255, 256}, {256, 512}, {300, 512}, {600, 768}};
    for (const auto &c : cases) {
        SimpleStream *s = SimpleStream_String_Create();
        std::string text(c.bytes, 'q');
        EXPECT_EQ(s->ops->write(s, text.data(), text.size()), c.bytes);
        EXPECT_EQ(printed(s), text);
        struct View {
            SimpleStream base;
            char *text;
            uint64_t capacity;
            uint64_t length;
        };
        EXPECT_EQ(reinterpret_cast<View *>(s)->capacity, c.capacity) << c.bytes;
        s->ops->close(s);
    }
}

TEST(SimpleStream, MessageStreamRaisesLines) {
    Prob prob;
    long before = probio_raised_count(MSG_GENERICCSTRING);
    SimpleStream *s = SimpleStream_Message_Create(prob);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->context, prob.p);
    EXPECT_EQ(s->ops->write(s, "abc", 3), 3u);
    EXPECT_EQ(probio_raised_count(MSG_GENERICCSTRING), before);
    s->ops->write(s, "de\nfg", 5);
    EXPECT_EQ(probio_raised_count(MSG_GENERICCSTRING), before + 1);
    EXPECT_STREQ(probio_last_text(MSG_GENERICCSTRING), "abcde");
    s->ops->write(s, "\n", 1);
    EXPECT_STREQ(probio_last_text(MSG_GENERICCSTRING), "fg");
    s->ops->write(s, "\n", 1);
    EXPECT_STREQ(probio_last_text(MSG_GENERICCSTRING), "");
    s->ops->write(s, "a\r\nrest", 7);
    EXPECT_STREQ(probio_last_text(MSG_GENERICCSTRING), "a\r");
    // %g on a problem's stream uses the 12-character form
    SimpleStream_printf(s, "%g\n", 0.5);
    EXPECT_STREQ(probio_last_text(MSG_GENERICCSTRING), "rest     .500000");
    SimpleStream_WriteText(s, "tail");
    long n = probio_raised_count(MSG_GENERICCSTRING);
    s->ops->close(s);
    EXPECT_EQ(probio_raised_count(MSG_GENERICCSTRING), n + 1);
    EXPECT_STREQ(probio_last_text(MSG_GENERICCSTRING), "tail");
}

TEST(SimpleStream, ByteCounterClosesInner) {
    uint64_t count = 99;
    SimpleStream *inner = SimpleStream_String_Create();
    SimpleStream *c = SimpleStream_ByteCounter_Create(inner, &count);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(SimpleStream_printf(c, "Hello %s!", "World"), 12u);
    EXPECT_EQ(count, 12u);
    EXPECT_EQ(printed(inner), "Hello World!");
    EXPECT_EQ(c->ops->close(c), 0);
    EXPECT_EQ(SimpleStream_ByteCounter_Create(nullptr, &count), nullptr);
}

TEST(SimpleStream, PrintfConversions) {
    const char *nul = nullptr;
    int stored = 7;
    EXPECT_EQ(fmt("%.06f", 0.5), "0.500000");
    EXPECT_EQ(fmt("Hello %s you are %d years old", "Ann", 31), "Hello Ann you are 31 years old");
    EXPECT_EQ(fmt("100%%"), "100%");
    EXPECT_EQ(fmt("%Lf"), "Lf");
    EXPECT_EQ(fmt("abc%-5"), "abc%-5");
    EXPECT_EQ(fmt("abc%"), "abc");
    EXPECT_EQ(fmt("[%s]", nul), "[(null)]");
    EXPECT_EQ(fmt("[%5.2s]", "abc"), "[   ab]");
    EXPECT_EQ(fmt("[%*s]", 5, "ab"), "[   ab]");
    EXPECT_EQ(fmt("[%-*s]", 4, "ab"), "[ab  ]");
    EXPECT_EQ(fmt("[%z]%d", "abcdef", 3, 9), "[abc]9");
    EXPECT_EQ(fmt("[%z]%d", "abcdef", 0, 9), "[]9");
    EXPECT_EQ(fmt("%lld %I64d %I64u", 1099511627776LL, -1099511627776LL, 18446744073709551615ULL),
              "1099511627776 -1099511627776 18446744073709551615");
    EXPECT_EQ(fmt("%ld %d %x %X %o %5i|", 7L, -3, 255, 255, 8, 42), "7 -3 ff FF 10    42|");
    EXPECT_EQ(fmt("%g %e %c", 0.5, 1.5, 'z'), engine("%g", 0.5) + " 1.500000e+00 z");  // the engine's own g form
    EXPECT_EQ(fmt("a%nb", &stored), "ab");
    EXPECT_EQ(stored, 7);  // %n stores nothing
    std::string nullPointer = engine("%p", nullptr);  // a text not starting with a digit becomes 00000000
    EXPECT_EQ(fmt("%p", nullptr), nullPointer[0] >= '0' && nullPointer[0] <= '9' ? nullPointer : "00000000");
    EXPECT_EQ(fmt("%S", L"wide"), "wide");
    EXPECT_EQ(fmt(""), "");
    std::string big = fmt("%f", 1e300);  // longer than the scratch area's first size: held whole
    EXPECT_EQ(big, engine("%f", 1e300));
    EXPECT_GE(big.size(), 301u);
}

TEST(SimpleStream, Number12Form) {
    struct Case {
        double value;
        double tol;
        const char *text;
    } cases[] = {
        {0.5, 0, "     .500000"},       {-0.5, 0, "    -.500000"},     {0, 0, "     .000000"},
        {123.456, 0, "  123.456000"},   {1234567.891, 0, " 1234567.891"}, {1e10, 0, " 1.00000E+10"},
        {9.9999999e10, 0, " 1.00000E+11"}, {-9.9999999e10, 0, "-1.00000E+11"}, {0.000123, 0, " 1.23000E-04"},
        {0.0012, 0, "     .001200"},    {1e-6, 1e-5, "     .000000"},
    };
    for (const auto &c : cases) {
        char buf[24];
        EXPECT_STREQ(format_number12_tol(c.tol, c.value, buf), c.text) << c.value;
    }
}

TEST(SimpleInputStream, MemoryAndLineReaders) {
    const char *block = "line one\nline two\n\nline four\nline five";
    SimpleInputStream *m = SimpleInputStream_Memory_Create(block, 38);
    char line[128];
    EXPECT_EQ(SimpleInputStream_ReadLine(m, line, 1), 0);
    EXPECT_STREQ(line, "");
    EXPECT_EQ(SimpleInputStream_ReadLine(m, line, 128), 0);
    EXPECT_STREQ(line, "line one\n");
    uint64_t got = 0;
    EXPECT_EQ(m->ops->read(m, line, 128, &got), 0);
    EXPECT_EQ(got, 29u);
    EXPECT_EQ(m->ops->read(m, line, 128, &got), 0);
    EXPECT_EQ(got, 0u);
    m->ops->close(m);
    SimpleInputStream *empty = SimpleInputStream_Memory_Create("", 0);
    EXPECT_EQ(SimpleInputStream_ReadLine(empty, line, 128), 1);
    empty->ops->close(empty);

    std::string longLine(1000, 'k');
    longLine += "\nnext";
    m = SimpleInputStream_Memory_Create(longLine.data(), longLine.size());
    char *buf = nullptr;
    uint64_t size = 0;
    EXPECT_EQ(SimpleInputStream_ReadLineAlloc(m, &buf, &size), 0);
    EXPECT_EQ(std::strlen(buf), 1001u);
    EXPECT_EQ(size % 256, 0u);
    EXPECT_GE(size, 1002u);
    EXPECT_EQ(SimpleInputStream_ReadLineAlloc(m, &buf, &size), 0);
    EXPECT_STREQ(buf, "next");
    EXPECT_EQ(SimpleInputStream_ReadLineAlloc(m, &buf, &size), 1);
    std::free(buf);
    m->ops->close(m);
}

TEST(SimpleInputStream, BufferedPushBack) {
    const char *data = "0123456789abcdefghij";
    SimpleInputStream *b = SimpleInputStream_Buffered_Create(SimpleInputStream_Memory_Create(data, 20), 8);
    ASSERT_NE(b, nullptr);
    char out[32];
    uint64_t got = 0;
    b->ops->read(b, out, 5, &got);
    EXPECT_EQ(std::string(out, got), "01234");
    EXPECT_EQ(SimpleInputStream_Buffered_PushBack(b, "34", 2), 0);  // n <= read position
    b->ops->read(b, out, 32, &got);
    EXPECT_EQ(std::string(out, got), "34567");
    b->ops->read(b, out, 3, &got);
    EXPECT_EQ(std::string(out, got), "89a");
    EXPECT_EQ(SimpleInputStream_Buffered_PushBack(b, "XYZXYZXYZXYZ", 12), 0);  // more than was read
    std::string rest;
    while (b->ops->read(b, out, 32, &got) == 0 && got) rest.append(out, got);
    EXPECT_EQ(rest, "XYZXYZXYZXYZbcdefghij");
    EXPECT_EQ(b->endOfInput, 0);  // the memory kind never sets it by reading
    b->ops->close(b);
}

TEST(SimpleInputStream, LineCounterOverLines) {
    std::string text = "a\nbb\n\nccc";
    int32_t lines = -1;
    SimpleInputStream *c = SimpleInputStream_LineCounter_Create(SimpleInputStream_Memory_Create(text.data(), text.size()),
                                                                &lines);
    EXPECT_EQ(lines, 0);
    char line[16];
    while (SimpleInputStream_ReadLine(c, line, sizeof line) == 0) {
    }
    EXPECT_EQ(lines, 3);
    c->ops->close(c);
}

TEST(SimpleInputStream, ReadLineIntoString) {
    std::string text = std::string(700, 'r') + "\nlast";
    SimpleInputStream *m = SimpleInputStream_Memory_Create(text.data(), text.size());
    zq_String line;
    zq_String_Init(&line);
    EXPECT_EQ(SimpleInputStream_ReadLineString(m, &line), 0);
    EXPECT_EQ(std::string(line.text), std::string(700, 'r') + "\n");
    EXPECT_EQ(SimpleInputStream_ReadLineString(m, &line), 0);
    EXPECT_STREQ(line.text, "last");
    EXPECT_EQ(SimpleInputStream_ReadLineString(m, &line), 1);
    zq_String_Free(&line);
    m->ops->close(m);
}

TEST(ByteSizeText, Table) {
    struct Case {
        uint64_t n;
        const char *text;
    } cases[] = {
        {0, "0b"},           {4095, "4095b"},        {4096, "4k"},         {524287, "511k"},
        {600000, "0.5Mb"},   {1048575, "0.9Mb"},     {1572864, "1.5Mb"},   {10485759, "9.9Mb"},
        {10485760, "10Mb"},  {20000000, "19Mb"},     {536870912, "0.5Gb"}, {5368709120ull, "5.0Gb"},
    };
    for (const auto &c : cases) {
        char buf[24];
        EXPECT_STREQ(format_byte_size(buf, c.n), c.text) << c.n;
    }
}

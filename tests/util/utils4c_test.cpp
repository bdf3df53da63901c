// Tests of utils4c: the cksum checksum against the cksum program, clocks and
// time stamp, system texts, paths and whole-file reading, the failure
// reporter, heap checks and the message printers.
#include "util/utils4c.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "port/files.h"

namespace {

std::string temp_path(const std::string &tag) {
    const char *t = std::getenv("TMPDIR");
    return std::string(t && *t ? t : "/tmp") + "/qlvo_utils4c_" + std::to_string(getpid()) + "_" + tag;
}

void write_file(const std::string &path, const std::string &content) {
    FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
}

// The cksum program's checksum of a file, or -1 when the program cannot run.
long long cksum_program(const std::string &path) {
    std::string cmd = "cksum < '" + path + "' 2>/dev/null";
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    unsigned long long crc = 0, len = 0;
    int n = std::fscanf(p, "%llu %llu", &crc, &len);
    int rc = pclose(p);
    return (n == 2 && rc == 0) ? static_cast<long long>(crc) : -1;
}

TEST(Crc32, ReferenceValues) {
    EXPECT_EQ(zq_utils4c_Crc32("abc", 3, 1, nullptr, 0), 1219131554u);
    EXPECT_EQ(zq_utils4c_Crc32("", 0, 1, nullptr, 0), 0xFFFFFFFFu);
    EXPECT_EQ(zq_utils4c_Crc32(nullptr, 0, 8, nullptr, 0), 0xFFFFFFFFu);
    // count * size is what counts: 3 elements of 1 byte equal 1 element of 3 bytes
    EXPECT_EQ(zq_utils4c_Crc32("abc", 1, 3, nullptr, 0), 1219131554u);
    // values the cksum program reported for these inputs
    EXPECT_EQ(zq_utils4c_Crc32("123456789", 9, 1, nullptr, 0), 930766865u);
    std::string xs(70000, 'x');
    EXPECT_EQ(zq_utils4c_Crc32(xs.data(), xs.size(), 1, nullptr, 0), 4215398528u);
    std::mt19937 gen(20261217);
    std::string big(1 << 20, '\0');
    for (auto &c : big) c = static_cast<char>(gen() & 0xFF);
    EXPECT_EQ(zq_utils4c_Crc32(big.data(), big.size(), 1, nullptr, 0), 1820100389u);
}

TEST(Crc32, MatchesCksumProgram) {
    std::mt19937 gen(20261217);
    std::string big(1 << 20, '\0');
    for (auto &c : big) c = static_cast<char>(gen() & 0xFF);
    std::string long_len(70000, 'x');  // length needs three bytes
    struct Case { const char *name; std::string data; } cases[] = {
        {"empty", ""},          {"a", "a"},
        {"abc", "abc"},         {"digits", "123456789"},
        {"line", "hello world\n"}, {"zeros", std::string(255, '\0')},
        {"len256", std::string(256, 'q')}, {"len70000", long_len},
        {"random1M", big},
    };
    for (const auto &c : cases) {
        std::string path = temp_path(c.name);
        write_file(path, c.data);
        long long expect = cksum_program(path);
        std::remove(path.c_str());
        if (expect < 0) GTEST_SKIP() << "cksum program not available";
        uint32_t sum = 0;
        EXPECT_EQ(zq_utils4c_Crc32(c.data.data(), c.data.size(), 1, &sum, 0), static_cast<uint32_t>(expect))
            << c.name;
        uint32_t bytes = 0;
        for (unsigned char ch : c.data) bytes += ch;
        EXPECT_EQ(sum, bytes) << c.name;
    }
}

// The cksum register fed one byte at a time, bit by bit: the reference of the table-driven code.
uint32_t crc_reference(const unsigned char *p, size_t n) {
    uint32_t crc = 0;
    auto feed = [&crc](unsigned char b) {
        crc ^= static_cast<uint32_t>(b) << 24;
        for (int k = 0; k < 8; ++k) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : (crc << 1);
    };
    for (size_t i = 0; i < n; ++i) feed(p[i]);
    for (size_t len = n; len; len >>= 8) feed(static_cast<unsigned char>(len & 0xFF));
    return ~crc;
}

TEST(Crc32, AllLengthsAndOffsetsAgreeWithBitwiseReference) {
    std::mt19937 gen(7);
    std::vector<unsigned char> data(300);
    for (auto &b : data) b = static_cast<unsigned char>(gen());
    for (size_t offset = 0; offset < 8; ++offset)
        for (size_t n = 0; n + offset <= data.size(); n += (n < 40 ? 1 : 37)) {
            uint32_t sum = 0, bytes = 0;
            for (size_t i = 0; i < n; ++i) bytes += data[offset + i];
            ASSERT_EQ(zq_utils4c_Crc32(data.data() + offset, n, 1, &sum, 0), crc_reference(data.data() + offset, n))
                << offset << " " << n;
            ASSERT_EQ(sum, bytes);
        }
}

TEST(Crc32, ZeroFlag) {
    double pos[2] = {0.0, 1.0}, neg[2] = {-0.0, 1.0};
    uint32_t sp = 0, sn = 0;
    EXPECT_EQ(zq_utils4c_Crc32(pos, 2, 8, &sp, 1), zq_utils4c_Crc32(neg, 2, 8, &sn, 1));
    EXPECT_NE(zq_utils4c_Crc32(pos, 2, 8, nullptr, 0), zq_utils4c_Crc32(neg, 2, 8, nullptr, 0));
    // the substitute bytes are not summed: only the bytes of 1.0 are
    EXPECT_EQ(sp, 0x3Fu + 0xF0u);
    EXPECT_EQ(sp, sn);
    // a zero hashes as eight 0xFF bytes
    unsigned char ff[16];
    std::memset(ff, 0xFF, 8);
    std::memcpy(ff + 8, &pos[1], 8);
    EXPECT_EQ(zq_utils4c_Crc32(pos, 2, 8, nullptr, 1), zq_utils4c_Crc32(ff, 16, 1, nullptr, 0));
    float fz[2] = {-0.0f, 2.0f}, fp[2] = {0.0f, 2.0f};
    EXPECT_EQ(zq_utils4c_Crc32(fz, 2, 4, nullptr, 1), zq_utils4c_Crc32(fp, 2, 4, nullptr, 1));
    double nan[1] = {NAN};
    EXPECT_EQ(zq_utils4c_Crc32(nan, 1, 8, nullptr, 1), zq_utils4c_Crc32(nan, 1, 8, nullptr, 0));
}

TEST(Clock, GetTimeAndStamp) {
    uint32_t secs = 0, cpu = 0, cpus = 0;
    zq_utils4c_GetTime(&secs, 0, 1);
    uint32_t now = static_cast<uint32_t>(std::time(nullptr));
    EXPECT_LE(now - secs, 1u);
    zq_utils4c_Wait(2, 1);  // burn two hundredths of CPU
    zq_utils4c_GetTime(&cpu, 1, 0);
    zq_utils4c_GetTime(&cpus, 1, 1);
    EXPECT_GE(cpu, 2u);
    EXPECT_EQ(cpus, cpu / 100);
    zq_utils4c_Wait(0, 0);
    char buf[ZQ_TIMESTAMP_SIZE];
    EXPECT_EQ(zq_utils4c_TimeStamp(buf), buf);
    const std::string shape = "dddd_dd_dd_dd_dd_dd";  // d: a digit
    ASSERT_EQ(std::strlen(buf), shape.size()) << buf;
    for (size_t i = 0; i < shape.size(); ++i)
        EXPECT_TRUE(shape[i] == 'd' ? std::isdigit(static_cast<unsigned char>(buf[i])) != 0 : buf[i] == '_') << buf;
}

TEST(SystemTexts, ErrorText) {
    char buf[128];
    EXPECT_EQ(zq_utils4c_GetWindowsErrorText(ENOENT, buf, sizeof buf), buf);
    EXPECT_STREQ(buf, std::strerror(ENOENT));
    zq_utils4c_GetWindowsErrorText(987654, buf, sizeof buf);
    EXPECT_STREQ(buf, "IDS_UNKNOWN_ERROR:     987654");
    zq_utils4c_GetWindowsErrorText(987654, buf, 5);
    EXPECT_STREQ(buf, "IDS_");
    std::strcpy(buf, "keep");
    zq_utils4c_GetWindowsErrorText(987654, buf, 0);
    EXPECT_STREQ(buf, "keep");
    EXPECT_EQ(zq_utils4c_GetWindowsErrorText(1, nullptr, 10), nullptr);
}

TEST(SystemTexts, ProgramDirectoryAndSearchPath) {
    char exe[4096];
    ASSERT_GT(qlvo::port::executable_path(exe, sizeof exe), 0);
    std::string exe_dir(exe, qlvo::port::last_separator(exe) - exe);
    char *dir = zq_utils4c_GetProgramDirectory();
    ASSERT_NE(dir, nullptr);
    EXPECT_EQ(exe_dir, dir);
    std::free(dir);

    const char *old_path = std::getenv("PATH");
    std::string saved_path = old_path ? old_path : "";
    const char *old_root = std::getenv("SYSTEMROOT");
    std::string saved_root = old_root ? old_root : "";

    unsetenv("SYSTEMROOT");
    EXPECT_EQ(zq_utils4c_GetWindowsSearchPath(), nullptr);
    setenv("SYSTEMROOT", "/sysroot", 1);
    setenv("PATH", ".::relative/bin:/usr/bin:/bin", 1);
    char *sp = zq_utils4c_GetWindowsSearchPath();
    ASSERT_NE(sp, nullptr);
    // never the current directory: only absolute entries, program directory first
    EXPECT_EQ(std::string(sp), exe_dir + ";/usr/bin;/bin;/sysroot;");
    std::free(sp);
    setenv("PATH", ".:relative", 1);
    EXPECT_EQ(zq_utils4c_GetWindowsSearchPath(), nullptr);
    setenv("SYSTEMROOT", "", 1);
    setenv("PATH", "/bin", 1);
    EXPECT_EQ(zq_utils4c_GetWindowsSearchPath(), nullptr);

    setenv("PATH", saved_path.c_str(), 1);
    if (old_root)
        setenv("SYSTEMROOT", saved_root.c_str(), 1);
    else
        unsetenv("SYSTEMROOT");
}

TEST(WholeFile, CreateFileCopy) {
    std::string empty = temp_path("empty"), full = temp_path("full");
    write_file(empty, "");
    write_file(full, std::string("ab\0cd", 5));
    char *buf = reinterpret_cast<char *>(1);
    int64_t size = 99;
    EXPECT_EQ(zq_utils4c_CreateFileCopy(empty.c_str(), &buf, &size), 0);
    EXPECT_EQ(buf, nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(zq_utils4c_CreateFileCopy(full.c_str(), &buf, &size), 0);
    ASSERT_NE(buf, nullptr);
    EXPECT_EQ(size, 5);
    EXPECT_EQ(std::memcmp(buf, "ab\0cd", 6), 0);  // terminator after the data
    std::free(buf);
    buf = reinterpret_cast<char *>(1);
    size = 99;
    EXPECT_EQ(zq_utils4c_CreateFileCopy((full + ".missing").c_str(), &buf, &size), 1);
    EXPECT_EQ(buf, reinterpret_cast<char *>(1));  // untouched
    EXPECT_EQ(size, 99);
    FILE *f = std::fopen(full.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::fgetc(f);
    EXPECT_EQ(zq_utils4c_ReadStreamWhole(f, &buf, &size), 0);  // reads from the start
    EXPECT_EQ(size, 5);
    EXPECT_EQ(buf[0], 'a');
    std::free(buf);
    std::fclose(f);
    std::remove(empty.c_str());
    std::remove(full.c_str());
}

TEST(WholeFile, ReadLineGrow) {
    std::string path = temp_path("lines");
    std::string longline(1000, 'z');
    write_file(path, "short\n" + longline + "\nlast");
    FILE *f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char *buf = nullptr;
    int cap = 0;
    ASSERT_EQ(zq_utils4c_ReadLineGrow(f, &buf, &cap, '\n'), 0);
    EXPECT_STREQ(buf, "short\n");
    EXPECT_EQ(cap, 64);
    ASSERT_EQ(zq_utils4c_ReadLineGrow(f, &buf, &cap, '\n'), 0);
    EXPECT_EQ(std::string(buf), longline + "\n");
    EXPECT_EQ(cap, 1024);  // 64 -> 128 -> 256 -> 512 -> 1024
    ASSERT_EQ(zq_utils4c_ReadLineGrow(f, &buf, &cap, '\n'), 0);
    EXPECT_STREQ(buf, "last");
    ASSERT_EQ(zq_utils4c_ReadLineGrow(f, &buf, &cap, '\n'), 0);
    EXPECT_STREQ(buf, "");
    int bad = 0;
    EXPECT_EQ(zq_utils4c_ReadLineGrow(f, &buf, &bad, '\n'), 1);
    std::free(buf);
    std::fclose(f);
    std::remove(path.c_str());
}

TEST(Bytes, ReverseAndItems) {
    struct Case { size_t size, count; std::vector<unsigned char> in, out; } cases[] = {
        {4, 2, {1, 2, 3, 4, 5, 6, 7, 8}, {4, 3, 2, 1, 8, 7, 6, 5}},
        {1, 8, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {8, 1, {1, 2, 3, 4, 5, 6, 7, 8}, {8, 7, 6, 5, 4, 3, 2, 1}},
        {3, 2, {1, 2, 3, 4, 5, 6}, {3, 2, 1, 6, 5, 4}},
    };
    for (auto c : cases) {
        std::vector<unsigned char> target(c.in.size(), 0), orig = c.in;
        zq_utils4c_ReverseBytes(c.in.data(), target.data(), c.size, c.count);
        EXPECT_EQ(target, c.out);
        EXPECT_EQ(c.in, orig);
        zq_utils4c_ReverseBytes(c.in.data(), nullptr, c.size, c.count);
        EXPECT_EQ(c.in, c.out);
    }
    std::string path = temp_path("items");
    FILE *f = std::fopen(path.c_str(), "w+b");
    ASSERT_NE(f, nullptr);
    int data[3] = {1, 2, 3}, back[4] = {0, 0, 0, 0};
    EXPECT_EQ(zq_utils4c_WriteItems(f, data, sizeof(int), 3), 0);
    std::rewind(f);
    EXPECT_EQ(zq_utils4c_ReadItems(f, back, sizeof(int), 3), 0);
    EXPECT_EQ(back[2], 3);
    std::rewind(f);
    EXPECT_EQ(zq_utils4c_ReadItems(f, back, sizeof(int), 4), 1);  // short read
    std::fclose(f);
    std::remove(path.c_str());
}

TEST(Paths, SplitPath) {
    struct Case {
        const char *path;
        int normalise, backslash;
        const char *dir, *base, *ext;
        int dbl, drive;
        const char *first;
    } cases[] = {
        {"C:\\dir\\name.txt", 0, 0, "C:\\dir", "name", "txt", 0, 1, "C:\\dir"},
        {"name", 0, 0, nullptr, "name", nullptr, 0, 0, "name"},
        {"  dir/sub/file.tar.gz \r\n", 0, 0, "dir/sub", "file.tar", "gz", 0, 0, "dir/sub"},
        {"dir//sub\\\\file.x", 1, 0, "dir/sub", "file", "x", 0, 0, "dir/sub"},
        {"\\\\server\\share\\f.y", 1, 1, "\\server\\share", "f", "y", 1, 0, "\\server\\share"},
        {"//server/share/f", 1, 0, "/server/share", "f", nullptr, 0, 0, "/server/share"},
        {"dir/", 0, 0, "dir", nullptr, nullptr, 0, 0, "dir"},
        {"a.b/c", 0, 0, "a.b", "c", nullptr, 0, 0, "a.b"},
        {"C:  ", 0, 0, nullptr, "C:", nullptr, 0, 0, "C:"},
        {"   ", 0, 0, nullptr, nullptr, nullptr, 0, 0, ""},
    };
    for (const auto &c : cases) {
        char buf[128];
        std::strcpy(buf, c.path);
        char *dir = reinterpret_cast<char *>(1), *base = dir, *ext = dir;
        int dbl = -1, drive = -1;
        char *first = zq_utils4c_SplitPath(buf, &dir, &base, &ext, c.normalise, c.backslash, &dbl, &drive);
        auto eq = [](const char *a, const char *b) { return (!a && !b) || (a && b && std::strcmp(a, b) == 0); };
        EXPECT_TRUE(eq(dir, c.dir)) << c.path << " dir=" << (dir ? dir : "(null)");
        EXPECT_TRUE(eq(base, c.base)) << c.path << " base=" << (base ? base : "(null)");
        EXPECT_TRUE(eq(ext, c.ext)) << c.path << " ext=" << (ext ? ext : "(null)");
        EXPECT_EQ(dbl, c.dbl) << c.path;
        EXPECT_EQ(drive, c.drive) << c.path;
        EXPECT_STREQ(first, c.first) << c.path;
    }
}

TEST(Printers, WarningAndError) {
    testing::internal::CaptureStdout();
    int n = zq_utils4c_Warning(nullptr, "mod", 12, "value %d%s", 7, "\n");
    int m = zq_utils4c_Error(nullptr, "mod", 13, "plain");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "WARNING: 'mod' line 12 : value 7\nERROR: 'mod' line 13 : plain");
    EXPECT_EQ(n, 33);
    EXPECT_EQ(m, 28);
    std::string big(2000, 'y');
    testing::internal::CaptureStdout();
    n = zq_utils4c_Warning(nullptr, "mod", 1, "%s", big.c_str());
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(n, 511);
    EXPECT_EQ(out.size(), 511u);
}

TEST(Printers, MessageHandlerAndCallbacks) {
    int object = 0;
    uint32_t before = zq_utils4c_MessageCount();
    testing::internal::CaptureStdout();
    QLVO_msghandler(&object, nullptr, nullptr, "100% done", 1, 0);
    QLVO_msghandler(&object, nullptr, nullptr, "hidden", 0, 0);
    QLVO_msghandler(&object, nullptr, nullptr, "warn", 3, 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(zq_utils4c_MessageCount(), before + 3);
    EXPECT_NE(out.find(":100% done\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("hidden"), std::string::npos);
    EXPECT_NE(out.find(":warn\n"), std::string::npos);
    char count_field[16];
    std::snprintf(count_field, sizeof count_field, "%10u ", before + 1);
    EXPECT_EQ(out.rfind(count_field, 0), 0u) << out;
    std::string line(3000, 'm');
    testing::internal::CaptureStdout();
    QLVO_msghandler(&object, nullptr, nullptr, line.c_str(), 2, 0);
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.size(), 1023u);
    EXPECT_EQ(out.back(), '\n');

    testing::internal::CaptureStdout();
    QLVO_messagecb(nullptr, nullptr, "a %s b", 6, 4);
    QLVO_messagecb(nullptr, nullptr, "nothing", 7, 0);
    QLVO_messagecb(nullptr, nullptr, "nothing", 7, -1);
    QLVO_messagecb_ptr(nullptr, nullptr, "text", 4, 2);
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.substr(0, 7), "a %s b\n");
    EXPECT_EQ(out.find("nothing"), std::string::npos);
    EXPECT_EQ(out.substr(out.size() - 6), " text\n");
}

int g_probe_result = ZQ_HEAP_OK;
int probe_check() { return g_probe_result; }
int g_walk_left = 0;
int g_walk_bad_at = -1;
int probe_walk(zq_HeapEntry *e) {
    if (g_walk_left == 0) return ZQ_HEAP_END;
    --g_walk_left;
    e->size = 16;
    e->in_use = 1;
    return g_walk_left == g_walk_bad_at ? ZQ_HEAP_BADNODE : ZQ_HEAP_OK;
}
struct WalkLog {
    std::vector<uint64_t> counts;
    int ends = 0, bad = 0, stop_at = -1;
};
int visitor(zq_HeapEntry *, void *ctx, uint64_t count, int32_t end, const char *err) {
    auto *log = static_cast<WalkLog *>(ctx);
    if (end) {
        ++log->ends;
        return 0;
    }
    log->counts.push_back(count);
    if (err && std::strcmp(err, "HEAPBADNODE") == 0) ++log->bad;
    return static_cast<int>(count) == log->stop_at;
}

TEST(HeapChecks, CheckResults) {
    struct Case { int result; int expect; const char *line; } cases[] = {
        {ZQ_HEAP_OK, 0, ""},
        {ZQ_HEAP_EMPTY, 0, ""},
        {ZQ_HEAP_END, 0, ""},
        {ZQ_HEAP_BADPTR, 1, "ERROR:zq_utils4c_HeapCheck:HEAPBADPTR\n"},
        {ZQ_HEAP_BADNODE, 1, "ERROR:zq_utils4c_HeapCheck:HEAPBADNODE\n"},
        {ZQ_HEAP_BADBEGIN, 1, "ERROR:zq_utils4c_HeapCheck:HEAPBADBEGIN\n"},
        {-77, 1, "ERROR:zq_utils4c_HeapCheck:Unknown\n"},
    };
    zq_utils4c_SetHeapProbes(probe_check, nullptr);
    for (const auto &c : cases) {
        g_probe_result = c.result;
        testing::internal::CaptureStdout();
        EXPECT_EQ(zq_utils4c_HeapCheck(0), c.expect);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
    }
    zq_utils4c_SetHeapProbes(nullptr, nullptr);
    EXPECT_EQ(zq_utils4c_HeapCheck(0), 0);
    EXPECT_EQ(zq_utils4c_HeapCheckOrBreak(), 0);
}

TEST(HeapChecks, Walk) {
    WalkLog log;
    EXPECT_EQ(zq_utils4c_HeapWalk(visitor, &log), 0);  // default: ends at once
    EXPECT_EQ(log.ends, 1);
    EXPECT_TRUE(log.counts.empty());
    zq_utils4c_SetHeapProbes(nullptr, probe_walk);
    g_walk_left = 5;
    g_walk_bad_at = 2;
    log = WalkLog{};
    EXPECT_EQ(zq_utils4c_HeapWalk(visitor, &log), 0);
    EXPECT_EQ(log.counts, (std::vector<uint64_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(log.ends, 1);
    EXPECT_EQ(log.bad, 1);
    g_walk_left = 5;
    g_walk_bad_at = -1;
    log = WalkLog{};
    log.stop_at = 3;
    EXPECT_EQ(zq_utils4c_HeapWalk(visitor, &log), 1);
    EXPECT_EQ(log.counts.size(), 3u);
    EXPECT_EQ(log.ends, 0);
    zq_utils4c_SetHeapProbes(nullptr, nullptr);
}

TEST(FailureReporterDeathTest, ReportsAndStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(zq_utils4c_SignalFailure("QLVOcreateprob (&prob)", 7, "msp_manager", 42),
                testing::KilledBySignal(SIGTRAP),
                "^Failure signaled : Thread 0x[0-9a-f]+ : msp_manager\\(42\\) : 'QLVOcreateprob \\(&prob\\)' "
                "\\(iVal =7\\)\nChecking for heap corruption \\.\\.\\. Heap OK\n(.|\n)*End of stack trace\n$");
    // a bad heap found while reporting turns into a "Heap error" report
    EXPECT_EXIT(
        {
            zq_utils4c_SetHeapProbes([] { return ZQ_HEAP_BADPTR; }, nullptr);
            std::signal(SIGTRAP, SIG_IGN);  // as if a debugger let execution continue
            zq_utils4c_SignalFailure("Check this out", 1, "src", 5);
        },
        testing::KilledBySignal(SIGABRT),
        "'Check this out' \\(iVal =1\\)\nChecking for heap corruption \\.\\.\\. Failure signaled : Thread 0x[0-9a-f]+ : "
        "utils4c\\([0-9]+\\) : 'Heap error' \\(iVal =1\\)\nChecking for heap corruption \\.\\.\\. $");
    // an object that is not a live library object
    EXPECT_EXIT(QLVO_msghandler(nullptr, nullptr, nullptr, "x", 1, 0), testing::KilledBySignal(SIGTRAP),
                "'QLVOgetobjecttypename \\(vQLVOObject, &sObjectName\\)' \\(iVal =1\\)");
}

}  // namespace

namespace {

TEST(Demos, OffsetMatrices) {
    testing::internal::CaptureStdout();
    zq_utils4c_DemoOffsetMatrix(1, 2, 0, 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "   0    1    2 \n   3    4    5 \n");
    double flat[4] = {7, 8, 9, 10};
    double *table[4] = {nullptr, nullptr, nullptr, nullptr};
    testing::internal::CaptureStdout();
    EXPECT_EQ(zq_utils4c_DemoOffsetRows(table, 5, 6, 1, 2, flat, 4, 1, 4), 0);  // room in the holder's table
    EXPECT_EQ(zq_utils4c_DemoOffsetRows(nullptr, 5, 6, 1, 2, flat, 4, 0, 0), 0);  // a table of its own
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "   7    8 \n   9   10 \n   7    8 \n   9   10 \n");
    EXPECT_EQ(table[1], flat);
    EXPECT_EQ(table[2], flat + 2);
    EXPECT_EQ(zq_utils4c_DemoOffsetRows(nullptr, 5, 6, 1, 2, flat, 3, 0, 0), 1);  // array too small
}

}  // namespace

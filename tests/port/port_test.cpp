// Tests of the first platform-layer modules: clocks, dates, file attributes
// and paths, the executable's path, error texts, the version answer and the
// thread id.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>

#include "port/files.h"
#include "port/sysinfo.h"
#include "port/thread_id.h"
#include "port/time.h"

namespace qp = qlvo::port;

namespace {

std::string temp_dir() {
    const char *t = std::getenv("TMPDIR");
    return t && *t ? t : "/tmp";
}

TEST(PortTime, ClocksMoveForward) {
    int64_t m0 = qp::monotonic_ns(), c0 = qp::process_cpu_ns(), t0 = qp::thread_cpu_ns();
    volatile double sink = 0;
    for (int i = 0; i < 2000000; ++i) sink = sink + i * 0.5;
    EXPECT_GT(qp::monotonic_ns(), m0);
    EXPECT_GT(qp::process_cpu_ns(), c0);
    EXPECT_GT(qp::thread_cpu_ns(), t0);
    EXPECT_GT(qp::monotonic_seconds(), 0.0);
    uint64_t user = 0, kernel = 0;
    EXPECT_TRUE(qp::process_times_100ns(&user, &kernel));
    EXPECT_GT(user + kernel, 0u);
    EXPECT_TRUE(qp::thread_times_100ns(&user, nullptr));
}

TEST(PortTime, ThreadCpuIsPerThread) {
    // A thread that only sleeps consumes (almost) no CPU of its own.
    int64_t busy = 0;
    std::thread th([&] {
        int64_t t0 = qp::thread_cpu_ns();
        usleep(20000);
        busy = qp::thread_cpu_ns() - t0;
    });
    th.join();
    EXPECT_LT(busy, 15000000);
}

TEST(PortTime, Dates) {
    EXPECT_GT(qp::wall_seconds(), 1700000000);
    char buf[64];
    std::time_t t = 86400 * 365;  // a fixed instant
    std::tm tmv;
    ASSERT_TRUE(qp::local_date(t, &tmv));
    size_t n = qp::format_local_date(buf, sizeof buf, "%Y", t);
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(std::stoi(buf), tmv.tm_year + 1900);
    EXPECT_EQ(qp::format_local_date(buf, 3, "%Y-%m-%d", t), 0u);  // does not fit
    EXPECT_STREQ(buf, "");
}

TEST(PortFiles, Attributes) {
    std::string dir = temp_dir();
    std::string file = dir + "/qlvo_port_test_" + std::to_string(getpid()) + ".bin";
    std::FILE *f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite("12345", 1, 5, f);
    std::fclose(f);
    struct Case { std::string path; bool exists, dir; uint64_t size; bool has_size; } cases[] = {
        {file, true, false, 5, true},
        {dir, true, true, 0, false},
        {dir + "/no_such_file_qlvo", false, false, 0, false},
        {"", false, false, 0, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(qp::file_exists(c.path.c_str()), c.exists) << c.path;
        EXPECT_EQ(qp::is_directory(c.path.c_str()), c.dir) << c.path;
        uint64_t size = 99;
        EXPECT_EQ(qp::file_size(c.path.c_str(), &size), c.has_size) << c.path;
        if (c.has_size) {
            EXPECT_EQ(size, c.size);
        }
        uint32_t a = qp::file_attributes(c.path.c_str());
        if (!c.exists)
            EXPECT_EQ(a, qp::kInvalidFileAttributes);
        else
            EXPECT_EQ((a & qp::kFileAttributeDirectory) != 0, c.dir);
    }
    std::remove(file.c_str());
}

TEST(PortFiles, Separators) {
    struct Case { const char *path, *base; } cases[] = {
        {"a/b/c.txt", "c.txt"}, {"a\\b\\c.txt", "c.txt"}, {"a/b\\c", "c"}, {"a\\b/c", "c"},
        {"plain", "plain"},     {"dir/", ""},             {"", ""},
    };
    for (const auto &c : cases) EXPECT_STREQ(qp::base_name(c.path), c.base) << c.path;
    EXPECT_EQ(qp::last_separator("abc"), nullptr);
    EXPECT_EQ(qp::last_separator(nullptr), nullptr);
    EXPECT_TRUE(qp::is_separator('/'));
    EXPECT_TRUE(qp::is_separator('\\'));
    EXPECT_FALSE(qp::is_separator(':'));
}

TEST(PortFiles, ExecutableAndCurrentDirectory) {
    char buf[4096];
    long n = qp::executable_path(buf, sizeof buf);
    ASSERT_GT(n, 0);
    EXPECT_EQ(static_cast<size_t>(n), std::strlen(buf));
    EXPECT_STREQ(qp::base_name(buf), "test_port");
    EXPECT_TRUE(qp::file_exists(buf));
    char small[4];
    EXPECT_GE(qp::executable_path(small, sizeof small), 4);  // too small: ask again
    n = qp::current_directory(buf, sizeof buf);
    ASSERT_GT(n, 0);
    EXPECT_TRUE(qp::is_directory(buf));
    EXPECT_GE(qp::current_directory(small, 1), 1);
}

TEST(PortSysinfo, VersionPlatformErrors) {
    qp::OsVersion v = qp::os_version();
    EXPECT_TRUE(v.major > 6 || (v.major == 6 && v.minor >= 1));
    EXPECT_STREQ(qp::platform_name(), "linux_x86_64");
    EXPECT_GE(qp::processor_count(), 1);
    char buf[128];
    EXPECT_TRUE(qp::system_error_text(ENOENT, buf, sizeof buf));
    EXPECT_STREQ(buf, std::strerror(ENOENT));
    EXPECT_FALSE(qp::system_error_text(987654, buf, sizeof buf));
    EXPECT_STREQ(buf, "");
    EXPECT_TRUE(qp::system_error_text(ENOENT, buf, 5));
    EXPECT_EQ(std::strlen(buf), 4u);
}

TEST(PortThreadId, CurrentIdDiffersPerThread) {
    uint64_t main_id = 0, other_id = 0;
    EXPECT_EQ(zq_SyncPort_Thread_CurrentId(&main_id, nullptr), 0);
    EXPECT_EQ(main_id, static_cast<uint64_t>(getpid()));  // the main thread's id is the process id
    std::thread th([&] { zq_SyncPort_Thread_CurrentId(&other_id, nullptr); });
    th.join();
    EXPECT_NE(other_id, 0u);
    EXPECT_NE(other_id, main_id);
}

}  // namespace

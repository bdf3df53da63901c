// Tracked file handles: modes, registry slots, problem release.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "msg/tkfiles.h"

extern char **environ;

namespace {

// Runs the system gzip (found on PATH, no command interpreter) with `args`,
// standard input from `in` and standard output into `out`. 0 when it ran and
// succeeded.
int run_gzip(const std::vector<std::string> &args, const std::string &in, const std::string &out) {
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return -1;
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>("gzip"));
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, "gzip", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string slurp_file(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Reads the handle to its end in blocks of `block` bytes; false on a read error
// (-1 with the error flag set).
bool read_all(TrackedFileHandle *h, size_t block, std::string *out) {
    std::vector<char> buffer(block);
    for (;;) {
        int err = -1;
        const int64_t n = tk_file_read(h, buffer.data(), block, &err);
        EXPECT_EQ(n < 0 ? 1 : 0, err);
        if (n < 0) return false;
        if (n == 0) return true;
        out->append(buffer.data(), static_cast<size_t>(n));
    }
}

class TkFilesTest : public ::testing::Test {
  protected:
    std::string dir;
    TrackedFileHandles01 *reg = nullptr;
    void SetUp() override {
        char tmpl[] = "/tmp/qlvo_tkfiles_XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(tmpl));
        dir = tmpl;
        ASSERT_EQ(0, tk_filereg_create(&reg));
    }
    void TearDown() override {
        tk_filereg_destroy(&reg);
        std::string cmd = "rm -rf '" + dir + "'";
        (void)!system(cmd.c_str());
    }
    std::string path(const std::string &n) { return dir + "/" + n; }
};

TEST_F(TkFilesTest, ModeReading) {
    {
        std::ofstream f(path("in.txt"));
        f << "data";
    }
    struct {
        const char *mode;
        const char *text;
        int permission;
        int modeFlags;
        bool writable;
    } cases[] = {
        {"r", "r", 0666, 0, false},      {"rb", "rb", 0666, 1, false}, {"W", "w", 0666, 0, true},
        {"R", "", 0, 0, false},          {"wr", "w", 0666, 0, true},   {"rw", "r", 0666, 0, false},
        {"w+", "w+", 0666, 0, true},     {"a+t", "a+t", 0666, 2, true}, {"rbz", "rb", 0666, 1, false},
    };
    for (auto &c : cases) {
        TrackedFileHandle *h = nullptr;
        ASSERT_EQ(0, tk_file_open(reg, &h, path("in.txt").c_str(), c.mode)) << c.mode;
        EXPECT_STREQ(c.text, h->modeText) << c.mode;
        EXPECT_EQ(c.permission, h->permission) << c.mode;
        EXPECT_EQ(c.modeFlags, h->modeFlags) << c.mode;
        EXPECT_STREQ(path("in.txt").c_str(), h->name);
        int err = -1;
        int64_t n = tk_file_write(h, "", 0, &err);
        (void)n;
        tk_file_close(&h);
        EXPECT_EQ(nullptr, h);
        // "w" and "w+" truncate: give the file its data back.
        std::ofstream f(path("in.txt"));
        f << "data";
    }
}

TEST_F(TkFilesTest, WriteLineUsesCrLfAndGzipRefusesWrites) {
    TrackedFileHandle *h = nullptr;
    ASSERT_EQ(0, tk_file_open(reg, &h, path("out.txt").c_str(), "wb"));
    int err = -1;
    EXPECT_EQ(5, tk_file_write_line(h, "hello", 5, &err));
    EXPECT_EQ(0, err);
    tk_file_close(&h);
    std::ifstream f(path("out.txt"), std::ios::binary);
    std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ("hello\r\n", s);

    TrackedFileHandle g{};
    g.fd = -1;
    g.modeFlags = kTkFileGzip;
    EXPECT_EQ(-1, tk_file_write(&g, "x", 1, &err));
    EXPECT_EQ(1, err);
    EXPECT_EQ(1, tk_file_open(reg, &h, path("missing.txt").c_str(), "r"));
    EXPECT_EQ(nullptr, h);
    EXPECT_EQ(0, reg->open);
}

TEST_F(TkFilesTest, GzipCompressedRead) {
    std::string plain;
    for (int i = 0; i < 4000; ++i) plain += "row " + std::to_string(i) + " of the tracked file\n";
    {
        std::ofstream f(path("data.txt"), std::ios::binary);
        f << plain;
    }
    if (run_gzip({"-c", "-n", "-6"}, path("data.txt"), path("data.txt.gz")) != 0) GTEST_SKIP() << "no system gzip";
    const std::string gz = slurp_file(path("data.txt.gz"));
    ASSERT_LT(gz.size(), plain.size());
    {
        std::ofstream f(path("cut.gz"), std::ios::binary);
        f << gz.substr(0, gz.size() / 2);
    }
    struct {
        const char *what;
        const char *file;
        const char *mode;
        size_t block;
        bool readable;  // the whole file reads without error
    } cases[] = {
        {"rz, large blocks", "data.txt.gz", "rz", 65536, true},
        {"Zr, odd blocks", "data.txt.gz", "Zr", 999, true},
        {"plain file as gzip", "data.txt", "rz", 4096, false},
        {"truncated member", "cut.gz", "rz", 4096, false},
    };
    for (auto &c : cases) {
        TrackedFileHandle *h = nullptr;
        ASSERT_EQ(0, tk_file_open(reg, &h, path(c.file).c_str(), c.mode)) << c.what;
        EXPECT_EQ(kTkFileGzip, h->modeFlags) << c.what;
        EXPECT_NE(nullptr, h->gz) << c.what;
        EXPECT_EQ(-1, h->fd) << c.what;
        std::string got;
        EXPECT_EQ(c.readable, read_all(h, c.block, &got)) << c.what;
        if (c.readable) {
            EXPECT_EQ(plain, got) << c.what;
        }
        int err = 0;
        EXPECT_EQ(-1, tk_file_write(h, "x", 1, &err)) << c.what;  // compressed handles are read only
        EXPECT_EQ(1, err) << c.what;
        EXPECT_EQ(1, reg->open) << c.what;
        tk_file_close(&h);
        EXPECT_EQ(0, reg->open) << c.what;
    }
    // A missing file has no reader: the open fails and leaves no slot.
    TrackedFileHandle *h = nullptr;
    EXPECT_EQ(1, tk_file_open(reg, &h, path("missing.gz").c_str(), "rz"));
    EXPECT_EQ(nullptr, h);
    EXPECT_EQ(0, reg->open);
    // The registry's destruction closes a reader left open.
    ASSERT_EQ(0, tk_file_open(reg, &h, path("data.txt.gz").c_str(), "rz"));
    tk_filereg_destroy(&reg);
    ASSERT_EQ(0, tk_filereg_create(&reg));
}

TEST_F(TkFilesTest, ThreadsShareOneRegistry) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 40;
    {
        std::ofstream f(path("shared.txt"), std::ios::binary);
        f << "shared";
    }
    std::vector<std::thread> threads;
    std::vector<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            const std::string own = path("t" + std::to_string(t));
            for (int r = 0; r < kRounds; ++r) {
                TrackedFileHandle *w = nullptr, *in = nullptr;
                const bool opened = tk_file_open(reg, &w, own.c_str(), "w") == 0 &&
                                    tk_file_open(reg, &in, path("shared.txt").c_str(), "rb") == 0;
                if (!opened) {
                    ++failures[t];
                } else {
                    char b[8] = {};
                    int err = 0;
                    if (tk_file_write_line(w, "x", 1, &err) != 1 || err || tk_file_read(in, b, sizeof b, &err) != 6)
                        ++failures[t];
                }
                tk_file_close(&w);
                tk_file_close(&in);
            }
        });
    for (std::thread &th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(0, failures[t]) << t;
    EXPECT_EQ(0, reg->open);
}

TEST_F(TkFilesTest, RegistryGrowthAndSlots) {
    std::vector<TrackedFileHandle *> hs(101, nullptr);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(0, tk_file_open(reg, &hs[i], path("f" + std::to_string(i)).c_str(), "w"));
    EXPECT_EQ(100, tk_filereg_capacity(reg));
    ASSERT_EQ(0, tk_file_open(reg, &hs[100], path("f100").c_str(), "w"));
    EXPECT_EQ(405, tk_filereg_capacity(reg));
    EXPECT_EQ(101, reg->count);
    EXPECT_EQ(101, reg->open);
    // Closing the file in slot count lowers count by one.
    tk_file_close(&hs[100]);
    EXPECT_EQ(100, reg->count);
    // With freeHint pointing at the slot below count, by two.
    tk_file_close(&hs[98]);  // slot 99
    EXPECT_EQ(99, reg->freeHint);
    tk_file_close(&hs[99]);  // slot 100 == count
    EXPECT_EQ(98, reg->count);
    EXPECT_EQ(98, reg->open);
    // The registry's destruction closes the rest.
    tk_filereg_destroy(&reg);
    EXPECT_EQ(nullptr, reg);
    ASSERT_EQ(0, tk_filereg_create(&reg));
}

TEST_F(TkFilesTest, ProblemOwnsOrSharesItsRegistry) {
    TkProblemFiles owner{}, derived{};
    ASSERT_EQ(0, tk_filereg_attach_prob(&owner, nullptr));
    EXPECT_EQ(1, owner.owned);
    ASSERT_EQ(0, tk_filereg_attach_prob(&derived, owner.registry));
    EXPECT_EQ(0, derived.owned);
    TrackedFileHandle *h = nullptr;
    ASSERT_EQ(0, tk_file_open(derived.registry, &h, path("p.txt").c_str(), "w"));
    tk_filereg_release_prob(&derived);
    EXPECT_EQ(1, owner.registry->open);
    tk_filereg_release_prob(&owner);  // closes the file left open
    EXPECT_EQ(nullptr, owner.registry);
}

TEST_F(TkFilesTest, HandlesFieldDescriptions) {
    int flag = 0;
    EXPECT_EQ(1, tk_filereg_names_handles("reg->Handles", &flag));
    EXPECT_EQ(1, flag);
    EXPECT_EQ(0, tk_filereg_names_handles("Handles.count", nullptr));
    flag = 0;
    EXPECT_EQ(1, tk_filereg_owns_field(reg, &reg->Handles, &flag));
    EXPECT_EQ(1, flag);
    EXPECT_EQ(1, tk_filereg_match_clear(reg, &flag, &flag, 1, nullptr));
    EXPECT_EQ(0, flag);
}

}  // namespace

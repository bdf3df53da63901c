// Tracked file handles: modes, registry slots, problem release.
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "msg/tkfiles.h"

namespace {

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

// The local file cache: settings text, path normalisation, a file copied in
// and found again, a changed source copied anew, the size limit (too big,
// least recently used evicted first), paths that would leave the cache
// directory, and emptying.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "io/localfilecache.h"
#include "qlvo_functions.h"

namespace {

uint64_t g_now = 1;
uint64_t test_clock() { return g_now; }

std::string read_all(const std::string &path) {
    std::string s;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return s;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
    return s;
}

void write_file(const std::string &path, const std::string &text) {
    FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

bool exists(const std::string &p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0;
}

// A scratch folder per test (pid in the name): sources in src/, the cache in cache/.
class FileCache : public ::testing::Test {
  protected:
    std::string root, src, cache;
    void SetUp() override {
        root = ::testing::TempDir() + "qlvo_filecache_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::system(("rm -rf '" + root + "'").c_str());
        ASSERT_EQ(mkdir(root.c_str(), 0777), 0);
        src = root + "/src";
        cache = root + "/cache";
        ASSERT_EQ(mkdir(src.c_str(), 0777), 0);
        filecache_set_clock(&test_clock);
        file_info_memo_free();
        use_limit(1 << 20);
    }
    void TearDown() override {
        filecache_set_override(nullptr, 0);
        filecache_set_clock(nullptr);
        file_info_memo_free();
        std::system(("rm -rf '" + root + "'").c_str());
    }
    void use_limit(uint64_t bytes) { filecache_set_override(cache.c_str(), bytes); }
    std::string copy_in(const std::string &path) {
        char out[1024];
        EXPECT_EQ(QLVOcachefile_internal(path.c_str(), out), 0);
        return out;
    }
    std::string cached_of(const std::string &source) { return cache + source; }
};

}  // namespace

TEST(FileCacheSettings, ConfigurationText) {
    struct Row {
        const char *text;
        const char *dir;
        uint64_t limit;
    } rows[] = {
        {"CacheDir  D:\\cache\\ \r\n", "D:/cache", 7},
        {"cachesizemb 64\n", "x", 67108864},
        {"  CACHEDIR /var/c//d/\nCacheSizeMB 2MB\nother 9\n", "/var/c/d", 2097152},
        {"CacheDir a\nCacheDir b\n", "b", 7},
        {"CacheSizeMB\n", "x", 0},
    };
    for (const Row &r : rows) {
        char dir[FILECACHE_PATH_BYTES] = "x";
        uint64_t limit = 7;
        filecache_parse_config(r.text, dir, &limit);
        EXPECT_STREQ(dir, r.dir) << r.text;
        EXPECT_EQ(limit, r.limit) << r.text;
    }
    struct {
        const char *in, *out;
    } paths[] = {{"C:\\data\\\\a.mps", "C:/data/a.mps"},
                 {"//server//share/a.mps", "//server/share/a.mps"},
                 {"\\\\srv\\x", "//srv/x"},
                 {"a///b", "a/b"}};
    for (auto &p : paths) {
        char out[FILECACHE_PATH_BYTES];
        filecache_normalise(p.in, out);
        EXPECT_STREQ(out, p.out);
    }
}

TEST_F(FileCache, CopiedInAndFoundAgain) {
    const std::string f = src + "/a.mps";
    write_file(f, "NAME a\nENDATA\n");
    g_now = 10;
    const std::string first = copy_in(f);
    EXPECT_EQ(first, cached_of(f));
    EXPECT_EQ(read_all(first), "NAME a\nENDATA\n");
    g_now = 20;
    // The same file named with backslashes and doubled slashes finds the entry.
    std::string odd = root + "//src\\a.mps";
    for (char &c : odd)
        if (c == '/') c = '\\';
    EXPECT_EQ(copy_in(odd), first);
    const std::string index = read_all(cache + "/index.dat");
    struct stat st;
    ASSERT_EQ(stat(f.c_str(), &st), 0);
    EXPECT_EQ(index, f + "\n" + first + "\n14\n" + std::to_string(st.st_mtime) + "\n20\n\n");
    // The exported entry gives the same path.
    char out[1024] = "";
    EXPECT_EQ(QLVOcachefile(f.c_str(), out), 0);
    EXPECT_EQ(std::string(out), first);
}

TEST_F(FileCache, ChangedSourceIsCopiedAgain) {
    const std::string f = src + "/b.mps";
    write_file(f, "one");
    const std::string first = copy_in(f);
    write_file(f, "second text");
    file_info_memo_free();  // the remembered facts would hold for 30 minutes
    EXPECT_EQ(copy_in(f), first);
    EXPECT_EQ(read_all(first), "second text");
}

TEST_F(FileCache, TooBigMissingAndEscapingPathsAreNotCached) {
    use_limit(4);
    const std::string f = src + "/big.mps";
    write_file(f, "12345");
    EXPECT_EQ(copy_in(f), f);
    EXPECT_FALSE(exists(cached_of(f)));
    use_limit(1 << 20);
    EXPECT_EQ(copy_in(src + "/none.mps"), src + "/none.mps");
    // A path through ".." would put the copy outside the cache folder.
    ASSERT_EQ(mkdir((src + "/d").c_str(), 0777), 0);
    const std::string up = src + "/d/../big.mps";
    EXPECT_EQ(copy_in(up), up);
    EXPECT_FALSE(exists(root + "/big.mps"));
    EXPECT_FALSE(exists(cache + "/big.mps"));
}

TEST_F(FileCache, LeastRecentlyUsedCopiesMakeRoom) {
    struct Case {
        uint64_t limit;
        bool keep1, keep2;
    } cases[] = {{350, false, true}, {250, false, false}};
    for (const Case &k : cases) {
        std::system(("rm -rf '" + cache + "'").c_str());
        use_limit(k.limit);
        std::string files[3];
        for (int i = 0; i < 3; ++i) {
            files[i] = src + "/m" + std::to_string(i + 1) + ".mps";
            write_file(files[i], std::string(100, 'a' + i));
            g_now = static_cast<uint64_t>(i + 1);
            // With limit 250 the third copy already needs room: fill with room first.
            filecache_set_override(cache.c_str(), 1000);
            copy_in(files[i]);
        }
        use_limit(k.limit);
        const std::string n = src + "/new.mps";
        write_file(n, std::string(60, 'n'));
        g_now = 4;
        EXPECT_EQ(copy_in(n), cached_of(n));
        EXPECT_EQ(exists(cached_of(files[0])), k.keep1) << k.limit;
        EXPECT_EQ(exists(cached_of(files[1])), k.keep2) << k.limit;
        EXPECT_TRUE(exists(cached_of(files[2]))) << k.limit;
    }
}

TEST_F(FileCache, EmptyingDeletesTheCopies) {
    const std::string f = src + "/e.mps";
    write_file(f, "e");
    const std::string c = copy_in(f);
    ASSERT_TRUE(exists(c));
    filecache_empty(nullptr);
    EXPECT_FALSE(exists(c));
    EXPECT_EQ(read_all(cache + "/index.dat"), "");
    EXPECT_TRUE(exists(cache + "/index.dat"));
}

// The HTTP GET client and the problem-database client against a small
// server thread on 127.0.0.1 (ephemeral port): escaping, status and body,
// chunked replies, the reply cache, locating a problem through the file
// cache, the buffer rules of QLVOfindprobdb and the failure paths (no server
// configured, bad status, no path, a path that is not plain).
#include "io/probdb.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "io/localfilecache.h"
#include "port/http.h"
#include "qlvo_functions.h"

namespace {

// Answers each connection with the next canned reply; records request lines.
class TinyServer {
  public:
    explicit TinyServer(std::vector<std::string> replies) : replies_(std::move(replies)) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        const int one = 1;
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
        EXPECT_EQ(listen(fd_, 8), 0);
        socklen_t len = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &len);
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~TinyServer() {
        shutdown(fd_, SHUT_RDWR);
        close(fd_);
        thread_.join();
    }
    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
    std::vector<std::string> requests() {
        std::lock_guard<std::mutex> g(m_);
        return requests_;
    }

  private:
    void serve() {
        for (size_t k = 0; k < replies_.size(); ++k) {
            const int c = accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            std::string req;
            char buf[1024];
            while (req.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                req.append(buf, static_cast<size_t>(n));
            }
            {
                std::lock_guard<std::mutex> g(m_);
                requests_.push_back(req);
            }
            // A reply marked "HOLD:" keeps the connection open until the client closes it.
            const bool hold = replies_[k].compare(0, 5, "HOLD:") == 0;
            const std::string reply = hold ? replies_[k].substr(5) : replies_[k];
            send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
            while (hold && recv(c, buf, sizeof buf, 0) > 0) {
            }
            close(c);
        }
    }
    std::vector<std::string> replies_;
    std::vector<std::string> requests_;
    std::mutex m_;
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
};

std::string ok(const std::string &body, int status = 200) {
    return "HTTP/1.1 " + std::to_string(status) +
           " X\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string first_line(const std::string &req) { return req.substr(0, req.find("\r\n")); }

}  // namespace

TEST(Http, EscapingAndUrls) {
    struct {
        const char *in, *out;
    } rows[] = {{"a b-c", "a+b%2dc"}, {".,*_", ".,*_"}, {"/%+&=~", "%2f%25%2b%26%3d%7e"}, {"\xe9", "%e9"}, {"", ""}};
    zq_String s{};
    for (auto &r : rows) {
        ASSERT_EQ(http_url_escape(&s, r.in), 0);
        EXPECT_STREQ(s.text, r.out) << r.in;
    }
    ASSERT_EQ(http_build_url(&s, "/x.php", "pathFormat", "mswin", "name", "a b", static_cast<const char *>(nullptr)),
              0);
    EXPECT_STREQ(s.text, "/x.php?pathFormat=mswin&name=a+b");
    ASSERT_EQ(http_build_url(&s, "/x.php", "k", "", static_cast<const char *>(nullptr)), 0);
    EXPECT_STREQ(s.text, "/x.php?k=");
    ASSERT_EQ(http_build_url(&s, "/x.php", static_cast<const char *>(nullptr)), 0);
    EXPECT_STREQ(s.text, "/x.php");
    zq_String_Free(&s);
}

TEST(Http, StatusBodiesAndTheReplyCache) {
    TinyServer srv({"HOLD:" + ok("hello"), ok("missing", 404),
                    "HOLD:HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n",
                    ok("once"), ok("again")});
    zq_String reply{};
    int status = 0;
    ASSERT_EQ(http_get(srv.host().c_str(), "/a", &status, &reply), 0);
    EXPECT_EQ(status, 200);
    EXPECT_STREQ(reply.text, "hello");
    HttpCacheEntry *cache;
    http_cache_init(&cache);
    ASSERT_EQ(http_get_cached(&cache, srv.host().c_str(), "/b", 60, &status, &reply), 0);
    EXPECT_EQ(status, 404);  // not a failure of the GET, and not kept
    EXPECT_STREQ(reply.text, "missing");
    EXPECT_EQ(cache, nullptr);
    ASSERT_EQ(http_get_cached(&cache, srv.host().c_str(), "/c", 60, &status, &reply), 0);
    EXPECT_STREQ(reply.text, "abcde");
    ASSERT_NE(cache, nullptr);
    status = 0;
    ASSERT_EQ(http_get_cached(&cache, srv.host().c_str(), "/c", 60, &status, &reply), 0);  // from the cache
    EXPECT_EQ(status, 200);
    EXPECT_STREQ(reply.text, "abcde");
    ASSERT_EQ(http_get_cached(&cache, srv.host().c_str(), "/C", 0, &status, &reply), 0);  // another key, ttl 0
    EXPECT_STREQ(reply.text, "once");
    ASSERT_EQ(http_get_cached(&cache, srv.host().c_str(), "/C", 0, &status, &reply), 0);
    EXPECT_STREQ(reply.text, "again");
    const auto reqs = srv.requests();
    ASSERT_EQ(reqs.size(), 5u);  // the first server kept its connection open: the reply was whole all the same
    EXPECT_EQ(first_line(reqs[0]), "GET /a HTTP/1.1");
    EXPECT_NE(reqs[0].find("\r\nUser-Agent: Quelvo Optimizer\r\n"), std::string::npos);
    EXPECT_NE(reqs[0].find("\r\nAccept: text/plain\r\n"), std::string::npos);
    http_cache_free(&cache);
    EXPECT_EQ(cache, nullptr);
    // Addresses and paths that could change the request are refused.
    status = 0;
    EXPECT_EQ(http_get("127.0.0.1\r\nX: y", "/a", &status, &reply), 1);
    EXPECT_EQ(status, -1);
    EXPECT_STREQ(reply.text, "Error accessing Internet functions!");
    EXPECT_EQ(http_get(srv.host().c_str(), "/a b", &status, &reply), 1);
    zq_String_Free(&reply);
}

namespace {

class ProbDb : public ::testing::Test {
  protected:
    std::string root;
    void SetUp() override {
        root = ::testing::TempDir() + "qlvo_probdb_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::system(("rm -rf '" + root + "'").c_str());
        ASSERT_EQ(mkdir(root.c_str(), 0777), 0);
        filecache_set_override((root + "/cache").c_str(), 1 << 20);
        file_info_memo_free();
        probdb_cache_free();
    }
    void TearDown() override {
        probdb_set_server(nullptr);
        probdb_cache_free();
        filecache_set_override(nullptr, 0);
        std::system(("rm -rf '" + root + "'").c_str());
    }
};

}  // namespace

TEST_F(ProbDb, LocatesThroughTheFileCache) {
    const std::string file = root + "/afiro.mps";
    FILE *f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("NAME afiro\nENDATA\n", f);
    std::fclose(f);
    const std::string body = "Rows,x,27\nEmpty,x,\nZero,x,0\nPath,x,/nowhere/old.mps\n\"Path\",x,\"" + file + "\"\n";
    TinyServer srv({ok(body)});
    probdb_set_server(srv.host().c_str());
    char buf[1024];
    int reqd = 0;
    ASSERT_EQ(QLVOfindprobdb("a&b c/d", buf, sizeof buf, &reqd), 0);
    const std::string cached = root + "/cache" + file;
    EXPECT_EQ(std::string(buf), cached);
    EXPECT_EQ(reqd, static_cast<int>(cached.size()) + 1);
    // The name is escaped: it cannot add keys or change the request line.
    ASSERT_EQ(srv.requests().size(), 1u);
    EXPECT_EQ(first_line(srv.requests()[0]),
              "GET /testing/scripts/matrix_info.csv.php?pathFormat=mswin&name=a%26b+c%2fd HTTP/1.1");
    // A second locate within a minute asks the server nothing (it would not answer).
    char shortbuf[8];
    ASSERT_EQ(QLVOfindprobdb_internal("a&b c/d", shortbuf, 8, &reqd), 0);
    EXPECT_EQ(std::string(shortbuf), cached.substr(0, 7));
    ASSERT_EQ(QLVOfindprobdb_internal("a&b c/d", nullptr, 0, nullptr), 0);
}

TEST_F(ProbDb, FailurePaths) {
    unsetenv(PROBDB_SERVER_VARIABLE);
    probdb_set_server(nullptr);
    char buf[64] = "untouched";
    int reqd = -7;
    EXPECT_EQ(QLVOfindprobdb_internal("afiro", buf, sizeof buf, &reqd), 1);  // no server configured
    EXPECT_EQ(QLVOfindprobdb_internal("", buf, sizeof buf, &reqd), 1);
    TinyServer srv({ok("oops", 500), ok("Rows,x,27\n"), ok("Path,x,/data/../../etc/passwd\n")});
    probdb_set_server(srv.host().c_str());
    EXPECT_EQ(QLVOfindprobdb_internal("p1", buf, sizeof buf, &reqd), 1);  // bad status
    EXPECT_EQ(QLVOfindprobdb_internal("p2", buf, sizeof buf, &reqd), 1);  // no path row
    EXPECT_EQ(QLVOfindprobdb_internal("p3", buf, sizeof buf, &reqd), 1);  // a path that is not plain
    EXPECT_STREQ(buf, "untouched");
    EXPECT_EQ(reqd, -7);
    probdb_set_server("127.0.0.1:1");  // nothing listens there
    EXPECT_EQ(QLVOfindprobdb_internal("p4", buf, sizeof buf, &reqd), 1);
}

// A problem stored in a zip archive is taken out into the current directory.
TEST_F(ProbDb, UnpacksAZipArchive) {
    if (std::system("command -v zip >/dev/null 2>&1 && command -v unzip >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "zip and unzip are not installed";
    const std::string member = "qlvo_probdb_" + std::to_string(getpid()) + ".mps";
    const std::string inner = root + "/" + member;
    FILE *f = std::fopen(inner.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("NAME z\nENDATA\n", f);
    std::fclose(f);
    const std::string zip = root + "/z.zip";
    ASSERT_EQ(
        std::system(("cd '" + root + "' && zip -q z.zip '" + member + "' README 2>/dev/null; test -f z.zip").c_str()),
        0);
    TinyServer srv({ok("Path,x," + zip + "\n")});
    probdb_set_server(srv.host().c_str());
    char buf[1024];
    int reqd = 0;
    ASSERT_EQ(QLVOfindprobdb_internal("z", buf, sizeof buf, &reqd), 0);
    EXPECT_EQ(std::string(buf), member);
    struct stat st;
    EXPECT_EQ(stat(member.c_str(), &st), 0);
    std::remove(member.c_str());
}

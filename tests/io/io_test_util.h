// Helpers shared by the io tests: a problem created for one test, whole-file
// reads and writes, running the system gzip without a command interpreter,
// scratch paths.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "io/probio.h"
#include "qlvo.h"

namespace iotest {

// A real problem for one test (the library is started by io_env_test.cpp).
struct Prob {
    QLVOprob p = nullptr;
    Prob() {
        if (QLVOcreateprob(&p) != 0) p = nullptr;
    }
    ~Prob() {
        if (!p) return;
        probio_solution_release(p);
        QLVOdestroyprob(p);
    }
    Prob(const Prob &) = delete;
    Prob &operator=(const Prob &) = delete;
    operator QLVOprob() const { return p; }
    ProbIoSolutionData &data() { return *probio_solution_data(p); }
};

inline std::vector<uint8_t> readFile(const std::string &path) {
    std::vector<uint8_t> out;
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    uint8_t buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
    return out;
}

inline bool writeFile(const std::string &path, const void *data, size_t n) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = n == 0 || std::fwrite(data, 1, n, f) == n;
    return std::fclose(f) == 0 && ok;
}

inline bool fileExists(const std::string &path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Runs argv[0] found on PATH with stdin from `in` (or /dev/null) and stdout into
// `out`; returns the exit code, or -1 when it cannot be run.
inline int runProgram(const std::vector<std::string> &args, const std::string &in, const std::string &out) {
    pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        int fi = ::open(in.empty() ? "/dev/null" : in.c_str(), O_RDONLY);
        int fo = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (fi < 0 || fo < 0) ::_exit(127);
        ::dup2(fi, 0);
        ::dup2(fo, 1);
        std::vector<char *> argv;
        for (const auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) < 0) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline bool haveGzip() {
    static int have = -1;
    if (have < 0) have = runProgram({"gzip", "--version"}, "", "/dev/null") == 0;
    return have == 1;
}

inline std::string scratch(const std::string &name) {
    return (std::string("io_test_") + std::to_string(::getpid()) + "_" + name);
}

// 32-bit xorshift generator for deterministic test data.
struct Rng {
    uint32_t s;
    explicit Rng(uint32_t seed) : s(seed ? seed : 1) {}
    uint32_t next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
};

}  // namespace iotest

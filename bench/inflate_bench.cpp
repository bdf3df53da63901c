// inflate_bench: inflate throughput of the library's gzip reader against the
// system gzip on one file (by default the largest bundled model).
// Usage: inflate_bench [file.gz] [repeats]
// Prints one line per decoder (bytes out, best seconds, MB/s) and the ratio.
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "io/compressiontools.h"

namespace {
constexpr size_t kReadSize = 1 << 16;  // bytes per GzipIO_Read, as a line reader would ask
constexpr int kDefaultRepeats = 5;     // best of this many runs

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

long long inflateOnce(const char *path) {
    GzipIO *r = GzipIO_OpenRead(path);
    if (!r) return -1;
    std::vector<unsigned char> buf(kReadSize);
    long long total = 0;
    while (!GzipIO_Eof(r)) {
        uint64_t got = 0;
        if (GzipIO_Read(r, buf.data(), buf.size(), &got)) {
            GzipIO_Close(r);
            return -1;
        }
        total += (long long)got;
        if (got < buf.size() && !GzipIO_Eof(r)) break;
    }
    GzipIO_Close(r);
    return total;
}

// gzip -dc path > /dev/null, run without a command interpreter.
int systemGzipOnce(const char *path) {
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open("/dev/null", O_WRONLY);
        dup2(fd, 1);
        execlp("gzip", "gzip", "-dc", path, (char *)nullptr);
        _exit(127);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}
}  // namespace

int main(int argc, char **argv) {
    std::string path = argc > 1 ? argv[1] : QLVO_SHARED_DATA "/miplib3/nw04.mps.gz";
    int repeats = argc > 2 ? std::atoi(argv[2]) : kDefaultRepeats;
    double bestOwn = 1e30, bestSys = 1e30;
    long long bytes = 0;
    for (int i = 0; i < repeats; ++i) {
        double t0 = now();
        bytes = inflateOnce(path.c_str());
        double t1 = now();
        if (bytes < 0) {
            std::fprintf(stderr, "inflate failed on %s\n", path.c_str());
            return 1;
        }
        if (systemGzipOnce(path.c_str()) != 0) {
            std::fprintf(stderr, "gzip -dc failed on %s\n", path.c_str());
            return 1;
        }
        double t2 = now();
        if (t1 - t0 < bestOwn) bestOwn = t1 - t0;
        if (t2 - t1 < bestSys) bestSys = t2 - t1;
    }
    std::printf("%-10s %12lld bytes %9.4f s %8.1f MB/s\n", "GzipIO", bytes, bestOwn, bytes / bestOwn / 1e6);
    std::printf("%-10s %12lld bytes %9.4f s %8.1f MB/s\n", "gzip -dc", bytes, bestSys, bytes / bestSys / 1e6);
    std::printf("ratio gzip-dc-time / GzipIO-time = %.2f\n", bestSys / bestOwn);
    return 0;
}

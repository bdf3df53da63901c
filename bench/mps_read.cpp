// mps_read: speed of reading MPS files into a problem through QLVOreadprob
// (reader, problem-building client and the set-up after the load).
// Usage: mps_read [file.mps[.gz] ...] [-r repeats]
// With no files: the five largest models of tests/data/models (netlib,
// miplib3, infeas). Prints one line per file (uncompressed MB, best seconds of
// the whole read, MB/s of uncompressed text, rows, columns, elements,
// entities) and a total line. mps_read_vs_clp.sh runs it beside clp's import.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/problem.h"
#include "formats/readprob.h"
#include "io/compressiontools.h"
#include "qlvo.h"

namespace {

constexpr int kDefaultRepeats = 5;        // best of this many reads
constexpr int kDefaultModels = 5;         // largest models read when no file is given
constexpr uint64_t kChunk = 1 << 16;      // bytes per read when measuring the text size
constexpr double kMB = 1024.0 * 1024.0;

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Bytes of text in the file (decompressed for .gz); -1 when it cannot be read.
long long TextBytes(const std::string &path) {
    const bool gz = path.size() > 3 && path.compare(path.size() - 3, 3, ".gz") == 0;
    std::vector<char> buf(kChunk);
    long long total = 0;
    if (gz) {
        GzipIO *g = GzipIO_OpenRead(path.c_str());
        if (!g) return -1;
        uint64_t got = 0;
        while (GzipIO_Read(g, buf.data(), kChunk, &got) == 0 && got > 0) total += static_cast<long long>(got);
        GzipIO_Close(g);
        return total;
    }
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

std::vector<std::string> LargestModels(int count) {
    std::vector<std::pair<long long, std::string>> all;
    for (const char *set : {"netlib", "miplib3", "infeas"}) {
        const std::string dir = std::string(QLVO_SHARED_DATA) + "/" + set;
        if (DIR *d = opendir(dir.c_str())) {
            while (dirent *e = readdir(d)) {
                const std::string n = e->d_name;
                if (n.size() < 8 || n.compare(n.size() - 7, 7, ".mps.gz") != 0) continue;
                struct stat st;
                if (stat((dir + "/" + n).c_str(), &st) == 0) all.push_back({st.st_size, dir + "/" + n});
            }
            closedir(d);
        }
    }
    std::sort(all.rbegin(), all.rend());
    std::vector<std::string> out;
    for (int i = 0; i < count && i < static_cast<int>(all.size()); ++i) out.push_back(all[i].second);
    return out;
}

std::string Stem(const std::string &path) {
    std::string n = path.substr(path.find_last_of('/') + 1);
    for (const char *ext : {".gz", ".mps"})
        if (n.size() > std::strlen(ext) && n.compare(n.size() - std::strlen(ext), std::strlen(ext), ext) == 0)
            n.resize(n.size() - std::strlen(ext));
    return n;
}

}  // namespace

int main(int argc, char **argv) {
    int repeats = kDefaultRepeats;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-r") == 0 && i + 1 < argc) repeats = std::atoi(argv[++i]);
        else files.push_back(argv[i]);
    }
    if (files.empty()) files = LargestModels(kDefaultModels);
    if (QLVOinit(nullptr) != 0) return 1;
    QLVOprob p = nullptr;
    if (QLVOcreateprob(&p) != 0) return 1;
    p->ms.msg.quietLevel = 1;
    std::printf("%-12s %9s %9s %9s %8s %8s %10s %8s\n", "model", "MB", "seconds", "MB/s", "rows", "cols", "elems",
                "entities");
    double totalMB = 0, totalSeconds = 0;
    for (const std::string &path : files) {
        const long long bytes = TextBytes(path);
        if (bytes < 0) {
            std::printf("%s: cannot read\n", path.c_str());
            continue;
        }
        double best = DBL_MAX;
        int rc = 0;
        for (int r = 0; r < repeats; ++r) {
            const double t0 = Now();
            rc = QLVOreadprob_internal(p, path.c_str(), "");
            best = std::min(best, Now() - t0);
        }
        const double mb = static_cast<double>(bytes) / kMB;
        const auto &ic = p->ca.icom;
        if (rc != 0) {
            std::printf("%-12s %9.2f   failed (%d)\n", Stem(path).c_str(), mb, rc);
            continue;
        }
        std::printf("%-12s %9.2f %9.4f %9.1f %8d %8d %10lld %8d\n", Stem(path).c_str(), mb, best, mb / best, ic.nrow,
                    ic.ncol, static_cast<long long>(ic.nelem), ic.nglent);
        totalMB += mb;
        totalSeconds += best;
    }
    if (totalSeconds > 0) std::printf("%-12s %9.2f %9.4f %9.1f\n", "total", totalMB, totalSeconds, totalMB / totalSeconds);
    QLVOdestroyprob(p);
    QLVOfree();
    return 0;
}

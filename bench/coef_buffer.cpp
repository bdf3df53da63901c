// Coefficient buffer: loads the largest model of the bundled MIPLIB 3 set and
// puts coefficient changes through the pending buffer (QLVOchgmcoef one pair
// per call, then QLVOflushmcoeffbuffer), for 25,000, 50,000 and 100,000
// changes; prints the time per element of the buffering, of the flush and of
// both, so that linear growth shows as a flat time per element.
// Usage: bench_coef_buffer [model.mps.gz]
#include <dirent.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>

#include "core/problem.h"
#include "formats/readprob.h"
#include "prob/coefbuffer.h"
#include "prob/probchg.h"
#include "qlvo.h"

namespace {
constexpr int kSizes[] = {25000, 50000, 100000};  // changes per run
constexpr unsigned kSeed = 12345;
constexpr double kSecondsToNs = 1e9;

std::string largest_model(const std::string &dir) {
    std::string best;
    off_t size = -1;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d)) {
            const std::string name = e->d_name;
            if (name.size() < 7 || name.compare(name.size() - 7, 7, ".mps.gz") != 0) continue;
            struct stat st {};
            if (stat((dir + "/" + name).c_str(), &st) == 0 && st.st_size > size) {
                size = st.st_size;
                best = dir + "/" + name;
            }
        }
        closedir(d);
    }
    return best;
}

double seconds_since(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}
}  // namespace

int main(int argc, char **argv) {
    const std::string file = argc > 1 ? argv[1] : largest_model(std::string(QLVO_SHARED_DATA) + "/miplib3");
    if (file.empty()) {
        std::printf("no model found\n");
        return 1;
    }
    if (QLVOinit(nullptr) != 0) return 1;
    std::printf("model %s\n", file.c_str());
    std::printf("%10s %12s %12s %12s %12s\n", "changes", "buffer ns/el", "flush ns/el", "total ns/el", "elements");
    for (int n : kSizes) {
        QLVOprob p = nullptr;
        if (QLVOcreateprob(&p) != 0) return 1;
        p->ms.msg.quietLevel = 1;
        if (QLVOreadprob_internal(p, file.c_str(), "") != 0) {
            std::printf("cannot read %s\n", file.c_str());
            return 1;
        }
        const int rows = p->ca.icom.nrow, cols = p->ca.icom.ncol;
        std::mt19937 rng(kSeed);
        std::uniform_int_distribution<int> r(0, rows - 1), c(0, cols - 1);
        std::uniform_real_distribution<double> v(-10.0, 10.0);
        const auto t0 = std::chrono::steady_clock::now();
        for (int k = 0; k < n; ++k) {
            const int i = r(rng), j = c(rng);
            const double d = v(rng);
            QLVOchgmcoef_internal(p, 1, &i, &j, &d);
        }
        const double tBuffer = seconds_since(t0);
        const auto t1 = std::chrono::steady_clock::now();
        const int rc = QLVOflushmcoeffbuffer_internal(p);
        const double tFlush = seconds_since(t1);
        std::printf("%10d %12.1f %12.1f %12.1f %12lld%s\n", n, tBuffer * kSecondsToNs / n, tFlush * kSecondsToNs / n,
                    (tBuffer + tFlush) * kSecondsToNs / n, static_cast<long long>(p->ca.icom.nelem),
                    rc ? "  flush failed" : "");
        QLVOdestroyprob(p);
    }
    QLVOfree();
    return 0;
}

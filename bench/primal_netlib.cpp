// primal_netlib: the primal simplex on whole model sets.
//
//   primal_netlib [set-dir [PRICINGALG [model ...]]]
// Reads each gzip MPS model of the set (netlib by default), runs the primal
// simplex from the slack basis and prints one line per model: status letter,
// objective, relative error against REFERENCE.tsv (or the expected
// "infeasible"), iterations, refactorisations and seconds; then a summary line
// (models, correct, total seconds, shifted geometric mean of the times with a
// 10 ms shift). QLVO_BENCH_BIGM=1 runs phase 1 with the big-M composite
// objective (the other QLVO_BENCH_* variables set REFACTOR, OPTIMALITYTOL,
// FEASTOL and LPITERLIMIT).
#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/problem.h"
#include "qlvo.h"
#include "simplex/primal.h"

#ifndef QLVO_BENCH_NETLIB_DIR
#define QLVO_BENCH_NETLIB_DIR "tests/data/models/netlib"
#endif

namespace {

// Shift of the geometric mean (seconds).
constexpr double kGeoShift = 0.01;
// Relative error accepted as correct.
constexpr double kRelTol = 1e-7;

std::map<std::string, std::string> references(const std::string &dir) {
    std::map<std::string, std::string> m;
    std::ifstream in(dir + "/REFERENCE.tsv");
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string name, v;
        if (ls >> name >> v) m[name] = v;
    }
    return m;
}

}  // namespace

int main(int argc, char **argv) {
    const std::string dir = argc > 1 ? argv[1] : QLVO_BENCH_NETLIB_DIR;
    const int alg = argc > 2 ? std::atoi(argv[2]) : 0;
    std::vector<std::string> names;
    for (int k = 3; k < argc; ++k) names.push_back(argv[k]);
    if (names.empty()) {
        if (DIR *d = opendir(dir.c_str())) {
            while (dirent *e = readdir(d)) {
                std::string n = e->d_name;
                const std::string ext = ".mps.gz";
                if (n.size() > ext.size() && n.compare(n.size() - ext.size(), ext.size(), ext) == 0)
                    names.push_back(n.substr(0, n.size() - ext.size()));
            }
            closedir(d);
        }
        std::sort(names.begin(), names.end());
    }
    const auto ref = references(dir);
    if (QLVOinit(nullptr)) return 1;
    int models = 0, correct = 0;
    double total = 0.0, logsum = 0.0;
    for (const std::string &name : names) {
        QLVOprob p = nullptr;
        if (QLVOcreateprob(&p)) return 1;
        p->ms.msg.quietLevel = 1;
        if (QLVOreadprob(p, (dir + "/" + name).c_str(), "")) {
            std::printf("%-12s read failed\n", name.c_str());
            QLVOdestroyprob(p);
            continue;
        }
        PrimalLp lp;
        primal_lp_load(p, &lp);
        lp.c.pricingalg = alg;
        if (const char *r = std::getenv("QLVO_BENCH_REFACTOR")) lp.c.refactor = std::atoi(r);
        if (const char *r = std::getenv("QLVO_BENCH_OPTTOL")) lp.c.optimalitytol = std::atof(r);
        if (const char *r = std::getenv("QLVO_BENCH_FEASTOL")) lp.c.feastol = std::atof(r);
        if (const char *r = std::getenv("QLVO_BENCH_ITERLIMIT")) lp.c.lpiterlimit = std::atoll(r);
        if (const char *r = std::getenv("QLVO_BENCH_BIGM")) lp.iubigm = std::atoi(r);
        int32_t mode = kPrimalModeFresh;
        const auto t0 = std::chrono::steady_clock::now();
        primal_run(&lp, &mode);
        const double sec = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        double rel = -1.0;
        bool ok = false;
        auto it = ref.find(name);
        if (it != ref.end()) {
            if (it->second == "infeasible")
                ok = lp.qmstat == 'N';
            else {
                const double r = std::atof(it->second.c_str());
                rel = std::fabs(lp.lpobjval - r) / std::max(1.0, std::fabs(r));
                ok = lp.qmstat == 'O' && rel <= kRelTol;
            }
        }
        ++models;
        correct += ok;
        total += sec;
        logsum += std::log(sec + kGeoShift);
        std::printf("%-12s %c %20.10g %10.2e %8d %5lld %9.3f %s\n", name.c_str(), lp.qmstat, lp.lpobjval, rel,
                    lp.itcnt, static_cast<long long>(lp.refactor_count), sec, ok ? "ok" : "WRONG");
        std::fflush(stdout);
        primal_lp_free(&lp);
        QLVOdestroyprob(p);
    }
    const double geo = models ? std::exp(logsum / models) - kGeoShift : 0.0;
    std::printf("summary: models %d correct %d total %.3f s shifted-geomean %.4f s (PRICINGALG %d)\n", models, correct,
                total, geo, alg);
    QLVOfree();
    return correct == models ? 0 : 2;
}

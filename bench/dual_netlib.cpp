// dual_netlib: runs the dual simplex over a model set and prints one line
// per model (status, objective, relative error against REFERENCE.tsv,
// iterations, seconds) and a summary line. With -l the models go through the
// public interface as a caller solves them (QLVOlpoptimize with "d", no
// presolve: the library's scaling, crash basis and clean-ups), else straight
// into the dual simplex from a slack basis on a test scaling.
// Usage: dual_netlib [-l] <model dir> [model names...]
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

#include "qlvo.h"
#include "simplex/spx_testsolve.h"

namespace {
// The LP status as the simplex's letter.
char letter_of(int status) {
    switch (status) {
        case 1: return 'O';
        case 2: return 'N';
        case 5: return 'U';
        case 4: return 'Z';
        default: return 'S';
    }
}

// One model through the public interface: read (not timed), then the dual
// without presolve.
void solve_through_interface(const std::string &file, SpxTestResult *r) {
    *r = SpxTestResult{};
    r->status = 'S';
    QLVOprob p = nullptr;
    if (QLVOcreateprob(&p) != 0) return;
    if (QLVOreadprob(p, file.c_str(), "") == 0) {
        QLVOsetintcontrol(p, QLVO_PRESOLVE, 0);
        const auto t0 = std::chrono::steady_clock::now();
        r->rc = QLVOlpoptimize(p, "d");
        r->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        int status = 0, iters = 0;
        QLVOgetintattrib(p, QLVO_LPSTATUS, &status);
        QLVOgetintattrib(p, QLVO_SIMPLEXITER, &iters);
        QLVOgetdblattrib(p, QLVO_LPOBJVAL, &r->objective);
        r->status = letter_of(status);
        r->iterations = iters;
    }
    QLVOdestroyprob(p);
}
}  // namespace

int main(int argc, char **argv) {
    bool lpoptimize = argc > 1 && std::string(argv[1]) == "-l";
    if (lpoptimize) {
        --argc;
        ++argv;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s [-l] <model dir> [models...]\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    std::map<std::string, double> ref;
    std::map<std::string, bool> infeasible;
    std::ifstream rf(dir + "/REFERENCE.tsv");
    std::string line;
    // The value column: the second, or the one headed lp_objective (the
    // miplib3 set lists the LP relaxation's objective there).
    size_t column = 1;
    while (std::getline(rf, line)) {
        std::istringstream is(line);
        std::vector<std::string> fields;
        for (std::string f; is >> f;) fields.push_back(f);
        if (fields.size() <= column) continue;
        if (fields[0] == "model") {
            for (size_t k = 1; k < fields.size(); ++k)
                if (fields[k] == "lp_objective") column = k;
            continue;
        }
        const std::string &name = fields[0], &val = fields[column];
        if (val == "infeasible") infeasible[name] = true;
        else ref[name] = std::atof(val.c_str());
    }
    std::vector<std::string> models;
    for (int i = 2; i < argc; ++i) models.push_back(argv[i]);
    if (models.empty()) {
        DIR *d = opendir(dir.c_str());
        while (d) {
            dirent *e = readdir(d);
            if (!e) break;
            std::string f = e->d_name;
            const std::string ext = ".mps.gz";
            if (f.size() > ext.size() && f.compare(f.size() - ext.size(), ext.size(), ext) == 0)
                models.push_back(f.substr(0, f.size() - ext.size()));
        }
        if (d) closedir(d);
        std::sort(models.begin(), models.end());
    }
    if (QLVOinit(nullptr) != 0) return 1;
    int ok = 0, n = 0;
    double total = 0.0;
    for (const std::string &m : models) {
        SpxTestResult r;
        const std::string file = dir + "/" + m + ".mps.gz";
        if (lpoptimize) solve_through_interface(file, &r);
        else spx_testsolve_file(file.c_str(), 1, &r);
        double err = -1.0;
        auto it = ref.find(m);
        if (it != ref.end()) err = std::fabs(r.objective - it->second) / std::fmax(1.0, std::fabs(it->second));
        const bool good = it != ref.end() ? (r.status == 'O' && err <= 1e-7) : r.status == 'N';
        ok += good;
        ++n;
        total += r.seconds;
        std::printf("%-12s %c %22.12g %10.3g %8lld %9.4f %s\n", m.c_str(), r.status, r.objective, err,
                    static_cast<long long>(r.iterations), r.seconds, good ? "ok" : "FAIL");
        std::fflush(stdout);
    }
    std::printf("summary: %d/%d ok, total %.3f s\n", ok, n, total);
    QLVOfree();
    return ok == n ? 0 : 1;
}

// dual_netlib: runs the dual simplex over a model set and prints one line
// per model (status, objective, relative error against REFERENCE.tsv,
// iterations, seconds) and a summary line.
// Usage: dual_netlib <model dir> [model names...]
#include <dirent.h>

#include <algorithm>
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

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <model dir> [models...]\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    std::map<std::string, double> ref;
    std::map<std::string, bool> infeasible;
    std::ifstream rf(dir + "/REFERENCE.tsv");
    std::string line;
    while (std::getline(rf, line)) {
        std::istringstream is(line);
        std::string name, val;
        if (!(is >> name >> val) || name == "model") continue;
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
        spx_testsolve_file((dir + "/" + m + ".mps.gz").c_str(), 1, &r);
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

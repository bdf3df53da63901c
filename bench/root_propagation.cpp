// root_propagation: bound tightening at the root of every MIPLIB 3 model:
// a state on the problem's bounds in MIP mode, all activities, then one
// propagation from all rows; and the same after building row covers from
// the set-packing rows (gubonly). Usage: root_propagation [dir] [-r repeats]
// Prints per model: rows, columns, seconds to set up (state and activities),
// seconds of the propagation (best of the repeats), bound changes, passes,
// row visits, whether infeasibility was proven, then covers built and the
// bound changes and seconds with them; a total line at the end.
#include <dirent.h>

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
#include "mip/boundtighten.h"
#include "qlvo.h"

namespace {
constexpr int kDefaultRepeats = 5;  // best of this many propagations

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

struct Run {
    double setup = DBL_MAX, prop = DBL_MAX;
    int64_t changes = 0, visits = 0;
    int passes = 0, infeasible = 0, covers = 0;
};

Run Measure(QLVOprob p, int repeats, bool covers) {
    Run r;
    for (int k = 0; k < repeats; ++k) {
        BoundTightenState s;
        s.ifmip = 1;
        const double t0 = Now();
        if (boundtighten_init(p, &s) != 0) return r;
        boundtighten_flag_binary_uniform_rows(&s);
        boundtighten_refresh_activities(&s, 1);
        if (covers) {
            (void)boundtighten_strengthen_rows(&s, 1);
            boundtighten_refresh_activities(&s, 0);
            r.covers = s.ncovers;
        }
        const double t1 = Now();
        (void)boundtighten_propagate(&s, nullptr, nullptr, nullptr, nullptr);
        const double t2 = Now();
        r.setup = std::min(r.setup, t1 - t0);
        r.prop = std::min(r.prop, t2 - t1);
        r.changes = s.nchanges;
        r.visits = s.nrowvisits;
        r.passes = s.npasses;
        r.infeasible = s.iffeasible ? 0 : 1;
        boundtighten_release(&s);
    }
    return r;
}
}  // namespace

int main(int argc, char **argv) {
    std::string dir = std::string(QLVO_SHARED_DATA) + "/miplib3";
    int repeats = kDefaultRepeats;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-r") == 0 && i + 1 < argc)
            repeats = std::max(1, std::atoi(argv[++i]));
        else
            dir = argv[i];
    }
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d)) {
            const std::string n = e->d_name;
            if (n.size() > 7 && n.compare(n.size() - 7, 7, ".mps.gz") == 0) names.push_back(n.substr(0, n.size() - 7));
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    if (QLVOinit(nullptr) != 0) return 1;
    std::printf("%-12s %7s %7s %9s %9s %8s %6s %9s %4s | %7s %8s %9s\n", "model", "rows", "cols", "setup_s",
                "prop_s", "changes", "passes", "visits", "inf", "covers", "changes", "prop_s");
    double tsetup = 0, tprop = 0, tcprop = 0;
    int64_t tchanges = 0, tcchanges = 0;
    int models = 0;
    for (const std::string &n : names) {
        QLVOprob p = nullptr;
        if (QLVOcreateprob(&p) != 0) continue;
        if (QLVOreadprob_internal(p, (dir + "/" + n + ".mps.gz").c_str(), "") != 0) {
            QLVOdestroyprob(p);
            continue;
        }
        const Run a = Measure(p, repeats, false);
        const Run b = Measure(p, repeats, true);
        std::printf("%-12s %7d %7d %9.5f %9.5f %8lld %6d %9lld %4d | %7d %8lld %9.5f\n", n.c_str(), p->ca.icom.nrow,
                    p->ca.icom.ncol, a.setup, a.prop, static_cast<long long>(a.changes), a.passes,
                    static_cast<long long>(a.visits), a.infeasible, b.covers, static_cast<long long>(b.changes),
                    b.prop);
        tsetup += a.setup;
        tprop += a.prop;
        tcprop += b.prop;
        tchanges += a.changes;
        tcchanges += b.changes;
        ++models;
        QLVOdestroyprob(p);
    }
    std::printf("total: %d models, setup %.4f s, propagation %.4f s, %lld bound changes; with covers %.4f s, %lld "
                "bound changes\n",
                models, tsetup, tprop, static_cast<long long>(tchanges), tcprop, static_cast<long long>(tcchanges));
    QLVOfree();
    return 0;
}

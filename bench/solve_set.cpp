// solve_set: runs a set of bundled models through the public interface
// (QLVOreadprob, then QLVOlpoptimize; MIPs as their LP relaxation) and, with
// --clp, the same files through Debian's clp program side by side. One line per
// model: our status, objective, relative error against the reference, simplex
// iterations and seconds; clp's status, objective, iterations and seconds and
// the time ratio. Then a summary line: models solved, failed, and the shifted
// geometric mean of the time ratio.
//
// Usage: bench_solve_set [--set netlib|miplib3|infeas|all] [--clp] [--clp-presolve-off]
//                        [--presolve N] [--max-elems N] [--iter-limit N] [model ...]
// --presolve sets our PRESOLVE control; --clp-presolve-off runs clp with
// "-presolve off". The summary also gives the total time ratio and the ratio
// against the solve time clp reports itself (without its start and read).
// Models are names inside the set's folder (without .mps.gz).
#include <dirent.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench_models.h"
#include "qlvo.h"

namespace {

constexpr double kShift = 0.01;            // seconds added to every time in the geometric mean
constexpr double kRelTolerance = 1e-7;     // relative objective error that counts as solved
constexpr int64_t kDefaultMaxElems = 60000; // larger models are skipped unless asked for
constexpr int kDefaultIterLimit = 200000;   // LPITERLIMIT of our solves
constexpr int kClpSeconds = 120;            // clp's own time limit


struct Reference {
    bool infeasible = false;
    bool known = false;
    double objective = 0.0;
};

std::map<std::string, Reference> read_references(const std::string &dir) {
    std::map<std::string, Reference> refs;
    FILE *f = std::fopen((dir + "/REFERENCE.tsv").c_str(), "r");
    if (!f) return refs;
    char name[256], value[256];
    if (std::fscanf(f, "%255s %255s", name, value) != 2) {  // header line
        std::fclose(f);
        return refs;
    }
    while (std::fscanf(f, "%255s %255s", name, value) == 2) {
        Reference r;
        r.known = true;
        if (std::strcmp(value, "infeasible") == 0)
            r.infeasible = true;
        else
            r.objective = std::strtod(value, nullptr);
        refs[name] = r;
    }
    std::fclose(f);
    return refs;
}

struct ClpResult {
    std::string status = "-";
    double objective = NAN;
    int iterations = 0;
    double seconds = NAN;
    double own = NAN;  // the solve time clp reports
};

ClpResult run_clp(const std::string &file, bool presolveOff) {
    ClpResult r;
    const std::string cmd = "timeout " + std::to_string(kClpSeconds) + " clp '" + file + "'" +
                            (presolveOff ? " -presolve off" : "") + " -dualsimplex 2>&1";
    const double t0 = bench_now();
    FILE *pipe = popen(cmd.c_str(), "r");
    if (!pipe) return r;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        double obj;
        int its;
        double t;
        if (std::sscanf(line, "Optimal objective %lf - %d iterations time %lf", &obj, &its, &t) == 3) {
            r.status = "optimal";
            r.objective = obj;
            r.iterations = its;
            r.own = t;
        } else if (std::sscanf(line, "PrimalInfeasible objective %lf - %d iterations", &obj, &its) == 2) {
            r.status = "infeasible";
            r.iterations = its;
        } else if (std::sscanf(line, "DualInfeasible objective %lf - %d iterations", &obj, &its) == 2) {
            r.status = "unbounded";
            r.iterations = its;
        }
    }
    const int rc = pclose(pipe);
    r.seconds = bench_now() - t0;
    if (WIFEXITED(rc) && WEXITSTATUS(rc) == 124) r.status = "timeout";
    return r;
}

const char *status_text(int s) {
    switch (s) {
        case 1: return "optimal";
        case 2: return "infeasible";
        case 4: return "unfinished";
        case 5: return "unbounded";
        case 7: return "unsolved";
        default: return "other";
    }
}

}  // namespace

int main(int argc, char **argv) {
    std::string set = "netlib";
    bool clp = false, clpPresolveOff = false;
    int presolve = -2;  // -2: the library's default
    int64_t maxElems = kDefaultMaxElems;
    int iterLimit = kDefaultIterLimit;
    std::vector<std::string> chosen;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--set" && i + 1 < argc)
            set = argv[++i];
        else if (a == "--clp")
            clp = true;
        else if (a == "--clp-presolve-off")
            clp = clpPresolveOff = true;
        else if (a == "--presolve" && i + 1 < argc)
            presolve = std::atoi(argv[++i]);
        else if (a == "--max-elems" && i + 1 < argc)
            maxElems = std::atoll(argv[++i]);
        else if (a == "--iter-limit" && i + 1 < argc)
            iterLimit = std::atoi(argv[++i]);
        else
            chosen.push_back(a);
    }
    std::vector<std::string> sets;
    if (set == "all")
        sets = {"netlib", "miplib3", "infeas"};
    else
        sets = {set};
    if (QLVOinit(nullptr) != 0) {
        std::puts("QLVOinit failed");
        return 1;
    }
    int solved = 0, failed = 0, skipped = 0, compared = 0;
    double logRatio = 0.0, logOurs = 0.0, logClp = 0.0, logOwn = 0.0, totalOurs = 0.0, totalClp = 0.0;
    int ownCompared = 0;
    std::printf("%-10s %-9s %-12s %22s %10s %8s %9s | %-10s %22s %8s %9s %8s\n", "set", "model", "status",
                "objective", "rel.err", "iters", "seconds", "clp", "objective", "iters", "seconds", "ratio");
    for (const std::string &s : sets) {
        const std::string dir = std::string(QLVO_SHARED_DATA) + "/" + s;
        const auto refs = read_references(dir);
        const std::vector<std::string> models = chosen.empty() ? bench_models_of(dir) : chosen;
        for (const std::string &m : models) {
            const std::string file = dir + "/" + m + ".mps.gz";
            QLVOprob p = nullptr;
            if (QLVOcreateprob(&p) != 0) continue;
            if (QLVOreadprob(p, file.c_str(), "") != 0) {
                QLVOdestroyprob(p);
                continue;
            }
            int elems = 0;
            QLVOgetintattrib(p, QLVO_ELEMS, &elems);
            if (elems > maxElems) {
                ++skipped;
                QLVOdestroyprob(p);
                continue;
            }
            QLVOsetintcontrol(p, QLVO_LPITERLIMIT, iterLimit);
            if (presolve != -2) QLVOsetintcontrol(p, QLVO_PRESOLVE, presolve);
            const double t0 = bench_now();
            const int rc = QLVOlpoptimize(p, "");
            const double secs = bench_now() - t0;
            int status = 0, iters = 0;
            double obj = NAN;
            QLVOgetintattrib(p, QLVO_LPSTATUS, &status);
            QLVOgetintattrib(p, QLVO_SIMPLEXITER, &iters);
            QLVOgetdblattrib(p, QLVO_LPOBJVAL, &obj);
            QLVOdestroyprob(p);
            auto it = refs.find(m);
            double err = NAN;
            bool ok = rc == 0 && (status == 1 || status == 2);
            if (it != refs.end() && it->second.known) {
                if (it->second.infeasible) {
                    ok = rc == 0 && status == 2;
                } else if (s == "netlib") {
                    err = std::fabs(obj - it->second.objective) / std::max(1.0, std::fabs(it->second.objective));
                    ok = rc == 0 && status == 1 && err <= kRelTolerance;
                }
            }
            (ok ? solved : failed)++;
            ClpResult c;
            double ratio = NAN;
            if (clp) {
                c = run_clp(file, clpPresolveOff);
                ratio = (secs + kShift) / (c.seconds + kShift);
                if (ok && c.status != "timeout" && c.status != "-") {
                    logRatio += std::log(ratio);
                    logOurs += std::log(secs + kShift);
                    logClp += std::log(c.seconds + kShift);
                    totalOurs += secs;
                    totalClp += c.seconds;
                    ++compared;
                    if (!std::isnan(c.own)) {
                        logOwn += std::log((secs + kShift) / (c.own + kShift));
                        ++ownCompared;
                    }
                }
            }
            std::printf("%-10s %-9s %-12s %22.12g %10.2e %8d %9.3f | %-10s %22.12g %8d %9.3f %8.2f\n", s.c_str(),
                        m.c_str(), ok ? status_text(status) : (std::string("FAIL:") + status_text(status)).c_str(),
                        obj, err, iters, secs, c.status.c_str(), c.objective, c.iterations, c.seconds, ratio);
            std::fflush(stdout);
        }
    }
    std::printf("summary: solved %d, failed %d, skipped %d (more than %lld elements)", solved, failed, skipped,
                static_cast<long long>(maxElems));
    if (compared > 0)
        std::printf(", shifted geometric mean seconds %.3f vs clp %.3f, ratio %.2f over %d models",
                    std::exp(logOurs / compared) - kShift, std::exp(logClp / compared) - kShift,
                    std::exp(logRatio / compared), compared);
    if (compared > 0) std::printf(", total %.3f s vs clp %.3f s, ratio %.2f", totalOurs, totalClp, totalOurs / totalClp);
    if (ownCompared > 0)
        std::printf(", against clp's own solve time: ratio %.2f over %d models", std::exp(logOwn / ownCompared),
                    ownCompared);
    std::printf("\n");
    QLVOfree();
    return failed == 0 ? 0 : 1;
}

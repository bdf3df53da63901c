// mip_set: the MIPLIB 3 set (or named models) solved as MIPs through the public
// interface (QLVOreadprob, QLVOmipoptimize) with a time limit per model, and,
// with --cbc, the same files through Debian's cbc program side by side.
// Every incumbent we report is written to a file and checked against its model
// by an independent checker (check_mipsol.py: bounds, rows, integrality and the
// reported objective), so "solved" never rests on our own word.
//
// One line per model: MIPSTATUS, objective, best bound, relative error against
// the reference integer objective, nodes, seconds (read and solve), the
// checker's verdict; cbc's result, objective and seconds; the time ratio. Then
// a summary: models solved to proven optimality with the reference objective
// and a checked incumbent, for both, and the shifted geometric mean of the
// times (shift 1 s, over every model, time-outs counted at the limit).
//
// A model ends as a wrong answer when a claimed optimum misses a proven
// reference, an incumbent fails the checker, or a model with a known solution
// is declared infeasible.
//
// Usage: bench_mip_set [--seconds N] [--cbc] [--checker FILE] [--threads N] [model ...]
// Models are names inside the miplib3 folder (without .mps.gz).
#include <sys/wait.h>
#include <unistd.h>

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

constexpr double kShift = 1.0;              // seconds added to every time in the geometric mean
constexpr double kRelTolerance = 1e-6;      // relative objective error that counts as the reference
constexpr double kAbsTolerance = 5e-4;      // the references carry as few as three decimals
constexpr int kDefaultSeconds = 60;         // time limit per model, ours and cbc's
constexpr int kGraceSeconds = 30;           // kill cbc this long after its own limit

struct Reference {
    bool known = false;
    bool proven = false;  // the catalogue marks the objective as a proven optimum
    double objective = 0.0;
};

// miplib3/REFERENCE.tsv: model rows cols integer_objective lp_objective status
std::map<std::string, Reference> read_mip_references(const std::string &dir) {
    std::map<std::string, Reference> refs;
    FILE *f = std::fopen((dir + "/REFERENCE.tsv").c_str(), "r");
    if (!f) return refs;
    char line[1024];
    bool header = true;
    while (std::fgets(line, sizeof line, f)) {
        if (header) {
            header = false;
            continue;
        }
        char name[256], status[64];
        long rows, cols;
        double obj, lpobj;
        if (std::sscanf(line, "%255s %ld %ld %lf %lf %63s", name, &rows, &cols, &obj, &lpobj, status) != 6) continue;
        Reference r;
        r.known = true;
        r.objective = obj;
        r.proven = std::strcmp(status, "opt") == 0;
        refs[name] = r;
    }
    std::fclose(f);
    return refs;
}

bool matches(double obj, const Reference &r) {
    if (!r.known || std::isnan(obj)) return false;
    const double gap = std::fabs(obj - r.objective);
    return gap <= kAbsTolerance || gap <= kRelTolerance * std::max(1.0, std::fabs(r.objective));
}

struct Outcome {
    std::string status = "-";
    double objective = NAN;
    double bound = NAN;
    long nodes = 0;
    double seconds = NAN;
    bool optimal = false;   // proven optimal by the solver
    std::string check = "-";
};

// Runs the independent checker on a solution file; "ok" or its reason.
std::string run_checker(const std::string &checker, const std::string &model, const std::string &sol, double obj) {
    char objText[64];
    std::snprintf(objText, sizeof objText, "%.17g", obj);
    // The checker needs numpy and scipy: Debian's interpreter has them; QLVO_PYTHON names another.
    const char *python = std::getenv("QLVO_PYTHON");
    const std::string cmd = std::string(python ? python : "/usr/bin/python3") + " '" + checker + "' '" + model + "' '" + sol + "' " + objText + " 2>&1";
    FILE *pipe = popen(cmd.c_str(), "r");
    if (!pipe) return "no-checker";
    char line[1024] = {0};
    std::string first;
    while (std::fgets(line, sizeof line, pipe))
        if (first.empty()) first = line;
    pclose(pipe);
    while (!first.empty() && (first.back() == '\n' || first.back() == '\r')) first.pop_back();
    if (first.rfind("ok", 0) == 0) return "ok";
    return first.empty() ? "checker-failed" : first.substr(0, 40);
}

const char *mip_status_text(int s) {
    switch (s) {
        case QLVO_MIP_NOT_LOADED: return "not-loaded";
        case QLVO_MIP_LP_NOT_OPTIMAL: return "lp-not-opt";
        case QLVO_MIP_LP_OPTIMAL: return "lp-optimal";
        case QLVO_MIP_NO_SOL_FOUND: return "no-solution";
        case QLVO_MIP_SOLUTION: return "solution";
        case QLVO_MIP_INFEAS: return "infeasible";
        case QLVO_MIP_OPTIMAL: return "optimal";
        case QLVO_MIP_UNBOUNDED: return "unbounded";
        default: return "other";
    }
}

Outcome run_ours(const std::string &file, int seconds, int threads, const std::string &checker) {
    Outcome o;
    QLVOprob p = nullptr;
    if (QLVOcreateprob(&p) != 0) return o;
    const double t0 = bench_now();
    QLVOsetintcontrol(p, QLVO_OUTPUTLOG, 0);
    if (QLVOreadprob(p, file.c_str(), "") != 0) {
        o.status = "read-failed";
        QLVOdestroyprob(p);
        return o;
    }
    QLVOsetintcontrol(p, QLVO_MAXTIME, -seconds);
    if (threads > 0) QLVOsetintcontrol(p, QLVO_MIPTHREADS, threads);
    const int rc = QLVOmipoptimize(p, "");
    o.seconds = bench_now() - t0;
    int status = 0, nodes = 0, sols = 0, cols = 0;
    QLVOgetintattrib(p, QLVO_MIPSTATUS, &status);
    QLVOgetintattrib(p, QLVO_NODES, &nodes);
    QLVOgetintattrib(p, QLVO_MIPSOLS, &sols);
    QLVOgetintattrib(p, QLVO_ORIGINALCOLS, &cols);
    QLVOgetdblattrib(p, QLVO_BESTBOUND, &o.bound);
    o.nodes = nodes;
    o.status = rc == 0 ? mip_status_text(status) : "error";
    o.optimal = rc == 0 && status == QLVO_MIP_OPTIMAL;
    if (rc == 0 && (status == QLVO_MIP_OPTIMAL || status == QLVO_MIP_SOLUTION) && sols > 0) {
        QLVOgetdblattrib(p, QLVO_MIPOBJVAL, &o.objective);
        std::vector<double> x(static_cast<size_t>(cols));
        if (QLVOgetmipsol(p, x.data(), nullptr) == 0) {
            char path[] = "/tmp/qlvo_mipsol_XXXXXX";
            const int fd = mkstemp(path);
            if (fd >= 0) {
                FILE *f = fdopen(fd, "w");
                for (double v : x) std::fprintf(f, "%.17g\n", v);
                std::fclose(f);
                o.check = run_checker(checker, file, path, o.objective);
                unlink(path);
            }
        } else {
            o.check = "no-solution";
        }
    }
    QLVOdestroyprob(p);
    return o;
}

Outcome run_cbc(const std::string &file, int seconds) {
    Outcome o;
    const std::string cmd = "timeout " + std::to_string(seconds + kGraceSeconds) + " cbc '" + file + "' -sec " +
                            std::to_string(seconds) + " -solve -quit 2>&1";
    const double t0 = bench_now();
    FILE *pipe = popen(cmd.c_str(), "r");
    if (!pipe) return o;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        double v;
        long n;
        if (std::strncmp(line, "Result - Optimal solution found", 31) == 0) {
            o.status = "optimal";
            o.optimal = true;
        } else if (std::strncmp(line, "Result - Problem proven infeasible", 34) == 0) {
            o.status = "infeasible";
        } else if (std::strncmp(line, "Result - Stopped on time limit", 30) == 0) {
            o.status = "time-limit";
        } else if (std::sscanf(line, "Objective value: %lf", &v) == 1) {
            o.objective = v;
        } else if (std::sscanf(line, "Lower bound: %lf", &v) == 1) {
            o.bound = v;
        } else if (std::sscanf(line, "Enumerated nodes: %ld", &n) == 1) {
            o.nodes = n;
        }
    }
    const int rc = pclose(pipe);
    o.seconds = bench_now() - t0;
    if (WIFEXITED(rc) && WEXITSTATUS(rc) == 124) o.status = "killed";
    return o;
}

}  // namespace

int main(int argc, char **argv) {
    int seconds = kDefaultSeconds, threads = 0;
    bool cbc = false;
    std::string checker = std::string(QLVO_SOURCE_DIR) + "/../shared/tools/check_mipsol.py";
    if (const char *env = std::getenv("QLVO_CHECK_MIPSOL")) checker = env;
    std::vector<std::string> chosen;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--seconds" && i + 1 < argc)
            seconds = std::atoi(argv[++i]);
        else if (a == "--threads" && i + 1 < argc)
            threads = std::atoi(argv[++i]);
        else if (a == "--checker" && i + 1 < argc)
            checker = argv[++i];
        else if (a == "--cbc")
            cbc = true;
        else
            chosen.push_back(a);
    }
    if (access(checker.c_str(), R_OK) != 0) {
        std::fprintf(stderr, "checker %s not found: give --checker or QLVO_CHECK_MIPSOL\n", checker.c_str());
        return 2;
    }
    if (QLVOinit(nullptr) != 0) {
        std::puts("QLVOinit failed");
        return 1;
    }
    const std::string dir = std::string(QLVO_SHARED_DATA) + "/miplib3";
    const auto refs = read_mip_references(dir);
    const std::vector<std::string> models = chosen.empty() ? bench_models_of(dir) : chosen;
    int oursSolved = 0, cbcSolved = 0, wrong = 0, count = 0;
    double logOurs = 0.0, logCbc = 0.0;
    std::printf("%-9s %-11s %16s %16s %9s %8s %8s %-8s | %-10s %16s %8s %6s\n", "model", "status", "objective",
                "bound", "rel.err", "nodes", "seconds", "check", "cbc", "objective", "seconds", "ratio");
    for (const std::string &m : models) {
        const std::string file = dir + "/" + m + ".mps.gz";
        const Reference ref = refs.count(m) ? refs.at(m) : Reference{};
        const Outcome o = run_ours(file, seconds, threads, checker);
        const double err = ref.known && !std::isnan(o.objective)
                               ? std::fabs(o.objective - ref.objective) / std::max(1.0, std::fabs(ref.objective))
                               : NAN;
        const bool solved = o.optimal && o.check == "ok" && (!ref.proven || matches(o.objective, ref));
        if (o.optimal && ref.proven && !matches(o.objective, ref)) ++wrong;
        if (o.check != "-" && o.check != "ok") ++wrong;
        if (o.status == "infeasible" && ref.known) ++wrong;  // every model of the set has a solution
        oursSolved += solved;
        const double tOurs = solved ? o.seconds : std::max<double>(o.seconds, seconds);
        logOurs += std::log(tOurs + kShift);
        Outcome c;
        double ratio = NAN;
        if (cbc) {
            c = run_cbc(file, seconds);
            const bool cSolved = c.optimal && (!ref.proven || matches(c.objective, ref));
            cbcSolved += cSolved;
            const double tCbc = cSolved ? c.seconds : std::max<double>(c.seconds, seconds);
            logCbc += std::log(tCbc + kShift);
            ratio = (tOurs + kShift) / (tCbc + kShift);
        }
        ++count;
        std::printf("%-9s %-11s %16.10g %16.10g %9.2e %8ld %8.2f %-8s | %-10s %16.10g %8.2f %6.2f\n", m.c_str(),
                    o.status.c_str(), o.objective, o.bound, err, o.nodes, o.seconds, o.check.c_str(),
                    c.status.c_str(), c.objective, c.seconds, ratio);
        std::fflush(stdout);
    }
    std::printf("summary: %d models, %d solved to proven optimality with a checked incumbent, %d wrong answers, "
                "shifted geometric mean %.2f s",
                count, oursSolved, wrong, count ? std::exp(logOurs / count) - kShift : 0.0);
    if (cbc && count)
        std::printf("; cbc %d solved, shifted geometric mean %.2f s, ratio %.2f", cbcSolved,
                    std::exp(logCbc / count) - kShift, std::exp((logOurs - logCbc) / count));
    std::printf("\n");
    QLVOfree();
    return wrong == 0 ? 0 : 1;
}

// Long mutation-fuzz run of the MPS read path (the bounded run is the test
// tests/formats/mps_fuzz_test.cpp): mutants of the bundled models until the
// time or count budget is spent, one progress line a minute, each finding
// saved as a file. Usage: mps_fuzz [seconds] [seed] [findings-dir]
// (defaults 60 s, seed 1, /tmp). Exit code 1 when anything was found.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../tests/formats/mps_fuzz.h"

namespace {
constexpr long kChunk = 200;          // mutants between clock checks
constexpr int kProgressSeconds = 60;  // seconds between progress lines
}  // namespace

int main(int argc, char **argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60;
    const unsigned seed = argc > 2 ? static_cast<unsigned>(std::atol(argv[2])) : 1u;
    const std::string keep = argc > 3 ? argv[3] : "/tmp";
    if (QLVOinit(nullptr) != 0) return 2;
    char tmpl[] = "/tmp/qlvo_mpsfuzz_longXXXXXX";
    if (!mkdtemp(tmpl)) return 2;
    const std::string dir = tmpl, data = QLVO_SHARED_DATA;
    std::vector<std::string> models, plain;
    for (const char *m : {"netlib/afiro", "netlib/sc50b", "netlib/sc105", "netlib/kb2", "netlib/adlittle",
                          "netlib/stocfor1", "miplib3/p0033", "miplib3/flugpl", "miplib3/egout", "miplib3/lseu",
                          "infeas/itest6", "infeas/itest2", "infeas/galenet", "infeas/box1"})
        models.push_back(data + "/" + m + ".mps.gz");
    for (const char *s : {"exmip1", "tp3", "tp4", "tp5", "spec_sections", "galenet", "p0033", "pack1", "scOneInt"})
        plain.push_back(data + "/sample/" + s + ".mps");
    QLVOprob p = nullptr;
    if (QLVOcreateprob(&p) != 0) return 2;
    const auto seeds = mpsfuzz::SeedTexts(p, dir, models, plain);
    QLVOdestroyprob(p);
    std::printf("mps_fuzz: %zu seeds, %.0f s, seed %u\n", seeds.size(), seconds, seed);
    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    mpsfuzz::Tally all;
    double nextLine = kProgressSeconds;
    for (unsigned round = 0; elapsed() < seconds; ++round) {
        const mpsfuzz::Tally t =
            mpsfuzz::Run(seeds, dir, seed * 100003u + round, kChunk, [&](const std::string &text, const std::string &what) {
                const std::string name = keep + "/mps_fuzz_finding_" + std::to_string(seed) + "_" +
                                         std::to_string(round) + "_" + std::to_string(all.findings) + ".mps";
                mpsfuzz::WriteFile(name, text);
                std::printf("FINDING: %s (%s)\n", what.c_str(), name.c_str());
                std::fflush(stdout);
            });
        all.mutants += t.mutants;
        all.refused += t.refused;
        all.loaded += t.loaded;
        all.writeRefused += t.writeRefused;
        all.findings += t.findings;
        if (elapsed() >= nextLine) {
            std::printf("%6.0f s: %ld mutants, %ld refused, %ld loaded, %ld not writable, %ld findings\n", elapsed(),
                        all.mutants, all.refused, all.loaded, all.writeRefused, all.findings);
            std::fflush(stdout);
            nextLine += kProgressSeconds;
        }
    }
    std::printf("total: %ld mutants in %.0f s, %ld refused, %ld loaded, %ld not writable, %ld findings\n",
                all.mutants, elapsed(), all.refused, all.loaded, all.writeRefused, all.findings);
    QLVOfree();
    std::system(("rm -rf '" + dir + "'").c_str());
    return all.findings ? 1 : 0;
}

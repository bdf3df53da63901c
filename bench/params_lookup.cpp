// params_lookup: cost of a parameter lookup by name and by public id.
// Looks up every one of the 2,767 names (as stored, and in the other letter
// case, which takes the second index probe) and every public id, many rounds,
// and prints nanoseconds per lookup beside a plain scan of the name table for
// comparison. Not a test: run by hand (build target bench_params).
#include <chrono>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "params/ca_manager.h"

namespace {
constexpr int kRounds = 200;  // passes over all names or ids

template <class F>
double ns_per_call(int calls, F f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(t1 - t0).count() / calls;
}
}  // namespace

int main() {
    if (zq_CaManager_Init() != 0) return 1;
    std::vector<std::string> swapped;
    for (int i = 0; i < kParamNameRowCount; ++i) {
        std::string s = paramNameTable[i].name;
        for (char &c : s) c = std::islower(static_cast<unsigned char>(c)) ? std::toupper(c) : std::tolower(c);
        swapped.push_back(s);
    }
    long found = 0;
    int row;
    double byName = ns_per_call(kRounds * kParamNameRowCount, [&] {
        for (int r = 0; r < kRounds; ++r)
            for (int i = 0; i < kParamNameRowCount; ++i)
                found += zq_CaManager_FindParam(nullptr, paramNameTable[i].name, 0, nullptr, &row, "bench");
    });
    double byUpper = ns_per_call(kRounds * kParamNameRowCount, [&] {
        for (int r = 0; r < kRounds; ++r)
            for (int i = 0; i < kParamNameRowCount; ++i)
                found += zq_CaManager_FindParam(nullptr, swapped[i].c_str(), 0, nullptr, &row, "bench");
    });
    double byId = ns_per_call(kRounds * kParamCount, [&] {
        for (int r = 0; r < kRounds; ++r)
            for (int i = 0; i < kParamCount; ++i)
                found += zq_CaManager_FindParam(nullptr, nullptr, paramIdTable[i].publicId, nullptr, &row, "bench");
    });
    double scan = ns_per_call(kParamNameRowCount, [&] {
        for (int i = 0; i < kParamNameRowCount; ++i)
            for (int k = 0; k < kParamNameRowCount; ++k)
                if (std::strcmp(paramNameTable[k].name, paramNameTable[i].name) == 0) {
                    found += 1;
                    break;
                }
    });
    std::printf("lookup by stored name      %8.1f ns\n", byName);
    std::printf("lookup by name, other case %8.1f ns\n", byUpper);
    std::printf("lookup by public id        %8.1f ns\n", byId);
    std::printf("plain scan of the names    %8.1f ns (for comparison)\n", scan);
    std::printf("found %ld of %ld\n", found,
                static_cast<long>(kRounds) * (2 * kParamNameRowCount + kParamCount) + kParamNameRowCount);
    zq_CaManager_Free();
    return 0;
}

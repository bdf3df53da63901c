// saved_fuzz_inputs: the crafted MPS files kept from earlier fuzzing runs
// (tests/data/mpsread_fuzz/*.mps), as name and content pairs.
#pragma once
#include <dirent.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

inline std::vector<std::pair<std::string, std::string>> SavedFuzzInputs() {
    std::vector<std::pair<std::string, std::string>> out;
    const std::string dir = std::string(QLVO_TEST_DATA_DIR) + "/mpsread_fuzz";
    DIR *d = opendir(dir.c_str());
    if (!d) return out;
    while (dirent *e = readdir(d)) {
        const std::string name = e->d_name;
        if (name.size() < 5 || name.compare(name.size() - 4, 4, ".mps") != 0) continue;
        std::ifstream in(dir + "/" + name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        out.emplace_back(name, ss.str());
    }
    closedir(d);
    return out;
}

// The bundled public model sets, as the model tests walk them: the gzip MPS
// files of a set and the miplib3 catalogue's rows and columns.
#pragma once
#include <dirent.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace modelsets {

inline const std::string kDir = QLVO_SHARED_DATA_DIR;
inline constexpr const char kExt[] = ".mps.gz";
inline constexpr size_t kExtLen = sizeof kExt - 1;

// Paths of the gzip MPS files in dir (unsorted).
inline std::vector<std::string> Files(const std::string &dir) {
    std::vector<std::string> out;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > kExtLen && n.compare(n.size() - kExtLen, kExtLen, kExt) == 0) out.push_back(dir + "/" + n);
        }
        closedir(d);
    }
    return out;
}

// Model name of such a path: the file name without folder and extension.
inline std::string Stem(const std::string &path) {
    const size_t slash = path.find_last_of('/');
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    return file.substr(0, file.size() - kExtLen);
}

// Rows (without the objective) and columns of miplib3/REFERENCE.tsv by model.
inline std::map<std::string, std::pair<int, int>> MiplibCatalogue() {
    std::map<std::string, std::pair<int, int>> m;
    std::ifstream in(kDir + "/miplib3/REFERENCE.tsv");
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string name;
        int rows, cols;
        if (ls >> name >> rows >> cols) m[name] = {rows, cols};
    }
    return m;
}

// Known optimal objectives of a set's REFERENCE.tsv by model (rows whose
// second field is not a number are skipped).
inline std::map<std::string, double> References(const std::string &set) {
    std::map<std::string, double> m;
    std::ifstream in(kDir + "/" + set + "/REFERENCE.tsv");
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string name;
        double v;
        if (ls >> name >> v) m[name] = v;
    }
    return m;
}

// The known optimal objective of one model of a set; NaN when it has none.
inline double Reference(const std::string &set, const std::string &model) {
    const auto refs = References(set);
    const auto it = refs.find(model);
    return it == refs.end() ? std::nan("") : it->second;
}

}  // namespace modelsets

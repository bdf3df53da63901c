// bench_models: the bundled public model files the benchmarks pick from.
#pragma once
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

// The `count` largest gzip MPS files of the netlib, miplib3 and infeasible
// sets under `root`, largest first.
inline std::vector<std::string> bench_largest_models(const std::string &root, int count) {
    std::vector<std::pair<long long, std::string>> all;
    for (const char *set : {"netlib", "miplib3", "infeas"}) {
        const std::string dir = root + "/" + set;
        if (DIR *d = opendir(dir.c_str())) {
            while (dirent *e = readdir(d)) {
                const std::string n = e->d_name;
                if (n.size() < 8 || n.compare(n.size() - 7, 7, ".mps.gz") != 0) continue;
                struct stat st;
                if (stat((dir + "/" + n).c_str(), &st) == 0) all.push_back({st.st_size, dir + "/" + n});
            }
            closedir(d);
        }
    }
    std::sort(all.rbegin(), all.rend());
    std::vector<std::string> out;
    for (int i = 0; i < count && i < static_cast<int>(all.size()); ++i) out.push_back(all[i].second);
    return out;
}

// Seconds on the monotonic clock.
inline double bench_now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Model names (file names without ".mps.gz") of one set folder, sorted.
inline std::vector<std::string> bench_models_of(const std::string &dir) {
    std::vector<std::string> out;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d)) {
            const std::string n = e->d_name;
            const std::string ext = ".mps.gz";
            if (n.size() > ext.size() && n.compare(n.size() - ext.size(), ext.size(), ext) == 0)
                out.push_back(n.substr(0, n.size() - ext.size()));
        }
        closedir(d);
    }
    std::sort(out.begin(), out.end());
    return out;
}

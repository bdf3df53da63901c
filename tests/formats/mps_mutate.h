// A random mutation of an MPS text for the reader fuzz tests: character
// changes, insertions, deletions, duplicated pieces, section keywords and cuts.
#pragma once
#include <random>
#include <string>

namespace mpsfuzz {

inline constexpr char kAlphabet[] = " \t\n\r*0123456789.+-eEXRNLGMABCDOSUPIFT'=()\0";

inline std::string Mutate(const std::string &in, std::mt19937 &rng) {
    std::string s = in;
    const int edits = 1 + static_cast<int>(rng() % 8);
    for (int e = 0; e < edits; ++e) {
        const size_t n = s.size();
        const size_t pos = n ? rng() % n : 0;
        switch (rng() % 6) {
            case 0: if (n) s[pos] = kAlphabet[rng() % (sizeof kAlphabet)]; break;
            case 1: s.insert(pos, 1, kAlphabet[rng() % (sizeof kAlphabet)]); break;
            case 2: if (n) s.erase(pos, 1 + rng() % 16); break;
            case 3: {  // duplicate a piece
                const size_t len = 1 + rng() % 64;
                s.insert(rng() % (n + 1), s.substr(pos, len));
                break;
            }
            case 4: {  // insert a section keyword at a line start
                static const char *kw[] = {"ROWS\n", "COLUMNS\n", "RHS\n", "RANGES\n", "BOUNDS\n", "ENDATA\n",
                                           "LAZYCONS\n", "USERCUTS\n", "NAME\n", "OBJSENSE\n", "OBJNAME\n"};
                s.insert(pos, kw[rng() % (sizeof kw / sizeof kw[0])]);
                break;
            }
            default: if (n) s.resize(pos); break;
        }
    }
    return s;
}

}  // namespace mpsfuzz

// Mutation fuzzing of the MPS read path through the public interface, shared
// by the bounded test (tests/formats/mps_fuzz_test.cpp) and the long run
// (bench/mps_fuzz.cpp). Seeds are the bundled models as text; each mutant is
// a line-level damage (cut short, lines deleted or repeated, garbage and
// extreme numbers, overlong and repeated names, unknown and missing sections,
// tabs, CR LF) or a byte-level one (mps_mutate.h). Its rule: every mutant
// either fails with a last error and leaves no problem loaded, or reads,
// writes and reads back to the same counts.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "mps_mutate.h"
#include "qlvo.h"

namespace mpsfuzz {

// Counts of one run.
struct Tally {
    long mutants = 0;       // files read
    long refused = 0;       // reads that failed with a message
    long loaded = 0;        // reads that loaded a problem and read back
    long writeRefused = 0;  // loaded problems the MPS form cannot carry (a name), refused with a message
    long findings = 0;      // mutants that broke the rule
};

inline std::vector<std::string> Lines(const std::string &s) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == '\n') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

inline std::string Join(const std::vector<std::string> &lines, const char *eol = "\n") {
    std::string s;
    for (const std::string &l : lines) s += l + eol;
    return s;
}

// The blank-separated words of a line with their positions.
inline std::vector<std::pair<size_t, size_t>> Words(const std::string &l) {
    std::vector<std::pair<size_t, size_t>> w;
    size_t i = 0;
    while (i < l.size()) {
        while (i < l.size() && (l[i] == ' ' || l[i] == '\t')) ++i;
        const size_t b = i;
        while (i < l.size() && l[i] != ' ' && l[i] != '\t') ++i;
        if (i > b) w.emplace_back(b, i - b);
    }
    return w;
}

// Numbers and words a reader must not take for ordinary values.
inline const char *const kBadNumbers[] = {"1e400", "-1e400", "1e-400", "nan", "inf", "-inf", "NaN", "1e+", "--1",
                                          "0x1p3", "99999999999999999999999999", "1.7976931348623157e308",
                                          "-1.7976931348623157e308", "4.9e-324", "abc", "-0", ".", "1e20",
                                          "-1e20", "1,5", "+", "2147483648", "-2147483649"};
inline const char *const kSections[] = {"FOOBAR", "ROWS", "COLUMNS", "RHS", "RANGES", "BOUNDS", "SOS", "ENDATA",
                                        "QUADOBJ", "INDICATORS", "OBJSENSE", "NAME", "MARKER", "SETS"};

// One line-level damage of a text.
inline std::string MutateLines(const std::string &in, std::mt19937 &rng) {
    std::vector<std::string> L = Lines(in);
    if (L.empty()) return in;
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    const size_t at = pick(L.size());
    switch (rng() % 11) {
        case 0:  // cut short anywhere
            return in.substr(0, pick(in.size() + 1));
        case 1:  // delete lines
            L.erase(L.begin() + static_cast<long>(at),
                    L.begin() + static_cast<long>(std::min(L.size(), at + 1 + pick(3))));
            break;
        case 2:  // repeat a line, in place or elsewhere
            L.insert(L.begin() + static_cast<long>(rng() % 2 ? at : pick(L.size() + 1)), L[at]);
            break;
        case 3:
        case 4: {  // garbage or an extreme number in place of a word
            auto w = Words(L[at]);
            if (w.empty()) break;
            auto [b, n] = w[pick(w.size())];
            L[at].replace(b, n, kBadNumbers[pick(sizeof kBadNumbers / sizeof kBadNumbers[0])]);
            break;
        }
        case 5: {  // an overlong name
            auto w = Words(L[at]);
            if (w.empty()) break;
            auto [b, n] = w[pick(w.size())];
            L[at].replace(b, n, std::string(1 + pick(300), static_cast<char>('A' + pick(26))));
            break;
        }
        case 6: {  // a name repeated from another line
            const size_t other = pick(L.size());
            auto w = Words(L[at]), v = Words(L[other]);
            if (w.empty() || v.empty()) break;
            auto [b, n] = w[pick(w.size())];
            auto [c, m] = v[pick(v.size())];
            L[at].replace(b, n, L[other].substr(c, m));
            break;
        }
        case 7:  // an unknown or misplaced section header
            L.insert(L.begin() + static_cast<long>(at), kSections[pick(sizeof kSections / sizeof kSections[0])]);
            break;
        case 8: {  // a missing section: drop a header line
            for (size_t k = 0; k < L.size(); ++k) {
                const size_t i = (at + k) % L.size();
                if (!L[i].empty() && L[i][0] != ' ' && L[i][0] != '*') {
                    L.erase(L.begin() + static_cast<long>(i));
                    break;
                }
            }
            break;
        }
        case 9:  // tabs for blanks, in one line or everywhere
            for (size_t i = 0; i < L.size(); ++i)
                if (i == at || rng() % 4 == 0)
                    for (char &c : L[i])
                        if (c == ' ' && rng() % 2) c = '\t';
            break;
        default:  // CR LF endings, or damage at the byte level
            if (rng() % 2) return Join(L, "\r\n");
            return Mutate(in, rng);
    }
    return Join(L);
}

inline int IntAttr(QLVOprob p, int id) {
    int v = -1;
    return QLVOgetintattrib(p, id, &v) == 0 ? v : -1;
}

inline bool WriteFile(const std::string &name, const std::string &text) {
    std::ofstream f(name, std::ios::binary);
    f << text;
    return static_cast<bool>(f);
}

inline std::string ReadFile(const std::string &name) {
    std::ifstream f(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Reads one mutant into p (and its written copy into q) in folder dir: an
// empty text when the rule held, else what broke it.
inline std::string CheckOne(QLVOprob p, QLVOprob q, const std::string &dir, const std::string &text, Tally &t) {
    const std::string in = dir + "/in.mps", out = dir + "/out.mps";
    if (!WriteFile(in, text)) return "cannot write " + in;
    ++t.mutants;
    char err[QLVO_LASTERROR_BUFFER] = {0};
    const int rc = QLVOreadprob(p, in.c_str(), "");
    if (rc != 0) {
        ++t.refused;
        if (QLVOgetlasterror(p, err) != 0 || err[0] == 0) return "read failed (" + std::to_string(rc) + ") without a message";
        if (IntAttr(p, QLVO_ROWS) != 0 || IntAttr(p, QLVO_COLS) != 0 || IntAttr(p, QLVO_ELEMS) != 0)
            return "failed read left counts " + std::to_string(IntAttr(p, QLVO_ROWS)) + "/" +
                   std::to_string(IntAttr(p, QLVO_COLS)) + "/" + std::to_string(IntAttr(p, QLVO_ELEMS));
        return "";
    }
    const int rows = IntAttr(p, QLVO_ROWS), cols = IntAttr(p, QLVO_COLS), elems = IntAttr(p, QLVO_ELEMS);
    const int ents = IntAttr(p, QLVO_MIPENTS), sets = IntAttr(p, QLVO_SETS);
    if (QLVOwriteprob(p, out.c_str(), "x") != 0) {
        if (QLVOgetlasterror(p, err) != 0 || err[0] == 0) return "write failed without a message";
        ++t.writeRefused;
        return "";
    }
    if (QLVOreadprob(q, out.c_str(), "") != 0) {
        QLVOgetlasterror(q, err);
        return std::string("written file does not read back: ") + err;
    }
    if (IntAttr(q, QLVO_ROWS) != rows || IntAttr(q, QLVO_COLS) != cols || IntAttr(q, QLVO_ELEMS) != elems ||
        IntAttr(q, QLVO_MIPENTS) != ents || IntAttr(q, QLVO_SETS) != sets)
        return "read back with other counts: rows " + std::to_string(rows) + "/" + std::to_string(IntAttr(q, QLVO_ROWS)) +
               " cols " + std::to_string(cols) + "/" + std::to_string(IntAttr(q, QLVO_COLS)) + " elems " +
               std::to_string(elems) + "/" + std::to_string(IntAttr(q, QLVO_ELEMS));
    ++t.loaded;
    return "";
}

// The seed texts: each bundled model read and written as free MPS text by
// the library, and the plain sample files as they are.
inline std::vector<std::string> SeedTexts(QLVOprob p, const std::string &dir, const std::vector<std::string> &models,
                                          const std::vector<std::string> &plain) {
    std::vector<std::string> seeds;
    for (const std::string &m : models) {
        const std::string out = dir + "/seed.mps";
        if (QLVOreadprob(p, m.c_str(), "") == 0 && QLVOwriteprob(p, out.c_str(), "") == 0) seeds.push_back(ReadFile(out));
    }
    for (const std::string &f : plain) {
        std::string s = ReadFile(f);
        if (!s.empty()) seeds.push_back(s);
    }
    return seeds;
}

// Runs `budget` mutants (each a chain of 1-3 damages of a seed). Calls
// `found`(text, what) for each finding. Returns the tally.
template <class Found>
Tally Run(const std::vector<std::string> &seeds, const std::string &dir, unsigned seed, long budget, Found found) {
    Tally t;
    std::mt19937 rng(seed);
    QLVOprob p = nullptr, q = nullptr;
    if (seeds.empty() || QLVOcreateprob(&p) != 0 || QLVOcreateprob(&q) != 0) {
        ++t.findings;
        found(std::string(), std::string("no seeds or no problem"));
        return t;
    }
    QLVOsetintcontrol(p, QLVO_OUTPUTLOG, 0);
    QLVOsetintcontrol(q, QLVO_OUTPUTLOG, 0);
    for (long k = 0; k < budget; ++k) {
        std::string m = seeds[rng() % seeds.size()];
        for (int d = 1 + static_cast<int>(rng() % 3); d > 0; --d) m = MutateLines(m, rng);
        const std::string what = CheckOne(p, q, dir, m, t);
        if (!what.empty()) {
            ++t.findings;
            found(m, what);
        }
    }
    QLVOdestroyprob(q);
    QLVOdestroyprob(p);
    return t;
}

}  // namespace mpsfuzz

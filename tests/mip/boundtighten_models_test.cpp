// Bound tightening on real models: activities kept incrementally through
// random bound changes equal fresh ones, and root propagation never cuts off
// a known optimal solution of a MIPLIB 3 model.
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bt_model.h"

namespace {
std::string g_report;
void Collect(QLVOprob, void *, const char *msg, int len, int type) {
    if (type >= 0 && msg && g_report.size() < 2000) g_report.append(msg, len).append("\n");
}

// Fresh activities of the bounds in s, compared row by row with s's own.
void ExpectActivitiesMatchFresh(QLVOprob p, BoundTightenState *s, const std::string &what) {
    BoundTightenState f;
    f.ifmip = s->ifmip;
    ASSERT_EQ(boundtighten_init(p, &f), 0);
    for (int j = s->kcfirst; j <= s->kclast; ++j) {
        f.dclb[j] = s->dclb[j];
        f.dcub[j] = s->dcub[j];
    }
    boundtighten_refresh_column_flags(&f);
    boundtighten_refresh_activities(&f, 1);
    int bad = 0;
    for (int i = 1; i <= s->nrows && bad < 5; ++i) {
        if (!(s->mrinfo[i] & kBtValid) || (s->mrinfo[i] & kBtIgnored)) continue;
        const double tx = 1e-9 * std::max(1.0, std::fabs(f.drmaxact[i]) + std::fabs(s->drmaxact[i]));
        const double tn = 1e-9 * std::max(1.0, std::fabs(f.drminact[i]) + std::fabs(s->drminact[i]));
        const bool ok = s->nrmaxinf[i] == f.nrmaxinf[i] && s->nrmininf[i] == f.nrmininf[i] &&
                        std::fabs(s->drmaxact[i] - f.drmaxact[i]) <= tx &&
                        std::fabs(s->drminact[i] - f.drminact[i]) <= tn &&
                        s->drmaxgap[i] >= f.drmaxgap[i] - 1e-9 * std::max(1.0, f.drmaxgap[i]);
        if (!ok) {
            ++bad;
            ADD_FAILURE() << what << " row " << i << ": max " << s->drmaxact[i] << "/" << f.drmaxact[i] << " inf "
                          << s->nrmaxinf[i] << "/" << f.nrmaxinf[i] << " min " << s->drminact[i] << "/"
                          << f.drminact[i] << " inf " << s->nrmininf[i] << "/" << f.nrmininf[i] << " gap "
                          << s->drmaxgap[i] << "/" << f.drmaxgap[i];
        }
    }
    boundtighten_release(&f);
}

void RandomChanges(const std::string &set, const std::string &name, bool mip, bool covers = false) {
    BtProblem m(BtModelPath(set, name));
    BtState s(m.p, mip);
    if (covers) {
        EXPECT_EQ(QLVOaddcbmessage(m.p, Collect, nullptr, 0), 0);
        boundtighten_flag_binary_uniform_rows(s.get());
        ASSERT_EQ(boundtighten_strengthen_rows(s.get(), 1), 0);
        ASSERT_GT(s->ncovers, 0) << name;
        boundtighten_refresh_activities(s.get(), 0);
    }
    const int k0 = s->kcfirst, k1 = s->kclast;
    std::vector<double> lb0(s->dclb + k0, s->dclb + k1 + 1), ub0(s->dcub + k0, s->dcub + k1 + 1);
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> pick(k0, k1);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int round = 0; round < 4; ++round) {
        for (int step = 0; step < 150; ++step) {
            const int j = pick(rng);
            const double l = s->dclb[j], u = s->dcub[j], r = unit(rng);
            const bool isBin = m.p->a.mstatus_v[j] & 0x20000;
            if (r < 0.3) {  // loosen back to the model's bound or beyond
                const bool up = unit(rng) < 0.5;
                const double orig = up ? ub0[j - k0] : lb0[j - k0];
                const double v = unit(rng) < 0.2 && !isBin ? (up ? kInf : -kInf) : orig;
                boundtighten_change_bound(s.get(), j, v, up ? 1 : 0, nullptr);
            } else if (isBin && mip) {
                boundtighten_change_bound(s.get(), j, unit(rng) < 0.5 ? 0.0 : 1.0, unit(rng) < 0.5 ? 1 : 0, nullptr);
            } else {
                const double lo = l > -kInf ? l : (u < kInf ? u - 100 : -100);
                const double hi = u < kInf ? u : lo + 100;
                const double v = lo + (hi - lo) * unit(rng);
                boundtighten_change_bound(s.get(), j, v, unit(rng) < 0.5 ? 1 : 0, nullptr);
            }
        }
        boundtighten_refresh_covers(s.get());
        boundtighten_refresh_activities(s.get(), 0);
        if (covers) {
            g_report.clear();
            EXPECT_EQ(boundtighten_check_state(s.get()), 0) << name << " round " << round << "\n" << g_report;
        }
        else
            ExpectActivitiesMatchFresh(m.p, s.get(), name + " round " + std::to_string(round));
    }
}

TEST(BoundTightenModels, IncrementalActivitiesMatchFreshNetlib) {
    for (const char *name : {"afiro", "adlittle", "sc50a", "blend", "boeing1", "agg", "scagr7", "finnis"})
        RandomChanges("netlib", name, false);
}

TEST(BoundTightenModels, IncrementalActivitiesMatchFreshMiplib) {
    for (const char *name : {"p0033", "lseu", "egout", "flugpl", "bell5", "gt2", "vpm1", "misc03", "rgn"})
        RandomChanges("miplib3", name, true);
}

TEST(BoundTightenModels, IncrementalActivitiesWithCoversPassTheCheck) {
    for (const char *name : {"p0548", "p2756", "misc03", "lseu"}) RandomChanges("miplib3", name, true, true);
}

// Solutions of a reference solver, checked with the shared solution checker.
// Sparse solution fixtures: "column value" lines, 0-based columns, zeros omitted.
std::vector<double> ReadSolution(const std::string &name, int ncols) {
    std::vector<double> x(ncols, 0.0);
    std::ifstream in(std::string(QLVO_TEST_DATA_DIR) + "/mipsol/" + name + ".sol");
    EXPECT_TRUE(in.good()) << name;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream ls(line);
        int j;
        double v;
        ls >> j >> v;
        if (j >= 0 && j < ncols) x[j] = v;
    }
    return x;
}

TEST(BoundTightenModels, RootPropagationKeepsOptimalSolutions) {
    const char *models[] = {"bell5", "blend2", "dcmulti", "egout",  "enigma", "fixnet6", "flugpl", "gen",    "gesa2",
                            "gt2",   "l152lav", "lseu",   "misc03", "mitre", "mod010", "p0033",
                            "p0201", "p0548", "p2756", "pp08a", "rgn", "stein27", "vpm1"};
    for (const char *name : models)
        for (const bool covers : {false, true}) {
            BtProblem m(BtModelPath("miplib3", name));
            const int ncols = m.p->ca.icom.ncol;
            const std::vector<double> x = ReadSolution(name, ncols);
            BtState s(m.p, true);
            boundtighten_flag_binary_uniform_rows(s.get());
            if (covers) {
                ASSERT_EQ(boundtighten_strengthen_rows(s.get(), 1), 0) << name;
                boundtighten_refresh_activities(s.get(), 0);
            }
            ASSERT_EQ(boundtighten_propagate(s.get(), nullptr, nullptr, nullptr, nullptr), 0) << name;
            EXPECT_EQ(s->iffeasible, 1) << name << (covers ? " (covers)" : "");
            int cut = 0;
            for (int j = 0; j < ncols && cut < 5; ++j) {
                const int c = m.Seq(j);
                const double tol = 1e-5 * std::max(1.0, std::fabs(x[j]));
                if (x[j] < s->dclb[c] - tol || x[j] > s->dcub[c] + tol) {
                    ++cut;
                    ADD_FAILURE() << name << (covers ? " (covers)" : "") << " column " << j << " value " << x[j]
                                  << " outside [" << s->dclb[c] << ", " << s->dcub[c] << "]";
                }
            }
        }
}
}  // namespace

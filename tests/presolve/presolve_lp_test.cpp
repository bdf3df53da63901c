// LP solves through presolve and postsolve: a netlib subset reaches its
// reference objective with a solution, duals, reduced costs and a basis of
// ROWS basic variables that pass the KKT check on the original problem, and
// a warm re-solve from it takes a handful of iterations; random LPs built to
// exercise every reduction agree with the solve without presolve; a proof of
// infeasibility names the original row and sets PRESOLVEINDEX; the switch to
// the original and back changes nothing; PRESOLVE 0 keeps the plain path; and
// the matrix upkeep keeps both copies linked through every deletion.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/problem.h"
#include "formats/readprob.h"
#include "presolve/postsolve.h"
#include "presolve/presolve.h"
#include "prob/loadprob.h"
#include "msg/wrtty.h"
#include "prob/basisio.h"
#include "prob/names_problem.h"
#include "qlvo.h"
#include "simplex/library_problem_fixture.h"
#include "solve/kkt_check.h"
#include "solve/optcon.h"

namespace {

const std::string kModels = QLVO_SHARED_DATA_DIR;
constexpr int kLpOptimal = 1, kLpInfeasible = 2;
constexpr int kWarmIterations = 5;  // a warm re-solve from the postsolved optimum takes at most this many

std::map<std::string, double> references() {
    std::map<std::string, double> r;
    std::ifstream in(kModels + "/netlib/REFERENCE.tsv");
    std::string name, value;
    std::getline(in, name);
    while (in >> name >> value) r[name] = std::strtod(value.c_str(), nullptr);
    return r;
}

class PresolveLp : public LibraryProblem {
  protected:
    void read(const std::string &set, const std::string &model) {
        ASSERT_EQ(QLVOreadprob_internal(p, (kModels + "/" + set + "/" + model).c_str(), ""), 0) << model;
    }
    std::string log_to_temp() {
        const std::string path = testing::TempDir() + "presolve_lp_" + std::to_string(getpid()) + ".log";
        std::remove(path.c_str());
        EXPECT_EQ(QLVOsetlogfile_internal(&p->ms, path.c_str()), 0);
        return path;
    }
    std::string finish_log(const std::string &path) {
        QLVOsetlogfile_internal(&p->ms, nullptr);
        std::ifstream in(path);
        std::stringstream ss;
        ss << in.rdbuf();
        std::remove(path.c_str());
        return ss.str();
    }
    int basic_count() {
        const int m = p->ca.icom.nrow, n = p->ca.icom.ncol;
        std::vector<int> rs(m), cs(n);
        EXPECT_EQ(QLVOgetbasis_internal(p, rs.data(), cs.data()), 0);
        int b = 0;
        for (int v : rs) b += v == 1;
        for (int v : cs) b += v == 1;
        return b;
    }
};

TEST_F(PresolveLp, NetlibSubsetToReferenceWithAnExactOriginalSolution) {
    const std::map<std::string, double> ref = references();
    for (const char *m : {"afiro", "sc50a", "sc50b", "adlittle", "blend", "share2b", "kb2", "sc105", "stocfor1",
                          "recipe", "boeing2", "vtpbase", "tuff", "bore3d", "finnis", "capri"}) {
        SCOPED_TRACE(m);
        read("netlib", m);
        p->ms.msg.quietLevel = 0;
        const std::string log = log_to_temp();
        ASSERT_EQ(QLVOlpoptimize_internal(p, ""), 0);
        const std::string text = finish_log(log);
        p->ms.msg.quietLevel = 1;
        EXPECT_NE(text.find("Presolved problem has:"), std::string::npos);
        EXPECT_NE(text.find("Uncrunching matrix"), std::string::npos);
        ASSERT_EQ(p->ca.icom.lpstatus, kLpOptimal);
        EXPECT_EQ(p->ca.icom.probstatus & 0x6, 0);  // back on the original problem
        const double r = ref.at(m);
        EXPECT_NEAR(p->ca.dcom.lpobjval, r, 1e-7 * std::max(1.0, std::fabs(r)));
        check_kkt(p, m);
        EXPECT_EQ(basic_count(), p->ca.icom.nrow);
        ASSERT_EQ(QLVOlpoptimize_internal(p, ""), 0);
        EXPECT_LE(p->ca.icom.itcnt, kWarmIterations);
        EXPECT_NEAR(p->ca.dcom.lpobjval, r, 1e-7 * std::max(1.0, std::fabs(r)));
    }
}

TEST_F(PresolveLp, MaximisingThroughPresolveMatchesThePlainSolve) {
    double objective[2];
    for (int presolve : {0, 1}) {
        read("netlib", "sc50a");
        p->ca.issv.presolve = presolve;
        ASSERT_EQ(QLVOmaxim_internal(p, ""), 0);
        ASSERT_EQ(p->ca.icom.lpstatus, kLpOptimal);
        objective[presolve] = p->ca.dcom.lpobjval;
        check_kkt(p, "sc50a maximised");
    }
    EXPECT_NEAR(objective[0], objective[1], 1e-9 * std::max(1.0, std::fabs(objective[0])));
}

TEST_F(PresolveLp, PresolveOffKeepsThePlainPath) {
    read("netlib", "afiro");
    p->ca.issv.presolve = 0;
    p->ms.msg.quietLevel = 0;
    const std::string log = log_to_temp();
    ASSERT_EQ(QLVOlpoptimize_internal(p, ""), 0);
    const std::string text = finish_log(log);
    EXPECT_EQ(text.find("Presolved problem has:"), std::string::npos);
    EXPECT_EQ(p->presolveState, nullptr);
    EXPECT_EQ(p->ca.icom.lpstatus, kLpOptimal);
}

TEST_F(PresolveLp, InfeasibilityProvedByPresolveNamesTheOriginalRow) {
    for (const char *m : {"woodinfe", "galenet", "itest6"}) {
        SCOPED_TRACE(m);
        read("infeas", m);
        p->ms.msg.quietLevel = 0;
        const std::string log = log_to_temp();
        ASSERT_EQ(QLVOlpoptimize_internal(p, ""), 0);
        const std::string text = finish_log(log);
        p->ms.msg.quietLevel = 1;
        EXPECT_EQ(p->ca.icom.lpstatus, kLpInfeasible);
        EXPECT_EQ(p->presolveState, nullptr);
        EXPECT_EQ(p->ca.icom.probstatus & 0x6, 0);
        const int index = p->ca.icom.presolveindex;
        const size_t at = text.find("The problem is infeasible due to ");
        ASSERT_NE(at, std::string::npos) << text;
        ASSERT_GE(index, 0);
        if (text.compare(at, 37, "The problem is infeasible due to row ") == 0) {
            ASSERT_LT(index, p->ca.icom.nrow);
            char name[1024] = {};
            ASSERT_EQ(QLVOgetnames_internal(p, 1, name, index, index), 0);
            for (size_t e = std::strlen(name); e > 0 && name[e - 1] == ' '; --e) name[e - 1] = '\0';
            EXPECT_NE(text.find(std::string("due to row ") + name), std::string::npos) << name << "\n" << text;
        }
    }
}

// Random LPs with singleton rows, fixed and empty columns, empty rows and
// rows that bind nothing: presolve, solve, postsolve end like the plain
// solve, and every optimum passes the KKT check on the original problem.
TEST_F(PresolveLp, RandomReducibleLpsAgreeWithThePlainSolve) {
    std::mt19937 rng(2024);
    std::uniform_int_distribution<int> size(2, 9), pick(0, 9), coef(-4, 4);
    const char kTypes[] = {'L', 'G', 'E', 'R'};
    int optimal = 0, reduced = 0;
    for (int t = 0; t < 1500; ++t) {
        const int m = size(rng), n = size(rng);
        std::vector<char> types(m);
        std::vector<double> rhs(m), range(m), obj(n), lb(n), ub(n), val;
        std::vector<int> start(n + 1), ind;
        for (int i = 0; i < m; ++i) {
            types[i] = kTypes[pick(rng) % 4];
            rhs[i] = pick(rng) < 3 ? 0.0 : coef(rng);
            range[i] = types[i] == 'R' ? 1 + pick(rng) : 0.0;
        }
        const int singletonRow = pick(rng) < 5 ? pick(rng) % m : -1;
        for (int j = 0; j < n; ++j) {
            obj[j] = pick(rng) < 2 ? 0.0 : coef(rng);
            switch (pick(rng) % 6) {
                case 0: lb[j] = -1e20, ub[j] = 1e20; break;
                case 1: lb[j] = coef(rng) - 5, ub[j] = lb[j] + pick(rng); break;  // boxed, sometimes fixed
                case 2: lb[j] = -1e20, ub[j] = coef(rng); break;
                case 3: lb[j] = ub[j] = coef(rng); break;                         // fixed
                default: lb[j] = 0.0, ub[j] = 1e20; break;
            }
            start[j] = static_cast<int>(ind.size());
            const bool empty = pick(rng) == 0;
            for (int i = 0; i < m && !empty; ++i) {
                if (i == singletonRow && j != 0) continue;
                if (pick(rng) < 4 || (i == singletonRow && j == 0)) {
                    const int a = coef(rng);
                    if (a == 0 && i != singletonRow) continue;
                    ind.push_back(i);
                    val.push_back(a == 0 ? 1 : a);
                }
            }
        }
        start[n] = static_cast<int>(ind.size());
        int status[2] = {0, 0};
        double objective[2] = {0, 0};
        for (int presolve : {0, 1}) {
            ASSERT_EQ(QLVOloadlp_internal(p, "rnd", n, m, types.data(), rhs.data(), range.data(), obj.data(),
                                          start.data(), nullptr, ind.data(), val.data(), lb.data(), ub.data()),
                      0);
            p->ca.issv.presolve = presolve;
            ASSERT_EQ(QLVOlpoptimize_internal(p, ""), 0) << t;
            status[presolve] = p->ca.icom.lpstatus;
            objective[presolve] = p->ca.dcom.lpobjval;
            if (presolve && p->ca.icom.nrowp != p->ca.icom.nrow) ++reduced;
            if (presolve && status[1] == kLpOptimal) {
                check_kkt(p, "lp " + std::to_string(t));
                EXPECT_EQ(basic_count(), m) << t;
            }
        }
        EXPECT_EQ(status[0], status[1]) << "lp " << t;
        if (status[0] == kLpOptimal && status[1] == kLpOptimal) {
            ++optimal;
            EXPECT_NEAR(objective[0], objective[1], 1e-7 * (1 + std::fabs(objective[0]))) << "lp " << t;
        }
        if (HasFailure()) break;
    }
    EXPECT_GT(optimal, 100);
    EXPECT_GT(reduced, 100);
}

// The switch to the original problem and back leaves every size and array as
// it was; the discard brings the original back for good.
TEST_F(PresolveLp, SwitchingToTheOriginalAndBackChangesNothing) {
    read("netlib", "afiro");
    const int32_t rows0 = p->ca.icom.nrow, cols0 = p->ca.icom.ncol;
    const std::vector<double> rhs0(p->a.drhs_v + 1, p->a.drhs_v + 1 + rows0);
    int status = -1;
    ASSERT_EQ(presolve_run(p, 0, &status), 0);
    ASSERT_EQ(status, 0);
    ASSERT_NE(p->ca.icom.probstatus & 0x2, 0);
    const auto &ic = p->ca.icom;
    const int32_t rows = ic.nrow, cols = ic.ncol, kscol = ic.kscol;
    const int64_t elems = ic.nelem;
    ASSERT_LT(rows, rows0);
    auto snapshot = [&] {
        std::vector<double> v;
        for (int32_t k = 1; k <= ic.nseq; ++k) {
            v.push_back(p->a.dlb_v[k]);
            v.push_back(p->a.dub_v[k]);
            v.push_back(p->a.mstatus_v[k]);
        }
        for (int32_t j = ic.kscol; j <= ic.nseq; ++j)
            for (int64_t q = p->a.mstart_v[j]; q < p->a.mstart_v[j] + p->a.mnel_v[j]; ++q) {
                v.push_back(p->a.mrwind_v[q]);
                v.push_back(p->a.dmatval_v[q]);
            }
        return v;
    };
    const std::vector<double> before = snapshot();
    presolve_switch_problem(p, 1, 0, 0, &status);
    EXPECT_EQ(ic.nrow, rows0);
    EXPECT_EQ(ic.ncol, cols0);
    EXPECT_EQ(std::vector<double>(p->a.drhs_v + 1, p->a.drhs_v + 1 + rows0), rhs0);
    EXPECT_EQ(ic.probstatus & 0x40, 0);  // the original is seen without a row-wise copy
    presolve_switch_problem(p, 0, 0, 0, &status);
    EXPECT_EQ(ic.nrow, rows);
    EXPECT_EQ(ic.ncol, cols);
    EXPECT_EQ(ic.kscol, kscol);
    EXPECT_EQ(ic.nelem, elems);
    EXPECT_NE(ic.probstatus & 0x40, 0);
    EXPECT_EQ(snapshot(), before);
    // Postsolving without a solution only brings the original back.
    ASSERT_EQ(postsolve_problem(p, &status), 0);
    EXPECT_EQ(ic.probstatus & 0x6, 0);
    EXPECT_EQ(ic.nrow, rows0);
    EXPECT_EQ(p->presolveState, nullptr);
    EXPECT_EQ(std::vector<double>(p->a.drhs_v + 1, p->a.drhs_v + 1 + rows0), rhs0);
}

// A record postsolve cannot undo is reported, not passed over: the problem
// comes back in its original form without a solution carried over.
TEST_F(PresolveLp, AnUndoFailureIsReported) {
    read("netlib", "afiro");
    int status = -1;
    ASSERT_EQ(presolve_run(p, 0, &status), 0);
    ASSERT_EQ(status, 0);
    auto *s = static_cast<PresolveState *>(p->presolveState);
    ASSERT_NE(s, nullptr);
    ASSERT_GT(s->int_top, 0);
    s->int_stack[s->int_top] = PSOP_ELIMINATION;  // an undo this postsolve does not have
    p->ca.icom.probstatus |= 0x80;              // a solution to carry
    ASSERT_EQ(postsolve_problem(p, &status), 0);
    EXPECT_EQ(status, kPostsolveBadRecord);
    EXPECT_EQ(p->ca.icom.probstatus & 0x6, 0);
    EXPECT_EQ(p->ca.icom.probstatus & 0x80, 0);
    EXPECT_EQ(p->ca.icom.nrow, 27);
    EXPECT_NE(p->ms.err.errorCode, 0);
    // The problem still solves from scratch.
    p->ms.err.errorCode = 0;
    ASSERT_EQ(QLVOlpoptimize_internal(p, ""), 0);
    EXPECT_EQ(p->ca.icom.lpstatus, kLpOptimal);
}

// Both matrix copies stay linked element by element through deletions.
class PresolveMatrix : public LibraryProblem {
  protected:
    void SetUp() override {
        LibraryProblem::SetUp();
        // 4 rows x 4 columns, dense but for two holes.
        const char types[] = {'L', 'L', 'L', 'L'};
        const double rhs[] = {9, 9, 9, 9}, obj[] = {1, 1, 1, 1}, lb[] = {0, 0, 0, 0}, ub[] = {1, 1, 1, 1};
        const int start[] = {0, 4, 7, 10, 14};
        const int rows[] = {0, 1, 2, 3, 0, 2, 3, 0, 1, 2, 0, 1, 2, 3};
        const double vals[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
        ASSERT_EQ(QLVOloadlp_internal(p, "m", 4, 4, types, rhs, nullptr, obj, start, nullptr, rows, vals, lb, ub), 0);
        PresolveState *s = nullptr;
        int status = -1;
        presolve_state_create(p, &s, &w, 0, &status);
        p->presolveState = s;
        p->presolveOwned = 1;
        ASSERT_EQ(status, 0);
        w.nrows = 4;
        w.ncols = 4;
        w.nelems = 14;
        presolve_build_rowwise(&w);
    }
    void TearDown() override {
        presolve_work_free(&w);
        LibraryProblem::TearDown();
    }
    // Every element of either copy finds its twin through the links.
    void expect_linked() {
        const auto &a = p->a;
        const auto &ic = p->ca.icom;
        int64_t colElems = 0, rowElems = 0;
        for (int32_t j = ic.kscol; j <= ic.nseq; ++j)
            for (int64_t q = a.mstart_v[j]; q < a.mstart_v[j] + a.mnel_v[j]; ++q) {
                const int32_t r = a.mrwind_v[q];
                const int64_t t = a.rw_mstart_v[r] + a.pre150_v[q];
                ASSERT_LT(t, a.rw_mstart_v[r] + a.rw_mnel_v[r]);
                EXPECT_EQ(a.rw_mcolind_v[t], j);
                EXPECT_EQ(a.rw_dmatval_v[t], a.dmatval_v[q]);
                EXPECT_EQ(a.mstart_v[j] + a.pre151_v[t], q);
                ++colElems;
            }
        for (int32_t i = 1; i <= ic.nrow; ++i) rowElems += a.rw_mnel_v[i];
        EXPECT_EQ(colElems, rowElems);
    }
    PresolveWork w{};
};

TEST_F(PresolveMatrix, DeletionsKeepBothCopiesLinked) {
    const int32_t k = p->ca.icom.kscol;
    expect_linked();
    // An element by search, one by its row-wise position, one by its column-wise position.
    presolve_delete_element(&w, 3, k + 2, 0, 0);
    expect_linked();
    presolve_delete_element(&w, 1, k, p->a.rw_mstart_v[1], 0);
    expect_linked();
    presolve_delete_element(&w, 4, k + 3, 0, p->a.mstart_v[k + 3] + p->a.mnel_v[k + 3] - 1);
    expect_linked();
    EXPECT_EQ(w.nelems, 11);
    // An absent coefficient: the guarded search leaves everything as it was.
    const int64_t elems = p->ca.icom.nelem;
    presolve_delete_element(&w, 2, k + 1, 0, 0);
    EXPECT_EQ(p->ca.icom.nelem, elems);
    EXPECT_EQ(w.nelems, 11);
    expect_linked();
    presolve_delete_row(&w, 3);
    EXPECT_EQ(p->a.rw_mnel_v[3], 0);
    EXPECT_EQ(p->a.mstatus_v[3] & 0x3, 0x3);
    EXPECT_EQ(w.nrows, 3);
    expect_linked();
    presolve_delete_column(&w, k + 1);
    p->a.mstatus_v[k + 1] |= 0x10;
    EXPECT_EQ(p->a.mnel_v[k + 1], 0);
    expect_linked();
    ASSERT_EQ(presolve_compact_matrix(&w), 0);
    expect_linked();
    EXPECT_EQ(w.ncols, 3);
    EXPECT_EQ(w.nrows, 3);
    EXPECT_EQ(p->ca.icom.nelem, w.nelems);
}

}  // namespace

// bt_model: small problems for the bound-tightening tests, written as rows
// of (column, coefficient) pairs with a sense and a right-hand side, loaded
// through the whole-problem loader; and model files read from tests/data.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/problem.h"
#include "formats/readprob.h"
#include "mip/boundtighten.h"
#include "qlvo.h"

class BtLibrary : public ::testing::Environment {
  public:
    void SetUp() override { ASSERT_EQ(QLVOinit(nullptr), 0); }
    void TearDown() override { QLVOfree(); }
};
inline ::testing::Environment *const kBtLibrary = ::testing::AddGlobalTestEnvironment(new BtLibrary);

constexpr double kInf = 1e20;

struct BtRow {
    char sense;
    double rhs;
    std::vector<std::pair<int, double>> terms;  // 0-based column, coefficient
    double range = 0;
};
struct BtCol {
    double lb = 0, ub = kInf;
    char type = 'C';  // 'C', 'I', 'B', 'S', 'P'
    double limit = 0;
};

struct BtProblem {
    QLVOprob p = nullptr;
    BtProblem() { EXPECT_EQ(QLVOcreateprob(&p), 0); }
    BtProblem(const std::vector<BtRow> &rows, const std::vector<BtCol> &cols) : BtProblem() { Load(rows, cols); }
    explicit BtProblem(const std::string &path) : BtProblem() {
        EXPECT_EQ(QLVOreadprob_internal(p, path.c_str(), ""), 0) << path;
    }
    ~BtProblem() { QLVOdestroyprob(p); }
    BtProblem(const BtProblem &) = delete;
    BtProblem &operator=(const BtProblem &) = delete;

    void Load(const std::vector<BtRow> &rows, const std::vector<BtCol> &cols) {
        const int n = static_cast<int>(cols.size()), m = static_cast<int>(rows.size());
        std::vector<std::vector<std::pair<int, double>>> bycol(n);
        for (int i = 0; i < m; ++i)
            for (auto [j, a] : rows[i].terms) bycol[j].push_back({i, a});
        std::vector<int> start{0}, ind;
        std::vector<double> val, obj(n, 0.0), lb, ub, rhs, range, lims;
        std::string types, etypes;
        std::vector<int> ecols;
        for (int j = 0; j < n; ++j) {
            for (auto [i, a] : bycol[j]) {
                ind.push_back(i);
                val.push_back(a);
            }
            start.push_back(static_cast<int>(ind.size()));
            lb.push_back(cols[j].lb);
            ub.push_back(cols[j].ub);
            if (cols[j].type != 'C') {
                etypes += cols[j].type;
                ecols.push_back(j);
                lims.push_back(cols[j].limit);
            }
        }
        for (const auto &r : rows) {
            types += r.sense;
            rhs.push_back(r.rhs);
            range.push_back(r.range);
        }
        int di = 0;
        double dd = 0;
        ASSERT_EQ(QLVOloadglobal(p, "bt", n, m, types.c_str(), rhs.data(), range.data(), obj.data(), start.data(),
                                 nullptr, ind.empty() ? &di : ind.data(), val.empty() ? &dd : val.data(), lb.data(),
                                 ub.data(), static_cast<int>(etypes.size()), 0, etypes.c_str(),
                                 ecols.empty() ? &di : ecols.data(), lims.empty() ? &dd : lims.data(), nullptr,
                                 nullptr, nullptr, nullptr),
                  0);
        // The load rounds the bounds of integer columns; these models keep the
        // bounds as given.
        for (int j = 0; j < n; ++j) {
            p->a.dlb_v[Seq(j)] = cols[j].lb;
            p->a.dub_v[Seq(j)] = cols[j].ub;
        }
    }
    // Sequence index of 0-based column j.
    int Seq(int j) const { return p->ca.icom.kscol + j; }
};

// A state on the problem, released at the end of its scope.
struct BtState {
    BoundTightenState s;
    QLVOprob p;
    explicit BtState(QLVOprob prob, bool mip = false, bool refresh = true) : p(prob) {
        s.ifmip = mip ? 1 : 0;
        EXPECT_EQ(boundtighten_init(p, &s), 0);
        if (refresh) boundtighten_refresh_activities(&s, 1);
    }
    ~BtState() { boundtighten_release(&s); }
    BtState(const BtState &) = delete;
    BtState &operator=(const BtState &) = delete;
    BoundTightenState *operator->() { return &s; }
    BoundTightenState *get() { return &s; }
};

// A queue released at the end of its scope.
struct BtQueue {
    zq_IndexQueue *q;
    BtQueue(QLVOprob p, int lo, int hi) : q(zq_IndexQueue_Create(p, lo, hi)) {}
    ~BtQueue() { zq_IndexQueue_Destroy(&q); }
    BtQueue(const BtQueue &) = delete;
    BtQueue &operator=(const BtQueue &) = delete;
    std::vector<int> Items() const {
        std::vector<int> v;
        for (int s = q->head; s != q->tail; s = bt_queue_next(q, s)) v.push_back(bt_queue_at(q, s));
        return v;
    }
};

// A copy of a 1-based sequence array (entries 1 .. n - 1; entry 0 is 0).
inline std::vector<double> BtSeqCopy(const double *v, int n) {
    std::vector<double> out(n, 0.0);
    for (int k = 1; k < n; ++k) out[k] = v[k];
    return out;
}

inline std::string BtModelPath(const std::string &set, const std::string &name) {
    return std::string(QLVO_SHARED_DATA_DIR) + "/" + set + "/" + name + ".mps.gz";
}

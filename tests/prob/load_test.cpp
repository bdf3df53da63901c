// Problem loading, matrix storage and data queries: small LPs and MIPs loaded
// from arrays and read back under both index bases, the argument refusals with
// their messages, the row-wise copy against the column-wise one, compaction,
// the transpose of a column block, and the bundled netlib/miplib3 models.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <algorithm>
#include <dirent.h>
#include <random>
#include <string>
#include <vector>

#include "../formats/mpsread_testclient.h"
#include "core/problem.h"
#include "msg/messaging.h"
#include "prob/loadprob.h"
#include "prob/names_manager.h"
#include "prob/probmatrix.h"
#include "prob/probquery.h"
#include "qlvo.h"

namespace {

constexpr double kInf = 1e20;

class Load : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(QLVOinit(nullptr), 0);
        ASSERT_EQ(QLVOcreateprob(&p), 0);
        p->ms.msg.quietLevel = 1;  // nothing printed; errors still recorded
    }
    void TearDown() override {
        EXPECT_EQ(QLVOdestroyprob(p), 0);
        EXPECT_EQ(QLVOfree(), 0);
    }
    void setCstyle(int b) { p->ca.issv.cstyle = b; }
    QLVOprob p = nullptr;
};

// A small LP (0-based data):
//   rows: r0 N (objective-like), r1 L 4, r2 G 1, r3 E 2, r4 R 10 range -3
//   columns: x0 [0, inf), x1 [-inf, 5], x2 free, x3 [-2, 2]
struct SmallLp {
    int ncols = 4, nrows = 5;
    std::string types = "NLGER";
    std::vector<double> rhs{0, 4, 1, 2, 10}, range{0, 0, 0, 0, -3};
    std::vector<double> obj{1, -2, 0, 3.5};
    std::vector<int> start{0, 3, 5, 6, 8};  // ncols + 1
    std::vector<int> len{3, 2, 1, 2};
    std::vector<int> rind{0, 1, 4, 1, 2, 3, 2, 4};
    std::vector<double> val{7, 1, 2, 1, -1, 1, 4, 5};
    std::vector<double> lb{0, -1e20, -1e30, -2}, ub{1e20, 5, 6e19, 2};
    // The same data counted from 1.
    void toOneBased() {
        for (int &s : start) ++s;
        for (int &r : rind) ++r;
    }
    int load(QLVOprob p, bool withLengths) {
        return QLVOloadlp(p, "small", ncols, nrows, types.c_str(), rhs.data(), range.data(), obj.data(),
                          start.data(), withLengths ? len.data() : nullptr, rind.data(), val.data(), lb.data(),
                          ub.data());
    }
};

TEST_F(Load, SmallLpReadsBackUnderBothIndexBases) {
    for (int base : {1, 0}) {
        for (bool withLengths : {true, false}) {
            SCOPED_TRACE(testing::Message() << "CSTYLE " << base << " lengths " << withLengths);
            setCstyle(base);
            SmallLp lp;
            if (base == 0) lp.toOneBased();
            // N-row elements are dropped unless KEEPNROWS > 0: here they are dropped.
            p->ca.issv.keepnrows = 0;
            ASSERT_EQ(lp.load(p, withLengths), 0);
            const int o = 1 - base;  // first index the caller uses
            EXPECT_EQ(p->ca.icom.nrow, 5);
            EXPECT_EQ(p->ca.icom.ncol, 4);
            EXPECT_EQ(p->ca.icom.nelem, 7);  // the element of N row r0 dropped
            EXPECT_EQ(p->ca.icom.istate, 1);
            EXPECT_TRUE(p->ca.icom.probstatus & (kStLoaded | kStColWise));
            char rt[6] = {};
            ASSERT_EQ(QLVOgetrowtype(p, rt, o, o + 4), 0);
            EXPECT_STREQ(rt, "NLGER");
            double v[5];
            ASSERT_EQ(QLVOgetrhs(p, v, o, o + 4), 0);
            EXPECT_EQ(std::vector<double>(v, v + 5), (std::vector<double>{0, 4, 1, 2, 10}));
            ASSERT_EQ(QLVOgetrhsrange(p, v, o, o + 4), 0);
            EXPECT_EQ(std::vector<double>(v, v + 5), (std::vector<double>{kInf, kInf, kInf, 0, 3}));
            ASSERT_EQ(QLVOgetobj(p, v, o, o + 3), 0);
            EXPECT_EQ(std::vector<double>(v, v + 4), lp.obj);
            ASSERT_EQ(QLVOgetlb(p, v, o, o + 3), 0);
            EXPECT_EQ(std::vector<double>(v, v + 4), (std::vector<double>{0, -kInf, -kInf, -2}));
            ASSERT_EQ(QLVOgetub(p, v, o, o + 3), 0);
            EXPECT_EQ(std::vector<double>(v, v + 4), (std::vector<double>{kInf, 5, kInf, 2}));
            char ct[5] = {};
            ASSERT_EQ(QLVOgetcoltype(p, ct, o, o + 3), 0);
            EXPECT_STREQ(ct, "CCCC");
            // Columns back: the caller's order within each column, N row gone.
            int st[5], ri[8], n = -1;
            double dv[8];
            ASSERT_EQ(QLVOgetcols(p, st, ri, dv, 8, &n, o, o + 3), 0);
            EXPECT_EQ(n, 7);
            EXPECT_EQ(std::vector<int>(st, st + 5), (std::vector<int>{o, o + 2, o + 4, o + 5, o + 7}));
            EXPECT_EQ(std::vector<int>(ri, ri + 7), (std::vector<int>{1 + o, 4 + o, 1 + o, 2 + o, 3 + o, 2 + o, 4 + o}));
            EXPECT_EQ(std::vector<double>(dv, dv + 7), (std::vector<double>{1, 2, 1, -1, 1, 4, 5}));
            // Rows back: row r2 holds x1 (-1) and x3 (4).
            ASSERT_EQ(QLVOgetrows(p, st, ri, dv, 8, &n, o + 2, o + 2), 0);
            EXPECT_EQ(n, 2);
            EXPECT_EQ(ri[0], 1 + o);
            EXPECT_EQ(ri[1], 3 + o);
            EXPECT_EQ(dv[0], -1);
            EXPECT_EQ(dv[1], 4);
            double c = -1;
            ASSERT_EQ(QLVOgetcoef(p, o + 4, o + 3, &c), 0);
            EXPECT_EQ(c, 5);
            ASSERT_EQ(QLVOgetcoef(p, o + 0, o + 0, &c), 0);
            EXPECT_EQ(c, 0);  // dropped N-row element
            // Internal form of the rows: slack bounds and status words.
            const int32_t rowBits[] = {0x1, 0x200, 0x400, 0x610, 0x600};
            for (int i = 1; i <= 5; ++i) EXPECT_EQ(p->a.mstatus_v[i] & 0x7FF, rowBits[i - 1] | kKcbBasic) << i;
            EXPECT_EQ(p->a.dub_v[5], 3.0);  // range row: slack upper bound |range|
        }
    }
}

TEST_F(Load, DroppedElementsKeepTheRoomAsSpare) {
    SmallLp lp;
    lp.val[2] = 1e-9;       // equal to MATRIXTOL: kept
    lp.val[4] = 0.99e-9;    // below: dropped
    p->ca.issv.keepnrows = 1;  // N-row element kept
    ASSERT_EQ(lp.load(p, false), 0);
    EXPECT_EQ(p->ca.icom.nelem, 7);
    EXPECT_EQ(p->ca.icom.nmspar, 1);  // estimate 8, kept 7
}

TEST_F(Load, EntitiesAndSets) {
    // 6 columns, one E row; entities: I x0, R x1 (limit 3.0000001), P x2 (7.9),
    // B x3 (bounds -3..5), S x4 (-2: replaced by 0), I x0 again (ignored, 235).
    std::vector<double> rhs{1}, obj(6, 0), lb{0, 0, 0, -3, 0, 0}, ub{10, 10, 10, 5, 10, 10};
    std::vector<int> start{0, 1, 2, 3, 4, 5, 6}, rind(6, 0);
    std::vector<double> val{1, 1, 1, 1, 1, 1};
    const char *gt = "IRPBSI";
    std::vector<int> gcols{0, 1, 2, 3, 4, 0};
    std::vector<double> lim{0, 3.0000001, 7.9, 0, -2, 0};
    // Two sets: {x5 ref 3, x4 ref 1, x3 ref 2}, {x0 ref 0.5, x1 ref 0.25}.
    std::vector<int> sstart{0, 3, 5}, scols{5, 4, 3, 0, 1};
    std::vector<double> sref{3, 1, 2, 0.5, 0.25};
    const long warn235 = zq_Messaging_RaisedCount(MSG_ALREADYGLOBALENTITY);
    const long warn714 = zq_Messaging_RaisedCount(MSG_NEGATIVESEMICONTINUOUSBOUND);
    ASSERT_EQ(QLVOloadglobal(p, "mip", 6, 1, "E", rhs.data(), nullptr, obj.data(), start.data(), nullptr, rind.data(),
                             val.data(), lb.data(), ub.data(), 6, 2, gt, gcols.data(), lim.data(), "12",
                             sstart.data(), scols.data(), sref.data()),
              0);
    EXPECT_EQ(zq_Messaging_RaisedCount(MSG_ALREADYGLOBALENTITY), warn235 + 1);
    EXPECT_EQ(zq_Messaging_RaisedCount(MSG_NEGATIVESEMICONTINUOUSBOUND), warn714 + 1);
    EXPECT_EQ(p->ca.icom.nglent, 2 + 5);
    EXPECT_EQ(p->ca.icom.nsets, 2);
    EXPECT_EQ(p->ca.icom.nsosm, 5);
    char ct[7] = {};
    ASSERT_EQ(QLVOgetcoltype(p, ct, 0, 5), 0);
    // x4's limit was replaced by 0: a threshold of 0 is no semi-continuous column.
    EXPECT_STREQ(ct, "IRPBCC");
    // Entity records after the sets: types, column numbers (1-based), limits.
    const int32_t types[] = {5, 6, 1, 1, 4 + 16 * 7, 3, 2};
    const double limits[] = {0, 0, 0, 3, 0, 0, 0};
    for (int e = 1; e <= 7; ++e) {
        EXPECT_EQ(p->a.qgtype_v[e], types[e - 1]) << e;
        EXPECT_EQ(p->a.dlim_v[e], limits[e - 1]) << e;
    }
    double b[6];
    ASSERT_EQ(QLVOgetlb(p, b, 3, 3), 0);
    EXPECT_EQ(b[0], 0);
    ASSERT_EQ(QLVOgetub(p, b, 3, 3), 0);
    EXPECT_EQ(b[0], 1);
    // Set members sorted by reference value, sets named "01", "02".
    EXPECT_EQ(p->a.msstart_v[1], 0);
    EXPECT_EQ(p->a.msstart_v[2], 3);
    EXPECT_EQ(p->a.msstart_v[3], 5);
    const int32_t members[] = {5, 4, 6, 2, 1};  // 1-based column numbers
    const double refs[] = {1, 2, 3, 0.25, 0.5};
    for (int m = 1; m <= 5; ++m) {
        EXPECT_EQ(p->a.mscols_v[m], members[m - 1]);
        EXPECT_EQ(p->a.dref_v[m], refs[m - 1]);
    }
    EXPECT_STREQ(NamesManager_GetName(p->setNames, 2, 1), "02");
}

TEST_F(Load, SetsortMatchesAnyOrder) {
    std::mt19937 rng(7);
    for (int n : {0, 1, 2, 3, 7, 8, 100}) {
        std::vector<double> r(n);
        std::vector<int32_t> c(n);
        for (int k = 0; k < n; ++k) r[k] = static_cast<double>(rng() % 20), c[k] = k;
        auto want = r;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(setsrt_sort_by_ref(r.data(), c.data(), n), 1);
        EXPECT_EQ(r, want);
    }
}

// Refusals, each with its message; the table names the case, what to break
// and the catalogue id expected. Refusals at the argument check leave the
// previous problem loaded.
struct Refusal {
    const char *name;
    int message;
    bool keepsOld;
    void (*breakIt)(SmallLp &, const char *&gt, std::vector<int> &gcols, std::vector<double> *&lim,
                    std::vector<int> &sstart, std::vector<int> &scols, std::string &stype, int &ncolsOverride);
};

const Refusal kRefusals[] = {
    {"no starts and no lengths", MSG_INVALID_NOMATBEG, true,
     [](SmallLp &l, auto &, auto &, auto &, auto &, auto &, auto &, int &) { l.start.clear(); l.len.clear(); }},
    {"lengths without starts", MSG_NULLOBJECT, true,
     [](SmallLp &l, auto &, auto &, auto &, auto &, auto &, auto &, int &) { l.start.clear(); }},
    {"P entity without limits", MSG_NULLOBJECT, true,
     [](SmallLp &, const char *&gt, auto &, std::vector<double> *&lim, auto &, auto &, auto &, int &) {
         gt = "P";
         lim = nullptr;
     }},
    {"negative column count", MSG_GENERICERRORMSG, true,
     [](SmallLp &, auto &, auto &, auto &, auto &, auto &, auto &, int &n) { n = -1; }},
    {"negative column length", MSG_GENERICERRORMSG, true,
     [](SmallLp &l, auto &, auto &, auto &, auto &, auto &, auto &, int &) { l.len[2] = -1; }},
    {"range row without ranges", MSG_NULLOBJECT, true,
     [](SmallLp &l, auto &, auto &, auto &, auto &, auto &, auto &, int &) { l.range.clear(); }},
    {"set starts running backwards", MSG_GENERICERRORMSG, true,
     [](SmallLp &, auto &, auto &, auto &, std::vector<int> &s, auto &, auto &, int &) { s = {2, 1}; }},
    {"bad row type", MSG_INVALIDROWTYPE, false,
     [](SmallLp &l, auto &, auto &, auto &, auto &, auto &, auto &, int &) { l.types[2] = 'X'; }},
    {"row index out of range", MSG_INVALIDROWNUMBER, false,
     [](SmallLp &l, auto &, auto &, auto &, auto &, auto &, auto &, int &) { l.rind[3] = 5; }},
    {"bad set type", MSG_INVALIDSETTYPE, false,
     [](SmallLp &, auto &, auto &, auto &, auto &, auto &, std::string &t, int &) { t = "3"; }},
    {"bad column type", MSG_INVALIDCOLUMNTYPE, false,
     [](SmallLp &, const char *&gt, auto &, auto &, auto &, auto &, auto &, int &) { gt = "X"; }},
    {"set member out of range", MSG_INVALIDSETCOL, false,
     [](SmallLp &, auto &, auto &, auto &, auto &, std::vector<int> &c, auto &, int &) { c[1] = 4; }},
    {"entity column out of range", MSG_INVALIDCOLUMNNUM, false,
     [](SmallLp &, auto &, std::vector<int> &g, auto &, auto &, auto &, auto &, int &) { g[0] = -1; }},
};

TEST_F(Load, RefusalsRaiseTheirMessages) {
    for (const Refusal &r : kRefusals) {
        SCOPED_TRACE(r.name);
        SmallLp good;
        ASSERT_EQ(good.load(p, true), 0);
        SmallLp l;
        const char *gt = "I";
        std::vector<int> gcols{1}, sstart{0, 2}, scols{0, 1};
        std::vector<double> limv{0}, sref{1, 2};
        std::vector<double> *lim = &limv;
        std::string stype = "1";
        int ncols = l.ncols;
        r.breakIt(l, gt, gcols, lim, sstart, scols, stype, ncols);
        const long before = zq_Messaging_RaisedCount(r.message);
        const int rc = QLVOloadglobal(p, "bad", ncols, l.nrows, l.types.c_str(), l.rhs.data(),
                                      l.range.empty() ? nullptr : l.range.data(), l.obj.data(),
                                      l.start.empty() ? nullptr : l.start.data(), l.len.empty() ? nullptr : l.len.data(),
                                      l.rind.data(), l.val.data(), l.lb.data(), l.ub.data(), 1, 1, gt, gcols.data(),
                                      lim ? lim->data() : nullptr, stype.c_str(), sstart.data(), scols.data(),
                                      sref.data());
        EXPECT_EQ(rc, 32);
        EXPECT_EQ(zq_Messaging_RaisedCount(r.message), before + 1);
        EXPECT_EQ(p->ca.icom.istate > 0, r.keepsOld);
        if (r.keepsOld) {
            EXPECT_EQ(p->ca.icom.nelem, 8);
        }
    }
}

TEST_F(Load, InfiniteRhsBecomesFreeRowAndQuadraticIsRefused) {
    SmallLp l;
    l.rhs[1] = 1e20;
    const long before = zq_Messaging_RaisedCount(MSG_XOTIDY_INFINITERHS);
    ASSERT_EQ(l.load(p, true), 0);
    EXPECT_EQ(zq_Messaging_RaisedCount(MSG_XOTIDY_INFINITERHS), before + 1);
    char t;
    ASSERT_EQ(QLVOgetrowtype(p, &t, 1, 1), 0);
    EXPECT_EQ(t, 'N');
    double b = -1;
    ASSERT_EQ(QLVOgetrhs(p, &b, 1, 1), 0);
    EXPECT_EQ(b, 0);
    // Quadratic objectives: none in this build; nquads 0 loads, > 0 is refused, 64-bit count above 2^31-1: 696.
    SmallLp q;
    int c1 = 0, c2 = 0;
    double qv = 1;
    EXPECT_EQ(QLVOloadqp(p, "q", q.ncols, q.nrows, q.types.c_str(), q.rhs.data(), q.range.data(), q.obj.data(),
                         q.start.data(), nullptr, q.rind.data(), q.val.data(), q.lb.data(), q.ub.data(), 0, &c1, &c2,
                         &qv),
              0);
    EXPECT_EQ(QLVOloadqp(p, "q", q.ncols, q.nrows, q.types.c_str(), q.rhs.data(), q.range.data(), q.obj.data(),
                         q.start.data(), nullptr, q.rind.data(), q.val.data(), q.lb.data(), q.ub.data(), 1, &c1, &c2,
                         &qv),
              32);
    EXPECT_EQ(p->ca.icom.istate, 1);  // refused before unloading
    std::vector<long long> s64(q.start.begin(), q.start.end());
    const long before696 = zq_Messaging_RaisedCount(MSG_LIMITEXCEEDED);
    EXPECT_EQ(QLVOloadqp64(p, "q", q.ncols, q.nrows, q.types.c_str(), q.rhs.data(), q.range.data(), q.obj.data(),
                           s64.data(), nullptr, q.rind.data(), q.val.data(), q.lb.data(), q.ub.data(), 2147483648LL,
                           &c1, &c2, &qv),
              32);
    EXPECT_EQ(zq_Messaging_RaisedCount(MSG_LIMITEXCEEDED), before696 + 1);
    EXPECT_EQ(QLVOloadlp64(p, "q", q.ncols, q.nrows, q.types.c_str(), q.rhs.data(), q.range.data(), q.obj.data(),
                           s64.data(), nullptr, q.rind.data(), q.val.data(), q.lb.data(), q.ub.data()),
              0);
    EXPECT_EQ(p->ca.icom.nelem, 8);
}

TEST_F(Load, QueryRangeChecksAndCapacity) {
    SmallLp l;
    ASSERT_EQ(l.load(p, true), 0);
    double v[4];
    struct Case {
        int first, last, rc;
        bool rows;
        int message;
    } cases[] = {
        {-1, 2, 32, false, MSG_INVALIDCOLRANGE}, {0, 4, 32, false, MSG_INVALIDCOLRANGE},
        {-1, 0, 32, true, MSG_INVALIDROWRANGE},  {0, 5, 32, true, MSG_INVALIDROWRANGE},
        {2, 1, 0, false, 0},                     {3, 3, 0, true, 0},
    };
    for (const Case &c : cases) {
        const long before = c.message ? zq_Messaging_RaisedCount(c.message) : 0;
        const int rc = c.rows ? QLVOgetrhs(p, v, c.first, c.last) : QLVOgetobj(p, v, c.first, c.last);
        EXPECT_EQ(rc, c.rc) << c.first << ".." << c.last;
        if (c.message) {
            EXPECT_EQ(zq_Messaging_RaisedCount(c.message), before + 1);
        }
    }
    // Count only, then a capacity too small: the total is reported, exactly maxcoeffs written.
    int n = -1;
    ASSERT_EQ(QLVOgetcols(p, nullptr, nullptr, nullptr, 0, &n, 0, 3), 0);
    EXPECT_EQ(n, 8);
    int st[5] = {-7, -7, -7, -7, -7}, ri[8];
    double dv[8];
    std::fill(ri, ri + 8, -7);
    ASSERT_EQ(QLVOgetcols(p, st, ri, dv, 4, &n, 0, 3), 0);
    EXPECT_EQ(n, 8);
    EXPECT_EQ(ri[3], 1);
    EXPECT_EQ(ri[4], -7);
    EXPECT_EQ(st[4], -7);  // final start entry only when everything fitted
    // Null start array with index arrays given: nothing written through it.
    ASSERT_EQ(QLVOgetcols(p, nullptr, ri, dv, 8, &n, 0, 3), 0);
    double c;
    long before = zq_Messaging_RaisedCount(MSG_INVALIDCOLUMNNUM);
    EXPECT_EQ(QLVOgetcoef(p, 9, 9, &c), 32);  // both invalid: the column is reported
    EXPECT_EQ(zq_Messaging_RaisedCount(MSG_INVALIDCOLUMNNUM), before + 1);
    before = zq_Messaging_RaisedCount(MSG_INVALIDROWNUMBER);
    EXPECT_EQ(QLVOgetcoef(p, 9, 0, &c), 32);
    EXPECT_EQ(zq_Messaging_RaisedCount(MSG_INVALIDROWNUMBER), before + 1);
    QLVOunloadprob(p);  // returns the pending error code of the last query
    ASSERT_EQ(p->ca.icom.istate, 0);
    before = zq_Messaging_RaisedCount(MSG_NOPROBLEMINPUT);
    EXPECT_EQ(QLVOgetobj(p, v, 0, 0), 32);
    EXPECT_EQ(QLVOrowwise(p), 32);
    EXPECT_EQ(zq_Messaging_RaisedCount(MSG_NOPROBLEMINPUT), before + 2);
}

TEST_F(Load, ScaledValuesLeaveUnscaled) {
    SmallLp l;
    ASSERT_EQ(l.load(p, true), 0);
    // Column x3 (sequence kscol+3) with factor 4, row r4 with factor 1/2: stored values scaled.
    const int j = p->ca.icom.kscol + 3, i = 5;
    p->a.mstatus_v[j] = (p->a.mstatus_v[j] & 0x00FFFFFF) | (66 << 24);
    p->a.mstatus_v[i] = (p->a.mstatus_v[i] & 0x00FFFFFF) | (63 << 24);
    p->a.dobj_v[j] *= 4;
    p->a.dlb_v[j] /= 4;
    p->a.dub_v[j] /= 4;
    p->a.drhs_v[i] *= 0.5;
    p->a.dub_v[i] *= 0.5;
    for (int64_t q = p->a.mstart_v[j]; q < p->a.mstart_v[j] + p->a.mnel_v[j]; ++q)
        p->a.dmatval_v[q] *= 4 * (p->a.mrwind_v[q] == i ? 0.5 : 1);
    double v;
    ASSERT_EQ(QLVOgetobj(p, &v, 3, 3), 0);
    EXPECT_EQ(v, 3.5);
    ASSERT_EQ(QLVOgetlb(p, &v, 3, 3), 0);
    EXPECT_EQ(v, -2);
    ASSERT_EQ(QLVOgetrhs(p, &v, 4, 4), 0);
    EXPECT_EQ(v, 10);
    ASSERT_EQ(QLVOgetrhsrange(p, &v, 4, 4), 0);
    EXPECT_EQ(v, 3);
    ASSERT_EQ(QLVOgetcoef(p, 4, 3, &v), 0);
    EXPECT_EQ(v, 5);
    int n, ci[2];
    double dv[2];
    ASSERT_EQ(QLVOgetrows(p, nullptr, ci, dv, 2, &n, 4, 4), 0);
    EXPECT_EQ(dv[1], 5);
    // A zero scale byte counts as 64 (factor 1).
    EXPECT_EQ(mat_scale_factor(0), 1.0);
    EXPECT_EQ(mat_scale_factor(66 << 24), 4.0);
}

// A random sparse matrix: the row-wise copy is the transpose; rebuilding the
// column-wise copy from it gives the columns back with rows ascending.
TEST_F(Load, RowwiseCopyIsTheTransposeAndBack) {
    std::mt19937 rng(42);
    const int nrows = 60, ncols = 80;
    std::vector<int> start{0}, rind;
    std::vector<double> val;
    std::vector<std::vector<double>> dense(nrows, std::vector<double>(ncols, 0));
    for (int j = 0; j < ncols; ++j) {
        for (int i = nrows - 1; i >= 0; --i)  // descending rows: the rebuild must sort them
            if (rng() % 7 == 0) {
                const double v = 1 + rng() % 100;
                rind.push_back(i);
                val.push_back(v);
                dense[i][j] = v;
            }
        start.push_back(static_cast<int>(rind.size()));
    }
    std::string types(nrows, 'L');
    std::vector<double> rhs(nrows, 1), obj(ncols, 0), lb(ncols, 0), ub(ncols, 1);
    p->ca.issv.nrxtra = 3;  // spare rows shift the columns' sequence numbers
    p->ca.issv.nmxtra = 11;
    ASSERT_EQ(QLVOloadlp(p, "rnd", ncols, nrows, types.c_str(), rhs.data(), nullptr, obj.data(), start.data(), nullptr,
                         rind.data(), val.data(), lb.data(), ub.data()),
              0);
    EXPECT_EQ(p->ca.icom.kscol, nrows + 3 + 1);
    ASSERT_EQ(QLVOrowwise(p), 0);
    EXPECT_EQ(p->ca.icom.probstatus & kStRowWiseBits, kStRowWiseBits);
    const int k0 = p->ca.icom.kscol;
    int64_t total = 0;
    for (int i = 1; i <= nrows; ++i) {
        int last = -1;
        for (int64_t q = p->a.rw_mstart_v[i]; q < p->a.rw_mstart_v[i] + p->a.rw_mnel_v[i]; ++q) {
            const int j = p->a.rw_mcolind_v[q] - k0;
            EXPECT_GT(j, last);
            last = j;
            EXPECT_EQ(p->a.rw_dmatval_v[q], dense[i - 1][j]);
            ++total;
        }
    }
    EXPECT_EQ(total, static_cast<int64_t>(rind.size()));
    zq_colwis(p);
    EXPECT_TRUE(p->ca.icom.probstatus & kStColSorted);
    EXPECT_EQ(p->ca.icom.nelem, static_cast<int64_t>(rind.size()));
    for (int j = 0; j < ncols; ++j) {
        int64_t q = p->a.mstart_v[k0 + j];
        ASSERT_EQ(p->a.mnel_v[k0 + j], start[j + 1] - start[j]);
        for (int i = 0; i < nrows; ++i)
            if (dense[i][j] != 0) {
                EXPECT_EQ(p->a.mrwind_v[q], i + 1);
                EXPECT_EQ(p->a.dmatval_v[q], dense[i][j]);
                ++q;
            }
    }
    // Fixed-at-zero columns are left out of the solvers' copy unless ifkeepart asks for them.
    const int fixedCol = k0 + 5;
    p->a.mstatus_v[fixedCol] |= kKcbArt;
    p->a.dlb_v[fixedCol] = 0.0;
    p->ca.icom.ifkeepart = 0;
    ASSERT_EQ(zq_rowwis(p), 0);
    EXPECT_FALSE(p->ca.icom.probstatus & kStRowAll);
    int64_t kept = 0;
    for (int i = 1; i <= nrows; ++i) kept += p->a.rw_mnel_v[i];
    EXPECT_EQ(kept, total - (start[6] - start[5]));
    int n = 0;
    ASSERT_EQ(QLVOgetrows(p, nullptr, nullptr, nullptr, 0, &n, 0, nrows - 1), 0);  // rebuilds with every column
    EXPECT_EQ(n, total);
    EXPECT_TRUE(p->ca.icom.probstatus & kStRowAll);
}

TEST_F(Load, CompactionClosesGaps) {
    SmallLp l;
    ASSERT_EQ(l.load(p, true), 0);
    const int k0 = p->ca.icom.kscol;
    // Make a gap: drop the first element of column x1 (row r1) and of column x3.
    auto &ic = p->ca.icom;
    p->a.mstart_v[k0 + 1] += 1;
    p->a.mnel_v[k0 + 1] -= 1;
    p->a.mnel_v[k0 + 3] -= 1;
    ic.nelem -= 2;
    mat_compact_columns(p);
    EXPECT_EQ(ic.nelem, 6);
    EXPECT_EQ(p->a.mstart_v[ic.nseq + 1], p->ca.issv.matrixbase + 6);
    double c;
    ASSERT_EQ(QLVOgetcoef(p, 2, 1, &c), 0);
    EXPECT_EQ(c, -1);
    ASSERT_EQ(QLVOgetcoef(p, 4, 3, &c), 0);
    EXPECT_EQ(c, 0);  // x3's first element (r2) is gone, its last (r4, 5) moved down
    ASSERT_EQ(QLVOgetcoef(p, 2, 3, &c), 0);
    EXPECT_EQ(c, 4);
    // A gap only after the last column: nothing moves.
    p->a.mnel_v[ic.nseq] -= 1;
    ic.nelem -= 1;
    mat_compact_columns(p);
    EXPECT_EQ(p->a.mstart_v[ic.nseq + 1], p->ca.issv.matrixbase + 5);
    // Rows: build, open a gap in row 1, compact.
    ASSERT_EQ(mat_build_rowwise(p), 0);
    const int64_t rowEnd = p->a.rw_mstart_v[ic.nrow + 1];
    p->a.rw_mnel_v[2] -= 1;
    mat_compact_rows(p);
    EXPECT_EQ(p->a.rw_mstart_v[ic.nrow + 1], rowEnd - 1);
}

TEST(MatTranspose, BlockOfColumns) {
    // Columns 1..3 (1-based arrays), rows 1..3.
    const int64_t cs[] = {0, 0, 2, 3};
    const int32_t cn[] = {0, 2, 1, 2};
    const int32_t ri[] = {1, 3, 2, 1, 3};
    const double v[] = {10, 30, 22, 13, 33};
    int64_t rs[5] = {};
    int32_t work[4], oc[5];
    double ov[5];
    int64_t n = -1;
    EXPECT_EQ(mat_transpose_block(1, 3, cs, cn, ri, v, 1, 3, rs, work, oc, ov, 4, &n, 0, 1), -3);
    EXPECT_EQ(n, 5);
    ASSERT_EQ(mat_transpose_block(1, 3, cs, cn, ri, v, 1, 3, rs, work, oc, ov, 5, &n, 0, 1), 0);
    EXPECT_EQ(std::vector<int64_t>(rs + 1, rs + 5), (std::vector<int64_t>{0, 2, 3, 5}));
    EXPECT_EQ(std::vector<int32_t>(oc, oc + 5), (std::vector<int32_t>{3, 1, 2, 3, 1}));  // descending per row
    EXPECT_EQ(std::vector<double>(ov, ov + 5), (std::vector<double>{13, 10, 22, 33, 30}));
    int64_t only[3] = {-1, -1, -1};
    EXPECT_EQ(mat_transpose_block(1, 3, cs, cn, ri, v, 2, 1, only, work, oc, ov, 5, &n, 7, 1), 0);
    EXPECT_EQ(only[2], 7);
    EXPECT_EQ(n, 0);
}

// The bundled models: read with the MPS reader, loaded from arrays, read back.
std::vector<std::string> Models(const char *set) {
    std::vector<std::string> out;
    const std::string dir = std::string(QLVO_SHARED_DATA_DIR) + "/" + set;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d)) {
            std::string n = e->d_name;
            if (n.size() > 7 && n.compare(n.size() - 7, 7, ".mps.gz") == 0) out.push_back(dir + "/" + n);
        }
        closedir(d);
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(Load, BundledModelsLoadAndReadBack) {
    int loaded = 0;
    for (const char *set : {"netlib", "miplib3"}) {
        for (const std::string &path : Models(set)) {
            SCOPED_TRACE(path);
            MpsTestClient c;
            MpsTestOptions o;
            o.keepNRows = 1;
            ASSERT_EQ(MpsTestRead(c, path.c_str(), o), 0);
            c.finish();
            const int m = c.nRows(), n = c.nCols();
            std::string types(m, 'N');
            std::vector<double> rhs(m, 0), range(m, 0);
            for (int i = 1; i <= m; ++i) {
                switch (c.rowType[i]) {
                    case MpsVectorBoundsTypesEnum_LO: types[i - 1] = 'G', rhs[i - 1] = c.rowLo[i]; break;
                    case MpsVectorBoundsTypesEnum_UP: types[i - 1] = 'L', rhs[i - 1] = c.rowUp[i]; break;
                    case MpsVectorBoundsTypesEnum_FX: types[i - 1] = 'E', rhs[i - 1] = c.rowLo[i]; break;
                    case MpsVectorBoundsTypesEnum_RG:
                        types[i - 1] = 'R', rhs[i - 1] = c.rowUp[i], range[i - 1] = c.rowUp[i] - c.rowLo[i];
                        break;
                    default: break;
                }
            }
            // Columns by counting sort of the reader's elements.
            std::vector<int> start(n + 1, 0), rind(c.elems.size());
            std::vector<double> val(c.elems.size());
            for (auto &e : c.elems) ++start[e.col];
            for (int j = 1; j <= n; ++j) start[j] += start[j - 1];
            std::vector<int> fill(start.begin(), start.end() - 1);
            for (auto &e : c.elems) {
                const int at = fill[e.col - 1]++;
                rind[at] = e.row - 1;
                val[at] = e.val;
            }
            std::vector<char> gt;
            std::vector<int> gcols;
            for (int j = 1; j <= n; ++j)
                if (c.colDisc[j]) gt.push_back('I'), gcols.push_back(j - 1);
            ASSERT_EQ(QLVOloadglobal(p, "model", n, m, types.c_str(), rhs.data(), range.data(), c.obj.data() + 1,
                                     start.data(), nullptr, rind.data(), val.data(), c.colLb.data() + 1,
                                     c.colUb.data() + 1, static_cast<int>(gt.size()), 0, gt.data(), gcols.data(),
                                     nullptr, nullptr, nullptr, nullptr, nullptr),
                      0);
            // Expected: elements of magnitude at least MATRIXTOL; checksum over (row, column, value).
            long long want = 0;
            double wantSum = 0;
            for (auto &e : c.elems)
                if (std::fabs(e.val) >= 1e-9) {
                    ++want;
                    wantSum += e.val * (1 + (e.row * 31 + e.col) % 97);
                }
            EXPECT_EQ(p->ca.icom.nrow, m);
            EXPECT_EQ(p->ca.icom.ncol, n);
            EXPECT_EQ(p->ca.icom.nelem, want);
            EXPECT_EQ(p->ca.icom.nglent, static_cast<int>(gt.size()));
            if (n == 0) continue;
            int cnt = 0;
            ASSERT_EQ(QLVOgetcols(p, nullptr, nullptr, nullptr, 0, &cnt, 0, n - 1), 0);
            ASSERT_EQ(cnt, want);
            std::vector<int> st(n + 1), ri(cnt), ci(cnt), rs(m + 1);
            std::vector<double> dv(cnt), rv(cnt);
            ASSERT_EQ(QLVOgetcols(p, st.data(), ri.data(), dv.data(), cnt, &cnt, 0, n - 1), 0);
            double gotSum = 0;
            for (int j = 0; j < n; ++j)
                for (int q = st[j]; q < st[j + 1]; ++q) gotSum += dv[q] * (1 + ((ri[q] + 1) * 31 + j + 1) % 97);
            EXPECT_DOUBLE_EQ(gotSum, wantSum);
            // Row-wise read back holds exactly the same triplets.
            ASSERT_EQ(QLVOgetrows(p, rs.data(), ci.data(), rv.data(), cnt, &cnt, 0, m - 1), 0);
            struct Triplet {
                int r, c;
                double v;
                bool operator<(const Triplet &o) const { return r != o.r ? r < o.r : c != o.c ? c < o.c : v < o.v; }
                bool operator==(const Triplet &o) const { return r == o.r && c == o.c && v == o.v; }
            };
            std::vector<Triplet> byCol, byRow;
            for (int j = 0; j < n; ++j)
                for (int q = st[j]; q < st[j + 1]; ++q) byCol.push_back({ri[q], j, dv[q]});
            for (int i = 0; i < m; ++i)
                for (int q = rs[i]; q < rs[i + 1]; ++q) byRow.push_back({i, ci[q], rv[q]});
            std::sort(byCol.begin(), byCol.end());
            std::sort(byRow.begin(), byRow.end());
            EXPECT_TRUE(byCol == byRow);
            std::vector<char> ct(n);
            ASSERT_EQ(QLVOgetcoltype(p, ct.data(), 0, n - 1), 0);
            // Integer columns with bounds 0 and 1 come back as binaries.
            EXPECT_EQ(std::count(ct.begin(), ct.end(), 'I') + std::count(ct.begin(), ct.end(), 'B'),
                      static_cast<long>(gt.size()));
            ++loaded;
        }
    }
    EXPECT_GT(loaded, 10);
}

}  // namespace

namespace {
// Without a limit array semi-continuous columns get limit 1; with CSTYLE 0 the
// entity columns, set starts and members count from 1.
TEST_F(Load, EntitiesWithoutLimitsAndOneBased) {
    setCstyle(0);
    const double rhs[] = {1}, obj[] = {0, 0, 0}, lb[] = {0, 0, 0}, ub[] = {9, 9, 9}, val[] = {1, 1, 1};
    const int start[] = {1, 2, 3, 4}, rind[] = {1, 1, 1}, gcols[] = {1, 2}, sstart[] = {1, 3}, scols[] = {3, 2};
    const double sref[] = {2, 1};
    ASSERT_EQ(QLVOloadglobal(p, "s", 3, 1, "L", rhs, nullptr, obj, start, nullptr, rind, val, lb, ub, 2, 1, "SR", gcols,
                             nullptr, "2", sstart, scols, sref),
              0);
    char ct[4] = {};
    ASSERT_EQ(QLVOgetcoltype(p, ct, 1, 3), 0);
    EXPECT_STREQ(ct, "SRC");
    EXPECT_EQ(p->a.dlim_v[2], 1.0);
    EXPECT_EQ(p->a.dlim_v[3], 1.0);
    EXPECT_EQ(p->a.qgtype_v[1], 6);
    EXPECT_EQ(p->a.mscols_v[1], 2);  // sorted: reference 1 first
    EXPECT_EQ(p->a.mscols_v[2], 3);
    // Message positions follow the caller's numbering: a bad row index 2 is reported as given.
    const int badRind[] = {1, 2, 1};
    const long before = zq_Messaging_RaisedCount(MSG_INVALIDROWNUMBER);
    EXPECT_EQ(QLVOloadlp(p, "s", 3, 1, "L", rhs, nullptr, obj, start, nullptr, badRind, val, lb, ub), 32);
    EXPECT_EQ(zq_Messaging_RaisedCount(MSG_INVALIDROWNUMBER), before + 1);
    EXPECT_NE(std::strstr(p->ms.msg.lastErrorText, "Row number 2 is invalid"), nullptr) << p->ms.msg.lastErrorText;
}
}  // namespace

// The solution cursor and the single-value getters: a small LP with every row
// type walked item by item (limits, activities, type letters, two-letter
// statuses, names), the value getters against the array getter, their
// refusals, the sign factors' precedence, the barrier's iterate and the
// checksums of an empty problem.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/problem.h"
#include "msg/messaging.h"
#include "prob/loadprob.h"
#include "qlvo.h"
#include "simplex/library_problem_fixture.h"
#include "solve/optcon.h"
#include "solve/solution.h"

namespace {

class Cursor : public LibraryProblem {
  protected:
    // min -x0 - 2 x1 + x2 s.t.
    //   r0: x0 + x1 <= 4, r1: x1 - x2 >= -1, r2: x0 + x2 = 3, r3: 1 <= x0 - x1 + x2 <= 6 (range 5)
    //   0 <= x0 <= 3, 0 <= x1, 0 <= x2 <= 10.
    void load() {
        const char types[] = {'L', 'G', 'E', 'R'};
        const double rhs[] = {4, -1, 3, 6}, range[] = {0, 0, 0, 5}, obj[] = {-1, -2, 1};
        const int start[] = {0, 3, 6, 9}, ind[] = {0, 2, 3, 0, 1, 3, 1, 2, 3};
        const double val[] = {1, 1, 1, 1, 1, -1, -1, 1, 1}, lb[] = {0, 0, 0}, ub[] = {3, 1e20, 10};
        ASSERT_EQ(QLVOloadlp_internal(p, "cur", 3, 4, types, rhs, range, obj, start, nullptr, ind, val, lb, ub), 0);
        ASSERT_EQ(QLVOaddnames(p, 1, "r0\0r1\0r2\0r3", 0, 3), 0);
        ASSERT_EQ(QLVOaddnames(p, 2, "x0\0x1\0x2", 0, 2), 0);
    }
};

TEST_F(Cursor, WalksRowsThenColumnsWithLimitsAndStatuses) {
    load();
    ASSERT_EQ(QLVOlpoptimize_internal(p, ""), 0);
    ASSERT_EQ(p->ca.icom.lpstatus, 1);
    std::vector<double> x(3), slack(4), dual(4), dj(3);
    ASSERT_EQ(QLVOgetlpsol_internal(p, x.data(), slack.data(), dual.data(), dj.data()), 0);
    struct Row {
        char letter;
        double lower, upper, rhs;
    };
    const Row rows[] = {{'L', -1e20, 4, 4}, {'G', -1, 1e20, -1}, {'E', 3, 3, 3}, {'L', 1, 6, 6}};
    SolutionCursor c;
    int error = 0, items = 0;
    for (int more = sp_cursor_open(p, &c, 1, 0, 1, 1, 0, 0, &error); more; more = sp_cursor_next(p, &c, &error)) {
        const std::string what = std::string(c.inColumns ? "column " : "row ") + std::to_string(c.position);
        const int k = c.position - 1;
        if (!c.inColumns) {
            ASSERT_LT(k, 4);
            EXPECT_EQ(c.name, "r" + std::to_string(k)) << what;
            EXPECT_EQ(c.typeLetter, rows[k].letter) << what;
            EXPECT_DOUBLE_EQ(c.lowerLimit, rows[k].lower) << what;
            EXPECT_DOUBLE_EQ(c.upperLimit, rows[k].upper) << what;
            EXPECT_DOUBLE_EQ(c.rhs, rows[k].rhs) << what;
            EXPECT_DOUBLE_EQ(c.value, slack[k]) << what;
            EXPECT_DOUBLE_EQ(c.dual, dual[k]) << what;
            EXPECT_NEAR(c.activity, c.rhs - c.value, 1e-12) << what;
            if (c.typeLetter == 'E') {
                EXPECT_STREQ(c.status, "EQ") << what;
            }
        } else {
            ASSERT_LT(k, 3);
            EXPECT_EQ(c.name, "x" + std::to_string(k)) << what;
            EXPECT_EQ(c.typeLetter, 'C');
            EXPECT_DOUBLE_EQ(c.value, x[k]) << what;
            EXPECT_DOUBLE_EQ(c.dual, dj[k]) << what;
            // A basic column is "BS"; a nonbasic one "UL" at its upper bound, else "LL".
            const bool basic = !std::strcmp(c.status, "BS");
            if (std::fabs(dj[k]) > 1e-9) {
                EXPECT_FALSE(basic) << what;
            }
            if (!basic) {
                EXPECT_STREQ(c.status, std::fabs(x[k] - c.upperLimit) < 1e-9 ? "UL" : "LL") << what;
            }
        }
        ++items;
    }
    EXPECT_EQ(error, 0);
    EXPECT_EQ(items, 7);
    sp_cursor_close(p, &c);
}

TEST_F(Cursor, ValueGettersAgreeWithTheArraysAndRefuseWhatTheyMust) {
    load();
    double v = 0.0, d = 0.0;
    // No solution yet.
    EXPECT_NE(QLVOgetlpsolvalue(p, 1, 0, &v, &d), 0);
    ASSERT_EQ(QLVOlpoptimize_internal(p, ""), 0);
    std::vector<double> x(3), slack(4), dual(4), dj(3);
    ASSERT_EQ(QLVOgetlpsol_internal(p, x.data(), slack.data(), dual.data(), dj.data()), 0);
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(QLVOgetlpsolvalue(p, 1, i, &v, &d), 0);
        EXPECT_DOUBLE_EQ(v, slack[i]);
        EXPECT_DOUBLE_EQ(d, dual[i]);
    }
    for (int j = 0; j < 3; ++j) {
        ASSERT_EQ(QLVOgetlpsolvalue(p, 2, j, &v, nullptr), 0);
        EXPECT_DOUBLE_EQ(v, x[j]);
        ASSERT_EQ(QLVOgetlpsolvalue(p, 2, j, nullptr, &d), 0);
        EXPECT_DOUBLE_EQ(d, dj[j]);
    }
    struct Refusal {
        int type, index, message;
    };
    for (const Refusal r : {Refusal{1, 4, MSG_INDEXOUTOFBOUNDS}, Refusal{1, -1, MSG_INDEXOUTOFBOUNDS},
                            Refusal{2, 3, MSG_INDEXOUTOFBOUNDS}}) {
        const long before = zq_Messaging_RaisedCount(r.message);
        EXPECT_NE(QLVOgetlpsolvalue(p, r.type, r.index, &v, &d), 0);
        EXPECT_EQ(zq_Messaging_RaisedCount(r.message) - before, 1);
    }
    // No integer solution is stored.
    const long before = zq_Messaging_RaisedCount(MSG_MIPSOLNOTAVAILABLE);
    EXPECT_NE(QLVOgetmipsolvalue(p, 2, 0, &v), 0);
    EXPECT_EQ(zq_Messaging_RaisedCount(MSG_MIPSOLNOTAVAILABLE) - before, 1);
    EXPECT_NE(QLVOgetmipsolvalue(p, 2, 7, &v), 0);
}

TEST_F(Cursor, DualFlagComesBeforeTheStatusInTheSigns) {
    load();
    ASSERT_EQ(QLVOlpoptimize_internal(p, ""), 0);
    std::vector<double> dual(4), inDual(4);
    ASSERT_EQ(QLVOgetlpsol_internal(p, nullptr, nullptr, dual.data(), nullptr), 0);
    // A negative status gives zero signs, unless the dual's flag is up.
    const int keep = p->ca.icom.lpstatus;
    p->ca.icom.lpstatus = -1;
    p->ca.icom.indual = 1;
    ASSERT_EQ(QLVOgetlpsol_internal(p, nullptr, nullptr, inDual.data(), nullptr), 0);
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(inDual[i], dual[i]) << i;
    p->ca.icom.indual = 0;
    ASSERT_EQ(QLVOgetlpsol_internal(p, nullptr, nullptr, inDual.data(), nullptr), 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(inDual[i], 0.0) << i;
    p->ca.icom.lpstatus = keep;
}

TEST_F(Cursor, BarrierRunAsksForItsIterate) {
    load();
    ASSERT_EQ(QLVOlpoptimize_internal(p, ""), 0);
    std::vector<double> x(3, -7.0);
    p->ca.icom.function_context |= 1;
    EXPECT_NE(QLVOgetlpsol_internal(p, x.data(), nullptr, nullptr, nullptr), 0);
    p->ca.icom.function_context &= ~1;
    EXPECT_EQ(QLVOgetlpsol_internal(p, x.data(), nullptr, nullptr, nullptr), 0);
}

TEST_F(Cursor, EmptyProblemRecordsNoChecksum) {
    ASSERT_EQ(QLVOloadlp_internal(p, "empty", 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr),
              0);
    ASSERT_EQ(QLVOlpoptimize_internal(p, ""), 0);
    p->ca.issv.CalcLastGetLpCheckSum = 1;
    ASSERT_EQ(QLVOgetlpsol_internal(p, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_STREQ(p->ca.ccom.sLastGetLpCheckSum.text ? p->ca.ccom.sLastGetLpCheckSum.text : "", "");
}

}  // namespace

// Postsolve undo of each record kind on a small original problem, one table
// of fixtures: the record pushed, the work arrays before the walk, and the
// values, statuses, duals and reduced costs after it. Also the records the
// walk refuses (an undo that is not built, an index outside the original
// problem, a record longer than the stack) and the walk without a basis.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/problem.h"
#include "presolve/postsolve.h"
#include "presolve/presolve_state.h"
#include "presolve/presolve_util.h"
#include "small_lp_fixture.h"

namespace {

constexpr int32_t kRestored = 0x10, kBasic = 0x2, kUpper = 0x4, kValue = 0x100, kLower = 0;

// The original problem is the small LP of the fixture.
class PostsolveUndo : public SmallLp {
  protected:
    void SetUp() override {
        SmallLp::SetUp();
        int status = -1;
        presolve_state_alloc(p, &s, 128, &status);
        ASSERT_EQ(status, 0);
        w.prob = p;
    }
    void TearDown() override {
        postsolve_work_free(&w);
        presolve_state_free(p, &s);
        SmallLp::TearDown();
    }

  public:
    void push(int32_t opcode, std::vector<int32_t> ints, std::vector<double> dbls) {
        ASSERT_EQ(presolve_ops_reserve(p, s, static_cast<int32_t>(ints.size()), static_cast<int32_t>(dbls.size())), 0);
        for (int32_t v : ints) presolve_ops_int(s, v);
        for (double v : dbls) presolve_ops_dbl(s, v);
        ASSERT_EQ(presolve_ops_push_opcode(p, s, opcode), 0);
    }

  protected:
    void start(uint8_t flags) {
        w.flags = flags | POSTSOLVE_ORIGINAL;
        ASSERT_EQ(postsolve_work_init(&w, s), 0);
    }
    PresolveState *s = nullptr;
    PostsolveWork w{};
};

struct Expect {
    int32_t seq;    // column 1..4, or row -1..-3
    int32_t status; // basis bits and the not-restored mark
    double value;   // x of a column (NAN: not checked)
    double dual;    // reduced cost of a column, dual of a row (NAN: not checked)
};

struct Fixture {
    const char *what;
    uint8_t flags;
    std::function<void(PostsolveUndo &)> records;  // pushes the records
    std::function<void(PostsolveWork &)> before;   // the presolved solution, scattered
    std::vector<Expect> after;
};

class PostsolveTable : public PostsolveUndo {
  public:
    void run(const Fixture &f) {
        SCOPED_TRACE(f.what);
        presolve_state_free(p, &s);
        int status = 0;
        presolve_state_alloc(p, &s, 128, &status);
        postsolve_work_free(&w);
        f.records(*this);
        start(f.flags);
        if (f.before) f.before(w);
        ASSERT_EQ(postsolve_undo_ops(&w), 0);
        EXPECT_EQ(w.ipos, 0);
        EXPECT_EQ(w.dpos, 0);
        for (const Expect &e : f.after) {
            const bool row = e.seq < 0;
            const int32_t k = row ? -e.seq : e.seq;
            const int32_t st = (row ? w.row_status[k] : w.col_status[k]) & (0x10e | kRestored);
            EXPECT_EQ(st, e.status) << (row ? "row " : "column ") << k;
            if (!row && !std::isnan(e.value)) {
                EXPECT_DOUBLE_EQ(w.x[k], e.value) << "column " << k;
            }
            if (!std::isnan(e.dual) && (w.flags & POSTSOLVE_DUALS)) {
                EXPECT_NEAR(row ? w.dual[k] : w.redcost[k], e.dual, 1e-12) << (row ? "row " : "column ") << k;
            }
        }
    }
};

TEST_F(PostsolveTable, EachRecordIsUndone) {
    const double kAny = NAN;
    const uint8_t duals = POSTSOLVE_DUALS | POSTSOLVE_BASIS;
    const Fixture fixtures[] = {
        {"fixed column, negative reduced cost: at upper", duals,
         [](PostsolveUndo &t) { t.push(PSOP_FIXED_COLUMN, {3}, {3.0, 2.0}); },
         [](PostsolveWork &w) { w.dual[1] = -4.0; },  // 3 + 5 x (-4) = -17
         {{3, kUpper, 2.0, -17.0}}},
        {"fixed column, non-negative reduced cost: at lower", duals,
         [](PostsolveUndo &t) { t.push(PSOP_FIXED_COLUMN, {3}, {3.0, 2.0}); }, nullptr, {{3, kLower, 2.0, 3.0}}},
        {"column at bound, side 0: at value", duals,
         [](PostsolveUndo &t) { t.push(PSOP_COLUMN_AT_BOUND, {4, 0}, {4.0, 1.5}); }, nullptr,
         {{4, kValue, 1.5, 4.0}}},
        {"column at bound, side 2: at upper", duals,
         [](PostsolveUndo &t) { t.push(PSOP_COLUMN_AT_BOUND, {4, 2}, {-4.0, 5.0}); },
         [](PostsolveWork &w) { w.dual[3] = 1.0; },  // -4 + 6 x 1 = 2
         {{4, kUpper, 5.0, 2.0}}},
        {"row bound on a column removed with it: the row takes over", duals,
         [](PostsolveUndo &t) { t.push(PSOP_ROW_BOUND, {1, 3, 1}, {3.0, 5.0, 0.5}); }, nullptr,
         {{3, kBasic, 0.5, 0.0}, {-1, kUpper, kAny, -0.6}}},
        {"row bound, column at lower on the row's bound: the row takes over", duals,
         [](PostsolveUndo &t) { t.push(PSOP_ROW_BOUND, {1, 3, 1}, {3.0, 5.0, 0.5}); },
         [](PostsolveWork &w) {
             w.col_status[3] = kLower;
             w.x[3] = 0.5;
         },
         {{3, kBasic, 0.5, 0.0}, {-1, kUpper, kAny, -0.6}}},
        {"row bound, basic column: nothing changes", duals,
         [](PostsolveUndo &t) { t.push(PSOP_ROW_BOUND, {1, 3, 2}, {3.0, 5.0, 4.0}); },
         [](PostsolveWork &w) {
             w.col_status[3] = kBasic;
             w.x[3] = 1.0;
         },
         {{3, kBasic, 1.0, kAny}, {-1, kBasic, kAny, 0.0}}},
        {"forcing row without duals: row basic, columns at their values", POSTSOLVE_BASIS,
         [](PostsolveUndo &t) { t.push(PSOP_FORCING_ROW, {1, 3, 2, 2, 2}, {1.0, 0.0, 1.0, 3.0, 5.0, -5.0}); },
         nullptr, {{1, kLower, 0.0, kAny}, {3, kUpper, 5.0, kAny}, {-2, kBasic, kAny, kAny}}},
        {"forcing row with a column of negative ratio: it becomes basic", duals,
         [](PostsolveUndo &t) { t.push(PSOP_FORCING_ROW, {1, 3, 2, 2, 1}, {-2.0, 0.0, 1.0, 3.0, 0.0, 5.0}); },
         nullptr,
         // column 1: value -2, q = -2; column 3: value 3, q = 0.6: y = 2 on row 1 at lower.
         {{1, kBasic, 0.0, 0.0}, {3, kLower, 0.0, 13.0}, {-1, kLower, kAny, 2.0}}},
        {"merged singleton column: the equation gives its value, it becomes basic", duals,
         [](PostsolveUndo &t) { t.push(PSOP_SINGLETON_COLUMNS, {4, 1, 2, 1, 1, 3}, {2.0, 6.0, 5.0, 0.0, 4.0}); },
         [](PostsolveWork &w) {
             w.col_status[2] = kBasic;
             w.x[2] = 0.25;
         },
         {{4, kBasic, 1.0 / 6.0, 0.0}, {-3, kLower, kAny, kAny}}},
        {"merged singleton column beyond its bound: at the bound, the row stays basic", duals,
         [](PostsolveUndo &t) { t.push(PSOP_SINGLETON_COLUMNS, {4, 1, 2, 1, 1, 3}, {2.0, 6.0, 5.0, 0.0, 4.0}); },
         [](PostsolveWork &w) {
             w.col_status[2] = kBasic;
             w.x[2] = 1.0;  // (2 - 4) / 6 < 0
         },
         {{4, kLower, 0.0, 0.0}, {-3, kBasic, kAny, kAny}}},
        {"column value on a basic column: unchanged", duals,
         [](PostsolveUndo &t) { t.push(PSOP_COLUMN_VALUE, {2}, {4.0}); },
         [](PostsolveWork &w) {
             w.col_status[2] = kBasic;
             w.x[2] = 1.0;
         },
         {{2, kBasic, 1.0, kAny}}},
        {"column value on a column not restored: value, at value", duals,
         [](PostsolveUndo &t) { t.push(PSOP_COLUMN_VALUE, {2}, {4.0}); }, nullptr, {{2, kValue, 4.0, kAny}}},
        {"notes and coefficient changes are passed", duals,
         [](PostsolveUndo &t) {
             t.push(PSOP_FIXED_COLUMN, {4}, {4.0, 1.0});
             t.push(PSOP_ROW_NOTE, {2, 0x10}, {});
             t.push(PSOP_COEF_CHANGE, {1, 2, 0}, {1.0, 2.0});
         },
         nullptr, {{4, kLower, 1.0, 4.0}}},
        {"shift and scale of a column", duals,
         [](PostsolveUndo &t) {
             t.push(PSOP_COLUMN_SHIFT, {1}, {0.5});
             t.push(PSOP_COLUMN_SCALE, {1}, {3.0});
             t.push(PSOP_COLUMN_VALUE, {1}, {2.0});
         },
         nullptr, {{1, kValue, 2.0 * 3.0 + 0.5, kAny}}},
        {"no basis carried: rows basic, columns at value", POSTSOLVE_DUALS,
         [](PostsolveUndo &t) { t.push(PSOP_FIXED_COLUMN, {3}, {3.0, 2.0}); }, nullptr,
         {{3, kValue, 2.0, kAny}, {1, kValue, 0.0, kAny}, {-1, kBasic, kAny, kAny}}},
    };
    for (const Fixture &f : fixtures) run(f);
}

TEST_F(PostsolveUndo, BadRecordsEndTheWalkWithAnError) {
    struct Case {
        const char *what;
        std::function<void(PostsolveUndo &)> records;
    } cases[] = {
        {"an undo that is not built here", [](PostsolveUndo &t) { t.push(PSOP_ELIMINATION, {0, 1, 0, 0, 0}, {}); }},
        {"a column beyond the original problem", [](PostsolveUndo &t) { t.push(PSOP_FIXED_COLUMN, {9}, {1, 1}); }},
        {"a row beyond the original problem", [](PostsolveUndo &t) { t.push(PSOP_ROW_BOUND, {7, 1, 1}, {1, 1, 1}); }},
        {"a record longer than the stack", [](PostsolveUndo &t) { t.push(PSOP_FORCING_ROW, {40, 2, 1}, {}); }},
        {"an opcode outside the table", [](PostsolveUndo &t) { t.push(99, {}, {}); }},
    };
    for (const Case &c : cases) {
        presolve_state_free(p, &s);
        int status = 0;
        presolve_state_alloc(p, &s, 128, &status);
        postsolve_work_free(&w);
        c.records(*this);
        start(POSTSOLVE_DUALS | POSTSOLVE_BASIS);
        EXPECT_EQ(postsolve_undo_ops(&w), kPostsolveBadRecord) << c.what;
    }
}

TEST_F(PostsolveUndo, OpcodesThatEndTheWalk) {
    push(PSOP_FIXED_COLUMN, {3}, {3.0, 2.0});
    push(10, {}, {});
    start(POSTSOLVE_DUALS | POSTSOLVE_BASIS);
    ASSERT_EQ(postsolve_undo_ops(&w), 0);
    EXPECT_EQ(w.col_status[3], kRestored);  // the record below was not undone
}

}  // namespace

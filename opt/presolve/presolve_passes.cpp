// presolve_passes: the LP reductions and the queue-driven loop that runs them.
// Rows and columns whose data changed are queued; a sweep takes the row queue
// then the column queue, and every reduction queues what it touches, so work
// follows the changes instead of rescanning the matrix. Reductions:
//   - empty rows: dropped, or an infeasibility proof;
//   - singleton rows: turned into bounds of their column (PSOP_ROW_BOUND);
//   - rows whose activity range lies inside their limits: dropped;
//   - forcing rows: every column fixed at the bound the row forces
//     (PSOP_FORCING_ROW), the row dropped;
//   - fixed columns: folded into the right-hand sides (PSOP_FIXED_COLUMN);
//   - empty columns: set at the bound their cost prefers (PSOP_COLUMN_AT_BOUND),
//     or an unboundedness proof;
//   - zero-cost singleton columns: merged into their row's limits
//     (PSOP_SINGLETON_COLUMNS);
//   - dual fixing: columns whose reduced cost has a sign the row sides fix
//     go to the bound that sign asks for (PSOP_COLUMN_AT_BOUND).
// Every record is pushed before the problem changes. Entry points:
// presolve_pass_loop, presolve_change_column_bounds. Caller: presolve_main.
// Owns: the queues and the activity record of one loop.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/problem.h"
#include "presolve/presolve.h"

namespace {
constexpr double kRedundantTol = 1e-9;  // relative margin by which a row limit must hold to drop the row
constexpr int32_t kSideUpper = 2, kSideLower = 1;  // side codes of records
constexpr int32_t kCodeFixed = 4;                  // row-bound code: the column became fixed
constexpr int32_t kKindRanged = 6;                 // row kind of a ranged row in a merge record
constexpr double kMergeLowLimit = 1.0e6;           // a boxed term reaching this far down is not merged

struct Loop {
    PresolveWork *w;
    QLVOprob p;
    PresolveActivity act;
    std::vector<int32_t> rowq, colq;
    std::vector<uint8_t> rowIn, colIn;
    int status = 0;
};

int32_t orig_row(const Loop &L, int32_t r) { return L.w->state->row_map[r]; }
int32_t orig_col(const Loop &L, int32_t j) { return L.w->state->col_map[j - L.p->ca.icom.kscol + 1]; }

void queue_row(Loop &L, int32_t r) {
    if (L.rowIn[r] || !presolve_row_live(L.w, r)) return;
    L.rowIn[r] = 1;
    L.rowq.push_back(r);
}
void queue_col(Loop &L, int32_t j) {
    const int32_t k = j - L.p->ca.icom.kscol;
    if (L.colIn[k] || !presolve_col_live(L.w, j)) return;
    L.colIn[k] = 1;
    L.colq.push_back(j);
}
void queue_rows_of(Loop &L, int32_t j) {
    const auto &m = L.p->a;
    for (int64_t q = m.mstart_v[j], e = q + m.mnel_v[j]; q < e; ++q) queue_row(L, m.mrwind_v[q]);
}
void queue_cols_of(Loop &L, int32_t r) {
    const auto &m = L.p->a;
    for (int64_t q = m.rw_mstart_v[r], e = q + m.rw_mnel_v[r]; q < e; ++q) queue_col(L, m.rw_mcolind_v[q]);
}

// Activity limits of a row: lower = rhs - slack upper, upper = rhs - slack lower.
bool row_lower(QLVOprob p, int32_t r, double *v) {
    if (!(p->a.mstatus_v[r] & kPsHasUpper)) return false;
    *v = p->a.drhs_v[r] - p->a.dub_v[r];
    return true;
}
bool row_upper(QLVOprob p, int32_t r, double *v) {
    if (!(p->a.mstatus_v[r] & kPsHasLower)) return false;
    *v = p->a.drhs_v[r] - p->a.dlb_v[r];
    return true;
}

void drop_row(Loop &L, int32_t r, PresolveStat stat) {
    queue_cols_of(L, r);
    presolve_delete_row(L.w, r);
    ++L.w->stats[stat];
}

int reserve(Loop &L, int32_t nint, int32_t ndbl) {
    const int rc = presolve_ops_reserve(L.p, L.w->state, nint, ndbl);
    if (rc != 0) L.status = kPresolveStatusMemory;
    return rc;
}
int close_record(Loop &L, PresolveOpcode op) {
    const int rc = presolve_ops_push_opcode(L.p, L.w->state, op);
    if (rc != 0) L.status = kPresolveStatusMemory;
    return rc;
}

// Removes a column whose value is final: the value moves into the right-hand
// sides, the objective constant and the activities of its rows.
void remove_column_at(Loop &L, int32_t j, double x0) {
    QLVOprob p = L.p;
    auto &m = p->a;
    if (x0 != 0.0)
        for (int64_t q = m.mstart_v[j], e = q + m.mnel_v[j]; q < e; ++q) {
            const int32_t r = m.mrwind_v[q];
            const double t = m.dmatval_v[q] * x0;
            m.drhs_v[r] -= t;
            L.act.minact[r] -= t;
            L.act.maxact[r] -= t;
        }
    p->ca.dcom.objrhs += m.dobj_v[j] * x0;
    queue_rows_of(L, j);
    presolve_delete_column(L.w, j);
    m.dlb_v[j] = m.dub_v[j] = x0;
    m.mstatus_v[j] = (m.mstatus_v[j] & ~kPsBasisBits) | kPsRemovedCol;
}

void fixed_column(Loop &L, int32_t j) {
    const double x0 = L.p->a.dlb_v[j];
    PresolveState *s = L.w->state;
    if (reserve(L, 1, 2) != 0) return;
    presolve_ops_int(s, orig_col(L, j));
    presolve_ops_dbl(s, L.p->a.dobj_v[j]);
    presolve_ops_dbl(s, x0);
    if (close_record(L, PSOP_FIXED_COLUMN) != 0) return;
    remove_column_at(L, j, x0);
    ++L.w->stats[kStatFixedColumns];
}

void empty_column(Loop &L, int32_t j) {
    QLVOprob p = L.p;
    const auto &m = p->a;
    const double c = m.dobj_v[j] * p->ca.dcom.objsense;
    const bool hl = m.mstatus_v[j] & kPsHasLower, hu = m.mstatus_v[j] & kPsHasUpper;
    int32_t side = 0;
    double x0 = 0.0;
    if (c > 0 || (c == 0 && hl)) {
        if (!hl) {
            L.w->unbounded_seq = -j;
            L.status = kPresolveStatusUnbounded;
            return;
        }
        side = kSideLower;
        x0 = m.dlb_v[j];
    } else if (c < 0 || hu) {
        if (!hu) {
            L.w->unbounded_seq = j;
            L.status = kPresolveStatusUnbounded;
            return;
        }
        side = kSideUpper;
        x0 = m.dub_v[j];
    }
    PresolveState *s = L.w->state;
    if (reserve(L, 2, 2) != 0) return;
    presolve_ops_int(s, orig_col(L, j));
    presolve_ops_int(s, side);
    presolve_ops_dbl(s, m.dobj_v[j]);
    presolve_ops_dbl(s, x0);
    if (close_record(L, PSOP_COLUMN_AT_BOUND) != 0) return;
    remove_column_at(L, j, x0);
    ++L.w->stats[kStatEmptyColumns];
}

// Dual fixing: with y_r >= 0 on rows without a finite lower slack bound and
// y_r <= 0 on rows without a finite upper one (d_j = s c_j - sum a_rj y_r),
// the reduced cost of the column has a range [D_lo, D_hi]; a sign it cannot
// leave puts the column at the bound the sign asks for (PSOP_COLUMN_AT_BOUND),
// or proves unboundedness when that bound is infinite.
void dual_fix_column(Loop &L, int32_t j) {
    QLVOprob p = L.p;
    const auto &m = p->a;
    const int32_t st = m.mstatus_v[j];
    if ((L.w->seq_keep[j] & 0x3) || (st & kPsBasic)) return;
    const double c = p->ca.dcom.objsense * m.dobj_v[j];
    int32_t nlo = 0, nhi = 0;
    for (int64_t q = m.mstart_v[j], e = q + m.mnel_v[j]; q < e; ++q) {
        const int32_t r = m.mrwind_v[q], rs = m.mstatus_v[r];
        if (L.w->seq_keep[r] & 0x4) return;
        const double a = m.dmatval_v[q];
        const bool yLoFinite = !(rs & kPsHasLower), yUpFinite = !(rs & kPsHasUpper);
        if (a > 0) {
            nlo += !yUpFinite;
            nhi += !yLoFinite;
        } else if (a < 0) {
            nlo += !yLoFinite;
            nhi += !yUpFinite;
        }
    }
    const double tol = p->ca.dssv.optimalitytol;
    const bool strong = L.w->ops & kOpsStrongDual;
    const bool hl = st & kPsHasLower, hu = st & kPsHasUpper;
    int32_t kind = 0;
    if (nlo == 0 && c > tol)
        kind = kSideLower;
    else if (nhi == 0 && c < -tol)
        kind = kSideUpper;
    else if (strong && hl && nlo == 0 && c >= -tol)
        kind = kSideLower;
    else if (strong && hu && nhi == 0 && c <= tol)
        kind = kSideUpper;
    if (kind == 0) return;
    if (kind == kSideLower && !hl) {
        L.w->unbounded_seq = -j;
        L.status = kPresolveStatusUnbounded;
        return;
    }
    if (kind == kSideUpper && !hu) {
        L.w->unbounded_seq = j;
        L.status = kPresolveStatusUnbounded;
        return;
    }
    const double x0 = kind == kSideLower ? m.dlb_v[j] : m.dub_v[j];
    PresolveState *s = L.w->state;
    if (reserve(L, 2, 2) != 0) return;
    presolve_ops_int(s, orig_col(L, j));
    presolve_ops_int(s, kind);
    presolve_ops_dbl(s, m.dobj_v[j]);
    presolve_ops_dbl(s, x0);
    if (close_record(L, PSOP_COLUMN_AT_BOUND) != 0) return;
    remove_column_at(L, j, x0);
    ++L.w->stats[kStatDualFixed];
}

// A zero-cost column in one row acts as a slack of that row: the row's limits
// absorb the range of the column's term and the column goes
// (PSOP_SINGLETON_COLUMNS, one merged column per record). The row must be an
// equality unless DUPLICATE_COLS allows any row; in the first round a column
// with both bounds finite is not merged into an equality or ranged row. A
// row that can no longer bind is dropped after the record.
bool merge_singleton_column(Loop &L, int32_t j) {
    QLVOprob p = L.p;
    auto &m = p->a;
    const double inf = p->ca.dcom.dplinf, minf = p->ca.dcom.dmninf;
    const int32_t cst = m.mstatus_v[j];
    if (m.mnel_v[j] != 1 || (L.w->seq_keep[j] & 0x1) || std::fabs(m.dobj_v[j]) > p->ca.dssv.matrixtol) return false;
    const int64_t pc = m.mstart_v[j];
    const int32_t r = m.mrwind_v[pc];
    const double a = m.dmatval_v[pc];
    int32_t &rst = m.mstatus_v[r];
    const int32_t kind = m.qrtype_v[r] & 0x7;
    if (a == 0.0 || (L.w->seq_keep[r] & 0x5) || (m.qrtype_v[r] & kRowInfoQuadratic)) return false;
    if (!(L.w->ops & kOpsDuplicateCols) && !(kind & 0x1)) return false;
    if (!(rst & kPsBasic)) return false;  // presolve starts from the slack basis
    const bool hl = cst & kPsHasLower, hu = cst & kPsHasUpper;
    const double lb = hl ? m.dlb_v[j] : minf, ub = hu ? m.dub_v[j] : inf;
    double lo = a > 0 ? (hl ? a * lb : minf) : (hu ? a * ub : minf);
    double hi = a > 0 ? (hu ? a * ub : inf) : (hl ? a * lb : inf);
    const bool rowBoth = (rst & kPsHasLower) && (rst & kPsHasUpper);
    if (hl && hu && rowBoth && (L.w->first_round || lo <= -kMergeLowLimit)) return false;
    // The record part of the column, with the row as it is before the merge.
    PresolveState *s = L.w->state;
    const int32_t n = m.rw_mnel_v[r];
    if (reserve(L, n + 6, n + 6) != 0) return false;
    const bool ranged = (kind & 0x4) && (rst & kPsHasUpper);
    presolve_ops_int(s, orig_col(L, j));
    presolve_ops_int(s, ranged ? kKindRanged : kind);
    if (ranged) presolve_ops_dbl(s, m.dub_v[r]);
    presolve_ops_dbl(s, m.drhs_v[r]);
    presolve_ops_dbl(s, a);
    presolve_ops_dbl(s, ub);
    presolve_ops_dbl(s, lb);
    queue_cols_of(L, r);
    presolve_delete_column(L.w, j);
    m.mstatus_v[j] = (cst & ~kPsBasisBits) | kPsRemovedCol;
    m.dlb_v[j] = m.dub_v[j] = 0.0;
    // Fold [lo, hi] into the row's limits.
    bool freeRow = false;
    double &rhs = m.drhs_v[r];
    if (lo > minf && (rst & kPsHasLower)) {
        rhs -= lo;
        if (hi >= inf) {
            rst &= ~(kPsRemovedCol | kPsHasUpper);
            m.qrtype_v[r] = (m.qrtype_v[r] & ~0x1) | 0x4;
            m.dub_v[r] = inf;
        } else if ((rst & kPsHasUpper) && hi - lo > p->ca.dssv.matrixtol) {
            m.qrtype_v[r] = (m.qrtype_v[r] & ~0x1) | 0x4;
            rst &= ~kPsRemovedCol;
            m.dub_v[r] += hi - lo;
        }
    } else if (lo > minf) {
        if (hi >= inf)
            freeRow = true;
        else
            rhs -= hi;
    } else if (!(rst & kPsHasUpper) || hi >= inf) {
        freeRow = true;
    } else {
        if (rst & kPsHasLower) {
            rhs -= m.dub_v[r];
            m.dlb_v[r] = minf;
            m.dub_v[r] = 0.0;
            m.qrtype_v[r] = (m.qrtype_v[r] & ~0x5) | 0x2;
            rst &= ~(kPsHasLower | kPsRemovedCol);
        }
        rhs -= hi;
    }
    // The rest of the row, then the counts.
    const int64_t rs = m.rw_mstart_v[r];
    const int32_t left = m.rw_mnel_v[r];
    for (int64_t q = rs; q < rs + left; ++q) {
        presolve_ops_int(s, orig_col(L, m.rw_mcolind_v[q]));
        presolve_ops_dbl(s, m.rw_dmatval_v[q]);
    }
    presolve_ops_int(s, left);
    presolve_ops_int(s, 1);
    presolve_ops_int(s, orig_row(L, r));
    if (close_record(L, PSOP_SINGLETON_COLUMNS) != 0) return true;
    ++L.w->stats[kStatMergedColumns];
    if (freeRow) {
        drop_row(L, r, kStatRedundantRows);
    } else {
        presolve_activity_row(&L.act, r);
        queue_row(L, r);
    }
    return true;
}

void check_column(Loop &L, int32_t j) {
    const auto &m = L.p->a;
    const int32_t st = m.mstatus_v[j];
    const bool boxed = (st & kPsHasLower) && (st & kPsHasUpper);
    if (boxed && m.dlb_v[j] > m.dub_v[j] + presolve_limit_tol(L.p, m.dub_v[j])) {
        L.w->infeasible_seq = j;
        L.status = kPresolveStatusInfeasible;
    } else if (boxed && m.dlb_v[j] == m.dub_v[j]) {
        fixed_column(L, j);
    } else if (m.mnel_v[j] == 0) {
        empty_column(L, j);
    } else if ((L.w->ops & kOpsSingletonCols) && merge_singleton_column(L, j)) {
        return;
    } else if ((L.w->ops & kOpsDualReductions) && (L.w->caps & kCapsDual)) {
        dual_fix_column(L, j);
    }
}

void empty_row(Loop &L, int32_t r) {
    double lo, up;
    QLVOprob p = L.p;
    if (row_upper(p, r, &up) && up < -presolve_limit_tol(p, up)) {
        L.w->infeasible_seq = r;
        L.status = kPresolveStatusInfeasible;
        return;
    }
    if (row_lower(p, r, &lo) && lo > presolve_limit_tol(p, lo)) {
        L.w->infeasible_seq = -r;
        L.status = kPresolveStatusInfeasible;
        return;
    }
    drop_row(L, r, kStatEmptyRows);
}

// A singleton row a x_j within [lo, up] bounds x_j; each side that tightens
// a bound of the column is recorded, then the row goes.
void singleton_row(Loop &L, int32_t r) {
    QLVOprob p = L.p;
    auto &m = p->a;
    const int64_t q = m.rw_mstart_v[r];
    const int32_t j = m.rw_mcolind_v[q];
    const double a = m.rw_dmatval_v[q];
    if (a == 0.0) {
        empty_row(L, r);
        return;
    }
    double lo, up;
    const bool hasLo = row_lower(p, r, &lo), hasUp = row_upper(p, r, &up);
    // Bounds on x_j implied by the row.
    bool hasL = false, hasU = false;
    double bl = 0, bu = 0;
    if (a > 0) {
        if (hasLo) hasL = true, bl = lo / a;
        if (hasUp) hasU = true, bu = up / a;
    } else {
        if (hasUp) hasL = true, bl = up / a;
        if (hasLo) hasU = true, bu = lo / a;
    }
    const int32_t st = m.mstatus_v[j];
    double cl = m.dlb_v[j], cu = m.dub_v[j];
    const bool chl = st & kPsHasLower, chu = st & kPsHasUpper;
    const bool tightL = hasL && (!chl || bl > cl);
    const bool tightU = hasU && (!chu || bu < cu);
    double nl = tightL ? bl : cl, nu = tightU ? bu : cu;
    const bool fl = tightL || chl, fu = tightU || chu;
    if (fl && fu && nl > nu) {
        if (nl - nu > presolve_limit_tol(p, nu)) {
            L.w->infeasible_seq = tightL ? -r : r;
            L.status = kPresolveStatusInfeasible;
            return;
        }
        if (tightL) nl = nu;
        else nu = nl;
    }
    const bool fixed = fl && fu && nl == nu;
    PresolveState *s = L.w->state;
    auto push = [&](int32_t code, double bound) {
        if (reserve(L, 3, 3) != 0) return false;
        presolve_ops_int(s, orig_row(L, r));
        presolve_ops_int(s, orig_col(L, j));
        presolve_ops_int(s, code + (fixed ? kCodeFixed : 0));
        presolve_ops_dbl(s, m.dobj_v[j]);
        presolve_ops_dbl(s, a);
        presolve_ops_dbl(s, bound);
        return close_record(L, PSOP_ROW_BOUND) == 0;
    };
    if (tightL && !push(1, nl)) return;
    if (tightU && !push(2, nu)) return;
    presolve_delete_row(L.w, r);
    ++L.w->stats[kStatSingletonRows];
    if (tightL || tightU) {
        presolve_change_column_bounds(&L.act, j, fl ? nl : p->ca.dcom.dmninf, fu ? nu : p->ca.dcom.dplinf);
        queue_rows_of(L, j);
    }
    queue_col(L, j);
}

// Forcing row: its minimum activity reaches its upper limit (side 2) or its
// maximum activity its lower limit (side 1): every column sits at the bound
// that gives that activity.
void forcing_row(Loop &L, int32_t r, int32_t side) {
    QLVOprob p = L.p;
    auto &m = p->a;
    const int64_t rs = m.rw_mstart_v[r];
    const int32_t n = m.rw_mnel_v[r];
    PresolveState *s = L.w->state;
    if (reserve(L, n + 3, 3 * n) != 0) return;
    std::vector<std::pair<int32_t, double>> cols;
    cols.reserve(static_cast<size_t>(n));
    for (int64_t q = rs; q < rs + n; ++q) {
        const int32_t j = m.rw_mcolind_v[q];
        const double a = m.rw_dmatval_v[q];
        const bool lower = (a > 0) == (side == kSideUpper);
        const double x0 = lower ? m.dlb_v[j] : m.dub_v[j];
        presolve_ops_int(s, orig_col(L, j));
        presolve_ops_dbl(s, m.dobj_v[j]);
        presolve_ops_dbl(s, x0);
        presolve_ops_dbl(s, a);
        cols.emplace_back(j, x0);
    }
    presolve_ops_int(s, n);
    presolve_ops_int(s, side);
    presolve_ops_int(s, orig_row(L, r));
    if (close_record(L, PSOP_FORCING_ROW) != 0) return;
    presolve_delete_row(L.w, r);
    for (const auto &[j, x0] : cols) remove_column_at(L, j, x0);
    ++L.w->stats[kStatForcingRows];
}

void check_row(Loop &L, int32_t r) {
    QLVOprob p = L.p;
    const auto &m = p->a;
    const int32_t n = m.rw_mnel_v[r];
    if (n == 0) {
        empty_row(L, r);
        return;
    }
    if (n == 1 && (L.w->ops & kOpsSingletonRows)) {
        singleton_row(L, r);
        return;
    }
    double lo = 0, up = 0;
    const bool hasLo = row_lower(p, r, &lo), hasUp = row_upper(p, r, &up);
    const bool minFinite = L.act.ninfmin[r] == 0, maxFinite = L.act.ninfmax[r] == 0;
    const double mn = L.act.minact[r], mx = L.act.maxact[r];
    if (hasUp && minFinite && mn > up + presolve_limit_tol(p, up)) {
        L.w->infeasible_seq = r;
        L.status = kPresolveStatusInfeasible;
        return;
    }
    if (hasLo && maxFinite && mx < lo - presolve_limit_tol(p, lo)) {
        L.w->infeasible_seq = -r;
        L.status = kPresolveStatusInfeasible;
        return;
    }
    if (L.w->ops & kOpsForcingRows) {
        if (hasUp && minFinite && mn >= up - kRedundantTol * std::max(1.0, std::fabs(up))) {
            forcing_row(L, r, kSideUpper);
            return;
        }
        if (hasLo && maxFinite && mx <= lo + kRedundantTol * std::max(1.0, std::fabs(lo))) {
            forcing_row(L, r, kSideLower);
            return;
        }
    }
    if (!(L.w->ops & kOpsRedundantRows)) return;
    const bool upHolds = !hasUp || (maxFinite && mx <= up + kRedundantTol * std::max(1.0, std::fabs(up)));
    const bool loHolds = !hasLo || (minFinite && mn >= lo - kRedundantTol * std::max(1.0, std::fabs(lo)));
    if (upHolds && loHolds) drop_row(L, r, kStatRedundantRows);
}
}  // namespace

void presolve_change_column_bounds(PresolveActivity *a, int32_t j, double lo, double up) {
    QLVOprob p = a->work->prob;
    auto &m = p->a;
    const double ol = m.dlb_v[j], ou = m.dub_v[j];
    const int32_t os = m.mstatus_v[j];
    m.dlb_v[j] = lo;
    m.dub_v[j] = up;
    int32_t st = os & ~(kPsHasLower | kPsHasUpper | kPsFree);
    if (lo > p->ca.dcom.dmninf) st |= kPsHasLower;
    if (up < p->ca.dcom.dplinf) st |= kPsHasUpper;
    if (!(st & (kPsHasLower | kPsHasUpper))) st |= kPsFree;  // a column without bounds is free
    m.mstatus_v[j] = st;
    ++a->work->nbounds;
    presolve_activity_bound_change(a, j, ol, ou, os);
}

void presolve_pass_loop(PresolveWork *w, int maxSweeps, int *status) {
    Loop L;
    L.w = w;
    L.p = w->prob;
    const auto &ic = L.p->ca.icom;
    presolve_activity_init(&L.act, w);
    L.rowIn.assign(static_cast<size_t>(ic.nrow) + 1, 0);
    L.colIn.assign(static_cast<size_t>(ic.nseq - ic.kscol) + 1, 0);
    // Free rows bind nothing: they leave at once.
    for (int32_t i = 1; i <= ic.nrow; ++i)
        if ((L.p->a.mstatus_v[i] & kPsFree) && !(w->seq_keep[i] & 0x1) && L.p->a.rw_mnel_v[i] > 0)
            presolve_delete_row(w, i);
    for (int32_t i = 1; i <= ic.nrow; ++i) queue_row(L, i);
    for (int32_t j = ic.kscol; j <= ic.nseq; ++j) queue_col(L, j);
    std::vector<int32_t> todo;
    for (int sweep = 0; sweep < maxSweeps && L.status == 0 && (!L.rowq.empty() || !L.colq.empty()); ++sweep) {
        // Columns first: fixed and empty columns shorten the rows the row pass reads.
        todo.swap(L.colq);
        L.colq.clear();
        for (int32_t j : todo) {
            L.colIn[j - ic.kscol] = 0;
            if (presolve_col_live(w, j)) check_column(L, j);
            if (L.status) break;
        }
        if (L.status) break;
        todo.swap(L.rowq);
        L.rowq.clear();
        for (int32_t r : todo) {
            L.rowIn[r] = 0;
            if (presolve_row_live(w, r) && !(L.p->a.mstatus_v[r] & kPsFree)) check_row(L, r);
            if (L.status) break;
        }
    }
    *status = L.status;
}

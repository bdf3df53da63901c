// postsolve: the engine, the undo walk and the undo of the records presolve
// pushes (see postsolve.h). Indices in records are original row and column
// numbers; the walk checks every record's extent and indices against the
// state and the work arrays before it uses them, so a state restored from a
// file cannot drive a write outside an array: a bad record ends the walk with
// kPostsolveBadRecord, which the callers report.
#include "presolve/postsolve.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/probmem.h"
#include "core/problem.h"
#include "msg/messaging.h"
#include "presolve/presolve.h"
#include "prob/probmatrix.h"
#include "simplex/spxcore.h"
#include "solve/lpsol.h"
#include "solve/optcon.h"
#include "solve/solscale.h"

namespace {
constexpr const char *kModule = "postsl";
constexpr int32_t kStRestored = 0x10;       // work status: not restored yet
constexpr int32_t kStClear = 0x11e;         // basis bits and the not-restored mark
constexpr int32_t kPstateNoSolution = 0x10000;      // PRESOLVESTATE: no basis left by the solve
constexpr int32_t kPstatePostsolvedBit = 0x100000;  // PRESOLVESTATE: postsolved for good
constexpr int32_t kPresolvedBits = 0x6;             // PRESOLVESTATE: presolved (LP or MIP)
constexpr double kInfeasibleJump = 0.9;  // change of the infeasibility total that recomputes the solution
constexpr int32_t kAlgorithmPrimal = 3;                // ALGORITHM of a primal simplex run
constexpr int32_t kIndualPrimal = 0, kIndualDual = 1;  // solve path requests

bool at_lower(int32_t s) { return (s & 0x106) == 0; }
bool at_upper(int32_t s) { return (s & 0x106) == 0x4; }
bool at_value(int32_t s) { return (s & 0x106) == 0x100; }

double objsense(const PostsolveWork *w) { return w->prob->ca.dcom.objsense; }
double cost_term(const PostsolveWork *w, double g) {
    return (w->flags & POSTSOLVE_PHASE1) ? 0.0 : g * objsense(w);
}
bool duals(const PostsolveWork *w) { return w->flags & POSTSOLVE_DUALS; }

// Record reading: every read is checked against the stack.
struct Reader {
    PostsolveWork *w;
    bool ok = true;
    int32_t i() {
        if (w->ipos < 1) {
            ok = false;
            return 0;
        }
        return w->state->int_stack[w->ipos--];
    }
    double d() {
        if (w->dpos < 1) {
            ok = false;
            return 0.0;
        }
        return w->state->dbl_stack[w->dpos--];
    }
    int32_t col(int32_t c) {
        const int32_t k = std::abs(c);
        if (k < 1 || k > w->col_count) ok = false;
        return ok ? k : 1;
    }
    int32_t row(int32_t r) {
        if (r < 1 || r > w->row_count) ok = false;
        return ok ? r : 1;
    }
};

// Undo of PSOP_FIXED_COLUMN: ints column; doubles objective, value.
int undo_fixed_column(PostsolveWork *w) {
    Reader r{w};
    --w->ipos;
    const int32_t c = r.i();
    const double x0 = r.d(), g = r.d();
    const int32_t k = r.col(c);
    if (!r.ok || c < 0) return kPostsolveBadRecord;
    double value = g * objsense(w);
    w->col_status[k] &= ~kStClear;
    w->x[k] = x0;
    postsolve_column_dual(w, 1, k, &value);
    if (duals(w)) {
        w->redcost[k] = value;
        if (value < 0) w->col_status[k] |= 0x4;
    }
    return 0;
}

// Undo of PSOP_COLUMN_AT_BOUND: ints column, side; doubles objective, value.
int undo_column_at_bound(PostsolveWork *w) {
    Reader r{w};
    --w->ipos;
    const int32_t s = r.i(), c = r.i();
    const double x0 = r.d(), g = r.d();
    const int32_t k = r.col(c);
    if (!r.ok || c < 0) return kPostsolveBadRecord;
    double value = cost_term(w, g);
    w->x[k] = x0;
    postsolve_column_dual(w, 1, k, &value);
    if (duals(w)) w->redcost[k] = value;
    int32_t &st = w->col_status[k];
    st &= ~kStClear;
    if (std::abs(s) == 2) st |= 0x4;
    if (s == 0) st |= 0x100;
    return 0;
}

// The row takes over the column's bound: the column becomes basic, the row
// nonbasic with the dual that zeroes the column's reduced cost.
void row_takes_over(PostsolveWork *w, int32_t r, int32_t k, double a, double value, bool upperWhenPositive) {
    w->col_status[k] = (w->col_status[k] & ~0x4) | 0x2;
    w->row_status[r] &= ~kStClear;
    if ((a > 0) == upperWhenPositive) w->row_status[r] |= 0x4;
    if (duals(w)) {
        w->dual[r] = -value / a;
        w->redcost[k] = 0.0;
    }
}

// Undo of PSOP_ROW_BOUND: ints row, column, code; doubles objective,
// coefficient, bound.
int undo_row_bound(PostsolveWork *w) {
    Reader rd{w};
    --w->ipos;
    const int32_t code = rd.i(), c = rd.i(), row = rd.i();
    const double x0 = rd.d(), a = rd.d(), g = rd.d();
    const int32_t k = rd.col(c), r = rd.row(row);
    if (!rd.ok || code < 0 || a == 0.0) return kPostsolveBadRecord;
    const bool lowerSide = (code & 0x3) == 1;
    double value = cost_term(w, g);
    int32_t &st = w->col_status[k];
    const bool removedHere = st & kStRestored;
    if (removedHere) w->x[k] = x0;
    postsolve_column_dual(w, 1, k, &value);
    if (duals(w)) w->redcost[k] = value;
    const double tol = w->prob->ca.dssv.optimalitytol;
    if (removedHere) {
        st &= ~kStClear;
        w->x[k] = x0;
        if (lowerSide) {
            if (duals(w) && value >= 0)
                row_takes_over(w, r, k, a, value, true);
            else
                st |= 0x4;
        } else if (duals(w) && value < 0) {
            row_takes_over(w, r, k, a, value, false);
        }
        return 0;
    }
    if (lowerSide) {
        if (at_lower(st) && x0 >= w->x[k]) {
            row_takes_over(w, r, k, a, value, true);
            w->x[k] = x0;
        } else if (at_value(st) && duals(w) && value > tol) {
            w->dual[r] = -value / a;
            w->redcost[k] = 0.0;
        }
    } else {
        if (at_upper(st) && w->x[k] >= x0) {
            row_takes_over(w, r, k, a, value, false);
            w->x[k] = x0;
        } else if (at_value(st) && duals(w) && value < -tol) {
            w->dual[r] = -value / a;
            w->redcost[k] = 0.0;
        }
    }
    return 0;
}

// Undo of PSOP_FORCING_ROW: ints per column the column, then n, side, row;
// doubles per column objective, value, coefficient.
int undo_forcing_row(PostsolveWork *w) {
    Reader rd{w};
    --w->ipos;
    const int32_t row = rd.i(), s = rd.i(), n = rd.i();
    const int32_t r = rd.row(row);
    if (!rd.ok || s < 0 || n < 0 || n > w->ipos || 3 * static_cast<int64_t>(n) > w->dpos) return kPostsolveBadRecord;
    struct Col {
        int32_t k;
        double a;
    };
    std::vector<Col> cols(static_cast<size_t>(n));
    double best = 0.0;
    int32_t t = 0;
    for (int32_t e = 0; e < n; ++e) {
        const int32_t c = rd.i();
        const double a = rd.d(), x0 = rd.d(), g = rd.d();
        const int32_t k = rd.col(c);
        if (!rd.ok || c < 0) return kPostsolveBadRecord;
        cols[static_cast<size_t>(e)] = {k, a};
        double value = cost_term(w, g);
        const double a2 = std::abs(s) == 1 ? -a : a;
        int32_t &st = w->col_status[k];
        st &= ~kStClear;
        if (a2 < 0) st |= 0x4;
        w->x[k] = x0;
        postsolve_column_dual(w, 1, k, &value);
        if (duals(w)) {
            w->redcost[k] = value;
            const double q = value / a2;
            if (q <= best) {
                best = q;
                t = k;
            }
        }
    }
    w->row_status[r] &= ~kPsBasisBits;
    if (t == 0) {
        w->row_status[r] |= 0x2;
        return 0;
    }
    double y;
    if (std::abs(s) == 1) {
        y = best;
        w->row_status[r] |= 0x4;
    } else {
        y = -best;
    }
    w->col_status[t] = (w->col_status[t] & ~0x4) | 0x2;
    w->dual[r] = y;
    for (const Col &c : cols) w->redcost[c.k] += c.a * y;
    return 0;
}

// Undo of PSOP_SINGLETON_COLUMNS: per merged column the column and the row
// kind (6: ranged, then its slack upper bound among the doubles) with the
// doubles right-hand side, coefficient, upper and lower bound; the row's
// remaining terms; their count, the merged count and the row.
int undo_singleton_columns(PostsolveWork *w) {
    Reader rd{w};
    QLVOprob p = w->prob;
    const double ftol = p->ca.dssv.feastol, ztol = p->ca.dssv.ztoldj;
    const double inf = p->ca.dcom.dplinf, minf = p->ca.dcom.dmninf;
    --w->ipos;
    const int32_t row = rd.i(), merged = rd.i(), left = rd.i();
    if (!rd.ok || merged < 0 || left < 0 || left > w->ipos || left > w->dpos) return kPostsolveBadRecord;
    const int32_t r = row == 0 ? 0 : rd.row(row);
    double sum = 0.0;
    for (int32_t e = 0; e < left; ++e) {
        const int32_t k = rd.col(rd.i());
        const double a = rd.d();
        if (!rd.ok) return kPostsolveBadRecord;
        sum += a * w->x[k];
    }
    for (int32_t e = 0; e < merged; ++e) {
        const int32_t kind = rd.i(), c = rd.col(rd.i());
        const double L = rd.d(), U = rd.d(), a = rd.d(), R = rd.d();
        if (kind == 6) rd.d();
        if (!rd.ok || a == 0.0) return kPostsolveBadRecord;
        int32_t &cs = w->col_status[c];
        cs &= ~0x16;
        const double v = (R - sum) / a;
        double g = 0.0;
        if (duals(w)) {
            w->redcost[c] = r ? w->dual[r] * a : 0.0;
            if (w->redcost[c] <= -ztol) g = -ftol;
            if (w->redcost[c] >= ztol) g = ftol;
        }
        const int32_t rs = r ? w->row_status[r] : 0x2;
        double x = 0.0;
        if (at_upper(rs)) {
            x = a > 0 ? U : L;
            if (a > 0) cs |= 0x4;
        } else if (at_lower(rs)) {
            x = a > 0 ? L : U;
            if (a <= 0) cs |= 0x4;
        } else if (v > U + g) {
            x = U;
            cs |= 0x4;
        } else if (L + g > v) {
            x = L;
        } else {
            x = v;
            if (!r) {
                cs |= 0x100;
            } else {
                cs |= at_value(rs) ? 0x100 : 0x2;
                w->row_status[r] &= ~0x102;
                if (kind == 2)
                    w->row_status[r] |= 0x4;
                else
                    w->row_status[r] &= ~0x4;
            }
        }
        // Correction of a column left at a bound the equation does not reach.
        const bool noDuals = !duals(w);
        if (at_upper(cs)) {
            if (U == inf) {
                x = L == minf ? 0.0 : L;
                cs &= ~0x4;
            } else if (U - 10 * ftol > v || (U - ftol > v && (noDuals || w->redcost[c] >= -10 * ztol))) {
                if (L > v) {
                    x = L;
                    cs &= ~0x10e;
                } else {
                    x = v;
                    cs = (cs & ~0x4) | 0x100;
                }
            }
        } else if (at_lower(cs)) {
            if (L == minf) {
                if (U == inf) {
                    x = 0.0;
                } else {
                    x = U;
                    cs |= 0x4;
                }
            } else if (v > L + 10 * ftol || (v > L + ftol && (noDuals || w->redcost[c] <= 10 * ztol))) {
                if (v > U) {
                    x = U;
                    cs = (cs & ~0x102) | 0x4;
                } else {
                    x = v;
                    cs |= 0x100;
                }
            }
        }
        w->x[c] = x;
        sum += a * x;
    }
    return 0;
}

// Undo of PSOP_COLUMN_VALUE: ints column; doubles value.
int undo_column_value(PostsolveWork *w) {
    Reader rd{w};
    --w->ipos;
    const int32_t c = rd.i();
    const double v = rd.d();
    const int32_t k = rd.col(c);
    if (!rd.ok) return kPostsolveBadRecord;
    int32_t &st = w->col_status[k];
    if (st & kStRestored) {
        w->x[k] = v;
        st = (st & ~kStRestored) | 0x100;
    } else if (at_lower(st)) {
        w->x[k] = std::max(v, w->x[k]);
        st |= 0x100;
    } else if (at_upper(st)) {
        w->x[k] = std::min(v, w->x[k]);
        st = (st & ~0x4) | 0x100;
    }
    return 0;
}

// Records without an undo: their integers and doubles are passed.
int skip_record(PostsolveWork *w, int32_t nint, int32_t ndbl) {
    if (w->ipos < nint + 1 || w->dpos < ndbl) return kPostsolveBadRecord;
    w->ipos -= nint + 1;
    w->dpos -= ndbl;
    return 0;
}

int undo_column_shift(PostsolveWork *w) {
    Reader rd{w};
    --w->ipos;
    const int32_t k = rd.col(rd.i());
    const double h = rd.d();
    if (!rd.ok) return kPostsolveBadRecord;
    w->x[k] += h;
    return 0;
}

int undo_column_scale(PostsolveWork *w) {
    if (w->ipos < 2 || w->dpos < 1) return kPostsolveBadRecord;
    int32_t c = 0;
    double f = 0.0;
    postsolve_pop_entry(w->state, w->prob, &w->ipos, &w->dpos, &c, &f);
    if (c < 1 || c > w->col_count || f == 0.0) return kPostsolveBadRecord;
    w->x[c] *= f;
    if (duals(w)) w->redcost[c] /= f;
    return 0;
}
}  // namespace

void postsolve_column_dual(PostsolveWork *w, int fromMatrix, int32_t c, double *value) {
    if (w->flags & POSTSOLVE_PHASE1) *value = 0.0;
    if (!duals(w) || !fromMatrix) return;
    QLVOprob p = w->prob;
    const int32_t j = p->ca.icom.kscol + c - 1;
    if (j > p->ca.icom.nseq) return;
    const auto &m = p->a;
    double v = 0.0;
    for (int64_t q = m.mstart_v[j], e = q + m.mnel_v[j]; q < e; ++q) {
        const int32_t i = m.mrwind_v[q];
        if (i >= 1 && i <= w->row_count) v += w->dual[i] * m.dmatval_v[q];
    }
    *value += v;
}

int postsolve_undo_ops(PostsolveWork *w) {
    w->ipos = w->state->int_top;
    w->dpos = w->state->dbl_top;
    while (w->ipos > 0) {
        int rc = 0;
        switch (w->state->int_stack[w->ipos]) {
            case PSOP_FORCING_ROW: rc = undo_forcing_row(w); break;
            case PSOP_ROW_BOUND: rc = undo_row_bound(w); break;
            case PSOP_COLUMN_AT_BOUND: rc = undo_column_at_bound(w); break;
            case PSOP_FIXED_COLUMN: rc = undo_fixed_column(w); break;
            case PSOP_COLUMN_VALUE: rc = undo_column_value(w); break;
            case PSOP_SINGLETON_COLUMNS: rc = undo_singleton_columns(w); break;
            case PSOP_ROW_NOTE: rc = skip_record(w, 2, 0); break;
            case PSOP_COEF_CHANGE: rc = skip_record(w, 3, 2); break;
            case PSOP_DOMINATED_ROW: rc = skip_record(w, 3, 0); break;
            case PSOP_COLUMN_SHIFT: rc = undo_column_shift(w); break;
            case PSOP_COLUMN_SCALE: rc = undo_column_scale(w); break;
            case 10:
            case 18:
            case 19: w->ipos = 0; break;
            default:
                // An opcode of the table whose undo is not built here, or no
                // opcode at all: the solution cannot be carried back.
                rc = kPostsolveBadRecord;
                break;
        }
        if (rc != 0) return rc;
    }
    if (!(w->flags & POSTSOLVE_BASIS)) {
        for (int32_t i = 1; i <= w->row_count; ++i) w->row_status[i] = 0x2;
        for (int32_t j = 1; j <= w->col_count; ++j) w->col_status[j] = 0x100;
    }
    return 0;
}

int postsolve_work_init(PostsolveWork *w, const PresolveState *state) {
    QLVOprob p = w->prob;
    w->state = state;
    w->col_count = state->orig_cols + state->cols_added;
    w->row_count = state->orig_rows + state->rows_added;
    const bool d = w->flags & POSTSOLVE_DUALS;
    bool ok = presolve_array_alloc(p, &w->x, w->col_count, false) &&
              presolve_array_alloc(p, &w->col_status, w->col_count, false) &&
              presolve_array_alloc(p, &w->row_status, w->row_count, false);
    if (ok && d)
        ok = presolve_array_alloc(p, &w->redcost, w->col_count, false) &&
             presolve_array_alloc(p, &w->dual, w->row_count, false);
    if (!ok) {
        postsolve_work_free(w);
        presolve_report_memory(p, kModulePostsl, __LINE__);
        return -1;
    }
    for (int32_t j = 0; j <= w->col_count; ++j) {
        w->x[j] = 0.0;
        w->col_status[j] = kStRestored;
        if (d) w->redcost[j] = 0.0;
    }
    for (int32_t i = 0; i <= w->row_count; ++i) {
        w->row_status[i] = 0x2;
        if (d) w->dual[i] = 0.0;
    }
    w->ipos = w->dpos = 0;
    return 0;
}

void postsolve_work_free(PostsolveWork *w) {
    QLVOprob p = w->prob;
    presolve_array_free(p, &w->x);
    presolve_array_free(p, &w->dual);
    presolve_array_free(p, &w->redcost);
    presolve_array_free(p, &w->row_status);
    presolve_array_free(p, &w->col_status);
}

namespace {
// Statuses out with the basis count repaired: ROWS basic variables.
void statuses_out(PostsolveWork *w, int32_t *rowOut, int32_t *colOut, bool problemMode) {
    QLVOprob p = w->prob;
    const int32_t R = w->state->orig_rows, C = w->state->orig_cols;
    int32_t br = 0, bc = 0;
    for (int32_t i = 1; i <= R; ++i) {
        rowOut[i] = (rowOut[i] & ~kPsBasisBits) | (w->row_status[i] & kPsBasisBits);
        br += (rowOut[i] & 0x2) != 0;
    }
    for (int32_t j = 1; j <= C; ++j) {
        int32_t v = (colOut[j] & ~kStClear) | (w->col_status[j] & kStClear);
        if (problemMode) {
            const int32_t seq = p->ca.icom.kscol + j - 1;
            v &= ~kStRestored;
            if (p->a.dlb_v[seq] == p->a.dub_v[seq] && (v & kPsHasLower) && (v & kPsHasUpper)) v |= kStRestored;
        }
        colOut[j] = v;
        bc += (v & 0x2) != 0;
    }
    const int32_t need = R - br;
    if (bc < need) {
        int32_t change = need - bc;
        for (int32_t i = R; i >= 1 && change > 0; --i)
            if (!(rowOut[i] & 0x2)) {
                rowOut[i] = (rowOut[i] & ~0x104) | 0x2;
                --change;
            }
    } else if (bc > need) {
        int32_t change = bc - need;
        for (int32_t j = C; j >= 1 && change > 0; --j)
            if (colOut[j] & 0x2) {
                colOut[j] = (colOut[j] & ~0x2) | 0x100;
                --change;
            }
    }
}

// Slacks, infeasibility totals, row sides and reduced costs of the original
// problem in view (problem arrays mode).
void finish_problem(QLVOprob p, PostsolveWork *w, int mipFlag, bool recount, bool computeSlacks, bool withDuals,
                    bool wroteStatus) {
    auto &ic = p->ca.icom;
    LpSol *s = lpsol_of(p);
    int32_t *st = p->a.mstatus_v;
    const double *lb = p->a.dlb_v, *ub = p->a.dub_v;
    if (wroteStatus)
        for (int32_t i = 1; i <= ic.nrow; ++i) {
            if ((st[i] & 0x4) && !(st[i] & kPsHasUpper)) st[i] &= ~0x4;
            if (at_lower(st[i]) && !(st[i] & kPsHasLower) && (st[i] & kPsHasUpper)) st[i] |= 0x4;
        }
    for (int32_t j = ic.kscol; j <= ic.nseq; ++j)
        if ((st[j] & kStRestored) && !(st[j] & 0x2)) s->value[j] = ub[j];
    if (!computeSlacks) return;
    std::vector<double> slack(static_cast<size_t>(ic.nrow) + 1);
    lp_row_slacks_of_vector(p, 0, 1, ic.nrow, s->value.data(), slack.data());
    for (int32_t i = 1; i <= ic.nrow; ++i) {
        double v = slack[i];
        if (mipFlag == 0 && !(st[i] & 0x2) && !(st[i] & 0x100)) v = (st[i] & 0x4) ? ub[i] : lb[i];
        s->value[i] = v;
    }
    if (recount) {
        const double ftol = p->ca.dssv.feastol;
        double total = 0.0;
        int32_t count = 0;
        auto visit = [&](int32_t k) {
            const double x = s->value[k];
            if ((st[k] & kPsHasUpper) && x > ub[k] + ftol) ++count, total += x - ub[k];
            if ((st[k] & kPsHasLower) && x < lb[k] - ftol) ++count, total += lb[k] - x;
        };
        for (int32_t i = 1; i <= ic.nrow; ++i) visit(i);
        for (int32_t j = ic.kscol; j <= ic.nseq; ++j) {
            visit(j);
            if ((st[j] & kPsFree) && !(st[j] & 0x2)) st[j] |= 0x100;
        }
        p->ca.dcom.sumprimalinf = total;
        ic.ninf = count;
    }
    if (!withDuals) return;
    const double sense = p->ca.dcom.objsense;
    const bool phase1 = w->flags & POSTSOLVE_PHASE1;
    const double factor = phase1 && p->ca.dssv.dbigm >= p->ca.dssv.etatol ? 1.0 / p->ca.dssv.dbigm : 1.0;
    for (int32_t i = 1; i <= ic.nrow; ++i) {
        if ((st[i] & kStRestored) && !(st[i] & 0x2)) {
            if (s->dual[i] >= 0)
                st[i] &= ~0x104;
            else
                st[i] = (st[i] & ~0x100) | 0x4;
        }
        if (phase1) s->dual[i] *= factor;
    }
    for (int32_t j = ic.kscol; j <= ic.nseq; ++j) {
        double d = phase1 ? 0.0 : p->a.dobj_v[j] * sense;
        for (int64_t q = p->a.mstart_v[j], e = q + p->a.mnel_v[j]; q < e; ++q)
            d += s->dual[p->a.mrwind_v[q]] * p->a.dmatval_v[q];
        s->dual[j] = d;
        if ((st[j] & kStRestored) && !(st[j] & 0x2)) {
            if (d >= 0)
                st[j] &= ~0x104;
            else
                st[j] = (st[j] & ~0x100) | 0x4;
        }
    }
}
}  // namespace

int postsolve_engine(QLVOprob p, PresolveState *state, int final, int mipFlag, int *solutionCurrent, int unscale,
                     int, int recount, const double *xIn, int computeSlacks, double *xOut, int withDuals,
                     const double *yIn, const double *djIn, double *yOut, double *djOut, const int32_t *rowstatIn,
                     const int32_t *colstatIn, int32_t *rowstatOut, int32_t *colstatOut) {
    auto &ic = p->ca.icom;
    if (!state) return 0;
    const bool problemMode = xIn == nullptr;
    const bool unscaleNow = problemMode || (unscale && state == p->presolveState);
    const bool statusSource = withDuals && (problemMode ? !(ic.probstatus & kPstateNoSolution) : rowstatIn != nullptr);
    PostsolveWork w{};
    w.prob = p;
    if (withDuals) w.flags |= POSTSOLVE_DUALS;
    if (mipFlag & 1) w.flags |= POSTSOLVE_MIP;
    if (statusSource) w.flags |= POSTSOLVE_BASIS;
    if (problemMode && !(ic.probstatus & kPstateNoSolution) && ic.iubigm == 0 && ic.ninf >= 1)
        w.flags |= POSTSOLVE_PHASE1;
    if (postsolve_work_init(&w, state) != 0) return -1;
    if (problemMode && !*solutionCurrent) zq_getsol(p);
    // Scatter.
    LpSol *s = problemMode ? lpsol_of(p) : nullptr;
    if (problemMode && !s) {
        postsolve_work_free(&w);
        return -1;
    }
    const int32_t *st = p->a.mstatus_v;
    const int32_t ncols = ic.nseq - ic.kscol + 1, nrows = state->pre_rows;
    auto colOrig = [&](int32_t j) { return state->col_map ? state->col_map[j] : j; };
    auto rowOrig = [&](int32_t i) { return state->row_map ? state->row_map[i] : i; };
    for (int32_t j = 1; j <= ncols && j <= state->pre_cols; ++j) {
        const int32_t o = colOrig(j), seq = ic.kscol + j - 1;
        if (o < 1 || o > w.col_count) continue;
        const double f = unscaleNow ? mat_scale_factor(st[seq]) : 1.0;
        w.x[o] = (problemMode ? s->value[seq] : xIn[j]) * f;
        if (withDuals) w.redcost[o] = (problemMode ? s->dual[seq] : djIn ? djIn[j] : 0.0) / f;
        if (statusSource && withDuals)
            w.col_status[o] = (problemMode ? st[seq] : colstatIn[j]) & kPsBasisBits;
        else
            w.col_status[o] = 0x100;
    }
    for (int32_t i = 1; i <= nrows && i <= ic.nrow; ++i) {
        const int32_t o = rowOrig(i);
        if (o < 1 || o > w.row_count) continue;
        const double f = unscaleNow ? mat_scale_factor(st[i]) : 1.0;
        if (withDuals) w.dual[o] = (problemMode ? s->dual[i] : yIn[i]) * f;
        if (statusSource && withDuals) w.row_status[o] = (problemMode ? st[i] : rowstatIn[i]) & kPsBasisBits;
    }
    // The sequence that proved unboundedness, in original numbering.
    int32_t jcolp = 0;
    if (problemMode && ic.jcolp > 0) {
        if (ic.jcolp <= ic.nrow) {
            jcolp = rowOrig(ic.jcolp);
        } else if (ic.jcolp >= ic.kscol && ic.jcolp <= ic.nseq) {
            const int32_t o = colOrig(ic.jcolp - ic.kscol + 1);
            jcolp = o > 0 ? ic.kscolo + o - 1 : 0;
        }
    }
    // Switch to the original form.
    int sw = 0;
    if (final) {
        presolve_discard_presolved(p);
        presolve_switch_problem(p, 1, 1, 0, &sw);
        ic.probstatus = (ic.probstatus | kPstatePostsolvedBit) & ~kPresolvedBits;
    } else {
        presolve_switch_problem(p, 1, 0, 0, &sw);
    }
    w.flags |= POSTSOLVE_ORIGINAL;
    if (problemMode) ic.jcolp = jcolp;
    if (!(ic.probstatus & 0x20)) zq_colwis(p);
    const int rc = postsolve_undo_ops(&w);
    if (rc != 0) {
        postsolve_work_free(&w);
        return rc;
    }
    // Destinations.
    const int32_t R = state->orig_rows, C = state->orig_cols;
    if (problemMode) {
        s = lpsol_of(p);
        if (!s) {
            postsolve_work_free(&w);
            return -1;
        }
        for (int32_t j = 1; j <= C; ++j) {
            s->value[ic.kscol + j - 1] = w.x[j];
            if (withDuals) s->dual[ic.kscol + j - 1] = w.redcost[j];
        }
        if (withDuals)
            for (int32_t i = 1; i <= R; ++i) s->dual[i] = w.dual[i];
        if (withDuals) {
            // The status words of the original: rows 1..R, columns after kscol.
            std::vector<int32_t> cs(static_cast<size_t>(C) + 1);
            for (int32_t j = 1; j <= C; ++j) cs[j] = p->a.mstatus_v[ic.kscol + j - 1];
            statuses_out(&w, p->a.mstatus_v, cs.data(), true);
            for (int32_t j = 1; j <= C; ++j) p->a.mstatus_v[ic.kscol + j - 1] = cs[j];
            ic.probstatus &= ~kPstateFactorOk;
        }
        const double before = p->ca.dcom.sumprimalinf;
        finish_problem(p, &w, mipFlag, recount, computeSlacks, withDuals, withDuals);
        if (recount && std::fabs(p->ca.dcom.sumprimalinf - before) > kInfeasibleJump && mipFlag == 0 &&
            p->ca.ccom.qmstat == 'N') {
            ic.nnegdj = 0;
            ic.ninf = 0;
            ic.probstatus &= ~kPstateSolutionCurrent;
            zq_getsol(p);
        }
        ic.probstatus |= kPstateSolutionCurrent;
    } else {
        for (int32_t j = 1; j <= C; ++j) {
            if (xOut) xOut[j] = w.x[j];
            if (withDuals && djOut) djOut[j] = w.redcost[j];
        }
        if (withDuals && yOut)
            for (int32_t i = 1; i <= R; ++i) yOut[i] = w.dual[i];
        if (rowstatOut && colstatOut) statuses_out(&w, rowstatOut, colstatOut, false);
    }
    postsolve_work_free(&w);
    if (mipFlag == 0) *solutionCurrent = 1;
    if (problemMode) p->ca.dcom.dobjsh = 0.0;
    return 0;
}

int postsolve_run(QLVOprob p, int final, int mipFlag, int *solutionCurrent) {
    auto *state = static_cast<PresolveState *>(p->presolveState);
    int current = solutionCurrent ? *solutionCurrent : 0;
    const int rc = postsolve_engine(p, state, final, mipFlag, &current, 1, 1, 1, nullptr, 1, nullptr, 1, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (solutionCurrent) *solutionCurrent = current;
    // A final run that failed after the switch has left the original problem
    // in view: its records can no longer be undone, and a later presolve must
    // not find them, so the state goes as after a success.
    const bool original = !(p->ca.icom.probstatus & kPresolvedBits);
    if (final && (rc == 0 || original)) {
        if (p->presolveOwned) presolve_state_free(p, &state);
        p->presolveState = nullptr;
        p->presolveOwned = 1;
    }
    if (rc != 0) zq_Messaging_Raise(p, kModule, __LINE__, 0, MSG_INSUFFICIENTMEMORY, rc);
    return rc;
}

int postsolve_problem(QLVOprob p, int *status) {
    auto &ic = p->ca.icom;
    *status = 0;
    if (ic.probstatus & kPresolvedBits) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_UNCRUNCH);
        const int32_t s = ic.probstatus;
        // Without a solution nothing is carried back.
        if (!(s & kPstateSolution)) {
            presolve_discard_presolved(p);
            auto *state = static_cast<PresolveState *>(p->presolveState);
            if (p->presolveOwned) presolve_state_free(p, &state);
            p->presolveState = nullptr;
            p->presolveOwned = 1;
            presolve_switch_problem(p, 1, 1, 0, status);
        } else {
            const int32_t keep = s & kPstateSolution;
            int current = 0;
            if (!(ic.probstatus & 0x20)) zq_colwis(p);
            const int rc = postsolve_run(p, 1, (s & 0x4) ? 1 : 0, &current);
            // A failed undo is reported: the problem stays in its original
            // form without a carried solution.
            if (rc != 0) {
                *status = rc;
                ic.probstatus &= ~(kPstateSolution | kPstateSolutionCurrent);
            } else {
                ic.probstatus |= keep;
            }
        }
    }
    ic.probstatus &= ~(kPresolvedBits | 0x18);
    return 0;
}

int postsolve_solution(QLVOprob p, PresolveState *state, int mipFlag, int unscale, const double *xIn, double *xOut,
                       const double *yIn, const double *djIn, double *yOut, double *djOut, const int32_t *rowstatIn,
                       const int32_t *colstatIn, int32_t *rowstatOut, int32_t *colstatOut) {
    int current = 1;
    return postsolve_engine(p, state, 0, mipFlag, &current, unscale, 0, 0, xIn, 0, xOut, yIn ? 1 : 0, yIn, djIn,
                            yOut, djOut, rowstatIn, colstatIn, rowstatOut, colstatOut);
}

int postsolve_final_simplex(QLVOprob p, int *mode) {
    auto &ic = p->ca.icom;
    auto &ss = p->ca.issv;
    if (solve_scale_for_solve(p) != 0) return p->ms.err.errorCode ? p->ms.err.errorCode : -1;
    const int32_t iterations = ic.itcnt;
    ss.keepbasis = 1;  // the postsolved basis starts the run and stays kept after it
    ic.probstatus &= ~(kPstateSolutionCurrent | kPstateFactorOk);
    // The algorithm that solved the presolved problem finishes the original.
    const int32_t indual = ic.indual;
    ic.indual = ic.algorithm == kAlgorithmPrimal ? kIndualPrimal : kIndualDual;
    // The warm start is the point: no crash basis and no solve through the dual.
    const int dualize = ss.dualize, autoperturb = ss.autoperturb;
    ss.dualize = 0;
    ss.autoperturb = 0;
    int status = 0;
    lp_solve_simplex_path(p, mode, &status);
    ss.dualize = dualize;
    ss.autoperturb = autoperturb;
    ic.indual = indual;
    ic.itcnt += iterations;
    return p->ms.err.errorCode;
}

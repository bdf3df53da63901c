// lusolve: dense and hyper-sparse FTRAN/BTRAN kernels (see lusolve.h).
//
// Operation counts (deterministic; reads to counter 0, writes to counter 1):
// - dense FTRAN lower: reads 3b + 4 n_l + 5c - n_diag, writes 2(b + n_r + n_diag)
//   (b: entries + 1 over the L etas applied, c: entries + 1 over all R etas);
// - dense FTRAN upper: reads 3b + 4 n_u, writes 2(b + z) (b entries used, z pivots zeroed);
// - dense BTRAN upper: reads 5 (entries + 1) over all columns, writes 2 n_u;
// - dense BTRAN lower: reads 3b + 2 n_r + n_l + 2 n_diag + 5c, writes 2b + 2 n_l;
// - sparse kernels: 2 reads and 2 writes per listed row, 3 reads + 2 per entry
//   for each eta or column applied, 1 read and 1 write per heap move
//   (push or pop, times the heap depth touched), and the dense counts for
//   whatever a fallback walks.
#include "simplex/lusolve.h"

#include <cmath>

#include "simplex/luupdate.h"

namespace {

// Fraction of ETATOL below which a computed eta or column result is zero.
constexpr double kLuTinyFraction = 0.1;
// Sparse limits: rows per heap slot (FTRAN lower, BTRAN upper), BTRAN lower,
// and U columns per slot for FTRAN upper.
constexpr int32_t kLuRowsPerSlot = 1000;
constexpr int32_t kLuRowsPerSlotBtranLower = 500;
constexpr int32_t kLuColsPerSlot = 25;
constexpr int32_t kLuHeapBase = 5;

int32_t heap_limit(int32_t n, int32_t per) {
    const int32_t k = n / per + kLuHeapBase;
    return k < kLuHeapMax ? k : kLuHeapMax;
}

// A binary heap of slot numbers in a fixed array (max-heap or min-heap).
template <bool Max>
struct SlotHeap {
    int32_t a[kLuHeapMax + 1];
    int32_t n = 0;
    uint64_t moves = 0;
    static bool before(int32_t x, int32_t y) { return Max ? x > y : x < y; }
    void push(int32_t s) {
        int32_t i = n++;
        while (i > 0) {
            const int32_t up = (i - 1) / 2;
            if (!before(s, a[up])) break;
            a[i] = a[up];
            i = up;
            ++moves;
        }
        a[i] = s;
        ++moves;
    }
    int32_t pop() {
        const int32_t top = a[0];
        const int32_t last = a[--n];
        int32_t i = 0;
        for (;;) {
            int32_t c = 2 * i + 1;
            if (c >= n) break;
            if (c + 1 < n && before(a[c + 1], a[c])) ++c;
            if (!before(a[c], last)) break;
            a[i] = a[c];
            i = c;
            ++moves;
        }
        a[i] = last;
        ++moves;
        return top;
    }
};

inline void finish_work(LuProblem *prob, LuWork *work, uint64_t r, uint64_t w) {
    if (work) {
        work->read += r;
        work->write += w;
    } else {
        lu_charge(prob, r, w);
    }
}

// ---- dense walks from a given point (shared by the kernels and fallbacks) ----

// L etas in creation order from header slot h down to the L boundary.
void dense_l_from(const LuFactor *f, double *x, int32_t h, uint64_t &rd, uint64_t &wr) {
    const double *v = f->pool_value;
    const int32_t *ib = f->pool_ib;
    const int32_t end = f->capacity - f->l_back_size;
    while (h > end) {
        const int32_t m = lu_lo(v, h);
        const int32_t piv = h - 1;
        const int32_t p = ib[piv];
        rd += 4;
        if (x[p] != 0.0) {
            const double xp = x[p] * v[piv];
            x[p] = xp;
            for (int32_t s = piv - 1; s >= piv - m; --s) x[ib[s]] -= v[s] * xp;
            rd += 3ull * (m + 1);
            wr += 2ull * (m + 1);
        }
        h -= m + 2;
    }
}

// R etas in creation order from header slot h down to the back boundary;
// results below `tiny` in magnitude become 0 (tiny 0: keep everything).
void dense_r_from(const LuFactor *f, double *x, int32_t h, double tiny, uint64_t &rd, uint64_t &wr) {
    const double *v = f->pool_value;
    const int32_t *ib = f->pool_ib;
    const int32_t end = f->capacity - f->back_size;
    while (h > end) {
        const int32_t m = lu_lo(v, h);
        const int32_t o = h - m - 1;
        const int32_t p = ib[o];
        double sum = 0.0;
        for (int32_t s = h - 1; s > o; --s) sum += v[s] * x[ib[s]];
        double r = (x[p] - sum) * v[o];
        if (std::fabs(r) < tiny) r = 0.0;
        x[p] = r;
        rd += 5ull * (m + 1);
        wr += 2;
        h = o - 1;
    }
}

// U columns from start slot b backward (FTRAN upper); pivots at most tol become 0.
void dense_u_back_from(const LuFactor *f, double *x, int32_t b, double tol, uint64_t &rd, uint64_t &wr) {
    const double *v = f->pool_value;
    const int32_t *ia = f->pool_ia;
    for (; b >= 4; b -= lu_hi(v, b - 1)) {
        const int32_t m = lu_lo(v, b - 1);
        const int32_t p = ia[b];
        const double xp = x[p];
        rd += 4;
        if (std::fabs(xp) > tol) {
            for (int32_t s = b + 1; s <= b + m; ++s) x[ia[s]] -= v[s] * xp;
            rd += 3ull * m;
            wr += 2ull * m;
        } else {
            x[p] = 0.0;
            wr += 2;
        }
    }
}

// U columns from start slot b forward (BTRAN upper) to u_last; results below
// `tiny` become 0.
void dense_u_fwd_from(const LuFactor *f, double *y, int32_t b, double tiny, uint64_t &rd, uint64_t &wr) {
    const double *v = f->pool_value;
    const int32_t *ia = f->pool_ia;
    for (; b <= f->u_last && b >= 4; b += lu_lo(v, b)) {
        const int32_t m = lu_lo(v, b - 1);
        const int32_t p = ia[b];
        double sum = 0.0;
        for (int32_t s = b + 1; s <= b + m; ++s) sum += v[s] * y[ia[s]];
        double r = y[p] - sum;
        if (std::fabs(r) < tiny) r = 0.0;
        y[p] = r;
        rd += 5ull * (m + 1);
        wr += 2;
    }
}

// R etas transposed, newest first, from trailer slot t up to the L boundary;
// an eta whose scaled pivot value is below `skip` leaves its pivot at 0.
void dense_rt_from(const LuFactor *f, double *y, int32_t t, double skip, uint64_t &rd, uint64_t &wr) {
    const double *v = f->pool_value;
    const int32_t *ib = f->pool_ib;
    const int32_t end = f->capacity - f->l_back_size;
    while (t < end) {
        const int32_t m = lu_hi(v, t);
        const int32_t o = t + 1;
        const int32_t p = ib[o];
        rd += 2;
        if (y[p] != 0.0) {
            const double yp = y[p] * v[o];
            if (std::fabs(yp) < skip) {
                y[p] = 0.0;
            } else {
                y[p] = yp;
                for (int32_t s = o + 1; s <= o + m; ++s) y[ib[s]] -= v[s] * yp;
                rd += 3ull * (m + 1);
                wr += 2ull * (m + 1);
            }
        }
        t += m + 2;
    }
}

// Non-diagonal L etas transposed, newest first, from trailer slot t.
void dense_lt_from(const LuFactor *f, double *y, int32_t t, uint64_t &rd, uint64_t &wr) {
    const double *v = f->pool_value;
    const int32_t *ib = f->pool_ib;
    const int32_t end = f->capacity - 2 * f->n_diag_etas;
    while (t < end) {
        const int32_t m = lu_hi(v, t);
        const int32_t h = t + m + 2;
        const int32_t piv = h - 1;
        const int32_t p = ib[piv];
        double sum = 0.0;
        for (int32_t s = t + 1; s < piv; ++s) sum += v[s] * y[ib[s]];
        y[p] = (y[p] - sum) * v[piv];
        rd += 5ull * (m + 1) + 1;
        wr += 2;
        t = h;
    }
}

void dense_diag(const LuFactor *f, double *y, uint64_t &rd, uint64_t &wr) {
    const int32_t top = f->capacity;
    for (int32_t k = 0; k < f->n_diag_etas; ++k) {
        const int32_t piv = top - 1 - 2 * k;
        y[f->pool_ib[piv]] *= f->pool_value[piv];
    }
    rd += 2ull * f->n_diag_etas;
    wr += 2ull * f->n_diag_etas;
}

// Drops listed entries below tol (unmarking them); returns the new count.
int32_t drop_listed(double *x, int32_t *idx, int32_t cnt, int32_t *mark, double tol, int32_t from = 0) {
    int32_t out = from;
    for (int32_t i = from; i < cnt; ++i) {
        const int32_t r = idx[i + 1];
        if (std::fabs(x[r]) < tol) {
            x[r] = 0.0;
            if (mark) mark[r] = 0;
        } else {
            idx[++out] = r;
        }
    }
    return out;
}

}  // namespace

// ---- dense kernels --------------------------------------------------------------

void lu_ftran_lower(LuProblem *prob, double *x, LuWork *work) {
    const LuFactor *f = prob->factor;
    uint64_t rd = 0, wr = 0;
    dense_l_from(f, x, f->capacity, rd, wr);
    dense_r_from(f, x, f->capacity - f->l_back_size, 0.0, rd, wr);
    finish_work(prob, work, rd, wr);
}

void lu_ftran_upper(LuProblem *prob, double *x, LuWork *work) {
    const LuFactor *f = prob->factor;
    uint64_t rd = 0, wr = 0;
    dense_u_back_from(f, x, f->u_last, prob->etatol, rd, wr);
    finish_work(prob, work, rd, wr);
}

void lu_btran_upper(LuProblem *prob, double *y, LuWork *work) {
    const LuFactor *f = prob->factor;
    uint64_t rd = 0, wr = 0;
    dense_u_fwd_from(f, y, 2 + lu_lo(f->pool_value, 2), 0.0, rd, wr);
    finish_work(prob, work, rd, wr);
}

void lu_btran_lower(LuProblem *prob, double *y, LuWork *work) {
    const LuFactor *f = prob->factor;
    uint64_t rd = 0, wr = 0;
    dense_rt_from(f, y, f->capacity - f->back_size, 0.0, rd, wr);
    dense_lt_from(f, y, f->capacity - f->l_back_size, rd, wr);
    dense_diag(f, y, rd, wr);
    finish_work(prob, work, rd, wr);
}

// ---- sparse FTRAN lower ------------------------------------------------------------

void lu_ftran_lower_sparse(LuProblem *prob, double *x, int32_t *idx, int32_t *count, int32_t *mode, int32_t *mark,
                           LuWork *work) {
    const LuFactor *f = prob->factor;
    if (!mark) mark = f->seq_scratch;
    const double tol = prob->etatol, tiny = kLuTinyFraction * tol;
    const double *v = f->pool_value;
    const int32_t *ib = f->pool_ib, *ia = f->pool_ia;
    const int32_t K = heap_limit(prob->nrow, kLuRowsPerSlot);
    uint64_t rd = 0, wr = 0;
    int32_t cnt = *count;
    SlotHeap<true> heap;
    bool overflow = false;
    // ---- L phase: max-heap of L pivot slots.
    for (int32_t i = 1; i <= cnt; ++i) {
        const int32_t r = idx[i];
        mark[r] = 1;
        if (f->l_row_head[r] < 0) {
            if (heap.n >= K) overflow = true;
            else heap.push(-f->l_row_head[r]);
        }
    }
    rd += 2ull * cnt;
    wr += 2ull * cnt;
    int32_t resume_l = overflow ? f->capacity : 0;  // header to continue densely from
    while (!overflow && heap.n > 0) {
        const int32_t piv = heap.pop();
        const int32_t h = piv + 1;
        const int32_t m = lu_lo(v, h);
        const int32_t p = ib[piv];
        double xp = x[p] * v[piv];
        if (std::fabs(xp) < tiny) xp = 0.0;
        x[p] = xp;
        rd += 3 + 2ull * m;
        wr += 2;
        if (xp == 0.0) continue;
        for (int32_t s = piv - 1; s >= piv - m; --s) {
            const int32_t r = ib[s];
            x[r] -= v[s] * xp;
            if (!mark[r]) {
                mark[r] = 1;
                idx[++cnt] = r;
                if (f->l_row_head[r] < 0) {
                    if (heap.n >= K) overflow = true;
                    else heap.push(-f->l_row_head[r]);
                }
            }
        }
        if (overflow) resume_l = piv - m - 1;
    }
    if (overflow) {
        dense_l_from(f, x, resume_l, rd, wr);
        dense_r_from(f, x, f->capacity - f->l_back_size, tiny, rd, wr);
        for (int32_t i = 1; i <= cnt; ++i) mark[idx[i]] = 0;
        *mode = kLuModeDense;
        finish_work(prob, work, rd + heap.moves, wr + heap.moves);
        return;
    }
    // Between the phases: drop the small ones.
    cnt = drop_listed(x, idx, cnt, mark, tol);
    if (f->n_r_etas > 0) {
        SlotHeap<true> rh;
        for (int32_t i = 1; i <= cnt && !overflow; ++i) {
            const int32_t r = idx[i];
            if (f->r_row_head[r]) {
                if (rh.n >= K) overflow = true;
                else rh.push(f->r_row_head[r]);
            }
        }
        int32_t resume_r = f->capacity - f->l_back_size;
        int32_t cur = 0;
        double acc = 0.0;
        while (!overflow && rh.n > 0) {
            const int32_t s = rh.pop();
            const int32_t owner = f->pool_aux_a[s];
            rd += 3;
            if (owner != 0) {  // an entry slot of the eta whose factor slot is owner
                if (cur != owner) {
                    cur = owner;
                    acc = 0.0;
                    if (!mark[ib[owner]]) {
                        if (rh.n >= K) {
                            overflow = true;
                            resume_r = owner + lu_hi(v, owner - 1) + 1;  // this eta, from its header
                            break;
                        }
                        rh.push(owner);
                    }
                }
                acc += v[s] * x[ib[s]];
                const int32_t next = ia[s];
                if (next) {
                    if (rh.n >= K) {
                        overflow = true;
                        resume_r = owner + lu_hi(v, owner - 1) + 1;
                        break;
                    }
                    rh.push(next);
                }
            } else {  // a factor slot
                const int32_t p = ib[s];
                if (cur != s) acc = 0.0;
                double r = (x[p] - acc) * v[s];
                if (std::fabs(r) < tiny) r = 0.0;
                x[p] = r;
                cur = 0;
                acc = 0.0;
                wr += 2;
                bool push_next = true;
                if (!mark[p]) {
                    if (r != 0.0) {
                        mark[p] = 1;
                        idx[++cnt] = p;
                    } else {
                        push_next = false;
                    }
                }
                const int32_t next = ia[s];
                if (push_next && next) {
                    if (rh.n >= K) {
                        overflow = true;
                        resume_r = s - 1;  // the next eta's header
                        break;
                    }
                    rh.push(next);
                }
            }
        }
        heap.moves += rh.moves;
        if (overflow) {
            // Rows the abandoned heap would have made nonzero are caught by the dense walk.
            dense_r_from(f, x, resume_r, tiny, rd, wr);
            for (int32_t i = 1; i <= cnt; ++i) mark[idx[i]] = 0;
            *mode = kLuModeDense;
            finish_work(prob, work, rd + heap.moves, wr + heap.moves);
            return;
        }
    }
    for (int32_t i = 1; i <= cnt; ++i) mark[idx[i]] = 0;
    cnt = drop_listed(x, idx, cnt, nullptr, tol);
    *count = cnt;
    finish_work(prob, work, rd + heap.moves, wr + heap.moves);
}

// ---- sparse FTRAN upper ------------------------------------------------------------

void lu_ftran_upper_sparse(LuProblem *prob, double *x, int32_t *idx, int32_t *count, int32_t *mode, int32_t *mark,
                           LuWork *work) {
    const LuFactor *f = prob->factor;
    if (!mark) mark = f->seq_scratch;
    const double tol = prob->etatol;
    const double *v = f->pool_value;
    const int32_t *ia = f->pool_ia;
    int32_t K = f->n_u_cols / kLuColsPerSlot + kLuHeapBase;
    if (K > kLuHeapMax) K = kLuHeapMax;
    const int32_t low_slots = 2 * prob->nrow;
    uint64_t rd = 0, wr = 0;
    SlotHeap<true> heap;
    // May the heap take one more slot, judged at `slot`?
    auto room = [&](int32_t slot) {
        if (heap.n < K) return true;
        if (slot < low_slots) K = kLuHeapMax;
        return heap.n < K;
    };
    const int32_t cnt0 = *count;
    int32_t cnt = 0;
    bool overflow = false;
    for (int32_t i = 1; i <= cnt0; ++i) {
        const int32_t r = idx[i];
        mark[r] = 1;
        const int32_t h = f->u_row_head[r];
        if (h < 0 && !overflow) {
            if (room(-h)) {
                heap.push(-h);
                continue;
            }
            overflow = true;
        }
        if (h < 0) {
            // Already overflowing: the row stays listed for the mark cleanup.
        }
        idx[++cnt] = r;
    }
    rd += 2ull * cnt0;
    wr += 2ull * cnt0;
    int32_t resume = f->u_last;
    while (!overflow && heap.n > 0) {
        const int32_t b = heap.pop();
        const int32_t p = ia[b];
        const double u = x[p];
        rd += 3;
        if (std::fabs(u) < tol) {
            x[p] = 0.0;
            mark[p] = 0;
            wr += 1;
            continue;
        }
        idx[++cnt] = p;
        const int32_t m = lu_lo(v, b - 1);
        for (int32_t s = b + 1; s <= b + m; ++s) {
            const double a = v[s];
            if (a == 0.0) continue;
            const int32_t r = ia[s];
            x[r] -= a * u;
            rd += 2;
            wr += 2;
            if (mark[r]) continue;
            mark[r] = 1;
            const int32_t h = f->u_row_head[r];
            if (h < 0 && !overflow) {
                if (room(b)) {
                    heap.push(-h);
                    continue;
                }
                overflow = true;
            }
            idx[++cnt] = r;
        }
        if (overflow) resume = b - lu_hi(v, b - 1);
    }
    if (overflow) {
        for (int32_t i = 0; i < heap.n; ++i) mark[ia[heap.a[i]]] = 0;
        dense_u_back_from(f, x, resume, tol, rd, wr);
        for (int32_t i = 1; i <= cnt; ++i) mark[idx[i]] = 0;
        *mode = kLuModeDense;
        *count = -1;
        finish_work(prob, work, rd + heap.moves, wr + heap.moves);
        return;
    }
    for (int32_t i = 1; i <= cnt; ++i) mark[idx[i]] = 0;
    *count = drop_listed(x, idx, cnt, nullptr, tol);
    finish_work(prob, work, rd + heap.moves, wr + heap.moves);
}

// ---- sparse BTRAN upper -----------------------------------------------------------

namespace {
// First off-diagonal U entry of row r (0 when none).
inline int32_t first_u_entry(const LuFactor *f, int32_t r) {
    const int32_t h = f->u_row_head[r];
    return h < 0 ? f->pool_ib[-h] : h;
}
}  // namespace

// Shared by the sparse BTRAN upper kernel and the update's row elimination:
// y holds the listed rows (count, mode 2); returns false after a dense
// fallback (mode 1, count -1). `input_drop` drops input rows below it at the end.
bool lu_btran_upper_sparse_core(LuProblem *prob, double *y, int32_t *idx, int32_t *count, int32_t *mode,
                                int32_t *mark, uint64_t &rd, uint64_t &wr) {
    const LuFactor *f = prob->factor;
    const double tol = prob->etatol, tiny = kLuTinyFraction * tol;
    const double *v = f->pool_value;
    const int32_t *ia = f->pool_ia, *ib = f->pool_ib, *owner = f->pool_aux_a;
    const int32_t K = heap_limit(prob->nrow, kLuRowsPerSlot);
    SlotHeap<false> heap;
    const int32_t cnt0 = *count;
    int32_t cnt = cnt0;
    int32_t fb_col = 0, fb_done = 0;  // fallback: column start and last slot applied
    bool overflow = false;
    for (int32_t i = 1; i <= cnt0; ++i) mark[idx[i]] = 1;
    for (int32_t i = 1; i <= cnt0 && !overflow; ++i) {
        const int32_t e = first_u_entry(f, idx[i]);
        if (!e) continue;
        if (heap.n >= K) {
            overflow = true;
            fb_col = 2 + lu_lo(v, 2);
            fb_done = fb_col;
            break;
        }
        heap.push(e);
    }
    rd += 2ull * cnt0;
    wr += 2ull * cnt0;
    int32_t cur = 0;  // pivot row of the column being accumulated
    // Finalises row t after its column: returns false on overflow.
    auto finalise = [&](int32_t t) {
        if (!t || mark[t]) return true;
        if (std::fabs(y[t]) < tiny) {
            y[t] = 0.0;
            return true;
        }
        mark[t] = 1;
        idx[++cnt] = t;
        const int32_t e = first_u_entry(f, t);
        if (!e) return true;
        if (heap.n >= K) return false;
        heap.push(e);
        return true;
    };
    // Slots come off in increasing order, so columns are met in file order.
    // A column's pivot row is final when the next slot lies in another
    // column; it is finalised before that slot is taken, since its own
    // entries may come first.
    while (!overflow) {
        if (heap.n == 0 || (cur != 0 && owner[heap.a[0]] != cur)) {
            if (cur == 0) break;
            const int32_t done = cur;
            cur = 0;
            if (!finalise(done)) {
                overflow = true;
                fb_col = -f->u_row_head[done];
                fb_done = fb_col + lu_lo(v, fb_col - 1);
            }
            continue;
        }
        const int32_t s = heap.pop();
        const int32_t t = owner[s];
        cur = t;
        const int32_t r = ia[s];
        y[t] -= y[r] * v[s];
        rd += 3;
        wr += 1;
        const int32_t next = ib[s];
        if (next) {
            if (heap.n >= K) {
                overflow = true;
                fb_col = -f->u_row_head[t];
                fb_done = s;
                break;
            }
            heap.push(next);
        }
    }
    if (overflow) {
        // Rest of the current column, then the later columns densely.
        const int32_t m = lu_lo(v, fb_col - 1);
        const int32_t p = ia[fb_col];
        double sum = 0.0;
        for (int32_t s = fb_done + 1; s <= fb_col + m; ++s)
            if (s > fb_col) sum += v[s] * y[ia[s]];
        if (fb_done == fb_col) {
            double r = y[p] - sum;
            if (!mark[p] && std::fabs(r) < tiny) r = 0.0;
            y[p] = r;
        } else {
            y[p] -= sum;
        }
        rd += 5ull * (m + 1);
        dense_u_fwd_from(f, y, fb_col + lu_lo(v, fb_col), tiny, rd, wr);
        for (int32_t i = 1; i <= cnt; ++i) mark[idx[i]] = 0;
        *mode = kLuModeDense;
        *count = -1;
        rd += heap.moves;
        wr += heap.moves;
        return false;
    }
    for (int32_t i = 1; i <= cnt; ++i) mark[idx[i]] = 0;
    // Input rows below ETATOL are dropped; computed ones passed the finer test.
    int32_t out = 0;
    for (int32_t i = 1; i <= cnt; ++i) {
        const int32_t r = idx[i];
        if (i <= cnt0 && std::fabs(y[r]) < tol) {
            y[r] = 0.0;
            continue;
        }
        if (y[r] == 0.0) continue;
        idx[++out] = r;
    }
    *count = out;
    rd += heap.moves;
    wr += heap.moves;
    return true;
}

void lu_btran_upper_sparse(LuProblem *prob, double *y, int32_t *idx, int32_t *count, int32_t *mode, int32_t *mark,
                           LuWork *work) {
    if (!mark) mark = prob->factor->seq_scratch;
    uint64_t rd = 0, wr = 0;
    lu_btran_upper_sparse_core(prob, y, idx, count, mode, mark, rd, wr);
    finish_work(prob, work, rd, wr);
}

// ---- sparse BTRAN lower -----------------------------------------------------------

void lu_btran_lower_sparse(LuProblem *prob, double *y, int32_t *idx, int32_t *count, int32_t *mode, int32_t *mark,
                           LuWork *work) {
    const LuFactor *f = prob->factor;
    if (!mark) mark = f->seq_scratch;
    const double tol = prob->etatol;
    const double *v = f->pool_value;
    const int32_t *ia = f->pool_ia, *ib = f->pool_ib;
    const int32_t K = heap_limit(prob->nrow, kLuRowsPerSlotBtranLower);
    uint64_t rd = 0, wr = 0;
    int32_t cnt = *count;
    for (int32_t i = 1; i <= cnt; ++i) mark[idx[i]] = 1;
    rd += 2ull * cnt;
    wr += 2ull * cnt;
    bool overflow = false;
    uint64_t moves = 0;
    // ---- R phase: min-heap of trailer slots, newest eta first.
    if (f->n_r_etas > 0) {
        SlotHeap<false> heap;
        int32_t resume = f->capacity - f->back_size;
        for (int32_t i = 1; i <= cnt && !overflow; ++i) {
            const int32_t t = f->r_pivot_head[idx[i]];
            if (!t) continue;
            if (heap.n >= K) overflow = true;
            else heap.push(t);
        }
        while (!overflow && heap.n > 0) {
            const int32_t t = heap.pop();
            const int32_t m = lu_hi(v, t);
            const int32_t o = t + 1;
            const int32_t p = ib[o];
            rd += 3;
            const double yp = y[p] * v[o];
            if (std::fabs(yp) < tol) {
                y[p] = 0.0;
            } else {
                y[p] = yp;
                for (int32_t s = o + 1; s <= o + m; ++s) {
                    const int32_t r = ib[s];
                    y[r] -= v[s] * yp;
                    rd += 3;
                    wr += 2;
                    if (mark[r]) continue;
                    mark[r] = 1;
                    idx[++cnt] = r;
                    // Its first eta older than this one.
                    int32_t c = f->r_pivot_head[r];
                    while (c && c <= t) c = ia[c];
                    if (!c) continue;
                    if (heap.n >= K) overflow = true;
                    else heap.push(c);
                }
            }
            const int32_t next = ia[t];
            if (next && !overflow) {
                if (heap.n >= K) overflow = true;
                else heap.push(next);
            }
            if (overflow) resume = t + m + 2;
        }
        moves += heap.moves;
        if (overflow) {
            dense_rt_from(f, y, resume, tol, rd, wr);
            dense_lt_from(f, y, f->capacity - f->l_back_size, rd, wr);
            dense_diag(f, y, rd, wr);
            for (int32_t i = 1; i <= cnt; ++i) mark[idx[i]] = 0;
            *mode = kLuModeDense;
            *count = -1;
            finish_work(prob, work, rd + moves, wr + moves);
            return;
        }
    }
    cnt = drop_listed(y, idx, cnt, mark, tol);
    // ---- L phase: diagonal etas at once, then a min-heap of L slots.
    SlotHeap<false> heap;
    for (int32_t i = 1; i <= cnt; ++i) {
        const int32_t r = idx[i];
        const int32_t h = f->l_row_head[r];
        if (h < 0 && ia[-h] == -1) {
            y[r] *= v[-h];
            wr += 1;
        }
    }
    int32_t resume = 0;  // trailer slot to continue densely from
    for (int32_t i = 1; i <= cnt && !overflow; ++i) {
        const int32_t r = idx[i];
        const int32_t h = f->l_row_head[r];
        if (h == 0 || (h < 0 && ia[-h] == -1)) continue;
        if (heap.n >= K) {
            overflow = true;
            resume = f->capacity - f->l_back_size;
        } else {
            heap.push(h < 0 ? -h : h);
        }
    }
    int32_t cur = 0;
    double acc = 0.0;
    while (!overflow && heap.n > 0) {
        const int32_t s = heap.pop();
        const int32_t owner = f->pool_aux_a[s];
        rd += 3;
        if (owner != 0) {  // entry of the eta pivoting row `owner`
            const int32_t piv = -f->l_row_head[owner];
            if (cur != piv) {
                cur = piv;
                acc = 0.0;
                if (!mark[owner]) {
                    mark[owner] = 1;
                    idx[++cnt] = owner;
                    if (heap.n >= K) {
                        overflow = true;
                        resume = piv - lu_lo(v, piv + 1) - 1;  // this eta's trailer
                        break;
                    }
                    heap.push(piv);
                }
            }
            acc += v[s] * y[ib[s]];
            const int32_t next = ia[s];
            if (next > 0) {
                if (heap.n >= K) {
                    overflow = true;
                    resume = piv - lu_lo(v, piv + 1) - 1;
                    break;
                }
                heap.push(next);
            }
        } else {  // pivot slot of row p
            const int32_t p = ib[s];
            if (cur != s) acc = 0.0;
            double r = (y[p] - acc) * v[s];
            if (std::fabs(r) < tol) r = 0.0;
            y[p] = r;
            cur = 0;
            acc = 0.0;
            wr += 2;
            const int32_t next = ia[s];
            if (r != 0.0 && next > 0) {
                if (heap.n >= K) {
                    overflow = true;
                    resume = s + 1;  // the next older eta's trailer is this eta's header
                    break;
                }
                heap.push(next);
            }
        }
    }
    moves += heap.moves;
    if (overflow) {
        dense_lt_from(f, y, resume, rd, wr);
        for (int32_t i = 1; i <= cnt; ++i) mark[idx[i]] = 0;
        *mode = kLuModeDense;
        *count = -1;
        finish_work(prob, work, rd + moves, wr + moves);
        return;
    }
    for (int32_t i = 1; i <= cnt; ++i) mark[idx[i]] = 0;
    *count = drop_listed(y, idx, cnt, nullptr, tol);
    finish_work(prob, work, rd + moves, wr + moves);
}

// ---- entry points ----------------------------------------------------------------

int32_t lu_filter_list(const LuProblem *prob, double *x, int32_t *idx, double tol) {
    int32_t cnt = 0;
    for (int32_t r = 1; r <= prob->nrow; ++r) {
        if (x[r] == 0.0) continue;
        if (std::fabs(x[r]) < tol)
            x[r] = 0.0;
        else
            idx[++cnt] = r;
    }
    return cnt;
}

void basis_ftran_dense(LuProblem *prob, double *vec, int keep_spike, int negate, int *status) {
    if (status) *status = 0;
    lu_ftran_lower(prob, vec, nullptr);
    if (keep_spike) {
        prob->nspare = lu_filter_list(prob, vec, prob->mspare, prob->etatol);
        prob->istaty = kLuModeIndexed;
        int st = 0;
        lu_keep_spike_vector(prob, vec, prob->mspare, prob->nspare, &st);
        if (status) *status = st;
        if (st) return;
    }
    if (negate)
        for (int32_t r = 1; r <= prob->nrow; ++r) vec[r] = -vec[r];
    lu_ftran_upper(prob, vec, nullptr);
}

void basis_ftran_sparse(LuProblem *prob, double *values, int32_t *idx, int32_t *count, int32_t *mode, int drop,
                        double drop_tol, int keep_spike, int negate, int *status) {
    if (status) *status = 0;
    if (*mode == kLuModeZero) return;
    if (*mode == kLuModeIndexed)
        lu_ftran_lower_sparse(prob, values, idx, count, mode, nullptr, nullptr);
    else
        lu_ftran_lower(prob, values, nullptr);
    if (keep_spike) {
        if (*mode != kLuModeIndexed) {
            *count = lu_filter_list(prob, values, idx, prob->etatol);
            *mode = kLuModeIndexed;
        }
        int st = 0;
        lu_keep_spike_vector(prob, values, idx, *count, &st);
        if (status) *status = st;
        if (st) return;
    }
    if (negate == 1) {
        if (*mode == kLuModeIndexed)
            for (int32_t i = 1; i <= *count; ++i) values[idx[i]] = -values[idx[i]];
        else
            for (int32_t r = 1; r <= prob->nrow; ++r) values[r] = -values[r];
    }
    if (*mode == kLuModeIndexed)
        lu_ftran_upper_sparse(prob, values, idx, count, mode, nullptr, nullptr);
    else
        lu_ftran_upper(prob, values, nullptr);
    if (drop && *mode != kLuModeIndexed) {
        *count = lu_filter_list(prob, values, idx, drop_tol);
        *mode = kLuModeIndexed;
    } else if (drop) {
        *count = drop_listed(values, idx, *count, nullptr, drop_tol);
    }
}

void basis_btran_dense(LuProblem *prob, double *vec, int skip_upper) {
    if (!skip_upper) lu_btran_upper(prob, vec, nullptr);
    lu_btran_lower(prob, vec, nullptr);
    prob->istaty = kLuModeDense;
}

void basis_btran_sparse(LuProblem *prob, double *values, int32_t *idx, int32_t *count, int32_t *mode, int skip_upper) {
    if (*mode == kLuModeZero) return;
    if (!skip_upper) {
        if (*mode == kLuModeIndexed)
            lu_btran_upper_sparse(prob, values, idx, count, mode, nullptr, nullptr);
        else
            lu_btran_upper(prob, values, nullptr);
    }
    if (*mode == kLuModeIndexed)
        lu_btran_lower_sparse(prob, values, idx, count, mode, nullptr, nullptr);
    else
        lu_btran_lower(prob, values, nullptr);
}

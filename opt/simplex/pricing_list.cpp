// pricing_list: list pricing (see pricing_list.h).
#include "simplex/pricing_list.h"

#include <cmath>
#include <cstdint>

#include "simplex/pricing_devex.h"

namespace {

// Status bits that keep a sequence out of the touched set of a pivot.
constexpr int32_t kMarkMask = kStNoPrice | kStTouched;
// Work of the choice itself (write counter).
constexpr uint64_t kChoiceWrites = 10;
// Heap-mode rule: log2 as a multiple of the natural logarithm.
constexpr double kLog2E = 1.442695;
// Share of the touched entries in the heap-mode rule.
constexpr double kTouchedShare = 0.5;

// ---- the indexed min-heap over list positions -------------------------------------
// Node 1 holds the best entry: the smallest candidate value, on a tie the
// larger sequence number. heap_order[node] = list position,
// heap_position[sequence] = node.
struct ListHeap {
    PrimalLp *lp;
    int32_t *order;
    int32_t *where;
    const int32_t *list;
    const double *val;
    explicit ListHeap(PrimalLp *p)
        : lp(p), order(p->heap_order.data()), where(p->heap_position.data()), list(p->candidate_list.data()),
          val(p->candidate_values.data()) {}
    // True when the entry at list position a goes above the one at b.
    inline bool before(int32_t a, int32_t b) const {
        return val[a] < val[b] || (val[a] == val[b] && list[a] > list[b]);
    }
    inline void place(int32_t node, int32_t pos) {
        order[node] = pos;
        where[list[pos]] = node;
    }
    void up(int32_t node) {
        const int32_t pos = order[node];
        while (node > 1) {
            const int32_t parent = node >> 1;
            if (!before(pos, order[parent])) break;
            place(node, order[parent]);
            node = parent;
        }
        place(node, pos);
    }
    void down(int32_t node) {
        const int32_t n = lp->ps.heap_size;
        const int32_t pos = order[node];
        for (;;) {
            int32_t c = node << 1;
            if (c > n) break;
            if (c < n && before(order[c + 1], order[c])) ++c;
            if (!before(order[c], pos)) break;
            place(node, order[c]);
            node = c;
        }
        place(node, pos);
    }
    // Clears the old heap and builds one over list positions 1..count.
    void build(int32_t count) {
        for (int32_t k = 1; k <= lp->ps.heap_size; ++k) {
            const int32_t s = list[order[k]];
            if (s > 0 && s <= lp->nseq && where[s] == k) where[s] = 0;
        }
        lp->ps.heap_size = count;
        for (int32_t k = 1; k <= count; ++k) place(k, k);
        for (int32_t k = count / 2; k >= 1; --k) down(k);
    }
    void push(int32_t pos) {
        const int32_t node = ++lp->ps.heap_size;
        place(node, pos);
        up(node);
    }
    // Removes the sequence at list position pos from the heap.
    void remove(int32_t pos) {
        const int32_t node = where[list[pos]];
        where[list[pos]] = 0;
        if (node <= 0 || node > lp->ps.heap_size || order[node] != pos) return;  // not in the heap
        const int32_t last = lp->ps.heap_size--;
        if (node == last) return;
        place(node, order[last]);
        if (node > 1 && before(order[node], order[node >> 1]))
            up(node);
        else
            down(node);
    }
};

// Heap work: 2 m (log2 of the mean size + 1) writes for m moves.
uint64_t heap_cost(int32_t h0, int32_t h1, int32_t moves) {
    if (moves <= 0) return 0;
    int32_t mean = (h0 + h1) / 2;
    if (mean < 2) mean = 2;
    return static_cast<uint64_t>(2.0 * moves * (std::log2(static_cast<double>(mean)) + 1.0));
}

// 1 + the factor counts of the rows r in [first, last) whose slack is not
// basic; branch-free, as the basic test goes either way at random.
inline int64_t factor_count_sum(const int32_t *first, const int32_t *last, const int32_t *key, const int32_t *fc) {
    int64_t sum = 1;
    for (const int32_t *q = first; q < last; ++q) {
        const int32_t r = *q;
        sum += fc[r] & -static_cast<int32_t>(!(key[r] & kStBasic));
    }
    return sum;
}

inline double divisor_of(const PrimalLp *lp, int32_t j, uint64_t *work) { return pricing_divisor(lp, j, work); }

inline bool costs_on(const PrimalLp *lp) { return lp->iubigm || lp->ninf == 0; }

// Appends sequence j with priority pr at list position ++*k.
inline void append(PrimalLp *lp, int32_t *k, int32_t j, double pr) {
    const int32_t p = ++*k;
    lp->candidate_list[p] = j;
    lp->candidate_values[p] = pr;
    lp->list_position[j] = p;
    lp->mckey[j] |= kStListed;
}

// Linear rule: true when the entry (value v, sequence s) beats the best so far.
inline bool better(double v, int32_t s, double best, int32_t best_seq) {
    return best_seq == 0 || v < best || (v == best && s > best_seq);
}

// Removes the entry at best_pos and reports it (ddjchg from the reduced cost
// before the sign change when fresh is set, after it otherwise).
void take_choice(PrimalLp *lp, bool heap, bool fresh) {
    PrimalPricing &ps = lp->ps;
    const int32_t bp = ps.best_pos;
    lp->ifinub = 0;
    if (bp <= 0) {
        lp->jcolp = 0;
        lp->ddjin = 0.0;
        lp->nnegdj = ps.list_count;
        return;
    }
    ListHeap h(lp);
    if (heap) h.remove(bp);
    const int32_t j = lp->candidate_list[bp];
    lp->mckey[j] &= ~kStListed;
    const int32_t last = ps.list_count--;
    if (bp != last) {
        const int32_t s = lp->candidate_list[last];
        lp->candidate_list[bp] = s;
        lp->candidate_values[bp] = lp->candidate_values[last];
        lp->list_position[s] = bp;
        if (heap && lp->heap_position[s] > 0) lp->heap_order[lp->heap_position[s]] = bp;
    }
    lp->list_position[j] = 0;
    lp->jcolp = j;
    lp->ddjin = lp->reduced_costs[j];
    if (fresh) lp->ddjchg = -lp->ddjin;
    if (lp->mckey[j] & kStAtUpper) {
        lp->ifinub = 1;
        lp->ddjin = -lp->ddjin;
    }
    if (!fresh) lp->ddjchg = -lp->ddjin;
    lp->nnegdj = ps.list_count;
}

inline void set_threshold(PrimalLp *lp) {
    const double a = std::fabs(lp->c.zdjdbs * lp->ddjin);
    lp->ps.dj_threshold = -(a > lp->c.optimalitytol ? a : lp->c.optimalitytol);
}

}  // namespace

double pricing_divisor(const PrimalLp *lp, int32_t j, uint64_t *work) {
    if (lp->ps.use_price_scale) {
        *work += 2;
        return lp->ps.price_scale[j];
    }
    if (j <= lp->nrow) return 1.0;
    const int64_t b = lp->col_start[j], e = b + lp->col_count[j];
    const int32_t *ri = lp->row_index.data();
    const int32_t *fc = lp->factor_counts.data();
    const int32_t *key = lp->mckey.data();
    *work += 3 * static_cast<uint64_t>(lp->col_count[j]) + 2;
    return static_cast<double>(factor_count_sum(ri + b, ri + e, key, fc));
}

void list_pricing_build(PrimalLp *lp) {
    PrimalPricing &ps = lp->ps;
    const bool heap = ps.heap_mode != 0;
    ListHeap h(lp);
    ps.list_count = 0;
    if (heap) h.build(0);
    ps.best_pos = 0;
    const double tol = lp->c.optimalitytol;
    const bool costs = costs_on(lp);
    int32_t *key = lp->mckey.data();
    int32_t *chain = lp->candidate_chain.data();
    double *dj = lp->reduced_costs.data();
    int32_t k = 0, prev = 0, best_seq = 0;
    double best = 0.0;
    uint64_t reads = static_cast<uint64_t>(lp->nrow) + static_cast<uint64_t>(lp->nseq - lp->kscol + 1);
    uint64_t writes = 0, computed = 0, listed = 0;
    if (lp->list_stale.size() < static_cast<size_t>(lp->nseq) + 2) lp->list_stale.assign(lp->nseq + 2, 0);
    uint8_t *stale = lp->list_stale.data();
    auto visit = [&](int32_t j) {
        if (key[j] & kStNoPrice) {
            key[j] &= ~kStListed;
            lp->list_position[j] = 0;
            stale[j] = (key[j] & kStBasic) ? 0 : 1;
            return;
        }
        double d = dj[j];
        if (j > lp->nrow) {
            d = price_column_from_duals(lp, j, costs);
            dj[j] = d;
            stale[j] = 0;
            reads += 5 * static_cast<uint64_t>(lp->col_count[j]);
            ++computed;
        }
        const double v = price_candidate_value(key[j], d, tol);
        if (v == 0.0) {
            key[j] &= ~kStListed;
            lp->list_position[j] = 0;
            return;
        }
        const double pr = j <= lp->nrow ? v : v / divisor_of(lp, j, &reads);
        append(lp, &k, j, pr);
        chain[prev] = j;
        prev = j;
        ++listed;
        if (better(pr, j, best, best_seq)) {
            best = pr;
            best_seq = j;
            ps.best_pos = k;
        }
    };
    for (int32_t i = 1; i <= lp->nrow; ++i) visit(i);
    for (int32_t j = lp->kscol; j <= lp->nseq; ++j) visit(j);
    chain[prev] = lp->nseq + 1;
    ps.list_count = k;
    writes = 2 * static_cast<uint64_t>(lp->nrow + lp->nseq - lp->kscol + 1) + 2 * computed + 5 * listed + kChoiceWrites;
    if (heap) {
        // The heap is built over the whole list; the choice is its top.
        h.build(k);
        ps.best_pos = k ? lp->heap_order[1] : 0;
    }
    take_choice(lp, heap, true);
    if (lp->jcolp) set_threshold(lp);
    lp->nnegdj = ps.list_count;
    lu_charge(&lp->lu, reads, writes);
}

void list_pricing_mark(PrimalLp *lp) {
    PrimalPricing &ps = lp->ps;
    const bool heap = ps.heap_mode != 0;
    ListHeap h(lp);
    const int32_t h0 = ps.heap_size;
    int32_t *key = lp->mckey.data();
    int32_t *list = lp->candidate_list.data();
    double *val = lp->candidate_values.data();
    int32_t *lpos = lp->list_position.data();
    const int32_t e = ps.list_count;
    int32_t j = e, i = e, removed = 0;
    uint64_t reads = 0, writes = 0;
    // The slow part of a touch (the mask test is done inline by the caller).
    auto touch = [&](int32_t s, int32_t st) {
        if (st & kStListed) {
            const int32_t p = lpos[s];
            if (heap) {
                h.remove(p);
                ++removed;
            }
            if (p != j) {
                const int32_t o = list[j];
                list[p] = o;
                const double ov = val[p];
                val[p] = val[j];
                val[j] = ov;
                lpos[o] = p;
                if (heap && lp->heap_position[o] > 0) lp->heap_order[lp->heap_position[o]] = p;
                list[j] = s;
                lpos[s] = j;
            }
            --j;
            writes += 5;
        } else {
            list[++i] = s;
        }
        key[s] = st | kStTouched;
        writes += 2;
    };
    const double *y = lp->y.data();
    const int32_t n = lp->lu.nspare;
    // The change of each touched column's reduced cost is gathered row by
    // row here (seq_work), so the merge need not read the columns again.
    double *acc = lp->seq_work.data();
    const int32_t *ci = lp->col_index.data();
    const double *rv = lp->row_value.data();
    if (lp->list_stale.size() < static_cast<size_t>(lp->nseq) + 2) lp->list_stale.assign(lp->nseq + 2, 1);
    uint8_t *stale = lp->list_stale.data();
    auto visit_row = [&](int32_t r) {
        const int64_t b = lp->row_start[r], end = b + lp->row_count[r];
        const double yr = y[r];
        for (int64_t q = b; q < end; ++q) {
            const int32_t c = ci[q];
            const int32_t st = key[c];
            // Touched entries (the common case) never carry a no-price bit.
            if (st & kStTouched) {
                acc[c] += rv[q] * yr;
                continue;
            }
            if (st & kStNoPrice) {
                // A nonbasic column passed over misses this update (a basic
                // one gets its reduced cost again when it leaves).
                if (!(st & kStBasic)) stale[c] = 1;
                continue;
            }
            acc[c] = rv[q] * yr;
            touch(c, st);
        }
        if (!(key[r] & kMarkMask)) touch(r, key[r]);
        reads += 4 + 2 * static_cast<uint64_t>(lp->row_count[r]);
    };
    for (int32_t q = 1; q <= n; ++q) visit_row(lp->mspare[q]);
    if (lp->irowp >= 1 && y[lp->irowp] == 0.0) visit_row(lp->irowp);
    ps.touched_start = j;
    ps.touched_end = i;
    if (heap) writes += heap_cost(h0, ps.heap_size, removed);
    lu_charge(&lp->lu, reads, writes);
}

void list_pricing_merge(PrimalLp *lp) {
    PrimalPricing &ps = lp->ps;
    const bool heap = ps.heap_mode != 0;
    ListHeap h(lp);
    lp->jcolp = 0;
    ps.best_pos = 0;
    const int32_t n = ps.touched_start, e = ps.touched_end, L = ps.list_count;
    ps.touched_start = ps.touched_end = 0;
    ps.examined = 0;
    int32_t k = n;
    const int32_t h0 = ps.heap_size;
    int32_t pushes = 0;
    int32_t *key = lp->mckey.data();
    int32_t *list = lp->candidate_list.data();
    double *val = lp->candidate_values.data();
    double *dj = lp->reduced_costs.data();
    const double *y = lp->y.data();
    const double tol = lp->c.optimalitytol;
    const bool costs = costs_on(lp);
    double best = 0.0;
    int32_t best_seq = 0;
    uint64_t reads = 0, writes = kChoiceWrites;
    if (heap) {
        if (ps.heap_size == 0) h.build(0);
    } else {
        for (int32_t p = 1; p <= n; ++p)
            if (better(val[p], list[p], best, best_seq)) {
                best = val[p];
                best_seq = list[p];
                ps.best_pos = p;
            }
        reads += 3 * static_cast<uint64_t>(n);
    }
    reads += 4 * static_cast<uint64_t>(L - n > 1 ? L - n : 1) + 4 * static_cast<uint64_t>(e - L > 1 ? e - L : 1);
    const bool fc = !lp->ps.use_price_scale;
    const int32_t *ri = lp->row_index.data();
    const double *av = lp->value.data();
    const int32_t *cnt = lp->factor_counts.data();
    // div: the column's divisor when computed by the caller (0: compute).
    auto keep = [&](int32_t s, double d, bool relisted, double div) {
        const double v = price_candidate_value(key[s], d, tol);
        if (v == 0.0) {
            lp->list_position[s] = 0;
            return;
        }
        double pr = v;
        if (s > lp->nrow) {
            if (div > 0.0) {
                pr = v / div;
                reads += 3 * static_cast<uint64_t>(lp->col_count[s]) + 2;
            } else if (fc) {
                // As pricing_divisor, without the call in this loop.
                const int64_t b = lp->col_start[s];
                pr = v / static_cast<double>(factor_count_sum(ri + b, ri + b + lp->col_count[s], key, cnt));
                reads += 3 * static_cast<uint64_t>(lp->col_count[s]) + 2;
            } else
                pr = v / divisor_of(lp, s, &reads);
        }
        append(lp, &k, s, pr);
        writes += relisted ? 4 : 6;
        if (heap) {
            h.push(k);
            ++pushes;
        } else if (better(pr, s, best, best_seq)) {
            best = pr;
            best_seq = s;
            ps.best_pos = k;
        }
    };
    const double *acc = lp->seq_work.data();
    if (lp->list_stale.size() < static_cast<size_t>(lp->nseq) + 2) lp->list_stale.assign(lp->nseq + 2, 1);
    uint8_t *stale = lp->list_stale.data();
    (void)y;
    for (int32_t p = n + 1; p <= L; ++p) {
        const int32_t s = list[p];
        double div = 0.0;
        if (s > lp->nrow) {
            // The dot product of the column with the pivot row was gathered
            // row by row when the column was marked.
            dj[s] += acc[s];
            reads += 5 * static_cast<uint64_t>(lp->col_count[s]);
            writes += 2;
        }
        key[s] &= ~(kStListed | kStTouched);
        ++ps.examined;
        writes += 2;
        keep(s, dj[s], true, div);
    }
    for (int32_t p = L + 1; p <= e; ++p) {
        const int32_t s = list[p];
        key[s] &= ~kStTouched;
        writes += 1;
        if (key[s] & kStNoPrice) continue;
        double div = 0.0;
        if (s > lp->nrow) {
            if (stale[s]) {
                // Priced afresh from the duals.
                double d = costs ? lp->work_costs[s] * lp->objsense : 0.0;
                int64_t sum = 1;
                const int64_t b = lp->col_start[s], end = b + lp->col_count[s];
                for (int64_t q = b; q < end; ++q) {
                    const int32_t r = ri[q];
                    d += av[q] * dj[r];
                    sum += (key[r] & kStBasic) ? 0 : cnt[r];
                }
                if (fc) div = static_cast<double>(sum);
                dj[s] = d;
                stale[s] = 0;
            } else
                dj[s] += acc[s];  // kept current: the pivot row's change suffices
            reads += 5 * static_cast<uint64_t>(lp->col_count[s]);
            writes += 2;
        }
        ++ps.examined;
        keep(s, dj[s], false, div);
    }
    ps.list_count = k;
    if (heap) {
        if (ps.heap_size > 0) ps.best_pos = lp->heap_order[1];
        writes += heap_cost(h0, ps.heap_size, pushes);
    }
    take_choice(lp, heap, true);
    if (lp->jcolp) set_threshold(lp);
    lp->nnegdj = ps.list_count;
    lu_charge(&lp->lu, reads, writes);
}

void list_pricing_choose(PrimalLp *lp) {
    PrimalPricing &ps = lp->ps;
    const bool heap = ps.heap_mode != 0;
    ps.best_pos = 0;
    lp->ifinub = 0;
    if (heap) {
        if (ps.heap_size == 0 && ps.list_count > 0) ListHeap(lp).build(ps.list_count);
        if (ps.heap_size > 0) ps.best_pos = lp->heap_order[1];
    } else {
        double best = 0.0;
        int32_t best_seq = 0;
        for (int32_t p = 1; p <= ps.list_count; ++p)
            if (better(lp->candidate_values[p], lp->candidate_list[p], best, best_seq)) {
                best = lp->candidate_values[p];
                best_seq = lp->candidate_list[p];
                ps.best_pos = p;
            }
    }
    take_choice(lp, heap, false);
}

void list_pricing_review_heap(PrimalLp *lp) {
    PrimalPricing &ps = lp->ps;
    const double c = ps.avg_candidates, t = ps.avg_touched;
    ps.heap_mode = (c > 1.0 + kTouchedShare * t && t * kLog2E * std::log(c - kTouchedShare * t) <= c) ? 1 : 0;
}

// pricing_partial: partial pricing (see pricing_partial.h).
#include "simplex/pricing_partial.h"

#include <cmath>

#include "simplex/pricing_devex.h"
#include "simplex/pricing_list.h"

namespace {

// Section-size table: the first bound that exceeds n = columns - 1 gives the
// multiplier of PPFACTOR; beyond the last bound the last multiplier.
constexpr int32_t kSectionBounds[] = {100, 500, 1000, 2000, 5000, 10000, 15000, 20000, 25000, 30000, 100000000};
constexpr double kSectionMultipliers[] = {5, 10, 15, 20, 30, 60, 90, 120, 150, 200, 250};
constexpr double kLastMultiplier = 250;
// Bounds of the target size.
constexpr double kTargetMin = 2.0;
constexpr int32_t kTargetMax = 4999;
// Mask of a scan: never priced or already listed.
constexpr int32_t kScanMask = kStNoPrice | kStListed;
// Weight kept by the section-ratio average.
constexpr double kRatioKeep = 0.99;

// Write work of a choice.
constexpr uint64_t kChoiceWrites = 10;
bool costs_on(const PrimalLp *lp) { return lp->iubigm || lp->ninf == 0; }

// Reduced cost of sequence j from the duals (rows: their own).
inline double reduced_cost(const PrimalLp *lp, int32_t j) {
    if (j <= lp->nrow) return lp->reduced_costs[j];
    return price_column_from_duals(lp, j, costs_on(lp));
}

// The improving value of d (negative), 0 when not a candidate; *neg is set
// when d had to be negated.
inline double candidate(int32_t st, double d, double tol, bool *neg) {
    const double v = price_candidate_value(st, d, tol);
    *neg = v != 0.0 && v != d;
    return v;
}

// Reports the entry at position p as the choice (ddjin from the stored
// value, negated at the upper bound).
inline void report(PrimalLp *lp, int32_t p) {
    const int32_t j = lp->candidate_list[p];
    lp->jcolp = j;
    lp->ddjin = lp->candidate_values[p];
    lp->ifinub = 0;
    if (lp->mckey[j] & kStAtUpper) {
        lp->ifinub = 1;
        lp->ddjin = -lp->ddjin;
    }
}

// Removes position p: clears its list bit, moves the last entry into it.
inline void remove_at(PrimalLp *lp, int32_t p) {
    PrimalPricing &ps = lp->ps;
    const int32_t j = lp->candidate_list[p];
    if (j > 0) lp->mckey[j] &= ~kStListed;
    const int32_t last = ps.list_count--;
    lp->candidate_list[p] = lp->candidate_list[last];
    lp->candidate_values[p] = lp->candidate_values[last];
}

inline void set_threshold(PrimalLp *lp) {
    const double a = std::fabs(lp->c.zdjdbs * lp->ddjin);
    lp->ps.dj_threshold = -(a > lp->c.optimalitytol ? a : lp->c.optimalitytol);
}

// The trim's selection heap over list positions: node q has the children
// 2q and, for an even q, q + 1 (the parent of p is p / 2 for an even p and
// p - 1 for an odd one). Returns the number of moves.
uint64_t trim_sift(int32_t *heap, int32_t n, int32_t q, const double *val) {
    uint64_t moves = 0;
    const int32_t pos = heap[q];
    for (;;) {
        int32_t c = 2 * q;
        if (c > n) c = 0;
        if ((q & 1) == 0 && q + 1 <= n && (c == 0 || val[heap[q + 1]] < val[heap[c]])) c = q + 1;
        if (c == 0 || !(val[heap[c]] < val[pos])) break;
        heap[q] = heap[c];
        q = c;
        ++moves;
    }
    heap[q] = pos;
    return moves;
}

}  // namespace

void partial_pricing_setup(PrimalLp *lp) {
    PrimalPricing &ps = lp->ps;
    const int32_t n = lp->nseq - lp->kscol;
    double m = kLastMultiplier;
    for (size_t k = 0; k < sizeof kSectionBounds / sizeof kSectionBounds[0]; ++k)
        if (n < kSectionBounds[k]) {
            m = kSectionMultipliers[k];
            break;
        }
    double t = m * lp->c.ppfactor;
    if (t < kTargetMin) t = kTargetMin;
    ps.target_size = t >= kTargetMax ? kTargetMax : static_cast<int32_t>(t);
    ps.list_capacity = lp->nseq;
    ps.section_count = n / ps.target_size;
    if (ps.section_count < 1) ps.section_count = 1;
    ps.current_section = 1;
}

void partial_pricing_refresh(PrimalLp *lp) {
    PrimalPricing &ps = lp->ps;
    const double tol = lp->c.optimalitytol;
    int32_t *list = lp->candidate_list.data();
    double *val = lp->candidate_values.data();
    int32_t w = 0;
    double best = 0.0;
    uint64_t reads = 0;
    ps.best_pos = 0;
    for (int32_t p = 1; p <= ps.list_count; ++p) {
        int32_t j = list[p];
        if (j == 0) continue;
        if (j < 0) j = -j;
        lp->mckey[j] &= ~kStListed;
        if (lp->mckey[j] & kStNoPrice) continue;
        const double d = reduced_cost(lp, j);
        bool neg = false;
        const double v = candidate(lp->mckey[j], d, tol, &neg);
        if (v == 0.0) continue;
        ++w;
        list[w] = j;
        val[w] = d;
        lp->mckey[j] |= kStListed;
        const double pr = v / pricing_divisor(lp, j, &reads);
        if (pr < best) {
            best = pr;
            ps.best_pos = w;
        }
    }
    ps.list_count = w;
    lp->ddjin = 0.0;
    lp->jcolp = 0;
    lp->ifinub = 0;
    if (ps.best_pos) report(lp, ps.best_pos);
    lu_charge(&lp->lu, reads, 0);
}

void partial_pricing_scan(PrimalLp *lp) {
    PrimalPricing &ps = lp->ps;
    const double tol = lp->c.optimalitytol;
    const int32_t sc = ps.section_count;
    int32_t *list = lp->candidate_list.data();
    double *val = lp->candidate_values.data();
    int32_t *key = lp->mckey.data();
    uint64_t reads = 0, writes = kChoiceWrites;
    double a = 0.0;
    const int32_t c = lp->jcolp ? ps.best_pos : 0;
    if (lp->jcolp) a = lp->ddjin / pricing_divisor(lp, lp->jcolp, &reads);
    bool full = false;
    int32_t i = 0;
    auto offer = [&](int32_t j, double d) -> bool {
        bool neg = false;
        if (candidate(key[j], d, tol, &neg) == 0.0) return true;
        if (ps.list_count >= ps.list_capacity) return false;
        const int32_t p = ++ps.list_count;
        list[p] = neg ? -j : j;
        val[p] = d;
        key[j] |= kStListed;
        writes += 4;
        return true;
    };
    while (i < sc) {
        ++i;
        const int32_t s = ps.current_section;
        int32_t j = lp->kscol + s - 1;
        for (; j <= lp->nseq && !full; j += sc) {
            if (key[j] & kScanMask) {
                reads += 1;
                continue;
            }
            ps.examined++;
            reads += 5 * static_cast<uint64_t>(lp->col_count[j]) + 3;
            if (!offer(j, price_column_from_duals(lp, j, costs_on(lp)))) full = true;
        }
        if (!full)
            for (int32_t r = j - lp->nseq; r >= 1 && r <= lp->nrow; r += sc) {
                reads += 1;
                if (key[r] & kScanMask) continue;
                ps.examined++;
                if (!offer(r, lp->reduced_costs[r])) {
                    full = true;
                    break;
                }
            }
        ps.current_section = s + 1 > sc ? 1 : s + 1;
        if (full || ps.list_count >= ps.target_size) break;
    }
    ps.section_ratio = (99.0 * ps.section_ratio + static_cast<double>(i) / sc) / 100.0;
    // The choice over the whole list (ties: the later position).
    double best = 0.0;
    int32_t bp = 0;
    for (int32_t p = 1; p <= ps.list_count; ++p) {
        int32_t j = list[p];
        if (j == 0) continue;
        double v = val[p];
        if (j < 0) {
            j = -j;
            list[p] = j;
            v = -v;
        }
        v /= pricing_divisor(lp, j, &reads);
        if (v <= best) {
            best = v;
            bp = p;
        }
    }
    reads += 3 * static_cast<uint64_t>(ps.list_count);
    if (bp && c) {
        const double f = -std::fabs(val[bp]);
        if (std::fabs(f - a) < tol) {
            if (lp->itcnt & 1) bp = c;
        } else if (f > a)
            bp = c;
    } else if (c)
        bp = c;
    ps.best_pos = bp;
    lp->ifinub = 0;
    if (bp) {
        lp->jcolp = list[bp];
        lp->ddjin = val[bp];
        lp->ddjchg = -lp->ddjin;
        if (key[lp->jcolp] & kStAtUpper) {
            lp->ifinub = 1;
            lp->ddjin = lp->ddjchg;
        }
        remove_at(lp, bp);
        set_threshold(lp);
    } else {
        lp->jcolp = 0;
        lp->ddjin = 0.0;
    }
    lp->nnegdj = ps.list_count;
    lu_charge(&lp->lu, reads, writes);
}

void partial_pricing_trim(PrimalLp *lp) {
    PrimalPricing &ps = lp->ps;
    const int32_t k = ps.list_count - ps.target_size;
    if (k <= 0) return;
    int32_t *heap = lp->seq_scratch_list.data();
    const double *val = lp->candidate_values.data();
    uint64_t moves = 0;
    for (int32_t q = 1; q <= k; ++q) heap[q] = q;
    for (int32_t q = k; q >= 1; --q) moves += trim_sift(heap, k, q, val);
    for (int32_t p = k + 1; p <= ps.list_count; ++p)
        if (val[p] >= val[heap[1]]) {
            heap[1] = p;
            moves += trim_sift(heap, k, 1, val) + 1;
        }
    for (int32_t q = 1; q <= k; ++q) {
        const int32_t p = heap[q];
        int32_t j = lp->candidate_list[p];
        if (j < 0) j = -j;
        if (j > 0) lp->mckey[j] &= ~kStListed;
        lp->candidate_list[p] = 0;
    }
    const uint64_t t = static_cast<uint64_t>(ps.target_size > 1 ? ps.target_size : 1);
    lu_charge(&lp->lu, 2 * static_cast<uint64_t>(k) + 3 * t + k, moves + 3 * static_cast<uint64_t>(k));
}

void partial_pricing_update(PrimalLp *lp) {
    PrimalPricing &ps = lp->ps;
    const double tol = lp->c.optimalitytol;
    const double *y = lp->y.data();
    int32_t *list = lp->candidate_list.data();
    double *val = lp->candidate_values.data();
    int32_t *key = lp->mckey.data();
    int32_t w = 0, n = 0;
    double best = 0.0, best_t = 0.0;
    int64_t visited = 0, touched = 0;
    uint64_t reads = 0, writes = 0;
    ps.best_pos = 0;
    for (int32_t p = 1; p <= ps.list_count; ++p) {
        int32_t j = list[p];
        if (j == 0) continue;
        if (j < 0) j = -j;
        ++n;
        key[j] &= ~kStListed;
        double d = val[p], t = 0.0;
        if (j <= lp->nrow) {
            ++visited;
            if (y[j] != 0.0) {
                t = y[j];
                d += t;
                ++touched;
                writes += 2;
            } else if (key[j] & kStRejected) {
                writes += 2;
                continue;
            }
        } else {
            const int64_t b = lp->col_start[j], e = b + lp->col_count[j];
            visited += lp->col_count[j];
            for (int64_t q = b; q < e; ++q) {
                const double a = y[lp->row_index[q]];
                if (a != 0.0) {
                    t += lp->value[q] * a;
                    ++touched;
                }
            }
            d += t;
            reads += 5 * static_cast<uint64_t>(lp->col_count[j]);
        }
        if (key[j] & kStNoPrice) continue;
        bool neg = false;
        const double v = candidate(key[j], d, tol, &neg);
        if (v == 0.0) continue;
        ++w;
        list[w] = j;
        val[w] = d;
        key[j] |= kStListed;
        writes += 4;
        const double pr = v / pricing_divisor(lp, j, &reads);
        if (pr < best) {
            best = pr;
            best_t = t;
            ps.best_pos = w;
        }
    }
    reads += static_cast<uint64_t>(ps.list_count);
    ps.list_count = w;
    lp->ddjin = 0.0;
    lp->jcolp = 0;
    lp->ifinub = 0;
    if (ps.best_pos) {
        report(lp, ps.best_pos);
        lp->ddjchg = std::fabs(best_t);
        ps.examined = n;
        if (visited > 0)
            ps.row_touch_ratio = (99.0 * ps.row_touch_ratio + static_cast<double>(touched) / visited) * 0.01;
    }
    lu_charge(&lp->lu, reads, writes);
}

void partial_pricing_take(PrimalLp *lp) {
    PrimalPricing &ps = lp->ps;
    if (ps.best_pos <= 0) return;
    ps.section_ratio *= kRatioKeep;
    remove_at(lp, ps.best_pos);
    ps.best_pos = 0;
}

void partial_pricing_choose(PrimalLp *lp) {
    PrimalPricing &ps = lp->ps;
    const double tol = lp->c.optimalitytol;
    const int32_t *list = lp->candidate_list.data();
    const double *val = lp->candidate_values.data();
    double best = 0.0;
    uint64_t reads = 0;
    ps.best_pos = 0;
    lp->ifinub = 0;
    for (int32_t p = 1; p <= ps.list_count; ++p) {
        int32_t j = list[p];
        if (j == 0) continue;
        if (j < 0) j = -j;
        if (lp->mckey[j] & kStNoPrice) continue;
        const double d = val[p];
        double v;
        if (lp->mckey[j] & kStAtUpper) {
            if (d < -tol) continue;
            v = -d;
        } else if (d < tol)
            v = d;
        else if (lp->mckey[j] & kStAtValue)
            v = -d;
        else
            continue;
        const double pr = v / pricing_divisor(lp, j, &reads);
        if (pr < best) {
            best = pr;
            ps.best_pos = p;
        }
    }
    lp->jcolp = 0;
    lp->ddjin = 0.0;
    if (ps.best_pos) {
        int32_t j = list[ps.best_pos];
        if (j < 0) lp->candidate_list[ps.best_pos] = -j;
        report(lp, ps.best_pos);
        lp->ddjchg = -lp->ddjin;
        remove_at(lp, ps.best_pos);
    }
    lp->nnegdj = ps.list_count;
    lu_charge(&lp->lu, reads, 0);
}

// rebase: basis rebase around a point (see rebase.h).
#include "simplex/rebase.h"

#include <cmath>
#include <new>
#include <vector>

#include "simplex/luupdate.h"

namespace {

// Classes of a sequence by its value.
constexpr int32_t kClassZero = 0;    // a column without significant entries
constexpr int32_t kClassBound = 1;   // exactly at a finite bound
constexpr int32_t kClassInside = 2;  // inside its bounds, or free
constexpr int32_t kClassOut = 3;     // violates a finite bound
// Update statuses that end the improvement stage.
constexpr int kStopStatuses[] = {1, 2, 4, 8};

struct Lists {
    std::vector<int32_t> next;
    int32_t head[4] = {0, 0, 0, 0};
    int32_t size3 = 0;
    void push_front(int32_t c, int32_t s) {
        next[s] = head[c];
        head[c] = s;
        if (c == kClassOut) ++size3;
    }
    // Removes s from list c (walks from the head).
    void remove(int32_t c, int32_t s) {
        int32_t prev = 0;
        for (int32_t cur = head[c]; cur; prev = cur, cur = next[cur])
            if (cur == s) {
                if (prev)
                    next[prev] = next[cur];
                else
                    head[c] = next[cur];
                if (c == kClassOut) --size3;
                return;
            }
    }
};

int32_t classify(const PrimalLp *lp, int32_t s) {
    const double x = lp->nonbasic_values[s], tol = lp->c.feastol;
    const int32_t st = lp->mckey[s];
    const bool lo = st & kStHasLower, up = st & kStHasUpper;
    if ((up && x > lp->dbdme[s] + tol) || (lo && x < lp->dlbme[s] - tol)) return kClassOut;
    if ((lo && x == lp->dlbme[s]) || (up && x == lp->dbdme[s])) return kClassBound;
    return kClassInside;
}

}  // namespace

void simplex_rebase(PrimalLp *lp, int *out) {
    *out = 0;
    if (!(lp->presolvestate & kStatePointCurrent)) return;
    const int32_t n = lp->nrow;
    const double mtol = lp->c.matrixtol;
    Lists L;
    std::vector<int32_t> owner, count, cls;
    try {
        L.next.assign(lp->nseq + 1, 0);
        owner.assign(n + 1, -1);
        count.assign(lp->nseq + 1, 0);
        cls.assign(lp->nseq + 1, 0);
    } catch (const std::bad_alloc &) {
        *out = 1;
        return;
    }
    for (int32_t j = lp->kscol; j <= lp->nseq; ++j)
        for (int64_t k = lp->col_start[j]; k < lp->col_start[j] + lp->col_count[j]; ++k)
            if (std::fabs(lp->value[k]) > mtol) count[j]++;
    auto classify_push = [&](int32_t s) {
        if (s >= lp->kscol && count[s] == 0) {
            cls[s] = kClassZero;
            return;
        }
        const int32_t c = classify(lp, s);
        cls[s] = -c;
        L.push_front(c, s);
    };
    for (int32_t j = lp->nseq; j >= lp->kscol; --j) classify_push(j);
    for (int32_t i = n; i >= 1; --i) classify_push(i);

    // Triangular stage.
    int32_t owned = 0;
    while (owned < n) {
        int32_t pick = 0, from = 0;
        for (int32_t c : {kClassOut, kClassInside}) {
            for (int32_t s = L.head[c]; s; s = L.next[s]) {
                const bool ok = s <= n ? owner[s] < 0 : count[s] == 1;
                if (ok) {
                    pick = s;
                    from = c;
                    break;
                }
            }
            if (pick) break;
        }
        if (!pick) break;
        L.remove(from, pick);
        int32_t r = 0;
        if (pick <= n)
            r = pick;
        else
            for (int64_t k = lp->col_start[pick]; k < lp->col_start[pick] + lp->col_count[pick]; ++k)
                if (std::fabs(lp->value[k]) > mtol && owner[lp->row_index[k]] < 0) {
                    r = lp->row_index[k];
                    break;
                }
        if (!r) break;
        for (int64_t k = lp->row_start[r]; k < lp->row_start[r] + lp->row_count[r]; ++k)
            if (std::fabs(lp->row_value[k]) > mtol) count[lp->col_index[k]]--;
        owner[r] = pick;
        cls[pick] = from;
        ++owned;
    }
    for (int32_t r = 1; r <= n; ++r)
        if (owner[r] < 0) {
            owner[r] = r;
            if (cls[r] < 0) {
                L.remove(-cls[r], r);
                cls[r] = -cls[r];
            }
        }
    for (int32_t s = 1; s <= lp->nseq; ++s) {
        if (s > n && s < lp->kscol) continue;
        if (cls[s] > 0)
            lp->mckey[s] = (lp->mckey[s] & ~kStAtUpper) | kStBasic;
        else
            lp->mckey[s] &= ~kStBasic;
    }
    // Until the final statuses, nonbasic variables sit at their values.
    for (int32_t s = 1; s <= lp->nseq; ++s)
        if (!(lp->mckey[s] & kStBasic) && !(s > n && s < lp->kscol)) lp->mckey[s] |= kStAtValue;
    for (int32_t r = 1; r <= n; ++r) lp->basis_header[r] = 0;
    simplex_repair_basis_header(lp);
    for (int32_t r = 1; r <= n; ++r) owner[r] = lp->basis_header[r];
    basis_invert(lp);
    lp->presolvestate = (lp->presolvestate & ~kStateNoBasis) | kStatePointCurrent;
    for (int32_t r = 1; r <= n; ++r) owner[r] = lp->basis_header[r];

    // Improvement stage.
    const int32_t K = lp->c.rebaseattempts < 0 ? n : lp->c.rebaseattempts;
    bool ended = false;
    if (K >= 1) {
        int32_t list = kClassOut, cur = L.head[kClassOut], failures = 0;
        for (int32_t attempt = 0; attempt < K; ++attempt) {
            if (!cur) {
                if (list == kClassOut && failures == L.size3) {
                    list = kClassInside;
                    cur = L.head[kClassInside];
                    failures = 0;
                }
                if (!cur) break;
            }
            const int32_t cand = cur, c = -cls[cand];
            const int32_t keep_dual = lp->indual;
            lp->indual = 0;
            simplex_load_column(lp, cand);
            int st = 0;
            primal_ftran_y(lp, 1, 0, &st);
            lp->indual = keep_dual;
            if (st) {
                ended = true;
                break;
            }
            double big = 0.0, bv = 0.0;
            int32_t best = 0;
            for (int32_t q = 1; q <= lp->lu.nspare; ++q) {
                const int32_t r = lp->mspare[q];
                const double a = std::fabs(lp->y[r]);
                big = std::fmax(big, a);
                if (cls[lp->basis_header[r]] < c && a > bv) {
                    bv = a;
                    best = r;
                }
            }
            if (!best || bv <= lp->c.etatol || bv <= lp->c.markowitztol * big) {
                ++failures;
                cur = L.next[cur];
                simplex_clear_vector(lp);
                continue;
            }
            lp->jcolp = cand;
            lp->irowp = best;
            lp->dalpha = lp->y[best];
            int us = 0;
            basis_rank1_update(lp, &us);
            simplex_clear_vector(lp);
            bool stop = false;
            for (int s : kStopStatuses) stop = stop || us == s;
            if (stop) {
                ended = true;
                break;
            }
            const int32_t l = lp->basis_header[best], u = cls[l];
            lp->basis_header[best] = cand;
            lp->itsinv++;
            cls[cand] = c;
            L.remove(c, cand);
            cls[l] = -u;
            L.push_front(u, l);
            failures = 0;
            list = kClassOut;
            cur = L.head[kClassOut];
        }
    }
    if (!ended) {
        for (int32_t s = 1; s <= lp->nseq; ++s) {
            if (s > n && s < lp->kscol) continue;
            int32_t &k = lp->mckey[s];
            const int32_t c = cls[s];
            if (c > 0) {
                k = (k | kStBasic) & ~(kStAtUpper | kStAtValue);
                continue;
            }
            k &= ~(kStBasic | kStAtUpper | kStAtValue);
            if (c == -kClassOut || c == -kClassInside) {
                k |= kStAtValue;
            } else if (c == -kClassBound) {
                const double x = lp->nonbasic_values[s];
                if (std::fabs(x - lp->dbdme[s]) <= std::fabs(x - lp->dlbme[s])) k |= kStAtUpper;
            }
        }
        for (int32_t r = 1; r <= n; ++r) {
            const int32_t k = lp->basis_header[r];
            int32_t m = lp->mrkey[r] & ~kRkMarks;
            if (cls[k] == kClassOut) m |= lp->dlbme[k] <= lp->nonbasic_values[k] ? kRkAbove : kRkBelow;
            lp->mrkey[r] = m;
        }
        simplex_recompute_primal(lp);
    }
}

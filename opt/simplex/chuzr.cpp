// chuzr: the primal ratio test (see chuzr.h for the contract).
//
// Candidate storage: ratio[] and entry[] (signed basis position: negative =
// leaves at its upper bound) in the view's ChuzrArrays; seq_work[k] receives
// the signed ratio of list entry k (kPlusInf when it cannot block). Work is
// proportional to the listed entries of the column.
#include "simplex/chuzr.h"

#include <algorithm>
#include <cmath>

namespace {

// Ratio stored for an upper crossing at ratio 0 (keeps the sign visible).
constexpr double kTinyRatio = 1e-30;
// Entries below this magnitude count as tiny (they trigger the filter).
constexpr double kTinyAlpha = 1e-9;
// Phase-1 filter: more candidates than this, or more listed entries than
// kFilterEntries, drop the candidates beyond the filter threshold.
constexpr int32_t kFilterCandidates = 30;
constexpr int32_t kFilterEntries = 10;
// Pivot tolerance factors right after a factorisation, normally, and late.
constexpr double kPivFactorFresh = 0.01;
constexpr double kPivFactorLate = 10.0;
constexpr int32_t kPivLateUpdates = 75;
// Steps at or beyond this are never rejected by the stability test.
constexpr double kStableStep = 1e4;
// Relative and absolute acceptance of the stability test.
constexpr double kStableRelative = 10.0;
constexpr double kStableLoose = 1e6;
constexpr double kStableAbsolute = 1e5;
// The long step is used while the breakpoints are fewer than this many per
// infeasible basic moving towards feasibility, or such basics are many.
constexpr int32_t kLongStepShare = 10;
constexpr int32_t kLongStepCount = 10;
// Share of the largest pivot a phase-1 choice must reach.
constexpr double kPhase1Share = 0.1;
// Acceptance slack of the candidates beyond the phase-1 limit.
constexpr double kBeyondI = 100.0;
constexpr double kBeyondJ = 10.0;

struct Cand {
    double *ratio;
    int32_t *entry;
    int32_t count;
    int32_t cap;
};

inline void store(Cand &c, int32_t e, double r) {
    if (c.count + 1 >= c.cap) return;  // capacity ensured by the caller
    ++c.count;
    c.ratio[c.count] = r;
    c.entry[c.count] = e;
}

double pivot_tolerance(const PrimalLp *lp) {
    const double f = lp->itsinv <= 1 ? kPivFactorFresh : (lp->itsinv <= kPivLateUpdates ? 1.0 : kPivFactorLate);
    return lp->dalpmx * lp->ztolrp * f;
}

// Final phase-1 choice over the stored candidates, without a sorted list.
void phase1_select(PrimalLp *lp, const double *alpha, Cand &c, double tol, double range, double pivtol,
                   double *limit, int32_t *row, int32_t *direction, int *status) {
    const double L = *limit * (1.0 + lp->c.etatol);
    if (range < kPlusInf && L > range) {
        *status = kChuzrNoBlock;
        *row = 0;
        return;
    }
    for (int32_t k = 1; k <= c.count; ++k) {
        const int32_t p = std::abs(c.entry[k]);
        const double a = alpha[p];
        c.ratio[k] = c.entry[k] > 0 ? c.ratio[k] - tol / a : c.ratio[k] + tol / a;
    }
    const double P = kPhase1Share * lp->dalpmx;

    int32_t G = 0, H = 0, I = 0, J = 0;
    for (int32_t k = 1; k <= c.count; ++k) {
        const double r = c.ratio[k], a = std::fabs(alpha[std::abs(c.entry[k])]);
        if (r <= L) {
            if (a >= P) {
                if (!G || r > c.ratio[G] || (r == c.ratio[G] && a > std::fabs(alpha[std::abs(c.entry[G])]))) G = k;
            }
            if (!H) {
                H = k;
            } else {
                const double ah = std::fabs(alpha[std::abs(c.entry[H])]);
                if (a > ah || (a == ah && r > c.ratio[H])) H = k;
            }
        } else {
            if (a >= P) {
                if (!I || r < c.ratio[I] || (r == c.ratio[I] && a > std::fabs(alpha[std::abs(c.entry[I])]))) I = k;
            }
            if (a >= pivtol) {
                if (!J || r < c.ratio[J] || (r == c.ratio[J] && a > std::fabs(alpha[std::abs(c.entry[J])]))) J = k;
            }
        }
    }
    int32_t pick = 0;
    if (G)
        pick = G;
    else if (H && std::fabs(alpha[std::abs(c.entry[H])]) >= pivtol)
        pick = H;
    else if (I && kBeyondI * tol > (c.ratio[I] - L) * std::fabs(alpha[std::abs(c.entry[I])]))
        pick = I;
    else if (J && kBeyondJ * tol > (c.ratio[J] - L) * std::fabs(alpha[std::abs(c.entry[J])]))
        pick = J;
    if (!pick) {
        // The tie-breaks above favour large pivots; when that one lies too far
        // beyond the limit, the acceptable breakpoint nearest to it (in
        // infeasibility moved) is taken instead of giving up.
        double best = 0.0;
        for (int32_t k = 1; k <= c.count; ++k) {
            const double r = c.ratio[k], a = std::fabs(alpha[std::abs(c.entry[k])]);
            if (r <= L || a < pivtol) continue;
            const double excess = (r - L) * a;
            if (excess < kBeyondJ * tol && (!pick || excess < best)) {
                pick = k;
                best = excess;
            }
        }
    }
    if (!pick) {
        *status = kChuzrNoPivot;
        *row = 0;
        return;
    }
    if (c.ratio[pick] > L) *limit = c.ratio[pick];
    *row = std::abs(c.entry[pick]);
    *direction = c.entry[pick] < 0 ? 1 : 0;
    *status = kChuzrRow;
}

}  // namespace

int chuzr_reserve_arrays(PrimalLp *lp, int32_t capacity) {
    ChuzrArrays &z = lp->cz;
    if (capacity == 0) {
        z.ratio.clear();
        z.entry.clear();
        z.next.clear();
        z.prev.clear();
        z.capacity = 0;
        return 0;
    }
    if (capacity <= z.capacity) return 0;
    z.ratio.resize(capacity + 1);
    z.entry.resize(capacity + 1);
    z.next.resize(capacity + 1);
    z.prev.resize(capacity + 1);
    z.capacity = capacity;
    return 0;
}

void chuzr_ratio_test(PrimalLp *lp, const double *alpha, const int32_t *index, int32_t n, double tol,
                      double start_max, double *limit, int32_t *row, int32_t *direction, int *status) {
    const double range = *limit;
    const double S = range + tol;
    double K = S;
    double amax_run = start_max;
    *row = 0;
    *direction = 0;
    // Room for two breakpoints per entry.
    const int32_t need = std::max({lp->nseq / 4, 2 * n + 2, 10});
    chuzr_reserve_arrays(lp, need);
    Cand c{lp->cz.ratio.data(), lp->cz.entry.data(), 0, lp->cz.capacity};
    double *sw = lp->seq_work.data();
    const int32_t *hdr = lp->basis_header.data();
    const double *xb = lp->basic_values.data();
    const int32_t *key = lp->mckey.data();
    const double *lo = lp->dlbme.data(), *up = lp->dbdme.data();

    if (lp->ninf == 0) {
        for (int32_t k = 1; k <= n; ++k) {
            const int32_t p = index[k], s = hdr[p];
            const double a = alpha[p], x = xb[p];
            const int32_t st = key[s];
            if (st & kStFree) {
                sw[k] = kPlusInf;
                continue;
            }
            const double aa = std::fabs(a);
            amax_run = std::max(amax_run, aa);
            if (a < 0 && (st & kStHasUpper) && up[s] < kPlusInf) {
                const double d = std::max(0.0, up[s] - x), t = d / aa;
                if (t <= K && t < S) {
                    store(c, -p, t);
                    K = std::min(K, (d + tol) / aa);
                    sw[k] = t > 0 ? -t : -kTinyRatio;
                } else
                    sw[k] = kPlusInf;
            } else if (a > 0 && (st & kStHasLower) && lo[s] > kMinusInf) {
                const double d = std::max(0.0, x - lo[s]), t = d / aa;
                if (t <= K && t < S) {
                    store(c, p, t);
                    K = std::min(K, (d + tol) / aa);
                    sw[k] = t;
                } else
                    sw[k] = kPlusInf;
            } else
                sw[k] = kPlusInf;
        }
        lp->dalpmx = amax_run;
        lp->ps.pivot_tolerance = pivot_tolerance(lp);
        if (c.count == 0) {
            *status = kChuzrNoBlock;
            return;
        }
        const double Kp = K * (1.0 + lp->c.etatol);
        lp->ps.step_limit = Kp;
        *limit = Kp;
        if (range < kPlusInf && Kp > range) {
            *status = kChuzrNoBlock;
            return;
        }
        int32_t best = 0;
        double ba = -1.0;
        for (int32_t k = 1; k <= c.count; ++k) {
            if (c.ratio[k] > Kp) continue;
            const double a = std::fabs(alpha[std::abs(c.entry[k])]);
            if (a > ba || (a == ba && c.ratio[k] < c.ratio[best])) {
                best = k;
                ba = a;
            }
        }
        if (best && ba >= lp->ps.pivot_tolerance) {
            *row = std::abs(c.entry[best]);
            *direction = c.entry[best] < 0 ? 1 : 0;
            *status = kChuzrRow;
        } else
            *status = kChuzrNoPivot;
        return;
    }

    // Phase 1: breakpoints of the sum of infeasibilities.
    double g = -10.0 * lp->c.pivottol, sum = 0.0, V = S, aV = 1.0, W = 0.0, N = 0.0;
    int32_t count = 0, away = 0, tiny = 0;
    double cmax = 0.0, tmax = 0.0;
    const int32_t *rk = lp->mrkey.data();
    auto note = [&](double aa, double t) {
        if (aa > cmax) {
            cmax = aa;
            tmax = t;
        } else if (aa == cmax)
            tmax = std::max(tmax, t);
    };
    for (int32_t k = 1; k <= n; ++k) {
        const int32_t p = index[k], s = hdr[p];
        const double a = alpha[p], x = xb[p], aa = std::fabs(a);
        const int32_t st = key[s];
        if (aa < kTinyAlpha) ++tiny;
        sw[k] = kPlusInf;
        if (st & kStFree) continue;
        if (rk[p] & kRkAbove) {
            g += a;
            amax_run = std::max(amax_run, aa);
            if (a <= 0) {
                away = 1;
                continue;
            }
            ++count;
            const double t = std::max(0.0, (x - up[s]) / aa), r = std::max(0.0, (x - up[s] - tol) / aa);
            if (t >= S) continue;
            sum += aa;
            if (r < V) {
                V = r;
                aV = aa;
            }
            if (r < K) W += aa;
            store(c, -p, r);
            note(aa, t);
            sw[k] = -std::max(kTinyRatio, r);
            if (st & kStHasLower) {
                const double d = std::max(0.0, x - lo[s]);
                if (d / aa < S) {
                    sum += aa;
                    K = std::min(K, (d + tol) / aa);
                    store(c, p, std::max(0.0, (d + tol) / aa));
                    note(aa, d / aa);
                }
            }
        } else if (rk[p] & kRkBelow) {
            g -= a;
            if (a >= 0) {
                away = 1;
                continue;
            }
            amax_run = std::max(amax_run, aa);
            ++count;
            const double t = (lo[s] - x) / aa, r = (lo[s] - x - tol) / aa;
            if (t >= S) continue;
            sum += aa;
            if (r < V) {
                V = r;
                aV = aa;
            }
            if (r < K) W += aa;
            store(c, p, std::max(0.0, r));
            note(aa, t);
            sw[k] = std::max(0.0, r);
            if (st & kStHasUpper) {
                const double d = std::max(0.0, up[s] - x);
                K = std::min(K, std::max(0.0, (d + tol) / aa));
                if (d / aa < S) {
                    sum += aa;
                    store(c, -p, std::max(0.0, (d + tol) / aa));
                    note(aa, d / aa);
                }
            }
        } else if ((st & kStHasUpper) && a < 0) {
            amax_run = std::max(amax_run, aa);
            const double t = std::max(0.0, (up[s] - x) / aa);
            if (t == 0.0) N += aa;
            if (t >= S) continue;
            sum += aa;
            const double r = std::max(0.0, (up[s] - x + tol) / aa);
            store(c, -p, r);
            note(aa, t);
            sw[k] = -std::max(kTinyRatio, r);
            K = std::min(K, r);
        } else if ((st & kStHasLower) && a > 0) {
            amax_run = std::max(amax_run, aa);
            const double t = std::max(0.0, (x - lo[s]) / aa);
            if (t == 0.0) N += aa;
            if (t >= S) continue;
            sum += aa;
            const double r = std::max(0.0, (x - lo[s] + tol) / aa);
            store(c, p, r);
            note(aa, t);
            sw[k] = r;
            K = std::min(K, r);
        }
    }
    lp->dalpmx = amax_run;
    lp->ps.pivot_tolerance = pivot_tolerance(lp);
    if (away) {
        if (g > W) V += tol / aV;
        K = std::min(K, V);
    }
    const double X = c.count ? 2.0 * tol / cmax + tmax + lp->c.etatol : kPlusInf;
    if (tiny > 0 || c.count > kFilterCandidates || n > kFilterEntries) {
        int32_t w = 0;  // the breakpoints beyond X cannot be reached
        for (int32_t k = 1; k <= c.count; ++k)
            if (c.ratio[k] < X) {
                ++w;
                c.ratio[w] = c.ratio[k];
                c.entry[w] = c.entry[k];
            }
        c.count = w;
    }
    if (c.count == 0) {
        *status = kChuzrNoBlock;
        return;
    }
    if (std::fabs(g) > sum && g > lp->c.feastol && range < kPlusInf) {
        *status = kChuzrNoBlock;
        return;
    }
    const bool filtered = tiny > 0 || c.count > kFilterCandidates || n > kFilterEntries;
    const double feas = lp->c.feastol;
    if (g >= feas && g > N && (sum >= g || range < kPlusInf) && count > 0 &&
        (c.count < kLongStepShare * count || count > kLongStepCount)) {
        // Long step: walk the breakpoints in ascending ratio while the sum of
        // infeasibilities still falls; the limit is the breakpoint where the
        // slope turns.
        std::vector<int32_t> &order = lp->cz.next;
        order.resize(static_cast<size_t>(c.count) + 1);
        for (int32_t k = 1; k <= c.count; ++k) order[k] = k;
        std::stable_sort(order.begin() + 1, order.begin() + c.count + 1, [&](int32_t u, int32_t v) {
            if (c.ratio[u] != c.ratio[v]) return c.ratio[u] < c.ratio[v];
            return std::fabs(alpha[std::abs(c.entry[u])]) > std::fabs(alpha[std::abs(c.entry[v])]);
        });
        double slope = -g;
        int32_t cross = 0;
        for (int32_t q = 1; q <= c.count; ++q) {
            slope += std::fabs(alpha[std::abs(c.entry[order[q]])]);
            if (slope >= 0.0) {
                cross = order[q];
                break;
            }
        }
        if (!cross) {
            if (range < kPlusInf && !filtered) {
                *status = kChuzrNoBlock;
                return;
            }
            cross = order[c.count];
        }
        *limit = c.ratio[cross] + tol / std::fabs(alpha[std::abs(c.entry[cross])]);
    } else
        *limit = K;
    phase1_select(lp, alpha, c, tol, range, lp->ps.pivot_tolerance, limit, row, direction, status);
    lp->ps.step_limit = *limit;
}

void chuzr(PrimalLp *lp, const double *alpha, const int32_t *index, int32_t n, double start_max, int *out) {
    const int32_t j = lp->jcolp;
    double lower = 0.0, upper = kPlusInf;
    if (j) {
        const int32_t st = lp->mckey[j];
        lower = (st & kStHasLower) && !(st & kStFree) ? lp->dlbme[j] : kMinusInf;
        upper = (st & kStHasUpper) && !(st & kStFree) ? lp->dbdme[j] : kPlusInf;
        if (st & kStAtValue) {
            if (lp->ifinub)
                upper = lp->nonbasic_values[j];
            else
                lower = lp->nonbasic_values[j];
        }
    }
    double range = (upper >= kPlusInf || lower <= kMinusInf) ? kPlusInf : upper - lower;
    lp->ps.step_limit = range;
    *out = 0;
    lp->irowp = 0;
    lp->dalpmx = 0.0;
    double limit = range;
    int32_t row = 0, dir = 0;
    int status = 0;
    const double tol = lp->c.feastol;
    chuzr_ratio_test(lp, alpha, index, n, tol, start_max, &limit, &row, &dir, &status);

    if (status == kChuzrRow && row > 0) {
        lp->dalabs = std::fabs(alpha[row]);
        lp->irowp = row;
        lp->ifouub = dir;
        lp->jout = lp->basis_header[row];
        const double bound = dir ? lp->dbdme[lp->jout] : lp->dlbme[lp->jout];
        lp->dtheta = (lp->basic_values[row] - bound) / alpha[row];
        lp->dalpha = lp->ifinub ? -alpha[row] : alpha[row];
        if (lp->dtheta < kStableStep) {
            lp->ps.pivot_tolerance = pivot_tolerance(lp);
            const double ad = std::fabs(lp->dalpha), base = lp->dalpmx * lp->ztolrp;
            if (lp->ps.pivot_tolerance > ad) {
                const bool keep = lp->ifstab && lp->itsinv <= kPivLateUpdates &&
                                  (ad >= kStableRelative * base ||
                                   (kStableLoose * ad >= base && ad >= kStableAbsolute * lp->c.pivottol));
                if (!keep) {
                    *out = kChuzrFailed;
                    lp->irowp = lp->iobj;
                    return;
                }
            }
        }
    } else if (status == kChuzrNoBlock) {
        const bool inf_way = lp->ifinub ? lower <= kMinusInf : upper >= kPlusInf;
        if (inf_way) {
            lp->irowp = 0;
            lp->dtheta = kPlusInf;
        } else {
            lp->irowp = -1;
            lp->dalpha = 0.0;
            lp->dtheta = range;
            lp->jout = 0;
            lp->ifouub = 1 - lp->ifinub;
            if (range > lp->c.ztshft) lp->nstick = 0;
        }
        return;
    } else {
        *out = kChuzrFailed;
        lp->irowp = lp->iobj;
        return;
    }

    // Stall counter and bound shifts (accepted row).
    if (lp->dtheta <= lp->c.ztshft) {
        if (lp->nstick == 0) lp->lbscol = lp->nbscol;
        lp->nstick++;
    } else
        lp->nstick = 0;
    if (lp->ifshft >= 2) {
        const int32_t r = lp->irowp, o = lp->jout;
        double diff = 0.0;
        if (lp->dtheta < -lp->c.ztshft) {
            const double bound = lp->ifouub ? lp->dbdme[o] : lp->dlbme[o];
            diff = bound - lp->basic_values[r];
            lp->basic_values[r] = bound;
            lp->dtheta = 0.0;
        } else if (lp->ninf > 0 && lp->dtheta > lp->c.ztshft + lp->ps.step_limit) {
            diff = -(lp->dtheta - lp->ps.step_limit) * alpha[r];
            lp->basic_values[r] += diff;
            lp->dtheta = lp->ps.step_limit;
        } else
            return;
        lp->ishift++;
        if (o <= lp->nrow)
            lp->rhs[o] += diff;
        else {
            for (int64_t k = lp->col_start[o]; k < lp->col_start[o] + lp->col_count[o]; ++k)
                lp->rhs[lp->row_index[k]] += diff * lp->value[k];
            lp->dobjsh -= diff * lp->work_costs[o];
        }
    }
}

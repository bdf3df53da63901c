// dualprice: duals, reduced costs, dual feasibility, perturbation and cost
// shifts of the dual simplex (see dualprice.h).
#include "simplex/dualprice.h"

#include <cmath>

#include "core/problem.h"
#include "simplex/dualinit.h"
#include "simplex/simplex_work.h"
#include "simplex/spxcore.h"
#include "msg/messaging.h"

namespace {
// Working bounds at or beyond this magnitude count as infinite.
constexpr double kInfiniteBound = 1e19;
// Adaptive perturbation: weights by column length (entries capped at 10),
// the step of the columns longer than that, the raise of dpetrb (times
// ZPETRB, with dmnc 1 or scaled by dmnc), the share of the objective spread
// over the columns, the smallest scale, the bound on the divisions by 10,
// and the stall count whose perturbation counts as an episode.
constexpr double kPerturbTable[] = {1, 1, 1, 1.5, 2, 4, 8, 16, 24, 32, 32};
constexpr int32_t kPerturbTableTop = 10;
constexpr double kPerturbLongColumns = 0.0625;
constexpr double kPerturbRaiseUnit = 100.0;
constexpr double kPerturbRaiseScaled = 10.0;
constexpr double kPerturbShare = 0.01;
constexpr double kPerturbTiny = 1e-9;
constexpr int32_t kPerturbMaxDivisions = 400;
constexpr int32_t kPerturbStallCount = 9;

// Uniform draw in [0, 1) from a 64-bit state (xorshift).
double draw(uint64_t &s) {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return static_cast<double>(s >> 11) * (1.0 / 9007199254740992.0);
}
}  // namespace

void dual_compute_duals(QLVOprob p) {
    SimplexWork *w = simplex_work(p);
    DualCommon *d = w->dual;
    DualVector &v = d->flipVec;
    dual_vector_clear(p, &v);
    const int32_t n = w->nrow;
    for (int32_t i = 1; i <= n; ++i) v.val[i] = w->work_costs[w->basis_header[i]];
    v.mode = kWvDense;
    basis_btran_dense(p, v.val, 0);
    const double *y = v.val;
    double *dj = w->reduced_costs;
    const int32_t *key = w->mckey;
    for (int32_t i = 1; i <= n; ++i) dj[i] = (key[i] & kVsBasic) ? 0.0 : w->work_costs[i] - y[i];
    auto column = [&](int32_t j) {
        if (key[j] & kVsBasic) {
            dj[j] = 0.0;
            return;
        }
        double s = w->work_costs[j];
        for (int64_t k = w->col_start[j], e = k + w->col_count[j]; k < e; ++k) s -= y[w->row_index[k]] * w->value[k];
        dj[j] = s;
    };
    uint64_t entries;
    if (p->ca.icom.ifdcolmap) {
        // Only the listed columns: the fixed ones are never priced.
        const int32_t *map = w->column_map;
        entries = 0;
        for (int32_t t = 1, m = p->ca.icom.ndcolmap; t <= m; ++t) {
            column(map[t]);
            entries += static_cast<uint64_t>(w->col_count[map[t]]);
        }
    } else {
        for (int32_t j = w->kscol; j <= w->nseq; ++j) column(j);
        entries = static_cast<uint64_t>(w->nelem);
    }
    spx_charge(p, entries * 2 + n, static_cast<uint64_t>(w->nseq));
    dual_vector_clear(p, &v);
}

int32_t dual_make_feasible(QLVOprob p) {
    SimplexWork *w = simplex_work(p);
    const double tol = p->ca.dssv.optimalitytol;
    int32_t flips = 0, left = 0;
    double suminf = 0.0;
    const bool cleanup = w->dual && w->dual->nRestart > 0;
    auto visit = [&](int32_t j) {
        int32_t &k = w->mckey[j];
        if (k & (kVsBasic | kVsFixed | kVsWorkFixed)) return;
        const double dj = w->reduced_costs[j];
        const bool lowFinite = w->dvlb[j] > -kInfiniteBound, upFinite = w->dvub[j] < kInfiniteBound;
        if (k & kVsAtValue) {
            // Nonbasic at a value: moved to the bound its reduced cost asks for.
            if (dj >= 0.0 && lowFinite) {
                k &= ~(kVsAtValue | kVsAtUpper);
                ++flips;
            } else if (dj < 0.0 && upFinite) {
                k = (k & ~kVsAtValue) | kVsAtUpper;
                ++flips;
            } else if (std::fabs(dj) > tol) {
                ++left;
                suminf += std::fabs(dj);
            }
            return;
        }
        if (k & kVsAtUpper) {
            if (dj > tol) {
                if (lowFinite) {
                    // After a restart an artificial bound on the other side is
                    // drawn in close, so the flip moves the variable a little.
                    if (cleanup && !(k & kVsOwnLower) && w->dvub[j] - w->dvlb[j] > kDualCleanupRange)
                        w->dvlb[j] = w->dvub[j] - kDualCleanupRange;
                    k &= ~kVsAtUpper;
                    ++flips;
                } else {
                    ++left;
                    suminf += dj;
                }
            }
        } else if (dj < -tol) {
            if (upFinite) {
                if (cleanup && !(k & kVsOwnUpper) && w->dvub[j] - w->dvlb[j] > kDualCleanupRange)
                    w->dvub[j] = w->dvlb[j] + kDualCleanupRange;
                k |= kVsAtUpper;
                ++flips;
            } else {
                ++left;
                suminf -= dj;
            }
        }
    };
    for (int32_t i = 1; i <= w->nrow; ++i) visit(i);
    for (int32_t j = w->kscol; j <= w->nseq; ++j) visit(j);
    p->ca.icom.nnegdj = left;
    p->ca.dcom.ddsinf = suminf;
    return flips;
}

void dual_perturb_costs(QLVOprob p) {
    SimplexWork *w = simplex_work(p);
    DualCommon *d = w->dual;
    uint64_t s = 0x9E3779B97F4A7C15ull ^ (static_cast<uint64_t>(w->nrow) << 20) ^ static_cast<uint64_t>(w->nseq);
    if (s == 0) s = 1;
    for (int32_t j = w->kscol; j <= w->nseq; ++j) {
        const int32_t k = w->mckey[j];
        const double u = draw(s);
        if (k & (kVsFixed | kVsWorkFixed)) continue;
        if (w->dvlb[j] == w->dvub[j]) continue;
        const double c = w->dcs[j];
        const double mag = (kDualPerturbAbsolute + kDualPerturbRelative * std::fabs(c)) * (1.0 + u);
        // A basic column keeps its cost: a change there moves the duals and
        // every reduced cost with them, so a dual feasible (optimal) starting
        // basis -- a re-solve, a node LP of the search -- would lose its dual
        // feasibility and iterate from scratch.
        if (k & kVsBasic) continue;
        double sgn;
        if (k & kVsAtUpper) sgn = -1.0;
        else sgn = 1.0;
        w->work_costs[j] = c + sgn * mag;
    }
    d->perturbed = 1;
    p->ca.icom.ipetst = 1;
    d->nPerturb += 1;
}

void dual_reset_weights(QLVOprob p) {
    SimplexWork *w = simplex_work(p);
    for (int32_t i = 1; i <= w->nrow; ++i) w->dual_weights[i] = 1.0;
    p->ca.icom.nreset += 1;
}

double dual_adaptive_perturbation(QLVOprob p) {
    SimplexWork *w = simplex_work(p);
    DualCommon *d = w->dual;
    auto &ic = p->ca.icom;
    auto &dc = p->ca.dcom;
    const double zp = p->ca.dssv.zpetrb;
    dc.dpetrb += dc.dmnc == 1.0 ? kPerturbRaiseUnit * zp : kPerturbRaiseScaled * zp * dc.dmnc;
    d->nPerturb += 1;
    // Eligible columns: nonbasic, not free, not fixed.
    constexpr int32_t kIneligible = kVsFreeBit | kVsBasic | kVsFixed;
    int32_t kmax = -1;
    for (int32_t j = w->kscol; j <= w->nseq; ++j)
        if (!(w->mckey[j] & kIneligible) && w->col_count[j] > kmax) kmax = w->col_count[j];
    const double t = kmax < 0 ? 2.0 : kmax <= kPerturbTableTop ? 2.0 / kPerturbTable[kmax] : kPerturbLongColumns;
    double s = 0.0, c = 0.0;
    int32_t m = 0;
    if (ic.nnegdj == 0)
        for (int32_t i = 1; i <= w->nrow; ++i) s += std::fabs(w->basic_values[i]);
    for (int32_t j = w->kscol; j <= w->nseq; ++j) {
        const int32_t k = w->mckey[j];
        if (k & kIneligible) continue;
        const double cost = w->dcs[j];
        if (k & kVsAtUpper) {
            s += std::fabs(w->dvub[j]);
            c += cost * w->dvub[j];
            ++m;
        } else if (k & kVsHlb) {
            s += std::fabs(w->dvlb[j]);
            c += cost * w->dvlb[j];
            ++m;
        }
    }
    s /= ic.nnegdj > 0 ? (m > 1 ? m : 1) : (m + w->nrow > 1 ? m + w->nrow : 1);
    const double floorS = p->ca.dssv.feastol > kPerturbTiny ? p->ca.dssv.feastol : kPerturbTiny;
    if (s < floorS) s = floorS;
    double a = (std::fabs(c) > 1.0 ? std::fabs(c) : 1.0) * kPerturbShare / (m > 1 ? m : 1) / s;
    if (a < p->ca.dssv.optimalitytol) a = p->ca.dssv.optimalitytol;
    a *= static_cast<double>(d->nPerturb) * d->nPerturb;
    // Capped by dpetrb: the division count is bounded, and a cap that is not
    // a positive finite number caps nothing.
    if (dc.dpetrb > 0.0 && std::isfinite(dc.dpetrb) && std::isfinite(a) && a > dc.dpetrb) {
        int32_t n = 0;
        while (a > dc.dpetrb && n < kPerturbMaxDivisions) {
            a /= 10.0;
            ++n;
        }
        a = n * dc.dpetrb;
    }
    for (int32_t j = w->kscol; j <= w->nseq; ++j) {
        const int32_t k = w->mckey[j];
        if (k & kIneligible) continue;
        const double u = rand_uniform(&d->perturbRand);
        const int32_t e = w->col_count[j] < kPerturbTableTop ? w->col_count[j] : kPerturbTableTop;
        const double pj = u * kPerturbTable[e] * t * a;
        if (k & kVsAtUpper) {
            w->work_costs[j] -= pj;
            w->reduced_costs[j] -= pj;
        } else if (k & kVsHlb) {
            w->work_costs[j] += pj;
            w->reduced_costs[j] += pj;
        }
    }
    if (!p->ca.issv.iquiet && p->ca.issv.ifmsg) zq_Messaging_Raise(p, "dualprice", __LINE__, 0, MSG_APPLYPETURB, a);
    ic.ipetst = 1;
    ic.ifshft = 1;
    ic.ishift = 1;
    d->perturbed = 1;
    ic.nstick = 0;
    if (d->stallCount > kPerturbStallCount) d->stallEpisodes += 1;
    d->stallWatch = 0;
    d->stallCount = 0;
    return a;
}

void dual_remove_perturbation(QLVOprob p) {
    SimplexWork *w = simplex_work(p);
    for (int32_t j = 1; j <= w->nseq; ++j) w->work_costs[j] = w->dcs[j];
    if (w->dual) w->dual->perturbed = 0;
    p->ca.icom.ipetst = 0;
    p->ca.icom.ishift = 0;
    p->ca.dcom.dpobj = 0.0;
}

void dual_shift_cost(QLVOprob p, int32_t j, double delta) {
    SimplexWork *w = simplex_work(p);
    w->work_costs[j] += delta;
    w->reduced_costs[j] += delta;
    p->ca.icom.ishift += 1;
}

namespace {
// dual_compute_infeasibilities: the relaxed mode's tolerance factor, the
// bound beyond which a temporary bound does not take a flip (1e20 in the
// mode without limit), and the ifshft state from which every infeasibility
// counts (no shifts).
constexpr double kRelaxedFactor = 1e4;
constexpr double kFlipBoundLimit = 1e8;
constexpr double kNoBoundLimit = 1e20;
constexpr int32_t kStrictShiftState = 3;
// dual_check_dual_feasibility counts infeasibilities of kCountShare x ZPCOST
// or more; dual_absorb_small_infeasibilities takes those below
// kAbsorbShare x ZTOLDJ.
constexpr double kCountShare = 100.0;
constexpr double kAbsorbShare = 100.0;
constexpr int32_t kAdjustedState = 2;

// A shift of sequence j's working cost that takes its reduced cost g to 0:
// on a boxed variable the objective error bound dpobj grows by |g| x range,
// otherwise the costs count as perturbed (ipetst 1).
void shift_to_zero(QLVOprob p, SimplexWork *w, int32_t j, double g, bool boxed, double range) {
    auto &ic = p->ca.icom;
    if (boxed) p->ca.dcom.dpobj += std::fabs(g) * range;
    else ic.ipetst = 1;
    w->work_costs[j] -= g;
    w->reduced_costs[j] = 0.0;
}

// Adds sign x (column j) to the auxiliary vector (the unit vector for a row).
void aux_add_column(SimplexWork *w, int32_t j, double sign) {
    double *v = w->aux_row_vector;
    if (j <= w->nrow) {
        v[j] += sign;
        return;
    }
    for (int64_t q = w->col_start[j], e = q + w->col_count[j]; q < e; ++q) v[w->row_index[q]] += sign * w->value[q];
}
}  // namespace

void dual_compute_infeasibilities(QLVOprob p, int mode) {
    SimplexWork *w = simplex_work(p);
    auto &ic = p->ca.icom;
    auto &dc = p->ca.dcom;
    const double c = p->ca.dssv.optimalitytol;
    const double e = mode == 1 ? kRelaxedFactor * c : c;
    const double limit = mode == -1 ? kNoBoundLimit : kFlipBoundLimit;
    const double s0 = dc.sumprimalinf;
    const bool strict = ic.ifshft > kStrictShiftState;
    int32_t count = 0, ndeg = 0, moves = 0;
    double sum = 0.0;
    for (int32_t i = 1; i <= w->nrow; ++i) w->aux_row_vector[i] = 0.0;
    // Rows: a slack with the bound its reduced cost asks for moves there;
    // without it, an infeasibility of at least e (any, when strict) counts.
    for (int32_t i = 1; i <= w->nrow; ++i) {
        int32_t &k = w->mckey[i];
        k &= ~kVsDualInfeas;
        if (k & (kVsBasic | kVsFixed | kVsWorkFixed)) continue;
        const double g = w->reduced_costs[i];
        if (std::fabs(g) < e) ++ndeg;
        const bool atUpper = (k & kVsAtUpper) != 0, free = (k & kVsFreeBit) != 0;
        if (!atUpper) {
            if (g < -c) {
                if (k & kVsHub) {
                    k |= kVsAtUpper;
                    ++moves;
                } else if (strict || g <= -e) {
                    ++count;
                    w->aux_row_vector[i] += 1.0;
                    sum -= g;
                    k |= kVsDualInfeas;
                }
                continue;
            }
            if (!free) continue;
        }
        if (g > c) {
            if (k & kVsHlb) {
                k &= ~kVsAtUpper;
                ++moves;
            } else if (strict || g >= e) {
                ++count;
                w->aux_row_vector[i] -= 1.0;
                sum += g;
                k |= kVsDualInfeas;
            }
        }
    }
    // Columns: a finite temporary bound on the other side takes a flip; a
    // small infeasibility (relaxed mode, not strict) is shifted away; the
    // rest counts, its column added to the auxiliary vector.
    for (int32_t j = w->kscol; j <= w->nseq; ++j) {
        int32_t &k = w->mckey[j];
        k &= ~kVsDualInfeas;
        if (k & (kVsBasic | kVsFixed | kVsWorkFixed)) continue;
        const double g = w->reduced_costs[j];
        if (std::fabs(g) < e) ++ndeg;
        if (!(k & kVsAtUpper)) {
            if (g < -c) {
                if (w->dvub[j] < limit && g < -e) {
                    k = (k & ~(kVsAtUpper | kVsAtValue)) | kVsAtUpper;
                    ++moves;
                } else if (!strict && g > -e) {
                    const bool boxed = (k & (kVsHlb | kVsHub)) == (kVsHlb | kVsHub);
                    shift_to_zero(p, w, j, g, boxed, w->dbdme[j] - w->dlbme[j]);
                    if (!ic.ishift) ic.ishift = 1;
                } else {
                    ++count;
                    sum -= g;
                    k |= kVsDualInfeas;
                    aux_add_column(w, j, 1.0);
                }
                continue;
            }
            if (!(k & kVsAtValue)) continue;
        }
        if (g > c) {
            if (w->dvlb[j] > -limit && g >= e) {
                k &= ~(kVsAtUpper | kVsAtValue | kVsDualInfeas);
                ++moves;
            } else if (!strict && g < e) {
                const bool boxed = (k & kVsHlb) != 0;
                shift_to_zero(p, w, j, g, boxed, w->dvub[j] - w->dvlb[j]);
                if (!ic.ishift) ic.ishift = 1;
            } else {
                ++count;
                sum += g;
                k |= kVsDualInfeas;
                aux_add_column(w, j, -1.0);
            }
        }
    }
    ic.nnegdj = count;
    ic.ndeg = ndeg;
    if (moves > 0) {
        simplex_recompute_primal(p);
        if (count > 0) dc.sumprimalinf = sum;
    } else {
        dc.sumprimalinf = count > 0 ? sum : s0;
    }
    spx_charge(p, 3ull * static_cast<uint64_t>(w->nseq), static_cast<uint64_t>(w->nrow) + moves + count);
}

void dual_check_dual_feasibility(QLVOprob p) {
    SimplexWork *w = simplex_work(p);
    auto &ic = p->ca.icom;
    const double a = p->ca.dssv.optimalitytol, b = kCountShare * p->ca.dssv.zpcost;
    int32_t count = 0;
    auto visit = [&](int32_t j, bool row) {
        const int32_t k = w->mckey[j];
        if (k & (kVsBasic | kVsFixed | kVsWorkFixed)) return;
        const double c = w->reduced_costs[j];
        const bool atUpper = (k & kVsAtUpper) != 0;
        const double range = row ? w->dbdme[j] - w->dlbme[j] : w->dvub[j] - w->dvlb[j];
        const bool boxed = (k & (kVsHlb | kVsHub)) == (kVsHlb | kVsHub);
        if (!atUpper) {
            if (c < -a) {
                if (c <= -b) {
                    ++count;
                } else {
                    shift_to_zero(p, w, j, c, boxed, range);
                    ic.ishift += 1;
                }
                return;
            }
            if (!(k & kVsFreeBit)) return;
        }
        if (c >= a) {
            if (c >= b) {
                ++count;
            } else {
                shift_to_zero(p, w, j, c, boxed, range);
                ic.ishift += 1;
            }
        }
    };
    for (int32_t i = 1; i <= w->nrow; ++i) visit(i, true);
    for (int32_t j = w->kscol; j <= w->nseq; ++j) visit(j, false);
    ic.nnegdj = count;
    spx_charge(p, 2ull * static_cast<uint64_t>(w->nseq), static_cast<uint64_t>(count));
}

void dual_absorb_small_infeasibilities(QLVOprob p, int32_t *count) {
    SimplexWork *w = simplex_work(p);
    auto &ic = p->ca.icom;
    const double z = p->ca.dssv.ztoldj;
    int32_t n = 0;
    for (int32_t j = w->kscol; j <= w->nseq; ++j) {
        const int32_t k = w->mckey[j];
        if (k & (kVsFixed | kVsBasic)) continue;
        const double c = w->reduced_costs[j];
        const bool atUpper = (k & kVsAtUpper) != 0;
        const bool small = atUpper ? (c > z && c < kAbsorbShare * z) : (c < -z && c > -kAbsorbShare * z);
        if (!small) continue;
        w->work_costs[j] -= c;
        w->reduced_costs[j] = 0.0;
        ++n;
    }
    *count = n;
    ic.ipetst = kAdjustedState;
    ic.ifshft = kStrictShiftState;
    if (!p->ca.issv.iquiet && p->ca.issv.ifmsg) zq_Messaging_Raise(p, "dualprice", __LINE__, 0, MSG_ADJUSTPETURB);
    spx_charge(p, static_cast<uint64_t>(w->nseq - w->kscol + 1), 2ull * static_cast<uint64_t>(n));
}

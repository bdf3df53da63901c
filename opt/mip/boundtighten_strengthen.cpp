// boundtighten_strengthen: building row covers. boundtighten_strengthen_rows
// selects rows that are good knapsack partners (candidates: small slack
// against their activity range per unfixed column), puts every column's
// candidate rows first in its column list in score order, and splits every
// other row into uncovered entries and covers, one per partner row that
// shares enough of the row's columns. boundtighten_covers_from_cliques makes
// clique covers from a clique table instead.
// Callers: MIP presolve's covers pass, the root presolve of node management,
// the probing cut separator. Owns: its work arrays for one build.
#include <algorithm>
#include <cmath>
#include <new>
#include <numeric>
#include <vector>

#include "core/problem.h"
#include "mip/boundtighten.h"
#include "prob/probmatrix.h"

namespace {
constexpr double kPartnerShare = 0.75;  // a partner's slack must stay below this share of its shared weighted range
constexpr int kMinCoveredLen = 3;       // rows shorter than this are never covered

struct Built {
    int count = 0;
    std::vector<int> partner;  // per row entry: partner row, 0 none
    std::vector<double> weight;
};

double threshold(const BoundTightenState *s, int u) {
    switch (s->icoverthreshmode) {
        case 0: return 1.0;
        case -1: return std::log2(static_cast<double>(u));
        case -2: return std::sqrt(static_cast<double>(u)) - 1.0;
        default: return s->dcoverthresh;
    }
}

// Rewrites row r's span: uncovered entries first, then each cover's entries,
// and finishes the covers made for it (capacity sign, clique scaling, key order).
// With asGiven, weights and capacities are final (clique tables).
void lay_out_row(BoundTightenState *s, int r, const std::vector<int> &partner, const std::vector<double> &weight,
                 const std::vector<int> &coverOf, int firstCover, bool asGiven = false) {
    const QLVOprob p = s->prob;
    const int64_t q0 = s->mrstart[r];
    const int n = s->mrlen[r];
    std::vector<int32_t> cols(s->mrcol + q0, s->mrcol + q0 + n);
    std::vector<double> vals(s->drval + q0, s->drval + q0 + n);
    int64_t at = q0;
    for (int k = 0; k < n; ++k)
        if (!partner[k]) {
            s->mrcol[at] = cols[k];
            s->drval[at] = vals[k];
            ++at;
        }
    std::vector<std::vector<int>> members(s->ncovers - firstCover + 1);
    for (int k = 0; k < n; ++k)
        if (partner[k]) members[coverOf[k] - firstCover].push_back(k);
    for (int c = firstCover; c <= s->ncovers; ++c) {
        RowCover &cv = s->covers[c];
        std::vector<int> &mem = members[c - firstCover];
        cv.start = at;
        cv.len = static_cast<int32_t>(mem.size());
        std::vector<double> w(mem.size());
        for (size_t i = 0; i < mem.size(); ++i) w[i] = weight[mem[i]];
        if (cv.capacity < 0 && !asGiven) {
            cv.capacity = -cv.capacity;
            for (double &x : w) x = -x;
        }
        double scale = 1.0;
        if ((cv.flags & kCoverClique) && !asGiven) {
            scale = 1.0 / std::fabs(w[0]);
            for (double &x : w) x = x > 0 ? 1.0 : -1.0;
        }
        std::vector<int> ord(mem.size());
        std::iota(ord.begin(), ord.end(), 0);
        std::stable_sort(ord.begin(), ord.end(), [&](int a, int b) { return vals[mem[a]] / w[a] < vals[mem[b]] / w[b]; });
        double home = 0;
        cv.nneg = 0;
        for (size_t i = 0; i < ord.size(); ++i) {
            const int k = mem[ord[i]];
            const double wi = w[ord[i]];
            s->mrcol[at] = cols[k];
            s->drval[at] = vals[k];
            s->dcoverw[cv.wstart + static_cast<int64_t>(i)] = wi;
            const int j = cols[k] - s->kcshift;
            home += wi * (wi > 0 ? s->dclb[j] : s->dcub[j]);
            if (vals[k] / wi < 0) cv.nneg = static_cast<int32_t>(i) + 1;
            ++at;
        }
        if (asGiven) continue;
        cv.capacity = scale * cv.capacity + home;
        if (cv.flags & kCoverClique) cv.capacity = std::floor(cv.capacity + p->ca.dssv.miptol);
    }
}
}  // namespace

int boundtighten_strengthen_rows(BoundTightenState *s, int gubonly) {
    const QLVOprob p = s->prob;
    auto &ic = p->ca.icom;
    boundtighten_clear_row_list(s);
    boundtighten_refresh_activities(s, s->ifactvalid ? 0 : 1);
    const double ftol = p->ca.dssv.feastol, mtol = p->ca.dssv.matrixtol, pinf = p->ca.dcom.dplinf;
    const int nrows = s->nrows;
    int rc = 0;
    bool made = false;
    try {
        std::vector<double> score(nrows + 1, 0.0), slack(nrows + 1, 0.0), wrange(nrows + 1, 0.0);
        std::vector<int> count(nrows + 1, 0), cand, others, rank(nrows + 1, 0);
        int nonuniform = 0;
        for (int r = 1; r <= nrows; ++r) {
            const uint8_t f = s->mrinfo[r];
            bool ok = (f & kBtSides) && s->mrlen[r] >= 2 && s->nrmaxinf[r] == 0 && s->nrmininf[r] == 0;
            const double range = s->drmaxact[r] - s->drminact[r];
            ok = ok && range > ftol;
            if (ok && !(f & kBtBinUniform)) {
                ++nonuniform;
                if (gubonly) ok = false;
            }
            ok = ok && !(f & (kBtIgnored | kBtPresolveMark));
            double e = pinf;
            bool lowerSided = false;
            if (ok && (f & kBtHasLb)) {
                const double sl = s->drrhs[r] - s->drminact[r];
                if (sl <= ftol) ok = false;
                e = std::min(e, sl);
            }
            if (ok && (f & kBtHasUb)) {
                const double sl = s->drmaxact[r] - (s->drrhs[r] - s->drub[r]);
                if (sl <= ftol) ok = false;
                if (sl < e) {
                    e = sl;
                    lowerSided = true;
                }
            }
            if (ok && gubonly && std::fabs(std::fabs(s->drval[s->mrstart[r]]) - e) > ftol) ok = false;
            int u = 0;
            if (ok) {
                slack[r] = lowerSided ? -e : e;
                for (int64_t q = s->mrstart[r], qe = q + s->mrlen[r]; q < qe; ++q)
                    if (!(s->mcinfo[s->mrcol[q] - s->kcshift] & kBtFixed)) ++u;
                ok = u >= 2;
            }
            if (ok) {
                score[r] = e / range * u;
                ok = score[r] <= threshold(s, u) + mtol;
            }
            (ok ? cand : others).push_back(r);
        }
        if (cand.empty() || nonuniform == 0) return 0;
        const int ncov = ic.nrow - (s->ifpresolve ? 0 : ic.ncut);
        if (boundtighten_reset_covers(s, std::max(0, std::min(ncov, nrows))) != 0) return -1;
        std::stable_sort(cand.begin(), cand.end(), [&](int a, int b) { return score[a] < score[b]; });
        for (size_t k = 0; k < cand.size(); ++k) rank[cand[k]] = static_cast<int>(k) + 1;
        // Column lists: candidate rows first in score order, then the others in row order.
        std::vector<int> examined(s->kclast - s->kcfirst + 1, 0);
        std::vector<std::pair<int, double>> tmp;
        for (int j = s->kcfirst; j <= s->kclast; ++j) {
            const int seq = j + s->kcshift;
            const int64_t q0 = s->mcstart[seq];
            tmp.clear();
            for (int64_t q = q0, e = q0 + s->mclen[seq]; q < e; ++q) tmp.push_back({s->mcrow[q], s->dcval[q]});
            auto key = [&](int r) { return r <= nrows && rank[r] ? rank[r] : nrows + r; };
            std::stable_sort(tmp.begin(), tmp.end(), [&](const auto &a, const auto &b) { return key(a.first) < key(b.first); });
            int ncand = 0;
            for (size_t k = 0; k < tmp.size(); ++k) {
                s->mcrow[q0 + static_cast<int64_t>(k)] = tmp[k].first;
                s->dcval[q0 + static_cast<int64_t>(k)] = tmp[k].second;
                if (tmp[k].first <= nrows && rank[tmp[k].first]) ++ncand;
            }
            examined[j - s->kcfirst] = std::min(ncand, s->ncoverpercol);
        }
        if (s->mcstart == p->a.mstart_v) ic.probstatus &= ~kStColSorted;
        std::vector<int> list = cand;
        list.insert(list.end(), others.begin(), others.end());
        const size_t from = s->ifcoverall ? 0 : cand.size();
        zq_SparseIndexSet *set = zq_SparseIndexSet_Create(p, 1, std::max(nrows, 1));
        if (!set) {
            boundtighten_clear_row_list(s);
            return -1;
        }
        std::vector<int> partner, coverOf;
        std::vector<double> weight;
        auto qualifies = [&](int P, double a) {
            return gubonly || (s->mrinfo[P] & kBtBinUniform) || std::fabs(a) > s->dcoverpartnertol;
        };
        for (size_t li = from; li < list.size() && rc == 0; ++li) {
            const int r = list[li];
            if (r > s->ncoverrows || !(s->mrinfo[r] & kBtSides) || s->mrlen[r] < kMinCoveredLen ||
                s->nrmaxinf[r] != 0 || s->nrmininf[r] != 0 || !(s->drmaxact[r] - s->drminact[r] > ftol))
                continue;
            const int64_t r0 = s->mrstart[r];
            const int n = s->mrlen[r];
            // Walks the examined partner rows of column j (stopping at r itself).
            auto partners = [&](int j, auto fn) {
                const int seq = j + s->kcshift;
                const int64_t q0 = s->mcstart[seq];
                for (int k = 0; k < examined[j - s->kcfirst]; ++k) {
                    const int P = s->mcrow[q0 + k];
                    if (P == r) break;
                    fn(P, s->dcval[q0 + k]);
                }
            };
            zq_SparseIndexSet_Clear(set);
            for (int k = 0; k < n; ++k) {
                const int j = s->mrcol[r0 + k] - s->kcshift;
                if (s->mcinfo[j] & kBtFixed) continue;
                const double d = s->dcub[j] - s->dclb[j];
                partners(j, [&](int P, double a) {
                    if (!zq_SparseIndexSet_Contains(set, P)) {
                        zq_SparseIndexSet_Add(set, P);
                        count[P] = 0;
                        wrange[P] = 0;
                    }
                    ++count[P];
                    wrange[P] += std::fabs(a) * d;
                });
            }
            if (set->count == 0) continue;
            partner.assign(n, 0);
            weight.assign(n, 0.0);
            for (int k = 0; k < n; ++k) {
                const int j = s->mrcol[r0 + k] - s->kcshift;
                if (s->mcinfo[j] & kBtFixed) continue;
                const double d = s->dcub[j] - s->dclb[j];
                int best = 0;
                double bestv = -1, bw = 0;
                partners(j, [&](int P, double a) {
                    if (count[P] <= 0 || !qualifies(P, a)) return;
                    const double v = wrange[P] / std::fabs(slack[P]);
                    if (v > bestv) {
                        bestv = v;
                        best = P;
                        bw = a;
                    }
                });
                partner[k] = best;
                weight[k] = bw;
                partners(j, [&](int P, double a) {
                    if (P != best && count[P] > 0) {
                        --count[P];
                        wrange[P] -= std::fabs(a) * d;
                    }
                });
            }
            for (int k = 0; k < n; ++k) {
                const int P = partner[k];
                if (!P) continue;
                const int j = s->mrcol[r0 + k] - s->kcshift;
                const double d = s->dcub[j] - s->dclb[j], w = weight[k];
                int best = P;
                double bw = w;
                partners(j, [&](int Q, double a) {
                    if (Q == best || count[Q] <= 0 || !qualifies(Q, a)) return;
                    if (((count[P] - 1) * std::fabs(w) * d + wrange[P]) / std::fabs(slack[P]) <
                        ((count[Q] + 1) * std::fabs(a) * d + wrange[Q]) / std::fabs(slack[Q])) {
                        best = Q;
                        bw = a;
                    }
                });
                if (best != P) {
                    wrange[P] -= std::fabs(w) * d;
                    wrange[best] += std::fabs(bw) * d;
                    --count[P];
                    ++count[best];
                    partner[k] = best;
                    weight[k] = bw;
                }
            }
            int covered = 0;
            for (int k = 0; k < n; ++k) {
                const int P = partner[k];
                if (!P) continue;
                if (count[P] < 2 || kPartnerShare * wrange[P] < std::fabs(slack[P])) {
                    partner[k] = 0;
                    count[P] = 0;
                } else {
                    ++covered;
                }
            }
            if (covered == 0) continue;
            for (int k = set->count; k >= 1; --k)
                if (count[set->members[k]] == 0) zq_SparseIndexSet_Remove(set, set->members[k]);
            if (boundtighten_grow_covers(s, set->count, covered) != 0) {
                rc = -1;
                break;
            }
            s->mrfreelen[r] = n - covered;
            s->mrcoverstart[r] = s->ncovers + 1;
            const int firstCover = s->ncovers + 1;
            for (int m = 1; m <= set->count; ++m) {
                const int P = set->members[m];
                const int c = ++s->ncovers;
                RowCover &cv = s->covers[c];
                cv = {0, r, P, 0, s->ncoverw + 1, 0, 0, slack[P]};
                if ((s->mrinfo[P] & kBtFixed) &&
                    std::fabs(wrange[P] - (s->drmaxact[P] - s->drminact[P])) <= mtol)
                    cv.flags |= kCoverEquality;
                if ((s->mrinfo[P] & kBtBinUniform) && std::fabs(wrange[P] / std::fabs(slack[P]) - count[P]) <= ftol)
                    cv.flags |= kCoverClique;
                s->ncoverw += count[P];
                count[P] = c;
            }
            s->mrcovercount[r] = s->ncovers - firstCover + 1;
            coverOf.assign(n, 0);
            for (int k = 0; k < n; ++k)
                if (partner[k]) coverOf[k] = count[partner[k]];
            lay_out_row(s, r, partner, weight, coverOf, firstCover);
            if (s->mrstart == p->a.rw_mstart_v) ic.probstatus &= ~kStRowSorted;
            // Partner counts hold cover ids now: clear them for the next row.
            for (int m = 1; m <= set->count; ++m) count[set->members[m]] = 0;
        }
        zq_SparseIndexSet_Destroy(&set);
        if (rc == 0 && s->ncovers > 0) {
            rc = boundtighten_finish_covers(s);
            made = rc == 0;
        }
    } catch (const std::bad_alloc &) {
        rc = boundtighten_out_of_memory(p, __FILE__, __LINE__);
    }
    if (!made) boundtighten_clear_row_list(s);
    return rc;
}

int boundtighten_covers_from_cliques(QLVOprob p, BoundTightenState *s, const BoundTightenCliqueTable *t) {
    boundtighten_clear_row_list(s);
    if (t->nrows <= 0 || t->ncliques <= 0) return 0;
    const int n = std::min(t->nrows, s->nrows);
    if (boundtighten_reset_covers(s, n) != 0) return -1;
    if (boundtighten_grow_covers(s, t->ncliques, t->nmembers) != 0) {
        boundtighten_clear_row_list(s);
        return -1;
    }
    try {
        std::vector<int> partner, coverOf;
        std::vector<double> weight;
        std::vector<int> colpos(s->kclast - s->kcfirst + 1, -1);
        for (int r = 1; r <= s->ncoverrows; ++r) {
            s->mrcoverstart[r] = s->ncovers + 1;
            s->mrcovercount[r] = 0;
            s->mrfreelen[r] = s->mrlen[r];
            const int c0 = t->rowstart[r], c1 = t->rowstart[r + 1];
            if (c0 >= c1) continue;
            const int64_t r0 = s->mrstart[r];
            const int len = s->mrlen[r];
            for (int k = 0; k < len; ++k)
                if (s->drval[r0 + k] != 0.0) colpos[s->mrcol[r0 + k] - s->kcshift - s->kcfirst] = k;
            partner.assign(len, 0);
            weight.assign(len, 0.0);
            coverOf.assign(len, 0);
            const int firstCover = s->ncovers + 1;
            for (int q = c0; q < c1; ++q) {
                std::vector<std::pair<int, int>> in;  // (row position, signed member)
                for (int64_t m = t->cliquestart[q]; m < t->cliquestart[q + 1]; ++m) {
                    const int mem = t->members[m];
                    const int j = s->kcfirst - 1 + std::abs(mem);
                    const int k = j <= s->kclast ? colpos[j - s->kcfirst] : -1;
                    if (k >= 0 && !partner[k]) in.push_back({k, mem});
                }
                if (in.size() < 2) continue;  // a lone member stays uncovered
                const int c = ++s->ncovers;
                RowCover &cv = s->covers[c];
                cv = {kCoverClique, r, 0, 0, s->ncoverw + 1, 0, 0, 1.0};
                // Literal sum <= 1: a complemented member (1 - x) moves 1 to the right-hand side.
                for (auto [k, mem] : in) {
                    partner[k] = -1;
                    coverOf[k] = c;
                    weight[k] = mem > 0 ? 1.0 : -1.0;
                    if (mem < 0) cv.capacity -= 1.0;
                }
                s->ncoverw += static_cast<int64_t>(in.size());
            }
            for (int k = 0; k < len; ++k) colpos[s->mrcol[r0 + k] - s->kcshift - s->kcfirst] = -1;
            const int made = s->ncovers - firstCover + 1;
            if (made == 0) continue;
            int covered = 0;
            for (int k = 0; k < len; ++k) covered += partner[k] != 0;
            s->mrfreelen[r] = len - covered;
            s->mrcovercount[r] = made;
            lay_out_row(s, r, partner, weight, coverOf, firstCover, true);
        }
    } catch (const std::bad_alloc &) {
        boundtighten_out_of_memory(p, __FILE__, __LINE__);
        boundtighten_clear_row_list(s);
        return -1;
    }
    if (s->ncovers == 0) {
        boundtighten_clear_row_list(s);
        return 0;
    }
    return boundtighten_finish_covers(s);
}

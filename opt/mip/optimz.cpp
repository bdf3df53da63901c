// optimz: solution evaluation (see optimz.h). Without presolve the problem
// as it stands is also the original problem; the root snapshot of node
// management (for the search's root bounds) joins when node management lands.
#include "mip/optimz.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/problem.h"
#include "core/runtime_assert.h"
#include "msg/messaging.h"
#include "prob/coltypes.h"
#include "prob/probmatrix.h"

namespace {
constexpr const char *kModule = "optimz";
constexpr int32_t kHasLower = 0x200, kHasUpper = 0x400;
constexpr int32_t kInteger = 0x1000, kBinary = 0x20000, kSemi = 0x40000, kPartial = 0x80000;

double value_of(QLVOprob p, const double *x, int seq, int scaled) {
    return scaled ? x[seq] : x[seq] / mat_scale_factor(p->a.mstatus_v[seq]);
}

// Violation of v against the bounds of sequence k (status bits tell finite ones).
double bound_violation(QLVOprob p, int k, double v) {
    const int32_t st = p->a.mstatus_v[k];
    double h = 0;
    if (st & kHasLower) h = std::max(0.0, p->a.dlb_v[k] - v);
    if ((st & kHasUpper) && v - p->a.dub_v[k] > h) h = v - p->a.dub_v[k];
    return h;
}

double integrality(double v) { return std::fabs(v - std::floor(v + 0.5)); }

// Violation of a set: the member (SOS1) or adjacent pair (SOS2) with the
// largest weight is excused; the largest |x| of the others.
double set_violation(QLVOprob p, int set, bool sos2, const double *x, int scaled) {
    const int64_t b = p->a.msstart_v[set] + 1, e = p->a.msstart_v[set + 1];
    const int32_t k0 = p->ca.icom.kscol;
    auto mx = [&](int64_t m) { return std::fabs(value_of(p, x, k0 + p->a.mscols_v[m] - 1, scaled)); };
    if (sos2 && e - b + 1 < 3) return 0;
    int64_t keep = -1;
    double best = 0;
    for (int64_t m = b; m <= e - (sos2 ? 1 : 0); ++m) {
        const double w = sos2 ? mx(m) + mx(m + 1) : mx(m);
        if (w > best) {
            best = w;
            keep = m;
        }
    }
    double h = 0;
    for (int64_t m = b; m <= e; ++m)
        if (keep < 0 || (m != keep && !(sos2 && m == keep + 1))) h = std::max(h, mx(m));
    return h;
}

void group_add(ViolationGroup &g, double h, double tol, int32_t worst, int32_t worstpos) {
    g.total += h;
    if (h > g.max) {
        g.max = h;
        g.worst = worst;
        g.worstpos = worstpos;
    }
    if (h > tol) {
        g.infsum += h;
        ++g.infcount;
    }
}

int out_of_memory(QLVOprob p) {
    runtime_assert_set_location(kModule, __LINE__);
    runtime_assert_warning(p, "Memory allocation failure.");
    zq_Messaging_Raise(p, kModule, 0, 0, MSG_INSUFFICIENTMEMORY, 0);
    return -1;
}

// Slacks (rhs - activity, internal units) of rows 1..n into s.
void row_slacks(QLVOprob p, const double *x, int scaled, int workrhs, int n, double *s) {
    const auto &ic = p->ca.icom;
    if (!(ic.probstatus & kStColWise)) zq_colwis(p);
    (void)workrhs;  // the simplex's working right-hand sides equal the model's without presolve
    for (int i = 1; i <= n; ++i) s[i] = p->a.drhs_v[i];
    for (int j = ic.kscol; j <= ic.nseq; ++j) {
        const double v = value_of(p, x, j, scaled);
        if (v == 0) continue;
        for (int64_t q = p->a.mstart_v[j], e = q + p->a.mnel_v[j]; q < e; ++q) {
            const int32_t i = p->a.mrwind_v[q];
            if (i <= n) s[i] -= v * p->a.dmatval_v[q];
        }
    }
}
}  // namespace

int mip_value_is_fractional(QLVOprob p, int seq, double v) {
    const int32_t st = p->a.mstatus_v[seq];
    const double t = p->ca.dssv.miptol;
    if (st & (kInteger | kBinary)) return std::fabs(std::floor(v + 0.5) - v) > t ? 1 : 0;
    if (st & kSemi) {
        const int e = p->a.orig137_v ? p->a.orig137_v[seq - p->ca.icom.kscol + 1] : 0;
        const double s = e > 0 ? p->a.dlim_v[e] : 0;
        return v > t && v < s - t ? 1 : 0;
    }
    return 0;
}

double optimz_EntityViolation(QLVOprob p, int e, const double *x, int scaled, int *group) {
    const int32_t type = p->a.qgtype_v[e];
    const int code = type & kEntCodeMask;
    if (code == kEntCodeSet1 || code == kEntCodeSet2) {
        *group = code == kEntCodeSet1 ? kVgSos1 : kVgSos2;
        return set_violation(p, p->a.mgcols_v[e], code == kEntCodeSet2, x, scaled);
    }
    const int seq = p->ca.icom.kscol + p->a.mgcols_v[e] - 1;
    const int32_t st = p->a.mstatus_v[seq];
    const double v = value_of(p, x, seq, scaled);
    if (st & kPartial) {
        *group = kVgPartial;
        const double limit = static_cast<double>(type >> kEntLimitShift) / mat_scale_factor(st);
        return v >= limit ? 0 : integrality(v);
    }
    if (st & kSemi) {
        const double s = p->a.dlim_v[e];
        const double h = std::max(0.0, std::min(v, s - v));
        *group = (st & kInteger) ? kVgSemiInteger : kVgSemi;
        return (st & kInteger) ? std::max(h, integrality(v)) : h;
    }
    *group = (st & kBinary) ? kVgBinary : kVgInteger;
    return integrality(v);
}

int optimz_EvalSolution(QLVOprob p, int, int scaled, int workrhs, const double *x, double *colmax, int *colworst,
                        int *colcount, double *colsum, double *rowmax, int *rowworst, int *rowcount, double *rowsum) {
    const auto &ic = p->ca.icom;
    const double tol = p->ca.dssv.feastol;
    const bool rows = rowmax || rowworst || rowcount || rowsum;
    double cm = 0, cs = 0;
    int cw = 0, cc = 0;
    for (int j = ic.kscol; j <= ic.nseq; ++j) {
        const double h = bound_violation(p, j, value_of(p, x, j, scaled));
        if (cw == 0 || h > cm) {
            cw = j - ic.kscol + 1;
            cm = h;
        }
        if (h > tol) {
            ++cc;
            cs += h;
        }
    }
    if (colmax) *colmax = cm;
    if (colworst) *colworst = cw;
    if (colcount) *colcount = cc;
    if (colsum) *colsum = cs;
    if (!rows) return 0;
    std::vector<double> s;
    try {
        s.resize(static_cast<size_t>(ic.nrow) + 1);
    } catch (...) {
        return out_of_memory(p);
    }
    row_slacks(p, x, scaled, workrhs, ic.nrow, s.data());
    double rm = 0, rs = 0;
    int rw = 0, rc = 0;
    for (int i = 1; i <= ic.nrow; ++i) {
        const double h = bound_violation(p, i, s[static_cast<size_t>(i)]);
        if (rw == 0 || h > rm) {
            rw = i;
            rm = h;
        }
        if (h > tol) {
            ++rc;
            rs += h;
        }
    }
    if (rowmax) *rowmax = rm;
    if (rowworst) *rowworst = rw;
    if (rowcount) *rowcount = rc;
    if (rowsum) *rowsum = rs;
    return 0;
}

void optimz_CalcEntityStats(QLVOprob p, int scaled, const double *x, SolutionViolationStats *stats, int groups,
                            int init, int stopfirst) {
    if (init)
        for (int g = kVgInteger; g <= kVgEntities; ++g) stats->groups[g] = ViolationGroup{0, 0, 0, 0, -1, 0};
    if (!(groups & kStatsEntities)) return;
    const auto &ic = p->ca.icom;
    const double tol = p->ca.dssv.miptol;
    const int n = ic.nglent - ic.nglentdetected;
    for (int e = 1; e <= n; ++e) {
        int g = kVgInteger;
        const double h = optimz_EntityViolation(p, e, x, scaled, &g);
        const int code = p->a.qgtype_v[e] & kEntCodeMask;
        const int32_t idx = code >= kEntCodeSet1 ? p->a.mgcols_v[e] : ic.kscol + p->a.mgcols_v[e] - 1;
        const int32_t pos = code >= kEntCodeSet1 ? p->a.mgcols_v[e] - 1 : p->a.mgcols_v[e] - 1;
        group_add(stats->groups[g], h, tol, idx, pos);
        group_add(stats->groups[kVgEntities], h, tol, e, e - 1);
        if (stopfirst && h > tol) return;
    }
}

int optimz_CalcSolutionStats(QLVOprob p, int scaled, const double *x, SolutionViolationStats *stats, int groups,
                             int init, int stopfirst, double *rowbuf, uint8_t *rowflags, int nrowbuf,
                             uint8_t *colflags) {
    const auto &ic = p->ca.icom;
    const double tol = p->ca.dssv.feastol;
    if (rowbuf || rowflags) groups |= kStatsRows;
    if (colflags) groups |= 0x2;
    if (init) {
        stats->nrows = ic.nrow;
        stats->firstcol = ic.kscol;
        stats->lastcol = ic.nseq;
        stats->ncuts = ic.ncut;
        stats->nents = ic.nglent;
        stats->nsets = ic.nsets;
        stats->ncutids = p->parcom->iPoolCutIdCount;
        if (groups)
            for (ViolationGroup &g : stats->groups) g = ViolationGroup{0, 0, 0, 0, -1, 0};
    }
    if (groups & kStatsColumns)
        for (int j = ic.kscol; j <= ic.nseq; ++j) {
            const double h = bound_violation(p, j, value_of(p, x, j, scaled));
            group_add(stats->groups[kVgColumns], h, tol, j, j - ic.kscol);
            if (colflags) colflags[j - ic.kscol + 1] = h > tol ? 1 : 0;
            if (stopfirst && h > tol) return 0;
        }
    if (groups & (kStatsRows | kStatsCutRows)) {
        const int n = (rowbuf || rowflags) ? std::min(nrowbuf, ic.nrow) : ic.nrow;
        std::vector<double> own;
        double *s = rowbuf;
        if (!s) {
            try {
                own.resize(static_cast<size_t>(ic.nrow) + 1);
            } catch (...) {
                return out_of_memory(p);
            }
            s = own.data();
        }
        row_slacks(p, x, scaled, 0, n, s);
        const int plain = std::min(n, ic.nrow - ic.ncut);
        for (int i = 1; i <= n; ++i) {
            const double h = bound_violation(p, i, s[i]);
            if (rowflags) rowflags[i] = h > tol ? 1 : 0;
            if (i <= plain && (groups & kStatsRows)) group_add(stats->groups[kVgRows], h, tol, i, i - 1);
            if (i > plain && (groups & kStatsCutRows)) group_add(stats->groups[kVgCutRows], h, tol, i, i - 1);
            if (stopfirst && h > tol) return 0;
        }
    }
    optimz_CalcEntityStats(p, scaled, x, stats, groups, 0, stopfirst);
    return 0;
}

int optimz_SolutionStatsDiffer(const SolutionViolationStats *a, const SolutionViolationStats *b) {
    if (a->nrows != b->nrows || a->firstcol != b->firstcol || a->lastcol != b->lastcol || a->ncuts != b->ncuts ||
        a->nents != b->nents || a->nsets != b->nsets || a->ncutids != b->ncutids)
        return 1;
    for (int g = 0; g < kViolationGroups; ++g) {
        const ViolationGroup &x = a->groups[g], &y = b->groups[g];
        // Exact comparisons: a NaN is never equal.
        if (!(x.max == y.max) || !(x.total == y.total) || !(x.infsum == y.infsum) || x.worst != y.worst ||
            x.worstpos != y.worstpos || x.infcount != y.infcount)
            return 1;
    }
    return 0;
}

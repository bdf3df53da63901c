// boundtighten_change: the one way a column bound of a bound-tightening
// state changes (boundtighten_change_bound): it writes the bound, keeps the
// column flags right and moves the activities of every affected row and cover
// by the difference, walking only the changed column's entries. Also the fast
// path for binaries (boundtighten_fix_binary), the committed lower bound with
// its log entry (boundtighten_commit_lower_bound) and the rounding of derived
// bounds of discrete, semi-continuous and grid columns.
// Callers: propagation and every user that imposes bounds on a state.
// Owns nothing.
#include <algorithm>
#include <cmath>

#include "core/problem.h"
#include "mip/boundtighten.h"
#include "prob/coltypes.h"
#include "prob/probmatrix.h"

namespace {
constexpr int32_t kKindInt = kKcbInteger | kKcbBinary;

bool integral(QLVOprob p, int seq, int32_t st, double v) {
    return (st & kKindInt) || ((st & kKcbPartial) && v < boundtighten_partial_limit(p, seq));
}
// Grid spacing in scaled units (0: none).
double grid_step(QLVOprob p, int seq, int32_t st) {
    const BoundTightenSearchView view = boundtighten_search_view(p);
    if (view.nodematrix || !view.colstep) return 0.0;
    const double g = view.colstep[seq - p->ca.icom.kscol + 1];
    return g != 0.0 ? g / mat_scale_factor(st) : 0.0;
}
double grid_tol(double g, double miptol) { return g >= 1.0 ? miptol : std::min(0.5, miptol / g); }

// Moves one side of row r by a*delta and its count by -dcount; recomputes or
// marks the row stale when the finite part cancelled.
inline void move_side(BoundTightenState *s, int r, bool maxSide, double a, double delta, int dcount, bool rowwise,
                      double mtol, double ftol) {
    double &act = maxSide ? s->drmaxact[r] : s->drminact[r];
    const double old = act;
    act += a * delta;
    (maxSide ? s->nrmaxinf[r] : s->nrmininf[r]) -= dcount;
    const double nw = std::fabs(act), ol = std::fabs(old);
    if ((nw <= mtol && ftol * ol > 1.0) || (nw > mtol && nw < ftol * ol)) {
        if (rowwise)
            boundtighten_row_activity(s, r, 1);
        else
            s->mrinfo[r] &= static_cast<uint8_t>(~kBtValid);
    }
}

// Queues the covers of column j and marks their rows in coverrowqueue;
// clears their inactive flag on a loosening.
void queue_covers_of(BoundTightenState *s, int j, bool loosened) {
    zq_IndexQueue_Clear(s->coverrowqueue);
    for (int64_t q = s->mccoverstart[j]; q < s->mccoverstart[j + 1]; ++q) {
        const int c = s->mccover[q];
        zq_IndexQueue_Push(s->coverqueue, c);
        if (s->covers[c].row <= s->ncoverrows) zq_IndexQueue_Push(s->coverrowqueue, s->covers[c].row);
        if (loosened) s->covers[c].flags &= ~kCoverInactive;
    }
}
inline bool cover_row(const BoundTightenState *s, int r) {
    return s->ncoverrows > 0 && r <= s->ncoverrows && zq_IndexQueue_Contains(s->coverrowqueue, r);
}
}  // namespace

double boundtighten_semi_bound(QLVOprob p, int seq) {
    const int e = glent_of_column(p, seq - p->ca.icom.kscol + 1);
    return e > 0 ? p->a.dlim_v[e] : 0.0;
}

double boundtighten_partial_limit(QLVOprob p, int seq) {
    const int e = glent_of_column(p, seq - p->ca.icom.kscol + 1);
    return e > 0 ? static_cast<double>(p->a.qgtype_v[e] >> kEntLimitShift) : 0.0;
}

void boundtighten_queue_push(zq_IndexQueue *q, int index) { zq_IndexQueue_Push(q, index); }

void boundtighten_change_bound(BoundTightenState *s, int j, double v, int upper, zq_IndexQueue *changed) {
    const QLVOprob p = s->prob;
    if (s->ifmip && (v == 0.0 || v == 1.0) && (boundtighten_col_status(s, j) & kKcbBinary)) {
        boundtighten_fix_binary(s, j, v, upper, changed);
        return;
    }
    uint8_t &f = s->mcinfo[j];
    double old;
    bool nowFinite, wasFinite, tightened;
    if (upper) {
        old = s->dcub[j];
        wasFinite = f & kBtHasUb;
        s->dcub[j] = v;
        nowFinite = v < s->dinfup;
        f &= static_cast<uint8_t>(~(kBtHasUb | kBtFixed));
        if (nowFinite) {
            f |= kBtHasUb;
            if ((f & kBtHasLb) && v == s->dclb[j]) f |= kBtFixed;
        }
        tightened = nowFinite >= wasFinite && v < old;
        if (s->ifmarkchanged) f |= kBtNoUpper;
    } else {
        old = s->dclb[j];
        wasFinite = f & kBtHasLb;
        s->dclb[j] = v;
        nowFinite = v > s->dinflo;
        f &= static_cast<uint8_t>(~(kBtHasLb | kBtFixed));
        if (nowFinite) {
            f |= kBtHasLb;
            if ((f & kBtHasUb) && v == s->dcub[j]) f |= kBtFixed;
        }
        tightened = nowFinite >= wasFinite && v > old;
        if (s->ifmarkchanged) f |= kBtNoLower;
    }
    if (!s->ifactvalid) return;
    const double delta = (nowFinite ? v : 0.0) - (wasFinite ? old : 0.0);
    const int dcount = static_cast<int>(nowFinite) - static_cast<int>(wasFinite);
    if (dcount == 0 && delta == 0.0) return;
    const double pinf = p->ca.dcom.dplinf;
    double swing = pinf;
    if (tightened)
        swing = 0.0;
    else if ((f & kBtSides) == kBtSides)
        swing = boundtighten_reduced_range(s, j, s->dclb[j], s->dcub[j]);
    if (s->ncoverrows > 0) queue_covers_of(s, j, !tightened);
    const bool rowwise = p->ca.icom.probstatus & kStRowWise;
    const double mtol = p->ca.dssv.matrixtol, ftol = p->ca.dssv.feastol;
    const int seq = j + s->kcshift;
    for (int64_t q = s->mcstart[seq], e = q + s->mclen[seq]; q < e; ++q) {
        const int r = s->mcrow[q];
        if (changed) zq_IndexQueue_Push(changed, r);
        if (r > s->nrows || (s->mrinfo[r] & kBtIgnored) || cover_row(s, r) || !(s->mrinfo[r] & kBtValid)) continue;
        const double a = s->dcval[q];
        if (a == 0.0) continue;
        const bool maxSide = (upper != 0) == (a > 0);
        move_side(s, r, maxSide, a, delta, dcount, rowwise, mtol, ftol);
        if ((s->mrinfo[r] & kBtValid) && std::fabs(a) > s->dcoeftol && !tightened && s->drmaxgap[r] < pinf)
            s->drmaxgap[r] = nowFinite ? std::max(s->drmaxgap[r], std::fabs(a) * swing) : pinf;
    }
    if (s->implqueue) zq_IndexQueue_Push(s->implqueue, j);
}

void boundtighten_fix_binary(BoundTightenState *s, int j, double v, int upper, zq_IndexQueue *touched) {
    const QLVOprob p = s->prob;
    double &b = upper ? s->dcub[j] : s->dclb[j];
    const double c = v - b;
    if (c == 0.0) return;
    b = v;
    bool tightened = upper ? c < 0 : c > 0;
    uint8_t &f = s->mcinfo[j];
    if (s->dclb[j] == s->dcub[j]) {
        f |= kBtFixed;
        tightened = true;
    } else {
        f &= static_cast<uint8_t>(~kBtFixed);
    }
    if (!s->ifactvalid) return;
    const double h = tightened ? 0.0 : 1.0 - p->ca.dssv.miptol;
    if (s->ncoverrows > 0) queue_covers_of(s, j, !tightened);
    const double mtol = p->ca.dssv.matrixtol, ftol = p->ca.dssv.feastol, pinf = p->ca.dcom.dplinf;
    const int seq = j + s->kcshift;
    for (int64_t q = s->mcstart[seq], e = q + s->mclen[seq]; q < e; ++q) {
        const int r = s->mcrow[q];
        if (touched) zq_IndexQueue_Push(touched, r);
        const double a = s->dcval[q];
        if (r > s->nrows || (s->mrinfo[r] & kBtIgnored) || cover_row(s, r) || !(s->mrinfo[r] & kBtValid) || a == 0.0)
            continue;
        const bool maxSide = (upper != 0) == (a > 0);
        double &act = maxSide ? s->drmaxact[r] : s->drminact[r];
        const double old = act;
        act += c * a;
        if (s->mrinfo[r] & kBtBinUniform) {
            if (!tightened) s->drmaxgap[r] = std::fabs(a) * h;
            continue;
        }
        if (mtol < std::fabs(act) && std::fabs(act) < ftol * std::fabs(old))
            boundtighten_row_activity(s, r, 1);
        else if (!tightened && s->drmaxgap[r] < pinf)
            s->drmaxgap[r] = std::max(s->drmaxgap[r], std::fabs(a) * h);
    }
    if (s->implqueue) zq_IndexQueue_Push(s->implqueue, j);
}

int boundtighten_round_upper(QLVOprob p, int seq, double *v) {
    const int32_t st = p->a.mstatus_v[seq];
    const double in = *v, mtol = p->ca.dssv.matrixtol, itol = p->ca.dssv.miptol;
    double x = in;
    if (st & kKcbSemi) {
        const double sc = boundtighten_semi_bound(p, seq);
        if (x <= itol)
            x = 0.0;
        else if (x <= sc + mtol)
            x = sc;
    } else if (integral(p, seq, st, x)) {
        x = std::ceil(x - itol);
    } else if (const double g = grid_step(p, seq, st); g != 0.0) {
        x = g * std::ceil(x / g - grid_tol(g, itol));
    }
    *v = x;
    return x > in + mtol ? 1 : 0;
}

int boundtighten_round_lower(QLVOprob p, int seq, double *v) {
    const int32_t st = p->a.mstatus_v[seq];
    const double in = *v, mtol = p->ca.dssv.matrixtol, itol = p->ca.dssv.miptol;
    double x = in;
    if (integral(p, seq, st, x))
        x = std::floor(x + itol);
    else if (const double g = grid_step(p, seq, st); g != 0.0)
        x = g * std::floor(x / g + grid_tol(g, itol));
    if (st & kKcbSemi) {
        const double sc = boundtighten_semi_bound(p, seq);
        if (x < sc - itol)
            x = 0.0;
        else if (x <= sc + mtol)
            x = sc;
    }
    *v = x;
    return in > x + mtol ? 1 : 0;
}

int boundtighten_commit_lower_bound(BoundTightenState *s, int j, double *pv, int reason, BoundChangeLog *log,
                                    zq_IndexQueue *changed, int *applied) {
    if (applied) *applied = 0;
    double v = *pv;
    if (v <= s->dclb[j] + s->dmintighten || v <= s->dminimplied || (s->mcinfo[j] & kBtNoLower)) return 0;
    const QLVOprob p = s->prob;
    if (s->ifmip && boundtighten_round_upper(p, j + s->kcshift, &v)) ++s->nroundgain;
    const double t = std::min(p->ca.dssv.feastol, p->ca.dssv.matrixtol * std::max(1.0, std::fabs(v)));
    const double c = v <= s->dcub[j] - t ? v : s->dcub[j];
    if (c <= s->dclb[j]) return 0;
    if (log) {
        int64_t high = 0;
        uint8_t kind = kBndChgNone;
        if (reason != 0) boundtighten_log_reason(s, reason, &high, &kind);
        const int64_t key = (high << 32) | static_cast<uint32_t>(-(j - s->kcfirst + 1));
        if (boundtighten_log_append(log, key, kind, s->dclb[j], c) != 0) return -1;
    }
    boundtighten_change_bound(s, j, c, 0, changed);
    s->nwork += s->mclen[j + s->kcshift];
    ++s->nchanges;
    if (s->mcinfo[j] & kBtStopCol) s->kstopcol = j;
    if (applied) *applied = 1;
    *pv = c;
    return 0;
}

// boundtighten: the bound-tightening state's lifecycle (see boundtighten.h):
// initialisation on a problem, the allocation step shared with the copy,
// release (frees only what initialisation allocated and restores the
// caller's inputs), the working copy, the flag refreshes and the marking of
// binary rows with uniform coefficients.
// Callers: every user of a bound-tightening state.
// Owns: the arrays and queues it allocates into a state (problem's memory).
#include "mip/boundtighten.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/probmem.h"
#include "core/problem.h"
#include "core/runtime_assert.h"
#include "mip/densebasis.h"
#include "msg/messaging.h"
#include "prob/coltypes.h"
#include "prob/probmatrix.h"
#include "simplex/simplex_work.h"

namespace {
constexpr int kChangesPerColumn = 10;          // default bound changes per propagation, per column
constexpr int kMaxPasses = 100;                // default passes per propagation
constexpr int kMaxRowVisits = 100000000;       // default row visits per propagation
constexpr double kCoverPartnerTol = 1e-4;      // least partner coefficient of a non-uniform partner
constexpr double kCoverThresh = 1.0;           // candidate threshold of the fixed-threshold mode
constexpr int kCoverPerCol = 10;               // partner rows examined per column
constexpr int32_t kStatusRemoved = 0x10;       // status bit of a column presolve removed
constexpr int32_t kRowInfoBinUniform = 0x2000000;  // RowInfo mark of binary uniform rows
constexpr int32_t kRowInfoRemoved = 0x08;          // RowInfo: row removed by presolve
constexpr int32_t kRowInfoQuadRow = 0x400000;      // RowInfo quadratic row
constexpr int32_t kRowInfoIgnore1 = 0x40, kRowInfoIgnore2 = 0x8000000;  // cone or linked rows
constexpr uint8_t kLinkIgnored = 4, kLinkMarked = 8, kLinkActivity = 4;

template <class T>
T *alloc_from(QLVOprob p, int64_t n, int64_t first, bool zero, bool *failed) {
    void *b = nullptr;
    const size_t bytes = sizeof(T) * static_cast<size_t>(std::max<int64_t>(n, 1));
    if (probmem_alloc(p, 0, &b, bytes, zero ? 1 : 0) != 0 || !b) {
        *failed = true;
        return nullptr;
    }
    return static_cast<T *>(b) - first;
}

template <class T>
void free_from(QLVOprob p, T *&a, int64_t first) {
    if (!a) return;
    void *b = a + first;
    probmem_free(p, 0, &b);
    a = nullptr;
}

uint8_t side_flags(double lb, double ub, double minf, double pinf) {
    uint8_t f = 0;
    if (lb > minf) f |= kBtHasLb;
    if (ub < pinf) f |= kBtHasUb;
    if ((f & kBtSides) == kBtSides && lb == ub) f |= kBtFixed;
    return f;
}

void free_covers(BoundTightenState *s);
}  // namespace

int boundtighten_out_of_memory(QLVOprob p, const char *file, int line) {
    runtime_assert_set_location(file, line);
    runtime_assert_warning(p, "Memory allocation failure.");
    zq_Messaging_Raise(p, "boundtighten", 0, 0, MSG_INSUFFICIENTMEMORY, 0);
    return -1;
}

BoundTightenSearchView boundtighten_search_view(QLVOprob p) {
    BoundTightenSearchView v;
    v.colstep = p->parcom && p->parcom->nColStep > 0 ? p->parcom->pColStep : nullptr;
    v.nodematrix = p->search.bNodeMatrix;
    return v;
}

int32_t boundtighten_col_status(const BoundTightenState *s, int col) {
    return s->prob->a.mstatus_v[col + s->kcshift];
}

bool boundtighten_col_discrete(const BoundTightenState *s, int col) {
    return s->ifmip && (boundtighten_col_status(s, col) & (kKcbInteger | kKcbBinary | kKcbSemi | kKcbPartial));
}

double boundtighten_reduced_range(const BoundTightenState *s, int col, double lb, double ub) {
    const double range = ub - lb;
    if (boundtighten_col_discrete(s, col)) {
        const double t = s->prob->ca.dssv.miptol;
        return range < t ? 0.0 : range - t;
    }
    return (1.0 - s->drangetol) * range;
}

bool boundtighten_shares_problem(const BoundTightenState *s) {
    const QLVOprob p = s->prob;
    const auto &a = p->a;
    const double *rowDoubles[] = {a.dlb_v + 0, a.dub_v + 0, a.drhs_v + 0};
    for (const double *q : {s->drlb, s->drub, s->drrhs})
        for (const double *r : rowDoubles)
            if (q && q == r) return true;
    return (s->mcstart && s->mcstart == a.mstart_v) || (s->mclen && s->mclen == a.mnel_v) ||
           (s->mcrow && s->mcrow == a.mrwind_v) || (s->dcval && s->dcval == a.dmatval_v) ||
           (s->mrstart && s->mrstart == a.rw_mstart_v) || (s->mrlen && s->mrlen == a.rw_mnel_v) ||
           (s->mrcol && s->mrcol == a.rw_mcolind_v) || (s->drval && s->drval == a.rw_dmatval_v);
}

int boundtighten_temporary_bounds(QLVOprob p, double **lb, double **ub) {
    const auto &ic = p->ca.icom;
    SimplexWork *w = simplex_work(p);
    if (!w || ((!w->dvlb || w->nseq != ic.nseq || w->kscol != ic.kscol) && simplex_work_bind(p) != 0)) return -1;
    *lb = w->dvlb;
    *ub = w->dvub;
    return 0;
}

int boundtighten_sync_rows(BoundTightenState *s) {
    const QLVOprob p = s->prob;
    const int rows = p->ca.icom.nrow;
    if (s->kqlast <= s->kqfirst && !boundtighten_shares_problem(s)) return 0;
    if (s->nrows == rows) return 0;
    if (s->nrowmax < rows) return -3;
    const double pinf = p->ca.dcom.dplinf, minf = p->ca.dcom.dmninf;
    for (int i = s->nrows + 1; i <= rows; ++i) s->mrinfo[i] = side_flags(s->drlb[i], s->drub[i], minf, pinf);
    s->nrows = rows;
    return 0;
}

int boundtighten_alloc(QLVOprob p, BoundTightenState *s) {
    const auto &ic = p->ca.icom;
    s->prob = p;
    auto &sv = s->saved;
    sv = {s->dclb,    s->dcub,    s->drmaxact, s->drminact, s->drmaxgap, s->nrmaxinf, s->nrmininf, s->mcinfo,
          s->mrinfo,  s->nrows,   s->kcfirst,  s->kclast,   s->kcshift,  s->nrowmax,  s->nindmax,  s->drlb,
          s->drub,    s->dcval,   s->drval,    s->drrhs,    s->mcstart,  s->mrstart,  s->mclen,    s->mcrow,
          s->mcrowpos, s->mrlen,  s->mrcol,    s->mrcolpos};
    s->kinfeasrow = 0;
    s->ifinit = 1;
    s->iffeasible = 1;
    if (!s->dclb || !s->dcub || !s->drmaxact || !s->drminact || !s->nrmaxinf || !s->nrmininf) s->ifactvalid = 0;
    if (s->nrows <= 0) s->nrows = ic.nrow;
    s->nrowmax = s->nrowmax > 0 ? std::max(s->nrowmax, s->nrows) : std::max(ic.kscol - 1, s->nrows);
    if (s->kclast < s->kcfirst || (s->kcfirst == 0 && s->kclast == 0)) {
        s->kcfirst = ic.kscol;
        s->kclast = ic.nseq;
        s->kcshift = 0;
    } else if (s->kcshift == 0 && s->kclast - s->kcfirst + 1 == ic.nseq - ic.kscol + 1) {
        s->kcshift = ic.kscol - s->kcfirst;
    }
    auto &a = p->a;
    if (!s->drlb) s->drlb = a.dlb_v;
    if (!s->drub) s->drub = a.dub_v;
    if (!s->mcstart) s->mcstart = a.mstart_v;
    if (!s->mclen) s->mclen = a.mnel_v;
    if (!s->mcrow) s->mcrow = a.mrwind_v;
    if (!s->dcval) s->dcval = a.dmatval_v;
    if (!s->mrstart) s->mrstart = a.rw_mstart_v;
    if (!s->mrlen) s->mrlen = a.rw_mnel_v;
    if (!s->mrcol) s->mrcol = a.rw_mcolind_v;
    if (!s->drval) s->drval = a.rw_dmatval_v;
    if (!s->drrhs) s->drrhs = a.drhs_v;
    const int64_t nc = s->kclast - s->kcfirst + 1, c0 = s->kcfirst;
    bool failed = false;
    if (!s->dclb) {
        s->dclb = alloc_from<double>(p, nc, c0, false, &failed);
        if (s->dclb)
            for (int64_t k = 0; k < nc; ++k) s->dclb[c0 + k] = a.dlb_v[ic.kscol + k];
    }
    if (!s->dcub && !failed) {
        s->dcub = alloc_from<double>(p, nc, c0, false, &failed);
        if (s->dcub)
            for (int64_t k = 0; k < nc; ++k) s->dcub[c0 + k] = a.dub_v[ic.kscol + k];
    }
    if (!s->mcinfo && !failed) s->mcinfo = alloc_from<uint8_t>(p, nc, c0, true, &failed);
    const int64_t nr = s->nrowmax;
    if (!s->drmaxact && !failed) s->drmaxact = alloc_from<double>(p, nr, 1, false, &failed);
    if (!s->drminact && !failed) s->drminact = alloc_from<double>(p, nr, 1, false, &failed);
    if (!s->nrmaxinf && !failed) s->nrmaxinf = alloc_from<int32_t>(p, nr, 1, false, &failed);
    if (!s->nrmininf && !failed) s->nrmininf = alloc_from<int32_t>(p, nr, 1, false, &failed);
    if (!s->drmaxgap && !failed) s->drmaxgap = alloc_from<double>(p, nr, 1, false, &failed);
    if (!s->mrinfo && !failed) s->mrinfo = alloc_from<uint8_t>(p, nr, 1, true, &failed);
    if (failed) {
        boundtighten_out_of_memory(p, __FILE__, __LINE__);
        boundtighten_release(s);
        return -1;
    }
    // Indicator records and quadratic row data are not held by the problem
    // yet: both stay off.
    s->ifindicators = 0;
    s->nind = 0;
    s->ifindactvalid = 0;
    s->kqfirst = 1;
    s->kqlast = 0;
    const auto &ds = p->ca.dssv;
    s->drangetol = s->dmintighten = s->dcoeftol = ds.feastol;
    s->dcoverpartnertol = kCoverPartnerTol;
    s->icoverthreshmode = 0;
    s->dcoverthresh = kCoverThresh;
    s->ncoverpercol = kCoverPerCol;
    const double m = std::max(1.0, ds.maximpliedbound);
    s->dmaximplied = m;
    s->dminimplied = -m;
    s->dinfup = s->ifpresolve ? m : p->ca.dcom.dplinf;
    s->dinflo = s->ifpresolve ? -m : p->ca.dcom.dmninf;
    s->nmaxchanges = kChangesPerColumn * (s->kclast - s->kcfirst + 1);
    s->nmaxpasses = kMaxPasses;
    s->nmaxrowvisits = kMaxRowVisits;
    s->ifmarkchanged = 0;
    s->ifskipsingleinf = 0;
    s->ifstoponinfeas = 1;
    s->rowqueue = zq_IndexQueue_Create(p, -s->nindmax, s->nrowmax);
    s->rowset = s->rowqueue ? zq_IndexQueue_Create(p, 1, s->nrowmax) : nullptr;
    if (!s->rowset) {
        boundtighten_release(s);
        return -1;
    }
    return 0;
}

int boundtighten_init(QLVOprob p, BoundTightenState *s) {
    auto &ic = p->ca.icom;
    const bool ownCinfo = s->mcinfo != nullptr, ownRinfo = s->mrinfo != nullptr, ownGap = s->drmaxgap != nullptr;
    const bool rowRefs = s->mrstart && s->mrlen && s->mrcol && s->drval;
    const bool colRefs = s->mcstart && s->mclen && s->mcrow && s->dcval;
    // The problem's own copies stand in for references the caller did not
    // supply (in presolve mode too: a state never reads a stale copy).
    if (!rowRefs && !(ic.probstatus & kStRowWise)) {
        if (!(ic.probstatus & kStColWise)) zq_colwis(p);
        if (zq_rowwis(p) != 0) return -1;
    }
    if (!colRefs && !(ic.probstatus & kStColWise)) zq_colwis(p);
    if (boundtighten_alloc(p, s) != 0) return -1;
    const int32_t *st = p->a.mstatus_v;
    if (!ownCinfo) {
        for (int j = s->kcfirst; j <= s->kclast; ++j) {
            if (s->ifpresolve && (st[j + s->kcshift] & kStatusRemoved)) {
                s->mcinfo[j] = kBtHasLb | kBtHasUb | kBtFixed | kBtIgnored;
                continue;
            }
            s->mcinfo[j] = side_flags(s->dclb[j], s->dcub[j], s->dinflo, s->dinfup);
        }
    }
    const BoundTightenPresolveLink *link = s->presolvelink;
    if (!ownRinfo) boundtighten_refresh_row_flags(s);
    if (s->ifactvalid) {
        for (int i = 1; i <= s->nrows; ++i) {
            const bool live = !(s->mrinfo[i] & kBtIgnored);
            if (!ownGap) s->drmaxgap[i] = live && (s->mrinfo[i] & kBtSides) ? p->ca.dcom.dplinf : 0.0;
            if (!ownRinfo && live && (!link || !link->rowmarks2 || (link->rowmarks2[i] & kLinkActivity)))
                s->mrinfo[i] |= kBtValid;
        }
    }
    if (s->ifmip && !rowRefs && link && link->rowinfo)
        for (int i = 1; i <= s->nrows; ++i)
            if (link->rowinfo[i] & kRowInfoBinUniform) s->mrinfo[i] |= kBtBinUniform;
    (void)kRowInfoQuadRow;
    (void)kRowInfoIgnore1;
    (void)kRowInfoIgnore2;
    return 0;
}

namespace {
void free_covers(BoundTightenState *s) {
    const QLVOprob p = s->prob;
    for (int c = 1; c <= s->ncovers; ++c) {
        const int r = s->covers[c].row;
        if (r >= 1 && r <= s->nrowmax) s->mrinfo[r] &= static_cast<uint8_t>(~kBtValid);
    }
    s->ncovers = s->ncovermax = s->ncoverrows = 0;
    s->ncoverw = s->ncoverwmax = 0;
    free_from(p, s->mrcoverstart, 1);
    free_from(p, s->mrcovercount, 1);
    free_from(p, s->mrfreelen, 1);
    free_from(p, s->covers, 1);
    free_from(p, s->dcoverw, 1);
    free_from(p, s->dcoveract, 0);
    free_from(p, s->mccoverstart, s->kcfirst);
    free_from(p, s->mccover, 1);
    free_from(p, s->dcoverwork, 0);
    free_from(p, s->kcoverwork, 0);
    zq_IndexQueue_Destroy(&s->coverqueue);
    zq_IndexQueue_Destroy(&s->coverrowqueue);
    s->ncoverlenmax = 0;
    for (DenseBasis *&d : s->densebasis) densebasis_destroy(&d);
}
}  // namespace

void boundtighten_clear_row_list(BoundTightenState *s) { free_covers(s); }

void boundtighten_release(BoundTightenState *s) {
    if (!s || !s->ifinit) return;
    const QLVOprob p = s->prob;
    free_covers(s);
    zq_IndexQueue_Destroy(&s->rowqueue);
    zq_IndexQueue_Destroy(&s->rowset);
    const auto &sv = s->saved;
    auto drop = [&](auto *&a, auto *keep, int64_t first) {
        if (a != keep) free_from(p, a, first);
        a = keep;
    };
    drop(s->dclb, sv.dclb, s->kcfirst);
    drop(s->dcub, sv.dcub, s->kcfirst);
    drop(s->mcinfo, sv.mcinfo, s->kcfirst);
    drop(s->drmaxact, sv.drmaxact, 1);
    drop(s->drminact, sv.drminact, 1);
    drop(s->nrmaxinf, sv.nrmaxinf, 1);
    drop(s->nrmininf, sv.nrmininf, 1);
    drop(s->drmaxgap, sv.drmaxgap, 1);
    drop(s->mrinfo, sv.mrinfo, 1);
    s->nrows = sv.nrows;
    s->kcfirst = sv.kcfirst;
    s->kclast = sv.kclast;
    s->kcshift = sv.kcshift;
    s->nrowmax = sv.nrowmax;
    s->nindmax = sv.nindmax;
    s->drlb = sv.drlb;
    s->drub = sv.drub;
    s->dcval = sv.dcval;
    s->drval = sv.drval;
    s->drrhs = sv.drrhs;
    s->mcstart = sv.mcstart;
    s->mrstart = sv.mrstart;
    s->mclen = sv.mclen;
    s->mcrow = sv.mcrow;
    s->mcrowpos = sv.mcrowpos;
    s->mrlen = sv.mrlen;
    s->mrcol = sv.mrcol;
    s->mrcolpos = sv.mrcolpos;
    s->kqfirst = 1;
    s->kqlast = 0;
    s->ifinit = 0;
}

int boundtighten_copy(QLVOprob p, BoundTightenState *dst, const BoundTightenState *src) {
    dst->ifindicators = 0;
    dst->nind = 0;
    if (dst->ifinit) {
        dst->iffeasible = 1;
        dst->kinfeasrow = dst->kinfeasind = 0;
        dst->nrows = src->nrows;
    } else {
        dst->ifpresolve = src->ifpresolve;
        dst->presolvelink = src->presolvelink;
        dst->ifmip = src->ifmip;
        if (dst->kcfirst == 0 && dst->kclast == 0) {
            dst->kcfirst = src->kcfirst;
            dst->kclast = src->kclast;
        }
        if (!dst->drlb) dst->drlb = src->drlb;
        if (!dst->drub) dst->drub = src->drub;
        if (!dst->drrhs) dst->drrhs = src->drrhs;
        if (!dst->mcstart) {
            dst->mcstart = src->mcstart;
            dst->mclen = src->mclen;
            dst->mcrow = src->mcrow;
            dst->dcval = src->dcval;
            dst->mcrowpos = src->mcrowpos;
        }
        if (!dst->mrstart) {
            dst->mrstart = src->mrstart;
            dst->mrlen = src->mrlen;
            dst->mrcol = src->mrcol;
            dst->drval = src->drval;
            dst->mrcolpos = src->mrcolpos;
        }
        dst->nrows = src->nrows;
        dst->nrowmax = src->nrowmax;
        if (boundtighten_alloc(p, dst) != 0) return -1;
    }
    dst->ifactvalid = src->ifactvalid;
    dst->kcshift = 0;
    if (src->kcshift != 0 && dst->kcfirst == src->kcfirst) dst->kcshift = src->kcshift;
    dst->drangetol = src->drangetol;
    dst->dmintighten = src->dmintighten;
    dst->dcoeftol = src->dcoeftol;
    dst->nmaxchanges = src->nmaxchanges;
    dst->nmaxpasses = src->nmaxpasses;
    dst->nmaxrowvisits = src->nmaxrowvisits;
    dst->ifmarkchanged = src->ifmarkchanged;
    dst->ifskipsingleinf = src->ifskipsingleinf;
    dst->ifstoponinfeas = src->ifstoponinfeas;
    dst->dcoverpartnertol = src->dcoverpartnertol;
    dst->icoverthreshmode = src->icoverthreshmode;
    dst->ifcoverall = src->ifcoverall;
    dst->dcoverthresh = src->dcoverthresh;
    dst->ncoverpercol = src->ncoverpercol;
    dst->dminimplied = src->dminimplied;
    dst->dmaximplied = src->dmaximplied;
    dst->dinfup = src->dinfup;
    dst->dinflo = src->dinflo;
    const int n = dst->kclast - dst->kcfirst + 1;
    if (dst->dclb != src->dclb) std::memcpy(dst->dclb + dst->kcfirst, src->dclb + src->kcfirst, sizeof(double) * n);
    if (dst->dcub != src->dcub) std::memcpy(dst->dcub + dst->kcfirst, src->dcub + src->kcfirst, sizeof(double) * n);
    if (dst->mcinfo != src->mcinfo) std::memcpy(dst->mcinfo + dst->kcfirst, src->mcinfo + src->kcfirst, n);
    for (int i = 1; i <= dst->nrows; ++i) {
        dst->mrinfo[i] = src->mrinfo[i];
        if (src->mrinfo[i] & kBtValid) {
            dst->drmaxact[i] = src->drmaxact[i];
            dst->drminact[i] = src->drminact[i];
            dst->nrmaxinf[i] = src->nrmaxinf[i];
            dst->nrmininf[i] = src->nrmininf[i];
            dst->drmaxgap[i] = src->drmaxgap[i];
        }
    }
    if (src->ncoverrows > 0 && src->prob == p) {
        free_covers(dst);
        bool failed = false;
        const int nr = src->ncoverrows, nc = src->ncovers;
        auto dup = [&](auto *&d, const auto *sarr, int64_t count, int64_t first) {
            using T = std::remove_const_t<std::remove_pointer_t<decltype(sarr)>>;
            if (failed) return;
            d = alloc_from<T>(p, count, first, false, &failed);
            if (d) std::memcpy(d + first, sarr + first, sizeof(T) * static_cast<size_t>(count));
        };
        dup(dst->mrcoverstart, src->mrcoverstart, nr, 1);
        dup(dst->mrcovercount, src->mrcovercount, nr, 1);
        dup(dst->mrfreelen, src->mrfreelen, nr, 1);
        dup(dst->covers, src->covers, std::max(src->ncovermax, nc), 1);
        dup(dst->dcoveract, src->dcoveract, 3 * (static_cast<int64_t>(nc) + 1), 0);
        dup(dst->dcoverw, src->dcoverw, std::max(src->ncoverwmax, src->ncoverw), 1);
        dup(dst->mccoverstart, src->mccoverstart, static_cast<int64_t>(n) + 1, dst->kcfirst);
        dup(dst->mccover, src->mccover, std::max<int64_t>(src->mccoverstart[src->kclast + 1] - 1, 1), 1);
        if (!failed) {
            dst->dcoverwork = alloc_from<double>(p, src->ncoverlenmax, 0, false, &failed);
            dst->kcoverwork = alloc_from<int32_t>(p, src->ncoverlenmax, 0, false, &failed);
        }
        if (!failed) {
            dst->coverqueue = zq_IndexQueue_Create(p, 1, std::max(src->ncovermax, nc));
            dst->coverrowqueue = dst->coverqueue ? zq_IndexQueue_Create(p, 1, nr) : nullptr;
        }
        dst->ncoverrows = nr;
        dst->ncovers = nc;
        dst->ncovermax = std::max(src->ncovermax, nc);
        dst->ncoverw = src->ncoverw;
        dst->ncoverwmax = std::max(src->ncoverwmax, src->ncoverw);
        dst->ncoverlenmax = src->ncoverlenmax;
        if (failed || !dst->coverrowqueue) {
            if (failed) boundtighten_out_of_memory(p, __FILE__, __LINE__);
            boundtighten_release(dst);
            return -1;
        }
        if (src->coverqueue) zq_IndexQueue_AddAll(dst->coverqueue, src->coverqueue);
    }
    return 0;
}

void boundtighten_refresh_column_flags(BoundTightenState *s) {
    const int32_t *st = s->prob->a.mstatus_v;
    for (int j = s->kcfirst; j <= s->kclast; ++j)
        s->mcinfo[j] = (s->ifpresolve && (st[j + s->kcshift] & kStatusRemoved))
                           ? static_cast<uint8_t>(kBtHasLb | kBtHasUb | kBtFixed | kBtIgnored)
                           : side_flags(s->dclb[j], s->dcub[j], s->dinflo, s->dinfup);
}

void boundtighten_refresh_row_flags(BoundTightenState *s) {
    const QLVOprob p = s->prob;
    const BoundTightenPresolveLink *link = s->presolvelink;
    for (int i = 1; i <= s->nrows; ++i) {
        uint8_t f = side_flags(s->drlb[i], s->drub[i], p->ca.dcom.dmninf, p->ca.dcom.dplinf);
        if (s->ifpresolve && link && link->rowinfo && (link->rowinfo[i] & kRowInfoRemoved)) f |= kBtIgnored;
        if (link && link->rowmarks) {
            if (link->rowmarks[i] & kLinkIgnored)
                f |= kBtIgnored;
            else if (link->rowmarks[i] & kLinkMarked)
                f |= kBtPresolveMark;
        }
        s->mrinfo[i] = f;
    }
}

void boundtighten_refresh_row_range(BoundTightenState *s, int first, int last) {
    (void)boundtighten_sync_rows(s);
    const QLVOprob p = s->prob;
    for (int i = std::max(first, 1); i <= std::min(last, s->nrows); ++i)
        s->mrinfo[i] = side_flags(s->drlb[i], s->drub[i], p->ca.dcom.dmninf, p->ca.dcom.dplinf);
}

namespace {
// Binary-uniform test of one row over row-wise arrays.
template <class ColOf>
bool row_binary_uniform(const int64_t start, const int32_t len, const int32_t *col, const double *val,
                        const int32_t *st, double mtol, ColOf seq) {
    if (len <= 0) return true;
    const double a0 = std::fabs(val[start]);
    for (int64_t q = start; q < start + len; ++q)
        if (!(st[seq(col[q])] & kKcbBinary) || std::fabs(std::fabs(val[q]) - a0) > mtol) return false;
    return true;
}
}  // namespace

void boundtighten_mark_binary_uniform_rows(QLVOprob p, int32_t *rowinfo) {
    const auto &ic = p->ca.icom;
    if (!(ic.probstatus & kStRowWise)) {
        if (!(ic.probstatus & kStColWise)) zq_colwis(p);
        if (zq_rowwis(p) != 0) return;
    }
    const auto &a = p->a;
    const double mtol = p->ca.dssv.matrixtol;
    for (int i = 1; i <= ic.nrow; ++i) {
        rowinfo[i] &= ~kRowInfoBinUniform;
        if (a.mstatus_v[i] & kKcbFre) continue;
        if (row_binary_uniform(a.rw_mstart_v[i], a.rw_mnel_v[i], a.rw_mcolind_v, a.rw_dmatval_v, a.mstatus_v, mtol,
                               [](int j) { return j; }))
            rowinfo[i] |= kRowInfoBinUniform;
    }
}

void boundtighten_flag_binary_uniform_rows(BoundTightenState *s) {
    const int32_t *st = s->prob->a.mstatus_v;
    const double mtol = s->prob->ca.dssv.matrixtol;
    const int shift = s->kcshift;
    for (int i = 1; i <= s->nrows; ++i) {
        s->mrinfo[i] &= static_cast<uint8_t>(~kBtBinUniform);
        if ((s->mrinfo[i] & kBtIgnored) || !(s->mrinfo[i] & kBtSides)) continue;
        if (row_binary_uniform(s->mrstart[i], s->mrlen[i], s->mrcol, s->drval, st, mtol,
                               [shift](int j) { return j + shift; }))
            s->mrinfo[i] |= kBtBinUniform;
    }
}

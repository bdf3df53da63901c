// probquery: problem data queries; see probquery.h. Each query clears the
// error state, refuses an unloaded problem (87) and out-of-range limits (358
// rows, 359 columns), then copies from the storage in one pass, unscaling by
// the power-of-two factors of the status words.
#include "prob/probquery.h"

#include <cstdint>

#include "core/probmem.h"
#include "core/problem.h"
#include "core/runtime_assert.h"
#include "msg/messaging.h"
#include "prob/coefbuffer.h"
#include "prob/probmatrix.h"

namespace {
constexpr const char *kModule = "probquery";
constexpr int64_t kUnwritten = INT64_MIN;  // marks scratch start entries not written
constexpr int kRowCodeN = 8, kRowCodeLR = 4, kRowCodeG = 2, kRowCodeE = 1;

int cstyle(QLVOprob p) { return p->ca.issv.cstyle != 0 ? 1 : 0; }

// Clears the error state; false (after message 87) when no problem is loaded.
bool common_start(QLVOprob p) {
    p->ms.err.errorCode = 0;
    p->ms.err.errorNumber = 0;
    if (p->ca.icom.istate > 0) return true;
    zq_Messaging_Raise(p, kModule, 0, 0, MSG_NOPROBLEMINPUT);
    return false;
}

bool rows_ok(QLVOprob p, const char *fn, int first, int last) {
    const int b = cstyle(p);
    int bad;
    if (static_cast<int64_t>(first) + b < 1)
        bad = first;
    else if (last >= first && static_cast<int64_t>(last) + b > p->ca.icom.nrow)
        bad = last;
    else
        return true;
    zq_Messaging_Raise(p, kModule, 0, 0, MSG_INVALIDROWRANGE, fn, bad);
    return false;
}

bool cols_ok(QLVOprob p, const char *fn, int first, int last) {
    const int b = cstyle(p);
    const int64_t k0 = p->ca.icom.kscol;
    int bad;
    if (k0 + first + b - 1 < k0)
        bad = first;
    else if (last >= first && k0 + last + b - 1 > p->ca.icom.nseq)
        bad = last;
    else
        return true;
    zq_Messaging_Raise(p, kModule, 0, 0, MSG_INVALIDCOLRANGE, fn, bad);
    return false;
}

bool prepare_colwise(QLVOprob p) {
    if (p->ca.icom.probstatus & kStBuf) {
        int status = 0;
        zq_aems_flush(p, &status);
        if (status != 0) return false;
    }
    if (!(p->ca.icom.probstatus & kStColWise)) zq_colwis(p);
    return true;
}

double unscale(QLVOprob p, int seq) { return mat_scale_factor(p->a.mstatus_v[seq]); }

enum class Dense { Obj, Rhs, Range, Lb, Ub };

double dense_value(QLVOprob p, Dense kind, int i) {
    const int32_t st = p->a.mstatus_v[i];
    const double f = mat_scale_factor(st);
    switch (kind) {
        case Dense::Obj: return p->a.dobj_v[i] / f;
        case Dense::Rhs: return p->a.drhs_v[i] / f;
        case Dense::Range:
            if (p->a.qrtype_v[i] & kRowCodeE) return 0.0;
            if ((p->a.qrtype_v[i] & kRowCodeLR) && (st & kKcbHub)) return p->a.dub_v[i] / f;
            return p->ca.dcom.dplinf;
        case Dense::Lb: return (st & kKcbHlb) ? p->a.dlb_v[i] * f : p->ca.dcom.dmninf;
        case Dense::Ub: return (st & kKcbHub) ? p->a.dub_v[i] * f : p->ca.dcom.dplinf;
    }
    return 0.0;
}

int dense_fetch(QLVOprob p, const char *fn, Dense kind, bool rows, double *out, int first, int last) {
    if (!common_start(p)) return p->ms.err.errorCode;
    if (!(rows ? rows_ok(p, fn, first, last) : cols_ok(p, fn, first, last))) return p->ms.err.errorCode;
    if (last < first) return 0;
    if (!out) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_NULLOBJECT, "array", "output", fn);
        return p->ms.err.errorCode;
    }
    const int b = cstyle(p);
    const int i0 = rows ? first + b : p->ca.icom.kscol + first + b - 1;
    for (int k = 0; k <= last - first; ++k) out[k] = dense_value(p, kind, i0 + k);
    return 0;
}

bool alloc_scratch64(QLVOprob p, int64_t n, int64_t **out) {
    void *b = nullptr;
    if (probmem_alloc(p, 0, &b, static_cast<size_t>(n) * sizeof(int64_t), 0) != 0) {
        runtime_assert_set_location("getprob", __LINE__);
        runtime_assert_warning(p, "Memory allocation failure.");
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_INSUFFICIENTMEMORY, 0);
        return false;
    }
    *out = static_cast<int64_t *>(b);
    return true;
}

// Walks count vectors (columns or rows) writing starts, indices and unscaled values.
template <class IndexOf, class ValueOf>
void walk(int64_t *start, int32_t *ind, double *val, int64_t maxcoeffs, int b, int first, int count,
          const int64_t *vs, const int32_t *vn, IndexOf indexOf, ValueOf valueOf) {
    int64_t k = 0;
    for (int t = 0; t < count; ++t) {
        const int v = first + t;
        if (start) start[t] = k + 1 - b;
        for (int64_t q = vs[v], e = vs[v] + vn[v]; q < e; ++q) {
            if (++k > maxcoeffs) return;
            if (ind) ind[k - 1] = indexOf(v, q);
            if (val) val[k - 1] = valueOf(v, q);
        }
    }
    if (start) start[count] = k + 1 - b;
}

// 32-bit start arrays: the fetch writes 64-bit starts into a scratch array.
template <class Fetch>
int narrow_fetch(QLVOprob p, int *start, int maxcoeffs, int *ncoeffs, int first, int last, int limit, Fetch fetch) {
    int64_t *wide = nullptr;
    if (first <= last && last - first < limit && start && !alloc_scratch64(p, int64_t{last} - first + 2, &wide))
        return p->ms.err.errorCode;
    const int64_t entries = wide ? int64_t{last} - first + 2 : 0;
    for (int64_t t = 0; t < entries; ++t) wide[t] = kUnwritten;
    int64_t n = 0;
    const int rc = fetch(wide, static_cast<int64_t>(maxcoeffs), &n);
    if (rc == 0) {
        if (ncoeffs) *ncoeffs = static_cast<int>(n);
        // Copy only the entries the fetch wrote (it stops early when the capacity runs out).
        for (int64_t t = 0; t < entries && wide[t] != kUnwritten; ++t) start[t] = static_cast<int>(wide[t]);
    }
    void *blk = wide;
    probmem_free(p, 0, &blk);
    return rc;
}
}  // namespace

#define QLVO_DEFINE_DENSE(api, routine, rows, kind)                                           \
    int routine(QLVOprob p, double *out, int first, int last) {                               \
        return dense_fetch(p, #api, Dense::kind, (rows) != 0, out, first, last);              \
    }                                                                                         \
    int api##_internal(QLVOprob p, double *out, int first, int last) { return routine(p, out, first, last); }
QLVO_DENSE_QUERIES(QLVO_DEFINE_DENSE)
#undef QLVO_DEFINE_DENSE

int prob_getcols(QLVOprob p, int64_t *start, int32_t *rowInd, double *val, int64_t maxcoeffs, int64_t *ncoeffs,
                 int first, int last) {
    constexpr const char *fn = "QLVOgetcols";
    if (!common_start(p) || !prepare_colwise(p)) return p->ms.err.errorCode;
    if (!cols_ok(p, fn, first, last)) return p->ms.err.errorCode;
    const int b = cstyle(p);
    const int f = p->ca.icom.kscol + first + b - 1, count = last >= first ? last - first + 1 : 0;
    int64_t total = 0;
    for (int t = 0; t < count; ++t) total += p->a.mnel_v[f + t];
    if (ncoeffs) *ncoeffs = total;
    if (!start && (maxcoeffs <= 0 || (!rowInd && !val))) return 0;
    if (count == 0) return 0;
    walk(start, rowInd, val, maxcoeffs, b, f, count, p->a.mstart_v, p->a.mnel_v,
         [&](int, int64_t q) { return p->a.mrwind_v[q] - b; },
         [&](int j, int64_t q) {
             return p->a.dmatval_v[q] / (unscale(p, p->a.mrwind_v[q]) * unscale(p, j));
         });
    return 0;
}

int prob_getrows(QLVOprob p, int64_t *start, int32_t *colInd, double *val, int64_t maxcoeffs, int64_t *ncoeffs,
                 int first, int last) {
    constexpr const char *fn = "QLVOgetrows";
    if (!common_start(p) || !prepare_colwise(p)) return p->ms.err.errorCode;
    if (mat_need_rowwise(p) != 0) return p->ms.err.errorCode;
    p->ms.err.errorCode = 0;
    p->ms.err.errorNumber = 0;
    if (!rows_ok(p, fn, first, last)) return p->ms.err.errorCode;
    const int b = cstyle(p);
    const int f = first + b, count = last >= first ? last - first + 1 : 0;
    int64_t total = 0;
    for (int t = 0; t < count; ++t) total += p->a.rw_mnel_v[f + t];
    if (ncoeffs) *ncoeffs = total;
    if (maxcoeffs == 0 || count == 0) return 0;
    const int shift = p->ca.icom.kscol + b - 1;
    walk(start, colInd, val, maxcoeffs, b, f, count, p->a.rw_mstart_v, p->a.rw_mnel_v,
         [&](int, int64_t q) { return p->a.rw_mcolind_v[q] - shift; },
         [&](int i, int64_t q) {
             return p->a.rw_dmatval_v[q] / (unscale(p, i) * unscale(p, p->a.rw_mcolind_v[q]));
         });
    return 0;
}

int QLVOgetcols_internal(QLVOprob p, int *start, int *rowInd, double *val, int maxcoeffs, int *ncoeffs, int first,
                         int last) {
    return narrow_fetch(p, start, maxcoeffs, ncoeffs, first, last, p->ca.icom.ncol,
                        [&](int64_t *s, int64_t m, int64_t *n) {
                            return prob_getcols(p, s, rowInd, val, m, n, first, last);
                        });
}

int QLVOgetcols64_internal(QLVOprob p, int64_t *start, int *rowInd, double *val, int64_t maxcoeffs, int64_t *ncoeffs,
                           int first, int last) {
    int64_t n = 0;
    const int rc = prob_getcols(p, start, rowInd, val, maxcoeffs, &n, first, last);
    if (rc == 0 && ncoeffs) *ncoeffs = n;
    return rc;
}

int QLVOgetrows_internal(QLVOprob p, int *start, int *colInd, double *val, int maxcoeffs, int *ncoeffs, int first,
                         int last) {
    return narrow_fetch(p, start, maxcoeffs, ncoeffs, first, last, p->ca.icom.nrow,
                        [&](int64_t *s, int64_t m, int64_t *n) {
                            return prob_getrows(p, s, colInd, val, m, n, first, last);
                        });
}

int QLVOgetrows64_internal(QLVOprob p, int64_t *start, int *colInd, double *val, int64_t maxcoeffs, int64_t *ncoeffs,
                           int first, int last) {
    int64_t n = 0;
    const int rc = prob_getrows(p, start, colInd, val, maxcoeffs, &n, first, last);
    if (rc == 0 && ncoeffs) *ncoeffs = n;
    return rc;
}

int prob_getcoef(QLVOprob p, int row, int col, double *val) {
    constexpr const char *fn = "QLVOgetcoef";
    if (!common_start(p)) return p->ms.err.errorCode;
    const int b = cstyle(p);
    const auto &ic = p->ca.icom;
    const int64_t seq = static_cast<int64_t>(ic.kscol) + col + b - 1, r = static_cast<int64_t>(row) + b;
    if (seq < ic.kscol || seq > ic.nseq) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_INVALIDCOLUMNNUM, fn, col);
        return p->ms.err.errorCode;
    }
    if (r < 1 || r > ic.nrow) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_INVALIDROWNUMBER, fn, row);
        return p->ms.err.errorCode;
    }
    if (!val) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_NULLOBJECT, "double", "_dval", fn);
        return p->ms.err.errorCode;
    }
    // A pending change answers first; the matrix holds every other pair as it is.
    if (p->ca.icom.probstatus & kStBuf) {
        int there = 0;
        zq_aems_getentry(p, prob_coef_buffer(p), &there, static_cast<int>(r), static_cast<int>(seq - ic.kscol + 1), val);
        if (there) return 0;
    }
    if (!(ic.probstatus & kStColWise)) zq_colwis(p);
    const int j = static_cast<int>(seq);
    double v = 0.0;
    for (int64_t q = p->a.mstart_v[j], e = q + p->a.mnel_v[j]; q < e; ++q)
        if (p->a.mrwind_v[q] == r) {
            v = p->a.dmatval_v[q] / (unscale(p, static_cast<int>(r)) * unscale(p, j));
            break;
        }
    *val = v;
    return 0;
}

int QLVOgetcoef_internal(QLVOprob p, int row, int col, double *val) { return prob_getcoef(p, row, col, val); }

int QLVOgetrowtype_internal(QLVOprob p, char *types, int first, int last) {
    constexpr const char *fn = "QLVOgetrowtype";
    if (!common_start(p) || !rows_ok(p, fn, first, last)) return p->ms.err.errorCode;
    if (last < first) return 0;
    if (!types) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_NULLOBJECT, "array", "_srowtype", fn);
        return p->ms.err.errorCode;
    }
    const int i0 = first + cstyle(p);
    const double plinf = p->ca.dcom.dplinf;
    for (int k = 0; k <= last - first; ++k) {
        const int i = i0 + k, code = p->a.qrtype_v[i];
        if (code & kRowCodeN)
            types[k] = 'N';
        else if (code & kRowCodeE)
            types[k] = 'E';
        else if (code & kRowCodeG)
            types[k] = 'G';
        else if (code & kRowCodeLR)
            types[k] = p->a.dub_v[i] == plinf ? 'L' : 'R';
    }
    return 0;
}

int QLVOgetcoltype_internal(QLVOprob p, char *types, int first, int last) {
    constexpr const char *fn = "QLVOgetcoltype";
    if (!common_start(p) || !cols_ok(p, fn, first, last)) return p->ms.err.errorCode;
    if (last < first) return 0;
    if (!types) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_NULLOBJECT, "array", "_coltype", fn);
        return p->ms.err.errorCode;
    }
    const int j0 = p->ca.icom.kscol + first + cstyle(p) - 1;
    for (int k = 0; k <= last - first; ++k) {
        const int32_t st = p->a.mstatus_v[j0 + k];
        char c = 'C';
        if (st & kKcbBinary)
            c = 'B';
        else if (st & kKcbPartial)
            c = 'P';
        else if ((st & kKcbInteger) && (st & kKcbSemi))
            c = 'R';
        else if (st & kKcbInteger)
            c = 'I';
        else if (st & kKcbSemi)
            c = 'S';
        types[k] = c;
    }
    return 0;
}

// probadd: adding columns and rows; see probadd.h. Rows and columns share one
// scheme (refusals, flush, room for lines and elements, the receiving copy,
// validation with transient marks, counters); the 32-bit and 64-bit forms
// differ only in their start arrays, handled by one template.
#include "prob/probadd.h"

#include <cmath>
#include <type_traits>

#include "core/probmem.h"
#include "core/problem.h"
#include "core/runtime_assert.h"
#include "msg/messaging.h"
#include "prob/coefbuffer.h"
#include "prob/probchg.h"
#include "prob/probgrow.h"
#include "prob/probmatrix.h"
#include "util/format.h"

namespace {
constexpr const char *kModule = "probadd";
constexpr const char *kFnRows = "QLVOaddrows";
constexpr const char *kFnCols = "QLVOaddcols";
constexpr int64_t kElemLimit = 4611686018427387902LL;  // coefficients of a problem
constexpr int kTextSize = 256;
constexpr int32_t kRowMark = 0x10000000;   // transient mark of a row while columns are added
constexpr int32_t kColMark = 0x2000;       // transient mark of a column while rows are added
constexpr int32_t kRowE = 1, kRowG = 2, kRowL = 4, kRowN = 8;
constexpr int kObjRowAdded = -1;           // iobj once columns were added
constexpr int kSlotIndicators = 158;        // per-row indicator records

enum class Form { Export32, Export64, Internal };

bool refuse(QLVOprob p) {
    if (!chg_require_loaded(p, kModule)) return true;
    if (chg_presolved(p)) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_REINPUT);
        return true;
    }
    if (p->search.phase != 0) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_FUNCNOTALLOWEDINGLOBAL);
        return true;
    }
    return false;
}

bool flush_if_pending(QLVOprob p) {
    if (!(p->ca.icom.probstatus & kStBuf)) return true;
    int status = 0;
    zq_aems_flush(p, &status);
    return status == 0;
}

// Room for n lines (rows or columns) and ncoeffs elements; false after the report.
bool make_room(QLVOprob p, bool rows, int n, int64_t ncoeffs, const char *fn) {
    auto &ic = p->ca.icom;
    int status = 0;
    // Resize reports its own failure (out of memory, a size limit, no problem);
    // the call names what it could not get.
    if ((rows ? ic.nrspar : ic.ncspar) < n) {
        resize_problem_arrays(p, rows ? n : 0, rows ? 0 : n, 0, 0, &status);
        if (status != kResizeOk) {
            zq_Messaging_Raise(p, kModule, 0, 0, rows ? MSG_NOSPAREROWS : MSG_NOTENOUGHSPARECOLS, fn);
            return false;
        }
    }
    if (ic.nmspar < ncoeffs) {
        resize_problem_arrays(p, 0, 0, ncoeffs, 0, &status);
        if (status != kResizeOk) {
            zq_Messaging_Raise(p, kModule, 0, 0, MSG_NOSPAREELEMENTS, fn);
            return false;
        }
    }
    return true;
}

// Checks counts, required arrays and the start array (in the caller's base:
// each line's elements lie inside the call's ncoeffs and starts never run back).
bool check_args(QLVOprob p, const char *fn, int n, int64_t ncoeffs, const ChgArray *lineArrays, int nLine,
                const int64_t *start, const void *ind, const void *val) {
    char text[kTextSize];
    if (n < 0 || ncoeffs < 0) {
        zq_utils4c_snprintf(text, sizeof text, "Invalid input passed to %s.\nNegative number of %s (%I64d)", fn,
                            n < 0 ? "lines" : "coefficients", static_cast<long long>(n < 0 ? n : ncoeffs));
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_GENERICERRORMSG, text);
        return false;
    }
    if (!chg_check_args(p, kModule, fn, n, lineArrays, nLine)) return false;
    if (n == 0 || ncoeffs == 0) return true;
    const ChgArray elemArrays[] = {{start, "_mstart"}, {ind, "_mind"}, {val, "_dmatval"}};
    if (!chg_check_args(p, kModule, fn, ncoeffs, elemArrays, 3)) return false;
    const int64_t lo = start[0], hi = start[0] + ncoeffs;
    bool ok = lo + chg_cstyle(p) >= 1;
    for (int i = 0; ok && i < n; ++i) ok = start[i] >= lo && start[i] <= hi && (i == 0 || start[i] >= start[i - 1]);
    if (!ok) {
        zq_utils4c_snprintf(text, sizeof text, "Invalid input passed to %s.\nStart positions must not decrease (%I64d)",
                            fn, static_cast<long long>(n));
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_GENERICERRORMSG, text);
        return false;
    }
    return chg_check_finite(p, fn, "_dmatval", static_cast<const double *>(val), ncoeffs);
}

// Caller's element range of line i (array indices). Positions count from
// _mstart[0]: the element arrays hold ncoeffs entries whatever the first start
// (check_args keeps every start within _mstart[0] .. _mstart[0] + ncoeffs).
struct Range {
    int64_t b, e;
};
Range line_range(const int64_t *start, int n, int64_t ncoeffs, int i) {
    if (ncoeffs <= 0 || !start) return {0, 0};
    const int64_t b = start[i] - start[0];
    const int64_t e = i + 1 < n ? start[i + 1] - start[0] : ncoeffs;
    return {b, e};
}

// ---- rows ------------------------------------------------------------------------------------
bool set_row_data(QLVOprob p, int i, int r, char type, double rhs, const double *rng) {
    auto &a = p->a;
    const double plinf = p->ca.dcom.dplinf, mninf = p->ca.dcom.dmninf;
    a.dobj_v[r] = 0.0;
    a.drhs_v[r] = rhs;
    if (a.grow31_v) a.grow31_v[r] = rhs;
    int32_t cls, st;
    double lo = 0.0, up = plinf;
    switch (type) {
        case 'L': cls = kRowL, st = kKcbHlb; break;
        case 'G': cls = kRowG, st = kKcbHub, lo = mninf, up = 0.0; break;
        case 'E': cls = kRowE, st = kKcbHlb | kKcbHub | kKcbArt, up = 0.0; break;
        case 'R': {
            const double q = std::fabs(rng[i]);
            cls = kRowL;
            if (q < kChgInfinity) {
                st = kKcbHlb | kKcbHub;
                up = q;
            } else {
                st = kKcbHlb;  // an infinite range leaves a plain L row
            }
            break;
        }
        case 'N': cls = kRowN, st = kKcbFre, lo = mninf; break;
        default:
            zq_Messaging_Raise(p, kModule, 0, 0, MSG_INVALIDROWTYPE, kFnRows, chg_position(p, i), type);
            return false;
    }
    a.qrtype_v[r] = cls;
    a.mstatus_v[r] = st | kKcbBasic | kScaleUnit;
    a.dlb_v[r] = lo;
    a.dub_v[r] = up;
    if (a.rd33_v) a.rd33_v[r] = r;
    // The indicator records may cover the loaded rows only.
    if (a.dindicator_v && probmem_size(p, kSlotIndicators) >= static_cast<uint64_t>(r) * sizeof(int64_t))
        a.dindicator_v[r] = 0;
    return true;
}

// Validates row i's column indices; false after the message (marks removed).
bool check_row_elements(QLVOprob p, Range rg, const int *colind) {
    auto &ic = p->ca.icom;
    int32_t *st = p->a.mstatus_v;
    const int cst = chg_cstyle(p);
    auto seq = [&](int64_t q) { return static_cast<int64_t>(ic.kscol) + colind[q] + cst - 1; };
    for (int64_t q = rg.b; q < rg.e; ++q) {
        const int64_t s = seq(q);
        if (s < ic.kscol || s > ic.nseq) {
            zq_Messaging_Raise(p, kModule, 0, 0, MSG_INVALIDCOLUMNNUM, kFnRows, colind[q]);
            for (int64_t t = rg.b; t < q; ++t) st[seq(t)] &= ~kColMark;
            return false;
        }
        st[s] |= kColMark;
    }
    for (int64_t q = rg.b; q < rg.e; ++q) {
        const int64_t s = seq(q);
        if (!(st[s] & kColMark)) {
            zq_Messaging_Raise(p, kModule, 0, 0, MSG_DUPLICATEROWSCOLS, kFnRows, static_cast<long long>(q + 1 - cst),
                               colind[q]);
            for (int64_t t = q + 1; t < rg.e; ++t) st[seq(t)] &= ~kColMark;
            return false;
        }
        st[s] &= ~kColMark;
    }
    return true;
}

void add_rows(QLVOprob p, int n, int64_t ncoeffs, const char *type, const double *rhs, const double *rng,
              const int64_t *start, const int *colind, const double *val) {
    auto &ic = p->ca.icom;
    auto &a = p->a;
    if (n <= 0) return;
    if (refuse(p)) return;
    if (ncoeffs > 0 && !flush_if_pending(p)) return;
    if (!make_room(p, true, n, ncoeffs, kFnRows)) return;
    const int64_t base = p->ca.issv.matrixbase;
    if (ncoeffs > 0) {
        if (mat_need_rowwise(p) != 0) return;
        ic.probstatus &= ~kStColWise;
        if (ic.nelem + ic.nmspar < a.rw_mstart_v[ic.nrow + 1] + ncoeffs - base) mat_compact_rows(p);
    }
    ic.probstatus &= ~kStSolOk;
    basis_free_factor(p);
    const bool valid = (ic.probstatus & kStRowWise) && a.rw_mstart_v;
    int64_t f = valid ? a.rw_mstart_v[ic.nrow + 1] : 0;
    const double tol = p->ca.dssv.matrixtol;
    int64_t stored = 0;
    for (int i = 0; i < n; ++i) {
        const int r = ic.nrow + i + 1;
        if (!set_row_data(p, i, r, type[i], rhs[i], rng)) return;
        const Range rg = line_range(start, n, ncoeffs, i);
        if (ncoeffs > 0 && !check_row_elements(p, rg, colind)) return;
        const int64_t lineStart = f;
        int32_t prev = 0;
        for (int64_t q = rg.b; valid && q < rg.e; ++q) {
            if (std::fabs(val[q]) < tol) continue;
            const int32_t s = ic.kscol + colind[q] + chg_cstyle(p) - 1;
            const double fc = mat_scale_factor(a.mstatus_v[s]);  // a scale code of 0 counts as factor 1
            a.rw_mcolind_v[f] = s;
            a.rw_dmatval_v[f] = val[q] * fc;
            if (s < prev) ic.probstatus &= ~kStRowSorted;
            prev = s;
            ++f;
        }
        if (valid) {
            a.rw_mnel_v[r] = static_cast<int32_t>(f - lineStart);
            a.rw_mstart_v[r + 1] = f;
            stored += f - lineStart;
        }
    }
    ic.nelem += stored;
    ic.nelemo = ic.nelem;
    ic.nmspar -= stored;
    ic.nmspo = ic.nmspar;
    ic.nrow += n;
    ic.nrowo = ic.nrow;
    ic.nrspar -= n;
    ic.nrspo = ic.nrspar;
    ic.kscolo = ic.kscol;
}

// ---- columns ---------------------------------------------------------------------------------
bool check_col_elements(QLVOprob p, Range rg, const int *rowind) {
    int32_t *cls = p->a.qrtype_v;
    const int cst = chg_cstyle(p), nrow = p->ca.icom.nrow;
    for (int64_t q = rg.b; q < rg.e; ++q) {
        const int64_t r = static_cast<int64_t>(rowind[q]) + cst;
        if (r < 1 || r > nrow) {
            zq_Messaging_Raise(p, kModule, 0, 0, MSG_INVALIDROWNUMBER, kFnCols, rowind[q]);
            for (int64_t t = rg.b; t < q; ++t) cls[rowind[t] + cst] &= ~kRowMark;
            return false;
        }
        cls[r] |= kRowMark;
    }
    for (int64_t q = rg.b; q < rg.e; ++q) {
        const int r = rowind[q] + cst;
        if (!(cls[r] & kRowMark)) {
            zq_Messaging_Raise(p, kModule, 0, 0, MSG_DUPLICATEROWSCOLS, kFnCols, static_cast<long long>(q + 1 - cst),
                               rowind[q]);
            for (int64_t t = q + 1; t < rg.e; ++t) cls[rowind[t] + cst] &= ~kRowMark;
            return false;
        }
        cls[r] &= ~kRowMark;
    }
    return true;
}

void set_col_data(QLVOprob p, int i, int n, int s, double obj, const double *lb, const double *ub) {
    auto &a = p->a;
    const double plinf = p->ca.dcom.dplinf, mninf = p->ca.dcom.dmninf;
    int32_t st = kScaleUnit;
    const double u = ub ? ub[i] : plinf, l = lb ? lb[i] : 0.0;
    if (u >= kChgInfinity) {
        a.dub_v[s] = plinf;
    } else {
        a.dub_v[s] = u;
        st |= kKcbHub;
    }
    if (l <= -kChgInfinity) {
        a.dlb_v[s] = mninf;
        if (!(st & kKcbHub)) st |= kKcbFre;
    } else {
        a.dlb_v[s] = l;
        st |= kKcbHlb;
    }
    a.mstatus_v[s] = st;
    if (a.dlb_v[s] > a.dub_v[s]) zq_Messaging_Raise(p, kModule, 0, 0, MSG_ADDCOLSBADBOUNDS, kFnCols, i + 1, n);
    if (a.orig58_v) a.orig58_v[s] = 0.0;
    if (a.orig42a_v) a.orig42a_v[s] = 0.0;  // the per-sequence work entry starts cleared
    a.dobj_v[s] = obj;
    p->ca.icom.iobj = kObjRowAdded;
}

void add_cols(QLVOprob p, int n, int64_t ncoeffs, const double *obj, const int64_t *start, const int *rowind,
              const double *val, const double *lb, const double *ub) {
    auto &ic = p->ca.icom;
    auto &a = p->a;
    if (refuse(p)) return;
    if (ncoeffs != 0 && !flush_if_pending(p)) return;
    if (!make_room(p, false, n, ncoeffs, kFnCols)) return;
    const int64_t base = p->ca.issv.matrixbase;
    if (ncoeffs > 0) {
        if (!(ic.probstatus & kStColWise)) zq_colwis(p);
        ic.probstatus &= ~kStRowWiseBits;
        if (base + ic.nelem + ic.nmspar - a.mstart_v[ic.nseq + 1] < ncoeffs) mat_compact_columns(p);
    }
    ic.probstatus &= ~kStSolOk;
    basis_free_factor(p);
    const bool valid = (ic.probstatus & kStColWise) != 0;
    int64_t f = valid ? a.mstart_v[ic.nseq + 1] : 0;
    const double tol = p->ca.dssv.matrixtol;
    int64_t stored = 0;
    for (int i = 0; i < n; ++i) {
        const int s = ic.nseq + i + 1;
        const Range rg = line_range(start, n, ncoeffs, i);
        if (ncoeffs > 0 && !check_col_elements(p, rg, rowind)) return;
        set_col_data(p, i, n, s, obj[i], lb, ub);
        const int64_t lineStart = f;
        int32_t prev = 0;
        for (int64_t q = rg.b; valid && q < rg.e; ++q) {
            if (std::fabs(val[q]) < tol) continue;
            const int32_t r = rowind[q] + chg_cstyle(p);
            const double fr = mat_scale_factor(a.mstatus_v[r]);  // a scale code of 0 counts as factor 1
            a.mrwind_v[f] = r;
            a.dmatval_v[f] = val[q] * fr;
            if (r < prev) ic.probstatus &= ~kStColSorted;
            prev = r;
            ++f;
        }
        if (valid) {
            a.mstart_v[s] = lineStart;
            a.mnel_v[s] = static_cast<int32_t>(f - lineStart);
            a.mstart_v[s + 1] = f;
            stored += f - lineStart;
        }
    }
    if (ncoeffs > 0) {
        ic.nelem += stored;
        ic.nmspar -= stored;
        ic.nelemo = ic.nelem;
        ic.nmspo = ic.nmspar;
    }
    ic.ncspar -= n;
    ic.ncspo -= n;
    ic.nseq += n;
    ic.nseqo = ic.nseq;
    ic.ncol = ic.nseq - ic.kscol + 1;
}

bool over_limit(QLVOprob p, int64_t ncoeffs) {
    const int64_t total = p->ca.icom.nelem + ncoeffs;
    if (ncoeffs <= kElemLimit - p->ca.icom.nelem) return false;
    zq_Messaging_Raise(p, kModule, 0, 0, MSG_LIMITEXCEEDED, "elements", static_cast<long long>(total),
                       static_cast<long long>(kElemLimit), "Optimizer");
    return true;
}

// The entry of every exported form: argument checks, 64-bit starts, the limit check.
template <class S, class Body>
int entry(QLVOprob p, Form form, const char *fn, int n, int64_t ncoeffs, const S *start, const ChgArray *lineArrays,
          int nLine, const void *ind, const void *val, Body body) {
    chg_clear_error(p);
    int64_t *wide = nullptr;
    const int64_t *starts = nullptr;
    if constexpr (std::is_same_v<S, int>) {
        if (n >= 1 && ncoeffs > 0 && start) {
            void *b = nullptr;
            if (probmem_alloc(p, 0, &b, static_cast<size_t>(n) * sizeof(int64_t), 0) != 0) {
                runtime_assert_set_location(kModule, __LINE__);
                runtime_assert_warning(p, "Memory allocation failure.");
                zq_Messaging_Raise(p, kModule, 0, 0, MSG_INSUFFICIENTMEMORY, 0);
                return p->ms.err.errorCode;
            }
            wide = static_cast<int64_t *>(b);
            for (int i = 0; i < n; ++i) wide[i] = start[i];
        }
        starts = wide;
    } else {
        starts = reinterpret_cast<const int64_t *>(start);
    }
    if (form == Form::Export64 && over_limit(p, ncoeffs)) return p->ms.err.errorCode;
    if (check_args(p, fn, n, ncoeffs, lineArrays, nLine, starts, ind, val)) body(starts);
    void *b = wide;
    probmem_free(p, 0, &b);
    return p->ms.err.errorCode;
}

template <class S>
int rows_entry(QLVOprob p, Form form, int n, int64_t ncoeffs, const char *type, const double *rhs, const double *rng,
               const S *start, const int *colind, const double *val) {
    // A range is needed only for rows of type R.
    const void *needRng = rng;
    if (!rng && type) {
        needRng = type;
        for (int i = 0; i < n && needRng; ++i)
            if (type[i] == 'R') needRng = nullptr;
    }
    const ChgArray lines[] = {{type, "_srowtype"}, {rhs, "_drhs"}, {needRng, "_drng"}};
    return entry(p, form, kFnRows, n, ncoeffs, start, lines, 3, colind, val, [&](const int64_t *s) {
        if (n > 0) add_rows(p, n, ncoeffs, type, rhs, rng, s, colind, val);
    });
}

template <class S>
int cols_entry(QLVOprob p, Form form, int n, int64_t ncoeffs, const double *obj, const S *start, const int *rowind,
               const double *val, const double *lb, const double *ub) {
    const ChgArray lines[] = {{obj, "_dobj"}};
    chg_clear_error(p);
    if (obj && !chg_check_finite(p, kFnCols, "_dobj", obj, n)) return p->ms.err.errorCode;
    return entry(p, form, kFnCols, n, ncoeffs, start, lines, 1, rowind, val,
                 [&](const int64_t *s) { add_cols(p, n, ncoeffs, obj, s, rowind, val, lb, ub); });
}
}  // namespace

int QLVOaddrows_internal(QLVOprob p, int nrows, int ncoeffs, const char *rowtype, const double *rhs,
                         const double *rng, const int *start, const int *colind, const double *val) {
    return rows_entry(p, Form::Export32, nrows, ncoeffs, rowtype, rhs, rng, start, colind, val);
}

int QLVOaddrows64_internal(QLVOprob p, int nrows, int64_t ncoeffs, const char *rowtype, const double *rhs,
                           const double *rng, const int64_t *start, const int *colind, const double *val) {
    return rows_entry(p, Form::Export64, nrows, ncoeffs, rowtype, rhs, rng, start, colind, val);
}

void prob_addrows(QLVOprob p, int nrows, int64_t ncoeffs, const char *rowtype, const double *rhs, const double *rng,
                  const int64_t *start, const int *colind, const double *val) {
    rows_entry(p, Form::Internal, nrows, ncoeffs, rowtype, rhs, rng, start, colind, val);
}

int QLVOaddcols_internal(QLVOprob p, int ncols, int ncoeffs, const double *obj, const int *start, const int *rowind,
                         const double *val, const double *lb, const double *ub) {
    return cols_entry(p, Form::Export32, ncols, ncoeffs, obj, start, rowind, val, lb, ub);
}

int QLVOaddcols64_internal(QLVOprob p, int ncols, int64_t ncoeffs, const double *obj, const int64_t *start,
                           const int *rowind, const double *val, const double *lb, const double *ub) {
    return cols_entry(p, Form::Export64, ncols, ncoeffs, obj, start, rowind, val, lb, ub);
}

void prob_addcols(QLVOprob p, int ncols, int64_t ncoeffs, const double *obj, const int64_t *start, const int *rowind,
                  const double *val, const double *lb, const double *ub) {
    cols_entry(p, Form::Internal, ncols, ncoeffs, obj, start, rowind, val, lb, ub);
}

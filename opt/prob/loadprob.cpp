// loadprob: whole-problem loading from arrays; see loadprob.h. The matrix is
// built in two passes over the caller's arrays (count, then fill) so column
// starts are known before any element is written. Every argument is checked
// before the previous problem is unloaded: null arrays the counts require,
// negative counts and lengths, start arrays that run backwards.
#include "prob/loadprob.h"
#include "formats/loadsetup.h"
#include "prob/names_problem.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/probmem.h"
#include "core/problem.h"
#include "core/runtime_assert.h"
#include "msg/messaging.h"
#include "prob/names_manager.h"
#include "prob/probmatrix.h"
#include "util/format.h"

namespace {
constexpr const char *kModule = "loadprob";
constexpr const char *kFnLp = "QLVOloadlp";
constexpr const char *kFnGlobal = "QLVOloadglobal";
constexpr const char *kFnQp = "QLVOloadqp";
constexpr double kInfInput = 5.0e19;              // caller bounds at or beyond this are infinite
constexpr double kPartialLimitMax = 268435455.0;  // largest partial-integer limit
constexpr int32_t kPartialLimitCap = 268435455;
constexpr int32_t kRowN = 8, kRowL = 4, kRowG = 2, kRowE = 1;  // row type codes
constexpr int32_t kSpareRowStatus = 0x12;         // spare rows: basic and fixed
constexpr int32_t kEntInteger = 1, kEntSemi = 2, kEntBinary = 3, kEntPartial = 4, kEntSet1 = 5, kEntSet2 = 6;
constexpr int32_t kEntSemiIntProvisional = -1;    // 'R' until its column is taken
constexpr int kPartialShift = 16;                 // partial-integer code = 16 * limit + 4
constexpr int64_t kQuadCountMax = 2147483647;     // quadratic elements of a 64-bit load
constexpr int kTextSize = 256;                    // message texts built here
constexpr int kNameBuffer = 1024;                 // row names in message 690
constexpr int kSetNameSize = 16;

int cstyle(QLVOprob p) { return p->ca.issv.cstyle != 0 ? 1 : 0; }
bool failed(QLVOprob p) { return p->ms.err.errorCode != 0; }

void raise_null(QLVOprob p, const char *param, const char *fn) {
    zq_Messaging_Raise(p, kModule, 0, 0, MSG_NULLOBJECT, "array", param, fn);
}
void raise_text(QLVOprob p, const char *fn, const char *what, long long value) {
    char text[kTextSize];
    zq_utils4c_snprintf(text, sizeof text, "Invalid input passed to %s.\n%s (%I64d)", fn, what, value);
    zq_Messaging_Raise(p, kModule, 0, 0, MSG_GENERICERRORMSG, text);
}

// Elements of the caller's matrix (for the checks and the estimate).
template <class S>
int64_t caller_elements(int ncols, const S *start, const int32_t *len, int cst) {
    if (ncols <= 0) return 0;
    if (len) {
        int64_t n = 0;
        for (int j = 0; j < ncols; ++j) n += len[j];
        return n;
    }
    return static_cast<int64_t>(start[ncols]) - start[0];
    (void)cst;
}

// A start array of count + 1 entries must begin at a valid position and never run backwards.
template <class S>
bool starts_ok(const S *start, int count, int cst) {
    if (static_cast<int64_t>(start[0]) + cst < 1) return false;
    for (int k = 0; k < count; ++k)
        if (start[k + 1] < start[k]) return false;
    return true;
}

struct LoadArgs {
    const char *name;
    int ncols, nrows;
    const char *rowTypes;
    const double *rhs, *range, *obj;
    const int32_t *colLen, *rowInd;
    const double *val, *lb, *ub;
    bool global;
    int ngents, nsets;
    const char *entTypes;
    const int32_t *entCols;
    const double *limits;
    const char *setTypes;
    const int32_t *setCols;
    const double *setRefs;
    bool quad;
    int64_t nquads;
    const char *fn;
};

// Checks everything the load would read through; raises one message and returns false on the first fault.
template <class S, class T>
bool check_args(QLVOprob p, const LoadArgs &a, const S *colStart, const T *setStart) {
    const int cst = cstyle(p);
    const char *fn = a.fn;
    if (a.ncols < 0) return raise_text(p, fn, "Negative number of columns", a.ncols), false;
    if (a.nrows < 0) return raise_text(p, fn, "Negative number of rows", a.nrows), false;
    if (a.ncols > 0) {
        if (!colStart && !a.colLen) return zq_Messaging_Raise(p, kModule, 0, 0, MSG_INVALID_NOMATBEG, kFnLp), false;
        if (!colStart) return raise_null(p, "_mstart", fn), false;
        if (a.colLen) {
            for (int j = 0; j < a.ncols; ++j) {
                if (a.colLen[j] < 0) return raise_text(p, fn, "Negative column length at element", j + 1 - cst), false;
                if (a.colLen[j] > 0 && static_cast<int64_t>(colStart[j]) + cst < 1)
                    return raise_text(p, fn, "Invalid column start at element", j + 1 - cst), false;
            }
        } else if (!starts_ok(colStart, a.ncols, cst)) {
            return raise_text(p, fn, "Column starts must not decrease; number of columns", a.ncols), false;
        }
        if (caller_elements(a.ncols, colStart, a.colLen, cst) > 0) {
            if (!a.rowInd) return raise_null(p, "_mrwind", fn), false;
            if (!a.val) return raise_null(p, "_dmatval", fn), false;
        }
        if (!a.obj) return raise_null(p, "_dobj", fn), false;
        if (!a.lb) return raise_null(p, "_dlb", fn), false;
        if (!a.ub) return raise_null(p, "_dub", fn), false;
    }
    if (a.nrows > 0) {
        if (!a.rowTypes) return raise_null(p, "_srowtypes", fn), false;
        if (!a.rhs) return raise_null(p, "_drhs", fn), false;
        if (!a.range)
            for (int i = 0; i < a.nrows; ++i)
                if (a.rowTypes[i] == 'R') return raise_null(p, "_drange", fn), false;
    }
    if (a.quad && a.nquads < 0) return raise_text(p, fn, "Negative number of quadratic elements", a.nquads), false;
    if (a.quad && a.nquads > 0) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_GENERICERRORMSG,
                           "Quadratic objectives are not available in this build of the library");
        return false;
    }
    if (!a.global) return true;
    if (a.ngents < 0) return raise_text(p, kFnGlobal, "Negative number of global entities", a.ngents), false;
    if (a.nsets < 0) return raise_text(p, kFnGlobal, "Negative number of sets", a.nsets), false;
    if (a.ngents > 0) {
        if (!a.entTypes) return raise_null(p, "_qgtype", kFnGlobal), false;
        if (!a.entCols) return raise_null(p, "_mgcols", kFnGlobal), false;
        if (!a.limits)
            for (int e = 0; e < a.ngents; ++e)
                if (a.entTypes[e] == 'P') return raise_null(p, "_dlim", kFnGlobal), false;
    }
    if (a.nsets > 0) {
        if (!a.setTypes) return raise_null(p, "_stype", kFnGlobal), false;
        if (!setStart) return raise_null(p, "_msstart", kFnGlobal), false;
        if (!starts_ok(setStart, a.nsets, cst))
            return raise_text(p, kFnGlobal, "Set starts must not decrease; number of sets", a.nsets), false;
        if (setStart[a.nsets] > setStart[0]) {
            if (!a.setCols) return raise_null(p, "_mscols", kFnGlobal), false;
            if (!a.setRefs) return raise_null(p, "_dref", kFnGlobal), false;
        }
    }
    return true;
}

// Copies a 32-bit start array into a scratch 64-bit one; false after the memory report.
bool widen(QLVOprob p, const int *in, int64_t n, int64_t **out) {
    *out = nullptr;
    if (!in || n <= 0) return true;
    void *b = nullptr;
    if (probmem_alloc(p, 0, &b, static_cast<size_t>(n) * sizeof(int64_t), 0) != 0) {
        runtime_assert_set_location(kModule, __LINE__);
        runtime_assert_warning(p, "Memory allocation failure.");
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_INSUFFICIENTMEMORY, 0);
        return false;
    }
    *out = static_cast<int64_t *>(b);
    for (int64_t k = 0; k < n; ++k) (*out)[k] = in[k];
    return true;
}

// The common sequence of every load entry; starts already 64-bit.
int load_run(QLVOprob p, const LoadArgs &a, const int64_t *colStart, const int64_t *setStart) {
    prob_set_name(p, a.name ? a.name : "");
    if (failed(p)) return p->ms.err.errorCode;
    load_lp_core(p, a.ncols, a.nrows, a.rowTypes, a.rhs, a.range, a.obj, colStart, a.colLen, a.rowInd, a.val, a.lb,
                 a.ub);
    // A load refused part way leaves no half-loaded problem behind.
    if (failed(p)) {
        if (p->ca.icom.istate <= 0) newprob_unload_keeping_error(p);
        return p->ms.err.errorCode;
    }
    if (a.quad && newprob_set_quadratic_objective(p, 0, 1 - cstyle(p), nullptr, nullptr, nullptr) != 0)
        return p->ms.err.errorCode;
    if (a.global) {
        load_global_entities(p, a.ngents, a.nsets, a.entTypes, a.setTypes, a.entCols, a.limits, setStart, a.setCols,
                             a.setRefs);
        if (failed(p)) return p->ms.err.errorCode;
    }
    load_fix_infinite_rhs(p);
    if (failed(p)) return p->ms.err.errorCode;
    load_finish(p, 1);
    if (failed(p)) newprob_unload_keeping_error(p);  // never half loaded
    return p->ms.err.errorCode;
}

template <class S, class T>
int load_entry(QLVOprob p, const LoadArgs &a, const S *colStart, const T *setStart) {
    p->ms.err.errorCode = 0;
    p->ms.err.errorNumber = 0;
    if (a.quad && a.nquads > kQuadCountMax) {
        newprob_check_limit(p, "quadratic elements", a.nquads, kQuadCountMax);
        return p->ms.err.errorCode;
    }
    if (!check_args(p, a, colStart, setStart)) return p->ms.err.errorCode;
    if constexpr (sizeof(S) == sizeof(int64_t) && sizeof(T) == sizeof(int64_t)) {
        return load_run(p, a, reinterpret_cast<const int64_t *>(colStart), reinterpret_cast<const int64_t *>(setStart));
    } else {
        int64_t *cs = nullptr, *ss = nullptr;
        int rc;
        const int64_t nStart = a.ncols > 0 ? (a.colLen ? a.ncols : a.ncols + 1) : 0;
        if (!widen(p, reinterpret_cast<const int *>(colStart), nStart, &cs) ||
            (a.global && !widen(p, reinterpret_cast<const int *>(setStart), a.nsets > 0 ? a.nsets + 1 : 0, &ss)))
            rc = p->ms.err.errorCode;
        else
            rc = load_run(p, a, cs, ss);
        void *b = cs;
        probmem_free(p, 0, &b);
        b = ss;
        probmem_free(p, 0, &b);
        return rc;
    }
}

LoadArgs lp_args(const char *fn, const char *name, int ncols, int nrows, const char *rowTypes, const double *rhs,
                 const double *range, const double *obj, const int *colLen, const int *rowInd, const double *val,
                 const double *lb, const double *ub) {
    LoadArgs a{};
    a.fn = fn;
    a.name = name;
    a.ncols = ncols;
    a.nrows = nrows;
    a.rowTypes = rowTypes;
    a.rhs = rhs;
    a.range = range;
    a.obj = obj;
    a.colLen = colLen;
    a.rowInd = rowInd;
    a.val = val;
    a.lb = lb;
    a.ub = ub;
    return a;
}
}  // namespace

void load_lp_core(QLVOprob p, int ncols, int nrows, const char *rowTypes, const double *rhs, const double *range,
                  const double *obj, const int64_t *colStart, const int32_t *colLen, const int32_t *rowInd,
                  const double *val, const double *lb, const double *ub) {
    if (ncols > 0 && !colStart && !colLen) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_INVALID_NOMATBEG, kFnLp);
        return;
    }
    if (ncols > 0 && !colStart) {  // lengths alone cannot place the columns
        raise_null(p, "_mstart", kFnLp);
        return;
    }
    newprob_unload(p);
    auto &ss = p->ca.issv;
    const int32_t savedR = ss.nrmax, savedC = ss.ncmax;
    const int64_t savedM = ss.nmmax;
    auto restore = [&] {
        ss.nrmax = savedR;
        ss.ncmax = savedC;
        ss.nmmax = savedM;
    };
    const int cst = cstyle(p);
    int64_t estimate = 0;
    if (colLen) {
        for (int j = 0; j < ncols; ++j) estimate += colLen[j];
    } else if (ncols > 0) {
        estimate = colStart[ncols];
    }
    if (newprob_init_dimensions(p, nrows, ncols, estimate) != 0) return restore();
    prob_announce_read(p);
    if (newprob_alloc_rowcol_arrays(p, 0, 1) != 0) return restore();
    auto &ic = p->ca.icom;
    const auto &dc = p->ca.dcom;
    const double plinf = dc.dplinf, mninf = dc.dmninf;
    int32_t *st = p->a.mstatus_v, *rtype = p->a.qrtype_v;
    double *dlb = p->a.dlb_v, *dub = p->a.dub_v;
    for (int k = 1; k <= ic.nrow; ++k) {
        const char t = rowTypes[k - 1];
        int32_t code, bits;
        double lo, up;
        switch (t) {
            case 'N': code = kRowN, bits = kKcbFre, lo = mninf, up = plinf; break;
            case 'L': code = kRowL, bits = kKcbHlb, lo = 0, up = plinf; break;
            case 'G': code = kRowG, bits = kKcbHub, lo = mninf, up = 0; break;
            case 'E': code = kRowE, bits = kKcbHlb | kKcbHub | kKcbArt, lo = 0, up = 0; break;
            case 'R': {
                const double r = std::fabs(range[k - 1]);
                code = kRowL;
                lo = 0;
                if (r < plinf) {
                    bits = kKcbHlb | kKcbHub;
                    up = r;
                } else {
                    bits = kKcbHlb;
                    up = plinf;
                }
                break;
            }
            default:
                zq_Messaging_Raise(p, kModule, 0, 0, MSG_INVALIDROWTYPE, kFnLp, k - cst, t);
                return restore();
        }
        rtype[k] = code;
        st[k] = bits | kKcbBasic | kScaleUnit;
        dlb[k] = lo;
        dub[k] = up;
        p->a.drhs_v[k] = rhs[k - 1];
    }
    for (int k = ic.nrow + 1; k < ic.kscol; ++k) st[k] = kSpareRowStatus;
    // First pass: bounds, objective and the count of kept elements per column.
    const int64_t base = p->ca.issv.matrixbase;
    const bool keepN = p->ca.issv.keepnrows > 0;
    const double tol = p->ca.dssv.matrixtol;
    auto range_of = [&](int j, int64_t &b, int64_t &e) {
        b = colStart[j] + cst;
        e = colLen ? colStart[j] + colLen[j] + cst : colStart[j + 1] + cst;
    };
    auto keep = [&](int32_t row, double v) { return (keepN || rtype[row] != kRowN) && std::fabs(v) >= tol; };
    int64_t pos = base;
    for (int s = ic.kscol; s <= ic.nseq; ++s) {
        const int j = s - ic.kscol;
        int32_t bits = 0;
        if (lb[j] > -kInfInput) {
            dlb[s] = lb[j];
            bits = kKcbHlb;
        } else {
            dlb[s] = mninf;
        }
        if (ub[j] < kInfInput) {
            dub[s] = ub[j];
            bits |= kKcbHub;
        } else {
            dub[s] = plinf;
        }
        if (!bits) bits = kKcbFre;
        st[s] = bits | kScaleUnit;
        p->a.mstart_v[s] = pos;
        p->a.mnel_v[s] = 0;
        // Matrix and objective coefficients are finite numbers (bounds and
        // right-hand sides keep their infinity rules).
        if (!std::isfinite(obj[j])) {
            raise_text(p, kFnLp, "Objective coefficient is not a finite number at element", j + 1 - cst);
            return restore();
        }
        p->a.dobj_v[s] = obj[j];
        int64_t b, e;
        range_of(j, b, e);
        for (int64_t q = b; q < e; ++q) {
            const int32_t row = rowInd[q - 1] + cst;
            if (row < 1 || row > ic.nrow) {
                zq_Messaging_Raise(p, kModule, 0, 0, MSG_INVALIDROWNUMBER, kFnLp, rowInd[q - 1]);
                return restore();
            }
            if (!std::isfinite(val[q - 1])) {
                raise_text(p, kFnLp, "Matrix coefficient is not a finite number at element", q - cst);
                return restore();
            }
            if (keep(row, val[q - 1])) ++pos;
        }
    }
    p->a.mstart_v[ic.nseq + 1] = pos;
    const int64_t kept = pos - base;
    ic.nmspar += ic.nelem - kept;
    ic.nelem = kept;
    // Second pass: store the kept elements in the caller's order.
    for (int s = ic.kscol; s <= ic.nseq; ++s) {
        int64_t b, e;
        range_of(s - ic.kscol, b, e);
        const int64_t at = p->a.mstart_v[s];
        int32_t n = 0;
        for (int64_t q = b; q < e; ++q) {
            const int32_t row = rowInd[q - 1] + cst;
            if (!keep(row, val[q - 1])) continue;
            p->a.mrwind_v[at + n] = row;
            p->a.dmatval_v[at + n] = val[q - 1];
            ++n;
        }
        p->a.mnel_v[s] = n;
    }
    ic.probstatus |= kStColWise;
    ic.probstatus &= ~kStRowWiseBits;
    ss.ifmem = 1;
    restore();
}

void load_global_entities(QLVOprob p, int ngents, int nsets, const char *entTypes, const char *setTypes,
                          const int32_t *entCols, const double *limits, const int64_t *setStart,
                          const int32_t *setCols, const double *setRefs) {
    auto &ic = p->ca.icom;
    const int cst = cstyle(p);
    ic.nmipsol = 0;
    ic.stopstatus = 0;
    ic.StopDeterministicly = 0;
    ic.nsets = nsets;
    ic.nsosm = nsets > 0 ? setStart[nsets] + cst - 1 : 0;
    ic.nglent = ngents + nsets;
    ic.nglentdetected = 0;
    ic.ngspar = p->ca.issv.ngxtra > 0 ? p->ca.issv.ngxtra : 0;
    if (newprob_size_globals(p) != 0) return;
    int32_t *type = p->a.qgtype_v, *index = p->a.mgcols_v;
    for (int i = 1; i <= nsets; ++i) {
        const char t = setTypes[i - 1];
        if (t != '1' && t != '2') {
            zq_Messaging_Raise(p, kModule, 0, 0, MSG_INVALIDSETTYPE, kFnGlobal, i - cst, t);
            return;
        }
        type[i] = t == '1' ? kEntSet1 : kEntSet2;
    }
    for (int j = 1; j <= ngents; ++j) {
        int32_t code;
        switch (entTypes[j - 1]) {
            case 'I': code = kEntInteger; break;
            case 'S': code = kEntSemi; break;
            case 'B': code = kEntBinary; break;
            case 'P': code = kEntPartial; break;
            case 'R': code = kEntSemiIntProvisional; break;
            default:
                zq_Messaging_Raise(p, kModule, 0, 0, MSG_INVALIDCOLUMNTYPE, kFnGlobal, j - cst, 1, entTypes + j - 1);
                return;
        }
        type[nsets + j] = code;
    }
    // Sets and their members.
    int64_t members = 0;
    char setName[kSetNameSize];
    for (int i = 1; i <= nsets; ++i) {
        zq_utils4c_snprintf(setName, sizeof setName, "%02d", i);
        NamesManager_SetName(p->setNames, i, 1, setName);
        p->a.msstart_v[i] = members;
        index[i] = i;
        for (int64_t q = setStart[i - 1] + cst; q < setStart[i] + cst; ++q) {
            ++members;
            const int32_t c = setCols[q - 1];
            const int64_t seq = static_cast<int64_t>(c) + cst + ic.kscol - 1;
            if (seq < ic.kscol || seq > ic.nseq) {
                ic.nsosm = members;
                zq_Messaging_Raise(p, kModule, 0, 0, MSG_INVALIDSETCOL, kFnGlobal, static_cast<long long>(q - cst), c);
                return;
            }
            p->a.mscols_v[members] = static_cast<int32_t>(seq - ic.kscol + 1);
            p->a.dref_v[members] = setRefs[q - 1];
        }
    }
    ic.nsosm = members;
    if (nsets > 0) {
        p->a.msstart_v[nsets + 1] = members;
        setsrt_sort_set_members(p);
    }
    // Entity columns in the caller's order; repeats are skipped with a warning.
    ic.nglent = nsets;
    const double miptol = p->ca.dssv.miptol;
    char buf[kNameBuffer];
    for (int j = 1; j <= ngents; ++j) {
        const int32_t c = entCols[j - 1];
        const int64_t seq64 = static_cast<int64_t>(c) + cst + ic.kscol - 1;
        if (seq64 < ic.kscol || seq64 > ic.nseq) {
            zq_Messaging_Raise(p, kModule, 0, 0, MSG_INVALIDCOLUMNNUM, kFnGlobal, c);
            return;
        }
        const int seq = static_cast<int>(seq64);
        int32_t &stw = p->a.mstatus_v[seq];
        if (stw & kKcbEntity) {
            zq_Messaging_Raise(p, kModule, 0, 0, MSG_ALREADYGLOBALENTITY, prob_get_seq_name(p, seq, 0, 1, buf));
            continue;
        }
        const int e = ++ic.nglent;
        const int32_t code = type[nsets + j];
        stw |= kKcbEntity;
        index[e] = seq - ic.kscol + 1;
        type[e] = code;
        p->a.dlim_v[e] = 0;
        switch (entTypes[j - 1]) {
            case 'I': stw |= kKcbInteger; break;
            case 'R':
                stw |= kKcbInteger | kKcbSemi;
                type[e] = kEntInteger;
                p->a.dlim_v[e] = limits ? std::ceil(limits[j - 1] - miptol) : 1.0;
                break;
            case 'S': {
                stw |= kKcbSemi;
                double l = limits ? limits[j - 1] : 1.0;
                if (l < 0) {
                    zq_Messaging_Raise(p, kModule, 0, 0, MSG_NEGATIVESEMICONTINUOUSBOUND, l, c);
                    l = 0;
                }
                p->a.dlim_v[e] = l;
                break;
            }
            case 'B':
                p->a.dub_v[seq] = std::fmin(1.0, p->a.dub_v[seq]);
                p->a.dlb_v[seq] = std::fmax(0.0, p->a.dlb_v[seq]);
                stw = (stw | kKcbHlb | kKcbHub | kKcbBinary) & ~kKcbFre;
                break;
            case 'P': {
                const double l = limits[j - 1];  // present: the argument check requires it
                const int32_t L = l > kPartialLimitMax ? kPartialLimitCap : static_cast<int32_t>(std::floor(l));
                type[e] = (L << 4) + kEntPartial;
                stw |= kKcbPartial;
                break;
            }
            default: break;
        }
    }
    ic.nglenp = ic.nglent;
    ic.nsetsp = ic.nsets;
    ic.nsosmp = ic.nsosm;
    static_assert(kPartialShift == 16, "partial-integer code packs the limit in steps of 16");
}

void load_fix_infinite_rhs(QLVOprob p) {
    auto &ic = p->ca.icom;
    const auto &dc = p->ca.dcom;
    ic.nrowo = ic.nrow;
    char buf[kNameBuffer];
    for (int k = 1; k <= ic.nrow; ++k) {
        if (p->a.qrtype_v[k] == kRowN) continue;
        const double b = p->a.drhs_v[k];
        if (b > dc.dmninf && b < dc.dplinf) continue;
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_XOTIDY_INFINITERHS, prob_get_seq_name(p, k, 0, 1, buf));
        p->a.drhs_v[k] = 0;
        int32_t &s = p->a.mstatus_v[k];
        s = (s | kKcbFre) & ~(kKcbAtUpper | kKcbArt | kKcbHlb | kKcbHub);
        p->a.dlb_v[k] = dc.dmninf;
        p->a.dub_v[k] = dc.dplinf;
        p->a.qrtype_v[k] = kRowN;
    }
}

void load_finish(QLVOprob p, int flag) {
    (void)flag;
    int errors = 0, status = 0;
    load_setup_problem(p, 1, 0, &errors, &status);
    if (status > 0) {
        int mode = 0;
        zq_Messaging_SetOutputMode(&p->ms, &mode);
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_INSUFFICIENTMEMORY, status);
        return;
    }
    auto &ic = p->ca.icom;
    if (status < 0) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_INPUTABORTED);
    } else {
        p->ca.dcom.dobjsc = 1.0;
        if (errors > p->ca.issv.mpserrorignore) {
            p->ms.err.errorCode = 32;
        } else {
            ic.istate = 1;
            ic.probstatus |= kStLoaded;
            ic.mipstatus = 1;
        }
    }
    kern_flush_output(p);
}

int setsrt_sort_by_ref(double *refs, int32_t *cols, int64_t count) {
    if (count < 2) return 1;
    int64_t pow2 = 1;
    while (pow2 * 2 <= count) pow2 *= 2;
    for (int64_t gap = pow2 - 1; gap >= 1; gap = (gap - 1) / 2) {
        for (int64_t i = gap; i < count; ++i) {
            const double r = refs[i];
            const int32_t c = cols[i];
            int64_t k = i;
            while (k >= gap && refs[k - gap] > r) {
                refs[k] = refs[k - gap];
                cols[k] = cols[k - gap];
                k -= gap;
            }
            refs[k] = r;
            cols[k] = c;
        }
        if (gap == 1) break;
    }
    return 1;
}

void setsrt_sort_set_members(QLVOprob p) {
    const int n = p->ca.icom.nsets;
    for (int i = 1; i <= n; ++i) {
        const int64_t b = p->a.msstart_v[i], e = p->a.msstart_v[i + 1];
        setsrt_sort_by_ref(p->a.dref_v + b + 1, p->a.mscols_v + b + 1, e - b);
    }
}

int QLVOloadlp_internal(QLVOprob p, const char *name, int ncols, int nrows, const char *rowTypes, const double *rhs,
                        const double *range, const double *obj, const int *colStart, const int *colLen,
                        const int *rowInd, const double *val, const double *lb, const double *ub) {
    const LoadArgs a = lp_args(kFnLp, name, ncols, nrows, rowTypes, rhs, range, obj, colLen, rowInd, val, lb, ub);
    return load_entry(p, a, colStart, static_cast<const int *>(nullptr));
}

int QLVOloadlp64_internal(QLVOprob p, const char *name, int ncols, int nrows, const char *rowTypes, const double *rhs,
                          const double *range, const double *obj, const int64_t *colStart, const int *colLen,
                          const int *rowInd, const double *val, const double *lb, const double *ub) {
    const LoadArgs a = lp_args(kFnLp, name, ncols, nrows, rowTypes, rhs, range, obj, colLen, rowInd, val, lb, ub);
    return load_entry(p, a, colStart, static_cast<const int64_t *>(nullptr));
}

int QLVOloadqp_internal(QLVOprob p, const char *name, int ncols, int nrows, const char *rowTypes, const double *rhs,
                        const double *range, const double *obj, const int *colStart, const int *colLen,
                        const int *rowInd, const double *val, const double *lb, const double *ub, int nquads,
                        const int *, const int *, const double *) {
    LoadArgs a = lp_args(kFnQp, name, ncols, nrows, rowTypes, rhs, range, obj, colLen, rowInd, val, lb, ub);
    a.quad = true;
    a.nquads = nquads;
    return load_entry(p, a, colStart, static_cast<const int *>(nullptr));
}

int QLVOloadqp64_internal(QLVOprob p, const char *name, int ncols, int nrows, const char *rowTypes, const double *rhs,
                          const double *range, const double *obj, const int64_t *colStart, const int *colLen,
                          const int *rowInd, const double *val, const double *lb, const double *ub, int64_t nquads,
                          const int *, const int *, const double *) {
    LoadArgs a = lp_args(kFnQp, name, ncols, nrows, rowTypes, rhs, range, obj, colLen, rowInd, val, lb, ub);
    a.quad = true;
    a.nquads = nquads;
    return load_entry(p, a, colStart, static_cast<const int64_t *>(nullptr));
}

namespace {
template <class S, class T>
int load_global_entry(QLVOprob p, LoadArgs a, const S *colStart, int ngents, int nsets, const char *entTypes,
                      const int *entCols, const double *limits, const char *setTypes, const T *setStart,
                      const int *setCols, const double *setRefs) {
    a.global = true;
    a.ngents = ngents;
    a.nsets = nsets;
    a.entTypes = entTypes;
    a.entCols = entCols;
    a.limits = limits;
    a.setTypes = setTypes;
    a.setCols = setCols;
    a.setRefs = setRefs;
    return load_entry(p, a, colStart, nsets > 0 ? setStart : nullptr);
}
}  // namespace

int QLVOloadglobal_internal(QLVOprob p, const char *name, int ncols, int nrows, const char *rowTypes,
                            const double *rhs, const double *range, const double *obj, const int *colStart,
                            const int *colLen, const int *rowInd, const double *val, const double *lb,
                            const double *ub, int ngents, int nsets, const char *entTypes, const int *entCols,
                            const double *limits, const char *setTypes, const int *setStart, const int *setCols,
                            const double *setRefs) {
    return load_global_entry(p, lp_args(kFnLp, name, ncols, nrows, rowTypes, rhs, range, obj, colLen, rowInd, val, lb, ub),
                             colStart, ngents, nsets, entTypes, entCols, limits, setTypes, setStart, setCols, setRefs);
}

int QLVOloadglobal64_internal(QLVOprob p, const char *name, int ncols, int nrows, const char *rowTypes,
                              const double *rhs, const double *range, const double *obj, const int64_t *colStart,
                              const int *colLen, const int *rowInd, const double *val, const double *lb,
                              const double *ub, int ngents, int nsets, const char *entTypes, const int *entCols,
                              const double *limits, const char *setTypes, const int64_t *setStart,
                              const int *setCols, const double *setRefs) {
    return load_global_entry(p, lp_args(kFnLp, name, ncols, nrows, rowTypes, rhs, range, obj, colLen, rowInd, val, lb, ub),
                             colStart, ngents, nsets, entTypes, entCols, limits, setTypes, setStart, setCols, setRefs);
}

// probchg: coefficient, objective, bound, right-hand-side, range and row-type
// changes; see probchg.h. Lists are processed in order and stop at the first
// bad entry, keeping the entries before it. Coefficients only go into the
// pending buffer (coefbuffer); everything else is written at once.
#include "prob/probchg.h"

#include <algorithm>
#include <cmath>

#include "core/probmem.h"
#include "core/problem.h"
#include "msg/messaging.h"
#include "prob/coefbuffer.h"
#include "prob/names_problem.h"
#include "prob/probmatrix.h"
#include "util/format.h"

namespace {
constexpr const char *kModule = "probchg";
constexpr int kTextSize = 256;         // message texts built here
constexpr int kNameBuffer = 1024;      // row and column names in messages
constexpr int32_t kRowE = 1, kRowG = 2, kRowL = 4, kRowN = 8, kRowClass = 0xF;  // row class codes
constexpr int32_t kRowQuadratic = 0x400000;  // row with quadratic terms
constexpr int32_t kKcbFixedMark = 0x800;     // second fixed mark set by presolve
constexpr int32_t kEntTypeMask = 0xF, kEntInteger = 1, kEntSet = 5;
constexpr int kObjConstantIndex = -1;  // QLVOchgobj index of the objective constant
constexpr int kObjMinimize = 1, kObjMaximize = -1;  // QLVOchgobjsense arguments
constexpr unsigned char kMarkInconsistent = 1, kMarkRound = 2;
constexpr int kSideLower = 0, kSideUpper = 1, kNodeWorkingBound = 0;

// k: the 0-based element of the caller's array; the message gives its
// position in the caller's numbering (CSTYLE).
void raise_row(QLVOprob p, const char *fn, int k, int index) {
    zq_Messaging_Raise(p, kModule, 0, 0, MSG_INVALIDROWNUMBER2, fn, chg_position(p, k), index);
}
void raise_col(QLVOprob p, const char *fn, int index) {
    zq_Messaging_Raise(p, kModule, 0, 0, MSG_INVALIDCOLUMNNUM, fn, index);
}

// Row of a caller's index, 0 when out of range.
int row_of(QLVOprob p, int index) {
    const int64_t r = static_cast<int64_t>(index) + chg_cstyle(p);
    return r >= 1 && r <= p->ca.icom.nrow ? static_cast<int>(r) : 0;
}
// Sequence number of a caller's column index, 0 when out of range.
int seq_of(QLVOprob p, int index) {
    const auto &ic = p->ca.icom;
    const int64_t s = static_cast<int64_t>(ic.kscol) + chg_cstyle(p) + index - 1;
    return s >= ic.kscol && s <= ic.nseq ? static_cast<int>(s) : 0;
}

double factor(QLVOprob p, int seq) { return mat_scale_factor(p->a.mstatus_v[seq]); }

// The generic coefficient loop of QLVOchgmcoef and its 64-bit twin.
template <class N>
int chgmcoef(QLVOprob p, N ncoeffs, const int *mrow, const int *mcol, const double *dval) {
    constexpr const char *fn = "QLVOchgmcoef";
    chg_clear_error(p);
    if (!chg_require_loaded(p, kModule)) return p->ms.err.errorCode;
    if (chg_presolved(p) && p->ca.icom.iGeneralNLP == 0) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_REINPUT);
        return p->ms.err.errorCode;
    }
    const ChgArray arrays[] = {{mrow, "_mrow"}, {mcol, "_mcol"}, {dval, "_dval"}};
    if (!chg_check_args(p, kModule, fn, ncoeffs, arrays, 3)) return p->ms.err.errorCode;
    if (!chg_check_finite(p, fn, "_dval", dval, ncoeffs)) return p->ms.err.errorCode;
    zq_aems *buf = prob_coef_buffer(p);
    if (!buf && zq_aems_init_in_slot(p, &buf, kCoefBufferInitialCapacity, 1, kSlotCoefBuffer) != 0)
        return p->ms.err.errorCode;
    const double tol = p->ca.dssv.matrixtol;
    const int32_t maxPending = p->ca.issv.max_mat_coeff_buf_elems;
    for (N k = 0; k < ncoeffs; ++k) {
        const int r = row_of(p, mrow[k]);
        if (!r) {
            zq_Messaging_Raise(p, kModule, 0, 0, MSG_INVALIDROWNUMBER2, fn, mcol[k], mrow[k]);
            break;
        }
        const int64_t c = static_cast<int64_t>(mcol[k]) + chg_cstyle(p);
        if (c < 1 || c > p->ca.icom.ncol) {
            raise_col(p, fn, mcol[k]);
            break;
        }
        const double v = std::fabs(dval[k]) < tol ? 0.0 : dval[k];
        // An automatic flush earlier in this call freed the buffer: start a new one.
        if (!buf && zq_aems_init_in_slot(p, &buf, kCoefBufferInitialCapacity, 1, kSlotCoefBuffer) != 0) break;
        if (zq_aems_add_checkforduplicate(p, &buf, r, static_cast<int>(c), v) != 0) break;
        p->ca.icom.probstatus |= kStBuf;
        if (maxPending > 0 && buf->count > maxPending) {
            QLVOflushmcoeffbuffer_internal(p);
            buf = prob_coef_buffer(p);
        }
    }
    return p->ms.err.errorCode;
}

// Marks of QLVOchgbounds over the columns the call may touch.
struct BoundMarks {
    unsigned char *mark = nullptr;
    int first = 0, last = -1;  // sequence range covered
    unsigned char &at(int seq) { return mark[seq - first]; }
};

bool is_integral_entity(int32_t st) { return (st & (kKcbInteger | kKcbBinary | kKcbPartial)) != 0; }

void update_mark(QLVOprob p, BoundMarks &m, int s) {
    const int32_t st = p->a.mstatus_v[s];
    const bool crossed = p->a.dlb_v[s] > p->a.dub_v[s];
    if (st & kKcbEntity) {
        if (is_integral_entity(st))
            m.at(s) = kMarkRound;
        else if (st & kKcbSemi)
            m.at(s) = crossed ? kMarkInconsistent : 0;
    } else {
        m.at(s) = crossed ? kMarkInconsistent : 0;
    }
}

void set_bound_bits(QLVOprob p, int s) {
    const double plinf = p->ca.dcom.dplinf, mninf = p->ca.dcom.dmninf;
    int32_t &st = p->a.mstatus_v[s];
    const double lo = p->a.dlb_v[s], up = p->a.dub_v[s];
    if (lo == up)
        st |= kKcbArt;
    else
        st &= ~(kKcbArt | kKcbFixedMark);
    st &= ~(kKcbHlb | kKcbHub | kKcbFre);
    if (lo > mninf) st |= kKcbHlb;
    if (up < plinf) st |= kKcbHub;
    if (!(st & (kKcbHlb | kKcbHub))) st |= kKcbFre;
}

bool in_search(QLVOprob p) { return p->search.phase != 0; }

// Entity number of a column (1-based column number), 0 when none.
int entity_of(QLVOprob p, int colNumber) {
    const int n = p->ca.icom.nglent;
    for (int e = 1; e <= n; ++e)
        if ((p->a.qgtype_v[e] & kEntTypeMask) < kEntSet && p->a.mgcols_v[e] == colNumber) return e;
    return 0;
}

// Rounds the bounds of the columns marked 2; false when a search bound change failed.
bool round_integer_bounds(QLVOprob p, BoundMarks &m) {
    const double tol = p->ca.dssv.miptol;
    const bool search = in_search(p);
    for (int s = m.first; s <= m.last; ++s) {
        if (m.at(s) != kMarkRound) continue;
        const double lo = p->a.dlb_v[s], up = p->a.dub_v[s];
        if (up < lo) continue;
        if (up - lo + 2 * tol < 1.0) {
            const double lt = lo - tol;
            if (!(lt == std::floor(lt) || std::floor(up + tol) > std::floor(lt))) continue;
        }
        m.at(s) = 0;
        const double nlo = std::ceil(lo - tol), nup = std::floor(up + tol);
        if (search) {
            if (NodeChangeBound(p, s, nlo, kSideLower, kNodeWorkingBound, nullptr) != 0 ||
                NodeChangeBound(p, s, nup, kSideUpper, kNodeWorkingBound, nullptr) != 0)
                return false;
        } else {
            p->a.dlb_v[s] = nlo;
            p->a.dub_v[s] = nup;
        }
        int32_t &st = p->a.mstatus_v[s];
        if ((st & kKcbBinary) && (nlo < 0.0 || nup > 1.0)) {
            st = (st & ~kKcbBinary) | kKcbInteger;
            const int e = entity_of(p, s - p->ca.icom.kscol + 1);
            if (e) p->a.qgtype_v[e] = (p->a.qgtype_v[e] & ~kEntTypeMask) | kEntInteger;
        }
        if (!search && nlo == nup) st |= kKcbArt;
    }
    return true;
}

void bound_warnings(QLVOprob p, BoundMarks &m) {
    char buf[kNameBuffer];
    for (unsigned char kind : {kMarkInconsistent, kMarkRound})
        for (int s = m.first; s <= m.last; ++s)
            if (m.at(s) == kind)
                zq_Messaging_Raise(p, kModule, 0, 0,
                                   kind == kMarkInconsistent ? MSG_INCONSISTENTBNDSCONTINUOUS
                                                             : MSG_INCONSISTENTBNDSINTEGER,
                                   p->a.dlb_v[s], p->a.dub_v[s], prob_get_seq_name(p, s, 0, 1, buf),
                                   "QLVOchgbounds");
}

// Common opening of the three row functions; false when the call must stop.
bool row_call_start(QLVOprob p, const char *fn, int n, const int *mindex, const void *values, const char *valueName) {
    chg_clear_error(p);
    if (!chg_require_loaded(p, kModule)) return false;
    const ChgArray arrays[] = {{mindex, "_mindex"}, {values, valueName}};
    return chg_check_args(p, kModule, fn, n, arrays, 2);
}

void set_rhs(QLVOprob p, int r, double v) {
    p->a.drhs_v[r] = v;
    if (p->a.grow31_v) p->a.grow31_v[r] = v;
}

void make_equality(QLVOprob p, int r) {
    p->a.qrtype_v[r] = (p->a.qrtype_v[r] & ~kRowClass) | kRowE;
    p->a.mstatus_v[r] |= kKcbArt;
}
}  // namespace

void prob_set_bound_bits(QLVOprob p, int seq) { set_bound_bits(p, seq); }

// ---- shared helpers ---------------------------------------------------------------------------
void chg_clear_error(QLVOprob p) {
    p->ms.err.errorCode = 0;
    p->ms.err.errorNumber = 0;
}

bool chg_require_loaded(QLVOprob p, const char *module) {
    if (p->ca.icom.istate >= 1) return true;
    zq_Messaging_Raise(p, module, 0, 0, MSG_NOPROBLEMINPUT);
    return false;
}

bool chg_presolved(QLVOprob p) { return (p->ca.icom.probstatus & (kStMpr | kStPre)) != 0; }

int chg_cstyle(QLVOprob p) { return p->ca.issv.cstyle != 0 ? 1 : 0; }
bool chg_check_finite(QLVOprob p, const char *fn, const char *array, const double *v, int64_t n) {
    if (!v) return true;
    for (int64_t k = 0; k < n; ++k) {
        if (std::isfinite(v[k])) continue;
        char text[kTextSize];
        zq_utils4c_snprintf(text, sizeof text, "Invalid input passed to %s.\nElement %I64d of %s is not a finite number",
                            fn, static_cast<long long>(chg_position(p, k)), array);
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_GENERICERRORMSG, text);
        return false;
    }
    return true;
}
int chg_position(QLVOprob p, int64_t k) { return static_cast<int>(k + 1 - chg_cstyle(p)); }

bool chg_check_args(QLVOprob p, const char *module, const char *fn, int64_t count, const ChgArray *arrays, int n) {
    if (count < 0) {
        char text[kTextSize];
        zq_utils4c_snprintf(text, sizeof text, "Invalid input passed to %s.\nNegative number of elements (%I64d)", fn,
                            static_cast<long long>(count));
        zq_Messaging_Raise(p, module, 0, 0, MSG_GENERICERRORMSG, text);
        return false;
    }
    if (count == 0) return true;
    for (int k = 0; k < n; ++k)
        if (!arrays[k].ptr) {
            zq_Messaging_Raise(p, module, 0, 0, MSG_NULLOBJECT, "array", arrays[k].name, fn);
            return false;
        }
    return true;
}

// ---- coefficients and objective -----------------------------------------------------------
int QLVOchgmcoef_internal(QLVOprob p, int ncoeffs, const int *mrow, const int *mcol, const double *dval) {
    return chgmcoef(p, ncoeffs, mrow, mcol, dval);
}

int QLVOchgmcoef64_internal(QLVOprob p, int64_t ncoeffs, const int *mrow, const int *mcol, const double *dval) {
    return chgmcoef(p, ncoeffs, mrow, mcol, dval);
}

int QLVOchgcoef_internal(QLVOprob p, int irow, int icol, double dval) {
    constexpr const char *fn = "QLVOchgmcoef";
    chg_clear_error(p);
    if (!chg_require_loaded(p, kModule)) return p->ms.err.errorCode;
    if (chg_presolved(p)) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_REINPUT);
        return p->ms.err.errorCode;
    }
    const int r = row_of(p, irow);
    if (!r) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_INVALIDROWNUMBER2, fn, icol, irow);
        return p->ms.err.errorCode;
    }
    const int64_t c = static_cast<int64_t>(icol) + chg_cstyle(p);
    if (c < 1 || c > p->ca.icom.ncol) {
        raise_col(p, fn, icol);
        return p->ms.err.errorCode;
    }
    if (!chg_check_finite(p, "QLVOchgcoef", "_dval", &dval, 1)) return p->ms.err.errorCode;
    zq_aems *buf = prob_coef_buffer(p);
    if (!buf && zq_aems_init_in_slot(p, &buf, kCoefBufferInitialCapacity, 1, kSlotCoefBuffer) != 0)
        return p->ms.err.errorCode;
    const double v = std::fabs(dval) < p->ca.dssv.matrixtol ? 0.0 : dval;
    if (zq_aems_add_checkforduplicate(p, &buf, r, static_cast<int>(c), v) != 0) return p->ms.err.errorCode;
    p->ca.icom.probstatus |= kStBuf;
    const int32_t maxPending = p->ca.issv.max_mat_coeff_buf_elems;
    if (maxPending > 0 && buf->count > maxPending) QLVOflushmcoeffbuffer_internal(p);
    return p->ms.err.errorCode;
}

int QLVOchgobj_internal(QLVOprob p, int ncols, const int *mindex, const double *dobj) {
    constexpr const char *fn = "QLVOchgobj";
    chg_clear_error(p);
    if (!chg_require_loaded(p, kModule)) return p->ms.err.errorCode;
    const ChgArray arrays[] = {{mindex, "_mindex"}, {dobj, "_dobj"}};
    if (!chg_check_args(p, kModule, fn, ncols, arrays, 2)) return p->ms.err.errorCode;
    if (!chg_check_finite(p, fn, "_dobj", dobj, ncols)) return p->ms.err.errorCode;
    p->ca.icom.probstatus &= ~kStSolOk;
    basis_free_factor(p);
    for (int k = 0; k < ncols; ++k) {
        const int j = mindex[k];
        if (j == kObjConstantIndex) {
            p->ca.dcom.objrhs = -dobj[k];
            continue;
        }
        const int s = seq_of(p, j);
        if (!s) {
            raise_col(p, fn, j);
            break;
        }
        p->a.dobj_v[s] = dobj[k] * factor(p, s);
    }
    return p->ms.err.errorCode;
}

int QLVOchgobjsense_internal(QLVOprob p, int objsense) {
    if (objsense == kObjMinimize || objsense == kObjMaximize) {
        p->ca.dcom.objsense = objsense == kObjMinimize ? 1.0 : -1.0;
        return 0;
    }
    zq_Messaging_Raise(p, kModule, 0, 0, MSG_INVALIDOBJSENSE, "QLVOchgobjsense");
    return p->ms.err.errorCode;
}

// ---- bounds ----------------------------------------------------------------------------------
int QLVOchgbounds_internal(QLVOprob p, int nbnds, const int *mindex, const char *sboundtype, const double *dbnd) {
    constexpr const char *fn = "QLVOchgbounds";
    chg_clear_error(p);
    if (!chg_require_loaded(p, kModule)) return p->ms.err.errorCode;
    const ChgArray arrays[] = {{mindex, "_mindex"}, {sboundtype, "_sboundtype"}, {dbnd, "_dbnd"}};
    if (!chg_check_args(p, kModule, fn, nbnds, arrays, 3)) return p->ms.err.errorCode;
    if (nbnds <= 0) return 0;
    auto &ic = p->ca.icom;
    ic.ifrpar = 0;
    const bool search = in_search(p);
    const double plinf = p->ca.dcom.dplinf, mninf = p->ca.dcom.dmninf;
    // Marks over the one column, the range between the two, or all columns.
    BoundMarks m;
    if (nbnds == 1) {
        m.first = m.last = seq_of(p, mindex[0]);
    } else if (nbnds == 2) {
        const int a = seq_of(p, mindex[0]), b = seq_of(p, mindex[1]);
        m.first = std::min(a, b);
        m.last = std::max(a, b);
    }
    if (nbnds > 2 || m.first == 0) {
        m.first = ic.kscol;
        m.last = ic.nseq;
    }
    void *block = nullptr;
    const int64_t span = int64_t{m.last} - m.first + 1;
    if (span > 0) probmem_alloc(p, 0, &block, static_cast<size_t>(span), 1);
    m.mark = static_cast<unsigned char *>(block);
    auto done = [&] {
        probmem_free(p, 0, &block);
        return p->ms.err.errorCode;
    };
    bool changed = false;
    for (int k = 0; k < nbnds; ++k) {
        const int s = seq_of(p, mindex[k]);
        if (!s) {
            raise_col(p, fn, mindex[k]);
            return done();
        }
        double v = dbnd[k];
        if (v <= 0.5 * mninf)
            v = mninf;
        else if (v >= 0.5 * plinf)
            v = plinf;
        else
            v /= factor(p, s);
        const double oldLo = p->a.dlb_v[s], oldUp = p->a.dub_v[s];
        double lo, up;
        switch (sboundtype[k]) {
            case 'U': lo = oldLo, up = v; break;
            case 'L': lo = v, up = oldUp; break;
            case 'B': lo = up = v; break;
            default:
                zq_Messaging_Raise(p, kModule, 0, 0, MSG_INVALIDBOUNDTYPE, fn, k - chg_cstyle(p), 1, sboundtype + k);
                return done();
        }
        if (lo == oldLo && up == oldUp) continue;
        if (search) {
            if (NodeChangeBound(p, s, lo, kSideLower, kNodeWorkingBound, nullptr) != 0 ||
                NodeChangeBound(p, s, up, kSideUpper, kNodeWorkingBound, nullptr) != 0)
                return done();
        } else {
            p->a.dlb_v[s] = lo;
            p->a.dub_v[s] = up;
            set_bound_bits(p, s);
        }
        changed = true;
        if (m.mark) update_mark(p, m, s);
    }
    if (changed) ic.probstatus &= ~kStSolOk;
    if (!m.mark) return done();
    if (!round_integer_bounds(p, m)) return done();
    bound_warnings(p, m);
    return done();
}

// ---- right-hand sides, ranges, row types ----------------------------------------------------
int QLVOchgrhs_internal(QLVOprob p, int nrows, const int *mindex, const double *drhs) {
    constexpr const char *fn = "QLVOchgrhs";
    if (!row_call_start(p, fn, nrows, mindex, drhs, "_drhs")) return p->ms.err.errorCode;
    auto &ic = p->ca.icom;
    ic.probstatus &= ~kStSolOk;
    for (int k = 0; k < nrows; ++k) {
        const int r = row_of(p, mindex[k]);
        if (!r) {
            raise_row(p, fn, k, mindex[k]);
            break;
        }
        set_rhs(p, r, drhs[k] * factor(p, r));
        if (r == ic.iobj) ic.iobj = -2;
    }
    return p->ms.err.errorCode;
}

void chgrhs_byref(QLVOprob p, const int *nrows, const int *mindex, const double *drhs) {
    QLVOchgrhs_internal(p, *nrows, mindex, drhs);
}

int QLVOchgrhsrange_internal(QLVOprob p, int nrows, const int *mindex, const double *drng) {
    constexpr const char *fn = "QLVOchgrhsrange";
    if (!row_call_start(p, fn, nrows, mindex, drng, "_drng")) return p->ms.err.errorCode;
    const double plinf = p->ca.dcom.dplinf, mninf = p->ca.dcom.dmninf, tol = p->ca.dssv.matrixtol;
    auto &a = p->a;
    for (int k = 0; k < nrows; ++k) {
        const int r = row_of(p, mindex[k]);
        if (!r) {
            raise_row(p, fn, k, mindex[k]);
            break;
        }
        int32_t &cls = a.qrtype_v[r];
        int32_t &st = a.mstatus_v[r];
        if (cls & kRowQuadratic) {
            char name[kNameBuffer];
            prob_copy_seq_name(p, r, 0, 1, 1, name, kNameBuffer, nullptr);
            zq_Messaging_Raise(p, kModule, 0, 0, MSG_WRONGQCROWTYPE, name);
            break;
        }
        double v = drng[k];
        const double f = factor(p, r);
        if (cls & kRowN) continue;
        if (cls & kRowG) {
            if (v <= -kChgInfinity) continue;
            cls = (cls & ~kRowClass) | kRowL;
            st = (st & ~kKcbHub) | kKcbHlb;
            a.dlb_v[r] = 0.0;
            a.dub_v[r] = plinf;
            v = -v;
        } else if (cls & kRowE) {
            if (v == 0.0) continue;
            cls = (cls & ~kRowClass) | kRowL;
            st &= ~kKcbArt;
        }
        if (v >= kChgInfinity) {
            a.dub_v[r] = plinf;
            st &= ~kKcbHub;
        } else if (v >= 0.0) {
            if (std::fabs(v) < tol) {
                make_equality(p, r);
                v = 0.0;
            }
            st |= kKcbHub;
            a.dub_v[r] = v * f;
        } else if (v <= -kChgInfinity) {
            // An L row becomes a G row; its stored right-hand side is kept as the row's limit.
            cls = (cls & ~kRowClass) | kRowG;
            a.dlb_v[r] = mninf;
            a.dub_v[r] = 0.0;
            st = (st & ~(kKcbHlb | kKcbArt)) | kKcbHub;
        } else {
            if (std::fabs(v) < tol) {
                make_equality(p, r);
                v = 0.0;
            }
            set_rhs(p, r, a.drhs_v[r] - v * f);
            st |= kKcbHub;
            a.dub_v[r] = -v * f;
        }
    }
    return p->ms.err.errorCode;
}

int QLVOchgrowtype_internal(QLVOprob p, int nrows, const int *mindex, const char *srowtype) {
    constexpr const char *fn = "QLVOchgrowtype";
    if (!row_call_start(p, fn, nrows, mindex, srowtype, "_srowtype")) return p->ms.err.errorCode;
    auto &ic = p->ca.icom;
    auto &a = p->a;
    const double plinf = p->ca.dcom.dplinf, mninf = p->ca.dcom.dmninf;
    for (int k = 0; k < nrows; ++k) {
        const int r = row_of(p, mindex[k]);
        if (!r) {
            raise_row(p, fn, k, mindex[k]);
            break;
        }
        int32_t &cls = a.qrtype_v[r];
        int32_t &st = a.mstatus_v[r];
        const bool basic = (st & kKcbBasic) != 0;
        switch (srowtype[k]) {
            case 'L':
            case 'R':
                cls = (cls & ~kRowClass) | kRowL;
                st = (st & ~(kKcbHub | kKcbArt | kKcbFre)) | kKcbHlb;
                a.dlb_v[r] = 0.0;
                a.dub_v[r] = plinf;
                if (st & kKcbAtUpper) st &= ~(kKcbAtUpper | kKcbHeld);
                break;
            case 'G': {
                const double oldUp = a.dub_v[r];
                if (oldUp < plinf && oldUp != 0.0) set_rhs(p, r, a.drhs_v[r] - oldUp);
                cls = (cls & ~kRowClass) | kRowG;
                st = (st & ~(kKcbHlb | kKcbArt | kKcbFre)) | kKcbHub;
                a.dlb_v[r] = mninf;
                a.dub_v[r] = 0.0;
                if (!basic) st = (st & ~kKcbHeld) | kKcbAtUpper;
                break;
            }
            case 'E':
                cls = (cls & ~kRowClass) | kRowE;
                st = (st & ~kKcbFre) | kKcbArt | kKcbHlb | kKcbHub;
                a.dlb_v[r] = a.dub_v[r] = 0.0;
                if (!basic) st &= ~kKcbHeld;
                break;
            case 'N':
                cls = (cls & ~kRowClass) | kRowN;
                st = (st & ~(kKcbHlb | kKcbHub | kKcbArt)) | kKcbFre;
                a.dlb_v[r] = mninf;
                a.dub_v[r] = plinf;
                if (!basic) st = (st & ~kKcbAtUpper) | kKcbHeld;
                break;
            default:
                zq_Messaging_Raise(p, kModule, 0, 0, MSG_INVALIDROWTYPE, fn, chg_position(p, k), srowtype[k]);
                return p->ms.err.errorCode;
        }
        if (r == ic.iobj) ic.iobj = -2;
    }
    return p->ms.err.errorCode;
}

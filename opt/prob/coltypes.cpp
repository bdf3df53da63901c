// coltypes: column type and entity limit changes; see coltypes.h. Each list
// entry is applied in order and the first bad entry stops the call, keeping
// the entries before it. Making a column integral brings it to scale factor 1.
#include "prob/coltypes.h"

#include <cmath>

#include "core/probmem.h"
#include "core/problem.h"
#include "core/runtime_assert.h"
#include "msg/messaging.h"
#include "prob/probchg.h"
#include "prob/probgrow.h"
#include "prob/probmatrix.h"

namespace {
constexpr const char *kModule = "coltypes";
constexpr int kDefaultPriority = 500;   // branching priority of a new entity
constexpr int kPriorityShift = 16;      // priority in the high half of the priority word
constexpr double kPartialLimitBound = 268435456.0;  // 2^28: partial-integer limits stay below
constexpr int kScaleBias = 64;          // scale byte of factor 1
constexpr int kScaleShift = 24;
constexpr int32_t kKindBits = kKcbInteger | kKcbBinary | kKcbSemi | kKcbPartial;
constexpr int32_t kBitsOfCode[] = {0, kKcbEntity | kKcbInteger, kKcbEntity | kKcbSemi,
                                   kKcbEntity | kKcbInteger | kKcbBinary, kKcbEntity | kKcbPartial};
constexpr double kSavedBoundLimit = 1.0e8;  // saved bounds beyond this are left unscaled

struct Letter {
    int code;
    bool integral, semi;
};

bool letter_of(char c, Letter &out) {
    switch (c) {
        case 'B': out = {kEntCodeBinary, true, false}; return true;
        case 'C': out = {0, false, false}; return true;
        case 'I': out = {kEntCodeInteger, true, false}; return true;
        case 'P': out = {kEntCodePartial, true, false}; return true;
        case 'R': out = {kEntCodeInteger, true, true}; return true;
        case 'S': out = {kEntCodeSemi, false, true}; return true;
        default: return false;
    }
}

int seq_of(QLVOprob p, int index) {
    const auto &ic = p->ca.icom;
    const int64_t s = static_cast<int64_t>(ic.kscol) + chg_cstyle(p) + index - 1;
    return s >= ic.kscol && s <= ic.nseq ? static_cast<int>(s) : 0;
}

bool refuse_state(QLVOprob p) {
    if (!chg_require_loaded(p, kModule)) return true;
    if (p->ca.icom.probstatus & kStMipSolve) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_NOCOLTYPECHANGESALLOWED);
        return true;
    }
    if (chg_presolved(p)) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_REINPUT);
        return true;
    }
    return false;
}

void sync_original_counts(QLVOprob p) {
    auto &ic = p->ca.icom;
    if (chg_presolved(p)) return;
    ic.nglnto = ic.nglent;
    ic.ngsparo = ic.ngspar;
}

double *saved_lower(QLVOprob p) { return p->a.grow98a_v; }
double *saved_upper(QLVOprob p) { return p->a.grow96a_v; }

void set_lower(QLVOprob p, int s, double v) {
    p->a.dlb_v[s] = v;
    if (saved_lower(p)) saved_lower(p)[s] = v;
}
void set_upper(QLVOprob p, int s, double v) {
    p->a.dub_v[s] = v;
    if (saved_upper(p)) saved_upper(p)[s] = v;
}

// Brings column s to scale factor 1 (f = 2^(64 - b) for its scale byte b).
void unscale_column(QLVOprob p, int s, int e) {
    auto &ic = p->ca.icom;
    auto &a = p->a;
    const int b = static_cast<int>(static_cast<uint32_t>(a.mstatus_v[s]) >> kScaleShift);
    if (b == 0 || b == kScaleBias) return;
    const double f = std::ldexp(1.0, kScaleBias - b);
    if (!(ic.probstatus & kStColWise)) zq_colwis(p);
    ic.probstatus &= ~(kStRowWise | kStRowSorted);
    for (int64_t q = a.mstart_v[s], end = q + a.mnel_v[s]; q < end; ++q) a.dmatval_v[q] *= f;
    a.dobj_v[s] *= f;
    if (a.dub_v[s] != p->ca.dcom.dplinf) a.dub_v[s] /= f;
    if (a.dlb_v[s] != p->ca.dcom.dmninf) a.dlb_v[s] /= f;
    if (saved_upper(p) && saved_upper(p)[s] < kSavedBoundLimit) saved_upper(p)[s] /= f;
    if (saved_lower(p) && saved_lower(p)[s] > -kSavedBoundLimit) saved_lower(p)[s] /= f;
    if (e) a.dlim_v[e] /= f;
    a.mstatus_v[s] = (a.mstatus_v[s] & ~(0xFF << kScaleShift)) | kScaleUnit;
}

// Removes entity e, closing the gap in all six fields.
void remove_entity(QLVOprob p, int e) {
    auto &ic = p->ca.icom;
    auto &a = p->a;
    for (int k = e; k < ic.nglent; ++k) {
        a.qgtype_v[k] = a.qgtype_v[k + 1];
        a.mgcols_v[k] = a.mgcols_v[k + 1];
        if (a.mdirective_v) a.mdirective_v[k] = a.mdirective_v[k + 1];
        if (a.pcostdn_v) a.pcostdn_v[k] = a.pcostdn_v[k + 1];
        if (a.pcostup_v) a.pcostup_v[k] = a.pcostup_v[k + 1];
        a.dlim_v[k] = a.dlim_v[k + 1];
    }
    --ic.nglent;
    ++ic.ngspar;
    sync_original_counts(p);
}

void mark_set_members(QLVOprob p) {
    auto &a = p->a;
    const auto &ic = p->ca.icom;
    if (!a.msstart_v || !a.mscols_v) return;
    for (int e = 1; e <= ic.nglent; ++e) {
        const int32_t code = a.qgtype_v[e] & kEntCodeMask;
        if (code != kEntCodeSet1 && code != kEntCodeSet2) continue;
        const int set = a.mgcols_v[e];
        for (int64_t q = a.msstart_v[set] + 1; q <= a.msstart_v[set + 1]; ++q)
            a.mstatus_v[ic.kscol + a.mscols_v[q] - 1] |= kKcbEntity;
    }
}

// One entry of a type change; false when the call must stop.
bool change_type(QLVOprob p, int k, int index, char letterChar) {
    constexpr const char *fn = "QLVOchgcoltype";
    auto &ic = p->ca.icom;
    auto &a = p->a;
    const int s = seq_of(p, index);
    if (!s) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_INVALIDCOLUMNNUM, fn, index);
        return false;
    }
    Letter L;
    if (!letter_of(letterChar, L)) {
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_INVALIDCOLUMNTYPE, fn, k - chg_cstyle(p), 1, &letterChar);
        return false;
    }
    const int colNumber = s - ic.kscol + 1;
    int e = glent_of_column(p, colNumber);
    int32_t &st = a.mstatus_v[s];
    const int oldCode = e ? (a.qgtype_v[e] & kEntCodeMask) : 0;
    const bool oldSemi = (st & kKcbSemi) != 0;
    if (L.code == oldCode && L.semi == oldSemi) return true;
    if (L.integral) unscale_column(p, s, e);
    if (oldCode == 0 && L.code != 0) {
        if (glent_append(p, L.code, s) != 0) return false;
        e = ic.nglent;
    } else if (oldCode != 0 && L.code == 0) {
        st &= ~(kKcbEntity | kKindBits);
        if (e) remove_entity(p, e);
        return true;
    }
    if (!e) return true;  // a kind bit without an entity record: nothing to retype
    st &= ~(kKcbEntity | kKindBits);
    a.qgtype_v[e] = L.code;
    st |= kKcbEntity;
    const double tol = p->ca.dssv.miptol;
    if (L.semi) {
        st |= kKcbSemi;
        if (!oldSemi) {
            set_lower(p, s, 0.0);
            st = (st & ~(kKcbFre | kKcbArt)) | kKcbHlb;
            if ((st & kKcbHub) && a.dub_v[s] < 0.0) set_upper(p, s, 0.0);
            a.dlim_v[e] = 1.0 / mat_scale_factor(st);
        }
    }
    switch (L.code) {
        case kEntCodeInteger:
            st |= kKcbInteger;
            if (st & kKcbHlb) set_lower(p, s, std::ceil(a.dlb_v[s] - tol));
            if (st & kKcbHub) set_upper(p, s, std::floor(a.dub_v[s] + tol));
            if (L.semi) {
                a.dlim_v[e] = std::ceil(a.dlim_v[e] - tol);
                if (a.dlim_v[e] <= 0.0) a.dlim_v[e] = 1.0;
            }
            break;
        case kEntCodeBinary:
            st = (st & ~(kKcbFre | kKcbArt)) | kKcbBinary | kKcbHlb | kKcbHub;
            set_lower(p, s, 0.0);
            set_upper(p, s, 1.0);
            break;
        case kEntCodePartial:
            st |= kKcbPartial;
            a.qgtype_v[e] = (1 << kEntLimitShift) | kEntCodePartial;
            if ((st & kKcbHlb) || a.dlb_v[s] < 1.0) set_lower(p, s, std::ceil(a.dlb_v[s] - tol));
            if ((st & kKcbHub) || a.dub_v[s] < 1.0) set_upper(p, s, std::floor(a.dub_v[s] + tol));
            break;
        default: break;
    }
    return true;
}
}  // namespace

void glent_make_continuous(QLVOprob p, int seq) {
    p->a.mstatus_v[seq] &= ~(kKcbEntity | kKindBits);
    const int e = glent_of_column(p, seq - p->ca.icom.kscol + 1);
    if (e) remove_entity(p, e);
}

int glent_of_column(QLVOprob p, int colNumber) {
    const auto &a = p->a;
    for (int e = 1; e <= p->ca.icom.nglent; ++e)
        if ((a.qgtype_v[e] & kEntCodeMask) < kEntCodeSet1 && a.mgcols_v[e] == colNumber) return e;
    return 0;
}

int glent_append(QLVOprob p, int kind, int seq) {
    auto &ic = p->ca.icom;
    if (ic.ngspar <= 0 || !p->a.qgtype_v) {
        int status = 0;
        resize_problem_arrays(p, 0, 0, 0, 1, &status);
        if (status != 0) return -1;
    }
    --ic.ngspar;
    const int n = ++ic.nglent;
    sync_original_counts(p);
    auto &a = p->a;
    a.qgtype_v[n] = kind;
    if (kind < kEntCodeSet1) {
        a.mgcols_v[n] = seq - ic.kscol + 1;
        if (kind >= 1 && kind <= kEntCodePartial) a.mstatus_v[seq] |= kBitsOfCode[kind];
    } else {
        a.mgcols_v[n] = seq;
    }
    if (a.mdirective_v) a.mdirective_v[n] = kDefaultPriority << kPriorityShift;
    const float pc = static_cast<float>(p->ca.dssv.pseudocost);
    if (a.pcostdn_v) a.pcostdn_v[n] = pc;
    if (a.pcostup_v) a.pcostup_v[n] = pc;
    a.dlim_v[n] = 0.0;
    return 0;
}

int QLVOchgcoltype_internal(QLVOprob p, int ncols, const int *mindex, const char *coltype) {
    chg_clear_error(p);
    if (refuse_state(p)) return p->ms.err.errorCode;
    const ChgArray arrays[] = {{mindex, "_mindex"}, {coltype, "_coltype"}};
    if (!chg_check_args(p, kModule, "QLVOchgcoltype", ncols, arrays, 2)) return p->ms.err.errorCode;
    p->ca.icom.probstatus &= ~kStSolOk;
    basis_free_factor(p);
    for (int k = 0; k < ncols; ++k)
        if (!change_type(p, k, mindex[k], coltype[k])) break;
    // Set members made continuous stay marked as members, also after a failing entry.
    mark_set_members(p);
    return p->ms.err.errorCode;
}

void prob_chgcoltype(QLVOprob p, const int *ncols, const int *mindex, const char *coltype) {
    QLVOchgcoltype_internal(p, *ncols, mindex, coltype);
}

int QLVOchgglblimit_internal(QLVOprob p, int ncols, const int *mindex, const double *dlimit) {
    constexpr const char *fn = "QLVOchgglblimit";
    chg_clear_error(p);
    if (refuse_state(p)) return p->ms.err.errorCode;
    const ChgArray arrays[] = {{mindex, "_mindex"}, {dlimit, "_dlimit"}};
    if (!chg_check_args(p, kModule, fn, ncols, arrays, 2)) return p->ms.err.errorCode;
    auto &a = p->a;
    for (int k = 0; k < ncols; ++k) {
        const int s = seq_of(p, mindex[k]);
        if (!s) {
            zq_Messaging_Raise(p, kModule, 0, 0, MSG_INVALIDCOLUMNNUM, fn, mindex[k]);
            break;
        }
        const int32_t st = a.mstatus_v[s];
        if (!(st & (kKcbSemi | kKcbPartial))) {
            zq_Messaging_Raise(p, kModule, 0, 0, MSG_COLUMN_NOT_SC_OR_PIN, mindex[k]);
            break;
        }
        const int e = glent_of_column(p, s - p->ca.icom.kscol + 1);
        if (!e) continue;
        const double x = dlimit[k];
        if (st & kKcbSemi) {
            if (x < 0.0) {
                zq_Messaging_Raise(p, kModule, 0, 0, MSG_NEGATIVE_SC_BOUND, mindex[k]);
                break;
            }
            a.dlim_v[e] = x / mat_scale_factor(st);
            if (st & kKcbInteger) a.dlim_v[e] = std::ceil(a.dlim_v[e] - p->ca.dssv.miptol);
        } else {
            if (x < 0.0 || x >= kPartialLimitBound) {
                zq_Messaging_Raise(p, kModule, 0, 0, MSG_PIN_LIMIT_OUT_OF_RANGE, mindex[k]);
                break;
            }
            a.qgtype_v[e] = (static_cast<int32_t>(std::trunc(x)) << kEntLimitShift) | kEntCodePartial;
        }
    }
    return p->ms.err.errorCode;
}

// ---- reading the entities ------------------------------------------------------------------
namespace {
char entity_letter(int32_t code, int32_t st) {
    switch (code) {
        case kEntCodeSemi: return 'S';
        case kEntCodeBinary: return 'B';
        case kEntCodePartial: return 'P';
        default: return (st & kKcbSemi) ? 'R' : (st & kKcbBinary) ? 'B' : 'I';
    }
}

bool is_set(int32_t code) { return code == kEntCodeSet1 || code == kEntCodeSet2; }

// Counts and type letters; the arrays are filled by getglb_fill_arrays.
void walk_types(QLVOprob p, int *ngents, int *nsets, char *sgtype, char *sstype) {
    const auto &a = p->a;
    const auto &ic = p->ca.icom;
    int ng = 0, ns = 0;
    for (int e = 1; e <= ic.nglent; ++e) {
        const int32_t code = a.qgtype_v[e] & kEntCodeMask;
        if (is_set(code)) {
            if (sstype) sstype[ns] = code == kEntCodeSet1 ? '1' : '2';
            ++ns;
        } else {
            if (sgtype) sgtype[ng] = entity_letter(code, a.mstatus_v[ic.kscol + a.mgcols_v[e] - 1]);
            ++ng;
        }
    }
    if (ngents) *ngents = ng;
    if (nsets) *nsets = ns;
}
}  // namespace

void getglb_fill_arrays(QLVOprob p, int *mgcols, double *dlim, int64_t *starts, int *mscols, double *dref,
                        int unscale) {
    const auto &a = p->a;
    const auto &ic = p->ca.icom;
    const int cst = chg_cstyle(p);
    int j = 0, k = 0;
    int64_t c = 0;
    for (int e = 1; e <= ic.nglent; ++e) {
        const int32_t word = a.qgtype_v[e], code = word & kEntCodeMask;
        if (is_set(code)) {
            const int set = a.mgcols_v[e];
            if (starts) starts[k] = c + 1 - cst;
            ++k;
            for (int64_t q = a.msstart_v[set] + 1; q <= a.msstart_v[set + 1]; ++q, ++c) {
                if (mscols) mscols[c] = a.mscols_v[q] - cst;
                if (dref) dref[c] = a.dref_v[q];
            }
            continue;
        }
        const int32_t st = a.mstatus_v[ic.kscol + a.mgcols_v[e] - 1];
        if (mgcols) mgcols[j] = a.mgcols_v[e] - cst;
        if (dlim) {
            if (code == kEntCodeInteger || code == kEntCodeBinary)
                dlim[j] = (st & kKcbSemi) ? a.dlim_v[e] : 0.0;
            else if (code == kEntCodeSemi)
                dlim[j] = unscale ? a.dlim_v[e] * mat_scale_factor(st) : a.dlim_v[e];
            else
                dlim[j] = word >> kEntLimitShift;
        }
        ++j;
    }
    if (k > 0 && starts) starts[ic.nsets] = c + 1 - cst;
}

int QLVOgetglobal64_internal(QLVOprob p, int *ngents, int *nsets, char *sgtype, int *mgcols, double *dlim,
                             char *sstype, int64_t *msstart, int *mscols, double *dref) {
    chg_clear_error(p);
    if (!chg_require_loaded(p, kModule)) return p->ms.err.errorCode;
    walk_types(p, ngents, nsets, sgtype, sstype);
    getglb_fill_arrays(p, mgcols, dlim, msstart, mscols, dref, 1);
    return p->ms.err.errorCode;
}

int QLVOgetglobal_internal(QLVOprob p, int *ngents, int *nsets, char *sgtype, int *mgcols, double *dlim,
                           char *sstype, int *msstart, int *mscols, double *dref) {
    const int sets = p->ca.icom.istate > 0 ? p->ca.icom.nsets : 0;
    void *b = nullptr;
    if (sets > 0 && msstart && probmem_alloc(p, 0, &b, static_cast<size_t>(sets + 1) * sizeof(int64_t), 0) != 0) {
        runtime_assert_set_location("getglb", __LINE__);
        runtime_assert_warning(p, "Memory allocation failure.");
        zq_Messaging_Raise(p, kModule, 0, 0, MSG_INSUFFICIENTMEMORY, 0);
        return p->ms.err.errorCode;
    }
    auto *wide = static_cast<int64_t *>(b);
    const int rc = QLVOgetglobal64_internal(p, ngents, nsets, sgtype, mgcols, dlim, sstype, wide, mscols, dref);
    if (rc == 0 && wide)
        for (int k = 0; k <= sets; ++k) msstart[k] = static_cast<int>(wide[k]);
    probmem_free(p, 0, &b);
    return rc;
}

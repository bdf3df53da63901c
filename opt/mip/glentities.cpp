// glentities: global entities before the search (see glentities.h).
#include "mip/glentities.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/problem.h"
#include "formats/loadsetup.h"
#include "mip/global.h"
#include "msg/messaging.h"
#include "prob/coltypes.h"
#include "prob/names_problem.h"
#include "prob/probmatrix.h"
#include "solve/optcon.h"
#include "util/format.h"

namespace {
constexpr const char *kModule = "glentities";
constexpr int kNameBuffer = 1024;
constexpr int kRefusalExtra = 96;            // the refusal text around two names
constexpr int kMsgSetWeightsClose = 55, kMsgDuplicate = 56, kMsgBinaryLower = 418, kMsgBinaryUpper = 419;
constexpr int32_t kInteger = 0x1000, kBinary = 0x20000, kSemi = 0x40000, kPartial = 0x80000;
constexpr int32_t kLowerKind = 0x1, kHasLower = 0x200, kHasUpper = 0x400;
constexpr int32_t kIndicatorRow = 0x4000000;
constexpr int32_t kStateRowsMerged = 0x40;   // PRESOLVESTATE bit cleared when elements were merged
constexpr double kSemiFeasFactor = 2.0;      // semi-continuous threshold tolerance: twice FEASTOL at least
constexpr int kStateAppending = 1;           // istate while a converted indicator column is appended
constexpr double kPlusInfinity = 1e20;       // the problem's infinity value

double scale_of(QLVOprob p, int seq) { return mat_scale_factor(p->a.mstatus_v[seq]); }

// One column entity; false after a bound conflict (LPSTATUS 2).
bool prepare_column(QLVOprob p, int e) {
    auto &ic = p->ca.icom;
    const double t = p->ca.dssv.miptol, ftol = p->ca.dssv.feastol;
    int32_t &type = p->a.qgtype_v[e];
    const int col = p->a.mgcols_v[e];
    const int s = ic.kscol + col - 1;
    int32_t &st = p->a.mstatus_v[s];
    double &lb = p->a.dlb_v[s], &ub = p->a.dub_v[s];
    const double lb0 = lb, ub0 = ub;
    if (st & kPartial) {
        const double limit = static_cast<double>(type >> kEntLimitShift);
        if (ub < limit) ub = std::floor(ub + t);
        if (limit > lb) lb = std::ceil(lb - t);
    } else if (st & (kInteger | kBinary)) {
        ub = std::floor(ub + t);
        lb = std::ceil(lb - t);
    }
    if (st & kSemi) {
        double &threshold = p->a.dlim_v[e];
        const double v = std::max(t * scale_of(p, s), kSemiFeasFactor * ftol);
        if (lb != 0) {
            if (lb <= v) {
                lb = 0;
                st = (st & ~kLowerKind) | kHasLower;
            } else {
                lb = std::max(threshold, lb);
            }
        }
        ub = ub < threshold - v ? 0 : std::max(threshold, ub);
        if (st & kInteger) threshold = std::ceil(threshold - t);
        if (threshold == 0) st &= ~kSemi;
    }
    const int code = type & kEntCodeMask;
    if ((st & kInteger) && !(st & (kBinary | kPartial)) && code == kEntCodeInteger && lb == 0 && ub == 1) {
        st = (st | kBinary) & ~kSemi;
        type = (type & ~kEntCodeMask) | kEntCodeBinary;
    }
    if ((type & kEntCodeMask) == kEntCodeBinary) {
        char name[kNameBuffer];
        if (lb < 0) {
            zq_Messaging_Raise(p, kModule, 0, 0, kMsgBinaryLower, lb, prob_get_seq_name(p, s, 0, 1, name));
            lb = 0;
        }
        if (ub > 1) {
            zq_Messaging_Raise(p, kModule, 0, 0, kMsgBinaryUpper, ub, prob_get_seq_name(p, s, 0, 1, name));
            ub = 1;
        }
        st |= kInteger;
    }
    if (std::fabs(lb - lb0) > ftol || std::fabs(ub - ub0) > ftol) {
        ic.lpstatus = kLpUnsolved;
        if ((st & kHasLower) && (st & kHasUpper) && ub < lb) {
            if (lb - ub <= ftol) {
                ub = lb;
            } else {
                char name[kNameBuffer];
                glob_PrintMessage(p, "Bound conflict for column %s : %g > %g", prob_get_seq_name(p, s, 0, 1, name), lb,
                                  ub);
                ic.lpstatus = kLpInfeasible;
                return false;
            }
        }
    }
    return true;
}

// Reference weights of one set; the number of warnings.
int check_set(QLVOprob p, int set) {
    const double tol = p->ca.dssv.sosreftol;
    double prev = -kPlusInfinity;
    int warnings = 0;
    for (int64_t m = p->a.msstart_v[set] + 1; m <= p->a.msstart_v[set + 1]; ++m) {
        const double w = p->a.dref_v[m];
        const double o = std::max(std::fabs(prev), std::fabs(w));
        if (tol * o > w - prev && o > 0) {
            char sn[kNameBuffer], cn[kNameBuffer];
            zq_Messaging_Raise(p, kModule, 0, 0, kMsgSetWeightsClose, prob_get_set_name(p, set, 0, sn),
                               prob_get_seq_name(p, p->ca.icom.kscol + p->a.mscols_v[m] - 1, 0, 1, cn));
            ++warnings;
        }
        prev = w;
    }
    return warnings;
}

// Fixed continuous columns that control indicator rows become binaries.
void convert_indicator_columns(QLVOprob p) {
    auto &ic = p->ca.icom;
    if (ic.nindicators == 0 || !p->a.dindicator_v) return;
    const double t = p->ca.dssv.miptol;
    int converted = 0;
    for (int i = 1; i <= ic.nrow; ++i) {
        if (!(p->a.qrtype_v[i] & kIndicatorRow)) continue;
        const int32_t *pair = reinterpret_cast<const int32_t *>(&p->a.dindicator_v[i]);
        const int s = ic.kscol + pair[0] - 1;
        int32_t &st = p->a.mstatus_v[s];
        if (st & (kInteger | kBinary | kPartial | kSemi)) continue;
        const double lb = p->a.dlb_v[s];
        if (lb != p->a.dub_v[s]) continue;
        double v;
        if (std::fabs(lb) <= t)
            v = 0;
        else if (std::fabs(lb - 1) <= t)
            v = 1;
        else
            continue;
        p->a.dlb_v[s] = p->a.dub_v[s] = v;
        const int32_t keep = ic.istate;
        ic.istate = kStateAppending;
        const int rc = glent_append(p, kEntCodeBinary, s);
        ic.istate = keep;
        if (rc != 0) break;
        if (p->a.orig137_v) p->a.orig137_v[pair[0]] = ic.nglent;
        ++converted;
    }
    if (converted) glob_PrintMessage(p, "%i fixed columns with indicators converted to binaries.", converted);
}

void swap_entities(QLVOprob p, int a, int b) {
    std::swap(p->a.qgtype_v[a], p->a.qgtype_v[b]);
    std::swap(p->a.mgcols_v[a], p->a.mgcols_v[b]);
    std::swap(p->a.dlim_v[a], p->a.dlim_v[b]);
}

bool is_set(QLVOprob p, int e) {
    const int code = p->a.qgtype_v[e] & kEntCodeMask;
    return code == kEntCodeSet1 || code == kEntCodeSet2;
}
}  // namespace

int glob_OrderEntities(QLVOprob p) {
    auto &ic = p->ca.icom;
    const int n = ic.nglent;
    if (ic.nsets > 0)
        for (int e = 1; e <= n; ++e)
            while (is_set(p, e) && p->a.mgcols_v[e] != e && p->a.mgcols_v[e] >= 1 && p->a.mgcols_v[e] <= n)
                swap_entities(p, e, p->a.mgcols_v[e]);
    const int cols = ic.nseq - ic.kscol + 1;
    int32_t *map = p->a.orig137_v;
    std::vector<int32_t> own;
    if (!map) {
        own.assign(static_cast<size_t>(cols) + 1, 0);
        map = own.data();
    }
    for (int c = 1; c <= cols; ++c) map[c] = 0;
    for (int e = ic.nsets + 1; e <= n; ++e)
        if (!is_set(p, e)) map[p->a.mgcols_v[e]] = e;
    int next = ic.nsets;
    for (int c = 1; c <= cols; ++c) {
        const int e = map[c];
        if (!e) continue;
        ++next;
        if (e != next) {
            const int other = p->a.mgcols_v[next];
            swap_entities(p, e, next);
            if (!is_set(p, e)) map[other] = e;
            map[c] = next;
        }
    }
    return next;
}

void glob_PrepareEntities(QLVOprob p, int orderCheck, int *setWarnings) {
    auto &ic = p->ca.icom;
    *setWarnings = 0;
    bool outOfOrder = false;
    int lastCol = 0;
    for (int e = 1; e <= ic.nglent; ++e) {
        if (is_set(p, e)) {
            *setWarnings += check_set(p, p->a.mgcols_v[e]);
            continue;
        }
        if (!prepare_column(p, e)) return;
        if (orderCheck) {
            if (p->a.mgcols_v[e] < lastCol) outOfOrder = true;
            lastCol = p->a.mgcols_v[e];
        }
    }
    if (orderCheck) convert_indicator_columns(p);
    if (outOfOrder) glob_OrderEntities(p);
}

void glob_MergeDuplicateElements(QLVOprob p, int64_t *count) {
    auto &ic = p->ca.icom;
    *count = 0;
    if (ic.nrow <= 0 || ic.nelem <= 0) return;
    std::vector<int64_t> first(static_cast<size_t>(ic.nrow) + 1, -1);
    const double tol = p->ca.dssv.matrixtol;
    char cb[kNameBuffer], rb[kNameBuffer];
    for (int j = ic.kscol; j <= ic.nseq; ++j) {
        const int64_t b = p->a.mstart_v[j];
        int64_t e = b + p->a.mnel_v[j];
        bool merged = false;
        for (int64_t q = b; q < e; ++q) {
            const int r = p->a.mrwind_v[q];
            const int64_t f = first[static_cast<size_t>(r)];
            if (f < b) {
                first[static_cast<size_t>(r)] = q;
                continue;
            }
            zq_Messaging_Raise(p, kModule, 0, 0, kMsgDuplicate, prob_get_seq_name(p, j, 0, 1, cb),
                               prob_get_seq_name(p, r, 0, 1, rb));
            p->a.dmatval_v[f] += p->a.dmatval_v[q];
            if (!std::isfinite(p->a.dmatval_v[f])) {
                // Repeats that add up beyond a double: no coefficient, the load fails.
                char text[kNameBuffer + kNameBuffer + kRefusalExtra];
                zq_utils4c_snprintf(text, sizeof text,
                                    "The repeated coefficients of column %s in row %s add up to no finite number", cb,
                                    rb);
                zq_Messaging_RaiseRefusal(p, kModule, 0, 0, MSG_GENERICERRORMSG, text);
                p->a.dmatval_v[f] = 0.0;
            }
            if (std::fabs(p->a.dmatval_v[f]) <= tol) p->a.dmatval_v[f] = 0.0;
            p->a.dmatval_v[q] = 0.0;
            ++*count;
            merged = true;
        }
        if (!merged) continue;
        // Compact the column: zero elements go.
        int64_t w = b;
        for (int64_t q = b; q < e; ++q) {
            if (p->a.dmatval_v[q] == 0.0) continue;
            p->a.mrwind_v[w] = p->a.mrwind_v[q];
            p->a.dmatval_v[w] = p->a.dmatval_v[q];
            ++w;
        }
        const int64_t removed = e - w;
        p->a.mnel_v[j] -= static_cast<int32_t>(removed);
        ic.nelem -= removed;
        ic.nmspar += removed;
    }
    if (*count > 0) {
        if (!(ic.probstatus & (kStMpr | kStPre))) {
            ic.nelemo = ic.nelem;
            ic.nmspo = ic.nmspar;
        }
        ic.probstatus &= ~(kStateRowsMerged | kStRowAll | kStRowSorted);
        mat_compact_columns(p);
    }
}

// The load set-up's services.
void mip_normalise_entity_bounds(QLVOprob p, int flag, int *rc) { glob_PrepareEntities(p, flag, rc); }
void mat_merge_duplicate_elements(QLVOprob p, int64_t *count) { glob_MergeDuplicateElements(p, count); }

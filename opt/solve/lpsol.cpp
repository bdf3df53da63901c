// lpsol: the current solution of a problem. zq_getsol makes the primal values,
// duals and reduced costs of the current basis (given by the status words)
// available: it factorises the basis when the factorisation is stale, computes
// the basic values and the duals with one FTRAN and one BTRAN and prices every
// nonbasic column. lp_compute_violations adds the primal, dual and
// complementarity measures printed in the LP summary. Also the objective of the
// running simplex, the objective and row slacks of any vector, and BTRAN/FTRAN
// of the interface.
//
// Callers: the LP solve driver (lpsolve), solution retrieval (solution), the
// solution file, the stand-in simplex, the interface.
// Owns: one LpSol record per problem (side table until the problem object
// carries it; lpsol_release frees it) with its basis factorisation.
#include "solve/lpsol.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>
#include <unordered_map>

#include "core/problem.h"
#include "msg/messaging.h"
#include "prob/probmatrix.h"
#include "simplex/lufactor.h"
#include "simplex/lufactor_alloc.h"
#include "simplex/lusolve.h"

namespace {
constexpr const char *kModule = "lpsol";
constexpr double kInfinity = 1e20;  // bounds at or beyond this magnitude are infinite
constexpr int kCodeError = 32;      // error code of a failed call

std::mutex g_lock;
std::unordered_map<QLVOprob, LpSol *> g_records;

bool is_row(QLVOprob p, int32_t s) { return s <= p->ca.icom.nrow; }

void bind_view(QLVOprob p, LpSol *s) {
    LuProblem *lu = s->lu;
    lu->msg_object = p;
    lu->nrow = s->nrow;
    lu->kscol = s->kscol;
    lu->nseq = s->nseq;
    lu->col_start = p->a.mstart_v;
    lu->col_count = p->a.mnel_v;
    lu->row_index = p->a.mrwind_v;
    lu->value = p->a.dmatval_v;
    lu->basis_header = s->header.data();
    lu->mckey = p->a.mstatus_v;
    lu->nonbasic_values = s->value.data();
    lu->y = s->work.data();
    lu->mspare = s->mspare.data();
    lu->etatol = p->ca.dssv.etatol;
    lu->ifmsg = p->ca.issv.ifmsg;
    lu->dplinf = p->ca.dcom.dplinf;
    lu->factor = s->factor;  // presolvestate stays the view's own: it tracks the factor's storage
}

void free_record(LpSol *s) {
    if (!s) return;
    if (s->lu) lu_factor_destroy(s->lu, &s->factor);
    delete s->lu;
    delete s;
}
}  // namespace

LpSol *lpsol_of(QLVOprob p) {
    LpSol *s;
    {
        std::lock_guard<std::mutex> l(g_lock);
        LpSol *&slot = g_records[p];
        if (!slot) slot = new (std::nothrow) LpSol;
        s = slot;
    }
    if (!s) return nullptr;
    const auto &ic = p->ca.icom;
    if (s->nrow != ic.nrow || s->kscol != ic.kscol || s->nseq != ic.nseq || !s->lu) {
        if (s->lu) lu_factor_destroy(s->lu, &s->factor);
        delete s->lu;
        s->lu = new (std::nothrow) LuProblem;
        if (!s->lu) return nullptr;
        s->nrow = ic.nrow;
        s->kscol = ic.kscol;
        s->nseq = ic.nseq;
        s->header.assign(static_cast<size_t>(ic.nrow) + 2, 0);
        s->value.assign(static_cast<size_t>(ic.nseq) + 2, 0.0);
        s->dual.assign(static_cast<size_t>(ic.nseq) + 2, 0.0);
        s->norm.assign(static_cast<size_t>(ic.nseq) + 2, 1.0);
        s->work.assign(static_cast<size_t>(ic.nrow) + 2, 0.0);
        s->mspare.assign(static_cast<size_t>(ic.nrow) + 2, 0);
        bind_view(p, s);
        lu_factor_create(s->lu, &s->factor);
        s->lu->factor = s->factor;
        p->ca.icom.probstatus &= ~(kPstateFactorOk | kPstateSolutionCurrent);
    }
    bind_view(p, s);
    return s;
}

void lpsol_release(QLVOprob p) {
    LpSol *s = nullptr;
    {
        std::lock_guard<std::mutex> l(g_lock);
        auto it = g_records.find(p);
        if (it == g_records.end()) return;
        s = it->second;
        g_records.erase(it);
    }
    free_record(s);
}

int lpsol_factorize(QLVOprob p) {
    LpSol *s = lpsol_of(p);
    if (!s) {
        zq_Messaging_Raise(p, kModule, __LINE__, 0, MSG_INSUFFICIENTMEMORY, 0);
        return p->ms.err.errorCode;
    }
    if (!(p->ca.icom.probstatus & kPstateColWise)) zq_colwis(p);
    bind_view(p, s);
    lu_repair_basis_header_standin(s->lu);
    if (s->nrow > 0) {
        basis_invert(s->lu);
        if (s->lu->error_code != 0) {
            if (p->ms.err.errorCode == 0) p->ms.err.errorCode = kCodeError;
            return p->ms.err.errorCode;
        }
    }
    p->ca.icom.probstatus |= kPstateFactorOk;
    return 0;
}

void lpsol_ftran(QLVOprob p, double *v) {
    LpSol *s = lpsol_of(p);
    if (s && s->nrow > 0) basis_ftran_dense(s->lu, v, 0, 0, nullptr);
}

void lpsol_btran(QLVOprob p, double *v) {
    LpSol *s = lpsol_of(p);
    if (s && s->nrow > 0) basis_btran_dense(s->lu, v, 0);
}

double lpsol_nonbasic_value(QLVOprob p, int32_t seq) {
    const int32_t st = p->a.mstatus_v[seq];
    if (st & kStatAtValue) return lpsol_of(p)->value[seq];
    if (st & kStatAtUpper) return p->a.dub_v[seq];
    if (st & kStatHasLower) return p->a.dlb_v[seq];
    if (st & kStatHasUpper) return p->a.dub_v[seq];
    return 0.0;
}

void lpsol_basic_values(QLVOprob p) {
    LpSol *s = lpsol_of(p);
    const auto &ic = p->ca.icom;
    const int32_t n = ic.nrow;
    std::vector<double> &w = s->work;
    // r = b - N x_N: the right-hand side less every nonbasic column at its value.
    for (int32_t i = 1; i <= n; ++i) w[i] = p->a.drhs_v[i];
    for (int32_t i = 1; i <= n; ++i) {
        if (p->a.mstatus_v[i] & kStatBasic) continue;
        const double x = lpsol_nonbasic_value(p, i);
        s->value[i] = x;
        w[i] -= x;
    }
    for (int32_t j = ic.kscol; j <= ic.nseq; ++j) {
        if (p->a.mstatus_v[j] & kStatBasic) continue;
        const double x = lpsol_nonbasic_value(p, j);
        s->value[j] = x;
        if (x == 0.0) continue;
        for (int64_t q = p->a.mstart_v[j], e = q + p->a.mnel_v[j]; q < e; ++q)
            w[p->a.mrwind_v[q]] -= x * p->a.dmatval_v[q];
    }
    lpsol_ftran(p, w.data());
    for (int32_t i = 1; i <= n; ++i) {
        s->value[s->header[i]] = w[i];
        w[i] = 0.0;
    }
}

void zq_getsol(QLVOprob p) {
    auto &ic = p->ca.icom;
    if (ic.probstatus & kPstateSolutionCurrent) return;
    if (!(ic.probstatus & kPstateColWise)) zq_colwis(p);
    LpSol *s = lpsol_of(p);
    if (!s) return;
    if (!(ic.probstatus & kPstateFactorOk)) {
        const int32_t keep = ic.probstatus & kPstateSolution;
        const int quiet = p->ca.issv.iquiet;
        p->ca.issv.iquiet = 1;
        const int rc = lpsol_factorize(p);
        p->ca.issv.iquiet = quiet;
        ic.probstatus = (ic.probstatus & ~kPstateSolution) | keep;
        if (rc != 0) return;
    }
    lpsol_basic_values(p);
    const int32_t n = ic.nrow;
    const double ftol = p->ca.dssv.feastol;
    const double sense = p->ca.dcom.objsense;
    const char letter = p->ca.ccom.qmstat;
    const bool phase1 = ic.indual == 0 && ic.ninf != 0 && (letter == 'N' || letter == 'Z');
    const bool quad = ic.nqelem > 0;
    std::vector<double> &w = s->work;
    const double *lb = p->a.dlb_v, *ub = p->a.dub_v;
    int32_t *st = p->a.mstatus_v;
    if (!quad) {
        for (int32_t i = 1; i <= n; ++i) {
            const int32_t k = s->header[i];
            const double v = s->value[k];
            if (phase1) {
                double c = 0.0;
                if ((st[k] & kStatHasLower) && v < lb[k] - ftol) c = 1.0;
                if ((st[k] & kStatHasUpper) && v > ub[k] + ftol) c = -1.0;
                w[i] = c;
            } else {
                w[i] = is_row(p, k) ? 0.0 : -sense * p->a.dobj_v[k];
            }
        }
        lpsol_btran(p, w.data());
        for (int32_t i = 1; i <= n; ++i) {
            s->dual[i] = w[i];
            w[i] = 0.0;
        }
    }
    // Rows: basic values are in place; nonbasic rows at their bound or value.
    for (int32_t i = 1; i <= n; ++i) {
        if (st[i] & kStatBasic) continue;
        if (letter != 'Z' && (st[i] & kStatMarked)) {
            st[i] &= ~kStatAtValue;
            if (s->dual[i] < 0.0)
                st[i] |= kStatAtUpper;
            else
                st[i] &= ~kStatAtUpper;
        }
    }
    // Columns: reduced costs of the nonbasic ones.
    for (int32_t j = ic.kscol; j <= ic.nseq; ++j) {
        if (st[j] & kStatBasic) {
            s->dual[j] = 0.0;
            continue;
        }
        double d = phase1 ? 0.0 : p->a.dobj_v[j] * sense;
        for (int64_t q = p->a.mstart_v[j], e = q + p->a.mnel_v[j]; q < e; ++q)
            d += s->dual[p->a.mrwind_v[q]] * p->a.dmatval_v[q];
        s->dual[j] = d;
        if (st[j] & (kStatMarkedCol | kStatMarked)) {
            st[j] &= ~kStatAtValue;
            if (d < 0.0)
                st[j] |= kStatAtUpper;
            else
                st[j] &= ~kStatAtUpper;
        }
    }
    ic.probstatus |= kPstateSolutionCurrent;
    ic.probstatus &= ~kPstatePostsolved;
}

void lp_compute_violations(QLVOprob p) {
    zq_getsol(p);
    LpSol *s = lpsol_of(p);
    if (!s) return;
    const auto &ic = p->ca.icom;
    auto &dc = p->ca.dcom;
    const double *lb = p->a.dlb_v, *ub = p->a.dub_v;
    const int32_t *st = p->a.mstatus_v;
    std::vector<double> &norm = s->norm;
    std::fill(norm.begin(), norm.end(), 1.0);
    for (int32_t j = ic.kscol; j <= ic.nseq; ++j)
        for (int64_t q = p->a.mstart_v[j], e = q + p->a.mnel_v[j]; q < e; ++q) {
            const double a = std::fabs(p->a.dmatval_v[q]);
            const int32_t i = p->a.mrwind_v[q];
            if (a > norm[i]) norm[i] = a;
            if (a > norm[j]) norm[j] = a;
        }
    double big = 1.0;
    auto each = [&](auto fn) {
        for (int32_t i = 1; i <= ic.nrow; ++i) fn(i);
        for (int32_t j = ic.kscol; j <= ic.nseq; ++j) fn(j);
    };
    each([&](int32_t k) { big = std::max({big, std::fabs(s->value[k]), std::fabs(s->dual[k])}); });
    double pa = 0, pr = 0, da = 0, dr = 0, ca = 0, cr = 0;
    each([&](int32_t k) {
        const double x = s->value[k];
        double v = 0.0;
        if ((st[k] & kStatHasLower) && lb[k] > x) v = lb[k] - x;
        if ((st[k] & kStatHasUpper) && ub[k] < x) v = x - ub[k];
        pa = std::max(pa, v);
        pr = std::max(pr, v / norm[k]);
        if (st[k] & kStatBasic) return;
        if (k <= ic.nrow && (st[k] & kStatMarked)) return;
        const double d = s->dual[k];
        double c = 0.0, g = 0.0;
        if (st[k] & kStatAtUpper) {
            c = std::max(d, 0.0);
            g = std::fabs(d * (x - ub[k]));
        } else if (st[k] & kStatAtValue) {
            if (d > 0 && !(st[k] & kStatHasLower))
                c = d;
            else if (d < 0 && !(st[k] & kStatHasUpper))
                c = -d;
            double m = std::fabs(x);
            if (st[k] & kStatHasUpper) m = std::min(m, std::fabs(ub[k] - x));
            if (st[k] & kStatHasLower) m = std::min(m, std::fabs(lb[k] - x));
            g = std::fabs(d * m);
        } else if (d < 0) {
            c = -d;
            g = std::fabs(d * (x - lb[k]));
        }
        da = std::max(da, c);
        dr = std::max(dr, c / norm[k]);
        ca = std::max(ca, g);
        cr = std::max(cr, g / std::max(norm[k], big));
    });
    dc.maxabsprimalinfeas = pa;
    dc.maxrelprimalinfeas = pr;
    dc.maxabsdualinfeas = da;
    dc.maxreldualinfeas = dr;
    dc.maxabscomplementarity = ca;
    dc.maxrelcomplementarity = cr;
}

// ---- objective and row activities ----------------------------------------------------------
void lp_objective_of_vector(QLVOprob p, int, int valuesUnscaled, int, const double *values, double *out) {
    const auto &ic = p->ca.icom;
    // Without presolve the problem as it stands is also the original problem.
    double x = p->ca.dcom.objrhs;
    for (int32_t j = ic.kscol; j <= ic.nseq; ++j) {
        const double f = valuesUnscaled ? 1.0 : mat_scale_factor(p->a.mstatus_v[j]);
        x += values[j] * f * p->a.dobj_v[j] / mat_scale_factor(p->a.mstatus_v[j]);
    }
    *out = x;
}

void lp_row_slacks_of_vector(QLVOprob p, int, int valuesUnscaled, int n, const double *values, double *slacks) {
    const auto &ic = p->ca.icom;
    if (!(ic.probstatus & kPstateColWise)) zq_colwis(p);
    for (int i = 1; i <= n; ++i) slacks[i] = p->a.drhs_v[i] / mat_scale_factor(p->a.mstatus_v[i]);
    for (int32_t j = ic.kscol; j <= ic.nseq; ++j) {
        const double cf = mat_scale_factor(p->a.mstatus_v[j]);
        const double v = valuesUnscaled ? values[j] : values[j] * cf;
        if (v == 0.0) continue;
        for (int64_t q = p->a.mstart_v[j], e = q + p->a.mnel_v[j]; q < e; ++q) {
            const int32_t i = p->a.mrwind_v[q];
            if (i > n) continue;
            const double a = p->a.dmatval_v[q] / (mat_scale_factor(p->a.mstatus_v[i]) * cf);
            slacks[i] -= v * a;
        }
    }
}

// ---- BTRAN / FTRAN and basis getters of the interface -------------------------------------
namespace {
bool start_call(QLVOprob p) {
    p->ms.err.errorCode = 0;
    p->ms.err.errorNumber = 0;
    if (p->ca.icom.istate > 0) return true;
    zq_Messaging_Raise(p, kModule, 0, 0, MSG_NOPROBLEMINPUT);
    return false;
}

bool refuse_null(QLVOprob p, const void *array, const char *arg, const char *fn) {
    if (array) return false;
    zq_Messaging_Raise(p, kModule, 0, 0, MSG_NULLOBJECT, "array", arg, fn);
    return true;
}

int transform(QLVOprob p, double *dwork, bool backward) {
    const char *fn = backward ? "QLVObtran" : "QLVOftran";
    if (!start_call(p)) return p->ms.err.errorCode;
    if (refuse_null(p, dwork, "dwork", fn)) return p->ms.err.errorCode;
    if (!(p->ca.icom.probstatus & kPstateFactorOk) && lpsol_factorize(p) != 0) return p->ms.err.errorCode;
    LpSol *s = lpsol_of(p);
    const int32_t n = p->ca.icom.nrow;
    const double tol = p->ca.dssv.etatol;
    std::vector<double> &w = s->work;
    const int32_t *st = p->a.mstatus_v;
    // Scale factor of the variable basic in position i (a slack's factor inverted).
    auto basic_factor = [&](int32_t i) {
        const int32_t k = s->header[i];
        const double f = mat_scale_factor(st[k]);
        return k <= n ? 1.0 / f : f;
    };
    for (int32_t i = 1; i <= n; ++i)
        w[i] = dwork[i - 1] * (backward ? basic_factor(i) : mat_scale_factor(st[i]));
    if (backward)
        lpsol_btran(p, w.data());
    else
        lpsol_ftran(p, w.data());
    for (int32_t i = 1; i <= n; ++i) {
        double v = std::fabs(w[i]) < tol ? 0.0 : w[i];
        if (v != 0.0) v *= backward ? mat_scale_factor(st[i]) : basic_factor(i);
        dwork[i - 1] = v;
        w[i] = 0.0;
    }
    return p->ms.err.errorCode;
}

}  // namespace

int QLVObtran_internal(QLVOprob p, double *dwork) { return transform(p, dwork, true); }
int QLVOftran_internal(QLVOprob p, double *dwork) { return transform(p, dwork, false); }

// primal_view: the view of an LP that the primal simplex runs on, and the
// basic-solution kernels it needs from the simplex core, over that view.
//
// A view is bound to a problem's simplex record (SimplexWork): its status
// words, bounds, costs, matrix with the row-wise copy, basis header, basic
// values, reduced costs, right-hand sides, work vector and factor are the
// record's, which points into the problem's own arrays; the view adds its
// own scratch (pricing lists, ratio-test arrays). A view built from plain
// arrays (tests, tools) holds the same arrays in its own storage. Kernels:
// factorise (through the LU driver on the view's LuProblem), load a column,
// recompute the basic values, mark the primal infeasibilities, the
// objective, the basic cost vector, the pivot-row right-hand side, apply a
// pivot, release rejected candidates, FTRAN/BTRAN of y, the rank-1 update,
// the stop check and the view's random generator. Keeps one view per problem
// (its scratch and pivot state) for the primal driver and the pivoting
// interface. Callers: every primal module, tests, bench. Owns: the views in
// the per-problem registry, and the storage and factor of a view built from
// plain arrays.
#include <algorithm>
#include <cstdarg>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

#include "core/problem.h"
#include "simplex/lufactor.h"
#include "simplex/lusolve.h"
#include "simplex/luupdate.h"
#include "msg/messaging.h"
#include "simplex/primal.h"
#include "prob/probmatrix.h"
#include "simplex/simplex_work.h"
#include "simplex/spxcore.h"
#include "solve/detimer.h"
#include "params/ca_text.h"

namespace {

// PRESOLVESTATE bit of a valid factorisation.
constexpr int32_t kStateValidFactor = 0x200;
// Multiplier and increment of the view's linear congruential generator.
constexpr uint64_t kRandMul = 6364136223846793005ULL;
constexpr uint64_t kRandInc = 1442695040888963407ULL;

// The views kept per problem.
std::mutex g_views_lock;
std::map<QLVOprob, PrimalLp *> g_views;

void wire_lu(PrimalLp *lp) {
    LuProblem &u = lp->lu;
    u.msg_object = lp->owner;
    u.nrow = lp->nrow;
    u.kscol = lp->kscol;
    u.nseq = lp->nseq;
    u.col_start = lp->col_start.data();
    u.col_count = lp->col_count.data();
    u.row_index = lp->row_index.data();
    u.value = lp->value.data();
    u.basis_header = lp->basis_header.data();
    u.mckey = lp->mckey.data();
    u.nonbasic_values = lp->nonbasic_values.data();
    u.factor_counts = lp->factor_counts.data();
    u.y = lp->y.data();
    u.mspare = lp->mspare.data();
    u.etatol = lp->c.etatol;
    u.invertmin = lp->c.invertmin;
    u.dtolri = lp->dtolri;
    u.factor = lp->factor;
}

// The view's own scratch, per sequence.
void size_scratch(PrimalLp *lp) {
    const size_t ns = static_cast<size_t>(lp->nseq) + 2;
    lp->seq_work.assign(ns, 0.0);
    lp->seq_scratch_list.assign(ns, 0);
    lp->candidate_chain.assign(ns, 0);
    lp->candidate_list.assign(ns, 0);
    lp->candidate_values.assign(ns, 0.0);
    lp->list_position.assign(ns, 0);
    lp->heap_order.assign(ns, 0);
    lp->heap_position.assign(ns, 0);
    lp->ps.price_scale.assign(ns, 1.0);
}

// Own storage of a view built from plain arrays, and the views onto it.
void size_store(PrimalLp *lp) {
    PrimalStore &t = lp->store;
    const size_t ns = static_cast<size_t>(lp->nseq) + 2, nr = static_cast<size_t>(lp->nrow) + 2;
    t.mckey.assign(ns, 0);
    t.dlbme.assign(ns, 0.0);
    t.dbdme.assign(ns, 0.0);
    t.dcs.assign(ns, 0.0);
    t.work_costs.assign(ns, 0.0);
    t.nonbasic_values.assign(ns, 0.0);
    t.reduced_costs.assign(ns, 0.0);
    t.primal_weights.assign(ns, 1.0);
    t.mrkey.assign(nr, 0);
    t.basis_header.assign(nr, 0);
    t.factor_counts.assign(nr, 0);
    t.rhs.assign(nr, 0.0);
    t.rhs_stored.assign(nr, 0.0);
    t.basic_values.assign(nr, 0.0);
    t.aux_row_vector.assign(nr, 0.0);
    t.y.assign(nr, 0.0);
    t.mspare.assign(nr + 1, 0);
}

template <class T, class V>
void bind_to(PrimalArray<T> &a, V &v) {
    a.bind(v.data(), v.size());
}

void bind_store(PrimalLp *lp) {
    PrimalStore &t = lp->store;
    bind_to(lp->col_start, t.col_start);
    bind_to(lp->col_count, t.col_count);
    bind_to(lp->row_index, t.row_index);
    bind_to(lp->value, t.value);
    bind_to(lp->row_start, t.row_start);
    bind_to(lp->row_count, t.row_count);
    bind_to(lp->col_index, t.col_index);
    bind_to(lp->row_value, t.row_value);
    bind_to(lp->mckey, t.mckey);
    bind_to(lp->dlbme, t.dlbme);
    bind_to(lp->dbdme, t.dbdme);
    bind_to(lp->dcs, t.dcs);
    bind_to(lp->work_costs, t.work_costs);
    bind_to(lp->nonbasic_values, t.nonbasic_values);
    bind_to(lp->reduced_costs, t.reduced_costs);
    bind_to(lp->primal_weights, t.primal_weights);
    bind_to(lp->mrkey, t.mrkey);
    bind_to(lp->basis_header, t.basis_header);
    bind_to(lp->factor_counts, t.factor_counts);
    bind_to(lp->rhs, t.rhs);
    bind_to(lp->rhs_stored, t.rhs_stored);
    bind_to(lp->basic_values, t.basic_values);
    bind_to(lp->aux_row_vector, t.aux_row_vector);
    bind_to(lp->y, t.y);
    bind_to(lp->mspare, t.mspare);
}

// Status bits of the finite bounds of sequence j.
void set_bound_bits(PrimalLp *lp, int32_t j) {
    int32_t k = lp->mckey[j] & ~(kStFree | kStHasLower | kStHasUpper | kStFixed);
    const bool lo = lp->dlbme[j] > kMinusInf, up = lp->dbdme[j] < kPlusInf;
    if (lo) k |= kStHasLower;
    if (up) k |= kStHasUpper;
    if (!lo && !up) k |= kStFree;
    if (lo && up && lp->dlbme[j] == lp->dbdme[j]) k |= kStFixed;
    lp->mckey[j] = k;
}

void build_rowwise(PrimalLp *lp) {
    PrimalStore &t = lp->store;
    const int32_t n = lp->nrow;
    t.row_count.assign(n + 2, 0);
    t.row_start.assign(n + 2, 0);
    for (int32_t j = lp->kscol; j <= lp->nseq; ++j)
        for (int64_t k = t.col_start[j]; k < t.col_start[j] + t.col_count[j]; ++k) t.row_count[t.row_index[k]]++;
    int64_t s = 0;
    for (int32_t i = 1; i <= n; ++i) {
        t.row_start[i] = s;
        s += t.row_count[i];
    }
    t.col_index.assign(s + 1, 0);
    t.row_value.assign(s + 1, 0.0);
    std::vector<int64_t> fill(t.row_start.begin(), t.row_start.end());
    for (int32_t j = lp->kscol; j <= lp->nseq; ++j)
        for (int64_t k = t.col_start[j]; k < t.col_start[j] + t.col_count[j]; ++k) {
            const int32_t r = t.row_index[k];
            t.col_index[fill[r]] = j;
            t.row_value[fill[r]++] = t.value[k];
        }
}

// Rows whose slack can move.
void count_free_rows(PrimalLp *lp) {
    lp->nlgrow = 0;
    for (int32_t i = 1; i <= lp->nrow; ++i)
        if (!(lp->mckey[i] & kStFixed)) lp->nlgrow++;
}

// The run attributes a view starts from.
void reset_run_attributes(PrimalLp *lp) {
    lp->iobj = 0;
    lp->dbigm1 = lp->c.bigm;
    lp->ztolrp = lp->c.relpivottol;
    lp->dtolri = lp->c.markowitztol;
    lp->ztlzes = lp->c.feastol;
    lp->zptrbs = lp->c.zpetrb;
}

// The problem's controls into the view's copy.
void read_controls(QLVOprob prob, PrimalLp *lp) {
    PrimalControls &k = lp->c;
    const auto &d = prob->ca.dssv;
    const auto &i = prob->ca.issv;
    k.feastol = d.feastol;
    k.optimalitytol = d.optimalitytol;
    k.etatol = d.etatol;
    k.pivottol = d.pivottol;
    k.relpivottol = d.relpivottol;
    k.ztshft = d.ztshft;
    k.ztoldj = d.ztoldj;
    k.ztolzs = d.ztolzs;
    k.ztolrf = d.ztolrf;
    k.ztolmn = d.ztolmn;
    k.zdjdbs = d.zdjdbs;
    k.zpetrb = d.zpetrb;
    k.perturb = d.rpetrb;
    k.markowitztol = d.markowitztol;
    k.ppfactor = d.rsp004;
    k.ppfact = d.ppfact;
    k.bigm = d.dbigm;
    k.outputtol = d.outputtol;
    k.pricingalg = i.pricingalg;
    k.primalops = i.primalops;
    k.invertfreq = i.invertfreq;
    k.invertmin = i.invertmin;
    k.refactor = i.refactor;
    k.autoperturb = i.autoperturb;
    k.ishfmx = i.ishfmx;
    k.primalunshift = i.primalunshift;
    k.ifmsg = i.ifmsg;
    k.iquiet = i.iquiet;
    k.idbdc = i.idbdc;
    k.miptol = d.miptol;
    k.polishstrategy = i.polishstrategy;
    k.rebaseattempts = i.rebase_attempts;
    k.matrixtol = d.matrixtol;
    k.cstyle = i.cstyle;
    k.lpiterlimit = i.lpiterlimit;
    k.lpitermax = i.itrmax;
}

// True when the problem's record is bound to the problem as it is now.
bool record_current(QLVOprob prob, const SimplexWork *w) {
    const auto &ic = prob->ca.icom;
    return w && w->prob == prob && w->factor && !w->dstore.empty() && w->nrow == ic.nrow && w->nseq == ic.nseq &&
           w->kscol == ic.kscol && w->nelem == ic.nelem && w->mckey == prob->a.mstatus_v &&
           w->value == prob->a.dmatval_v && w->dlbme == prob->a.dlb_v && w->dbdme == prob->a.dub_v;
}

}  // namespace

int primal_lp_init(PrimalLp *lp, int nrow, int ncol, const char *rowtype, const double *rhsv, const double *range,
                   const double *obj, const int64_t *start, const int32_t *rowind, const double *val,
                   const double *lb, const double *ub) {
    if (nrow < 0 || ncol < 0) return -1;
    if (lp->factor && lp->owns_factor) lu_factor_destroy(&lp->lu, &lp->factor);
    lp->factor = nullptr;
    lp->owner = nullptr;
    lp->record = nullptr;
    lp->nrow = nrow;
    lp->kscol = nrow + 1;
    lp->nseq = nrow + ncol;
    lp->nelem = ncol > 0 ? start[ncol] - start[0] : 0;
    PrimalStore &t = lp->store;
    size_store(lp);
    t.col_start.assign(lp->nseq + 2, 0);
    t.col_count.assign(lp->nseq + 2, 0);
    t.row_index.assign(lp->nelem + 1, 0);
    t.value.assign(lp->nelem + 1, 0.0);
    int64_t w = 0;
    for (int c = 0; c < ncol; ++c) {
        const int32_t j = lp->kscol + c;
        t.col_start[j] = w;
        for (int64_t k = start[c]; k < start[c + 1]; ++k) {
            if (val[k] == 0.0) continue;
            t.row_index[w] = rowind[k] + 1;
            t.value[w++] = val[k];
        }
        t.col_count[j] = static_cast<int32_t>(w - t.col_start[j]);
        t.dcs[j] = obj ? obj[c] : 0.0;
        t.dlbme[j] = lb ? std::max(lb[c], kMinusInf) : 0.0;
        t.dbdme[j] = ub ? std::min(ub[c], kPlusInf) : kPlusInf;
    }
    lp->nelem = w;
    for (int i = 1; i <= nrow; ++i) {
        const double b = rhsv ? rhsv[i - 1] : 0.0;
        const double r = range ? std::fabs(range[i - 1]) : 0.0;
        t.rhs_stored[i] = b;
        switch (rowtype ? rowtype[i - 1] : 'E') {
            case 'L': t.dlbme[i] = 0.0; t.dbdme[i] = kPlusInf; break;
            case 'G': t.dlbme[i] = kMinusInf; t.dbdme[i] = 0.0; break;
            case 'R': t.dlbme[i] = 0.0; t.dbdme[i] = r; break;
            case 'N': t.dlbme[i] = kMinusInf; t.dbdme[i] = kPlusInf; break;
            default: t.dlbme[i] = 0.0; t.dbdme[i] = 0.0; break;
        }
    }
    t.rhs = t.rhs_stored;
    build_rowwise(lp);
    bind_store(lp);
    size_scratch(lp);
    for (int32_t s = 1; s <= lp->nseq; ++s) set_bound_bits(lp, s);
    count_free_rows(lp);
    for (int32_t s = lp->kscol; s <= lp->nseq; ++s) lp->work_costs[s] = lp->dcs[s];
    reset_run_attributes(lp);
    if (lu_factor_create(&lp->lu, &lp->factor) != 0) return -1;
    lp->owns_factor = true;
    wire_lu(lp);
    primal_slack_basis(lp);
    lp->istate = 1;
    return 0;
}

int primal_bind_record(QLVOprob prob, PrimalLp *lp, bool adopt, bool refresh_controls) {
    if (!prob) return 32;
    SimplexWork *w = simplex_work(prob);
    // A record bound by another user may hold copies (costs, right-hand
    // sides) of data changed since (unscaled, say): it is bound afresh
    // unless the caller adopts it as it is.
    const bool ours = w && lp->record == w && lp->bound_store == w->dstore.data();
    if (!record_current(prob, w) || (!adopt && !ours)) {
        if (simplex_work_bind(prob) != 0) return prob->ms.err.errorCode ? prob->ms.err.errorCode : 32;
        w = simplex_work(prob);
        simplex_repair_basis_header(prob);
    }
    if (lp->factor && lp->owns_factor) lu_factor_destroy(&lp->lu, &lp->factor);
    const bool resized = lp->nseq != w->nseq || lp->seq_work.size() != static_cast<size_t>(w->nseq) + 2;
    lp->owner = prob;
    lp->record = w;
    lp->bound_store = w->dstore.data();
    lp->nrow = w->nrow;
    lp->kscol = w->kscol;
    lp->nseq = w->nseq;
    lp->nelem = w->nelem;
    const size_t ns = static_cast<size_t>(w->nseq) + 1, nr = static_cast<size_t>(w->nrow) + 1;
    lp->col_start.bind(w->col_start, ns);
    lp->col_count.bind(w->col_count, ns);
    lp->row_index.bind(w->row_index, static_cast<size_t>(std::max<int64_t>(w->nelem, 0)) + 1);
    lp->value.bind(w->value, static_cast<size_t>(std::max<int64_t>(w->nelem, 0)) + 1);
    lp->row_start.bind(w->rw_start, nr);
    lp->row_count.bind(w->rw_count, nr);
    lp->col_index.bind(w->rw_col, w->rw_col_store.size());
    lp->row_value.bind(w->rw_value, w->rw_value_store.size());
    lp->mckey.bind(w->mckey, ns);
    lp->dlbme.bind(w->dlbme, ns);
    lp->dbdme.bind(w->dbdme, ns);
    lp->dcs.bind(w->dcs, ns);
    lp->work_costs.bind(w->work_costs, ns);
    lp->nonbasic_values.bind(w->nonbasic_values, ns);
    lp->reduced_costs.bind(w->reduced_costs, ns);
    lp->primal_weights.bind(w->primal_weights, ns);
    lp->mrkey.bind(w->mrkey, nr);
    lp->basis_header.bind(w->basis_header, nr);
    lp->factor_counts.bind(w->factor_counts, nr);
    lp->rhs.bind(w->rhs, nr);
    lp->rhs_stored.bind(w->rhs_stored, nr);
    lp->basic_values.bind(w->basic_values, nr);
    lp->aux_row_vector.bind(w->aux_row_vector, nr);
    lp->y.bind(w->y, nr);
    lp->mspare.bind(w->mspare, nr);
    lp->store = PrimalStore();
    if (resized) size_scratch(lp);
    if (refresh_controls) read_controls(prob, lp);
    lp->objsense = prob->ca.dcom.objsense == 0.0 ? 1.0 : prob->ca.dcom.objsense;
    lp->objconst = prob->ca.dcom.objrhs;
    lp->objfactor = prob->ca.icom.ifobjsc && prob->ca.dcom.dobjsc != 0.0 ? prob->ca.dcom.dobjsc : 1.0;
    count_free_rows(lp);
    lp->factor = w->factor;
    lp->owns_factor = false;
    wire_lu(lp);
    lp->lu.istaty = w->lu.istaty;
    lp->lu.nspare = w->lu.nspare;
    // The factor is valid while the record says so (whoever factorised).
    if (prob->ca.icom.probstatus & kStFactorOk)
        lp->presolvestate |= kStateValidFactor;
    else
        lp->presolvestate &= ~kStateValidFactor;
    lp->lu.presolvestate = lp->presolvestate;
    return 0;
}

void primal_unbind_record(PrimalLp *lp) {
    SimplexWork *w = lp->record;
    if (!w || !lp->owner) return;
    // The record's work vector view follows the view's; the factor stays
    // valid when the view left it so.
    w->lu.istaty = lp->lu.istaty;
    w->lu.nspare = lp->lu.nspare;
    auto &ps = lp->owner->ca.icom.probstatus;
    if (lp->presolvestate & kStateValidFactor)
        ps |= kStFactorOk;
    else
        ps &= ~kStFactorOk;
}

int primal_lp_load(QLVOprob prob, PrimalLp *lp) {
    const int rc = primal_bind_record(prob, lp, false);
    if (rc) return rc;
    reset_run_attributes(lp);
    for (int32_t s = lp->kscol; s <= lp->nseq; ++s) lp->work_costs[s] = lp->dcs[s];
    primal_slack_basis(lp);
    lp->istate = 1;
    return 0;
}

void primal_lp_free(PrimalLp *lp) {
    if (lp->factor && lp->owns_factor) lu_factor_destroy(&lp->lu, &lp->factor);
    lp->factor = nullptr;
    lp->lu.factor = nullptr;
    lp->owns_factor = false;
    lp->record = nullptr;
}

void primal_slack_basis(PrimalLp *lp) {
    for (int32_t s = 1; s <= lp->nseq; ++s) {
        if (s > lp->nrow && s < lp->kscol) continue;
        int32_t &k = lp->mckey[s];
        k &= ~(kStBasic | kStAtUpper | kStAtValue | kStRejected | kStListed);
        if (s <= lp->nrow) {
            k |= kStBasic;
            lp->basis_header[s] = s;
        } else if (!(k & kStHasLower)) {
            if (k & kStHasUpper)
                k |= kStAtUpper;
            else {
                k |= kStAtValue;
                lp->nonbasic_values[s] = 0.0;
            }
        }
    }
    lp->nbscol = 0;
    lp->presolvestate &= ~kStateValidFactor;
    lp->lu.presolvestate &= ~kStateValidFactor;
    if (lp->owner) lp->owner->ca.icom.probstatus &= ~kStFactorOk;
}
int simplex_repair_basis_header(PrimalLp *lp) {
    const int32_t n = lp->nrow;
    int repairs = 0;
    std::vector<char> used(n + 1, 0);
    int32_t *h = lp->basis_header.data();
    for (int32_t r = 1; r <= n; ++r) h[r] = 0;
    for (int32_t r = 1; r <= n; ++r)
        if (lp->mckey[r] & kStBasic) {
            h[r] = r;
            used[r] = 1;
        }
    int32_t pos = 1;
    lp->nbscol = 0;
    for (int32_t j = lp->kscol; j <= lp->nseq; ++j) {
        if (!(lp->mckey[j] & kStBasic)) continue;
        while (pos <= n && used[pos]) ++pos;
        if (pos > n) {  // surplus basic column
            int32_t &k = lp->mckey[j];
            k &= ~kStBasic;
            if (!(k & kStHasLower)) {
                if (k & kStHasUpper)
                    k |= kStAtUpper;
                else
                    k |= kStAtValue;
            }
            ++repairs;
            continue;
        }
        h[pos] = j;
        used[pos] = 1;
        lp->nbscol++;
    }
    for (int32_t r = 1; r <= n; ++r)
        if (!h[r]) {  // a missing position takes a slack that is not basic
            for (int32_t s = 1; s <= n; ++s)
                if (!(lp->mckey[s] & kStBasic)) {
                    lp->mckey[s] = (lp->mckey[s] & ~(kStAtUpper | kStAtValue)) | kStBasic;
                    h[r] = s;
                    ++repairs;
                    break;
                }
        }
    return repairs;
}

void basis_invert(PrimalLp *lp) {
    wire_lu(lp);
    LuProblem &u = lp->lu;
    u.itsinv = lp->itsinv;
    u.indual = 0;
    u.error_code = 0;
    basis_invert(&u);
    lp->error_code = u.error_code;
    lp->nsing = u.nsing;
    if (u.nsing > 0) simplex_repair_basis_header(lp);
    lp->ltsinv = lp->itsinv;
    lp->itsinv = 0;
    lp->ifstab = 1;
    lp->refactor_count++;
    if (!lp->error_code) {
        lp->presolvestate |= kStateValidFactor;
        u.presolvestate |= kStateValidFactor;
        if (lp->owner) lp->owner->ca.icom.probstatus |= kStFactorOk;
    } else if (lp->owner) {
        lp->owner->ca.icom.probstatus &= ~kStFactorOk;
    }
    lp->nbscol = 0;
    for (int32_t r = 1; r <= lp->nrow; ++r)
        if (lp->basis_header[r] > lp->nrow) lp->nbscol++;
}

void simplex_clear_vector(PrimalLp *lp) {
    double *y = lp->y.data();
    if (lp->lu.istaty == 2) {
        for (int32_t k = 1; k <= lp->lu.nspare; ++k) y[lp->mspare[k]] = 0.0;
    } else if (lp->lu.istaty != 3) {
        std::fill(lp->y.begin(), lp->y.end(), 0.0);
    }
    lp->lu.nspare = 0;
    lp->lu.istaty = 3;
}

void simplex_load_column(PrimalLp *lp, int32_t j) {
    simplex_clear_vector(lp);
    double *y = lp->y.data();
    int32_t *idx = lp->mspare.data();
    int32_t n = 0;
    if (j <= lp->nrow) {
        y[j] = 1.0;
        idx[++n] = j;
    } else {
        for (int64_t k = lp->col_start[j]; k < lp->col_start[j] + lp->col_count[j]; ++k) {
            y[lp->row_index[k]] = lp->value[k];
            idx[++n] = lp->row_index[k];
        }
    }
    lp->lu.nspare = n;
    lp->lu.istaty = n ? 2 : 3;
}

double simplex_nonbasic_value(const PrimalLp *lp, int32_t j) {
    const int32_t k = lp->mckey[j];
    if (k & kStAtValue) return lp->nonbasic_values[j];
    if (k & kStAtUpper) return lp->dbdme[j];
    if (k & kStHasLower) return lp->dlbme[j];
    if (k & kStHasUpper) return lp->dbdme[j];
    return 0.0;
}

void primal_ftran_y(PrimalLp *lp, int keep_spike, int negate, int *status) {
    int st = 0;
    LuProblem &u = lp->lu;
    if (u.istaty == 3) {
        if (status) *status = 0;
        u.nspare = 0;
        return;
    }
    if (u.istaty == 2)
        basis_ftran_sparse(&u, lp->y.data(), lp->mspare.data(), &u.nspare, &u.istaty, 1, lp->c.etatol, keep_spike,
                           negate, &st);
    else {
        basis_ftran_dense(&u, lp->y.data(), keep_spike, negate, &st);
        u.nspare = lu_filter_list(&u, lp->y.data(), lp->mspare.data(), lp->c.etatol);
        u.istaty = 2;
    }
    if (u.istaty != 2) {
        u.nspare = lu_filter_list(&u, lp->y.data(), lp->mspare.data(), lp->c.etatol);
        u.istaty = 2;
    }
    if (status) *status = st;
}

void primal_btran_y(PrimalLp *lp, int skip_upper) {
    LuProblem &u = lp->lu;
    if (u.istaty == 3) return;
    if (u.istaty == 2)
        basis_btran_sparse(&u, lp->y.data(), lp->mspare.data(), &u.nspare, &u.istaty, skip_upper);
    else
        basis_btran_dense(&u, lp->y.data(), skip_upper);
    if (u.istaty != 2) u.istaty = 1;
}

void kern_pricing_filter_list(PrimalLp *lp, double tol) {
    LuProblem &u = lp->lu;
    if (u.istaty == 2) {
        // Indexed: only the listed entries can be nonzero.
        double *y = lp->y.data();
        int32_t *idx = lp->mspare.data();
        int32_t w = 0;
        for (int32_t k = 1; k <= u.nspare; ++k) {
            const int32_t r = idx[k];
            if (std::fabs(y[r]) < tol)
                y[r] = 0.0;
            else
                idx[++w] = r;
        }
        u.nspare = w;
        return;
    }
    if (u.istaty == 3) {
        u.nspare = 0;
        return;
    }
    u.nspare = lu_filter_list(&u, lp->y.data(), lp->mspare.data(), tol);
    u.istaty = 2;
}

void simplex_recompute_primal(PrimalLp *lp) {
    const int32_t n = lp->nrow;
    simplex_clear_vector(lp);
    double *y = lp->y.data();
    for (int32_t i = 1; i <= n; ++i) y[i] = lp->rhs[i];
    for (int32_t s = 1; s <= lp->nseq; ++s) {
        if (s > n && s < lp->kscol) continue;
        if (lp->mckey[s] & kStBasic) continue;
        const double x = simplex_nonbasic_value(lp, s);
        if (x == 0.0) continue;
        if (s <= n)
            y[s] -= x;
        else
            for (int64_t k = lp->col_start[s]; k < lp->col_start[s] + lp->col_count[s]; ++k)
                y[lp->row_index[k]] -= x * lp->value[k];
    }
    lp->lu.istaty = 1;
    basis_ftran_dense(&lp->lu, y, 0, 0, nullptr);
    for (int32_t i = 1; i <= n; ++i) {
        lp->basic_values[i] = y[i];
        y[i] = 0.0;
    }
    lp->lu.istaty = 3;
    lp->lu.nspare = 0;
    simplex_compute_objective(lp);
}

void simplex_mark_primal_infeasibilities(PrimalLp *lp) {
    const double tol = lp->c.feastol;
    int32_t n = 0;
    double sum = 0.0;
    for (int32_t i = 1; i <= lp->nrow; ++i) {
        const int32_t j = lp->basis_header[i];
        const double x = lp->basic_values[i];
        int32_t m = lp->mrkey[i] & ~kRkMarks;
        const int32_t k = lp->mckey[j];
        if (!(k & kStFree)) {
            if ((k & kStHasLower) && x < lp->dlbme[j] - tol) {
                m |= kRkBelow;
                ++n;
                sum += lp->dlbme[j] - x;
            } else if ((k & kStHasUpper) && x > lp->dbdme[j] + tol) {
                m |= kRkAbove;
                ++n;
                sum += x - lp->dbdme[j];
            }
        }
        lp->mrkey[i] = m;
    }
    lp->ninf = n;
    lp->sumprimalinf = sum;
}

void simplex_compute_objective(PrimalLp *lp) {
    double z = 0.0;
    for (int32_t i = 1; i <= lp->nrow; ++i) {
        const int32_t j = lp->basis_header[i];
        if (j >= lp->kscol) z += lp->work_costs[j] * lp->basic_values[i];
    }
    for (int32_t j = lp->kscol; j <= lp->nseq; ++j)
        if (!(lp->mckey[j] & kStBasic)) {
            const double x = simplex_nonbasic_value(lp, j);
            if (x != 0.0) z += lp->work_costs[j] * x;
        }
    // Costs are in the minimisation sense, divided out of the objective factor.
    lp->lpobjval = lp->objsense * z / lp->objfactor + lp->objconst;
}

void simplex_basic_cost_vector(PrimalLp *lp) {
    const bool phase1 = lp->ninf > 0 && !lp->iubigm;
    double *y = lp->y.data();
    for (int32_t i = 1; i <= lp->nrow; ++i) {
        const int32_t j = lp->basis_header[i];
        double c = phase1 ? 0.0 : lp->work_costs[j];
        if (lp->ninf > 0) {
            const double w = lp->c.bigm;  // phase-1 costs weigh BIGM
            if (lp->mrkey[i] & kRkBelow) c -= w;
            if (lp->mrkey[i] & kRkAbove) c += w;
        }
        y[i] = -c;
    }
    lp->lu.istaty = 1;
}

void simplex_pivot_row_rhs(PrimalLp *lp) {
    simplex_clear_vector(lp);
    double *y = lp->y.data();
    int32_t *idx = lp->mspare.data();
    int32_t n = 0;
    const double w = lp->c.bigm;  // phase-1 cost changes in units of BIGM
    const int32_t cnt = std::min(lp->cost_change[0], kPrimalCostChangeMax);
    for (int32_t k = 1; k + 1 <= cnt; k += 2) {
        const int32_t p = lp->cost_change[k];
        if (y[p] == 0.0) idx[++n] = p;
        y[p] += lp->cost_change[k + 1] * w;
        if (y[p] == 0.0) y[p] = 1e-300;  // keep the listed entry nonzero
    }
    if (lp->irowp > 0) {
        const int32_t r = lp->irowp;
        const double v = lp->ifinub ? lp->ddjin : -lp->ddjin;
        if (y[r] == 0.0) idx[++n] = r;
        y[r] += v;
    }
    lp->lu.nspare = n;
    lp->lu.istaty = n ? 2 : 3;
}

void simplex_apply_pivot(PrimalLp *lp) {
    const int32_t f = lp->ifpiv;
    if (f & kPrimPivTakeBack) {
        if (lp->irowp > 0 && lp->jout > 0) lp->basis_header[lp->irowp] = lp->jout;
    }
    if (f & kPrimPivReject) {
        if (lp->jcolp > 0) lp->mckey[lp->jcolp] |= kStRejected;
        lp->ifsndj++;
    }
    if (f & kPrimPivMarkowitz) {
        static const double kLadder[] = {0.1, 0.15, 0.2, 0.4, 0.9};
        lp->ifstab = 0;
        for (double v : kLadder)
            if (v > lp->dtolri) {
                lp->dtolri = v;
                break;
            }
        primal_raise(lp, "primal", MSG_RAISINGMARKOWITZ, lp->dtolri);
    }
    if (f & (kPrimPivReject | kPrimPivTakeBack)) return;
    const int32_t j = lp->jcolp;
    if (lp->irowp < 0) {
        int32_t &k = lp->mckey[j];
        if (k & kStAtValue) {
            k &= ~kStAtValue;
            if (lp->ifinub)
                k &= ~kStAtUpper;
            else
                k |= kStAtUpper;
        } else
            k ^= kStAtUpper;
    } else if (lp->irowp > 0) {
        const int32_t o = lp->jout;
        lp->mckey[j] = (lp->mckey[j] & ~(kStAtUpper | kStAtValue)) | kStBasic;
        int32_t &k = lp->mckey[o];
        k &= ~(kStBasic | kStAtUpper | kStAtValue);
        if (lp->ifouub) k |= kStAtUpper;
        if (j >= lp->kscol) {
            lp->nbscol++;
            lp->ps.nonbasic_column_entries -= lp->col_count[j];
        }
        if (o >= lp->kscol) {
            lp->nbscol--;
            lp->ps.nonbasic_column_entries += lp->col_count[o];
        }
        lp->basis_header[lp->irowp] = j;
        lp->itsinv++;
    }
    lp->itcnt++;
    lp->ps.pivot_count++;
}

void simplex_release_rejected(PrimalLp *lp) {
    if (lp->ps.reject_pause > 0) {
        lp->ps.reject_pause--;
        return;
    }
    if (lp->ps.reject_pause < 0 || !lp->ifsndj) return;
    for (int32_t s = 1; s <= lp->nseq; ++s) lp->mckey[s] &= ~kStRejected;
    lp->ifsndj = 0;
}

void basis_rank1_update(PrimalLp *lp, int *status) {
    LuProblem &u = lp->lu;
    u.irowp = lp->irowp;
    u.dalpha = lp->dalpha;
    u.itsinv = lp->itsinv;
    basis_rank1_update(&u, status);
}

void chkovr(PrimalLp *lp, int *stop) {
    *stop = 0;
    if (lp->owner) chkovr(lp->owner, stop);  // the simplex core's stop checks of the problem
}

void primal_raise(const PrimalLp *lp, const char *module, int id, ...) {
    if (!lp->owner) return;
    va_list ap;
    va_start(ap, id);
    zq_Messaging_RaiseV(lp->owner, module, 0, 0, id, ap);
    va_end(ap);
}

void primal_iteration_log(PrimalLp *lp, int mode, int *stop) {
    *stop = 0;
    if (!lp->owner) return;
    QLVOprob p = lp->owner;
    auto &ic = p->ca.icom;
    ic.itcnt = lp->itcnt;
    ic.ninf = lp->ninf;
    ic.nnegdj = lp->nnegdj;
    ic.indual = 0;
    p->ca.dcom.lpobjval = lp->lpobjval;
    p->ca.dcom.sumprimalinf = lp->sumprimalinf;
    simplex_iteration_log(p, mode, stop);
    lp->iterop_last_iteration = lp->itcnt;
}

void rand_seed(PrimalLp *lp, int64_t value) {
    const uint64_t v = value < 0 ? static_cast<uint64_t>(-value) : static_cast<uint64_t>(value);
    lp->rand_state = v ? v : 1;
}

double rand_uniform(PrimalLp *lp) {
    lp->rand_state = lp->rand_state * kRandMul + kRandInc;
    return (static_cast<double>(lp->rand_state >> 11) + 0.5) / 9007199254740992.0;
}

// ---- the views kept per problem ----------------------------------------------------
// ---- the views kept per problem ----------------------------------------------------

PrimalLp *primal_attached_view(QLVOprob prob) {
    std::lock_guard<std::mutex> g(g_views_lock);
    auto it = g_views.find(prob);
    return it == g_views.end() ? nullptr : it->second;
}

void primal_detach_view(QLVOprob prob) {
    PrimalLp *lp = nullptr;
    {
        std::lock_guard<std::mutex> g(g_views_lock);
        auto it = g_views.find(prob);
        if (it == g_views.end()) return;
        lp = it->second;
        g_views.erase(it);
    }
    primal_lp_free(lp);
    delete lp;
}

PrimalLp *primal_view_of(QLVOprob prob, bool adopt) {
    PrimalLp *lp = primal_attached_view(prob);
    if (!lp) {
        lp = new PrimalLp;
        std::lock_guard<std::mutex> g(g_views_lock);
        g_views[prob] = lp;
    }
    if (primal_bind_record(prob, lp, adopt) != 0) {
        primal_detach_view(prob);
        return nullptr;
    }
    return lp;
}

PrimalLp *primal_attach_new_view(QLVOprob prob) {
    primal_detach_view(prob);
    PrimalLp *lp = primal_view_of(prob);
    if (lp) {
        reset_run_attributes(lp);
        primal_slack_basis(lp);
        lp->istate = 1;
    }
    return lp;
}

bool primal_record_ready(const PrimalLp *lp) { return lp->owner && lp->record; }

namespace {

// itstat bits a run takes from the problem (the dual switch is not allowed,
// the dual was run from here) and the one it leaves there (the end-of-pass
// decisions acted).
constexpr int32_t kItstatTaken = 0x1 | 0x2;
constexpr int32_t kItstatLeft = 0x8;
// ALGORITHM of a primal run and the deterministic timer's state of the primal.
constexpr int32_t kAlgorithmPrimal = 3;
constexpr int kTimerPrimal = 1;

// One primal run on the problem's view. mode null: a fresh run when the
// problem's record had to be bound afresh, else the clean-up of the basis
// another algorithm left in it; otherwise the caller's mode, and the
// iteration count goes on from the problem's.
int run_on_problem(QLVOprob prob, const int32_t *mode_in) {
    if (!prob) return 32;
    auto &ic = prob->ca.icom;
    if (!(ic.probstatus & kStLoaded) || ic.istate < 0) {
        zq_Messaging_Raise(prob, "ppricon", __LINE__, 0, MSG_NOPROBLEMINPUT);
        return prob->ms.err.errorCode ? prob->ms.err.errorCode : 32;
    }
    SpxSection section(prob, "Primal", kProfileDriver);
    CaText *selection = &prob->ca.ccom.concurrent_selection;
    if (catext_str(selection)[0] == '\0') catext_set(selection, "p");
    const bool fresh = !record_current(prob, simplex_work(prob));
    PrimalLp *lp = primal_view_of(prob, mode_in != nullptr);
    if (!lp) return prob->ms.err.errorCode ? prob->ms.err.errorCode : 32;
    int32_t mode = fresh ? kPrimalModeFresh : kPrimalModeCleanup;
    if (mode_in) {
        mode = *mode_in;
        lp->itcnt = ic.itcnt;
    } else {
        lp->itcnt = 0;
    }
    lp->itstat = (lp->itstat & ~kItstatTaken) | (ic.itstat & kItstatTaken);
    ic.algorithm = kAlgorithmPrimal;
    if (prob->timer) detimer_set_state(prob->timer, 0, kTimerPrimal);
    lp->istate = 1;
    reset_run_attributes(lp);
    for (int32_t s = lp->kscol; s <= lp->nseq; ++s) lp->work_costs[s] = lp->dcs[s];
    primal_run(lp, &mode);
    primal_unbind_record(lp);
    ic.itstat |= lp->itstat & kItstatLeft;
    prob->ca.dcom.lpobjval = lp->lpobjval;
    prob->ca.dcom.sumprimalinf = lp->sumprimalinf;
    ic.ninf = lp->ninf;
    ic.itcnt = lp->itcnt;
    if (mode_in) ic.nnegdj = lp->nnegdj;
    // An unbounded result names the entering column of the ray.
    if (lp->qmstat == 'U') ic.jcolp = lp->jcolp;
    // The end of the run keeps its basis for the next solve (a run stopped
    // by a limit goes on from it), as the dual's end does.
    if (lp->c.keepbasis == 1) prob->ca.issv.keepbasis = 1;
    prob->ca.ccom.qmstat = lp->qmstat;
    return lp->error_code;
}

}  // namespace

int primal_simplex(QLVOprob prob) { return run_on_problem(prob, nullptr); }

void primal_simplex(QLVOprob prob, int32_t *mode) {
    if (!prob || !mode) return;
    const int rc = run_on_problem(prob, mode);
    if (rc && !prob->ms.err.errorCode) prob->ms.err.errorCode = rc;
}

void primal_lp_solution(const PrimalLp *lp, double *x, double *slack) {
    std::vector<double> v(lp->nseq + 1, 0.0);
    for (int32_t s = 1; s <= lp->nseq; ++s) {
        if (s > lp->nrow && s < lp->kscol) continue;
        if (!(lp->mckey[s] & kStBasic)) v[s] = simplex_nonbasic_value(lp, s);
    }
    for (int32_t i = 1; i <= lp->nrow; ++i) v[lp->basis_header[i]] = lp->basic_values[i];
    if (x)
        for (int32_t j = lp->kscol; j <= lp->nseq; ++j) x[j - lp->kscol] = v[j];
    if (slack)
        for (int32_t i = 1; i <= lp->nrow; ++i) slack[i - 1] = v[i];
}

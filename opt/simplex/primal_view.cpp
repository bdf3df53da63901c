// primal_view: the view of an LP that the primal simplex runs on, and the
// basic-solution kernels it needs from the simplex core, over that view.
//
// Loads a problem (or plain arrays) into a PrimalLp: column-wise matrix with
// its row-wise copy, slack bounds from the row types, status words, all-slack
// basis. Kernels: factorise (through the LU driver on the embedded
// LuProblem), load a column, recompute the basic values, mark the primal
// infeasibilities, the objective, the basic cost vector, the pivot-row
// right-hand side, apply a pivot, release rejected candidates, FTRAN/BTRAN of
// y, the rank-1 update, the stop check and the view's random generator.
// Keeps the views made by primal_simplex per problem for the pivoting
// interface. Callers: every primal module, tests, bench. Owns: the views in
// the per-problem registry and the LU factor of each view.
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
#include "prob/probquery.h"
#include "simplex/simplex_work.h"

// The simplex core's stop check and iteration log on a problem (spxcore).
void chkovr(QLVOprob p, int *stop);
void simplex_iteration_log(QLVOprob p, int mode, int *stop);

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

void size_arrays(PrimalLp *lp) {
    const size_t ns = static_cast<size_t>(lp->nseq) + 2, nr = static_cast<size_t>(lp->nrow) + 2;
    lp->mckey.assign(ns, 0);
    lp->dlbme.assign(ns, 0.0);
    lp->dbdme.assign(ns, 0.0);
    lp->dcs.assign(ns, 0.0);
    lp->work_costs.assign(ns, 0.0);
    lp->nonbasic_values.assign(ns, 0.0);
    lp->reduced_costs.assign(ns, 0.0);
    lp->primal_weights.assign(ns, 1.0);
    lp->seq_work.assign(ns, 0.0);
    lp->seq_scratch_list.assign(ns, 0);
    lp->candidate_chain.assign(ns, 0);
    lp->candidate_list.assign(ns, 0);
    lp->candidate_values.assign(ns, 0.0);
    lp->list_position.assign(ns, 0);
    lp->heap_order.assign(ns, 0);
    lp->heap_position.assign(ns, 0);
    lp->mrkey.assign(nr, 0);
    lp->basis_header.assign(nr, 0);
    lp->factor_counts.assign(nr, 0);
    lp->rhs.assign(nr, 0.0);
    lp->rhs_stored.assign(nr, 0.0);
    lp->basic_values.assign(nr, 0.0);
    lp->aux_row_vector.assign(nr, 0.0);
    lp->y.assign(nr, 0.0);
    lp->mspare.assign(nr + 1, 0);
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
    const int32_t n = lp->nrow;
    lp->row_count.assign(n + 2, 0);
    lp->row_start.assign(n + 2, 0);
    for (int32_t j = lp->kscol; j <= lp->nseq; ++j)
        for (int64_t k = lp->col_start[j]; k < lp->col_start[j] + lp->col_count[j]; ++k) lp->row_count[lp->row_index[k]]++;
    int64_t s = 0;
    for (int32_t i = 1; i <= n; ++i) {
        lp->row_start[i] = s;
        s += lp->row_count[i];
    }
    lp->col_index.assign(s + 1, 0);
    lp->row_value.assign(s + 1, 0.0);
    std::vector<int64_t> fill(lp->row_start.begin(), lp->row_start.end());
    for (int32_t j = lp->kscol; j <= lp->nseq; ++j)
        for (int64_t k = lp->col_start[j]; k < lp->col_start[j] + lp->col_count[j]; ++k) {
            const int32_t r = lp->row_index[k];
            lp->col_index[fill[r]] = j;
            lp->row_value[fill[r]++] = lp->value[k];
        }
}

void finish_setup(PrimalLp *lp) {
    lp->nlgrow = 0;
    for (int32_t s = 1; s <= lp->nseq; ++s) {
        if (s > lp->nrow && s < lp->kscol) continue;
        set_bound_bits(lp, s);
        if (s <= lp->nrow && !(lp->mckey[s] & kStFixed)) lp->nlgrow++;
    }
    for (int32_t s = lp->kscol; s <= lp->nseq; ++s) lp->work_costs[s] = lp->dcs[s];
    build_rowwise(lp);
    lp->ps.price_scale.assign(lp->nseq + 2, 1.0);
    lp->iobj = 0;
    lp->dbigm1 = lp->c.bigm;
    lp->ztolrp = lp->c.relpivottol;
    lp->dtolri = lp->c.markowitztol;
    lp->ztlzes = lp->c.feastol;
    lp->zptrbs = lp->c.zpetrb;
    if (!lp->factor) lu_factor_create(&lp->lu, &lp->factor);
    wire_lu(lp);
    primal_slack_basis(lp);
    lp->istate = 1;
}

}  // namespace

int primal_lp_init(PrimalLp *lp, int nrow, int ncol, const char *rowtype, const double *rhsv, const double *range,
                   const double *obj, const int64_t *start, const int32_t *rowind, const double *val,
                   const double *lb, const double *ub) {
    if (nrow < 0 || ncol < 0) return -1;
    lp->nrow = nrow;
    lp->kscol = nrow + 1;
    lp->nseq = nrow + ncol;
    lp->nelem = ncol > 0 ? start[ncol] - start[0] : 0;
    size_arrays(lp);
    lp->col_start.assign(lp->nseq + 2, 0);
    lp->col_count.assign(lp->nseq + 2, 0);
    lp->row_index.assign(lp->nelem + 1, 0);
    lp->value.assign(lp->nelem + 1, 0.0);
    int64_t w = 0;
    for (int c = 0; c < ncol; ++c) {
        const int32_t j = lp->kscol + c;
        lp->col_start[j] = w;
        for (int64_t k = start[c]; k < start[c + 1]; ++k) {
            if (val[k] == 0.0) continue;
            lp->row_index[w] = rowind[k] + 1;
            lp->value[w++] = val[k];
        }
        lp->col_count[j] = static_cast<int32_t>(w - lp->col_start[j]);
        lp->dcs[j] = obj ? obj[c] : 0.0;
        lp->dlbme[j] = lb ? std::max(lb[c], kMinusInf) : 0.0;
        lp->dbdme[j] = ub ? std::min(ub[c], kPlusInf) : kPlusInf;
    }
    lp->nelem = w;
    for (int i = 1; i <= nrow; ++i) {
        const double b = rhsv ? rhsv[i - 1] : 0.0;
        const double r = range ? std::fabs(range[i - 1]) : 0.0;
        lp->rhs_stored[i] = b;
        switch (rowtype ? rowtype[i - 1] : 'E') {
            case 'L': lp->dlbme[i] = 0.0; lp->dbdme[i] = kPlusInf; break;
            case 'G': lp->dlbme[i] = kMinusInf; lp->dbdme[i] = 0.0; break;
            case 'R': lp->dlbme[i] = 0.0; lp->dbdme[i] = r; break;
            case 'N': lp->dlbme[i] = kMinusInf; lp->dbdme[i] = kPlusInf; break;
            default: lp->dlbme[i] = 0.0; lp->dbdme[i] = 0.0; break;
        }
    }
    lp->rhs = lp->rhs_stored;
    lp->source_kscol = lp->kscol;
    finish_setup(lp);
    return 0;
}

int primal_lp_load(QLVOprob prob, PrimalLp *lp) {
    if (!prob) return 32;
    const int nrow = prob->ca.icom.nrow, ncol = prob->ca.icom.ncol;
    std::vector<char> rt(nrow + 1, 'E');
    std::vector<double> b(nrow + 1), r(nrow + 1), obj(ncol + 1), lb(ncol + 1), ub(ncol + 1);
    std::vector<int64_t> start(ncol + 2, 0);
    int64_t ne = 0;
    const int saved_cstyle = prob->ca.issv.cstyle;
    prob->ca.issv.cstyle = 1;  // 0-based queries while loading
    if (nrow > 0) {
        QLVOgetrowtype_internal(prob, rt.data(), 0, nrow - 1);
        prob_getrhs(prob, b.data(), 0, nrow - 1);
        prob_getrhsrange(prob, r.data(), 0, nrow - 1);
    }
    if (ncol > 0) {
        prob_getobj(prob, obj.data(), 0, ncol - 1);
        prob_getlb(prob, lb.data(), 0, ncol - 1);
        prob_getub(prob, ub.data(), 0, ncol - 1);
        prob_getcols(prob, nullptr, nullptr, nullptr, 0, &ne, 0, ncol - 1);
    }
    std::vector<int32_t> ind(ne + 1);
    std::vector<double> val(ne + 1);
    if (ncol > 0) prob_getcols(prob, start.data(), ind.data(), val.data(), ne, &ne, 0, ncol - 1);
    prob->ca.issv.cstyle = saved_cstyle;
    const int cs = saved_cstyle;
    for (int c = ncol; c >= 0; --c) start[c] -= start[0];
    lp->owner = prob;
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
    k.cstyle = cs;
    k.lpiterlimit = i.lpiterlimit;
    k.lpitermax = i.itrmax;
    lp->objsense = prob->ca.dcom.objsense == 0.0 ? 1.0 : prob->ca.dcom.objsense;
    const int rc = primal_lp_init(lp, nrow, ncol, rt.data(), b.data(), r.data(), obj.data(), start.data(), ind.data(),
                                  val.data(), lb.data(), ub.data());
    lp->objconst = prob->ca.dcom.objrhs;
    lp->source_elems = static_cast<int64_t>(prob->ca.icom.nelem);
    lp->source_kscol = prob->ca.icom.kscol > 0 ? prob->ca.icom.kscol : lp->kscol;
    lp->source_matrix = prob->a.dmatval;
    return rc ? 32 : 0;
}

void primal_lp_free(PrimalLp *lp) {
    if (lp->factor) lu_factor_destroy(&lp->lu, &lp->factor);
    lp->factor = nullptr;
    lp->lu.factor = nullptr;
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
    lp->lpobjval = z + lp->objconst;
}

void simplex_basic_cost_vector(PrimalLp *lp) {
    const bool phase1 = lp->ninf > 0 && !lp->iubigm;
    double *y = lp->y.data();
    for (int32_t i = 1; i <= lp->nrow; ++i) {
        const int32_t j = lp->basis_header[i];
        double c = phase1 ? 0.0 : lp->work_costs[j] * lp->objsense;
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

bool primal_view_current(QLVOprob prob, const PrimalLp *lp) {
    return lp && prob->ca.icom.istate > 0 && lp->nrow == prob->ca.icom.nrow &&
           lp->nseq - lp->kscol + 1 == prob->ca.icom.ncol && lp->source_elems == static_cast<int64_t>(prob->ca.icom.nelem) &&
           lp->source_kscol == prob->ca.icom.kscol && lp->source_matrix == prob->a.dmatval;
}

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

PrimalLp *primal_attach_new_view(QLVOprob prob) {
    primal_detach_view(prob);
    PrimalLp *lp = new PrimalLp;
    if (primal_lp_load(prob, lp)) {
        primal_lp_free(lp);
        delete lp;
        return nullptr;
    }
    std::lock_guard<std::mutex> g(g_views_lock);
    g_views[prob] = lp;
    return lp;
}

namespace {

// Basis bits a hand-over copies (basic, at upper, at its own value).
constexpr int32_t kHandOverBits = kStBasic | kStAtUpper | kStAtValue;
// itstat bits a run takes from the problem (the dual switch is not allowed,
// the dual was run from here) and the one it leaves there (the end-of-pass
// decisions acted).
constexpr int32_t kItstatTaken = 0x1 | 0x2;
constexpr int32_t kItstatLeft = 0x8;

// The problem's sequence of a view sequence, and back (the problem may keep
// spare rows between its rows and its first column).
inline int32_t problem_seq(const PrimalLp *lp, int32_t s) {
    return s <= lp->nrow ? s : lp->source_kscol + (s - lp->kscol);
}
inline int32_t view_seq(const PrimalLp *lp, int32_t j) {
    if (j <= lp->nrow) return j;
    return j < lp->source_kscol ? 0 : lp->kscol + (j - lp->source_kscol);
}

// The record may hold the scaled problem while the view holds it unscaled:
// a column's value is the record's times its power-of-two factor, a row
// slack's the record's divided by it (both exact).
inline double value_to_view(const SimplexWork *w, int32_t j, double v) {
    const double f = mat_scale_factor(w->mckey[j]);
    return j <= w->nrow ? v / f : v * f;
}
inline double value_to_record(const SimplexWork *w, int32_t j, double v) {
    const double f = mat_scale_factor(w->mckey[j]);
    return j <= w->nrow ? v * f : v / f;
}

bool record_matches(const SimplexWork *w, QLVOprob prob, const PrimalLp *lp) {
    return w && w->prob == prob && w->nrow == lp->nrow && w->kscol == lp->source_kscol &&
           w->nseq - w->kscol == lp->nseq - lp->kscol && w->mckey && w->basis_header;
}

}  // namespace

bool primal_record_ready(const PrimalLp *lp) {
    return lp->owner && record_matches(simplex_work(lp->owner), lp->owner, lp) &&
           simplex_work(lp->owner)->nonbasic_values != nullptr;
}

bool primal_take_record_basis(QLVOprob prob, PrimalLp *lp) {
    SimplexWork *w = simplex_work(prob);
    if (!record_matches(w, prob, lp)) return false;
    int32_t basics = 0;
    for (int32_t s = 1; s <= lp->nseq; ++s) {
        if (s > lp->nrow && s < lp->kscol) continue;
        if (w->mckey[problem_seq(lp, s)] & kStBasic) ++basics;
    }
    if (basics != lp->nrow) return false;
    for (int32_t i = 1; i <= lp->nrow; ++i)
        if (!view_seq(lp, w->basis_header[i])) return false;
    for (int32_t s = 1; s <= lp->nseq; ++s) {
        if (s > lp->nrow && s < lp->kscol) continue;
        const int32_t j = problem_seq(lp, s);
        int32_t k = (lp->mckey[s] & ~kHandOverBits) | (w->mckey[j] & kHandOverBits);
        if ((k & kStAtValue) && !(k & kStBasic))
            lp->nonbasic_values[s] = w->nonbasic_values ? value_to_view(w, j, w->nonbasic_values[j]) : 0.0;
        if ((k & kStAtUpper) && !(k & kStHasUpper)) k &= ~kStAtUpper;
        lp->mckey[s] = k;
    }
    for (int32_t i = 1; i <= lp->nrow; ++i) lp->basis_header[i] = view_seq(lp, w->basis_header[i]);
    lp->presolvestate &= ~0x200;
    return true;
}

void primal_give_record_basis(QLVOprob prob, const PrimalLp *lp) {
    SimplexWork *w = simplex_work(prob);
    if (!record_matches(w, prob, lp)) return;
    for (int32_t s = 1; s <= lp->nseq; ++s) {
        if (s > lp->nrow && s < lp->kscol) continue;
        const int32_t j = problem_seq(lp, s);
        w->mckey[j] = (w->mckey[j] & ~kHandOverBits) | (lp->mckey[s] & kHandOverBits);
        if (w->nonbasic_values && (lp->mckey[s] & kStAtValue) && !(lp->mckey[s] & kStBasic))
            w->nonbasic_values[j] = value_to_record(w, j, lp->nonbasic_values[s]);
    }
    for (int32_t i = 1; i <= lp->nrow; ++i) w->basis_header[i] = problem_seq(lp, lp->basis_header[i]);
    prob->ca.icom.probstatus &= ~0x200;
}

namespace {

// One primal run on the problem's view. mode null: a fresh run, or the
// clean-up of the basis another algorithm left in the record; otherwise the
// caller's mode, and the iteration count goes on from the problem's.
int run_on_problem(QLVOprob prob, const int32_t *mode_in) {
    if (!prob) return 32;
    // The problem's data are read afresh; the basis of a kept view of the
    // same size carries over (a warm start after pivoting by hand).
    std::vector<int32_t> keep_key, keep_header;
    std::vector<double> keep_values;
    if (PrimalLp *old = primal_attached_view(prob)) {
        if (primal_view_current(prob, old)) {
            keep_key = old->mckey;
            keep_header = old->basis_header;
            keep_values = old->nonbasic_values;
        }
    }
    PrimalLp *lp = primal_attach_new_view(prob);
    if (!lp) return prob->ms.err.errorCode ? prob->ms.err.errorCode : 32;
    if (!keep_key.empty() && keep_key.size() == lp->mckey.size()) {
        for (int32_t s = 1; s <= lp->nseq; ++s) {
            int32_t k = (lp->mckey[s] & ~kHandOverBits) | (keep_key[s] & kHandOverBits);
            // A kept status must still fit the bounds.
            if ((k & kStAtUpper) && !(k & kStHasUpper)) k &= ~kStAtUpper;
            lp->mckey[s] = k;
            lp->nonbasic_values[s] = keep_values[s];
        }
        for (int32_t i = 1; i <= lp->nrow; ++i) lp->basis_header[i] = keep_header[i];
    }
    // A basis left in the problem's record (by another algorithm, or given
    // back by the last primal run or pivot) is taken over; after another
    // algorithm the run is its clean-up.
    const bool handed = primal_take_record_basis(prob, lp);
    int32_t mode = handed ? kPrimalModeCleanup : kPrimalModeFresh;
    auto &ic = prob->ca.icom;
    if (mode_in) {
        mode = *mode_in;
        lp->itcnt = ic.itcnt;
    }
    lp->itstat = (lp->itstat & ~kItstatTaken) | (ic.itstat & kItstatTaken);
    lp->c.pricingalg = prob->ca.issv.pricingalg;
    lp->c.cstyle = prob->ca.issv.cstyle;
    lp->istate = 1;
    primal_run(lp, &mode);
    primal_give_record_basis(prob, lp);
    ic.itstat |= lp->itstat & kItstatLeft;
    prob->ca.dcom.lpobjval = lp->lpobjval;
    prob->ca.dcom.sumprimalinf = lp->sumprimalinf;
    ic.ninf = lp->ninf;
    ic.itcnt = lp->itcnt;
    if (mode_in) ic.nnegdj = lp->nnegdj;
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

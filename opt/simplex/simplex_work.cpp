// simplex_work: the per-problem simplex record (see simplex_work.h) and the
// basic-solution kernels: clearing and loading work vectors, shifting the
// right-hand side by the nonbasic variables, recomputing the basic solution
// and marking primal infeasibilities. The kernels allocate nothing.
#include "simplex/simplex_work.h"

#include "simplex/dualinit.h"

#include <atomic>
#include <cmath>
#include <mutex>
#include <unordered_map>

#include "core/problem.h"
#include "msg/messaging.h"
#include "prob/probmatrix.h"
#include "simplex/lusolve.h"
#include "simplex/spxcore.h"

namespace {
// The records of the problems, by problem address.
std::mutex g_lock;
std::unordered_map<const void *, SimplexWork *> g_records;
// Raised by every release, so that cached look-ups of released records die.
std::atomic<uint64_t> g_generation{1};
// The stop records of the problems: they outlive the simplex records, which
// go after every run.
std::mutex g_stop_lock;
std::unordered_map<const void *, StopState> g_stops;

// Reserved IFMSG value that suppresses the infeasibility log line.
constexpr int32_t kIfmsgQuietMark = 77;
// Window width of the fresh-start repair, in units of ZTOLZS.
constexpr double kFreshWindow = 10.0;
}  // namespace

SimplexWork *simplex_work(QLVOprob p) {
    // The last record this thread used, valid while no record was released.
    thread_local const void *lastProb = nullptr;
    thread_local SimplexWork *lastWork = nullptr;
    thread_local uint64_t lastGeneration = 0;
    const uint64_t gen = g_generation.load(std::memory_order_acquire);
    if (lastProb == p && lastWork && lastGeneration == gen) return lastWork;
    std::lock_guard<std::mutex> l(g_lock);
    lastProb = p;
    lastGeneration = gen;
    auto it = g_records.find(p);
    if (it != g_records.end()) return lastWork = it->second;
    SimplexWork *w = new (std::nothrow) SimplexWork();
    lastWork = w;
    if (!w) return nullptr;
    w->prob = p;
    g_records[p] = w;
    return w;
}

StopState *simplex_stop_record(QLVOprob p) {
    if (!p) return nullptr;
    std::lock_guard<std::mutex> l(g_stop_lock);
    // Elements of an unordered map keep their address while they exist.
    return &g_stops[p];
}

void simplex_stop_release(QLVOprob p) {
    {
        // The simplex record's cached pointer goes first.
        std::lock_guard<std::mutex> l(g_lock);
        auto it = g_records.find(p);
        if (it != g_records.end()) it->second->stop = nullptr;
    }
    std::lock_guard<std::mutex> l(g_stop_lock);
    g_stops.erase(p);
}

void simplex_work_release(QLVOprob p) {
    SimplexWork *w = nullptr;
    {
        std::lock_guard<std::mutex> l(g_lock);
        auto it = g_records.find(p);
        if (it == g_records.end()) return;
        w = it->second;
        g_records.erase(it);
        g_generation.fetch_add(1, std::memory_order_release);
    }
    if (w->factor) lu_factor_destroy(&w->lu, &w->factor);
    delete w->dual;  // the dual's common record, kept between runs
    delete w;
}

int simplex_work_bind(QLVOprob p) {
    SimplexWork *w = simplex_work(p);
    if (!w) {
        zq_Messaging_Raise(p, "simplex_work", __LINE__, 0, MSG_INSUFFICIENTMEMORY, 0);
        return -1;
    }
    auto &ic = p->ca.icom;
    if (!(ic.probstatus & kStColWise)) zq_colwis(p);
    w->prob = p;
    w->nrow = ic.nrow;
    w->kscol = ic.kscol;
    w->nseq = ic.nseq;
    w->ncol = ic.nseq - ic.kscol + 1;
    w->nelem = ic.nelem;
    w->mckey = p->a.mstatus_v;
    w->dlbme = p->a.dlb_v;
    w->dbdme = p->a.dub_v;
    w->col_start = p->a.mstart_v;
    w->col_count = p->a.mnel_v;
    w->row_index = p->a.mrwind_v;
    w->value = p->a.dmatval_v;
    const size_t ns = static_cast<size_t>(w->nseq) + 1, nr = static_cast<size_t>(w->nrow) + 2;
    try {
        // Doubles: 9 per sequence, 8 per row.
        w->dstore.assign(9 * ns + 8 * nr, 0.0);
        w->istore.assign(3 * ns + 5 * nr, 0);
        w->lstore.assign(nr, 0);
    } catch (...) {
        zq_Messaging_Raise(p, "simplex_work", __LINE__, 0, MSG_INSUFFICIENTMEMORY, 0);
        return -1;
    }
    double *d = w->dstore.data();
    for (double **a : {&w->dvlb, &w->dvub, &w->dcs, &w->work_costs, &w->nonbasic_values, &w->reduced_costs,
                       &w->primal_weights, &w->seq_values, &w->ps.pivot_row}) {
        *a = d;
        d += ns;
    }
    for (double **a : {&w->rhs, &w->rhs_stored, &w->basic_values, &w->dual_weights, &w->aux_row_vector, &w->y,
                       &w->ps.se_row_vector, &w->ps.se_update_vector}) {
        *a = d;
        d += nr;
    }
    int32_t *q = w->istore.data();
    for (int32_t **a : {&w->seq_marks, &w->column_map, &w->ps.pivot_row_index}) {
        *a = q;
        q += ns;
    }
    for (int32_t **a : {&w->mrkey, &w->basis_header, &w->factor_counts, &w->mspare, &w->rw_count}) {
        *a = q;
        q += nr;
    }
    w->rw_start = w->lstore.data();
    const double sense = p->ca.dcom.objsense;
    for (int32_t j = w->kscol; j <= w->nseq; ++j) w->dcs[j] = sense * p->a.dobj_v[j];
    for (int32_t i = 1; i <= w->nrow; ++i) w->rhs[i] = w->rhs_stored[i] = p->a.drhs_v[i];
    for (int32_t j = 1; j <= w->nseq; ++j) {
        w->work_costs[j] = w->dcs[j];
        w->dvlb[j] = w->dlbme[j];
        w->dvub[j] = w->dbdme[j];
    }
    for (int32_t i = 1; i <= w->nrow; ++i) w->dual_weights[i] = 1.0;
    // Row-wise copy of the structural part.
    for (int32_t j = w->kscol; j <= w->nseq; ++j)
        for (int64_t k = w->col_start[j], e = k + w->col_count[j]; k < e; ++k) w->rw_count[w->row_index[k]] += 1;
    int64_t pos = 0;
    for (int32_t i = 1; i <= w->nrow; ++i) {
        w->rw_start[i] = pos;
        pos += w->rw_count[i];
        w->rw_count[i] = 0;
    }
    try {
        w->rw_col_store.assign(static_cast<size_t>(pos) + 1, 0);
        w->rw_value_store.assign(static_cast<size_t>(pos) + 1, 0.0);
    } catch (...) {
        zq_Messaging_Raise(p, "simplex_work", __LINE__, 0, MSG_INSUFFICIENTMEMORY, 0);
        return -1;
    }
    w->rw_col = w->rw_col_store.data();
    w->rw_value = w->rw_value_store.data();
    for (int32_t j = w->kscol; j <= w->nseq; ++j)
        for (int64_t k = w->col_start[j], e = k + w->col_count[j]; k < e; ++k) {
            const int32_t r = w->row_index[k];
            const int64_t at = w->rw_start[r] + w->rw_count[r]++;
            w->rw_col[at] = j;
            w->rw_value[at] = w->value[k];
        }
    // The factor view.
    LuProblem &v = w->lu;
    v.msg_object = p;
    v.nrow = w->nrow;
    v.kscol = w->kscol;
    v.nseq = w->nseq;
    v.col_start = w->col_start;
    v.col_count = w->col_count;
    v.row_index = w->row_index;
    v.value = w->value;
    v.basis_header = w->basis_header;
    v.mckey = w->mckey;
    v.nonbasic_values = w->nonbasic_values;
    v.dual_weights = nullptr;
    v.seq_values = nullptr;
    v.factor_counts = w->factor_counts;
    v.y = w->y;
    v.mspare = w->mspare;
    v.nspare = 0;
    v.istaty = kWvZero;
    if (w->factor) lu_factor_destroy(&v, &w->factor);
    if (lu_factor_create(&v, &w->factor) != 0) {
        zq_Messaging_Raise(p, "simplex_work", __LINE__, 0, MSG_INSUFFICIENTMEMORY, 0);
        return -1;
    }
    v.factor = w->factor;
    ic.probstatus &= ~kStFactorOk;  // a new factor holds no factorisation yet
    spx_sync_view(p);
    return 0;
}

// ---- work vectors ------------------------------------------------------------------

void simplex_clear_work_vector(QLVOprob p) {
    SimplexWork *w = simplex_work(p);
    if (w->lu.istaty == kWvIndexed) {
        for (int32_t k = 1; k <= w->lu.nspare; ++k) w->y[w->mspare[k]] = 0.0;
    } else if (w->lu.istaty != kWvZero) {
        for (int32_t i = 1; i <= w->nrow; ++i) w->y[i] = 0.0;
    }
}

void simplex_clear_vector(QLVOprob p, double *values, int32_t *list, int32_t *count, int32_t *mode) {
    SimplexWork *w = simplex_work(p);
    if (*mode == kWvIndexed) {
        for (int32_t k = 1; k <= *count; ++k) values[list[k]] = 0.0;
    } else if (*mode != kWvZero) {
        for (int32_t i = 1; i <= w->nrow; ++i) values[i] = 0.0;
    }
    *count = 0;
    *mode = kWvZero;
}

void simplex_load_column(QLVOprob p, const int32_t *j, double *values, int32_t *list, int32_t *count, int32_t *mode) {
    SimplexWork *w = simplex_work(p);
    simplex_clear_vector(p, values, list, count, mode);
    const int32_t s = *j;
    if (s > w->nrow) {
        int32_t n = 0;
        for (int64_t k = w->col_start[s], e = k + w->col_count[s]; k < e; ++k) {
            values[w->row_index[k]] = w->value[k];
            list[++n] = w->row_index[k];
        }
        *count = n;
    } else {
        values[s] = 1.0;
        list[1] = s;
        *count = 1;
    }
    *mode = kWvIndexed;
}

void simplex_load_column_negated(QLVOprob p, const int32_t *j) {
    SimplexWork *w = simplex_work(p);
    simplex_clear_work_vector(p);
    const int32_t s = *j;
    int32_t n = 0;
    if (s > w->nrow) {
        for (int64_t k = w->col_start[s], e = k + w->col_count[s]; k < e; ++k) {
            w->y[w->row_index[k]] = -w->value[k];
            w->mspare[++n] = w->row_index[k];
        }
    } else {
        w->y[s] = -1.0;
        w->mspare[++n] = s;
    }
    w->lu.nspare = n;
    w->lu.istaty = kWvIndexed;
}

// ---- the basic solution ---------------------------------------------------------------

void lp_shift_rhs_by_bounds(QLVOprob p) {
    SimplexWork *w = simplex_work(p);
    auto &ic = p->ca.icom;
    double *y = w->y;
    const int32_t *key = w->mckey;
    double s = 0.0;
    auto subtract = [&](int32_t j, double v) {
        for (int64_t k = w->col_start[j], e = k + w->col_count[j]; k < e; ++k) y[w->row_index[k]] -= v * w->value[k];
    };
    const double *c = ic.ifobjsc == 1 ? w->work_costs : w->dcs;
    if (ic.ipminv > 0) {
        for (int32_t i = 1; i <= w->nrow; ++i)
            if (!(key[i] & kVsBasic)) y[i] -= w->nonbasic_values[i];
        for (int32_t j = w->kscol; j <= w->nseq; ++j) {
            const double v = w->nonbasic_values[j];
            if ((key[j] & kVsBasic) || v == 0.0) continue;
            subtract(j, v);
            s += c[j] * v;
        }
    } else {
        for (int32_t i = 1; i <= w->nrow; ++i) {
            if (key[i] & kVsBasic) continue;
            if (key[i] & kVsAtUpper) {
                const double u = ic.indual ? w->dvub[i] : w->dbdme[i];
                y[i] -= u;
                if (ic.indual) s += w->work_costs[i] * u;
            } else if (key[i] & kVsAtValue) {
                y[i] -= w->nonbasic_values[i];
            } else if (ic.indual) {
                y[i] -= w->dvlb[i];
            } else if (key[i] & kVsHlb) {
                y[i] -= w->dlbme[i];
            }
        }
        for (int32_t j = w->kscol; j <= w->nseq; ++j) {
            const int32_t k = key[j];
            if (k & kVsBasic) continue;
            double v;
            if (ic.indual) {
                v = (k & kVsAtValue) ? w->nonbasic_values[j] : (k & kVsAtUpper) ? w->dvub[j] : w->dvlb[j];
                if (v != 0.0) s += v * w->work_costs[j];
            } else {
                if ((k & kVsFreeBit) && !(k & kVsAtValue)) continue;
                v = (k & kVsAtValue) ? w->nonbasic_values[j] : (k & kVsAtUpper) ? w->dbdme[j] : w->dlbme[j];
                if (v != 0.0) s += v * c[j];
            }
            if (v != 0.0) subtract(j, v);
        }
    }
    p->ca.dcom.dobjbd = s;
}

void simplex_recompute_primal(QLVOprob p) {
    SimplexWork *w = simplex_work(p);
    for (int32_t i = 1; i <= w->nrow; ++i) w->y[i] = w->rhs[i];
    w->lu.istaty = kWvDense;
    lp_shift_rhs_by_bounds(p);
    for (int32_t i = 1; i <= w->nrow; ++i) w->basic_values[i] = w->y[i];
    basis_ftran_dense(p, w->basic_values, 0, 0, nullptr);
    w->lu.istaty = kWvDense;
    simplex_compute_objective(p);
    w->lu.istaty = kWvDense;
}

void simplex_mark_primal_infeasibilities(QLVOprob p) {
    SimplexWork *w = simplex_work(p);
    auto &ic = p->ca.icom;
    auto &dc = p->ca.dcom;
    ic.ndeg = 0;
    ic.linf = ic.ninf;
    ic.ninf = 0;
    dc.sumprimalinf = 0.0;
    const double ztolzs = p->ca.dssv.ztolzs;
    bool window = false, repair = false;
    double wd = 0.0;
    int32_t cond_mode = 0;  // 0 none, 1 bit 0x8 clear, 2 bit 0x8 set
    if (ic.indual == 0 && ic.itcnt == 0 && ic.ipminv == -1) {
        window = true;
        wd = kFreshWindow * ztolzs;
    } else {
        if (ic.ifshft >= 3 && ic.linf == 0 && ic.indual == 0) {
            window = true;
            wd = ztolzs;
        }
        if ((ic.probstatus & kStFactorOk) && ic.ipminv == 0 && ic.ifinvt == 3 && ic.indual == 0) repair = true;
        const int32_t qm = w->ps.qp_method;
        if (qm > 1) {
            repair = true;
            cond_mode = (qm == 2 || qm == 3 || qm == 17) ? 1 : 2;
        }
    }
    const double t = p->ca.dssv.feastol;
    auto cond = [&](int32_t k) {
        if (cond_mode == 1) return !(w->mckey[k] & kVsKktShift);
        if (cond_mode == 2) return (w->mckey[k] & kVsKktShift) != 0;
        return true;
    };
    auto do_repair = [&](int32_t i, int32_t k, double bound) {
        const double delta = bound - w->basic_values[i];
        w->basic_values[i] = bound;
        ic.ishift += 1;
        if (k <= w->nrow) {
            w->rhs[k] += delta;
        } else {
            for (int64_t q = w->col_start[k], e = q + w->col_count[k]; q < e; ++q)
                w->rhs[w->row_index[q]] += delta * w->value[q];
        }
        w->mrkey[i] &= ~(kRkAboveUpper | kRkBelowLower);
    };
    for (int32_t i = 1; i <= w->nrow; ++i) {
        const int32_t k = w->basis_header[i];
        const double x = w->basic_values[i];
        const int32_t key = w->mckey[k];
        if (key & kVsFreeBit) {
            w->mrkey[i] &= ~(kRkAboveUpper | kRkBelowLower);
            continue;
        }
        if ((key & kVsHlb) && x < w->dlbme[k] - t) {
            if ((window && x - w->dlbme[k] + wd > 0) || (repair && !(w->mrkey[i] & kRkBelowLower) && cond(k))) {
                do_repair(i, k, w->dlbme[k]);
            } else {
                ic.ninf += 1;
                w->mrkey[i] = (w->mrkey[i] | kRkBelowLower) & ~kRkAboveUpper;
                dc.sumprimalinf += w->dlbme[k] - x;
            }
            continue;
        }
        if (x < t) ic.ndeg += 1;
        if ((key & kVsHub) && x > w->dbdme[k] + t) {
            if ((window && x <= w->dbdme[k] + wd) || (repair && !(w->mrkey[i] & kRkAboveUpper) && cond(k))) {
                do_repair(i, k, w->dbdme[k]);
            } else {
                ic.ninf += 1;
                w->mrkey[i] = (w->mrkey[i] | kRkAboveUpper) & ~kRkBelowLower;
                dc.sumprimalinf += x - w->dbdme[k];
            }
        } else {
            w->mrkey[i] &= ~(kRkAboveUpper | kRkBelowLower);
        }
    }
    if (ic.ninf == 0 && ic.ifshft == 1) ic.ifshft = 3;
    if (p->ca.issv.ifmsg >= 3 && p->ca.issv.ifmsg != kIfmsgQuietMark)
        zq_Messaging_Raise(p, "simplex_work", __LINE__, 0, MSG_SETRKYLOG, static_cast<int>(ic.itcnt), dc.ddsinf,
                           dc.sumprimalinf, dc.lpobjval);
}

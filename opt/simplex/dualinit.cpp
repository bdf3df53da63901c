// dualinit: the dual's common record and its sparse vectors (see dualinit.h).
#include "simplex/dualinit.h"

#include <cmath>

#include "core/problem.h"
#include "msg/messaging.h"
#include "simplex/simplex_work.h"
#include "simplex/spxcore.h"

namespace {
// Value kept for an entry that cancelled, so that its index stays listed.
constexpr double kKeptZero = 1e-100;

void size_vector(DualVector &v, int32_t rows) {
    v.val_store.assign(static_cast<size_t>(rows) + 2, 0.0);
    v.idx_store.assign(static_cast<size_t>(rows) + 2, 0);
    v.eta_val_store.assign(static_cast<size_t>(rows) + 2, 0.0);
    v.eta_idx_store.assign(static_cast<size_t>(rows) + 2, 0);
    v.mark_store.assign(static_cast<size_t>(rows) + 2, 0);
    v.mark = v.mark_store.data();
    v.val = v.val_store.data();
    v.idx = v.idx_store.data();
    v.etaVal = v.eta_val_store.data();
    v.etaIdx = v.eta_idx_store.data();
    v.etaNnz = 0;
    v.etaState = kEtaNone;
    v.nnz = 0;
    v.mode = kWvZero;
    v.work = LuWork{};
}
}  // namespace

DualCommon *dual_common(QLVOprob p) {
    SimplexWork *w = simplex_work(p);
    return w ? w->dual : nullptr;
}

int dual_setup(QLVOprob p, int mode) {
    SimplexWork *w = simplex_work(p);
    if (!w) return -1;
    (void)mode;
    try {
        if (!w->dual) w->dual = new DualCommon();
        DualCommon &d = *w->dual;
        if (!d.setupDone || w->nrow > d.rowCap) {
            d.rowCap = w->nrow;
            for (DualVector *v : {&d.colVec, &d.rowVec, &d.tauVec, &d.flipVec}) size_vector(*v, d.rowCap);
        }
        if (!d.setupDone || w->nseq > d.seqCap) {
            d.seqCap = w->nseq;
            d.ratioKey.assign(static_cast<size_t>(d.seqCap) + 1, 0.0);
            d.ratioSlope.assign(static_cast<size_t>(d.seqCap) + 1, 0.0);
            d.ratioCol.assign(static_cast<size_t>(d.seqCap) + 1, 0);
        }
        d.rejectedRows.assign(static_cast<size_t>(w->nrow) + 1, 0);
        d.setupDone = 1;
        d.ratioCap = w->nseq;
        d.nThreads = 1;
        d.parallelDelay = 0;
    } catch (...) {
        zq_Messaging_Raise(p, "dualinit", __LINE__, 0, MSG_INSUFFICIENTMEMORY, 0);
        dual_free(p);
        return -1;
    }
    return 0;
}

void dual_release_parallel(QLVOprob p) {
    DualCommon *d = dual_common(p);
    if (d) d->nThreads = 1;
}

void dual_free(QLVOprob p) {
    SimplexWork *w = simplex_work(p);
    if (!w || !w->dual) return;
    dual_release_parallel(p);
    delete w->dual;
    w->dual = nullptr;
}

void dual_vector_clear(QLVOprob p, DualVector *v) {
    if (v->mode == kWvIndexed) {
        for (int32_t k = 1; k <= v->nnz; ++k) v->val[v->idx[k]] = 0.0;
    } else if (v->mode != kWvZero) {
        const int32_t n = simplex_work(p)->nrow;
        for (int32_t i = 1; i <= n; ++i) v->val[i] = 0.0;
    }
    v->nnz = 0;
    v->mode = kWvZero;
    v->work = LuWork{};
    if (v->etaState == kEtaCaptured)
        for (int32_t k = 1; k <= v->etaNnz; ++k) v->etaVal[v->etaIdx[k]] = 0.0;
    v->etaNnz = 0;
    v->etaState = kEtaNone;
}

void dual_vector_load_column(QLVOprob p, DualVector *v, int32_t j) {
    dual_vector_clear(p, v);
    simplex_load_column(p, &j, v->val, v->idx, &v->nnz, &v->mode);
    v->etaState = kEtaWanted;
}

void dual_vector_sparsify(QLVOprob p, DualVector *v) {
    if (v->mode != kWvDense) return;
    const double tol = p->ca.dssv.etatol;
    const int32_t n = simplex_work(p)->nrow;
    int32_t c = 0;
    for (int32_t i = 1; i <= n; ++i) {
        if (std::fabs(v->val[i]) < tol) v->val[i] = 0.0;
        else v->idx[++c] = i;
    }
    v->nnz = c;
    v->mode = kWvIndexed;
}

void dual_vector_norm2(QLVOprob p, const DualVector *v, double *result) {
    double s = 0.0;
    if (v->mode == kWvIndexed) {
        for (int32_t k = 1; k <= v->nnz; ++k) s += v->val[v->idx[k]] * v->val[v->idx[k]];
    } else if (v->mode == kWvDense) {
        const int32_t n = simplex_work(p)->nrow;
        for (int32_t i = 1; i <= n; ++i) s += v->val[i] * v->val[i];
    }
    *result = s;
}

int32_t dual_vector_axpy(QLVOprob p, DualVector *x, const DualVector *y, double a) {
    const double tol = p->ca.dssv.etatol;
    if (y->mode == kWvZero) return x->nnz;
    if (x->mode < kWvIndexed) {
        if (y->mode == kWvIndexed) {
            for (int32_t k = 1; k <= y->nnz; ++k) x->val[y->idx[k]] += a * y->val[y->idx[k]];
        } else {
            const int32_t n = simplex_work(p)->nrow;
            for (int32_t i = 1; i <= n; ++i) x->val[i] += a * y->val[i];
        }
        return x->nnz;
    }
    if (x->mode == kWvZero) x->mode = kWvIndexed;
    for (int32_t k = 1; k <= y->nnz; ++k) {
        const int32_t i = y->idx[k];
        const double old = x->val[i];
        double nv = old + a * y->val[i];
        if (std::fabs(nv) < tol) nv = kKeptZero;
        if (old == 0.0) x->idx[++x->nnz] = i;
        x->val[i] = nv;
    }
    return x->nnz;
}

void dual_vector_charge_work(QLVOprob p, DualVector *v) {
    spx_charge(p, v->work.read, v->work.write);
    v->work = LuWork{};
}

// lusparse: the sparse FTRAN/BTRAN interface over the LU factor (see lusparse.h).
#include "simplex/lusparse.h"

#include <cmath>

#include "msg/messaging.h"
#include "simplex/lufactor.h"
#include "simplex/lusolve.h"

namespace {

// Bias of the scale exponent in the top byte of a status word (0 reads as it).
constexpr int32_t kLuScaleBias = 64;
constexpr int kLuScaleShift = 24;
constexpr int32_t kLuScaleMask = 0xff;

inline int32_t scale_exponent(int32_t key) {
    const int32_t e = (key >> kLuScaleShift) & kLuScaleMask;
    return e ? e : kLuScaleBias;
}
// Factor of row r: that of its slack.
inline double row_factor(const LuProblem *prob, int32_t r) {
    return std::ldexp(1.0, scale_exponent(prob->mckey[r]) - kLuScaleBias);
}
// Factor of the variable basic at position j (a slack uses the reciprocal).
inline double basic_factor(const LuProblem *prob, int32_t j) {
    const int32_t s = prob->basis_header[j];
    const int32_t e = scale_exponent(prob->mckey[s]);
    return std::ldexp(1.0, s <= prob->nrow ? kLuScaleBias - e : e - kLuScaleBias);
}

// Prepares the factorisation; false when an error is set.
bool prepare(LuProblem *prob) {
    if (!(prob->presolvestate & kLuStateValid)) lu_invert_for_solves(prob);
    return prob->error_code == 0 && (prob->presolvestate & kLuStateValid);
}

// Checks count, range and duplicates of the caller's indices; raises the
// message and returns false on the first fault. Marks are left clean.
bool check_indices(LuProblem *prob, const int32_t *ind, int32_t n, const char *name) {
    if (n < 0 || n > prob->nrow) {
        zq_Messaging_Raise(prob->msg_object, "lusparse", __LINE__, 0, MSG_INVALIDROWNUMBER, name, n);
        prob->error_code = MSG_INVALIDROWNUMBER;
        return false;
    }
    int32_t *mark = prob->factor->seq_scratch;
    bool ok = true;
    int32_t i = 0;
    for (; i < n; ++i) {
        const int32_t k = ind[i];
        if (k < 0 || k + 1 > prob->nrow) {
            zq_Messaging_Raise(prob->msg_object, "lusparse", __LINE__, 0, MSG_INVALIDROWNUMBER, name, k + 1);
            prob->error_code = MSG_INVALIDROWNUMBER;
            ok = false;
            break;
        }
        if (mark[k + 1]) {
            zq_Messaging_Raise(prob->msg_object, "lusparse", __LINE__, 0, MSG_DUPLICATEROWSCOLS, name,
                               static_cast<long long>(i), k + 1);
            prob->error_code = MSG_DUPLICATEROWSCOLS;
            ok = false;
            break;
        }
        mark[k + 1] = 1;
    }
    for (int32_t t = 0; t < i; ++t) mark[ind[t] + 1] = 0;
    return ok;
}

}  // namespace

void lu_invert_for_solves(LuProblem *prob) {
    lu_repair_basis_header_standin(prob);
    if (prob->error_code) return;
    const int32_t indual = prob->indual;
    prob->indual = 0;
    basis_invert(prob);
    prob->indual = indual;
}

int lu_sparse_ftran(LuProblem *prob, double *val, int32_t *ind, int32_t *ncoefs) {
    if (!prepare(prob)) return prob->error_code ? prob->error_code : -1;
    const int32_t n = *ncoefs;
    if (!check_indices(prob, ind, n, kLuSpFtranName)) return prob->error_code;
    double *x = val - 1;  // 1-based view of the caller's array
    int32_t *idx = ind - 1;
    for (int32_t i = 1; i <= n; ++i) {
        const int32_t r = idx[i] + 1;
        x[r] *= row_factor(prob, r);
        idx[i] = r;
    }
    int32_t cnt = n, mode = 2;
    int st = 0;
    basis_ftran_sparse(prob, x, idx, &cnt, &mode, 0, 0.0, 0, 0, &st);
    if (mode == 2) {
        for (int32_t i = 1; i <= cnt; ++i) {
            const int32_t j = idx[i];
            x[j] *= basic_factor(prob, j);
            idx[i] = j - 1;
        }
    } else {
        cnt = 0;
        for (int32_t j = 1; j <= prob->nrow; ++j) {
            if (std::fabs(x[j]) > prob->etatol) {
                x[j] *= basic_factor(prob, j);
                idx[++cnt] = j - 1;
            } else {
                x[j] = 0.0;
            }
        }
    }
    *ncoefs = cnt;
    return 0;
}

int lu_sparse_btran(LuProblem *prob, double *val, int32_t *ind, int32_t *ncoefs) {
    if (!prepare(prob)) return prob->error_code ? prob->error_code : -1;
    const int32_t n = *ncoefs;
    if (!check_indices(prob, ind, n, kLuSpBtranName)) return prob->error_code;
    double *y = prob->y;
    if (prob->istaty == 2 && prob->nspare >= 0) {
        for (int32_t i = 1; i <= prob->nspare; ++i) y[prob->mspare[i]] = 0.0;
    } else if (prob->istaty != 3) {
        for (int32_t r = 1; r <= prob->nrow; ++r) y[r] = 0.0;
    }
    int32_t cnt = 0;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t k = ind[i];
        const double v = val[k];
        val[k] = 0.0;
        if (v == 0.0) continue;
        y[k + 1] = v * basic_factor(prob, k + 1);
        prob->mspare[++cnt] = k + 1;
    }
    prob->nspare = cnt;
    prob->istaty = 2;
    basis_btran_sparse(prob, y, prob->mspare, &prob->nspare, &prob->istaty, 0);
    if (prob->istaty != 2) {
        prob->nspare = lu_filter_list(prob, y, prob->mspare, prob->etatol);
        prob->istaty = 2;
    }
    *ncoefs = prob->nspare;
    for (int32_t i = 1; i <= prob->nspare; ++i) {
        const int32_t r = prob->mspare[i];
        val[r - 1] = y[r] * row_factor(prob, r);
        ind[i - 1] = r - 1;
    }
    return 0;
}

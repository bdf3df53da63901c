// boundtighten_reduce: after bounds were tightened, drop the row sides the
// activity bounds imply (boundtighten_mark_redundant_rows), shrink the
// state's matrix copy in place by moving fixed columns into the right-hand
// sides and taking the entries of rows without a finite side out of the
// active part of each vector (boundtighten_reduce_matrix), and make the full
// matrix active again (boundtighten_store_matrix, with
// boundtighten_merge_sorted_vectors restoring index order where the problem
// keeps its vectors sorted). A reduced vector keeps its start: its active
// entries first, the entries taken out right behind them.
// Callers: fractionality reduction, branching, diving and local-search heuristics.
// Owns: the staging and merge buffers of one call (problem's memory).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/probmem.h"
#include "core/problem.h"
#include "mip/boundtighten.h"
#include "prob/probmatrix.h"

namespace {
constexpr int32_t kKeyBasic = 0x2, kKeyAtUpper = 0x4, kKeyAtValue = 0x100;

// Packs the entries of one vector [start, start+count) so that those kept
// come first; returns the number kept. The staging buffers hold the others.
template <class Keep>
int32_t pack(int32_t *idx, double *val, int64_t start, int32_t count, int32_t *sidx, double *sval, Keep keep) {
    int32_t kept = 0, out = 0;
    for (int64_t q = start; q < start + count; ++q) {
        if (keep(idx[q])) {
            idx[start + kept] = idx[q];
            val[start + kept] = val[q];
            ++kept;
        } else {
            sidx[out] = idx[q];
            sval[out] = val[q];
            ++out;
        }
    }
    std::memcpy(idx + start + kept, sidx, sizeof(int32_t) * static_cast<size_t>(out));
    std::memcpy(val + start + kept, sval, sizeof(double) * static_cast<size_t>(out));
    return kept;
}
}  // namespace

void boundtighten_mark_redundant_rows(BoundTightenState *s, int keepBasis, zq_IndexQueue *rows,
                                      zq_IndexQueue *outRows, zq_IndexQueue *outCols) {
    if (!s->ifactvalid) return;
    const QLVOprob p = s->prob;
    const double mtol = p->ca.dssv.matrixtol;
    const int32_t *key = p->a.mstatus_v;
    auto scan = [&](int r) {
        if (r < 1 || r > s->nrows || !(s->mrinfo[r] & kBtValid)) return;
        uint8_t &f = s->mrinfo[r];
        bool dropped = false;
        if ((f & kBtHasLb) && s->nrmaxinf[r] == 0 && s->drmaxact[r] <= s->drrhs[r] + mtol &&
            (!keepBasis || (key[r] & (kKeyBasic | kKeyAtUpper | kKeyAtValue)))) {
            f &= static_cast<uint8_t>(~(kBtHasLb | kBtFixed));
            dropped = true;
        }
        if ((f & kBtHasUb) && s->nrmininf[r] == 0 && s->drminact[r] >= s->drrhs[r] - s->drub[r] - mtol &&
            (!keepBasis || !(key[r] & kKeyAtUpper))) {
            f &= static_cast<uint8_t>(~(kBtHasUb | kBtFixed));
            dropped = true;
        }
        if (!dropped) return;
        if (outRows) zq_IndexQueue_Push(outRows, r);
        if (outCols)
            for (int64_t q = s->mrstart[r], e = q + s->mrlen[r]; q < e; ++q) {
                const int j = s->mrcol[q] - s->kcshift;
                if (!(s->mcinfo[j] & kBtFixed)) zq_IndexQueue_Push(outCols, j);
            }
    };
    if (rows) {
        for (int q = rows->head; q != rows->tail; q = bt_queue_next(rows, q)) scan(bt_queue_at(rows, q));
    } else {
        for (int r = 1; r <= p->ca.icom.nrow; ++r) scan(r);
    }
}

int boundtighten_reduce_matrix(BoundTightenState *s, int keepBasis, int fixedOnly) {
    if (s->ncoverrows > 0) return -1;
    const QLVOprob p = s->prob;
    const int32_t *key = p->a.mstatus_v;
    int64_t longest = 1;
    for (int j = s->kcfirst; j <= s->kclast; ++j) longest = std::max<int64_t>(longest, s->mclen[j + s->kcshift]);
    for (int r = 1; r <= s->nrows; ++r) longest = std::max<int64_t>(longest, s->mrlen[r]);
    void *bi = nullptr, *bv = nullptr;
    if (probmem_alloc(p, 0, &bi, sizeof(int32_t) * static_cast<size_t>(longest), 0) != 0 ||
        probmem_alloc(p, 0, &bv, sizeof(double) * static_cast<size_t>(longest), 0) != 0) {
        probmem_free(p, 0, &bi);
        return boundtighten_out_of_memory(p, __FILE__, __LINE__);
    }
    int32_t *sidx = static_cast<int32_t *>(bi);
    double *sval = static_cast<double *>(bv);
    auto stays = [&](int j) { return !(s->mcinfo[j] & kBtFixed) || (keepBasis && (key[j + s->kcshift] & kKeyBasic)); };
    auto sideless = [&](int r) {
        return !(s->mrinfo[r] & kBtSides) && (!keepBasis || (key[r] & kKeyBasic));
    };
    int64_t removed = 0;
    for (int j = s->kcfirst; j <= s->kclast; ++j) {
        const int seq = j + s->kcshift;
        if (stays(j)) {
            if (fixedOnly) continue;
            const int32_t kept = pack(s->mcrow, s->dcval, s->mcstart[seq], s->mclen[seq], sidx, sval,
                                      [&](int r) { return r > s->nrows || !sideless(r); });
            removed += s->mclen[seq] - kept;
            s->mclen[seq] = kept;
            continue;
        }
        const double v = s->dclb[j];
        if (v != 0.0)
            for (int64_t q = s->mcstart[seq], e = q + s->mclen[seq]; q < e; ++q) {
                const int r = s->mcrow[q];
                if (r > s->nrows) continue;
                s->drrhs[r] -= s->dcval[q] * v;
                s->mrinfo[r] &= static_cast<uint8_t>(~kBtValid);
            }
        removed += s->mclen[seq];
        s->mclen[seq] = 0;
    }
    p->ca.icom.nelem -= removed;
    p->ca.icom.nmspar += removed;
    for (int r = 1; r <= s->nrows; ++r) {
        if (!fixedOnly && sideless(r)) {
            s->mrlen[r] = 0;
            s->mrinfo[r] &= static_cast<uint8_t>(~kBtValid);
            continue;
        }
        s->mrlen[r] = pack(s->mrcol, s->drval, s->mrstart[r], s->mrlen[r], sidx, sval,
                           [&](int c) { return stays(c - s->kcshift); });
    }
    probmem_free(p, 0, &bi);
    probmem_free(p, 0, &bv);
    if (s->ifactvalid) {
        (void)boundtighten_sync_rows(s);
        for (int r = 1; r <= s->nrows; ++r)
            if (!(s->mrinfo[r] & kBtValid)) boundtighten_row_activity(s, r, 1);
        s->ifactvalid = 1;
    }
    return 0;
}

void boundtighten_merge_sorted_vectors(QLVOprob p, int first, int last, int buflen, const int64_t *starts,
                                       int32_t *counts, const int32_t *saved, int32_t *index, double *value) {
    void *bi = nullptr, *bv = nullptr;
    const size_t n = static_cast<size_t>(std::max(buflen, 1));
    if (probmem_alloc(p, 0, &bi, sizeof(int32_t) * n, 0) != 0 || probmem_alloc(p, 0, &bv, sizeof(double) * n, 0) != 0) {
        probmem_free(p, 0, &bi);
        boundtighten_out_of_memory(p, __FILE__, __LINE__);
        for (int i = first; i <= last; ++i) counts[i] = saved[i];
        return;
    }
    int32_t *mi = static_cast<int32_t *>(bi);
    double *mv = static_cast<double *>(bv);
    for (int i = first; i <= last; ++i) {
        int32_t f = counts[i];
        const int32_t g = saved[i];
        const int64_t s0 = starts[i];
        while (f < g) {
            int32_t run = 1;
            while (f + run < g && index[s0 + f + run] >= index[s0 + f + run - 1]) ++run;
            int32_t a = 0, b = 0, o = 0;
            while (a < f || b < run) {
                const bool fromRun = b < run && (a >= f || index[s0 + f + b] <= index[s0 + a]);
                const int64_t q = fromRun ? s0 + f + b++ : s0 + a++;
                mi[o] = index[q];
                mv[o] = value[q];
                ++o;
            }
            std::memcpy(index + s0, mi, sizeof(int32_t) * static_cast<size_t>(o));
            std::memcpy(value + s0, mv, sizeof(double) * static_cast<size_t>(o));
            f += run;
            counts[i] = f;
        }
    }
    probmem_free(p, 0, &bi);
    probmem_free(p, 0, &bv);
}

void boundtighten_store_matrix(BoundTightenState *s, const int32_t *rowCounts, const int32_t *colCounts,
                               const double *rhs) {
    const QLVOprob p = s->prob;
    auto &ic = p->ca.icom;
    if (rowCounts && colCounts) {
        int64_t total = 0;
        if ((ic.probstatus & kStRowAll) && s->kclast - s->kcfirst + 1 > s->nrows)
            for (int r = 1; r <= s->nrows; ++r) total += rowCounts[r];
        else
            for (int j = s->kcfirst; j <= s->kclast; ++j) total += colCounts[j];
        ic.nmspar += ic.nelem - total;
        ic.nelem = total;
    }
    if (rowCounts) {
        if (ic.probstatus & kStRowSorted)
            boundtighten_merge_sorted_vectors(p, 1, s->nrows, s->kclast - s->kcfirst + 1, s->mrstart, s->mrlen,
                                              rowCounts, s->mrcol, s->drval);
        else
            for (int r = 1; r <= s->nrows; ++r) s->mrlen[r] = rowCounts[r];
    }
    if (colCounts) {
        const int k = s->kcshift;
        if (ic.probstatus & kStColSorted)
            boundtighten_merge_sorted_vectors(p, s->kcfirst, s->kclast, s->nrows, s->mcstart + k, s->mclen + k,
                                              colCounts, s->mcrow, s->dcval);
        else
            for (int j = s->kcfirst; j <= s->kclast; ++j) s->mclen[j + k] = colCounts[j];
    }
    if (rhs)
        for (int r = 1; r <= s->nrows; ++r) s->drrhs[r] = rhs[r];
}

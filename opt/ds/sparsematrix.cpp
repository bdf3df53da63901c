// sparsematrix: see sparsematrix.h. Every routine is one template over the
// numbering base (0 or 1); the exported names are its members.
#include "ds/sparsematrix.h"

#include <cstddef>
#include <cstring>

#include "core/probmem.h"
#include "ds/lnptools_mem.h"
#include "ds/offset_array.h"
#include "msg/messaging.h"

namespace {

constexpr std::size_t kAlign = 8;  // arrays of the one-block matrix start at multiples of this

int VectorCount(const zq_SparseMatrix *m) { return m->by_columns ? m->cols : m->rows; }
std::size_t Pad(std::size_t n) { return (n + kAlign - 1) / kAlign * kAlign; }

template <int B>
void Transpose(zq_SparseMatrix *t, const zq_SparseMatrix *m) {
    const int n = VectorCount(m), nt = m->by_columns ? m->rows : m->cols;
    t->rows = m->rows;
    t->cols = m->cols;
    t->by_columns = !m->by_columns;
    for (int v = 0; v < nt; ++v) t->len[v] = 0;
    for (int v = 0; v < n; ++v)
        for (int k = 0; k < m->len[v]; ++k) ++t->len[m->index[m->start[v] - B + k] - B];
    std::int64_t pos = B;
    for (int v = 0; v < nt; ++v) {
        t->start[v] = pos;
        pos += t->len[v];
        t->len[v] = 0;
    }
    for (int v = 0; v < n; ++v)
        for (int k = 0; k < m->len[v]; ++k) {
            const std::int64_t s = m->start[v] - B + k;
            const int r = m->index[s] - B;
            const std::int64_t d = t->start[r] - B + t->len[r]++;
            t->index[d] = v + B;
            t->value[d] = m->value[s];
        }
}

template <int B>
zq_SparseMatrix *AllocTransposed(QLVOprob prob, const zq_SparseMatrix *m) {
    const int n = VectorCount(m), nt = m->by_columns ? m->rows : m->cols;
    std::int64_t nz = 0;
    for (int v = 0; v < n; ++v) nz += m->len[v];
    const std::size_t head = Pad(sizeof(zq_SparseMatrix)), vc = static_cast<std::size_t>(nt > 0 ? nt : 0),
                      nc = static_cast<std::size_t>(nz);
    const std::size_t size = head + vc * sizeof(std::int64_t) + Pad(vc * sizeof(int)) + nc * sizeof(double) +
                             Pad(nc * sizeof(int));
    void *block = nullptr;
    if (oarr_test_failure_due() || probmem_alloc(prob, 0, &block, size, 1) != 0 || !block) {
        zq_Messaging_Raise(prob, "", 0, 0, MSG_INSUFFICIENTMEMORY, 0);
        return nullptr;
    }
    char *p = static_cast<char *>(block);
    auto *t = reinterpret_cast<zq_SparseMatrix *>(p);
    p += head;
    t->start = reinterpret_cast<std::int64_t *>(p);
    p += vc * sizeof(std::int64_t);
    t->len = reinterpret_cast<int *>(p);
    p += Pad(vc * sizeof(int));
    t->value = reinterpret_cast<double *>(p);
    p += nc * sizeof(double);
    t->index = reinterpret_cast<int *>(p);
    t->vector_capacity = static_cast<std::int64_t>(vc);
    t->nonzero_capacity = nz;
    t->problem = prob;
    Transpose<B>(t, m);
    return t;
}

template <int B>
void Copy(const zq_SparseMatrix *m, zq_SparseMatrix *c) {
    const int n = VectorCount(m);
    std::int64_t pos = B;
    for (int v = 0; v < n; ++v) {
        const std::int64_t s = m->start[v] - B;
        const int len = m->len[v];
        std::memcpy(c->index + (pos - B), m->index + s, static_cast<std::size_t>(len) * sizeof(int));
        std::memcpy(c->value + (pos - B), m->value + s, static_cast<std::size_t>(len) * sizeof(double));
        c->start[v] = pos;
        c->len[v] = len;
        pos += len;
    }
    c->rows = m->rows;
    c->cols = m->cols;
    c->by_columns = m->by_columns;
}

}  // namespace

zq_SparseMatrix *zq_SparseMatrix_AllocTransposed(QLVOprob prob, const zq_SparseMatrix *m) {
    return AllocTransposed<0>(prob, m);
}
zq_SparseMatrix *zq_SparseMatrix_AllocTransposed1(QLVOprob prob, const zq_SparseMatrix *m) {
    return AllocTransposed<1>(prob, m);
}
void zq_SparseMatrix_Free(zq_SparseMatrix **m) {
    if (!m || !*m) return;
    void *block = *m;
    probmem_free((*m)->problem, 0, &block);
    *m = nullptr;
}
void zq_SparseMatrix_TransposeInto(zq_SparseMatrix *t, const zq_SparseMatrix *m) {
    if (t) Transpose<0>(t, m);
}
void zq_SparseMatrix_TransposeInto1(zq_SparseMatrix *t, const zq_SparseMatrix *m) {
    if (t) Transpose<1>(t, m);
}
void zq_SparseMatrix_Copy(const zq_SparseMatrix *m, zq_SparseMatrix *c) { Copy<0>(m, c); }
void zq_SparseMatrix_Copy1(const zq_SparseMatrix *m, zq_SparseMatrix *c) { Copy<1>(m, c); }

void zq_SparseMatrix_Compact1(zq_SparseMatrix *m) {
    const int n = VectorCount(m);
    std::int64_t pos = 1;
    int v = 0;
    for (; v < n && m->start[v] == pos; ++v) pos += m->len[v];  // already in place
    for (; v < n; ++v) {
        const std::int64_t s = m->start[v] - 1;
        const std::size_t len = static_cast<std::size_t>(m->len[v]);
        std::memmove(m->index + (pos - 1), m->index + s, len * sizeof(int));
        std::memmove(m->value + (pos - 1), m->value + s, len * sizeof(double));
        m->start[v] = pos;
        pos += m->len[v];
    }
}

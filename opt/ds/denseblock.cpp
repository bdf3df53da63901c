// denseblock: see denseblock.h.
#include "ds/denseblock.h"

#include <algorithm>
#include <cstring>

namespace {

int Rows(const zq_DenseBlockMatrix *m) { return std::max(0, m->rowHi - m->rowLo + 1); }
int Cols(const zq_DenseBlockMatrix *m) { return std::max(0, m->colHi - m->colLo + 1); }

void FreeAll(zq_DenseBlockMatrix *m) {
    if (m->rowTable) oarr_free(&m->rowTable, m->rowTable.rlo);
    oarr_heap_free(m->data);
    oarr_heap_free(m->maps);
    m->data = nullptr;
    m->maps = nullptr;
    m->rowCapacity = m->dataCapacity = m->mapCapacity = 0;
    m->rowLo = m->colLo = 0;
    m->rowHi = m->colHi = -1;
}

// The self-test's reshapes: row low, row high, column low, column high, keep.
constexpr int kSelfTestSteps[12][5] = {{1, 3, 1, 4, 0},  {2, 4, 2, 5, 0},   {1, 4, 1, 3, 0},  {1, 5, 1, 5, 1},
                                       {1, 3, 1, 2, 1},  {-2, 4, -2, 4, 1}, {1, 5, 1, 2, 0},  {3, 9, -1, 8, 1},
                                       {1, 4, 1, 3, 0},  {1, 4, 1, 2, 1},   {1, 4, 1, 3, 0},  {1, 3, 1, 3, 1}};

}  // namespace

int zq_DenseBlockMatrix_Create(zq_DenseBlockMatrix **out, int rows, int cols) {
    auto *m = static_cast<zq_DenseBlockMatrix *>(oarr_heap_alloc(sizeof(zq_DenseBlockMatrix), true));
    *out = nullptr;
    if (!m) return 1;
    m->rowHi = m->colHi = -1;
    if (zq_DenseBlockMatrix_Resize(m, rows, 1, cols, 1, 0) != 0) {
        FreeAll(m);
        oarr_heap_free(m);
        return 1;
    }
    *out = m;
    return 0;
}

int zq_DenseBlockMatrix_Resize(zq_DenseBlockMatrix *m, int rows, int rowLow, int cols, int colLow, int keep) {
    if (rows < 1 && cols < 1) {
        FreeAll(m);
        return 0;
    }
    rows = std::max(rows, 0);
    cols = std::max(cols, 0);
    const int n = rows * cols, mapsNeeded = rows + cols;
    const bool move = keep && m->data;
    double *data = m->data;
    if (move || m->dataCapacity < n) {
        data = static_cast<double *>(oarr_heap_alloc(static_cast<std::size_t>(std::max(n, m->dataCapacity)) * sizeof(double), true));
        if (!data && n > 0) return 1;
    }
    int *maps = m->maps;
    if (m->maps && (move || m->mapCapacity < mapsNeeded)) {
        maps = static_cast<int *>(oarr_heap_alloc(static_cast<std::size_t>(std::max(mapsNeeded, m->mapCapacity)) * sizeof(int), false));
        if (!maps) {
            if (data != m->data) oarr_heap_free(data);
            return 1;
        }
    }
    OMat table;
    if (n > 0 && omat_wrap(&table, rowLow, rowLow + rows - 1, colLow, colLow + cols - 1, data, std::max(n, m->dataCapacity)) != 0) {
        if (data != m->data) oarr_heap_free(data);
        if (maps != m->maps) oarr_heap_free(maps);
        return 1;
    }
    const int newRowHi = rowLow + rows - 1, newColHi = colLow + cols - 1;
    if (move) {
        // Values of the rows and columns in both ranges move; all others are 0 (fresh block).
        for (int i = std::max(rowLow, m->rowLo); i <= std::min(newRowHi, m->rowHi); ++i)
            for (int j = std::max(colLow, m->colLo); j <= std::min(newColHi, m->colHi); ++j) table[i][j] = m->rowTable[i][j];
    }
    if (maps && maps != m->maps) {
        for (int i = rowLow; i <= newRowHi; ++i)
            maps[i - rowLow] = i >= m->rowLo && i <= m->rowHi ? zq_DenseBlockMatrix_RowMap(m, i) : rowLow - 1;
        for (int j = colLow; j <= newColHi; ++j)
            maps[rows + (j - colLow)] = j >= m->colLo && j <= m->colHi ? zq_DenseBlockMatrix_ColMap(m, j) : colLow - 1;
    }
    if (m->rowTable) oarr_free(&m->rowTable, m->rowTable.rlo);
    if (data != m->data) {
        oarr_heap_free(m->data);
        m->data = data;
        m->dataCapacity = std::max(n, m->dataCapacity);
    }
    if (maps != m->maps) {
        oarr_heap_free(m->maps);
        m->maps = maps;
        m->mapCapacity = std::max(mapsNeeded, m->mapCapacity);
    }
    m->rowTable = table;
    m->rowCapacity = rows;
    m->rowLo = rowLow;
    m->rowHi = newRowHi;
    m->colLo = colLow;
    m->colHi = newColHi;
    return 0;
}

int zq_DenseBlockMatrix_ResizeFrom(zq_DenseBlockMatrix *m, int rows, int cols, const int *rowLow, const int *colLow,
                                   int keep) {
    return zq_DenseBlockMatrix_Resize(m, std::max(rows, 1), rowLow ? *rowLow : 1, std::max(cols, 1), colLow ? *colLow : 1,
                                      keep);
}

int zq_DenseBlockMatrix_Assign(zq_DenseBlockMatrix *dst, const zq_DenseBlockMatrix *src, int keep) {
    if (zq_DenseBlockMatrix_Resize(dst, Rows(src), src->rowLo, Cols(src), src->colLo, keep) != 0) return 1;
    if (src->data && Rows(src) * Cols(src) > 0)
        std::memcpy(dst->data, src->data, static_cast<std::size_t>(Rows(src) * Cols(src)) * sizeof(double));
    if (src->maps) {
        if (zq_DenseBlockMatrix_InitMaps(dst, 1) != 0) return 1;
        std::memcpy(dst->maps, src->maps, static_cast<std::size_t>(Rows(src) + Cols(src)) * sizeof(int));
    }
    return 0;
}

void zq_DenseBlockMatrix_Zero(zq_DenseBlockMatrix *m, int resetMaps) {
    if (m->data) std::memset(m->data, 0, static_cast<std::size_t>(Rows(m) * Cols(m)) * sizeof(double));
    if (!resetMaps || !m->maps) return;
    for (int i = m->rowLo; i <= m->rowHi; ++i) zq_DenseBlockMatrix_RowMap(m, i) = m->rowLo - 1;
    for (int j = m->colLo; j <= m->colHi; ++j) zq_DenseBlockMatrix_ColMap(m, j) = m->colLo - 1;
}

int zq_DenseBlockMatrix_InitMaps(zq_DenseBlockMatrix *m, int allocateOnly) {
    const int n = Rows(m) + Cols(m);
    if (!m->maps || m->mapCapacity < n) {
        int *maps = static_cast<int *>(oarr_heap_alloc(static_cast<std::size_t>(std::max(n, 1)) * sizeof(int), true));
        if (!maps) return 1;
        oarr_heap_free(m->maps);
        m->maps = maps;
        m->mapCapacity = n;
    }
    if (!allocateOnly) {
        for (int i = m->rowLo; i <= m->rowHi; ++i) zq_DenseBlockMatrix_RowMap(m, i) = m->rowLo - 1;
        for (int j = m->colLo; j <= m->colHi; ++j) zq_DenseBlockMatrix_ColMap(m, j) = m->colLo - 1;
    }
    return 0;
}

void zq_DenseBlockMatrix_Destroy(zq_DenseBlockMatrix **m) {
    if (!m || !*m) return;
    FreeAll(*m);
    oarr_heap_free(*m);
    *m = nullptr;
}

void zq_DenseBlockMatrix_Print(const zq_DenseBlockMatrix *m, std::FILE *stream) {
    if (!stream) return;
    if (Cols(m) > 0) {
        std::fprintf(stream, "    ");
        for (int j = m->colLo; j <= m->colHi; ++j) std::fprintf(stream, "%9d ", j);
        std::fprintf(stream, "\n");
    }
    for (int i = m->rowLo; i <= m->rowHi; ++i) {
        std::fprintf(stream, "%3d ", i);
        for (int j = m->colLo; j <= m->colHi; ++j) std::fprintf(stream, "%9.3f ", m->rowTable[i][j]);
        std::fprintf(stream, "\n");
    }
}

int zq_DenseBlockMatrix_TestReshape(zq_DenseBlockMatrix **m, int rowLow, int rowHigh, int colLow, int colHigh, int keep) {
    const int rows = rowHigh - rowLow + 1, cols = colHigh - colLow + 1;
    if (!*m) {
        if (zq_DenseBlockMatrix_Create(m, rows, cols) != 0) return 1;
        if (zq_DenseBlockMatrix_Resize(*m, rows, rowLow, cols, colLow, 0) != 0) return 1;
    } else if (zq_DenseBlockMatrix_Resize(*m, rows, rowLow, cols, colLow, keep) != 0) {
        return 1;
    }
    if (!keep) {
        double v = 0;
        for (int i = rowLow; i <= rowHigh; ++i)
            for (int j = colLow; j <= colHigh; ++j) (*m)->rowTable[i][j] = v++;
    }
    std::printf("\n");
    zq_DenseBlockMatrix_Print(*m, stdout);
    return 0;
}

int zq_DenseBlockMatrix_SelfTest() {
    zq_DenseBlockMatrix *m = nullptr;
    int rc = 0;
    for (const auto &s : kSelfTestSteps)
        if (zq_DenseBlockMatrix_TestReshape(&m, s[0], s[1], s[2], s[3], s[4]) != 0) rc = 1;
    zq_DenseBlockMatrix_Destroy(&m);
    return rc;
}

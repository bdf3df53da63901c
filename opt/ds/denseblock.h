// denseblock: zq_DenseBlockMatrix, a dense matrix of doubles whose rows and
// columns carry arbitrary index ranges (rows -2..4, columns 3..9, ...), stored
// row-major without gaps and addressed through a row table (OMat). It reshapes
// to new ranges keeping the values whose indices lie in both, and can carry a
// row map and a column map of ints. Includes a printer and a reshaping self-test.
// Entry points: zq_DenseBlockMatrix_Create / _Resize / _ResizeFrom / _Assign /
// _Zero / _InitMaps / _Destroy / _Print / _TestReshape / _SelfTest and the
// inline _At / _RowMap / _ColMap.
// Owns: the record, the data, the row table and the maps (plain heap).
// Allocating operations return 0, or 1 freeing what the call allocated.
#pragma once

#include <cstdio>

#include "ds/offset_array.h"

struct zq_DenseBlockMatrix {
    int rowLo, rowHi;  // empty when rowHi < rowLo
    int colLo, colHi;
    int rowCapacity;   // rows the row table was built for
    int dataCapacity;  // doubles allocated
    int mapCapacity;   // map entries allocated
    OMat rowTable;     // rowTable[i][j] is element (i, j)
    double *data;      // row-major values
    int *maps;         // row map then column map, or null
};

inline double &zq_DenseBlockMatrix_At(const zq_DenseBlockMatrix *m, int i, int j) { return m->rowTable[i][j]; }
inline int &zq_DenseBlockMatrix_RowMap(const zq_DenseBlockMatrix *m, int i) { return m->maps[i - m->rowLo]; }
inline int &zq_DenseBlockMatrix_ColMap(const zq_DenseBlockMatrix *m, int j) {
    return m->maps[(m->rowHi - m->rowLo + 1) + (j - m->colLo)];
}

int zq_DenseBlockMatrix_Create(zq_DenseBlockMatrix **m, int rows, int cols);
int zq_DenseBlockMatrix_Resize(zq_DenseBlockMatrix *m, int rows, int rowLow, int cols, int colLow, int keep);
int zq_DenseBlockMatrix_ResizeFrom(zq_DenseBlockMatrix *m, int rows, int cols, const int *rowLow, const int *colLow,
                                   int keep);
int zq_DenseBlockMatrix_Assign(zq_DenseBlockMatrix *dst, const zq_DenseBlockMatrix *src, int keep);
void zq_DenseBlockMatrix_Zero(zq_DenseBlockMatrix *m, int resetMaps);
int zq_DenseBlockMatrix_InitMaps(zq_DenseBlockMatrix *m, int allocateOnly);
void zq_DenseBlockMatrix_Destroy(zq_DenseBlockMatrix **m);
void zq_DenseBlockMatrix_Print(const zq_DenseBlockMatrix *m, std::FILE *stream);
int zq_DenseBlockMatrix_TestReshape(zq_DenseBlockMatrix **m, int rowLow, int rowHigh, int colLow, int colHigh, int keep);
int zq_DenseBlockMatrix_SelfTest();

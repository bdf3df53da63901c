// sparsematrix: zq_SparseMatrix, the toolkit's compressed sparse matrix: a set
// of vectors (the columns when by_columns, else the rows), each a run of
// (index, value) entries described by its start and length. The routines
// compact, copy and transpose it, in a 0-based variant (vectors 0..n-1,
// positions and indices from 0) and a 1-based variant (vectors 1..n, positions
// and indices from 1). In both the arrays address their first slot: vector v's
// start and length sit at slot v - base, the entry at position p at slot p - base.
// Transposes keep, within each result vector, the order of the source vectors.
//
// Entry points: zq_SparseMatrix_AllocTransposed / _AllocTransposed1 (one block:
// record and arrays, freed with one zq_SparseMatrix_Free), _TransposeInto /
// _TransposeInto1, _Copy / _Copy1, _Compact1.
// Callers: the points manager of the solution checker (Copy, AllocTransposed).
// Owns: nothing but the blocks that AllocTransposed returns to its caller.
#pragma once

#include <cstdint>

#include "qlvo.h"

struct zq_SparseMatrix {
    int rows;
    int cols;
    int by_columns;  // nonzero: the vectors are the columns
    std::int64_t *start;
    int *len;
    double *value;
    int *index;  // the index in the other dimension of each entry
    std::int64_t vector_capacity;
    std::int64_t nonzero_capacity;
    QLVOprob problem;
};

// New one-block matrix holding the transpose of m; null on failure (message 14).
zq_SparseMatrix *zq_SparseMatrix_AllocTransposed(QLVOprob prob, const zq_SparseMatrix *m);
zq_SparseMatrix *zq_SparseMatrix_AllocTransposed1(QLVOprob prob, const zq_SparseMatrix *m);
// Releases a matrix made by AllocTransposed and nulls the handle.
void zq_SparseMatrix_Free(zq_SparseMatrix **m);
// Writes the transpose of m into t's arrays (large enough); nothing when t is null.
void zq_SparseMatrix_TransposeInto(zq_SparseMatrix *t, const zq_SparseMatrix *m);
void zq_SparseMatrix_TransposeInto1(zq_SparseMatrix *t, const zq_SparseMatrix *m);
// Copies m into c's arrays, vectors contiguous in vector order.
void zq_SparseMatrix_Copy(const zq_SparseMatrix *m, zq_SparseMatrix *c);
void zq_SparseMatrix_Copy1(const zq_SparseMatrix *m, zq_SparseMatrix *c);
// Moves the vectors of a 1-based matrix down to be contiguous, in place.
void zq_SparseMatrix_Compact1(zq_SparseMatrix *m);

// probmatrix: the problem's matrix storage. The column-wise copy (mstart,
// mnel, mrwind, dmatval) is the master; the row-wise copy (rw_mstart, rw_mnel,
// rw_mcolind, rw_dmatval) is built from it on demand by counting sort in two
// linear passes. Also compaction of gaps, growth of the row-wise copy, the
// transpose of a column range into caller arrays and the all-slack basis.
// Callers: problem loading, growth, queries, solvers. Owns nothing beyond the
// problem's tracked slots 35, 36, 37 and 136 it allocates and frees.
#pragma once
#include <cstdint>

#include "qlvo.h"

// PRESOLVESTATE bits of the matrix storage.
constexpr int32_t kStLoaded = 0x1;          // a problem is loaded
constexpr int32_t kStMpr = 0x2;             // presolved state
constexpr int32_t kStPre = 0x4;             // presolved state
constexpr int32_t kStMipSolve = 0x10;       // the last solve was a MIP solve (global search set up)
constexpr int32_t kStColWise = 0x20;        // column-wise copy valid
constexpr int32_t kStRowWise = 0x40;        // row-wise copy valid
constexpr int32_t kStSolOk = 0x80;          // the solution held is valid for the current data
constexpr int32_t kStFactorOk = 0x200;      // factorisation of the basis valid
constexpr int32_t kStDyn = 0x400;           // simplex work arrays allocated
constexpr int32_t kStNoBasis = 0x10000;     // no basis is available
constexpr int32_t kStBuf = 0x20000;         // pending coefficient buffer holds elements
constexpr int32_t kStRowAll = 0x80000;      // row-wise copy holds every column
constexpr int32_t kStColSorted = 0x200000;  // rows ascend within each column
constexpr int32_t kStRowSorted = 0x400000;  // columns ascend within each row
constexpr int32_t kStRowWiseBits = kStRowWise | kStRowAll | kStRowSorted;

// Status word bits.
constexpr int32_t kKcbFre = 0x1;
constexpr int32_t kKcbBasic = 0x2;
constexpr int32_t kKcbAtUpper = 0x4;
constexpr int32_t kKcbArt = 0x10;
constexpr int32_t kKcbEntity = 0x80;
constexpr int32_t kKcbHeld = 0x100;
constexpr int32_t kKcbHlb = 0x200;
constexpr int32_t kKcbHub = 0x400;
constexpr int32_t kKcbInteger = 0x1000;
constexpr int32_t kKcbBinary = 0x20000;
constexpr int32_t kKcbSemi = 0x40000;
constexpr int32_t kKcbPartial = 0x80000;
constexpr int32_t kScaleUnit = 0x40000000;  // top byte 64: scale factor 1

// Scale factor of a status word: 2^(byte-64), a byte of 0 counting as 64.
double mat_scale_factor(int32_t status);

void zq_colwis(QLVOprob p);
int zq_rowwis(QLVOprob p);
int mat_build_rowwise(QLVOprob p);
int QLVOrowwise_internal(QLVOprob p);
int mat_alloc_rowwise(QLVOprob p);
void mat_free_rowwise(QLVOprob p);
int mat_grow_rowwise(QLVOprob p, int64_t newRows, int64_t newElems);
void mat_compact_columns(QLVOprob p);
void mat_compact_rows(QLVOprob p);
int mat_transpose_block(int first, int last, const int64_t *colStart, const int32_t *colCount, const int32_t *rowInd,
                        const double *val, int r0, int r1, int64_t *rowStart, int32_t *work, int32_t *outCol,
                        double *outVal, int64_t capacity, int64_t *outCount, int64_t base, int endEntry);
void mat_reset_slack_basis(QLVOprob p);
void basis_fix_nonbasic_status(QLVOprob p);
// The simplex's fifteen work arrays as one group (bit kstdyn).
int mat_alloc_solver_arrays(QLVOprob p);
int mat_grow_solver_arrays(QLVOprob p, int64_t newRows, int64_t newSeq);
void mat_free_solver_arrays(QLVOprob p);
// Shrinks the spare room to the given limits; always 0.
int mat_trim_spare(QLVOprob p, int maxRows, int maxCols, int maxElems);
void prob_reset_cut_counts(QLVOprob p);
// The primal simplex's size check of its entering column (sequence jcolp)
// against the change of its reduced cost (ddjchg); status 0, or 7 after
// message 142 when the column is too large. The work vector holds one value
// per row (1-based): the simplex's (slot 40) unless one is given.
void primal_check_entering_column(QLVOprob p, int *status);
void primal_check_entering_column_with(QLVOprob p, const double *work, int *status);
// Ensures the row-wise copy holds every column (builds it when needed); 0 or -1.
int mat_need_rowwise(QLVOprob p);

// coltypes: column types and global entity limits. The global entity table
// (type word, entity index, priority word, two pseudo costs and the
// semi-continuous limit per entity, slots 10, 11, 12, 16, 15, 86) beside the
// column status words: appending one entity (glent_append), changing column
// types (QLVOchgcoltype, prob_chgcoltype) and the limits of semi-continuous,
// semi-integer and partial-integer columns (QLVOchgglblimit). Callers: the
// entry frame, column deletion, heuristics, indicator preparation, presolve.
// Owns nothing beyond the problem's entity slots it grows through resize.
#pragma once
#include <cstdint>

#include "qlvo.h"

// Entity type codes (low four bits of the type word).
constexpr int32_t kEntCodeInteger = 1, kEntCodeSemi = 2, kEntCodeBinary = 3, kEntCodePartial = 4,
                  kEntCodeSet1 = 5, kEntCodeSet2 = 6;
constexpr int32_t kEntCodeMask = 0xF;
constexpr int kEntLimitShift = 4;  // partial-integer limit in bits 4..31 of the type word

// Appends one entity of code kind for sequence seq (kind >= 5: seq is a set
// number); 0, or -1 when the table could not grow.
int glent_append(QLVOprob p, int kind, int seq);
// Entity of a 1-based column number, 0 when the column has none.
int glent_of_column(QLVOprob p, int colNumber);

// Makes a column continuous whatever the problem's state (column deletion):
// clears its kind bits and removes its entity, closing the gap.
void glent_make_continuous(QLVOprob p, int seq);

int QLVOchgcoltype_internal(QLVOprob p, int ncols, const int *mindex, const char *coltype);
void prob_chgcoltype(QLVOprob p, const int *ncols, const int *mindex, const char *coltype);
int QLVOchgglblimit_internal(QLVOprob p, int ncols, const int *mindex, const double *dlimit);

// All entities and sets in the caller's numbering; every array may be null.
int QLVOgetglobal_internal(QLVOprob p, int *ngents, int *nsets, char *sgtype, int *mgcols, double *dlim,
                           char *sstype, int *msstart, int *mscols, double *dref);
int QLVOgetglobal64_internal(QLVOprob p, int *ngents, int *nsets, char *sgtype, int *mgcols, double *dlim,
                             char *sstype, int64_t *msstart, int *mscols, double *dref);
// The common filler of both: column entities, set starts (64-bit) and members.
void getglb_fill_arrays(QLVOprob p, int *mgcols, double *dlim, int64_t *starts, int *mscols, double *dref,
                        int unscale);

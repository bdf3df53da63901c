// loadprob: loading a whole problem from arrays. The load core (load_lp_core,
// load_global_entities, load_fix_infinite_rhs, load_finish, always in this
// order), the set member sort, the argument check that refuses a call before
// anything is unloaded, and the implementations behind QLVOloadlp,
// QLVOloadglobal, QLVOloadqp and their 64-bit variants. Callers: the exported
// entry points (through the generated entry frame), file readers.
// Owns: nothing beyond the problem's slots it fills; temporary 64-bit start
// copies of the 32-bit entries are freed before returning.
#pragma once
#include <cstdint>

#include "qlvo.h"

void load_lp_core(QLVOprob p, int ncols, int nrows, const char *rowTypes, const double *rhs, const double *range,
                  const double *obj, const int64_t *colStart, const int32_t *colLen, const int32_t *rowInd,
                  const double *val, const double *lb, const double *ub);
void load_global_entities(QLVOprob p, int ngents, int nsets, const char *entTypes, const char *setTypes,
                          const int32_t *entCols, const double *limits, const int64_t *setStart,
                          const int32_t *setCols, const double *setRefs);
void load_fix_infinite_rhs(QLVOprob p);
void load_finish(QLVOprob p, int flag);
void setsrt_sort_set_members(QLVOprob p);
int setsrt_sort_by_ref(double *refs, int32_t *cols, int64_t count);

// Implementations behind the exported loads; each returns the problem's error code.
int QLVOloadlp_internal(QLVOprob p, const char *name, int ncols, int nrows, const char *rowTypes, const double *rhs,
                        const double *range, const double *obj, const int *colStart, const int *colLen,
                        const int *rowInd, const double *val, const double *lb, const double *ub);
int QLVOloadlp64_internal(QLVOprob p, const char *name, int ncols, int nrows, const char *rowTypes, const double *rhs,
                          const double *range, const double *obj, const int64_t *colStart, const int *colLen,
                          const int *rowInd, const double *val, const double *lb, const double *ub);
int QLVOloadqp_internal(QLVOprob p, const char *name, int ncols, int nrows, const char *rowTypes, const double *rhs,
                        const double *range, const double *obj, const int *colStart, const int *colLen,
                        const int *rowInd, const double *val, const double *lb, const double *ub, int nquads,
                        const int *qcol1, const int *qcol2, const double *qval);
int QLVOloadqp64_internal(QLVOprob p, const char *name, int ncols, int nrows, const char *rowTypes, const double *rhs,
                          const double *range, const double *obj, const int64_t *colStart, const int *colLen,
                          const int *rowInd, const double *val, const double *lb, const double *ub, int64_t nquads,
                          const int *qcol1, const int *qcol2, const double *qval);
int QLVOloadglobal_internal(QLVOprob p, const char *name, int ncols, int nrows, const char *rowTypes,
                            const double *rhs, const double *range, const double *obj, const int *colStart,
                            const int *colLen, const int *rowInd, const double *val, const double *lb,
                            const double *ub, int ngents, int nsets, const char *entTypes, const int *entCols,
                            const double *limits, const char *setTypes, const int *setStart, const int *setCols,
                            const double *setRefs);
int QLVOloadglobal64_internal(QLVOprob p, const char *name, int ncols, int nrows, const char *rowTypes,
                              const double *rhs, const double *range, const double *obj, const int64_t *colStart,
                              const int *colLen, const int *rowInd, const double *val, const double *lb,
                              const double *ub, int ngents, int nsets, const char *entTypes, const int *entCols,
                              const double *limits, const char *setTypes, const int64_t *setStart,
                              const int *setCols, const double *setRefs);

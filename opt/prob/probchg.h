// probchg: changes of a loaded problem's data behind the exported change
// functions: matrix coefficients (through the pending coefficient buffer),
// the linear objective and its sense, column bounds, right-hand sides, ranges
// and row types. Values arrive in the caller's units and are scaled on entry;
// indices count from 0 or 1 as CSTYLE says. Also the call helpers the other
// problem-modification modules share (error-state reset, refusals, argument
// checks). Callers: the generated entry frame; heuristics and branching
// (QLVOchgbounds_internal); internal callers (chgrhs_byref). Owns nothing.
#pragma once
#include <cstdint>

#include "qlvo.h"

// Values at or beyond this magnitude given by callers are infinite.
constexpr double kChgInfinity = 5.0e19;

// ---- helpers shared by the modification modules ------------------------------------
// Clears the error code and message number.
void chg_clear_error(QLVOprob p);
// False after message 87 when no problem is loaded.
bool chg_require_loaded(QLVOprob p, const char *module);
// True when the problem is presolved.
bool chg_presolved(QLVOprob p);
// False after a message when count is negative or a required array is null
// (required when count > 0); arrays: null-terminated list of (pointer, name).
struct ChgArray {
    const void *ptr;
    const char *name;
};
bool chg_check_args(QLVOprob p, const char *module, const char *fn, int64_t count, const ChgArray *arrays, int n);
// CSTYLE as 0/1.
int chg_cstyle(QLVOprob p);
// Refuses (generic error naming fn and the array, false) when one of the n
// values v[0..n) is infinite or NaN; a NULL array or n <= 0 passes.
bool chg_check_finite(QLVOprob p, const char *fn, const char *array, const double *v, int64_t n);
// Position of the 0-based element k of a caller's array in the caller's
// numbering: k with CSTYLE 1, k + 1 with CSTYLE 0 (what messages print).
int chg_position(QLVOprob p, int64_t k);

// ---- implementations --------------------------------------------------------------------
int QLVOchgmcoef_internal(QLVOprob p, int ncoeffs, const int *mrow, const int *mcol, const double *dval);
int QLVOchgmcoef64_internal(QLVOprob p, int64_t ncoeffs, const int *mrow, const int *mcol, const double *dval);
int QLVOchgcoef_internal(QLVOprob p, int irow, int icol, double dval);
int QLVOchgobj_internal(QLVOprob p, int ncols, const int *mindex, const double *dobj);
int QLVOchgobjsense_internal(QLVOprob p, int objsense);
int QLVOchgbounds_internal(QLVOprob p, int nbnds, const int *mindex, const char *sboundtype, const double *dbnd);
int QLVOchgrhs_internal(QLVOprob p, int nrows, const int *mindex, const double *drhs);
void chgrhs_byref(QLVOprob p, const int *nrows, const int *mindex, const double *drhs);
int QLVOchgrhsrange_internal(QLVOprob p, int nrows, const int *mindex, const double *drng);
int QLVOchgrowtype_internal(QLVOprob p, int nrows, const int *mindex, const char *srowtype);

// Bound change of a column during a MIP search (the current node's working
// bounds); side 0 lower, 1 upper. 0 on success.
int NodeChangeBound(QLVOprob p, int seq, double value, int side, int kind, void *reason);
// Recomputes the bound bits of a column's status word from its bounds.
void prob_set_bound_bits(QLVOprob p, int seq);
// Frees the storage of the basis factorisation (the factor object stays).
void basis_free_factor(QLVOprob p);

// loadapi: exported entry points of problem loading and problem data queries.
// Each refuses work before QLVOinit (entry guard), checks that it was handed a
// problem and calls the implementation (loadprob.cpp, probquery.cpp,
// probmatrix.cpp), which checks every further argument. Owns nothing.
#include <cstdint>

#include "core/problem.h"
#include "core/runtime_assert.h"
#include "prob/loadprob.h"
#include "prob/probmatrix.h"
#include "prob/probquery.h"
#include "qlvo.h"

namespace {
constexpr int kCodeBadArgument = 32;

bool is_problem(QLVOprob p) { return p && p->header.msg.kind == kObjProblem; }
const int64_t *wide(const long long *a) { return reinterpret_cast<const int64_t *>(a); }
static_assert(sizeof(long long) == sizeof(int64_t), "64-bit starts");
}  // namespace

#define QLVO_LOAD_GUARD                                  \
    if (int g = kern_api_guard(prob)) return g;          \
    if (!is_problem(prob)) return kCodeBadArgument;

extern "C" {
QLVO_API int QLVOloadlp(QLVOprob prob, const char *probname, int ncols, int nrows, const char *rowtypes,
                        const double *rhs, const double *range, const double *obj, const int *mstart,
                        const int *mnel, const int *mrwind, const double *dmatval, const double *lb,
                        const double *ub) {
    QLVO_LOAD_GUARD
    return QLVOloadlp_internal(prob, probname, ncols, nrows, rowtypes, rhs, range, obj, mstart, mnel, mrwind, dmatval,
                               lb, ub);
}

QLVO_API int QLVOloadlp64(QLVOprob prob, const char *probname, int ncols, int nrows, const char *rowtypes,
                          const double *rhs, const double *range, const double *obj, const long long *mstart,
                          const int *mnel, const int *mrwind, const double *dmatval, const double *lb,
                          const double *ub) {
    QLVO_LOAD_GUARD
    return QLVOloadlp64_internal(prob, probname, ncols, nrows, rowtypes, rhs, range, obj, wide(mstart), mnel, mrwind,
                                 dmatval, lb, ub);
}

QLVO_API int QLVOloadqp(QLVOprob prob, const char *probname, int ncols, int nrows, const char *rowtypes,
                        const double *rhs, const double *range, const double *obj, const int *mstart,
                        const int *mnel, const int *mrwind, const double *dmatval, const double *lb,
                        const double *ub, int nquads, const int *mqcol1, const int *mqcol2, const double *dqval) {
    QLVO_LOAD_GUARD
    return QLVOloadqp_internal(prob, probname, ncols, nrows, rowtypes, rhs, range, obj, mstart, mnel, mrwind, dmatval,
                               lb, ub, nquads, mqcol1, mqcol2, dqval);
}

QLVO_API int QLVOloadqp64(QLVOprob prob, const char *probname, int ncols, int nrows, const char *rowtypes,
                          const double *rhs, const double *range, const double *obj, const long long *mstart,
                          const int *mnel, const int *mrwind, const double *dmatval, const double *lb,
                          const double *ub, long long nquads, const int *mqcol1, const int *mqcol2,
                          const double *dqval) {
    QLVO_LOAD_GUARD
    return QLVOloadqp64_internal(prob, probname, ncols, nrows, rowtypes, rhs, range, obj, wide(mstart), mnel, mrwind,
                                 dmatval, lb, ub, nquads, mqcol1, mqcol2, dqval);
}

QLVO_API int QLVOloadglobal(QLVOprob prob, const char *probname, int ncols, int nrows, const char *rowtypes,
                            const double *rhs, const double *range, const double *obj, const int *mstart,
                            const int *mnel, const int *mrwind, const double *dmatval, const double *lb,
                            const double *ub, int ngents, int nsets, const char *qgtype, const int *mgcols,
                            const double *dlim, const char *stype, const int *msstart, const int *mscols,
                            const double *dref) {
    QLVO_LOAD_GUARD
    return QLVOloadglobal_internal(prob, probname, ncols, nrows, rowtypes, rhs, range, obj, mstart, mnel, mrwind,
                                   dmatval, lb, ub, ngents, nsets, qgtype, mgcols, dlim, stype, msstart, mscols, dref);
}

QLVO_API int QLVOloadglobal64(QLVOprob prob, const char *probname, int ncols, int nrows, const char *rowtypes,
                              const double *rhs, const double *range, const double *obj, const long long *mstart,
                              const int *mnel, const int *mrwind, const double *dmatval, const double *lb,
                              const double *ub, int ngents, int nsets, const char *qgtype, const int *mgcols,
                              const double *dlim, const char *stype, const long long *msstart, const int *mscols,
                              const double *dref) {
    QLVO_LOAD_GUARD
    return QLVOloadglobal64_internal(prob, probname, ncols, nrows, rowtypes, rhs, range, obj, wide(mstart), mnel,
                                     mrwind, dmatval, lb, ub, ngents, nsets, qgtype, mgcols, dlim, stype,
                                     wide(msstart), mscols, dref);
}

#define QLVO_EXPORT_DENSE(api, routine, rows, kind)                              \
    QLVO_API int api(QLVOprob prob, double *out, int first, int last) {          \
        QLVO_LOAD_GUARD                                                          \
        return api##_internal(prob, out, first, last);                           \
    }
QLVO_DENSE_QUERIES(QLVO_EXPORT_DENSE)
#undef QLVO_EXPORT_DENSE

QLVO_API int QLVOgetcols(QLVOprob prob, int *mstart, int *mrwind, double *dmatval, int maxcoeffs, int *ncoeffs,
                         int first, int last) {
    QLVO_LOAD_GUARD
    return QLVOgetcols_internal(prob, mstart, mrwind, dmatval, maxcoeffs, ncoeffs, first, last);
}

QLVO_API int QLVOgetcols64(QLVOprob prob, long long *mstart, int *mrwind, double *dmatval, long long maxcoeffs,
                           long long *ncoeffs, int first, int last) {
    QLVO_LOAD_GUARD
    return QLVOgetcols64_internal(prob, reinterpret_cast<int64_t *>(mstart), mrwind, dmatval, maxcoeffs,
                                  reinterpret_cast<int64_t *>(ncoeffs), first, last);
}

QLVO_API int QLVOgetrows(QLVOprob prob, int *mstart, int *mclind, double *dmatval, int maxcoeffs, int *ncoeffs,
                         int first, int last) {
    QLVO_LOAD_GUARD
    return QLVOgetrows_internal(prob, mstart, mclind, dmatval, maxcoeffs, ncoeffs, first, last);
}

QLVO_API int QLVOgetrows64(QLVOprob prob, long long *mstart, int *mclind, double *dmatval, long long maxcoeffs,
                           long long *ncoeffs, int first, int last) {
    QLVO_LOAD_GUARD
    return QLVOgetrows64_internal(prob, reinterpret_cast<int64_t *>(mstart), mclind, dmatval, maxcoeffs,
                                  reinterpret_cast<int64_t *>(ncoeffs), first, last);
}

QLVO_API int QLVOgetcoef(QLVOprob prob, int row, int col, double *dval) {
    QLVO_LOAD_GUARD
    return QLVOgetcoef_internal(prob, row, col, dval);
}

QLVO_API int QLVOgetrowtype(QLVOprob prob, char *rowtype, int first, int last) {
    QLVO_LOAD_GUARD
    return QLVOgetrowtype_internal(prob, rowtype, first, last);
}

QLVO_API int QLVOgetcoltype(QLVOprob prob, char *coltype, int first, int last) {
    QLVO_LOAD_GUARD
    return QLVOgetcoltype_internal(prob, coltype, first, last);
}

QLVO_API int QLVOrowwise(QLVOprob prob) {
    QLVO_LOAD_GUARD
    return QLVOrowwise_internal(prob);
}
}  // extern "C"

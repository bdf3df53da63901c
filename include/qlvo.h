/*
 * qlvo.h - the public C interface of the Quelvo optimisation library.
 *
 * Every exported function returns 0 on success and a non-zero code on
 * failure unless its comment says otherwise. Objects are opaque handles.
 */
#ifndef QLVO_H
#define QLVO_H

#ifdef __cplusplus
extern "C" {
#endif

#if defined(QLVO_BUILDING_LIBRARY)
#define QLVO_API __attribute__((visibility("default")))
#else
#define QLVO_API
#endif

/* Public ids of the controls and attributes (QLVO_LPITERLIMIT, ...). */
#include "qlvo_params.h"

/* Opaque object handles. */
typedef struct qlvo_problem_s *QLVOprob;

/* Brings the library up. Reference-counted: only the first call does work,
 * later calls only count. path: folder of the library's files, or NULL.
 * Returns 0 on success. */
QLVO_API int QLVOinit(const char *path);

/* Releases one reference taken by QLVOinit; the last one brings the library
 * down. Returns 0. */
QLVO_API int QLVOfree(void);

#ifdef __cplusplus
}
#endif

#endif /* QLVO_H */

/*
 * qlvo.h - the public C interface of the Quelvo optimisation library.
 *
 * The one header a caller includes: the named values, the object handles and
 * the rules common to every function are here; the control and attribute ids
 * come from qlvo_params.h and the declaration and contract of every exported
 * function from qlvo_functions.h, both generated and installed beside this
 * file. Every exported function returns 0 on success and a non-zero code on
 * failure unless its contract says otherwise; after a non-zero result the
 * problem's last error (QLVOgetlasterror) says why. Objects are opaque handles.
 */
#ifndef QLVO_H
#define QLVO_H

#include <stddef.h>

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

/* ---- Named values --------------------------------------------------------- */

/* LP status: the integer attribute QLVO_LPSTATUS after a solve. */
#define QLVO_LP_UNKNOWN_STATUS 0 /* no LP solve has set a status */
#define QLVO_LP_OPTIMAL 1        /* optimal */
#define QLVO_LP_INFEAS 2         /* infeasible */
#define QLVO_LP_CUTOFF 3         /* the objective is worse than the cut-off */
#define QLVO_LP_UNFINISHED 4     /* stopped before the end (a limit or an interrupt) */
#define QLVO_LP_UNBOUNDED 5      /* unbounded */
#define QLVO_LP_CUTOFF_IN_DUAL 6 /* the dual simplex passed the cut-off */
#define QLVO_LP_UNSOLVED 7       /* the LP was not solved */
#define QLVO_LP_NONCONVEX 8      /* the problem is not convex */

/* MIP status: the integer attribute QLVO_MIPSTATUS. */
#define QLVO_MIP_NOT_LOADED 0        /* no problem loaded */
#define QLVO_MIP_LP_NOT_OPTIMAL 1    /* the LP relaxation is not solved to optimality */
#define QLVO_MIP_LP_OPTIMAL 2        /* the LP relaxation is optimal */
#define QLVO_MIP_NO_SOL_FOUND 3      /* the search stopped before finding a solution */
#define QLVO_MIP_SOLUTION 4          /* a solution exists; the search did not finish */
#define QLVO_MIP_INFEAS 5            /* the search finished without a solution */
#define QLVO_MIP_OPTIMAL 6           /* the search finished with an optimal solution */
#define QLVO_MIP_UNBOUNDED 7         /* the problem is unbounded */

/* Objective sense: QLVOchgobjsense and the double attribute QLVO_OBJSENSE. */
#define QLVO_OBJ_MINIMIZE 1
#define QLVO_OBJ_MAXIMIZE -1

/* Stop reasons: QLVOinterrupt's reason and the integer attribute QLVO_STOPSTATUS. */
#define QLVO_STOP_NONE 0      /* no stop request */
#define QLVO_STOP_TIMELIMIT 1 /* time limit */
#define QLVO_STOP_CTRLC 2     /* interrupted from the console */
#define QLVO_STOP_NODELIMIT 3 /* node limit */
#define QLVO_STOP_ITERLIMIT 4 /* iteration limit */
#define QLVO_STOP_MIPGAP 5    /* MIP gap reached */
#define QLVO_STOP_SOLLIMIT 6  /* solution limit */
#define QLVO_STOP_USER 9      /* stopped by the caller */

/* Parameter type codes (QLVO_TYPE_INT, QLVO_TYPE_DOUBLE, ...) come with the
 * control and attribute ids below. */

/* Opaque object handles. */
typedef struct qlvo_problem_s *QLVOprob;
/* Name list handle: a stand-alone list or a read-only view of a problem's names. */
typedef struct qlvo_namelist_s *QLVOnamelist;

/* Buffer sizes of the caller (characters, terminator included). */
#define QLVO_PROBNAME_BUFFER 1024 /* QLVOgetprobname: a name is cut to 1023 characters */
#define QLVO_LASTERROR_BUFFER 512 /* QLVOgetlasterror: the text is cut to 511 characters */
#define QLVO_BANNER_BUFFER 256    /* QLVOgetbanner */
#define QLVO_VERSION_BUFFER 16    /* QLVOgetversion */

/* The rules common to every exported function (the initialisation guard,
 * checked mode, the _witharraysizes forms) head qlvo_functions.h. */

/* ---- Exports written outside the interface description -------------------- */

/* Allocator hooks for problem memory (each may be NULL: the C runtime's is
 * used). QLVOinit resets them: set them after QLVOinit. Works before QLVOinit.
 * Returns 0. */
QLVO_API int QLVOsetallocators(void *(*malloc_hook)(size_t), void *(*calloc_hook)(size_t, size_t),
                               void *(*realloc_hook)(void *, size_t), void (*free_hook)(void *));

/* The 216-slot table of internal functions for separately built components;
 * *table points to a static table valid until the library is unloaded.
 * Works before QLVOinit. Returns 0. */
QLVO_API int QLVOgetinterfaces(void *const **table);

/* Lists of the problem parameters: *ids, *names and *flags (each may be NULL)
 * receive three parallel static tables owned by the library (never freed):
 * public ids ended by 0, names ended by NULL, flag words (QLVO_PARAMFLAG_*)
 * ended by 0. QLVOgetcalist_n: every published parameter; QLVOgetcalist_c:
 * the published controls and attributes of the current naming; QLVOgetcalist:
 * a shorter list of them; QLVOgetcalist_o: names of the old numbering with the
 * id each stands for; QLVOgetcalist_d: every name row of the name table.
 * All return 0. */
QLVO_API int QLVOgetcalist(int **ids, const char ***names, int **flags);
QLVO_API int QLVOgetcalist_n(int **ids, const char ***names, int **flags);
QLVO_API int QLVOgetcalist_d(int **ids, const char ***names, int **flags);
QLVO_API int QLVOgetcalist_c(int **ids, const char ***names, int **flags);
QLVO_API int QLVOgetcalist_o(int **ids, const char ***names, int **flags);

/* *names (may be NULL) receives the static NULL-ended list of parameter names
 * kept out of the published lists. Returns 0. */
QLVO_API int QLVOgetcaexceptionslist(const char ***names);

/* The global environment's parameter tables: ids, names, type codes and
 * listing flags (each may be NULL), static and owned by the library.
 * Returns 0, or 255 before QLVOinit. */
QLVO_API int QLVO_ge_getcalist(int **ids, const char ***names, int **typeCodes, int **listingFlags);

/* Loads a basis with the held values of nonbasic columns: rowstat and colstat
 * as QLVOloadbasis takes them (ROWS and COLS entries), values one per column
 * (COLS entries). Returns the problem's error code; 32 for a handle that is
 * not a problem. */
QLVO_API int QLVOloadsuperbasis(QLVOprob prob, const int *rowstat, const int *colstat, const double *values);

/* One value of the current LP solution: type 1 a row (its slack, and its
 * dual when dual is not null), any other type a column (its value, and its
 * reduced cost), index 0-based; in the problem's own units and the signs of
 * QLVOgetlpsol. Either pointer may be null. Refused (non-zero, last error set)
 * without a problem or a solution (374), on a presolved problem (504) and
 * for an index out of range (505). */
QLVO_API int QLVOgetlpsolvalue(QLVOprob prob, int type, int index, double *value, double *dual);
/* One value of the stored integer solution: type 1 a row's slack, any other
 * type a column's value, index 0-based; value may be null. Refused as
 * QLVOgetlpsolvalue, and with 474 when no integer solution is stored. */
QLVO_API int QLVOgetmipsolvalue(QLVOprob prob, int type, int index, double *value);

#ifdef __cplusplus
}
#endif

/* The exported functions with their contracts (generated from the interface
 * description). */
#include "qlvo_functions.h"

#endif /* QLVO_H */

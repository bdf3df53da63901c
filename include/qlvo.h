/*
 * qlvo.h - the public C interface of the Quelvo optimisation library.
 *
 * Every exported function returns 0 on success and a non-zero code on
 * failure unless its comment says otherwise. Objects are opaque handles.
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

/* Opaque object handles. */
typedef struct qlvo_problem_s *QLVOprob;

/* Brings the library up. Reference-counted: only the first call does work,
 * later calls only count. path: folder of the library's files, or NULL.
 * Returns 0 on success. */
QLVO_API int QLVOinit(const char *path);

/* Releases one reference taken by QLVOinit; the last one brings the library
 * down. Returns 0. */
QLVO_API int QLVOfree(void);


/* Buffer sizes of the caller (characters, terminator included). */
#define QLVO_PROBNAME_BUFFER 1024 /* QLVOgetprobname: a name is cut to 1023 characters */
#define QLVO_LASTERROR_BUFFER 512 /* QLVOgetlasterror: the text is cut to 511 characters */
#define QLVO_BANNER_BUFFER 256    /* QLVOgetbanner */
#define QLVO_VERSION_BUFFER 16    /* QLVOgetversion */

/* Every function below except QLVOinit, QLVOfree, QLVOgetversion,
 * QLVOgetobjecttypename, QLVOcf_getfunctionname, QLVOenablemessages,
 * QLVOsetallocators, QLVOset_in_crashed_state, QLVOget_in_crashed_state,
 * QLVOgetinterfaces and QLVOinterrupt_from_console returns 255 and writes a
 * one-line notice to standard error when it is called before QLVOinit.
 *
 * Checked mode (the default): every call first checks its object handles
 * (NULL: message 787, wrong kind: 788, in use by another call: 786), the
 * caller's array sizes given to a _witharraysizes form (957) and the calling
 * context (689). A failed check returns 32 (or the problem's error code)
 * when the function has one such check, 1 when it has several. In unchecked
 * mode the caller guarantees all of this.
 *
 * Every function with an array or text-buffer argument also has a
 * _witharraysizes form taking, right after each such argument, the number of
 * elements (bytes for texts) the caller provides; a negative number is
 * refused. */

/* Copies the library's version text ("nn.nn.nn") into buffer
 * (QLVO_VERSION_BUFFER characters). Works before QLVOinit. Returns 0. */
QLVO_API int QLVOgetversion(char *buffer);

/* Copies the start banner composed by the first QLVOinit into buffer
 * (QLVO_BANNER_BUFFER characters). Returns 0. */
QLVO_API int QLVOgetbanner(char *buffer);

/* Working directory. buffer: size characters; at most size-1 are copied and
 * terminated. length (may be NULL) receives the length + 1. A NULL buffer with
 * size 0 returns at once. Returns 0. */
QLVO_API int QLVOgetcwd(char *buffer, int size, int *length);

/* Changes the working directory. Returns 0, or 1 (and raises message 950 on the
 * global environment) when the directory cannot be changed. */
QLVO_API int QLVOchdir(const char *path);

/* Console output of problems without message callback or log file: 0 off
 * (the default after QLVOinit), non-zero on. Returns 0. */
QLVO_API int QLVOenablemessages(int flag);

/* Checked mode of the entry points (on at load and after every first
 * QLVOinit). Any non-zero flag switches it on. Returns 0.
 * QLVOgetcheckedmode stores 1 or 0. */
QLVO_API int QLVOsetcheckedmode(int flag);
QLVO_API int QLVOgetcheckedmode(int *flag);

/* Allocator hooks for problem memory (each may be NULL: the C runtime's is
 * used). QLVOinit resets them: set them after QLVOinit. Returns 0. */
QLVO_API int QLVOsetallocators(void *(*malloc_hook)(size_t), void *(*calloc_hook)(size_t, size_t),
                               void *(*realloc_hook)(void *, size_t), void (*free_hook)(void *));

/* Crashed-state flag of the process. Returns 0. */
QLVO_API int QLVOset_in_crashed_state(int flag);
QLVO_API int QLVOget_in_crashed_state(int *flag);

/* Stores the global environment's handle in *env. Returns 0. */
QLVO_API int QLVO_ge_getglobalenv(void **env);

/* Last error raised on the global environment: its number in *code, its text
 * in text (size characters, cut and terminated); with a NULL text, *length
 * receives the length needed. Returns 0. */
QLVO_API int QLVO_ge_getlasterror(int *code, char *text, int size, int *length);

/* Creates a problem; *prob receives it (the caller destroys it with
 * QLVOdestroyprob). Returns 0; 4 when memory is short; 32 when one of its
 * resources could not be created (message 179 names it); *prob is then NULL. */
QLVO_API int QLVOcreateprob(QLVOprob *prob);

/* Destroys a problem and everything it owns, closing its tracked files and
 * log file. Returns 0; 32 for a handle that is not a live problem. */
QLVO_API int QLVOdestroyprob(QLVOprob prob);

/* Frees the problem's data (matrix, names, arrays), keeping its controls,
 * callbacks and name. Returns the problem's last return code. */
QLVO_API int QLVOunloadprob(QLVOprob prob);

/* Copies the whole problem src into dest (created by the caller) and names it
 * name (NULL: the source's name). Returns 0; 32 when src holds no problem
 * (message 87) or the copy failed (dest is then empty). */
QLVO_API int QLVOcopyprob(QLVOprob dest, QLVOprob src, const char *name);

/* Copies every control of src into dest. Returns dest's last return code. */
QLVO_API int QLVOcopycontrols(QLVOprob dest, QLVOprob src);

/* Sets the problem name; a known file extension (mps, mat, qps, lp, mat.gz,
 * mps.gz, lp.gz, any case) is cut off: "model.lp.mps" becomes "model".
 * Returns 0; 32 for a NULL name. */
QLVO_API int QLVOsetprobname(QLVOprob prob, const char *name);

/* Copies the problem name into name (QLVO_PROBNAME_BUFFER characters; never
 * written past). Returns 0; 32 for a NULL buffer. */
QLVO_API int QLVOgetprobname(QLVOprob prob, char *name);

/* Copies the text of the problem's last error into text
 * (QLVO_LASTERROR_BUFFER characters; never written past). Returns 0. */
QLVO_API int QLVOgetlasterror(QLVOprob prob, char *text);

/* Typed access to the problem's controls and attributes by public id
 * (QLVO_ROWS, QLVO_LPITERLIMIT, ... from qlvo_params.h). A get stores the
 * value in *value; a set changes a control. An id of the wrong kind (control
 * or attribute) or type is refused with its message; returns 0 on success, a
 * non-zero code otherwise (32 after an error message). */
QLVO_API int QLVOgetintattrib(QLVOprob prob, int id, int *value);
QLVO_API int QLVOgetdblattrib(QLVOprob prob, int id, double *value);
QLVO_API int QLVOgetintcontrol(QLVOprob prob, int id, int *value);
QLVO_API int QLVOsetintcontrol(QLVOprob prob, int id, int value);
QLVO_API int QLVOgetdblcontrol(QLVOprob prob, int id, double *value);
QLVO_API int QLVOsetdblcontrol(QLVOprob prob, int id, double value);

/* Sets the problem's log file: every message line of the problem is also
 * appended to filename (at most 200 characters; lines end in CR LF). NULL or
 * "" closes the log file. Returns the problem's error code: 0 on success, 32
 * when the name is too long or the file cannot be opened (message 956; the
 * current log file stays in place). */
QLVO_API int QLVOsetlogfile(QLVOprob prob, const char *filename);

/* Switches every warning and error message printed with number errcode on
 * (enabled 1) or off (0) for the problem, or for the global environment when
 * prob is NULL. Information messages are never switched off. Returns 0. */
QLVO_API int QLVOsetmessagestatus(QLVOprob prob, int errcode, int enabled);

/* Stores in *enabled 1 when at least one warning or error message printed
 * with number errcode is switched on for the problem (global environment for
 * NULL), else 0 (also for numbers no warning or error carries). Returns 0;
 * 32 when enabled is NULL. */
QLVO_API int QLVOgetmessagestatus(QLVOprob prob, int errcode, int *enabled);

/* Asks a running solve to stop with the given reason (0 none, 1 time limit,
 * 2 Ctrl-C, 3 node limit, 4 iteration limit, 5 MIP gap, 6 solution limit,
 * 9 user). Returns the problem's pending error code, 32 for NULL.
 * QLVOinterrupt_from_console does the same without the initialisation check. */
QLVO_API int QLVOinterrupt(QLVOprob prob, int reason);
QLVO_API int QLVOinterrupt_from_console(QLVOprob prob, int reason);

/* Resets every control of the problem to its default. Returns the problem's
 * error code (message 170 when the reset failed). */
QLVO_API int QLVOsetdefaults(QLVOprob prob);

/* Enter and leave a named profiler section of the problem; both return the
 * problem's error code. */
QLVO_API int QLVOprofilein(QLVOprob prob, const char *name);
QLVO_API int QLVOprofileout(QLVOprob prob, const char *name);

/* Master problem of a problem of a parallel MIP search thread, or NULL.
 * Returns 0. */
QLVO_API int QLVOgetprobmaster(QLVOprob prob, QLVOprob *master);

/* Type name of an object ("QLVOprob", "QLVOglobalenv", ...); *name points to a
 * constant text (not freed). Works before QLVOinit. Returns 0; 32 for a NULL
 * object (message 787) or one of no known kind. */
QLVO_API int QLVOgetobjecttypename(void *object, const char **name);

/* The 216-slot table of internal functions for separately built components;
 * *table points to a static table valid until the library is unloaded.
 * Works before QLVOinit. Returns 0. */
QLVO_API int QLVOgetinterfaces(void *const **table);

/* Debug allocation is not compiled into this library: each prints a warning
 * to standard error; QLVOdbgmalloc_getheapusage stores 0 in both outputs
 * (each may be NULL). All return 0. */
QLVO_API int QLVOdbgmalloc_getheapusage(long long *used, long long *peak);
QLVO_API int QLVOdbgmalloc_setfailnum(int n);
QLVO_API int QLVOdbgmalloc_setfailnext(int n);
QLVO_API int QLVOdbgmalloc_setfailnextdelay(int n);

/* ---- Reading a problem file ----------------------------------------------
 * QLVOreadprob reads the problem file filename into prob, replacing the
 * problem it held. When filename ends in a known extension the file is read
 * by that name; otherwise filename.mps, filename.mat, filename.qps,
 * filename.lp, filename.mat.gz, filename.mps.gz, filename.lp.gz are tried in
 * that order, then the same names with the extension in upper case. flags:
 * NULL or "" none, 'l' the file is in LP format (only .lp, .lp.gz tried),
 * 'z' it is gzip-compressed (.mps.gz, .mat.gz, .lp.gz tried). The extension
 * found decides the format (MPS, fixed or free, unless it begins "lp") and
 * gzip input (when it ends in "gz"). An RHS entry on the objective row gives
 * the objective constant OBJRHS = minus that value.
 * Returns 0 when the problem is loaded; 32 when filename is NULL (no message),
 * when no file is found (message 81 "File not found: %s"), or when the file
 * cannot be read or holds no valid problem (the reader's numbered messages);
 * the problem is then unloaded, never half-loaded. */
QLVO_API int QLVOreadprob(QLVOprob prob, const char *filename, const char *flags);

/* ---- Names of rows, columns and sets; name-list objects -------------------
 *
 * Name kinds (type): 1 rows, 2 columns, 3 sets; any other code is refused with
 * message 508. Indices follow the control CSTYLE: 0-based when it is 1 (the
 * default), 1-based when it is 0. Names are shorter than 1048575 characters
 * and have no trailing blanks. Rows and columns without a stored name have a
 * generated one ("R1", "C1" in the original problem; "pR2", "pC1" for rows and
 * columns of a presolved problem that have no original; "_1" for cuts); sets
 * without a stored name read "S01", "S02", ...
 * The functions return the problem's error code: 0 on success, 32 after an
 * error message (87 no problem loaded, 358/359/360 index range, 745/746/747
 * duplicate name, 806 name too long, 957 buffer too small, 14 out of memory). */

/* Name list handle: a stand-alone list or a read-only view of a problem's names. */
typedef struct qlvo_namelist_s *QLVOnamelist;

/* Sets the names of indices first..last (last >= first, within the kind's
 * count) from names: last-first+1 NUL-terminated texts one after another.
 * A name equal to another new name, or to a name held by an index outside
 * first..last, is refused (745-747: holder, newcomer) and nothing is stored. */
QLVO_API int QLVOaddnames(QLVOprob prob, int type, const char *names, int first, int last);
/* QLVOaddnames of type 3. */
QLVO_API int QLVOaddsetnames(QLVOprob prob, const char *names, int first, int last);

/* Copies the names of first..last into buffer in fixed slots of 8*NAMELENGTH+1
 * characters: each name blank-padded to 8*NAMELENGTH characters, then a NUL.
 * buffer holds (last-first+1)*(8*NAMELENGTH+1) characters; NULL writes nothing. */
QLVO_API int QLVOgetnames(QLVOprob prob, int type, char *buffer, int first, int last);

/* Copies the names of first..last into buffer (length characters) as
 * NUL-terminated texts one after another; *needed (may be NULL) receives the
 * characters needed (sum of name lengths + 1 each). A NULL buffer is a size
 * query. A buffer too small is filled as far as it goes and gives 957. */
QLVO_API int QLVOgetnamelist(QLVOprob prob, int type, char *buffer, int length, int *needed, int first, int last);

/* *name receives a pointer to the library's copy of the name of index (NULL
 * on failure), valid until names of that kind change; an unknown kind leaves
 * *name unchanged. No range check. Returns 0. */
QLVO_API int QLVOgetnamepointer(QLVOprob prob, int type, const char **name, int index);

/* Removes every stored name of the kind (generated names remain). Returns 0
 * without a message when no problem is loaded. */
QLVO_API int QLVOresetnames(QLVOprob prob, int type);

/* *index receives the index of the row, column or set named name (trailing
 * blanks ignored), in the current (possibly presolved) problem, or -1. */
QLVO_API int QLVOgetindex(QLVOprob prob, int type, const char *name, int *index);

/* *list receives the problem's read-only view of its row (1), column (2) or
 * set (3) names; the problem owns it (QLVO_nml_destroy on it changes nothing).
 * A NULL list does nothing. Another kind gives message 508. */
QLVO_API int QLVOgetnamelistobject(QLVOprob prob, int type, QLVOnamelist *list);

/* Name lists count from 0 whatever CSTYLE. Each QLVO_nml_* function returns 0
 * on success, 1 after a refusal (960/958 index range, 957 buffer, 968 empty
 * list, 970 duplicate, 971 view is read-only), 4 when memory ran short (966,
 * 967), 16 on an unexpected names-manager failure (965); the message is the
 * list's last error (QLVO_nml_getlasterror). */

/* Creates an empty stand-alone list in *list (NULL on failure, 951 on the
 * global environment); the caller frees it with QLVO_nml_destroy. */
QLVO_API int QLVO_nml_create(QLVOnamelist *list);
QLVO_API int QLVO_nml_destroy(QLVOnamelist list);
/* Number of names; the longest name's length (a view: 8*NAMELENGTH). NULL
 * outputs return 0 at once. */
QLVO_API int QLVO_nml_getnamecount(QLVOnamelist list, int *count);
QLVO_API int QLVO_nml_getmaxnamelen(QLVOnamelist list, int *length);
/* Names first..last into buf (buflen bytes): with padlen 0 as NUL-terminated
 * texts one after another, else in slots of padlen bytes (at most padlen-1
 * characters, blanks, a NUL). *needed (may be NULL) receives the bytes
 * needed; buflen 0 is a size query. */
QLVO_API int QLVO_nml_getnames(QLVOnamelist list, int padlen, char *buf, int buflen, int *needed, int first,
                               int last);
/* Stores last-first+1 NUL-terminated texts of buf at first..last; first may be
 * the count (appends). */
QLVO_API int QLVO_nml_addnames(QLVOnamelist list, const char *buf, int first, int last);
/* Removes names first..last; later names move down. */
QLVO_API int QLVO_nml_removenames(QLVOnamelist list, int first, int last);
/* *index receives the index of name, or -1. */
QLVO_API int QLVO_nml_findname(QLVOnamelist list, const char *name, int *index);
/* Replaces every name of dst by the names of src. */
QLVO_API int QLVO_nml_copynames(QLVOnamelist dst, QLVOnamelist src);
/* Last error of the list: *code (may be NULL) its number; with a NULL text
 * *length receives the length needed + 1, else up to size bytes are copied
 * (terminated) and *length receives size. */
QLVO_API int QLVO_nml_getlasterror(QLVOnamelist list, int *code, char *text, int size, int *length);

/* ---- Loading a whole problem from arrays ---------------------------------
 * Indices and positions count from 0 when the control CSTYLE is 1 (default)
 * and from 1 when it is 0. Row types: 'N' free, 'L' <=, 'G' >=, 'E' =,
 * 'R' range (rhs - |range| <= activity <= rhs). Bounds at or beyond 5e19 in
 * magnitude are infinite. Elements of N rows are dropped unless KEEPNROWS > 0;
 * elements below MATRIXTOL in magnitude are dropped. Every load replaces the
 * problem held before; a call refused by its argument checks (null arrays the
 * counts require, negative counts or lengths, start arrays running backwards)
 * leaves that problem in place. All return the problem's error code: 0 on
 * success (warnings only), 32 after an error message (500 no starts and no
 * lengths, 349 bad row type, 351 bad row index, 355 bad set type, 379 bad
 * column type, 354 bad set member, 357 bad entity column, 787 a required
 * array is NULL); the library keeps no pointer to the caller's arrays.
 *
 * probname   problem name (NULL: empty)
 * ncols, nrows  column and row counts (>= 0)
 * rowtypes, rhs  nrows entries; range: nrows entries, may be NULL when no row is 'R'
 * obj, lb, ub   ncols entries
 * mstart     column starts: ncols entries when mnel is given, else ncols + 1
 *            (column j holds positions mstart[j] .. mstart[j+1]-1); required when ncols > 0
 * mnel       column lengths (ncols entries) or NULL
 * mrwind, dmatval  row index and value per element position */
QLVO_API int QLVOloadlp(QLVOprob prob, const char *probname, int ncols, int nrows, const char *rowtypes,
                        const double *rhs, const double *range, const double *obj, const int *mstart,
                        const int *mnel, const int *mrwind, const double *dmatval, const double *lb,
                        const double *ub);
QLVO_API int QLVOloadlp64(QLVOprob prob, const char *probname, int ncols, int nrows, const char *rowtypes,
                          const double *rhs, const double *range, const double *obj, const long long *mstart,
                          const int *mnel, const int *mrwind, const double *dmatval, const double *lb,
                          const double *ub);

/* As QLVOloadlp with a quadratic objective of nquads triplets (mqcol1,
 * mqcol2, dqval; columns numbered as CSTYLE says). This build carries no
 * quadratic layer: nquads must be 0 (the problem then has no quadratic
 * objective); nquads > 0 is refused with 32 before anything is unloaded, and
 * QLVOloadqp64 refuses nquads above 2147483647 with message 696. */
QLVO_API int QLVOloadqp(QLVOprob prob, const char *probname, int ncols, int nrows, const char *rowtypes,
                        const double *rhs, const double *range, const double *obj, const int *mstart,
                        const int *mnel, const int *mrwind, const double *dmatval, const double *lb,
                        const double *ub, int nquads, const int *mqcol1, const int *mqcol2, const double *dqval);
QLVO_API int QLVOloadqp64(QLVOprob prob, const char *probname, int ncols, int nrows, const char *rowtypes,
                          const double *rhs, const double *range, const double *obj, const long long *mstart,
                          const int *mnel, const int *mrwind, const double *dmatval, const double *lb,
                          const double *ub, long long nquads, const int *mqcol1, const int *mqcol2,
                          const double *dqval);

/* As QLVOloadlp plus global entities and special ordered sets.
 * ngents entities: qgtype (ngents letters: 'I' integer, 'B' binary, 'S'
 * semi-continuous, 'R' semi-continuous integer, 'P' partial integer), mgcols
 * (ngents columns), dlim (ngents limits; may be NULL unless a 'P' entity is
 * given: 'S' and 'R' then get limit 1). nsets sets: stype (nsets letters '1'
 * or '2'), msstart (nsets + 1 member starts; may be NULL when nsets is 0),
 * mscols and dref (column and reference value per member; members come out
 * sorted by reference value). A column declared twice keeps its first type
 * (warning 235). */
QLVO_API int QLVOloadglobal(QLVOprob prob, const char *probname, int ncols, int nrows, const char *rowtypes,
                            const double *rhs, const double *range, const double *obj, const int *mstart,
                            const int *mnel, const int *mrwind, const double *dmatval, const double *lb,
                            const double *ub, int ngents, int nsets, const char *qgtype, const int *mgcols,
                            const double *dlim, const char *stype, const int *msstart, const int *mscols,
                            const double *dref);
QLVO_API int QLVOloadglobal64(QLVOprob prob, const char *probname, int ncols, int nrows, const char *rowtypes,
                              const double *rhs, const double *range, const double *obj, const long long *mstart,
                              const int *mnel, const int *mrwind, const double *dmatval, const double *lb,
                              const double *ub, int ngents, int nsets, const char *qgtype, const int *mgcols,
                              const double *dlim, const char *stype, const long long *msstart, const int *mscols,
                              const double *dref);

/* Builds the row-wise copy of the matrix now (it is otherwise built when
 * first needed). Returns the problem's error code (message 87 when no
 * problem is loaded). */
QLVO_API int QLVOrowwise(QLVOprob prob);

/* ---- Problem data queries -------------------------------------------------
 * Values are returned unscaled; infinite bounds as -1e20 / 1e20. Indices as
 * CSTYLE says. first..last is an inclusive range of rows or columns; last <
 * first writes nothing and returns 0. All return the problem's error code:
 * 32 after message 87 (no problem loaded), 358 (row limit out of range), 359
 * (column limit out of range), 351/357 (QLVOgetcoef row/column), 787 (a
 * required output array is NULL).
 * QLVOgetobj, QLVOgetlb, QLVOgetub: last-first+1 values of columns.
 * QLVOgetrhs, QLVOgetrhsrange: last-first+1 values of rows; the range is 0
 *   for E rows, |range| for R rows and 1e20 for L, G and N rows. */
QLVO_API int QLVOgetobj(QLVOprob prob, double *obj, int first, int last);
QLVO_API int QLVOgetlb(QLVOprob prob, double *lb, int first, int last);
QLVO_API int QLVOgetub(QLVOprob prob, double *ub, int first, int last);
QLVO_API int QLVOgetrhs(QLVOprob prob, double *rhs, int first, int last);
QLVO_API int QLVOgetrhsrange(QLVOprob prob, double *range, int first, int last);

/* Matrix of columns (QLVOgetcols) or rows (QLVOgetrows) first..last.
 * *ncoeffs receives the number of coefficients of the range however small
 * maxcoeffs is. mstart (last-first+2 entries), the index array and dmatval
 * (maxcoeffs entries) may each be NULL; at most maxcoeffs coefficients are
 * written, and the final start entry only when all fitted. Column indices of
 * QLVOgetrows and row indices of QLVOgetcols count as CSTYLE says. */
QLVO_API int QLVOgetcols(QLVOprob prob, int *mstart, int *mrwind, double *dmatval, int maxcoeffs, int *ncoeffs,
                         int first, int last);
QLVO_API int QLVOgetcols64(QLVOprob prob, long long *mstart, int *mrwind, double *dmatval, long long maxcoeffs,
                           long long *ncoeffs, int first, int last);
QLVO_API int QLVOgetrows(QLVOprob prob, int *mstart, int *mclind, double *dmatval, int maxcoeffs, int *ncoeffs,
                         int first, int last);
QLVO_API int QLVOgetrows64(QLVOprob prob, long long *mstart, int *mclind, double *dmatval, long long maxcoeffs,
                           long long *ncoeffs, int first, int last);

/* One coefficient (0.0 when the pair holds none). */
QLVO_API int QLVOgetcoef(QLVOprob prob, int row, int col, double *dval);

/* Row types ('N', 'L', 'G', 'E', 'R') and column types ('C', 'I', 'B', 'S',
 * 'R' semi-continuous integer, 'P' partial integer), one character per row
 * or column, no terminator. */
QLVO_API int QLVOgetrowtype(QLVOprob prob, char *rowtype, int first, int last);
QLVO_API int QLVOgetcoltype(QLVOprob prob, char *coltype, int first, int last);


/* ---- MIP solutions and the MIP search --------------------------------------
 * MIPSTATUS values. */
#define QLVO_MIP_NOT_LOADED 0     /* no MIP problem loaded */
#define QLVO_MIP_LP_NOT_OPTIMAL 1 /* the search has not solved its root LP */
#define QLVO_MIP_LP_OPTIMAL 2     /* root LP solved, no integer solution */
#define QLVO_MIP_NO_SOL_FOUND 3   /* search stopped without a solution */
#define QLVO_MIP_SOLUTION 4       /* an integer solution is known */
#define QLVO_MIP_INFEAS 5         /* the problem is infeasible */
#define QLVO_MIP_OPTIMAL 6        /* the search ended with an optimal solution */
#define QLVO_MIP_UNBOUNDED 7

/* Ends any MIP search of the problem and gives the problem back its state
 * from before the search; MIPSTATUS keeps its value. Returns the problem's
 * error code (0 when none is pending). */
QLVO_API int QLVOinitglobal(QLVOprob prob);

/* Turns the problem into the LP of its fixed global entities: every entity
 * is fixed at its value in the stored MIP solution (QLVOfixglobals with
 * ifround non-zero: rounded first; with SOLUTIONFILE 1 the values come from
 * the solution file "<problem>.sol"), indicator rows that the fixed columns
 * switch off become free rows, then every entity and set is removed
 * (MIPSTATUS 1). Nothing is changed when no MIP solution is held (warning
 * 761), the solution file is missing or short (message 124, result 32) or no
 * problem is loaded (message 87). Returns the problem's error code. */
QLVO_API int QLVOfixglobal(QLVOprob prob);
QLVO_API int QLVOfixglobals(QLVOprob prob, int ifround);

/* A solution for the next MIP search. QLVOaddmipsol: ilength values; with
 * mipsolcol NULL a full solution (ilength must be the number of columns,
 * else message 478), otherwise values of the columns mipsolcol (indices as
 * CSTYLE says; an index out of range raises 357 and stores nothing; a column
 * given twice keeps its last value). solname names it (may be NULL: "_").
 * The search checks each solution: a feasible one becomes the incumbent
 * ("User solution (name) accepted: Feasible solution."); an infeasible or
 * partial one whose global entities are all given is completed by solving
 * the LP with its entities fixed at their (rounded) values ("... accepted:
 * Feasible after reoptimizing with fixed globals."), else it is rejected
 * with its outcome line. Pending solutions are dropped (message 815) when
 * the number of columns changes. QLVOloadmipsol: a full solution (one value
 * per column); during a search it is checked at once (*status 0 accepted,
 * 1 infeasible, 2 cut off, -1 internal error; message 188 when refused),
 * otherwise kept for the next search (*status 0). Both return the problem's
 * error code. */
QLVO_API int QLVOaddmipsol(QLVOprob prob, int ilength, const double *mipsolval, const int *mipsolcol,
                           const char *solname);
QLVO_API int QLVOloadmipsol(QLVOprob prob, const double *dsol, int *status);

/* The stored MIP solution: column values (one per column) and row slacks
 * (one per row; either array may be NULL). Message 474 when no solution is
 * stored. QLVOgetmipsolvalue: one value, type 1 a row slack, any other type
 * a column value, index counted from 0 (message 505 when out of range, 504
 * on a presolved problem); value may be NULL. Both return the problem's
 * error code. */
QLVO_API int QLVOgetmipsol(QLVOprob prob, double *_dx, double *_dslack);
QLVO_API int QLVOgetmipsolvalue(QLVOprob prob, int type, int index, double *value);

/* Maps one value per original column (origsol) onto the presolved columns
 * (presolvedsol, in internal units); a problem that was not presolved gets
 * the values unchanged. Both arrays are required. Returns 0, or 1 when the
 * call was refused (no library, not a live problem, a NULL array, no
 * problem loaded: the last error says why). */
QLVO_API int QLVOpresolvemipsol(QLVOprob prob, double *presolvedsol, const double *origsol);

#ifdef __cplusplus
}
#endif

/* Functions entered through the generated interface frame (function names
 * and array sizes of the call records, ...), declared from the interface
 * description. */
#include "qlvo_functions.h"

#endif /* QLVO_H */

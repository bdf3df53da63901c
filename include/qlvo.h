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
 * QLVO_ge_getglobalenv, QLVOenablemessages, QLVOsetcheckedmode,
 * QLVOgetcheckedmode, QLVOsetallocators, QLVOset_in_crashed_state,
 * QLVOget_in_crashed_state, QLVOgetinterfaces and QLVOinterrupt_from_console
 * returns 255 and writes a one-line notice to standard error when it is
 * called before QLVOinit. */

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

/* Checked mode of the entry points (on after QLVOinit). Returns 0.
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

/* Stores the global environment's handle in *env (may be called before
 * QLVOinit). Returns 0. */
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
 * constant text (not freed). Returns 0; 1 for a destroyed or unknown object. */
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

#ifdef __cplusplus
}
#endif

/* Functions entered through the generated interface frame (function names
 * and array sizes of the call records, ...), declared from the interface
 * description. */
#include "qlvo_functions.h"

#endif /* QLVO_H */

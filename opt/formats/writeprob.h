// writeprob: the problem-file writing driver behind QLVOwriteprob and
// QLVOwritedualprob. It turns the caller's flag letters into writer options,
// makes the matrix complete and column-wise, tests that every name can be read
// back from the chosen form (unless forced or names are generated) and hands
// over to the MPS writer (mpsout.h). The dual is built on an internal work
// copy of the problem (lp_dualize) and written with generated names.
// Callers: the generated entry wrappers; other modules that dump a problem.
// Owns: the dual work copy for the duration of one call.
#pragma once

#include "qlvo.h"

// 0, or the problem's error code after an error message.
int QLVOwriteprob_internal(QLVOprob prob, const char *filename, const char *flags);
int QLVOwritedualprob_internal(QLVOprob prob, const char *filename, const char *flags);

// Steps of QLVOwriteprob_internal for a problem whose current file and letter
// flags are set already; the outcome is in the problem's call status word.
void writeprob_core(QLVOprob prob);
// Like QLVOwriteprob_internal, but folds the flags to lower case and keeps the
// current file when the name is empty.
void writeprob_with_args(QLVOprob prob, const char *filename, const char *flags);
